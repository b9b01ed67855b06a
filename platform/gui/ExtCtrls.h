#pragma once
// Panels, bevels, images, paint boxes, radio groups, splitters and the timer.
#include <memory>

#include "platform/classes/Classes.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/Timer.h"

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TCustomPanel : public TCustomControl {
  PELORIN_CLASS(TCustomPanel, TCustomControl)
 public:
  explicit TCustomPanel(TComponent* owner);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut b) { bevelInner_ = b; Realign(); Invalidate(); }
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut b) { bevelOuter_ = b; Realign(); Invalidate(); }
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int w) { bevelWidth_ = w; Realign(); Invalidate(); }
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int w) { borderWidth_ = w; Realign(); Invalidate(); }
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle s) { borderStyle_ = s; Realign(); Invalidate(); }
  TAlignment Alignment = taCenter;
  void AdjustClientRect(TRect& rect) const override;
  void Paint() override;

 protected:
  TBevelCut bevelInner_ = bvNone, bevelOuter_ = bvRaised;
  int bevelWidth_ = 1, borderWidth_ = 0;
  TBorderStyle borderStyle_ = bsNone;
};
class TPanel : public TCustomPanel {
  PELORIN_CLASS(TPanel, TCustomPanel)
 public:
  explicit TPanel(TComponent* owner) : TCustomPanel(owner) {}
};

// Draws a classic bevel frame of width w (lowered or raised) and shrinks r by it.
void Frame3DBevel(TCanvas& c, TRect& r, TColor topLeft, TColor bottomRight, int width);

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TGraphicControl {
  PELORIN_CLASS(TBevel, TGraphicControl)
 public:
  explicit TBevel(TComponent* owner);
  TBevelShape Shape = bsBox;
  TBevelStyle Style = bsLowered;
  void Paint() override;
};

class TPaintBox : public TGraphicControl {
  PELORIN_CLASS(TPaintBox, TGraphicControl)
 public:
  explicit TPaintBox(TComponent* owner);
  TNotifyEvent OnPaint;
  void Paint() override;
};

class TImage : public TGraphicControl {
  PELORIN_CLASS(TImage, TGraphicControl)
 public:
  explicit TImage(TComponent* owner);
  TPicture* Picture() { return picture_.get(); }
  bool Stretch = false;
  bool Center = false;
  bool Proportional = false;
  bool Transparent = false;
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool a);
  // Call after changing the picture: resizes (AutoSize) and repaints.
  void PictureChanged();
  void Paint() override;

 private:
  std::unique_ptr<TPicture> picture_;
  bool autoSize_ = false;
};

class TCustomRadioGroup : public TCustomGroupBox {
  PELORIN_CLASS(TCustomRadioGroup, TCustomGroupBox)
 public:
  explicit TCustomRadioGroup(TComponent* owner);
  ~TCustomRadioGroup() override;
  TStringList* Items() { return items_.get(); }
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int i);
  int Columns() const { return columns_; }
  void SetColumns(int c);
  TRadioButton* Buttons(int i) const { return buttons_.at(static_cast<size_t>(i)); }
  void Resize() override;

 private:
  void RebuildButtons();
  void ArrangeButtons();
  std::unique_ptr<TStringList> items_;
  std::vector<TRadioButton*> buttons_;
  int itemIndex_ = -1;
  int columns_ = 1;
  bool updating_ = false;
};
class TRadioGroup : public TCustomRadioGroup {
  PELORIN_CLASS(TRadioGroup, TCustomRadioGroup)
 public:
  explicit TRadioGroup(TComponent* owner) : TCustomRadioGroup(owner) {}
};

enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };
using TCanResizeEvent = std::function<void(TObject* sender, int& newSize, bool& accept)>;

// Drag bar that resizes the control aligned on its side.
class TSplitter : public TGraphicControl {
  PELORIN_CLASS(TSplitter, TGraphicControl)
 public:
  explicit TSplitter(TComponent* owner);
  int MinSize = 30;
  bool AutoSnap = true;
  TResizeStyle ResizeStyle = rsPattern;
  TNotifyEvent OnMoved;
  TCanResizeEvent OnCanResize;
  // The control the splitter resizes; nullptr when none lies against it.
  TControl* FindControl() const;
  void Paint() override;

 protected:
  virtual bool CanResize(int& newSize);
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
  void MouseMove(TShiftState s, int x, int y) override;
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;

 private:
  void UpdateSize(int x, int y);
  TControl* control_ = nullptr;
  TPoint downPos_{};
  int startSize_ = 0;
  bool dragging_ = false;
};

// Container with scroll bars over a larger client area (positions in pixels).
class TControlScrollBar {
 public:
  int Position() const { return position_; }
  void SetPosition(int p);
  int Range = 0;
  int Increment = 8;
  int Margin = 0;
  bool Visible = true;
  bool Tracking = false;
  int Size = 17;
  std::function<void(int delta)> OnScrolled;
  int ClientSize = 0;

 private:
  int position_ = 0;
};

// Which bars a view of w x h pixels needs; a shown bar (vertWidth wide, horzHeight high) takes
// room from the other.
void ScrollBarsNeeded(const TControlScrollBar& horz, const TControlScrollBar& vert, int w, int h, int horzHeight,
                      int vertWidth, bool& hs, bool& vs);
class TScrollBar;
// The bar shown with its data's range, page and position, or hidden.
void SyncScrollBar(TScrollBar* bar, const TControlScrollBar& data, bool shown);

// With AutoScroll the ranges follow the children's extent; a bar shows while its range is
// larger than the room left for it, and the bars, the wheel (Shift: across) and the cursor
// keys move the children.
class TScrollBox : public TCustomControl {
  PELORIN_CLASS(TScrollBox, TCustomControl)
 public:
  explicit TScrollBox(TComponent* owner);
  ~TScrollBox() override;
  TControlScrollBar* HorzScrollBar() { return &horz_; }
  TControlScrollBar* VertScrollBar() { return &vert_; }
  TBorderStyle BorderStyle = bsSingle;
  bool AutoScroll = true;
  // The box's own bars (children that do not scroll), hidden while not needed.
  TScrollBar* HBar() const { return hbar_; }
  TScrollBar* VBar() const { return vbar_; }
  // The room for the children: inside the border, less the shown bars.
  TRect ViewRect() const;
  // Ranges from the children (with AutoScroll), bars shown or hidden, positions clamped.
  void UpdateScrollBars();
  void ScrollInView(TControl* c);
  void ScrollBy(int dx, int dy);
  void Paint() override;
  void AdjustClientRect(TRect& rect) const override;
  void WndProc(TMessage& m) override;
  void ChildBoundsChanged(TControl* child) override;

 protected:
  void Resize() override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;

 private:
  int BorderWidth() const { return BorderStyle == bsSingle ? 2 : 0; }
  TControlScrollBar horz_, vert_;
  TScrollBar* hbar_ = nullptr;
  TScrollBar* vbar_ = nullptr;
  bool horzShown_ = false, vertShown_ = false;
  bool updating_ = false;
};
