/*
 * Builds the print-choice dialog in code: three radio buttons stacked in the client area, then an
 * OK and a cancel button on a button panel, sized only after the style pass. The first instance
 * built becomes the global WasDruckform, and the destructor clears that pointer only if it still
 * points at this instance. Each showing checks the first radio button again.
 */
#include "printing/WasDruck_.h"

#include <algorithm>

#include "controls/tool_button_.h"
#include "controls/tool_button_panel.h"
#include "controls/tool_start_bild.h"
#include "controls/tools_radiobutton.h"
#include "services/tools_style.h"

TWasDruckform* WasDruckform = nullptr;

namespace {
constexpr int kLeft = 24;
constexpr int kWidth = 300;
}  // namespace

TWasDruckform::TWasDruckform(TComponent* owner) : TForm(owner, 0) {
  SetName("WasDruckform");
  SetBorderStyle(bsDialog);
  BorderIcons = biSystemMenu;
  Position = poScreenCenter;
  SetCaption("Was wollen Sie drucken?");
  SetClientWidth(kWidth);
  SetClientHeight(112 + 38);
  if (auto icon = GetBildIcon(bi_Drucken)) Icon()->Assign(*icon);

  // Each radio button spans the width minus kLeft on both sides (300 - 2 * 24 = 252 pixels) and is
  // 22 high; the caption goes through A before it is set.
  auto radio = [this](const char* name, const char* caption, int top) {
    auto* r = new TMyRadioButton(this);
    r->SetName(name);
    r->SetParent(this);
    r->SetBounds(kLeft, top, kWidth - 2 * kLeft, 22);
    r->SetCaption(A(caption));
    return r;
  };
  radio1 = radio("radio1", "Verzeichnisbaum", 18);
  radio2 = radio("radio2", "aktuelles Verzeichnis", 48);
  radio3 = radio("radio3", "Memo", 78);
  // The quiet setter checks radio1 while the dialog is being built; FormShow checks it again with
  // the normal setter on each showing.
  radio1->SetCheckedQuiet(true);

  PanelBtn1 = new TPanelBtn(this);
  PanelBtn1->SetName("PanelBtn1");
  PanelBtn1->SetParent(this);
  Okbutton1 = new TOkbutton(this);
  Okbutton1->SetName("Okbutton1");
  Okbutton1->SetParent(PanelBtn1);
  Okbutton1->SetDefault(true);
  Abbruchbutton1 = new TAbbruchbutton(this);
  Abbruchbutton1->SetName("Abbruchbutton1");
  Abbruchbutton1->SetParent(PanelBtn1);
  Abbruchbutton1->Cancel = true;

  // Widths are widened only after ApplyFormStyle, so AutoWidth measures the captions in the final
  // style; a button never shrinks below its current width.
  ApplyFormStyle(this);
  Okbutton1->SetWidth(std::max(Okbutton1->Width(), Okbutton1->AutoWidth()));
  Abbruchbutton1->SetWidth(std::max(Abbruchbutton1->Width(), Abbruchbutton1->AutoWidth()));
  // OK sits 12 pixels from the left and cancel 12 from the form's client width on the right, both
  // 7 from the panel top.
  Okbutton1->SetBounds(12, 7, Okbutton1->Width(), Okbutton1->Height());
  Abbruchbutton1->SetBounds(ClientWidth() - 12 - Abbruchbutton1->Width(), 7,
                            Abbruchbutton1->Width(), Abbruchbutton1->Height());

  OnShow = [this](TObject*) { FormShow(); };
  if (!WasDruckform) WasDruckform = this;
}

TWasDruckform::~TWasDruckform() {
  if (WasDruckform == this) WasDruckform = nullptr;
}

// Resets the choice to radio1 each time the dialog is shown, whatever was checked the last time.
void TWasDruckform::FormShow() { radio1->SetChecked(true); }
