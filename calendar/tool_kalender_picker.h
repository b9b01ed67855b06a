#pragma once
// The date picker: a modal window with one calendar that returns a date, or in range mode a
// date and an end date. InstallDatePicker lets the button of every date field open it.
#include "platform/gui/Component.h"
#include "platform/text/DateTime.h"

class TForm;
class TEdit2;
class tKalender;

class tKalender_form : public TObject {
 public:
  tKalender_form() = default;
  ~tKalender_form() override;
  tKalender_form(const tKalender_form&) = delete;
  tKalender_form& operator=(const tKalender_form&) = delete;

  // Shows the picker modally for the stored dates. True when closed with OK; then Datum (and
  // DatumEnde, 0 = none) hold the choice, the earlier date first. Else both stay as they were.
  bool Execute();

  // While Execute runs: the window and its calendar (for tests and the modal hook).
  TForm* Form = nullptr;
  tKalender* Kalender = nullptr;
  TDateTime Datum = 0;
  TDateTime DatumEnde = 0;  // 0: none
  bool Zeitraum = false;    // range mode
  // The dates the caller can hold (Letztes 0: any); OK on another one says so and keeps the window.
  TDateTime Erstes = 0, Letztes = 0;

 private:
  void BuildWindow();
  void FreeWindow();
  // True when a chosen date lies outside Erstes ... Letztes; date is that one.
  bool Refuses(TDateTime& date) const;
};

// Opens the picker for one date (range: with an end date as well), handing back only dates from
// erstes to letztes (letztes 0: any). True on OK.
bool PickDate(TDateTime& date, TDateTime erstes = 0, TDateTime letztes = 0);
bool PickDateRange(TDateTime& von, TDateTime& bis, TDateTime erstes = 0, TDateTime letztes = 0);

// Couples two date fields: the button of either opens the range picker with both dates and
// fills both. A field freed later is uncoupled by itself. nullptr for bis uncouples von.
void SetDateRangeFields(TEdit2* von, TEdit2* bis);
// The range partner of a field, nullptr when it is not coupled.
TEdit2* DateRangePartner(TEdit2* field);

// Sets TEdit2::DatePickerProc to the picker and the calendar's sun and moon button to the
// sun and moon window. Called once at program start.
void InstallDatePicker();
