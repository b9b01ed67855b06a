/*
 * Implements TmyCanvas, a null surface, and TCanvasOri, which forwards each operation to a wrapped
 * class-library TCanvas that it may own. On TmyCanvas the getters return fixed defaults and
 * drawing does nothing, except where a shape is built from other virtual calls. TCanvasOri sends
 * text through the 8-bit canvas calls when a round trip through the 8-bit code page leaves it
 * unchanged, and through the wide calls otherwise. The text mode set with SetScriptMode makes
 * TextOut and TextWidth shrink the font to ScriptFontHeight for that one call, then restore it.
 * Markup drawing is delegated to the shared MarkupTextDraw.
 */
#include "controls/tool_canvas_.h"

#include <cmath>
#include <cstdlib>

// For example, 12 gives 8 and -13 gives -8, so a negative pixel height stays negative.
int ScriptFontHeight(int height) { return static_cast<int>(std::trunc(height / 3.0 * 2.0)); }

// ---------------------------------------------------------------- TmyCanvas

TmyCanvas::TmyCanvas() = default;
TmyCanvas::~TmyCanvas() = default;

// The base getters return values a caller can work with when there is no device: zero for font and
// colours, 96 pixels per inch, a solid 1-pixel pen and a solid brush. Every setter discards its
// argument.
int TmyCanvas::GetFontHeight() { return 0; }
void TmyCanvas::SetFontHeight(int) {}
int TmyCanvas::GetFontSize() { return 0; }
void TmyCanvas::SetFontSize(int) {}
TColor TmyCanvas::GetFontColor() { return 0; }
void TmyCanvas::SetFontColor(TColor) {}
AnsiString TmyCanvas::GetFontName() { return AnsiString(); }
void TmyCanvas::SetFontName(const AnsiString&) {}
TFontStyles TmyCanvas::GetFontStyle() { return 0; }
void TmyCanvas::SetFontStyle(TFontStyles) {}
int TmyCanvas::GetPixelsPerInch() { return 96; }
void TmyCanvas::SetPixelsPerInch(int) {}
TColor TmyCanvas::GetPenColor() { return 0; }
void TmyCanvas::SetPenColor(TColor) {}
TPenStyle TmyCanvas::GetPenStyle() { return psSolid; }
void TmyCanvas::SetPenStyle(TPenStyle) {}
int TmyCanvas::GetPenWidth() { return 1; }
void TmyCanvas::SetPenWidth(int) {}
TColor TmyCanvas::GetBrushColor() { return 0; }
void TmyCanvas::SetBrushColor(TColor) {}
TBrushStyle TmyCanvas::GetBrushStyle() { return bsSolid; }
void TmyCanvas::SetBrushStyle(TBrushStyle) {}

void TmyCanvas::MoveTo(int, int) {}
void TmyCanvas::LineTo(int, int) {}

// The outline is built only from MoveTo and LineTo, so a subclass that overrides just those two
// gets rectangles as well.
void TmyCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  MoveTo(x1, y1);
  LineTo(x2, y1);
  LineTo(x2, y2);
  LineTo(x1, y2);
  LineTo(x1, y1);
}

void TmyCanvas::FillRect(const TRect&) {}
void TmyCanvas::Ellipse(int, int, int, int) {}
// The circle becomes the ellipse of its bounding square; for example, centre (10, 10) with radius
// 4 gives (6, 6, 14, 14).
void TmyCanvas::Circle(int cx, int cy, int r) { Ellipse(cx - r, cy - r, cx + r, cy + r); }
void TmyCanvas::Polygon(const std::vector<TPoint>&) {}
void TmyCanvas::TextOut(int, int, const WideString&) {}
void TmyCanvas::MarkupTextOut(int, int, const WideString&) {}
void TmyCanvas::TextOutAngle(int, int, int, const WideString&) {}
int TmyCanvas::MarkupTextWidth(const WideString&) { return 0; }
int TmyCanvas::TextWidth(const WideString&) { return 0; }
int TmyCanvas::TextHeight(const WideString&) { return 0; }
void TmyCanvas::TextRect(const TRect&, int, int, const WideString&) {}
void TmyCanvas::StretchDraw(const TRect&, const TGraphic&) {}
void TmyCanvas::Draw(int, int, const TGraphic&) {}
void TmyCanvas::GetFont(TFont&) {}
void TmyCanvas::SetFont(const TFont&) {}
void TmyCanvas::GetPen(TPen&) {}
void TmyCanvas::SetPen(const TPen&) {}
void TmyCanvas::GetBrush(TBrush&) {}
void TmyCanvas::SetBrush(const TBrush&) {}
// The null surface has no device context.
HDC TmyCanvas::GetHandle() { return nullptr; }

void TmyCanvas::Line(int x1, int y1, int x2, int y2) {
  MoveTo(x1, y1);
  LineTo(x2, y2);
}

void TmyCanvas::ColorLine(int x1, int y1, int x2, int y2, TColor color) {
  SetPenColor(color);
  Line(x1, y1, x2, y2);
}

// ---------------------------------------------------------------- TCanvasOri

TCanvasOri::TCanvasOri(TCanvas* canvas, bool owned) : canvas_(canvas), owned_(owned) {}

// With owned false, the caller keeps the canvas, and it must stay alive as long as the surface
// uses it.
TCanvasOri::~TCanvasOri() {
  if (owned_) delete canvas_;
}

// Getters and setters act on the wrapped canvas's own font, pen and brush, so each change is also
// seen by code that draws on that canvas directly.
int TCanvasOri::GetFontHeight() { return canvas_->Font()->Height(); }
void TCanvasOri::SetFontHeight(int height) { canvas_->Font()->SetHeight(height); }
int TCanvasOri::GetFontSize() { return canvas_->Font()->Size(); }
void TCanvasOri::SetFontSize(int points) { canvas_->Font()->SetSize(points); }
TColor TCanvasOri::GetFontColor() { return canvas_->Font()->Color(); }
void TCanvasOri::SetFontColor(TColor c) { canvas_->Font()->SetColor(c); }
AnsiString TCanvasOri::GetFontName() { return canvas_->Font()->Name(); }
void TCanvasOri::SetFontName(const AnsiString& name) { canvas_->Font()->SetName(name); }
TFontStyles TCanvasOri::GetFontStyle() { return canvas_->Font()->Style(); }
void TCanvasOri::SetFontStyle(TFontStyles style) { canvas_->Font()->SetStyle(style); }
// Pixels per inch are read from and written to the canvas font.
int TCanvasOri::GetPixelsPerInch() { return canvas_->Font()->PixelsPerInch(); }
void TCanvasOri::SetPixelsPerInch(int ppi) { canvas_->Font()->SetPixelsPerInch(ppi); }
TColor TCanvasOri::GetPenColor() { return canvas_->Pen()->Color(); }
void TCanvasOri::SetPenColor(TColor c) { canvas_->Pen()->SetColor(c); }
TPenStyle TCanvasOri::GetPenStyle() { return canvas_->Pen()->Style(); }
void TCanvasOri::SetPenStyle(TPenStyle s) { canvas_->Pen()->SetStyle(s); }
int TCanvasOri::GetPenWidth() { return canvas_->Pen()->Width(); }
void TCanvasOri::SetPenWidth(int w) { canvas_->Pen()->SetWidth(w); }
TColor TCanvasOri::GetBrushColor() { return canvas_->Brush()->Color(); }
void TCanvasOri::SetBrushColor(TColor c) { canvas_->Brush()->SetColor(c); }
TBrushStyle TCanvasOri::GetBrushStyle() { return canvas_->Brush()->Style(); }
void TCanvasOri::SetBrushStyle(TBrushStyle s) { canvas_->Brush()->SetStyle(s); }

void TCanvasOri::MoveTo(int x, int y) { canvas_->MoveTo(x, y); }
void TCanvasOri::LineTo(int x, int y) { canvas_->LineTo(x, y); }
void TCanvasOri::Rectangle(int x1, int y1, int x2, int y2) { canvas_->Rectangle(x1, y1, x2, y2); }
void TCanvasOri::FillRect(const TRect& r) { canvas_->FillRect(r); }
void TCanvasOri::Ellipse(int x1, int y1, int x2, int y2) { canvas_->Ellipse(x1, y1, x2, y2); }

void TCanvasOri::Polygon(const std::vector<TPoint>& points) {
  std::vector<TPoint> copy(points);
  canvas_->Polygon(copy);
}

namespace {
// Text of 1252 characters goes through the 8-bit calls (a symbol font maps their bytes); text
// with other characters is drawn and measured as it is.
bool Fits1252(const WideString& text, AnsiString& s) {
  // s always receives the 8-bit form, but callers use it only when the result is true. Text with a
  // character outside the code page changes in the round trip and takes the wide path.
  s = WideToAnsi(text);
  return AnsiToWide(s) == text;
}

void CanvasText(TCanvas& c, int x, int y, const WideString& text) {
  AnsiString s;
  if (Fits1252(text, s)) c.TextOut(x, y, s);
  else c.TextOutW(x, y, text);
}
}  // namespace

void TCanvasOri::TextOut(int x, int y, const WideString& text) {
  // Normal mode draws the text unchanged.
  if (textMode_ == kTextNormal) {
    CanvasText(*canvas_, x, y, text);
    return;
  }
  TFont* f = canvas_->Font();
  int h = f->Height();
  // For example, with height -15 the text is drawn at -10. Superscript goes 1 pixel right and 15/4
  // = 3 pixels up; subscript goes 30/5 = 6 pixels down.
  f->SetHeight(ScriptFontHeight(h));
  if (textMode_ == kTextSuperscript)
    CanvasText(*canvas_, x + 1, y - std::abs(h) / 4, text);
  else
    CanvasText(*canvas_, x, y + (std::abs(h) * 2) / 5, text);
  // The original height is put back, so later calls and the caller's font settings are unaffected.
  f->SetHeight(h);
}

// A width of 0 asks for drawing; the measured size is thrown away.
void TCanvasOri::MarkupTextOut(int x, int y, const WideString& text) {
  int w = 0, h = 0;
  MarkupTextDraw(x, y, text, w, h);
}

namespace {
constexpr unsigned kOutTtPrecis = 4, kClipLhAngles = 16, kProofQuality = 2, kPitchAndFamily = 4;
}

void TCanvasOri::TextOutAngle(int x, int y, int angle, const WideString& text) {
  TFont* f = canvas_->Font();
  // CreateFont takes the escapement in tenths of a degree, so 90 degrees becomes 900. The weight
  // is fixed at 400 with no italic, underline or strike-out, so the canvas font's style is not
  // carried over.
  HFONT font = CreateFont(f->Height(), 0, angle * 10, 0, 400, 0, 0, 0, DEFAULT_CHARSET, kOutTtPrecis,
                          kClipLhAngles, kProofQuality, kPitchAndFamily, f->Name());
  HDC dc = canvas_->Handle();
  HGDIOBJ old = SelectObject(dc, font);
  CanvasText(*canvas_, x, y, text);
  // The old font is selected back before DeleteObject, because GDI must not delete a font that is
  // still selected into a device context.
  SelectObject(dc, old);
  DeleteObject(font);
}

int TCanvasOri::MarkupTextWidth(const WideString& text) {
  // -1 measures only and restores the font and text mode afterwards.
  int w = -1, h = 0;
  MarkupTextDraw(0, 0, text, w, h);
  return w;
}

int TCanvasOri::TextWidth(const WideString& text) {
  AnsiString s;
  const bool fits = Fits1252(text, s);
  // Width takes the same 8-bit or wide path as drawing, and in script mode it is measured at the
  // reduced height, so it matches what TextOut draws.
  auto width = [&] { return fits ? canvas_->TextWidth(s) : canvas_->TextWidthW(text); };
  if (textMode_ == kTextNormal) return width();
  TFont* f = canvas_->Font();
  int h = f->Height();
  f->SetHeight(ScriptFontHeight(h));
  int w = width();
  f->SetHeight(h);
  return w;
}

// Height ignores the text mode and is measured at the current font height.
int TCanvasOri::TextHeight(const WideString& text) {
  AnsiString s;
  return Fits1252(text, s) ? canvas_->TextHeight(s) : canvas_->TextHeightW(text);
}

// Takes the same 8-bit or wide choice as TextOut, with the text clipped to r.
void TCanvasOri::TextRect(const TRect& r, int x, int y, const WideString& text) {
  AnsiString s;
  if (Fits1252(text, s)) canvas_->TextRect(r, x, y, s);
  else canvas_->TextRectW(r, x, y, text);
}

void TCanvasOri::StretchDraw(const TRect& r, const TGraphic& graphic) { canvas_->StretchDraw(r, graphic); }
void TCanvasOri::Draw(int x, int y, const TGraphic& graphic) { canvas_->Draw(x, y, graphic); }
void TCanvasOri::GetFont(TFont& dest) { dest.Assign(*canvas_->Font()); }
void TCanvasOri::SetFont(const TFont& font) { canvas_->Font()->Assign(font); }
void TCanvasOri::GetPen(TPen& dest) { dest.Assign(*canvas_->Pen()); }
void TCanvasOri::SetPen(const TPen& pen) { canvas_->Pen()->Assign(pen); }
void TCanvasOri::GetBrush(TBrush& dest) { dest.Assign(*canvas_->Brush()); }
void TCanvasOri::SetBrush(const TBrush& brush) { canvas_->Brush()->Assign(brush); }
HDC TCanvasOri::GetHandle() { return canvas_->Handle(); }
