#pragma once
// A private CUPS scheduler for a test: its own configuration, spool, logs and port on
// 127.0.0.1, stopped with the object; the system's scheduler and /etc/cups are not touched.
// Queues print into files of the scheduler's folder; the options each job arrived with are
// read back from the job's control file in the spool.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/TestSupport.h"

namespace testsupport {

// A port nobody listens on now, chosen by the kernel (other schedulers may run beside this one).
inline int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

// The attributes of an IPP message (a job's control file): name -> values joined by ",".
inline std::map<std::string, std::string> IppAttributes(const std::string& b) {
  std::map<std::string, std::string> out;
  auto u16 = [&b](size_t at) { return size_t(uint8_t(b[at])) << 8 | uint8_t(b[at + 1]); };
  size_t at = 8;  // version, operation or status, request id
  std::string name;
  while (at < b.size()) {
    const uint8_t tag = uint8_t(b[at++]);
    if (tag == 0x03) break;    // end of the attributes
    if (tag < 0x10) continue;  // a group begins
    if (at + 2 > b.size()) break;
    const size_t nameLen = u16(at);
    at += 2;
    if (at + nameLen + 2 > b.size()) break;
    if (nameLen) name = b.substr(at, nameLen);
    at += nameLen;
    const size_t valueLen = u16(at);
    at += 2;
    if (at + valueLen > b.size()) break;
    std::string value = b.substr(at, valueLen);
    at += valueLen;
    if (tag == 0x21 || tag == 0x23) {  // integer, enum
      int32_t v = 0;
      for (char c : value) v = int32_t(uint32_t(v) << 8 | uint8_t(c));
      value = std::to_string(v);
    } else if (tag == 0x22) {  // boolean
      value = !value.empty() && value[0] ? "true" : "false";
    } else if (tag == 0x33) {  // range of integers
      value = "range";
    } else if (tag == 0x34 || tag == 0x37) {  // collections: their members follow as values
      value.clear();
    }
    std::string& all = out[name];
    if (nameLen == 0 && !all.empty()) all += ",";
    else if (nameLen) all.clear();
    all += value;
  }
  return out;
}

class PrivateCups {
 public:
  ~PrivateCups() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Root() const { return root_; }
  std::string Server() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string ErrorLog() const { return ReadBytes(root_ + "/log/error_log"); }

  // Starts the scheduler on a free port with its folders below dir (which its filters, running
  // as another user, must be able to reach). False when it does not come up.
  bool Start(const std::string& dir) {
    root_ = dir;
    for (const char* sub : {"conf", "spool", "cache", "state", "log", "tmp", "out", "bin/backend"}) {
      std::filesystem::create_directories(root_ + "/" + sub);
      std::filesystem::permissions(root_ + "/" + sub, std::filesystem::perms::all);
    }
    // Program folders writable by others are refused.
    for (const char* sub : {"bin", "bin/backend"})
      std::filesystem::permissions(root_ + "/" + sub, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                          std::filesystem::perms::group_exec |
                                                          std::filesystem::perms::others_read |
                                                          std::filesystem::perms::others_exec);
    std::filesystem::permissions(root_, std::filesystem::perms::all);
    // The system's filters and backends, and "tofile:/path", a backend that writes the job's
    // bytes into the file (the scheduler's own file device leaves a raw queue's job unwritten).
    std::error_code ec;
    for (const char* sub : {"filter", "cgi-bin", "daemon", "driver", "monitor", "notifier"})
      std::filesystem::create_directory_symlink(std::string("/usr/lib/cups/") + sub, root_ + "/bin/" + sub, ec);
    for (const auto& e : std::filesystem::directory_iterator("/usr/lib/cups/backend", ec))
      std::filesystem::create_symlink(e.path(), root_ + "/bin/backend/" + e.path().filename().string(), ec);
    WriteBytes(root_ + "/bin/backend/tofile",
               "#!/bin/sh\n[ $# -eq 0 ] && exit 0\nout=\"${DEVICE_URI#tofile:}\"\n"
               "if [ $# -ge 6 ]; then cat \"$6\" > \"$out\"; else cat > \"$out\"; fi\n");
    std::filesystem::permissions(root_ + "/bin/backend/tofile", std::filesystem::perms::owner_all);
    port_ = FreeLoopbackPort();
    if (port_ <= 0) return false;
    WriteBytes(root_ + "/conf/cupsd.conf",
               "Listen 127.0.0.1:" + std::to_string(port_) +
                   "\nLogLevel warn\nDefaultAuthType None\nWebInterface No\nBrowsing Off\n"
                   "PreserveJobFiles Yes\nPreserveJobHistory Yes\nDirtyCleanInterval 0\n"
                   "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                   "<Location /admin>\nOrder allow,deny\nAllow all\n</Location>\n"
                   "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
    WriteBytes(root_ + "/conf/cups-files.conf",
               "ServerRoot " + root_ + "/conf\nRequestRoot " + root_ + "/spool\nCacheDir " + root_ +
                   "/cache\nStateDir " + root_ + "/state\nTempDir " + root_ + "/tmp\nAccessLog " + root_ +
                   "/log/access_log\nErrorLog " + root_ + "/log/error_log\nPageLog " + root_ +
                   "/log/page_log\nServerBin " + root_ + "/bin\nSystemGroup root\n");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (root_ + "/conf/cupsd.conf").c_str(), "-s",
              (root_ + "/conf/cups-files.conf").c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid_ < 0) return false;
    // Up when it answers; a scheduler that could not start has ended. The count only guards
    // against a hang (a loaded machine starts it seconds late).
    for (int k = 0; k < 1200; ++k) {
      if (Shell("lpstat -h " + Server() + " -r 2>/dev/null").find("is running") != std::string::npos) return true;
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      ::usleep(100000);
    }
    return false;
  }

  // A queue. driver: the driver file's path, empty for a raw queue; options: further settings
  // of lpadmin ("-o PageSize=A4"); device: empty for the file Output(name) (which each job
  // replaces). False when the queue is not enabled.
  bool AddQueue(const std::string& name, const std::string& driver, const std::string& options = {},
                const std::string& device = {}) {
    Shell("lpadmin -h " + Server() + " -p " + name + " -E -v " + (device.empty() ? "tofile:" + Output(name) : device) +
          (driver.empty() ? std::string(" -m raw") : " -P '" + driver + "'") + " " + options + " 2>&1");
    return Shell("lpstat -h " + Server() + " -p " + name + " 2>&1").find("enabled") != std::string::npos;
  }
  std::string Output(const std::string& queue) const { return root_ + "/out/" + queue + ".prn"; }

  // The number of the queue's newest job, 0 for none.
  int LastJob(const std::string& queue) const {
    const std::string list = Shell("lpstat -h " + Server() + " -W all -o " + queue + " 2>/dev/null");
    int last = 0;
    for (size_t at = list.find(queue + "-"); at != std::string::npos; at = list.find(queue + "-", at + 1))
      last = std::max(last, std::atoi(list.c_str() + at + queue.size() + 1));
    return last;
  }
  // The number of the newest job of any queue, 0 for none.
  int NewestJob() const {
    const std::string list = Shell("lpstat -h " + Server() + " -W all -o 2>/dev/null");
    int last = 0;
    for (size_t line = 0; line < list.size();) {
      const size_t end = std::min(list.find('\n', line), list.size());
      const size_t blank = std::min(list.find(' ', line), end);
      const size_t dash = list.rfind('-', blank);
      if (dash != std::string::npos && dash >= line) last = std::max(last, std::atoi(list.c_str() + dash + 1));
      line = end + 1;
    }
    return last;
  }
  // The file the program sent with the job.
  std::string JobFile(int job) const {
    char name[24];
    std::snprintf(name, sizeof name, "d%05d-001", job);
    return root_ + "/spool/" + name;
  }
  // Waits until the queue has no job left to do (the count only guards against a hang).
  bool WaitIdle(const std::string& queue) const {
    for (int k = 0; k < 1200; ++k) {
      if (Shell("lpstat -h " + Server() + " -o " + queue + " 2>/dev/null").empty()) return true;
      ::usleep(100000);
    }
    return false;
  }
  // The attributes the job arrived with.
  std::map<std::string, std::string> JobOptions(int job) const {
    char name[16];
    std::snprintf(name, sizeof name, "c%05d", job);
    return IppAttributes(ReadBytes(root_ + "/spool/" + name));
  }

 // The scheduler's process (stopped and continued by tests).
  pid_t Pid() const { return pid_; }

 private:
  std::string root_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace testsupport
