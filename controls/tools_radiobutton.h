#pragma once
// TMyRadioButton: the library's owner-drawn radio button; checking it unchecks its siblings.
#include "controls/tool_start_.h"

class TImageList;

class TMyRadioButton : public tmycontrol {
  PELORIN_CLASS(TMyRadioButton, tmycontrol)
 public:
  explicit TMyRadioButton(TComponent* owner);

  bool CenterVertikal() const { return centerVertikal_; }
  void SetCenterVertikal(bool on);
  bool Checked() const { return checked_; }
  // Checking unchecks every sibling TMyRadioButton and TRadioButton, then fires OnClick.
  void SetChecked(bool b);
  // The state alone: no sibling pass, no event.
  void SetCheckedQuiet(bool b);
  tbild Bild() const { return bild_; }
  void SetBild(tbild b);
  // Used while Bild is bi_none.
  int Imageindex() const { return imageIndex_; }
  void SetImageindex(int i);
  // nullptr: ToolImages.
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* list);
  TImageList* UsedImages() const;
  // The size Autosize gives.
  TSize AutoSizeExtent();

  void Click(TObject* sender) override;
  using tmycontrol::Click;
  void FocusEntered() override;
  void CaptionChanged() override;
  void Paint() override;
  void WndProc(TMessage& m) override;
  // Up/left and down/right go round the radio buttons of the same parent, checking each.
  void KeyDown(TObject* sender, uint16_t& key, TShiftState shift) override;
  using tmycontrol::KeyDown;

 private:
  void ApplyAutoSize();
  bool centerVertikal_ = false, checked_ = false;
  tbild bild_ = bi_none;
  int imageIndex_ = -1;
  TImageList* images_ = nullptr;
};
