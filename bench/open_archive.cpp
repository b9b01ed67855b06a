// Opening a large archive in the main window (offscreen): from the collection entry to the
// painted folder tree and file list, for archives of 100,000 and 1,000,000 lines with folder
// names in mixed case as the scan writes them. Prints time, peak memory above the start and
// the growth ratios, and the time the window then takes to close (tree, list and lines freed).
//   bench_open_archive [small lines, default 100000] [large lines, default 1000000]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchProgram.h"
#include "catalogue/Pelor_.h"
#include "catalogue/Pelorunit_.h"
#include "controls/tool_bar_.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Drives.h"
#include "platform/system/Paths.h"
#include "resources/Resources_.h"
#include "services/Utili2_start.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

namespace {

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Folders of 2-3 levels with names of mixed case ("Bilder 12", "bilder 13", "BILDER_7"), in
// the case-blind order the scan writes, each with a handful of files.
size_t WriteArchive(const std::string& path, size_t lines) {
  const char* stems[] = {"Bilder", "bilder", "BILDER", "Musik", "musik", "Texte", "TEXTE", "daten"};
  plr::ArchiveLines l = {plr::HeaderLine("Pelorin", "http://h"), "Source:D:\\|Changed:1", "\\", ""};
  const AnsiString d = plr::EntryDateText(2003, 3, 24, 9, 5);
  std::vector<std::string> top;
  for (int i = 0; i < 200; ++i) top.push_back(std::string(stems[i % 8]) + " " + std::to_string(i));
  for (const auto& t : top) l.push_back(plr::FolderEntryLine(d, t));
  l.push_back("");
  for (size_t f = 0; l.size() < lines; ++f) {
    const std::string& t = top[f % top.size()];
    std::string folder = "\\" + t + "\\" + stems[(f / 7) % 8] + "_" + std::to_string(f) + "\\";
    l.push_back(folder);
    l.push_back("");
    l.push_back(plr::FolderEntryLine(d, ".."));
    for (int k = 0; k < 8; ++k)
      l.push_back(plr::FileEntryLine(1000 * k + f, d, "Datei " + std::to_string(k) + ".jpg"));
    l.push_back("");
  }
  l.push_back(plr::EndMarkerLine("http://h"));
  std::string bytes = JoinArchiveLines(l);
  std::ofstream(path, std::ios::binary) << bytes;
  return bytes.size();
}

struct Figures {
  double seconds;
  long peakKb;
  size_t bytes;
  double closeSeconds;
};

Figures Open(const std::string& root, const char* title, size_t lines) {
  const size_t bytes = WriteArchive(root + "/ARCHIV/" + title + ".plr", lines);
  ClearPathCache();
  auto* w = new TMainform(Application());
  w->AfterConstruction();
  w->Show();
  const long before = StatusKb("VmRSS:");
  ResetPeak();
  auto t0 = std::chrono::steady_clock::now();
  bool ok = w->OpenArchive(AnsiString("R:\\ARCHIV\\") + title + ".plr");
  auto shot = testhooks::RenderToBitmap(w);  // the painted tree and list
  auto t1 = std::chrono::steady_clock::now();
  const long peak = StatusKb("VmHWM:") - before;
  if (!ok || !shot) std::printf("opening %s failed\n", title);
  const auto t2 = std::chrono::steady_clock::now();
  delete w;
  return {Seconds(t0, t1), peak, bytes, Seconds(t2, std::chrono::steady_clock::now())};
}

}  // namespace

int main(int argc, char** argv) {
  const size_t small = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const size_t large = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000000;
  const std::string base = std::filesystem::temp_directory_path().string() + "/pelorin-bench-open";
  SetUpBenchProgram(base);

  Open(base + "/r", "WARM", 20000);  // fonts, images and caches loaded once
  Figures a = Open(base + "/r", "KLEIN", small);
  Figures b = Open(base + "/r", "GROSS", large);
  std::printf("%-10s %10s %10s %12s %10s %10s\n", "lines", "time (s)", "MB file", "peak MB", "peak/file",
              "close (s)");
  for (auto [n, f] : {std::pair{small, a}, std::pair{large, b}})
    std::printf("%-10zu %10.3f %10.1f %12.1f %10.2f %10.3f\n", n, f.seconds, double(f.bytes) / 1e6,
                double(f.peakKb) / 1024, double(f.peakKb) * 1024 / double(f.bytes), f.closeSeconds);
  std::printf("growth ratio %zu -> %zu lines: time %.2f (linear: %.1f)\n", small, large, b.seconds / a.seconds,
              double(large) / double(small));
  FreeSprachcollector();
  std::filesystem::remove_all(base);
  return 0;
}
