/*
 * Registers form-check handlers by class name for five kinds of control. Edit fields, radio groups
 * and memos get a Validate callback that refreshes the control's error flag, reads it and fills a
 * message. Tab sheets and frames get a role and accessors instead. Each built message is a
 * template with a quoted %a, followed by the control's caption; without a caption a plain fallback
 * is used.
 */
#include "controls/tool_formcheck_register.h"

#include "controls/tool_edit_.h"
#include "controls/tool_pagecontrol_.h"
#include "controls/tools_frame.h"
#include "controls/tools_memo.h"
#include "controls/tools_radiogroup.h"
#include "services/tools_formcheck.h"

namespace {

// Walks from the control's own class info up the Parent chain, so a class derived from the named
// one also matches. Classes are compared by name only.
bool ClassChainHas(const TControl* c, const char* name) {
  for (const TClassInfo* ci = c->ClassInfo(); ci; ci = ci->Parent)
    if (AnsiString(ci->Name) == name) return true;
  return false;
}

// The message of an edit field in error: its own error text, else one built from its caption
// and input type.
WideString EditMessage(TEdit2* e) {
  WideString own = e->Fehlertext();
  if (!own.empty()) return own;
  // The left caption is preferred; the top caption is used only when the left one is empty.
  const WideString caption = !e->CapLinks().empty() ? e->CapLinks() : e->CapOben();
  if (!caption.empty()) {
    WideString t;
    if (e->Na_typ() == na_zahl) {
      const double v = e->valr();
      // Equal minimum and maximum give the missing-value text. Too large is only tested when the
      // range is ordered, so with MinWert 5, MaxWert 1 and a value of 0 the too-small text
      // follows.
      if (e->MinWert == e->MaxWert) t = W("\"%a\" fehlt|");
      else if (e->MinWert < e->MaxWert && v > e->MaxWert) t = W("\"%a\" ist zu groß|");
      else if (v < e->MinWert) t = W("\"%a\" ist zu klein|");
      // An error without a fitting text still has to reach the caller.
      else t = W("\"%a\" ist ungültig|");
    } else if (e->Na_typ() == na_datum) {
      // A caption that already contains "datum", in any case, gets the short text, so the word is
      // not repeated.
      t = WideLowerCase(caption).find(u"datum") != WideString::npos ? W("\"%a\" fehlt|") : W("\"%a\"- Datum fehlt|");
    } else if (ClassChainHas(e, "TMyComboBox")) {
      t = W("\"%a\" bitte auswählen|");
    } else {
      t = W("\"%a\" ist zu kurz|");
    }
    return t + caption;
  }
  switch (e->Na_typ()) {
    case na_jahr: return W("Jahr fehlt");
    case na_datum: return W("Datum fehlt");
    case na_zeit: return W("Uhrzeit fehlt");
    case na_telefon: return W("Telefonnummer ist ungültig");
    case na_http: return W("Internetadresse / Homepage ist ungültig");
    case na_email: return W("E-Mail-Adresse ist ungültig");
    default: return W("Text ist zu kurz");
  }
}

}  // namespace

void RegisterFormCheckControls() {
  TFormCheckControl edit;
  // Validate runs first so the error flag matches the current text before it is read. A true
  // result means no error and leaves message untouched.
  edit.Validate = [](TControl* c, WideString& message) {
    auto* e = static_cast<TEdit2*>(c);
    e->Validate();
    if (!e->Fehler()) return true;
    message = EditMessage(e);
    return false;
  };
  RegisterFormCheckControl("TEdit2", edit);

  TFormCheckControl group;
  group.Validate = [](TControl* c, WideString& message) {
    auto* g = static_cast<TmyRadiogroup*>(c);
    if (!g->Fehler()) return true;
    message = W("bitte aus der Gruppe \"%a\" einen Eintrag wählen|") + g->Caption();
    return false;
  };
  RegisterFormCheckControl("TmyRadiogroup", group);

  TFormCheckControl memo;
  memo.Validate = [](TControl* c, WideString& message) {
    auto* m = static_cast<TMyMemo*>(c);
    m->CheckMinLength();
    if (!m->Fehler()) return true;
    if (!m->CapLinks().empty()) message = W("\"%a\" ist zu kurz|") + m->CapLinks();
    else if (!m->CapOben().empty()) message = W("\"%a\" ist zu kurz|") + m->CapOben();
    else message = W("Memo ist zu kurz");
    return false;
  };
  RegisterFormCheckControl("TMyMemo", memo);

  TFormCheckControl sheet;
  // Tab sheets and frames are not validated here: they are registered by role, with accessors for
  // visibility, caption, error marking and the frame's own input check.
  sheet.Role = fcTabSheet;
  sheet.TabVisible = [](TControl* c) { return static_cast<TmyTabSheet*>(c)->TabVisible(); };
  sheet.Caption = [](TControl* c) { return static_cast<TmyTabSheet*>(c)->Caption(); };
  sheet.SetFehler = [](TControl* c, bool on) { static_cast<TmyTabSheet*>(c)->SetFehler(on); };
  RegisterFormCheckControl("TmyTabSheet", sheet);

  TFormCheckControl frame;
  frame.Role = fcFrame;
  frame.Initialised = [](TControl* c) { return static_cast<tmyFrame*>(c)->Initialised(); };
  frame.CheckInput = [](TControl* c, WideString& message) { static_cast<tmyFrame*>(c)->CheckInput(message); };
  RegisterFormCheckControl("tmyFrame", frame);
}
