#include "platform/gui/Timer.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/gui/Dispatch.h"
#include "platform/gui/LayerInternal.h"

namespace {
bool g_fake = false;
uint32_t g_fakeNow = 0;
uint64_t g_seq = 0;
std::vector<TTimer*>& Timers() {
  static std::vector<TTimer*> v;
  return v;
}
}  // namespace

struct TimerAccess {
  static bool Active(const TTimer* t) { return t->enabled_ && t->interval_ > 0 && (bool)t->OnTimer; }
  static uint32_t Due(const TTimer* t) { return t->due_; }
  static uint64_t Seq(const TTimer* t) { return t->seq_; }
  static bool Running(const TTimer* t) { return t->running_; }
  static void Restart(TTimer* t) { t->Schedule(); }
};

namespace layer {

uint32_t TickCount() {
  if (g_fake) return g_fakeNow;
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The due timer with the earliest time (creation order among equal times); nullptr when none.
static TTimer* NextDue(uint32_t now) {
  TTimer* best = nullptr;
  for (TTimer* t : Timers()) {
    if (!TimerAccess::Active(t) || TimerAccess::Running(t)) continue;
    if (static_cast<int32_t>(now - TimerAccess::Due(t)) < 0) continue;
    if (!best || static_cast<int32_t>(TimerAccess::Due(t) - TimerAccess::Due(best)) < 0 ||
        (TimerAccess::Due(t) == TimerAccess::Due(best) && TimerAccess::Seq(t) < TimerAccess::Seq(best)))
      best = t;
  }
  return best;
}

void DeliverDueTimers() {
  uint32_t now = TickCount();
  // Each timer fires at most once per round, as WM_TIMER messages do not pile up.
  std::vector<TTimer*> fired;
  for (;;) {
    TTimer* t = NextDue(now);
    if (!t || std::find(fired.begin(), fired.end(), t) != fired.end()) break;
    fired.push_back(t);
    t->Timer();
  }
}

uint32_t MsUntilNextTimer() {
  uint32_t now = TickCount();
  uint32_t best = kNoTimer;
  // A timer whose handler is still at work (in a modal loop of its own) is not due until it returns.
  for (TTimer* t : Timers()) {
    if (!TimerAccess::Active(t) || TimerAccess::Running(t)) continue;
    int32_t d = static_cast<int32_t>(TimerAccess::Due(t) - now);
    if (d <= 0) return 0;
    best = std::min<uint32_t>(best, static_cast<uint32_t>(d));
  }
  return best;
}

}  // namespace layer

namespace testhooks {
void UseFakeClock(bool on) {
  if (on == g_fake) return;
  if (on) g_fakeNow = 1000000;
  g_fake = on;
  // Running timers count from now on the new clock.
  for (TTimer* t : Timers()) TimerAccess::Restart(t);
}
bool FakeClockOn() { return g_fake; }
void AdvanceFakeClock(uint32_t ms) {
  if (!g_fake) UseFakeClock(true);
  uint32_t end = g_fakeNow + ms;
  // Step from due time to due time so that every tick on the way fires in order.
  for (;;) {
    TTimer* next = nullptr;
    for (TTimer* t : Timers()) {
      if (!TimerAccess::Active(t) || TimerAccess::Running(t)) continue;
      if (static_cast<int32_t>(TimerAccess::Due(t) - end) > 0) continue;
      if (!next || static_cast<int32_t>(TimerAccess::Due(t) - TimerAccess::Due(next)) < 0 ||
          (TimerAccess::Due(t) == TimerAccess::Due(next) && TimerAccess::Seq(t) < TimerAccess::Seq(next)))
        next = t;
    }
    if (!next) break;
    if (static_cast<int32_t>(TimerAccess::Due(next) - g_fakeNow) > 0) g_fakeNow = TimerAccess::Due(next);
    next->Timer();
  }
  g_fakeNow = end;
}
}  // namespace testhooks

uint32_t LayerTickCount() { return layer::TickCount(); }

TTimer::TTimer(TComponent* owner) : TComponent(owner), seq_(++g_seq) {
  Timers().push_back(this);
  Schedule();
}

TTimer::~TTimer() {
  auto& v = Timers();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void TTimer::Schedule() { due_ = layer::TickCount() + interval_; }

void TTimer::SetEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  Schedule();
}

void TTimer::SetInterval(unsigned ms) {
  if (ms == interval_) return;
  interval_ = ms;
  Schedule();
}

void TTimer::SetOnTimer(TNotifyEvent e) {
  OnTimer = std::move(e);
  Schedule();
}

void TTimer::Timer() {
  Schedule();
  if (!OnTimer || running_) return;
  running_ = true;
  // The handler may free the timer.
  bool destroyed = false;
  struct Watch : TComponent {
    bool* flag;
    Watch(TComponent* c, bool* f) : TComponent(nullptr), flag(f) { FreeNotification(c); }
    void Notification(TComponent* c, TOperation op) override {
      if (op == opRemove) *flag = true;
      TComponent::Notification(c, op);
    }
  } watch(this, &destroyed);
  try {
    TNotifyEvent h = OnTimer;
    h(this);
  } catch (const std::exception& e) {
    if (!destroyed) running_ = false;
    Application()->HandleException(e);
    return;
  }
  if (!destroyed) {
    running_ = false;
    // A handler that ran longer than the interval does not cause a burst of ticks.
    if (static_cast<int32_t>(due_ - layer::TickCount()) <= 0 && !testhooks::FakeClockOn()) Schedule();
  }
}
