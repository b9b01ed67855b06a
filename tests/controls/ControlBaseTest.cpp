/*
 * Tests the tmycontrol base on a fresh 300 x 200 form from the fixture. They cover its defaults,
 * border arithmetic, focus on click, event dispatch, dropped files, font propagation, hit testing,
 * background colour and transparent painting. Probe logs its hook overrides, so a test can compare
 * the exact order and count of hook calls. TearDown deletes the form and sets Stil.Modern back to
 * true, because BorderAndInnerSize changes that shared style flag for every later test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/tool_start_.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "services/tools_style.h"

namespace {

// A control that records its hooks.
class Probe : public tmycontrol {
 public:
  using tmycontrol::tmycontrol;
  // Hook calls in the order they happened; tests compare the whole vector, so an extra or
  // reordered call fails them.
  std::vector<std::string> log;
  void FocusEntered() override { log.push_back("enter"); }
  void FocusLeft() override { log.push_back("left"); }
  void MouseEntered(TObject*) override { log.push_back("mouse in"); }
  void CaptionChanged() override { log.push_back("caption"); }
};

class ControlBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 300, 200);
  }
  void TearDown() override {
    delete form;
    Stil.Modern = true;
  }
  // Makes the form both owner and parent of the new control; controls built with plain new
  // Probe(form) have an owner but no parent.
  template <class T> T* Add(int l, int t, int w, int h) {
    auto* c = new T(form);
    c->SetParent(form);
    c->SetBounds(l, t, w, h);
    return c;
  }
  TForm* form = nullptr;
};

// The control here has no parent and no bounds set, so the 30 x 30 size is the constructor's own.
// SetHint adds nothing to the log, so the single "caption" entry comes from SetCaption alone.
TEST_F(ControlBaseTest, Defaults) {
  auto* c = new Probe(form);
  EXPECT_EQ(c->Width(), 30);
  EXPECT_EQ(c->Height(), 30);
  EXPECT_TRUE(c->TabStop);
  EXPECT_TRUE(c->DoubleBuffered);
  EXPECT_EQ(c->Color(), clBtnFace);
  EXPECT_EQ(c->BorderStyle(), bsNone);
  EXPECT_FALSE(c->ControlStyle & csFramed);
  EXPECT_TRUE(c->ControlStyle & csOpaque);
  EXPECT_EQ(c->Perform(WM_GETDLGCODE), 129);
  c->SetCaption(W("Größe"));
  EXPECT_EQ(c->Caption(), W("Größe"));
  EXPECT_EQ(c->TControl::Caption(), A("Größe"));
  c->SetHint(W("Öffnen"));
  EXPECT_EQ(c->Hint, A("Öffnen"));
  EXPECT_EQ(c->log, (std::vector<std::string>{"caption"}));
}

// Each pass makes a new control under one style mode. Classic mode (border 2) gives inner width
// 100 - 4 = 96, inner height 40 - 2 = 38 and content rect {2, 2, 98, 38}. SetRight(150) keeps the
// width of 100 and moves Left to 50.
TEST_F(ControlBaseTest, BorderAndInnerSize) {
  struct Case { bool modern; int border; };
  for (Case k : {Case{true, 1}, Case{false, 2}}) {
    Stil.Modern = k.modern;
    auto* c = Add<Probe>(0, 0, 100, 40);
    EXPECT_EQ(c->GetBorderWidth(), k.border);
    EXPECT_EQ(c->GetInnerWidth(), 100);
    EXPECT_EQ(c->GetInnerHeight(), 40);
    TRect r;
    c->GetContentRect(r);
    EXPECT_EQ(r, (TRect{0, 0, 100, 40}));
    c->SetBorderStyle(bsSingle);
    EXPECT_TRUE(c->Ctl3D);
    EXPECT_EQ(c->GetInnerWidth(), 100 - 2 * k.border);
    EXPECT_EQ(c->GetInnerHeight(), 40 - k.border);  // the border once
    c->GetContentRect(r);
    EXPECT_EQ(r, (TRect{k.border, k.border, 100 - k.border, 40 - k.border}));
    c->SetRight(150);
    EXPECT_EQ(c->Left(), 50);
    EXPECT_EQ(c->GetRight(), 150);
    EXPECT_EQ(c->GetBottom(), 40);
  }
}

// Control b has TabStop off, so its mouse-down handler still runs but focus stays on other.
// Clicking a moves the focus before a's handler runs, which focusedInHandler records.
TEST_F(ControlBaseTest, ClickFocusesOnlyWithTabStop) {
  auto* other = Add<Probe>(200, 0, 50, 30);
  auto* a = Add<Probe>(0, 0, 50, 30);
  auto* b = Add<Probe>(0, 50, 50, 30);
  b->TabStop = false;
  form->Show();
  other->SetFocus();
  ASSERT_TRUE(other->IsFocused());

  bool focusedInHandler = false;
  a->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { focusedInHandler = a->IsFocused(); };
  int bDown = 0;
  b->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++bDown; };

  testhooks::Click(b, 5, 5);
  EXPECT_EQ(bDown, 1);
  EXPECT_TRUE(other->IsFocused());
  EXPECT_FALSE(b->IsFocused());

  testhooks::Click(a, 5, 5);
  EXPECT_TRUE(focusedInHandler);
  EXPECT_TRUE(a->IsFocused());
  EXPECT_FALSE(other->IsFocused());
  EXPECT_EQ(std::count(a->log.begin(), a->log.end(), "enter"), 1);
  EXPECT_EQ(other->log, (std::vector<std::string>{"enter", "left"}));
}

// The click at 23,14 first raises a mouse-enter, then click, then mouse-up with the same
// coordinates. Key 'A' gives key code 65 and the press character 'a'.
TEST_F(ControlBaseTest, HooksFireTheOwnEvents) {
  auto* c = Add<Probe>(10, 10, 50, 30);
  form->Show();
  std::vector<std::string> seen;
  c->OnClick = [&](TObject* s) { seen.push_back(s == c ? "click" : "click?"); };
  c->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    seen.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  };
  c->OnKeyDown = [&](TObject*, uint16_t& k, TShiftState) { seen.push_back("key " + std::to_string(k)); };
  c->OnKeyPress = [&](TObject*, char& k) { seen.push_back(std::string("press ") + k); };
  c->OnMouseEnter = [&](TObject*) { seen.push_back("enter"); };
  int resized = 0;
  c->OnResize = [&](TObject*) { ++resized; };
  testhooks::Click(c, 23, 14);
  testhooks::SendKey(c, 'A');
  c->Perform(CM_MOUSEENTER);
  EXPECT_TRUE(c->MouseIsInside());
  c->Perform(CM_MOUSELEAVE);
  EXPECT_FALSE(c->MouseIsInside());
  c->SetWidth(80);
  // The click itself moves the mouse in first.
  EXPECT_EQ(seen, (std::vector<std::string>{"enter", "click", "up 23,14", "key 65", "press a", "enter"}));
  // Focus taken by the click gives "enter"; the click and the CM_MOUSEENTER each give one "mouse
  // in". CM_MOUSELEAVE adds no entry.
  EXPECT_EQ(c->log, (std::vector<std::string>{"enter", "mouse in", "mouse in"}));  // shown with the focus
  // OnResize is set after Add's SetBounds, so only SetWidth(80) counts.
  EXPECT_EQ(resized, 1);
}

// DropFiles returns false while drops are not accepted, and the handler then gets nothing. Once
// accepted, the handler receives the names in their given order, including the non-ASCII one.
TEST_F(ControlBaseTest, DroppedFiles) {
  auto* c = Add<Probe>(0, 0, 50, 30);
  std::vector<AnsiString> got;
  c->OnExplorerDrop = [&](TObject*, TStringList* l) {
    for (int i = 0; i < l->Count(); ++i) got.push_back(l->Strings(i));
  };
  std::vector<AnsiString> names{"C:\\home\\anna\\a.plr", A("C:\\home\\anna\\Bücher.txt")};
  EXPECT_FALSE(testhooks::DropFiles(c, names, 5, 5));
  EXPECT_TRUE(got.empty());  // not accepted
  c->SetAcceptExplorerDrop(true);
  EXPECT_TRUE(testhooks::DropFiles(c, names, 5, 5));
  EXPECT_EQ(got, names);
  got.clear();
  c->SetAcceptExplorerDrop(false);
  EXPECT_FALSE(testhooks::DropFiles(c, names, 5, 5));
  EXPECT_TRUE(got.empty());
}

// Control deep has ParentFont switched off, yet it still takes the new font name set two levels
// up.
TEST_F(ControlBaseTest, FontGoesToEveryChild) {
  auto* outer = Add<Probe>(0, 0, 200, 100);
  auto* inner = new TPanel(form);
  inner->SetParent(outer);
  auto* deep = new TLabel(form);
  deep->SetParent(inner);
  deep->SetParentFont(false);
  outer->Font()->SetName("Courier New");
  EXPECT_EQ(inner->Font()->Name(), "Courier New");
  EXPECT_EQ(deep->Font()->Name(), "Courier New");
}

// The edit spans x 10..109 and y 10..29: left and top edges count as inside, right and bottom do
// not. A disabled control is found only when the last argument is true. A null parent gives
// nullptr.
TEST_F(ControlBaseTest, ControlAtPos) {
  auto* edit = Add<TEdit>(10, 10, 100, 20);
  auto* label = Add<TLabel>(10, 10, 60, 20);
  auto* lone = Add<TLabel>(10, 50, 60, 20);
  auto* off = Add<Probe>(150, 10, 40, 40);
  off->SetEnabled(false);
  EXPECT_EQ(ControlAtPos(form, 20, 15, false), edit);   // the label lies over the edit
  EXPECT_EQ(ControlAtPos(form, 20, 55, false), lone);
  EXPECT_EQ(ControlAtPos(form, 10, 10, false), edit);   // left and top edges inside
  EXPECT_EQ(ControlAtPos(form, 110, 15, false), nullptr);  // right edge outside
  EXPECT_EQ(ControlAtPos(form, 20, 30, false), nullptr);   // bottom edge outside
  EXPECT_EQ(ControlAtPos(form, 160, 20, false), nullptr);
  EXPECT_EQ(ControlAtPos(form, 160, 20, true), off);
  edit->SetVisible(false);
  EXPECT_EQ(ControlAtPos(form, 20, 15, false), label);
  EXPECT_EQ(ControlAtPos(nullptr, 0, 0, true), nullptr);
}

TEST_F(ControlBaseTest, BackgroundColor) {
  auto* c = Add<Probe>(0, 0, 50, 30);
  c->SetColor(clRed);
  EXPECT_EQ(GetBackgroundColor(c), clRed);
  auto* panel = Add<TPanel>(0, 40, 50, 30);
  // Calls the TControl base setter on the panel; GetBackgroundColor still reports blue.
  panel->TControl::SetColor(clBlue);
  EXPECT_EQ(GetBackgroundColor(panel), clBlue);
  form->SetColor(clYellow);
  EXPECT_EQ(GetBackgroundColor(form), clYellow);
  auto* label = Add<TLabel>(0, 80, 50, 20);
  // A label with no colour of its own reports the style's background colour.
  EXPECT_EQ(GetBackgroundColor(label), Stil.BackColor);
}

// A control that fills itself with its colour before the base paints.
class FilledProbe : public tmycontrol {
 public:
  using tmycontrol::tmycontrol;
  // Fills the client rect with Color() before the base paints, so a rendered pixel shows whether
  // the control's own fill reached the form image.
  void Paint() override {
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
    tmycontrol::Paint();
  }
};

// Opaque, the control shows its own fill; transparent, the parent's background over it.
TEST_F(ControlBaseTest, TransparentControlShowsTheParent) {
  form->SetColor(clYellow);
  auto* c = Add<FilledProbe>(10, 10, 40, 30);
  c->SetColor(clRed);
  auto opaque = testhooks::RenderToBitmap(form);
  c->SetTransparent(true);
  auto clear = testhooks::RenderToBitmap(form);
  ASSERT_TRUE(opaque && clear);
  // The rendering holds the client area: the control's middle.
  EXPECT_EQ(opaque->Canvas()->Pixels(30, 25), clRed);
  EXPECT_EQ(clear->Canvas()->Pixels(30, 25), clYellow);
  EXPECT_EQ(opaque->Canvas()->Pixels(5, 5), clYellow);
}

}  // namespace
