#pragma once
// The sun and moon window: sun and moon times, distances, the moon's age and phase and facts
// about the day for a city chosen from the built-in list and a date. The list of places is
// carried packed in the window; the chosen city is remembered in ProgrammInfo.MoonCity.
#include <vector>

#include "platform/gui/Forms.h"
#include "platform/text/AnsiText.h"
#include "platform/text/DateTime.h"

class TEdit2;
class TMyGroupBox;
class TBinaryData;
class TPanelBtn;
class TOkbutton;
class TMyComboBox;
class tSonnenMond;
class tKalender;

// The list of places as 1252 text, one place a line up to the first empty line.
extern const char* const kMondCityList;

// The place chosen when none is remembered (or the remembered one is no longer listed).
constexpr const char* kMondDefaultCity = "Deutschland - Aachen";
// The window computes the days after the first up to the last (2.1.1900 to 31.12.2999, the
// last date its date field holds); a date field value of 2 or below counts as no date.
constexpr TDateTime kMondErsterTag = 2;  // 1.1.1900
constexpr TDateTime kMondLetzterTag = 401768;  // 31.12.2999

// Degrees of a text like 6° 05' 04" O; east longitudes and south latitudes are negative.
double ParseCoordinate(const WideString& text);
// One line of the list as the five "|"-separated columns of its row.
WideString CityLineToRow(const AnsiString& line);
// The sign of a day and month, the default outside 1..31 and 1..12.
WideString ZodiacSign(int day, int month, const WideString& fallback);
// The default for dates below 1000.
WideString ZodiacSignOfDate(const WideString& fallback, TDateTime date);

class TMondform : public TForm {
  PELORIN_CLASS(TMondform, TForm)
 public:
  explicit TMondform(TComponent* owner);
  ~TMondform() override;

  void FormCreate(TObject* sender);
  void cityChangeHier(TObject* sender);
  void ShowData();
  void FormDestroy(TObject* sender);
  void FormClick(TObject* sender);
  // Sets the fields' captions (again after the form took its style).
  void FormShow(TObject* sender);

  struct FieldCaption {
    TEdit2* Field;
    WideString Links, Rechts;
  };
  std::vector<FieldCaption> Captions;
  // The longest text of each field of Captions, same order ("" fills the row).
  struct FieldSample {
    TEdit2* Field;
    WideString Text;
  };
  std::vector<FieldSample> Samples;

  tSonnenMond* SonneMond() const { return sonneMond_; }
  // A message shown once the window is up (a date it was opened for and cannot compute).
  void SayWhenShown(const WideString& text) { pendingSay_ = text; }
  // Enter in the date field says a date the window cannot compute before it closes.
  void WndProc(TMessage& msg) override;

  TMyGroupBox *zeitbox = nullptr, *erdebox = nullptr, *sonnebox = nullptr, *mondbox = nullptr;
  TEdit2 *datum = nullptr, *Uhrzeit = nullptr, *restzeit = nullptr, *bisheute = nullptr,
         *wochentag = nullptr, *tageimjahr = nullptr, *xteTag = nullptr, *jahresende = nullptr,
         *jahreszeit = nullptr, *sterntxt = nullptr;
  TMyComboBox* city = nullptr;
  TEdit2 *laengetxt = nullptr, *breitetxt = nullptr;
  TEdit2 *sonnenauf = nullptr, *sonnenmax = nullptr, *sonnenunter = nullptr, *tageslaenge = nullptr,
         *sonnenkm = nullptr;
  TEdit2 *mondauf = nullptr, *mondmax = nullptr, *mondunter = nullptr, *mondalter = nullptr,
         *mondphase = nullptr, *mondkm = nullptr;
  TBinaryData* citydat = nullptr;
  TPanelBtn* PanelBtn1 = nullptr;
  TOkbutton* Okbutton1 = nullptr;

 private:
  tSonnenMond* sonneMond_ = nullptr;
  bool changing_ = false;
  // The date text last said to be out of range or impossible.
  WideString said_;
  // The last whole date computed: its data stay while a date is typed over it.
  TDateTime lastDay_ = -1;
  // Enter or leaving the field: the date is taken as it stands.
  bool confirming_ = false;
  WideString pendingSay_;
};

// The message for a date the window does not compute (text as dd.mm.yyyy).
WideString MondOutOfRangeText(const WideString& text);
// Shows the window modally for today, or for a date, and frees it.
void ShowMondFenster();
void ShowMondFenster(TDateTime date);
// Lets the calendar's sun and moon button open the window.
void InstallMondFenster();
