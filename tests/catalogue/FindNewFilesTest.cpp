// Finding files that no archive holds yet: the source scan, reading the ticked archives, the
// compare options, copy, move and the list file, cancel by the status bar, texts and settings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/NeueDatei_scan.h"
#include "catalogue/Pelor_collection.h"
#include "catalogue/Pelorunit_.h"
#include "catalogue/abziehen_logic.h"
#include "platform/system/Drives.h"
#include "platform/system/Files.h"
#include "platform/system/Paths.h"
#include "services/Utili2_start.h"
#include "services/tool_inifile_.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/MountFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// The home address written into the header and end marker of every archive.
const char* kHome = "http://h";
// Collects the texts sent through ArchiveInfoMessage. It is cleared in SetUp, and the usual hook
// is restored in TearDown.
std::vector<AnsiString> g_archiveMessages;
void CaptureArchiveMessage(const AnsiString& text) { g_archiveMessages.push_back(text); }

// Runs a shell command with its output discarded and returns the status from system(), 0 on
// success.
int Shell(const std::string& cmd) { return std::system(("(" + cmd + ") >/dev/null 2>&1").c_str()); }

// Wraps entry blocks between a header, a source line and the end marker. The path and the indented
// text after the marker are not counted as files: CD1's row shows 2 files.
plr::ArchiveLines Archive(const plr::ArchiveLines& blocks) {
  plr::ArchiveLines l = {plr::HeaderLine("Pelorin", kHome), "Source:D:\\|Changed:1"};
  l.insert(l.end(), blocks.begin(), blocks.end());
  l.push_back(plr::EndMarkerLine(kHome));
  l.push_back("\\DATEN\\X\\A.TXT");
  l.push_back(" Beschreibung");
  return l;
}

// D: the source carrier, E: the backup target, S: the archive folder.
struct FindNew : ::testing::Test {
  // Host folders behind D:, E: and S:, and the drive file that maps these letters to them.
  std::string src, dst, arc, drives;
  TAbziehLogic logic;
  // infos collects the texts passed to ShowInfo, asks the questions about failed files and
  // overwriting.
  std::vector<AnsiString> infos, asks;
  // Counts of the progress calls; waits adds up the milliseconds passed to WaitMs.
  int sourceShows = 0, archiveShows = 0, compareShows = 0, waits = 0;

  void SetUp() override {
    src = testsupport::ScratchDir("newsrc");
    dst = testsupport::ScratchDir("newdst");
    arc = testsupport::ScratchDir("newarc");
    drives = testsupport::ScratchDir("newdrives") + "/drives.ini";
    // Maps the letters to host folders. Mounts=0 leaves only these letters.
    testsupport::UseDriveFile(drives, "[Host]\nMounts=0\n\n[D]\nPath=" + src + "\n\n[E]\nPath=" + dst +
                                          "\n\n[S]\nPath=" + arc + "\n");
    g_archiveMessages.clear();
    ArchiveInfoMessage = &CaptureArchiveMessage;

    // Four source files with fixed modification times and sizes 3, 1, 5 and 4, which sum to 13.
    File("Daten/X/a.txt", "aaa", "2003-03-24 09:05:30");
    File("Daten/X/Readme.TXT", "r", "2004-01-01 10:00:00");
    File("Daten/Briefe/brief.doc", "brief", "2005-05-05 05:05:00");
    File("Daten/neu.txt", "neu!", "2006-06-06 06:06:00");
    Shell("mkdir -p '" + dst + "/Sicherung'");

    // CD1 lists a.txt with the source's size and minute, and README.TXT in another case with size
    // 1 but another date, under \DATEN\X\.
    WriteArchive("CD1.plr", Archive({"\\DATEN\\X\\", "", plr::FolderEntryLine("01.01.03 00:00", ".."),
                                     plr::FileEntryLine(3, "24.03.03 09:05", "a.txt"),
                                     plr::FileEntryLine(1, "01.01.80  0:00", "README.TXT"), ""}));
    // CD2 holds brief.doc under another folder with size 999 and another date. Only a compare that
    // checks none of these counts it as saved.
    WriteArchive("CD2.plr", Archive({"\\ANDERS\\", "", plr::FileEntryLine(999, "01.01.99 00:00", "brief.doc"), ""}));

    logic.ArchiveDir = "S:\\";
    logic.Ui.ShowInfo = [this](const AnsiString& t) { infos.push_back(t); };
    logic.Ui.ShowSourceProgress = [this] { ++sourceShows; };
    logic.Ui.ShowArchiveProgress = [this] { ++archiveShows; };
    logic.Ui.ShowCompareProgress = [this] { ++compareShows; };
    logic.Ui.WaitMs = [this](int ms) { waits += ms; };
  }
  void TearDown() override {
    // Restores the usual message hook and drops the drive file, so the next test sees the normal
    // drives.
    ArchiveInfoMessage = &LogArchiveMessage;
    testsupport::DropDriveFile();
  }
  void File(const std::string& rel, const std::string& bytes, const char* when) {
    testsupport::WriteBytes(src + "/" + rel, bytes);
    // touch -d sets the modification time the compare reads. The path cache is cleared so the
    // drive layer sees the new file.
    ASSERT_EQ(0, Shell("touch -d '" + std::string(when) + "' '" + src + "/" + rel + "'"));
    ClearPathCache();
  }
  void WriteArchive(const std::string& name, const plr::ArchiveLines& lines) {
    testsupport::WriteBytes(arc + "/" + name, JoinArchiveLines(lines));
    ClearPathCache();
  }
  void Tick(const AnsiString& caption, bool on) {
    // Ticks or unticks every row with this caption.
    for (TAbziehRow& r : logic.Rows)
      if (r.Caption == caption) r.Checked = on;
  }
  // Scan of d:\daten, both archives read, compared with the options.
  void Prepare(const TAbziehOptions& o) {
    logic.FormShow();
    WideString path = u"d:\\daten";
    ASSERT_TRUE(logic.ScanSource(path));
    logic.CheckAll();
    ASSERT_TRUE(logic.ReadArchives());
    logic.Compare(o);
  }
  // Full source paths of the files left after the compare, in list order.
  std::vector<AnsiString> Left() const { return logic.RemainingLines(); }
};

}  // namespace

TEST_F(FindNew, ScanListsFilesSortedWithTheRootUpperCased) {
  logic.FormShow();
  WideString path = u"d:\\daten";
  ASSERT_TRUE(logic.ScanSource(path));
  // The drive letter is upper-cased and a backslash appended; the folder stays as typed.
  EXPECT_EQ(u"D:\\daten\\", path);
  ASSERT_EQ(4u, logic.Source().size());
  // Files are sorted case-blind by name (a, brief, neu, Readme). The folder is the upper-cased
  // root followed by the subfolder as it is on disk.
  const char* want[][2] = {{"D:\\DATEN\\X\\", "a.txt"},
                           {"D:\\DATEN\\Briefe\\", "brief.doc"},
                           {"D:\\DATEN\\", "neu.txt"},
                           {"D:\\DATEN\\X\\", "Readme.TXT"}};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(want[k][0], logic.Source()[k].Folder);
    EXPECT_EQ(want[k][1], logic.Source()[k].Name);
  }
  // Upper holds the name upper-cased for the case-blind compare.
  EXPECT_EQ("README.TXT", logic.Source()[3].Upper);
  EXPECT_EQ(4, logic.SourceCount());
  // 13 bytes is 3 + 1 + 5 + 4.
  EXPECT_EQ(13, logic.SourceSize());
  EXPECT_EQ(0u, logic.SourceProgressText().find("Dateien: 4  belegen: "));
  // After the scan step 2 is enabled and shown; step 3 is not shown yet.
  EXPECT_TRUE(logic.Steps.Enabled[2] && logic.Steps.Shown[2]);
  EXPECT_FALSE(logic.Steps.Shown[3]);
  EXPECT_FALSE(logic.Busy);

  // A missing folder changes nothing.
  WideString missing = u"D:\\NICHTDA";
  EXPECT_FALSE(logic.ScanSource(missing));
  ASSERT_EQ(1u, infos.size());
  // The info text holds a %a placeholder and, after an \a separator, the path with a backslash
  // appended.
  EXPECT_EQ("Der Pfad %a existiert nicht.\aD:\\NICHTDA\\", infos[0]);
  EXPECT_EQ(4u, logic.Source().size());
}

namespace {
// Counts the program log lines that contain part. Without a log the count is 0.
size_t LogLinesWith(const AnsiString& part) {
  size_t n = 0;
  if (!ProgrammInfo.LogList) return n;
  for (int i = 0; i < ProgrammInfo.LogList->Count(); ++i)
    if (std::string(ProgrammInfo.LogList->Get(i)).find(part) != std::string::npos) ++n;
  return n;
}
}  // namespace

// Folders of the source the user may not read: each is logged, the step ends with one box that
// names the first and says how many; the files that could be read are listed.
TEST_F(FindNew, FoldersThatCannotBeReadAreLoggedAndNamedAtTheEnd) {
  File("Daten/zu/d.txt", "d", "2006-06-06 06:06:00");
  File("Daten/zu/e.txt", "e", "2006-06-06 06:06:00");
  File("Daten/X/auch/g.txt", "g", "2006-06-06 06:06:00");
  // The test stops unless the permission override could be dropped, so the folder modes set below
  // can take effect.
  ASSERT_TRUE(testsupport::DropPermissionOverride());
  // The destructor sets 0755 on every locked folder, even when an ASSERT returns early, so the
  // scratch folder can be removed again.
  struct Unlock {
    std::vector<std::string> dirs;
    ~Unlock() {
      for (auto& d : dirs) ::chmod(d.c_str(), 0755);
    }
  } unlock;
  auto lock = [&](const std::string& rel) {
    unlock.dirs.push_back(src + "/" + rel);
    ASSERT_EQ(0, ::chmod((src + "/" + rel).c_str(), 0));
  };
  lock("Daten/zu");
  struct stat probe;
  // If the file can still be read with its folder at mode 0, modes do not hold here and the test
  // is skipped.
  if (::stat((src + "/Daten/zu/d.txt").c_str(), &probe) == 0) GTEST_SKIP() << "file modes do not hold here";
  logic.FormShow();
  WideString path = u"D:\\Daten";
  ASSERT_TRUE(logic.ScanSource(path));
  // 5 files: the four sample files plus g.txt. d.txt and e.txt in the locked folder are missing.
  EXPECT_EQ(5, logic.SourceCount());
  ASSERT_EQ(1u, infos.size());
  EXPECT_EQ(A("Das Verzeichnis %a konnte nicht gelesen werden. Seine Dateien fehlen in der Liste.\aD:\\Daten\\zu\\"),
            infos[0]);
  EXPECT_EQ(1u, LogLinesWith("Verzeichnis nicht lesbar: D:\\Daten\\zu\\"));

  lock("Daten/X/auch");
  infos.clear();
  ASSERT_TRUE(logic.ScanSource(path));
  // 4 files: g.txt now misses as well.
  EXPECT_EQ(4, logic.SourceCount());
  ASSERT_EQ(1u, infos.size());
  // With two folders the count and the first folder follow the text, separated by \a.
  EXPECT_EQ(A("%a Verzeichnisse konnten nicht gelesen werden, zuerst %b. Ihre Dateien fehlen in der Liste."
              "\a2\aD:\\Daten\\X\\auch\\"),
            infos[0]);
  EXPECT_EQ(1u, LogLinesWith("Verzeichnis nicht lesbar: D:\\Daten\\X\\auch\\"));
  // zu was read again on the second scan and logged again, so it has two log lines.
  EXPECT_EQ(2u, LogLinesWith("Verzeichnis nicht lesbar: D:\\Daten\\zu\\"));

  // The source itself.
  lock("Daten");
  infos.clear();
  ASSERT_TRUE(logic.ScanSource(path));
  // With the root locked no file is found, and the message names the root in the one-folder form.
  EXPECT_EQ(0, logic.SourceCount());
  ASSERT_EQ(1u, infos.size());
  EXPECT_EQ(A("Das Verzeichnis %a konnte nicht gelesen werden. Seine Dateien fehlen in der Liste.\aD:\\Daten\\"),
            infos[0]);
}

// A stick whose driver dies during step 1 (a stick pulled): the folders not read yet are named,
// not taken for empty.
TEST_F(FindNew, AStickWhoseDriverDiesDuringTheScanIsNotTakenForWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount the stick";
  const std::string from = testsupport::ScratchDir("stickfiles");
  // 250 files in A and one each in B and C: 252 in all.
  for (int i = 0; i < 250; ++i) testsupport::WriteBytes(from + "/A/f" + std::to_string(i) + ".txt", "a");
  for (const char* f : {"B/b.txt", "C/c.txt"}) testsupport::WriteBytes(from + "/" + f, "b");
  const std::string image = testsupport::ScratchDir("stick") + "/stick.img";
  const std::string media = testsupport::ScratchDir("media-stick");
  testsupport::TestMount stick;
  std::string why;
  if (!testsupport::TestMount::MakeExt2ImageFrom(image, from, why) || !stick.Fuse(image, media, why))
    GTEST_SKIP() << why;
  testsupport::UseDriveFile(drives, "[Host]\nMounts=0\n\n[J]\nPath=" + media + "\n\n[S]\nPath=" + arc + "\n");
  logic.Ui.ShowSourceProgress = [&] { stick.EndDriver(); };  // after 200 entries of A
  logic.FormShow();
  WideString path = u"J:\\";
  ASSERT_TRUE(logic.ScanSource(path));
  // Fewer than 252 files: the entries after the driver ended were not read.
  EXPECT_LT(logic.SourceCount(), 252);
  ASSERT_EQ(1u, infos.size());
  EXPECT_EQ(0u, infos[0].find(A("%a Verzeichnisse konnten nicht gelesen werden, zuerst %b."))) << infos[0];
  // At least B and C are counted as unread, not taken for empty.
  EXPECT_GE(logic.UnreadableFolders(), 2u);
  EXPECT_EQ(1u, LogLinesWith("Verzeichnis nicht lesbar: J:\\B\\"));
  EXPECT_EQ(1u, LogLinesWith("Verzeichnis nicht lesbar: J:\\C\\"));
}

// The walk takes what the scan takes, hidden folders and files too: the carrier scanned into an
// archive leaves nothing new, and a file added later inside a hidden folder is found.
TEST_F(FindNew, HiddenFoldersAreWalkedAsTheScanWalksThem) {
  // Three hidden entries on top of the four files: 7 files for the scan.
  File("Daten/.profile", "p", "2006-06-06 06:06:00");
  File("Daten/.cache/x.txt", "x", "2006-06-06 06:06:00");
  File("Daten/.git/objects/ab/cdef", "o", "2006-06-06 06:06:00");
  plr::ArchiveLines lines = {plr::HeaderLine("Pelorin", kHome), "Source:D:\\|Changed:1"}, desc;
  TFolderScan scan(TScanOptions{}, lines, desc);
  ASSERT_TRUE(scan.ScanFolder(u"D:\\"));
  EXPECT_EQ(7u, scan.FileCount());
  lines.push_back(plr::EndMarkerLine(kHome));
  WriteArchive("Platte.plr", lines);

  logic.FormShow();
  auto compare = [&] {
    WideString path = u"d:\\daten";
    ASSERT_TRUE(logic.ScanSource(path));
    // Only the Platte row is ticked.
    for (TAbziehRow& r : logic.Rows) r.Checked = r.Caption == "Platte";
    ASSERT_TRUE(logic.ReadArchives());
    // The options compare size and folder, in the order size, date, folder, case that the compare
    // cases use.
    logic.Compare({true, false, true, false});
  };
  compare();
  EXPECT_EQ(7, logic.SourceCount());
  EXPECT_TRUE(Left().empty()) << Left().front();
  // A file added later inside the hidden folder is the only one left.
  File("Daten/.cache/neu.txt", "neu", "2007-07-07 07:07:00");
  compare();
  EXPECT_EQ((std::vector<AnsiString>{"D:\\DATEN\\.cache\\neu.txt"}), Left());
}

// Copying into a folder of thousands of files reads that folder once, not again for each copy.
TEST_F(FindNew, CopiesIntoALargeFolderReadItOnce) {
  // 2000 files already wait in the target folder.
  const std::string old = dst + "/Sicherung/DATEN/Viele";
  std::filesystem::create_directories(old);
  for (int i = 0; i < 2000; ++i) testsupport::WriteBytes(old + "/alt_" + std::to_string(i) + ".txt", "a");
  // 1000 new files in the source; together with neu.txt they give 1001 to copy.
  for (int i = 0; i < 1000; ++i) testsupport::WriteBytes(src + "/Daten/Viele/neu_" + std::to_string(i) + ".txt", "n");
  ClearPathCache();
  Prepare({false, false, false, false});
  ASSERT_EQ(1001u, logic.RemainingCount());  // neu.txt and the 1,000
  WideString ziel = u"E:\\Sicherung";
  AnsiString datei;
  // CaseBlindFolderReads counts the folder reads of the path layer; the difference covers only
  // Start.
  const uint64_t before = CaseBlindFolderReads();
  const TAbziehStartResult r = logic.Start(TAbziehAction::Copy, ziel, datei);
  const uint64_t reads = CaseBlindFolderReads() - before;
  EXPECT_EQ(1001, r.Done);
  EXPECT_EQ(0, r.Failed);
  // At most 4 reads for 1001 copies, so the target folder is not read again for each copy.
  EXPECT_LE(reads, 4u);
  EXPECT_EQ("n", testsupport::ReadBytes(old + "/neu_999.txt"));
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(old)) files += e.is_regular_file() ? 1 : 0;
  // 3000 is 2000 old plus 1000 new files.
  EXPECT_EQ(3000u, files);  // no temporary file left beside them
  // What the layer knows of the folder is what is there: a name in another case finds the copy.
  EXPECT_TRUE(FileExists(WideString(u"E:\\Sicherung\\DATEN\\VIELE\\NEU_999.TXT")));
  EXPECT_FALSE(FileExists(WideString(u"E:\\Sicherung\\DATEN\\VIELE\\NEU_1000.TXT")));
}

// Another program writes the upper-case twin of the next file while a large file is copied:
// the copy after it finds the twin there, as Windows does, and writes over it instead of a
// second file beside it. The copy goes on to the next file only once the twin is made, so a
// slow machine cannot let the copy look before the other program wrote.
TEST_F(FindNew, CopyFindsTheNamesAnotherProgramWritesMeanwhile) {
  // Ten pairs: a 16 MiB file g_<k>a.bin and a small g_<k>b.dat, k from 0 to 9.
  constexpr int kPairs = 10;
  const std::string viele = src + "/Daten/Viele";
  for (int k = 0; k < kPairs; ++k) {
    // Written out, not sparse, so its copy gives the other program the time to make the twin.
    testsupport::WriteBytes(viele + "/g_" + std::to_string(k) + "a.bin", std::string(16 << 20, 'x'));
    testsupport::WriteBytes(viele + "/g_" + std::to_string(k) + "b.dat", "neu");
  }
  const std::string target = dst + "/Sicherung/DATEN/Viele";
  std::filesystem::create_directories(target);
  ClearPathCache();
  Prepare({false, false, false, false});
  // 21 files to copy: the twenty of the pairs and neu.txt.
  ASSERT_EQ(2u * kPairs + 1, logic.RemainingCount());  // the pairs in name order, then neu.txt

  // The other program makes G_<k>B.DAT once the copy has opened g_<k>a.bin, and says so.
  int ready[2], made[2];
  ASSERT_EQ(0, pipe(ready));
  ASSERT_EQ(0, pipe(made));
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    close(ready[0]);
    close(made[0]);
    const int in = inotify_init();
    // Watches the source folder for open events and sends 'r' once the watch is set.
    if (in < 0 || inotify_add_watch(in, viele.c_str(), IN_OPEN) < 0 || write(ready[1], "r", 1) != 1) _exit(1);
    for (int twins = 0; twins < kPairs;) {
      alignas(inotify_event) char buf[4096];
      const ssize_t n = read(in, buf, sizeof buf);
      if (n <= 0) _exit(1);
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        const std::string name = e->len ? e->name : "";
        // Only names of eight characters ending in .bin start a twin. The digit at index 2 gives
        // its name, for example g_3a.bin gives G_3B.DAT in the target.
        if (name.size() != 8 || name.substr(4) != ".bin") continue;
        const std::string twin = target + "/G_" + name.substr(2, 1) + "B.DAT";
        const int fd = open(twin.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd < 0 || write(fd, "alt", 3) != 3) _exit(1);
        close(fd);
        if (write(made[1], "m", 1) != 1) _exit(1);
        ++twins;
      }
    }
    _exit(0);
  }
  close(ready[1]);
  close(made[1]);
  char c = 0;
  // The parent waits until the watch is set, so no open of a large file can be missed.
  ASSERT_EQ(1, read(ready[0], &c, 1));
  close(ready[0]);
  // After each large file (the odd steps) the copy waits for the twin of the next, up to a
  // minute; a writer that never says so leaves the check to fail below.
  int step = 0;
  // Even steps, and steps past the twenty of the pairs, return at once. Only the steps after a
  // large file wait.
  logic.Ui.StatusRepaint = [&] {
    if (++step % 2 == 0 || step > 2 * kPairs) return;
    pollfd p{made[0], POLLIN, 0};
    if (poll(&p, 1, 60000) == 1) (void)!read(made[0], &c, 1);
  };
  WideString ziel = u"E:\\Sicherung";
  AnsiString datei;
  const TAbziehStartResult r = logic.Start(TAbziehAction::Copy, ziel, datei);
  int status = -1;
  waitpid(writer, &status, 0);
  close(made[0]);
  // The writer must have made all ten twins and ended with 0.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(2 * kPairs + 1, r.Done);
  std::vector<std::string> seconds;
  for (int k = 0; k < kPairs; ++k) {
    const std::string twin = target + "/G_" + std::to_string(k) + "B.DAT";
    // Each upper-case twin holds the new content, so the copy wrote over it.
    EXPECT_EQ("neu", testsupport::ReadBytes(twin)) << twin;
    // A lower-case file beside its twin would be a second copy, and it is counted here.
    if (std::filesystem::exists(target + "/g_" + std::to_string(k) + "b.dat")) seconds.push_back(std::to_string(k));
  }
  EXPECT_TRUE(seconds.empty()) << seconds.size() << " of " << kPairs << " copies beside their twin";
}

TEST_F(FindNew, StatusBarClickStopsTheScanAndTheLabelSaysSo) {
  // 450 more files: 454 with the four sample files.
  for (int k = 0; k < 450; ++k) testsupport::WriteBytes(src + "/Daten/viele/f" + std::to_string(k), "1");
  ClearPathCache();
  logic.Ui.ShowSourceProgress = [this] {
    // The first progress call clicks the status bar, which stops the scan.
    if (++sourceShows == 1) logic.StatusBarClick();
  };
  WideString path = u"D:\\DATEN\\";
  ASSERT_TRUE(logic.ScanSource(path));
  EXPECT_LT(logic.SourceCount(), 454);
  EXPECT_GT(logic.SourceCount(), 0);
  const AnsiString text = logic.SourceProgressText();
  // The label ends in "  abgebrochen", the 13 characters compared here.
  EXPECT_EQ("  abgebrochen", text.substr(text.size() - 13));
  EXPECT_TRUE(logic.Steps.Shown[2]);  // what was found stays usable
}

TEST_F(FindNew, ArchiveRowsAreReadOnceWithCountsAndKiloBytes) {
  plr::ArchiveLines big = {"\\BIG\\", ""};
  for (int k = 0; k < 12345; ++k)
    big.push_back(plr::FileEntryLine(k == 0 ? 2000000 - 162 * 12344 : 162, "01.01.05 10:00", "f" + std::to_string(k)));
  big.push_back("");
  WriteArchive("BIG.plr", Archive(big));
  // kaputt.PLR has a header and no end marker. notiz.txt and the folder ORDNER.plr are not rows.
  WriteArchive("kaputt.PLR", {plr::HeaderLine("Pelorin", kHome), "eins", "zwei"});
  WriteArchive("notiz.txt", {"x"});
  Shell("mkdir -p '" + arc + "/ORDNER.plr'");
  ClearPathCache();
  logic.FormShow();
  std::vector<AnsiString> captions;
  for (const TAbziehRow& r : logic.Rows) captions.push_back(r.Caption);
  // Rows are sorted by caption without the extension. The broken kaputt is still a row.
  EXPECT_EQ((std::vector<AnsiString>{"BIG", "CD1", "CD2", "kaputt"}), captions);

  WideString path = u"D:\\DATEN";
  ASSERT_TRUE(logic.ScanSource(path));
  Tick("BIG", true);
  Tick("kaputt", true);
  EXPECT_TRUE(logic.ReadArchives());
  // The counts use '.' between thousands. The 2,000,000 bytes show as 2.000 KByte, which is
  // divided by 1000.
  EXPECT_EQ("12.345", logic.Rows[0].Dateien);
  EXPECT_EQ("2.000", logic.Rows[0].KByte);
  EXPECT_EQ("-", logic.Rows[1].Dateien);  // not ticked
  EXPECT_EQ("0", logic.Rows[3].Dateien);  // no archive: no files
  // One message, for the broken kaputt archive.
  ASSERT_EQ(1u, g_archiveMessages.size());
  EXPECT_EQ(6 + 1, archiveShows);  // every 2000 lines, and at the end
  EXPECT_EQ(100, logic.Progress);
  EXPECT_EQ(12345, logic.ArchiveFileCount());
  EXPECT_EQ(0u, logic.ArchiveProgressText().find("12.345    "));
  // The 2,000,000 bytes show as 0,0 GByte, with a comma before the decimal.
  EXPECT_EQ(" 0,0 GByte", logic.ArchiveProgressText().substr(logic.ArchiveProgressText().size() - 10));

  // Read rows are not read again; a newly ticked one is.
  logic.CheckAll();
  EXPECT_TRUE(logic.ReadArchives());
  EXPECT_EQ(4u, logic.Archives().size());
  // The second read adds only CD1 and CD2: 2 + 1 files.
  EXPECT_EQ(12345 + 3, logic.ArchiveFileCount());
  EXPECT_EQ("2", logic.Rows[1].Dateien);  // the ".." entry is no file
}

TEST_F(FindNew, CancelInsideAnArchiveLeavesItUnread) {
  plr::ArchiveLines big = {"\\BIG\\", ""};
  // 5000 files, more than one progress call's worth.
  for (int k = 0; k < 5000; ++k) big.push_back(plr::FileEntryLine(1, "01.01.05 10:00", "f" + std::to_string(k)));
  big.push_back("");
  WriteArchive("BIG.plr", Archive(big));
  logic.FormShow();
  WideString path = u"D:\\DATEN";
  ASSERT_TRUE(logic.ScanSource(path));
  logic.CheckAll();
  logic.Ui.ShowArchiveProgress = [this] {
    if (++archiveShows == 1) logic.StatusBarClick();
  };
  // A cancel inside an archive returns false, keeps no part of it, and leaves its row at "-".
  EXPECT_FALSE(logic.ReadArchives());
  EXPECT_EQ("-", logic.Rows[0].Dateien);
  EXPECT_TRUE(logic.Archives().empty());
  EXPECT_EQ(0, logic.ArchiveFileCount());
  EXPECT_NE(AnsiString::npos, logic.ArchiveProgressText().find("abgebrochen"));
  logic.Ui.ShowArchiveProgress = nullptr;
  EXPECT_TRUE(logic.ReadArchives());  // read whole the next time
  EXPECT_EQ("5.000", logic.Rows[0].Dateien);
}

TEST_F(FindNew, CompareOptionsDecideWhichFilesCountAsSaved) {
  struct Case {
    const char* name;
    TAbziehOptions options;
    std::vector<AnsiString> left;
  };
  // The options are in the order size, date, folder, case. a.txt matches CD1 under every option,
  // since its minute is the same.
  const Case cases[] = {
      {"none: same name in any folder", {}, {"D:\\DATEN\\neu.txt"}},
      {"folder", {false, false, true, false}, {"D:\\DATEN\\Briefe\\brief.doc", "D:\\DATEN\\neu.txt"}},
      {"case", {false, false, false, true}, {"D:\\DATEN\\neu.txt", "D:\\DATEN\\X\\Readme.TXT"}},
      {"size", {true, false, false, false}, {"D:\\DATEN\\Briefe\\brief.doc", "D:\\DATEN\\neu.txt"}},
      {"date", {false, true, false, false},
       {"D:\\DATEN\\Briefe\\brief.doc", "D:\\DATEN\\neu.txt", "D:\\DATEN\\X\\Readme.TXT"}},
      {"all", {true, true, true, true},
       {"D:\\DATEN\\Briefe\\brief.doc", "D:\\DATEN\\neu.txt", "D:\\DATEN\\X\\Readme.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(c.options);
    EXPECT_EQ(c.left, Left());
    EXPECT_EQ(c.left.size(), logic.RemainingCount());
    EXPECT_TRUE(logic.Steps.Shown[4]);
    EXPECT_TRUE(logic.ViewEnabled());
    EXPECT_EQ(100, logic.Progress);
  }
  // Size sums follow the files.
  Prepare({false, false, true, false});
  // The folder option leaves brief.doc (5 bytes) and neu.txt (4 bytes): 9 bytes.
  EXPECT_EQ(9, logic.RemainingSize());
  EXPECT_EQ(0u, logic.SavedText().find("2  "));
  EXPECT_EQ(0u, logic.RemainingText().find("2   "));
  EXPECT_EQ("Neue Dateien... 2", logic.RemainingCaption());
}

TEST_F(FindNew, OnlyTickedArchivesTakePartAndProgressCountsTickedRows) {
  Prepare({});
  Tick("CD1", false);
  // Compare again without CD1 and without reading again: a.txt and Readme.TXT are now left, and
  // brief.doc is still found in CD2.
  logic.Compare({});
  EXPECT_EQ((std::vector<AnsiString>{"D:\\DATEN\\X\\a.txt", "D:\\DATEN\\neu.txt", "D:\\DATEN\\X\\Readme.TXT"}), Left());
  EXPECT_EQ(100, logic.Progress);
  // A ticked row that step 2 has not read keeps the progress below 100 %.
  WriteArchive("CD3.plr", Archive({"\\", "", plr::FileEntryLine(4, "01.01.05 10:00", "neu.txt"), ""}));
  logic.FormShow();
  WideString path = u"D:\\DATEN";
  ASSERT_TRUE(logic.ScanSource(path));
  Tick("CD2", true);
  // Only CD2 is read; CD3 is ticked afterwards. So one of two ticked rows is read, giving 50.
  ASSERT_TRUE(logic.ReadArchives());
  Tick("CD3", true);
  logic.Compare({});
  EXPECT_EQ(50, logic.Progress);
  // With only CD2 read, a.txt, neu.txt and Readme.TXT are left.
  EXPECT_EQ(3u, logic.RemainingCount());

  // Nothing left: step 4 stays hidden.
  logic.CheckAll();
  ASSERT_TRUE(logic.ReadArchives());
  logic.Compare({});
  EXPECT_EQ(0u, logic.RemainingCount());
  EXPECT_FALSE(logic.Steps.Shown[4]);
  EXPECT_FALSE(logic.ViewEnabled());
}

TEST_F(FindNew, DateKeysMatchWhatTheScanWrites) {
  // The archive date "01.01.80  0:00" has the same key as the date 0.0.
  EXPECT_EQ(TAbziehLogic::DateKeyOf(std::string_view("01.01.80  0:00")), TAbziehLogic::DateKeyOf(0.0));
  const double t = EncodeDate(2003, 3, 24) + EncodeTime(9, 5, 58, 0);
  // Keys compare to the minute: 09:05:58 matches 09:05, not 09:06, so seconds are dropped, not
  // rounded. A text that cannot be parsed gives -1.
  EXPECT_EQ(TAbziehLogic::DateKeyOf(std::string_view("24.03.03 09:05")), TAbziehLogic::DateKeyOf(t));
  EXPECT_NE(TAbziehLogic::DateKeyOf(std::string_view("24.03.03 09:06")), TAbziehLogic::DateKeyOf(t));
  EXPECT_EQ(-1, TAbziehLogic::DateKeyOf(std::string_view("xx.03.03 09:05")));
  EXPECT_EQ(-1, TAbziehLogic::DateKeyOf(std::string_view("24.03.03")));
}

TEST_F(FindNew, CopyRebuildsTheSourcePathUnderTheTarget) {
  // The folder option leaves brief.doc and neu.txt.
  Prepare({false, false, true, false});
  WideString ziel = u"E:\\Sicherung";
  AnsiString datei;
  TAbziehStartResult r = logic.Start(TAbziehAction::Copy, ziel, datei);
  // The target gets a backslash appended.
  EXPECT_EQ(u"E:\\Sicherung\\", ziel);
  EXPECT_TRUE(r.Ran);
  EXPECT_FALSE(r.Close);
  EXPECT_EQ(2, r.Done);
  // The path below the drive is rebuilt under the target, with the root folder upper-cased as the
  // scan gave it.
  EXPECT_EQ("brief", testsupport::ReadBytes(dst + "/Sicherung/DATEN/Briefe/brief.doc"));
  EXPECT_EQ("neu!", testsupport::ReadBytes(dst + "/Sicherung/DATEN/neu.txt"));
  // A copy leaves the source in place.
  EXPECT_EQ("neu!", testsupport::ReadBytes(src + "/Daten/neu.txt"));
  EXPECT_EQ(100, logic.Progress);
  // The list stays: a second run copies again, over the earlier copy.
  testsupport::WriteBytes(dst + "/Sicherung/DATEN/neu.txt", "alt");
  r = logic.Start(TAbziehAction::Copy, ziel, datei);
  EXPECT_EQ(2, r.Done);
  EXPECT_EQ("neu!", testsupport::ReadBytes(dst + "/Sicherung/DATEN/neu.txt"));
}

// Names with "|" or characters outside 1252, also in a folder name: the listing shows "?" for
// them, the copy and the move reach the files by their own names.
TEST_F(FindNew, CopyAndMoveCarryNamesOutside1252) {
  // Names with '|' and with Cyrillic and Greek letters, and a Cyrillic folder name.
  const std::vector<std::string> names = {"Rechnung|März.txt", "Привет.txt", "Ωmega neu.txt", "Папка/Ü€.txt"};
  for (const std::string& n : names) File("Daten/Fremd/" + n, "inhalt " + n, "2007-07-07 07:07:00");
  for (TAbziehAction action : {TAbziehAction::Copy, TAbziehAction::Move}) {
    SCOPED_TRACE(action == TAbziehAction::Copy ? "copy" : "move");
    Prepare({false, false, true, false});
    ASSERT_EQ(6u, logic.RemainingCount());  // brief.doc, neu.txt and the four
    logic.Ui.AskFileFailure = [this](const AnsiString& t) {
      asks.push_back(t);
      return mrIgnore;
    };
    asks.clear();
    WideString ziel = u"E:\\Sicherung\\";
  AnsiString datei;
    const TAbziehStartResult r = logic.Start(action, ziel, datei);
    EXPECT_TRUE(asks.empty()) << asks[0];
    EXPECT_EQ(0, r.Failed);
    EXPECT_EQ(6, r.Done);
    for (const std::string& n : names) {
      // Each file arrives under its own name with its own content. After a move the source is
      // gone.
      EXPECT_EQ("inhalt " + n, testsupport::ReadBytes(dst + "/Sicherung/DATEN/Fremd/" + n)) << n;
      EXPECT_EQ(action == TAbziehAction::Copy, std::filesystem::exists(src + "/Daten/Fremd/" + n)) << n;
    }
    // The target is emptied so the second action starts from nothing.
    std::filesystem::remove_all(dst + "/Sicherung/DATEN");
    if (action == TAbziehAction::Move) {
      // A move of every file asks for the window to close. The sources it removed are written
      // again for later use.
      EXPECT_TRUE(r.Close);
      for (const std::string& n : names) File("Daten/Fremd/" + n, "inhalt " + n, "2007-07-07 07:07:00");
      File("Daten/Briefe/brief.doc", "brief", "2005-05-05 05:05:00");
      File("Daten/neu.txt", "neu!", "2006-06-06 06:06:00");
    }
  }
}

TEST_F(FindNew, TargetFieldMustNameAFolder) {
  Prepare({});
  // A blank target only focuses the field, with no message.
  WideString ziel = u"  ";
  AnsiString datei;
  TAbziehStartResult r = logic.Start(TAbziehAction::Copy, ziel, datei);
  EXPECT_TRUE(r.FocusTarget);
  EXPECT_FALSE(r.Ran);
  EXPECT_TRUE(infos.empty());
  // A folder that does not exist gives a message and focus, and nothing is moved.
  ziel = u"E:\\Fehlt";
  r = logic.Start(TAbziehAction::Move, ziel, datei);
  EXPECT_TRUE(r.FocusTarget);
  EXPECT_FALSE(r.Close);
  ASSERT_EQ(1u, infos.size());
  EXPECT_EQ("Der Pfad %a existiert nicht.\aE:\\Fehlt\\", infos[0]);
  // Steps 1 to 4 stay enabled after the refused start.
  for (int n = 1; n <= 4; ++n) EXPECT_TRUE(logic.Steps.Enabled[n]);
  EXPECT_EQ("neu!", testsupport::ReadBytes(src + "/Daten/neu.txt"));
}

TEST_F(FindNew, FailedCopyAsksAbortRetryOrIgnore) {
  struct Case {
    const char* name;
    std::vector<TModalResult> answers;
    int done, failed;
    bool aborted;
  };
  // Each case is the answers given in turn and the expected done, failed and aborted. mrNone
  // counts as one more question; an abort stops before neu.txt is copied.
  const Case cases[] = {
      {"ignore", {mrIgnore}, 1, 1, false},
      {"retry then ignore", {mrRetry, mrNone, mrIgnore}, 1, 1, false},
      {"abort", {mrAbort}, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare({false, false, true, false});  // brief.doc, neu.txt
    // brief.doc is removed after the compare, so its copy fails while neu.txt still copies.
    Shell("rm -f '" + src + "/Daten/Briefe/brief.doc'");
    ClearPathCache();
    asks.clear();
    size_t next = 0;
    logic.Ui.AskFileFailure = [&](const AnsiString& t) {
      asks.push_back(t);
      // After the listed answers every further question is answered with abort.
      return next < c.answers.size() ? c.answers[next++] : mrAbort;
    };
    WideString ziel = u"E:\\Sicherung\\";
  AnsiString datei;
    const TAbziehStartResult r = logic.Start(TAbziehAction::Copy, ziel, datei);
    EXPECT_EQ(c.answers.size(), asks.size());
    EXPECT_EQ("Die Datei \"%a\" kann nicht kopiert werden.\abrief.doc", asks[0]);
    EXPECT_EQ(c.done, r.Done);
    EXPECT_EQ(c.failed, r.Failed);
    EXPECT_EQ(c.aborted, r.Aborted);
    // brief.doc is written again for the next case.
    File("Daten/Briefe/brief.doc", "brief", "2005-05-05 05:05:00");
  }
}

TEST_F(FindNew, MoveDeletesTheSourceOnlyOnceTheFileIsThereAndKeepsClashes) {
  Prepare({false, false, true, false});
  // A different file of the same name waits in the target.
  testsupport::WriteBytes(dst + "/Sicherung/DATEN/neu.txt", "fremd");
  ClearPathCache();
  logic.Ui.AskFileFailure = [this](const AnsiString& t) {
    asks.push_back(t);
    return mrIgnore;
  };
  WideString ziel = u"E:\\Sicherung\\";
  AnsiString datei;
  const TAbziehStartResult r = logic.Start(TAbziehAction::Move, ziel, datei);
  EXPECT_FALSE(r.Close);  // a file stayed behind: the window stays open
  EXPECT_EQ(1, r.Done);
  EXPECT_EQ(1, r.Failed);
  EXPECT_EQ((std::vector<AnsiString>{"D:\\DATEN\\neu.txt"}), r.FailedFiles);
  ASSERT_EQ(1u, asks.size());
  EXPECT_EQ("Die Datei \"%a\" kann nicht verschoben werden.\aneu.txt", asks[0]);
  EXPECT_EQ("brief", testsupport::ReadBytes(dst + "/Sicherung/DATEN/Briefe/brief.doc"));
  EXPECT_EQ("", testsupport::ReadBytes(src + "/Daten/Briefe/brief.doc"));
  // The moved file's source is gone, also for the drive layer.
  EXPECT_FALSE(FileExists(AnsiString("D:\\DATEN\\Briefe\\brief.doc")));
  EXPECT_EQ("fremd", testsupport::ReadBytes(dst + "/Sicherung/DATEN/neu.txt"));
  EXPECT_EQ("neu!", testsupport::ReadBytes(src + "/Daten/neu.txt"));
}

TEST_F(FindNew, MoveByCopyComparesBeforeItDeletes) {
  // Moves by copying. The source is removed only after the target is there.
  EXPECT_TRUE(TAbziehLogic::MoveFileVerified("D:\\DATEN\\neu.txt", "E:\\Sicherung\\neu.txt", false));
  EXPECT_EQ("neu!", testsupport::ReadBytes(dst + "/Sicherung/neu.txt"));
  EXPECT_FALSE(FileExists(AnsiString("D:\\DATEN\\neu.txt")));
  // Existing target or missing source: nothing moves.
  EXPECT_FALSE(TAbziehLogic::MoveFileVerified("D:\\DATEN\\X\\a.txt", "E:\\Sicherung\\neu.txt", false));
  EXPECT_EQ("aaa", testsupport::ReadBytes(src + "/Daten/X/a.txt"));
  EXPECT_FALSE(TAbziehLogic::MoveFileVerified("D:\\DATEN\\fehlt.txt", "E:\\Sicherung\\fehlt.txt"));
  // Onto itself: the file stays.
  EXPECT_FALSE(TAbziehLogic::MoveFileVerified("D:\\DATEN\\X\\a.txt", "D:\\DATEN\\X\\a.txt"));
  EXPECT_EQ("aaa", testsupport::ReadBytes(src + "/Daten/X/a.txt"));
}

TEST_F(FindNew, ListFileHoldsOneLinePerFileAndAsksBeforeReplacing) {
  // The date option leaves three files.
  Prepare({false, true, false, false});  // three left
  WideString ziel;
  // The field is trimmed before use, and the trimmed name is written back.
  AnsiString datei = "  E:\\liste.txt ";
  TAbziehStartResult r = logic.Start(TAbziehAction::List, ziel, datei);
  EXPECT_EQ("E:\\liste.txt", datei);
  EXPECT_TRUE(r.Ran);
  EXPECT_EQ(3, r.Done);
  EXPECT_FALSE(r.Close);
  // Writing the list waits 1000 ms in total through WaitMs.
  EXPECT_EQ(1000, waits);
  // One CRLF-ended line per file, in list order.
  EXPECT_EQ("D:\\DATEN\\Briefe\\brief.doc\r\nD:\\DATEN\\neu.txt\r\nD:\\DATEN\\X\\Readme.TXT\r\n",
            testsupport::ReadBytes(dst + "/liste.txt"));

  // An existing file is replaced only on Yes.
  testsupport::WriteBytes(dst + "/liste.txt", "wichtig");
  ClearPathCache();
  bool answer = false;
  logic.Ui.AskOverwrite = [&](const AnsiString& t) {
    asks.push_back(t);
    return answer;
  };
  // No keeps the old file, does not run, and focuses the list field.
  r = logic.Start(TAbziehAction::List, ziel, datei);
  EXPECT_FALSE(r.Ran);
  EXPECT_TRUE(r.FocusListFile);
  EXPECT_EQ("wichtig", testsupport::ReadBytes(dst + "/liste.txt"));
  ASSERT_EQ(1u, asks.size());
  EXPECT_EQ(A("Die Datei %a existiert schon. Überschreiben?\aE:\\liste.txt"), asks[0]);
  answer = true;
  r = logic.Start(TAbziehAction::List, ziel, datei);
  EXPECT_TRUE(r.Ran);
  EXPECT_EQ(0u, testsupport::ReadBytes(dst + "/liste.txt").find("D:\\DATEN\\Briefe\\brief.doc\r\n"));

  // Empty field, a folder, a drive that does not exist.
  datei = " ";
  EXPECT_TRUE(logic.Start(TAbziehAction::List, ziel, datei).FocusListFile);
  datei = "E:\\Sicherung";
  // A folder given as the list file is not written. A drive that does not exist gives the message
  // below.
  EXPECT_FALSE(logic.Start(TAbziehAction::List, ziel, datei).Ran);
  datei = "Y:\\liste.txt";
  EXPECT_FALSE(logic.Start(TAbziehAction::List, ziel, datei).Ran);
  ASSERT_EQ(1u, infos.size());
  EXPECT_EQ("Die Datei %a kann nicht geschrieben werden.\aY:\\liste.txt", infos[0]);
}

TEST(FindNewTexts, StatusBarBarAndSettings) {
  AnsiString text;
  // Width 220 and 50 % give a bar of 45 with the text "50 %".
  EXPECT_EQ(45, TAbziehLogic::StatusBarBar(220, 50, text));
  EXPECT_EQ("50 %", text);
  EXPECT_EQ(91, TAbziehLogic::StatusBarBar(220, 100, text));
  // Above 100 % the bar is 0 and the text is empty.
  EXPECT_EQ(0, TAbziehLogic::StatusBarBar(220, 200, text));
  EXPECT_EQ("", text);

  TIniFile2 ini("");
  TAbziehSettings s;
  s.Load(ini);
  EXPECT_EQ(u"C:\\", s.Quellpfad);
  EXPECT_EQ("C:\\liste.txt", s.Zieldatei);
  EXPECT_FALSE(s.Size || s.Datum || s.Verzeichnis || s.Capital);
  s.Capital = true;
  s.Zielpfad = W("E:\\Sicherung\\");
  // A source path with Cyrillic letters and '?' must survive the save and load.
  s.Quellpfad = W("D:\\Привет\\Grüße?\\");
  s.Save(ini);
  TAbziehSettings t;
  t.Load(ini);
  EXPECT_TRUE(t.Capital);
  EXPECT_EQ(W("E:\\Sicherung\\"), t.Zielpfad);
  EXPECT_EQ(W("D:\\Привет\\Grüße?\\"), t.Quellpfad);
  // A true option is written as "1".
  EXPECT_EQ("1", ini.ReadString("Abzieh", "Capital", ""));
  // 8-bit folders read as 1252 text, as older files hold them.
  ini.WriteString("Abzieh", "Quellpfad", A("D:\\Grüße\\"));
  t.Load(ini);
  EXPECT_EQ(W("D:\\Grüße\\"), t.Quellpfad);
}

// Archive files whose names have no 1252 form: each is a row of its own, read from its file,
// and its listing counts as saved.
TEST_F(FindNew, ArchivesNamedOutside1252AreRowsOfTheirOwnAndCount) {
  // Two archives whose names are outside 1252, one holding neu.txt and the other brief.doc.
  WriteArchive("Привет.plr", Archive({"\\", "", plr::FileEntryLine(4, "01.01.05 10:00", "neu.txt"), ""}));
  WriteArchive("Мирный.plr", Archive({"\\", "", plr::FileEntryLine(5, "01.01.05 10:00", "brief.doc"), ""}));
  Prepare({});
  std::vector<AnsiString> captions;
  for (const TAbziehRow& r : logic.Rows) captions.push_back(r.Caption);
  // Their captions come from ArchiveTitleOf and sort before CD1 and CD2.
  EXPECT_EQ((std::vector<AnsiString>{ArchiveTitleOf(u"Мирный"), ArchiveTitleOf(u"Привет"), "CD1", "CD2"}), captions);
  EXPECT_EQ("1", logic.Rows[0].Dateien);
  EXPECT_EQ("1", logic.Rows[1].Dateien);
  // With CD2 unticked, brief.doc is found in Мирный, neu.txt in Привет, and a.txt and Readme.TXT
  // in CD1, so nothing is left.
  Tick("CD2", false);
  logic.Compare({});
  EXPECT_TRUE(Left().empty()) << Left().size();
}
