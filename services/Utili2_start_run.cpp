// The start sequence and the end of a run, wired to the layer.
#include "platform/classes/Classes.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InstanceWatch.h"
#include "platform/system/Drives.h"
#include "platform/system/Files.h"
#include "platform/system/Paths.h"
#include "platform/system/Process.h"
#include "platform/system/Registry.h"
#include "platform/system/Shell.h"
#include "platform/system/SingleInstance.h"
#include "platform/system/SysInfo.h"
#include "platform/system/Temp.h"
#include "platform/text/Locale.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_files.h"
#include "services/Utili2_log.h"
#include "services/Utili2_shell.h"
#include "services/Utili2_start.h"
#include "services/Utili2_text.h"

namespace {

// The product's identity texts: settings, kept here and nowhere else.
struct TProductSettings {
  const char* Homepage = "https://www.pelorin.de";
  const char* EMail = "support@pelorin.de";
  const char* Author = "Pelorin-Team";
  const char* Company = "Pelorin";
};

bool gHoldsInstanceLock = false;
bool gFinalizationRegistered = false;

AnsiString Norm(const AnsiString& dir) { return WideToAnsi(NormalizeDir(AnsiToWide(dir))); }

std::string LockName() { return AnsiToUtf8(ProgrammInfo.Name); }

// Folder part of a Windows path, with its "\".
AnsiString FolderOf(const AnsiString& path) {
  size_t p = path.rfind('\\');
  return p == AnsiString::npos ? AnsiString() : path.substr(0, p + 1);
}

// Lower-case file name without folder and extension.
AnsiString BareName(const AnsiString& path) {
  AnsiString name = path.substr(path.rfind('\\') == AnsiString::npos ? 0 : path.rfind('\\') + 1);
  size_t dot = name.rfind('.');
  if (dot != AnsiString::npos) name.resize(dot);
  return LowerStr(name);
}

void ServicesFinalization() {
  ProgramEnd();
  ResetOSNameCache();
  CommandTail.clear();
}

void SecondInstanceExit() {
  if (ActivateFirstInstance(LockName())) MessageBeep(MB_OK);
  Terminating = true;
  Halt(0);
}

void ReadProgramFilesDir(TRegistry* versionKey) {
  AnsiString dir;
  try {
    if (versionKey && versionKey->ValueExists("ProgramFilesDir"))
      dir = versionKey->ReadString("ProgramFilesDir");
  } catch (...) {
  }
  if (dir.empty()) {
    const AnsiString root = ProgrammInfo.WindowsDir.substr(0, 3);
    if (DirectoryExists(root + "Programme")) dir = root + "Programme";
    else if (DirectoryExists(root + "Program files")) dir = root + "Program files";
    else dir = root;
  }
  ProgrammInfo.ProgramFilesDir = Norm(dir);
}

void ReadPersonalDir() {
  try {
    TRegistry reg(HKEY_CURRENT_USER);
    if (reg.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", true)) {
      ProgrammInfo.PersonalDir = Norm(reg.ReadString("Personal"));
      if (ProgrammInfo.PersonalDir.size() < 3) {
        ProgrammInfo.PersonalDir = ProgrammInfo.WindowsDir.substr(0, 3) + "Eigene Dateien\\";
        try {
          reg.WriteString("Personal", ProgrammInfo.PersonalDir);
        } catch (...) {
        }
      }
      reg.CloseKey();
    }
  } catch (...) {
  }
}

int DriveNumber(char letter) {
  char c = AnsiUpperChar(letter);
  return (c >= 'A' && c <= 'Z') ? c - 'A' + 1 : 3;
}

TLogHeaderFacts GatherHeaderFacts(bool restart) {
  TLogHeaderFacts f;
  const tProgrammInfo& p = ProgrammInfo;
  f.StartTime = FormatDateTimeMode(2, Now());
  // Folders reached through short aliases are named by their own names.
  f.ProgramPath = LogPathOf(ParamStr(0));
  f.ProgramSize = GetFileSize64(WinPath(ProgramHostPath()));
  f.VersionLong = p.VersionLong;
  f.CopyDir = LogPathOf(p.CopyDir);
  f.Tail = CommandTail;
  f.Restart = restart;
  f.Title = p.Title;
  f.TempDir = LogPathOf(p.TempDir);
  f.DataDir = LogPathOf(p.DataDir);
  f.PersonalDir = LogPathOf(p.PersonalDir);
  f.ProgramFilesDir = LogPathOf(p.ProgramFilesDir);
  f.UserName = p.UserName;
  f.ComputerName = p.ComputerName;
  f.CpuName = GetCpuName();
  f.CpuMHz = CpuSpeedMHz();
  f.RamFree = GetRamBytes(false);
  f.RamTotal = GetRamBytes(true);
  TScreenFacts screen = GetScreenFacts();
  f.ScreenText = FormatScreenText(screen.Width, screen.Height, screen.BitsPerPixel, screen.Frequency);
  for (const auto& m : screen.Monitors) f.Monitors.emplace_back(m.Width, m.Height);
  f.OSName = GetOSName();
  f.UserLanguage = UserLanguageName();
  f.SystemLanguage = SystemLanguageName();
  f.DataDrive = p.DataDir.empty() ? 'C' : p.DataDir[0];
  f.ExeDrive = p.ExeDir.empty() ? 'C' : p.ExeDir[0];
  const int drive = f.DataDrive == '\\' ? 3 : DriveNumber(f.DataDrive);
  f.DiskFreeBytes = DiskFree(BYTE(drive));
  f.DiskSizeBytes = DiskSize(BYTE(drive));
  f.DataDriveType = GetDriveTypeA(p.DataDir.substr(0, 3).c_str());
  f.ExeDriveType = GetDriveTypeA(p.ExeDir.substr(0, 3).c_str());
  return f;
}

}  // namespace

AnsiString ProgramDataDir(const AnsiString& ProgramDir) {
  return StartDataDir(ProgramDir, Norm(WinPathA(GetUserDataDir())), ProgrammInfo, ProbeWritableDir);
}

void ProgramStart(bool SingleInstance) {
  tProgrammInfo& p = ProgrammInfo;
  if (!gFinalizationRegistered) {
    AddFinalization(ServicesFinalization);
    gFinalizationRegistered = true;
  }
  // 1-2: tick, title, version.
  p.StartTick = GetTickCount();
  if (p.Title.empty()) p.Title = p.Name;
  WORD major = 0, minor = 0, release = 0, build = 0;
  GetFileVersion(ParamStrW(0), major, minor, release, build);
  TVersionTexts v = MakeVersionTexts(major, minor, release, build);
  p.VersionNumber = v.Number;
  p.VersionShort = v.Short;
  p.VersionLong = v.Long;

  // 3: user and computer.
  AnsiMode = false;
  p.AppIcon = Application()->Icon();
  p.UserName = WideToAnsi(GetUserNameW2());
  if (p.UserName == "-") {
    AnsiMode = true;
    p.UserName = WideToAnsi(GetUserNameW2());
    if (p.UserName == "-") AnsiMode = false;
  }
  p.ComputerName = WideToAnsi(GetComputerNameW2());

  // 4-6: command tail, restart marker, program folder.
  TRestartMarker marker = SplitRestartMarker(CommandTailOf(GetCommandLineW()));
  CommandTail = marker.Tail;
  p.CopyDir = marker.CopyDir;
  const AnsiString exePath = ParamStr(0);
  p.ExeDir = FolderOf(exePath);
  if (p.Name.empty()) p.Name = BareName(exePath);
  if (p.Title.empty()) p.Title = p.Name;
  Application()->Title = p.Title;
  p.TitleVersion = p.Title + " " + p.VersionShort;

  // 7: single instance; the second copy brings the first to the front and ends.
  if (RunsInstanceCheck(SingleInstance, marker.Restart, p.SingleInstanceOnRestart)) {
    switch (TryInstanceLock(LockName())) {
      case TInstanceLock::Acquired: gHoldsInstanceLock = true; break;
      case TInstanceLock::Running: SecondInstanceExit(); break;
      case TInstanceLock::Unavailable:
        LogLine(A("Keine Sperrdatei möglich: Start ohne Prüfung auf eine zweite Instanz"), 0);
        break;
    }
  }

  // 8-12: folders and the blink rate from the system and the registry.
  std::unique_ptr<TRegistry> versionKey;
  try {
    versionKey = std::make_unique<TRegistry>(HKEY_LOCAL_MACHINE);
    if (!versionKey->OpenKeyReadOnly("\\Software\\Microsoft\\Windows\\CurrentVersion")) versionKey.reset();
  } catch (...) {
    versionKey.reset();
  }
  char windows[MAX_PATH + 1] = {};
  p.WindowsDir = SHGetSpecialFolderPathA(0, windows, CSIDL_WINDOWS, FALSE) && windows[0] ? AnsiString(windows)
                                                                                          : AnsiString("C:\\WINDOWS");
  p.WindowsDir = Norm(p.WindowsDir);
  ReadProgramFilesDir(versionKey.get());
  versionKey.reset();
  ReadPersonalDir();
  p.CursorBlinkRate = ReadCursorBlinkRate(p.CursorBlinkRate);

  // 13-15: home, temp and the data folder.
  p.HomeDir = Norm("%HOMEDRIVE%%HOMEPATH%");
  if (p.HomeDir.empty() || p.HomeDir.find('%') != AnsiString::npos) p.HomeDir = Norm("%USERPROFILE%");
  p.DataDir = p.ExeDir;
  p.ExeDir = UpperStr(p.ExeDir);
  // Host folders whose names have no 1252 form are reached through their short aliases.
  p.TempDir = Norm(WinPathA(GetTempDir()));
  // The PDFs of mails a day old have been sent or given up by now.
  RemoveOldMailFolders(p.TempDir);
  const AnsiString userData = Norm(WinPathA(GetUserDataDir()));
  p.DataDir = ProgramDataDir(p.DataDir);
  if (!AnsiSameText(p.DataDir, userData) && !AnsiSameText(p.DataDir, FolderOf(ParamStr(0))))
    LogLine(A("Kein eigener Datenordner erreichbar, Einstellungen und Logbuch in: ") + LogPathOf(p.DataDir), 0);

  // 16: the trace log.
  p.LogToFile = GetParam("/L") == "true" || p.LogSilent;
  if (p.LogToFile) {
    CommandTail = RemoveLogSwitch(CommandTail);
    if (!p.LogSilent && StartHooks.Confirm) {
      const WideString msg = u"Logbuch wird gespeichert in: " + WideLowerCase(RealPathW(p.DataDir)) +
                             AnsiToWide(p.Name) + u".log";
      // No window of the program is up yet: a second start brings the box forward.
      TInstanceWatch front(nullptr);
      front.SetOnActivate([](TObject*) { Application()->BringToFront(); });
      if (StartHooks.Confirm(msg, "Pfad im Explorer anzeigen|weiter") == 0)
        StarteDateiP(u"explorer", AnsiToWide(p.DataDir), true);
    }
    p.LogToFile = CreateLogFile();
  }

  // 17: header.
  for (const AnsiString& line : LogHeaderLines(GatherHeaderFacts(marker.Restart))) LogLine(line, 0);

  // 18-20.
  FormatSettings.ShortDateFormat = "dd.MM.yyyy";
  const TProductSettings product;
  p.Author = product.Author;
  p.Homepage = product.Homepage;
  p.EMail = product.EMail;
  p.Company = product.Company;
  LogLine("Utili", -1);
  LogLine("-", 0);
}

void ProgramEnd() {
  Terminating = true;
  LogLine("Programmende: " + FormatDateTimeMode(2, Now()), 0);
  if (gHoldsInstanceLock) {
    ReleaseInstanceLock();
    gHoldsInstanceLock = false;
  }
  ProgrammInfo.LogList.reset();
}

void ProgramHalt() {
  Terminating = true;
  Application()->ShowMainForm = false;
  Application()->Terminate();
  Halt(0);
}
