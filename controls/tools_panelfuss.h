#pragma once
// TPanelFuss: a footer bar in the style's footer colour.
#include "platform/gui/ExtCtrls.h"

class TPanelFuss : public TPanel {
  PELORIN_CLASS(TPanelFuss, TPanel)
 public:
  // No caption, border or bevel, bottom-aligned, 38 high, in Stil.FooterColor.
  explicit TPanelFuss(TComponent* owner);
};
