// The message loop blocks in the host's dispatcher: it wakes for due timers and for the
// instance socket, and never spins on a timer whose handler is still at work.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "platform/gui/Forms.h"
#include "platform/gui/InstanceWatch.h"
#include "platform/gui/TestHooks.h"
#include "platform/gui/Timer.h"
#include "platform/system/SingleInstance.h"

namespace {

// The calling thread's voluntary context switches: each is one sleep of the loop.
long Wakeups() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_nvcsw;
}

using Clock = std::chrono::steady_clock;

struct Loop : ::testing::Test {
  void SetUp() override { testhooks::UseFakeClock(false); }
  // Rounds of the loop until done() holds; a guard timer ends a loop that never wakes.
  int RunUntil(const std::function<bool()>& done, unsigned guardMs = 20000) {
    TTimer guard(nullptr);
    bool late = false;
    guard.SetInterval(guardMs);
    guard.OnTimer = [&](TObject*) { late = true; };
    int rounds = 0;
    while (!done() && !late) {
      Application()->HandleMessage();
      ++rounds;
    }
    EXPECT_FALSE(late) << "the loop did not see its state come within " << guardMs << " ms";
    return rounds;
  }
};

TEST_F(Loop, SleepsUntilItsTimerIsDueAndTicksNeverEarly) {
  TTimer t(nullptr);
  std::vector<Clock::time_point> ticks;
  t.SetInterval(120);
  t.OnTimer = [&](TObject*) { ticks.push_back(Clock::now()); };
  const auto start = Clock::now();
  const long before = Wakeups();
  RunUntil([&] { return ticks.size() == 5; });
  const long woke = Wakeups() - before;
  // One wait a tick; a loop that naps 10 ms at a time wakes about 60 times.
  EXPECT_LE(woke, 15) << "the loop woke " << woke << " times for 5 ticks";
  auto prev = start;
  for (auto at : ticks) {
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(at - prev).count(), 119);
    prev = at;
  }
}

TEST_F(Loop, ATimerAtWorkInItsOwnLoopDoesNotMakeTheLoopSpin) {
  // The guarded timer's handler runs a modal loop of its own (a box): while it runs, the
  // timer is not due, so the inner loop waits for the other timer.
  TTimer busy(nullptr), other(nullptr);
  busy.SetInterval(20);
  other.SetInterval(400);
  other.SetEnabled(false);
  bool otherFired = false;
  int inner = -1;
  other.OnTimer = [&](TObject*) { otherFired = true; };
  busy.OnTimer = [&](TObject*) {
    if (inner >= 0) return;
    other.SetEnabled(true);
    inner = RunUntil([&] { return otherFired; });
  };
  RunUntil([&] { return inner >= 0; });
  ASSERT_TRUE(otherFired);
  EXPECT_LE(inner, 10) << "the inner loop ran " << inner << " rounds for one timer";
}

TEST_F(Loop, AnIdleHandlerThatIsNotDoneKeepsTheLoopRunning) {
  // One tick ends the first wait; after it no timer runs and nothing arrives: only the idle
  // handler's "not done" brings the next rounds.
  TTimer first(nullptr), guard(nullptr);
  first.SetInterval(30);
  first.OnTimer = [&](TObject*) { first.SetEnabled(false); };
  bool late = false;
  guard.SetInterval(20000);
  guard.OnTimer = [&](TObject*) { late = true; };
  int calls = 0;
  Application()->OnIdle = [&](TObject*, bool& done) {
    ++calls;
    done = calls >= 50;
  };
  while (calls < 50 && !late) Application()->HandleMessage();
  Application()->OnIdle = nullptr;
  EXPECT_FALSE(late) << "the loop waited after an idle handler that was not done";
}

TEST_F(Loop, ASecondStartWakesTheWaitingLoopThroughTheInstanceSocket) {
  ASSERT_EQ(TryInstanceLock("looptest"), TInstanceLock::Acquired);
  TInstanceWatch watch(nullptr);
  int asked = 0;
  watch.SetOnActivate([&](TObject*) { ++asked; });
  std::atomic<int> answered{-1};
  std::thread second([&] { answered = ActivateFirstInstance("looptest") ? 1 : 0; });
  // No timer runs: only the socket can end the wait.
  const int rounds = RunUntil([&] { return asked > 0; });
  second.join();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(answered, 1) << "the second copy got no answer";
  EXPECT_LE(rounds, 10);

  // A disabled watch leaves the ask waiting; enabled again, it hears it.
  watch.SetEnabled(false);
  std::thread third([&] { answered = ActivateFirstInstance("looptest") ? 1 : 0; });
  TTimer pause(nullptr);
  bool paused = false;
  pause.SetInterval(300);
  pause.OnTimer = [&](TObject*) { paused = true; };
  RunUntil([&] { return paused; });
  EXPECT_EQ(asked, 1);
  watch.SetEnabled(true);
  RunUntil([&] { return asked == 2; });
  third.join();
  EXPECT_EQ(answered, 1);
  ReleaseInstanceLock();
}

TEST_F(Loop, AReleasedInstanceSocketNoLongerWakesTheLoop) {
  ASSERT_EQ(TryInstanceLock("looptest"), TInstanceLock::Acquired);
  TInstanceWatch watch(nullptr);
  int asked = 0;
  watch.SetOnActivate([&](TObject*) { ++asked; });
  const int socket = InstanceSocket();
  ASSERT_GE(socket, 0);
  Application()->ProcessMessages();
  ReleaseInstanceLock();
  // The socket's number goes to a pipe that stays readable.
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const int writer = p[1] == socket ? dup(p[1]) : p[1];
  if (p[0] != socket) {
    ASSERT_EQ(dup2(p[0], socket), socket);
  }
  ASSERT_EQ(write(writer, "x", 1), 1);
  TTimer pause(nullptr);
  bool paused = false;
  pause.SetInterval(300);
  pause.OnTimer = [&](TObject*) { paused = true; };
  const int rounds = RunUntil([&] { return paused; });
  EXPECT_LE(rounds, 10) << "the loop still watches the socket's old number";
  EXPECT_EQ(asked, 0);
  for (int fd : std::set<int>{p[0], p[1], writer, socket}) close(fd);
}

}  // namespace
