#pragma once
// Internal to platform/gui: how a TCanvas is attached to a Qt paint device, and the Qt forms
// of the layer's colours, fonts and bitmaps. Never included by code outside platform/.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRawFont>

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
// The reference stays valid while the bitmap lives and is not resized.
const QImage& ImageOf(const TBitmap& bmp);
QImage& MutableImageOf(TBitmap& bmp);
void SetImage(TBitmap& bmp, const QImage& img);  // pf32bit when the image has alpha
const QImage& ImageOf(const TIcon& icon);
void SetImage(TIcon& icon, const QImage& img);

// Renders into a bitmap through a fresh painter: the colleague's form rendering calls
// paint(painter) with the painter on the bitmap's image.
void PaintIntoBitmap(TBitmap& bmp, const std::function<void(QPainter&)>& paint);

}  // namespace qtcanvas
