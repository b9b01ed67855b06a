/*
 * Implements an owner-drawn check box with states 0, 1 and 2, an optional picture and a caption
 * that is translated before it is stored. Setters store the new value, resize through
 * ApplyAutoSize where the size can change, and invalidate. Paint then draws the box, picture and
 * caption from the stored fields. A click, the space key and the caption's accelerator all end in
 * SetState, which clamps the value and can switch the parent's other controls on or off. A
 * function-local static registers the ini read and write handlers on the first construction.
 */
#include "controls/tools_checkbox.h"
#include "controls/tool_ini_register.h"

#include "platform/gui/ImageList.h"
#include "platform/gui/StdCtrls.h"
#include "services/tool_inifile_.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

namespace {

void RegisterCheckboxIni() {
  TIniControlIO io;
  io.NameFeld = [](TControl* c) { return static_cast<TMyCheckbox*>(c)->NameFeld; };
  io.Read = [](TIniFile2& ini, TControl* c, const AnsiString& section, const AnsiString& key) {
    auto* cb = static_cast<TMyCheckbox*>(c);
    // A missing key keeps a checked or unchecked box as it is; a grey box reads as unchecked,
    // because Checked is true only for state 1.
    cb->SetChecked(ini.ReadBool(section, key, cb->Checked()));
  };
  io.Write = [](TIniFile2& ini, TControl* c, const AnsiString& section, const AnsiString& key) {
    ini.WriteBool(section, key, static_cast<TMyCheckbox*>(c)->Checked());
  };
  RegisterIniControl("TMyCheckbox", io);
}

bool BeingRead(const TComponent* c) { return c->HasState(csLoading) || c->HasState(csReading); }

// The caption as shown: "&" marks removed, "&&" kept as one.
WideString ShownCaption(const WideString& text) {
  WideString r;
  for (size_t i = 0; i < text.size(); ++i) {
    // Example: "&File" gives "File" and "a&&b" gives "a&b"; a trailing "&" is kept because no
    // character follows it.
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    r += text[i];
  }
  return r;
}

}  // namespace

TMyCheckbox::TMyCheckbox(TComponent* owner) : tmycontrol(owner) {
  // The first control of its class registers its ini load and save.
  static const bool iniRegistered = (RegisterCheckboxIni(), true);
  (void)iniRegistered;
  // Not opaque, so the parent's background shows wherever Paint draws nothing.
  ControlStyle &= ~TControlStyle(csOpaque);
  SetHotTrack(true);
  autosize_ = true;
  TabStop = true;
  // The initial size is 30 x 14; ApplyAutoSize, which the caption and image setters and Paint
  // call, replaces it.
  SetBounds(Left(), Top(), 30, 14);
}

void TMyCheckbox::SetImage(tbild b) {
  if (b == image_) return;
  image_ = b;
  ApplyAutoSize();
  Invalidate();
}

void TMyCheckbox::SetAlignment(TAlignment a) {
  alignment_ = a;
  Invalidate();
}

TSize TMyCheckbox::AutoSizeExtent() {
  Canvas()->SetFont(*Font());
  // Room is 17 pixels for the box and gap, plus 20 with a picture. An empty caption gives 19 x 17,
  // or 39 x 17 with a picture; otherwise the size is the shown text width plus 17 (plus 20), by
  // the height of "Ag" plus 3.
  const int imageWidth = image_ != bi_none ? 20 : 0;
  if (caption_.empty()) return TSize{19 + imageWidth, 17};
  return TSize{TextWidthW(ShownCaption(caption_)) + 17 + imageWidth, Canvas()->TextHeight("Ag") + 3};
}

void TMyCheckbox::ApplyAutoSize() {
  if (!autosize_) return;
  const TSize s = AutoSizeExtent();
  SetBounds(Left(), Top(), s.cx, s.cy);
}

void TMyCheckbox::SetCaption(const WideString& text) {
  const WideString t = TranslateText(text, AnsiString(), this);
  caption_ = t;
  ApplyAutoSize();
  tmycontrol::SetCaption(t);
}

void TMyCheckbox::SetState(int v) {
  if (v == state_) return;
  // Values above 2, or 2 without AllowGrayed, become 1, and negatives become 0; for example,
  // SetState(2) on a two-state box checks it. The second equality test catches a clamped value
  // that matches the current state.
  if (v > 2 || (v == 2 && !AllowGrayed)) v = 1;
  if (v < 0) v = 0;
  if (v == state_) return;
  state_ = static_cast<uint8_t>(v);
  // A state streamed in while loading skips the sibling loop; otherwise every other control of the
  // parent is enabled only when the new state is 0.
  if (BeingRead(this)) return;
  if (allDisable_ && Parent()) {
    TWinControl* p = Parent();
    for (int i = 0; i < p->ControlCount(); ++i) {
      TControl* c = p->Controls(i);
      if (c != this) c->SetEnabled(state_ == 0);
    }
  }
  Invalidate();
}

void TMyCheckbox::Click(TObject* sender) {
  // With grey allowed, clicks cycle 0 to 2 to 1 to 0. Without it a grey box counts as unchecked,
  // so a click makes it checked.
  if (AllowGrayed)
    SetState(state_ == 0 ? 2 : state_ == 2 ? 1 : 0);
  else
    SetChecked(!Checked());
  tmycontrol::Click(sender);
}

void TMyCheckbox::KeyPress(TObject* sender, char& key) {
  if (key == ' ') SetChecked(!Checked());
  tmycontrol::KeyPress(sender, key);
}

void TMyCheckbox::WndProc(TMessage& m) {
  // A quick second click toggles again.
  if (m.Msg == WM_LBUTTONDBLCLK) m.Msg = WM_LBUTTONDOWN;
  // An accelerator key that matches the caption focuses the box if it can and acts like a click;
  // Result 1 tells the dialog the key was taken.
  if (m.Msg == CM_DIALOGCHAR && Enabled() && Visible() &&
      IsAccel(static_cast<char>(m.WParam), TControl::Caption())) {
    if (CanFocus()) SetFocus();
    Click(this);
    m.Result = 1;
    return;
  }
  tmycontrol::WndProc(m);
}

void TMyCheckbox::Paint() {
  tmycontrol::Paint();
  TCanvas* c = Canvas();
  c->SetFont(*Font());
  // The size is reapplied on every paint, so a font change shows up.
  ApplyAutoSize();
  const bool rightText = alignment_ == taRightJustify;
  // With right-justified alignment the 13-pixel box sits at x 0 and the text starts at 15;
  // otherwise the box sits 17 from the right edge and the text starts at 0.
  const int boxX = rightText ? 0 : Width() - 17;
  // Drawn hot while focused or hovered; the grey state is drawn with the check mark as well.
  DrawCheckBox(c, boxX, (Height() - 13) / 2, IsFocused() || MouseIsInside(), Enabled(), state_ == 1 || state_ == 2);
  int start = rightText ? 15 : 0;
  if (image_ != bi_none) {
    TImageList* images = ToolImages;
    // Without an image list the slot is still 16 x 16 and filled with the background, so the text
    // keeps its place.
    const int iw = images ? images->Width() : 16, ih = images ? images->Height() : 16;
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(GetBackgroundColor(Parent()));
    c->FillRect(Rect(start, 0, start + iw, ih));
    if (images) images->Draw(*c, start, 0, BildToImageIndex(image_), Enabled());
    start += iw + 2;
  }
  c->SetFont(*Font());
  c->Brush()->SetStyle(bsClear);
  DrawTextAccel(c, start, 2, true, caption_);
  if (IsFocused()) DrawFocusFrame(c, Rect(0, 0, Width(), Height()));
}

// Registers the handlers on request, apart from the one-time registration in the constructor.
void RegisterCheckboxIniHandlers() { RegisterCheckboxIni(); }
