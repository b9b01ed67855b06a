/*
 * Emulates the Windows folder search and reads folders and files held open, on a Linux host. A
 * search normalizes a Windows-form mask, maps its folder to a host path and lists it in one pass
 * with getdents64 and statx into a sorted vector of entries. The returned handle then hands those
 * entries out one at a time and ends with ERROR_NO_MORE_FILES, or with a read error when the
 * listing was cut. TOpenFolder keeps a folder descriptor and a chain of host names, so a tree walk
 * can list, descend, suspend and resume folders. Its file reads, like ReadCarrierFile, keep links
 * inside the starting root and apply a size limit.
 */
#include "platform/system/Find.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <unordered_map>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/system/Drives.h"
#include "platform/system/Files.h"
#include "platform/system/Internal.h"
#include "platform/system/Paths.h"

using namespace sysimpl;

namespace {

using Entry = TFolderEntry;

// The whole listing is taken when the search starts; Pos is the index of the next entry to hand
// out.
struct Search {
  std::vector<Entry> Entries;
  size_t Pos = 0;
  DWORD EndError = ERROR_NO_MORE_FILES;  // what the search ends with: a read error once the listing is cut
};

// Tag stamped into every live handle, so that Valid can reject pointers that are not search
// handles or were already closed.
constexpr uint32_t kMagic = 0x46494E44;
// A heap object whose address is itself the HANDLE given to callers.
struct SearchHandle {
  uint32_t Magic = kMagic;
  Search S;
};

// '?' takes any one character and '*' any run; characters are compared exactly, so callers
// upper-case both sides first. For mask "A*C" and name "ABBC", the star first takes nothing, then
// one and then two characters, until "C" meets the last character.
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
      // A mismatch after a star lets that star swallow one more name character, and the rest of
      // the mask is tried again from there.
      mi = starM + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (mi < m.size() && m[mi] == u'*') ++mi;
  // The name is used up; only trailing stars, which match nothing, may remain in the mask.
  return mi == m.size();
}

// Folders get DIRECTORY and everything else gets ARCHIVE; a missing owner write bit gives
// READONLY; a dot name other than "." or ".." gives HIDDEN.
DWORD AttrOf(const struct statx& st, const std::string& name) {
  DWORD a = 0;
  if (S_ISDIR(st.stx_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  else a |= FILE_ATTRIBUTE_ARCHIVE;
  if (!(st.stx_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= FILE_ATTRIBUTE_HIDDEN;
  return a;
}

FILETIME Ft(const statx_timestamp& t) { return UnixTimeToFileTime(t.tv_sec, t.tv_nsec); }

// Folders report size 0, and the creation time falls back to mtime when statx did not return a
// birth time.
void Fill(Entry& e, const struct statx& st) {
  e.Attr = AttrOf(st, e.Host);
  e.Size = S_ISDIR(st.stx_mode) ? 0 : st.stx_size;
  e.Written = Ft(st.stx_mtime);
  e.Accessed = Ft(st.stx_atime);
  e.Created = (st.stx_mask & STATX_BTIME) ? Ft(st.stx_btime) : e.Written;
}

// AT_NO_AUTOMOUNT keeps a listing from triggering automounts; callers choose whether links are
// followed through flags.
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
  // The 64-bit size is split into two halves: 5 GiB (0x140000000) gives High 1 and Low 0x40000000.
  d->nFileSizeHigh = static_cast<DWORD>(e.Size >> 32);
  d->nFileSizeLow = static_cast<DWORD>(e.Size);
  // Cut to MAX_PATH - 1 so that the record cleared above keeps a terminating zero.
  size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
  std::copy(name.begin(), name.begin() + n, d->cFileName);
}

void CopyOut(const Entry& e, WIN32_FIND_DATAW* d) {
  CopyOut(e, e.Name, d);
  const size_t n = std::min<size_t>(e.ShortName.size(), 13);
  std::copy(e.ShortName.begin(), e.ShortName.begin() + n, d->cAlternateFileName);
}
void CopyOut(const Entry& e, WIN32_FIND_DATAA* d) {
  // The ANSI form converts first, so the cuts count bytes of the converted text.
  CopyOut(e, WideToAnsi(e.Name), d);
  const AnsiString alt = WideToAnsi(e.ShortName);
  const size_t n = std::min<size_t>(alt.size(), 13);
  std::copy(alt.begin(), alt.begin() + n, d->cAlternateFileName);
}

// The 8.3 aliases of the entries where the file system keeps them (vfat); elsewhere none. An
// alias is kept only where it differs from the name itself.
bool IsVfat(int fd, const struct statx& self) {
  // Asked once per file system: the last answer is kept by device.
  thread_local uint64_t lastDev = ~uint64_t{0};
  thread_local bool lastVfat = false;
  // Major and minor numbers packed into one key; the cache is thread_local, so each thread asks
  // fstatfs on its own.
  const uint64_t dev = static_cast<uint64_t>(self.stx_dev_major) << 32 | self.stx_dev_minor;
  if (dev != lastDev) {
    struct statfs fs;
    lastVfat = fstatfs(fd, &fs) == 0 && fs.f_type == MSDOS_SUPER_MAGIC;
    lastDev = dev;
  }
  return lastVfat;
}

// The vfat ioctl yields each entry's short and long name. A separate descriptor from openat "."
// reads the folder from its start, whatever the position of fd.
void AddShortNames(int fd, const struct statx& self, std::vector<Entry>& items) {
  if (items.empty() || !IsVfat(fd, self)) return;
  const int dfd = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  std::unordered_map<std::string, std::string> shortOf;
  struct __fat_dirent both[2];
  while (ioctl(dfd, VFAT_IOCTL_READDIR_BOTH, both) > 0) {
    if (both[0].d_reclen == 0) continue;
    const std::string shortName(both[0].d_name, both[0].d_reclen);
    // An entry without a long name is known only by its short name.
    const std::string longName = both[1].d_reclen ? std::string(both[1].d_name, both[1].d_reclen)
                                                  : shortName;
    shortOf.emplace(longName, shortName);
  }
  close(dfd);
  for (Entry& e : items) {
    auto it = shortOf.find(e.Host);
    if (it == shortOf.end()) continue;
    WideString alias = HostNameToWin(it->second);
    // A file "readme.txt" has the key "README.TXT"; when its short name is also README.TXT, no
    // alias is stored.
    if (WideUpperCase(alias) != e.Key) e.ShortName = std::move(alias);
  }
}

// Upper-cased mask test of one name ("name.*" also takes "name" without extension).
bool MaskMatches(const WideString& mask, const WideString& upperName) {
  // Both sides are already upper-cased; an empty mask, "*" and "*.*" take every name.
  if (mask.empty() || mask == u"*" || mask == u"*.*") return true;
  if (MatchAt(mask, 0, upperName, 0)) return true;
  // Mask "FOO.*" fails against "FOO" because a dot is missing; the second try drops ".*" and
  // matches "FOO" because the name has no dot.
  return mask.size() >= 2 && mask.compare(mask.size() - 2, 2, u".*") == 0 &&
         upperName.find(u'.') == WideString::npos &&
         MatchAt(mask.substr(0, mask.size() - 2), 0, upperName, 0);
}

// Lists the open folder fd (dirOf gives its host path, for the rare mount-point check) with an
// upper-cased mask. One statx per entry (two for a link). The fd stays open. Whole, when given,
// tells whether the folder was read to its end.
bool ListFd(int fd, const std::function<std::string()>& dirOf, bool atRoot, const WideString& mask,
            std::vector<Entry>& out, bool* whole = nullptr) {
  // out is cleared first, so a failure never leaves stale entries.
  out.clear();
  if (whole) *whole = true;
  // The entries are read straight from the handle, from its start: no second handle and no
  // stream buffer per folder.
  if (lseek(fd, 0, SEEK_SET) < 0) {
    SetErrno(errno);
    return false;
  }
  struct statx self;
  const bool haveSelf = StatAt(fd, ".", 0, self);
  std::vector<Entry> items;
  // "." and ".." are listed only below the drive root, as on Windows; ".." is dropped when its
  // stat fails.
  if (!atRoot && haveSelf) {
    struct statx parent;
    for (const char* dn : {".", ".."}) {
      Entry e;
      e.Name = Utf8ToWide(dn);
      e.Key = e.Name;
      e.Host = dn;
      if (!MaskMatches(mask, e.Name)) continue;
      if (dn[1] == 0) Fill(e, self);
      else if (StatAt(fd, "..", 0, parent)) Fill(e, parent);
      else continue;
      out.push_back(std::move(e));
    }
  }
  thread_local std::vector<char> buf(32 * 1024);
  for (ssize_t got = 0, at = 0;; ) {
    if (at >= got) {
      // Records are parsed straight from the shared 32 KiB buffer; at walks them by d_reclen, and
      // the buffer is refilled once it is used up.
      got = getdents64(fd, buf.data(), buf.size());
      at = 0;
      // ENOTDIR means the descriptor is not a folder at all, so the whole listing fails instead of
      // ending short.
      if (got < 0 && errno == ENOTDIR) {
        SetErrno(errno);
        out.clear();
        return false;
      }
      if (got < 0 && whole) *whole = false;
      if (got <= 0) break;  // the end, or a read error: what was read is kept
    }
    const auto* de = reinterpret_cast<const struct dirent64*>(buf.data() + at);
    at += de->d_reclen;
    const char* n = de->d_name;
    // The host's own dot entries are skipped; they were added above when wanted.
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    // DT_UNKNOWN passes, because the statx below decides the type.
    if (de->d_type != DT_UNKNOWN && de->d_type != DT_REG && de->d_type != DT_DIR && de->d_type != DT_LNK)
      continue;  // FIFOs, sockets, devices
    Entry e;
    e.Host = n;
    e.Name = HostNameToWin(e.Host);
    e.Key = WideUpperCase(e.Name);
    // The mask is tested before statx, so names that do not match cost no system call.
    if (!MaskMatches(mask, e.Key)) continue;
    struct statx st;
    if (!StatAt(fd, n, AT_SYMLINK_NOFOLLOW, st)) {
      // An entry gone since it was read is no loss; any other failure (a carrier whose driver
      // died, an I/O error) is.
      if (errno != ENOENT && whole) *whole = false;
      continue;
    }
    if (S_ISLNK(st.stx_mode)) {
      // A link to a file is listed as that file; links to folders and dangling links are not.
      if (!StatAt(fd, n, 0, st) || !S_ISREG(st.stx_mode)) continue;
      e.Link = true;
    } else if (S_ISDIR(st.stx_mode)) {
      // dirOf is called only here, when a folder lies on another device, so the host path is built
      // only when needed.
      if (haveSelf && (st.stx_dev_major != self.stx_dev_major || st.stx_dev_minor != self.stx_dev_minor) &&
          IsMountPoint(JoinPath(dirOf(), e.Host)))
        continue;  // another file system: its own drive
    } else if (!S_ISREG(st.stx_mode)) {
      continue;
    }
    Fill(e, st);
    items.push_back(std::move(e));
  }
  if (haveSelf) AddShortNames(fd, self, items);
  // Sorted by the first four characters of the key held beside the index (no name holds
  // U+0000, so a shorter key sorts first), then by the whole key and the host name.
  struct Order {
    // The first four UTF-16 units of the key, 16 bits each with the first in the top bits: "AB"
    // gives 0x0041004200000000, which sorts below "ABC" at 0x0041004200430000.
    uint64_t head;
    uint32_t index;
  };
  std::vector<Order> order(items.size());
  for (uint32_t i = 0; i < order.size(); ++i) {
    uint64_t head = 0;
    const WideString& k = items[i].Key;
    for (size_t c = 0; c < 4; ++c) head = head << 16 | (c < k.size() ? k[c] : 0);
    order[i] = {head, i};
  }
  // Equal heads fall back to the whole key, then to the host name, for host names that share a
  // key, such as names that differ only in case.
  std::sort(order.begin(), order.end(), [&items](const Order& x, const Order& y) {
    if (x.head != y.head) return x.head < y.head;
    const Entry& a = items[x.index];
    const Entry& b = items[y.index];
    if (const int c = a.Key.compare(b.Key)) return c < 0;
    return a.Host < b.Host;
  });
  // The dot entries stay first, and the sorted entries follow them.
  out.reserve(out.size() + items.size());
  for (const Order& o : order) out.push_back(std::move(items[o.index]));
  return true;
}

// Lists the folder of a Windows-form mask; false (last error set) when the folder is missing.
bool List(const WideString& winMask, Search& out) {
  WideString norm = NormalizeWinPathW(winMask);
  // Only a drive form "X:..." of at least three characters that does not end in a backslash is
  // searched; a trailing backslash gives ERROR_FILE_NOT_FOUND and the rest ERROR_PATH_NOT_FOUND.
  if (norm.size() < 3 || norm[1] != u':' || norm.back() == u'\\') {
    SetLastError(norm.size() >= 3 && norm.back() == u'\\' ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return false;
  }
  // "Q:\A\*.TXT" splits into the folder "Q:\A\" and the mask "*.TXT"; atRoot holds when the folder
  // is just "Q:\".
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
    // A missing folder or a file in the path reports ERROR_PATH_NOT_FOUND; other errno values are
    // mapped.
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrnoToWinError(errno));
    return false;
  }
  bool whole = true;
  const bool listed = ListFd(fd, [&dir] { return dir; }, atRoot, mask, out.Entries, &whole);
  close(fd);
  if (!listed) return false;
  out.Pos = 0;
  // A folder that could not be read to its end gives what was read, then the read error, as a
  // carrier that fails during a search does on Windows.
  out.EndError = whole ? ERROR_NO_MORE_FILES : ERROR_READ_FAULT;
  // An empty result is a failure: ERROR_FILE_NOT_FOUND, or ERROR_READ_FAULT when the listing was
  // cut.
  if (out.Entries.empty()) {
    SetLastError(whole ? ERROR_FILE_NOT_FOUND : ERROR_READ_FAULT);
    return false;
  }
  return true;
}

// The Magic field is read through the pointer only after null and INVALID_HANDLE_VALUE are
// excluded.
SearchHandle* Valid(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
  auto* s = static_cast<SearchHandle*>(h);
  return s->Magic == kMagic ? s : nullptr;
}

template <typename Data>
HANDLE First(const WideString& mask, Data* data) {
  auto* h = new SearchHandle;
  // On failure the handle is freed, and the last error set by List is left as it is.
  if (!List(mask, h->S)) {
    delete h;
    return INVALID_HANDLE_VALUE;
  }
  // The first entry is delivered at once, so Next starts at index 1.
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
  // Once past the end, every later call fails again with the same EndError.
  if (h->S.Pos >= h->S.Entries.size()) {
    SetLastError(h->S.EndError);
    return FALSE;
  }
  CopyOut(h->S.Entries[h->S.Pos++], data);
  return TRUE;
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR mask, WIN32_FIND_DATAW* data) { return First(FromW(mask), data); }
HANDLE FindFirstFileA(LPCSTR mask, WIN32_FIND_DATAA* data) {
  // A null ANSI mask is passed on as an empty one.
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
  // Magic is zeroed before the delete, so a handle passed in again after closing fails the Valid
  // check.
  h->Magic = 0;
  delete h;
  return TRUE;
}

// Upper-cases both sides itself; unlike MaskMatches, an empty mask matches only an empty name.
bool WinMaskMatches(const WideString& mask, const WideString& name) {
  WideString m = WideUpperCase(mask), n = WideUpperCase(name);
  if (m == u"*" || m == u"*.*") return true;
  if (MatchAt(m, 0, n, 0)) return true;
  return m.size() >= 2 && m.compare(m.size() - 2, 2, u".*") == 0 && n.find(u'.') == WideString::npos &&
         MatchAt(m.substr(0, m.size() - 2), 0, n, 0);
}

// ---- folders held open ----------------------------------------------------------------------

namespace {

// Whether the canonical host path p lies inside the canonical folder root.
bool InsideRoot(const std::string& root, const std::string& p) {
  // "/" holds every absolute path; any other root holds itself and paths that continue with '/',
  // so "/mnt/a" does not hold "/mnt/ab".
  if (root == "/") return !p.empty() && p[0] == '/';
  return p == root || (p.size() > root.size() && p.compare(0, root.size(), root) == 0 &&
                       p[root.size()] == '/');
}

// realpath resolves every link; an empty result means the path is empty or cannot be resolved.
std::string Canonical(const std::string& host) {
  char buf[PATH_MAX];
  return !host.empty() && realpath(host.c_str(), buf) ? std::string(buf) : std::string();
}

// Reads an opened file under the carrier rules; closes fd.
TCarrierRead ReadOpened(int fd, size_t limit, bool cut, std::string& bytes) {
  struct stat st {};
  // Only regular files are read; every return path closes fd.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return TCarrierRead::NotRegular;
  }
  const int flags = fcntl(fd, F_GETFL);
  // Callers open with O_NONBLOCK; it is cleared here so that the reads below block normally.
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // A known size above the limit is refused at once unless cut is set; a reported size of 0 still
  // goes on to reading.
  if (st.st_size > 0 && static_cast<uint64_t>(st.st_size) > limit && !cut) {
    close(fd);
    return TCarrierRead::TooLarge;
  }
  bytes.reserve(std::min<size_t>(limit, st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0));
  char buf[65536];
  bool more = false;
  for (;;) {
    // Below the limit, reads take at most 64 KiB and never pass it; at the limit one byte is asked
    // to learn whether more exists. With limit 100000, the reads ask 65536, then 34464, then 1.
    const size_t want = bytes.size() < limit ? std::min(sizeof buf, limit - bytes.size()) : 1;
    const ssize_t r = read(fd, buf, want);
    if (r < 0) {
      if (errno == EINTR) continue;
      close(fd);
      bytes.clear();
      return TCarrierRead::Failed;
    }
    if (r == 0) break;
    if (bytes.size() >= limit) {  // one byte beyond the limit: the file is longer
      more = true;
      break;
    }
    bytes.append(buf, static_cast<size_t>(r));
  }
  close(fd);
  if (!more) return TCarrierRead::Ok;
  if (!cut) {
    bytes.clear();
    return TCarrierRead::TooLarge;
  }
  return TCarrierRead::Cut;
}

}  // namespace

TOpenFolder::~TOpenFolder() { Close(); }

TOpenFolder::TOpenFolder(TOpenFolder&& o) noexcept { *this = std::move(o); }

// The source is left with fd -1 and no node, so its destructor closes nothing.
TOpenFolder& TOpenFolder::operator=(TOpenFolder&& o) noexcept {
  if (this != &o) {
    Close();
    fd_ = o.fd_;
    atRoot_ = o.atRoot_;
    node_ = std::move(o.node_);
    start_ = std::move(o.start_);
    dev_ = o.dev_;
    ino_ = o.ino_;
    gone_ = o.gone_;
    o.fd_ = -1;
    o.node_.reset();
  }
  return *this;
}

void TOpenFolder::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  gone_ = false;
  node_.reset();
}

// The chain is walked from leaf to top and joined from the top down: top "/mnt/c/" with "A" and
// "B" gives "/mnt/c/A/B", with no doubled slash.
std::string TOpenFolder::HostPath() const {
  std::vector<const HostNode*> chain;
  size_t size = 0;
  for (const HostNode* n = node_.get(); n; n = n->parent.get()) {
    chain.push_back(n);
    size += n->name.size() + 1;
  }
  std::string path;
  path.reserve(size);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty() && path.back() != '/') path += '/';
    path += (*it)->name;
  }
  return path;
}

// gone_ separates a missing folder (ENOENT, ENOTDIR) from other open failures; start_ is the
// canonical root for link checks, and dev_ and ino_ let Resume recognise the folder.
bool TOpenFolder::Open(const WideString& winPath) {
  Close();
  const WideString norm = NormalizeWinPathW(winPath);
  std::string host = HostPathW(norm);
  if (host.empty()) return false;
  const int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    gone_ = errno == ENOENT || errno == ENOTDIR;
    return false;
  }
  struct stat st {};
  fstat(fd, &st);
  fd_ = fd;
  atRoot_ = norm.size() == 3;
  start_ = std::make_shared<const std::string>(Canonical(host));
  node_ = std::make_shared<const HostNode>(HostNode{nullptr, std::move(host)});
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  return true;
}

bool TOpenFolder::OpenSub(const TOpenFolder& parent, const TFolderEntry& entry) {
  Close();
  // Link entries are refused, and O_NOFOLLOW makes the open fail when the entry has been replaced
  // by a link.
  if (parent.fd_ < 0 || entry.Link) return false;
  const int fd = openat(parent.fd_, entry.Host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    gone_ = errno == ENOENT || errno == ENOTDIR;
    return false;
  }
  struct stat st {};
  fstat(fd, &st);
  fd_ = fd;
  atRoot_ = false;
  node_ = std::make_shared<const HostNode>(HostNode{parent.node_, entry.Host});
  start_ = parent.start_;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  return true;
}

// Frees the descriptor but keeps node_, dev_ and ino_, so Resume can reopen the same folder later.
void TOpenFolder::Suspend() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

// The child's ".." is tried first, then the full host path; either is taken only with the same
// device and inode, so a folder replaced under that path is not resumed.
bool TOpenFolder::Resume(const TOpenFolder& child) {
  if (fd_ >= 0) return true;
  if (!node_) return false;
  auto same = [this](int fd) {
    struct stat st {};
    return fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
  };
  int fd = child.fd_ >= 0 ? openat(child.fd_, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  if (!same(fd)) {
    if (fd >= 0) close(fd);
    fd = open(HostPath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!same(fd)) {
      if (fd >= 0) close(fd);
      return false;
    }
  }
  fd_ = fd;
  return true;
}

// true only when the folder was read to its end; whole starts false, so a closed folder gives
// false. Entries read before an error stay in out.
bool TOpenFolder::List(std::vector<TFolderEntry>& out) const {
  out.clear();
  bool whole = false;
  const bool listed = fd_ >= 0 && ListFd(fd_, [this] { return HostPath(); }, atRoot_, WideString(), out, &whole);
  return listed && whole;
}

int TOpenFolder::OpenFileFd(const TFolderEntry& entry) const {
  if (fd_ < 0) return -1;
  if (!entry.Link)
    return openat(fd_, entry.Host.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  const std::string target = Canonical(JoinPath(HostPath(), entry.Host));
  // A link is resolved to its canonical target, which must lie inside the starting root.
  if (target.empty() || !start_ || start_->empty() || !InsideRoot(*start_, target)) return -1;
  return open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
}

TCarrierRead TOpenFolder::ReadFile(const TFolderEntry& entry, size_t limit, bool cut,
                                   std::string& bytes) const {
  bytes.clear();
  if (fd_ < 0) return TCarrierRead::Failed;
  // Links are checked here first, so that a missing target gives Missing and a target beyond the
  // root gives Outside.
  if (entry.Link) {
    const std::string target = Canonical(JoinPath(HostPath(), entry.Host));
    if (target.empty()) return TCarrierRead::Missing;
    if (!start_ || start_->empty() || !InsideRoot(*start_, target)) return TCarrierRead::Outside;
  }
  const int fd = OpenFileFd(entry);
  // ELOOP comes from O_NOFOLLOW meeting a link and is reported as Outside.
  if (fd < 0)
    return errno == ENOENT ? TCarrierRead::Missing
           : errno == ELOOP ? TCarrierRead::Outside
                            : TCarrierRead::Failed;
  return ReadOpened(fd, limit, cut, bytes);
}

// The root and the file are both canonicalized and the file must lie inside the root; the open
// still uses O_NOFOLLOW.
TCarrierRead ReadCarrierFile(const WideString& winRoot, const WideString& winFile, size_t limit,
                             bool cut, std::string& bytes) {
  bytes.clear();
  const std::string root = Canonical(HostPathW(winRoot));
  const std::string host = HostPathW(winFile);
  if (root.empty() || host.empty()) return TCarrierRead::Missing;
  const std::string file = Canonical(host);
  if (file.empty()) return TCarrierRead::Missing;
  if (!InsideRoot(root, file)) return TCarrierRead::Outside;
  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? TCarrierRead::Missing : TCarrierRead::Failed;
  return ReadOpened(fd, limit, cut, bytes);
}
