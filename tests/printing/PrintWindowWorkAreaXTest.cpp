// The print window on a desktop of two monitors under a real X server and openbox, with a
// task bar along the bottom of the primary monitor: the window, frame and all, covers that
// monitor's work area and nothing under the bar. Skipped where Xvfb, openbox, xrandr, xprop
// or xwininfo cannot run.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "printing/Druckerform_.h"
#include "tests/printing/ThreePageJob.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramXSuite.h"
#include "tests/support/XPlace.h"
#include "tests/support/XSuite.h"

namespace {

using testsupport::WaitFor;
using testsupport::XServer;

constexpr int kBar = 40;  // the task bar's height

// Where the window lies with the window manager's frame around it.
testsupport::XPlace FrameOf(uint64_t window) {
  testsupport::XPlace p = testsupport::XPlaceOf(window);
  const std::string extents = XServer::Output({"/usr/bin/xprop", "-id", std::to_string(window), "_NET_FRAME_EXTENTS"});
  std::smatch m;
  if (!std::regex_search(extents, m, std::regex("= (\\d+), (\\d+), (\\d+), (\\d+)"))) return {};
  const int left = std::stoi(m[1]), right = std::stoi(m[2]), top = std::stoi(m[3]), bottom = std::stoi(m[4]);
  return {p.x - left, p.y - top, p.width + left + right, p.height + top + bottom};
}

class PrintWindowWorkAreaX : public testsupport::ProgramXSuite {
 protected:
  static void SetUpTestSuite() {
    StartSuite({"/usr/bin/xwininfo", "/usr/bin/xprop"}, true, XServer::Desk::TwoMonitors);
  }
  void SetUp() override {
    if (const std::string why = NotHere(); !why.empty()) GTEST_SKIP() << why;
  }
};

TEST_F(PrintWindowWorkAreaX, ThePrintWindowTakesTheWorkAreaOfItsMonitor) {
  // The task bar: a window that keeps the bottom of the primary monitor for itself.
  const XServer::Box m = XServer::kLeftMonitor;
  TForm bar(nullptr);
  bar.SetCaption("Leiste");
  bar.SetBounds(100, 100, 300, 30);
  bar.Show();
  const uint64_t barId = testhooks::HostWindowOf(&bar).Id;
  ASSERT_NE(barId, 0u);
  const std::string strut = "0, 0, 0, " + std::to_string(kBar) + ", 0, 0, 0, 0, 0, 0, " + std::to_string(m.x) + ", " +
                            std::to_string(m.x + m.width - 1);
  XServer::Output({"/usr/bin/xprop", "-id", std::to_string(barId), "-f", "_NET_WM_STRUT_PARTIAL", "32c", "-set",
                   "_NET_WM_STRUT_PARTIAL", strut});
  const int workBottom = m.y + m.height - kBar;
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::string area = XServer::Output({"/usr/bin/xprop", "-root", "_NET_WORKAREA"});
        return area.find(", " + std::to_string(workBottom)) != std::string::npos;
      },
      XServer::kGuardMs))
      << XServer::Output({"/usr/bin/xprop", "-root", "_NET_WORKAREA"});

  auto form = std::make_unique<TDruck>(nullptr);
  testsupport::FillThreePageJob(*form);
  form->Show();
  const uint64_t id = testhooks::HostWindowOf(form.get()).Id;
  ASSERT_NE(id, 0u);
  // The frame within the work area, and filling it.
  testsupport::XPlace f;
  EXPECT_TRUE(WaitFor(
      [&] {
        f = FrameOf(id);
        return f.x == m.x && f.y == m.y && f.Right() == m.x + m.width && f.Bottom() == workBottom;
      },
      XServer::kGuardMs))
      << f.Shown() << " on a work area of " << m.width << "x" << workBottom - m.y;
  form->Hide();
}

}  // namespace
