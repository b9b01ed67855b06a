#pragma once
// The on-screen pieces of the print preview: TPaperPreview, one sheet of paper (frame, drop
// shadow, paper colour) whose content an event paints into an off-screen bitmap;
// TPaperPreviewOptions, the shared look of such sheets; TPaperScrollBox, a container with its
// own scroll bars over a larger content; TPrintPreviewView, the scrolling, zooming view of the
// current page of a TPrintPreview over a gradient.
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/ExtCtrls.h"
#include "printing/druck_preview_.h"

class TGradient;
class TPopupMenu;
class TScrollBar;
class TThumbnailPreview;

using TPaperPaintEvent =
    std::function<void(TObject* sender, TCanvas* canvas, const TRect& pageRect)>;

// ---------------------------------------------------------------- sheet

class TPaperPreview : public TCustomControl {
  PELORIN_CLASS(TPaperPreview, TCustomControl)
 public:
  explicit TPaperPreview(TComponent* owner);
  ~TPaperPreview() override;

  TColor PaperColor() const { return paperColor_; }
  void SetPaperColor(TColor c);
  TColor BorderColor() const { return borderColor_; }
  void SetBorderColor(TColor c);
  int BorderSize() const { return borderSize_; }
  void SetBorderSize(int s);  // keeps the inner size
  TColor ShadowColor() const { return shadowColor_; }
  void SetShadowColor(TColor c);
  int ShadowSize() const { return shadowSize_; }
  void SetShadowSize(int s);  // keeps the inner size
  // Inner size (the page) in pixels.
  int PaperWidth() const;
  int PaperHeight() const;
  void SetPaperWidth(int w) { SetPaperSize(w, PaperHeight()); }
  void SetPaperHeight(int h) { SetPaperSize(PaperWidth(), h); }
  void SetPaperSize(int w, int h);
  TCursor DragCursor = crDrag;
  TPaperPaintEvent OnPaint;

  // Outer size = inner size + 2 x border + shadow, each direction.
  TPoint PageToOuter(TPoint inner) const;
  TPoint OuterToPage(TPoint outer) const;
  // The content is painted again (the frame stays).
  void Invalidate() override;
  // Frame and content are painted again.
  void InvalidateAll();
  // False while the bitmap could not take the control's size; nothing is painted then.
  bool BitmapUsable() const { return bitmapOk_; }
  // The off-screen picture (tests).
  TBitmap* Bitmap() const { return bitmap_.get(); }
  // With the switch on the picture is made at the first paint and given back while the sheet
  // lies outside its parent's client area (a column of many small sheets).
  void SetBitmapOnDemand(bool on);

  virtual void DrawPaperFrame();
  virtual TRect GetPageRect() const;

  void Paint() override;
  void SetBounds(int left, int top, int width, int height) override;

 protected:
  void ColorChanged() override;

 private:
  void ResizeBitmap();
  bool OutsideParent() const;
  std::unique_ptr<TBitmap> bitmap_;
  bool bitmapOk_ = true, frameDrawn_ = false, pageDrawn_ = false;
  bool onDemand_ = false;
  TColor paperColor_ = clWhite, borderColor_ = clBlack, shadowColor_ = clBtnShadow;
  int borderSize_ = 1, shadowSize_ = 3;
};

// ---------------------------------------------------------------- look of sheets

class TPaperPreviewOptions {
 public:
  TColor BorderColor() const { return borderColor_; }
  void SetBorderColor(TColor c) { Set(borderColor_, c); }
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int w) { Set(borderWidth_, std::max(0, w)); }
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor c) { Set(cursor_, c); }
  TCursor DragCursor() const { return dragCursor_; }
  void SetDragCursor(TCursor c) { Set(dragCursor_, c); }
  TCursor GrabCursor() const { return grabCursor_; }
  void SetGrabCursor(TCursor c) { Set(grabCursor_, c); }
  TColor PaperColor() const { return paperColor_; }
  void SetPaperColor(TColor c) { Set(paperColor_, c); }
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* m) { Set(popupMenu_, m); }
  TColor ShadowColor() const { return shadowColor_; }
  void SetShadowColor(TColor c) { Set(shadowColor_, c); }
  int ShadowWidth() const { return shadowWidth_; }
  void SetShadowWidth(int w) { Set(shadowWidth_, std::max(0, w)); }

  void Assign(const TPaperPreviewOptions& other);
  // Paper, border and shadow colours and sizes, cursor and popup menu.
  void AssignTo(TPaperPreview& sheet) const;
  void AssignTo(TPaperPreviewOptions& other) const { other.Assign(*this); }

  std::function<void()> OnChange;

 private:
  template <class T> void Set(T& field, T v) {
    if (field == v) return;
    field = v;
    if (OnChange) OnChange();
  }
  TColor borderColor_ = clBlack;
  int borderWidth_ = 1;
  TCursor cursor_ = crDefault, dragCursor_ = crHandPoint, grabCursor_ = crDrag;
  TColor paperColor_ = clWhite;
  TPopupMenu* popupMenu_ = nullptr;
  TColor shadowColor_ = clBtnShadow;
  int shadowWidth_ = 3;
};

// ---------------------------------------------------------------- scrolling container

// Content children move with the scroll positions; the two bars show only when the content
// (Range) is larger than the room left for it.
class TPaperScrollBox : public TCustomControl {
  PELORIN_CLASS(TPaperScrollBox, TCustomControl)
 public:
  explicit TPaperScrollBox(TComponent* owner);
  ~TPaperScrollBox() override;
  TControlScrollBar* HorzScrollBar() { return &horz_; }
  TControlScrollBar* VertScrollBar() { return &vert_; }
  bool HorzShown() const { return horzShown_; }
  bool VertShown() const { return vertShown_; }
  int BarSize() const { return barSize_; }
  // The area left for the content: the client less the shown bars.
  TRect ViewRect() const;
  // Shows or hides the bars for the current ranges and clamps the positions.
  void UpdateScrollBars();
  void ScrollBy(int dx, int dy);
  // Children that do not scroll (bars, background).
  bool IsFixedChild(const TControl* c) const;
  void AddFixedChild(TControl* c) { fixed_.push_back(c); }
  TScrollBar* HBar = nullptr;
  TScrollBar* VBar = nullptr;

  void Paint() override;
  void WndProc(TMessage& m) override;

 protected:
  void Resize() override;
  virtual void ViewResized() {}

 private:
  void SyncBar(TScrollBar* bar, TControlScrollBar& data, bool shown);
  TControlScrollBar horz_, vert_;
  bool horzShown_ = false, vertShown_ = false;
  int barSize_ = 17;
  bool syncing_ = false;
  std::vector<TControl*> fixed_;
};

// ---------------------------------------------------------------- the preview on screen

class TPrintPreviewView : public TPaperScrollBox {
  PELORIN_CLASS(TPrintPreviewView, TPaperScrollBox)
 public:
  explicit TPrintPreviewView(TComponent* owner);
  ~TPrintPreviewView() override;

  // The page store shown; the view takes over its OnChange (the previous handler still runs)
  // and gives it back when detached. Detach before the preview goes away.
  TPrintPreview* Preview() const { return pp_; }
  void SetPreview(TPrintPreview* pp);

  TPaperPreview* Sheet() const { return sheet_; }
  TGradient* Gradient() const { return gradient_; }
  TPaperPreviewOptions& PaperView() { return paperView_; }

  bool GradientUse() const { return gradientUse_; }
  void SetGradientUse(bool on);
  TColor GradientColorBegin() const;
  void SetGradientColorBegin(TColor c);  // also the control's colour
  TColor GradientColorEnd() const;
  void SetGradientColorEnd(TColor c);
  bool ZoomSavePos = true;

  // Zoom and paging through the view: clamped, re-laid out, OnChange.
  void SetZoom(int z);
  void SetZoomState(TZoomState z);
  void SetCurrentPage(int n);
  // Lays the sheet out for the preview's zoom, paper and page; cheap when nothing changed.
  void SyncLayout();
  void UpdateZoom();
  // A point of the control in paper units.
  TPoint ScreenToPaper(TPoint p) const;
  // The sheet can be dragged (it is larger than the room in some direction).
  bool Draggable() const { return HorzShown() || VertShown(); }

  // Pages, current page or zoom changed.
  TNotifyEvent OnChange;

  // Thumbnail views register here.
  void AttachThumbnails(TThumbnailPreview* t);
  void DetachThumbnails(TThumbnailPreview* t);

  void Paint() override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;

 protected:
  void ViewResized() override;

 private:
  struct LayoutKey {
    int zoomState = -1, zoom = 0, page = 0, pages = 0, paperW = 0, paperH = 0, units = 0;
    bool landscape = false;
    int width = 0, height = 0;
    bool operator==(const LayoutKey&) const = default;
  };
  LayoutKey KeyNow() const;
  bool PageLandscape() const;
  void PreviewChanged();
  void Changed();
  void PaintSheet(TCanvas* canvas, const TRect& r);
  void SheetMouseDown(TMouseButton b, TShiftState s, int x, int y);
  void SheetMouseMove(TShiftState s, int x, int y);
  void SheetMouseUp(TMouseButton b, TShiftState s, int x, int y);
  void PlaceGradient();

  TPrintPreview* pp_ = nullptr;
  std::function<void()> ppChange_;
  TPaperPreview* sheet_ = nullptr;
  TGradient* gradient_ = nullptr;
  TPaperPreviewOptions paperView_;
  bool gradientUse_ = true;
  LayoutKey laidOut_;
  bool layingOut_ = false;
  int wheelDelta_ = 0;
  int lastCount_ = -1, lastPage_ = -1;
  bool grabbing_ = false;
  TPoint grabAt_{};
  std::vector<TThumbnailPreview*> thumbs_;
};

// Shape of a stored page: landscape when its width is at least its height.
bool PageIsLandscape(TPrintPreview& pp, int n);
// The paper of the preview in screen pixels as short x long side.
TPoint PaperPixels(const TPrintPreview& pp);
