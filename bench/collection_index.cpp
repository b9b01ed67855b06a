// Loads and saves collection indexes of 1,000 and 10,000 archives in 200 categories through
// the ini file (text in memory, no disk), and the same save written key by key through
// TIniFile2 for comparison; prints the times and the ratios 10,000 : 1,000.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "catalogue/Pelor_collection.h"
#include "services/tool_inifile_.h"

namespace {

constexpr int kCategories = 200;

AnsiString CategoryList() {
  AnsiString s;
  for (int i = 0; i < kCategories; ++i) s += "Kategorie " + std::to_string(i) + "#";
  return s;
}

// An ini text with the settings sections in front and the index of n archives behind.
std::string IniText(int n) {
  TArchiveCollection c;
  c.SetCategories(CategoryList());
  for (int i = 0; i < n; ++i) {
    TDatinf& e = c.AddEntry("Archiv " + std::to_string(i), "Kategorie " + std::to_string(i % kCategories));
    if (i % 7 == 0) {
      e.Ort = 1;
      e.Orttext = "Regal " + std::to_string(i % 13);
      e.Seit = "2004";
    }
  }
  TIniFile2 ini("");
  ini.WriteString("Einstellungen", "CDDateiPfad", "C:\\ARCHIV\\");
  ini.WriteString("Anzeigen", "Datum", "1");
  c.Save(ini);
  return ini.Lines()->Text();
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

struct Times {
  double load = 0, save = 0, saveKeyByKey = 0;
  size_t entries = 0;
};

// Best of a few runs each.
Times Measure(int n, int runs) {
  const std::string text = IniText(n);
  Times best{1e9, 1e9, 1e9, 0};
  for (int r = 0; r < runs; ++r) {
    TIniFile2 ini("");
    ini.Lines()->SetText(text);
    TArchiveCollection c;
    auto t0 = std::chrono::steady_clock::now();
    c.Load(ini);
    auto t1 = std::chrono::steady_clock::now();
    c.Save(ini);
    auto t2 = std::chrono::steady_clock::now();
    best.load = std::min(best.load, Seconds(t0, t1));
    best.save = std::min(best.save, Seconds(t1, t2));
    best.entries = c.Index().size();
    if (ini.Lines()->Text() != text) std::printf("save of %d entries changed the file\n", n);
  }
  for (int r = 0; r < 9; ++r) {
    TIniFile2 ini("");
    ini.Lines()->SetText(text);
    TArchiveCollection c;
    c.Load(ini);
    auto t0 = std::chrono::steady_clock::now();
    c.SaveKeyByKey(ini);
    auto t1 = std::chrono::steady_clock::now();
    best.saveKeyByKey = std::min(best.saveKeyByKey, Seconds(t0, t1));
    if (ini.Lines()->Text() != text) std::printf("key-by-key save of %d entries changed the file\n", n);
  }
  return best;
}

}  // namespace

int main() {
  const Times small = Measure(1000, 15);
  const Times large = Measure(10000, 15);
  std::printf("entries      load [ms]   save [ms]   save key by key [ms]\n");
  for (const Times* t : {&small, &large})
    std::printf("%7zu  %10.2f  %10.2f  %14.2f\n", t->entries, t->load * 1000, t->save * 1000, t->saveKeyByKey * 1000);
  std::printf("ratio 10,000 : 1,000   load %.1f   save %.1f   save key by key %.1f\n", large.load / small.load,
              large.save / small.save, large.saveKeyByKey / small.saveKeyByKey);
  return 0;
}
