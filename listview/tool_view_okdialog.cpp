/*
 * Builds a modal dialog at run time: a form with a bottom panel carrying OK and Cancel, onto which
 * callers place their own controls before calling Execute. The constructor creates the form and
 * keeps it in form_, and builds the panel and buttons with Form as their owner. Execute sizes,
 * styles and centres the window, then shows it modally. Both CheckOk and the close query run the
 * form check, so a window with an input in error can neither enable OK nor close with OK, and
 * every key release runs the check again.
 */
#include "listview/tool_view_okdialog.h"

#include <algorithm>

#include "controls/tool_button_.h"
#include "controls/tools_memo.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "services/tools_formcheck.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

namespace {
// Height of the bottom button panel; Execute adds it below the callers' controls when it sets the
// client height.
constexpr int kPanelHeight = 34;
}

tdialogform::tdialogform(const WideString& caption, tbild image) {
  // form_ owns the window, and Form is the plain pointer that callers and the handlers below use.
  form_.reset(new TForm(Application(), 0));
  Form = form_.get();
  Form->SetName("Dialogform");
  Form->SetBorderStyle(bsDialog);
  Form->BorderIcons = biSystemMenu;
  // The translated caption is kept so Execute can set it again and measure its width when fitting.
  Caption = TranslateText(caption);
  Form->SetCaption(WideToAnsi(Caption));
  if (std::unique_ptr<TIcon> icon = GetBildIcon(image)) Form->Icon()->Assign(*icon);

  Panel = new TPanel(Form);
  Panel->SetName("Panel");
  Panel->SetParent(Form);
  Panel->SetAlign(alBottom);
  Panel->SetBevelOuter(bvNone);
  Panel->SetHeight(kPanelHeight);
  Panel->SetColor(Stil.HeadColor);
  Panel->SetCaption("");

  OkBtn = new TOkbutton(Form);
  OkBtn->SetName("OkBtn");
  OkBtn->SetParent(Panel);
  OkBtn->SetLeft(10);
  OkBtn->SetTop(5);
  CancelBtn = new TAbbruchbutton(Form);
  CancelBtn->SetName("CancelBtn");
  CancelBtn->SetParent(Panel);
  CancelBtn->Cancel = true;
  CancelBtn->SetLeft(110);
  CancelBtn->SetTop(5);
  Form->SetClientWidth(300);
  Form->SetClientHeight(200);

  // OK never closes the window while an input is in error (the button may still have focus or
  // be the default when an input turns wrong), and every key release checks again, so fixing
  // the input enables OK.
  Form->OnCloseQuery = [this](TObject*, bool& canClose) {
    // Only a close with OK is checked; any other modal result closes without running the form
    // check.
    if (Form->ModalResult() != mrOk) return;
    WideString text;
    if (FormHasErrors(Form, text, true)) {
      canClose = false;
      // Resetting the modal result keeps the modal loop running, and CheckOk then disables OK
      // until the input is corrected.
      Form->SetModalResult(mrNone);
      CheckOk();
    }
  };
  Form->KeyPreview = true;
  // With KeyPreview set, key releases in child controls reach the form first, so typing in any
  // input checks OK again.
  Form->TControl::OnKeyUp = [this](TObject*, uint16_t&, TShiftState) { CheckOk(); };
}

tdialogform::~tdialogform() = default;

TMyMemo* tdialogform::AddMemo(int left, int top, int width, int height, const WideString& text) {
  auto* memo = new TMyMemo(Form);
  memo->SetParent(Form);
  memo->SetLeft(left);
  memo->SetTop(top);
  // A width or height of 0 or less leaves the memo's default size.
  if (width > 0) memo->SetWidth(width);
  if (height > 0) memo->SetHeight(height);
  memo->SetTextW(text);
  return memo;
}

void tdialogform::CheckOk() {
  WideString text;
  OkBtn->SetEnabled(!FormHasErrors(Form, text, true));
}

bool tdialogform::Execute(bool fit) {
  if (fit) {
    // Fit mode starts from the caption width plus 80 and grows to the right and bottom edges of
    // each control on the form, skipping the panel and buttons; e.g. a caption 150 wide and a memo
    // at left 10 with width 200 give a width of max(230, 210) = 230.
    int width = Form->Canvas()->TextWidth(WideToAnsi(Caption)) + 80;
    int height = 0;
    for (int i = 0; i < Form->ControlCount(); ++i) {
      TControl* c = Form->Controls(i);
      if (c == Panel || c == OkBtn || c == CancelBtn) continue;
      width = std::max(width, c->Left() + c->Width());
      height = std::max(height, c->Top() + c->Height());
    }
    // The width also covers the Cancel button's right edge plus 10, and the height puts the panel
    // below the lowest control plus a 10-pixel margin.
    Form->SetClientWidth(std::max(CancelBtn->Left() + CancelBtn->Width() + 10, width + 10));
    Form->SetClientHeight(height + Panel->Height() + 10);
  } else {
    Form->SetClientWidth(300);
    Form->SetClientHeight(200 + Panel->Height());
  }
  Form->SetCaption(WideToAnsi(Caption));
  // A tab order of 100 puts the button panel after the callers' controls.
  Panel->SetTabOrder(100);
  ApplyFormStyle(Form);
  CenterForm(Form, true);
  Panel->SetColor(Stil.HeadColor);
  // Runs the check before showing, so OK already starts disabled when the initial inputs hold an
  // error.
  CheckOk();
  return Form->ShowModal() == mrOk;
}
