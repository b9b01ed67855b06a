/*
 * Implements Win32- and Delphi-style file calls over the host's POSIX file system: each wide or
 * ANSI path is turned into a host path by HostPathW, the work is done with stat, open, rename and
 * link, and failures are reported through SetErrno or SetLastError. Copies go through CopyHost,
 * which first tries an unnamed O_TMPFILE file that is linked in only once complete, and otherwise
 * uses a dot-named temporary file beside the target that is renamed or linked into place. MoveHost
 * renames, and across devices falls back to a copy plus unlink. TWriteBatch objects share a depth
 * counter and one open folder per device under batchMutex; while the depth is above zero, copies
 * skip their own fsync, and the outermost Close runs syncfs on each of those folders. After each
 * change, the touched folder's path cache is either invalidated or told the new name; the rest
 * converts between FILETIME ticks, Unix time, SYSTEMTIME, DOS date/time and TDateTime.
 */
#include "platform/system/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>

#include "platform/system/Drives.h"
#include "platform/system/FolderCopy.h"
#include "platform/system/Internal.h"
#include "platform/system/Paths.h"
#include "platform/system/WriteBatch.h"

using namespace sysimpl;

namespace {

// 134774 days (the count DaysFromCivil adds) times 86400 seconds; FILETIME counts 100 ns ticks,
// hence 10^7 ticks per second.
constexpr int64_t kEpochDiff = 11644473600LL;  // seconds 1601 -> 1970
constexpr int64_t kTicksPerSec = 10000000LL;
// Days from 1.1.1601 to 30.12.1899, which is day 0 of TDateTime.
constexpr double kDays1601To1899 = 109205.0;

// Callers treat an empty result as a path that cannot be found.
std::string H(const WideString& p) { return HostPathW(p); }

// The parent folder's cached listing is dropped because its set of entries changed.
void Touched(const std::string& hostPath) { InvalidatePathCache(ParentDir(hostPath)); }

// An empty host path fails without calling stat.
bool StatPath(const std::string& p, struct stat& st) { return !p.empty() && stat(p.c_str(), &st) == 0; }

// Always returns false, so callers can write return Fail(e).
bool Fail(int err) {
  SetErrno(err);
  return false;
}

// Always returns false, whatever errno the failed stat or lstat left.
bool MissingError(const std::string& p) {
  // 2 when the folder exists, 3 when the folder is missing too.
  SetLastError(IsDir(ParentDir(p)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
  return false;
}

// The open write batches: a folder of each file system copied to, opened before the first copy
// there, so that its sync reports every write error since.
struct Batch {
  // depth counts open TWriteBatch objects, nested ones included; folders holds one open folder
  // descriptor per device, synced and closed only by the outermost Close.
  int depth = 0;
  std::map<dev_t, int> folders;
};
// Guards both fields of batch; Deferred and TWriteBatch take it.
std::mutex batchMutex;
Batch batch;

// True when the copy to dir (on device dev) may leave its flush to the batch.
bool Deferred(const std::string& dir, uint64_t dev) {
  // The first copy into a device while a batch is open opens that target folder; later copies to
  // any folder on the same st_dev reuse it. If the folder cannot be opened, the copy flushes
  // itself.
  std::lock_guard<std::mutex> g(batchMutex);
  if (batch.depth == 0) return false;
  if (batch.folders.count(static_cast<dev_t>(dev))) return true;
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  batch.folders.emplace(static_cast<dev_t>(dev), fd);
  return true;
}

// Copies the bytes of in (size bytes by its stat) to out: in the kernel where the file systems
// allow it, else through a buffer (also for a file that tells no size, as those of /proc, which
// the kernel copies as empty). 0 or the error.
int CopyBytes(int in, int out, int64_t size) {
  // The kernel copy is tried only when stat gives a size; a size of 0 goes straight to read and
  // write.
  bool kernel = size > 0;
  bool copied = false;
  int64_t done = 0;
  char buf[1 << 16];
  for (;;) {
    if (kernel) {
      // At most 1 GiB per call; the loop repeats until the stat size is reached or the kernel
      // reports the end.
      const ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
      if (n > 0) {
        copied = true;
        done += n;
        if (done == size) return 0;  // all the stat told: no call more to see the end
        continue;
      }
      // An end after some bytes means the file was shorter than its stat; an end before any byte
      // switches to the buffer, since some files report a size the kernel will not copy.
      if (n == 0 && copied) return 0;
      if (n == 0) {
        kernel = false;
        continue;
      }
      if (errno == EINTR) continue;
      // These errors mean the kernel cannot copy between these two files, so the buffer takes
      // over; any other error is returned.
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
      kernel = false;  // the offsets stay where the kernel left them
      continue;
    }
    const ssize_t n = read(in, buf, sizeof buf);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // write may take only part of the chunk, so it is repeated until all n bytes are out; EINTR
    // retries the same write.
    for (ssize_t off = 0; off < n;) {
      const ssize_t w = write(out, buf + off, static_cast<size_t>(n - off));
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      off += w;
    }
  }
}

// A copy to a new name as a file without a name in the target's folder, named once it is whole:
// nothing half written ever has a name, and an end in between leaves nothing behind. 1: done;
// 0: not here (the file system has no such files, the name came meanwhile), nothing written
// and in at its start again; -1: failed with err.
int CopyUnnamed(int in, const struct stat& st, const std::string& dir, const std::string& dst, bool deferred,
                int& err) {
  // Shared by all calls in the process: once /proc/self/fd is found missing, every later call
  // returns 0 at once.
  static std::atomic<bool> off{false};  // no /proc to name such a file through
  if (off) return 0;
  // A file system without O_TMPFILE fails here, returning 0 with nothing written and in still at
  // offset 0.
  const int out = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (out < 0) return 0;
  err = CopyBytes(in, out, st.st_size);
  if (err == 0) {
    // Mode and times are set before the file gets a name, so the name never shows other values;
    // with deferred, the sync is left to the batch, and EINVAL (a file that cannot be synced) is
    // not an error.
    fchmod(out, st.st_mode & 07777);
    timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    if (!deferred && fsync(out) != 0 && errno != EINVAL) err = errno;
  }
  if (err != 0) {
    close(out);
    return -1;
  }
  char proc[40];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", out);
  // Linking the descriptor's /proc entry gives the unnamed file its name; this fails with EEXIST
  // when dst appeared meanwhile, since linkat never replaces.
  if (linkat(AT_FDCWD, proc, AT_FDCWD, dst.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    // A failed close after linking removes the new name again, so a file whose last writes may be
    // lost is not left in place.
    if (close(out) == 0) return 1;
    err = errno;
    unlink(dst.c_str());
    return -1;
  }
  // Any other link failure also returns 0: in is rewound to byte 0 so the caller's temporary-file
  // copy reads the whole source again; a failed rewind gives -1.
  if (errno == ENOENT && access("/proc/self/fd", F_OK) != 0) off = true;
  close(out);
  return lseek(in, 0, SEEK_SET) == 0 ? 0 : (err = errno, -1);
}

// Copies src to a new name as a file without a name (CopyUnnamed), else to a temporary file beside
// dst, then puts it in place (exclusive when noReplace).
// mayDefer: inside a write batch the flush is left to the batch.
bool CopyHost(const std::string& src, const std::string& dst, bool noReplace, bool mayDefer) {
  struct stat st;
  // Only a regular source is copied; a folder target is refused, and copying a file onto itself
  // (same device and inode) gives EBUSY.
  if (!StatPath(src, st)) return MissingError(src);
  if (!S_ISREG(st.st_mode)) return Fail(EACCES);
  struct stat dst0;
  const bool exists = StatPath(dst, dst0);
  if (exists) {
    if (noReplace) {
      SetLastError(ERROR_FILE_EXISTS);
      return false;
    }
    if (S_ISDIR(dst0.st_mode)) return Fail(EACCES);
    if (dst0.st_dev == st.st_dev && dst0.st_ino == st.st_ino) return Fail(EBUSY);
  }
  int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(errno);
  const std::string dir = ParentDir(dst);
  uint64_t dirDev = 0;
  // Deferral needs a nonzero device of the target folder from PathCacheCurrent; whether the cache
  // was current is taken before the copy changes the folder.
  const bool cacheCurrent = PathCacheCurrent(dir, &dirDev);
  const bool deferred = mayDefer && dirDev != 0 && Deferred(dir, dirDev);
  // The unnamed copy is used only when the target is absent, because linkat cannot replace an
  // existing name; replacing goes through rename below.
  if (!exists) {
    int err = 0;
    const int unnamed = CopyUnnamed(in, st, dir, dst, deferred, err);
    if (unnamed != 0) {
      close(in);
      if (unnamed < 0) {
        InvalidatePathCache(dir);
        return Fail(err);
      }
      PathCacheAdded(dir, BaseName(dst), cacheCurrent);
      SetLastError(ERROR_SUCCESS);
      return true;
    }
  }
  static const int pid = static_cast<int>(getpid());  // only names the temporary file
  std::string tmp;
  int out = -1;
  // Up to 100 names are tried: for dst /a/b.txt and pid 42, /a/.b.txt.~cp42_0, then _1, and so on;
  // O_EXCL and O_NOFOLLOW never reuse an existing file or link, and any error other than EEXIST
  // stops the search.
  for (int i = 0; i < 100 && out < 0; ++i) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".~cp%d_%d", pid, i);
    tmp = JoinPath(dir, "." + BaseName(dst) + suffix);
    out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    int e = errno;
    close(in);
    return Fail(e);
  }
  // The source is closed right after its bytes are copied; a failed close of out also fails the
  // copy.
  int err = CopyBytes(in, out, st.st_size);
  bool ok = err == 0;
  close(in);
  if (ok) {
    fchmod(out, st.st_mode & 07777);
    timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    if (!deferred && fsync(out) != 0 && errno != EINVAL) {
      ok = false;
      err = errno;
    }
  }
  if (close(out) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok) {
    // With noReplace, link fails with EEXIST if the target appeared meanwhile, so it is never
    // overwritten; the temporary name is removed whether or not linking worked. Otherwise rename
    // replaces the target in one step.
    if (noReplace) {
      if (link(tmp.c_str(), dst.c_str()) != 0) {
        ok = false;
        err = errno;
        if (err == EEXIST) {
          unlink(tmp.c_str());
          SetLastError(ERROR_FILE_EXISTS);
          return false;
        }
      }
      unlink(tmp.c_str());
    } else if (rename(tmp.c_str(), dst.c_str()) != 0) {
      ok = false;
      err = errno;
    }
  }
  // On any failure the temporary file is removed and the folder's cache dropped, since its state
  // is not known.
  if (!ok) {
    unlink(tmp.c_str());
    InvalidatePathCache(dir);
    return Fail(err);
  }
  PathCacheAdded(dir, BaseName(dst), cacheCurrent);
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool MoveHost(const std::string& src, const std::string& dst, DWORD flags) {
  struct stat st;
  // lstat, so a symbolic link is moved as itself rather than its target.
  if (src.empty() || lstat(src.c_str(), &st) != 0) return MissingError(src);
  if (dst.empty()) return Fail(ENOENT);
  struct stat dstSt;
  bool exists = lstat(dst.c_str(), &dstSt) == 0;
  // The same inode on both sides (for example a rename that changes only case, or a second hard
  // link) is not treated as a conflict.
  bool sameEntry = exists && dstSt.st_ino == st.st_ino && dstSt.st_dev == st.st_dev;
  // The target's folder gains the name; the source's loses one and is read again when asked.
  const std::string dstDir = ParentDir(dst);
  // The target folder's cache is updated in place only when it differs from the source folder; in
  // the same folder moved() simply invalidates it.
  const bool cacheCurrent = ParentDir(src) != dstDir && PathCacheCurrent(dstDir);
  auto moved = [&] {
    Touched(src);
    if (cacheCurrent) PathCacheAdded(dstDir, BaseName(dst), true);
    else Touched(dst);
  };
  // A different existing target is refused unless MOVEFILE_REPLACE_EXISTING is given and neither
  // entry is a folder.
  if (exists && !sameEntry) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING) || S_ISDIR(dstSt.st_mode) || S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return false;
    }
  }
  if (!exists || sameEntry) {
    // RENAME_NOREPLACE keeps a name that appeared since the lstat from being overwritten; the
    // same-inode case needs a plain rename.
    if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), sameEntry ? 0 : RENAME_NOREPLACE) == 0) {
      moved();
      return true;
    }
    if (errno == EINVAL || errno == ENOSYS) {  // file systems without RENAME_NOREPLACE
      if (lstat(dst.c_str(), &dstSt) == 0 && !sameEntry) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return false;
      }
      if (rename(src.c_str(), dst.c_str()) == 0) {
        moved();
        return true;
      }
    }
    // EEXIST comes from RENAME_NOREPLACE finding the name taken.
    if (errno == EEXIST) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return false;
    }
  } else if (rename(src.c_str(), dst.c_str()) == 0) {
    moved();
    return true;
  }
  // Only a move across devices goes on to copy; folders are never copied that way.
  if (errno != EXDEV) return Fail(errno);
  if (S_ISDIR(st.st_mode) || !(flags & MOVEFILE_COPY_ALLOWED)) {
    SetLastError(ERROR_NOT_SAME_DEVICE);
    return false;
  }
  // The copy is never deferred, so it is synced before the source is unlinked; noReplace holds
  // unless MOVEFILE_REPLACE_EXISTING is given.
  if (!CopyHost(src, dst, !(flags & MOVEFILE_REPLACE_EXISTING), false)) return false;
  if (unlink(src.c_str()) != 0) return Fail(errno);  // the copy stays; the source too
  Touched(src);
  return true;
}

// Read-only means only that the owner write bit is clear.
bool ReadOnly(const struct stat& st) { return !(st.st_mode & S_IWUSR); }

}  // namespace

// Nested batches only raise the depth; the folders opened by Deferred belong to the outermost one.
TWriteBatch::TWriteBatch() {
  std::lock_guard<std::mutex> g(batchMutex);
  ++batch.depth;
}

TWriteBatch::~TWriteBatch() {
  // The result of Close is lost here; call Close directly to learn of write errors.
  if (open_) Close();
}

// A second Close does nothing. Inner batches only lower the depth; the last one runs syncfs on
// each folder, returns false if any sync failed, and closes and forgets them all.
bool TWriteBatch::Close() {
  if (!open_) return true;
  open_ = false;
  std::lock_guard<std::mutex> g(batchMutex);
  if (--batch.depth > 0) return true;
  bool ok = true;
  for (auto& [dev, fd] : batch.folders) {
    if (syncfs(fd) != 0) ok = false;
    close(fd);
  }
  batch.folders.clear();
  return ok;
}

TFolderCopy::~TFolderCopy() {
  // Closes the descriptors of both cached folders.
  for (Folder* f : {&src_, &dst_})
    if (f->Fd >= 0) close(f->Fd);
}

// The same Windows folder as last time reuses the earlier result, even a failed open. A new folder
// resets the entry (NoUnnamed included), strips trailing slashes except for "/", and opens it with
// O_PATH, recording its device for Deferred.
bool TFolderCopy::Take(Folder& f, const WideString& win) {
  if (f.Win == win) return f.Fd >= 0;
  if (f.Fd >= 0) close(f.Fd);
  f = Folder{};
  f.Win = win;
  f.Host = H(win);
  while (f.Host.size() > 1 && f.Host.back() == '/') f.Host.pop_back();
  if (f.Host.empty()) return false;
  f.Fd = open(f.Host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  if (f.Fd >= 0 && fstat(f.Fd, &st) == 0) {
    f.Dev = static_cast<uint64_t>(st.st_dev);
  } else if (f.Fd >= 0) {
    close(f.Fd);
    f.Fd = -1;
  }
  return f.Fd >= 0;
}

bool TFolderCopy::Copy(const WideString& srcDir, const WideString& dstDir, const WideString& name) {
  // Anything out of the plain case takes the whole road of CopyFile: a folder that cannot be
  // found, a source name in another case, a target name that is there already (in any case).
  auto whole = [&] { return CopyFile(srcDir + name, dstDir + name, false); };
  // This flag is separate from the one in CopyUnnamed but set the same way, when /proc/self/fd is
  // missing.
  static std::atomic<bool> off{false};  // no /proc to name a file without a name through
  // Empty names, dot names and names with a separator take the CopyFile path.
  if (off || name.empty() || name == u"." || name == u".." || name.find_first_of(u"\\/") != WideString::npos)
    return whole();
  // NoUnnamed is set once the target folder refused O_TMPFILE, so later copies into it skip the
  // attempt.
  if (!Take(src_, srcDir) || !Take(dst_, dstDir) || dst_.NoUnnamed) return whole();
  const std::string hostName = WinNameToHost(name);
  // Only a regular file is opened (a pipe or a device never is; CopyFile refuses them), and
  // without waiting should one come in its place meanwhile.
  struct stat st;
  // fstatat follows a symbolic link, so a link to a regular file is copied as that file.
  if (fstatat(src_.Fd, hostName.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return whole();
  const int in = openat(src_.Fd, hostName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in < 0) return whole();
  const bool deferred = Deferred(dst_.Host, dst_.Dev);
  const int out = openat(dst_.Fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (out < 0) {
    const int e = errno;
    close(in);
    // Only these errors mark the folder as having no unnamed files; other errors just fall back
    // this once.
    if (e == EOPNOTSUPP || e == EISDIR || e == EINVAL) dst_.NoUnnamed = true;
    return whole();
  }
  int err = CopyBytes(in, out, st.st_size);
  close(in);
  if (err == 0) {
    fchmod(out, st.st_mode & 07777);
    timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    if (!deferred && fsync(out) != 0 && errno != EINVAL) err = errno;
  }
  if (err == 0) {
    // Looked at last, just before the name is given: a name of any case that another program
    // made meanwhile is replaced as CopyFile does.
    if (PathCacheNameFree(dst_.Host, name) != 1) {
      close(out);
      return whole();
    }
    char proc[40];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", out);
    // The name is given relative to the target folder's descriptor, so it lands in the folder
    // opened by Take even if the path was changed meanwhile.
    if (linkat(AT_FDCWD, proc, dst_.Fd, hostName.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      const int e = errno;
      close(out);
      if (e == ENOENT && access("/proc/self/fd", F_OK) != 0) off = true;
      if (e == EEXIST || off) return whole();  // the name came meanwhile: replaced as CopyFile does
      InvalidatePathCache(dst_.Host);
      return Fail(e);
    }
    // A failed close after naming removes the name again and drops the folder's cache.
    if (close(out) != 0) {
      err = errno;
      unlinkat(dst_.Fd, hostName.c_str(), 0);
      InvalidatePathCache(dst_.Host);
      return Fail(err);
    }
    PathCacheAdded(dst_.Host, hostName, true);
    SetLastError(ERROR_SUCCESS);
    return true;
  }
  // A copy or sync error closes the unnamed file, so nothing is left behind.
  close(out);
  return Fail(err);
}

bool FileExists(const WideString& path) {
  struct stat st;
  // Follows symbolic links; anything that is not a folder, such as a device or a pipe, counts as a
  // file.
  return StatPath(H(path), st) && !S_ISDIR(st.st_mode);
}
bool FileExists(const AnsiString& path) { return FileExists(AnsiToWide(path)); }
bool DirectoryExists(const WideString& path) {
  struct stat st;
  return StatPath(H(path), st) && S_ISDIR(st.st_mode);
}
bool DirectoryExists(const AnsiString& path) { return DirectoryExists(AnsiToWide(path)); }

namespace {
// A path on a drive letter whose carrier is missing: nothing may be made on the host below
// its mount folder.
bool OnDriveNotReady(const WideString& path) {
  // Only paths of the form "X:" with an ASCII letter are checked.
  if (path.size() < 2 || path[1] != u':' || path[0] > 0x7F || !isalpha(static_cast<int>(path[0]))) return false;
  // A letter the table does not list (C: when the host's mounts are off) resolves as before.
  DriveEntry entry;
  // A letter known to the table whose drive is not ready is refused with ERROR_NOT_READY.
  if (!FindDrive(static_cast<char>(path[0]), entry) || DriveReady(static_cast<char>(path[0]))) return false;
  SetLastError(ERROR_NOT_READY);
  return true;
}
}  // namespace

bool CreateDirectory(const WideString& path) {
  if (OnDriveNotReady(path)) return false;
  std::string p = H(path);
  if (p.empty()) return Fail(ENOENT);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // ENOENT means a missing parent, so it becomes ERROR_PATH_NOT_FOUND.
  if (mkdir(p.c_str(), 0777) != 0) {
    if (errno == ENOENT) SetLastError(ERROR_PATH_NOT_FOUND);
    else SetErrno(errno);
    return false;
  }
  Touched(p);
  SetLastError(ERROR_SUCCESS);
  return true;
}
bool CreateDirectory(const AnsiString& path) { return CreateDirectory(AnsiToWide(path)); }

bool ForceDirectories(const WideString& path) {
  WideString w = NormalizeWinPathW(path);
  // Shorter than a root like "C:\" cannot name a folder.
  if (w.size() < 3) return Fail(ENOENT);
  if (OnDriveNotReady(w)) return false;
  if (DirectoryExists(w)) return true;
  while (w.size() > 3 && w.back() == u'\\') w.pop_back();
  // Each missing parent is made first by recursion: "C:\a\b\" strips to "C:\a\b", whose parent is
  // "C:\a", whose parent cut at position 2 becomes "C:\".
  size_t cut = w.rfind(u'\\');
  if (cut != WideString::npos && cut >= 2 && w.size() > 3) {
    WideString parent = w.substr(0, std::max<size_t>(cut, 3));
    if (parent.size() == 2) parent += u"\\";
    if (!DirectoryExists(parent) && !ForceDirectories(parent)) return false;
  }
  // A folder made by someone else between the checks still counts as success.
  return CreateDirectory(w) || DirectoryExists(w);
}
bool ForceDirectories(const AnsiString& path) { return ForceDirectories(AnsiToWide(path)); }

bool RemoveDirectory(const WideString& path) {
  std::string p = H(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // rmdir removes only an empty folder; trailing slashes are stripped first.
  if (p.empty() || rmdir(p.c_str()) != 0) return Fail(p.empty() ? ENOENT : errno);
  Touched(p);
  return true;
}
bool RemoveDirectory(const AnsiString& path) { return RemoveDirectory(AnsiToWide(path)); }

bool DeleteFile(const WideString& path) {
  std::string p = H(path);
  struct stat st;
  // lstat, so a symbolic link is removed itself and its target is untouched; a link is never
  // treated as read-only.
  if (p.empty() || lstat(p.c_str(), &st) != 0) return MissingError(p);
  if (S_ISDIR(st.st_mode)) return Fail(EACCES);
  if (!S_ISLNK(st.st_mode) && ReadOnly(st)) return Fail(EACCES);  // as a read-only file
  if (unlink(p.c_str()) != 0) return Fail(errno);
  Touched(p);
  SetLastError(ERROR_SUCCESS);
  return true;
}
bool DeleteFile(const AnsiString& path) { return DeleteFile(AnsiToWide(path)); }

bool PathEntryExists(const AnsiString& path) {
  const std::string p = H(AnsiToWide(path));
  struct stat st;
  // lstat, so a dangling symbolic link still counts as an entry.
  return !p.empty() && lstat(p.c_str(), &st) == 0;
}
bool IsPlainFile(const AnsiString& path) {
  const std::string p = H(AnsiToWide(path));
  struct stat st;
  return !p.empty() && lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CopyFile(const WideString& src, const WideString& dst, bool failIfExists) {
  // A copy made here may leave its flush to an open write batch.
  return CopyHost(H(src), H(dst), failIfExists, true);
}
bool CopyFile(const AnsiString& src, const AnsiString& dst, bool failIfExists) {
  return CopyFile(AnsiToWide(src), AnsiToWide(dst), failIfExists);
}
bool MoveFile(const WideString& src, const WideString& dst) {
  // Allows a copy across devices but never replaces an existing target.
  return MoveHost(H(src), H(dst), MOVEFILE_COPY_ALLOWED);
}
bool MoveFile(const AnsiString& src, const AnsiString& dst) { return MoveFile(AnsiToWide(src), AnsiToWide(dst)); }
bool MoveFileEx(const WideString& src, const WideString& dst, DWORD flags) {
  return MoveHost(H(src), H(dst), flags);
}
bool MoveFileEx(const AnsiString& src, const AnsiString& dst, DWORD flags) {
  return MoveFileEx(AnsiToWide(src), AnsiToWide(dst), flags);
}
bool RenameFile(const WideString& o, const WideString& n) { return MoveFile(o, n); }
bool RenameFile(const AnsiString& o, const AnsiString& n) { return MoveFile(o, n); }

// A null pointer becomes an empty wide string.
static WideString A2W(LPCSTR s) { return s ? AnsiToWide(s) : WideString(); }

BOOL CreateDirectoryW(LPCWSTR p, void*) { return CreateDirectory(FromW(p)); }
BOOL CreateDirectoryA(LPCSTR p, void*) { return CreateDirectory(A2W(p)); }
BOOL RemoveDirectoryW(LPCWSTR p) { return RemoveDirectory(FromW(p)); }
BOOL RemoveDirectoryA(LPCSTR p) { return RemoveDirectory(A2W(p)); }
BOOL DeleteFileW(LPCWSTR p) { return DeleteFile(FromW(p)); }
BOOL DeleteFileA(LPCSTR p) { return DeleteFile(A2W(p)); }
BOOL CopyFileW(LPCWSTR s, LPCWSTR d, BOOL f) { return CopyFile(FromW(s), FromW(d), f != 0); }
BOOL CopyFileA(LPCSTR s, LPCSTR d, BOOL f) { return CopyFile(A2W(s), A2W(d), f != 0); }
BOOL MoveFileW(LPCWSTR s, LPCWSTR d) { return MoveFile(FromW(s), FromW(d)); }
BOOL MoveFileA(LPCSTR s, LPCSTR d) { return MoveFile(A2W(s), A2W(d)); }
BOOL MoveFileExW(LPCWSTR s, LPCWSTR d, DWORD f) { return MoveFileEx(FromW(s), FromW(d), f); }
BOOL MoveFileExA(LPCSTR s, LPCSTR d, DWORD f) { return MoveFileEx(A2W(s), A2W(d), f); }

DWORD GetFileAttributesW(LPCWSTR path) {
  std::string p = H(FromW(path));
  struct stat st;
  if (!StatPath(p, st)) {
    MissingError(p);
    return INVALID_FILE_ATTRIBUTES;
  }
  // Every non-folder gets ARCHIVE; READONLY comes from the owner write bit, and HIDDEN from a
  // leading dot, so "/home/u/.cfg" gives ARCHIVE|HIDDEN.
  DWORD a = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (ReadOnly(st)) a |= FILE_ATTRIBUTE_READONLY;
  std::string base = BaseName(p);
  if (!base.empty() && base[0] == '.' && base != "." && base != "..") a |= FILE_ATTRIBUTE_HIDDEN;
  return a;
}
DWORD GetFileAttributesA(LPCSTR path) { return GetFileAttributesW(A2W(path).c_str()); }
// -1 when the path cannot be found, else the attribute bits.
int FileGetAttr(const WideString& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a == INVALID_FILE_ATTRIBUTES ? -1 : static_cast<int>(a);
}
int FileGetAttr(const AnsiString& path) { return FileGetAttr(AnsiToWide(path)); }

BOOL SetFileAttributesW(LPCWSTR path, DWORD attrs) {
  std::string p = H(FromW(path));
  struct stat st;
  if (!StatPath(p, st)) return MissingError(p);
  // Setting READONLY clears all three write bits, while clearing it restores only the owner write
  // bit; other attribute bits are ignored.
  mode_t m = st.st_mode & 07777;
  if (attrs & FILE_ATTRIBUTE_READONLY) m &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
  else m |= S_IWUSR;
  if (chmod(p.c_str(), m) != 0) return Fail(errno);
  return TRUE;
}
BOOL SetFileAttributesA(LPCSTR path, DWORD attrs) { return SetFileAttributesW(A2W(path).c_str(), attrs); }

int64_t GetFileSize64(const WideString& path) {
  struct stat st;
  // -1 for a missing path or a folder.
  if (!StatPath(H(path), st) || S_ISDIR(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}
int64_t GetFileSize64(const AnsiString& path) { return GetFileSize64(AnsiToWide(path)); }

bool GetFileTimes(const WideString& path, FILETIME* creation, FILETIME* access, FILETIME* write) {
  std::string p = H(path);
  struct statx st;
  if (p.empty() || statx(AT_FDCWD, p.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
    return MissingError(p);
  FILETIME w = UnixTimeToFileTime(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
  if (write) *write = w;
  if (access) *access = UnixTimeToFileTime(st.stx_atime.tv_sec, st.stx_atime.tv_nsec);
  // The birth time is used when the file system reports it; otherwise the creation time is the
  // modification time.
  if (creation)
    *creation = (st.stx_mask & STATX_BTIME) ? UnixTimeToFileTime(st.stx_btime.tv_sec, st.stx_btime.tv_nsec) : w;
  return true;
}

bool SetFileTimes(const WideString& path, const FILETIME* access, const FILETIME* write) {
  std::string p = H(path);
  timespec t[2];
  // A null FILETIME becomes UTIME_OMIT, leaving that time unchanged; 116444736000000000 ticks give
  // tv_sec 0 and tv_nsec 0.
  auto conv = [](const FILETIME* ft, timespec& out) {
    if (!ft) {
      out.tv_sec = 0;
      out.tv_nsec = UTIME_OMIT;
      return;
    }
    int64_t v = static_cast<int64_t>(FileTimeToU64(*ft));
    out.tv_sec = v / kTicksPerSec - kEpochDiff;
    out.tv_nsec = (v % kTicksPerSec) * 100;
  };
  conv(access, t[0]);
  conv(write, t[1]);
  if (p.empty() || utimensat(AT_FDCWD, p.c_str(), t, 0) != 0) return Fail(p.empty() ? ENOENT : errno);
  return true;
}

FILETIME UnixTimeToFileTime(int64_t sec, int64_t nsec) {
  // Times before 1601 give a zero FILETIME; sec 0 gives 116444736000000000 ticks.
  int64_t v = (sec + kEpochDiff) * kTicksPerSec + nsec / 100;
  return v < 0 ? FILETIME{} : U64ToFileTime(static_cast<uint64_t>(v));
}

int64_t FileTimeToUnixTime(const FILETIME& ft) {
  // Sub-second ticks are dropped.
  return static_cast<int64_t>(FileTimeToU64(ft) / kTicksPerSec) - kEpochDiff;
}

namespace {
// Offset of local time from UTC (seconds) at the UTC instant t.
long OffsetAtUtc(time_t t) {
  tm lt{};
  localtime_r(&t, &lt);
  // tm_gmtoff already includes daylight saving time at that instant.
  return lt.tm_gmtoff;
}
}  // namespace

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
  if (!utc || !local) return FALSE;
  int64_t v = static_cast<int64_t>(FileTimeToU64(*utc));
  time_t t = static_cast<time_t>(v / kTicksPerSec - kEpochDiff);
  // The offset is taken at the UTC instant itself, so daylight saving time is applied as it was
  // then.
  v += static_cast<int64_t>(OffsetAtUtc(t)) * kTicksPerSec;
  if (v < 0) return FALSE;
  *local = U64ToFileTime(static_cast<uint64_t>(v));
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc) {
  if (!local || !utc) return FALSE;
  int64_t v = static_cast<int64_t>(FileTimeToU64(*local));
  time_t asUtc = static_cast<time_t>(v / kTicksPerSec - kEpochDiff);
  // Offset at the guessed instant, corrected once more near a change of offset.
  long off = OffsetAtUtc(asUtc);
  // The first guess reads the local ticks as UTC; the second looks up the offset at guess minus
  // offset, which is the real UTC instant when the offset did not change between the two.
  off = OffsetAtUtc(asUtc - off);
  v -= static_cast<int64_t>(off) * kTicksPerSec;
  if (v < 0) return FALSE;
  *utc = U64ToFileTime(static_cast<uint64_t>(v));
  return TRUE;
}

namespace {
// Days since 1.1.1601 <-> civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468 + 134774;  // 1970 -> 1601
}
// Inverse of DaysFromCivil: the 1601 and 1970 shifts are undone first, and January and February
// are counted in the year after their March-based year.
void CivilFromDays(int64_t z, int& y, unsigned& m, unsigned& d) {
  z -= 134774;
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(yy + (m <= 2));
}
bool ValidDate(int y, unsigned m, unsigned d) {
  static const unsigned dim[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  // Gregorian leap rule: February has 29 days in years divisible by 4, except centuries not
  // divisible by 400.
  unsigned max = dim[m - 1];
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) max = 29;
  return d <= max;
}
}  // namespace

BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st) {
  if (!ft || !st) return FALSE;
  uint64_t v = FileTimeToU64(*ft);
  // Values above the signed 64-bit range are refused.
  if (v > 0x7FFFFFFFFFFFFFFFull) return FALSE;
  uint64_t ms = v / 10000;
  int64_t days = static_cast<int64_t>(ms / 86400000);
  uint64_t rest = ms % 86400000;
  int y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  st->wYear = static_cast<WORD>(y);
  st->wMonth = static_cast<WORD>(m);
  st->wDay = static_cast<WORD>(d);
  // 116444736000000000 ticks give day 134774, and (134774 + 1) % 7 = 4, a Thursday with Sunday as
  // 0.
  st->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1.1.1601 was a Monday
  st->wHour = static_cast<WORD>(rest / 3600000);
  st->wMinute = static_cast<WORD>(rest / 60000 % 60);
  st->wSecond = static_cast<WORD>(rest / 1000 % 60);
  st->wMilliseconds = static_cast<WORD>(rest % 1000);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft) {
  if (!st || !ft) return FALSE;
  // Only years 1601 to 30827 and a real date and time of day are accepted.
  if (st->wYear < 1601 || st->wYear > 30827 || !ValidDate(st->wYear, st->wMonth, st->wDay) ||
      st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay);
  int64_t ms = days * 86400000 + st->wHour * 3600000LL + st->wMinute * 60000LL + st->wSecond * 1000LL +
               st->wMilliseconds;
  *ft = U64ToFileTime(static_cast<uint64_t>(ms) * 10000);
  return TRUE;
}

BOOL FileTimeToDosDateTime(const FILETIME* ft, WORD* dosDate, WORD* dosTime) {
  SYSTEMTIME st;
  // DOS dates keep the year as a 7-bit offset from 1980, so only 1980 to 2107 fit.
  if (!ft || !FileTimeToSystemTime(ft, &st) || st.wYear < 1980 || st.wYear > 2107) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dosDate) *dosDate = static_cast<WORD>(((st.wYear - 1980) << 9) | (st.wMonth << 5) | st.wDay);
  // Seconds are stored halved in 5 bits: 13:45:31 gives (13 << 11) | (45 << 5) | 15.
  if (dosTime) *dosTime = static_cast<WORD>((st.wHour << 11) | (st.wMinute << 5) | (st.wSecond / 2));
  return TRUE;
}

BOOL DosDateTimeToFileTime(WORD dosDate, WORD dosTime, FILETIME* ft) {
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(1980 + (dosDate >> 9));
  st.wMonth = static_cast<WORD>((dosDate >> 5) & 15);
  st.wDay = static_cast<WORD>(dosDate & 31);
  st.wHour = static_cast<WORD>(dosTime >> 11);
  st.wMinute = static_cast<WORD>((dosTime >> 5) & 63);
  st.wSecond = static_cast<WORD>((dosTime & 31) * 2);
  // Out-of-range fields, such as month 0 or second 62, are refused by SystemTimeToFileTime.
  return SystemTimeToFileTime(&st, ft);
}

TDateTime FileTimeToDateTime(const FILETIME& ft) {
  int64_t ms = static_cast<int64_t>(FileTimeToU64(ft) / 10000);
  int64_t days = ms / 86400000;
  double frac = static_cast<double>(ms % 86400000) / MSecsPerDay;
  // 6:00 on the day before day 0 is 109204 days plus 0.25, giving -1 - 0.25 = -1.25.
  double d = static_cast<double>(days) - kDays1601To1899;
  return d < 0 ? d - frac : d + frac;  // the time part counts away from zero before 1899
}

FILETIME DateTimeToFileTime(TDateTime d) {
  double days = std::trunc(d);
  // The fraction is always taken as positive, so -1.25 gives day -1 plus 6 hours, the inverse of
  // FileTimeToDateTime; days before 1601 give a zero FILETIME.
  double frac = std::fabs(d - days);
  double dayCount = days + kDays1601To1899;
  if (dayCount < 0) return FILETIME{};
  int64_t ms = static_cast<int64_t>(dayCount) * 86400000 + static_cast<int64_t>(std::llround(frac * MSecsPerDay));
  return U64ToFileTime(static_cast<uint64_t>(ms) * 10000);
}

namespace {
// Default-constructed until SetFileVersion stores one; GetFileVersion returns a copy.
TFileVersion programVersion;
}
TFileVersion GetFileVersion() { return programVersion; }
void SetFileVersion(const TFileVersion& v) { programVersion = v; }
