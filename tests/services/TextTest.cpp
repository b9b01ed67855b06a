/*
 * Exercises the text helpers: number parsing that returns defaults instead of failing,
 * locale-aware formatting and rounding, Windows-1252 case rules, cutting and searching, replacing,
 * the bracketed count suffix and some rectangle and integer helpers. Most cases run under the
 * default separators ('.' for thousands, ',' for decimals). Tests needing English separators
 * switch the global FormatSettings through a scoped object; one sets NegCurrFormat by hand and
 * resets it itself.
 */
#include <gtest/gtest.h>

#include "platform/text/Exceptions.h"
#include "platform/text/Locale.h"
#include "services/Utili2_text.h"

namespace {

// English separators for the duration of a test.
struct EnglishSeparators {
  // Changes the global FormatSettings, so every call in the scope sees English separators.
  EnglishSeparators() {
    FormatSettings.ThousandSeparator = ',';
    FormatSettings.DecimalSeparator = '.';
  }
  // Restores the defaults when the scope ends, also when a fatal assertion leaves the test early.
  ~EnglishSeparators() { ResetFormatSettings(); }
};

}  // namespace

// Under the default separators dots are dropped as thousands marks and the number ends at ','; any
// other stray character, a lone sign or a value beyond int64 gives 0 rather than an exception, yet
// INT64_MIN itself is accepted.
TEST(TextNumbers, StrToInt64SafeNeverRaises) {
  struct Case {
    const char* text;
    bool comma;
    int64_t want;
  } cases[] = {
      {"1.234.567", false, 1234567},
      {"12,9", true, 12},
      {"12,9", false, 12},  // cut before the German decimal comma
      {"abc", false, 0},
      {"", false, 0},
      {"  42", false, 42},
      {"-17", true, -17},
      {"+5", true, 5},
      {"12x", false, 0},
      {"x12", false, 0},
      {"1 2", false, 0},
      {"9223372036854775807", true, INT64_MAX},
      {"9223372036854775808", true, 0},
      {"-9223372036854775808", true, INT64_MIN},
      {"-", true, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToInt64Safe(c.text, c.comma), c.want) << c.text;
}

TEST(TextNumbers, StrToInt64SafeFollowsTheLocale) {
  EnglishSeparators en;
  // With the flag false, ',' is skipped as a thousands mark and the number ends at '.', giving
  // 1234; with it true the number ends at the first ',', giving 1.
  EXPECT_EQ(StrToInt64Safe("1,234.9", false), 1234);
  EXPECT_EQ(StrToInt64Safe("1,234.9", true), 1);
}

TEST(TextNumbers, StrToIntSafeRangeError) {
  // Unlike the 64-bit version, overflow here throws ERangeError; text that is no number still
  // gives 0.
  EXPECT_EQ(StrToIntSafe("2.147.483.647"), 2147483647);
  EXPECT_EQ(StrToIntSafe("-2147483648"), INT32_MIN);
  EXPECT_THROW(StrToIntSafe("2147483648"), ERangeError);
  EXPECT_EQ(StrToIntSafe("zu groß"), 0);
}

TEST(TextNumbers, StrToFloatSafe) {
  // The third argument sets the decimal character; parsing keeps what it read up to the first
  // character it cannot use, so "12abc" gives 12, while blanks around the sign are skipped and an
  // exponent is read.
  EXPECT_DOUBLE_EQ(StrToFloatSafe("1.234,5", true, 'D'), 1234.5);
  EXPECT_DOUBLE_EQ(StrToFloatSafe(" + 1,5", false, ','), 1.5);
  EXPECT_DOUBLE_EQ(StrToFloatSafe("-2.25", false, 'D'), -2.25);
  EXPECT_DOUBLE_EQ(StrToFloatSafe("1,5", false, 'D'), 1.0);  // no decimal char: stops at ","
  EXPECT_DOUBLE_EQ(StrToFloatSafe("1e3", false, '.'), 1000.0);
  EXPECT_DOUBLE_EQ(StrToFloatSafe("12abc", false, '.'), 12.0);
  EXPECT_DOUBLE_EQ(StrToFloatSafe("abc", true, '.'), 0.0);
  EXPECT_DOUBLE_EQ(StrToFloatSafe("", true, '.'), 0.0);
  EXPECT_DOUBLE_EQ(StrToFloatSafe("inf", false, '.'), 0.0);
}

TEST(TextNumbers, FormatIntGroupsWithGermanSeparators) {
  struct Case {
    int64_t v;
    const char* want;
  } cases[] = {{-1234567, "-1.234.567"}, {-123, "-123"}, {1000, "1.000"}, {999, "999"},
               {0, "0"}, {-100000, "-100.000"}, {INT64_MIN, "-9.223.372.036.854.775.808"}};
  // The false flag groups with '.' whatever the locale, and INT64_MIN prints in full.
  for (const auto& c : cases) EXPECT_EQ(FormatInt(false, c.v), c.want) << c.v;
  EnglishSeparators en;
  EXPECT_EQ(FormatInt(false, 1234567), "1.234.567");
  EXPECT_EQ(FormatInt(true, 1234567), "1,234,567");
}

TEST(TextNumbers, FormatNumber) {
  // A negative digit count allows up to that many decimals and drops trailing zeros; a positive
  // one pads to exactly that many, and the third flag turns on grouping.
  EXPECT_EQ(FormatNumber(-2, false, false, 1.5), "1,5");
  EXPECT_EQ(FormatNumber(-2, false, false, 2.0), "2");
  EXPECT_EQ(FormatNumber(-3, false, false, 20.0), "20");  // only decimals lose their zeros
  EXPECT_EQ(FormatNumber(3, false, false, 1.5), "1,500");
  EXPECT_EQ(FormatNumber(2, false, true, 1234567.891), "1.234.567,89");
  EXPECT_EQ(FormatNumber(2, false, false, 1234567.891), "1234567,89");
  EXPECT_EQ(FormatNumber(0, false, true, -1234.4), "-1.234");
  // Halves are rounded away from zero.
  EXPECT_EQ(FormatNumber(2, false, false, 0.125), "0,13");
  // 0.125 is exact in binary, so "0,13" shows rounding away from zero; RoundToDigits below gives
  // 0.12 for the same value.
  EXPECT_EQ(FormatNumber(0, false, false, 2.5), "3");
  EXPECT_EQ(FormatNumber(0, false, false, -2.5), "-3");
}

TEST(TextNumbers, FormatNumberWithOtherLocale) {
  EnglishSeparators en;
  // Only the second flag true switches to the locale's separators; false keeps '.' and ','.
  EXPECT_EQ(FormatNumber(2, false, true, 1234.5), "1.234,50");
  EXPECT_EQ(FormatNumber(2, false, false, 1234.5), "1234,50");
  EXPECT_EQ(FormatNumber(2, true, true, 1234.5), "1,234.50");
  EXPECT_EQ(FormatNumber(-2, true, true, 1234.5), "1,234.5");
}

TEST(TextNumbers, FormatNumberBracketsNegativesForBracketLocales) {
  EXPECT_EQ(FormatNumber(2, true, true, -5), "-5,00");
  // Brackets appear only when the second flag takes the locale's settings; the plain reset below
  // is still reached after non-fatal EXPECT failures.
  FormatSettings.NegCurrFormat = 0;
  EXPECT_EQ(FormatNumber(2, true, true, -5), "(5,00)");
  EXPECT_EQ(FormatNumber(2, false, true, -5), "-5,00");
  ResetFormatSettings();
}

TEST(TextNumbers, RoundToDigitsHalvesToEven) {
  // Halves go to the even neighbour; a negative digit count rounds to tens or hundreds, so 1250 at
  // -2 is 12.5 hundreds and becomes 1200.
  EXPECT_DOUBLE_EQ(RoundToDigits(0, 2.5), 2.0);
  EXPECT_DOUBLE_EQ(RoundToDigits(0, 3.5), 4.0);
  EXPECT_DOUBLE_EQ(RoundToDigits(0, -2.5), -2.0);
  EXPECT_DOUBLE_EQ(RoundToDigits(2, 0.125), 0.12);
  EXPECT_DOUBLE_EQ(RoundToDigits(2, 0.375), 0.38);
  EXPECT_DOUBLE_EQ(RoundToDigits(-2, 1250), 1200);
}

TEST(TextNumbers, RoundUpToScaleStep) {
  struct Case {
    float x;
    int want;
  } cases[] = {{0, 0},    {1, 2},     {2, 2},      {2.1f, 5},  {11, 15},   {101, 150},
               {-7, -10}, {16, 20},   {21, 30},    {31, 50},   {51, 75},   {76, 100},
               {151, 200}, {201, 300}, {301, 500}, {501, 750}, {751, 1000}, {1001, 1500}};
  // From 11 up the steps are 1.5, 2, 3, 5, 7.5 and 10 times a power of ten, so 31 goes to 50 and
  // 751 to 1000; a value on a step stays, negatives move away from zero, and 3e9, beyond int,
  // throws.
  for (const auto& c : cases) EXPECT_EQ(RoundUpToScaleStep(c.x), c.want) << c.x;
  EXPECT_THROW(RoundUpToScaleStep(3e9f), ERangeError);
}

TEST(TextNumbers, SmallConversions) {
  struct Hex {
    const char* text;
    int want;
  } hex[] = {{"1F", 31}, {"1f", 0}, {"FF", 255}, {"00", 0}, {"F", 0}, {"1G", 0}, {"123", 0}};
  // Only exactly two uppercase hex digits count; lowercase, one or three characters, or a non-hex
  // letter give 0.
  for (const auto& h : hex) EXPECT_EQ(HexByteValue(h.text), h.want) << h.text;
  EXPECT_EQ(IntToHex8(0xABCDEF), "00ABCDEF");
  // The first argument is a minimum width: shorter numbers get leading zeros, longer ones are
  // never cut.
  EXPECT_EQ(IntToStrZero(4, 7), "0007");
  EXPECT_EQ(IntToStrZero(2, 12345), "12345");
  EXPECT_EQ(Int64ToStr(-12), "-12");
}

TEST(TextCase, Windows1252Rules) {
  // Windows-1252 holds Ÿ, Š, Œ and Ž, so those pairs convert, while ß stays as it is.
  EXPECT_EQ(UpperStr(A("größe äöü ÿ š")), A("GRÖßE ÄÖÜ Ÿ Š"));
  EXPECT_EQ(LowerStr(A("ÄÖÜ ŒŽ")), A("äöü œž"));
  // The first argument is the text searched for; an empty one never matches.
  EXPECT_TRUE(ContainsText(A("größe"), A("DIE GRÖßE")));
  EXPECT_FALSE(ContainsText("", "abc"));
  EXPECT_TRUE(StartsWithTextW(W("Ärger"), W("äR")));
  EXPECT_TRUE(EndsWithTextW(W("Datei.TXT"), W(".txt")));
  // Without "Text" in the name the comparison keeps case.
  EXPECT_FALSE(EndsWithW(W("Datei.TXT"), W(".txt")));
  AnsiString t = A("Öl und öl und ÖL");
  ReplaceAllText(t, A("öl"), "x");
  EXPECT_EQ(t, "x und x und x");
  WideString w = W("Ärger ärger");
  ReplaceAllTextW(w, W("ÄRGER"), W("Spaß"));
  EXPECT_EQ(w, W("Spaß Spaß"));
}

TEST(TextCase, WideRoutinesPassingThrough8BitLoseOtherCharacters) {
  // These wide routines pass through an 8-bit code page, so a character it lacks returns as '?'; a
  // missing or empty separator yields "".
  EXPECT_EQ(TextAfterW(u"a|b\u4E2D", u"|"), u"b?");
  EXPECT_EQ(TextBeforeW(u"\u4E2Da|b", u"|"), u"?a");
  EXPECT_EQ(TextBeforeW(u"abc", u"|"), u"");
  EXPECT_EQ(TextAfterW(u"abc", u""), u"");
}

TEST(TextCase, CapitalizeWords) {
  // Blanks at both ends are trimmed, and a letter is raised after a blank, hyphen, bracket, comma,
  // period, '#', '&' or ':', but not after an apostrophe; capitals are kept.
  EXPECT_EQ(CapitalizeWords(W("  hans-peter (müller) o'neil,ab.c#d&e:f ")),
            W("Hans-Peter (Müller) O'neil,Ab.C#D&E:F"));
  EXPECT_EQ(CapitalizeWords(W("ABC def")), W("ABC Def"));
  EXPECT_EQ(CapitalizeWords(W("")), W(""));
}

TEST(TextCut, PadStr) {
  struct Case {
    const char* text;
    int width;
    const char* want;
  } cases[] = {{"ab", 4, "ab  "},      {"ab", -4, "  ab"},    {"abcdef", 4, "abcd"},
               {"abcdef", -4, "abcd"}, {" ab ", 4, " ab "},   {" ab", 4, "ab  "},
               {"x", 0, ""},           {"", 3, "   "},        {"Startzeit", 16, "Startzeit       "}};
  // A positive width pads on the right, a negative one on the left; longer text keeps its first
  // characters either way.
  for (const auto& c : cases) EXPECT_EQ(PadStr(c.text, c.width), c.want) << c.text << c.width;
}

TEST(TextCut, SplitFirst) {
  WideString t = u"a|b|c", head;
  // The third argument keeps the separator at the end of the head; with no separator found, or an
  // empty one, the whole rest becomes the head and the text is left empty.
  SplitFirstW(t, u"|", false, head);
  EXPECT_EQ(head, u"a");
  EXPECT_EQ(t, u"b|c");
  SplitFirstW(t, u"|", true, head);
  EXPECT_EQ(head, u"b|");
  EXPECT_EQ(t, u"c");
  SplitFirstW(t, u"|", false, head);
  EXPECT_EQ(head, u"c");
  EXPECT_EQ(t, u"");
  AnsiString a = "x::y", h;
  SplitFirst(a, "", false, h);
  EXPECT_EQ(h, "x::y");
  EXPECT_EQ(a, "");
  a = "x::y";
  SplitFirst(a, "::", false, h);
  EXPECT_EQ(h, "x");
  EXPECT_EQ(a, "y");
}

TEST(TextCut, SearchPositions) {
  // PosW is 1-based and returns -1 for a miss or an empty argument, whereas LastPosW reports a
  // miss as 0, so each result needs its own check.
  EXPECT_EQ(PosW(u"c", u"abc"), 3);
  EXPECT_EQ(PosW(u"x", u"abc"), -1);
  EXPECT_EQ(PosW(u"", u"abc"), -1);
  EXPECT_EQ(PosW(u"a", u""), -1);
  EXPECT_EQ(LastPosW(u"ab", u"abab"), 3);
  EXPECT_EQ(LastPosW(u"x", u"abab"), 0);
  // Matches do not overlap, so "aaaaa" holds "aa" only twice; an empty pattern counts 0.
  EXPECT_EQ(CountOccurrencesW(u"aa", u"aaaaa"), 2);
  EXPECT_EQ(CountOccurrencesW(u"", u"aaaaa"), 0);
  EXPECT_FALSE(ContainsW(u"", u"abc"));
  EXPECT_TRUE(ContainsW2(u"bc", u"abc"));
  EXPECT_EQ(FirstDelimiter("=/ ", "/L=0 x"), "/");
  EXPECT_EQ(FirstDelimiter("=", "abc"), "");
}

TEST(TextCut, CopyCutAndAffixes) {
  // Positions are 1-based; 0 is treated as the start and a position past the end gives "".
  EXPECT_EQ(CopyFrom("abcdef", 3), "cdef");
  EXPECT_EQ(CopyFrom("abc", 0), "abc");
  EXPECT_EQ(CopyFrom("abc", 9), "");
  EXPECT_EQ(CutRight("abcdef", 2), "abcd");
  EXPECT_EQ(CutRightW(u"ab", 5), u"");
  EXPECT_EQ(LeftStrA("abc", 9), "abc");
  EXPECT_EQ(RightStrW(u"abcdef", 2), u"ef");
  EXPECT_TRUE(StartsWith("abc", ""));
  EXPECT_FALSE(StartsWith("ab", "abc"));
  // Only a dot after the last backslash starts an extension, and only the part after the last dot
  // is taken.
  EXPECT_EQ(ExtractExtUpperW(u"C:\\a.b\\datei.txt"), u"TXT");
  EXPECT_EQ(ExtractExtUpperW(u"C:\\a.b\\datei"), u"");
  EXPECT_EQ(ExtractExtUpperW(u"x.tar.gz"), u"GZ");
}

TEST(TextReplace, ReplaceAllNonOverlappingLeftToRight) {
  // Scanning resumes after each replacement, so "aaa" holds one "aa"; an empty or longer pattern
  // leaves the text as it is.
  EXPECT_EQ(ReplaceAllWCore(u"aaa", u"aa", u"b"), u"ba");
  EXPECT_EQ(ReplaceAllWCore(u"%a und %a", u"%a", u"Wert"), u"Wert und Wert");
  EXPECT_EQ(ReplaceAllWCore(u"abc", u"", u"x"), u"abc");
  EXPECT_EQ(ReplaceAllWCore(u"ab", u"abc", u"x"), u"ab");
  EXPECT_EQ(ReplaceAllWCore(u"a|b|", u"|", u""), u"ab");
  AnsiString s = "Aa aa";
  ReplaceAll(s, "a", "bb");
  EXPECT_EQ(s, "Abb bbbb");
  ReplaceAll(s, "", "x");
  EXPECT_EQ(s, "Abb bbbb");
  WideString lines = u"eins\r\nzwei\r\n";
  // Each CRLF becomes the single character U+00FE, and decoding turns it back, so the round trip
  // is exact.
  EXPECT_EQ(EncodeLineBreaks(lines), u"eins\u00FEzwei\u00FE");
  EXPECT_EQ(DecodeLineBreaks(EncodeLineBreaks(lines)), lines);
  EXPECT_EQ(DosUmlautsToAnsi("\x8E\x99\x9A\x84\x94\x81\xE1\xF8\xAF\xAE-x"), A("ÄÖÜäöüß°»«-x"));
}

TEST(TextReplace, DupeStr) {
  // Counts of 0 or less give "", 255 works and 256 throws.
  EXPECT_EQ(DupeStr("ab", 3), "ababab");
  EXPECT_EQ(DupeStr("ab", 0), "");
  EXPECT_EQ(DupeStr("ab", -1), "");
  EXPECT_EQ(DupeStrW(u"-", 255).size(), 255u);
  EXPECT_THROW(DupeStr("x", 256), ERangeError);
}

TEST(TextCounts, FormatAndParse) {
  // -1000 leaves a count out, 0 prints as "-", -2 as "?", and -1000 in the first place drops the
  // whole suffix.
  EXPECT_EQ(FormatCounts(5, 0, -1000), u"(5/-)");
  EXPECT_EQ(FormatCounts(-2, 3, 4), u"(?/3/4)");
  EXPECT_EQ(FormatCounts(-1000, 3, 4), u"");
  EXPECT_EQ(FormatCounts(1234, -1000, 1000), u"(1.234/1.000)");
  EXPECT_EQ(FormatCounts(0, -1000, -1000), u"(-)");
  EXPECT_EQ(FormatCounts(-5, 1, -1000), u"(/1)");
  struct Case {
    const char16_t* text;
    int want;
  } cases[] = {{u"Fotos (12/3)", 12}, {u"Fotos", -1000}, {u"X (?/2)", -2}, {u"X ( 1.234 /2)", 1234},
               {u"X (abc)", 0},       {u"a (b) (7)", 7}, {u"X (12", -1000}};
  // The first number of the last bracket group is read, ignoring blanks and '.'; "?" gives -2, no
  // digits 0, and no closed bracket -1000.
  for (const auto& c : cases) EXPECT_EQ(ParseCounts(c.text), c.want);
  EXPECT_EQ(AppendCounts(u"Fotos (1/2)", 3, -1000, -1000), u"Fotos (3)");
  EXPECT_EQ(AppendCounts(u"Fotos (1)", -1000, 0, 0), u"Fotos");
  EXPECT_EQ(StripCounts(u"  Fotos  "), u"Fotos");
  EXPECT_EQ(ParseCounts(AppendCounts(u"Musik", 4567, 2, -1000)), 4567);
}

TEST(TextGeometry, ShrinkRectChangesTheCallersRect) {
  TRect r = Rect(10, 10, 50, 40);
  // The rectangle is changed in place and returned; with true the far edges grow instead, so it
  // moves by 3 and keeps its size.
  EXPECT_EQ(ShrinkRect(r, 2, false), Rect(12, 12, 48, 38));
  EXPECT_EQ(r, Rect(12, 12, 48, 38));
  EXPECT_EQ(ShrinkRect(r, 3, true), Rect(15, 15, 51, 41));
  EXPECT_TRUE(PointInRectXY(15, 15, r));
  EXPECT_FALSE(PointInRectXY(51, 20, r));
  int a = 3;
  // RaiseTo changes the value only when the new one is larger and returns whether it did.
  EXPECT_TRUE(RaiseTo(a, 5));
  EXPECT_FALSE(RaiseTo(a, 4));
  EXPECT_EQ(a, 5);
  EXPECT_EQ(Max4Int64(1, 9, 3, 4), 9);
  EXPECT_EQ(SignOrOne(0), 1);
}
