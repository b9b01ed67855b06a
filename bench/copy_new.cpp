// Find-new-files copying 20,000 small files into one folder (step 4, with its sync at the end)
// through the program's window on a private X server with its window manager (Xvfb, openbox):
// the window is shown, its source scanned and compared by its own handlers, and its "Start"
// copies with the status bar, the repaints and the rounds of messages the user sees. Beside it
// the same copy without the window (the step's work alone), `cp -r` of the same folder and
// `cp -r` followed by `sync -f`, taken in turn: times, files a second over the first and the
// last quarter of the copies, the processor time of the window's copy, the ratios and the
// machine's load.
//   bench_copy_new [rounds, default 3]
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchProgram.h"
#include "bench/BenchTree.h"
#include "catalogue/abziehen_.h"
#include "catalogue/abziehen_logic.h"
#include "controls/tool_edit_.h"
#include "controls/tools_radiobutton.h"
#include "platform/system/Drives.h"
#include "platform/system/Paths.h"
#include "tests/support/XServer.h"

namespace {

constexpr int kFiles = 20000;
using Clock = std::chrono::steady_clock;

void SyncFolder(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (::syncfs(fd) != 0) std::perror("syncfs");
  ::close(fd);
}

void Run(const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::string Load() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

// Files a second over the first and the last quarter, from the progress the step reports.
struct Quarters {
  Clock::time_point start;
  int last = -1;
  double first = 0, fourth = 0;
  void Reset() {
    start = Clock::now();
    last = -1;
    first = fourth = 0;
  }
  void Seen(int percent) {
    if (percent == last) return;
    last = percent;
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    if (percent == 25) first = kFiles / 4 / s;
    else if (percent == 75) start = Clock::now();
    else if (percent == 100) fourth = kFiles / 4 / s;
  }
};

struct Best {
  double t = 1e9, cpu = 0, first = 0, fourth = 0;
  void Take(double time, double c, const Quarters& q) {
    if (time >= t) return;
    t = time;
    cpu = c;
    first = q.first;
    fourth = q.fourth;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  char tmpl[] = "/tmp/pelorin-copynew-bench-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  const std::string root = tmpl;
  const std::string src = root + "/src", dst = root + "/dst";
  std::filesystem::create_directories(src + "/Daten");
  std::filesystem::create_directories(dst);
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

  testsupport::XServer x;
  if (const std::string why = x.Start(); !why.empty()) {
    std::fprintf(stderr, "no X server: %s\n", why.c_str());
    std::filesystem::remove_all(root);
    return 1;
  }
  // The program's parts on the X server; D: the source, E: the target, R: data and archives.
  const std::string base = root + "/program";
  SetUpBenchProgram(base, false);
  std::ofstream(base + "/drives.ini") << "[Host]\nMounts=0\n\n[R]\nPath=" << base << "/r\nType=3\nReady=1\n\n[D]\nPath="
                                      << src << "\n\n[E]\nPath=" << dst << "\n";
  ReloadDriveTable();
  SyncFolder(root);

  auto* form = Application()->CreateForm<TAbziehForm>();
  form->Logic().ArchiveDir = "R:\\ARCHIV\\";
  form->Show();
  form->WaitHostPainted(10000);
  form->starttxt->SetText(WideString(u"D:\\Daten"));
  form->scan1btnClick();
  form->vergleichbtnClick();
  if (form->Logic().RemainingCount() != static_cast<size_t>(kFiles)) {
    std::fprintf(stderr, "the window found %zu of %d files\n", form->Logic().RemainingCount(), kFiles);
    return 1;
  }
  form->RadioButton1->SetChecked(true);
  Quarters q;
  auto shown = form->Logic().Ui.StatusRepaint;
  form->Logic().Ui.StatusRepaint = [&, shown] {
    q.Seen(form->Logic().Progress);
    shown();
  };

  auto window = [&] {
    form->zieltxt->SetText(WideString(u"E:\\Ziel"));
    q.Reset();
    const double cpu0 = CpuSeconds();
    const double t = benchtree::Seconds([&] { form->startbtnClick(); });
    return std::make_pair(t, CpuSeconds() - cpu0);
  };
  auto alone = [&] {
    TAbziehLogic logic;
    logic.ArchiveDir = "R:\\ARCHIV\\";
    logic.FormShow();
    WideString path = u"D:\\Daten";
    logic.ScanSource(path);
    logic.Compare(TAbziehOptions{});
    q.Reset();
    logic.Ui.StatusRepaint = [&] { q.Seen(logic.Progress); };
    WideString ziel = u"E:\\Ziel";
    AnsiString datei;
    const double cpu0 = CpuSeconds();
    const double t = benchtree::Seconds([&] {
      const TAbziehStartResult r = logic.Start(TAbziehAction::Copy, ziel, datei);
      if (r.Done != kFiles) std::fprintf(stderr, "copied %d of %d\n", r.Done, kFiles);
    });
    return std::make_pair(t, CpuSeconds() - cpu0);
  };
  auto clean = [&] {
    std::filesystem::remove_all(dst + "/Ziel");
    std::filesystem::remove_all(dst + "/cp");
    std::filesystem::create_directories(dst + "/Ziel");
    SyncFolder(root);
    ClearPathCache();
  };
  auto count = [&] {
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dst + "/Ziel/DATEN", ec)) n += e.is_regular_file() ? 1 : 0;
    return n;
  };

  const std::string loadBefore = Load();
  Best win, logic;
  double bestCp = 1e9, bestCpSync = 1e9;
  for (int round = 0; round < rounds; ++round) {
    clean();
    const auto [tw, cw] = window();
    if (count() != static_cast<size_t>(kFiles)) std::fprintf(stderr, "the window copied %zu files\n", count());
    win.Take(tw, cw, q);
    clean();
    const auto [tl, cl] = alone();
    logic.Take(tl, cl, q);
    clean();
    bestCp = std::min(bestCp, benchtree::Seconds([&] { Run("cp -r '" + src + "/Daten' '" + dst + "/cp'"); }));
    clean();
    bestCpSync = std::min(bestCpSync, benchtree::Seconds([&] {
      Run("cp -r '" + src + "/Daten' '" + dst + "/cp' && sync -f '" + dst + "/cp'");
    }));
  }
  delete form;
  x.Stop();
  std::printf("%d files of 1-8 KiB into one folder (best of %d, taken in turn; load %s before, %s after)\n", kFiles,
              rounds, loadBefore.c_str(), Load().c_str());
  std::printf("window on Xvfb, copy: %8.3f s  (%.2f s processor; %.0f files/s in the first quarter, %.0f in the last)\n",
              win.t, win.cpu, win.first, win.fourth);
  std::printf("without the window:   %8.3f s  (%.2f s processor; %.0f files/s in the first quarter, %.0f in the last)\n",
              logic.t, logic.cpu, logic.first, logic.fourth);
  std::printf("cp -r:                %8.3f s\n", bestCp);
  std::printf("cp -r && sync -f:     %8.3f s\n", bestCpSync);
  std::printf("window to cp -r:      %8.2f   (without the window %.2f)\n", win.t / bestCp, logic.t / bestCp);
  std::printf("window to cp + sync:  %8.2f   (without the window %.2f)\n", win.t / bestCpSync, logic.t / bestCpSync);
  std::filesystem::remove_all(root);
  return 0;
}
