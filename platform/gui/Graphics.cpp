// Fonts, pens, brushes, GDI object handles and the canvas state.
#include "platform/gui/Graphics.h"

#include <mutex>
#include <unordered_set>

#include "platform/gui/Fonts.h"
#include "platform/gui/QtCanvasBridge.h"

// ---------------------------------------------------------------- GDI objects

struct GdiObject {
  // One record serves every handle kind, and the kind decides which fields count: Font keeps its
  // own log font in lf, FontRef points at a live TFont whose log font and colour are read when it
  // is selected, Brush uses color and style, and Pen uses color, style and width.
  enum Kind { Font, FontRef, Brush, Pen } kind;
  TLogFont lf;
  const TFont* font = nullptr;  // FontRef
  TColor color = clBlack;
  int style = 0, width = 1;
};

namespace {

// Holds every live GdiObject. A handle is the object's address, and ObjectOf accepts only
// addresses found here, so a deleted or foreign handle turns into null instead of being
// dereferenced.
std::unordered_set<GdiObject*>& Objects() {
  static std::unordered_set<GdiObject*> s;
  return s;
}
// Holds every live canvas, so an HDC can be checked the same way. DeleteObject also scans it to
// find fonts that are still selected.
std::unordered_set<TCanvas*>& Canvases() {
  static std::unordered_set<TCanvas*> s;
  return s;
}

GdiObject* ObjectOf(HGDIOBJ h) {
  auto* o = reinterpret_cast<GdiObject*>(h);
  return Objects().count(o) ? o : nullptr;
}

// The registry keeps the object until DeleteObject, or the TFont destructor for a FontRef, erases
// and deletes it.
HGDIOBJ NewObject(GdiObject* o) {
  Objects().insert(o);
  return reinterpret_cast<HGDIOBJ>(o);
}

}  // namespace

// ---------------------------------------------------------------- font, pen, brush

TGraphicsObject::~TGraphicsObject() = default;
// Each setter below calls this only when a value really changed, so listeners such as the canvas's
// lambdas are not triggered by assignments that change nothing.
void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

// The default font is 8 points, stored as a negative (character) height. At 96 pixels per inch,
// 8*96/72 is about 10.67, so Height becomes about -11.
TFont::TFont() { lf_.Height = -MulDiv(8, kScreenPixelsPerInch, 72); }

// Frees the FontRef that Handle() may have created and removes it from the registry. After that
// the handle resolves to null instead of pointing at a destroyed font.
TFont::~TFont() {
  if (GdiObject* o = ObjectOf(handle_)) {
    Objects().erase(o);
    delete o;
  }
}

// An empty name is ignored, so this setter can never clear the face name.
void TFont::SetName(const AnsiString& name) {
  if (name.empty() || name == lf_.FaceName) return;
  lf_.FaceName = name;
  Changed();
}

// Example: a Height of -11 at 96 ppi gives -(-11*72/96) = 8.25, so Size() returns 8.
int TFont::Size() const { return -MulDiv(lf_.Height, 72, ppi_); }
// Example: 10 points at 96 ppi gives Height -(10*96/72), about -13.
void TFont::SetSize(int points) { SetHeight(-MulDiv(points, ppi_, 72)); }

void TFont::SetHeight(int height) {
  if (height == lf_.Height) return;
  lf_.Height = height;
  Changed();
}

void TFont::SetColor(TColor c) {
  if (c == color_) return;
  color_ = c;
  Changed();
}

// The style is worked out from the log font rather than stored. Any weight of 600 or more reads as
// bold, even though SetStyle only writes 700 or 400.
TFontStyles TFont::Style() const {
  TFontStyles s = 0;
  if (lf_.Weight >= 600) s |= fsBold;
  if (lf_.Italic) s |= fsItalic;
  if (lf_.Underline) s |= fsUnderline;
  if (lf_.StrikeOut) s |= fsStrikeOut;
  return s;
}

// The comparison uses the derived style, so setting the same styles again leaves a custom weight
// such as 600 untouched.
void TFont::SetStyle(TFontStyles s) {
  if (s == Style()) return;
  lf_.Weight = (s & fsBold) ? 700 : 400;
  lf_.Italic = s & fsItalic;
  lf_.Underline = s & fsUnderline;
  lf_.StrikeOut = s & fsStrikeOut;
  Changed();
}

void TFont::SetCharset(TFontCharset c) {
  if (c == lf_.Charset) return;
  lf_.Charset = c;
  Changed();
}

void TFont::SetPitch(TFontPitch p) {
  if (p == pitch_) return;
  pitch_ = p;
  Changed();
}

// Escapement and orientation are kept equal, so only Escapement needs to be compared.
void TFont::SetOrientation(int tenths) {
  if (tenths == lf_.Escapement) return;
  lf_.Escapement = lf_.Orientation = tenths;
  Changed();
}

// A value of 0 or less is ignored. Height is not rescaled, so after a change Size() reports a
// different point size for the same pixel height.
void TFont::SetPixelsPerInch(int ppi) {
  if (ppi > 0) ppi_ = ppi;
}

void TFont::Assign(const TFont& other) {
  if (&other == this) return;
  // Equality is checked before copying, so Changed fires only when something actually differs.
  bool same = lf_ == other.lf_ && color_ == other.color_ && pitch_ == other.pitch_;
  TLogFont lf = other.lf_;
  lf_ = lf;
  color_ = other.color_;
  pitch_ = other.pitch_;
  // The size in points carries over; the height follows this font's resolution.
  if (ppi_ != other.ppi_) lf_.Height = -MulDiv(other.Size(), ppi_, 72), same = false;
  if (!same) Changed();
}

// Unlike SetName, an empty face is replaced with the default face after the comparison. A log font
// with an empty face therefore never compares equal to the stored one.
void TFont::SetLogFont(const TLogFont& lf) {
  if (lf == lf_) return;
  lf_ = lf;
  if (lf_.FaceName.empty()) lf_.FaceName = "MS Sans Serif";
  Changed();
}

// The FontRef is created once per font and refers to the font itself, not a copy. Its current log
// font is read each time it is selected.
HFONT TFont::Handle() const {
  if (!handle_) {
    auto* o = new GdiObject{GdiObject::FontRef, {}, this};
    handle_ = NewObject(o);
  }
  return handle_;
}

void TPen::SetColor(TColor c) { if (c != color_) { color_ = c; Changed(); } }
void TPen::SetStyle(TPenStyle s) { if (s != style_) { style_ = s; Changed(); } }
// A negative width is clamped to 0.
void TPen::SetWidth(int w) {
  if (w < 0) w = 0;
  if (w != width_) { width_ = w; Changed(); }
}
void TPen::SetMode(TPenMode m) { if (m != mode_) { mode_ = m; Changed(); } }
// Changed fires only when at least one of the four values differs.
void TPen::Assign(const TPen& o) {
  if (&o == this) return;
  bool same = color_ == o.color_ && style_ == o.style_ && width_ == o.width_ && mode_ == o.mode_;
  color_ = o.color_, style_ = o.style_, width_ = o.width_, mode_ = o.mode_;
  if (!same) Changed();
}

// On a clear brush, setting a colour always fires and switches the brush to solid, even when the
// colour is the same. Setting the style after the colour, as SelectObject and WithBrush do, keeps
// a clear brush clear.
void TBrush::SetColor(TColor c) {
  if (c == color_ && style_ != bsClear) return;
  color_ = c;
  if (style_ == bsClear) style_ = bsSolid;  // a colour makes a clear brush solid
  Changed();
}
void TBrush::SetStyle(TBrushStyle s) { if (s != style_) { style_ = s; Changed(); } }
void TBrush::Assign(const TBrush& o) {
  if (&o == this) return;
  bool same = color_ == o.color_ && style_ == o.style_;
  color_ = o.color_, style_ = o.style_;
  if (!same) Changed();
}

TGraphic::~TGraphic() = default;

// ---------------------------------------------------------------- canvas state

TCanvas::TCanvas()
    : impl_(std::make_unique<Impl>()),
      font_(std::make_unique<TFont>()),
      pen_(std::make_unique<TPen>()),
      brush_(std::make_unique<TBrush>()) {
  // Impl uses this back pointer to reach the viewport origin and the font (EffectiveFont,
  // ToDevice, Begin).
  impl_->self = this;
  // Selecting a brush resets the text background to opaque, as the class library does.
  brush_->OnChange = [this](TGraphicsObject*) { bkMode_ = OPAQUE; impl_->hasBkColor = false; };
  // A change to the font drops any text colour set through SetTextColor or a selected FontRef, so
  // the font's own colour applies again.
  font_->OnChange = [this](TGraphicsObject*) { impl_->hasTextColor = false; };
  // Registration is what lets FromHandle accept this canvas's HDC. The destructor removes it
  // again.
  Canvases().insert(this);
}

TCanvas::~TCanvas() { Canvases().erase(this); }

bool TCanvas::HandleAllocated() const { return impl_->ext || impl_->bmp; }
// The HDC is simply the canvas's address and stays valid only while the canvas lives.
HDC TCanvas::Handle() { return reinterpret_cast<HDC>(this); }
TCanvas* TCanvas::FromHandle(HDC dc) {
  auto* c = reinterpret_cast<TCanvas*>(dc);
  return Canvases().count(c) ? c : nullptr;
}

// Only the DC-like state is saved; the pen, brush and font objects are not. The return value is
// the new depth, counted from 1, which RestoreDC accepts as a positive n.
int TCanvas::SaveDC() {
  Impl& d = *impl_;
  d.saved.push_back(Impl::Saved{vpOrg_, penPos_, d.hasUserClip, d.userClip, bkMode_, textAlign_,
                                d.hasSelFont, d.selFont, d.selFontHandle, d.hasTextColor,
                                d.hasBkColor, d.textColor, d.bkColor});
  return int(d.saved.size());
}

// A positive n names an absolute level (1 is the oldest); a negative n counts back from the
// newest. With three saves, n=2 gives index 1 and n=-1 gives index 2. Restoring removes that entry
// and every newer one, and n=0 fails.
bool TCanvas::RestoreDC(int n) {
  Impl& d = *impl_;
  int idx = n < 0 ? int(d.saved.size()) + n : n - 1;
  if (idx < 0 || idx >= int(d.saved.size())) return false;
  Impl::Saved s = d.saved[idx];
  d.saved.resize(idx);
  vpOrg_ = s.vpOrg, penPos_ = s.penPos;
  d.hasUserClip = s.hasUserClip, d.userClip = s.userClip;
  bkMode_ = s.bkMode, textAlign_ = s.textAlign;
  d.hasSelFont = s.hasSelFont, d.selFont = s.selFont, d.selFontHandle = s.selFontHandle;
  d.hasTextColor = s.hasTextColor, d.hasBkColor = s.hasBkColor;
  d.textColor = s.textColor, d.bkColor = s.bkColor;
  return true;
}

// The viewport origin is added to every logical coordinate to get the device coordinate.
TPoint TCanvas::SetViewportOrg(int x, int y) {
  TPoint old = vpOrg_;
  vpOrg_ = TPoint{x, y};
  return old;
}

TPoint TCanvas::OffsetViewportOrg(int dx, int dy) {
  TPoint old = vpOrg_;
  vpOrg_.X += dx, vpOrg_.Y += dy;
  return old;
}

// The rectangle is moved into device space, and a negative extent becomes empty. The first clip
// call starts from the full device bounds. Example: with origin (10,5), the rectangle (0,0,20,20)
// becomes the device rectangle (10,5,20x20).
void TCanvas::IntersectClipRect(const TRect& r) {
  Impl& d = *impl_;
  QRect dev(r.Left + vpOrg_.X, r.Top + vpOrg_.Y, std::max(0, r.Width()), std::max(0, r.Height()));
  if (!d.hasUserClip) {
    d.userClip = QRegion(d.DeviceBounds());
    d.hasUserClip = true;
  }
  d.userClip &= QRegion(dev);
}

void TCanvas::ExcludeClipRect(const TRect& r) {
  Impl& d = *impl_;
  QRect dev(r.Left + vpOrg_.X, r.Top + vpOrg_.Y, std::max(0, r.Width()), std::max(0, r.Height()));
  if (!d.hasUserClip) {
    d.userClip = QRegion(d.DeviceBounds());
    d.hasUserClip = true;
  }
  d.userClip -= QRegion(dev);
}

// Unlike IntersectClipRect, this takes device coordinates as given, without the viewport offset.
// Passing null drops the user clip, leaving only the device bounds.
void TCanvas::SelectClipRect(const TRect* r) {
  Impl& d = *impl_;
  if (!r) {
    d.hasUserClip = false;
    d.userClip = QRegion();
    return;
  }
  d.hasUserClip = true;
  d.userClip = QRegion(QRect(r->Left, r->Top, std::max(0, r->Width()), std::max(0, r->Height())));
}

// Converts a logical rectangle to device space first, so it pairs with ClipRect.
void TCanvas::SetClipRect(const TRect& r) {
  TRect dev = r;
  OffsetRect(dev, vpOrg_.X, vpOrg_.Y);
  SelectClipRect(&dev);
}

// Returns the bounding box of the effective clip in logical coordinates; an empty clip gives a
// zero rect. Left plus width is used because QRect's right() is inclusive. Example: a device clip
// of (10,5, 20x20) with origin (10,5) gives (0,0,20,20).
TRect TCanvas::ClipRect() const {
  QRect b = impl_->Clip().boundingRect();
  if (b.isEmpty()) return TRect{};
  return TRect{b.left() - vpOrg_.X, b.top() - vpOrg_.Y, b.left() + b.width() - vpOrg_.X,
               b.top() + b.height() - vpOrg_.Y};
}

// For a font, the return value is the previous font handle: the selected override if there is one,
// else the canvas font's own FontRef. Selecting that own FontRef clears the override. Any other
// font is copied into selFont at this moment, and a FontRef also brings its colour as the text
// colour. A brush or pen is copied into the canvas's own object and returns null.
HGDIOBJ TCanvas::SelectObject(HGDIOBJ h) {
  GdiObject* o = ObjectOf(h);
  if (!o) return nullptr;
  Impl& d = *impl_;
  switch (o->kind) {
    case GdiObject::Font:
    case GdiObject::FontRef: {
      HGDIOBJ prev = d.hasSelFont ? d.selFontHandle : font_->Handle();
      if (o->kind == GdiObject::FontRef && o->font == font_.get()) {
        d.hasSelFont = false;
        d.selFontHandle = nullptr;
      } else {
        d.hasSelFont = true;
        d.selFont = o->kind == GdiObject::FontRef ? o->font->LogFont() : o->lf;
        d.selFontHandle = h;
        if (o->kind == GdiObject::FontRef) d.textColor = o->font->Color(), d.hasTextColor = true;
      }
      return prev;
    }
    case GdiObject::Brush:
      brush_->SetColor(o->color);
      brush_->SetStyle(TBrushStyle(o->style));
      return nullptr;
    case GdiObject::Pen:
      pen_->SetColor(o->color);
      pen_->SetStyle(TPenStyle(o->style));
      pen_->SetWidth(o->width);
      return nullptr;
  }
  return nullptr;
}

// ---------------------------------------------------------------- Impl

QRect TCanvas::Impl::DeviceBounds() const {
  // If there is neither an external painter nor a bitmap, the bounds are empty, so Clip is empty
  // and Begin returns null.
  if (ext) return extClip;
  if (bmp) return QRect(0, 0, bmp->Width(), bmp->Height());
  return QRect();
}

// The user clip can only narrow the device bounds, never extend them.
QRegion TCanvas::Impl::Clip() const {
  QRegion r(DeviceBounds());
  if (hasUserClip) r &= userClip;
  return r;
}

const TLogFont& TCanvas::Impl::EffectiveFont() const {
  return hasSelFont ? selFont : self->Font()->LogFont();
}

QPoint TCanvas::Impl::ToDevice(int x, int y) const {
  TPoint vp = self->GetViewportOrg();
  return QPoint(x + vp.X, y + vp.Y);
}

// Returns a painter set up for logical coordinates, or null when there is no surface, the bitmap
// has zero size, or the clip is empty. Callers skip drawing on null, and OnChanging fires only
// when drawing will happen. The clip is set while the transform is still device-only, because
// QPainter maps the clip through the current transform; the viewport shift is added afterwards.
// Render hints, composition mode and opacity are reset on every call because the painter is
// shared.
QPainter* TCanvas::Impl::Begin() {
  QPainter* p = nullptr;
  QTransform dev;
  if (ext) {
    p = ext;
    dev = QTransform::fromTranslate(extOrigin.x(), extOrigin.y()) * extBase;
  } else if (bmp) {
    if (bmp->Width() <= 0 || bmp->Height() <= 0) return nullptr;
    bmp->impl()->Touch();
    p = bmp->impl()->Painter();
  }
  if (!p) return nullptr;
  QRegion clip = Clip();
  if (clip.isEmpty()) return nullptr;
  if (self->OnChanging) self->OnChanging();
  p->setTransform(dev);
  p->setClipRegion(clip);
  TPoint vp = self->GetViewportOrg();
  p->setTransform(QTransform::fromTranslate(vp.X, vp.Y) * dev);
  p->setRenderHint(QPainter::Antialiasing, false);
  p->setRenderHint(QPainter::TextAntialiasing, false);
  p->setRenderHint(QPainter::SmoothPixmapTransform, false);
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->setOpacity(1.0);
  return p;
}

// Only points inside the clip are read. A bitmap is read directly. An external painter can be read
// only when it paints on a QImage, with the point mapped through the same transform Begin uses;
// any other device returns false.
bool TCanvas::Impl::ReadPixel(QPoint dev, QRgb& out) const {
  if (!Clip().contains(dev)) return false;
  if (bmp) {
    const QImage& img = qtcanvas::ImageOf(*bmp);
    if (!img.valid(dev)) return false;
    out = img.pixel(dev);
    return true;
  }
  if (ext && ext->device() && ext->device()->devType() == QInternal::Image) {
    auto* img = static_cast<QImage*>(ext->device());
    QTransform t = QTransform::fromTranslate(extOrigin.x(), extOrigin.y()) * extBase;
    QPoint q = t.map(dev);
    if (!img->valid(q)) return false;
    out = img->pixel(q);
    return true;
  }
  return false;
}

// Unlike ReadPixel, this does not check the clip. An unreadable surface gives a null image.
QImage TCanvas::Impl::Grab(const QRect& dev) const {
  if (bmp) return qtcanvas::ImageOf(*bmp).copy(dev);
  if (ext && ext->device() && ext->device()->devType() == QInternal::Image) {
    auto* img = static_cast<QImage*>(ext->device());
    QTransform t = QTransform::fromTranslate(extOrigin.x(), extOrigin.y()) * extBase;
    return img->copy(t.mapRect(dev));
  }
  return QImage();
}

// ---------------------------------------------------------------- bridge

namespace qtcanvas {

// Attaches a caller's painter for one paint. It refuses when a painter is already attached or the
// canvas has its own bitmap. The save() lets EndPaint undo the transform and clip changes Begin
// makes.
bool BeginPaintOn(TCanvas& canvas, QPainter* painter, TPoint origin, TRect clip) {
  TCanvas::Impl& d = *canvas.impl();
  if (!painter || d.ext || d.bmp) return false;
  painter->save();
  d.ext = painter;
  d.extBase = painter->transform();
  d.extOrigin = QPoint(origin.X, origin.Y);
  d.extClip = QRect(clip.Left, clip.Top, std::max(0, clip.Width()), std::max(0, clip.Height()));
  return true;
}

// Must pair with a successful BeginPaintOn. It clears the clip, the saved states, the font
// selection and the viewport origin so the next paint starts fresh. The text and background
// colours and the background mode are not reset.
void EndPaint(TCanvas& canvas) {
  TCanvas::Impl& d = *canvas.impl();
  if (!d.ext) return;
  d.ext->restore();
  d.ext = nullptr;
  d.hasUserClip = false;
  d.userClip = QRegion();
  d.saved.clear();
  d.hasSelFont = false;
  canvas.SetViewportOrg(0, 0);
}

bool IsPainting(const TCanvas& canvas) { return canvas.impl()->ext != nullptr; }

QPainter* PainterOf(TCanvas& canvas) { return canvas.impl()->Begin(); }

// ColorToRGB turns system colours into plain RGB first.
QColor ToQColor(TColor c) {
  TColor rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// Returns false for pmNop, meaning draw nothing. For pmBlack and pmWhite, forced replaces the pen
// colour; otherwise it is clNone.
bool PenModeToComposition(TPenMode m, QPainter::CompositionMode& mode, TColor& forced) {
  using C = QPainter::CompositionMode;
  forced = clNone;
  switch (m) {
    case pmBlack: mode = C::CompositionMode_SourceOver; forced = clBlack; return true;
    case pmWhite: mode = C::CompositionMode_SourceOver; forced = clWhite; return true;
    case pmNop: return false;
    case pmNot: mode = C::RasterOp_NotDestination; return true;
    case pmCopy: mode = C::CompositionMode_SourceOver; return true;
    case pmNotCopy: mode = C::RasterOp_NotSource; return true;
    case pmMergePenNot: mode = C::RasterOp_SourceOrNotDestination; return true;
    case pmMaskPenNot: mode = C::RasterOp_SourceAndNotDestination; return true;
    case pmMergeNotPen: mode = C::RasterOp_NotSourceOrDestination; return true;
    case pmMaskNotPen: mode = C::RasterOp_NotSourceAndDestination; return true;
    case pmMerge: mode = C::RasterOp_SourceOrDestination; return true;
    case pmNotMerge: mode = C::RasterOp_NotSourceAndNotDestination; return true;
    case pmMask: mode = C::RasterOp_SourceAndDestination; return true;
    case pmNotMask: mode = C::RasterOp_NotSourceOrNotDestination; return true;
    case pmXor: mode = C::RasterOp_SourceXorDestination; return true;
    case pmNotXor: mode = C::RasterOp_NotSourceXorDestination; return true;
  }
  return false;
}

// fill: 0 none, 1 black, 2 white.
bool CopyModeToComposition(uint32_t rop, QPainter::CompositionMode& mode, int& fill) {
  using C = QPainter::CompositionMode;
  // An unknown raster operation falls back to a plain copy, so this never returns false.
  fill = 0;
  switch (rop) {
    case cmSrcCopy: mode = C::CompositionMode_SourceOver; return true;
    case cmSrcPaint: mode = C::RasterOp_SourceOrDestination; return true;
    case cmSrcAnd: mode = C::RasterOp_SourceAndDestination; return true;
    case cmSrcInvert: mode = C::RasterOp_SourceXorDestination; return true;
    case cmNotSrcCopy: mode = C::RasterOp_NotSource; return true;
    case cmDstInvert: mode = C::RasterOp_NotDestination; return true;
    case cmBlackness: mode = C::CompositionMode_SourceOver; fill = 1; return true;
    case cmWhiteness: mode = C::CompositionMode_SourceOver; fill = 2; return true;
    default: mode = C::CompositionMode_SourceOver; return true;
  }
}

void DrawImage(TCanvas& canvas, const TRect& dest, const QImage& img) {
  DrawImage(canvas, dest, img, img.rect());
}

// Nothing is drawn for zero-sized input or when Begin returns null. Blackness and whiteness fill
// the target and ignore the image. Example of a negative extent: Left 10 and Right 0 give width
// -10, so the source part is mirrored horizontally and drawn at x 0 with width 10.
void DrawImage(TCanvas& canvas, const TRect& dest, const QImage& img, const QRect& source) {
  if (img.isNull() || source.isEmpty() || dest.Width() == 0 || dest.Height() == 0) return;
  QPainter* p = canvas.impl()->Begin();
  if (!p) return;
  QPainter::CompositionMode mode;
  int fill;
  CopyModeToComposition(canvas.CopyMode(), mode, fill);
  QRect r(dest.Left, dest.Top, dest.Width(), dest.Height());
  if (fill) {
    p->fillRect(r.normalized(), fill == 1 ? Qt::black : Qt::white);
  } else {
    p->setCompositionMode(mode);
    // Negative extents mirror, as StretchBlt does.
    if (r.width() < 0 || r.height() < 0) {
      const QImage src = img.copy(source).mirrored(r.width() < 0, r.height() < 0);
      r = QRect(QPoint(std::min(dest.Left, dest.Right), std::min(dest.Top, dest.Bottom)),
                QSize(std::abs(dest.Width()), std::abs(dest.Height())));
      p->drawImage(r, src);
    } else {
      p->drawImage(r, img, source);
    }
  }
  if (canvas.OnChange) canvas.OnChange();
}

}  // namespace qtcanvas

// ---------------------------------------------------------------- GDI functions

HFONT CreateFontIndirect(const TLogFont& lf) {
  // An empty face name is replaced with the default face, as SetLogFont does.
  auto* o = new GdiObject{GdiObject::Font, lf};
  if (o->lf.FaceName.empty()) o->lf.FaceName = "MS Sans Serif";
  return NewObject(o);
}

// A weight of 0 means the default of 400. The four unnamed parameters are ignored.
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight,
                 unsigned italic, unsigned underline, unsigned strikeOut, unsigned charset,
                 unsigned, unsigned, unsigned, unsigned, const AnsiString& faceName) {
  TLogFont lf;
  lf.Height = height, lf.Width = width, lf.Escapement = escapement, lf.Orientation = orientation;
  lf.Weight = weight == 0 ? 400 : weight;
  lf.Italic = italic, lf.Underline = underline, lf.StrikeOut = strikeOut;
  lf.Charset = TFontCharset(charset);
  lf.FaceName = faceName;
  return CreateFontIndirect(lf);
}

HBRUSH CreateSolidBrush(TColor c) {
  auto* o = new GdiObject{GdiObject::Brush, {}};
  o->color = c;
  o->style = bsSolid;
  return NewObject(o);
}

HPEN CreatePen(int style, int width, TColor c) {
  auto* o = new GdiObject{GdiObject::Pen, {}};
  o->color = c;
  o->style = style;
  o->width = width;
  return NewObject(o);
}

// Refuses unknown handles, FontRefs (their TFont owns them) and fonts still selected into any
// canvas; in those cases it returns false and keeps the object. Brushes and pens can always be
// deleted, because SelectObject copied their values.
bool DeleteObject(HGDIOBJ h) {
  GdiObject* o = ObjectOf(h);
  if (!o || o->kind == GdiObject::FontRef) return false;
  for (TCanvas* c : Canvases())
    if (c->impl()->hasSelFont && c->impl()->selFontHandle == h) return false;
  Objects().erase(o);
  delete o;
  return true;
}

// Each wrapper below first checks the HDC through the canvas registry. An unknown DC gives null,
// 0, false or -1.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
  TCanvas* c = TCanvas::FromHandle(dc);
  return c ? c->SelectObject(obj) : nullptr;
}

// Returns 0 for an unknown DC, a value RestoreDC always rejects.
int SaveDC(HDC dc) {
  TCanvas* c = TCanvas::FromHandle(dc);
  return c ? c->SaveDC() : 0;
}
bool RestoreDC(HDC dc, int saved) {
  TCanvas* c = TCanvas::FromHandle(dc);
  return c && c->RestoreDC(saved);
}
bool SetViewportOrgEx(HDC dc, int x, int y, TPoint* old) {
  TCanvas* c = TCanvas::FromHandle(dc);
  if (!c) return false;
  TPoint o = c->SetViewportOrg(x, y);
  if (old) *old = o;
  return true;
}
bool GetViewportOrgEx(HDC dc, TPoint* org) {
  TCanvas* c = TCanvas::FromHandle(dc);
  if (!c || !org) return false;
  *org = c->GetViewportOrg();
  return true;
}
bool OffsetViewportOrgEx(HDC dc, int dx, int dy, TPoint* old) {
  TCanvas* c = TCanvas::FromHandle(dc);
  if (!c) return false;
  TPoint o = c->OffsetViewportOrg(dx, dy);
  if (old) *old = o;
  return true;
}

namespace {
// NULLREGION 1, SIMPLEREGION 2, COMPLEXREGION 3, ERROR 0
int RegionKind(TCanvas* c) {
  // The count covers the effective clip, device bounds included, not just the user clip.
  QRegion r = c->impl()->Clip();
  return r.isEmpty() ? 1 : r.rectCount() == 1 ? 2 : 3;
}
}  // namespace

int IntersectClipRect(HDC dc, int l, int t, int r, int b) {
  TCanvas* c = TCanvas::FromHandle(dc);
  if (!c) return 0;
  c->IntersectClipRect(TRect{l, t, r, b});
  return RegionKind(c);
}
int ExcludeClipRect(HDC dc, int l, int t, int r, int b) {
  TCanvas* c = TCanvas::FromHandle(dc);
  if (!c) return 0;
  c->ExcludeClipRect(TRect{l, t, r, b});
  return RegionKind(c);
}
// Like the member function, this takes device coordinates.
int SelectClipRect(HDC dc, const TRect* r) {
  TCanvas* c = TCanvas::FromHandle(dc);
  if (!c) return 0;
  c->SelectClipRect(r);
  return RegionKind(c);
}
int SetBkMode(HDC dc, int mode) {
  TCanvas* c = TCanvas::FromHandle(dc);
  if (!c) return 0;
  int old = c->BkMode();
  c->SetBkMode(mode);
  return old;
}
// Returns the previous colour: the override if one is set, else the font's colour as RGB.
TColor SetTextColor(HDC dc, TColor col) {
  TCanvas* c = TCanvas::FromHandle(dc);
  if (!c) return TColor(-1);
  TCanvas::Impl& d = *c->impl();
  TColor old = d.hasTextColor ? d.textColor : ColorToRGB(c->Font()->Color());
  d.textColor = col, d.hasTextColor = true;
  return old;
}
// Returns the override if one is set, else the brush's colour as RGB.
TColor SetBkColor(HDC dc, TColor col) {
  TCanvas* c = TCanvas::FromHandle(dc);
  if (!c) return TColor(-1);
  TCanvas::Impl& d = *c->impl();
  TColor old = d.hasBkColor ? d.bkColor : ColorToRGB(c->Brush()->Color());
  d.bkColor = col, d.hasBkColor = true;
  return old;
}
unsigned SetTextAlign(HDC dc, unsigned align) {
  TCanvas* c = TCanvas::FromHandle(dc);
  if (!c) return 0;
  unsigned old = c->TextAlign();
  c->SetTextAlign(align);
  return old;
}
bool MoveToEx(HDC dc, int x, int y, TPoint* old) {
  TCanvas* c = TCanvas::FromHandle(dc);
  if (!c) return false;
  // The old position is read before the move.
  if (old) *old = c->PenPos();
  c->MoveTo(x, y);
  return true;
}
bool LineTo(HDC dc, int x, int y) {
  TCanvas* c = TCanvas::FromHandle(dc);
  if (!c) return false;
  c->LineTo(x, y);
  return true;
}
TColor GetPixel(HDC dc, int x, int y) {
  TCanvas* c = TCanvas::FromHandle(dc);
  return c ? c->Pixels(x, y) : TColor(-1);
}
// Returns the requested colour as RGB, not what ended up on the surface.
TColor SetPixel(HDC dc, int x, int y, TColor col) {
  TCanvas* c = TCanvas::FromHandle(dc);
  if (!c) return TColor(-1);
  c->SetPixels(x, y, col);
  return ColorToRGB(col);
}
bool DrawFocusRect(HDC dc, const TRect* r) {
  TCanvas* c = TCanvas::FromHandle(dc);
  if (!c || !r) return false;
  c->DrawFocusRect(*r);
  return true;
}

namespace {
// Applies the handle's colour and style to the canvas brush for the duration of f, then restores
// it. An unknown or non-brush handle keeps the current brush. The background mode is restored
// last, because the brush's change notification resets it to opaque during both the change and the
// restore.
template <class F>
int WithBrush(HDC dc, HBRUSH brush, F f) {
  TCanvas* c = TCanvas::FromHandle(dc);
  GdiObject* o = ObjectOf(brush);
  if (!c) return 0;
  TBrush saved;
  saved.Assign(*c->Brush());
  int mode = c->BkMode();
  if (o && o->kind == GdiObject::Brush) {
    c->Brush()->SetColor(o->color);
    c->Brush()->SetStyle(TBrushStyle(o->style));
  }
  f(c);
  c->Brush()->Assign(saved);
  c->SetBkMode(mode);
  return 1;
}
}  // namespace

// A null rectangle draws nothing and returns 0.
int FillRect(HDC dc, const TRect* r, HBRUSH brush) {
  if (!r) return 0;
  return WithBrush(dc, brush, [&](TCanvas* c) { c->FillRect(*r); });
}
int FrameRect(HDC dc, const TRect* r, HBRUSH brush) {
  if (!r) return 0;
  return WithBrush(dc, brush, [&](TCanvas* c) { c->FrameRect(*r); });
}

// Copies at the same size, without scaling.
bool BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, uint32_t rop) {
  return StretchBlt(dest, x, y, w, h, src, sx, sy, w, h, rop);
}

// The copy mode is set only for this call. A source handle that is not a known canvas draws
// nothing and returns false. With no source at all, only blackness, whiteness and destination
// invert draw, and the call still returns true. For the invert, the black fill only supplies a
// source for the NotDestination mode. normalized() handles negative sizes.
bool StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                uint32_t rop) {
  TCanvas* d = TCanvas::FromHandle(dest);
  if (!d) return false;
  TCanvas* s = src ? TCanvas::FromHandle(src) : nullptr;
  TCopyMode old = d->CopyMode();
  d->SetCopyMode(TCopyMode(rop));
  if (s) {
    d->CopyRect(TRect{x, y, x + w, y + h}, *s, TRect{sx, sy, sx + sw, sy + sh});
  } else if (rop == cmBlackness || rop == cmWhiteness || rop == cmDstInvert) {
    QPainter* p = d->impl()->Begin();
    if (p) {
      QRect r = QRect(x, y, w, h).normalized();
      if (rop == cmDstInvert) {
        p->setCompositionMode(QPainter::RasterOp_NotDestination);
        p->fillRect(r, Qt::black);
      } else {
        p->fillRect(r, rop == cmBlackness ? Qt::black : Qt::white);
      }
    }
  }
  d->SetCopyMode(old);
  return s || !src;
}
