/*
 * Exercises the preview's page store and document model. It covers unit conversion and
 * TMetafileList keeping pages in memory or in a private temporary file, including rewriting one
 * page in place. It also covers TPrintPreview's states across BeginDoc, NewPage, EndDoc, page
 * editing and aborting, zoom and paper limits, rendering an interpreter job, and pages drawn on
 * demand through SetSource. A TPrintPreview needs BeginDoc before GetCanvas is used and EndDoc
 * before its pages are counted; BeginEditPage and EndEditPage reopen a stored page. Each fixture
 * test first ensures a GUI application exists for canvases and bitmaps.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gui/QtApp.h"
#include "platform/system/Temp.h"
#include "printing/Druckerform_job.h"
#include "printing/druck_preview_.h"
#include "tests/support/TestSupport.h"

namespace {

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureGuiApplication(); }
};

// A page whose size in records grows with n.
std::unique_ptr<TMetafile> Page(int n) {
  auto mf = std::make_unique<TMetafile>();
  mf->SetSize(2100, 2970);
  mf->SetUnitsPerInch(254);
  TMetafileCanvas c(*mf);
  for (int k = 0; k < n; ++k) c.Rectangle(10 * k, 10, 10 * k + 5, 20 + n);
  c.Close();
  return mf;
}

// Record count of page i, used to check that a page survived changes to others.
size_t RecordsOf(TMetafileList& l, int i) { return l.Get(i)->Records().size(); }

TEST(ConvertUnitsTest, TableOfPairs) {
  struct Case {
    int v;
    TUnits from, to;
    int want;
  } cases[] = {
      {2100, mmLoMetric, mmLoMetric, 2100}, {2100, mmLoMetric, mmHiMetric, 21000},
      {21009, mmHiMetric, mmLoMetric, 2100}, {-15, mmHiMetric, mmLoMetric, -1},
      {55, mmLoEnglish, mmHiEnglish, 550},  {559, mmHiEnglish, mmLoEnglish, 55},
      {1439, mmTWIPS, mmPoints, 71},        {72, mmPoints, mmTWIPS, 1440},
      {254, mmLoMetric, mmPixel, 96},       {96, mmPixel, mmLoMetric, 254},
      {100, mmLoEnglish, mmLoMetric, 254},  {1, mmLoMetric, mmPoints, 0},
      {3, mmLoMetric, mmPoints, 1},
  };
  // All conversions are at 96 pixels per inch. Some pairs drop the fraction: 21009 hundredths of a
  // mm give 2100 tenths, and 1439 twips give 71 points. One tenth of a mm gives 0 points, while 3
  // give 1.
  for (const Case& c : cases)
    EXPECT_EQ(ConvertUnits(c.v, 96, c.from, c.to), c.want) << c.v << " " << int(c.from);
}

TEST_F(PreviewTest, EditedPageGrowsAndShrinksWithoutHarmingTheOthers) {
  // Runs the same checks once with pages in memory and once in the temporary file.
  for (bool temp : {false, true}) {
    TMetafileList store;
    store.SetUseTempFile(temp);
    int written = -1;
    store.OnPageWrittenBack = [&](int i) { written = i; };
    // Add returns the new page's index, 0 to 4 here.
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(store.Add(*Page(k)), k - 1);
    const int64_t size = store.StreamSize();
    // Page 2 grows.
    store.Get(1)->SetRecords(Page(40)->Records());
    EXPECT_EQ(written, 1);
    EXPECT_GT(store.StreamSize(), size);
    for (int k = 3; k <= 5; ++k) EXPECT_EQ(RecordsOf(store, k - 1), Page(k)->Records().size()) << temp;
    EXPECT_EQ(RecordsOf(store, 1), Page(40)->Records().size());
    // And shrinks again: the stream is cut by the difference.
    store.Get(1)->SetRecords(Page(2)->Records());
    EXPECT_EQ(store.StreamSize(), size);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(RecordsOf(store, k - 1), Page(k)->Records().size());
    // The last page grows in place.
    store.Get(4)->SetRecords(Page(9)->Records());
    EXPECT_EQ(RecordsOf(store, 3), Page(4)->Records().size());
    EXPECT_EQ(RecordsOf(store, 4), Page(9)->Records().size());
    EXPECT_EQ(store.Get(5), nullptr);
    EXPECT_EQ(store.Get(-1), nullptr);
  }
}

// The temporary file lies in PrivateTempDir and its name starts with "PP". Group and others get no
// permission bits (mode & 077 is 0), and the file already holds data after one page.
TEST_F(PreviewTest, TemporaryFileIsPrivateAndRemoved) {
  TMetafileList store;
  store.SetUseTempFile(true);
  store.Add(*Page(3));
  std::string file = store.TempFileName();
  ASSERT_FALSE(file.empty());
  std::filesystem::path p(file);
  // Both folders are compared with exactly one trailing slash, whether or not PrivateTempDir ends
  // in one.
  EXPECT_EQ(p.parent_path().string() + "/", PrivateTempDir() + (PrivateTempDir().back() == '/' ? "" : "/"));
  EXPECT_EQ(p.filename().string().substr(0, 2), "PP");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_GT(st.st_size, 0);
  // Clear deletes the file.
  store.Clear();
  EXPECT_FALSE(std::filesystem::exists(file));

  // Switching to memory keeps the pages and removes the file.
  store.Add(*Page(2));
  store.Add(*Page(4));
  file = store.TempFileName();
  ASSERT_TRUE(std::filesystem::exists(file));
  // Switching to memory deletes the file, yet page 2 keeps its 4 rectangles.
  store.SetUseTempFile(false);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(RecordsOf(store, 1), Page(4)->Records().size());
  {
    // A list destroyed at the end of this block removes its file too.
    TMetafileList other;
    other.SetUseTempFile(true);
    other.Add(*Page(1));
    file = other.TempFileName();
  }
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(PreviewTest, DocumentStatesPagesAndOrientation) {
  TPrintPreview pp;
  pp.SetUnits(mmLoMetric);
  EXPECT_EQ(pp.PaperWidth(), 2100);
  int changes = 0;
  pp.OnChange = [&] { ++changes; };
  pp.BeginDoc();
  // State is 1 while a document is being built, 0 once it is closed, and 3 while a stored page is
  // edited.
  EXPECT_EQ(pp.State(), 1);
  ASSERT_NE(pp.GetCanvas(), nullptr);
  EXPECT_EQ(pp.GetCanvas()->Font()->Height(), -28);  // Arial 8 at 254 units per inch
  pp.GetCanvas()->Rectangle(100, 100, 500, 500);
  pp.NewPage();
  pp.SetOrientation(poLandscape);  // remakes the open page
  EXPECT_EQ(pp.PaperWidth(), 2970);
  pp.GetCanvas()->Rectangle(100, 100, 500, 500);
  pp.EndDoc();
  EXPECT_EQ(pp.State(), 0);
  EXPECT_EQ(pp.GetTotalPages(), 2);
  // After EndDoc the current page is the first; page numbers start at 1, so page 3 of two is
  // nullptr.
  EXPECT_EQ(pp.CurrentPage(), 1);
  EXPECT_EQ(pp.GetPage(1)->Width(), 2100);
  EXPECT_EQ(pp.GetPage(2)->Width(), 2970);
  EXPECT_EQ(pp.GetPage(3), nullptr);
  // A page number beyond the end is clamped to the last page, and Orientation then reads
  // landscape, matching page 2.
  pp.SetCurrentPage(9);
  EXPECT_EQ(pp.CurrentPage(), 2);
  EXPECT_EQ(pp.Orientation(), poLandscape);
  EXPECT_GT(changes, 0);

  // A square page counts as landscape.
  pp.SetOrientation(poPortrait);
  pp.SetPaperSize(2000, 2000);
  pp.BeginDoc();
  pp.NewPage();
  pp.EndDoc();
  pp.SetCurrentPage(2);
  pp.SetCurrentPage(1);
  EXPECT_EQ(pp.Orientation(), poLandscape);

  // Abort while building drops everything.
  pp.BeginDoc();
  pp.NewPage();
  pp.AbortDoc();
  EXPECT_TRUE(pp.Aborted());
  EXPECT_EQ(pp.GetTotalPages(), 0);
  EXPECT_EQ(pp.CurrentPage(), 0);
  EXPECT_EQ(pp.State(), 0);
}

// Zoom is clamped between ZoomMin (10 here) and ZoomMax, so 5 becomes 10 and counts as
// zsZoomOther. A minimum of 0, or one above the maximum, is refused. Lowering the maximum below
// the current zoom pulls the zoom down.
TEST_F(PreviewTest, ZoomAndPaperLimits) {
  TPrintPreview pp;
  pp.SetZoom(5);
  EXPECT_EQ(pp.Zoom(), 10);
  EXPECT_EQ(pp.ZoomState(), zsZoomOther);
  pp.SetZoomMax(400);
  pp.SetZoom(600);
  EXPECT_EQ(pp.Zoom(), 400);
  pp.SetZoomMin(0);    // refused
  pp.SetZoomMin(500);  // above the maximum: refused
  EXPECT_EQ(pp.ZoomMin(), 10);
  pp.SetZoomMin(450 - 100);
  EXPECT_EQ(pp.Zoom(), 400);
  pp.SetZoomMax(380);  // pulls the zoom in
  EXPECT_EQ(pp.Zoom(), 380);
  // Paper sides are clamped to 1..32767, so 0 gives 1 and 40000 gives 32767.
  pp.SetPaperSize(0, 40000);
  EXPECT_EQ(pp.PaperWidth(), 1);
  EXPECT_EQ(pp.PaperHeight(), 32767);
  pp.BeginDoc();
  pp.SetPaperSize(100, 100);  // ignored while a document is open
  EXPECT_EQ(pp.PaperWidth(), 1);
  pp.EndDoc();
}

// Four NewPage calls after BeginDoc give five pages. Drawing 30 ellipses into page 2 while editing
// adds records to it, and pages 3 to 5 stay present with their width.
TEST_F(PreviewTest, EditingAStoredPage) {
  TPrintPreview pp;
  pp.SetUnits(mmLoMetric);
  pp.BeginDoc();
  for (int k = 0; k < 4; ++k) {
    pp.GetCanvas()->Rectangle(10, 10, 100 + k, 100);
    pp.NewPage();
  }
  pp.EndDoc();
  ASSERT_EQ(pp.GetTotalPages(), 5);
  size_t before = pp.GetPage(2)->Records().size();
  pp.BeginEditPage(2);
  EXPECT_EQ(pp.State(), 3);
  for (int k = 0; k < 30; ++k) pp.GetCanvas()->Ellipse(10 * k, 300, 10 * k + 50, 350);
  pp.EndEditPage();
  EXPECT_EQ(pp.State(), 0);
  EXPECT_GT(pp.GetPage(2)->Records().size(), before);
  for (int n = 3; n <= 5; ++n) EXPECT_NE(pp.GetPage(n), nullptr);
  EXPECT_EQ(pp.GetPage(5)->Width(), 2100);
}

// The last loop pass skips NewPage, so exactly 1000 pages exist. The file must exceed 100 bytes
// per page, reading page 1000 twice must give equal records, and ClearPages deletes the file.
TEST_F(PreviewTest, ThousandPagesInTheTemporaryFile) {
  TPrintPreview pp;
  pp.SetUnits(mmLoMetric);
  pp.SetUseTempFile(true);
  pp.BeginDoc();
  for (int k = 0; k < 1000; ++k) {
    pp.GetCanvas()->Rectangle(k, 10, k + 100, 100);
    if (k < 999) pp.NewPage();
  }
  pp.EndDoc();
  EXPECT_EQ(pp.GetTotalPages(), 1000);
  std::string file = pp.Pages().TempFileName();
  ASSERT_FALSE(file.empty());
  EXPECT_GT(std::filesystem::file_size(file), 1000u * 100);
  EXPECT_EQ(pp.GetPage(1000)->Records(), pp.GetPage(1000)->Records());
  pp.ClearPages();
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(PreviewTest, InterpreterJobRendersIntoThePageStore) {
  TPrintPreview pp;
  TPreviewPages pages(pp);
  TDruckJob job;
  job.Kopf1.Footer = "[seite]/[seiten]";
  std::vector<std::string> lines = {"°KS1_0_Pelorin||Archivliste", "°KS1_1_-", "°ÜVorschau",
                                    "°T1,40,20,*", "Name|Größe|Datum"};
  for (int k = 0; k < 90; ++k)
    lines.push_back("Datei" + std::to_string(k) + ".txt|" + std::to_string(k * 1024) + "|01.03.2004");
  for (const auto& l : lines) job.Lines.push_back(Utf8ToAnsi(l));
  job.RunScript(pages);
  pages.EndDoc();
  // The job's PageStates and the store must agree on the page count.
  EXPECT_EQ(pp.GetTotalPages(), int(job.PageStates.size()));
  ASSERT_GE(pp.GetTotalPages(), 2);
  // Text is kept as outlines: a full list page stays well below a megabyte.
  const int64_t perPage = pp.Pages().StreamSize() / pp.GetTotalPages();
  EXPECT_LT(perPage, 1000000) << perPage;
  std::printf("bytes per page: %lld\n", (long long)perPage);
  // Paints page 1 at a third of 2100 x 2970 onto white and samples every third pixel in each
  // direction; more than 100 non-white samples count as a drawn page.
  TBitmap bmp(2100 / 3, 2970 / 3);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect(TRect{0, 0, bmp.Width(), bmp.Height()});
  pp.PaintPage(1, *bmp.Canvas(), TRect{0, 0, bmp.Width(), bmp.Height()});
  int ink = 0;
  for (int y = 0; y < bmp.Height(); y += 3)
    for (int x = 0; x < bmp.Width(); x += 3) ink += bmp.Canvas()->Pixels(x, y) != clWhite;
  EXPECT_GT(ink, 100);
  std::string dir = testsupport::ScreenshotDir();
  EXPECT_TRUE(bmp.SaveToPNG(dir + "/preview_page1.png"));
  // Page 2 is painted again in grayscale preview mode; only the PNG save is checked.
  pp.SetGrayscale(gsPreview);
  bmp.Canvas()->FillRect(TRect{0, 0, bmp.Width(), bmp.Height()});
  pp.PaintPage(2, *bmp.Canvas(), TRect{0, 0, bmp.Width(), bmp.Height()});
  EXPECT_TRUE(bmp.SaveToPNG(dir + "/preview_page2_grey.png"));
}

// Pages drawn when asked for: each drawn once while kept, at most a few kept, none drawn while
// another is (a repaint under the wait window gets no page rather than a half or empty one).
TEST_F(PreviewTest, PagesDrawnWhenAskedForKeepOnlyAFew) {
  TMetafileList list;
  std::vector<int> drawn;
  // Starts as a non-null dummy that is never dereferenced; if it reads nullptr afterwards, the
  // Get(1) made inside the draw callback ran and got no page.
  TMetafile* inner = reinterpret_cast<TMetafile*>(1);
  // Sets up 20 pages of fixed size 2100 x 2970. The draw callback records each index and gives
  // page k a height of 2970 + k, so a page's height shows which draw produced it.
  list.SetSource(
      20, [](int) { return TPoint{2100, 2970}; },
      [&](int k, TMetafile& page) {
        drawn.push_back(k);
        page.SetSize(2100, 2970 + k);
        if (k == 0) inner = list.Get(1);
      });
  EXPECT_EQ(list.Count(), 20);
  // PageSize answers from the size function without drawing.
  EXPECT_EQ(list.PageSize(19), (TPoint{2100, 2970}));
  ASSERT_NE(list.Get(0), nullptr);
  EXPECT_EQ(inner, nullptr);
  // Page 1 was refused during the draw of page 0 but is drawn on this request, so drawn becomes
  // {0, 1}.
  EXPECT_EQ(list.Get(1)->Height(), 2971);  // drawn now, not kept empty
  EXPECT_EQ(drawn, (std::vector<int>{0, 1}));
  for (int k = 0; k < 20; ++k) EXPECT_EQ(list.Get(k)->Height(), 2970 + k);
  // After all 20 pages were requested, only kDrawnPagesKept drawn pages remain kept.
  EXPECT_EQ(list.DrawnPagesKept(), int(TMetafileList::kDrawnPagesKept));
  const size_t before = drawn.size();
  // The recent pages 19 and 15 are still kept and not drawn again, whereas page 0 was dropped and
  // is drawn a second time.
  list.Get(19);
  list.Get(15);
  EXPECT_EQ(drawn.size(), before);  // still kept
  list.Get(0);
  EXPECT_EQ(drawn.size(), before + 1);
  // Drawn pages never go into the stream.
  EXPECT_EQ(list.StreamSize(), 0);
  // Clear drops the source along with the pages.
  list.Clear();
  EXPECT_FALSE(list.HasSource());
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Get(0), nullptr);
}

}  // namespace
