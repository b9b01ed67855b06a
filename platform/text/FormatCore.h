#pragma once
// Decimal digits of a double and the rounding used by Format and FormatFloat (layer-internal).
#include <string>

#include "platform/text/AnsiText.h"

namespace fmtcore {

// value = 0.digits * 10^exponent; digits without trailing zeros, empty for zero.
struct Decimal {
  std::string digits;
  int exponent = 0;
  bool negative = false;
  std::string special;  // "NAN" or "INF"
};

// The value rounded to `precision` significant digits (1..18).
Decimal ToDecimal(double v, int precision);
void StripZeros(Decimal& d);
// Keeps `keep` significant digits, halves away from zero.
void RoundDigits(Decimal& d, int keep);
// Keeps `decimals` digits after the point, halves away from zero.
void RoundDecimals(Decimal& d, int decimals);
AnsiString IntegerDigits(const Decimal& d);
AnsiString FractionDigits(const Decimal& d, int count);
AnsiString Group(const AnsiString& digits, char sep);
// Fixed decimals with the profile's separators (thousands optional).
AnsiString Fixed(double v, int decimals, bool thousands);
// Shortest form with `precision` significant digits, scientific beyond them.
AnsiString General(double v, int precision);
// d,ddddE+ddd with `precision` digits.
AnsiString Scientific(double v, int precision);

}  // namespace fmtcore
