/*
 * Tests the print-job renderer by running job lines through TDruckJob::RunScript against a
 * recording page set and checking where texts, lines and shapes land on each page. RecSurface
 * appends every TextOut, LineTo and shape extent to vectors owned by TestPages, which makes one
 * surface per page and remakes the last one when orientation changes. Rendering bundles a job, its
 * pages and its notices, runs the script in its constructor and checks that the drawn page count
 * matches the recorded page states with no beep. Further groups cover line preprocessing and cell
 * formats, blocks too tall for a page, randomly built jobs, pages drawn on demand compared byte
 * for byte with pages drawn in order, and escaping of "°" and "|" in data.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <set>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "printing/Druckerform_job.h"
#include "printing/druck_Diagramm_.h"
#include "printing/druck_objects_.h"
#include "printing/druck_preview_.h"
#include "services/Utili2_text.h"
#include "tests/printing/PictureLine.h"
#include "tests/support/CpuClock.h"
#include "tests/support/TestSupport.h"

namespace {

// One recorded TextOut: the page index of the surface that drew it, its start point in surface
// pixels, and the text converted to UTF-8 so tests compare plain std::string values.
struct TextOp {
  int page;
  int x, y;
  std::string text;  // UTF-8
};
// One recorded LineTo: from the point of the last MoveTo on that surface to the LineTo point, with
// the pen width current at the call.
struct LineOp {
  int page;
  int x1, y1, x2, y2, width;
};
// Rectangles, ellipses, circles, polygons, fills, pictures and turned texts: where they end.
struct ShapeOp {
  int page;
  // Normalised by Shape so that top <= bottom whatever order the drawing call used.
  int top, bottom;
  // Set only by FillRect, for a fill that covers the sheet; ExpectAllAboveTheFooter skips such
  // shapes.
  bool wholePage;
};

// A page surface at 254 pixels per inch (one pixel = 0.1 mm) that records texts and lines;
// with a bitmap it draws as well.
class RecSurface : public TCanvasOri {
 public:
  // The three record vectors belong to TestPages and are shared by all its surfaces; page is the
  // index the surface has in TestPages::surfaces. With draw false every override only records and
  // never forwards to the base canvas.
  RecSurface(TCanvas* c, bool owned, int page, std::vector<TextOp>* texts, std::vector<LineOp>* lines,
             std::vector<ShapeOp>* shapes, bool draw)
      : TCanvasOri(c, owned), page_(page), texts_(texts), lines_(lines), shapes_(shapes), draw_(draw) {
    // At 254 pixels per inch coordinates are in tenths of a millimetre, the same unit as
    // TestPages::PaperWidth and PaperHeight, so tests compare drawn positions directly against
    // 2100 and 2970.
    SetPixelsPerInch(254);
  }
  void Rectangle(int x1, int y1, int x2, int y2) override {
    Shape(y1, y2, false);
    if (draw_) TCanvasOri::Rectangle(x1, y1, x2, y2);
  }
  void FillRect(const TRect& r) override {
    // A fill counts as the whole sheet only when it starts at or before the origin and reaches at
    // least 2100 down and right; with 2100 as the bound both a portrait 2100 x 2970 and a
    // landscape 2970 x 2100 background fill qualify.
    Shape(r.Top, r.Bottom, r.Top <= 0 && r.Left <= 0 && r.Bottom >= 2100 && r.Right >= 2100);
    if (draw_) TCanvasOri::FillRect(r);
  }
  void Ellipse(int x1, int y1, int x2, int y2) override {
    Shape(y1, y2, false);
    if (draw_) TCanvasOri::Ellipse(x1, y1, x2, y2);
  }
  void Circle(int cx, int cy, int r) override {
    Shape(cy - r, cy + r, false);
    if (draw_) TCanvasOri::Circle(cx, cy, r);
  }
  void Polygon(const std::vector<TPoint>& points) override {
    // The vertical extent of a polygon is the smallest and largest Y of its points; an empty
    // polygon records nothing, so the INT32_MAX/INT32_MIN seeds are never stored.
    int top = INT32_MAX, bottom = INT32_MIN;
    for (const TPoint& p : points) top = std::min(top, p.Y), bottom = std::max(bottom, p.Y);
    if (!points.empty()) Shape(top, bottom, false);
    if (draw_) TCanvasOri::Polygon(points);
  }
  void StretchDraw(const TRect& r, const TGraphic& g) override {
    Shape(r.Top, r.Bottom, false);
    if (draw_) TCanvasOri::StretchDraw(r, g);
  }
  void TextOutAngle(int x, int y, int angle, const WideString& t) override {
    // Turned text is recorded as a shape spanning from y - TextWidth(t) to y whatever the angle,
    // with the width taken from the current font; it is not added to texts.
    Shape(y - TextWidth(t), y, false);
    if (draw_) TCanvasOri::TextOutAngle(x, y, angle, t);
  }
  void TextOut(int x, int y, const WideString& t) override {
    // Only horizontal text lands in texts, so HasText, TextsOf and PageOf see exactly the strings
    // drawn by TextOut.
    texts_->push_back({page_, x, y, WideToUtf8(t)});
    if (draw_) TCanvasOri::TextOut(x, y, t);
  }
  void MoveTo(int x, int y) override {
    px_ = x;
    py_ = y;
    if (draw_) TCanvasOri::MoveTo(x, y);
  }
  void LineTo(int x, int y) override {
    // The segment starts at the point of the last MoveTo, with the pen width read at this call.
    lines_->push_back({page_, px_, py_, x, y, GetPenWidth()});
    if (draw_) TCanvasOri::LineTo(x, y);
  }

 private:
  int page_;
  // Stores the span ordered, e.g. Shape(500, 300, false) records top 300 and bottom 500, so footer
  // checks can compare bottom alone.
  void Shape(int top, int bottom, bool whole) {
    shapes_->push_back({page_, std::min(top, bottom), std::max(top, bottom), whole});
  }
  std::vector<TextOp>* texts_;
  std::vector<LineOp>* lines_;
  std::vector<ShapeOp>* shapes_;
  bool draw_;
  int px_ = 0, py_ = 0;
};

// Page set handed to RunScript. Each page gets a fresh RecSurface numbered by its index, all
// writing into the shared texts, lines and shapes vectors; with bitmaps each surface also draws
// into a paper-sized TBitmap, for screenshots.
class TestPages : public TDruckPages {
 public:
  // No page exists until BeginDoc or ClearPages runs, both of which create the first one.
  explicit TestPages(bool bitmaps = false) : bitmaps_(bitmaps) {}
  // BeginDoc and ClearPages both drop all recordings and leave one fresh page, so only the
  // recordings of the last pass through the job remain for the tests.
  void BeginDoc() override { Clear(); }
  void NewPage() override { Add(); }
  void ClearPages() override { Clear(); }
  // The current page is always the last surface; surfaces is empty before BeginDoc or ClearPages,
  // so this must not be asked earlier.
  TmyCanvas* PageCanvas() override { return surfaces.back().get(); }
  // A change of orientation replaces the current page instead of adding one: its surface and
  // bitmap are dropped and Make builds them again with the swapped paper size and the same page
  // index. Recordings already made on that page stay in the vectors; asking for the current
  // orientation again does nothing.
  void SetOrientation(bool landscape) override {
    if (landscape == landscape_) return;
    landscape_ = landscape;
    surfaces.pop_back();
    if (bitmaps_) bitmaps.pop_back();
    Make();
  }
  // Paper size in surface pixels, 2100 x 2970 portrait and swapped in landscape; Make reads it for
  // bitmap sizes, which is why SetOrientation sets landscape_ before calling Make.
  int PaperWidth() override { return landscape_ ? 2970 : 2100; }
  int PaperHeight() override { return landscape_ ? 2100 : 2970; }

  int Pages() const { return int(surfaces.size()); }
  // Texts of one page in the order they were drawn, duplicates kept.
  std::vector<std::string> TextsOf(int page) const {
    std::vector<std::string> r;
    for (const auto& t : texts)
      if (t.page == page) r.push_back(t.text);
    return r;
  }
  bool HasText(int page, const std::string& s) const {
    for (const auto& t : texts)
      if (t.page == page && t.text == s) return true;
    return false;
  }

  std::vector<TextOp> texts;
  std::vector<LineOp> lines;
  std::vector<ShapeOp> shapes;
  // A surface's index here is the page number stored in all its recordings; SurfacePage maps a
  // canvas pointer back to that index.
  std::vector<std::unique_ptr<RecSurface>> surfaces;
  // Filled in step with surfaces only when bitmaps_ is set; the surfaces made over these bitmaps
  // are created with owned false.
  std::vector<std::unique_ptr<TBitmap>> bitmaps;

 private:
  void Clear() {
    surfaces.clear();
    bitmaps.clear();
    texts.clear();
    lines.clear();
    shapes.clear();
    Add();
  }
  void Add() { Make(); }
  void Make() {
    // The new page's number is the count before the push, so pages are numbered from 0 and a
    // surface remade by SetOrientation reuses the index just popped.
    int page = int(surfaces.size());
    if (bitmaps_) {
      bitmaps.push_back(std::make_unique<TBitmap>(PaperWidth(), PaperHeight()));
      surfaces.push_back(
          std::make_unique<RecSurface>(bitmaps.back()->Canvas(), false, page, &texts, &lines, &shapes, true));
    } else {
      surfaces.push_back(std::make_unique<RecSurface>(new TCanvas(), true, page, &texts, &lines, &shapes, false));
    }
  }
  bool bitmaps_;
  bool landscape_ = false;
};

// Collects what the job reports: info and plain messages as UTF-8 strings, and a count of beeps
// that ExpectConsistent requires to stay at zero.
class RecNotices : public TDruckNotices {
 public:
  void Info(const WideString& t) override { infos.push_back(WideToUtf8(t)); }
  void Plain(const WideString& t) override { plains.push_back(WideToUtf8(t)); }
  void Beep() override { ++beeps; }
  std::vector<std::string> infos, plains;
  int beeps = 0;
};

// Raw 1252 lines (picture data is not UTF-8).
struct AnsiLines {
  std::vector<AnsiString> lines;
};

// Runs one job in the constructor. The footer "[seite]/[seiten]" is set on every job here, and
// tests look for its drawn form "n/m", e.g. "1/1" on a job of one page.
struct Rendering {
  TDruckJob job;
  TestPages pages;
  RecNotices notices;
  explicit Rendering(const std::vector<std::string>& lines, bool bitmaps = false) : pages(bitmaps) {
    job.Notices = &notices;
    job.Kopf1.Footer = "[seite]/[seiten]";
    // Lines are written in UTF-8 in the tests and converted to the job's single-byte form; text
    // outside 1252 is first escaped with JobDataW and turned back into UTF-8 elsewhere in this
    // file.
    for (const auto& l : lines) job.Lines.push_back(Utf8ToAnsi(l));
    job.RunScript(pages);
  }
  // setup runs before the rendering (print objects, charts).
  Rendering(const AnsiLines& lines, const std::function<void(TDruckJob&)>& setup) {
    job.Notices = &notices;
    job.Kopf1.Footer = "[seite]/[seiten]";
    // Raw lines are taken unchanged, so picture lines that are not UTF-8 reach the job as they
    // are.
    job.Lines = lines.lines;
    // setup may be empty; it runs after the lines are set and before RunScript, so it sees the
    // whole job.
    if (setup) setup(job);
    job.RunScript(pages);
  }
  // Both passes broke at the same places: one drawn page per recorded state, no repair.
  void ExpectConsistent() {
    EXPECT_EQ(pages.Pages(), int(job.PageStates.size()));
    EXPECT_EQ(notices.beeps, 0);
  }
};

// Numbered("Zeile ", 3) gives "Zeile 0", "Zeile 1" and "Zeile 2"; the distinct texts let PageOf
// find each line.
std::vector<std::string> Numbered(const std::string& prefix, int n) {
  std::vector<std::string> r;
  for (int k = 0; k < n; ++k) r.push_back(prefix + std::to_string(k));
  return r;
}

// Page on which a text was drawn, -1 when it never was; fails when drawn twice.
int PageOf(const TestPages& p, const std::string& s) {
  int page = -1, count = 0;
  for (const auto& t : p.texts)
    if (t.text == s) {
      page = t.page;
      ++count;
    }
  // Texts are compared whole, so "Zeile 1" does not match "Zeile 10"; a second match fails the
  // test but the page of the last match is still returned.
  EXPECT_LE(count, 1) << s;
  return page;
}

// Comes to 2970 - 235 = 2735 pixels.
constexpr int kBodyLimit = 2970 - (35 + 200);  // page height - bottom limit of Arial 10

// ---------------------------------------------------------------- preprocessing

TEST(DruckPreprocess, LinesAreCutJoinedAndDropped) {
  // Each case gives input lines and the exact lines PreprocessJob must return; e.g. "abc°Adef" is
  // cut into "abc" and "°Adef", three "°XB" in a row keep one, "|||" becomes a single space, and
  // an empty job stays empty.
  struct Case {
    std::vector<std::string> in, out;
  } cases[] = {
      {{"a", "", "°XA", "°Uweiter", ""}, {"a"}},
      {{"abc°Adef", "end"}, {"abc", "°Adef", "end"}},
      {{"°A10|x", "end"}, {"°A10|x", "end"}},
      {{std::string(79, 'x') + "°Ay", "end"}, {std::string(79, 'x') + "°Ay", "end"}},
      {{"last°Aline"}, {"last°Aline"}},
      {{"°XB", "°XB", "°XB", "t"}, {"°XB", "t"}},
      {{"|||", "t"}, {" ", "t"}},
      {{"°GXbild|JPG|x°Ay", "t"}, {"°GXbild|JPG|x°Ay", "t"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<AnsiString> in;
    for (const auto& s : c.in) in.push_back(Utf8ToAnsi(s));
    std::vector<std::string> got;
    for (const auto& w : PreprocessJob(in)) got.push_back(WideToUtf8(w));
    // The first input line names a failing case; an empty input prints nothing.
    EXPECT_EQ(got, c.out) << (c.in.empty() ? "" : c.in[0]);
  }
}

// Each case applies one token to a cell format; e.g. "-U" takes "U" out of "LOUR" giving "LOR" and
// out of "LU2R" with its digit giving "LR", a bare "-" clears the format, and "+R2" appends "R2"
// to "L".
TEST(DruckCellFormat, TokensAddRemoveAndReplace) {
  struct Case {
    const char16_t *format, *token, *result;
  } cases[] = {
      {u"LOUR", u"-U", u"LOR"},      {u"LU2R", u"-U", u"LR"},    {u"LOUR", u"-", u""},
      {u"L", u"+R2", u"LR2"},        {u"LR2", u"R", u"LR"},      {u"lF", u"r", u"Fr"},
      {u"mH3", u"u", u"H3u"},        {u"C2L", u"+F", u"C2LF"},   {u"", u"H12z", u"H12z"},
  };
  for (const Case& c : cases) EXPECT_EQ(ApplyCellFormat(c.format, c.token), WideString(c.result)) << WideToUtf8(c.token);
}

// ---------------------------------------------------------------- pages

TEST(DruckRender, EmptyJobGivesOnePageWithFooter) {
  // Even a job without lines yields one page and its footer "1/1".
  Rendering r({});
  r.ExpectConsistent();
  EXPECT_EQ(r.pages.Pages(), 1);
  EXPECT_TRUE(r.pages.HasText(0, "1/1"));
}

// Thirty numbered points long enough to wrap over several lines, a blank line, then 200 short
// lines, so the layout must break in the middle of wrapped paragraphs on both passes.
TEST(DruckRender, LongTextBreaksAtTheSamePlacesInBothPasses) {
  std::vector<std::string> job = {"°KS1_0_Kopf", "°N1"};
  for (int k = 0; k < 30; ++k)
    job.push_back("Punkt " + std::to_string(k) + " mit einem Text, der so lang ist, dass er über mehrere Zeilen "
                  "umbrechen muss, weil die Seite nur eine bestimmte Breite hat und der Rand bleibt.");
  job.push_back("");
  for (const auto& l : Numbered("Zeile ", 200)) job.push_back(l);
  Rendering r(job);
  r.ExpectConsistent();
  ASSERT_GE(r.pages.Pages(), 4);
  // Every text starts at the left margin of 200 or right of it, with 2 pixels of slack; only texts
  // with y between 300 and 2700 are held to kBodyLimit, which leaves out the header and footer
  // bands.
  for (const auto& t : r.pages.texts) {
    EXPECT_GE(t.x, 200 - 2) << t.text;
    if (t.y > 300 && t.y < 2700) { EXPECT_LT(t.y, kBodyLimit) << t.text; }
  }
  // The long points fill all of page 0, so each "Zeile" line must land on page 1 or later.
  for (int k = 0; k < 200; ++k) EXPECT_GE(PageOf(r.pages, "Zeile " + std::to_string(k)), 1);
  EXPECT_TRUE(r.pages.HasText(0, "1)"));
  EXPECT_TRUE(r.pages.HasText(0, "2)"));
  const int last = r.pages.Pages();
  EXPECT_TRUE(r.pages.HasText(last - 1, std::to_string(last) + "/" + std::to_string(last)));
  // The header text from "°KS1_0_Kopf" is expected on a later page too, not only on the first.
  EXPECT_TRUE(r.pages.HasText(1, "Kopf"));
}

// 56 lines of text fill page 0 so closely that the six-line block between "°XB" and "°XB-" no
// longer fits under them.
TEST(DruckRender, KeepTogetherBlockMovesWholeToTheNextPage) {
  std::vector<std::string> job = Numbered("Text ", 56);
  job.push_back("°XB");
  for (const auto& l : Numbered("Block ", 6)) job.push_back(l);
  job.push_back("°XB-");
  job.push_back("danach");
  Rendering r(job);
  r.ExpectConsistent();
  ASSERT_EQ(r.pages.Pages(), 2);
  EXPECT_EQ(PageOf(r.pages, "Text 55"), 0);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(PageOf(r.pages, "Block " + std::to_string(k)), 1);
  EXPECT_EQ(r.job.PageStates[1].FirstLine, 57);  // the block's first line
}

// A 100-line block cannot fit any page: it starts on a page of its own after "vorher" and is
// broken at the body limit, ending on page 2.
TEST(DruckRender, KeepTogetherBlockLongerThanAPageBreaksAtTheLimit) {
  std::vector<std::string> job = {"vorher", "°XB"};
  for (const auto& l : Numbered("Lang ", 100)) job.push_back(l);
  job.push_back("°XB-");
  Rendering r(job);
  r.ExpectConsistent();
  ASSERT_EQ(r.pages.Pages(), 3);
  EXPECT_EQ(PageOf(r.pages, "vorher"), 0);
  EXPECT_EQ(PageOf(r.pages, "Lang 0"), 1);
  EXPECT_EQ(PageOf(r.pages, "Lang 99"), 2);
}

// A 90-row table under one header row spills onto a second page, where the header "Name" must be
// drawn again.
TEST(DruckRender, TableAcrossAPageBreakRepeatsItsHeader) {
  std::vector<std::string> job = {"°T1,30,*", "Name|Wert"};
  for (int k = 0; k < 90; ++k) job.push_back("n" + std::to_string(k) + "|w" + std::to_string(k));
  job.push_back("");
  job.push_back("Ende");
  Rendering r(job);
  r.ExpectConsistent();
  ASSERT_EQ(r.pages.Pages(), 2);
  EXPECT_TRUE(r.pages.HasText(0, "Name"));
  EXPECT_TRUE(r.pages.HasText(1, "Name"));
  for (int k = 0; k < 90; ++k) EXPECT_NE(PageOf(r.pages, "n" + std::to_string(k)), -1);
  // Rows stay above the footer, repeated header included.
  int lowest = 0;
  for (const auto& l : r.pages.lines)
    if (l.page == 1 && l.y1 == l.y2) lowest = std::max(lowest, l.y1);
  EXPECT_LE(lowest, kBodyLimit);
  // The right column takes the rest: its right line ends at the right margin.
  bool rightEdge = false;
  // With a left margin of 200 on a 2100-wide page the right margin sits at 1900; a vertical line
  // at that x shows the "*" column took the remaining width.
  for (const auto& l : r.pages.lines) rightEdge = rightEdge || (l.x1 == 2100 - 200 && l.x2 == l.x1);
  EXPECT_TRUE(rightEdge);
}

// 45 lines leave the table in the lower part of page 0, where it is expected to move to page 1
// whole.
TEST(DruckRender, TableInTheLowerThirdMovesWholeWithItsTLine) {
  std::vector<std::string> job = Numbered("Text ", 45);
  job.push_back("°T2,50,*");
  job.push_back("Kopf A|Kopf B");
  for (int k = 0; k < 15; ++k) job.push_back("a" + std::to_string(k) + "|b");
  job.push_back("");
  Rendering r(job);
  r.ExpectConsistent();
  ASSERT_EQ(r.pages.Pages(), 2);
  EXPECT_EQ(r.job.PageStates[1].FirstLine, 45);
  EXPECT_EQ(PageOf(r.pages, "a0"), 1);
  EXPECT_EQ(PageOf(r.pages, "a14"), 1);
}

// The right cell holds 21 words; the left cell of the second row is expected to come out as the
// separate texts "a" and "b".
TEST(DruckRender, WideTableCellsWrapIntoSeveralLines) {
  Rendering r({"°TK0,1,20,*", "kurz|" + std::string("lang lang lang lang lang lang lang lang lang lang lang "
                                                  "lang lang lang lang lang lang lang lang lang lang"),
               "a\xc3\xbe" "b|eins", "", "x"});
  r.ExpectConsistent();
  auto texts = r.pages.TextsOf(0);
  int parts = 0;
  // rfind with position 0 matches only at the start, so this counts drawn texts beginning with
  // "lang"; two or more means the cell wrapped.
  for (const auto& t : texts) parts += t.rfind("lang", 0) == 0;
  EXPECT_GE(parts, 2);
  EXPECT_TRUE(r.pages.HasText(0, "a"));
  EXPECT_TRUE(r.pages.HasText(0, "b"));
}

// A mix of an unknown command, commands with missing or bad parameters, a missing picture and a
// 400-character word; the job must still render consistently and report exactly the two expected
// infos.
TEST(DruckRender, CommandsAndBadInput) {
  Rendering r({"°§ unbekannt", "°X", "°H11,5", "groß", "°H10,5", "°Na,0", "Punkt", "",
               "°A300x1000|a\tb", "°L1", "eingerückt", "°L0", "°GNfehlt,B50%", std::string(400, 'w'), "ende"});
  r.ExpectConsistent();
  EXPECT_TRUE(r.pages.HasText(0, "°§ unbekannt"));
  EXPECT_EQ(r.notices.infos, (std::vector<std::string>{"druck.X: Parameter fehlt", "Grafik nicht gefunden: fehlt"}));
  EXPECT_TRUE(r.pages.HasText(0, "a)"));
  // The label stands before its text, not over it.
  int labelX = -1, textX = -1;
  for (const auto& t : r.pages.texts) {
    if (t.text == "a)") labelX = t.x;
    if (t.text == "Punkt") textX = t.x;
  }
  // The numbering label "a)" must start more than 40 pixels left of its text "Punkt".
  EXPECT_GT(textX, labelX + 40);
  int ax = -1, bx = -1;
  for (const auto& t : r.pages.texts) {
    if (t.text == "a") ax = t.x;
    if (t.text == "b") bx = t.x;
    // The 400-character word has no place to break and is drawn whole at the left margin of 200.
    if (t.text == std::string(400, 'w')) { EXPECT_EQ(t.x, 200); }
    if (t.text == "eingerückt") { EXPECT_EQ(t.x, 200 + 127); }
  }
  // The tab moves "b" 127 pixels right of "a", the same step the "°L1" line expects for
  // "eingerückt".
  EXPECT_EQ(ax, 300);
  EXPECT_EQ(bx, 300 + 127);
}

// Margins set in the first line and in the middle of a text line, two section commands in a row,
// and a change to landscape, which together give four pages.
TEST(DruckRender, MarginsOrientationAndSections) {
  Rendering r({"°KO10,,15", "links", "Text °KO30 weg", "zweite", "°XA0", "°XA0", "dritte",
               "°XA", "°Q1", "quer"});
  r.ExpectConsistent();
  ASSERT_EQ(r.pages.Pages(), 4);
  // Exactly no text equals "weg".
  EXPECT_EQ(r.pages.texts.size() > 0, true);
  for (const auto& t : r.pages.texts) {
    if (t.text == "links") { EXPECT_EQ(t.x, 150); }
    if (t.text == "links") { EXPECT_LT(t.y, 110); }
    EXPECT_NE(t.text, "weg");
  }
  EXPECT_EQ(PageOf(r.pages, "zweite"), 1);
  EXPECT_EQ(PageOf(r.pages, "dritte"), 2);
  EXPECT_EQ(PageOf(r.pages, "quer"), 3);
  // The footers show two groups of two pages: page 1 reads "2/2" and page 2 starts again with
  // "1/2".
  EXPECT_TRUE(r.pages.HasText(1, "2/2"));
  EXPECT_TRUE(r.pages.HasText(2, "1/2"));
  EXPECT_EQ(r.job.PageStates[3].Landscape, 1);
  // The landscape page records its width as 2970, the portrait height.
  EXPECT_EQ(r.job.PageStates[3].PageWidth, 2970);
}

// Turning the only, still empty page to landscape replaces it through SetOrientation instead of
// adding a page.
TEST(DruckRender, LandscapeOnAnEmptyPageAddsNoPage) {
  Rendering r({"°Q1", "quer"});
  r.ExpectConsistent();
  EXPECT_EQ(r.pages.Pages(), 1);
  EXPECT_EQ(r.job.PageStates[0].Landscape, 1);
}

TEST(DruckRender, PrintObjectGetsItsBlock) {
  TDruckJob job;
  RecNotices notices;
  job.Notices = &notices;
  std::vector<std::vector<AnsiString>> calls;
  // PrintObjects is asked for each line and returns a handler for lines starting with "°V",
  // nullptr otherwise; rfind with position 0 tests the prefix.
  job.PrintObjects = [&](const AnsiString& line) -> TDruckObjectHandler {
    if (line.rfind(A("°V"), 0) != 0) return nullptr;
    return [&](TDruckObjectCall& call) {
      calls.push_back(call.Lines);
      // Advancing call.Y is how the object claims room; the text after it is expected to start
      // below.
      call.Y += 500;
    };
  };
  for (const char* l : {"vor", "°Vblock", "1|2", "", "nach"}) job.Lines.push_back(Utf8ToAnsi(l));
  TestPages pages;
  job.RunScript(pages);
  ASSERT_EQ(calls.size(), 2u);  // both passes
  // The handler gets the object's line and its data line, without the blank line that ends the
  // block.
  EXPECT_EQ(calls[0], (std::vector<AnsiString>{A("°Vblock"), "1|2"}));
  int vor = 0, nach = 0;
  for (const auto& t : pages.texts) {
    if (t.text == "vor") vor = t.y;
    if (t.text == "nach") nach = t.y;
  }
  // More than 500 because the height of the "vor" line itself also lies between the two positions.
  EXPECT_GT(nach - vor, 500);
}

// A 100000-row table must give over a thousand pages within 120 s of time measured with
// testsupport::CpuClock.
TEST(DruckRender, HundredThousandLinesStayLinear) {
  std::vector<std::string> job = {"°T1,30,*", "A|B"};
  for (int k = 0; k < 100000; ++k) job.push_back(std::to_string(k) + "|x");
  auto t0 = testsupport::CpuClock::now();
  Rendering r(job);
  double s = std::chrono::duration<double>(testsupport::CpuClock::now() - t0).count();
  r.ExpectConsistent();
  EXPECT_GT(r.pages.Pages(), 1000);
  EXPECT_LT(s, 120.0);
}

// Renders a page into a bitmap and saves it as PNG under ScreenshotDir; only the save and the
// consistency of the passes are checked.
TEST(DruckRender, ScreenshotOfOnePage) {
  std::vector<std::string> job = {
      "°KS1_0_Pelorin||Archivliste", "°KS1_1_-", "°ÜÜberschrift der Liste", "°XC3",
      "Ein Absatz im Blocksatz, der über mehrere Zeilen läuft, damit man sieht, dass die Wörter "
      "gleichmäßig verteilt werden und die Zeile am rechten Rand endet, außer der letzten Zeile.",
      "", "°XC0", "°Ndec", "Erster Punkt", "Zweiter Punkt", "", "°T1,40,20,*", "Name|Größe|Datum"};
  for (int k = 0; k < 12; ++k)
    job.push_back("Datei" + std::to_string(k) + ".txt|" + std::to_string(k * 1024) + "|0" + std::to_string(k % 9 + 1) +
                  ".03.2004");
  job.push_back("");
  job.push_back("°(colfett Fett °(col-fett und normal");
  Rendering r(job, true);
  r.ExpectConsistent();
  std::string dir = testsupport::ScreenshotDir();
  ASSERT_FALSE(r.pages.bitmaps.empty());
  EXPECT_TRUE(r.pages.bitmaps[0]->SaveToPNG(dir + "/druck_seite.png"));
}

// ---------------------------------------------------------------- blocks that cannot fit

using testsupport::PictureLine;

// Raw lines come first, unconverted, and the UTF-8 lines follow converted; this puts picture lines
// ahead of the script.
AnsiLines Lines(const std::vector<AnsiString>& raw, const std::vector<std::string>& utf8) {
  AnsiLines l{raw};
  for (const auto& s : utf8) l.lines.push_back(Utf8ToAnsi(s));
  return l;
}

// A print object "°V<n>" n per cent of the page high; records the page surface it drew on.
void TallObject(TDruckJob& job, std::vector<TmyCanvas*>* drawnOn) {
  job.PrintObjects = [drawnOn](const AnsiString& line) -> TDruckObjectHandler {
    if (line.rfind(A("°V"), 0) != 0) return nullptr;
    // In the 1252 line "°V" is two bytes, so atoi starts at the number, e.g. "°V80" gives 80.
    const int percent = std::atoi(line.c_str() + 2);
    return [drawnOn, percent](TDruckObjectCall& call) {
      if (drawnOn) drawnOn->push_back(call.Canvas);
      // The object claims percent of 2970 - 400 = 2570 pixels; "°V80" advances Y by 2056.
      call.Y += (2970 - 400) * percent / 100;
    };
  };
}

// Maps a canvas pointer to its page index, or -1 when it is not one of the current surfaces.
int SurfacePage(const TestPages& p, const TmyCanvas* c) {
  for (size_t k = 0; k < p.surfaces.size(); ++k)
    if (p.surfaces[k].get() == c) return int(k);
  return -1;
}

// Each case is a picture that cannot fit the body even on an empty page; it must still be drawn on
// one page, and "nachher" on the page after it.
TEST(DruckRender, PictureThatCannotFitAnEmptyPageIsPlacedAnyway) {
  struct Case {
    const char* what;
    int w, h;
    const char* place;
  } cases[] = {
      {"ends within 4 mm of the limit", 170, 250, "°GNbild,B100%"},
      {"shrunk to fit", 170, 300, "°GNbild,B100%"},
      {"taller than the page at natural size", 40, 3200, "°GNbild"},
      {"centred and shrunk", 170, 400, "°GNbild,B80%,Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool textBefore : {false, true}) {
      std::vector<std::string> rest = {c.place, "nachher"};
      if (textBefore) rest.insert(rest.begin(), "vorher");
      Rendering r(Lines({PictureLine("bild", c.w, c.h)}, rest), nullptr);
      r.ExpectConsistent();
      const int pic = textBefore ? 1 : 0;  // after text the picture moves to a page of its own
      EXPECT_EQ(r.pages.Pages(), pic + 2);
      EXPECT_EQ(PageOf(r.pages, "nachher"), pic + 1);
      if (textBefore) {
        EXPECT_EQ(PageOf(r.pages, "vorher"), 0);
      }
    }
  }
}

TEST(DruckRender, BlocksAfterAHeadingAtBodyTopStartTheirPages) {
  // Two print objects and two charts after a heading at the top of the page: the second of
  // each goes to page 2, and what follows is drawn on the sheet.
  std::vector<TmyCanvas*> drawnOn;
  // Each "°V80" object claims 2056 pixels, so two of them cannot share a page after the heading.
  Rendering objects(Lines({}, {"°ÜVerteilung", "°V80", "a|1", "b|2", "", "°V80", "a|1", "b|2", "", "nachher"}),
                    [&](TDruckJob& j) { TallObject(j, &drawnOn); });
  objects.ExpectConsistent();
  EXPECT_EQ(objects.pages.Pages(), 2);
  EXPECT_TRUE(objects.pages.HasText(1, "2/2"));
  ASSERT_GE(drawnOn.size(), 4u);  // both passes; the drawing pass is the last
  // With two objects per pass the last two entries come from the drawing pass: the first object on
  // page 0, the second on page 1.
  EXPECT_EQ(SurfacePage(objects.pages, drawnOn[drawnOn.size() - 2]), 0);
  EXPECT_EQ(SurfacePage(objects.pages, drawnOn.back()), 1);
  // Here 2970 - 150 is taken as the lower bound for every text, footer included.
  for (const auto& t : objects.pages.texts) EXPECT_LT(t.y, 2970 - 150) << t.text;

  // Records the canvas and box of each DrawChart and ignores the other hooks, so only where the
  // charts are placed is tested.
  struct BoxChart : TDruckChart {
    std::vector<std::pair<TmyCanvas*, TRect>>* boxes;
    explicit BoxChart(std::vector<std::pair<TmyCanvas*, TRect>>* b) : boxes(b) {}
    void SetChart(int, const WideString&, bool, bool) override {}
    void ParseChartLine(const WideString&) override {}
    void AddPoint(double, double) override {}
    void DrawChart(TmyCanvas& c, const TRect& box) override { boxes->push_back({&c, box}); }
  };
  std::vector<std::pair<TmyCanvas*, TRect>> boxes;
  Rendering charts(Lines({}, {"°ÜDiagramme", "°Dctyp:1|links:0|breite:80|hoehe:50|text:eins", "1|2", "2|3", "",
                              "°Dctyp:1|links:0|breite:80|hoehe:50|text:zwei", "1|2", "2|3", "", "nachher"}),
                   [&](TDruckJob& j) { j.ChartFactory = [&] { return std::make_unique<BoxChart>(&boxes); }; });
  charts.ExpectConsistent();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(SurfacePage(charts.pages, boxes[0].first), 0);
  EXPECT_EQ(SurfacePage(charts.pages, boxes[1].first), 1);
  // 2970 - 150 - 35 = 2785 is the footer top that ExpectAllAboveTheFooter uses for a portrait
  // page.
  EXPECT_LT(boxes[1].second.Bottom, 2970 - 150 - 35);  // above the footer
  EXPECT_EQ(PageOf(charts.pages, "nachher"), 1);
}

// Page commands after the last text must not leave an empty page behind; each case ends the job
// with one of them.
TEST(DruckRender, TrailingPageCommandsAddNoPage) {
  for (const char* last : {"°Q1", "°Q0", "°KO20,20"}) {
    Rendering r({"°Q0", "Text", last});
    r.ExpectConsistent();
    EXPECT_EQ(r.pages.Pages(), 1) << last;
    EXPECT_TRUE(r.pages.HasText(0, "1/1")) << last;
  }
  Rendering r({"Text", "°Q1", "°XA"});
  r.ExpectConsistent();
  EXPECT_EQ(r.pages.Pages(), 1);
}

// Every element drawn into the body of a page ends above the footer ("n/m" at the footer
// line is the footer itself, the white fill of the whole sheet its background).
void ExpectAllAboveTheFooter(const Rendering& r) {
  // A page's footer top is its recorded height minus 185, e.g. 2785 in portrait; a page without a
  // recorded state gets 0, so anything drawn on it fails.
  auto footerTop = [&](int page) {
    return page < int(r.job.PageStates.size()) ? r.job.PageStates[size_t(page)].PageHeight - 150 - 35 : 0;
  };
  // A footer text is made only of digits and slashes with a slash not in front: "3/12" qualifies,
  // "/3" and "12" do not.
  auto isFooter = [](const std::string& t) {
    const size_t slash = t.find('/');
    return slash != std::string::npos && slash > 0 && t.find_first_not_of("0123456789/") == std::string::npos;
  };
  for (const auto& t : r.pages.texts)
    if (!isFooter(t.text)) {
      EXPECT_LT(t.y, footerTop(t.page)) << "text " << t.text << " page " << t.page;
    }
  for (const auto& l : r.pages.lines)
    EXPECT_LE(std::max(l.y1, l.y2), footerTop(l.page)) << "line at " << l.x1 << "," << l.y1 << " page " << l.page;
  for (const auto& s : r.pages.shapes)
    if (!s.wholePage) {
      EXPECT_LE(s.bottom, footerTop(s.page)) << "shape " << s.top << "-" << s.bottom << " page " << s.page;
    }
}

void RealChartsAndObjects(TDruckJob& job) {
  RegisterPrintObjects();
  job.PrintObjects = DruckObjectLookup();
  job.ChartFactory = DiagrammFactory();
}

// 40 lines leave too little room for the chart, which must move to page 1 as a whole while "Zeile
// 39" stays on page 0.
TEST(DruckRender, ChartAsTheLastBlockMovesWholeToTheNextPage) {
  std::vector<std::string> job = Numbered("Zeile ", 40);
  for (const char* l : {"°Dctyp:2|links:0|breite:100|hoehe:50|text:Umsatz", "°DNtext:a", "1|10", "2|20"}) job.push_back(l);
  Rendering r(Lines({}, job), RealChartsAndObjects);
  r.ExpectConsistent();
  EXPECT_EQ(r.pages.Pages(), 2);
  EXPECT_EQ(PageOf(r.pages, "Umsatz"), 1);
  EXPECT_EQ(PageOf(r.pages, "Zeile 39"), 0);
  ExpectAllAboveTheFooter(r);
  // Taller than a page: drawn on a page of its own, cut to the body.
  Rendering tall(Lines({}, {"vorher", "°Dctyp:1|links:0|breite:80|hoehe:140|text:Hoch", "1|10", "2|20"}),
                 RealChartsAndObjects);
  tall.ExpectConsistent();
  EXPECT_EQ(PageOf(tall.pages, "Hoch"), 1);
  ExpectAllAboveTheFooter(tall);
}

// Each case expects the text "Summe", which is not among the job lines and so comes from the
// object's drawing, on page 1, and nothing below the footer.
TEST(DruckRender, BubbleChartStaysOnOnePageAboveTheFooter) {
  const std::vector<std::string> block = {"Kopf|Nord|Ost|Süd", "a|1|2|3", "b|4|5|6", "c|7|8|9", ""};
  struct Case {
    const char* what;
    std::vector<std::string> before;
    const char* object;
    int page;  // where the chart goes
  } cases[] = {
      {"near the bottom", Numbered("Zeile ", 45), "°V60", 1},
      {"at the end", Numbered("Zeile ", 45), "°V50", 1},
      // Shrunk to the body, on a page of its own.
      {"landscape, taller than the body", {"°Q1", "quer"}, "°V80", 1},
      {"portrait, taller than the body", {"hoch"}, "°V160", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> job = c.before;
    job.push_back(c.object);
    job.insert(job.end(), block.begin(), block.end());
    // Only the "at the end" case leaves the object block as the last lines of the job.
    if (std::string(c.what) != "at the end") job.push_back("danach");
    Rendering r(Lines({}, job), RealChartsAndObjects);
    r.ExpectConsistent();
    EXPECT_EQ(PageOf(r.pages, "Summe"), c.page);
    ExpectAllAboveTheFooter(r);
  }
}

// The job holds one text line then pairs of page commands, none of which may add a page.
TEST(DruckRender, TrailingPageCommandsAreReadOnce) {
  // "Text" and then pairs of page commands: each refused break reads ahead; all of them
  // together read each line a bounded number of times.
  for (int pairs : {2000, 8000}) {
    std::vector<std::string> job = {"Text"};
    for (int k = 0; k < pairs; ++k) {
      job.push_back("°XA");
      job.push_back("°H10");
    }
    Rendering r(job);
    r.ExpectConsistent();
    EXPECT_EQ(r.pages.Pages(), 1);
    // 2000 pairs make 4001 lines, so LookAheadLines may reach at most 16004.
    EXPECT_LE(r.job.LookAheadLines, uint64_t(4 * job.size())) << pairs;
  }
}

// ---------------------------------------------------------------- random jobs

// A job of random pieces: text, tables with wrapping cells, headings, blocks, pictures
// (some too tall for a page), charts, print objects, orientation, sections, margins and
// trailing page commands. Every marker word is drawn exactly once, above the footer.
struct RandomJob {
  AnsiLines lines;
  std::vector<std::string> markers;
};

// Pictures go first, then 5 to 44 pieces, each drawn from 13 kinds, then 0 to 3 trailing commands.
// Markers are "m<id>x" with a fresh id per marker; the closing "x" keeps "m1x" from matching
// inside "m12x".
RandomJob MakeRandomJob(std::mt19937& rng, const std::vector<AnsiString>& pictures) {
  RandomJob j;
  // rng() % n picks from 0 to n - 1; the order of calls fixes the job for a seed.
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  int id = 0;
  auto marker = [&] {
    std::string m = "m" + std::to_string(id++) + "x";
    j.markers.push_back(m);
    return m;
  };
  auto add = [&](const std::string& s) { j.lines.lines.push_back(Utf8ToAnsi(s)); };
  auto words = [&](int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += " wort";
    return s;
  };
  for (const AnsiString& p : pictures) j.lines.lines.push_back(p);
  const int pieces = 5 + pick(40);
  for (int k = 0; k < pieces; ++k) {
    switch (pick(13)) {
      case 0: add(marker() + words(pick(80))); break;
      case 1: add(""); break;
      case 2: {
        add(pick(2) ? "°T1,30,*" : "°T2,40,-20,*");
        add(pick(2) ? "Kopf|Wert" : "Kopf|Wert|Rest");
        // 0 to 69 rows; two thirds of the middle cells hold one word, the rest up to 39 words so
        // that some cells wrap.
        for (int n = pick(70); n-- > 0;) add(marker() + "|" + words(pick(3) ? 1 : pick(40)) + "|r");
        add("");
        break;
      }
      case 3: add("°Ü" + marker()); break;
      case 4:
        add("°XB");
        for (int n = 1 + pick(12); n-- > 0;) add(marker() + words(pick(30)));
        add("°XB-");
        break;
      case 5: {
        // Five placements; "°GNhoch" refers to the second picture line passed in by the tests, the
        // tall one.
        static const char* places[] = {"°GNbild,B100%", "°GNbild,B40%", "°GNbild,B80%,Z", "°GNhoch",
                                       "°GNbild,B100%,O10"};
        add(places[pick(5)]);
        break;
      }
      case 6:
        // Chart heights from 10 to 99.
        add("°Dctyp:1|links:0|breite:80|hoehe:" + std::to_string(10 + pick(90)) + "|text:t");
        add("1|2");
        add("2|3");
        add("");
        break;
      case 7:
        // Objects from "°V5" to "°V99".
        add("°V" + std::to_string(5 + pick(95)));
        add("Kopf|a|b");
        for (int n = 1 + pick(6); n-- > 0;) add("z" + std::to_string(n) + "|" + std::to_string(pick(50)) + "|7");
        add("");
        break;
      case 8: add(pick(2) ? "°Q1" : "°Q0"); break;
      case 9: add(pick(2) ? "°XA" : "°XA0"); break;
      case 10:
        add(pick(2) ? "°N1" : "°N.");
        for (int n = 1 + pick(6); n-- > 0;) add(marker() + words(pick(20)));
        add("");
        break;
      case 11: add("°KO20,20"); break;
      default: add(marker()); break;
    }
  }
  // An empty line is among the trailing entries as well.
  static const char* trailing[] = {"°Q1", "°Q0", "°XA", "°KO20,20", "", "°H10", "°XB"};
  for (int n = pick(4); n-- > 0;) add(trailing[pick(7)]);
  return j;
}

// 300 seeds, each a different random job with the real charts and objects; the first failing seed
// ends the loop.
TEST(DruckRender, RandomJobsDrawEveryRecordedPageAndEveryMarkerOnce) {
  const std::vector<AnsiString> pictures = {PictureLine("bild", 170, 300), PictureLine("hoch", 20, 3200)};
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    RandomJob j = MakeRandomJob(rng, pictures);
    Rendering r(j.lines, RealChartsAndObjects);
    SCOPED_TRACE("seed " + std::to_string(seed));
    r.ExpectConsistent();
    ExpectAllAboveTheFooter(r);
    std::map<std::string, int> seen;
    for (const auto& t : r.pages.texts) {
      // Texts without any "m" cannot hold a marker and are skipped before the inner loop.
      const size_t start = t.text.find('m');
      if (start == std::string::npos) continue;
      for (const std::string& m : j.markers) {
        size_t p = t.text.find(m);
        // A match right after a letter or digit lies inside a longer word and does not count.
        if (p == std::string::npos || (p > 0 && std::isalnum(uint8_t(t.text[p - 1])))) continue;
        ++seen[m];
        ASSERT_LT(t.page, int(r.job.PageStates.size()));
        EXPECT_LT(t.y, r.job.PageStates[size_t(t.page)].PageHeight - 150 - 35) << m;
      }
    }
    for (const std::string& m : j.markers) EXPECT_EQ(seen[m], 1) << m;
    if (HasFailure()) {
      // With DUMP_JOB set, the failing job is printed, the first 60 characters of each line.
      if (getenv("DUMP_JOB"))
        for (const auto& l : j.lines.lines) std::printf("%s\n", AnsiToUtf8(l.substr(0, 60)).c_str());
      break;
    }
  }
}

// ---------------------------------------------------------------- pages drawn on demand

// The recordings of a job's pages drawn in order, as a full rendering leaves them in a preview.
std::vector<std::string> PagesInOrder(const AnsiLines& lines, const std::function<void(TDruckJob&)>& setup) {
  TDruckJob job;
  RecNotices notices;
  job.Notices = &notices;
  job.Kopf1.Footer = "[seite]/[seiten]";
  job.Lines = lines.lines;
  if (setup) setup(job);
  TPrintPreview pp;
  TPreviewPages pages(pp);
  job.RunScript(pages);
  pages.EndDoc();
  std::vector<std::string> out;
  // Preview pages are numbered from 1; each is saved to bytes so pages compare exactly.
  for (int n = 1; n <= pp.GetTotalPages(); ++n) out.push_back(pp.GetPage(n)->SaveToBytes());
  return out;
}

// The same job laid out only; its pages drawn one at a time when asked for.
struct OnDemand {
  TDruckJob job;
  RecNotices notices;
  TPrintPreview pp;
  OnDemand(const AnsiLines& lines, const std::function<void(TDruckJob&)>& setup) {
    job.Notices = &notices;
    job.Kopf1.Footer = "[seite]/[seiten]";
    job.Lines = lines.lines;
    if (setup) setup(job);
    // Set before RunScript, so the run only lays the job out and Page draws pages later.
    job.DrawOnDemand = true;
    TPreviewPages pages(pp);
    job.RunScript(pages);
    pages.Release();
  }
  // k counts from 0; the page is drawn into a metafile of the preview's paper size and saved to
  // bytes like the pages of PagesInOrder, and DrawPage must report success.
  std::string Page(int k) {
    TMetafile page;
    TRedrawPages sink(page, k, pp.PaperWidth(), pp.PaperHeight());
    EXPECT_TRUE(job.DrawPage(k, sink));
    sink.Finish();
    return page.SaveToBytes();
  }
};

// A page drawn on its own is the page drawn in order: asked for first (drawn from the first
// page on), again from its own start, and in any order; for pages that begin inside a
// paragraph, in a table with header rows, after font, size, style, numbering, margin and
// orientation changes, in text outside 1252.
TEST(DruckOnDemand, APageDrawnOnItsOwnEqualsThePageDrawnInOrder) {
  std::vector<std::string> hand = {"°KS1_0_Pelorin||Liste [seite]", "°ÜAnfang", "°H14", "°FC"};
  std::string words;
  for (int k = 0; k < 900; ++k) words += " Wort" + std::to_string(k);
  hand.push_back("Absatz" + words);  // runs over several pages
  hand.push_back("°(colfett Fett °(col-fett mitten" + words);
  hand.push_back(AnsiToUtf8(JobDataW(u"Griechisch \u03A9 und \u20AC")) + words);  // outside 1252
  hand.push_back("°H9");
  hand.push_back("°FA");
  hand.push_back("°N1");
  for (int k = 0; k < 60; ++k) hand.push_back("Punkt " + std::to_string(k) + words.substr(0, 300));
  hand.push_back("");
  hand.push_back("°T1,40,20,*");
  hand.push_back("Name|Größe|Datum");
  // Every third row gets 200 characters of words in its last cell, the others 10.
  for (int k = 0; k < 150; ++k) hand.push_back("Datei" + std::to_string(k) + "|" + std::to_string(k * 7) + "|" + words.substr(0, k % 3 ? 10 : 200));
  hand.push_back("");
  hand.push_back("°KO30,30");
  hand.push_back("°Q1");
  hand.push_back("quer" + words);
  std::vector<AnsiLines> jobs = {Lines({}, hand)};
  const std::vector<AnsiString> pictures = {PictureLine("bild", 170, 300), PictureLine("hoch", 20, 3200)};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    jobs.push_back(MakeRandomJob(rng, pictures).lines);
  }
  for (size_t j = 0; j < jobs.size(); ++j) {
    SCOPED_TRACE("job " + std::to_string(j));
    const std::vector<std::string> inOrder = PagesInOrder(jobs[j], RealChartsAndObjects);
    OnDemand od(jobs[j], RealChartsAndObjects);
    // The on-demand layout must count the same pages as a full rendering.
    ASSERT_EQ(od.job.OnDemandPages(), int(inOrder.size()));
    // The hand-made job must run over more than eight pages to reach its later changes.
    if (j == 0) {
      ASSERT_GT(inOrder.size(), 8u);
    }
    const int n = int(inOrder.size());
    // The last page first: drawn from the first page on.
    EXPECT_TRUE(od.Page(n - 1) == inOrder[size_t(n - 1)]);
    // Drawing the last page first walks from the first page on, so afterwards the start of every
    // page is known.
    EXPECT_EQ(od.job.KnownPageStarts(), size_t(n));
    // Then every page from its own start, back to front and in order.
    for (int k = n; k-- > 0;) EXPECT_TRUE(od.Page(k) == inOrder[size_t(k)]) << "page " << k;
    for (int k = 0; k < n; ++k) EXPECT_TRUE(od.Page(k) == inOrder[size_t(k)]) << "page " << k;
    // Drawn again, nothing is said twice.
    EXPECT_EQ(od.notices.beeps, 0);
    if (HasFailure()) break;
  }
  // A fresh layout asked for a middle page straight away.
  OnDemand od(jobs[0], RealChartsAndObjects);
  const std::vector<std::string> inOrder = PagesInOrder(jobs[0], RealChartsAndObjects);
  const int mid = int(inOrder.size()) / 2;
  // A fresh layout knows only where the first page starts.
  EXPECT_EQ(od.job.KnownPageStarts(), 1u);
  EXPECT_TRUE(od.Page(mid) == inOrder[size_t(mid)]);
  EXPECT_TRUE(od.Page(mid + 1) == inOrder[size_t(mid + 1)]);
}

// ---------------------------------------------------------------- "°" in data

TEST(DruckRender, DoubledDegreeSignIsPrintedAndNeverACommand) {
  // Data as the writers escape it: every "°" doubled.
  std::vector<std::string> data = {"360°Ansicht vom Gipfel", "°F = Fahrenheit", "°(colfett kein Befehl",
                                   "Winkel 30°Abwärts.jpg", "Drehung 90°KOrrigiert", "°°XA", "°.Punkt"};
  // Escapes a line as the job writers do with JobData and turns it back into UTF-8 for Rendering.
  auto esc = [](const std::string& s) { return AnsiToUtf8(JobData(Utf8ToAnsi(s))); };
  std::vector<std::string> job = {"°T0,50,*", "Name|Text", esc(data[3]) + "|" + esc(data[4]), "zweite|Zeile", ""};
  // Items 3 and 4 went into the table row; the other five become lines of their own.
  for (size_t k : {0, 1, 2, 5, 6}) job.push_back(esc(data[k]));
  job.push_back("danach");
  Rendering r(job);
  r.ExpectConsistent();
  EXPECT_EQ(r.pages.Pages(), 1);
  std::map<std::string, TextOp> drawn;
  // Each drawn text is keyed by its string; a later text of the same string replaces the earlier.
  for (const auto& t : r.pages.texts) drawn[t.text] = t;
  for (const std::string& d : data) EXPECT_EQ(drawn.count(d), 1u) << d;
  // The row stays one row, at the left margin, above the next one.
  EXPECT_EQ(drawn[data[4]].y, drawn[data[3]].y);
  EXPECT_GT(drawn["zweite"].y, drawn[data[3]].y);
  // The first cell stays in the left column, whose texts start below x = 300.
  EXPECT_LT(drawn[data[3]].x, 300);
  EXPECT_EQ(drawn["danach"].x, 200);
}

TEST(DruckRender, WordWiderThanItsColumnIsCutAtTheColumn) {
  std::string name;
  // Every seventh piece ends with "°|" instead of "_", so the name holds characters that JobData
  // must escape.
  for (int k = 0; name.size() < 204; ++k) name += "Teil" + std::to_string(k) + (k % 7 == 3 ? "°|" : "_");
  name.resize(204);
  const std::string cell = AnsiToUtf8(JobData(Utf8ToAnsi(name)));
  Rendering r({"°T0,37,30,-13,20", "Dateiname|Beschreibung|Größe|Zeit", cell + "|kurz|1.024|01.03.2004 14:05", "danach"});
  r.ExpectConsistent();
  TCanvasOri measure(new TCanvas(), true);
  measure.SetPixelsPerInch(254);
  measure.SetFontName("Arial");
  measure.SetFontSize(10);
  // The left margin of 200 plus 37 % of the 1700-pixel body: 200 + 629 = 829.
  const int right = 200 + 1700 * 37 / 100;
  // The first column's texts, top to bottom: the name's pieces, each inside the column.
  std::string joined;
  int pieces = 0, lastY = -1;
  for (const auto& t : r.pages.texts) {
    // Texts starting right of the first column, its header, the text after the table and the
    // footer are skipped.
    if (t.x >= right || t.text == "Dateiname" || t.text == "danach" || t.text == "1/1") continue;
    // Each piece is measured in Arial 10 at 254 pixels per inch and must end inside the column.
    EXPECT_LE(t.x + measure.TextWidth(Utf8ToWide(t.text)), right) << t.text;
    EXPECT_GT(t.y, lastY);
    lastY = t.y;
    joined += t.text;
    ++pieces;
  }
  // Joined top to bottom, the pieces must give back the name as typed, with nothing lost or
  // doubled.
  EXPECT_EQ(joined, name);
  EXPECT_GE(pieces, 3);
  EXPECT_EQ(PageOf(r.pages, "danach"), 0);
}

// Wide data in cells, a paragraph and a heading: drawn with its own characters; data that looks
// like the written form of such a character stays as typed.
TEST(DruckRender, WideDataIsDrawnWithItsCharacters) {
  const std::vector<WideString> data = {W("Мирный"), W("日本 Ærø"), W("°{041C} bleibt"), W("90°|Ω"), u"?{0041}"};
  auto esc = [](const WideString& s) { return AnsiToUtf8(JobDataW(s)); };
  EXPECT_EQ(JobDataW(W("Ærø°|")), A("Ærø°°°|"));  // 1252 text as JobData writes it
  Rendering r({"°T0,50,*", "Name|Text", esc(data[0]) + "|" + esc(data[1]), "°Ü" + esc(data[3]), esc(data[2]),
               esc(data[4])});
  r.ExpectConsistent();
  std::set<std::string> drawn;
  for (const auto& t : r.pages.texts) drawn.insert(t.text);
  // Each datum must be drawn exactly once with its own characters.
  for (const WideString& d : data) EXPECT_EQ(drawn.count(WideToUtf8(d)), 1u) << WideToUtf8(d);
}

TEST(DruckRender, JobDataEscapesDegreeSignBarAndCellBreak) {
  // Each "°" is doubled: "a°b°°c" becomes "a°°b°°°°c".
  EXPECT_EQ(JobData(A("a°b°°c")), A("a°°b°°°°c"));
  EXPECT_EQ(JobData("ohne"), "ohne");
  EXPECT_EQ(JobData(A("5|10 Alþingi°|")), A("5°|10 Al°þingi°°°|"));
  // The splitter and the drawn form give every cell back as typed.
  const std::vector<std::string> cells = {"5|10", "Alþingi", "90°", "°|°", "|", "þ", "", "°(fett", "x°."};
  std::string line;
  // Escaped cells are joined with bare bars; SplitJobCells must split only at these, and
  // JobLiteral must turn each piece back into the cell as typed, empty and bar-only cells
  // included.
  for (size_t k = 0; k < cells.size(); ++k) line += (k ? "|" : "") + AnsiToUtf8(JobData(Utf8ToAnsi(cells[k])));
  const std::vector<WideString> got = SplitJobCells(Utf8ToWide(line));
  ASSERT_EQ(got.size(), cells.size());
  for (size_t k = 0; k < cells.size(); ++k) EXPECT_EQ(WideToUtf8(JobLiteral(got[k], false)), cells[k]) << k;
}

}  // namespace
