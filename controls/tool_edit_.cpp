/*
 * Implements TEdit2, a one-line text field that paints itself. It keeps the text, the caret and a
 * selection anchor (-1 for no selection) as plain members, and turns keys, mouse actions and
 * clipboard commands into edits of that text. Edits end in Changed, which runs Normalize and
 * Validate and raises OnChange unless the field is loading or quietChange_ is above zero. An
 * optional image button runs OnButtonClick or the type's own ButtonClick. Up to three caption
 * labels stand on the field's parent, and Paint ends by placing them. AlignCaptions lines up the
 * kLinks captions of all fields, memos and aligned labels that share one left column.
 */
#include "controls/tool_edit_.h"
#include "controls/tool_ini_register.h"

#include <algorithm>

#include "controls/tool_button_.h"
#include "controls/tool_menu_.h"
#include "controls/tool_start_bild.h"
#include "controls/tools_label.h"
#include "controls/tools_memo.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/text/Locale.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_files.h"
#include "services/Utili2_start.h"
#include "services/Utili2_text.h"
#include "services/tools_lists.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

// One hook shared by every TEdit2; nothing in this file calls it.
std::function<bool(TEdit2* field, TDateTime& date)> TEdit2::DatePickerProc;

namespace {

// Width of the image button while an image is set; with no image the button is hidden and has
// width 0.
constexpr int kButtonWidth = 19;
// Caption indexes: the order must match LabelSlot, SetCaptionText's string choice and its contexts
// array.
enum { kLinks, kOben, kRechts };

// Expects lo <= hi, which holds here because the upper bound is always a text length. An index of
// -1 becomes 0, and 9 in a 5-character text becomes 5.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// Widest caption part when the text breaks into two lines at one blank.
int TwoLineWidth(TCanvas* c, const WideString& text) {
  // Starts from the unbroken width so that a text without blanks keeps its full width. For "ab
  // cdef" the result is the width of "cdef" when that is smaller than the width of the whole text.
  int best = CanvasTextWidthW(c, text);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u' ') continue;
    int w = std::max(CanvasTextWidthW(c, text.substr(0, i)), CanvasTextWidthW(c, text.substr(i + 1)));
    best = std::min(best, w);
  }
  return best;
}

// Group boxes and panels that AlignCaptions looks through: their children are placed relative to
// the container, so their offsets are added.
bool IsCaptionContainer(TControl* c) {
  return InheritsFromName(c, "TMyGroupBox") || c->IsExactly<TPanel>() || InheritsFromName(c, "TMyPanel");
}

}  // namespace

// ---------------------------------------------------------------- construction

TEdit2::TEdit2(TComponent* owner) : tmycontrol(owner) {
  // The first field registers the ini load and save by type and the caption style hook.
  static const bool registered = (RegisterEditIniHandlers(), true);
  (void)registered;
  // The button starts hidden with width 0, so GetTextRect gives the whole content width until
  // SetImage shows it.
  TextField = true;
  ownColor_ = clWhite;
  SetBounds(Left(), Top(), 80, 20);
  borderStyle_ = bsSingle;
  Ctl3D = true;
  autosize_ = true;
  ControlStyle |= csOpaque;
  SetCursor(crIBeam);
  button_ = new Tmybtn(this);
  button_->SetParent(this);
  button_->SetFocusBtn(false);
  button_->TabStop = false;
  button_->SetAutosize(false);
  button_->SetWidth(0);
  // A button click takes the same path as F4 and Down in KeyDown.
  button_->OnClick = [this](TObject*) { RunButton(); };
  button_->SetVisible(false);
  button_->SetEnabled(true);
}

// The caption labels are owned by the field but parented to its parent, so they are deleted here
// explicitly. Notification has already nulled any that were freed elsewhere.
TEdit2::~TEdit2() {
  delete lblLinks_;
  delete lblOben_;
  delete lblRechts_;
  delete textMenu_;
  textMenu_ = nullptr;
  delete button_;
  button_ = nullptr;
  delete caretTimer_;
  caretTimer_ = nullptr;
}

// Clears the pointers of owned helpers that are being freed, so the destructor and later calls do
// not touch them again.
void TEdit2::Notification(TComponent* comp, TOperation op) {
  tmycontrol::Notification(comp, op);
  if (op != opRemove) return;
  if (comp == lblLinks_) lblLinks_ = nullptr;
  if (comp == lblOben_) lblOben_ = nullptr;
  if (comp == lblRechts_) lblRechts_ = nullptr;
  if (comp == textMenu_) textMenu_ = nullptr;
  if (comp == caretTimer_) caretTimer_ = nullptr;
}

// While the form is streaming in, Changed and InsertText do not raise OnChange.
bool TEdit2::BeingRead() const { return HasState(csReading) || HasState(csLoading); }

// ---------------------------------------------------------------- text and caret

WideString TEdit2::Text() { return TypeText(TrimW(text_)); }

// Changed runs before the caret is reset, so Normalize and the OnChange handler still see the old
// caret; afterwards the caret always ends at 0.
void TEdit2::SetText(const WideString& text) {
  text_ = PrepareText(text);
  anchor_ = -1;
  Changed();
  caret_ = 0;
  Invalidate();
}

// Counts Text(), the trimmed and typed value, not the raw text_ that holds the caret and selection
// indexes.
int TEdit2::TextLength() { return static_cast<int>(Text().size()); }

// The position is clamped to the raw text, so 99 in "abc" puts the caret at 3.
void TEdit2::SetCursorPos(int n) {
  caret_ = Clamp(n, 0, static_cast<int>(text_.size()));
  Invalidate();
}

void TEdit2::SelectAll() {
  anchor_ = 0;
  caret_ = static_cast<int>(text_.size());
  Invalidate();
}

// Selects n characters to the right of the caret; n <= 0 only drops the selection.
void TEdit2::SelectFromCursor(int n) {
  if (n > 0) {
    anchor_ = caret_;
    caret_ = std::min(TextLength(), caret_ + n);
  } else {
    anchor_ = -1;
  }
  Invalidate();
}

// Both ends are clamped first, so a stale anchor past a shortened text still gives a length within
// the text.
int TEdit2::SelectionLength() const {
  if (anchor_ < 0) return 0;
  const int n = static_cast<int>(text_.size());
  return std::abs(Clamp(anchor_, 0, n) - Clamp(caret_, 0, n));
}

int TEdit2::SelectionStart() const {
  const int n = static_cast<int>(text_.size());
  return anchor_ < 0 ? Clamp(caret_, 0, n) : std::min(Clamp(anchor_, 0, n), Clamp(caret_, 0, n));
}

WideString TEdit2::SelectedText() const {
  return text_.substr(static_cast<size_t>(SelectionStart()), static_cast<size_t>(SelectionLength()));
}

// Works on the caller's copies. With anchor 5 and caret 2 it erases [2,5), puts the caret at 2 and
// sets the anchor to -1. With no selection (anchor < 0) nothing changes.
void TEdit2::DeleteSelection(WideString& w, int& c, int& a) {
  if (a < 0) return;
  const int n = static_cast<int>(w.size());
  int s = std::min(Clamp(a, 0, n), Clamp(c, 0, n)), e = std::max(Clamp(a, 0, n), Clamp(c, 0, n));
  w.erase(static_cast<size_t>(s), static_cast<size_t>(e - s));
  c = s;
  a = -1;
}

void TEdit2::Clear() {
  // Date and time fields are empty when they show their input mask, so clearing restores the mask
  // instead of an empty string.
  WideString empty = typ_ == na_datum ? WideString(u"__.__.____") : typ_ == na_zeit ? WideString(u"__:__") : WideString();
  // Calls SetText only on a real change, so clearing an already empty field raises no OnChange and
  // keeps the caret.
  if (text_ != empty) SetText(empty);
}

// Only the first line of the inserted text is kept, and characters below 32 (tab included) are
// dropped. "12\r\n34" inserts "12".
void TEdit2::InsertText(const WideString& text) {
  if (readOnly_) return;
  WideString t = text;
  size_t cr = t.find(u'\r');
  if (cr != WideString::npos) t.erase(cr);
  // A lone line feed ends the first line as well.
  size_t lf = t.find(u'\n');
  // The line feed is searched again after the CR cut, so "a\nb" also becomes "a".
  if (lf != WideString::npos) t.erase(lf);
  t.erase(std::remove_if(t.begin(), t.end(), [](char16_t ch) { return ch < 32; }), t.end());
  // The typographic minus is a minus.
  if (typ_ == na_zahl) std::replace(t.begin(), t.end(), u'\u2212', u'-');
  // Nothing left to insert: the text, caret and selection stay as they are.
  if (t.empty()) return;
  // One paste is one change: OnChange once, after the whole paste.
  const WideString before = text_;
  // SetText and Changed below see quietChange_ > 0 and do not raise OnChange. The single call
  // after the decrement compares against the text from before the paste.
  ++quietChange_;
  if (HasCharacterRule()) {
    WideString value;
    bool refused = false;
    // PastedValue decides whether the whole text becomes the new value. If it does not, the text
    // goes in piece by piece through PasteFragment; if it refuses the text, the field keeps its
    // text and beeps.
    if (!PastedValue(t, value, refused)) {
      PasteFragment(t);
    } else if (refused) {
      ShortBeep();
    } else {
      SetText(value);
      anchor_ = -1;
      caret_ = static_cast<int>(text_.size());
    }
  } else {
    // The edit is done on copies, so SetText receives the final text in one step.
    WideString w = text_;
    int c = caret_, a = anchor_;
    DeleteSelection(w, c, a);
    w.insert(static_cast<size_t>(c), t);
    const int to = c + static_cast<int>(t.size());
    SetText(w);
    anchor_ = -1;
    // The caret goes after the inserted text, clamped because Normalize inside SetText may have
    // shortened it.
    caret_ = Clamp(to, 0, static_cast<int>(text_.size()));
    Changed();
  }
  --quietChange_;
  // OnChange fires once per paste and only when the paste changed the text.
  if (text_ != before && !BeingRead() && OnChange) OnChange(this);
  caretVisible_ = true;
  Invalidate();
}

void TEdit2::PasteFromClipboard() {
  // A number reads the wide text: its typographic minus has no 8-bit form.
  InsertText(typ_ == na_zahl ? Clipboard()->AsWideText() : ClipboardGetTextW());
}

void TEdit2::CopyToClipboard() {
  // A password field never puts its text on the clipboard.
  if (SelectionLength() > 0 && typ_ != na_passwort) ClipboardSetTextW(SelectedText());
}

void TEdit2::CutToClipboard() {
  if (typ_ == na_passwort || SelectionLength() == 0) return;
  ClipboardSetTextW(SelectedText());
  // A read-only field still copies the selection but keeps its text.
  if (readOnly_) return;
  int c = caret_, a = anchor_;
  DeleteSelection(text_, c, a);
  caret_ = c;
  anchor_ = -1;
  Changed();
  Invalidate();
}

void TEdit2::Changed() {
  // The lastText_ guard makes repeated calls with unchanged text do nothing, which is also what
  // ends the recursion below.
  if (text_ == lastText_) return;
  lastText_ = text_;
  // The kRechts caption shows the weekday of the current date whenever the text changes.
  if (CapRechtsDatum) SetCapRechts(WeekdayText(false, GetDateTime()));
  if (!normalizing_) {
    Normalize();
    if (text_ != lastText_) {
      // The inner call stores the normalized text and raises the event. The recursion ends once
      // Normalize leaves the text as it is.
      Changed();  // the cleaned text is the change that counts
      return;
    }
  }
  Validate();
  if (!BeingRead() && quietChange_ == 0 && OnChange) OnChange(this);
}

WideString TEdit2::CaptionedText(const WideString& separator, bool withRight) {
  WideString r;
  // The kLinks caption is added only when both the caption and the separator are set.
  // CaptionedText(": ", true) gives "Name: value unit".
  if (!capLinks_.empty() && !separator.empty()) r = capLinks_ + separator;
  r += Text();
  if (withRight && !capRechts_.empty()) r += u" " + capRechts_;
  return r;
}

// ---------------------------------------------------------------- appearance

void TEdit2::SetAlignment(TAlignment a) {
  alignment_ = a;
  Invalidate();
}

void TEdit2::SetImage(tbild b) {
  image_ = b;
  button_->SetImage(b);
  // bi_none hides the button and gives it width 0, so the text uses the freed space.
  const bool shown = b != bi_none;
  button_->SetMargin(5);
  button_->SetVisible(shown);
  button_->SetWidth(shown ? kButtonWidth : 0);
  Invalidate();
}

bool TEdit2::ButtonEnabled() const { return button_->Enabled(); }
void TEdit2::SetButtonEnabled(bool on) { button_->SetEnabled(on); }

void TEdit2::SetHintButton(const WideString& text) {
  hintButton_ = text;
  button_->SetHint(text);
}

void TEdit2::SetCaptionColor(TColor c) {
  if (c == captionColor_) return;
  captionColor_ = c;
  // A colour of -1 means the labels follow the field's own font colour.
  TColor fc = c == -1 ? Font()->Color() : c;
  for (TLabel* l : {lblLinks_, lblOben_, lblRechts_})
    if (l) l->Font()->SetColor(fc);
}

// Returns a reference, so SetCaptionText can create or clear the label in its member.
TLabel*& TEdit2::LabelSlot(int which) {
  return which == kLinks ? lblLinks_ : which == kOben ? lblOben_ : lblRechts_;
}

// The same text returns early, so setting the same caption again neither rebuilds nor repositions
// the label.
void TEdit2::SetCaptionText(int which, const WideString& text) {
  WideString& store = which == kLinks ? capLinks_ : which == kOben ? capOben_ : capRechts_;
  if (store == text) return;
  store = text;
  TLabel*& l = LabelSlot(which);
  // An empty text deletes the label, and the caption then takes no space.
  if (text.empty()) {
    delete l;
    l = nullptr;
  } else {
    if (!l) {
      l = new TLabel(this);
      // The label stands on the field's parent so that it can sit outside the field. Its
      // coordinates are therefore in the parent's space, like Left() and Top().
      l->SetParent(Parent());
      l->SetShowAccelChar(false);
      l->SetTransparent(true);
    }
    static const char* const contexts[] = {"caplinks", "capoben", "caprechts"};
    // Each caption slot is translated under its own context name, and the result is turned into
    // 8-bit text for the label.
    l->SetCaption(WideToAnsi(TranslateText(text, contexts[which], this)));
    l->SetFont(*Font());
    if (captionColor_ != -1) l->Font()->SetColor(captionColor_);
    l->SetVisible(Visible());
    if (which == kLinks) {
      l->SetWordWrap(captionWrap_);
      l->SetTop(Top());
      // The first placement puts the label just left of the field, never past the parent's left
      // edge. AlignCaptions can move it later.
      l->SetLeft(std::max(0, Left() - l->Width()));
    } else if (which == kOben) {
      l->SetLeft(Left());
      // The kOben label sits 2 pixels above the field.
      l->SetTop(Top() - 2 - l->Height());
    } else {
      l->SetLeft(GetRight() + 3);
      l->SetTop(Top());
    }
  }
  // The next Paint realigns the captions of the whole column.
  captionsAligned_ = false;
  Invalidate();
}

void TEdit2::SetCapLinks(const WideString& text) { SetCaptionText(kLinks, text); }
void TEdit2::SetCapOben(const WideString& text) { SetCaptionText(kOben, text); }
void TEdit2::SetCapRechts(const WideString& text) { SetCaptionText(kRechts, text); }

void TEdit2::SetCaptionWrap(bool on) {
  captionWrap_ = on;
  if (lblLinks_) lblLinks_->SetWordWrap(on);
  captionsAligned_ = false;
  Invalidate();
}

void TEdit2::SetFehler(bool on) {
  fehler_ = on;
  Invalidate();
}

// A message in checkText_ takes precedence over the fixed fehlertext_.
WideString TEdit2::Fehlertext() const { return checkText_.empty() ? fehlertext_ : checkText_; }

void TEdit2::SetFehlertext(const WideString& text) {
  if (text == fehlertext_) return;
  fehlertext_ = text;
  Validate();
}

void TEdit2::SetColor(TColor c) {
  if (c == ownColor_) return;
  ownColor_ = c;
  // During Paint, OnSetColor may call SetColor, and then no new repaint is queued.
  if (!painting_) Invalidate();
}

void TEdit2::SetOnDrawItem(tEditDrawItemEvent e) {
  OnDrawItem = std::move(e);
  // A field is a tab stop only when it draws its items or is read-only.
  TabStop = static_cast<bool>(OnDrawItem) || readOnly_;
}

void TEdit2::SetEnabled(bool e) {
  // Leaving out the unchanged case avoids a new Validate and repaint.
  if (e == Enabled()) return;
  tmycontrol::SetEnabled(e);
  Validate();
  Invalidate();
}

void TEdit2::SetVisible(bool v) {
  tmycontrol::SetVisible(v);
  for (TLabel* l : {lblLinks_, lblOben_, lblRechts_})
    if (l) l->SetVisible(v);
}

void TEdit2::GetTextRect(TRect& r) {
  GetContentRect(r);
  // The visible image button is cut off the right side, so text, caret hits and selections never
  // run under it.
  if (button_ && button_->Visible()) r.Right -= button_->Width();
}

// ---------------------------------------------------------------- focus and caret

void TEdit2::FocusEntered() {
  // Each focus gets a fresh timer, because FocusLeft deletes it.
  caretVisible_ = true;
  if (!caretTimer_) {
    caretTimer_ = new TmyTimer(this);
    caretTimer_->SetName(Name() + "_timer");
  }
  // The blink interval is at least 100 ms, whatever the system rate.
  caretTimer_->SetInterval(static_cast<unsigned>(std::max(100, ProgrammInfo.CursorBlinkRate)));
  caretTimer_->OnTimer = [this](TObject*) { CaretBlink(); };
  caretTimer_->SetEnabled(true);
  if (AutoSelect) SelectAll();
  FocusEnterFormat();
  Invalidate();
}

void TEdit2::CaretBlink() {
  // Each timer tick toggles the caret. Typing and caret moves set caretVisible_ back to true, so
  // the caret shows at once.
  Invalidate();
  caretVisible_ = !caretVisible_;
}

void TEdit2::FocusLeft() {
  // The timer is stopped and its member is cleared before the delete, so the next FocusEntered
  // builds a new one.
  if (caretTimer_) {
    caretTimer_->SetEnabled(false);
    TmyTimer* t = caretTimer_;
    caretTimer_ = nullptr;
    delete t;
  }
  anchor_ = -1;
  selecting_ = false;
  ExitCheck();
  Invalidate();
}

// ---------------------------------------------------------------- keys

void TEdit2::CaretMove(int to, TShiftState shift) {
  // Shift extends the selection from an anchor that already exists, or else from where the caret
  // stood; any other move drops the selection.
  if (shift & ssShift) {
    if (anchor_ < 0) anchor_ = caret_;
  } else {
    anchor_ = -1;
  }
  caret_ = Clamp(to, 0, static_cast<int>(text_.size()));
  caretVisible_ = true;
  Invalidate();
}

// The image button, by click or by F4/Down: the caller's handler, else the type's own action.
void TEdit2::RunButton() {
  if (OnButtonClick) OnButtonClick(this);
  else ButtonClick();
}

void TEdit2::KeyDown(TObject* sender, uint16_t& key, TShiftState shift) {
  const TShiftState mods = shift & (ssShift | ssCtrl | ssAlt);
  // F4 without modifiers, or Down with any modifiers, runs the button, but only when an image is
  // shown and the button is enabled. The key then goes no further.
  if (((key == VK_F4 && mods == 0) || key == VK_DOWN) && image_ != bi_none && button_->Enabled()) {
    RunButton();
    return;
  }
  const int n = static_cast<int>(text_.size());
  const bool ctrl = shift & ssCtrl, shiftDown = shift & ssShift;
  const WideString& s = text_;
  switch (key) {
    case VK_END:
      CaretMove(n, shift);
      break;
    case VK_HOME:
      CaretMove(0, shift);
      break;
    case VK_LEFT: {
      int c = Clamp(caret_, 0, n);
      if (c > 0) {
        // Ctrl+Left skips the blanks before the caret, then the word before them. From the end of
        // "ab cd" it lands at 3.
        if (ctrl) {
          while (c > 0 && s[static_cast<size_t>(c - 1)] == u' ') --c;
          while (c > 0 && s[static_cast<size_t>(c - 1)] != u' ') --c;
        } else {
          --c;
        }
      }
      CaretMove(c, shift);
      break;
    }
    case VK_RIGHT: {
      int c = Clamp(caret_, 0, n);
      if (c < n) {
        if (ctrl) {
          // Ctrl+Right goes past the current word to the start of the next one. In "ab cd ef",
          // from 0 it stops at 3. The last loop stops one short of the end, so trailing blanks are
          // not all skipped.
          c = std::min(c + 1, n);
          while (c < n && s[static_cast<size_t>(c)] == u' ') ++c;
          while (c < n && s[static_cast<size_t>(c - 1)] != u' ') ++c;
          while (c < n - 1 && s[static_cast<size_t>(c)] == u' ') ++c;
        } else {
          ++c;
        }
      }
      CaretMove(c, shift);
      break;
    }
    case VK_INSERT:
      if (ctrl) CopyToClipboard();
      else if (shiftDown) PasteFromClipboard();
      break;
    case VK_DELETE:
      if (shiftDown) {
        CutToClipboard();
      } else if (!readOnly_) {
        if (SelectionLength() > 0) {
          int c = caret_, a = anchor_;
          DeleteSelection(text_, c, a);
          caret_ = c;
          anchor_ = -1;
        } else {
          anchor_ = -1;
          int c = Clamp(caret_, 0, n);
          const char16_t ds = static_cast<unsigned char>(FormatSettings.DecimalSeparator);
          // Delete on the decimal separator of a number with decimals removes the digit before it,
          // so the separator stays. In "12,50" with the caret at 2 the text becomes "1,50" with
          // the caret at 1; at position 0 nothing is removed.
          if (typ_ == na_zahl && stellen_ > 0 && c < n && s[static_cast<size_t>(c)] == ds) {
            if (c > 0) {
              text_.erase(static_cast<size_t>(c - 1), 1);
              caret_ = c - 1;
            }
          } else if (c < n) {
            text_.erase(static_cast<size_t>(c), 1);
          }
        }
        // Changed is called even when nothing was removed; its lastText_ guard keeps that quiet.
        Changed();
        caretVisible_ = true;
        Invalidate();
      }
      break;
    case 'A':
      if (ctrl) {
        SelectAll();
        key = 0;  // no character follows
      }
      break;
    case 'D':
      if (ctrl) CopyToClipboard();
      break;
    case 'V':
      if (ctrl) PasteFromClipboard();
      break;
    case 'X':
      if (ctrl) CutToClipboard();
      break;
    default:
      break;
  }
  // The base class still sees every key except F4 and Down used for the button.
  tmycontrol::KeyDown(sender, key, shift);
}

void TEdit2::KeyPress(TObject* sender, char& key) {
  if (tmycontrol::OnKeyPress) tmycontrol::OnKeyPress(sender, key);
  // Escape is swallowed here after the caller's OnKeyPress has seen it.
  if (key == 27) key = 0;
  if (key == 0) return;
  // Enter moves the focus on and inserts nothing.
  if (key == 13) {
    FocusNeighbour(true);
    return;
  }
  if (readOnly_) return;
  TypeCharacter(key);
  tmycontrol::KeyPress(sender, key);
  caretVisible_ = true;
  Invalidate();
}

// TypeKeyPress gets copies of the text, caret and anchor, and may change them and the key. A key
// returned as 1 throws the copies away, and the field keeps its text, caret and selection.
void TEdit2::TypeCharacter(char& key) {
  WideString w = text_;
  int c = Clamp(caret_, 0, static_cast<int>(w.size())), a = anchor_;
  const bool taken = TypeKeyPress(key, w, c, a);
  if (key != 1) {
    text_ = w;
    caret_ = Clamp(c, 0, static_cast<int>(text_.size()));
    anchor_ = a;
  }
  if (!taken) {
    const unsigned char uc = static_cast<unsigned char>(key);
    // Only printable 8-bit characters are inserted; they replace the selection and are converted
    // through AnsiToWide.
    if (uc > 31) {
      int cc = caret_, aa = anchor_;
      DeleteSelection(text_, cc, aa);
      WideString ch = AnsiToWide(AnsiString(1, key));
      text_.insert(static_cast<size_t>(cc), ch);
      caret_ = cc + 1;
      anchor_ = -1;
      // A number typed above MaxWert is set to MaxWert, with the caret at the end. MaxWert <= 0
      // sets no limit.
      if (typ_ == na_zahl && MaxWert > 0 && valr() > MaxWert) {
        Setvalr(MaxWert);
        caret_ = static_cast<int>(text_.size());
      }
    } else if (key != 0 && key != 1) {
      anchor_ = -1;
    }
  }
  // na_textklein lowercases the whole text after each key, not only the typed character.
  if (typ_ == na_textklein) text_ = LowerW(text_);
  if (key == 27) key = 0;
  Changed();
}

// ---------------------------------------------------------------- mouse

void TEdit2::MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
  // DblClick sets this flag, so the mouse down that follows a double click does not replace its
  // select-all or bool toggle with a caret placement.
  if (skipMouseDown_) {
    skipMouseDown_ = false;
    return;
  }
  tmycontrol::MouseDown(sender, button, shift, x, y);
  if (button == mbLeft) {
    selecting_ = false;
    TRect r;
    GetTextRect(r);
    // Only clicks inside the text area start a selection; clicks on the button area do not.
    if (x >= r.Left && x < r.Right) {
      selecting_ = true;
      anchor_ = -1;
      const bool masked = (typ_ == na_jahr || typ_ == na_datum || typ_ == na_zeit) &&
                          text_.find(u'_') != WideString::npos;
      // A date, time or year that still shows mask underscores puts the caret at 0 for typing,
      // whatever the click position.
      caret_ = masked ? 0 : PosFromX(x);
      caretVisible_ = true;
      Invalidate();
    }
  } else if (button == mbRight) {
    ShowTextMenu(x, y);
  }
}

void TEdit2::MouseMove(TObject* sender, TShiftState shift, int x, int y) {
  tmycontrol::MouseMove(sender, shift, x, y);
  if (!selecting_) return;
  // If the focus is lost during a drag, the selection stops extending.
  if (!IsFocused()) {
    selecting_ = false;
    return;
  }
  int p = PosFromX(x);
  if (p != caret_) {
    // The first move sets the anchor where the mouse went down.
    if (anchor_ < 0) anchor_ = caret_;
    caret_ = p;
    Invalidate();
  }
}

void TEdit2::MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
  tmycontrol::MouseUp(sender, button, shift, x, y);
  selecting_ = false;
}

void TEdit2::DblClick(TObject* sender) {
  if (typ_ == na_bool) {
    // A bool field toggles on a double click instead of selecting.
    if (!readOnly_) SetBool(!GetBool());
  } else {
    SelectAll();
  }
  skipMouseDown_ = true;
  tmycontrol::DblClick(sender);
}

int TEdit2::TextWidthOf(const WideString& s) {
  Canvas()->SetFont(*Font());
  // Password text is measured as one "A" width per character, matching the dots that Paint draws.
  if (typ_ == na_passwort) return static_cast<int>(s.size()) * CanvasTextWidthW(Canvas(), u"A");
  // The text is measured and drawn as it is held: a name without a 1252 form shows its characters.
  return Canvas()->TextWidthW(s);
}

int TEdit2::TextOriginX(int rectWidth) {
  const int tw = TextWidthOf(text_);
  // Text wider than the area is shifted left by scroll_, which Paint keeps around the caret.
  if (tw > rectWidth) return -scroll_;
  // For empty text the origin is 1 for left alignment, the area width minus 1 for right alignment,
  // and 0 when centred.
  if (text_.empty()) return alignment_ == taLeftJustify ? 1 : alignment_ == taRightJustify ? rectWidth - 1 : 0;
  switch (alignment_) {
    case taCenter:
      return (rectWidth - tw) / 2;
    case taRightJustify:
      return rectWidth - tw - 1;
    default:
      return 1;
  }
}

int TEdit2::PosFromX(int x) {
  TRect r;
  GetTextRect(r);
  const int origin = r.Left + TextOriginX(r.Width());
  // A click left of the text puts the caret at 0.
  if (x < origin) return 0;
  // The first prefix that reaches x, by bisection over the (growing) prefix widths.
  int lo = 1, hi = static_cast<int>(text_.size()) + 1;
  // Finds the smallest prefix length whose right edge reaches x, so the caret goes before that
  // character. For "abc" at 5 px each and x = 7 this gives 1; past the end it gives the text
  // length.
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (origin + TextWidthOf(text_.substr(0, static_cast<size_t>(mid))) >= x) hi = mid;
    else lo = mid + 1;
  }
  return lo - 1;
}

// ---------------------------------------------------------------- text menu

void TEdit2::WndProc(TMessage& m) {
  // The menu key and Shift+F10 open the text menu a right click opens.
  if (m.Msg == WM_CONTEXTMENU && LoWordSigned(m.LParam) == -1 && HiWordSigned(m.LParam) == -1) {
    // The keyboard menu opens at the caret and under the field, not at the mouse.
    const TPoint p = CaretMenuPoint();
    ShowTextMenu(p.X, p.Y);
    m.Result = 1;
    return;
  }
  tmycontrol::WndProc(m);
}

TPoint TEdit2::CaretMenuPoint() {
  TRect r;
  GetTextRect(r);
  const int c = std::clamp(caret_, 0, static_cast<int>(text_.size()));
  const int x = r.Left + TextOriginX(r.Width()) + TextWidthOf(text_.substr(0, static_cast<size_t>(c)));
  // The caret x is clamped into the text area, so the menu never opens beyond the field's edges. A
  // y of Height() puts it below the field.
  return TPoint{std::clamp(x, r.Left, std::max(r.Left, r.Right - 1)), Height()};
}

void TEdit2::ShowTextMenu(int x, int y) {
  // The menu is built once. Its item order (title, select all, copy, cut, separator, paste, clear)
  // is what the index numbers below depend on.
  if (!textMenu_) {
    auto* menu = new TmyPopupMenu(this);
    textMenu_ = menu;
    textMenu_->Images = Stil.Images;
    auto add = [menu](const WideString& caption, TShortCut sc, tbild image, std::function<void()> act) {
      TmyMenuItem* item = menu->AddItem(caption, image);
      item->ShortCut = sc;
      if (act) item->OnClick = [act](TObject*) { act(); };
      return item;
    };
    add(W("Text-Menü"), scNone, bi_none, nullptr)->SetTitel(true);
    add(W("Alles markieren"), ShortCut('A', ssCtrl), bi_none, [this] { SelectAll(); });
    add(W("kopieren"), ShortCut(VK_INSERT, ssCtrl), bi_copy, [this] { CopyToClipboard(); });
    add(W("ausschneiden"), ShortCut(VK_DELETE, ssShift), bi_cut, [this] { CutToClipboard(); });
    add(u"-", scNone, bi_none, nullptr);
    add(W("einfügen"), ShortCut(VK_INSERT, ssShift), bi_paste, [this] { PasteFromClipboard(); });
    add(W("leeren"), scNone, bi_none, [this] {
      if (!readOnly_) Clear();
    });
  }
  TMenuItem* items = textMenu_->Items();
  const bool sel = SelectionLength() > 0;
  // Select all is offered while the selection is not yet the whole text.
  items->Items(1)->Enabled = SelectionLength() != TextLength();
  items->Items(2)->Enabled = sel;
  items->Items(3)->Enabled = sel && !readOnly_;
  // Paste and clear are off in read-only fields; copy still works there.
  items->Items(5)->Enabled = !readOnly_;
  items->Items(6)->Enabled = !readOnly_;
  TPoint p = ClientToScreen(TPoint{x, y});
  textMenu_->Popup(p.X, p.Y);
}

// ---------------------------------------------------------------- painting

void TEdit2::Paint() {
  tmycontrol::Paint();
  // The Done guard clears painting_ on every exit from Paint, so SetColor repaints again
  // afterwards.
  painting_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{painting_};
  // The first paint runs Validate once.
  if (firstPaint_) {
    firstPaint_ = false;
    Validate();
  }
  TCanvas* cv = Canvas();
  cv->SetFont(*Font());
  cv->Font()->SetColor(clBlack);
  const bool enabled = Enabled();
  const bool focused = IsFocused();
  TColor fill = !enabled ? Stil.EditDisabledColor
                : focused ? Stil.EditFocusColor
                : readOnly_ ? Stil.EditReadOnlyColor
                            : Stil.EditColor;
  // The fill comes from the style each time: disabled, then focused, then read-only, then normal.
  // OnSetColor may change it afterwards through SetColor.
  ownColor_ = fill;
  if (OnSetColor) OnSetColor(this);
  // The height follows the font before anything is drawn, so the first paint already shows the text.
  if (AutoSize) {
    // The height follows the font, with a minimum of 10 or 16. A 13-pixel text gives max(16, 15) =
    // 16, plus 4 for a single border, so 20.
    int want = std::max(Stil.SmallFonts ? 10 : 16, cv->TextHeightW(W("Äy_")) + 2);
    if (borderStyle_ == bsSingle) want += 4;
    if (want != Height()) {
      SetHeight(want);
      Invalidate();
    }
  }
  const int w = Width(), h = Height();
  cv->Brush()->SetStyle(bsSolid);
  cv->Brush()->SetColor(ownColor_);
  cv->FillRect(Rect(0, 0, w, h));
  TOwnerDrawState state = odSelected;
  if (enabled && focused) state |= odFocused;
  if (!enabled) state |= odDisabled;
  if (borderStyle_ != bsNone) DrawEditFrame(cv, Rect(0, 0, w, h), false);
  TRect content;
  GetContentRect(content);
  if (image_ != bi_none && button_->Visible()) {
    // The button fills the right end of the content, 1 pixel inside a border.
    if (borderStyle_ != bsNone) button_->SetBounds(content.Right - button_->Width(), 1, button_->Width(), h - 2);
    else button_->SetBounds(content.Right - button_->Width(), 0, button_->Width(), h);
  }
  TRect r;
  GetTextRect(r);
  if (!Stil.Modern) r.Top = 2;
  cv->Brush()->SetColor(ownColor_);
  cv->FillRect(r);
  const int ty = r.Top + 2;
  // A draw handler takes over only while the field is read-only or not focused; editing always
  // shows the plain text.
  if (OnDrawItem && (readOnly_ || !focused)) {
    OnDrawItem(this, cv, r, state, -2);
  } else {
    const int n = static_cast<int>(text_.size());
    const int c = Clamp(caret_, 0, n);
    const int rw = r.Width();
    const int tw = TextWidthOf(text_);
    // Scrolls only when the text is wider than the area and the caret leaves a 3-pixel margin, and
    // then puts the caret in the middle. With a width of 100, the caret at 150 and a scroll of 0,
    // the scroll becomes 100 and the caret shows at 50.
    if (tw > rw) {
      const int before = TextWidthOf(text_.substr(0, static_cast<size_t>(c)));
      if (before > rw - 3) {
        const int x = before - scroll_;
        if (x < 3 || x > rw - 3) scroll_ = before - rw / 2;
      } else {
        scroll_ = 0;
      }
    } else {
      scroll_ = 0;
    }
    const int ox = r.Left + TextOriginX(rw);
    cv->SaveDC();
    // The clip keeps scrolled text off the border and the button, and RestoreDC removes it before
    // the caret and the frame are drawn.
    cv->IntersectClipRect(r);
    cv->SetBkMode(TRANSPARENT);
    auto drawPart = [&](int from, int to, TColor fg, TColor bg, bool back) {
      if (to <= from) return;
      // Each part starts at the width of the text before it, so the three parts join without gaps.
      const int x0 = ox + TextWidthOf(text_.substr(0, static_cast<size_t>(from)));
      const WideString part = text_.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
      const int pw = TextWidthOf(part);
      if (back) {
        cv->Brush()->SetStyle(bsSolid);
        cv->Brush()->SetColor(bg);
        cv->FillRect(Rect(x0, r.Top, x0 + pw, r.Bottom));
      }
      cv->Brush()->SetStyle(bsClear);
      if (typ_ == na_passwort) {
        const int aw = CanvasTextWidthW(cv, u"A");
        cv->Brush()->SetStyle(bsSolid);
        cv->Brush()->SetColor(fg);
        cv->Pen()->SetColor(fg);
        const int cy = r.Top + r.Height() / 2;
        // Each password character is a small dot, centred in an "A"-wide cell.
        for (int i = 0; i < to - from; ++i) {
          const int cx = x0 + i * aw + aw / 2;
          cv->Ellipse(cx - 3, cy - 3, cx + 4, cy + 4);
        }
      } else {
        cv->Font()->SetColor(fg);
        cv->TextOutW(x0, ty, part);
      }
    };
    if (SelectionLength() == 0) {
      drawPart(0, n, clWindowText, clWindow, false);
    } else {
      const int s = SelectionStart(), e = s + SelectionLength();
      drawPart(0, s, clWindowText, clWindow, false);
      // Only the selected part gets a filled background.
      drawPart(s, e, clHighlightText, clActiveCaption, true);
      drawPart(e, n, clWindowText, clWindow, false);
    }
    cv->RestoreDC(-1);
    cv->Brush()->SetStyle(bsSolid);
    if (focused && caretVisible_) {
      const int cx = n == 0 ? ox : ox + TextWidthOf(text_.substr(0, static_cast<size_t>(c)));
      cv->Pen()->SetColor(clBlack);
      cv->Pen()->SetWidth(1);
      cv->MoveTo(cx, 2);
      cv->LineTo(cx, h - 1);
    }
  }
  // An enabled field with fehler_ set and a border gets red lines on its left and top edges.
  if (borderStyle_ != bsNone && fehler_ && enabled) {
    cv->Pen()->SetColor(clRed);
    cv->Pen()->SetWidth(1);
    cv->MoveTo(0, h - 1);
    cv->LineTo(0, 0);
    cv->LineTo(w - GetBorderWidth(), 0);
  }
  // The labels are placed on every paint, so they follow moves and parent changes of the field.
  PlaceLabels();
}

void TEdit2::PlaceLabels() {
  for (TLabel* l : {lblLinks_, lblOben_, lblRechts_})
    if (l && l->Parent() != Parent()) l->SetParent(Parent());
  const int bw = borderStyle_ != bsNone ? GetBorderWidth() : 0;
  if (lblOben_) {
    lblOben_->SetLeft(Left() + bw);
    lblOben_->SetTop(Top() - 2 - lblOben_->Height());
  }
  if (lblLinks_) {
    lblLinks_->SetVisible(Visible());
    const int top = captionWrap_ ? Top() - 4 : Top() + 2;
    // A change of the kLinks label's top (wrap on or off) triggers a new alignment of the column.
    if (top != lastLinksTop_) {
      lastLinksTop_ = top;
      captionsAligned_ = false;
    }
    lblLinks_->SetTop(top);
    // The flag is set before AlignCaptions runs, so the alignment happens once per change and not
    // on every paint.
    if (!captionsAligned_) {
      captionsAligned_ = true;
      AlignCaptions();
    }
  }
  if (lblRechts_) {
    lblRechts_->SetVisible(Visible());
    lblRechts_->SetLeft(GetRight() + 3);
    lblRechts_->SetTop(Top() + 2);
  }
}

void TEdit2::AlignCaptions() {
  TWinControl* box = Parent();
  if (!box) return;
  // The column is the field's left edge in the coordinates of the search container.
  int column = Left();
  // A field inside a caption container searches its parent as well. An edit at Left 120 in a box
  // at Left 10 searches the box's parent for column 130.
  if (IsCaptionContainer(box) && box->Parent()) {
    column += box->Left();
    box = box->Parent();
  }
  // The captions of the column: every edit and memo standing on it with a left caption, and
  // the labels that line up with the edits; each with the offset of its parent in the search
  // container. Pass 1 finds the widest caption, pass 2 sets the left edges.
  enum Kind { kEdit, kMemo, kLabel };
  struct Member {
    Kind kind;
    TControl* control;
    int dx;
  };
  std::vector<Member> members, labels;
  int widest = 0;
  std::function<void(TWinControl*, int)> walk = [&](TWinControl* w, int dx) {
    for (int i = 0; i < w->ControlCount(); ++i) {
      TControl* c = w->Controls(i);
      if (auto* e = As<TEdit2>(c)) {
        // Only fields at exactly this column with a kLinks label take part.
        if (e->Left() + dx != column || !e->lblLinks_) continue;
        TLabel* l = e->lblLinks_;
        int lw = l->Width();
        // A wrapping caption counts with its widest line when broken at its best blank, not with
        // its one-line width.
        if (e->captionWrap_) {
          e->Canvas()->SetFont(*l->Font());
          lw = TwoLineWidth(e->Canvas(), AnsiToWide(l->Caption()));
        }
        widest = std::max(widest, lw);
        members.push_back({kEdit, e, dx});
      } else if (auto* m = As<TMyMemo>(c)) {
        if (m->Left() + dx != column || !m->LabelLinks()) continue;
        widest = std::max(widest, m->LabelLinks()->Width());
        members.push_back({kMemo, m, dx});
      } else if (auto* ml = As<TMyLabel>(c)) {
        // Aligned labels are only collected here and are checked after the walk, once the widest
        // caption is known.
        if (ml->AlignEdit) labels.push_back({kLabel, ml, dx});
      } else if (auto* wc = As<TWinControl>(c); wc && (IsCaptionContainer(c) || InheritsFromName(c, "TPanel"))) {
        // Plain panels are searched too, with their offsets added.
        walk(wc, dx + c->Left());
      }
    }
  };
  walk(box, 0);
  // The labels that reach into the band of the captions found, whatever their place among the
  // children.
  for (const Member& m : labels) {
    const int left = m.control->Left() + m.dx, right = left + m.control->Width();
    // A label takes part when it overlaps the band from column - widest to column. It can then
    // widen that band.
    if (left <= column && right >= column - widest) {
      widest = std::max(widest, m.control->Width());
      members.push_back(m);
    }
  }
  for (const Member& m : members) {
    switch (m.kind) {
      case kEdit: {
        auto* e = static_cast<TEdit2*>(m.control);
        TLabel* l = e->lblLinks_;
        if (e->captionWrap_) {
          // Switching AutoSize off and on fixes the width of a wrapping label at the widest
          // caption, so its text wraps to that width.
          l->SetAutoSize(false);
          l->SetWidth(widest);
          l->SetAutoSize(true);
        }
        // The label stands on the field's parent: the column is in the field's own coordinates.
        l->SetLeft(std::max(0, e->Left() - widest - 4));
        e->captionsAligned_ = true;
        break;
      }
      case kMemo: {
        auto* memo = static_cast<TMyMemo*>(m.control);
        // Memo captions end 3 pixels before the memo, one pixel closer than the field captions.
        memo->LabelLinks()->SetLeft(std::max(0, memo->Left() - widest - 3));
        break;
      }
      case kLabel:
        // The container offset is taken off again, because the label's left is in its own parent's
        // coordinates.
        m.control->SetLeft(std::max(0, column - m.dx - widest - 4));
        break;
    }
  }
}
