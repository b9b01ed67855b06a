// The row record: its rarely set texts hold what was set, allocate nothing while empty and
// copy and move as strings do.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "catalogue/Pelor_model_row.h"

namespace {

const AnsiString kLong(300, 'x');
// 1252 bytes beyond ASCII, and what a character outside Latin-1 becomes ("?").
const AnsiString kUmlauts = A("Grösse Äpfel ß µ €");
const AnsiString kOutside = WideToAnsi(u"Привет");

}  // namespace

TEST(RowRecord, RareTextsKeepWhatWasSet) {
  for (const AnsiString& s : {AnsiString(), AnsiString("A"), AnsiString("Am See  "), kLong, kUmlauts, kOutside,
                              AnsiString("a\0b", 3)}) {
    SCOPED_TRACE(s);
    Tname n;
    n.Text = s;
    EXPECT_EQ(s, n.Text.str());
    EXPECT_EQ(s.empty(), n.Text.empty());
    EXPECT_EQ(s.size(), n.Text.size());
    EXPECT_TRUE(n.Text == s);
    EXPECT_TRUE(n.Folder.empty());
    EXPECT_TRUE(n.Archive.empty());
    EXPECT_EQ("", n.Folder.str());

    Tname copy = n;  // both keep the text
    EXPECT_EQ(s, copy.Text.str());
    EXPECT_EQ(s, n.Text.str());
    copy.Text = "anders";  // the copy has a block of its own
    EXPECT_EQ(s, n.Text.str());

    Tname moved = std::move(n);
    EXPECT_EQ(s, moved.Text.str());
    n = moved;  // a moved-from record takes a new value
    EXPECT_EQ(s, n.Text.str());
    moved = std::move(copy);
    EXPECT_EQ("anders", moved.Text.str());
  }
  EXPECT_EQ(kOutside, "??????");
  EXPECT_EQ(kUmlauts.size(), 18u);
}

TEST(RowRecord, RareTextSetAgainAndEmptied) {
  TRareText t;
  t = "eins";
  t = kLong;  // set twice: the second value
  EXPECT_EQ(kLong, t.str());
  t = AnsiString("zwei");
  EXPECT_EQ("zwei", t.str());
  const TRareText& same = t;
  t = same;  // to itself
  EXPECT_EQ("zwei", t.str());
  t = AnsiString();  // empty again: as a never-set text
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(0u, t.size());
  EXPECT_EQ("", t.str());
  EXPECT_TRUE(t == TRareText());
  EXPECT_FALSE(TRareText("a") == TRareText("b"));
  std::ostringstream out;
  out << TRareText(kUmlauts);
  EXPECT_EQ(kUmlauts, out.str());
}

TEST(RowRecord, RecordsStaySmall) {
  // The three rare texts take a pointer each; a folder's row carries only its name beside them.
  static_assert(sizeof(TRareText) == sizeof(void*));
  EXPECT_LE(sizeof(Tname), sizeof(AnsiString) + 3 * sizeof(void*) + 24);
  std::vector<Tname> rows(3);
  rows[1].Archive = "CD1";
  rows.resize(1000);  // moved while growing
  EXPECT_EQ("CD1", rows[1].Archive.str());
  EXPECT_TRUE(rows[0].Archive.empty());
}
