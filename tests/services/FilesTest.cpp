/*
 * Tests the file and path helpers: wildcard mask matching in wide and 8-bit forms, path
 * normalising and name cleaning, byte-size text, and the drive-letter layer. The QDrive fixture
 * writes a drive table file, points an environment variable at it and reloads the table. Q: then
 * maps to a scratch folder with fixed label, serial, type and space figures, and R: to a folder
 * that does not exist. TearDown unsets the variable and reloads, so later tests see the host table
 * again. The tray and beep hooks are replaced by callbacks that record their arguments.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/system/Drives.h"
#include "platform/system/Files.h"
#include "platform/system/Paths.h"
#include "platform/system/Shell.h"
#include "platform/system/SysInfo.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_files.h"
#include "tests/support/TestSupport.h"

using testsupport::WriteBytes;

// Matching ignores case and splits mask and name at the last ".", matching each part on its own. A
// name without an extension still matches "*.*" and "abc.*".
TEST(MatchFileMask, Table) {
  struct Case {
    const char16_t* mask;
    const char16_t* name;
    bool match;
  };
  const Case cases[] = {
      {u"*.*", u"readme.txt", true},
      {u"*.*", u"README", true},  // a name without extension
      {u"*.txt", u"readme.TXT", true},
      {u"*.txt", u"readme.doc", false},
      {u"abc.*", u"ABC", true},
      {u"abc.*", u"abcd.txt", false},
      {u"*", u"anything.at.all", true},
      {u"*", u"..", false},  // ".." never matches
      {u"*.*", u"..", false},
      {u"a*c.txt", u"ABBBC.TXT", true},
      {u"a*c.txt", u"ABC.TXT", true},
      {u"a*c.txt", u"ABBD.TXT", false},
      {u"a*c.txt", u"AC.TXT", false},  // a name part shorter than the mask part is not lined up
      {u"?.txt", u"A.TXT", true},
      {u"?.txt", u".TXT", true},  // a "?" where the name part has ended matches
      {u"?.txt", u"AB.TXT", false},
      {u"*.t?t", u"x.TXT", true},
      {u"*.tar.gz", u"a.tar.gz", true},  // split at the last "."
      {u"*.gz", u"a.tar.gz", true},
      {u"  *.txt  ", u" a.txt ", true},   // both trimmed
      {u"", u"a.txt", false},
      {u"*.*", u"", false},
      {u"ä*.txt", u"Äpfel.TXT", true},  // case-blind beyond ASCII
  };
  // The pair is streamed as UTF-8 so a failing row is named.
  for (const Case& c : cases)
    EXPECT_EQ(MatchFileMask(std::u16string_view(c.mask), std::u16string_view(c.name)), c.match)
        << WideToUtf8(c.mask) << " / " << WideToUtf8(c.name);
}

TEST(MatchFileMask, ListsAndEightBitForms) {
  EXPECT_TRUE(MatchFileMasks(u"*.doc;*.txt", u"a.TXT"));
  EXPECT_TRUE(MatchFileMasks(u"*.doc;*.txt;", u"b.doc"));
  EXPECT_FALSE(MatchFileMasks(u"*.doc;*.txt", u"a.pdf"));
  // An empty mask in the list matches nothing.
  EXPECT_FALSE(MatchFileMasks(u"*.doc;;*.txt", u"a.pdf"));
  EXPECT_FALSE(MatchFileMasks(u";", u"a.pdf"));
  EXPECT_FALSE(MatchFileMasks(u"", u"a.pdf"));
  // 1252 text with its own case rules.
  EXPECT_TRUE(MatchFileMask(std::string_view(A("*.jpg")), std::string_view(A("ÜBER.JPG"))));
  EXPECT_TRUE(MatchFileMask(std::string_view(A("über.*")), std::string_view(A("ÜBER.JPG"))));
  // The narrow string_view overloads take 8-bit text and accept mask lists too.
  EXPECT_TRUE(MatchFileMasks(std::string_view("*.zip;*.arj"), std::string_view("DATA.ARJ")));
  // The plain matcher is case-sensitive.
  EXPECT_TRUE(MatchWildcard(u"a*c", u"abbc"));
  EXPECT_FALSE(MatchWildcard(u"a*c", u"ABBC"));
  EXPECT_TRUE(MatchWildcard(u"abc", u"abc"));
  // A trailing "*" may match nothing. Without a wildcard the whole name must match, so "ab" fails
  // on "abc".
  EXPECT_TRUE(MatchWildcard(u"ab*", u"ab"));
  EXPECT_FALSE(MatchWildcard(u"ab", u"abc"));
  // Long names are handled whole.
  const WideString longName(400, u'x');
  EXPECT_TRUE(MatchFileMask(u"x*x.*", longName));
  EXPECT_FALSE(MatchFileMask(u"x*y.*", longName));
}

TEST(PathHelpers, NormalizeDirAndNames) {
  // The drive letter is made upper case and a trailing backslash added; the rest keeps its case.
  EXPECT_EQ(NormalizeDir(u"c:\\temp"), u"C:\\temp\\");
  EXPECT_EQ(NormalizeDir(u"  d:\\Fotos\\  "), u"D:\\Fotos\\");
  EXPECT_EQ(NormalizeDir(u"C:"), u"C:");  // two characters stay
  EXPECT_EQ(NormalizeDir(u"c:\\"), u"C:\\");
  EXPECT_EQ(NormalizeDir(u""), u"");
  // UNC paths also get the trailing backslash.
  EXPECT_EQ(NormalizeDir(u"\\\\server\\share"), u"\\\\server\\share\\");
  WideString temp;
  ASSERT_TRUE(GetEnvVar(u"TEMP", temp));
  // The environment reference is expanded before normalising; only the drive part, the first three
  // characters, must agree with TEMP.
  const WideString t = NormalizeDir(u"%TEMP%");
  EXPECT_EQ(t.find(u'%'), WideString::npos);
  EXPECT_EQ(t.back(), u'\\');
  EXPECT_EQ(t.substr(0, 3), temp.substr(0, 3));
  // An unknown variable is left as written, percent signs included.
  EXPECT_EQ(ExpandEnvVars(u"%GIBT_ES_NICHT_42%\\x"), u"%GIBT_ES_NICHT_42%\\x");
  EXPECT_EQ(ExpandEnvVars(AnsiString("ohne")), "ohne");

  EXPECT_EQ(ExtractFileNameW(u"C:\\FOTOS\\bild.jpg"), u"bild.jpg");
  EXPECT_EQ(ExtractFileNameW(u"C:\\FOTOS\\"), u"");
  EXPECT_EQ(ExtractFileNameW(u"bild.jpg"), u"bild.jpg");

  // With an empty replacement, backslash, slash, colon, star, question mark, quote, angle
  // brackets, pipe and tab are all dropped.
  EXPECT_EQ(CleanFileName(u"a\\b/c:d*e?f\"g<h>i|j\tk", u""), u"abcdefghijk");
  // With "_-" given, both the colon and the slash became "_".
  EXPECT_EQ(CleanFileName(u"Bericht: 3/4", u"_-"), u"Bericht_ 3_4");
}

TEST(PathHelpers, FormatByteSize) {
  EXPECT_EQ(FormatByteSize(0), "0 Byte");
  // Below ten million the size stays in bytes with dot grouping. From 10,000,000 it is whole
  // MByte: 1234567890123 / 1,000,000 = 1234567.89, shown as 1.234.567.
  EXPECT_EQ(FormatByteSize(9999999), "9.999.999 Byte");
  EXPECT_EQ(FormatByteSize(10000000), "10 MByte");
  EXPECT_EQ(FormatByteSize(1234567890123), "1.234.567 MByte");
}

namespace {

// Q: is a fixture folder with fixed volume facts; R: a drive whose folder is missing.
class QDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testsupport::ScratchDir("qdrive");
    const std::string ini = testsupport::ScratchDir("drives") + "/drives.ini";
    // Drive table in ini form. Q gets a path plus label, type, serial, free, size and device. R
    // gets only a path and a type, and its folder is never created.
    WriteBytes(ini, "[Host]\nMounts=0\n\n[Q]\nPath=" + root +
                        "\nLabel=URLAUB\nType=5\nSerial=0x1A2B3C4D\nFree=1000\nSize=5000\nDevice=/dev/sr9\n"
                        "[R]\nPath=" + root + "/missing\nType=2\n");
    setenv("PELORIN_DRIVES", ini.c_str(), 1);
    // Both the table and the path cache are reset after setenv, so no earlier lookup lingers into
    // this test.
    ReloadDriveTable();
    ClearPathCache();
    mkdir((root + "/Fotos").c_str(), 0755);
    mkdir((root + "/Leer").c_str(), 0755);
    WriteBytes(root + "/Fotos/bild.jpg", std::string(1234, 'x'));
    WriteBytes(root + "/Fotos/liesmich.txt", "hallo");
    // Read-only so the search record and IsReadOnlyFile see the attribute; TearDown makes it
    // writable again so the scratch folder can be reused.
    chmod((root + "/Fotos/liesmich.txt").c_str(), 0444);
    // 3.7.2005 09:05:08 local (summer time) = 07:05:08 UTC.
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = 1120374308;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    // Sets both access and modification times; the checks expect 09:05:08, an even second.
    utimensat(AT_FDCWD, (root + "/Fotos/bild.jpg").c_str(), times, 0);
  }
  void TearDown() override {
    chmod((root + "/Fotos/liesmich.txt").c_str(), 0644);
    unsetenv("PELORIN_DRIVES");
    ReloadDriveTable();
  }
  std::string root;
};

}  // namespace

TEST_F(QDrive, SearchRecordFields) {
  TSearchRecW rec;
  std::vector<WideString> names;
  // The mask says FOTOS while the folder is Fotos, so lookups through Q: ignore case.
  ASSERT_TRUE(FindFirstW(u"Q:\\FOTOS\\*.*", rec));
  do {
    names.push_back(rec.Name);
    if (rec.Name == u"bild.jpg") {
      EXPECT_EQ(rec.Size, 1234);
      EXPECT_EQ(rec.Attr & FILE_ATTRIBUTE_DIRECTORY, 0u);
      EXPECT_EQ(FormatDateTimeMode(14, rec.Time), "03.07.2005 09:05:08");
    }
    if (rec.Name == u"liesmich.txt") {
      EXPECT_NE(rec.Attr & FILE_ATTRIBUTE_READONLY, 0u);
    }
    if (rec.Name == u".") {
      EXPECT_NE(rec.Attr & FILE_ATTRIBUTE_DIRECTORY, 0u);
    }
  } while (FindNextW(rec));
  FindCloseW(rec);
  EXPECT_EQ(rec.FindHandle, INVALID_HANDLE_VALUE);
  // The test relies on "." and ".." coming first, then the files in this order.
  EXPECT_EQ(names, (std::vector<WideString>{u".", u"..", u"bild.jpg", u"liesmich.txt"}));

  // A failed start leaves the handle invalid, and closing it is harmless.
  EXPECT_FALSE(FindFirstW(u"Q:\\FOTOS\\*.gif", rec));
  EXPECT_EQ(rec.FindHandle, INVALID_HANDLE_VALUE);
  FindCloseW(rec);
  // After a close, FindNextW returns false.
  EXPECT_FALSE(FindNextW(rec));
}

TEST_F(QDrive, FileFacts) {
  EXPECT_EQ(FindFirstName(u"Q:\\Fotos\\*.JPG"), u"bild.jpg");
  EXPECT_EQ(FindFirstName(u"Q:\\Fotos\\*.gif"), u"");
  EXPECT_TRUE(IsReadOnlyFile(u"Q:\\Fotos\\LIESMICH.TXT"));
  EXPECT_FALSE(IsReadOnlyFile(u"Q:\\Fotos\\bild.jpg"));
  EXPECT_FALSE(IsReadOnlyFile(u"Q:\\Fotos\\fehlt.txt"));
  EXPECT_EQ(FileSize64(u"Q:\\Fotos\\bild.jpg"), 1234);
  // A missing file gives -1 here and from GetFileDate, and "" from FindFirstName.
  EXPECT_EQ(FileSize64(u"Q:\\Fotos\\fehlt.txt"), -1);
  EXPECT_EQ(FormatDateTimeMode(14, GetFileDate(u"Q:\\Fotos\\bild.jpg", true)), "03.07.2005 09:05:08");
  // With false, only a positive value is checked; the local-time form is the one compared exactly.
  EXPECT_GT(GetFileDate(u"Q:\\Fotos\\bild.jpg", false), 0);
  EXPECT_EQ(GetFileDate(u"Q:\\Fotos\\fehlt.txt", true), -1);
}

TEST_F(QDrive, PathExistsOnRootsFoldersAndMissingDrives) {
  EXPECT_TRUE(PathExists(u"Q:\\"));
  EXPECT_TRUE(PathExists(u"q:"));
  // A bare letter, with or without a colon, names the drive root.
  EXPECT_TRUE(PathExists(u"Q"));
  EXPECT_FALSE(PathExists(u"R:\\"));  // folder missing: not ready
  EXPECT_FALSE(PathExists(u"1:\\"));
  EXPECT_FALSE(PathExists(u""));
  EXPECT_TRUE(PathExists(u"Q:\\Fotos"));
  EXPECT_TRUE(PathExists(u"Q:\\FOTOS\\"));
  EXPECT_TRUE(PathExists(u"Q:\\Leer"));  // an empty folder still lists "." and ".."
  EXPECT_FALSE(PathExists(u"Q:\\Fehlt"));
  EXPECT_FALSE(PathExists(u"R:\\Fotos"));
}

TEST_F(QDrive, ForceDir) {
  // An empty path counts as success without making anything.
  EXPECT_TRUE(ForceDir(u""));
  // The file part is dropped, the folders are made with their parents.
  EXPECT_TRUE(ForceDir(u"Q:\\Neu\\Unter\\datei.txt"));
  EXPECT_TRUE(DirectoryExists(WideString(u"Q:\\Neu\\Unter")));
  EXPECT_FALSE(DirectoryExists(WideString(u"Q:\\Neu\\Unter\\datei.txt")));
  EXPECT_TRUE(ForceDir(u"Q:\\Neu2\\"));
  EXPECT_TRUE(DirectoryExists(WideString(u"Q:\\Neu2")));
  // A root and a folder that already exists both succeed.
  EXPECT_TRUE(ForceDir(u"Q:\\"));
  EXPECT_TRUE(ForceDir(u"Q:\\Fotos\\"));  // exists already
}

TEST_F(QDrive, VolumeFacts) {
  EXPECT_EQ(GetVolumeLabel(u"Q"), u"URLAUB");
  EXPECT_EQ(GetVolumeLabel(u"q:\\Fotos\\"), u"URLAUB");
  EXPECT_EQ(GetVolumeLabel(u"R"), u"");
  EXPECT_EQ(GetVolumeLabel(u""), u"");
  // The serial is shown as two four-digit hex groups joined by a dash; R: has none, so "-".
  EXPECT_EQ(GetVolumeSerialText(u"Q:\\"), "1A2B-3C4D");
  EXPECT_EQ(GetVolumeSerialText(u"R:\\"), "-");
  EXPECT_EQ(GetDriveTypeOf(u'Q'), 5);
  EXPECT_EQ(GetDriveTypeOf(u'R'), 2);
  // A letter missing from the table gives type 1.
  EXPECT_EQ(GetDriveTypeOf(u'S'), 1);
  EXPECT_EQ(DiskFreeBytes(u"Q:\\"), 1000);
  EXPECT_EQ(DiskFreeBytes(u"q"), 1000);
  // R: has no space figures and no folder, so -1, the same as an empty path.
  EXPECT_EQ(DiskFreeBytes(u"R:\\"), -1);
  EXPECT_EQ(DiskFreeBytes(u""), -1);
}

TEST_F(QDrive, TrayAndBeep) {
  std::vector<std::string> calls;
  SetCDTrayHook([&](const std::string& device, bool open) {
    calls.push_back(device + (open ? " auf" : " zu"));
    return true;
  });
  // Three calls but two hook calls: the empty path never reaches the hook.
  DiscTrayDoor(u"q:\\", true);
  DiscTrayDoor(u"Q", false);
  DiscTrayDoor(u"", true);
  SetCDTrayHook(nullptr);
  EXPECT_EQ(calls.size(), 2u);

  std::vector<std::pair<DWORD, DWORD>> beeps;
  SetBeepHook([&](DWORD f, DWORD ms) { beeps.emplace_back(f, ms); });
  ShortBeep();
  SetBeepHook(nullptr);
  ASSERT_EQ(beeps.size(), 1u);
  // ShortBeep asks for a single tone: 1000 for the first argument, 20 ms for the second.
  EXPECT_EQ(beeps[0], (std::pair<DWORD, DWORD>(1000, 20)));
}

TEST(SpecialFolders, TempAndShellFolders) {
  const WideString temp = GetTempDir();
  // Longer than a bare root such as "C:\", so the check fails on an empty or root-only result.
  ASSERT_GT(temp.size(), 3u);
  EXPECT_EQ(temp.back(), u'\\');
  EXPECT_TRUE(DirectoryExists(temp));
  const WideString docs = GetSpecialFolder(CSIDL_PERSONAL);
  ASSERT_FALSE(docs.empty());
  EXPECT_EQ(docs.back(), u'\\');
  EXPECT_TRUE(DirectoryExists(docs));
  // An unknown folder id yields "".
  EXPECT_EQ(GetSpecialFolder(0x7777), u"");
}
