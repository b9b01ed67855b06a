/*
 * Routes keyboard, mouse, wheel and dropped-file input to controls as class-library messages, and
 * runs message boxes and other modal requests through a scriptable hook, with test entry points
 * that drive the same paths. Key input goes through DispatchKeyDown, which tries menu short-cuts,
 * dialog keys and the form's key preview before the target's own WndProc and, last, the typed
 * characters. Mouse input is hit-tested in DispatchMouseNow or DispatchMouseTo and turned into
 * messages in Deliver. Guard objects watch controls across each message, so a handler that frees
 * its control ends the dispatch. File-level state lives across calls: the last press for
 * double-click matching, the press kind, the held-back release of a press in work, the modal
 * answer queue and log, the forms awaiting their free and a beep counter.
 */
#include "platform/gui/Dispatch.h"

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <utility>
#include <cstring>

#include "platform/gui/LayerInternal.h"
#include "platform/gui/Menus.h"
#include "platform/gui/QtApp.h"
#include "platform/gui/QtCanvasBridge.h"
#include "platform/gui/QtHost.h"

namespace {

// Watches a component: Alive() turns false once it is freed.
class Guard : public TComponent {
 public:
  // Registers for free notification so Notification hears when c is destroyed; a null component
  // leaves the guard never alive.
  explicit Guard(TComponent* c) : TComponent(nullptr), c_(c) {
    if (c_) FreeNotification(c_);
  }
  // Undoes the constructor's registration only while the component lives; once it was freed c_ is
  // null and nothing is removed.
  ~Guard() override {
    if (c_) RemoveFreeNotification(c_);
  }
  bool Alive() const { return c_ != nullptr; }

 protected:
  // Runs on opRemove as the watched component is freed; clearing c_ makes Alive false and lets the
  // destructor skip unregistering.
  void Notification(TComponent* comp, TOperation op) override {
    if (op == opRemove && comp == c_) c_ = nullptr;
    TComponent::Notification(comp, op);
  }

 private:
  TComponent* c_;
};

// The control itself when it is a form, else its parent form; nullptr for a null control.
TCustomForm* FormOf(TControl* c) {
  if (!c) return nullptr;
  if (auto* f = As<TCustomForm>(c)) return f;
  return GetParentForm(c);
}

// Shift and button state as MK_* flags for a mouse message's wParam; Alt has no flag and is
// dropped.
WPARAM MouseKeys(TShiftState s) {
  WPARAM w = 0;
  if (s & ssShift) w |= MK_SHIFT;
  if (s & ssCtrl) w |= MK_CONTROL;
  if (s & ssLeft) w |= MK_LBUTTON;
  if (s & ssRight) w |= MK_RBUTTON;
  if (s & ssMiddle) w |= MK_MBUTTON;
  return w;
}

// The last press that was not a double click: a later HostDouble press is double only on the same
// target and button within 2 pixels; armed is cleared once a double click uses it.
struct ClickMemory {
  TControl* target = nullptr;
  TMouseButton button = mbLeft;
  TPoint pt{};
  bool armed = false;
} g_lastDown;

// How the next press counts, never judged by when it is handled: a press handled late (after
// busy work, on a slow machine) stays what it was. The host judges a double click by its
// events' own times and its double-click interval (HostDouble: a double click when it hits
// the control of the first press at about its place); the test hooks say it (Double).
enum class PressKind { Single, Double, HostDouble } g_pressKind = PressKind::Single;

// How the press delivered during its life counts; one that reaches no control leaves nothing
// behind for the next press.
struct PressAs {
  // The destructor resets the kind to Single even when no press arrived to use it.
  explicit PressAs(PressKind k) { g_pressKind = k; }
  ~PressAs() { g_pressKind = PressKind::Single; }
  PressAs(const PressAs&) = delete;
  PressAs& operator=(const PressAs&) = delete;
};

// Forms queued by PostRelease and freed by FreeReleased, each at most once.
std::vector<TCustomForm*> g_released;

// One-shot modal answers, used in push order before Handler.
std::deque<TModalHandler>& Queue() {
  static std::deque<TModalHandler> q;
  return q;
}
// The standing modal handler, used whenever Queue is empty.
TModalHandler& Handler() {
  static TModalHandler h;
  return h;
}
// Every message box outcome recorded by RecordModal, read by the test hooks.
std::vector<TModalRecord>& Log() {
  static std::vector<TModalRecord> l;
  return l;
}
// Counts LayerBeep calls, including those that make no sound.
int g_beeps = 0;

}  // namespace

namespace layer {

// Alt alone or with Ctrl gives -1. Ctrl maps letters to control codes, e.g. Ctrl+C gives 'C' - 'A'
// + 1 = 3, Ctrl+Return 10 and Ctrl+Backspace 127, and gives -1 for any other key.
int KeyToChar(uint16_t vk, TShiftState shift) {
  bool sh = shift & ssShift, ctrl = shift & ssCtrl, alt = shift & ssAlt;
  if (alt && !ctrl) return -1;
  if (ctrl && alt) return -1;  // AltGr combinations are typed by the host, not derived here
  if (ctrl) {
    if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 1;
    if (vk == VK_RETURN) return 10;
    if (vk == VK_BACK) return 127;
    return -1;
  }
  // Unshifted letters add 32 for lower case, e.g. 'A' (65) becomes 'a' (97).
  if (vk >= 'A' && vk <= 'Z') return sh ? vk : vk + 32;
  if (vk >= '0' && vk <= '9') {
    if (!sh) return vk;
    // Shifted digits index this table by their offset from '0'; the cast keeps bytes above 127
    // positive.
    static const char shifted[] = "=!\"\xA7$%&/()";
    return static_cast<unsigned char>(shifted[vk - '0']);
  }
  // Numpad digits give '0' to '9' whatever the shift.
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DIVIDE: return '/';
    case VK_DECIMAL: return ',';
    case VK_OEM_PLUS: return sh ? '*' : '+';
    case VK_OEM_MINUS: return sh ? '_' : '-';
    case VK_OEM_COMMA: return sh ? ';' : ',';
    case VK_OEM_PERIOD: return sh ? ':' : '.';
    default: return -1;
  }
}

// Ctrl+C, X, V, A, Z in a text field: the field's, not the menu's.
static bool IsEditingKey(TWinControl* target, uint16_t vk, TShiftState shift) {
  // Exactly Ctrl: Ctrl+Shift or Ctrl+Alt chords are never editing keys.
  if ((shift & (ssShift | ssCtrl | ssAlt)) != ssCtrl) return false;
  if (vk != 'C' && vk != 'X' && vk != 'V' && vk != 'A' && vk != 'Z') return false;
  // A control is a text field by its flag or by answering DLGC_HASSETSEL to WM_GETDLGCODE.
  return target->TextField || (target->Perform(WM_GETDLGCODE) & DLGC_HASSETSEL);
}

// Repeat count 1 in the low bits, the Alt flag, and bit 31 set for a release.
static LPARAM KeyData(TShiftState shift, bool up) {
  LPARAM d = 1;
  if (shift & ssAlt) d |= KF_ALTDOWN_BIT;
  if (up) d |= static_cast<LPARAM>(1u << 31);
  return d;
}

// The character goes first to the form as a dialog character (accelerators) unless the target
// wants characters, and a non-zero result consumes it; then a key-preview form may consume or
// replace it before the target gets WM_CHAR.
void DispatchChar(TWinControl* target, WideChar ch, TShiftState shift) {
  if (!target) return;
  SetKeyboardShift(shift);
  Guard g(target);
  TCustomForm* form = FormOf(target);
  LPARAM kd = KeyData(shift, false);
  // Forms and dialog characters take the 1252 form; the target its own.
  auto ansi = [](WideChar w) { return static_cast<WPARAM>(static_cast<unsigned char>(WideCharToAnsi(w))); };
  if (form && !(target->Perform(WM_GETDLGCODE) & DLGC_WANTCHARS) &&
      form->Perform(CM_DIALOGCHAR, ansi(ch), kd) != 0)
    return;
  // A dialog-character handler may have freed the target.
  if (!g.Alive()) return;
  if (form && form != target && form->KeyPreview) {
    TMessage m{WM_CHAR, ansi(ch), kd, 0};
    form->WndProc(m);
    if (m.Result || !g.Alive()) return;
    // A preview handler that changed WParam replaces the character, converted back from its byte
    // so a UnicodeChars target gets the UTF-16 form.
    if (m.WParam != ansi(ch)) ch = AnsiToWide(AnsiString(1, static_cast<char>(m.WParam)))[0];
  }
  // A UnicodeChars target gets the UTF-16 unit, any other the 1252 byte.
  target->Perform(WM_CHAR, target->UnicodeChars ? static_cast<WPARAM>(ch) : ansi(ch), kd);
}

// Sends each UTF-16 unit as one character and stops once the target is freed; a null target sends
// nothing because its guard is never alive.
void DispatchText(TWinControl* target, const WideString& text, TShiftState shift) {
  Guard g(target);
  for (size_t i = 0; i < text.size() && g.Alive(); ++i) {
    WideChar c = text[i];
    // A high surrogate (0xD800 to 0xDBFF) followed by a low one (0xDC00 to 0xDFFF); a lone
    // surrogate is sent as it is, and a pair goes out unit by unit to UnicodeChars targets.
    bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
    if (pair && !target->UnicodeChars) {
      // One character outside 1252: one "?".
      ++i;
      DispatchChar(target, u'?', shift);
      continue;
    }
    DispatchChar(target, c, shift);
  }
}

// The character an Alt chord names for accelerators: letters and digits by their key, other keys
// by the character the host typed ("&\u00C4ndern", "&+ mehr"), else by the German keyboard.
static char AltAccelChar(uint16_t vk, TShiftState shift, const WideString& typed) {
  // Letters give their lower case, e.g. 'F' gives 'f'.
  if (vk >= 'A' && vk <= 'Z') return static_cast<char>(vk + 32);
  if (vk >= '0' && vk <= '9') return static_cast<char>(vk);
  // Control characters and DEL name no accelerator; a typed character without a 1252 form comes
  // back as '?' and yields 0, while a typed '?' stays.
  if (!typed.empty() && typed[0] > 0x20 && typed[0] != 0x7F) {
    const char c = WideCharToAnsi(typed[0]);
    return c == '?' && typed[0] != u'?' ? 0 : c;
  }
  // Without a typed character, three OEM keys give fixed characters.
  switch (vk) {
    case VK_OEM_7: return '\xE4';
    case VK_OEM_3: return '\xF6';
    case VK_OEM_1: return '\xFC';
    default: break;
  }
  // Otherwise the key's character with Alt taken away, only when it is printable ASCII; 0 means no
  // accelerator.
  const int c = KeyToChar(vk, shift & ~ssAlt);
  return c > 0x20 && c < 0x7F ? static_cast<char>(c) : 0;
}

// Stages in order: menu short-cuts, dialog keys the control does not want, the preview form, the
// target's WndProc, the context-menu and Alt+F4 keys, Alt accelerators, and last the typed
// characters. Each stage may consume the key or free the target, which ends the dispatch.
void DispatchKeyDown(TWinControl* target, uint16_t vk, TShiftState shift, const WideString* typed) {
  if (!target) return;
  WideString derived;
  // Without host text the character comes from KeyToChar; -1 leaves derived empty, so the key
  // types nothing.
  if (!typed) {
    int c = KeyToChar(vk, shift);
    if (c >= 0) derived = AnsiToWide(AnsiString(1, static_cast<char>(c)));
    typed = &derived;
  }
  SetKeyboardShift(shift);
  Guard g(target);
  TCustomForm* form = FormOf(target);
  // A disabled form takes no keys at all.
  if (form && !form->Enabled()) return;
  LPARAM kd = KeyData(shift, false);
  // Alt without Ctrl; Ctrl+Alt counts as AltGr and may type.
  const bool altChord = (shift & ssAlt) && !(shift & ssCtrl);
  if (vk == 0) {
    // A key without a code only types (with Alt, it names an accelerator).
    if (!altChord) DispatchText(target, *typed, shift);
    else if (const char c = AltAccelChar(vk, shift, *typed); c && form &&
             form->Perform(CM_DIALOGCHAR, static_cast<unsigned char>(c), kd) == 0)
      MenuBarAccel(form, c);
    return;
  }
  // Menu short-cuts first, except for editing keys in a text field and keys that type a
  // character with AltGr.
  bool altGrChar = (shift & ssCtrl) && (shift & ssAlt) && !typed->empty() && (*typed)[0] >= 0x20;
  // IsShortCut true means a menu item took the key, and nothing else sees it.
  if (form && !altGrChar && !IsEditingKey(target, vk, shift) && form->IsShortCut(vk, shift)) return;
  if (!g.Alive()) return;
  // Keys the control does not ask for go to the form as dialog keys.
  LRESULT mask = 0;
  // Tab, the arrows and Return, Escape, Execute, Cancel map to the DLGC flag a control returns to
  // keep them; any other key is never a dialog key.
  if (vk == VK_TAB) mask = DLGC_WANTTAB;
  else if (vk >= VK_LEFT && vk <= VK_DOWN) mask = DLGC_WANTARROWS;
  else if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_EXECUTE || vk == VK_CANCEL) mask = DLGC_WANTALLKEYS;
  // The control keeps the key by CM_WANTSPECIALKEY or by its dialog code; only when neither holds
  // and the form handles CM_DIALOGKEY is the key consumed.
  if (mask && form && target->Perform(CM_WANTSPECIALKEY, vk, kd) == 0 &&
      (target->Perform(WM_GETDLGCODE) & mask) == 0 && g.Alive() &&
      form->Perform(CM_DIALOGKEY, vk, kd) != 0)
    return;
  if (!g.Alive()) return;
  // With Alt down, the key goes out as a system key message.
  uint32_t msg = (shift & ssAlt) ? WM_SYSKEYDOWN : WM_KEYDOWN;
  uint16_t key = vk;
  // The preview form may zero WParam to swallow the key or change it; the target then gets the
  // changed key.
  if (form && form != target && form->KeyPreview) {
    TMessage m{msg, key, kd, 0};
    form->WndProc(m);
    key = static_cast<uint16_t>(m.WParam);
    if (key == 0 || !g.Alive()) return;
  }
  TMessage m{msg, key, kd, 0};
  target->WndProc(m);
  // A target that zeroes WParam also stops the context-menu, Alt+F4, accelerator and typing
  // stages.
  if (static_cast<uint16_t>(m.WParam) == 0 || !g.Alive()) return;
  // The menu key and Shift+F10 ask the focused control, not a form that saw them first, for
  // its context menu at the keyboard's point.
  if (const uint16_t left = static_cast<uint16_t>(m.WParam);
      (left == VK_APPS && !(shift & (ssCtrl | ssAlt))) ||
      (left == VK_F10 && (shift & (ssShift | ssCtrl | ssAlt)) == ssShift)) {
    // The lParam (-1, -1) asks for the menu at the keyboard's point rather than the mouse's.
    target->Perform(WM_CONTEXTMENU, 0, MakeLParam(-1, -1));
    return;
  }
  // Alt+F4 closes the window (as the system menu does), without a result of its own.
  if (vk == VK_F4 && (shift & (ssAlt | ssCtrl | ssShift)) == ssAlt) {
    if (form) form->Close();
    return;
  }
  if (altChord) {
    // An Alt chord types nothing; a character key is an accelerator.
    const char c = AltAccelChar(vk, shift, *typed);
    if (form && c) {
      // Controls' accelerators first, then the main menu's.
      if (form->Perform(CM_DIALOGCHAR, static_cast<unsigned char>(c), kd) == 0) MenuBarAccel(form, c);
    }
    return;
  }
  // Plain and Ctrl keys type what the host gave or KeyToChar derived, so a derived Ctrl letter
  // sends its control code.
  DispatchText(target, *typed, shift);
}

// Key-up goes through the key preview and the target only, with no short-cut or dialog routing;
// past the null check every path resets the keyboard shift to none at its end.
void DispatchKeyUp(TWinControl* target, uint16_t vk, TShiftState shift) {
  if (!target) return;
  SetKeyboardShift(shift);
  Guard g(target);
  TCustomForm* form = FormOf(target);
  LPARAM kd = KeyData(shift, true);
  uint32_t msg = (shift & ssAlt) ? WM_SYSKEYUP : WM_KEYUP;
  uint16_t key = vk;
  if (form && form != target && form->KeyPreview) {
    TMessage m{msg, key, kd, 0};
    form->WndProc(m);
    key = static_cast<uint16_t>(m.WParam);
    if (key == 0 || !g.Alive()) {
      SetKeyboardShift(0);
      return;
    }
  }
  target->Perform(msg, key, kd);
  SetKeyboardShift(0);
}

// Topmost control under p (client coordinates of w); local gets p in its coordinates.
// nullptr when a disabled window is hit.
static TControl* HitTest(TWinControl* w, TPoint p, TPoint& local) {
  // Windowed children are searched from last to first, so later ones win; a hit descends into the
  // child's client coordinates, e.g. a panel at Left 10, Top 20 with client offset (2, 2) turns p
  // (15, 30) into (3, 8). A disabled window ends the search rather than letting what lies beneath
  // take the point.
  auto& win = LayerAccess::Windowed(w);
  for (auto it = win.rbegin(); it != win.rend(); ++it) {
    TWinControl* c = *it;
    if (!c->Visible() || !PtInRect(c->BoundsRect(), p)) continue;
    if (!c->Enabled()) return nullptr;
    TPoint off = c->ClientOffset();
    return HitTest(c, TPoint{p.X - c->Left() - off.X, p.Y - c->Top() - off.Y}, local);
  }
  // With no windowed child hit, a windowless child at p is tried, else w itself takes the point.
  if (TControl* g = w->ControlAtPos(p, false, false)) {
    local = TPoint{p.X - g->Left(), p.Y - g->Top()};
    return g;
  }
  local = p;
  return w;
}

// Marks the next press as judged by the host; the destructor restores Single even when no press
// arrived.
HostDoubleClick::HostDoubleClick() { g_pressKind = PressKind::HostDouble; }
HostDoubleClick::~HostDoubleClick() { g_pressKind = PressKind::Single; }

// Moves and releases go straight to the target as messages with the local point packed in lParam;
// a press chooses between button-down and double-click.
static void Deliver(TControl* root, TControl* target, TPoint local, MouseKind kind, TMouseButton b, TShiftState shift) {
  (void)root;
  if (!target) return;
  SetKeyboardShift(shift);
  WPARAM keys = MouseKeys(shift);
  LPARAM lp = MakeLParam(local.X, local.Y);
  if (kind == mkMove) {
    target->Perform(WM_MOUSEMOVE, keys, lp);
    return;
  }
  if (kind == mkDown) {
    // Presses the work of this one handles count for themselves.
    const PressKind press = std::exchange(g_pressKind, PressKind::Single);
    // E.g. a first press at (10, 10) and a HostDouble press at (12, 9) on the same target and
    // button is double; at (13, 10) it is not.
    bool dbl = press == PressKind::Double ||
               (press == PressKind::HostDouble && g_lastDown.armed && g_lastDown.target == target &&
                g_lastDown.button == b && std::abs(local.X - g_lastDown.pt.X) <= 2 &&
                std::abs(local.Y - g_lastDown.pt.Y) <= 2);
    // A control without csDoubleClicks gets a plain press, which arms a new memory.
    dbl = dbl && (target->ControlStyle & csDoubleClicks);
    if (dbl) {
      // Disarmed so a third quick press starts a new pair instead of making a second double click.
      g_lastDown.armed = false;
    } else {
      g_lastDown = ClickMemory{target, b, local, true};
    }
    uint32_t msg = b == mbLeft ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN)
                 : b == mbRight ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN)
                                : (dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN);
    TShiftState held = b == mbLeft ? ssLeft : b == mbRight ? ssRight : ssMiddle;
    // The pressed button's flag is added because the shift state may not hold it yet.
    target->Perform(msg, keys | MouseKeys(held), lp);
    return;
  }
  uint32_t msg = b == mbLeft ? WM_LBUTTONUP : b == mbRight ? WM_RBUTTONUP : WM_MBUTTONUP;
  target->Perform(msg, keys, lp);
}

namespace {

// A press being handled, and a release of its button that came meanwhile while its form took
// no input (the press's work read the events in the loop of a wait or a modal window).
struct PressInWork {
  // depth counts nested presses in work; released, button, shift and pt hold a release that came
  // while the form was disabled.
  int depth = 0;
  bool released = false;
  TMouseButton button = mbLeft;
  TShiftState shift = 0;
  TPoint pt{};
} g_press;

}  // namespace

static void DispatchMouseNow(TCustomForm* form, MouseKind kind, TMouseButton b, TShiftState shift, TPoint pt);

// A disabled form drops all input but remembers a release that comes during a press's work. A
// press raises the depth, runs, then restores the outer state; a held release of its own button is
// delivered afterwards, or only drops the capture when the form is still disabled.
void DispatchMouse(TCustomForm* form, MouseKind kind, TMouseButton b, TShiftState shift, TPoint pt) {
  if (!form) return;
  if (!form->Enabled()) {
    // Only the latest such release is kept, with the depth unchanged.
    if (kind == mkUp && g_press.depth > 0) g_press = PressInWork{g_press.depth, true, b, shift, pt};
    return;
  }
  if (kind == mkDown) {
    // The release the press's work held back goes to the pressed control once the press is
    // through, so it lets go of the mouse capture.
    Guard g(form);
    const PressInWork outer = g_press;
    // A fresh record for this press, so a release held for an outer press is not taken as this
    // one's.
    g_press = PressInWork{outer.depth + 1};
    DispatchMouseNow(form, kind, b, shift, pt);
    const PressInWork held = g_press;
    // A release of another button belongs to a press further out.
    g_press = held.released && held.button != b ? held : outer;
    // The depth returns to the outer level even when the held record is kept for the outer press.
    g_press.depth = outer.depth;
    // The press's work may have freed the form; nothing more is sent then.
    if (held.released && held.button == b && g.Alive()) {
      if (form->Enabled()) DispatchMouseNow(form, mkUp, b, held.shift, held.pt);
      else SetCaptureControl(nullptr);
    }
    return;
  }
  DispatchMouseNow(form, kind, b, shift, pt);
}

// With a capture control every event goes to it, with pt moved by its origin in the form; without
// one the hit-tested control gets it and becomes the mouse control on moves and presses. The
// cursor is moved to the event's screen point before the message is sent.
static void DispatchMouseNow(TCustomForm* form, MouseKind kind, TMouseButton b, TShiftState shift, TPoint pt) {
  TControl* target;
  TPoint local;
  if (TControl* cap = CaptureControl()) {
    target = cap;
    // The form's own client origin is (0, 0).
    TPoint o = cap == form ? TPoint{} : OriginInForm(cap);
    local = TPoint{pt.X - o.X, pt.Y - o.Y};
    // Under capture the control under the mouse still gets its leave and enter.
    TPoint under;
    if (kind == mkMove) SetMouseControl(HitTest(form, pt, under));
  } else {
    target = HitTest(form, pt, local);
    if (kind == mkMove || kind == mkDown) SetMouseControl(target);
  }
  Mouse()->SetCursorPos(form->ClientToScreen(pt));
  Deliver(form, target, local, kind, b, shift);
}

// For a root without a form: pt is in root's client coordinates, a capture control gets pt
// unchanged, a windowless root gets the event itself, and the cursor is not moved.
void DispatchMouseTo(TControl* root, MouseKind kind, TMouseButton b, TShiftState shift, TPoint pt) {
  TControl* target = root;
  TPoint local = pt;
  if (TControl* cap = CaptureControl()) {
    target = cap;
    TPoint under;
    if (auto* w = As<TWinControl>(root); w && kind == mkMove) SetMouseControl(HitTest(w, pt, under));
  } else if (auto* w = As<TWinControl>(root)) {
    target = HitTest(w, pt, local);
    if (kind == mkMove || kind == mkDown) SetMouseControl(target);
  }
  Deliver(root, target, local, kind, b, shift);
}

void DispatchWheel(TControl* target, int delta, TShiftState shift, TPoint screenPt) {
  if (!target) return;
  SetKeyboardShift(shift);
  // The delta fills the high word as a signed 16-bit value, e.g. -120 becomes 0xFF88; the low word
  // holds the MK_* flags and lParam the screen point.
  WPARAM w = (static_cast<WPARAM>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16) | MouseKeys(shift);
  target->Perform(WM_MOUSEWHEEL, w, MakeLParam(screenPt.X, screenPt.Y));
}

// ---------------------------------------------------------------- dropped files

}  // namespace layer

// What an HDROP points to: the dropped names and the point in the target's client coordinates.
struct TDropData {
  std::vector<AnsiString> names;
  TPoint pt{};
};

namespace {
// Windows registered by DragAcceptFiles, each at most once.
std::vector<HWND>& DropWindows() {
  static std::vector<HWND> v;
  return v;
}
}  // namespace

// Accepting twice or refusing an unregistered window changes nothing.
void DragAcceptFiles(HWND window, bool accept) {
  auto& v = DropWindows();
  auto it = std::find(v.begin(), v.end(), window);
  if (accept && it == v.end()) v.push_back(window);
  if (!accept && it != v.end()) v.erase(it);
}
bool AcceptsDroppedFiles(HWND window) {
  auto& v = DropWindows();
  return std::find(v.begin(), v.end(), window) != v.end();
}
// Index 0xFFFFFFFF returns the count and a null buffer the name's length; otherwise at most size -
// 1 characters are copied and terminated, e.g. a 10-character name into size 5 copies 4 and
// returns 4.
unsigned DragQueryFileA(HDROP drop, unsigned index, char* buf, unsigned size) {
  if (!drop) return 0;
  if (index == 0xFFFFFFFFu) return static_cast<unsigned>(drop->names.size());
  if (index >= drop->names.size()) return 0;
  const AnsiString& n = drop->names[index];
  if (!buf) return static_cast<unsigned>(n.size());
  if (size == 0) return 0;
  unsigned len = std::min<unsigned>(static_cast<unsigned>(n.size()), size - 1);
  std::memcpy(buf, n.data(), len);
  buf[len] = 0;
  return len;
}
AnsiString DragQueryFileName(HDROP drop, unsigned index) {
  return drop && index < drop->names.size() ? drop->names[index] : AnsiString();
}
bool DragQueryPoint(HDROP drop, TPoint* pt) {
  if (!drop || !pt) return false;
  *pt = drop->pt;
  return true;
}
// The drop data lives on DeliverDrop's stack, so there is nothing to free.
void DragFinish(HDROP) {}

namespace layer {

TWinControl* DropTarget(TControl* at) {
  // Walks from at up through its parents; only windows with an allocated handle are looked up.
  for (TControl* c = at; c; c = c->Parent()) {
    auto* w = As<TWinControl>(c);
    if (w && w->HandleAllocated() && AcceptsDroppedFiles(w->Handle())) return w;
  }
  return nullptr;
}

bool DeliverDrop(TControl* at, TPoint pt, const std::vector<AnsiString>& names) {
  TWinControl* w = DropTarget(at);
  if (!w) return false;
  // The point goes from at's client coordinates through the screen into the target's.
  TPoint local = w->ScreenToClient(at->ClientToScreen(pt));
  TDropData data{names, local};
  // The HDROP is data's address, valid only during this Perform call.
  w->Perform(WM_DROPFILES, reinterpret_cast<WPARAM>(&data), 0);
  return true;
}

// ---------------------------------------------------------------- modal hook

int RunModalHook(TModalRequest& req, bool& answered) {
  // A queued one-shot answer is taken and removed first; the standing handler is copied and stays.
  // With neither, answered stays false and mrNone is returned.
  answered = false;
  TModalHandler h;
  if (!Queue().empty()) {
    h = std::move(Queue().front());
    Queue().pop_front();
  } else if (Handler()) {
    h = Handler();
  }
  if (!h) return mrNone;
  answered = true;
  return h(req);
}

void RecordModal(TModalKind kind, const AnsiString& caption, const AnsiString& text, int result) {
  Log().push_back(TModalRecord{kind, caption, text, result});
}

// True under the fake clock, while the host is ending, or on Qt's offscreen platform.
bool NoUserInput() {
  if (testhooks::FakeClockOn() || Application()->HostEnding()) return true;
  const char* p = std::getenv("QT_QPA_PLATFORM");
  return p && std::strcmp(p, "offscreen") == 0;
}

void LogLine(const AnsiString& text) { std::fprintf(stderr, "%s\n", AnsiToUtf8(text).c_str()); }

// A form released twice is queued once, so it is deleted once.
void PostRelease(TCustomForm* f) {
  if (std::find(g_released.begin(), g_released.end(), f) == g_released.end()) g_released.push_back(f);
}

// Frees from the back; only forms still listed among Screen's forms are deleted, and any other
// pointer is just dropped.
void FreeReleased() {
  while (!g_released.empty()) {
    TCustomForm* f = g_released.back();
    g_released.pop_back();
    bool known = false;
    for (int i = 0; i < Screen()->FormCount(); ++i)
      if (Screen()->Forms(i) == f) known = true;
    if (known) delete f;
  }
}

// An unanswered box is logged and counts as OK when no one can answer, else it is shown modally
// with Qt. A hook returning mrNone, as ClickButton's does, is recorded as mrOk, and every call
// lands in the log.
int MessageBox(const AnsiString& caption, const AnsiString& text, bool error) {
  TModalRequest req;
  req.Kind = mkMessage;
  req.Caption = caption;
  req.Text = text;
  bool answered = false;
  int r = RunModalHook(req, answered);
  if (!answered) {
    if (NoUserInput()) {
      LogLine("Meldung ohne Antwort: " + text);
      r = mrOk;
    } else {
      EnsureGuiApplication();
      // Owned by the active form: it stays above that window.
      QMessageBox box(error ? QMessageBox::Critical : QMessageBox::NoIcon,
                      QString::fromStdString(AnsiToUtf8(caption)), QString::fromStdString(AnsiToUtf8(text)),
                      QMessageBox::Ok, qthost::OwnerWidget());
      box.exec();
      r = mrOk;
    }
  }
  if (r == mrNone) r = mrOk;
  RecordModal(mkMessage, caption, text, r);
  return r;
}

}  // namespace layer

// The application title is the caption, without the error icon.
void ShowMessage(const AnsiString& text) { layer::MessageBox(Application()->Title, text, false); }

void LayerBeep() {
  ++g_beeps;
  // The count rises even when no sound is made.
  if (!layer::NoUserInput() && QApplication::instance()) QApplication::beep();
}

// ---------------------------------------------------------------- test hooks

namespace testhooks {

// One-shot answers are taken in push order, ahead of the standing handler.
void PushModalAnswer(TModalHandler h) { Queue().push_back(std::move(h)); }
void SetModalHandler(TModalHandler h) { Handler() = std::move(h); }
void ClearModalHooks() {
  Queue().clear();
  Handler() = nullptr;
}
bool ModalHookActive() { return !Queue().empty() || Handler() != nullptr; }
const std::vector<TModalRecord>& ModalLog() { return Log(); }
void ClearModalLog() { Log().clear(); }

// Answers with result without touching the request.
TModalHandler AnswerWith(int result) {
  return [result](TModalRequest&) { return result; };
}

// Clicks the named control at its centre on the request's form, logging a line when there is none,
// and returns mrNone.
TModalHandler ClickButton(const AnsiString& name) {
  return [name](TModalRequest& r) {
    if (r.Form) {
      if (auto* c = As<TControl>(r.Form->FindComponent(name))) {
        Click(c, c->Width() / 2, c->Height() / 2);
      } else {
        layer::LogLine("Kein Knopf " + name + " auf " + r.Form->Name());
      }
    }
    return mrNone;
  };
}

// Drops each '&' that precedes a character and keeps that character, so "&&" gives "&" and a
// trailing '&' stays.
static AnsiString StripAmp(const AnsiString& s) {
  AnsiString r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size()) ++i;
    r += s[i];
  }
  return r;
}

// Depth-first: an item is compared, case-insensitively and without ampersands, before its submenu
// is searched.
static TMenuItem* FindByCaption(TMenuItem* root, const AnsiString& caption) {
  for (int i = 0; i < root->Count(); ++i) {
    TMenuItem* it = root->Items(i);
    if (AnsiSameText(StripAmp(it->Caption()), caption)) return it;
    if (TMenuItem* sub = FindByCaption(it, caption)) return sub;
  }
  return nullptr;
}

TModalHandler ChooseMenuItem(const AnsiString& caption) {
  return [caption](TModalRequest& r) {
    // The request's Root, else the popup's items; with neither, ChosenItem keeps its value and
    // decides the result.
    TMenuItem* root = r.Root ? r.Root : r.Popup ? r.Popup->Items() : nullptr;
    if (root) r.ChosenItem = FindByCaption(root, caption);
    return r.ChosenItem ? mrOk : mrCancel;
  };
}

// For a form, the focused window when it lies on that form, else the form; any other control only
// when windowed, else nullptr.
static TWinControl* KeyTarget(TControl* c) {
  if (auto* f = As<TCustomForm>(c)) {
    TWinControl* fw = layer::FocusWindow();
    if (fw && GetParentForm(fw) == f) return fw;
    return f;
  }
  return As<TWinControl>(c);
}

void SendKeyDown(TControl* target, uint16_t vk, TShiftState shift) {
  layer::DispatchKeyDown(KeyTarget(target), vk, shift);
}
void SendKeyUp(TControl* target, uint16_t vk, TShiftState shift) {
  layer::DispatchKeyUp(KeyTarget(target), vk, shift);
}
void SendKey(TControl* target, uint16_t vk, TShiftState shift) {
  Guard g(target);
  TWinControl* t = KeyTarget(target);
  Guard gt(t);
  layer::DispatchKeyDown(t, vk, shift);
  // The key-up is skipped when the key-down freed its target.
  if (gt.Alive()) layer::DispatchKeyUp(t, vk, shift);
}
void SendChar(TControl* target, char ch, TShiftState shift) {
  if (TWinControl* t = KeyTarget(target)) layer::DispatchChar(t, AnsiToWide(AnsiString(1, ch))[0], shift);
}

// x and y are in target's client coordinates; for a control on a form they are shifted by its
// origin in the form.
static void Mouse(TControl* target, layer::MouseKind kind, int x, int y, TMouseButton b, TShiftState shift) {
  if (!target) return;
  TCustomForm* f = FormOf(target);
  if (f) {
    TPoint o = target == f ? TPoint{} : layer::OriginInForm(target);
    layer::DispatchMouse(f, kind, b, shift, TPoint{x + o.X, y + o.Y});
  } else {
    layer::DispatchMouseTo(target, kind, b, shift, TPoint{x, y});
  }
}

// The press kind holds for this one dispatch only.
static void ScriptedDown(TControl* t, int x, int y, TMouseButton b, TShiftState s, PressKind kind) {
  PressAs as(kind);
  Mouse(t, layer::mkDown, x, y, b, s);
}
void MouseDown(TControl* t, int x, int y, TMouseButton b, TShiftState s) {
  ScriptedDown(t, x, y, b, s, PressKind::Single);
}
void MouseUp(TControl* t, int x, int y, TMouseButton b, TShiftState s) { Mouse(t, layer::mkUp, x, y, b, s); }
void MouseMove(TControl* t, int x, int y, TShiftState s) { Mouse(t, layer::mkMove, x, y, mbLeft, s); }
void Click(TControl* t, int x, int y, TMouseButton b, TShiftState s) {
  Guard g(t);
  MouseDown(t, x, y, b, s);
  if (g.Alive()) MouseUp(t, x, y, b, s);
}
void DblClick(TControl* t, int x, int y) {
  Guard g(t);
  // Two presses at one place; the second arrives as a double click.
  Click(t, x, y);
  if (!g.Alive()) return;
  // Double makes the second press a double click without matching it against the first, still only
  // on controls with csDoubleClicks.
  ScriptedDown(t, x, y, mbLeft, 0, PressKind::Double);
  if (g.Alive()) MouseUp(t, x, y);
}
void Wheel(TControl* t, int delta, TShiftState s) {
  // At the control's centre in screen coordinates; a null control gets a zero point, and
  // DispatchWheel then does nothing.
  layer::DispatchWheel(t, delta, s, t ? t->ClientToScreen(TPoint{t->Width() / 2, t->Height() / 2}) : TPoint{});
}

bool DropFiles(TControl* target, const std::vector<AnsiString>& names, int x, int y) {
  return layer::DeliverDrop(target, TPoint{x, y}, names);
}

// Lays the items out in a borderless temporary form sized to their preferred size, with hotIndex
// highlighted, and renders that form.
std::unique_ptr<TBitmap> RenderPopupMenu(TPopupMenu* menu, int hotIndex) {
  TForm win(nullptr);
  win.SetBorderStyle(bsNone);
  auto* list = new TMenuItemList(&win, menu->Items());
  list->SetParent(&win);
  TSize sz = list->PreferredSize();
  win.SetBounds(0, 0, sz.cx, sz.cy);
  list->SetAlign(alClient);
  list->SetHotIndex(hotIndex);
  return RenderToBitmap(&win);
}

std::unique_ptr<TBitmap> RenderToBitmap(TControl* control) {
  EnsureGuiApplication();
  // At least 1x1, so a control of zero size still gives a bitmap.
  int w = std::max(1, control->ClientWidth()), h = std::max(1, control->ClientHeight());
  // A form's menu bar stands above its client area, as on the screen.
  auto* form = As<TCustomForm>(control);
  const int mb = form ? layer::MenuBarHeight(form) : 0;
  // Taller by the menu bar, e.g. a 200x100 form with a 20-pixel bar renders 200x120.
  auto bmp = std::make_unique<TBitmap>(w, h + mb, pf24bit);
  qtcanvas::PaintIntoBitmap(*bmp, [&](QPainter& p) {
    if (mb > 0) {
      TControlCanvas bar;
      if (layer::AttachTop(bar, &p, TPoint{}, Rect(0, 0, w, mb))) {
        layer::PaintMenuBar(form, bar, w);
        layer::DetachTop(bar);
      }
    }
    if (auto* wc = As<TWinControl>(control)) {
      // The window tree paints below the bar, shifted down by its height.
      layer::PaintWinTree(wc, p, TPoint{0, mb}, Rect(0, mb, w, h + mb));
    } else {
      // A windowless control on its parent's colour.
      TColor back = control->Parent() ? control->Parent()->Color() : clBtnFace;
      p.fillRect(0, 0, w, h, qtcanvas::ToQColor(back));
      auto* g = static_cast<TGraphicControl*>(control);
      if (layer::AttachTop(*g->Canvas(), &p, TPoint{}, Rect(0, 0, w, h))) {
        // WM_PAINT carries the handle of the canvas attached to the painter.
        control->Perform(WM_PAINT, reinterpret_cast<WPARAM>(g->Canvas()->Handle()));
        layer::DetachTop(*g->Canvas());
      }
    }
  });
  return bmp;
}

bool RenderToPNG(TControl* control, const std::string& hostPath) {
  auto bmp = RenderToBitmap(control);
  return bmp->SaveToPNG(hostPath);
}

int BeepCount() { return g_beeps; }
void ResetBeepCount() { g_beeps = 0; }

}  // namespace testhooks
