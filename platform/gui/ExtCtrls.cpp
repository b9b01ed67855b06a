/*
 * Paints and drives the panel, bevel, paint box, image, radio group, splitter and scroll box
 * controls. Frame3DBevel draws a frame and shrinks the rectangle by it, and the panel, bevel and
 * scroll box paint with it. The radio group keeps one TRadioButton per string, rebuilt when the
 * list changes and laid out column by column. The splitter finds the same-aligned neighbour on
 * mouse down and sizes it as the pointer moves. The scroll box keeps two TControlScrollBar records
 * and two TScrollBar children: SetPosition fires OnScrolled, ScrollBy moves the children, and
 * updating_ stops the bars and the records from feeding changes back into each other.
 */
#include "platform/gui/ExtCtrls.h"

#include <algorithm>

#include "platform/gui/LayerInternal.h"

// Each pass draws the top and left edges in tl and the bottom and right edges in br, then shrinks
// by one. Width 2 on (0,0,10,10) leaves (2,2,8,8). The last LineTo goes to Left-1 because LineTo
// leaves out its end point.
void Frame3DBevel(TCanvas& c, TRect& r, TColor tl, TColor br, int width) {
  for (int i = 0; i < width; ++i) {
    c.Pen()->SetColor(tl);
    c.MoveTo(r.Left, r.Bottom - 1);
    c.LineTo(r.Left, r.Top);
    c.LineTo(r.Right - 1, r.Top);
    c.Pen()->SetColor(br);
    c.LineTo(r.Right - 1, r.Bottom - 1);
    c.LineTo(r.Left - 1, r.Bottom - 1);
    InflateRect(r, -1, -1);
  }
}

// ---------------------------------------------------------------- panel

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
  ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csOpaque | csDoubleClicks;
  SetColor(clBtnFace);
  SetBounds(0, 0, 185, 41);
}

// Mirrors Paint's layers. A raised outer bevel, a lowered inner bevel, bevel width 2, border width
// 3 and bsSingle give 2+3+2+2 = 9 pixels on each side.
void TCustomPanel::AdjustClientRect(TRect& rect) const {
  int b = borderWidth_;
  if (bevelOuter_ != bvNone) b += bevelWidth_;
  if (bevelInner_ != bvNone) b += bevelWidth_;
  if (borderStyle_ == bsSingle) b += 2;
  InflateRect(rect, -b, -b);
}

void TCustomPanel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  // Two 1-pixel frames, matching the 2 pixels AdjustClientRect reserves for bsSingle.
  if (borderStyle_ == bsSingle) {
    Frame3DBevel(*c, r, clBtnShadow, clBtnHighlight, 1);
    Frame3DBevel(*c, r, cl3DDkShadow, cl3DLight, 1);
  }
  if (bevelOuter_ != bvNone) {
    // bvSpace reserves the bevel width without drawing anything.
    if (bevelOuter_ == bvSpace) InflateRect(r, -bevelWidth_, -bevelWidth_);
    else Frame3DBevel(*c, r, bevelOuter_ == bvLowered ? clBtnShadow : clBtnHighlight,
                      bevelOuter_ == bvLowered ? clBtnHighlight : clBtnShadow, bevelWidth_);
  }
  // Border between the bevels in the panel's colour.
  c->Brush()->SetColor(Color());
  // FrameRect draws with the brush, which is why the brush colour is set just before.
  for (int i = 0; i < borderWidth_; ++i) {
    c->FrameRect(r);
    InflateRect(r, -1, -1);
  }
  if (bevelInner_ != bvNone) {
    if (bevelInner_ == bvSpace) InflateRect(r, -bevelWidth_, -bevelWidth_);
    else Frame3DBevel(*c, r, bevelInner_ == bvLowered ? clBtnShadow : clBtnHighlight,
                      bevelInner_ == bvLowered ? clBtnHighlight : clBtnShadow, bevelWidth_);
  }
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  if (!Caption().empty()) {
    c->SetFont(*Font());
    // Clear brush, so the caption does not paint a background box over the fill just made.
    c->Brush()->SetStyle(bsClear);
    unsigned f = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS;
    if (Alignment == taCenter) f |= DT_CENTER;
    else if (Alignment == taRightJustify) f |= DT_RIGHT;
    // A caption is drawn grey when this control or any parent is disabled.
    if (!IsEnabledInTree()) c->Font()->SetColor(clGrayText);
    DrawText(*c, Caption(), r, f);
    c->Brush()->SetStyle(bsSolid);
  }
}

// ---------------------------------------------------------------- bevel, paint box, image

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {
  ControlStyle |= csReplicatable;
  SetBounds(0, 0, 50, 50);
}

void TBevel::Paint() {
  TCanvas* c = Canvas();
  // Lowered puts the shadow colour on the top-left edge, raised puts it on the bottom-right.
  TColor a = Style == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor b = Style == bsLowered ? clBtnHighlight : clBtnShadow;
  int w = Width(), h = Height();
  auto line = [&](int x1, int y1, int x2, int y2, TColor col) {
    c->Pen()->SetColor(col);
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
  };
  switch (Shape) {
    case bsBox: {
      TRect r = ClientRect();
      Frame3DBevel(*c, r, a, b, 1);
      break;
    }
    // Two frames offset by one pixel, the first in a and the second in b, give an etched line.
    case bsFrame: {
      TRect r = Rect(0, 0, w - 1, h - 1);
      Frame3DBevel(*c, r, a, a, 1);
      r = Rect(1, 1, w, h);
      Frame3DBevel(*c, r, b, b, 1);
      break;
    }
    // Each line shape is two adjacent 1-pixel lines, first in a, then in b.
    case bsTopLine: line(0, 0, w, 0, a); line(0, 1, w, 1, b); break;
    case bsBottomLine: line(0, h - 2, w, h - 2, a); line(0, h - 1, w, h - 1, b); break;
    case bsLeftLine: line(0, 0, 0, h, a); line(1, 0, 1, h, b); break;
    case bsRightLine: line(w - 2, 0, w - 2, h, a); line(w - 1, 0, w - 1, h, b); break;
    case bsSpacer: break;
  }
}

TPaintBox::TPaintBox(TComponent* owner) : TGraphicControl(owner) {
  ControlStyle |= csReplicatable;
  SetBounds(0, 0, 105, 105);
}
void TPaintBox::Paint() {
  if (OnPaint) OnPaint(this);
}

TImage::TImage(TComponent* owner) : TGraphicControl(owner), picture_(std::make_unique<TPicture>()) {
  ControlStyle |= csReplicatable;
  SetBounds(0, 0, 105, 105);
  // Every change to the picture resizes (with AutoSize) and repaints through PictureChanged.
  picture_->OnChange = [this](TGraphicsObject*) { PictureChanged(); };
}

void TImage::SetAutoSize(bool a) {
  autoSize_ = a;
  PictureChanged();
}

void TImage::PictureChanged() {
  // An empty picture leaves the bounds as they are.
  if (autoSize_ && picture_->Width() > 0 && picture_->Height() > 0)
    SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
  Invalidate();
}

void TImage::Paint() {
  TGraphic* g = picture_->Graphic();
  if (!g || g->Empty()) return;
  TRect r;
  int w = g->Width(), h = g->Height();
  if (Stretch) {
    if (Proportional) {
      // The smaller ratio keeps the aspect and may enlarge the graphic: 200x100 in a 100x100
      // control gives s=0.5, so 100x50.
      double s = std::min(static_cast<double>(Width()) / w, static_cast<double>(Height()) / h);
      w = static_cast<int>(w * s);
      h = static_cast<int>(h * s);
      r = Bounds(0, 0, w, h);
    } else {
      r = ClientRect();
    }
  } else {
    r = Bounds(0, 0, w, h);
  }
  // The 100x50 result above moves down 25. A graphic larger than the control gets a negative
  // offset.
  if (Center) OffsetRect(r, (Width() - r.Width()) / 2, (Height() - r.Height()) / 2);
  Canvas()->StretchDraw(r, *g);
}

// ---------------------------------------------------------------- radio group

TCustomRadioGroup::TCustomRadioGroup(TComponent* owner)
    : TCustomGroupBox(owner), items_(std::make_unique<TStringList>()) {
  // Changes made while the buttons are being rebuilt do not start another rebuild.
  items_->OnChange = [this](TObject*) {
    if (!updating_) RebuildButtons();
  };
}

// Detached so that no change to items_ calls RebuildButtons once the group is being destroyed.
TCustomRadioGroup::~TCustomRadioGroup() { items_->OnChange = nullptr; }

void TCustomRadioGroup::RebuildButtons() {
  // Set so that the OnClick handlers ignore the SetChecked calls below.
  updating_ = true;
  while (buttons_.size() > static_cast<size_t>(items_->Count())) {
    delete buttons_.back();
    buttons_.pop_back();
  }
  while (buttons_.size() < static_cast<size_t>(items_->Count())) {
    // Created without an owner; the group deletes surplus buttons itself, from the back.
    auto* b = new TRadioButton(nullptr);
    b->SetParent(this);
    // Looks up the button's index when clicked. A click that leaves the button unchecked, or one
    // for a button already removed, does nothing.
    b->OnClick = [this, b](TObject*) {
      if (updating_ || !b->Checked()) return;
      auto it = std::find(buttons_.begin(), buttons_.end(), b);
      if (it == buttons_.end()) return;
      int i = static_cast<int>(it - buttons_.begin());
      if (i != itemIndex_) {
        itemIndex_ = i;
        Click();
      }
    };
    buttons_.push_back(b);
  }
  for (size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->SetCaption(items_->Strings(static_cast<int>(i)));
    buttons_[i]->SetChecked(static_cast<int>(i) == itemIndex_);
  }
  // A selection past the new count is reset to none.
  if (itemIndex_ >= static_cast<int>(buttons_.size())) itemIndex_ = -1;
  updating_ = false;
  ArrangeButtons();
}

void TCustomRadioGroup::ArrangeButtons() {
  if (buttons_.empty()) return;
  TRect r = ClientRect();
  AdjustClientRect(r);
  int cols = std::max(1, columns_);
  // Column-major order: rows = ceil(n/cols). With 5 items and 2 columns there are 3 rows, and item
  // 3 lands in column 1, row 0.
  int rows = (static_cast<int>(buttons_.size()) + cols - 1) / cols;
  int colW = (r.Width() - 10) / cols;
  int rowH = std::max(1, r.Height() / std::max(1, rows));
  for (size_t i = 0; i < buttons_.size(); ++i) {
    int col = static_cast<int>(i) / rows, row = static_cast<int>(i) % rows;
    // Columns start 8 pixels in and share the width less 10. Buttons are 17 high, centred in their
    // row.
    buttons_[i]->SetBounds(r.Left + 8 + col * colW, r.Top + row * rowH + (rowH - 17) / 2, colW, 17);
  }
}

void TCustomRadioGroup::SetItemIndex(int i) {
  // Anything outside -1..Count-1 becomes -1, meaning none.
  if (i < -1 || i >= items_->Count()) i = -1;
  if (i == itemIndex_) return;
  itemIndex_ = i;
  updating_ = true;
  for (size_t k = 0; k < buttons_.size(); ++k) buttons_[k]->SetChecked(static_cast<int>(k) == i);
  if (i < 0)
    for (auto* b : buttons_) b->SetChecked(false);
  updating_ = false;
  // Every real change raises Click, a change to -1 included.
  Click();
}

void TCustomRadioGroup::SetColumns(int c) {
  columns_ = std::clamp(c, 1, 16);
  ArrangeButtons();
}

void TCustomRadioGroup::Resize() {
  TCustomGroupBox::Resize();
  ArrangeButtons();
}

// ---------------------------------------------------------------- splitter

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner) {
  SetAlign(alLeft);
  SetBounds(0, 0, 3, 100);
  cursor_ = crHSplit;
}

// Probes one pixel beyond the splitter on its aligned side and returns the first visible sibling
// with the same alignment whose bounds hold that point.
TControl* TSplitter::FindControl() const {
  if (!parent_) return nullptr;
  TPoint p;
  switch (align_) {
    case alLeft: p = TPoint{left_ - 1, top_}; break;
    case alRight: p = TPoint{left_ + width_, top_}; break;
    case alTop: p = TPoint{left_, top_ - 1}; break;
    case alBottom: p = TPoint{left_, top_ + height_}; break;
    default: return nullptr;
  }
  for (int i = 0; i < parent_->ControlCount(); ++i) {
    TControl* c = parent_->Controls(i);
    if (c == this || !c->Visible() || c->Align() != align_) continue;
    TRect r = c->BoundsRect();
    // A collapsed neighbour (no width or height) counts one pixel towards the splitter.
    const bool before = align_ == alLeft || align_ == alTop;
    // A collapsed neighbour grows one pixel towards the splitter. With alLeft and the splitter at
    // x=0, a control with Left=Right=0 becomes Left=-1 and contains the probe at -1.
    if (r.Right == r.Left) (before ? r.Left : r.Right) += before ? -1 : 1;
    if (r.Bottom == r.Top) (before ? r.Top : r.Bottom) += before ? -1 : 1;
    // The cross axis is set to the splitter's own row or column, so only the resize axis decides
    // the hit.
    if (align_ == alLeft || align_ == alRight) { r.Top = top_; r.Bottom = top_ + 1; }
    else { r.Left = left_; r.Right = left_ + 1; }
    if (PtInRect(r, p)) return c;
  }
  return nullptr;
}

bool TSplitter::CanResize(int& newSize) {
  bool accept = true;
  if (OnCanResize) OnCanResize(this, newSize, accept);
  return accept;
}

void TSplitter::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  TGraphicControl::MouseDown(b, s, x, y);
  if (b != mbLeft) return;
  control_ = FindControl();
  if (!control_) return;
  dragging_ = true;
  downPos_ = ClientToScreen(TPoint{x, y});
  startSize_ = (align_ == alLeft || align_ == alRight) ? control_->Width() : control_->Height();
}

void TSplitter::UpdateSize(int x, int y) {
  TPoint p = ClientToScreen(TPoint{x, y});
  // For alRight and alBottom, moving towards the control grows it: dragging 30 pixels left on a
  // 200-wide alRight control gives 230.
  int d = (align_ == alLeft || align_ == alRight) ? p.X - downPos_.X : p.Y - downPos_.Y;
  if (align_ == alRight || align_ == alBottom) d = -d;
  int size = std::max(startSize_ + d, 0);
  // Below MinSize the size snaps to 0 under half of it with AutoSnap, else to MinSize. With
  // MinSize 30, 12 gives 0 and 20 gives 30.
  if (size < MinSize) size = AutoSnap && size < MinSize / 2 ? 0 : MinSize;
  // OnCanResize may change the size or veto it.
  if (!CanResize(size)) return;
  if (align_ == alLeft || align_ == alRight) control_->SetWidth(size);
  else control_->SetHeight(size);
  if (size == 0) control_->SetVisible(true);
}

void TSplitter::MouseMove(TShiftState s, int x, int y) {
  TGraphicControl::MouseMove(s, x, y);
  // Only rsUpdate resizes while dragging; every style resizes on release.
  if (dragging_ && control_ && (ResizeStyle == rsUpdate)) UpdateSize(x, y);
}

void TSplitter::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  if (dragging_ && control_) {
    UpdateSize(x, y);
    dragging_ = false;
    control_ = nullptr;
    if (OnMoved) OnMoved(this);
  }
  TGraphicControl::MouseUp(b, s, x, y);
}

void TSplitter::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
}

// ---------------------------------------------------------------- scroll box

void TControlScrollBar::SetPosition(int p) {
  // Positions run from 0 to Range-ClientSize: Range 500 with ClientSize 200 allows 0..300.
  // OnScrolled receives the change, not the new position.
  int maxPos = std::max(0, Range - ClientSize);
  p = std::clamp(p, 0, maxPos);
  if (p == position_) return;
  int d = p - position_;
  position_ = p;
  if (OnScrolled) OnScrolled(d);
}

TScrollBox::TScrollBox(TComponent* owner) : TCustomControl(owner) {
  ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  SetColor(clBtnFace);
  // Scrolling forward by d moves the children back by d.
  horz_.OnScrolled = [this](int d) { ScrollBy(-d, 0); };
  vert_.OnScrolled = [this](int d) { ScrollBy(0, -d); };
  // Held during construction so that creating and setting up the bars starts no position updates.
  updating_ = true;
  for (TScrollBar** bar : {&hbar_, &vbar_}) {
    auto* b = new TScrollBar(this);
    b->SetParent(this);
    b->TabStop = false;
    b->SetVisible(false);
    *bar = b;
  }
  vbar_->SetKind(sbVertical);
  hbar_->OnChange = [this](TObject*) {
    if (!updating_) horz_.SetPosition(hbar_->Position());
  };
  vbar_->OnChange = [this](TObject*) {
    if (!updating_) vert_.SetPosition(vbar_->Position());
  };
  updating_ = false;
  SetBounds(0, 0, 185, 41);
}

TScrollBox::~TScrollBox() {
  horz_.OnScrolled = nullptr;
  vert_.OnScrolled = nullptr;
  // Later child removal or resizing then finds UpdateScrollBars blocked.
  updating_ = true;
}

TRect TScrollBox::ViewRect() const {
  // The bottom uses horz_.Size and the right uses vert_.Size; neither edge falls below the border.
  const int b = BorderWidth(), bar = horz_.Size;
  return TRect{b, b, std::max(b, Width() - b - (vertShown_ ? vert_.Size : 0)),
               std::max(b, Height() - b - (horzShown_ ? bar : 0))};
}

void TScrollBox::ScrollBy(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  // Restores the caller's state, since this is reached both with updating_ set and clear. While it
  // is set, the bars' own OnChange ignores the SetPosition calls below.
  const bool was = updating_;
  updating_ = true;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c == hbar_ || c == vbar_) continue;
    c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
  }
  if (hbar_ && hbar_->Visible()) hbar_->SetPosition(horz_.Position());
  if (vbar_ && vbar_->Visible()) vbar_->SetPosition(vert_.Position());
  updating_ = was;
  Invalidate();
}

void TScrollBox::UpdateScrollBars() {
  // Moving children calls ChildBoundsChanged, which comes back here; the flag stops that re-entry.
  if (updating_ || !hbar_ || !vbar_ || HasState(csDestroying)) return;
  updating_ = true;
  if (AutoScroll) {
    // A child's far edge where the positions are 0.
    int right = 0, bottom = 0;
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      if (c == hbar_ || c == vbar_ || !c->Visible()) continue;
      // Adding the position gives the unscrolled edge: a child at Left -60, 100 wide, with
      // position 50 counts as 90.
      right = std::max(right, c->Left() + c->Width() + horz_.Position());
      bottom = std::max(bottom, c->Top() + c->Height() + vert_.Position());
    }
    horz_.Range = right;
    vert_.Range = bottom;
  }
  const int b = BorderWidth(), w = Width() - b, h = Height() - b;
  const bool wasH = horzShown_, wasV = vertShown_;
  bool hs = false, vs = false;
  ScrollBarsNeeded(horz_, vert_, w, h, horz_.Size, vert_.Size, hs, vs);
  horzShown_ = hs;
  vertShown_ = vs;
  const TRect v = ViewRect();
  horz_.ClientSize = v.Right;
  vert_.ClientSize = v.Bottom;
  // Cleared so that OnScrolled reaches ScrollBy and the children follow the clamped positions.
  updating_ = false;
  // Clamp the positions to the new ranges, moving the children with them.
  horz_.SetPosition(horz_.Position());
  vert_.SetPosition(vert_.Position());
  updating_ = true;
  SyncScrollBar(hbar_, horz_, hs);
  SyncScrollBar(vbar_, vert_, vs);
  if (hs) hbar_->SetBounds(b, v.Bottom, v.Width(), horz_.Size);
  if (vs) vbar_->SetBounds(v.Right, b, vert_.Size, v.Height());
  if (hs) hbar_->BringToFront();
  if (vs) vbar_->BringToFront();
  // Aligned children keep clear of the bars.
  if (hs != wasH || vs != wasV) Realign();
  updating_ = false;
  Invalidate();
}

void ScrollBarsNeeded(const TControlScrollBar& horz, const TControlScrollBar& vert, int w, int h, int horzHeight,
                      int vertWidth, bool& hs, bool& vs) {
  hs = vs = false;
  // Bars only ever turn on, so three passes settle. With w=200, bar width 17, horizontal range 190
  // and a needed vertical bar: pass 1 sets vs, pass 2 finds 190 > 183 and sets hs, pass 3 changes
  // nothing.
  for (int pass = 0; pass < 3; ++pass) {
    const bool nh = horz.Visible && horz.Range > w - (vs ? vertWidth : 0);
    const bool nv = vert.Visible && vert.Range > h - (hs ? horzHeight : 0);
    if (nh == hs && nv == vs) break;
    hs = hs || nh;
    vs = vs || nv;
  }
}

void SyncScrollBar(TScrollBar* bar, const TControlScrollBar& data, bool shown) {
  bar->SetVisible(shown);
  if (!shown) return;
  // The page is cleared, the range set, then the page clamped to 1..Range. Range 500 with
  // ClientSize 200 gives max 499, page 200 and LargeChange 180.
  bar->SetPageSize(0);
  bar->SetParams(0, 0, std::max(0, data.Range - 1));
  bar->SetPageSize(std::clamp(data.ClientSize, 1, std::max(1, data.Range)));
  bar->SetPosition(data.Position());
  bar->SmallChange = std::max(1, data.Increment);
  bar->LargeChange = std::max(1, data.ClientSize * 9 / 10);
}

void TScrollBox::ChildBoundsChanged(TControl* child) {
  // The bars' own moves never trigger a recount.
  if (child != hbar_ && child != vbar_) UpdateScrollBars();
}

void TScrollBox::Resize() {
  TCustomControl::Resize();
  UpdateScrollBars();
}

void TScrollBox::ScrollInView(TControl* c) {
  if (!c || c->Parent() != this) return;
  const TRect v = ViewRect();
  // Shifts by exactly the overshoot, so the child's near edge ends on the view's edge.
  if (c->Left() < v.Left) horz_.SetPosition(horz_.Position() + c->Left() - v.Left);
  else if (c->Left() + c->Width() > v.Right)
    horz_.SetPosition(horz_.Position() + c->Left() + c->Width() - v.Right);
  if (c->Top() < v.Top) vert_.SetPosition(vert_.Position() + c->Top() - v.Top);
  else if (c->Top() + c->Height() > v.Bottom)
    vert_.SetPosition(vert_.Position() + c->Top() + c->Height() - v.Bottom);
}

void TScrollBox::AdjustClientRect(TRect& rect) const {
  const int b = BorderWidth();
  InflateRect(rect, -b, -b);
  // Shown bars are taken off, so aligned children stay inside the view.
  if (vertShown_) rect.Right = std::max(rect.Left, rect.Right - vert_.Size);
  if (horzShown_) rect.Bottom = std::max(rect.Top, rect.Bottom - horz_.Size);
}

void TScrollBox::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  // Fills the square where the two bars meet.
  if (horzShown_ && vertShown_) {
    const TRect v = ViewRect();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(TRect{v.Right, v.Bottom, v.Right + vert_.Size, v.Bottom + horz_.Size});
  }
  if (BorderStyle == bsSingle) {
    Frame3DBevel(*c, r, clBtnShadow, clBtnHighlight, 1);
    Frame3DBevel(*c, r, cl3DDkShadow, cl3DLight, 1);
  }
}

void TScrollBox::KeyDown(uint16_t& key, TShiftState shift) {
  TControlScrollBar& across = horz_;
  TControlScrollBar& down = vert_;
  // A page is 90% of the visible size, at least 1.
  const int page = std::max(1, down.ClientSize * 9 / 10), pageAcross = std::max(1, across.ClientSize * 9 / 10);
  switch (key) {
    case VK_UP: down.SetPosition(down.Position() - down.Increment); break;
    case VK_DOWN: down.SetPosition(down.Position() + down.Increment); break;
    case VK_LEFT: across.SetPosition(across.Position() - across.Increment); break;
    case VK_RIGHT: across.SetPosition(across.Position() + across.Increment); break;
    case VK_PRIOR:
      if (shift & ssCtrl) across.SetPosition(across.Position() - pageAcross);
      else down.SetPosition(down.Position() - page);
      break;
    case VK_NEXT:
      if (shift & ssCtrl) across.SetPosition(across.Position() + pageAcross);
      else down.SetPosition(down.Position() + page);
      break;
    case VK_HOME:
      // Home alone goes to the top; Ctrl+Home also goes to the far left.
      if (shift & ssCtrl) across.SetPosition(0);
      down.SetPosition(0);
      break;
    case VK_END:
      // Range is past the largest position; SetPosition clamps it to Range-ClientSize.
      if (shift & ssCtrl) across.SetPosition(across.Range);
      down.SetPosition(down.Range);
      break;
    default: TCustomControl::KeyDown(key, shift); return;
  }
  // A handled key is cleared so it travels no further.
  key = 0;
}

bool TScrollBox::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  // Across with Shift, or when only the horizontal bar shows.
  const bool across = (shift & ssShift) || (horzShown_ && !vertShown_);
  TControlScrollBar& bar = across ? horz_ : vert_;
  // Each WHEEL_DELTA of rotation moves three increments, and a positive delta scrolls towards 0. A
  // delta of 120 with Increment 8 moves 24 pixels back.
  bar.SetPosition(bar.Position() - wheelDelta * bar.Increment * 3 / WHEEL_DELTA);
  return true;
}

void TScrollBox::WndProc(TMessage& m) {
  if (m.Msg == WM_GETDLGCODE) {
    // Asks the dialog handling to pass arrow keys on, so KeyDown receives them.
    m.Result = DLGC_WANTARROWS;
    return;
  }
  TCustomControl::WndProc(m);
}
