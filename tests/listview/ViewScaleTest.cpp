#include <gtest/gtest.h>

#include <chrono>

#include "listview/tool_view_.h"
#include "platform/classes/Streams.h"
#include "tests/support/CpuClock.h"

namespace {

double Seconds(testsupport::CpuClock::time_point since) {
  return std::chrono::duration<double>(testsupport::CpuClock::now() - since).count();
}

// A million rows: every step below would take minutes if it searched the row list from the
// top for each row.
TEST(ViewScaleTest, MillionRowsBuiltWalkedAndDeletedInLinearTime) {
  auto start = testsupport::CpuClock::now();
  Tmylistview view(nullptr);
  view.SetTyp(myListTree);
  const int parents = 1000, children = 999;
  for (int p = 0; p < parents; ++p) {
    tmylistitem* parent = view.AddItem(u"p");
    for (int c = 0; c < children; ++c) view.AddChild(parent, u"c");
  }
  ASSERT_EQ(view.GetCount(), parents * (children + 1));

  // Index, level, sibling and subtree walks over every row.
  long long sum = 0;
  int k = 0;
  for (tmylistitem* r = view.GetFirst(); r; r = r->GetNext(), ++k) {
    ASSERT_EQ(r->GetIndex(), k);
    sum += r->GetLevel() + r->GetDescendantCount() + (r->GetNextSibling() != nullptr);
    if (r->GetPrevSibling()) ++sum;
  }
  EXPECT_EQ(k, view.GetCount());
  int tops = 0;
  for (tmylistitem* r = view.GetFirst(); r; r = r->GetNextVisible()) ++tops;
  EXPECT_EQ(tops, parents);  // all collapsed

  // Expanding, laying out and reading line positions.
  view.ExpandAll();
  EXPECT_EQ(view.GetTotalHeight(), view.GetCount() * view.GetRowHeight());
  long long lines = 0;
  for (tmylistitem* r : view.RowList()) lines += r->GetLinePosition();
  EXPECT_GT(lines, 0);

  // Selecting a row deep inside, deleting a subtree in the middle, streaming, clearing.
  view.SetItemIndex(view.GetCount() / 2 + 1);
  EXPECT_NE(view.GetSelected(), nullptr);
  view.Items()->Delete(500 * (children + 1), false);
  EXPECT_EQ(view.GetCount(), (parents - 1) * (children + 1));
  EXPECT_EQ(view.RowList()[500 * (children + 1)]->GetIndex(), 500 * (children + 1));
  view.Clear();
  EXPECT_EQ(view.GetCount(), 0);
  EXPECT_LT(Seconds(start), 20.0);  // a few seconds when linear, far more when not
}

TEST(ViewScaleTest, FlatListStreamAndPathsOfSortedInput) {
  auto start = testsupport::CpuClock::now();
  Tmylistview view(nullptr);
  view.PathSeparator = u'\\';
  // Sorted input appends at the end of each level.
  for (int a = 0; a < 100; ++a)
    for (int b = 0; b < 1000; ++b) {
      char buf[32];
      snprintf(buf, sizeof buf, "A%03d\\B%04d", a, b);
      view.AddPath(AnsiToWide(buf));
    }
  EXPECT_EQ(view.GetCount(), 100 * 1001);
  TMemoryStream s;
  view.Items()->WriteData(s);
  Tmylistview back(nullptr);
  s.SetPosition(0);
  back.Items()->ReadData(s);
  ASSERT_EQ(back.GetCount(), view.GetCount());
  EXPECT_EQ(back.RowList()[1]->Parent(), back.RowList()[0]);
  EXPECT_EQ(back.RowList()[1001]->Parent(), nullptr);
  EXPECT_LT(Seconds(start), 20.0);
}


// A scan lists folders case-blind; the tree orders them by character code, so half of these
// land in the middle of their level. Each level must still end sorted, and quickly.
TEST(ViewScaleTest, PathsOutOfCodeOrderAtAnyInputOrder) {
  auto start = testsupport::CpuClock::now();
  Tmylistview view(nullptr);
  view.PathSeparator = u'\\';
  const int n = 50000;
  for (int i = 0; i < n; ++i) {
    char buf[48];
    snprintf(buf, sizeof buf, "%crdner%05d", i % 2 ? 'o' : 'O', i);
    view.AddPath(AnsiToWide(buf));
  }
  // Three levels in a scrambled order, each path also added a second time.
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 20000; ++i) {
      int j = static_cast<int>((static_cast<long long>(i) * 7919) % 20000);
      char buf[64];
      snprintf(buf, sizeof buf, "%s%02d\\%cb%03d\\c%d", j % 3 ? "Z" : "x", j % 50, j % 2 ? 'B' : 'a', j % 400, j);
      view.AddPath(AnsiToWide(buf));
    }
  ASSERT_EQ(view.GetCount(), n + 100 + 800 + 20000);
  // Every level in character-code order, every row right after its parent's earlier rows.
  const auto& rows = view.RowList();
  for (size_t k = 0; k < rows.size(); ++k) {
    tmylistitem* r = rows[k];
    ASSERT_EQ(r->GetIndex(), static_cast<int>(k));
    if (tmylistitem* s = r->GetNextSibling()) {
      ASSERT_LT(r->GetCaption(), s->GetCaption()) << k;
    }
    if (r->Parent()) {
      ASSERT_LT(r->Parent()->GetIndex(), static_cast<int>(k));
    }
  }
  EXPECT_EQ(rows[0]->GetCaption(), u"Ordner00000");
  EXPECT_EQ(rows[n / 2]->GetCaption(), u"Z00");
  EXPECT_EQ(view.FindPath(u"x03\\bb303\\C303")->GetPath(), u"x03\\Bb303\\c303");
  EXPECT_LT(Seconds(start), 20.0);
}

}  // namespace
