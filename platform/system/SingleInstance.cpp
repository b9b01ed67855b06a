/*
 * Keeps one copy per user by holding an exclusive flock on a lock file and, while it is held,
 * listening on a Unix stream socket at a sibling path. TryInstanceLock takes the lock first and
 * then binds the socket. A later process that finds the lock busy calls ActivateFirstInstance,
 * which connects, checks the peer's user id, sends "ACTIVATE" and waits for "OK". The first copy
 * answers in PollActivation, which drains every waiting connection. The descriptors, socket path
 * and close hook are shared file-scope state guarded by instMutex, and ReleaseInstanceLock undoes
 * both steps, socket first.
 */
#include "platform/system/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/system/Internal.h"
#include "platform/system/Process.h"
#include "platform/system/Temp.h"

using namespace sysimpl;

namespace {
std::mutex instMutex;
int lockFd = -1;
int listenFd = -1;
std::string socketPath;
std::function<void()> closeHook;

// Builds the common stem of the lock and socket paths in the user's runtime folder. Every
// character other than a letter, digit, '-' or '_' becomes '_', so "my app.exe" gives
// "my_app_exe". The stem is empty when UserRuntimeDir is empty, and the fixed fallback is used
// only when both name and ProgramName are empty.
std::string Base(const std::string& name) {
  const std::string dir = UserRuntimeDir();
  if (dir.empty()) return "";
  std::string n = name.empty() ? ProgramName() : name;
  std::string safe;
  for (char c : n) safe += (isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
  return JoinPath(dir, safe.empty() ? "pelorin" : safe);
}

// A path that does not fit a socket address falls back to an abstract name made from the
// user id and the path; both sides then check the peer's user id.
socklen_t FillAddr(const std::string& path, sockaddr_un& addr) {
  // The memset leaves sun_path nul-terminated in the filesystem case, since path.size() stays
  // below its size.
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() < sizeof addr.sun_path) {
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    return sizeof addr;
  }
  // Longer paths are hashed byte by byte into 64 bits. With the effective user id in the name,
  // different users get different abstract names.
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : path) h = (h ^ c) * 1099511628211ull;
  char name[80];
  int n = std::snprintf(name, sizeof name, "pelorin-%u-%016llx", static_cast<unsigned>(geteuid()),
                        static_cast<unsigned long long>(h));
  // sun_path[0] stays the nul byte from the memset, which marks an abstract name. The returned
  // length counts only the bytes written, because abstract names carry no terminator.
  std::memcpy(addr.sun_path + 1, name, static_cast<size_t>(n));
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

bool PeerIsUs(int s) {
  ucred cred{};
  socklen_t len = sizeof cred;
  // SO_PEERCRED gives the peer's credentials from connect time, and a failed query counts as a
  // different user.
  return getsockopt(s, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

int OpenLockFile(const std::string& path) {
  // O_NOFOLLOW refuses a symlink placed at the lock path, and mode 0600 applies only when the file
  // is newly created.
  return open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}
}  // namespace

std::string InstanceLockPath(const std::string& name) {
  const std::string b = Base(name);
  return b.empty() ? b : b + ".lock";
}
std::string InstanceSocketPath(const std::string& name) {
  const std::string b = Base(name);
  return b.empty() ? b : b + ".sock";
}

bool AcquireInstanceLock(const std::string& name) { return TryInstanceLock(name) == TInstanceLock::Acquired; }

TInstanceLock TryInstanceLock(const std::string& name) {
  std::lock_guard<std::mutex> g(instMutex);
  // A process that already holds the lock gets Acquired again without reopening the file.
  if (lockFd >= 0) return TInstanceLock::Acquired;
  std::string lockPath = InstanceLockPath(name);
  int fd = lockPath.empty() ? -1 : OpenLockFile(lockPath);
  if (fd < 0) {
    Log("Sperrdatei kann nicht angelegt werden: " + (lockPath.empty() ? std::string("kein eigener Ordner") : lockPath));
    return TInstanceLock::Unavailable;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Only EWOULDBLOCK means another process holds the lock; any other flock failure yields
    // Unavailable instead of Running.
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    if (!held) {
      Log("Sperrdatei kann nicht gesperrt werden: " + lockPath);
      return TInstanceLock::Unavailable;
    }
    // A caller that reads the last error after a busy lock sees ERROR_ALREADY_EXISTS.
    SetLastError(ERROR_ALREADY_EXISTS);
    return TInstanceLock::Running;
  }
  lockFd = fd;
  socketPath = InstanceSocketPath(name);
  sockaddr_un addr;
  socklen_t alen = FillAddr(socketPath, addr);
  {
    unlink(socketPath.c_str());  // left by a copy that ended; we hold the lock
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // The socket is non-blocking, so PollActivation's accept loop ends when no connection waits.
    // If binding or listening fails, the lock is still kept and reported as Acquired, but no later
    // copy can activate this one.
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&addr), alen) == 0 && listen(s, 8) == 0) {
      chmod(socketPath.c_str(), 0600);
      listenFd = s;
    } else {
      if (s >= 0) close(s);
      Log("Anmeldung der ersten Instanz nicht möglich: " + socketPath);
    }
  }
  SetLastError(ERROR_SUCCESS);
  return TInstanceLock::Acquired;
}

bool InstanceLockHeld(const std::string& name) {
  {
    std::lock_guard<std::mutex> g(instMutex);
    if (lockFd >= 0) return true;
  }
  const std::string path = InstanceLockPath(name);
  int fd = path.empty() ? -1 : OpenLockFile(path);
  if (fd < 0) return false;
  // The flock here succeeds only when nobody holds the lock; closing the descriptor drops that
  // test lock again.
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);  // also drops a lock we took for the test
  return held;
}

bool ActivateFirstInstance(const std::string& name) {
  const std::string path = InstanceSocketPath(name);
  if (path.empty()) return false;
  sockaddr_un addr;
  socklen_t alen = FillAddr(path, addr);
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  bool ok = false;
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), alen) == 0 && PeerIsUs(s)) {
    const char msg[] = "ACTIVATE\n";
    // MSG_NOSIGNAL turns a closed peer into a send error instead of SIGPIPE.
    if (send(s, msg, sizeof msg - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof msg - 1)) {
      // The first copy answers from its message loop.
      pollfd p{s, POLLIN, 0};
      char buf[8] = {};
      // Waits up to 5 seconds for the reply; a timeout, a closed connection or a reply not
      // starting with "OK" gives false.
      if (poll(&p, 1, 5000) == 1 && recv(s, buf, sizeof buf - 1, 0) > 0) ok = std::strncmp(buf, "OK", 2) == 0;
    }
  }
  close(s);
  return ok;
}

bool PollActivation() {
  std::lock_guard<std::mutex> g(instMutex);
  if (listenFd < 0) return false;
  bool asked = false;
  for (;;) {
    // Loops until accept fails, which on the non-blocking socket means no connection is left, so
    // several asks since the last poll give a single true.
    int c = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) break;
    bool same = PeerIsUs(c);
    pollfd p{c, POLLIN, 0};
    char buf[16] = {};
    // Each client gets at most 500 ms to send, all under the mutex. Other users and other messages
    // are closed without a reply.
    if (same && poll(&p, 1, 500) == 1 && recv(c, buf, sizeof buf - 1, 0) > 0 &&
        std::strncmp(buf, "ACTIVATE", 8) == 0) {
      asked = true;
      send(c, "OK\n", 3, MSG_NOSIGNAL);
    }
    close(c);
  }
  return asked;
}

int InstanceSocket() {
  std::lock_guard<std::mutex> g(instMutex);
  return listenFd;
}

void SetInstanceSocketCloseHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> g(instMutex);
  closeHook = std::move(hook);
}

void ReleaseInstanceLock() {
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> g(instMutex);
    // The hook is copied and then run outside the mutex, so it may call InstanceSocket or other
    // functions here without deadlocking.
    if (listenFd >= 0) hook = closeHook;
  }
  if (hook) hook();
  // listenFd is checked again under the mutex because another thread may have released it
  // meanwhile.
  std::lock_guard<std::mutex> g(instMutex);
  if (listenFd >= 0) {
    close(listenFd);
    listenFd = -1;
    unlink(socketPath.c_str());
  }
  if (lockFd >= 0) {
    flock(lockFd, LOCK_UN);
    close(lockFd);
    lockFd = -1;
  }
}
