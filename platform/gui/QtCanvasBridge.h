#pragma once
// Internal to platform/gui: how a TCanvas is attached to a Qt paint device, and the Qt forms
// of the layer's colours, fonts and bitmaps. Never included by code outside platform/.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRegion>
#include <memory>
#include <vector>

#include "platform/gui/Graphics.h"
#include "platform/gui/QtApp.h"

// Attaching a canvas to a painter that someone else owns (a form's paint event):
//  - origin is where the canvas's device (0,0) lies in the painter's current coordinates
//    (the control's client origin inside the form);
//  - clip is in canvas device coordinates, normally the client rect (0,0,ClientWidth,ClientHeight);
//    user clips (IntersectClipRect, ...) are always intersected with it.
// The painter's state is saved on BeginPaintOn and restored on EndPaint. Calls nest by depth:
// a second BeginPaintOn while attached (a parent's background painted into a child) is refused
// with false. Pixels() reads back only when the painter draws on a QImage.
namespace qtcanvas {

bool BeginPaintOn(TCanvas& canvas, QPainter* painter, TPoint origin, TRect clip);
void EndPaint(TCanvas& canvas);
bool IsPainting(const TCanvas& canvas);
// The painter of an attached canvas (nullptr when not drawing anywhere).
QPainter* PainterOf(TCanvas& canvas);

// Qt forms of layer values.
QColor ToQColor(TColor c);  // system colours resolved through the fixed table
TColor FromQColor(const QColor& c);
// The Qt font for a logical font at 96 dpi (resolved through Fonts.h); pixel size set.
QFont ToQFont(const TLogFont& lf);

// The image behind a bitmap (Format_RGB32 or Format_ARGB32 for transparent icons/cells).
// The reference stays valid while the bitmap lives and is not resized. Reading does not end
// the bitmap canvas's painter, so a canvas attached to it through PainterOf stays usable;
// MutableImageOf, resizing, loading and ScanLine end it.
const QImage& ImageOf(const TBitmap& bmp);
QImage& MutableImageOf(TBitmap& bmp);
void SetImage(TBitmap& bmp, const QImage& img);  // pf32bit when the image has alpha
const QImage& ImageOf(const TIcon& icon);
// Every size of the icon, for window icons.
std::vector<QImage> ImagesOf(const TIcon& icon);
void SetImage(TIcon& icon, const QImage& img);
// An ARGB32 copy in which every pixel of the colour (system colours resolved) is transparent.
QImage KeyedOut(const QImage& img, TColor key);

// Renders into a bitmap through a fresh painter: the colleague's form rendering calls
// paint(painter) with the painter on the bitmap's image.
void PaintIntoBitmap(TBitmap& bmp, const std::function<void(QPainter&)>& paint);

// A paint engine that keeps text as text (the page recorder): before a glyph run is drawn it
// is told the run's text, its baseline origin in painter coordinates, its font with the size
// in painter units, and its width.
class TextKeeper {
 public:
  virtual void NextRunText(const QPointF& origin, const QString& text, const QFont& font, double size,
                           int width) = 0;

 protected:
  ~TextKeeper() = default;
};

}  // namespace qtcanvas

// ---------------------------------------------------------------- internals shared by the
// drawing files of platform/gui.

struct GdiObject;

struct TCanvas::Impl {
  TCanvas* self = nullptr;
  // Attached to someone else's painter.
  QPainter* ext = nullptr;
  QTransform extBase;
  QPoint extOrigin;
  QRect extClip;  // device coordinates
  // Or the canvas of a bitmap.
  TBitmap* bmp = nullptr;

  bool hasUserClip = false;
  QRegion userClip;  // device coordinates

  // Font chosen through SelectObject (a snapshot; the handle only names it).
  bool hasSelFont = false;
  TLogFont selFont;
  HGDIOBJ selFontHandle = nullptr;
  // Text and background colours set through SetTextColor/SetBkColor on the handle.
  bool hasTextColor = false, hasBkColor = false;
  TColor textColor = clBlack, bkColor = clWhite;

  struct Saved {
    TPoint vpOrg, penPos;
    bool hasUserClip;
    QRegion userClip;
    int bkMode;
    unsigned textAlign;
    bool hasSelFont;
    TLogFont selFont;
    HGDIOBJ selFontHandle;
    bool hasTextColor, hasBkColor;
    TColor textColor, bkColor;
  };
  std::vector<Saved> saved;

  // The painter for the next operation, set up with clip and viewport; nullptr when the canvas
  // draws nowhere or the clip is empty.
  QPainter* Begin();
  QRect DeviceBounds() const;
  QRegion Clip() const;  // device coordinates
  const TLogFont& EffectiveFont() const;
  // Device (x, y) of a logical point and back.
  QPoint ToDevice(int x, int y) const;
  // Reads a device pixel, false when there is nothing to read.
  bool ReadPixel(QPoint dev, QRgb& out) const;
  // Copy of a device rectangle (clipped to the device), null when not readable.
  QImage Grab(const QRect& dev) const;
};

struct TBitmap::Impl {
  TBitmap* self = nullptr;
  QImage img;  // Format_RGB32, or Format_ARGB32 when made from a picture with alpha
  TPixelFormat pf = pf24bit;
  QImage rows;  // row-access shadow for formats other than 32 bits
  bool rowsLive = false;
  std::unique_ptr<QPainter> painter;
  std::unique_ptr<TCanvas> canvas;
  // Cached transparent copy for Draw.
  mutable QImage masked;
  mutable TColor maskedColor = clNone;
  mutable bool maskedValid = false;

  QPainter* Painter();  // opens lazily on img
  void Release();       // ends the painter and folds row writes back into img
  void Fold();          // folds row writes back; an open painter stays (reading is safe)
  void Touch() { maskedValid = false; }
};

namespace qtcanvas {
// Composition mode of a pen mode / copy mode; false when nothing is to be drawn (pmNop).
bool PenModeToComposition(TPenMode m, QPainter::CompositionMode& mode, TColor& forced);
bool CopyModeToComposition(uint32_t rop, QPainter::CompositionMode& mode, int& fill);
// Draws an image into dest with the canvas's copy mode.
void DrawImage(TCanvas& canvas, const TRect& dest, const QImage& img);
// The part source of img (inside it), without copying it out first.
void DrawImage(TCanvas& canvas, const TRect& dest, const QImage& img, const QRect& source);
}  // namespace qtcanvas
