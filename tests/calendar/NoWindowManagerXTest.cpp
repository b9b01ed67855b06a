// The keyboard under a bare X server (no window manager hands the focus on): once a message
// box, the sun and moon window or the date picker is closed with a key, the keyboard is with
// the window that opened it again. Skipped where Xvfb or xdotool cannot start.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "calendar/tool_kalender_mond.h"
#include "calendar/tool_kalender_picker.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "services/Utili2_start.h"
#include "services/tools_msgbox.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/XSuite.h"

namespace {

using testsupport::WaitFor;

constexpr int kGuardMs = testsupport::XServer::kGuardMs;
const char* const kOwner = "Besitzer";

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

std::string Xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/bin/xdotool");
  return Trimmed(testsupport::XServer::Output(args));
}

// The X window with the keyboard focus (0 for none or the root), read without the program's
// events.
unsigned long FocusedWindow() {
  const std::string s = Xdotool({"getwindowfocus", "-f"});
  return s.empty() || s.find_first_not_of("0123456789") != std::string::npos ? 0 : std::stoul(s);
}

class NoWindowManagerX : public testsupport::XSuite {
 protected:
  static void SetUpTestSuite() {
    StartX({"/usr/bin/xdotool"}, {}, false);
    testsupport::LoadStyleImages();
    InstallDatePicker();
  }
  static void TearDownTestSuite() {
    testsupport::FreeStyleImages();
    StopX();
  }
  void SetUp() override {
    if (const std::string why = NotHere(); !why.empty()) GTEST_SKIP() << why;
    ProgrammInfo.Title = "Pelorin";
    ProgrammInfo.Homepage = "https://pelorin.example";
    ProgrammInfo.MoonCity = "Deutschland - Berlin";
    // Away from the pointer in the middle of the screen: keys reach it only by the focus.
    owner = new TForm(nullptr);
    owner->SetCaption(kOwner);
    owner->SetBounds(20, 20, 400, 250);
    edit = new TEdit(owner);
    edit->SetParent(owner);
    edit->SetBounds(20, 20, 300, 24);
    Application()->SetMainForm(owner);
    owner->Show();
    owner->FocusControl(edit);
    ownerId = static_cast<unsigned long>(testhooks::HostWindowOf(owner).Id);
    ASSERT_TRUE(WaitFor([&] { return FocusedWindow() == ownerId && testhooks::HostWindowOf(owner).Active; }, kGuardMs));
  }
  void TearDown() override {
    if (!owner) return;
    Application()->SetMainForm(nullptr);
    delete owner;
  }
  TForm* owner = nullptr;
  TEdit* edit = nullptr;
  unsigned long ownerId = 0;
};

TEST_F(NoWindowManagerX, TheKeyboardReturnsToTheOwnerWhenABoxOrWindowIsClosed) {
  struct Case {
    const char* name;
    std::function<void()> open;  // runs the window modally
    const char* typed;
  };
  const Case cases[] = {
      {"message box", [] { ShowInfoMessage(AnsiString("Die Sicherung ist fertig.")); }, "a"},
      {"sun and moon window", [] { ShowMondFenster(); }, "b"},
      {"date picker",
       [] {
         TDateTime d = EncodeDate(2021, 3, 17);
         PickDate(d);
       },
       "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit->Clear();
    // Escape once the window has the keyboard, from beside the window's own loop.
    std::atomic<bool> sent{false};
    std::thread closer([&] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
      while (std::chrono::steady_clock::now() < until) {
        const unsigned long f = FocusedWindow();
        if (f != 0 && f != ownerId && !Xdotool({"getwindowname", std::to_string(f)}).empty()) {
          Xdotool({"key", "Escape"});
          sent = true;
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      Xdotool({"key", "Escape"});  // whatever has the keyboard: the window's loop must end
    });
    c.open();
    closer.join();
    ASSERT_TRUE(sent) << "the window never had the keyboard";
    EXPECT_TRUE(WaitFor([&] { return FocusedWindow() == ownerId; }, kGuardMs))
        << "the keyboard is with window " << FocusedWindow() << ", not with the owner " << ownerId;
    Xdotool({"type", c.typed});
    EXPECT_TRUE(WaitFor([&] { return std::string(edit->Text()) == c.typed; }, kGuardMs))
        << "the field holds \"" << std::string(edit->Text()) << "\"";
  }
}

}  // namespace
