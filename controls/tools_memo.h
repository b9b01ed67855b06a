#pragma once
// TMyMemo: the library's multi-line text field, a frame around a class-library memo with
// captions beside or above it, a minimum-length error mark and an editor window (button or
// F4); tEditmemo: that editor window with buttons that insert the date, time or a line.
#include <memory>

#include "controls/tool_start_.h"
#include "platform/gui/StdCtrls.h"

class Tmybtn;
class TForm;

class TMyMemo : public tmycontrol {
  PELORIN_CLASS(TMyMemo, tmycontrol)
 public:
  explicit TMyMemo(TComponent* owner);
  ~TMyMemo() override;

  int FehlerMinLength = 0;
  WideString Fehlertext;
  AnsiString NameFeld;
  bool Fehler() const { return fehler_; }
  const WideString& CapLinks() const { return capLinks_; }
  void SetCapLinks(const WideString& text);
  const WideString& CapOben() const { return capOben_; }
  void SetCapOben(const WideString& text);
  int FontInc() const { return fontInc_; }
  void SetFontInc(int v);
  // The editor window may open (off for the memo inside it).
  bool EditorAllowed = true;

  TMemo* Inner() const { return memo_; }
  Tmybtn* EditButton() const { return button_; }
  TLabel* LabelLinks() const { return labelLinks_; }
  TLabel* LabelOben() const { return labelOben_; }
  TStringList* Lines() { return memo_->Lines(); }
  void SetLines(const TStringList& lines);
  bool ReadOnly() const { return memo_->ReadOnly; }
  void SetReadOnly(bool b);
  TScrollStyle ScrollBars() const { return memo_->ScrollBars(); }
  void SetScrollBars(TScrollStyle s) { memo_->SetScrollBars(s); }
  int MaxLength() const { return memo_->MaxLength; }
  void SetMaxLength(int v) { memo_->MaxLength = v; }

  WideString GetTextW() const;
  void SetTextW(const WideString& text);
  // Length without trailing CR LF pairs.
  int TextLength() const;
  // Fehler := TextLength < FehlerMinLength; true when valid.
  bool CheckMinLength();
  // At the caret (appended when the caret stands at the end); the caret ends behind it.
  void InsertText(const WideString& text, bool focus);
  void Clear();
  int GetSelStart() const { return memo_->SelStart(); }
  void SetSelStart(int v) { memo_->SetSelStart(v); }
  void SelectAll() { memo_->SelectAll(); }
  // Opens the editor window; with OK the text and caret come back.
  void OpenEditor();

  TNotifyEvent OnChange;

  bool IsFocused() const override;
  void FocusEntered() override;
  void KeyDown(TObject* sender, uint16_t& key, TShiftState shift) override;
  using tmycontrol::KeyDown;
  void FontChanged() override;
  void WndProc(TMessage& m) override;
  void SetEnabled(bool b) override;
  void SetVisible(bool v) override;
  void Paint() override;
  void Resize() override;

 private:
  void PlaceInner();
  void PlaceLabels();
  void InnerChanged();
  void HandEventsToInner();
  TLabel* MakeLabel(TLabel*& slot, const WideString& text);

  TMemo* memo_ = nullptr;
  Tmybtn* button_ = nullptr;
  TLabel* labelLinks_ = nullptr;
  TLabel* labelOben_ = nullptr;
  WideString capLinks_, capOben_;
  int fontInc_ = 0;
  bool fehler_ = false;
};

class tEditmemo {
 public:
  tEditmemo();
  ~tEditmemo();
  tEditmemo(const tEditmemo&) = delete;
  tEditmemo& operator=(const tEditmemo&) = delete;
  // True when closed with OK.
  bool Execute();
  TForm* Form() const { return form_.get(); }
  TMyMemo* Memo() const { return memo_; }

 private:
  std::unique_ptr<TForm> form_;
  TMyMemo* memo_ = nullptr;
};
