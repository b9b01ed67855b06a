// Program information and the pieces of the start: command line, parameters, version texts,
// data folder choice, log header.
#include "services/Utili2_start.h"


#include <cerrno>

#include "platform/classes/Classes.h"
#include "platform/system/HostFile.h"
#include "platform/system/Paths.h"
#include "platform/system/Process.h"
#include "platform/system/Registry.h"
#include "platform/system/Temp.h"
#include "services/Utili2_log.h"
#include "services/Utili2_text.h"

// ---- command line ----

namespace {

AnsiString Lower(const AnsiString& s) { return LowerStr(s); }

}  // namespace

// The program part is skipped up to its closing quote, or up to the first blank when unquoted.
// Example: "\"C:\P\a.exe\" /x" gives "/x"; with no closing quote or no blank the tail is empty.
WideString CommandTailOf(const WideString& CommandLine) {
  WideString s;
  if (!CommandLine.empty() && CommandLine[0] == u'"') {
    size_t q = CommandLine.find(u'"', 1);
    if (q != WideString::npos) s = CommandLine.substr(q + 1);
  } else {
    size_t b = CommandLine.find(u' ');
    if (b != WideString::npos) s = CommandLine.substr(b + 1);
  }
  return TrimW(s);
}

// Example: for the tail "verbose dir=\"C:\a b\" n=3", "DIR" gives "C:\a b", "verbose" gives
// "true", "n" gives "3", and an absent name gives an empty text.
AnsiString GetParamFrom(const AnsiString& Name, const WideString& CommandLine) {
  const AnsiString name = Lower(Name);
  const AnsiString work = WideToAnsi(CommandTailOf(CommandLine));
  // One pass over the text: a cursor instead of cutting, and the next blank and "=" found once
  // for every place they are passed.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  size_t end = work.size();
  while (end > 0 && blank(work[end - 1])) --end;
  size_t pos = 0, nextBlank = 0, nextEq = 0;
  // The cached position is searched again only when it lies behind the cursor, so each blank or
  // "=" is found once.
  auto next = [&](size_t& cached, char c) {
    if (cached < pos || cached == 0) {
      cached = work.find(c, pos);
      if (cached == AnsiString::npos || cached >= end) cached = end;
    }
    return cached;
  };
  auto upTo = [&](char c) {
    size_t p = work.find(c, pos);
    if (p == AnsiString::npos || p > end) p = end;
    AnsiString head = work.substr(pos, p - pos);
    pos = p < end ? p + 1 : end;
    return head;
  };
  while (pos < end) {
    while (pos < end && blank(work[pos])) ++pos;
    if (pos >= end) break;
    const size_t b = next(nextBlank, ' ');
    const size_t e = next(nextEq, '=');
    // A blank before any "=" marks a plain switch word, which counts as "true" when it matches.
    if (b < end && (e >= end || b < e)) {
      const AnsiString word = work.substr(pos, b - pos);
      pos = b + 1;
      if (Lower(word) == name) return "true";
      continue;
    }
    const AnsiString param = Lower(upTo('='));
    AnsiString value;
    // A name ending in "=" with nothing after it also reads as "true".
    if (pos >= end) {
      value = "true";
    } else if (work[pos] == '"') {
      ++pos;
      value = upTo('"');
    } else {
      value = upTo(' ');
    }
    if (param == name) return value;
  }
  return AnsiString();
}

AnsiString GetParam(const AnsiString& Name) { return GetParamFrom(Name, GetCommandLineW()); }

// Example: "=\"D:\Copy\" /x" gives Restart, CopyDir "D:\Copy" and Tail "/x". With an unclosed
// quote, everything after the quote becomes CopyDir and Tail is empty.
TRestartMarker SplitRestartMarker(const WideString& Tail) {
  TRestartMarker r;
  r.Tail = Tail;
  if (Tail.empty() || Tail[0] != u'=') return r;
  r.Restart = true;
  WideString t = TrimW(Tail.substr(1));
  if (!t.empty() && t[0] == u'"') {
    size_t q = t.find(u'"', 1);
    if (q == WideString::npos) {
      r.CopyDir = WideToAnsi(t.substr(1));
      t.clear();
    } else {
      r.CopyDir = WideToAnsi(t.substr(1, q - 1));
      t = TrimW(t.substr(q + 1));
    }
  }
  r.Tail = t;
  return r;
}

// Example: "//LL" becomes empty, because each "L" removes the "/" before it, including a "/" that
// a removal has just exposed.
WideString RemoveLogSwitch(const WideString& Tail) {
  // A removal may join a "/" and an "L" into a new switch; the stack form catches that too.
  WideString out;
  out.reserve(Tail.size());
  for (WideChar c : Tail) {
    if ((c == u'l' || c == u'L') && !out.empty() && out.back() == u'/') {
      out.pop_back();
      continue;
    }
    out += c;
  }
  return TrimW(out);
}

bool RunsInstanceCheck(bool SingleInstance, bool Restart, bool SingleInstanceOnRestart) {
  // A normal start runs the check only when SingleInstanceOnRestart is false; a restart runs it
  // only when that flag is true.
  return SingleInstance && (Restart == SingleInstanceOnRestart);
}

// ---- version, blink rate ----

TVersionTexts MakeVersionTexts(WORD Major, WORD Minor, WORD Release, WORD Build) {
  TVersionTexts v;
  // Example: 2, 5, 1, 40 give Number 205, Short "2.5" and Long "2.5.1 Build 40"; a Release of 0
  // gives "2.5 Build 40".
  v.Number = int(Major) * 100 + int(Minor);
  v.Short = Int64ToStr(Major) + "." + Int64ToStr(Minor);
  v.Long = v.Short + (Release > 0 ? "." + Int64ToStr(Release) : AnsiString()) + " Build " +
           Int64ToStr(Build);
  return v;
}

int CursorBlinkRateFromText(const AnsiString& Text) {
  int v = StrToIntSafe(Text);
  return v < 100 ? 100 : v;
}

int ReadCursorBlinkRate(int Current) {
  try {
    TRegistry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly("\\Control Panel\\Desktop")) return Current;
    AnsiString text;
    // The value may be stored as an integer or as a string; both are turned into text before the
    // range check.
    if (reg.GetDataType("CursorBlinkRate") == rdInteger)
      text = Int64ToStr(reg.ReadInteger("CursorBlinkRate"));
    else
      text = reg.ReadString("CursorBlinkRate");
    return CursorBlinkRateFromText(text);
  } catch (...) {
    return Current;
  }
}

// ---- data folder ----

AnsiString ChooseDataDir(const std::vector<AnsiString>& Candidates, const AnsiString& Fallback,
                         const std::function<bool(const AnsiString&)>& Probe) {
  // The first non-empty candidate that passes Probe wins; otherwise the fallback is returned
  // unprobed.
  for (const AnsiString& dir : Candidates)
    if (!dir.empty() && Probe(dir)) return dir;
  return Fallback;
}

AnsiString StartDataDir(const AnsiString& ProgramDir, const AnsiString& UserData, const tProgrammInfo& Info,
                        const std::function<bool(const AnsiString&)>& Probe) {
  // Order: program folder, user data, the system folders, then the roots of C: and D:; the
  // fallback is the temp folder when UserData is empty.
  return ChooseDataDir({ProgramDir, UserData, Info.WindowsDir, Info.PersonalDir, Info.ProgramFilesDir,
                        Info.HomeDir, "C:\\", "D:\\"},
                       UserData.empty() ? Info.TempDir : UserData, Probe);
}

bool ProbeWritableDir(const AnsiString& Dir) {
  std::string host = HostPath(Dir);
  if (host.empty()) return false;
  if (host.back() != '/') host += '/';
  // The static counter keeps names apart within the process, and the process id keeps them apart
  // between processes.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string path = host + ".pelorin-probe-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(++counter) + ".$$$";
    const int r = ProbeCreateAndRemove(path, 0600);
    if (r == 0) continue;  // someone else's file of that name: never touched
    // A positive result is a success and a negative one a failure, both final; only 0 tries the
    // next name, up to 16 times.
    return r > 0;
  }
  return false;
}

// ---- log header ----

std::vector<AnsiString> LogHeaderLines(const TLogHeaderFacts& f) {
  std::vector<AnsiString> out;
  auto value = [&](const AnsiString& label, const AnsiString& v) { out.push_back(LogValueLine(label, v)); };
  // The "=CopyDir " prefix repeats the restart marker form that SplitRestartMarker reads.
  AnsiString params = (f.CopyDir.empty() ? AnsiString() : "=" + f.CopyDir + " ") + LogTextOf(f.Tail);
  value("Startzeit", f.StartTime);
  value("Programm", f.ProgramPath);
  value(A("Größe"), FormatInt(true, f.ProgramSize) + " Byte");
  value("Version", f.VersionLong);
  value("Parameter", params.empty() ? AnsiString("leer") : params);
  value("restart", JaNein(f.Restart));
  value("Prog.Titel", f.Title);
  out.push_back("");
  out.push_back("Pfade");
  value("Temp", f.TempDir);
  value("save", f.DataDir);
  value("Eigene", f.PersonalDir);
  value("Programme", f.ProgramFilesDir);
  value("copy", f.CopyDir);
  out.push_back("");
  value("Benutzer", f.UserName);
  value("Computername", f.ComputerName);
  value("CPU", f.CpuName);
  value("Speed", FormatInt(true, f.CpuMHz) + " Mhz");
  // RAM is shown in decimal megabytes of 1,000,000 bytes.
  value("RAM frei", Int64ToStr(int64_t(f.RamFree / 1000000)) + " von " +
                        Int64ToStr(int64_t(f.RamTotal / 1000000)) + " MByte");
  AnsiString screen = f.ScreenText;
  for (size_t i = 0; i < f.Monitors.size(); ++i) {
    if (!screen.empty()) screen += "  ";
    // Each monitor is appended after two blanks, e.g. "1. 1920x1080".
    screen += Int64ToStr(int64_t(i) + 1) + ". " + Int64ToStr(f.Monitors[i].first) + "x" +
              Int64ToStr(f.Monitors[i].second);
  }
  value("Screen", screen);
  value("OS", f.OSName);
  value("SpracheUser/OS", f.UserLanguage + "/" + f.SystemLanguage);
  // The disk line is built directly rather than through LogValueLine, so it has no 16-character
  // label.
  out.push_back("Disk " + AnsiString(1, f.DataDrive) + ":" + FormatInt(true, f.DiskFreeBytes / 1000000) +
                "/" + FormatInt(true, f.DiskSizeBytes / 1000000) + " MB" + " " + "Type " +
                AnsiString(1, f.DataDrive) + ":" + Int64ToStr(f.DataDriveType) + " " +
                AnsiString(1, f.ExeDrive) + ":" + Int64ToStr(f.ExeDriveType));
  return out;
}
