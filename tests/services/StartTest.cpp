#include <gtest/gtest.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/classes/Classes.h"
#include "platform/system/Files.h"
#include "platform/system/Paths.h"
#include "platform/system/Process.h"
#include "platform/system/Registry.h"
#include "platform/system/SingleInstance.h"
#include "platform/system/SysInfo.h"
#include "services/Utili2_files.h"
#include "services/Utili2_log.h"
#include "services/Utili2_start.h"
#include "services/Utili2_text.h"
#include "services/tool_inifile_.h"
#include "tests/support/TestSupport.h"

namespace {
const WideString kProgram = u"\"C:\\Programme\\Pelorin\\pelorin.exe\"";
}

TEST(CommandLine, GetParam) {
  struct Case {
    const char16_t* args;
    const char* name;
    const char* want;
  } cases[] = {
      {u" /L", "/L", "true"},
      {u" /l", "/L", "true"},
      {u" /L=0", "/L", "0"},
      {u" /L=\"a b\" x", "/L", "a b"},
      {u" /Lx", "/L", ""},
      {u" archiv.plr /L", "/l", "true"},
      {u" /L=true", "/L", "true"},
      {u" /L= x", "/L", ""},  // "=" then a blank: empty value
      {u" /a=1 /b=2", "/b", "2"},
      {u" /A=Wert", "/a", "Wert"},  // the value keeps its case
      {u"", "/L", ""},
      {u" =  \"D:\\Neu Ordner\\\"  archiv.plr /l", "/L", "true"},
      {u" =  \"D:\\Neu Ordner\\\"  archiv.plr", "/L", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetParamFrom(c.name, kProgram + c.args), c.want) << WideToAnsi(c.args);
  // Without quotes the program path ends at the first blank.
  EXPECT_EQ(GetParamFrom("/L", u"C:\\pelorin.exe /L=ja"), "ja");
}

// A parameter in a very long line is found in one pass (a search from the front for every
// word took minutes at this size).
TEST(CommandLine, GetParamInAVeryLongLine) {
  WideString line = kProgram;
  line.reserve(9u << 20);
  while (line.size() < (8u << 20)) line += u" wort";
  EXPECT_EQ(GetParamFrom("/L", line + u" /L"), "true");
  EXPECT_EQ(GetParamFrom("/x", line + u" /x=\"a b\" c"), "a b");
  EXPECT_EQ(GetParamFrom("/y", line), "");
  WideString eq = kProgram;
  while (eq.size() < (8u << 20)) eq += u" a=1";
  EXPECT_EQ(GetParamFrom("/L", eq + u" /L"), "true");
}

TEST(CommandLine, TailRestartMarkerAndLogSwitch) {
  WideString line = kProgram + u" =  \"D:\\Neu Ordner\\\"  archiv.plr /l";
  TRestartMarker m = SplitRestartMarker(CommandTailOf(line));
  EXPECT_TRUE(m.Restart);
  EXPECT_EQ(m.CopyDir, "D:\\Neu Ordner\\");
  EXPECT_EQ(m.Tail, u"archiv.plr /l");
  EXPECT_EQ(GetParamFrom("/L", line), "true");
  EXPECT_EQ(RemoveLogSwitch(m.Tail), u"archiv.plr");

  struct Case {
    const char16_t* line;
    const char16_t* tail;
  } tails[] = {
      {u"\"C:\\a b\\p.exe\"   x.plr  ", u"x.plr"},
      {u"C:\\p.exe", u""},
      {u"C:\\p.exe  \t x y", u"x y"},
      {u"\"C:\\p.exe\" gr\u00F6\u00DFe \u4E2D", u"gr\u00F6\u00DFe \u4E2D"},
      {u"\"C:\\p.exe\" \t\"Q:\\\u0422\u0435\u0441\u0442.plr\" \r\n", u"\"Q:\\\u0422\u0435\u0441\u0442.plr\""},
  };
  for (const auto& c : tails) EXPECT_EQ(CommandTailOf(c.line), c.tail);

  TRestartMarker plain = SplitRestartMarker(u"archiv.plr");
  EXPECT_FALSE(plain.Restart);
  EXPECT_EQ(plain.Tail, u"archiv.plr");
  TRestartMarker bare = SplitRestartMarker(u"= x.plr");
  EXPECT_TRUE(bare.Restart);
  EXPECT_EQ(bare.CopyDir, "");
  EXPECT_EQ(bare.Tail, u"x.plr");

  EXPECT_EQ(RemoveLogSwitch(u"/L C:\\Logs/lx /Lager"), u"C:\\Logsx ager");
  EXPECT_EQ(RemoveLogSwitch(u"//LL a"), u"a");
}

TEST(Start, VersionTexts) {
  struct Case {
    WORD major, minor, release, build;
    int number;
    const char* shortText;
    const char* longText;
  } cases[] = {{4, 8, 0, 0, 408, "4.8", "4.8 Build 0"},
               {4, 8, 1, 7, 408, "4.8", "4.8.1 Build 7"},
               {0, 0, 0, 0, 0, "0.0", "0.0 Build 0"},
               {1, 12, 0, 345, 112, "1.12", "1.12 Build 345"}};
  for (const auto& c : cases) {
    TVersionTexts v = MakeVersionTexts(c.major, c.minor, c.release, c.build);
    EXPECT_EQ(v.Number, c.number);
    EXPECT_EQ(v.Short, c.shortText);
    EXPECT_EQ(v.Long, c.longText);
  }
}

TEST(Start, InstanceCheckRunsOnOrdinaryStartsOrOnlyOnRestarts) {
  EXPECT_TRUE(RunsInstanceCheck(true, false, false));
  EXPECT_FALSE(RunsInstanceCheck(true, true, false));
  EXPECT_TRUE(RunsInstanceCheck(true, true, true));
  EXPECT_FALSE(RunsInstanceCheck(true, false, true));
  EXPECT_FALSE(RunsInstanceCheck(false, false, false));
}

TEST(Start, CursorBlinkRateFromTheRegistryStore) {
  const std::string store = testsupport::ScratchDir("reg") + "/registry";
  SetRegistryFile(store);
  {
    TRegistry reg(HKEY_CURRENT_USER);
    if (reg.KeyExists("\\Control Panel\\Desktop")) reg.DeleteKey("\\Control Panel\\Desktop");
  }
  EXPECT_EQ(ReadCursorBlinkRate(500), 500);  // key missing: default stays
  struct Case {
    const char* value;
    int want;
  } cases[] = {{"50", 100}, {"-1", 100}, {"530", 530}, {"", 100}, {"schnell", 100}, {"99999999999", 500}};
  for (const auto& c : cases) {
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey("\\Control Panel\\Desktop", true));
    reg.WriteString("CursorBlinkRate", c.value);
    reg.CloseKey();
    EXPECT_EQ(ReadCursorBlinkRate(500), c.want) << c.value;
  }
  {
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey("\\Control Panel\\Desktop", true));
    reg.WriteInteger("CursorBlinkRate", 700);
  }
  EXPECT_EQ(ReadCursorBlinkRate(500), 700);
  {
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey("\\Control Panel\\Desktop", true));
    reg.DeleteValue("CursorBlinkRate");
  }
  EXPECT_EQ(ReadCursorBlinkRate(500), 100);  // missing value reads as 0
  SetRegistryFile("");
}

TEST(DataFolder, ReadOnlyProgramFolderFallsThroughToTemp) {
  std::vector<AnsiString> asked;
  auto probe = [&](const AnsiString& dir) {
    asked.push_back(dir);
    return dir != "C:\\PROG\\";  // the program folder cannot be written
  };
  EXPECT_EQ(ChooseDataDir({"C:\\PROG\\", "C:\\TEMP\\", "C:\\WIN\\"}, "C:\\TEMP\\", probe), "C:\\TEMP\\");
  EXPECT_EQ(asked, (std::vector<AnsiString>{"C:\\PROG\\", "C:\\TEMP\\"}));
  EXPECT_EQ(ChooseDataDir({"A\\", "B\\"}, "T\\", [](const AnsiString&) { return false; }), "T\\");
}

TEST(DataFolder, ProbeLeavesNothingAndNeverTouchesTheUsersFiles) {
  const std::string host = testsupport::ScratchDir("probe");
  const AnsiString dir = WinPath(host) + "\\";
  testsupport::WriteBytes(host + "/test.$$$", "meins");
  EXPECT_TRUE(ProbeWritableDir(dir));
  EXPECT_TRUE(ProbeWritableDir(dir));
  EXPECT_EQ(testsupport::ReadBytes(host + "/test.$$$"), "meins");
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(host)) (void)e, ++entries;
  EXPECT_EQ(entries, 1);
  EXPECT_FALSE(ProbeWritableDir(dir + "fehlt\\"));

  const std::string ro = testsupport::ScratchDir("readonly");
  chmod(ro.c_str(), 0555);
  if (geteuid() != 0) {
    EXPECT_FALSE(ProbeWritableDir(WinPath(ro) + "\\"));
  }
  EXPECT_EQ(ChooseDataDir({WinPath(ro) + "\\fehlt\\", dir}, "X\\", ProbeWritableDir), dir);
  chmod(ro.c_str(), 0755);
}

TEST(LogHeader, LabelsAndValues) {
  TLogHeaderFacts f;
  f.StartTime = "01.02.2024 10:00:00";
  f.ProgramPath = "C:\\PROG\\pelorin.exe";
  f.ProgramSize = 1234567;
  f.VersionLong = "1.0 Build 0";
  f.Title = "Pelorin";
  f.TempDir = "C:\\TEMP\\";
  f.DataDir = "C:\\PROG\\";
  f.UserName = "anna";
  f.ComputerName = "pc";
  f.CpuName = "CPU X";
  f.CpuMHz = 2400;
  f.RamFree = 1999999999;
  f.RamTotal = 8000000000;
  f.ScreenText = "1.280 x 1.024 32bit  60 Hz";
  f.Monitors = {{1280, 1024}, {1920, 1080}};
  f.OSName = "Windows XP";
  f.UserLanguage = f.SystemLanguage = "Deutsch (Deutschland)";
  f.DataDrive = 'C';
  f.ExeDrive = 'D';
  f.DiskFreeBytes = 12345678901;
  f.DiskSizeBytes = 99999999999;
  f.DataDriveType = 3;
  f.ExeDriveType = 5;
  std::vector<AnsiString> lines = LogHeaderLines(f);
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[0], "Startzeit       01.02.2024 10:00:00");
  EXPECT_EQ(lines[2], A("Größe           1.234.567 Byte"));
  EXPECT_EQ(lines[4], "Parameter       leer");
  EXPECT_EQ(lines[5], "restart         Nein");
  EXPECT_EQ(lines[6], "Prog.Titel      Pelorin");
  EXPECT_EQ(lines[7], "");
  EXPECT_EQ(lines[8], "Pfade");
  EXPECT_EQ(lines[10], "save            C:\\PROG\\");
  EXPECT_EQ(lines[13], "copy            ");
  EXPECT_EQ(lines[14], "");
  EXPECT_EQ(lines[18], "Speed           2.400 Mhz");
  EXPECT_EQ(lines[19], "RAM frei        1999 von 8000 MByte");
  EXPECT_EQ(lines[20], "Screen          1.280 x 1.024 32bit  60 Hz  1. 1280x1024  2. 1920x1080");
  EXPECT_EQ(lines[22], "SpracheUser/OS  Deutsch (Deutschland)/Deutsch (Deutschland)");
  EXPECT_EQ(lines[23], "Disk C:12.345/99.999 MB Type C:3 D:5");

  f.CopyDir = "D:\\NEU\\";
  f.Tail = u"archiv.plr";
  f.Restart = true;
  f.ScreenText.clear();
  f.Monitors = {{800, 600}};
  lines = LogHeaderLines(f);
  EXPECT_EQ(lines[4], "Parameter       =D:\\NEU\\ archiv.plr");
  EXPECT_EQ(lines[5], "restart         Ja");
  EXPECT_EQ(lines[20], "Screen          1. 800x600");
}

namespace {

// Runs fn in a child process and gives its exit code (-1 when it did not exit normally).
template <class Fn>
int InChild(Fn fn) {
  pid_t pid = fork();
  if (pid == 0) {
    fn();
    _exit(99);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitReadable(int fd, int ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  return select(fd + 1, &set, nullptr, nullptr, &tv) > 0;
}

}  // namespace

TEST(SingleInstance, SecondStartEndsWithZeroAndActivatesTheFirst) {
  const std::string program = testsupport::ScratchDir("instance") + "/pelorin";
  const AnsiString name = "PelorinTest" + std::to_string(getpid());
  int ready[2], beeped[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(beeped), 0);
  pid_t first = fork();
  if (first == 0) {
    SetProcessArgs({program});
    ProgrammInfo.Name = name;
    ProgramStart(true);
    if (write(ready[1], "r", 1) != 1) _exit(2);
    for (int i = 0; i < 6000; ++i) {  // a minute: the second copy may start late
      if (PollActivation()) _exit(42);
      usleep(10000);
    }
    _exit(1);
  }
  ASSERT_TRUE(WaitReadable(ready[0], 20000)) << "first copy did not start";
  int second = InChild([&] {
    SetProcessArgs({program, "archiv.plr"});
    SetBeepHook([&](DWORD, DWORD) { (void)!write(beeped[1], "b", 1); });
    ProgrammInfo.Name = name;
    ProgramStart(true);
    _exit(7);  // not reached: the second copy ends inside the start
  });
  EXPECT_EQ(second, 0);
  int status = 0;
  waitpid(first, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 42) << "first copy was not activated";
  EXPECT_TRUE(WaitReadable(beeped[0], 0)) << "no beep";
}

TEST(Start, FullStartWithLogAndHalt) {
  // The program folder (the test's own, writable) becomes the data folder.
  const std::string dir = std::filesystem::path(ProgramHostPath()).parent_path().string();
  const std::string program = dir + "/pelorin";
  const std::string result = testsupport::ScratchDir("start") + "/result.txt";
  std::filesystem::remove(dir + "/PelorinStart.log");
  int code = InChild([&] {
    SetProcessArgs({program, "archiv.plr"});
    ProgrammInfo.Name = "PelorinStart";
    ProgrammInfo.LogSilent = true;  // to the file without "/L" and without the box
    ProgrammInfo.Title = "Pelorin";
    AnsiString asked;
    StartHooks.Confirm = [&](const WideString& msg, const AnsiString& buttons) {
      asked = WideToAnsi(msg) + "|" + buttons;
      return 1;  // "weiter"
    };
    ProgramStart(true);
    testsupport::WriteBytes(result, asked + "\n" + WideToAnsi(CommandTail) + "\n" + ProgrammInfo.DataDir +
                                        "\n" + ProgrammInfo.TitleVersion + "\n" + ProgrammInfo.Homepage + "\n" +
                                        (ProgrammInfo.LogToFile ? "log" : "nolog") + "\n");
    ProgramEnd();  // as the main window's unit does; the halt's finalisation writes again
    if (ProgrammInfo.LogList) _exit(3);
    ProgramHalt();
  });
  EXPECT_EQ(code, 0);
  const std::string out = testsupport::ReadBytes(result);
  const AnsiString dataDir = WinPath(dir) + "\\";
  EXPECT_EQ(out, "\narchiv.plr\n" + dataDir + "\nPelorin 1.0\nhttps://www.pelorin.de\nlog\n");
  const std::string log = testsupport::ReadBytes(dir + "/PelorinStart.log");
  EXPECT_EQ(log.rfind("Startzeit       ", 0), 0u) << log;
  EXPECT_NE(log.find("\r\nParameter       archiv.plr\r\n"), std::string::npos);
  EXPECT_NE(log.find("\r\nrestart         Nein\r\n"), std::string::npos);
  EXPECT_NE(log.find("\r\n-Utili\r\n" + std::string(40, '-') + "\r\nProgrammende: "), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  size_t ends = 0;
  for (size_t p = log.find("\r\nProgrammende: "); p != std::string::npos; p = log.find("\r\nProgrammende: ", p + 1))
    ++ends;
  EXPECT_EQ(ends, 2u);
  std::filesystem::remove(dir + "/PelorinStart.log");
}

// A start whose program folder cannot be written keeps its settings in the user's lasting
// private folder, never in the temp folder below the cache. The start runs as another user, for
// whom the test program's folder is read-only; only root can start it so.
TEST(DataFolder, StartWithAReadOnlyProgramFolderUsesTheUsersDataFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to start as a user who cannot write the program folder";
  const uid_t other = 65534;
  // The other user must reach both folders, wherever the checkout lies: a program folder of
  // root's with the program file in it, and a folder of the user's own.
  const testsupport::OpenTempDir base("readonlyprog");
  const std::string prog = base.Path() + "/prog", dir = base.Path() + "/user";
  ASSERT_EQ(mkdir(prog.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  testsupport::WriteBytes(prog + "/pelorin", "");
  const std::string result = dir + "/result.txt";
  ASSERT_EQ(chown(dir.c_str(), other, other), 0);
  const int code = InChild([&] {
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir + "/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    if (setgid(other) != 0 || setuid(other) != 0) _exit(5);
    SetProcessArgs({prog + "/pelorin"});
    ProgrammInfo.Name = "PelorinReadOnly";
    ProgramStart(false);
    testsupport::WriteBytes(result, ProgrammInfo.DataDir + "\n" + ProgrammInfo.TempDir + "\n");
    _exit(0);
  });
  ASSERT_EQ(code, 0);
  const std::string out = testsupport::ReadBytes(result);
  EXPECT_EQ(out, WinPath(dir + "/share/pelorin") + "\\\n" + WinPath(dir + "/cache/pelorin/temp") + "\\\n");
}

// A program folder only root can write and the folder of user 65534, whose home folder "дима"
// has no 1252 form; the child of a test becomes that user.
struct HomeOutside1252 {
  static constexpr uid_t kUser = 65534;
  testsupport::OpenTempDir base;
  std::string prog, dir, home, result;
  explicit HomeOutside1252(const char* name)
      : base(name), prog(base.Path() + "/prog"), dir(base.Path() + "/user"),
        home(dir + "/\xD0\xB4\xD0\xB8\xD0\xBC\xD0\xB0"), result(dir + "/result.txt") {}
  bool Made() const {
    if (mkdir(prog.c_str(), 0755) != 0 || mkdir(dir.c_str(), 0700) != 0) return false;
    testsupport::WriteBytes(prog + "/pelorin", "");
    return chown(dir.c_str(), kUser, kUser) == 0;
  }
  // In the child: the user, with the home folder made and the XDG folders below it.
  void BecomeTheUser() const {
    if (setgid(kUser) != 0 || setuid(kUser) != 0) _exit(5);
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  }
};

// A home folder whose name has no 1252 form: the data folder is still the user's own lasting
// one, reached through the folder's short alias, and settings written there land in it. The
// start runs as a user who cannot write the program folder (only root can start it so).
TEST(DataFolder, HomeWithoutA1252FormKeepsItsDataFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to start as a user who cannot write the program folder";
  const HomeOutside1252 u("nonlatin");
  ASSERT_TRUE(u.Made());
  const std::string &prog = u.prog, &home = u.home, &result = u.result;
  const int code = InChild([&] {
    u.BecomeTheUser();
    SetProcessArgs({prog + "/pelorin"});
    ProgrammInfo.Name = "PelorinDima";
    ProgramStart(false);
    TIniFile2 ini(ProgrammInfo.DataDir + ProgrammInfo.Name + ".ini");
    ini.WriteString("Lizenzvertrag", "ok", "1");
    const bool saved = ini.Save();
    testsupport::WriteBytes(result, ProgrammInfo.DataDir + "\n" + ProgrammInfo.TempDir + "\n" +
                                        HostPath(ProgrammInfo.DataDir) + "\n" + (saved ? "saved" : "not saved"));
    _exit(0);
  });
  ASSERT_EQ(code, 0);
  const std::string out = testsupport::ReadBytes(result);
  EXPECT_EQ(out.find('?'), std::string::npos) << out;
  EXPECT_NE(out.find("\n" + home + "/.local/share/pelorin/\nsaved"), std::string::npos) << out;
  EXPECT_EQ(testsupport::ReadBytes(home + "/.local/share/pelorin/PelorinDima.ini"), "[Lizenzvertrag]\r\nok=1\r\n")
      << out;
}

// An archive named on the command line, as a file manager passes it: the tail names the file by
// its own name and reaches it, also where the name has no 1252 form.
TEST(Start, CommandTailKeepsAFileNameOutside1252) {
  const std::string dir = testsupport::ScratchDir("tail");
  const std::string result = dir + "/result.txt";
  for (const char* name : {"Test.plr", "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82.plr", "Ü b\xE6\x97\xA5.plr"}) {
    SCOPED_TRACE(name);
    const std::string archive = dir + "/" + name;
    testsupport::WriteBytes(archive, "PLR");
    const int code = InChild([&] {
      SetProcessArgs({dir + "/pelorin", archive});
      ProgrammInfo.Name = "PelorinTail";
      ProgramStart(false);
      WideString tail = CommandTail;
      if (tail.size() >= 2 && tail.front() == u'"') tail = tail.substr(1, tail.size() - 2);
      testsupport::WriteBytes(result, WideToUtf8(tail) + "|" + (FileExists(WinPathA(tail)) ? "found" : "missing"));
      _exit(0);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(testsupport::ReadBytes(result), WideToUtf8(WinPathW(archive)) + "|found");
  }
}

// A start with "/L" by a user whose home folder has no 1252 form ("дима"), so the data folder
// lies below it: the box names the log file by the folder's own name, and the log's header
// names the folders by their names (kept as "?{XXXX}" in its 1252 text), never by a short alias.
// The start runs as a user who cannot write the program folder (only root can start it so).
TEST(DataFolder, LogBoxAndHeaderNameAHomeOutside1252ByItsName) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to start as a user who cannot write the program folder";
  const HomeOutside1252 u("logname");
  ASSERT_TRUE(u.Made());
  const std::string &prog = u.prog, &home = u.home, &result = u.result;
  const int code = InChild([&] {
    u.BecomeTheUser();
    SetProcessArgs({prog + "/pelorin", "/L"});
    ProgrammInfo.Name = "PelorinDima";
    WideString asked;
    StartHooks.Confirm = [&](const WideString& msg, const AnsiString&) {
      asked = msg;
      return 1;  // "weiter"
    };
    ProgramStart(false);
    testsupport::WriteBytes(result, WideToUtf8(asked));
    _exit(0);
  });
  ASSERT_EQ(code, 0);
  const WideString data = WinPathW(home + "/.local/share/pelorin") + u"\\";
  EXPECT_EQ(testsupport::ReadBytes(result),
            WideToUtf8(u"Logbuch wird gespeichert in: " + WideLowerCase(data) + u"PelorinDima.log"));
  const std::string log = testsupport::ReadBytes(home + "/.local/share/pelorin/PelorinDima.log");
  EXPECT_NE(log.find("\r\nsave            " + LogTextOf(data) + "\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nTemp            " + LogTextOf(WinPathW(home + "/.cache/pelorin/temp")) + "\\\r\n"),
            std::string::npos) << log;
  EXPECT_NE(log.find("?{0434}?{0438}?{043C}?{0430}"), std::string::npos);
  EXPECT_EQ(log.find("~"), std::string::npos) << log;
}

TEST(Start, EmptyNameComesFromTheProgramFile) {
  const std::string result = testsupport::ScratchDir("name") + "/result.txt";
  int code = InChild([&] {
    SetProcessArgs({"x"});
    ProgrammInfo.Name.clear();
    ProgrammInfo.Title.clear();
    ProgramStart(false);
    testsupport::WriteBytes(result, ProgrammInfo.Name + "|" + ProgrammInfo.Title + "|" +
                                        (ProgrammInfo.ExeDir == UpperStr(ProgrammInfo.ExeDir) ? "upper" : "mixed") +
                                        "|" + std::to_string(ProgrammInfo.CursorBlinkRate >= 100));
    _exit(0);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(testsupport::ReadBytes(result), "services_starttest|services_starttest|upper|1");
}

// Without a private runtime or cache folder the lock goes to another private folder that is
// made for it; when none can be made, the start goes on without the check and says so. The
// current folder (read-only here) is never used.
TEST(SingleInstance, LockNeedsNoRuntimeFolderAndNeverStopsTheStart) {
  const std::string dir = testsupport::ScratchDir("nolock");
  const std::string blocker = dir + "/datei";  // a file: no folder can be made below it
  testsupport::WriteBytes(blocker, "x");
  const std::string readOnly = dir + "/nurlesen";
  ASSERT_EQ(mkdir(readOnly.c_str(), 0500), 0);
  const std::string result = dir + "/result.txt";
  struct Case {
    bool dataFolder;  // XDG_DATA_HOME usable
    const char* expect;
  };
  for (const Case& c : {Case{true, "lock"}, Case{false, "nolock"}}) {
    SCOPED_TRACE(c.expect);
    const int code = InChild([&] {
      unsetenv("XDG_RUNTIME_DIR");
      setenv("XDG_CACHE_HOME", (blocker + "/cache").c_str(), 1);
      setenv("TMPDIR", blocker.c_str(), 1);
      if (c.dataFolder)
        setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
      else
        setenv("XDG_DATA_HOME", (blocker + "/data").c_str(), 1);
      if (chdir(readOnly.c_str()) != 0) _exit(4);
      SetProcessArgs({dir + "/pelorin"});
      ProgrammInfo.Name = "PelorinLock" + std::to_string(getpid());
      ProgramStart(true);
      const std::string path = InstanceLockPath(AnsiToUtf8(ProgrammInfo.Name));
      const bool logged = ProgrammInfo.LogList && ProgrammInfo.LogList->Text().find(
                                                      A("Keine Sperrdatei möglich")) != std::string::npos;
      testsupport::WriteBytes(result, std::string(InstanceLockHeld(AnsiToUtf8(ProgrammInfo.Name)) ? "lock" : "nolock") +
                                          "|" + path + "|" + (logged ? "logged" : "-"));
      _exit(0);
    });
    EXPECT_EQ(code, 0);
    const std::string out = testsupport::ReadBytes(result);
    if (c.dataFolder) {
      EXPECT_EQ(out.rfind("lock|" + dir + "/data/pelorin/", 0), 0u) << out;
      EXPECT_EQ(out.substr(out.size() - 2), "|-");
    } else {
      EXPECT_EQ(out, "nolock||logged");
    }
  }
  chmod(readOnly.c_str(), 0700);
}

// A program folder that cannot be written: settings go to the user's lasting private folder
// (made with mode 0700), not to the temp folder below the cache.
TEST(DataFolder, ReadOnlyProgramFolderGivesTheUsersDataFolder) {
  const std::string dir = testsupport::ScratchDir("rodata");
  const std::string program = dir + "/prog";  // taken as not writable
  ASSERT_EQ(mkdir(program.c_str(), 0700), 0);
  const std::string data = dir + "/share";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  const AnsiString user = WideToAnsi(GetUserDataDir());
  EXPECT_EQ(user, WinPath(data + "/pelorin") + "\\");
  struct stat st;
  ASSERT_EQ(stat((data + "/pelorin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  tProgrammInfo info;
  info.TempDir = WideToAnsi(GetTempDir());
  const AnsiString programDir = WinPath(program) + "\\";
  auto notProgram = [&](const AnsiString& d) { return d != programDir && ProbeWritableDir(d); };
  EXPECT_EQ(StartDataDir(programDir, user, info, notProgram), user);
  // Nothing writable: still the lasting folder, the temp folder only without one.
  auto none = [](const AnsiString&) { return false; };
  EXPECT_EQ(StartDataDir("C:\\PROG\\", user, info, none), user);
  EXPECT_EQ(StartDataDir("C:\\PROG\\", "", info, none), info.TempDir);
}

// An ordinary end, as the program's main block runs it: the main window's unit and then the
// service layer each write the closing line, and nothing follows them.
TEST(Start, OrdinaryEndWritesTwoClosingLines) {
  const std::string dir = std::filesystem::path(ProgramHostPath()).parent_path().string();
  const std::string log = dir + "/PelorinEnd.log";
  std::filesystem::remove(log);
  const int code = InChild([&] {
    SetProcessArgs({dir + "/pelorin"});
    ProgrammInfo.Name = "PelorinEnd";
    ProgrammInfo.LogSilent = true;
    ProgramStart(false);
    AddFinalization(ProgramEnd);
    RunFinalizations();
    _exit(0);
  });
  EXPECT_EQ(code, 0);
  const std::string text = testsupport::ReadBytes(log);
  const size_t last = text.rfind("\r\nProgrammende: ");
  ASSERT_NE(last, std::string::npos) << text;
  const size_t before = text.rfind("\r\nProgrammende: ", last - 1);
  ASSERT_NE(before, std::string::npos) << text;
  EXPECT_EQ(text.find("\r\n", before + 2), last);       // the two lines follow each other
  EXPECT_EQ(text.find("\r\n", last + 2), text.size() - 2);  // and end the file
  std::filesystem::remove(log);
}
