/*
 * Gives each process its own folder in the system temp directory, named with the process id.
 * InitEnvironment makes it once, points HOME and the XDG folders into it, sets the time zone and
 * the offscreen platform, and removes the folder at exit. ScratchDir calls InitEnvironment first,
 * so a harness that only writes scratch files still gets that environment. WriteScratchHost
 * replaces ScratchDir()/name with the bytes, and WriteScratch returns that file's path through
 * WinPath.
 */
#include "fuzz/support/FuzzSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/system/Paths.h"

namespace fuzz {

void InitEnvironment() {
  static bool done = false;
  if (done) return;
  done = true;
  std::string base = std::filesystem::temp_directory_path().string() + "/pelorin-fuzz-" +
                     std::to_string(getpid());
  std::filesystem::create_directories(base + "/home/run");
  // Replace leaves only the owner's bits (0700), the mode the XDG runtime folder must have.
  std::filesystem::permissions(base + "/home/run", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  auto set = [](const char* k, const std::string& v) { setenv(k, v.c_str(), 1); };
  set("HOME", base + "/home");
  set("XDG_RUNTIME_DIR", base + "/home/run");
  set("XDG_CONFIG_HOME", base + "/home/.config");
  set("XDG_CACHE_HOME", base + "/home/.cache");
  set("XDG_DATA_HOME", base + "/home/.local/share");
  set("TZ", "Europe/Berlin");
  set("QT_QPA_PLATFORM", "offscreen");
  std::filesystem::create_directories(base + "/scratch");
  // The lambda builds the path again from getpid because it captures nothing. The error_code keeps
  // a failed removal from throwing at exit.
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::temp_directory_path().string() + "/pelorin-fuzz-" +
                                    std::to_string(getpid()),
                                ec);
  });
}

const std::string& ScratchDir() {
  InitEnvironment();
  static std::string dir = std::filesystem::temp_directory_path().string() + "/pelorin-fuzz-" +
                           std::to_string(getpid()) + "/scratch";
  return dir;
}

std::string WriteScratchHost(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = ScratchDir() + "/" + name;
  // The file is closed when out leaves scope, so it is complete before the caller uses the path.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  return path;
}

AnsiString WriteScratch(const std::string& name, const uint8_t* data, size_t size) {
  return WinPath(WriteScratchHost(name, data, size));
}

}  // namespace fuzz
