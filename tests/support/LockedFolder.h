#pragma once
// A folder the test has made unreadable (mode 0): its mode back at the end of the test, and
// whether the lock holds for this process at all.
#include <dirent.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/TestSupport.h"

namespace testsupport {

// Gives the folder its mode 0755 back when it goes.
struct Unlock {
  std::string d;
  ~Unlock() { ::chmod(d.c_str(), 0755); }
};

// Whether the locked folder stays shut to this process (false as root with the override kept).
inline bool LockHolds(const std::string& dir) {
  if (!DropPermissionOverride()) return false;
  if (DIR* probe = ::opendir(dir.c_str())) {
    ::closedir(probe);
    return false;
  }
  return true;
}

}  // namespace testsupport
