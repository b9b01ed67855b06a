#pragma once
// TDruck: the print window and the owner of the print job. Callers reset the job, add header
// texts and job lines, and show the window; showing renders the job into the preview, which
// can then be paged, zoomed, saved as PDF or mailed as PDF.
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/Forms.h"
#include "platform/text/AnsiText.h"
#include "printing/Druckerform_job.h"
#include "printing/druck_preview_.h"

class Tmybtn;
class TLabel;
class TPanel;
class TPaintBox;
class TPrintPreviewView;
class TThumbnailPreview;
class TmySplitter;
class TmyPopupMenu;
class TmyMenuItem;
struct TMapiMail;

// The grey switch is DiaSW (printing/druck_Diagramm_.h): preview in shades of grey, charts in
// black and white; ini key "DiaSW".

class TDruck : public TForm {
  PELORIN_CLASS(TDruck, TForm)
 public:
  explicit TDruck(TComponent* owner);
  ~TDruck() override;

  // ---- job interface (8-bit lines)
  void ResetJob();
  void AddLine(const AnsiString& line);
  void AddText(const AnsiString& text, bool addEmptyLine);
  void AddTextPrefixed(const AnsiString& prefix, const AnsiString& text, bool addEmptyLine);
  void AddEmptyLine();
  void AddFontSize(int n);
  void AddHeading(const AnsiString& text);
  void SetHeaderTexts(const AnsiString& line1, const AnsiString& line2, const AnsiString& line3,
                      const AnsiString& footer);
  void AddBlockStart();
  void AddChartHeader(int typ, int links, int breite, int hoehe, const AnsiString& text,
                      bool hliniex, bool hliniey);
  void AddTableSpec(const AnsiString& spec);

  // ---- inside the subsystem
  void RenderJob();
  void UpdateStatus();
  void ClearGraphics(bool second);
  void ClearPageStates();
  int ConvertToPageUnits(int value, TUnits from, TUnits to) const;
  // Saves the pages as PDF under the name (Windows form); false with the message shown.
  bool SavePdfTo(const AnsiString& fileName);
  // Only the pages listed when given (1-based, repeats allowed).
  bool SavePdfTo(const WideString& fileName, const std::vector<int>* pages = nullptr);
  void SavePDFButtonClick();
  WideString PdfStart() const;   // what the PDF save proposes
  WideString PdfFolder() const;  // the folder of it
  void mailbtnClick();
  void PageStep(int delta);
  // Printing (Druckerform_print.cpp): the print dialog, then the chosen pages once per copy
  // onto Printer(), with the wait window, whose "&Abbruch" stops it.
  void DruckenbtnClick();
  bool PrintingPages() const { return printing_; }
  // Seam: every progress report while printing (page, per cent), after the wait window's.
  std::function<void(int page, int percent)> OnPrintProgress;
  // Seam: every progress report of a rendering under the wait window (per cent), after the
  // wait window's.
  std::function<void(int percent)> OnRenderProgress;
  void ZoomClick(Tmybtn* sender);
  // Menu: printer setup (paper and orientation into the printer, the dialog, back into the
  // preview, render again), the colour switch (render again), the print limits.
  void PrinterSetupClick();
  void ColourClick();
  void LimitsClick();
  // The preview's paper (and with orientation its orientation and the start orientation) from
  // the printer; the print limits taken again.
  void ReadPrinterOptions(bool orientation);
  // The orientation a rendering starts with (the job may turn pages with "°Q").
  TPrinterOrientation StartOrientation = poPortrait;

  TDruckJob Job;
  std::vector<AnsiString> KeptCopy;
  TPrintPreview PP;
  AnsiString PdfFileName;   // last PDF name or folder (8-bit form, reaches the file)
  WideString PdfFileNameW;  // the same in full, also outside 1252
  bool AutoOpen = true;
  AnsiString Subject, Author, Recipient;
  int ZoomStateKept = 0, ZoomKept = 100;
  bool Busy() const { return busy_; }
  bool Fax = false;
  bool Created() const { return created_; }

  // Seams: the save dialog (true with the chosen name), the shell start of a saved file, the
  // mail hand-over and the information box. Defaults are the program's own.
  std::function<bool(AnsiString& name)> ChooseSaveName;
  std::function<void(const AnsiString& file)> OpenFile;
  std::function<bool(const TMapiMail& mail)> SendMail;
  std::function<void(const WideString& text)> ShowInfo;

  TPanel* Panel1 = nullptr;
  Tmybtn *menubtn = nullptr, *Druckenbtn = nullptr, *faxbtn = nullptr, *mailbtn = nullptr,
         *SavePDFButton = nullptr, *PageBackbtn = nullptr, *PageVorbtn = nullptr,
         *Zoominbtn = nullptr, *ZoomOutBtn = nullptr, *zoomOriginalbtn = nullptr,
         *zoomHeightbtn = nullptr, *zoomWidthbtn = nullptr, *zoomFitbtn = nullptr;
  TLabel *Labelseite = nullptr, *labelzoom = nullptr;
  // Left column with the thumbnails, splitter, and the paper view of PP.
  TPanel *Panel2 = nullptr, *Panel4 = nullptr;
  TThumbnailPreview* ThumbnailPreview = nullptr;
  TmySplitter* Splitter = nullptr;
  TPrintPreviewView* PreviewView = nullptr;
  TmyPopupMenu* PopupMenu = nullptr;
  TmyMenuItem *Druckereinrichten1 = nullptr, *Dateiladen1 = nullptr, *Dateisichern1 = nullptr,
              *Farbig1 = nullptr, *Druckgrenzen1 = nullptr, *Sonderzeichen1 = nullptr;

 private:
  void BuildControls();
  void DrawPageOf(int index, TMetafile& page, int paperW, int paperH);
  void FormShow();
  void FormClose();
  void FormKeyDown(uint16_t& key, TShiftState shift);
  bool created_ = false;
  bool busy_ = false;
  bool printing_ = false;
};

// Job lines: CR LF and single CR inside a line become the byte 0xFE.
AnsiString JobLineOf(const AnsiString& line);

extern TDruck* Druck;
