// The running program's save of a collection of 10,000 archives in 12 categories: how long a
// change holds the main thread (the copy of the settings, the window's keys and the collection
// taken and handed to the background thread) and how long the write takes there (the ini file
// read afresh, the copy filled in, the safe save). Beside it the host's `dd conv=fsync` writes the
// same bytes to a file of the same folder; the ratios are the main thread's hold and the background
// write to dd's time. Exits 1 when a change held the main thread longer than 50 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/Pelor_collection.h"
#include "catalogue/Pelor_save.h"
#include "catalogue/einstell_settings.h"
#include "platform/system/Paths.h"
#include "services/tool_inifile_.h"

namespace {

constexpr int kArchives = 10000;
constexpr int kCategories = 12;
constexpr int kChanges = 21;

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  const std::string dir = (std::filesystem::temp_directory_path() / "pelorin-bench-save").string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string host = dir + "/Pelorin.ini";
  {
    std::ofstream f(host, std::ios::binary);
    f << "[FensterMainform]\r\nLinks=60\r\nVonOben=40\r\nBreite=800\r\nHoehe=600\r\n\r\n"
         "[Suchen]\r\nSuchtext=Urlaub\r\n\r\n";
  }

  TArchiveCollection collection;
  AnsiString categories;
  for (int c = 0; c < kCategories; ++c) categories += "Kategorie" + std::to_string(c) + "#";
  collection.SetCategories(categories + "Neu#");
  for (int i = 0; i < kArchives; ++i) {
    TDatinf& e = collection.AddEntry("Archiv " + std::to_string(i), "Kategorie" + std::to_string(i % kCategories));
    if (i % 7 == 0) {
      e.Ort = 1;
      e.Orttext = "Regal " + std::to_string(i % 13);
      e.Seit = "2004";
    }
  }
  TEinstellungen settings;
  settings.CDDateiPfad = "C:\\ARCHIV\\";
  TMainSettings main;

  TCollectionSaver saver;
  saver.FileName = WinPath(host);
  // The copy the main window takes.
  saver.Take = [&]() { return KeptStateFill(settings, main, collection); };
  // The first write lays the whole index into the file.
  saver.Changed();
  saver.Flush();
  saver.Wait();

  std::vector<double> hold, write;
  for (int n = 0; n < kChanges; ++n) {
    // A category renamed back and forth: every entry of it changes.
    const AnsiString from = n % 2 ? "Umbenannt" : "Kategorie3", to = n % 2 ? "Kategorie3" : "Umbenannt";
    collection.ReplaceCategory(from, to);
    collection.RecategorizeEntries(from, to);
    main.SortierSpalte = n % 4;
    const auto t0 = Clock::now();
    saver.Changed();
    saver.Flush();
    const auto t1 = Clock::now();
    saver.Wait();
    const auto t2 = Clock::now();
    hold.push_back(Ms(t0, t1));
    write.push_back(Ms(t1, t2));
  }
  const auto bytes = std::filesystem::file_size(host);

  // The host's tool: the same bytes written and synced.
  std::vector<double> dd;
  const std::string cmd = "dd if='" + host + "' of='" + dir + "/dd.ini' bs=1M conv=fsync status=none";
  for (int n = 0; n < kChanges; ++n) {
    const auto t0 = Clock::now();
    if (std::system(cmd.c_str()) != 0) std::printf("dd failed\n");
    dd.push_back(Ms(t0, Clock::now()));
  }

  std::printf("collection save: %d archives in %d categories, ini file %.0f KB, %d changes\n", kArchives,
              kCategories, bytes / 1024.0, kChanges);
  std::printf("  main thread held: median %.1f ms, worst %.1f ms (goal at most 50 ms)\n", Median(hold),
              *std::max_element(hold.begin(), hold.end()));
  std::printf("  read, fill and safe save on the background thread: median %.1f ms, worst %.1f ms\n", Median(write),
              *std::max_element(write.begin(), write.end()));
  std::printf("  dd conv=fsync of the same bytes: median %.1f ms\n", Median(dd));
  std::printf("  ratio main thread / dd: %.2f, background write / dd: %.2f\n", Median(hold) / Median(dd),
              Median(write) / Median(dd));
  std::filesystem::remove_all(dir);
  return *std::max_element(hold.begin(), hold.end()) <= 50 ? 0 : 1;
}
