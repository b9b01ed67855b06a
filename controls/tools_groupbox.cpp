/*
 * Implements a framed group with a caption, an optional picture and an optional embedded check box
 * that the group creates and owns. The box's clicks and space key feed SetCheckedFrom, which
 * stores the state, enables or disables every descendant except the box, and fires OnCheckboxClick
 * on a change. AdjustClientRect reserves room at the top for the caption and picture. Paint places
 * the box, draws the picture and caption, and then draws the frame or top line with a gap behind
 * them.
 */
#include "controls/tools_groupbox.h"

#include <algorithm>
#include <cstdlib>

#include "controls/tools_checkbox.h"
#include "platform/gui/ImageList.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

TMyGroupBox::TMyGroupBox(TComponent* owner) : tmycontrol(owner) {
  ControlStyle |= csAcceptsControls;
  TabStop = false;
  borderStyle_ = bsSingle;
  SetBounds(Left(), Top(), 130, 100);
}

TMyGroupBox::~TMyGroupBox() = default;

void TMyGroupBox::Notification(TComponent* comp, TOperation op) {
  tmycontrol::Notification(comp, op);
  // FreeNotification leads here, so a check box freed elsewhere leaves no dangling pointer and the
  // group acts as if it had no box.
  if (op == opRemove && comp == checkbox_) checkbox_ = nullptr;
}

void TMyGroupBox::SetBorderstyleTop(bool on) {
  if (on == borderstyleTop_) return;
  borderstyleTop_ = on;
  Invalidate();
}

void TMyGroupBox::SetCaptionFontInc(int v) {
  if (v == captionFontInc_) return;
  captionFontInc_ = v;
  Realign();
  Invalidate();
}

void TMyGroupBox::SetImage(tbild b) {
  if (b == image_) return;
  image_ = b;
  Realign();
  Invalidate();
}

void TMyGroupBox::SetFehler(bool on) {
  if (on == fehler_) return;
  fehler_ = on;
  Invalidate();
}

void TMyGroupBox::SetCaption(const WideString& text) {
  tmycontrol::SetCaption(TranslateText(text));
  Realign();
}

void TMyGroupBox::EnableChildren(TWinControl* w, bool on, bool deep) {
  for (int i = 0; i < w->ControlCount(); ++i) {
    TControl* c = w->Controls(i);
    // Skipping the check box means disabling the children never disables the switch that turns
    // them back on.
    if (c == checkbox_) continue;
    c->SetEnabled(on);
    // Deep recursion also reaches controls inside nested containers; the shallow form touches only
    // direct children.
    if (deep)
      if (auto* wc = As<TWinControl>(c)) EnableChildren(wc, on, true);
  }
}

void TMyGroupBox::SetCheckbox(bool on) {
  if (on == (checkbox_ != nullptr)) return;
  if (on) {
    checkbox_ = new TMyCheckbox(this);
    checkbox_->FreeNotification(this);
    checkbox_->SetParent(this);
    // Placed by the group's painting; its own sizing would undo that.
    checkbox_->SetAutosize(false);
    checkbox_->SetBounds(4, 0, 15, 17);
    checkbox_->TabStop = true;
    checkbox_->SetChecked(checked_);
    checkbox_->OnClick = [this](TObject*) { SetCheckedFrom(checkbox_->Checked(), true); };
    // Space toggles the box without a click; the group follows it as well.
    checkbox_->OnKeyPress = [this](TObject*, char& key) {
      if (key == ' ') SetCheckedFrom(checkbox_->Checked(), true);
    };
    // The next Paint applies checked_ once more through SetCheckedFrom, after it has placed the
    // box.
    pendingChecked_ = true;
    // Children start enabled only when the box starts checked and the group is enabled.
    EnableChildren(this, checked_ && Enabled(), true);
  } else {
    // The pointer is cleared before the delete, so the removal notification finds nothing left to
    // clear.
    TMyCheckbox* cb = checkbox_;
    checkbox_ = nullptr;
    delete cb;
  }
  Invalidate();
}

void TMyGroupBox::SetChecked(bool b) { SetCheckedFrom(b, false); }

void TMyGroupBox::SetCheckedFrom(bool b, bool fromBox) {
  if (!checkbox_) {
    // Without a check box the group counts as unchecked, whatever value is asked for.
    checked_ = false;
    return;
  }
  const bool changed = b != checked_;
  checked_ = b;
  // When the box itself reported the change it already holds b, so only other callers push the
  // value into it.
  if (!fromBox) checkbox_->SetChecked(b);
  EnableChildren(this, b, true);
  checkbox_->SetEnabled(Enabled());
  if (changed && OnCheckboxClick) OnCheckboxClick(this);
  Invalidate();
}

void TMyGroupBox::SetEnabled(bool b) {
  if (checkbox_) {
    // With a check box the children follow both the group and the box; for example, enabling an
    // unchecked group leaves them disabled.
    EnableChildren(this, b && checked_, true);
    checkbox_->SetEnabled(b);
  } else if (Enablesub) {
    // Enablesub reaches only the direct children.
    EnableChildren(this, b, false);
  }
  Invalidate();
  tmycontrol::SetEnabled(b);
}

int TMyGroupBox::CaptionTextHeight() const {
  TFont f;
  f.Assign(*Font());
  // A negative height means character height in pixels; for example, a font height of -11 with an
  // increase of 3 gives -14.
  f.SetHeight(-(std::abs(Font()->Height()) + captionFontInc_));
  auto* self = const_cast<TMyGroupBox*>(this);
  TCanvas* c = self->canvas_.get();
  TFont saved;
  saved.Assign(*c->Font());
  c->SetFont(f);
  const int h = c->TextHeightW(caption_.empty() ? WideString(u"Ag") : caption_);
  c->SetFont(saved);
  return h;
}

void TMyGroupBox::AdjustClientRect(TRect& r) const {
  r = ClientRect();
  if (borderStyle_ != bsNone) {
    const int b = 3;
    r = TRect{r.Left + b, r.Top + b, r.Right - b, r.Bottom - b};
  }
  if (image_ != bi_none) {
    const int ih = ToolImages ? ToolImages->Height() : 16;
    // The content starts below the picture: at least a list height plus one, or 17 when there is
    // no list.
    r.Top = std::max(r.Top, ih + 1);
  }
  // The caption needs its text height plus 2 at the top, and the larger requirement wins.
  if (!caption_.empty()) r.Top = std::max(r.Top, CaptionTextHeight() + 2);
}

void TMyGroupBox::GetContentRect(TRect& r) { AdjustClientRect(r); }

void TMyGroupBox::Paint() {
  tmycontrol::Paint();
  TCanvas* c = Canvas();
  int x = 10;
  if (checkbox_) {
    // The box moves to x 10, keeping its top and height, so the picture and caption start 18
    // further right, at 28.
    checkbox_->SetBounds(10, checkbox_->Top(), 18, checkbox_->Height());
    x += 18;
    if (pendingChecked_) {
      pendingChecked_ = false;
      SetCheckedFrom(checked_, false);
    }
  }
  c->SetFont(*Font());
  int y = 0;
  if (!caption_.empty()) {
    c->Font()->SetHeight(-(std::abs(Font()->Height()) + captionFontInc_));
    // The frame line drops to about half the caption font height so it runs through the text; for
    // example, height 14 gives y = 8.
    y = (std::abs(c->Font()->Height()) + 1) / 2 + 1;
  }
  const TRect frame = Rect(0, y, Width() - 1, Height() - 1);
  if (ParentColor()) ownColor_ = GetBackgroundColor(Parent());
  // Without a border nothing more is drawn, not even the caption or picture.
  if (borderStyle_ == bsNone) return;
  const int start = x;
  if (image_ != bi_none && ToolImages) {
    ToolImages->Draw(*c, x, 0, BildToImageIndex(image_), Enabled());
    x += ToolImages->Width();
  }
  if (!caption_.empty()) {
    c->Font()->SetColor(Enabled() ? Stil.CaptionColor : clGrayText);
    c->Brush()->SetStyle(bsClear);
    TextOutW(x, 0, caption_);
    x += TextWidthW(caption_) + 4;
  }
  // Something sits on the top edge when x moved past the start or a check box is present; the line
  // then leaves a gap from 8 to x.
  const bool drawnAtTop = x != start || checkbox_ != nullptr;
  if (borderstyleTop_) {
    // The error state draws the line red.
    const TColor col = fehler_ ? clRed : Stil.FrameColor;
    if (drawnAtTop) {
      DrawLineColor(c, 0, y, 8, y, col);
      DrawLineColor(c, x, y, Width() - 2, y, col);
    } else {
      DrawLineColor(c, 0, y, Width() - 2, y, col);
    }
  } else if (drawnAtTop) {
    // The classic frame has no gap of its own: keep it off the caption.
    const int saved = c->SaveDC();
    c->ExcludeClipRect(Rect(8, frame.Top, x, frame.Top + 2));
    DrawControlFrame(c, frame, false, fehler_, 8, x);
    c->RestoreDC(saved);
  } else {
    DrawControlFrame(c, frame, false, fehler_);
  }
}
