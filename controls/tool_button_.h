#pragma once
// Tmybtn: the library's owner-drawn push button (caption and image, modern, flat and classic
// looks, toggle groups of flat buttons, default and cancel keys, auto-repeat while held, a
// partner button glued to the right edge), and the dialog presets TOkbutton and TAbbruchbutton.
#include "controls/tool_start_.h"
#include "platform/gui/Forms.h"

class TImageList;
class TmyTimer;

enum TmyButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class Tmybtn : public tmycontrol {
  PELORIN_CLASS(Tmybtn, tmycontrol)
 public:
  explicit Tmybtn(TComponent* owner);
  ~Tmybtn() override;

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  // Toggle state; only flat buttons of a group (GroupIndex > 0) take it.
  bool Down() const { return down_; }
  void SetDown(bool on);
  bool Fehler() const { return fehler_; }
  void SetFehler(bool on);
  bool CanModern() const { return canModern_; }
  void SetCanModern(bool on);
  int ImageIndex() const { return imageIndex_; }
  // Ignored while Image is set.
  void SetImageIndex(int index);
  // nullptr: ToolImages.
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* list);
  tbild Image() const { return image_; }
  void SetImage(tbild b);
  bool ImageOnly() const { return imageOnly_; }
  void SetImageOnly(bool on);
  // blGlyphLeft puts the image left; every other value puts it right.
  TmyButtonLayout Layout() const { return layout_; }
  void SetLayout(TmyButtonLayout l);
  // Stored only; values below -1 are refused.
  int Margin() const { return margin_; }
  void SetMargin(int m);
  int Spacing() const { return spacing_; }
  void SetSpacing(int s);
  bool Cancel = false;  // Esc clicks it
  bool Default() const { return default_; }
  void SetDefault(bool on);
  TModalResult ModalResult = mrNone;
  int GroupIndex = 0;
  bool ShowAccelChar() const { return showAccel_; }
  void SetShowAccelChar(bool on);
  // A flat button takes no focus.
  bool Flat() const { return flat_; }
  void SetFlat(bool on);
  bool FocusBtn() const { return focusBtn_; }
  void SetFocusBtn(bool on);
  // Partner glued to the right edge; refused (with a message) for another parent or a ring.
  Tmybtn* BtnRechts() const { return btnRechts_; }
  void SetBtnRechts(Tmybtn* b);
  // Called instead of drawing the caption.
  TNotifyEvent OnDrawText;
  // Auto-repeat while held: first repeat after 300 ms, then every 300 ms (100 with TimerFast).
  bool Timer() const { return timer_; }
  void SetTimer(bool on);
  bool TimerFast = false;

  // Run-time state.
  bool Hovered() const { return hover_; }
  bool Pressed() const { return pressed_; }
  bool SpaceHeld() const { return space_; }
  bool DrawnAsDefault() const { return drawnDefault_; }
  bool DownDrawn() const { return down_ || (pressed_ && hover_) || space_; }
  bool RepeatRunning() const;
  // The modern look is in use (CanModern and Stil.Modern).
  bool ModernLook() const;
  // True when nothing is wired to the button (drawn with a red line in the modern look).
  bool HasNoAction() const;
  // The width the automatic sizing gives; the current width when it has nothing to say.
  int AutoWidth();
  // Applies the automatic width (Autosize on, not while reading).
  void AdjustWidth();
  // The image list used: Images, else ToolImages.
  TImageList* UsedImages() const;

  void SetCaption(const WideString& text) override;
  using tmycontrol::SetCaption;
  // The 8-bit caption of the class library reaches the wide caption as well.
  void SetTextBuf(const AnsiString& s) override;
  void CaptionChanged() override;
  void KeyDown(TObject* sender, uint16_t& key, TShiftState shift) override;
  void KeyUp(TObject* sender, uint16_t& key, TShiftState shift) override;
  void MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseEntered(TObject* sender) override;
  void MouseLeft(TObject* sender) override;
  void Click(TObject* sender) override;
  using tmycontrol::Click;
  void Moved() override;
  void Resize() override;
  void Paint() override;
  void WndProc(TMessage& m) override;

 protected:
  void Notification(TComponent* comp, TOperation op) override;

 private:
  void RepeatTick();
  void StopRepeat();
  void PlacePartner();
  void ChooseImageByCaption();
  bool TouchedAt(int x, int y) const;
  void PaintFace(TCanvas* c, bool modern, bool downDrawn, int offset);

  TAlignment alignment_ = taCenter;
  bool down_ = false, fehler_ = false, canModern_ = true, imageOnly_ = false;
  int imageIndex_ = -1;
  TImageList* images_ = nullptr;
  tbild image_ = bi_none;
  TmyButtonLayout layout_ = blGlyphLeft;
  int margin_ = -1, spacing_ = 4;
  bool default_ = false, showAccel_ = true, flat_ = false, focusBtn_ = true;
  Tmybtn* btnRechts_ = nullptr;
  bool timer_ = false;
  bool hover_ = false, pressed_ = false, space_ = false, drawnDefault_ = false, firstPaint_ = false;
  TmyTimer* repeat_ = nullptr;
  int tick_ = 0;
  bool inTextBuf_ = false;
};

// "&Ok", default button, modal result mrOk, image bi_ok, width 80.
class TOkbutton : public Tmybtn {
  PELORIN_CLASS(TOkbutton, Tmybtn)
 public:
  explicit TOkbutton(TComponent* owner);
};

// "&Abbruch", cancel button, modal result mrCancel, image bi_cancel, width 80.
class TAbbruchbutton : public Tmybtn {
  PELORIN_CLASS(TAbbruchbutton, Tmybtn)
 public:
  explicit TAbbruchbutton(TComponent* owner);
};
