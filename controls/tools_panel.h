#pragma once
// TMyPanel: a plain panel that passes its enabled state to its children and can keep a
// minimum height.
#include "platform/gui/ExtCtrls.h"

class TMyPanel : public TCustomPanel {
  PELORIN_CLASS(TMyPanel, TCustomPanel)
 public:
  explicit TMyPanel(TComponent* owner);

  // On: the state reaches the children at every depth, else only the direct ones.
  bool EnabledSub = true;
  // Keeps the minimum height of the constraints: below it, alignment is switched off.
  bool VirtualAlign = false;
  int MinHeightKept() const { return minHeight_; }
  int Bottom() const { return Top() + Height(); }
  int Right() const { return Left() + Width(); }

  void SetEnabled(bool b) override;
  void Resize() override;

 private:
  void EnableChildren(TWinControl* w, bool on, bool deep);
  int minHeight_ = -1;
  bool resizing_ = false;
};
