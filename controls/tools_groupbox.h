#pragma once
// TMyGroupBox: a captioned frame with an optional image and an optional check box that
// enables its children.
#include "controls/tool_start_.h"

class TMyCheckbox;

class TMyGroupBox : public tmycontrol {
  PELORIN_CLASS(TMyGroupBox, tmycontrol)
 public:
  explicit TMyGroupBox(TComponent* owner);
  ~TMyGroupBox() override;

  // Only a top line instead of the whole frame.
  bool BorderstyleTop() const { return borderstyleTop_; }
  void SetBorderstyleTop(bool on);
  // The caption font is larger by this many pixels.
  int CaptionFontInc() const { return captionFontInc_; }
  void SetCaptionFontInc(int v);
  tbild Image() const { return image_; }
  void SetImage(tbild b);
  AnsiString NameFeldBox;
  bool Fehler() const { return fehler_; }
  void SetFehler(bool on);
  bool Test = false;
  // Always off without the check box.
  bool Checked() const { return checked_; }
  void SetChecked(bool b);
  bool Checkbox() const { return checkbox_ != nullptr; }
  void SetCheckbox(bool on);
  TMyCheckbox* CheckboxControl() const { return checkbox_; }
  TNotifyEvent OnCheckboxClick;
  // Without the check box: enabling the box enables its children.
  bool Enablesub = false;

  void SetCaption(const WideString& text) override;
  using tmycontrol::SetCaption;
  void SetEnabled(bool b) override;
  void GetContentRect(TRect& r) override;
  void AdjustClientRect(TRect& rect) const override;
  void Paint() override;

 protected:
  void Notification(TComponent* comp, TOperation op) override;
  // Every child at any depth but the check box.
  void EnableChildren(TWinControl* w, bool on, bool deep);
  // Height of the caption text in the caption font.
  int CaptionTextHeight() const;
  void SetCheckedFrom(bool b, bool fromBox);

 private:
  bool borderstyleTop_ = false, fehler_ = false, checked_ = false, pendingChecked_ = false;
  int captionFontInc_ = 0;
  tbild image_ = bi_none;
  TMyCheckbox* checkbox_ = nullptr;
};
