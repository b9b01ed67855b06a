/*
 * Checks the splitter against the host panel that SetUp builds: which neighbours it finds, how
 * drags resize the aligned control, how the collapse button hides and restores it, the
 * minimum-size limits, and what it paints. Every panel and splitter is owned by the form, so
 * deleting the form in TearDown frees them all. The mouse helpers take host coordinates and
 * convert them with the splitter's Left and Top at the moment of each call, because the splitter
 * moves while it is dragged. Pixel checks render the control to a bitmap through the test hooks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controls/tool_Graphic_Splitter_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "services/tools_style.h"
#include "tests/support/TestSupport.h"

namespace {

// A parent 800 x 300 with a left panel of 300, the splitter and a client panel.
class SplitterTest : public ::testing::Test {
 protected:
  // Children are created left to right, alLeft before alClient, so the splitter lies between left
  // (0 to 300) and client (312 to 800); its 12-pixel width is the width that spDouble sets for a
  // left splitter.
  void SetUp() override {
    // Resets the shared style so the paint checks in GripDots compare against the same back colour
    // in every test.
    SetDefaultStil();
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 900, 400);
    host = NewPanel(form, alNone, 0, 0, 800, 300, clWhite);
    left = NewPanel(host, alLeft, 0, 0, 300, 300, RGB(200, 220, 255));
    sp = new TmySplitter(form);
    sp->SetParent(host);
    sp->SetBounds(300, 0, 12, 300);
    sp->SetAlign(alLeft);
    client = NewPanel(host, alClient, 312, 0, 488, 300, RGB(255, 240, 200));
  }
  void TearDown() override { delete form; }
  // Panels are owned by the form, not by their parent, so TearDown frees them. Bounds are set
  // before Align, so the aligned layout starts from those places.
  TPanel* NewPanel(TWinControl* parent, TAlign a, int l, int t, int w, int h, TColor c) {
    auto* p = new TPanel(form);
    p->SetParent(parent);
    p->SetBevelOuter(bvNone);
    p->SetBounds(l, t, w, h);
    p->SetAlign(a);
    p->SetColor(c);
    return p;
  }
  // Mouse at a point of the host (the splitter moves while it is dragged).
  void Down(int x, int y) { testhooks::MouseDown(sp, x - sp->Left(), y - sp->Top()); }
  void Move(int x, int y) { testhooks::MouseMove(sp, x - sp->Left(), y - sp->Top()); }
  void Up(int x, int y) { testhooks::MouseUp(sp, x - sp->Left(), y - sp->Top()); }
  // Converts the button rectangle from splitter to host coordinates: Rect(2, 135, 10, 165) at Left
  // 300 gives the point (306, 150).
  TPoint ButtonCentre() const {
    const TRect r = sp->ButtonRect();
    return TPoint{sp->Left() + (r.Left + r.Right) / 2, sp->Top() + (r.Top + r.Bottom) / 2};
  }
  // Owned by the form; the raw pointers are only for access and are never deleted on their own.
  TForm* form = nullptr;
  TPanel *host = nullptr, *left = nullptr, *client = nullptr;
  TmySplitter* sp = nullptr;
};

TEST_F(SplitterTest, DefaultsAndLineType) {
  EXPECT_TRUE(sp->Beveled());
  EXPECT_EQ(sp->GripType(), gtRaised);
  EXPECT_EQ(sp->LineType(), spDouble);
  EXPECT_FALSE(sp->HasButton());
  EXPECT_EQ(sp->MinSize, 1);
  EXPECT_EQ(sp->MinSizeClient, 0);
  EXPECT_FALSE(sp->AutoSnap);
  EXPECT_EQ(sp->ResizeStyle, rsUpdate);
  EXPECT_EQ(sp->Width(), 12);

  // The line type sets the thickness across the splitter: 8 for single and 12 for double, applied
  // to Width for a left splitter and to Height for a top one.
  sp->SetLineType(spSingle);
  EXPECT_EQ(sp->Width(), 8);
  sp->SetLineType(spDouble);
  EXPECT_EQ(sp->Width(), 12);

  auto* top = new TmySplitter(form);
  top->SetParent(host);
  top->SetAlign(alTop);
  top->SetLineType(spSingle);
  EXPECT_EQ(top->Height(), 8);
  top->SetLineType(spDouble);
  EXPECT_EQ(top->Height(), 12);
}

TEST_F(SplitterTest, NeighboursOnBothSides) {
  EXPECT_EQ(sp->AlignedControl(), left);
  EXPECT_EQ(sp->ClientControl(), client);
  // A control of no width still counts, one pixel towards the splitter.
  left->SetWidth(0);
  EXPECT_EQ(sp->Left(), 0);
  EXPECT_EQ(sp->AlignedControl(), left);
  left->SetWidth(300);
  // Disabled or hidden children are passed over.
  client->SetEnabled(false);
  EXPECT_EQ(sp->ClientControl(), nullptr);
  client->SetEnabled(true);
  left->SetVisible(false);
  EXPECT_EQ(sp->AlignedControl(), nullptr);
}

// Two splitters face the same client panel from opposite sides; the bottom splitter's aligned
// control lies below it.
TEST_F(SplitterTest, NeighboursOfTopAndBottomSplitters) {
  auto* box = NewPanel(form, alNone, 0, 310, 200, 90, clWhite);
  auto* head = NewPanel(box, alTop, 0, 0, 200, 30, clRed);
  auto* s = new TmySplitter(form);
  s->SetParent(box);
  s->SetAlign(alTop);
  s->SetBounds(0, 30, 200, 12);
  auto* foot = NewPanel(box, alBottom, 0, 70, 200, 20, clBlue);
  auto* s2 = new TmySplitter(form);
  s2->SetParent(box);
  s2->SetAlign(alBottom);
  s2->SetBounds(0, 58, 200, 12);
  auto* rest = NewPanel(box, alClient, 0, 42, 200, 16, clLime);
  EXPECT_EQ(s->AlignedControl(), head);
  EXPECT_EQ(s->ClientControl(), rest);
  EXPECT_EQ(s2->AlignedControl(), foot);
  EXPECT_EQ(s2->ClientControl(), rest);
  // Collapsing a top splitter takes the height of its control.
  s->SetHasButton(true);
  s->ToggleCollapse();
  EXPECT_EQ(head->Height(), 0);
  EXPECT_EQ(head->Width(), 200);
  EXPECT_EQ(s->Top(), 0);
  s->ToggleCollapse();
  EXPECT_EQ(head->Height(), 30);

  // Smallest sizes beside a top splitter are heights: 30 < 40 is corrected and refused.
  s->MinSize = 40;
  // Width is recorded so the test can check that the drag changed only the height and left the
  // width alone.
  const int width = head->Width();
  testhooks::MouseDown(s, 20, 2);
  testhooks::MouseMove(s, 20, 22);
  EXPECT_EQ(head->Height(), 40);
  EXPECT_EQ(head->Width(), width);
  testhooks::MouseUp(s, 20, 2);
}

// The press lands 6 pixels inside the splitter. Moving 50 to the right makes left 350 and the
// splitter follows; the change in y is ignored for a left splitter. After Up, further moves resize
// nothing.
TEST_F(SplitterTest, DragResizesTheAlignedControl) {
  Down(306, 100);
  EXPECT_TRUE(sp->Dragging());
  Move(356, 100);
  EXPECT_EQ(left->Width(), 350);
  EXPECT_EQ(sp->Left(), 350);
  Move(256, 120);
  EXPECT_EQ(left->Width(), 250);
  Up(256, 120);
  EXPECT_FALSE(sp->Dragging());
  Move(400, 120);
  EXPECT_EQ(left->Width(), 250);
}

TEST_F(SplitterTest, ButtonCollapsesAndRestores) {
  sp->SetHasButton(true);
  using Arrow = std::array<TPoint, 3>;
  // The arrow is centred in the splitter and its middle point points toward the panel while open
  // (left here) and away from it when collapsed.
  const int cx = sp->Width() / 2, cy = sp->Height() / 2;
  const Arrow pointsLeft{TPoint{cx + 2, cy - 4}, TPoint{cx - 2, cy}, TPoint{cx + 2, cy + 4}};
  const Arrow pointsRight{TPoint{cx - 2, cy - 4}, TPoint{cx + 2, cy}, TPoint{cx - 2, cy + 4}};
  // On a 300-high splitter the button is 30 high, centred at 150, with 2 pixels left free on each
  // side across the 12-pixel width.
  EXPECT_EQ(sp->ButtonRect(), Rect(2, 150 - 15, 10, 150 + 15));
  EXPECT_EQ(sp->ArrowPoints(), pointsLeft);

  // A press in the button starts no drag.
  TPoint b = ButtonCentre();
  // A press inside the button starts no drag, so moving 40 pixels right leaves the width at 300.
  // Releasing back on the button toggles the collapse, and CollapsedSize keeps the 300.
  Down(b.X, b.Y);
  Move(b.X + 40, b.Y);
  EXPECT_EQ(left->Width(), 300);
  Move(b.X, b.Y);
  Up(b.X, b.Y);
  EXPECT_TRUE(sp->Collapsed());
  EXPECT_EQ(sp->CollapsedSize(), 300);
  EXPECT_EQ(left->Width(), 0);
  EXPECT_EQ(sp->Left(), 0);
  EXPECT_EQ(sp->ArrowPoints(), pointsRight);

  // The second click restores the width that CollapsedSize kept.
  b = ButtonCentre();
  testhooks::Click(sp, b.X - sp->Left(), b.Y);
  EXPECT_FALSE(sp->Collapsed());
  EXPECT_EQ(left->Width(), 300);
  EXPECT_EQ(sp->ArrowPoints(), pointsLeft);
}

// Collapsed by its button, the neighbour of no width is still the one a drag opens.
TEST_F(SplitterTest, CollapsedNeighbourOpensByDrag) {
  // After the collapse the splitter is at 0. A press at x 6 is inside it, and dragging to 156
  // moves 150, so the zero-width panel opens to 150.
  sp->SetHasButton(true);
  const TPoint b = ButtonCentre();
  testhooks::Click(sp, b.X - sp->Left(), b.Y - sp->Top());
  ASSERT_EQ(left->Width(), 0);
  ASSERT_EQ(sp->Left(), 0);
  Down(6, 20);
  EXPECT_TRUE(sp->Dragging());
  Move(60, 20);
  Move(156, 20);
  Up(156, 20);
  EXPECT_EQ(left->Width(), 150);
  EXPECT_EQ(sp->Left(), 150);

  // The same for a panel collapsed above a top splitter.
  auto* top = NewPanel(client, alTop, 0, 0, 488, 50, clWhite);
  auto* ts = new TmySplitter(form);
  ts->SetBounds(0, 50, 488, 12);
  ts->SetParent(client);
  ts->SetAlign(alTop);
  ts->SetHasButton(true);
  const TRect tb = ts->ButtonRect();
  testhooks::Click(ts, (tb.Left + tb.Right) / 2, (tb.Top + tb.Bottom) / 2);
  ASSERT_EQ(top->Height(), 0);
  ASSERT_EQ(ts->Top(), 0);
  testhooks::MouseDown(ts, 20, 6 - ts->Top());
  testhooks::MouseMove(ts, 20, 30 - ts->Top());
  testhooks::MouseMove(ts, 20, 86 - ts->Top());
  testhooks::MouseUp(ts, 20, 86 - ts->Top());
  EXPECT_EQ(top->Height(), 80);
}

TEST_F(SplitterTest, ArrowDirections) {
  // Each case gives the arrow's middle point relative to the splitter's centre: toward the aligned
  // panel while open, away from it when collapsed.
  struct Case {
    TAlign align;
    bool collapsed;
    TPoint tip;  // middle point, relative to the centre
  };
  const Case cases[] = {
      {alLeft, false, {-2, 0}}, {alLeft, true, {2, 0}},  {alRight, false, {2, 0}},
      {alRight, true, {-2, 0}}, {alTop, false, {0, -2}}, {alTop, true, {0, 2}},
      {alBottom, false, {0, 2}}, {alBottom, true, {0, -2}},
  };
  for (const Case& c : cases) {
    auto* owner = NewPanel(form, alNone, 0, 0, 100, 100, clWhite);
    // For right and bottom alignment the panel is placed at 60, so it lies on the far side of the
    // splitter at 50.
    const bool farSide = c.align == alRight || c.align == alBottom;
    auto* p = NewPanel(owner, c.align, farSide ? 60 : 0, farSide ? 60 : 0, 40, 40, clRed);
    auto* s = new TmySplitter(form);
    s->SetParent(owner);
    s->SetAlign(c.align);
    s->SetBounds(50, 50, 12, 12);
    ASSERT_EQ(s->AlignedControl(), p) << c.align;
    s->SetHasButton(true);
    if (c.collapsed) s->ToggleCollapse();
    ASSERT_EQ(s->Collapsed(), c.collapsed);
    const TPoint mid = s->ArrowPoints()[1];
    EXPECT_EQ(mid.X - s->Width() / 2, c.tip.X) << c.align << " " << c.collapsed;
    EXPECT_EQ(mid.Y - s->Height() / 2, c.tip.Y) << c.align << " " << c.collapsed;
  }
}

// A drag that began beside the button and ends on it is over: moving on resizes nothing.
TEST_F(SplitterTest, ReleaseOnTheButtonEndsARunningDrag) {
  // The drag first widens left to 330. Releasing on the button collapses the splitter and keeps
  // 330 as CollapsedSize. The later move shows that the drag has ended.
  sp->SetHasButton(true);
  Down(306, 20);
  Move(336, 20);
  EXPECT_EQ(left->Width(), 330);
  const TPoint b = ButtonCentre();
  Up(b.X, b.Y);
  EXPECT_TRUE(sp->Collapsed());
  EXPECT_EQ(sp->CollapsedSize(), 330);
  EXPECT_EQ(left->Width(), 0);
  Move(500, 20);
  EXPECT_EQ(left->Width(), 0);
}

TEST_F(SplitterTest, WithoutAlignedControlTheButtonDoesNothing) {
  // With the only aligned candidate hidden, the button has nothing to collapse.
  left->SetVisible(false);
  sp->SetHasButton(true);
  const TPoint b = ButtonCentre();
  testhooks::Click(sp, b.X - sp->Left(), b.Y);
  EXPECT_FALSE(sp->Collapsed());
}

TEST_F(SplitterTest, MinSizeCorrectsAndRefuses) {
  // Left starts at 50, below MinSize 100. The drag moves 100 to the right, and the expected width
  // is MinSize, 100.
  sp->MinSize = 100;
  left->SetWidth(50);
  ASSERT_EQ(sp->Left(), 50);
  Down(56, 100);
  Move(156, 100);  // asks for 150
  EXPECT_EQ(left->Width(), 100);
  Up(156, 100);
}

TEST_F(SplitterTest, MinSizeClientCorrectsAndRefuses) {
  // The first move asks for 600 and gets it, leaving the client 188. The second asks for 610 and
  // is expected at host 800 minus MinSizeClient 200, splitter 12 and 2 more, which is 586, leaving
  // the client 202.
  sp->MinSizeClient = 200;
  Down(306, 100);
  Move(606, 100);
  EXPECT_EQ(left->Width(), 600);
  EXPECT_EQ(client->Width(), 188);
  Move(616, 100);
  EXPECT_EQ(left->Width(), 800 - 200 - 12 - 2);
  EXPECT_EQ(client->Width(), 202);
  Up(616, 100);
}

TEST_F(SplitterTest, MinSizeClientLargerThanTheParentLeavesNoNegativeSize) {
  // A client minimum larger than the whole host still ends with a width of 0 for the left panel,
  // not a negative one.
  sp->MinSizeClient = 5000;
  Down(306, 100);
  Move(310, 100);
  EXPECT_EQ(left->Width(), 0);
  Up(310, 100);
}

TEST_F(SplitterTest, HoverTurnsTheArrowOrange) {
  sp->SetHasButton(true);
  const int cx = sp->Width() / 2, cy = sp->Height() / 2;
  // The pixel one right of the centre lies on the arrow. Its colour is clInactiveCaption normally
  // and kSplitterHotColor while the mouse is over the splitter; moving the mouse onto client ends
  // the hover.
  auto arrowColour = [&] { return ColorToRGB(testhooks::RenderToBitmap(sp)->Canvas()->Pixels(cx + 1, cy)); };
  EXPECT_EQ(arrowColour(), ColorToRGB(clInactiveCaption));
  testhooks::MouseMove(sp, 6, 40);
  EXPECT_TRUE(sp->Hovered());
  EXPECT_EQ(arrowColour(), kSplitterHotColor);
  testhooks::MouseMove(client, 100, 40);
  EXPECT_FALSE(sp->Hovered());
  EXPECT_EQ(arrowColour(), ColorToRGB(clInactiveCaption));
}

TEST_F(SplitterTest, GripDots) {
  // Corner pixel is the style's back colour. A raised grip draws white at the top left of a dot
  // and grey at the bottom right, and gtSunken swaps the two. Without a bevel, (2, 2) shows only
  // the control's colour.
  auto px = [&](int x, int y) { return ColorToRGB(testhooks::RenderToBitmap(sp)->Canvas()->Pixels(x, y)); };
  EXPECT_EQ(px(0, 0), ColorToRGB(Stil.BackColor));
  EXPECT_EQ(px(2, 2), clWhite);
  EXPECT_EQ(px(4, 4), clGray);
  EXPECT_EQ(px(3, 3), clGray);
  EXPECT_EQ(px(6, 2), clWhite);
  sp->SetGripType(gtSunken);
  EXPECT_EQ(px(2, 2), clGray);
  EXPECT_EQ(px(4, 4), clWhite);
  sp->SetBeveled(false);
  EXPECT_EQ(px(2, 2), ColorToRGB(sp->Color()));
}

TEST_F(SplitterTest, Screenshots) {
  // Both pictures are taken with the button shown: one open, one after a collapse.
  sp->SetHasButton(true);
  EXPECT_TRUE(testhooks::RenderToPNG(host, testsupport::ScreenshotDir() + "/splitter_open.png"));
  sp->ToggleCollapse();
  EXPECT_TRUE(testhooks::RenderToPNG(host, testsupport::ScreenshotDir() + "/splitter_collapsed.png"));
}

}  // namespace
