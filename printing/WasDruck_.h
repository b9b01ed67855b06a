#pragma once
// TWasDruckform: the small dialog that asks what of an open archive to print: the folder
// tree, the current folder or the description memo. Each showing starts at the folder tree;
// the caller enables the memo choice and reads the checked button after mrOk.
#include "platform/gui/Forms.h"

class TMyRadioButton;
class TPanelBtn;
class TOkbutton;
class TAbbruchbutton;

class TWasDruckform : public TForm {
  PELORIN_CLASS(TWasDruckform, TForm)
 public:
  explicit TWasDruckform(TComponent* owner);
  ~TWasDruckform() override;

  TMyRadioButton *radio1 = nullptr, *radio2 = nullptr, *radio3 = nullptr;
  TPanelBtn* PanelBtn1 = nullptr;
  TOkbutton* Okbutton1 = nullptr;
  TAbbruchbutton* Abbruchbutton1 = nullptr;

  void FormShow();
};

// The program's print-choice dialog (created at start, second of the windows).
extern TWasDruckform* WasDruckform;
