/*
 * Wraps a plain multi-line edit in a framed control with an edit button, optional captions to its
 * left and above it, a red error frame for text shorter than a minimum, and ini handlers. Events
 * of the inner edit are forwarded as if the wrapper raised them, and KeyDown opens a larger editor
 * window on F4. The editor window, tEditmemo, holds its own wrapper plus buttons that insert dates
 * or a separator line. OpenEditor copies the text, length limit and caret into it, and copies the
 * text and caret back only when the window closes with Ok.
 */
#include "controls/tools_memo.h"
#include "controls/tool_ini_register.h"

#include <algorithm>

#include "controls/tool_button_.h"
#include "controls/tool_button_panel.h"
#include "controls/tool_start_bild.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/system/Process.h"
#include "services/Utili2_dates.h"
#include "services/tool_inifile_.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

namespace {

void RegisterMemoIni() {
  TIniControlIO io;
  io.NameFeld = [](TControl* c) { return static_cast<TMyMemo*>(c)->NameFeld; };
  io.Read = [](TIniFile2& ini, TControl* c, const AnsiString& section, const AnsiString& key) {
    static_cast<TMyMemo*>(c)->SetTextW(AnsiToWide(ini.ReadMemo(section, key, AnsiString())));
  };
  io.Write = [](TIniFile2& ini, TControl* c, const AnsiString& section, const AnsiString& key) {
    ini.WriteMemo(section, key, WideToAnsi(static_cast<TMyMemo*>(c)->GetTextW()));
  };
  RegisterIniControl("TMyMemo", io);
}

// The modifier mask: F4 must have none of these keys, and Ctrl+A must have exactly Ctrl.
constexpr TShiftState kShiftKeys = ssShift | ssCtrl | ssAlt;

}  // namespace

TMyMemo::TMyMemo(TComponent* owner) : tmycontrol(owner) {
  // The first control of its class registers its ini load and save.
  static const bool iniRegistered = (RegisterMemoIni(), true);
  (void)iniRegistered;
  borderStyle_ = bsSingle;
  Ctl3D = true;
  SetBounds(Left(), Top(), 300, 250);
  ownColor_ = clWhite;
  TabStop = false;
  DoubleBuffered = true;
  memo_ = new TMemo(this);
  memo_->SetParent(this);
  memo_->BorderStyle = bsNone;
  memo_->SetFont(*Font());
  memo_->OnChange = [this](TObject*) { InnerChanged(); };
  button_ = new Tmybtn(this);
  button_->SetParent(this);
  button_->SetImage(bi_edit);
  button_->SetFlat(true);
  button_->SetBounds(1, 0, 20, 20);
  button_->SetHint(TranslateText(W("Text im Extrafenster bearbeiten (oder Taste F4 drücken)")));
  button_->SetShowHint(true);
  button_->OnClick = [this](TObject*) { OpenEditor(); };
  // Above the inner memo; placing it on a paint changes no order and asks for no paint.
  button_->BringToFront();
  HandEventsToInner();
  PlaceInner();
}

TMyMemo::~TMyMemo() {
  // The change handler is detached before the children are destroyed, so no change event reaches a
  // wrapper that is being destroyed.
  if (memo_) memo_->OnChange = nullptr;
  // The labels have no owner and sit on the parent, so the wrapper frees them itself.
  delete labelLinks_;
  delete labelOben_;
}

void TMyMemo::HandEventsToInner() {
  // Each wrapper handler is looked up at call time, so handlers assigned later still fire, with
  // the wrapper as sender.
  memo_->OnClick = [this](TObject*) { if (OnClick) OnClick(this); };
  memo_->OnDblClick = [this](TObject*) { if (OnDblClick) OnDblClick(this); };
  memo_->OnEnter = [this](TObject*) { if (TControl::OnEnter) TControl::OnEnter(this); };
  memo_->OnExit = [this](TObject*) { if (TControl::OnExit) TControl::OnExit(this); };
  memo_->OnKeyPress = [this](TObject*, char& k) { if (OnKeyPress) OnKeyPress(this, k); };
  memo_->OnKeyUp = [this](TObject*, uint16_t& k, TShiftState s) { if (OnKeyUp) OnKeyUp(this, k, s); };
  // Key down always passes through KeyDown, so F4 and Ctrl+A work even without an OnKeyDown
  // handler.
  memo_->OnKeyDown = [this](TObject*, uint16_t& k, TShiftState s) { KeyDown(this, k, s); };
  memo_->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, b, s, x, y);
  };
  memo_->OnMouseMove = [this](TObject*, TShiftState s, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, s, x, y);
  };
  memo_->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, b, s, x, y);
  };
}

WideString TMyMemo::GetTextW() const { return AnsiToWide(memo_->Text()); }

void TMyMemo::SetTextW(const WideString& text) {
  HandEventsToInner();
  // Unchanged text is not set again, so it triggers no change event and no recheck.
  if (text != GetTextW()) {
    memo_->SetText(WideToAnsi(text));
    CheckMinLength();
  }
}

int TMyMemo::TextLength() const {
  const AnsiString t = memo_->Text();
  size_t n = t.size();
  while (n >= 2 && t[n - 2] == '\r' && t[n - 1] == '\n') n -= 2;
  return static_cast<int>(n);
}

bool TMyMemo::CheckMinLength() {
  // Marks an error when the text is shorter than FehlerMinLength; for example, a minimum of 5 with
  // 3 characters turns the frame red on the repaint.
  fehler_ = TextLength() < FehlerMinLength;
  Invalidate();
  return !fehler_;
}

void TMyMemo::InsertText(const WideString& text, bool focus) {
  // At the caret (at the very end that appends), as one step the user can undo.
  memo_->SetSelLength(0);
  memo_->ReplaceSelUndoable(WideToAnsi(text));
  if (focus && memo_->CanFocus()) memo_->SetFocus();
}

void TMyMemo::Clear() { memo_->Clear(); }

void TMyMemo::SetLines(const TStringList& lines) {
  memo_->Lines()->Assign(lines);
  CheckMinLength();
}

void TMyMemo::InnerChanged() {
  CheckMinLength();
  if (OnChange) OnChange(this);
}

bool TMyMemo::IsFocused() const { return memo_->Focused(); }

void TMyMemo::FocusEntered() {
  if (memo_->CanFocus()) memo_->SetFocus();
}

void TMyMemo::KeyDown(TObject* sender, uint16_t& key, TShiftState shift) {
  // Plain F4 opens the editor and the key goes no further, but only when the editor is allowed and
  // the control is enabled and writable.
  if (key == VK_F4 && (shift & kShiftKeys) == 0 && EditorAllowed && Enabled() && !memo_->ReadOnly) {
    OpenEditor();
    return;
  }
  // Ctrl+A selects everything, and the key still passes on to OnKeyDown.
  if (key == 'A' && (shift & kShiftKeys) == ssCtrl && Enabled()) memo_->SelectAll();
  if (OnKeyDown) OnKeyDown(sender, key, shift);
}

void TMyMemo::FontChanged() {
  if (!memo_) return;
  memo_->SetFont(*Font());
  // fontInc_ enlarges only the inner edit; for example, size 9 with an increase of 2 gives 11.
  if (fontInc_ != 0) memo_->Font()->SetSize(Font()->Size() + fontInc_);
}

void TMyMemo::WndProc(TMessage& m) {
  tmycontrol::WndProc(m);
  // The children got the plain font: the inner memo takes its enlargement back.
  if (m.Msg == CM_FONTCHANGED) FontChanged();
}

void TMyMemo::SetFontInc(int v) {
  fontInc_ = v;
  FontChanged();
}

void TMyMemo::SetEnabled(bool b) {
  tmycontrol::SetEnabled(b);
  memo_->SetEnabled(b);
  // A disabled edit gets a fixed light grey.
  memo_->SetColor(b ? Color() : RGB(240, 240, 240));
  // The edit button shows only when the control is enabled, writable and the editor is allowed.
  button_->SetVisible(b && !memo_->ReadOnly && EditorAllowed);
}

void TMyMemo::SetVisible(bool v) {
  tmycontrol::SetVisible(v);
  if (labelLinks_) labelLinks_->SetVisible(v);
  if (labelOben_) labelOben_->SetVisible(v);
}

void TMyMemo::SetReadOnly(bool b) {
  memo_->ReadOnly = b;
  button_->SetVisible(Enabled() && !b && EditorAllowed);
  Invalidate();
}

TLabel* TMyMemo::MakeLabel(TLabel*& slot, const WideString& text) {
  // An empty text removes the label.
  if (text.empty()) {
    delete slot;
    slot = nullptr;
    return nullptr;
  }
  if (!slot) {
    slot = new TLabel(nullptr);  // freed with the memo
    // Placed on the wrapper's parent, so the label can stand outside the wrapper's bounds.
    slot->SetParent(Parent());
  }
  slot->SetCaption(WideToAnsi(text));
  slot->SetFont(*Font());
  slot->SetVisible(Visible());
  return slot;
}

void TMyMemo::SetCapLinks(const WideString& text) {
  capLinks_ = text;
  MakeLabel(labelLinks_, text);
  // The label's right edge sits 4 pixels left of the memo; for example, a memo at 100 with a
  // 40-wide label puts the label at 56.
  if (labelLinks_) labelLinks_->SetLeft(Left() - labelLinks_->Width() - 4);
  PlaceLabels();
}

void TMyMemo::SetCapOben(const WideString& text) {
  capOben_ = text;
  MakeLabel(labelOben_, text);
  PlaceLabels();
}

void TMyMemo::PlaceLabels() {
  if (labelLinks_) {
    if (labelLinks_->Parent() != Parent()) labelLinks_->SetParent(Parent());
    labelLinks_->SetVisible(Visible());
    // Its left edge comes with the caption; the column alignment of the edit fields moves it.
    labelLinks_->SetTop(Top() + 2);
  }
  if (labelOben_) {
    if (labelOben_->Parent() != Parent()) labelOben_->SetParent(Parent());
    labelOben_->SetVisible(Visible());
    // The upper label keeps the memo's left edge, with its bottom 2 pixels above the memo.
    labelOben_->SetBounds(Left(), Top() - labelOben_->Height() - 2, labelOben_->Width(), labelOben_->Height());
  }
}

void TMyMemo::PlaceInner() {
  if (!memo_) return;
  // The inner edit is inset by the border width on each side, and its sizes never go negative.
  const int b = borderStyle_ != bsNone ? GetBorderWidth() : 0;
  const TRect inner{b, b, Width() - b, Height() - b};
  memo_->SetBounds(inner.Left, inner.Top, std::max(0, inner.Width()), std::max(0, inner.Height()));
  // The button is pinned to the bottom-left corner inside the border.
  button_->SetBounds(1, inner.Bottom - button_->Height(), button_->Width(), button_->Height());
  button_->SetVisible(EditorAllowed && Enabled() && !memo_->ReadOnly);
}

void TMyMemo::Resize() {
  tmycontrol::Resize();
  PlaceInner();
}

void TMyMemo::Paint() {
  tmycontrol::Paint();
  TCanvas* c = Canvas();
  DrawControlFrame(c, ClientRect(), false, false);
  // Placement is repeated on every paint, so it follows size and border changes.
  PlaceInner();
  // The fill color follows the focus and read-only state on every paint.
  memo_->SetColor(Enabled() ? CheckBoxFillColor(true, IsFocused(), memo_->ReadOnly) : RGB(240, 240, 240));
  if (borderStyle_ != bsNone) {
    const int d = GetBorderWidth() - 1;
    c->Pen()->SetStyle(psSolid);
    // The top and left edges are red on error while enabled; otherwise they use the frame color in
    // the modern style or the button shadow.
    c->Pen()->SetColor(fehler_ && Enabled() ? clRed : (Stil.Modern ? Stil.FrameColor : clBtnShadow));
    c->MoveTo(d, Height() - 1);
    c->LineTo(d, d);
    c->LineTo(Width() - 1, d);
  }
  PlaceLabels();
}

void TMyMemo::OpenEditor() {
  {
    // Scoped so the editor window is destroyed before the key forwarding is reset below.
    tEditmemo editor;
    TMyMemo* m = editor.Memo();
    m->SetTextW(GetTextW());
    m->SetMaxLength(MaxLength());
    m->SetSelStart(GetSelStart());
    // Ok copies the text and caret back; Cancel leaves the memo unchanged.
    if (editor.Execute()) {
      SetTextW(m->GetTextW());
      SetSelStart(m->GetSelStart());
    }
  }
  memo_->OnKeyDown = [this](TObject*, uint16_t& k, TShiftState s) { KeyDown(this, k, s); };
}

// ---------------------------------------------------------------- editor window

tEditmemo::tEditmemo() : form_(std::make_unique<TForm>(nullptr, 0)) {
  TForm* f = form_.get();
  f->SetCaption(WideToAnsi(TranslateText(W("Text bearbeiten"))));
  f->Constraints()->SetMinWidth(500);
  f->Constraints()->SetMinHeight(400);
  f->KeyPreview = true;
  if (auto icon = GetBildIcon(bi_edit)) f->Icon()->Assign(*icon);
  const int sw = Screen()->Width(), sh = Screen()->Height();
  // The width is the smallest of 800, the screen width minus 200 and two thirds of the screen
  // width; for example, a 1920 x 1080 screen gives 800 x 720.
  f->SetBounds(0, 0, std::min({800, sw - 200, sw / 3 * 2}), sh / 3 * 2);

  // The memo comes first: it takes the focus when the window opens.
  memo_ = new TMyMemo(f);
  memo_->SetParent(f);
  memo_->SetAlign(alClient);
  // No F4 editor inside the editor.
  memo_->EditorAllowed = false;
  memo_->SetScrollBars(ssVertical);
  memo_->Inner()->WantTabs = true;
  memo_->Inner()->WantReturns = true;
  memo_->SetTextW(WideString());
  memo_->SetReadOnly(false);
  // Called from the wrapper's KeyDown after its own keys, so Escape closes the window with Cancel
  // while Ctrl+A still works.
  memo_->OnKeyDown = [f](TObject*, uint16_t& k, TShiftState) {
    if (k == VK_ESCAPE) f->SetModalResult(mrCancel);
  };

  auto* bar = new TPanelBtn(f);
  bar->SetParent(f);
  auto* ok = new Tmybtn(f);
  ok->SetName("OkButton");
  ok->SetParent(bar);
  ok->SetBounds(8, 5, 100, ok->Height());
  ok->SetImage(bi_ok);
  ok->SetCaption(W("&Ok"));
  // Ok closes the modal window with mrOk, which Execute checks.
  ok->ModalResult = mrOk;
  auto* cancel = new TAbbruchbutton(f);
  cancel->SetName("CancelButton");
  cancel->SetParent(bar);
  cancel->SetBounds(200, 5, cancel->Width(), cancel->Height());

  auto* side = new TPanel(f);
  side->SetParent(f);
  side->SetAlign(alRight);
  side->SetWidth(210);
  side->SetBevelOuter(bvNone);
  auto* head = new TLabel(f);
  head->SetParent(side);
  // Word wrap on a label as wide as the buttons: the heading stays on its line above them.
  head->SetAutoSize(false);
  head->SetWordWrap(true);
  head->SetBounds(4, 10, 200, 17);
  head->SetCaption(WideToAnsi(TranslateText(W("Text einfügen:"))));

  // Each button inserts the text of the moment it is clicked.
  using Maker = WideString (*)();
  struct Insert { const char* name; Maker make; };
  // The lambdas capture nothing, so they convert to plain function pointers.
  const Insert inserts[] = {
      {"LangDatum", [] { return LongDateText(false, Now()); }},
      {"Datum", [] { return AnsiToWide(ShortDateText(false, Now())); }},
      {"DatumZeit", [] { return AnsiToWide(ShortDateText(false, Now()) + " " + ShortTimeText(false, Now())); }},
      {"Trennzeile", [] { return WideString(80, u'-') + u"\r\n"; }},
  };
  int top = 30, bottom = 30;
  for (const Insert& in : inserts) {
    auto* b = new Tmybtn(f);
    b->SetName(in.name);
    b->SetParent(side);
    b->SetAlignment(taLeftJustify);
    // Date buttons show a sample of the text they insert as their caption; the separator button
    // gets a fixed label.
    b->SetCaption(std::string(in.name) == "Trennzeile" ? W("Trennzeile einfügen") : in.make());
    b->SetBounds(4, top, 200, b->Height());
    Maker make = in.make;
    // make is copied into the handler because the table is local to the constructor.
    b->OnClick = [this, make](TObject*) { memo_->InsertText(make(), true); };
    // bottom tracks the lower edge of the last button, and the buttons are placed 30 pixels apart.
    bottom = top + b->Height();
    top += 30;
  }
  auto* hints = new TLabel(f);
  hints->SetParent(side);
  hints->SetWordWrap(true);
  hints->SetAutoSize(false);
  hints->SetBounds(4, bottom + 20, 200, 150);
  hints->SetCaption(WideToAnsi(TranslateText(
      W("Hinweise:\r\n\r\nMit Strg+Tab können Sie Tabulatoren im Text verwenden.\r\n\r\n"
        "Über die rechte Maustaste können Sie den Text kopieren und ausschneiden."))));
}

tEditmemo::~tEditmemo() = default;

bool tEditmemo::Execute() {
  ApplyFormStyle(form_.get());
  CenterForm(form_.get(), true);
  // Returns true only when the window closes with Ok.
  return form_->ShowModal() == mrOk;
}

void RegisterMemoIniHandlers() { RegisterMemoIni(); }
