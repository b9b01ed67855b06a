#include "platform/gui/Printers.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrintEngine>
#include <QPrinterInfo>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <cups/cups.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>
#include <thread>

#include "platform/gui/Dispatch.h"
#include "platform/gui/MainThread.h"
#include "platform/gui/QtApp.h"
#include "platform/gui/QtCanvasBridge.h"
#include "platform/system/Temp.h"

namespace {

constexpr int kPdfDpi = 300;

struct PdfHook {
  bool on = false;
  std::string path;
  std::vector<AnsiString> printers;
  int documents = 0;
  std::vector<testhooks::TPrintedDocument> log;
};

PdfHook& Hook() {
  static PdfHook h;
  return h;
}

QString Q(const AnsiString& s) { return QString::fromStdString(AnsiToUtf8(s)); }
QString QW(const WideString& s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }
WideString FromQW(const QString& s) { return WideString(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())); }

// Job options the program sets itself with every job (paper, copies, sides, colour).
bool EngineOption(const std::string& name) {
  static const char* const own[] = {"media", "PageSize", "PageRegion", "copies", "Collate", "sides", "Duplex",
                                    "landscape", "orientation-requested", "print-color-mode", "ColorModel"};
  for (const char* o : own)
    if (strcasecmp(o, name.c_str()) == 0) return true;
  return false;
}

std::string NumberedPath(const std::string& pattern, int n) {
  std::string out = pattern;
  const size_t at = out.find("%d");
  if (at != std::string::npos) out.replace(at, 2, std::to_string(n));
  return out;
}

}  // namespace

struct TPrinter::Impl {
  // Settings object for the geometry queries, remade when a setting changes.
  std::unique_ptr<QPrinter> probe;
  // The document's printer and painter while printing.
  std::unique_ptr<QPrinter> job;
  std::unique_ptr<QPainter> painter;
  std::string finalFile, partFile;
  WideString hostName;  // the document's printer, whole
  testhooks::TPrintedDocument record;
  // A spooler's document: the file the print engine writes, and the job's options as the
  // engine would send them.
  std::string spoolFile;
  std::vector<std::pair<std::string, std::string>> spoolOptions;
};

TPrinter::TPrinter()
    : d_(std::make_unique<Impl>()),
      canvas_(std::make_unique<TCanvas>()),
      names_(std::make_unique<TStringList>()) {}

TPrinter::~TPrinter() { Abort(); }

// ---------------------------------------------------------------- printers

TStrings* TPrinter::Printers() {
  names_->Clear();
  wideNames_.clear();
  if (Hook().on) {
    for (const AnsiString& n : Hook().printers) wideNames_.push_back(AnsiToWide(n));
  } else {
    EnsureGuiApplication();
    for (const QString& n : QPrinterInfo::availablePrinterNames()) wideNames_.push_back(FromQW(n));
  }
  for (const WideString& n : wideNames_) names_->Add(WideToAnsi(n));
  return names_.get();
}

std::vector<WideString> TPrinter::PrinterNamesW() {
  Printers();
  return wideNames_;
}

int TPrinter::PrinterIndex() {
  if (Printers()->Count() == 0) return -1;
  auto indexOf = [this](const WideString& name) {
    const auto at = std::find(wideNames_.begin(), wideNames_.end(), name);
    return at == wideNames_.end() ? -1 : int(at - wideNames_.begin());
  };
  if (const int i = chosen_.empty() ? -1 : indexOf(chosen_); i >= 0) return i;
  if (Hook().on) return 0;
  return std::max(0, indexOf(FromQW(QPrinterInfo::defaultPrinterName())));
}

void TPrinter::SetPrinterIndex(int index) {
  if (printing_) return;
  if (index < 0) {
    chosen_.clear();
  } else {
    if (index >= Printers()->Count()) throw EPrinter("Druckerauswahl ist ungültig.");
    chosen_ = wideNames_[size_t(index)];
  }
  SettingsChanged();
}

AnsiString TPrinter::PrinterName() { return WideToAnsi(PrinterNameW()); }

WideString TPrinter::PrinterNameW() {
  const int i = PrinterIndex();
  return i < 0 ? WideString() : wideNames_[size_t(i)];
}

void TPrinter::SetPrinterName(const AnsiString& name) { SetPrinterNameW(AnsiToWide(name)); }

void TPrinter::SetPrinterNameW(const WideString& name) {
  if (printing_) return;
  chosen_ = name;
  SettingsChanged();
}

// ---------------------------------------------------------------- settings

void TPrinter::SettingsChanged() { d_->probe.reset(); }

void TPrinter::SetOrientation(TPrinterOrientation o) {
  if (printing_ || o == orientation_) return;
  orientation_ = o;
  SettingsChanged();
}

void TPrinter::SetCopies(int n) {
  if (printing_) return;
  copies_ = std::max(1, n);
  SettingsChanged();
}

void TPrinter::SetCollate(bool on) {
  if (printing_) return;
  collate_ = on;
  SettingsChanged();
}

void TPrinter::SetDuplex(TPrinterDuplex d) {
  if (printing_) return;
  duplex_ = d;
  SettingsChanged();
}

void TPrinter::SetColor(bool on) {
  if (printing_) return;
  color_ = on;
  SettingsChanged();
}

void TPrinter::SetJobOptions(TPrinterJobOptions options) {
  if (printing_) return;
  jobOptions_ = std::move(options);
  SettingsChanged();
}

void TPrinter::SetPaper(int id, int width, int height) {
  if (printing_) return;
  width = std::clamp(width, 1, 32767);
  height = std::clamp(height, 1, 32767);
  if (width > height) std::swap(width, height);
  paperId_ = id;
  paperW_ = width;
  paperH_ = height;
  SettingsChanged();
}

namespace {

// The print engine's property that holds the options of the spooler job (name, value, ...).
constexpr auto kJobOptionsProperty = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// A printer set up as the settings say (name: the chosen printer, empty for the default); a
// PDF printer under the hook.
// extra: options of the job beyond the settings' (an instance's own).
std::unique_ptr<QPrinter> MakePrinter(const TPrinter& t, const WideString& name, const TPrinterJobOptions& extra = {}) {
  const TPrinterOrientation o = t.Orientation();
  const int paperW = t.PaperWidth(), paperH = t.PaperHeight();
  EnsureGuiApplication();
  std::unique_ptr<QPrinter> p;
  if (Hook().on) {
    p = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setResolution(kPdfDpi);
  } else {
    p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!name.empty()) p->setPrinterName(QW(name));
  }
  p->setFullPage(false);
  const QPageSize size(QSizeF(paperW / 10.0, paperH / 10.0), QPageSize::Millimeter, QString(),
                       QPageSize::FuzzyMatch);
  p->setPageSize(size);
  p->setPageOrientation(o == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  if (Hook().on) p->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  p->setCopyCount(t.Copies());
  p->setCollateCopies(t.Collate());
  p->setDuplex(t.Duplex() == pdLongEdge    ? QPrinter::DuplexLongSide
               : t.Duplex() == pdShortEdge ? QPrinter::DuplexShortSide
                                           : QPrinter::DuplexNone);
  p->setColorMode(t.Color() ? QPrinter::Color : QPrinter::GrayScale);
  if (!Hook().on) {
    // The engine sends paper, orientation, copies and sides itself; the colour and the
    // dialog's further choices go with the job as options.
    QStringList options{"print-color-mode", t.Color() ? "color" : "monochrome"};
    for (const auto& [key, value] : t.JobOptions()) options << Q(key) << Q(value);
    for (const auto& [key, value] : extra)
      if (!EngineOption(key) && std::none_of(t.JobOptions().begin(), t.JobOptions().end(),
                                             [&key](const auto& o) { return strcasecmp(o.first.c_str(), key.c_str()) == 0; }))
        options << Q(key) << Q(value);
    p->printEngine()->setProperty(kJobOptionsProperty, options);
  }
  return p;
}

}  // namespace

// ---------------------------------------------------------------- geometry

namespace {
QPrinter& Probe(TPrinter::Impl& d, const std::function<std::unique_ptr<QPrinter>()>& make) {
  if (d.job) return *d.job;
  if (!d.probe) d.probe = make();
  return *d.probe;
}
}  // namespace

#define PROBE Probe(*d_, [this] { return MakePrinter(*this, chosen_); })

int TPrinter::XDPI() { return PROBE.logicalDpiX(); }
int TPrinter::YDPI() { return PROBE.logicalDpiY(); }
int TPrinter::PageWidth() { return PROBE.width(); }
int TPrinter::PageHeight() { return PROBE.height(); }
int TPrinter::PhysicalWidth() { return PROBE.paperRect(QPrinter::DevicePixel).toRect().width(); }
int TPrinter::PhysicalHeight() { return PROBE.paperRect(QPrinter::DevicePixel).toRect().height(); }
int TPrinter::PhysicalOffsetX() {
  QPrinter& p = PROBE;
  return int(p.pageRect(QPrinter::DevicePixel).left() - p.paperRect(QPrinter::DevicePixel).left() + 0.5);
}
int TPrinter::PhysicalOffsetY() {
  QPrinter& p = PROBE;
  return int(p.pageRect(QPrinter::DevicePixel).top() - p.paperRect(QPrinter::DevicePixel).top() + 0.5);
}

#undef PROBE

// ---------------------------------------------------------------- documents

namespace {

// "The printer did not take the job", with the reason where one is known.
AnsiString Refused(const AnsiString& name, AnsiString reason) {
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
  return A("Der Drucker „") + name + A("“ hat den Druckauftrag nicht angenommen") +
         (reason.empty() ? AnsiString(".") : ": " + reason + ".");
}

// A destination's name split into its queue and its instance ("QP/zwei": "QP", "zwei").
std::pair<std::string, std::string> QueueAndInstance(const WideString& name) {
  const std::string all = WideToUtf8(name);
  const size_t slash = all.find('/');
  if (slash == std::string::npos) return {all, {}};
  return {all.substr(0, slash), all.substr(slash + 1)};
}

// Why the spooler's queue takes no job now: empty while it takes them, or when the spooler
// cannot be asked or knows no such queue yet (a printer it found on the network gets its
// queue with the first job): the job itself then finds out. Whether a printer has been removed
// is told by the list of printers.
AnsiString QueueRefusal(const WideString& name) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   QueueAndInstance(name).first.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const wanted[] = {"printer-is-accepting-jobs", "printer-state-message"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
  ipp_t* answer = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  AnsiString why;
  if (answer && cupsLastError() < IPP_STATUS_REDIRECTION_OTHER_SITE) {
    ipp_attribute_t* accepting = ippFindAttribute(answer, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    if (accepting && !ippGetBoolean(accepting, 0)) {
      ipp_attribute_t* message = ippFindAttribute(answer, "printer-state-message", IPP_TAG_TEXT);
      const char* text = message ? ippGetString(message, 0, nullptr) : nullptr;
      why = text && *text ? Utf8ToAnsi(text) : A("er nimmt zur Zeit keine Aufträge an");
    }
  }
  ippDelete(answer);
  return why;
}

// The options an instance ("queue/instance") sets beyond those of its queue; none for a queue.
TPrinterJobOptions InstanceOptions(const WideString& name) {
  const auto [queue, instance] = QueueAndInstance(name);
  TPrinterJobOptions out;
  if (instance.empty()) return out;
  cups_dest_t* mine = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), instance.c_str());
  cups_dest_t* base = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
  for (int i = 0; mine && i < mine->num_options; ++i) {
    const cups_option_t& o = mine->options[i];
    const char* was = base ? cupsGetOption(o.name, base->num_options, base->options) : nullptr;
    if (!was || std::strcmp(was, o.value) != 0) out.emplace_back(Utf8ToAnsi(o.name), Utf8ToAnsi(o.value));
  }
  if (mine) cupsFreeDests(1, mine);
  if (base) cupsFreeDests(1, base);
  return out;
}

void AttachCanvas(TCanvas& canvas, QPainter* painter, QPrinter& printer) {
  qtcanvas::BeginPaintOn(canvas, painter, TPoint{0, 0}, TRect{0, 0, printer.width(), printer.height()});
  canvas.Font()->SetPixelsPerInch(printer.logicalDpiY());
}
}  // namespace

const char* const kSpoolerSilent = "Der Druckdienst antwortet nicht. Es wurde nichts gedruckt.";

namespace {

// A worker the main thread waits for while its events run: the worker ends the wait by a call
// handed to the loop, timers of the caller's end it early. The worker may outlive the wait.
struct WorkerWait {
  std::atomic<bool> done{false};
  QEventLoop* loop = nullptr;  // the main thread's, while it waits
};

// The worker's last step.
void EndWait(const std::shared_ptr<WorkerWait>& w) {
  w->done = true;
  QueueOnMainThread([w] {
    if (w->loop) w->loop->quit();
  });
}

// Runs the loop until the worker is done or the loop is quit otherwise.
void Wait(WorkerWait& w, QEventLoop& loop) {
  w.loop = &loop;
  if (!w.done) loop.exec();
  w.loop = nullptr;
}

void LogSpoolerSilent() {
  layer::LogLine(std::string("Druckdienst: keine Antwort nach ") + std::to_string(kSpoolerBoundMs) + " ms");
}

struct SpoolerQuestion : WorkerWait {
  std::atomic<bool> abandoned{false}, answered{false};
  int cancel = 0;  // read by the connect while it waits
};

// A wait on the connection that passed the bound ends the question.
int GiveUp(http_t*, void*) { return 0; }
}  // namespace

bool SpoolerAnswers(const std::function<void(bool)>& waiting) {
  if (Hook().on) return true;
  EnsureGuiApplication();
  auto q = std::make_shared<SpoolerQuestion>();
  std::thread asker([q] {
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                int(kSpoolerBoundMs), &q->cancel);
    if (http) {
      httpSetTimeout(http, kSpoolerBoundMs / 1000.0, GiveUp, nullptr);
      ipp_t* answer = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
      // Without a default printer the spooler answers "not found": it answers.
      q->answered = !q->abandoned && (answer || cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND);
      ippDelete(answer);
      httpClose(http);
    }
    EndWait(q);
  });
  bool told = false;
  QEventLoop loop;
  QTimer late, bound;
  late.setSingleShot(true);
  bound.setSingleShot(true);
  QObject::connect(&late, &QTimer::timeout, &loop, [&] {
    told = true;
    waiting(true);
  });
  QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
  // The wait window once the answer is late, so a fast spooler does not flash it.
  if (waiting) late.start(300);
  bound.start(int(kSpoolerBoundMs) + 1000);
  Wait(*q, loop);
  q->abandoned = true;
  q->cancel = 1;
  asker.join();
  if (told) waiting(false);
  if (!q->answered) LogSpoolerSilent();
  return q->answered;
}

namespace {

// One job handed to the spooler from a thread of its own, on a connection of its own. Given up
// by the program (the spooler silent too long), the thread stays to cancel the job once the
// spooler answers again, so that it never prints.
struct SpoolerJob : WorkerWait {
  std::string queue, title, file;
  std::vector<std::pair<std::string, std::string>> options;
  std::atomic<bool> abandoned{false};
  std::atomic<int64_t> lastAnswerMs{0};  // steady clock, ms: when the spooler last moved on
  int cancel = 0;
  // Results, read once done.
  bool ok = false;
  int id = 0;
  ipp_status_t status = IPP_STATUS_OK;
  std::string message;
};

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits on the connection last the bound each, and go on while the program waits or, given up,
// until the spooler has been silent for long: the thread then gives up too.
constexpr int64_t kCleanUpBoundMs = 30 * 60 * 1000;

int JobWaits(http_t*, void* data) {
  const auto* job = static_cast<SpoolerJob*>(data);
  return !job->abandoned || NowMs() - job->lastAnswerMs < kCleanUpBoundMs ? 1 : 0;
}

std::atomic<int>& JobsPending() {
  static std::atomic<int> n{0};
  return n;
}

http_t* SpoolerConnection(SpoolerJob& job) {
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, &job.cancel);
  if (http) httpSetTimeout(http, kSpoolerBoundMs / 1000.0, JobWaits, &job);
  return http;
}

void CancelJob(SpoolerJob& job) {
  if (http_t* http = SpoolerConnection(job)) {
    cupsCancelJob2(http, job.queue.c_str(), job.id, 0);
    httpClose(http);
    layer::LogLine("Druckauftrag " + std::to_string(job.id) + " abgebrochen: der Druckdienst hatte nicht geantwortet");
  }
}

void SendJob(const std::shared_ptr<SpoolerJob>& job) {
  SpoolerJob& j = *job;
  const auto answered = [&j] { j.lastAnswerMs = NowMs(); };
  http_t* http = SpoolerConnection(j);
  if (http) {
    std::vector<cups_option_t> options;
    for (auto& [name, value] : j.options) options.push_back({name.data(), value.data()});
    j.id = cupsCreateJob(http, j.queue.c_str(), j.title.c_str(), int(options.size()), options.data());
    answered();
    if (j.id > 0 && !j.abandoned) {
      const std::string doc = j.file.substr(j.file.rfind('/') + 1);
      bool sent = cupsStartDocument(http, j.queue.c_str(), j.id, doc.c_str(), CUPS_FORMAT_AUTO, 1) == HTTP_STATUS_CONTINUE;
      if (const int fd = sent ? ::open(j.file.c_str(), O_RDONLY | O_CLOEXEC) : -1; fd >= 0) {
        std::vector<char> buf(1 << 16);
        ssize_t n;
        while (sent && !j.abandoned && (n = ::read(fd, buf.data(), buf.size())) > 0) {
          sent = cupsWriteRequestData(http, buf.data(), size_t(n)) == HTTP_STATUS_CONTINUE;
          answered();
        }
        ::close(fd);
      } else {
        sent = false;
      }
      if (j.abandoned) {
        // The document unfinished: the request is dropped with its connection.
        httpClose(http);
        http = nullptr;
      } else {
        const ipp_status_t finished = cupsFinishDocument(http, j.queue.c_str());
        answered();
        j.ok = sent && finished < IPP_STATUS_REDIRECTION_OTHER_SITE;
      }
    }
    j.status = cupsLastError();
    j.message = cupsLastErrorString() ? cupsLastErrorString() : "";
    if (http) httpClose(http);
    if (j.id > 0 && (j.abandoned || !j.ok)) CancelJob(j);
  } else {
    j.status = IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    j.message = cupsLastErrorString() ? cupsLastErrorString() : "";
  }
  ::unlink(j.file.c_str());
  --JobsPending();
  EndWait(job);
}

// Hands the file to the spooler while the program's events run; false when the spooler fell
// silent for longer than the bound (the job then never prints).
bool HandOver(const std::shared_ptr<SpoolerJob>& job) {
  job->lastAnswerMs = NowMs();
  ++JobsPending();
  std::thread sender(SendJob, job);
  // The bound counts the spooler's silence: the timer ends the wait only once the last answer
  // is that old, else it waits for the rest.
  QEventLoop loop;
  QTimer silence;
  silence.setSingleShot(true);
  QObject::connect(&silence, &QTimer::timeout, &loop, [&] {
    const int64_t left = int64_t(kSpoolerBoundMs) - (NowMs() - job->lastAnswerMs);
    if (left <= 0) loop.quit();
    else silence.start(int(left));
  });
  silence.start(int(kSpoolerBoundMs));
  Wait(*job, loop);
  if (job->done) {
    sender.join();
    return true;
  }
  job->abandoned = true;
  sender.detach();
  LogSpoolerSilent();
  return false;
}

}  // namespace

void TPrinter::BeginDoc() {
  if (printing_) throw EPrinter("Der Drucker druckt bereits.");
  if (!SpoolerAnswers()) throw EPrinter(kSpoolerSilent);
  if (!HasPrinters()) throw EPrinter(A("Es ist kein Drucker installiert."));
  Impl& d = *d_;
  // A printer chosen by name that has gone, or a queue that takes no job: no other printer
  // gets the document. The request also leaves the spooler's last answer clean for EndDoc.
  const WideString name = chosen_.empty() ? PrinterNameW() : chosen_;
  TPrinterJobOptions extra;
  if (!Hook().on) {
    Printers();
    if (std::find(wideNames_.begin(), wideNames_.end(), name) == wideNames_.end())
      throw EPrinter(Refused(WideToAnsi(name), A("er ist nicht mehr eingerichtet")));
    if (const AnsiString why = QueueRefusal(name); !why.empty()) throw EPrinter(Refused(WideToAnsi(name), why));
    extra = InstanceOptions(name);
  }
  d.probe.reset();
  d.job = MakePrinter(*this, name, extra);
  d.job->setDocName(Q(Title.empty() ? AnsiString("Dokument") : Title));
  d.record = testhooks::TPrintedDocument{};
  d.record.Title = Title;
  d.record.PrinterName = WideToAnsi(name);
  d.hostName = name;
  d.record.Copies = copies_;
  d.record.Landscape = orientation_ == poLandscape;
  d.record.PaperWidth = paperW_;
  d.record.PaperHeight = paperH_;
  d.record.Duplex = duplex_;
  d.record.Color = color_;
  d.record.JobOptions = jobOptions_;
  if (Hook().on) {
    // Written beside its name and renamed at the end: an aborted or failed document leaves
    // no half file.
    d.finalFile = NumberedPath(Hook().path, ++Hook().documents);
    d.partFile = d.finalFile + ".part";
    d.job->setOutputFileName(QString::fromStdString(d.partFile));
  } else {
    // The engine writes the document into a file (a name without ".pdf" keeps the printer's
    // own format and geometry); EndDoc hands it to the spooler itself.
    std::string file = PrivateTempDir() + "/druckXXXXXX";
    const int fd = ::mkstemp(file.data());
    if (fd < 0) {
      d.job.reset();
      throw EPrinter(A("Der Drucker kann nicht geöffnet werden."));
    }
    ::close(fd);
    d.spoolFile = file;
    d.job->setOutputFileName(QString::fromStdString(file));
    // As the print engine sends them.
    d.spoolOptions.clear();
    const QPageLayout layout = d.job->pageLayout();
    d.spoolOptions.emplace_back("media", layout.pageSize().key().toStdString());
    if (d.job->copyCount() > 1) {
      d.spoolOptions.emplace_back("copies", std::to_string(d.job->copyCount()));
      if (d.job->collateCopies()) d.spoolOptions.emplace_back("Collate", "True");
    }
    const bool portrait = layout.orientation() == QPageLayout::Portrait;
    switch (d.job->duplex()) {
      case QPrinter::DuplexNone: d.spoolOptions.emplace_back("sides", "one-sided"); break;
      case QPrinter::DuplexAuto:
        d.spoolOptions.emplace_back("sides", portrait ? "two-sided-long-edge" : "two-sided-short-edge");
        break;
      case QPrinter::DuplexLongSide: d.spoolOptions.emplace_back("sides", "two-sided-long-edge"); break;
      case QPrinter::DuplexShortSide: d.spoolOptions.emplace_back("sides", "two-sided-short-edge"); break;
    }
    if (!portrait) d.spoolOptions.emplace_back("landscape", "");
    const QStringList more = d.job->printEngine()->property(kJobOptionsProperty).toStringList();
    for (qsizetype k = 0; k + 1 < more.size(); k += 2)
      d.spoolOptions.emplace_back(more[k].toStdString(), more[k + 1].toStdString());
  }
  d.painter = std::make_unique<QPainter>();
  if (!d.painter->begin(d.job.get())) {
    d.painter.reset();
    d.job.reset();
    if (!d.partFile.empty()) std::remove(d.partFile.c_str());
    d.partFile.clear();
    if (!d.spoolFile.empty()) std::remove(d.spoolFile.c_str());
    d.spoolFile.clear();
    throw EPrinter(A("Der Drucker kann nicht geöffnet werden."));
  }
  printing_ = true;
  aborted_ = false;
  pageNumber_ = 1;
  AttachCanvas(*canvas_, d.painter.get(), *d.job);
  layer::LogLine("Druck begonnen: " + Title);
}

void TPrinter::NewPage() {
  if (!printing_) throw EPrinter("Der Drucker druckt nicht.");
  Impl& d = *d_;
  qtcanvas::EndPaint(*canvas_);
  d.job->newPage();
  ++pageNumber_;
  AttachCanvas(*canvas_, d.painter.get(), *d.job);
}

void TPrinter::EndDoc() {
  if (!printing_) throw EPrinter("Der Drucker druckt nicht.");
  Impl& d = *d_;
  qtcanvas::EndPaint(*canvas_);
  const bool ended = d.painter->end();
  const std::string title = d.job ? d.job->docName().toStdString() : std::string();
  d.painter.reset();
  d.job.reset();
  printing_ = false;
  if (!Hook().on) {
    auto job = std::make_shared<SpoolerJob>();
    job->file = std::move(d.spoolFile);
    d.spoolFile.clear();
    if (!ended) {
      std::remove(job->file.c_str());
      throw EPrinter("Der Druck ist fehlgeschlagen.");
    }
    // The spooler takes the queue's name without the instance.
    job->queue = QueueAndInstance(d.hostName).first;
    job->title = title;
    job->options = std::move(d.spoolOptions);
    if (!HandOver(job)) throw EPrinter(kSpoolerSilent);
    // The queue's own reason where it gives one (a queue stopped meanwhile), else the answer.
    if (!job->ok) {
      const AnsiString answer = Utf8ToAnsi(job->message);
      const std::vector<WideString> now = PrinterNamesW();
      const AnsiString why = std::find(now.begin(), now.end(), d.hostName) == now.end()
                                 ? A("er ist nicht mehr eingerichtet")
                                 : QueueRefusal(d.hostName);
      throw EPrinter(Refused(d.record.PrinterName, why.empty() ? answer : why));
    }
  }
  d.record.Pages = pageNumber_;
  if (Hook().on) {
    std::error_code ec;
    if (ended) std::filesystem::rename(d.partFile, d.finalFile, ec);
    if (!ended || ec) std::filesystem::remove(d.partFile, ec);
    else d.record.File = d.finalFile;
    Hook().log.push_back(d.record);
    d.partFile.clear();
  }
  if (!ended) throw EPrinter("Der Druck ist fehlgeschlagen.");
}

void TPrinter::Abort() {
  if (!printing_) return;
  Impl& d = *d_;
  qtcanvas::EndPaint(*canvas_);
  if (!Hook().on) d.job->abort();
  if (d.painter->isActive()) d.painter->end();
  d.painter.reset();
  d.job.reset();
  if (!d.spoolFile.empty()) std::remove(d.spoolFile.c_str());
  d.spoolFile.clear();
  printing_ = false;
  aborted_ = true;
  if (Hook().on) {
    std::error_code ec;
    std::filesystem::remove(d.partFile, ec);
    d.partFile.clear();
    d.record.Pages = pageNumber_;
    d.record.Aborted = true;
    Hook().log.push_back(d.record);
  }
  layer::LogLine("Druck abgebrochen: " + Title);
}

// ---------------------------------------------------------------- the program's printer

namespace {
std::unique_ptr<TPrinter>& Global() {
  static std::unique_ptr<TPrinter> p;
  return p;
}
}  // namespace

TPrinter* Printer() {
  if (!Global()) Global() = std::make_unique<TPrinter>();
  return Global().get();
}

void FreePrinter() { Global().reset(); }

namespace testhooks {

void PrintToPdf(const std::string& hostPath, std::vector<AnsiString> printers) {
  PdfHook& h = Hook();
  h.on = true;
  h.path = hostPath;
  h.printers = std::move(printers);
  h.documents = 0;
  if (Global()) Global()->SetPrinterIndex(-1);
}

void PrintToDevice() {
  Hook().on = false;
  if (Global()) Global()->SetPrinterIndex(-1);
}

bool PrintingToPdf() { return Hook().on; }

int SpoolerJobsPending() { return JobsPending(); }

const std::vector<TPrintedDocument>& PrintedDocuments() { return Hook().log; }

void ClearPrintedDocuments() { Hook().log.clear(); }

}  // namespace testhooks
