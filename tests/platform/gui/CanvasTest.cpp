/*
 * Checks canvas drawing rules pixel by pixel: which edge pixels shapes and lines cover, raster
 * operations that undo themselves, viewport origins and clipping, font size and metric rules, text
 * layout through DrawText, and GDI-style calls on the canvas handle. Most tests draw on a 40 by 40
 * white bitmap set up by the fixture and locate ink with a bounding-box helper. Font and
 * text-layout tests measure with a device-less canvas where no pixels are needed. The last test
 * only saves a PNG of many primitives for viewing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/gui/Fonts.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/QtApp.h"
#include "platform/gui/TestFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

class CanvasTest : public ::testing::Test {
 protected:
  // The GUI application must exist before the bitmap is sized; every test then starts from a fully
  // white 40 by 40 canvas.
  void SetUp() override {
    EnsureGuiApplication();
    bmp.SetSize(40, 40);
    c = bmp.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect{0, 0, 40, 40});
  }
  // Bounding box of pixels that are not white.
  TRect Ink(TCanvas* cv, int w, int h) {
    // Starts as an impossible box so the first ink pixel sets every edge; if no pixel differs from
    // white the result keeps Right == -1, which callers use as the empty test.
    TRect r{w, h, -1, -1};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (cv->Pixels(x, y) != clWhite) {
          r.Left = std::min(r.Left, x), r.Top = std::min(r.Top, y);
          // Right and Bottom are one past the last ink pixel, matching the half-open TRect used by
          // FillRect.
          r.Right = std::max(r.Right, x + 1), r.Bottom = std::max(r.Bottom, y + 1);
        }
    return r;
  }
  TBitmap bmp;
  TCanvas* c = nullptr;
};

TEST_F(CanvasTest, RectangleCoversLeftTopButNotRightBottom) {
  c->Pen()->SetColor(clRed);
  c->Brush()->SetColor(clBlue);
  // The outline covers x and y 0 to 9: right and bottom coordinates are exclusive, so column 10
  // and row 10 stay white.
  c->Rectangle(0, 0, 10, 10);
  EXPECT_EQ(c->Pixels(0, 0), clRed);
  EXPECT_EQ(c->Pixels(9, 9), clRed);
  EXPECT_EQ(c->Pixels(9, 0), clRed);
  EXPECT_EQ(c->Pixels(5, 5), clBlue);
  EXPECT_EQ(c->Pixels(10, 5), clWhite);
  EXPECT_EQ(c->Pixels(5, 10), clWhite);
  EXPECT_EQ(c->Pixels(10, 10), clWhite);
}

TEST_F(CanvasTest, FillRectAndClearPenRectangle) {
  c->Brush()->SetColor(clGreen);
  c->FillRect(TRect{2, 2, 6, 6});
  // FillRect paints exactly its half-open rectangle, so the ink box equals the rectangle given.
  EXPECT_EQ(Ink(c, 40, 40), (TRect{2, 2, 6, 6}));
  // Without a pen the fill is one pixel smaller to the right and bottom.
  c->Pen()->SetStyle(psClear);
  c->Rectangle(10, 10, 20, 20);
  // With psClear the interior for 10 to 20 covers 10 to 18, so 18 is filled and 19 stays white.
  EXPECT_EQ(c->Pixels(18, 18), clGreen);
  EXPECT_EQ(c->Pixels(19, 19), clWhite);
}

TEST_F(CanvasTest, LineToLeavesEndPointAndMovesPen) {
  struct Case { int x0, y0, x1, y1; };
  // Horizontal, vertical, diagonal and right-to-left cases: each must paint its start pixel and
  // leave its end pixel white.
  for (Case k : {Case{1, 1, 8, 1}, Case{2, 2, 2, 9}, Case{3, 3, 12, 9}, Case{20, 20, 11, 14}}) {
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect{0, 0, 40, 40});
    c->Pen()->SetColor(clBlack);
    c->MoveTo(k.x0, k.y0);
    c->LineTo(k.x1, k.y1);
    EXPECT_EQ(c->Pixels(k.x0, k.y0), clBlack) << k.x0 << "," << k.y0;
    EXPECT_EQ(c->Pixels(k.x1, k.y1), clWhite) << k.x1 << "," << k.y1;
    // LineTo leaves the pen at the end point, so a following LineTo continues from there.
    EXPECT_EQ(c->PenPos(), (TPoint{k.x1, k.y1}));
  }
}

TEST_F(CanvasTest, DottedPenLeavesGaps) {
  c->Pen()->SetStyle(psDot);
  c->MoveTo(0, 5);
  c->LineTo(30, 5);
  int on = 0;
  // A boolean comparison adds 0 or 1, counting black pixels along the dotted row.
  for (int x = 0; x < 30; ++x) on += c->Pixels(x, 5) == clBlack;
  EXPECT_GT(on, 0);
  EXPECT_LT(on, 30);
  // The dot pattern starts with a drawn pixel at the line's start.
  EXPECT_EQ(c->Pixels(0, 5), clBlack);
}

TEST_F(CanvasTest, FocusRectTwiceRestoresPixels) {
  c->Brush()->SetColor(clYellow);
  c->FillRect(TRect{0, 0, 20, 20});
  c->SetPixels(3, 3, clRed);
  std::vector<TColor> before;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) before.push_back(c->Pixels(x, y));
  c->DrawFocusRect(TRect{2, 2, 18, 15});
  EXPECT_NE(c->Pixels(2, 2), clYellow);  // inverted
  int changed = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) changed += c->Pixels(x, y) != before[size_t(y * 40 + x)];
  EXPECT_GT(changed, 10);
  // A second focus rectangle in the same place inverts the same pixels again, so every pixel must
  // match the snapshot.
  c->DrawFocusRect(TRect{2, 2, 18, 15});
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(c->Pixels(x, y), before[size_t(y * 40 + x)]) << x << "," << y;
}

TEST_F(CanvasTest, XorPenTwiceRestores) {
  c->Pen()->SetMode(pmXor);
  c->Pen()->SetColor(clWhite);
  c->MoveTo(0, 0);
  c->LineTo(20, 10);
  // XOR of a white pen on white gives black; a second identical line XORs back to white and leaves
  // no ink.
  EXPECT_EQ(c->Pixels(0, 0), clBlack);
  c->MoveTo(0, 0);
  c->LineTo(20, 10);
  EXPECT_EQ(Ink(c, 40, 40).Right, -1);
}

TEST_F(CanvasTest, ViewportOffsetAndClipping) {
  c->Brush()->SetColor(clRed);
  // With origin (10, 5) logical (0, 0) maps to device (10, 5), so the 2 by 2 fill lands at 10 to
  // 11, 5 to 6.
  c->SetViewportOrg(10, 5);
  c->FillRect(TRect{0, 0, 2, 2});
  c->SetViewportOrg(0, 0);
  EXPECT_EQ(Ink(c, 40, 40), (TRect{10, 5, 12, 7}));

  int saved = c->SaveDC();
  c->IntersectClipRect(TRect{20, 20, 25, 25});
  c->Brush()->SetColor(clBlue);
  c->FillRect(TRect{0, 0, 40, 40});
  // The clip rectangle reads back as the intersection; after RestoreDC the blue fill remains only
  // at 20 to 24 and the clip is the whole bitmap again.
  EXPECT_EQ(c->ClipRect(), (TRect{20, 20, 25, 25}));
  c->RestoreDC(saved);
  EXPECT_EQ(c->Pixels(19, 19), clWhite);
  EXPECT_EQ(c->Pixels(20, 20), clBlue);
  EXPECT_EQ(c->Pixels(25, 25), clWhite);
  EXPECT_EQ(c->ClipRect(), (TRect{0, 0, 40, 40}));

  // Clip in device coordinates stays put when the origin moves; excluded parts stay empty.
  c->SaveDC();
  // The excluded band is device columns 0 to 29 and stays there when the origin moves to -5 below.
  c->ExcludeClipRect(TRect{0, 0, 30, 40});
  c->SetViewportOrg(-5, 0);
  c->Brush()->SetColor(clGreen);
  // Logical 0 to 45 with origin -5 maps to device -5 to 40; only device columns 30 and up may turn
  // green.
  c->FillRect(TRect{0, 0, 45, 2});
  // -1 restores the most recently saved state, which also resets the origin to (0, 0).
  c->RestoreDC(-1);
  // Column 29 is excluded, so it must not be green; the expectation accepts red or white there.
  EXPECT_EQ(c->Pixels(29, 0), clRed == c->Pixels(29, 0) ? clRed : clWhite);
  EXPECT_EQ(c->Pixels(30, 0), clGreen);
  EXPECT_EQ(c->GetViewportOrg(), (TPoint{0, 0}));
}

TEST_F(CanvasTest, AttachedToForeignPainterUsesOriginAndClip) {
  bool refused = false;
  // The canvas draws into a 50 by 50 picture with origin (10, 20) and clip {0, 0, 5, 5}; the fill
  // from -3 to 20 is cut to logical 0 to 4, device 10 to 14 and 20 to 24.
  auto img = testfixtures::PaintOnForeignPicture(50, 50, TPoint{10, 20}, TRect{0, 0, 5, 5}, [](TCanvas& cv) {
    cv.Brush()->SetColor(clRed);
    cv.FillRect(TRect{-3, -3, 20, 20});
    EXPECT_EQ(cv.Pixels(0, 0), clRed);
    // Reading a pixel outside the clip returns TColor(-1) instead of a colour.
    EXPECT_EQ(cv.Pixels(5, 5), TColor(-1));  // outside the clip
  }, &refused);
  ASSERT_TRUE(img);
  EXPECT_TRUE(refused);
  EXPECT_EQ(img->Canvas()->Pixels(10, 20), clRed);
  EXPECT_EQ(img->Canvas()->Pixels(14, 24), clRed);
  EXPECT_EQ(img->Canvas()->Pixels(15, 24), clWhite);
  EXPECT_EQ(img->Canvas()->Pixels(9, 20), clWhite);
}

TEST(FontTest, HeightFromSizeAt96Dpi) {
  TFont f;
  EXPECT_EQ(f.Name(), "MS Sans Serif");
  EXPECT_EQ(f.Height(), -11);
  // Height is minus size * 96 / 72 rounded: 8 gives 10.67, so -11; 10 gives 13.33, so -13; a
  // negative size -15 gives a positive height of 20, and Size reads back unchanged.
  struct { int size, height; } cases[] = {{8, -11}, {9, -12}, {10, -13}, {12, -16}, {-15, 20}};
  for (auto k : cases) {
    f.SetSize(k.size);
    EXPECT_EQ(f.Height(), k.height) << k.size;
    EXPECT_EQ(f.Size(), k.size);
  }
  int changes = 0;
  f.OnChange = [&](TGraphicsObject*) { ++changes; };
  f.SetStyle(fsBold | fsItalic);
  // Setting the same style again is no change, so OnChange fires once.
  f.SetStyle(fsBold | fsItalic);
  EXPECT_EQ(changes, 1);
  TFont g;
  g.Assign(f);
  EXPECT_EQ(g.Style(), fsBold | fsItalic);
  EXPECT_EQ(g.Height(), f.Height());
  // A page canvas at 254 dpi: Arial 10 is -35.
  TFont page;
  page.SetPixelsPerInch(254);
  page.SetSize(10);
  // With 254 pixels per inch, 10 * 254 / 72 = 35.28, so the height is -35.
  EXPECT_EQ(page.Height(), -35);
}

TEST(FontTest, MetricsAreWholePixelsAndFollowTheFont) {
  EnsureGuiApplication();
  // A canvas without a bitmap still measures text, which the metric checks below rely on.
  TCanvas cv;  // measures without a device
  cv.Font()->SetName("Arial");
  cv.Font()->SetHeight(-12);
  int h12 = cv.TextHeight("Ag");
  EXPECT_GE(h12, 13);
  EXPECT_LE(h12, 15);
  // Empty text has width zero.
  EXPECT_EQ(cv.TextWidth(""), 0);
  int w = cv.TextWidth("Hallo Welt");
  EXPECT_GT(w, 40);
  EXPECT_EQ(cv.TextWidth("Hallo ") + cv.TextWidth("Welt"), w);  // whole-pixel advances add up
  cv.Font()->SetStyle(fsBold);
  EXPECT_GT(cv.TextWidth("Hallo Welt"), w);
  cv.Font()->SetStyle(0);
  cv.Font()->SetHeight(-24);
  // Doubling the height must grow the text height by more than half of the 12-pixel value.
  EXPECT_GT(cv.TextHeight("Ag"), h12 * 3 / 2);
  // Courier New is fixed pitch.
  cv.Font()->SetName("Courier New");
  // In a fixed-pitch font four narrow and four wide letters take the same width.
  EXPECT_EQ(cv.TextWidth("iiii"), cv.TextWidth("WWWW"));
  // 1252 text: the euro sign and umlauts are measured as characters, not bytes of UTF-8.
  cv.Font()->SetName("Tahoma");
  EXPECT_EQ(cv.TextWidth(A("ä")), cv.TextWidthW(W("ä")));
  // The installed-font check ignores case; the second font is expected to be absent.
  EXPECT_TRUE(FontInstalled("times new roman"));
  EXPECT_FALSE(FontInstalled("Wingdings"));
}

TEST(FontTest, SymbolCodesMapToUnicode) {
  // Character codes of the symbol font map to the Unicode characters given; SymbolToWide maps a
  // whole string code by code.
  EXPECT_EQ(SymbolCharToWide(179), u'\u2265');
  EXPECT_EQ(SymbolCharToWide(163), u'\u2264');
  EXPECT_EQ(SymbolCharToWide(83), u'\u03A3');
  EXPECT_EQ(SymbolCharToWide(97), u'\u03B1');
  EXPECT_EQ(SymbolCharToWide(214), u'\u221A');
  EXPECT_EQ(SymbolCharToWide(198), u'\u2205');
  EXPECT_EQ(SymbolCharToWide(87), u'\u03A9');
  EXPECT_EQ(SymbolToWide("ab"), u"\u03B1\u03B2");
}

TEST_F(CanvasTest, TextOpaqueOrClearBackground) {
  c->Font()->SetName("Arial");
  c->Font()->SetColor(clBlack);
  c->Brush()->SetColor(clYellow);
  c->TextOut(1, 1, "i");
  // With the default solid brush the text cell is filled, so pixel (1, 1) takes the brush colour
  // even if no glyph covers it.
  EXPECT_EQ(c->Pixels(1, 1), clYellow);  // cell filled with the brush
  c->Brush()->SetColor(clWhite);
  c->FillRect(TRect{0, 0, 40, 40});
  c->Brush()->SetStyle(bsClear);
  c->TextOut(1, 1, "i");
  // With bsClear only glyph pixels change, so the cell corner keeps its white.
  EXPECT_EQ(c->Pixels(1, 1), clWhite);
  TRect ink = Ink(c, 40, 40);
  EXPECT_GT(ink.Right, 0);
}

TEST(CanvasTextTest, RotatedTextRunsUpward) {
  EnsureGuiApplication();
  TBitmap b(80, 80);
  TCanvas* cv = b.Canvas();
  cv->Brush()->SetStyle(bsClear);
  cv->Font()->SetName("Arial");
  cv->Font()->SetHeight(-14);
  // Orientation is in tenths of a degree: 900 is 90 degrees, so the text runs upward from its
  // start point.
  cv->Font()->SetOrientation(900);
  cv->TextOut(10, 75, "WWWWW");
  int minX = 80, maxX = -1, minY = 80, maxY = -1;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x)
      if (cv->Pixels(x, y) != clWhite)
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  ASSERT_GE(maxX, 0);
  // Five letters running upward make the ink more than twice as tall as wide.
  EXPECT_GT(maxY - minY, 2 * (maxX - minX));  // taller than wide
  EXPECT_LE(maxY, 75);                         // above the start point
  EXPECT_GE(minX, 10);                          // the glyphs' bottoms face right
}

TEST(CanvasTextTest, DrawTextCalcRectWordBreakAndAlignment) {
  EnsureGuiApplication();
  TCanvas cv;
  cv.Font()->SetName("Arial");
  cv.Font()->SetHeight(-12);
  int lh = cv.TextHeight("A");
  AnsiString text = "eins zwei drei vier fuenf sechs";
  int full = cv.TextWidth(text);
  TRect r{0, 0, full / 2, 0};
  // DT_CALCRECT measures without drawing: at half the text width the words wrap onto at least two
  // lines, the height is returned and written to Bottom, and Right never grows past the given
  // width.
  int h = DrawText(cv, text, r, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_GE(h, 2 * lh);
  EXPECT_EQ(r.Bottom, h);
  EXPECT_LE(r.Right, full / 2);
  TRect one{0, 0, 1000, 0};
  EXPECT_EQ(DrawText(cv, text, one, DT_CALCRECT | DT_SINGLELINE), lh);
  // On one line the measured box is one line high and exactly the full text width.
  EXPECT_EQ(one.Right, full);
  TRect lines{0, 0, 1000, 0};
  DrawText(cv, "a\r\nb\nc", lines, DT_CALCRECT);
  // Both \r\n and a lone \n break lines, giving three lines for this text.
  EXPECT_EQ(lines.Bottom, 3 * lh);
  TRect pre{0, 0, 1000, 0};
  DrawText(cv, "&Datei", pre, DT_CALCRECT);
  // An ampersand marks the next letter and is not measured, unless DT_NOPREFIX keeps it as text.
  EXPECT_EQ(pre.Right, cv.TextWidth("Datei"));
  TRect nopre{0, 0, 1000, 0};
  DrawText(cv, "&Datei", nopre, DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(nopre.Right, cv.TextWidth("&Datei"));

  // Right alignment and vertical centring put the ink at the right place.
  TBitmap b(100, 30);
  TCanvas* bc = b.Canvas();
  bc->Font()->SetName("Arial");
  bc->Font()->SetHeight(-12);
  bc->Brush()->SetStyle(bsClear);
  TRect box{0, 0, 100, 30};
  // Right alignment puts the ink near x 100, and vertical centring keeps it away from both the top
  // and the bottom of the 30-pixel box.
  DrawText(*bc, "XX", box, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  int minX = 100, minY = 30, maxY = -1;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 100; ++x)
      if (bc->Pixels(x, y) != clWhite) minX = std::min(minX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  EXPECT_GT(minX, 70);
  EXPECT_GT(minY, 5);
  EXPECT_LT(maxY, 25);
}

TEST(CanvasTextTest, EllipsisFitsTheRectangle) {
  EnsureGuiApplication();
  TBitmap b(60, 20);
  TCanvas* cv = b.Canvas();
  cv->Font()->SetName("Arial");
  cv->Brush()->SetStyle(bsClear);
  TRect r{0, 0, 60, 20};
  // DT_NOCLIP lets overlong text paint past the rectangle, so the ink limit below shows the text
  // was shortened, not clipped.
  DrawText(*cv, "Ein sehr langer Text ohne Ende", r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
  TRect ink{60, 20, -1, -1};
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x)
      if (cv->Pixels(x, y) != clWhite) ink.Right = std::max(ink.Right, x + 1);
  EXPECT_LE(ink.Right, 60);
  // Ink past x 30 shows the shortened text still fills most of the width.
  EXPECT_GT(ink.Right, 30);
}

TEST(CanvasHandleTest, GdiFunctionsOnTheHandle) {
  EnsureGuiApplication();
  TBitmap b(50, 50);
  TCanvas* cv = b.Canvas();
  HDC dc = cv->Handle();
  // A handle maps back to its canvas; a pointer that is not a canvas handle gives nullptr.
  EXPECT_EQ(TCanvas::FromHandle(dc), cv);
  EXPECT_EQ(TCanvas::FromHandle(reinterpret_cast<HDC>(&b)), nullptr);
  int s = SaveDC(dc);
  TPoint old;
  SetViewportOrgEx(dc, 5, 5, &old);
  // The clip is given in logical coordinates: 0 to 10 with origin (5, 5) is device 5 to 14, which
  // the pixel checks after RestoreDC confirm.
  IntersectClipRect(dc, 0, 0, 10, 10);
  HBRUSH red = CreateSolidBrush(clRed);
  TRect all{0, 0, 50, 50};
  FillRect(dc, &all, red);
  RestoreDC(dc, s);
  EXPECT_EQ(cv->Pixels(5, 5), clRed);
  EXPECT_EQ(cv->Pixels(14, 14), clRed);
  EXPECT_EQ(cv->Pixels(15, 15), clWhite);
  EXPECT_EQ(cv->Pixels(4, 4), clWhite);
  EXPECT_TRUE(DeleteObject(red));

  // A created font with escapement selected and put back.
  HFONT rot = CreateFont(-14, 0, 900, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 4, "Arial");
  HGDIOBJ prev = SelectObject(dc, rot);
  // Selecting a font returns the previously selected one, the canvas's own font handle.
  EXPECT_EQ(prev, cv->Font()->Handle());
  // A font still selected into a device context cannot be deleted.
  EXPECT_FALSE(DeleteObject(rot));  // still selected
  TSize sz;
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"Hallo", 5, &sz));
  // The extent height with the created font must equal the canvas's own text height.
  EXPECT_EQ(sz.cy, cv->TextHeightW(u"Hallo"));
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, 20, 45, u"Hi", 2);
  // Putting the old font back returns the created one, which can then be deleted.
  EXPECT_EQ(SelectObject(dc, prev), rot);
  EXPECT_TRUE(DeleteObject(rot));
}

TEST(CanvasShotTest, TestDrawingAsPng) {
  EnsureGuiApplication();
  TBitmap b(200, 120);
  TCanvas* cv = b.Canvas();
  cv->Brush()->SetColor(clBtnFace);
  cv->FillRect(TRect{0, 0, 200, 120});
  cv->Pen()->SetColor(clNavy);
  cv->Brush()->SetColor(clWhite);
  cv->Rectangle(5, 5, 95, 55);
  cv->Brush()->SetColor(clYellow);
  cv->Ellipse(10, 10, 50, 50);
  cv->Brush()->SetStyle(bsDiagCross);
  cv->Brush()->SetColor(clGreen);
  cv->RoundRect(55, 10, 90, 50, 10, 10);
  cv->Pen()->SetColor(clRed);
  cv->Pen()->SetWidth(3);
  cv->MoveTo(100, 10);
  cv->LineTo(190, 50);
  cv->Pen()->SetWidth(1);
  cv->Pen()->SetStyle(psDash);
  cv->MoveTo(100, 55);
  cv->LineTo(190, 55);
  cv->Pen()->SetStyle(psSolid);
  cv->Brush()->SetColor(clSkyBlue);
  cv->Polygon({TPoint{110, 60}, TPoint{150, 110}, TPoint{190, 60}});
  cv->Pie(10, 60, 50, 100, 50, 80, 30, 60);
  cv->Font()->SetName("Arial");
  cv->Font()->SetHeight(-12);
  cv->Brush()->SetStyle(bsClear);
  cv->TextOut(55, 60, A("Größe €"));
  cv->Font()->SetName("Symbol");
  cv->TextOut(55, 78, "abgd \xB3\xA3");
  cv->Font()->SetName("Times New Roman");
  cv->Font()->SetOrientation(900);
  cv->TextOut(178, 115, "Hoch");
  cv->Font()->SetOrientation(0);
  cv->DrawFocusRect(TRect{3, 3, 97, 57});
  std::string dir = testsupport::ScreenshotDir();
  // The drawing is only saved for viewing; the test checks nothing but that the PNG was written.
  EXPECT_TRUE(b.SaveToPNG(dir + "/canvas.png"));
}

}  // namespace
