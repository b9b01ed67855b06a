#pragma once
// tKalender: the owner-drawn calendar. A whole year as twelve month blocks (four columns, three
// rows) or one month, weeks starting on Monday, optional ISO week numbers, legend and
// information line, tagged days (holidays, school holidays, other events), and the selection
// of one date or a range by mouse or keys. Two arrow buttons step through years or months,
// "Mond-Daten" opens the sun and moon window for the selected date, "Ok" closes the window.
#include <functional>
#include <unordered_map>
#include <vector>

#include "controls/tool_button_.h"
#include "controls/tool_start_.h"
#include "platform/text/DateTime.h"

// One tagged day (or a run of days before AddDayTag splits it).
struct tKalenderTag {
  TColor Farbe = -1;  // -1: none
  WideString Text;
  TDateTime Datum = 0;
  int Tage = 1;
  tbild Bild = bi_none;
  bool Feiertag = false;
  bool Ferien = false;
};

// An extra legend entry: a colour box (Farbe != -1) or an image, and its text.
struct tKalenderLegende {
  TColor Farbe = -1;
  tbild Bild = bi_none;
  WideString Text;
};

// One day cell of the kept layout; an empty rectangle means the day is not shown.
struct tKalenderZelle {
  TRect R{};
  WideString Text;
  int Block = 0;  // index into Blocks()
};

// Background colours of holidays and school holidays.
constexpr TColor KalenderFarbeFeiertag = 16050943;  // red 255, green 234, blue 244
constexpr TColor KalenderFarbeFerien = 0xE0FFFF;    // red 255, green 255, blue 224

// "No day" for the selection's end, the day under the mouse and a point off the days: below
// the first date there is, as every date from 1.1.0001 on can be shown (before 1900 they are
// negative).
constexpr TDateTime KalenderKeinTag = -1e9;

class tKalender;
// Shows the sun and moon window for a date (set by the window's unit); unset, the button logs.
using TMondFensterProc = std::function<void(tKalender* Kalender, TDateTime Datum)>;
extern TMondFensterProc MondFensterProc;

class tKalender : public tmycontrol {
  PELORIN_CLASS(tKalender, tmycontrol)
 public:
  explicit tKalender(TComponent* owner);
  ~tKalender() override;

  // Selection, in whole days. DatumEnde KalenderKeinTag: none.
  TDateTime Datum() const { return datum_; }
  void SetDatum(TDateTime value);
  TDateTime DatumEnde() const { return datumEnde_; }
  void SetDatumEnde(TDateTime value);

  bool GanzesJahr() const { return ganzesJahr_; }
  void SetGanzesJahr(bool on);
  bool WochenZahlen() const { return wochenZahlen_; }
  void SetWochenZahlen(bool on);
  bool WochenBalken() const { return wochenBalken_; }
  void SetWochenBalken(bool on);
  bool Zeitraum = false;     // range selection
  bool CanAuswahl = true;    // the user may select with the mouse
  bool ShowLegende = true;
  bool ShowMondBtn = true;
  bool ShowCloseBtn = true;
  bool ShowGitter = false;
  bool ShowFilled = false;   // stored only
  int InfoZeileHoehe() const { return infoZeileHoehe_; }
  void SetInfoZeileHoehe(int h);

  TColor FarbeKopfBack() const { return farbeKopfBack_; }
  void SetFarbeKopfBack(TColor c);
  TColor FarbeKopfFont() const { return farbeKopfFont_; }
  void SetFarbeKopfFont(TColor c);
  TColor FarbeAuswahl() const { return farbeAuswahl_; }
  void SetFarbeAuswahl(TColor c);
  TColor FarbeAuswahlBack() const { return farbeAuswahlBack_; }
  void SetFarbeAuswahlBack(TColor c);
  TColor FarbeBack() const { return farbeBack_; }
  void SetFarbeBack(TColor c);
  TColor FarbeTagFont() const { return farbeTagFont_; }
  void SetFarbeTagFont(TColor c);
  TColor FarbeSonntagFont() const { return farbeSonntagFont_; }
  void SetFarbeSonntagFont(TColor c);
  // Kept for stored forms; the day colours start from FarbeBack.
  TColor FarbeListeTagBack() const { return farbeListeTagBack_; }
  void SetFarbeListeTagBack(TColor c);

  // Asks for the tags of the shown year; else ProgrammInfo.HolidayHook is called with this
  // calendar (cast the void* back to tKalender* and call AddDayTag).
  TNotifyEvent onJahraufbauen;
  TNotifyEvent OnChangeDatum;

  // Tags of another year than the shown one are ignored; a run of days becomes one-day tags.
  void AddDayTag(const tKalenderTag& tag);
  void ClearDayTags();
  const std::vector<tKalenderTag>& DayTags() const { return tags_; }
  void AddLegende(const tKalenderLegende& entry);
  void ClearLegende();

  // Colour, joined texts and image of a day from its tags.
  TColor DayColor(TDateTime day) const;
  WideString DayText(TDateTime day) const;
  tbild DayImage(TDateTime day) const;
  bool DayHasTags(TDateTime day) const;
  // A tag that is neither holiday nor school holiday and has no colour or image of its own
  // (drawn as a red line).
  bool DayHasEvent(TDateTime day) const;

  // The day under the mouse, remembered during a drag (drawn with a dotted frame); none:
  // KalenderKeinTag.
  TDateTime TagUnterMaus() const { return mausTag_; }
  void SetTagUnterMaus(TDateTime day);
  // The date the view follows (its year, in the month view its month).
  TDateTime AnsichtDatum() const { return ansicht_; }

  // Layout; computed on painting and on mouse use, kept while the shown year stays.
  void Aufbauen();
  void VergissPositionen() { aufgebaut_ = false; Invalidate(); }
  TDateTime ErsterTag() const { return ersterTag_; }
  // The year of the view date (its Monday with WochenBalken).
  int ShownYear() const;
  const std::vector<tKalenderZelle>& Zellen() const { return zellen_; }
  // The cell rectangle of a day (empty when not shown) and the day at a point (none:
  // KalenderKeinTag).
  TRect DayRect(TDateTime day);
  // The ISO week shown beside the row of a day (-1 when the day is not laid out).
  int WeekNumberOf(TDateTime day);
  TDateTime DayAt(int x, int y);
  int RowHeight() const { return rowH_; }
  int ColWidth() const { return colW_; }
  int DayAreaHeight() const { return areaH_; }
  int InfoHeight() const;
  int LegendHeight() const { return ShowLegende ? 24 : 0; }
  // Month block rectangles of the last layout (12 in the year view, 1 in the month view).
  const std::vector<TRect>& Blocks() const { return blocks_; }
  // The text the information line shows.
  const WideString& InfoText() const { return infoText_; }

  Tmybtn* BtnBack() const { return btnBack_; }
  Tmybtn* BtnNext() const { return btnNext_; }
  Tmybtn* BtnMond() const { return btnMond_; }
  Tmybtn* BtnOk() const { return btnOk_; }

  // Back and next: direction -1 or +1; 12 months in the year view, else 1.
  void Blaettern(int direction);
  void MondBtnClick(TObject* sender);

  void Paint() override;
  void Resize() override;
  void KeyDown(TObject* sender, uint16_t& key, TShiftState shift) override;
  void MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TObject* sender, TShiftState shift, int x, int y) override;
  void MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseLeft(TObject* sender) override;
  using tmycontrol::KeyDown;
  using tmycontrol::MouseDown;
  using tmycontrol::MouseMove;
  using tmycontrol::MouseUp;

 private:
  void Changed(bool forget);
  void PlaceButtons();
  void AskForTags();
  void AddOneDay(const tKalenderTag& tag);
  const std::vector<size_t>* TagsOf(TDateTime day) const;
  void PaintBlock(TCanvas* c, const TRect& block, int year, int month);
  void PaintCells(TCanvas* c);
  void PaintInfo(TCanvas* c);
  void PaintInfoText(TCanvas* c);
  int CellIndex(TDateTime day) const;
  void StepDays(int days);
  void StepMonths(int months);

  TDateTime datum_ = 0, datumEnde_ = KalenderKeinTag;
  bool ganzesJahr_ = true, wochenZahlen_ = true, wochenBalken_ = false;
  int infoZeileHoehe_ = 40;
  TColor farbeKopfBack_ = clActiveCaption, farbeKopfFont_ = clCaptionText;
  TColor farbeAuswahl_ = clCaptionText, farbeAuswahlBack_ = clActiveCaption;
  TColor farbeBack_ = clWindow, farbeTagFont_ = clWindowText, farbeSonntagFont_ = clRed;
  TColor farbeListeTagBack_ = clRed;

  const int kopfH_ = 30;
  int rowH_ = 0, colW_ = 0, areaH_ = 0, gridRows_ = 6;
  TDateTime ersterTag_ = 0, ansicht_ = 0;
  TDateTime mausTag_ = KalenderKeinTag, anker_ = KalenderKeinTag;
  bool dragging_ = false;
  // Kept layout: the year tags were asked for and the key of the positions.
  bool aufgebaut_ = false, asking_ = false, tagsGefragt_ = false;
  int jahr_ = 0, tagsJahr_ = 0, layoutMonat_ = 0, layoutW_ = -1, layoutH_ = -1;
  std::vector<tKalenderZelle> zellen_;
  std::vector<TRect> blocks_;
  std::vector<tKalenderTag> tags_;
  std::unordered_map<long long, std::vector<size_t>> tagIndex_;  // day -> tags, list order
  std::vector<tKalenderLegende> legende_;
  WideString infoText_;
  Tmybtn *btnBack_ = nullptr, *btnNext_ = nullptr, *btnMond_ = nullptr, *btnOk_ = nullptr;
};
