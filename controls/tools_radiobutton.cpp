/*
 * Draws a radio button by hand, with a circle, an optional image, the caption with its accelerator
 * and a focus frame, and keeps radio behaviour among the controls of the same parent. SetChecked
 * unchecks sibling TMyRadioButton and TRadioButton controls and fires OnClick unless the component
 * is being read in. SetCheckedQuiet changes only the state, as a group needs while rebuilding.
 * Autosize recomputes the bounds from the caption and the image width. Arrow keys cycle through
 * the sibling buttons unless an OnKeyDown handler is set, in which case that handler decides.
 */
#include "controls/tools_radiobutton.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/gui/ImageList.h"
#include "platform/gui/StdCtrls.h"
#include "services/tools_style.h"

namespace {
// True while the component is streamed in, so a stored Checked state does not fire OnClick.
bool BeingRead(const TComponent* c) { return c->HasState(csLoading) || c->HasState(csReading); }
}  // namespace

TMyRadioButton::TMyRadioButton(TComponent* owner) : tmycontrol(owner) {
  // With csOpaque cleared, the parent's background shows behind the transparent control.
  ControlStyle &= ~TControlStyle(csOpaque);
  SetHotTrack(true);
  transparent_ = true;
  autosize_ = true;
  SetBounds(Left(), Top(), 60, 14);
}

void TMyRadioButton::SetCenterVertikal(bool on) {
  centerVertikal_ = on;
  Invalidate();
}

void TMyRadioButton::SetCheckedQuiet(bool b) {
  if (b == checked_) return;
  checked_ = b;
  Invalidate();
}

void TMyRadioButton::SetChecked(bool b) {
  // The state is set before the sibling pass; siblings get SetChecked(false), which neither loops
  // over the parent nor fires OnClick.
  checked_ = b;
  if (b && Parent()) {
    TWinControl* p = Parent();
    for (int i = 0; i < p->ControlCount(); ++i) {
      TControl* c = p->Controls(i);
      if (c == this) continue;
      // IsExactly skips derived classes, so only these two exact types are unchecked.
      if (c->IsExactly<TMyRadioButton>())
        static_cast<TMyRadioButton*>(c)->SetChecked(false);
      else if (c->IsExactly<TRadioButton>())
        static_cast<TRadioButton*>(c)->SetChecked(false);
    }
  }
  if (checked_ && OnClick && !BeingRead(this)) OnClick(this);
  Invalidate();
}

void TMyRadioButton::SetBild(tbild b) {
  bild_ = b;
  ApplyAutoSize();
  Invalidate();
}

void TMyRadioButton::SetImageindex(int i) {
  imageIndex_ = i;
  Invalidate();
}

void TMyRadioButton::SetImages(TImageList* list) {
  images_ = list;
  Invalidate();
}

TImageList* TMyRadioButton::UsedImages() const { return images_ ? images_ : ToolImages; }

void TMyRadioButton::Click(TObject* sender) {
  tmycontrol::Click(sender);
  if (Enabled()) {
    SetChecked(true);
    if (CanFocus() && Parent()) SetFocus();
    Invalidate();
  }
}

TSize TMyRadioButton::AutoSizeExtent() {
  Canvas()->SetFont(*Font());
  TImageList* images = UsedImages();
  const int iw = images ? images->Width() : 16;
  // Example: a caption 40 wide with an image from a 16-wide list gives 40 + 21 + 16 + 2 = 79; the
  // text is counted as at least 20 wide.
  int w = std::max(TextWidthW(caption_), 20) + 21;
  if (bild_ != bi_none) w += iw + 2;
  return TSize{w, std::abs(Canvas()->TextHeightW(u"\u00C4g")) + 4};
}

void TMyRadioButton::ApplyAutoSize() {
  if (!autosize_) return;
  const TSize s = AutoSizeExtent();
  SetBounds(Left(), Top(), s.cx, s.cy);
}

void TMyRadioButton::CaptionChanged() { ApplyAutoSize(); }

void TMyRadioButton::FocusEntered() {
  // Tabbing onto an enabled, unchecked button checks it and so unchecks its siblings.
  if (Enabled() && !checked_) SetChecked(true);
}

void TMyRadioButton::KeyDown(TObject* sender, uint16_t& key, TShiftState shift) {
  tmycontrol::KeyDown(sender, key, shift);
  if (OnKeyDown) return;  // an owner (the radio group) moves by its own rules
  const bool next = key == VK_DOWN || key == VK_RIGHT, back = key == VK_UP || key == VK_LEFT;
  // Shifted arrows and other keys pass on unchanged; key is zeroed only when the arrow is handled
  // here.
  if (!(next || back) || shift || !Parent()) return;
  key = 0;
  std::vector<TMyRadioButton*> group;
  TWinControl* p = Parent();
  for (int i = 0; i < p->ControlCount(); ++i)
    if (p->Controls(i)->IsExactly<TMyRadioButton>()) group.push_back(static_cast<TMyRadioButton*>(p->Controls(i)));
  const auto self = std::find(group.begin(), group.end(), this);
  if (self == group.end()) return;
  const size_t n = group.size(), at = static_cast<size_t>(self - group.begin());
  // Example: with four buttons and this one at index 3, Down tries 0, 1, 2 and Up tries 2, 1, 0;
  // hidden or disabled buttons are skipped, and if none is usable nothing changes.
  for (size_t k = 1; k < n; ++k) {
    TMyRadioButton* r = group[(next ? at + k : at + n - k) % n];
    if (!r->Visible() || !r->Enabled()) continue;
    r->SetChecked(true);
    if (r->CanFocus()) r->SetFocus();
    return;
  }
}

void TMyRadioButton::WndProc(TMessage& m) {
  if (m.Msg == WM_GETDLGCODE) {
    // Asks the dialog manager to hand arrow keys to this control instead of moving focus.
    m.Result = DLGC_WANTARROWS;
    return;
  }
  // The caption's accelerator character clicks the button, which checks it.
  if (m.Msg == CM_DIALOGCHAR && Enabled() && Visible() &&
      IsAccel(static_cast<char>(m.WParam), TControl::Caption())) {
    Click(this);
    m.Result = 1;
    return;
  }
  tmycontrol::WndProc(m);
}

void TMyRadioButton::Paint() {
  tmycontrol::Paint();
  TCanvas* c = Canvas();
  c->SetFont(*Font());
  TImageList* images = UsedImages();
  const int iw = images ? images->Width() : 16;
  const int textHeight = std::abs(c->TextHeightW(u"\u00C4g"));
  int y = 1;
  // With Autosize, the size is fitted again on every paint; otherwise the text can be centred in a
  // taller control.
  if (autosize_) {
    ApplyAutoSize();
    c->SetFont(*Font());
  } else if (centerVertikal_) {
    // Example: height 24 and text height 14 give y = 6.
    y = (Height() - textHeight) / 2 + 1;
  }
  DrawRadioCircle(c, 0, y + 1, IsFocused() || MouseIsInside(), Enabled(), checked_);
  int start = 15;
  // Bild wins over Imageindex; the text moves right of the image slot even when no image list or
  // cell is available.
  int cell = bild_ != bi_none ? BildToImageIndex(bild_) : imageIndex_;
  if (bild_ != bi_none || imageIndex_ >= 0) {
    if (images && cell >= 0) images->Draw(*c, 16, y, cell, Enabled());
    start = iw + 18;
  }
  c->SetFont(*Font());
  // Only an unchecked, disabled button gets grey text; a checked one keeps its colour.
  if (!Enabled() && !checked_) c->Font()->SetColor(clGrayText);
  c->Brush()->SetStyle(bsClear);
  DrawTextAccel(c, start, y, true, caption_);
  // The focus frame runs from just left of the text to the right edge.
  if (IsFocused()) DrawFocusFrame(c, Rect(start - 2, 0, Width(), Height() - 1));
}
