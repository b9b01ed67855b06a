// The keyboard under a real X server and window manager: a window shown and hidden while the
// program does not read the host's events (the wait window of a short piece of long work) leaves
// the keys with the form in front, whether it was hidden before or after the host mapped it.
// Skipped where Xvfb, openbox or xdotool cannot start.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <iterator>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/gui/Forms.h"
#include "platform/gui/QtApp.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "tests/support/XSuite.h"

namespace {

using testsupport::Settle;
using testsupport::WaitFor;

constexpr int kGuardMs = testsupport::XServer::kGuardMs;

// The window the window manager names active (0 for none), read without the program's events.
unsigned long ActiveWindow() {
  const std::string out = testsupport::XServer::Output({"/usr/bin/xprop", "-root", "_NET_ACTIVE_WINDOW"});
  const auto p = out.find("window id # ");
  return p == std::string::npos ? 0 : std::strtoul(out.c_str() + p + 12, nullptr, 16);
}

// Keys of the X server's keyboard, to whichever window has its focus.
void XKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> argv = {"/usr/bin/xdotool", "key", "--delay", "40"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  testsupport::XServer::Output(argv);
}

class HostFocus : public testsupport::XSuite {
 protected:
  static void SetUpTestSuite() { StartX({"/usr/bin/xdotool"}); }
  static void TearDownTestSuite() { StopX(); }
  void SetUp() override {
    if (const std::string why = NotHere(); !why.empty()) GTEST_SKIP() << why;
    owner = new TForm(nullptr);
    owner->SetCaption("Pelorin");
    owner->SetBounds(50, 50, 500, 300);
    edit = new TEdit(owner);
    edit->SetParent(owner);
    edit->SetBounds(20, 20, 300, 24);
    Application()->SetMainForm(owner);
    owner->Show();
    owner->FocusControl(edit);
    ASSERT_TRUE(WaitFor([&] { return testhooks::HostWindowOf(owner).Active; }, kGuardMs));
    Settle(300);
  }
  void TearDown() override {
    if (owner) {
      Application()->SetMainForm(nullptr);
      delete owner;
    }
  }
  TForm* owner = nullptr;
  TEdit* edit = nullptr;
};

TEST_F(HostFocus, KeysStayWithTheFrontFormAfterAWindowShownAndHiddenDuringWork) {
  struct Case {
    const char* name;
    bool untilActive;  // the host's events are read until the window has the focus
    int rounds;
    const char* key;
  };
  const Case cases[] = {
      {"hidden before the host mapped it", false, 1, "a"},
      {"hidden after it had the focus", true, 1, "b"},
      {"shown and hidden twice at once", false, 2, "c"},
  };
  TForm wait(nullptr);
  wait.SetCaption("Bitte warten...");
  wait.SetBorderStyle(bsSingle);
  wait.SetBounds(150, 150, 300, 125);
  // The host's order of events varies from run to run: three rounds of the cases.
  std::vector<Case> runs;
  for (int attempt = 0; attempt < 3; ++attempt) runs.insert(runs.end(), std::begin(cases), std::end(cases));
  for (const Case& c : runs) {
    SCOPED_TRACE(c.name);
    edit->Clear();
    for (int i = 0; i < c.rounds; ++i) {
      wait.Show();
      if (c.untilActive) {
        ASSERT_TRUE(WaitFor([&] { return testhooks::HostWindowOf(&wait).Active; }, kGuardMs));
      }
      wait.Hide();
    }
    // The work goes on without reading the host's events until the window manager has mapped
    // and unmapped the window and given the focus back to the owner.
    const unsigned long own = static_cast<unsigned long>(testhooks::HostWindowOf(owner).Id);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
    while (ActiveWindow() != own && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Then every event of the map, the focus and the unmap comes in.
    ASSERT_TRUE(WaitFor([&] { return testhooks::HostWindowOf(owner).Active; }, kGuardMs));
    Settle(300);
    EXPECT_EQ(Screen()->ActiveForm(), owner);
    XKeys({c.key});
    EXPECT_TRUE(WaitFor([&] { return std::string(edit->Text()) == c.key; }, kGuardMs))
        << "the field holds \"" << std::string(edit->Text()) << "\"";
    EXPECT_TRUE(testhooks::HostWindowOf(owner).Active);
  }
}

}  // namespace
