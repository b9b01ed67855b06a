/*
 * Reads and writes host files by UTF-8 path with plain POSIX calls. Reads open without blocking
 * and check the kind of the opened file before any byte is read. WriteFileAtomicEx replaces a file
 * by writing a temporary file beside it and renaming it over the target, so a reader sees either
 * the old contents or the new ones. The log-style writers and the probe refuse to follow a symlink
 * at the last component, and the log-style writers only write regular files.
 */
#include "platform/system/HostFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/Internal.h"
#include "platform/system/Paths.h"

namespace {

// The message is only built when the caller asked for one; err is passed in because errno may
// already have changed.
void SetError(std::string* error, const std::string& what, int err) {
  if (error) *error = what + ": " + std::strerror(err);
}

// "/x" gives dir "/" and name "x"; a bare "x" gives dir "." so the temporary file lands in the
// working folder.
void SplitPath(const std::string& path, std::string& dir, std::string& name) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    dir = ".";
    name = path;
  } else {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

// A write of zero bytes would repeat forever, so it counts as an I/O failure with EIO set.
bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) { errno = EIO; return false; }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

bool ReadWholeFile(const std::string& hostPath, std::string& bytes) {
  bytes.clear();
  // O_NONBLOCK keeps the open from waiting for a writer on a FIFO; it is cleared once the kind is
  // known, so devices are still read with blocking reads.
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  // Folders, FIFOs and sockets are refused, while character and block devices are read until they
  // end.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    ::close(fd);
    return false;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      bytes.clear();
      errno = e;
      return false;
    }
    if (r == 0) break;
    bytes.append(buf, static_cast<size_t>(r));
  }
  ::close(fd);
  return true;
}

// The size bound is checked twice, first against st_size before reading and then against the bytes
// read. For example, a file stated at 10 bytes with maxBytes 16 that grows to 20 while being read
// gives TooLarge and an empty result.
RegularReadResult ReadRegularFile(const std::string& hostPath, std::string& bytes, size_t maxBytes) {
  bytes.clear();
  // Not blocking on a pipe at the open; the kind is checked on the opened file.
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return RegularReadResult::Failed;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return RegularReadResult::Failed;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return RegularReadResult::Refused;
  }
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes) {
    ::close(fd);
    return RegularReadResult::TooLarge;
  }
  bytes.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0) {
      // O_NONBLOCK stays set here, so EAGAIN is retried like EINTR.
      if (errno == EINTR || errno == EAGAIN) continue;
      ::close(fd);
      bytes.clear();
      return RegularReadResult::Failed;
    }
    if (r == 0) break;
    bytes.append(buf, static_cast<size_t>(r));
    // A file that grows while it is read stops at the bound too.
    if (bytes.size() > maxBytes) {
      ::close(fd);
      bytes.clear();
      return RegularReadResult::TooLarge;
    }
  }
  ::close(fd);
  return RegularReadResult::Ok;
}

AtomicWriteResult WriteFileAtomicEx(const std::string& hostPath, const std::string& bytes,
                                    std::string* error, int mode) {
  if (hostPath.empty() || hostPath.back() == '/') {
    SetError(error, "kein Dateiname", EINVAL);
    sysimpl::SetErrno(EINVAL);
    return AtomicWriteResult::CreateFailed;
  }
  // A link is kept: its target gets the new contents.
  std::string target = hostPath;
  struct stat lst {};
  // Only a link at hostPath itself is resolved; when realpath fails, the link is replaced by a
  // regular file.
  if (::lstat(hostPath.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(hostPath.c_str(), resolved)) target = resolved;
  }
  std::string dir, name;
  SplitPath(target, dir, name);

  struct stat old {};
  bool hasOld = ::stat(target.c_str(), &old) == 0;
  if (hasOld && S_ISDIR(old.st_mode)) {
    SetError(error, target, EISDIR);
    sysimpl::SetErrno(EISDIR);
    return AtomicWriteResult::CreateFailed;
  }

  // The temporary name is ".<name>.<16 hex>.tmp", for example "/a/.b.txt.00ff…tmp". The name is
  // cut to 200 bytes so the result stays below the usual 255-byte name limit.
  thread_local std::mt19937_64 rng{std::random_device{}() ^ static_cast<uint64_t>(::getpid())};
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(rng()));
    tmp = dir + "/." + name.substr(0, 200) + suffix;
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Only a clash with an existing name tries another name; any other error ends the loop at
    // once.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    SetError(error, tmp, errno);
    sysimpl::SetErrno(errno);
    return AtomicWriteResult::CreateFailed;
  }

  // errno is saved first because close and unlink may overwrite it.
  auto fail = [&](const char* what) {
    int e = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    SetError(error, what, e);
    sysimpl::SetErrno(e);
    return AtomicWriteResult::WriteFailed;
  };

  // fchmod is not masked by umask, so a given mode is set exactly. With kKeepFileMode and no old
  // file, the file keeps the 0666-less-umask mode it got from open.
  if (mode != kKeepFileMode) (void)::fchmod(fd, static_cast<mode_t>(mode));
  else if (hasOld) (void)::fchmod(fd, old.st_mode & 07777);
  if (!WriteAll(fd, bytes.data(), bytes.size())) return fail("write");
  // EINVAL: the file system cannot sync this file; what is written stays.
  if (::fsync(fd) != 0 && errno != EINVAL) return fail("fsync");
  int c = ::close(fd);
  fd = -1;
  if (c != 0) return fail("close");
  if (::rename(tmp.c_str(), target.c_str()) != 0) return fail("rename");
  // The folder is synced so the rename itself survives a crash; a failure here no longer changes
  // the result.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    (void)::fsync(dfd);
    ::close(dfd);
  }
  InvalidatePathCache(dir);
  return AtomicWriteResult::Ok;
}

bool WriteFileAtomic(const std::string& hostPath, const std::string& bytes, std::string* error) {
  return WriteFileAtomicEx(hostPath, bytes, error) == AtomicWriteResult::Ok;
}

bool WriteFileAtomic(const std::string& hostPath, const std::string& bytes, int mode) {
  return WriteFileAtomicEx(hostPath, bytes, nullptr, mode) == AtomicWriteResult::Ok;
}

namespace {

// O_NONBLOCK makes opening a FIFO that has no reader fail instead of waiting. Anything that is not
// a regular file is closed and reported as EINVAL.
int OpenRegularForWrite(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

}  // namespace

bool AppendToRegularFile(const std::string& hostPath, const std::string& bytes) {
  if (hostPath.empty()) return false;
  int fd = OpenRegularForWrite(hostPath, O_APPEND);
  // The file is only created when it is missing, and O_EXCL makes this fail if another process
  // made it in between.
  if (fd < 0 && errno == ENOENT) fd = OpenRegularForWrite(hostPath, O_CREAT | O_EXCL);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, bytes.data(), bytes.size());
  ::close(fd);
  return ok;
}

bool CreateEmptyRegularFile(const std::string& hostPath) {
  if (hostPath.empty()) return false;
  int fd = OpenRegularForWrite(hostPath, O_CREAT | O_TRUNC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// O_EXCL with O_NOFOLLOW also treats an existing symlink as an existing name, so it gives 0 and is
// never followed or removed.
int ProbeCreateAndRemove(const std::string& hostPath, int mode) {
  int fd = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return errno == EEXIST ? 0 : -1;
  ::close(fd);
  return ::unlink(hostPath.c_str()) == 0 ? 1 : -1;
}
