#pragma once
// The thumbnail column: every page of a preview as a small sheet with its page number below;
// the current page is marked, a click or the keys pick another.
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/StdCtrls.h"
#include "printing/druck_paperview_.h"

class TThumbnailPreview;

class TThumbnail {
 public:
  TThumbnail(TThumbnailPreview* owner, int pageNo);
  virtual ~TThumbnail();
  TThumbnail(const TThumbnail&) = delete;
  TThumbnail& operator=(const TThumbnail&) = delete;

  int PageNo() const { return pageNo_; }
  TPaperPreview* PageView() const { return pageView_; }
  TLabel* PageLabel() const { return pageLabel_; }
  // Page view and label together, one pixel larger on every side.
  virtual TRect GetThumbnailBounds() const;
  virtual bool ContainsControl(const TControl* c) const;

 private:
  int pageNo_;
  TPaperPreview* pageView_;
  TLabel* pageLabel_;
};

class TThumbnailPreview : public TPaperScrollBox {
  PELORIN_CLASS(TThumbnailPreview, TPaperScrollBox)
 public:
  explicit TThumbnailPreview(TComponent* owner);
  ~TThumbnailPreview() override;

  // The preview view whose pages are shown; registers with it (nullptr detaches).
  TPrintPreviewView* PrintPreview() const { return view_; }
  void SetPrintPreview(TPrintPreviewView* v);

  int Margin() const { return margin_; }
  void SetMargin(int m);  // 0..255
  TColor MarkerColor() const { return markerColor_; }
  void SetMarkerColor(TColor c);
  TScrollBarKind Orientation() const { return orientation_; }
  void SetOrientation(TScrollBarKind o);
  int Zoom() const { return zoom_; }
  void SetZoom(int z);
  TPaperPreviewOptions& PaperView() { return paperView_; }
  TNotifyEvent OnChange;

  int Count() const { return int(thumbs_.size()); }
  TThumbnail* Thumbnail(int i) const { return thumbs_.at(size_t(i)).get(); }
  // The marked thumbnail's page (0 when none).
  int MarkedPage() const { return marked_ ? marked_->PageNo() : 0; }
  int PerLine() const { return perLine_; }  // per row (vertical) or per column (horizontal)
  int Lines() const { return lines_; }

  virtual void ScrollRectInView(const TRect& r);
  // Re-lays out with the flag, else only marks the current page.
  virtual void UpdateThumbnails(bool relayout);
  // One page view (0-based index) or all with -1.
  virtual void RepaintThumbnail(int index);
  // Page view and label rectangles (relative to the thumbnail's top left) and its whole size.
  virtual TPoint GetThumbnailMetrics(int pageIndex, TRect& pageRect, TRect& labelRect);

  // Told by the preview view: pages or the current page changed.
  void PreviewChanged(bool selectionOnly = false);
  void ShowPage(int n);

  void KeyDown(uint16_t& key, TShiftState shift) override;
  bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;

 protected:
  void FontChanged() override;
  void ViewResized() override;

 private:
  friend class TThumbnail;
  void PaintThumb(TThumbnail* t, TCanvas* c, const TRect& r);
  void Clicked(TThumbnail* t);
  int LabelWidth();

  TPrintPreviewView* view_ = nullptr;
  std::vector<std::unique_ptr<TThumbnail>> thumbs_;
  TThumbnail* marked_ = nullptr;
  int margin_ = 6;
  TColor markerColor_ = TColor(16711680);
  TScrollBarKind orientation_ = sbVertical;
  int zoom_ = 10;
  TPaperPreviewOptions paperView_;
  int perLine_ = 1, lines_ = 0;
  bool updating_ = false;
  int wheelDelta_ = 0;
  int lastPages_ = -1;
};
