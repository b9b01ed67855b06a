#include "platform/gui/Controls.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "platform/gui/Forms.h"
#include "platform/gui/LayerInternal.h"
#include "platform/gui/Menus.h"
#include "platform/gui/QtCanvasBridge.h"

// ---------------------------------------------------------------- dispatch state

namespace {
TWinControl* g_focus = nullptr;
TControl* g_capture = nullptr;
TControl* g_mouseControl = nullptr;
TShiftState g_keyShift = 0;
HWND g_nextHandle = 0x100;
std::unordered_map<HWND, TWinControl*>& HandleMap() {
  static std::unordered_map<HWND, TWinControl*> m;
  return m;
}
std::unordered_map<TWinControl*, std::unique_ptr<TControlCanvas>>& DcCanvases() {
  static std::unordered_map<TWinControl*, std::unique_ptr<TControlCanvas>> m;
  return m;
}
// Device origin of every canvas that is attached to a painter right now.
std::unordered_map<const TCanvas*, TPoint>& Origins() {
  static std::unordered_map<const TCanvas*, TPoint> m;
  return m;
}
}  // namespace

namespace layer {

TWinControl* FocusWindow() { return g_focus; }

void SetFocusWindow(TWinControl* w) {
  if (w == g_focus) return;
  TWinControl* old = g_focus;
  g_focus = w;
  if (old) old->Perform(WM_KILLFOCUS, w ? w->Handle() : 0);
  if (w && g_focus == w) w->Perform(WM_SETFOCUS, old ? old->Handle() : 0);
}

TControl* CaptureControl() { return g_capture; }
void SetCaptureControl(TControl* c) {
  if (g_capture == c) return;
  TControl* old = g_capture;
  g_capture = c;
  if (old) old->Perform(WM_CAPTURECHANGED, 0, 0);
}
TControl* MouseControl() { return g_mouseControl; }
void SetMouseControl(TControl* c) {
  if (c == g_mouseControl) return;
  TControl* old = g_mouseControl;
  g_mouseControl = c;
  if (old) old->Perform(CM_MOUSELEAVE, 0, 0);
  if (c && g_mouseControl == c) c->Perform(CM_MOUSEENTER, 0, 0);
}

void ControlGone(TControl* c) {
  for (int i = 0; i < Screen()->FormCount(); ++i)
    if (Screen()->Forms(i) != c) Screen()->Forms(i)->ForgetControl(c, false);
  if (g_focus == c) g_focus = nullptr;
  if (g_capture == c) g_capture = nullptr;
  if (g_mouseControl == c) g_mouseControl = nullptr;
}

TPoint OriginInForm(const TControl* c) {
  TPoint p{};
  for (const TControl* x = c; x && !x->Is<TCustomForm>(); x = x->Parent()) {
    TPoint off = x->ClientOffset();
    p.X += x->Left() + off.X;
    p.Y += x->Top() + off.Y;
  }
  return p;
}

void SetKeyboardShift(TShiftState s) { g_keyShift = s; }

TCanvas* DcCanvas(TWinControl* w) {
  if (TCanvas* c = w->ControlCanvas()) return c;
  auto& m = DcCanvases();
  auto& slot = m[w];
  if (!slot) {
    slot = std::make_unique<TControlCanvas>();
    slot->Control = w;
  }
  return slot.get();
}

// Attaches canvas c to the device behind dc, its (0,0) at logical point `at` of dc, clipped
// to clip (c's coordinates) and to dc's clip. False when dc draws nowhere.
bool AttachToDc(TCanvas& c, HDC dc, TPoint at, TRect clip) {
  TCanvas* src = TCanvas::FromHandle(dc);
  if (!src) return false;
  QPainter* p = qtcanvas::PainterOf(*src);
  auto it = Origins().find(src);
  if (!p || it == Origins().end()) return false;
  TPoint vp = src->GetViewportOrg();
  TPoint origin{it->second.X + vp.X + at.X, it->second.Y + vp.Y + at.Y};
  TRect sclip = src->ClipRect();
  OffsetRect(sclip, -at.X, -at.Y);
  TRect r;
  if (!IntersectRect(r, sclip, clip)) r = TRect{};
  p->save();
  p->resetTransform();
  if (!qtcanvas::BeginPaintOn(c, p, origin, r)) {
    p->restore();
    return false;
  }
  Origins()[&c] = origin;
  return true;
}

void DetachFromDc(TCanvas& c, HDC dc) {
  TCanvas* src = TCanvas::FromHandle(dc);
  QPainter* p = src ? qtcanvas::PainterOf(*src) : nullptr;
  qtcanvas::EndPaint(c);
  Origins().erase(&c);
  if (p) p->restore();
}

bool AttachTop(TCanvas& c, QPainter* p, TPoint origin, TRect clip) {
  if (!qtcanvas::BeginPaintOn(c, p, origin, clip)) return false;
  Origins()[&c] = origin;
  return true;
}
void DetachTop(TCanvas& c) {
  qtcanvas::EndPaint(c);
  Origins().erase(&c);
}

}  // namespace layer

short GetKeyState(int vk) {
  bool down = false;
  switch (vk) {
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT: down = g_keyShift & ssShift; break;
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL: down = g_keyShift & ssCtrl; break;
    case VK_MENU: case VK_LMENU: case VK_RMENU: down = g_keyShift & ssAlt; break;
    case VK_LBUTTON: down = g_keyShift & ssLeft; break;
    case VK_RBUTTON: down = g_keyShift & ssRight; break;
    case VK_MBUTTON: down = g_keyShift & ssMiddle; break;
    default: break;
  }
  return down ? static_cast<short>(-128) : 0;
}
TShiftState KeyboardShiftState() { return g_keyShift; }
TShiftState KeyDataToShiftState(LPARAM keyData) {
  TShiftState s = g_keyShift & (ssShift | ssCtrl);
  if (keyData & KF_ALTDOWN_BIT) s |= ssAlt;
  return s;
}

TWinControl* FindControl(HWND h) {
  auto it = HandleMap().find(h);
  return it == HandleMap().end() ? nullptr : it->second;
}

TCustomForm* GetParentForm(const TControl* c) {
  const TControl* x = c;
  while (x && x->Parent()) x = x->Parent();
  return x ? As<TCustomForm>(const_cast<TControl*>(x)) : nullptr;
}

void TSizeConstraints::Constrain(int& w, int& h) const {
  if (maxW_ > 0 && w > maxW_) w = maxW_;
  if (maxH_ > 0 && h > maxH_) h = maxH_;
  if (minW_ > 0 && w < minW_) w = minW_;
  if (minH_ > 0 && h < minH_) h = minH_;
}

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* owner) : TComponent(owner), font_(std::make_unique<TFont>()) {
  font_->OnChange = [this](TGraphicsObject*) {
    if (!fontSync_) parentFont_ = false;
    FontChanged();
    Perform(CM_FONTCHANGED);
  };
  constraints_.OnChange = [this] { SetBounds(left_, top_, width_, height_); };
}

TControl::~TControl() {
  layer::ControlGone(this);
  font_->OnChange = nullptr;
  if (parent_) parent_->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent == this) throw EInvalidOperation("Ein Steuerelement kann nicht sein eigener Vorfahr sein");
  for (TWinControl* p = parent; p; p = p->Parent())
    if (p == this) throw EInvalidOperation("Ein Steuerelement kann nicht sein eigener Vorfahr sein");
  if (parent_) parent_->RemoveControl(this);
  if (parent) parent->InsertControl(this);
}

TRect TControl::ClientRect() const { return Rect(0, 0, width_, height_); }

void TControl::SetClientWidth(int w) { SetWidth(w + (width_ - ClientWidth())); }
void TControl::SetClientHeight(int h) { SetHeight(h + (height_ - ClientHeight())); }
void TControl::SetClientSize(int w, int h) {
  SetBounds(left_, top_, w + (width_ - ClientWidth()), h + (height_ - ClientHeight()));
}

TPoint TControl::ClientOrigin() const {
  TPoint off = ClientOffset();
  TPoint p{left_ + off.X, top_ + off.Y};
  if (parent_) {
    TPoint po = parent_->ClientOrigin();
    p.X += po.X;
    p.Y += po.Y;
  }
  return p;
}
TPoint TControl::ClientToScreen(TPoint p) const {
  TPoint o = ClientOrigin();
  return TPoint{p.X + o.X, p.Y + o.Y};
}
TPoint TControl::ScreenToClient(TPoint p) const {
  TPoint o = ClientOrigin();
  return TPoint{p.X - o.X, p.Y - o.Y};
}

void TControl::SetBounds(int left, int top, int width, int height) {
  constraints_.Constrain(width, height);
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  bool moved = left != left_ || top != top_;
  bool sized = width != width_ || height != height_;
  if (!moved && !sized) return;
  if (parent_ && Visible()) layer::InvalidateControl(parent_, nullptr);
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Invalidate();
  if (moved) Perform(WM_MOVE, 0, MakeLParam(left, top));
  if (sized) Perform(WM_SIZE, SIZE_RESTORED, MakeLParam(width, height));
  if (parent_ && align_ != alNone) parent_->RealignFor(this);
  if (parent_) parent_->ChildBoundsChanged(this);
}

void TControl::SetAlign(TAlign a) {
  if (a == align_) return;
  TAlign old = align_;
  align_ = a;
  anchors_ = akLeft | akTop;
  if (parent_ && (old != alNone || a != alNone)) parent_->RealignFor(this);
}

void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  if (parent_) layer::InvalidateControl(parent_, nullptr);
  visible_ = v;
  Perform(CM_VISIBLECHANGED, v ? 1 : 0);
  VisibleChanged();
  if (parent_) parent_->ChildBoundsChanged(this);
}

void TControl::VisibleChanged() {
  if (!visible_) {
    for (TControl* c = layer::FocusWindow(); c; c = c->Parent())
      if (c == this && !Is<TCustomForm>()) {
        if (TCustomForm* f = GetParentForm(this)) {
          if (f != this) f->DefocusControl(static_cast<TWinControl*>(layer::FocusWindow()), false);
        }
        break;
      }
  }
  if (parent_ && (align_ != alNone)) parent_->Realign();
  Invalidate();
}

bool TControl::Showing() const {
  if (!visible_) return false;
  return parent_ ? parent_->Showing() : false;
}

void TControl::SetEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  EnabledChanged();
  Perform(CM_ENABLEDCHANGED);
}

void TControl::EnabledChanged() {
  if (!enabled_) {
    if (layer::CaptureControl() == this) layer::SetCaptureControl(nullptr);
    TWinControl* f = layer::FocusWindow();
    for (TControl* c = f; c; c = c->Parent())
      if (c == this && !Is<TCustomForm>()) {
        if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(f, false);
        break;
      }
  }
  Invalidate();
}

bool TControl::IsEnabledInTree() const {
  for (const TControl* c = this; c && (c == this || !c->Is<TCustomForm>()); c = c->Parent())
    if (!c->Enabled()) return false;
  return true;
}

void TControl::SetColor(TColor c) {
  if (c == color_ && !parentColor_) return;
  color_ = c;
  parentColor_ = false;
  ColorChanged();
  Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool v) {
  parentColor_ = v;
  if (v && parent_) {
    color_ = parent_->Color();
    ColorChanged();
    Perform(CM_COLORCHANGED);
    parentColor_ = true;
  }
}

void TControl::SetParentFont(bool v) {
  parentFont_ = v;
  if (v && parent_) {
    fontSync_ = true;
    font_->Assign(*parent_->Font());
    fontSync_ = false;
  }
}

bool TControl::ShowHint() const {
  if (parentShowHint_ && parent_) return parent_->ShowHint();
  return showHint_;
}

void TControl::SetPopupMenu(TPopupMenu* m) {
  if (popupMenu_ == m) return;
  if (popupMenu_) RemoveFreeNotification(popupMenu_);
  popupMenu_ = m;
  if (m) FreeNotification(m);
}

void TControl::Notification(TComponent* comp, TOperation op) {
  TComponent::Notification(comp, op);
  if (op == opRemove && comp == popupMenu_) popupMenu_ = nullptr;
}

void TControl::SetTextBuf(const AnsiString& s) {
  if (s == text_) return;
  text_ = s;
  Perform(CM_TEXTCHANGED);
}

void TControl::Invalidate() {
  if (!visible_) return;
  if (parent_ || Is<TCustomForm>()) layer::InvalidateControl(this, nullptr);
}

void TControl::Repaint() {
  Invalidate();
  layer::PaintPending(this);
}

void TControl::Update() { layer::PaintPending(this); }

// False when the item is missing or already in place.
template <class T> static bool MoveInList(std::vector<T*>& v, T* item, bool front) {
  auto it = std::find(v.begin(), v.end(), item);
  if (it == v.end() || it == (front ? v.end() - 1 : v.begin())) return false;
  v.erase(it);
  if (front) v.push_back(item); else v.insert(v.begin(), item);
  return true;
}

// A control already in place changes nothing and asks for no paint.
void TControl::BringToFront() {
  if (!parent_) return;
  const bool moved = As<TWinControl>(this) ? MoveInList(parent_->windowed_, As<TWinControl>(this), true)
                                           : MoveInList(parent_->graphic_, static_cast<TControl*>(this), true);
  if (moved) layer::InvalidateControl(parent_, nullptr);
}

void TControl::SendToBack() {
  if (!parent_) return;
  const bool moved = As<TWinControl>(this) ? MoveInList(parent_->windowed_, As<TWinControl>(this), false)
                                           : MoveInList(parent_->graphic_, static_cast<TControl*>(this), false);
  if (moved) layer::InvalidateControl(parent_, nullptr);
}

LRESULT TControl::Perform(uint32_t msg, WPARAM wparam, LPARAM lparam) {
  TMessage m{msg, wparam, lparam, 0};
  WndProc(m);
  return m.Result;
}

bool TControl::MouseCapture() const { return layer::CaptureControl() == this; }
void TControl::SetMouseCapture(bool on) {
  if (on) layer::SetCaptureControl(this);
  else if (layer::CaptureControl() == this) layer::SetCaptureControl(nullptr);
}
bool TControl::MouseInside() const { return layer::MouseControl() == this; }

void TControl::Click() { if (OnClick) OnClick(this); }
void TControl::DblClick() { if (OnDblClick) OnDblClick(this); }
void TControl::MouseDown(TMouseButton b, TShiftState s, int x, int y) { if (OnMouseDown) OnMouseDown(this, b, s, x, y); }
void TControl::MouseMove(TShiftState s, int x, int y) { if (OnMouseMove) OnMouseMove(this, s, x, y); }
void TControl::MouseUp(TMouseButton b, TShiftState s, int x, int y) { if (OnMouseUp) OnMouseUp(this, b, s, x, y); }
void TControl::KeyDown(uint16_t& key, TShiftState s) { if (OnKeyDown) OnKeyDown(this, key, s); }
void TControl::KeyPress(char& key) { if (OnKeyPress) OnKeyPress(this, key); }
void TWinControl::KeyPressW(WideChar& key) {
  char c = WideCharToAnsi(key);
  const char before = c;
  KeyPress(c);
  if (c == 0) key = 0;
  else if (c != before) key = AnsiToWide(AnsiString(1, c))[0];
}
void TControl::KeyUp(uint16_t& key, TShiftState s) { if (OnKeyUp) OnKeyUp(this, key, s); }
bool TControl::DoMouseWheel(TShiftState s, int delta, TPoint pos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, s, delta, pos, handled);
  return handled;
}
void TControl::Resize() { if (OnResize) OnResize(this); }
void TControl::DoEnter() { if (OnEnter) OnEnter(this); }
void TControl::DoExit() { if (OnExit) OnExit(this); }

void TControl::AnchorsMoved(int dx, int dy) {
  if (align_ != alNone || (anchors_ == (akLeft | akTop))) return;
  int l = left_, t = top_, w = width_, h = height_;
  if (anchors_ & akRight) {
    if (anchors_ & akLeft) w += dx; else l += dx;
  } else if (!(anchors_ & akLeft)) {
    l += dx / 2;
  }
  if (anchors_ & akBottom) {
    if (anchors_ & akTop) h += dy; else t += dy;
  } else if (!(anchors_ & akTop)) {
    t += dy / 2;
  }
  SetBounds(l, t, w, h);
}

static TShiftState MouseShift(WPARAM w) {
  TShiftState s = 0;
  if (w & MK_SHIFT) s |= ssShift;
  if (w & MK_CONTROL) s |= ssCtrl;
  if (w & MK_LBUTTON) s |= ssLeft;
  if (w & MK_RBUTTON) s |= ssRight;
  if (w & MK_MBUTTON) s |= ssMiddle;
  if (g_keyShift & ssAlt) s |= ssAlt;
  return s;
}

void TControl::HandleMouse(TMessage& m) {
  int x = LoWordSigned(m.LParam), y = HiWordSigned(m.LParam);
  TShiftState s = MouseShift(m.WParam);
  bool std = !(ControlStyle & csNoStdEvents);
  auto down = [&](TMouseButton b, TShiftState extra) {
    if (ControlStyle & csCaptureMouse) SetMouseCapture(true);
    if (b == mbLeft && (ControlStyle & csClickEvents) && !(extra & ssDouble)) ControlState |= csClicked;
    if (b == mbLeft && (extra & ssDouble) && (ControlStyle & csClickEvents)) DblClick();
    if (std) MouseDown(b, s | extra, x, y);
  };
  auto up = [&](TMouseButton b) {
    if (ControlStyle & csCaptureMouse) SetMouseCapture(false);
    if (b == mbLeft && (ControlState & csClicked)) {
      ControlState &= ~csClicked;
      if (PtInRect(ClientRect(), TPoint{x, y})) Click();
    }
    if (std) MouseUp(b, s, x, y);
  };
  switch (m.Msg) {
    case WM_LBUTTONDOWN: down(mbLeft, 0); break;
    case WM_RBUTTONDOWN: down(mbRight, 0); break;
    case WM_MBUTTONDOWN: down(mbMiddle, 0); break;
    case WM_LBUTTONDBLCLK: down(mbLeft, ssDouble); break;
    case WM_RBUTTONDBLCLK: down(mbRight, ssDouble); break;
    case WM_MBUTTONDBLCLK: down(mbMiddle, ssDouble); break;
    case WM_LBUTTONUP: up(mbLeft); break;
    case WM_MBUTTONUP: up(mbMiddle); break;
    case WM_RBUTTONUP: {
      up(mbRight);
      TPoint sp = ClientToScreen(TPoint{x, y});
      Perform(WM_CONTEXTMENU, 0, MakeLParam(sp.X, sp.Y));
      break;
    }
    case WM_MOUSEMOVE:
      if (std) MouseMove(s, x, y);
      break;
  }
}

void TControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP: case WM_MOUSEMOVE:
      HandleMouse(m);
      break;
    case WM_CONTEXTMENU: {
      TPoint sp{LoWordSigned(m.LParam), HiWordSigned(m.LParam)};
      if (sp.X == -1 && sp.Y == -1) {
        // From the keyboard, for a control without a point of its own: its top left.
        sp = ClientToScreen(TPoint{0, 0});
        m.LParam = MakeLParam(sp.X, sp.Y);
      }
      bool handled = false;
      if (OnContextPopup) OnContextPopup(this, ScreenToClient(sp), handled);
      if (handled) { m.Result = 1; break; }
      if (popupMenu_ && popupMenu_->AutoPopup) {
        popupMenu_->PopupComponent = this;
        popupMenu_->Popup(sp.X, sp.Y);
        m.Result = 1;
      } else if (parent_) {
        m.Result = parent_->Perform(WM_CONTEXTMENU, m.WParam, m.LParam);
      }
      break;
    }
    case WM_MOUSEWHEEL:
    case CM_MOUSEWHEEL: {
      int delta = static_cast<int16_t>(HiWord(m.WParam));
      TShiftState s = MouseShift(LoWord(m.WParam));
      TPoint p{LoWordSigned(m.LParam), HiWordSigned(m.LParam)};
      if (DoMouseWheel(s, delta, p)) m.Result = 1;
      else if (parent_) m.Result = parent_->Perform(WM_MOUSEWHEEL, m.WParam, m.LParam);
      break;
    }
    case WM_SIZE:
      Resize();
      break;
    case WM_MOVE:
      Moved();
      break;
    case CM_MOUSEENTER:
      if (OnMouseEnter) OnMouseEnter(this);
      break;
    case CM_MOUSELEAVE:
      if (OnMouseLeave) OnMouseLeave(this);
      break;
    case CM_FONTCHANGED:
    case CM_COLORCHANGED:
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
      Invalidate();
      break;
    case CM_PARENTFONTCHANGED:
      if (parentFont_ && parent_) {
        fontSync_ = true;
        font_->Assign(*parent_->Font());
        fontSync_ = false;
      }
      break;
    case CM_PARENTCOLORCHANGED:
      if (parentColor_ && parent_) {
        color_ = parent_->Color();
        ColorChanged();
        Perform(CM_COLORCHANGED);
        parentColor_ = true;
      }
      break;
    case CM_ENTER:
      DoEnter();
      break;
    case CM_EXIT:
      DoExit();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  Destroying();
  // Leave the parent while still a windowed control (the base destructor no longer is one).
  if (parent_) parent_->RemoveControl(this);
  layer::ControlGone(this);
  // Children that are still here go with us (owned ones remove themselves first when freed).
  while (!windowed_.empty()) {
    TControl* c = windowed_.back();
    RemoveControl(c);
    delete c;
  }
  while (!graphic_.empty()) {
    TControl* c = graphic_.back();
    RemoveControl(c);
    delete c;
  }
  if (handle_) {
    HandleMap().erase(handle_);
    DragAcceptFiles(handle_, false);
  }
  DcCanvases().erase(this);
}

TControl* TWinControl::Controls(int i) const {
  size_t n = graphic_.size();
  if (i < 0 || i >= ControlCount())
    throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(i) + ")");
  if (static_cast<size_t>(i) < n) return graphic_[static_cast<size_t>(i)];
  return windowed_[static_cast<size_t>(i) - n];
}

void TWinControl::InsertControl(TControl* c) {
  if (!c || c->parent_ == this) return;
  if (auto* w = As<TWinControl>(c)) {
    windowed_.push_back(w);
    tabList_.push_back(w);
  } else {
    graphic_.push_back(c);
  }
  c->parent_ = this;
  if (c->parentFont_) {
    c->fontSync_ = true;
    c->font_->Assign(*font_);
    c->fontSync_ = false;
  }
  if (c->parentColor_) c->color_ = color_;
  if (c->align_ != alNone) RealignFor(c);
  c->Invalidate();
  ChildBoundsChanged(c);
}

void TWinControl::RemoveControl(TControl* c) {
  if (!c || c->parent_ != this) return;
  // Focus, capture and mouse leave the removed subtree.
  for (TControl* x = layer::FocusWindow(); x; x = x->Parent())
    if (x == c) {
      if (TCustomForm* f = GetParentForm(this)) f->DefocusControl(layer::FocusWindow(), true);
      break;
    }
  for (TControl* x = layer::CaptureControl(); x; x = x->Parent())
    if (x == c) { layer::SetCaptureControl(nullptr); break; }
  for (TControl* x = layer::MouseControl(); x; x = x->Parent())
    if (x == c) { layer::ControlGone(layer::MouseControl()); break; }
  if (TCustomForm* f = GetParentForm(this)) f->ForgetControl(c, true);
  if (c->Visible()) layer::InvalidateControl(this, nullptr);
  // From the back: children mostly go in the reverse order of their making.
  auto drop = [](auto& list, auto* x) {
    auto it = std::find(list.rbegin(), list.rend(), x);
    if (it != list.rend()) list.erase(std::next(it).base());
  };
  if (auto* w = As<TWinControl>(c)) {
    drop(windowed_, w);
    drop(tabList_, w);
  } else {
    drop(graphic_, c);
  }
  c->parent_ = nullptr;
  if (c->align_ != alNone && !HasState(csDestroying)) Realign();
  if (!HasState(csDestroying)) ChildBoundsChanged(c);
}

bool TWinControl::ContainsControl(const TControl* c) const {
  for (; c; c = c->Parent())
    if (c == this) return true;
  return false;
}

TControl* TWinControl::ControlAtPos(TPoint p, bool allowDisabled, bool allowWinControls) const {
  auto hit = [&](TControl* c) {
    return c->Visible() && (allowDisabled || c->Enabled()) && PtInRect(c->BoundsRect(), p);
  };
  if (allowWinControls)
    for (auto it = windowed_.rbegin(); it != windowed_.rend(); ++it)
      if (hit(*it)) return *it;
  for (auto it = graphic_.rbegin(); it != graphic_.rend(); ++it)
    if (hit(*it)) return *it;
  return nullptr;
}

void TWinControl::Broadcast(TMessage& msg) {
  // Copy: a handler may change the tree.
  std::vector<TControl*> all(graphic_.begin(), graphic_.end());
  all.insert(all.end(), windowed_.begin(), windowed_.end());
  for (TControl* c : all) {
    c->WndProc(msg);
    if (msg.Result != 0) return;
  }
}

int TWinControl::TabOrder() const {
  if (!parent_) return -1;
  auto& v = parent_->tabList_;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

void TWinControl::SetTabOrder(int order) {
  if (!parent_) return;
  // Tab order is kept as a list of the parent's windowed children.
  auto& list = parent_->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it != list.end()) list.erase(it);
  if (order < 0) order = 0;
  if (order > static_cast<int>(list.size())) order = static_cast<int>(list.size());
  list.insert(list.begin() + order, this);
}

bool TWinControl::CanFocus() const {
  TCustomForm* form = GetParentForm(this);
  if (!form) return false;
  for (const TControl* c = this; c && c != form; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

void TWinControl::SetFocus() {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this) {
    form->FocusControl(this);
  } else if (auto* f = As<TCustomForm>(this)) {
    f->SetFocus();
  }
}

bool TWinControl::Focused() const { return layer::FocusWindow() == this; }

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
  for (TWinControl* c : tabList_) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* cur, bool forward, bool checkTabStop,
                                          bool checkParent) const {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  int n = static_cast<int>(list.size());
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (list[static_cast<size_t>(i)] == cur) { start = i; break; }
  if (start < 0) start = forward ? n - 1 : 0;
  int i = start;
  for (int step = 0; step < n; ++step) {
    i = forward ? (i + 1) % n : (i - 1 + n) % n;
    TWinControl* c = list[static_cast<size_t>(i)];
    if (c == cur) break;
    if (c->CanFocus() && (!checkTabStop || c->TabStop) && (!checkParent || c->Parent() == this) &&
        !c->Is<TCustomForm>()) {
      // A container that holds focusable controls passes the focus on; skip it unless it
      // takes the focus itself.
      return c;
    }
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* cur, bool forward, bool checkTabStop) {
  TWinControl* c = FindNextControl(cur, forward, checkTabStop, !checkTabStop);
  if (c) c->SetFocus();
}

HWND TWinControl::Handle() const {
  if (!handle_) {
    handle_ = g_nextHandle++;
    HandleMap()[handle_] = const_cast<TWinControl*>(this);
  }
  return handle_;
}

void TWinControl::EnableAlign() {
  if (alignLevel_ > 0) --alignLevel_;
  if (alignLevel_ == 0 && alignPending_) Realign();
}

void TWinControl::AdjustClientRect(TRect& rect) const { (void)rect; }

void TWinControl::Realign() { RealignFor(nullptr); }

void TWinControl::RealignFor(TControl* changed) {
  if (alignLevel_ > 0 || HasState(csDestroying)) {
    alignPending_ = true;
    return;
  }
  alignPending_ = false;
  ++alignLevel_;
  TRect r = ClientRect();
  AdjustClientRect(r);
  AlignControls(changed, r);
  --alignLevel_;
}

void TWinControl::AlignControls(TControl* changed, TRect& rect) {
  std::vector<TControl*> all(graphic_.begin(), graphic_.end());
  all.insert(all.end(), windowed_.begin(), windowed_.end());
  static const TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
  for (TAlign a : order) {
    // The control whose place just changed goes first among equals.
    std::vector<TControl*> list;
    if (changed && changed->align_ == a && changed->Visible() && changed->parent_ == this) list.push_back(changed);
    for (TControl* c : all)
      if (c->align_ == a && c->Visible() && c != changed) list.push_back(c);
    auto before = [a](TControl* x, TControl* y) {
      switch (a) {
        case alTop: return x->Top() < y->Top();
        case alBottom: return x->Top() + x->Height() > y->Top() + y->Height();
        case alLeft: return x->Left() < y->Left();
        case alRight: return x->Left() + x->Width() > y->Left() + y->Width();
        default: return false;
      }
    };
    std::stable_sort(list.begin(), list.end(), before);
    for (TControl* c : list) {
      int w = rect.Width(), h = rect.Height();
      switch (a) {
        case alTop:
          c->SetBounds(rect.Left, rect.Top, w, c->Height());
          rect.Top += c->Height();
          break;
        case alBottom:
          c->SetBounds(rect.Left, rect.Bottom - c->Height(), w, c->Height());
          rect.Bottom -= c->Height();
          break;
        case alLeft:
          c->SetBounds(rect.Left, rect.Top, c->Width(), h);
          rect.Left += c->Width();
          break;
        case alRight:
          c->SetBounds(rect.Right - c->Width(), rect.Top, c->Width(), h);
          rect.Right -= c->Width();
          break;
        case alClient:
          c->SetBounds(rect.Left, rect.Top, w, h);
          break;
        default: break;
      }
    }
  }
}

void TWinControl::Resize() {
  TRect cr = ClientRect();
  if (lastClientW_ >= 0) {
    int dx = cr.Width() - lastClientW_, dy = cr.Height() - lastClientH_;
    if (dx || dy) {
      std::vector<TControl*> all(graphic_.begin(), graphic_.end());
      all.insert(all.end(), windowed_.begin(), windowed_.end());
      for (TControl* c : all) c->AnchorsMoved(dx, dy);
    }
  }
  lastClientW_ = cr.Width();
  lastClientH_ = cr.Height();
  Realign();
  TControl::Resize();
}

void TWinControl::SetVisible(bool v) { TControl::SetVisible(v); }
void TWinControl::VisibleChanged() { TControl::VisibleChanged(); }

void TWinControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_SETFOCUS:
      if (TCustomForm* f = GetParentForm(this))
        if (f != this) f->SetFocusedControl(this);
      Invalidate();
      break;
    case WM_KILLFOCUS:
      Invalidate();
      break;
    case WM_GETDLGCODE:
      m.Result = 0;
      break;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
    case CM_FOCUSCHANGED:
      Broadcast(m);
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      uint16_t key = static_cast<uint16_t>(m.WParam);
      const TShiftState shift = KeyDataToShiftState(m.LParam);
      if (!(ControlStyle & csNoStdEvents)) KeyDown(key, shift);
      m.WParam = key;
      m.Result = key == 0 ? 1 : 0;
      break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      uint16_t key = static_cast<uint16_t>(m.WParam);
      if (!(ControlStyle & csNoStdEvents)) KeyUp(key, KeyDataToShiftState(m.LParam));
      m.WParam = key;
      m.Result = key == 0 ? 1 : 0;
      break;
    }
    case WM_CHAR: {
      if (UnicodeChars) {
        WideChar w = static_cast<WideChar>(m.WParam);
        if (!(ControlStyle & csNoStdEvents)) KeyPressW(w);
        m.WParam = w;
        m.Result = w == 0 ? 1 : 0;
        break;
      }
      char ch = static_cast<char>(m.WParam);
      if (!(ControlStyle & csNoStdEvents)) KeyPress(ch);
      m.WParam = static_cast<unsigned char>(ch);
      m.Result = ch == 0 ? 1 : 0;
      break;
    }
    case WM_ERASEBKGND: {
      if (TCanvas* c = TCanvas::FromHandle(reinterpret_cast<HDC>(m.WParam))) c->FloodFillRect(ClientRect(), Color());
      m.Result = 1;
      break;
    }
    case WM_PAINT: {
      HDC dc = reinterpret_cast<HDC>(m.WParam);
      if (dc) {
        ControlState |= csCustomPaint;
        PaintWindow(dc);
        PaintControls(dc);
        ControlState &= ~csCustomPaint;
      } else {
        Repaint();
      }
      break;
    }
    case WM_NEXTDLGCTL: {
      if (TCustomForm* f = GetParentForm(this)) {
        TWinControl* cur = layer::FocusWindow();
        if (m.LParam) {
          if (TWinControl* t = FindControl(static_cast<HWND>(m.WParam))) t->SetFocus();
        } else {
          f->SelectNext(cur, m.WParam == 0, true);
        }
      }
      break;
    }
    case CM_COLORCHANGED: {
      TMessage pm{CM_PARENTCOLORCHANGED, 0, 0, 0};
      for (int i = 0; i < ControlCount(); ++i) Controls(i)->WndProc(pm);
      Invalidate();
      break;
    }
    case CM_FONTCHANGED: {
      TMessage pm{CM_PARENTFONTCHANGED, 0, 0, 0};
      for (int i = 0; i < ControlCount(); ++i) Controls(i)->WndProc(pm);
      Invalidate();
      break;
    }
    case CM_ENABLEDCHANGED:
    case CM_VISIBLECHANGED:
      Invalidate();
      break;
    default:
      TControl::WndProc(m);
      break;
  }
}

void TWinControl::PaintWindow(HDC dc) { (void)dc; }

void TWinControl::PaintControls(HDC dc) {
  for (TControl* c : std::vector<TControl*>(graphic_)) {
    if (!c->Visible() || c->Width() <= 0 || c->Height() <= 0) continue;
    auto* g = static_cast<TGraphicControl*>(c);
    TCanvas* cv = g->Canvas();
    if (!layer::AttachToDc(*cv, dc, TPoint{c->Left(), c->Top()}, c->ClientRect())) continue;
    c->ControlState |= csCustomPaint;
    try {
      c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(cv->Handle()));
    } catch (...) {
      c->ControlState &= ~csCustomPaint;
      layer::DetachFromDc(*cv, dc);
      throw;
    }
    c->ControlState &= ~csCustomPaint;
    layer::DetachFromDc(*cv, dc);
  }
}

// ---------------------------------------------------------------- TCustomControl, TGraphicControl

TCustomControl::TCustomControl(TComponent* owner)
    : TWinControl(owner), canvas_(std::make_unique<TControlCanvas>()) {
  canvas_->Control = this;
}
TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintWindow(HDC dc) {
  if (TCanvas::FromHandle(dc) == canvas_.get()) {
    canvas_->SetFont(*Font());
    canvas_->Brush()->SetColor(Color());
    Paint();
    return;
  }
  // Someone else's device (a child paints our background into itself).
  if (!layer::AttachToDc(*canvas_, dc, TPoint{}, ClientRect())) return;
  canvas_->SetFont(*Font());
  canvas_->Brush()->SetColor(Color());
  try {
    Paint();
  } catch (...) {
    layer::DetachFromDc(*canvas_, dc);
    throw;
  }
  layer::DetachFromDc(*canvas_, dc);
}

TGraphicControl::TGraphicControl(TComponent* owner)
    : TControl(owner), canvas_(std::make_unique<TControlCanvas>()) {
  canvas_->Control = this;
}
TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::WndProc(TMessage& m) {
  if (m.Msg == WM_PAINT && m.WParam) {
    HDC dc = reinterpret_cast<HDC>(m.WParam);
    bool own = TCanvas::FromHandle(dc) == canvas_.get();
    if (!own && !layer::AttachToDc(*canvas_, dc, TPoint{}, ClientRect())) return;
    canvas_->SetFont(*Font());
    canvas_->Brush()->SetColor(Color());
    Paint();
    if (!own) layer::DetachFromDc(*canvas_, dc);
    return;
  }
  TControl::WndProc(m);
}

// ---------------------------------------------------------------- Mouse

namespace {
TPoint g_cursorPos{};
}

TPoint TMouse::CursorPos() const { return g_cursorPos; }
void TMouse::SetCursorPos(TPoint p) { g_cursorPos = p; }
TControl* TMouse::Capture() const { return layer::CaptureControl(); }
void TMouse::SetCapture(TControl* c) { layer::SetCaptureControl(c); }
TMouse* Mouse() {
  static TMouse m;
  return &m;
}
