/*
 * Sets up the dialog button bar once, at construction; clearing csSetCaption keeps the component
 * name from becoming its caption.
 */
#include "controls/tool_button_panel.h"

#include "services/tools_style.h"

TPanelBtn::TPanelBtn(TComponent* owner) : TPanel(owner) {
  ControlStyle &= ~TControlStyle(csSetCaption);
  SetCaption(AnsiString());
  SetBevelOuter(bvNone);
  SetBevelInner(bvNone);
  SetBorderStyle(bsNone);
  SetAlign(alBottom);
  SetHeight(38);
  SetParentColor(false);
  SetColor(Stil.ButtonBarColor);
}
