/*
 * Shows a modal window with one tKalender and returns either a single date or a start date with an
 * end date. PickDate and PickDateRange fill a tKalender_form, run Execute and copy the result
 * back. Execute builds a new window on each call, rejects an OK whose dates fall outside Erstes to
 * Letztes, puts the earlier date first and frees the window afterwards. One process-wide
 * TRangeLinks component pairs TEdit2 date fields. FieldPicker, which is installed as
 * TEdit2::DatePickerProc, uses that pairing to open the range picker and fill both fields.
 */
#include "calendar/tool_kalender_picker.h"

#include <cmath>
#include <map>
#include <utility>

#include "calendar/tool_kalender_.h"
#include "calendar/tool_kalender_mond.h"
#include "controls/tool_edit_.h"
#include "controls/tool_start_bild.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"
#include "platform/system/Process.h"
#include "services/Utili2_start.h"
#include "services/tools_msgbox.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

namespace {

WideString Tr(const char* text) { return TranslateText(W(text), "kalender"); }

// Range couples of date fields; a freed field drops its couple. The notice of a freed field
// comes from its base destructor, when it is a TEdit2 no more: the couples are kept by
// component and the freed one is never cast or touched.
class TRangeLinks : public TComponent {
 public:
  // Has no owner; the single instance lives in Links().
  TRangeLinks() : TComponent(nullptr) {}
  ~TRangeLinks() override {
    // Every key is the partner of another entry: the living fields are the partners.
    for (auto& [field, partner] : links_) {
      (void)field;
      partner.first->RemoveFreeNotification(this);
    }
  }
  // Any earlier couples of either field are dissolved first, so each field has at most one
  // partner. For example, Couple(a, b) followed by Couple(a, c) leaves b uncoupled. a is marked as
  // the start field.
  void Couple(TEdit2* a, TEdit2* b) {
    Uncouple(a);
    Uncouple(b);
    links_[a] = {b, true};
    links_[b] = {a, false};
    a->FreeNotification(this);
    b->FreeNotification(this);
  }
  // Removes both entries of the couple and both free notifications. A field that is not coupled is
  // ignored.
  void Uncouple(TEdit2* a) {
    auto it = links_.find(a);
    if (it == links_.end()) return;
    TEdit2* b = it->second.first;
    links_.erase(it);
    links_.erase(b);
    a->RemoveFreeNotification(this);
    b->RemoveFreeNotification(this);
  }
  TEdit2* Partner(TEdit2* a) const {
    auto it = links_.find(a);
    return it == links_.end() ? nullptr : it->second.first;
  }
  bool IsVon(TEdit2* a) const {
    auto it = links_.find(a);
    return it != links_.end() && it->second.second;
  }

 protected:
  void Notification(TComponent* comp, TOperation op) override {
    TComponent::Notification(comp, op);
    if (op != opRemove) return;
    auto it = links_.find(comp);
    if (it == links_.end()) return;
    TEdit2* other = it->second.first;
    links_.erase(it);
    links_.erase(other);
    // Only the survivor's notification is removed; the freed component is already being destroyed.
    other->RemoveFreeNotification(this);
  }

 private:
  // Keys are const TComponent* so Notification can look up the freed component without a cast.
  std::map<const TComponent*, std::pair<TEdit2*, bool>> links_;  // partner, is the start field
};

TRangeLinks& Links() {
  // A function-local static: one instance for the process, created on first use.
  static TRangeLinks links;
  return links;
}

// The picker behind the date fields' button.
bool FieldPicker(TEdit2* field, TDateTime& date) {
  // A field without a partner opens the single-date picker.
  TEdit2* partner = field ? Links().Partner(field) : nullptr;
  if (!partner) return PickDate(date, TEdit2::FirstDate, TEdit2::LastDate);
  const bool fieldIsVon = Links().IsVon(field);
  TEdit2* von = fieldIsVon ? field : partner;
  TEdit2* bis = fieldIsVon ? partner : field;
  // The field's own date comes in through date, and the partner's date is read from the partner
  // field.
  TDateTime a = fieldIsVon ? date : von->GetDateTime();
  TDateTime b = fieldIsVon ? bis->GetDateTime() : date;
  if (!PickDateRange(a, b, TEdit2::FirstDate, TEdit2::LastDate)) return false;
  // When no end date was chosen, the end takes the start date.
  if (b <= 0) b = a;
  // The asking field's value goes back through date, and the partner field is written directly.
  if (fieldIsVon) {
    date = a;
    bis->SetDateTime(b);
  } else {
    von->SetDateTime(a);
    date = b;
  }
  return true;
}

}  // namespace

tKalender_form::~tKalender_form() { FreeWindow(); }

void tKalender_form::FreeWindow() {
  delete Form;  // frees the calendar with it
  Form = nullptr;
  // Kalender was freed with the form, so it is cleared too.
  Kalender = nullptr;
}

void tKalender_form::BuildWindow() {
  Form = new TForm(nullptr, 0);
  Form->SetName("Kalenderform");
  Form->SetBorderStyle(bsSingle);
  Form->BorderIcons = biSystemMenu;
  if (Stil.Images)
    if (auto icon = ImageListIcon(BildToImageIndex(bi_Kalender))) Form->Icon()->Assign(*icon);
  Form->SetShowHint(true);
  Form->SetClientSize(750, 540);
  Form->KeyPreview = true;
  WideString caption = AnsiToWide(ProgrammInfo.Title) + u" " + AnsiToWide(ProgrammInfo.Homepage) + u" - " +
                       Tr("Kalender");
  // In range mode the caption tells the user to drag with the mouse.
  if (Zeitraum) caption += WideString(15, u' ') + u"(" + Tr("Bereich: mit Maus ziehen") + u")";
  Form->SetCaption(WideToAnsi(caption));

  Kalender = new tKalender(Form);
  Kalender->SetName("Kalender");
  Kalender->SetParent(Form);
  Kalender->SetAlign(alClient);
  Kalender->SetWochenZahlen(true);
  Kalender->Zeitraum = Zeitraum;
  TForm* form = Form;
  // A double click on the calendar closes the window with OK.
  Kalender->OnDblClick = [form](TObject*) { form->SetModalResult(mrOk); };

  // An empty field starts the calendar at today instead of 1899.
  TDateTime start = std::trunc(Datum);
  if (start < 1 && DatumEnde <= 0) start = std::trunc(Now());
  Kalender->SetDatum(start);
  if (DatumEnde > 0) {
    // With an empty start but an end date set, the calendar starts on the end date.
    if (Kalender->Datum() < 1) Kalender->SetDatum(DatumEnde);
    Kalender->SetDatumEnde(DatumEnde);
  }
  // The hover marker starts on the selected day.
  Kalender->SetTagUnterMaus(Kalender->Datum());

  tKalender* k = Kalender;
  auto step = [k](int days) { k->SetDatum(k->Datum() + days); };
  // KeyPreview lets the form see keys first. Enter and Escape close with OK and Cancel, and the
  // plus and minus keys move the date by one day. key is set to 0 so the calendar does not handle
  // the key again. The main-keyboard plus and minus are taken only without Shift and are passed on
  // otherwise.
  Form->OnKeyDown = [form, step](TObject*, uint16_t& key, TShiftState shift) {
    switch (key) {
      case VK_RETURN:
        form->SetModalResult(mrOk);
        key = 0;
        break;
      case VK_ESCAPE:
        form->SetModalResult(mrCancel);
        key = 0;
        break;
      case VK_ADD:
        step(1);
        key = 0;
        break;
      case VK_SUBTRACT:
        // One day, before the calendar's own month step on this key.
        step(-1);
        key = 0;
        break;
      case VK_OEM_PLUS:
        if (!(shift & ssShift)) {
          step(1);
          key = 0;
        }
        break;
      case VK_OEM_MINUS:
        if (!(shift & ssShift)) {
          step(-1);
          key = 0;
        }
        break;
      default:
        break;
    }
  };
  // Plus and minus that arrive as characters also step one day.
  Form->OnKeyPress = [step](TObject*, char& key) {
    if (key == '+' || key == '-') {
      step(key == '+' ? 1 : -1);
      key = 0;
    }
  };
  // Only a close with OK is checked. A date outside Erstes to Letztes keeps the window open and
  // names that date.
  Form->OnCloseQuery = [this](TObject*, bool& canClose) {
    if (Form->ModalResult() != mrOk) return;
    TDateTime refused = 0;
    if (!Refuses(refused)) return;
    canClose = false;
    MessageDialog("Das Datum " + DateToStr(refused) + A(" kann hier nicht eingetragen werden: möglich sind Daten vom ") +
                      DateToStr(Erstes) + " bis zum " + DateToStr(Letztes) + ".",
                  mtInformation, mbOK);
  };
  Form->SetActiveControl(Kalender);
}

bool tKalender_form::Refuses(TDateTime& date) const {
  // When Letztes is 0 or below, every date is accepted and Erstes is not checked either.
  if (Letztes <= 0) return false;
  const TDateTime b = Kalender->DatumEnde();
  // Checks the start date, then the end date (or the start again when there is none), and reports
  // the first one that fails. For example, with Erstes 100 and Letztes 200, a start of 150 and an
  // end of 250 report 250.
  for (TDateTime d : {Kalender->Datum(), b != KalenderKeinTag ? b : Kalender->Datum()}) {
    date = d;
    if (d < Erstes || d > Letztes) return true;
  }
  return false;
}

bool tKalender_form::Execute() {
  // Any window left from an earlier run is freed so each call starts fresh.
  FreeWindow();
  BuildWindow();
  ApplyFormStyle(Form);
  CenterForm(Form, true);
  TDateTime refused = 0;
  // Refuses is checked again after the modal loop, so an out-of-range OK never changes Datum.
  const bool ok = Form->ShowModal() == mrOk && !Refuses(refused);
  if (ok) {
    TDateTime a = Kalender->Datum();
    TDateTime b = Kalender->DatumEnde();
    if (b == KalenderKeinTag) b = 0;  // the calendar's "none"
    // The earlier date is stored first.
    if (b > 0 && b < a) std::swap(a, b);
    Datum = a;
    DatumEnde = b;
  }
  FreeWindow();
  return ok;
}

bool PickDate(TDateTime& date, TDateTime erstes, TDateTime letztes) {
  tKalender_form picker;
  picker.Datum = date;
  picker.Erstes = erstes;
  picker.Letztes = letztes;
  // On cancel, date keeps its value.
  if (!picker.Execute()) return false;
  date = picker.Datum;
  return true;
}

bool PickDateRange(TDateTime& von, TDateTime& bis, TDateTime erstes, TDateTime letztes) {
  tKalender_form picker;
  picker.Zeitraum = true;
  picker.Erstes = erstes;
  picker.Letztes = letztes;
  picker.Datum = von;
  // An end date of 0 or below is passed as 0 (none). After OK, bis can be 0 when no end was
  // chosen.
  picker.DatumEnde = bis > 0 ? bis : 0;
  if (!picker.Execute()) return false;
  von = picker.Datum;
  bis = picker.DatumEnde;
  return true;
}

void SetDateRangeFields(TEdit2* von, TEdit2* bis) {
  // A null von does nothing.
  if (!von) return;
  if (!bis) {
    Links().Uncouple(von);
    return;
  }
  Links().Couple(von, bis);
}

TEdit2* DateRangePartner(TEdit2* field) { return Links().Partner(field); }

void InstallDatePicker() {
  TEdit2::DatePickerProc = FieldPicker;
  InstallMondFenster();
}
