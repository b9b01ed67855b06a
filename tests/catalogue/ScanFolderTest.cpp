// The folder scan on the fixture carrier: exact archive lines and descriptions, pruning of
// folders without accepted files, container blocks, "QMV.DIZ" and description files.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/NeueDatei_scan.h"
#include "tests/catalogue/fixtures/scan/ScanFixture.h"
#include "tests/support/CpuClock.h"

using namespace scantest;

namespace {

struct ScanFolder : Carrier {
  TScanOptions Options() const {
    TScanOptions o;
    o.FilIn = kFilIn;
    o.FilEx = kFilEx;
    o.Dateihinzu = kDescMasks;
    return o;
  }
  bool Scan(const TScanOptions& o, Lines& lines, Lines& desc, Lines* steps = nullptr) {
    TFolderScan scan(o, lines, desc);
    if (steps) scan.OnStep = [steps](const AnsiString& t) { steps->push_back(t); };
    return scan.ScanFolder(u"Q:\\");
  }
};

}  // namespace

TEST_F(ScanFolder, FixtureTreeGivesExactBlocksDescriptionsAndSteps) {
  ASSERT_EQ(43u, kRootReadme.size());
  ASSERT_EQ(134u, kDiz.size());
  Lines lines{"line 0"}, desc, steps;
  EXPECT_TRUE(Scan(Options(), lines, desc, &steps));
  Lines expected = ExpectedBlocks();
  expected.insert(expected.begin(), "line 0");
  EXPECT_EQ(expected, lines);
  EXPECT_EQ(ExpectedDescriptions(), desc);
  // Each container before it is read, then once per folder (root last).
  EXPECT_EQ((Lines{"daten.zip", "", "alt1.zip", "", "", "", "", ""}), steps);
}

TEST_F(ScanFolder, KeptEmptyFoldersKeepTheirBlocksAndLines) {
  TScanOptions o = Options();
  o.LeereVerz = true;
  Lines lines, desc;
  EXPECT_TRUE(Scan(o, lines, desc));
  Lines expected = ExpectedBlocks();
  // Root block: the <Verz> lines of ALT and LEER stay.
  expected.insert(expected.begin() + 3, "<Verz>        06.05.02 07:08 ALT");
  expected.insert(expected.begin() + 6, "<Verz>        06.05.02 07:08 LEER");
  // ALT with its refused zip's block, after the root's zip blocks and before FOTOS.
  const Lines alt = {"\\ALT\\", "", "<Verz>        02.02.02 02:02 ..", "",
                     "\\ALT\\alt1.zip\\", "", "            5 24.03.03 09:05 B.TXT", ""};
  auto fotos = std::find(expected.begin(), expected.end(), "\\FOTOS\\");
  expected.insert(fotos, alt.begin(), alt.end());
  const Lines leer = {"\\LEER\\", "", "<Verz>        02.02.02 02:02 ..", ""};
  expected.insert(expected.end(), leer.begin(), leer.end());
  EXPECT_EQ(expected, lines);
  EXPECT_EQ(ExpectedDescriptions(), desc);
}

TEST_F(ScanFolder, NothingAcceptedLeavesNoBlock) {
  TScanOptions o = Options();
  o.FilIn = "*.XYZ";
  Lines lines{"line 0"}, desc;
  EXPECT_FALSE(Scan(o, lines, desc));
  EXPECT_EQ(Lines{"line 0"}, lines);
  EXPECT_TRUE(desc.empty());
}

TEST_F(ScanFolder, PrunedSiblingsKeepTheRightParentLines) {
  // Many folders in a row, only every third one holding an accepted file: each pruned folder
  // takes exactly its own <Verz> line out of the parent's block.
  const std::string base = root + "/REIHE";
  for (int i = 0; i < 30; ++i) {
    const std::string d = base + "/D" + std::to_string(100 + i);
    testsupport::WriteBytes(d + (i % 3 == 0 ? "/ok.txt" : "/no.doc"), "x");
    if (i % 6 == 0) testsupport::WriteBytes(d + "/INNER/no.doc", "x");  // pruned below a kept one
  }
  TScanOptions o;
  o.FilIn = "*.TXT";
  o.Zipadd = false;
  Lines lines, desc;
  TFolderScan scan(o, lines, desc);
  EXPECT_TRUE(scan.ScanFolder(u"Q:\\REIHE\\"));
  Lines verz, headers;
  for (const auto& l : lines) {
    if (l.starts_with("<Verz>") && l.substr(29) != "..") verz.push_back(l.substr(29));
    if (l.starts_with("\\")) headers.push_back(l);
  }
  Lines wantVerz, wantHeaders{"\\REIHE\\"};
  for (int i = 0; i < 30; i += 3) wantVerz.push_back("D" + std::to_string(100 + i));
  for (int i = 0; i < 30; i += 3) wantHeaders.push_back("\\REIHE\\D" + std::to_string(100 + i) + "\\");
  EXPECT_EQ(wantVerz, verz);
  EXPECT_EQ(wantHeaders, headers);
}

TEST_F(ScanFolder, DescriptionFiles) {
  Lines lines, desc;
  TFolderScan scan(TScanOptions{}, lines, desc);
  // An empty file leaves its key alone; trailing empty lines go, inner ones stay as " ".
  testsupport::WriteBytes(root + "/leer.txt", "");
  testsupport::WriteBytes(root + "/Text.txt", "\tA\x94\r\n\r\nB\nC\r\r\n");
  EXPECT_TRUE(scan.AddFileAsDescription(u"Q:\\leer.txt"));
  EXPECT_TRUE(scan.AddFileAsDescription(u"Q:\\Text.txt"));
  EXPECT_EQ((Lines{"\\LEER.TXT", "\\TEXT.TXT", A(" Aö"), " ", " B", " C"}), desc);
  // A missing file adds nothing and is counted.
  EXPECT_FALSE(scan.AddFileAsDescription(u"Q:\\FEHLT.TXT"));
  EXPECT_EQ(6u, desc.size());
  EXPECT_EQ(1u, scan.SkippedDescriptions());
}

// Description files written on a Linux desktop are UTF-8: read as such ("?" for a character
// without a 1252 form), with no DOS umlauts made of their bytes; every other text as before.
TEST_F(ScanFolder, Utf8DescriptionFilesAndDizAreReadAsUtf8) {
  const struct {
    const char* what;
    std::string bytes;
    Lines text;
  } cases[] = {
      {"UTF-8", "\xC3\x96lfarben | 30\xC2\xB0\r\n\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE \xE2\x80\x9EGr\xC3\xBC\xC3\x9F\xE2\x80\x9C\n",
       {A(" Ölfarben | 30°"), A(" ???? „Grüß“")}},
      {"UTF-8 with its mark", "\xEF\xBB\xBFnur ASCII\r\n", {" nur ASCII"}},
      {"1252", "Gr\xFC\xDF" "e aus K\xF6ln\r\n", {A(" Grüße aus Köln")}},
      {"DOS", "Gr\x81\xE1" "e\r\n", {A(" Grüße")}},
      {"UTF-8 cut inside a character", "\xC3\x96" + std::string(kMaxDescriptionBytes - 3, 'x') + "\xC3\x96", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteBytes(root + "/liesmich.txt", c.bytes);
    Lines lines, desc;
    Scan(Options(), lines, desc);
    ASSERT_FALSE(desc.empty());
    ASSERT_EQ("\\LIESMICH.TXT", desc[0]);
    if (c.text.empty()) {
      // Cut after 1 MiB inside the last character: what was read whole is still UTF-8.
      ASSERT_GE(desc.size(), 2u);
      EXPECT_TRUE(A(" Ö") + std::string(kMaxDescriptionBytes - 3, 'x') == desc[1])
          << desc[1].substr(0, 8) << "..." << desc[1].substr(desc[1].size() - 4);
      continue;
    }
    const Lines got(desc.begin() + 1, desc.begin() + 1 + std::min(desc.size() - 1, c.text.size()));
    EXPECT_EQ(c.text, got);
  }

  // A "QMV.DIZ" in UTF-8: its name column counts characters, not bytes.
  testsupport::WriteBytes(root + "/FOTOS/\xC3\x84pfel_01.jpg", "a");
  testsupport::WriteBytes(root + "/FOTOS/QMV.DIZ",
                          "\xC3\x84pfel_01.jpg Rote \xC3\x84pfel, 30\xC2\xB0\r\n"
                          "            zweite Zeile \xC3\xA4\xC3\xB6\r\n"
                          "bild1.jpg   \xD0\x9A\xD0\xBE\xD1\x82\r\n");
  ClearPathCache();
  Lines lines, desc;
  Scan(Options(), lines, desc);
  const auto at = std::find(desc.begin(), desc.end(), A("\\FOTOS\\ÄPFEL_01.JPG"));
  ASSERT_NE(desc.end(), at) << testing::PrintToString(desc);
  ASSERT_GE(desc.end() - at, 5);
  EXPECT_EQ((Lines{A(" Rote Äpfel, 30°"), A(" zweite Zeile äö"), "\\FOTOS\\BILD1.JPG", " ???"}),
            Lines(at + 1, at + 5));
}

TEST_F(ScanFolder, HostileDescriptionFilesAreSkippedCutOrCleaned) {
  namespace fs = std::filesystem;
  const std::string dir = root + "/HOSTILE";
  testsupport::WriteBytes(dir + "/liesE.txt", std::string("A\x01" "B\0C\x7F\tD\r\n", 11));
  fs::create_symlink("/etc/passwd", dir + "/liesA.txt");
  fs::create_symlink("/proc/self/environ", dir + "/liesB.txt");
  testsupport::WriteBytes(dir + "/sub/kern.txt", "Kern\r\n");
  fs::create_symlink("sub/kern.txt", dir + "/liesC.txt");  // inside the scanned path: read
  fs::create_symlink("../liesmich.txt", dir + "/liesG.txt");  // on the carrier, but above it
  fs::create_symlink("/etc/passwd", dir + "/QMV.DIZ");
  std::string big;
  while (big.size() < (2u << 20)) big += "0123456789012345678901234567890123456789\r\n";
  testsupport::WriteBytes(dir + "/liesD.txt", big);
  // An unreadable file: a process's memory file bound over it (root), else no permission.
  testsupport::WriteBytes(dir + "/liesF.txt", "geheim");
  bool unreadable = false;
  if (::geteuid() == 0) {
    unreadable = ::mount("/proc/self/mem", (dir + "/liesF.txt").c_str(), nullptr, MS_BIND, nullptr) == 0;
  } else {
    unreadable = ::chmod((dir + "/liesF.txt").c_str(), 0) == 0;
  }
  struct Unmount {
    std::string f;
    ~Unmount() { ::umount2(f.c_str(), MNT_DETACH); }
  } guard{dir + "/liesF.txt"};

  TScanOptions o;
  o.Dateihinzu = "lies*.txt";
  o.Zipadd = false;
  Lines lines, desc;
  TFolderScan scan(o, lines, desc);
  EXPECT_TRUE(scan.ScanFolder(u"Q:\\HOSTILE\\"));
  Lines keys;
  size_t textBytes = 0;
  for (const auto& l : desc) {
    if (!l.starts_with(" ")) keys.push_back(l);
    else textBytes += l.size();
    EXPECT_EQ(std::string::npos, l.find('\0'));
    EXPECT_EQ(std::string::npos, l.find("root:"));
  }
  EXPECT_EQ((Lines{"\\HOSTILE\\LIESC.TXT", "\\HOSTILE\\LIESD.TXT", "\\HOSTILE\\LIESE.TXT"}), keys);
  EXPECT_LE(textBytes, kMaxDescriptionBytes);
  EXPECT_GT(textBytes, kMaxDescriptionBytes * 9 / 10);
  const auto e = std::find(desc.begin(), desc.end(), "\\HOSTILE\\LIESE.TXT");
  ASSERT_NE(desc.end(), e + 1);
  EXPECT_EQ(" A?B?C??D", *(e + 1));
  EXPECT_EQ(" Kern", *(std::find(desc.begin(), desc.end(), "\\HOSTILE\\LIESC.TXT") + 1));
  // A, B, G, the DIZ and the unreadable one are skipped; the listing itself is complete.
  EXPECT_EQ(unreadable ? 5u : 4u, scan.SkippedDescriptions());
  EXPECT_EQ(9u, scan.FileCount());
}

TEST_F(ScanFolder, DizWithoutAcceptedFileIsNotRead) {
  // The folder holds no accepted file (the DIZ itself is refused by the mask): its block is
  // pruned and its QMV.DIZ is not read.
  testsupport::WriteBytes(root + "/DIZONLY/QMV.DIZ", "X.JPG       text\r\n");
  testsupport::WriteBytes(root + "/DIZONLY/X.JPG.bak", "x");
  TScanOptions o;
  o.FilIn = "*.JPG";
  o.Zipadd = false;
  Lines lines, desc;
  TFolderScan scan(o, lines, desc);
  scan.ScanFolder(u"Q:\\DIZONLY\\");
  EXPECT_TRUE(desc.empty());
  EXPECT_TRUE(lines.empty());
}

// Removes a tree of any depth with two descriptors at a time: down into the first folder left,
// its files removed, up through "..", the emptied folder removed.
void RemoveDeepTree(const std::string& top) {
  int cur = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
  if (cur < 0) return;
  std::vector<std::string> names;
  for (;;) {
    std::string sub;
    DIR* d = ::fdopendir(::dup(cur));
    if (d == nullptr) break;
    ::rewinddir(d);
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      struct stat st {};
      if (::fstatat(cur, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        if (sub.empty()) sub = n;
      } else {
        ::unlinkat(cur, n.c_str(), 0);
      }
    }
    ::closedir(d);
    if (!sub.empty()) {
      const int next = ::openat(cur, sub.c_str(), O_RDONLY | O_DIRECTORY);
      if (next < 0) break;
      ::close(cur);
      cur = next;
      names.push_back(sub);
      continue;
    }
    if (names.empty()) break;
    const int up = ::openat(cur, "..", O_RDONLY | O_DIRECTORY);
    ::close(cur);
    if (up < 0) return;
    ::unlinkat(up, names.back().c_str(), AT_REMOVEDIR);
    names.pop_back();
    cur = up;
  }
  ::close(cur);
  ::rmdir(top.c_str());
}

TEST_F(ScanFolder, DeepFolderChainIsScannedWholeOnASmallStack) {
  // 2,000 nested folders "d" (a path longer than the host allows in one piece) with a file at
  // the bottom; at level 100 the chain has an empty sibling "c" before it and a sibling "e" with
  // a file after it. Every level keeps its block, "e" comes after the whole chain, "c" is
  // pruned. The scan runs on a 256 KiB stack: a walk that takes stack per level overflows it.
  constexpr int kDepth = 2000, kBranch = 100;
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, ::mkdirat(fd, "TIEF", 0755));
  int cur = ::openat(fd, "TIEF", O_RDONLY | O_DIRECTORY);
  ::close(fd);
  auto file = [](int dir, const char* name) {
    const int f = ::openat(dir, name, O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(f, 0);
    ASSERT_EQ(3, ::write(f, "abc", 3));
    ::close(f);
  };
  for (int i = 0; i < kDepth; ++i) {
    if (i == kBranch) {
      ASSERT_EQ(0, ::mkdirat(cur, "c", 0755));
      ASSERT_EQ(0, ::mkdirat(cur, "e", 0755));
      const int e = ::openat(cur, "e", O_RDONLY | O_DIRECTORY);
      file(e, "x.txt");
      ::close(e);
    }
    ASSERT_EQ(0, ::mkdirat(cur, "d", 0755));
    const int next = ::openat(cur, "d", O_RDONLY | O_DIRECTORY);
    ::close(cur);
    ASSERT_GE(next, 0);
    cur = next;
  }
  file(cur, "unten.txt");
  ::close(cur);

  TScanOptions o;
  o.Zipadd = false;
  Lines lines, desc;
  TFolderScan scan(o, lines, desc);
  bool marked = false;
  const auto t0 = testsupport::CpuClock::now();
  {
    pthread_attr_t attr;
    ASSERT_EQ(0, pthread_attr_init(&attr));
    ASSERT_EQ(0, pthread_attr_setstacksize(&attr, 256 * 1024));
    struct Job {
      TFolderScan* scan;
      bool* marked;
    } job{&scan, &marked};
    pthread_t t;
    ASSERT_EQ(0, pthread_create(
                     &t, &attr,
                     [](void* p) -> void* {
                       auto* j = static_cast<Job*>(p);
                       *j->marked = j->scan->ScanFolder(u"Q:\\TIEF\\");
                       return nullptr;
                     },
                     &job));
    ASSERT_EQ(0, pthread_join(t, nullptr));
    pthread_attr_destroy(&attr);
  }
  // A blow-up guard only: the walk takes well under a second here.
  EXPECT_LT(testsupport::CpuClock::now() - t0, std::chrono::seconds(30));
  EXPECT_TRUE(marked);
  EXPECT_EQ(size_t{kDepth + 3}, scan.FolderCount());
  EXPECT_EQ(2u, scan.FileCount());

  std::string branch = "\\TIEF\\";
  for (int i = 0; i < kBranch; ++i) branch += "d\\";
  std::string deepest = branch;
  for (int i = kBranch; i < kDepth; ++i) deepest += "d\\";
  Lines headers;
  for (const auto& l : lines)
    if (l.starts_with("\\")) headers.push_back(l);
  ASSERT_EQ(size_t{kDepth + 2}, headers.size());
  for (int i = 0; i <= kDepth; ++i)
    ASSERT_EQ(i == 0 ? 6u : 6u + 2 * i, headers[i].size()) << i;
  EXPECT_EQ(deepest, headers[kDepth]);
  EXPECT_EQ(branch + "e\\", headers.back());
  // Entry lines without their date (the folders are made now).
  auto undated = [](const std::string& l) {
    return l.size() > 28 && !l.starts_with("\\") ? l.substr(0, 14) + l.substr(28) : l;
  };
  Lines tail;
  for (auto l = lines.end() - 10; l != lines.end(); ++l) tail.push_back(undated(*l));
  EXPECT_EQ((Lines{deepest, "", "<Verz>         ..", "            3  unten.txt", "",
                   branch + "e\\", "", "<Verz>         ..", "            3  x.txt", ""}),
            tail);
  const auto at = std::find(lines.begin(), lines.end(), branch);
  ASSERT_LT(5, lines.end() - at);
  EXPECT_EQ((Lines{"<Verz>         ..", "<Verz>         d", "<Verz>         e", ""}),
            (Lines{undated(at[2]), undated(at[3]), undated(at[4]), at[5]}));
  // Remove the chain from the bottom (too deep for one path, and for one descriptor a level).
  RemoveDeepTree(root + "/TIEF");
}

TEST_F(ScanFolder, ContainersWithNamesOutside1252OrForbiddenCharactersGetTheirBlocks) {
  // Names the 8-bit text shows as "?": the container is still found through its wide name.
  const std::string odd = root + "/ODD";
  std::filesystem::create_directories(odd);
  const std::string zip = testsupport::ReadBytes(root + "/daten.zip");
  testsupport::WriteBytes(odd + "/\xD0\x90\xD1\x80\xD1\x85\xD0\xB8\xD0\xB2.zip", zip);  // Архив.zip
  testsupport::WriteBytes(odd + "/a|b.zip", zip);
  ASSERT_EQ(0, Shell(odd, "arj a -i -y '\xE6\x97\xA5\xE6\x9C\xAC.arj' ../liesmich.txt"));  // 日本.arj
  TScanOptions o;
  o.FilIn = "*.ZIP;*.ARJ";
  Lines lines, desc, headers;
  TFolderScan scan(o, lines, desc);
  EXPECT_TRUE(scan.ScanFolder(u"Q:\\ODD\\"));
  for (const auto& l : lines)
    if (l.starts_with("\\")) headers.push_back(l);
  EXPECT_EQ((Lines{"\\ODD\\", "\\ODD\\a?b.zip\\", "\\ODD\\a?b.zip\\SUB\\", "\\ODD\\?????.zip\\",
                   "\\ODD\\?????.zip\\SUB\\", "\\ODD\\??.arj\\"}),
            headers);
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "           43 24.03.03 09:05 liesmich.txt"));
}

TEST_F(ScanFolder, DizLinesNamingShortNamesAreKeyedByTheLongNameOnVfat) {
  // Short names exist only where the file system keeps them: a vfat image, loop-mounted.
  const std::string img = testsupport::ScratchDir("vfat") + "/carrier.img";
  const std::string mnt = root + "/VFAT";
  std::filesystem::create_directories(mnt);
  if (std::system(("truncate -s 4M '" + img + "' && mkfs.vfat '" + img + "' >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "mkfs.vfat is missing";
  if (std::system(("mount -o loop '" + img + "' '" + mnt + "' >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "a vfat image cannot be mounted here";
  struct Unmount {
    std::string d;
    ~Unmount() { ::umount2(d.c_str(), MNT_DETACH); }
  } guard{mnt};
  ClearPathCache();
  testsupport::WriteBytes(mnt + "/Urlaubsbild am See.jpg", "bild");
  testsupport::WriteBytes(mnt + "/QMV.DIZ", "URLAUB~1.JPG Der See im Mai\r\n");
  TScanOptions o;
  o.Zipadd = false;
  Lines lines, desc;
  TFolderScan scan(o, lines, desc);
  EXPECT_TRUE(scan.ScanFolder(u"Q:\\VFAT\\"));
  EXPECT_EQ((Lines{"\\VFAT\\URLAUBSBILD AM SEE.JPG", " Der See im Mai"}), desc);
}

TEST_F(ScanFolder, OddNamesAreAcceptedAndReadAsTheMaskMatchSays) {
  // "*.*" and the description masks are matched without the general mask walk where they can
  // be; the names the walk treats apart must come out the same as through it ("*.*;*.*").
  const std::string dir = root + "/SONDER";
  for (const char* name : {" ", "   ", "...", "a.", ".versteckt", "x..y", "  rand  ", "ende.",
                           " README.TXT", "README.TXT.", "readme.txt.bak", "Readme.TX", "README.TX T"})
    testsupport::WriteBytes(dir + "/" + name, std::string("Text von ") + name);
  auto scan = [](const char* filIn, const char* descMasks, Lines& lines, Lines& desc) {
    TScanOptions o;
    o.FilIn = filIn;
    o.Dateihinzu = descMasks;
    o.Zipadd = false;
    TFolderScan s(o, lines, desc);
    s.ScanFolder(u"Q:\\SONDER\\");
  };
  Lines lines, desc, wideLines, wideDesc;
  scan("*.*", "Readme.txt;readme.TX", lines, desc);
  scan("*.*;*.*", "Readme.tx?;readme.T?", wideLines, wideDesc);
  EXPECT_EQ(wideLines, lines);
  EXPECT_EQ(wideDesc, desc);
  Lines names;
  for (const auto& l : lines)
    if (l.size() > plr::kNameColumn && !l.starts_with("<Verz>")) names.push_back(l.substr(plr::kNameColumn));
  EXPECT_EQ((Lines{"  rand  ", " README.TXT", "...", ".versteckt", "a.", "ende.", "Readme.TX",
                   "README.TX T", "README.TXT.", "readme.txt.bak", "x..y"}),
            names);
  EXPECT_EQ((Lines{"\\SONDER\\ README.TXT", " Text von  README.TXT", "\\SONDER\\README.TX",
                   " Text von Readme.TX"}),
            desc);
}
