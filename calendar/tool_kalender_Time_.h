#pragma once
// Sun and moon: apparent positions, distances, phase and age, equinoxes and solstices, rising,
// transit and setting at a place; and the sun and moon data of one day and place.
// Angles are degrees, dates are TDateTime taken as Universal Time (delta T = 0).
#include <cstdint>

#include "platform/gui/Component.h"
#include "platform/text/AnsiText.h"
#include "platform/text/DateTime.h"
#include "platform/text/Exceptions.h"

PELORIN_EXCEPTION(E_NoRiseSet, Exception);
PELORIN_EXCEPTION(E_OutOfAlgorithRange, Exception);

struct tSkyPosition {
  long double Longitude = 0;       // apparent ecliptic longitude, 0 <= x < 360
  long double Latitude = 0;        // ecliptic latitude (0 for the Sun)
  long double Distance = 0;        // km from the Earth's centre
  long double RightAscension = 0;  // -90 < x < 270
  long double Declination = 0;
  long double Parallax = 0;  // equatorial horizontal parallax, set by TopocentricPosition
};

enum tBody { bSun, bMoon };
// Events of RiseTransitSet.
constexpr int evRise = 0, evSet = 1, evTransit = 2;

constexpr long double AU_km = 149597869.0L;
constexpr long double EarthRadius_m = 6378140.0L;
constexpr long double EarthAxisRatio = 0.99664719L;
constexpr long double JD_DateTimeZero = 2415018.5L;  // Julian Day of TDateTime 0
constexpr long double SynodicMonth = 29.530589L;

// Angles.
long double NormalizeDegrees(long double x);
long double SinDeg(long double x);
long double CosDeg(long double x);
long double TanDeg(long double x);
long double TanRad(long double x);
long double ArcTanQuadrantRad(long double a, long double b);  // atan(b / a), + pi when a < 0
long double ArcSinRad(long double x);
long double ArcCosRad(long double x);
long double ArcTan2Deg(long double a, long double b);
long double ArcSinDeg(long double x);
long double ArcCosDeg(long double x);
long double ArcTanDeg(long double x);

// Before 30.12.1899 a date-time holds the negative day and the time of day as a positive
// fraction (-1.25 is 29.12.1899 06:00); the routines count days on one line (that instant is
// -0.75). Every routine takes and gives the date-time form; these two convert.
long double DateTimeToDays(TDateTime date);
TDateTime DaysToDateTime(long double days);

// Time scale: Julian Day = days + 2415018.5 on both sides of the Gregorian start.
long double DateTimeToJD(TDateTime date);
TDateTime JDToDateTime(long double jd);
long double SiderealTimeGreenwich(TDateTime date);

// Positions.
tSkyPosition SunPosition(TDateTime date);
tSkyPosition MoonPosition(TDateTime date);
void NutationAndObliquity(tSkyPosition& position, TDateTime date);
// Parallax correction for an observer (height in metres, longitude west positive).
void TopocentricPosition(tSkyPosition& position, long double height, long double longitude,
                         long double latitude, TDateTime date);

long double MoonPhaseAngle(TDateTime date);  // negative while waning
long double MoonAge(TDateTime date);         // days
long double MoonIlluminatedFraction(TDateTime date);
long double SunDistanceAU(TDateTime date);
long double MoonDistanceKm(TDateTime date);

// kind 0 December solstice, 1 March equinox, 2 June solstice, 3 September equinox.
// E_OutOfAlgorithRange for years outside -1000 .. 3000.
TDateTime EquinoxSolstice(int year, int kind);

// Rising, setting and transit in UT within the UT day holding date; longitude west positive.
// E_NoRiseSet when the day has no such event (the body stays above or below the horizon, or
// the Moon's event falls on the day before or after). The transit has no altitude condition.
struct tRiseSetState {
  long double Alpha[3] = {0, 0, 0};  // right ascensions at d0 - 1, d0, d0 + 1
  long double Delta[3] = {0, 0, 0};  // declinations at the same dates
  long double Theta0 = 0;            // sidereal time at Greenwich, 0 h UT of d0
  long double Longitude = 0;
  long double Latitude = 0;
  long double H0 = 0;  // standard altitude
};
long double Interpolate3(long double n, long double y1, long double y2, long double y3);
long double RiseTransitSetCorrection(int event, long double m, const tRiseSetState& state);
TDateTime RiseTransitSet(tBody body, int event, long double longitude, long double latitude,
                         TDateTime date);
TDateTime SunRise(long double longitude, long double latitude, TDateTime date);
TDateTime SunSet(long double longitude, long double latitude, TDateTime date);
TDateTime SunTransit(long double longitude, long double latitude, TDateTime date);
TDateTime MoonRise(long double longitude, long double latitude, TDateTime date);
TDateTime MoonSet(long double longitude, long double latitude, TDateTime date);
TDateTime MoonTransit(long double longitude, long double latitude, TDateTime date);

// Central European summer time: from 00:00 of the last Sunday of March to 00:00 of the last
// Sunday of October (of September for 1980 to 1995); never before 1980.
bool IsSummerTimeCE(TDateTime date);
// Lowest illuminated fraction of the Moon over the day's 24 whole hours.
long double MinIlluminationOfDay(TDateTime date);

// Marks a rise, set or transit that the day does not have.
constexpr TDateTime kKeinEreignis = -1.0e9;
inline bool HatEreignis(TDateTime t) { return t > kKeinEreignis / 2; }

// Central European time minus Universal Time at a Central European instant, in days.
TDateTime LocalOffsetCE(TDateTime local);

// Sun and moon data of one date and place in Central European time (UT + 1 h, + 2 h in
// summer time, wherever the place lies). The date is a Central European instant; the rises,
// sets and transits are those of the UT day with the same date.
class tSonnenMond : public TObject {
  PELORIN_CLASS(tSonnenMond, TObject)
 public:
  long double Breite = 0;  // latitude, north positive
  long double Laenge = 0;  // longitude, west positive, east negative
  long double MondKm = 0;
  long double Restzeit = 0;  // from now to the coming midnight, days
  uint8_t Mondphase = 0;     // 0 new moon, 1 waxing, 2 full moon, 3 waning
  TDateTime MondAuf = 0, MondUnter = 0, MondMax = 0;
  long double SonneKm = 0;
  TDateTime Datum = 0;
  TDateTime SonneAuf = 0, SonneUnter = 0, SonneMax = 0;
  float MondAlter = 0;  // days
  int Jahr = 0;
  int TageImJahr = 0;
  int TagImJahr = 0;          // 1 for 1 January
  int TageBisJahresende = 0;  // 0 for 31 December
  bool Schaltjahr = false;
  // From sunrise to the sunset after it, days; 1 while the Sun stays up, 0 while it stays down,
  // kKeinEreignis when only one of the two is missing.
  TDateTime Tageslaenge = 0;

  // Fills everything but Breite and Laenge. Events the day lacks get kKeinEreignis.
  void Calculate(TDateTime date);
  void CalcSun();
  void CalcMoon();
  AnsiString GetMondphaseText() const;
  AnsiString GetJahreszeitText() const;  // E_OutOfAlgorithRange outside -1000 .. 3000
  TDateTime UT() const { return DaysToDateTime(DateTimeToDays(Datum) - LocalOffsetCE(Datum)); }
  WideString GetWochentagText() const;
};
