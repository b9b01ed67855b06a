/*
 * Maps Windows shell-execute, process-wait and special-folder calls onto the host. Execute sorts a
 * request into an explorer call, a web or mail address, a directory, a program or a plain file,
 * and builds an argv for Spawn; every case except a program goes through xdg-open. With capture
 * on, Spawn only records the argv and reports pid 0. Otherwise it starts the child, and any child
 * no handle holds goes into the detached list, which Spawn and ReapLater sweep with non-blocking
 * waits. ShellExecuteEx hands back ProcHandle objects that the wait, exit-code and close calls
 * poll. Shell links are written as desktop entries whose X-Pelorin keys ReadShellLink reads back.
 */
#include "platform/system/Shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/system/Files.h"
#include "platform/system/HostFile.h"
#include "platform/system/Internal.h"
#include "platform/system/Paths.h"
#include "platform/system/Process.h"
#include "platform/system/Temp.h"

using namespace sysimpl;

namespace {

// Tag written into every ProcHandle and cleared by CloseHandle before deletion; Proc accepts a
// HANDLE only while this tag is present.
constexpr uint32_t kProcMagic = 0x50524F43;
// Done and Status latch the wait result, so later polls never wait again on a pid that was already
// reaped.
struct ProcHandle {
  uint32_t Magic = kProcMagic;
  pid_t Pid = -1;
  bool Done = false;
  int Status = 0;
};

// Guards capture, records and detached; each function touching them takes it first.
std::mutex shellMutex;
bool capture = false;
std::vector<ShellRecord> records;
std::vector<pid_t> detached;  // started without a handle; reaped later

// The caller must hold shellMutex. An entry leaves the list once waitpid reports its exit, or
// ECHILD (no such child); a running child (r == 0) or any other error keeps it.
void ReapDetached() {
  for (auto it = detached.begin(); it != detached.end();) {
    int st;
    pid_t r = waitpid(*it, &st, WNOHANG);
    it = (r == *it || (r < 0 && errno == ECHILD)) ? detached.erase(it) : std::next(it);
  }
}

// Starts argv (no shell); returns errno or 0.
int Spawn(const std::vector<std::string>& argv, const std::string& dir, bool searchPath, pid_t& pid) {
  {
    // Each spawn first sweeps finished detached children. Under capture, only argv and dir are
    // recorded and pid 0 means "recorded, not run".
    std::lock_guard<std::mutex> g(shellMutex);
    ReapDetached();
    if (capture) {
      records.push_back({argv, dir});
      pid = 0;
      return 0;
    }
  }
  // The process starts outside the lock, so threads touching the shared lists are not held while
  // it starts.
  return SpawnProcess(argv, dir, searchPath, pid);
}

// Any errno not listed becomes SE_ERR_NOASSOC, e.g. E2BIG.
int CodeOf(int err) {
  switch (err) {
    case 0: return SE_OK;
    case ENOENT: return SE_ERR_FNF;
    case ENOTDIR: return SE_ERR_PNF;
    case EACCES:
    case EPERM: return SE_ERR_ACCESSDENIED;
    case ENOMEM: return SE_ERR_OOM;
    case ENOEXEC: return SE_ERR_BADFORMAT;
    default: return SE_ERR_NOASSOC;
  }
}

// Trims, then strips one enclosing pair of double quotes: `  "C:\a b" ` gives `C:\a b`; a lone `"`
// is kept because it is shorter than two.
WideString Unquote(WideString s) {
  s = Trim(s);
  if (s.size() >= 2 && s.front() == u'"' && s.back() == u'"') s = s.substr(1, s.size() - 2);
  return s;
}

// True for a file directly in dir.
bool IsIn(const std::string& path, const std::string& dir) {
  // An empty dir matches nothing, so an unknown program or temp directory grants no file the "own"
  // status.
  return !dir.empty() && ParentDir(path) == dir;
}

// A program is a file with any execute bit set, or a name ending case-blind in a listed extension
// and longer than it: "a.sh" counts, ".sh" does not.
bool LooksLikeProgram(const std::string& host, const struct stat& st) {
  if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return true;
  std::string lower = host;
  for (auto& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  for (const char* ext : {".exe", ".com", ".bat", ".cmd", ".scr", ".pif", ".msi", ".desktop", ".sh"})
    if (lower.size() > strlen(ext) && lower.compare(lower.size() - strlen(ext), strlen(ext), ext) == 0)
      return true;
  return false;
}

struct Request {
  WideString Verb, File, Params, Dir;
  bool ProgramStart = false;  // the caller starts a program (waiting start)
  bool WantHandle = false;
};

// Returns SE_OK or an SE_ERR code; ExecuteEx reads values of 32 or below as failure. A handle is
// made only when the request asks for one and process is given.
INT_PTR Execute(const Request& rq, HANDLE* process) {
  if (process) *process = nullptr;
  // An empty verb acts as open; any other verb, e.g. "runas", fails with SE_ERR_NOASSOC before the
  // file is examined.
  WideString verb = WideLowerCase(Trim(rq.Verb));
  if (!verb.empty() && verb != u"open" && verb != u"play" && verb != u"explore" && verb != u"edit" &&
      verb != u"print")
    return SE_ERR_NOASSOC;
  WideString file = Unquote(rq.File);
  if (file.empty()) return SE_ERR_FNF;
  // A working directory that does not map to an existing host directory is dropped, so Spawn gets
  // an empty dir.
  std::string dirHost = rq.Dir.empty() ? "" : HostPathW(Unquote(rq.Dir));
  if (!dirHost.empty() && !IsDir(dirHost)) dirHost.clear();
  std::vector<std::string> argv;
  bool searchPath = false;

  WideString lower = WideLowerCase(file);
  size_t colon = file.find(u':');
  if (lower == u"explorer" || lower == u"explorer.exe") {
    WideString target = Unquote(rq.Params);
    // "/select,C:\d\f.txt" becomes "C:\d\f.txt". A file then falls back to its parent directory,
    // so the folder is opened; empty parameters mean ".".
    if (WideLowerCase(target).rfind(u"/select,", 0) == 0 || WideLowerCase(target).rfind(u"/e,", 0) == 0)
      target = Unquote(target.substr(target.find(u',') + 1));
    if (target.empty()) target = u".";
    std::string host = HostPathW(target);
    if (host.empty()) return SE_ERR_PNF;
    if (!IsDir(host)) host = ParentDir(host);
    if (!IsDir(host)) return SE_ERR_PNF;
    argv = {"xdg-open", host};
    searchPath = true;
  } else if (colon != WideString::npos && colon > 1) {
    // A URL: only web addresses and mail.
    WideString scheme = WideLowerCase(file.substr(0, colon));
    if (scheme != u"http" && scheme != u"https" && scheme != u"mailto") {
      Log("Adresse nicht geöffnet (Schema nicht erlaubt): " + WideToUtf8(file));
      return SE_ERR_NOASSOC;
    }
    argv = {"xdg-open", WideToUtf8(file)};
    searchPath = true;
  } else {
    WideString path = file;
    // The file is non-empty here, so path[0] exists. Absolute means a drive letter or a leading
    // backslash.
    bool absolute = (path.size() >= 2 && path[1] == u':') || path[0] == u'\\';
    // A relative name is joined to Dir with a backslash: "a.txt" with "C:\d" becomes "C:\d\a.txt".
    if (!absolute && !rq.Dir.empty()) {
      WideString d = Unquote(rq.Dir);
      if (!d.empty() && d.back() != u'\\') d += u"\\";
      path = d + path;
    }
    std::string host = HostPathW(path);
    struct stat st;
    // For a missing /x/y/z the result is SE_ERR_FNF when /x/y or /x exists, and SE_ERR_PNF
    // otherwise or when the path does not map.
    if (host.empty() || stat(host.c_str(), &st) != 0) {
      if (!host.empty() && IsDir(ParentDir(host))) return SE_ERR_FNF;
      return host.empty() ? SE_ERR_PNF : (IsDir(ParentDir(ParentDir(host))) ? SE_ERR_FNF : SE_ERR_PNF);
    }
    if (S_ISDIR(st.st_mode)) {
      argv = {"xdg-open", host};
      searchPath = true;
    } else if (S_ISREG(st.st_mode) && LooksLikeProgram(host, st)) {
      // Files directly in the program's directory or the private temp dir may start from any call;
      // others need ProgramStart, which only ShellExecuteEx with SEE_MASK_NOCLOSEPROCESS sets.
      bool own = IsIn(host, ParentDir(ProgramHostPath())) || IsIn(host, PrivateTempDir());
      if (!rq.ProgramStart && !own) {
        Log("Programm nicht gestartet (nur auf ausdrücklichen Aufruf): " + host);
        return SE_ERR_ACCESSDENIED;
      }
      // A file that counts as a program only by its extension, without the owner execute bit,
      // gives SE_ERR_BADFORMAT rather than being opened.
      if (!(st.st_mode & S_IXUSR)) return SE_ERR_BADFORMAT;
      argv = {host};
      // Parameters are split by SplitCommandLine and passed without a shell.
      for (auto& a : SplitCommandLine(WideToUtf8(rq.Params))) argv.push_back(a);
    } else if (S_ISREG(st.st_mode)) {
      argv = {"xdg-open", host};
      searchPath = true;
    } else {
      // Sockets, FIFOs and devices are refused.
      return SE_ERR_ACCESSDENIED;
    }
  }
  pid_t pid = -1;
  int err = Spawn(argv, dirHost, searchPath, pid);
  if (err != 0) {
    // For xdg-open, ENOENT means the opener itself is missing, so it is reported as no association
    // rather than a missing file.
    if (searchPath && err == ENOENT) return SE_ERR_NOASSOC;  // no desktop opener
    return CodeOf(err);
  }
  // A captured request (pid 0) gives a handle already Done, so waits return at once. Without a
  // handle, a real child goes to detached for reaping.
  if (rq.WantHandle && process) {
    auto* h = new ProcHandle;
    h->Pid = pid;
    if (pid == 0) h->Done = true;  // recorded, not run
    *process = h;
  } else if (pid > 0) {
    std::lock_guard<std::mutex> g(shellMutex);
    detached.push_back(pid);
  }
  return SE_OK;
}

}  // namespace

namespace sysimpl {
// Pids of 0 or below are ignored; 0 is a captured request that never ran.
void ReapLater(pid_t pid) {
  if (pid <= 0) return;
  std::lock_guard<std::mutex> g(shellMutex);
  ReapDetached();
  detached.push_back(pid);
}

// Searches PATH, sets no directory and keeps no handle; under capture it returns true without
// starting anything.
bool StartHostTool(const std::vector<std::string>& argv) {
  pid_t pid = -1;
  const int err = Spawn(argv, "", true, pid);
  if (err != 0) {
    Log("Programm nicht gestartet: " + argv[0] + " (" + std::strerror(err) + ")");
    return false;
  }
  if (pid > 0) {
    std::lock_guard<std::mutex> g(shellMutex);
    detached.push_back(pid);
  }
  return true;
}
}  // namespace sysimpl

namespace {

// Null, INVALID_HANDLE_VALUE or an object without the tag gives nullptr.
ProcHandle* Proc(HANDLE h) {
  if (!h || h == INVALID_HANDLE_VALUE) return nullptr;
  auto* p = static_cast<ProcHandle*>(h);
  return p->Magic == kProcMagic ? p : nullptr;
}

// Blocks or uses WNOHANG. A match latches the status; an error latches Done with status 0, read as
// exit code 0; r == 0 leaves the child running.
void Poll(ProcHandle* p, bool block) {
  if (p->Done || p->Pid <= 0) return;
  int st = 0;
  const pid_t r = WaitProcess(p->Pid, st, block ? 0 : WNOHANG);
  if (r == p->Pid) {
    p->Done = true;
    p->Status = st;
  } else if (r < 0) {
    p->Done = true;
    p->Status = 0;
  }
}

WideString A2W(LPCSTR s) { return s ? AnsiToWide(s) : WideString(); }

// Both ShellExecuteEx forms once their texts are wide: a handle is asked for by the mask.
template <class Info>
BOOL ExecuteEx(Info* info, Request rq) {
  // One mask bit both asks for the handle and marks a program start, so only callers taking a
  // handle may start programs outside the own directories.
  rq.WantHandle = (info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0;
  rq.ProgramStart = rq.WantHandle;
  HANDLE h = nullptr;
  info->hInstApp = Execute(rq, &h);
  info->hProcess = h;
  // A failure code is also stored as the last error.
  if (info->hInstApp <= 32) {
    SetLastError(static_cast<DWORD>(info->hInstApp));
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// The plain forms never set ProgramStart, so programs outside the own directories fail with
// SE_ERR_ACCESSDENIED.
INT_PTR ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR params, LPCWSTR dir, int) {
  Request rq{FromW(verb), FromW(file), FromW(params), FromW(dir)};
  return Execute(rq, nullptr);
}

INT_PTR ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR params, LPCSTR dir, int) {
  Request rq{A2W(verb), A2W(file), A2W(params), A2W(dir)};
  return Execute(rq, nullptr);
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (!info) return FALSE;
  return ExecuteEx(info, {FromW(info->lpVerb), FromW(info->lpFile), FromW(info->lpParameters), FromW(info->lpDirectory)});
}

BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info) {
  if (!info) return FALSE;
  return ExecuteEx(info, {A2W(info->lpVerb), A2W(info->lpFile), A2W(info->lpParameters), A2W(info->lpDirectory)});
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms) {
  ProcHandle* p = Proc(h);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  // Returns WAIT_OBJECT_0 even when the wait itself fails, since Poll then latches Done.
  if (ms == INFINITE) {
    Poll(p, true);
    return WAIT_OBJECT_0;
  }
  // Polls about every millisecond until Done or the deadline; ms 0 gives one poll, then
  // WAIT_TIMEOUT if the child is still running.
  uint64_t end = GetTickCount64() + ms;
  for (;;) {
    Poll(p, false);
    if (p->Done) return WAIT_OBJECT_0;
    if (GetTickCount64() >= end) return WAIT_TIMEOUT;
    usleep(1000);
  }
}

BOOL GetExitCodeProcess(HANDLE h, DWORD* code) {
  ProcHandle* p = Proc(h);
  if (!p || !code) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Poll(p, false);
  // An exit gives its status and a signal gives 128 plus the signal number, e.g. SIGKILL 9 gives
  // 137; any other status gives 0.
  if (!p->Done) *code = STILL_ACTIVE;
  else if (WIFEXITED(p->Status)) *code = static_cast<DWORD>(WEXITSTATUS(p->Status));
  else if (WIFSIGNALED(p->Status)) *code = 128u + static_cast<DWORD>(WTERMSIG(p->Status));
  else *code = 0;
  return TRUE;
}

BOOL CloseHandle(HANDLE h) {
  ProcHandle* p = Proc(h);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Poll(p, false);
  // A running child is handed to detached so it is still reaped after the handle is gone.
  if (!p->Done && p->Pid > 0) {
    std::lock_guard<std::mutex> g(shellMutex);
    detached.push_back(p->Pid);  // still running: reaped later
  }
  p->Magic = 0;
  delete p;
  return TRUE;
}

// Whitespace separates arguments outside quotes. Backslashes are literal unless a quote follows:
// 2n backslashes give n and the quote toggles quoting, 2n+1 give n and a literal quote. `a\\"b c"
// d` gives `a\b c` and `d`; `""` gives an empty argument.
std::vector<std::string> SplitCommandLine(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    std::string cur;
    bool quoted = false;
    for (; i < s.size(); ++i) {
      char c = s[i];
      if (c == '\\') {
        size_t n = 0;
        while (i < s.size() && s[i] == '\\') {
          ++n;
          ++i;
        }
        if (i < s.size() && s[i] == '"') {
          cur.append(n / 2, '\\');
          if (n % 2) {
            cur += '"';
            continue;
          }
          // Steps back so the loop's ++i lands on the quote, which then toggles quoting.
          --i;  // the quote is handled next round
          continue;
        }
        cur.append(n, '\\');
        --i;
        continue;
      }
      if (c == '"') {
        // Inside quotes, a doubled quote is one literal quote: `"a""b"` gives `a"b`.
        if (quoted && i + 1 < s.size() && s[i + 1] == '"') {
          cur += '"';
          ++i;
          continue;
        }
        quoted = !quoted;
        continue;
      }
      if (!quoted && (c == ' ' || c == '\t')) break;
      cur += c;
    }
    out.push_back(cur);
  }
  return out;
}

// Switching capture either way clears earlier records.
void SetShellCapture(bool on) {
  std::lock_guard<std::mutex> g(shellMutex);
  capture = on;
  records.clear();
}

// Hands over the records and leaves the list empty.
std::vector<ShellRecord> TakeShellRecords() {
  std::lock_guard<std::mutex> g(shellMutex);
  auto r = std::move(records);
  records.clear();
  return r;
}

// An unknown CSIDL or a missing private data dir gives ""; with create, a failure to make the
// directories (mode 0755) also gives "".
std::string SpecialFolderHost(int csidl, bool create) {
  std::string p;
  switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: p = XdgUserDir("DESKTOP", "Desktop"); break;
    case CSIDL_PERSONAL: p = XdgUserDir("DOCUMENTS", "Documents"); break;
    case CSIDL_MYPICTURES: p = XdgUserDir("PICTURES", "Pictures"); break;
    case CSIDL_PROGRAMS:
    case CSIDL_STARTMENU: p = JoinPath(XdgDir("XDG_DATA_HOME", ".local/share"), "applications"); break;
    case CSIDL_STARTUP: p = JoinPath(XdgDir("XDG_CONFIG_HOME", ".config"), "autostart"); break;
    case CSIDL_PROGRAM_FILES: p = JoinPath(HomeDir(), ".local/opt"); break;
    case CSIDL_APPDATA: p = XdgDir("XDG_CONFIG_HOME", ".config"); break;
    case CSIDL_LOCAL_APPDATA: p = XdgDir("XDG_DATA_HOME", ".local/share"); break;
    case CSIDL_PROFILE: p = HomeDir(); break;
    case CSIDL_WINDOWS:
    case CSIDL_SYSTEM: {
      std::string base = PrivateDataDir();
      if (base.empty()) return "";
      p = JoinPath(base, csidl == CSIDL_WINDOWS ? "windows" : "windows/system32");
      break;
    }
    default: return "";
  }
  if (create && !MakeDirs(p, 0755)) return "";
  return p;
}

BOOL SHGetSpecialFolderPathW(HWND, LPWSTR buf, int csidl, BOOL create) {
  std::string p = SpecialFolderHost(csidl, create != 0);
  if (p.empty() || !buf) return FALSE;
  WideString w = WinPathW(p);
  // Drops a trailing backslash except on a three-character root such as "C:\".
  if (w.size() > 3 && w.back() == u'\\') w.pop_back();
  // The path plus its terminator must fit MAX_PATH.
  if (w.size() >= MAX_PATH) return FALSE;
  CopyToBuffer(w, buf, MAX_PATH);
  return TRUE;
}

BOOL SHGetSpecialFolderPathA(HWND, LPSTR buf, int csidl, BOOL create) {
  WCHAR w[MAX_PATH];
  if (!buf || !SHGetSpecialFolderPathW(0, w, csidl, create)) return FALSE;
  CopyToBuffer(WideToAnsi(w), buf, MAX_PATH);
  return TRUE;
}

// --- shell links as desktop entries ----------------------------------------------------------

namespace {
// Reverses desktop-entry escapes \n, \t, \r and \s; any other escaped character stands for itself,
// so `\\` gives `\`, and a trailing lone backslash is kept.
std::string Unesc(const std::string& s) {
  std::string o;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      o += n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n == 's' ? ' ' : n;
    } else {
      o += s[i];
    }
  }
  return o;
}
std::string FileUrl(const std::string& host) {
  std::string o = "file://";
  for (unsigned char c : host) {
    if (isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') o += static_cast<char>(c);
    else {
      char b[4];
      std::snprintf(b, sizeof b, "%%%02X", c);
      o += b;
    }
  }
  return o;
}
}  // namespace

// A program file named as the program whose icon the theme holds (any copy of it), with or
// without ".exe".
static bool HasThemeIcon(const std::string& host) {
  // Case-blind, ignoring ".EXE": "Prog.exe" and "PROG" both match an icon name "prog".
  std::string base = UpperAscii(BaseName(host));
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".EXE") == 0) base.resize(base.size() - 4);
  return base == UpperAscii(ProgramIconName());
}

// A ".lnk" suffix (any case) is replaced, other names get ".desktop" appended: "a.lnk" gives
// "a.desktop", "a.txt" gives "a.txt.desktop".
std::string ShellLinkHostPath(const WideString& linkPath) {
  std::string host = HostPathW(linkPath);
  if (host.size() > 4 && StartsWithNoCase(host.substr(host.size() - 4), ".lnk")) host.resize(host.size() - 4);
  return host + ".desktop";
}

bool CreateShellLink(const WideString& linkPath, const WideString& target, const WideString& args,
                     const WideString& workDir, const WideString& description, const WideString& icon) {
  std::string file = ShellLinkHostPath(linkPath);
  std::string targetHost = HostPathW(target);
  if (file.empty() || targetHost.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  // Name is the last backslash component without ".lnk".
  WideString name = linkPath.substr(linkPath.rfind(u'\\') == WideString::npos ? 0 : linkPath.rfind(u'\\') + 1);
  if (name.size() > 4 && WideLowerCase(name.substr(name.size() - 4)) == u".lnk") name.resize(name.size() - 4);
  struct stat st;
  // Only a regular file with the owner execute bit becomes an Application entry; anything else
  // becomes a Link to its file URL.
  bool program = stat(targetHost.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
  std::string text = "[Desktop Entry]\nVersion=1.0\n";
  text += "Name=" + DesktopEscape(WideToUtf8(name)) + "\n";
  if (!description.empty()) text += "Comment=" + DesktopEscape(WideToUtf8(description)) + "\n";
  if (program) {
    std::string exec = DesktopExecProgram(targetHost);
    for (auto& a : SplitCommandLine(WideToUtf8(args))) exec += " " + DesktopExecQuote(a);
    text += "Type=Application\nExec=" + DesktopEscape(exec) + "\n";
    std::string wd = workDir.empty() ? "" : HostPathW(workDir);
    if (!wd.empty()) text += "Path=" + DesktopEscape(wd) + "\n";
  } else {
    text += "Type=Link\nURL=" + DesktopEscape(FileUrl(targetHost)) + "\n";
  }
  if (!icon.empty()) {
    // Only the text before the first comma is used as the icon path.
    WideString ic = icon.substr(0, icon.find(u','));
    std::string iconHost = HostPathW(ic);
    if (!iconHost.empty()) text += "Icon=" + DesktopEscape(iconHost) + "\n";
  } else if (program && HasThemeIcon(targetHost)) {
    // A link without an icon shows its program's: ours is in the icon theme.
    text += std::string("Icon=") + ProgramIconName() + "\n";
  }
  // The Windows target, arguments and work dir are kept verbatim so ReadShellLink returns them
  // unchanged.
  text += "X-Pelorin-Target=" + DesktopEscape(WideToUtf8(target)) + "\n";
  if (!args.empty()) text += "X-Pelorin-Arguments=" + DesktopEscape(WideToUtf8(args)) + "\n";
  if (!workDir.empty()) text += "X-Pelorin-WorkDir=" + DesktopEscape(WideToUtf8(workDir)) + "\n";
  if (!WriteFileAtomic(file, text, 0755)) return false;
  return true;
}

// Fails when the file is missing (ERROR_FILE_NOT_FOUND) or has no X-Pelorin-Target; args and
// workDir change only when given and present. Each line splits at its first '='.
bool ReadShellLink(const WideString& linkPath, WideString& target, WideString* args, WideString* workDir) {
  std::string text;
  if (!ReadTextFile(ShellLinkHostPath(linkPath), text)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  bool found = false;
  for (auto& line : SplitLines(text)) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string k = line.substr(0, eq), v = Unesc(line.substr(eq + 1));
    if (k == "X-Pelorin-Target") {
      target = Utf8ToWide(v);
      found = true;
    } else if (k == "X-Pelorin-Arguments" && args) {
      *args = Utf8ToWide(v);
    } else if (k == "X-Pelorin-WorkDir" && workDir) {
      *workDir = Utf8ToWide(v);
    }
  }
  return found;
}
