#include <gtest/gtest.h>

#include <string>

#include "calendar/tool_kalender_Time_.h"
#include "platform/system/Process.h"

namespace {

constexpr double kMinute = 1.0 / 1440.0;
constexpr double kHour = 1.0 / 24.0;

TDateTime At(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  return EncodeDate(y, m, d) + EncodeTime(hh, mm, ss, 0);
}

struct BerlinDay : tSonnenMond {
  BerlinDay() {
    Breite = 52.52L;
    Laenge = -13.405L;
  }
};

struct FakeNow {
  explicit FakeNow(TDateTime t) { SetFakeNow(t); }
  ~FakeNow() { SetFakeNow(0); }
};

}  // namespace

TEST(SummerTimeCE, RulesOfTheYears) {
  struct Case {
    TDateTime at;
    bool summer;
  } cases[] = {
      {At(2000, 7, 15), true},
      {At(2000, 1, 15), false},
      {At(1990, 10, 1), false},  // 1980 to 1995 it ended in September
      {At(1990, 9, 29, 23, 59), true},
      {At(1996, 10, 1), true},   // from 1996 on it ends in October
      {At(1975, 7, 15), false},  // none before 1980
      {At(1979, 7, 15), false},
      {At(1980, 7, 15), true},
      // 2001: from 00:00 of Sunday 25 March to 00:00 of Sunday 28 October.
      {At(2001, 3, 24, 23, 59, 59), false},
      {At(2001, 3, 25), true},
      {At(2001, 10, 27, 23, 59, 59), true},
      {At(2001, 10, 28), false},
      // 31 March 2024 and 27 October 2024 are themselves the last Sundays.
      {At(2024, 3, 30, 12), false},
      {At(2024, 3, 31), true},
      {At(2024, 10, 26, 12), true},
      {At(2024, 10, 27), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSummerTimeCE(c.at), c.summer) << DateTimeToStr(c.at);
}

TEST(SonneMond, BerlinAtTheSolsticesInLocalTime) {
  // Published for Berlin: 21.6.2024 04:43 / 21:33 CEST, 21.12.2024 08:15 / 15:54 CET.
  BerlinDay s;
  s.Calculate(At(2024, 6, 21));
  EXPECT_NEAR(s.SonneAuf, At(2024, 6, 21, 4, 43, 12), kMinute);
  EXPECT_NEAR(s.SonneUnter, At(2024, 6, 21, 21, 33, 22), kMinute);
  EXPECT_NEAR(s.SonneMax, At(2024, 6, 21, 13, 8, 18), kMinute);
  EXPECT_NEAR(static_cast<double>(s.SonneUnter - s.SonneAuf) * 24, 16.84, 0.03);  // day length
  EXPECT_NEAR(static_cast<double>(s.SonneKm), 152021812, 10000);  // 1.01620 AU
  EXPECT_EQ(s.Jahr, 2024);
  EXPECT_TRUE(s.Schaltjahr);
  EXPECT_EQ(s.TageImJahr, 366);
  EXPECT_EQ(s.TagImJahr, 173);
  EXPECT_EQ(s.TageBisJahresende, 193);
  EXPECT_EQ(s.GetWochentagText(), W("Freitag"));
  EXPECT_EQ(s.GetJahreszeitText(), "Sommer");
  EXPECT_EQ(s.Mondphase, 1);  // full moon 22.6.2024 01:08 UT
  EXPECT_EQ(s.GetMondphaseText(), "zunehmend");
  EXPECT_NEAR(s.MondAlter, 14.1, 0.6);

  s.Calculate(At(2024, 12, 21));
  EXPECT_NEAR(s.SonneAuf, At(2024, 12, 21, 8, 15, 9), kMinute);
  EXPECT_NEAR(s.SonneUnter, At(2024, 12, 21, 15, 54, 9), kMinute);
  EXPECT_NEAR(s.SonneMax, At(2024, 12, 21, 12, 4, 39), kMinute);
  EXPECT_EQ(s.GetWochentagText(), W("Samstag"));
  // Midnight lies before the solstice instant (09:20 UT).
  EXPECT_EQ(s.GetJahreszeitText(), "Herbst");
}

TEST(SonneMond, MoonTimesTakeTheSameLocalOffset) {
  BerlinDay s;
  for (TDateTime day : {At(2024, 3, 30, 12), At(2024, 3, 31, 12), At(2024, 10, 1, 12)}) {
    s.Calculate(day);
    const TDateTime offset = IsSummerTimeCE(day) ? 2 * kHour : kHour;
    EXPECT_NEAR(s.SonneAuf - SunRise(s.Laenge, s.Breite, day), offset, 1e-9);
    EXPECT_NEAR(s.MondAuf - MoonRise(s.Laenge, s.Breite, day), offset, 1e-9);
    EXPECT_NEAR(s.MondUnter - MoonSet(s.Laenge, s.Breite, day), offset, 1e-9);
    EXPECT_NEAR(s.MondMax - MoonTransit(s.Laenge, s.Breite, day), offset, 1e-9);
    EXPECT_NEAR(static_cast<double>(s.MondKm), static_cast<double>(MoonDistanceKm(day)), 1e-6);
  }
  // 1.10.2024, Berlin: moonrise 05:27, moonset 18:23 CEST (published 05:27 and 18:23).
  EXPECT_NEAR(s.MondAuf, At(2024, 10, 1, 5, 27, 23), 20 * kMinute);
  EXPECT_NEAR(s.MondUnter, At(2024, 10, 1, 18, 23, 13), 20 * kMinute);
}

TEST(SonneMond, DayCountsAndLeapYears) {
  struct Case {
    TDateTime day;
    int jahr, tagImJahr, bisEnde, tageImJahr;
    bool schalt;
  } cases[] = {
      {At(2023, 1, 1, 10), 2023, 1, 364, 365, false},
      {At(2023, 12, 31, 23), 2023, 365, 0, 365, false},
      {At(2024, 2, 29), 2024, 60, 306, 366, true},
      {At(2024, 12, 31), 2024, 366, 0, 366, true},
      {At(2100, 3, 1), 2100, 60, 305, 365, false},  // no leap year
      {At(2000, 3, 1), 2000, 61, 305, 366, true},
      {At(1920, 7, 1), 1920, 183, 183, 366, true},  // below 10000: still a calendar date
  };
  BerlinDay s;
  for (const Case& c : cases) {
    s.Calculate(c.day);
    EXPECT_EQ(s.Jahr, c.jahr) << DateToStr(c.day);
    EXPECT_EQ(s.TagImJahr, c.tagImJahr) << DateToStr(c.day);
    EXPECT_EQ(s.TageBisJahresende, c.bisEnde) << DateToStr(c.day);
    EXPECT_EQ(s.TageImJahr, c.tageImJahr) << DateToStr(c.day);
    EXPECT_EQ(s.Schaltjahr, c.schalt) << DateToStr(c.day);
    EXPECT_EQ(s.Datum, c.day);
  }
}

TEST(SonneMond, RestzeitRunsToTheComingMidnightWhateverTheDate) {
  FakeNow now(At(2024, 5, 10, 18));
  BerlinDay s;
  s.Calculate(At(2001, 1, 1));
  EXPECT_NEAR(static_cast<double>(s.Restzeit), 0.25, 1e-9);
}

TEST(SonneMond, SeasonTexts) {
  struct Case {
    TDateTime datum;
    const char* text;
  } cases[] = {
      {At(2000, 1, 1), "Winter"},
      {At(2000, 3, 20), "Winter"},       // equinox 20.3.2000 07:35 UT
      {At(2000, 3, 21), "Frühling"},
      {At(2000, 6, 21, 12), "Sommer"},   // solstice 21.6.2000 01:48 UT
      {At(2000, 10, 15), "Herbst"},
      {At(2000, 12, 25), "Winter"},
      {At(2024, 12, 21, 12), "Winter"},
  };
  tSonnenMond s;
  for (const Case& c : cases) {
    s.Datum = c.datum;
    EXPECT_EQ(s.GetJahreszeitText(), A(c.text)) << DateToStr(c.datum);
  }
  EXPECT_EQ(A("Frühling"), std::string("Fr\xFChling"));
  s.Datum = At(3001, 6, 1);
  EXPECT_THROW(s.GetJahreszeitText(), E_OutOfAlgorithRange);
}

TEST(SonneMond, MoonPhaseClassesAroundKnownPhases) {
  // January 2000: new moon 6.1. 18:14 UT, full moon 21.1. 04:40 UT.
  struct Case {
    TDateTime datum;
    int phase;
    const char* text;
  } cases[] = {
      {At(2000, 1, 6), 0, "Neumond"},
      {At(2000, 1, 12), 1, "zunehmend"},
      {At(2000, 1, 20), 1, "zunehmend"},
      {At(2000, 1, 21), 2, "Vollmond"},
      {At(2000, 1, 22), 3, "abnehmend"},
      {At(2000, 1, 28), 3, "abnehmend"},
      {At(2000, 1, 5), 3, "abnehmend"},
      {At(2000, 1, 7), 1, "zunehmend"},
  };
  BerlinDay s;
  for (const Case& c : cases) {
    s.Datum = c.datum;
    s.CalcMoon();
    EXPECT_EQ(s.Mondphase, c.phase) << DateToStr(c.datum);
    EXPECT_EQ(s.GetMondphaseText(), c.text) << DateToStr(c.datum);
  }
  s.Mondphase = 4;
  EXPECT_EQ(s.GetMondphaseText(), "-");
}

TEST(SonneMond, MinIlluminationIsTheLowestHourlySample) {
  for (TDateTime day : {At(2000, 1, 12, 15), At(2000, 1, 21, 9), At(2000, 1, 28)}) {
    const long double low = MinIlluminationOfDay(day);
    const TDateTime start = EncodeDate(2000, 1, 1) + static_cast<int>(day - EncodeDate(2000, 1, 1));
    bool hit = false;
    for (int h = 0; h < 24; ++h) {
      const long double k = MoonIlluminatedFraction(start + h * kHour);
      EXPECT_LE(low, k);
      hit = hit || k == low;
    }
    EXPECT_TRUE(hit);
  }
  // Waxing: the day's start is lowest; waning: its last hour.
  EXPECT_EQ(MinIlluminationOfDay(At(2000, 1, 12, 15)), MoonIlluminatedFraction(At(2000, 1, 12)));
  EXPECT_EQ(MinIlluminationOfDay(At(2000, 1, 28)), MoonIlluminatedFraction(At(2000, 1, 28, 23)));
}

TEST(SonneMond, PolarDayStopsAtTheFirstRise) {
  // Tromsø, 21 June: the Sun never sets. Fields before the failing rise take their new
  // values, the others keep their old ones.
  tSonnenMond s;
  s.Breite = 69.65L;
  s.Laenge = -18.96L;
  s.SonneAuf = s.SonneUnter = s.MondAuf = 7;
  s.TagImJahr = 99;
  s.MondKm = 1;
  try {
    s.Calculate(At(2024, 6, 21));
    ADD_FAILURE();
  } catch (const E_NoRiseSet& e) {
    EXPECT_EQ(e.Message, "No rises or sets calculable");
  }
  EXPECT_EQ(s.Datum, At(2024, 6, 21));
  EXPECT_EQ(s.Jahr, 2024);
  EXPECT_NEAR(static_cast<double>(s.SonneKm), 152021812, 10000);  // 1.01620 AU
  EXPECT_EQ(s.SonneAuf, 7);
  EXPECT_EQ(s.SonneUnter, 7);
  EXPECT_EQ(s.MondAuf, 7);
  EXPECT_EQ(s.MondKm, 1);
  EXPECT_EQ(s.TagImJahr, 99);
}
