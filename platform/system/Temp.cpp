/*
 * Makes and checks per-user private folders below the XDG base folders, and builds the
 * Windows-shaped temp functions on top of them. EnsurePrivateDir is the one gate: Private,
 * UserRuntimeDir and the temp path all pass through it, so every folder they return exists, is no
 * link, belongs to the effective user and has mode 0700. GetTempPathW/A and GetTempFileNameW/A
 * take the private temp folder and hand back Windows paths, and new files are made through
 * CreateFileExclusive. Mail folders sit below "mail" and are made and aged out separately.
 * Failures set the last error or errno and often log a line.
 */
#include "platform/system/Temp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/system/Internal.h"
#include "platform/system/Paths.h"

using namespace sysimpl;

bool EnsurePrivateDir(const std::string& hostDir) {
  if (hostDir.empty()) return false;
  std::string parent = ParentDir(hostDir);
  if (!IsDir(parent) && !MakeDirs(parent, 0700)) return false;
  // EEXIST is tolerated so an existing folder passes; the lstat below decides whether what already
  // exists is acceptable.
  if (mkdir(hostDir.c_str(), 0700) != 0 && errno != EEXIST) {
    SetErrno(errno);
    Log("Ordner kann nicht angelegt werden: " + hostDir);
    return false;
  }
  struct stat st;
  // lstat rather than stat, so a symlink or file at hostDir is refused instead of followed.
  if (lstat(hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    Log("Kein eigener Ordner (Verweis oder Datei): " + hostDir);
    return false;
  }
  if (st.st_uid != geteuid()) {
    SetLastError(ERROR_ACCESS_DENIED);
    Log("Ordner gehört einem anderen Benutzer: " + hostDir);
    return false;
  }
  // chmod runs only when group or other bits are set: mode 0755 gives 0755 & 0077 = 055, which is
  // nonzero, so it is tightened to 0700.
  if ((st.st_mode & 0077) != 0 && chmod(hostDir.c_str(), 0700) != 0) {
    SetErrno(errno);
    return false;
  }
  return true;
}

namespace {
// The "pelorin" base is made private first and then the optional sub folder; if either check fails
// the result is empty, never a half-checked path.
std::string Private(const char* var, const char* fallback, const char* sub) {
  std::string dir = JoinPath(XdgDir(var, fallback), "pelorin");
  if (sub) dir = JoinPath(dir, sub);
  if (!EnsurePrivateDir(JoinPath(XdgDir(var, fallback), "pelorin"))) return "";
  if (sub && !EnsurePrivateDir(dir)) return "";
  return dir;
}
}  // namespace

namespace {
std::string MailRoot(const AnsiString& tempDir) { return JoinPath(HostPath(tempDir), "mail"); }
}  // namespace

AnsiString NewMailFolder(const AnsiString& tempDir) {
  const std::string root = MailRoot(tempDir);
  if (!IsDir(root) && !MakeDirs(root, 0700)) return "";
  // mkdtemp replaces the trailing XXXXXX with a unique suffix and creates the folder with mode
  // 0700.
  std::string name = JoinPath(root, "XXXXXX");
  if (!mkdtemp(name.data())) {
    SetErrno(errno);
    Log("Ordner kann nicht angelegt werden: " + name);
    return "";
  }
  // The host path goes through WinPathW and then WinPathA, and a backslash is added, so callers
  // can append file names directly.
  return WinPathA(WinPathW(name)) + "\\";
}

void RemoveOldMailFolders(const AnsiString& tempDir, long maxAgeSeconds) {
  const std::string root = MailRoot(tempDir);
  std::error_code ec;
  const auto now = std::filesystem::file_time_type::clock::now();
  // With the error_code overload a missing root gives an empty loop instead of an exception.
  for (const auto& e : std::filesystem::directory_iterator(root, ec)) {
    std::error_code e2;
    // Symlinks are skipped, so only real subfolders are ever removed.
    if (!e.is_directory(e2) || e.is_symlink(e2)) continue;
    const auto changed = std::filesystem::last_write_time(e.path(), e2);
    // With the default 86400 seconds, a folder changed 3600 s ago is kept; a folder whose time
    // cannot be read is kept as well.
    if (e2 || now - changed < std::chrono::seconds(maxAgeSeconds)) continue;
    std::filesystem::remove_all(e.path(), e2);
    if (e2) Log("Ordner einer alten Mail nicht entfernt: " + e.path().string());
  }
}

std::string PrivateTempDir() { return Private("XDG_CACHE_HOME", ".cache", "temp"); }
std::string PrivateConfigDir() { return Private("XDG_CONFIG_HOME", ".config", nullptr); }
std::string PrivateDataDir() { return Private("XDG_DATA_HOME", ".local/share", nullptr); }

// XDG_RUNTIME_DIR is used only when it is absolute, a real folder, owned by the effective user and
// closed to group and others.
std::string UserRuntimeDir() {
  const char* r = std::getenv("XDG_RUNTIME_DIR");
  if (r && *r == '/') {
    struct stat st;
    if (lstat(r, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 0077) == 0)
      return r;
  }
  for (const std::string& dir : {PrivateTempDir(), PrivateDataDir()})
    if (!dir.empty()) return dir;
  const char* t = std::getenv("TMPDIR");
  const std::string tmp = t && *t == '/' ? t : "/tmp";
  // With TMPDIR unset and euid 1000 this gives "/tmp/pelorin-1000".
  const std::string own = JoinPath(tmp, "pelorin-" + std::to_string(geteuid()));
  return IsDir(tmp) && EnsurePrivateDir(own) ? own : "";
}

WideString GetTempPathW() {
  std::string dir = PrivateTempDir();
  if (dir.empty()) return WideString();
  WideString w = WinPathW(dir);
  if (w.empty() || w.back() != u'\\') w += u"\\";
  return w;
}

// Returns 0 when there is no temp folder; otherwise it follows the CopyToBuffer convention (the
// length, or the size needed).
DWORD GetTempPathW(DWORD size, LPWSTR buf) {
  WideString w = GetTempPathW();
  if (w.empty()) return 0;
  return CopyToBuffer(w, buf, size);
}

// The ANSI form goes through WideToAnsi, so characters without a 1252 byte appear as "?".
DWORD GetTempPathA(DWORD size, LPSTR buf) {
  WideString w = GetTempPathW();
  if (w.empty()) return 0;
  return CopyToBuffer(WideToAnsi(w), buf, size);
}

int CreateFileExclusive(const std::string& hostPath, int mode) {
  // O_EXCL together with O_NOFOLLOW makes the call fail when anything, including a symlink,
  // already has the name.
  int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    SetErrno(errno);
    // EEXIST is reported as ERROR_FILE_EXISTS rather than the ERROR_ALREADY_EXISTS that
    // ErrnoToWinError gives.
    if (errno == EEXIST) SetLastError(ERROR_FILE_EXISTS);
  } else {
    // A successful create tells the path cache that the parent folder's contents have changed.
    InvalidatePathCache(ParentDir(hostPath));
  }
  return fd;
}

UINT GetTempFileNameW(LPCWSTR dir, LPCWSTR prefix, UINT unique, LPWSTR buf) {
  WideString d = FromW(dir);
  if (d.empty() || !buf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (d.back() != u'\\' && d.back() != u'/') d += u"\\";
  WideString pre = FromW(prefix).substr(0, 3);
  auto name = [&](UINT n) {
    char hex[16];
    // Only the low 16 bits are printed in hex: n = 0x1A2B3 with prefix "tmp" and dir "C:\T\" gives
    // "C:\T\tmpA2B3.tmp".
    std::snprintf(hex, sizeof hex, "%X", n & 0xFFFF);
    return d + pre + Utf8ToWide(hex) + u".tmp";
  };
  auto put = [&](const WideString& w) {
    if (w.size() >= MAX_PATH) return false;
    CopyToBuffer(w, buf, MAX_PATH);
    return true;
  };
  // A nonzero unique only builds the name; it checks no folder and creates no file.
  if (unique != 0) {
    if (!put(name(unique))) return 0;
    return unique & 0xFFFF;
  }
  std::string hostDir = HostPathW(d);
  if (hostDir.empty() || !IsDir(hostDir)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  static std::atomic<unsigned> counter{0};
  // The pid (times 7919), the time and a per-process counter spread the starting numbers, so
  // concurrent processes and repeated calls rarely probe the same names first.
  unsigned start = static_cast<unsigned>(getpid()) * 7919u + static_cast<unsigned>(time(nullptr)) + counter++;
  for (unsigned i = 0; i < 0xFFFF; ++i) {
    UINT n = ((start + i) & 0xFFFF);
    // 0 is skipped because a return of 0 means failure.
    if (n == 0) continue;
    WideString w = name(n);
    int fd = CreateFileExclusive(HostPathW(w), 0600);
    if (fd >= 0) {
      close(fd);
      if (!put(w)) return 0;
      SetLastError(ERROR_SUCCESS);
      return n;
    }
    // Any failure other than an existing name ends the search at once.
    if (errno != EEXIST) return 0;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

UINT GetTempFileNameA(LPCSTR dir, LPCSTR prefix, UINT unique, LPSTR buf) {
  // A null dir becomes an empty string, which GetTempFileNameW rejects with
  // ERROR_INVALID_PARAMETER.
  WideString d = dir ? AnsiToWide(dir) : WideString();
  WideString p = prefix ? AnsiToWide(prefix) : WideString();
  WCHAR w[MAX_PATH];
  UINT r = GetTempFileNameW(d.c_str(), p.c_str(), unique, w);
  if (r && buf) CopyToBuffer(WideToAnsi(w), buf, MAX_PATH);
  return r;
}
