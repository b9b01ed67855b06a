// The preview on screen: the current page as a sheet over a gradient, laid out for the zoom,
// scrolled by bars, keys, wheel and by dragging the sheet.
#include <algorithm>
#include <cmath>

#include "controls/tool_GraphicGradient_.h"
#include "platform/gui/StdCtrls.h"
#include "printing/druck_paperview_.h"
#include "printing/druck_thumbs_.h"

// n is 1-based; a number outside 1..GetTotalPages gives false, and a square page counts as
// landscape because X >= Y.
bool PageIsLandscape(TPrintPreview& pp, int n) {
  // From the store's table: the page itself is not loaded.
  if (n < 1 || n > pp.GetTotalPages()) return false;
  const TPoint s = pp.Pages().PageSize(n - 1);
  return s.X >= s.Y;
}

// Converts the paper's width and height from the preview's units to screen pixels and returns them
// in portrait order, the shorter side as X and each at least 1. A paper entered as 297 by 210 and
// one entered as 210 by 297 give the same result, and UpdateZoom swaps the sides for a landscape
// page.
TPoint PaperPixels(const TPrintPreview& pp) {
  const int w = ConvertUnits(pp.PaperWidth(), kScreenPixelsPerInch, pp.Units(), mmPixel);
  const int h = ConvertUnits(pp.PaperHeight(), kScreenPixelsPerInch, pp.Units(), mmPixel);
  return TPoint{std::max(1, std::min(w, h)), std::max(1, std::max(w, h))};
}

TPrintPreviewView::TPrintPreviewView(TComponent* owner) : TPaperScrollBox(owner) {
  TabStop = true;
  SetAlign(alClient);
  HorzScrollBar()->Margin = 10;
  VertScrollBar()->Margin = 10;
  HorzScrollBar()->Increment = 16;
  VertScrollBar()->Increment = 16;
  gradient_ = new TGradient(this);
  gradient_->SetParent(this);
  gradient_->SetColorBegin(clWhite);
  gradient_->SetColorEnd(clBtnFace);
  AddFixedChild(gradient_);
  SetColor(clWhite);
  sheet_ = new TPaperPreview(this);
  sheet_->SetParent(this);
  // The sheet stays hidden until UpdateZoom has a page to place.
  sheet_->SetVisible(false);
  sheet_->OnPaint = [this](TObject*, TCanvas* c, const TRect& r) { PaintSheet(c, r); };
  // The Sheet handlers add the sheet's offset, so MouseDown, MouseMove and MouseUp of the view get
  // view coordinates.
  sheet_->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
    SheetMouseDown(b, s, x, y);
  };
  sheet_->OnMouseMove = [this](TObject*, TShiftState s, int x, int y) { SheetMouseMove(s, x, y); };
  sheet_->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
    SheetMouseUp(b, s, x, y);
  };
  sheet_->OnClick = [this](TObject*) { Click(); };
  sheet_->OnDblClick = [this](TObject*) { DblClick(); };
  paperView_.AssignTo(*sheet_);
  // A change of the paper-view settings is copied onto the sheet and the stored key is cleared,
  // because the sheet's frame may change without any field of LayoutKey changing.
  paperView_.OnChange = [this] {
    paperView_.AssignTo(*sheet_);
    laidOut_ = LayoutKey{};
    SyncLayout();
  };
}

TPrintPreviewView::~TPrintPreviewView() {
  // Puts the preview's own OnChange handler back.
  SetPreview(nullptr);
  // A copy is walked, so a thumbnail that detaches itself during the call does not disturb the
  // loop.
  for (TThumbnailPreview* t : std::vector<TThumbnailPreview*>(thumbs_)) t->SetPrintPreview(nullptr);
  paperView_.OnChange = nullptr;
}

void TPrintPreviewView::SetPreview(TPrintPreview* pp) {
  if (pp == pp_) return;
  // The preview's earlier OnChange is kept in ppChange_, called from PreviewChanged and restored
  // when the view lets go of the preview.
  if (pp_) pp_->OnChange = ppChange_;
  ppChange_ = nullptr;
  pp_ = pp;
  if (pp_) {
    ppChange_ = pp_->OnChange;
    pp_->OnChange = [this] { PreviewChanged(); };
  }
  // Runs even for nullptr, so the sheet is hidden and listeners hear of the change.
  PreviewChanged();
}

void TPrintPreviewView::AttachThumbnails(TThumbnailPreview* t) {
  // A thumbnail view is listed at most once.
  if (std::find(thumbs_.begin(), thumbs_.end(), t) == thumbs_.end()) thumbs_.push_back(t);
}

void TPrintPreviewView::DetachThumbnails(TThumbnailPreview* t) {
  thumbs_.erase(std::remove(thumbs_.begin(), thumbs_.end(), t), thumbs_.end());
}

// ---------------------------------------------------------------- gradient

void TPrintPreviewView::SetGradientUse(bool on) {
  // Paint fills the background itself only while the gradient is off.
  gradientUse_ = on;
  gradient_->SetVisible(on);
  Invalidate();
}

TColor TPrintPreviewView::GradientColorBegin() const { return gradient_->ColorBegin(); }
TColor TPrintPreviewView::GradientColorEnd() const { return gradient_->ColorEnd(); }

void TPrintPreviewView::SetGradientColorBegin(TColor c) {
  gradient_->SetColorBegin(c);
  // The box's colour follows the gradient's start, and Paint fills with it when the gradient is
  // off.
  SetColor(c);
}

void TPrintPreviewView::SetGradientColorEnd(TColor c) { gradient_->SetColorEnd(c); }

void TPrintPreviewView::PlaceGradient() {
  const TRect v = ViewRect();
  gradient_->SetBounds(0, 0, v.Width(), v.Height());
  // Sent to the back so the sheet is drawn over it.
  gradient_->SendToBack();
}

// ---------------------------------------------------------------- changes

void TPrintPreviewView::PreviewChanged() {
  // While State() is 1, the layout, the thumbnails and OnChange are left alone and only the
  // chained handler runs.
  const bool building = pp_ && pp_->State() == 1;
  if (!building) {
    // Only another page chosen: the thumbnails keep their pictures.
    const int count = pp_ ? pp_->GetTotalPages() : 0, page = pp_ ? pp_->CurrentPage() : 0;
    // With 5 pages, going from page 2 to page 3 gives true. A sixth page added, or the same page
    // reported again, gives false, and the thumbnails redraw.
    const bool selectionOnly = count == lastCount_ && page != lastPage_;
    lastCount_ = count;
    lastPage_ = page;
    laidOut_ = LayoutKey{};
    SyncLayout();
    sheet_->Invalidate();
    for (TThumbnailPreview* t : std::vector<TThumbnailPreview*>(thumbs_))
      t->PreviewChanged(selectionOnly);
  }
  if (ppChange_) ppChange_();
  if (!building) Changed();
}

void TPrintPreviewView::Changed() {
  if (OnChange) OnChange(this);
}

void TPrintPreviewView::SetZoom(int z) {
  if (!pp_) return;
  const int before = pp_->Zoom();
  const TZoomState stateBefore = pp_->ZoomState();
  pp_->SetZoom(z);
  UpdateZoom();
  // If the sheet cannot hold a bitmap of the new size, the old zoom and the old state are both put
  // back and laid out again. OnChange fires either way.
  if (!sheet_->BitmapUsable()) {
    // The sheet cannot take that size: the previous zoom comes back.
    pp_->SetZoom(before);
    pp_->SetZoomState(stateBefore);
    UpdateZoom();
  }
  Changed();
}

void TPrintPreviewView::SetZoomState(TZoomState z) {
  if (!pp_) return;
  pp_->SetZoomState(z);
  UpdateZoom();
  Changed();
}

void TPrintPreviewView::SetCurrentPage(int n) {
  if (!pp_ || pp_->GetTotalPages() == 0) return;
  pp_->SetCurrentPage(n);  // its change event lays out and repaints
}

bool TPrintPreviewView::PageLandscape() const {
  return pp_ && pp_->CurrentPage() > 0 && PageIsLandscape(*pp_, pp_->CurrentPage());
}

TPrintPreviewView::LayoutKey TPrintPreviewView::KeyNow() const {
  // Gathers every input of the layout, the view size included; without a preview it is the empty
  // key.
  LayoutKey k;
  if (!pp_) return k;
  k.zoomState = pp_->ZoomState();
  k.zoom = pp_->Zoom();
  k.page = pp_->CurrentPage();
  k.pages = pp_->GetTotalPages();
  k.paperW = pp_->PaperWidth();
  k.paperH = pp_->PaperHeight();
  k.units = pp_->Units();
  k.landscape = PageLandscape();
  k.width = Width();
  k.height = Height();
  return k;
}

void TPrintPreviewView::SyncLayout() {
  if (layingOut_) return;
  // Clearing laidOut_ to an empty key makes this test fail and forces a layout, unless KeyNow is
  // empty too.
  if (KeyNow() == laidOut_) return;
  UpdateZoom();
}

void TPrintPreviewView::ViewResized() {
  laidOut_ = LayoutKey{};
  SyncLayout();
  PlaceGradient();
}

void TPrintPreviewView::UpdateZoom() {
  // layingOut_ blocks re-entry while the layout runs; SyncLayout checks it as well.
  if (layingOut_) return;
  // Kept so that OnChange fires at the end only when the layout changed the zoom.
  const int zoomBefore = pp_ ? pp_->Zoom() : 0;
  layingOut_ = true;
  TControlScrollBar* hb = HorzScrollBar();
  TControlScrollBar* vb = VertScrollBar();
  const int pages = pp_ ? pp_->GetTotalPages() : 0;
  // With no page to show, the sheet is hidden and both ranges are zeroed.
  if (pages == 0 || pp_->CurrentPage() < 1) {
    sheet_->SetVisible(false);
    hb->Range = vb->Range = 0;
    UpdateScrollBars();
    PlaceGradient();
    laidOut_ = KeyNow();
    layingOut_ = false;
    return;
  }
  // Scroll positions as parts of their ranges.
  const double hPart = hb->Range > 0 ? double(hb->Position()) / hb->Range : 0;
  const double vPart = vb->Range > 0 ? double(vb->Position()) / vb->Range : 0;
  TPoint ext = PaperPixels(*pp_);
  if (PageLandscape()) std::swap(ext.X, ext.Y);
  const int mh = hb->Margin, mv = vb->Margin, bar = BarSize();
  const TZoomState state = pp_->ZoomState();
  bool hs = false, vs = false;
  int pw = 1, ph = 1;
  TPoint outer{};
  // Each pass takes off the room of the bars found so far. A bar is only ever added, so the flags
  // change at most twice and three passes are enough.
  for (int pass = 0; pass < 3; ++pass) {
    const int aw = std::max(1, Width() - 2 * mh - (vs ? bar : 0));
    const int ah = std::max(1, Height() - 2 * mv - (hs ? bar : 0));
    // The room the sheet's frame takes comes off the page.
    const TPoint frame = sheet_->PageToOuter(TPoint{0, 0});
    const int rw = std::max(1, aw - frame.X), rh = std::max(1, ah - frame.Y);
    TZoomState s = state;
    if (s == zsZoomToFit)
      s = double(rh) / rw > double(ext.Y) / ext.X ? zsZoomToWidth : zsZoomToHeight;
    switch (s) {
      case zsZoomToWidth:
        pw = rw;
        ph = int(std::lround(double(pw) * ext.Y / ext.X));
        break;
      case zsZoomToHeight:
        ph = rh;
        pw = int(std::lround(double(ph) * ext.X / ext.Y));
        break;
      default:
        // Other states use the stored percent; the 64-bit product keeps a long side times a large
        // zoom from overflowing int.
        pw = int(int64_t(ext.X) * pp_->Zoom() / 100);
        ph = int(int64_t(ext.Y) * pp_->Zoom() / 100);
        break;
    }
    pw = std::max(1, pw);
    ph = std::max(1, ph);
    outer = sheet_->PageToOuter(TPoint{pw, ph});
    // A bar is needed where the outer size, frame included, is larger than the room.
    const bool nh = outer.X > aw, nv = outer.Y > ah;
    if (nh == hs && nv == vs) break;
    hs = hs || nh;
    vs = vs || nv;
  }
  if (state != zsZoomOther) {
    // In the fit states the percent is derived back from the height: ph 566 on a paper 1132 pixels
    // high gives 50.
    const int z = int(std::nearbyint(double(ph) * 100 / ext.Y));
    pp_->SetZoom(z);  // clamps to the limits and fires the zoom event on a change
    pp_->SetZoomState(state);
  }
  sheet_->SetPaperSize(pw, ph);
  // A range covers the sheet plus a margin on each side, and is 0 where no bar is needed.
  hb->Range = hs ? outer.X + 2 * mh : 0;
  vb->Range = vs ? outer.Y + 2 * mv : 0;
  UpdateScrollBars();
  // Restore the positions, then place: at the margin when scrolling, else centred.
  const TRect v = ViewRect();
  if (ZoomSavePos) {
    hb->SetPosition(int(std::lround(hPart * hb->Range)));
    vb->SetPosition(int(std::lround(vPart * vb->Range)));
  }
  // While scrolling, the sheet sits a margin in from the scrolled origin. Otherwise it is centred:
  // a view 800 wide and a sheet 600 wide give x = 100, and x is never below 0.
  const int x = hs ? mh - hb->Position() : std::max(0, (v.Width() - outer.X) / 2);
  const int y = vs ? mv - vb->Position() : std::max(0, (v.Height() - outer.Y) / 2);
  sheet_->SetBounds(x, y, outer.X, outer.Y);
  sheet_->SetCursor(Draggable() ? paperView_.DragCursor() : paperView_.Cursor());
  sheet_->SetVisible(true);
  PlaceGradient();
  // The key is stored before OnChange can run, so a handler that calls SyncLayout finds nothing to
  // do.
  laidOut_ = KeyNow();
  layingOut_ = false;
  if (pp_->Zoom() != zoomBefore) Changed();
}

TPoint TPrintPreviewView::ScreenToPaper(TPoint p) const {
  // No preview, or a zoom of 0 or less, gives the origin instead of dividing by zero.
  if (!pp_ || pp_->Zoom() <= 0) return TPoint{};
  const TRect page = sheet_->GetPageRect();
  // p is in view coordinates. The sheet's position and the page's place inside the sheet come off
  // first, then the zoom is undone: at zoom 200 a point 100 pixels into the page becomes 50 pixels
  // before conversion to the preview's units.
  const int x = (p.X - sheet_->Left() - page.Left) * 100 / pp_->Zoom();
  const int y = (p.Y - sheet_->Top() - page.Top) * 100 / pp_->Zoom();
  return TPoint{ConvertUnits(x, kScreenPixelsPerInch, mmPixel, pp_->Units()),
                ConvertUnits(y, kScreenPixelsPerInch, mmPixel, pp_->Units())};
}

// ---------------------------------------------------------------- painting

void TPrintPreviewView::Paint() {
  SyncLayout();  // a zoom or paper set directly on the preview
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  // With the gradient on, the gradient covers the area, so only the solid fill is skipped.
  if (!gradientUse_) c->FillRect(ViewRect());
  // Paints the square between two shown bars.
  if (HorzShown() && VertShown()) {
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(TRect{Width() - BarSize(), Height() - BarSize(), Width(), Height()});
  }
}

void TPrintPreviewView::PaintSheet(TCanvas* canvas, const TRect& r) {
  if (!pp_) return;
  const int n = pp_->CurrentPage();
  if (n < 1 || n > pp_->GetTotalPages()) return;
  pp_->PaintPage(n, *canvas, r);
}

// ---------------------------------------------------------------- keys, wheel, mouse

void TPrintPreviewView::KeyDown(uint16_t& key, TShiftState shift) {
  // The base class runs first; a key it has consumed arrives here as 0.
  TPaperScrollBox::KeyDown(key, shift);
  if (key == 0 || !pp_) return;
  TControlScrollBar* hb = HorzScrollBar();
  TControlScrollBar* vb = VertScrollBar();
  const bool ctrl = shift & ssCtrl, sh = shift & ssShift;
  const TRect v = ViewRect();
  // Shift steps by one pixel, Ctrl by the visible width or height, and no modifier by the bar's
  // Increment.
  auto step = [&](TControlScrollBar* b, int clientSize) {
    return sh ? 1 : ctrl ? clientSize : b->Increment;
  };
  const int pages = pp_->GetTotalPages();
  switch (key) {
    // Home and End go to the start or end of the horizontal bar, or of the vertical bar with Ctrl.
    case VK_HOME:
      if (ctrl) vb->SetPosition(0);
      else hb->SetPosition(0);
      break;
    case VK_END:
      if (ctrl) vb->SetPosition(vb->Range);
      else hb->SetPosition(hb->Range);
      break;
    case VK_LEFT: hb->SetPosition(hb->Position() - step(hb, v.Width())); break;
    case VK_RIGHT: hb->SetPosition(hb->Position() + step(hb, v.Width())); break;
    case VK_UP: vb->SetPosition(vb->Position() - step(vb, v.Height())); break;
    case VK_DOWN: vb->SetPosition(vb->Position() + step(vb, v.Height())); break;
    // Page Down and Page Up change the page; with Ctrl they go to the last or the first page.
    case VK_NEXT:
      if (pages > 0) SetCurrentPage(ctrl ? pages : pp_->CurrentPage() + 1);
      break;
    case VK_PRIOR:
      if (pages > 0) SetCurrentPage(ctrl ? 1 : pp_->CurrentPage() - 1);
      break;
    case VK_ADD: SetZoom(pp_->Zoom() + pp_->ZoomStep()); break;
    case VK_SUBTRACT: SetZoom(pp_->Zoom() - pp_->ZoomStep()); break;
    // Keys not handled here are returned unchanged; handled keys are cleared below.
    default: return;
  }
  key = 0;
}

bool TPrintPreviewView::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  if (TPaperScrollBox::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  if (!pp_) return false;
  // The accepted modifiers are none to scroll, Ctrl alone to zoom, and Shift, the middle button or
  // both to change pages. Any other combination is left unhandled.
  const TShiftState keys = shift & (ssShift | ssCtrl | ssAlt | ssMiddle);
  const bool paging = keys == ssShift || keys == ssMiddle || keys == (ssShift | ssMiddle);
  if (keys != 0 && keys != ssCtrl && !paging) return false;
  // Deltas add up across calls, so small steps from a fine wheel are not lost. Three events of 40
  // make one step of 120, and -130 makes one step towards the user and keeps -10.
  wheelDelta_ += wheelDelta;
  while (std::abs(wheelDelta_) >= WHEEL_DELTA) {
    // Negative: turned towards the user.
    const bool towards = wheelDelta_ < 0;
    wheelDelta_ += towards ? WHEEL_DELTA : -WHEEL_DELTA;
    if (keys == ssCtrl) {
      // Towards the user zooms out, goes to the next page or scrolls down.
      SetZoom(pp_->Zoom() + (towards ? -pp_->ZoomStep() : pp_->ZoomStep()));
    } else if (paging) {
      SetCurrentPage(pp_->CurrentPage() + (towards ? 1 : -1));
    } else {
      TControlScrollBar* vb = VertScrollBar();
      vb->SetPosition(vb->Position() + (towards ? vb->Increment : -vb->Increment));
    }
  }
  return true;
}

void TPrintPreviewView::SheetMouseDown(TMouseButton b, TShiftState s, int x, int y) {
  if (CanFocus()) SetFocus();
  if (b == mbLeft && Draggable()) {
    grabbing_ = true;
    // The grab point is kept in screen coordinates because the sheet itself moves while it is
    // dragged, which would distort positions relative to its client area.
    grabAt_ = sheet_->ClientToScreen(TPoint{x, y});
    sheet_->SetCursor(paperView_.GrabCursor());
  }
  MouseDown(b, s, x + sheet_->Left(), y + sheet_->Top());
}

void TPrintPreviewView::SheetMouseMove(TShiftState s, int x, int y) {
  // Works only while the left button is held, and each move uses the distance since the previous
  // move.
  if (grabbing_ && (s & ssLeft)) {
    const TPoint now = sheet_->ClientToScreen(TPoint{x, y});
    const int dx = now.X - grabAt_.X, dy = now.Y - grabAt_.Y;
    grabAt_ = now;
    // The content follows the mouse: the positions move against it.
    if (HorzShown()) HorzScrollBar()->SetPosition(HorzScrollBar()->Position() - dx);
    if (VertShown()) VertScrollBar()->SetPosition(VertScrollBar()->Position() - dy);
  }
  MouseMove(s, x + sheet_->Left(), y + sheet_->Top());
}

void TPrintPreviewView::SheetMouseUp(TMouseButton b, TShiftState s, int x, int y) {
  if (b == mbLeft && grabbing_) {
    grabbing_ = false;
    // Puts back the drag cursor or the normal cursor.
    sheet_->SetCursor(Draggable() ? paperView_.DragCursor() : paperView_.Cursor());
  }
  MouseUp(b, s, x + sheet_->Left(), y + sheet_->Top());
}
