// The preview's document states, paper, zoom limits and page painting; the interpreter's pages.
#include <algorithm>

#include "printing/druck_preview_.h"

// The store's add-or-clear notice runs PagesChanged, which may reset the current page and
// orientation; a page written back after editing only passes OnChange on, since the page count is
// unchanged.
TPrintPreview::TPrintPreview() {
  pages_.OnChange = [this] { PagesChanged(); };
  pages_.OnPageWrittenBack = [this](int) {
    if (OnChange) OnChange();
  };
}

// The store's callbacks are cleared so that nothing the store does while it is torn down can call
// back into this preview.
TPrintPreview::~TPrintPreview() {
  canvas_.reset();
  pages_.OnChange = nullptr;
  pages_.OnPageWrittenBack = nullptr;
}

// ---------------------------------------------------------------- pages

void TPrintPreview::OpenPage() {
  // A fresh page takes the paper size in the current Units, with units per inch worked out at
  // screen resolution so that the recording's scale matches paperW_ and paperH_.
  auto page = std::make_unique<TMetafile>();
  page->SetSize(paperW_, paperH_);
  page->SetUnitsPerInch(UnitsPerInch(units_, kScreenPixelsPerInch));
  // If the canvas cannot be made, the new page is freed with the local pointer and page_ is left
  // unset, so GetCanvas keeps returning nullptr.
  try {
    canvas_ = std::make_unique<TMetafileCanvas>(*page);
  } catch (const Exception&) {
    throw EOutOfMemory("Not enough memory to create a new page");
  }
  page_ = std::move(page);
  // Every new page starts with Arial 8, so drawing that sets no font looks the same on each page.
  canvas_->Font()->SetName("Arial");
  canvas_->Font()->SetSize(8);
}

// The canvas is released before Add so that its records are in the page when the store copies it;
// with keep false, used by AbortDoc, the page is simply dropped.
void TPrintPreview::ClosePage(bool keep) {
  if (!page_) return;
  canvas_.reset();  // hands the records to the page
  if (keep) pages_.Add(*page_);
  page_.reset();
}

TCanvas* TPrintPreview::GetCanvas() { return canvas_.get(); }

// A document can start only from idle. ClearPages runs while the state is still 0, so PagesChanged
// fully resets the current page to 0 and fires OnChange before building begins with page 1 already
// open.
void TPrintPreview::BeginDoc() {
  if (state_ != 0) return;
  aborted_ = false;
  canvas_.reset();
  page_.reset();
  ClearPages();
  state_ = 1;
  if (OnBeginDoc) OnBeginDoc();
  NewPage();
}

// OnEndPage fires only when a page was open, so the first call from BeginDoc reports no page end.
// Each store Add during building reaches PagesChanged, which in state 1 only fixes currentPage_.
void TPrintPreview::NewPage() {
  if (state_ != 1) return;
  if (page_ && OnEndPage) OnEndPage();
  ClosePage(true);
  OpenPage();
  if (OnNewPage) OnNewPage();
}

// The last open page is always kept, even if nothing was drawn on it. The state goes back to 0
// before PagesChanged, so this call takes the full path: orientation from the current page and
// OnChange.
void TPrintPreview::EndDoc() {
  if (state_ != 1) return;
  if (OnEndPage) OnEndPage();
  ClosePage(true);
  if (OnEndDoc) OnEndDoc();
  state_ = 0;
  PagesChanged();
}

// While building, the open page and all stored pages are thrown away. While editing (state 3),
// only the edit copy is dropped, so the stored page stays as it was before BeginEditPage.
void TPrintPreview::AbortDoc() {
  if (aborted_ || state_ == 0) return;
  aborted_ = true;
  ClosePage(false);
  if (state_ == 1) ClearPages();
  if (OnAbort) OnAbort();
  state_ = 0;
}

// The document info strings belong to the pages and are cleared with them.
void TPrintPreview::ClearPages() {
  pages_.Clear();
  info_Producer.clear(), info_Creator.clear(), info_Author.clear();
  info_Title.clear(), info_Subject.clear();
}

// The 1-based n becomes the store's 0-based index, so n = 0 asks for index -1 and gets nullptr.
TMetafile* TPrintPreview::GetPage(int n) { return pages_.Get(n - 1); }

// Any page being drawn is dropped without OnEndPage, OnEndDoc or OnAbort, and the state becomes
// idle at once.
void TPrintPreview::ShowDrawnPages(int count, std::function<TPoint(int)> size, TMetafileList::TPageDraw draw) {
  canvas_.reset();
  page_.reset();
  state_ = 0;
  aborted_ = false;
  pages_.SetSource(count, std::move(size), std::move(draw));
}

// A current page outside the range falls back to 1, not to the last page: with 3 pages and
// currentPage_ 5 it becomes 1. During building only this index is kept up to date.
void TPrintPreview::PagesChanged() {
  int count = pages_.Count();
  if (count == 0) currentPage_ = 0;
  else if (currentPage_ == 0 || currentPage_ > count) currentPage_ = 1;
  if (state_ == 1) return;
  if (count > 0) {
    TMetafile* p = pages_.Get(currentPage_ - 1);
    // A page at least as wide as it is high switches the preview to landscape.
    if (p && p->Width() >= p->Height()) orientation_ = poLandscape;
  }
  if (OnChange) OnChange();
}

// n is clamped, so 7 with 4 pages selects page 4. Choosing the page already shown does nothing and
// sends no OnChange.
void TPrintPreview::SetCurrentPage(int n) {
  int count = pages_.Count();
  if (count == 0) return;
  n = std::clamp(n, 1, count);
  if (n == currentPage_) return;
  currentPage_ = n;
  // A square page counts as landscape.
  TMetafile* p = pages_.Get(n - 1);
  if (p) orientation_ = p->Width() >= p->Height() ? poLandscape : poPortrait;
  if (OnChange) OnChange();
}

// The stored page is played into a new recording of the same size and scale, and editing then
// draws on top of that copy. The width and height are read at once because the store keeps only
// one page loaded.
void TPrintPreview::BeginEditPage(int n) {
  if (state_ != 0 || n < 1 || n > pages_.Count()) return;
  TMetafile* stored = pages_.Get(n - 1);
  int w = stored->Width(), h = stored->Height();
  state_ = 3;
  editPage_ = n;
  auto page = std::make_unique<TMetafile>();
  page->SetSize(w, h);
  page->SetUnitsPerInch(stored->UnitsPerInch());
  canvas_ = std::make_unique<TMetafileCanvas>(*page);
  page_ = std::move(page);
  canvas_->StretchDraw(TRect{0, 0, w, h}, *stored);
}

// The canvas is released first so that the copy holds every record before Assign puts it over the
// stored page.
void TPrintPreview::EndEditPage() {
  if (state_ != 3) return;
  canvas_.reset();
  if (TMetafile* stored = pages_.Get(editPage_ - 1)) stored->Assign(*page_);  // written back
  page_.reset();
  state_ = 0;
  // Loading the current page again makes it the store's one loaded page once more.
  if (currentPage_ > 0) pages_.Get(currentPage_ - 1);
}

// ---------------------------------------------------------------- paper

void TPrintPreview::SetUnits(TUnits u) {
  // Both paper sides are converted at screen resolution, so a round trip through another unit can
  // change them by rounding.
  if (u == units_) return;
  paperW_ = ConvertUnits(paperW_, kScreenPixelsPerInch, units_, u);
  paperH_ = ConvertUnits(paperH_, kScreenPixelsPerInch, units_, u);
  units_ = u;
}

// The paper can change only while idle. Each side is clamped to 1..32767, so a width of 40000
// becomes 32767. Here a square sheet counts as portrait.
void TPrintPreview::SetPaperSize(int width, int height) {
  if (state_ != 0) return;
  width = std::clamp(width, 1, 32767);
  height = std::clamp(height, 1, 32767);
  paperW_ = width, paperH_ = height;
  orientation_ = width > height ? poLandscape : poPortrait;
}

// Orientation only assigns the short and long sides: 21000 x 29700 set to poLandscape becomes
// 29700 x 21000. A page already open while building is thrown away and opened again, empty, in the
// new shape.
void TPrintPreview::SetOrientation(TPrinterOrientation o) {
  if (state_ != 0 && state_ != 1) return;
  int shortSide = std::min(paperW_, paperH_), longSide = std::max(paperW_, paperH_);
  int w = o == poPortrait ? shortSide : longSide;
  int h = o == poPortrait ? longSide : shortSide;
  orientation_ = o;
  if (w == paperW_ && h == paperH_) return;
  paperW_ = w, paperH_ = h;
  if (state_ == 1 && page_) {
    // The open page is made again in the new shape.
    canvas_.reset();
    page_.reset();
    OpenPage();
  }
}

// ---------------------------------------------------------------- zoom

void TPrintPreview::SetZoomState(TZoomState z) { zoomState_ = z; }

// Any explicit zoom switches to zsZoomOther, even when the value does not change. With the default
// limits 700 becomes 500.
void TPrintPreview::SetZoom(int z) {
  z = std::clamp(z, zoomMin_, zoomMax_);
  zoomState_ = zsZoomOther;
  if (z == zoom_) return;
  zoom_ = z;
  if (OnZoomChange) OnZoomChange();
}

// The new minimum must lie in 1..zoomMax_. The zoom is pulled up only when it was set by hand; the
// fit modes work out their own zoom.
void TPrintPreview::SetZoomMin(int z) {
  if (z < 1 || z > zoomMax_) return;
  zoomMin_ = z;
  if (zoomState_ == zsZoomOther && zoom_ < z) SetZoom(z);
}

void TPrintPreview::SetZoomMax(int z) {
  if (z < zoomMin_) return;
  zoomMax_ = z;
  if (zoomState_ == zsZoomOther && zoom_ > z) SetZoom(z);
}

// The page is played stretched into r. The annotation lines map printable-area units onto r in
// proportion to the page's own width and height, using 64-bit products to avoid overflow.
void TPrintPreview::PaintPage(int n, TCanvas& canvas, const TRect& r) {
  TMetafile* page = GetPage(n);
  if (!page) return;
  TMetafilePlayOptions o;
  o.Grey = (grayscale_ & gsPreview) != 0;
  o.Smooth = true;
  page->Play(canvas, r, o);
  // This check skips the lines when there is no area and avoids dividing by a zero page side.
  if (!annotation_ || printable_.Width() <= 0 || page->Width() <= 0 || page->Height() <= 0) return;
  // The area in the page's shape: exchanged for a landscape page.
  TRect a = printable_;
  const bool landscape = page->Width() > page->Height();
  // The printable area is kept in portrait order, so a landscape page swaps its axes:
  // {100,200,20900,29500} becomes {200,100,29500,20900}.
  if (landscape) a = TRect{a.Top, a.Left, a.Bottom, a.Right};
  auto x = [&](int u) { return r.Left + int(int64_t(u) * r.Width() / page->Width()); };
  auto y = [&](int u) { return r.Top + int(int64_t(u) * r.Height() / page->Height()); };
  canvas.Pen()->SetColor(clSilver);
  canvas.Pen()->SetStyle(psDot);
  canvas.Pen()->SetWidth(1);
  canvas.MoveTo(x(a.Left), r.Top);
  canvas.LineTo(x(a.Left), r.Bottom);
  canvas.MoveTo(x(a.Right), r.Top);
  canvas.LineTo(x(a.Right), r.Bottom);
  canvas.MoveTo(r.Left, y(a.Top));
  canvas.LineTo(r.Right, y(a.Top));
  canvas.MoveTo(r.Left, y(a.Bottom));
  canvas.LineTo(r.Right, y(a.Bottom));
  canvas.Pen()->SetStyle(psSolid);
}

// The default is the whole sheet in portrait order. Printer offsets and page sizes are device
// pixels; for a landscape printer X and Y are swapped back to portrait, and each axis is converted
// with its own DPI, kept at least 1.
void TPrintPreview::UpdateAnnotation() {
  const int shortSide = std::min(paperW_, paperH_), longSide = std::max(paperW_, paperH_);
  printable_ = TRect{0, 0, shortSide, longSide};
  TPrinter& p = *Printer();
  if (!p.HasPrinters()) return;
  try {
    const bool turned = p.Orientation() == poLandscape;
    const int dpiX = std::max(1, turned ? p.YDPI() : p.XDPI()), dpiY = std::max(1, turned ? p.XDPI() : p.YDPI());
    const int offX = turned ? p.PhysicalOffsetY() : p.PhysicalOffsetX();
    const int offY = turned ? p.PhysicalOffsetX() : p.PhysicalOffsetY();
    const int w = turned ? p.PageHeight() : p.PageWidth(), h = turned ? p.PageWidth() : p.PageHeight();
    auto units = [&](int px, int dpi) { return ConvertUnits(px, dpi, mmPixel, units_); };
    printable_ = TRect{units(offX, dpiX), units(offY, dpiY), units(offX + w, dpiX), units(offY + h, dpiY)};
  } catch (const Exception&) {
    // A printer that cannot be asked: the whole sheet.
  }
}

// ---------------------------------------------------------------- interpreter pages

TPreviewPages::TPreviewPages(TPrintPreview& preview) : pp_(preview) {
  // The preview is switched to LoMetric so that its paper values match the 0.1 mm the interpreter
  // draws in.
  pp_.SetUnits(mmLoMetric);
}

TPreviewPages::~TPreviewPages() = default;

// The preview starts a document only from idle, so any document in progress is aborted first. The
// wrapper is dropped because it wraps the old canvas.
void TPreviewPages::BeginDoc() {
  surface_.reset();
  if (pp_.State() != 0) pp_.AbortDoc();
  pp_.BeginDoc();
}

void TPreviewPages::NewPage() { pp_.NewPage(); }

// While building, the pages are thrown away through AbortDoc. From idle, BeginDoc clears them
// itself, and in both cases a new document starts.
void TPreviewPages::ClearPages() {
  surface_.reset();
  if (pp_.State() == 1) pp_.AbortDoc();
  pp_.BeginDoc();
}

// The wrapper is rebuilt whenever the preview's canvas pointer changes, as after NewPage or an
// orientation change that reopens the page.
TmyCanvas* TPreviewPages::PageCanvas() {
  TCanvas* c = pp_.GetCanvas();
  if (!surface_ || surfaceOf_ != c) {
    surface_ = c ? std::make_unique<TCanvasOri>(c, false) : nullptr;
    surfaceOf_ = c;
  }
  // With no page open, drawing goes to none_ so callers never get a null canvas.
  if (!surface_) return &none_;  // no open page: drawing goes nowhere
  return surface_.get();
}

void TPreviewPages::SetOrientation(bool landscape) {
  pp_.SetOrientation(landscape ? poLandscape : poPortrait);
}

int TPreviewPages::PaperWidth() { return pp_.PaperWidth(); }
int TPreviewPages::PaperHeight() { return pp_.PaperHeight(); }

// This must run before the preview drops its page, or the wrapper would outlive the canvas it
// draws on.
void TPreviewPages::Release() {
  surface_.reset();
  surfaceOf_ = nullptr;
}

void TPreviewPages::EndDoc() {
  Release();
  pp_.EndDoc();
}

// ---------------------------------------------------------------- one page drawn again

TRedrawPages::TRedrawPages(TMetafile& target, int targetIndex, int paperW, int paperH)
    : target_page_(target), target_(targetIndex), shortSide_(std::min(paperW, paperH)),
      longSide_(std::max(paperW, paperH)) {}

// Closing here makes sure the records reach the page even when Finish is never called.
TRedrawPages::~TRedrawPages() { Close(); }

void TRedrawPages::Close() {
  surface_.reset();
  canvas_.reset();  // hands the records to the page
}

// As the preview opens a page: the paper in the current orientation, Arial 8.
void TRedrawPages::Open() {
  // The page being drawn goes into the target only when index_ equals target_, and earlier pages
  // go into the cleared scratch page. For target 3 after StartAt(1), pages 1 and 2 go to scratch
  // and page 3 to the target, and the next NewPage makes Done true.
  Close();
  TMetafile& page = index_ == target_ ? target_page_ : scratch_;
  page.Clear();
  page.SetSize(PaperWidth(), PaperHeight());
  page.SetUnitsPerInch(UnitsPerInch(mmLoMetric, kScreenPixelsPerInch));
  canvas_ = std::make_unique<TMetafileCanvas>(page);
  canvas_->Font()->SetName("Arial");
  canvas_->Font()->SetSize(8);
  surface_ = std::make_unique<TCanvasOri>(canvas_.get(), false);
}

void TRedrawPages::StartAt(int page) {
  index_ = page;
  Open();
}

void TRedrawPages::NewPage() {
  ++index_;
  Open();
}

TmyCanvas* TRedrawPages::PageCanvas() {
  // A canvas asked for before StartAt opens the page for the current index.
  if (!surface_) Open();
  return surface_.get();
}

void TRedrawPages::SetOrientation(bool landscape) {
  if (landscape == landscape_) return;
  landscape_ = landscape;
  // The open page is made again in the new shape.
  if (canvas_) Open();
}

int TRedrawPages::PaperWidth() { return landscape_ ? longSide_ : shortSide_; }
int TRedrawPages::PaperHeight() { return landscape_ ? shortSide_ : longSide_; }

// Releasing the canvas moves the records into the target page.
void TRedrawPages::Finish() { Close(); }
