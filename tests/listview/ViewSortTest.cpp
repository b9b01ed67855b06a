#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "controls/WartenForm_.h"
#include "listview/tool_view_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "services/tools_style.h"
#include "tests/listview/ViewOnForm.h"
#include "tests/support/CpuClock.h"

namespace {

std::string U8(const WideString& w) { return WideToUtf8(w); }

class ViewSortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testhooks::SetModalHandler([this](TModalRequest& r) {
      if (r.Form) {
        if (auto* l = As<TLabel>(r.Form->FindComponent("lblText"))) messages.push_back(AnsiToUtf8(l->Caption()));
      } else {
        messages.push_back(AnsiToUtf8(r.Text));
      }
      return mrOk;
    });
    Stil.SortAnimation = false;
    view = new Tmylistview(nullptr);
    view->SetName("lv");
  }
  void TearDown() override {
    delete view;
    Stil.SortAnimation = true;
    testhooks::ClearModalHooks();
  }
  // Column 0 a name, column 1 the key under test, column 2 a tie breaker.
  void Columns(tmysorttype key) {
    view->AddColumn(u"Name", 80, -1, "t");
    view->AddColumn(u"Wert", 80, -1, "")->Sort = key;
    view->AddColumn(u"Zweit", 80, -1, "t");
  }
  void Rows(const std::vector<std::pair<const char*, const char*>>& rows) {
    for (auto& r : rows) view->AddItem(W(r.first) + u"|" + W(r.second) + u"|");
  }
  std::string Order(int column = 0) {
    std::string s;
    for (tmylistitem* r : view->RowList()) {
      if (!s.empty()) s += " ";
      s += U8(r->Cells()->Items(column) ? r->Cells()->Items(column)->Text() : WideString());
    }
    return s;
  }
  std::vector<std::string> messages;
  Tmylistview* view = nullptr;
};

TEST_F(ViewSortTest, KeysByTypeInBothDirections) {
  struct Case {
    tmysorttype type;
    std::vector<std::pair<const char*, const char*>> rows;
    const char* up;
    const char* down;
  };
  const std::vector<Case> cases = {
      // Upper-cased 1252 codes: Ä after Z; equal keys keep their order either way.
      {styText, {{"1", "b"}, {"2", "A"}, {"3", "ärger"}, {"4", "Zoo"}, {"5", "a"}}, "2 5 1 4 3", "3 4 1 2 5"},
      // German separators; text without a leading number is 0.
      {styZahl, {{"1", "1.234,5"}, {"2", "999"}, {"3", "abc"}, {"4", "-3"}, {"5", "12,5"}, {"6", "0"}},
       "4 3 6 5 2 1", "1 2 5 3 6 4"},
      // Day, month, year; with clock time; other forms are 0.
      {styDatum, {{"1", "01.02.2003"}, {"2", "31.12.2002"}, {"3", "2003-02-01"}, {"4", "01.02.2003 10:30"},
                  {"5", "01.02.2003 10:30:15"}, {"6", "05.01.2003"}},
       "3 2 6 1 4 5", "5 4 1 6 2 3"},
  };
  for (const Case& c : cases) {
    view->Clear();
    view->Columns()->Clear();
    Columns(c.type);
    Rows(c.rows);
    view->SetSortSpalte(1);
    view->SetSortUp(true);
    view->Sort(false);
    EXPECT_EQ(Order(), c.up) << c.type;
    view->SetSortUp(false);
    view->Sort(false);
    EXPECT_EQ(Order(), c.down) << c.type;
  }
}

TEST_F(ViewSortTest, DateKeys) {
  struct Case {
    const char* text;
    double plain, ex;
  };
  for (const Case& c : {Case{"01.02.2003", 20030201, 20030201}, Case{"01.02.2003 10:30", 20030201.4375, 20030201.4375},
                        Case{"01.02.2003 10:30:15", 0, 20030201 + 10 / 24.0 + 30 / 1440.0 + 15 / 86400.0},
                        Case{"2003-02-01", 0, 0}, Case{"01.02.2003 10.30", 0, 0}, Case{"", 0, 0},
                        Case{"01.02.2003  10:30:15", 0, 20030201 + 10 / 24.0 + 30 / 1440.0 + 15 / 86400.0},
                        Case{"aa.bb.cccc", 0, 0}}) {
    EXPECT_DOUBLE_EQ(DateSortKey(c.text), c.plain) << c.text;
    EXPECT_DOUBLE_EQ(DateSortKeyEx(c.text), c.ex) << c.text;
  }
}

TEST_F(ViewSortTest, CallerRuleTieColumnAndMissingRule) {
  Columns(styUser);
  Rows({{"a", "xxx"}, {"b", "x"}, {"c", "xx"}, {"d", "x"}});
  view->SetSortSpalte(1);
  // Without a rule: one message, nothing moves.
  view->Sort(false);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Tmylistview lv wurde keine Sortierung zugewiesen"), std::string::npos) << messages[0];
  EXPECT_EQ(Order(), "a b c d");

  int calls = 0;
  view->OnSort = [&](tmylistitem* x, tmylistitem* y, int col) {
    ++calls;
    return x->Cells()->Items(col)->Text().size() < y->Cells()->Items(col)->Text().size();
  };
  view->Sort(false);
  EXPECT_EQ(Order(), "b d c a");
  EXPECT_GT(calls, 0);
  view->SetSortUp(false);
  view->Sort(false);
  EXPECT_EQ(Order(), "a c b d");

  // A tie column decides rows the sort column holds equal.
  view->Clear();
  view->Columns()->Clear();
  Columns(styZahl);
  view->Columns()->GetColumn(1)->Sort2 = 2;
  for (const char* r : {"a|5|z", "b|1|y", "c|5|b", "d|1|a"}) view->AddItem(W(r));
  view->SetSortUp(true);
  view->Sort(false);
  EXPECT_EQ(Order(), "d b c a");
  EXPECT_EQ(view->CompareItems(view->Items()->GetItem(0), view->Items()->GetItem(1), 2, 1), 1);
  EXPECT_EQ(view->CompareItems(view->Items()->GetItem(0), view->Items()->GetItem(1), -1, 1), 0);
  EXPECT_EQ(view->CompareItems(view->Items()->GetItem(3), view->Items()->GetItem(0), -1, 1), -1);
}

TEST_F(ViewSortTest, NothingHappensWithoutColumnOrSecondRow) {
  Columns(styText);
  Rows({{"b", "2"}, {"a", "1"}});
  view->SetSortSpalte(-1);
  view->Sort(false);
  EXPECT_EQ(Order(), "b a");
  view->SetSortSpalte(0);
  view->Items()->Delete(1, false);
  view->Sort(false);
  EXPECT_EQ(Order(), "b");
  view->AddItem(u"a|1|");
  view->Columns()->GetColumn(0)->Sort = styNone;  // not sortable: the order stays
  view->Sort(false);
  EXPECT_EQ(Order(), "b a");
}

TEST_F(ViewSortTest, SelectionFollowsItsRowAndClickRunsOnce) {
  Columns(styText);
  Rows({{"c", ""}, {"a", ""}, {"b", ""}});
  view->SetItemIndex(0);
  int clicks = 0;
  view->OnClickItem = [&](TObject*, tmylistitem* r) {
    ++clicks;
    EXPECT_EQ(U8(r->GetCaption()), "c");
  };
  view->SetSortSpalte(0);
  view->Sort(false);
  EXPECT_EQ(Order(), "a b c");
  EXPECT_EQ(view->ItemIndex(), 2);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ViewSortTest, HeaderClickFlipsOrChoosesTheColumn) {
  Columns(styZahl);
  Rows({{"b", "1"}, {"a", "3"}, {"c", "2"}});
  int columnChanges = 0, upChanges = 0;
  view->OnSortSpalteChange = [&](TObject*) { ++columnChanges; };
  view->OnSortUpChange = [&](TObject*) { ++upChanges; };
  view->HeaderClick(1);
  EXPECT_EQ(view->SortSpalte(), 1);
  EXPECT_TRUE(view->SortUp());
  EXPECT_EQ(Order(), "b c a");
  view->HeaderClick(1);
  EXPECT_FALSE(view->SortUp());
  EXPECT_EQ(Order(), "a c b");
  view->HeaderClick(0);  // another column: ascending again
  EXPECT_EQ(view->SortSpalte(), 0);
  EXPECT_TRUE(view->SortUp());
  EXPECT_EQ(Order(), "a b c");
  EXPECT_EQ(columnChanges, 2);
  EXPECT_EQ(upChanges, 2);
  view->Columns()->GetColumn(2)->ArrowShown = true;
  view->HeaderClick(2);  // column 2 is a text column
  view->Columns()->GetColumn(2)->Sort = styNone;
  view->Columns()->GetColumn(2)->ArrowShown = true;
  view->HeaderClick(2);
  EXPECT_FALSE(view->Columns()->GetColumn(2)->ArrowShown);
  EXPECT_EQ(view->SortSpalte(), 2);
}

// Each level ends sorted and every subtree stays under its row.
TEST_F(ViewSortTest, TreeKeepsSubtreesUnderTheirParents) {
  view->AddColumn(u"Name", 80, -1, "t");
  view->SetTyp(myListTree);
  tmylistitem* z = view->AddItem(u"Z");
  tmylistitem* m = view->AddItem(u"M");
  tmylistitem* a = view->AddItem(u"A");
  view->AddChild(z, u"Z2");
  view->AddChild(z, u"Z1");
  tmylistitem* m3 = view->AddChild(m, u"M3");
  view->AddChild(m, u"M1");
  view->AddChild(m3, u"M3b");
  view->AddChild(m3, u"M3a");
  view->AddChild(m, u"M2");
  tmylistitem* a1 = view->AddChild(a, u"A1");
  view->SetSortSpalte(0);
  view->Sort(false);
  EXPECT_EQ(Order(), "A A1 M M1 M2 M3 M3a M3b Z Z1 Z2");
  EXPECT_EQ(a1->Parent(), a);
  EXPECT_EQ(m3->GetDescendantCount(), 2);
  EXPECT_EQ(m->GetDescendantCount(), 5);
  for (tmylistitem* r : view->RowList()) EXPECT_EQ(view->IndexOfRow(r), r->GetIndex());
  view->SetSortUp(false);
  view->Sort(false);
  EXPECT_EQ(Order(), "Z Z2 Z1 M M3 M3b M3a M2 M1 A A1");
  EXPECT_EQ(z->GetNextSibling(), m);
}

// A parent's last child with children: sorting its own children moves nothing outside.
TEST_F(ViewSortTest, LastChildWithSubtreeKeepsItsPlace) {
  view->AddColumn(u"Name", 80, -1, "t");
  view->SetTyp(myListSub);
  tmylistitem* p = view->AddItem(u"P");
  view->AddChild(p, u"A");
  tmylistitem* b = view->AddChild(p, u"B");
  view->AddChild(b, u"B2");
  view->AddChild(b, u"B1");
  view->AddItem(u"Q");
  view->SetSortSpalte(0);
  view->Sort(false);
  EXPECT_EQ(Order(), "P A B B1 B2 Q");
  EXPECT_EQ(b->GetDescendantCount(), 2);
  EXPECT_EQ(view->Items()->GetItem(5)->Parent(), nullptr);
}

TEST_F(ViewSortTest, MillionRowsSortInLinearithmicTime) {
  view->AddColumn(u"Name", 80, -1, "t");
  view->AddColumn(u"Größe", 80, -1, "z");
  std::mt19937 rng(7);
  const int n = 1000000;
  for (int i = 0; i < n; ++i) {
    unsigned v = rng();
    WideString t = AnsiToWide("f" + std::to_string(v % 1000003)) + u"|" + AnsiToWide(std::to_string(v % 100000)) + u"|";
    view->AddItem(t);
  }
  auto t0 = testsupport::CpuClock::now();
  view->SetSortSpalte(1);
  view->Sort(false);
  double seconds = std::chrono::duration<double>(testsupport::CpuClock::now() - t0).count();
  EXPECT_LT(seconds, 60.0);  // a quadratic sort of a million rows takes hours
  double prev = -1;
  for (int i = 0; i < n; i += 997) {
    double v = SortNumberValue(WideToAnsi(view->Items()->GetItem(i)->Cells()->Items(1)->Text()));
    EXPECT_LE(prev, v);
    prev = v;
  }
  // Already sorted input, then reversed: no quadratic case.
  t0 = testsupport::CpuClock::now();
  view->Sort(false);
  view->SetSortUp(false);
  view->Sort(false);
  seconds = std::chrono::duration<double>(testsupport::CpuClock::now() - t0).count();
  EXPECT_LT(seconds, 60.0);
}

// The caller's keys give the order of its rule: texts that share their first 8 or 16 bytes or
// are equal, numbers around zero, a tier that keeps its order in both directions; texts given
// by pointer order as their upper-cased copies (1252 letters, ß, µ and ÿ, a 0 byte).
TEST_F(ViewSortTest, KeysSortAsTheRuleDoes) {
  struct Row {
    int tier;
    int64_t number;
    std::string text;
  };
  std::mt19937 rng(11);
  std::vector<Row> data;
  const char* stems[] = {"", "RECHNUNG ", "RECHNUNG 2003-04-", "A", "rechnung 2003-04-", "Rechnung 2003-04-\xE4",
                         "\xE4pfel und Birnen", "\xC4PFEL UND BIRNEN", "\xDF\xB5\xFF"};
  const char* tails[] = {"", "\xC4", "\xE4", "x", "X", "_"};
  for (int i = 0; i < 3000; ++i) {
    std::string tail = rng() % 7 == 6 ? std::string(1, '\0') : tails[rng() % 6];
    data.push_back({int(rng() % 3), int64_t(rng() % 5) - 2,
                    std::string(stems[rng() % 9]) + std::to_string(rng() % 50) + tail});
  }
  enum Mode { kRule, kKeys, kUpperRule, kUpperKeys };
  auto order = [&](Mode mode, bool up, bool tree = false) {
    const bool keys = mode == kKeys || mode == kUpperKeys, upper = mode == kUpperRule || mode == kUpperKeys;
    Tmylistview v(nullptr);
    if (tree) v.SetTyp(myListTree);  // sorted by the comparing of keys, not by ranking them
    v.AddColumn(u"Name", 80, -1, "t")->Sort = styUser;
    for (size_t i = 0; i < data.size(); ++i) v.AddItem(AnsiToWide(std::to_string(i)))->Tag = intptr_t(i);
    auto of = [&](tmylistitem* r) -> const Row& { return data[size_t(r->Tag)]; };
    v.OnSort = [&](tmylistitem* a, tmylistitem* b, int) {
      const Row &x = of(a), &y = of(b);
      if (x.tier != y.tier) return up ? x.tier < y.tier : y.tier < x.tier;
      auto less = [&](const Row& p, const Row& q) {
        if (p.number != q.number) return p.number < q.number;
        return upper ? AnsiUpperCase(p.text) < AnsiUpperCase(q.text) : p.text < q.text;
      };
      if (x.tier == 1) return up ? less(x, y) : less(y, x);  // ascending in both directions
      return less(x, y);
    };
    if (keys)
      v.OnSortKey = [&](tmylistitem* r, int, TmySortKey& k) {
        const Row& x = of(r);
        k.Tier = x.tier;
        k.Directed = x.tier != 1;
        k.Number = SortKeyNumber(x.number);
        if (upper) k.UpperOf = &x.text;
        else k.Text = x.text;
      };
    v.SetSortUp(up);
    v.Sort(false);
    std::vector<intptr_t> out;
    for (tmylistitem* r : v.RowList()) out.push_back(r->Tag);
    return out;
  };
  for (bool up : {true, false}) {
    EXPECT_EQ(order(kRule, up), order(kKeys, up)) << (up ? "up" : "down");
    EXPECT_EQ(order(kUpperRule, up), order(kUpperKeys, up)) << (up ? "up, upper-cased" : "down, upper-cased");
    EXPECT_EQ(order(kUpperRule, up), order(kUpperKeys, up, true)) << (up ? "up, tree" : "down, tree");
  }
  // Number keys keep the order of their values.
  EXPECT_LT(SortKeyNumber(int64_t(-5)), SortKeyNumber(int64_t(3)));
  EXPECT_LT(SortKeyNumber(-0.5), SortKeyNumber(0.0));
  EXPECT_EQ(SortKeyNumber(-0.0), SortKeyNumber(0.0));
  EXPECT_LT(SortKeyNumber(36526.5), SortKeyNumber(36527.0));
}

// A header click on a long list shows the wait window while it sorts and closes it after; a short
// list, a sort the caller starts itself and a wait that runs already are left alone.
TEST_F(ViewSortTest, LongSortAtAHeaderClickShowsTheWaitWindow) {
  WartenForm = new TWartenForm(Application());
  view->AddColumn(u"Name", 80, -1, "t");
  view->Columns()->GetColumn(0)->Sort = styUser;
  view->OnSort = [](tmylistitem* a, tmylistitem* b, int) { return a->CaptionText() < b->CaptionText(); };
  bool first = true;
  std::vector<std::string> seen;  // the wait window's state at each sort
  view->OnSortKey = [&](tmylistitem* r, int, TmySortKey& k) {
    k.Text = WideToAnsi(r->CaptionText());
    if (!first) return;
    first = false;
    seen.push_back(WartenForm->Running() ? AnsiToUtf8(WartenForm->Panel1->Caption()) : "-");
  };
  auto click = [&] {
    first = true;
    view->HeaderClick(0);
  };
  for (int i = 0; i < 10; ++i) view->AddItem(AnsiToWide(std::to_string(i)));
  click();
  for (int i = 10; i <= 100000; ++i) view->AddItem(AnsiToWide(std::to_string(i)));
  click();
  EXPECT_FALSE(WartenForm->Running());
  first = true;
  view->Sort(false);
  WartenForm->Start(AnsiString("Verzeichnis sortieren..."), wmCount, false);
  click();
  EXPECT_TRUE(WartenForm->Running()) << "the view stopped a wait it did not start";
  WartenForm->Stop();
  EXPECT_EQ((std::vector<std::string>{"-", "Sortieren...", "-", "Verzeichnis sortieren..."}), seen);
  EXPECT_EQ(u"99999", view->GetFirst()->CaptionText()) << "descending after the second click";
  delete WartenForm;
  WartenForm = nullptr;
}

TEST_F(ViewSortTest, MillionRowTreeSort) {
  view->AddColumn(u"Name", 80, -1, "t");
  view->SetTyp(myListTree);
  // 1000 parents with 999 children each, added in reverse order.
  for (int p = 999; p >= 0; --p) {
    tmylistitem* parent = view->AddItem(AnsiToWide("p" + std::to_string(100000 + p)));
    for (int c = 998; c >= 0; --c) view->AddItem(AnsiToWide("c" + std::to_string(100000 + c)))->SetParent(parent);
  }
  ASSERT_EQ(view->GetCount(), 1000000);
  auto t0 = testsupport::CpuClock::now();
  view->SetSortSpalte(0);
  view->Sort(false);
  double seconds = std::chrono::duration<double>(testsupport::CpuClock::now() - t0).count();
  EXPECT_LT(seconds, 60.0);  // a quadratic sort of a million rows takes hours
  EXPECT_EQ(U8(view->Items()->GetItem(0)->GetCaption()), "p100000");
  EXPECT_EQ(U8(view->Items()->GetItem(1)->GetCaption()), "c100000");
  EXPECT_EQ(U8(view->Items()->GetItem(999)->GetCaption()), "c100998");
  EXPECT_EQ(U8(view->Items()->GetItem(1000)->GetCaption()), "p100001");
  EXPECT_EQ(view->Items()->GetItem(1999)->Parent(), view->Items()->GetItem(1000));
}

TEST_F(ViewSortTest, AnimationPlaysForSmallListsOnly) {
  Stil.SortAnimation = true;
  Columns(styText);
  Rows({{"c", ""}, {"a", ""}, {"b", ""}});
  view->SetSortSpalte(0);
  auto t0 = std::chrono::steady_clock::now();
  view->Sort(true);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GE(seconds, 0.2);  // 100 frames of about 3 ms: waits, so the wall clock
  EXPECT_FALSE(view->Animating());
  EXPECT_EQ(Order(), "a b c");
  for (int i = 0; i < 40; ++i) view->AddItem(u"x");
  t0 = std::chrono::steady_clock::now();
  view->SetSortUp(false);
  view->Sort(true);  // 43 rows: no animation
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(seconds, 5.0);  // no 100 animation frames of 3 ms
}

// The animation on a shown form, where every frame really paints.
class ViewSortAnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Stil.SortAnimation = true;
    view = testsupport::ViewOnForm(form, Bounds(100, 100, 360, 300), Bounds(10, 10, 300, 240));
    view->AddColumn(u"Name", 120, -1, "t");
    for (const char* c : {"f", "e", "d", "c", "b", "a"}) view->AddItem(W(c));
    view->SetSortSpalte(-1);
    form->Show();
    Application()->ProcessMessages();
  }
  void TearDown() override {
    delete form;
    Stil.SortAnimation = true;
  }
  std::string Order() {
    std::string s;
    for (tmylistitem* r : view->RowList()) s += (s.empty() ? "" : " ") + U8(r->GetCaption());
    return s;
  }
  void ClickHeader() {
    TRect c;
    view->GetContentRect(c);
    testhooks::Click(view, c.Left + 20, c.Top + 5);
  }
  TForm* form = nullptr;
  Tmylistview* view = nullptr;
};

// The caller's row painter changes the rows halfway through the frames: frames never touch rows
// that went, and stop once the rows outgrow the animation; the sort result stays.
TEST_F(ViewSortAnimationTest, FramesPaintAndSurviveRowsGoingOrComing) {
  struct Case {
    const char* name;
    std::function<void(Tmylistview*)> midway;  // done once, halfway through the frames
    bool goesOn;                                 // frames after it
    const char* order;
  };
  const Case cases[] = {
      {"row deleted", [](Tmylistview* v) { v->FindCaption(u"c", 0)->Delete(); }, true, "a b d e f"},
      {"all rows deleted", [](Tmylistview* v) { v->Items()->Clear(); }, false, ""},
      {"rows added past the animation's limit",
       [](Tmylistview* v) {
         for (int i = 0; i < 40; ++i) v->AddItem(u"x");
       },
       false, "a b c d e f x x x"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TearDown();
    SetUp();
    tmylistitem* a = view->FindCaption(u"a", 0);
    const int rh = view->GetRowHeight();
    std::set<int> tops;  // where row "a" was painted
    bool done = false;
    int later = 0;
    view->OnDrawItem = [&](TObject*, tmylistitem* row, const TRect& rect, uint32_t) {
      if (!view->Animating()) return;
      if (done) ++later;
      if (row != a || done) return;
      tops.insert(rect.Top);
      if (tops.size() == 40) {
        done = true;
        k.midway(view);
      }
    };
    ClickHeader();
    EXPECT_FALSE(view->Animating());
    EXPECT_EQ(view->SortSpalte(), 0);
    // Row "a" travelled from line 5 to line 0 through the frames.
    ASSERT_TRUE(done);
    EXPECT_GT(*tops.rbegin() - *tops.begin(), 2 * rh);
    EXPECT_EQ(later > 0, k.goesOn) << later;
    std::string order = Order();
    EXPECT_EQ(order.substr(0, std::min(order.size(), std::string(k.order).size())), k.order);
    view->OnDrawItem = nullptr;
    Application()->ProcessMessages();
  }
}

// The frames wait asleep: the hundred waits of 3 ms are time off the processor, not a busy loop
// on the window's thread.
TEST_F(ViewSortAnimationTest, FramesWaitWithoutSpinning) {
  auto threadCpu = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  };
  int frames = 0;
  view->OnDrawItem = [&](TObject*, tmylistitem* row, const TRect&, uint32_t) {
    if (view->Animating() && row == view->GetFirst()) ++frames;
  };
  const auto wall0 = std::chrono::steady_clock::now();
  const auto cpu0 = threadCpu();
  ClickHeader();
  const auto cpu = threadCpu() - cpu0;
  const auto wall = std::chrono::steady_clock::now() - wall0;
  EXPECT_EQ("a b c d e f", Order());
  ASSERT_GE(frames, 50);
  // Asleep for 300 ms at least; a spinning wait spends them on the processor.
  EXPECT_GE(wall - cpu, std::chrono::milliseconds(250))
      << "wall " << std::chrono::duration_cast<std::chrono::milliseconds>(wall).count() << " ms, processor "
      << std::chrono::duration_cast<std::chrono::milliseconds>(cpu).count() << " ms";
  view->OnDrawItem = nullptr;
}

}  // namespace

namespace {

class ViewGroupTest : public ViewSortTest {};

std::string Captions(Tmylistview* v) {
  std::string s;
  for (tmylistitem* r : v->RowList()) s += (r->Parent() ? "  " : "") + U8(r->GetCaption()) + "\n";
  return s;
}

TEST_F(ViewGroupTest, NumberRangesAndRegrouping) {
  view->AddColumn(u"Name", 80, -1, "t");
  view->AddColumn(u"Wert", 80, -1, "z")->GruppenStep = 10;
  view->AddColumn(u"Art", 80, -1, "t");
  for (const char* r : {"a|27|x", "b|5|y", "c|23|x", "d|1.234|y"}) view->AddItem(W(r));
  view->GroupBy(1);  // GruppierBar off: nothing
  EXPECT_EQ(view->GroupColumn, -1);
  view->GruppierBar = true;
  view->SetItemIndex(0);  // row a
  view->GroupBy(1);
  EXPECT_EQ(view->GroupColumn, 1);
  EXPECT_EQ(view->Typ(), myListSub);
  EXPECT_EQ(view->SortSpalte(), 1);
  EXPECT_EQ(Captions(view),
            "0 - 9       1x\n  b\n20 - 29       2x\n  c\n  a\n1.230 - 1.239       1x\n  d\n");
  tmylistitem* h = view->Items()->GetItem(2);
  EXPECT_TRUE(h->TitelZeile);
  EXPECT_FALSE(h->Enabled);
  EXPECT_TRUE(h->Expanded());
  EXPECT_EQ(h->GetDescendantCount(), 2);
  EXPECT_EQ(U8(view->GetSelected()->GetCaption()), "a");

  // Grouping again first dissolves the old headers.
  view->GroupBy(2);
  // Equal keys keep the order of the last grouping.
  EXPECT_EQ(Captions(view), "x       2x\n  c\n  a\ny       2x\n  b\n  d\n");
  EXPECT_EQ(view->GetCount(), 6);
  view->GroupBy(7);  // beyond the columns: headers go, no grouping
  EXPECT_EQ(view->GroupColumn, -1);
  EXPECT_EQ(view->GetCount(), 4);
  for (tmylistitem* r : view->RowList()) EXPECT_EQ(r->Parent(), nullptr);
  EXPECT_EQ(U8(view->GetSelected()->GetCaption()), "a");
}

TEST_F(ViewGroupTest, StepsOfOneAndDates) {
  view->GruppierBar = true;
  view->AddColumn(u"Name", 80, -1, "t");
  view->AddColumn(u"Wert", 80, -1, "z")->GruppenStep = 1;
  view->AddColumn(u"Datum", 80, -1, "d")->GruppenStep = 30;
  for (const char* r : {"a|2,5|03.02.2020", "b|3,5|28.02.2020", "c||01.03.2020"}) view->AddItem(W(r));
  view->GroupBy(1);
  EXPECT_EQ(Captions(view), "ab 0       1x\n  c\nab 2       1x\n  a\nab 4       1x\n  b\n");
  view->GroupBy(2);
  EXPECT_EQ(Captions(view), "2020.02       2x\n  a\n  b\n2020.03       1x\n  c\n");
}

// In a tree only the top-level rows are grouped, each with its subtree; a header counts the
// rows it groups; ungrouping gives the caller's tree and type back.
TEST_F(ViewGroupTest, TreeGroupsTopLevelRowsWithTheirSubtrees) {
  view->GruppierBar = true;
  view->SetTyp(myListTree);
  view->AddColumn(u"Name", 80, -1, "t");
  view->AddColumn(u"Art", 80, -1, "t");
  tmylistitem* a = view->AddItem(W("Bilder|Ordner"));
  view->AddChild(view->AddChild(a, W("Urlaub|Ordner")), W("See.jpg|Datei"));
  view->AddChild(a, W("Haus.jpg|Datei"));
  view->AddItem(W("liesmich.txt|Datei"));
  tmylistitem* c = view->AddItem(W("Briefe|Ordner"));
  view->AddChild(c, W("Bank.txt|Datei"));
  auto tree = [&] {
    std::string s;
    for (tmylistitem* r : view->RowList())
      s += std::string(2 * static_cast<size_t>(r->GetLevel()), ' ') + U8(r->GetCaption()) + "\n";
    return s;
  };
  const std::string before = tree();
  view->GroupBy(1);
  EXPECT_EQ(tree(),
            "Datei       1x\n  liesmich.txt\n"
            "Ordner       2x\n  Bilder\n    Haus.jpg\n    Urlaub\n      See.jpg\n  Briefe\n    Bank.txt\n");
  EXPECT_EQ(view->Typ(), myListTree);
  view->GroupBy(-1);
  EXPECT_EQ(view->GroupColumn, -1);
  EXPECT_EQ(view->GetCount(), 7);
  EXPECT_EQ(view->Typ(), myListTree);
  // The rows keep the sorted order; every parent link is the caller's again.
  EXPECT_EQ(tree(), "liesmich.txt\nBilder\n  Haus.jpg\n  Urlaub\n    See.jpg\nBriefe\n  Bank.txt\n");
  view->PathSeparator = u'/';
  EXPECT_NE(view->FindPath(u"Bilder/Urlaub/See.jpg"), nullptr);
  EXPECT_EQ(a->GetDescendantCount(), 3);
  EXPECT_EQ(before.size(), tree().size());
  // A flat list grouped and ungrouped gets its own type back.
  view->Clear();
  view->SetTyp(myListNormal);
  for (const char* r : {"a|x", "b|y"}) view->AddItem(W(r));
  view->GroupBy(1);
  EXPECT_EQ(view->Typ(), myListSub);
  view->GroupBy(-1);
  EXPECT_EQ(view->Typ(), myListNormal);
}

}  // namespace
