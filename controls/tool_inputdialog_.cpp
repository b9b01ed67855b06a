/*
 * Builds and runs a modal input dialog with one field. The constructor creates the form and its
 * fixed parts once. Execute then sets up the edit field for the input type, wraps a long prompt,
 * sizes the form to its widest part, shows it modally and checks the result. EditChanged ties the
 * OK button to the field's error state. InputDialogEx and InputDialog each run one dialog object
 * per call.
 */
#include "controls/tool_inputdialog_.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "controls/tool_button_.h"
#include "controls/tools_checkbox.h"
#include "controls/tools_label.h"
#include "controls/tools_panelfuss.h"
#include "platform/gui/Forms.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_start.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

// Every part is created with Form as its owner; the destructor deletes only Form.
TInputdlg::TInputdlg() {
  Form = new TForm(Application(), 0);
  Form->SetBorderStyle(bsSingle);
  Form->BorderIcons = biSystemMenu;
  Form->AutoScroll = false;
  Form->SetColor(static_cast<TColor>(16119285));
  Form->SetParentColor(false);

  Prompt = new TMyLabel(Form);
  Prompt->SetName("Prompt");
  Prompt->SetParent(Form);
  Prompt->SetBounds(16, 6, 100, 16);
  Prompt->SetAutosize(true);

  Edit = new TEdit2(Form);
  Edit->SetName("Edit");
  Edit->SetParent(Form);
  Edit->SetBounds(16, 24, 276, 22);
  Edit->Font()->SetSize(Edit->Font()->Size() + 2);
  Edit->OnChange = [this](TObject* s) { EditChanged(s); };

  Check = new TMyCheckbox(Form);
  Check->SetName("Check");
  Check->SetParent(Form);
  Check->SetBounds(16, 48, 200, 17);

  Fuss = new TPanelFuss(Form);
  Fuss->SetName("Fuss");
  Fuss->SetParent(Form);
  Fuss->SetAlign(alBottom);
  Fuss->SetHeight(38);
  OkBtn = new TOkbutton(Form);
  OkBtn->SetName("OkBtn");
  OkBtn->SetParent(Fuss);
  OkBtn->SetCaption(ProgrammInfo.ButtonOk);
  OkBtn->SetDefault(true);
  OkBtn->SetLeft(16);
  OkBtn->SetTop(7);
  CancelBtn = new TAbbruchbutton(Form);
  CancelBtn->SetName("CancelBtn");
  CancelBtn->SetParent(Fuss);
  CancelBtn->SetCaption(ProgrammInfo.ButtonCancel);
  CancelBtn->Cancel = true;
  CancelBtn->SetTop(7);
  ApplyFormStyle(Form);
  // Room for the captions of the program's button texts.
  OkBtn->SetWidth(std::max(OkBtn->Width(), OkBtn->AutoWidth()));
  CancelBtn->SetWidth(std::max(CancelBtn->Width(), CancelBtn->AutoWidth()));
}

TInputdlg::~TInputdlg() { delete Form; }

void TInputdlg::EditChanged(TObject*) { OkBtn->SetEnabled(!Edit->Fehler()); }

bool TInputdlg::Execute(WideString& value) {
  const bool withCheck = !CheckText.empty();
  // The 15 extra pixels of client height make room for the check box row.
  Form->SetClientHeight(withCheck ? 115 : 100);
  Form->SetCaption(WideToAnsi(TranslateText(CaptionText)));
  Prompt->SetCaption(TranslateText(PromptText));
  Prompt->AdjustSize();
  // A long prompt wraps at half the screen width; the field and the form make room for it.
  const int half = Screen()->Width() / 2;
  int extra = 0;
  if (Prompt->Width() > half) {
    int breaks = 0;
    for (WideChar ch : Prompt->Caption())
      if (ch == u'\n') ++breaks;
    const int lines = breaks + Prompt->Width() / half + 1;
    Prompt->SetAutosize(false);
    Prompt->SetWidth(half);
    Prompt->SetHeight(lines * LineHeight);
    extra = std::max(0, Prompt->Top() + Prompt->Height() + 2 - 24);
  }

  Edit->SetNa_typ(InputType);
  // A negative Decimals gives its magnitude as the number of places and also allows negative
  // input, as a negative minimum does. For example, -2 allows two decimals and a minus sign.
  Edit->SetNa_Stellen(std::abs(Decimals));
  Edit->Na_Negativ = Decimals < 0 || Edit->MinWert < 0;
  Edit->SetAlignment(taLeftJustify);
  Edit->FehlerMinLength = MinLength;
  Edit->SetTop(24 + extra);
  Check->SetTop(48 + extra);
  switch (InputType) {
    case na_zahl:
      Edit->SetAlignment(taRightJustify);
      Edit->SetWidth(80);
      break;
    case na_passwort:
      Edit->SetWidth(100);
      Edit->SetLeft(60);
      Edit->MaxLength = 30;
      // A password field gets the key image only when no other image was chosen.
      if (Image == bi_none) Image = bi_Schluessel;
      break;
    case na_datum:
      Edit->SetLeft(50);
      Edit->CapRechtsDatum = true;
      break;
    default:
      Edit->SetLeft(16);
      Edit->SetWidth(276);
      break;
  }
  if (Image != bi_none && Stil.Images)
    if (auto icon = ImageListIcon(BildToImageIndex(Image))) Form->Icon()->Assign(*icon);
  Edit->SetText(value);
  Edit->SelectAll();

  Check->SetVisible(withCheck);
  if (withCheck) {
    Check->SetCaption(TranslateText(CheckText));
    Check->SetChecked(Checked);
  }

  TCanvas* c = Form->Canvas();
  c->SetFont(*Form->Font());
  // The client width is the widest of the prompt, the field, both buttons side by side, the check
  // box caption and the form caption (with 10 % plus 50 pixels of room), plus 16 pixels on each
  // side.
  int cw = std::max({Prompt->Width() + 20, Edit->Width(), OkBtn->Width() + CancelBtn->Width(),
                     withCheck ? CanvasTextWidthW(c, Check->Caption()) + 30 : 0,
                     static_cast<int>(std::trunc(c->TextWidth(Form->Caption()) * 1.1)) + 50});
  cw += 32;
  if (withCheck) cw = std::max(cw, Check->Left() + Check->Width() + 10);
  // Room for the longest weekday beside a date field.
  if (InputType == na_datum) {
    c->SetFont(*Edit->Font());
    int widest = 0;
    for (int d = 1; d <= 7; ++d) widest = std::max(widest, CanvasTextWidthW(c, WeekdayName(d)));
    cw = std::max(cw, Edit->Left() + Edit->Width() + 3 + widest + 16);
  }
  Form->SetClientWidth(cw);
  Form->SetClientHeight(Form->ClientHeight() + extra);
  // A number field is centred only once the final width is known.
  if (InputType == na_zahl) Edit->SetLeft((cw - Edit->Width()) / 2);
  // Cancel sits 16 pixels from the right edge, but never closer than 8 pixels to OK.
  CancelBtn->SetLeft(std::max(cw - CancelBtn->Width() - 16, OkBtn->Left() + OkBtn->Width() + 8));

  CenterForm(Form, true);
  // Validating the preset text first gives OK the right enabled state before the user types.
  Edit->Validate();
  EditChanged(Edit);
  Form->SetActiveControl(Edit);

  if (Form->ShowModal() != mrOk) return false;
  // The trimmed text is handed back even when the result then turns out false.
  value = Trim(Edit->Text());
  bool ok = true;
  if (InputType == na_datum && Edit->GetDateTime() < 1) ok = false;
  if (static_cast<int>(value.size()) < MinLength) ok = false;
  if (withCheck) Checked = Check->Checked();
  return ok;
}

bool InputDialogEx(const WideString& caption, const WideString& prompt, const WideString& checkText,
                   WideString& value, bool& checked, Edit2_na inputType, int decimals, tbild image,
                   int minLength) {
  TInputdlg dlg;
  dlg.CaptionText = caption;
  dlg.PromptText = prompt;
  dlg.CheckText = checkText;
  dlg.Checked = checked;
  dlg.InputType = inputType;
  dlg.Decimals = decimals;
  dlg.Image = image;
  dlg.MinLength = minLength;
  const bool ok = dlg.Execute(value);
  // checked is written back only when Execute succeeded.
  if (ok) checked = dlg.Checked;
  return ok;
}

bool InputDialog(const WideString& caption, const WideString& prompt, WideString& value, tbild image,
                 int minLength) {
  bool checked = false;
  // The plain variant is a text field with no check box and no decimals.
  return InputDialogEx(caption, prompt, WideString(), value, checked, na_text, 0, image, minLength);
}
