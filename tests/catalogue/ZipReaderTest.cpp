// Zip directory reader and the container blocks, on zips made by the zip tool and by hand.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/catalogue/fixtures/ContainerFixtures.h"

using namespace ctest;
using Lines = std::vector<std::string>;

namespace {

struct ZipDir : ::testing::Test {
  std::string dir = testsupport::ScratchDir("zip");
  std::string P(const std::string& n) const { return dir + "/" + n; }
  void File(const std::string& name, const std::string& bytes, const char* when) {
    testsupport::WriteBytes(P(name), bytes);
    ASSERT_EQ(0, Shell(dir, "touch -d '" + std::string(when) + "' '" + name + "'"));
  }
};

}  // namespace

TEST_F(ZipDir, DeepEntriesMakeOneBlockPerFolderNewestFirst) {
  File("SUB/DEEP/A.TXT", "aaa\n", "2003-03-24 09:05:00");
  File("SUB/DEEP/B.TXT", "bbbbb\n", "2003-03-24 09:06:00");
  // Once without folder entries, once with SUB/ and SUB/DEEP/ stored: the folder entries add
  // nothing by themselves, so both list the same.
  ASSERT_EQ(0, Shell(dir, "zip -q -D plain.zip SUB/DEEP/A.TXT SUB/DEEP/B.TXT"));
  ASSERT_EQ(0, Shell(dir, "zip -q -r withdirs.zip SUB"));
  const Lines expected = {
      "\\X\\",           "", "<Verz>        01.01.00 00:00 SUB",  "",
      "\\X\\SUB\\",      "", "<Verz>        01.01.00 00:00 DEEP", "",
      "\\X\\SUB\\DEEP\\", "", "            6 24.03.03 09:06 B.TXT",
      "            4 24.03.03 09:05 A.TXT", ""};
  EXPECT_EQ(expected, Blocks(P("plain.zip")));
  TStringList list;  // the string-list form appends the same lines
  list.Add("before");
  EXPECT_EQ(2u, AddCompressedContents(list, Win(P("plain.zip"))));
  ASSERT_EQ(static_cast<int>(expected.size()) + 1, list.Count());
  EXPECT_EQ(expected[10], list.Get(11));
  auto withDirs = Blocks(P("withdirs.zip"));
  EXPECT_EQ(expected.size(), withDirs.size());
  EXPECT_EQ(expected[2], withDirs[2]);
  EXPECT_EQ(expected[10].substr(13), withDirs[10].substr(13));  // order of the zip tool's walk
}

TEST_F(ZipDir, StoredAndDeflatedGiveUnpackedSizesAndEndAtCentralDirectory) {
  File("A.TXT", std::string(5000, 'a'), "2005-07-03 09:05:00");
  File("B.BIN", "xyz", "1999-12-31 23:58:00");
  ASSERT_EQ(0, Shell(dir, "zip -q -0 stored.zip A.TXT B.BIN && zip -q -9 deflated.zip A.TXT B.BIN"));
  for (const char* name : {"stored.zip", "deflated.zip"}) {
    SCOPED_TRACE(name);
    auto e = ListZip(P(name));
    ASSERT_EQ(2u, e.size());  // the central directory ends the walk
    EXPECT_EQ("A.TXT", e[0].Name);
    EXPECT_EQ(5000, e[0].Size);
    EXPECT_EQ("B.BIN", e[1].Name);
    EXPECT_EQ(3, e[1].Size);
    EXPECT_EQ("03.07.05 09:05", plr::EntryDateText(e[0].Date));
    EXPECT_EQ("31.12.99 23:58", plr::EntryDateText(e[1].Date));
  }
  EXPECT_LT(ListZip(P("deflated.zip"))[0].PackedSize, 5000);
  EXPECT_EQ(5000, ListZip(P("stored.zip"))[0].PackedSize);
}

TEST_F(ZipDir, DataDescriptorsAndZip64TakeSizesFromTheCentralDirectory) {
  File("A.TXT", std::string(3000, 'a'), "2005-07-03 09:05:00");
  File("B.TXT", "hello\n", "2005-07-03 09:05:00");
  ASSERT_EQ(0, Shell(dir, "zip -q -fd desc.zip A.TXT B.TXT"));
  ASSERT_EQ(0, Shell(dir, "zip -q -fz z64.zip A.TXT B.TXT"));
  ASSERT_EQ(0, Shell(dir, "printf 'x\\n' | zip -q - - | cat > piped.zip"));
  for (const char* name : {"desc.zip", "z64.zip"}) {
    SCOPED_TRACE(name);
    auto e = ListZip(P(name));
    ASSERT_EQ(2u, e.size());
    EXPECT_EQ(3000, e[0].Size);
    EXPECT_EQ("B.TXT", e[1].Name);
    EXPECT_EQ(6, e[1].Size);
  }
  auto piped = ListZip(P("piped.zip"));
  ASSERT_EQ(1u, piped.size());
  EXPECT_EQ("-", piped[0].Name);
  EXPECT_EQ(2, piped[0].Size);
}

TEST_F(ZipDir, DescriptorZipWithoutCentralDirectoryStopsInsteadOfDerailing) {
  File("A.TXT", std::string(3000, 'a'), "2005-07-03 09:05:00");
  ASSERT_EQ(0, Shell(dir, "zip -q -fd desc.zip A.TXT"));
  std::string bytes = testsupport::ReadBytes(P("desc.zip"));
  testsupport::WriteBytes(P("cut.zip"), bytes.substr(0, bytes.find("PK\x01\x02")));
  EXPECT_TRUE(ListZip(P("cut.zip")).empty());
}

TEST_F(ZipDir, FortyNineBytesAreNoZipFiftyAre) {
  const std::string entry49 = ZipLocal("A.TXT", std::string(14, 'd'), Dos(2003, 3, 24, 9, 5, 0));
  const std::string entry50 = ZipLocal("A.TXT", std::string(15, 'd'), Dos(2003, 3, 24, 9, 5, 0));
  ASSERT_EQ(49u, entry49.size());
  testsupport::WriteBytes(P("49.zip"), entry49);
  testsupport::WriteBytes(P("50.zip"), entry50);
  EXPECT_FALSE(IsZipFile(Win(P("49.zip"))));
  EXPECT_TRUE(IsZipFile(Win(P("50.zip"))));
  EXPECT_FALSE(IsZipFile(Win(P("missing.zip"))));
  tcompdata e;
  EXPECT_EQ(kCompNotContainer, ZipFindFirst(Win(P("49.zip")), e));
  ZipFindClose();
  ASSERT_EQ(kCompFound, ZipFindFirst(Win(P("50.zip")), e));
  EXPECT_EQ("A.TXT", e.Name);
  EXPECT_EQ(15, e.Size);
  EXPECT_EQ(kCompNoMore, ZipFindNext(e));
  ZipFindClose();
  EXPECT_TRUE(Blocks(P("49.zip")).empty());  // neither zip nor ARJ: nothing added
}

TEST_F(ZipDir, HandMadeNamesDatesAndLongNames) {
  const std::string longName(300, 'N');
  std::string bytes = ZipLocal("NODATE.TXT", "1234", 0) +                      // no date
                      ZipLocal("BAD/DATE.TXT", "12", Dos(2003, 13, 40, 9, 5, 0)) +  // invalid
                      ZipLocal("A|B\r\n-C.TXT", "1", Dos(2003, 3, 24, 9, 5, 0)) +
                      ZipLocal(longName, "123", Dos(2105, 6, 1, 12, 0, 0)) +
                      ZipLocal("LAST.TXT", "12345", Dos(2003, 3, 24, 9, 5, 0));
  testsupport::WriteBytes(P("hand.zip"), bytes);
  const Lines expected = {
      "\\X\\", "",
      "            5 24.03.03 09:05 LAST.TXT",
      "            3 01.06.05 12:00 " + longName,  // year 2105 keeps two digits
      "            1 24.03.03 09:05 A?B?\x3F-C.TXT",  // no line break, no column forged
      "<Verz>        01.01.00 00:00 BAD",
      "            4 01.01.00  0:00 NODATE.TXT", "",
      "\\X\\BAD\\", "", "            2 01.01.00  0:00 DATE.TXT", ""};
  EXPECT_EQ(expected, Blocks(P("hand.zip")));
}

TEST_F(ZipDir, TruncatedZipKeepsEntriesReadSoFar) {
  std::string bytes;
  for (int i = 0; i < 5; ++i)
    bytes += ZipLocal("F" + std::to_string(i) + ".TXT", std::string(20, 'x'), Dos(2003, 3, 24, 9, 5, 0));
  size_t previous = 0;
  for (size_t cut = 50; cut <= bytes.size(); ++cut) {
    testsupport::WriteBytes(P("t.zip"), bytes.substr(0, cut));
    const size_t n = ListZip(P("t.zip")).size();
    ASSERT_GE(n, previous) << cut;
    ASSERT_LE(n, 5u);
    previous = n;
  }
  EXPECT_EQ(5u, previous);
}
