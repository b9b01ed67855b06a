#pragma once
// The drawing surface: an abstract canvas with a text mode for subscript and superscript, and
// TCanvasOri, the surface over a class-library canvas. The markup renderer works on the
// abstract operations, so it draws on any surface.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gui/Graphics.h"
#include "platform/text/AnsiText.h"
#include "platform/text/Types.h"

// Text modes of a surface.
constexpr uint8_t kTextNormal = 0, kTextSubscript = 1, kTextSuperscript = 2;

// A null surface: getters give defaults, setters and drawing do nothing.
class TmyCanvas {
 public:
  TmyCanvas();
  virtual ~TmyCanvas();
  TmyCanvas(const TmyCanvas&) = delete;
  TmyCanvas& operator=(const TmyCanvas&) = delete;

  virtual int GetFontHeight();
  virtual void SetFontHeight(int height);
  virtual int GetFontSize();
  virtual void SetFontSize(int points);
  virtual TColor GetFontColor();
  virtual void SetFontColor(TColor c);
  virtual AnsiString GetFontName();
  virtual void SetFontName(const AnsiString& name);
  virtual TFontStyles GetFontStyle();
  virtual void SetFontStyle(TFontStyles style);
  virtual int GetPixelsPerInch();
  virtual void SetPixelsPerInch(int ppi);
  virtual TColor GetPenColor();
  virtual void SetPenColor(TColor c);
  virtual TPenStyle GetPenStyle();
  virtual void SetPenStyle(TPenStyle s);
  virtual int GetPenWidth();
  virtual void SetPenWidth(int w);
  virtual TColor GetBrushColor();
  virtual void SetBrushColor(TColor c);
  virtual TBrushStyle GetBrushStyle();
  virtual void SetBrushStyle(TBrushStyle s);

  virtual void MoveTo(int x, int y);
  virtual void LineTo(int x, int y);
  // Base: the outline as four lines from (x1, y1) round to (x1, y1).
  virtual void Rectangle(int x1, int y1, int x2, int y2);
  virtual void FillRect(const TRect& r);
  virtual void Ellipse(int x1, int y1, int x2, int y2);
  virtual void Circle(int cx, int cy, int r);
  virtual void Polygon(const std::vector<TPoint>& points);
  virtual void TextOut(int x, int y, const WideString& text);
  virtual void MarkupTextOut(int x, int y, const WideString& text);
  // Draws (width >= 0 on entry) or measures markup text: -1 measures and puts font and text
  // mode back, -2 measures and keeps the changes. Returns the advance in width and the line
  // height in height.
  virtual void MarkupTextDraw(int x, int y, const WideString& text, int& width, int& height);
  virtual void TextOutAngle(int x, int y, int angle, const WideString& text);
  virtual int MarkupTextWidth(const WideString& text);
  virtual int TextWidth(const WideString& text);
  virtual int TextHeight(const WideString& text);
  virtual void TextRect(const TRect& r, int x, int y, const WideString& text);
  virtual void StretchDraw(const TRect& r, const TGraphic& graphic);
  virtual void Draw(int x, int y, const TGraphic& graphic);
  virtual void GetFont(TFont& dest);
  virtual void SetFont(const TFont& font);
  virtual void GetPen(TPen& dest);
  virtual void SetPen(const TPen& pen);
  virtual void GetBrush(TBrush& dest);
  virtual void SetBrush(const TBrush& brush);
  virtual HDC GetHandle();

  void Line(int x1, int y1, int x2, int y2);
  // The pen keeps the colour afterwards.
  void ColorLine(int x1, int y1, int x2, int y2, TColor color);
  uint8_t GetScriptMode() const { return textMode_; }
  void SetScriptMode(uint8_t mode) { textMode_ = mode; }

 protected:
  uint8_t textMode_ = kTextNormal;
};

// The surface over a class-library canvas. Text passes as 8-bit text.
class TCanvasOri : public TmyCanvas {
 public:
  // owned: the canvas is freed with the surface.
  explicit TCanvasOri(TCanvas* canvas, bool owned = true);
  ~TCanvasOri() override;

  TCanvas* Canvas() const { return canvas_; }

  int GetFontHeight() override;
  void SetFontHeight(int height) override;
  int GetFontSize() override;
  void SetFontSize(int points) override;
  TColor GetFontColor() override;
  void SetFontColor(TColor c) override;
  AnsiString GetFontName() override;
  void SetFontName(const AnsiString& name) override;
  TFontStyles GetFontStyle() override;
  void SetFontStyle(TFontStyles style) override;
  int GetPixelsPerInch() override;
  void SetPixelsPerInch(int ppi) override;
  TColor GetPenColor() override;
  void SetPenColor(TColor c) override;
  TPenStyle GetPenStyle() override;
  void SetPenStyle(TPenStyle s) override;
  int GetPenWidth() override;
  void SetPenWidth(int w) override;
  TColor GetBrushColor() override;
  void SetBrushColor(TColor c) override;
  TBrushStyle GetBrushStyle() override;
  void SetBrushStyle(TBrushStyle s) override;

  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Rectangle(int x1, int y1, int x2, int y2) override;
  void FillRect(const TRect& r) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void Polygon(const std::vector<TPoint>& points) override;
  // Sub- and superscript: two thirds of the font height, shifted down or up.
  void TextOut(int x, int y, const WideString& text) override;
  void MarkupTextOut(int x, int y, const WideString& text) override;
  // A rotated copy of the canvas font (name and height only), angle in degrees.
  void TextOutAngle(int x, int y, int angle, const WideString& text) override;
  int MarkupTextWidth(const WideString& text) override;
  int TextWidth(const WideString& text) override;
  int TextHeight(const WideString& text) override;
  void TextRect(const TRect& r, int x, int y, const WideString& text) override;
  void StretchDraw(const TRect& r, const TGraphic& graphic) override;
  void Draw(int x, int y, const TGraphic& graphic) override;
  void GetFont(TFont& dest) override;
  void SetFont(const TFont& font) override;
  void GetPen(TPen& dest) override;
  void SetPen(const TPen& pen) override;
  void GetBrush(TBrush& dest) override;
  void SetBrush(const TBrush& brush) override;
  HDC GetHandle() override;

 private:
  TCanvas* canvas_;
  bool owned_;
};

// Two thirds of a font height, cut toward zero (sub- and superscript).
int ScriptFontHeight(int height);
