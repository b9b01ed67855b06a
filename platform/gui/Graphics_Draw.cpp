// Lines, shapes, pixels and copies on the canvas, with GDI's pixel rules.
#include <QPainterPath>
#include <cmath>

#include "platform/gui/Graphics.h"
#include "platform/gui/QtCanvasBridge.h"

using qtcanvas::ToQColor;

namespace {

// Dash patterns of cosmetic pens (on, off, ...), in pixels.
const std::vector<int>& Pattern(TPenStyle s) {
  // On/off runs in pixels, starting with "on". The empty solid pattern makes Dasher always report
  // "on".
  static const std::vector<int> solid{}, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6},
      dashDotDot{9, 3, 3, 3, 3, 3};
  switch (s) {
    case psDash: return dash;
    case psDot: return dot;
    case psDashDot: return dashDot;
    case psDashDotDot: return dashDotDot;
    default: return solid;
  }
}

// Walks a dash pattern pixel by pixel.
struct Dasher {
  const std::vector<int>& pat;
  size_t seg = 0;
  int left;
  explicit Dasher(const std::vector<int>& p) : pat(p), left(p.empty() ? 0 : p[0]) {}
  // Reports whether the current pixel is drawn, then counts it down. For dot {3, 3}: on, on, on,
  // off, off, off, repeat. Sharing one Dasher across segments carries the pattern around corners.
  bool Next() {
    if (pat.empty()) return true;
    bool on = seg % 2 == 0;
    if (--left <= 0) {
      seg = (seg + 1) % pat.size();
      left = pat[seg];
    }
    return on;
  }
};

// Pixels of a line from a to b, b excluded (Bresenham).
void LinePixels(QPoint a, QPoint b, Dasher& dash, QPolygon& out) {
  int x0 = a.x(), y0 = a.y(), x1 = b.x(), y1 = b.y();
  // Integer error-term stepping. Stopping before b means joined segments never plot a shared
  // vertex twice, which matters in XOR modes. a == b plots nothing.
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  while (!(x0 == x1 && y0 == y1)) {
    if (dash.Next()) out << QPoint(x0, y0);
    int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x0 += sx; }
    if (e2 <= dx) { err += dx; y0 += sy; }
  }
}

struct PenSetup {
  // false means the pen leaves no mark, for a clear style or a mode with no composition mapping.
  bool draw = false;
  QColor color;
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  int width = 1;
};

PenSetup PenOf(const TPen& pen) {
  PenSetup s;
  if (pen.Style() == psClear) return s;
  TColor forced;
  // Modes that PenModeToComposition rejects draw nothing. A forced colour other than clNone
  // replaces the pen colour.
  if (!qtcanvas::PenModeToComposition(pen.Mode(), s.mode, forced)) return s;
  s.draw = true;
  s.color = ToQColor(forced != clNone ? forced : pen.Color());
  s.width = std::max(1, pen.Width());
  return s;
}

// A width-0 cosmetic pen marks exactly one device pixel per point.
void Plot(QPainter* p, const PenSetup& ps, const QPolygon& pts) {
  if (pts.isEmpty()) return;
  p->setCompositionMode(ps.mode);
  p->setPen(QPen(ps.color, 0));
  p->drawPoints(pts);
}

Qt::BrushStyle HatchOf(TBrushStyle s) {
  switch (s) {
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::BDiagPattern;
    case bsBDiagonal: return Qt::FDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
  }
}

// The Qt brush of a canvas brush, or NoBrush for bsClear. Hatches are aligned to the device.
QBrush BrushOf(const TCanvas& c) {
  // bsSolid and any style without a hatch mapping give a solid brush.
  const TBrush& b = *c.Brush();
  if (b.Style() == bsClear) return QBrush(Qt::NoBrush);
  return QBrush(ToQColor(b.Color()), HatchOf(b.Style()));
}

void FillArea(QPainter* p, const TCanvas& c, const QRect& r, QPainter::CompositionMode mode) {
  QBrush br = BrushOf(c);
  if (br.style() == Qt::NoBrush || r.isEmpty()) return;
  p->setCompositionMode(mode);
  // The brush origin is offset by the negative viewport origin, so the hatch stays aligned to the
  // device whatever the viewport origin is.
  TPoint vp = c.GetViewportOrg();
  p->setBrushOrigin(-vp.X, -vp.Y);
  p->fillRect(r, br);
}

// Width and height exclude the right and bottom edges. (10, 10, 0, 0) gives QRect(0, 0, 10, 10).
QRect Normalized(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  return QRect(x1, y1, x2 - x1, y2 - y1);
}

// Raised after every drawing operation below.
void Done(TCanvas& c) {
  if (c.OnChange) c.OnChange();
}

}  // namespace

void TCanvas::MoveTo(int x, int y) { penPos_ = TPoint{x, y}; }

void TCanvas::LineTo(int x, int y) {
  // The pen position moves even when nothing is drawn, because there is no painter or the pen
  // draws nothing.
  TPoint from = penPos_;
  penPos_ = TPoint{x, y};
  QPainter* p = impl_->Begin();
  if (!p) return;
  PenSetup ps = PenOf(*pen_);
  if (!ps.draw) return;
  // One-pixel pens are plotted pixel by pixel without the end point. Wider pens use round caps,
  // with the +0.5 offset centring them on pixels.
  if (ps.width == 1) {
    Dasher dash(Pattern(pen_->Style()));
    QPolygon pts;
    LinePixels(QPoint(from.X, from.Y), QPoint(x, y), dash, pts);
    Plot(p, ps, pts);
  } else {
    p->setCompositionMode(ps.mode);
    p->setPen(QPen(ps.color, ps.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->drawLine(QPointF(from.X + 0.5, from.Y + 0.5), QPointF(x + 0.5, y + 0.5));
  }
  Done(*this);
}

void TCanvas::Polyline(const std::vector<TPoint>& pts) {
  if (pts.empty()) return;
  QPainter* p = impl_->Begin();
  if (p) {
    PenSetup ps = PenOf(*pen_);
    if (ps.draw && ps.width == 1) {
      Dasher dash(Pattern(pen_->Style()));
      QPolygon out;
      // One Dasher spans all segments. A single point draws nothing but still raises OnChange.
      for (size_t i = 1; i < pts.size(); ++i)
        LinePixels(QPoint(pts[i - 1].X, pts[i - 1].Y), QPoint(pts[i].X, pts[i].Y), dash, out);
      Plot(p, ps, out);
    } else if (ps.draw) {
      QPolygonF poly;
      for (const TPoint& t : pts) poly << QPointF(t.X + 0.5, t.Y + 0.5);
      p->setCompositionMode(ps.mode);
      p->setPen(QPen(ps.color, ps.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p->drawPolyline(poly);
    }
    Done(*this);
  }
}

void TCanvas::Polygon(const std::vector<TPoint>& pts) {
  if (pts.size() < 2) return;
  QPainter* p = impl_->Begin();
  if (!p) return;
  PenSetup ps = PenOf(*pen_);
  QPolygon poly;
  // Filled with the odd-even rule. The outline wraps from the last point back to the first with
  // the modulo.
  for (const TPoint& t : pts) poly << QPoint(t.X, t.Y);
  QBrush br = BrushOf(*this);
  if (br.style() != Qt::NoBrush) {
    // The fill uses the pen's composition mode when the pen draws, otherwise plain source-over.
    p->setCompositionMode(ps.draw ? ps.mode : QPainter::CompositionMode_SourceOver);
    TPoint vp = vpOrg_;
    p->setBrushOrigin(-vp.X, -vp.Y);
    p->setPen(Qt::NoPen);
    p->setBrush(br);
    p->drawPolygon(poly, Qt::OddEvenFill);
  }
  if (ps.draw && ps.width == 1) {
    Dasher dash(Pattern(pen_->Style()));
    QPolygon out;
    for (int i = 0; i < poly.size(); ++i) LinePixels(poly[i], poly[(i + 1) % poly.size()], dash, out);
    Plot(p, ps, out);
  } else if (ps.draw) {
    p->setCompositionMode(ps.mode);
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(ps.color, ps.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->drawPolygon(poly);
  }
  Done(*this);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  QPainter* p = impl_->Begin();
  if (!p) return;
  QRect r = Normalized(x1, y1, x2, y2);
  PenSetup ps = PenOf(*pen_);
  QPainter::CompositionMode fillMode = ps.draw ? ps.mode : QPainter::CompositionMode_SourceOver;
  if (!ps.draw) {
    // Without a pen GDI fills one pixel less to the right and bottom.
    FillArea(p, *this, r.adjusted(0, 0, -1, -1), fillMode);
    Done(*this);
    return;
  }
  int w = ps.width;
  QRect outer = r;
  // A wide pen is centred on the edge. w = 3 grows the rectangle by 1 on each side; w = 4 by 1
  // left and top and 2 right and bottom. psInsideFrame keeps it within r.
  if (w > 1 && pen_->Style() != psInsideFrame) outer = r.adjusted(-(w - 1) / 2, -(w - 1) / 2, w / 2, w / 2);
  // The interior is the outer rectangle shrunk by the pen width, so the fill and the frame band do
  // not overlap.
  FillArea(p, *this, outer.adjusted(w, w, -w, -w), fillMode);
  if (w == 1) {
    Dasher dash(Pattern(pen_->Style()));
    QPolygon out;
    QPoint a(r.left(), r.top()), b(r.right(), r.top()), c(r.right(), r.bottom()), d(r.left(), r.bottom());
    if (r.width() == 1 || r.height() == 1) {
      // A one-pixel-wide outline: every pixel once.
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) out << QPoint(x, y);
    } else {
      // Each edge excludes its end point, so every corner is plotted exactly once. r.right() is
      // the last column inside.
      LinePixels(a, b, dash, out);
      LinePixels(b, c, dash, out);
      LinePixels(c, d, dash, out);
      LinePixels(d, a, dash, out);
    }
    Plot(p, ps, out);
  } else {
    // Wide frames are the band between the outer and inner rectangles, filled solid, so dash
    // styles apply only to one-pixel pens.
    QRegion band = QRegion(outer) - QRegion(outer.adjusted(w, w, -w, -w));
    p->setCompositionMode(ps.mode);
    for (const QRect& piece : band) p->fillRect(piece, ps.color);
  }
  Done(*this);
}

void TCanvas::FillRect(const TRect& tr) {
  QPainter* p = impl_->Begin();
  if (!p) return;
  // The TRect's right and bottom are exclusive, and the current brush fills with source-over.
  FillArea(p, *this, QRect(tr.Left, tr.Top, tr.Width(), tr.Height()),
           QPainter::CompositionMode_SourceOver);
  Done(*this);
}

void TCanvas::FloodFillRect(const TRect& tr, TColor c) {
  QPainter* p = impl_->Begin();
  if (!p) return;
  // Fills with the given colour instead of the brush, without setting a composition mode.
  p->fillRect(QRect(tr.Left, tr.Top, tr.Width(), tr.Height()), ToQColor(c));
  Done(*this);
}

void TCanvas::FrameRect(const TRect& tr) {
  if (tr.Width() <= 0 || tr.Height() <= 0) return;
  QPainter* p = impl_->Begin();
  if (!p) return;
  // A one-pixel frame drawn in the brush colour, not the pen colour.
  QColor col = ToQColor(brush_->Color());
  QRect r(tr.Left, tr.Top, tr.Width(), tr.Height());
  QRegion band = QRegion(r) - QRegion(r.adjusted(1, 1, -1, -1));
  for (const QRect& piece : band) p->fillRect(piece, col);
  Done(*this);
}

void TCanvas::DrawFocusRect(const TRect& tr) {
  if (tr.Width() <= 0 || tr.Height() <= 0) return;
  QPainter* p = impl_->Begin();
  if (!p) return;
  // Every second pixel of the outline (checkered on the device), inverted.
  QPolygon pts;
  int l = tr.Left, t = tr.Top, r = tr.Right - 1, b = tr.Bottom - 1;
  auto add = [&](int x, int y) {
    // Parity is taken in device coordinates, so the dot grid stays fixed on the device. XOR lets a
    // second call with the same rectangle restore the pixels.
    if (((x + vpOrg_.X + y + vpOrg_.Y) & 1) == 0) pts << QPoint(x, y);
  };
  for (int x = l; x <= r; ++x) add(x, t);
  // A one-pixel-high or one-pixel-wide rectangle skips the second row or column, so no pixel is
  // XORed twice.
  if (b > t)
    for (int x = l; x <= r; ++x) add(x, b);
  for (int y = t + 1; y < b; ++y) {
    add(l, y);
    if (r > l) add(r, y);
  }
  p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p->setPen(QPen(Qt::white, 0));
  p->drawPoints(pts);
  Done(*this);
}

namespace {

// Outline and fill of a closed path built in the rectangle's pixel grid (right/bottom exclusive).
void ShapePath(TCanvas& c, QPainter* p, const PenSetup& ps, const QPainterPath& path, bool fill,
               const TPen& pen) {
  if (fill) {
    QBrush br = BrushOf(c);
    if (br.style() != Qt::NoBrush) {
      p->setCompositionMode(ps.draw ? ps.mode : QPainter::CompositionMode_SourceOver);
      TPoint vp = c.GetViewportOrg();
      p->setBrushOrigin(-vp.X, -vp.Y);
      p->setPen(Qt::NoPen);
      p->setBrush(br);
      p->drawPath(path);
    }
  }
  if (ps.draw) {
    p->setCompositionMode(ps.mode);
    p->setBrush(Qt::NoBrush);
    // One-pixel pens become cosmetic width 0. Only those get a dash pattern; wider styled pens
    // stroke solid.
    QPen qp(ps.color, ps.width == 1 ? 0 : ps.width);
    if (ps.width == 1 && pen.Style() != psSolid && pen.Style() != psInsideFrame) {
      QVector<qreal> dashes;
      for (int v : Pattern(pen.Style())) dashes << v;
      qp.setDashPattern(dashes);
    }
    p->setPen(qp);
    p->drawPath(path);
  }
}

double AngleOf(double cx, double cy, int x, int y) {
  // y is negated because device y grows downward, while Qt arc angles run counter-clockwise with y
  // up. A point right of the centre gives 0 and one above gives 90 degrees.
  return std::atan2(-(y - cy), x - cx) * 180.0 / M_PI;
}

enum class ArcKind { Arc, Pie, Chord };

void DrawArc(TCanvas& c, QPainter* p, int x1, int y1, int x2, int y2, int x3, int y3, int x4,
             int y4, ArcKind kind) {
  QRect r = Normalized(x1, y1, x2, y2);
  // Boxes narrower or shorter than 2 pixels draw nothing.
  if (r.width() < 2 || r.height() < 2) return;
  QRectF box(r.left(), r.top(), r.width() - 1, r.height() - 1);
  double cx = box.center().x(), cy = box.center().y();
  double a1 = AngleOf(cx, cy, x3, y3), a2 = AngleOf(cx, cy, x4, y4);
  // The arc always runs counter-clockwise from the start radial to the end radial. 90 to 0 gives
  // −90, which becomes 270. Equal angles give a full 360.
  double span = a2 - a1;
  while (span <= 0) span += 360;
  PenSetup ps = PenOf(*c.Pen());
  QPainterPath path;
  // A pie starts at the centre, so closing adds both radii. A chord starts on the arc, so closing
  // adds the straight line from end to start.
  if (kind == ArcKind::Pie) path.moveTo(box.center());
  else path.arcMoveTo(box, a1);
  path.arcTo(box, a1, span);
  if (kind != ArcKind::Arc) path.closeSubpath();
  ShapePath(c, p, ps, path, kind != ArcKind::Arc, *c.Pen());
}

}  // namespace

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  QPainter* p = impl_->Begin();
  if (!p) return;
  QRect r = Normalized(x1, y1, x2, y2);
  if (r.width() < 1 || r.height() < 1) return;
  PenSetup ps = PenOf(*pen_);
  // The box is one pixel smaller, so the right and bottom edges stay exclusive. Wide psInsideFrame
  // pens shrink it by half their width so the stroke stays inside.
  QRectF box(r.left(), r.top(), r.width() - 1, r.height() - 1);
  if (ps.draw && ps.width > 1 && pen_->Style() == psInsideFrame)
    box.adjust(ps.width / 2.0, ps.width / 2.0, -ps.width / 2.0, -ps.width / 2.0);
  QPainterPath path;
  path.addEllipse(box);
  ShapePath(*this, p, ps, path, true, *pen_);
  Done(*this);
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int cw, int ch) {
  QPainter* p = impl_->Begin();
  if (!p) return;
  QRect r = Normalized(x1, y1, x2, y2);
  if (r.width() < 1 || r.height() < 1) return;
  PenSetup ps = PenOf(*pen_);
  QRectF box(r.left(), r.top(), r.width() - 1, r.height() - 1);
  QPainterPath path;
  // Corner sizes are clamped to the rectangle and halved into radii.
  path.addRoundedRect(box, std::min<double>(std::abs(cw), r.width()) / 2.0,
                      std::min<double>(std::abs(ch), r.height()) / 2.0);
  ShapePath(*this, p, ps, path, true, *pen_);
  Done(*this);
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  if (QPainter* p = impl_->Begin()) { DrawArc(*this, p, x1, y1, x2, y2, x3, y3, x4, y4, ArcKind::Arc); Done(*this); }
}
void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  if (QPainter* p = impl_->Begin()) { DrawArc(*this, p, x1, y1, x2, y2, x3, y3, x4, y4, ArcKind::Pie); Done(*this); }
}
void TCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  if (QPainter* p = impl_->Begin()) { DrawArc(*this, p, x1, y1, x2, y2, x3, y3, x4, y4, ArcKind::Chord); Done(*this); }
}

TColor TCanvas::Pixels(int x, int y) const {
  QRgb v;
  // A pixel ReadPixel cannot read gives -1.
  if (!impl_->ReadPixel(impl_->ToDevice(x, y), v)) return TColor(-1);
  return RGB(qRed(v), qGreen(v), qBlue(v));
}

void TCanvas::SetPixels(int x, int y, TColor c) {
  QPoint dev = impl_->ToDevice(x, y);
  TBitmap* b = impl_->bmp;
  // On a bitmap without an open painter the pixel is written straight into the image, clipped and
  // without pen-mode compositing. Otherwise a 1 × 1 fill is drawn through the painter.
  if (b && !b->impl()->painter) {
    // Direct write, as SetPixel ignores the pen mode.
    if (!impl_->Clip().contains(dev)) return;
    if (OnChanging) OnChanging();
    b->impl()->Fold();
    b->impl()->Touch();
    TColor rgb = ColorToRGB(c);
    b->impl()->img.setPixel(dev, qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
    Done(*this);
    return;
  }
  QPainter* p = impl_->Begin();
  if (!p) return;
  p->fillRect(QRect(x, y, 1, 1), ToQColor(c));
  Done(*this);
}

void TCanvas::Draw(int x, int y, const TGraphic& g) {
  if (g.Empty()) return;
  // Drawn at the graphic's own size with its top-left at (x, y).
  g.DrawOn(*this, TRect{x, y, x + g.Width(), y + g.Height()});
}

void TCanvas::StretchDraw(const TRect& r, const TGraphic& g) {
  if (g.Empty()) return;
  g.DrawOn(*this, r);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& src) {
  TCanvas::Impl& s = *source.impl();
  TPoint svp = source.GetViewportOrg();
  // The source rectangle is taken in device coordinates by adding the source's viewport origin.
  QRect sr = QRect(src.Left + svp.X, src.Top + svp.Y, src.Width(), src.Height()).normalized();
  // Mirror when one extent is negative and the other is not.
  bool fx = (src.Width() < 0) != (dest.Width() < 0), fy = (src.Height() < 0) != (dest.Height() < 0);
  // The destination is normalised, so any mirroring comes only from the mirrored grab below.
  TRect d{std::min(dest.Left, dest.Right), std::min(dest.Top, dest.Bottom),
          std::max(dest.Left, dest.Right), std::max(dest.Top, dest.Bottom)};
  // From a bitmap this canvas does not paint on, unmirrored and inside it: drawn straight
  // from its pixels.
  if (s.bmp && !fx && !fy && !sr.isEmpty()) {
    const QImage& whole = qtcanvas::ImageOf(*s.bmp);
    const TCanvas::Impl& t = *impl();
    // Being the same canvas target disables the direct path, which falls back to a grabbed copy.
    const bool same = t.ext ? t.ext->device() == &whole : t.bmp == s.bmp;
    if (!same && whole.rect().contains(sr)) {
      qtcanvas::DrawImage(*this, d, whole, sr);
      return;
    }
  }
  // Any other case draws a grabbed copy, and a null grab draws nothing. A width of 10 copied to
  // −10 sets fx, so the copy is flipped horizontally.
  QImage img = s.Grab(sr);
  if (img.isNull()) return;
  if (fx || fy) img = img.mirrored(fx, fy);
  qtcanvas::DrawImage(*this, d, img);
}

void TCanvas::BrushCopy(const TRect& dest, const TBitmap& bmp, const TRect& src, TColor transparent) {
  QImage img = qtcanvas::ImageOf(bmp).copy(QRect(src.Left, src.Top, src.Width(), src.Height()))
                   .convertToFormat(QImage::Format_RGB32);
  TColor key = ColorToRGB(transparent);
  QRgb keyRgb = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
  TColor bc = ColorToRGB(brush_->Color());
  QRgb fill = qRgb(GetRValue(bc), GetGValue(bc), GetBValue(bc));
  // Pixels whose RGB matches the transparent colour are replaced by the brush colour, not made
  // see-through.
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((row[x] & 0xFFFFFF) == (keyRgb & 0xFFFFFF)) row[x] = fill;
  }
  qtcanvas::DrawImage(*this, dest, img);
}
