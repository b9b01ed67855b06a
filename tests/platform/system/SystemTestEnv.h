#pragma once
// Gives a test program a private HOME, XDG folders and TZ when the runner did not set them,
// before anything in the program reads them.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace systemtestenv {
inline bool Prepare() {
  if (std::getenv("PELORIN_BUILD_DIR")) return true;
  char buf[PATH_MAX] = {};
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string exe = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "/tmp/pelorin-test";
  std::string home = exe + ".home";
  mkdir(home.c_str(), 0700);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  return true;
}
inline const bool prepared = Prepare();
}  // namespace systemtestenv
