// The layer's own stores that a user or another program may have edited: the registry file
// and the drive file.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/FuzzSupport.h"
#include "platform/system/Drives.h"
#include "platform/system/Paths.h"
#include "platform/system/Registry.h"
#include "platform/text/Exceptions.h"

namespace {

void Walk(TRegistry& reg, const AnsiString& key, int depth) {
  if (depth > 6 || !reg.OpenKeyReadOnly(key)) return;
  for (const auto& v : reg.GetValueNames()) {
    try {
      switch (reg.GetDataType(v)) {
        case rdInteger:
          (void)reg.ReadInteger(v);
          break;
        case rdBinary: {
          char buf[64];
          (void)reg.ReadBinaryData(v, buf, int(sizeof buf));
          break;
        }
        default:
          (void)reg.ReadString(v);
      }
    } catch (const Exception&) {
    }
  }
  std::vector<AnsiString> subs = reg.GetKeyNames();
  for (const auto& s : subs) Walk(reg, key + "\\" + s, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  // The same bytes serve as both files: each reader takes what it understands.
  std::string reg = fuzz::WriteScratchHost("registry.ini", data, size);
  SetRegistryDesktopMirror(false);
  SetRegistryFile(reg);
  ReloadRegistry();
  {
    TRegistry r;
    Walk(r, "\\", 0);
    r.CloseKey();
    r.RootKey = HKEY_CLASSES_ROOT;
    Walk(r, "\\", 0);
  }
  std::string drives = fuzz::WriteScratchHost("drives.ini", data, size);
  setenv("PELORIN_DRIVES", drives.c_str(), 1);
  ReloadDriveTable();
  const std::string& scratch = fuzz::ScratchDir();
  for (const auto& d : DriveTable()) {
    std::string root(1, d.Letter);
    root += ":\\";
    (void)GetDriveTypeA(root.c_str());
    // Names are looked up only below the scratch folder: elsewhere (/tmp of a shared machine) a
    // folder may be the mount of a hanging driver.
    const bool inside = d.Root.compare(0, scratch.size(), scratch) == 0;
    (void)HostPath(inside ? root + "A\\..\\B" : root);
  }
  return 0;
}
