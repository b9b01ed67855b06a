// Menus under a real X server and window manager, worked with the X server's own pointer and
// keyboard: a press beside a menu closes it and reaches nothing beneath, another title of the
// bar opens its menu, menus stay on the 1024x768 screen, the arrow keys move between the menus
// and never run an item, the keyboard's menu mode, and sub-menus that open when the pointer
// rests on their item, and no menu moves the focus. Skipped where Xvfb, openbox or xdotool are
// missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/Colors.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "platform/text/AnsiText.h"
#include "tests/support/XSuite.h"

namespace {

using testsupport::WaitFor;
using testsupport::XServer;

constexpr int kGuardMs = XServer::kGuardMs;

void Xdo(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/bin/xdotool");
  XServer::Output(args);
}

// The visible menu windows of the program that the X server shows, outermost first.
std::vector<testhooks::THostWindow> MenuWindows() {
  std::vector<testhooks::THostWindow> out;
  for (const testhooks::THostWindow& w : testhooks::HostWindows())
    if ((w.Flags & testhooks::hwPopup) && w.Visible && w.Id &&
        XServer::Output({"/usr/bin/xwininfo", "-id", std::to_string(w.Id)}).find("IsViewable") != std::string::npos)
      out.push_back(w);
  // A sub-menu is made after its parent.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.Id < b.Id; });
  return out;
}

// One step of the user: it waits until `ready` holds, then sends its input.
struct Step {
  std::string what;
  std::function<bool()> ready;
  std::function<void()> act;
};

class MenuX : public testsupport::XSuite {
 protected:
  static void SetUpTestSuite() { StartX({"/usr/bin/xdotool", "/usr/bin/xwininfo"}); }
  static void TearDownTestSuite() { StopX(); }

  void SetUp() override {
    if (const std::string why = NotHere(); !why.empty()) GTEST_SKIP() << why;
    form = new TForm(nullptr);
    form->SetCaption("Menüs");
    auto* bar = new TMainMenu(form);
    auto add = [this](TMenuItem* parent, const char* caption, int* count) {
      auto* it = new TMenuItem(form);
      it->SetCaption(A(caption));
      if (count) it->OnClick = [this, count, caption](TObject*) {
        ++*count;
        ran.push_back(caption);
      };
      parent->Add(it);
      return it;
    };
    datei = add(bar->Items(), "&Datei", nullptr);
    add(datei, "&Neues Archiv erstellen...", &neu);
    add(datei, "-", nullptr);
    add(datei, "&Beenden", &beenden);
    anzeigen = add(bar->Items(), "&Anzeigen", nullptr);
    add(anzeigen, "zur Übersicht wechseln", &uebersicht);
    konfig = add(bar->Items(), "&Konfigurieren", nullptr);
    add(konfig, "Einstellungen...", &einstellungen);
    form->SetMenu(bar);
    panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetAlign(alLeft);
    panel->SetWidth(300);
    panel->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int, int) {
      if (b == mbLeft) ++panelDowns;
    };
    popup = new TPopupMenu(form);
    add(popup->Items(), "&Eins", &eins);
    TMenuItem* sub = add(popup->Items(), "&Ansicht", nullptr);
    add(sub, "&Groß", &gross);
    add(sub, "&Klein", &klein);
    panel->SetPopupMenu(popup);
    memo = new TMemo(form);
    memo->SetParent(form);
    memo->SetAlign(alClient);
    memo->SetText("Zeile eins");
    // The window fills the 1024x768 screen, so menus open at its edges.
    form->SetBounds(0, 0, 1024, 768);
    form->SetWindowState(wsMaximized);
    form->Show();
    ASSERT_TRUE(WaitFor([this] { return Host().Visible && Host().Width > 900; }, kGuardMs))
        << "the window is not shown: " << Host().Width << "x" << Host().Height;
    // The keys go to the window in front (a loaded window manager may not have focused it).
    if (!Host().Active) Xdo({"windowactivate", std::to_string(Host().Id)});
    ASSERT_TRUE(WaitFor([this] { return Host().Active; }, kGuardMs)) << "the window has no focus";
  }
  void TearDown() override {
    testhooks::ClearModalHooks();
    Application()->OnIdle = nullptr;
    delete form;
  }

  testhooks::THostWindow Host() { return testhooks::HostWindowOf(form); }
  // Screen point of the middle of a bar title.
  TPoint Title(TMenuItem* it) {
    TBitmap measure(1, 1);
    measure.Canvas()->SetFont(*form->Font());
    int x = 2;
    for (int i = 0; i < form->Menu()->Items()->Count(); ++i) {
      TMenuItem* t = form->Menu()->Items()->Items(i);
      const int w = measure.Canvas()->TextWidth(StripHotkey(t->Caption())) + 14;
      if (t == it) return TPoint{Host().Left + x + w / 2, Host().Top + 9};
      x += w;
    }
    return TPoint{};
  }
  TPoint InPanel(int x, int y) { return panel->ClientToScreen(TPoint{x, y}); }
  TPoint InMemo(int x, int y) { return memo->ClientToScreen(TPoint{x, y}); }

  // The X server takes the move before the click; no --sync, which waits long for a move to
  // where the pointer already is.
  static void Click(TPoint p, int button = 1) {
    Xdo({"mousemove", std::to_string(p.X), std::to_string(p.Y), "click", std::to_string(button)});
  }
  static void Move(TPoint p) { Xdo({"mousemove", std::to_string(p.X), std::to_string(p.Y)}); }
  // Keys one after the other ("Down Right").
  static void Keys(const std::string& keys) {
    std::vector<std::string> args = {"key", "--clearmodifiers"};
    for (size_t at = 0; at < keys.size();) {
      const size_t end = std::min(keys.find(' ', at), keys.size());
      args.push_back(keys.substr(at, end - at));
      at = end + 1;
    }
    Xdo(args);
  }

  static std::function<bool()> Menus(size_t n) {
    return [n] { return MenuWindows().size() == n; };
  }
  // One menu window open whose left edge is below the title.
  std::function<bool()> DropDownOf(TMenuItem* title) {
    return [this, title] {
      auto m = MenuWindows();
      return m.size() == 1 && m[0].Left <= Title(title).X && Title(title).X - m[0].Left < 60;
    };
  }
  static bool Always() { return true; }

  // Runs the steps with the program's events running, also inside the loops of the menus;
  // the menus are closed when a step does not come to pass.
  void Run(std::vector<Step> steps) {
    size_t next = 0;
    bool stuck = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
    bool inside = false;
    auto drive = [&] {
      if (inside) return;
      inside = true;
      while (next < steps.size() && !stuck && steps[next].ready()) {
        if (steps[next].act) steps[next].act();
        ++next;
      }
      if (next < steps.size() && std::chrono::steady_clock::now() > until) {
        stuck = true;
        if (!MenuWindows().empty()) Keys("Escape");
      }
      inside = false;
    };
    // Another round at once: the steps look at the host between its events.
    Application()->OnIdle = [&](TObject*, bool& done) {
      drive();
      done = false;
    };
    WaitFor(
        [&] {
          drive();
          return next == steps.size() || (stuck && MenuWindows().empty());
        },
        2 * kGuardMs);
    Application()->OnIdle = nullptr;
    ASSERT_EQ(next, steps.size()) << "step not reached: " << steps[std::min(next, steps.size() - 1)].what;
  }

  // The colour of the memo's background as the window paints it now.
  TColor MemoPixel() {
    auto shot = testhooks::RenderToBitmap(form);
    return GetPixel(shot->Canvas()->Handle(), memo->Left() + memo->Width() - 20, memo->Top() + memo->Height() - 20);
  }

  // The menu windows a right click at p and then the keys show once n are open; all closed
  // again with Escape.
  std::vector<testhooks::THostWindow> Shown(TPoint p, const std::string& keys, size_t n) {
    std::vector<testhooks::THostWindow> shown;
    std::vector<Step> steps = {{"right click", Always, [p] { Click(p, 3); }},
                               {"menu open", Menus(1), [keys] { if (!keys.empty()) Keys(keys); }},
                               {"menus shown",
                                [&] {
                                  shown = MenuWindows();
                                  return shown.size() == n;
                                },
                                nullptr}};
    for (size_t i = n; i > 0; --i) steps.push_back({"Escape", Menus(i), [] { Keys("Escape"); }});
    steps.push_back({"closed", Menus(0), nullptr});
    Run(steps);
    return shown;
  }

  int Runs() const { return static_cast<int>(ran.size()); }

  TForm* form = nullptr;
  TMenuItem *datei = nullptr, *anzeigen = nullptr, *konfig = nullptr;
  TPanel* panel = nullptr;
  TMemo* memo = nullptr;
  TPopupMenu* popup = nullptr;
  int neu = 0, beenden = 0, uebersicht = 0, einstellungen = 0, eins = 0, gross = 0, klein = 0, panelDowns = 0;
  std::vector<std::string> ran;
};

// A press beside an open menu closes it and reaches nothing beneath; the next press does; a
// press on another title opens that title's menu, a press on the open title closes it.
TEST_F(MenuX, PressBesideAMenuClosesItAndAnotherTitleOpensItsMenu) {
  Run({
      {"Datei open", Always, [&] { Click(Title(datei)); }},
      {"press into the panel", DropDownOf(datei), [&] { Click(InPanel(100, 200)); }},
      {"Datei closed", Menus(0), nullptr},
  });
  EXPECT_EQ(0, panelDowns) << "the press that closed the menu reached the panel";
  Run({{"second press", Always, [&] { Click(InPanel(100, 220)); }},
       {"it reaches the panel", [&] { return panelDowns == 1; }, nullptr}});
  Run({
      {"Datei open", Always, [&] { Click(Title(datei)); }},
      {"press on Anzeigen", DropDownOf(datei), [&] { Click(Title(anzeigen)); }},
      {"press on Anzeigen again", DropDownOf(anzeigen), [&] { Click(Title(anzeigen)); }},
      {"Anzeigen closed", Menus(0), nullptr},
  });
  // The pointer moving along the bar switches the open menu.
  Run({
      {"Datei open", Always, [&] { Click(Title(datei)); }},
      {"pointer to Konfigurieren", DropDownOf(datei), [&] { Move(Title(konfig)); }},
      {"press into the memo", DropDownOf(konfig), [&] { Click(InMemo(50, 50)); }},
      {"closed", Menus(0), nullptr},
  });
  // The popup menus: a press beside one closes it without reaching the panel.
  Run({
      {"popup open", Always, [&] { Click(InPanel(50, 50), 3); }},
      {"press beside it", Menus(1), [&] { Click(InPanel(250, 400)); }},
      {"popup closed", Menus(0), nullptr},
  });
  memo->SelectAll();
  TColor during = clNone;
  Run({
      {"text menu open", Always, [&] { Click(InMemo(30, 10), 3); }},
      {"press beside it",
       [&] {
         if (!Menus(1)()) return false;
         during = MemoPixel();
         return true;
       },
       [&] { Click(InPanel(250, 400)); }},
      {"text menu closed", Menus(0), nullptr},
  });
  EXPECT_EQ(ColorToRGB(clWindow), during) << "the window is grey while its menu is up";
  EXPECT_EQ(1, panelDowns);
  EXPECT_EQ(0, Runs()) << ran.front();
  EXPECT_EQ("Zeile eins", memo->Text());
}

// Near the screen's right and bottom edges a menu opens left of and above the pointer, its
// sub-menu on the side where it fits, all inside the 1024x768 screen.
TEST_F(MenuX, MenusAtTheScreensEdgesStayOnTheScreen) {
  auto inside = [](const testhooks::THostWindow& w) {
    return w.Left >= 0 && w.Top >= 0 && w.Left + w.Width <= 1024 && w.Top + w.Height <= 768;
  };
  const TPoint corner = InMemo(memo->ClientWidth() - 8, memo->ClientHeight() - 8);
  ASSERT_GT(corner.X, 1000);
  ASSERT_GT(corner.Y, 740);
  const auto text = Shown(corner, "", 1);
  ASSERT_EQ(1u, text.size());
  EXPECT_TRUE(inside(text[0])) << text[0].Left << "," << text[0].Top << " " << text[0].Width << "x" << text[0].Height;
  EXPECT_EQ(corner.X, text[0].Left + text[0].Width) << "not flipped left of the pointer";
  EXPECT_EQ(corner.Y, text[0].Top + text[0].Height) << "not flipped above the pointer";

  // The panel's popup at its bottom right, its sub-menu opened by the keyboard.
  const TPoint low = InPanel(panel->ClientWidth() - 5, panel->ClientHeight() - 5);
  const auto pop = Shown(low, "Down Down Right", 2);
  ASSERT_EQ(2u, pop.size());
  for (const auto& w : pop) EXPECT_TRUE(inside(w)) << w.Left << "," << w.Top << " " << w.Width << "x" << w.Height;
  EXPECT_EQ(low.Y, pop[0].Top + pop[0].Height);
  EXPECT_EQ(pop[0].Left + pop[0].Width, pop[1].Left) << "the sub-menu fits right of its menu";
  EXPECT_LE(pop[1].Top + pop[1].Height, 768);

  // Near the right edge the menu opens left of the pointer and its sub-menu left of the menu.
  const TPoint right = InMemo(memo->ClientWidth() - 60, 40);
  memo->SetPopupMenu(popup);
  const auto sub = Shown(right, "Down Down Right", 2);
  ASSERT_EQ(2u, sub.size());
  for (const auto& w : sub) EXPECT_TRUE(inside(w)) << w.Left << "," << w.Top << " " << w.Width << "x" << w.Height;
  EXPECT_EQ(sub[0].Left, sub[1].Left + sub[1].Width) << "the sub-menu is not left of its menu";
  EXPECT_EQ(0, Runs());
}

// Right and Left move between the bar's drop-downs and into and out of a sub-menu; they never
// run an item, Return does.
TEST_F(MenuX, RightAndLeftMoveBetweenMenusAndRunNothing) {
  Run({
      {"Alt+D", Always, [&] { Keys("alt+d"); }},
      {"Datei: Down, Right", DropDownOf(datei), [&] { Keys("Down Right"); }},
      {"Anzeigen: Left", DropDownOf(anzeigen), [&] { Keys("Left"); }},
      {"Datei again: Up, Right", DropDownOf(datei), [&] { Keys("Up Right"); }},
      {"Anzeigen: Right", DropDownOf(anzeigen), [&] { Keys("Right"); }},
      {"Konfigurieren: Right wraps", DropDownOf(konfig), [&] { Keys("Right"); }},
      {"Datei: Escape", DropDownOf(datei), [&] { Keys("Escape"); }},
      {"closed", Menus(0), [&] { Keys("Escape"); }},
  });
  EXPECT_EQ(0, Runs()) << ran.front();
  // In the memo's text menu Right on "Löschen" deletes nothing.
  memo->SelectAll();
  Run({
      {"text menu", Always, [&] { Click(InMemo(30, 10), 3); }},
      // Rückgängig, Ausschneiden, Kopieren, Einfügen, Löschen.
      {"Löschen, Right", Menus(1), [&] { Keys("Down Down Down Down Down Right"); }},
      {"still open: Escape", Menus(1), [&] { Keys("Escape"); }},
      {"closed", Menus(0), nullptr},
  });
  EXPECT_EQ("Zeile eins", memo->Text());
  // The popup: Right opens the sub-menu, Left closes it, Return runs the hot item.
  Run({
      {"popup", Always, [&] { Click(InPanel(50, 50), 3); }},
      {"Right on Eins", Menus(1), [&] { Keys("Down Right"); }},
      {"still open: Down, Right", Menus(1), [&] { Keys("Down Right"); }},
      {"sub-menu: Left", Menus(2), [&] { Keys("Left"); }},
      {"sub-menu closed: Right", Menus(1), [&] { Keys("Right"); }},
      {"sub-menu again: Return", Menus(2), [&] { Keys("Return"); }},
      {"closed", Menus(0), nullptr},
  });
  EXPECT_EQ(0, eins);
  EXPECT_EQ(1, gross);
  EXPECT_EQ(std::vector<std::string>{"&Groß"}, ran);
}

// The keyboard's menu mode: Alt+letter highlights the first enabled item, F10 and a tapped Alt
// select the bar, and a letter picks only among the items of the open drop-down.
TEST_F(MenuX, KeyboardMenuMode) {
  Run({
      {"Alt+K", Always, [&] { Keys("alt+k"); }},
      {"Konfigurieren: Return", DropDownOf(konfig), [&] { Keys("Return"); }},
      {"closed", Menus(0), nullptr},
  });
  EXPECT_EQ(1, einstellungen);
  Run({
      {"F10", Always, [&] { Keys("F10"); }},
      {"bar selected: Right, Down", Always, [&] { Keys("Right Down"); }},
      {"Anzeigen: Return", DropDownOf(anzeigen), [&] { Keys("Return"); }},
      {"closed", Menus(0), nullptr},
  });
  EXPECT_EQ(1, uebersicht);
  Run({
      {"tapped Alt", Always, [&] { Keys("alt"); }},
      {"bar selected: d", Always, [&] { Keys("d"); }},
      // k is Konfigurieren's letter, no item's of Datei: nothing happens.
      {"Datei: k", DropDownOf(datei), [&] { Keys("k"); }},
      {"Datei still open: Escape", DropDownOf(datei), [&] { Keys("Escape"); }},
      {"bar still selected: Escape", Menus(0), [&] { Keys("Escape"); }},
  });
  EXPECT_EQ(1, einstellungen);
  // The bar no longer takes keys: they reach the memo.
  memo->SetFocus();
  Run({{"type", Always, [&] { Keys("End x"); }},
       {"typed", [&] { return memo->Text() == "Zeile einsx"; }, nullptr}});
  EXPECT_EQ(2, Runs());
}

// No menu moves the focus: the memo keeps it, its selection and its caret while the text menu,
// the panel's popup menu (with its sub-menu) and the bar's drop-downs are open and after they
// closed; it sees no exit.
TEST_F(MenuX, NoMenuMovesTheFocus) {
  memo->SetFocus();
  memo->SetSelStart(6);
  memo->SetSelLength(4);  // "eins"
  int exits = 0, enters = 0;
  memo->OnExit = [&](TObject*) { ++exits; };
  memo->OnEnter = [&](TObject*) { ++enters; };
  std::vector<std::string> moved;
  // The focus while menus are open: still the memo's, in the active form.
  auto keeps = [&](const std::string& what, size_t open) {
    return [&, what, open] {
      if (!Menus(open)()) return false;
      if (!memo->Focused() || !form->Active() || Screen()->ActiveControl() != memo) moved.push_back(what);
      return true;
    };
  };
  Run({
      {"text menu by a right click", Always, [&] { Click(InMemo(30, 10), 3); }},
      {"Escape", keeps("the memo's text menu", 1), [&] { Keys("Escape"); }},
      {"closed; popup by a right click", Menus(0), [&] { Click(InPanel(50, 50), 3); }},
      {"sub-menu", keeps("the panel's popup", 1), [&] { Keys("Down Down Right"); }},
      {"Escape", keeps("the popup's sub-menu", 2), [&] { Keys("Escape"); }},
      {"Escape", keeps("the panel's popup", 1), [&] { Keys("Escape"); }},
      {"closed; Alt+D", Menus(0), [&] { Keys("alt+d"); }},
      {"Right", keeps("the Datei menu", 1), [&] { Keys("Right"); }},
      {"Escape; Escape leaves the bar", keeps("the Anzeigen menu", 1), [&] { Keys("Escape"); }},
      {"closed", Menus(0), [&] { Keys("Escape"); }},
  });
  EXPECT_TRUE(moved.empty()) << "the focus left the memo while " << moved.front() << " was open";
  EXPECT_TRUE(memo->Focused());
  EXPECT_EQ(0, exits + enters) << exits << " exits, " << enters << " enters";
  EXPECT_EQ(6, memo->SelStart());
  EXPECT_EQ(4, memo->SelLength());
  // A letter replaces the selection the memo kept.
  Run({{"type", Always, [&] { Keys("x"); }},
       {"typed", [&] { return memo->Text() == "Zeile x"; }, nullptr}});
  EXPECT_EQ(0, Runs()) << ran.front();
}

// A sub-menu opens when the pointer rests on its item and closes when the pointer rests on
// another item of the menu; a click in it runs its item.
TEST_F(MenuX, SubMenuOpensWhenThePointerRestsOnItsItem) {
  // The middle of row i of the open menu window at level (both menus have two rows).
  auto row = [](size_t level, int i) {
    const auto m = MenuWindows();
    if (m.size() <= level) return TPoint{};
    const int h = (m[level].Height - 4) / 2;
    return TPoint{m[level].Left + 20, m[level].Top + 2 + i * h + h / 2};
  };
  Run({
      {"popup open", Always, [&] { Click(InPanel(50, 50), 3); }},
      {"pointer on Ansicht", Menus(1), [&] { Move(row(0, 1)); }},
      {"sub-menu open: pointer on Eins", Menus(2), [&] { Move(row(0, 0)); }},
      {"sub-menu closed: pointer on Ansicht", Menus(1), [&] { Move(row(0, 1)); }},
      {"sub-menu open again: click on Klein", Menus(2), [&] { Click(row(1, 1)); }},
      {"closed", Menus(0), nullptr},
  });
  EXPECT_EQ(1, klein);
  EXPECT_EQ(0, eins + gross);
}

}  // namespace
