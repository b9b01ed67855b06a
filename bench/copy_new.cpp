// Find-new-files copying 20,000 small files into one folder (step 4, with its sync at the end),
// beside `cp -r` of the same folder and `cp -r` followed by `sync -f`: times, files a second
// over the first and the last quarter of the copies, and the ratios.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchTree.h"
#include "catalogue/abziehen_logic.h"
#include "platform/system/Drives.h"
#include "platform/system/Paths.h"

namespace {

using namespace benchtree;

constexpr int kFiles = 20000;

void SyncFolder(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (::syncfs(fd) != 0) std::perror("syncfs");
  ::close(fd);
}

void Run(const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/pelorin-copynew-bench-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  const std::string root = tmpl;
  const std::string src = root + "/src", dst = root + "/dst";
  std::filesystem::create_directories(src + "/Daten");
  std::filesystem::create_directories(dst);
  std::filesystem::create_directories(root + "/archiv");
  std::vector<char> bytes(8192);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = src + "/Daten/Datei_" + std::to_string(i) + ".txt";
    const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 1;
    const size_t size = 1024 + static_cast<size_t>(i * 977) % 7000;
    if (::write(fd, bytes.data(), size) != static_cast<ssize_t>(size)) std::perror("write");
    ::close(fd);
  }
  const std::string drives = root + "/drives.ini";
  {
    FILE* f = std::fopen(drives.c_str(), "w");
    std::fprintf(f, "[Host]\nMounts=0\n\n[D]\nPath=%s\n\n[E]\nPath=%s\n\n[S]\nPath=%s/archiv\n", src.c_str(),
                 dst.c_str(), root.c_str());
    std::fclose(f);
  }
  setenv("PELORIN_DRIVES", drives.c_str(), 1);
  ReloadDriveTable();
  SyncFolder(root);

  double firstRate = 0, lastRate = 0;
  auto ours = [&] {
    TAbziehLogic logic;
    logic.ArchiveDir = "S:\\";
    logic.FormShow();
    WideString path = u"D:\\Daten";
    logic.ScanSource(path);
    logic.Compare(TAbziehOptions{});
    // Files a second over the first and the last quarter of the copies.
    using clock = std::chrono::steady_clock;
    clock::time_point quarterStart = clock::now();
    int lastPercent = 0;
    logic.Ui.StatusRepaint = [&] {
      if (logic.Progress == lastPercent) return;
      lastPercent = logic.Progress;
      if (lastPercent == 25) {
        firstRate = kFiles / 4 / std::chrono::duration<double>(clock::now() - quarterStart).count();
      } else if (lastPercent == 75) {
        quarterStart = clock::now();
      } else if (lastPercent == 100) {
        lastRate = kFiles / 4 / std::chrono::duration<double>(clock::now() - quarterStart).count();
      }
    };
    WideString ziel = u"E:\\Ziel";
    AnsiString datei;
    const double t = Seconds([&] {
      const TAbziehStartResult r = logic.Start(TAbziehAction::Copy, ziel, datei);
      if (r.Done != kFiles) std::fprintf(stderr, "copied %d of %d\n", r.Done, kFiles);
    });
    return t;
  };
  auto clean = [&] {
    std::filesystem::remove_all(dst + "/Ziel");
    std::filesystem::remove_all(dst + "/cp");
    std::filesystem::create_directories(dst + "/Ziel");
    SyncFolder(root);
    ClearPathCache();
  };

  double bestOurs = 1e9, bestCp = 1e9, bestCpSync = 1e9, rate1 = 0, rate4 = 0;
  for (int round = 0; round < 3; ++round) {
    clean();
    const double t = ours();
    if (t < bestOurs) {
      bestOurs = t;
      rate1 = firstRate;
      rate4 = lastRate;
    }
    clean();
    bestCp = std::min(bestCp, Seconds([&] { Run("cp -r '" + src + "/Daten' '" + dst + "/cp'"); }));
    clean();
    bestCpSync = std::min(bestCpSync, Seconds([&] {
      Run("cp -r '" + src + "/Daten' '" + dst + "/cp' && sync -f '" + dst + "/cp'");
    }));
  }
  std::printf("%d files of 1-8 KiB into one folder (best of 3, taken in turn)\n", kFiles);
  std::printf("find new files, copy: %8.3f s  (%.0f files/s in the first quarter, %.0f in the last)\n", bestOurs,
              rate1, rate4);
  std::printf("cp -r:                %8.3f s\n", bestCp);
  std::printf("cp -r && sync -f:     %8.3f s\n", bestCpSync);
  std::printf("ratio to cp -r:       %8.2f\n", bestOurs / bestCp);
  std::printf("ratio to cp + sync:   %8.2f\n", bestOurs / bestCpSync);
  std::filesystem::remove_all(root);
  return 0;
}
