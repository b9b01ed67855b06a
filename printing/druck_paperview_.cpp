// The paper sheet, the look of sheets and the scrolling container.
#include <algorithm>

#include "platform/gui/StdCtrls.h"
#include "printing/druck_paperview_.h"

// ---------------------------------------------------------------- sheet

TPaperPreview::TPaperPreview(TComponent* owner)
    : TCustomControl(owner), bitmap_(std::make_unique<TBitmap>()) {
  ControlStyle |= csOpaque;
  SetColor(clBtnFace);
  SetParentColor(false);
  // The inner page is 105×148 pixels, plus two borders and one shadow in each direction. With the
  // defaults of 1 and 3, the control is 110×153.
  SetBounds(0, 0, 105 + 2 * borderSize_ + shadowSize_, 148 + 2 * borderSize_ + shadowSize_);
}

TPaperPreview::~TPaperPreview() = default;

// The inner size is not stored but derived from the control's size. A control 110 wide gives 105.
int TPaperPreview::PaperWidth() const { return OuterToPage(TPoint{Width(), Height()}).X; }
int TPaperPreview::PaperHeight() const { return OuterToPage(TPoint{Width(), Height()}).Y; }

TPoint TPaperPreview::PageToOuter(TPoint inner) const {
  const int add = 2 * borderSize_ + shadowSize_;
  return TPoint{inner.X + add, inner.Y + add};
}

TPoint TPaperPreview::OuterToPage(TPoint outer) const {
  const int add = 2 * borderSize_ + shadowSize_;
  return TPoint{outer.X - add, outer.Y - add};
}

void TPaperPreview::SetPaperSize(int w, int h) {
  // Negative sizes are held at zero.
  const TPoint o = PageToOuter(TPoint{std::max(0, w), std::max(0, h)});
  SetBounds(Left(), Top(), o.X, o.Y);
}

void TPaperPreview::SetBounds(int left, int top, int width, int height) {
  TCustomControl::SetBounds(left, top, width, height);
  // In on-demand mode, the bitmap is freed (size 0) when the sheet leaves its parent's client area
  // or its size no longer matches. Paint then makes it again. In the other mode, it is resized at
  // once.
  if (onDemand_) {
    // Made again at the next paint.
    if (bitmap_->Width() != 0 && (OutsideParent() || bitmap_->Width() != Width() || bitmap_->Height() != Height())) {
      bitmap_->SetSize(0, 0);
      frameDrawn_ = pageDrawn_ = false;
    }
    return;
  }
  if (bitmap_->Width() != Width() || bitmap_->Height() != Height()) ResizeBitmap();
}

void TPaperPreview::SetBitmapOnDemand(bool on) {
  if (on == onDemand_) return;
  onDemand_ = on;
  if (on) {
    bitmap_->SetSize(0, 0);
    // Set to true so that Paint tries to allocate again.
    bitmapOk_ = true;
    frameDrawn_ = pageDrawn_ = false;
  } else {
    ResizeBitmap();
  }
}

bool TPaperPreview::OutsideParent() const {
  const TWinControl* p = Parent();
  if (!p) return true;
  const TRect c = p->ClientRect();
  // A sheet without a parent counts as outside. Otherwise it is outside only when it has no
  // overlap with the client rectangle.
  return Left() >= c.Right || Top() >= c.Bottom || Left() + Width() <= c.Left || Top() + Height() <= c.Top;
}

void TPaperPreview::ResizeBitmap() {
  // SetSize's result is kept; after a failure, Paint draws nothing until the next resize.
  bitmapOk_ = bitmap_->SetSize(std::max(0, Width()), std::max(0, Height()));
  frameDrawn_ = pageDrawn_ = false;
  TCustomControl::Invalidate();
}

void TPaperPreview::InvalidateAll() {
  frameDrawn_ = pageDrawn_ = false;
  TCustomControl::Invalidate();
}

void TPaperPreview::SetPaperColor(TColor c) {
  if (c == paperColor_) return;
  paperColor_ = c;
  InvalidateAll();
}

void TPaperPreview::SetBorderColor(TColor c) {
  if (c == borderColor_) return;
  borderColor_ = c;
  InvalidateAll();
}

void TPaperPreview::SetShadowColor(TColor c) {
  if (c == shadowColor_) return;
  shadowColor_ = c;
  InvalidateAll();
}

void TPaperPreview::SetBorderSize(int s) {
  s = std::max(0, s);
  if (s == borderSize_) return;
  // The inner size is read before the border changes, so SetPaperSize keeps it. The outer size
  // grows by two per unit of border.
  const int w = PaperWidth(), h = PaperHeight();
  borderSize_ = s;
  SetPaperSize(w, h);
  InvalidateAll();
}

void TPaperPreview::SetShadowSize(int s) {
  s = std::max(0, s);
  if (s == shadowSize_) return;
  // The shadow adds once per direction, so the outer size grows by one per unit.
  const int w = PaperWidth(), h = PaperHeight();
  shadowSize_ = s;
  SetPaperSize(w, h);
  InvalidateAll();
}

void TPaperPreview::ColorChanged() { InvalidateAll(); }

void TPaperPreview::Invalidate() {
  // Only the content is repainted; the frame stays in the bitmap.
  pageDrawn_ = false;
  TCustomControl::Invalidate();
}

// The page excludes the border on the left and top, and the border plus shadow on the right and
// bottom. With the defaults, 110×153 gives {1,1,106,149}.
TRect TPaperPreview::GetPageRect() const {
  return TRect{borderSize_, borderSize_, Width() - borderSize_ - shadowSize_,
               Height() - borderSize_ - shadowSize_};
}

void TPaperPreview::DrawPaperFrame() {
  TCanvas* c = bitmap_->Canvas();
  const int w = Width(), h = Height(), s = shadowSize_;
  if (borderSize_ > 0) {
    c->Pen()->SetWidth(borderSize_);
    // psInsideFrame keeps the whole pen width within the rectangle, which stops s pixels short of
    // the right and bottom.
    c->Pen()->SetStyle(psInsideFrame);
    c->Pen()->SetColor(borderColor_);
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(0, 0, w - s, h - s);
  }
  if (s > 0) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(shadowColor_);
    // Shadow strips run along the right and bottom, offset by s. The corner squares at the top
    // right and bottom left are then refilled with the control's colour, which gives the offset
    // look.
    c->FillRect(TRect{w - s, s, w, h});
    c->FillRect(TRect{s, h - s, w, h});
    c->Brush()->SetColor(Color());
    c->FillRect(TRect{w - s, 0, w, s});
    c->FillRect(TRect{0, h - s, s, h});
  }
  // Pen and brush are reset so OnPaint starts from plain solid settings.
  c->Brush()->SetStyle(bsSolid);
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetWidth(1);
}

void TPaperPreview::Paint() {
  if (onDemand_ && Width() > 0 && Height() > 0 && (bitmap_->Width() != Width() || bitmap_->Height() != Height())) {
    bitmapOk_ = bitmap_->SetSize(Width(), Height());
    frameDrawn_ = pageDrawn_ = false;
  }
  if (!bitmapOk_ || Width() <= 0 || Height() <= 0) return;
  TCanvas* c = bitmap_->Canvas();
  if (!frameDrawn_) {
    // Everything outside the page in the control's colour first: a thin frame leaves no
    // stale pixels behind.
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(TRect{0, 0, Width(), Height()});
    DrawPaperFrame();
    frameDrawn_ = true;
    pageDrawn_ = false;
  }
  if (!pageDrawn_) {
    const TRect page = GetPageRect();
    // The clip keeps OnPaint inside the page. It is removed before rethrowing, so an exception
    // does not leave the bitmap canvas clipped.
    const int saved = c->SaveDC();
    c->IntersectClipRect(page);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(paperColor_);
    c->FillRect(page);
    if (OnPaint && page.Width() > 0 && page.Height() > 0) {
      try {
        OnPaint(this, c, page);
      } catch (...) {
        c->RestoreDC(saved);
        throw;
      }
    }
    c->RestoreDC(saved);
    pageDrawn_ = true;
  }
  // The bitmap is copied to the screen on every paint, even when nothing in it was redrawn.
  Canvas()->Draw(0, 0, *bitmap_);
}

// ---------------------------------------------------------------- look of sheets

void TPaperPreviewOptions::Assign(const TPaperPreviewOptions& o) {
  // Assigning to itself does nothing. Unlike Set, this sends a single OnChange after all fields
  // have changed.
  if (&o == this) return;
  borderColor_ = o.borderColor_;
  borderWidth_ = o.borderWidth_;
  cursor_ = o.cursor_;
  dragCursor_ = o.dragCursor_;
  grabCursor_ = o.grabCursor_;
  paperColor_ = o.paperColor_;
  popupMenu_ = o.popupMenu_;
  shadowColor_ = o.shadowColor_;
  shadowWidth_ = o.shadowWidth_;
  if (OnChange) OnChange();
}

void TPaperPreviewOptions::AssignTo(TPaperPreview& sheet) const {
  sheet.SetPaperColor(paperColor_);
  sheet.SetBorderColor(borderColor_);
  // Sizes are applied through setters that keep the inner paper size, and each setter ignores
  // unchanged values.
  sheet.SetBorderSize(borderWidth_);
  sheet.SetShadowColor(shadowColor_);
  sheet.SetShadowSize(shadowWidth_);
  sheet.SetCursor(cursor_);
  sheet.DragCursor = dragCursor_;
  sheet.SetPopupMenu(popupMenu_);
}

// ---------------------------------------------------------------- scrolling container

TPaperScrollBox::TPaperScrollBox(TComponent* owner) : TCustomControl(owner) {
  ControlStyle |= csOpaque;
  SetColor(clBtnFace);
  SetParentColor(false);
  // When a scroll position grows, the content is moved the other way.
  horz_.OnScrolled = [this](int d) { ScrollBy(-d, 0); };
  vert_.OnScrolled = [this](int d) { ScrollBy(0, -d); };
  // Both bars start hidden and outside the tab order. They are listed as fixed children, so
  // ScrollBy never moves them.
  for (TScrollBar** bar : {&HBar, &VBar}) {
    auto* b = new TScrollBar(this);
    b->SetParent(this);
    b->TabStop = false;
    b->SetVisible(false);
    *bar = b;
    fixed_.push_back(b);
  }
  VBar->SetKind(sbVertical);
  HBar->OnChange = [this](TObject*) {
    // Because of syncing_, only a bar the user moved changes the scroll data. Settings from
    // ScrollBy or SyncBar do not feed back.
    if (!syncing_) horz_.SetPosition(HBar->Position());
  };
  VBar->OnChange = [this](TObject*) {
    if (!syncing_) vert_.SetPosition(VBar->Position());
  };
}

TPaperScrollBox::~TPaperScrollBox() {
  // The callbacks are cleared so the scroll data no longer holds this object once destruction
  // begins.
  horz_.OnScrolled = nullptr;
  vert_.OnScrolled = nullptr;
}

bool TPaperScrollBox::IsFixedChild(const TControl* c) const {
  return std::find(fixed_.begin(), fixed_.end(), c) != fixed_.end();
}

TRect TPaperScrollBox::ViewRect() const {
  // Widths are subtracted only for bars that are shown, and the result is never negative.
  return TRect{0, 0, std::max(0, Width() - (vertShown_ ? barSize_ : 0)),
               std::max(0, Height() - (horzShown_ ? barSize_ : 0))};
}

void TPaperScrollBox::ScrollBy(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (IsFixedChild(c)) continue;
    c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
  }
  // The bars are set to the new positions under syncing_, so their OnChange does not scroll a
  // second time.
  if (!syncing_) {
    syncing_ = true;
    HBar->SetPosition(horz_.Position());
    VBar->SetPosition(vert_.Position());
    syncing_ = false;
  }
  Invalidate();
}

void TPaperScrollBox::UpdateScrollBars() {
  const int w = Width(), h = Height();
  bool hs = false, vs = false;
  ScrollBarsNeeded(horz_, vert_, w, h, barSize_, barSize_, hs, vs);
  horzShown_ = hs;
  vertShown_ = vs;
  const TRect v = ViewRect();
  horz_.ClientSize = v.Width();
  vert_.ClientSize = v.Height();
  // Clamp the positions to the new ranges (moving the content with them).
  horz_.SetPosition(horz_.Position());
  vert_.SetPosition(vert_.Position());
  SyncBar(HBar, horz_, hs);
  SyncBar(VBar, vert_, vs);
  // The bars lie along the bottom and right of the view area, which leaves the corner square
  // between them to Paint.
  if (hs) HBar->SetBounds(0, h - barSize_, v.Width(), barSize_);
  if (vs) VBar->SetBounds(w - barSize_, 0, barSize_, v.Height());
  // Above the content, which is made later.
  if (hs) HBar->BringToFront();
  if (vs) VBar->BringToFront();
  Invalidate();
}

void TPaperScrollBox::SyncBar(TScrollBar* bar, TControlScrollBar& data, bool shown) {
  syncing_ = true;
  SyncScrollBar(bar, data, shown);
  syncing_ = false;
}

void TPaperScrollBox::Resize() {
  TCustomControl::Resize();
  // ViewResized lets subclasses react after every resize.
  ViewResized();
}

void TPaperScrollBox::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(ViewRect());
  // When both bars show, the square between them is filled with the button face colour.
  if (horzShown_ && vertShown_) {
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(TRect{Width() - barSize_, Height() - barSize_, Width(), Height()});
  }
}

void TPaperScrollBox::WndProc(TMessage& m) {
  if (m.Msg == WM_GETDLGCODE) {
    // The control claims the arrow keys, so dialog navigation leaves them for its own key
    // handling.
    m.Result = DLGC_WANTARROWS;
    return;
  }
  TCustomControl::WndProc(m);
}
