#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "printing/Druckerform_job.h"
#include "printing/druck_Diagramm_.h"
#include "printing/druck_objects_.h"

namespace {

struct TextAt {
  std::string text;
  int y;
};

// Page surface that records texts and counts rectangles.
class RecSurface : public TmyCanvas {
 public:
  // Both pointers are set by Pages::Add to its shared logs, so texts from all pages land in one
  // vector.
  std::vector<TextAt>* texts = nullptr;
  int* rects = nullptr;
  void TextOut(int, int y, const WideString& t) override { texts->push_back({WideToUtf8(t), y}); }
  void Rectangle(int, int, int, int) override { ++*rects; }
  // Fixed metrics of 20 units per character and 40 per line keep the layout independent of fonts.
  int TextWidth(const WideString& t) override { return 20 * int(t.size()); }
  int TextHeight(const WideString&) override { return 40; }
};

class Pages : public TDruckPages {
 public:
  // BeginDoc and ClearPages start over with one fresh surface, NewPage appends another, and
  // drawing always goes to the newest.
  void BeginDoc() override { Clear(); }
  void NewPage() override { Add(); }
  void ClearPages() override { Clear(); }
  TmyCanvas* PageCanvas() override { return surfaces.back().get(); }
  void SetOrientation(bool) override {}
  int PaperWidth() override { return 2100; }
  int PaperHeight() override { return 2970; }

  // y of the first recorded text equal to t, or -1 when it was never drawn.
  int YOf(const std::string& t) const {
    for (const TextAt& a : texts)
      if (a.text == t) return a.y;
    return -1;
  }
  std::vector<TextAt> texts;
  int rects = 0;
  std::vector<std::unique_ptr<RecSurface>> surfaces;

 private:
  void Clear() {
    surfaces.clear();
    texts.clear();
    rects = 0;
    Add();
  }
  void Add() {
    surfaces.push_back(std::make_unique<RecSurface>());
    surfaces.back()->texts = &texts;
    surfaces.back()->rects = &rects;
  }
};

class Notices : public TDruckNotices {
 public:
  void Info(const WideString& t) override { infos.push_back(WideToUtf8(t)); }
  void Plain(const WideString& t) override { infos.push_back(WideToUtf8(t)); }
  void Beep() override {}
  std::vector<std::string> infos;
};

// What the test objects were handed.
struct Seen {
  std::string object;
  std::vector<AnsiString> lines;
  int y, left, right, width;
  bool canvas;
};
// Filled by Record and cleared by each JobRun.
std::vector<Seen> seen;

void Record(const char* name, tDruckObjectParams& p) {
  seen.push_back({name, p.lines, p.y, p.LeftMargin, p.RightMargin, p.PageWidth, p.canvas != nullptr});
}
// ProcPa and ProcP take 300 units of height by advancing y.
void ProcPa(tDruckObjectParams& p) {
  Record("Pa", p);
  p.y += 300;
}
void ProcP(tDruckObjectParams& p) {
  Record("P", p);
  p.y += 300;
}
void ProcR(tDruckObjectParams& p) { Record("R", p); }  // leaves y alone

// The registry is global and keeps its entries across tests, so the static flag stops a second
// registration.
void RegisterTestObjects() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterDruckObject({"Pa", &ProcPa});
  RegisterDruckObject({"P", &ProcP});
  RegisterDruckObject({"R", &ProcR});
  RegisterDruckObject({"Rb", &ProcP});  // shadowed by "R"
}

struct JobRun {
  TDruckJob job;
  Pages pages;
  Notices notices;
  // seen is cleared after registration so it holds only this run's calls; the lines are converted
  // from UTF-8 before RunScript lays them out.
  explicit JobRun(const std::vector<std::string>& lines) {
    RegisterTestObjects();
    seen.clear();
    job.Notices = &notices;
    job.PrintObjects = DruckObjectLookup();
    job.ChartFactory = DiagrammFactory();
    for (const auto& l : lines) job.Lines.push_back(Utf8ToAnsi(l));
    job.RunScript(pages);
  }
};

// The block is handed over twice, once per pass. It includes its header line but not the closing
// empty line, and comes with the job's margins, the paper width and a canvas. Both passes see the
// same start y. The 300 units added by ProcPa push "nach" down, and the block's lines are never
// printed as text.
TEST(PrintObjectRegistry, BlockGoesToTheObjectInBothPasses) {
  JobRun r({"vor", "°Pa1", "zeile 1", "zeile 2", "", "nach"});
  ASSERT_EQ(seen.size(), 2u);
  for (const Seen& s : seen) {
    EXPECT_EQ(s.object, "Pa");
    EXPECT_EQ(s.lines, (std::vector<AnsiString>{Utf8ToAnsi("°Pa1"), "zeile 1", "zeile 2"}));
    EXPECT_EQ(s.left, r.job.LeftMargin);
    EXPECT_EQ(s.right, r.job.RightMargin);
    EXPECT_EQ(s.width, 2100);
    EXPECT_TRUE(s.canvas);
  }
  EXPECT_EQ(seen[0].y, seen[1].y);
  EXPECT_GE(r.pages.YOf("nach") - r.pages.YOf("vor"), 300);
  EXPECT_EQ(r.pages.YOf("zeile 1"), -1);  // the block is not drawn as text
}

TEST(PrintObjectRegistry, FirstRegisteredNameWins) {
  struct Case {
    const char* line;
    const char* object;
  };
  // Names match as prefixes in order of registration: "°Pax" reaches Pa because Pa was registered
  // before P, and "°Rb" reaches R even though Rb is registered.
  for (Case c : {Case{"°Pax", "Pa"}, Case{"°Px", "P"}, Case{"°Rb", "R"}, Case{"°R", "R"}}) {
    JobRun r({c.line, ""});
    ASSERT_EQ(seen.size(), 2u) << c.line;
    EXPECT_EQ(seen[0].object, c.object) << c.line;
  }
  // names are case-sensitive; an unknown name is a paragraph
  JobRun r({"°pa", ""});
  EXPECT_TRUE(seen.empty());
}

TEST(PrintObjectRegistry, BlockAtTheEndWithoutEmptyLine) {
  // A block with no closing empty line runs to the end of the job and still receives all three
  // lines.
  JobRun r({"vor", "°P", "a", "b"});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].lines.size(), 3u);
  EXPECT_EQ(r.pages.YOf("a"), -1);
}

// ProcR leaves y unchanged, so the text after its block lands where it would without the block.
TEST(PrintObjectRegistry, UnchangedYLetsTheTextStartWhereTheBlockStarted) {
  JobRun with({"vor", "°R", "x", "", "nach"});
  JobRun without({"vor", "", "nach"});
  ASSERT_GE(with.pages.YOf("nach"), 0);
  EXPECT_EQ(with.pages.YOf("nach"), without.pages.YOf("nach"));
}

TEST(PrintObjectRegistry, DirectRunAndRefusedRecords) {
  RegisterTestObjects();
  const int before = DruckObjectList()->Count();
  // Entries with an empty name or no procedure are refused and leave the count unchanged.
  RegisterDruckObject({"", &ProcP});
  RegisterDruckObject({"S", nullptr});
  EXPECT_EQ(DruckObjectList()->Count(), before);

  // RunPrintObject also works without a job. The header selects ProcPa, which raises Y from 1000
  // to 1300. An unregistered name, or a first line without "°", returns false.
  TDruckObjectCall call;
  call.Y = 1000;
  call.Lines = {Utf8ToAnsi("°Pa"), "1"};
  seen.clear();
  EXPECT_TRUE(RunPrintObject(call));
  EXPECT_EQ(call.Y, 1300);
  call.Lines = {Utf8ToAnsi("°S")};
  EXPECT_FALSE(RunPrintObject(call));
  call.Lines = {"Pa ohne Gradzeichen"};
  EXPECT_FALSE(RunPrintObject(call));
  EXPECT_EQ(DruckObjectLookup()(Utf8ToAnsi("°Q")), nullptr);
}

TEST(PrintObjectRegistry, ProgramObjectsRegisterOnce) {
  // Calling RegisterPrintObjects twice leaves a single "V" entry.
  RegisterPrintObjects();
  RegisterPrintObjects();
  int v = 0;
  for (int i = 0; i < DruckObjectList()->Count(); ++i) v += DruckObjectList()->Items(i).Name == "V";
  EXPECT_EQ(v, 1);
  // the bubble chart through the interpreter: the square moves the text below it
  JobRun r({"vor", "°V50", "T|A|B", "r|1|2", "", "nach"});
  // The "°V50" block pushes the next text at least 850 units down, and its header cell "A" is
  // drawn.
  EXPECT_GE(r.pages.YOf("nach") - r.pages.YOf("vor"), 850);
  EXPECT_NE(r.pages.YOf("A"), -1);
}

TEST(PrintObjectRegistry, ChartBlockThroughTheInterpreter) {
  // A chart block with ctyp, hoehe and text settings and two "°DN" series of value rows. It must
  // raise no notice, draw the title and more than two rectangles, and place "nach" at least (2970
  // - 400) * 30 / 100 = 771 units below "vor".
  JobRun r({"vor", "°Dctyp:4|hoehe:30|text:Umsatz", "°DNtext:Nord", "1|10", "2|20,5", "°DNtext:Süd", "1|5", "", "nach"});
  EXPECT_TRUE(r.notices.infos.empty());
  EXPECT_NE(r.pages.YOf("Umsatz"), -1);  // the title
  EXPECT_GT(r.pages.rects, 2);           // box, columns and legend
  EXPECT_GE(r.pages.YOf("nach") - r.pages.YOf("vor"), (2970 - 400) * 30 / 100);
}

TEST(PrintObjectOutput, ExportAndCanvasObjects) {
  // A plain export object has no canvas and no flags set. Numbering and alignment are stored, but
  // text written to it leaves Stream empty.
  TDruckExportObject base;
  EXPECT_FALSE(base.OwnsCanvas || base.NeedsLayoutPass || base.FreeCanvasAtEnd || base.Draws);
  EXPECT_EQ(base.Canvas, nullptr);
  base.SetNumbering(3);
  base.SetAlignment(2);
  base.WriteText("ignoriert");
  EXPECT_EQ(base.NumberingKind, 3);
  EXPECT_EQ(base.Alignment, 2);
  EXPECT_TRUE(base.Stream.str().empty());

  TCanvas page;
  // The canvas object wraps the page canvas in a TCanvasOri it owns. After reset the page canvas
  // must still be usable, which MoveTo exercises.
  auto obj = std::make_unique<TDruckCanvasObject>(&page);
  ASSERT_NE(obj->Canvas, nullptr);
  EXPECT_EQ(static_cast<TCanvasOri*>(obj->Canvas)->Canvas(), &page);
  EXPECT_TRUE(obj->OwnsCanvas && obj->NeedsLayoutPass && obj->Draws);
  EXPECT_EQ(obj->CanvasClass, TDruckExportObject::TCanvasClass::CanvasOri);
  obj.reset();  // frees its surface, not the page canvas
  page.MoveTo(1, 1);

  // A table cell spans one column and one row by default and is neither bold, a header nor framed.
  TTab_Zelle cell;
  EXPECT_EQ(cell.ColSpan, 1);
  EXPECT_EQ(cell.RowSpan, 1);
  EXPECT_FALSE(cell.Bold || cell.Header || cell.Frame);
}

}  // namespace
