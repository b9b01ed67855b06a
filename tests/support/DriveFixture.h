#pragma once
// Scratch carriers: a drive file that maps letters to scratch folders for one test.
#include <cstdlib>
#include <string>

#include "platform/system/Drives.h"
#include "platform/system/Paths.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

// Writes the drive file and lets the drive table and the path cache see it.
inline void UseDriveFile(const std::string& path, const std::string& text) {
  WriteBytes(path, text);
  setenv("PELORIN_DRIVES", path.c_str(), 1);
  ReloadDriveTable();
  ClearPathCache();
}

// Back to the host's own drives.
inline void DropDriveFile() {
  unsetenv("PELORIN_DRIVES");
  ReloadDriveTable();
  ClearPathCache();
}

}  // namespace testsupport
