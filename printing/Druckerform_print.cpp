// Printing the preview's pages: the print dialog chooses range and copies; every copy is one
// printer document of the chosen pages, played from the page store onto Printer()'s canvas.
// The wait window shows the progress and its "&Abbruch" ends the run after the current page.
#include <algorithm>
#include <memory>
#include <vector>

#include "controls/WartenForm_.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Printers.h"
#include "printing/Druckerform_.h"
#include "printing/druck_Diagramm_.h"
#include "printing/druck_paperview_.h"
#include "printing/druck_paper_.h"
#include "services/Utili2_log.h"
#include "services/Utili2_start.h"
#include "services/tools_msgbox.h"
#include "services/tools_translate.h"

namespace {

// The preview's paper and an orientation into the printer settings.
void WritePrinterOptions(TPrintPreview& pp, TPrinter& printer, TPrinterOrientation o) {
  const int w = ConvertUnits(pp.PaperWidth(), kScreenPixelsPerInch, pp.Units(), mmLoMetric);
  const int h = ConvertUnits(pp.PaperHeight(), kScreenPixelsPerInch, pp.Units(), mmLoMetric);
  const TPaperType t = PaperTypeOf(pp);
  printer.SetPaper(t == pCustom ? kPaperCustom : PaperSizeInfo(t).ID, std::min(w, h), std::max(w, h));
  printer.SetOrientation(o);
}

// The pages the print dialog chose, in printing order: the range, the current page or the
// typed list; of those the odd or even page numbers; the last first when asked.
std::vector<int> ChosenPages(const TPrintDialog& dlg, int count, int current) {
  std::vector<TPageRange> ranges{{1, count}};
  if (dlg.PrintRange == prSelection) {
    current = std::clamp(current, 1, count);
    ranges = {{current, current}};
  } else if (dlg.PrintRange == prPageNums) {
    ranges = dlg.PageRanges;
    if (ranges.empty()) ranges = {{dlg.FromPage, dlg.ToPage}};
  }
  std::vector<int> pages;
  // Only pages that exist: a range past the end adds none.
  for (const TPageRange& r : ranges)
    for (int n = std::max(r.From, 1), to = std::min(r.To, count); n <= to; ++n)
      if (dlg.PageSet == psAllPages || (n % 2 == 1) == (dlg.PageSet == psOddPages)) pages.push_back(n);
  if (dlg.Reverse) std::reverse(pages.begin(), pages.end());
  return pages;
}

// The pages of the store as one printer document. progress(page, done, total) is asked
// before and after each page and answers false to stop. False when the run was not complete
// (stopped, or the printer refused); the printer's job is then aborted.
bool PrintPages(TPrintPreview& pp, TPrinter& printer, const std::vector<int>& pages,
                const std::function<bool(int, int, int)>& progress) {
  const int total = int(pages.size());
  if (total <= 0) return false;
  printer.SetCopies(1);
  printer.BeginDoc();
  int done = 0;
  bool complete = false;
  try {
    const bool portraitPrinter = printer.Orientation() == poPortrait;
    const int offX = printer.PhysicalOffsetX(), offY = printer.PhysicalOffsetY();
    const TRect sheet{-offX, -offY, printer.PhysicalWidth() - offX, printer.PhysicalHeight() - offY};
    for (const int n : pages) {
      if (!progress(n, done, total)) break;
      const TMetafile* page = pp.GetPage(n);
      if (page) {
        const bool landscape = page->Width() > page->Height();
        TMetafilePlayOptions o;
        o.Grey = (pp.Grayscale() & gsPrint) != 0;
        // A page across the sheet (landscape on portrait, portrait on landscape) is turned a
        // quarter, never stretched.
        o.Rotate = landscape == portraitPrinter ? 1 : 0;
        page->Play(*printer.Canvas(), sheet, o);
      }
      ++done;
      if (!progress(n, done, total)) break;
      if (done < total) printer.NewPage();
    }
    complete = done == total;
  } catch (...) {
    printer.Abort();
    throw;
  }
  if (complete) {
    printer.EndDoc();
  } else {
    printer.Abort();
  }
  return complete;
}

}  // namespace

void TDruck::ReadPrinterOptions(bool orientation) {
  TPrinter& p = *Printer();
  if (orientation) StartOrientation = p.Orientation();
  if (PP.State() == 0) {
    const int w = ConvertUnits(p.PaperWidth(), kScreenPixelsPerInch, mmLoMetric, PP.Units());
    const int h = ConvertUnits(p.PaperHeight(), kScreenPixelsPerInch, mmLoMetric, PP.Units());
    const TPrinterOrientation shown = PP.Orientation();
    PP.SetPaperSize(w, h);
    PP.SetOrientation(orientation ? p.Orientation() : shown);
  }
  PP.UpdateAnnotation();
  if (PreviewView) PreviewView->Invalidate();
}

void TDruck::PrinterSetupClick() {
  TPrinter& printer = *Printer();
  if (!printer.HasPrinters()) {
    const WideString text = W("Es ist kein Drucker installiert.");
    if (ShowInfo) ShowInfo(text);
    else ShowInfoMessage(text);
    return;
  }
  WritePrinterOptions(PP, printer, StartOrientation);
  TPrinterSetupDialog dlg(this);
  if (!dlg.Execute()) return;
  ReadPrinterOptions(true);
  RenderJob();
}

void TDruck::DruckenbtnClick() {
  if (printing_ || busy_) return;
  int count = PP.GetTotalPages();
  if (count <= 0) return;
  TPrinter& printer = *Printer();
  auto inform = [this](const WideString& text) {
    if (ShowInfo) ShowInfo(text);
    else ShowInfoMessage(text);
  };
  if (!printer.HasPrinters()) {
    inform(W("Es ist kein Drucker installiert."));
    return;
  }
  const TPrinterOrientation written = PP.Orientation();
  WritePrinterOptions(PP, printer, written);
  // The colour the window prints in; the dialog keeps it where the queue chosen prints colour.
  printer.SetColor(!DiaSW);

  TPrintDialog dlg(this);
  dlg.Options = poPageNums | poSelection | poWarning;
  dlg.MinPage = 1;
  dlg.MaxPage = count;
  dlg.FromPage = 1;
  dlg.ToPage = count;
  dlg.Collate = true;
  dlg.Copies = 1;
  // Printed into a file: proposed where the PDFs are saved.
  if (const WideString folder = PdfFolder(); !folder.empty()) dlg.PrintFileName = folder + u"print.pdf";
  const int paperW = printer.PaperWidth(), paperH = printer.PaperHeight();
  std::unique_ptr<TWartenForm> ownWait;
  TWartenForm* wait = WaitWindow(ownWait);
  // A spooler slow to answer "Drucken": the wait window shows meanwhile.
  dlg.OnSpoolerWait = [wait](bool waiting) {
    if (waiting) wait->Start(TranslateText(u"Warten auf den Druckdienst..."), wmNone, false);
    else wait->Stop();
  };
  if (!dlg.Execute()) {
    if (dlg.SpoolerSilent) {
      LogLine(AnsiString("Drucken: ") + kSpoolerSilent, 0);
      inform(AnsiToWide(kSpoolerSilent));
    }
    return;
  }
  // Another orientation or paper chosen in the dialog: the pages are laid out again for it,
  // and the preview shows them; the choice holds for the next renderings too.
  const bool turned = printer.Orientation() != written;
  if (turned || printer.PaperWidth() != paperW || printer.PaperHeight() != paperH) {
    ReadPrinterOptions(turned);
    RenderJob();
    count = PP.GetTotalPages();
    if (count <= 0) return;
  }

  const std::vector<int> chosen = ChosenPages(dlg, count, PP.CurrentPage());
  if (chosen.empty()) {
    inform(W("Keine der gewählten Seiten ist vorhanden."));
    return;
  }
  // Collated: the pages once per copy, each copy a document of its own; else one document
  // with each page as often as there are copies.
  const int copies = std::max(1, dlg.Copies);
  const int runs = dlg.Collate ? copies : 1;
  std::vector<int> run;
  for (const int n : chosen) run.insert(run.end(), size_t(dlg.Collate ? 1 : copies), n);

  // "Print to file" in the dialog: the chosen pages and copies go into that PDF file through
  // the program's own PDF output; no printer gets paper.
  if (dlg.PrintToFile) {
    if (dlg.PrintFileName.empty()) return;
    LogLine("Drucken in Datei", 0);
    std::vector<int> pages;
    for (int r = 0; r < runs; ++r) pages.insert(pages.end(), run.begin(), run.end());
    SavePdfTo(dlg.PrintFileName, &pages);
    return;
  }

  LogLine("Drucken", 0);
  printing_ = true;
  wait->StartPercent(TranslateText(u"Seiten werden gedruckt..."), true);
  printer.Title = ProgrammInfo.Title;
  auto progress = [&](int page, int done, int total) {
    if (!wait->Running()) return false;
    const int percent = (100 * done + total / 2) / total;
    wait->SetPercent(percent);
    if (OnPrintProgress) OnPrintProgress(page, percent);
    return wait->Running();
  };
  try {
    for (int c = 0; c < runs; ++c)
      if (!PrintPages(PP, printer, run, progress)) break;
  } catch (const EPrinter& e) {
    LogLine("Drucken: " + e.Message, 0);
    wait->Stop();
    printing_ = false;
    inform(AnsiToWide(e.Message));
    return;
  } catch (...) {
    wait->Stop();
    printing_ = false;
    throw;
  }
  wait->Stop();
  printing_ = false;
}
