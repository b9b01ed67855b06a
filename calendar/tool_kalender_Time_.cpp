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

// Lowest illuminated fraction over 24 hourly samples from start (UT).
long double MinIlluminationFrom(TDateTime start) {
  long double lowest = MoonIlluminatedFraction(start);
  for (int hour = 1; hour <= 23; ++hour) {
    const long double k = MoonIlluminatedFraction(start + hour / 24.0);
    if (k < lowest) lowest = k;
  }
  return lowest;
}

// The local day's samples: its midnight taken back to UT.
long double MinIlluminationOfLocalDay(TDateTime day) {
  const TDateTime midnight = std::floor(day);
  return MinIlluminationFrom(midnight - LocalOffsetCE(midnight));
}

TDateTime EventOrNone(TDateTime (*event)(long double, long double, TDateTime), long double lon,
                      long double lat, TDateTime day, TDateTime offset) {
  try {
    return offset + event(lon, lat, day);
  } catch (const E_NoRiseSet&) {
    return kKeinEreignis;
  }
}

}  // namespace

TDateTime LocalOffsetCE(TDateTime local) { return (IsSummerTimeCE(local) ? 2.0 : 1.0) / 24.0; }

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

long double MinIlluminationOfDay(TDateTime date) { return MinIlluminationFrom(std::floor(date)); }

void tSonnenMond::CalcSun() {
  const TDateTime ut = UT();
  SonneKm = SunDistanceAU(ut) * AU_km;
  const TDateTime day = std::floor(Datum);
  const TDateTime offset = LocalOffsetCE(Datum);
  SonneMax = EventOrNone(SunTransit, Laenge, Breite, day, offset);
  SonneAuf = EventOrNone(SunRise, Laenge, Breite, day, offset);
  SonneUnter = EventOrNone(SunSet, Laenge, Breite, day, offset);
  if (HatEreignis(SonneAuf) && HatEreignis(SonneUnter)) {
    // Where the day spans 0 h UT the set of this UT day comes before the rise: the set that
    // follows the rise lies in the next UT day.
    TDateTime set = SonneUnter;
    if (set < SonneAuf) set = EventOrNone(SunSet, Laenge, Breite, day + 1, offset);
    Tageslaenge = HatEreignis(set) ? set - SonneAuf : kKeinEreignis;
  } else if (!HatEreignis(SonneAuf) && !HatEreignis(SonneUnter)) {
    // Up or down all day: the Sun at noon tells which.
    tSkyPosition p = SunPosition(day + 0.5);
    const long double h = SiderealTimeGreenwich(day + 0.5) - Laenge - p.RightAscension;
    const long double alt = ArcSinDeg(SinDeg(Breite) * SinDeg(p.Declination) +
                                      CosDeg(Breite) * CosDeg(p.Declination) * CosDeg(h));
    Tageslaenge = alt > -0.8333L ? 1 : 0;
  } else {
    Tageslaenge = kKeinEreignis;
  }
}

void tSonnenMond::CalcMoon() {
  const TDateTime ut = UT();
  MondKm = MoonDistanceKm(ut);
  MondAlter = static_cast<float>(MoonAge(ut));
  const long double y = MinIlluminationOfLocalDay(Datum - 1);
  const long double t = MinIlluminationOfLocalDay(Datum);
  const long double n = MinIlluminationOfLocalDay(Datum + 1);
  if (y > t)
    Mondphase = n > t ? 0 : 3;
  else
    Mondphase = n >= t ? 1 : 2;
  const TDateTime day = std::floor(Datum);
  const TDateTime offset = LocalOffsetCE(Datum);
  MondMax = EventOrNone(MoonTransit, Laenge, Breite, day, offset);
  MondAuf = EventOrNone(MoonRise, Laenge, Breite, day, offset);
  MondUnter = EventOrNone(MoonSet, Laenge, Breite, day, offset);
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
  const TDateTime today = std::floor(date);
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
  // The instants are UT; Datum is Central European time.
  const TDateTime ut = UT();
  int year, month, day;
  DecodeDate(ut, year, month, day);
  if (ut < EquinoxSolstice(year, 1)) return "Winter";
  if (ut < EquinoxSolstice(year, 2)) return A("Frühling");
  if (ut < EquinoxSolstice(year, 3)) return "Sommer";
  if (ut < EquinoxSolstice(year, 0)) return "Herbst";
  return "Winter";
}

WideString tSonnenMond::GetWochentagText() const { return WeekdayText(false, Datum); }
