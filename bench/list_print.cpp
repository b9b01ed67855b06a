// The current-folder listing of 3,000 files through the print window's job: the job written by
// the list printing, rendered into the preview and saved as PDF. Prints time and bytes per page;
// with pdftotext installed, also whether the PDF gives back the file names as text.
// Then a folder of 1,000,000 files shown in the print window as the print command does: the time
// to the first preview page painted, the time to the last page (as the End key shows it), the
// peak memory while the preview is open, the memory after it is closed, and the time the
// window's end takes after that.
//   bench_list_print [files, default 3000] [large folder, default 1000000; 0: none]
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchProgram.h"
#include "catalogue/Pelor_print.h"
#include "controls/tool_bar_.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Paths.h"
#include "printing/Druckerform_.h"
#include "resources/Resources_.h"
#include "services/Utili2_start.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

namespace {

std::vector<TFolderPrintRow> FolderRows(int files) {
  std::vector<TFolderPrintRow> rows;
  rows.reserve(size_t(files));
  for (int i = 0; i < files; ++i) {
    TFolderPrintRow r;
    r.Record.Name = "Urlaubsbild_" + std::to_string(i) + ".jpg";
    r.Record.SetText(i % 5 ? "" : "Am Strand bei Sonnenuntergang");
    r.SizeText = std::to_string(1000 + i * 37);
    r.TimeText = "01.03.2004 14:05";
    rows.push_back(r);
  }
  return rows;
}

double Mb(long kb) { return double(kb) / 1024; }

// The print window over a large folder: built, shown modally (its show renders the job), the
// first page painted, closed; then freed, as the program's end frees it.
void LargeFolder(int files) {
  std::vector<TFolderPrintRow> rows = FolderRows(files);
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";  // peak memory from here
  const long before = StatusKb("VmRSS:");
  auto druck = std::make_unique<TDruck>(nullptr);
  druck->AutoOpen = false;
  const auto t0 = std::chrono::steady_clock::now();
  druck->ResetJob();
  PrintCurrentFolder(*druck, "C:\\Archive\\FOTOS.plr", "?:\\URLAUB\\", "Dateiname|Beschreibung|Gr\xF6\xDF" "e|Zeit|",
                     rows, std::to_string(files) + " Dateien");
  const auto tJob = std::chrono::steady_clock::now();
  double first = 0, last = 0;
  long open = 0, openAfterLast = 0;
  int pages = 0;
  testhooks::PushModalAnswer([&](TModalRequest& req) {
    if (req.Form == druck.get()) {
      testhooks::RenderToBitmap(druck.get());  // the first page, as the window shows it
      first = Seconds(t0, std::chrono::steady_clock::now());
      pages = druck->PP.GetTotalPages();
      open = StatusKb("VmRSS:");
      // The last page, as the End key shows it: drawn from the nearest page start known.
      const auto tLast0 = std::chrono::steady_clock::now();
      druck->PP.SetCurrentPage(pages);
      testhooks::RenderToBitmap(druck.get());
      last = Seconds(tLast0, std::chrono::steady_clock::now());
      openAfterLast = StatusKb("VmRSS:");
    }
    return int(mrOk);
  });
  druck->ShowModal();
  const long peak = StatusKb("VmHWM:");
  const long closed = StatusKb("VmRSS:");
  const auto tEnd0 = std::chrono::steady_clock::now();
  druck.reset();
  const double end = Seconds(tEnd0, std::chrono::steady_clock::now());
  std::printf("\n%d files in the print window, %d pages\n", files, pages);
  std::printf("job lines:          %8.3f s\n", Seconds(t0, tJob));
  std::printf("first page painted: %8.3f s after the command\n", first);
  std::printf("last page painted:  %8.3f s after the first\n", last);
  std::printf("memory above the rows: open %.0f MB (%.0f MB after the last page), peak %.0f MB, after closing %.0f MB\n",
              Mb(open - before), Mb(openAfterLast - before), Mb(peak - before), Mb(closed - before));
  std::printf("window's end:       %8.3f s\n", end);
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 3000;
  const int large = argc > 2 ? std::atoi(argv[2]) : 1000000;
  const std::string base = std::filesystem::temp_directory_path().string() + "/pelorin-bench-print";
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base + "/home");
  setenv("HOME", (base + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (base + "/home/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (base + "/home/.local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (base + "/home/.cache").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  RegisterBuiltinResources();
  LoadToolImages();
  Stil.Images = ToolImages;
  CreateSprachcollector();
  ProgrammInfo.Title = "Pelorin";
  ProgrammInfo.PrintKeepSettings = false;
  std::filesystem::create_directories(base + "/temp");
  ProgrammInfo.TempDir = WinPath(base + "/temp") + "\\";
  testhooks::SetModalHandler(testhooks::AnswerWith(mrOk));

  const std::vector<TFolderPrintRow> rows = FolderRows(files);
  auto druck = std::make_unique<TDruck>(nullptr);
  druck->AutoOpen = false;
  druck->ResetJob();
  auto t0 = std::chrono::steady_clock::now();
  PrintCurrentFolder(*druck, "C:\\Archive\\FOTOS.plr", "?:\\URLAUB\\", "Dateiname|Beschreibung|Gr\xF6\xDF" "e|Zeit|",
                     rows, std::to_string(files) + " Dateien");
  druck->KeptCopy = druck->Job.Lines;  // as showing the window does
  druck->RenderJob();
  auto t1 = std::chrono::steady_clock::now();
  const std::string pdf = base + "/liste.pdf";
  const bool saved = druck->SavePdfTo(WinPath(pdf));
  auto t2 = std::chrono::steady_clock::now();
  const int pages = druck->PP.GetTotalPages();
  const auto bytes = saved ? std::filesystem::file_size(pdf) : 0;
  std::printf("%d files, %d pages\n", files, pages);
  std::printf("render:   %8.3f s (%.1f ms a page)\n", Seconds(t0, t1), Seconds(t0, t1) * 1000 / pages);
  std::printf("save PDF: %8.3f s (%.1f ms a page)%s\n", Seconds(t1, t2), Seconds(t1, t2) * 1000 / pages,
              saved ? "" : "  FAILED");
  std::printf("PDF:      %8.0f KB (%.1f KB a page)\n", double(bytes) / 1024, double(bytes) / 1024 / pages);
  const double store = double(druck->PP.Pages().StreamSize()) / 1024;
  std::printf("pages:    %8.0f KB stored (%.1f KB a page), %d drawn pages kept\n", store, store / pages,
              druck->PP.Pages().DrawnPagesKept());
  if (saved && std::system("command -v pdftotext > /dev/null") == 0) {
    const std::string txt = base + "/liste.txt";
    int found = -1;
    if (std::system(("pdftotext '" + pdf + "' '" + txt + "'").c_str()) == 0) {
      std::ifstream in(txt);
      std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      found = 0;
      for (int i = 0; i < files; ++i) found += all.find("Urlaubsbild_" + std::to_string(i) + ".jpg") != std::string::npos;
    }
    std::printf("pdftotext gives back %d of %d file names\n", found, files);
  }
  druck.reset();
  if (large > 0) LargeFolder(large);
  FreeSprachcollector();
  std::filesystem::remove_all(base);
  return 0;
}
