// Owned windows under a real X server and window manager: modal forms and message boxes are
// transient for the active form and stay above it when the owner is clicked. Skipped where
// Xvfb or openbox cannot start.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Printers.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/QtApp.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "tests/support/XSuite.h"

extern char** environ;

namespace {

using testsupport::Settle;
using testsupport::WaitFor;

constexpr int kGuardMs = testsupport::XServer::kGuardMs;

std::string Output(const std::vector<std::string>& argv) { return testsupport::XServer::Output(argv); }

unsigned long WinId(TCustomForm* f) { return static_cast<unsigned long>(testhooks::HostWindowOf(f).Id); }

// The host's active modal window (a box of the host), none when there is none.
std::optional<testhooks::THostWindow> ActiveModal() {
  for (const testhooks::THostWindow& w : testhooks::HostWindows())
    if (w.Modal) return w;
  return std::nullopt;
}

// The window WM_TRANSIENT_FOR names, 0 when none.
unsigned long TransientFor(unsigned long win) {
  std::string out = Output({"/usr/bin/xprop", "-id", std::to_string(win), "WM_TRANSIENT_FOR"});
  auto p = out.find("window id # ");
  return p == std::string::npos ? 0 : std::stoul(out.substr(p + 12), nullptr, 16);
}

// Stacking position (0 = bottom) in the window manager's list, -1 when missing. The list is
// empty ("window id # ") until the window manager has taken its first window.
int StackIndex(unsigned long win) {
  std::string out = Output({"/usr/bin/xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
  auto p = out.find("# ");
  if (p == std::string::npos) return -1;
  const char* q = out.c_str() + p + 2;
  for (int i = 0;; ++i) {
    char* end = nullptr;
    const unsigned long id = std::strtoul(q, &end, 16);
    if (end == q) return -1;
    if (id == win) return i;
    if (*end != ',') return -1;
    q = end + 1;
  }
}

// A real click of the X server's pointer at a screen point.
void ClickAt(int x, int y) {
  Output({"/usr/bin/xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

class WindowManager : public testsupport::XSuite {
 protected:
  static void SetUpTestSuite() { StartX({"/usr/bin/xdotool"}, std::string(getenv("HOME")) + "/openbox.log"); }
  static void TearDownTestSuite() { StopX(); }
  void SetUp() override {
    if (const std::string why = NotHere(); !why.empty()) GTEST_SKIP() << why;
    owner = new TForm(nullptr);
    owner->SetCaption("Pelorin");
    owner->SetBounds(50, 50, 600, 450);
    Application()->SetMainForm(owner);
    owner->Show();
    Settle(300);
  }
  void TearDown() override {
    testhooks::ClearModalHooks();
    if (owner) {
      Application()->SetMainForm(nullptr);
      delete owner;
    }
  }
  TForm* owner = nullptr;
};

TEST_F(WindowManager, ModalFormIsTransientForItsOwnerAndStaysAboveAfterAClickOnIt) {
  TForm box(nullptr);
  box.SetCaption("Frage");
  box.SetBorderStyle(bsDialog);
  box.SetBounds(100, 100, 200, 100);
  bool checked = false;
  testhooks::PushModalAnswer([&](TModalRequest&) {
    unsigned long dlg = WinId(&box), own = WinId(owner);
    EXPECT_TRUE(WaitFor([&] { return StackIndex(dlg) >= 0 && StackIndex(own) >= 0; }, kGuardMs));
    EXPECT_EQ(TransientFor(dlg), own);
    EXPECT_GT(StackIndex(dlg), StackIndex(own));
    // A click on the disabled owner, away from the box.
    ClickAt(owner->Left() + 500, owner->Top() + 350);
    Settle(300);
    WaitFor([&] { return testhooks::HostWindowOf(&box).Active; }, kGuardMs);
    EXPECT_GT(StackIndex(dlg), StackIndex(own));
    EXPECT_EQ(Screen()->ActiveForm(), &box);
    EXPECT_TRUE(testhooks::HostWindowOf(&box).Active);
    checked = true;
    return mrOk;
  });
  EXPECT_EQ(box.ShowModal(), mrOk);
  EXPECT_TRUE(checked);
}

TEST_F(WindowManager, MessageBoxIsTransientForTheActiveForm) {
  TForm search(nullptr);
  search.SetCaption("Suchen");
  search.SetBorderStyle(bsSingle);
  search.SetBounds(150, 150, 300, 200);
  search.Show();
  // The id is read again while waiting: the host may replace the native window it first made.
  unsigned long s = 0;
  ASSERT_TRUE(WaitFor([&] { return StackIndex(s = WinId(&search)) >= 0; }, kGuardMs)) << s;
  // The window manager gives the new window the focus, perhaps after a late one for the owner:
  // the form the host made active last is the program's active form.
  ASSERT_TRUE(WaitFor([&] { return testhooks::HostWindowOf(&search).Active; }, kGuardMs));
  ASSERT_EQ(Screen()->ActiveForm(), &search);
  bool checked = false;
  // Whatever happens, the box closes.
  testhooks::RunOnHostLoop(3 * kGuardMs, [] {
    if (auto box = ActiveModal()) testhooks::CloseHostWindow(box->Id);
  });
  testhooks::RunOnHostLoop(500, [&] {
    auto box = ActiveModal();
    ASSERT_TRUE(box.has_value());
    unsigned long b = static_cast<unsigned long>(box->Id);
    ASSERT_TRUE(WaitFor([&] { return StackIndex(b) >= 0; }, kGuardMs));
    EXPECT_EQ(TransientFor(b), s);
    ClickAt(search.Left() + 20, search.Top() + 180);
    Settle(400);
    EXPECT_GT(StackIndex(b), StackIndex(s));
    checked = true;
    testhooks::CloseHostWindow(b);
  });
  ShowMessage("Suchtext nicht gefunden.");
  EXPECT_TRUE(checked);
  // The wait window and other fixed-size forms belong to the form that was active.
  EXPECT_EQ(TransientFor(WinId(&search)), WinId(owner));
}

TEST_F(WindowManager, TitleBarsShowTheApplicationIcon) {
  TBitmap pic(32, 32, pf24bit);
  pic.Canvas()->Brush()->SetColor(clNavy);
  pic.Canvas()->FillRect(Rect(0, 0, 32, 32));
  Application()->Icon()->AssignBitmap(pic);
  TForm other(nullptr);
  other.SetBounds(200, 200, 200, 150);
  other.Show();
  unsigned long o = WinId(&other);
  ASSERT_TRUE(WaitFor([&] { return StackIndex(o) >= 0; }, kGuardMs));
  std::string out = Output({"/usr/bin/xprop", "-id", std::to_string(o), "_NET_WM_ICON"});
  EXPECT_NE(out.find("32 x 32"), std::string::npos) << out.substr(0, 200);
}

// What the window manager offers for a window: its allowed actions and its size hints.
std::string AllowedActions(unsigned long win) {
  return Output({"/usr/bin/xprop", "-id", std::to_string(win), "_NET_WM_ALLOWED_ACTIONS"});
}
std::string SizeHints(unsigned long win) { return Output({"/usr/bin/xprop", "-id", std::to_string(win), "WM_NORMAL_HINTS"}); }

// A double click on the middle of the title bar: openbox maximises a window that may be.
void DoubleClickTitle(TCustomForm* f) {
  const testhooks::THostWindow h = testhooks::HostWindowOf(f);
  Output({"/usr/bin/xdotool", "mousemove", std::to_string(h.Left + h.Width / 2), std::to_string(h.Top - 8), "click",
          "--repeat", "2", "--delay", "80", "1"});
}

TEST_F(WindowManager, SingleAndDialogBordersKeepTheirSize) {
  struct Case {
    TBorderStyle border;
    bool modal;
  } cases[] = {{bsSingle, false}, {bsDialog, false}, {bsSingle, true}, {bsDialog, true}};
  for (const Case& c : cases) {
    TForm f(nullptr);
    f.SetCaption("Fest");
    f.SetBorderStyle(c.border);
    f.SetBounds(120, 120, 320, 240);
    const int width = f.Width(), height = f.Height();
    bool checked = false;
    auto check = [&] {
      unsigned long id = WinId(&f);
      ASSERT_TRUE(WaitFor([&] { return StackIndex(id) >= 0 && AllowedActions(id).find("_NET_WM_ACTION_CLOSE") != std::string::npos; },
                          kGuardMs));
      const std::string actions = AllowedActions(id), hints = SizeHints(id);
      EXPECT_EQ(actions.find("MAXIMIZE"), std::string::npos) << c.border << " " << actions;
      EXPECT_EQ(actions.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << c.border << " " << actions;
      const std::string size = std::to_string(f.ClientWidth()) + " by " + std::to_string(f.ClientHeight());
      EXPECT_NE(hints.find("minimum size: " + size), std::string::npos) << hints;
      EXPECT_NE(hints.find("maximum size: " + size), std::string::npos) << hints;
      // What a user tries: the title bar's double click leaves the window as it was.
      DoubleClickTitle(&f);
      Settle(600);
      EXPECT_EQ(f.Width(), width) << c.border << (c.modal ? " modal" : "");
      EXPECT_EQ(f.Height(), height) << c.border << (c.modal ? " modal" : "");
      checked = true;
    };
    if (c.modal) {
      testhooks::PushModalAnswer([&](TModalRequest&) {
        check();
        return mrOk;
      });
      f.ShowModal();
    } else {
      f.Show();
      check();
    }
    EXPECT_TRUE(checked);
  }
}

// The decorations the window asks for (_MOTIF_WM_HINTS, second field); -1 when it names none.
long Decorations(unsigned long win) {
  const std::string out = Output({"/usr/bin/xprop", "-id", std::to_string(win), "_MOTIF_WM_HINTS"});
  const size_t eq = out.find(" = ");
  if (eq == std::string::npos) return -1;
  const size_t comma = out.find(", ", eq);
  const size_t second = out.find(", ", comma + 2);
  if (comma == std::string::npos || second == std::string::npos) return -1;
  return std::stol(out.substr(comma + 2, second - comma - 2), nullptr, 0);
}

TEST_F(WindowManager, SizeableFormsShowTheMaximiseButtonOnlyWithItsIcon) {
  constexpr long kMaximiseButton = 0x10;  // MWM_DECOR_MAXIMIZE
  TForm f(nullptr);
  f.SetCaption("Groß");
  f.SetBounds(120, 120, 320, 240);
  f.BorderIcons = biSystemMenu | biMinimize;
  f.Show();
  unsigned long id = WinId(&f);
  ASSERT_TRUE(WaitFor([&] { return AllowedActions(id).find("_NET_WM_ACTION_CLOSE") != std::string::npos; }, kGuardMs));
  EXPECT_NE(AllowedActions(id).find("_NET_WM_ACTION_RESIZE"), std::string::npos) << AllowedActions(id);
  EXPECT_GE(Decorations(id), 0);
  EXPECT_EQ(Decorations(id) & kMaximiseButton, 0);
  f.Hide();
  // With the icon the button is there, and the title bar's double click maximises the window:
  // the clicks of the test above reach the window manager.
  f.BorderIcons = biSystemMenu | biMinimize | biMaximize;
  f.Show();
  id = WinId(&f);
  ASSERT_TRUE(WaitFor([&] { return AllowedActions(id).find("MAXIMIZE") != std::string::npos; }, kGuardMs));
  EXPECT_NE(Decorations(id) & kMaximiseButton, 0);
  DoubleClickTitle(&f);
  EXPECT_TRUE(WaitFor([&] { return f.Width() > 600; }, kGuardMs)) << f.Width();
}

// The fields of _MOTIF_WM_HINTS (flags, functions, decorations, ...); empty when none.
std::vector<long> MotifHints(unsigned long win) {
  const std::string out = Output({"/usr/bin/xprop", "-id", std::to_string(win), "_MOTIF_WM_HINTS"});
  std::vector<long> fields;
  const size_t eq = out.find(" = ");
  if (eq == std::string::npos) return fields;
  for (const char* q = out.c_str() + eq + 3;;) {
    char* end = nullptr;
    const long v = std::strtol(q, &end, 0);
    if (end == q) break;
    fields.push_back(v);
    if (*end != ',') break;
    q = end + 1;
  }
  return fields;
}

// "Normal" or "Iconic" as the window manager set WM_STATE, empty when unknown.
std::string WmState(unsigned long win) {
  const std::string out = Output({"/usr/bin/xprop", "-id", std::to_string(win), "WM_STATE"});
  const size_t p = out.find("window state: ");
  if (p == std::string::npos) return {};
  return out.substr(p + 14, out.find('\n', p) - p - 14);
}

TEST_F(WindowManager, AModalFormAsksForNoMinimiseAndStaysOnScreenWithItsOwner) {
  constexpr long kFuncMinimise = 0x8, kDecorMinimise = 0x20;  // MWM_FUNC_MINIMIZE, MWM_DECOR_MINIMIZE
  struct Case {
    const char* what;
    TBorderStyle border;
    TBorderIcons icons;
    bool minimiseOwner;  // the user minimises the disabled owner instead of the modal form
  } cases[] = {
      {"date picker", bsSingle, biSystemMenu, false},
      {"fixed dialog", bsDialog, biSystemMenu | biMinimize | biMaximize, false},
      {"single border with every icon", bsSingle, biSystemMenu | biMinimize | biMaximize, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TForm f(nullptr);
    f.SetCaption("Datum");
    f.SetBorderStyle(c.border);
    f.BorderIcons = c.icons;
    f.SetBounds(150, 150, 260, 180);
    bool checked = false;
    auto check = [&] {
      const unsigned long dlg = WinId(&f), own = WinId(owner);
      EXPECT_TRUE(WaitFor([&] { return StackIndex(dlg) >= 0 && testhooks::HostWindowOf(&f).Active; }, kGuardMs));
      EXPECT_EQ(TransientFor(dlg), own);
      const std::vector<long> hints = MotifHints(dlg);
      ASSERT_GE(hints.size(), 3u);
      EXPECT_EQ(hints[1] & kFuncMinimise, 0) << hints[1];
      EXPECT_EQ(hints[2] & kDecorMinimise, 0) << hints[2];
      // The window manager's minimise all the same (its window menu, a task list): the windows
      // come back and the modal form is in front. xdotool waits until the window is gone, and
      // the program handles nothing meanwhile.
      const unsigned long target = c.minimiseOwner ? own : dlg;
      Output({"/usr/bin/timeout", "20", "/usr/bin/xdotool", "windowminimize", "--sync", std::to_string(target)});
      EXPECT_TRUE(WaitFor([&] { return WmState(dlg) == "Normal" && WmState(own) == "Normal"; }, kGuardMs))
          << WmState(dlg) << " " << WmState(own);
      EXPECT_TRUE(WaitFor([&] { return testhooks::HostWindowOf(&f).Active; }, kGuardMs));
      EXPECT_EQ(wsNormal, owner->WindowState());
      EXPECT_EQ(wsNormal, f.WindowState());
      checked = true;
    };
    testhooks::PushModalAnswer([&](TModalRequest&) {
      check();
      return mrOk;
    });
    EXPECT_EQ(f.ShowModal(), mrOk);
    EXPECT_TRUE(checked);
  }
}

// The window manager's state atoms of a window.
std::string NetWmState(unsigned long win) {
  return Output({"/usr/bin/xprop", "-id", std::to_string(win), "_NET_WM_STATE"});
}
bool HostMaximised(unsigned long win) { return NetWmState(win).find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos; }

// A real double click of the X server's pointer on the window's title bar, which the window
// manager answers with a maximise or a restore.
void DoubleClickTitleBar(TCustomForm* f) {
  const testhooks::THostWindow w = testhooks::HostWindowOf(f);
  Output({"/usr/bin/xdotool", "mousemove", std::to_string(w.Left + w.Width / 3), std::to_string(w.Top - 8),
          "click", "--repeat", "2", "--delay", "80", "1"});
}

TEST_F(WindowManager, MaximiseByTheWindowManagerIsTheFormsStateAndTheNormalBoundsStay) {
  TForm form(nullptr);
  form.SetCaption("Suchen");
  form.SetBounds(120, 110, 420, 300);
  form.Show();
  const unsigned long id = WinId(&form);
  ASSERT_TRUE(WaitFor([&] { return StackIndex(id) >= 0 && testhooks::HostWindowOf(&form).Visible; }, kGuardMs));
  Settle(300);
  const TRect normal = form.BoundsRect();
  ASSERT_EQ(420, normal.Width());
  ASSERT_EQ(wsNormal, form.WindowState());

  // The title bar's double click: the window manager maximises.
  DoubleClickTitleBar(&form);
  ASSERT_TRUE(WaitFor([&] { return form.WindowState() == wsMaximized && form.Width() > 900; }, kGuardMs))
      << NetWmState(id);
  Settle(400);
  EXPECT_TRUE(HostMaximised(id));
  EXPECT_EQ(wsMaximized, form.WindowState());
  EXPECT_EQ(normal, form.NormalBounds());

  // Back to normal by the program: the host window follows and the form has its bounds again.
  form.SetWindowState(wsNormal);
  EXPECT_EQ(normal, form.BoundsRect());
  ASSERT_TRUE(WaitFor([&] { return !HostMaximised(id); }, kGuardMs)) << NetWmState(id);
  Settle(400);
  EXPECT_EQ(wsNormal, form.WindowState());
  EXPECT_EQ(normal.Width(), form.Width());
  EXPECT_EQ(normal.Height(), form.Height());

  // Maximised by the program: the host window is, and the window manager's restore brings the
  // normal bounds back.
  form.SetWindowState(wsMaximized);
  ASSERT_TRUE(WaitFor([&] { return HostMaximised(id) && form.Width() > 900; }, kGuardMs)) << NetWmState(id);
  Settle(400);
  EXPECT_EQ(wsMaximized, form.WindowState());
  EXPECT_EQ(normal, form.NormalBounds());
  DoubleClickTitleBar(&form);
  ASSERT_TRUE(WaitFor([&] { return form.WindowState() == wsNormal && form.Width() < 900; }, kGuardMs))
      << NetWmState(id);
  Settle(400);
  EXPECT_EQ(normal.Width(), form.Width());
  EXPECT_EQ(normal.Height(), form.Height());
  EXPECT_EQ(normal, form.NormalBounds());
}

}  // namespace

// The host's print and page-setup dialogs speak the program's German: their titles as the
// window manager shows them.
TEST_F(WindowManager, HostPrintDialogsSpeakGerman) {
  testhooks::PrintToPdf(std::string(getenv("HOME")) + "/deutsch.pdf");
  struct Case {
    const char* what;
    std::function<bool()> run;
    const char16_t* title;
  } cases[] = {
      {"print", [] { TPrintDialog d(nullptr); return d.Execute(); }, u"Drucken"},
      {"page setup", [] { TPrinterSetupDialog d(nullptr); return d.Execute(); }, u"Seite einrichten"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WideString title;
    testhooks::RunOnHostLoop(3 * kGuardMs, [] {
      if (auto box = ActiveModal()) testhooks::CloseHostWindow(box->Id);
    });
    testhooks::RunOnHostLoop(500, [&] {
      std::optional<testhooks::THostWindow> box;
      WaitFor([&] { return (box = ActiveModal()).has_value(); }, kGuardMs);
      ASSERT_TRUE(box.has_value());
      title = box->Title;
      testhooks::CloseHostWindow(box->Id);
    });
    EXPECT_FALSE(c.run());
    EXPECT_EQ(title.rfind(c.title, 0), 0u) << WideToUtf8(title);
  }
  testhooks::PrintToDevice();
}
