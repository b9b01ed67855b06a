/*
 * Checks how the tool bar lays its buttons out into rows and how it paints them. Each test builds
 * a form with the bar as its child; Button() and Separator() add buttons owned by the form and
 * parented to the bar, so TearDown frees everything by deleting the form. Most tests call FreeBar
 * to fix the width, then call LayoutButtons directly and compare positions. WrapsWithTheFormWidth
 * instead keeps the top alignment and lets the form's width drive the wrap. The style images are
 * loaded once for the whole suite and freed after it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controls/tool_bar_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/TestHooks.h"
#include "resources/Resources_.h"
#include "services/tools_style.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"

namespace {

class ToolBarTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::LoadStyleImages(); }
  static void TearDownTestSuite() { testsupport::FreeStyleImages(); }
  void SetUp() override {
    SetDefaultStil();
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 700, 300);
    bar = new TmyToolBar(form);
    bar->SetParent(form);
  }
  void TearDown() override { delete form; }
  // Autosize is switched off so the button keeps exactly the given width, 60 by default, which the
  // expected positions rely on.
  TmyToolButton* Button(int width = 60) {
    auto* b = new TmyToolButton(form);
    b->SetParent(bar);
    b->SetAutosize(false);
    b->SetWidth(width);
    b->OnClick = [](TObject*) {};
    return b;
  }
  // A separator's style makes it 10 wide with no caption and no autosize, as Defaults checks.
  TmyToolButton* Separator() {
    auto* b = new TmyToolButton(form);
    b->SetParent(bar);
    b->SetStyle(tbsSeparator);
    return b;
  }
  // Holds the bar at a width of its own.
  void FreeBar(int width) {
    // Without alNone the bar would follow the form's width instead of keeping its own.
    bar->SetAlign(alNone);
    bar->SetBounds(0, 0, width, bar->Height());
  }
  TForm* form = nullptr;
  TmyToolBar* bar = nullptr;
};

TEST_F(ToolBarTest, Defaults) {
  EXPECT_EQ(bar->ButtonHeight(), 22);
  EXPECT_EQ(bar->EdgeBorders(), ebTop | ebBottom);
  EXPECT_EQ(bar->Align(), alTop);
  EXPECT_EQ(bar->Color(), clBtnFace);
  EXPECT_TRUE(bar->ControlStyle & csAcceptsControls);
  TmyToolBar loose(nullptr);
  EXPECT_EQ(loose.Width(), 300);
  EXPECT_EQ(loose.Height(), 22);

  auto* b = new TmyToolButton(form);
  EXPECT_TRUE(b->Flat());
  EXPECT_TRUE(b->Autosize());
  EXPECT_EQ(b->Style(), tbsButton);
  b->SetCaption(u"Text");
  b->SetStyle(tbsSeparator);
  EXPECT_EQ(b->Width(), 10);
  EXPECT_TRUE(b->Caption().empty());
  EXPECT_FALSE(b->Autosize());
}

// In a bar 200 wide the buttons sit at 0 and 60 and the separator at 120. The row breaks after the
// separator, so the rows start at Top 1 and 25, a pitch of 24. The bar height is 1 + 2 × 24 = 49.
TEST_F(ToolBarTest, RowBreaksAfterTheSeparator) {
  FreeBar(200);
  std::vector<TControl*> c{Button(), Button(), Separator(), Button(), Button(), Button()};
  bar->LayoutButtons();
  const int expect[][2] = {{0, 1}, {60, 1}, {120, 1}, {0, 25}, {60, 25}, {120, 25}};
  for (size_t i = 0; i < c.size(); ++i) {
    EXPECT_EQ(c[i]->Left(), expect[i][0]) << i;
    EXPECT_EQ(c[i]->Top(), expect[i][1]) << i;
    EXPECT_EQ(c[i]->Height(), 22) << i;
  }
  EXPECT_EQ(bar->RowCount(), 2);
  EXPECT_EQ(bar->Height(), 49);
}

TEST_F(ToolBarTest, WithoutSeparatorTheRowRunsOn) {
  FreeBar(200);
  // A separator that comes first does not count.
  std::vector<TControl*> c{Separator(), Button(), Button(), Button(), Button()};
  bar->LayoutButtons();
  const int lefts[] = {0, 10, 70, 130, 190};
  for (size_t i = 0; i < c.size(); ++i) {
    EXPECT_EQ(c[i]->Left(), lefts[i]) << i;
    EXPECT_EQ(c[i]->Top(), 1) << i;
  }
  EXPECT_EQ(bar->RowCount(), 1);
  EXPECT_EQ(bar->Height(), 25);
}

TEST_F(ToolBarTest, InvisibleButtonTakesOnePixelAndEdgesSetTheHeight) {
  FreeBar(400);
  // With no edge borders the buttons start at Top 0 and the bar is 22 + 2 high. The hidden button
  // still takes one pixel at 60, so b starts at 61.
  bar->SetEdgeBorders(0);
  auto* a = Button();
  auto* hidden = Button();
  auto* b = Button();
  hidden->SetVisible(false);
  bar->LayoutButtons();
  EXPECT_EQ(a->Left(), 0);
  EXPECT_EQ(hidden->Left(), 60);
  EXPECT_EQ(b->Left(), 61);
  EXPECT_EQ(b->Top(), 0);
  EXPECT_EQ(bar->Height(), 22 + 2);
}

// Controls are placed in the order of their current places, not of the child list.
TEST_F(ToolBarTest, OrderFollowsCurrentPlaces) {
  FreeBar(400);
  auto* third = Button();
  auto* first = Button();
  auto* second = Button();
  auto* fourth = Button();
  // The expected order implies that tops 2, 5 and 10 form one row, ordered by Left with the tie at
  // 0 broken by Top, and that Top 30 starts a later row.
  third->SetBounds(150, 2, 60, 22);
  first->SetBounds(0, 5, 60, 22);
  second->SetBounds(0, 10, 60, 22);  // same Left, lower
  fourth->SetBounds(0, 30, 60, 22);  // next row
  bar->LayoutButtons();
  EXPECT_EQ(first->Left(), 0);
  EXPECT_EQ(second->Left(), 60);
  EXPECT_EQ(third->Left(), 120);
  EXPECT_EQ(fourth->Left(), 180);
}

TEST_F(ToolBarTest, ButtonHeightAndCaptionChangesLayOutAgain) {
  FreeBar(400);
  auto* a = new TmyToolButton(form);
  a->SetParent(bar);
  a->SetCaption(u"Neu");
  auto* b = Button();
  bar->LayoutButtons();
  EXPECT_EQ(b->Left(), a->Width());
  const int before = a->Width();
  // Only a caption change happens here, yet b moves to the new right edge of a: the change lays
  // the bar out again.
  a->SetCaption(u"Ein viel l\u00e4ngerer Text");
  EXPECT_GT(a->Width(), before);
  EXPECT_EQ(b->Left(), a->Width());

  // The bar height is the top edge 1, the row and 2 more: 33 for 30, and 3 for rows of no height.
  bar->SetButtonHeight(30);
  EXPECT_EQ(b->Height(), 30);
  EXPECT_EQ(bar->Height(), 1 + 30 + 2);
  bar->SetButtonHeight(0);  // rows of no height: no fault
  EXPECT_EQ(bar->Height(), 1 + 0 + 2);
}

TEST_F(ToolBarTest, WrapsWithTheFormWidth) {
  const char16_t* captions[] = {u"Neu", u"Laden", u"Sichern", nullptr, u"Suchen", u"Drucken", nullptr,
                                u"Hinzu", u"L\u00f6schen", u"Beenden"};
  for (const char16_t* text : captions) {
    if (!text) {
      Separator();
      continue;
    }
    auto* b = new TmyToolButton(form);
    b->SetParent(bar);
    b->SetCaption(WideString(text));
    b->OnClick = [](TObject*) {};
  }
  form->SetClientWidth(700);
  // The buttons choose their images by caption at their first paint and grow; the bar
  // follows them.
  testhooks::RenderToBitmap(bar);
  EXPECT_EQ(bar->Width(), 700);
  EXPECT_EQ(bar->RowCount(), 1);
  EXPECT_TRUE(testhooks::RenderToPNG(bar, testsupport::ScreenshotDir() + "/toolbar_wide.png"));

  // At 260 the buttons wrap into three rows, so the height is 1 + 3 × 24 = 73. Black lines run
  // along the top and bottom rows of pixels.
  form->SetClientWidth(260);
  EXPECT_EQ(bar->Width(), 260);
  EXPECT_EQ(bar->RowCount(), 3);
  EXPECT_EQ(bar->Height(), 1 + 3 * 24);
  auto bmp = testhooks::RenderToBitmap(bar);
  TCanvas* c = bmp->Canvas();
  EXPECT_EQ(ColorToRGB(c->Pixels(100, 0)), clBlack);
  EXPECT_EQ(ColorToRGB(c->Pixels(100, bar->Height() - 1)), clBlack);
  // Grooves between the rows: half dark, then white.
  EXPECT_EQ(ColorToRGB(c->Pixels(3, 23)), BlendColors(ColorToRGB(bar->Color()), clBlack, 0.5));
  EXPECT_EQ(ColorToRGB(c->Pixels(3, 24)), clWhite);
  EXPECT_EQ(ColorToRGB(c->Pixels(3, 47)), BlendColors(ColorToRGB(bar->Color()), clBlack, 0.5));
  EXPECT_EQ(ColorToRGB(c->Pixels(2, 23)), ColorToRGB(bar->Color()));
  EXPECT_TRUE(testhooks::RenderToPNG(bar, testsupport::ScreenshotDir() + "/toolbar_narrow.png"));

  // Widening again brings back one row and a height of 25.
  form->SetClientWidth(700);
  EXPECT_EQ(bar->RowCount(), 1);
  EXPECT_EQ(bar->Height(), 25);
}

TEST_F(ToolBarTest, SeparatorGrooveAndBarImages) {
  FreeBar(200);
  auto* sep = Separator();
  auto* b = Button();
  bar->LayoutButtons();
  auto bmp = testhooks::RenderToBitmap(sep);
  TCanvas* c = bmp->Canvas();
  // The separator's groove is dark at x 4 and white at x 5 in the middle, but not at y 1 or y 20,
  // so it stops short of both ends.
  EXPECT_EQ(ColorToRGB(c->Pixels(4, 10)), BlendColors(ColorToRGB(sep->Color()), clBlack, 0.5));
  EXPECT_EQ(ColorToRGB(c->Pixels(5, 10)), clWhite);
  EXPECT_EQ(ColorToRGB(c->Pixels(4, 1)), ColorToRGB(sep->Color()));
  EXPECT_EQ(ColorToRGB(c->Pixels(4, 20)), ColorToRGB(sep->Color()));

  TImageList own(16, 16);
  bar->Setimages(&own);
  testhooks::RenderToBitmap(b);
  EXPECT_EQ(b->Images(), &own);
  // Both pointers are cleared so that neither the button nor the bar keeps the address of own, a
  // local that ends with the test.
  b->SetImages(nullptr);
  bar->Setimages(nullptr);
}

}  // namespace
