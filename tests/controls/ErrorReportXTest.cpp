// The error report, as the program builds it from the library's buttons, left alone under a
// real X server and openbox: the process sleeps while it stands, as in every other window a
// user reaches (the idle road cannot reach this box through the program). Skipped where Xvfb
// or openbox cannot start.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "controls/tool_button_msgparts.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "services/tools_msgbox.h"
#include "services/tools_msgbox_factory.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/XSuite.h"

namespace {

constexpr int kGuardMs = testsupport::XServer::kGuardMs;

// Voluntary context switches of each thread of this process so far.
std::map<std::string, long> Wakeups() {
  std::map<std::string, long> out;
  for (const auto& t : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream status(t.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) out[t.path().filename().string()] = std::stol(line.substr(24));
  }
  return out;
}

// Wake-ups between two counts; a thread that began since counts from its start.
long Woken(const std::map<std::string, long>& before, const std::map<std::string, long>& after) {
  long n = 0;
  for (const auto& [tid, count] : after) {
    auto it = before.find(tid);
    n += count - (it == before.end() ? 0 : it->second);
  }
  return n;
}

// The box in front of the owner, nullptr when none stands.
TCustomForm* Box(TCustomForm* owner) {
  TCustomForm* f = Screen()->ActiveForm();
  return f && f != owner ? f : nullptr;
}

class ErrorReportX : public testsupport::XSuite {
 protected:
  static void SetUpTestSuite() {
    StartX({"/usr/bin/xdotool"});
    testsupport::LoadStyleImages();
    SetMessageBoxParts(MakeLibraryMessageBoxParts());
  }
  static void TearDownTestSuite() {
    SetMessageBoxParts(MakePlainMessageBoxParts());
    testsupport::FreeStyleImages();
    StopX();
  }
  void SetUp() override {
    if (const std::string why = NotHere(); !why.empty()) GTEST_SKIP() << why;
    owner = new TForm(nullptr);
    owner->SetCaption("Pelorin");
    owner->SetBounds(20, 20, 400, 300);
    Application()->SetMainForm(owner);
    owner->Show();
    ASSERT_TRUE(testsupport::WaitFor([&] { return testhooks::HostWindowOf(owner).Active; }, kGuardMs));
    // The pointer rests beside the windows: no hint comes up during the count.
    testsupport::XServer::Output({"/usr/bin/xdotool", "mousemove", "1200", "1000"});
  }
  void TearDown() override {
    if (!owner) return;
    Application()->SetMainForm(nullptr);
    delete owner;
  }
  TForm* owner = nullptr;
};

TEST_F(ErrorReportX, TheReportLeftAloneSleeps) {
  using Clock = std::chrono::steady_clock;
  std::map<std::string, long> before, after;
  Clock::time_point from, to;
  bool shown = false, counted = false;
  // Whatever happens, the box closes.
  testhooks::RunOnHostLoop(8000 + 3 * kGuardMs, [&] {
    if (TCustomForm* box = Box(owner)) box->SetModalResult(mrCancel);
  });
  // The box is up, painted and has the focus, then left alone for four seconds.
  testhooks::RunOnHostLoop(2000, [&] {
    TCustomForm* box = Box(owner);
    shown = box && box->GetText() == "Fehler" && testhooks::HostWindowOf(box).Active;
    before = Wakeups();
    from = Clock::now();
    testhooks::RunOnHostLoop(4000, [&] {
      after = Wakeups();
      to = Clock::now();
      counted = true;
      if (TCustomForm* b = Box(owner)) b->SetModalResult(mrCancel);
    });
  });
  ShowErrorReport(u"Die Datei C:\\LISTE.TXT kann nicht gelesen werden.");
  ASSERT_TRUE(counted) << "the box closed before the count";
  EXPECT_TRUE(shown) << "no active box stood during the count";
  const double seconds = std::chrono::duration<double>(to - from).count();
  const long woken = Woken(before, after);
  const double rate = woken / seconds;
  std::printf("  the error report: %ld wake-ups in %.1f s, %.1f a second\n", woken, seconds, rate);
  EXPECT_LE(rate, 1.5) << "the error report left alone wakes the program " << rate << " times a second";
}

}  // namespace
