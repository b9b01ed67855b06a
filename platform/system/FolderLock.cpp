#include "platform/system/FolderLock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system/Paths.h"

namespace {

std::mutex lockMutex;
int lockFd = -1;
std::string lockPath;
pid_t owner = 0;

std::string UserName() {
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
    return found->pw_name;
  const char* user = std::getenv("USER");
  return user ? user : "";
}

std::string MachineName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string Line(const std::string& text, size_t& at) {
  const size_t end = text.find('\n', at);
  std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  at = end == std::string::npos ? text.size() : end + 1;
  return line;
}

// Removed while still held, so that the folder keeps nothing after an ordinary end. A child
// made by fork() shares the parent's lock and leaves it to the parent.
void ReleaseLocked() {
  if (lockFd >= 0) {
    if (owner == getpid()) unlink(lockPath.c_str());
    close(lockFd);
  }
  lockFd = -1;
  lockPath.clear();
}

}  // namespace

TFolderLock TryFolderLock(const AnsiString& FileName, TFolderLockHolder& Holder) {
  std::lock_guard<std::mutex> g(lockMutex);
  const std::string path = HostPath(FileName);
  if (path.empty()) return TFolderLock::Unavailable;
  if (lockFd >= 0 && path == lockPath && owner == getpid()) return TFolderLock::Acquired;
  ReleaseLocked();
  int fd = -1;
  bool writable = false;
  // The holder removes the file at its end: a lock taken on a file removed meanwhile is taken
  // again on the one now there.
  for (int round = 0;; ++round) {
    // Other users of a shared folder open it too; one that may only read it can still lock it.
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    writable = fd >= 0;
    if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return TFolderLock::Unavailable;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      if (err == EWOULDBLOCK) break;
      close(fd);
      return TFolderLock::Unavailable;
    }
    struct stat held {}, now {};
    if (fstat(fd, &held) == 0 && stat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
        held.st_ino == now.st_ino) {
      // The names are written in place: the lock belongs to this file, a rename would replace it.
      if (writable) {
        const std::string names = UserName() + "\n" + MachineName() + "\n";
        if (ftruncate(fd, 0) == 0) {
          ssize_t w = pwrite(fd, names.data(), names.size(), 0);
          (void)w;
        }
      }
      lockFd = fd;
      lockPath = path;
      owner = getpid();
      return TFolderLock::Acquired;
    }
    close(fd);
    if (round == 10) return TFolderLock::Unavailable;
  }
  std::string text;
  char buf[512];
  ssize_t n;
  while (text.size() < 4096 && (n = pread(fd, buf, sizeof buf, static_cast<off_t>(text.size()))) > 0)
    text.append(buf, static_cast<size_t>(n));
  close(fd);
  size_t at = 0;
  Holder.User = Utf8ToAnsi(Line(text, at));
  Holder.Machine = Utf8ToAnsi(Line(text, at));
  return TFolderLock::Held;
}

void ReleaseFolderLock() {
  std::lock_guard<std::mutex> g(lockMutex);
  ReleaseLocked();
}
