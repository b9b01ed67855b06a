#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/tool_kalender_Time_.h"
#include "platform/system/Process.h"
#include "tests/calendar/SkyGolden.inc"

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
  EXPECT_NEAR(s.MondAlter, static_cast<float>(MoonAge(s.UT())), 1e-4);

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
    // A day without one of the Moon's events (30.3.2024 has no moonrise) marks it.
    auto expect = [&](TDateTime field, TDateTime (*event)(long double, long double, TDateTime)) {
      try {
        EXPECT_NEAR(field - event(s.Laenge, s.Breite, day), offset, 1e-9) << DateToStr(day);
      } catch (const E_NoRiseSet&) {
        EXPECT_EQ(field, kKeinEreignis) << DateToStr(day);
      }
    };
    expect(s.SonneAuf, SunRise);
    expect(s.MondAuf, MoonRise);
    expect(s.MondUnter, MoonSet);
    expect(s.MondMax, MoonTransit);
    EXPECT_NEAR(static_cast<double>(s.MondKm), static_cast<double>(MoonDistanceKm(day - offset)), 1e-6);  // at UT
  }
  // 1.10.2024, Berlin: moonrise 05:27, moonset 18:23 CEST (published 05:27 and 18:23).
  EXPECT_NEAR(s.MondAuf, At(2024, 10, 1, 5, 27, 23), 2 * kMinute);
  EXPECT_NEAR(s.MondUnter, At(2024, 10, 1, 18, 23, 13), 2 * kMinute);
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
      // New moon 12.12.2023 23:32 UT (PyEphem), 00:32 CET: the local 13th, not the UT 12th.
      {At(2023, 12, 12), 3, "abnehmend"},
      {At(2023, 12, 13), 0, "Neumond"},
      {At(2023, 12, 14), 1, "zunehmend"},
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

// Every day of 1700 against the full and new moons found from the illuminated fraction itself:
// each of the 13 full moons and 12 new moons lands on its own local day (CET), the days between
// wax or wane. The instants are built from whole hours, not through the day arithmetic.
TEST(SonneMond, MoonPhasesOfTheYear1700LandOnTheirDays) {
  // The date-time of a whole UT hour counted from 30.12.1899 00:00 (negative: the library form).
  auto atHour = [](long long h) {
    const long long day = h >= 0 ? h / 24 : -((-h + 23) / 24);
    const double rest = static_cast<double>(h - day * 24) / 24.0;
    return day >= 0 ? day + rest : day - rest;
  };
  const long long first = static_cast<long long>(EncodeDate(1700, 1, 1)) * 24;
  const long long last = static_cast<long long>(EncodeDate(1701, 1, 1)) * 24;
  // Hourly extremes from a month before to a month after the year.
  struct Event {
    long long localDay;  // its CET day as a day value
    int hourOfDay;       // CET
    bool full;
  };
  std::vector<Event> events;
  auto k = [&](long long h) { return MoonIlluminatedFraction(atHour(h)); };
  long double a = k(first - 32 * 24 - 1), b = k(first - 32 * 24);
  for (long long h = first - 32 * 24; h <= last + 32 * 24; ++h) {
    const long double c = k(h + 1);
    if ((b > a && b >= c) || (b < a && b <= c)) {
      const long long local = h + 1;
      const long long day = local >= 0 ? local / 24 : -((-local + 23) / 24);
      events.push_back({day, static_cast<int>(local - day * 24), b > a});
    }
    a = b;
    b = c;
  }
  int fullMoons = 0, checked = 0;
  BerlinDay s;
  for (long long day = first / 24; day < last / 24; ++day) {
    // The last event up to this day and whether one falls on it; an event within two hours of
    // a local midnight may be judged on either side of it.
    const Event* before = nullptr;
    bool nearMidnight = false;
    for (const Event& e : events) {
      if (e.localDay <= day) before = &e;
      if ((e.localDay == day || e.localDay == day - 1 || e.localDay == day + 1) &&
          (e.hourOfDay < 2 || e.hourOfDay >= 22))
        nearMidnight = true;
    }
    ASSERT_NE(before, nullptr);
    const int expected = before->localDay == day ? (before->full ? 2 : 0) : (before->full ? 3 : 1);
    s.Datum = static_cast<TDateTime>(day);
    s.CalcMoon();
    if (s.Mondphase == 2) ++fullMoons;
    if (nearMidnight) continue;
    ++checked;
    EXPECT_EQ(s.Mondphase, expected) << DateToStr(s.Datum);
  }
  EXPECT_EQ(fullMoons, 13);
  EXPECT_GT(checked, 250);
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

TEST(SonneMond, PolarDayKeepsTheTransitTheMoonAndTheDayFacts) {
  // Tromsø, 21.6.2021: the Sun never sets, yet it culminates (PyEphem 10:46 UT); nothing
  // raises and every other field belongs to the day.
  tSonnenMond s;
  s.Breite = kSkyGoldenPlaces[4].lat;
  s.Laenge = -kSkyGoldenPlaces[4].lon;
  s.SonneAuf = s.SonneUnter = s.MondAuf = 7;
  s.TagImJahr = 99;
  ASSERT_NO_THROW(s.Calculate(At(2021, 6, 21, 12)));
  EXPECT_FALSE(HatEreignis(s.SonneAuf));
  EXPECT_FALSE(HatEreignis(s.SonneUnter));
  EXPECT_EQ(s.Tageslaenge, 1);
  const SkyGoldenDay& sun = kSunTromso[171];  // 21.6.
  EXPECT_NEAR((s.SonneMax - 2 * kHour - At(2021, 6, 21)) * 1440, sun.transit, 1);
  EXPECT_EQ(s.TagImJahr, 172);
  EXPECT_NEAR(static_cast<double>(s.SonneKm), 152030000, 20000);
  EXPECT_GT(s.MondKm, 350000);
  EXPECT_GT(s.MondAlter, 5);

  // Polar night: no day at all.
  s.Calculate(At(2021, 12, 21, 12));
  EXPECT_FALSE(HatEreignis(s.SonneAuf));
  EXPECT_EQ(s.Tageslaenge, 0);
  EXPECT_TRUE(HatEreignis(s.SonneMax));
}

TEST(SonneMond, DayLengthWhereTheDaySpansMidnightUT) {
  // Sydney's summer day and New York's June day run across 0 h UT: the set of the same UT
  // day comes before the rise.
  for (const SkyGoldenDayLength& g : kDayLengths) {
    const SkyGoldenPlace& p = kSkyGoldenPlaces[g.place];
    tSonnenMond s;
    s.Breite = p.lat;
    s.Laenge = -p.lon;
    s.Calculate(At(g.y, g.m, g.d, 12));
    EXPECT_NEAR(s.Tageslaenge * 1440, g.minutes, 1.5) << p.name << " " << g.d << "." << g.m;
  }
}

TEST(SonneMond, MoonAgeAndPhaseWithoutMoonriseOrMoonset) {
  // Scoresbysund, 21.12.2021: the Moon neither rises nor sets; its age is some 17 days.
  const SkyGoldenPlace& p = kSkyGoldenPlaces[5];
  tSonnenMond s;
  s.Breite = p.lat;
  s.Laenge = -p.lon;
  s.Calculate(At(2021, 12, 21, 13));  // 12:00 UT
  EXPECT_FALSE(HatEreignis(s.MondAuf));
  EXPECT_FALSE(HatEreignis(s.MondUnter));
  EXPECT_NEAR(s.MondAlter, kMoonAges[0].days, 0.6);
  EXPECT_EQ(s.GetMondphaseText(), "abnehmend");
  EXPECT_GT(s.MondKm, 350000);
}

TEST(SonneMond, LocalTimeIsTakenBackToUT) {
  // Equinox 20.3.2024 03:06 UT = 04:06 CET. At 03:30 CET it is still winter.
  const TDateTime equinox = At(kEquinox2024[0], kEquinox2024[1], kEquinox2024[2], kEquinox2024[3],
                               kEquinox2024[4], kEquinox2024[5]);
  BerlinDay s;
  s.Calculate(At(2024, 3, 20, 3, 30));
  EXPECT_EQ(s.GetJahreszeitText(), "Winter");
  EXPECT_NEAR(s.UT(), At(2024, 3, 20, 2, 30), 1e-9);
  s.Calculate(equinox + kHour + 2 * kMinute);
  EXPECT_EQ(s.GetJahreszeitText(), A("Frühling"));
  // In summer time two hours come off.
  s.Calculate(At(2021, 6, 21, 10, 30));
  EXPECT_NEAR(s.UT(), At(2021, 6, 21, 8, 30), 1e-9);
  // The Moon's age at that instant, against PyEphem (days since new moon).
  // The window's age is the mean age of the elongation (elongation / 360 x synodic month),
  // which runs up to half a day apart from the time since new moon; it is pinned to the
  // elongation at the UT instant (PyEphem), where an hour off the instant shows.
  for (const SkyGoldenAge& g : kMoonAges) {
    s.Calculate(At(g.y, g.m, g.d, g.hh, g.mm) + LocalOffsetCE(At(g.y, g.m, g.d, g.hh, g.mm)));
    EXPECT_NEAR(s.MondAlter, g.days, 0.6) << g.d << "." << g.m << "." << g.y;
    EXPECT_NEAR(s.MondAlter, g.elongationDays, 0.01) << g.d << "." << g.m << "." << g.y;
    EXPECT_NEAR(s.MondAlter, static_cast<float>(MoonAge(At(g.y, g.m, g.d, g.hh, g.mm))), 1e-4);
  }
  // 1 January, 00:30 CET: still 1 January for the day facts.
  s.Calculate(At(2024, 1, 1, 0, 30));
  EXPECT_EQ(s.TagImJahr, 1);
  EXPECT_EQ(s.Jahr, 2024);
  EXPECT_EQ(s.GetJahreszeitText(), "Winter");
}
