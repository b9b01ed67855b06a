// Entering and sorting a folder of 100,000 and 1,000,000 files in the main window (offscreen):
// an archive of one such folder is opened, the folder entered from the top folder's list (to the
// painted list), then sorted by size, by date, by description and by name descending with header
// clicks. Beside it `sort` sorts the same names (upper-cased byte order, LC_ALL=C sort -f), the
// same descriptions (sort -f) and the same sizes and dates (sort -n); the ratios are printed, the
// memory the entered folder holds a row and the page faults while entering.
//   bench_folder_list [small files, default 100000] [large files, default 1000000] [sorted] [described]
//                     [wait] [x] [rounds]
// With "sorted" the names stand in name order in the archive, else in a shuffled order; with
// "described" every file has a description of one line, else none has one. With "wait" the
// program's wait window is made as at the program's start, so entering and the header clicks
// show it; with "x" the windows are on the X server of DISPLAY (its window manager maps them)
// instead of offscreen: "x" beside "x wait" gives what the wait window costs. With "rounds" the
// folder is then left for its parent and entered again four times, with the resident memory
// after each leave and each entry beside the memory before the first entry.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "bench/BenchProgram.h"
#include "catalogue/Pelor_.h"
#include "catalogue/Pelorunit_.h"
#include "controls/WartenForm_.h"
#include "controls/tool_bar_.h"
#include "listview/tool_view_.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Drives.h"
#include "platform/system/Paths.h"
#include "resources/Resources_.h"
#include "services/Utili2_start.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Entry {
  std::string name;
  int64_t size;
  int y, mo, d, h, mi;
  std::string text;  // the description, or empty
};

// Names of mixed case and kind as a photo library, a mail store or a cache holds them.
std::vector<Entry> MakeEntries(size_t n, bool sorted, bool described) {
  const char* stems[] = {"IMG_", "img_", "Brief an ", "DSC", "mail.", "Cache-", "Rechnung ", "notiz"};
  const char* exts[] = {".JPG", ".jpg", ".doc", ".eml", ".txt", ".bin", ".pdf", ".Mp3"};
  const char* words[] = {"Urlaub", "urlaub", "Brief", "Rechnung", "Bild", "Notiz", "Sicherung", "Entwurf"};
  std::mt19937_64 rnd(63);
  std::vector<Entry> v(n);
  for (size_t i = 0; i < n; ++i) {
    Entry& e = v[i];
    e.name = std::string(stems[rnd() % 8]) + std::to_string(rnd() % 100000000) + "_" + std::to_string(i) + exts[rnd() % 8];
    e.size = static_cast<int64_t>(rnd() % 5000000000ULL);
    e.y = 1995 + int(rnd() % 30);
    e.mo = 1 + int(rnd() % 12);
    e.d = 1 + int(rnd() % 28);
    e.h = int(rnd() % 24);
    e.mi = int(rnd() % 60);
    if (described)
      e.text = std::string(words[rnd() % 8]) + " " + std::to_string(rnd() % 100000) + " " + words[rnd() % 8];
  }
  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  if (sorted)
    std::sort(v.begin(), v.end(), [&](const Entry& a, const Entry& b) { return upper(a.name) < upper(b.name); });
  return v;
}

size_t WriteArchive(const std::string& path, const std::vector<Entry>& entries) {
  plr::ArchiveLines l = {plr::HeaderLine("Pelorin", "http://h"), "Source:D:\\|Changed:1", "\\", ""};
  const AnsiString d = plr::EntryDateText(2003, 3, 24, 9, 5);
  l.push_back(plr::FolderEntryLine(d, "GROSS"));
  l.push_back("");
  l.push_back("\\GROSS\\");
  l.push_back("");
  l.push_back(plr::FolderEntryLine(d, ".."));
  for (const Entry& e : entries)
    l.push_back(plr::FileEntryLine(e.size, plr::EntryDateText(e.y, e.mo, e.d, e.h, e.mi), e.name));
  l.push_back("");
  l.push_back(plr::EndMarkerLine("http://h"));
  for (const Entry& e : entries)
    if (!e.text.empty()) {
      l.push_back(plr::DescriptionKey("\\GROSS\\" + e.name));
      l.push_back(plr::DescriptionTextLine(e.text));
    }
  std::string bytes = JoinArchiveLines(l);
  std::ofstream(path, std::ios::binary) << bytes;
  return bytes.size();
}

// Wall time and processor time: on a loaded machine the processor time compares better.
struct Time {
  double wall = 0, cpu = 0;
};

double OwnCpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double ChildCpu() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long OwnFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt + u.ru_majflt;
}

Time RunSort(const std::string& command) {
  const auto t0 = Clock::now();
  const double c0 = ChildCpu();
  if (std::system(command.c_str()) != 0) std::printf("failed: %s\n", command.c_str());
  return {Seconds(t0, Clock::now()), ChildCpu() - c0};
}

template <class Fn>
Time Timed(Fn fn) {
  const auto t0 = Clock::now();
  const double c0 = OwnCpu();
  fn();
  return {Seconds(t0, Clock::now()), OwnCpu() - c0};
}

struct Figures {
  size_t files = 0;
  Time enter, bySize, byDate, byText, byNameDown;
  Time refNames, refSizes, refDates, refTexts;
  double bytesPerRow = 0;
  long enterFaults = 0;  // page faults while entering
  Time waitMin{1e9, 1e9}, waitMax;  // the wait window's start and stop over the shown folder
  bool ok = true;
  long rssBefore = 0;                          // KiB, the archive's top folder shown
  std::vector<long> rssLeft, rssEntered;       // KiB, per round
};

bool rounds = false;

Figures Run(const std::string& root, const char* title, size_t n, bool sorted, bool described) {
  Figures f;
  f.files = n;
  const std::vector<Entry> entries = MakeEntries(n, sorted, described);
  WriteArchive(root + "/ARCHIV/" + title + ".plr", entries);
  {
    std::ofstream names(root + "/names.txt", std::ios::binary), sizes(root + "/sizes.txt", std::ios::binary),
        dates(root + "/dates.txt", std::ios::binary), texts(root + "/texts.txt", std::ios::binary);
    char buf[32];
    for (const Entry& e : entries) {
      names << e.name << '\n';
      sizes << e.size << '\n';
      std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d\n", e.y, e.mo, e.d, e.h, e.mi);
      dates << buf;
      texts << e.text << (e.text.empty() ? "\n" : "  \n");  // the cell's summary ends in two blanks
    }
  }
  ClearPathCache();
  auto* w = new TMainform(Application());
  w->AfterConstruction();
  w->Show();
  w->WaitHostPainted(10000);
  if (!w->OpenArchive(AnsiString("R:\\ARCHIV\\") + title + ".plr")) f.ok = false;
  w->RefreshView();
  testhooks::RenderToBitmap(w);
  Tmylistview* list = w->list;
  const long before = StatusKb("VmRSS:");
  // Into the folder as a double click on its row does it.
  bool shot = false;
  const long faults0 = OwnFaults();
  f.enter = Timed([&] {
    list->SetItemIndex(0);
    for (int i = 0; i < list->GetCount(); ++i)
      if (list->RowList()[size_t(i)]->CaptionText() == u"GROSS") list->SetItemIndex(i);
    w->ListDblClick();
    shot = testhooks::RenderToBitmap(w) != nullptr;
  });
  f.enterFaults = OwnFaults() - faults0;
  if (!shot || list->GetCount() != int(n) + 1) f.ok = false;
  f.bytesPerRow = double(StatusKb("VmRSS:") - before) * 1024 / double(n);

  auto click = [&](int column) {
    return Timed([&] {
      list->HeaderClick(column);
      testhooks::RenderToBitmap(w);
    });
  };
  f.bySize = click(kColSize);
  f.byDate = click(kColDate);
  f.byText = click(kColText);
  click(kColName);  // ascending again, then the timed descending click
  f.byNameDown = click(kColName);
  // The wait window alone, as entering starts and stops it, ten times over the shown folder.
  for (int i = 0; WartenForm && i < 10; ++i) {
    const Time t = Timed([] {
      WartenForm->Start(AnsiString("Verzeichnis einlesen..."), wmCount, false);
      WartenForm->Stop();
    });
    f.waitMin = {std::min(f.waitMin.wall, t.wall), std::min(f.waitMin.cpu, t.cpu)};
    f.waitMax = {std::max(f.waitMax.wall, t.wall), std::max(f.waitMax.cpu, t.cpu)};
    for (int k = 0; k < 5; ++k) {  // the window manager's unmap and the main window's repaint
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      Application()->ProcessMessages();
    }
  }
  f.rssBefore = before;
  auto enterLarge = [&] {
    for (int i = 0; i < list->GetCount(); ++i)
      if (list->RowList()[size_t(i)]->CaptionText() == u"GROSS") list->SetItemIndex(i);
    w->ListDblClick();
    testhooks::RenderToBitmap(w);
  };
  for (int round = 0; rounds && round < 4; ++round) {
    list->SetItemIndex(0);  // ".."
    w->ListDblClick();
    testhooks::RenderToBitmap(w);
    f.rssLeft.push_back(StatusKb("VmRSS:"));
    enterLarge();
    f.rssEntered.push_back(StatusKb("VmRSS:"));
  }
  delete w;

  const std::string dir = root;
  auto best = [](auto fn) {
    Time b{1e9, 1e9};
    for (int i = 0; i < 3; ++i) {
      const Time t = fn();
      b = {std::min(b.wall, t.wall), std::min(b.cpu, t.cpu)};
    }
    return b;
  };
  f.refNames = best([&] { return RunSort("LC_ALL=C sort -f -r " + dir + "/names.txt > " + dir + "/out.txt"); });
  f.refSizes = best([&] { return RunSort("LC_ALL=C sort -n " + dir + "/sizes.txt > " + dir + "/out.txt"); });
  f.refDates = best([&] { return RunSort("LC_ALL=C sort -n " + dir + "/dates.txt > " + dir + "/out.txt"); });
  f.refTexts = best([&] { return RunSort("LC_ALL=C sort -f " + dir + "/texts.txt > " + dir + "/out.txt"); });
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t small = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const size_t large = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000000;
  bool sorted = false, described = false, wait = false, x = false;
  for (int i = 3; i < argc; ++i) {
    sorted = sorted || std::string(argv[i]) == "sorted";
    described = described || std::string(argv[i]) == "described";
    wait = wait || std::string(argv[i]) == "wait";
    x = x || std::string(argv[i]) == "x";
    rounds = rounds || std::string(argv[i]) == "rounds";
  }
  const std::string base = std::filesystem::temp_directory_path().string() + "/pelorin-bench-folder-" + std::to_string(getpid());
  SetUpBenchProgram(base, !x);
  if (wait) {
    Application()->CreateForm<TWartenForm>();
    if (Application()->MainForm() == WartenForm) Application()->SetMainForm(nullptr);
  }

  Run(base + "/r", "WARM", 5000, sorted, described);  // fonts, images and caches loaded once
  std::printf("names in %s order, %s, %s, %s\n", sorted ? "name" : "shuffled",
              described ? "every file described" : "no descriptions", wait ? "wait window" : "no wait window",
              x ? "on the X server" : "offscreen");
  std::printf("%-9s %-4s %8s %8s %8s %8s %8s | %8s %8s %8s %8s | %6s %6s %6s %6s | %8s\n", "files", "time", "enter",
              "size", "date", "text", "name-", "sort -f", "sort -n", "dates", "texts", "size", "date", "text", "name",
              "B/row");
  for (size_t n : {small, large}) {
    const Figures f = Run(base + "/r", n == small ? "KLEIN" : "GROSS", n, sorted, described);
    if (!f.ok) std::printf("run of %zu files failed\n", n);
    for (bool cpu : {false, true}) {
      auto t = [cpu](const Time& x) { return cpu ? x.cpu : x.wall; };
      std::printf("%-9zu %-4s %8.3f %8.3f %8.3f %8.3f %8.3f | %8.3f %8.3f %8.3f %8.3f | %6.2f %6.2f %6.2f %6.2f | %8.0f\n",
                  n, cpu ? "cpu" : "wall", t(f.enter), t(f.bySize), t(f.byDate), t(f.byText), t(f.byNameDown),
                  t(f.refNames), t(f.refSizes), t(f.refDates), t(f.refTexts), t(f.bySize) / t(f.refSizes),
                  t(f.byDate) / t(f.refDates), t(f.byText) / t(f.refTexts), t(f.byNameDown) / t(f.refNames),
                  f.bytesPerRow);
    }
    if (!f.rssLeft.empty()) {
      std::printf("%-9zu resident MB, top folder shown %.0f; per round left / entered:", n, double(f.rssBefore) / 1024);
      for (size_t r = 0; r < f.rssLeft.size(); ++r)
        std::printf(" %.0f / %.0f", double(f.rssLeft[r]) / 1024, double(f.rssEntered[r]) / 1024);
      std::printf("\n");
    }
    std::printf("%-9zu page faults while entering: %ld (%.2f a row)\n", n, f.enterFaults,
                double(f.enterFaults) / double(n));
    if (wait)
      std::printf("%-9zu wait window start and stop: %.1f-%.1f ms wall, %.1f-%.1f ms cpu\n", n, f.waitMin.wall * 1e3,
                  f.waitMax.wall * 1e3, f.waitMin.cpu * 1e3, f.waitMax.cpu * 1e3);
  }
  std::printf("ratios: our sort by size, date, description, name (descending) to sort -n / sort -n / sort -f / "
              "sort -f -r\n");
  delete WartenForm;
  FreeSprachcollector();
  std::filesystem::remove_all(base);
  return 0;
}
