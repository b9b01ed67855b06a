// ARJ directory reader, on archives made by the arj tool and by hand.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/catalogue/fixtures/ContainerFixtures.h"

using namespace ctest;
using Lines = std::vector<std::string>;

namespace {

// Each test gets its own scratch folder. File writes the bytes and sets the modification time with
// touch, so the listed dates are known; its ASSERT ends only the helper, not the test.
struct ArjDir : ::testing::Test {
  std::string dir = testsupport::ScratchDir("arj");
  std::string P(const std::string& n) const { return dir + "/" + n; }
  void File(const std::string& name, const std::string& bytes, const char* when) {
    testsupport::WriteBytes(P(name), bytes);
    ASSERT_EQ(0, Shell(dir, "touch -d '" + std::string(when) + "' '" + name + "'"));
  }
};

std::vector<std::string> Names(const std::vector<tcompdata>& e) {
  std::vector<std::string> n;
  for (auto& x : e) n.push_back(x.Name);
  return n;
}

}  // namespace

TEST_F(ArjDir, ToolArchiveWithFoldersListsNamesSizesAndDates) {
  File("A.TXT", "hello\n", "2003-03-24 09:05:00");
  File("SUB/DEEP/B.TXT", "bbbbbbbbbb", "2005-07-03 18:30:00");
  // The second add recurses with -r and finds B.TXT under SUB/DEEP; the reader gives its path back
  // with backslashes.
  ASSERT_EQ(0, Shell(dir, "arj a -y t.arj A.TXT && arj a -y -r t.arj B.TXT"));
  auto e = ListArj(P("t.arj"));
  ASSERT_EQ((std::vector<std::string>{"A.TXT", "SUB\\DEEP\\B.TXT"}), Names(e));
  EXPECT_EQ(6, e[0].Size);
  EXPECT_EQ(10, e[1].Size);
  EXPECT_EQ("24.03.03 09:05", plr::EntryDateText(e[0].Date));
  EXPECT_EQ("03.07.05 18:30", plr::EntryDateText(e[1].Date));
  // Each folder level gets its own block: a header, then folder lines before file lines, with an
  // empty line after each part. Folders carry the inner-folder date.
  const Lines expected = {"\\X\\", "", "<Verz>        01.01.00 00:00 SUB",
                          "            6 24.03.03 09:05 A.TXT", "",
                          "\\X\\SUB\\", "", "<Verz>        01.01.00 00:00 DEEP", "",
                          "\\X\\SUB\\DEEP\\", "", "           10 03.07.05 18:30 B.TXT", ""};
  EXPECT_EQ(expected, Blocks(P("t.arj")));
}

TEST_F(ArjDir, ChapterAndVolumeArchivesListRealNames) {
  File("CHAP.TXT", "chapter\n", "2005-07-03 09:05:00");
  ASSERT_EQ(0, Shell(dir, "arj ac -y chap.arj CHAP.TXT"));
  auto chap = ListArj(P("chap.arj"));
  ASSERT_FALSE(chap.empty());
  // A chapter archive puts an extra header in front of the file header, and the name must come
  // from the file header.
  EXPECT_EQ("CHAP.TXT", chap[0].Name);  // not bytes of the header in front of it
  EXPECT_EQ(8, chap[0].Size);
  for (auto& x : chap)
    for (char c : x.Name) EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << x.Name;

  std::string big;
  // (i * 7919) % 251 gives bytes 0 to 250. Stored with -m0, the 20000 bytes overrun 10k volumes,
  // so the archive spans more than one file.
  for (int i = 0; i < 20000; ++i) big += static_cast<char>((i * 7919) % 251);
  File("BIG.BIN", big, "2005-07-03 09:05:00");
  ASSERT_EQ(0, Shell(dir, "arj a -y -m0 -v10k vol.arj CHAP.TXT BIG.BIN"));
  auto vol = ListArj(P("vol.arj"));
  ASSERT_EQ((std::vector<std::string>{"CHAP.TXT", "BIG.BIN"}), Names(vol));
  EXPECT_EQ(8, vol[0].Size);
}

TEST_F(ArjDir, TruncatedArchiveEndsQuietlyWithEntriesSoFar) {
  for (int i = 0; i < 4; ++i)
    File("F" + std::to_string(i) + ".TXT", std::string(100 + i, 'x'), "2003-03-24 09:05:00");
  ASSERT_EQ(0, Shell(dir, "arj a -y -m0 t.arj F0.TXT F1.TXT F2.TXT F3.TXT"));
  const std::string bytes = testsupport::ReadBytes(P("t.arj"));
  ASSERT_EQ(4u, ListArj(P("t.arj")).size());
  size_t previous = 0;
  // Every prefix from 50 bytes up is tried. The reader must not throw, the count never falls as
  // the cut grows and never exceeds 4, and names come in archive order.
  for (size_t cut = 50; cut < bytes.size(); ++cut) {
    testsupport::WriteBytes(P("cut.arj"), bytes.substr(0, cut));
    std::vector<tcompdata> e;
    ASSERT_NO_THROW(e = ListArj(P("cut.arj"))) << cut;
    ASSERT_GE(e.size(), previous) << cut;
    ASSERT_LE(e.size(), 4u);
    for (size_t i = 0; i < e.size(); ++i) ASSERT_EQ("F" + std::to_string(i) + ".TXT", e[i].Name);
    previous = e.size();
  }
  // The last cut is one byte short of the whole archive; building block lines from it must not
  // throw either.
  plr::ArchiveLines lines;
  EXPECT_NO_THROW(AddCompressedContents(lines, Win(P("cut.arj"))));
}

TEST_F(ArjDir, HandMadeHeaders) {
  const uint32_t dos2003 = Dos(2003, 3, 24, 9, 5, 0);
  // 2050 is 70 years after 1980, and 70 sets the top bit of the year field starting at bit 25, so
  // the packed value is 2^31 or more and must not be read as negative.
  const uint32_t dos2050 = Dos(2050, 1, 2, 3, 4, 0);  // 2^31 or more
  // The header after ArjEnd is not listed; in a name, "/" becomes "\" and "|" becomes "?".
  std::string bytes = ArjMain() +
                      ArjHeader("A.TXT", dos2003, "aaaa") +
                      ArjHeader(std::string("\0\0Z.TXT", 7), dos2003, "z") +  // zeros in front
                      ArjHeader("LATE.TXT", dos2050, "ll", 0, 34, "a comment") +
                      ArjHeader("NODATE.TXT", 0, "") +
                      ArjHeader("SUB/B|C.TXT", dos2003, "bb", 11, 46) + ArjEnd() +
                      ArjHeader("AFTER.END", dos2003, "x");
  testsupport::WriteBytes(P("hand.arj"), bytes);
  auto e = ListArj(P("hand.arj"));
  ASSERT_EQ((std::vector<std::string>{"A.TXT", "Z.TXT", "LATE.TXT", "NODATE.TXT", "SUB\\B?C.TXT"}),
            Names(e));
  EXPECT_EQ("02.01.50 03:04", plr::EntryDateText(e[2].Date));
  // A zero DOS date gives the date value 0.
  EXPECT_EQ(0, e[3].Date);
  EXPECT_EQ(2, e[4].Size);

  // A header longer than ARJ writes ends the walk.
  std::string longHeader = ArjHeader("A.TXT", dos2003, "aaaa");
  // The header size is the little-endian word at offset 2: 0xB8 + 0x0B * 256 = 3000. The 3100 zero
  // bytes keep the file long enough that the size check, not the end of the file, stops the walk.
  longHeader[2] = '\xB8';
  longHeader[3] = '\x0B';  // 3000
  testsupport::WriteBytes(P("long.arj"), ArjMain() + ArjHeader("OK.TXT", dos2003, "o") +
                                             longHeader + std::string(3100, '\0'));
  EXPECT_EQ((std::vector<std::string>{"OK.TXT"}), Names(ListArj(P("long.arj"))));
}

TEST_F(ArjDir, FortyNineBytesAreNoArjFiftyAre) {
  std::string b = ArjMain();
  b.resize(49, '\0');
  testsupport::WriteBytes(P("49.arj"), b);
  b.resize(50, '\0');
  testsupport::WriteBytes(P("50.arj"), b);
  EXPECT_FALSE(IsArjFile(Win(P("49.arj"))));
  EXPECT_TRUE(IsArjFile(Win(P("50.arj"))));
  tcompdata e;
  // Under 50 bytes the file is no container; at 50 it is a container with no entries. ArjFindClose
  // follows each ArjFindFirst.
  EXPECT_EQ(kCompNotContainer, ArjFindFirst(Win(P("49.arj")), e));
  ArjFindClose();
  EXPECT_EQ(kCompNoMore, ArjFindFirst(Win(P("50.arj")), e));
  ArjFindClose();
}

// Names of an archive made on Unix are UTF-8: read as such, as the zip reader does; a DOS-made
// name keeps its bytes, and bytes that are no UTF-8 stay as they are.
TEST_F(ArjDir, UnixMadeNamesAreTakenAsUtf8) {
  File("Gr\xc3\xbc\xc3\x9f" "e.txt", "hallo", "2003-03-24 09:05:00");
  File("Z\xc3\xa9ro/\xe2\x82\xac.txt", "euro", "2003-03-24 09:05:00");
  ASSERT_EQ(0, Shell(dir, "LC_ALL=C.UTF-8 arj a -y -r tool.arj 'Gr\xc3\xbc\xc3\x9f" "e.txt' 'Z\xc3\xa9ro'"));
  std::vector<std::string> tool = Names(ListArj(P("tool.arj")));
  // Sorted, so the check does not depend on the order in which the tool stores recursed names.
  std::sort(tool.begin(), tool.end());
  EXPECT_EQ((std::vector<std::string>{"Gr\xfc\xdf" "e.txt", "Z\xe9ro\\\x80.txt"}), tool);

  // 2 is the ARJ host code for Unix; the header passed without it counts as DOS-made.
  const int unix = 2;
  testsupport::WriteBytes(P("hand.arj"), ArjMain() + ArjHeader("\xc3\x96l.txt", 0, "x", unix) +
                                             ArjHeader("\xc3\x96l2.txt", 0, "x") +
                                             ArjHeader("M\x84rz.txt", 0, "x", unix) + ArjEnd());
  // Valid UTF-8 from the Unix host becomes the single byte "\xd6", the same bytes from DOS stay
  // two bytes, and "\x84", which is not UTF-8, stays as it is.
  EXPECT_EQ((std::vector<std::string>{"\xd6l.txt", "\xc3\x96l2.txt", "M\x84rz.txt"}), Names(ListArj(P("hand.arj"))));
}
