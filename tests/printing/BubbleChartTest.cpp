/*
 * Checks DrawBubbleChart through a recording canvas. Each Call fills a tDruckObjectParams and runs
 * the drawing once in its constructor; the test then inspects the recorded operations and the y
 * the drawing leaves behind. RecCanvas stores every line, rectangle, circle and text with the
 * brush style of the moment, and keeps each font height set, so tests can tell bubbles from rings
 * and check that the font is put back. The last test draws onto a real bitmap and saves it as a
 * PNG.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "printing/druck_Verteilerkreis_.h"
#include "services/Utili2_text.h"
#include "tests/support/TestSupport.h"

namespace {

// One recorded call: a line goes from (a, b) to (c, d), a rect has corners (a, b) and (c, d), a
// circle has centre (a, b) and radius c, and text sits at (a, b).
struct Op {
  std::string kind;  // line, rect, circle, text
  int a = 0, b = 0, c = 0, d = 0;
  std::string text;
  // Brush style when the call was made; filled bubbles are bsSolid and guide rings are bsClear.
  TBrushStyle brush = bsSolid;
};

// Records the calls; text is 10 units per character and 20 high.
class RecCanvas : public TmyCanvas {
 public:
  std::vector<Op> ops;
  // Start value that tests expect to find again once the drawing has finished.
  int fontHeight = -35;

  int GetFontHeight() override { return fontHeight; }
  void SetFontHeight(int h) override {
    fontHeight = h;
    // Every height set, in order, so heights[0] is the first one the chart chooses.
    heights.push_back(h);
  }
  TBrushStyle GetBrushStyle() override { return brush_; }
  void SetBrushStyle(TBrushStyle s) override { brush_ = s; }
  void MoveTo(int x, int y) override { px_ = x, py_ = y; }
  // Records the segment from the last MoveTo or LineTo end, then moves on, so a polyline becomes
  // one op per segment.
  void LineTo(int x, int y) override {
    ops.push_back({"line", px_, py_, x, y, {}, brush_});
    px_ = x, py_ = y;
  }
  void Rectangle(int x1, int y1, int x2, int y2) override { ops.push_back({"rect", x1, y1, x2, y2, {}, brush_}); }
  void Circle(int cx, int cy, int r) override { ops.push_back({"circle", cx, cy, r, 0, {}, brush_}); }
  void TextOut(int x, int y, const WideString& t) override { ops.push_back({"text", x, y, 0, 0, WideToUtf8(t), brush_}); }
  // Width counts WideString units, so "Gebiet" measures 60 and "300" measures 30 in the expected
  // positions below.
  int TextWidth(const WideString& t) override { return 10 * int(t.size()); }
  int TextHeight(const WideString&) override { return 20; }

  std::vector<Op> Of(const std::string& kind) const {
    std::vector<Op> r;
    for (const Op& o : ops)
      if (o.kind == kind) r.push_back(o);
    return r;
  }
  // First text op with exactly this text, or nullptr; later duplicates are not seen.
  const Op* Text(const std::string& t) const {
    for (const Op& o : ops)
      if (o.kind == "text" && o.text == t) return &o;
    return nullptr;
  }
  std::vector<int> heights;

 private:
  TBrushStyle brush_ = bsSolid;
  int px_ = 0, py_ = 0;
};

// A call as the interpreter makes it: margins of 20 mm on a sheet 210 mm wide, y 300.
struct Call {
  RecCanvas canvas;
  tDruckObjectParams p;
  // The width between the margins is 2100 - 200 - 200 = 1700. The square's side follows the number
  // after °V as a percentage of it, so °V50 gives 850 here and °V75 gives 1275 in the screenshot
  // test.
  explicit Call(const std::vector<std::string>& lines) {
    p.canvas = &canvas;
    p.y = 300;
    p.LeftMargin = 200;
    p.RightMargin = 200;
    p.PageWidth = 2100;
    for (const auto& l : lines) p.lines.push_back(Utf8ToAnsi(l));
    DrawBubbleChart(p);
  }
};

// A header without data rows, a first line on its own, and a zero after °V must each draw nothing
// and leave y at 300.
TEST(BubbleChart, NothingWithoutDataRowsOrHeader) {
  for (const auto& lines : {std::vector<std::string>{"°V50", "Titel|A|B"}, std::vector<std::string>{"°V50"},
                            std::vector<std::string>{"°V0,x", "Titel|A", "r|1"}}) {
    Call c(lines);
    EXPECT_TRUE(c.canvas.ops.empty()) << lines[0];
    EXPECT_EQ(c.p.y, 300);
  }
}

TEST(BubbleChart, SideFromTheTextWidthAndYBelowTheSquare) {
  Call c({"°V50,was auch immer", "Titel|A|B|C", "eins|1|2|3"});
  ASSERT_FALSE(c.canvas.ops.empty());
  const Op& outline = c.canvas.ops[0];
  EXPECT_EQ(outline.kind, "rect");
  EXPECT_EQ(outline.a, 200);
  EXPECT_EQ(outline.b, 300);
  // The outline is the whole square, 850 by 850, from the left margin and the incoming y.
  EXPECT_EQ(outline.c, 200 + 850);
  EXPECT_EQ(outline.d, 300 + 850);
  EXPECT_EQ(c.p.y, 300 + 850);
  // font height 400 * s / (r * page width), put back afterwards
  ASSERT_GE(c.canvas.heights.size(), 2u);
  // There is one data row, so 10 / 1 * 40 * 850 / 2100 is about 161.9 and the first height set is
  // 162.
  EXPECT_EQ(c.canvas.heights[0], int(std::nearbyint(10.0 / 1 * 40 * 850 / 2100)));
  EXPECT_EQ(c.canvas.fontHeight, -35);
  // the layout pass gets the same y
  Call again({"°V50,was auch immer", "Titel|A|B|C", "eins|1|2|3"});
  // A second, identical call must end at the same y, so no state carries over between drawings.
  EXPECT_EQ(again.p.y, c.p.y);
}

TEST(BubbleChart, HeaderCellsWithOrWithoutTheLastBar) {
  for (const char* head : {"Titel|A|B|C", "Titel|A|B|C|"}) {
    Call c({"°V50", head, "r|1|1|1"});
    // spokes start at the centre (625, 640)
    int spokes = 0;
    // Spokes are the lines that start at the centre, x 625 = 200 + 850 / 2; the bools add as 0 or
    // 1.
    for (const Op& o : c.canvas.Of("line")) spokes += o.a == 625 && o.b == 640;
    EXPECT_EQ(spokes, 3) << head;
    for (const char* label : {"A", "B", "C"}) EXPECT_NE(c.canvas.Text(label), nullptr) << label;
    const Op* title = c.canvas.Text("Titel");
    ASSERT_NE(title, nullptr);
    // 850 / 20 is 42, so the title starts at 252; its y is 300 + round(728.6) + 10 = 1039.
    EXPECT_EQ(title->a, 200 + 850 / 20 + 10);
    EXPECT_EQ(title->b, 300 + int(std::nearbyint(850 / 7.0 * 6)) + 10);
  }
}

TEST(BubbleChart, FourSpokesUpRightDownLeft) {
  Call c({"°V50", "T|N|O|S|W", "r|1|1|1|1"});
  std::vector<std::pair<int, int>> ends;
  for (const Op& o : c.canvas.Of("line"))
    if (o.a == 625 && o.b == 640) ends.push_back({o.c - 625, o.d - 640});
  // Spoke length for the 850 side; the spokes run clockwise from the top.
  const int R = 306;
  EXPECT_EQ(ends, (std::vector<std::pair<int, int>>{{0, -R}, {R, 0}, {0, R}, {-R, 0}}));
  const Op* north = c.canvas.Text("N");
  ASSERT_NE(north, nullptr);
  EXPECT_EQ(north->a, 625 - 5);
  // The label sits 5% past the spoke end and is centred on it: x minus half its 10-unit width, y
  // minus half its 20-unit height. So trunc(-321.3) gives y 640 - 321 - 10 = 309.
  EXPECT_EQ(north->b, 640 + int(std::trunc(-R * 1.05)) - 10);
}

TEST(BubbleChart, GuideRingsEveryFiveRows) {
  for (int rows : {5, 12}) {
    std::vector<std::string> lines = {"°V50", "T|A"};
    for (int i = 0; i < rows; ++i) lines.push_back("r" + std::to_string(i) + "|1");
    Call c(lines);
    std::vector<int> rings;
    for (const Op& o : c.canvas.Of("circle"))
      if (o.a == 625 && o.b == 640 && o.brush == bsClear) rings.push_back(o.c);
    const int R = 306;
    // Five rows give only the outer ring; twelve give rings at 5/12 and 10/12 of R (128 and 255)
    // plus the outer one.
    if (rows == 5) EXPECT_EQ(rings, (std::vector<int>{R}));
    else EXPECT_EQ(rings, (std::vector<int>{int(std::nearbyint(5.0 * R / 12)), int(std::nearbyint(10.0 * R / 12)), R}));
  }
}

TEST(BubbleChart, BubbleSizesAndCellReading) {
  // one spoke pointing up; rows at R/4, R/2, 3R/4, R
  Call c({"°V50", "T|A", "null|0", "klein|10", "gross|100", "text|abc", "fehlt"});
  ASSERT_EQ(c.p.y, 300 + 850);
  const int R = 306, r = 5;
  std::vector<int> radii;
  for (const Op& o : c.canvas.Of("circle"))
    if (o.a == 625 && o.b != 640 && o.brush == bsSolid) radii.push_back(o.c);
  // With five rows the largest value's radius is trunc(306 / 5 / 2) = 30. A 0, a non-number and a
  // missing cell give 0, and 10 gives trunc(4.59) = 4.
  const int biggest = int(std::trunc(R / double(r) / 2));
  EXPECT_EQ(radii, (std::vector<int>{0, int(std::trunc(R * 0.15 / r / 2)), biggest, 0, 0}));
  // the first row is innermost
  std::vector<int> ys;
  for (const Op& o : c.canvas.Of("circle"))
    if (o.a == 625 && o.b != 640 && o.brush == bsSolid) ys.push_back(o.b);
  // Rows lie R / 5 apart going outward: the first bubble is at 640 - 61 = 579 and the fifth is on
  // the ring at 334.
  EXPECT_EQ(ys[0], 640 + int(std::trunc(-float(1.0 / r * R))));
  EXPECT_EQ(ys[4], 640 - R);
}

TEST(BubbleChart, NegativeValuesDrawNoBubble) {
  Call c({"°V50", "T|A|B", "r|-5|5"});
  int bubbles = 0;
  // x 1008 - 77 = 931 is the legend's sample-circle column (200 + 850 - 42 - 77), which is left
  // out; only the 5 draws a bubble.
  for (const Op& o : c.canvas.Of("circle")) bubbles += o.b != 640 && o.brush == bsSolid && o.a != 1008 - 850 / 11;
  EXPECT_EQ(bubbles, 1);
}

TEST(BubbleChart, LegendSumsSharesAndSampleCircles) {
  Call c({"°V50", "Gebiet|A|B", "Nord|1|0", "Süd|150|150"});
  // sums right-aligned in their column, shares of the grand total
  for (const char* t : {"Summe", "Nord", "Süd", "1", "300", "0%", "100%"}) EXPECT_NE(c.canvas.Text(t), nullptr) << t;
  // The row sums are 1 and 300 out of 301, which round to 0% and 100%; with rows of 1 and 2 the
  // shares are 33% and 67%.
  Call two({"°V50", "T|A", "a|1", "b|2"});
  EXPECT_NE(two.canvas.Text("33%"), nullptr);
  EXPECT_NE(two.canvas.Text("67%"), nullptr);
  // sample circles: a third, two thirds and all of the largest value
  for (const char* t : {"50", "100", "150"}) EXPECT_NE(c.canvas.Text(t), nullptr) << t;
  const int s = 850, R = 306, r = 2;
  std::vector<int> samples;
  for (const Op& o : c.canvas.Of("circle"))
    if (o.a == 200 + s - s / 20 - s / 11) samples.push_back(o.c);
  // The largest value is 150 with two rows, so the radii are round(306 / 2 / 2 / 3) = 26, 51, and
  // round(76.5) = 76 under round-half-to-even.
  EXPECT_EQ(samples, (std::vector<int>{int(std::nearbyint(R / 2.0 / r / 3)), int(std::nearbyint(R / 2.0 / r * 2 / 3)),
                                       int(std::nearbyint(R / 2.0 / r))}));
  // the label column is at least five letters wide; row columns split the rest
  const int x0 = 200 + s / 20, x1 = 200 + s - s / 20;
  // x0 = 242 and x1 = 1008. The label column takes the six letters of "Gebiet" plus 20, so xd =
  // 322 and each of the two row columns is 343 wide.
  const int xd = x0 + 10 * 6 + 20;  // "Gebiet"
  const Op* nord = c.canvas.Text("Nord");
  const Op* sued = c.canvas.Text("Süd");
  ASSERT_TRUE(nord && sued);
  EXPECT_EQ(nord->a, xd + 10);
  EXPECT_EQ(sued->a, xd + (x1 - xd) / 2 + 10);
  const Op* sum = c.canvas.Text("300");
  ASSERT_NE(sum, nullptr);
  // Right-aligned: the second column ends at 322 + 686 = 1008; taking away the 30 width of "300"
  // and 10 gives 968.
  EXPECT_EQ(sum->a, xd + 2 * ((x1 - xd) / 2) - 30 - 10);
}

TEST(BubbleChart, HugeCellsAreHeldInRangeAndSumsDoNotOverflow) {
  Call c({"°V50", "T|A|B", "r|99999999999|2147483647"});
  EXPECT_EQ(c.p.y, 300 + 850);
  // The first cell is held at 2147483647, so the row sum is 2 * 2147483647, which only fits in 64
  // bits.
  EXPECT_NE(c.canvas.Text(WideToUtf8(AnsiToWide(FormatInt(true, int64_t(2147483647) * 2)))), nullptr);
}

TEST(BubbleChart, Screenshot) {
  TBitmap bmp(2100, 1400);
  TCanvasOri surface(bmp.Canvas(), false);
  // 254 pixels per inch is 10 pixels per millimetre, so the 2100-pixel bitmap is the 210 mm sheet.
  surface.SetPixelsPerInch(254);
  surface.SetBrushColor(clWhite);
  surface.FillRect(TRect{0, 0, 2100, 1400});
  surface.SetFontName("Arial");
  tDruckObjectParams p;
  p.canvas = &surface;
  p.y = 100;
  p.LeftMargin = 200;
  p.RightMargin = 200;
  p.PageWidth = 2100;
  for (const char* l : {"°V75", "Region|Jan|Feb|Mär|Apr|Mai|Jun|Jul|Aug", "Nord|12|30|45|20|8|60|33|14",
                        "Mitte|40|22|15|70|35|10|5|28", "Süd|5|18|64|40|52|25|48|9"})
    p.lines.push_back(Utf8ToAnsi(l));
  DrawBubbleChart(p);
  EXPECT_EQ(p.y, 100 + 1275);
  const std::string dir = testsupport::ScreenshotDir();
  EXPECT_TRUE(bmp.SaveToPNG(dir + "/bubble_chart.png"));
}

}  // namespace
