// The cell-edit dialog of the list view: one memo filling an OK/Cancel window.
#include <algorithm>
#include <memory>

#include "controls/tool_button_.h"
#include "controls/tools_memo.h"
#include "controls/tools_panelfuss.h"
#include "listview/tool_view_.h"
#include "platform/gui/Forms.h"
#include "services/Utili2_start.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

// Builds a resizable modal window holding a memo prefilled with text. On OK the memo's text is
// written back into text and true is returned. On Cancel or close, text keeps its old value and
// false is returned. The unique_ptr owns the form, and each child is created with the form as
// owner.
bool tMylistviewBase::EditCellText(WideString& text) {
  std::unique_ptr<TForm> form(new TForm(Application(), 0));
  form->SetName("ZellenEdit");
  form->SetBorderStyle(bsSizeable);
  form->SetCaption(WideToAnsi(TranslateText(W("Zellentext bearbeiten"))));
  form->SetClientWidth(360);
  form->SetClientHeight(200);

  TPanelFuss* fuss = new TPanelFuss(form.get());
  fuss->SetName("Fuss");
  fuss->SetParent(form.get());
  fuss->SetAlign(alBottom);
  TOkbutton* ok = new TOkbutton(form.get());
  ok->SetName("OkBtn");
  ok->SetParent(fuss);
  ok->SetCaption(ProgrammInfo.ButtonOk);
  ok->SetLeft(8);
  ok->SetTop(7);
  TAbbruchbutton* cancel = new TAbbruchbutton(form.get());
  cancel->SetName("CancelBtn");
  cancel->SetParent(fuss);
  cancel->SetCaption(ProgrammInfo.ButtonCancel);
  cancel->Cancel = true;
  cancel->SetTop(7);

  TMyMemo* memo = new TMyMemo(form.get());
  memo->SetName("Memo");
  memo->SetParent(form.get());
  memo->SetAlign(alClient);
  memo->EditorAllowed = false;
  memo->Inner()->Font()->SetSize(-12);
  memo->SetTextW(text);
  // The caret starts after the last character, so typing appends to the existing text.
  memo->SetSelStart(static_cast<int>(memo->GetTextW().size()));
  memo->SetTabOrder(0);

  ApplyFormStyle(form.get());
  // Button widths are fixed only after ApplyFormStyle, because the style can change the font and
  // with it AutoWidth. Cancel is placed from OK's final width: an OK at left 8 with width 75 puts
  // Cancel at left 91.
  ok->SetWidth(std::max(ok->Width(), ok->AutoWidth()));
  cancel->SetWidth(std::max(cancel->Width(), cancel->AutoWidth()));
  cancel->SetLeft(ok->Left() + ok->Width() + 8);
  form->SetActiveControl(memo);
  if (form->ShowModal() != mrOk) return false;
  text = memo->GetTextW();
  return true;
}
