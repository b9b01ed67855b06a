// Zip directory reader and the container blocks, on zips made by the zip tool and by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/catalogue/fixtures/ContainerFixtures.h"

using namespace ctest;
using Lines = std::vector<std::string>;

namespace {

// Each test works in a scratch folder of its own, and zip runs inside it, so the names given to
// File and Shell are relative to dir.
struct ZipDir : ::testing::Test {
  std::string dir = testsupport::ScratchDir("zip");
  std::string P(const std::string& n) const { return dir + "/" + n; }
  // Writes the bytes, then sets the file's modification time with touch -d, and zip stores that
  // time as the entry's date. A failing ASSERT here ends only this helper, but the failure still
  // counts against the test.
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
  // -r also stores the folder entries SUB/ and SUB/DEEP/, which -D left out of plain.zip.
  ASSERT_EQ(0, Shell(dir, "zip -q -r withdirs.zip SUB"));
  // Folders known only from paths carry the date 01.01.00 00:00. Sizes are right-aligned in the
  // first 13 characters, and the date follows them.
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
  // Compares from column 13 on, that is the date and the name after the size field.
  EXPECT_EQ(expected[10].substr(13), withDirs[10].substr(13));  // order of the zip tool's walk
}

TEST_F(ZipDir, StoredAndDeflatedGiveUnpackedSizesAndEndAtCentralDirectory) {
  File("A.TXT", std::string(5000, 'a'), "2005-07-03 09:05:00");
  File("B.BIN", "xyz", "1999-12-31 23:58:00");
  // -0 stores and -9 deflates; both archives must list the same names, sizes and dates.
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
    // The year 1999 shows as 99, in the same two-digit form as 05.
    EXPECT_EQ("31.12.99 23:58", plr::EntryDateText(e[1].Date));
  }
  // Deflated, the 5000 repeated bytes pack smaller; stored, the packed size equals the size.
  EXPECT_LT(ListZip(P("deflated.zip"))[0].PackedSize, 5000);
  EXPECT_EQ(5000, ListZip(P("stored.zip"))[0].PackedSize);
}

TEST_F(ZipDir, DataDescriptorsAndZip64TakeSizesFromTheCentralDirectory) {
  File("A.TXT", std::string(3000, 'a'), "2005-07-03 09:05:00");
  File("B.TXT", "hello\n", "2005-07-03 09:05:00");
  // -fd writes data descriptors after the data and -fz writes zip64 records; in both cases the
  // sizes must be taken from the central directory.
  ASSERT_EQ(0, Shell(dir, "zip -q -fd desc.zip A.TXT B.TXT"));
  ASSERT_EQ(0, Shell(dir, "zip -q -fz z64.zip A.TXT B.TXT"));
  // zip reading standard input and writing to a pipe names the entry "-" and cannot seek back, so
  // this entry's sizes also come after its data.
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
  // Two bytes: the x and the line break printf wrote after it.
  EXPECT_EQ(2, piped[0].Size);
}

TEST_F(ZipDir, DescriptorZipWithoutCentralDirectoryStopsInsteadOfDerailing) {
  File("A.TXT", std::string(3000, 'a'), "2005-07-03 09:05:00");
  ASSERT_EQ(0, Shell(dir, "zip -q -fd desc.zip A.TXT"));
  std::string bytes = testsupport::ReadBytes(P("desc.zip"));
  // Keeps everything before the first central directory record: the local header, the data and its
  // descriptor.
  testsupport::WriteBytes(P("cut.zip"), bytes.substr(0, bytes.find("PK\x01\x02")));
  // With no central directory, the descriptor entry gives no size to step over, so the listing
  // must come back empty rather than read on through the packed bytes.
  EXPECT_TRUE(ListZip(P("cut.zip")).empty());
}

TEST_F(ZipDir, FortyNineBytesAreNoZipFiftyAre) {
  // With the 5-byte name and the 30-byte local header, 14 data bytes make a 49-byte file and 15
  // make a 50-byte one. The test requires 50 bytes as the least that counts as a zip.
  const std::string entry49 = ZipLocal("A.TXT", std::string(14, 'd'), Dos(2003, 3, 24, 9, 5, 0));
  const std::string entry50 = ZipLocal("A.TXT", std::string(15, 'd'), Dos(2003, 3, 24, 9, 5, 0));
  ASSERT_EQ(49u, entry49.size());
  testsupport::WriteBytes(P("49.zip"), entry49);
  testsupport::WriteBytes(P("50.zip"), entry50);
  EXPECT_FALSE(IsZipFile(Win(P("49.zip"))));
  EXPECT_TRUE(IsZipFile(Win(P("50.zip"))));
  EXPECT_FALSE(IsZipFile(Win(P("missing.zip"))));
  tcompdata e;
  // The find functions keep state between calls, so ZipFindClose follows each search, even the one
  // that found no container.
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

// Five entries of 56 bytes each (a 30-byte header, a 6-byte name and 20 data bytes) make 280
// bytes. No cut may list more than five entries, or fewer than a shorter cut did.
TEST_F(ZipDir, TruncatedZipKeepsEntriesReadSoFar) {
  std::string bytes;
  for (int i = 0; i < 5; ++i)
    bytes += ZipLocal("F" + std::to_string(i) + ".TXT", std::string(20, 'x'), Dos(2003, 3, 24, 9, 5, 0));
  size_t previous = 0;
  // Cuts start at 50 bytes, since smaller files are no zip at all.
  for (size_t cut = 50; cut <= bytes.size(); ++cut) {
    testsupport::WriteBytes(P("t.zip"), bytes.substr(0, cut));
    const size_t n = ListZip(P("t.zip")).size();
    ASSERT_GE(n, previous) << cut;
    ASSERT_LE(n, 5u);
    previous = n;
  }
  // Only the whole file is sure to list all five.
  EXPECT_EQ(5u, previous);
}

namespace {

// CRC-32 as zip computes it: the reflected polynomial 0xEDB88320, started at all ones and inverted
// at the end. UnicodePath needs it for the raw name.
uint32_t Crc(const std::string& s) {
  uint32_t c = 0xFFFFFFFF;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = c >> 1 ^ (0xEDB88320 & (0 - (c & 1)));
  }
  return ~c;
}

// A stored entry with flags and extra field, and its central directory record.
struct HandEntry {
  // name goes into both records as written; extra goes into the local header only.
  std::string name, extra;
  unsigned flags = 0, host = 0;  // host of "version made by": 0 DOS, 3 Unix
};

// Builds a whole zip by hand: one stored entry per HandEntry, each holding the single byte x. Then
// come the central directory, with each entry's local offset, and the end record, with the entry
// count, the directory's size and its offset, which is the end of the local part.
std::string HandZip(const std::vector<HandEntry>& entries) {
  std::string local, central;
  for (const HandEntry& e : entries) {
    // The offset of this local header, which the central record points back to.
    const uint32_t at = static_cast<uint32_t>(local.size());
    // Version needed up to the name's length: alike in both records.
    auto common = [&](std::string& r) {
      Le16(r, 20);
      Le16(r, e.flags);
      Le16(r, 0);
      // Every entry gets the same date; the packed and unpacked sizes are both 1, for the byte x.
      Le32(r, Dos(2003, 3, 24, 9, 5, 0));
      Le32(r, 0);
      Le32(r, 1);
      Le32(r, 1);
      Le16(r, static_cast<unsigned>(e.name.size()));
    };
    std::string h = "PK\x03\x04";
    common(h);
    Le16(h, static_cast<unsigned>(e.extra.size()));
    local += h + e.name + e.extra + "x";
    std::string c = "PK\x01\x02";
    // Version made by: the host in the high byte and 20 in the low byte.
    Le16(c, e.host << 8 | 20);
    common(c);
    // Extra length, comment length, disk number and both attribute fields are all zero.
    Le16(c, 0);
    Le16(c, 0);
    Le16(c, 0);
    Le16(c, 0);
    Le32(c, 0);
    Le32(c, at);
    central += c + e.name;
  }
  std::string end = "PK\x05\x06";
  Le16(end, 0);
  Le16(end, 0);
  Le16(end, static_cast<unsigned>(entries.size()));
  Le16(end, static_cast<unsigned>(entries.size()));
  Le32(end, static_cast<uint32_t>(central.size()));
  Le32(end, static_cast<uint32_t>(local.size()));
  Le16(end, 0);
  return local + central + end;
}

// An extra field with id 0x7075 whose length is 5 plus the UTF-8 name. It holds version byte 1,
// the CRC-32 of the raw name it replaces, then the name in UTF-8.
std::string UnicodePath(const std::string& raw, const std::string& utf8) {
  std::string x;
  Le16(x, 0x7075);
  Le16(x, static_cast<unsigned>(5 + utf8.size()));
  x += '\x01';
  Le32(x, Crc(raw));
  return x + utf8;
}

}  // namespace

// The flag 0x800 makes a name UTF-8, and so does a Unix host (3) when the bytes are valid UTF-8.
// Otherwise the bytes stay as they are. A Unicode path field replaces the name only while its CRC
// matches the raw name, and / becomes \.
TEST_F(ZipDir, NamesAreTakenAsUtf8WhereTheEntrySaysSoOrAUnixPackerWroteThem) {
  struct Case {
    HandEntry entry;
    std::string shown;  // 1252
  };
  const Case cases[] = {
      {{"Gr\xc3\xbcn.txt", "", 0, 3}, "Gr\xfcn.txt"},          // Unix, raw UTF-8 without the flag
      {{"Gr\xfcn2.txt", "", 0, 3}, "Gr\xfcn2.txt"},            // Unix, but no UTF-8: as it is
      {{"M\x84rz.txt", "", 0, 0}, "M\x84rz.txt"},              // DOS-made: the bytes as they are
      {{"\xc3\x96l.txt", "", 0x800, 0}, "\xd6l.txt"},          // the UTF-8 flag
      {{"\xc3\x96l2.txt", "", 0, 0}, "\xc3\x96l2.txt"},        // DOS, no flag: not guessed
      {{"K?se.txt", UnicodePath("K?se.txt", "K\xc3\xa4se.txt"), 0, 0}, "K\xe4se.txt"},
      {{"K?se2.txt", UnicodePath("anders", "K\xc3\xa4se2.txt"), 0, 0}, "K?se2.txt"},  // stale field
      {{"Z\xc3\xa9ro/\xe2\x82\xac.txt", "", 0, 3}, "Z\xe9ro\\\x80.txt"},             // folder, euro sign
  };
  std::vector<HandEntry> entries;
  for (const Case& c : cases) entries.push_back(c.entry);
  testsupport::WriteBytes(P("names.zip"), HandZip(entries));
  const auto listed = ListZip(P("names.zip"));
  ASSERT_EQ(std::size(cases), listed.size());
  for (size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(cases[i].shown, listed[i].Name) << i;

  // Debian's zip on a UTF-8 name.
  File("Gr\xc3\xbcn.txt", "gruen", "2003-03-24 09:05:00");
  // -X leaves out the extra file attributes.
  ASSERT_EQ(0, Shell(dir, "LC_ALL=C.UTF-8 zip -q -X tool.zip 'Gr\xc3\xbcn.txt'"));
  const auto tool = ListZip(P("tool.zip"));
  ASSERT_EQ(1u, tool.size());
  EXPECT_EQ("Gr\xfcn.txt", tool[0].Name);
}

// ".." parts of a stranger's zip stay inside the container: each is a folder or file of its own
// name ("\x85", an ellipsis) that the view enters like any other, never the way up.
TEST_F(ZipDir, DotDotPartsAreNamesInsideTheContainer) {
  // Names with .. as a whole part at the start, in the middle and at the end, and one whose dots
  // only touch other characters.
  const std::vector<HandEntry> entries = {{"../../evil.txt", ""}, {"a/../b.txt", ""}, {"x/..", ""}, {"..a/b..c/...txt", ""}};
  testsupport::WriteBytes(P("dots.zip"), HandZip(entries));
  std::vector<std::string> names;
  for (const tcompdata& e : ListZip(P("dots.zip"))) names.push_back(e.Name);
  // Each whole .. part becomes \x85 and each / becomes \; ..a, b..c and ...txt stay as they are.
  EXPECT_EQ((std::vector<std::string>{"\x85\\\x85\\evil.txt", "a\\\x85\\b.txt", "x\\\x85", "..a\\b..c\\...txt"}),
            names);
  const std::vector<std::string> blocks = Blocks(P("dots.zip"));
  for (const std::string& l : blocks) {
    EXPECT_EQ(l.find("\\..\\"), std::string::npos) << l;
    // No entry line may have .. as its whole name.
    EXPECT_FALSE(l.size() > plr::kNameColumn && l.substr(plr::kNameColumn) == "..") << l;
  }
  // Each \x85 part becomes a folder with a block header of its own.
  for (const char* header : {"\\X\\\x85\\", "\\X\\\x85\\\x85\\", "\\X\\a\\\x85\\"})
    EXPECT_NE(std::find(blocks.begin(), blocks.end(), header), blocks.end()) << header;
}
