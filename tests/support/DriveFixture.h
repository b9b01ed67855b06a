#pragma once
// Scratch carriers: a drive file that maps letters to scratch folders for one test.
#include <cstdlib>
#include <filesystem>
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

// The scratch drive R: ("DATEN") with its data folder R:\DATA\ and archive folder R:\ARCHIV\;
// returns the folder R: stands for.
inline std::string UseDataDrive() {
  const std::string root = ScratchDir("rdrive");
  std::filesystem::create_directories(root + "/DATA");
  std::filesystem::create_directories(root + "/ARCHIV");
  UseDriveFile(ScratchDir("drives") + "/drives.ini",
               "[Host]\nMounts=0\n\n[R]\nPath=" + root + "\nLabel=DATEN\nType=3\nReady=1\n");
  return root;
}

// Back to the host's own drives.
inline void DropDriveFile() {
  unsetenv("PELORIN_DRIVES");
  ReloadDriveTable();
  ClearPathCache();
}

}  // namespace testsupport
