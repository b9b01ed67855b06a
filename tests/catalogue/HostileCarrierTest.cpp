// Carriers made to hurt: text with lone CR line ends, container entries with names far beyond
// 255 bytes, a zip whose end record claims a huge directory, a deep folder chain and more
// description text than a scan should hold. Each case checks a bound on work or memory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "catalogue/Archivinfo_reader.h"
#include "catalogue/NeueDatei_scan.h"
#include "catalogue/Pelorunit_.h"
#include "catalogue/SuchText_search.h"
#include "catalogue/tool_zip_.h"
#include "services/Utili2_start.h"
#include "tests/catalogue/fixtures/ContainerFixtures.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using Lines = std::vector<std::string>;

size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

size_t Bytes(const plr::ArchiveLines& lines) {
  size_t n = 0;
  for (const auto& l : lines) n += l.size() + sizeof(AnsiString);
  return n;
}

size_t LogCount(const std::string& part) {
  size_t n = 0;
  if (!ProgrammInfo.LogList) return n;
  for (int i = 0; i < ProgrammInfo.LogList->Count(); ++i)
    if (std::string(ProgrammInfo.LogList->Get(i)).find(part) != std::string::npos) ++n;
  return n;
}
bool LogHas(const std::string& part) { return LogCount(part) > 0; }

// Hand-made ARJ headers: the main header, a stored entry (DOS host) and the end.
std::string ArjHeader(const std::string& name, uint32_t dos, uint32_t size) {
  std::string h(30, '\0');
  h[0] = 30;
  for (int i = 0; i < 4; ++i) {
    h[8 + i] = static_cast<char>(dos >> (8 * i) & 0xFF);
    h[12 + i] = h[16 + i] = static_cast<char>(size >> (8 * i) & 0xFF);
  }
  h += name;
  h += '\0';
  h += '\0';  // no comment
  std::string s = "\x60\xEA";
  ctest::Le16(s, static_cast<unsigned>(h.size()));
  s += h;
  s += std::string(4, '\0');  // header CRC (not checked)
  ctest::Le16(s, 0);           // no extended header
  return s;
}
std::string ArjMain() { return ArjHeader("main.arj", 0, 0); }
std::string ArjEntry(std::string name, const std::string& data, uint32_t dos) {
  return ArjHeader(name, dos, static_cast<uint32_t>(data.size())) + data;
}
std::string ArjEnd() { return std::string("\x60\xEA\0\0", 4); }

struct Hostile : ::testing::Test {
  std::string root, drives;
  void SetUp() override {
    root = testsupport::ScratchDir("hostile");
    drives = testsupport::ScratchDir("hostiledrives") + "/drives.ini";
    testsupport::UseDriveFile(drives, "[Host]\nMounts=0\n\n[Q]\nPath=" + root + "\n");
  }
  void TearDown() override { testsupport::DropDriveFile(); }
  // Scans Q:\ + folder with the given options into lines and descriptions.
  bool Scan(const TScanOptions& o, const char16_t* folder, plr::ArchiveLines& lines,
            plr::ArchiveLines& desc, size_t* peak = nullptr) {
    TFolderScan scan(o, lines, desc);
    if (peak) {
      const size_t base = HeapInUse();
      scan.OnStep = [peak, base](const AnsiString&) {
        const size_t now = HeapInUse();
        *peak = std::max(*peak, now > base ? now - base : 0);
      };
    }
    return scan.ScanFolder(WideString(u"Q:\\") + folder);
  }
};

// An archive of `folders` blocks of 3 files each, every line ended by `end`.
std::string ArchiveText(size_t folders, const char* end) {
  std::string s = std::string("PLR-Datei erstellt mit Pelorin http://h") + end +
                  "Source:Q:\\|Kat:Neu|FilIn:*.*|Changed:1" + end;
  for (size_t i = 0; i < folders; ++i) {
    s += "\\F" + std::to_string(i) + "\\" + end + end;
    for (int k = 0; k < 3; ++k)
      s += plr::FileEntryLine(1000 + k, "24.03.03 09:05", "bild" + std::to_string(k) + ".jpg") + end;
    s += end;
  }
  s += std::string("-------- http://h") + end + "\\F1\\BILD1.JPG" + end + " Am See" + end;
  return s;
}

}  // namespace

TEST_F(Hostile, LoneCrLineEndsAreSplitInLinearWork) {
  // About 3 MiB with CR, LF and CR LF ends: every reader sees the same lines and looks at each
  // byte a bounded number of times (a splitter that looks for the next LF from every line
  // start looks at the whole rest of the file per line).
  std::system(("mkdir -p '" + root + "/PLR'").c_str());
  const size_t folders = 40000;
  const std::string cr = ArchiveText(folders, "\r");
  const std::string crlf = ArchiveText(folders, "\r\n");
  ASSERT_GT(cr.size(), 3u << 20);
  testsupport::WriteBytes(root + "/PLR/CR.plr", cr);
  testsupport::WriteBytes(root + "/PLR/CRLF.plr", crlf);
  ClearPathCache();
  const AnsiString crFile = "Q:\\PLR\\CR.plr", crlfFile = "Q:\\PLR\\CRLF.plr";
  const uint64_t bound = 3 * crlf.size();
  auto work = [](auto&& f) {
    const uint64_t before = plr::LineBytesSearched();
    f();
    return plr::LineBytesSearched() - before;
  };

  EXPECT_LE(work([&] { EXPECT_TRUE(IsValidArchive(crFile)); }), 2 * kHeadBytes);  // its head only
  plr::ArchiveLines a, b;
  EXPECT_LE(work([&] { ASSERT_TRUE(LoadArchiveLines(crFile, a)); }), bound);
  ASSERT_TRUE(LoadArchiveLines(crlfFile, b));
  EXPECT_EQ(b.size(), a.size());
  EXPECT_TRUE(a == b);

  TArchiveInfo info;
  EXPECT_LE(work([&] { info = ReadArchiveInfo(crFile, true); }), bound);
  EXPECT_EQ(static_cast<int64_t>(folders), info.Folders);
  EXPECT_EQ(static_cast<int64_t>(3 * folders), info.Files);

  TSuchSearch search;
  EXPECT_LE(work([&] { search.Search("Q:\\PLR\\", "BILD2", 0); }), 2 * bound);
  EXPECT_GE(search.Hits().size(), 1000u);  // up to the hit limit

  // A readme of some MiB with CR ends becomes the description of the scan, line by line.
  std::string readme;
  for (int i = 0; readme.size() < (1u << 20) - 64; ++i) readme += "Zeile " + std::to_string(i) + "\r";
  testsupport::WriteBytes(root + "/CARRIER/Readme.txt", readme);
  const size_t readmeLines = static_cast<size_t>(std::count(readme.begin(), readme.end(), '\r'));
  plr::ArchiveLines lines, desc;
  EXPECT_LE(work([&] { Scan(TScanOptions(), u"CARRIER\\", lines, desc); }), 3 * readme.size());
  ASSERT_EQ(readmeLines + 1, desc.size());
  EXPECT_EQ(" Zeile 0", desc[1]);
}

TEST_F(Hostile, ContainerNamesOfThousandsOfLevelsEndTheWalkWithALogLine) {
  // A zip entry "a/" x 30,000 + "x" (60 KB of name) after a normal one, and an ARJ entry of
  // 1,000 levels: each walk ends there with a log line, the first entry stays, and the
  // listing stays the size of a small container.
  std::string deep;
  for (int i = 0; i < 30000; ++i) deep += "a/";
  deep += "x";
  const uint32_t dos = ctest::Dos(2003, 3, 24, 9, 5, 0);
  testsupport::WriteBytes(root + "/C/tief.zip", ctest::ZipLocal("vorher.txt", "abc", dos) +
                                                    ctest::ZipLocal(deep, "d", dos) +
                                                    ctest::ZipLocal("nachher.txt", "e", dos));
  std::string longArj;
  for (int i = 0; i < 1000; ++i) longArj += "b/";
  testsupport::WriteBytes(root + "/C/tief.arj", ArjMain() + ArjEntry("vorher.txt", "abc", dos) +
                                                    ArjEntry(longArj, "d", dos) +
                                                    ArjEntry("nachher.txt", "e", dos) + ArjEnd());
  ClearPathCache();
  const size_t logged = LogCount("zu tiefen Namen");
  TScanOptions o;
  plr::ArchiveLines lines, desc;
  size_t peak = 0;
  EXPECT_TRUE(Scan(o, u"C\\", lines, desc, &peak));
  for (const char* container : {"\\C\\tief.zip\\", "\\C\\tief.arj\\"}) {
    auto at = std::find(lines.begin(), lines.end(), container);
    ASSERT_NE(lines.end(), at) << container;
    ASSERT_GE(lines.end() - at, 4);
    EXPECT_EQ("            3 24.03.03 09:05 vorher.txt", at[2]) << container;
    EXPECT_EQ("", at[3]) << container;
  }
  EXPECT_EQ(14u, lines.size());
  EXPECT_EQ(logged + 2, LogCount("zu tiefen Namen"));
  EXPECT_LT(peak, 8u << 20);
}

TEST_F(Hostile, DeepContainerFoldersStayWithinALinearBound) {
  // Names of 255 bytes, each a new chain of 127 folders under a long container path: the
  // blocks would grow with the square of the name; the builder stops at its bound.
  const std::string header = "\\" + std::string(3000, 'p') + "\\c.zip";
  CompBlockBuilder blocks(header);
  size_t placed = 0, input = 0;
  bool stopped = false;
  for (int n = 0; n < 5000 && !stopped; ++n) {
    tcompdata e;
    e.Name = "d" + std::to_string(n);
    while (e.Name.size() + 2 < 255) e.Name += "\\a";
    if (blocks.AddCompEntry(e)) {
      ++placed;
      input += e.Name.size() + 30;
    } else {
      stopped = true;
    }
  }
  EXPECT_TRUE(stopped);
  EXPECT_GT(placed, 10u);
  EXPECT_LE(blocks.Bytes(), CompBlockBuilder::kCompBlockBase +
                                CompBlockBuilder::kCompBlockFactor * (input + 285));
  plr::ArchiveLines lines;
  blocks.AppendTo(lines);
  EXPECT_LE(Bytes(lines), 2 * (CompBlockBuilder::kCompBlockBase +
                               CompBlockBuilder::kCompBlockFactor * (input + 285)));
}

TEST_F(Hostile, ForgedZipEndRecordCostsWhatTheFileHolds) {
  // A sparse zip of 256 MiB: one entry whose sizes stand in a data descriptor (so the walk
  // asks the central directory), then zeros, then an end record that claims a directory of
  // almost the whole file. The directory is read in chunks and ends at the first non-header.
  std::system(("mkdir -p '" + root + "/Z'").c_str());
  const std::string path = root + "/Z/gross.zip";
  std::string head = "PK\x03\x04";
  ctest::Le16(head, 20);
  ctest::Le16(head, 8);  // sizes in a data descriptor
  ctest::Le16(head, 0);
  ctest::Le32(head, ctest::Dos(2003, 3, 24, 9, 5, 0));
  ctest::Le32(head, 0);
  ctest::Le32(head, 0);
  ctest::Le32(head, 0);
  ctest::Le16(head, 5);
  ctest::Le16(head, 0);
  head += "a.txt";
  const uint64_t size = 256u << 20;
  std::string end = "PK\x05\x06";
  ctest::Le16(end, 0);
  ctest::Le16(end, 0);
  ctest::Le16(end, 0xFFFE);
  ctest::Le16(end, 0xFFFE);
  ctest::Le32(end, static_cast<uint32_t>(size - 22 - 4096));  // the claimed directory
  ctest::Le32(end, 4096);
  ctest::Le16(end, 0);
  {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(head.size()), ::pwrite(fd, head.data(), head.size(), 0));
    ASSERT_EQ(static_cast<ssize_t>(end.size()),
              ::pwrite(fd, end.data(), end.size(), static_cast<off_t>(size - end.size())));
    ::close(fd);
  }
  struct stat st {};
  ASSERT_EQ(0, ::stat(path.c_str(), &st));
  ASSERT_EQ(static_cast<off_t>(size), st.st_size);
  ClearPathCache();
  const size_t before = HeapInUse();
  size_t peak = 0;
  const auto entries = ctest::ListZip(path);
  peak = HeapInUse() > before ? HeapInUse() - before : 0;
  EXPECT_TRUE(entries.empty());  // its sizes are nowhere: the walk stops rather than derail
  // What a chunk of the directory takes, not what the end record claims.
  EXPECT_LT(peak, 4u << 20);
  struct mallinfo2 m = mallinfo2();
  EXPECT_LT(m.hblkhd, 64u << 20);
}

TEST_F(Hostile, DeepFolderChainKeepsOnePathNotACopyPerLevel) {
  // 600 nested folders of 200-character names (a path of 120,000 characters) without an
  // accepted file: the walk keeps the chain's state, not a path, header and host path per
  // level (which would take some 200 MB here).
  constexpr int kDepth = 600;
  const std::string name(200, 'n');
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, ::mkdirat(fd, "TIEF", 0755));
  int cur = ::openat(fd, "TIEF", O_RDONLY | O_DIRECTORY);
  ::close(fd);
  for (int i = 0; i < kDepth; ++i) {
    ASSERT_EQ(0, ::mkdirat(cur, name.c_str(), 0755));
    const int next = ::openat(cur, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(cur);
    ASSERT_GE(next, 0);
    cur = next;
  }
  const int f = ::openat(cur, "unten.doc", O_CREAT | O_WRONLY, 0644);
  ::close(f);
  ::close(cur);

  TScanOptions o;
  o.FilIn = "*.TXT";
  o.Zipadd = false;
  plr::ArchiveLines lines, desc;
  size_t peak = 0;
  EXPECT_FALSE(Scan(o, u"TIEF\\", lines, desc, &peak));
  EXPECT_TRUE(lines.empty());
  EXPECT_LT(peak, 16u << 20) << "peak heap of the walk";

  // With the file accepted every level keeps its block: the listing is what the memory holds.
  o.FilIn = "*.DOC";
  peak = 0;
  EXPECT_TRUE(Scan(o, u"TIEF\\", lines, desc, &peak));
  ASSERT_EQ(static_cast<size_t>(kDepth + 1) * 5, lines.size());
  EXPECT_LT(peak, 2 * Bytes(lines) + (16u << 20));
}

TEST_F(Hostile, DescriptionsOfOneScanAreCappedInTotalWithALogLine) {
  // Five readmes of 1 MiB of empty lines: each would be a million description lines. The
  // scan keeps what fits into its total and logs the files it leaves out.
  for (int i = 0; i < 5; ++i)
    testsupport::WriteBytes(root + "/D/F" + std::to_string(i) + "/Readme.txt", std::string(1 << 20, '\n'));
  testsupport::WriteBytes(root + "/D/F9/Readme.txt", "klein\r\n");
  ClearPathCache();
  TScanOptions o;
  o.Zipadd = false;
  plr::ArchiveLines lines, desc;
  TFolderScan scan(o, lines, desc);
  EXPECT_TRUE(scan.ScanFolder(u"Q:\\D\\"));
  EXPECT_LE(Bytes(desc), kMaxScanDescriptionBytes);
  EXPECT_GE(scan.SkippedDescriptions(), 3u);
  EXPECT_TRUE(LogHas("64 MiB")) << "no log line";
  // Every file stays listed, and the small readme that fits is still described.
  EXPECT_EQ(6u, scan.FileCount());
  ASSERT_GE(desc.size(), 2u);
  EXPECT_EQ("\\D\\F9\\README.TXT", desc[desc.size() - 2]);
  EXPECT_EQ(" klein", desc.back());
}
