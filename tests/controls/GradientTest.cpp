/*
 * Tests for the gradient control and two free functions. GradientColorTable turns a start colour,
 * an end colour, a shift and a rotation into a 256-entry table. BuildGradientPattern sizes a
 * bitmap for a style and fills each pixel with a table entry. The control builds that pattern from
 * its own table, rebuilds it when properties change and stretches it over its bounds when
 * painting. The fixture owns one form per test, and every control from Add is owned by it. The
 * helpers pack colours into the table's 0xRRGGBB layout so entries, pattern pixels and expected
 * colours compare directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controls/tool_GraphicGradient_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "tests/support/TestSupport.h"

namespace {

// Packs a colour the way table entries hold it: blue in bits 0-7, green in 8-15, red in 16-23. For
// example, RGB(10, 20, 30) becomes 0x0A141E. ColorToRGB runs first so system colours such as
// clBtnFace compare by their real components.
uint32_t Entry(TColor c) {
  const TColor v = ColorToRGB(c);
  return uint32_t(GetBValue(v)) | uint32_t(GetGValue(v)) << 8 | uint32_t(GetRValue(v)) << 16;
}
int RedOf(uint32_t e) { return int(e >> 16) & 0xFF; }
int GreenOf(uint32_t e) { return int(e >> 8) & 0xFF; }
int BlueOf(uint32_t e) { return int(e) & 0xFF; }

// Reads a 32-bit pixel straight from the scan line, so it only fits pf32bit bitmaps such as the
// patterns. The mask drops the top byte so the value compares equal to an Entry result.
uint32_t PixelOf(TBitmap& bmp, int x, int y) {
  return reinterpret_cast<uint32_t*>(bmp.ScanLine(y))[x] & 0xFFFFFFu;
}

constexpr TColor kS = RGB(10, 20, 30), kE = RGB(250, 120, 0);

class GradientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
  }
  void TearDown() override { delete form; }
  // The form owns each control, so the delete in TearDown frees them all. By default each control
  // is 100 x 100 at the form's corner.
  TGradient* Add(int w = 100, int h = 100) {
    auto* g = new TGradient(form);
    g->SetParent(form);
    g->SetBounds(0, 0, w, h);
    return g;
  }
  TForm* form = nullptr;
};

TEST_F(GradientTest, Defaults) {
  auto* g = Add();
  EXPECT_EQ(g->ColorBegin(), clWhite);
  EXPECT_EQ(g->ColorEnd(), clBtnFace);
  EXPECT_EQ(g->Style(), gsRadialC);
  EXPECT_EQ(g->Shift(), 0);
  EXPECT_EQ(g->Rotation(), 0);
  EXPECT_FALSE(g->Reverse());
  EXPECT_FALSE(g->UseSysColors());
  EXPECT_EQ(g->BorderColor(), clActiveBorder);
  EXPECT_EQ(g->BorderWidth(), 0);
  EXPECT_TRUE(g->ControlStyle & csOpaque);
  // A control without owner or parent still builds its default pattern: 100 x 100 with gsRadialC
  // gives a 362-pixel-wide pf32bit bitmap, the same size the pattern probes below expect for that
  // style.
  TGradient fresh(nullptr);
  EXPECT_EQ(fresh.Width(), 100);
  EXPECT_EQ(fresh.Height(), 100);
  EXPECT_EQ(fresh.Pattern()->PixelFormat(), pf32bit);
  EXPECT_EQ(fresh.Pattern()->Width(), 362);
}

// Start and end of the table for rotation, shift and reverse.
TEST_F(GradientTest, ColourTableEnds) {
  struct Case {
    int shift, rotation;
    bool reverse;
    TColor t0, t127, t255;
  };
  // A sentinel meaning "skip the middle entry" for cases where only the two ends are defined.
  const TColor mid = -1;  // not checked
  // Rotation 100 or -100 gives the same ends as reverse, running from the end colour back to the
  // start. Shift 100 or -100 pulls the whole table onto one colour.
  const Case cases[] = {
      {0, 0, false, kS, mid, kE},
      {0, 50, false, kS, kE, kS},   // a = 128: up to the end at 127, back at 255
      {0, 100, false, kE, mid, kS},
      {0, -100, false, kE, mid, kS},
      {100, 0, false, kE, kE, kE},  // start moved onto the end: plain
      {-100, 0, false, kS, kS, kS},
      {0, 0, true, kE, mid, kS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shift " << c.shift << " rotation " << c.rotation << " reverse " << c.reverse);
    auto* g = Add();
    g->SetColorBegin(kS);
    g->SetColorEnd(kE);
    g->SetShift(c.shift);
    g->SetRotation(c.rotation);
    g->SetReverse(c.reverse);
    const TGradientColors& t = g->Colors();
    EXPECT_EQ(t[0], Entry(c.t0));
    if (c.t127 != mid) {
      EXPECT_EQ(t[127], Entry(c.t127));
    }
    EXPECT_EQ(t[255], Entry(c.t255));
  }
}

// With black to white, only the red channel needs checking. Rotation 50 folds the table, so red
// must never fall over the first half and never rise over the second. It peaks at 255 at index 127
// and returns to 0 at 255.
TEST(GradientTable, RotationFiftyRisesThenFalls) {
  const TGradientColors t = GradientColorTable(clBlack, clWhite, 0, 50);
  for (int i = 1; i <= 127; ++i) EXPECT_GE(RedOf(t[size_t(i)]), RedOf(t[size_t(i - 1)])) << i;
  for (int i = 128; i <= 255; ++i) EXPECT_LE(RedOf(t[size_t(i)]), RedOf(t[size_t(i - 1)])) << i;
  EXPECT_EQ(RedOf(t[127]), 255);
  EXPECT_EQ(RedOf(t[255]), 0);
}

// Every shift and rotation keeps each component between the two colours (no overflow, no
// division by zero at the ends of the range).
TEST(GradientTable, EveryShiftAndRotationStaysBetweenTheColours) {
  // Red and green run in opposite directions and blue is equal at both ends. So every entry's blue
  // must stay exactly 17 and green must stay in [3, 200], whatever the shift and rotation.
  const TColor s = RGB(0, 200, 17), e = RGB(255, 3, 17);
  for (int shift = -100; shift <= 100; shift += 5)
    for (int rot = -100; rot <= 100; ++rot) {
      const TGradientColors t = GradientColorTable(s, e, shift, rot);
      for (uint32_t v : t) {
        // A value above 0xFFFFFF would mean a component carried into the unused top byte.
        ASSERT_LE(v, 0xFFFFFFu);
        ASSERT_GE(GreenOf(v), 3);
        ASSERT_LE(GreenOf(v), 200);
        ASSERT_EQ(BlueOf(v), 17);
      }
    }
}

// Both setters clamp to [-100, 100]. Values inside the range, such as -7, pass unchanged, and
// 1000000 shows large inputs clamp too. One control is reused, so each case also overwrites the
// last one's values.
TEST_F(GradientTest, ShiftAndRotationAreClamped) {
  auto* g = Add();
  const std::pair<int, int> cases[] = {{150, 100}, {-150, -100}, {100, 100}, {-7, -7}, {1000000, 100}};
  for (auto [in, out] : cases) {
    g->SetShift(in);
    EXPECT_EQ(g->Shift(), out) << in;
    g->SetRotation(in);
    EXPECT_EQ(g->Rotation(), out) << in;
  }
}

// Patterns over an identity table: each pixel's blue byte is its table index.
TEST(GradientPattern, SizesAndIndicesAtCornersAndCentre) {
  // With entry i equal to i, each pixel's value is its own table index, so PixelOf reads the index
  // directly.
  TGradientColors id{};
  for (int i = 0; i < 256; ++i) id[size_t(i)] = uint32_t(i);
  struct Probe {
    TGradientStyle style;
    int w, h;
    int x, y, index;
  };
  // Each probe gives the bitmap size BuildGradientPattern must choose for the style and the index
  // expected at one pixel. For example, gsRadialC is 362 x 362 with index 0 at the centre and 255
  // in the corners, while the half and quarter radials use 181 on the cut sides.
  const Probe probes[] = {
      {gsRadialC, 362, 362, 180, 180, 0},   {gsRadialC, 362, 362, 0, 0, 255},
      {gsRadialC, 362, 362, 361, 361, 255}, {gsRadialC, 362, 362, 181, 181, 0},
      {gsRadialT, 362, 181, 180, 0, 0},     {gsRadialT, 362, 181, 0, 180, 255},
      {gsRadialB, 362, 181, 180, 180, 0},   {gsRadialL, 181, 362, 0, 180, 0},
      {gsRadialR, 181, 362, 180, 181, 0},   {gsRadialTL, 181, 181, 0, 0, 0},
      {gsRadialTL, 181, 181, 180, 180, 255}, {gsRadialTR, 181, 181, 180, 0, 0},
      {gsRadialBL, 181, 181, 0, 180, 0},    {gsRadialBR, 181, 181, 180, 180, 0},
      {gsRadialBR, 181, 181, 0, 180, 180},  {gsLinearH, 256, 1, 0, 0, 0},
      {gsLinearH, 256, 1, 255, 0, 255},     {gsLinearV, 1, 256, 0, 255, 255},
      {gsReflectedH, 1, 512, 0, 255, 0},    {gsReflectedH, 1, 512, 0, 0, 255},
      {gsReflectedH, 1, 512, 0, 511, 255},  {gsReflectedV, 512, 1, 256, 0, 0},
      {gsReflectedV, 512, 1, 511, 0, 255},  {gsDiagonalLF, 128, 129, 0, 0, 0},
      {gsDiagonalLF, 128, 129, 127, 128, 255}, {gsDiagonalLB, 128, 129, 127, 0, 0},
      {gsDiagonalLB, 128, 129, 0, 128, 255}, {gsDiagonalRF, 256, 256, 0, 0, 255},
      {gsDiagonalRF, 256, 256, 255, 0, 0},  {gsDiagonalRF, 256, 256, 255, 255, 255},
      {gsDiagonalRB, 256, 256, 10, 10, 0},  {gsDiagonalRB, 256, 256, 255, 0, 255},
      {gsArrowL, 129, 256, 0, 0, 255},      {gsArrowL, 129, 256, 128, 127, 0},
      {gsArrowL, 129, 256, 0, 255, 255},    {gsArrowR, 129, 256, 128, 0, 255},
      {gsArrowR, 129, 256, 0, 127, 0},      {gsArrowU, 256, 129, 0, 0, 255},
      {gsArrowU, 256, 129, 255, 0, 255},    {gsArrowU, 256, 129, 127, 128, 0},
      {gsArrowD, 256, 129, 0, 128, 255},    {gsArrowD, 256, 129, 127, 0, 0},
      {gsDiamond, 256, 256, 0, 0, 255},     {gsDiamond, 256, 256, 255, 255, 255},
      {gsDiamond, 256, 256, 127, 127, 1},   {gsDiamond, 256, 256, 128, 128, 1},
      {gsButterfly, 256, 256, 0, 0, 128},   {gsButterfly, 256, 256, 127, 0, 255},
      {gsButterfly, 256, 256, 0, 255, 127}, {gsButterfly, 256, 256, 255, 255, 128},
      {gsRadialRect, 512, 512, 0, 0, 0},    {gsRadialRect, 512, 512, 511, 300, 0},
      {gsRadialRect, 512, 512, 255, 255, 255},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(testing::Message() << GradientStyleName(p.style) << " at " << p.x << "," << p.y);
    TBitmap bmp;
    // The bitmap is passed empty; the function sets its size itself, which is why the size is
    // asserted before any pixel is read.
    BuildGradientPattern(p.style, id, bmp);
    ASSERT_EQ(bmp.Width(), p.w);
    ASSERT_EQ(bmp.Height(), p.h);
    EXPECT_EQ(PixelOf(bmp, p.x, p.y), uint32_t(p.index));
  }
}

// At width 256 a horizontal linear pattern maps column 0 to the start and column 255 to the end.
// The first and last columns then show the exact colours at any row.
TEST_F(GradientTest, ControlShowsTheTableAtItsEdgesAndCentre) {
  auto* g = Add(256, 40);
  g->SetColorBegin(kS);
  g->SetColorEnd(kE);
  g->SetStyle(gsLinearH);
  auto bmp = testhooks::RenderToBitmap(g);
  EXPECT_EQ(ColorToRGB(bmp->Canvas()->Pixels(0, 0)), kS);
  EXPECT_EQ(ColorToRGB(bmp->Canvas()->Pixels(255, 39)), kE);

  // At the pattern's own size: centre T[0], corners T[255].
  form->SetBounds(0, 0, 500, 500);
  // At 362 x 362 the control matches the radial pattern's own size, so nothing is stretched and
  // the centre and corners show the exact table ends.
  g->SetBounds(0, 0, 362, 362);
  g->SetStyle(gsRadialC);
  bmp = testhooks::RenderToBitmap(g);
  EXPECT_EQ(ColorToRGB(bmp->Canvas()->Pixels(180, 180)), kS);
  for (auto [x, y] : {std::pair{0, 0}, {361, 0}, {0, 361}, {361, 361}})
    EXPECT_EQ(ColorToRGB(bmp->Canvas()->Pixels(x, y)), kE) << x << "," << y;

  // Stretched smaller: centre at the start, corners close to the end.
  g->SetBounds(0, 0, 100, 100);
  // Reversed and shrunk to 100 x 100, the centre takes the end colour. The corners are blended by
  // the downscale, so they only have to land within 3 of the start colour per channel.
  g->SetReverse(true);
  bmp = testhooks::RenderToBitmap(g);
  EXPECT_EQ(ColorToRGB(bmp->Canvas()->Pixels(50, 50)), kE);
  for (auto [x, y] : {std::pair{0, 0}, {99, 0}, {0, 99}, {99, 99}}) {
    const TColor c = ColorToRGB(bmp->Canvas()->Pixels(x, y));
    EXPECT_NEAR(GetRValue(c), GetRValue(kS), 3) << x << "," << y;
    EXPECT_NEAR(GetGValue(c), GetGValue(kS), 3) << x << "," << y;
  }
}

// With start and end both red, any non-red pixel comes from the frame. A width of 3 on 40 x 30
// covers columns 0-2 and 37-39 and rows 0-2 and 27-29, leaving (3,3) to (36,26) red.
TEST_F(GradientTest, BorderFramesThePattern) {
  auto* g = Add(40, 30);
  g->SetColorBegin(clRed);
  g->SetColorEnd(clRed);
  g->SetBorderColor(clBlue);
  g->SetBorderWidth(3);
  auto bmp = testhooks::RenderToBitmap(g);
  TCanvas* c = bmp->Canvas();
  for (auto [x, y] : {std::pair{0, 0}, {2, 2}, {39, 29}, {37, 15}}) EXPECT_EQ(ColorToRGB(c->Pixels(x, y)), clBlue) << x << "," << y;
  for (auto [x, y] : {std::pair{3, 3}, {36, 26}, {20, 15}}) EXPECT_EQ(ColorToRGB(c->Pixels(x, y)), clRed) << x << "," << y;
  // A negative width is clamped to 0.
  g->SetBorderWidth(-5);
  EXPECT_EQ(g->BorderWidth(), 0);
}

// Sizes of nothing or one pixel, and frames wider than the control, paint without fault.
TEST_F(GradientTest, DegenerateSizesPaint) {
  // The sizes include zero widths and heights, and borders of 1 and 5 that are as wide as or wider
  // than the control. Every style is tried with each size and border.
  const std::pair<int, int> sizes[] = {{1, 1}, {0, 10}, {10, 0}, {0, 0}, {2, 0}, {1, 1}};
  for (int style = 0; style < kGradientStyleCount; ++style)
    for (auto [w, h] : sizes)
      for (int border : {0, 1, 5}) {
        auto* g = Add(w, h);
        g->SetStyle(TGradientStyle(style));
        g->SetBorderWidth(border);
        auto bmp = testhooks::RenderToBitmap(g);
        ASSERT_TRUE(bmp);
        // Only a 1 x 1 control with no border, in a non-custom style, is checked to have painted a
        // pixel value other than TColor(-1).
        if (w == 1 && h == 1 && border == 0 && style != gsCustom) {
          EXPECT_NE(bmp->Canvas()->Pixels(0, 0), TColor(-1));
        }
        // Each control is deleted before the next so the form does not gather every combination as
        // children.
        delete g;
      }
}

TEST_F(GradientTest, CustomStyle) {
  auto* g = Add(10, 10);
  g->SetColorBegin(clRed);
  g->SetColorEnd(clBlue);
  g->SetShift(50);
  g->SetStyle(gsCustom);
  // Without a handler: a 2 x 2 blend of the (shifted) start and the end colour.
  TBitmap* p = g->Pattern();
  ASSERT_EQ(p->Width(), 2);
  ASSERT_EQ(p->Height(), 2);
  // Shift 50 moves the start halfway toward the end. Red becomes 255 - MulDiv(255, 50, 100) = 255
  // - 128 = 127, and blue becomes 0 + 128. That gives RGB(127, 0, 128).
  const uint32_t s = Entry(RGB(127, 0, 128)), e = Entry(clBlue);  // MulDiv rounds half away from 0
  // The default custom pattern is a 2 x 2 checkerboard: shifted start on the main diagonal, end
  // colour on the other.
  EXPECT_EQ(PixelOf(*p, 0, 0), s);
  EXPECT_EQ(PixelOf(*p, 1, 1), s);
  EXPECT_EQ(PixelOf(*p, 1, 0), e);
  EXPECT_EQ(PixelOf(*p, 0, 1), e);

  int calls = 0;
  // The handler gets the control's table, whose last entry is the end colour, and may resize the
  // bitmap. A 1 x 1 lime pattern stretched over 10 x 10 paints every pixel lime.
  g->OnCustom = [&](TObject* sender, const TGradientColors& colors, TBitmap* bmp) {
    ++calls;
    EXPECT_EQ(sender, g);
    EXPECT_EQ(colors[255], Entry(clBlue));
    bmp->SetSize(1, 1);
    bmp->Canvas()->SetPixels(0, 0, clLime);
  };
  // Assigning OnCustom alone does not rebuild; RebuildPattern calls the handler once.
  g->RebuildPattern();
  EXPECT_EQ(calls, 1);
  auto shot = testhooks::RenderToBitmap(g);
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(5, 5)), clLime);
}

// OnCustom counts rebuilds. BeginUpdate nests, so three changes inside two BeginUpdate calls only
// mark UpdatePending, and the outer EndUpdate rebuilds once. The extra EndUpdate leaves the lock
// at zero, so the next SetShift rebuilds at once. SetLoading defers in the same way, and setters
// given their current values rebuild nothing.
TEST_F(GradientTest, UpdatesAndLoadingRebuildOnce) {
  auto* g = Add();
  int builds = 0;
  g->OnCustom = [&](TObject*, const TGradientColors&, TBitmap*) { ++builds; };
  g->SetStyle(gsCustom);
  ASSERT_EQ(builds, 1);
  g->BeginUpdate();
  g->BeginUpdate();
  g->SetColorBegin(clRed);
  g->SetColorEnd(clBlue);
  g->SetRotation(20);
  g->EndUpdate();
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(g->UpdatePending());
  g->EndUpdate();
  EXPECT_EQ(builds, 2);
  EXPECT_FALSE(g->UpdatePending());
  g->EndUpdate();  // unbalanced: no lock below zero
  g->SetShift(3);
  EXPECT_EQ(builds, 3);

  g->SetLoading(true);
  g->SetShift(4);
  g->SetReverse(true);
  EXPECT_EQ(builds, 3);
  g->SetLoading(false);
  EXPECT_EQ(builds, 4);
  // Writers that do not change anything rebuild nothing.
  g->SetShift(4);
  g->SetStyle(gsCustom);
  g->SetColorBegin(clRed);
  EXPECT_EQ(builds, 4);
}

// A colour counts as stored only when it differs from its default (clWhite for the start,
// clBtnFace for the end). With UseSysColors on, neither colour is stored.
TEST_F(GradientTest, StoredColours) {
  auto* g = Add();
  EXPECT_FALSE(g->ColorBeginStored());
  EXPECT_FALSE(g->ColorEndStored());
  g->SetColorEnd(clRed);
  EXPECT_TRUE(g->ColorEndStored());
  g->SetColorEnd(clBtnFace);
  EXPECT_FALSE(g->ColorEndStored());
  g->SetColorBegin(clYellow);
  g->SetColorEnd(clRed);
  g->SetUseSysColors(true);
  EXPECT_FALSE(g->ColorBeginStored());
  EXPECT_FALSE(g->ColorEndStored());
}

// The count is reset after switching to gsCustom so only rebuilds caused by the system colours are
// counted. Turning UseSysColors on takes both caption colours in a single rebuild.
TEST_F(GradientTest, SystemColours) {
  auto* g = Add();
  int builds = 0;
  g->OnCustom = [&](TObject*, const TGradientColors&, TBitmap*) { ++builds; };
  g->SetStyle(gsCustom);
  builds = 0;
  g->SetUseSysColors(true);
  EXPECT_TRUE(g->UseSysColors());
  EXPECT_EQ(g->ColorBegin(), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(g->ColorEnd(), GetSysColor(COLOR_GRADIENTACTIVECAPTION));
  EXPECT_EQ(builds, 1);

  // A settings change takes the colours again; with the same colours nothing changes.
  g->BeginUpdate();
  // The settings change re-reads the system colours under the update lock. Because they are
  // unchanged, EndUpdate rebuilds nothing.
  g->Perform(WM_SETTINGCHANGE);
  EXPECT_TRUE(g->UseSysColors());
  g->EndUpdate();
  EXPECT_EQ(builds, 1);

  // Setting a colour by hand turns UseSysColors off, so later settings changes leave it alone.
  g->SetColorBegin(clRed);
  EXPECT_FALSE(g->UseSysColors());
  g->Perform(WM_SETTINGCHANGE);
  EXPECT_EQ(g->ColorBegin(), clRed);
  // Switched on again: the system colours come back in one rebuild.
  builds = 0;
  g->SetUseSysColors(true);
  EXPECT_EQ(g->ColorBegin(), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(builds, 1);
}

TEST_F(GradientTest, SheetOfAllStyles) {
  // The form holds a 5-column grid of 130 x 120 cells, each with a 120 x 90 gradient and a label
  // under it. For example, style 7 lands in column 2, row 1, at left 270 and top 130.
  form->SetBounds(0, 0, 5 * 130 + 20, 5 * 120 + 50);
  form->SetColor(clWhite);
  for (int i = 0; i < kGradientStyleCount; ++i) {
    const int col = i % 5, row = i / 5;
    auto* g = new TGradient(form);
    g->SetParent(form);
    g->SetBounds(10 + col * 130, 10 + row * 120, 120, 90);
    g->SetColorBegin(RGB(255, 255, 255));
    g->SetColorEnd(RGB(0, 57, 97));
    g->SetBorderWidth(1);
    g->SetBorderColor(clBlack);
    g->SetStyle(TGradientStyle(i));
    auto* l = new TLabel(form);
    l->SetParent(form);
    l->SetBounds(10 + col * 130, 10 + row * 120 + 92, 120, 16);
    l->SetCaption(GradientStyleName(TGradientStyle(i)));
  }
  EXPECT_TRUE(testhooks::RenderToPNG(form, testsupport::ScreenshotDir() + "/gradient_styles.png"));
}

}  // namespace
