// Sun and moon data of one day and place in Central European time.
#include "calendar/tool_kalender_Time_.h"

#include <cmath>

#include "platform/system/Process.h"
#include "services/Utili2_dates.h"

namespace {

// The last Sunday on or before the given day.
TDateTime LastSundayUpTo(int year, int month, int day) {
  const TDateTime d = EncodeDate(year, month, day);
  return d - (DayOfWeek(d) - 1);
}

// Central European time minus Universal Time, in days.
TDateTime LocalOffset(TDateTime date) { return (IsSummerTimeCE(date) ? 2.0 : 1.0) / 24.0; }

}  // namespace

bool IsSummerTimeCE(TDateTime date) {
  try {
    int year, month, day;
    DecodeDate(date, year, month, day);
    if (year < 1980) return false;
    const TDateTime start = LastSundayUpTo(year, 3, 31);
    const TDateTime end = year > 1995 ? LastSundayUpTo(year, 10, 31) : LastSundayUpTo(year, 9, 30);
    return start <= date && date < end;
  } catch (const Exception&) {
    return false;
  }
}

long double MinIlluminationOfDay(TDateTime date) {
  const TDateTime start = std::trunc(date);
  long double lowest = MoonIlluminatedFraction(start);
  for (int hour = 1; hour <= 23; ++hour) {
    const long double k = MoonIlluminatedFraction(start + hour / 24.0);
    if (k < lowest) lowest = k;
  }
  return lowest;
}

void tSonnenMond::CalcSun() {
  SonneKm = SunDistanceAU(Datum) * AU_km;
  const TDateTime offset = LocalOffset(Datum);
  SonneAuf = offset + SunRise(Laenge, Breite, Datum);
  SonneUnter = offset + SunSet(Laenge, Breite, Datum);
  SonneMax = offset + SunTransit(Laenge, Breite, Datum);
}

void tSonnenMond::CalcMoon() {
  MondKm = MoonDistanceKm(Datum);
  const long double y = MinIlluminationOfDay(Datum - 1);
  const long double t = MinIlluminationOfDay(Datum);
  const long double n = MinIlluminationOfDay(Datum + 1);
  if (y > t)
    Mondphase = n > t ? 0 : 3;
  else
    Mondphase = n >= t ? 1 : 2;
  const TDateTime offset = LocalOffset(Datum);
  MondAuf = offset + MoonRise(Laenge, Breite, Datum);
  MondUnter = offset + MoonSet(Laenge, Breite, Datum);
  MondMax = offset + MoonTransit(Laenge, Breite, Datum);
  MondAlter = static_cast<float>(MoonAge(Datum));
}

void tSonnenMond::Calculate(TDateTime date) {
  const TDateTime now = Now();
  Restzeit = (std::trunc(now) + 1) - now;
  Datum = date;
  // Calendar dates throughout, also below 10000 (before 18.5.1927).
  int month, day;
  DecodeDate(date, Jahr, month, day);
  Schaltjahr = IsLeapYear(Jahr);
  CalcSun();
  CalcMoon();
  const TDateTime today = std::trunc(date);
  TagImJahr = static_cast<int>(today - EncodeDate(Jahr, 1, 1)) + 1;
  TageBisJahresende = static_cast<int>(EncodeDate(Jahr, 12, 31) - today);
  TageImJahr = Schaltjahr ? 366 : 365;
}

AnsiString tSonnenMond::GetMondphaseText() const {
  switch (Mondphase) {
    case 0: return "Neumond";
    case 1: return "zunehmend";
    case 2: return "Vollmond";
    case 3: return "abnehmend";
    default: return "-";
  }
}

AnsiString tSonnenMond::GetJahreszeitText() const {
  int year, month, day;
  DecodeDate(Datum, year, month, day);
  if (Datum < EquinoxSolstice(year, 1)) return "Winter";
  if (Datum < EquinoxSolstice(year, 2)) return A("Frühling");
  if (Datum < EquinoxSolstice(year, 3)) return "Sommer";
  if (Datum < EquinoxSolstice(year, 0)) return "Herbst";
  return "Winter";
}

WideString tSonnenMond::GetWochentagText() const { return WeekdayText(false, Datum); }
