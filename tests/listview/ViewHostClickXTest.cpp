// Clicks of the X server's mouse on a list view while the program is busy between them: a
// double click is what the clicks' own times make it, not when the program gets to them.
// Skipped where Xvfb, openbox or xdotool cannot start.
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "controls/tool_start_bild.h"
#include "listview/tool_view_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "resources/Resources_.h"
#include "services/tools_style.h"
#include "tests/listview/ViewOnForm.h"
#include "tests/support/XSuite.h"

namespace {

using testsupport::WaitFor;

constexpr int kGuardMs = testsupport::XServer::kGuardMs;

class ViewHostClickX : public testsupport::XSuite {
 protected:
  static void SetUpTestSuite() { StartX({"/usr/bin/xdotool"}); }
  static void TearDownTestSuite() { StopX(); }
  void SetUp() override {
    if (const std::string why = NotHere(); !why.empty()) GTEST_SKIP() << why;
    RegisterBuiltinResources();
    LoadToolImages();
    Stil.SortAnimation = true;
    view = testsupport::ViewOnForm(form, Bounds(40, 40, 480, 320), Bounds(10, 10, 400, 260));
    view->AddColumn(u"Name", 120, -1, "t");
    for (const char16_t* name : {u"Dora", u"Anton", u"Cäsar", u"Berta", u"Emil"}) view->AddItem(name);
    view->OnDblClick = [this](TObject*) { ++dbl; };
    view->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { ++ups; };
    Application()->SetMainForm(form);
    form->Show();
    ASSERT_TRUE(WaitFor([&] { return testhooks::HostWindowOf(form).Active; }, kGuardMs));
  }
  void TearDown() override {
    if (!form) return;
    Application()->SetMainForm(nullptr);
    delete form;
    FreeToolImages();
  }
  // A point of the view at x, y as xdotool arguments in its form's window.
  std::vector<std::string> At(int x, int y) {
    return {"mousemove", "--window", std::to_string(testhooks::HostWindowOf(form).Id), std::to_string(view->Left() + x),
            std::to_string(view->Top() + y)};
  }
  TPoint Header() {
    TRect c;
    view->GetContentRect(c);
    return TPoint{60, c.Top + view->HeaderHeight() / 2};
  }
  TPoint Row(int line) {
    TRect c;
    view->GetContentRect(c);
    return TPoint{60, c.Top + view->HeaderHeight() + line * view->GetRowHeight() + view->GetRowHeight() / 2};
  }
  // Runs the xdotool steps to their end without reading the program's events: the program is
  // busy meanwhile, the events wait in its queue with the server's times.
  static void Busy(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> argv = {"/usr/bin/xdotool"};
    for (const auto& p : parts) argv.insert(argv.end(), p.begin(), p.end());
    testsupport::XServer::Output(argv);
  }
  std::string Order() {
    std::string s;
    for (tmylistitem* r : view->RowList()) s += WideToUtf8(r->Cells()->Items(0)->Text()) + " ";
    return s;
  }
  TForm* form = nullptr;
  Tmylistview* view = nullptr;
  int dbl = 0, ups = 0;
};

TEST_F(ViewHostClickX, TwoClicksFarApartAfterASortingHeaderClickStayTwoClicks) {
  // The header click sorts with its animation; then two clicks on a row 0.6 s apart, all while
  // the program is busy: it handles the two presses right after each other.
  const TPoint h = Header(), r = Row(2);
  Busy({At(h.X, h.Y), {"click", "1"}, At(r.X, r.Y), {"click", "1", "sleep", "0.6", "click", "1"}});
  ASSERT_TRUE(WaitFor([&] { return ups >= 2; }, kGuardMs)) << ups << " releases on rows arrived";
  EXPECT_EQ("Emil Dora Cäsar Berta Anton ", Order()) << "the header click did not sort";
  EXPECT_EQ(0, dbl) << "two clicks 0.6 s apart became a double click";
  EXPECT_EQ(2, view->ItemIndex());
}

TEST_F(ViewHostClickX, ADoubleClickWhoseFirstPressTakesLongStaysADoubleClick) {
  // A slow machine: the first press's work takes 0.8 s before the second press is read.
  bool first = true;
  std::string seen;  // d a press, D a double one, u a release, c a double click
  view->OnMouseDown = [&](TObject*, TMouseButton, TShiftState s, int, int) {
    seen += (s & ssDouble) ? "D" : "d";
    if (!first) return;
    first = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
  };
  view->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) {
    seen += "u";
    ++ups;
  };
  view->OnDblClick = [&](TObject*) {
    seen += "c";
    ++dbl;
  };
  const TPoint r = Row(1);
  Busy({At(r.X, r.Y), {"click", "--repeat", "2", "--delay", "1", "1"}});
  ASSERT_TRUE(WaitFor([&] { return ups >= 2; }, kGuardMs)) << ups << " releases arrived, the view saw " << seen;
  EXPECT_EQ(1, dbl) << "a double click became two clicks";
  EXPECT_EQ(1, view->ItemIndex());
}

}  // namespace
