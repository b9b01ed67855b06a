#include "platform/system/Find.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/system/Drives.h"
#include "platform/system/Files.h"
#include "platform/system/Internal.h"
#include "platform/system/Paths.h"

using namespace sysimpl;

namespace {

struct Entry {
  WideString Name;     // Windows form (stand-ins)
  WideString Key;      // upper-cased, for the order
  std::string Host;    // host bytes, ties
  DWORD Attr = 0;
  uint64_t Size = 0;
  FILETIME Created, Accessed, Written;
};

struct Search {
  std::vector<Entry> Entries;
  size_t Pos = 0;
};

constexpr uint32_t kMagic = 0x46494E44;
struct SearchHandle {
  uint32_t Magic = kMagic;
  Search S;
};

bool MatchAt(const WideString& m, size_t mi, const WideString& n, size_t ni) {
  // Iterative wildcard match with one backtrack point per "*".
  size_t starM = WideString::npos, starN = 0;
  while (ni < n.size()) {
    if (mi < m.size() && (m[mi] == u'?' || m[mi] == n[ni])) {
      ++mi;
      ++ni;
    } else if (mi < m.size() && m[mi] == u'*') {
      starM = mi++;
      starN = ni;
    } else if (starM != WideString::npos) {
      mi = starM + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (mi < m.size() && m[mi] == u'*') ++mi;
  return mi == m.size();
}

DWORD AttrOf(const struct statx& st, const std::string& name) {
  DWORD a = 0;
  if (S_ISDIR(st.stx_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  else a |= FILE_ATTRIBUTE_ARCHIVE;
  if (!(st.stx_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= FILE_ATTRIBUTE_HIDDEN;
  return a;
}

FILETIME Ft(const statx_timestamp& t) { return UnixTimeToFileTime(t.tv_sec, t.tv_nsec); }

void Fill(Entry& e, const struct statx& st) {
  e.Attr = AttrOf(st, e.Host);
  e.Size = S_ISDIR(st.stx_mode) ? 0 : st.stx_size;
  e.Written = Ft(st.stx_mtime);
  e.Accessed = Ft(st.stx_atime);
  e.Created = (st.stx_mask & STATX_BTIME) ? Ft(st.stx_btime) : e.Written;
}

bool StatAt(int dirfd, const char* name, int flags, struct statx& st) {
  return statx(dirfd, name, flags | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME, &st) == 0;
}

// The entry's facts and its name (cut to MAX_PATH - 1 characters) into a cleared record.
template <typename Data, typename Name>
void CopyOut(const Entry& e, const Name& name, Data* d) {
  *d = Data{};
  d->dwFileAttributes = e.Attr;
  d->ftCreationTime = e.Created;
  d->ftLastAccessTime = e.Accessed;
  d->ftLastWriteTime = e.Written;
  d->nFileSizeHigh = static_cast<DWORD>(e.Size >> 32);
  d->nFileSizeLow = static_cast<DWORD>(e.Size);
  size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
  std::copy(name.begin(), name.begin() + n, d->cFileName);
}

void CopyOut(const Entry& e, WIN32_FIND_DATAW* d) { CopyOut(e, e.Name, d); }
void CopyOut(const Entry& e, WIN32_FIND_DATAA* d) { CopyOut(e, WideToAnsi(e.Name), d); }

// Lists the folder of a Windows-form mask; false (last error set) when the folder is missing.
bool List(const WideString& winMask, Search& out) {
  WideString norm = NormalizeWinPathW(winMask);
  if (norm.size() < 3 || norm[1] != u':' || norm.back() == u'\\') {
    SetLastError(norm.size() >= 3 && norm.back() == u'\\' ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return false;
  }
  size_t cut = norm.rfind(u'\\');
  WideString dirWin = norm.substr(0, cut + 1);  // "Q:\" or "Q:\A\"
  WideString mask = WideUpperCase(norm.substr(cut + 1));
  bool atRoot = dirWin.size() == 3;
  std::string dir = HostPathW(dirWin);
  if (dir.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrnoToWinError(errno));
    return false;
  }
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    SetErrno(errno);
    return false;
  }
  struct statx self;
  bool haveSelf = StatAt(fd, ".", 0, self);
  bool matchAll = mask == u"*" || mask == u"*.*";
  auto matches = [&](const WideString& upperName) {
    if (matchAll) return true;
    if (MatchAt(mask, 0, upperName, 0)) return true;
    // "name.*" also takes "name" (no extension), as Windows does.
    if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, u".*") == 0 &&
        upperName.find(u'.') == WideString::npos)
      return MatchAt(mask.substr(0, mask.size() - 2), 0, upperName, 0);
    return false;
  };
  std::vector<Entry> dots, items;
  if (!atRoot && haveSelf) {
    struct statx parent;
    for (const char* dn : {".", ".."}) {
      Entry e;
      e.Name = Utf8ToWide(dn);
      e.Host = dn;
      if (!matches(e.Name)) continue;
      if (dn[1] == 0) Fill(e, self);
      else if (StatAt(fd, "..", 0, parent)) Fill(e, parent);
      else continue;
      dots.push_back(e);
    }
  }
  errno = 0;
  while (dirent* de = readdir(d)) {
    const char* n = de->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    if (de->d_type != DT_UNKNOWN && de->d_type != DT_REG && de->d_type != DT_DIR && de->d_type != DT_LNK)
      continue;  // FIFOs, sockets, devices
    Entry e;
    e.Host = n;
    e.Name = HostNameToWin(e.Host);
    e.Key = WideUpperCase(e.Name);
    if (!matches(e.Key)) continue;
    struct statx st;
    if (!StatAt(fd, n, AT_SYMLINK_NOFOLLOW, st)) continue;
    if (S_ISLNK(st.stx_mode)) {
      // A link to a file is listed as that file; links to folders and dangling links are not.
      if (!StatAt(fd, n, 0, st) || !S_ISREG(st.stx_mode)) continue;
    } else if (S_ISDIR(st.stx_mode)) {
      if (haveSelf && (st.stx_dev_major != self.stx_dev_major || st.stx_dev_minor != self.stx_dev_minor) &&
          IsMountPoint(JoinPath(dir, e.Host)))
        continue;  // another file system: its own drive
    } else if (!S_ISREG(st.stx_mode)) {
      continue;
    }
    Fill(e, st);
    items.push_back(std::move(e));
  }
  closedir(d);
  std::sort(items.begin(), items.end(), [](const Entry& a, const Entry& b) {
    if (a.Key != b.Key) return a.Key < b.Key;
    return a.Host < b.Host;
  });
  out.Entries = std::move(dots);
  out.Entries.insert(out.Entries.end(), std::make_move_iterator(items.begin()),
                     std::make_move_iterator(items.end()));
  out.Pos = 0;
  if (out.Entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  return true;
}

SearchHandle* Valid(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
  auto* s = static_cast<SearchHandle*>(h);
  return s->Magic == kMagic ? s : nullptr;
}

template <typename Data>
HANDLE First(const WideString& mask, Data* data) {
  auto* h = new SearchHandle;
  if (!List(mask, h->S)) {
    delete h;
    return INVALID_HANDLE_VALUE;
  }
  CopyOut(h->S.Entries[0], data);
  h->S.Pos = 1;
  SetLastError(ERROR_SUCCESS);
  return h;
}

template <typename Data>
BOOL Next(HANDLE handle, Data* data) {
  SearchHandle* h = Valid(handle);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (h->S.Pos >= h->S.Entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  CopyOut(h->S.Entries[h->S.Pos++], data);
  return TRUE;
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR mask, WIN32_FIND_DATAW* data) { return First(FromW(mask), data); }
HANDLE FindFirstFileA(LPCSTR mask, WIN32_FIND_DATAA* data) {
  return First(mask ? AnsiToWide(mask) : WideString(), data);
}
BOOL FindNextFileW(HANDLE h, WIN32_FIND_DATAW* data) { return Next(h, data); }
BOOL FindNextFileA(HANDLE h, WIN32_FIND_DATAA* data) { return Next(h, data); }

BOOL FindClose(HANDLE handle) {
  SearchHandle* h = Valid(handle);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  h->Magic = 0;
  delete h;
  return TRUE;
}

bool WinMaskMatches(const WideString& mask, const WideString& name) {
  WideString m = WideUpperCase(mask), n = WideUpperCase(name);
  if (m == u"*" || m == u"*.*") return true;
  if (MatchAt(m, 0, n, 0)) return true;
  return m.size() >= 2 && m.compare(m.size() - 2, 2, u".*") == 0 && n.find(u'.') == WideString::npos &&
         MatchAt(m.substr(0, m.size() - 2), 0, n, 0);
}
