/*
 * Records painting as a list of TMetaRecord entries through a Qt paint engine, stores that list in
 * a compressed byte form, and plays it back onto a canvas. TMetafileCanvas builds a Recorder whose
 * QPainter drives RecEngine. Before each draw record, RecEngine writes out any pen, brush, clip,
 * transform or other state that has changed, as state records. Close hands the list to
 * TMetafile::SetRecords. LoadFromBytes checks every record before accepting any, and Play walks
 * the records in order; each state record stays in force until the next one of its kind.
 */
#include "platform/gui/Metafile.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QFontMetricsF>
#include <QTextItem>
#include <QPixmap>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/classes/Streams.h"
#include "platform/gui/QtCanvasBridge.h"

namespace {

using K = TMetaRecordKind;

// The header is 24 bytes: these four magic bytes, then five little-endian 32-bit words (total
// length, width, height, units per inch and record count). The compressed records follow it.
constexpr char kMagic[4] = {'P', 'M', 'F', '2'};
constexpr size_t kHeaderSize = 24;
// kMaxSide bounds each picture side: SetSize clamps to it and loading rejects anything larger.
// kMaxImageBytes caps unpacked sizes, both of the whole record block and of one image's pixels.
constexpr int kMaxSide = 1 << 20;
constexpr int64_t kMaxImageBytes = int64_t(1) << 30;

// Every failed check of the byte form ends here, so a damaged picture throws EInvalidGraphic
// instead of yielding partial data.
[[noreturn]] void Corrupt() {
  throw EInvalidGraphic(A("Die Seitenaufzeichnung ist beschädigt oder unvollständig."));
}

// ---------------------------------------------------------------- byte form helpers

void PutU32(std::string& out, uint32_t v) {
  char b[4];
  qToLittleEndian(v, b);
  out.append(b, 4);
}
// A double is written as its raw 8 bytes in little-endian order, so every value reads back bit for
// bit.
void PutF64(std::string& out, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  char b[8];
  qToLittleEndian(u, b);
  out.append(b, 8);
}

// A cursor over untrusted bytes. Every read checks left before touching memory and throws through
// Corrupt when input is short. F64 also rejects NaN and infinities, so later clamps and int casts
// only ever see finite numbers.
struct Reader {
  const char* p;
  size_t left;
  uint32_t U32() {
    if (left < 4) Corrupt();
    uint32_t v = qFromLittleEndian<uint32_t>(p);
    p += 4, left -= 4;
    return v;
  }
  uint8_t U8() {
    if (left < 1) Corrupt();
    uint8_t v = uint8_t(*p);
    ++p, --left;
    return v;
  }
  double F64() {
    if (left < 8) Corrupt();
    uint64_t u = qFromLittleEndian<uint64_t>(p);
    p += 8, left -= 8;
    double v;
    std::memcpy(&v, &u, 8);
    if (!std::isfinite(v)) Corrupt();
    return v;
  }
  // n comes from the data itself. It is checked against the bytes remaining before the string is
  // allocated.
  std::string Bytes(size_t n) {
    if (left < n) Corrupt();
    std::string s(p, n);
    p += n, left -= n;
    return s;
  }
};

// Path elements: type byte, x and y as 32-bit floats.
std::string EncodePath(const QPainterPath& path) {
  std::string out;
  out.reserve(size_t(path.elementCount()) * 9);
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element& e = path.elementAt(i);
    out.push_back(char(e.type));
    float xy[2] = {float(e.x), float(e.y)};
    for (float f : xy) {
      uint32_t u;
      std::memcpy(&u, &f, 4);
      char b[4];
      qToLittleEndian(u, b);
      out.append(b, 4);
    }
  }
  return out;
}

// Only whole 9-byte elements are read (n = size / 9). Decoding stops at the first element that
// breaks the move, line or curve pattern, and returns whatever path was built up to that point.
QPainterPath DecodePath(const std::string& d, int fillRule) {
  QPainterPath path;
  path.setFillRule(fillRule ? Qt::WindingFill : Qt::OddEvenFill);
  size_t n = d.size() / 9;
  auto at = [&](size_t i, int& type, QPointF& pt) {
    const char* q = d.data() + i * 9;
    type = uint8_t(q[0]);
    float f[2];
    for (int k = 0; k < 2; ++k) {
      uint32_t u = qFromLittleEndian<uint32_t>(q + 1 + 4 * k);
      std::memcpy(&f[k], &u, 4);
    }
    pt = QPointF(f[0], f[1]);
  };
  for (size_t i = 0; i < n; ++i) {
    int t;
    QPointF a;
    at(i, t, a);
    if (t == QPainterPath::MoveToElement) {
      path.moveTo(a);
    } else if (t == QPainterPath::LineToElement) {
      path.lineTo(a);
    } else if (t == QPainterPath::CurveToElement && i + 2 < n) {
      int t1, t2;
      QPointF b, c;
      at(i + 1, t1, b);
      at(i + 2, t2, c);
      if (t1 != QPainterPath::CurveToDataElement || t2 != QPainterPath::CurveToDataElement) break;
      path.cubicTo(a, b, c);
      i += 2;
    } else {
      break;  // a malformed element sequence ends the path
    }
  }
  return path;
}

// A colour is stored as four values in the range 0 to 255 (red, green, blue, alpha). Play reads
// them back through color(i) with the same clamp.
void PutColor(std::vector<double>& v, const QColor& c) {
  v.insert(v.end(), {double(c.red()), double(c.green()), double(c.blue()), double(c.alpha())});
}

// The nine matrix entries are stored in the order that QTransform's nine-argument constructor
// takes them, which is how Play rebuilds the matrix.
void PutTransform(std::vector<double>& v, const QTransform& t) {
  v.insert(v.end(), {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(),
                     t.m33()});
}

// Values each kind needs: minimum count and the step of repeated groups after it.
bool ShapeOk(const TMetaRecord& r) {
  size_t n = r.Values.size();
  auto rep = [&](size_t fixed, size_t step) { return n >= fixed && (n - fixed) % step == 0; };
  switch (r.Kind) {
    case K::Pen: return n >= 11;
    case K::Brush: return n == 5;
    case K::BrushOrigin: return n == 2;
    case K::Background: return n == 5;
    case K::Transform: return n == 9;
    case K::ClipRegion: return rep(1, 4);
    case K::ClipPath: return n == 2 && r.Data.size() % 9 == 0;
    case K::ClipEnabled:
    case K::Composition:
    case K::Hints:
    case K::Opacity: return n == 1;
    case K::Rects:
    case K::Lines: return rep(0, 4);
    case K::Points: return rep(0, 2);
    case K::Ellipse: return n == 4;
    case K::Polygon: return rep(1, 2);
    case K::Path: return n == 1 && r.Data.size() % 9 == 0;
    case K::Image: return n == 11;
    case K::Dots: return rep(0, 4);
    // Text data must contain a NUL between the font family and the text; Play splits the data at
    // the first NUL.
    case K::Text: return n == 8 && r.Data.find('\0') != std::string::npos;
  }
  return false;
}

// ---------------------------------------------------------------- grey

QColor Grey(const QColor& c, bool grey) {
  if (!grey) return c;
  int g = GreyOf(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
  return QColor(g, g, g, c.alpha());
}

// The image is converted to a 32-bit format so that each scan line can be walked as an array of
// QRgb.
QImage GreyImage(const QImage& src) {
  QImage img = src.convertToFormat(src.hasAlphaChannel() ? QImage::Format_ARGB32
                                                         : QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      QRgb c = row[x];
      int g = GreyOf(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c)));
      row[x] = qRgba(g, g, g, qAlpha(c));
    }
  }
  return img;
}

}  // namespace

// ---------------------------------------------------------------- recording engine

namespace {

// A paint engine that draws nothing and only appends records to recs. Through TextKeeper, the
// canvas can announce each glyph run as text before the run is drawn.
class RecEngine : public QPaintEngine, public qtcanvas::TextKeeper {
 public:
  // The engine claims every feature, so QPainter passes transforms, clips and complex shapes to it
  // as calls instead of emulating them.
  RecEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }

  // State is only copied into members here and nothing is emitted. Flush writes it out at the next
  // draw call, so state changes with no drawing after them leave no records. The transform is read
  // first because the clip code below maps through cur_.
  void updateState(const QPaintEngineState& st) override {
    DirtyFlags f = st.state();
    if (f & DirtyTransform) cur_ = st.transform();
    if (f & DirtyPen) pen_ = st.pen();
    if (f & DirtyBrush) brush_ = st.brush();
    if (f & DirtyBrushOrigin) brushOrigin_ = st.brushOrigin();
    // The painter does not always flag background changes: read them every time.
    bg_ = st.backgroundBrush().color();
    bgMode_ = st.backgroundMode();
    if (f & DirtyCompositionMode) comp_ = st.compositionMode();
    if (f & DirtyHints) hints_ = st.renderHints();
    if (f & DirtyOpacity) opacity_ = st.opacity();
    // Clips are kept in device coordinates by mapping them through the current transform. A clip
    // path is turned into a polygon region, so its curves end up as a pixel region.
    if (f & DirtyClipRegion) Clip(st.clipOperation(), cur_.map(st.clipRegion()));
    if (f & DirtyClipPath)
      Clip(st.clipOperation(),
           QRegion(cur_.map(st.clipPath()).toFillPolygon().toPolygon(),
                   st.clipPath().fillRule()));
    if (f & DirtyClipEnabled) clipEnabled_ = st.isClipEnabled();
  }

  void drawRects(const QRectF* r, int n) override {
    TMetaRecord rec{K::Rects, {}, {}};
    for (int i = 0; i < n; ++i)
      rec.Values.insert(rec.Values.end(), {r[i].x(), r[i].y(), r[i].width(), r[i].height()});
    Emit(std::move(rec));
  }
  void drawLines(const QLineF* l, int n) override {
    TMetaRecord rec{K::Lines, {}, {}};
    for (int i = 0; i < n; ++i)
      rec.Values.insert(rec.Values.end(), {l[i].x1(), l[i].y1(), l[i].x2(), l[i].y2()});
    Emit(std::move(rec));
  }
  // Integral points from a thin cosmetic pen go out as Dots runs; all other points become a plain
  // Points record.
  void drawPoints(const QPointF* p, int n) override {
    if (DotRuns(p, n)) return;
    TMetaRecord rec{K::Points, {}, {}};
    for (int i = 0; i < n; ++i) rec.Values.insert(rec.Values.end(), {p[i].x(), p[i].y()});
    Emit(std::move(rec));
  }
  void drawEllipse(const QRectF& r) override {
    Emit(TMetaRecord{K::Ellipse, {r.x(), r.y(), r.width(), r.height()}, {}});
  }
  void drawPolygon(const QPointF* p, int n, PolygonDrawMode mode) override {
    TMetaRecord rec{K::Polygon, {double(mode)}, {}};
    for (int i = 0; i < n; ++i) rec.Values.insert(rec.Values.end(), {p[i].x(), p[i].y()});
    Emit(std::move(rec));
  }
  void drawPath(const QPainterPath& path) override {
    Emit(TMetaRecord{K::Path, {path.fillRule() == Qt::WindingFill ? 1.0 : 0.0},
                     EncodePath(path)});
  }
  // The canvas says what a glyph run is before it draws it; the run is kept as that text.
  void NextRunText(const QPointF& origin, const QString& text, const QFont& font, double size,
                   int width) override {
    pending_ = Pending{true, origin, text, font, size, width};
  }
  // The announced run is taken and cleared, so one announcement covers one drawTextItem only.
  void drawTextItem(const QPointF& p, const QTextItem& ti) override {
    Pending run = std::move(pending_);
    pending_ = Pending{};
    if (!run.set) {
      // Text from elsewhere: its own string when it has one, else its outlines.
      const QFont f = ti.font();
      // The size in device pixels is the font's pixel size or, failing that, its point size at the
      // device DPI. For example, 9 pt at 96 DPI gives 12 px.
      const double dpi = paintDevice() ? paintDevice()->logicalDpiY() : 96;
      const double size = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * dpi / 72.0;
      // With no string or no usable size, the base engine draws the glyphs, which come back here
      // as outline paths.
      if (ti.text().isEmpty() || !(size > 0)) {
        QPaintEngine::drawTextItem(p, ti);
        return;
      }
      run = Pending{true, p, ti.text(), f, size, int(std::lround(ti.width()))};
    }
    if (run.text.isEmpty()) return;
    // Data holds the family in UTF-8, a NUL, then the text in UTF-8. Values 5 and 6 (underline and
    // strike-out) are always recorded as 0.
    const QByteArray family = run.font.family().toUtf8(), utf8 = run.text.toUtf8();
    std::string data(family.constData(), size_t(family.size()));
    data.push_back('\0');
    data.append(utf8.constData(), size_t(utf8.size()));
    Emit(TMetaRecord{K::Text,
                     {run.origin.x(), run.origin.y(), run.size, double(run.font.weight()),
                      run.font.italic() ? 1.0 : 0.0, 0, 0, double(run.width)},
                     std::move(data)});
  }
  void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override {
    drawImage(r, pm.toImage(), sr, Qt::AutoColor);
  }
  void drawImage(const QRectF& r, const QImage& image, const QRectF& sr,
                 Qt::ImageConversionFlags) override {
    // Only the source rectangle is kept, so the record's source rectangle is always the whole
    // stored image.
    QImage img = image.copy(sr.toAlignedRect());
    if (img.isNull()) return;
    // A picture much larger than its place on the page is kept at the page's resolution.
    QSizeF onPage = cur_.mapRect(r).size();
    int maxW = std::max(1, int(std::ceil(onPage.width())));
    int maxH = std::max(1, int(std::ceil(onPage.height())));
    // Scaling happens only beyond twice the placed size, and then the image is fitted without
    // keeping its aspect ratio. A 1000×800 image placed at 100×100 is stored as 100×100; a 150×150
    // image at 100×100 is kept as it is.
    if (img.width() > 2 * maxW || img.height() > 2 * maxH)
      img = img.scaled(std::min(img.width(), maxW), std::min(img.height(), maxH),
                       Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    bool alpha = img.hasAlphaChannel();
    img = img.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QByteArray raw;
    // Rows are joined without padding at 4 bytes per pixel. Play requires exactly width × height ×
    // 4 bytes after unpacking.
    raw.reserve(qsizetype(img.width()) * img.height() * 4);
    for (int y = 0; y < img.height(); ++y)
      raw.append(reinterpret_cast<const char*>(img.constScanLine(y)), qsizetype(img.width()) * 4);
    QByteArray packed = qCompress(raw, 6);
    // The values are the destination rectangle, then the source rectangle (0, 0, w, h), then the
    // stored pixel size w and h, then the alpha flag.
    Emit(TMetaRecord{K::Image,
                     {r.x(), r.y(), r.width(), r.height(), 0, 0, double(img.width()),
                      double(img.height()), double(img.width()), double(img.height()),
                      alpha ? 1.0 : 0.0},
                     std::string(packed.constData(), size_t(packed.size()))});
  }

  // The records so far, in drawing order. Close moves them out.
  std::vector<TMetaRecord> recs;

 private:
  // Thin lines arrive as single pixels; runs of neighbours become one record each.
  bool DotRuns(const QPointF* p, int n) {
    if (!pen_.isCosmetic() || pen_.widthF() > 1) return false;
    for (int i = 0; i < n; ++i)
      if (p[i].x() != std::floor(p[i].x()) || p[i].y() != std::floor(p[i].y())) return false;
    TMetaRecord rec{K::Dots, {}, {}};
    int x0 = 0, y0 = 0, len = 0, dir = 0;
    auto flush = [&] {
      if (len) rec.Values.insert(rec.Values.end(), {double(x0), double(y0), double(len), double(dir)});
    };
    for (int i = 0; i < n; ++i) {
      int x = int(p[i].x()), y = int(p[i].y());
      if (len && (len == 1 || dir == 0) && y == y0 && (x == x0 + len || x == x0 - 1)) {
        if (x < x0) x0 = x;
        ++len, dir = 0;
      } else if (len && (len == 1 || dir == 1) && x == x0 && (y == y0 + len || y == y0 - 1)) {
        if (y < y0) y0 = y;
        ++len, dir = 1;
      } else {
        flush();
        x0 = x, y0 = y, len = 1, dir = 0;
      }
    }
    flush();
    Emit(std::move(rec));
    return true;
  }

  // NoClip drops the clip, and ReplaceClip or a first clip sets it. Any other operation intersects
  // with the current clip. Every call re-enables clipping.
  void Clip(Qt::ClipOperation op, const QRegion& dev) {
    if (op == Qt::NoClip) {
      hasClip_ = false;
    } else if (op == Qt::ReplaceClip || !hasClip_) {
      clip_ = dev;
      hasClip_ = true;
    } else {
      clip_ &= dev;
    }
    clipEnabled_ = true;
  }

  // A state record is skipped when its values equal the last record of the same kind that was
  // written. Only Values are compared, because state records carry no Data.
  void State(TMetaRecord rec) {
    auto it = emitted_.find(rec.Kind);
    if (it != emitted_.end() && it->second == rec.Values) return;
    emitted_[rec.Kind] = rec.Values;
    recs.push_back(std::move(rec));
  }

  // State records go out only when they differ from what the records already say.
  void Flush() {
    TMetaRecord pen{K::Pen, {}, {}};
    PutColor(pen.Values, pen_.color());
    pen.Values.insert(pen.Values.end(),
                      {pen_.widthF(), double(pen_.style()), double(pen_.capStyle()),
                       double(pen_.joinStyle()), pen_.isCosmetic() ? 1.0 : 0.0,
                       pen_.miterLimit(), pen_.dashOffset()});
    // Dashes follow the 11 fixed values only for a custom pattern, which is why ShapeOk asks for
    // at least 11 values rather than exactly 11.
    if (pen_.style() == Qt::CustomDashLine)
      for (qreal d : pen_.dashPattern()) pen.Values.push_back(d);
    State(std::move(pen));
    TMetaRecord br{K::Brush, {}, {}};
    PutColor(br.Values, brush_.color());
    Qt::BrushStyle bs = brush_.style();
    if (bs > Qt::DiagCrossPattern) bs = Qt::SolidPattern;  // gradients and textures: their colour
    br.Values.push_back(double(bs));
    State(std::move(br));
    State(TMetaRecord{K::BrushOrigin, {brushOrigin_.x(), brushOrigin_.y()}, {}});
    TMetaRecord bg{K::Background, {}, {}};
    PutColor(bg.Values, bg_);
    bg.Values.push_back(bgMode_ == Qt::OpaqueMode ? 1.0 : 0.0);
    State(std::move(bg));
    State(TMetaRecord{K::Composition, {double(comp_)}, {}});
    State(TMetaRecord{K::Hints, {double(int(hints_))}, {}});
    State(TMetaRecord{K::Opacity, {opacity_}, {}});
    // The first value is 1 only when a clip is set and enabled. The rectangles follow in device
    // coordinates, and Play applies them without the recorded transform.
    TMetaRecord cl{K::ClipRegion, {hasClip_ && clipEnabled_ ? 1.0 : 0.0}, {}};
    if (hasClip_ && clipEnabled_)
      for (const QRect& r : clip_)
        cl.Values.insert(cl.Values.end(),
                         {double(r.x()), double(r.y()), double(r.width()), double(r.height())});
    State(std::move(cl));
    TMetaRecord tr{K::Transform, {}, {}};
    PutTransform(tr.Values, cur_);
    State(std::move(tr));
  }

  // Flushing before every draw record means the records that precede a draw always describe the
  // state it needs.
  void Emit(TMetaRecord rec) {
    Flush();
    recs.push_back(std::move(rec));
  }

  struct Pending {
    bool set = false;
    QPointF origin;
    QString text;
    QFont font;
    double size = 0;
    int width = 0;
  };
  Pending pending_;
  QTransform cur_;
  QPen pen_;
  QBrush brush_;
  QPointF brushOrigin_;
  QColor bg_ = Qt::white;
  Qt::BGMode bgMode_ = Qt::TransparentMode;
  QPainter::CompositionMode comp_ = QPainter::CompositionMode_SourceOver;
  QPainter::RenderHints hints_;
  qreal opacity_ = 1.0;
  bool hasClip_ = false, clipEnabled_ = false;
  QRegion clip_;
  std::map<K, std::vector<double>> emitted_;
};

// Reports the page size and units per inch as device metrics, so that QPainter and font metrics
// work in page units.
class RecDevice : public QPaintDevice {
 public:
  RecDevice(RecEngine* e, int w, int h, int dpi) : engine_(e), w_(w), h_(h), dpi_(dpi) {}
  ~RecDevice() override = default;
  QPaintEngine* paintEngine() const override { return engine_; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return w_;
      case PdmHeight: return h_;
      // Millimetres are computed as w × 25.4 / dpi in integers; for example, 960 units at 96 per
      // inch give 254.
      case PdmWidthMM: return int(int64_t(w_) * 254 / (10 * dpi_));
      case PdmHeightMM: return int(int64_t(h_) * 254 / (10 * dpi_));
      case PdmNumColors: return INT_MAX;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return dpi_;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  RecEngine* engine_;
  int w_, h_, dpi_;
};

}  // namespace

// The members are declared in this order so that the engine outlives the device, which holds a
// pointer to it. The painter is destroyed first.
struct TMetafileCanvas::Recorder {
  RecEngine engine;
  RecDevice device;
  QPainter painter;
  // The device is at least 1×1, even for an empty picture.
  Recorder(int w, int h, int dpi) : device(&engine, std::max(1, w), std::max(1, h), dpi) {}
};

// The HDC argument is not used. The font's pixels per inch is set to the picture's units per inch,
// so font sizes map to page units.
TMetafileCanvas::TMetafileCanvas(TMetafile& metafile, HDC) : metafile_(&metafile) {
  int w = metafile.Width(), h = metafile.Height();
  rec_ = std::make_unique<Recorder>(w, h, metafile.UnitsPerInch());
  Font()->SetPixelsPerInch(metafile.UnitsPerInch());
  // If either begin step fails, the recorder is dropped before throwing, so Close and the
  // destructor find nothing to end.
  if (!rec_->painter.begin(&rec_->device) ||
      !qtcanvas::BeginPaintOn(*this, &rec_->painter, TPoint{0, 0}, TRect{0, 0, w, h})) {
    rec_.reset();
    throw EOutOfResources(A("Die Seitenaufzeichnung kann nicht beginnen."));
  }
}

TMetafileCanvas::~TMetafileCanvas() { Close(); }

// Repeat calls do nothing because rec_ is null after the first one. The records are moved out
// before the recorder is destroyed, then handed to SetRecords, which fires OnChange.
void TMetafileCanvas::Close() {
  if (!rec_) return;
  qtcanvas::EndPaint(*this);
  rec_->painter.end();
  std::vector<TMetaRecord> recs = std::move(rec_->engine.recs);
  rec_.reset();
  metafile_->SetRecords(std::move(recs));
}

// While recording, this returns the records so far; after Close, it returns a shared empty list.
const std::vector<TMetaRecord>& TMetafileCanvas::PendingRecords() const {
  static const std::vector<TMetaRecord> none;
  return rec_ ? rec_->engine.recs : none;
}

// ---------------------------------------------------------------- picture

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

void TMetafile::Changed() {
  if (OnChange) OnChange(nullptr);
}

void TMetafile::SetWidth(int w) { SetSize(w, height_); }
void TMetafile::SetHeight(int h) { SetSize(width_, h); }
// Both sides are clamped to the range 0 to kMaxSide, and OnChange fires only when the size
// actually changes.
void TMetafile::SetSize(int w, int h) {
  w = std::clamp(w, 0, kMaxSide);
  h = std::clamp(h, 0, kMaxSide);
  if (w == width_ && h == height_) return;
  width_ = w, height_ = h;
  Changed();
}
// This uses the same range that LoadFromBytes accepts, so any value stored here saves and loads
// back.
void TMetafile::SetUnitsPerInch(int upi) {
  upi = std::clamp(upi, 1, 100000);
  if (upi == unitsPerInch_) return;
  unitsPerInch_ = upi;
  Changed();
}
// The result is the side times 2540 over units per inch; for example, 960 units at 96 per inch
// give 25400.
int TMetafile::MMWidth() const { return MulDiv(width_, 2540, unitsPerInch_); }
int TMetafile::MMHeight() const { return MulDiv(height_, 2540, unitsPerInch_); }

// Units per inch is kept.
void TMetafile::Clear() {
  records_.clear();
  width_ = height_ = 0;
  Changed();
}

// Assigning a picture to itself does nothing and fires no OnChange.
void TMetafile::Assign(const TMetafile& other) {
  if (&other == this) return;
  width_ = other.width_, height_ = other.height_, unitsPerInch_ = other.unitsPerInch_;
  records_ = other.records_;
  Changed();
}

void TMetafile::SetRecords(std::vector<TMetaRecord> records) {
  records_ = std::move(records);
  Changed();
}

// Each record is written as a kind byte, a 32-bit value count, the doubles, a 32-bit data length
// and the data. The whole body is then compressed as one block.
std::string TMetafile::SaveToBytes() const {
  std::string body;
  for (const TMetaRecord& r : records_) {
    body.push_back(char(r.Kind));
    PutU32(body, uint32_t(r.Values.size()));
    for (double v : r.Values) PutF64(body, v);
    PutU32(body, uint32_t(r.Data.size()));
    body += r.Data;
  }
  // The records are packed: outlines of text repeat a lot.
  QByteArray packed = qCompress(reinterpret_cast<const uchar*>(body.data()),
                                qsizetype(body.size()), 6);
  std::string out(kMagic, 4);
  PutU32(out, 0);  // total length, set below
  PutU32(out, uint32_t(width_));
  PutU32(out, uint32_t(height_));
  PutU32(out, uint32_t(unitsPerInch_));
  PutU32(out, uint32_t(records_.size()));
  out.append(packed.constData(), size_t(packed.size()));
  qToLittleEndian(uint32_t(out.size()), out.data() + 4);
  return out;
}

// Nothing is assigned until every record has parsed and passed ShapeOk, so a throw leaves this
// picture unchanged.
void TMetafile::LoadFromBytes(const std::string& bytes) {
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, 4) != 0) Corrupt();
  Reader rd{bytes.data() + 4, bytes.size() - 4};
  // The stored total length must equal the buffer length exactly.
  if (rd.U32() != bytes.size()) Corrupt();
  uint32_t w = rd.U32(), h = rd.U32(), upi = rd.U32(), count = rd.U32();
  if (w > uint32_t(kMaxSide) || h > uint32_t(kMaxSide) || upi == 0 || upi > 100000) Corrupt();
  // The packed records: their length (big-endian, 4 bytes), then zlib data.
  if (rd.left < 4 || qFromBigEndian<uint32_t>(rd.p) > uint32_t(kMaxImageBytes)) Corrupt();
  QByteArray unpacked = qUncompress(reinterpret_cast<const uchar*>(rd.p), qsizetype(rd.left));
  // An empty result is accepted only when no records are expected.
  if (unpacked.isEmpty() && count != 0) Corrupt();
  rd = Reader{unpacked.constData(), size_t(unpacked.size())};
  // Every record takes at least 9 bytes: a count beyond that is a lie.
  if (count > rd.left / 9) Corrupt();
  std::vector<TMetaRecord> recs;
  recs.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    TMetaRecord r;
    uint8_t kind = rd.U8();
    // Rejects any kind byte outside the range from Pen to Text.
    if (kind < uint8_t(K::Pen) || kind > uint8_t(K::Text)) Corrupt();
    r.Kind = K(kind);
    uint32_t n = rd.U32();
    // The value count is checked against the remaining bytes, at 8 per value, before resize
    // allocates.
    if (n > rd.left / 8) Corrupt();
    r.Values.resize(n);
    for (double& v : r.Values) v = rd.F64();
    r.Data = rd.Bytes(rd.U32());
    if (!ShapeOk(r)) Corrupt();
    recs.push_back(std::move(r));
  }
  // Any bytes left over after the last record make the picture corrupt.
  if (rd.left != 0) Corrupt();
  width_ = int(w), height_ = int(h), unitsPerInch_ = int(upi);
  records_ = std::move(recs);
  Changed();
}

void TMetafile::SaveToStream(TStream& s) const {
  std::string b = SaveToBytes();
  s.WriteBuffer(b.data(), int64_t(b.size()));
}

// The first 8 bytes give the total length; exactly that many bytes are read, and LoadFromBytes
// then checks them in full.
void TMetafile::LoadFromStream(TStream& s) {
  char head[8];
  if (s.Read(head, 8) != 8 || std::memcmp(head, kMagic, 4) != 0) Corrupt();
  uint32_t total = qFromLittleEndian<uint32_t>(head + 4);
  if (total < kHeaderSize) Corrupt();
  std::string b(head, 8);
  b.resize(total);
  if (s.Read(b.data() + 8, total - 8) != int64_t(total - 8)) Corrupt();
  LoadFromBytes(b);
}

// ---------------------------------------------------------------- play

void TMetafile::DrawOn(TCanvas& canvas, const TRect& dest) const {
  Play(canvas, dest, TMetafilePlayOptions{});
}

// An empty picture or a destination of zero size draws nothing, and neither does a canvas with no
// painter. The painter state is saved here and restored after the last record.
void TMetafile::Play(TCanvas& canvas, const TRect& dest, const TMetafilePlayOptions& o) const {
  if (width_ <= 0 || height_ <= 0 || dest.Width() == 0 || dest.Height() == 0) return;
  QPainter* p = canvas.impl()->Begin();
  if (!p) return;
  p->save();
  const QTransform base = p->transform();
  // baseClip is in device coordinates. It starts as the canvas's own clip, or the whole device if
  // there is none, and is then cut to the destination.
  QRegion baseClip = p->hasClipping()
                         ? base.map(p->clipRegion())
                         : QRegion(0, 0, p->device()->width(), p->device()->height());
  // dest has exclusive Right and Bottom edges, while QRect's two-point form is inclusive, hence
  // the -1 on each.
  QRect destR = QRect(QPoint(dest.Left, dest.Top), QPoint(dest.Right - 1, dest.Bottom - 1))
                    .normalized();
  baseClip &= base.mapRect(destR);
  const double dw = dest.Width(), dh = dest.Height();
  // For 100×50 units drawn into a 200×100 destination at the origin, the scale is 2 in both
  // directions. An odd Rotate turns the page a quarter turn clockwise: page (0, 0) lands at the
  // destination's top-right corner, and page (width, height) lands at its bottom-left.
  QTransform fit = o.Rotate % 2 == 0
                       ? QTransform(dw / width_, 0, 0, dh / height_, dest.Left, dest.Top)
                       : QTransform(0, dh / width_, -dw / height_, 0, dest.Left + dw, dest.Top);
  // full maps page units onto the destination, then applies the canvas's own transform.
  const QTransform full = fit * base;
  QTransform cur;
  const bool g = o.Grey;
  // baseClip is set under the identity transform so its device coordinates apply as they are.
  // Callers must set the wanted transform again afterwards.
  auto setBaseClip = [&] {
    p->setTransform(QTransform());
    p->setClipRegion(baseClip);
  };
  setBaseClip();
  p->setTransform(full);
  p->setPen(QPen(Qt::black));
  p->setBrush(Qt::NoBrush);
  if (o.Smooth) p->setRenderHint(QPainter::Antialiasing, true);

  for (const TMetaRecord& r : records_) {
    // Records that fail ShapeOk are skipped, so a list passed to SetRecords cannot make the code
    // below read past v.
    if (!ShapeOk(r)) continue;
    const std::vector<double>& v = r.Values;
    auto color = [&](size_t i) {
      return Grey(QColor(std::clamp(int(v[i]), 0, 255), std::clamp(int(v[i + 1]), 0, 255),
                         std::clamp(int(v[i + 2]), 0, 255), std::clamp(int(v[i + 3]), 0, 255)),
                  g);
    };
    switch (r.Kind) {
      case K::Pen: {
        // The masks keep only the bits that Qt's cap and join styles use.
        auto style = Qt::PenStyle(std::clamp(int(v[5]), 0, int(Qt::CustomDashLine)));
        QPen pen(QBrush(color(0)), std::max(0.0, v[4]), style,
                 Qt::PenCapStyle(int(v[6]) & 0x30), Qt::PenJoinStyle(int(v[7]) & 0x1C0));
        pen.setCosmetic(v[8] != 0);
        pen.setMiterLimit(v[9]);
        if (style == Qt::CustomDashLine) {
          QList<qreal> dashes(v.begin() + 11, v.end());
          // A custom pattern needs an even count of at least two entries; otherwise the line is
          // drawn solid.
          if (dashes.size() >= 2 && dashes.size() % 2 == 0) pen.setDashPattern(dashes);
          else pen.setStyle(Qt::SolidLine);
        }
        pen.setDashOffset(v[10]);
        p->setPen(pen);
        break;
      }
      case K::Brush:
        // Brush styles beyond the plain patterns are clamped back into that range.
        p->setBrush(QBrush(color(0), Qt::BrushStyle(std::clamp(int(v[4]), 0,
                                                               int(Qt::DiagCrossPattern)))));
        break;
      case K::BrushOrigin: p->setBrushOrigin(QPointF(v[0], v[1])); break;
      case K::Background:
        p->setBackground(QBrush(color(0)));
        p->setBackgroundMode(v[4] != 0 ? Qt::OpaqueMode : Qt::TransparentMode);
        break;
      case K::Transform:
        // The recorded transform applies before full, so recorded coordinates go through the page
        // transform and then the destination fit.
        cur = QTransform(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
        p->setTransform(cur * full);
        break;
      case K::ClipRegion: {
        // The order matters. The base clip is restored first; the recorded rectangles are then
        // intersected under full alone, because they are already in page coordinates; finally the
        // recorded transform is set back.
        setBaseClip();
        if (v[0] != 0) {
          QRegion rg;
          for (size_t i = 1; i + 3 < v.size(); i += 4)
            rg += QRect(int(v[i]), int(v[i + 1]), int(v[i + 2]), int(v[i + 3]));
          p->setTransform(full);
          p->setClipRegion(rg, Qt::IntersectClip);
        }
        p->setTransform(cur * full);
        break;
      }
      case K::ClipPath:
      case K::ClipEnabled: break;  // clips arrive as regions in page coordinates
      case K::Composition: {
        int m = int(v[0]);
        // Numbers outside Qt's composition modes are ignored, and the previous mode stays.
        if (m >= 0 && m <= int(QPainter::RasterOp_NotDestination))
          p->setCompositionMode(QPainter::CompositionMode(m));
        break;
      }
      case K::Hints: {
        // All hint bits are cleared first, then the recorded ones are set, with smoothing added
        // when asked for.
        auto h = QPainter::RenderHints(int(v[0]) & 0xFF);
        if (o.Smooth) h |= QPainter::Antialiasing | QPainter::SmoothPixmapTransform;
        p->setRenderHints(QPainter::RenderHints(0xFF), false);
        p->setRenderHints(h, true);
        break;
      }
      case K::Opacity: p->setOpacity(std::clamp(v[0], 0.0, 1.0)); break;
      case K::Rects: {
        std::vector<QRectF> rs;
        for (size_t i = 0; i + 3 < v.size(); i += 4) rs.emplace_back(v[i], v[i + 1], v[i + 2], v[i + 3]);
        p->drawRects(rs.data(), int(rs.size()));
        break;
      }
      case K::Lines: {
        std::vector<QLineF> ls;
        for (size_t i = 0; i + 3 < v.size(); i += 4) ls.emplace_back(v[i], v[i + 1], v[i + 2], v[i + 3]);
        p->drawLines(ls.data(), int(ls.size()));
        break;
      }
      case K::Points: {
        std::vector<QPointF> ps;
        for (size_t i = 0; i + 1 < v.size(); i += 2) ps.emplace_back(v[i], v[i + 1]);
        p->drawPoints(ps.data(), int(ps.size()));
        break;
      }
      case K::Dots: {
        // One unit per dot: squares when a unit is at least a pixel, else hairlines.
        const bool cells = std::sqrt(std::abs((cur * full).determinant())) >= 0.999;
        const QColor pc = p->pen().color();
        QPen keep = p->pen();
        if (!cells) p->setPen(QPen(pc, 0));
        for (size_t i = 0; i + 3 < v.size(); i += 4) {
          // Each run is at least one dot. The run (3,5,3,0) fills the rectangle at (3,5) of size
          // 3×1, or draws a hairline from x 3.5 to 5.5 along y 5.5.
          double x = v[i], y = v[i + 1], n = std::max(1.0, v[i + 2]);
          bool down = v[i + 3] != 0;
          if (cells)
            p->fillRect(down ? QRectF(x, y, 1, n) : QRectF(x, y, n, 1), pc);
          else if (n == 1)
            p->drawPoint(QPointF(x + 0.5, y + 0.5));
          else
            p->drawLine(down ? QLineF(x + 0.5, y + 0.5, x + 0.5, y + n - 0.5)
                             : QLineF(x + 0.5, y + 0.5, x + n - 0.5, y + 0.5));
        }
        // The pen used for the previous state is put back, so later records are not affected by
        // the hairline pen.
        p->setPen(keep);
        break;
      }
      case K::Ellipse: p->drawEllipse(QRectF(v[0], v[1], v[2], v[3])); break;
      case K::Polygon: {
        std::vector<QPointF> ps;
        for (size_t i = 1; i + 1 < v.size(); i += 2) ps.emplace_back(v[i], v[i + 1]);
        int mode = int(v[0]);
        // The recorded mode chooses polyline, convex or general polygon drawing, and a general
        // polygon also gets its fill rule from it.
        if (mode == QPaintEngine::PolylineMode) p->drawPolyline(ps.data(), int(ps.size()));
        else if (mode == QPaintEngine::ConvexMode) p->drawConvexPolygon(ps.data(), int(ps.size()));
        else
          p->drawPolygon(ps.data(), int(ps.size()),
                         mode == QPaintEngine::WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        break;
      }
      case K::Path: p->drawPath(DecodePath(r.Data, int(v[0]))); break;
      case K::Text: {
        // The font at the size it has on the device, scaled back, so glyphs are made (and
        // embedded) at their real size; stretched to the recorded width.
        const double scale = std::sqrt(std::abs(p->transform().determinant()));
        // Text is skipped when the scale or size is not positive, or when the font would exceed
        // 100000 device pixels.
        if (!(scale > 0) || !(v[2] > 0) || v[2] * scale > 100000) break;
        const size_t zero = r.Data.find('\0');
        QFont f(QString::fromUtf8(r.Data.data(), qsizetype(zero)));
        f.setWeight(QFont::Weight(std::clamp(int(v[3]), 1, 1000)));
        f.setItalic(v[4] != 0);
        f.setUnderline(v[5] != 0);
        f.setStrikeOut(v[6] != 0);
        f.setKerning(false);
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setStyleStrategy(o.Smooth ? QFont::NoFontMerging
                                    : QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
        // At a size of 12 units and a scale of 2, px is 24 and k is 0.5. The font is drawn at 24
        // px under a 0.5 scale, so it ends up 12 units high.
        const int px = std::max(1, int(std::lround(v[2] * scale)));
        f.setPixelSize(px);
        const QString text = QString::fromUtf8(r.Data.data() + zero + 1, qsizetype(r.Data.size() - zero - 1));
        const double k = v[2] / px;  // units per font pixel
        const double natural = QFontMetricsF(f).horizontalAdvance(text) * k;
        // For a recorded width of 60 and a natural width of 50, stretch is 1.2. The factor is held
        // between 0.5 and 2.
        const double stretch = v[7] > 0 && natural > 0 ? std::clamp(v[7] / natural, 0.5, 2.0) : 1.0;
        p->save();
        p->translate(v[0], v[1]);
        p->scale(k * stretch, k);
        p->setFont(f);
        p->drawText(QPointF(0, 0), text);
        p->restore();
        break;
      }
      case K::Image: {
        // Images are skipped when the stored size is not positive, a side exceeds kMaxSide, or the
        // pixels would exceed kMaxImageBytes; this is checked before anything is unpacked.
        int w = int(v[8]), h = int(v[9]);
        if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide ||
            int64_t(w) * h * 4 > kMaxImageBytes)
          break;
        QByteArray raw = qUncompress(reinterpret_cast<const uchar*>(r.Data.data()),
                                     qsizetype(r.Data.size()));
        if (raw.size() != qsizetype(w) * h * 4) break;  // damaged pixels are left out
        QImage img(w, h, v[10] != 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
          std::memcpy(img.scanLine(y), raw.constData() + qsizetype(y) * w * 4, size_t(w) * 4);
        if (g) img = GreyImage(img);
        p->drawImage(QRectF(v[0], v[1], v[2], v[3]), img, QRectF(v[4], v[5], v[6], v[7]));
        break;
      }
    }
  }
  p->restore();
  // OnChange fires only after drawing, and only when at least one record has been played.
  if (canvas.OnChange) canvas.OnChange();
}
