// The main window on a small screen of a real X server without a window manager: 1024x768
// pixels at the host's scale factor 2. Its tool bar and status bar lie on the screen and the
// mouse reaches them. Skipped where Xvfb, xdotool, xwininfo or ImageMagick's import are
// missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "catalogue/Pelorunit_lines.h"
#include "catalogue/abziehen_.h"
#include "controls/tool_button_.h"
#include "controls/tool_edit_.h"
#include "controls/tools_groupbox.h"
#include "listview/tool_view_.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "tests/catalogue/MainWindowX.h"

namespace {

class SmallScreenX : public mainwindowx::MainWindowXSuite {
 protected:
  static void SetUpTestSuite() {
    // Before the program's GUI starts: every window of the host at twice its size.
    setenv("QT_SCALE_FACTOR", "2", 1);
    StartSuite(false);
  }
};

TEST_F(SmallScreenX, BarsLieOnTheScreenAtScaleTwoWithoutAWindowManager) {
  ASSERT_TRUE(SaveArchiveLines("R:\\ARCHIV\\FOTO.plr", mainwindowx::FotoLines()));
  StartWindow();
  ASSERT_DOUBLE_EQ(2.0, Scale());
  CheckTheBarsByMouse("mainwindow_x_scale2");
}

// Find-new-files on the same screen: the window lies on it with each step's buttons inside, and
// the mouse's wheel over the steps brings step 4's "Start" into the window.
TEST_F(SmallScreenX, FindNewFilesKeepsEveryStepOnTheScreen) {
  ASSERT_TRUE(SaveArchiveLines("R:\\ARCHIV\\FOTO.plr", mainwindowx::FotoLines()));
  testsupport::WriteBytes(rroot + "/Daten/neu.txt", "neu");
  StartWindow();
  auto* f = new TAbziehForm(w);
  f->AfterConstruction();
  f->Logic().ArchiveDir = "R:\\ARCHIV\\";
  auto rectOf = [&] { return RectOf(Info(testhooks::HostWindowOf(f).Id)); };
  // Where a control of the window lies on the server's screen.
  auto placeOf = [&](TControl* c) {
    const mainwindowx::XRect win = rectOf();
    const testhooks::THostWindow host = testhooks::HostWindowOf(f);
    const double s = host.Width > 0 ? double(win.w) / host.Width : 1.0;
    const TPoint p = c->ClientToScreen(TPoint{0, 0});
    return mainwindowx::XRect{win.x + int((p.X - host.Left) * s), win.y + int((p.Y - host.Top) * s),
                              int(c->Width() * s), int(c->Height() * s)};
  };
  testhooks::PushModalAnswer([&](TModalRequest&) -> int {
    const uint64_t id = testhooks::HostWindowOf(f).Id;
    EXPECT_TRUE(testsupport::WaitFor([&] { return id && Info(id).find("IsViewable") != std::string::npos; }, mainwindowx::kGuardMs));
    f->starttxt->SetText(A("R:\\Daten"));
    f->scan1btn->Click();
    f->allebtn->Click();
    f->PLRbtn->Click();
    EXPECT_TRUE(f->startbtn->Enabled()) << "no file left for step 4";
    testsupport::Settle(300);
    ScreenShot("findnew_x_scale2.png");
    const mainwindowx::XRect screen = ScreenRect(), win = rectOf();
    EXPECT_TRUE(screen.Holds(win)) << "the window " << win << " is not inside the screen " << screen;
    for (TControl* c : std::initializer_list<TControl*>{f->scan1btn, f->PLRbtn, f->allebtn, f->vergleichbtn}) {
      const mainwindowx::XRect r = placeOf(c);
      EXPECT_TRUE(win.Holds(r) && screen.Holds(r)) << c->Name() << " at " << r << " outside " << win;
    }
    EXPECT_GE(f->view->Height(), 80);
    const mainwindowx::XRect status = placeOf(f->StatusBar);
    for (int i = 0; i < 10 && placeOf(f->startbtn).y + placeOf(f->startbtn).h > status.y; ++i) {
      const mainwindowx::XRect over = placeOf(f->GroupBox3);
      testsupport::XServer::Output({"/usr/bin/xdotool", "mousemove", std::to_string(over.x + 20),
                                    std::to_string(over.y + over.h / 2), "click", "5"});
      testsupport::Settle(100);
    }
    const mainwindowx::XRect start = placeOf(f->startbtn);
    EXPECT_TRUE(win.Holds(start) && start.y + start.h <= status.y) << "Start at " << start << ", status bar at " << status;
    ScreenShot("findnew_x_scale2_step4.png");
    return mrCancel;
  });
  f->ShowModal();
  delete f;
}

}  // namespace
