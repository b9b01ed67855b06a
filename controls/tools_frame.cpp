/*
 * Provides a frame base that fills its parent and keeps a main caption plus a status suffix. It
 * hands the combined caption to the nearest panel or tab sheet, or to the outermost parent, and
 * routes string commands to virtual hooks.
 */
#include "controls/tools_frame.h"

#include "controls/tool_start_.h"
#include "platform/gui/ExtCtrls.h"
#include "services/tools_translate.h"

WideString FrameMessageText;

tmyFrame::tmyFrame(TComponent* owner) : TCustomFrame(owner) {
  SetAlign(alClient);
  OnActivate = [this](TObject*) { Activated(); };
}

void tmyFrame::SetCaption(const WideString& text) {
  caption_ = text;
  SetText(WideToAnsi(text));
}

void tmyFrame::FrameInit() {
  initialised_ = true;
  // An uncaptioned frame uses its component name, and the caption at this point becomes the main
  // caption.
  if (caption_.empty()) SetCaption(AnsiToWide(Name()));
  capmain_ = caption_;
}

void tmyFrame::SetCapmain(const WideString& text) {
  capmain_ = text;
  // A main caption other than the component name clears the status, which also refreshes the
  // caption shown.
  if (text != AnsiToWide(Name())) SetCapst(WideString());
}

void tmyFrame::SetCapst(const WideString& text) {
  capst_ = TranslateText(text);
  const WideString main = TranslateText(capmain_);
  SetCaption(text.empty() ? main : main + u" - " + capst_);
  TWinControl* p = Parent();
  if (!p) return;
  auto isTarget = [](TWinControl* w) { return w->IsExactly<TPanel>() || w->ClassName() == "TmyTabSheet"; };
  while (!isTarget(p) && p->Parent()) p = p->Parent();
  if (p->ClassName() == "TmyTabSheet") {
    // A tab sheet takes the caption only when its Tag is -1000.
    if (p->Tag != -1000) return;
  }
  if (auto* my = As<tmycontrol>(p))
    my->SetCaption(caption_);
  else
    p->SetText(WideToAnsi(caption_));
}

void tmyFrame::DoCommand(TObject*, const AnsiString& command) {
  if (command == "refreshfirma")
    RefreshFirma();
  else if (command == "drucken")
    Print();
  else if (command == "checkok")
    CheckInput(FrameMessageText);
}
