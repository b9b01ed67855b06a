#include "platform/gui/Dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <type_traits>

#include "platform/gui/Dispatch.h"
#include "platform/gui/QtApp.h"
#include "platform/gui/QtCanvasBridge.h"
#include "platform/gui/QtHost.h"
#include "platform/system/Files.h"
#include "platform/system/Paths.h"
#include "platform/system/Shell.h"

bool TCommonDialog::Execute() {
  if (OnShow) OnShow(this);
  TModalRequest req;
  req.Kind = mkDialog;
  req.Dialog = this;
  req.Caption = Title;
  req.Text = ClassName();
  bool answered = false;
  int r = layer::RunModalHook(req, answered);
  bool ok;
  if (answered) {
    ok = r == 1;  // mrOk
  } else if (layer::NoUserInput()) {
    layer::LogLine("Dialog ohne Antwort: " + ClassName());
    ok = false;
  } else {
    EnsureGuiApplication();
    ok = RunHost();
  }
  layer::RecordModal(mkDialog, Title, ClassName(), ok ? 1 : 2);
  if (OnClose) OnClose(this);
  return ok;
}

static QString Q(const AnsiString& s) { return QString::fromStdString(AnsiToUtf8(s)); }

TOpenDialog::TOpenDialog(TComponent* owner) : TCommonDialog(owner), files_(std::make_unique<TStringList>()) {}
TOpenDialog::~TOpenDialog() = default;

void TOpenDialog::ApplyDefaultExt() {
  if (DefaultExt.empty()) return;
  auto hasExt = [](const auto& name) {
    using C = std::decay_t<decltype(name[0])>;
    size_t slash = std::string::npos;
    for (size_t k = 0; k < name.size(); ++k)
      if (name[k] == C('\\') || name[k] == C('/') || name[k] == C(':')) slash = k;
    const size_t dot = name.rfind(C('.'));
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
  };
  if (!FileName.empty() && !hasExt(FileName)) FileName += "." + DefaultExt;
  if (!FileNameW.empty() && !hasExt(FileNameW)) FileNameW += u"." + AnsiToWide(DefaultExt);
}

bool TOpenDialog::Execute() {
  files_->Clear();
  // The wide name counts only while it is FileName in full (a stale one from an earlier run
  // does not).
  if (!FileNameW.empty() && WinPathA(FileNameW) != FileName && WideToAnsi(FileNameW) != FileName)
    FileNameW.clear();
  const AnsiString givenName = FileName;
  const WideString givenNameW = FileNameW;
  bool ok = TCommonDialog::Execute();
  if (ok) {
    if (FileNameW.empty() || (FileName != givenName && FileNameW == givenNameW)) FileNameW = AnsiToWide(FileName);
    ApplyDefaultExt();
    if (files_->Count() == 0 && !FileName.empty()) files_->Add(FileName);
  }
  return ok;
}

bool TOpenDialog::RunHost() {
  QString filter;
  // "Text|*.txt|Alle|*.*" -> "Text (*.txt);;Alle (*.*)"
  std::vector<AnsiString> parts;
  AnsiString cur;
  for (char c : Filter) {
    if (c == '|') { parts.push_back(cur); cur.clear(); } else cur += c;
  }
  parts.push_back(cur);
  QStringList filters;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    AnsiString mask = parts[i + 1];
    for (char& c : mask) if (c == ';') c = ' ';
    filters << Q(parts[i]) + " (" + Q(mask) + ")";
  }
  QFileDialog dlg(qthost::OwnerWidget());
  dlg.setWindowTitle(Q(Title));
  if (!filters.isEmpty()) {
    dlg.setNameFilters(filters);
    if (FilterIndex >= 1 && FilterIndex <= filters.size()) dlg.selectNameFilter(filters[FilterIndex - 1]);
  }
  // The folder of the name given, else InitialDir, else the user's documents folder.
  const WideString start = FileNameW.empty() ? AnsiToWide(FileName) : FileNameW;
  const size_t cut = start.find_last_of(u"\\:");
  std::string dir;
  if (cut != WideString::npos && DirectoryExists(start.substr(0, cut + 1))) dir = HostPathW(start.substr(0, cut + 1));
  if (dir.empty() && !InitialDir.empty() && DirectoryExists(InitialDir)) dir = HostPath(InitialDir);
  auto isDir = [](const std::string& d) {
    std::error_code ec;
    return !d.empty() && std::filesystem::is_directory(d, ec);
  };
  if (dir.empty()) dir = SpecialFolderHost(CSIDL_PERSONAL, false);
  if (!isDir(dir)) dir = SpecialFolderHost(CSIDL_PROFILE, false);
  dlg.setDirectory(QString::fromStdString(dir));
  if (SaveMode()) {
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    if (!(Options & ofOverwritePrompt)) dlg.setOption(QFileDialog::DontConfirmOverwrite);
  } else {
    dlg.setFileMode((Options & ofAllowMultiSelect) ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  if (!DefaultExt.empty()) dlg.setDefaultSuffix(Q(DefaultExt));
  const WideString leaf = cut == WideString::npos ? start : start.substr(cut + 1);
  if (!leaf.empty()) dlg.selectFile(QString::fromStdString(WinNameToHost(leaf)));
  if (dlg.exec() != QDialog::Accepted) return false;
  QStringList chosen = dlg.selectedFiles();
  if (chosen.isEmpty()) return false;
  for (const QString& f : chosen) files_->Add(WinPath(f.toStdString()));
  FileName = files_->Strings(0);
  FileNameW = WinPathW(chosen[0].toStdString());
  FilterIndex = static_cast<int>(filters.indexOf(dlg.selectedNameFilter())) + 1;
  return true;
}

// ---------------------------------------------------------------- printer choice

void TPrinterChoice::Load() {
  TPrinter& p = *Printer();
  PrinterIndex = p.PrinterIndex();
  Orientation = p.Orientation();
  PaperId = p.PaperId();
  PaperWidth = p.PaperWidth();
  PaperHeight = p.PaperHeight();
}

void TPrinterChoice::Store() const {
  TPrinter& p = *Printer();
  if (PrinterIndex >= 0 && PrinterIndex < p.Printers()->Count()) p.SetPrinterIndex(PrinterIndex);
  p.SetOrientation(Orientation);
  p.SetPaper(PaperId, PaperWidth, PaperHeight);
}

namespace {

// The choice onto a Qt printer for its dialogs, and back.
void ToQt(const TPrinterChoice& c, QPrinter& printer) {
  TStrings* names = Printer()->Printers();
  if (c.PrinterIndex >= 0 && c.PrinterIndex < names->Count()) printer.setPrinterName(Q(names->Strings(c.PrinterIndex)));
  printer.setPageSize(QPageSize(QSizeF(c.PaperWidth / 10.0, c.PaperHeight / 10.0), QPageSize::Millimeter, QString(),
                                QPageSize::FuzzyMatch));
  printer.setPageOrientation(c.Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void FromQt(const QPrinter& printer, TPrinterChoice& c) {
  TStrings* names = Printer()->Printers();
  const AnsiString name = Utf8ToAnsi(printer.printerName().toStdString());
  for (int i = 0; i < names->Count(); ++i)
    if (names->Strings(i) == name) c.PrinterIndex = i;
  c.Orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
  const QSizeF mm = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
  c.PaperWidth = int(std::lround(std::min(mm.width(), mm.height()) * 10));
  c.PaperHeight = int(std::lround(std::max(mm.width(), mm.height()) * 10));
  const int id = printer.pageLayout().pageSize().windowsId();
  c.PaperId = id > 0 ? id : kPaperCustom;
}

}  // namespace

bool TPrintDialog::Execute() {
  Choice.Load();
  if (!TCommonDialog::Execute()) return false;
  Choice.Store();
  return true;
}

bool TPrinterSetupDialog::Execute() {
  Choice.Load();
  if (!TCommonDialog::Execute()) return false;
  Choice.Store();
  return true;
}

bool TPrintDialog::RunHost() {
  QPrinter printer;
  ToQt(Choice, printer);
  printer.setCopyCount(std::max(1, Copies));
  printer.setCollateCopies(Collate);
  QPrintDialog dlg(&printer, qthost::OwnerWidget());
  dlg.setMinMax(MinPage, MaxPage);
  // The page fields show the pages given, whichever range is chosen.
  if (FromPage > 0 && FromPage <= ToPage) dlg.setFromTo(FromPage, ToPage);
  if (PrintRange == prPageNums) dlg.setPrintRange(QAbstractPrintDialog::PageRange);
  QAbstractPrintDialog::PrintDialogOptions o = QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize;
  if (Options & poPageNums) o |= QAbstractPrintDialog::PrintPageRange;
  if (Options & poSelection) o |= QAbstractPrintDialog::PrintSelection;
  dlg.setOptions(o);
  if (dlg.exec() != QDialog::Accepted) return false;
  switch (dlg.printRange()) {
    case QAbstractPrintDialog::PageRange: PrintRange = prPageNums; break;
    case QAbstractPrintDialog::Selection: PrintRange = prSelection; break;
    default: PrintRange = prAllPages; break;
  }
  FromPage = dlg.fromPage();
  ToPage = dlg.toPage();
  Copies = printer.copyCount();
  Collate = printer.collateCopies();
  // "Print to file": no printer gets the job, the file does.
  PrintToFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
  PrintFileName = PrintToFile ? WinPathW(printer.outputFileName().toStdString()) : WideString();
  const int printerIndex = Choice.PrinterIndex;
  FromQt(printer, Choice);
  if (PrintToFile) Choice.PrinterIndex = printerIndex;
  return true;
}

bool TPrinterSetupDialog::RunHost() {
  QPrinter printer;
  ToQt(Choice, printer);
  QPageSetupDialog dlg(&printer, qthost::OwnerWidget());
  if (dlg.exec() != QDialog::Accepted) return false;
  FromQt(printer, Choice);
  return true;
}

TColorDialog::TColorDialog(TComponent* owner) : TCommonDialog(owner), custom_(std::make_unique<TStringList>()) {}
TColorDialog::~TColorDialog() = default;

bool TColorDialog::RunHost() {
  QColor c = QColorDialog::getColor(qtcanvas::ToQColor(Color), qthost::OwnerWidget(), Q(Title));
  if (!c.isValid()) return false;
  Color = qtcanvas::FromQColor(c);
  return true;
}
