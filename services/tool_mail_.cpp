/*
 * Sends one mail through Simple MAPI, taking the library from the mail clients registered under
 * HKEY_LOCAL_MACHINE. TmyMapiClient reads the registry in its constructor: the MAPI flags, the
 * client list with each client's library, and the user's profiles. It then selects the default
 * client, loads that library and resolves the Simple MAPI entry points, and its destructor frees
 * the library again. SendMapiMail turns a TMapiMail into a MapiMessage whose strings point into
 * local buffers, builds a TmyMapiClient for the call and may switch it to the configured program.
 * It then calls MAPISendMail from the client's library or, with MapiSettings.Direct, from the
 * system's mapi32.dll, logging the outcome and showing several failures in a message box.
 */
#include "services/tool_mail_.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/classes/Classes.h"
#include "platform/gui/Forms.h"
#include "platform/system/Files.h"
#include "platform/system/Registry.h"
#include "services/Utili2_files.h"
#include "services/Utili2_log.h"
#include "services/Utili2_shell.h"
#include "services/Utili2_start.h"
#include "services/tools_msgbox.h"
#include "services/tools_translate.h"

// Default-constructed, so every send starts with SmtpPrefix and Direct off, Flags at -1 and
// MailProgram empty.
TMapiSettings MapiSettings;

namespace {

// Relative to HKEY_LOCAL_MACHINE: the key's default value names the default client, and each
// subkey is one client.
const AnsiString kClientsKey = "\\SOFTWARE\\Clients\\Mail";
const AnsiString kSystemLibrary = "mapi32.dll";

AnsiString YesNo(bool b) { return b ? "Ja" : "Nein"; }

// Cuts after the last backslash or colon: "C:\Mail\a.txt" gives "a.txt", "C:a.txt" gives "a.txt",
// and a path with neither comes back whole.
AnsiString FileNamePart(const AnsiString& path) {
  const size_t p = path.find_last_of("\\:");
  return p == AnsiString::npos ? path : path.substr(p + 1);
}

// Parts of a list split at sep; empty parts skipped, the rest kept as written.
std::vector<AnsiString> SplitSkipEmpty(const AnsiString& text, const AnsiString& sep) {
  std::vector<AnsiString> out;
  size_t start = 0;
  // Trace of "a,,b" with ",": "a" is kept, the empty part between the commas is skipped, then "b"
  // is kept; once next reaches the end, start passes size and the loop stops, so "" and "a," yield
  // no empty parts. Each pass moves start past one separator, so sep must not be empty.
  while (start <= text.size()) {
    size_t next = text.find(sep, start);
    if (next == AnsiString::npos) next = text.size();
    if (next > start) out.push_back(text.substr(start, next - start));
    start = next + sep.size();
  }
  return out;
}

void Info(const AnsiString& text) { ShowInfoMessage(text); }

}  // namespace

// ---------------------------------------------------------------- client

TmyMapiClient::TmyMapiClient() {
  LogLine("TmyMapiClient.create", 1);
  // Must come before LoadClientLib, which takes its library name from SelectedIndex, and
  // ReadMapiSettings sets that to the default client.
  ReadMapiSettings();
  LoadClientLib();
  LogLine("TmyMapiClient.create", -1);
}

TmyMapiClient::~TmyMapiClient() { UnloadClientLib(); }

void TmyMapiClient::ReadMapiSettings() {
  LogLine("readmapisettings", 0);
  // Cleared first so that a second call re-reads the lists instead of appending to them.
  Clients.clear();
  Profiles.clear();
  DefaultProfile.clear();
  DefaultIndex = -1;
  TRegistry reg(HKEY_LOCAL_MACHINE);
  const AnsiString subsystem = "\\SOFTWARE\\Microsoft\\Windows Messaging Subsystem";
  if (reg.KeyExists(subsystem)) {
    // Only the exact string "1" turns a flag on; a missing value reads as "" and gives false.
    ExtendedMapi = RegReadStringDefault(reg, subsystem, "MAPIX", "") == "1";
    SimpleMapi = RegReadStringDefault(reg, subsystem, "MAPI", "") == "1";
    MapiVersion = RegReadStringDefault(reg, subsystem, "MAPIXVER", "");
    LogLine("Mapi: Mapi/SimpleMapi/Version " + YesNo(ExtendedMapi) + "/" + YesNo(SimpleMapi) + "/" +
                MapiVersion,
            0);
  }
  // Starts from the extended MAPI flag and is raised below by any client whose library passes
  // MapiDllUsable.
  MapiAvailable = ExtendedMapi;

  if (reg.KeyExists(kClientsKey)) {
    const AnsiString defaultName = RegReadStringDefault(reg, kClientsKey, "", "");
    TStringList keys;
    if (!RegGetKeyNames(reg, kClientsKey, keys)) LogLine("Mapi: Client-Liste existiert nicht", 0);
    for (int i = 0; i < keys.Count(); ++i) {
      // A subkey that cannot be opened still yields an entry, with empty Name and DllPath and
      // Usable false, so indices into Clients match the key list.
      TMapiClient c;
      c.KeyName = keys.Strings(i);
      const AnsiString key = kClientsKey + "\\" + c.KeyName;
      if (reg.KeyExists(key)) {
        c.Name = RegReadStringDefault(reg, key, "", "");
        // Only the file name counts: the layer maps it to a built-in provider, so neither a
        // folder from the registry nor the search path can bring in outside code.
        c.DllPath = ExpandEnvVars(RegReadStringDefault(reg, key, "DLLPath", ""));
        c.Usable = MapiDllUsable(c);
        if (c.Usable) MapiAvailable = true;
      }
      // Key names are compared case-insensitively and the first hit wins; with no hit DefaultIndex
      // stays -1 and GetDllName falls back to the system library.
      if (DefaultIndex < 0 && AnsiSameText(c.KeyName, defaultName)) DefaultIndex = i;
      Clients.push_back(c);
    }
    SelectedIndex = DefaultIndex;
    if (DefaultIndex >= 0) {
      const TMapiClient& d = Clients[static_cast<size_t>(DefaultIndex)];
      LogLine("Mapi: DefaultClient " + d.Name + " in " + d.DllPath, 0);
    }
  } else {
    LogLine("Mapi: Key SOFTWARE\\Clients\\Mail existiert nicht", 0);
  }

  TRegistry user(HKEY_CURRENT_USER);
  const AnsiString profiles =
      NTPlatform ? "\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles"
                 : "\\SOFTWARE\\Microsoft\\Windows Messaging Subsystem\\Profiles";
  if (user.KeyExists(profiles)) {
    DefaultProfile = RegReadStringDefault(user, profiles, "DefaultProfile", "");
    TStringList names;
    RegGetKeyNames(user, profiles, names);
    for (int i = 0; i < names.Count(); ++i) Profiles.push_back(names.Strings(i));
  }
}

AnsiString TmyMapiClient::GetDllName() const {
  // With three clients, SelectedIndex values of -1 and 3 both give "mapi32.dll".
  if (ForceSystemLibrary || SelectedIndex < 0 || SelectedIndex >= ClientCount()) return kSystemLibrary;
  return Clients[static_cast<size_t>(SelectedIndex)].DllPath;
}

void TmyMapiClient::SetMailProgramm(const AnsiString& Name) {
  LogLine("setmailprogramm:" + Name, 0);
  const AnsiString wanted = AnsiLowerCase(Name);
  for (int i = 0; i < ClientCount(); ++i) {
    // Names are compared lower-cased and the first other client with that name is selected; the
    // already-selected client is skipped, so its library is not reloaded, and with no match
    // nothing changes.
    if (i == SelectedIndex || AnsiLowerCase(Clients[static_cast<size_t>(i)].Name) != wanted) continue;
    SelectedIndex = i;
    // Unloading comes first because LoadClientLib returns at once while a library is loaded.
    UnloadClientLib();
    LoadClientLib();
    return;
  }
}

void TmyMapiClient::LoadClientLib() {
  if (Library) return;
  LogLine("LoadClientLib", 0);
  const AnsiString file = GetDllName();
  // Each failure below shows a message and leaves Library null, so SendMailProc returns null and a
  // non-direct send reports that the program lacks MAPI.
  if (!BuiltinLibraryExists(file)) {
    Info(TemplateText(A("E-Mail-Library \"%a\" existiert nicht. Bitte E-Mailprogramm reparieren oder neu installieren."), file));
    return;
  }
  Library = LoadLibraryA(file.c_str());
  if (!Library) {
    Info(TemplateText(A("E-Mail-Library \"%a\" konnte nicht geladen werden."), file));
    return;
  }
  // All or nothing: one missing export unloads the library and clears Procs, so a non-null Library
  // means every entry of Procs is resolved.
  for (int i = 0; i < SimpleMapiFunctionCount; ++i) {
    Procs[i] = GetProcAddress(Library, SimpleMapiFunctionNames[i]);
    if (!Procs[i]) {
      Info(TemplateText(A("E-Mail-Library \"%a\" Funktion \"%b\" fehlt."), file, SimpleMapiFunctionNames[i]));
      UnloadClientLib();
      return;
    }
  }
}

void TmyMapiClient::UnloadClientLib() {
  if (Library) FreeLibrary(Library);
  Library = nullptr;
  // No entry point outlives its library; calling this with nothing loaded only resets the fields.
  for (FARPROC& p : Procs) p = nullptr;
}

bool TmyMapiClient::MapiDllUsable(TMapiClient& Client) {
  Client.Usable = false;
  // DONT_RESOLVE_DLL_REFERENCES maps the file without running its initialisation or loading its
  // imports, which is enough to look up exports.
  HMODULE h = LoadLibraryExA(Client.DllPath.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (h) {
    bool all = true;
    for (const char* name : SimpleMapiFunctionNames) all = all && GetProcAddress(h, name) != nullptr;
    FreeLibrary(h);
    Client.Usable = all;
  }
  return Client.Usable;
}

LPMAPISENDMAIL TmyMapiClient::SendMailProc() const {
  // Null whenever no library is loaded, because UnloadClientLib clears every entry.
  return reinterpret_cast<LPMAPISENDMAIL>(Procs[SimpleMapiFunctionCount - 1]);
}

// ---------------------------------------------------------------- sending

void ClearMapiMail(TMapiMail& Mail) { Mail = TMapiMail(); }

AnsiString MapiErrorText(ULONG Code) {
  const char* text = nullptr;
  // second appends the line saying nothing was sent: code 1 gives the abort text plus that line,
  // code 2 only its own text.
  bool second = false;
  switch (Code) {
    case 1: text = "Der Benutzer hat den Vorgang abgebrochen."; second = true; break;
    case 2: text = "Unbekannter Fehler."; break;
    case 3: text = "Loginfehler."; second = true; break;
    case 5: text = "There was insufficient memory to proceed."; second = true; break;
    case 9: text = "Zu viele Dateianlagen."; second = true; break;
    case 10: text = "Zu viele Empfänger."; break;
    case 11: text = "Eine Dateianlage konnte nicht gefunden werden."; break;
    case 12: text = "Eine Dateianlage konnt nicht geöffnet werden."; break;
    case 14: text = "Empfänger nicht in der Adressenliste gefunden."; break;
    case 15: text = "The type of a recipient was not MAPI_TO, MAPI_CC, or MAPI_BCC."; second = true; break;
    case 18: text = "Der Text ist zu lang."; second = true; break;
    case 21: text = "Empfänger nicht eindeutig."; break;
    // Codes not listed, including 0, give an empty text, which SendMapiMail only logs.
    default: return AnsiString();
  }
  AnsiString r = A(text);
  if (second) r += "\r\nKeine Nachricht wurde verschickt.";
  return r;
}

bool SendMapiMail(const TMapiMail& Mail, bool ShowDialog) {
  // The texts the message points into live here until the call is over.
  std::vector<AnsiString> addresses, paths, names;
  std::vector<MapiRecipDesc> recips;
  std::vector<MapiFileDesc> files;
  AnsiString subject = Mail.Subject, note = Mail.Text;
  MapiMessage msg;
  // An exception while building, such as running out of memory, ends the send with false and no
  // message.
  try {
    std::vector<ULONG> classes;
    // This order puts BCC recipients first, then CC, then To; classes stays parallel to addresses.
    const std::pair<const AnsiString*, ULONG> lists[] = {{&Mail.BCC, MAPI_BCC}, {&Mail.CC, MAPI_CC}, {&Mail.To, MAPI_TO}};
    for (const auto& [list, cls] : lists)
      for (const AnsiString& part : SplitSkipEmpty(*list, ",")) {
        addresses.push_back(MapiSettings.SmtpPrefix ? "SMTP:" + part : part);
        classes.push_back(cls);
      }
    // One missing file drops every attachment; after the message the mail is still sent without
    // them.
    paths = SplitSkipEmpty(Mail.Attachments, "\r\n");
    for (const AnsiString& p : paths) {
      if (!FileExists(p)) {
        Info("Dateianlage nicht gefunden: " + p);
        paths.clear();
        break;
      }
    }
    for (const AnsiString& p : paths) names.push_back(FileNamePart(p));
    // resize value-initialises the descriptors, so every field not set below is zero.
    recips.resize(addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i) {
      recips[i].ulRecipClass = classes[i];
      // These pointers stay valid because none of the string vectors changes after this point.
      recips[i].lpszAddress = addresses[i].data();
    }
    files.resize(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
      files[i].lpszPathName = paths[i].data();
      files[i].lpszFileName = names[i].data();
    }
    msg.lpszSubject = subject.data();
    msg.lpszNoteText = note.data();
    msg.nRecipCount = static_cast<ULONG>(recips.size());
    msg.lpRecips = recips.empty() ? nullptr : recips.data();
    msg.nFileCount = static_cast<ULONG>(files.size());
    msg.lpFiles = files.empty() ? nullptr : files.data();
  } catch (...) {
    return false;
  }

  // Flags -1 gives MAPI_LOGON_UI; Flags 5 and -5 both give 5.
  FLAGS flags = MapiSettings.Flags == -1 ? MAPI_LOGON_UI : static_cast<FLAGS>(std::abs(MapiSettings.Flags));
  if (ShowDialog) flags |= MAPI_DIALOG;

  bool result = false;
  HMODULE direct = nullptr;
  try {
    // Built in both modes; its destructor runs at the end of this try block, so the client library
    // is freed before the direct one.
    TmyMapiClient client;
    if (!MapiSettings.Direct && !MapiSettings.MailProgram.empty()) client.SetMailProgramm(MapiSettings.MailProgram);
    LPMAPISENDMAIL send = nullptr;
    if (MapiSettings.Direct) {
      direct = LoadLibraryA(kSystemLibrary.c_str());
      send = direct ? reinterpret_cast<LPMAPISENDMAIL>(GetProcAddress(direct, "MAPISendMail")) : nullptr;
    } else {
      send = client.SendMailProc();
    }
    // In direct mode a failed load still enters here and turns into MAPI_E_FAILURE, reported as a
    // mail error; otherwise a null entry point means the program lacks MAPI.
    if (MapiSettings.Direct || send) {
      LogLine("mapisendmail direkt:" + YesNo(MapiSettings.Direct), 0);
      // No session handle is passed, the application window is the parent of any dialog, and the
      // last argument is reserved.
      const ULONG code = send ? send(0, Application()->Handle(), &msg, flags, 0) : MAPI_E_FAILURE;
      if (code == SUCCESS_SUCCESS) {
        LogLine("mapisendmail: Ok", 0);
        result = true;
      } else {
        const AnsiString text = MapiErrorText(code);
        LogLine("mapisendmail=" + std::to_string(code) + ":" + text, 0);
        // A user abort, or a code without text, is only logged.
        if (code != MAPI_USER_ABORT && !text.empty()) Info("Mail-Fehler: " + text);
      }
    } else {
      Info(A("Das E-Mail-Programm unterstützt Mapi nicht."));
    }
  } catch (...) {
    Info("E-Mail konnte leider nicht erstellt werden...");
    result = false;
  }
  // Reached after both a normal end and a caught exception.
  if (direct) FreeLibrary(direct);
  return result;
}

// Fills only To, subject and body; the compose dialog lets the user add the rest.
bool SendMapiMailWithDialog(const WideString& To, const WideString& Subject, const WideString& Body) {
  TMapiMail mail;
  mail.To = WideToAnsi(To);
  mail.Subject = WideToAnsi(Subject);
  mail.Text = WideToAnsi(Body);
  return SendMapiMail(mail, true);
}
