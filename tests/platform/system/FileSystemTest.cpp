/*
 * Checks a layer that shows host folders as Windows drives and serves Win32-style calls for
 * finding, volume facts, copying, moving, attributes, times, environment, temp files and atomic
 * writes on top of them. A drive table maps letters to host folders. It is read from the ini file
 * named by PELORIN_DRIVES, or taken from the host's mounts when that variable is unset, and
 * ReloadDriveTable must run after each change. The QDrive fixture builds a table with a ready Q:
 * and an R: whose folder is missing, then restores the host table afterwards. List and Names turn
 * a FindFirstFileW/FindNextFileW loop into plain results. LiveMounts mounts real tmpfs and ext2
 * loop carriers while the process runs and skips when mounting is refused.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/Drives.h"
#include "platform/system/Files.h"
#include "platform/system/Find.h"
#include "platform/system/FolderCopy.h"
#include "platform/system/HostFile.h"
#include "platform/system/Paths.h"
#include "platform/system/Temp.h"
#include "tests/platform/system/SystemTestEnv.h"
#include "tests/support/MountFixture.h"
#include "tests/support/TestSupport.h"

using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

// Q: is a fixture folder with fixed volume facts; R: a drive whose folder is missing.
class QDrive : public ::testing::Test {
 protected:
  // The table gives Q: a scratch folder with a fixed label, serial and sizes, and R: a path below
  // it that is never created. Type=5 is read back as DRIVE_CDROM and Type=2 as DRIVE_REMOVABLE.
  // The lower-case "[r:]" section shows that a section may name its letter in either case, with or
  // without the colon.
  void SetUp() override {
    root = testsupport::ScratchDir("qdrive");
    std::string ini = testsupport::ScratchDir("drives") + "/drives.ini";
    // Mounts=0 keeps every host mount out of the table, so only Q and R are present and the drive
    // mask can be checked exactly.
    WriteBytes(ini, "[Host]\nMounts=0\n\n[Q]\nPath=" + root +
                        "\nLabel=URLAUB\nType=5\nSerial=1A2B-3C4D\nFree=1000\nSize=5000\n"
                        "[r:]\nPath=" + root + "/missing\nType=2\n");
    // The variable must be set before ReloadDriveTable, because the table is only read on reload;
    // the 1 overwrites a value left by an earlier test.
    setenv("PELORIN_DRIVES", ini.c_str(), 1);
    ReloadDriveTable();
  }
  // Without this reload the Q/R table would stay in effect for later tests that expect the host's
  // own drives, such as HostDrives.
  void TearDown() override {
    unsetenv("PELORIN_DRIVES");
    ReloadDriveTable();
  }
  std::string root;
};

// One find result reduced to what the tests compare: the host name converted to UTF-8, the
// attribute bits and the 64-bit size.
struct Listed {
  std::string Name;
  DWORD Attr;
  uint64_t Size;
};

// Gives an empty vector when FindFirstFileW fails, without looking at the error, so callers that
// care check GetLastError themselves. The loop ends on the first failing FindNextFileW, and the
// check below makes any error other than ERROR_NO_MORE_FILES fail the calling test. Results keep
// the order the find calls return.
std::vector<Listed> List(const WideString& mask) {
  std::vector<Listed> out;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(mask.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    // The size is joined from its two 32-bit halves: high 1 and low 5 give 4294967301.
    out.push_back({WideToUtf8(fd.cFileName), fd.dwFileAttributes,
                   (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow});
  } while (FindNextFileW(h, &fd));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  FindClose(h);
  return out;
}

// Keeps the listing order, so comparisons of its result also check the order the find calls
// produced.
std::vector<std::string> Names(const std::vector<Listed>& l) {
  std::vector<std::string> n;
  for (auto& e : l) n.push_back(e.Name);
  return n;
}

}  // namespace

TEST_F(QDrive, DriveFileGivesLettersAndVolumeFacts) {
  // One bit per letter counted from A: Q is bit 16 and R is bit 17, so the mask is 0x30000. R
  // counts as present even though its folder is missing.
  EXPECT_EQ(GetLogicalDrives(), (1u << ('Q' - 'A')) | (1u << ('R' - 'A')));  // host mounts off
  EXPECT_EQ(GetDriveTypeW(u"Q:\\"), DRIVE_CDROM);
  // The ANSI call accepts a root given as "r:", without the backslash.
  EXPECT_EQ(GetDriveTypeA("r:"), DRIVE_REMOVABLE);
  // S is not in the table, so it has no root at all; this is different from R, which is listed but
  // not ready.
  EXPECT_EQ(GetDriveTypeA("S:\\"), DRIVE_NO_ROOT_DIR);

  WCHAR label[MAX_PATH];
  DWORD serial = 0;
  ASSERT_TRUE(GetVolumeInformationW(u"Q:\\", label, MAX_PATH, &serial, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(WideString(label), u"URLAUB");
  // The table's "1A2B-3C4D" comes back as the 32-bit value shown, with the dash dropped.
  EXPECT_EQ(serial, 0x1A2B3C4Du);
  char alabel[MAX_PATH];
  ASSERT_TRUE(GetVolumeInformationA("Q:\\", alabel, MAX_PATH, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_STREQ(alabel, "URLAUB");

  uint64_t avail = 0, total = 0;
  // A path below the root gets the drive's figures straight from the table's Free and Size values,
  // whatever the host disk holds.
  ASSERT_TRUE(GetDiskFreeSpaceExW(u"Q:\\FOTOS\\", &avail, &total, nullptr));
  EXPECT_EQ(avail, 1000u);
  EXPECT_EQ(total, 5000u);
  // DiskFree and DiskSize take a 1-based drive number, so Q is 17.
  EXPECT_EQ(DiskFree('Q' - 'A' + 1), 1000);
  EXPECT_EQ(DiskSize('Q' - 'A' + 1), 5000);

  // R:'s folder is missing: not ready, no facts.
  EXPECT_FALSE(DriveReady('R'));
  EXPECT_FALSE(GetVolumeInformationW(u"R:\\", label, MAX_PATH, &serial, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
  // -1 means the drive is not ready, as opposed to a size of zero.
  EXPECT_EQ(DiskFree('R' - 'A' + 1), -1);
}

TEST_F(QDrive, DotDotIsClampedAtTheDriveRoot) {
  // Each ".." pops one component and is dropped once the root is reached. Q:\A\..\..\..\B pops A,
  // then loses two ".." at the root and ends as Q:\B.
  EXPECT_EQ(NormalizeWinPathW(u"Q:\\A\\..\\..\\..\\B"), u"Q:\\B");
  // The letter is upper-cased, slashes become backslashes, "." and empty components vanish, and a
  // trailing backslash is kept.
  EXPECT_EQ(NormalizeWinPathW(u"q:/a/./b\\\\c\\"), u"Q:\\a\\b\\c\\");
  EXPECT_EQ(NormalizeWinPathW(u"Q:\\.."), u"Q:\\");
  // The host mapping clamps ".." the same way, so a result never leaves root; an unlisted letter
  // maps to an empty string.
  EXPECT_EQ(HostPathW(u"Q:\\A\\..\\..\\..\\B"), root + "/B");
  EXPECT_EQ(HostPathW(u"Q:\\..\\..\\etc\\passwd"), root + "/etc/passwd");
  EXPECT_EQ(HostPathW(u"S:\\x"), "");
}

TEST_F(QDrive, ComponentsMatchExactlyFirstElseCaseBlind) {
  WriteBytes(root + "/Fotos/readme.txt", "lower");
  WriteBytes(root + "/Fotos/README.md", "x");
  // No exact "FOTOS" or "README.TXT" exists, so each component falls back to the one host entry
  // that matches it case-blind.
  EXPECT_EQ(HostPathW(u"Q:\\FOTOS\\README.TXT"), root + "/Fotos/readme.txt");
  EXPECT_TRUE(FileExists(AnsiString("Q:\\FOTOS\\README.TXT")));
  // Both case variants exist: the exact one wins.
  WriteBytes(root + "/Fotos/ReadMe.TXT", "mixed");
  // With readme.txt and ReadMe.TXT side by side, a name that equals one of them exactly picks that
  // one; the parent folder still resolves case-blind.
  EXPECT_EQ(HostPathW(u"Q:\\fotos\\ReadMe.TXT"), root + "/Fotos/ReadMe.TXT");
  EXPECT_EQ(HostPathW(u"Q:\\fotos\\readme.txt"), root + "/Fotos/readme.txt");
  // A file that appears later is found (the folder cache follows changes).
  EXPECT_EQ(HostPathW(u"Q:\\FOTOS\\NEU.TXT"), root + "/Fotos/NEU.TXT");
  WriteBytes(root + "/Fotos/neu.txt", "n");
  // The same lookup now finds neu.txt, so folder contents remembered from the earlier lookup are
  // not reused once the folder has changed.
  EXPECT_EQ(HostPathW(u"Q:\\FOTOS\\NEU.TXT"), root + "/Fotos/neu.txt");
  // Writing over a case variant writes that file.
  ASSERT_TRUE(CopyFile(AnsiString("Q:\\Fotos\\README.md"), AnsiString("Q:\\FOTOS\\NEU.TXT"), false));
  EXPECT_EQ(ReadBytes(root + "/Fotos/neu.txt"), "x");
  // Mapping back keeps the host's own case for every component below the letter.
  EXPECT_EQ(WinPathW(root + "/Fotos/readme.txt"), u"Q:\\Fotos\\readme.txt");
}

TEST_F(QDrive, ForbiddenCharactersUseStandInsBothWays) {
  WriteBytes(root + "/a|b", "pipe");
  WriteBytes(root + "/line\nbreak?", "nl");
  // Both host names contain characters that Windows names may not hold. The test expects "a|b" to
  // be listed first.
  auto names = Names(List(u"Q:\\*"));
  ASSERT_EQ(names.size(), 2u);
  WideString pipe = Utf8ToWide(names[0]);
  // Each forbidden character shows up as 0xF000 plus its own code, so '|' (0x7C) becomes U+F07C.
  EXPECT_EQ(pipe, WideString(u"a") + char16_t(0xF000 + '|') + u"b");
  EXPECT_EQ(HostPathW(u"Q:\\" + pipe), root + "/a|b");
  // The mapped name of the second entry leads back to the host file with the newline and the
  // question mark, whose content is "nl".
  EXPECT_EQ(ReadBytes(HostPathW(u"Q:\\" + Utf8ToWide(names[1]))), "nl");
  // The newline (0x0A) becomes U+F00A and '?' (0x3F) becomes U+F03F.
  EXPECT_EQ(HostNameToWin("line\nbreak?"),
            WideString(u"line") + char16_t(0xF00A) + u"break" + char16_t(0xF03F));
  EXPECT_EQ(WinPathW(root + "/a|b"), u"Q:\\" + pipe);
}

// Copies carry every byte whatever the size, also of a file that tells no size (as those of
// /proc); a folder our copies went into still sees what another program puts there.
TEST_F(QDrive, CopiesKeepEveryByteAndTheFolderSeesOtherProgramsAfterThem) {
  // The pattern is (i*7)%26 from 'a', giving a, h, o, v, c, ... for i = 0..4, so a block copied to
  // the wrong offset would not match.
  std::string big(200000, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i * 7 % 26);
  struct Case { const char* name; std::string bytes; };
  // Empty, short and large sources, so the copy is checked when the read loop runs zero, one and
  // many times.
  const Case cases[] = {{"leer.txt", ""}, {"klein.txt", "kurz"}, {"gross.bin", big}};
  std::filesystem::create_directories(root + "/Ziel");
  for (const Case& c : cases) {
    WriteBytes(root + "/" + c.name, c.bytes);
    ASSERT_TRUE(CopyFile(AnsiToWide(AnsiString("Q:\\") + c.name), AnsiToWide(AnsiString("Q:\\Ziel\\") + c.name), false))
        << c.name;
    EXPECT_EQ(ReadBytes(root + "/Ziel/" + c.name), c.bytes) << c.name;
  }
  // C: reaches the host root even with Mounts=0. /proc files report size 0, so only a copy that
  // reads until end of file gets any bytes.
  ASSERT_TRUE(CopyFile(WideString(u"C:\\proc\\self\\status"), WideString(u"Q:\\Ziel\\status"), false));
  // rfind with start position 0 can only match at index 0, so this checks that the copy starts
  // with "Name:".
  EXPECT_EQ(ReadBytes(root + "/Ziel/status").rfind("Name:", 0), 0u);
  // Known case-blind after the copies, with no folder read.
  const uint64_t reads = CaseBlindFolderReads();
  EXPECT_TRUE(FileExists(WideString(u"Q:\\Ziel\\GROSS.BIN")));
  EXPECT_EQ(CaseBlindFolderReads(), reads);
  // Another program adds a file; the folder's time differs from the one our copies left.
  WriteBytes(root + "/Ziel/Fremd.txt", "f");
  // Forcing a modification time far from now makes the folder's time differ from the recorded one
  // whatever the timestamp resolution is; element 0 is access time and element 1 is modification
  // time.
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (root + "/Ziel").c_str(), times, 0), 0);
  EXPECT_TRUE(FileExists(WideString(u"Q:\\Ziel\\FREMD.TXT")));
  // A name that is still missing is not reported as present.
  EXPECT_FALSE(FileExists(WideString(u"Q:\\Ziel\\FEHLT.TXT")));
}

// Copies of a folder's files one by one into another, as CopyFile makes them: every byte, mode
// and time kept, a target name there already in another case replaced (also one another program
// put there between two copies), nothing left under a temporary name, a missing source reported.
TEST_F(QDrive, FolderCopiesAreWholeAndReplaceANameOfAnyCase) {
  std::string big(200000, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i * 7 % 26);
  struct Case { const char* dir; const char* name; std::string bytes; mode_t mode; };
  // The 0444 source checks that a read-only file can be copied and keeps its mode. B.txt meets an
  // existing b.TXT in the target, and tief.txt goes through a subfolder.
  const Case cases[] = {{"", "a.txt", "eins", 0640}, {"", "B.txt", "neu", 0644}, {"", "ro.txt", "nur lesen", 0444},
                        {"", "leer.txt", "", 0600}, {"", "gross.bin", big, 0644}, {"", "c.txt", "drei", 0644},
                        {"Unter\\", "tief.txt", "unten", 0600}};
  std::filesystem::create_directories(root + "/Quelle/Unter");
  std::filesystem::create_directories(root + "/Ziel/Unter");
  // The old content is longer than "neu", so a replacement that was not truncated would leave a
  // tail behind.
  WriteBytes(root + "/Ziel/b.TXT", "alt und lang");
  for (const Case& c : cases) {
    // A non-empty dir stands for the subfolder, written with a backslash on the Windows side and
    // as "Unter/" on the host.
    const std::string host = root + "/Quelle/" + (*c.dir ? "Unter/" : "") + c.name;
    WriteBytes(host, c.bytes);
    ASSERT_EQ(chmod(host.c_str(), c.mode), 0);
    // A fixed modification time lets the checks below see whether the copy kept it.
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
  }
  // One TFolderCopy object serves every copy, so anything it remembers between calls must notice
  // C.TXT, which appears between two of them.
  TFolderCopy copies;
  for (const Case& c : cases) {
    const WideString dir = AnsiToWide(c.dir);
    // C.TXT appears after the earlier copies into this folder, so a name that differs only in case
    // shows up mid-sequence.
    if (std::string(c.name) == "c.txt") WriteBytes(root + "/Ziel/C.TXT", "fremd");  // another program's
    // The source folder is spelled QUELLE to check case-blind lookup of the source side.
    ASSERT_TRUE(copies.Copy(u"Q:\\QUELLE\\" + dir, u"Q:\\Ziel\\" + dir, AnsiToWide(c.name))) << c.name;
  }
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root + "/Ziel"))
    names.push_back(e.path().string().substr(root.size() + 6));
  std::sort(names.begin(), names.end());
  // Byte-order sort puts upper-case names first. The list holds no B.txt, c.txt or temporary name,
  // only the target names that already existed in another case.
  EXPECT_EQ(names, (std::vector<std::string>{"C.TXT", "Unter", "Unter/tief.txt", "a.txt", "b.TXT", "gross.bin",
                                             "leer.txt", "ro.txt"}));
  for (const Case& c : cases) {
    std::string target = root + "/Ziel/" + (*c.dir ? "Unter/" : "") + c.name;
    // The replacement keeps the name the target already had, so the bytes of B.txt are found in
    // b.TXT, and those of c.txt in C.TXT.
    if (std::string(c.name) == "B.txt") target = root + "/Ziel/b.TXT";
    if (std::string(c.name) == "c.txt") target = root + "/Ziel/C.TXT";
    EXPECT_EQ(ReadBytes(target), c.bytes) << c.name;
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0) << c.name;
    // The 07777 mask also covers the setuid, setgid and sticky bits, so the mode must match
    // exactly.
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
    EXPECT_EQ(st.st_mtime, 1000000000) << c.name;
  }
  // A missing source fails with ERROR_FILE_NOT_FOUND and creates nothing under the target name.
  EXPECT_FALSE(copies.Copy(u"Q:\\Quelle\\", u"Q:\\Ziel\\", u"fehlt.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(FileExists(WideString(u"Q:\\Ziel\\fehlt.txt")));
  // A pipe is refused, never opened (an open would wait for a writer).
  ASSERT_EQ(mkfifo((root + "/Quelle/rohr").c_str(), 0644), 0);
  // A FIFO source is rejected with ERROR_ACCESS_DENIED, and no target file is made.
  EXPECT_FALSE(copies.Copy(u"Q:\\Quelle\\", u"Q:\\Ziel\\", u"rohr"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(std::filesystem::exists(root + "/Ziel/rohr"));
}

TEST_F(QDrive, ListingOrderAttributesAndSkippedEntries) {
  WriteBytes(root + "/d/beta.txt", "12345");
  WriteBytes(root + "/d/Alpha.txt", "1");
  WriteBytes(root + "/d/alpha.txt", "22");
  WriteBytes(root + "/d/.hidden", "h");
  WriteBytes(root + "/d/ro.txt", "r");
  // A mode with no write bit is reported as FILE_ATTRIBUTE_READONLY.
  chmod((root + "/d/ro.txt").c_str(), 0444);
  mkdir((root + "/d/Sub").c_str(), 0755);
  mkdir((root + "/outside").c_str(), 0755);
  WriteBytes(root + "/outside/deep.txt", "deep");
  // Of the two links, the folder link, the dangling link and the pipe, the expected listing keeps
  // only linkfile; everything else in this group is left out.
  symlink((root + "/outside").c_str(), (root + "/d/linkdir").c_str());
  symlink((root + "/d/beta.txt").c_str(), (root + "/d/linkfile").c_str());
  symlink((root + "/nowhere").c_str(), (root + "/d/dangling").c_str());
  mkfifo((root + "/d/pipe").c_str(), 0644);

  auto l = List(u"Q:\\D\\*.*");
  // Entries are ordered case-blind after "." and "..": "Sub" follows "ro.txt", where byte order
  // would put it before every lower-case name.
  EXPECT_EQ(Names(l), (std::vector<std::string>{".", "..", ".hidden", "Alpha.txt", "alpha.txt", "beta.txt",
                                                "linkfile", "ro.txt", "Sub"}));
  ASSERT_EQ(l.size(), 9u);
  // The dot entries carry exactly the directory bit.
  EXPECT_EQ(l[0].Attr, FILE_ATTRIBUTE_DIRECTORY);
  // A leading dot makes a name hidden, and regular files always carry the archive bit.
  EXPECT_EQ(l[2].Attr, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(l[3].Attr, FILE_ATTRIBUTE_ARCHIVE);
  // Index 6 is linkfile, which reports the 5 bytes of beta.txt.
  EXPECT_EQ(l[6].Size, 5u);  // the link is listed as its target
  EXPECT_EQ(l[7].Attr, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(l[8].Attr, FILE_ATTRIBUTE_DIRECTORY);

  // No "." and ".." at the drive root; masks are case-blind.
  auto top = Names(List(u"Q:\\*"));
  EXPECT_EQ(top, (std::vector<std::string>{"d", "outside"}));
  EXPECT_EQ(Names(List(u"Q:\\d\\A*.TXT")), (std::vector<std::string>{"Alpha.txt", "alpha.txt"}));
  EXPECT_EQ(Names(List(u"Q:\\d\\?eta.*")), (std::vector<std::string>{"beta.txt"}));
  // A mask with no wildcard still matches case-blind and returns the stored name "Sub".
  EXPECT_EQ(Names(List(u"Q:\\d\\sub")), (std::vector<std::string>{"Sub"}));

  WIN32_FIND_DATAW fd;
  // An existing folder with no match gives ERROR_FILE_NOT_FOUND, while a missing folder gives
  // ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(FindFirstFileW(u"Q:\\d\\*.none", &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileW(u"Q:\\nothere\\*", &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // Closing an invalid handle fails instead of being ignored.
  EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));

  WIN32_FIND_DATAA fa;
  HANDLE h = FindFirstFileA("Q:\\D\\BETA.TXT", &fa);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The ANSI variant also returns the host's own spelling, not the spelling of the mask.
  EXPECT_STREQ(fa.cFileName, "beta.txt");
  FindClose(h);
}

// A drive without its carrier refuses new folders: nothing appears on the host, neither below
// a missing mount folder nor inside an empty one.
TEST_F(QDrive, NoFoldersOnADriveThatIsNotReady) {
  const std::string mount = root + "/cd";
  // The folder is created through Q:, so it exists but is empty when S is declared not ready on
  // top of it.
  ASSERT_TRUE(ForceDirectories(AnsiString("Q:\\cd")));
  std::string ini = testsupport::ScratchDir("drives") + "/notready.ini";
  // R points to a folder that is missing, and S to an existing folder marked Ready=0; both should
  // refuse folder creation.
  WriteBytes(ini, "[Host]\nMounts=0\n\n[R]\nPath=" + root + "/missing\nType=2\n\n[S]\nPath=" + mount +
                      "\nType=5\nReady=0\n");
  setenv("PELORIN_DRIVES", ini.c_str(), 1);
  ReloadDriveTable();
  for (const char* path : {"R:\\NEU\\SUB", "R:\\", "S:\\NEU\\SUB", "S:\\NEU"}) {
    SCOPED_TRACE(path);
    // Clearing the error first proves that each failing call sets ERROR_NOT_READY itself.
    SetLastError(0);
    EXPECT_FALSE(ForceDirectories(AnsiString(path)));
    EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
    EXPECT_FALSE(CreateDirectory(AnsiString(path)));
  }
  struct stat st;
  EXPECT_NE(stat((root + "/missing").c_str(), &st), 0);
  // Both spellings are checked, since a case-blind create could have used either one.
  EXPECT_NE(stat((mount + "/NEU").c_str(), &st), 0);
  EXPECT_NE(stat((mount + "/neu").c_str(), &st), 0);
  // A letter the table does not list (C: with the host's mounts off) is made on as before.
  const std::string host = testsupport::ScratchDir("unlisted");
  // The scratch folder is outside every listed drive, so WinPath gives it a C: path through the
  // host root.
  const AnsiString unlisted = WinPath(host) + "\\NEU\\SUB";
  ASSERT_EQ(unlisted.substr(0, 2), "C:");
  EXPECT_TRUE(ForceDirectories(unlisted));
  EXPECT_EQ(stat((host + "/NEU/SUB").c_str(), &st), 0);
  EXPECT_TRUE(CreateDirectory(WinPath(host) + "\\ZWEI"));
}

TEST_F(QDrive, FileOperations) {
  WriteBytes(root + "/src.txt", "data");
  chmod((root + "/src.txt").c_str(), 0640);
  // UnixTimeToFileTime turns seconds since the Unix epoch into a FILETIME; the value 1000000000 is
  // what stat reports later.
  FILETIME old = UnixTimeToFileTime(1000000000);
  ASSERT_TRUE(SetFileTimes(u"Q:\\src.txt", &old, &old));

  ASSERT_TRUE(ForceDirectories(AnsiString("Q:\\a\\b\\c")));
  EXPECT_TRUE(DirectoryExists(AnsiString("Q:\\A\\B\\C\\")));
  // Running it again on folders that already exist still succeeds.
  EXPECT_TRUE(ForceDirectories(AnsiString("Q:\\a\\b\\c")));
  // CreateDirectory makes only one level, and it fails both on an existing folder and on a missing
  // parent, each with its own error.
  EXPECT_FALSE(CreateDirectory(AnsiString("Q:\\a")));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectory(AnsiString("Q:\\x\\y")));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  // true here means fail if the target exists. The copy keeps the source mode 0640 and the
  // modification time set above.
  ASSERT_TRUE(CopyFile(AnsiString("Q:\\SRC.TXT"), AnsiString("Q:\\a\\copy.txt"), true));
  struct stat st;
  ASSERT_EQ(stat((root + "/a/copy.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(st.st_mtime, 1000000000);
  EXPECT_FALSE(CopyFile(AnsiString("Q:\\src.txt"), AnsiString("Q:\\a\\copy.txt"), true));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_FALSE(CopyFile(AnsiString("Q:\\none.txt"), AnsiString("Q:\\a\\x.txt"), false));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // A plain move never replaces a target; the target keeps "data" and the error is
  // ERROR_ALREADY_EXISTS.
  EXPECT_FALSE(MoveFile(AnsiString("Q:\\src.txt"), AnsiString("Q:\\a\\copy.txt")));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(ReadBytes(root + "/a/copy.txt"), "data");
  // MOVEFILE_REPLACE_EXISTING lets the move replace the existing target.
  ASSERT_TRUE(MoveFileEx(AnsiString("Q:\\src.txt"), AnsiString("Q:\\a\\copy.txt"), MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(FileExists(AnsiString("Q:\\src.txt")));
  ASSERT_TRUE(RenameFile(AnsiString("Q:\\a\\copy.txt"), AnsiString("Q:\\a\\Neu.txt")));
  EXPECT_EQ(GetFileSize64(AnsiString("Q:\\A\\NEU.TXT")), 4);
  // A folder has no file size and gives -1.
  EXPECT_EQ(GetFileSize64(AnsiString("Q:\\A")), -1);

  ASSERT_TRUE(SetFileAttributesA("Q:\\a\\Neu.txt", FILE_ATTRIBUTE_READONLY));
  // Only READONLY was set, but files always report ARCHIVE too.
  EXPECT_EQ(GetFileAttributesA("Q:\\a\\Neu.txt"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  // A read-only file cannot be deleted until the attribute is cleared.
  EXPECT_FALSE(DeleteFile(AnsiString("Q:\\a\\Neu.txt")));  // read-only
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(SetFileAttributesA("Q:\\a\\Neu.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFile(AnsiString("Q:\\a\\Neu.txt")));
  EXPECT_EQ(GetFileAttributesA("Q:\\a\\Neu.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(RemoveDirectory(AnsiString("Q:\\a")));  // not empty
  // c is empty, so it can be removed, while a still holds b.
  EXPECT_TRUE(RemoveDirectory(AnsiString("Q:\\a\\b\\c")));
}

TEST(FileTimes, DosDateTimeAndDateTime) {
  SYSTEMTIME st{};
  st.wYear = 2004;
  st.wMonth = 2;
  st.wDay = 29;
  st.wHour = 13;
  st.wMinute = 45;
  st.wSecond = 59;
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  WORD d = 0, t = 0;
  ASSERT_TRUE(FileTimeToDosDateTime(&ft, &d, &t));
  // Year minus 1980 goes in bits 9 and up, month in bits 5-8 and day in bits 0-4: 24<<9 + 2<<5 +
  // 29 = 12381.
  EXPECT_EQ(d, ((2004 - 1980) << 9) | (2 << 5) | 29);
  // Seconds are stored halved and truncated, so 59 becomes 29: 13<<11 + 45<<5 + 29 = 28093.
  EXPECT_EQ(t, (13 << 11) | (45 << 5) | 29);  // 2-second steps
  FILETIME back;
  ASSERT_TRUE(DosDateTimeToFileTime(d, t, &back));
  SYSTEMTIME st2;
  FileTimeToSystemTime(&back, &st2);
  // Halving lost one second on the way back, so 59 returns as 58.
  EXPECT_EQ(st2.wSecond, 58);
  EXPECT_EQ(st2.wDayOfWeek, 0);  // 29.2.2004 was a Sunday

  // DOS dates hold years 1980 to 2107 in 7 bits, so both years fall outside the range and the
  // conversion fails.
  for (int year : {1979, 2108}) {
    SYSTEMTIME o{};
    o.wYear = static_cast<WORD>(year);
    o.wMonth = 1;
    o.wDay = 1;
    FILETIME f;
    ASSERT_TRUE(SystemTimeToFileTime(&o, &f));
    EXPECT_FALSE(FileTimeToDosDateTime(&f, &d, &t)) << year;
  }
  st.wDay = 30;
  // Day 30 does not exist in February, so the conversion fails.
  EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));

  // 30.12.1899 is day 0; 1.1.1601 is day -109205; times before 1899 count away from zero.
  EXPECT_DOUBLE_EQ(FileTimeToDateTime(FILETIME{}), -109205.0);
  FILETIME noon = UnixTimeToFileTime(0 + 12 * 3600);
  // The Unix epoch is day 25569, so noon on that day is 25569.5.
  EXPECT_DOUBLE_EQ(FileTimeToDateTime(noon), 25569.5);
  EXPECT_EQ(FileTimeToU64(DateTimeToFileTime(25569.5)), FileTimeToU64(noon));
  // -2500000000 s lies before day 0 (day 0 is 2209161600 s before the Unix epoch), so the value is
  // negative; the round trip must still match to the tick.
  EXPECT_EQ(FileTimeToU64(DateTimeToFileTime(FileTimeToDateTime(UnixTimeToFileTime(-2500000000LL)))),
            FileTimeToU64(UnixTimeToFileTime(-2500000000LL)));
}

TEST(FileTimes, LocalTimeUsesTheOffsetOfThatInstant) {
  // TZ=Europe/Berlin: +1 h in January, +2 h in July.
  FILETIME winter = UnixTimeToFileTime(1704110400), summer = UnixTimeToFileTime(1719835200), lw, ls, back;
  ASSERT_TRUE(FileTimeToLocalFileTime(&winter, &lw));
  ASSERT_TRUE(FileTimeToLocalFileTime(&summer, &ls));
  // Each instant converts with the offset that applies at that instant, not with the offset in
  // force when the test runs.
  EXPECT_EQ(FileTimeToUnixTime(lw) - 1704110400, 3600);
  EXPECT_EQ(FileTimeToUnixTime(ls) - 1719835200, 7200);
  ASSERT_TRUE(LocalFileTimeToFileTime(&ls, &back));
  // Converting back subtracts the same offset and returns the exact original value.
  EXPECT_EQ(FileTimeToU64(back), FileTimeToU64(summer));
}

TEST(Environment, WindowsVariablesAndExpansion) {
  WideString home, drive, path, temp;
  ASSERT_TRUE(GetEnvVar(u"USERPROFILE", home));
  ASSERT_TRUE(GetEnvVar(u"homedrive", drive));
  ASSERT_TRUE(GetEnvVar(u"HOMEPATH", path));
  // USERPROFILE is assembled from HOMEDRIVE and HOMEPATH, and its host mapping is $HOME.
  EXPECT_EQ(drive + path, home);
  EXPECT_EQ(HostPathW(home), std::getenv("HOME"));
  ASSERT_TRUE(GetEnvVar(u"TEMP", temp));
  // TEMP is given in Windows form, so it holds no forward slash.
  EXPECT_EQ(temp.find(u'/'), WideString::npos);
  EXPECT_EQ(ExpandEnvironmentStringsW(WideString(u"%HOMEDRIVE%%HOMEPATH%\\x")), home + u"\\x");
  // An unknown variable is left as written, and so is a lone trailing %.
  EXPECT_EQ(ExpandEnvironmentStringsW(WideString(u"a%NIX_DA_XYZ%b%")), u"a%NIX_DA_XYZ%b%");
  // Without a closing %, "%TEMP" is not expanded.
  EXPECT_EQ(ExpandEnvironmentStringsA(AnsiString("100% %TEMP")), "100% %TEMP");
  char buf[4];
  // A 4-byte buffer is too small, so the call returns the size it would need, the terminating zero
  // included.
  DWORD need = ExpandEnvironmentStringsA("%HOMEDRIVE%\\abc", buf, sizeof buf);
  EXPECT_EQ(need, 7u);  // "C:\abc" + zero
  ASSERT_TRUE(SetEnvironmentVariableW(u"Pelorin_Test", u"wert"));
  // Names are matched case-blind: Pelorin_Test is found as PELORIN_TEST.
  EXPECT_EQ(ExpandEnvironmentStringsW(WideString(u"[%PELORIN_TEST%]")), u"[wert]");
}

TEST(TempFolder, PrivateAndExclusive) {
  std::string dir = PrivateTempDir();
  ASSERT_FALSE(dir.empty());
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Widening the mode by hand shows the next call sets it back to 0700 and still returns the same
  // path.
  chmod(dir.c_str(), 0755);
  EXPECT_EQ(PrivateTempDir(), dir);  // mode repaired
  stat(dir.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  WCHAR tp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, tp), 0u);
  // The Windows temp path ends in a backslash, which maps to a trailing "/".
  EXPECT_EQ(HostPathW(tp), dir + "/");
  WCHAR n1[MAX_PATH], n2[MAX_PATH];
  // With 0 as the unique number, each call creates a new file, so the two names differ and n1
  // exists.
  ASSERT_NE(GetTempFileNameW(tp, u"PPX", 0, n1), 0u);
  ASSERT_NE(GetTempFileNameW(tp, u"PP", 0, n2), 0u);
  EXPECT_NE(WideString(n1), WideString(n2));
  EXPECT_TRUE(FileExists(WideString(n1)));
  // The prefix follows the folder path directly: "PPX" starts at the index equal to the length of
  // tp.
  EXPECT_EQ(WideString(n1).find(u"PPX"), WideString(tp).size());

  std::string fixed = dir + "/fixed" + std::to_string(getpid()) + ".bin";
  // CreateFileExclusive returns a descriptor (>= 0) only if it created the file, so a second call
  // on the same path fails.
  int fd = CreateFileExclusive(fixed);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_LT(CreateFileExclusive(fixed), 0);
  std::string target = dir + "/target" + std::to_string(getpid());
  WriteBytes(target, "keep");
  std::string trap = dir + "/trap" + std::to_string(getpid());
  symlink(target.c_str(), trap.c_str());
  // A symlink in the place of the name is refused, and the file it points to keeps its bytes.
  EXPECT_LT(CreateFileExclusive(trap), 0);
  EXPECT_EQ(ReadBytes(target), "keep");

  EXPECT_TRUE(WriteFileAtomic(target, "new"));
  EXPECT_EQ(ReadBytes(target), "new");
  // A missing parent folder makes the atomic write fail.
  EXPECT_FALSE(WriteFileAtomic(dir + "/no/such/dir/x", "y"));
}

namespace {

// A cache folder of its own for one case of the private temp folder.
std::string FreshCacheHome() {
  const std::string cache = testsupport::ScratchDir("cache");
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  return cache;
}

// lstat looks at a link itself rather than its target, and a missing path gives 0, which no real
// entry here has.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

// Found with too wide a mode, the program's folder and its temp folder are ours and become
// 0700 before use; a link, a file or a folder that is not a real one of ours is never used.
TEST(TempFolder, WideModesAreMadePrivateAndForeignEntriesRefused) {
  struct Case {
    const char* name;
    // A mode of 0 means the folder is not created, so PrivateTempDir has to make it.
    mode_t pelorinMode, tempMode;  // 0: not there beforehand
  } cases[] = {
      {"nothing there", 0, 0},    {"both 0777", 0777, 0777},          {"temp 0755", 0700, 0755},
      {"temp 0701", 0700, 0701},  {"program folder 0770", 0770, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string cache = FreshCacheHome();
    const std::string own = cache + "/pelorin", temp = own + "/temp";
    if (c.pelorinMode) {
      ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
      ASSERT_EQ(chmod(own.c_str(), c.pelorinMode), 0);
    }
    if (c.tempMode) {
      ASSERT_EQ(mkdir(temp.c_str(), 0700), 0);
      ASSERT_EQ(chmod(temp.c_str(), c.tempMode), 0);
    }
    // Each case ends with both folders at exactly 0700 and the temp path returned.
    EXPECT_EQ(PrivateTempDir(), temp);
    EXPECT_EQ(ModeOf(own), 0700u);
    EXPECT_EQ(ModeOf(temp), 0700u);
  }

  // A link to a folder of ours, a file, a link in place of the program's folder.
  const std::string elsewhere = testsupport::ScratchDir("elsewhere");
  // A mode other than 0700 lets the check below show that nothing was changed through a link.
  chmod(elsewhere.c_str(), 0755);
  struct Foreign {
    const char* name;
    bool linkTemp, fileTemp, linkProgram;
  } foreign[] = {{"temp is a link", true, false, false},
                 {"temp is a file", false, true, false},
                 {"program folder is a link", false, false, true}};
  for (const Foreign& f : foreign) {
    SCOPED_TRACE(f.name);
    const std::string cache = FreshCacheHome();
    const std::string own = cache + "/pelorin", temp = own + "/temp";
    if (f.linkProgram) {
      ASSERT_EQ(symlink(elsewhere.c_str(), own.c_str()), 0);
    } else {
      ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
      if (f.linkTemp) {
        ASSERT_EQ(symlink(elsewhere.c_str(), temp.c_str()), 0);
      }
      if (f.fileTemp) WriteBytes(temp, "x");
    }
    // Clearing the error first makes sure the ERROR_ACCESS_DENIED below comes from this call.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(PrivateTempDir(), "");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    WCHAR tp[MAX_PATH];
    // GetTempPathW fails too, returning 0, when the private folder is refused.
    EXPECT_EQ(GetTempPathW(MAX_PATH, tp), 0u);
    EXPECT_EQ(ModeOf(elsewhere), 0755u);  // the link's target is left alone
    // Nothing may be created inside the link's target.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  }
}

// A folder owned by someone else is neither used nor changed. Needs root to make one.
TEST(TempFolder, FolderOfAnotherOwnerIsNotUsed) {
  // Handing a folder to another owner needs root, so other users skip.
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  // A uid other than root's; any owner other than the running user serves.
  const uid_t other = 65534;
  for (bool programFolder : {false, true}) {
    SCOPED_TRACE(programFolder ? "program folder" : "temp folder");
    const std::string cache = FreshCacheHome();
    const std::string own = cache + "/pelorin", temp = own + "/temp";
    ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(temp.c_str(), 0700), 0);
    const std::string& theirs = programFolder ? own : temp;
    ASSERT_EQ(chown(theirs.c_str(), other, other), 0);
    // A wide mode is set so that a change made by PrivateTempDir would show.
    chmod(theirs.c_str(), 0777);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(PrivateTempDir(), "");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // The foreign folder keeps both its mode and its owner.
    EXPECT_EQ(ModeOf(theirs), 0777u);
    struct stat st {};
    ASSERT_EQ(lstat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, other);
  }
}

// Both ways of replacing a file: a given mode is set exactly, otherwise the old one is kept;
// a link stays and its target gets the bytes; nothing is left behind on failure.
TEST(AtomicWrite, ModesLinksAndFailures) {
  std::string dir = testsupport::ScratchDir("atomic");
  // stat follows links, so through a link it reports the target's mode; a missing path gives -1.
  auto modeOf = [](const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  };
  std::string f = dir + "/f";
  WriteBytes(f, "old");
  chmod(f.c_str(), 0640);
  std::string err;
  // With no mode given, the replacement keeps the old file's 0640.
  ASSERT_TRUE(WriteFileAtomic(f, "kept", &err)) << err;
  EXPECT_EQ(modeOf(f), 0640);
  ASSERT_TRUE(WriteFileAtomic(f, "private", 0600));
  EXPECT_EQ(modeOf(f), 0600);
  EXPECT_EQ(ReadBytes(f), "private");
  // A new file gets the given mode exactly, as 0755 is checked below.
  ASSERT_TRUE(WriteFileAtomic(dir + "/script", "#!/bin/sh\n", 0755));
  EXPECT_EQ(modeOf(dir + "/script"), 0755);

  std::string link = dir + "/link";
  ASSERT_EQ(symlink(f.c_str(), link.c_str()), 0);
  ASSERT_TRUE(WriteFileAtomic(link, "through", 0600));
  // Both overloads write through a link: it stays a link and its target f receives the bytes.
  ASSERT_TRUE(WriteFileAtomic(link, "again", &err)) << err;
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadBytes(f), "again");

  SetLastError(ERROR_SUCCESS);
  // WriteFileAtomicEx reports CreateFailed when the folder is missing, and also sets the last
  // error and the message.
  EXPECT_EQ(WriteFileAtomicEx(dir + "/none/x", "y", &err, 0644), AtomicWriteResult::CreateFailed);
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(WriteFileAtomic(dir, "y", 0644));  // a folder is never replaced
  std::vector<std::string> left;
  // Only the three names written above remain, so no temporary file survives a failure.
  for (const auto& e : std::filesystem::directory_iterator(dir)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"f", "link", "script"}));
}

TEST(HostDrives, RootListingStaysOnTheRootFileSystem) {
  // With the variable unset, the table comes from the host's mounts, and C: is the host root.
  unsetenv("PELORIN_DRIVES");
  ReloadDriveTable();
  // Bit 2 is C.
  EXPECT_TRUE(GetLogicalDrives() & (1u << 2));  // C:
  EXPECT_EQ(HostPathW(u"C:\\"), "/");
  auto names = Names(List(u"C:\\*"));
  // The root listing of C: leaves out the proc and sys folders.
  for (const char* virt : {"proc", "sys"})
    EXPECT_EQ(std::count(names.begin(), names.end(), virt), 0) << virt;
  // The table lists no proc or sysfs mount as a drive.
  for (auto& d : DriveTable()) {
    EXPECT_NE(d.Root, "/proc");
    EXPECT_NE(d.FsType, "proc");
    EXPECT_NE(d.FsType, "sysfs");
  }
}

// Carriers mounted and unmounted while this process runs, with the host's mounts on.
class LiveMounts : public ::testing::Test {
 protected:
  // With PELORIN_DRIVES unset, the host's mounts feed the table, so carriers mounted during the
  // test can get letters.
  void SetUp() override {
    unsetenv("PELORIN_DRIVES");
    ReloadDriveTable();
  }
  void TearDown() override {
    // A default DriveDeviceSource undoes any source a test set, before the table is reloaded.
    SetDriveDeviceSource(DriveDeviceSource{});
    ReloadDriveTable();
  }
  // Finds the letter whose root is exactly this host folder, or 0 when no drive has it.
  static char LetterOf(const std::string& root) {
    for (auto& d : DriveTable())
      if (d.Root == root) return d.Letter;
    return 0;
  }
  static WideString RootOf(char letter) { return WideString{static_cast<char16_t>(letter), u':', u'\\'}; }
  // The drive table of a second run of the program, "L<TAB>root" lines.
  static std::string NextRun(const std::string& diskLinks = "") {
    char buf[4096] = {};
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string exe(buf, n > 0 ? static_cast<size_t>(n) : 0);
    std::string helper = exe.substr(0, exe.rfind('/')) + "/platform_system_drive_helper";
    EXPECT_EQ(access(helper.c_str(), X_OK), 0) << helper;
    return testsupport::Shell("'" + helper + "'" + (diskLinks.empty() ? "" : " '" + diskLinks + "'"));
  }
};

// A stick plugged in now gets a letter at once; unplugged, the letter goes; another carrier does
// not take it, and the stick plugged in again has it back, here and in the next run.
TEST_F(LiveMounts, ACarrierMountedNowHasALetterThatComesBackWithIt) {
  const std::string a = testsupport::ScratchDir("stick-a"), b = testsupport::ScratchDir("stick-b");
  // Other processes may mount beside this one: only the stick's own letter is looked at.
  ASSERT_EQ(LetterOf(a), 0);
  testsupport::TestMount ma, mb;
  std::string why;
  // Mounting may be refused to this user, so the test skips instead of failing.
  if (!ma.Tmpfs(a, why)) GTEST_SKIP() << why;
  WriteBytes(a + "/urlaub.jpg", "bild");
  const char la = LetterOf(a);
  ASSERT_NE(la, 0) << "a carrier mounted while the program runs has no letter";
  EXPECT_TRUE(GetLogicalDrives() & (1u << (la - 'A')));
  // A tmpfs carrier is reported as DRIVE_RAMDISK.
  EXPECT_EQ(GetDriveTypeW(RootOf(la).c_str()), DRIVE_RAMDISK);
  EXPECT_EQ(Names(List(RootOf(la) + u"*")), std::vector<std::string>{"urlaub.jpg"});
  EXPECT_EQ(WinPathW(a + "/urlaub.jpg"), RootOf(la) + u"urlaub.jpg");
  // The new drive resolves names case-blind like any other.
  EXPECT_EQ(ReadBytes(HostPathW(RootOf(la) + u"URLAUB.JPG")), "bild");

  ma.Unmount();
  // Once unmounted, the letter leaves the drive mask, and the same host path maps through C:
  // again.
  EXPECT_FALSE(GetLogicalDrives() & (1u << (la - 'A')));
  EXPECT_EQ(GetDriveTypeW(RootOf(la).c_str()), DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(WinPathW(a + "/urlaub.jpg").substr(0, 3), u"C:\\");

  ASSERT_TRUE(mb.Tmpfs(b, why)) << why;
  const char lb = LetterOf(b);
  ASSERT_NE(lb, 0);
  // The second carrier gets a letter other than the one kept for the first.
  EXPECT_NE(lb, la);
  ASSERT_TRUE(ma.Tmpfs(a, why)) << why;
  // Remounted, the first carrier gets its old letter back, and the second keeps its own.
  EXPECT_EQ(LetterOf(a), la);
  EXPECT_EQ(LetterOf(b), lb);

  // The helper's table must pair each letter with its root on a line of its own.
  const std::string next = NextRun();
  EXPECT_NE(next.find(std::string(1, la) + "\t" + a + "\n"), std::string::npos) << next;
  EXPECT_NE(next.find(std::string(1, lb) + "\t" + b + "\n"), std::string::npos) << next;
  // The next run after a carrier came while the other was away keeps both letters too.
  mb.Unmount();
  ma.Unmount();
  // Mounted in reverse order, the carriers still keep their letters in the next run.
  ASSERT_TRUE(mb.Tmpfs(b, why)) << why;
  ASSERT_TRUE(ma.Tmpfs(a, why)) << why;
  const std::string later = NextRun();
  EXPECT_NE(later.find(std::string(1, la) + "\t" + a + "\n"), std::string::npos) << later;
  EXPECT_NE(later.find(std::string(1, lb) + "\t" + b + "\n"), std::string::npos) << later;
}

// A carrier is known by its file system's UUID: mounted at another place it keeps its letter and
// its volume facts, in this run and in the next.
TEST_F(LiveMounts, ACarrierKeepsItsLetterByItsUuidWhereverItIsMounted) {
  const std::string image = testsupport::ScratchDir("image") + "/stick.img";
  testsupport::TestMount stick, other;
  std::string why;
  const std::string uuid = "1234abcd-5678-4def-9012-3456789abcde";
  // The ext2 image carries the label and UUID that the drive facts are read from. Attach puts it
  // on a loop device, and failure at either step skips the test.
  if (!testsupport::TestMount::MakeExt2Image(image, "URLAUB", uuid, why) || !stick.Attach(image, why))
    GTEST_SKIP() << why;
  // The device source tells the table this device's label and UUID; the last argument is true only
  // in the optical case below.
  const DriveDeviceSource source = testsupport::DeviceFacts(stick.Device(), "URLAUB", uuid, false);
  SetDriveDeviceSource(source);

  const std::string first = testsupport::ScratchDir("media-urlaub"), second = testsupport::ScratchDir("media-2");
  if (!stick.MountDevice("ext2", first, why)) GTEST_SKIP() << why;
  const char letter = LetterOf(first);
  ASSERT_NE(letter, 0);
  WCHAR label[64] = {};
  DWORD serial = 0;
  ASSERT_TRUE(GetVolumeInformationW(RootOf(letter).c_str(), label, 64, &serial, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(WideString(label), u"URLAUB");
  // The serial is taken from the first eight hex digits of the UUID, "1234abcd".
  EXPECT_EQ(serial, 0x1234ABCDu);
  stick.Unmount();
  // Another carrier comes first now, at the place the stick had.
  ASSERT_TRUE(other.Tmpfs(first, why)) << why;
  // A different carrier now mounted at the stick's old place does not inherit its letter.
  EXPECT_NE(LetterOf(first), letter);
  ASSERT_TRUE(stick.MountDevice("ext2", second, why)) << why;
  // The stick, now mounted elsewhere, is recognised by its UUID and gets its letter back.
  EXPECT_EQ(LetterOf(second), letter);
  // The helper gets the same DiskLinks, so the next run sees the same device facts.
  const std::string next = NextRun(source.DiskLinks);
  EXPECT_NE(next.find(std::string(1, letter) + "\t" + second + "\n"), std::string::npos) << next;
}

// An optical drive has its letter with or without a disc: empty, it is "not ready" and reaches
// nothing on the host; once the desktop has mounted the disc, the same letter reads it. The
// drive is a loop device named as the optical drive: the only part not real here.
TEST_F(LiveMounts, AnOpticalDriveKeepsItsLetterAndIsNotReadyWithoutADisc) {
  const std::string image = testsupport::ScratchDir("disc") + "/disc.img";
  const std::string uuid = "0badc0de-1111-4222-8333-444455556666";
  testsupport::TestMount drive;
  std::string why;
  if (!testsupport::TestMount::MakeExt2Image(image, "FERIEN", uuid, why) || !drive.Attach(image, why))
    GTEST_SKIP() << why;
  const std::string device = drive.Device();
  // An empty UUID and true mark the device as an optical drive.
  SetDriveDeviceSource(testsupport::DeviceFacts(device, "FERIEN", "", true));

  // Looks the drive up by device, not by root, because without a disc there is no mount root; '\0'
  // means no entry.
  auto letterOfDevice = [&] {
    for (auto& d : DriveTable())
      if (d.Device == device) return d.Letter;
    return '\0';
  };
  const char letter = letterOfDevice();
  ASSERT_NE(letter, 0) << "an optical drive without a disc has no letter";
  const WideString root = RootOf(letter);
  // Every check for a drive that is listed but empty: present in the mask and of type CD-ROM, with
  // no volume facts, no free space, no host path, an empty listing, yet still tied to its device.
  auto notReady = [&] {
    EXPECT_TRUE(GetLogicalDrives() & (1u << (letter - 'A')));
    EXPECT_EQ(GetDriveTypeW(root.c_str()), DRIVE_CDROM);
    EXPECT_FALSE(DriveReady(letter));
    WCHAR label[64] = {};
    EXPECT_FALSE(GetVolumeInformationW(root.c_str(), label, 64, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
    uint64_t total = 0;
    EXPECT_FALSE(GetDiskFreeSpaceExW(root.c_str(), nullptr, &total, nullptr));
    EXPECT_EQ(HostPathW(root + u"x.txt"), "");
    EXPECT_TRUE(List(root + u"*").empty());
    EXPECT_EQ(DriveDevice(letter), device);
  };
  notReady();

  const std::string media = testsupport::ScratchDir("media-ferien");
  // Mounting the disc may be refused, which skips the test.
  if (!drive.MountDevice("ext2", media, why)) GTEST_SKIP() << why;
  WriteBytes(media + "/bild.jpg", "bild");
  // Mounting the disc does not change the letter.
  EXPECT_EQ(letterOfDevice(), letter);
  EXPECT_TRUE(DriveReady(letter));
  WCHAR label[64] = {};
  ASSERT_TRUE(GetVolumeInformationW(root.c_str(), label, 64, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(WideString(label), u"FERIEN");
  EXPECT_EQ(ReadBytes(HostPathW(root + u"bild.jpg")), "bild");

  // After unmounting, the letter stays and the drive is back to not ready.
  drive.Unmount();
  EXPECT_EQ(letterOfDevice(), letter);
  notReady();
}
