#pragma once
// The one-field input dialog, built per call around a typed edit field: a prompt, the field,
// an optional check box, OK and cancel.
#include "controls/tool_edit_.h"
#include "controls/tool_start_bild.h"
#include "platform/text/AnsiText.h"

class TForm;
class TPanelFuss;
class TMyLabel;
class TOkbutton;
class TAbbruchbutton;
class TMyCheckbox;

class TInputdlg : public TObject {
 public:
  TInputdlg();
  ~TInputdlg() override;
  TInputdlg(const TInputdlg&) = delete;
  TInputdlg& operator=(const TInputdlg&) = delete;

  // Shows the dialog; on OK the trimmed text goes to value (and the check state is taken).
  // False on cancel, for a text shorter than MinLength, or an invalid date.
  bool Execute(WideString& value);
  // The OK button is enabled exactly while the field reports no error.
  void EditChanged(TObject* sender);

  TForm* Form = nullptr;
  TPanelFuss* Fuss = nullptr;
  TMyLabel* Prompt = nullptr;
  TOkbutton* OkBtn = nullptr;
  TAbbruchbutton* CancelBtn = nullptr;
  TEdit2* Edit = nullptr;
  TMyCheckbox* Check = nullptr;
  // Height of one line of a wrapped prompt.
  int LineHeight = 16;
  // Negative: negative numbers allowed, |Decimals| decimals.
  int Decimals = 0;
  int MinLength = 1;
  tbild Image = bi_none;
  WideString CaptionText, PromptText, CheckText;
  bool Checked = false;
  Edit2_na InputType = na_text;
};

bool InputDialogEx(const WideString& caption, const WideString& prompt, const WideString& checkText,
                   WideString& value, bool& checked, Edit2_na inputType, int decimals, tbild image,
                   int minLength);
bool InputDialog(const WideString& caption, const WideString& prompt, WideString& value, tbild image = bi_none,
                 int minLength = 1);
