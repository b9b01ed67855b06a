#include "platform/gui/Pdf.h"

#include <QByteArray>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QBuffer>
#include <QDateTime>
#include <QString>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "platform/gui/Metafile.h"
#include "platform/gui/QtApp.h"
#include "platform/gui/QtCanvasBridge.h"
#include "platform/system/HostFile.h"
#include "platform/system/Paths.h"

namespace {

constexpr int kPdfResolution = 1200;  // device units per inch of the writer

QString Q(const AnsiString& s) { return QString::fromStdString(AnsiToUtf8(s)); }

QString XmlEscaped(const QString& s) { return s.toHtmlEscaped(); }

// The page layout of a paper in 0.01 mm; a missing side falls back to A4.
QPageLayout LayoutOf(int width, int height) {
  if (width <= 0 || height <= 0) width = 21000, height = 29700;
  const int shortSide = std::min(width, height), longSide = std::max(width, height);
  QPageSize size(QSizeF(shortSide / 100.0, longSide / 100.0), QPageSize::Millimeter, QString(),
                 QPageSize::ExactMatch);
  return QPageLayout(size, width > height ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// A PDF text string: UTF-16 big-endian with its byte-order mark, as hex.
QByteArray PdfText(const QString& s) {
  QByteArray out = "<FEFF";
  for (QChar c : s) out += QByteArray::number(c.unicode() + 0x10000, 16).mid(1).toUpper();
  return out + ">";
}

// Adds the document information (title, author, subject, creator, producer) to a finished
// PDF as an update at its end: a new information dictionary, its cross-reference section and
// a trailer that points back to the file's own. False when the file's trailer is not found.
bool AppendInfo(QByteArray& pdf, const QString info[5]) {
  const qsizetype sx = pdf.lastIndexOf("startxref");
  const qsizetype tr = pdf.lastIndexOf("trailer");
  if (sx < 0 || tr < 0 || tr > sx) return false;
  const QByteArray trailer = pdf.mid(tr, sx - tr);
  auto number = [&](const QByteArray& key) -> long long {
    const qsizetype k = trailer.indexOf(key);
    if (k < 0) return -1;
    qsizetype e = k + key.size();
    while (e < trailer.size() && trailer[e] == ' ') ++e;
    qsizetype b = e;
    while (e < trailer.size() && trailer[e] >= '0' && trailer[e] <= '9') ++e;
    return e > b ? trailer.mid(b, e - b).toLongLong() : -1;
  };
  const long long size = number("/Size"), root = number("/Root");
  bool ok = false;
  const long long prev = pdf.mid(sx + 9, 32).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
  if (size <= 0 || root <= 0 || !ok) return false;
  if (!pdf.endsWith('\n')) pdf += '\n';
  const long long at = pdf.size();
  pdf += QByteArray::number(size) + " 0 obj\n<<";
  pdf += "\n/Title " + PdfText(info[pdfInfoTitle]);
  pdf += "\n/Author " + PdfText(info[pdfInfoAuthor]);
  pdf += "\n/Subject " + PdfText(info[pdfInfoSubject]);
  pdf += "\n/Creator " + PdfText(info[pdfInfoCreator]);
  pdf += "\n/Producer " + PdfText(info[pdfInfoProducer]);
  pdf += "\n/CreationDate (D:" + QDateTime::currentDateTimeUtc().toString("yyyyMMddHHmmss").toLatin1() + "Z)";
  pdf += "\n>>\nendobj\n";
  const long long xref = pdf.size();
  char entry[32];
  std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", at);
  pdf += "xref\n" + QByteArray::number(size) + " 1\n" + entry;
  pdf += "trailer\n<<\n/Size " + QByteArray::number(size + 1) + "\n/Root " + QByteArray::number(root) +
         " 0 R\n/Info " + QByteArray::number(size) + " 0 R\n/Prev " + QByteArray::number(prev) + "\n>>\n";
  pdf += "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return true;
}

}  // namespace

struct TPdfDocument::Impl {
  // The PDF is made in memory and written out in one checked, atomic step at the end, so a
  // full disk or a lost device is never taken for success.
  std::string host;
  QByteArray bytes;
  std::unique_ptr<QBuffer> file;
  std::unique_ptr<QPdfWriter> writer;
  std::unique_ptr<QPainter> painter;
  QString info[5];
  QPageLayout layout = LayoutOf(21000, 29700);
  bool newPagePending = false;
  bool failed = false;
  int pages = 0;
  AnsiString error;

  void Drop() {
    if (painter && painter->isActive()) painter->end();
    painter.reset();
    writer.reset();
    file.reset();
    bytes.clear();
  }

  void Fail(const AnsiString& why) {
    if (!failed) error = why;
    failed = true;
  }

  QByteArray Xmp() const {
    QString x;
    x += "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
         "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
         "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
         "xmlns:pdf='http://ns.adobe.com/pdf/1.3/' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n";
    x += "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>" + XmlEscaped(info[pdfInfoTitle]) +
         "</rdf:li></rdf:Alt></dc:title>\n";
    x += "<dc:creator><rdf:Seq><rdf:li>" + XmlEscaped(info[pdfInfoAuthor]) +
         "</rdf:li></rdf:Seq></dc:creator>\n";
    x += "<dc:description><rdf:Alt><rdf:li xml:lang='x-default'>" +
         XmlEscaped(info[pdfInfoSubject]) + "</rdf:li></rdf:Alt></dc:description>\n";
    x += "<xmp:CreatorTool>" + XmlEscaped(info[pdfInfoCreator]) + "</xmp:CreatorTool>\n";
    x += "<pdf:Producer>" + XmlEscaped(info[pdfInfoProducer]) + "</pdf:Producer>\n";
    x += "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";
    return x.toUtf8();
  }

  // Opens the first page, or the next one when NewPage asked for it.
  bool PageReady() {
    if (!writer) return false;
    if (!painter) {
      writer->setTitle(info[pdfInfoTitle]);
      writer->setCreator(info[pdfInfoCreator]);
      writer->setDocumentXmpMetadata(Xmp());
      writer->setPageLayout(layout);
      painter = std::make_unique<QPainter>();
      if (!painter->begin(writer.get())) {
        Fail(A("Die PDF-Datei kann nicht angelegt werden."));
        return false;
      }
      pages = 1;
      newPagePending = false;
    } else if (newPagePending) {
      writer->setPageLayout(layout);
      if (!writer->newPage()) {
        Fail(A("Eine PDF-Seite kann nicht angelegt werden."));
        return false;
      }
      ++pages;
      newPagePending = false;
    }
    return painter->isActive();
  }
};

TPdfDocument::TPdfDocument() : d_(std::make_unique<Impl>()) {}

TPdfDocument::~TPdfDocument() { d_->Drop(); }

void TPdfDocument::BeginDoc(const AnsiString& fileName) { BeginDoc(AnsiToWide(fileName)); }

void TPdfDocument::BeginDoc(const WideString& fileName) {
  EnsureGuiApplication();
  d_->Drop();
  for (QString& s : d_->info) s.clear();
  d_->layout = LayoutOf(21000, 29700);
  d_->newPagePending = false;
  d_->failed = false;
  d_->pages = 0;
  d_->error.clear();
  d_->host = HostPathW(fileName);
  d_->file = std::make_unique<QBuffer>(&d_->bytes);
  // The folder must be there now: a save that cannot end well does not begin.
  const size_t slash = d_->host.find_last_of('/');
  struct stat st {};
  const bool folder = slash != std::string::npos &&
                      ::stat(slash == 0 ? "/" : d_->host.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if (d_->host.empty() || !folder || !d_->file->open(QIODevice::WriteOnly)) {
    d_->Fail(A("Die PDF-Datei kann nicht geschrieben werden: ") + WideToAnsi(fileName));
    d_->file.reset();
    return;
  }
  d_->writer = std::make_unique<QPdfWriter>(d_->file.get());
  d_->writer->setResolution(kPdfResolution);
  d_->writer->setPageLayout(d_->layout);
}

void TPdfDocument::SetDocumentInfo(int index, const AnsiString& text) {
  if (index < 0 || index > 4) return;
  d_->info[index] = Q(text);
}

void TPdfDocument::NewPage() {
  if (d_->painter) d_->newPagePending = true;
}

void TPdfDocument::SetPage(int /*paperCode*/, int orientation, int width, int height) {
  // The size decides; the paper code only names it. A landscape orientation with the sides
  // given in portrait order still makes a landscape page.
  if (orientation == 1 && width < height) std::swap(width, height);
  d_->layout = LayoutOf(width, height);
}

bool TPdfDocument::PrintPageM(const void* data, int size) {
  if (!d_->writer) return false;
  TMetafile page;
  try {
    page.LoadFromBytes(std::string(static_cast<const char*>(data), size > 0 ? size_t(size) : 0));
  } catch (const std::exception&) {
    d_->Fail(A("Eine Seite für die PDF-Datei ist beschädigt."));
    // The page is still made, blank, so later pages keep their numbers.
    d_->PageReady();
    return false;
  }
  if (!d_->PageReady()) return false;
  QPainter& p = *d_->painter;
  const int w = d_->writer->width(), h = d_->writer->height();
  TCanvas canvas;
  if (!qtcanvas::BeginPaintOn(canvas, &p, TPoint{0, 0}, TRect{0, 0, w, h})) return false;
  page.Play(canvas, TRect{0, 0, w, h}, TMetafilePlayOptions{});
  qtcanvas::EndPaint(canvas);
  return true;
}

bool TPdfDocument::EndDoc() {
  Impl& d = *d_;
  if (!d.writer) {
    d.Drop();
    return false;
  }
  if (!d.painter) d.PageReady();  // no pages: one blank page keeps the file readable
  if (d.painter && d.painter->isActive()) d.painter->end();
  d.painter.reset();
  d.writer.reset();
  d.file.reset();
  bool ok = !d.failed;
  if (ok && !AppendInfo(d.bytes, d.info)) d.Fail(A("Die PDF-Datei ist unvollständig."));
  ok = !d.failed;
  std::string why;
  if (ok && !WriteFileAtomic(d.host, std::string(d.bytes.constData(), size_t(d.bytes.size())), &why)) {
    d.Fail(A("Die PDF-Datei kann nicht geschrieben werden: ") + Utf8ToAnsi(why));
    ok = false;
  }
  d.bytes.clear();
  return ok;
}

bool TPdfDocument::Active() const { return d_->writer != nullptr; }

int TPdfDocument::PageCount() const { return d_->pages; }

const AnsiString& TPdfDocument::LastError() const { return d_->error; }
