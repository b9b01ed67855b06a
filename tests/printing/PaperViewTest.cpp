// The paper table, the paper sheet, the look of sheets and the preview view: zoom layout,
// scroll bars, keys, wheel and dragging.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/gui/Forms.h"
#include "platform/gui/QtApp.h"
#include "platform/gui/TestHooks.h"
#include "printing/druck_paper_.h"
#include "printing/druck_paperview_.h"

namespace {

// ---------------------------------------------------------------- paper table

TEST(PaperTable, IdsRunFromOneWithoutFortyEightAndFortyNine) {
  int want = 1;
  for (int t = 0; t < int(pCustom); ++t) {
    if (want == 48) want = 50;
    EXPECT_EQ(PaperSizeInfo(TPaperType(t)).ID, want) << "member " << t;
    ++want;
  }
  EXPECT_EQ(want, 69);
  EXPECT_EQ(PaperSizeInfo(pCustom).ID, 256);
  EXPECT_EQ(PaperTypeOfId(48), pCustom);
  EXPECT_EQ(PaperTypeOfId(50), pLetterExtra);
  EXPECT_EQ(PaperTypeOfId(68), pA3ExtraTransverse);
}

TEST(PaperTable, TellingRowsAndNames) {
  struct Row {
    TPaperType t;
    int id, w, h;
    TUnits u;
    const char* name;
  } rows[] = {
      {pLetter, 1, 8500, 11000, mmHiEnglish, "Letter"},
      {pLetterSmall, 2, 8500, 11000, mmHiEnglish, ""},
      {pLedger, 4, 17000, 11000, mmHiEnglish, ""},
      {pA3, 8, 2970, 4200, mmLoMetric, "A3"},
      {pA4, 9, 2100, 2970, mmLoMetric, "A4"},
      {pA5, 11, 1480, 2100, mmLoMetric, "A5"},
      {pB4, 12, 2500, 3540, mmLoMetric, "B4"},
      {pB5, 13, 1820, 2570, mmLoMetric, "B5"},
      {pEnv12, 22, 4750, 11000, mmHiEnglish, ""},
      {pEnvDL, 27, 1100, 2200, mmLoMetric, ""},
      {pEnvB6, 35, 1760, 1250, mmLoMetric, ""},
      {pFanfoldUSStd, 39, 14875, 11000, mmHiEnglish, ""},
      {pEnvInvite, 47, 2200, 2200, mmLoMetric, ""},
      {pA4Extra, 53, 9270, 12690, mmHiEnglish, ""},
      {pA4Plus, 60, 2100, 3300, mmLoMetric, "A4 plus"},
      {pA3Extra, 63, 3220, 4450, mmLoMetric, "A3 extra"},
      {pA5Extra, 64, 1740, 2350, mmLoMetric, "A5 extra"},
      {pB5Extra, 65, 2010, 2760, mmLoMetric, "B5 extra"},
      {pA2, 66, 4200, 5940, mmLoMetric, "A2"},
      {pA3ExtraTransverse, 68, 3220, 4450, mmLoMetric, ""},
      {pCustom, 256, 0, 0, mmLoMetric, "Benutzer"},
  };
  for (const Row& r : rows) {
    const TPaperSizeInfo& p = PaperSizeInfo(r.t);
    EXPECT_EQ(p.ID, r.id) << r.id;
    EXPECT_EQ(p.Width, r.w) << r.id;
    EXPECT_EQ(p.Height, r.h) << r.id;
    if (r.t != pCustom) {
      EXPECT_EQ(p.Units, r.u) << r.id;
    }
    EXPECT_STREQ(p.Name, r.name) << r.id;
  }
  EXPECT_EQ(PaperTypeOfSize(2100, 2970, mmLoMetric), pA4);
  EXPECT_EQ(PaperTypeOfSize(2970, 2100, mmLoMetric), pA4);
  EXPECT_EQ(PaperTypeOfSize(2101, 2970, mmLoMetric), pCustom);
  // A wide paper keeps its short side as width in portrait.
  int w = 0, h = 0;
  ASSERT_TRUE(PaperSizeIn(pLedger, mmHiEnglish, poPortrait, w, h));
  EXPECT_EQ(w, 11000);
  EXPECT_EQ(h, 17000);
}

// ---------------------------------------------------------------- sheet

class PaperView : public ::testing::Test {
 protected:
  void SetUp() override { EnsureGuiApplication(); }
};

// Counts frame drawings.
class CountingSheet : public TPaperPreview {
 public:
  using TPaperPreview::TPaperPreview;
  void DrawPaperFrame() override {
    ++frames;
    TPaperPreview::DrawPaperFrame();
  }
  int frames = 0;
};

TColor Px(TPaperPreview& s, int x, int y) { return s.Bitmap()->Canvas()->Pixels(x, y); }

TEST_F(PaperView, SheetSizesFrameAndShadow) {
  CountingSheet s(nullptr);
  EXPECT_EQ(s.PaperWidth(), 105);
  EXPECT_EQ(s.PaperHeight(), 148);
  EXPECT_EQ(s.Width(), 105 + 2 + 3);
  s.SetColor(clBtnFace);
  s.SetPaperSize(40, 30);
  EXPECT_EQ(s.Width(), 45);
  EXPECT_EQ(s.Height(), 35);
  EXPECT_EQ(s.GetPageRect(), (TRect{1, 1, 41, 31}));
  EXPECT_EQ(s.PageToOuter(TPoint{10, 20}), (TPoint{15, 25}));
  EXPECT_EQ(s.OuterToPage(TPoint{15, 25}), (TPoint{10, 20}));
  int paints = 0;
  s.OnPaint = [&](TObject*, TCanvas* c, const TRect& r) {
    ++paints;
    EXPECT_EQ(r, s.GetPageRect());
    // Drawing is clipped to the page.
    c->Brush()->SetColor(clRed);
    c->FillRect(TRect{0, 0, 100, 100});
  };
  (void)testhooks::RenderToBitmap(&s);
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(s.frames, 1);
  EXPECT_EQ(Px(s, 0, 0), clBlack);           // frame
  EXPECT_EQ(Px(s, 41, 0), clBlack);          // frame's right edge
  EXPECT_EQ(Px(s, 20, 15), clRed);           // content
  EXPECT_EQ(Px(s, 43, 1), ColorToRGB(clBtnFace));    // corner square top right
  EXPECT_EQ(Px(s, 43, 10), ColorToRGB(clBtnShadow)); // right shadow
  EXPECT_EQ(Px(s, 1, 33), ColorToRGB(clBtnFace));    // corner square bottom left
  EXPECT_EQ(Px(s, 10, 33), ColorToRGB(clBtnShadow)); // bottom shadow

  // Invalidate paints the content again, not the frame; a colour redraws the frame.
  s.Invalidate();
  (void)testhooks::RenderToBitmap(&s);
  EXPECT_EQ(paints, 2);
  EXPECT_EQ(s.frames, 1);
  s.SetBorderColor(clBlue);
  (void)testhooks::RenderToBitmap(&s);
  EXPECT_EQ(s.frames, 2);
  EXPECT_EQ(Px(s, 0, 0), clBlue);

  // Border and shadow sizes keep the inner size.
  s.SetShadowSize(0);
  s.SetBorderSize(0);
  EXPECT_EQ(s.PaperWidth(), 40);
  EXPECT_EQ(s.Width(), 40);
  s.OnPaint = nullptr;
  (void)testhooks::RenderToBitmap(&s);
  // No frame and no shadow: paper to the edges.
  EXPECT_EQ(Px(s, 0, 0), clWhite);
  EXPECT_EQ(Px(s, 39, 29), clWhite);
  s.SetBorderSize(2);
  s.SetShadowSize(0);
  (void)testhooks::RenderToBitmap(&s);
  EXPECT_EQ(s.Width(), 44);
  EXPECT_EQ(Px(s, 43, 1), clBlue);  // frame up to the edge: no shadow, no corner square
  EXPECT_EQ(Px(s, 1, 33), clBlue);
}

TEST_F(PaperView, OptionsGoToSheets) {
  TPaperPreviewOptions o;
  int changes = 0;
  o.OnChange = [&] { ++changes; };
  o.SetPaperColor(clYellow);
  o.SetBorderWidth(2);
  o.SetShadowWidth(5);
  o.SetShadowWidth(5);
  EXPECT_EQ(changes, 3);
  TPaperPreviewOptions copy;
  o.AssignTo(copy);
  EXPECT_EQ(copy.PaperColor(), clYellow);
  EXPECT_EQ(copy.ShadowWidth(), 5);
  EXPECT_EQ(copy.DragCursor(), crHandPoint);
  EXPECT_EQ(copy.GrabCursor(), crDrag);
  TPaperPreview s(nullptr);
  s.SetPaperSize(50, 60);
  copy.AssignTo(s);
  EXPECT_EQ(s.PaperColor(), clYellow);
  EXPECT_EQ(s.BorderSize(), 2);
  EXPECT_EQ(s.ShadowSize(), 5);
  EXPECT_EQ(s.PaperWidth(), 50);
  EXPECT_EQ(s.Width(), 50 + 4 + 5);
}

// ---------------------------------------------------------------- the preview view

// A4 pages in 0.1 mm; `landscape` marks the pages turned.
void BuildPages(TPrintPreview& pp, const std::vector<bool>& landscape) {
  pp.SetUnits(mmLoMetric);
  pp.SetPaperSize(2100, 2970);
  pp.SetOrientation(poPortrait);
  pp.BeginDoc();
  for (size_t i = 0; i < landscape.size(); ++i) {
    if (i > 0) pp.NewPage();
    pp.SetOrientation(landscape[i] ? poLandscape : poPortrait);
    pp.GetCanvas()->Rectangle(100, 100, 1000, 1000);
  }
  pp.EndDoc();
}

class PreviewView : public PaperView {
 protected:
  void SetUp() override {
    PaperView::SetUp();
    form = std::make_unique<TForm>(nullptr, 0);
    form->SetBounds(0, 0, 600, 500);
    view = new TPrintPreviewView(form.get());
    view->SetParent(form.get());
    view->SetAlign(alNone);
    view->SetBounds(0, 0, 500, 400);
    pp.OnChange = [this] { ++ppChanges; };
    view->SetPreview(&pp);
    view->OnChange = [this](TObject*) { ++viewChanges; };
  }
  void TearDown() override {
    view->SetPreview(nullptr);
    form.reset();
  }
  void Key(uint16_t vk, TShiftState s = 0) {
    uint16_t k = vk;
    view->KeyDown(k, s);
    EXPECT_EQ(k, 0) << vk;
  }

  TPrintPreview pp;
  std::unique_ptr<TForm> form;
  TPrintPreviewView* view = nullptr;
  int ppChanges = 0, viewChanges = 0;
};

TEST_F(PreviewView, ZoomLayoutAndScrollBars) {
  EXPECT_FALSE(view->Sheet()->Visible());
  BuildPages(pp, {false, true});
  EXPECT_GT(ppChanges, 0);  // the earlier handler still runs
  ASSERT_TRUE(view->Sheet()->Visible());
  EXPECT_EQ(pp.CurrentPage(), 1);
  // To fit (the default): the whole page in the view, no scroll bar, centred across.
  TPaperPreview* s = view->Sheet();
  EXPECT_FALSE(view->HorzShown());
  EXPECT_FALSE(view->VertShown());
  EXPECT_EQ(s->Height(), 400 - 20);
  EXPECT_EQ(s->Top(), 10);
  EXPECT_NEAR(s->Left() + s->Width() / 2, 250, 1);
  EXPECT_EQ(pp.ZoomState(), zsZoomToFit);
  EXPECT_EQ(pp.Zoom(), int(std::nearbyint(s->PaperHeight() * 100.0 / 1123)));

  // 100 %: an A4 page at its screen size (794 x 1123), both directions scroll.
  view->SetZoom(100);
  EXPECT_EQ(pp.ZoomState(), zsZoomOther);
  EXPECT_EQ(s->PaperWidth(), 794);
  EXPECT_EQ(s->PaperHeight(), 1123);
  EXPECT_TRUE(view->HorzShown());
  EXPECT_TRUE(view->VertShown());
  EXPECT_EQ(view->VertScrollBar()->Range, s->Height() + 20);
  EXPECT_EQ(s->Left(), 10);

  // To width: no horizontal bar, the vertical one takes its room.
  view->SetZoomState(zsZoomToWidth);
  EXPECT_FALSE(view->HorzShown());
  EXPECT_TRUE(view->VertShown());
  EXPECT_EQ(s->Width(), 500 - view->BarSize() - 20);

  // Limits: 5 gives the minimum, 600 the maximum.
  pp.SetZoomMax(400);
  view->SetZoom(5);
  EXPECT_EQ(pp.Zoom(), 10);
  view->SetZoom(600);
  EXPECT_EQ(pp.Zoom(), 400);

  // The landscape page gets a landscape sheet.
  view->SetZoom(50);
  const int portraitW = s->Width();
  view->SetCurrentPage(2);
  EXPECT_EQ(pp.CurrentPage(), 2);
  EXPECT_GT(s->Width(), s->Height());
  EXPECT_EQ(s->Height(), portraitW);
}

TEST_F(PreviewView, KeysAndWheel) {
  BuildPages(pp, {false, false, false});
  view->SetZoom(100);
  TControlScrollBar* hb = view->HorzScrollBar();
  TControlScrollBar* vb = view->VertScrollBar();
  const int inc = vb->Increment;
  Key(VK_DOWN);
  EXPECT_EQ(vb->Position(), inc);
  Key(VK_DOWN, ssShift);
  EXPECT_EQ(vb->Position(), inc + 1);
  Key(VK_DOWN, ssCtrl);
  EXPECT_EQ(vb->Position(), inc + 1 + view->ViewRect().Height());
  Key(VK_END, ssCtrl);
  EXPECT_EQ(vb->Position(), vb->Range - view->ViewRect().Height());
  // The sheet moved with the position.
  EXPECT_EQ(view->Sheet()->Top(), 10 - vb->Position());
  Key(VK_HOME, ssCtrl);
  EXPECT_EQ(vb->Position(), 0);
  Key(VK_END);
  EXPECT_EQ(hb->Position(), hb->Range - view->ViewRect().Width());
  Key(VK_HOME);
  EXPECT_EQ(hb->Position(), 0);

  Key(VK_NEXT);
  EXPECT_EQ(pp.CurrentPage(), 2);
  Key(VK_NEXT, ssCtrl);
  EXPECT_EQ(pp.CurrentPage(), 3);
  Key(VK_PRIOR, ssCtrl);
  EXPECT_EQ(pp.CurrentPage(), 1);
  Key(VK_ADD);
  EXPECT_EQ(pp.Zoom(), 110);
  Key(VK_SUBTRACT);
  EXPECT_EQ(pp.Zoom(), 100);
  EXPECT_GT(viewChanges, 0);

  // Wheel: deltas add up to 120 before a step; towards the user scrolls down.
  EXPECT_TRUE(view->DoMouseWheel(0, -60, TPoint{}));
  EXPECT_EQ(vb->Position(), 0);
  EXPECT_TRUE(view->DoMouseWheel(0, -60, TPoint{}));
  EXPECT_EQ(vb->Position(), inc);
  EXPECT_TRUE(view->DoMouseWheel(0, 240, TPoint{}));
  EXPECT_EQ(vb->Position(), 0);
  // Shift or the middle button: pages; Ctrl: zoom (down towards the user).
  EXPECT_TRUE(view->DoMouseWheel(ssShift, -120, TPoint{}));
  EXPECT_EQ(pp.CurrentPage(), 2);
  EXPECT_TRUE(view->DoMouseWheel(ssMiddle, 120, TPoint{}));
  EXPECT_EQ(pp.CurrentPage(), 1);
  EXPECT_TRUE(view->DoMouseWheel(ssCtrl, -120, TPoint{}));
  EXPECT_EQ(pp.Zoom(), 90);
  // Other combinations are not handled.
  EXPECT_FALSE(view->DoMouseWheel(ssAlt, -120, TPoint{}));
  EXPECT_FALSE(view->DoMouseWheel(ssCtrl | ssShift, -120, TPoint{}));
  EXPECT_EQ(pp.Zoom(), 90);
}

TEST_F(PreviewView, DraggingTheSheetScrolls) {
  BuildPages(pp, {false});
  view->SetZoom(200);
  TPaperPreview* s = view->Sheet();
  ASSERT_TRUE(view->Draggable());
  EXPECT_EQ(s->Cursor(), crHandPoint);
  view->VertScrollBar()->SetPosition(100);
  view->HorzScrollBar()->SetPosition(100);
  s->OnMouseDown(s, mbLeft, 0, 50, 50);
  EXPECT_EQ(s->Cursor(), crDrag);
  s->OnMouseMove(s, ssLeft, 70, 40);  // right and up: content follows the mouse
  EXPECT_EQ(view->HorzScrollBar()->Position(), 80);
  EXPECT_EQ(view->VertScrollBar()->Position(), 110);
  s->OnMouseUp(s, mbLeft, 0, 70, 40);
  EXPECT_EQ(s->Cursor(), crHandPoint);
  // Fitted: nothing to drag.
  view->SetZoomState(zsZoomToFit);
  EXPECT_FALSE(view->Draggable());
  EXPECT_EQ(s->Cursor(), crDefault);
  // A point of the page in paper units.
  view->SetZoom(100);
  view->HorzScrollBar()->SetPosition(0);
  view->VertScrollBar()->SetPosition(0);
  const TPoint p = view->ScreenToPaper(TPoint{s->Left() + 1 + 96, s->Top() + 1 + 96});
  EXPECT_EQ(p.X, 254);
  EXPECT_EQ(p.Y, 254);
}

TEST_F(PreviewView, PagesGoneHideTheSheet) {
  BuildPages(pp, {false});
  view->SetZoom(150);
  ASSERT_TRUE(view->Sheet()->Visible());
  pp.ClearPages();
  EXPECT_FALSE(view->Sheet()->Visible());
  EXPECT_FALSE(view->HorzShown());
  EXPECT_FALSE(view->VertShown());
  // Detached: the preview gets its own handler back.
  view->SetPreview(nullptr);
  const int before = ppChanges;
  BuildPages(pp, {false});
  EXPECT_GT(ppChanges, before);
  EXPECT_FALSE(view->Sheet()->Visible());
}

}  // namespace
