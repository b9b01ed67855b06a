// The current-folder listing of 3,000 files through the print window's job: the job written by
// the list printing, rendered into the preview and saved as PDF. Prints time and bytes per page;
// with pdftotext installed, also whether the PDF gives back the file names as text.
//   bench_list_print [files, default 3000]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 3000;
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

  std::vector<TFolderPrintRow> rows;
  for (int i = 0; i < files; ++i) {
    TFolderPrintRow r;
    r.Record.Name = "Urlaubsbild_" + std::to_string(i) + ".jpg";
    r.Record.SetText(i % 5 ? "" : "Am Strand bei Sonnenuntergang");
    r.SizeText = std::to_string(1000 + i * 37);
    r.TimeText = "01.03.2004 14:05";
    rows.push_back(r);
  }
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
  FreeSprachcollector();
  std::filesystem::remove_all(base);
  return 0;
}
