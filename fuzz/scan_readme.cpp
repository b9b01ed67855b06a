// A folder on a scanned carrier whose description files and containers a stranger made: the
// input, cut at "|||", becomes QMV.DIZ, README.TXT and DATEN.ZIP / DATEN.ARJ beside a few
// plain files, and the folder is scanned as drive Q:.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "catalogue/NeueDatei_scan.h"
#include "fuzz/support/FuzzSupport.h"
#include "platform/classes/Classes.h"
#include "services/Utili2_start.h"
#include "platform/system/Drives.h"
#include "platform/system/Paths.h"

namespace {

const std::string& Carrier() {
  static const std::string dir = [] {
    const std::string d = fuzz::ScratchDir() + "/carrier";
    std::filesystem::create_directories(d + "/SUB");
    const std::string drives = fuzz::ScratchDir() + "/drives.ini";
    FILE* f = std::fopen(drives.c_str(), "w");
    std::fprintf(f, "[Host]\nMounts=0\n\n[Q]\nPath=%s\nLabel=FUZZ\nType=3\n", d.c_str());
    std::fclose(f);
    setenv("PELORIN_DRIVES", drives.c_str(), 1);
    ReloadDriveTable();
    ClearPathCache();
    for (const char* name : {"/A.TXT", "/readme.txt.bak", "/SUB/C.TXT", "/SUB/README.TXT"}) {
      FILE* p = std::fopen((d + name).c_str(), "w");
      std::fputs("x", p);
      std::fclose(p);
    }
    return d;
  }();
  return dir;
}

void Write(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);  // an empty part's data() is null
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = Carrier();
  std::string_view in(reinterpret_cast<const char*>(data), size), part[3];
  for (auto& p : part) {
    const size_t cut = in.find("|||");
    p = in.substr(0, cut);
    in = cut == std::string_view::npos ? std::string_view() : in.substr(cut + 3);
  }
  Write(dir + "/QMV.DIZ", part[0]);
  Write(dir + "/README.TXT", part[1]);
  Write(dir + "/DATEN.ZIP", part[2]);
  Write(dir + "/DATEN.ARJ", part[2]);
  plr::ArchiveLines lines{"PLR-Datei erstellt mit Fuzz http://x"}, desc;
  TFolderScan scan(TScanOptions{}, lines, desc);
  scan.ScanFolder(u"Q:\\");
  ProgrammInfo.LogList.reset();  // the log of one input is not kept for the next
  return 0;
}
