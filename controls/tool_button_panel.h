#pragma once
// TPanelBtn: the bar along the bottom of a dialog that carries its buttons.
#include "platform/gui/ExtCtrls.h"

class TPanelBtn : public TPanel {
  PELORIN_CLASS(TPanelBtn, TPanel)
 public:
  // No caption, border or bevel, bottom-aligned, 38 high, in Stil.ButtonBarColor.
  explicit TPanelBtn(TComponent* owner);
};
