// Find-new-files over a generated tree of 100,000 files against a collection of 200 archives
// (scan of the source, reading every archive, the compare), beside the scan of the same tree
// into an archive, both warm: times and the ratio.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchTree.h"
#include "catalogue/NeueDatei_scan.h"
#include "catalogue/Pelorunit_.h"
#include "catalogue/abziehen_logic.h"
#include "platform/system/Drives.h"
#include "platform/system/Paths.h"

namespace {

using namespace benchtree;

// Only archives 0 to 49 with an even top folder number, 25 in all, hold real tree entries; the
// other 175 are padding.
constexpr int kArchives = 200;

}  // namespace

int main() {
  char tmpl[] = "/tmp/pelorin-findnew-bench-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  const std::string root = tmpl;
  const std::string tree = root + "/tree";
  const int folders = MakeTree(tree);
  std::filesystem::create_directories(root + "/archiv");
  const std::string drives = root + "/drives.ini";
  {
    FILE* f = std::fopen(drives.c_str(), "w");
    // Q: maps to the generated tree and R: to the archive folder; the drive table is reloaded
    // after PELORIN_DRIVES is set so both letters resolve.
    std::fprintf(f, "[Host]\nMounts=0\n\n[Q]\nPath=%s\nLabel=BENCH\nType=3\n\n[R]\nPath=%s/archiv\nType=3\n",
                 tree.c_str(), root.c_str());
    std::fclose(f);
  }
  setenv("PELORIN_DRIVES", drives.c_str(), 1);
  ReloadDriveTable();

  // 200 archives: each holds the files of some top folders (half the tree is saved somewhere),
  // padded with entries of other carriers.
  for (int a = 0; a < kArchives; ++a) {
    plr::ArchiveLines l = {plr::HeaderLine("Pelorin", "http://h"), "Source:Q:\\|Changed:1"};
    const AnsiString d = plr::EntryDateText(2003, 3, 24, 9, 5);
    const int t = a % kTop;
    if (a < kTop && t % 2 == 0) {
      // s = -1 stands for the top folder itself, s >= 0 for its subfolder Unter<s>.
      for (int s = -1; s < kSub; ++s) {
        // Reproduces MakeTree's folder numbers, so sizes and names match the files on disk: top
        // folder t is t*100 and its subfolder s is t*100+s+1, e.g. t=2 gives 200 for the top and
        // 201 for Unter0.
        const int seed = t * (kSub + 1) + s + 1;
        const std::string folder = "\\Ordner" + std::to_string(t) + (s >= 0 ? "\\Unter" + std::to_string(s) : "") + "\\";
        l.push_back(folder);
        l.push_back("");
        for (int i = 0; i < kFilesPerFolder; ++i)
          l.push_back(plr::FileEntryLine(FileSize(seed, i), d, FileName(seed, i) + ".jpg"));
        l.push_back("");
      }
    } else {
      // Padding: 100 folders of 20 files under names absent from the tree, adding reading and
      // compare work without ever matching.
      for (int f = 0; f < 100; ++f) {
        l.push_back("\\Anderes" + std::to_string(a) + "\\Teil" + std::to_string(f) + "\\");
        l.push_back("");
        for (int i = 0; i < kFilesPerFolder; ++i)
          l.push_back(plr::FileEntryLine(i * 4711, d, "Bild_" + std::to_string(f) + "_" + std::to_string(i) + ".jpg"));
        l.push_back("");
      }
    }
    l.push_back(plr::EndMarkerLine("http://h"));
    SaveArchiveLines("R:\\CD" + std::to_string(a) + ".plr", l);
  }

  size_t remaining = 0, sourceFiles = 0;
  auto findNew = [&] {
    TAbziehLogic logic;
    logic.ArchiveDir = "R:\\";
    logic.FormShow();
    logic.CheckAll();
    WideString path = u"Q:\\";
    logic.ScanSource(path);
    // The compare runs only when ReadArchives reports success; the counts are taken either way.
    if (logic.ReadArchives()) logic.Compare(TAbziehOptions{});
    remaining = logic.RemainingCount();
    sourceFiles = size_t(logic.SourceCount());
  };
  auto scan = [&] {
    plr::ArchiveLines lines{"PLR-Datei erstellt mit Bench http://x"}, desc;
    TFolderScan s(TScanOptions{}, lines, desc);
    s.ScanFolder(u"Q:\\");
  };
  // Both tasks run once untimed, so the timed runs below find the file system and program caches
  // filled.
  findNew();  // warm the caches
  scan();
  // Best keeps the fastest of three runs.
  const double tFind = Best(3, findNew);
  const double tScan = Best(3, scan);
  std::printf("tree: %d folders, %zu files; %d archives; %zu files not in any archive\n", folders,
              sourceFiles, kArchives, remaining);
  std::printf("find new files: %8.1f ms\n", tFind * 1000);
  std::printf("scan:           %8.1f ms\n", tScan * 1000);
  // A ratio above 1 means finding new files takes longer than scanning the same tree.
  std::printf("ratio:          %8.2f\n", tFind / tScan);
  std::filesystem::remove_all(root);
  return 0;
}
