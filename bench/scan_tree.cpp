// Scan of a generated tree (100,000 files in 5,000 folders) beside find on the same tree (with
// local years and with seconds since 1970), all warm and taken in turn, best of three: times,
// ratios and our peak memory. A second run does the same over a real
// folder given on the command line (default /usr).
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchTree.h"
#include "catalogue/NeueDatei_scan.h"
#include "catalogue/Pelorunit_.h"
#include "platform/system/Drives.h"
#include "platform/system/Paths.h"

namespace {

using namespace benchtree;

void WriteDriveFile(const std::string& drives, const std::string& path) {
  FILE* f = std::fopen(drives.c_str(), "w");
  std::fprintf(f, "[Host]\nMounts=0\n\n[Q]\nPath=%s\nLabel=BENCH\nType=3\n", path.c_str());
  std::fclose(f);
  setenv("PELORIN_DRIVES", drives.c_str(), 1);
  ReloadDriveTable();
  ClearPathCache();
}

struct Figures {
  double find = 0, findEpoch = 0, scan = 0;
  size_t lines = 0, files = 0, folders = 0;
};

// Scan of drive Q: and find over the host folder dir, both warm, best of runs.
Figures Compare(const std::string& dir, int runs) {
  Figures r;
  auto scan = [&] {
    plr::ArchiveLines lines{"PLR-Datei erstellt mit Bench http://x"}, desc;
    TScanOptions o;  // *.*, descriptions "Readme.txt", zip and ARJ on
    TFolderScan s(o, lines, desc);
    s.ScanFolder(u"Q:\\");
    r.lines = lines.size();
    r.files = s.FileCount();
    r.folders = s.FolderCount();
  };
  const std::string findCmd = "find '" + dir + "' -printf '%s %TY %p\\n' > /dev/null";
  auto find = [&] {
    if (std::system(findCmd.c_str()) != 0) std::fprintf(stderr, "find failed\n");
  };
  // The same walk printing the time as seconds since 1970: no local time conversion at all.
  const std::string epochCmd = "find '" + dir + "' -printf '%p %s %T@\\n' > /dev/null";
  auto findEpoch = [&] {
    if (std::system(epochCmd.c_str()) != 0) std::fprintf(stderr, "find failed\n");
  };
  find();  // warm the caches
  scan();
  // The three in turn, best of each: a change of the machine's load between them then touches
  // all three alike.
  r.find = r.findEpoch = r.scan = 1e9;
  for (int i = 0; i < runs; ++i) {
    r.find = std::min(r.find, Seconds(find));
    r.findEpoch = std::min(r.findEpoch, Seconds(findEpoch));
    r.scan = std::min(r.scan, Seconds(scan));
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string real = argc > 1 ? argv[1] : "/usr";
  char tmpl[] = "/tmp/pelorin-scan-bench-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  const std::string root = tmpl;
  const std::string tree = root + "/tree";
  const int folders = MakeTree(tree, [](int i) {
    return std::string(i % 4 == 0 ? ".txt" : i % 4 == 1 ? ".jpg" : i % 4 == 2 ? ".doc" : ".dat");
  });
  const std::string drives = root + "/drives.ini";
  WriteDriveFile(drives, tree);
  const Figures gen = Compare(tree, 3);

  plr::ArchiveLines lines{"PLR-Datei erstellt mit Bench http://x"}, desc;
  TFolderScan s(TScanOptions{}, lines, desc);
  s.ScanFolder(u"Q:\\");
  const double tSave = Seconds([&] { SaveArchiveLines(WinPath(root + "/bench.plr"), lines); });

  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("tree: %d folders, %zu files, %zu archive lines\n", folders, gen.files, gen.lines);
  std::printf("find %%TY:     %8.1f ms\n", gen.find * 1000);
  std::printf("find %%T@:     %8.1f ms\n", gen.findEpoch * 1000);
  std::printf("scan:         %8.1f ms\n", gen.scan * 1000);
  std::printf("ratio:        %8.2f to %%TY, %.2f to %%T@ (goal <= 1.5)\n", gen.scan / gen.find,
              gen.scan / gen.findEpoch);
  std::printf("save:         %8.1f ms\n", tSave * 1000);
  std::printf("peak memory:  %8.1f MiB\n", ru.ru_maxrss / 1024.0);

  WriteDriveFile(drives, real);
  const Figures host = Compare(real, 3);
  std::printf("%s: %zu folders, %zu files, %zu archive lines\n", real.c_str(), host.folders,
              host.files, host.lines);
  std::printf("find %%TY:     %8.1f ms\n", host.find * 1000);
  std::printf("find %%T@:     %8.1f ms\n", host.findEpoch * 1000);
  std::printf("scan:         %8.1f ms\n", host.scan * 1000);
  std::printf("ratio:        %8.2f to %%TY, %.2f to %%T@ (goal <= 1.2 to %%T@)\n",
              host.scan / host.find, host.scan / host.findEpoch);
  std::filesystem::remove_all(root);
  return 0;
}
