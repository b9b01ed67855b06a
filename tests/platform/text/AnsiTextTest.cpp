#include "platform/text/AnsiText.h"

#include <gtest/gtest.h>

TEST(AnsiText, EveryByteRoundTripsThroughUtf16) {
  for (int b = 0; b < 256; ++b) {
    AnsiString s(1, static_cast<char>(b));
    EXPECT_EQ(WideToAnsi(AnsiToWide(s)), s) << b;
  }
  EXPECT_EQ(AnsiToWide("\x80"), WideString(1, u'\u20AC'));
  EXPECT_EQ(AnsiToWide("\x81\x8D\x8F\x90\x9D"), (WideString{0x81, 0x8D, 0x8F, 0x90, 0x9D}));
}

TEST(AnsiText, UnmappedBecomesQuestionMark) {
  EXPECT_EQ(WideToAnsi(u"a\u4E2Db\U0001F600c"), "a?b?c");
}

TEST(AnsiText, BadUtf8RoundTrips) {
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
