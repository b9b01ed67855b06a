#include "catalogue/NeueDatei_window.h"

#include <algorithm>

#include "controls/DirDialog_.h"
#include "controls/tool_button_.h"
#include "controls/tool_button_panel.h"
#include "controls/tool_edit_.h"
#include "controls/tools_checkbox.h"
#include "controls/tools_label.h"
#include "listview/tool_view_combo.h"
#include "services/Utili2_start.h"
#include "services/Utili2_text.h"
#include "services/tools_msgbox.h"
#include "services/tools_style.h"

namespace {

constexpr int kLeft = 16;
constexpr int kWidth = 420;

TEdit2* AddField(TForm* form, const char* name, const AnsiString& caption, int top, int width) {
  auto* e = new TEdit2(form);
  e->SetName(name);
  e->SetParent(form);
  e->SetBounds(kLeft, top, width, 22);
  e->SetCapOben(AnsiToWide(caption));
  return e;
}

TMyCheckbox* AddCheck(TForm* form, const char* name, const AnsiString& caption, int top) {
  auto* c = new TMyCheckbox(form);
  c->SetName(name);
  c->SetParent(form);
  c->SetBounds(kLeft, top, kWidth, 18);
  c->SetCaption(AnsiToWide(caption));
  return c;
}

}  // namespace

TNeueDatei::TNeueDatei(TComponent* owner) : TForm(owner, 0) {
  SetName("NeueDatei");
  SetBorderStyle(bsSingle);
  BorderIcons = biSystemMenu;
  Position = poScreenCenter;
  SetCaption(A("Neues Archiv erstellen"));
  SetClientWidth(kLeft + kWidth + kLeft);
  SetClientHeight(296);

  starttxt = AddField(this, "starttxt", A("In welchem Pfad soll gestartet werden"), 28, kWidth);
  starttxt->SetReadOnly(true);
  starttxt->SetImage(bi_durchsuchen);
  starttxt->SetHintButton(W("Verzeichnis wählen"));
  starttxt->FehlerMinLength = 3;

  Edit2 = AddField(this, "Edit2", A("Titel des neuen Archives"), 76, 270);

  KatLabel = new TMyLabel(this);
  KatLabel->SetName("KatLabel");
  KatLabel->SetParent(this);
  KatLabel->SetBounds(kLeft + 286, 58, 134, 16);
  KatLabel->SetCaption(A("Kategorie"));
  KatBox = new TMyComboBox(this);
  KatBox->SetName("KatBox");
  KatBox->SetParent(this);
  KatBox->SetBounds(kLeft + 286, 76, 134, 22);

  filter1 = AddField(this, "filter1", A("Dateien mit der folgenden Maske aufnehmen (z.B. *.exe;*.gif)"),
                     128, kWidth);
  filter1->MaxLength = 100;
  filter2 = AddField(this, "filter2", A("Dateien ausschließen (z.B. *.bak;*.tmp;temp.$$$)"), 174,
                     kWidth);
  filter2->MaxLength = 100;
  zipchk = AddCheck(this, "zipchk", A("Dateinamen in ARJ- und Zip-Dateien aufnehmen"), 204);
  cdcheck = AddCheck(this, "cdcheck", A("CD-Laufwerk nach dem Einlesen automatisch öffnen"), 224);

  Panel1 = new TPanelBtn(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Okbutton1 = new TOkbutton(this);
  Okbutton1->SetName("Okbutton1");
  Okbutton1->SetParent(Panel1);
  Okbutton1->SetDefault(true);
  Okbutton1->SetEnabled(false);
  Abbruchbutton1 = new TAbbruchbutton(this);
  Abbruchbutton1->SetName("Abbruchbutton1");
  Abbruchbutton1->SetParent(Panel1);
  Abbruchbutton1->Cancel = true;

  ApplyFormStyle(this);
  Okbutton1->SetWidth(std::max(Okbutton1->Width(), Okbutton1->AutoWidth()));
  Abbruchbutton1->SetWidth(std::max(Abbruchbutton1->Width(), Abbruchbutton1->AutoWidth()));
  Okbutton1->SetBounds(kLeft, 7, Okbutton1->Width(), Okbutton1->Height());
  Abbruchbutton1->SetBounds(ClientWidth() - kLeft - Abbruchbutton1->Width(), 7,
                            Abbruchbutton1->Width(), Abbruchbutton1->Height());

  OnShow = [this](TObject*) { FormShow(); };
  // The image button and F4 both open the folder chooser.
  starttxt->OnButtonClick = [this](TObject*) { starttxtButtonClick(); };
  if (starttxt->ImageButton())
    starttxt->ImageButton()->OnClick = [this](TObject*) { starttxtButtonClick(); };
  starttxt->OnExit = [this](TObject*) { starttxtExit(); };
  for (TEdit2* e : {starttxt, Edit2, filter1, filter2})
    e->OnChange = [this](TObject* s) { FieldChanged(s); };
  filter1->OnExit = [this](TObject* s) { filterExit(s); };
  filter2->OnExit = [this](TObject* s) { filterExit(s); };
  for (TEdit2* e : {Edit2, filter1, filter2})
    e->OnKeyPress = [this](TObject*, char& key) { EnterPressed(key); };
  KatBox->OnChange = [this](TObject*) { KatChanged(); };
  KatBox->OnKeyPress = [this](TObject*, char& key) { EnterPressed(key); };
  // A category the collection cannot hold, or a title that gives no file name, keeps the dialog
  // open with the typed text.
  Okbutton1->OnClick = [this](TObject*) {
    if (!model_) return;
    FromControls();
    if (!model_->CheckKat()) {
      SetModalResult(mrNone);
      SetActiveControl(KatBox);
    } else if (!model_->CheckTitle()) {
      SetModalResult(mrNone);
      SetActiveControl(Edit2);
    }
  };
}

void TNeueDatei::ToControls() {
  if (!model_) return;
  const TNeueDateiForm& m = *model_;
  syncing_ = true;
  SetCaption(m.Caption.empty() ? A("Neues Archiv erstellen") : m.Caption);
  starttxt->SetText(m.starttxt);
  Edit2->SetText(m.Edit2);
  filter1->SetText(m.filter1);
  filter2->SetText(m.filter2);
  zipchk->SetChecked(m.zipchk);
  cdcheck->SetChecked(m.cdcheck);
  KatLabel->SetVisible(m.KatVisible);
  KatBox->SetVisible(m.KatVisible);
  KatBox->ClearItems();
  for (const AnsiString& k : m.KatItems) KatBox->AddItem(AnsiToWide(k));
  KatBox->SetText(AnsiToWide(m.KatText));
  // Without categories the fields span the row.
  Edit2->SetWidth(m.KatVisible ? 270 : kWidth);
  Okbutton1->SetEnabled(m.OkEnabled);
  syncing_ = false;
}

void TNeueDatei::FromControls() {
  if (!model_) return;
  TNeueDateiForm& m = *model_;
  m.starttxt = starttxt->Text();
  m.Edit2 = Edit2->Text();
  m.filter1 = WideToAnsi(filter1->Text());
  m.filter2 = WideToAnsi(filter2->Text());
  m.zipchk = zipchk->Checked();
  m.cdcheck = cdcheck->Checked();
  // A hidden box keeps the model's text (the update road without categories).
  if (KatBox->Visible()) m.KatText = Trim(WideToAnsi(KatBox->Text()));
}

void TNeueDatei::TakeModalResult() {
  if (model_ && model_->ModalResult != mrNone) SetModalResult(model_->ModalResult);
}

void TNeueDatei::FormShow() {
  if (!model_) return;
  if (Stil.Images)
    if (auto icon = ImageListIcon(BildToImageIndex(bi_neu))) Icon()->Assign(*icon);
  SetActiveControl(starttxt);
  FromControls();
  model_->FormShow();
  ToControls();
  if (model_->TitleSelected) {
    SetActiveControl(Edit2);
    Edit2->SelectAll();
  }
  TakeModalResult();
}

void TNeueDatei::starttxtButtonClick() {
  if (!model_) return;
  FromControls();
  model_->starttxtButtonClick();
  ToControls();
  if (model_->TitleSelected) {
    SetActiveControl(Edit2);
    Edit2->SelectAll();
  }
  TakeModalResult();
}

void TNeueDatei::starttxtExit() {
  if (!model_ || syncing_) return;
  FromControls();
  model_->starttxtExit();
  ToControls();
  if (model_->TitleSelected) Edit2->SelectAll();
  TakeModalResult();
}

void TNeueDatei::FieldChanged(TObject* sender) {
  if (!model_ || syncing_) return;
  FromControls();
  if (sender == starttxt) model_->starttxtChange();
  else if (sender == Edit2) model_->Edit2Change();
  Okbutton1->SetEnabled(model_->OkEnabled);
}

void TNeueDatei::KatChanged() {
  if (!model_ || syncing_) return;
  FromControls();
  model_->Edit2Change();
  Okbutton1->SetEnabled(model_->OkEnabled);
}

void TNeueDatei::filterExit(TObject* sender) {
  if (!model_ || syncing_) return;
  FromControls();
  if (sender == filter1) model_->filter1Exit();
  else model_->filter2Exit();
  ToControls();
}

void TNeueDatei::EnterPressed(char& key) {
  if (key != 13 || !model_) return;
  key = 0;
  FromControls();
  if (model_->OkEnter()) TakeModalResult();
}

bool TNeueDatei::Execute(TNeueDateiForm& model) {
  model_ = &model;
  if (!model.DirDialog) model.DirDialog = SharedFolderDialog;
  TRoadUi localUi;
  if (!model.Ui) {
    localUi.Ask = NeueDateiAsk;
    model.Ui = &localUi;
  }
  model.ModalResult = mrNone;
  ToControls();
  const TModalResult r = ShowModal();
  FromControls();
  const bool ok = r == mrOk;
  if (ok) {
    model.filter1Exit();
    model.filter2Exit();
  }
  model.ModalResult = ok ? mrOk : mrCancel;
  if (model.Ui == &localUi) model.Ui = nullptr;
  model_ = nullptr;
  return ok;
}

std::function<bool(TNeueDateiForm& dialog)> NeueDateiDialogSeam(TNeueDatei* window) {
  return [window](TNeueDateiForm& dialog) { return window && window->Execute(dialog); };
}

bool SharedFolderDialog(WideString& path) { return ShowDirDialogW(path); }

bool SharedFolderDialog1252(WideString& path) {
  int r;
  if (DirDialog) {
    DirDialog->Pfad = WideToAnsi(path);
    r = DirDialog->ShowModal();
  } else {
    r = ShowDirDialog(WideToAnsi(path));
  }
  if (r != mrOk || !DirDialog) return false;
  path = AnsiToWide(DirDialog->Pfad);
  return true;
}

TModalResult NeueDateiAsk(TRoadQuestion question, const AnsiString& text) {
  // A file name in the text keeps its characters without a 1252 form: shown whole.
  const WideString shown = KeptTextWide(text);
  if (question == TRoadQuestion::ExistingArchive)
    return MessageDialog(shown, mtConfirmation, mbYes | mbNo | mbAbort);
  if (question == TRoadQuestion::EmptyScan || question == TRoadQuestion::IncompleteScan)
    return MessageDialogDefault(text, mtWarning, mbYes | mbNo, mbNo);
  return MessageDialog(shown, mtWarning, mbRetry | mbCancel);
}
