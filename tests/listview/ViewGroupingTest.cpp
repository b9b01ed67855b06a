#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listview/tool_view_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "services/tools_style.h"

namespace {

std::string U8(const WideString& w) { return WideToUtf8(w); }

// Grouping as the user reaches it: the group button at the right end of a column's header.
class ViewGroupingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Stil.SortAnimation = false;
    testhooks::UseFakeClock(true);
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 420, 400);
    view = new Tmylistview(form);
    view->SetParent(form);
    view->SetBounds(10, 10, 380, 360);
    view->GruppierBar = true;
  }
  void TearDown() override {
    delete form;
    testhooks::UseFakeClock(false);
    Stil.SortAnimation = true;
    testhooks::ClearModalHooks();
  }
  void ClickGroupButton(int column) {
    TRect c;
    view->GetContentRect(c);
    tMyColumn* col = view->Columns()->GetColumn(column);
    int right = col->GetLeft() + col->Width;
    // The last column reaches to the end of the header.
    if (column == view->ColumnCount() - 1) right = view->GetInnerWidth() - view->MenuButtonRoom();
    testhooks::Click(view, c.Left + right - 4, c.Top + 4);
    testhooks::AdvanceFakeClock(600);  // the next press is no double click
  }
  void ClickRow(tmylistitem* r) {
    view->GetRowHeight();  // laid out, as after the first paint
    testhooks::Click(view, 60, r->GetRowOrigin().Y + 3);
    testhooks::AdvanceFakeClock(600);
  }
  std::string Captions() {
    std::string s;
    for (tmylistitem* r : view->RowList()) s += (r->Parent() ? "  " : "") + U8(r->GetCaption()) + "\n";
    return s;
  }
  TForm* form = nullptr;
  Tmylistview* view = nullptr;
};

TEST_F(ViewGroupingTest, NumberAndDayRangesAreFloorDivided) {
  view->AddColumn(u"Name", 80, -1, "t");
  view->AddColumn(u"Wert", 80, -1, "z")->GruppenStep = 10;
  view->AddColumn(u"Datum", 120, -1, "d")->GruppenStep = 3;
  for (const char* r : {"a|-13|02.01.2020 18:00", "b|-3|31.12.2019 23:59", "c|0|03.01.2020 00:00",
                        "d|-10|01.01.2020", "e|9|03.01.2020 12:00", "f|-0,4|29.12.2019 06:00"})
    view->AddItem(W(r));
  ClickGroupButton(1);
  ASSERT_EQ(view->GroupColumn, 1);
  EXPECT_EQ(Captions(),
            "-20 - -11       1x\n  a\n-10 - -1       2x\n  d\n  b\n0 - 9       3x\n  f\n  c\n  e\n");
  ClickGroupButton(2);
  ASSERT_EQ(view->GroupColumn, 2);
  EXPECT_EQ(Captions(),
            "28.12.2019 - 30.12.2019       1x\n  f\n31.12.2019 - 02.01.2020       3x\n  b\n  d\n  a\n"
            "03.01.2020 - 05.01.2020       2x\n  c\n  e\n");
}

// Only the headers the grouping made go; the caller's rows with children stay, with them.
TEST_F(ViewGroupingTest, RowsWithChildrenAreNotTakenForHeaders) {
  view->SetTyp(myListTree);
  view->AddColumn(u"Name", 80, -1, "t");
  view->AddColumn(u"Wert", 80, -1, "z")->GruppenStep = 10;
  tmylistitem* folder = view->AddItem(u"Ordner|15");
  view->AddChild(folder, u"a|3");
  view->AddChild(folder, u"b|12");
  view->AddItem(u"c|7");
  std::vector<std::string> deleted;
  view->OnItemDelete = [&](TObject*, tmylistitem* r) { deleted.push_back(U8(r->GetCaption())); };
  ClickGroupButton(1);
  EXPECT_TRUE(deleted.empty());
  // The top-level rows are grouped; the folder's rows stay under it, and each header counts
  // the one row it groups.
  EXPECT_EQ(Captions(), "0 - 9       1x\n  c\n10 - 19       1x\n  Ordner\n  a\n  b\n");
  EXPECT_EQ(folder->GetDescendantCount(), 2);
  EXPECT_EQ(view->RowList()[4]->Parent(), folder);
  ClickGroupButton(0);  // another column: the old headers go first
  EXPECT_EQ(deleted, (std::vector<std::string>{"0 - 9       1x", "10 - 19       1x"}));
  deleted.clear();
  ClickGroupButton(0);  // the same column again: grouping off
  EXPECT_EQ(deleted.size(), 2u);
  EXPECT_EQ(Captions(), "c\nOrdner\n  a\n  b\n");
  EXPECT_EQ(folder->GetIndex(), 1);
  EXPECT_EQ(view->Typ(), myListTree);
  // A plain tree without groups keeps its rows when grouping is switched off.
  deleted.clear();
  view->AddChild(folder, u"d|1");
  view->GroupBy(-1);
  EXPECT_TRUE(deleted.empty());
  EXPECT_EQ(view->GetCount(), 5);
  EXPECT_EQ(view->RowList()[4]->Parent(), folder);
  view->OnItemDelete = nullptr;
}

// After grouping the focus mark sits on the selected row, so the arrow keys go on from there.
TEST_F(ViewGroupingTest, FocusStaysWithTheSelection) {
  view->AddColumn(u"Name", 80, -1, "t");
  view->AddColumn(u"Art", 80, -1, "t");
  for (const char* r : {"a|y", "b|x", "c|y", "d|x"}) view->AddItem(W(r));
  ClickRow(view->RowList()[2]);  // c
  ASSERT_EQ(U8(view->GetSelected()->GetCaption()), "c");
  ClickGroupButton(1);
  ASSERT_EQ(Captions(), "x       2x\n  b\n  d\ny       2x\n  a\n  c\n");
  EXPECT_EQ(U8(view->GetSelected()->GetCaption()), "c");
  EXPECT_EQ(view->FocusedIndex(), view->ItemIndex());
  testhooks::SendKey(view, VK_UP);
  EXPECT_EQ(U8(view->GetSelected()->GetCaption()), "a");
  // Switching grouping off keeps both on the same row as well.
  ClickGroupButton(1);
  EXPECT_EQ(U8(view->GetSelected()->GetCaption()), "a");
  EXPECT_EQ(view->FocusedIndex(), view->ItemIndex());
  testhooks::SendKey(view, VK_DOWN);
  EXPECT_EQ(U8(view->GetSelected()->GetCaption()), "c");
}

}  // namespace
