/*
 * Checks number parsing and formatting against the active FormatSettings. Integers are read in
 * decimal, or in hexadecimal after '$', '0x' or 'x', within the limits of 32 and 64 bits. Floats
 * are written with up to fifteen significant digits and read with the profile's decimal separator.
 * The tests also cover FormatFloat patterns and the directives of Format, with the errors it
 * raises. The default profile uses ',' as decimal and '.' as thousand separator; tests that change
 * it call ResetFormatSettings before they end.
 */
#include "platform/text/Format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/text/Exceptions.h"
#include "platform/text/Locale.h"

namespace {

struct IntCase {
  const char* text;
  bool ok;
  int value;
};

TEST(Format, StrToIntFollowsValRules) {
  // Only leading spaces are skipped: a trailing space or a leading tab fails. Hexadecimal may use
  // all 32 bits, so $FFFFFFFF reads as -1, but a ninth digit overflows. Decimal text must fit an
  // int, down to -2147483648.
  const IntCase cases[] = {
      {"42", true, 42},          {"  42", true, 42},        {"42 ", false, 0},
      {"+7", true, 7},           {"-0", true, 0},           {"-17", true, -17},
      {"$FF", true, 255},        {"0x10", true, 16},        {"x1f", true, 31},
      {"-$10", true, -16},       {"$FFFFFFFF", true, -1},   {"$100000000", false, 0},
      {"2147483647", true, 2147483647}, {"2147483648", false, 0},
      {"-2147483648", true, std::numeric_limits<int>::min()}, {"-2147483649", false, 0},
      {"", false, 0},            {"-", false, 0},           {"$", false, 0},
      {"1.000", false, 0},       {"12a", false, 0},         {"\t5", false, 0},
  };
  for (const auto& c : cases) {
    // On failure v is not checked; StrToIntDef must then give the default -99 for the same text.
    int v = -99;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
    EXPECT_EQ(StrToIntDef(c.text, -99), c.ok ? c.value : -99) << c.text;
  }
}

TEST(Format, StrToIntRaisesGermanMessage) {
  try {
    StrToInt("abc");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, A("'abc' ist kein gültiger Integerwert"));
  }
  // Like TryStrToInt, StrToInt skips a leading space.
  EXPECT_EQ(StrToInt(" -12"), -12);
}

TEST(Format, StrToInt64DefRange) {
  // The 64-bit form keeps the same rules over int64: both ends of the range parse, one past the
  // top falls back to the default, and sixteen hex F digits wrap to -1.
  EXPECT_EQ(StrToInt64Def("9223372036854775807", 1), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(StrToInt64Def("-9223372036854775808", 1), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(StrToInt64Def("9223372036854775808", 1), 1);
  EXPECT_EQ(StrToInt64Def("4294967296", 1), 4294967296LL);
  EXPECT_EQ(StrToInt64Def("$FFFFFFFFFFFFFFFF", 1), -1);
  EXPECT_EQ(StrToInt64Def("12 ", 1), 1);
}

TEST(Format, IntToStrAndHex) {
  EXPECT_EQ(IntToStr(-5), "-5");
  EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0x1234ABCD, 2), "1234ABCD");
  EXPECT_EQ(IntToHex(0, 0), "0");
}

struct FloatCase {
  double value;
  const char* text;
};

// Values appear in fixed form with up to fifteen significant digits and no trailing zeros. 1e15
// would need sixteen digits, so it turns to exponent form, and so do values below 0.0001. 0.1 +
// 0.2 rounds to 0,3 at fifteen digits, and -0.0 prints with no sign.
TEST(Format, FloatToStrFifteenDigitsDecimalComma) {
  const FloatCase cases[] = {
      {0.0, "0"},         {-0.0, "0"},           {1.5, "1,5"},
      {-0.1, "-0,1"},     {100, "100"},          {1.0 / 3, "0,333333333333333"},
      {2.675, "2,675"},   {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},     {-1.5e20, "-1,5E20"},  {0.0001, "0,0001"},
      {0.00001, "1E-5"},  {1.23e-10, "1,23E-10"}, {0.1 + 0.2, "0,3"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
}

// Spaces around the number are allowed, and only the profile's decimal separator counts, so "1.5"
// and "1.000,5" fail under the default ','. A digit must appear, an exponent needs digits, and
// 1e999, beyond a double, fails.
TEST(Format, TryStrToFloatUsesProfileDecimal) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1,5", true, 1.5},   {" -2,25 ", true, -2.25}, {"+3", true, 3},
      {",5", true, 0.5},    {"1,", true, 1},          {"1,5e3", true, 1500},
      {"2E-2", true, 0.02}, {"1.5", false, 0},        {"1.000,5", false, 0},
      {"", false, 0},       {",", false, 0},          {"1,2,3", false, 0},
      {"abc", false, 0},    {"1e", false, 0},         {"1e999", false, 0},
  };
  for (const auto& c : cases) {
    double v = -1;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_DOUBLE_EQ(StrToFloatDef("x", 7.5), 7.5);
  // With '.' as the separator, text of the kind that failed above now parses.
  FormatSettings.DecimalSeparator = '.';
  EXPECT_DOUBLE_EQ(StrToFloatDef("1.5", 0), 1.5);
  ResetFormatSettings();
}

struct PatternCase {
  const char* pattern;
  double value;
  const char* text;
};

TEST(Format, FormatFloatPatterns) {
  // '0' forces a digit and '#' drops one that is not needed. A ',' before the point turns on
  // grouping. Sections after ';' serve negative and zero values, and a value that rounds to zero
  // uses the zero section. Other characters between digits are copied, so "00-00" splits 1234 into
  // "12-34".
  const PatternCase cases[] = {
      {"0.00", 1.005, "1,01"},        // halves away from zero on the decimal value
      {"0.00", 2.675, "2,68"},
      {"0.00", -2.675, "-2,68"},
      {"0.00", 0.125, "0,13"},
      {"0", 2.5, "3"},
      {"0", -2.5, "-3"},
      {"0", -0.4, "0"},               // no "-0"
      {"#,##0.00", 1234567.891, "1.234.567,89"},
      {"#,##0", 999.5, "1.000"},
      {"#,##0", -1234, "-1.234"},
      {"#,##0", 12, "12"},
      {"#.##", 0.5, ",5"},
      {"0.###", 1.5, "1,5"},
      {"0.0##", 2, "2,0"},
      {"000", 7, "007"},
      {"#", 0, ""},
      {"0;(0)", -5, "(5)"},
      {"0;(0);'null'", 0, "null"},
      {"0.0;-0.0;'null'", 0.01, "null"},  // rounds to zero: zero section
      {"0.00E+00", 1234.5, "1,23E+03"},
      {"0.00E-00", 0.00012345, "1,23E-04"},
      {"0.00E+00", 9.999, "1,00E+01"},
      {"'Wert: '0\" St.\"", 5, "Wert: 5 St."},
      {"0", 1e20, "100000000000000000000"},
      {"0.0", 12, "12,0"},
      {"", 1.5, "1,5"},
      {"00-00", 1234, "12-34"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.pattern, c.value), c.text) << c.pattern << " " << c.value;
}

struct FormatCase {
  const char* format;
  std::initializer_list<FormatArg> args;
  const char* text;
};

TEST(Format, FormatDirectives) {
  const AnsiString euro = "\x80";
  // %m writes two decimals with grouping, then a space and the profile's currency string.
  EXPECT_EQ(Format("%m", {1234.5}), "1.234,50 " + euro);
  EXPECT_EQ(Format("%m", {-1}), "-1,00 " + euro);
  // A width pads with spaces on the left, or on the right after '-'. A precision on %d pads with
  // zeros after the sign, and %u reads -1 as its 32-bit unsigned value. "n:" picks argument n, and
  // later plain directives go on from there, so "%1:s %0:s %s" gives "b a b". '*' takes the width
  // or precision from the next argument. %f and %n default to two decimals, %e to fifteen
  // significant digits with a three-digit exponent, and %p prints eight hex digits.
  const FormatCase cases[] = {
      {"%d", {42}, "42"},
      {"[%5d]", {42}, "[   42]"},
      {"[%-5d]", {42}, "[42   ]"},
      {"%.3d", {-5}, "-005"},
      {"%d", {-9000000000LL}, "-9000000000"},
      {"%x", {255}, "FF"},
      {"%.4X", {255}, "00FF"},
      {"%u", {-1}, "4294967295"},
      {"%s-%s", {"a", AnsiString("b")}, "a-b"},
      {"%.2s", {"abc"}, "ab"},
      {"[%6s][%-6s]", {"ab", "cd"}, "[    ab][cd    ]"},
      {"%1:s %0:s %s", {"a", "b"}, "b a b"},
      {"[%*d]", {5, 42}, "[   42]"},
      {"%.*n", {2, 1234567.891}, "1.234.567,89"},
      {"%.*n", {0, -1234567.5}, "-1.234.568"},
      {"%0.3f", {2.0005}, "2,001"},
      {"%.2f", {0.125}, "0,13"},
      {"%.2f", {-0.125}, "-0,13"},
      {"%.1f", {-0.04}, "0,0"},
      {"%f", {3}, "3,00"},
      {"[%6.1f]", {3.14159}, "[   3,1]"},
      {"%n", {1234.5}, "1.234,50"},
      {"%n", {999.999}, "1.000,00"},
      {"%e", {1234.5}, "1,23450000000000E+003"},
      {"%.3e", {-0.00012345}, "-1,23E-004"},
      {"%g", {1234.5}, "1234,5"},
      {"%g", {0.00001}, "1E-5"},
      {"100%% %d", {1}, "100% 1"},
      {"%p", {255}, "000000FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.format, c.args), c.text) << c.format;
}

TEST(Format, FormatErrorsRaise) {
  // A string or a float for %d, an integer for %s, too few arguments, an unknown letter, a
  // trailing '%' and an index past the list each raise EConvertError.
  EXPECT_THROW(Format("%d", {"x"}), EConvertError);
  EXPECT_THROW(Format("%d", {1.5}), EConvertError);
  EXPECT_THROW(Format("%s", {1}), EConvertError);
  EXPECT_THROW(Format("%d %d", {1}), EConvertError);
  EXPECT_THROW(Format("%q", {1}), EConvertError);
  EXPECT_THROW(Format("abc %", {1}), EConvertError);
  EXPECT_THROW(Format("%5:d", {1}), EConvertError);
  try {
    // A missing argument gives a German message that names the format text.
    Format("%d", {});
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, A("Kein Argument für Format '%d'"));
  }
}

TEST(Format, SeparatorsFollowProfile) {
  // With ',' and '.' swapped, the grouping and the decimal point of %n, FormatFloat and FloatToStr
  // all follow the new profile.
  FormatSettings.ThousandSeparator = ',';
  FormatSettings.DecimalSeparator = '.';
  EXPECT_EQ(Format("%.2n", {1234.5}), "1,234.50");
  EXPECT_EQ(FormatFloat("#,##0.0", 1234.56), "1,234.6");
  EXPECT_EQ(FloatToStr(0.5), "0.5");
  ResetFormatSettings();
  EXPECT_EQ(FloatToStr(0.5), "0,5");
}

}  // namespace
