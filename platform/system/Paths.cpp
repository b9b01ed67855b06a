/*
 * Translates between Windows-form paths (drive letter, backslashes, case-blind names) and host
 * paths, and emulates the current folder and environment variables on top of the host's. HostPathW
 * normalizes a Windows path, maps its drive to a host root and walks the components, falling back
 * to LookupCaseBlind when an exact name is missing. WinPathW goes the other way, and WinPathA
 * replaces names that ANSI cannot hold with short aliases, which LookupCaseBlind also files as
 * keys. The case-blind lookup caches a name table per folder, kept current by inotify events and
 * checked against time stamp and inode under cacheMutex. The current folder and environment
 * overrides live under stateMutex.
 */
#include "platform/system/Paths.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/system/Drives.h"
#include "platform/system/Internal.h"
#include "platform/system/Temp.h"

extern char** environ;

using namespace sysimpl;

namespace {

bool Forbidden(char16_t c) {
  return c < 0x20 || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
         c == u'>' || c == u'|';
}

// Case-matching cache: one directory read per folder. The folder's inotify events keep it
// current, our own changes and those of other programs alike; its time stamp and inode catch
// what the events do not see (a change made on another machine of a network file system, a
// folder that could not be watched).
struct DirNames {
  // Time stamp of the folder at the read, or at the last change that events explained.
  timespec MTime{};
  // Catches a folder replaced by another at the same path.
  ino_t Ino = 0;
  int Watch = -1;         // the folder's inotify watch, -1 without one
  bool Changed = false;   // events changed it since MTime was taken
  std::unordered_map<std::u16string, std::string> ByKey;  // upper-cased Windows name -> host name
  std::unordered_set<std::u16string> Shared;  // keys that more than one host name gives
};
std::mutex cacheMutex;
std::unordered_map<std::string, DirNames> cache;  // under cacheMutex, as all below
std::unordered_map<int, std::string> watched;     // watch -> folder
int notifyFd = -2;                                // -2: not made yet, -1: none
// Counts the full folder reads made by LookupCaseBlind; CaseBlindFolderReads reports it.
uint64_t folderReads = 0;

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Made on first need. A failure leaves -1, so it is never tried again and every entry falls back
// to time stamps. The descriptor is non-blocking so that TakeEvents can drain it.
int NotifyFd() {
  if (notifyFd == -2) notifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  return notifyFd;
}

// Removes the entry's watch as well, so watched never names an entry that is gone.
void Forget(std::unordered_map<std::string, DirNames>::iterator it) {
  if (it->second.Watch >= 0) {
    inotify_rm_watch(notifyFd, it->second.Watch);
    watched.erase(it->second.Watch);
  }
  cache.erase(it);
}

// Used on queue overflow, when the cache passes 512 folders, and by ClearPathCache.
void ForgetAll() {
  for (const auto& [watch, dir] : watched) inotify_rm_watch(notifyFd, watch);
  watched.clear();
  cache.clear();
}

// A name the folder gained; false when it settles nothing (a key another host name has too:
// the order of the names in a read of the folder decides it).
bool NoteAdded(DirNames& names, const std::string& hostName) {
  std::u16string key = WideUpperCase(HostNameToWin(hostName));
  auto f = names.ByKey.find(key);
  if (f == names.ByKey.end()) names.ByKey.emplace(std::move(key), hostName);
  else if (f->second != hostName) return false;
  const AnsiString alias = ShortAliasOf(hostName);
  if (alias.empty()) return true;
  auto [a, added] = names.ByKey.emplace(AnsiToWide(alias), hostName);
  return added || a->second == hostName;
}

// A name the folder lost; false when another host name may give its key.
bool NoteRemoved(DirNames& names, const std::string& hostName) {
  // A key that is absent or held by another host name needs nothing dropped. A key in Shared
  // cannot be dropped, since another host name may give it, so the caller forgets the entry.
  auto drop = [&](const std::u16string& key) {
    auto f = names.ByKey.find(key);
    if (f == names.ByKey.end() || f->second != hostName) return true;
    if (names.Shared.count(key)) return false;
    names.ByKey.erase(f);
    return true;
  };
  if (!drop(WideUpperCase(HostNameToWin(hostName)))) return false;
  const AnsiString alias = ShortAliasOf(hostName);
  return alias.empty() || drop(AnsiToWide(alias));
}

// Takes the events that came since the last look: names added and removed, folders gone.
void TakeEvents() {
  // Drains the non-blocking descriptor until read returns nothing.
  if (notifyFd < 0) return;
  // Aligned for inotify_event, since records are read in place.
  alignas(inotify_event) char buf[16384];
  for (;;) {
    const ssize_t n = read(notifyFd, buf, sizeof buf);
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      // Each record is the fixed header plus e->len bytes of name.
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      if (e->mask & IN_Q_OVERFLOW) {
        // Lost events make every entry doubtful; the rest of the buffer is still parsed, and its
        // events find no watch.
        ForgetAll();
        continue;
      }
      auto w = watched.find(e->wd);
      if (w == watched.end()) continue;
      auto it = cache.find(w->second);
      if (it == cache.end()) continue;
      DirNames& names = it->second;
      // The watch ended or the folder itself moved or was deleted: the entry is forgotten.
      bool kept = !(e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT));
      if (kept && e->len > 0) {
        const std::string name = e->name;
        if (e->mask & (IN_CREATE | IN_MOVED_TO)) kept = NoteAdded(names, name);
        else if (e->mask & (IN_DELETE | IN_MOVED_FROM)) kept = NoteRemoved(names, name);
      }
      names.Changed = true;
      if (!kept) Forget(it);
    }
  }
}

// The cache's entry of the folder when it holds the folder as it is (st: its stat now).
DirNames* CurrentEntry(const std::string& dir, const struct stat& st) {
  TakeEvents();
  auto it = cache.find(dir);
  if (it == cache.end()) return nullptr;
  DirNames& names = it->second;
  if (names.Ino != st.st_ino) return nullptr;
  if (!SameTime(names.MTime, st.st_mtim)) {
    // A new time stamp that events explain; without them, a change they did not see.
    if (names.Watch < 0 || !names.Changed) return nullptr;
    names.MTime = st.st_mtim;
  }
  names.Changed = false;
  return &names;
}

// stat runs outside the lock; the cache is rebuilt only when CurrentEntry rejects the entry.
// Example: a folder holding "Data.TXT" and "data.txt" files key "DATA.TXT" as Shared and maps it
// to "Data.TXT", the smaller by bytes ('D' before 'd').
bool LookupCaseBlind(const std::string& dir, const WideString& winName, std::string& hostName) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::lock_guard<std::mutex> g(cacheMutex);
  DirNames* entry = CurrentEntry(dir, st);
  if (!entry) {
    if (auto old = cache.find(dir); old != cache.end()) Forget(old);
    // Dropping everything bounds the cache to about 512 folders.
    if (cache.size() > 512) ForgetAll();
    ++folderReads;
    DirNames names;
    std::vector<std::string> aliased;
    names.MTime = st.st_mtim;
    names.Ino = st.st_ino;
    // Watched before the read: a change during the read comes as an event after it.
    const int fd = NotifyFd();
    if (fd >= 0) {
      const int w = inotify_add_watch(fd, dir.c_str(),
                                      IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                          IN_MOVE_SELF | IN_ONLYDIR);
      // Inotify gives the same watch number for a folder already watched through another cached
      // path; then emplace fails and this entry stays unwatched, relying on its time stamp.
      if (w >= 0 && watched.emplace(w, dir).second) names.Watch = w;
    }
    // A folder that cannot be opened is cached with no names.
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        std::u16string key = WideUpperCase(HostNameToWin(n));
        auto [pos, added] = names.ByKey.emplace(key, n);
        if (!added) {
          names.Shared.insert(key);
          if (n < pos->second) pos->second = n;  // ties by bytes
        }
        if (!ShortAliasOf(n).empty()) aliased.push_back(n);
      }
      closedir(d);
    }
    // Short aliases after the real names: a real name of that form wins.
    for (const std::string& n : aliased) {
      // An alias is "~" plus upper-case hex digits, already in key form, so it needs no
      // WideUpperCase.
      std::u16string key = AnsiToWide(ShortAliasOf(n));
      if (!names.ByKey.emplace(key, n).second) names.Shared.insert(key);
    }
    entry = &cache.insert_or_assign(dir, std::move(names)).first->second;
  }
  auto f = entry->ByKey.find(WideUpperCase(winName));
  if (f == entry->ByKey.end()) return false;
  hostName = f->second;
  return true;
}

// Guards currentDir and both environment maps.
std::mutex stateMutex;
WideString currentDir;  // Windows form, no trailing "\" except at a root

// The caller holds stateMutex. The value is filled lazily from the host's working folder, falling
// back to "/" when getcwd fails.
WideString CurrentDirLocked() {
  if (currentDir.empty()) {
    char buf[4096];
    std::string host = getcwd(buf, sizeof buf) ? buf : "/";
    currentDir = WinPathW(host);
  }
  return currentDir;
}

// Filled by SetEnvironmentVariableW; the key is the upper-cased name and the pair keeps the name
// as given.
std::map<WideString, std::pair<WideString, WideString>> envOverrides;  // upper name -> (name, value)
// Deleted names, hiding both the computed variables and the host's.
std::map<WideString, bool> envRemoved;

// "/a/./b/../c/" gives "/a/c"; a ".." above the root is dropped, and an empty result becomes "/".
std::string NormalizeHost(const std::string& p) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= p.size()) {
    size_t e = p.find('/', pos);
    if (e == std::string::npos) e = p.size();
    std::string c = p.substr(pos, e - pos);
    if (c == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!c.empty() && c != ".") {
      parts.push_back(c);
    }
    pos = e + 1;
  }
  std::string out;
  for (auto& c : parts) out += "/" + c;
  return out.empty() ? "/" : out;
}

}  // namespace

// Forbidden characters are shifted by 0xF000, so that "a:b" becomes 'a', U+F03A, 'b'.
WideString HostNameToWin(const std::string& hostName) {
  WideString w = Utf8ToWide(hostName);
  for (auto& c : w)
    if (Forbidden(c)) c = static_cast<char16_t>(0xF000 + c);
  return w;
}

// Only shifted forms of forbidden characters go back; a U+F041 (shifted 'A', which is allowed)
// stays as it is.
std::string WinNameToHost(const WideString& winName) {
  WideString w = winName;
  for (auto& c : w)
    if (c >= 0xF000 && c < 0xF080 && Forbidden(static_cast<char16_t>(c - 0xF000)))
      c = static_cast<char16_t>(c - 0xF000);
  return WideToUtf8(w);
}

void InvalidatePathCache(const std::string& hostDir) {
  std::lock_guard<std::mutex> g(cacheMutex);
  if (auto it = cache.find(hostDir); it != cache.end()) Forget(it);
}

// device is set to 0 first, so a failed stat reports 0. This never reads the folder: it is true
// only when the cached entry still matches.
bool PathCacheCurrent(const std::string& hostDir, uint64_t* device) {
  struct stat st;
  if (device) *device = 0;
  if (stat(hostDir.c_str(), &st) != 0) return false;
  if (device) *device = static_cast<uint64_t>(st.st_dev);
  std::lock_guard<std::mutex> g(cacheMutex);
  return CurrentEntry(hostDir, st) != nullptr;
}

// For unwatched entries only. The reported name is added and the time stamp moved on, so the
// change of its own does not reject the entry later. If current is false, the folder was replaced
// or the name conflicts, the entry is dropped.
void PathCacheAdded(const std::string& hostDir, const std::string& hostName, bool current) {
  std::lock_guard<std::mutex> g(cacheMutex);
  auto it = cache.find(hostDir);
  // A watched folder: its events tell the change, and any other program's beside it.
  if (it == cache.end() || it->second.Watch >= 0) return;
  DirNames& names = it->second;
  struct stat st;
  const bool kept = current && stat(hostDir.c_str(), &st) == 0 && names.Ino == st.st_ino && NoteAdded(names, hostName);
  if (kept) names.MTime = st.st_mtim;
  else Forget(it);
}

// 1: name free, 0: taken, -1: unknown. The lock is released around LookupCaseBlind because it
// takes cacheMutex itself. After its read the folder may be watched, so the second ask can answer;
// an unwatched folder stays -1.
int PathCacheNameFree(const std::string& hostDir, const WideString& winName) {
  const std::u16string key = WideUpperCase(winName);
  auto watchedAnswer = [&]() -> int {
    TakeEvents();
    auto it = cache.find(hostDir);
    if (it == cache.end() || it->second.Watch < 0) return -1;
    return it->second.ByKey.count(key) ? 0 : 1;
  };
  {
    std::lock_guard<std::mutex> g(cacheMutex);
    if (const int known = watchedAnswer(); known >= 0) return known;
  }
  std::string actual;
  if (LookupCaseBlind(hostDir, winName, actual)) return 0;  // reads and watches the folder
  std::lock_guard<std::mutex> g(cacheMutex);
  return watchedAnswer();
}

uint64_t CaseBlindFolderReads() {
  std::lock_guard<std::mutex> g(cacheMutex);
  return folderReads;
}

// Pending events are drained before the watches are removed.
void ClearPathCache() {
  std::lock_guard<std::mutex> g(cacheMutex);
  TakeEvents();
  ForgetAll();
}

// With current folder "C:\work": "C:x" gives "C:\work\x", "d:x" gives "D:\x", "\a\..\b\" gives
// "C:\b\", and "..\.." gives "C:\". A trailing "\" is kept only when some component remains. The
// current folder is read under stateMutex and then released.
WideString NormalizeWinPathW(const WideString& winPath) {
  if (winPath.empty()) return WideString();
  WideString p = winPath;
  for (auto& c : p)
    if (c == u'/') c = u'\\';
  // Slashes are already turned into backslashes here.
  if (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\') return p;  // network path: left alone
  WideString drive, rest;
  bool letter = p.size() >= 2 && p[1] == u':' &&
                ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z'));
  WideString cur;
  {
    std::lock_guard<std::mutex> g(stateMutex);
    cur = CurrentDirLocked();
  }
  if (letter) {
    drive = WideString(1, WideUpperChar(p[0])) + u":";
    rest = p.substr(2);
    if (rest.empty() || rest[0] != u'\\') {
      // Drive-relative: below the current folder when it is on that drive, else the root.
      if (cur.size() >= 2 && cur.substr(0, 2) == drive) rest = cur.substr(2) + u"\\" + rest;
      else rest = u"\\" + rest;
    }
  } else if (p[0] == u'\\') {
    // Rooted without a drive: the current folder's drive.
    drive = cur.substr(0, 2);
    rest = p;
  } else {
    drive = cur.substr(0, 2);
    rest = cur.substr(2) + u"\\" + p;
  }
  bool trailing = !p.empty() && p.back() == u'\\';
  std::vector<WideString> parts;
  size_t pos = 0;
  while (pos <= rest.size()) {
    size_t e = rest.find(u'\\', pos);
    if (e == WideString::npos) e = rest.size();
    WideString c = rest.substr(pos, e - pos);
    if (c == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!c.empty() && c != u".") {
      parts.push_back(c);
    }
    pos = e + 1;
  }
  WideString out = drive + u"\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += u"\\";
    out += parts[i];
  }
  if (trailing && !parts.empty()) out += u"\\";
  return out;
}

// Needs the "X:\" form after normalizing. The drive comes from FindDrive; an unknown C maps to
// host "/", and any other unknown drive gives "". Example: "C:\Users\Me\NOTES.txt" against host
// "/Users/me/notes.txt": neither quick look hits, "Users" matches exactly, and "Me" and
// "NOTES.txt" are found case-blind. Once a component is missing, the rest are appended as given,
// naming where the file would be.
std::string HostPathW(const WideString& winPath) {
  WideString w = NormalizeWinPathW(winPath);
  if (w.size() < 3 || w[1] != u':') return "";
  DriveEntry d;
  std::string root;
  if (FindDrive(static_cast<char>(w[0]), d)) root = d.Root;  // empty: a drive without a disc
  else if (w[0] == u'C') root.assign(1, '/');
  else return "";
  if (root.empty()) return "";
  const bool trailing = w.back() == u'\\' && w.size() > 3;
  std::vector<WideString> comps;
  for (size_t pos = 3; pos < w.size();) {
    size_t e = w.find(u'\\', pos);
    if (e == WideString::npos) e = w.size();
    if (e > pos) comps.push_back(w.substr(pos, e - pos));
    pos = e + 1;
  }
  // The whole path as written, and else its folder as written, in one look each: what the
  // walk below finds when every component (but the last) matches exactly.
  size_t exact = 0;
  bool lastMissing = false;
  if (comps.size() >= 2) {
    std::string whole = root;
    for (const WideString& c : comps) whole = JoinPath(whole, WinNameToHost(c));
    struct stat st;
    // lstat also counts a dangling symbolic link as existing.
    if (lstat(whole.c_str(), &st) == 0) return trailing ? whole + "/" : whole;
    std::string parent = root;
    for (size_t i = 0; i + 1 < comps.size(); ++i) parent = JoinPath(parent, WinNameToHost(comps[i]));
    if (comps.size() >= 3 && lstat(parent.c_str(), &st) == 0) {
      exact = comps.size() - 1;
      lastMissing = true;
    }
  }
  std::string host = root;
  bool exists = true;
  for (size_t i = 0; i < comps.size(); ++i) {
    const WideString& comp = comps[i];
    std::string cand = JoinPath(host, WinNameToHost(comp));
    if (exists && i >= exact) {
      struct stat st;
      // When the whole path already failed lstat, the last component goes straight to the
      // case-blind lookup.
      if ((lastMissing && i == exact) || lstat(cand.c_str(), &st) != 0) {
        std::string actual;
        if (LookupCaseBlind(host, comp, actual)) cand = JoinPath(host, actual);
        else exists = false;
      }
    }
    host = std::move(cand);
  }
  if (trailing) host += "/";
  return host;
}

std::string HostPath(const AnsiString& winPath) { return HostPathW(AnsiToWide(winPath)); }

WideString WinPathW(const std::string& hostPath) {
  std::string p = hostPath;
  if (p.empty() || p[0] != '/') {
    char buf[4096];
    std::string cwd = getcwd(buf, sizeof buf) ? buf : "/";
    p = JoinPath(cwd, p);
  }
  bool trailing = p.size() > 1 && p.back() == '/';
  std::string norm = NormalizeHost(p);
  std::string rest;
  char letter = DriveOfHostPath(norm, &rest);
  if (!letter) {
    letter = 'C';
    rest = norm.substr(1);
  }
  WideString out = WideString(1, static_cast<char16_t>(letter)) + u":\\";
  size_t pos = 0;
  bool first = true;
  while (pos < rest.size()) {
    size_t e = rest.find('/', pos);
    if (e == std::string::npos) e = rest.size();
    if (!first) out += u"\\";
    out += HostNameToWin(rest.substr(pos, e - pos));
    first = false;
    pos = e + 1;
  }
  if (trailing && !rest.empty()) out += u"\\";
  return out;
}

AnsiString WinPath(const std::string& hostPath) { return WinPathA(WinPathW(hostPath)); }

namespace {
// A real '?' is allowed; any other character that converts to '?' has no ANSI form.
bool Fits1252(const WideString& w) {
  for (char16_t c : w)
    if (c != u'?' && WideCharToAnsi(c) == '?') return false;
  return true;
}
}  // namespace

// Empty when the name fits ANSI. Otherwise it is "~" plus eight upper-case hex digits of a 32-bit
// hash of the host name's bytes, so the same name always gives the same alias. Different names can
// give the same alias, which LookupCaseBlind marks Shared.
AnsiString ShortAliasOf(const std::string& hostName) {
  if (Fits1252(HostNameToWin(hostName))) return AnsiString();
  uint32_t h = 2166136261u;
  for (unsigned char c : hostName) h = (h ^ c) * 16777619u;
  char buf[16];
  std::snprintf(buf, sizeof buf, "~%08X", static_cast<unsigned>(h));
  return buf;
}

// Per component, a name that does not fit is replaced by the alias of its host form, so
// "C:\docs\<name>" becomes "C:\docs\~XXXXXXXX". LookupCaseBlind files that alias as a key, so
// HostPath of this ANSI form finds the file again.
AnsiString WinPathA(const WideString& winPath) {
  if (Fits1252(winPath)) return WideToAnsi(winPath);
  AnsiString out;
  size_t pos = 0;
  while (pos <= winPath.size()) {
    size_t e = winPath.find(u'\\', pos);
    if (e == WideString::npos) e = winPath.size();
    const WideString comp = winPath.substr(pos, e - pos);
    const AnsiString alias = Fits1252(comp) ? AnsiString() : ShortAliasOf(WinNameToHost(comp));
    out += alias.empty() ? WideToAnsi(comp) : alias;
    if (e < winPath.size()) out += '\\';
    pos = e + 1;
  }
  return out;
}

WideString GetCurrentDirW() {
  std::lock_guard<std::mutex> g(stateMutex);
  return CurrentDirLocked();
}

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buf) { return CopyToBuffer(GetCurrentDirW(), buf, size); }
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buf) { return CopyToBuffer(WideToAnsi(GetCurrentDirW()), buf, size); }

// The host path must exist as a folder: an empty mapping reports ERROR_INVALID_DRIVE, and anything
// else missing reports ERROR_PATH_NOT_FOUND. The trailing "\" is removed except at a root, keeping
// currentDir's form. The host chdir comes first, so currentDir changes only when the host folder
// moved too.
BOOL SetCurrentDirectoryW(LPCWSTR path) {
  WideString w = NormalizeWinPathW(FromW(path));
  std::string host = HostPathW(w);
  if (host.empty() || !IsDir(host)) {
    SetLastError(host.empty() ? ERROR_INVALID_DRIVE : ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (w.size() > 3 && w.back() == u'\\') w.pop_back();
  if (chdir(host.c_str()) != 0) {
    SetErrno(errno);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(stateMutex);
  currentDir = w;
  return TRUE;
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
  // A null path becomes empty, which normalizes to nothing and fails as ERROR_INVALID_DRIVE.
  WideString w = path ? AnsiToWide(path) : WideString();
  return SetCurrentDirectoryW(w.c_str());
}

namespace {
// A root such as "C:\" keeps its "\".
WideString StripSlash(WideString w) {
  if (w.size() > 3 && w.back() == u'\\') w.pop_back();
  return w;
}

bool WindowsVariable(const WideString& upper, WideString& value) {
  if (upper == u"HOMEDRIVE" || upper == u"HOMEPATH" || upper == u"USERPROFILE") {
    WideString home = StripSlash(WinPathW(HomeDir()));
    if (upper == u"HOMEDRIVE") value = home.substr(0, 2);
    else if (upper == u"HOMEPATH") value = home.substr(2);
    else value = home;
    return true;
  }
  if (upper == u"TEMP" || upper == u"TMP") {
    value = StripSlash(GetTempPathW());
    return true;
  }
  if (upper == u"PATH") {
    const char* p = std::getenv("PATH");
    std::string s = p ? p : "";
    value.clear();
    size_t pos = 0;
    while (pos <= s.size() && !s.empty()) {
      size_t e = s.find(':', pos);
      if (e == std::string::npos) e = s.size();
      std::string part = s.substr(pos, e - pos);
      if (!part.empty() && part[0] == '/') {
        if (!value.empty()) value += u";";
        value += StripSlash(WinPathW(part));
      }
      pos = e + 1;
    }
    return true;
  }
  if (upper == u"WINDIR" || upper == u"SYSTEMROOT") {
    std::string dir = JoinPath(PrivateDataDir(), "windows");
    value = StripSlash(WinPathW(dir));
    return true;
  }
  if (upper == u"APPDATA") {
    value = StripSlash(WinPathW(XdgDir("XDG_CONFIG_HOME", ".config")));
    return true;
  }
  if (upper == u"COMPUTERNAME") {
    char buf[256] = {};
    // One byte is held back, so the buffer always ends in a zero.
    gethostname(buf, sizeof buf - 1);
    value = WideUpperCase(Utf8ToWide(buf));
    return true;
  }
  if (upper == u"USERNAME") {
    const char* u = std::getenv("USER");
    value = Utf8ToWide(u ? u : "");
    return !value.empty();
  }
  if (upper == u"OS") {
    value = u"Windows_NT";
    return true;
  }
  return false;
}
}  // namespace

// Order: overrides, then deletions, then computed variables, then the host variable under the
// exact name, then a case-blind scan of the host environment. Example: "Home" is not computed and
// getenv("Home") fails, but the scan finds "HOME=".
bool GetEnvVar(const WideString& name, WideString& value) {
  if (name.empty()) return false;
  WideString upper = WideUpperCase(name);
  {
    std::lock_guard<std::mutex> g(stateMutex);
    auto it = envOverrides.find(upper);
    if (it != envOverrides.end()) {
      value = it->second.second;
      return true;
    }
    if (envRemoved.count(upper)) return false;
  }
  if (WindowsVariable(upper, value)) return true;
  std::string u8 = WideToUtf8(name);
  if (const char* v = std::getenv(u8.c_str())) {
    value = Utf8ToWide(v);
    return true;
  }
  for (char** e = environ; e && *e; ++e) {  // case-blind
    std::string entry = *e;
    auto eq = entry.find('=');
    if (eq == std::string::npos) continue;
    if (WideUpperCase(Utf8ToWide(entry.substr(0, eq))) == upper) {
      value = Utf8ToWide(entry.substr(eq + 1));
      return true;
    }
  }
  return false;
}

// A null value deletes the variable. Only the in-process maps change; the host environment is left
// untouched.
BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
  WideString n = FromW(name);
  if (n.empty() || n.find(u'=') != WideString::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(stateMutex);
  WideString upper = WideUpperCase(n);
  if (value) {
    envOverrides[upper] = {n, value};
    envRemoved.erase(upper);
  } else {
    envOverrides.erase(upper);
    envRemoved[upper] = true;
  }
  return TRUE;
}

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buf, DWORD size) {
  WideString v;
  if (!GetEnvVar(FromW(name), v)) {
    SetLastError(203);  // ERROR_ENVVAR_NOT_FOUND
    return 0;
  }
  return CopyToBuffer(v, buf, size);
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buf, DWORD size) {
  WideString v;
  if (!GetEnvVar(name ? AnsiToWide(name) : WideString(), v)) {
    SetLastError(203);
    return 0;
  }
  return CopyToBuffer(WideToAnsi(v), buf, size);
}

// Example, FOO unknown and BAZ known: "%FOO%bar%BAZ%" keeps "%FOO", then tries "bar" between the
// next two "%" and keeps "%bar", then expands BAZ, giving "%FOO%bar" and BAZ's value. An unmatched
// last "%" is copied with the rest.
WideString ExpandEnvironmentStringsW(const WideString& text) {
  WideString out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != u'%') {
      out += text[i++];
      continue;
    }
    size_t e = text.find(u'%', i + 1);
    if (e == WideString::npos) {
      out += text.substr(i);
      break;
    }
    WideString name = text.substr(i + 1, e - i - 1);
    WideString value;
    if (!name.empty() && GetEnvVar(name, value)) {
      out += value;
      i = e + 1;
    } else {
      // Unknown: the first "%" and the name stay; the closing "%" may open the next name.
      out += text.substr(i, e - i);
      i = e;
    }
  }
  return out;
}

AnsiString ExpandEnvironmentStringsA(const AnsiString& text) {
  return WideToAnsi(ExpandEnvironmentStringsW(AnsiToWide(text)));
}

// Returns the size needed, the zero included; the buffer is filled only when it is large enough,
// and otherwise nothing is written.
DWORD ExpandEnvironmentStringsW(LPCWSTR src, LPWSTR buf, DWORD size) {
  WideString r = ExpandEnvironmentStringsW(FromW(src));
  DWORD n = static_cast<DWORD>(r.size() + 1);  // the API counts the zero
  if (buf && size >= n) CopyToBuffer(r, buf, size);
  return n;
}

// A null source counts as empty and returns 1.
DWORD ExpandEnvironmentStringsA(LPCSTR src, LPSTR buf, DWORD size) {
  AnsiString r = ExpandEnvironmentStringsA(AnsiString(src ? src : ""));
  DWORD n = static_cast<DWORD>(r.size() + 1);
  if (buf && size >= n) CopyToBuffer(r, buf, size);
  return n;
}
