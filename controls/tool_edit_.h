#pragma once
// TEdit2: the library's owner-drawn one-line edit field with an input type. It draws its own
// text, caret and selection, runs a caret timer while focused, has a text menu on the right
// button, an image button at its right edge (F4 or Down runs it) and caption labels beside or
// above it. The input type decides the keys it takes, the clean-up after each change, the
// value access as number, date or time, and when the field shows its red error mark.
#include <functional>

#include "controls/tool_start_.h"
#include "platform/gui/Menus.h"
#include "platform/text/DateTime.h"

class TLabel;
class Tmybtn;
class TmyTimer;
class TPopupMenu;

enum Edit2_na : uint8_t {
  na_text,
  na_textklein,
  na_zahl,
  na_zahlnull,
  na_jahr,
  na_datum,
  na_zeit,
  na_telefon,
  na_http,
  na_email,
  na_passwort,
  na_bool,
  na_datei,
  na_dateipfad
};

using tEditDrawItemEvent =
    std::function<void(TWinControl* sender, TCanvas* canvas, TRect rect, TOwnerDrawState state, int index)>;

class TEdit2 : public tmycontrol {
  PELORIN_CLASS(TEdit2, tmycontrol)
 public:
  explicit TEdit2(TComponent* owner);
  ~TEdit2() override;

  // ---- text and caret (character positions, 0 = before the first character) ----
  // The text as read: trimmed, then adjusted by the input type.
  WideString Text();
  // Stores the text (after the type's own preparation), runs Changed, caret to 0, repaints.
  virtual void SetText(const WideString& text);
  void SetText(const AnsiString& text) { SetText(AnsiToWide(text)); }
  const WideString& StoredText() const { return text_; }
  int TextLength();
  int CursorPos() const { return caret_; }
  void SetCursorPos(int n);
  // -1 without a selection.
  int SelAnchor() const { return anchor_; }
  void SelectAll();
  void SelectFromCursor(int n);
  int SelectionLength() const;
  int SelectionStart() const;
  WideString SelectedText() const;
  // The empty text of the type (the mask of date and time fields).
  void Clear();
  // At the caret, replacing the selection; only the first line, control characters dropped.
  void InsertText(const WideString& text);
  void PasteFromClipboard();
  void CopyToClipboard();
  void CutToClipboard();
  // After a change of the stored text: clean-up, Validate and OnChange (once per change).
  void Changed() override;
  // CapLinks + separator, the text, and optionally a blank and CapRechts.
  WideString CaptionedText(const WideString& separator, bool withRight);

  // ---- appearance and parts ----
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  tbild Image() const { return image_; }
  void SetImage(tbild b);
  bool ButtonEnabled() const;
  void SetButtonEnabled(bool on);
  const WideString& HintButton() const { return hintButton_; }
  void SetHintButton(const WideString& text);
  TColor CaptionColor() const { return captionColor_; }
  void SetCaptionColor(TColor c);
  const WideString& CapLinks() const { return capLinks_; }
  const WideString& CapOben() const { return capOben_; }
  const WideString& CapRechts() const { return capRechts_; }
  void SetCapLinks(const WideString& text);
  void SetCapOben(const WideString& text);
  void SetCapRechts(const WideString& text);
  bool CaptionWrap() const { return captionWrap_; }
  void SetCaptionWrap(bool on);
  bool CapRechtsDatum = false;
  bool Fehler() const { return fehler_; }
  void SetFehler(bool on);
  // The text OnCheck gave at the last validation, else the stored error text.
  WideString Fehlertext() const;
  void SetFehlertext(const WideString& text);
  void SetColor(TColor c) override;
  void SetOnDrawItem(tEditDrawItemEvent e);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on);
  bool AutoSelect = true;
  bool AutoSize = true;
  int MaxLength = 0;
  int FehlerMinLength = 0;
  // The ini key ("*" = the component's name).
  AnsiString NameFeld;
  // The parts (for the owner and for tests).
  Tmybtn* ImageButton() const { return button_; }
  TLabel* LabelLinks() const { return lblLinks_; }
  TLabel* LabelOben() const { return lblOben_; }
  TLabel* LabelRechts() const { return lblRechts_; }
  TPopupMenu* TextMenu() const { return textMenu_; }
  TmyTimer* CaretTimer() const { return caretTimer_; }
  bool CaretVisible() const { return caretVisible_; }
  int ScrollOffset() const { return scroll_; }
  bool CaptionsAligned() const { return captionsAligned_; }

  // ---- input type ----
  Edit2_na Na_typ() const { return typ_; }
  void SetNa_typ(Edit2_na t);
  int Na_Stellen() const { return stellen_; }
  void SetNa_Stellen(int n);
  bool Na_Negativ = false;
  double MinWert = 0, MaxWert = 0;
  // Values: -1 for an empty or incomplete field.
  int64_t val();
  void Setval(int64_t v);
  double valr();
  void Setvalr(double x);
  double valc();  // rounded to Na_Stellen decimals
  void Setvalc(double x) { Setvalr(x); }
  TDateTime GetDateTime();
  // A date outside FirstDate ... LastDate empties a date field: 0 and below stand for "none".
  void SetDateTime(TDateTime x);
  static constexpr TDateTime FirstDate = 1;       // 31.12.1899
  static constexpr TDateTime LastDate = 401768;   // 31.12.2999, the mask's last year
  bool GetBool();
  void SetBool(bool on);
  // The image button's action when no OnButtonClick is set.
  void ButtonClick();
  // OnButtonClick when assigned, else ButtonClick: the button's click and F4/Down.
  void RunButton();

  // ---- virtuals ----
  virtual void GetTextRect(TRect& r);
  // Computes Fehler by type and range, runs OnCheck, repaints.
  virtual void Validate();

  // ---- events ----
  // OnExit ends the leave check of the type; OnEnter is the class library's.
  TNotifyEvent OnChange, OnButtonClick, OnSetColor, OnExit;
  tStringVarEvent OnCheck;
  tEditDrawItemEvent OnDrawItem;

  // ---- overrides ----
  void SetEnabled(bool e) override;
  void SetVisible(bool v) override;
  void Paint() override;
  void FocusEntered() override;
  void FocusLeft() override;
  void KeyDown(TObject* sender, uint16_t& key, TShiftState shift) override;
  void KeyPress(TObject* sender, char& key) override;
  void DblClick(TObject* sender) override;
  void MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TObject* sender, TShiftState shift, int x, int y) override;
  void MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) override;
  void WndProc(TMessage& m) override;
  using tmycontrol::DblClick;
  using tmycontrol::KeyDown;
  using tmycontrol::KeyPress;
  using tmycontrol::MouseDown;
  using tmycontrol::MouseMove;
  using tmycontrol::MouseUp;
  AnsiString GetText() const override { return WideToAnsi(text_); }
  void SetTextBuf(const AnsiString& s) override { SetText(AnsiToWide(s)); }
  // The character index under x (client coordinates).
  int PosFromX(int x);
  // Lines up the left captions of the fields in this field's column.
  void AlignCaptions();
  // Lets a date field open its picker: returns true and sets the date when one was chosen.
  // Set by the calendar unit; unset, the date button does nothing.
  static std::function<bool(TEdit2* field, TDateTime& date)> DatePickerProc;

 protected:
  // Parts freed from outside (a parent that goes first) are forgotten.
  void Notification(TComponent* comp, TOperation op) override;
  void ShowTextMenu(int x, int y);
  // Below the caret (client coordinates): where the keyboard opens the text menu.
  TPoint CaretMenuPoint();
  void CaretBlink();
  void CaretMove(int to, TShiftState shift);
  void DeleteSelection(WideString& w, int& c, int& a);
  int TextWidthOf(const WideString& s);
  int TextOriginX(int rectWidth);
  // Input type parts.
  void Normalize();
  WideString TypeText(const WideString& trimmed);
  WideString PrepareText(const WideString& text);
  void FocusEnterFormat();
  void ExitCheck();
  // Returns true when the type consumed or refused the key (key becomes 0).
  bool TypeKeyPress(char& key, WideString& w, int& c, int& a);
  // A typed character through the type's rule, then the text clean-up.
  void TypeCharacter(char& key);
  // The types whose characters pass a rule (typed and pasted alike).
  bool HasCharacterRule() const;
  // Keys that step or set the value rather than type a character; a pasted text holds none.
  bool IsCommandKey(char key, bool first) const;
  // A pasted first line: taken as a whole value (true; the cleaned value in value, or an empty
  // value with refused set when the type cannot take it), else false for a fragment.
  bool PastedValue(const WideString& t, WideString& value, bool& refused);
  // A fragment of a typed field: character by character through the type's rule, one beep for
  // whatever it refused; in one pass for the free types.
  void PasteFragment(const WideString& t);
  // While a paste runs, a refused character is counted instead of beeping.
  void BeginPaste();
  int EndPaste();
  bool KeyNumber(char& key, char16_t ch, WideString& w, int& c, int& a);
  bool KeyYear(char& key, char16_t ch, WideString& w, int& c, int& a);
  bool KeyDate(char& key, char16_t ch, WideString& w, int& c, int& a);
  bool KeyTime(char& key, char16_t ch, WideString& w, int& c, int& a);
  bool KeyFree(char& key, char16_t ch, WideString& w, int& c, int& a);
  void SetupType();
  TLabel*& LabelSlot(int which);
  void SetCaptionText(int which, const WideString& text);
  void PlaceLabels();
  bool BeingRead() const;

  Edit2_na typ_ = na_text;
  tbild image_ = bi_none;
  TAlignment alignment_ = taLeftJustify;
  bool caretVisible_ = true;
  bool skipMouseDown_ = false;
  int stellen_ = 0;
  int scroll_ = 0;
  TColor captionColor_ = -1;
  bool normalizing_ = false;
  // Inside a paste: OnChange waits for its end.
  int quietChange_ = 0;
  TPopupMenu* textMenu_ = nullptr;
  int anchor_ = -1, caret_ = 0;
  bool fehler_ = false, selecting_ = false, captionWrap_ = false, readOnly_ = false;
  bool painting_ = false;
  WideString text_, lastText_, fehlertext_, checkText_;
  TmyTimer* caretTimer_ = nullptr;
  TLabel* lblLinks_ = nullptr;
  TLabel* lblRechts_ = nullptr;
  TLabel* lblOben_ = nullptr;
  WideString capLinks_, capRechts_, capOben_, hintButton_;
  Tmybtn* button_ = nullptr;
  bool firstPaint_ = true;
  bool captionsAligned_ = false;
  int lastLinksTop_ = -100000;
};

// The integer reading of a field (as val), for the ini file.
int64_t Edit2IntValue(TEdit2* field);
