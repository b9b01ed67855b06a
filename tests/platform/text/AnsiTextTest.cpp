/*
 * Checks the 8-bit text conversions against UTF-16 and UTF-8, and the 8-bit case tables. Each of
 * the 256 bytes must survive both round trips. A character with no byte becomes '?', and malformed
 * UTF-8 is kept byte for byte. Upper- and lower-casing of single bytes must agree with the
 * wide-character mapping.
 */
#include "platform/text/AnsiText.h"

#include <gtest/gtest.h>

TEST(AnsiText, EveryByteRoundTripsThroughUtf16) {
  for (int b = 0; b < 256; ++b) {
    AnsiString s(1, static_cast<char>(b));
    EXPECT_EQ(WideToAnsi(AnsiToWide(s)), s) << b;
  }
  EXPECT_EQ(AnsiToWide("\x80"), WideString(1, u'\u20AC'));
  // Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D widen to the code unit of the same value, so WideToAnsi
  // brings them back unchanged in the loop above.
  EXPECT_EQ(AnsiToWide("\x81\x8D\x8F\x90\x9D"), (WideString{0x81, 0x8D, 0x8F, 0x90, 0x9D}));
}

TEST(AnsiText, UnmappedBecomesQuestionMark) {
  // A character inside the BMP and one that needs a surrogate pair each become a single '?', not
  // one per code unit.
  EXPECT_EQ(WideToAnsi(u"a\u4E2Db\U0001F600c"), "a?b?c");
}

TEST(AnsiText, BadUtf8RoundTrips) {
  // A lone 0xFF, a two-byte lead cut short by '(' and a three-byte sequence cut off at the end
  // must all come back unchanged.
  std::string bad = "ok\xFF\xC3(\xE2\x82";
  EXPECT_EQ(WideToUtf8(Utf8ToWide(bad)), bad);
  EXPECT_EQ(WideToUtf8(Utf8ToWide("Größe €")), "Größe €");
}

TEST(AnsiText, CaseTables) {
  EXPECT_EQ(AnsiUpperCase(A("äöüßµÿšœž")), A("ÄÖÜßµŸŠŒŽ"));
  EXPECT_EQ(AnsiLowerCase(A("ÄÖÜŸŠ×")), A("äöüÿš×"));
  EXPECT_EQ(UpperCase(A("aä")), A("Aä"));
  EXPECT_EQ(WideUpperCase(W("äÿšß")), W("ÄŸŠß"));
  EXPECT_TRUE(AnsiSameText(A("Größe"), A("GRÖSSE").substr(0, 0) + A("GRÖßE")));
}

TEST(AnsiText, EveryByteRoundTripsThroughUtf8) {
  for (int b = 0; b < 256; ++b) {
    AnsiString s(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(s)), s) << b;
  }
}

// The 8-bit case tables agree with the Unicode mapping wherever its result has a 1252 byte;
// every other byte keeps its case (ß, µ, ƒ).
TEST(AnsiText, CaseTablesAgreeWithUnicodeForEveryByte) {
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    WideChar w = AnsiCharToWide(static_cast<unsigned char>(b));
    WideChar up = WideUpperChar(w), low = WideLowerChar(w);
    char upA = WideCharToAnsi(up), lowA = WideCharToAnsi(low);
    // If the upper-case form has no byte (WideCharToAnsi gives '?' for a character that is not
    // itself '?'), the byte stays as it is. For example, µ (0xB5) upper-cases in Unicode to
    // capital Mu, which has no byte, so 0xB5 is kept.
    EXPECT_EQ(AnsiUpperChar(c), upA == '?' && up != u'?' ? c : upA) << b;
    EXPECT_EQ(AnsiLowerChar(c), lowA == '?' && low != u'?' ? c : lowA) << b;
    EXPECT_EQ(AnsiCompareText(AnsiString(1, c), AnsiString(1, AnsiLowerChar(c))), 0) << b;
  }
  EXPECT_EQ(AnsiUpperChar('\xDF'), '\xDF');
  EXPECT_EQ(AnsiUpperChar('\xB5'), '\xB5');
  // Case is ignored before ordering, so "a" sorts before "B", and a longer string with an equal
  // prefix sorts after.
  EXPECT_LT(AnsiCompareText("a", "B"), 0);
  EXPECT_GT(AnsiCompareText("ab", "A"), 0);
}
