#pragma once
// TGradient: a graphic control filled with a two-colour gradient in one of 25 patterns. A
// table of 256 colours (start to end, with shift, rotation and reverse) feeds one small
// pattern bitmap per style, which painting stretches over the control.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gui/Controls.h"

enum TGradientStyle {
  gsCustom, gsRadialC, gsRadialT, gsRadialB, gsRadialL, gsRadialR, gsRadialTL, gsRadialTR,
  gsRadialBL, gsRadialBR, gsLinearH, gsLinearV, gsReflectedH, gsReflectedV, gsDiagonalLF,
  gsDiagonalLB, gsDiagonalRF, gsDiagonalRB, gsArrowL, gsArrowR, gsArrowU, gsArrowD, gsDiamond,
  gsButterfly, gsRadialRect
};
constexpr int kGradientStyleCount = gsRadialRect + 1;

using TGradientShift = int;     // -100 ... 100
using TGradientRotation = int;  // -100 ... 100
using TBorderWidth = int;       // 0 = no frame
// 256 colours, blue in the low byte, then green, then red (a 32-bit bitmap row's layout).
using TGradientColors = std::array<uint32_t, 256>;
using TCustomGradientEvent =
    std::function<void(TObject* sender, const TGradientColors& colors, TBitmap* pattern)>;

class TGradient : public TGraphicControl {
  PELORIN_CLASS(TGradient, TGraphicControl)
 public:
  explicit TGradient(TComponent* owner);
  ~TGradient() override;

  TColor ColorBegin() const { return colorBegin_; }
  void SetColorBegin(TColor c);
  TColor ColorEnd() const { return colorEnd_; }
  void SetColorEnd(TColor c);
  TGradientStyle Style() const { return style_; }
  void SetStyle(TGradientStyle s);
  TGradientShift Shift() const { return shift_; }
  void SetShift(TGradientShift s);  // clamped to -100 ... 100
  TGradientRotation Rotation() const { return rotation_; }
  void SetRotation(TGradientRotation r);  // clamped to -100 ... 100
  bool Reverse() const { return reverse_; }
  void SetReverse(bool on);
  // On: the colours come from the system's active caption colours.
  bool UseSysColors() const { return useSysColors_; }
  void SetUseSysColors(bool on);
  TColor BorderColor() const { return borderColor_; }
  void SetBorderColor(TColor c);
  TBorderWidth BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(TBorderWidth w);  // negative values count as 0
  // Draws the pattern of gsCustom; without it gsCustom is a 2 x 2 blend.
  TCustomGradientEvent OnCustom;

  // Whether a form stream keeps the colour (not with system colours or at the default).
  bool ColorBeginStored() const;
  bool ColorEndStored() const;

  virtual void RebuildPattern();
  virtual void TakeSystemColors();
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();

  const TGradientColors& Colors() const { return colors_; }
  TBitmap* Pattern() const { return pattern_.get(); }
  bool UpdatePending() const { return updatePending_; }

  void Loaded() override;
  void Paint() override;
  void WndProc(TMessage& m) override;

 private:
  // The table, and the shifted start and end colours as table entries.
  void BuildColors(uint32_t& s, uint32_t& e);
  void BuildPattern(uint32_t s, uint32_t e);

  TColor colorBegin_ = clWhite, colorEnd_ = clBtnFace;
  TGradientStyle style_ = gsRadialC;
  int shift_ = 0, rotation_ = 0;
  bool reverse_ = false, useSysColors_ = false;
  TColor borderColor_ = clActiveBorder;
  int borderWidth_ = 0;
  TGradientColors colors_{};
  std::unique_ptr<TBitmap> pattern_;
  int updateCount_ = 0;
  bool updatePending_ = false, building_ = false;
};

// The table of 256 colours from start s to end e (RGB values), with shift and rotation in
// percent; entries as in TGradientColors.
TGradientColors GradientColorTable(TColor s, TColor e, int shift, int rotation);
// Fills pattern (made 32 bits per pixel) with the pattern of one style from the table;
// gsCustom gives nothing here.
void BuildGradientPattern(TGradientStyle style, const TGradientColors& colors, TBitmap& pattern);
// The style's name as written in code ("gsRadialC").
const char* GradientStyleName(TGradientStyle style);
