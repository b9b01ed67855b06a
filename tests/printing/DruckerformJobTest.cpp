#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "printing/Druckerform_job.h"
#include "services/Utili2_text.h"
#include "tests/support/TestSupport.h"

namespace {

struct TextOp {
  int page;
  int x, y;
  std::string text;  // UTF-8
};
struct LineOp {
  int page;
  int x1, y1, x2, y2, width;
};

// A page surface at 254 pixels per inch (one pixel = 0.1 mm) that records texts and lines;
// with a bitmap it draws as well.
class RecSurface : public TCanvasOri {
 public:
  RecSurface(TCanvas* c, bool owned, int page, std::vector<TextOp>* texts, std::vector<LineOp>* lines, bool draw)
      : TCanvasOri(c, owned), page_(page), texts_(texts), lines_(lines), draw_(draw) {
    SetPixelsPerInch(254);
  }
  void TextOut(int x, int y, const WideString& t) override {
    texts_->push_back({page_, x, y, WideToUtf8(t)});
    if (draw_) TCanvasOri::TextOut(x, y, t);
  }
  void MoveTo(int x, int y) override {
    px_ = x;
    py_ = y;
    if (draw_) TCanvasOri::MoveTo(x, y);
  }
  void LineTo(int x, int y) override {
    lines_->push_back({page_, px_, py_, x, y, GetPenWidth()});
    if (draw_) TCanvasOri::LineTo(x, y);
  }

 private:
  int page_;
  std::vector<TextOp>* texts_;
  std::vector<LineOp>* lines_;
  bool draw_;
  int px_ = 0, py_ = 0;
};

class TestPages : public TDruckPages {
 public:
  explicit TestPages(bool bitmaps = false) : bitmaps_(bitmaps) {}
  void BeginDoc() override { Clear(); }
  void NewPage() override { Add(); }
  void ClearPages() override { Clear(); }
  TmyCanvas* PageCanvas() override { return surfaces.back().get(); }
  void SetOrientation(bool landscape) override {
    if (landscape == landscape_) return;
    landscape_ = landscape;
    surfaces.pop_back();
    if (bitmaps_) bitmaps.pop_back();
    Make();
  }
  int PaperWidth() override { return landscape_ ? 2970 : 2100; }
  int PaperHeight() override { return landscape_ ? 2100 : 2970; }

  int Pages() const { return int(surfaces.size()); }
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
  std::vector<std::unique_ptr<RecSurface>> surfaces;
  std::vector<std::unique_ptr<TBitmap>> bitmaps;

 private:
  void Clear() {
    surfaces.clear();
    bitmaps.clear();
    texts.clear();
    lines.clear();
    Add();
  }
  void Add() { Make(); }
  void Make() {
    int page = int(surfaces.size());
    if (bitmaps_) {
      bitmaps.push_back(std::make_unique<TBitmap>(PaperWidth(), PaperHeight()));
      surfaces.push_back(std::make_unique<RecSurface>(bitmaps.back()->Canvas(), false, page, &texts, &lines, true));
    } else {
      surfaces.push_back(std::make_unique<RecSurface>(new TCanvas(), true, page, &texts, &lines, false));
    }
  }
  bool bitmaps_;
  bool landscape_ = false;
};

class RecNotices : public TDruckNotices {
 public:
  void Info(const WideString& t) override { infos.push_back(WideToUtf8(t)); }
  void Plain(const WideString& t) override { plains.push_back(WideToUtf8(t)); }
  void Beep() override { ++beeps; }
  std::vector<std::string> infos, plains;
  int beeps = 0;
};

struct Rendering {
  TDruckJob job;
  TestPages pages;
  RecNotices notices;
  explicit Rendering(const std::vector<std::string>& lines, bool bitmaps = false) : pages(bitmaps) {
    job.Notices = &notices;
    job.Kopf1.Footer = "[seite]/[seiten]";
    for (const auto& l : lines) job.Lines.push_back(Utf8ToAnsi(l));
    job.RunScript(pages);
  }
  // Both passes broke at the same places: one drawn page per recorded state, no repair.
  void ExpectConsistent() {
    EXPECT_EQ(pages.Pages(), int(job.PageStates.size()));
    EXPECT_EQ(notices.beeps, 0);
  }
};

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
  EXPECT_LE(count, 1) << s;
  return page;
}

constexpr int kBodyLimit = 2970 - (35 + 200);  // page height - bottom limit of Arial 10

// ---------------------------------------------------------------- preprocessing

TEST(DruckPreprocess, LinesAreCutJoinedAndDropped) {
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
    EXPECT_EQ(got, c.out) << (c.in.empty() ? "" : c.in[0]);
  }
}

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
  Rendering r({});
  r.ExpectConsistent();
  EXPECT_EQ(r.pages.Pages(), 1);
  EXPECT_TRUE(r.pages.HasText(0, "1/1"));
}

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
  for (const auto& t : r.pages.texts) {
    EXPECT_GE(t.x, 200 - 2) << t.text;
    if (t.y > 300 && t.y < 2700) { EXPECT_LT(t.y, kBodyLimit) << t.text; }
  }
  for (int k = 0; k < 200; ++k) EXPECT_GE(PageOf(r.pages, "Zeile " + std::to_string(k)), 1);
  EXPECT_TRUE(r.pages.HasText(0, "1)"));
  EXPECT_TRUE(r.pages.HasText(0, "2)"));
  const int last = r.pages.Pages();
  EXPECT_TRUE(r.pages.HasText(last - 1, std::to_string(last) + "/" + std::to_string(last)));
  EXPECT_TRUE(r.pages.HasText(1, "Kopf"));
}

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
  for (const auto& l : r.pages.lines) rightEdge = rightEdge || (l.x1 == 2100 - 200 && l.x2 == l.x1);
  EXPECT_TRUE(rightEdge);
}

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

TEST(DruckRender, WideTableCellsWrapIntoSeveralLines) {
  Rendering r({"°TK0,1,20,*", "kurz|" + std::string("lang lang lang lang lang lang lang lang lang lang lang "
                                                  "lang lang lang lang lang lang lang lang lang lang"),
               "a\xc3\xbe" "b|eins", "", "x"});
  r.ExpectConsistent();
  auto texts = r.pages.TextsOf(0);
  int parts = 0;
  for (const auto& t : texts) parts += t.rfind("lang", 0) == 0;
  EXPECT_GE(parts, 2);
  EXPECT_TRUE(r.pages.HasText(0, "a"));
  EXPECT_TRUE(r.pages.HasText(0, "b"));
}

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
  EXPECT_GT(textX, labelX + 40);
  int ax = -1, bx = -1;
  for (const auto& t : r.pages.texts) {
    if (t.text == "a") ax = t.x;
    if (t.text == "b") bx = t.x;
    if (t.text == std::string(400, 'w')) { EXPECT_EQ(t.x, 200); }
    if (t.text == "eingerückt") { EXPECT_EQ(t.x, 200 + 127); }
  }
  EXPECT_EQ(ax, 300);
  EXPECT_EQ(bx, 300 + 127);
}

TEST(DruckRender, MarginsOrientationAndSections) {
  Rendering r({"°KO10,,15", "links", "Text °KO30 weg", "zweite", "°XA0", "°XA0", "dritte",
               "°XA", "°Q1", "quer"});
  r.ExpectConsistent();
  ASSERT_EQ(r.pages.Pages(), 4);
  EXPECT_EQ(r.pages.texts.size() > 0, true);
  for (const auto& t : r.pages.texts) {
    if (t.text == "links") { EXPECT_EQ(t.x, 150); }
    if (t.text == "links") { EXPECT_LT(t.y, 110); }
    EXPECT_NE(t.text, "weg");
  }
  EXPECT_EQ(PageOf(r.pages, "zweite"), 1);
  EXPECT_EQ(PageOf(r.pages, "dritte"), 2);
  EXPECT_EQ(PageOf(r.pages, "quer"), 3);
  EXPECT_TRUE(r.pages.HasText(1, "2/2"));
  EXPECT_TRUE(r.pages.HasText(2, "1/2"));
  EXPECT_EQ(r.job.PageStates[3].Landscape, 1);
  EXPECT_EQ(r.job.PageStates[3].PageWidth, 2970);
}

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
  job.PrintObjects = [&](const AnsiString& line) -> TDruckObjectHandler {
    if (line.rfind(A("°V"), 0) != 0) return nullptr;
    return [&](TDruckObjectCall& call) {
      calls.push_back(call.Lines);
      call.Y += 500;
    };
  };
  for (const char* l : {"vor", "°Vblock", "1|2", "", "nach"}) job.Lines.push_back(Utf8ToAnsi(l));
  TestPages pages;
  job.RunScript(pages);
  ASSERT_EQ(calls.size(), 2u);  // both passes
  EXPECT_EQ(calls[0], (std::vector<AnsiString>{A("°Vblock"), "1|2"}));
  int vor = 0, nach = 0;
  for (const auto& t : pages.texts) {
    if (t.text == "vor") vor = t.y;
    if (t.text == "nach") nach = t.y;
  }
  EXPECT_GT(nach - vor, 500);
}

TEST(DruckRender, HundredThousandLinesStayLinear) {
  std::vector<std::string> job = {"°T1,30,*", "A|B"};
  for (int k = 0; k < 100000; ++k) job.push_back(std::to_string(k) + "|x");
  auto t0 = std::chrono::steady_clock::now();
  Rendering r(job);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.ExpectConsistent();
  EXPECT_GT(r.pages.Pages(), 1000);
  EXPECT_LT(s, 120.0);
}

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
  std::string dir = testsupport::BuildDir() + "/screenshots";
  std::filesystem::create_directories(dir);
  ASSERT_FALSE(r.pages.bitmaps.empty());
  EXPECT_TRUE(r.pages.bitmaps[0]->SaveToPNG(dir + "/druck_seite.png"));
}

}  // namespace
