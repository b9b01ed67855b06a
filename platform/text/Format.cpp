/*
 * Converts numbers to and from text under the global FormatSettings profile. Floating values pass
 * through Decimal, which holds a digit string, a decimal exponent and a sign or a special name.
 * ToDecimal builds it, RoundDigits and RoundDecimals round it, and Fixed, General and Scientific
 * assemble text from it. FormatFloat picks one of up to three pattern sections, analyses it into a
 * Pattern, rounds to it and renders it. Format walks %-specifiers, takes FormatArg values in order
 * and dispatches to the same helpers. ParseInteger and TryStrToFloat back the parsing wrappers.
 */
#include "platform/text/Format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>
#include <algorithm>

#include "platform/text/Exceptions.h"
#include "platform/text/FormatCore.h"
#include "platform/text/Locale.h"

namespace fmtcore {

// Keeps up to precision significant digits, drops trailing zeros and sets the exponent so that the
// value is 0.digits x 10^exponent. For 123.45 at precision 15, snprintf prints
// 1.23450000000000e+02. The loop collects 123450000000000, the exponent becomes 3, and stripping
// leaves 12345. Zero and -0 give no digits, exponent 0 and no sign.
Decimal ToDecimal(double v, int precision) {
  Decimal d;
  d.negative = std::signbit(v);
  if (std::isnan(v)) { d.special = "NAN"; d.negative = false; return d; }
  if (std::isinf(v)) { d.special = "INF"; return d; }
  if (v == 0) { d.negative = false; return d; }
  // Clamped so that snprintf is asked for 0 to 17 digits after the point.
  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(v));
  // buf: d.ddddde[+-]xx
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') d.digits.push_back(*p);
  int e = (*p == 'e') ? std::atoi(p + 1) : 0;
  d.exponent = e + 1;
  StripZeros(d);
  return d;
}

// An emptied digit string means zero, so the exponent and sign are reset. This keeps a value
// rounded away from printing as -0.
void StripZeros(Decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) { d.exponent = 0; d.negative = false; }
}

// Keeps keep significant digits, rounding half up on the first dropped digit. Example: 9996 with
// exponent 1 (9.996) and keep 3 drops the 6. The carry turns 999 into 000, a 1 is prepended, the
// exponent becomes 2, and stripping leaves 1, which is 10. keep 0 can still round up to a single
// 1, and a negative keep gives zero.
void RoundDigits(Decimal& d, int keep) {
  if (!d.special.empty()) return;
  if (keep >= static_cast<int>(d.digits.size())) return;
  if (keep < 0) { d.digits.clear(); StripZeros(d); return; }
  bool up = d.digits[keep] >= '5';
  d.digits.resize(keep);
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9') { d.digits[i] = '0'; --i; }
    if (i >= 0) {
      ++d.digits[i];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exponent;
    }
  }
  StripZeros(d);
}

// Example: 0.00123 (digits 123, exponent -2) to 2 decimals keeps 0 digits, and the dropped 1
// rounds down to zero.
void RoundDecimals(Decimal& d, int decimals) { RoundDigits(d, d.exponent + decimals); }

// Pads with zeros where the exponent reaches past the stored digits: digits 12 with exponent 4
// give 1200. Values below 1 give 0.
AnsiString IntegerDigits(const Decimal& d) {
  if (d.exponent <= 0) return "0";
  AnsiString r;
  for (int i = 0; i < d.exponent; ++i) r.push_back(i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0');
  return r;
}

// Positions left of the first stored digit are zeros, so digits 5 with exponent -1 (0.05) and
// count 2 give 05.
AnsiString FractionDigits(const Decimal& d, int count) {
  AnsiString r;
  for (int j = 0; j < count; ++j) {
    int i = d.exponent + j;
    r.push_back(i >= 0 && i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0');
  }
  return r;
}

// Puts sep between groups of three counted from the right, so 1234567 becomes 1.234.567 with a
// dot. sep 0 turns grouping off.
AnsiString Group(const AnsiString& digits, char sep) {
  if (sep == 0) return digits;
  AnsiString r;
  size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    r.push_back(digits[i]);
    size_t left = n - 1 - i;
    if (left > 0 && left % 3 == 0) r.push_back(sep);
  }
  return r;
}

// Uses at most 15 significant digits and clamps decimals to 0..18. NaN and infinities return their
// name, with a sign for negative infinity.
AnsiString Fixed(double v, int decimals, bool thousands) {
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;
  Decimal d = ToDecimal(v, 15);
  if (!d.special.empty()) return (d.negative ? "-" : "") + d.special;
  RoundDecimals(d, decimals);
  AnsiString r = d.negative ? "-" : "";
  AnsiString ip = IntegerDigits(d);
  r += thousands ? Group(ip, FormatSettings.ThousandSeparator) : ip;
  if (decimals > 0) {
    r.push_back(FormatSettings.DecimalSeparator);
    r += FractionDigits(d, decimals);
  }
  return r;
}

// Precision outside 1..18 becomes 15. The exponent form is used when the integer part needs more
// than precision digits or the value is below 0.001. So 0.0001 (exponent -3) stays fixed, while
// 0.00001 gives 1E-5 and 1e20 gives 1E20, with no plus sign or padding.
AnsiString General(double v, int precision) {
  if (precision < 1 || precision > 18) precision = 15;
  Decimal d = ToDecimal(v, precision);
  if (!d.special.empty()) return (d.negative ? "-" : "") + d.special;
  if (d.digits.empty()) return "0";
  AnsiString r = d.negative ? "-" : "";
  if (d.exponent > precision || d.exponent < -3) {
    r.push_back(d.digits[0]);
    if (d.digits.size() > 1) {
      r.push_back(FormatSettings.DecimalSeparator);
      r.append(d.digits, 1, AnsiString::npos);
    }
    int e = d.exponent - 1;
    r += "E";
    if (e < 0) r += "-";
    r += std::to_string(e < 0 ? -e : e);
    return r;
  }
  r += IntegerDigits(d);
  // frac counts the stored digits after the point, so trailing zeros never appear.
  int frac = static_cast<int>(d.digits.size()) - d.exponent;
  if (frac > 0) {
    r.push_back(FormatSettings.DecimalSeparator);
    r += FractionDigits(d, frac);
  }
  return r;
}

// The mantissa always has precision digits, padded with zeros, and the exponent has a sign and at
// least three digits. 1234.5 at precision 3 gives 1, the separator, 23, then E+003. Zero has no
// digits and gets exponent +000.
AnsiString Scientific(double v, int precision) {
  if (precision < 1 || precision > 18) precision = 15;
  Decimal d = ToDecimal(v, precision);
  if (!d.special.empty()) return (d.negative ? "-" : "") + d.special;
  AnsiString r = d.negative ? "-" : "";
  AnsiString digits = d.digits;
  digits.resize(precision, '0');
  r.push_back(digits[0]);
  if (precision > 1) {
    r.push_back(FormatSettings.DecimalSeparator);
    r.append(digits, 1, AnsiString::npos);
  }
  int e = d.digits.empty() ? 0 : d.exponent - 1;
  char buf[16];
  std::snprintf(buf, sizeof buf, "E%c%03d", e < 0 ? '-' : '+', e < 0 ? -e : e);
  return r + buf;
}

}  // namespace fmtcore

using namespace fmtcore;

namespace {

// Val rules: leading blanks, a sign, then decimal digits or "$"/"0x"/"x" and hex digits,
// nothing after them. Hex may fill the whole width (it wraps to negative).
bool ParseInteger(const AnsiString& s, bool wide, int64_t& out) {
  // wide selects the 64-bit limits instead of the 32-bit ones.
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  bool neg = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) { neg = s[i] == '-'; ++i; }
  bool hex = false;
  if (i < n && s[i] == '$') { hex = true; ++i; }
  else if (i < n && (s[i] == 'x' || s[i] == 'X')) { hex = true; ++i; }
  else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) { hex = true; i += 2; }
  // An empty string, or a sign or hex prefix with nothing after it, fails.
  if (i >= n) return false;
  uint64_t v = 0;
  if (hex) {
    uint64_t limit = wide ? std::numeric_limits<uint64_t>::max() : 0xFFFFFFFFull;
    for (; i < n; ++i) {
      char c = s[i];
      int dv;
      if (c >= '0' && c <= '9') dv = c - '0';
      else if (c >= 'a' && c <= 'f') dv = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') dv = c - 'A' + 10;
      else return false;
      // Rejects a digit whose shift would push set bits past limit. Leading zeros are still
      // accepted.
      if (v > (limit >> 4)) return false;
      v = (v << 4) | static_cast<uint64_t>(dv);
    }
    // In 32-bit mode the bits are read as a signed int32, so $FFFFFFFF gives -1. A minus sign then
    // negates that value.
    int64_t r = wide ? static_cast<int64_t>(v) : static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v)));
    out = neg ? static_cast<int64_t>(0 - static_cast<uint64_t>(r)) : r;
    return true;
  }
  // The negative limit is one larger, so -2147483648 parses in 32-bit mode. The check keeps v * 10
  // + dv within limit. With 214748364 read and a final 8, (2147483647 - 8) / 10 = 214748363 is
  // exceeded, so an unsigned 2147483648 fails.
  uint64_t limit = wide ? (neg ? 9223372036854775808ull : 9223372036854775807ull)
                        : (neg ? 2147483648ull : 2147483647ull);
  for (; i < n; ++i) {
    char c = s[i];
    if (c < '0' || c > '9') return false;
    uint64_t dv = static_cast<uint64_t>(c - '0');
    if (v > (limit - dv) / 10) return false;
    v = v * 10 + dv;
  }
  // Negating in unsigned arithmetic also reaches the most negative value, which has no positive
  // int64 counterpart.
  out = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

[[noreturn]] void FormatError(const AnsiString& format) {
  throw EConvertError(A("Format '") + format + A("' ungültig oder nicht kompatibel mit Argument"));
}

}  // namespace

AnsiString IntToStr(int64_t v) { return std::to_string(v); }

// Produces upper-case hex, zero-padded to digits but never cut: (255, 4) gives 00FF and (0x12345,
// 2) gives 12345.
AnsiString IntToHex(uint64_t v, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
  AnsiString r(buf);
  if (digits > 0 && static_cast<int>(r.size()) < digits) r.insert(0, static_cast<size_t>(digits) - r.size(), '0');
  return r;
}

bool TryStrToInt(const AnsiString& s, int& out) {
  int64_t v;
  if (!ParseInteger(s, false, v)) return false;
  // The 32-bit limits in ParseInteger keep v inside int range.
  out = static_cast<int>(v);
  return true;
}

int StrToInt(const AnsiString& s) {
  int v;
  if (!TryStrToInt(s, v)) throw EConvertError("'" + s + A("' ist kein gültiger Integerwert"));
  return v;
}

int StrToIntDef(const AnsiString& s, int def) {
  int v;
  return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64Def(const AnsiString& s, int64_t def) {
  int64_t v;
  return ParseInteger(s, true, v) ? v : def;
}

AnsiString FloatToStr(double v) { return General(v, 15); }

bool TryStrToFloat(const AnsiString& s, double& out) {
  // Blanks around, sign, digits with the profile's decimal separator, optional exponent.
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  while (n > i && s[n - 1] == ' ') --n;
  // t is rebuilt in the form from_chars reads. The profile separator becomes '.', and a leading
  // '+' is dropped because from_chars does not accept it.
  std::string t;
  if (i < n && (s[i] == '-' || s[i] == '+')) { if (s[i] == '-') t.push_back('-'); ++i; }
  bool digits = false, point = false;
  for (; i < n; ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') { t.push_back(c); digits = true; }
    else if (c == FormatSettings.DecimalSeparator && !point) { t.push_back('.'); point = true; }
    else break;
  }
  if (!digits) return false;
  // An exponent marker must be followed by digits; otherwise the whole string fails.
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    t.push_back('e');
    ++i;
    if (i < n && (s[i] == '-' || s[i] == '+')) t.push_back(s[i++]);
    bool ed = false;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) { t.push_back(s[i]); ed = true; }
    if (!ed) return false;
  }
  // Any leftover character, such as a second separator, makes the string invalid.
  if (i != n) return false;
  double v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars reports values outside double range as an error, so those fail as well.
  if (ec != std::errc() || p != t.data() + t.size()) return false;
  out = v;
  return true;
}

double StrToFloatDef(const AnsiString& s, double def) {
  double v;
  return TryStrToFloat(s, v) ? v : def;
}

// ---------------------------------------------------------------------------------------------
// FormatFloat

namespace {

// Splits at unquoted semicolons into at most three sections, and any later semicolon stays literal
// in the third. Quote characters stay in the text because Analyse and Render look for them again.
// Example: 0.00;(0.00);'zero' gives three sections.
std::vector<AnsiString> SplitSections(const AnsiString& f) {
  std::vector<AnsiString> out(1);
  char quote = 0;
  for (char c : f) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';' && out.size() < 3) {
      out.emplace_back();
      continue;
    }
    out.back().push_back(c);
  }
  return out;
}

// Example #,##0.00: intPlaces 4, intZeros 1, fracPlaces 2, fracZeros 2, with thousands set.
struct Pattern {
  int intPlaces = 0;     // placeholders before the decimal point
  int intZeros = 0;      // places from the first '0' to the decimal point
  int fracZeros = 0;     // last '0' after the point
  int fracPlaces = 0;    // placeholders after the point
  bool hasPoint = false;
  bool thousands = false;
  bool scientific = false;
  bool expPlus = false;
  // Number of 0s after E+ or E-, which sets the minimum exponent width.
  int expDigits = 0;
};

Pattern Analyse(const AnsiString& s) {
  Pattern p;
  char quote = 0;
  bool afterPoint = false;
  bool seenZero = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote) { if (c == quote) quote = 0; continue; }
    if (c == '"' || c == '\'') { quote = c; continue; }
    // Nothing after the exponent marker is counted.
    if (p.scientific) continue;
    if (c == '0' || c == '#') {
      if (afterPoint) {
        ++p.fracPlaces;
        if (c == '0') p.fracZeros = p.fracPlaces;
      } else {
        ++p.intPlaces;
        if (c == '0') seenZero = true;
        // Once a 0 is seen, every later integer placeholder counts as forced, so #0# forces two
        // digits.
        if (seenZero) ++p.intZeros;
      }
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
      p.hasPoint = true;
    } else if (c == ',') {
      p.thousands = true;
    } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      p.scientific = true;
      p.expPlus = s[i + 1] == '+';
      for (size_t j = i + 2; j < s.size() && s[j] == '0'; ++j) ++p.expDigits;
    }
  }
  return p;
}

// Writes one section for the magnitude in d (already rounded).
AnsiString Render(const AnsiString& s, const Pattern& p, const Decimal& d, bool minus) {
  AnsiString ip, fp;
  int exp10 = 0;
  if (p.scientific) {
    int lead = p.intPlaces > 0 ? p.intPlaces : 1;
    // The first lead digits form the integer part, and the exponent shifts to match. 1234.5
    // rounded to 123 with exponent 4 under 0.00E+00 gives integer part 1, fraction 23 and exponent
    // 3.
    exp10 = d.digits.empty() ? 0 : d.exponent - lead;
    ip = d.digits.substr(0, std::min<size_t>(d.digits.size(), lead));
    ip.resize(lead, '0');
    // A pattern with no integer placeholders prints its digits only after the point.
    if (p.intPlaces == 0) ip.clear();
    size_t restAt = std::min<size_t>(d.digits.size(), lead);
    fp = d.digits.substr(restAt);
  } else {
    ip = d.exponent > 0 ? IntegerDigits(d) : "";
    // Every stored digit after the point is kept and then cut to the placeholders; RoundFor has
    // already rounded to that count.
    fp = FractionDigits(d, std::max(0, static_cast<int>(d.digits.size()) - d.exponent));
    if (static_cast<int>(fp.size()) > p.fracPlaces) fp.resize(p.fracPlaces);
  }
  // strip leading zeros of the integer part, then pad to the '0' places
  size_t nz = 0;
  while (nz < ip.size() && ip[nz] == '0') ++nz;
  ip.erase(0, nz);
  // Integer digits are padded to the forced 0 places. Fraction zeros beyond the last forced 0 are
  // trimmed and missing forced ones filled, so 2.5 keeps one fraction digit under 0.## and gets
  // two under 0.00.
  if (static_cast<int>(ip.size()) < p.intZeros) ip.insert(0, p.intZeros - ip.size(), '0');
  while (!fp.empty() && fp.back() == '0' && static_cast<int>(fp.size()) > p.fracZeros) fp.pop_back();
  if (static_cast<int>(fp.size()) < p.fracZeros) fp.resize(p.fracZeros, '0');

  AnsiString out = minus ? "-" : "";
  char quote = 0;
  bool afterPoint = false;
  int intSeen = 0, fracSeen = 0;
  const int L = static_cast<int>(ip.size());
  // Writes the digit pos places from the right. When grouping, the thousand separator follows
  // whenever pos is a nonzero multiple of 3.
  auto emitInt = [&](int pos) {  // pos counted from the right, 0-based
    out.push_back(ip[L - 1 - pos]);
    if (p.thousands && pos > 0 && pos % 3 == 0) out.push_back(FormatSettings.ThousandSeparator);
  };
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      if (c == quote) quote = 0; else out.push_back(c);
      continue;
    }
    if (c == '"' || c == '\'') { quote = c; continue; }
    if (c == '0' || c == '#') {
      if (!afterPoint) {
        int pos = p.intPlaces - 1 - intSeen;
        // The first integer placeholder also writes any digits beyond the pattern's places, so
        // pattern 0 with 123 writes 1 and 2 here, then 3.
        if (intSeen == 0)
          for (int q = L - 1; q > pos; --q) emitInt(q);
        // A placeholder left of the number's digits writes nothing, so extra # positions vanish
        // for short numbers.
        if (pos < L) emitInt(pos);
        ++intSeen;
      } else {
        if (fracSeen < static_cast<int>(fp.size())) out.push_back(fp[fracSeen]);
        ++fracSeen;
      }
      continue;
    }
    if (c == '.') {
      if (!afterPoint) {
        // A point with no integer placeholder before it still writes all integer digits.
        if (intSeen == 0) for (int q = L - 1; q >= 0; --q) emitInt(q);
        afterPoint = true;
        // The separator appears only when fraction digits remain, so 0.## with 2 prints just 2.
        if (!fp.empty()) out.push_back(FormatSettings.DecimalSeparator);
      }
      continue;
    }
    // Commas only switch grouping on, which Analyse has already recorded; their position is
    // ignored.
    if (c == ',') continue;
    // Writes a minus for negative exponents, or a plus only under E+, and pads the digits to
    // expDigits. It then skips the sign and the 0s that were counted.
    if ((c == 'E' || c == 'e') && p.scientific && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      out.push_back(c);
      if (exp10 < 0) out.push_back('-');
      else if (p.expPlus) out.push_back('+');
      AnsiString e = std::to_string(exp10 < 0 ? -exp10 : exp10);
      if (static_cast<int>(e.size()) < p.expDigits) e.insert(0, p.expDigits - e.size(), '0');
      out += e;
      i += 1;
      while (i + 1 < s.size() && s[i + 1] == '0') ++i;
      continue;
    }
    out.push_back(c);
  }
  return out;
}

// Rounds the absolute value to what the pattern shows: lead + fracPlaces significant digits in
// exponent form, otherwise fracPlaces decimals. The sign is handled by the choice of section.
Decimal RoundFor(const Pattern& p, double v) {
  Decimal d = ToDecimal(std::fabs(v), 15);
  if (p.scientific) {
    int lead = p.intPlaces > 0 ? p.intPlaces : 1;
    RoundDigits(d, lead + p.fracPlaces);
  } else {
    RoundDecimals(d, p.fracPlaces);
  }
  return d;
}

}  // namespace

AnsiString FormatFloat(const AnsiString& format, double v) {
  // NaN, infinities and an empty pattern fall back to General at 15 digits.
  if (std::isnan(v) || std::isinf(v) || format.empty()) return General(v, 15);
  std::vector<AnsiString> sec = SplitSections(format);
  size_t idx = 0;
  bool minus = false;
  // A negative value uses a nonempty second section with no sign added. Otherwise it uses the
  // first section with a leading minus.
  if (v < 0) {
    if (sec.size() >= 2 && !sec[1].empty()) idx = 1;
    else minus = true;
  }
  Pattern p = Analyse(sec[idx]);
  Decimal d = RoundFor(p, v);
  // A value that rounds to zero drops the minus and takes the third section if there is one. If
  // not, it moves from the negative section back to the first, so -0.001 under 0.00;(0.00) is not
  // printed in parentheses.
  if (d.digits.empty()) {
    minus = false;
    if (sec.size() >= 3 && !sec[2].empty()) {
      idx = 2;
      p = Analyse(sec[idx]);
      d = RoundFor(p, 0.0);
    } else if (idx == 1) {
      idx = 0;
      p = Analyse(sec[0]);
      d = RoundFor(p, 0.0);
    }
  }
  return Render(sec[idx], p, d, minus);
}

// ---------------------------------------------------------------------------------------------
// Format

namespace {

// Formats the absolute value with grouping and places the profile's currency string according to
// CurrencyFormat or NegCurrFormat, where 8 and unknown values share the default. The value counts
// as negative only when the rounded text has a digit other than 0, so -0.001 at two decimals uses
// the positive layout.
AnsiString Money(double v, int decimals) {
  AnsiString num = Fixed(std::fabs(v), decimals, true);
  const AnsiString& cur = FormatSettings.CurrencyString;
  bool neg = v < 0 && num.find_first_not_of(AnsiString("0") + FormatSettings.ThousandSeparator +
                                            FormatSettings.DecimalSeparator) != AnsiString::npos;
  if (!neg) {
    switch (FormatSettings.CurrencyFormat) {
      case 0: return cur + num;
      case 1: return num + cur;
      case 2: return cur + " " + num;
      default: return num + " " + cur;
    }
  }
  switch (FormatSettings.NegCurrFormat) {
    case 0: return "(" + cur + num + ")";
    case 1: return "-" + cur + num;
    case 2: return cur + "-" + num;
    case 3: return cur + num + "-";
    case 4: return "(" + num + cur + ")";
    case 5: return "-" + num + cur;
    case 6: return num + "-" + cur;
    case 7: return num + cur + "-";
    case 9: return "-" + cur + " " + num;
    case 10: return num + " " + cur + "-";
    case 11: return cur + " " + num + "-";
    case 12: return cur + " -" + num;
    case 13: return num + "- " + cur;
    case 14: return "(" + cur + " " + num + ")";
    case 15: return "(" + num + " " + cur + ")";
    default: return "-" + num + " " + cur;  // 8
  }
}

// Negatives within int32 range map to their 32-bit two's complement, so -1 becomes 4294967295 and
// %x gives FFFFFFFF. More negative values keep all 64 bits.
uint64_t AsUnsigned(int64_t v) {
  if (v < 0 && v >= std::numeric_limits<int32_t>::min())
    return static_cast<uint32_t>(static_cast<int32_t>(v));
  return static_cast<uint64_t>(v);
}

}  // namespace

// Each spec is [index:][-][width][.prec]type, and * takes a width or precision from the next
// integer argument. An index sets where taking continues, so %1:s%0:s swaps two strings. Type
// letters ignore case. A variant mismatch, an unknown type or running out of arguments throws
// EConvertError.
AnsiString Format(const AnsiString& format, std::initializer_list<FormatArg> args) {
  const FormatArg* argv = args.begin();
  const size_t argc = args.size();
  size_t next = 0;
  AnsiString out;
  auto take = [&]() -> const TVarRec& {
    if (next >= argc) throw EConvertError(A("Kein Argument für Format '") + format + "'");
    return argv[next++].v;
  };
  auto takeInt = [&]() -> int64_t {
    const TVarRec& r = take();
    if (const int64_t* p = std::get_if<int64_t>(&r)) return *p;
    FormatError(format);
  };
  const size_t n = format.size();
  size_t i = 0;
  while (i < n) {
    char c = format[i];
    if (c != '%') { out.push_back(c); ++i; continue; }
    ++i;
    if (i < n && format[i] == '%') { out.push_back('%'); ++i; continue; }
    // [index:] [-] [width] [.prec] type
    auto number = [&](int& value) -> bool {
      if (i < n && format[i] == '*') {
        ++i;
        value = static_cast<int>(takeInt());
        return true;
      }
      if (i < n && format[i] >= '0' && format[i] <= '9') {
        int v = 0;
        while (i < n && format[i] >= '0' && format[i] <= '9') {
          v = v * 10 + (format[i] - '0');
          // Literal widths and precisions above 100000 fail the format.
          if (v > 100000) FormatError(format);
          ++i;
        }
        value = v;
        return true;
      }
      return false;
    };
    int width = -1, prec = -1;
    bool left = false;
    int first = -1;
    bool hasFirst = number(first);
    // The first number is an index only when a colon follows. An index equal to argc passes here
    // and fails when the argument is taken.
    if (hasFirst && i < n && format[i] == ':') {
      ++i;
      if (first < 0 || static_cast<size_t>(first) > argc) FormatError(format);
      next = static_cast<size_t>(first);
      hasFirst = false;
    }
    if (!hasFirst) {
      if (i < n && format[i] == '-') { left = true; ++i; }
      number(width);
    } else {
      // Otherwise that first number is the width.
      width = first;
    }
    if (i < n && format[i] == '.') {
      ++i;
      // A point with no number means precision 0.
      if (!number(prec)) prec = 0;
    }
    if (i >= n) FormatError(format);
    char type = format[i++];
    if (type >= 'A' && type <= 'Z') type = static_cast<char>(type + 32);
    if (width < 0) { left = true; width = -width; }  // negative '*' width justifies left
    AnsiString piece;
    switch (type) {
      case 'd': case 'u': case 'x': {
        int64_t v = takeInt();
        AnsiString digits;
        bool neg = false;
        if (type == 'd') {
          neg = v < 0;
          digits = std::to_string(v);
          if (neg) digits.erase(0, 1);
        } else if (type == 'u') {
          digits = std::to_string(AsUnsigned(v));
        } else {
          digits = IntToHex(AsUnsigned(v), 0);
        }
        // Precision pads the digits after the sign, so %.3d with -5 gives -005.
        if (prec > 0 && static_cast<int>(digits.size()) < prec) digits.insert(0, prec - digits.size(), '0');
        piece = (neg ? "-" : "") + digits;
        break;
      }
      case 's': {
        const TVarRec& r = take();
        const AnsiString* p = std::get_if<AnsiString>(&r);
        if (!p) FormatError(format);
        piece = *p;
        // Precision truncates strings.
        if (prec >= 0 && static_cast<size_t>(prec) < piece.size()) piece.resize(prec);
        break;
      }
      case 'f': case 'n': case 'e': case 'g': case 'm': {
        const TVarRec& r = take();
        double v;
        if (const double* pd = std::get_if<double>(&r)) v = *pd;
        else if (const int64_t* pi = std::get_if<int64_t>(&r)) v = static_cast<double>(*pi);
        else FormatError(format);
        // Without a precision, f and n use 2 decimals, e and g use 15 digits, and m uses the
        // profile's CurrencyDecimals. Integer arguments are converted to double.
        if (type == 'f') piece = Fixed(v, prec < 0 ? 2 : prec, false);
        else if (type == 'n') piece = Fixed(v, prec < 0 ? 2 : prec, true);
        else if (type == 'e') piece = Scientific(v, prec < 0 ? 15 : prec);
        else if (type == 'g') piece = General(v, prec < 0 ? 15 : prec);
        else piece = Money(v, prec < 0 ? FormatSettings.CurrencyDecimals : (prec > 18 ? 18 : prec));
        break;
      }
      case 'p': {
        int64_t v = takeInt();
        // Writes the full 64-bit value in hex, padded to 8 digits.
        piece = IntToHex(static_cast<uint64_t>(v), 8);
        break;
      }
      default:
        FormatError(format);
    }
    // Width pads with spaces and never truncates.
    if (static_cast<int>(piece.size()) < width) {
      if (left) piece.append(width - piece.size(), ' ');
      else piece.insert(0, width - piece.size(), ' ');
    }
    out += piece;
  }
  return out;
}
