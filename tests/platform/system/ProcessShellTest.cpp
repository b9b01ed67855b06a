/*
 * Exercises the Windows-style system layer on a Linux host: a file-backed registry with its
 * desktop mirror, ShellExecute over xdg-open, shell links kept as desktop entries, command-line
 * and clock emulation, the single-instance lock and system facts. Most tests first point a module
 * at a scratch file, a capture switch or a drive table file, and clear that setting again at the
 * end, so later tests are not affected. Paths go in in Windows form and come out as host paths in
 * argument vectors and desktop entries, with WinPath and HostPath converting between the two. Some
 * tests start real processes (sh, sleep, gio, a helper binary) and wait for them with bounded
 * loops.
 */
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/Drives.h"
#include "platform/system/Files.h"
#include "platform/system/Paths.h"
#include "platform/system/Process.h"
#include "platform/system/Registry.h"
#include "platform/system/Shell.h"
#include "platform/system/SingleInstance.h"
#include "platform/system/SysInfo.h"
#include "tests/platform/system/SystemTestEnv.h"
#include "tests/support/TestSupport.h"

using testsupport::ReadBytes;

TEST(Registry, SurvivesReloadAndIsPrivate) {
  std::string file = testsupport::ScratchDir("reg") + "/registry";
  SetRegistryFile(file);
  // Mirror off, so the writes below reach only the registry file.
  SetRegistryDesktopMirror(false);
  {
    // The writes happen in their own scope, so the writing TRegistry is gone before the file's
    // mode is checked and the registry is reloaded.
    TRegistry reg;
    reg.RootKey = HKEY_CURRENT_USER;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Pelorin\\Test", true));
    reg.WriteString("Name", A("Größe"));
    reg.WriteExpandString("Pfad", "%TEMP%\\x");
    reg.WriteInteger("Zahl", -7);
    const char bin[] = {1, 0, 2};
    reg.WriteBinaryData("Bin", bin, 3);
    // CurrentPath drops the leading backslash given to OpenKey.
    EXPECT_EQ(reg.CurrentPath(), "Software\\Pelorin\\Test");
  }
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // Only owner read and write: the group and other bits must all be clear.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Reloading reads the file back, so the checks below run against what was read from disk.
  ReloadRegistry();
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\PELORIN\\test"));  // case-blind
  EXPECT_EQ(reg.ReadString("NAME"), A("Größe"));
  // Value names are matched case-blind, the expand-string type is kept, and ReadString returns the
  // text unexpanded.
  EXPECT_EQ(reg.GetDataType("pfad"), rdExpandString);
  EXPECT_EQ(reg.ReadString("Pfad"), "%TEMP%\\x");
  EXPECT_EQ(reg.ReadInteger("Zahl"), -7);
  char buf[8];
  // The buffer holds 8 bytes, more than the 3 stored; the call returns the count it copied.
  EXPECT_EQ(reg.ReadBinaryData("Bin", buf, sizeof buf), 3);
  EXPECT_EQ(buf[2], 2);
  // A missing value reads as an empty string but throws when read as an integer.
  EXPECT_EQ(reg.ReadString("Fehlt"), "");
  EXPECT_THROW(reg.ReadInteger("Fehlt"), ERegistryException);
  EXPECT_THROW(reg.WriteString("Name", "x"), ERegistryException);  // opened read-only
  std::vector<AnsiString> names = reg.GetValueNames();
  // The four values written above: Name, Pfad, Zahl and Bin.
  EXPECT_EQ(names.size(), 4u);

  // Reopened writable at the parent so the child can be deleted; the absolute path then shows it
  // gone, and OpenKey without create fails on a key that does not exist.
  ASSERT_TRUE(reg.OpenKey("\\Software\\Pelorin", false));
  EXPECT_EQ(reg.GetKeyNames(), (std::vector<AnsiString>{"Test"}));
  EXPECT_TRUE(reg.KeyExists("Test"));
  EXPECT_TRUE(reg.DeleteKey("Test"));
  EXPECT_FALSE(reg.KeyExists("\\Software\\Pelorin\\Test"));
  EXPECT_FALSE(reg.OpenKey("\\Software\\Nichts", false));
  // An empty name detaches the registry from the scratch file.
  SetRegistryFile("");
}

TEST(Registry, SeedsAndAssociationMirror) {
  std::string file = testsupport::ScratchDir("reg") + "/registry";
  SetRegistryFile(file);
  SetRegistryDesktopMirror(true);
  TRegistry reg(HKEY_CURRENT_USER);
  // With the mirror on, a fresh registry file already has keys the program reads, some with values
  // taken from the host, such as ProgramFilesDir under HOME.
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Control Panel\\Desktop"));
  EXPECT_EQ(reg.ReadString("CursorBlinkRate"), "530");
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"));
  EXPECT_GE(reg.ReadString("Personal").size(), 3u);
  reg.RootKey = HKEY_LOCAL_MACHINE;
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion"));
  EXPECT_EQ(HostPath(reg.ReadString("ProgramFilesDir")), std::string(getenv("HOME")) + "/.local/opt");
  EXPECT_TRUE(reg.KeyExists("\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0"));
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\Clients\\Mail"));
  EXPECT_FALSE(reg.ReadString("").empty());

  reg.RootKey = HKEY_CLASSES_ROOT;
  // Setting the extension's class and its open command under HKEY_CLASSES_ROOT produces a mime
  // package with the glob and a desktop entry under XDG_DATA_HOME, both named after the class.
  ASSERT_TRUE(reg.OpenKey("\\.plr", true));
  reg.WriteString("", "plrfile");
  ASSERT_TRUE(reg.OpenKey("\\plrfile\\shell\\open\\command", true));
  // The command names a program path holding a blank and a dollar sign; the entry's Exec must not
  // take that path over.
  reg.WriteString("", "\"C:\\Programme\\pel $x\\pelorin.exe\" \"%1\"");
  std::string data = getenv("XDG_DATA_HOME");
  EXPECT_NE(ReadBytes(data + "/mime/packages/pelorin-plrfile.xml").find("<glob pattern=\"*.plr\"/>"),
            std::string::npos);
  std::string entry = ReadBytes(data + "/applications/pelorin-plrfile-open.desktop");
  EXPECT_NE(entry.find("MimeType=application/x-plrfile;"), std::string::npos);
  // The running program, quoted, then the file.
  EXPECT_NE(entry.find("Exec=\"" + ProgramHostPath() + "\" %f"), std::string::npos) << entry;
  SetRegistryFile("");
}

// The association command as the main window writes it: program folder and name unquoted, so
// a folder with blanks must stay one program part and the entry gets no stray argument.
TEST(Registry, UnquotedProgramFolderWithBlanksStaysTheProgramPart) {
  std::string file = testsupport::ScratchDir("reg") + "/registry";
  SetRegistryFile(file);
  SetRegistryDesktopMirror(true);
  // The folder name holds blanks and non-ASCII letters; the ASSERT below makes sure its Windows
  // form really contains a blank for the splitting to be tested.
  const std::string folder = testsupport::ScratchDir("Programme Größe") + "/Pel orin Ä";
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  testsupport::WriteBytes(folder + "/Pelorin", "#!/bin/sh\n");
  const AnsiString win = WinPath(folder);
  ASSERT_NE(AnsiString::npos, win.find(' '));
  // The running program's name in the ANSI form, so a command ending in it counts as the program
  // even in a folder where no such file exists.
  const std::string self = WideToAnsi(Utf8ToWide(ProgramName()));
  struct Case {
    AnsiString command;
    std::string exec;  // what follows the quoted program
  } cases[] = {
      {win + "\\Pelorin %L", " %f"},                      // the file exists
      {win + "\\Neu\\" + self + " %1 /L", " %f \"/L\""},  // only its name is the program's
      {win + "\\" + self + ".exe \"%1\"", " %f"},
      {"\"" + win + "\\Pelorin\" /a %1", " \"/a\" %f"},     // quoted
      {"C:\\nirgends\\anders x %1", " \"x\" %f"},          // no prefix names it: the first word
  };
  TRegistry reg(HKEY_CLASSES_ROOT);
  ASSERT_TRUE(reg.OpenKey("\\.plr", true));
  reg.WriteString("", "plrfile");
  const std::string data = getenv("XDG_DATA_HOME");
  for (const Case& c : cases) {
    ASSERT_TRUE(reg.OpenKey("\\plrfile\\shell\\open\\command", true));
    reg.WriteString("", c.command);
    const std::string entry = ReadBytes(data + "/applications/pelorin-plrfile-open.desktop");
    // The entry is rewritten on each write of the command; the trailing newline in the search
    // makes sure no stray argument follows the expected tail.
    EXPECT_NE(entry.find("Exec=\"" + ProgramHostPath() + "\"" + c.exec + "\n"), std::string::npos)
        << c.command << "\n" << entry;
  }
  SetRegistryFile("");
}

// With SEE_MASK_NOCLOSEPROCESS the call hands back a process handle, and hInstApp above 32 marks
// success; the Windows-style sh path reaches a shell that runs "exit 3".
TEST(Shell, WaitingStartGivesTheExitCode) {
  SHELLEXECUTEINFOW info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = u"C:\\bin\\sh";
  // The quoted "exit 3" reaches -c as one argument.
  info.lpParameters = u"-c \"exit 3\"";
  ASSERT_TRUE(ShellExecuteExW(&info)) << info.hInstApp;
  EXPECT_GT(info.hInstApp, 32);
  ASSERT_NE(info.hProcess, nullptr);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, 3u);
  EXPECT_TRUE(CloseHandle(info.hProcess));

  // Still running: STILL_ACTIVE until it ends.
  SHELLEXECUTEINFOA slow;
  slow.fMask = SEE_MASK_NOCLOSEPROCESS;
  slow.lpFile = "C:\\bin\\sleep";
  slow.lpParameters = "2";  // long enough to be still running when asked on a loaded machine
  ASSERT_TRUE(ShellExecuteExA(&slow));
  // Asked at once, long before the 2 s pass, so the process is still running.
  ASSERT_TRUE(GetExitCodeProcess(slow.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  // The 60 s bound only stops a hang.
  EXPECT_EQ(WaitForSingleObject(slow.hProcess, 60000), WAIT_OBJECT_0);
  GetExitCodeProcess(slow.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(slow.hProcess);
}

TEST(Shell, OpensThroughXdgOpenWithArgumentVectors) {
  std::string dir = testsupport::ScratchDir("shell");
  // A file name holding a semicolon and blanks, which must reach xdg-open as one argument and
  // never pass through a shell.
  testsupport::WriteBytes(dir + "/doc; rm -rf x.txt", "d");
  testsupport::WriteBytes(dir + "/tool.sh", "#!/bin/sh\n");
  chmod((dir + "/tool.sh").c_str(), 0755);
  WideString wdir = WinPathW(dir);
  // Under capture, an open that would start something returns 42 and records its argument vector
  // instead of running it.
  SetShellCapture(true);
  struct Case {
    const char* Verb;
    WideString File, Params;
    INT_PTR Code;
    std::vector<std::string> Argv;
  };
  // Quotes around a path are dropped; https and mailto pass untouched; "explorer" with a folder
  // and a null verb both open the folder; file: and javascript: get no association; a missing file
  // and a missing folder differ; an executable script is refused; an unknown verb has no
  // association.
  std::vector<Case> cases = {
      {"open", u"\"" + wdir + u"\\doc; rm -rf x.txt\"", u"", 42, {"xdg-open", dir + "/doc; rm -rf x.txt"}},
      {"open", u"https://example.org/a?b=1&c", u"", 42, {"xdg-open", "https://example.org/a?b=1&c"}},
      {"open", u"mailto:a@b.de?subject=Tom%20+%20Jerry", u"", 42, {"xdg-open", "mailto:a@b.de?subject=Tom%20+%20Jerry"}},
      {"open", u"explorer", wdir, 42, {"xdg-open", dir}},
      {nullptr, wdir, u"", 42, {"xdg-open", dir}},
      {"open", u"file:///etc/passwd", u"", SE_ERR_NOASSOC, {}},
      {"open", u"javascript:alert(1)", u"", SE_ERR_NOASSOC, {}},
      {"open", wdir + u"\\fehlt.txt", u"", SE_ERR_FNF, {}},
      {"open", wdir + u"\\nicht\\da\\x.txt", u"", SE_ERR_PNF, {}},
      {"open", wdir + u"\\tool.sh", u"", SE_ERR_ACCESSDENIED, {}},  // programs only on request
      {"bearbeiten", wdir + u"\\doc; rm -rf x.txt", u"", SE_ERR_NOASSOC, {}},
  };
  for (auto& c : cases) {
    WideString verb = c.Verb ? Utf8ToWide(c.Verb) : WideString();
    // A null verb is passed as nullptr rather than as an empty string, so the default verb is
    // tested.
    INT_PTR r = ShellExecuteW(0, c.Verb ? verb.c_str() : nullptr, c.File.c_str(), c.Params.c_str(), nullptr, SW_SHOWNORMAL);
    EXPECT_EQ(r, c.Code) << WideToUtf8(c.File);
    auto rec = TakeShellRecords();
    // An empty expected vector means nothing may have been started at all.
    if (c.Argv.empty()) {
      EXPECT_TRUE(rec.empty()) << WideToUtf8(c.File);
    } else {
      ASSERT_EQ(rec.size(), 1u) << WideToUtf8(c.File);
      EXPECT_EQ(rec[0].Argv, c.Argv);
    }
  }
  SetShellCapture(false);
  // Quotes group words, a backslash before a quote gives a quote, a pair of quotes gives an empty
  // argument, and a backslash pair with no quote after it stays as two backslashes.
  EXPECT_EQ(SplitCommandLine("a \"b c\" d\\\"e \"\" f\\\\"), (std::vector<std::string>{"a", "b c", "d\"e", "", "f\\\\"}));
}

TEST(Shell, SpecialFoldersAndLinks) {
  WCHAR buf[MAX_PATH];
  // The programs folder maps to applications under XDG_DATA_HOME and exists after the call because
  // create is TRUE; an id the call does not know fails.
  ASSERT_TRUE(SHGetSpecialFolderPathW(0, buf, CSIDL_PROGRAMS, TRUE));
  std::string programs = HostPathW(buf);
  EXPECT_EQ(programs, std::string(getenv("XDG_DATA_HOME")) + "/applications");
  EXPECT_TRUE(DirectoryExists(WideString(buf)));
  ASSERT_TRUE(SHGetSpecialFolderPathW(0, buf, CSIDL_PERSONAL, FALSE));
  EXPECT_EQ(HostPathW(buf), std::string(getenv("HOME")) + "/Documents");
  EXPECT_FALSE(SHGetSpecialFolderPathW(0, buf, 0x7777, FALSE));

  WideString target = WinPathW("/bin/sh");
  WideString link = WinPathW(programs) + u"\\Pelorin Test.lnk";
  // A link in the programs folder becomes a desktop entry of the same base name, with each
  // argument quoted in Exec; ReadShellLink gives back the Windows target and the argument string
  // as given.
  ASSERT_TRUE(CreateShellLink(link, target, u"-c \"echo 1\"", u"C:\\tmp\\", u"Beschreibung", u""));
  std::string entry = ReadBytes(programs + "/Pelorin Test.desktop");
  EXPECT_NE(entry.find("Name=Pelorin Test\n"), std::string::npos);
  EXPECT_NE(entry.find("Exec=\"/bin/sh\" \"-c\" \"echo 1\"\n"), std::string::npos) << entry;
  WideString back, args;
  ASSERT_TRUE(ReadShellLink(link, back, &args));
  EXPECT_EQ(back, target);
  EXPECT_EQ(args, u"-c \"echo 1\"");
}

// A program in a folder whose name holds "%", "=", quotes or other characters the entry must
// escape: the desktop takes its link and starts it with its arguments, "%" in them included.
TEST(Shell, LinkToAProgramInAnyFolderStarts) {
  WCHAR buf[MAX_PATH];
  ASSERT_TRUE(SHGetSpecialFolderPathW(0, buf, CSIDL_PROGRAMS, TRUE));
  const std::string programs = HostPathW(buf);
  // Numbers the links so each folder gets its own entry.
  int n = 0;
  for (const char* folder : {"100% sicher", "50%=sicher", "a=b", "%%=%", "$HOME `id`", "q\"uote 'x'",
                             "back\\slash", "semi;colon & pipe|", "Grüße ~ #1"}) {
    SCOPED_TRACE(folder);
    const std::string dir = testsupport::ScratchDir(folder);
    const std::string prog = dir + "/prog", out = dir + "/out";
    // The program writes its arguments, each followed by "|", to a temporary file and renames it,
    // so the poll never reads a half-written answer.
    testsupport::WriteBytes(prog, "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/out.tmp\"\n"
                                  "mv \"$(dirname \"$0\")/out.tmp\" \"$(dirname \"$0\")/out\"\n");
    ASSERT_EQ(0, chmod(prog.c_str(), 0755));
    const WideString link = WinPathW(programs) + u"\\Sicher" + AnsiToWide(std::to_string(++n)) + u".lnk";
    ASSERT_TRUE(CreateShellLink(link, WinPathW(prog), u"50% \"a b\" x=1", u"", u"", u""));
    // The entry's host path, which gio launch takes.
    const std::string entry = ShellLinkHostPath(link);
    pid_t pid = 0;
    std::vector<std::string> argv = {"gio", "launch", entry};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    // Skipped where gio cannot be spawned.
    if (posix_spawnp(&pid, "gio", nullptr, nullptr, args.data(), environ) != 0) GTEST_SKIP() << "no gio";
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadBytes(entry);
    // gio leaves as soon as the program is started; the program writes its answer itself.
    for (int i = 0; i < 300 && access(out.c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // "50%" stays a literal percent, the quoted "a b" stays one argument and "x=1" arrives
    // unchanged.
    EXPECT_EQ(ReadBytes(out), "50%|a b|x=1|") << ReadBytes(entry);
  }
}

TEST(Process, CommandLineClocksAndFinalisation) {
  // Host arguments plus a program name: argument zero becomes a Windows path ending in that name
  // plus ".exe", and host paths in the rest are converted.
  SetProcessArgs({"/opt/x/prog", "/tmp/a b", "plain", "two words"}, "pelorin");
  WideString cmd = GetCommandLineW();
  WideString prog = ParamStrW(0);
  EXPECT_EQ(prog.substr(prog.size() - 12), u"\\pelorin.exe");
  // Arguments with blanks are quoted and plain ones are not; ParamCount leaves out the program,
  // and an index past the end gives an empty string.
  EXPECT_EQ(cmd, u"\"" + prog + u"\" \"C:\\tmp\\a b\" plain \"two words\"");
  EXPECT_EQ(ParamCount(), 3);
  EXPECT_EQ(ParamStr(1), "C:\\tmp\\a b");
  EXPECT_EQ(ParamStr(4), "");
  // Switches are not host paths: "/L", "/uninstall", "/ini" stay as typed.
  SetProcessArgs({"/opt/x/prog", "/L", "/uninstall", "/ini", "/tmp"}, "pelorin");
  EXPECT_EQ(ParamStr(1), "/L");
  EXPECT_EQ(ParamStr(2), "/uninstall");
  EXPECT_EQ(ParamStr(3), "/ini");
  // Only "/tmp" is converted.
  EXPECT_EQ(ParamStr(4), "C:\\tmp");
  cmd = GetCommandLineW();
  EXPECT_NE(cmd.find(u" /L /uninstall /ini C:\\tmp"), WideString::npos);

  SetFakeTickCount(true, 1000);
  Sleep(250);
  // With the fake tick count, Sleep advances it by exactly the requested amount: 1000 + 250 =
  // 1250.
  EXPECT_EQ(GetTickCount(), 1250u);
  SetFakeTickCount(false);
  int64_t f = 0, a = 0, b = 0;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&a);
  Sleep(5);
  QueryPerformanceCounter(&b);
  // Counter ticks × 1000 / frequency gives milliseconds; the check asks for 4 of the 5 slept.
  EXPECT_GE((b - a) * 1000 / f, 4);
  SetFakeNow(40000.5);
  EXPECT_DOUBLE_EQ(Now(), 40000.5);
  SetFakeNow(0);

  EXPECT_TRUE(SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS));  // allowed to be refused by the host
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), HIGH_PRIORITY_CLASS);
  SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);

  std::string order;
  AddFinalization([&] { order += "1"; });
  AddFinalization([&] { order += "2"; });
  RunFinalizations();
  RunFinalizations();
  // Finalizers run in reverse order of registration, and a second run does nothing, giving "21"
  // rather than "2121".
  EXPECT_EQ(order, "21");
}

TEST(SingleInstance, SecondCopyActivatesTheFirst) {
  // The helper is looked for in the build tree first, then next to the running test binary found
  // through /proc/self/exe.
  std::string helper = testsupport::BuildDir() + "/tests/platform/system/platform_system_instance_helper";
  if (access(helper.c_str(), X_OK) != 0) {
    char buf[4096] = {};
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    helper = std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
    helper = helper.substr(0, helper.rfind('/')) + "/platform_system_instance_helper";
  }
  ASSERT_EQ(access(helper.c_str(), X_OK), 0) << helper;
  std::string flag = testsupport::ScratchDir("inst") + "/first";
  // Each argument is quoted into the parameter string, and the process handle is returned for
  // waiting.
  auto start = [&](std::vector<std::string> args) {
    SHELLEXECUTEINFOA info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    std::string file = WinPath(helper);
    std::string params;
    for (auto& a : args) params += "\"" + a + "\" ";
    info.lpFile = file.c_str();
    info.lpParameters = params.c_str();
    EXPECT_TRUE(ShellExecuteExA(&info));
    return info.hProcess;
  };
  // The first copy takes the lock and creates the flag file, which is polled for below.
  HANDLE first = start({"first", flag});
  // The bounds only stop a hang: a loaded machine or a sanitizer starts a copy seconds late.
  for (int i = 0; i < 6000 && access(flag.c_str(), F_OK) != 0; ++i) usleep(10000);
  ASSERT_EQ(access(flag.c_str(), F_OK), 0);
  EXPECT_TRUE(InstanceLockHeld("pelorintest"));
  // The second copy finds the lock held; both copies must end with 0, and the activation must be
  // recorded as "yes".
  HANDLE second = start({"second"});
  DWORD code = 99;
  WaitForSingleObject(second, 60000);
  GetExitCodeProcess(second, &code);
  EXPECT_EQ(code, 0u);
  WaitForSingleObject(first, 60000);
  GetExitCodeProcess(first, &code);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(ReadBytes(flag + ".activated"), "yes");
  CloseHandle(first);
  CloseHandle(second);
  // The kernel freed the lock with the first copy; a hand-over releases it explicitly.
  EXPECT_FALSE(InstanceLockHeld("pelorintest"));
  // This process can take the lock itself once the first copy is gone.
  ASSERT_TRUE(AcquireInstanceLock("pelorintest"));
  ReleaseInstanceLock();
  EXPECT_FALSE(InstanceLockHeld("pelorintest"));
}

TEST(SysInfo, FactsBeepsAndTray) {
  OSVERSIONINFOA v;
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_NT);
  char name[2];
  DWORD size = sizeof name;
  // A 2-byte buffer is too small: the call fails and sets size to the length needed, which the
  // successful call below reports as its written length.
  EXPECT_FALSE(GetUserNameA(name, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  char big[256];
  DWORD need = size;
  size = sizeof big;
  ASSERT_TRUE(GetUserNameA(big, &size));
  EXPECT_EQ(size, need);
  EXPECT_EQ(GetUserDefaultLangID(), 0x0407);
  MEMORYSTATUSEX m;
  ASSERT_TRUE(GlobalMemoryStatusEx(&m));
  EXPECT_GT(m.ullTotalPhys, 0u);

  ResetBeepCount();
  MessageBeep(MB_ICONEXCLAMATION);
  Beep(1000, 20);
  // MessageBeep and Beep are counted once each.
  EXPECT_EQ(BeepCount(), 2);

  std::string ini = testsupport::ScratchDir("cd") + "/drives.ini";
  // A drive table where E has a device and a type and F only a path, read from the file the
  // environment variable names.
  testsupport::WriteBytes(ini, "[Host]\nMounts=0\n[E]\nPath=/\nType=5\nDevice=/dev/sr7\n[F]\nPath=/\n");
  setenv("PELORIN_DRIVES", ini.c_str(), 1);
  ReloadDriveTable();
  std::string seen;
  // The hook receives the device and the open flag in place of moving the tray, and its true is
  // the reported result.
  SetCDTrayHook([&](const std::string& dev, bool open) {
    seen = dev + (open ? " auf" : " zu");
    return true;
  });
  // The drive letter is accepted in lower case.
  EXPECT_TRUE(OpenCDTray('e'));
  EXPECT_EQ(seen, "/dev/sr7 auf");
  EXPECT_FALSE(OpenCDTray('F'));  // no optical device: a logged no-op
  EXPECT_NE(LastSystemLog().find("F:"), std::string::npos);
  SetCDTrayHook(nullptr);
  // Unset and reloaded so later tests see the host's own drive table.
  unsetenv("PELORIN_DRIVES");
  ReloadDriveTable();
}
