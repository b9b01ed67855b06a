// The search over all archives against `LC_ALL=C grep -F -i -c` on the same files, warm: a
// generated archive folder (folder headers, entries, descriptions), a term that is nowhere, a
// term with some hundred hits and a mask term; then 100 archives of 50,000 names with six hits
// each (five in names, one of them described, and one in the description of another file).
//   bench_search [archives, default 150] [case to run alone, e.g. "six"] [runs, default 9]
// PELORIN_BENCH_KEEP=1 keeps the files, and a later run of a "six" case alone takes them again.
#include <algorithm>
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

// 100 archives of `names` file names each; six hits of "Zaunkoenig" per archive.
void WriteSixHitArchive(const std::string& path, int names, std::mt19937& rng, int n) {
  std::string text = JoinArchiveLines({plr::HeaderLine("Pelorin", "http://h"),
                                       "Source:D:\\|Changed:1|Label:SIX" + std::to_string(n)});
  std::uniform_int_distribution<int> per(20, 60), word(0, 15), size(0, 9999999), at(0, names - 1);
  std::vector<int> hitAt;
  for (int k = 0; k < 5; ++k) hitAt.push_back(k * (names / 5) + at(rng) % (names / 5 - 1));
  const int describedHit = hitAt[1], describedText = hitAt[2] + 1;
  std::vector<std::string> keys;
  std::string describedTextKey;
  int written = 0, folder = 0;
  size_t next = 0;
  while (written < names) {
    std::string f = "\\" + std::string(kWords[word(rng)]) + " " + std::to_string(folder++) + "\\" +
                    kWords[word(rng)] + "\\";
    text += f + "\r\n\r\n";
    for (int e = per(rng); e > 0 && written < names; --e, ++written) {
      std::string name = std::string(kWords[word(rng)]) + "_" + std::to_string(written) + (e % 3 ? ".jpg" : ".txt");
      if (next < hitAt.size() && written == hitAt[next]) {
        name = "Zaunkoenig_" + std::to_string(written) + ".jpg";
        if (written >= describedHit && keys.empty()) keys.push_back(AnsiUpperCase(f + name));
        ++next;
      }
      if (written == describedText) describedTextKey = AnsiUpperCase(f + name);
      text += plr::FileEntryLine(size(rng), "24.03.2003 09:05", name) + "\r\n";
      if (written % 10 == 0 && written != describedText) keys.push_back(AnsiUpperCase(f + name));
    }
    text += "\r\n";
  }
  text += plr::EndMarkerLine("http://h") + "\r\n";
  for (const auto& key : keys)
    text += key + "\r\n " + kWords[word(rng)] + " am See mit der " + kWords[word(rng)] + "\r\n";
  if (!describedTextKey.empty()) text += describedTextKey + "\r\n Nest eines Zaunkoenigs\r\n";
  std::ofstream(path, std::ios::binary) << text;
}

// grep's counts go to a file: with its output on /dev/null GNU grep reads each file only up to
// its first match (as -q does), so it would not count the hits the search has to list.
double Grep(const std::string& dir, const std::string& term, const char* out) {
  std::string cmd = "cd '" + dir + "' && LC_ALL=C grep -F -i -c '" + term + "' *.plr > " + out;
  auto t0 = std::chrono::steady_clock::now();
  if (std::system(cmd.c_str()) < 0) std::printf("grep failed\n");
  return Seconds(t0, std::chrono::steady_clock::now());
}

}  // namespace

int main(int argc, char** argv) {
  int archives = argc > 1 ? std::atoi(argv[1]) : 150;
  const std::string only = argc > 2 ? argv[2] : "";
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
  const std::string base = std::filesystem::temp_directory_path().string() + "/pelorin-bench-search";
  std::string dir = base + "/cd";
  struct Case {
    const char* name;
    const char* term;
    const char* grepTerm;
  };
  struct Figure {
    double ratio = 0, firstMatchRatio = 0;
    int hits = 0;
  };
  const std::string counts = "'" + base + "/grep-counts.txt'";
  auto run = [&](const Case& c) {
    if (!only.empty() && only != c.name) return Figure{};
    const AnsiString winDir = WinPath(dir) + "\\";
    double best = 1e9, bestGrep = 1e9, bestFirst = 1e9;
    int hits = 0;
    for (int r = 0; r < runs; ++r) {
      TSuchSearch s;
      auto t0 = std::chrono::steady_clock::now();
      TSuchResult res = s.Search(winDir, c.term, 0);
      best = std::min(best, Seconds(t0, std::chrono::steady_clock::now()));
      hits = res.Counter + 1;
      bestGrep = std::min(bestGrep, Grep(dir, c.grepTerm, counts.c_str()));
      bestFirst = std::min(bestFirst, Grep(dir, c.grepTerm, "/dev/null"));
    }
    std::printf("%-10s %10.3f %10.3f %7.2f %7d %12.3f %7.2f\n", c.name, best, bestGrep, best / bestGrep, hits, bestFirst,
                best / bestFirst);
    return Figure{best / bestGrep, best / bestFirst, hits};
  };

  std::mt19937 rng(7);
  if (only.starts_with("six")) archives = 0;  // the six-hit folder alone
  if (archives > 0) std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::uniform_int_distribution<int> lines(30000, 60000);
  uintmax_t bytes = 0;
  for (int i = 0; i < archives; ++i) {
    std::string p = dir + "/CD" + std::to_string(i) + ".plr";
    WriteArchive(p, lines(rng), rng, i);
    bytes += std::filesystem::file_size(p);
  }
  // The new files are written back before the runs, so that the write-back does not share them.
  if (std::system("sync") != 0) std::printf("sync failed\n");
  std::printf("%d archives, %.0f MB\n", archives, double(bytes) / 1e6);
  std::printf("%-10s %10s %10s %7s %7s %12s %7s\n", "term", "ours (s)", "grep (s)", "ratio", "hits", "1st match (s)",
              "ratio");
  const Figure nowhere = run({"nowhere", "ZQXJWVUTS", "ZQXJWVUTS"});
  const Figure some = run({"some", "ARBEIT_57.TXT", "ARBEIT_57.TXT"});
  run({"mask", "*.JPG", ".JPG"});

  dir = base + "/six";
  const bool reuse = std::getenv("PELORIN_BENCH_KEEP") && std::filesystem::exists(dir + "/SIX99.plr");
  if (!reuse) std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  bytes = 0;
  for (int i = 0; i < 100; ++i) {
    if (reuse) {
      bytes += std::filesystem::file_size(dir + "/SIX" + std::to_string(i) + ".plr");
      continue;
    }
    std::string p = dir + "/SIX" + std::to_string(i) + ".plr";
    WriteSixHitArchive(p, 50000, rng, i);
    bytes += std::filesystem::file_size(p);
  }
  if (!reuse && std::system("sync") != 0) std::printf("sync failed\n");
  std::printf("100 archives of 50,000 names, %.0f MB\n", double(bytes) / 1e6);
  const Figure six = run({"six", "zaunkoenig", "zaunkoenig"});
  const Figure sixNowhere = run({"six-none", "ZQXJWVUTS", "ZQXJWVUTS"});
  if (only.empty()) {
    std::printf("ratio to grep: found nowhere %.2f / %.2f, with hits %.2f (%d hits) / %.2f (%d hits)\n",
                nowhere.ratio, sixNowhere.ratio, some.ratio, some.hits, six.ratio, six.hits);
    std::printf("ratio to grep reading each file up to its first match: with hits %.2f / %.2f\n",
                some.firstMatchRatio, six.firstMatchRatio);
  }
  if (!std::getenv("PELORIN_BENCH_KEEP")) std::filesystem::remove_all(base);
  return 0;
}
