/*
 * An owner-drawn push button and two preset dialog buttons. Most setters store their value, then
 * call AdjustWidth or Resize to recompute the automatic width from the caption and image, then
 * Invalidate. PlacePartner keeps the linked btnRechts_ button against the right edge. Mouse, key
 * and timer handlers end in Click, which sets the form's modal result, toggles a grouped down
 * state and runs OnClick or the popup menu. Paint draws the face, caption, image and frames in
 * that order.
 */
#include "controls/tool_button_.h"

#include <algorithm>

#include "platform/gui/ImageList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "services/tools_lists.h"
#include "services/tools_msgbox.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

namespace {

// Space, Enter and Escape act only while none of these keys is held.
constexpr TShiftState kShiftKeys = ssShift | ssCtrl | ssAlt;

// The caption as drawn: "&&" is one "&", a single "&" is dropped.
WideString ResolveAccel(const WideString& text) {
  // Example: "Save && &Quit" becomes "Save & Quit".
  WideString out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') {
        out += u'&';
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  return out;
}

// Drops every "&", doubled ones included, so "A&&B" becomes "AB".
WideString WithoutAmpersands(const WideString& text) {
  WideString out;
  for (char16_t ch : text)
    if (ch != u'&') out += ch;
  return out;
}

bool StartsWith(const WideString& s, const WideString& prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

void FillColor(TCanvas* c, const TRect& r, TColor color) {
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(color);
  c->FillRect(r);
}

void PenLine(TCanvas* c, TColor color, int x1, int y1, int x2, int y2) {
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetWidth(1);
  c->Pen()->SetColor(color);
  c->MoveTo(x1, y1);
  c->LineTo(x2, y2);
}

void BlackFrame(TCanvas* c, const TRect& r) {
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clBlack);
  c->FrameRect(r);
}

}  // namespace

// ---------------------------------------------------------------- construction

Tmybtn::Tmybtn(TComponent* owner) : tmycontrol(owner) {
  SetBounds(Left(), Top(), 60, 25);
  TabStop = true;
}

Tmybtn::~Tmybtn() {
  StopRepeat();
  delete repeat_;
  repeat_ = nullptr;
  btnRechts_ = nullptr;
}

TOkbutton::TOkbutton(TComponent* owner) : Tmybtn(owner) {
  // Autosize is off so the 80-pixel width holds; ModalResult together with Default lets Enter
  // close the form with mrOk.
  SetAutosize(false);
  SetWidth(80);
  SetCaption(W("&Ok"));
  ModalResult = mrOk;
  SetDefault(true);
  SetImage(bi_ok);
}

TAbbruchbutton::TAbbruchbutton(TComponent* owner) : Tmybtn(owner) {
  SetAutosize(false);
  SetWidth(80);
  SetCaption(W("&Abbruch"));
  ModalResult = mrCancel;
  // Cancel lets Escape click the button, which closes the form with mrCancel.
  Cancel = true;
  SetImage(bi_cancel);
}

// ---------------------------------------------------------------- properties

void Tmybtn::SetAlignment(TAlignment a) {
  if (a == alignment_) return;
  alignment_ = a;
  Invalidate();
}

void Tmybtn::SetDown(bool on) {
  // Only flat buttons with a positive GroupIndex have a down state. Pressing one down releases
  // every other down Tmybtn of the parent with the same GroupIndex; releasing one can leave the
  // group with none down.
  if (!flat_ || GroupIndex <= 0 || on == down_) return;
  down_ = on;
  if (on && Parent()) {
    TWinControl* p = Parent();
    for (int i = 0; i < p->ControlCount(); ++i) {
      auto* other = As<Tmybtn>(p->Controls(i));
      if (other && other != this && other->GroupIndex == GroupIndex && other->down_) {
        other->down_ = false;
        other->Invalidate();
      }
    }
  }
  Invalidate();
}

void Tmybtn::SetFehler(bool on) {
  if (on == fehler_) return;
  fehler_ = on;
  Invalidate();
}

void Tmybtn::SetCanModern(bool on) {
  if (on == canModern_) return;
  canModern_ = on;
  AdjustWidth();
  Invalidate();
}

void Tmybtn::SetImageIndex(int index) {
  // This is ignored while a built-in picture is set, because SetImage derives the index from that
  // picture.
  if (image_ != bi_none || index == imageIndex_) return;
  imageIndex_ = index;
  Resize();
  Invalidate();
}

void Tmybtn::SetImages(TImageList* list) {
  images_ = list;
  Resize();
  Invalidate();
}

void Tmybtn::SetImage(tbild b) {
  image_ = b;
  imageIndex_ = BildToImageIndex(b);
  Resize();
  Invalidate();
}

void Tmybtn::SetImageOnly(bool on) {
  if (on == imageOnly_) return;
  imageOnly_ = on;
  Invalidate();
}

void Tmybtn::SetLayout(TmyButtonLayout l) {
  if (l == layout_) return;
  layout_ = l;
  Invalidate();
}

void Tmybtn::SetMargin(int m) {
  if (m < -1 || m == margin_) return;
  margin_ = m;
  Invalidate();
}

void Tmybtn::SetSpacing(int s) {
  if (s == spacing_) return;
  spacing_ = s;
  Invalidate();
}

void Tmybtn::SetDefault(bool on) {
  // drawnDefault_ is the default look actually drawn; WndProc clears it while another push button
  // has the focus.
  default_ = on;
  drawnDefault_ = on;
  Invalidate();
}

void Tmybtn::SetShowAccelChar(bool on) {
  if (on == showAccel_) return;
  showAccel_ = on;
  AdjustWidth();
  Invalidate();
}

void Tmybtn::SetFlat(bool on) {
  flat_ = on;
  // A flat button is never a tab stop, and a non-flat one is only with FocusBtn on; the partner
  // moves because its overlap depends on flatness.
  TabStop = !flat_ && focusBtn_;
  PlacePartner();
  Invalidate();
}

void Tmybtn::SetFocusBtn(bool on) {
  focusBtn_ = on;
  TabStop = !flat_ && focusBtn_;
}

void Tmybtn::SetTimer(bool on) {
  timer_ = on;
  if (!on) StopRepeat();
}

void Tmybtn::SetBtnRechts(Tmybtn* b) {
  // The partner must share the parent, and the chain from b must not lead back here. Example: with
  // A→B, setting B's partner to A walks A, then B (this), so the call shows a message and changes
  // nothing.
  if (b == btnRechts_) return;
  if (b) {
    if (b->Parent() != Parent()) {
      ShowInfoMessage(AnsiString("btn hat nicht den gleichen Parent"));
      return;
    }
    for (Tmybtn* p = b; p; p = p->btnRechts_) {
      if (p == this) {
        ShowInfoMessage(W("btn-Kreis gebildet -> nicht möglich"));
        return;
      }
    }
  }
  // The free notification lets Notification clear btnRechts_ when the partner is destroyed.
  if (btnRechts_) btnRechts_->RemoveFreeNotification(this);
  btnRechts_ = b;
  if (b) {
    b->FreeNotification(this);
    PlacePartner();
  }
}

void Tmybtn::Notification(TComponent* comp, TOperation op) {
  tmycontrol::Notification(comp, op);
  if (op == opRemove && comp == btnRechts_) btnRechts_ = nullptr;
}

void Tmybtn::PlacePartner() {
  if (!btnRechts_) return;
  // A non-flat partner starts one pixel inside the right edge so the two frames share a line; a
  // flat one starts at the edge.
  const int left = flat_ ? GetRight() : GetRight() - 1;
  btnRechts_->SetBounds(left, Top(), btnRechts_->Width(), btnRechts_->Height());
}

// ---------------------------------------------------------------- state queries

bool Tmybtn::RepeatRunning() const { return repeat_ && repeat_->Enabled(); }

bool Tmybtn::ModernLook() const { return canModern_ && Stil.Modern; }

bool Tmybtn::HasNoAction() const {
  // True when a click would do nothing; the modern face marks such a button with a red diagonal.
  return !OnClick && ModalResult == mrNone && !OnMouseDown && !OnMouseUp && !PopupMenu();
}

TImageList* Tmybtn::UsedImages() const { return images_ ? images_ : ToolImages; }

// ---------------------------------------------------------------- automatic width

int Tmybtn::AutoWidth() {
  // Example: a 40-pixel caption, modern look and 16-pixel images give 40 + 11 + 4 + 16 + 4 = 75.
  // Without a list an image adds 20, and text that can't be measured counts as 50.
  TImageList* il = UsedImages();
  int w;
  if (!caption_.empty()) {
    const WideString shown = showAccel_ ? ResolveAccel(caption_) : caption_;
    try {
      Canvas()->SetFont(*Font());
      w = std::max(CanvasTextWidthW(Canvas(), shown), 1) + 11;
    } catch (const std::exception&) {
      w = 50;
    }
    if (ModernLook()) w += 4;
    if (imageIndex_ >= 0 || image_ != bi_none) w += il ? il->Width() + 4 : 20;
  } else {
    w = il ? il->Width() + 6 : 30;
  }
  return w;
}

void Tmybtn::AdjustWidth() {
  // The width is set only when it differs, so calls from Resize change nothing once it is right.
  if (!autosize_ || HasState(csLoading)) return;
  const int w = AutoWidth();
  if (w != Width()) SetWidth(w);
}

void Tmybtn::Resize() {
  AdjustWidth();
  tmycontrol::Resize();
  PlacePartner();
}

void Tmybtn::Moved() { PlacePartner(); }

// ---------------------------------------------------------------- caption

void Tmybtn::SetCaption(const WideString& text) { tmycontrol::SetCaption(TranslateText(text, AnsiString(), this)); }

void Tmybtn::SetTextBuf(const AnsiString& s) {
  // A call made while one is already running passes the text to the base unchanged, so each outer
  // call translates the caption once.
  if (inTextBuf_) {
    tmycontrol::SetTextBuf(s);
    return;
  }
  inTextBuf_ = true;
  try {
    SetCaption(AnsiToWide(s));
  } catch (...) {
    inTextBuf_ = false;
    throw;
  }
  inTextBuf_ = false;
}

void Tmybtn::CaptionChanged() {
  tmycontrol::CaptionChanged();
  AdjustWidth();
}

void Tmybtn::ChooseImageByCaption() {
  // Example: "&Löschen" becomes "löschen", which starts with "lösch" and picks bi_del. Only the
  // picture, the index and the width change here.
  const WideString c = WideLowerCase(WithoutAmpersands(caption_));
  tbild b = bi_none;
  if (c == u"drucken") b = bi_Drucken;
  else if (c == u"neu") b = bi_neu;
  else if (c == u"suchen") b = bi_Suchen;
  else if (c == u"beenden") b = bi_close;
  else if (c == u"sichern" || c == u"speichern") b = bi_save;
  else if (c == u"laden") b = bi_Open;
  else if (StartsWith(c, u"hinzu")) b = bi_add;
  else if (StartsWith(c, W("lösch"))) b = bi_del;
  if (b == bi_none) return;
  image_ = b;
  imageIndex_ = BildToImageIndex(b);
  AdjustWidth();
}

// ---------------------------------------------------------------- keys and mouse

void Tmybtn::KeyDown(TObject* sender, uint16_t& key, TShiftState shift) {
  // Space without modifiers arms a click for KeyUp; arrows move the focus; any other key disarms a
  // pending Space.
  if (key == VK_SPACE && (shift & kShiftKeys) == 0) {
    space_ = true;
    Invalidate();
  } else if (key == VK_LEFT || key == VK_UP) {
    FocusNeighbour(false);
  } else if (key == VK_RIGHT || key == VK_DOWN) {
    FocusNeighbour(true);
  } else if (space_) {
    space_ = false;
    Invalidate();
  }
  tmycontrol::KeyDown(sender, key, shift);
}

void Tmybtn::KeyUp(TObject* sender, uint16_t& key, TShiftState shift) {
  // space_ is cleared before Click so the face is drawn up again.
  const bool click = key == VK_SPACE && (shift & kShiftKeys) == 0 && space_;
  if (space_) {
    space_ = false;
    Invalidate();
  }
  if (click) Click();
  tmycontrol::KeyUp(sender, key, shift);
}

void Tmybtn::MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
  tmycontrol::MouseDown(sender, button, shift, x, y);
  // Only the left button presses. The timer is made on first need and owned by the button, and
  // each press restarts it with a 300 ms first delay.
  if (button != mbLeft) return;
  pressed_ = true;
  Invalidate();
  if (timer_) {
    if (!repeat_) {
      repeat_ = new TmyTimer(this);
      repeat_->SetEnabled(false);
      repeat_->OnTimer = [this](TObject*) { RepeatTick(); };
    }
    repeat_->SetEnabled(false);
    repeat_->SetInterval(300);
    tick_ = 0;
    repeat_->SetEnabled(true);
  }
}

void Tmybtn::MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
  tmycontrol::MouseUp(sender, button, shift, x, y);
  pressed_ = false;
  StopRepeat();
  Invalidate();
}

void Tmybtn::MouseEntered(TObject* sender) {
  tmycontrol::MouseEntered(sender);
  hover_ = true;
  Invalidate();
}

void Tmybtn::MouseLeft(TObject* sender) {
  tmycontrol::MouseLeft(sender);
  hover_ = false;
  Invalidate();
}

void Tmybtn::StopRepeat() {
  if (repeat_) repeat_->SetEnabled(false);
}

void Tmybtn::RepeatTick() {
  // Later ticks come every 100 ms with TimerFast, else every 300 ms; the repeat ends on release,
  // lost capture or disabling.
  repeat_->SetInterval(TimerFast ? 100 : 300);
  if (!(pressed_ && MouseCapture() && Enabled())) {
    StopRepeat();
    return;
  }
  // tick_ makes the top line blink; the timer stays off during Click so no tick runs inside a long
  // handler.
  tick_ ^= 1;
  repeat_->SetEnabled(false);
  try {
    Click();
  } catch (...) {
    StopRepeat();
    throw;
  }
  // The click may have released the button (or switched the repeat off).
  if (pressed_ && timer_) repeat_->SetEnabled(true);
  Invalidate();
}

void Tmybtn::Click(TObject* sender) {
  // The modal result is set first, then the group toggles, then OnClick runs or, when there is
  // none, the popup opens at the button's centre.
  if (ModalResult != mrNone)
    if (TCustomForm* f = GetParentForm(this)) f->SetModalResult(ModalResult);
  if (flat_ && GroupIndex > 0) SetDown(!down_);
  if (OnClick) {
    OnClick(sender);
  } else if (TPopupMenu* menu = PopupMenu()) {
    const TPoint p = ClientToScreen(TPoint{Width() / 2, Height() / 2});
    menu->Popup(p.X, p.Y);
  }
}

void Tmybtn::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONDBLCLK:
      // A double click is a second press.
      m.Msg = WM_LBUTTONDOWN;
      break;
    case CM_FOCUSCHANGED: {
      // LParam holds the newly focused control.
      auto* focused = reinterpret_cast<TControl*>(m.LParam);
      // Another push button with the focus takes Enter itself.
      const bool other = focused && focused != this && (focused->Is<TButton>() || focused->Is<Tmybtn>());
      const bool d = other ? false : default_;
      if (d != drawnDefault_) {
        drawnDefault_ = d;
        Invalidate();
      }
      break;
    }
    case CM_DIALOGKEY: {
      const uint16_t key = static_cast<uint16_t>(m.WParam);
      // Enter clicks a default or focused button and Escape a Cancel one; Result 1 marks the key
      // as taken and skips the base.
      const bool wanted = (key == VK_RETURN && (drawnDefault_ || IsFocused())) || (key == VK_ESCAPE && Cancel);
      if (wanted && (KeyDataToShiftState(m.LParam) & kShiftKeys) == 0 && CanFocus() && Enabled()) {
        Click();
        m.Result = 1;
        return;
      }
      break;
    }
    case CM_DIALOGCHAR:
      if (IsAccel(static_cast<char>(m.WParam), TControl::Caption()) && Enabled() && Visible()) {
        Click();
        m.Result = 1;
        return;
      }
      break;
    default:
      break;
  }
  tmycontrol::WndProc(m);
}

// ---------------------------------------------------------------- painting

bool Tmybtn::TouchedAt(int x, int y) const {
  // x and y are in the parent's coordinates; PaintFace probes each side with this to find the
  // edges where controls adjoin.
  TControl* c = ::ControlAtPos(Parent(), x, y, true);
  if (!c || c == this) return false;
  return c->Is<Tmybtn>() || InheritsFromName(c, "TMyMemo") || InheritsFromName(c, "TEdit2") ||
         InheritsFromName(c, "Tmylistview");
}

void Tmybtn::PaintFace(TCanvas* c, bool modern, bool downDrawn, int offset) {
  (void)offset;
  const int w = Width(), h = Height();
  const TRect all = Rect(0, 0, w, h);
  const bool enabled = Enabled();
  if (modern) {
    FillColor(c, all, GetBackgroundColor(Parent()));
    // A flat modern button at rest shows only the parent's background, or the red gradient when in
    // error.
    const bool atRest = flat_ && !downDrawn && !hover_;
    if (!atRest) {
      // Silver to white; a disabled button stays silver, and one in error starts red.
      TColor from = clSilver, to = clWhite;
      if (!enabled) to = clSilver;
      else if (fehler_) from = RGB(208, 64, 64);
      GradientRect(c, from, to, 0, Rect(1, 1, w - 1, h - 1));
      bool top = false, right = false, bottom = false, left = false;
      if (Parent()) {
        if (InheritsFromName(Parent(), "TEdit2")) {
          top = right = bottom = left = true;
        } else {
          // Each probe sits two pixels outside one side, a quarter across for top and bottom and
          // four down for left and right; inside a TEdit2 all four edges count.
          top = TouchedAt(Left() + w / 4, Top() - 2);
          right = TouchedAt(GetRight() + 2, Top() + 4);
          bottom = TouchedAt(Left() + w / 4, GetBottom() + 2);
          left = TouchedAt(Left() - 2, Top() + 4);
        }
      }
      c->Pen()->SetStyle(psSolid);
      c->Pen()->SetWidth(1);
      c->Pen()->SetColor(clBlack);
      DrawCutFrame(c, all, top, right, bottom, left, 2);
      if (HasNoAction() && !IsDesigning()) PenLine(c, clRed, 2, 2, w - 2, h - 2);
      if (hover_ && !flat_) {
        c->Brush()->SetStyle(bsClear);
        c->Pen()->SetColor(RGB(255, 160, 48));
        c->RoundRect(1, 1, w - 1, h - 1, 4, 4);
        c->RoundRect(1, 1, w - 1, h - 1, 7, 7);
        c->RoundRect(2, 2, w - 2, h - 2, 6, 6);
        c->Brush()->SetStyle(bsSolid);
      }
    } else if (enabled && fehler_) {
      GradientRect(c, RGB(208, 64, 64), clWhite, 0, Rect(1, 1, w - 1, h - 1));
    }
    if (flat_ && GroupIndex > 0 && down_) FillColor(c, Rect(1, 1, w - 1, h - 1), RGB(160, 160, 240));
    c->Font()->SetColor(Stil.ButtonTextColor);
    return;
  }
  auto raised = [&]() {
    // A focused non-flat button draws its white lines one pixel in, leaving the outer line to the
    // black frame that Paint adds.
    const int in = (IsFocused() && !flat_) ? 1 : 0;
    PenLine(c, clWhite, in, h - 1 - in, in, in);
    PenLine(c, clWhite, in, in, w - in, in);
    PenLine(c, clBtnShadow, w - 2, 1, w - 2, h - 1);
    PenLine(c, clBtnShadow, 1, h - 2, w - 1, h - 2);
    PenLine(c, cl3DDkShadow, w - 1, 0, w - 1, h);
    PenLine(c, cl3DDkShadow, 0, h - 1, w, h - 1);
  };
  // A flat classic button shows a sunken frame when down, raised edges on hover and no frame at
  // rest.
  if (flat_) {
    FillColor(c, all, GetBackgroundColor(Parent()));
    if (downDrawn) DrawFrame3DRect(c, all, clBtnShadow, clBtnHighlight);
    else if (hover_) raised();
    return;
  }
  // The error colour shows only while enabled; a down button gets a shadow frame instead of raised
  // edges.
  FillColor(c, all, enabled && fehler_ ? RGB(224, 64, 64) : clBtnFace);
  if (downDrawn) {
    c->Brush()->SetColor(clBtnShadow);
    c->FrameRect(Rect(1, 1, w - 1, h - 1));
  } else {
    raised();
  }
}

void Tmybtn::Paint() {
  tmycontrol::Paint();
  // The first paint sizes the button once, since AdjustWidth does nothing while loading.
  if (!firstPaint_) {
    firstPaint_ = true;
    AdjustWidth();
  }
  if (image_ == bi_none && imageIndex_ < 0) ChooseImageByCaption();
  // These three captions are shown in lower case.
  for (const char* fixed : {"Drucken", "Löschen", "Abbrechen"}) {
    if (caption_ == W(fixed)) {
      // Set directly: a caption change of an autosizing button would paint again from here.
      caption_ = WideLowerCase(caption_);
      TControl::SetCaption(WideToAnsi(caption_));
      CaptionChanged();
      break;
    }
  }

  TCanvas* c = Canvas();
  c->SetFont(*Font());
  const bool modern = ModernLook();
  const bool downDrawn = DownDrawn();
  const bool enabled = Enabled();
  const int offset = enabled && downDrawn ? 1 : 0;
  const int w = Width(), h = Height();
  TImageList* il = UsedImages();
  const bool hasImage = imageIndex_ >= 0 && il;

  // An image-only button is sized to the image plus one pixel and drawn without face or caption.
  if (imageOnly_ && hasImage) {
    FillColor(c, Rect(0, 0, w, h), GetBackgroundColor(Parent()));
    if (w != il->Width() + 1 || h != il->Height() + 1) SetBounds(Left(), Top(), il->Width() + 1, il->Height() + 1);
    DrawImageListItem(il, imageIndex_, c, enabled, offset, offset);
    return;
  }
  if (!imageOnly_) PaintFace(c, modern, downDrawn, offset);

  // Caption.
  const int iw = hasImage ? il->Width() : 0;
  if (!caption_.empty()) {
    if (OnDrawText) {
      OnDrawText(this);
    } else {
      const WideString shown = showAccel_ ? ResolveAccel(caption_) : caption_;
      const int tw = CanvasTextWidthW(c, shown);
      // "X" gives the height when the shown text is empty, as for a caption of a single "&".
      const int th = c->TextHeightW(shown.empty() ? WideString(u"X") : shown);
      const int y = h / 2 - th / 2 + offset;
      // Example: client width 80, a 16-pixel image on the left and 30-pixel centred text give an
      // area from 21 that is 59 wide, so x = 21 + 29 - 15 = 35.
      int areaStart = 0, areaWidth = ClientWidth();
      if (hasImage) {
        areaWidth -= iw + 5;
        if (layout_ == blGlyphLeft) areaStart = iw + 5;
      }
      int x;
      if (alignment_ == taLeftJustify) x = areaStart + 4;
      else if (alignment_ == taRightJustify) x = areaStart + areaWidth - tw - 4;
      else x = areaStart + areaWidth / 2 - tw / 2;
      x += offset;
      c->Brush()->SetStyle(bsClear);
      if (enabled) {
        DrawTextAccel(c, x, y, showAccel_, caption_);
      } else if (modern) {
        c->Font()->SetColor(RGB(96, 96, 96));
        DrawTextAccel(c, x, y, showAccel_, caption_);
      } else {
        // Disabled classic text is embossed: highlight one pixel down-right, shadow on top.
        c->Font()->SetColor(clBtnHighlight);
        DrawTextAccel(c, x + 1, y + 1, showAccel_, caption_);
        c->Font()->SetColor(clBtnShadow);
        DrawTextAccel(c, x, y, showAccel_, caption_);
      }
      c->Brush()->SetStyle(bsSolid);
    }
  }

  // Image.
  if (hasImage) {
    const int y = (h - il->Height()) / 2 + offset;
    int x;
    // With a caption the image is 5 pixels from its layout side; alone it is centred if 4 pixels
    // narrower than the button, else at 2.
    if (!caption_.empty()) x = layout_ == blGlyphLeft ? 5 + offset : w - iw - 5 + offset;
    else x = iw + 4 < w ? (w - 2 - iw) / 2 : 2;
    DrawImageListItem(il, imageIndex_, c, enabled, y, x);
  }

  // Focus and default.
  if (IsFocused() && !flat_) {
    // The black outline marks a focused non-flat button, a flat one in the designer, or a button
    // drawn as default.
    DrawFocusFrame(c, Rect(3, 3, w - 3, h - 3));
    BlackFrame(c, Rect(0, 0, w, h));
  } else if (flat_ && IsDesigning()) {
    BlackFrame(c, Rect(0, 0, w, h));
  } else if (drawnDefault_) {
    BlackFrame(c, Rect(0, 0, w, h));
  }

  if (RepeatRunning() && tick_) PenLine(c, clWhite, 0, 0, w, 0);
}
