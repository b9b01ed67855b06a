/*
 * Implements pointer lists that free their items according to two switches, and a wrapper object
 * that hands its own switches to an inner list. It also implements a timer that traps its
 * handler's exceptions. A release empties the slot before freeing the item. Every TmyTimer adds
 * itself to one program-wide list, which is created lazily and freed at shutdown.
 */
#include "services/tools_lists.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <vector>

#include "platform/system/Process.h"
#include "services/Utili2_log.h"

// A zero size still yields a one-byte zeroed block, so the caller always gets a distinct pointer.
void* AllocMem(size_t size) { return std::calloc(1, size ? size : 1); }
void FreeMem(void* block) { std::free(block); }

// ---------------------------------------------------------------- TList2

TList2::~TList2() { Clear(); }

void TList2::ReleaseItem(void* item) {
  if (!item) return;
  // Memory blocks take precedence; with a null DisposeMem the item is dropped without a release.
  if (FreeMemItems) {
    if (DisposeMem) DisposeMem(item);
  } else if (FreeObjectItems) {
    delete static_cast<TObject*>(item);
  }
}

void TList2::ClearFreeMem() {
  // Slots are emptied before the release so a failing release leaves no dangling pointer.
  for (int i = 0; i < Count(); ++i) {
    void* p = Get(i);
    if (!p) continue;
    Put(i, nullptr);
    if (DisposeMem) DisposeMem(p);
  }
}

void TList2::ClearObjects() {
  for (int i = 0; i < Count(); ++i) {
    void* p = Get(i);
    if (!p) continue;
    Put(i, nullptr);
    delete static_cast<TObject*>(p);
  }
}

// FreeMemItems is tested first, matching ReleaseItem, so setting both switches never frees an item
// twice.
void TList2::Clear() {
  if (FreeMemItems) ClearFreeMem();
  else if (FreeObjectItems) ClearObjects();
  TList::Clear();
}

void TList2::DeleteItem(int index) {
  void* p = Get(index);  // the list error for a bad index
  // The slot is removed before the release, so the item is no longer in the list while it is
  // freed.
  TList::Delete(index);
  ReleaseItem(p);
}

int TList2::Remove(void* item) {
  int i = IndexOf(item);
  if (i >= 0) DeleteItem(i);
  return i;
}

void TList2::AddList(const TList& other) {
  int n = other.Count();  // fixed first: adding a list to itself doubles it once
  for (int i = 0; i < n; ++i) Add(other.Get(i));
}

void TList2::Exchange(int index1, int index2) {
  if (index1 == index2) return;
  TList::Exchange(index1, index2);
}

// With items a to f: from 1, to 4, count 2 rotates b,c,d into d,b,c, giving a,d,b,c,e,f; from 4,
// to 1, count 2 rotates b..f into e,f,b,c,d, giving a,e,f,b,c,d.
void TList2::MoveItems(int from, int to, int count) {
  const int n = Count();
  if (from == to || from < 0 || count <= 0 || from >= n) return;
  if (from < to && to <= from + count) return;
  count = std::min(count, n - from);
  // One rotation over the touched range gives the same order as moving item by item.
  int lo, hi, mid;
  if (from < to) {
    lo = from;
    // A target past the end is clamped, which appends; if the moved block already reaches hi, then
    // mid >= hi and nothing changes.
    hi = std::min(to, n);
    mid = from + count;
    if (mid >= hi) return;
  } else {
    lo = std::max(to, 0);
    hi = from + count;
    mid = from;
  }
  std::vector<void*> part;
  part.reserve(static_cast<size_t>(hi - lo));
  for (int i = lo; i < hi; ++i) part.push_back(Get(i));
  std::rotate(part.begin(), part.begin() + (mid - lo), part.end());
  for (int i = lo; i < hi; ++i) Put(i, part[static_cast<size_t>(i - lo)]);
}

// ---------------------------------------------------------------- tmylist

tmylist::tmylist() : List(new TList2) {}

tmylist::~tmylist() {
  // Frees the items according to the current switches before the inner list is deleted.
  tmylist::Clear();
  delete List;
}

int tmylist::GetCount() const { return List->Count(); }

void tmylist::Clear() {
  // Copied on every Clear, so switches changed after construction take effect.
  List->FreeMemItems = FreeMemItems;
  List->FreeObjectItems = FreeObjectItems;
  List->Clear();
}

tmylistDispose::tmylistDispose() { FreeMemItems = true; }

// ---------------------------------------------------------------- TmyTimer

static TList2* g_timers = nullptr;

TList2* TimerList() { return g_timers; }

void FreeTimerList() {
  delete g_timers;
  g_timers = nullptr;
}

TmyTimer::TmyTimer(TComponent* owner) : TTimer(owner) {
  // The list is created by the first timer, and again by the first timer made after FreeTimerList.
  if (!g_timers) g_timers = new TList2;
  g_timers->Add(this);
  TTimer::SetOnTimer([this](TObject*) { DoTimer(); });
}

TmyTimer::~TmyTimer() {
  // The test covers a timer destroyed after FreeTimerList has run.
  if (g_timers) g_timers->Remove(this);
}

void TmyTimer::DoTimer() {
  // Stamped before the handler runs, so a tick counts even when no handler is set or the handler
  // throws.
  LastRun = Now();
  if (!OnTimer) return;
  try {
    OnTimer(this);
  } catch (...) {
    LogLine("Exception Timer: " + Name(), 0);
  }
}
