/*
 * Passes the panel's enabled state to its child controls, either to the direct ones or to every
 * depth as EnabledSub says. Resize takes over a constraint's minimum height once, clears the
 * constraint and enforces the height itself by switching alignment off.
 */
#include "controls/tools_panel.h"

TMyPanel::TMyPanel(TComponent* owner) : TCustomPanel(owner) {
  if (!HasState(csDesigning)) SetBevelOuter(bvNone);
}

void TMyPanel::EnableChildren(TWinControl* w, bool on, bool deep) {
  for (int i = 0; i < w->ControlCount(); ++i) {
    TControl* c = w->Controls(i);
    c->SetEnabled(on);
    if (deep)
      if (auto* wc = As<TWinControl>(c)) EnableChildren(wc, on, true);
  }
}

void TMyPanel::SetEnabled(bool b) {
  EnableChildren(this, b, EnabledSub);
  TCustomPanel::SetEnabled(b);
}

void TMyPanel::Resize() {
  // SetAlign and SetHeight below can resize again; resizing_ keeps that nested call from repeating
  // the work.
  if (VirtualAlign && !resizing_) {
    resizing_ = true;
    if (Constraints()->MinHeight() != 0) {
      minHeight_ = Constraints()->MinHeight();
      if (!HasState(csDesigning)) Constraints()->SetMinHeight(0);
    }
    if (minHeight_ > 0 && Height() < minHeight_) {
      SetAlign(alNone);
      SetHeight(minHeight_);
    }
    resizing_ = false;
  }
  TCustomPanel::Resize();
}
