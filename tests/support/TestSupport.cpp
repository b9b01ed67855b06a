#include "tests/support/TestSupport.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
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

}  // namespace testsupport
