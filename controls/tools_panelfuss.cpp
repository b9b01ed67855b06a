/*
 * Builds a captionless, borderless footer bar; dropping csSetCaption keeps the component name from
 * becoming its caption.
 */
#include "controls/tools_panelfuss.h"

#include "services/tools_style.h"

TPanelFuss::TPanelFuss(TComponent* owner) : TPanel(owner) {
  ControlStyle &= ~TControlStyle(csSetCaption);
  SetCaption(AnsiString());
  SetBevelOuter(bvNone);
  SetBevelInner(bvNone);
  SetBorderStyle(bsNone);
  SetAlign(alBottom);
  SetHeight(38);
  SetParentColor(false);
  SetColor(Stil.FooterColor);
}
