#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "controls/tool_start_bild.h"
#include "controls/tools_memo.h"
#include "listview/tool_view_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "resources/Resources_.h"
#include "services/tools_style.h"
#include "tests/support/CpuClock.h"
#include "tests/support/TestSupport.h"
#include "tests/listview/ViewOnForm.h"

namespace {

std::string U8(const WideString& w) { return WideToUtf8(w); }

class ViewInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterBuiltinResources();
    LoadToolImages();
    Stil.SortAnimation = false;
    view = testsupport::ViewOnForm(form, Bounds(0, 0, 480, 320), Bounds(10, 10, 400, 200));
    view->AddColumn(u"Name", 120, -1, "t");
    view->AddColumn(u"Wert", 80, -1, "z");
  }
  void TearDown() override {
    testhooks::ClearModalHooks();
    testhooks::ClearModalLog();
    delete form;
    Stil.SortAnimation = true;
  }
  void Rows(int n) {
    for (int i = 0; i < n; ++i) view->AddItem(AnsiToWide("Zeile " + std::to_string(i) + "|" + std::to_string(i)));
  }
  // Three parents with two children each: P0 C00 C01 P1 C10 C11 P2 C20 C21 (all collapsed).
  void Tree(tmylisttype typ) {
    view->SetTyp(typ);
    for (int p = 0; p < 3; ++p) {
      tmylistitem* parent = view->AddItem(AnsiToWide("P" + std::to_string(p)));
      for (int c = 0; c < 2; ++c) view->AddChild(parent, AnsiToWide("C" + std::to_string(p) + std::to_string(c)));
    }
  }
  // Middle of row i (rows fit, no scrolling) at x.
  TPoint RowPoint(int line, int x = 60) {
    TRect c;
    view->GetContentRect(c);
    return TPoint{x, c.Top + view->HeaderHeight() + line * view->GetRowHeight() + view->GetRowHeight() / 2};
  }
  void Key(uint16_t vk, TShiftState shift = 0) { testhooks::SendKey(view, vk, shift); }
  // Paints once so that the view knows whether its rows fit.
  void Paint() { testhooks::RenderToBitmap(view); }
  TForm* form = nullptr;
  Tmylistview* view = nullptr;
};

TEST_F(ViewInputTest, KeyNavigationTable) {
  Rows(50);
  Paint();
  const int page = (view->ClientHeight() - 20) / view->GetRowHeight();
  struct Case {
    const char* name;
    int start;
    uint16_t key;
    int expected;
  } cases[] = {
      {"down", 3, VK_DOWN, 4},       {"up", 3, VK_UP, 2},          {"down on last", 49, VK_DOWN, 49},
      {"up on first", 0, VK_UP, 0},  {"home", 20, VK_HOME, 0},     {"end", 20, VK_END, 49},
      {"page down", 0, VK_NEXT, page}, {"page down at end", 45, VK_NEXT, 49},
      {"page up", 30, VK_PRIOR, 30 - page}, {"page up at start", 2, VK_PRIOR, 0},
  };
  for (const Case& c : cases) {
    view->SetItemIndex(c.start);
    Key(c.key);
    EXPECT_EQ(view->ItemIndex(), c.expected) << c.name;
    EXPECT_EQ(view->FocusedIndex(), c.expected) << c.name;
  }
  // After End the last row is in view.
  Key(VK_END);
  Paint();
  EXPECT_GE(view->BottomIndex, 49);

  // Without a focused row, Down only focuses the first row.
  view->SetItemIndex(-1);
  Key(VK_DOWN);
  EXPECT_EQ(view->FocusedIndex(), 0);
  EXPECT_EQ(view->ItemIndex(), -1);
  // PgDn without a selection selects the first row.
  Key(VK_NEXT);
  EXPECT_EQ(view->ItemIndex(), 0);
}

// Rows that come into a view without a selection leave the first selected and the keyboard on
// it: the first Down selects the second row, however the rows came (appended, by path into a
// tree, assigned from another view).
TEST_F(ViewInputTest, FirstDownAfterFillingMovesOn) {
  auto* other = new Tmylistview(form);
  other->AddItem(u"Arbeit");
  other->AddItem(u"Festplatte");
  const std::pair<const char*, std::function<void()>> fills[] = {
      {"AddItem", [&] { view->AddItem(u"Arbeit"); view->AddItem(u"Festplatte"); }},
      {"AddPath", [&] { view->SetTyp(myListTree); view->AddPath(u"Arbeit"); view->AddPath(u"Festplatte"); }},
      {"SetItems", [&] { view->SetItems(*other->Items()); }},
  };
  for (const auto& [how, fill] : fills) {
    view->Clear();
    view->SetTyp(myListNormal);
    fill();
    Paint();
    ASSERT_EQ(view->GetCount(), 2) << how;
    EXPECT_EQ(view->ItemIndex(), 0) << how;
    Key(VK_DOWN);
    EXPECT_EQ(view->ItemIndex(), 1) << how << ": the first Down did not move";
    EXPECT_EQ(view->FocusedIndex(), 1) << how;
  }
}

TEST_F(ViewInputTest, DownPassesTitleRowsInTheFocusTypes) {
  view->SetTyp(myListTabelle);
  Rows(4);
  view->Items()->GetItem(2)->TitelZeile = true;
  view->SetItemIndex(1);
  Key(VK_DOWN);
  EXPECT_EQ(view->ItemIndex(), 3);
  Key(VK_UP);
  EXPECT_EQ(view->ItemIndex(), 1);
}

TEST_F(ViewInputTest, TreeKeysExpandCollapseAndEnterChildren) {
  Tree(myListTree);
  tmylistitem* p0 = view->Items()->GetItem(0);
  tmylistitem* p1 = view->Items()->GetItem(3);
  view->SetItemIndex(0);
  Key(VK_ADD);
  EXPECT_TRUE(p0->Expanded());
  Key(VK_SUBTRACT);
  EXPECT_FALSE(p0->Expanded());
  Key(VK_OEM_PLUS);
  EXPECT_TRUE(p0->Expanded());
  p0->Collapsible = false;
  Key(VK_OEM_MINUS);
  EXPECT_TRUE(p0->Expanded()) << "not collapsible";
  p0->Collapsible = true;
  Key(VK_MULTIPLY);
  EXPECT_TRUE(p1->Expanded());
  Key(VK_DIVIDE);
  EXPECT_FALSE(p0->Expanded());
  EXPECT_FALSE(p1->Expanded());

  // Down from a collapsed parent enters its first child, which expands the parent.
  Key(VK_DOWN);
  EXPECT_EQ(view->ItemIndex(), 1);
  EXPECT_TRUE(p0->Expanded());

  // Plus and minus without a selection end the handling without the key event.
  int keyEvents = 0;
  view->OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { ++keyEvents; };
  view->SetItemIndex(-1);
  Key(VK_ADD);
  Key(VK_SUBTRACT);
  EXPECT_EQ(keyEvents, 0);
  Key(VK_DOWN);
  EXPECT_EQ(keyEvents, 1);
}

TEST_F(ViewInputTest, SpaceAndControlKeysForChecksAndSelection) {
  Rows(5);
  view->SetCheckbox(true);
  for (int i = 0; i < 4; ++i) view->Items()->GetItem(i)->Checkbox = true;
  view->Items()->GetItem(3)->Enabled = false;
  int keyEvents = 0;
  view->OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { ++keyEvents; };
  view->SetItemIndex(1);
  Key(VK_SPACE);
  EXPECT_TRUE(view->Items()->GetItem(1)->Checked());
  Key(VK_SPACE);
  EXPECT_FALSE(view->Items()->GetItem(1)->Checked());
  EXPECT_EQ(keyEvents, 2);
  view->SetItemIndex(4);  // no check box: Space is swallowed
  Key(VK_SPACE);
  EXPECT_EQ(keyEvents, 2);

  Key('A', ssCtrl);
  EXPECT_TRUE(view->Items()->GetItem(0)->Checked());
  EXPECT_FALSE(view->Items()->GetItem(3)->Checked()) << "disabled rows keep their state";
  Key('I', ssCtrl);
  EXPECT_FALSE(view->Items()->GetItem(0)->Checked());

  // Multi-select: Ctrl+A selects all, Ctrl+Shift+A nothing, Ctrl+I inverts.
  view->SetCheckbox(false);
  view->SetMultiSelect(true);
  Key('A', ssCtrl | ssShift);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(view->Items()->GetItem(i)->SelectedFlag());
  Key('A', ssCtrl);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(view->Items()->GetItem(i)->SelectedFlag());
  view->Items()->GetItem(2)->SetSelected(false);
  Key('I', ssCtrl);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(view->Items()->GetItem(i)->SelectedFlag(), i == 2);
}

TEST_F(ViewInputTest, ShiftRangeFromTheAnchor) {
  Rows(8);
  view->SetMultiSelect(true);
  TPoint p = RowPoint(2);
  testhooks::Click(view, p.X, p.Y);
  EXPECT_EQ(view->SelectionAnchor, 2);
  Key(VK_DOWN, ssShift);
  Key(VK_DOWN, ssShift);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(view->Items()->GetItem(i)->SelectedFlag(), i >= 2 && i <= 4) << i;
  Key(VK_UP, ssShift);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(view->Items()->GetItem(i)->SelectedFlag(), i >= 2 && i <= 3) << i;
  // Shift+click from the anchor, Ctrl+click flips one row.
  p = RowPoint(6);
  testhooks::Click(view, p.X, p.Y, mbLeft, ssShift);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(view->Items()->GetItem(i)->SelectedFlag(), i >= 2 && i <= 6) << i;
  p = RowPoint(4);
  testhooks::Click(view, p.X, p.Y, mbLeft, ssCtrl);
  EXPECT_FALSE(view->Items()->GetItem(4)->SelectedFlag());
}

TEST_F(ViewInputTest, ClickSelectsAndFiresOnlyOnReleaseOverThePressedRow) {
  Rows(6);
  view->FocusClick = false;
  int clicks = 0, itemClicks = 0;
  tmylistitem* clicked = nullptr;
  view->OnClick = [&](TObject*) { ++clicks; };
  view->OnClickItem = [&](TObject*, tmylistitem* r) {
    ++itemClicks;
    clicked = r;
  };
  TPoint p = RowPoint(3);
  testhooks::Click(view, p.X, p.Y);
  EXPECT_EQ(view->ItemIndex(), 3);
  EXPECT_EQ(clicked, view->Items()->GetItem(3));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(itemClicks, 1);

  TPoint q = RowPoint(5);
  testhooks::MouseDown(view, p.X, RowPoint(1).Y);
  testhooks::MouseMove(view, q.X, q.Y);
  testhooks::MouseUp(view, q.X, q.Y);
  EXPECT_EQ(view->ItemIndex(), 1);
  EXPECT_EQ(clicks, 1) << "release over another row";
  EXPECT_EQ(itemClicks, 1);
}

TEST_F(ViewInputTest, TreeButtonHitAndCheckBoxColumn) {
  Tree(myListTree);
  tmylistitem* p0 = view->Items()->GetItem(0);
  TPoint p = RowPoint(0, 20);
  testhooks::Click(view, p.X, p.Y);
  EXPECT_TRUE(p0->Expanded());
  testhooks::ClearModalLog();
  p = RowPoint(0, 30);
  // Wait out the double-click time of the layer by pressing a different row in between.
  testhooks::Click(view, RowPoint(1).X, RowPoint(1).Y);
  testhooks::Click(view, p.X, p.Y);
  EXPECT_TRUE(p0->Expanded()) << "x = 30 is beside the box";
  testhooks::Click(view, RowPoint(1).X, RowPoint(1).Y);
  p = RowPoint(0, 20);
  testhooks::Click(view, p.X, p.Y);
  EXPECT_FALSE(p0->Expanded());

  // A click below the rows leaves the selected row's box alone.
  view->SetItemIndex(3);
  tmylistitem* p1 = view->Items()->GetItem(3);
  bool before = p1->Expanded();
  testhooks::Click(view, 20, view->ClientHeight() - 5);
  EXPECT_EQ(p1->Expanded(), before);

  // myListSub with check boxes: box up to 18, check area from 18 to 38.
  view->SetTyp(myListSub);
  view->SetCheckbox(true);
  view->CollapseAll();
  view->Items()->GetItem(0)->Checkbox = true;
  p = RowPoint(0, 28);
  testhooks::Click(view, p.X, p.Y);
  EXPECT_TRUE(view->Items()->GetItem(0)->Checked());
  EXPECT_FALSE(view->Items()->GetItem(0)->Expanded());
}

TEST_F(ViewInputTest, DoubleClickAndEnter) {
  Rows(4);
  int dbl = 0;
  tmylistitem* item = nullptr;
  view->OnDblClickItem = [&](TObject*, tmylistitem* r) {
    ++dbl;
    item = r;
  };
  TPoint p = RowPoint(2);
  testhooks::DblClick(view, p.X, p.Y);
  EXPECT_EQ(dbl, 1);
  EXPECT_EQ(item, view->Items()->GetItem(2));
  Key(VK_RETURN);
  Key(VK_F4);
  EXPECT_EQ(dbl, 3);
  view->Items()->GetItem(2)->Enabled = false;
  Key(VK_RETURN);
  EXPECT_EQ(dbl, 3) << "disabled row";
  // Not in the header strip.
  testhooks::DblClick(view, 30, 5);
  EXPECT_EQ(dbl, 3);
}

// The second press of a double click of the host's mouse is a press like the first: a check
// box flips back, an expand box closes again, and the second release fires OnMouseUp and
// OnClick. Only when the double click's own handling filled the view anew does that press
// select, focus and arm nothing.
TEST_F(ViewInputTest, SecondPressOfAHostDoubleClickActsUnlessTheDoubleClickRefilledTheView) {
  form->Show();
  auto drain = [] {
    for (int i = 0; i < 3; ++i) Application()->ProcessMessages();
  };
  // Press and release, then the double-click press and its release.
  auto firstClick = [&](TPoint p) {
    testhooks::HostQueueClick(view, p.X, p.Y);
    drain();
  };
  auto secondClick = [&](TPoint p) {
    testhooks::HostQueueMouse(view, testhooks::hmaDoubleClick, p.X, p.Y);
    testhooks::HostQueueMouse(view, testhooks::hmaRelease, p.X, p.Y);
    drain();
  };
  int dbl = 0, ups = 0, clicks = 0, checks = 0;
  view->FocusClick = false;
  view->OnDblClick = [&](TObject*) { ++dbl; };
  view->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++ups; };
  view->OnClick = [&](TObject*) { ++clicks; };
  view->OnItemCheckChange = [&](TObject*, tmylistitem*) { ++checks; };

  // A check box of a sub list (check area from x = 18 to 38).
  Tree(myListSub);
  view->SetCheckbox(true);
  tmylistitem* p0 = view->Items()->GetItem(0);
  p0->Checkbox = true;
  firstClick(RowPoint(0, 28));
  EXPECT_TRUE(p0->Checked());
  secondClick(RowPoint(0, 28));
  EXPECT_EQ(1, dbl);
  EXPECT_FALSE(p0->Checked()) << "the second press flips the box back";
  EXPECT_EQ(2, checks);
  EXPECT_EQ(2, ups);
  EXPECT_EQ(2, clicks);

  // The expand box of a tree (x = 20 on a parent without check boxes).
  view->Clear();
  view->SetCheckbox(false);
  Tree(myListTree);
  Paint();
  tmylistitem* t0 = view->Items()->GetItem(0);
  testhooks::HostQueueClick(view, RowPoint(4).X, RowPoint(4).Y);  // another row: no double click
  drain();
  firstClick(RowPoint(0, 20));
  EXPECT_TRUE(t0->Expanded());
  secondClick(RowPoint(0, 20));
  EXPECT_FALSE(t0->Expanded()) << "the second press closes the box again";
  EXPECT_EQ(2, dbl);

  // A double click that fills the view anew: its press lands on a new row, which it neither
  // selects nor clicks.
  view->Clear();
  view->SetTyp(myListNormal);
  Rows(6);
  Paint();
  view->OnDblClick = [&](TObject*) {
    ++dbl;
    view->Clear();
    Rows(6);
    view->SetItemIndex(0);
  };
  testhooks::HostQueueClick(view, RowPoint(5).X, RowPoint(5).Y);
  drain();
  clicks = ups = 0;
  firstClick(RowPoint(3));
  EXPECT_EQ(3, view->ItemIndex());
  secondClick(RowPoint(3));
  EXPECT_EQ(3, dbl);
  EXPECT_EQ(0, view->ItemIndex()) << "the press on the new rows selected one";
  EXPECT_EQ(1, clicks) << "the release on the new rows clicked one";
}

TEST_F(ViewInputTest, KeyUpFiresOnClickByFocusClickOrEnter) {
  Rows(3);
  int clicks = 0;
  view->OnClick = [&](TObject*) { ++clicks; };
  view->SetItemIndex(0);
  clicks = 0;
  testhooks::SendKeyUp(view, VK_DOWN);
  EXPECT_EQ(clicks, 1);
  view->FocusClick = false;
  testhooks::SendKeyUp(view, VK_DOWN);
  EXPECT_EQ(clicks, 1);
  testhooks::SendKeyUp(view, VK_RETURN);
  EXPECT_EQ(clicks, 2);
  view->OnKeyPress = [](TObject*, char&) {};
  testhooks::SendKeyUp(view, VK_RETURN);
  EXPECT_EQ(clicks, 2);
}

TEST_F(ViewInputTest, WheelActsAsArrowsWithoutBarAndScrollsPagesWithIt) {
  Rows(5);
  Paint();
  view->SetItemIndex(1);
  testhooks::Wheel(view, -120);
  EXPECT_EQ(view->ItemIndex(), 2);
  testhooks::Wheel(view, 120);
  testhooks::Wheel(view, 120);
  EXPECT_EQ(view->ItemIndex(), 0);

  // A page of exactly five rows: one turn moves the top row by four.
  view->Clear();
  Rows(100);
  const int rh = view->GetRowHeight();
  for (int h = 60; h < 400; ++h) {
    view->SetHeight(h);
    if (view->GetInnerHeight() - view->HeaderHeight() == 5 * rh) break;
  }
  ASSERT_EQ(view->GetInnerHeight() - view->HeaderHeight(), 5 * rh);
  view->SetItemIndex(0);
  Paint();
  ASSERT_FALSE(view->GetAllRowsFit());
  testhooks::Wheel(view, -120);
  EXPECT_EQ(view->TopIndex, 4);
  EXPECT_EQ(view->ItemIndex(), 0) << "the wheel scrolls, the selection stays";
  testhooks::Wheel(view, -120);
  EXPECT_EQ(view->TopIndex, 8);
  testhooks::Wheel(view, 120);
  EXPECT_EQ(view->TopIndex, 4);
  // At the end the scrolling stops once the last rows fit.
  view->TopIndex = 95;
  testhooks::Wheel(view, -120);
  EXPECT_EQ(view->TopIndex, 96);
  testhooks::Wheel(view, -120);
  EXPECT_EQ(view->TopIndex, 96);
  // WheelScrolls off: arrows again.
  view->WheelScrolls = false;
  view->SetItemIndex(3);
  testhooks::Wheel(view, -120);
  EXPECT_EQ(view->ItemIndex(), 4);
}

TEST_F(ViewInputTest, ScrollBarCodesMoveTheTopRow) {
  Rows(100);
  view->SetItemIndex(0);
  Paint();
  ASSERT_FALSE(view->GetAllRowsFit());
  const int rh = view->GetRowHeight();
  TScrollBar* bar = view->VScroll;
  bar->Scroll(SB_LINEDOWN);
  EXPECT_EQ(view->TopIndex, 1);
  EXPECT_EQ(bar->Position(), rh);
  bar->Scroll(SB_LINEUP);
  bar->Scroll(SB_LINEUP);
  EXPECT_EQ(view->TopIndex, 0);
  EXPECT_EQ(bar->Position(), 0);

  // Dragging the thumb: the top row follows, painting leaves the bar alone.
  bar->Scroll(SB_THUMBTRACK, 30 * rh);
  EXPECT_TRUE(view->ThumbTracking);
  EXPECT_EQ(view->TopIndex, 30);
  bar->Scroll(SB_THUMBTRACK, 40 * rh - 3);
  EXPECT_EQ(view->TopIndex, 40);
  Paint();
  EXPECT_EQ(bar->Position(), 40 * rh - 3);
  bar->Scroll(SB_ENDSCROLL);
  EXPECT_FALSE(view->ThumbTracking);
  EXPECT_EQ(bar->Position(), 40 * rh);
  bar->Scroll(SB_PAGEDOWN);
  EXPECT_GT(view->TopIndex, 40);
  bar->Scroll(SB_TOP);
  EXPECT_EQ(view->TopIndex, 0);

  // Line down stops once the rest fits.
  view->TopIndex = 99;
  bar->Scroll(SB_LINEDOWN);
  EXPECT_EQ(view->TopIndex, 99);

  // A thumb far down a long list takes the row by index.
  view->Clear();
  Rows(3000);
  view->SetItemIndex(0);
  Paint();
  bar->Scroll(SB_THUMBTRACK, 2000 * rh + 1);
  EXPECT_EQ(view->TopIndex, 2000);
  bar->Scroll(SB_ENDSCROLL);
}

// The thumb shows the row whose line it reaches, also where line positions are no indexes.
TEST_F(ViewInputTest, ThumbFindsTheRowByItsLinePosition) {
  view->SetTyp(myListTree);
  for (int p = 0; p < 3000; ++p) {
    tmylistitem* parent = view->AddItem(AnsiToWide("Eltern " + std::to_string(p)));
    for (int c = 0; c < 5; ++c) view->AddChild(parent, AnsiToWide("Kind " + std::to_string(p) + "." + std::to_string(c)));
  }
  view->SetItemIndex(0);
  Paint();
  const int rh = view->GetRowHeight();
  view->VScroll->Scroll(SB_THUMBTRACK, 2000 * rh);
  EXPECT_EQ(U8(view->RowList()[size_t(view->TopIndex)]->GetCaption()), "Eltern 2000");
  view->VScroll->Scroll(SB_ENDSCROLL);

  // Rows two lines high.
  view->Clear();
  view->SetTyp(myListNormal);
  Rows(800);
  for (tmylistitem* r : view->RowList()) r->SetDesign("H2");
  view->SetItemIndex(0);
  Paint();
  view->VScroll->Scroll(SB_THUMBTRACK, 1200 * rh);
  EXPECT_EQ(view->TopIndex, 600);
  view->VScroll->Scroll(SB_THUMBTRACK, 1201 * rh);
  EXPECT_EQ(view->TopIndex, 601);
  view->VScroll->Scroll(SB_ENDSCROLL);
  EXPECT_EQ(view->VScroll->Position(), 1202 * rh);
}

TEST_F(ViewInputTest, CheckingAllRadioRows) {
  Rows(4);
  view->SetCheckbox(true);
  std::vector<std::string> events;
  view->OnItemCheckChange = [&](TObject*, tmylistitem* r) {
    events.push_back(U8(r->GetCaption()).substr(6) + (r->Checked() ? "+" : "-"));
  };
  const int groups[] = {0, 0, 1, -1};
  for (int i = 0; i < 4; ++i) {
    view->Items()->GetItem(i)->Checkbox = true;
    view->Items()->GetItem(i)->Gruppe = groups[i];
  }
  view->Items()->GetItem(0)->SetChecked(true);
  events.clear();
  view->SetItemIndex(0);
  Key('A', ssCtrl);
  EXPECT_EQ(events, (std::vector<std::string>{"0-", "1+", "2+", "3+"}));
  events.clear();
  Key('I', ssCtrl);
  EXPECT_EQ(events, (std::vector<std::string>{"1-", "0+", "0-", "1+", "2-", "3-"}));

  // Many rows in two radio groups: each check must not search the whole list.
  view->OnItemCheckChange = nullptr;
  view->Clear();
  for (int i = 0; i < 200000; ++i) {
    tmylistitem* r = view->AddItem(u"x");
    r->Checkbox = true;
    r->Gruppe = i % 2;
  }
  view->SetItemIndex(0);
  auto start = testsupport::CpuClock::now();
  Key('A', ssCtrl);
  Key('I', ssCtrl);
  const double seconds = std::chrono::duration<double>(testsupport::CpuClock::now() - start).count();
  int checked = 0;
  for (tmylistitem* r : view->RowList()) checked += r->Checked();
  EXPECT_EQ(checked, 2);
  EXPECT_TRUE(view->RowList()[199998]->Checked());
  EXPECT_LT(seconds, 20.0);
}

TEST_F(ViewInputTest, HorizontalKeysAndCellColumns) {
  view->AddColumn(u"Notiz", 80, -1, "");
  Rows(3);
  view->ZellenSelect = true;
  view->Columns()->GetColumn(1)->Select = false;
  view->SetItemIndex(0);
  view->SetColselected(2);
  Key(VK_LEFT);
  EXPECT_EQ(view->Colselected(), 0) << "column 1 cannot be selected";
  Key(VK_RIGHT);
  EXPECT_EQ(view->Colselected(), 1);
  // The cell column under the pointer.
  TRect c;
  view->GetContentRect(c);
  EXPECT_EQ(view->GetColumnAt(c.Left + 10, RowPoint(0).Y), 0);
  EXPECT_EQ(view->GetColumnAt(c.Left + 130, RowPoint(0).Y), 2) << "not selectable: the next one";
  EXPECT_EQ(view->GetColumnAt(c.Left + 210, RowPoint(0).Y), 2);
  EXPECT_EQ(view->GetColumnAt(c.Left + 10, view->ClientHeight() - 3), -1);

  // Without cell selection Left and Right scroll a wide view by a third of the page.
  view->ZellenSelect = false;
  view->SpalteVartyp = svScrollbar;
  view->Columns()->GetColumn(2)->Width = 600;
  view->LayoutColumns(-1, 0);
  Paint();
  ASSERT_GT(view->HScroll->Height(), 0);
  const int step = view->HScroll->PageSize() / 3;
  Key(VK_RIGHT);
  EXPECT_EQ(view->HScroll->Position(), step);
  Key(VK_LEFT);
  Key(VK_LEFT);
  EXPECT_EQ(view->HScroll->Position(), 0);
  for (int i = 0; i < 20; ++i) Key(VK_RIGHT);
  EXPECT_EQ(view->HScroll->Position(), view->HScroll->Max() - view->HScroll->PageSize());
}

TEST_F(ViewInputTest, CellEditingCommitCancelAndReadOnly) {
  Rows(3);
  view->ZellenEdit = true;
  view->ZellenSelect = true;
  view->SetItemIndex(1);
  view->SetColselected(1);
  auto memoOf = [](TModalRequest& r) { return As<TMyMemo>(r.Form->FindComponent("Memo")); };
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    EXPECT_EQ(r.Form->Caption(), "Zellentext bearbeiten");
    EXPECT_EQ(memoOf(r)->GetTextW(), u"1");
    memoOf(r)->SetTextW(W("zwölf"));
    return mrOk;
  });
  Key(VK_RETURN);
  EXPECT_EQ(view->Items()->GetItem(1)->Cells()->Items(1)->Text(), W("zwölf"));
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    memoOf(r)->SetTextW(u"weg");
    return mrCancel;
  });
  Key(VK_RETURN);
  EXPECT_EQ(view->Items()->GetItem(1)->Cells()->Items(1)->Text(), W("zwölf"));

  // Refused by the event, or handled by it.
  view->OnZelleCanEdit = [](TObject*, tmylistitem*, int, bool& ok) { ok = false; };
  Key(VK_RETURN);
  EXPECT_TRUE(testhooks::ModalLog().size() == 2);
  view->OnZelleCanEdit = nullptr;
  int own = 0;
  view->OnZelleEdit = [&](TObject*, tmylistitem*) { ++own; };
  Key(VK_RETURN);
  EXPECT_EQ(own, 1);
  view->OnZelleEdit = nullptr;

  // A read-only design cell.
  view->ZellenDesign = true;
  view->Items()->GetItem(1)->SetDesign("|p");
  testhooks::ClearModalLog();
  AnsiString shown;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    if (auto* l = As<TLabel>(r.Form->FindComponent("lblText"))) shown = l->Caption();
    return mrOk;
  });
  Key(VK_RETURN);
  ASSERT_EQ(testhooks::ModalLog().size(), 1u);
  EXPECT_EQ(shown, A("Die Zelle ist schreibgeschützt."));
  EXPECT_EQ(view->Items()->GetItem(1)->Cells()->Items(1)->Text(), W("zwölf"));

  // Without a cell column nothing is edited.
  view->ZellenDesign = false;
  TPoint p = RowPoint(0);
  view->ZellenSelect = false;
  testhooks::Click(view, p.X, p.Y);
  EXPECT_EQ(view->Colselected(), -1);
  testhooks::ClearModalLog();
  Key(VK_RETURN);
  EXPECT_TRUE(testhooks::ModalLog().empty());
}

TEST_F(ViewInputTest, MouseMoveHintsCursorAndDragStart) {
  Rows(4);
  view->Items()->GetItem(2)->Hint = "Hinweis";
  TPoint p = RowPoint(2);
  testhooks::MouseMove(view, p.X, p.Y);
  EXPECT_EQ(view->HoverRow, 2);
  EXPECT_EQ(view->GetHint(), u"Hinweis");
  view->ZellenEdit = true;
  testhooks::MouseMove(view, p.X + 1, p.Y);
  EXPECT_EQ(view->Cursor(), crIBeam);
  view->OnZelleCanEdit = [](TObject*, tmylistitem*, int, bool& ok) { ok = false; };
  testhooks::MouseMove(view, p.X + 2, p.Y);
  EXPECT_EQ(view->Cursor(), crDefault);
  view->ZellenEdit = false;

  // A drag starts beyond the threshold only for movable rows.
  testhooks::MouseDown(view, p.X, p.Y);
  testhooks::MouseMove(view, p.X, p.Y + 10);
  EXPECT_FALSE(view->Dragging);
  testhooks::MouseUp(view, p.X, p.Y + 10);
  view->ItemsVerschieben = true;
  testhooks::MouseDown(view, p.X, p.Y);
  testhooks::MouseMove(view, p.X + 3, p.Y);
  EXPECT_FALSE(view->Dragging) << "inside the threshold";
  testhooks::MouseMove(view, p.X, p.Y + 10);
  EXPECT_TRUE(view->Dragging);
  testhooks::MouseUp(view, p.X, p.Y + 10);
  view->OnCanMoveItem = [](TObject*, tmylistitem*) { return false; };
  testhooks::MouseDown(view, p.X, p.Y);
  testhooks::MouseMove(view, p.X, p.Y + 10);
  EXPECT_FALSE(view->Dragging);
  testhooks::MouseUp(view, p.X, p.Y + 10);
}

TEST_F(ViewInputTest, KeysOnAMillionRowsStayFast) {
  for (int i = 0; i < 1000000; ++i) view->AddItem(u"x");
  view->SetItemIndex(0);
  Paint();
  auto start = testsupport::CpuClock::now();
  for (int i = 0; i < 200; ++i) Key(VK_DOWN);
  for (int i = 0; i < 50; ++i) Key(VK_NEXT);
  Key(VK_END);
  for (int i = 0; i < 50; ++i) Key(VK_PRIOR);
  for (int i = 0; i < 50; ++i) Key(VK_UP);
  Key(VK_HOME);
  for (int i = 0; i < 50; ++i) testhooks::Wheel(view, -120);
  for (int i = 0; i < 50; ++i) view->VScroll->Scroll(SB_THUMBTRACK, i * 997 * view->GetRowHeight());
  view->VScroll->Scroll(SB_ENDSCROLL);
  for (int i = 0; i < 50; ++i) view->VScroll->Scroll(SB_LINEDOWN);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(testsupport::CpuClock::now() - start).count();
  EXPECT_EQ(view->ItemIndex(), 0);
  EXPECT_GT(view->TopIndex, 0);
  EXPECT_LT(ms, 30000) << ms << " ms";  // only a walk over the whole list per event gets near this
}

// Shift+F10 and the menu key on the host keyboard open the view's menu below its selected row,
// below the header when no row is selected.
TEST_F(ViewInputTest, MenuKeysOpenTheMenuBelowTheSelectedRow) {
  Rows(10);
  auto* menu = new TPopupMenu(form);
  auto* item = new TMenuItem(menu);
  item->SetCaption("Eins");
  menu->Items()->Add(item);
  view->SetPopupMenu(menu);
  form->Show();
  view->SetFocus();
  std::vector<TPoint> at;
  testhooks::SetModalHandler([&](TModalRequest& r) {
    if (r.Kind == mkPopup) at.push_back(r.Point);
    return mrCancel;
  });
  TRect c;
  view->GetContentRect(c);
  const int header = c.Top + view->HeaderHeight();
  testhooks::HostKey(form, VK_APPS);
  view->SetSelected(view->RowList()[3]);
  testhooks::HostKey(form, VK_F10, ssShift);
  testhooks::HostKey(form, VK_APPS);
  ASSERT_EQ(3u, at.size());
  EXPECT_EQ(view->ClientToScreen(TPoint{0, header}).Y, at[0].Y);
  for (size_t i = 1; i < 3; ++i) {
    // The point lies just below the selected row, at the row's left.
    const TPoint p = view->ScreenToClient(at[i]);
    EXPECT_EQ(view->RowList()[3], view->GetItemAt(p.X, p.Y - 1));
    EXPECT_EQ(view->RowList()[4], view->GetItemAt(p.X, p.Y));
  }
}

}  // namespace
