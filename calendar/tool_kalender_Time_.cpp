// Sun and moon data of one day and place in Central European time.
#include "calendar/tool_kalender_Time_.h"

#include <cmath>

#include "platform/system/Process.h"
#include "services/Utili2_dates.h"

namespace {

// A date-time moved on by days (either way, across 30.12.1899 too).
TDateTime Plus(TDateTime t, long double days) { return DaysToDateTime(DateTimeToDays(t) + days); }

// The day of a date-time, as a day count.
long double DayOf(TDateTime t) { return std::floor(DateTimeToDays(t)); }

// The last Sunday on or before the given day.
TDateTime LastSundayUpTo(int year, int month, int day) {
  const TDateTime d = EncodeDate(year, month, day);
  return d - (DayOfWeek(d) - 1);
}

// Lowest illuminated fraction over 24 hourly samples from start (UT).
long double MinIlluminationFrom(TDateTime start) {
  long double lowest = MoonIlluminatedFraction(start);
  for (int hour = 1; hour <= 23; ++hour) {
    const long double k = MoonIlluminatedFraction(Plus(start, hour / 24.0L));
    if (k < lowest) lowest = k;
  }
  return lowest;
}

// The local day's samples: its midnight taken back to UT.
long double MinIlluminationOfLocalDay(TDateTime day) {
  const TDateTime midnight = DaysToDateTime(DayOf(day));
  return MinIlluminationFrom(Plus(midnight, -LocalOffsetCE(midnight)));
}

TDateTime EventOrNone(TDateTime (*event)(long double, long double, TDateTime), long double lon,
                      long double lat, TDateTime day, TDateTime offset) {
  try {
    return Plus(event(lon, lat, day), offset);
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

long double MinIlluminationOfDay(TDateTime date) { return MinIlluminationFrom(DaysToDateTime(DayOf(date))); }

void tSonnenMond::CalcSun() {
  const TDateTime ut = UT();
  SonneKm = SunDistanceAU(ut) * AU_km;
  const TDateTime day = DaysToDateTime(DayOf(Datum));
  const TDateTime offset = LocalOffsetCE(Datum);
  SonneMax = EventOrNone(SunTransit, Laenge, Breite, day, offset);
  SonneAuf = EventOrNone(SunRise, Laenge, Breite, day, offset);
  SonneUnter = EventOrNone(SunSet, Laenge, Breite, day, offset);
  if (HatEreignis(SonneAuf) && HatEreignis(SonneUnter)) {
    // Where the day spans 0 h UT the set of this UT day comes before the rise: the set that
    // follows the rise lies in the next UT day.
    TDateTime set = SonneUnter;
    if (DateTimeToDays(set) < DateTimeToDays(SonneAuf)) set = EventOrNone(SunSet, Laenge, Breite, Plus(day, 1), offset);
    Tageslaenge = HatEreignis(set) ? static_cast<TDateTime>(DateTimeToDays(set) - DateTimeToDays(SonneAuf)) : kKeinEreignis;
  } else if (!HatEreignis(SonneAuf) && !HatEreignis(SonneUnter)) {
    // Up or down all day: the Sun at noon tells which.
    tSkyPosition p = SunPosition(Plus(day, 0.5L));
    const long double h = SiderealTimeGreenwich(Plus(day, 0.5L)) - Laenge - p.RightAscension;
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
  const long double y = MinIlluminationOfLocalDay(Plus(Datum, -1));
  const long double t = MinIlluminationOfLocalDay(Datum);
  const long double n = MinIlluminationOfLocalDay(Plus(Datum, 1));
  if (y > t)
    Mondphase = n > t ? 0 : 3;
  else
    Mondphase = n >= t ? 1 : 2;
  const TDateTime day = DaysToDateTime(DayOf(Datum));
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
  const TDateTime today = DaysToDateTime(DayOf(date));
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
  const long double t = DateTimeToDays(ut);
  auto before = [&](int kind) { return t < DateTimeToDays(EquinoxSolstice(year, kind)); };
  if (before(1)) return "Winter";
  if (before(2)) return A("Frühling");
  if (before(3)) return "Sommer";
  if (before(0)) return "Herbst";
  return "Winter";
}

WideString tSonnenMond::GetWochentagText() const { return WeekdayText(false, Datum); }
