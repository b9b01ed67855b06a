// Test helper: prints the drive table of a fresh process, one "L<TAB>root" line per letter.
// An argument names the folder of the disk links (by-uuid, by-label) to read instead of the host's.
#include <cstdio>

#include "platform/system/Drives.h"
#include "platform/system/Process.h"

int main(int argc, char** argv) {
  InitProcess(argc, argv, "pelorintest");
  if (argc > 1) {
    DriveDeviceSource source;
    source.DiskLinks = argv[1];
    SetDriveDeviceSource(source);
  }
  for (const DriveEntry& d : DriveTable()) std::printf("%c\t%s\n", d.Letter, d.Root.c_str());
  return 0;
}
