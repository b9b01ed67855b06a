#pragma once
// Number conversions and a Delphi-like Format on the German profile.
#include <cstdint>
#include <initializer_list>
#include <variant>

#include "platform/text/AnsiText.h"

AnsiString IntToStr(int64_t v);
AnsiString IntToHex(uint64_t v, int digits);
// StrToInt raises EConvertError on bad text; the Def forms give the default.
int StrToInt(const AnsiString& s);
int StrToIntDef(const AnsiString& s, int def);
int64_t StrToInt64Def(const AnsiString& s, int64_t def);
bool TryStrToInt(const AnsiString& s, int& out);
// Floats with the profile's decimal separator.
AnsiString FloatToStr(double v);
bool TryStrToFloat(const AnsiString& s, double& out);
double StrToFloatDef(const AnsiString& s, double def);
// Delphi FormatFloat patterns: 0 # . , ; E+ and quoted text; halves rounded away from zero.
AnsiString FormatFloat(const AnsiString& format, double v);

// Delphi Format: %d %u %x %s %f %n %e %g %m %p %% with index, width, precision and '*'.
using TVarRec = std::variant<int64_t, double, AnsiString>;
struct FormatArg {
  TVarRec v;
  FormatArg(int x) : v(static_cast<int64_t>(x)) {}
  FormatArg(unsigned x) : v(static_cast<int64_t>(x)) {}
  FormatArg(long x) : v(static_cast<int64_t>(x)) {}
  FormatArg(unsigned long x) : v(static_cast<int64_t>(x)) {}
  FormatArg(long long x) : v(static_cast<int64_t>(x)) {}
  FormatArg(unsigned long long x) : v(static_cast<int64_t>(x)) {}
  FormatArg(double x) : v(x) {}
  FormatArg(const char* x) : v(AnsiString(x)) {}
  FormatArg(const AnsiString& x) : v(x) {}
};
AnsiString Format(const AnsiString& format, std::initializer_list<FormatArg> args);
