// The search over all archives against `LC_ALL=C grep -F -i -c` on the same files, warm: a
// generated archive folder (folder headers, entries, descriptions), a term that is nowhere, a
// term with some hundred hits and a mask term.
//   bench_search [archives, default 150]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "catalogue/Pelorunit_.h"
#include "catalogue/SuchText_search.h"
#include "platform/system/Paths.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

const char* kWords[] = {"Urlaub", "Fotos", "Musik", "Texte", "Briefe", "Rechnung", "Bild", "Lied",
                        "Sommer", "Winter", "Familie", "Arbeit", "Projekt", "Sicherung", "Daten", "Notiz"};

// One archive of about `lines` lines: folders of 20-60 entries, descriptions for every 10th file.
void WriteArchive(const std::string& path, int lines, std::mt19937& rng, int n) {
  plr::ArchiveLines l = {plr::HeaderLine("Pelorin", "http://h"),
                         "Source:D:\\|Changed:1|Label:CD" + std::to_string(n)};
  std::vector<std::string> described;
  int folder = 0;
  std::uniform_int_distribution<int> per(20, 60), word(0, 15), size(0, 9999999);
  while (int(l.size()) < lines * 9 / 10) {
    std::string f = "\\" + std::string(kWords[word(rng)]) + " " + std::to_string(folder++) + "\\" +
                    kWords[word(rng)] + "\\";
    l.push_back(f);
    l.push_back("");
    int entries = per(rng);
    for (int e = 0; e < entries; ++e) {
      std::string name = std::string(kWords[word(rng)]) + "_" + std::to_string(e) + (e % 3 ? ".jpg" : ".txt");
      l.push_back(plr::FileEntryLine(size(rng), "24.03.2003 09:05", name));
      if (e % 10 == 0) described.push_back(f + name);
    }
    l.push_back("");
  }
  l.push_back(plr::EndMarkerLine("http://h"));
  for (const auto& key : described) {
    l.push_back(key);
    l.push_back(std::string(" ") + kWords[word(rng)] + " am See mit der " + kWords[word(rng)]);
  }
  std::ofstream(path, std::ios::binary) << JoinArchiveLines(l);
}

double Grep(const std::string& dir, const std::string& term) {
  std::string cmd = "cd '" + dir + "' && LC_ALL=C grep -F -i -c '" + term + "' *.plr > /dev/null";
  auto t0 = std::chrono::steady_clock::now();
  if (std::system(cmd.c_str()) < 0) std::printf("grep failed\n");
  return Seconds(t0, std::chrono::steady_clock::now());
}

}  // namespace

int main(int argc, char** argv) {
  int archives = argc > 1 ? std::atoi(argv[1]) : 150;
  std::string dir = std::filesystem::temp_directory_path().string() + "/pelorin-bench-search";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> lines(30000, 60000);
  uintmax_t bytes = 0;
  for (int i = 0; i < archives; ++i) {
    std::string p = dir + "/CD" + std::to_string(i) + ".plr";
    WriteArchive(p, lines(rng), rng, i);
    bytes += std::filesystem::file_size(p);
  }
  std::printf("%d archives, %.0f MB\n", archives, double(bytes) / 1e6);
  const AnsiString winDir = WinPath(dir) + "\\";
  struct Case {
    const char* name;
    const char* term;
    const char* grepTerm;
  } cases[] = {{"nowhere", "ZQXJWVUTS", "ZQXJWVUTS"},
               {"some hits", "ARBEIT_57.TXT", "ARBEIT_57.TXT"},
               {"mask", "*.JPG", ".JPG"}};
  std::printf("%-10s %10s %10s %7s %7s\n", "term", "ours (s)", "grep (s)", "ratio", "hits");
  for (const Case& c : cases) {
    double best = 1e9, bestGrep = 1e9;
    int hits = 0;
    for (int r = 0; r < 5; ++r) {
      TSuchSearch s;
      auto t0 = std::chrono::steady_clock::now();
      TSuchResult res = s.Search(winDir, c.term, 0);
      best = std::min(best, Seconds(t0, std::chrono::steady_clock::now()));
      hits = res.Counter + 1;
      bestGrep = std::min(bestGrep, Grep(dir, c.grepTerm));
    }
    std::printf("%-10s %10.3f %10.3f %7.2f %7d\n", c.name, best, bestGrep, best / bestGrep, hits);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
