#pragma once
// TmySplitter: the splitter with a grip of embossed dots, single or double thickness, an
// optional button in its middle that collapses and restores the neighbouring control, and
// smallest sizes for both sides.
#include <array>

#include "platform/gui/ExtCtrls.h"

enum TGripType { gtRaised, gtSunken };
enum TSp_Line { spSingle, spDouble };

class TmySplitter : public TSplitter {
  PELORIN_CLASS(TmySplitter, TSplitter)
 public:
  explicit TmySplitter(TComponent* owner);

  // Off: the plain splitter look.
  bool Beveled() const { return beveled_; }
  void SetBeveled(bool on);
  TGripType GripType() const { return gripType_; }
  void SetGripType(TGripType t);
  // 8 pixels thick for spSingle, 12 for spDouble.
  TSp_Line LineType() const { return lineType_; }
  void SetLineType(TSp_Line t);
  bool HasButton() const { return hasButton_; }
  void SetHasButton(bool on);
  // Smallest size left for the control on the other side; 0 = no limit.
  int MinSizeClient = 0;

  // The control on the splitter's aligned side and the one on the opposite side, among the
  // parent's visible and enabled children; nullptr when none.
  TControl* AlignedControl() const;
  TControl* ClientControl() const;

  TRect ButtonRect() const;
  // The arrow of the button: towards the aligned control when open, away when collapsed.
  std::array<TPoint, 3> ArrowPoints() const;
  bool Collapsed() const { return collapsed_; }
  int CollapsedSize() const { return collapsedSize_; }
  bool Dragging() const { return dragging_; }
  bool Hovered() const { return hover_; }
  // Collapses the aligned control, or restores its remembered size.
  void ToggleCollapse();

  void Paint() override;
  void WndProc(TMessage& m) override;

 protected:
  bool CanResize(int& newSize) override;
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;

 private:
  bool Vertical() const { return Align() == alLeft || Align() == alRight; }
  TControl* NeighbourAt(TPoint p) const;
  bool InButton(int x, int y) const;

  bool beveled_ = true;
  TGripType gripType_ = gtRaised;
  TSp_Line lineType_ = spDouble;
  bool hasButton_ = false;
  bool dragging_ = false, hover_ = false, collapsed_ = false;
  bool dragStarted_ = false;  // the press began a drag of the plain splitter
  int collapsedSize_ = 0;
};

constexpr TColor kSplitterHotColor = RGB(255, 160, 48);
