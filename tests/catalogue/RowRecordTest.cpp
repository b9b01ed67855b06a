// The row record: its rarely set texts hold what was set, take no block while all are empty and
// copy and move with the record.
#include <gtest/gtest.h>

#include <vector>

#include "catalogue/Pelor_model_row.h"

namespace {

const AnsiString kLong(300, 'x');
// 1252 bytes beyond ASCII, and what a character outside Latin-1 becomes ("?").
const AnsiString kUmlauts = A("Grösse Äpfel ß µ €");
const AnsiString kOutside = WideToAnsi(u"Привет");

}  // namespace

TEST(RowRecord, RareTextsKeepWhatWasSet) {
  EXPECT_EQ(kOutside, "??????");
  EXPECT_EQ(kUmlauts.size(), 18u);
  for (const AnsiString& s : {AnsiString(), AnsiString("A"), AnsiString("Am See  "), kLong, kUmlauts, kOutside,
                              AnsiString("a\0b", 3)}) {
    SCOPED_TRACE(s);
    Tname n;
    n.Name = "BILD.JPG";
    n.SetText(s);
    EXPECT_EQ(s, n.Text());
    EXPECT_EQ("", n.Folder());
    EXPECT_EQ("", n.Archive());
    n.SetArchive("CD1");
    n.SetFolder(s);
    EXPECT_EQ(s, n.Text());
    EXPECT_EQ(s, n.Folder());
    EXPECT_EQ("CD1", n.Archive());

    Tname copy = n;  // both keep their texts
    EXPECT_EQ(s, copy.Text());
    EXPECT_EQ("CD1", copy.Archive());
    copy.SetText("anders");  // the copy has a block of its own
    copy.SetArchive("");
    EXPECT_EQ(s, n.Text());
    EXPECT_EQ("CD1", n.Archive());

    Tname moved = std::move(n);
    EXPECT_EQ(s, moved.Text());
    EXPECT_EQ("BILD.JPG", moved.Name);
    n = moved;  // a moved-from record takes a new value
    EXPECT_EQ(s, n.Folder());
    moved = std::move(copy);
    EXPECT_EQ("anders", moved.Text());
    EXPECT_EQ("", moved.Archive());
    const Tname& same = moved;
    moved = same;  // to itself
    EXPECT_EQ("anders", moved.Text());
  }
}

TEST(RowRecord, RareTextsSetAgainAndEmptied) {
  Tname n;
  n.SetText("eins");
  n.SetText(kLong);  // set twice: the second value
  EXPECT_EQ(kLong, n.Text());
  n.SetFolder("\\FOTOS\\");
  n.SetText("");  // one emptied, the other kept
  EXPECT_EQ("", n.Text());
  EXPECT_EQ("\\FOTOS\\", n.Folder());
  n.SetFolder("");  // all empty again: as a record never given any
  EXPECT_EQ("", n.Folder());
  const AnsiString& empty = n.Text();
  EXPECT_EQ(&empty, &Tname().Archive()) << "no block of its own";
  n.SetArchive("ZUM");
  EXPECT_EQ("ZUM", n.Archive());
}

TEST(RowRecord, RecordsStaySmall) {
  // A folder's row carries its name, size, date and kind beside one pointer.
  EXPECT_LE(sizeof(Tname), sizeof(AnsiString) + 4 * 8u);
  std::vector<Tname> rows(3);
  rows[1].SetArchive("CD1");
  rows.resize(1000);  // moved while growing
  EXPECT_EQ("CD1", rows[1].Archive());
  EXPECT_EQ("", rows[0].Archive());
}
