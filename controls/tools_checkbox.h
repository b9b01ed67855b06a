#pragma once
// TMyCheckbox: the library's owner-drawn check box with two or three states, an optional image
// and the switch that disables its siblings while it is checked.
#include "controls/tool_start_.h"

class TMyCheckbox : public tmycontrol {
  PELORIN_CLASS(TMyCheckbox, tmycontrol)
 public:
  explicit TMyCheckbox(TComponent* owner);

  tbild Image() const { return image_; }
  void SetImage(tbild b);
  // taRightJustify: box left of the text; taLeftJustify: box at the right edge.
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  // Siblings are enabled exactly while the state is 0 (from the next change of state on).
  bool AllDisable() const { return allDisable_; }
  void SetAllDisable(bool on) { allDisable_ = on; }
  bool AllowGrayed = false;
  // 0 unchecked, 1 checked, 2 grey.
  uint8_t State() const { return state_; }
  void SetState(int v);
  bool Checked() const { return state_ == 1; }
  void SetChecked(bool b) { SetState(b ? 1 : 0); }
  // The ini key.
  AnsiString NameFeld;

  // The caption passes TranslateText with the check box as control.
  void SetCaption(const WideString& text) override;
  using tmycontrol::SetCaption;
  void Click(TObject* sender) override;
  using tmycontrol::Click;
  void KeyPress(TObject* sender, char& key) override;
  void Paint() override;
  void WndProc(TMessage& m) override;

  // Width and height the automatic size gives.
  TSize AutoSizeExtent();

 private:
  void ApplyAutoSize();
  tbild image_ = bi_none;
  TAlignment alignment_ = taRightJustify;
  bool allDisable_ = false;
  uint8_t state_ = 0;
};
