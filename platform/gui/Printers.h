#pragma once
// The printer: documents for the system's printers (CUPS) or, under the test hook, for a PDF
// file. One program-wide object, reached through Printer(). Between BeginDoc and EndDoc its
// Canvas draws on the current page in device pixels; the canvas origin is the top-left corner
// of the printable area, as on a printer device context. Paper sizes are given in 0.1 mm;
// any size goes straight to the device, no printer form is needed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/gui/Graphics.h"

PELORIN_EXCEPTION(EPrinter, Exception);

enum TPrinterOrientation : uint8_t { poPortrait, poLandscape };
// Printing on both sides: off, turned over the long edge, turned over the short edge.
enum TPrinterDuplex : uint8_t { pdSimplex, pdLongEdge, pdShortEdge };
// Options of the spooler job by name and value ("number-up", "2"), passed on as given.
using TPrinterJobOptions = std::vector<std::pair<AnsiString, AnsiString>>;

// Paper id of a size of its own.
constexpr int kPaperCustom = 256;
constexpr int kPaperA4 = 9;

class TPrinter {
 public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // ---- printers
  // Names of the installed printers (read again on every call); empty when there is none.
  // A name the 1252 strings cannot hold shows "?" there; PrinterNamesW has it whole, and the
  // spooler always gets the whole name. A queue's instance reads "queue/instance".
  TStrings* Printers();
  std::vector<WideString> PrinterNamesW();
  bool HasPrinters() { return Printers()->Count() > 0; }
  // Index into Printers: the chosen printer, else (none chosen, or the one chosen is gone) the
  // default one, else the first; -1 when there is none.
  int PrinterIndex();
  // -1 chooses the default printer. Ignored while printing; EPrinter for an index outside
  // the list.
  void SetPrinterIndex(int index);
  AnsiString PrinterName();
  WideString PrinterNameW();
  // A printer by name, also one that is no longer installed: BeginDoc then fails and no
  // other printer gets the document. Ignored while printing.
  void SetPrinterName(const AnsiString& name);
  void SetPrinterNameW(const WideString& name);

  // ---- settings (ignored while printing)
  TPrinterOrientation Orientation() const { return orientation_; }
  void SetOrientation(TPrinterOrientation o);
  int Copies() const { return copies_; }
  void SetCopies(int n);  // at least 1
  bool Collate() const { return collate_; }
  void SetCollate(bool on);
  TPrinterDuplex Duplex() const { return duplex_; }
  void SetDuplex(TPrinterDuplex d);
  // The printer whose sides Duplex holds as the user chose them; empty: none chosen yet (a
  // dialog then shows the queue's own default).
  const WideString& SidesChosenOn() const { return sidesChosenOn_; }
  void SetSidesChosenOn(const WideString& name) { sidesChosenOn_ = name; }
  // Colour (true) or shades of grey; the job asks the queue for the same.
  bool Color() const { return color_; }
  void SetColor(bool on);
  const TPrinterJobOptions& JobOptions() const { return jobOptions_; }
  void SetJobOptions(TPrinterJobOptions options);
  // Paper: the paper id (kPaperCustom for a size of its own) and the size in 0.1 mm in
  // portrait order (width <= height). Sides are clamped to 1..32767.
  int PaperId() const { return paperId_; }
  int PaperWidth() const { return paperW_; }
  int PaperHeight() const { return paperH_; }
  void SetPaper(int id, int width, int height);
  // The spooler title of the next document.
  AnsiString Title;

  // ---- geometry, in the current orientation
  int XDPI();
  int YDPI();
  // Printable area in device pixels.
  int PageWidth();
  int PageHeight();
  // Whole sheet in device pixels and the printable area's offset on it.
  int PhysicalWidth();
  int PhysicalHeight();
  int PhysicalOffsetX();
  int PhysicalOffsetY();

  // ---- documents
  // EPrinter while a document is open, when no printer can be opened, or when the chosen
  // printer is gone or takes no jobs (the message says so, with the spooler's reason).
  void BeginDoc();
  // EPrinter when no document is open.
  void NewPage();
  // Finishes the document; EPrinter when none is open or the spooler refused it.
  void EndDoc();
  // Drops the open document (the spooler job or the file); nothing without one.
  void Abort();
  bool Printing() const { return printing_; }
  bool Aborted() const { return aborted_; }
  int PageNumber() const { return pageNumber_; }
  // The page canvas (font resolution = the device's); draws nowhere outside a document.
  TCanvas* Canvas() { return canvas_.get(); }

  // Printer forms are not used: custom sizes need none.
  bool AddForm(const AnsiString& /*name*/, int /*width*/, int /*height*/) { return false; }
  bool DeleteForm(const AnsiString& /*name*/) { return false; }

  struct Impl;

 private:
  void SettingsChanged();
  std::unique_ptr<Impl> d_;
  std::unique_ptr<TCanvas> canvas_;
  std::unique_ptr<TStringList> names_;
  std::vector<WideString> wideNames_;
  TPrinterOrientation orientation_ = poPortrait;
  int copies_ = 1;
  bool collate_ = false;
  TPrinterDuplex duplex_ = pdSimplex;
  WideString sidesChosenOn_;
  bool color_ = true;
  TPrinterJobOptions jobOptions_;
  int paperId_ = kPaperA4, paperW_ = 2100, paperH_ = 2970;
  WideString chosen_;  // printer name; empty: the default
  bool printing_ = false, aborted_ = false;
  int pageNumber_ = 0;
};

// How long a print waits for the spooler (cupsd) to answer before it gives up.
constexpr unsigned kSpoolerBoundMs = 5000;
// What the user is told when the spooler did not answer in time.
extern const char* const kSpoolerSilent;
// Whether the spooler answers within kSpoolerBoundMs. The question goes on a connection of its
// own from a thread of its own, while the program's events run; waiting(true) is called once
// the answer is late, waiting(false) after it came or the bound passed. True under the PDF hook.
bool SpoolerAnswers(const std::function<void(bool)>& waiting = {});

// The program's printer (made on first use).
TPrinter* Printer();
// Frees the program's printer (an open document is aborted).
void FreePrinter();

namespace testhooks {

// One document the printer finished or aborted under the PDF hook.
struct TPrintedDocument {
  AnsiString Title;
  AnsiString PrinterName;
  int Pages = 0;
  int Copies = 1;
  bool Landscape = false;
  int PaperWidth = 0, PaperHeight = 0;  // 0.1 mm, portrait order
  TPrinterDuplex Duplex = pdSimplex;
  bool Color = true;
  TPrinterJobOptions JobOptions;
  bool Aborted = false;
  std::string File;  // host path of the PDF (empty for an aborted one)
};

// From now on every document goes into a PDF file instead of a device: hostPath names it, and
// "%d" in it is replaced by the document's number (1, 2, ... since this call), else each
// document replaces the last. The printer list holds the names given (an empty list: no
// printer at all). The resolution is 300 dpi, the sheet has no unprintable margin.
void PrintToPdf(const std::string& hostPath, std::vector<AnsiString> printers = {"PDF"});
// Back to the system's printers.
void PrintToDevice();
bool PrintingToPdf();
// Jobs still being handed to the spooler, or given up and waiting to be cancelled.
int SpoolerJobsPending();
const std::vector<TPrintedDocument>& PrintedDocuments();
void ClearPrintedDocuments();

}  // namespace testhooks
