/*
 * Implements tmycontrol and the two painter helpers. The constructor routes the inherited key,
 * mouse and click slots into tmycontrol's virtual hooks, and each hook fires the own event of the
 * same name. WndProc keeps the focus and mouse-inside flags and pushes font changes to every
 * child. It also handles the file manager's WM_DROPFILES, and asks the dialog manager for arrow
 * keys and characters. GetBackgroundColor and ControlAtPos act only on the controls they are
 * given, so any painter can call them.
 */
#include "controls/tool_start_.h"

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "services/tools_style.h"

namespace {
// Dialog code given to WM_GETDLGCODE, so arrow keys and character messages reach the control
// instead of being used for dialog navigation.
constexpr LRESULT kOwnDlgCode = DLGC_WANTARROWS | DLGC_WANTCHARS;  // 129
}

// The inherited event slots are taken here. A handler assigned through TControl would replace the
// hook, and the own event would then stop firing.
tmycontrol::tmycontrol(TComponent* owner) : TCustomControl(owner) {
  ControlStyle = (ControlStyle & ~TControlStyle(csFramed)) | csOpaque | csSetCaption;
  DoubleBuffered = true;
  TabStop = true;
  parentColor_ = true;
  // Keeps the current position and sets a 30 by 30 default size.
  SetBounds(Left(), Top(), 30, 30);
  Canvas()->SetFont(*Font());
  TControl::OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { KeyDown(s, k, sh); };
  TControl::OnKeyPress = [this](TObject* s, char& k) { KeyPress(s, k); };
  TControl::OnKeyUp = [this](TObject* s, uint16_t& k, TShiftState sh) { KeyUp(s, k, sh); };
  TControl::OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    MouseDown(s, b, sh, x, y);
  };
  TControl::OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { MouseMove(s, sh, x, y); };
  TControl::OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    MouseUp(s, b, sh, x, y);
  };
  TControl::OnClick = [this](TObject* s) { Click(s); };
  TControl::OnDblClick = [this](TObject* s) { DblClick(s); };
}

tmycontrol::~tmycontrol() = default;

void tmycontrol::SetCaption(const WideString& text) {
  caption_ = text;
  TControl::SetCaption(WideToAnsi(text));
  // CaptionChanged runs after both the wide and 8-bit texts are stored, so an override sees the
  // new caption. An autosizing control gets Refresh instead of only Invalidate.
  CaptionChanged();
  if (autosize_)
    Refresh();
  else
    Invalidate();
}

void tmycontrol::SetHint(const WideString& text) {
  hint_ = text;
  Hint = WideToAnsi(text);
  Invalidate();
}

void tmycontrol::SetBorderStyle(TBorderStyle s) {
  borderStyle_ = s;
  // Ctl3D follows the border: bsNone turns it off, and any other style turns it on.
  Ctl3D = s != bsNone;
  Invalidate();
}

void tmycontrol::SetAutosize(bool on) {
  autosize_ = on;
  if (on) Resize();
}

void tmycontrol::SetAcceptExplorerDrop(bool on) {
  acceptDrop_ = on;
  DragAcceptFiles(Handle(), on);
}

void tmycontrol::SetTransparent(bool on) {
  transparent_ = on;
  Invalidate();
}

// The border shrinks the client rect on every side. Example: with ClientRect (0,0,100,50) and the
// modern look, the border width is 1, giving (1,1,99,49).
void tmycontrol::GetContentRect(TRect& r) {
  r = ClientRect();
  if (borderStyle_ != bsNone) {
    int b = GetBorderWidth();
    r = TRect{r.Left + b, r.Top + b, r.Right - b, r.Bottom - b};
  }
}

void tmycontrol::KeyDownVor(TObject* sender, uint16_t& key, TShiftState shift) {
  if (OnKeyDownVor) OnKeyDownVor(sender, key, shift);
}
void tmycontrol::KeyDown(TObject* sender, uint16_t& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(sender, key, shift);
}
void tmycontrol::KeyPress(TObject* sender, char& key) {
  if (OnKeyPress) OnKeyPress(sender, key);
}
void tmycontrol::KeyUp(TObject* sender, uint16_t& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(sender, key, shift);
}
void tmycontrol::Click(TObject* sender) {
  if (OnClick) OnClick(sender);
}
void tmycontrol::DblClick(TObject* sender) {
  if (OnDblClick) OnDblClick(sender);
}

void tmycontrol::MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
  // Focus is taken before the user's OnMouseDown runs, so the handler already sees the control
  // focused.
  if (TabStop && Visible() && CanFocus() && Parent()) SetFocus();
  if (OnMouseDown) OnMouseDown(sender, button, shift, x, y);
}
void tmycontrol::MouseMove(TObject* sender, TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(sender, shift, x, y);
}
void tmycontrol::MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(sender, button, shift, x, y);
}

void tmycontrol::SetEnabled(bool e) {
  TCustomControl::SetEnabled(e);
  ownEnabled_ = e;
  Invalidate();
}

void tmycontrol::Paint() {
  TCustomControl::Paint();
  if (Visible() && transparent_) PaintParentBackground();
}

void tmycontrol::Resize() {
  TCustomControl::Resize();  // layout of the children; the inherited slot stays unused
  if (OnResize) OnResize(this);
}

void tmycontrol::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      // Returns without calling the inherited handler, so nothing can change this answer.
      m.Result = kOwnDlgCode;
      return;
    case WM_SETFOCUS:
      // A control that cannot take focus leaves focused_ unchanged and skips FocusEntered.
      if (CanFocus()) {
        focused_ = true;
        FocusEntered();
        Invalidate();
      }
      break;
    case WM_KILLFOCUS:
      focused_ = false;
      FocusLeft();
      Invalidate();
      break;
    case CM_FONTCHANGED: {
      // FontChanged has run already (the layer calls it before the message).
      std::function<void(TWinControl*)> give = [&](TWinControl* w) {
        for (int i = 0; i < w->ControlCount(); ++i) {
          TControl* c = w->Controls(i);
          c->SetFont(*Font());
          if (auto* wc = As<TWinControl>(c)) give(wc);
        }
      };
      give(this);
      break;
    }
    case WM_DROPFILES:
      // The inherited handler runs first. DropFiles then reads the list and releases the drop
      // handle.
      TCustomControl::WndProc(m);
      DropFiles(m);
      return;
    case CM_MOUSEENTER:
      // Enter and leave return without the inherited handler. The invalidate repaints only when
      // HotTrack is on.
      mouseInside_ = true;
      MouseEntered(this);
      if (OnMouseEnter) OnMouseEnter(this);
      if (hotTrack_) Invalidate();
      return;
    case CM_MOUSELEAVE:
      mouseInside_ = false;
      MouseLeft(this);
      if (OnMouseLeave) OnMouseLeave(this);
      if (hotTrack_) Invalidate();
      return;
    default:
      break;
  }
  TCustomControl::WndProc(m);
}

void tmycontrol::DropFiles(const TMessage& m) {
  // Drops are ignored while AcceptExplorerDrop is off or when the message carries no drop handle.
  if (!acceptDrop_ || !m.WParam) return;
  HDROP drop = reinterpret_cast<HDROP>(m.WParam);
  TStringList list;
  // An index of 0xFFFFFFFF asks DragQueryFile for the number of dropped files instead of a name.
  unsigned count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
  for (unsigned i = 0; i < count; ++i) {
    unsigned len = DragQueryFileA(drop, i, nullptr, 0);
    // The length reported excludes the terminating null, so one more byte is allocated. The copied
    // count trims the string.
    std::string buf(len + 1, '\0');
    unsigned got = DragQueryFileA(drop, i, buf.data(), len + 1);
    list.Add(buf.substr(0, got));
  }
  DragFinish(drop);
  if (OnExplorerDrop) OnExplorerDrop(this, &list);  // the handler copies what it keeps
}

int tmycontrol::GetBorderWidth() const { return Stil.Modern ? 1 : 2; }

int tmycontrol::GetInnerWidth() const {
  return borderStyle_ != bsNone ? Width() - 2 * GetBorderWidth() : Width();
}

int tmycontrol::GetInnerHeight() const {
  return borderStyle_ != bsNone ? Height() - GetBorderWidth() : Height();
}

int tmycontrol::TextWidthW(const WideString& text) { return CanvasTextWidthW(Canvas(), text); }
void tmycontrol::TextOutW(int x, int y, const WideString& text) { CanvasTextOutW(Canvas(), x, y, text); }

void tmycontrol::FocusNeighbour(bool forward) {
  // Each step up sends WM_NEXTDLGCTL to the next container (wParam 0 for next, 1 for previous),
  // while this control still reports focus.
  for (TWinControl* p = Parent(); p && IsFocused(); p = p->Parent())
    p->Perform(WM_NEXTDLGCTL, forward ? 0 : 1, 0);
}

void tmycontrol::PaintParentBackground() {
  TWinControl* p = Parent();
  if (!p) return;
  HDC dc = Canvas()->Handle();
  // The DC state is saved because the viewport origin and clip are changed for the parent's
  // painting.
  int saved = ::SaveDC(dc);
  TPoint org;
  ::GetViewportOrgEx(dc, &org);
  ::SetViewportOrgEx(dc, org.X - Left(), org.Y - Top(), nullptr);
  ::IntersectClipRect(dc, 0, 0, p->ClientWidth(), p->ClientHeight());
  // The parent erases and then paints into this control's DC. The shifted origin puts the parent's
  // area under this control at (0,0).
  p->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dc));
  p->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dc));
  ::RestoreDC(dc, saved);
}

// ---------------------------------------------------------------- helpers

TColor GetBackgroundColor(TControl* control) {
  // Without a control, the style's background colour is used.
  if (!control) return Stil.BackColor;
  // A TEdit2 takes the colour of its nearest parent, found recursively, or the style colour when
  // it has no parent.
  if (InheritsFromName(control, "TEdit2")) {
    return control->Parent() ? GetBackgroundColor(control->Parent()) : Stil.BackColor;
  }
  if (auto* my = As<tmycontrol>(control)) return my->Color();
  if (InheritsFromName(control, "TPanelBtn") || InheritsFromName(control, "TPanelFuss") ||
      InheritsFromName(control, "TMyPanel") || control->Is<TCustomPanel>() ||
      control->IsExactly<TGroupBox>() || control->Is<TCustomForm>() || control->Is<TCustomFrame>() ||
      InheritsFromName(control, "tmyFrame"))
    return control->Color();
  if (InheritsFromName(control, "TmyTabSheet") && control->Parent()) {
    TControl* p = control->Parent();
    // A tab sheet on a tmycontrol takes the parent's inherited colour, not tmycontrol's own
    // colour.
    if (auto* my = As<tmycontrol>(p)) return my->TControl::Color();
    return p->Color();
  }
  return Stil.BackColor;
}

TControl* ControlAtPos(TWinControl* container, int x, int y, bool includeDisabled) {
  if (!container) return nullptr;
  TControl* label = nullptr;
  for (int i = 0; i < container->ControlCount(); ++i) {
    TControl* c = container->Controls(i);
    // Hidden children are always skipped. Disabled ones are skipped unless includeDisabled is set.
    if (!c->Visible() || (!includeDisabled && !c->Enabled())) continue;
    if (x >= c->Left() && x < c->Left() + c->Width() && y >= c->Top() && y < c->Top() + c->Height()) {
      // The first hit that is not exactly a TLabel wins at once. Example: a label and an edit
      // overlapping at the point give the edit, whatever their order.
      if (!c->IsExactly<TLabel>()) return c;
      label = c;
    }
  }
  return label;
}
