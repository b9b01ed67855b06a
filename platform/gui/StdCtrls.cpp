#include "platform/gui/StdCtrls.h"

#include <algorithm>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/LayerInternal.h"
#include "platform/gui/TestHooks.h"

bool IsAccel(char ch, const AnsiString& caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return AnsiUpperChar(caption[i + 1]) == AnsiUpperChar(ch);
  }
  return false;
}

AnsiString StripHotkey(const AnsiString& caption) {
  AnsiString r;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    r += caption[i];
  }
  return r;
}

static TCanvas* DcOf(HDC dc) { return TCanvas::FromHandle(dc); }

// Raised (or sunken) classic frame, two pixels.
static void Frame3D(TCanvas& c, TRect r, bool sunken) {
  TColor outerTL = sunken ? clBtnShadow : clBtnHighlight, outerBR = sunken ? clBtnHighlight : cl3DDkShadow;
  TColor innerTL = sunken ? cl3DDkShadow : cl3DLight, innerBR = sunken ? cl3DLight : clBtnShadow;
  auto frame = [&](TRect q, TColor tl, TColor br) {
    c.Pen()->SetColor(tl);
    c.MoveTo(q.Left, q.Bottom - 1);
    c.LineTo(q.Left, q.Top);
    c.LineTo(q.Right - 1, q.Top);
    c.Pen()->SetColor(br);
    c.LineTo(q.Right - 1, q.Bottom - 1);
    c.LineTo(q.Left - 1, q.Bottom - 1);
  };
  frame(r, outerTL, outerBR);
  InflateRect(r, -1, -1);
  frame(r, innerTL, innerBR);
}

static void DrawCaption(TCanvas& c, const AnsiString& text, TRect r, unsigned flags, bool enabled) {
  c.Brush()->SetStyle(bsClear);
  if (!enabled) {
    TFont saved;
    saved.Assign(*c.Font());
    TRect s = r;
    OffsetRect(s, 1, 1);
    c.Font()->SetColor(clBtnHighlight);
    DrawText(c, text, s, flags);
    c.Font()->SetColor(clBtnShadow);
    DrawText(c, text, r, flags);
    c.Font()->Assign(saved);
  } else {
    DrawText(c, text, r, flags);
  }
  c.Brush()->SetStyle(bsSolid);
}

// ---------------------------------------------------------------- TButton

TButton::TButton(TComponent* owner) : TWinControl(owner) {
  ControlStyle = csSetCaption | csCaptureMouse | csClickEvents;
  TabStop = true;
  SetColor(clBtnFace);
  SetBounds(0, 0, 75, 25);
}

void TButton::SetDefault(bool d) {
  if (d == default_) return;
  default_ = d;
  TWinControl* f = layer::FocusWindow();
  if (!f || !f->Is<TButton>()) active_ = d;
  Invalidate();
}

void TButton::Click() {
  if (TCustomForm* f = GetParentForm(this)) f->SetModalResult(ModalResult);
  TWinControl::Click();
}

void TButton::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  if (b == mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    pressed_ = true;
    Invalidate();
  }
  TWinControl::MouseDown(b, s, x, y);
}

void TButton::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  if (b == mbLeft) {
    pressed_ = false;
    Invalidate();
  }
  TWinControl::MouseUp(b, s, x, y);
}

void TButton::KeyDown(uint16_t& key, TShiftState s) {
  TWinControl::KeyDown(key, s);
  if (key == VK_SPACE && s == 0) {
    spaceDown_ = true;
    Invalidate();
  }
}

void TButton::KeyUp(uint16_t& key, TShiftState s) {
  TWinControl::KeyUp(key, s);
  if (key == VK_SPACE && spaceDown_) {
    spaceDown_ = false;
    Invalidate();
    Click();
  }
}

void TButton::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      m.Result = DLGC_BUTTON | (active_ ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
      return;
    case CM_DIALOGKEY: {
      uint16_t key = static_cast<uint16_t>(m.WParam);
      if (((key == VK_RETURN && active_) || (key == VK_ESCAPE && Cancel)) &&
          KeyDataToShiftState(m.LParam) == 0 && CanFocus()) {
        Click();
        m.Result = 1;
        return;
      }
      break;
    }
    case CM_DIALOGCHAR:
      if (IsAccel(static_cast<char>(m.WParam), Caption()) && CanFocus()) {
        Click();
        m.Result = 1;
        return;
      }
      break;
    case CM_FOCUSCHANGED: {
      auto* sender = reinterpret_cast<TWinControl*>(m.LParam);
      bool a = sender == this || (default_ && !(sender && sender->Is<TButton>()));
      if (a != active_) {
        active_ = a;
        Invalidate();
      }
      break;
    }
    default:
      break;
  }
  TWinControl::WndProc(m);
}

void TButton::PaintWindow(HDC dc) {
  TCanvas* c = DcOf(dc);
  if (!c) return;
  TRect r = ClientRect();
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  if (active_ && Enabled()) {
    c->Brush()->SetColor(clWindowFrame);
    c->FrameRect(r);
    InflateRect(r, -1, -1);
  }
  bool down = pressed_ && MouseInside();
  down = down || spaceDown_;
  if (down) {
    c->Brush()->SetColor(clBtnShadow);
    c->FrameRect(r);
  } else {
    Frame3D(*c, r, false);
  }
  c->SetFont(*Font());
  TRect tr = ClientRect();
  if (down) OffsetRect(tr, 1, 1);
  DrawCaption(*c, Caption(), tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE, IsEnabledInTree());
  if (Focused()) {
    TRect fr = ClientRect();
    InflateRect(fr, -4, -4);
    c->Brush()->SetColor(clBtnFace);
    c->Font()->SetColor(clBtnText);
    c->DrawFocusRect(fr);
  }
}

// ---------------------------------------------------------------- check box, radio button

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {
  ControlStyle = csSetCaption | csCaptureMouse | csClickEvents | csDoubleClicks;
  TabStop = true;
  SetColor(clBtnFace);
  SetParentColor(true);
}

void TButtonControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      m.Result = DLGC_BUTTON;
      return;
    case CM_DIALOGCHAR:
      if (IsAccel(static_cast<char>(m.WParam), Caption()) && CanFocus()) {
        SetFocus();
        if (Focused()) Toggle();
        m.Result = 1;
        return;
      }
      break;
    case WM_LBUTTONDBLCLK:
      // A double click on a check box is a second press.
      m.Msg = WM_LBUTTONDOWN;
      break;
    default:
      break;
  }
  TWinControl::WndProc(m);
}

void TButtonControl::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  if (b == mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    pressed_ = true;
    // The class library's own click comes from the toggle, not from the release.
    ControlState &= ~csClicked;
  }
  TWinControl::MouseDown(b, s, x, y);
}

void TButtonControl::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  bool wasPressed = pressed_;
  pressed_ = false;
  if (b == mbLeft && wasPressed && PtInRect(ClientRect(), TPoint{x, y})) Toggle();
  TWinControl::MouseUp(b, s, x, y);
}

void TButtonControl::KeyUp(uint16_t& key, TShiftState s) {
  TWinControl::KeyUp(key, s);
  if (key == VK_SPACE && s == 0) Toggle();
}

void TButtonControl::PaintMark(TCanvas& c, bool round, TCheckBoxState state) {
  TRect r = ClientRect();
  if (!ParentBackground) {
    c.Brush()->SetColor(Color());
    c.FillRect(r);
  }
  int box = 13;
  int top = (r.Height() - box) / 2;
  int left = Alignment == taRightSide ? 0 : r.Width() - box;
  TRect b = Bounds(left, top, box, box);
  c.Brush()->SetColor(IsEnabledInTree() ? clWindow : clBtnFace);
  if (round) {
    c.Pen()->SetColor(clBtnShadow);
    c.Ellipse(b);
    if (state == cbChecked) {
      c.Brush()->SetColor(clWindowText);
      c.Pen()->SetColor(clWindowText);
      c.Ellipse(b.Left + 4, b.Top + 4, b.Left + 9, b.Top + 9);
    }
  } else {
    c.FillRect(b);
    Frame3D(c, b, true);
    if (state != cbUnchecked) {
      c.Pen()->SetColor(state == cbGrayed ? clBtnShadow : clWindowText);
      for (int i = 0; i < 3; ++i) {
        c.MoveTo(b.Left + 3, b.Top + 5 + i);
        c.LineTo(b.Left + 5, b.Top + 7 + i);
        c.LineTo(b.Left + 10, b.Top + 2 + i);
      }
    }
  }
  c.SetFont(*Font());
  TRect tr = r;
  if (Alignment == taRightSide) tr.Left = box + 4;
  else tr.Right = r.Width() - box - 4;
  DrawCaption(c, Caption(), tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE, IsEnabledInTree());
  if (Focused()) {
    TRect fr = tr;
    TRect calc = tr;
    DrawText(c, Caption(), calc, DT_CALCRECT | DT_SINGLELINE);
    fr.Right = std::min(tr.Right, calc.Right + 2);
    fr.Left -= 1;
    int th = calc.Height();
    fr.Top = (r.Height() - th) / 2 - 1;
    fr.Bottom = fr.Top + th + 2;
    c.Brush()->SetColor(Color());
    c.DrawFocusRect(fr);
  }
}

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner) { SetBounds(0, 0, 97, 17); }

void TCheckBox::SetState(TCheckBoxState s) {
  if (s == state_) return;
  state_ = s;
  Invalidate();
  Click();
}

void TCheckBox::Toggle() {
  switch (state_) {
    case cbUnchecked: SetState(AllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

void TCheckBox::PaintWindow(HDC dc) {
  if (TCanvas* c = DcOf(dc)) PaintMark(*c, false, state_);
}

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) { SetBounds(0, 0, 113, 17); }

void TRadioButton::SetChecked(bool c) {
  if (c == checked_) return;
  checked_ = c;
  TabStop = c;
  Invalidate();
  if (c) {
    if (parent_)
      for (int i = 0; i < parent_->ControlCount(); ++i)
        if (auto* r = As<TRadioButton>(parent_->Controls(i)))
          if (r != this && r->checked_) {
            r->checked_ = false;
            r->TabStop = false;
            r->Invalidate();
          }
    Click();
  }
}

void TRadioButton::PaintWindow(HDC dc) {
  if (TCanvas* c = DcOf(dc)) PaintMark(*c, true, checked_ ? cbChecked : cbUnchecked);
}

// ---------------------------------------------------------------- group box

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner) {
  ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  SetColor(clBtnFace);
  SetParentColor(true);
  SetBounds(0, 0, 185, 105);
}

void TCustomGroupBox::AdjustClientRect(TRect& rect) const {
  TCanvas* c = const_cast<TCustomGroupBox*>(this)->Canvas();
  c->SetFont(*Font());
  rect.Top += c->TextHeight("0");
  InflateRect(rect, -1, -1);
  if (Ctl3D) InflateRect(rect, -1, -1);
}

void TCustomGroupBox::Paint() {
  TCanvas* c = Canvas();
  c->SetFont(*Font());
  int h = c->TextHeight("0");
  TRect r = Rect(0, h / 2 - 1, Width(), Height());
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
  c->Brush()->SetColor(clBtnHighlight);
  TRect r2 = r;
  OffsetRect(r2, 1, 1);
  c->FrameRect(r2);
  c->Brush()->SetColor(clBtnShadow);
  TRect r1 = Rect(r.Left, r.Top, r.Right - 1, r.Bottom - 1);
  c->FrameRect(r1);
  if (!Caption().empty()) {
    TRect tr = Rect(8, 0, 0, h);
    DrawText(*c, Caption(), tr, DT_CALCRECT | DT_SINGLELINE);
    c->Brush()->SetColor(Color());
    c->FillRect(Rect(tr.Left - 1, tr.Top, tr.Right + 1, tr.Bottom));
    DrawCaption(*c, Caption(), tr, DT_SINGLELINE, IsEnabledInTree());
  }
}

void TCustomGroupBox::WndProc(TMessage& m) {
  if (m.Msg == CM_DIALOGCHAR && IsAccel(static_cast<char>(m.WParam), Caption()) && CanFocus()) {
    if (TWinControl* c = FindNextControl(nullptr, true, true, false)) c->SetFocus();
    m.Result = 1;
    return;
  }
  TCustomControl::WndProc(m);
}

// ---------------------------------------------------------------- label

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
  ControlStyle |= csOpaque | csReplicatable;
  SetBounds(0, 0, 65, 17);
}

unsigned TCustomLabel::DrawFlags() const {
  unsigned f = DT_EXPANDTABS;
  // Without word wrap the caption's own line breaks still start new lines.
  if (wordWrap_) f |= DT_WORDBREAK;
  if (alignment_ == taRightJustify) f |= DT_RIGHT;
  else if (alignment_ == taCenter) f |= DT_CENTER;
  if (!showAccel_) f |= DT_NOPREFIX;
  return f;
}

void TCustomLabel::AdjustBounds() {
  if (!autoSize_ || HasState(csLoading)) return;
  TCanvas* c = Canvas();
  c->SetFont(*Font());
  TRect r = Rect(0, 0, wordWrap_ ? Width() : 0, 0);
  AnsiString t = Caption();
  if (t.empty() || (showAccel_ && t == "&")) t = " ";
  DrawText(*c, t, r, DrawFlags() | DT_CALCRECT);
  int x = Left();
  if (alignment_ == taRightJustify) x += Width() - r.Width();
  else if (alignment_ == taCenter) x += (Width() - r.Width()) / 2;
  SetBounds(x, Top(), r.Width(), r.Height());
}

void TCustomLabel::SetAutoSize(bool a) {
  autoSize_ = a;
  AdjustBounds();
}
void TCustomLabel::SetWordWrap(bool w) {
  wordWrap_ = w;
  AdjustBounds();
  Invalidate();
}
void TCustomLabel::SetTransparent(bool t) {
  transparent_ = t;
  if (t) ControlStyle &= ~csOpaque;
  else ControlStyle |= csOpaque;
  Invalidate();
}
void TCustomLabel::SetShowAccelChar(bool s) {
  showAccel_ = s;
  AdjustBounds();
  Invalidate();
}
void TCustomLabel::SetFocusControl(TWinControl* c) {
  if (focusControl_) RemoveFreeNotification(focusControl_);
  focusControl_ = c;
  if (c) FreeNotification(c);
}

void TCustomLabel::Notification(TComponent* comp, TOperation op) {
  TGraphicControl::Notification(comp, op);
  if (op == opRemove && comp == focusControl_) focusControl_ = nullptr;
}

void TCustomLabel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  if (!transparent_) {
    c->Brush()->SetColor(Color());
    c->FillRect(r);
  }
  c->SetFont(*Font());
  unsigned f = DrawFlags();
  if (layout_ != tlTop) {
    TRect calc = r;
    DrawText(*c, Caption().empty() ? AnsiString(" ") : Caption(), calc, f | DT_CALCRECT);
    int dy = layout_ == tlBottom ? r.Height() - calc.Height() : (r.Height() - calc.Height()) / 2;
    r.Top += dy;
  }
  DrawCaption(*c, Caption(), r, f, IsEnabledInTree());
}

void TCustomLabel::WndProc(TMessage& m) {
  switch (m.Msg) {
    case CM_DIALOGCHAR:
      if (focusControl_ && Enabled() && showAccel_ && IsAccel(static_cast<char>(m.WParam), Caption())) {
        if (focusControl_->CanFocus()) focusControl_->SetFocus();
        m.Result = 1;
        return;
      }
      break;
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
      AdjustBounds();
      break;
    default:
      break;
  }
  TGraphicControl::WndProc(m);
}

// ---------------------------------------------------------------- edit

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
  ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks | csFramed;
  TabStop = true;
  SetColor(clWindow);
  SetBounds(0, 0, 121, 21);
  cursor_ = crIBeam;
}

void TCustomEdit::Change() {
  Modified = true;
  if (OnChange) OnChange(this);
}

void TCustomEdit::SetTextBuf(const AnsiString& s) {
  if (s == text_) return;
  text_ = s;
  canUndo_ = false;
  typedEnd_ = -1;
  selStart_ = std::min<int>(selStart_, static_cast<int>(text_.size()));
  selLength_ = 0;
  anchor_ = selStart_;
  TextChangedInternally();
  Invalidate();
  Perform(CM_TEXTCHANGED);
  Change();
}

void TCustomEdit::SetSelStart(int s) {
  selStart_ = std::clamp(s, 0, static_cast<int>(text_.size()));
  selLength_ = 0;
  anchor_ = selStart_;
  Invalidate();
}

void TCustomEdit::SetSelLength(int l) {
  selLength_ = std::clamp(l, 0, static_cast<int>(text_.size()) - selStart_);
  Invalidate();
}

AnsiString TCustomEdit::SelText() const {
  return text_.substr(static_cast<size_t>(selStart_), static_cast<size_t>(selLength_));
}

void TCustomEdit::SetSelText(const AnsiString& s) { ReplaceSel(s, false); }

void TCustomEdit::SelectAll() {
  selStart_ = 0;
  selLength_ = static_cast<int>(text_.size());
  anchor_ = 0;
  Invalidate();
}

void TCustomEdit::ReplaceSel(const AnsiString& s, bool user) {
  if (user && ReadOnly) {
    LayerBeep();
    return;
  }
  AnsiString ins = s;
  if (CharCase == ecUpperCase) ins = AnsiUpperCase(ins);
  else if (CharCase == ecLowerCase) ins = AnsiLowerCase(ins);
  if (!Multiline()) {
    auto nl = ins.find_first_of("\r\n");
    if (nl != AnsiString::npos) ins.resize(nl);
  }
  if (MaxLength > 0) {
    int room = MaxLength - (static_cast<int>(text_.size()) - selLength_);
    if (room < static_cast<int>(ins.size())) {
      if (user) LayerBeep();
      ins.resize(static_cast<size_t>(std::max(room, 0)));
    }
  }
  if (ins.empty() && selLength_ == 0) return;
  if (user) {
    // A typed character right behind the last one continues the undo step.
    bool typing = ins.size() == 1 && selLength_ == 0 && selStart_ == typedEnd_;
    if (!typing) {
      undoText_ = text_;
      undoSel_ = selStart_;
      canUndo_ = true;
    }
    typedEnd_ = ins.size() == 1 && selLength_ == 0 ? selStart_ + 1 : -1;
  }
  text_.replace(static_cast<size_t>(selStart_), static_cast<size_t>(selLength_), ins);
  selStart_ += static_cast<int>(ins.size());
  selLength_ = 0;
  anchor_ = selStart_;
  TextChangedInternally();
  Invalidate();
  Perform(CM_TEXTCHANGED);
  Change();
}

void TCustomEdit::Undo() {
  if (!canUndo_ || ReadOnly) return;
  std::swap(text_, undoText_);
  std::swap(selStart_, undoSel_);
  selStart_ = std::min(selStart_, static_cast<int>(text_.size()));
  selLength_ = 0;
  anchor_ = selStart_;
  typedEnd_ = -1;
  TextChangedInternally();
  Invalidate();
  Perform(CM_TEXTCHANGED);
  Change();
}

void TCustomEdit::CopyToClipboard() {
  if (selLength_ > 0 && !PasswordChar) Clipboard()->SetAsText(SelText());
}
void TCustomEdit::CutToClipboard() {
  if (ReadOnly) return;
  CopyToClipboard();
  ReplaceSel(AnsiString(), true);
}
void TCustomEdit::PasteFromClipboard() { ReplaceSel(Clipboard()->AsText(), true); }

void TCustomEdit::MoveCaret(int pos, bool extend) {
  pos = std::clamp(pos, 0, static_cast<int>(text_.size()));
  if (extend) {
    selStart_ = std::min(anchor_, pos);
    selLength_ = std::abs(pos - anchor_);
    caretAtEnd_ = pos >= anchor_;
  } else {
    selStart_ = pos;
    selLength_ = 0;
    anchor_ = pos;
    caretAtEnd_ = true;
  }
  Invalidate();
}

void TCustomEdit::EditKey(uint16_t key, TShiftState shift) {
  int caret = caretAtEnd_ ? selStart_ + selLength_ : selStart_;
  bool ext = shift & ssShift;
  int n = static_cast<int>(text_.size());
  switch (key) {
    case VK_LEFT: MoveCaret(!ext && selLength_ ? selStart_ : caret - 1, ext); break;
    case VK_RIGHT: MoveCaret(!ext && selLength_ ? selStart_ + selLength_ : caret + 1, ext); break;
    case VK_HOME: MoveCaret(0, ext); break;
    case VK_END: MoveCaret(n, ext); break;
    case VK_DELETE:
      if (shift & ssShift) {
        CutToClipboard();
      } else {
        if (selLength_ == 0 && selStart_ < n) selLength_ = 1;
        ReplaceSel(AnsiString(), true);
      }
      break;
    case VK_INSERT:
      if (shift & ssCtrl) CopyToClipboard();
      else if (shift & ssShift) PasteFromClipboard();
      break;
    default: break;
  }
}

void TCustomEdit::EditChar(char ch) {
  unsigned char u = static_cast<unsigned char>(ch);
  switch (u) {
    case 8:
      if (selLength_ == 0 && selStart_ > 0) {
        --selStart_;
        selLength_ = 1;
      }
      ReplaceSel(AnsiString(), true);
      return;
    case 1: SelectAll(); return;
    case 3: CopyToClipboard(); return;
    case 22: PasteFromClipboard(); return;
    case 24: CutToClipboard(); return;
    case 26: Undo(); return;
    case 13:
      if (Multiline()) ReplaceSel("\r\n", true);
      return;
    case 9:
      if (Multiline()) ReplaceSel("\t", true);
      return;
    default:
      if (u >= 32) ReplaceSel(AnsiString(1, ch), true);
  }
}

int TCustomEdit::PosFromPoint(int x, int y) {
  (void)y;
  TCanvas* c = layer::DcCanvas(this);
  c->SetFont(*Font());
  int tx = x - 3 + scrollX_;
  AnsiString shown = PasswordChar ? AnsiString(text_.size(), PasswordChar) : text_;
  int best = 0;
  for (int i = 1; i <= static_cast<int>(shown.size()); ++i) {
    int w = c->TextWidth(shown.substr(0, static_cast<size_t>(i)));
    int prev = c->TextWidth(shown.substr(0, static_cast<size_t>(i - 1)));
    if (tx >= (prev + w) / 2) best = i;
    else break;
  }
  return best;
}

void TCustomEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
      return;
    case WM_SETFOCUS:
      TWinControl::WndProc(m);
      if (AutoSelect && !Multiline() && !(GetKeyState(VK_LBUTTON) < 0)) SelectAll();
      return;
    case WM_KEYDOWN: {
      TWinControl::WndProc(m);
      uint16_t key = static_cast<uint16_t>(m.WParam);
      if (key) EditKey(key, KeyDataToShiftState(m.LParam));
      return;
    }
    case WM_CHAR: {
      TWinControl::WndProc(m);
      char ch = static_cast<char>(m.WParam);
      if (ch) EditChar(ch);
      return;
    }
    case WM_LBUTTONDOWN: {
      if (CanFocus() && !Focused()) SetFocus();
      TWinControl::WndProc(m);
      MoveCaret(PosFromPoint(LoWordSigned(m.LParam), HiWordSigned(m.LParam)), KeyboardShiftState() & ssShift);
      return;
    }
    case WM_LBUTTONDBLCLK:
      TWinControl::WndProc(m);
      SelectAll();
      return;
    case WM_MOUSEMOVE:
      TWinControl::WndProc(m);
      if (MouseCapture() && (m.WParam & MK_LBUTTON))
        MoveCaret(PosFromPoint(LoWordSigned(m.LParam), HiWordSigned(m.LParam)), true);
      return;
    default:
      TWinControl::WndProc(m);
  }
}

void TCustomEdit::PaintWindow(HDC dc) {
  TCanvas* c = DcOf(dc);
  if (!c) return;
  TRect r = ClientRect();
  c->Brush()->SetColor(IsEnabledInTree() ? Color() : clBtnFace);
  c->FillRect(r);
  if (BorderStyle != bsNone) Frame3D(*c, r, true);
  c->SetFont(*Font());
  AnsiString shown = PasswordChar ? AnsiString(text_.size(), PasswordChar) : text_;
  int th = c->TextHeight("Wg");
  int y = (r.Height() - th) / 2;
  int caretX = c->TextWidth(shown.substr(0, static_cast<size_t>(caretAtEnd_ ? selStart_ + selLength_ : selStart_)));
  int inner = r.Width() - 6;
  if (caretX - scrollX_ > inner) scrollX_ = caretX - inner;
  if (caretX - scrollX_ < 0) scrollX_ = caretX;
  int x0 = 3 - scrollX_;
  c->IntersectClipRect(Rect(2, 2, r.Width() - 2, r.Height() - 2));
  c->Brush()->SetStyle(bsClear);
  if (!IsEnabledInTree()) c->Font()->SetColor(clGrayText);
  c->TextOut(x0, y, shown);
  c->Brush()->SetStyle(bsSolid);
  bool showSel = selLength_ > 0 && (Focused() || !HideSelection);
  if (showSel) {
    int sx = c->TextWidth(shown.substr(0, static_cast<size_t>(selStart_)));
    AnsiString sel = shown.substr(static_cast<size_t>(selStart_), static_cast<size_t>(selLength_));
    c->Brush()->SetColor(clHighlight);
    c->Font()->SetColor(clHighlightText);
    c->TextOut(x0 + sx, y, sel);
  }
  if (Focused() && selLength_ == 0) {
    c->Pen()->SetColor(clWindowText);
    c->MoveTo(x0 + caretX, y);
    c->LineTo(x0 + caretX, y + th);
  }
}

// ---------------------------------------------------------------- memo

TCustomMemo::TCustomMemo(TComponent* owner) : TCustomEdit(owner), lines_(std::make_unique<TStringList>()) {
  AutoSelect = false;
  SetBounds(0, 0, 185, 89);
  lines_->EventSender = this;
  lines_->OnChange = [this](TObject*) {
    if (syncing_) return;
    AnsiString t = lines_->Text();
    if (t.size() >= 2 && t.compare(t.size() - 2, 2, "\r\n") == 0) t.resize(t.size() - 2);
    syncing_ = true;
    SetTextBuf(t);
    syncing_ = false;
  };
}

TCustomMemo::~TCustomMemo() { lines_->OnChange = nullptr; }

void TCustomMemo::SyncLines() {
  if (syncing_) return;
  syncing_ = true;
  lines_->SetText(text_);
  if (!text_.empty() && (text_.back() == '\n' || text_.back() == '\r')) lines_->Add(AnsiString());
  syncing_ = false;
}

void TCustomMemo::TextChangedInternally() { SyncLines(); }

TPoint TCustomMemo::CaretPos() const {
  int pos = caretAtEnd_ ? selStart_ + selLength_ : selStart_;
  int line = 0, col = 0;
  for (int i = 0; i < pos && i < static_cast<int>(text_.size()); ++i) {
    if (text_[static_cast<size_t>(i)] == '\n') {
      ++line;
      col = 0;
    } else if (text_[static_cast<size_t>(i)] != '\r') {
      ++col;
    }
  }
  return TPoint{col, line};
}

void TCustomMemo::EditKey(uint16_t key, TShiftState shift) {
  if (key != VK_UP && key != VK_DOWN && key != VK_HOME && key != VK_END) {
    TCustomEdit::EditKey(key, shift);
    return;
  }
  // Line starts of the text.
  std::vector<int> starts{0};
  for (size_t i = 0; i < text_.size(); ++i)
    if (text_[i] == '\n') starts.push_back(static_cast<int>(i + 1));
  auto lineEnd = [&](size_t l) {
    int e = l + 1 < starts.size() ? starts[l + 1] - 1 : static_cast<int>(text_.size());
    if (e > starts[l] && e - 1 < static_cast<int>(text_.size()) && text_[static_cast<size_t>(e - 1)] == '\r') --e;
    return e;
  };
  TPoint cp = CaretPos();
  size_t line = static_cast<size_t>(cp.Y);
  bool ext = shift & ssShift;
  switch (key) {
    case VK_HOME: MoveCaret(starts[line], ext); break;
    case VK_END: MoveCaret(lineEnd(line), ext); break;
    case VK_UP:
      if (line > 0) MoveCaret(std::min(starts[line - 1] + cp.X, lineEnd(line - 1)), ext);
      break;
    case VK_DOWN:
      if (line + 1 < starts.size()) MoveCaret(std::min(starts[line + 1] + cp.X, lineEnd(line + 1)), ext);
      break;
  }
}

void TCustomMemo::WndProc(TMessage& m) {
  if (m.Msg == WM_GETDLGCODE) {
    m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
    if (WantReturns) m.Result |= DLGC_WANTALLKEYS;
    if (WantTabs) m.Result |= DLGC_WANTTAB;
    return;
  }
  if (m.Msg == WM_CHAR && static_cast<char>(m.WParam) == 13 && !WantReturns) {
    TWinControl::WndProc(m);
    return;
  }
  TCustomEdit::WndProc(m);
}

void TCustomMemo::PaintWindow(HDC dc) {
  TCanvas* c = TCanvas::FromHandle(dc);
  if (!c) return;
  TRect r = ClientRect();
  // Enabled or not, the memo fills with its own colour (the owner sets a disabled one).
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  int b = BorderStyle != bsNone ? 2 : 0;
  if (b) Frame3D(*c, r, true);
  c->SetFont(*Font());
  int th = c->TextHeight("Wg");
  TRect inner = Rect(b + 1, b + 1, r.Width() - b - 1, r.Height() - b - 1);
  int visibleLines = std::max(1, inner.Height() / std::max(1, th));
  TPoint cp = CaretPos();
  if (cp.Y < topLine_) topLine_ = cp.Y;
  if (cp.Y >= topLine_ + visibleLines) topLine_ = cp.Y - visibleLines + 1;
  c->IntersectClipRect(inner);
  c->Brush()->SetStyle(bsClear);
  if (!IsEnabledInTree()) c->Font()->SetColor(clGrayText);
  int y = inner.Top;
  for (int i = topLine_; i < lines_->Count() && y < inner.Bottom; ++i) {
    AnsiString line = lines_->Strings(i);
    if (WordWrap) {
      // Greedy wrap at blanks.
      while (!line.empty() && y < inner.Bottom) {
        size_t fit = line.size();
        while (fit > 1 && c->TextWidth(line.substr(0, fit)) > inner.Width()) {
          size_t sp = line.rfind(' ', fit - 1);
          fit = (sp != AnsiString::npos && sp > 0) ? sp : fit - 1;
        }
        AnsiString part = line.substr(0, fit);
        int x = inner.Left;
        if (Alignment == taCenter) x += (inner.Width() - c->TextWidth(part)) / 2;
        else if (Alignment == taRightJustify) x += inner.Width() - c->TextWidth(part);
        c->TextOut(x, y, part);
        line.erase(0, fit);
        if (!line.empty() && line[0] == ' ') line.erase(0, 1);
        y += th;
      }
      if (lines_->Strings(i).empty()) y += th;
    } else {
      int x = inner.Left;
      if (Alignment == taCenter) x += (inner.Width() - c->TextWidth(line)) / 2;
      else if (Alignment == taRightJustify) x += inner.Width() - c->TextWidth(line);
      c->TextOut(x, y, line);
      y += th;
    }
  }
  c->Brush()->SetStyle(bsSolid);
  if (Focused() && !WordWrap && cp.Y < lines_->Count() + 1) {
    AnsiString cur = cp.Y < lines_->Count() ? lines_->Strings(cp.Y) : AnsiString();
    int x = inner.Left + c->TextWidth(cur.substr(0, static_cast<size_t>(cp.X)));
    int cy = inner.Top + (cp.Y - topLine_) * th;
    c->Pen()->SetColor(clWindowText);
    c->MoveTo(x, cy);
    c->LineTo(x, cy + th);
  }
}

// ---------------------------------------------------------------- scroll bar

TScrollBar::TScrollBar(TComponent* owner) : TWinControl(owner) {
  ControlStyle = csCaptureMouse | csClickEvents | csDoubleClicks;
  TabStop = true;
  SetColor(clScrollBar);
  SetBounds(0, 0, 121, 17);
}

void TScrollBar::SetKind(TScrollBarKind k) {
  if (k == kind_) return;
  kind_ = k;
  SetBounds(left_, top_, height_, width_);
}

void TScrollBar::SetPageSize(int v) {
  if (v < 0 || v > max_ - min_ + 1) throw EInvalidOperation("Eigenschaftswert der Bildlaufleiste ist außerhalb des gültigen Bereichs");
  pageSize_ = v;
  SetParams(position_, min_, max_);
}

void TScrollBar::SetParams(int position, int min, int max) {
  if (max < min) throw EInvalidOperation("Eigenschaftswert der Bildlaufleiste ist außerhalb des gültigen Bereichs");
  min_ = min;
  max_ = max;
  if (pageSize_ > max_ - min_ + 1) pageSize_ = max_ - min_ + 1;
  int p = std::clamp(position, min_, std::max(min_, MaxPos()));
  bool changed = p != position_;
  position_ = p;
  Invalidate();
  if (changed && OnChange) OnChange(this);
}

void TScrollBar::Scroll(int code, int thumbPos) {
  int pos = position_;
  switch (code) {
    case SB_LINEUP: pos -= SmallChange; break;
    case SB_LINEDOWN: pos += SmallChange; break;
    case SB_PAGEUP: pos -= LargeChange; break;
    case SB_PAGEDOWN: pos += LargeChange; break;
    case SB_THUMBPOSITION: case SB_THUMBTRACK: pos = thumbPos; break;
    case SB_TOP: pos = min_; break;
    case SB_BOTTOM: pos = max_; break;
    default: break;
  }
  pos = std::clamp(pos, min_, std::max(min_, MaxPos()));
  if (OnScroll) OnScroll(this, static_cast<TScrollCode>(code), pos);
  SetPosition(pos);
}

TRect TScrollBar::ThumbRect() const {
  int len = Length(), br = Breadth();
  int track = std::max(0, len - 2 * br);
  int range = max_ - min_ + 1;
  int thumb = pageSize_ > 0 ? std::max(8, track * pageSize_ / std::max(1, range)) : br;
  thumb = std::min(thumb, track);
  int span = std::max(1, MaxPos() - min_);
  int off = br + (track - thumb) * (position_ - min_) / span;
  return kind_ == sbHorizontal ? Rect(off, 0, off + thumb, height_) : Rect(0, off, width_, off + thumb);
}

void TScrollBar::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  TWinControl::MouseDown(b, s, x, y);
  if (b != mbLeft) return;
  if (CanFocus() && TabStop && !Focused()) SetFocus();
  int p = kind_ == sbHorizontal ? x : y, br = Breadth();
  TRect t = ThumbRect();
  int ts = kind_ == sbHorizontal ? t.Left : t.Top, te = kind_ == sbHorizontal ? t.Right : t.Bottom;
  if (p < br) Scroll(SB_LINEUP);
  else if (p >= Length() - br) Scroll(SB_LINEDOWN);
  else if (p < ts) Scroll(SB_PAGEUP);
  else if (p >= te) Scroll(SB_PAGEDOWN);
  else dragOffset_ = p - ts;
}

void TScrollBar::MouseMove(TShiftState s, int x, int y) {
  TWinControl::MouseMove(s, x, y);
  if (dragOffset_ < 0) return;
  int p = (kind_ == sbHorizontal ? x : y) - dragOffset_ - Breadth();
  TRect t = ThumbRect();
  int thumb = kind_ == sbHorizontal ? t.Width() : t.Height();
  int track = std::max(1, Length() - 2 * Breadth() - thumb);
  int pos = min_ + static_cast<int>((static_cast<long long>(p) * (MaxPos() - min_) + track / 2) / track);
  Scroll(SB_THUMBTRACK, pos);
}

void TScrollBar::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  if (b == mbLeft) {
    if (dragOffset_ >= 0) {
      dragOffset_ = -1;
      Scroll(SB_THUMBPOSITION, position_);
    }
    Scroll(SB_ENDSCROLL);
  }
  TWinControl::MouseUp(b, s, x, y);
}

void TScrollBar::KeyDown(uint16_t& key, TShiftState s) {
  TWinControl::KeyDown(key, s);
  bool h = kind_ == sbHorizontal;
  switch (key) {
    case VK_LEFT: if (h) Scroll(SB_LINEUP); break;
    case VK_UP: if (!h) Scroll(SB_LINEUP); break;
    case VK_RIGHT: if (h) Scroll(SB_LINEDOWN); break;
    case VK_DOWN: if (!h) Scroll(SB_LINEDOWN); break;
    case VK_PRIOR: Scroll(SB_PAGEUP); break;
    case VK_NEXT: Scroll(SB_PAGEDOWN); break;
    case VK_HOME: Scroll(SB_TOP); break;
    case VK_END: Scroll(SB_BOTTOM); break;
    default: return;
  }
  Scroll(SB_ENDSCROLL);
}

void TScrollBar::WndProc(TMessage& m) {
  if (m.Msg == WM_GETDLGCODE) {
    m.Result = DLGC_WANTARROWS;
    return;
  }
  TWinControl::WndProc(m);
}

void TScrollBar::PaintWindow(HDC dc) {
  TCanvas* c = DcOf(dc);
  if (!c) return;
  TRect r = ClientRect();
  c->Brush()->SetColor(clScrollBar);
  c->FillRect(r);
  int br = Breadth();
  TRect a1 = kind_ == sbHorizontal ? Rect(0, 0, br, height_) : Rect(0, 0, width_, br);
  TRect a2 = kind_ == sbHorizontal ? Rect(width_ - br, 0, width_, height_) : Rect(0, height_ - br, width_, height_);
  TRect th = ThumbRect();
  for (TRect q : {a1, a2, th}) {
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(q);
    Frame3D(*c, q, false);
  }
  // Arrows.
  c->Brush()->SetColor(IsEnabledInTree() ? clBtnText : clGrayText);
  c->Pen()->SetColor(IsEnabledInTree() ? clBtnText : clGrayText);
  auto arrow = [&](TRect q, int dir) {
    int cx = (q.Left + q.Right) / 2, cy = (q.Top + q.Bottom) / 2;
    std::vector<TPoint> p;
    switch (dir) {
      case 0: p = {{cx + 1, cy - 3}, {cx - 2, cy}, {cx + 1, cy + 3}}; break;
      case 1: p = {{cx - 1, cy - 3}, {cx + 2, cy}, {cx - 1, cy + 3}}; break;
      case 2: p = {{cx - 3, cy + 1}, {cx, cy - 2}, {cx + 3, cy + 1}}; break;
      default: p = {{cx - 3, cy - 1}, {cx, cy + 2}, {cx + 3, cy - 1}}; break;
    }
    c->Polygon(p);
  };
  arrow(a1, kind_ == sbHorizontal ? 0 : 2);
  arrow(a2, kind_ == sbHorizontal ? 1 : 3);
}
