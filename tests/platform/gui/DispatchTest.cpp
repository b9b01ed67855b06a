// Mouse, keyboard and focus dispatch in class-library order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Paths.h"

using namespace testhooks;

namespace {

using Log = std::vector<std::string>;

// A painted control that writes down what reaches it.
class LogControl : public TCustomControl {
  PELORIN_CLASS(LogControl, TCustomControl)
 public:
  // Every event is logged as tag:event into the shared vector; the 50x20 size set here is the area
  // the tests click into.
  LogControl(TComponent* owner, Log* log, const std::string& tag) : TCustomControl(owner), log_(log), tag_(tag) {
    TabStop = true;
    SetBounds(0, 0, 50, 20);
  }
  // Returned for WM_GETDLGCODE; tests add DLGC_WANTALLKEYS to make the control keep Enter.
  LRESULT DlgCode = DLGC_WANTARROWS | DLGC_WANTCHARS;
  // When set, KeyDown zeroes the key before the base call, which the tests expect to suppress the
  // KeyPress that would follow.
  bool ZeroKeyDown = false;
  void WndProc(TMessage& m) override {
    switch (m.Msg) {
      // WM_GETDLGCODE returns without the base handler, so DlgCode is the whole answer; the other
      // logged messages fall through to it.
      case WM_GETDLGCODE: m.Result = DlgCode; return;
      case WM_SETFOCUS: Add("setfocus"); break;
      case WM_KILLFOCUS: Add("killfocus"); break;
      case CM_MOUSEENTER: Add("enter-mouse"); break;
      case CM_MOUSELEAVE: Add("leave-mouse"); break;
      default: break;
    }
    TCustomControl::WndProc(m);
  }
  void Click() override { Add("click"); TCustomControl::Click(); }
  void DblClick() override { Add("dblclick"); TCustomControl::DblClick(); }
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
    Add(std::string("down") + ((s & ssDouble) ? "+double" : "") + " " + std::to_string(x) + "," + std::to_string(y));
    TCustomControl::MouseDown(b, s, x, y);
  }
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override { Add("up"); TCustomControl::MouseUp(b, s, x, y); }
  void KeyDown(uint16_t& k, TShiftState s) override {
    Add("keydown " + std::to_string(k));
    if (ZeroKeyDown) k = 0;
    TCustomControl::KeyDown(k, s);
  }
  void KeyPress(char& c) override { Add("keypress " + std::to_string(static_cast<unsigned char>(c))); TCustomControl::KeyPress(c); }
  void KeyUp(uint16_t& k, TShiftState s) override { Add("keyup " + std::to_string(k)); TCustomControl::KeyUp(k, s); }
  void DoEnter() override { Add("OnEnter"); TCustomControl::DoEnter(); }
  void DoExit() override { Add("OnExit"); TCustomControl::DoExit(); }
  // Prefixing the tag lets one log hold several controls' events in their true order.
  void Add(const std::string& s) { log_->push_back(tag_ + ":" + s); }

 private:
  Log* log_;
  std::string tag_;
};

// Each test gets a fresh 300x200 dialog form and an empty log.
struct FormFixture : ::testing::Test {
  TForm* form = nullptr;
  Log log;
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBorderStyle(bsDialog);
    form->SetClientSize(300, 200);
  }
  void TearDown() override {
    delete form;
    // Modal answers a test left unused are cleared, so they cannot answer the next test's boxes.
    ClearModalHooks();
  }
  // Controls keep the 50x20 size from their constructor and only their position is set; the parent
  // may be a container, but the owner is always the form, which TearDown deletes.
  LogControl* Add(const std::string& tag, TWinControl* parent, int x, int y) {
    auto* c = new LogControl(form, &log, tag);
    c->SetParent(parent);
    c->SetLeft(x);
    c->SetTop(y);
    return c;
  }
};

TEST_F(FormFixture, ClickAndDoubleClickArriveInClassLibraryOrder) {
  auto* c = Add("c", form, 10, 10);
  form->Show();
  log.clear();
  Click(c, 5, 6);
  // The move onto the control comes first, then the press; Click is logged before MouseUp is
  // called.
  EXPECT_EQ(log, (Log{"c:enter-mouse", "c:down 5,6", "c:click", "c:up"}));
  log.clear();
  DblClick(c, 5, 6);
  // Second press arrives as a double click: DblClick, then the press with ssDouble; no Click.
  EXPECT_EQ(log, (Log{"c:down 5,6", "c:click", "c:up", "c:dblclick", "c:down+double 5,6", "c:up"}));
}

TEST_F(FormFixture, ScriptedClicksDoNotDependOnTheClock) {
  auto* c = Add("c", form, 10, 10);
  form->Show();
  // Two clicks straight after each other stay two clicks.
  Click(c, 5, 6);
  Click(c, 5, 6);
  EXPECT_EQ(std::count(log.begin(), log.end(), "c:click"), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "c:dblclick"), 0);
  // A double click stays one when the first click's work takes longer than the double-click time.
  UseFakeClock(true);
  // The fake clock jumps 1000 inside the first click's handler, past any double-click time, yet
  // the log must match the double click seen in the previous test.
  c->OnClick = [](TObject*) { AdvanceFakeClock(1000); };
  log.clear();
  DblClick(c, 5, 6);
  // Restored right after the scripted double click, so the checks and later code run on the real
  // clock.
  UseFakeClock(false);
  EXPECT_EQ(log, (Log{"c:down 5,6", "c:click", "c:up", "c:dblclick", "c:down+double 5,6", "c:up"}));
}

TEST_F(FormFixture, ControlsWithoutDoubleClicksGetTwoPlainClicks) {
  auto* c = Add("c", form, 10, 10);
  // Clearing csDoubleClicks makes the second press of a double click an ordinary press.
  c->ControlStyle &= ~csDoubleClicks;
  form->Show();
  DblClick(c, 1, 1);
  int clicks = static_cast<int>(std::count(log.begin(), log.end(), "c:click"));
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "c:dblclick"), 0);
}

TEST_F(FormFixture, ReleaseOutsideGivesNoClickAndCaptureHoldsThePress) {
  auto* a = Add("a", form, 0, 0);
  auto* b = Add("b", form, 100, 0);
  form->Show();
  // The press captures the mouse for a.
  MouseDown(a, 5, 5);
  EXPECT_TRUE(a->MouseCapture());
  log.clear();
  // Released over b: the captured control gets the release, outside its client area.
  MouseUp(b, 5, 5);
  // b logs nothing, and no click follows, because the release point, form 105,5, lies outside a's
  // 0..50 by 0..20 area.
  EXPECT_EQ(log, (Log{"a:up"}));
  EXPECT_FALSE(a->MouseCapture());
}

// The windowed LogControl sees CM_MOUSEENTER and CM_MOUSELEAVE messages; the windowless label
// reports through its OnMouseEnter and OnMouseLeave events.
TEST_F(FormFixture, MouseEnterAndLeaveForWindowedAndWindowlessControls) {
  auto* c = Add("c", form, 0, 0);
  auto* lbl = new TLabel(form);
  lbl->SetParent(form);
  lbl->SetBounds(100, 100, 40, 15);
  std::vector<std::string> seen;
  lbl->OnMouseEnter = [&](TObject*) { seen.push_back("label enter"); };
  lbl->OnMouseLeave = [&](TObject*) { seen.push_back("label leave"); };
  form->Show();
  log.clear();
  MouseMove(c, 1, 1);
  MouseMove(lbl, 2, 2);
  MouseMove(form, 250, 150);
  // Moving to the label makes c leave; moving to 250,150, outside the label's 100..140 by
  // 100..115, makes the label leave.
  EXPECT_EQ(log, (Log{"c:enter-mouse", "c:leave-mouse"}));
  EXPECT_EQ(seen, (std::vector<std::string>{"label enter", "label leave"}));
}

TEST_F(FormFixture, FocusMovesWithKillSetExitEnterAndFocusChangedBroadcast) {
  auto* group = new TGroupBox(form);
  group->SetParent(form);
  group->SetBounds(0, 50, 200, 100);
  std::vector<std::string> groupEvents;
  group->OnEnter = [&](TObject*) { groupEvents.push_back("group enter"); };
  group->OnExit = [&](TObject*) { groupEvents.push_back("group exit"); };
  auto* a = Add("a", form, 0, 0);
  auto* b = Add("b", group, 10, 20);
  auto* btn = new TButton(form);
  btn->SetParent(form);
  btn->SetBounds(220, 10, 70, 25);
  std::vector<TWinControl*> focusChanged;
  form->Show();
  a->SetFocus();
  log.clear();
  groupEvents.clear();
  b->SetFocus();
  // The window messages come first, kill on the old control and then set on the new, and only
  // after both come the OnExit and OnEnter events.
  EXPECT_EQ(log, (Log{"a:killfocus", "b:setfocus", "a:OnExit", "b:OnEnter"}));
  // a sits directly on the form, so only the group's enter fires as the focus moves into it.
  EXPECT_EQ(groupEvents, (std::vector<std::string>{"group enter"}));
  EXPECT_TRUE(b->Focused());
  EXPECT_EQ(form->ActiveControl(), b);
  EXPECT_EQ(Screen()->ActiveControl(), b);
  // Hiding the focused control's container takes the focus away.
  group->Hide();
  // Once its container is hidden, b cannot take the focus, and SetFocus is expected to throw
  // EInvalidOperation.
  EXPECT_FALSE(b->Focused());
  EXPECT_THROW(b->SetFocus(), EInvalidOperation);
}

TEST_F(FormFixture, KeyDownZeroingTheKeySuppressesTheKeyPress) {
  auto* c = Add("c", form, 0, 0);
  form->Show();
  c->SetFocus();
  log.clear();
  SendKey(c, 'A');
  // Without Shift the virtual key 65 yields the character 97; the key-up is logged with the same
  // key.
  EXPECT_EQ(log, (Log{"c:keydown 65", "c:keypress 97", "c:keyup 65"}));
  log.clear();
  c->ZeroKeyDown = true;
  SendKey(c, 'A', ssShift);
  // Zeroing the key in KeyDown removes the KeyPress, yet the KeyUp still arrives.
  EXPECT_EQ(log, (Log{"c:keydown 65", "c:keyup 65"}));
}

TEST_F(FormFixture, CharactersOfKeysAreWindows1252) {
  auto* c = Add("c", form, 0, 0);
  form->Show();
  // ch is the expected KeyPress character, or -1 where no character may follow.
  struct Case { uint16_t vk; TShiftState shift; int ch; };
  // Ctrl with a letter is expected to give the letter's place in the alphabet: 'C' gives 3 and 'Z'
  // gives 26.
  const Case cases[] = {
      {'A', 0, 'a'}, {'A', ssShift, 'A'}, {'C', ssCtrl, 3}, {'Z', ssCtrl, 26}, {'3', ssShift, 0xA7},
      {VK_BACK, 0, 8}, {VK_SPACE, 0, ' '}, {VK_NUMPAD7, 0, '7'}, {VK_SUBTRACT, 0, '-'}, {VK_F5, 0, -1},
  };
  for (const Case& k : cases) {
    log.clear();
    SendKey(c, k.vk, k.shift);
    std::string press = k.ch < 0 ? "" : "c:keypress " + std::to_string(k.ch);
    bool found = std::find(log.begin(), log.end(), press) != log.end();
    // For a key with no character the log must hold exactly the key-down and the key-up.
    if (k.ch < 0) EXPECT_EQ(log.size(), 2u) << "vk " << k.vk;
    else EXPECT_TRUE(found) << "vk " << k.vk;
  }
}

TEST_F(FormFixture, KeyPreviewLetsTheFormSeeAndEatKeysFirst) {
  auto* c = Add("c", form, 0, 0);
  // With KeyPreview the form's handlers run before the focused control's, for both the key-down
  // and the character.
  form->KeyPreview = true;
  form->OnKeyDown = [&](TObject*, uint16_t& k, TShiftState) {
    log.push_back("form:keydown " + std::to_string(k));
    // A key the form zeroes stops there: F2 never reaches the control.
    if (k == VK_F2) k = 0;
  };
  form->OnKeyPress = [&](TObject*, char& ch) { log.push_back("form:keypress " + std::to_string(ch)); };
  form->Show();
  c->SetFocus();
  log.clear();
  SendKey(c, 'X');
  EXPECT_EQ(log, (Log{"form:keydown 88", "c:keydown 88", "form:keypress 120", "c:keypress 120", "c:keyup 88"}));
  log.clear();
  // Only the press is sent, so no key-up appears in the log.
  SendKeyDown(c, VK_F2);
  EXPECT_EQ(log, (Log{"form:keydown 113"}));
}

// Adds an OK button, default with mrOk, and a Cancel button, marked Cancel with mrCancel; each
// counts its clicks, and their captions give them the accelerators O and A.
struct DialogFixture : FormFixture {
  TButton* ok = nullptr;
  TButton* cancel = nullptr;
  int okClicks = 0, cancelClicks = 0;
  void SetUp() override {
    FormFixture::SetUp();
    ok = new TButton(form);
    ok->SetName("OkBtn");
    ok->SetParent(form);
    ok->SetCaption("&Ok");
    ok->SetBounds(120, 160, 75, 25);
    ok->SetDefault(true);
    ok->ModalResult = mrOk;
    ok->OnClick = [this](TObject*) { ++okClicks; };
    cancel = new TButton(form);
    cancel->SetName("CancelBtn");
    cancel->SetParent(form);
    cancel->SetCaption("&Abbruch");
    cancel->SetBounds(200, 160, 75, 25);
    cancel->Cancel = true;
    cancel->ModalResult = mrCancel;
    cancel->OnClick = [this](TObject*) { ++cancelClicks; };
  }
};

TEST_F(DialogFixture, EnterPressesTheDefaultButtonEscTheCancelButton) {
  auto* c = Add("c", form, 0, 0);
  form->Show();
  c->SetFocus();
  log.clear();
  // The focused control wants only arrows and characters, so Enter goes to the default button.
  SendKey(c, VK_RETURN);
  EXPECT_EQ(okClicks, 1);
  EXPECT_EQ(form->ModalResult(), mrOk);
  // The control never saw the key-down or the character; only the release.
  EXPECT_EQ(log, (Log{"c:keyup 13"}));
  SendKey(c, VK_ESCAPE);
  EXPECT_EQ(cancelClicks, 1);
  EXPECT_EQ(form->ModalResult(), mrCancel);
  // With Shift held neither button acts; the control gets the key.
  log.clear();
  SendKey(c, VK_RETURN, ssShift);
  EXPECT_EQ(okClicks, 1);
  // Only the first entry is checked: with Shift held, the key-down reaches the control.
  EXPECT_EQ(log.front(), "c:keydown 13");
}

TEST_F(DialogFixture, AControlThatWantsEnterKeepsIt) {
  auto* c = Add("c", form, 0, 0);
  // DLGC_WANTALLKEYS on top of the default code makes the control keep Enter, so the default
  // button is not clicked.
  c->DlgCode |= DLGC_WANTALLKEYS;
  form->Show();
  c->SetFocus();
  log.clear();
  SendKey(c, VK_RETURN);
  EXPECT_EQ(okClicks, 0);
  EXPECT_EQ(log, (Log{"c:keydown 13", "c:keypress 13", "c:keyup 13"}));
}

TEST_F(DialogFixture, EnterOnAFocusedButtonPressesThatButton) {
  form->Show();
  cancel->SetFocus();
  // While another button has the focus, the default button is not drawn as default.
  EXPECT_FALSE(ok->DrawnAsDefault());
  // The key is sent to the form; the focused Cancel button takes it, not the default button.
  SendKey(form, VK_RETURN);
  EXPECT_EQ(cancelClicks, 1);
  EXPECT_EQ(okClicks, 0);
}

TEST_F(DialogFixture, AltLetterAcceleratorAndLabelFocusControl) {
  auto* edit = new TEdit(form);
  edit->SetParent(form);
  edit->SetBounds(80, 10, 100, 21);
  auto* lbl = new TLabel(form);
  lbl->SetParent(form);
  lbl->SetCaption("&Name:");
  lbl->SetFocusControl(edit);
  auto* c = Add("c", form, 0, 100);
  form->Show();
  c->SetFocus();
  // Alt+A matches the '&Abbruch' caption and clicks Cancel; Alt+N matches the label and focuses
  // its FocusControl.
  SendKey(c, 'A', ssAlt);
  EXPECT_EQ(cancelClicks, 1);
  SendKey(c, 'N', ssAlt);
  EXPECT_TRUE(edit->Focused());
  // A button with the focus does not want characters: a plain letter is its accelerator.
  ok->SetFocus();
  // The focused button does not want characters, so 'A' alone acts as the Cancel accelerator.
  SendKey(ok, 'A');
  EXPECT_EQ(cancelClicks, 2);
}

TEST_F(FormFixture, TabOrderRunsAcrossAPanelInsideAGroup) {
  auto* a = Add("a", form, 0, 0);
  auto* group = new TGroupBox(form);
  group->SetParent(form);
  group->SetBounds(0, 30, 250, 120);
  auto* g1 = Add("g1", group, 10, 20);
  auto* panel = new TPanel(form);
  panel->SetParent(group);
  panel->SetBounds(10, 50, 200, 60);
  auto* p1 = Add("p1", panel, 5, 5);
  auto* p2 = Add("p2", panel, 60, 5);
  auto* last = Add("last", form, 260, 0);
  // Tab order 0 moves p2 ahead of p1 inside the panel only; elsewhere the order follows creation.
  p2->SetTabOrder(0);  // p2 before p1 inside the panel
  auto* skipped = Add("skip", form, 260, 40);
  // TabStop false keeps this control out of the sequence.
  skipped->TabStop = false;
  (void)skipped;
  form->Show();
  EXPECT_TRUE(a->Focused()) << "first in tab order gets the focus on show";
  std::vector<TWinControl*> order;
  // Six Tab presses record the focused control before each one: five stops and then the wrap back
  // to a; the group and the panel themselves are never visited.
  for (int i = 0; i < 6; ++i) {
    order.push_back(Screen()->ActiveControl());
    SendKey(Screen()->ActiveControl(), VK_TAB);
  }
  EXPECT_EQ(order, (std::vector<TWinControl*>{a, g1, p2, p1, last, a}));
  a->SetFocus();
  // Shift+Tab from the first stop wraps to the last one.
  SendKey(a, VK_TAB, ssShift);
  EXPECT_TRUE(last->Focused());
}

TEST_F(FormFixture, ArrowKeysMoveFocusWhenTheControlDoesNotWantThem) {
  auto* r1 = new TRadioButton(form);
  r1->SetParent(form);
  auto* r2 = new TRadioButton(form);
  r2->SetParent(form);
  r2->SetTop(20);
  form->Show();
  r1->SetFocus();
  // Radio buttons do not claim arrows, so VK_DOWN moves the focus to the next control.
  SendKey(r1, VK_DOWN);
  EXPECT_TRUE(r2->Focused());
}

TEST_F(FormFixture, MenuShortCutsAreDispatchedByTheFormAndChangeAtRunTime) {
  auto* menu = new TMainMenu(form);
  auto* item = new TMenuItem(menu);
  item->SetCaption("&Speichern");
  int clicks = 0;
  item->OnClick = [&](TObject*) { ++clicks; };
  item->ShortCut = ShortCut('S', ssCtrl);
  menu->Items()->Add(item);
  form->SetMenu(menu);
  auto* c = Add("c", form, 0, 0);
  form->Show();
  c->SetFocus();
  log.clear();
  SendKey(c, 'S', ssCtrl);
  EXPECT_EQ(clicks, 1);
  // The form consumes the shortcut, so the control sees only the release of 'S' (83).
  EXPECT_EQ(log, (Log{"c:keyup 83"}));
  // Changing the property at run time is enough: Ctrl+S no longer fires and F2 does, so the count
  // goes from 1 to 2.
  item->ShortCut = ShortCut(VK_F2, 0);
  SendKey(c, 'S', ssCtrl);
  SendKey(c, VK_F2);
  EXPECT_EQ(clicks, 2);
  // The text forms use German key names: Strg for Ctrl, Umsch for Shift, Entf for Delete.
  EXPECT_EQ(ShortCutToText(ShortCut('S', ssCtrl)), "Strg+S");
  EXPECT_EQ(TextToShortCut("Umsch+Entf"), ShortCut(VK_DELETE, ssShift));
}

TEST_F(FormFixture, WheelGoesToTheControlAndUpToParentsUntilHandled) {
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  auto* c = Add("c", panel, 0, 0);
  int panelDelta = 0;
  // Setting handled stops the wheel at the panel; c does not handle it, so the -120 is passed up
  // to its parent.
  panel->OnMouseWheel = [&](TObject*, TShiftState, int d, TPoint, bool& handled) {
    panelDelta += d;
    handled = true;
  };
  form->Show();
  Wheel(c, -120);
  EXPECT_EQ(panelDelta, -120);
}

TEST_F(FormFixture, RightClickShowsThePopupMenuThroughTheHook) {
  auto* c = Add("c", form, 0, 0);
  auto* popup = new TPopupMenu(form);
  auto* item = new TMenuItem(popup);
  item->SetCaption("&Kopieren");
  int clicks = 0;
  item->OnClick = [&](TObject*) { ++clicks; };
  popup->Items()->Add(item);
  c->SetPopupMenu(popup);
  form->Show();
  // The hook picks the item by its caption without the '&', once the right click opens the popup.
  PushModalAnswer(ChooseMenuItem("Kopieren"));
  Click(c, 3, 3, mbRight);
  EXPECT_EQ(clicks, 1);
  // PopupComponent records the control the popup was opened from.
  EXPECT_EQ(popup->PopupComponent, c);
  delete popup;  // the control forgets it
  EXPECT_EQ(c->PopupMenu(), nullptr);
}

// A panel that reads dropped names the way the system's code does.
class DropPanel : public TPanel {
  PELORIN_CLASS(DropPanel, TPanel)
 public:
  using TPanel::TPanel;
  std::vector<AnsiString> got;
  TPoint where{};
  // Reads the drop the Win32 way: index 0xFFFFFFFF asks DragQueryFileA for the count, each name
  // goes through a 260-byte buffer, the drop point is read, and DragFinish releases the handle;
  // the message is not passed to the base handler.
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_DROPFILES) {
      auto drop = reinterpret_cast<HDROP>(m.WParam);
      unsigned n = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
      for (unsigned i = 0; i < n; ++i) {
        char buf[260];
        DragQueryFileA(drop, i, buf, sizeof buf);
        got.push_back(buf);
      }
      DragQueryPoint(drop, &where);
      DragFinish(drop);
      return;
    }
    TPanel::WndProc(m);
  }
};

TEST_F(FormFixture, DroppedFilesReachTheNearestWindowThatAcceptsThem) {
  // inner does not accept files, so a drop on it goes to the nearest ancestor registered with
  // DragAcceptFiles, with the point turned into that window's coordinates: inner at 30,10 plus 4,5
  // gives 34,15.
  auto* dp = new DropPanel(form);
  dp->SetParent(form);
  dp->SetBounds(0, 120, 200, 60);
  auto* inner = Add("inner", dp, 30, 10);
  // With no window registered, DropFiles returns false.
  EXPECT_FALSE(DropFiles(inner, {"Q:\\A.TXT"})) << "nobody accepts files yet";
  DragAcceptFiles(dp->Handle(), true);
  EXPECT_TRUE(DropFiles(inner, {"Q:\\FOTOS\\A.JPG", A("Q:\\Größe.txt")}, 4, 5));
  EXPECT_EQ(dp->got, (std::vector<AnsiString>{"Q:\\FOTOS\\A.JPG", A("Q:\\Größe.txt")}));
  EXPECT_EQ(dp->where, (TPoint{34, 15}));
  // Revoking acceptance makes the next drop fail again.
  DragAcceptFiles(dp->Handle(), false);
  EXPECT_FALSE(DropFiles(inner, {"Q:\\B"}));
}

// The file URI of a host path, as a file manager writes it: bytes outside the unreserved set
// percent-escaped.
std::string FileUri(const std::string& path) {
  // Each byte outside letters, digits and '/', '-', '.', '_', '~' becomes %XX from its high and
  // low nibble: a space, 0x20, gives %20, and a multi-byte UTF-8 character is escaped one byte at
  // a time.
  std::string uri = "file://";
  const char* hex = "0123456789ABCDEF";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

// A file manager drops a text/uri-list on the host window: local files and folders arrive as
// Windows-form names (percent escapes decoded), other URIs are left out.
TEST_F(FormFixture, HostDropOfUrisGivesTheLocalPaths) {
  // The folder name holds a space, so its URI needs an escape, which the assertion below checks.
  const std::string dir = std::string(std::getenv("HOME")) + "/Mein Ordner";
  std::filesystem::create_directories(dir);
  auto* dp = new DropPanel(form);
  dp->SetParent(form);
  dp->SetBounds(0, 120, 200, 60);
  DragAcceptFiles(dp->Handle(), true);
  form->SetCaption("Ablage");
  form->Show();
  const std::vector<THostWindow> windows = HostWindows();
  const THostWindow* host = nullptr;
  // Looks for the visible host window with the form's caption; if several match, the last one
  // wins.
  for (const THostWindow& w : windows)
    if (w.Visible && w.Title == W("Ablage")) host = &w;
  ASSERT_NE(nullptr, host);
  EXPECT_EQ(host->Form, form);
  const std::vector<std::string> uris = {FileUri(dir), "sftp://server/daten/a.txt"};
  ASSERT_NE(uris[0].find("Mein%20Ordner"), std::string::npos);
  // The host point is in window coordinates: the gap between the window height and the client
  // height is added to client y 130, which lies inside the panel's 120..180.
  const TPoint at{10, 130 + (host->Height - form->ClientHeight())};
  const THostDropResult r = HostDropUris(form, uris, at);
  EXPECT_TRUE(r.EnterAccepted);
  EXPECT_TRUE(r.DropAccepted);
  // Only the local folder arrives, converted by WinPath; the sftp URI is left out.
  EXPECT_EQ(dp->got, (std::vector<AnsiString>{WinPath(dir)}));
}

// A file manager's drag is answered as a copy (or a link where no copy is offered), so the
// file manager never deletes what it thinks was moved; and only over a control that takes
// files: elsewhere on the window the drag is refused and nothing is dropped.
TEST_F(FormFixture, HostDragIsAnsweredAsCopyAndOnlyOverAControlThatTakesFiles) {
  const std::string file = std::string(std::getenv("HOME")) + "/Größe.txt";
  std::ofstream(file) << "x";
  auto* dp = new DropPanel(form);
  dp->SetParent(form);
  dp->SetBounds(0, 120, 200, 60);
  DragAcceptFiles(dp->Handle(), true);
  auto* field = Add("field", form, 10, 10);  // a control that does not take files
  field->SetBounds(10, 10, 80, 20);
  form->SetCaption("Ablage");
  form->Show();
  // top is the height above the client area; it is added to each client point below to give host
  // window coordinates.
  const int top = HostWindowOf(form).Height - form->ClientHeight();
  const TPoint onPanel{10, 130 + top}, onField{field->Left() + 2, field->Top() + 2 + top}, onForm{300, 60 + top};
  struct Case {
    const char* what;
    THostDragOffer offer;
    TPoint at;
    THostDropAction answer;  // hdaNone: refused
  };
  // The expected answers: copy whenever it is offered, whatever was proposed; a link when only
  // move and link are offered; a refusal when only move is offered or when the point is not over
  // the panel.
  const Case cases[] = {
      {"move proposed (Shift)", {hdaCopy | hdaMove | hdaLink, hdaMove}, onPanel, hdaCopy},
      {"copy proposed", {hdaCopy | hdaMove | hdaLink, hdaCopy}, onPanel, hdaCopy},
      {"link proposed", {hdaCopy | hdaMove | hdaLink, hdaLink}, onPanel, hdaCopy},
      {"move or link only", {hdaMove | hdaLink, hdaMove}, onPanel, hdaLink},
      {"move only", {hdaMove, hdaMove}, onPanel, hdaNone},
      {"over a plain control", {hdaCopy | hdaMove | hdaLink, hdaCopy}, onField, hdaNone},
      {"over the bare form", {hdaCopy | hdaMove | hdaLink, hdaMove}, onForm, hdaNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dp->got.clear();
    // Each case passes its own offer; the hover answer and the drop answer must both match the
    // case, and the file arrives only when accepted.
    const THostDropResult r = HostDropUris(form, {FileUri(file)}, c.at, c.offer);
    EXPECT_EQ(r.MoveAccepted, c.answer != hdaNone);
    EXPECT_EQ(r.MoveAction, c.answer);
    EXPECT_EQ(r.DropAccepted, c.answer != hdaNone);
    EXPECT_EQ(r.DropAction, c.answer);
    EXPECT_EQ(dp->got, c.answer != hdaNone ? std::vector<AnsiString>{WinPath(file)} : std::vector<AnsiString>{});
  }
}

TEST(Menus, PopupItemsAreMeasuredAndDrawnByTheirOwnHandlers) {
  TComponent owner(nullptr);
  auto* popup = new TPopupMenu(&owner);
  auto* own = new TMenuItem(popup);
  own->SetCaption("Eigen");
  // The measure handler fixes the item at 120x30; the bitmap is expected to be at least 124 wide.
  own->OnMeasureItem = [](TObject*, TCanvas*, int& w, int& h) {
    w = 120;
    h = 30;
  };
  std::vector<TOwnerDrawState> states;
  own->OnAdvancedDrawItem = [&](TObject*, TCanvas* c, TRect r, TOwnerDrawState st) {
    states.push_back(st);
    // Selected draws red and otherwise green, so one pixel tells whether the item was drawn hot.
    c->Brush()->SetColor((st & odSelected) ? clRed : clGreen);
    c->FillRect(r);
  };
  auto* line = new TMenuItem(popup);
  line->SetCaption("-");
  auto* plain = new TMenuItem(popup);
  plain->SetCaption("&Normal");
  plain->Enabled = false;
  popup->Items()->Add(own);
  popup->Items()->Add(line);
  popup->Items()->Add(plain);
  // Index 0 renders the owner-drawn item as the hot one; the -1 below renders none hot.
  auto bmp = RenderPopupMenu(popup, 0);
  EXPECT_GE(bmp->Width(), 124);
  EXPECT_EQ(bmp->Canvas()->Pixels(10, 10), clRed);  // hot item, drawn by its handler
  ASSERT_FALSE(states.empty());
  EXPECT_TRUE(states.back() & odSelected);
  bmp = RenderPopupMenu(popup, -1);
  EXPECT_EQ(bmp->Canvas()->Pixels(10, 10), clGreen);
  // Offscreen without a script nothing is chosen and nothing blocks.
  int clicks = 0;
  own->OnClick = [&](TObject*) { ++clicks; };
  popup->Popup(10, 10);
  EXPECT_EQ(clicks, 0);
}

TEST_F(FormFixture, MainMenuBarTakesClientRoomAndOpensByAccelerator) {
  int clientH = form->ClientHeight(), h = form->Height();
  auto* menu = new TMainMenu(form);
  auto* file = new TMenuItem(menu);
  file->SetCaption("&Datei");
  menu->Items()->Add(file);
  auto* open = new TMenuItem(menu);
  open->SetCaption(A("&Öffnen"));
  int opened = 0;
  open->OnClick = [&](TObject*) { ++opened; };
  file->Add(open);
  form->SetMenu(menu);
  // Setting the menu keeps the outer height and takes 19 pixels of client height for the bar.
  EXPECT_EQ(form->Height(), h);
  EXPECT_EQ(form->ClientHeight(), clientH - 19);
  auto* c = Add("c", form, 0, 0);
  form->Show();
  c->SetFocus();
  TMenuItem* shownRoot = nullptr;
  PushModalAnswer([&](TModalRequest& r) {
    shownRoot = r.Root;
    // Records which root the menu opened, then chooses the Öffnen item inside it.
    return ChooseMenuItem(A("Öffnen"))(r);
  });
  // Alt+D matches '&Datei' and opens that title, whose item the hook then chooses.
  SendKey(c, 'D', ssAlt);
  EXPECT_EQ(shownRoot, file);
  EXPECT_EQ(opened, 1);
}

// A tapped Alt selects the bar, so the next letter opens its title; Alt held through a press, a
// release, a wheel turn or a drag was no tap: the letter reaches the control.
TEST_F(FormFixture, AltHeldThroughThePointerSelectsNoBar) {
  auto* menu = new TMainMenu(form);
  auto* file = new TMenuItem(menu);
  file->SetCaption("&Datei");
  menu->Items()->Add(file);
  auto* open = new TMenuItem(menu);
  open->SetCaption("&Neu");
  file->Add(open);
  form->SetMenu(menu);
  auto* c = Add("c", form, 10, 10);
  form->Show();
  c->SetFocus();
  struct Case {
    const char* name;
    std::function<void()> between;
    bool bar;
  };
  const Case cases[] = {
      {"tapped", [] {}, true},
      {"press", [&] { HostMouseEvent(c, hmaPress, 5, 5); }, false},
      {"release", [&] { HostMouseEvent(c, hmaRelease, 5, 5); }, false},
      {"click", [&] { HostMouseEvent(c, hmaPress, 5, 5); HostMouseEvent(c, hmaRelease, 5, 5); }, false},
      {"wheel", [&] { HostWheel(c, 5, 5, 0, -120); }, false},
      {"drag", [&] { HostMouseEvent(form, hmaPress, 200, 150); HostMouseEvent(form, hmaMove, 230, 160); }, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A release first ends any press a previous case left behind, since the drag case leaves the
    // button down.
    HostMouseEvent(form, hmaRelease, 200, 150);
    log.clear();
    TMenuItem* shown = nullptr;
    // The answer records which root was opened and cancels; if no menu opens, it stays unused and
    // is cleared below.
    PushModalAnswer([&](TModalRequest& r) {
      shown = r.Root;
      return mrCancel;
    });
    // Alt goes down, the case's pointer action runs, Alt comes up, and then 'D' arrives with the
    // text d.
    HostKeyEvent(form, hkAlt, hmAlt, u"", hkaPress);
    k.between();
    HostKeyEvent(form, hkAlt, hmNone, u"", hkaRelease);
    HostKeyEvent(form, 'D', hmNone, u"d");
    EXPECT_EQ(shown, k.bar ? file : nullptr);
    // Keypress 100 is the 'd' reaching the control, expected exactly when the bar was not
    // selected.
    const bool typed = std::find(log.begin(), log.end(), "c:keypress 100") != log.end();
    EXPECT_EQ(typed, !k.bar);
    ClearModalHooks();
    // The bar leaves its keyboard mode.
    HostKeyEvent(form, hkEscape, hmNone, u"");
  }
}

}  // namespace
