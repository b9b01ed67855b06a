/*
 * Writes and removes file associations under HKEY_CLASSES_ROOT, offers two small registry read
 * helpers, and starts files, web addresses and mails through the shell. StarteDatei and StarteHTML
 * both end in StarteDateiP. SendMail passes the mail to the MAPI procedure when one is set and
 * switched on; otherwise it opens a mailto address. Failed shell starts become translated German
 * messages through ShellExecuteErrorText. The waiting form of StarteDateiP and WaitMs keep the
 * windows responding through Application()->ProcessMessages. The registry writers swallow every
 * exception, so a denied write can leave an association partly written and no error is reported.
 */
#include "services/Utili2_shell.h"

#include <cmath>

#include "platform/gui/Forms.h"
#include "platform/system/Files.h"
#include "platform/system/Process.h"
#include "platform/system/Shell.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_log.h"
#include "services/Utili2_start.h"
#include "services/Utili2_text.h"
#include "services/tools_translate.h"

// Switching this on has no effect unless SendMapiMailProc is also set.
bool UseMapiMail = false;
TSendMapiProc SendMapiMailProc = nullptr;
TErrorReportProc ErrorReportProc = nullptr;

namespace {

void PumpMessages() { Application()->ProcessMessages(); }

AnsiString ToAnsi(const WideString& s) { return WideToAnsi(s); }

}  // namespace

// ---- registry ----

void RegisterFileType(const AnsiString& Ext, AnsiString ClassName, const AnsiString& Description,
                      const AnsiString& Icon) {
  if (Ext.empty()) return;
  try {
    // "txt" and ".txt" both give the key "\.txt" and the made-up class "txtfile".
    const AnsiString ext = Ext[0] == '.' ? Ext : "." + Ext;
    TRegistry reg(HKEY_CLASSES_ROOT);
    const AnsiString extKey = "\\" + ext;
    const AnsiString madeUp = ext.substr(1) + "file";
    // For an existing extension, a given class overwrites its default value. Without one, the
    // stored class is kept and used for the description and icon; a class name is made up only
    // when the stored value is empty.
    if (reg.KeyExists(extKey)) {
      // If the key cannot be opened, the whole registration stops, with no description and no
      // icon.
      if (!reg.OpenKey(extKey, false)) return;
      if (!ClassName.empty()) {
        reg.WriteString("", ClassName);
      } else {
        ClassName = reg.ReadString("");
        if (ClassName.empty()) {
          ClassName = madeUp;
          reg.WriteString("", ClassName);
        }
      }
      reg.CloseKey();
    } else {
      if (ClassName.empty()) ClassName = madeUp;
      if (!reg.OpenKey(extKey, true)) return;
      reg.WriteString("", ClassName);
      reg.CloseKey();
    }
    if (!Description.empty() && reg.OpenKey("\\" + ClassName, true)) {
      reg.WriteString("", Description);
      reg.CloseKey();
    }
    if (!Icon.empty() && reg.OpenKey("\\" + ClassName + "\\DefaultIcon", true)) {
      // "app.exe" becomes "app.exe,0"; "app.exe,2" is kept as it is.
      reg.WriteString("", Icon.find(',') == AnsiString::npos ? Icon + ",0" : Icon);
      reg.CloseKey();
    }
  } catch (...) {
  }
}

void RegisterCommand(const AnsiString& ClassName, const AnsiString& Verb, AnsiString Caption,
                     const AnsiString& Command) {
  // Lower-casing makes "Open" and "open" the same key and the same default caption choice.
  const AnsiString verb = AnsiLowerCase(Verb);
  if (ClassName.empty() || verb.empty()) {
    ShowInfoMessageZ(WideString(), u"RegisterCommand ist leer.");
    return;
  }
  // Only "edit" and "open" get a default caption. Another verb with no caption skips the caption
  // write but still gets its command key.
  if (Caption.empty()) {
    if (verb == "edit")
      Caption = ToAnsi(TranslateTextZ(u"Editieren", "system"));
    else if (verb == "open")
      Caption = ToAnsi(TranslateTextZ(W("Öffnen")));
  }
  try {
    TRegistry reg(HKEY_CLASSES_ROOT);
    const AnsiString verbKey = "\\" + ClassName + "\\shell\\" + verb;
    if (!Caption.empty() && reg.OpenKey(verbKey, true)) {
      reg.WriteString("", Caption);
      if (reg.ValueExists("command")) reg.DeleteValue("command");
      reg.CloseKey();
    }
    if (reg.OpenKey(verbKey + "\\command", true)) {
      reg.WriteString("", Command);
      reg.CloseKey();
    }
    // A leftover ddeexec key is removed, leaving the command line as the only way the verb runs.
    if (reg.KeyExists(verbKey + "\\ddeexec")) reg.DeleteKey(verbKey + "\\ddeexec");
  } catch (...) {
  }
}

void UnregisterFileType(const AnsiString& Ext, const AnsiString& ClassName) {
  if (Ext.empty() || ClassName.empty()) return;
  const AnsiString extKey = Ext[0] == '.' ? "\\" + Ext : "\\." + Ext;
  try {
    TRegistry reg(HKEY_CLASSES_ROOT);
    if (reg.OpenKeyReadOnly(extKey)) {
      // The extension key is deleted only when its default value names this class, compared
      // without case; the class key is deleted either way.
      const bool ours = AnsiSameText(reg.ReadString(""), ClassName);
      reg.CloseKey();
      if (ours) reg.DeleteKey(extKey);
    }
    if (reg.KeyExists("\\" + ClassName)) reg.DeleteKey("\\" + ClassName);
  } catch (...) {
  }
}

AnsiString AssociationCommand(const AnsiString& Program, const AnsiString& Arguments) {
  // Example: "C:\P\a.exe" with "%1" gives "\"C:\P\a.exe\" %1".
  AnsiString cmd = "\"" + Program + "\"";
  if (!Arguments.empty()) cmd += " " + Arguments;
  return cmd;
}

AnsiString RegReadStringDefault(TRegistry& Reg, const AnsiString& Key, const AnsiString& Name,
                                const AnsiString& Default) {
  // The default is returned when the key cannot be opened, the value is missing, or an exception
  // occurs.
  AnsiString result = Default;
  try {
    if (Reg.OpenKeyReadOnly(Key)) {
      if (Reg.ValueExists(Name)) result = Reg.ReadString(Name);
      Reg.CloseKey();
    }
  } catch (...) {
  }
  return result;
}

bool RegGetKeyNames(TRegistry& Reg, const AnsiString& Key, TStrings& List) {
  // The list is cleared first, so false also means List is empty.
  List.Clear();
  try {
    if (Reg.OpenKeyReadOnly(Key)) {
      for (const AnsiString& name : Reg.GetKeyNames()) List.Add(name);
      Reg.CloseKey();
    }
  } catch (...) {
  }
  return List.Count() > 0;
}

// ---- shell and processes ----

WideString ShellExecuteErrorText(int Code) {
  const char* text = nullptr;
  switch (Code) {
    case 2: text = "Datei nicht gefunden"; break;
    case 3: text = "Pfad nicht gefunden"; break;
    case 5: text = "Zugriff verweigert"; break;
    case 8: text = "Nicht genug freier Speicher zur Ausführung des Programms"; break;
    case 11: text = "Keine EXE-Datei"; break;
    case 26: text = "Fehler bei der Shareverwaltung"; break;
    case 27: text = "Der Dateiname ist ungültig"; break;
    case 31: text = "Es existiert keine Verknüpfung mit der Datei"; break;
    case 32: text = "Eine DLL konnte nicht gefunden werden"; break;
    default: break;
  }
  // Known codes get "." and a translation. Other codes from 1 to 32 get the "Unbekannter Fehler"
  // template with the number. Any other code gives an empty text, which ShowShellExecuteError does
  // not show.
  if (text) return TranslateTextZ(W(text) + u".", "system");
  if (Code >= 1 && Code <= 32)
    return TranslateTextZ(u"Unbekannter Fehler: %a|" + AnsiToWide(FormatInt(true, Code)) + u".",
                          "system");
  return WideString();
}

void ShowShellExecuteError(int Code) {
  const WideString text = ShellExecuteErrorText(Code);
  if (!text.empty()) ShowInfoMessageZ(WideString(), text);
}

int StarteDateiP(const WideString& File, const WideString& Parameters, bool Async) {
  // Folder and name; the full name is the file alone when it has no folder.
  WideString folder, name = File, full = File;
  // Example: "C:\Docs\a.txt" gives folder "C:\Docs" and name "a.txt"; for "\a.txt" the folder is
  // empty and full stays as File.
  const size_t p = File.rfind(u'\\');
  if (p != WideString::npos) {
    folder = File.substr(0, p);
    name = File.substr(p + 1);
    full = folder.empty() ? File : folder + u"\\" + name;
  }
  LogLine("StarteDateiP:" + ToAnsi(full) + " Parameter:" + ToAnsi(Parameters) +
              " Pfad:" + ToAnsi(folder),
          0);
  // A bare drive folder "C:" becomes "C:\" so that the start uses the drive root.
  const WideString workDir = folder.size() == 2 && folder[1] == u':' ? folder + u"\\" : folder;
  if (Async) {
    INT_PTR r = ShellExecuteW(Application()->Handle(), u"open", full.c_str(), Parameters.c_str(),
                              workDir.empty() ? nullptr : workDir.c_str(), SW_SHOWDEFAULT);
    LogLine("Exitcode:" + std::to_string(r), 0);
    // A file-not-found code for a path that exists counts as 0, so no message is shown and 0 is
    // returned.
    if (r == SE_ERR_FNF && (FileExists(full) || DirectoryExists(full))) r = 0;
    // When no program is associated with the file, the start is retried with the "play" verb.
    if (r == SE_ERR_NOASSOC)
      r = ShellExecuteW(Application()->Handle(), u"play", full.c_str(), Parameters.c_str(),
                        workDir.empty() ? nullptr : workDir.c_str(), SW_SHOWNORMAL);
    // Codes 1 to 99 are passed on, but only codes 1 to 32 have a text, so 33 to 99 show nothing.
    if (r >= 1 && r <= 99) ShowShellExecuteError(static_cast<int>(r));
    return static_cast<int>(r);
  }
  SHELLEXECUTEINFOW info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = u"open";
  info.lpFile = full.c_str();
  info.lpParameters = Parameters.c_str();
  info.lpDirectory = workDir.empty() ? nullptr : workDir.c_str();
  info.nShow = SW_SHOWNORMAL;
  // A start that returns no process handle also counts as a failure and gives -1.
  if (!ShellExecuteExW(&info) || info.hProcess == nullptr) {
    LogLine("Exitcode:" + std::to_string(info.hInstApp), 0);
    ShowInfoMessageZ(WideString(), TranslateTextZ(TemplateText(u"Fehler beim Starten von: %a", File)));
    return -1;
  }
  // Poll the exit code, keeping the windows alive without spinning.
  DWORD code = STILL_ACTIVE;
  // The loop also ends on termination; the code then stays STILL_ACTIVE and is returned as it is.
  while (!Terminating) {
    PumpMessages();
    if (!GetExitCodeProcess(info.hProcess, &code)) {
      code = static_cast<DWORD>(-1);
      break;
    }
    if (code != STILL_ACTIVE) break;
    // Waits up to 20 ms, returning early when the process ends.
    WaitForSingleObject(info.hProcess, 20);
  }
  CloseHandle(info.hProcess);
  LogLine("Exitcode:" + std::to_string(code), 0);
  return static_cast<int>(code);
}

int StarteDatei(const WideString& File) { return StarteDateiP(File, WideString(), true); }

void StarteHTML(const WideString& Url) {
  LogLine("StarteHTML:" + ToAnsi(Url), 0);
  // An address of four characters or fewer is only logged.
  if (Url.size() <= 4) return;
  // A drive path such as "C:/x.htm" gets backslashes and is started as a file.
  if (Url[1] == u':') {
    WideString path = Url;
    for (WideChar& c : path)
      if (c == u'/') c = u'\\';
    StarteDatei(path);
    return;
  }
  WideString url = Url;
  if (!StartsWithW(url, u"http") && !StartsWithW(url, u"mail") && !StartsWithW(url, u"ftp"))
    url = u"http://" + url;
  const INT_PTR r = ShellExecuteW(0, u"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  ShowShellExecuteError(static_cast<int>(r));
}

WideString MailtoAddress(const WideString& To, const WideString& Subject, const WideString& Body) {
  // Example: the subject "A & B" becomes "A%20+%20B". A body is added only when there is a
  // subject.
  WideString addr = u"mailto:" + To;
  if (!Subject.empty()) {
    WideString s = Subject;
    ReplaceAllW(s, u"&", u"+");
    ReplaceAllW(s, u" ", u"%20");
    addr += u"?subject=" + s;
    if (!Body.empty()) {
      WideString b = Body;
      ReplaceAllW(b, u"&", u"+");
      ReplaceAllW(b, u" ", u"%20");
      // Spaces are replaced before CR LF, so each line break becomes a single %0A.
      ReplaceAllW(b, u"\r\n", u"%0A");
      addr += u"&body=" + b;
    }
  }
  return addr;
}

void SendMail(const WideString& To, const WideString& Subject, const WideString& Body) {
  if (UseMapiMail && SendMapiMailProc) {
    SendMapiMailProc(To, Subject, Body);
    return;
  }
  LogLine("E-Mail an :" + ToAnsi(To) + " Betreff:" + ToAnsi(Subject), 0);
  const WideString addr = MailtoAddress(To, Subject, Body);
  const INT_PTR r = ShellExecuteW(0, u"open", addr.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  ShowShellExecuteError(static_cast<int>(r));
}

bool CreateWinLink(const WideString& Target, const WideString& LinkFile, WideString WorkDir,
                   const WideString& Arguments) {
  LogLine("CreateWinLink: PathObj:" + ToAnsi(Target) + " PathLink:" + ToAnsi(LinkFile) +
              " WorkDir:" + ToAnsi(WorkDir),
          0);
  if (!EndsWithTextW(LinkFile, u".LNK")) {
    const WideString msg = u"CreateWinLink: " + Target + u" - " + LinkFile + u" Endung .LNK fehlt";
    if (ErrorReportProc)
      ErrorReportProc(msg);
    else
      LogLine(ToAnsi(msg), 0);
    return false;
  }
  // A trailing backslash is dropped except on a root such as "C:\", whose length is 3.
  if (WorkDir.size() > 3 && WorkDir.back() == u'\\') WorkDir.pop_back();
  try {
    return CreateShellLink(LinkFile, Target, Arguments, WorkDir, WideString(), WideString());
  } catch (...) {
    return false;
  }
}

// Falls back to a plain Sleep without a performance counter. Example, 1000 ms with LongSleeps
// false: 50 ms sleeps with message pumping until 500 ms are left, then 90 ms sleeps, then 10 ms
// sleeps, then a busy loop for the last 10 ms.
void WaitMs(int Milliseconds, bool LongSleeps) {
  int64_t freq = 0, start = 0, now = 0;
  if (!QueryPerformanceFrequency(&freq) || freq <= 0 || !QueryPerformanceCounter(&start)) {
    if (Milliseconds > 0) Sleep(static_cast<DWORD>(Milliseconds));
    return;
  }
  for (;;) {
    QueryPerformanceCounter(&now);
    const int64_t elapsed = std::llround(static_cast<double>(now - start) * 1000.0 / freq);
    if (elapsed >= Milliseconds) break;
    const int64_t left = Milliseconds - elapsed;
    if (left > 500) {
      Sleep(LongSleeps ? 400 : 50);
      PumpMessages();
    } else if (left > 100) {
      Sleep(90);
    } else if (left > 10) {
      Sleep(10);
    }
  }
}

void UnescapeToStream(const AnsiString& Text, TMemoryStream& Stream) {
  constexpr size_t kBuffer = 10000;
  char buf[kBuffer];
  size_t n = 0;
  // Bytes collect in a 10000-byte buffer, and only full chunks go to the stream, plus the rest at
  // the end.
  auto put = [&](char c) {
    buf[n++] = c;
    if (n == kBuffer) {
      Stream.WriteBuffer(buf, static_cast<int64_t>(n));
      n = 0;
    }
  };
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    // A backslash at the end, or before any other character, is written as it is; the character
    // after it is handled on the next pass.
    if (c == '\\' && i + 1 < Text.size()) {
      const char e = Text[i + 1];
      if (e == '0' || e == '\\' || e == 'n' || e == 'r') {
        put(e == '0' ? '\0' : e == 'n' ? '\n' : e == 'r' ? '\r' : '\\');
        ++i;
        continue;
      }
    }
    put(c);
  }
  if (n) Stream.WriteBuffer(buf, static_cast<int64_t>(n));
  Stream.SetPosition(0);
}
