#pragma once
// Fonts, pens, brushes, the canvas with GDI drawing rules, bitmaps, icons and the small set of
// GDI functions the windows call on a device-context handle. Fixed 96 dpi. No Qt types here:
// the Qt side lives behind pimpl and in platform/gui/QtCanvasBridge.h.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/Colors.h"
#include "platform/text/AnsiText.h"
#include "platform/text/Exceptions.h"
#include "platform/text/Types.h"

PELORIN_EXCEPTION(EInvalidGraphic, Exception);
PELORIN_EXCEPTION(EInvalidGraphicOperation, Exception);
PELORIN_EXCEPTION(EOutOfResources, Exception);

class TCanvas;
class TBitmap;
class TIcon;
class TStream;  // platform/classes/Streams.h

// Opaque handles for code that passes them around.
struct HDC__;
using HDC = HDC__*;
struct HGDIOBJ__;
using HGDIOBJ = HGDIOBJ__*;
using HFONT = HGDIOBJ;
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HBITMAP = HGDIOBJ;
struct HICON__;
using HICON = HICON__*;

constexpr int kScreenPixelsPerInch = 96;
inline int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long p = (long long)a * b;
  long long half = (c > 0 ? c : -c) / 2;
  long long r = p >= 0 ? (p + half) / c : (p - half) / c;
  return int(r);
}

// ---------------------------------------------------------------- font, pen, brush

class TGraphicsObject;
using TGraphicsNotify = std::function<void(TGraphicsObject* sender)>;

class TGraphicsObject {
 public:
  virtual ~TGraphicsObject();
  TGraphicsNotify OnChange;
 protected:
  void Changed();
};

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;  // or-ed TFontStyle values
enum TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };
using TFontCharset = uint8_t;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset SYMBOL_CHARSET = 2;

// A logical font as GDI's CreateFont takes it (height < 0: character height, > 0: cell height).
struct TLogFont {
  int Height = 0;
  int Width = 0;
  int Escapement = 0;   // tenths of a degree, counter-clockwise
  int Orientation = 0;
  int Weight = 400;     // 700 = bold
  bool Italic = false, Underline = false, StrikeOut = false;
  TFontCharset Charset = DEFAULT_CHARSET;
  AnsiString FaceName = "MS Sans Serif";
  bool operator==(const TLogFont&) const = default;
};

class TFont : public TGraphicsObject {
 public:
  TFont();
  ~TFont() override;
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  const AnsiString& Name() const { return lf_.FaceName; }
  void SetName(const AnsiString& name);
  // Points at PixelsPerInch; a negative size means pixels (Height = -Size).
  int Size() const;
  void SetSize(int points);
  int Height() const { return lf_.Height; }
  void SetHeight(int height);
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  TFontStyles Style() const;
  void SetStyle(TFontStyles s);
  TFontCharset Charset() const { return lf_.Charset; }
  void SetCharset(TFontCharset c);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch p);
  // Escapement in tenths of a degree, counter-clockwise.
  int Orientation() const { return lf_.Escapement; }
  void SetOrientation(int tenths);
  int PixelsPerInch() const { return ppi_; }
  void SetPixelsPerInch(int ppi);  // keeps Height, so Size reads in the new resolution

  void Assign(const TFont& other);
  const TLogFont& LogFont() const { return lf_; }
  void SetLogFont(const TLogFont& lf);
  // Handle for SelectObject; valid as long as the font lives.
  HFONT Handle() const;

 private:
  TLogFont lf_;
  TColor color_ = clWindowText;
  TFontPitch pitch_ = fpDefault;
  int ppi_ = kScreenPixelsPerInch;
  mutable HFONT handle_ = nullptr;
};

enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode : uint8_t {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
  pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};

class TPen : public TGraphicsObject {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle s);
  int Width() const { return width_; }
  void SetWidth(int w);
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode m);
  void Assign(const TPen& other);
 private:
  TColor color_ = clBlack;
  TPenStyle style_ = psSolid;
  int width_ = 1;
  TPenMode mode_ = pmCopy;
};

enum TBrushStyle : uint8_t {
  bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross
};

class TBrush : public TGraphicsObject {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle s);
  void Assign(const TBrush& other);
 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

// ---------------------------------------------------------------- graphics

// Base of everything Draw/StretchDraw accept.
class TGraphic {
 public:
  virtual ~TGraphic();
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const { return Width() == 0 || Height() == 0; }
  bool Transparent() const { return transparent_; }
  virtual void SetTransparent(bool t) { transparent_ = t; }
  // Draws the picture stretched into dest (logical coordinates of the canvas).
  virtual void DrawOn(TCanvas& canvas, const TRect& dest) const = 0;
  TGraphicsNotify OnChange;
 protected:
  bool transparent_ = false;
};

enum TCopyMode : uint32_t {
  cmSrcCopy = 0x00CC0020, cmSrcPaint = 0x00EE0086, cmSrcAnd = 0x008800C6,
  cmSrcInvert = 0x00660046, cmNotSrcCopy = 0x00330008, cmDstInvert = 0x00550009,
  cmBlackness = 0x00000042, cmWhiteness = 0x00FF0062
};

// Text alignment (SetTextAlign) and background mode (SetBkMode).
enum : unsigned {
  TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24,
  TA_UPDATECP = 1
};
enum : int { TRANSPARENT = 1, OPAQUE = 2 };

// DrawText flags.
enum : unsigned {
  DT_TOP = 0, DT_LEFT = 0, DT_CENTER = 1, DT_RIGHT = 2, DT_VCENTER = 4, DT_BOTTOM = 8,
  DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100,
  DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_END_ELLIPSIS = 0x8000,
  DT_PATH_ELLIPSIS = 0x4000, DT_MODIFYSTRING = 0x10000, DT_WORD_ELLIPSIS = 0x40000,
  DT_HIDEPREFIX = 0x100000
};
// ExtTextOut options.
enum : unsigned { ETO_OPAQUE = 2, ETO_CLIPPED = 4 };

struct TTextMetric {
  int Height = 0, Ascent = 0, Descent = 0, InternalLeading = 0, ExternalLeading = 0;
  int AveCharWidth = 0, MaxCharWidth = 0;
};

class TCanvas {
 public:
  TCanvas();
  virtual ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TFont* Font() const { return font_.get(); }
  TPen* Pen() const { return pen_.get(); }
  TBrush* Brush() const { return brush_.get(); }
  void SetFont(const TFont& f) { font_->Assign(f); }
  void SetPen(const TPen& p) { pen_->Assign(p); }
  void SetBrush(const TBrush& b) { brush_->Assign(b); }

  // True when the canvas draws somewhere; a canvas without a device still measures text.
  bool HandleAllocated() const;
  HDC Handle();
  static TCanvas* FromHandle(HDC dc);  // nullptr for an unknown handle
  void Lock() {}
  void Unlock() {}

  // Lines: the end point is not drawn.
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  TPoint PenPos() const { return penPos_; }
  void SetPenPos(TPoint p) { penPos_ = p; }
  void Polyline(const std::vector<TPoint>& pts);
  void Polygon(const std::vector<TPoint>& pts);

  // Shapes: right and bottom edges exclusive; pen outline, brush fill.
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void RoundRect(int x1, int y1, int x2, int y2, int cornerW, int cornerH);
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  // Counter-clockwise from the ray to (x3, y3) to the ray to (x4, y4).
  void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  void FillRect(const TRect& r);               // brush only
  void FrameRect(const TRect& r);              // one pixel in the brush colour
  void DrawFocusRect(const TRect& r);          // dotted XOR; twice restores
  void FloodFillRect(const TRect& r, TColor c);  // helper: solid fill without touching the brush

  TColor Pixels(int x, int y) const;  // -1 (CLR_INVALID) outside the device or the clip
  void SetPixels(int x, int y, TColor c);

  // Text (8-bit 1252, or the Symbol font's codes) and wide text.
  void TextOut(int x, int y, const AnsiString& text);
  void TextOutW(int x, int y, const WideString& text);
  void TextRect(const TRect& r, int x, int y, const AnsiString& text);
  void TextRectW(const TRect& r, int x, int y, const WideString& text);
  int TextWidth(const AnsiString& text);
  int TextHeight(const AnsiString& text);
  TSize TextExtent(const AnsiString& text);
  int TextWidthW(const WideString& text);
  int TextHeightW(const WideString& text);
  TSize TextExtentW(const WideString& text);
  TTextMetric TextMetrics();
  // ExtTextOut: ETO_CLIPPED clips to r, ETO_OPAQUE fills r with the background colour first.
  void ExtTextOutW(int x, int y, unsigned options, const TRect* r, const WideString& text);

  // Background of text: OPAQUE (brush colour) or TRANSPARENT. Brush bsClear also means transparent.
  int BkMode() const { return bkMode_; }
  void SetBkMode(int mode) { bkMode_ = mode; }
  unsigned TextAlign() const { return textAlign_; }
  void SetTextAlign(unsigned a) { textAlign_ = a; }

  // Pictures.
  void Draw(int x, int y, const TGraphic& g);
  void StretchDraw(const TRect& r, const TGraphic& g);
  TCopyMode CopyMode() const { return copyMode_; }
  void SetCopyMode(TCopyMode m) { copyMode_ = m; }
  // Copies src of another canvas (or this one) into dest, scaled.
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& src);
  // Copies src with every pixel of colour `transparent` replaced by the brush colour.
  void BrushCopy(const TRect& dest, const TBitmap& bmp, const TRect& src, TColor transparent);

  // Device-context state.
  int SaveDC();
  bool RestoreDC(int saved);  // saved < 0: relative (-1 = last)
  TPoint GetViewportOrg() const { return vpOrg_; }
  TPoint SetViewportOrg(int x, int y);  // returns the previous origin
  TPoint OffsetViewportOrg(int dx, int dy);
  // Clip: logical rectangle intersected with / cut out of the current clip.
  void IntersectClipRect(const TRect& r);
  void ExcludeClipRect(const TRect& r);
  // Device rectangle as the new user clip; nullptr removes the user clip.
  void SelectClipRect(const TRect* deviceRect);
  TRect ClipRect() const;  // clip box in logical coordinates
  // Canvas-level clip rectangle (logical), as TCanvas.ClipRect/SetClipRect of the class library.
  void SetClipRect(const TRect& r);

  // A font chosen through SelectObject overrides Font until the canvas font is selected back.
  HGDIOBJ SelectObject(HGDIOBJ obj);

  // Called before and after each drawing operation.
  std::function<void()> OnChanging, OnChange;

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 protected:
  friend struct CanvasAccess;
  std::unique_ptr<Impl> impl_;

 private:
  std::unique_ptr<TFont> font_;
  std::unique_ptr<TPen> pen_;
  std::unique_ptr<TBrush> brush_;
  TPoint penPos_{};
  TPoint vpOrg_{};
  int bkMode_ = OPAQUE;
  unsigned textAlign_ = TA_LEFT | TA_TOP;
  TCopyMode copyMode_ = cmSrcCopy;
};

// Text in a rectangle with the DrawText flags; returns the text height. DT_CALCRECT only
// measures and sets r.Right/r.Bottom. The & prefix underlines unless DT_NOPREFIX.
int DrawText(TCanvas& canvas, const AnsiString& text, TRect& r, unsigned flags);
int DrawTextW(TCanvas& canvas, const WideString& text, TRect& r, unsigned flags);

// ---------------------------------------------------------------- bitmaps

enum TPixelFormat : uint8_t {
  pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom
};
enum TTransparentMode : uint8_t { tmAuto, tmFixed };

class TBitmap : public TGraphic {
 public:
  TBitmap();
  TBitmap(int width, int height, TPixelFormat pf = pf24bit);
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const override;
  int Height() const override;
  void SetWidth(int w);
  void SetHeight(int h);
  // Returns false (and keeps the old picture) when the size is negative or too large.
  bool SetSize(int w, int h);
  TPixelFormat PixelFormat() const;
  void SetPixelFormat(TPixelFormat pf);
  bool Monochrome() const { return PixelFormat() == pf1bit; }
  void SetMonochrome(bool m);

  // Direct row access, top row 0: pf24bit B,G,R per pixel, pf32bit B,G,R,A, pf8bit one grey
  // byte, pf1bit packed bits (most significant first, 1 = white). A row pointer stays valid
  // until the canvas is used or the size or format changes.
  uint8_t* ScanLine(int row);
  int ScanLineBytes() const;

  TCanvas* Canvas();

  TColor TransparentColor() const;  // tmAuto: the bottom-left pixel
  void SetTransparentColor(TColor c);
  TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(TTransparentMode m) { transparentMode_ = m; }

  // BMP files and byte images; bad data raises EInvalidGraphic, I/O failures EFOpenError /
  // EFCreateError. Files are written through a temporary file and a rename.
  void LoadFromFile(const AnsiString& winPath);
  void SaveToFile(const AnsiString& winPath) const;
  void LoadFromBytes(const std::string& bytes);
  std::string SaveToBytes() const;  // BMP
  // From the current position: exactly one BMP file (its header gives the length).
  void LoadFromStream(TStream& s);
  void SaveToStream(TStream& s) const;
  void LoadFromResourceName(const AnsiString& name);  // Resources.h; EResNotFound-like EInvalidGraphic
  // PNG for tests and screenshots (host path, UTF-8). False when the file cannot be written.
  bool SaveToPNG(const std::string& hostPath) const;

  void Assign(const TBitmap& other);
  void Assign(const TGraphic& other);  // draws any graphic into a bitmap of its size
  void Dormant() {}
  void FreeImage() {}
  HBITMAP Handle() const;
  void DrawOn(TCanvas& canvas, const TRect& dest) const override;

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
  TTransparentMode transparentMode_ = tmAuto;
  TColor transparentColor_ = clDefault;
};

class TIcon : public TGraphic {
 public:
  TIcon();
  ~TIcon() override;
  TIcon(const TIcon&) = delete;
  TIcon& operator=(const TIcon&) = delete;
  int Width() const override;
  int Height() const override;
  void SetSize(int w, int h);  // chooses among the sizes of the loaded file
  void LoadFromFile(const AnsiString& winPath);  // .ico; EInvalidGraphic on bad data
  void LoadFromBytes(const std::string& bytes);  // .ico or any picture Qt reads
  void LoadFromResourceName(const AnsiString& name);
  void SaveToFile(const AnsiString& winPath) const;  // .ico
  std::string SaveToBytes() const;
  void LoadFromStream(TStream& s);  // the rest of the stream
  void SaveToStream(TStream& s) const;
  bool SaveToPNG(const std::string& hostPath) const;
  void Assign(const TIcon& other);
  // From a bitmap: pixels of maskColor become transparent (clNone: opaque).
  void AssignBitmap(const TBitmap& bmp, TColor maskColor = clNone);
  HICON Handle() const;
  bool HandleAllocated() const { return !Empty(); }
  void DrawOn(TCanvas& canvas, const TRect& dest) const override;

  struct Impl;
  Impl* impl() const { return impl_.get(); }
 private:
  std::unique_ptr<Impl> impl_;
};

// Stock icons.
enum : int { IDI_APPLICATION = 32512, IDI_ERROR = 32513, IDI_QUESTION = 32514,
             IDI_WARNING = 32515, IDI_INFORMATION = 32516 };
// A new icon (caller owns it) drawn by the layer for the stock icons; nullptr for others.
std::unique_ptr<TIcon> LoadStockIcon(int id);

// Holds one of bitmap, icon or another graphic.
class TPicture {
 public:
  TPicture();
  ~TPicture();
  TBitmap* Bitmap();  // creates an empty bitmap when the picture holds something else
  TIcon* Icon();
  TGraphic* Graphic() const { return graphic_.get(); }
  void SetGraphic(std::unique_ptr<TGraphic> g);
  void Assign(const TPicture& other);
  // .bmp, .ico, .jpg/.jpeg by extension; EInvalidGraphic for unknown or bad files.
  void LoadFromFile(const AnsiString& winPath);
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }
  TGraphicsNotify OnChange;
 private:
  std::unique_ptr<TGraphic> graphic_;
};

// ---------------------------------------------------------------- GDI functions on handles

// Created objects live until DeleteObject; deleting a selected one is refused (false).
HFONT CreateFontIndirect(const TLogFont& lf);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight,
                 unsigned italic, unsigned underline, unsigned strikeOut, unsigned charset,
                 unsigned outPrecision, unsigned clipPrecision, unsigned quality,
                 unsigned pitchAndFamily, const AnsiString& faceName);
HBRUSH CreateSolidBrush(TColor c);
HPEN CreatePen(int style, int width, TColor c);
bool DeleteObject(HGDIOBJ obj);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);

int SaveDC(HDC dc);
bool RestoreDC(HDC dc, int saved);
bool SetViewportOrgEx(HDC dc, int x, int y, TPoint* old);
bool GetViewportOrgEx(HDC dc, TPoint* org);
bool OffsetViewportOrgEx(HDC dc, int dx, int dy, TPoint* old);
int IntersectClipRect(HDC dc, int l, int t, int r, int b);
int ExcludeClipRect(HDC dc, int l, int t, int r, int b);
int SelectClipRect(HDC dc, const TRect* deviceRect);
int SetBkMode(HDC dc, int mode);
TColor SetTextColor(HDC dc, TColor c);
TColor SetBkColor(HDC dc, TColor c);
unsigned SetTextAlign(HDC dc, unsigned align);
bool TextOutW(HDC dc, int x, int y, const WideChar* text, int len);
bool TextOutA(HDC dc, int x, int y, const char* text, int len);
bool ExtTextOutW(HDC dc, int x, int y, unsigned options, const TRect* r, const WideChar* text,
                 int len, const int* dx);
bool GetTextExtentPoint32W(HDC dc, const WideChar* text, int len, TSize* size);
bool GetTextExtentPoint32A(HDC dc, const char* text, int len, TSize* size);
bool GetTextMetrics(HDC dc, TTextMetric* tm);
int DrawText(HDC dc, const AnsiString& text, TRect* r, unsigned flags);
int DrawTextW(HDC dc, const WideString& text, TRect* r, unsigned flags);
bool DrawFocusRect(HDC dc, const TRect* r);
int FillRect(HDC dc, const TRect* r, HBRUSH brush);
int FrameRect(HDC dc, const TRect* r, HBRUSH brush);
bool MoveToEx(HDC dc, int x, int y, TPoint* old);
bool LineTo(HDC dc, int x, int y);
TColor GetPixel(HDC dc, int x, int y);
TColor SetPixel(HDC dc, int x, int y, TColor c);
// Copies between canvases with the copy modes above.
bool BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, uint32_t rop);
bool StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                uint32_t rop);
bool DrawIconEx(HDC dc, int x, int y, HICON icon, int w, int h);
