/*
 * Tests the logging service and some system-fact formatters. The LogTest fixture resets
 * ProgrammInfo, the log state and Terminating before and after each test, and points the data
 * folder at a scratch directory under the all-upper-case name "ABC", so the log file is Abc.log
 * there. Tests check line indenting, label padding, file naming, trimming of the in-memory list by
 * character count, file output, and refusal of symlinks and FIFOs. FileSizeLimit imitates a full
 * disk by lowering RLIMIT_FSIZE, so appends past the limit fail and the tests can check that the
 * old log text survives and the failure is noted once.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>

#include "platform/classes/Classes.h"
#include "platform/system/HostFile.h"
#include "platform/system/Paths.h"
#include "platform/system/Process.h"
#include "platform/system/SysInfo.h"
#include "services/Utili2_log.h"
#include "services/Utili2_start.h"
#include "tests/support/TestSupport.h"

namespace {

// A fresh log state writing to a scratch data folder.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgrammInfo.Reset();
    ResetLogState();
    Terminating = false;
    host_ = testsupport::ScratchDir("log");
    // The path is in Windows form with a trailing backslash, the form LogFileNameFor expects for
    // its folder argument.
    ProgrammInfo.DataDir = WinPath(host_) + "\\";
    ProgrammInfo.Name = "ABC";
  }
  void TearDown() override {
    ProgrammInfo.Reset();
    ResetLogState();
    Terminating = false;
  }
  std::vector<AnsiString> Lines() const {
    std::vector<AnsiString> out;
    if (ProgrammInfo.LogList)
      for (int i = 0; i < ProgrammInfo.LogList->Count(); ++i) out.push_back((*ProgrammInfo.LogList)[i]);
    return out;
  }
  // "ABC" is all upper case, so the file name is capitalised to Abc, as the LogFileName cases
  // show.
  std::string LogFileHost() const { return host_ + "/Abc.log"; }
  std::string host_;
};

// A full disk as far as this process can tell: writes past Bytes fail with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t Bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // SIGXFSZ is ignored so a write past the limit fails with EFBIG instead of the signal's
    // default action ending the test process.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit r = old_;
    r.rlim_cur = Bytes;
    // ok_ stays false if the new limit cannot be set; the test asserts on it before relying on the
    // limit.
    ok_ = setrlimit(RLIMIT_FSIZE, &r) == 0;
  }
  ~FileSizeLimit() {
    // The limit is lifted before the old handler returns, so no write can hit the small limit
    // while the old handler is back.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = SIG_DFL;
  bool ok_ = false;
};

}  // namespace

// A level of 1 writes at the current indent and then adds one TAB; -1 first takes one away and
// writes with a leading "-"; 0 writes at the current indent. So "a",1 gives "\ta" and leaves level
// 2, and LogLineCat at level 1 puts the TAB after "Timer: ". "-" at level 0 expands to 40 dashes.
TEST_F(LogTest, LineFormAndIndent) {
  LogLine("-", 0);
  LogLine("x", -1);  // leave at level 0: no TAB, level stays 0
  LogLine("Reset", 1);
  LogLine("a", 1);
  LogLine("b", 1);
  LogLine("tief", 0);
  LogLine("b", -1);
  LogLine("a", -1);
  LogLineCat("Timer", "Name", 0);
  LogLine("Reset", -1);
  LogLine("Utili", -1);
  EXPECT_EQ(LogIndentLevel(), 0);
  std::vector<AnsiString> want = {AnsiString(40, '-'), "-x", "Reset", "\ta", "\t\tb", "\t\t\ttief",
                                  "\t\t-b", "\t-a", "Timer: \tName", "-Reset", "-Utili"};
  EXPECT_EQ(Lines(), want);
  int64_t chars = 0;
  // LogListChars counts each line plus 2 for its CR LF.
  for (const auto& l : want) chars += int64_t(l.size()) + 2;
  EXPECT_EQ(LogListChars(), chars);
}

// Labels are padded with spaces to 16 or cut to 16: "Zwanzig_Zeichen_xyz" keeps
// "Zwanzig_Zeichen_", "abc" gets 13 spaces, a 16-character label is joined directly.
TEST_F(LogTest, LogValueFitsTheLabelTo16) {
  LogValue("Zwanzig_Zeichen_xyz", "v");
  LogValue("abc", "v");
  LogValue("Sechzehn_Zeichen", "v");
  std::vector<AnsiString> want = {"Zwanzig_Zeichen_v", "abc             v", "Sechzehn_Zeichenv"};
  EXPECT_EQ(Lines(), want);
}

// Only names with no lower-case letter are recased, each word starting upper case after a space or
// '-': "MY-PROG 2" becomes "My-Prog 2", while "abc" stays as it is.
TEST(LogFileName, CapitalisedOnlyWhenAllUpperCase) {
  struct Case {
    const char* name;
    const char* want;
  } cases[] = {{"ABC", "D:\\X\\Abc.log"},        {"Abc", "D:\\X\\Abc.log"},
               {"abc", "D:\\X\\abc.log"},        {"MY-PROG 2", "D:\\X\\My-Prog 2.log"},
               {"PELORIN", "D:\\X\\Pelorin.log"}};
  for (const auto& c : cases) EXPECT_EQ(LogFileNameFor("D:\\X\\", c.name), c.want) << c.name;
}

// 1000 lines of 1000 characters total exactly 1,000,000, which is not trimmed; the next line
// passes the limit and only the newest 100 lines, 100,000 characters, remain.
TEST_F(LogTest, ListIsTrimmedToTheNewest100LinesPastAMillionCharacters) {
  const AnsiString body(998, 'x');  // 1000 characters with CR LF
  for (int i = 0; i < 1000; ++i) LogLine(body, 0);
  ASSERT_EQ(ProgrammInfo.LogList->Count(), 1000);  // exactly 1,000,000: no trim yet
  LogLine("neu" + AnsiString(995, 'y'), 0);
  ASSERT_EQ(ProgrammInfo.LogList->Count(), 100);
  EXPECT_EQ(LogListChars(), 100 * 1000);
  EXPECT_EQ((*ProgrammInfo.LogList)[99].substr(0, 3), "neu");
  EXPECT_EQ(int64_t(ProgrammInfo.LogList->Text().size()), LogListChars());
}

TEST_F(LogTest, ShortListKeepsItsNewerHalf) {
  // Each line counts 400,002 characters, so the third passes a million; the test expects the newer
  // two of the three lines, b and c, to be kept.
  for (int i = 0; i < 3; ++i) LogLine(AnsiString(1, char('a' + i)) + AnsiString(399999, 'z'), 0);
  ASSERT_EQ(ProgrammInfo.LogList->Count(), 2);
  EXPECT_EQ((*ProgrammInfo.LogList)[0][0], 'b');
  EXPECT_EQ(LogListChars(), 2 * 400002);
}

TEST_F(LogTest, FileTakesEveryLineAndTerminatingKeepsThemOutOfTheList) {
  ProgrammInfo.LogToFile = true;
  testsupport::WriteBytes(LogFileHost(), "alt\r\n");
  // Opening the log replaces the old file, so its earlier text is gone.
  ASSERT_TRUE(CreateLogFile());
  EXPECT_EQ(testsupport::ReadBytes(LogFileHost()), "");  // replaced
  LogLine("eins", 1);
  Terminating = true;
  // While terminating, the line still reaches the file at the current indent of one TAB but is
  // kept out of the in-memory list.
  LogLine("zwei", 0);
  EXPECT_EQ(testsupport::ReadBytes(LogFileHost()), "eins\r\n\tzwei\r\n");
  EXPECT_EQ(Lines(), std::vector<AnsiString>{"eins"});
  // A deleted file is made anew by the next line.
  std::filesystem::remove(LogFileHost());
  LogLine("drei", 0);
  EXPECT_EQ(testsupport::ReadBytes(LogFileHost()), "\tdrei\r\n");
}

// A write that fails (full disk) leaves the old log whole, whether it fails at once or after part
// of the line; the failure is noted once in the in-memory list, and once the disk takes writes
// again the lines go on after the old text.
TEST_F(LogTest, FailedAppendKeepsTheOldLogAndIsNotedOnce) {
  const std::string old = "alt 1\r\nalt 2\r\n";
  const AnsiString note = A("Logbuch kann nicht geschrieben werden: ") + LogFileName();
  // Room 0 makes the first append fail at once; room 3 lets part of the line be written before the
  // failure.
  for (rlim_t room : {rlim_t(0), rlim_t(3)}) {
    SCOPED_TRACE(room);
    ResetLogState();
    ProgrammInfo.LogList.reset();
    ProgrammInfo.LogToFile = true;
    testsupport::WriteBytes(LogFileHost(), old);
    {
      FileSizeLimit limit(old.size() + room);
      ASSERT_TRUE(limit.ok());
      // A direct append past the limit reports failure.
      EXPECT_FALSE(AppendToRegularFile(LogFileHost(), "vorab\r\n"));
      LogLine("eins", 0);
      LogLine("zwei", 0);
      const std::string now = testsupport::ReadBytes(LogFileHost());
      EXPECT_EQ(now.substr(0, old.size()), old);
      EXPECT_LE(now.size(), old.size() + room);
    }
    // The note sits once between the two failed lines: the second failure adds no second note.
    EXPECT_EQ(Lines(), (std::vector<AnsiString>{"eins", note, "zwei"}));
    // Rewriting the file restores the old text, so the check after "drei" needs no bytes left by
    // the partial write.
    testsupport::WriteBytes(LogFileHost(), old);  // drops the part of a line the full disk took
    LogLine("drei", 0);
    EXPECT_EQ(testsupport::ReadBytes(LogFileHost()), old + "drei\r\n");
    LogLine("vier", 0);
    EXPECT_EQ(Lines(), (std::vector<AnsiString>{"eins", note, "zwei", "drei", "vier"}));
  }
}

TEST_F(LogTest, NoNameMeansNoFileAndNoEvent) {
  int events = 0;
  WideString last;
  // OnLog receives the line as a WideString with 0 as its number, so the UTF-8 "Größe" must arrive
  // unchanged.
  ProgrammInfo.OnLog = [&](int n, const WideString& s) { ++events; last = s; EXPECT_EQ(n, 0); };
  LogLine(A("Größe"), 0);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(last, W("Größe"));
  ProgrammInfo.LogToFile = true;
  ProgrammInfo.Name.clear();
  LogLine("x", 0);
  // With file logging on but no program name, the line only goes to the list: no event, and no
  // file in the data folder.
  EXPECT_EQ(events, 1);
  EXPECT_EQ(Lines().size(), 2u);
  EXPECT_TRUE(std::filesystem::is_empty(host_));
}

TEST_F(LogTest, LogFileIsNeverOpenedThroughASymlink) {
  const std::string target = testsupport::ScratchDir("target") + "/fremd.txt";
  testsupport::WriteBytes(target, "wichtig");
  // A symlink at the log path must make CreateLogFile fail and leave the target's text untouched.
  ASSERT_EQ(symlink(target.c_str(), LogFileHost().c_str()), 0);
  EXPECT_FALSE(CreateLogFile());
  ProgrammInfo.LogToFile = true;
  LogLine("x", 0);
  EXPECT_EQ(testsupport::ReadBytes(target), "wichtig");
  // The failure is noted in the in-memory log.
  ASSERT_FALSE(Lines().empty());
  EXPECT_EQ(Lines()[0].rfind(A("Logbuch kann nicht angelegt werden: "), 0), 0u);
}

TEST_F(LogTest, LogFileIsNeverOpenedOnAPipe) {
  // A FIFO at the log path must be refused, and the later LogLine must also return.
  ASSERT_EQ(mkfifo(LogFileHost().c_str(), 0600), 0);
  EXPECT_FALSE(CreateLogFile());  // returns instead of waiting for a reader
  ProgrammInfo.LogToFile = true;
  LogLine("x", 0);
}

TEST(SystemFacts, ScreenText) {
  // Thousands are separated with dots, the refresh rate follows after two spaces, and a rate of 0
  // is left out.
  EXPECT_EQ(FormatScreenText(1280, 1024, 32, 60), "1.280 x 1.024 32bit  60 Hz");
  EXPECT_EQ(FormatScreenText(1280, 1024, 32, 0), "1.280 x 1.024 32bit");
  EXPECT_EQ(FormatScreenText(800, 600, 16, 1), "800 x 600 16bit  1 Hz");
}

TEST(SystemFacts, WindowsVersionTexts) {
  struct Case {
    DWORD platform, major, minor, build;
    const char* csd;
    const char* want;
    bool ansi;
  } cases[] = {
      {VER_PLATFORM_WIN32_NT, 5, 1, 2600, "Service Pack 3", "Windows XP Build 2.600 Service Pack 3", false},
      {VER_PLATFORM_WIN32_NT, 6, 0, 5600, "", "Windows Vista Build 5.600 RC1 ", false},
      {VER_PLATFORM_WIN32_NT, 4, 0, 1381, "Service Pack 6", "Windows NT 4.0 Build 1.381 Service Pack 6", false},
      {VER_PLATFORM_WIN32_NT, 10, 0, 19045, "", "Windows 10.0 Build 19.045 ", false},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 2222, " A ", "Windows 98 SE Build 2222", true},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998, "", "Windows 98 Build 1998", true},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 90, 3000, "", "Windows ME Build 3000", true},
      {VER_PLATFORM_WIN32s, 3, 11, 0, "", "Windows 3.11", false},
  };
  // NT builds get dot separators and the service-pack text after a space, even when empty; the 9x
  // platform leaves the build plain and sets AnsiMode.
  for (const auto& c : cases) {
    AnsiMode = false;
    SetFakeVersion(c.platform, c.major, c.minor, c.build, c.csd);
    ResetOSNameCache();
    EXPECT_EQ(GetOSName(), c.want);
    EXPECT_EQ(AnsiMode, c.ansi) << c.want;
  }
  // Cached: a later change of the system is not seen.
  SetFakeVersion(VER_PLATFORM_WIN32_NT, 5, 0, 2195, "");
  // The name from the last case is still cached, so the changed version is not seen.
  EXPECT_EQ(GetOSName(), "Windows 3.11");
  ResetOSNameCache();
  EXPECT_EQ(GetOSName(), "Windows 2000 Build 2.195 ");
  // Restores the default fake version and AnsiMode for later tests.
  SetFakeVersion(VER_PLATFORM_WIN32_NT, 5, 1, 2600, "Service Pack 3");
  ResetOSNameCache();
  AnsiMode = false;
}

TEST(SystemFacts, CpuSpeedFromTheCounterAndPriorityRestored) {
  uint64_t counter = 0;
  // Each read of the counter adds 900,000,000 cycles; spread over the 300 ms measured, that is
  // 3000 MHz.
  SetTimeStampCounterHook([&] { return counter += 900000000ull; });  // 900 M cycles per 300 ms
  SetFakeTickCount(true, 1000);
  SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  EXPECT_EQ(CpuSpeedMHz(), 3000);
  // The raised priority used while measuring must be back to normal afterwards.
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), NORMAL_PRIORITY_CLASS);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
  EXPECT_GE(GetTickCount(), 1310u);  // 10 + 300 ms slept
  SetFakeTickCount(false);
  SetTimeStampCounterHook(nullptr);
}

TEST(SystemFacts, NamesAndVersion) {
  EXPECT_NE(GetUserNameW2(), u"");
  EXPECT_NE(GetComputerNameW2(), u"");
  EXPECT_EQ(UserLanguageName(), "Deutsch (Deutschland)");
  WORD a = 9, b = 9, c = 9, d = 9;
  // A missing file returns false and leaves all four outputs at 9; the test's own executable must
  // have a version.
  EXPECT_FALSE(GetFileVersion(u"C:\\gibt\\es\\nicht.exe", a, b, c, d));
  EXPECT_EQ(a, 9);
  EXPECT_TRUE(GetFileVersion(ParamStrW(0), a, b, c, d));
}
