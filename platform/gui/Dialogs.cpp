#include "platform/gui/Dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QFileDialog>
#include <QPageRanges>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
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
  GonePrinter.clear();
  Orientation = p.Orientation();
  PaperId = p.PaperId();
  PaperWidth = p.PaperWidth();
  PaperHeight = p.PaperHeight();
  Duplex = p.Duplex();
  SidesChosen = !p.SidesChosenOn().empty() && p.SidesChosenOn() == p.PrinterNameW();
  Color = p.Color();
  JobOptions = p.JobOptions();
}

void TPrinterChoice::Store() const {
  TPrinter& p = *Printer();
  if (!GonePrinter.empty()) p.SetPrinterNameW(GonePrinter);
  else if (PrinterIndex >= 0 && PrinterIndex < p.Printers()->Count()) p.SetPrinterIndex(PrinterIndex);
  p.SetOrientation(Orientation);
  p.SetPaper(PaperId, PaperWidth, PaperHeight);
  p.SetDuplex(Duplex);
  p.SetSidesChosenOn(SidesChosen ? (GonePrinter.empty() ? p.PrinterNameW() : GonePrinter) : WideString());
  p.SetColor(Color);
  p.SetJobOptions(JobOptions);
}

namespace {

// The print engine's property that holds the options of the spooler job (name, value, ...).
constexpr auto kJobOptionsProperty = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Job options the dialogs set that the choice carries in fields of its own, or that the
// program does itself (the pages chosen, their order): the rest goes with the job as it is.
bool OwnJobOption(const QString& name) {
  static const QStringList own{"media",       "PageSize", "PageRegion", "landscape",        "orientation-requested",
                               "copies",      "Collate",  "sides",      "print-color-mode", "page-ranges",
                               "page-set",    "outputorder"};
  return own.contains(name, Qt::CaseInsensitive);
}

QPageSize PageSizeOf(const TPrinterChoice& c) {
  return QPageSize(QSizeF(c.PaperWidth / 10.0, c.PaperHeight / 10.0), QPageSize::Millimeter, QString(),
                   QPageSize::FuzzyMatch);
}

QString QW(const WideString& s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }
WideString FromQW(const QString& s) { return WideString(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())); }

// The choice onto a Qt printer for its dialogs.
void ToQt(const TPrinterChoice& c, QPrinter& printer) {
  const std::vector<WideString> names = Printer()->PrinterNamesW();
  if (c.PrinterIndex >= 0 && size_t(c.PrinterIndex) < names.size()) printer.setPrinterName(QW(names[size_t(c.PrinterIndex)]));
  printer.setPageSize(PageSizeOf(c));
  printer.setPageOrientation(c.Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setDuplex(c.Duplex == pdLongEdge    ? QPrinter::DuplexLongSide
                    : c.Duplex == pdShortEdge ? QPrinter::DuplexShortSide
                                              : QPrinter::DuplexNone);
  printer.setColorMode(c.Color ? QPrinter::Color : QPrinter::GrayScale);
  QStringList options;
  for (const auto& [key, value] : c.JobOptions) options << Q(key) << Q(value);
  printer.printEngine()->setProperty(kJobOptionsProperty, options);
}

// The printer and the job options a dialog leaves on its Qt printer. Paper and orientation
// are not read from it: on a queue with a driver file the dialogs put the file's default
// paper there, whatever was shown and chosen (PageSetupWatch reads them).
void FromQt(QPrinter& printer, TPrinterChoice& c) {
  const std::vector<WideString> names = Printer()->PrinterNamesW();
  const WideString name = FromQW(printer.printerName());
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) c.PrinterIndex = int(i);
  c.GonePrinter.clear();
  c.JobOptions.clear();
  const QStringList options = printer.printEngine()->property(kJobOptionsProperty).toStringList();
  for (qsizetype k = 0; k + 1 < options.size(); k += 2)
    if (!OwnJobOption(options[k]))
      c.JobOptions.emplace_back(Utf8ToAnsi(options[k].toStdString()), Utf8ToAnsi(options[k + 1].toStdString()));
}

// Watches the paper page of a dialog (the page-setup dialog itself, the print dialog's
// properties): when it is shown it shows the choice's paper and orientation, and what it shows
// when the dialog is confirmed is the user's choice. Qt's page keeps its own paper apart from
// what its list shows on a queue with a driver file, so the list and the buttons are read.
class PageSetupWatch : public QObject {
 public:
  // paperOnly: the page shows paper and orientation alone (its pages per sheet would never
  // reach the job). Its margins never show: the pages come laid out with the program's own.
  explicit PageSetupWatch(const TPrinterChoice& c, bool paperOnly = false) : choice_(c), paperOnly_(paperOnly) {
    qApp->installEventFilter(this);
  }
  ~PageSetupWatch() override { qApp->removeEventFilter(this); }

  // The paper and orientation shown when the dialog was confirmed; nothing without a page shown.
  void Read(TPrinterChoice& c) const {
    if (!page_) return;
    const auto* sizes = page_->findChild<QComboBox*>("pageSizeCombo");
    if (sizes && (paperShown_ || paperChosen_) && sizes->currentData().canConvert<QPageSize>()) {
      const QPageSize size = sizes->currentData().value<QPageSize>();
      const QSizeF mm = size.size(QPageSize::Millimeter);
      if (size.isValid() && mm.width() > 0 && mm.height() > 0) {
        c.PaperWidth = int(std::lround(std::min(mm.width(), mm.height()) * 10));
        c.PaperHeight = int(std::lround(std::max(mm.width(), mm.height()) * 10));
        const int id = size.windowsId();
        c.PaperId = id > 0 ? id : kPaperCustom;
      }
    }
    auto checked = [this](const char* name) {
      const auto* b = page_->findChild<QRadioButton*>(name);
      return b && b->isChecked();
    };
    if (checked("landscape") || checked("reverseLandscape")) c.Orientation = poLandscape;
    else if (checked("portrait") || checked("reversePortrait")) c.Orientation = poPortrait;
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && o->inherits("QPageSetupWidget")) Show(static_cast<QWidget*>(o));
    return false;
  }

 private:
  // The first showing of a page shows the choice; shown again, it keeps what the user chose.
  void Show(QWidget* page) {
    for (const char* name : {"topMargin", paperOnly_ ? "pagesPerSheetCombo" : nullptr})
      if (auto* w = name ? page->findChild<QWidget*>(name) : nullptr; w && w->parentWidget() != page)
        w->parentWidget()->hide();
    if (page_ == page) return;
    page_ = page;
    paperShown_ = paperChosen_ = false;
    if (auto* sizes = page->findChild<QComboBox*>("pageSizeCombo")) {
      const QSizeF want = PageSizeOf(choice_).size(QPageSize::Millimeter);
      for (int i = 0; i < sizes->count(); ++i) {
        const QVariant v = sizes->itemData(i);
        if (!v.canConvert<QPageSize>()) continue;
        const QSizeF mm = v.value<QPageSize>().size(QPageSize::Millimeter);
        if (std::abs(mm.width() - want.width()) < 1 && std::abs(mm.height() - want.height()) < 1) {
          sizes->setCurrentIndex(i);
          paperShown_ = true;
          break;
        }
      }
      QObject::connect(sizes, &QComboBox::activated, this, [this] { paperChosen_ = true; });
    }
    if (auto* b = page->findChild<QRadioButton*>(choice_.Orientation == poLandscape ? "landscape" : "portrait"))
      if (!b->isChecked()) b->click();
  }

  TPrinterChoice choice_;
  bool paperOnly_;
  QPointer<QWidget> page_;
  bool paperShown_ = false, paperChosen_ = false;
};

// Whether a queue prints colour: where its driver file says it can and starts so. A queue
// without a driver file passes the pages on to a device it knows nothing of, so colour.
bool QueuePrintsColour(const QString& name) {
  const QPrinterInfo info = QPrinterInfo::printerInfo(name);
  if (info.isNull() || info.makeAndModel() == QLatin1String("Local Raw Printer")) return true;
  return info.supportedColorModes().contains(QPrinter::Color) && info.defaultColorMode() == QPrinter::Color;
}

const char* SidesButton(QPrinter::DuplexMode d) {
  return d == QPrinter::DuplexLongSide || d == QPrinter::DuplexAuto ? "duplexLong"
         : d == QPrinter::DuplexShortSide                            ? "duplexShort"
                                                                     : "noDuplex";
}

// The print dialog whose "Drucken" goes on only while the spooler answers: Qt's own steps
// after it wait on the spooler without a bound.
class SpoolerPrintDialog : public QPrintDialog {
 public:
  SpoolerPrintDialog(QPrinter* printer, QWidget* owner, const std::function<void(bool)>& waiting)
      : QPrintDialog(printer, owner), waiting_(waiting) {}
  bool Silent() const { return silent_; }

  void accept() override {
    if (asking_) return;
    // Printed into a file, no spooler is asked.
    const auto* file = findChild<QLineEdit*>("filename");
    if (!(file && file->isEnabled())) {
      asking_ = true;
      setEnabled(false);
      const bool answers = SpoolerAnswers(waiting_);
      setEnabled(true);
      asking_ = false;
      if (!answers) {
        silent_ = true;
        reject();
        return;
      }
    }
    QPrintDialog::accept();
  }

 private:
  std::function<void(bool)> waiting_;
  bool asking_ = false, silent_ = false;
};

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
  const bool colour = Choice.Color;
  QPrinter printer;
  ToQt(Choice, printer);
  // No sides chosen for this queue yet: its own default shows.
  if (!Choice.SidesChosen) printer.setDuplex(QPrinterInfo(printer).defaultDuplexMode());
  printer.setCopyCount(std::max(1, Copies));
  printer.setCollateCopies(Collate);
  printer.setPageOrder(Reverse ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
  SpoolerSilent = false;
  SpoolerPrintDialog dlg(&printer, qthost::OwnerWidget(), OnSpoolerWait);
  dlg.setMinMax(MinPage, MaxPage);
  // The page fields show the pages given, whichever range is chosen.
  if (FromPage > 0 && FromPage <= ToPage) dlg.setFromTo(FromPage, ToPage);
  if (PrintRange == prPageNums) dlg.setPrintRange(QAbstractPrintDialog::PageRange);
  QAbstractPrintDialog::PrintDialogOptions o = QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
                                               QAbstractPrintDialog::PrintCollateCopies;
  if (Options & poPageNums) o |= QAbstractPrintDialog::PrintPageRange;
  if (Options & poSelection) o |= QAbstractPrintDialog::PrintSelection;
  dlg.setOptions(o);
  // The file "Print to file" proposes: the one given, else the host's own.
  if (auto* file = dlg.findChild<QLineEdit*>("filename"); file && !PrintFileName.empty())
    file->setText(QString::fromStdString(HostPathW(PrintFileName)));
  // Another queue chosen in the list shows its own default sides, until a sides button is
  // clicked (the dialog itself keeps what the first queue showed).
  auto* list = dlg.findChild<QComboBox*>("printers");
  bool sidesChosen = false;
  for (const char* name : {"noDuplex", "duplexLong", "duplexShort"})
    if (auto* b = dlg.findChild<QRadioButton*>(name))
      QObject::connect(b, &QAbstractButton::clicked, &dlg, [&sidesChosen] { sidesChosen = true; });
  if (list)
    QObject::connect(list, &QComboBox::currentIndexChanged, &dlg, [&dlg, list, &sidesChosen] {
      const QPrinterInfo info = QPrinterInfo::printerInfo(list->currentText());
      if (sidesChosen || info.isNull()) return;
      if (auto* b = dlg.findChild<QRadioButton*>(SidesButton(info.defaultDuplexMode())); b && b->isEnabled())
        b->setChecked(true);
    });
  const PageSetupWatch paper(Choice);
  if (dlg.exec() != QDialog::Accepted) {
    SpoolerSilent = dlg.Silent();
    return false;
  }
  switch (dlg.printRange()) {
    case QAbstractPrintDialog::PageRange: PrintRange = prPageNums; break;
    case QAbstractPrintDialog::Selection: PrintRange = prSelection; break;
    default: PrintRange = prAllPages; break;
  }
  FromPage = dlg.fromPage();
  ToPage = dlg.toPage();
  PageRanges.clear();
  if (PrintRange == prPageNums)
    for (const QPageRanges::Range& r : printer.pageRanges().toRangeList()) PageRanges.push_back({r.from, r.to});
  // Odd or even pages: the list holds all, odd, even (Qt's own job option is counted from the
  // first page it is given, the program counts page numbers).
  PageSet = psAllPages;
  if (const auto* set = dlg.findChild<QComboBox*>("pageSetCombo"); set && set->isEnabled() && PrintRange != prSelection)
    PageSet = set->currentIndex() == 1 ? psOddPages : set->currentIndex() == 2 ? psEvenPages : psAllPages;
  Reverse = printer.pageOrder() == QPrinter::LastPageFirst;
  Copies = printer.copyCount();
  Collate = printer.collateCopies();
  // "Print to file": no printer gets the job, the file does.
  PrintToFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
  PrintFileName = PrintToFile ? WinPathW(printer.outputFileName().toStdString()) : WideString();
  const int printerIndex = Choice.PrinterIndex;
  FromQt(printer, Choice);
  paper.Read(Choice);
  Choice.Duplex = printer.duplex() == QPrinter::DuplexLongSide    ? pdLongEdge
                  : printer.duplex() == QPrinter::DuplexShortSide ? pdShortEdge
                  : printer.duplex() == QPrinter::DuplexAuto
                      ? (Choice.Orientation == poLandscape ? pdShortEdge : pdLongEdge)
                      : pdSimplex;
  // What the dialog showed when it was confirmed is the choice for the queue printed on.
  if (!PrintToFile) Choice.SidesChosen = true;
  // Its buttons when the dialog offers them (the properties page sets the printer to colour
  // whatever they show), else the colour asked for where the queue finally chosen prints it
  // (the host's printer keeps the grey of a black-and-white queue chosen before).
  const auto* grey = dlg.findChild<QRadioButton*>("grayscale");
  const auto* colourButtons = dlg.findChild<QWidget*>("colorMode");
  if (grey && grey->isEnabled() && !(colourButtons && colourButtons->isHidden()))
    Choice.Color = !grey->isChecked();
  else
    Choice.Color = colour && QueuePrintsColour(printer.printerName());
  if (PrintToFile) {
    Choice.PrinterIndex = printerIndex;
  } else if (list) {
    // A queue removed while the dialog was open: the job goes nowhere else.
    const WideString shown = FromQW(list->currentText());
    const std::vector<WideString> names = Printer()->PrinterNamesW();
    if (!shown.empty() && std::find(names.begin(), names.end(), shown) == names.end()) {
      Choice.GonePrinter = shown;
      Choice.PrinterIndex = -1;
    }
  }
  return true;
}

bool TPrinterSetupDialog::RunHost() {
  QPrinter printer;
  ToQt(Choice, printer);
  QPageSetupDialog dlg(&printer, qthost::OwnerWidget());
  const PageSetupWatch paper(Choice, true);
  if (dlg.exec() != QDialog::Accepted) return false;
  FromQt(printer, Choice);
  paper.Read(Choice);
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
