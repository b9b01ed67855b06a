/*
 * Implements the calendar control's behaviour: the date setters, a store of day tags, stepping by
 * days and months, and key and mouse handling. datum_ and datumEnde_ hold the selection, and
 * ansicht_ holds the date whose year the view and the tags follow. Tags sit in tags_ and are
 * indexed by whole day in tagIndex_. That index must be rebuilt whenever positions in tags_ shift.
 * Many changes only call Invalidate; style setters also clear aufgebaut_ so the layout is computed
 * again. Mouse handling calls Aufbauen before it tests any position.
 */
#include "calendar/tool_kalender_.h"

#include <algorithm>
#include <cmath>

#include "platform/system/Process.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_log.h"
#include "services/Utili2_start.h"
#include "services/tools_translate.h"

// Empty until a window installs a function; MondBtnClick logs instead when it is unset.
TMondFensterProc MondFensterProc;

namespace {

TDateTime Today() { return std::trunc(Now()); }

int YearOf(TDateTime d) {
  int y, m, t;
  DecodeDate(d, y, m, t);
  return y;
}

// Month arithmetic with the day clamped to the month's length; false when out of range.
bool AddMonths(TDateTime d, int months, TDateTime& out) {
  int y, m, t;
  DecodeDate(d, y, m, t);
  // Counts months from year 0. For example y = 5, m = 12 and months = 1 give total 72, which
  // yields ny 6 and nm 1.
  long long total = static_cast<long long>(y) * 12 + (m - 1) + months;
  // Below 12 is year 0 or earlier; 9999 * 12 + 11 is December of year 9999.
  if (total < 12 || total > 9999LL * 12 + 11) return false;
  const int ny = static_cast<int>(total / 12), nm = static_cast<int>(total % 12) + 1;
  // The day is clamped before encoding, so day 31 moved into a 30-day month becomes day 30.
  return TryEncodeDate(ny, nm, std::min(t, DaysInMonth(ny, nm)), out);
}

// 1.1.0001 to 31.12.9999.
bool InDateRange(TDateTime d) { return d >= -693593.0 && d < 2958466.0; }

// Texts are looked up in the "kalender" section, together with the control they belong to.
WideString Tr(const char* text, TComponent* control = nullptr) {
  return TranslateText(W(text), "kalender", control);
}

}  // namespace

tKalender::tKalender(TComponent* owner) : tmycontrol(owner) {
  ControlStyle |= csOpaque;
  TabStop = true;
  datum_ = Today();
  ansicht_ = datum_;
  // Only the size is set here; the position stays as it is.
  SetBounds(Left(), Top(), 750, 520);
  SetColor(farbeKopfBack_);

  auto makeBtn = [this](tbild image) {
    auto* b = new Tmybtn(this);
    b->SetParent(this);
    b->SetImage(image);
    b->SetFocusBtn(false);  // the keys stay with the calendar
    return b;
  };
  btnBack_ = makeBtn(bi_back);
  btnBack_->SetName("btnBack");
  btnBack_->SetBounds(10, 2, 30, 25);
  // Applies to the back and next buttons only.
  btnBack_->SetTimer(true);
  btnBack_->OnClick = [this](TObject*) { Blaettern(-1); };
  btnNext_ = makeBtn(bi_next);
  btnNext_->SetName("btnNext");
  btnNext_->SetBounds(100, 2, 30, 25);
  btnNext_->SetTimer(true);
  btnNext_->OnClick = [this](TObject*) { Blaettern(1); };

  btnMond_ = makeBtn(bi_Mond);
  btnMond_->SetName("btnMond");
  btnMond_->SetHeight(19);
  btnMond_->SetAutosize(true);
  btnMond_->SetCaption(Tr("Mond-Daten", btnMond_));
  btnMond_->OnClick = [this](TObject* s) { MondBtnClick(s); };

  btnOk_ = makeBtn(bi_close);
  btnOk_->SetName("btnOk");
  btnOk_->ModalResult = mrOk;
  btnOk_->Cancel = false;
  // Ok takes the Mond button's height so the two match when placed.
  btnOk_->SetHeight(btnMond_->Height());
  btnOk_->SetAutosize(true);
  btnOk_->SetCaption(Tr("Ok", btnOk_));
  // Runs after all four buttons exist, because placing them uses each one.
  PlaceButtons();
}

tKalender::~tKalender() = default;

// ---------------------------------------------------------------- properties

void tKalender::SetDatum(TDateTime value) {
  // A value outside the range is logged and dropped; the selection and view stay unchanged.
  if (!InDateRange(value)) {
    LogLine(A("Kalender: Datum außerhalb des Kalenders übergangen"), 0);
    return;
  }
  TDateTime v = std::trunc(value);
  // With the week bar, the selection becomes the seven days from MondayOfWeek(v) to v + 6. In
  // range mode without the bar, the end is left as it is.
  if (wochenBalken_) {
    v = MondayOfWeek(v);
    datumEnde_ = v + 6;
  } else if (!Zeitraum) {
    datumEnde_ = v;
  }
  // Returns before the event when the start has not changed.
  if (v == datum_) return;
  datum_ = v;
  // During a drag the layout stays under the pointer: a grey day of the neighbouring year or
  // month is selected where it is shown.
  if (!(dragging_ && MouseCapture())) ansicht_ = v;
  Invalidate();
  if (OnChangeDatum) OnChangeDatum(this);
}

void tKalender::SetDatumEnde(TDateTime value) {
  // Ignored unless range selection is on. KalenderKeinTag clears the end and skips the range
  // check.
  if (!Zeitraum) return;
  const bool none = value == KalenderKeinTag;
  if (!none && !InDateRange(value)) {
    LogLine(A("Kalender: Enddatum außerhalb des Kalenders übergangen"), 0);
    return;
  }
  const TDateTime v = none ? KalenderKeinTag : std::trunc(value);
  if (v == datumEnde_) return;
  datumEnde_ = v;
  Invalidate();
  if (OnChangeDatum) OnChangeDatum(this);
}

void tKalender::Changed(bool forget) {
  // forget clears aufgebaut_, so the next Aufbauen recomputes the layout instead of keeping it.
  if (forget) aufgebaut_ = false;
  Invalidate();
}

void tKalender::SetGanzesJahr(bool on) { ganzesJahr_ = on; Changed(true); }
void tKalender::SetWochenZahlen(bool on) { wochenZahlen_ = on; Changed(true); }
void tKalender::SetWochenBalken(bool on) { wochenBalken_ = on; Changed(true); }
// Negative heights are stored as 0.
void tKalender::SetInfoZeileHoehe(int h) { infoZeileHoehe_ = std::max(0, h); Changed(true); }
void tKalender::SetFarbeKopfBack(TColor c) {
  farbeKopfBack_ = c;
  // The control's own colour follows the head background.
  SetColor(c);
  Changed(true);
}
void tKalender::SetFarbeKopfFont(TColor c) { farbeKopfFont_ = c; Changed(true); }
void tKalender::SetFarbeAuswahl(TColor c) { farbeAuswahl_ = c; Changed(true); }
void tKalender::SetFarbeAuswahlBack(TColor c) { farbeAuswahlBack_ = c; Changed(true); }
void tKalender::SetFarbeBack(TColor c) { farbeBack_ = c; Changed(true); }
void tKalender::SetFarbeTagFont(TColor c) { farbeTagFont_ = c; Changed(true); }
void tKalender::SetFarbeSonntagFont(TColor c) { farbeSonntagFont_ = c; Changed(true); }
void tKalender::SetFarbeListeTagBack(TColor c) { farbeListeTagBack_ = c; Changed(true); }

void tKalender::SetTagUnterMaus(TDateTime day) {
  mausTag_ = InDateRange(day) ? std::trunc(day) : KalenderKeinTag;
  Invalidate();
}

// The information line takes space only while hints are shown.
int tKalender::InfoHeight() const { return ShowHint() ? infoZeileHoehe_ : 0; }

// ---------------------------------------------------------------- tags

int tKalender::ShownYear() const {
  // Follows the view date, not the selection, so tags belong to the year that is displayed.
  return YearOf(wochenBalken_ ? MondayOfWeek(ansicht_) : ansicht_);
}

void tKalender::AddDayTag(const tKalenderTag& tag) {
  // Tage of 1, 0 or below is added as a single day.
  if (tag.Tage < 2) {
    AddOneDay(tag);
    return;
  }
  // Only the days inside the shown year can be kept: the walk stays within it.
  const int year = ShownYear();
  TDateTime first = 0, last = 0;
  if (!TryEncodeDate(year, 1, 1, first) || !TryEncodeDate(year, 12, 31, last)) return;
  if (!InDateRange(tag.Datum)) return;
  const TDateTime start = std::trunc(tag.Datum);
  const TDateTime from = std::max(start, first);
  // Clips the run to the shown year. A run starting on 30 December with Tage 5 gives from = 30
  // December and to = 31 December, so only two days are added. A run lying wholly outside the year
  // leaves to before from, and the loop never runs.
  const TDateTime to = std::min(start + tag.Tage - 1, last);
  for (TDateTime d = from; d <= to; d += 1) {
    tKalenderTag one = tag;
    one.Datum = d;
    one.Tage = 1;
    AddOneDay(one);
  }
}

void tKalender::AddOneDay(const tKalenderTag& tag) {
  if (!InDateRange(tag.Datum) || YearOf(tag.Datum) != ShownYear()) return;
  tKalenderTag t = tag;
  t.Datum = std::trunc(tag.Datum);
  // Holidays get a prefix on their text, which DayText then shows.
  if (t.Feiertag) t.Text = W("Feiertag ") + t.Text;
  tags_.push_back(std::move(t));
  // The key is the whole day as an integer and the value is the tag's position, so the list keeps
  // insertion order.
  tagIndex_[static_cast<long long>(tags_.back().Datum)].push_back(tags_.size() - 1);
  // While the hook in AskForTags is adding tags, each addition skips its own repaint.
  if (!asking_) Invalidate();
}

void tKalender::ClearDayTags() {
  tags_.clear();
  tagIndex_.clear();
  Invalidate();
}

void tKalender::AddLegende(const tKalenderLegende& entry) {
  legende_.push_back(entry);
  Invalidate();
}

void tKalender::ClearLegende() {
  legende_.clear();
  Invalidate();
}

// Returns nullptr for a day without tags. The pointer points into tagIndex_, so any change to the
// tags invalidates it.
const std::vector<size_t>* tKalender::TagsOf(TDateTime day) const {
  auto it = tagIndex_.find(static_cast<long long>(std::trunc(day)));
  return it == tagIndex_.end() ? nullptr : &it->second;
}

bool tKalender::DayHasTags(TDateTime day) const { return TagsOf(day) != nullptr; }

TColor tKalender::DayColor(TDateTime day) const {
  TColor bg = farbeBack_;
  if (const auto* list = TagsOf(day)) {
    for (size_t i : *list) {
      const tKalenderTag& t = tags_[i];
      // Goes through the tags in list order. A tag's own colour applies only while the background
      // is still plain or a holiday colour, a holiday always sets its colour, and a school holiday
      // only replaces the plain background. So [Ferien, colour X] ends at X, and [colour X,
      // Ferien] also ends at X.
      const bool plain = bg == farbeBack_ || bg == KalenderFarbeFerien || bg == KalenderFarbeFeiertag;
      if (plain && t.Farbe != -1) bg = t.Farbe;
      if (t.Feiertag) bg = KalenderFarbeFeiertag;
      if (t.Ferien && bg == farbeBack_) bg = KalenderFarbeFerien;
    }
  }
  return bg;
}

WideString tKalender::DayText(TDateTime day) const {
  WideString text;
  if (const auto* list = TagsOf(day)) {
    for (size_t i : *list) {
      // Texts are joined with a comma and three spaces, in list order.
      if (!text.empty()) text += u",   ";
      text += tags_[i].Text;
    }
  }
  return text;
}

tbild tKalender::DayImage(TDateTime day) const {
  // The first image in list order wins.
  if (const auto* list = TagsOf(day))
    for (size_t i : *list)
      if (tags_[i].Bild != bi_none) return tags_[i].Bild;
  return bi_none;
}

bool tKalender::DayHasEvent(TDateTime day) const {
  if (const auto* list = TagsOf(day))
    for (size_t i : *list)
      if (!tags_[i].Feiertag && !tags_[i].Ferien && tags_[i].Farbe == -1 && tags_[i].Bild == bi_none)
        return true;
  return false;
}

void tKalender::AskForTags() {
  const int year = jahr_;
  // Tags of other years can never show again; the new year's are asked for.
  std::vector<tKalenderTag> keep;
  // Tags of other years are dropped. The positions shift as a result, so the index is rebuilt from
  // scratch.
  for (auto& t : tags_)
    if (YearOf(t.Datum) == year) keep.push_back(std::move(t));
  tags_ = std::move(keep);
  tagIndex_.clear();
  for (size_t i = 0; i < tags_.size(); ++i)
    tagIndex_[static_cast<long long>(tags_[i].Datum)].push_back(i);
  tagsJahr_ = year;
  asking_ = true;
  // onJahraufbauen takes precedence over ProgrammInfo.HolidayHook. asking_ is reset even when the
  // hook throws, so later additions repaint again.
  try {
    if (onJahraufbauen)
      onJahraufbauen(this);
    else if (ProgrammInfo.HolidayHook)
      ProgrammInfo.HolidayHook(this);
  } catch (...) {
    asking_ = false;
    throw;
  }
  asking_ = false;
}

// ---------------------------------------------------------------- stepping

void tKalender::StepDays(int days) {
  // A week bar moves by whole weeks: one day on would land on the same Monday again.
  if (wochenBalken_ && (days == 1 || days == -1)) days *= 7;
  SetDatum(datum_ + days);
}

void tKalender::StepMonths(int months) {
  TDateTime next = 0;
  // A step that leaves the supported years is ignored.
  if (AddMonths(datum_, months, next)) SetDatum(next);
}

void tKalender::Blaettern(int direction) {
  // Only the sign counts, and 0 steps forward. For example -3 in the year view gives -12 months.
  StepMonths((ganzesJahr_ ? 12 : 1) * (direction < 0 ? -1 : 1));
}

void tKalender::MondBtnClick(TObject*) {
  if (MondFensterProc) {
    MondFensterProc(this, datum_);
    return;
  }
  LogLine(A("Kalender: kein Fenster für Mond- und Sonnendaten"), 0);
}

void tKalender::Resize() {
  tmycontrol::Resize();
  aufgebaut_ = false;
  PlaceButtons();
  Invalidate();
}

// ---------------------------------------------------------------- keys

void tKalender::KeyDown(TObject* sender, uint16_t& key, TShiftState shift) {
  tmycontrol::KeyDown(sender, key, shift);
  // The base class sets key to 0 when it has handled it.
  if (key == 0) return;
  const bool withShift = (shift & ssShift) != 0;
  if (Zeitraum) {
    // In range mode, any key without Shift except 13 drops the anchor and the end. The first Shift
    // key sets both to the current date, and the step that follows then moves only Datum.
    if (!withShift && key != 13) {
      anker_ = KalenderKeinTag;
      SetDatumEnde(KalenderKeinTag);
    }
    if (withShift && anker_ == KalenderKeinTag) {
      anker_ = datum_;
      SetDatumEnde(datum_);
    }
  }
  switch (key) {
    case 13:
      // Key 13 clicks Ok only while Ok is visible and enabled.
      if (btnOk_->Visible() && btnOk_->Enabled()) btnOk_->Click(btnOk_);
      break;
    case 33: Blaettern(-1); break;
    case 34: Blaettern(1); break;
    case 37:
    case 45: StepDays(-1); break;
    case 39: StepDays(1); break;
    case 38: StepDays(-7); break;
    case 40: StepDays(7); break;
    case 72: SetDatum(Today()); break;
    case 74: StepMonths(12); break;
    case 77: StepMonths(1); break;
    case 106: StepMonths(-12); break;
    case 109: StepMonths(-1); break;
    default: break;
  }
}

// ---------------------------------------------------------------- mouse

void tKalender::MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
  tmycontrol::MouseDown(sender, button, shift, x, y);
  if (button != mbLeft) return;
  // The layout is brought up to date first, so blocks_ and DayAt match what is on screen.
  Aufbauen();
  if (Zeitraum && ganzesJahr_) {
    for (size_t k = 0; k < blocks_.size(); ++k) {
      const TRect& b = blocks_[k];
      // In the year view with range selection, a click in a block's head, inset 30 pixels at the
      // sides and 3 at top and bottom, selects the whole month. Block k = 2, for example, selects
      // month 3 from day 1 to its last day.
      if (x >= b.Left + 30 && x < b.Right - 30 && y >= b.Top + 3 && y < b.Top + kopfH_ - 3) {
        const int month = static_cast<int>(k) + 1;
        SetDatum(EncodeDate(jahr_, month, 1));
        SetDatumEnde(EncodeDate(jahr_, month, DaysInMonth(jahr_, month)));
        return;
      }
    }
  }
  // Clicks in the head strip, or with CanAuswahl off, start no drag.
  if (y < kopfH_ || !CanAuswahl) return;
  SetMouseCapture(true);
  dragging_ = true;
  const TDateTime day = DayAt(x, y);
  mausTag_ = day;
  // Only the anchor and the end are set here; Datum follows on move or release.
  if (day != KalenderKeinTag) {
    anker_ = day;
    SetDatumEnde(day);
  }
  Invalidate();
}

void tKalender::MouseMove(TObject* sender, TShiftState shift, int x, int y) {
  const TDateTime day = DayAt(x, y);
  // Acts only when the day under the pointer changes. SetDatum leaves ansicht_ alone while
  // dragging, so the layout stays put.
  if (dragging_ && day != mausTag_) {
    mausTag_ = day;
    if (day != KalenderKeinTag) SetDatum(day);
    Invalidate();
  }
  if (ShowHint()) {
    WideString text;
    if (day != KalenderKeinTag && DayHasTags(day))
      text = AnsiToWide(FormatDateTimeMode(6, day)) + u"  " + DayText(day);
    // Repaints only when the information text actually changes, not on every move.
    if (text != infoText_) {
      infoText_ = text;
      Invalidate();
    }
  }
  tmycontrol::MouseMove(sender, shift, x, y);
}

void tKalender::MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
  if (dragging_) {
    // The day let go on is taken in the layout of the drag.
    if ((!Zeitraum || datumEnde_ == KalenderKeinTag) && mausTag_ != KalenderKeinTag) SetDatum(mausTag_);
    dragging_ = false;
    SetMouseCapture(false);
  }
  tmycontrol::MouseUp(sender, button, shift, x, y);
}

void tKalender::MouseLeft(TObject* sender) {
  // Leaving the control ends any Shift range started from the keys.
  anker_ = KalenderKeinTag;
  tmycontrol::MouseLeft(sender);
}
