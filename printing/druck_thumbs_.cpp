// The thumbnail column: layout, marking, painting, keys and wheel.
#include "printing/druck_thumbs_.h"

#include <algorithm>
#include <string>

// ---------------------------------------------------------------- one thumbnail

TThumbnail::TThumbnail(TThumbnailPreview* owner, int pageNo) : pageNo_(pageNo) {
  // Each thumbnail has a sheet view and a page-number label, both parented to the column and
  // tagged with the page number. The sheet view takes the column's paper look.
  pageView_ = new TPaperPreview(owner);
  pageView_->Tag = pageNo;
  pageView_->TabStop = false;
  pageView_->SetBitmapOnDemand(true);  // only the sheets in view hold their pictures
  owner->PaperView().AssignTo(*pageView_);
  pageView_->SetParent(owner);
  pageLabel_ = new TLabel(owner);
  pageLabel_->Tag = pageNo;
  pageLabel_->SetAutoSize(false);
  pageLabel_->SetAlignment(taCenter);
  pageLabel_->SetTransparent(true);
  pageLabel_->SetShowAccelChar(false);
  pageLabel_->SetCaption(std::to_string(pageNo));
  // Focus from the label goes to the sheet view.
  pageLabel_->SetFocusControl(pageView_);
  pageLabel_->SetParent(owner);
  // Painting and clicks from both controls go to the column along with this thumbnail, so marking
  // and page changes are handled in one place.
  pageView_->OnPaint = [owner, this](TObject*, TCanvas* c, const TRect& r) {
    owner->PaintThumb(this, c, r);
  };
  pageView_->OnClick = [owner, this](TObject*) { owner->Clicked(this); };
  pageLabel_->OnClick = [owner, this](TObject*) { owner->Clicked(this); };
}

TThumbnail::~TThumbnail() {
  delete pageLabel_;
  delete pageView_;
}

// The extra pixel on each side covers the marker frame that PaintThumb draws one pixel outside the
// sheet view.
TRect TThumbnail::GetThumbnailBounds() const {
  TRect r;
  UnionRect(r, pageView_->BoundsRect(), pageLabel_->BoundsRect());
  InflateRect(r, 1, 1);
  return r;
}

bool TThumbnail::ContainsControl(const TControl* c) const {
  return c && (c == pageView_ || c == pageLabel_);
}

// ---------------------------------------------------------------- the column

namespace {
// Frees thumbnails from the back down to count: each leaves its parent's and owner's lists at
// their end.
void DropThumbnails(std::vector<std::unique_ptr<TThumbnail>>& thumbs, size_t count) {
  while (thumbs.size() > count) thumbs.pop_back();
}
}  // namespace

// The column takes no dropped controls. A change in the paper look is copied to every sheet and
// forces a relayout, because border and shadow widths enter each thumbnail's size.
TThumbnailPreview::TThumbnailPreview(TComponent* owner) : TPaperScrollBox(owner) {
  ControlStyle &= ~csAcceptsControls;
  TabStop = true;
  SetAlign(alLeft);
  VertScrollBar()->Tracking = true;
  HorzScrollBar()->Margin = VertScrollBar()->Margin = margin_;
  HorzScrollBar()->Increment = VertScrollBar()->Increment = 16;
  paperView_.OnChange = [this] {
    for (auto& t : thumbs_) paperView_.AssignTo(*t->PageView());
    UpdateThumbnails(true);
  };
}

// The column detaches from the view and forgets the marked thumbnail before freeing the
// thumbnails, so no pointer to a freed one is left.
TThumbnailPreview::~TThumbnailPreview() {
  paperView_.OnChange = nullptr;
  if (view_) view_->DetachThumbnails(this);
  view_ = nullptr;
  marked_ = nullptr;
  DropThumbnails(thumbs_, 0);
}

// Switching views attaches this column, lays it out again and repaints every sheet.
void TThumbnailPreview::SetPrintPreview(TPrintPreviewView* v) {
  if (v == view_) return;
  if (view_) view_->DetachThumbnails(this);
  view_ = v;
  if (view_) view_->AttachThumbnails(this);
  UpdateThumbnails(true);
  RepaintThumbnail(-1);
}

// The margin is limited to 0..255 and copied to both scroll bars, because ScrollRectInView reads
// the margin from the bar.
void TThumbnailPreview::SetMargin(int m) {
  m = std::clamp(m, 0, 255);
  if (m == margin_) return;
  margin_ = m;
  HorzScrollBar()->Margin = VertScrollBar()->Margin = m;
  UpdateThumbnails(true);
}

void TThumbnailPreview::SetMarkerColor(TColor c) {
  if (c == markerColor_) return;
  markerColor_ = c;
  // Only the marked sheet uses the marker colour, so only it is repainted.
  if (marked_) marked_->PageView()->InvalidateAll();
}

// Both positions go back to 0 because layout offsets every thumbnail by the scroll position.
void TThumbnailPreview::SetOrientation(TScrollBarKind o) {
  if (o == orientation_) return;
  orientation_ = o;
  HorzScrollBar()->SetPosition(0);
  VertScrollBar()->SetPosition(0);
  HorzScrollBar()->Tracking = o == sbHorizontal;
  VertScrollBar()->Tracking = o == sbVertical;
  UpdateThumbnails(true);
}

void TThumbnailPreview::SetZoom(int z) {
  z = std::max(1, z);
  if (z == zoom_) return;
  zoom_ = z;
  UpdateThumbnails(true);
}

// Labels take the new font, and layout runs again because label height and width come from font
// metrics.
void TThumbnailPreview::FontChanged() {
  TPaperScrollBox::FontChanged();
  for (auto& t : thumbs_) t->PageLabel()->SetFont(*Font());
  UpdateThumbnails(true);
}

void TThumbnailPreview::ViewResized() { UpdateThumbnails(true); }

// Even a selection-only change relayouts when the page count no longer matches the number of
// thumbnails.
void TThumbnailPreview::PreviewChanged(bool selectionOnly) {
  UpdateThumbnails(!selectionOnly);
  if (!selectionOnly) RepaintThumbnail(-1);
}

// ---------------------------------------------------------------- layout

int TThumbnailPreview::LabelWidth() {
  // The label is as wide as the widest digit times the number of digits in the page count: 120
  // pages give 3 digits. No pages still counts as one digit.
  TPrintPreview* pp = view_ ? view_->Preview() : nullptr;
  const int pages = pp ? pp->GetTotalPages() : 0;
  const int digits = int(std::to_string(std::max(1, pages)).size());
  TCanvas* c = Canvas();
  c->SetFont(*Font());
  int widest = 0;
  for (char d = '0'; d <= '9'; ++d) widest = std::max(widest, c->TextWidth(AnsiString(1, d)));
  return digits * widest;
}

// Example: paper of 210 x 297 pixels at zoom 50 gives 105 x 148, and a border of 1 and shadow of 3
// add 5, giving 110 x 153. A label 14 wide then sits at x 48, two pixels below the sheet.
TPoint TThumbnailPreview::GetThumbnailMetrics(int pageIndex, TRect& pageRect, TRect& labelRect) {
  TPrintPreview* pp = view_ ? view_->Preview() : nullptr;
  pageRect = labelRect = TRect{};
  if (!pp) return TPoint{};
  TPoint ext = PaperPixels(*pp);
  if (PageIsLandscape(*pp, pageIndex + 1)) std::swap(ext.X, ext.Y);
  const int pw = std::max(1, int(int64_t(ext.X) * zoom_ / 100));
  const int ph = std::max(1, int(int64_t(ext.Y) * zoom_ / 100));
  const int add = 2 * paperView_.BorderWidth() + paperView_.ShadowWidth();
  const int ow = pw + add, oh = ph + add;
  TCanvas* c = Canvas();
  c->SetFont(*Font());
  const TTextMetric tm = c->TextMetrics();
  const int lw = LabelWidth(), lh = tm.Height + tm.ExternalLeading;
  const int w = std::max(ow, lw);
  pageRect = Bounds((w - ow) / 2, 0, ow, oh);
  labelRect = Bounds((w - lw) / 2, oh + 2, lw, lh);
  return TPoint{w, oh + 2 + lh};
}

void TThumbnailPreview::UpdateThumbnails(bool relayout) {
  // updating_ blocks re-entry while controls and scroll bars are being moved.
  if (updating_) return;
  TPrintPreview* pp = view_ ? view_->Preview() : nullptr;
  const int pages = pp ? pp->GetTotalPages() : 0;
  if (pages == 0) {
    marked_ = nullptr;
    DropThumbnails(thumbs_, 0);
    perLine_ = 1;
    lines_ = 0;
    HorzScrollBar()->Range = VertScrollBar()->Range = 0;
    UpdateScrollBars();
    return;
  }
  updating_ = true;
  // A change in page count always forces a full layout.
  if (int(thumbs_.size()) != pages) relayout = true;
  if (relayout) {
    const bool vertical = orientation_ == sbVertical;
    HorzScrollBar()->Visible = !vertical;
    VertScrollBar()->Visible = vertical;
    // Metrics once per page: they decode the page for its shape.
    const size_t n = static_cast<size_t>(pages);
    std::vector<TRect> pageRects(n), labelRects(n);
    std::vector<TPoint> sizes(n);
    for (int i = 0; i < pages; ++i)
      sizes[size_t(i)] = GetThumbnailMetrics(i, pageRects[size_t(i)], labelRects[size_t(i)]);
    if (int(thumbs_.size()) > pages) {
      // A marked thumbnail past the new count is forgotten before it is freed.
      if (marked_ && marked_->PageNo() > pages) marked_ = nullptr;
      DropThumbnails(thumbs_, size_t(pages));
    }
    for (int i = int(thumbs_.size()); i < pages; ++i)
      thumbs_.push_back(std::make_unique<TThumbnail>(this, i + 1));
    // Two rounds: the second with the room the scroll bar takes when the first needed it.
    for (int round = 0; round < 2; ++round) {
      // Thumbnails run along a line until the next would pass the view's edge, but each line takes
      // at least one. extent adds the scroll position back, so the range is measured in content
      // coordinates.
      const TRect v = ViewRect();
      const int limit = vertical ? v.Width() : v.Height();
      const int x0 = margin_ - HorzScrollBar()->Position();
      const int y0 = margin_ - VertScrollBar()->Position();
      int x = x0, y = y0, line = 0, extent = 0;
      for (int i = 0; i < pages; ++i) {
        const TPoint s = sizes[size_t(i)];
        if (vertical) {
          if (x > x0 && x + s.X > limit) x = x0, y += line + margin_, line = 0;
        } else if (y > y0 && y + s.Y > limit) {
          y = y0, x += line + margin_, line = 0;
        }
        TThumbnail* t = thumbs_[size_t(i)].get();
        TRect pr = pageRects[size_t(i)], lr = labelRects[size_t(i)];
        OffsetRect(pr, x, y);
        OffsetRect(lr, x, y);
        t->PageView()->SetBoundsRect(pr);
        t->PageLabel()->SetBoundsRect(lr);
        if (vertical) {
          line = std::max(line, s.Y);
          extent = std::max(extent, y + VertScrollBar()->Position() + line + margin_);
          x += s.X + margin_;
        } else {
          line = std::max(line, s.X);
          extent = std::max(extent, x + HorzScrollBar()->Position() + line + margin_);
          y += s.Y + margin_;
        }
      }
      // If the first round showed or hid the scroll bar, the view size changed and a second round
      // lays out again; otherwise the loop stops.
      const bool shownBefore = vertical ? VertShown() : HorzShown();
      (vertical ? VertScrollBar() : HorzScrollBar())->Range = extent;
      (vertical ? HorzScrollBar() : VertScrollBar())->Range = 0;
      UpdateScrollBars();
      if ((vertical ? VertShown() : HorzShown()) == shownBefore) break;
    }
    // Thumbnails per row (vertical) or per column (horizontal), and the rows or columns.
    const TRect v = ViewRect();
    // The count per line comes from the first thumbnail only: a view 300 wide, margin 8 and
    // thumbnails 110 wide give (300-8)/118 = 2 per row, and 5 pages then make 3 rows.
    const TPoint s0 = sizes[0];
    perLine_ = 1;
    if (vertical && s0.X > margin_) perLine_ = std::max(1, (v.Width() - margin_) / (s0.X + margin_));
    if (!vertical && s0.Y > margin_)
      perLine_ = std::max(1, (v.Height() - margin_) / (s0.Y + margin_));
    lines_ = (pages + perLine_ - 1) / perLine_;
  }
  // Marking.
  const int cur = pp->CurrentPage();
  // The marked thumbnail follows the preview's current page; a change scrolls it into view and
  // repaints the old and new frames.
  TThumbnail* now = cur >= 1 && cur <= pages ? thumbs_[size_t(cur - 1)].get() : nullptr;
  if (now != marked_) {
    TThumbnail* old = marked_;
    marked_ = now;
    // The marker lies on the frame: both are painted again.
    if (old) old->PageView()->InvalidateAll();
    if (now) {
      ScrollRectInView(now->GetThumbnailBounds());
      now->PageView()->InvalidateAll();
    }
    // updating_ is cleared before OnChange so the handler may call back into the column.
    updating_ = false;
    if (OnChange) OnChange(this);
    return;
  }
  updating_ = false;
}

// r is in view coordinates. With margin 8 and r.Top at -20, the position drops by 28. When r is
// larger than the room, the smaller shift wins, so its start stays visible.
void TThumbnailPreview::ScrollRectInView(const TRect& r) {
  const TRect v = ViewRect();
  auto bring = [](TControlScrollBar* b, int lo, int hi, int size) {
    const int m = b->Margin;
    if (lo - m < 0) {
      b->SetPosition(b->Position() + lo - m);
    } else if (hi + m > size) {
      // The start wins when the rectangle is larger than the room.
      b->SetPosition(b->Position() + std::min(hi + m - size, lo - m));
    }
  };
  bring(HorzScrollBar(), r.Left, r.Right, v.Width());
  bring(VertScrollBar(), r.Top, r.Bottom, v.Height());
}

// An index of -1 repaints every sheet, and an index out of range repaints nothing.
void TThumbnailPreview::RepaintThumbnail(int index) {
  if (index < 0) {
    for (auto& t : thumbs_) t->PageView()->Invalidate();
  } else if (index < int(thumbs_.size())) {
    thumbs_[size_t(index)]->PageView()->Invalidate();
  }
}

// ---------------------------------------------------------------- painting and input

void TThumbnailPreview::PaintThumb(TThumbnail* t, TCanvas* c, const TRect& r) {
  TPrintPreview* pp = view_ ? view_->Preview() : nullptr;
  if (!pp) return;
  pp->PaintPage(t->PageNo(), *c, r);
  if (t == marked_) {
    // Clipping is lifted so that the frame can be drawn one pixel outside the sheet's rectangle.
    c->SelectClipRect(nullptr);
    TRect m = r;
    InflateRect(m, 1, 1);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(markerColor_);
    c->FrameRect(m);
  }
}

void TThumbnailPreview::Clicked(TThumbnail* t) {
  ShowPage(t->PageNo());
  if (CanFocus()) SetFocus();
}

// Out-of-range numbers are clamped, and the change goes through the view so that it and the
// preview stay in step.
void TThumbnailPreview::ShowPage(int n) {
  TPrintPreview* pp = view_ ? view_->Preview() : nullptr;
  if (!pp || pp->GetTotalPages() == 0) return;
  view_->SetCurrentPage(std::clamp(n, 1, pp->GetTotalPages()));
}

// In a vertical column, thumbnails sit in rows of perLine_, so Up and Down move a whole row: from
// page 5 with 2 per row, Up goes to 3. Horizontal swaps the axes. Page Up and Page Down step one
// page, or with Ctrl jump to the first or last. A handled key is set to 0.
void TThumbnailPreview::KeyDown(uint16_t& key, TShiftState shift) {
  TPaperScrollBox::KeyDown(key, shift);
  TPrintPreview* pp = view_ ? view_->Preview() : nullptr;
  if (key == 0 || !pp) return;
  const int cur = pp->CurrentPage(), pages = pp->GetTotalPages();
  const bool vertical = orientation_ == sbVertical;
  switch (key) {
    case VK_LEFT: ShowPage(cur - (vertical ? 1 : perLine_)); break;
    case VK_RIGHT: ShowPage(cur + (vertical ? 1 : perLine_)); break;
    case VK_UP: ShowPage(cur - (vertical ? perLine_ : 1)); break;
    case VK_DOWN: ShowPage(cur + (vertical ? perLine_ : 1)); break;
    case VK_PRIOR: ShowPage(shift & ssCtrl ? 1 : cur - 1); break;
    case VK_NEXT: ShowPage(shift & ssCtrl ? pages : cur + 1); break;
    default: return;
  }
  key = 0;
}

// Wheel amounts build up until a full WHEEL_DELTA is reached, and each full step moves the bar one
// Increment. A rotation toward the user (negative) scrolls forward, so -240 with increment 16
// moves it by 32, and the remainder is kept for the next event.
bool TThumbnailPreview::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  if (TPaperScrollBox::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  wheelDelta_ += wheelDelta;
  TControlScrollBar* b = orientation_ == sbVertical ? VertScrollBar() : HorzScrollBar();
  while (std::abs(wheelDelta_) >= WHEEL_DELTA) {
    const bool towards = wheelDelta_ < 0;
    wheelDelta_ += towards ? WHEEL_DELTA : -WHEEL_DELTA;
    b->SetPosition(b->Position() + (towards ? b->Increment : -b->Increment));
  }
  return true;
}
