#pragma once
// Common dialogs: open and save file, print, printer setup, colour. Each Execute goes through
// the modal hook first (TModalRequest::Dialog is the dialog; the script sets its fields and
// answers mrOk for "accepted").
#include <memory>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/gui/Printers.h"
#include "platform/gui/Component.h"
#include "platform/gui/Graphics.h"

enum TOpenOptionFlag : uint32_t {
  ofReadOnly = 1u << 0, ofOverwritePrompt = 1u << 1, ofHideReadOnly = 1u << 2,
  ofNoChangeDir = 1u << 3, ofShowHelp = 1u << 4, ofNoValidate = 1u << 5,
  ofAllowMultiSelect = 1u << 6, ofExtensionDifferent = 1u << 7, ofPathMustExist = 1u << 8,
  ofFileMustExist = 1u << 9, ofCreatePrompt = 1u << 10, ofNoReadOnlyReturn = 1u << 12,
  ofEnableSizing = 1u << 20,
};
using TOpenOptions = uint32_t;

class TCommonDialog : public TComponent {
  PELORIN_CLASS(TCommonDialog, TComponent)
 public:
  explicit TCommonDialog(TComponent* owner) : TComponent(owner) {}
  // True when the user accepted.
  virtual bool Execute();
  AnsiString Title;
  TNotifyEvent OnShow, OnClose;

 protected:
  // The real dialog (no hook, a person at the screen).
  virtual bool RunHost() = 0;
};

class TOpenDialog : public TCommonDialog {
  PELORIN_CLASS(TOpenDialog, TCommonDialog)
 public:
  explicit TOpenDialog(TComponent* owner);
  ~TOpenDialog() override;
  AnsiString FileName;   // Windows form
  WideString FileNameW;  // the chosen name in full, also outside 1252 (set by Execute)
  AnsiString Filter;     // "Text (*.txt)|*.txt|Alle Dateien|*.*"
  int FilterIndex = 1;   // 1-based
  AnsiString InitialDir; // Windows form
  AnsiString DefaultExt; // without dot
  TOpenOptions Options = ofHideReadOnly | ofEnableSizing;
  TStringList* Files() { return files_.get(); }
  bool Execute() override;

 protected:
  bool RunHost() override;
  virtual bool SaveMode() const { return false; }
  // Adds DefaultExt when the name has no extension.
  void ApplyDefaultExt();
  std::unique_ptr<TStringList> files_;
};

class TSaveDialog : public TOpenDialog {
  PELORIN_CLASS(TSaveDialog, TOpenDialog)
 public:
  explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}

 protected:
  bool SaveMode() const override { return true; }
};

enum TPrintRange { prAllPages, prSelection, prPageNums };
enum TPrintDialogOptionFlag : uint32_t {
  poPrintToFile = 1, poPageNums = 2, poSelection = 4, poWarning = 8, poHelp = 16,
  poDisablePrintToFile = 32
};
using TPrintDialogOptions = uint32_t;

// Which pages of the range: all, the odd or the even page numbers.
enum TPrintPageSet { psAllPages, psOddPages, psEvenPages };
struct TPageRange {
  int From = 0, To = 0;
  bool operator==(const TPageRange&) const = default;
};

// The printer, paper, orientation, sides, colour and job options that the print and
// printer-setup dialogs offer: taken from Printer() when the dialog is shown, given back to
// it when the user confirms.
struct TPrinterChoice {
  int PrinterIndex = -1;  // into Printer()->Printers()
  WideString GonePrinter;  // chosen in the dialog but no longer installed: nothing prints
  TPrinterOrientation Orientation = poPortrait;
  int PaperId = kPaperA4, PaperWidth = 2100, PaperHeight = 2970;  // 0.1 mm, portrait order
  TPrinterDuplex Duplex = pdSimplex;
  bool SidesChosen = false;  // Duplex was chosen for this printer (else its default shows)
  bool Color = true;
  TPrinterJobOptions JobOptions;  // further choices of the dialog for the spooler
  void Load();
  void Store() const;
};

class TPrintDialog : public TCommonDialog {
  PELORIN_CLASS(TPrintDialog, TCommonDialog)
 public:
  explicit TPrintDialog(TComponent* owner) : TCommonDialog(owner) {}
  bool Execute() override;
  TPrinterChoice Choice;
  int MinPage = 0, MaxPage = 0, FromPage = 0, ToPage = 0;
  TPrintRange PrintRange = prAllPages;
  // With prPageNums: the pages typed as a list ("1,3,5-7"), in that order; empty: FromPage
  // to ToPage.
  std::vector<TPageRange> PageRanges;
  TPrintPageSet PageSet = psAllPages;  // of the pages chosen, counted by page number
  bool Reverse = false;                // the last page first
  int Copies = 1;
  bool Collate = false;
  bool PrintToFile = false;    // the user chose to print into a file, PrintFileName
  WideString PrintFileName;    // Windows form; given: the file proposed for it
  TPrintDialogOptions Options = 0;
  // "Drucken" first asks the spooler whether it answers: told with true once the answer is
  // late, with false when it came or the wait gave up. A spooler that did not answer in time
  // ends the dialog as cancelled, with SpoolerSilent set.
  std::function<void(bool waiting)> OnSpoolerWait;
  bool SpoolerSilent = false;

 protected:
  bool RunHost() override;
};

class TPrinterSetupDialog : public TCommonDialog {
  PELORIN_CLASS(TPrinterSetupDialog, TCommonDialog)
 public:
  explicit TPrinterSetupDialog(TComponent* owner) : TCommonDialog(owner) {}
  bool Execute() override;
  TPrinterChoice Choice;

 protected:
  bool RunHost() override;
};

class TColorDialog : public TCommonDialog {
  PELORIN_CLASS(TColorDialog, TCommonDialog)
 public:
  explicit TColorDialog(TComponent* owner);
  ~TColorDialog() override;
  TColor Color = clBlack;
  // "ColorA=808022" lines as the class library keeps them.
  TStringList* CustomColors() { return custom_.get(); }

 protected:
  bool RunHost() override;
  std::unique_ptr<TStringList> custom_;
};
