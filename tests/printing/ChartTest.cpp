/*
 * Tests tDiagramm from the parsing of chart definition lines, through automatic axis ranges, to
 * drawing and legend layout, plus screenshots on a real bitmap. MakeChart is the common path:
 * SetChart comes first, then each line becomes either a point for AddPoint or a definition for
 * ParseChartLine, with OnInfo messages collected when asked. Range tests call AutoRange before
 * reading the axes. Drawing tests call DrawChart on a RecCanvas, which records each call with the
 * pen and brush of that moment, so series are found by colour. Colours written as #RRGGBB arrive
 * as TColor with red in the low byte, so #0000FF is drawn as 0xFF0000.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "printing/druck_Diagramm_.h"
#include "tests/support/TestSupport.h"

namespace {

// One recorded call with the pen and brush in force. A line runs from (x1, y1) to (x2, y2), and a
// rect has those corners. A circle has centre (x1, y1) and radius x2. A poly keeps only its first
// two points, and text sits at (x1, y1).
struct Op {
  std::string kind;  // line, rect, circle, poly, text, mtext
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string text;
  TColor pen = 0;
  TPenStyle penStyle = psSolid;
  int penWidth = 1;
  TColor brush = 0;
  TBrushStyle brushStyle = bsSolid;
};

// A surface that records its drawing calls with the pen and brush of the moment. Text is
// charW units per character and charH high.
class RecCanvas : public TmyCanvas {
 public:
  // Set charW to 0 to make every label zero wide, so the plot's inner width equals the box.
  int charW = 10, charH = 20;
  std::vector<Op> ops;

  int GetFontSize() override { return fontSize_; }
  void SetFontSize(int s) override { fontSize_ = s; }
  TColor GetPenColor() override { return pen_; }
  void SetPenColor(TColor c) override { pen_ = c; }
  TPenStyle GetPenStyle() override { return penStyle_; }
  void SetPenStyle(TPenStyle s) override { penStyle_ = s; }
  int GetPenWidth() override { return penWidth_; }
  void SetPenWidth(int w) override { penWidth_ = w; }
  TColor GetBrushColor() override { return brush_; }
  void SetBrushColor(TColor c) override { brush_ = c; }
  TBrushStyle GetBrushStyle() override { return brushStyle_; }
  void SetBrushStyle(TBrushStyle s) override { brushStyle_ = s; }
  // Pen and brush objects map onto the same fields as the single-value setters, so saving and
  // restoring through either route ends in the same recorded state.
  void GetPen(TPen& p) override {
    p.SetColor(pen_);
    p.SetStyle(penStyle_);
    p.SetWidth(penWidth_);
  }
  void SetPen(const TPen& p) override {
    pen_ = p.Color();
    penStyle_ = p.Style();
    penWidth_ = p.Width();
  }
  void GetBrush(TBrush& b) override {
    b.SetColor(brush_);
    b.SetStyle(brushStyle_);
  }
  void SetBrush(const TBrush& b) override {
    brush_ = b.Color();
    brushStyle_ = b.Style();
  }

  void MoveTo(int x, int y) override { px_ = x, py_ = y; }
  void LineTo(int x, int y) override {
    Add("line", px_, py_, x, y);
    px_ = x, py_ = y;
  }
  void Rectangle(int x1, int y1, int x2, int y2) override { Add("rect", x1, y1, x2, y2); }
  void Circle(int cx, int cy, int r) override { Add("circle", cx, cy, r, 0); }
  // Only the first two points are kept; MarkerShapes tells shape 2 from shape 3 by their vertical
  // distance.
  void Polygon(const std::vector<TPoint>& pts) override { Add("poly", pts[0].X, pts[0].Y, pts[1].X, pts[1].Y); }
  void TextOut(int x, int y, const WideString& t) override { Add("text", x, y, 0, 0, WideToUtf8(t)); }
  void MarkupTextOut(int x, int y, const WideString& t) override { Add("mtext", x, y, 0, 0, WideToUtf8(t)); }
  int TextWidth(const WideString& t) override { return charW * int(t.size()); }
  // Markup text is measured by its raw length, markup included, the same way as plain text.
  int MarkupTextWidth(const WideString& t) override { return charW * int(t.size()); }
  int TextHeight(const WideString&) override { return charH; }

  std::vector<Op> Of(const std::string& kind) const {
    std::vector<Op> r;
    for (const Op& o : ops)
      if (o.kind == kind) r.push_back(o);
    return r;
  }
  // Solid rects of one fill colour, in drawing order: this is how tests find a series' columns or
  // markers.
  std::vector<Op> RectsFilled(TColor c) const {
    std::vector<Op> r;
    for (const Op& o : ops)
      if (o.kind == "rect" && o.brush == c && o.brushStyle == bsSolid) r.push_back(o);
    return r;
  }
  // First plain or markup text with exactly this text, or nullptr.
  const Op* Text(const std::string& t) const {
    for (const Op& o : ops)
      if ((o.kind == "text" || o.kind == "mtext") && o.text == t) return &o;
    return nullptr;
  }

 private:
  void Add(const char* k, int a, int b, int c, int d, std::string t = {}) {
    // Copies the current pen and brush into the op, so later state changes do not alter earlier
    // records.
    ops.push_back({k, a, b, c, d, std::move(t), pen_, penStyle_, penWidth_, brush_, brushStyle_});
  }
  // Start state: a black pen of width 1 and a white solid brush.
  int fontSize_ = 10;
  TColor pen_ = clBlack;
  TPenStyle penStyle_ = psSolid;
  int penWidth_ = 1;
  TColor brush_ = clWhite;
  TBrushStyle brushStyle_ = bsSolid;
  int px_ = 0, py_ = 0;
};

// A chart from definition lines and "x|y" data lines, as the interpreter feeds it.
std::unique_ptr<tDiagramm> MakeChart(int type, const std::vector<std::string>& lines, std::vector<std::string>* infos = nullptr) {
  auto d = std::make_unique<tDiagramm>();
  // infos is captured by value; with nullptr the messages are dropped.
  d->OnInfo = [infos](const WideString& t) {
    if (infos) infos->push_back(WideToUtf8(t));
  };
  // The last three arguments set Kopfzeile, hliniex and hliniey, as SetChartRemovesSeries shows;
  // here the header is empty and both flags are off.
  d->SetChart(type, u"", false, false);
  for (const std::string& l : lines) {
    size_t bar = l.find('|');
    // A line is a point only if it has a bar and starts with a digit or '-'. So "Ntext:...", "N",
    // "y" and "Xvon:..." go to ParseChartLine, while "1|10" becomes x 1, y 10.
    if (bar != std::string::npos && !l.empty() && (std::isdigit(static_cast<unsigned char>(l[0])) || l[0] == '-'))
      d->AddPoint(std::stod(l.substr(0, bar)), std::stod(l.substr(bar + 1)));
    else
      d->ParseChartLine(Utf8ToWide(l));
  }
  return d;
}

// ---- parsing ----

TEST(ChartParse, SeriesWithOnlyANameAndAutomaticRanges) {
  // Without further keys a series gets colour 255, Typ 0 and the first Y axis.
  auto d = MakeChart(1, {"Ntext:Umsatz", "1|10", "2|20", "3|15"});
  ASSERT_EQ(d->dat.Count(), 1);
  const tDatenreihe& s = *d->dat.Items(0);
  EXPECT_EQ(s.Text, u"Umsatz");
  EXPECT_EQ(s.Farbe, TColor(255));
  EXPECT_EQ(s.Typ, 0);
  EXPECT_FALSE(s.aufAchseY2);
  EXPECT_EQ(s.Punkte.size(), 3u);
  d->AutoRange();
  EXPECT_DOUBLE_EQ(d->Xachse.von, 1);
  EXPECT_DOUBLE_EQ(d->Xachse.bis, 3);
  // The X step is the span divided by the point count: (3 - 1) / 3 points.
  EXPECT_DOUBLE_EQ(d->Xachse.step, 2.0 / 3);
  EXPECT_DOUBLE_EQ(d->Yachse.von, 10);
  EXPECT_DOUBLE_EQ(d->Yachse.bis, 20);
  EXPECT_DOUBLE_EQ(d->Yachse.step, 2);
}

TEST(ChartParse, AxisAndSeriesKeys) {
  // Keys accept a decimal comma, a space after the axis letter, and a blank and plus sign before
  // the number; typ 3 on the X axis selects at_datumTMY.
  auto d = MakeChart(4, {"Xvon:1,5|bis: +10|step:0.5|text:Jahr|typ:3", "Y von:-2|bis:8", "c typ:4|text:egal",
                         "Ntext:A|typ:2|nach:2|farbe:#00FF00|size:3|mtyp:1|schatten:1", "Ntext:B|farbe:clNavy",
                         "Qirgendwas", "Ntext:°(colfett B°(col-fett"});
  EXPECT_DOUBLE_EQ(d->Xachse.von, 1.5);
  EXPECT_DOUBLE_EQ(d->Xachse.bis, 10);
  EXPECT_DOUBLE_EQ(d->Xachse.step, 0.5);
  EXPECT_EQ(d->Xachse.Text, u"Jahr");
  EXPECT_EQ(d->Xachse.WertFormat, at_datumTMY);
  EXPECT_DOUBLE_EQ(d->Yachse.von, -2);
  EXPECT_DOUBLE_EQ(d->Yachse.bis, 8);
  // "Y von" sets the first axis; only a lower-case y line, as in later tests, enables the second.
  EXPECT_FALSE(d->Yachse2.Enabled);
  // The "c" and "Q" lines add no series; the three series are A, B and the one named with °(
  // sequences.
  ASSERT_EQ(d->dat.Count(), 3);
  const tDatenreihe& a = *d->dat.Items(0);
  EXPECT_EQ(a.Typ, 2);
  EXPECT_EQ(a.WertNachkomma, 2);
  // #00FF00 reads the same in either byte order, so it stays 0x00FF00.
  EXPECT_EQ(a.Farbe, TColor(0x00FF00));
  EXPECT_EQ(a.MarkerSize, 3);
  EXPECT_EQ(a.MarkerTyp, 1);
  EXPECT_TRUE(a.Schatten);
  EXPECT_EQ(d->dat.Items(1)->Farbe, TColor(0x800000));
  // These are the defaults when mtyp and schatten are absent: MarkerTyp -1 and no Schatten.
  EXPECT_EQ(d->dat.Items(1)->MarkerTyp, -1);
  EXPECT_FALSE(d->dat.Items(1)->Schatten);
  EXPECT_EQ(d->dat.Items(2)->Farbe, TColor(0x8000));  // third series without "farbe"
}

TEST(ChartParse, TwelveSeriesTakeTheElevenColoursThenBlack) {
  std::vector<std::string> lines;
  for (int i = 0; i < 12; ++i) lines.push_back("Ntext:S" + std::to_string(i));
  auto d = MakeChart(2, lines);
  // Default colours by series index; the twelfth series finds none left and gets 0.
  const TColor want[] = {255, 0xFF0000, 0x8000, 0xFF00FF, 0xFFFF, 0x800000, 65280, 0xFFFF00, 128, 0x800080, 32896, 0};
  ASSERT_EQ(d->dat.Count(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(d->dat.Items(i)->Farbe, want[i]) << i;
}

TEST(ChartParse, SecondAxisLineMakesLaterSeriesItsOwn) {
  auto d = MakeChart(4, {"Ntext:links", "yvon:0|bis:100|text:Prozent", "Ntext:rechts"});
  EXPECT_TRUE(d->Yachse2.Enabled);
  EXPECT_DOUBLE_EQ(d->Yachse2.bis, 100);
  // A series takes the axis state current when its line is read: links came before the y line,
  // rechts after it.
  EXPECT_FALSE(d->dat.Items(0)->aufAchseY2);
  EXPECT_TRUE(d->dat.Items(1)->aufAchseY2);
}

TEST(ChartParse, PointsBeforeTheFirstSeriesAreDroppedWithOneMessageEach) {
  std::vector<std::string> infos;
  auto d = MakeChart(1, {"1|2", "3|4", "Ntext:A", "5|6"}, &infos);
  // Each dropped point raises its own message; the point after Ntext:A is kept.
  EXPECT_EQ(infos, (std::vector<std::string>{"Keine Datenreihe vorhanden!", "Keine Datenreihe vorhanden!"}));
  ASSERT_EQ(d->dat.Count(), 1);
  EXPECT_EQ(d->dat.Items(0)->Punkte.size(), 1u);
}

TEST(ChartParse, SetChartRemovesSeries) {
  auto d = MakeChart(1, {"Ntext:A", "1|1"});
  d->SetChart(5, u"Neu", true, false);
  EXPECT_EQ(d->dat.Count(), 0);
  EXPECT_EQ(d->typ, 5);
  EXPECT_EQ(d->Kopfzeile, u"Neu");
  EXPECT_TRUE(d->hliniex);
  EXPECT_FALSE(d->hliniey);
  std::vector<std::string> infos;
  d->OnInfo = [&](const WideString& t) { infos.push_back(WideToUtf8(t)); };
  // SetChart cleared the current series too, so AddPoint has no series to add to and reports once.
  d->AddPoint(1, 1);  // the old current series is gone with the others
  EXPECT_EQ(infos.size(), 1u);
}

// ---- automatic ranges ----

TEST(ChartRange, Cases) {
  struct Case {
    const char* name;
    int type;
    std::vector<std::string> lines;
    double xvon, xbis, yvon, ybis, ystep;
  };
  // "N" on its own starts an unnamed series. In the stacked case the positive values add to 5 + 4
  // = 9 and the negative ones to -3 + -2 = -5, which become bis and von.
  const Case cases[] = {
      {"negative values keep a low von", 1, {"N", "1|-3", "2|7"}, 1, 2, -3, 7, 2},
      {"a small negative von becomes -step", 1, {"N", "1|-1", "2|7"}, 1, 2, -2, 7, 2},
      {"equal y values get bis + 1", 1, {"N", "1|5", "2|5"}, 1, 2, 5, 6, 1},
      {"one x only keeps a width", 1, {"N", "4|5", "4|9"}, 4, 5, 5, 9, 2},
      {"no points at all", 1, {"N"}, 0, 1, 0, 1, 1},
      {"large range", 2, {"N", "0|0", "10|1234"}, 0, 10, 0, 1234, 150},
      {"stacked sums", 5, {"N", "1|5", "2|-3", "N", "1|4", "2|-2"}, 1, 2, -5, 9, 2},
      {"stacked without series", 6, {}, 0, 1, 0, 1, 1},
  };
  for (const Case& c : cases) {
    auto d = MakeChart(c.type, c.lines);
    d->AutoRange();
    EXPECT_DOUBLE_EQ(d->Xachse.von, c.xvon) << c.name;
    EXPECT_DOUBLE_EQ(d->Xachse.bis, c.xbis) << c.name;
    EXPECT_DOUBLE_EQ(d->Yachse.von, c.yvon) << c.name;
    EXPECT_DOUBLE_EQ(d->Yachse.bis, c.ybis) << c.name;
    EXPECT_DOUBLE_EQ(d->Yachse.step, c.ystep) << c.name;
  }
}

TEST(ChartRange, XStepFromTheLongestSeriesLimitedToTen) {
  std::vector<std::string> lines = {"N"};
  for (int i = 0; i < 40; ++i) lines.push_back(std::to_string(i) + "|1");
  auto d = MakeChart(2, lines);
  d->AutoRange();
  // Forty points run from 0 to 39; the divisor is capped at 10, giving 3.9 rather than 39 / 40.
  EXPECT_DOUBLE_EQ(d->Xachse.step, 39.0 / 10);
}

TEST(ChartRange, ExplicitRangesStay) {
  auto d = MakeChart(1, {"Xvon:0|bis:10", "Yvon:-5|bis:5|step:1", "N", "3|100"});
  d->AutoRange();
  EXPECT_DOUBLE_EQ(d->Xachse.bis, 10);
  EXPECT_DOUBLE_EQ(d->Xachse.step, 0);  // only an automatic X range gets a step
  // The given Y von, bis and step stay, although the point 100 lies outside them.
  EXPECT_DOUBLE_EQ(d->Yachse.von, -5);
  EXPECT_DOUBLE_EQ(d->Yachse.step, 1);
}

TEST(ChartRange, SecondAxisScaleValues) {
  struct Case {
    std::vector<std::string> lines;
    double von, bis, step;
  };
  // "y" comes before the series, so it alone enables the second axis and every point lands on that
  // axis.
  const Case cases[] = {
      {{"y", "N", "1|3", "2|40"}, 5, 50, 5},
      {{"y", "N", "1|-3", "2|40"}, -5, 50, 5},
      {{"y", "N", "1|-1", "2|40"}, -5, 50, 5},  // -2 lies above -step
      {{"y", "N", "1|0", "2|0"}, 0, 2, 2},      // 0 ... 1 rounded
      {{"y", "N", "1|7", "2|7"}, 0, 10, 2},     // 0 ... 7
      {{"y", "N", "1|3", "2|4"}, 0, 5, 2},      // both ends on 5: no empty range
  };
  for (const Case& c : cases) {
    auto d = MakeChart(2, c.lines);
    d->AutoRange();
    // c.lines[2] is the first point, which names the case in a failure.
    EXPECT_DOUBLE_EQ(d->Yachse2.von, c.von) << c.lines[2];
    EXPECT_DOUBLE_EQ(d->Yachse2.bis, c.bis) << c.lines[2];
    EXPECT_DOUBLE_EQ(d->Yachse2.step, c.step) << c.lines[2];
  }
}

TEST(ChartRange, SecondAxisSeriesDoNotWidenTheYAxis) {
  for (int type : {2, 5}) {
    auto d = MakeChart(type, {"Ntext:a", "1|5", "2|10", "yvon:0|bis:100", "Ntext:b", "1|80", "2|95"});
    d->AutoRange();
    // Only series a (5 and 10) counts for Y and X; b's 80 and 95 belong to the second axis, also
    // in stacked type 5.
    EXPECT_DOUBLE_EQ(d->Yachse.bis, 10) << type;
    EXPECT_DOUBLE_EQ(d->Xachse.bis, 2) << type;
  }
}

TEST(ChartRange, HugeValuesDoNotFail) {
  auto d = MakeChart(1, {"y", "N", "1|1e12", "2|3e12"});
  EXPECT_NO_THROW(d->AutoRange());
  // 1e12 and 3e12 on the second axis: AutoRange and DrawChart must not throw, and von must stay
  // below bis.
  EXPECT_LT(d->Yachse2.von, d->Yachse2.bis);
  RecCanvas c;
  EXPECT_NO_THROW(d->DrawChart(c, TRect{0, 0, 1000, 800}));
}

// ---- drawing ----

TEST(ChartDraw, ZeroLineWhenTheRangeSpansZero) {
  for (bool spans : {true, false}) {
    auto d = MakeChart(2, {"Xtext:", "N", "1|-5", "2|5"});
    // Y from 1 to 9 leaves zero outside the range.
    if (!spans) d->Yachse.von = 1, d->Yachse.bis = 9, d->Yachse.step = 2;
    RecCanvas c;
    d->DrawChart(c, TRect{0, 0, 1000, 800});
    int horizontal = 0;
    for (const Op& o : c.Of("line"))
      if (o.y1 == o.y2 && o.pen == clBlack && o.penStyle == psSolid && o.x2 - o.x1 > 500) ++horizontal;
    EXPECT_EQ(horizontal, spans ? 2 : 1);
  }
}

TEST(ChartDraw, MarkerHalfSizeAndShadowFromTheInnerWidth) {
  // One point in the middle with marker type 0 and Schatten in #0000FF, so the marker is filled
  // 0xFF0000 and the shadow 0x808080.
  auto d = MakeChart(1, {"Xvon:0|bis:10|step:5", "Yvon:0|bis:10|step:5", "Ntext:|mtyp:0|schatten:1|farbe:#0000FF", "5|5"});
  RecCanvas c;
  c.charW = 0;  // no label widths: the inner width is the box width
  d->DrawChart(c, TRect{0, 0, 1000, 800});
  std::vector<Op> grey = c.RectsFilled(0x808080), own = c.RectsFilled(0xFF0000);
  ASSERT_EQ(grey.size(), 1u);
  ASSERT_EQ(own.size(), 1u);
  // The square marker is 20 wide, a half-size of 10, and the shadow is offset by 5 in both
  // directions.
  EXPECT_EQ(own[0].x2 - own[0].x1, 20);
  EXPECT_EQ(own[0].y2 - own[0].y1, 20);
  EXPECT_EQ(grey[0].x1 - own[0].x1, 5);
  EXPECT_EQ(grey[0].y1 - own[0].y1, 5);
  EXPECT_EQ(own[0].pen, clBlack);
  // The marker outline uses a black pen of width 3.
  EXPECT_EQ(own[0].penWidth, 3);
  // the shadow comes first
  EXPECT_LT(std::find_if(c.ops.begin(), c.ops.end(), [](const Op& o) { return o.brush == 0x808080 && o.kind == "rect"; }),
            std::find_if(c.ops.begin(), c.ops.end(), [](const Op& o) { return o.brush == 0xFF0000 && o.kind == "rect"; }));
}

TEST(ChartDraw, MarkerShapes) {
  struct Case {
    int mtyp;
    const char* kind;
  };
  // mtyp 1 is a circle and 2 and 3 are polygons, while -1 and 7 draw no marker; kind is empty
  // where none is expected.
  for (Case k : {Case{1, "circle"}, Case{2, "poly"}, Case{3, "poly"}, Case{-1, ""}, Case{7, ""}}) {
    auto d = MakeChart(1, {"Xvon:0|bis:10|step:5", "Yvon:0|bis:10|step:5",
                           "Ntext:a|farbe:#0000FF|mtyp:" + std::to_string(k.mtyp), "5|5"});
    RecCanvas c;
    c.charW = 0;
    d->DrawChart(c, TRect{0, 0, 1000, 800});
    int count = 0;
    for (const Op& o : c.ops)
      if ((o.kind == "circle" || o.kind == "poly") && o.brush == 0xFF0000) {
        ++count;
        EXPECT_EQ(o.kind, k.kind);
        if (o.kind == "circle") {
          // A circle stores its radius in x2.
          EXPECT_EQ(o.x2, 10);  // radius
        }
        if (k.mtyp == 2) {
          EXPECT_EQ(o.y2 - o.y1, 10);  // (x, y-d) to (x+d, y)
        }
        if (k.mtyp == 3) {
          EXPECT_EQ(o.y2 - o.y1, 20);  // (x, y-d) to (x+d, y+d)
        }
      }
    // *k.kind is the first character, so an empty kind expects no marker at all.
    EXPECT_EQ(count, *k.kind ? 1 : 0) << k.mtyp;
  }
}

TEST(ChartDraw, SecondAxisSeriesIsALineEvenInAColumnChart) {
  // #FF0000 fills as 0x0000FF; the y line puts Anteil on the second axis.
  auto d = MakeChart(4, {"Yvon:0|bis:30|step:5", "Ntext:Umsatz|farbe:#FF0000", "1|10", "2|20", "yvon:0|bis:100",
                         "Ntext:Anteil|farbe:#00FF00",
                         "1|50", "2|80"});
  RecCanvas c;
  d->DrawChart(c, TRect{0, 0, 2000, 1200});
  EXPECT_EQ(c.RectsFilled(0x0000FF).size(), 2u);   // columns of the first series
  EXPECT_EQ(c.RectsFilled(0x00FF00).size(), 0u);
  int lines = 0;
  for (const Op& o : c.Of("line"))
    if (o.pen == 0x00FF00) {
      ++lines;
      // A second-axis series is drawn as lines of width 3 in its own colour, not as columns.
      EXPECT_EQ(o.penWidth, 3);
    }
  EXPECT_GE(lines, 1);
}

TEST(ChartDraw, GroupedColumnsShareTheColumnWidth) {
  // Two series with one point each at x 2, with values 4 and 8.
  auto d = MakeChart(4, {"Xvon:0|bis:4|step:1", "Yvon:0|bis:10|step:2", "Ntext:a|farbe:#FF0000", "2|4", "Ntext:b|farbe:#0000FF",
                         "2|8"});
  RecCanvas c;
  d->DrawChart(c, TRect{0, 0, 2000, 1200});
  std::vector<Op> a = c.RectsFilled(0x0000FF), b = c.RectsFilled(0xFF0000);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0].x2, b[0].x1);                  // side by side
  EXPECT_NEAR(a[0].x2 - a[0].x1, b[0].x2 - b[0].x1, 1);
  EXPECT_EQ(a[0].y2, b[0].y2);                  // both stand on the zero level
  // Height follows the value: 8 is twice 4, within 2 units of rounding.
  EXPECT_NEAR(double(a[0].y2 - a[0].y1) * 2, b[0].y2 - b[0].y1, 2);
}

TEST(ChartDraw, StackedSegmentsFollowTheRunningSums) {
  // Series a has +3 and -2 at x 2, and series b has +4 and -2; each sign stacks on its own.
  auto d = MakeChart(5, {"Xvon:1|bis:3|step:1", "Yvon:-4|bis:10|step:2", "Ntext:a|farbe:#FF0000", "2|3", "2|-2",
                         "Ntext:b|farbe:#0000FF", "2|4", "2|-2", "9|5"});
  RecCanvas c;
  d->DrawChart(c, TRect{0, 0, 2000, 1200});
  std::vector<Op> a = c.RectsFilled(0x0000FF), b = c.RectsFilled(0xFF0000);
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);  // the point at x 9 lies outside the slots
  // positive: b sits on a; negative: b hangs below a
  EXPECT_EQ(b[0].y2, a[0].y1);
  EXPECT_EQ(a[1].y1, a[0].y2);  // a's negative part starts at the zero level
  EXPECT_EQ(b[1].y1, a[1].y2);
  EXPECT_EQ(a[0].x1, b[0].x1);
  EXPECT_EQ(a[0].x2, b[0].x2);
}

TEST(ChartDraw, NarrowerStackedSeriesHalfWidths) {
  // Type 6 with three series, each of value 5 at x 1.
  auto d = MakeChart(6, {"Xvon:0|bis:2|step:1", "Yvon:0|bis:30|step:5", "Ntext:a|farbe:#FF0000", "1|5",
                         "Ntext:b|farbe:#0000FF", "1|5", "Ntext:c|farbe:#00FF00", "1|5"});
  RecCanvas c;
  d->DrawChart(c, TRect{0, 0, 2000, 1200});
  std::vector<Op> s0 = c.RectsFilled(0x0000FF), s1 = c.RectsFilled(0xFF0000), s2 = c.RectsFilled(0x00FF00);
  ASSERT_EQ(s0.size(), 1u);
  ASSERT_EQ(s1.size(), 1u);
  ASSERT_EQ(s2.size(), 1u);
  // Half-width of the first series' column; the next two are checked against 5/6 and 2/3 of it.
  const int h = (s0[0].x2 - s0[0].x1) / 2;
  ASSERT_GT(h, 50);
  EXPECT_EQ((s1[0].x2 - s1[0].x1) / 2, int(std::nearbyint(h * 5.0 / 6)));
  EXPECT_EQ((s2[0].x2 - s2[0].x1) / 2, int(std::nearbyint(h * 2.0 / 3)));
}

TEST(ChartDraw, ColumnsStayInsideThePlot) {
  // Y from 10: the zero level lies below the plot
  auto d = MakeChart(4, {"Xvon:0|bis:4|step:1", "Yvon:10|bis:20|step:2", "Ntext:a|farbe:#FF0000", "2|15", "3|50"});
  RecCanvas c;
  d->DrawChart(c, TRect{0, 0, 2000, 1200});
  // Both columns, including the value 50 above the range, stay within the box's 0 to 1200.
  for (const Op& o : c.RectsFilled(0x0000FF)) {
    EXPECT_LE(o.y2, 1200);
    EXPECT_GE(o.y1, 0);
  }
}

TEST(ChartDraw, BlackAndWhiteUsesDashesAndHatches) {
  // Two column series and one line series; in black and white the colours give way to black,
  // white, grey, dashes and hatching.
  auto d = MakeChart(4, {"Xvon:0|bis:4|step:1", "Yvon:0|bis:10|step:2", "Ntext:a|farbe:#FF0000", "1|8",
                         "Ntext:m|farbe:#FF00FF", "2|8", "Ntext:l|typ:2|farbe:#0000FF", "1|2", "3|4"});
  d->SchwarzWeiss = true;
  RecCanvas c;
  d->DrawChart(c, TRect{0, 0, 2000, 1200});
  for (const Op& o : c.ops) {
    if (o.kind == "text" || o.kind == "mtext") continue;
    // Every non-text pen is black or the 0x808080 shadow grey.
    EXPECT_TRUE(o.pen == clBlack || o.pen == 0x808080) << o.kind << " " << o.pen;
    if (o.kind == "rect") {
      EXPECT_TRUE(o.brush == clBlack || o.brush == clWhite) << o.brush;
    }
  }
  // the red series' line: black and dashed
  bool dashed = false;
  for (const Op& o : c.Of("line")) dashed |= o.penStyle == psDash && o.penWidth == 3;
  EXPECT_TRUE(dashed);
  // the blue column: a clear frame with forward diagonals inside; magenta: solid black
  std::optional<Op> frame;
  for (const Op& o : c.Of("rect"))
    if (!frame && o.brushStyle == bsClear && o.y2 - o.y1 > 300 && o.x2 - o.x1 < 600) frame = o;
  ASSERT_TRUE(frame);
  int diagonals = 0;
  for (const Op& o : c.Of("line"))
    if (o.x1 >= frame->x1 && o.x2 <= frame->x2 && o.y1 <= frame->y2 && o.y1 >= frame->y1 && o.x2 > o.x1 &&
        o.x2 - o.x1 == o.y2 - o.y1)
      ++diagonals;
  EXPECT_GT(diagonals, 10);
  int solidBlack = 0;
  for (const Op& o : c.Of("rect")) solidBlack += o.brush == clBlack && o.brushStyle == bsSolid;
  EXPECT_EQ(solidBlack, 1);
}

TEST(ChartDraw, SurfaceSettingsComeBack) {
  auto d = MakeChart(3, {"Ntext:a|mtyp:1", "1|1", "2|3"});
  RecCanvas c;
  c.SetPenColor(0x123456);
  c.SetPenWidth(2);
  c.SetBrushColor(0x654321);
  c.SetBrushStyle(bsCross);
  // The surface starts with a pen and brush that are not the defaults; DrawChart must leave all
  // four values as it found them.
  d->DrawChart(c, TRect{100, 100, 1100, 900});
  EXPECT_EQ(c.GetPenColor(), TColor(0x123456));
  EXPECT_EQ(c.GetPenWidth(), 2);
  EXPECT_EQ(c.GetBrushColor(), TColor(0x654321));
  EXPECT_EQ(c.GetBrushStyle(), bsCross);
}

TEST(ChartDraw, AxisLabelsWithoutStepOrWithATinyStepEnd) {
  // X has no step, and Y has a step of 1e-7 over 0 to 100.
  auto d = MakeChart(2, {"Xvon:0|bis:10", "Yvon:0|bis:100|step:0.0000001", "N", "1|1"});
  RecCanvas c;
  d->DrawChart(c, TRect{0, 0, 2000, 1200});
  EXPECT_NE(c.Text("10"), nullptr);  // X step 0: ten steps
  EXPECT_NE(c.Text("5"), nullptr);
  // A step of 1e-7 over 100 would mean 1e9 labels; this bound shows that labelling stops far
  // earlier.
  EXPECT_LE(c.Of("text").size(), 1100u);
}

TEST(ChartDraw, DateLabels) {
  tAchse a;
  const double d = 38052;  // 06.03.2004
  a.WertFormat = at_DatumMY;
  EXPECT_EQ(a.Label(d), u"03.2004");
  a.WertFormat = at_datumTMY;
  EXPECT_EQ(a.Label(d), u"06.03.2004");
  a.WertFormat = at_datumTM;
  EXPECT_EQ(a.Label(d), u"06.03.");
  a.WertFormat = at_text;
  EXPECT_EQ(a.Label(d), u"");
  a.WertFormat = at_zahl;
  a.WertNachkomma = 1;
  // Numbers use a dot for thousands and a comma for decimals, with WertNachkomma digits after it.
  EXPECT_EQ(a.Label(1234.56), u"1.234,6");
}

// ---- legend ----

std::vector<Op> LegendBoxes(const RecCanvas& c) { return c.RectsFilled(0xC0C0C0); }

TEST(ChartLegend, PlacesOfTheBandAndTheList) {
  // box 2000 wide; inner left = t = round(1.8 * label width); names of 10 units per letter
  struct Case {
    const char* name;
    bool y2;
    int series, nameLen;
    const char* where;
  };
  // With h = 26: "inner" needs 2 * 10 * 11 + 26 = 246 from x 126. "centred" needs 5 * 10 * 37 + 26
  // = 1876, more than the 1874 left from x 126. "two" needs 6 * 10 * 46 = 2760, wider than the
  // box, so its names go in pairs over two rows.
  const Case cases[] = {
      {"fits from the inner left", true, 2, 5, "inner"},
      {"fits only centred", true, 5, 31, "centred"},
      {"two rows", true, 6, 40, "two"},
      {"list at the top right", false, 3, 5, "list"},
  };
  for (const Case& k : cases) {
    std::vector<std::string> lines = {"Xvon:0|bis:4|step:1", "Yvon:0|bis:100000|step:20000"};
    for (int i = 0; i < k.series; ++i) {
      // Series i is named with nameLen copies of 'a' + i and is a line series with one point.
      lines.push_back("Ntext:" + std::string(size_t(k.nameLen), char('a' + i)) + "|typ:2");
      lines.push_back("1|1");
    }
    // The second-axis line comes after the series, so no series sits on it but the axis is
    // enabled; without it the legend becomes a list.
    if (k.y2) lines.push_back("yvon:0|bis:10|step:2");
    auto d = MakeChart(2, lines);
    RecCanvas c;
    d->DrawChart(c, TRect{0, 0, 2000, 1200});
    std::vector<Op> boxes = LegendBoxes(c);
    ASSERT_EQ(boxes.size(), 1u) << k.name;
    const Op& b = boxes[0];
    // Row height is 1.3 times the 20-unit text height.
    const int h = int(std::nearbyint(1.3 * 20));
    // Each entry takes its name's width plus 60.
    const int W = k.series * 10 * (k.nameLen + 6);
    const std::string where = k.where;
    if (where == "inner") {
      EXPECT_EQ(b.x1, int(std::nearbyint(1.8 * 10 * 7)));  // "100.000"
      EXPECT_EQ(b.x2 - b.x1, W + h);
      EXPECT_EQ(b.y2 - b.y1, 2 * h);
      // The band's top is 3.5 text heights above the box bottom, at 1130.
      EXPECT_EQ(b.y1, int(std::nearbyint(1200 - 3.5 * 20)));
    } else if (where == "centred") {
      EXPECT_EQ(b.x1, (2000 - W - h) / 2);
      EXPECT_EQ(b.x2 - b.x1, W + h);
    } else if (where == "two") {
      const int pairs = (k.series + 1) / 2;
      const int W2 = pairs * (10 * k.nameLen + 60);
      EXPECT_EQ(b.x1, (2000 - W2 - h) / 2);
      // Two rows give a height of 2.5 * 26 = 65.
      EXPECT_EQ(b.y2 - b.y1, int(std::nearbyint(2.5 * h)));
      // pairs share a column: first and second name at the same x
      const Op* n0 = c.Text(std::string(size_t(k.nameLen), 'a'));
      const Op* n1 = c.Text(std::string(size_t(k.nameLen), 'b'));
      ASSERT_TRUE(n0 && n1);
      EXPECT_EQ(n0->x1, n1->x1);
      EXPECT_LT(n0->y1, n1->y1);
    } else {
      const int w = 10 * k.nameLen + 60;
      // The list ends at 95% of the width: 1900 - 110 = 1790, with its top at 120 and one row per
      // series plus one.
      EXPECT_EQ(b.x1, int(std::nearbyint(2000 * 0.95)) - w);
      EXPECT_EQ(b.y1, 120);
      EXPECT_EQ(b.y2 - b.y1, (k.series + 1) * h);
      // names from the list's second letter column, one row each
      const Op* n2 = c.Text(std::string(size_t(k.nameLen), 'c'));
      ASSERT_NE(n2, nullptr);
      EXPECT_EQ(n2->x1, b.x1 + 40);
      // For the third name: 120 + 26 + 52 - 13 = 185.
      EXPECT_EQ(n2->y1, b.y1 + h + 2 * h - h / 2);
    }
  }
}

TEST(ChartLegend, WithoutSeries) {
  for (bool y2 : {true, false}) {
    auto d = MakeChart(2, {"Xvon:0|bis:4|step:1", "Yvon:0|bis:10|step:2"});
    // With no series, a legend box appears only when the second axis is enabled.
    d->Yachse2.Enabled = y2;
    RecCanvas c;
    d->DrawChart(c, TRect{0, 0, 2000, 1200});
    EXPECT_EQ(LegendBoxes(c).size(), y2 ? 1u : 0u);
  }
}

TEST(ChartLegend, BlackAndWhiteBoxIsClearAndColumnSeriesShowTheirMarker) {
  auto d = MakeChart(4, {"Ntext:Säule|typ:4|mtyp:0|farbe:#FF0000", "1|3", "Ntext:Linie|typ:2", "1|2"});
  d->SchwarzWeiss = true;
  RecCanvas c;
  d->DrawChart(c, TRect{0, 0, 2000, 1200});
  // In black and white no grey legend box is drawn, and the legend text uses a clear brush.
  EXPECT_TRUE(LegendBoxes(c).empty());
  const Op* n = c.Text("Säule");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->brushStyle, bsClear);
  int hatchedMarkers = 0;
  // The column series' marker becomes black bsBDiagonal hatching.
  for (const Op& o : c.Of("rect")) hatchedMarkers += o.brush == clBlack && o.brushStyle == bsBDiagonal;
  EXPECT_EQ(hatchedMarkers, 1);  // the column series' marker in the legend
  int strokes = 0;
  for (const Op& o : c.Of("line")) strokes += o.penWidth == 3 && o.x2 > o.x1 && o.x2 - o.x1 == o.y2 - o.y1;
  EXPECT_EQ(strokes, 1);  // the line series' stroke
}

// ---- screenshots ----

struct Shot {
  // Declared before surface, so the bitmap exists when surface wraps its canvas.
  TBitmap bmp{2100, 1400};
  TCanvasOri surface{bmp.Canvas(), false};
  Shot() {
    // 254 pixels per inch gives 10 pixels per millimetre.
    surface.SetPixelsPerInch(254);
    surface.SetBrushColor(clWhite);
    surface.FillRect(TRect{0, 0, 2100, 1400});
  }
  void Save(const std::string& name) {
    const std::string dir = testsupport::ScreenshotDir();
    EXPECT_TRUE(bmp.SaveToPNG(dir + "/" + name));
  }
};

// Two series with negative values on the first axis, then a y line and a third series on the
// second axis; the grouped, stacked, narrower and black-and-white pictures all use these lines.
const std::vector<std::string> kColumnLines = {
    "Xvon:0|bis:6|step:1|text:Monat", "Ntext:Nord", "1|12", "2|15", "3|9", "4|-4", "5|11",
    "Ntext:Süd",  "1|8",  "2|10", "3|14", "4|6", "5|-3", "yvon:0|bis:100|step:20",
    "Ntext:Anteil in %|farbe:#008000", "1|40", "2|55", "3|62", "4|30", "5|75"};

TEST(ChartScreenshot, Charts) {
  struct Pic {
    const char* file;
    int type;
    bool sw;
    std::vector<std::string> lines;
  };
  const std::vector<std::string> lineLines = {"Xtext:Jahr", "Ntext:Einnahmen|mtyp:1", "2000|10", "2001|14", "2002|11",
                                              "2003|18", "2004|21", "Ntext:Ausgaben|mtyp:3|schatten:1", "2000|8",
                                              "2001|9", "2002|13", "2003|12", "2004|15"};
  const Pic pics[] = {
      {"chart_saeulen_gruppiert.png", 4, false, kColumnLines},
      {"chart_saeulen_gestapelt.png", 5, false, kColumnLines},
      {"chart_saeulen_schmaler.png", 6, false, kColumnLines},
      {"chart_linien.png", 3, false, lineLines},
      {"chart_punkte.png", 1, false, {"Xtext:x", "Ntext:Messung|mtyp:0|size:1", "1|3", "2|5", "3|4", "4|7", "5|6",
                                      "Ntext:Probe|mtyp:2|size:1|schatten:1", "1|1", "2|2", "3|6", "4|3", "5|8"}},
      {"chart_saeulen_sw.png", 4, true, kColumnLines},
      {"chart_linien_sw.png", 2, true, lineLines},
  };
  for (const Pic& p : pics) {
    auto d = MakeChart(p.type, p.lines);
    d->Kopfzeile = W("Übersicht");
    d->hliniey = true;
    // Horizontal X lines are drawn only for types up to 3.
    d->hliniex = p.type <= 3;
    d->SchwarzWeiss = p.sw;
    Shot s;
    // Drawn into a box 1900 by 1200, inset 100 from the bitmap's top-left corner.
    d->DrawChart(s.surface, TRect{100, 100, 2000, 1300});
    s.Save(p.file);
  }
}

}  // namespace
