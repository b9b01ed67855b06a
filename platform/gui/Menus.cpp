#include "platform/gui/Menus.h"

#include <algorithm>
#include <map>
#include <memory>

#include "platform/gui/Dispatch.h"
#include "platform/gui/Forms.h"
#include "platform/gui/QtApp.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/Timer.h"

static bool IsAccelChar(char ch, const AnsiString& caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') { ++i; continue; }
    return AnsiUpperChar(caption[i + 1]) == AnsiUpperChar(ch);
  }
  return false;
}

TShortCut ShortCut(uint16_t key, TShiftState shift) {
  TShortCut sc = key & 0xFF;
  if (shift & ssShift) sc |= scShift;
  if (shift & ssCtrl) sc |= scCtrl;
  if (shift & ssAlt) sc |= scAlt;
  return sc;
}

void ShortCutToKey(TShortCut sc, uint16_t& key, TShiftState& shift) {
  key = sc & 0xFF;
  shift = 0;
  if (sc & scShift) shift |= ssShift;
  if (sc & scCtrl) shift |= ssCtrl;
  if (sc & scAlt) shift |= ssAlt;
}

static AnsiString KeyName(uint16_t k) {
  if ((k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9')) return AnsiString(1, static_cast<char>(k));
  if (k >= VK_F1 && k <= VK_F12) return "F" + std::to_string(k - VK_F1 + 1);
  if (k >= VK_NUMPAD0 && k <= VK_NUMPAD9) return "Num " + std::to_string(k - VK_NUMPAD0);
  switch (k) {
    case VK_BACK: return "Rück";
    case VK_TAB: return "Tab";
    case VK_RETURN: return "Eingabe";
    case VK_ESCAPE: return "Esc";
    case VK_SPACE: return "Leer";
    case VK_PRIOR: return "Bild auf";
    case VK_NEXT: return "Bild ab";
    case VK_END: return "Ende";
    case VK_HOME: return "Pos1";
    case VK_LEFT: return "Links";
    case VK_UP: return "Auf";
    case VK_RIGHT: return "Rechts";
    case VK_DOWN: return "Ab";
    case VK_INSERT: return "Einfg";
    case VK_DELETE: return "Entf";
    case VK_MULTIPLY: return "Num *";
    case VK_ADD: return "Num +";
    case VK_SUBTRACT: return "Num -";
    case VK_DIVIDE: return "Num /";
    case VK_DECIMAL: return "Num ,";
    case VK_OEM_PLUS: return "+";
    case VK_OEM_MINUS: return "-";
    case VK_OEM_COMMA: return ",";
    case VK_OEM_PERIOD: return ".";
    default: return AnsiString();
  }
}

AnsiString ShortCutToText(TShortCut sc) {
  AnsiString name = KeyName(sc & 0xFF);
  if (name.empty()) return AnsiString();
  name = A(name.c_str());
  AnsiString r;
  if (sc & scShift) r += "Umsch+";
  if (sc & scCtrl) r += "Strg+";
  if (sc & scAlt) r += "Alt+";
  return r + name;
}

TShortCut TextToShortCut(const AnsiString& text) {
  AnsiString t = text;
  TShortCut mods = 0;
  for (;;) {
    if (t.rfind("Umsch+", 0) == 0) { mods |= scShift; t = t.substr(6); }
    else if (t.rfind("Strg+", 0) == 0) { mods |= scCtrl; t = t.substr(5); }
    else if (t.rfind("Alt+", 0) == 0) { mods |= scAlt; t = t.substr(4); }
    else if (t.rfind("Shift+", 0) == 0) { mods |= scShift; t = t.substr(6); }
    else if (t.rfind("Ctrl+", 0) == 0) { mods |= scCtrl; t = t.substr(5); }
    else break;
  }
  for (int k = 1; k < 256; ++k) {
    AnsiString n = KeyName(static_cast<uint16_t>(k));
    if (!n.empty() && AnsiSameText(A(n.c_str()), t)) return static_cast<TShortCut>(mods | k);
  }
  return scNone;
}

// ---------------------------------------------------------------- TMenuItem

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem() {
  Destroying();
  if (parent_) parent_->Remove(this);
  while (!items_.empty()) {
    TMenuItem* it = items_.back();
    items_.pop_back();
    it->parent_ = nullptr;
    delete it;
  }
}

TMenuItem* TMenuItem::Items(int i) const {
  if (i < 0 || i >= Count()) throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(i) + ")");
  return items_[static_cast<size_t>(i)];
}

int TMenuItem::MenuIndex() const {
  if (!parent_) return -1;
  auto& v = parent_->items_;
  return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item) return;
  if (item->parent_) throw EInvalidOperation("Menüeintrag ist bereits eingefügt");
  if (index < 0) index = 0;
  if (index > Count()) index = Count();
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  MenuChanged(true);
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->parent_ = nullptr;
  if (!HasState(csDestroying)) MenuChanged(true);
}

void TMenuItem::Delete(int index) {
  TMenuItem* it = Items(index);
  Remove(it);
  delete it;
}

void TMenuItem::Clear() {
  while (Count() > 0) Delete(Count() - 1);
}

TMenuItem* TMenuItem::Find(const AnsiString& caption) const {
  for (TMenuItem* it : items_) {
    AnsiString c;
    for (char ch : it->caption_)
      if (ch != '&') c += ch;
    if (AnsiSameText(c, caption)) return it;
  }
  return nullptr;
}

TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* x = this;
  while (x->parent_) x = x->parent_;
  return x->menu_;
}

void TMenuItem::Click() {
  if (!Enabled) return;
  if (OnClick) OnClick(this);
}

// ---------------------------------------------------------------- TMenu

TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(nullptr)) { items_->menu_ = this; }
TMenu::~TMenu() { delete items_; }

static TMenuItem* FindSc(TMenuItem* root, TShortCut sc) {
  for (int i = 0; i < root->Count(); ++i) {
    TMenuItem* it = root->Items(i);
    if (!it->Visible) continue;
    if (it->ShortCut == sc && it->ShortCut != scNone) return it;
    if (TMenuItem* s = FindSc(it, sc)) return s;
  }
  return nullptr;
}

TMenuItem* TMenu::FindItemByShortCut(TShortCut sc) const { return FindSc(items_, sc); }

bool TMenu::IsShortCut(uint16_t key, TShiftState shift) {
  TShortCut sc = ShortCut(key, shift & (ssShift | ssCtrl | ssAlt));
  TMenuItem* it = FindItemByShortCut(sc);
  if (!it) return false;
  // Disabled items eat their short-cut without acting, as menus do.
  for (TMenuItem* p = it; p; p = p->Parent())
    if (!p->Enabled) return true;
  it->Click();
  return true;
}

TSize TMenu::MeasureItem(TMenuItem* item, TCanvas* canvas) {
  int w = canvas->TextWidth(item->Caption()) + 40;
  if (item->ShortCut != scNone) w += canvas->TextWidth(ShortCutToText(item->ShortCut)) + 24;
  int h = item->IsLine() ? 8 : std::max(19, canvas->TextHeight("Wg") + 4);
  if (item->OnMeasureItem) item->OnMeasureItem(item, canvas, w, h);
  return TSize{w, h};
}

void TMenu::DrawItem(TMenuItem* item, TCanvas* canvas, const TRect& r, TOwnerDrawState state) {
  if (item->OnAdvancedDrawItem) {
    item->OnAdvancedDrawItem(item, canvas, r, state);
    return;
  }
  canvas->Brush()->SetColor((state & odSelected) ? clHighlight : clMenu);
  canvas->FillRect(r);
  if (item->IsLine()) {
    canvas->Pen()->SetColor(clBtnShadow);
    int y = (r.Top + r.Bottom) / 2;
    canvas->MoveTo(r.Left + 2, y);
    canvas->LineTo(r.Right - 2, y);
    return;
  }
  canvas->Font()->SetColor((state & odDisabled) ? clGrayText : (state & odSelected) ? clHighlightText : clMenuText);
  canvas->Brush()->SetStyle(bsClear);
  TRect tr = r;
  tr.Left += 20;
  DrawText(*canvas, item->Caption(), tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  if (item->ShortCut != scNone) {
    TRect sr = r;
    sr.Right -= 12;
    DrawText(*canvas, ShortCutToText(item->ShortCut), sr, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
  }
  canvas->Brush()->SetStyle(bsSolid);
}

// ---------------------------------------------------------------- layer-drawn item list

TMenuItemList::TMenuItemList(TComponent* owner, TMenuItem* root) : TCustomControl(owner), root_(root) {
  ControlStyle = csCaptureMouse | csClickEvents | csOpaque;
  TabStop = true;
  SetColor(clMenu);
  Layout();
  rest_ = MakeRestTimer();
}

TTimer* TMenuItemList::MakeRestTimer() {
  // The host's menus open a sub-menu when the pointer has rested on its item this long.
  auto* t = new TTimer(this);
  t->SetEnabled(false);
  t->SetInterval(400);
  t->OnTimer = [this](TObject*) { Rested(); };
  return t;
}

void TMenuItemList::Layout() {
  items_.clear();
  rects_.clear();
  TCanvas* c = Canvas();
  c->SetFont(*Font());
  int y = 2;
  for (int i = 0; i < root_->Count(); ++i) {
    TMenuItem* it = root_->Items(i);
    if (!it->Visible) continue;
    TSize sz = TMenu::MeasureItem(it, c);
    items_.push_back(it);
    rects_.push_back(Rect(2, y, 2 + sz.cx, y + sz.cy));
    y += sz.cy;
  }
}

TSize TMenuItemList::PreferredSize() {
  Layout();
  int w = 0, h = 4;
  for (const TRect& r : rects_) {
    w = std::max(w, r.Width());
    h = std::max(h, r.Bottom + 2);
  }
  return TSize{w + 4, h};
}

TRect TMenuItemList::ItemRect(int i) const {
  if (i < 0 || i >= static_cast<int>(rects_.size())) return TRect{};
  TRect r = rects_[static_cast<size_t>(i)];
  r.Right = Width() - 2;
  return r;
}

void TMenuItemList::SetHotIndex(int i) {
  if (i == hot_) return;
  hot_ = i;
  Invalidate();
}

int TMenuItemList::IndexAt(int y) const {
  for (size_t i = 0; i < rects_.size(); ++i)
    if (y >= rects_[i].Top && y < rects_[i].Bottom) return static_cast<int>(i);
  return -1;
}

void TMenuItemList::Paint() {
  TCanvas* c = Canvas();
  TRect all = ClientRect();
  c->Brush()->SetColor(clMenu);
  c->FillRect(all);
  c->Brush()->SetColor(clBtnShadow);
  c->FrameRect(all);
  for (int i = 0; i < ItemCount(); ++i) {
    TMenuItem* it = items_[static_cast<size_t>(i)];
    TOwnerDrawState st = 0;
    if (i == hot_ && !it->IsLine()) st |= odSelected;
    if (!it->Enabled) st |= odDisabled | odGrayed;
    if (it->Checked) st |= odChecked;
    if (it->Default) st |= odDefault;
    c->SetFont(*Font());
    TRect r = ItemRect(i);
    int saved = c->SaveDC();
    c->IntersectClipRect(r);
    TMenu::DrawItem(it, c, r, st);
    c->RestoreDC(saved);
    if (it->Count() > 0) {  // sub-menu arrow
      TColor a = (st & odSelected) ? clHighlightText : clMenuText;
      c->Brush()->SetColor(a);
      c->Pen()->SetColor(a);
      int cx = r.Right - 8, cy = (r.Top + r.Bottom) / 2;
      c->Polygon({{cx - 2, cy - 4}, {cx + 2, cy}, {cx - 2, cy + 4}});
    }
  }
}

// ---------------------------------------------------------------- open menus

namespace {

// The menus on screen: the windows of the open lists, outermost first; for a drop-down of a
// menu bar, its form and title, and the title to open once the menus have closed.
struct OpenMenus {
  std::vector<TCustomForm*> windows;
  TCustomForm* bar = nullptr;
  int title = -1;
  int next = -1;
  bool nextByKey = false;
  bool escaped = false;  // the drop-down ended by Escape: its title stays selected
};
OpenMenus& Open() {
  static OpenMenus m;
  return m;
}

// The menu bar the keyboard selected (F10, a tapped Alt) and its hot title.
struct BarMode {
  TCustomForm* form = nullptr;
  int title = -1;
  bool altAlone = false;  // Alt is down and no other key came since
};
BarMode& Bar() {
  static BarMode b;
  return b;
}

// Closes the open menu windows from index first on (all for 0).
void CloseMenusFrom(size_t first) {
  auto& w = Open().windows;
  for (size_t i = first; i < w.size(); ++i) w[i]->SetModalResult(mrCancel);
}

// The work area of the monitor a screen point lies on, else of the one the pointer is on.
TRect MenuArea(TPoint p) {
  for (TPoint q : {p, Mouse()->CursorPos()})
    for (int i = 0; i < Screen()->MonitorCount(); ++i) {
      TMonitor m = Screen()->Monitors(i);
      if (PtInRect(m.BoundsRect, q)) return m.WorkareaRect;
    }
  return Screen()->WorkAreaRect();
}

// Where a menu of size sz goes by its anchor (screen rectangle; empty for a point): below it
// (beside it for a sub-menu), flipped above or to the left where it does not fit, and kept on
// the screen.
TPoint PlaceMenu(TSize sz, const TRect& a, bool beside, int align) {
  const TRect s = MenuArea(TPoint{a.Left, a.Top});
  auto fit = [](int want, int other, int size, int lo, int hi) {
    if (want + size > hi || want < lo) want = other;
    return std::max(lo, std::min(want, hi - size));
  };
  int x = beside ? a.Right : a.Left, otherX = beside ? a.Left - sz.cx : a.Right - sz.cx;
  if (!beside && align == paRight) std::swap(x, otherX);
  if (!beside && align == paCenter) x = otherX = a.Left - sz.cx / 2;
  const int y = beside ? a.Top : a.Bottom, otherY = beside ? a.Bottom - sz.cy : a.Top - sz.cy;
  return TPoint{fit(x, otherX, sz.cx, s.Left, s.Right), fit(y, otherY, sz.cy, s.Top, s.Bottom)};
}

// The menu windows stay between menus, one for each level of open menus: the keys the host
// still sends a closed one (typed right behind the key that closed it) go on to the front form.
TForm* MenuWindow(size_t level) {
  struct Window {
    std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
    TFont font;  // the menus' own: a style given to every form meanwhile does not stay
  };
  static auto* windows = new std::vector<std::unique_ptr<Window>>;
  while (windows->size() <= level) {
    auto win = std::make_unique<Window>();
    win->form->PopupWindow = true;
    // A menu moves no focus: the control keeps its caret and selection, and the chosen item
    // acts on them.
    win->form->NoActivate = true;
    win->form->SetBorderStyle(bsNone);
    win->font.Assign(*win->form->Font());
    windows->push_back(std::move(win));
  }
  Window& w = *(*windows)[level];
  w.form->SetFont(w.font);
  return w.form.get();
}

// Shows root's items in a menu window of their own at the anchor until an item is chosen or
// the menu closes; nullptr when none was chosen.
TMenuItem* ShowMenuWindow(TMenuItem* root, const TRect& anchor, bool beside, int align, bool byKey) {
  auto& open = Open().windows;
  TForm* win = MenuWindow(open.size());
  std::unique_ptr<TMenuItemList> list(new TMenuItemList(win, root));
  list->SetParent(win);
  TSize sz = list->PreferredSize();
  TPoint p = PlaceMenu(sz, anchor, beside, align);
  win->SetBounds(p.X, p.Y, sz.cx, sz.cy);
  list->SetAlign(alClient);
  if (byKey) list->HotFirst();
  list->OnClick = [win](TObject*) { win->SetModalResult(mrOk); };
  open.push_back(win);
  try {
    win->ShowModal();
  } catch (...) {
    open.pop_back();
    throw;
  }
  open.pop_back();
  return list->Chosen;
}

}  // namespace

void TMenuItemList::HotFirst() {
  for (int i = 0; i < ItemCount(); ++i)
    if (!items_[static_cast<size_t>(i)]->IsLine() && items_[static_cast<size_t>(i)]->Enabled) {
      SetHotIndex(i);
      return;
    }
}

void TMenuItemList::Choose(int i, bool byKey) {
  rest_->SetEnabled(false);
  if (i < 0 || i >= ItemCount()) return;
  TMenuItem* it = items_[static_cast<size_t>(i)];
  if (it->IsLine() || !it->Enabled) return;
  if (it->Count() == 0) {
    Chosen = it;
    Click();
    return;
  }
  // Sub-menu: a list of its own beside this item; closed for the pointer resting on another
  // item of this list, that item's sub-menu follows.
  for (;;) {
    TRect r = ItemRect(i);
    TPoint tl = ClientToScreen(TPoint{0, r.Top}), br = ClientToScreen(TPoint{Width(), r.Bottom});
    openSub_ = i;
    pendingSub_ = -1;
    TMenuItem* chosen = nullptr;
    try {
      chosen = ShowMenuWindow(items_[static_cast<size_t>(i)], Rect(tl.X, tl.Y, br.X, br.Y), true, paLeft, byKey);
    } catch (...) {
      openSub_ = -1;
      throw;
    }
    openSub_ = -1;
    if (chosen) {
      Chosen = chosen;
      Click();
      return;
    }
    if (pendingSub_ < 0 || pendingSub_ >= ItemCount()) return;
    i = pendingSub_;
    byKey = false;
  }
}

void TMenuItemList::Rested() {
  rest_->SetEnabled(false);
  if (hot_ < 0 || hot_ >= ItemCount() || hot_ == openSub_) return;
  TMenuItem* it = items_[static_cast<size_t>(hot_)];
  const bool sub = !it->IsLine() && it->Enabled && it->Count() > 0;
  auto& w = Open().windows;
  const auto at = std::find(w.begin(), w.end(), GetParentForm(this));
  // The pointer went on into the open sub-menu: it stays.
  if (at == w.end() || !PtInRect((*at)->BoundsRect(), Mouse()->CursorPos())) return;
  const size_t level = static_cast<size_t>(at - w.begin());
  if (openSub_ >= 0 && level + 1 < w.size()) {
    // Another item's sub-menu is open: it closes, and this item's opens after it.
    pendingSub_ = sub ? hot_ : -1;
    CloseMenusFrom(level + 1);
  } else if (sub && level + 1 == w.size()) {
    // The sub-menu runs inside this tick, which holds its timer: the rests meanwhile count on
    // a timer of their own.
    std::unique_ptr<TTimer> spent(rest_);
    rest_ = MakeRestTimer();
    Choose(hot_, false);
  }
}

void TMenuItemList::MouseMove(TShiftState s, int x, int y) {
  TCustomControl::MouseMove(s, x, y);
  const int i = IndexAt(y);
  if (i == hot_) return;
  SetHotIndex(i);
  const bool sub = i >= 0 && !items_[static_cast<size_t>(i)]->IsLine() && items_[static_cast<size_t>(i)]->Enabled &&
                   items_[static_cast<size_t>(i)]->Count() > 0;
  // The count starts again on every change of the item.
  rest_->SetEnabled(false);
  if (sub || openSub_ >= 0) rest_->SetEnabled(true);
}

void TMenuItemList::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  TCustomControl::MouseUp(b, s, x, y);
  if (PtInRect(ClientRect(), TPoint{x, y})) Choose(IndexAt(y));
}

void TMenuItemList::KeyDown(uint16_t& key, TShiftState s) {
  TCustomControl::KeyDown(key, s);
  int n = ItemCount();
  auto& open = Open();
  // Level of this list among the open menus (0: the drop-down or popup itself).
  auto level = static_cast<size_t>(
      std::find(open.windows.begin(), open.windows.end(), GetParentForm(this)) - open.windows.begin());
  auto toTitle = [&](int step) {
    // Right and Left beyond a drop-down's sub-menus move to the next or previous title.
    if (!open.bar) return false;
    open.next = open.title + step;
    open.nextByKey = true;
    CloseMenusFrom(0);
    return true;
  };
  auto step = [&](int d) {
    if (n == 0) return;
    int i = hot_ < 0 && d < 0 ? 0 : hot_;
    for (int k = 0; k < n; ++k) {
      i = (i + d + n) % n;
      if (!items_[static_cast<size_t>(i)]->IsLine()) break;
    }
    SetHotIndex(i);
  };
  TMenuItem* hot = hot_ >= 0 && hot_ < n ? items_[static_cast<size_t>(hot_)] : nullptr;
  switch (key) {
    case VK_DOWN: step(1); break;
    case VK_UP: step(-1); break;
    case VK_RETURN: Choose(hot_, true); break;
    case VK_RIGHT:
      if (hot && hot->Count() > 0 && hot->Enabled) Choose(hot_, true);
      else toTitle(1);
      break;
    case VK_LEFT:
      if (level == 0 && toTitle(-1)) break;
      if (level > 0) CloseMenusFrom(level);
      break;
    case VK_ESCAPE:
      if (level == 0) open.escaped = true;
      CloseMenusFrom(level);
      break;
    default: break;
  }
}

void TMenuItemList::WndProc(TMessage& m) {
  if (m.Msg == WM_GETDLGCODE) {
    m.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
    return;
  }
  if (m.Msg == WM_CHAR) {
    TCustomControl::WndProc(m);
    char ch = static_cast<char>(m.WParam);
    for (int i = 0; i < ItemCount(); ++i)
      if (ch && IsAccelChar(ch, items_[static_cast<size_t>(i)]->Caption())) {
        Choose(i, true);
        break;
      }
    return;
  }
  TCustomControl::WndProc(m);
}

// ---------------------------------------------------------------- TPopupMenu

namespace layer {

// A popup of root's items at the anchor (through the hook); nullptr when none was chosen.
static TMenuItem* RunMenu(TMenuItem* root, const TRect& anchor, TPopupMenu* popup, int align, const AnsiString& name,
                          bool byKey) {
  TModalRequest req;
  req.Kind = mkPopup;
  req.Popup = popup;
  req.Root = root;
  req.Point = TPoint{anchor.Left, anchor.Bottom};
  bool answered = false;
  int r = RunModalHook(req, answered);
  TMenuItem* chosen = nullptr;
  if (answered) chosen = req.ChosenItem;
  else if (!NoUserInput()) {
    chosen = ShowMenuWindow(root, anchor, false, align, byKey);
    // Before the chosen item runs: the keys reach what it opens.
    PostDeferredMenuKeys();
  }
  RecordModal(mkPopup, name, chosen ? chosen->Caption() : AnsiString(), chosen ? mrOk : (answered ? r : mrCancel));
  return chosen;
}

TMenuItem* RunMenuPopup(TMenuItem* root, TPoint at, TPopupMenu* popup, int align, const AnsiString& name) {
  return RunMenu(root, Rect(at.X, at.Y, at.X, at.Y), popup, align, name, false);
}

static bool HasVisibleItems(const TMenu* m) {
  if (!m) return false;
  for (int i = 0; i < m->Items()->Count(); ++i)
    if (m->Items()->Items(i)->Visible) return true;
  return false;
}

int MenuBarHeight(const TCustomForm* f) {
  return f && f->BorderStyle() != bsNone && HasVisibleItems(f->Menu()) ? 19 : 0;
}

// Bar items and their rectangles (widget coordinates, the bar at the top).
static std::vector<std::pair<TMenuItem*, TRect>> BarItems(TCustomForm* f, TCanvas& c) {
  std::vector<std::pair<TMenuItem*, TRect>> out;
  TMenu* m = f->Menu();
  if (!m) return out;
  c.SetFont(*f->Font());
  int x = 2;
  for (int i = 0; i < m->Items()->Count(); ++i) {
    TMenuItem* it = m->Items()->Items(i);
    if (!it->Visible) continue;
    int w = c.TextWidth(StripHotkey(it->Caption())) + 14;
    out.emplace_back(it, Rect(x, 0, x + w, 19));
    x += w;
  }
  return out;
}

// The form of the bar the keyboard selected, nullptr when none is (or it is gone).
static TCustomForm* BarModeForm() {
  BarMode& b = Bar();
  for (int i = 0; b.form && i < Screen()->FormCount(); ++i)
    if (Screen()->Forms(i) == b.form) return b.form;
  b.form = nullptr;
  return nullptr;
}

static void SetBarMode(TCustomForm* f, int title) {
  if (TCustomForm* old = BarModeForm()) InvalidateMenuBar(old);
  Bar().form = f;
  Bar().title = title;
  if (f) InvalidateMenuBar(f);
}

void PaintMenuBar(TCustomForm* f, TCanvas& c, int width) {
  c.Brush()->SetColor(clMenu);
  c.FillRect(Rect(0, 0, width, 19));
  // The title of the open drop-down, or the one the keyboard selected.
  int hot = Open().bar == f ? Open().title : BarModeForm() == f ? Bar().title : -1;
  int i = 0;
  for (auto& [it, r] : BarItems(f, c)) {
    const bool selected = i++ == hot;
    if (selected) {
      c.Brush()->SetColor(clHighlight);
      c.FillRect(r);
    }
    c.Font()->SetColor(!it->Enabled ? clGrayText : selected ? clHighlightText : clMenuText);
    c.Brush()->SetStyle(bsClear);
    TRect tr = r;
    DrawText(c, it->Caption(), tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    c.Brush()->SetStyle(bsSolid);
  }
}

// Opens the drop-down of the bar's title `index` (a title without items runs), then the one the
// user moves to, until the menus close.
static void RunBar(TCustomForm* f, int index, bool byKey) {
  OpenMenus& open = Open();
  if (open.bar) return;
  SetBarMode(nullptr, -1);
  for (;;) {
    TControlCanvas measure;
    auto items = BarItems(f, measure);
    const int n = static_cast<int>(items.size());
    if (n == 0) return;
    index = (index % n + n) % n;
    auto [it, r] = items[static_cast<size_t>(index)];
    if (it->Count() == 0 || !it->Enabled) {
      // A key moved onto a title without a drop-down: it is selected, never run.
      if (byKey) SetBarMode(f, index);
      else if (it->Enabled) it->Click();
      return;
    }
    TPoint o = f->ClientOrigin();
    const int mb = MenuBarHeight(f);
    open.bar = f;
    open.title = index;
    open.next = -1;
    open.escaped = false;
    InvalidateMenuBar(f);
    TMenuItem* chosen = nullptr;
    try {
      chosen = RunMenu(it, Rect(o.X + r.Left, o.Y - mb, o.X + r.Right, o.Y), nullptr, paLeft, f->Menu()->Name(), byKey);
    } catch (...) {
      open.bar = nullptr;
      throw;
    }
    const int next = open.next;
    const bool nextByKey = open.nextByKey, escaped = open.escaped;
    open.bar = nullptr;
    open.title = -1;
    InvalidateMenuBar(f);
    if (chosen) {
      if (chosen->Enabled) chosen->Click();
      return;
    }
    if (next < 0) {
      if (escaped) SetBarMode(f, index);
      return;
    }
    index = next;
    byKey = nextByKey;
  }
}

bool MenuBarClick(TCustomForm* f, TCanvas& measure, int x) {
  int i = 0;
  for (auto& [it, r] : BarItems(f, measure)) {
    if (x >= r.Left && x < r.Right) {
      RunBar(f, i, false);
      return true;
    }
    ++i;
  }
  return false;
}

// The bar title with the accelerator ch, -1 when none has it.
static int AccelTitle(TCustomForm* f, char ch) {
  TControlCanvas measure;
  int i = 0;
  for (auto& [it, r] : BarItems(f, measure)) {
    if (IsAccelChar(ch, it->Caption())) return i;
    ++i;
  }
  return -1;
}

bool MenuBarAccel(TCustomForm* f, char ch) {
  if (!HasVisibleItems(f->Menu())) return false;
  const int i = AccelTitle(f, ch);
  if (i < 0) return false;
  RunBar(f, i, true);
  return true;
}

// The pointer moved over an outer menu window while a sub-menu holds it: the window's list
// takes the move.
static void PointerOverMenu(TCustomForm* menuWindow, TPoint screen) {
  Mouse()->SetCursorPos(screen);
  for (int i = 0; i < menuWindow->ControlCount(); ++i)
    if (auto* list = As<TMenuItemList>(menuWindow->Controls(i))) {
      const TPoint p = list->ScreenToClient(screen);
      list->Perform(WM_MOUSEMOVE, 0, MakeLParam(p.X, p.Y));
    }
}

bool MenuPointerAt(TCustomForm* menuWindow, TPoint screen, bool press) {
  OpenMenus& open = Open();
  auto& w = open.windows;
  auto at = std::find(w.begin(), w.end(), menuWindow);
  if (at == w.end()) return false;
  // A press on an outer menu closes the ones above it; a move there moves its hot item.
  for (size_t i = w.size(); i-- > 0;)
    if (PtInRect(w[i]->BoundsRect(), screen)) {
      if (press) CloseMenusFrom(i + 1);
      else if (i + 1 < w.size()) PointerOverMenu(w[i], screen);
      return true;
    }
  // Over another title of the bar the drop-down belongs to: that title's menu opens.
  int title = -1;
  if (open.bar && open.bar->Visible()) {
    TPoint o = open.bar->ClientOrigin();
    const int mb = MenuBarHeight(open.bar);
    if (screen.Y >= o.Y - mb && screen.Y < o.Y) {
      TControlCanvas measure;
      int i = 0;
      for (auto& [it, r] : BarItems(open.bar, measure)) {
        if (screen.X >= o.X + r.Left && screen.X < o.X + r.Right) title = i;
        ++i;
      }
    }
  }
  if (!press) {
    if (title < 0 || title == open.title) return true;
    TControlCanvas measure;
    TMenuItem* it = BarItems(open.bar, measure)[static_cast<size_t>(title)].first;
    if (it->Count() == 0 || !it->Enabled) return true;
  }
  // A press elsewhere closes the menus; it reaches nothing beneath them.
  open.next = title == open.title ? -1 : title;
  open.nextByKey = false;
  CloseMenusFrom(0);
  return true;
}

bool MenuBarKey(TCustomForm* f, uint16_t vk, TShiftState s, const WideString& typed, bool down, bool altKey) {
  BarMode& b = Bar();
  if (!HasVisibleItems(f->Menu()) || MenuBarHeight(f) == 0 || !f->Enabled()) return false;
  const bool selected = BarModeForm() == f;
  if (!down) {
    // A tapped Alt selects the bar, or leaves it.
    const bool tapped = altKey && b.altAlone;
    b.altAlone = false;
    if (!tapped) return selected;
    SetBarMode(selected ? nullptr : f, 0);
    return true;
  }
  b.altAlone = altKey && !(s & (ssShift | ssCtrl));
  if (altKey) return selected;
  if (vk == VK_F10 && !(s & (ssShift | ssCtrl | ssAlt)) && !f->Menu()->FindItemByShortCut(ShortCut(VK_F10, 0))) {
    SetBarMode(selected ? nullptr : f, 0);
    return true;
  }
  if (!selected) return false;
  TControlCanvas measure;
  const int n = static_cast<int>(BarItems(f, measure).size());
  switch (vk) {
    case VK_LEFT: case VK_RIGHT:
      SetBarMode(f, ((b.title + (vk == VK_RIGHT ? 1 : -1)) % n + n) % n);
      return true;
    case VK_DOWN: case VK_UP: case VK_RETURN:
      RunBar(f, b.title, true);
      return true;
    case VK_ESCAPE: case VK_SHIFT: case VK_CONTROL: case VK_CAPITAL:
      if (vk == VK_ESCAPE) SetBarMode(nullptr, -1);
      return true;
    default: break;
  }
  // A letter opens its title; any other key leaves the bar.
  const char ch = !typed.empty() && typed[0] > 0x20 ? WideCharToAnsi(typed[0]) : 0;
  const int title = ch ? AccelTitle(f, ch) : -1;
  if (title >= 0) RunBar(f, title, true);
  else SetBarMode(nullptr, -1);
  if (title < 0 && ch) LayerBeep();
  return true;
}

void MenuBarLeave(TCustomForm* f) {
  if (BarModeForm() == f) SetBarMode(nullptr, -1);
}

void MenuBarAltSpent() { Bar().altAlone = false; }

bool MenusClosing() {
  const auto& w = Open().windows;
  return !w.empty() && w.front()->ModalResult() != mrNone;
}

}  // namespace layer

void TPopupMenu::Popup(int x, int y) {
  popupPoint_ = TPoint{x, y};
  if (OnPopup) OnPopup(this);
  TMenuItem* chosen = layer::RunMenuPopup(Items(), popupPoint_, this, Alignment, Name());
  // The item's command runs after the menu closed; it may free the menu.
  if (chosen && chosen->Enabled) chosen->Click();
}
