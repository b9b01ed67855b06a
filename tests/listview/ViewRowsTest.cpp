/*
 * Tests the rows of Tmylistview: cells created on demand, pipe-separated texts split into cells,
 * and a tree made of parent links over one flat row list. They also cover expanding and walking
 * visible rows, sorted path insertion, deletion order, row data ownership, radio groups, design
 * tokens, layout and hit testing. The fixture installs a modal handler that records each message
 * instead of showing it, so tests can assert on warnings. It builds a fresh view named "lv" for
 * every test. Build lays out the six-row tree drawn above it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listview/tool_view_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "platform/text/Exceptions.h"
#include "services/tools_lists.h"

namespace {

// Converts wide captions to UTF-8 so gtest can compare them with narrow literals.
std::string U8(const WideString& w) { return WideToUtf8(w); }

class ViewRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A form's message is read from its lblText label, a plain one from the request text.
    // Answering mrOk at once keeps any dialog from blocking the test.
    testhooks::SetModalHandler([this](TModalRequest& r) {
      if (r.Form) {
        if (auto* l = As<TLabel>(r.Form->FindComponent("lblText"))) messages.push_back(AnsiToUtf8(l->Caption()));
      } else {
        messages.push_back(AnsiToUtf8(r.Text));
      }
      return mrOk;
    });
    view = new Tmylistview(nullptr);
    view->SetName("lv");
  }
  void TearDown() override {
    delete view;
    // The handler stays installed until the view is gone, so a message raised while deleting it
    // still lands in messages.
    testhooks::ClearModalHooks();
  }
  void Columns(int n) {
    // Columns are named c0, c1, … and are 50 wide.
    for (int i = 0; i < n; ++i) view->AddColumn(u"c" + AnsiToWide(std::to_string(i)), 50, -1, "");
  }
  // Captions in list order.
  std::string Order() {
    std::string s;
    // Every caption is followed by a blank, so expected strings end in one, e.g. "A B ".
    for (tmylistitem* r : view->RowList()) s += U8(r->GetCaption()) + " ";
    return s;
  }
  // Captions along GetNextVisible from the first row.
  std::string VisibleWalk() {
    std::string s;
    // In tree type this skips the rows under collapsed parents.
    for (tmylistitem* r = view->GetFirst(); r; r = r->GetNextVisible()) s += U8(r->GetCaption()) + " ";
    return s;
  }
  std::vector<std::string> messages;
  Tmylistview* view = nullptr;
};

// A
//   A1
//     A1a
//   A2
// B
//   B1
struct Tree {
  tmylistitem *A, *A1, *A1a, *A2, *B, *B1;
};
Tree Build(Tmylistview* v) {
  // Trace: A, B gives "A B"; A2 under A gives "A A2 B"; B1 gives "A A2 B B1"; A1 at A2's index 1
  // gives "A A1 A2 B B1"; A1a under A1 gives the final order.
  Tree t{};
  t.A = v->AddItem(u"A");
  t.B = v->AddItem(u"B");
  t.A2 = v->AddChild(t.A, u"A2");
  t.B1 = v->AddChild(t.B, u"B1");
  t.A1 = v->InsertItem(t.A2->GetIndex(), u"A1");  // takes A2's parent
  t.A1a = v->AddChild(t.A1, u"A1a");
  return t;
}

TEST_F(ViewRowsTest, CellsOnDemandAndOutOfRange) {
  tmylistitem* r = view->AddItem(u"");
  ASSERT_EQ(r->Cells()->Count(), 1);
  EXPECT_TRUE(r->GetCaption().empty());
  Columns(5);
  // A new row starts with one cell even with five columns; asking for cell 3 grows it to all five.
  tmylistitem* n = view->Items()->Add();
  EXPECT_EQ(n->Cells()->Count(), 1);
  EXPECT_NE(n->Cells()->GetZelle(3), nullptr);
  EXPECT_EQ(n->Cells()->Count(), 5);
  // Index 5 is past the last column (4), so it yields null and exactly one message.
  EXPECT_EQ(n->Cells()->GetZelle(5), nullptr);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "lv.ZellenIndex 5 außerhalb (max. 4)");
  // A negative index throws instead of giving a message.
  EXPECT_THROW(n->Cells()->GetZelle(-1), EListError);
}

TEST_F(ViewRowsTest, PipeTextsAndAddingRules) {
  Columns(3);
  tmylistitem* r = view->AddItem(u"a|b");
  EXPECT_EQ(U8(r->Cells()->GetZelle(0)->Text()), "a");
  EXPECT_EQ(U8(r->Cells()->GetZelle(1)->Text()), "b");
  EXPECT_EQ(U8(r->Cells()->GetZelle(2)->Text()), "");
  // Each cell is followed by "|", so three cells a, b and "" give "a|b||".
  EXPECT_EQ(U8(r->GetPipe()), "a|b||");
  // A text without "|" inserted at index 0 becomes a title row with a single cell.
  tmylistitem* t = view->InsertItem(0, u"Titel");
  EXPECT_TRUE(t->TitelZeile);
  EXPECT_EQ(U8(t->GetPipe()), "Titel|");
  EXPECT_EQ(view->GetFirst(), t);

  Tmylistview one(nullptr);
  one.AddColumn(u"x", 50, -1, "");
  tmylistitem* e = one.AddItem(u"");
  // An empty text gives an empty pipe, not "|".
  EXPECT_EQ(U8(e->GetPipe()), "");

  Tmylistview two(nullptr);
  two.AddColumn(u"x", 50, -1, "");
  two.AddColumn(u"y", 50, -1, "");
  tmylistitem* c = two.AddItem(u"nur");
  EXPECT_EQ(U8(c->GetPipe()), "nur||");
  EXPECT_FALSE(c->TitelZeile);
  // The same text that AddItem kept as a plain row becomes a title row when inserted at 0.
  EXPECT_TRUE(two.InsertItem(0, u"nur")->TitelZeile);
  // An index beyond the end appends.
  EXPECT_EQ(two.InsertItem(99, u"x|y")->GetIndex(), 2);
}

TEST_F(ViewRowsTest, TreeWalksOverTheFlatList) {
  Tree t = Build(view);
  EXPECT_EQ(Order(), "A A1 A1a A2 B B1 ");
  EXPECT_EQ(t.A1->Parent(), t.A);
  EXPECT_EQ(t.A1a->Parent(), t.A1);
  EXPECT_EQ(t.B1->Parent(), t.B);
  EXPECT_EQ(t.A1a->GetLevel(), 2);
  EXPECT_EQ(t.B->GetLevel(), 0);
  // A's descendants are A1, A1a and A2.
  EXPECT_EQ(t.A->GetDescendantCount(), 3);
  EXPECT_EQ(t.A1->GetDescendantCount(), 1);
  EXPECT_EQ(t.B1->GetDescendantCount(), 0);
  EXPECT_TRUE(t.A->HasChildren());
  EXPECT_FALSE(t.A2->HasChildren());
  EXPECT_EQ(t.A->GetNextSibling(), t.B);
  EXPECT_EQ(t.A1->GetNextSibling(), t.A2);
  EXPECT_EQ(t.A2->GetNextSibling(), nullptr);
  EXPECT_EQ(t.A2->GetPrevSibling(), t.A1);
  EXPECT_EQ(t.B->GetPrevSibling(), t.A);
  EXPECT_EQ(t.A1->GetPrevSibling(), nullptr);
  EXPECT_EQ(t.A->GetLastChild(), t.A2);
  EXPECT_EQ(t.A->GetFirstChild(), t.A1);
  EXPECT_EQ(t.B1->GetNext(), nullptr);
  EXPECT_EQ(t.A->GetPrev(), nullptr);
  view->PathSeparator = u'\\';
  EXPECT_EQ(U8(t.A1a->GetPath()), "A\\A1\\A1a");
  // GetIndex is the flat position: A 0, A1 1, A1a 2.
  EXPECT_EQ(t.A1a->GetIndex(), 2);
  // Six rows, so index 6 is past the end.
  EXPECT_EQ(view->Items()->GetItem(6), nullptr);
}

TEST_F(ViewRowsTest, ExpandCollapseAndVisibleWalks) {
  Tree t = Build(view);
  // Flat types walk every row.
  EXPECT_EQ(VisibleWalk(), "A A1 A1a A2 B B1 ");
  view->SetTyp(myListTree);
  // Tree rows start collapsed, so only the top level is walked.
  EXPECT_EQ(VisibleWalk(), "A B ");
  int expanded = 0;
  view->OnItemExpand = [&](TObject*, tmylistitem*) { ++expanded; };
  view->ExpandAll();
  // One call for each row with children: A, A1 and B.
  EXPECT_EQ(expanded, 3);
  EXPECT_EQ(VisibleWalk(), "A A1 A1a A2 B B1 ");
  // Going back from B lands on the deepest visible row above it.
  EXPECT_EQ(t.B->GetPrevVisible(), t.A2);
  EXPECT_EQ(t.A2->GetPrevVisible(), t.A1a);
  t.A1->SetExpanded(false);
  EXPECT_EQ(VisibleWalk(), "A A1 A2 B B1 ");
  EXPECT_EQ(t.A2->GetPrevVisible(), t.A1);
  EXPECT_EQ(t.A1->GetPrevVisible(), t.A);
  // A hidden row is passed, and a collapsed subtree is never entered behind it.
  t.A2->SetVisible(false);
  EXPECT_EQ(VisibleWalk(), "A A1 B B1 ");
  t.A2->SetVisible(true);
  t.A1->SetExpanded(true);
  // A non-collapsible row keeps its expanded state through CollapseAll, but stays hidden under the
  // collapsed A.
  t.A1->Collapsible = false;
  view->CollapseAll();
  EXPECT_EQ(VisibleWalk(), "A B ");
  EXPECT_TRUE(t.A1->Expanded());
  EXPECT_EQ(t.B->GetPrevVisible(), t.A);
  // The checkbox type is kept as a normal list with Checkbox switched on.
  view->SetTyp(myListCheckbox);
  EXPECT_EQ(view->Typ(), myListNormal);
  EXPECT_TRUE(view->Checkbox());
}

TEST_F(ViewRowsTest, AddPathKeepsLevelsSortedAndFindPathIgnoresCase) {
  view->PathSeparator = u'\\';
  // Missing ancestors are created, and each level is kept in sorted order.
  tmylistitem* b = view->AddPath(u"C\\B");
  tmylistitem* a = view->AddPath(u"C\\A");
  EXPECT_EQ(Order(), "C A B ");
  EXPECT_EQ(view->AddPath(u"C\\A"), a);
  EXPECT_EQ(a->Parent(), b->Parent());
  view->AddPath(u"c");
  view->AddPath(u"D\\X\\Y");
  view->AddPath(u"C\\AB");
  view->AddPath(u"B");
  // "c" is a separate top-level row after "D", and "B" lands before "C".
  EXPECT_EQ(Order(), "B C A AB B D X Y c ");
  EXPECT_EQ(view->AddPath(u""), nullptr);
  // The lookup ignores case, so "c\\ab" finds C\AB at index 3, not the top-level "c".
  EXPECT_EQ(view->FindPath(u"c\\ab"), view->RowList()[3]);
  EXPECT_EQ(view->FindPath(u"D\\x\\y"), view->RowList()[7]);
  EXPECT_EQ(view->FindPath(u"D\\Q"), nullptr);
  EXPECT_EQ(view->FindPathText(u"d/x", u"/Y", u"/"), view->RowList()[6]);
  // FindPathText takes its own separator and leaves PathSeparator as it was.
  EXPECT_EQ(view->PathSeparator, u'\\');
  EXPECT_EQ(view->FindCaption(u"ab", 0), view->RowList()[3]);
}

// New path rows wait outside the list; any read of the list must see them in place.
TEST_F(ViewRowsTest, AddPathRowsAreInPlaceWhenTheListIsRead) {
  view->PathSeparator = u'\\';
  std::vector<std::string> added;
  view->OnItemAdd = [&](TObject*, tmylistitem* r) {
    added.push_back(U8(r->GetCaption()) + "@" + std::to_string(r->GetIndex()));
  };
  view->AddPath(u"b\\y");
  view->AddPath(u"a\\x");
  view->AddPath(u"b\\c");
  // Each index is read at the moment of adding: c goes under b before y, after a, x and b, giving
  // 3.
  EXPECT_EQ(added, (std::vector<std::string>{"b@0", "y@1", "a@0", "x@1", "c@3"}));
  view->OnItemAdd = nullptr;
  // A caption changed between two calls is seen by the next one.
  tmylistitem* x = view->AddPath(u"a\\x");
  x->SetCaption(u"w");
  EXPECT_NE(view->AddPath(u"a\\x"), x);
  EXPECT_EQ(view->AddPath(u"a\\w"), x);
  EXPECT_EQ(Order(), "a w x b c y ");
  // Row 3 is b, so its subtree b, c, y goes with it.
  view->RowList()[3]->Delete();
  view->AddPath(u"A\\q");
  // "A" sorts before "a", so a new top-level A is created ahead of it.
  EXPECT_EQ(Order(), "A q a w x ");
  // A case-blind lookup reaches A\q first.
  EXPECT_EQ(view->FindPath(u"a\\q")->GetIndex(), 1);
  // Siblings out of caption order: the walk stops at the first that does not sort before.
  view->Clear();
  view->AddItem(u"m");
  view->AddItem(u"d");
  view->AddPath(u"k");
  view->AddPath(u"z");
  // "k" stops at "m", the first sibling not sorting before it; "z" passes all three.
  EXPECT_EQ(Order(), "k m d z ");
  EXPECT_EQ(view->ItemIndex(), 0);
}

TEST_F(ViewRowsTest, DeleteSubtreeChildrenFirstAndNeighbourSelection) {
  Tree t = Build(view);
  std::vector<std::string> order;
  view->OnItemDelete = [&](TObject*, tmylistitem* r) { order.push_back(U8(r->GetCaption())); };
  int clicks = 0;
  view->OnClick = [&](TObject*) { ++clicks; };
  view->Items()->Delete(t.A->GetIndex(), false);
  // Children go before their parent, deepest first.
  EXPECT_EQ(order, (std::vector<std::string>{"A1a", "A1", "A2", "A"}));
  EXPECT_EQ(Order(), "B B1 ");
  EXPECT_EQ(t.B->GetDescendantCount(), 1);
  // An index outside the list removes nothing.
  view->Items()->Delete(7, true);  // outside: nothing
  EXPECT_EQ(view->GetCount(), 2);
  clicks = 0;
  view->Items()->Delete(1, true);  // the last row: the new last row is selected
  EXPECT_EQ(view->ItemIndex(), 0);
  // Moving the selection raises OnClick at least once.
  EXPECT_GE(clicks, 1);
  view->Items()->Delete(0, true);
  EXPECT_EQ(view->GetCount(), 0);
}

int released = 0;
void CountRelease(void* p) {
  ++released;
  // The counting hook still frees the block, so nothing leaks.
  FreeMem(p);
}

TEST_F(ViewRowsTest, OwnedRowDataReleasedOnlyWithoutDeleteHandler) {
  released = 0;
  view->DisposeRowData = &CountRelease;
  Tree t = Build(view);
  for (tmylistitem* r : view->RowList()) r->Data = AllocMem(8);
  void* b = t.B->Data;
  void* b1 = t.B1->Data;
  // OwnsRowData is still off, so the data is not released and the test frees it itself.
  view->Items()->Delete(t.B->GetIndex(), false);
  EXPECT_EQ(released, 0);  // not owned: the caller's
  FreeMem(b);
  FreeMem(b1);
  view->OwnsRowData = true;
  t.A1->Delete();
  // A1 and A1a each release their block.
  EXPECT_EQ(released, 2);
  std::vector<void*> kept;
  view->OnItemDelete = [&](TObject*, tmylistitem* r) { kept.push_back(r->Data); };
  view->Clear();
  // With OnItemDelete set, Clear leaves A's and A2's data to the handler, which collects them.
  EXPECT_EQ(released, 2);
  EXPECT_EQ(kept.size(), 2u);
  for (void* p : kept) FreeMem(p);
  EXPECT_EQ(view->ItemIndex(), -1);
}

TEST_F(ViewRowsTest, ClearWithHandlerDeletesNothingButResetsSelection) {
  view->AddItem(u"x");
  view->AddItem(u"y");
  view->SetItemIndex(1);
  int calls = 0;
  view->OnClear = [&](TObject*) { ++calls; };
  view->Clear();
  EXPECT_EQ(calls, 1);
  // The handler replaces the deletion, yet selection and focus are still reset.
  EXPECT_EQ(view->GetCount(), 2);
  EXPECT_EQ(view->ItemIndex(), -1);
  EXPECT_EQ(view->FocusedIndex(), -1);
  view->OnClear = nullptr;
}

TEST_F(ViewRowsTest, RadioGroupsUncheckOthersFirst) {
  std::vector<std::string> events;
  view->OnItemCheckChange = [&](TObject*, tmylistitem* r) {
    events.push_back(U8(r->GetCaption()) + (r->Checked() ? "+" : "-"));
  };
  tmylistitem* a = view->AddItem(u"a");
  tmylistitem* b = view->AddItem(u"b");
  tmylistitem* c = view->AddItem(u"c");
  tmylistitem* d = view->AddItem(u"d");
  a->Gruppe = b->Gruppe = 2;
  a->SetChecked(true);
  // a and b share group 2, so checking b first unchecks a: "a-" comes before "b+".
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  EXPECT_EQ(events, (std::vector<std::string>{"a+", "a-", "b+"}));
  c->SetChecked(true);
  d->SetChecked(true);
  EXPECT_TRUE(c->Checked());
  // c and d have no group number set, so both stay checked.
  EXPECT_TRUE(d->Checked());
}

TEST_F(ViewRowsTest, DesignTokensHeightsAndSpans) {
  Columns(3);
  tmylistitem* r = view->AddItem(u"x");
  r->SetDesign("H3C2R||L");
  EXPECT_FALSE(r->AutoHeight());
  // "H3" gives three lines and turns off automatic height.
  EXPECT_EQ(r->GetLines(), 3);
  EXPECT_EQ(r->designs(0, true), "H3C2R");
  EXPECT_EQ(r->designs(2, true), "L");
  r->SetDesign("C2p|");
  // Padded to one "|" per column, three here.
  EXPECT_EQ(r->GetDesign(), "C2p|||");
  EXPECT_EQ(r->designs(0, false), "C2p");
  EXPECT_EQ(r->designs(1, false), "");  // the token after the span
  r->SetDesign("R|x|");
  // The cell after one with an R token gets an L appended when the flag is true.
  EXPECT_EQ(r->designs(1, true), "xL");
  r->SetDesign("C2R||");  // the cell after a span borders on the spanning cell
  EXPECT_EQ(r->designs(2, true), "L");
  EXPECT_EQ(r->designs(0, true), "C2R");
  r->SetDesign("Hq|");
  // An H followed by no number gives zero lines.
  EXPECT_EQ(r->GetLines(), 0);
  r->SetLines(4);
  // SetLines rewrites the H token in the raw design.
  EXPECT_EQ(r->DesignRaw(), "H4|||");
  EXPECT_EQ(r->GetLines(), 4);
  r->SetLines(1);
  EXPECT_TRUE(r->AutoHeight());
  r->SetVisible(false);
  // A hidden row takes no lines.
  EXPECT_EQ(r->GetLines(), 0);
}

TEST_F(ViewRowsTest, NegativeNumbersTurnRed) {
  view->AddColumn(u"n", 50, -1, "z")->WennNegativTextRot = true;
  view->AddColumn(u"t", 50, -1, "");
  tmylistitem* r = view->AddItem(u"-1,5|-2");
  // Only a column with WennNegativTextRot colors negative numbers red; -1 means no color.
  EXPECT_EQ(r->Cells()->GetZelle(0)->Color, clRed);
  EXPECT_EQ(r->Cells()->GetZelle(1)->Color, -1);
  r->Cells()->GetZelle(0)->SetText(u"3");
  // Setting a non-negative text clears the color again.
  EXPECT_EQ(r->Cells()->GetZelle(0)->Color, -1);
}

TEST_F(ViewRowsTest, ItemIndexExpandsParentsAndCentresTheRow) {
  view->SetTyp(myListTree);
  view->SetBounds(0, 0, 200, 150);
  tmylistitem* p = view->AddItem(u"P");
  for (int i = 0; i < 60; ++i) view->AddChild(p, u"k" + AnsiToWide(std::to_string(i)));
  for (int i = 0; i < 5; ++i) view->AddItem(u"z");
  // Row 41 is child k40, since P sits at index 0.
  tmylistitem* target = view->RowList()[41];
  // An index equal to the count is out of range and clears the selection.
  view->SetItemIndex(view->GetCount());
  EXPECT_EQ(view->ItemIndex(), -1);
  view->SetItemIndex(41);
  // Selecting a hidden child expands its parent.
  EXPECT_TRUE(p->Expanded());
  EXPECT_EQ(view->GetSelected(), target);
  EXPECT_TRUE(target->GetSelected());
  int rh = view->RowHeight();
  ASSERT_GT(rh, 3);
  int rowsAbove = 41 - view->TopIndex;
  // Rows that fit between the header and the middle of the client area; the row may be off by one.
  int middle = (view->ClientHeight() / 2 - view->HeaderHeight()) / rh;
  EXPECT_GT(view->TopIndex, 0);
  EXPECT_NEAR(rowsAbove, middle, 1);
  // A row near the end leaves no gap below the last row.
  view->SetItemIndex(view->GetCount() - 1);
  int shown = (view->ClientHeight() - view->HeaderHeight() - 5) / rh;
  // At the end the list scrolls only as far as its last row allows.
  EXPECT_EQ(view->TopIndex, view->GetCount() - shown);
}

TEST_F(ViewRowsTest, LayoutPassLinesAndTheNineHundredRowLimit) {
  view->AddColumn(u"w", 50, -1, "w");
  for (int i = 0; i < 900; ++i) view->AddItem(u"a\r\nb");
  int rh = view->GetRowHeight();
  EXPECT_EQ(view->GetTotalHeight(), 900 * 2 * rh);
  EXPECT_TRUE(view->RowsDiffer());
  EXPECT_EQ(view->RowList()[10]->GetLinePosition(), 20);
  view->AddItem(u"a\r\nb");
  // At 901 rows every row counts as one line.
  EXPECT_EQ(view->GetTotalHeight(), 901 * rh);
  EXPECT_FALSE(view->RowsDiffer());
  EXPECT_EQ(view->RowList()[10]->GetLinePosition(), 10);
}

TEST_F(ViewRowsTest, MoveUnderCarriesTheSubtree) {
  Tree t = Build(view);
  t.A1->MoveUnder(t.B);
  // A1 and its child A1a go to the end of B's subtree.
  EXPECT_EQ(Order(), "A A2 B B1 A1 A1a ");
  EXPECT_EQ(t.A1->Parent(), t.B);
  EXPECT_EQ(t.A->GetDescendantCount(), 1);
  EXPECT_EQ(t.B->GetDescendantCount(), 3);
  EXPECT_EQ(t.A1a->GetIndex(), 5);
  t.B->MoveUnder(t.A1a);  // into its own subtree: refused
  EXPECT_EQ(Order(), "A A2 B B1 A1 A1a ");
}

TEST_F(ViewRowsTest, RowUnderPointAndRowOrigin) {
  view->SetBounds(0, 0, 200, 150);
  for (int i = 0; i < 3; ++i) view->AddItem(u"r");
  int rh = view->GetRowHeight();
  TPoint o = view->RowList()[2]->GetRowOrigin();
  TRect content;
  view->GetContentRect(content);
  // Row 2 starts two row heights below the header inside the content rectangle.
  EXPECT_EQ(o.Y, content.Top + view->HeaderHeight() + 2 * rh);
  EXPECT_EQ(view->GetItemAt(5, o.Y + 1), view->RowList()[2]);
  // A point in the header hits no row.
  EXPECT_EQ(view->GetItemAt(5, content.Top + 1), nullptr);  // header
  EXPECT_EQ(view->GetItemAt(5, o.Y + rh + 1), nullptr);     // below the rows
}

TEST_F(ViewRowsTest, AssignCopiesRowsWithParents) {
  Tree t = Build(view);
  t.A1->SetFett(true);
  Tmylistview copy(nullptr);
  copy.Items()->Assign(*view->Items());
  ASSERT_EQ(copy.GetCount(), 6);
  // Copied row 2 (A1a) keeps its parent, row 1 (A1); the bold flag and A's descendant count carry
  // over too.
  EXPECT_EQ(copy.RowList()[2]->Parent(), copy.RowList()[1]);
  EXPECT_TRUE(copy.RowList()[1]->Fett());
  EXPECT_EQ(copy.RowList()[0]->GetDescendantCount(), 3);
}

}  // namespace
