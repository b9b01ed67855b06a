// A folder listing of 100 pages laid out by the print interpreter and saved as PDF: time of the
// layout and of the save, size of the file, each per page. The texts stay text in the PDF, with
// embedded font subsets.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/gui/QtApp.h"
#include "platform/system/Paths.h"
#include "printing/Druckerform_job.h"
#include "printing/druck_pdf_.h"
#include "printing/druck_preview_.h"

namespace {

double Seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The lines of a current-folder listing as the catalogue writes them.
TDruckJob& Listing(TDruckJob& job, int rows) {
  job.Lines = {A("°KS1_0_Pelorin      Verzeichnis"), A("°KS1_1_"), A("°KS1_2_"),
               A("°ÜPLR-Datei: C:\\Archive\\FOTOS.plr"), "Verzeichnis: ?:\\URLAUB\\", A("°H10"),
               A("°T0,37,30,-13,20"), A("Dateiname|Beschreibung|Größe|Zeit|")};
  for (int k = 0; k < rows; ++k)
    job.Lines.push_back("Urlaub_" + std::to_string(2000 + k) + "_Strand.jpg|" + A("Am Meer, Grüße ") +
                        std::to_string(k % 97) + "|" + std::to_string(1024 + 37 * k) + "|01.03.2004 14:" +
                        std::to_string(10 + k % 50));
  job.Lines.push_back("");
  job.Lines.push_back(std::to_string(rows) + " Dateien");
  return job;
}

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  EnsureGuiApplication();
  char tmpl[] = "/tmp/pelorin-pdf-bench-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl, pdf = dir + "/liste.pdf";

  // About 47 rows a page: 4,690 rows give the 100 pages.
  TDruckJob job;
  Listing(job, 4690);
  TPrintPreview pp;
  double layout = 1e9, save = 1e9;
  for (int run = 0; run < 3; ++run) {
    layout = std::min(layout, Seconds([&] {
                        TPreviewPages pages(pp);
                        job.RunScript(pages);
                        pages.EndDoc();
                      }));
    AnsiString err;
    save = std::min(save, Seconds([&] {
                      if (!SaveAsPDF(pp, WinPath(pdf), &err)) std::fprintf(stderr, "save failed: %s\n", err.c_str());
                    }));
  }
  const int pages = pp.GetTotalPages();
  const double size = double(std::filesystem::file_size(pdf));
  std::printf("pages: %d\n", pages);
  std::printf("layout: %.3f s (%.2f ms a page)\n", layout, layout * 1000 / pages);
  std::printf("PDF save: %.3f s (%.2f ms a page)\n", save, save * 1000 / pages);
  std::printf("PDF size: %.0f KB (%.1f KB a page)\n", size / 1024, size / 1024 / pages);
  std::fflush(stdout);
  std::system(("pdffonts '" + pdf + "' 2>/dev/null").c_str());
  std::filesystem::remove_all(dir);
  return 0;
}
