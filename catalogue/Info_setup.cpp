/*
 * Runs the setup check made at each start, plus the install step, the uninstall, and the registry
 * and ini markers they read and write. RunSetupCheck looks at the command tail, the ini marker and
 * the program's registry key, and then does one of five things: uninstalls, hands over to an
 * installed copy, installs silently, shows the wizard, or lets the run go on. InstallProgram
 * records in the uninstall entry the target file, whether it was copied, the data folder and the
 * links it made. RunUninstall reads those values back so it removes only what was recorded. Every
 * question, start and end of the run goes through TSetupHooks, and registry exceptions are caught
 * and ignored throughout.
 */
#include "catalogue/Info_setup.h"

#include "platform/gui/Forms.h"
#include "platform/system/Files.h"
#include "platform/system/Paths.h"
#include "platform/system/Process.h"
#include "platform/system/Registry.h"
#include "platform/system/Shell.h"
#include "platform/system/SingleInstance.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_files.h"
#include "services/Utili2_log.h"
#include "services/Utili2_shell.h"
#include "services/Utili2_start.h"
#include "services/Utili2_text.h"
#include "services/tool_inifile_.h"
#include "services/tools_msgbox.h"
#include "services/tools_translate.h"

// The section name doubles as the key name inside it, so the marker is the key Lizenzvertrag
// holding "akzeptiert" in the section Lizenzvertrag.
const char* const kLicenceSection = "Lizenzvertrag";
const char* const kLicenceAccepted = "akzeptiert";

namespace {

// Values of the uninstall entry that list what the install wrote.
constexpr const char* kProgramValue = "Programmdatei";
// These value names are written by InstallProgram and read back by RunUninstall; the Links value
// holds the link paths joined with "|".
constexpr const char* kCopiedValue = "Kopiert";
constexpr const char* kLinksValue = "Links";
constexpr const char* kDataValue = "Daten";

// Empty input stays empty so callers can still test for "no folder"; "C:\A" becomes "C:\A\", and
// "C:\A\" is returned unchanged.
AnsiString WithSlash(AnsiString s) {
  if (!s.empty() && s.back() != '\\') s += '\\';
  return s;
}

AnsiString NormDir(const AnsiString& s) { return WideToAnsi(NormalizeDir(AnsiToWide(s))); }

// With no backslash the whole path is the name; "C:\P\x.exe" gives "x.exe".
AnsiString NamePart(const AnsiString& path) {
  const size_t p = path.rfind('\\');
  return p == AnsiString::npos ? path : path.substr(p + 1);
}

// The folder keeps its trailing backslash ("C:\P\x.exe" gives "C:\P\"), and a path without a
// backslash gives an empty folder.
AnsiString FolderPart(const AnsiString& path) {
  const size_t p = path.rfind('\\');
  return p == AnsiString::npos ? AnsiString() : path.substr(0, p + 1);
}

// Compares without regard to letter case by upper-casing both sides.
bool SameText(const AnsiString& a, const AnsiString& b) { return UpperStr(a) == UpperStr(b); }

void Trace(const AnsiString& text) { LogLine(text, 0); }

WideString Msg(const char* utf8Template, const AnsiString& arg) { return TemplateText(W(utf8Template), AnsiToWide(arg)); }

void Inform(TSetupHooks& h, const WideString& text) {
  if (h.Inform) h.Inform(text);
}
// An empty Confirm hook counts as No, so every question is declined; an empty Start hook counts as
// a failed start.
bool Confirm(TSetupHooks& h, const WideString& text) { return h.Confirm && h.Confirm(text); }
void Halt(TSetupHooks& h) {
  if (h.Halt) h.Halt();
}
bool Start(TSetupHooks& h, const AnsiString& file, const WideString& params = WideString()) {
  return h.Start && h.Start(AnsiToWide(file), params);
}

// A program file this setup may overwrite or start: a plain file (not a link) of that name.
bool IsPlainProgramFile(const AnsiString& path) { return IsPlainFile(path); }

// A registry exception becomes false, so the caller simply skips a key it cannot open.
bool OpenKey(TRegistry& reg, const AnsiString& key, bool create) {
  try {
    return reg.OpenKey(key, create);
  } catch (...) {
    return false;
  }
}

bool WriteMarkerTo(const AnsiString& iniFile) {
  TIniFile2 ini(iniFile);
  ini.WriteString(kLicenceSection, kLicenceSection, kLicenceAccepted);
  return ini.Save();
}

// The association's open command starts a program file in the folder of Program.
bool CommandStartsFrom(const AnsiString& command, const AnsiString& program) {
  // Example: the command "\"C:\P\x.exe\" \"%1\"" with the program "C:\P\x.exe" loses its leading
  // quote, matches the folder "C:\P\", and leaves "x.exe" after cutting at the first blank or
  // quote, so the result is true. "C:\P\sub\y.exe" leaves "sub\y.exe" and gives false. Only the
  // folder is compared, not the file name.
  AnsiString c = TrimStr(command);
  if (!c.empty() && c[0] == '"') c.erase(0, 1);
  const AnsiString dir = UpperStr(FolderPart(program));
  if (dir.empty() || UpperStr(c).rfind(dir, 0) != 0) return false;
  AnsiString rest = c.substr(dir.size());
  rest = rest.substr(0, rest.find_first_of(" \""));
  return !rest.empty() && rest.find('\\') == AnsiString::npos;
}

// The ".plr" association goes with the program it starts; another program's stays.
void RemoveAssociation(const AnsiString& program) {
  try {
    TRegistry reg(HKEY_CLASSES_ROOT);
    AnsiString cls, command;
    // The default value of the .plr key names the file class; without a class there is nothing to
    // remove.
    if (OpenKey(reg, "\\.plr", false)) {
      cls = reg.ReadString("");
      reg.CloseKey();
    }
    if (cls.empty()) return;
    if (OpenKey(reg, "\\" + cls + "\\shell\\open\\command", false)) {
      command = reg.ReadString("");
      reg.CloseKey();
    }
    // Only an open command that starts from the program's own folder lets the class be
    // unregistered; any other command is logged and left alone.
    if (!CommandStartsFrom(command, program)) {
      Trace("Dateizuordnung bleibt: " + command);
      return;
    }
    reg.CloseKey();
    UnregisterFileType("plr", cls);
    Trace("Dateizuordnung entfernt");
  } catch (...) {
  }
}


// Splits at "|" and drops empty pieces, so "a||b|" yields {a, b} and "" yields nothing. The loop
// stops once start passes the end.
std::vector<AnsiString> SplitLinks(const AnsiString& text) {
  std::vector<AnsiString> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t bar = text.find('|', start);
    if (bar == AnsiString::npos) bar = text.size();
    if (bar > start) out.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
  return out;
}

// For lists without empty entries this is the reverse of SplitLinks.
AnsiString JoinLinks(const std::vector<AnsiString>& links) {
  AnsiString out;
  for (const auto& l : links) out += (out.empty() ? "" : "|") + l;
  return out;
}

// Merges new links into the stored list in order, after the existing ones, and skips any already
// present in any letter case.
void AddLinks(TRegistry& reg, const std::vector<AnsiString>& links) {
  std::vector<AnsiString> all = SplitLinks(reg.ReadString(kLinksValue));
  for (const auto& l : links) {
    bool known = false;
    for (const auto& a : all) known = known || SameText(a, l);
    if (!known) all.push_back(l);
  }
  reg.WriteString(kLinksValue, JoinLinks(all));
}

}  // namespace

// Facts come from the running program only; nothing is read from the registry here.
TSetupFacts CurrentSetupFacts() {
  const tProgrammInfo& p = ProgrammInfo;
  TSetupFacts f;
  f.Name = p.Name;
  f.Title = p.Title;
  f.TitleVersion = p.TitleVersion;
  f.VersionShort = p.VersionShort;
  f.Version = p.VersionNumber;
  f.Company = p.Company;
  f.Author = p.Author;
  f.Homepage = p.Homepage;
  f.EMail = p.EMail;
  f.SetupText = p.SetupText;
  // ExeDir is upper-cased and ends in a backslash, so RunSetupCheck can compare it directly with
  // UpperStr of a stored folder.
  f.ExeDir = UpperStr(WithSlash(p.ExeDir));
  // The program file as the host holds it: its name is the name an installed copy gets.
  f.ProgramFile = WinPath(ProgramHostPath());
  f.ProgramFileName = NamePart(f.ProgramFile);
  f.DataDir = WithSlash(p.DataDir);
  f.ProgramFilesDir = WithSlash(p.ProgramFilesDir);
  f.Tail = CommandTail;
  return f;
}

TSetupHooks StandardSetupHooks() {
  TSetupHooks h;
  h.Confirm = [](const WideString& text) { return MessageDialog(text, mtConfirmation, mbYes | mbNo) == mrYes; };
  h.Inform = [](const WideString& text) { ShowInfoMessage(text); };
  h.Start = [](const WideString& file, const WideString& params) {
    // A start the program asks for itself: the layer starts it directly.
    SHELLEXECUTEINFOW info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = file.c_str();
    info.lpParameters = params.c_str();
    // The working directory is the started file's folder, or the default when the file name has no
    // backslash.
    const size_t p = file.rfind(u'\\');
    const WideString dir = p == WideString::npos ? WideString() : file.substr(0, p + 1);
    info.lpDirectory = dir.empty() ? nullptr : dir.c_str();
    if (!ShellExecuteExW(&info)) {
      ShowShellExecuteError(static_cast<int>(info.hInstApp));
      return false;
    }
    // The process handle asked for by SEE_MASK_NOCLOSEPROCESS is closed at once; the start never
    // waits for the program.
    if (info.hProcess) CloseHandle(info.hProcess);
    return true;
  };
  h.Halt = [] { ProgramHalt(); };
  return h;
}

AnsiString SetupProgramKey(const TSetupFacts& f) {
  // The name is lower-cased and then passed through CapitalizeWords, so the key's letter case need
  // not match Name.
  return "\\Software\\" + f.Company + "\\" + WideToAnsi(CapitalizeWords(AnsiToWide(LowerStr(f.Name))));
}

AnsiString SetupUninstallKey(const TSetupFacts& f) {
  return "\\Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\" + f.Name;
}

// This is the running program's data folder; an install into another folder writes its marker to
// SetupDataDirFor(folder) instead.
AnsiString SetupIniFile(const TSetupFacts& f) { return f.DataDir + f.Name + ".ini"; }

bool IniMarkerSet(const TSetupFacts& f) {
  const AnsiString file = SetupIniFile(f);
  if (!FileExists(file)) return false;
  TIniFile2 ini(file);
  return SameText(TrimStr(ini.ReadString(kLicenceSection, kLicenceSection, "")), kLicenceAccepted);
}

bool WriteIniMarker(const TSetupFacts& f) { return WriteMarkerTo(SetupIniFile(f)); }

AnsiString SetupDataDirFor(const AnsiString& folder) { return WithSlash(ProgramDataDir(WithSlash(folder))); }

bool HandOverTo(TSetupHooks& h, const AnsiString& file) {
  // The lock is released before the start, but this process keeps running until its caller calls
  // Halt; every caller in this file does so right after.
  ReleaseInstanceLock();
  return Start(h, file);
}

// The magnitudes decide first, so stored 470 against current 480 gives -1. When they are equal,
// only a negative stored value with a non-negative current one counts as older: -480 against 480
// gives -1, and 480 against -480 gives 0. The long long type keeps the negation of the smallest
// int from overflowing.
int CompareSetupVersion(int stored, int current) {
  const long long v = stored < 0 ? -static_cast<long long>(stored) : stored;
  const long long c = current < 0 ? -static_cast<long long>(current) : current;
  if (v != c) return v < c ? -1 : 1;
  return stored < 0 && current >= 0 ? -1 : 0;
}

AnsiString StartMenuLinkName(const TSetupFacts& f) {
  return WithSlash(WideToAnsi(GetSpecialFolder(CSIDL_PROGRAMS))) + f.Title + ".lnk";
}

AnsiString DesktopLinkName(const TSetupFacts& f) {
  return WithSlash(WideToAnsi(GetSpecialFolder(CSIDL_DESKTOPDIRECTORY))) + f.Title + ".lnk";
}

AnsiString AboutStartMenuLinkName(const TSetupFacts& f) {
  const size_t blank = f.Title.rfind(' ');
  // A title with no blank, or only a blank at its start, stays whole; "Foo Bar" gives "Foo.lnk".
  const AnsiString name = blank == AnsiString::npos || blank == 0 ? f.Title : f.Title.substr(0, blank);
  return WithSlash(WideToAnsi(GetSpecialFolder(CSIDL_PROGRAMS))) + name + ".lnk";
}

// The program quoted, so a folder with blanks stays one part of the command.
AnsiString UninstallCommand(const AnsiString& program) { return "\"" + program + "\" /uninstall"; }

void RefreshUninstallEntry(const TSetupFacts& f) {
  try {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    const AnsiString key = SetupUninstallKey(f);
    // The install date is written only when the key is new or the value is missing. The other two
    // values are written only when they differ. Programmdatei, Kopiert, Daten and Links are not
    // touched.
    const bool existed = reg.KeyExists(key);
    if (!reg.OpenKey(key, true)) return;
    if (!existed || !reg.ValueExists("Installiert"))
      reg.WriteString("Installiert", FormatDatumZeit(NowDatumZeit(), 6));
    if (reg.ReadString("DisplayName") != f.Title) reg.WriteString("DisplayName", f.Title);
    const AnsiString command = UninstallCommand(f.ProgramFile);
    if (reg.ReadString("UninstallString") != command) reg.WriteString("UninstallString", command);
  } catch (...) {
  }
}

void RecordSetupLink(const TSetupFacts& f, const AnsiString& link) {
  try {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    // Adds one link that was made outside the install step to the stored list, skipping it when it
    // is already there.
    if (reg.OpenKey(SetupUninstallKey(f), true)) AddLinks(reg, {link});
  } catch (...) {
  }
}

TInstallResult InstallProgram(const TSetupFacts& f, AnsiString folder, bool startMenu, bool desktop,
                              TSetupHooks& h) {
  TInstallResult r;
  // After trimming and adding a backslash, a folder shorter than three characters (shorter than
  // "C:\") is refused.
  folder = WithSlash(TrimStr(folder));
  if (folder.size() < 3 || !ForceDir(AnsiToWide(folder)) || !DirectoryExists(folder)) {
    Inform(h, Msg("Konnte das Verzeichnis %a nicht erstellen", folder));
    return r;
  }
  const AnsiString target = folder + f.ProgramFileName;
  // When the program already runs from the target, for example the silent "/ini" install into
  // ExeDir, nothing is copied. Kopiert is then stored as 0, so the uninstall keeps that file.
  const bool copied = !SameText(target, f.ProgramFile);
  if (copied) {
    // Never through a link or over a folder: only a plain file of that name is replaced.
    const bool refused = PathEntryExists(target) && !IsPlainFile(target);
    if (refused || !CopyFile(f.ProgramFile, target, false)) {
      Inform(h, Msg("Das Programm konnte nicht nach %a kopiert werden.", target));
      return r;
    }
  }

  // Failures writing the program key are ignored; the install still reports success without it.
  try {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (reg.OpenKey(SetupProgramKey(f), true)) {
      reg.WriteString("Lizenzvertrag", kLicenceAccepted);
      reg.WriteString("von", f.Author);
      reg.WriteString("Firma", f.Company);
      reg.WriteString("Titel", f.Title);
      reg.WriteInteger("Version", f.Version);
      reg.WriteString("Pfad", folder);
    }
  } catch (...) {
  }

  // The links start in the install folder, and the marker goes into the data folder that the
  // installed copy will choose when it starts.
  const AnsiString workDir = folder;
  const AnsiString dataDir = SetupDataDirFor(folder);
  const AnsiString marker = dataDir + f.Name + ".ini";
  if (startMenu) {
    const AnsiString link = StartMenuLinkName(f);
    // Only links actually created are recorded, so the uninstall never removes a link this step
    // did not make.
    if (CreateWinLink(AnsiToWide(target), AnsiToWide(link), AnsiToWide(workDir), WideString()))
      r.Links.push_back(link);
  }
  if (desktop) {
    const AnsiString link = DesktopLinkName(f);
    if (CreateWinLink(AnsiToWide(target), AnsiToWide(link), AnsiToWide(workDir), WideString()))
      r.Links.push_back(link);
  }

  // The uninstall entry names what was written, so the uninstall removes exactly that.
  try {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (reg.OpenKey(SetupUninstallKey(f), true)) {
      // A date recorded by an earlier install is kept.
      if (!reg.ValueExists("Installiert")) reg.WriteString("Installiert", FormatDatumZeit(NowDatumZeit(), 6));
      reg.WriteString("DisplayName", f.Title);
      reg.WriteString("UninstallString", UninstallCommand(target));
      reg.WriteString(kProgramValue, target);
      reg.WriteInteger(kCopiedValue, copied ? 1 : 0);
      reg.WriteString(kDataValue, dataDir);
      AddLinks(reg, r.Links);
    }
  } catch (...) {
  }

  // The installed copy reads the marker from its own data folder.
  if (!WriteMarkerTo(marker)) Trace("Lizenzvertrag nicht gespeichert: " + marker);
  Trace("2:" + JaNein(startMenu) + "/" + JaNein(desktop) + "/ " + folder);
  // Only a folder that cannot be made or a failed copy returns Ok false; registry and marker
  // failures still end here with Ok true.
  r.Ok = true;
  r.Target = target;
  return r;
}

TSetupOutcome RunSetupCheck(const TSetupFacts& f, TSetupHooks& h, TSetupState* state) {
  TSetupState local;
  TSetupState& s = state ? *state : local;
  // The state is reset, so a caller's state reflects only this run; a local state is used when
  // none is passed.
  s = TSetupState();
  LogLine("InfoCreate", 1);
  // The destructor logs the leave on every return path, including an exception.
  struct TLeave {
    ~TLeave() { LogLine("InfoCreate", -1); }
  } leave;

  // 2: uninstall, handled by this program itself.
  if (LowerW(f.Tail).find(u"/uninstall") != WideString::npos) {
    RunUninstall(f, h);
    Halt(h);
    return TSetupOutcome::Uninstalled;
  }

  // 4: the ini marker; the main window's title key follows the title.
  s.Installed = IniMarkerSet(f);
  if (FileExists(SetupIniFile(f))) {
    TIniFile2 ini(SetupIniFile(f));
    // The title key in the ini is rewritten only when it already exists and differs from the
    // current title.
    if (ini.ValueExists("FensterMainform", "Titel") && ini.ReadString("FensterMainform", "Titel", "") != f.Title) {
      ini.WriteString("FensterMainform", "Titel", f.Title);
      ini.Save();
    }
  }

  // 5: an installed copy recorded in the registry.
  const AnsiString key = SetupProgramKey(f);
  const AnsiString ownName = f.ProgramFileName;
  try {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (reg.KeyExists(key) && OpenKey(reg, key, false)) {
      // The marker needs the licence value and a Version value; a Version that cannot be read as
      // an integer drops the marker.
      bool marker = SameText(reg.ReadString("Lizenzvertrag"), kLicenceAccepted) && reg.ValueExists("Version");
      int v = 0;
      if (marker) {
        try {
          v = reg.ReadInteger("Version");
        } catch (...) {
          marker = false;
        }
      }
      Trace("-inst1:" + JaNein(marker));
      if (marker) {
        const AnsiString stored = reg.ReadString("Pfad");
        Trace("-instT:" + key + ", " + stored);
        const AnsiString folder = WithSlash(NormDir(stored));
        const AnsiString P = UpperStr(folder);
        const int c = f.Version;
        // When the recorded folder is this program's own folder, this is the installed copy. Its
        // title and version overwrite the stored ones, and setting v to c makes the order 0.
        if (!stored.empty() && P == f.ExeDir) {
          try {
            reg.WriteString("Titel", f.Title);
            reg.WriteInteger("Version", c);
          } catch (...) {
          }
          v = c;
        }
        const int order = CompareSetupVersion(v, c);
        const AnsiString installed = folder + ownName;
        // A copy counts as present only when the recorded folder exists and holds a plain file
        // with this program's file name.
        const bool copyThere = !stored.empty() && DirectoryExists(folder) && IsPlainProgramFile(installed);
        // For an older install with a copy present, the installed copy is started and this run
        // ends, whatever the update answer. Without a copy, Pfad is pointed at this folder
        // instead.
        if (order < 0) {
          if (copyThere) {
            if (Confirm(h, Msg("Sie haben bereits eine ältere Version dieses Produktes installiert. Möchten Sie auf %a aktualisieren?",
                               f.VersionShort))) {
              if (CopyFile(f.ProgramFile, installed, false))
                Inform(h, W("Ihr Produkt wurde aktualisiert."));
              else
                Inform(h, W("Das vorhandene Produkt konnte nicht aktualsiert werden. Starte das vorhandene Produkt."));
            }
            HandOverTo(h, installed);
            Halt(h);
            return TSetupOutcome::HandedOver;
          }
          try {
            reg.WriteString("Pfad", f.ExeDir);
          } catch (...) {
          }
          s.RegistryMarker = true;
        } else if (order == 0) {
          Trace("-gleich");
          s.RegistryMarker = true;
          // An equal version hands over only when the recorded folder differs from ExeDir and the
          // copy exists; otherwise the run carries on.
          if (UpperStr(TrimStr(folder)) != f.ExeDir && copyThere) {
            Trace("-instB");
            Inform(h, Msg("Sie haben bereits dieses Produkt in Pfad \"%a\" installiert, welches nun gestartet wird.", P));
            HandOverTo(h, installed);
            Halt(h);
            return TSetupOutcome::HandedOver;
          }
        } else {
          // A newer copy is started when present; otherwise RegistryMarker stays false.
          Trace("-neuer");
          if (copyThere) {
            Trace("-instN");
            Inform(h, Msg("Neuere Version existiert schon in Pfad \"%a\". Wird jetzt gestartet...", folder));
            HandOverTo(h, installed);
            Halt(h);
            return TSetupOutcome::HandedOver;
          }
        }
      }
    } else if (reg.KeyExists("\\Software\\" + f.Company)) {
      Trace("-inst1-");
    } else if (reg.KeyExists("\\Software")) {
      Trace("-inst1+");
    }
  } catch (...) {
  }

  // 6, 7: silent install into the program's own folder.
  Trace("-inst3:" + JaNein(s.RegistryMarker) + "/" + JaNein(s.Installed));
  // The silent install happens only when the tail is exactly "/ini" and no ini marker is set. The
  // run halts whether or not the install succeeded.
  if (!s.Installed && f.Tail == u"/ini") {
    s.Page = 2;
    TInstallResult r = InstallProgram(f, f.ExeDir, true, true, h);
    if (r.Ok) {
      s.Page = 3;
      Trace("3:starten");
      HandOverTo(h, r.Target);
    }
    Halt(h);
    return TSetupOutcome::SilentInstall;
  }

  // 8: the uninstall entry of an installed program.
  if (s.Installed || s.RegistryMarker) RefreshUninstallEntry(f);

  // 9: not installed: the wizard, which ends the run in every way out.
  if (!s.Installed) {
    s.Page = 0;
    // The wizard is shown through its hook, and the run ends after it in every case.
    if (h.ShowWizard) h.ShowWizard();
    Halt(h);
    return TSetupOutcome::Wizard;
  }

  // 10
  Starting = false;
  s.Page = 10;
  return TSetupOutcome::GoOn;
}

bool RunUninstall(const TSetupFacts& f, TSetupHooks& h) {
  LogLine("Deinstallation", 1);
  struct TLeave {
    ~TLeave() { LogLine("Deinstallation", -1); }
  } leave;
  // Declining leaves everything in place and returns false.
  if (!Confirm(h, Msg("Möchten Sie %a und alle seine Komponenten von Ihrem Computer entfernen?", f.Title)))
    return false;

  AnsiString program, links, dataDir;
  bool copied = false;
  try {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    // A missing uninstall entry leaves program and links empty, so no link and no program file is
    // removed below.
    if (OpenKey(reg, SetupUninstallKey(f), false)) {
      program = reg.ReadString(kProgramValue);
      links = reg.ReadString(kLinksValue);
      dataDir = reg.ReadString(kDataValue);
      try {
        // Kopiert must exist and be 1; a value that cannot be read as an integer counts as not
        // copied.
        copied = reg.ValueExists(kCopiedValue) && reg.ReadInteger(kCopiedValue) == 1;
      } catch (...) {
        copied = false;
      }
    }
  } catch (...) {
  }

  // Links only when they are ours: a desktop entry written for the recorded program file.
  for (const AnsiString& link : SplitLinks(links)) {
    // Only entries ending in .LNK are considered.
    if (!EndsWithTextW(AnsiToWide(link), u".LNK")) continue;
    WideString target;
    // A link stays unless its target can be read and equals the recorded program file.
    if (!ReadShellLink(AnsiToWide(link), target) || program.empty() || !SameText(WideToAnsi(target), program)) {
      Trace("Link nicht entfernt: " + link);
      continue;
    }
    if (DeleteFile(WinPath(ShellLinkHostPath(AnsiToWide(link))))) Trace("Link entfernt: " + link);
  }

  try {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    // Both keys are deleted whether or not the association or files below can be removed.
    reg.DeleteKey(SetupUninstallKey(f));
    reg.DeleteKey(SetupProgramKey(f));
  } catch (...) {
  }
  // The ".plr" association and the desktop files written for it, when it starts this program.
  RemoveAssociation(program.empty() ? f.ProgramFile : program);

  // The settings: the program's own ini and log files, or else only the setup marker; in the
  // data folder the install wrote the marker into.
  const AnsiString data = dataDir.empty() ? f.DataDir : WithSlash(dataDir);
  const AnsiString ini = data + f.Name + ".ini";
  // The question is asked only when the ini or the log exists. On No, only the licence section is
  // erased, so the ini marker no longer counts as installed.
  if (FileExists(ini) || FileExists(LogFileNameFor(data, f.Name))) {
    if (Confirm(h, Msg("Sollen auch Ihre Einstellungen im Verzeichnis %a gelöscht werden?", data))) {
      DeleteFile(ini);
      DeleteFile(LogFileNameFor(data, f.Name));
      // Left by a program that was killed.
      DeleteFile(data + f.Name + ".lock");
    } else if (FileExists(ini)) {
      TIniFile2 file(ini);
      file.EraseSection(kLicenceSection);
      file.Save();
    }
  }
  // The program file only when the install copied it there and it still is a plain file of
  // the program's name; its folder goes when it is empty then.
  if (copied && !program.empty() && SameText(NamePart(program), f.ProgramFileName) && IsPlainProgramFile(program)) {
    if (DeleteFile(program)) {
      Trace("Programm entfernt: " + program);
      RemoveDirectory(FolderPart(program));
    }
  }

  RemoveDirectory(data);  // only when empty
  // This message is shown even when some deletions above failed.
  Inform(h, Msg("%a wurde von Ihrem Computer entfernt.", f.Title));
  return true;
}
