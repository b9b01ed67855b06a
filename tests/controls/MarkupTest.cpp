/*
 * Tests for text markup and the canvas wrappers. The first part uses RecCanvas, a TmyCanvas with
 * fixed character widths that logs every drawing call as a string, so MarkupTextDraw's layout can
 * be checked to the pixel: keywords, colours, symbols, tabs, script modes, the dotted word and the
 * measure/draw modes. The second part draws through TCanvasOri onto real bitmaps and compares
 * pixels or ink bounds with plain TextOut. The last part covers the free functions DrawMarkupText,
 * MarkupTextWidth/Height, MarkupSymbolCode and ShortenTextToWidth on a TCanvas.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "controls/tool_canvas_.h"
#include "controls/tool_canvas_markup.h"
#include "platform/gui/Graphics.h"
#include "platform/system/Process.h"
#include "platform/text/DateTime.h"
#include "tests/support/TestSupport.h"

namespace {

// A surface that records what is drawn, with fixed metrics: `charW` pixels per character (4 in
// sub- and superscript), text height |font height| + 3.
class RecCanvas : public TmyCanvas {
 public:
  // Width per character outside sub- and superscript; TabStops changes it to move text ends
  // relative to tab stops.
  int charW = 6;
  std::vector<std::string> calls;
  AnsiString name = "Arial";
  TColor color = clBlack, pen = clBlack, brush = clWhite;
  TFontStyles style = 0;
  // The default height -13 gives TextHeight 13 + 3 = 16; the expected y positions and heights
  // below depend on it.
  int height = -13, size = 10;
  TBrushStyle brushStyle = bsSolid;

  int GetFontHeight() override { return height; }
  void SetFontHeight(int h) override { height = h; }
  int GetFontSize() override { return size; }
  // Turns points into pixels at 96 per inch, rounded half up: size 10 gives -(960 + 36) / 72 =
  // -13, and size 12 gives -16.
  void SetFontSize(int s) override { size = s; height = -(s * 96 + 36) / 72; }
  TColor GetFontColor() override { return color; }
  void SetFontColor(TColor c) override { color = c; }
  AnsiString GetFontName() override { return name; }
  void SetFontName(const AnsiString& n) override { name = n; }
  TFontStyles GetFontStyle() override { return style; }
  void SetFontStyle(TFontStyles s) override { style = s; }
  void SetPenColor(TColor c) override { pen = c; }
  void SetBrushColor(TColor c) override { brush = c; }
  void SetBrushStyle(TBrushStyle s) override { brushStyle = s; }
  void MoveTo(int x, int y) override { calls.push_back("M " + Pt(x, y)); }
  void LineTo(int x, int y) override { calls.push_back("L " + Pt(x, y)); }
  void Ellipse(int x1, int y1, int x2, int y2) override {
    calls.push_back("E " + Pt(x1, y1) + " " + Pt(x2, y2) + " c" + std::to_string(brush));
  }
  void TextOut(int x, int y, const WideString& t) override {
    // Each entry holds position, text as UTF-8 and script mode; style, colour and font name are
    // added only when they differ from 0, black and Arial, so plain text stays short.
    std::string s = "T " + Pt(x, y) + " '" + WideToUtf8(t) + "' m" + std::to_string(textMode_);
    if (style) s += " s" + std::to_string(style);
    if (color != clBlack) s += " c" + std::to_string(color);
    if (name != "Arial") s += " " + name;
    calls.push_back(s);
  }
  // Any nonzero script mode measures 4 pixels per character, whatever charW is.
  int TextWidth(const WideString& t) override { return int(t.size()) * (textMode_ ? 4 : charW); }
  int TextHeight(const WideString&) override { return std::abs(height) + 3; }

  static std::string Pt(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
};

using Calls = std::vector<std::string>;

// w = 0 selects drawing. The tests also pass -1 (measure, then restore the font and mode) and -2
// (measure, keep the switches).
void Draw(RecCanvas& c, int x, const WideString& text, int& w, int& h) {
  w = 0;
  c.MarkupTextDraw(x, 0, text, w, h);
}

TEST(SurfaceMarkup, BoldSwitchStaysWhenDrawing) {
  RecCanvas c;
  int w, h;
  Draw(c, 0, W("Summe °(colfett 100"), w, h);
  // "Summe " is 6 characters of 6 pixels, 36, and each text piece advances 2 more, so "100" starts
  // at 38, bold.
  EXPECT_EQ(c.calls, (Calls{"T 0,2 'Summe ' m0", "T 38,2 '100' m0 s1"}));
  // 38 + 3 * 6 for "100" + 2 = 58, the same width that measuring reports below.
  EXPECT_EQ(w, 38 + 18 + 2);
  // TextHeight 16 plus 4 of padding.
  EXPECT_EQ(h, 16 + 4);
  EXPECT_EQ(c.style, fsBold);

  // Measuring: nothing drawn; -1 puts the font back, -2 keeps the switch.
  RecCanvas m;
  w = -1;
  m.MarkupTextDraw(0, 0, W("Summe °(colfett 100"), w, h);
  EXPECT_TRUE(m.calls.empty());
  EXPECT_EQ(w, 58);
  // Measuring with -1 leaves the style as it was, so the bold switch inside the text has no
  // lasting effect.
  EXPECT_EQ(m.style, 0);
  w = -2;
  m.MarkupTextDraw(0, 0, W("Summe °(colfett 100"), w, h);
  EXPECT_EQ(m.style, fsBold);
}

// Widths follow from the fixed metrics. A text piece advances its width + 2. A keyword is drawn 2
// pixels right and advances its width + 3. In "a°(Hallo b", 'a' ends at 8, "hallo" is drawn at 10
// and advances 30 + 3 to 41, and 'b' ends at 41 + 6 + 2 = 49.
TEST(SurfaceMarkup, Keywords) {
  struct Case { const char* text; Calls calls; int width; };
  const Case cases[] = {
      // Keywords are case-blind; unknown ones are drawn lower-cased, 2 pixels right, width + 3.
      {"°(COLROT x", {"T 0,2 'x' m0 c255"}, 8},
      {"a°(Hallo b", {"T 0,2 'a' m0", "T 10,2 'hallo' m0", "T 41,2 'b' m0"}, 49},
      {"°(colblau °(colgrün g", {"T 0,2 'g' m0 c32768"}, 8},
      {"°(colweiß °(col- x", {"T 0,2 'x' m0"}, 8},
      {"°(color#0000FF x", {"T 0,2 'x' m0 c16711680"}, 8},
      {"°(color- x", {"T 0,2 'x' m0"}, 8},
      {"°(col#00FF00 x", {"T 0,2 'x' m0 c65280"}, 8},
      {"°(colkursiv °(col_ °(coldurch x°(col-kursiv y",
       {"T 0,2 'x' m0 s14", "T 8,2 'y' m0 s12"}, 16},
      {"°(colfontname=times_new_roman x", {"T 0,2 'x' m0 times new roman"}, 8},
      // Symbols: one character of the Symbol font, 2 pixels right, width + 3.
      {"°(>= °(=>", {"T 2,2 '\xc2\xb3' m0 Symbol", "T 11,2 '\xc2\xb3' m0 Symbol"}, 18},
      {"°(sum", {"T 2,2 'S' m0 Symbol"}, 9},
      // A lone "°" is text.
      {"5° C", {"T 0,2 '5° C' m0"}, 26},
  };
  for (const Case& k : cases) {
    RecCanvas c;
    int w, h;
    Draw(c, 0, W(k.text), w, h);
    EXPECT_EQ(c.calls, k.calls) << k.text;
    EXPECT_EQ(w, k.width) << k.text;
    // Only cases whose last call used the Symbol font check that the name went back to Arial.
    if (k.calls.back().find("Symbol") != std::string::npos) {
      EXPECT_EQ(c.name, "Arial") << k.text << ": the symbol font is put back";
    }
  }
}

TEST(SurfaceMarkup, FontSize) {
  RecCanvas c;
  int w, h;
  Draw(c, 0, W("°(colfs14"), w, h);
  // °(colfs sets the point size, and through RecCanvas also the height.
  EXPECT_EQ(c.size, 14);
  Draw(c, 0, W("°(colfsx"), w, h);
  // A size that is not a number sets the size to 0.
  EXPECT_EQ(c.size, 0);
  Draw(c, 0, W("°(colfs9 °(col-"), w, h);
  // °(col- after fs9 leaves size 10, although this call began at size 0.
  EXPECT_EQ(c.size, 10);
}

TEST(SurfaceMarkup, SuperscriptStaysOnTheSurface) {
  RecCanvas c;
  int w, h;
  Draw(c, 0, W("a°(super 2"), w, h);
  EXPECT_EQ(c.calls, (Calls{"T 0,2 'a' m0", "T 8,2 '2' m2"}));
  // 'a' ends at 6 + 2 = 8, and the superscript '2' adds 4 + 2, so w = 14.
  EXPECT_EQ(w, 8 + 4 + 2);
  // RecCanvas keeps the script mode after the call, so the next Draw starts in superscript, as 'b'
  // at mode 2 shows.
  EXPECT_EQ(c.GetScriptMode(), kTextSuperscript);
  c.calls.clear();
  Draw(c, 0, W("b°(-super c°(colsub d°(col- e"), w, h);
  // °(-super ends superscript, °(colsub starts subscript and °(col- ends it. Positions: 'b' 0 + 4
  // + 2 = 6, 'c' 6 + 6 + 2 = 14, 'd' 14 + 4 + 2 = 20.
  EXPECT_EQ(c.calls, (Calls{"T 0,2 'b' m2", "T 6,2 'c' m0", "T 14,2 'd' m1", "T 20,2 'e' m0"}));
  // Measuring with -1 puts the text mode back.
  c.SetScriptMode(kTextNormal);
  w = -1;
  c.MarkupTextDraw(0, 0, W("°(sub x"), w, h);
  EXPECT_EQ(c.GetScriptMode(), kTextNormal);
  w = -2;
  c.MarkupTextDraw(0, 0, W("°(sub x"), w, h);
  EXPECT_EQ(c.GetScriptMode(), kTextSubscript);
}

TEST(SurfaceMarkup, DateIsTheTimeOfDay) {
  // °(date draws the time of day from the faked clock; SetFakeNow(0) afterwards puts back the real
  // clock for later tests.
  SetFakeNow(EncodeDate(2024, 5, 17) + EncodeTime(13, 45, 7, 0));
  RecCanvas c;
  int w, h;
  Draw(c, 0, W("°(date"), w, h);
  SetFakeNow(0);
  EXPECT_EQ(c.calls, (Calls{"T 2,2 '13:45:07' m0"}));
  // Eight characters at 6 pixels each, plus 3 as for any keyword.
  EXPECT_EQ(w, 48 + 3);
}

TEST(SurfaceMarkup, DottedWord) {
  RecCanvas c;
  c.color = clRed;
  int w, h;
  Draw(c, 0, W("°.Wort und"), w, h);
  // Word width 24 + 1; dot d = Trunc(13 * 0.1 + 0.3) = 1, centred above it.
  EXPECT_EQ(c.calls, (Calls{"T 0,2 'Wort' m0 c255", "E 12,1 13,3 c255", "T 25,2 ' und' m0 c255"}));
  EXPECT_EQ(c.brushStyle, bsClear);
  EXPECT_EQ(c.pen, clRed);
  EXPECT_EQ(h, 18 + 4);  // 16 * 1.1 = 17.6 -> 18
  // The word also ends at the next markup.
  RecCanvas d;
  d.height = -40;  // d = Trunc(4.3) = 4
  Draw(d, 0, W("°.ab°(colfett c"), w, h);
  // With d = 4 the dot spans 4..8 around the centre 6 of the 12-pixel word, and 'c' starts at 12 +
  // 1.
  EXPECT_EQ(d.calls, (Calls{"T 0,2 'ab' m0", "E 4,1 8,6 c0", "T 13,2 'c' m0 s1"}));
}

TEST(SurfaceMarkup, TabStops) {
  struct Case { int charW; const char* text; int secondX; };
  const Case cases[] = {
      {10, "xxxxxxxxxxx\tb", 232},  // piece ends at 112: more than 110, so 228, then 232
      {6, "xxxxxxxxxxxxxxxxxx\tb", 116},  // ends at 110: the next stop
      {6, "\tb", 116},
  };
  for (const Case& k : cases) {
    RecCanvas c;
    c.charW = k.charW;
    int w, h;
    Draw(c, 0, W(k.text), w, h);
    ASSERT_FALSE(c.calls.empty());
    EXPECT_EQ(c.calls.back(), "T " + std::to_string(k.secondX) + ",2 'b' m0") << k.text;
  }
  // Stops count from the start of the piece.
  RecCanvas c;
  int w, h;
  Draw(c, 50, W("a\tb\tc"), w, h);
  EXPECT_EQ(c.calls, (Calls{"T 50,2 'a' m0", "T 166,2 'b' m0", "T 282,2 'c' m0"}));
  // The width counts from the start x: 282 + 6 + 2 - 50 = 240.
  EXPECT_EQ(w, 282 + 8 - 50);
}

TEST(Surface, BaseIsANullSurface) {
  RecCanvas rec;
  // The base Rectangle draws the outline as one MoveTo and four LineTo calls, closing back at the
  // start corner.
  rec.TmyCanvas::Rectangle(1, 2, 10, 20);
  EXPECT_EQ(rec.calls, (Calls{"M 1,2", "L 10,2", "L 10,20", "L 1,20", "L 1,2"}));
  // A plain TmyCanvas draws nothing and reports fixed defaults, so markup measured on it has width
  // 0.
  TmyCanvas base;
  EXPECT_EQ(base.GetPixelsPerInch(), 96);
  EXPECT_EQ(base.GetPenWidth(), 1);
  EXPECT_EQ(base.GetPenStyle(), psSolid);
  EXPECT_EQ(base.GetScriptMode(), 0);
  EXPECT_EQ(base.MarkupTextWidth(u"abc"), 0);
  EXPECT_EQ(base.GetHandle(), nullptr);
}

// ---------------------------------------------------------------- TCanvasOri on bitmaps

std::unique_ptr<TBitmap> White(int w, int h) {
  // A white bitmap with black Arial, so Ink can treat every non-white pixel as drawn text.
  auto b = std::make_unique<TBitmap>(w, h);
  b->Canvas()->Brush()->SetColor(clWhite);
  b->Canvas()->FillRect(TRect{0, 0, w, h});
  b->Canvas()->Font()->SetName("Arial");
  b->Canvas()->Font()->SetColor(clBlack);
  return b;
}

// Walks a's size, so b must be at least as large; here both always come from White with equal
// sizes.
bool SamePixels(TBitmap& a, TBitmap& b) {
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Canvas()->Pixels(x, y) != b.Canvas()->Pixels(x, y)) return false;
  return true;
}

// Bounds of the non-white pixels.
TRect Ink(TBitmap& b) {
  // Starts inverted (left = width, right = -1). An untouched bitmap returns Right = -1, which
  // later tests use to check that nothing was drawn.
  TRect r{b.Width(), b.Height(), -1, -1};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Canvas()->Pixels(x, y) != clWhite) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r;
}

TEST(CanvasOri, ScriptModesShrinkAndShift) {
  struct Case { int height; uint8_t mode; int smallHeight, dx, dy; };
  const Case cases[] = {
      {-12, kTextSuperscript, -8, 1, -3},
      {-12, kTextSubscript, -8, 0, 4},
      {-13, kTextSuperscript, -8, 1, -3},
      {-13, kTextSubscript, -8, 0, 5},
  };
  for (const Case& k : cases) {
    auto a = White(60, 40), b = White(60, 40);
    a->Canvas()->Font()->SetHeight(k.height);
    // false: the bitmap keeps its canvas; TCanvasOri only draws through it.
    TCanvasOri ori(a->Canvas(), false);
    ori.SetScriptMode(k.mode);
    ori.TextOut(10, 10, u"Xy");
    // The shrink is applied only while drawing; the font height reads back unchanged afterwards.
    EXPECT_EQ(ori.GetFontHeight(), k.height);
    b->Canvas()->Font()->SetHeight(k.smallHeight);
    // Each script mode must match plain text in the smaller height, shifted by the table's dx and
    // dy.
    b->Canvas()->TextOut(10 + k.dx, 10 + k.dy, "Xy");
    EXPECT_TRUE(SamePixels(*a, *b)) << k.height << " mode " << int(k.mode);
  }
}

// Text at an angle turns about its starting point counter-clockwise: at 90 degrees it runs
// upwards with its top to the left, at 270 downwards; 0 draws what TextOut draws, and the canvas
// keeps its own font for what follows.
TEST(CanvasOri, TextOutAngleTurnsAboutTheStartingPoint) {
  auto flat = White(200, 200);
  flat->Canvas()->Font()->SetHeight(-16);
  flat->Canvas()->TextOut(100, 100, "Summe 12");
  const TRect f = Ink(*flat);
  ASSERT_GT(f.Width(), 40);
  struct Case {
    int angle;
    bool upright;
  } cases[] = {{0, false}, {90, true}, {270, true}, {180, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    auto bmp = White(200, 200);
    bmp->Canvas()->Font()->SetHeight(-16);
    TCanvasOri ori(bmp->Canvas(), false);
    ori.TextOutAngle(100, 100, c.angle, u"Summe 12");
    const TRect r = Ink(*bmp);
    // At 90 and 270 degrees the text runs vertically, so its run length shows in the ink height,
    // not the width.
    const int along = c.upright ? r.Height() : r.Width(), across = c.upright ? r.Width() : r.Height();
    EXPECT_NEAR(along, f.Width(), 2);
    EXPECT_NEAR(across, f.Height(), 2);
    switch (c.angle) {
      case 0: EXPECT_TRUE(SamePixels(*bmp, *flat)); break;
      case 90: EXPECT_TRUE(r.Left >= 100 && r.Bottom <= 101 && r.Top < 100 - f.Width() + 4) << r.Left << "," << r.Top; break;
      case 270: EXPECT_TRUE(r.Right <= 101 && r.Top >= 99 && r.Bottom > 100 + f.Width() - 4) << r.Right << "," << r.Bottom; break;
      case 180: EXPECT_TRUE(r.Right <= 101 && r.Bottom <= 101) << r.Right << "," << r.Bottom; break;
    }
    // The turned font is not left on the surface: the height still reads -16.
    EXPECT_EQ(ori.GetFontHeight(), -16);
    // What follows is level again.
    auto after = White(200, 200);
    after->Canvas()->Font()->SetHeight(-16);
    TCanvasOri again(after->Canvas(), false);
    again.TextOutAngle(10, 10, c.angle, u"x");
    after->Canvas()->Brush()->SetColor(clWhite);
    // The turned "x" is painted over, so only the level text drawn next is compared with the flat
    // reference.
    after->Canvas()->FillRect(TRect{0, 0, 200, 200});
    again.TextOut(100, 100, u"Summe 12");
    EXPECT_TRUE(SamePixels(*after, *flat));
  }
}

TEST(CanvasOri, MeasuresInTheTextMode) {
  auto bmp = White(10, 10);
  bmp->Canvas()->Font()->SetHeight(-20);
  TCanvasOri ori(bmp->Canvas(), false);
  // Reference sizes in normal mode: sub- and superscript must measure narrower but keep this
  // height.
  int w0 = ori.TextWidth(u"Summe"), h0 = ori.TextHeight(u"Summe");
  for (uint8_t m : {kTextSubscript, kTextSuperscript}) {
    ori.SetScriptMode(m);
    EXPECT_LT(ori.TextWidth(u"Summe"), w0);
    EXPECT_EQ(ori.TextHeight(u"Summe"), h0);
    EXPECT_EQ(ori.GetFontHeight(), -20);
  }
}

TEST(CanvasOri, MarkupWidthLeavesTheFontAlone) {
  auto bmp = White(200, 30);
  TCanvasOri ori(bmp->Canvas(), false);
  // Measuring through MarkupTextWidth restores the style; MarkupTextOut then draws and keeps the
  // bold switch.
  int w = ori.MarkupTextWidth(W("°(colfett x"));
  EXPECT_GT(w, 0);
  EXPECT_EQ(ori.GetFontStyle(), 0);
  ori.MarkupTextOut(0, 0, W("°(colfett x"));
  EXPECT_EQ(ori.GetFontStyle(), fsBold);
  EXPECT_NE(Ink(*bmp).Right, -1);
}

TEST(CanvasOri, ForwardsState) {
  auto bmp = White(40, 40);
  TCanvasOri ori(bmp->Canvas(), false);
  ori.SetPenColor(clRed);
  ori.SetBrushColor(clBlue);
  ori.SetFontName("Courier New");
  ori.SetFontSize(12);
  EXPECT_EQ(bmp->Canvas()->Pen()->Color(), clRed);
  EXPECT_EQ(bmp->Canvas()->Brush()->Color(), clBlue);
  EXPECT_EQ(bmp->Canvas()->Font()->Name(), "Courier New");
  // Size 12 at 96 pixels per inch gives a height of -16.
  EXPECT_EQ(ori.GetFontHeight(), -16);
  ori.ColorLine(0, 5, 10, 5, clGreen);
  EXPECT_EQ(bmp->Canvas()->Pixels(3, 5), clGreen);
  // ColorLine leaves its colour on the pen afterwards.
  EXPECT_EQ(ori.GetPenColor(), clGreen);
  // The brush set above fills the circle, so its centre is blue.
  ori.Circle(20, 20, 5);
  EXPECT_EQ(bmp->Canvas()->Pixels(20, 20), clBlue);
  // An owned canvas goes with the surface.
  auto* own = new TCanvasOri(new TCanvas(), true);
  delete own;
}

// ---------------------------------------------------------------- the canvas renderer

TEST(CanvasMarkup, TabsAndEmptyText) {
  // Empty text measures 0 wide but still one line high: the height of "Ä_" plus 4.
  auto bmp = White(10, 10);
  TCanvas* c = bmp->Canvas();
  EXPECT_EQ(MarkupTextWidth(c, u""), 0);
  EXPECT_EQ(MarkupTextHeight(c, u""), c->TextHeight(A("Ä_")) + 4);
  // Two tabs reach the second stop at 232, and X follows there; "X\tY" puts Y at the first stop,
  // 116.
  EXPECT_EQ(MarkupTextWidth(c, u"\t\tX"), 232 + c->TextWidth("X"));
  EXPECT_EQ(MarkupTextWidth(c, u"X\tY"), 116 + c->TextWidth("Y"));
}

TEST(CanvasMarkup, DrawingKeepsSwitchesMeasuringPutsThemBack) {
  auto bmp = White(300, 40);
  TCanvas* c = bmp->Canvas();
  c->Font()->SetSize(10);
  // Called with w = -1, DrawMarkupText measures, and all four font switches in the text are undone
  // afterwards.
  int w = -1, h = 0;
  DrawMarkupText(c, 0, 0, W("°(colfett °(colrot °(colfs14 °(colfontname=times_new_roman x"), w, h);
  EXPECT_EQ(c->Font()->Style(), 0);
  EXPECT_EQ(c->Font()->Color(), clBlack);
  EXPECT_EQ(c->Font()->Size(), 10);
  EXPECT_EQ(c->Font()->Name(), "Arial");
  // With w = 0 the same text draws and its switches stay on the canvas font.
  w = 0;
  DrawMarkupText(c, 0, 0, W("°(colfett °(colrot °(colfs14 °(colfontname=times_new_roman x"), w, h);
  EXPECT_EQ(c->Font()->Style(), fsBold);
  EXPECT_EQ(c->Font()->Color(), clRed);
  EXPECT_EQ(c->Font()->Size(), 14);
  EXPECT_EQ(c->Font()->Name(), "times new roman");
  // No sub- or superscript after "col" here: a colour text, black.
  DrawMarkupText(c, 0, 0, W("°(colsuper x"), w, h);
  EXPECT_EQ(c->Font()->Color(), clBlack);
}

TEST(CanvasMarkup, SuperscriptBelongsToOneCall) {
  auto plain = White(60, 40), sup = White(60, 40);
  plain->Canvas()->Font()->SetHeight(-20);
  sup->Canvas()->Font()->SetHeight(-20);
  int w = 0, h = 0;
  DrawMarkupText(plain->Canvas(), 0, 10, u"2", w, h);
  DrawMarkupText(sup->Canvas(), 0, 10, W("°(super 2"), w, h);
  TRect a = Ink(*plain), b = Ink(*sup);
  // Superscript text sits higher and is shorter than the same digit drawn plainly at the same
  // position.
  EXPECT_LT(b.Top, a.Top);
  EXPECT_LT(b.Bottom - b.Top, a.Bottom - a.Top);
  // The next call starts normal again.
  auto again = White(60, 40);
  again->Canvas()->Font()->SetHeight(-20);
  // Unlike RecCanvas, a TCanvas does not carry superscript over to the next call: the second call
  // draws exactly like plain text.
  DrawMarkupText(again->Canvas(), 0, 10, W("°(super "), w, h);
  DrawMarkupText(again->Canvas(), 0, 10, u"2", w, h);
  EXPECT_TRUE(SamePixels(*plain, *again));
}

TEST(CanvasMarkup, SymbolsUseTheSymbolFont) {
  auto bmp = White(100, 40);
  TCanvas* c = bmp->Canvas();
  c->Font()->SetHeight(-16);
  int w = -1, h = 0;
  DrawMarkupText(c, 0, 0, W("°(>="), w, h);
  c->Font()->SetName("Symbol");
  // The expected width is one character of the Symbol font, measured directly, plus the keyword's
  // 3.
  int sym = c->TextWidth(AnsiString(1, char(179)));
  c->Font()->SetName("Arial");
  EXPECT_EQ(w, sym + 3);
  int w2 = -1;
  DrawMarkupText(c, 0, 0, W("°(=>"), w2, h);
  // °(=> measures the same as °(>=.
  EXPECT_EQ(w2, w);
  EXPECT_EQ(c->Font()->Name(), "Arial");
  EXPECT_EQ(MarkupSymbolCode(u"omega"), 119);
  EXPECT_EQ(MarkupSymbolCode(W("nüh")), 110);
  // A name must match a symbol exactly: an extra letter makes it unknown and returns 0.
  EXPECT_EQ(MarkupSymbolCode(u"omegax"), 0);
}

TEST(CanvasMarkup, Shorten) {
  auto bmp = White(10, 10);
  TCanvas* c = bmp->Canvas();
  // A limit of 9 leaves room only for the ellipsis, even for empty text.
  for (const char16_t* t : {u"", u"a", u"Ein langer Text"}) EXPECT_EQ(ShortenTextToWidth(c, t, 9), u"...");
  // Text that already fits is returned without an ellipsis.
  EXPECT_EQ(ShortenTextToWidth(c, u"abc", 200), u"abc");
  const WideString text = u"Dateibeschreibung eines Archivs";
  for (int max : {10, 30, 60, 100, 150}) {
    WideString s = ShortenTextToWidth(c, text, max);
    ASSERT_GE(s.size(), 3u);
    EXPECT_EQ(s.substr(s.size() - 3), u"...");
    // The result must fit in max - 1 pixels and keep the longest prefix that fits: with one more
    // character it would be too wide.
    EXPECT_LE(c->TextWidth(WideToAnsi(s)), max - 1) << max;
    size_t kept = s.size() - 3;
    if (kept < text.size()) {  // one more character would not fit
      EXPECT_GT(c->TextWidth(WideToAnsi(text.substr(0, kept + 1) + u"...")), max - 1) << max;
    }
    EXPECT_EQ(text.substr(0, kept), s.substr(0, kept));
  }
}

TEST(CanvasMarkup, Look) {
  auto bmp = White(420, 150);
  TCanvas* c = bmp->Canvas();
  c->Font()->SetSize(10);
  c->Brush()->SetStyle(bsClear);
  const char* lines[] = {
      "Summe °(colfett 100 °(col-fett Stück",
      "°(colrot rot °(colblau blau °(colgrün grün °(col- schwarz",
      "x°(super 2 + y°(sub i °(>= 0 °(+- 1 °(alpha °(omega °(sum °(sqrt",
      "°.Wort und °(colkursiv kursiv °(col_ unterstrichen",
      "Spalte 1\tSpalte 2\tSpalte 3",
      "°(colfs14 groß °(colfontname=courier_new Courier",
  };
  int y = 4;
  for (const char* l : lines) {
    int w = 0, h = 0;
    // The font is reset before every line because drawing keeps each line's switches, which would
    // otherwise run into the next.
    c->Font()->SetName("Arial");
    c->Font()->SetSize(10);
    c->Font()->SetStyle(0);
    c->Font()->SetColor(clBlack);
    DrawMarkupText(c, 4, y, W(l), w, h);
    // Each line advances by the height DrawMarkupText reports.
    y += h;
  }
  std::string dir = testsupport::ScreenshotDir();
  EXPECT_TRUE(bmp->SaveToPNG(dir + "/markup.png"));
  // Right is not -1, so something was drawn.
  EXPECT_NE(Ink(*bmp).Right, -1);
}

}  // namespace
