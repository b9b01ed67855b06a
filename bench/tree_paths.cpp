// Builds folder trees of 100,000 to 1,000,000 folders through AddPath, with the paths given
// in code order, case-blind order (as a scan lists them), reverse order and shuffled; prints
// the time per folder and the ratio 1,000,000 : 100,000 for each order (about 10 is linear).
// Beside it, as a reference for what the memory alone costs at each size: every path and
// every parent path put into one hash map.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "listview/tool_view_.h"

namespace {

// Three levels; the case of the first two changes, so case-blind and code order differ.
std::vector<WideString> Paths(int n) {
  std::vector<WideString> out;
  out.reserve(static_cast<size_t>(n));
  char buf[64];
  for (int i = 0; i < n; ++i) {
    int a = i % 100, b = (i / 100) % 100;
    std::snprintf(buf, sizeof buf, "%cild%02d\\%cahr%02d\\Ordner %07d", a % 3 ? 'B' : 'b', a, b % 2 ? 'J' : 'j',
                  b, i);
    out.push_back(AnsiToWide(buf));
  }
  return out;
}

WideString Lower(WideString s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return s;
}

double Build(const std::vector<WideString>& paths, size_t& rows) {
  Tmylistview view(nullptr);
  view.PathSeparator = u'\\';
  auto t0 = std::chrono::steady_clock::now();
  for (const WideString& p : paths) view.AddPath(p);
  rows = view.RowList().size();  // reading the list places every row
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(t1 - t0).count();
}

double Reference(const std::vector<WideString>& paths) {
  auto t0 = std::chrono::steady_clock::now();
  std::unordered_map<WideString, size_t> seen;
  for (const WideString& p : paths)
    for (size_t k = p.find(u'\\'); ; k = p.find(u'\\', k + 1)) {
      seen.emplace(p.substr(0, k), seen.size());
      if (k == WideString::npos) break;
    }
  auto t1 = std::chrono::steady_clock::now();
  if (seen.empty()) std::printf("nothing seen\n");
  return std::chrono::duration<double>(t1 - t0).count();
}

}  // namespace

// An argument limits the run to the orders whose name begins with it.
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  const char* names[] = {"code order", "case-blind", "reverse", "shuffled"};
  const int sizes[] = {100000, 300000, 1000000};
  std::printf("%-12s %9s %10s %12s %14s %7s\n", "order", "folders", "time [s]", "per row [us]", "reference [s]",
              "ratio");
  for (int o = 0; o < 4; ++o) {
    if (std::string(names[o]).rfind(only, 0) != 0) continue;
    double first = 0, last = 0;
    for (int n : sizes) {
      std::vector<WideString> paths = Paths(n);
      if (o == 0) std::sort(paths.begin(), paths.end());
      if (o == 1)
        std::sort(paths.begin(), paths.end(), [](const WideString& x, const WideString& y) { return Lower(x) < Lower(y); });
      if (o == 2) std::sort(paths.rbegin(), paths.rend());
      if (o == 3) std::shuffle(paths.begin(), paths.end(), std::mt19937(42));
      size_t rows = 0;
      double best = 1e9, ref = 1e9;
      for (int run = 0; run < 3; ++run) {
        best = std::min(best, Build(paths, rows));
        ref = std::min(ref, Reference(paths));
      }
      std::printf("%-12s %9zu %10.3f %12.3f %14.3f %7.2f\n", names[o], rows, best,
                  best * 1e6 / static_cast<double>(rows), ref, best / ref);
      if (n == sizes[0]) first = best;
      last = best;
    }
    std::printf("%-12s ratio 1,000,000 : 100,000 = %.1f\n", names[o], last / first);
  }
  return 0;
}
