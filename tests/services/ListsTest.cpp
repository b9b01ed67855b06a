/*
 * Checks how TList2 moves items, frees what it owns and joins or swaps lists, how tmylist hands
 * its freeing switch to the inner TList2, and how TmyTimer survives an exception in its event.
 * Items are pointers into a static "ABCDEF" array, so Letters reads the order back as a string.
 * Counted objects raise a shared counter when destroyed, and CountingFree, installed as
 * DisposeMem, counts freed blocks, so each test can see exactly what a list released. The timer
 * test drives a fake clock and reads the exception note from ProgrammInfo.LogList.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/gui/TestHooks.h"
#include "platform/classes/Classes.h"
#include "services/Utili2_start.h"
#include "services/tools_lists.h"

namespace {

// Takes the first character each item points to, so a list of pointers into "ABCDEF" reads back as
// letters in list order.
std::string Letters(const TList2& l) {
  std::string s;
  for (int i = 0; i < l.Count(); ++i) s += *static_cast<const char*>(l.Get(i));
  return s;
}

// The destructor raises the shared counter, so the count of deleted objects shows which operations
// freed their items.
struct Counted : TObject {
  explicit Counted(int& n) : count(n) {}
  ~Counted() override { ++count; }
  int& count;
};

int g_freedBlocks = 0;
// Counts each call before releasing the block with FreeMem; installed as DisposeMem, it shows how
// many blocks a list released.
void CountingFree(void* p) {
  ++g_freedBlocks;
  FreeMem(p);
}

TEST(ListsTest, MoveItemsFollowsTheBlockRules) {
  static const char abc[] = "ABCDEF";
  struct Case {
    int from, to, count;
    const char* want;
  } cases[] = {
      {2, 5, 2, "ABECDF"}, {2, 0, 2, "CDABEF"}, {2, 3, 2, "ABCDEF"}, {2, 4, 2, "ABCDEF"},
      {2, 2, 2, "ABCDEF"}, {-1, 3, 1, "ABCDEF"}, {2, 10, 2, "ABEFCD"}, {0, 6, 1, "BCDEFA"},
      {4, 1, 5, "AEFBCD"},  // a count beyond the end moves what is there
  };
  // The target index counts positions before the block is taken out: {2,5,2} removes CD to give
  // ABEF and inserts at 5-2=3, giving ABECDF; targets 3 and 4 fall inside or just after the block
  // and change nothing; a target past the end appends; {4,1,5} moves only E and F, giving AEFBCD.
  for (const Case& c : cases) {
    TList2 l;
    for (int i = 0; i < 6; ++i) l.Add(const_cast<char*>(abc + i));
    l.MoveItems(c.from, c.to, c.count);
    EXPECT_EQ(Letters(l), c.want) << c.from << " -> " << c.to << " x" << c.count;
  }
}

TEST(ListsTest, OwningListsFreeTheirItems) {
  int freed = 0;
  Counted* dropped = nullptr;
  {
    TList2 l;
    // With this switch set, DeleteItem, Remove and destruction delete the object items.
    l.FreeObjectItems = true;
    for (int i = 0; i < 4; ++i) l.Add(new Counted(freed));
    l.Add(nullptr);  // skipped
    l.DeleteItem(0);
    EXPECT_EQ(freed, 1);
    void* second = l.Get(0);
    // Remove returns the index the item had, here 0, and -1 when it is not in the list.
    EXPECT_EQ(l.Remove(second), 0);
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(l.Remove(second), -1);  // no longer there: nothing freed twice
    dropped = static_cast<Counted*>(l.Get(0));
    l.TList::Delete(0);               // the inherited delete does not free
    EXPECT_EQ(freed, 2);
  }
  // Four objects were added; DeleteItem, Remove and the inherited delete each took one, so
  // destruction frees the fourth and the count reaches 3.
  EXPECT_EQ(freed, 3);  // the last one on destruction
  delete dropped;       // the caller's again after the inherited delete

  // Both switches set: memory blocks only.
  g_freedBlocks = 0;
  {
    TList2 l;
    l.FreeMemItems = true;
    l.FreeObjectItems = true;
    // With both switches set, the test expects the blocks to go through DisposeMem, counted here
    // as 2.
    l.DisposeMem = &CountingFree;
    l.Add(AllocMem(16));
    l.Add(AllocMem(16));
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
  }
  EXPECT_EQ(g_freedBlocks, 2);

  // Without ownership nothing is freed.
  freed = 0;
  // Lives on the stack, so a list without ownership must leave it alone.
  Counted kept(freed);
  {
    TList2 l;
    l.Add(&kept);
    l.Clear();
  }
  EXPECT_EQ(freed, 0);
}

TEST(ListsTest, AddListAndExchange) {
  static const char abc[] = "ABC";
  TList2 a, b;
  a.Add(const_cast<char*>(abc));
  b.Add(const_cast<char*>(abc + 1));
  b.Add(const_cast<char*>(abc + 2));
  a.AddList(b);
  EXPECT_EQ(Letters(a), "ABC");
  a.AddList(a);  // itself: once
  EXPECT_EQ(Letters(a), "ABCABC");
  a.Exchange(0, 2);
  a.Exchange(1, 1);
  EXPECT_EQ(Letters(a), "CBAABC");
  // An index past the end throws instead of swapping.
  EXPECT_THROW(a.Exchange(0, 9), std::exception);
}

TEST(ListsTest, MyListHandsItsSwitchesToTheInnerList) {
  int freed = 0;
  {
    tmylist l;
    l.List->Add(new Counted(freed));
    l.List->Add(new Counted(freed));
    EXPECT_EQ(l.GetCount(), 2);
    // Clear copies the tmylist's FreeObjectItems, false by default, onto the inner list, so
    // neither remaining object is deleted and the test deletes both itself.
    l.List->FreeObjectItems = true;  // overwritten by the tmylist's own switch on Clear
    Counted* keep = static_cast<Counted*>(l.List->Get(0));
    l.List->TList::Delete(0);
    Counted* other = static_cast<Counted*>(l.List->Get(0));
    l.Clear();
    EXPECT_EQ(freed, 0);
    delete keep;
    delete other;  // Clear left it to the caller
    EXPECT_EQ(freed, 2);
    // Setting the outer switch makes the destructor's Clear delete the object added next.
    l.FreeObjectItems = true;
    l.List->Add(new Counted(freed));
  }
  EXPECT_EQ(freed, 3);  // freed by the destructor's Clear

  g_freedBlocks = 0;
  {
    // Starts with FreeMemItems set, so its destruction releases both blocks through the inner
    // list's DisposeMem.
    tmylistDispose d;
    EXPECT_TRUE(d.FreeMemItems);
    d.List->DisposeMem = &CountingFree;
    d.List->Add(AllocMem(8));
    d.List->Add(AllocMem(8));
  }
  EXPECT_EQ(g_freedBlocks, 2);
}

std::string LogText() {
  std::string s;
  if (ProgrammInfo.LogList)
    for (int i = 0; i < ProgrammInfo.LogList->Count(); ++i) s += (*ProgrammInfo.LogList)[i] + "\n";
  return s;
}

// With an interval of 100, advancing the fake clock by 350 fires three ticks; each throws, and the
// test expects the exception to be logged under the timer's name while the timer stays enabled.
TEST(ListsTest, TimerEventExceptionIsLoggedAndTheTimerGoesOn) {
  testhooks::UseFakeClock(true);
  ProgrammInfo.LogList.reset();
  {
    // Construction registers the timer in TimerList; deletion at the end takes it out again.
    auto* t = new TmyTimer(nullptr);
    ASSERT_NE(TimerList(), nullptr);
    EXPECT_GE(TimerList()->IndexOf(t), 0);
    t->SetName("tmBlink");
    EXPECT_EQ(t->LastRun, -1.0);
    int ticks = 0;
    t->OnTimer = [&](TObject* sender) {
      EXPECT_EQ(sender, t);
      ++ticks;
      throw std::runtime_error("kaputt");
    };
    t->SetInterval(100);
    t->SetEnabled(true);
    testhooks::AdvanceFakeClock(350);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(t->Enabled());
    EXPECT_GT(t->LastRun, 0.0);
    const std::string log = LogText();
    EXPECT_NE(log.find("Exception Timer: tmBlink"), std::string::npos) << log;

    // A tick without an event still sets LastRun.
    t->OnTimer = nullptr;
    t->LastRun = -1.0;
    testhooks::AdvanceFakeClock(100);
    EXPECT_GT(t->LastRun, 0.0);

    delete t;
    EXPECT_EQ(TimerList()->IndexOf(t), -1);
  }
  // A timer outliving the list is harmless.
  auto* late = new TmyTimer(nullptr);
  // The list is freed while late still exists, so late's destructor runs with no TimerList.
  FreeTimerList();
  EXPECT_EQ(TimerList(), nullptr);
  delete late;
  testhooks::UseFakeClock(false);
}

}  // namespace
