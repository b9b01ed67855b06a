/*
 * Implements a page control that keeps its own ordered list of TmyTabSheet pages, copies the texts
 * of pages whose tab is shown into the tab strings, and lays out and paints the tabs itself. A
 * sheet joins or leaves through SetParent, which calls InsertPage or RemovePage. ShowTab and
 * HideTab insert or delete a tab string at the sheet's TabIndex, which counts the shown tabs
 * before it. SyncTabIndex keeps the current tab on the active page. ChangeActivePage shows the new
 * page, moves focus away from the old one and then hides it. Ctrl+Tab and clicks change the page,
 * and a Ctrl-drag of a tab reorders pages; captions may carry counts such as "(a/b)".
 */
#include "controls/tool_pagecontrol_.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/StdCtrls.h"
#include "platform/text/Format.h"
#include "services/Utili2_text.h"
#include "services/tools_style.h"

namespace {

// True while the component is being loaded or read from a stream.
bool BeingRead(const TComponent* c) { return c->HasState(csLoading) || c->HasState(csReading); }

// Runs a page event; an exception goes to the application's handler.
void Guarded(const TNotifyEvent& e, TObject* sender) {
  if (!e) return;
  // Only std::exception is passed to the application's handler; other exceptions propagate.
  try {
    e(sender);
  } catch (const std::exception& x) {
    Application()->HandleException(x);
  }
}

}  // namespace

// ---------------------------------------------------------------- TmyTabSheet

TmyTabSheet::TmyTabSheet(TComponent* owner) : TWinControl(owner), fontTab_(std::make_unique<TFont>()) {
  ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csDoubleClicks;
  // A sheet starts hidden and becomes visible only when ChangeActivePage selects it. alClient
  // makes it fill the control's client area.
  visible_ = false;
  SetAlign(alClient);
}

TmyTabSheet::~TmyTabSheet() {
  // A sheet removes itself from its control when it is destroyed. The control's destructor clears
  // pageControl_ first, so this call is skipped during that teardown.
  if (pageControl_) pageControl_->RemovePage(this);
}

void TmyTabSheet::SetPageControl(TmyPageControl* control) { SetParent(control); }

void TmyTabSheet::SetParent(TWinControl* parent) {
  // The old control is left before the parent changes. A new parent that is not a TmyPageControl
  // leaves pageControl_ null.
  if (parent == Parent()) return;
  if (pageControl_) pageControl_->RemovePage(this);
  TWinControl::SetParent(parent);
  if (auto* pc = As<TmyPageControl>(parent)) pc->InsertPage(this);
}

void TmyTabSheet::SetCaption(const WideString& text) {
  // Returns early only when both the wide caption and the 8-bit text already match.
  if (text == caption_ && WideToAnsi(text) == TControl::GetText()) return;
  caption_ = text;
  // The flag makes SetTextBuf pass the 8-bit text straight to the base class instead of calling
  // SetCaption again.
  settingText_ = true;
  TControl::SetTextBuf(WideToAnsi(text));
  settingText_ = false;
  if (pageControl_) pageControl_->UpdateTab(this);
}

void TmyTabSheet::SetTextBuf(const AnsiString& s) {
  if (settingText_) {
    TControl::SetTextBuf(s);
    return;
  }
  // 8-bit text set from outside becomes the wide caption, so both forms and the tab string stay in
  // step.
  SetCaption(AnsiToWide(s));
}

void TmyTabSheet::SetTabVisible(bool on) {
  if (on == tabVisible_) return;
  tabVisible_ = on;
  // Without a control only the flag changes; InsertPage honours it later.
  if (!pageControl_) return;
  if (on) pageControl_->ShowTab(this);
  else pageControl_->HideTab(this);
}

int TmyTabSheet::PageIndex() const { return pageControl_ ? pageControl_->IndexOfPage(this) : -1; }

void TmyTabSheet::SetPageIndex(int n) {
  if (!pageControl_) return;
  int last = pageControl_->PageCount() - 1;
  // With 3 pages the valid values are 0 to 2. Anything else throws EListError.
  if (n < 0 || n > last)
    throw EListError(IntToStr(n) + A(" ist ein ungültiger Wert für PageIndex. PageIndex muß einen Wert zwischen 0 und ") +
                     IntToStr(last) + " besitzen");
  pageControl_->MovePage(this, n);
}

// Counts shown tabs before this page. Pages A (shown), B (hidden), C (shown) give C the tab index
// 1; a page without a shown tab gets -1.
int TmyTabSheet::TabIndex() const {
  if (!tabShown_ || !pageControl_) return -1;
  int n = 0;
  for (TmyTabSheet* p : pageControl_->pages_) {
    if (p == this) return n;
    if (p->tabShown_) ++n;
  }
  return -1;
}

void TmyTabSheet::SetImage(tbild b) {
  if (b == bi_Serviceauftrag) b = bi_serviceEinsatz;
  image_ = b;
  imageIndex_ = BildToImageIndex(b);
  Changed();
}

void TmyTabSheet::SetImageIndex(int i) {
  // Ignored once a named image is set, so SetImage's index wins.
  if (image_ != bi_none || i == imageIndex_) return;
  imageIndex_ = i;
  Changed();
}

void TmyTabSheet::SetHighlighted(bool on) {
  if (on == highlighted_) return;
  highlighted_ = on;
  Changed();
}

void TmyTabSheet::SetFehler(bool on) {
  if (on == fehler_) return;
  fehler_ = on;
  Changed();
}

void TmyTabSheet::SetTest(bool on) {
  if (on == test_) return;
  test_ = on;
  Changed();
}

void TmyTabSheet::SetFontTabUse(bool on) {
  if (on == fontTabUse_) return;
  fontTabUse_ = on;
  Changed();
}

void TmyTabSheet::Changed() {
  if (pageControl_) pageControl_->UpdateTab(this);
}

int TmyTabSheet::Anzahl() const { return ParseCounts(caption_); }

int TmyTabSheet::Anzahl2() const {
  AnsiString s = WideToAnsi(caption_);
  // Reads the second count from the last "(": "(5/12)" gives 12, "(5/12/3)" gives 12, "(5/?)"
  // gives -2 and "(5/-)" gives 0. A missing "/" or ")", or a ")" before the "/", gives -1000.
  size_t open = s.rfind('(');
  if (open == AnsiString::npos) return -1000;
  size_t slash = s.find('/', open);
  size_t close = s.find(')', open);
  if (slash == AnsiString::npos || close == AnsiString::npos || close < slash) return -1000;
  // A third count ("a/b/c") ends the second one.
  size_t end = std::min(close, s.find('/', slash + 1));
  AnsiString part = Trim(s.substr(slash + 1, end - slash - 1));
  if (part.empty()) return -1000;
  if (part == "?") return -2;
  if (part == "-") return 0;
  return static_cast<int>(StrToInt64Safe(part, false));
}

namespace {

// The caption with the counts a and b; an unknown second count shows as "?", as the first
// one does.
WideString WithCounts(const WideString& caption, int a, int b) {
  // AppendCounts receives -2 as -1000. "/?" is then put before the closing parenthesis, but only
  // when the first count is known and the text ends with ")".
  WideString text = AppendCounts(caption, a, b == -2 ? -1000 : b, -1000);
  if (b == -2 && a != -1000 && !text.empty() && text.back() == u')') text.insert(text.size() - 1, u"/?");
  return text;
}

}  // namespace

void TmyTabSheet::SetAnzahl(int v) {
  // The second count is kept while the first is replaced. Invalidate repaints the control.
  SetCaption(WithCounts(caption_, v, Anzahl2()));
  if (pageControl_) pageControl_->Invalidate();
}

void TmyTabSheet::SetAnzahl2(int v) {
  SetCaption(WithCounts(caption_, Anzahl(), v));
  if (pageControl_) pageControl_->Invalidate();
}

void TmyTabSheet::VisibleChanged() {
  TWinControl::VisibleChanged();
  // OnShow and OnHide do not fire while the sheet is being streamed in or destroyed.
  if (BeingRead(this) || HasState(csDestroying)) return;
  Guarded(Visible() ? OnShow : OnHide, this);
}

// ---------------------------------------------------------------- TmyPageControl

TmyPageControl::TmyPageControl(TComponent* owner) : TCustomTabControl(owner) {
  // An owner that is a windowed control also becomes the parent.
  if (auto* w = As<TWinControl>(owner)) SetParent(w);
  ControlStyle |= csOpaque | csDoubleClicks;
  OwnerDraw = true;
}

TmyPageControl::~TmyPageControl() {
  for (TmyTabSheet* p : pages_) {
    // Detaching each sheet keeps its destructor and SetParent from calling back into this control.
    p->pageControl_ = nullptr;
    p->tabShown_ = false;
  }
  pages_.clear();
  activePage_ = nullptr;
}

int TmyPageControl::IndexOfPage(const TmyTabSheet* page) const {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

void TmyPageControl::InsertPage(TmyTabSheet* page) {
  pages_.push_back(page);
  page->pageControl_ = this;
  // While tabs are hidden, outside design, a new sheet has its tab turned off.
  if (!tabsVisible_ && !HasState(csDesigning)) page->tabVisible_ = false;
  if (page->tabVisible_) ShowTab(page);
  Invalidate();
}

void TmyPageControl::RemovePage(TmyTabSheet* page) {
  if (page->pageControl_ != this) return;
  if (page == activePage_) {
    // The active page hands over to the next page with a tab (any page in design) before it
    // leaves. If it is the only candidate, no page becomes active.
    TmyTabSheet* next = FindNextPage(page, true, !HasState(csDesigning));
    if (next == page) next = nullptr;
    ChangeActivePage(next);
  }
  // The tab is hidden while pageControl_ is still set, because TabIndex returns -1 without it.
  HideTab(page);
  page->pageControl_ = nullptr;
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it != pages_.end()) pages_.erase(it);
  SyncTabIndex();
  Invalidate();
}

void TmyPageControl::ShowTab(TmyTabSheet* page) {
  if (page->tabShown_) return;
  // The flag is set first, since TabIndex returns -1 for a page whose tab is not shown. The string
  // lands after the shown tabs of earlier pages.
  page->tabShown_ = true;
  tabs_->Insert(page->TabIndex(), page->TControl::GetText());
  SyncTabIndex();
}

void TmyPageControl::HideTab(TmyTabSheet* page) {
  if (!page->tabShown_) return;
  // The index is read before the flag is cleared, for the same reason.
  int i = page->TabIndex();
  page->tabShown_ = false;
  tabs_->Delete(i);
  SyncTabIndex();
}

void TmyPageControl::UpdateTab(TmyTabSheet* page) {
  int i = page->TabIndex();
  if (i >= 0) {
    AnsiString text = page->TControl::GetText();
    // The tab string is rewritten only when the page's text differs from it.
    if (tabs_->Strings(i) != text) tabs_->Put(i, text);
  }
  Invalidate();
}

// The current tab is the active page's (none when that page has no tab).
void TmyPageControl::SyncTabIndex() {
  int want = activePage_ ? activePage_->TabIndex() : -1;
  if (TabIndex() != want) SetTabIndex(want);
}

// Inverse of TmyTabSheet::TabIndex: walks the pages and counts only those with a shown tab.
TmyTabSheet* TmyPageControl::PageOfTab(int tabIndex) const {
  if (tabIndex < 0) return nullptr;
  int n = 0;
  for (TmyTabSheet* p : pages_) {
    if (!p->tabShown_) continue;
    if (n == tabIndex) return p;
    ++n;
  }
  return nullptr;
}

TmyTabSheet* TmyPageControl::FindNextPage(TmyTabSheet* from, bool forward, bool tabsOnly) const {
  const int count = PageCount();
  if (count == 0) return nullptr;
  int start = IndexOfPage(from);
  // A page that is not found starts just outside the ring. Forward then lands on page 0 and
  // backward on the last page.
  if (start < 0) start = forward ? count - 1 : 0;
  int i = start;
  for (int k = 0; k < count; ++k) {
    // Wraps around. With 3 pages, forward from index 2 gives 0. After a full round the start page
    // itself is the last candidate.
    i = forward ? (i + 1) % count : (i + count - 1) % count;
    if (!tabsOnly || pages_[static_cast<size_t>(i)]->tabShown_) return pages_[static_cast<size_t>(i)];
  }
  return nullptr;
}

void TmyPageControl::SetActivePage(TmyTabSheet* page) {
  // While loading, ActivePageStart overrides the requested page. A page of another control is
  // ignored.
  if (BeingRead(this) && ActivePageStart) page = ActivePageStart;
  if (page && page->pageControl_ != this) return;
  ChangeActivePage(page);
  SyncTabIndex();
}

void TmyPageControl::SetActivePageIndex(int i) {
  // An index out of range leaves no page active.
  SetActivePage(i >= 0 && i < PageCount() ? pages_[static_cast<size_t>(i)] : nullptr);
}

bool TmyPageControl::FocusInside() const {
  TCustomForm* form = GetParentForm(this);
  if (!form) return false;
  // Walks from the form's active control up through its parents.
  for (TControl* c = form->ActiveControl(); c; c = c->Parent())
    if (c == this) return true;
  return false;
}

void TmyPageControl::ChangeActivePage(TmyTabSheet* page) {
  if (page == activePage_) return;
  TmyTabSheet* old = activePage_;
  TCustomForm* form = GetParentForm(this);
  bool focusOnOld = false;
  bool focusOnPage = false;
  // Focus is checked before switching, because hiding the old page would move it elsewhere.
  if (form && old) {
    for (TControl* c = form->ActiveControl(); c; c = c->Parent())
      if (c == old) focusOnOld = true;
  }
  if (form && page && form->ActiveControl() == page) focusOnPage = true;
  activePage_ = page;
  if (page) {
    page->BringToFront();
    // The new page is shown before the old one is hidden.
    page->SetVisible(true);
  }
  // Focus leaves the page that is hidden: to the new page's first control, else here.
  if (focusOnOld || focusOnPage) {
    // Focus goes to the first control on the new page that can take it, else to the control
    // itself.
    TWinControl* target = page ? page->FindNextControl(nullptr, true, true, false) : nullptr;
    if (target && target->CanFocus()) target->SetFocus();
    else if (CanFocus()) SetFocus();
  }
  // During RemovePage the old page still belongs here at this point and is hidden as well.
  if (old && old->pageControl_ == this) old->SetVisible(false);
  Invalidate();
}

void TmyPageControl::SyncActivePage() {
  // A negative tab index leaves no page active.
  ChangeActivePage(TabIndex() < 0 ? nullptr : PageOfTab(TabIndex()));
  Invalidate();
}

void TmyPageControl::Change() {
  // The active page follows the tab before the base class raises its change event.
  SyncActivePage();
  TCustomTabControl::Change();
}

bool TmyPageControl::CanShowTab(int tabIndex) const {
  TmyTabSheet* p = PageOfTab(tabIndex);
  return p && p->Enabled();
}

void TmyPageControl::SelectNextPage(bool forward) {
  TmyTabSheet* next = FindNextPage(activePage_, forward, true);
  // Nothing happens when no other page has a tab or CanChange refuses.
  if (!next || next == activePage_ || !CanChange()) return;
  SetTabIndex(next->TabIndex());
  Change();
}

void TmyPageControl::SetTabsVisible(bool on) {
  if (on == tabsVisible_) return;
  tabsVisible_ = on;
  // In design, hiding tabs only stores the flag, so the tabs stay editable.
  if (!on && HasState(csDesigning)) return;
  for (TmyTabSheet* p : std::vector<TmyTabSheet*>(pages_)) p->SetTabVisible(on);
  // The client area depends on the number of tab rows, so the pages are realigned.
  Realign();
  Invalidate();
}

void TmyPageControl::SetCanMoveSheet(bool on) {
  canMoveSheet_ = on;
  // Clears any drag that is in progress.
  dragStartX_ = dragStartY_ = dragStartIndex_ = -1;
  dragging_ = false;
}

void TmyPageControl::ShowControl(TControl* control) {
  if (auto* p = As<TmyTabSheet>(control))
    if (p->pageControl_ == this) SetActivePage(p);
}

void TmyPageControl::Loaded() {
  TCustomTabControl::Loaded();
  // Applies the streamed start page once loading has finished.
  if (ActivePageStart && ActivePageStart->pageControl_ == this) SetActivePage(ActivePageStart);
  Invalidate();
}

void TmyPageControl::MovePage(TmyTabSheet* page, int to) {
  int from = IndexOfPage(page);
  if (from < 0 || from == to) return;
  bool shown = page->tabShown_;
  // The tab is hidden and shown again so that its string moves to the position of the new tab
  // order. The range of to is checked by SetPageIndex.
  if (shown) HideTab(page);
  pages_.erase(pages_.begin() + from);
  pages_.insert(pages_.begin() + to, page);
  if (shown) ShowTab(page);
  SyncTabIndex();
  Invalidate();
}

void TmyPageControl::WndProc(TMessage& m) {
  // Handles Ctrl+Tab without Alt; a negative GetKeyState means the key is down. Shift reverses the
  // direction. Result 1 marks the key as handled.
  if (m.Msg == CM_DIALOGKEY && m.WParam == VK_TAB && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0) {
    if (Focused() || FocusInside()) {
      SelectNextPage(GetKeyState(VK_SHIFT) >= 0);
      m.Result = 1;
      return;
    }
  }
  TCustomTabControl::WndProc(m);
}

void TmyPageControl::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  if (b == mbLeft) {
    // A Ctrl+left click with moving enabled records where a drag may start.
    if (canMoveSheet_ && (s & ssCtrl) && !HasState(csDesigning)) {
      dragStartX_ = x;
      dragStartY_ = y;
      dragging_ = false;
    }
    int i = SheetTabAt(x, y);
    // Clicking the tab of an enabled page focuses the control and selects that page.
    if (i >= 0 && CanShowTab(i)) {
      if (CanFocus() && !Focused()) SetFocus();
      SelectByUser(i);
    }
  }
  TCustomControl::MouseDown(b, s, x, y);
}

void TmyPageControl::MouseMove(TShiftState s, int x, int y) {
  TCustomControl::MouseMove(s, x, y);
  if (!canMoveSheet_ || dragStartX_ < 0) return;
  if (!dragging_) {
    // The drag starts only after a horizontal move of DragThreshold + 3 pixels; a threshold of 5
    // means 8 pixels.
    if (std::abs(x - dragStartX_) < Mouse()->DragThreshold + 3) return;
    // Start of the drag: the tab under the start point becomes the active page.
    if (PageCount() < 2) {
      // With fewer than 2 pages there is nothing to reorder, so the drag is cancelled.
      dragStartX_ = dragStartY_ = -1;
      return;
    }
    dragging_ = true;
    int t = SheetTabAt(dragStartX_, dragStartY_);
    if (TmyTabSheet* p = PageOfTab(t)) SetActivePage(p);
    dragStartIndex_ = ActivePageIndex();
  }
  // Over another tab: the active page moves there and travels with the mouse.
  TmyTabSheet* over = PageOfTab(SheetTabAt(x, y));
  if (over && activePage_ && over != activePage_) {
    TmyTabSheet* moving = activePage_;
    // The active page takes the position of the page under the mouse and stays active.
    moving->SetPageIndex(over->PageIndex());
    SetActivePage(moving);
  }
}

void TmyPageControl::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  bool wasDragging = dragging_;
  dragStartX_ = dragStartY_ = -1;
  dragging_ = false;
  TCustomControl::MouseUp(b, s, x, y);
  if (wasDragging) {
    int start = dragStartIndex_;
    dragStartIndex_ = -1;
    // OnEndMoveSheet fires only when the drag changed the active page's index.
    if (ActivePageIndex() != start && OnEndMoveSheet) OnEndMoveSheet(this);
  }
}

// ---------------------------------------------------------------- tab layout

// Length of a tab along its row: text, margins and the image.
int TmyPageControl::TabExtent(int tabIndex) const {
  // A fixed TabWidth wins. Otherwise, text width 50 with a 16-pixel image gives 50 + 12 + 16 + 5 =
  // 83.
  if (TabWidth > 0) return TabWidth;
  TCanvas* c = const_cast<TmyPageControl*>(this)->Canvas();
  TmyTabSheet* page = PageOfTab(tabIndex);
  c->SetFont(page && page->FontTabUse() ? *page->FontTab() : *Font());
  int w = c->TextWidth(StripHotkey(tabs_->Strings(tabIndex))) + 12;
  const TImageList* images = Images ? Images : ToolImages;
  if (page && page->ImageIndex() >= 0 && images) w += images->Width() + 5;
  return w;
}

TRect TmyPageControl::SheetTabRect(int tabIndex) const {
  if (tabIndex < 0 || tabIndex >= tabs_->Count()) return TRect{};
  const bool vertical = TabPosition == tpLeft || TabPosition == tpRight;
  const int h = RowHeight(), length = vertical ? Height() : Width();
  int pos = 2, row = 0;
  // Tabs run along the edge from offset 2. In MultiLine mode a tab that would pass length minus 2
  // starts a new row, unless it is the first tab in its row.
  for (int k = 0; k <= tabIndex; ++k) {
    const int w = TabExtent(k);
    if (MultiLine && pos + w > length - 2 && pos > 2) {
      pos = 2;
      ++row;
    }
    if (k == tabIndex) {
      switch (TabPosition) {
        case tpBottom: return Rect(pos, Height() - (row + 1) * h, pos + w, Height() - row * h);
        case tpLeft: return Rect(row * h + 2, pos, (row + 1) * h + 2, pos + w);
        case tpRight: return Rect(Width() - (row + 1) * h, pos, Width() - row * h, pos + w);
        default: return Rect(pos, row * h + 2, pos + w, (row + 1) * h + 2);
      }
    }
    pos += w;
  }
  return TRect{};
}

int TmyPageControl::SheetTabAt(int x, int y) const {
  for (int i = 0; i < tabs_->Count(); ++i)
    if (PtInRect(SheetTabRect(i), TPoint{x, y})) return i;
  return -1;
}

int TmyPageControl::TabRows() const {
  if (tabs_->Count() == 0) return 0;
  if (!MultiLine) return 1;
  // The row count is taken from the last tab's rectangle. For top tabs last.Bottom is rows * h +
  // 2, so (last.Bottom - 2) / h gives rows.
  TRect last = SheetTabRect(tabs_->Count() - 1);
  const int h = std::max(1, RowHeight());
  switch (TabPosition) {
    case tpBottom: return std::max(1, (Height() - last.Top) / h);
    case tpLeft: return std::max(1, (last.Right - 2) / h);
    case tpRight: return std::max(1, (Width() - last.Left) / h);
    default: return std::max(1, (last.Bottom - 2) / h);
  }
}

void TmyPageControl::AdjustClientRect(TRect& rect) const {
  const int rows = TabRows();
  // The tab rows plus 2 pixels are cut from the tab side, and a 2-pixel margin from every side.
  const int th = rows > 0 ? rows * RowHeight() + 2 : 0;
  switch (TabPosition) {
    case tpBottom: rect.Bottom -= th; break;
    case tpLeft: rect.Left += th; break;
    case tpRight: rect.Right -= th; break;
    default: rect.Top += th; break;
  }
  InflateRect(rect, -2, -2);
}

void TmyPageControl::Paint() {
  ControlState |= csCustomPaint;
  TCanvas* c = Canvas();
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
  TRect body = ClientRect();
  AdjustClientRect(body);
  // The frame is drawn around the page area including its 2-pixel margin.
  InflateRect(body, 2, 2);
  Frame3DBevel(*c, body, clBtnHighlight, clBtnShadow, 1);
  for (int i = 0; i < tabs_->Count(); ++i) {
    TRect r = SheetTabRect(i);
    const bool active = i == TabIndex();
    // The active tab is drawn 2 pixels larger on each side.
    if (active) InflateRect(r, 2, 2);
    c->SetFont(*Font());
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    TRect f = r;
    Frame3DBevel(*c, f, clBtnHighlight, clBtnShadow, 1);
    DrawTab(i, r, active);
    if (active && Focused()) {
      TRect fr = r;
      InflateRect(fr, -3, -3);
      c->DrawFocusRect(fr);
    }
  }
  ControlState &= ~csCustomPaint;
}

// ---------------------------------------------------------------- tab drawing

void TmyPageControl::DrawTab(int tabIndex, const TRect& rect, bool active) {
  TmyTabSheet* page = PageOfTab(tabIndex);
  if (!page) return;
  TCanvas* c = Canvas();
  TImageList* images = Images ? Images : ToolImages;
  if (page->ImageIndex() >= 0 && !Images && ToolImages) Images = ToolImages;
  if (page->FontTabUse()) c->SetFont(*page->FontTab());
  else c->SetFont(*Font());

  // Pages are compared by page index.
  const bool isActive = activePage_ && page->PageIndex() == activePage_->PageIndex();
  TColor accent = Stil.TabActiveColor;
  // Error beats highlight for the accent colour. An active enabled page gets the gradient only in
  // the modern look and otherwise keeps Paint's fill.
  if (page->Fehler()) accent = RGB(255, 0, 0);
  else if (page->Highlighted()) accent = RGB(0, 255, 255);
  if (isActive && page->Enabled()) {
    if (Stil.Modern) GradientRect(c, Color(), accent, 0, rect);
  } else if (page->Fehler() || page->Highlighted()) {
    GradientRect(c, Color(), accent, 0, rect);
  } else {
    c->Brush()->SetColor(Color());
    c->FillRect(rect);
  }

  c->Brush()->SetStyle(bsClear);
  if (!page->Enabled()) c->Font()->SetColor(clGray);
  else if (isActive) c->Font()->SetColor(Stil.TabActiveFontColor);
  else c->Font()->SetColor(Stil.TabFontColor);

  // The image index must lie within the list's count.
  const bool hasImage = page->ImageIndex() >= 0 && images && page->ImageIndex() < images->Count();
  const int iw = images ? images->Width() : 0, ih = images ? images->Height() : 0;
  TRect tr = rect;
  if (hasImage) {
    // Image space is reserved at the bottom for left tabs, at the top for right tabs, and on the
    // left otherwise.
    if (TabPosition == tpLeft) tr.Bottom -= ih + 5;
    else if (TabPosition == tpRight) tr.Top += ih + 5;
    else tr.Left += iw + 5;
  }

  const WideString& text = page->Caption();
  const AnsiString text8 = WideToAnsi(text);
  const int tw = c->TextWidth(text8), th = c->TextHeight(text8);
  int x = 0, y = 0;
  if (TabPosition == tpLeft || TabPosition == tpRight) {
    x = tr.Left + (tr.Width() - th) / 2;
    y = tr.Top + (tr.Height() - tw) / 2;
    TFont saved;
    saved.Assign(*c->Font());
    const int angle = TabPosition == tpLeft ? 90 : 270;
    // Orientation is given in tenths of a degree. Left tabs write at 90 degrees, starting at y +
    // tw so the text runs upward; the font is restored afterwards.
    c->Font()->SetOrientation(angle * 10);
    if (TabPosition == tpLeft) c->TextOutW(x, y + tw, text);
    else c->TextOutW(x + th, y, text);
    c->SetFont(saved);
  } else {
    x = tr.Left + std::abs(tr.Width() - tw) / 2;
    y = tr.Top + (tr.Height() - th) / 2;
    CanvasTextOutW(c, x, y, text);
    // The red test frame is drawn only for horizontal tabs.
    if (page->Test()) {
      c->Brush()->SetStyle(bsClear);
      c->Pen()->SetColor(RGB(255, 0, 0));
      c->Rectangle(rect.Left, rect.Top + 2, rect.Right, rect.Bottom);
    }
  }

  if (hasImage) {
    int ix, iy;
    if (TabPosition == tpLeft) {
      ix = tr.Left + (isActive ? 0 : 2);
      iy = y + tw + 5;
    } else if (TabPosition == tpRight) {
      ix = tr.Left - (isActive ? 0 : 2);
      iy = tr.Top - ih - 5;
    } else {
      // The image sits 5 pixels left of the text and is centred on the tab's height.
      ix = x - iw - 5;
      iy = rect.Top + (rect.Height() - ih) / 2 + 1;
    }
    images->Draw(*c, ix, iy, page->ImageIndex(), page->Enabled());
  }
  c->Brush()->SetStyle(bsSolid);
  (void)active;
}
