// The thumbnail column: sizes, layout, marking, keys, clicks, wheel; and the print window with
// paper view and thumbnails rendered at two zooms.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "controls/tool_GraphicGradient_.h"
#include "controls/tool_button_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/QtApp.h"
#include "platform/gui/TestHooks.h"
#include "printing/Druckerform_.h"
#include "printing/druck_thumbs_.h"
#include "resources/Resources_.h"
#include "services/Utili2_start.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// Builds a document in pp with one page per entry, landscape where the entry is true, each with
// the same rectangle drawn on it; for example, {false, true, false} gives three pages with the
// second in landscape.
void BuildPages(TPrintPreview& pp, const std::vector<bool>& landscape) {
  // Tenths of a millimetre, so the 2100 by 2970 paper size is A4.
  pp.SetUnits(mmLoMetric);
  pp.SetPaperSize(2100, 2970);
  pp.SetOrientation(poPortrait);
  pp.BeginDoc();
  for (size_t i = 0; i < landscape.size(); ++i) {
    // BeginDoc opens the first page, so NewPage is called only between entries and n entries make
    // exactly n pages.
    if (i > 0) pp.NewPage();
    // The orientation is set per page after it is opened, so one document can mix portrait and
    // landscape pages.
    pp.SetOrientation(landscape[i] ? poLandscape : poPortrait);
    pp.GetCanvas()->Rectangle(100, 100, 1000, 1000);
  }
  pp.EndDoc();
}

// A 700 by 500 form holding a thumbnail column 130 wide and a paper view. Pages built in pp reach
// the thumbnails only through the view, and changes counts every OnChange the column raises.
class Thumbnails : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGuiApplication();
    form = std::make_unique<TForm>(nullptr, 0);
    form->SetBounds(0, 0, 700, 500);
    // The column and the view are created with the form as owner and are never deleted here; the
    // test drops them only through form.reset() in TearDown.
    thumbs = new TThumbnailPreview(form.get());
    thumbs->SetParent(form.get());
    thumbs->SetWidth(130);
    view = new TPrintPreviewView(form.get());
    view->SetParent(form.get());
    view->SetPreview(&pp);
    // The view is bound to pp before the column is bound to the view, so the column sees pp's
    // pages as soon as it attaches.
    thumbs->SetPrintPreview(view);
    thumbs->OnChange = [this](TObject*) { ++changes; };
  }
  void TearDown() override {
    // Unbinds the view from pp before the form and its children are destroyed.
    view->SetPreview(nullptr);
    form.reset();
  }
  // KeyDown takes the key by reference, so a local copy is passed rather than the caller's
  // constant.
  void Key(uint16_t vk, TShiftState s = 0) {
    uint16_t k = vk;
    thumbs->KeyDown(k, s);
  }
  // The width of the widest digit in the column's font; a page label is expected to be as wide as
  // its digit count times this.
  int WidestDigit() {
    TCanvas* c = thumbs->Canvas();
    c->SetFont(*thumbs->Font());
    int w = 0;
    for (char d = '0'; d <= '9'; ++d) w = std::max(w, c->TextWidth(AnsiString(1, d)));
    return w;
  }

  // Declared first, so pp is built before and destroyed after the form and the controls that point
  // at it.
  TPrintPreview pp;
  std::unique_ptr<TForm> form;
  TThumbnailPreview* thumbs = nullptr;
  TPrintPreviewView* view = nullptr;
  int changes = 0;
};

TEST_F(Thumbnails, SizesLayoutAndMarking) {
  EXPECT_EQ(thumbs->Count(), 0);
  BuildPages(pp, {false, true, false});
  ASSERT_EQ(thumbs->Count(), 3);
  EXPECT_EQ(thumbs->MarkedPage(), 1);
  EXPECT_GE(changes, 1);
  // 10 %: an A4 page at a tenth of its screen size, plus frame and shadow.
  TPaperPreview* p1 = thumbs->Thumbnail(0)->PageView();
  // At 10 % the A4 page is 79 by 112 pixels; frame and shadow add 5, so the control is 84 wide.
  EXPECT_EQ(p1->PaperWidth(), 79);
  EXPECT_EQ(p1->PaperHeight(), 112);
  EXPECT_EQ(p1->Width(), 79 + 5);
  EXPECT_EQ(p1->Left(), thumbs->Margin());
  EXPECT_EQ(p1->Top(), thumbs->Margin());
  // The landscape page gets a landscape thumbnail, below the first (one per row here).
  TPaperPreview* p2 = thumbs->Thumbnail(1)->PageView();
  EXPECT_EQ(p2->PaperWidth(), 112);
  EXPECT_EQ(p2->PaperHeight(), 79);
  TLabel* l1 = thumbs->Thumbnail(0)->PageLabel();
  EXPECT_EQ(l1->Caption(), "1");
  // The label sits 2 pixels below its page view, and the bounds checked next extend 1 pixel beyond
  // page and label on every side.
  EXPECT_EQ(l1->Top(), p1->Top() + p1->Height() + 2);
  EXPECT_EQ(l1->Width(), WidestDigit());
  EXPECT_EQ(p2->Top(), l1->Top() + l1->Height() + thumbs->Margin());
  EXPECT_EQ(thumbs->PerLine(), 1);
  EXPECT_EQ(thumbs->Lines(), 3);
  // The narrower one is centred on the wider.
  EXPECT_EQ(p1->Left() + p1->Width() / 2, thumbs->Margin() + p1->Width() / 2);
  const TRect b = thumbs->Thumbnail(0)->GetThumbnailBounds();
  EXPECT_EQ(b, (TRect{p1->Left() - 1, p1->Top() - 1, p1->Left() + p1->Width() + 1,
                      l1->Top() + l1->Height() + 1}));
  EXPECT_TRUE(thumbs->Thumbnail(0)->ContainsControl(l1));
  EXPECT_FALSE(thumbs->Thumbnail(0)->ContainsControl(p2));

  // Marking follows the page; a wider column puts two in a row.
  view->SetCurrentPage(3);
  EXPECT_EQ(thumbs->MarkedPage(), 3);
  // At 260 pixels two thumbnails fit in a row, so three pages need 2 lines and page 2 moves up
  // level with page 1.
  thumbs->SetWidth(260);
  EXPECT_EQ(thumbs->PerLine(), 2);
  EXPECT_EQ(thumbs->Lines(), 2);
  EXPECT_EQ(thumbs->Thumbnail(1)->PageView()->Top(), p1->Top());

  // Fewer pages free the others; none frees all.
  BuildPages(pp, {false});
  EXPECT_EQ(thumbs->Count(), 1);
  EXPECT_EQ(thumbs->MarkedPage(), 1);
  pp.ClearPages();
  EXPECT_EQ(thumbs->Count(), 0);
  EXPECT_EQ(thumbs->MarkedPage(), 0);
}

TEST_F(Thumbnails, LabelsOfThreeDigitsAndScrollingIntoView) {
  BuildPages(pp, std::vector<bool>(120, false));
  ASSERT_EQ(thumbs->Count(), 120);
  // Once any label needs three digits, every label is that wide, even page 1's "1".
  EXPECT_EQ(thumbs->Thumbnail(0)->PageLabel()->Width(), 3 * WidestDigit());
  EXPECT_EQ(thumbs->Thumbnail(119)->PageLabel()->Caption(), "120");
  ASSERT_TRUE(thumbs->VertShown());
  EXPECT_FALSE(thumbs->HorzShown());
  // Ctrl+Page Down: the last page, scrolled into view.
  Key(VK_NEXT, ssCtrl);
  EXPECT_EQ(pp.CurrentPage(), 120);
  EXPECT_EQ(thumbs->MarkedPage(), 120);
  const TRect b = thumbs->Thumbnail(119)->GetThumbnailBounds();
  EXPECT_GE(b.Top, 0);
  EXPECT_LE(b.Bottom, thumbs->ViewRect().Height());
  Key(VK_PRIOR, ssCtrl);
  EXPECT_EQ(pp.CurrentPage(), 1);
  EXPECT_EQ(thumbs->VertScrollBar()->Position(), 0);
  // In one column, Down, Page Down and Right each advance one page and Up goes back one.
  Key(VK_DOWN);
  EXPECT_EQ(pp.CurrentPage(), 2);
  Key(VK_NEXT);
  EXPECT_EQ(pp.CurrentPage(), 3);
  Key(VK_RIGHT);
  EXPECT_EQ(pp.CurrentPage(), 4);
  Key(VK_UP);
  EXPECT_EQ(pp.CurrentPage(), 3);
  // Wheel: 120 units per step of the increment, forwards towards the user.
  TControlScrollBar* vb = thumbs->VertScrollBar();
  const int at = vb->Position();
  // Wheel deltas accumulate: the first -60 is half a step and moves nothing, and the second
  // completes 120 and scrolls one increment down. The +240 is then two steps up, from at +
  // Increment to at - Increment.
  thumbs->DoMouseWheel(0, -60, TPoint{});
  EXPECT_EQ(vb->Position(), at);
  thumbs->DoMouseWheel(0, -60, TPoint{});
  EXPECT_EQ(vb->Position(), at + vb->Increment);
  // Thumbnails move with the scroll position, so page 1's top is the margin minus the position.
  EXPECT_EQ(thumbs->Thumbnail(0)->PageView()->Top(), thumbs->Margin() - vb->Position());
  thumbs->DoMouseWheel(0, 240, TPoint{});
  EXPECT_EQ(vb->Position(), at - vb->Increment);
}

TEST_F(Thumbnails, HorizontalOrientationAndClicks) {
  BuildPages(pp, {false, false, false, false});
  thumbs->SetAlign(alNone);
  thumbs->SetBounds(0, 0, 400, 160);
  view->SetAlign(alNone);
  view->SetBounds(0, 160, 400, 300);
  thumbs->SetOrientation(sbHorizontal);
  // One per column in 160 pixels: the pages run to the right.
  EXPECT_EQ(thumbs->PerLine(), 1);
  TPaperPreview* p1 = thumbs->Thumbnail(0)->PageView();
  TPaperPreview* p2 = thumbs->Thumbnail(1)->PageView();
  EXPECT_EQ(p2->Top(), p1->Top());
  EXPECT_EQ(p2->Left(), p1->Left() + p1->Width() + thumbs->Margin());
  Key(VK_RIGHT);
  EXPECT_EQ(pp.CurrentPage(), 2);
  Key(VK_DOWN);
  EXPECT_EQ(pp.CurrentPage(), 3);
  // A click on a label or a page view shows that page.
  form->Show();
  TLabel* l4 = thumbs->Thumbnail(3)->PageLabel();
  testhooks::Click(l4, 2, 2);
  EXPECT_EQ(pp.CurrentPage(), 4);
  testhooks::Click(p1, 10, 10);
  EXPECT_EQ(pp.CurrentPage(), 1);
  EXPECT_EQ(thumbs->MarkedPage(), 1);
  // Zoom and look re-lay out.
  thumbs->SetZoom(20);
  // Doubling the zoom doubles the paper width from 79 to 158.
  EXPECT_EQ(thumbs->Thumbnail(0)->PageView()->PaperWidth(), 158);
  thumbs->PaperView().SetShadowWidth(0);
  // With the shadow removed only the 2-pixel frame is left, so the shadow was the other 3 of the
  // earlier 5.
  EXPECT_EQ(thumbs->Thumbnail(0)->PageView()->Width(), 158 + 2);
  form->Hide();
}

// ---------------------------------------------------------------- the print window

class PrintWindowView : public ::testing::Test {
 protected:
  // The program's parts are started once for the suite and stopped after its last test.
  static void SetUpTestSuite() { testsupport::StartProgramParts(); }
  static void TearDownTestSuite() { testsupport::StopProgramParts(); }
};

TEST_F(PrintWindowView, PaperViewAndThumbnailsAtTwoZooms) {
  ProgrammInfo.PrintKeepSettings = false;
  auto form = std::make_unique<TDruck>(nullptr);
  ASSERT_NE(form->PreviewView, nullptr);
  ASSERT_NE(form->ThumbnailPreview, nullptr);
  EXPECT_EQ(form->PreviewView->Preview(), &form->PP);
  EXPECT_EQ(form->ThumbnailPreview->PrintPreview(), form->PreviewView);
  // The view's gradient takes its colours from Stil.
  EXPECT_EQ(form->PreviewView->GradientColorBegin(), Stil.PreviewColor);
  EXPECT_EQ(form->PreviewView->GradientColorEnd(), Stil.FooterColor);
  form->ResetJob();
  form->SetHeaderTexts("Pelorin", "", "Archivliste", "Seite [seite]/[seiten]");
  form->AddHeading("Fotos");
  form->AddTableSpec("1,50,25,*");
  form->AddLine(A("Name|Größe|Datum"));
  for (int k = 0; k < 60; ++k)
    form->AddLine("Bild" + std::to_string(k) + ".jpg|" + std::to_string(k * 1024) + "|01.03.2004");
  form->KeptCopy = form->Job.Lines;
  form->RenderJob();
  // A heading, a header row and 60 lines render to exactly two pages.
  ASSERT_EQ(form->PP.GetTotalPages(), 2);
  EXPECT_EQ(form->ThumbnailPreview->Count(), 2);
  EXPECT_EQ(form->ThumbnailPreview->MarkedPage(), 1);

  const std::string dir = testsupport::ScreenshotDir();
  form->ZoomClick(form->zoomFitbtn);
  // At fit zoom the whole page is visible, so the view cannot be dragged.
  EXPECT_FALSE(form->PreviewView->Draggable());
  EXPECT_EQ(form->labelzoom->Caption(), "Zoom: " + std::to_string(form->PP.Zoom()) + "%");
  EXPECT_TRUE(testhooks::RenderToPNG(form.get(), dir + "/print_window_fit.png"));

  // The next page through its thumbnail, then 100 %: scroll bars, the status follows.
  form->ThumbnailPreview->ShowPage(2);
  EXPECT_EQ(form->Labelseite->Caption(), "Seite 2/2");
  EXPECT_EQ(form->ThumbnailPreview->MarkedPage(), 2);
  form->ZoomClick(form->zoomOriginalbtn);
  EXPECT_EQ(form->labelzoom->Caption(), "Zoom: 100%");
  EXPECT_TRUE(form->PreviewView->Draggable());
  EXPECT_TRUE(form->PreviewView->VertShown());
  EXPECT_TRUE(testhooks::RenderToPNG(form.get(), dir + "/print_window_100.png"));
  // The marker moved: page 1 has its black frame back, page 2 the marker colour.
  TThumbnailPreview* t = form->ThumbnailPreview;
  // Pixel (0, 0) of each thumbnail bitmap is its frame: black when not marked, the marker colour
  // when marked.
  EXPECT_EQ(t->Thumbnail(0)->PageView()->Bitmap()->Canvas()->Pixels(0, 0), clBlack);
  EXPECT_EQ(t->Thumbnail(1)->PageView()->Bitmap()->Canvas()->Pixels(0, 0), t->MarkerColor());
  // The bars lie above the sheet.
  TScrollBar* bar = form->PreviewView->VBar;
  // The vertical bar must be one of the view's last two controls, so it lies above the sheet.
  EXPECT_EQ(form->PreviewView->Controls(form->PreviewView->ControlCount() - 1) == bar ||
                form->PreviewView->Controls(form->PreviewView->ControlCount() - 2) == bar,
            true);
  // A zoom key on the view updates the window's zoom text.
  uint16_t plus = VK_ADD;
  // VK_ADD zooms in one step, from 100 % to 110 %, and the window's zoom text follows.
  form->PreviewView->KeyDown(plus, 0);
  EXPECT_EQ(form->labelzoom->Caption(), "Zoom: 110%");
}

}  // namespace
