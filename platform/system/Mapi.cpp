/*
 * Emulates Windows library loading over an in-process table of built-in modules, and supplies the
 * Simple MAPI providers those modules export. RegisterBuiltinLibrary and its siblings edit the
 * table, which is keyed by the lower-cased file-name part of a path. LoadLibraryExA copies an
 * entry into a heap TModuleRecord that serves as the HMODULE; GetProcAddress searches that record
 * and FreeLibrary deletes it. The desktop provider turns a MapiMessage into an xdg-email argument
 * vector and either starts it or, when capture is on, records it; the recording provider copies
 * each message into a TMapiSendRecord. All shared state sits behind one recursive mutex.
 */
#include "platform/system/Mapi.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <map>
#include <mutex>
#include <utility>

#include "platform/system/Internal.h"
#include "platform/system/Paths.h"

// What an HMODULE points to: a copy of the table entry taken at load time, so a later
// RegisterBuiltinLibrary for the same name leaves modules that are already loaded unchanged.
struct TModuleRecord {
  AnsiString Name;
  std::vector<TLibraryExport> Exports;
};

// Walked in this order by SimpleMapiExports, so the exports come out in slot order.
const char* const SimpleMapiFunctionNames[SimpleMapiFunctionCount] = {
    "MAPIAddress",   "MAPIDeleteMail",  "MAPIDetails",     "MAPIFindNext",
    "MAPIFreeBuffer", "MAPILogoff",     "MAPILogon",       "MAPIReadMail",
    "MAPIResolveName", "MAPISaveMail",  "MAPISendDocuments", "MAPISendMail"};

namespace {

// Recursive because InstallRecordingMapiProvider holds it while calling RegisterBuiltinLibrary,
// which locks it again.
std::recursive_mutex libMutex;
bool seeded = false;
std::map<AnsiString, std::vector<TLibraryExport>> table;  // key: lower-case file name
// Owned records; a handle is valid only while it is in this list, and FreeLibrary deletes it and
// removes it.
std::vector<TModuleRecord*> loaded;

// Capture state of the desktop provider, set by SetXdgEmailCapture and drained by
// TakeXdgEmailRuns.
bool xdgCapture = false;
ULONG xdgResult = SUCCESS_SUCCESS;
std::vector<std::vector<std::string>> xdgRuns;

// Answer and log of the recording provider, set by InstallRecordingMapiProvider and drained by
// TakeMapiSendRecords.
ULONG recordResult = SUCCESS_SUCCESS;
std::vector<TMapiSendRecord> sendRecords;

// Cuts at the last "\\", "/" or ":", so "C:\\Win\\MAPI32.DLL" and "C:mapi32.dll" both give the
// bare file name, and a path ending in a separator gives an empty string.
AnsiString FilePart(const AnsiString& path) {
  const size_t p = path.find_last_of("\\/:");
  return p == AnsiString::npos ? path : path.substr(p + 1);
}

// Trims before cutting and again after it: " C:\\x\\MAPI32.DLL " gives "mapi32.dll".
AnsiString Key(const AnsiString& path) { return AnsiLowerCase(Trim(FilePart(Trim(path)))); }

ULONG NotSupported() { return MAPI_E_NOT_SUPPORTED; }

AnsiString Str(LPCSTR s) { return s ? AnsiString(s) : AnsiString(); }

// Declared ahead because Seed registers it before its definition.
ULONG DesktopSendMail(LHANDLE, ULONG_PTR, MapiMessage* message, FLAGS, ULONG);

// Lazily puts the desktop provider under "mapi32.dll". It runs only once until
// ResetBuiltinLibraries clears the flag.
void Seed() {
  if (seeded) return;
  seeded = true;
  table[Key("mapi32.dll")] = SimpleMapiExports(&DesktopSendMail);
}

// How long a started mail program is watched for an early end (a missing client, a bad call).
constexpr int kEarlyExitMs = 2000;

// Starts argv and watches it for a short while: an end in that time with a code other than 0
// is a failure; a program still running then goes on alone (reaped later). SUCCESS_SUCCESS or
// MAPI_E_FAILURE, the failure logged.
ULONG Start(const std::vector<std::string>& argv) {
  pid_t pid = -1;
  // A non-zero rc is an errno value, hence strerror.
  const int rc = sysimpl::SpawnProcess(argv, "", true, pid);
  if (rc != 0) {
    sysimpl::Log("xdg-email nicht gestartet: " + std::string(std::strerror(rc)));
    return MAPI_E_FAILURE;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEarlyExitMs);
  for (;;) {
    int status = 0;
    // With WNOHANG, 0 means the child still runs.
    const pid_t r = sysimpl::WaitProcess(pid, status, WNOHANG);
    if (r == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return SUCCESS_SUCCESS;
      sysimpl::Log(WIFEXITED(status) ? "xdg-email beendet mit Code " + std::to_string(WEXITSTATUS(status))
                                     : std::string("xdg-email abgebrochen"));
      return MAPI_E_FAILURE;
    }
    if (r < 0) return SUCCESS_SUCCESS;  // reaped elsewhere: nothing more to learn
    if (std::chrono::steady_clock::now() >= until) break;
    // Polls every 20 ms, so at most about 100 looks within the 2000 ms window.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Still running after the window: it is left running and handed over to be reaped later.
  sysimpl::ReapLater(pid);
  return SUCCESS_SUCCESS;
}

// The arguments are built and checked before the lock is taken. Start runs after the lock is
// released, so its wait of up to two seconds never holds libMutex.
ULONG DesktopSendMail(LHANDLE, ULONG_PTR, MapiMessage* message, FLAGS, ULONG) {
  if (!message) return MAPI_E_FAILURE;
  std::vector<std::string> argv;
  ULONG code = SUCCESS_SUCCESS;
  if (!XdgEmailArguments(*message, argv, code)) return code;
  {
    std::lock_guard<std::recursive_mutex> g(libMutex);
    if (xdgCapture) {
      xdgRuns.push_back(argv);
      return xdgResult;
    }
  }
  return Start(argv);
}

// Copies every string into AnsiStrings, so the record holds no pointer into the caller's message.
// A null array with a non-zero count records nothing. The answer is whatever
// InstallRecordingMapiProvider set.
ULONG RecordingSendMail(LHANDLE session, ULONG_PTR uiParam, MapiMessage* message, FLAGS flags, ULONG) {
  TMapiSendRecord rec;
  rec.Session = session;
  rec.UIParam = uiParam;
  rec.Flags = flags;
  if (message) {
    rec.Subject = Str(message->lpszSubject);
    rec.NoteText = Str(message->lpszNoteText);
    for (ULONG i = 0; i < message->nRecipCount && message->lpRecips; ++i) {
      const MapiRecipDesc& r = message->lpRecips[i];
      rec.Recipients.push_back({r.ulRecipClass, Str(r.lpszName), Str(r.lpszAddress)});
    }
    for (ULONG i = 0; i < message->nFileCount && message->lpFiles; ++i) {
      const MapiFileDesc& f = message->lpFiles[i];
      rec.Files.push_back({Str(f.lpszPathName), Str(f.lpszFileName), f.nPosition});
    }
  }
  std::lock_guard<std::recursive_mutex> g(libMutex);
  sendRecords.push_back(rec);
  return recordResult;
}

// Turns each CR LF pair into a lone LF before converting from ANSI to UTF-8: "a\r\nb" becomes
// "a\nb", while a lone CR stays.
std::string Utf8Text(const AnsiString& s) {
  AnsiString t;
  t.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    t += s[i];
  }
  return AnsiToUtf8(t);
}

}  // namespace

// ---------------------------------------------------------------- libraries

void RegisterBuiltinLibrary(const AnsiString& fileName, std::vector<TLibraryExport> exports) {
  std::lock_guard<std::recursive_mutex> g(libMutex);
  // Seeding first keeps a registration of "mapi32.dll" from being overwritten by a seed that runs
  // later.
  Seed();
  table[Key(fileName)] = std::move(exports);
}

void UnregisterBuiltinLibrary(const AnsiString& fileName) {
  std::lock_guard<std::recursive_mutex> g(libMutex);
  // Seeding first makes the removal of "mapi32.dll" stick.
  Seed();
  table.erase(Key(fileName));
}

bool BuiltinLibraryExists(const AnsiString& path) {
  std::lock_guard<std::recursive_mutex> g(libMutex);
  Seed();
  const AnsiString key = Key(path);
  // An empty key, as from "" or a path ending in a separator, finds nothing.
  return !key.empty() && table.count(key) > 0;
}

HMODULE LoadLibraryExA(LPCSTR path, HANDLE, DWORD) {
  std::lock_guard<std::recursive_mutex> g(libMutex);
  Seed();
  auto it = table.find(Key(Str(path)));
  if (it == table.end()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // Each load makes a new record: loading the same name twice gives two handles, each of which
  // must be freed, and LoadedLibraryCount counts both.
  auto* m = new TModuleRecord{it->first, it->second};
  loaded.push_back(m);
  return m;
}

HMODULE LoadLibraryA(LPCSTR path) { return LoadLibraryExA(path, nullptr, 0); }

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  std::lock_guard<std::recursive_mutex> g(libMutex);
  if (module && name) {
    // The handle is matched against loaded before its exports are read, so a freed or unknown
    // handle finds nothing.
    for (TModuleRecord* m : loaded)
      if (m == module) {
        for (const TLibraryExport& e : m->Exports)
          if (e.Name == name) return e.Proc;
        break;
      }
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
  std::lock_guard<std::recursive_mutex> g(libMutex);
  // An unknown or already freed handle is reported as FALSE and nothing is deleted.
  for (auto it = loaded.begin(); it != loaded.end(); ++it)
    if (*it == module) {
      delete *it;
      loaded.erase(it);
      return TRUE;
    }
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

int LoadedLibraryCount() {
  std::lock_guard<std::recursive_mutex> g(libMutex);
  return static_cast<int>(loaded.size());
}

// ---------------------------------------------------------------- Simple MAPI

std::vector<TLibraryExport> SimpleMapiExports(LPMAPISENDMAIL sendMail, const std::vector<AnsiString>& omit) {
  std::vector<TLibraryExport> out;
  for (const char* name : SimpleMapiFunctionNames) {
    bool skip = false;
    // Matching is exact and case-sensitive.
    for (const AnsiString& o : omit) skip = skip || o == name;
    if (skip) continue;
    const bool send = AnsiString(name) == "MAPISendMail";
    // Every entry other than MAPISendMail points at NotSupported; callers cast the FARPROC back to
    // their own function type.
    out.push_back({name, send ? reinterpret_cast<FARPROC>(sendMail) : reinterpret_cast<FARPROC>(&NotSupported)});
  }
  return out;
}

bool XdgEmailArguments(const MapiMessage& message, std::vector<std::string>& argv, ULONG& code) {
  // Resets argv, so nothing from an earlier call survives; after a false return argv is left
  // partly built.
  argv = {"xdg-email", "--utf8"};
  std::vector<std::string> to;
  for (ULONG i = 0; i < message.nRecipCount && message.lpRecips; ++i) {
    const MapiRecipDesc& r = message.lpRecips[i];
    AnsiString addr = Trim(Str(r.lpszAddress));
    // The "SMTP:" prefix is matched case-blind: " smtp: bob@x " gives "bob@x".
    if (addr.size() >= 5 && AnsiSameText(addr.substr(0, 5), "SMTP:")) addr = Trim(addr.substr(5));
    // An address must not be taken for an option of the mail program.
    if (addr.empty() || addr[0] == '-') {
      code = MAPI_E_UNKNOWN_RECIPIENT;
      return false;
    }
    // Each other class, MAPI_ORIG included, fails with MAPI_E_BAD_RECIPTYPE.
    switch (r.ulRecipClass) {
      case MAPI_TO: to.push_back(Utf8Text(addr)); break;
      case MAPI_CC: argv.insert(argv.end(), {"--cc", Utf8Text(addr)}); break;
      case MAPI_BCC: argv.insert(argv.end(), {"--bcc", Utf8Text(addr)}); break;
      default: code = MAPI_E_BAD_RECIPTYPE; return false;
    }
  }
  // A null or empty subject or body adds no option.
  if (message.lpszSubject && *message.lpszSubject)
    argv.insert(argv.end(), {"--subject", Utf8Text(message.lpszSubject)});
  if (message.lpszNoteText && *message.lpszNoteText)
    argv.insert(argv.end(), {"--body", Utf8Text(message.lpszNoteText)});
  for (ULONG i = 0; i < message.nFileCount && message.lpFiles; ++i) {
    const std::string host = HostPath(Str(message.lpFiles[i].lpszPathName));
    struct stat st;
    // Each attachment must map to a host path naming an existing regular file; a folder fails too.
    if (host.empty() || stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      code = MAPI_E_ATTACHMENT_NOT_FOUND;
      return false;
    }
    argv.insert(argv.end(), {"--attach", host});
  }
  // The To addresses are appended last, after every option.
  argv.insert(argv.end(), to.begin(), to.end());
  code = SUCCESS_SUCCESS;
  return true;
}

// ---------------------------------------------------------------- test hooks

void SetXdgEmailCapture(bool on, ULONG result) {
  std::lock_guard<std::recursive_mutex> g(libMutex);
  xdgCapture = on;
  xdgResult = result;
}

std::vector<std::vector<std::string>> TakeXdgEmailRuns() {
  std::lock_guard<std::recursive_mutex> g(libMutex);
  return std::exchange(xdgRuns, {});
}

// The lock is held across both steps, so the result and the registration change together.
void InstallRecordingMapiProvider(const AnsiString& fileName, ULONG result, const std::vector<AnsiString>& omit) {
  std::lock_guard<std::recursive_mutex> g(libMutex);
  recordResult = result;
  RegisterBuiltinLibrary(fileName, SimpleMapiExports(&RecordingSendMail, omit));
}

std::vector<TMapiSendRecord> TakeMapiSendRecords() {
  std::lock_guard<std::recursive_mutex> g(libMutex);
  return std::exchange(sendRecords, {});
}

// Loaded modules keep their copied exports, and the xdg capture setting is left as it is.
void ResetBuiltinLibraries() {
  std::lock_guard<std::recursive_mutex> g(libMutex);
  table.clear();
  seeded = false;
  Seed();
  recordResult = SUCCESS_SUCCESS;
  sendRecords.clear();
}
