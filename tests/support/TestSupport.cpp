#include "tests/support/TestSupport.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

std::string ScratchDir(const std::string& name) {
  static std::atomic<int> counter{0};
  const char* home = std::getenv("HOME");
  fs::path p = fs::path(home ? home : "/tmp") / "scratch" /
               (name + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(p);
  fs::create_directories(p);
  return p.string();
}

OpenTempDir::OpenTempDir(const std::string& name) {
  std::string tmpl = "/tmp/pelorin-" + name + "-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp " + tmpl);
  path_ = tmpl;
  fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
}

OpenTempDir::~OpenTempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ReadBytes(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const std::string& hostPath, const std::string& bytes) {
  fs::create_directories(fs::path(hostPath).parent_path());
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string SourceDir() {
  const char* s = std::getenv("PELORIN_SOURCE_DIR");
  return s ? s : ".";
}

std::string BuildDir() {
  const char* s = std::getenv("PELORIN_BUILD_DIR");
  return s ? s : ".";
}

std::string ScreenshotDir() {
  const std::string dir = BuildDir() + "/screenshots";
  fs::create_directories(dir);
  return dir;
}

std::string Shell(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

bool HaveTool(const std::string& name) { return !Shell("command -v " + name + " 2>/dev/null").empty(); }

bool DropPermissionOverride() {
  __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &head, data) != 0) return false;
  data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
  return syscall(SYS_capset, &head, data) == 0;
}

bool MakeUnreadable(const std::string& hostPath) {
  if (chmod(hostPath.c_str(), 0600) != 0) return false;
  if (geteuid() == 0 ? chown(hostPath.c_str(), 65534, 65534) != 0 : chmod(hostPath.c_str(), 0) != 0) return false;
  if (FILE* probe = fopen(hostPath.c_str(), "rb")) {
    fclose(probe);
    return false;
  }
  return true;
}

}  // namespace testsupport
