#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "controls/tool_menu_.h"
#include "listview/tool_view_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "resources/Resources_.h"
#include "services/tools_style.h"
#include "tests/listview/ViewOnForm.h"
#include "tests/support/CpuClock.h"

namespace {

class ViewMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterBuiltinResources();
    LoadToolImages();
    Stil.SortAnimation = false;
    view = testsupport::ViewOnForm(form, Bounds(0, 0, 480, 360), Bounds(10, 10, 400, 300));
    view->AddColumn(u"Name", 160, -1, "t");
    view->ItemsVerschieben = true;
  }
  void TearDown() override {
    testhooks::ClearModalHooks();
    delete form;
    Stil.SortAnimation = true;
  }
  void Rows(int n) {
    for (int i = 0; i < n; ++i) view->AddItem(AnsiToWide("R" + std::to_string(i)));
  }
  // A(A1(A11), A2) B(B1) C, all expanded.
  void Tree() {
    view->SetTyp(myListTree);
    tmylistitem* a = view->AddItem(u"A");
    tmylistitem* a1 = view->AddChild(a, u"A1");
    view->AddChild(a1, u"A11");
    view->AddChild(a, u"A2");
    tmylistitem* b = view->AddItem(u"B");
    view->AddChild(b, u"B1");
    view->AddItem(u"C");
    view->ExpandAll();
  }
  // Captions in list order, children marked with their level: "A A1. A11.. A2. B B1. C".
  std::string Order() {
    std::string s;
    for (tmylistitem* r : view->RowList()) {
      if (!s.empty()) s += ' ';
      s += WideToAnsi(r->GetCaption()) + std::string(static_cast<size_t>(r->GetLevel()), '.');
    }
    return s;
  }
  std::string Selected() { return view->GetSelected() ? WideToAnsi(view->GetSelected()->GetCaption()) : "-"; }
  int IndexOf(const char* caption) { return view->FindCaption(AnsiToWide(caption), 0)->GetIndex(); }
  // Middle of the visible line (no scrolling).
  TPoint LinePoint(int line) {
    TRect c;
    view->GetContentRect(c);
    return TPoint{60, c.Top + view->HeaderHeight() + line * view->GetRowHeight() + view->GetRowHeight() / 2};
  }
  void Drag(int fromLine, int toLine) {
    TPoint a = LinePoint(fromLine), b = LinePoint(toLine);
    testhooks::MouseDown(view, a.X, a.Y);
    testhooks::MouseMove(view, a.X, a.Y + (b.Y > a.Y ? 8 : -8), ssLeft);
    testhooks::MouseMove(view, b.X, b.Y, ssLeft);
    testhooks::MouseUp(view, b.X, b.Y);
  }
  TForm* form = nullptr;
  Tmylistview* view = nullptr;
};

TEST_F(ViewMoveTest, FlatListExchangesNeighboursAndSwitchesSortingOff) {
  Rows(5);
  std::vector<std::string> moved;  // the rows OnItemMoved names, with their index then
  view->OnItemMoved = [&](TObject*, tmylistitem* r) {
    moved.push_back(WideToAnsi(r->GetCaption()) + "@" + std::to_string(r->GetIndex()));
  };
  view->SetSortSpalte(0);
  view->SetItemIndex(3);
  view->MoveUp();  // exchanges rows 2 and 3: the event gets the row now at the second index
  EXPECT_EQ(Order(), "R0 R1 R3 R2 R4");
  EXPECT_EQ(view->ItemIndex(), 2);
  EXPECT_EQ(Selected(), "R3");
  EXPECT_EQ(view->SortSpalte(), -1);
  EXPECT_EQ(moved, (std::vector<std::string>{"R2@3"}));
  view->MoveDown();
  view->MoveDown();
  EXPECT_EQ(Order(), "R0 R1 R2 R4 R3");
  EXPECT_EQ(moved, (std::vector<std::string>{"R2@3", "R3@3", "R3@4"}));
  moved.clear();
  view->MoveItem(0, 2);  // any exchange: the row from the first index, now at the second
  EXPECT_EQ(moved, (std::vector<std::string>{"R0@2"}));
  view->MoveItem(2, 0);
  moved.clear();
  EXPECT_EQ(Selected(), "R3");
  // The last row cannot go further down, the first not up.
  EXPECT_FALSE(view->CanMoveDown(view->GetSelected()));
  EXPECT_FALSE(view->CanMoveUp(view->GetFirst()));
  view->MoveDown();
  EXPECT_EQ(Order(), "R0 R1 R2 R4 R3");
  // Indexes stay right after the moves.
  for (int i = 0; i < view->GetCount(); ++i) EXPECT_EQ(view->RowList()[static_cast<size_t>(i)]->GetIndex(), i);
  // Indexes outside the list change nothing.
  view->MoveItem(-1, 2);
  view->MoveItem(1, 99);
  view->MoveItem(99, 1);
  EXPECT_EQ(Order(), "R0 R1 R2 R4 R3");
  // Without ItemsVerschieben, or refused by the caller, nothing moves.
  view->ItemsVerschieben = false;
  view->MoveUp();
  EXPECT_EQ(Order(), "R0 R1 R2 R4 R3");
  view->ItemsVerschieben = true;
  view->OnCanMoveItem = [](TObject*, tmylistitem* r) { return r->GetCaption() != u"R3"; };
  view->MoveUp();
  view->MoveItem(4, 0);
  EXPECT_EQ(Order(), "R0 R1 R2 R4 R3");
  EXPECT_TRUE(moved.empty());
}

TEST_F(ViewMoveTest, TreeMovesWholeSubtreesAmongSiblings) {
  Tree();
  ASSERT_EQ(Order(), "A A1. A11.. A2. B B1. C");
  view->SetSelected(view->FindCaption(u"B", 0));
  view->MoveUp();  // the previous sibling A has children: the two subtrees change places
  EXPECT_EQ(Order(), "B B1. A A1. A11.. A2. C");
  EXPECT_EQ(Selected(), "B");
  view->MoveDown();
  view->MoveDown();
  EXPECT_EQ(Order(), "A A1. A11.. A2. C B B1.");
  // A first child has no previous sibling.
  view->SetSelected(view->FindCaption(u"A1", 0));
  EXPECT_FALSE(view->CanMoveUp(view->GetSelected()));
  view->MoveUp();
  EXPECT_EQ(Order(), "A A1. A11.. A2. C B B1.");
  view->MoveDown();
  EXPECT_EQ(Order(), "A A2. A1. A11.. C B B1.");
  // Descendant counts follow: A still holds three rows.
  EXPECT_EQ(view->FindCaption(u"A", 0)->GetDescendantCount(), 3);
}

TEST_F(ViewMoveTest, RowsUnderThePointerFollowAMoveInAPartlyCollapsedTree) {
  Tree();
  view->FindCaption(u"A1", 0)->SetExpanded(false);  // A11 hidden: lines differ from indexes
  testhooks::RenderToBitmap(view);
  view->SetSelected(view->FindCaption(u"B", 0));
  view->MoveUp();
  view->SetSelected(view->FindCaption(u"C", 0));
  view->MoveUp();
  ASSERT_EQ(Order(), "B B1. C A A1. A11.. A2.");
  const char* lines[] = {"B", "B1", "C", "A", "A1", "A2"};
  for (int i = 0; i < 6; ++i) {
    TPoint p = LinePoint(i);
    tmylistitem* hit = view->GetItemAt(p.X, p.Y);
    ASSERT_NE(hit, nullptr) << i;
    EXPECT_EQ(WideToAnsi(hit->GetCaption()), lines[i]) << i;
  }
}

TEST_F(ViewMoveTest, SubtreeMoveRefusesOwnSubtreeAndOtherParents) {
  Tree();
  std::vector<std::string> moved;  // the rows OnItemMoved names, with their index then
  view->OnItemMoved = [&](TObject*, tmylistitem* r) {
    moved.push_back(WideToAnsi(r->GetCaption()) + "@" + std::to_string(r->GetIndex()));
  };
  const std::string start = Order();
  view->MoveItem(IndexOf("A"), IndexOf("A11"));  // into its own subtree
  view->MoveItem(IndexOf("A"), IndexOf("A1"));
  view->MoveItem(IndexOf("A1"), IndexOf("B1"));  // same level, another parent
  view->MoveItem(IndexOf("A"), IndexOf("A"));
  EXPECT_EQ(Order(), start);
  EXPECT_TRUE(moved.empty());
  view->MoveItem(IndexOf("C"), IndexOf("A"));  // before a sibling above
  EXPECT_EQ(Order(), "C A A1. A11.. A2. B B1.");
  view->MoveItem(IndexOf("A"), IndexOf("B"));  // behind the subtree of a sibling below
  EXPECT_EQ(Order(), "C B B1. A A1. A11.. A2.");
  EXPECT_EQ(Selected(), "A");
  // Each time the row that moved with its subtree, wherever it went.
  EXPECT_EQ(moved, (std::vector<std::string>{"C@0", "A@3"}));
  moved.clear();
  // Up and down with the selection: the row from the first of the two indexes.
  view->SetSelected(view->FindCaption(u"A", 0));
  view->MoveUp();
  EXPECT_EQ(Order(), "C A A1. A11.. A2. B B1.");
  view->MoveDown();
  EXPECT_EQ(Order(), "C B B1. A A1. A11.. A2.");
  // Out and in, and a drop.
  view->MoveLeft(view->FindCaption(u"A1", 0));
  view->MoveRight(view->FindCaption(u"A1", 0));
  EXPECT_EQ(Order(), "C B B1. A A2. A1. A11..");
  EXPECT_EQ(moved, (std::vector<std::string>{"B@5", "A@3", "A1@5", "A1@5"}));
}

TEST_F(ViewMoveTest, OutdentAndIndent) {
  Tree();
  tmylistitem* b = view->FindCaption(u"B", 0);
  // ItemsVerschiebenImmer off and no events: both refused.
  view->ItemsVerschiebenImmer = false;
  EXPECT_FALSE(view->CanMoveRight(b));
  EXPECT_FALSE(view->CanMoveLeft(view->FindCaption(u"A1", 0)));
  view->MoveRight(b);
  EXPECT_EQ(Order(), "A A1. A11.. A2. B B1. C");
  // The events decide when they are assigned.
  view->OnCanMoveRight = [](TObject*, tmylistitem*) { return true; };
  EXPECT_TRUE(view->CanMoveRight(b));
  view->OnCanMoveRight = nullptr;
  view->ItemsVerschiebenImmer = true;

  view->FindCaption(u"A", 0)->SetExpanded(false);
  view->MoveRight(b);  // last child of A, which opens
  EXPECT_EQ(Order(), "A A1. A11.. A2. B. B1.. C");
  EXPECT_EQ(b->Parent(), view->FindCaption(u"A", 0));
  EXPECT_TRUE(view->FindCaption(u"A", 0)->Expanded());
  tmylistitem* a1 = view->FindCaption(u"A1", 0);
  view->MoveLeft(a1);  // behind A's subtree, at A's level
  EXPECT_EQ(Order(), "A A2. B. B1.. A1 A11. C");
  EXPECT_EQ(a1->Parent(), nullptr);
  EXPECT_EQ(Selected(), "A1");
  EXPECT_EQ(view->FindCaption(u"A", 0)->GetDescendantCount(), 3);
  // Top-level rows cannot go further left; a first row cannot go right.
  EXPECT_FALSE(view->CanMoveLeft(a1));
  EXPECT_FALSE(view->CanMoveRight(view->GetFirst()));

  // In the two-level type only top-level rows without children indent.
  view->SetTyp(myListSub);
  EXPECT_FALSE(view->CanMoveRight(a1));  // has a child
  EXPECT_TRUE(view->CanMoveRight(view->FindCaption(u"C", 0)));
}

TEST_F(ViewMoveTest, CtrlArrowKeysMoveRows) {
  Tree();
  view->SetSelected(view->FindCaption(u"B", 0));
  view->SetSortSpalte(0);
  testhooks::SendKey(view, VK_UP, ssCtrl);
  EXPECT_EQ(Order(), "B B1. A A1. A11.. A2. C");
  EXPECT_EQ(Selected(), "B");
  EXPECT_EQ(view->SortSpalte(), -1);
  testhooks::SendKey(view, VK_DOWN, ssCtrl);
  EXPECT_EQ(Order(), "A A1. A11.. A2. B B1. C");
  EXPECT_EQ(Selected(), "B");
  testhooks::SendKey(view, VK_RIGHT, ssCtrl);
  EXPECT_EQ(Order(), "A A1. A11.. A2. B. B1.. C");
  testhooks::SendKey(view, VK_LEFT, ssCtrl);
  EXPECT_EQ(Order(), "A A1. A11.. A2. B B1. C");
  EXPECT_EQ(Selected(), "B");
  // Plain arrows still move the selection only.
  testhooks::SendKey(view, VK_UP);
  EXPECT_EQ(Selected(), "A2");
  EXPECT_EQ(Order(), "A A1. A11.. A2. B B1. C");
  // Without ItemsVerschieben the keys move nothing.
  view->ItemsVerschieben = false;
  testhooks::SendKey(view, VK_UP, ssCtrl);
  testhooks::SendKey(view, VK_LEFT, ssCtrl);
  EXPECT_EQ(Order(), "A A1. A11.. A2. B B1. C");
}

TEST_F(ViewMoveTest, CtrlArrowKeysInAFlatList) {
  Rows(4);
  view->SetItemIndex(1);
  testhooks::SendKey(view, VK_DOWN, ssCtrl);
  EXPECT_EQ(Order(), "R0 R2 R1 R3");
  EXPECT_EQ(view->ItemIndex(), 2);
  testhooks::SendKey(view, VK_UP, ssCtrl);
  EXPECT_EQ(Order(), "R0 R1 R2 R3");
  EXPECT_EQ(view->ItemIndex(), 1);
  // Up with Ctrl also needs ItemsSortierbar; Left and Right never move rows of a flat list.
  view->SetItemsSortierbar(false);
  testhooks::SendKey(view, VK_UP, ssCtrl);
  testhooks::SendKey(view, VK_RIGHT, ssCtrl);
  EXPECT_EQ(Order(), "R0 R1 R2 R3");
  EXPECT_EQ(view->ItemIndex(), 1);
}

TEST_F(ViewMoveTest, MoveMenuIsBuiltOnceAndFollowsTheSelection) {
  Tree();
  TmyPopupMenu* popup = new TmyPopupMenu(form);
  TmyMenuItem* move = popup->AddItem(u"Verschieben");
  view->SetPopupMenu(popup);
  view->PopupMenuMove = move;
  testhooks::SetModalHandler([](TModalRequest&) { return mrCancel; });
  TPoint p = LinePoint(4);  // B
  testhooks::Click(view, p.X, p.Y, mbRight);
  ASSERT_EQ(move->Count(), 4);
  EXPECT_EQ(Selected(), "B");
  const char* captions[] = {"hoch", "runter", "links", "rechts"};
  const uint16_t keys[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(move->Items(i)->Caption(), captions[i]);
    EXPECT_EQ(move->Items(i)->ShortCut, ShortCut(keys[i], ssCtrl));
  }
  EXPECT_TRUE(move->Enabled);
  EXPECT_TRUE(move->Items(0)->Enabled);   // A is above
  EXPECT_TRUE(move->Items(1)->Enabled);   // C is below
  EXPECT_FALSE(move->Items(2)->Enabled);  // top level
  EXPECT_TRUE(move->Items(3)->Enabled);
  move->Items(0)->Click();
  EXPECT_EQ(Order(), "B B1. A A1. A11.. A2. C");
  // A second right click keeps the four items and updates their state.
  p = LinePoint(0);
  testhooks::Click(view, p.X, p.Y, mbRight);
  EXPECT_EQ(move->Count(), 4);
  EXPECT_FALSE(move->Items(0)->Enabled);
  EXPECT_FALSE(move->Items(3)->Enabled);
  view->SetItemIndex(-1);
  view->BuildMoveMenu();
  EXPECT_FALSE(move->Enabled);
}

TEST_F(ViewMoveTest, DragAndDropMovesAmongSiblingsOnly) {
  Tree();
  int drops = 0, starts = 0;
  view->OnDragDrop = [&](TObject*, TObject* source, int, int) {
    EXPECT_EQ(source, view);
    ++drops;
  };
  view->OnStartDrag = [&](TObject*, TObject*&) { ++starts; };
  view->SetSortSpalte(0);
  // Visible lines: A A1 A11 A2 B B1 C. Dropping C on A puts C with before A.
  Drag(6, 0);
  EXPECT_EQ(Order(), "C A A1. A11.. A2. B B1.");
  EXPECT_EQ(Selected(), "C");
  EXPECT_EQ(view->SortSpalte(), -1);
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(starts, 1);
  EXPECT_FALSE(view->Dragging);
  // Dropping A downwards on B puts A's subtree behind B's; the event names A.
  tmylistitem* moved = nullptr;
  view->OnItemMoved = [&](TObject*, tmylistitem* r) { moved = r; };
  Drag(1, 5);
  EXPECT_EQ(Order(), "C B B1. A A1. A11.. A2.");
  EXPECT_EQ(moved, view->FindCaption(u"A", 0));
  view->OnItemMoved = nullptr;
  // A row of another parent: nothing moves, the drop is still reported.
  Drag(4, 2);  // A1 onto B1
  EXPECT_EQ(Order(), "C B B1. A A1. A11.. A2.");
  EXPECT_EQ(drops, 3);
  // Into the row's own subtree: refused the same way.
  Drag(3, 5);  // A onto A11
  EXPECT_EQ(Order(), "C B B1. A A1. A11.. A2.");
  EXPECT_EQ(drops, 4);
  // The drag image shows the selected row.
  TImageList* images = view->GetDragImages();
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(images->Count(), 1);
  EXPECT_EQ(images->Height(), view->GetRowHeight());
}

TEST_F(ViewMoveTest, DragAcceptanceEscapeAndRelease) {
  Rows(6);
  int drops = 0;
  view->OnDragDrop = [&](TObject*, TObject*, int, int) { ++drops; };
  // OnDragOver decides; a refused drop changes nothing and fires nothing.
  view->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = false; };
  Drag(0, 3);
  EXPECT_EQ(Order(), "R0 R1 R2 R3 R4 R5");
  EXPECT_EQ(drops, 0);
  view->OnDragOver = nullptr;
  // Released outside the view: no drop.
  TPoint a = LinePoint(0);
  testhooks::MouseDown(view, a.X, a.Y);
  testhooks::MouseMove(view, a.X, a.Y + 10, ssLeft);
  testhooks::MouseMove(view, a.X, view->Height() + 20, ssLeft);
  EXPECT_FALSE(view->DragAccepted());
  testhooks::MouseUp(view, a.X, view->Height() + 20);
  EXPECT_EQ(drops, 0);
  EXPECT_FALSE(view->Dragging);
  // Esc cancels a running drag.
  testhooks::MouseDown(view, a.X, a.Y);
  testhooks::MouseMove(view, a.X, a.Y + 10, ssLeft);
  ASSERT_TRUE(view->Dragging);
  testhooks::SendKey(view, VK_ESCAPE);
  EXPECT_FALSE(view->Dragging);
  TPoint b = LinePoint(4);
  testhooks::MouseMove(view, b.X, b.Y, ssLeft);
  testhooks::MouseUp(view, b.X, b.Y);
  EXPECT_EQ(Order(), "R0 R1 R2 R3 R4 R5");
  // A flat list takes the row to the drop row's place.
  Drag(0, 4);
  EXPECT_EQ(Order(), "R1 R2 R3 R4 R0 R5");
  EXPECT_EQ(drops, 1);
}

TEST_F(ViewMoveTest, DragPictureFollowsThePointerUntilTheDragEnds) {
  Rows(6);
  form->SetBounds(120, 80, 480, 360);
  int ends = 0;
  view->OnEndDrag = [&](TObject*) { ++ends; };
  // The pointer sits on the picture's hot spot.
  auto under = [&](TPoint client) {
    testhooks::TDragImageInfo d = testhooks::DragImage();
    TPoint s = view->ClientToScreen(client);
    return d.Shown && d.Bounds.Left + d.HotSpot.X == s.X && d.Bounds.Top + d.HotSpot.Y == s.Y;
  };
  std::unique_ptr<TBitmap> shown = testhooks::RenderToBitmap(view);  // R0 selected
  TPoint a = LinePoint(1), b = LinePoint(4);
  testhooks::MouseDown(view, a.X, a.Y);
  EXPECT_FALSE(testhooks::DragImage().Shown);  // pressed, not yet dragged
  TPoint start{a.X + 3, a.Y + 8};
  testhooks::MouseMove(view, start.X, start.Y, ssLeft);
  ASSERT_TRUE(view->Dragging);
  {
    testhooks::TDragImageInfo d = testhooks::DragImage();
    ASSERT_TRUE(d.Shown);
    EXPECT_TRUE(under(start));
    // The picture is the pressed row, held where the pointer took it.
    EXPECT_EQ(d.Bounds.Width(), view->TotalWidth);
    EXPECT_EQ(d.Bounds.Height(), view->GetRowHeight());
    EXPECT_EQ(d.HotSpot.X, start.X);
    EXPECT_EQ(d.HotSpot.Y, start.Y - (a.Y - view->GetRowHeight() / 2));
    ASSERT_TRUE(d.Picture);
    int ink = 0;
    for (int x = 0; x < d.Picture->Width(); ++x)
      for (int y = 0; y < d.Picture->Height(); ++y)
        if (d.Picture->Canvas()->Pixels(x, y) == clBlack) ++ink;
    EXPECT_GT(ink, 10);  // the caption's text
    // Painted as an unselected row: its stripe colour, not the selection's.
    TRect c;
    view->GetContentRect(c);
    const int top = a.Y - view->GetRowHeight() / 2;
    EXPECT_EQ(d.Picture->Canvas()->Pixels(d.Picture->Width() - 2, 1),
              shown->Canvas()->Pixels(c.Left + d.Picture->Width() - 2, top + 1));
  }
  testhooks::MouseMove(view, b.X, b.Y, ssLeft);
  EXPECT_TRUE(under(b));
  testhooks::MouseMove(view, b.X + 40, view->Height() + 30, ssLeft);  // outside the view too
  EXPECT_TRUE(under(TPoint{b.X + 40, view->Height() + 30}));
  testhooks::MouseMove(view, b.X, b.Y, ssLeft);
  testhooks::MouseUp(view, b.X, b.Y);
  EXPECT_FALSE(testhooks::DragImage().Shown);
  EXPECT_EQ(Order(), "R0 R2 R3 R4 R1 R5");
  EXPECT_EQ(ends, 1);

  // Esc, a press of the other button, and the loss of the capture (the view is disabled) take
  // the picture away without a drop.
  const std::function<void()> cancels[] = {
      [&] { testhooks::SendKey(view, VK_ESCAPE); },
      [&] { testhooks::MouseDown(view, b.X, b.Y, mbRight, ssLeft); },
      [&] { view->SetEnabled(false); },
  };
  int n = 0;
  for (const auto& cancel : cancels) {
    SCOPED_TRACE(n++);
    view->SetEnabled(true);
    testhooks::MouseDown(view, a.X, a.Y);
    testhooks::MouseMove(view, a.X, a.Y + 10, ssLeft);
    ASSERT_TRUE(testhooks::DragImage().Shown);
    cancel();
    EXPECT_FALSE(testhooks::DragImage().Shown);
    EXPECT_FALSE(view->Dragging);
    testhooks::MouseUp(view, b.X, b.Y, mbRight);
    testhooks::MouseUp(view, b.X, b.Y);
    EXPECT_EQ(Order(), "R0 R2 R3 R4 R1 R5");
    EXPECT_FALSE(testhooks::DragImage().Shown);
  }
  EXPECT_EQ(ends, 4);

  // A view that goes away takes its picture along.
  view->SetEnabled(true);
  testhooks::MouseDown(view, a.X, a.Y);
  testhooks::MouseMove(view, a.X, a.Y + 10, ssLeft);
  ASSERT_TRUE(testhooks::DragImage().Shown);
  delete view;
  view = nullptr;
  EXPECT_FALSE(testhooks::DragImage().Shown);
}

// A subtree move lays out only the moved span: the thumb must still find the rows of its line.
TEST_F(ViewMoveTest, ThumbDragAfterASubtreeMoveShowsTheRowsOfItsLine) {
  view->SetTyp(myListTree);
  for (const char* top : {"A", "B"}) {
    tmylistitem* p = view->AddItem(AnsiToWide(top));
    for (int i = 1; i <= 200; ++i) view->AddChild(p, AnsiToWide(top + std::to_string(i)));
    p->SetExpanded(true);
  }
  view->AddChild(view->AddItem(u"C"), u"C1");  // collapsed: lines are no longer indexes
  view->AddItem(u"D");
  view->SetSelected(view->GetFirst());
  // Painted as the idle program has it: the second paint finds the layout of the first.
  testhooks::RenderToBitmap(form);
  testhooks::RenderToBitmap(form);
  testhooks::SendKey(view, VK_DOWN, ssCtrl);  // A goes behind B's subtree
  ASSERT_EQ(Selected(), "A");
  ASSERT_EQ(view->FindCaption(u"A", 0)->GetIndex(), 201);
  testhooks::RenderToBitmap(form);
  const int rh = view->GetRowHeight();
  // Lines: B 0, B1..B200, A 201, A1..A200 202..401, C 402, D 403.
  const int position = testsupport::DragThumbTo(form, view, 250);
  const int line = (position + rh - 1) / rh;
  ASSERT_GT(line, 201);
  ASSERT_LT(line, 402);
  EXPECT_EQ(WideToAnsi(view->RowList()[static_cast<size_t>(view->TopIndex)]->GetCaption()),
            "A" + std::to_string(line - 201));
  auto shot = testhooks::RenderToBitmap(view);
  testsupport::ReleaseThumb(view);
  EXPECT_EQ(WideToAnsi(view->RowList()[static_cast<size_t>(view->TopIndex)]->GetCaption()),
            "A" + std::to_string(line - 201));
  // Every row of the view stands under the pointer where its line says.
  const TPoint first = LinePoint(0);
  tmylistitem* hit = view->GetItemAt(first.X, first.Y);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->GetLinePosition(), line);
  int k = 0;
  for (tmylistitem* r = view->GetFirst(); r; r = r->GetNextVisible(), ++k) ASSERT_EQ(r->GetLinePosition(), k);
  // The rows are drawn: the row background reaches the bottom of the view.
  ASSERT_NE(shot, nullptr);
  const TPoint last = LinePoint(12);
  EXPECT_NE(shot->Canvas()->Pixels(250, last.Y), shot->Canvas()->Pixels(250, LinePoint(13).Y))
      << "zebra rows down to the bottom";
}

TEST_F(ViewMoveTest, SubtreeMoveCostFollowsTheSpanNotTheList) {
  view->SetTyp(myListTree);
  tmylistitem* first = view->AddItem(u"first");
  view->AddItem(u"second");
  for (int i = 0; i < 1000000; ++i) view->AddItem(u"x");
  view->ExpandAll();
  view->SetItemIndex(0);
  testhooks::RenderToBitmap(view);
  auto start = testsupport::CpuClock::now();
  for (int i = 0; i < 2000; ++i) view->MoveDown();
  const double ms = std::chrono::duration<double, std::milli>(testsupport::CpuClock::now() - start).count();
  EXPECT_EQ(first->GetIndex(), 2000);
  EXPECT_EQ(view->RowList()[2000], first);
  // Indent and outdent again, many times.
  for (int i = 0; i < 500; ++i) {
    view->MoveSelectedRight();
    view->MoveSelectedLeft();
  }
  const double total = std::chrono::duration<double, std::milli>(testsupport::CpuClock::now() - start).count();
  EXPECT_EQ(first->GetIndex(), 2000);
  EXPECT_EQ(first->Parent(), nullptr);
  EXPECT_LT(ms, 30000.0);  // only moves that renumber the whole list get near this
  EXPECT_LT(total, 60000.0);
}

}  // namespace
