#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "calendar/tool_kalender_Time_.h"
#include "tests/calendar/SkyGolden.inc"

namespace {

constexpr double kMinute = 1.0 / 1440.0;

TDateTime At(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  return EncodeDate(y, m, d) + EncodeTime(hh, mm, ss, 0);
}

// Berlin: 52.52 N, 13.405 E (east negative).
constexpr long double kBerlinLon = -13.405L, kBerlinLat = 52.52L;

}  // namespace

TEST(SkyAngles, NormalizeDegreesTable) {
  struct Case {
    long double in, out;
  } cases[] = {{-30, 330}, {720, 0}, {540, 180}, {0, 0}, {-720, 0}, {359.5L, 359.5L},
               {180, 180}, {-180, 180}, {1e6L, 280}, {-0.25L, 359.75L}};
  for (const Case& c : cases) {
    const long double r = NormalizeDegrees(c.in);
    EXPECT_NEAR(static_cast<double>(r), static_cast<double>(c.out), 1e-9) << static_cast<double>(c.in);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 360);
  }
}

TEST(SkyAngles, ArcTan2CoversAllQuadrantsAndTheAxes) {
  struct Case {
    long double a, b, deg;
  } cases[] = {{1, 1, 45},  {-1, 1, 135}, {-1, -1, 225}, {1, -1, -45},
               {0, 1, 90},  {0, -1, 270}, {0, 0, 0},     {-1, 0, 180}};
  for (const Case& c : cases)
    EXPECT_NEAR(static_cast<double>(ArcTan2Deg(c.a, c.b)), static_cast<double>(c.deg), 1e-12)
        << static_cast<double>(c.a) << "," << static_cast<double>(c.b);
}

TEST(SkyAngles, InverseFunctionsAtTheirLimits) {
  EXPECT_NEAR(static_cast<double>(ArcSinDeg(0.5L)), 30.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(ArcCosDeg(0.5L)), 60.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(ArcSinDeg(1)), 90.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(ArcSinDeg(-1)), -90.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(ArcCosDeg(-1)), 180.0, 1e-12);
  // A value pushed past 1 by rounding gives the limit, not NaN.
  EXPECT_NEAR(static_cast<double>(ArcSinDeg(1.0000000001L)), 90.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(SinDeg(-330)), 0.5, 1e-15);
  EXPECT_NEAR(static_cast<double>(TanDeg(405)), 1.0, 1e-15);
}

namespace {

// A date-time as the class library reads it back.
std::string Shown(TDateTime t) { return FormatDateTime("dd.mm.yyyy hh:nn", t); }

// Minutes after midnight of an instant on the given day, as the class library reads it; a
// large number when the library reads another day.
double MinutesOn(TDateTime day, TDateTime t) {
  int y, m, d, yy, mm, dd, h, n, s, ms;
  DecodeDate(day, y, m, d);
  DecodeDate(t, yy, mm, dd);
  DecodeTime(t, h, n, s, ms);
  if (y != yy || m != mm || d != dd) return 1e9;
  return h * 60 + n + s / 60.0 + ms / 60000.0;
}

}  // namespace

TEST(SkyTime, JulianDayRunsOnAcrossTheGregorianStart) {
  // The day before 15.10.1582 (Julian 4.10.) is one Julian Day earlier, not 0.
  EXPECT_EQ(DateTimeToJD(EncodeDate(1582, 10, 14)), 2299159.5L);
  EXPECT_EQ(DateTimeToJD(EncodeDate(1582, 10, 14) - 0.75), 2299160.25L);  // 14.10.1582 18:00
  EXPECT_EQ(DateTimeToJD(EncodeDate(1582, 10, 15)), 2299160.5L);
  EXPECT_EQ(DateTimeToJD(EncodeDate(2000, 1, 1)), 2451544.5L);
  EXPECT_EQ(DateTimeToJD(0), 2415018.5L);
  EXPECT_EQ(Shown(JDToDateTime(2299160.25L)), "14.10.1582 18:00");
  EXPECT_EQ(JDToDateTime(2451544.5L), EncodeDate(2000, 1, 1));
}

TEST(SkyTime, InstantsBeforeTheDateTimeZeroInTheLibrarysForm) {
  // The library writes the day negative and the time of day as a positive fraction.
  struct Case {
    TDateTime libraryForm;
    long double days;
    const char* shown;
  } cases[] = {{-1.25, -0.75L, "29.12.1899 06:00"}, {-1.75, -0.25L, "29.12.1899 18:00"},
               {-2, -2, "28.12.1899 00:00"},        {0.5, 0.5L, "30.12.1899 12:00"},
               {-0.5, 0.5L, "30.12.1899 12:00"},    {1.25, 1.25L, "31.12.1899 06:00"}};
  for (const Case& c : cases) {
    EXPECT_EQ(DateTimeToDays(c.libraryForm), c.days) << c.libraryForm;
    EXPECT_EQ(Shown(c.libraryForm), c.shown) << c.libraryForm;
    EXPECT_EQ(Shown(DaysToDateTime(c.days)), c.shown) << c.libraryForm;
  }
  // An instant a hair below a whole day is that day's midnight or the evening before, never a
  // day earlier: midnight of 1.1.1700 taken back an hour and forward again is that midnight.
  const long double day = DateTimeToDays(EncodeDate(1700, 1, 1));
  for (long double days : {-1e-15L, -1 - 1e-13L, day - 1e-12L, day - 1.0L / 24 + 1.0L / 24}) {
    const TDateTime t = DaysToDateTime(days);
    EXPECT_NEAR(static_cast<double>(DateTimeToDays(t)), static_cast<double>(days), 1e-9) << static_cast<double>(days);
  }
  EXPECT_EQ(Shown(DaysToDateTime(day - 1.0L / 24 + 1.0L / 24)), "01.01.1700 00:00");
  // Results read back as the instants they are (PyEphem: 22.12.1899 00:56:10 UT).
  EXPECT_EQ(Shown(EquinoxSolstice(1899, 0)), "22.12.1899 00:56");
  EXPECT_EQ(Shown(SunRise(kBerlinLon, kBerlinLat, EncodeDate(1582, 10, 15))), "15.10.1582 05:31");
  // A time of day given in the library's form is taken as that time: 15.10.1582 18:00 is
  // still that UT day.
  EXPECT_EQ(Shown(SunRise(kBerlinLon, kBerlinLat, EncodeDate(1582, 10, 15) - 0.75)), "15.10.1582 05:31");
}

TEST(SkyRiseSet, SunAroundTheGregorianStartAgainstPyEphem) {
  // Berlin 14., 15. and 16.10.1582: the three-day interpolation of the 15th reaches back
  // across the start.
  for (int i = 0; i < 3; ++i) {
    const TDateTime day = EncodeDate(1582, 10, 14) + i;
    const SkyGoldenDay& g = kSunBerlin1582[i];
    EXPECT_NEAR(MinutesOn(day, SunRise(kBerlinLon, kBerlinLat, day)), g.rise, 1) << i;
    EXPECT_NEAR(MinutesOn(day, SunSet(kBerlinLon, kBerlinLat, day)), g.set, 1) << i;
    EXPECT_NEAR(MinutesOn(day, SunTransit(kBerlinLon, kBerlinLat, day)), g.transit, 0.5) << i;
  }
}

TEST(SkyTime, SiderealTimeOfTheWorkedExample) {
  // 10 April 1987, 0 h UT: 13 h 10 min 46.3668 s.
  EXPECT_NEAR(static_cast<double>(SiderealTimeGreenwich(EncodeDate(1987, 4, 10))), 197.693195, 1e-6);
}

TEST(SkyPositions, NutationAndObliquityOfTheWorkedExample) {
  // 10 April 1987: nutation in longitude -3.788", true obliquity 23 deg 26' 36.850".
  tSkyPosition p;
  p.Longitude = 90;
  NutationAndObliquity(p, EncodeDate(1987, 4, 10));
  EXPECT_NEAR(static_cast<double>((p.Longitude - 90) * 3600), -3.788, 0.01);
  EXPECT_NEAR(static_cast<double>(p.Declination), 23.4435694, 1e-5);
  // tan(alpha) = sin(lambda) cos(eps) / cos(lambda): just below 90 by the nutation / cos(eps).
  EXPECT_NEAR(static_cast<double>(p.RightAscension), 90 - 3.788 / 3600 / std::cos(23.4435694 * M_PI / 180), 1e-5);
}

TEST(SkyPositions, SunOfTheWorkedExample) {
  // 13 October 1992, 0 h: alpha 198.38083, delta -7.78507, R 0.99766 AU.
  const tSkyPosition p = SunPosition(EncodeDate(1992, 10, 13));
  EXPECT_NEAR(static_cast<double>(p.RightAscension), 198.38083, 0.01);
  EXPECT_NEAR(static_cast<double>(p.Declination), -7.78507, 0.01);
  EXPECT_NEAR(static_cast<double>(p.Distance / AU_km), 0.99766, 1e-5);
  EXPECT_NEAR(static_cast<double>(SunDistanceAU(EncodeDate(1992, 10, 13))), 0.99766, 1e-5);
  EXPECT_EQ(p.Latitude, 0);
}

TEST(SkyPositions, MoonOfTheWorkedExample) {
  // 12 April 1992, 0 h: lambda 133.167269, beta -3.229127, 368409.7 km, alpha 134.688470,
  // delta 13.768368; the nutation is cut to its largest terms here.
  const TDateTime d = EncodeDate(1992, 4, 12);
  const tSkyPosition p = MoonPosition(d);
  EXPECT_NEAR(static_cast<double>(p.Longitude), 133.167269, 2e-4);
  EXPECT_NEAR(static_cast<double>(p.Latitude), -3.229127, 1e-5);
  EXPECT_NEAR(static_cast<double>(p.Distance), 368409.7, 0.2);
  EXPECT_NEAR(static_cast<double>(p.RightAscension), 134.688470, 2e-4);
  EXPECT_NEAR(static_cast<double>(p.Declination), 13.768368, 1e-4);
  EXPECT_NEAR(static_cast<double>(MoonDistanceKm(d)), 368409.7, 0.2);
  // Same date: phase angle 69.0756 deg, illuminated fraction 0.6786, waxing.
  EXPECT_NEAR(static_cast<double>(MoonPhaseAngle(d)), 69.0756, 0.01);
  EXPECT_NEAR(static_cast<double>(MoonIlluminatedFraction(d)), 0.6786, 2e-4);
}

TEST(SkyPositions, TopocentricMoonIsShiftedByTheParallax) {
  const TDateTime d = EncodeDate(1992, 4, 12);
  const tSkyPosition geo = MoonPosition(d);
  tSkyPosition topo = geo;
  TopocentricPosition(topo, 0, kBerlinLon, kBerlinLat, d);
  // sin(pi) = sin(8.794") / distance in AU, close to 6378.14 km / distance.
  EXPECT_NEAR(static_cast<double>(topo.Parallax), 0.991973, 1e-5);
  EXPECT_NEAR(static_cast<double>(topo.Parallax), std::asin(6378.14 / 368409.7) * 180 / M_PI, 5e-5);
  EXPECT_LT(std::fabs(static_cast<double>(topo.Declination - geo.Declination)), 1.0);
  EXPECT_GT(std::fabs(static_cast<double>(topo.Declination - geo.Declination)), 0.1);
  EXPECT_EQ(topo.Longitude, geo.Longitude);
  EXPECT_EQ(topo.Distance, geo.Distance);
}

TEST(SkyPositions, MoonPhaseAgeAndDistanceAtKnownDates) {
  // Full moon 23.4.2024 23:49 UT, new moon 8.4.2024 18:21 UT, full moon 21.1.2000 04:40 UT,
  // perigee 14.11.2016 11:23 UT at 356509 km.
  const TDateTime full = At(2024, 4, 23, 23, 49), fresh = At(2024, 4, 8, 18, 21);
  EXPECT_GT(MoonIlluminatedFraction(full), 0.999);
  EXPECT_LT(MoonIlluminatedFraction(fresh), 0.001);
  EXPECT_GT(MoonIlluminatedFraction(At(2000, 1, 21, 4, 40)), 0.999);
  EXPECT_NEAR(static_cast<double>(MoonAge(full)), 29.530589 / 2, 0.1);
  const double ageAtNew = static_cast<double>(MoonAge(fresh));
  EXPECT_TRUE(ageAtNew < 0.1 || ageAtNew > 29.43) << ageAtNew;
  EXPECT_GT(MoonPhaseAngle(At(2024, 4, 15)), 0);  // waxing
  EXPECT_LT(MoonPhaseAngle(At(2024, 4, 30)), 0);  // waning
  EXPECT_NEAR(static_cast<double>(MoonDistanceKm(At(2016, 11, 14, 11, 23))), 356509, 30);
}

TEST(SkyEquinoxes, InstantsOfKnownYears) {
  // June solstice 1962: JDE 2437837.39245.
  EXPECT_NEAR(EquinoxSolstice(1962, 2), static_cast<double>(2437837.39245L - JD_DateTimeZero), 1e-5);
  int y, m, d;
  DecodeDate(EquinoxSolstice(2000, 1), y, m, d);
  EXPECT_EQ(m * 100 + d, 320);
  DecodeDate(EquinoxSolstice(2000, 2), y, m, d);
  EXPECT_EQ(m * 100 + d, 621);
  // 2024: 20.3. 03:06, 20.6. 20:51, 22.9. 12:44, 21.12. 09:20 UT.
  EXPECT_NEAR(EquinoxSolstice(2024, 1), At(2024, 3, 20, 3, 6), 2 * kMinute);
  EXPECT_NEAR(EquinoxSolstice(2024, 2), At(2024, 6, 20, 20, 51), 2 * kMinute);
  EXPECT_NEAR(EquinoxSolstice(2024, 3), At(2024, 9, 22, 12, 44), 2 * kMinute);
  EXPECT_NEAR(EquinoxSolstice(2024, 0), At(2024, 12, 21, 9, 20), 2 * kMinute);
}

TEST(SkyEquinoxes, RangeAndOddKinds) {
  for (int year : {3001, -1001, 10000}) {
    try {
      EquinoxSolstice(year, 1);
      ADD_FAILURE() << year;
    } catch (const E_OutOfAlgorithRange& e) {
      EXPECT_EQ(e.Message, "Out of range of the algorithm");
    }
  }
  EXPECT_NO_THROW(EquinoxSolstice(3000, 0));
  EXPECT_NO_THROW(EquinoxSolstice(-1000, 1));
  // Before the Gregorian start the instants are dates of the proleptic calendar, around
  // 20 March as ever.
  for (int year : {1000, 1500, 1581, 1582}) {
    int y, m, d;
    DecodeDate(EquinoxSolstice(year, 1), y, m, d);
    EXPECT_EQ(y, year);
    EXPECT_EQ(m, 3) << year;
    EXPECT_GE(d, 19) << year;
    EXPECT_LE(d, 22) << year;
  }
  EXPECT_EQ(EquinoxSolstice(2000, 4), 0);
  EXPECT_EQ(EquinoxSolstice(2000, -1), 0);
}

TEST(SkyRiseSet, InterpolationAcrossTheWrap) {
  EXPECT_NEAR(static_cast<double>(Interpolate3(0.5L, 10, 11, 12)), 11.5, 1e-12);
  // Right ascension 358.5, 359.5, 0.5 on three days: half a day on lies at 360.
  EXPECT_NEAR(static_cast<double>(Interpolate3(0.5L, 358.5L, 359.5L, 0.5L)), 360.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(Interpolate3(-0.5L, 1, 359, 357)), 360.0, 1e-12);  // not reduced
}

TEST(SkyRiseSet, SunTimesAgainstPublishedValues) {
  // Universal Time; the method keeps within a few seconds over the year.
  struct Case {
    const char* what;
    long double lon, lat;
    TDateTime day, rise, set, transit;
  } cases[] = {
      {"Berlin 21.6.", kBerlinLon, kBerlinLat, At(2024, 6, 21), At(2024, 6, 21, 2, 43, 12),
       At(2024, 6, 21, 19, 33, 22), At(2024, 6, 21, 11, 8, 18)},
      {"Berlin 21.12.", kBerlinLon, kBerlinLat, At(2024, 12, 21), At(2024, 12, 21, 7, 15, 9),
       At(2024, 12, 21, 14, 54, 9), At(2024, 12, 21, 11, 4, 39)},
      {"Munich 25.3.2001", -11.575L, 48.137L, At(2001, 3, 25), At(2001, 3, 25, 5, 6, 33),
       At(2001, 3, 25, 17, 33, 40), At(2001, 3, 25, 11, 19, 39)},
      // West longitude: the set of this UT day is the one of the evening before.
      {"New York 4.7.", 74.006L, 40.7128L, At(2024, 7, 4), At(2024, 7, 4, 9, 30, 32),
       At(2024, 7, 4, 0, 30, 38), At(2024, 7, 4, 17, 0, 36)},
      {"Sydney 15.1.", -151.21L, -33.87L, At(2024, 1, 15), At(2024, 1, 14, 18, 59, 1) + 1,
       At(2024, 1, 15, 9, 9, 7), At(2024, 1, 15, 2, 4, 14)},
  };
  for (const Case& c : cases) {
    const TDateTime noon = c.day + 0.5;
    EXPECT_NEAR(SunRise(c.lon, c.lat, noon), c.rise, 1 * kMinute) << c.what;
    EXPECT_NEAR(SunSet(c.lon, c.lat, noon), c.set, 1 * kMinute) << c.what;
    EXPECT_NEAR(SunTransit(c.lon, c.lat, noon), c.transit, 0.5 * kMinute) << c.what;
  }
}

TEST(SkyRiseSet, SunTimesWhileItsRightAscensionWraps) {
  // 20.3.2024 the Sun passes right ascension 0 (Berlin: 05:08, 17:20, 11:14 UT).
  const TDateTime d = At(2024, 3, 20);
  EXPECT_NEAR(SunRise(kBerlinLon, kBerlinLat, d), At(2024, 3, 20, 5, 8, 8), 1 * kMinute);
  EXPECT_NEAR(SunSet(kBerlinLon, kBerlinLat, d), At(2024, 3, 20, 17, 20, 18), 1 * kMinute);
  EXPECT_NEAR(SunTransit(kBerlinLon, kBerlinLat, d), At(2024, 3, 20, 11, 13, 42), 0.5 * kMinute);
}

TEST(SkyRiseSet, PolarDayAndNightRaiseForRiseAndSetOnly) {
  for (TDateTime d : {At(2024, 6, 25), At(2024, 12, 21)}) {
    for (int event : {evRise, evSet}) {
      try {
        RiseTransitSet(bSun, event, -19.0L, 70.0L, d);
        ADD_FAILURE() << event;
      } catch (const E_NoRiseSet& e) {
        EXPECT_EQ(e.Message, "No rises or sets calculable");
      }
    }
    // The Sun culminates all the same: noon at 19 degrees east is near 10:44 UT.
    EXPECT_NEAR(RiseTransitSet(bSun, evTransit, -19.0L, 70.0L, d), d + 10.73 / 24, 8 * kMinute);
  }
  EXPECT_THROW(SunRise(0, -75.0L, At(2024, 6, 21)), E_NoRiseSet);  // southern polar night
  EXPECT_THROW(SunRise(0, 90.0L, At(2024, 3, 1)), E_NoRiseSet);    // the pole itself
  EXPECT_NO_THROW(SunRise(-19.0L, 60.0L, At(2024, 6, 25)));
}

TEST(SkyRiseSet, MoonTimesAgainstPublishedValues) {
  // Berlin, UT.
  struct Case {
    TDateTime day, rise, set, transit;
  } cases[] = {
      {At(2024, 4, 10), At(2024, 4, 10, 4, 47, 4), At(2024, 4, 10, 20, 54, 2), At(2024, 4, 10, 12, 38, 12)},
      {At(2024, 10, 1), At(2024, 10, 1, 3, 27, 23), At(2024, 10, 1, 16, 23, 13), At(2024, 10, 1, 10, 3, 33)},
      {At(2000, 1, 21), At(2000, 1, 21, 16, 1, 7), At(2000, 1, 21, 7, 12, 31), 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(MoonRise(kBerlinLon, kBerlinLat, c.day), c.rise, 2 * kMinute) << DateToStr(c.day);
    EXPECT_NEAR(MoonSet(kBerlinLon, kBerlinLat, c.day), c.set, 2 * kMinute) << DateToStr(c.day);
    if (c.transit == 0)  // transits 20.1. 23:1x and 22.1. 00:04 UT: none on the 21st
      EXPECT_THROW(MoonTransit(kBerlinLon, kBerlinLat, c.day), E_NoRiseSet);
    else
      EXPECT_NEAR(MoonTransit(kBerlinLon, kBerlinLat, c.day), c.transit, 1 * kMinute) << DateToStr(c.day);
  }
}

TEST(SkyRiseSet, DayWithoutMoonrise) {
  // Berlin, 28.4.2024 UT: the Moon rose at 23:14 the day before and rises next at 00:13 on the
  // 29th; this day has no moonrise, whatever its time of day.
  const TDateTime d = At(2024, 4, 28);
  for (double hour : {0.0, 12.0, 23.9}) EXPECT_THROW(MoonRise(kBerlinLon, kBerlinLat, d + hour / 24), E_NoRiseSet);
  EXPECT_NEAR(MoonRise(kBerlinLon, kBerlinLat, d + 1), At(2024, 4, 29, 0, 13, 29), 2 * kMinute);
  EXPECT_NEAR(MoonRise(kBerlinLon, kBerlinLat, d - 1), At(2024, 4, 27, 23, 14, 0), 2 * kMinute);
  EXPECT_NEAR(MoonSet(kBerlinLon, kBerlinLat, d), At(2024, 4, 28, 5, 28, 39), 2 * kMinute);
}

TEST(SkyRiseSet, UnknownEventGivesZero) {
  EXPECT_EQ(RiseTransitSet(bSun, 7, kBerlinLon, kBerlinLat, At(2024, 6, 21)), 0);
  tRiseSetState s;
  EXPECT_EQ(RiseTransitSetCorrection(9, 0.5L, s), 0);
}
