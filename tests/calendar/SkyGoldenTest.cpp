// Sun and moon times against PyEphem (tests/calendar/SkyGolden.inc, made by
// calendar/tools/make_sky_golden.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "calendar/tool_kalender_Time_.h"
#include "tests/calendar/SkyGolden.inc"

namespace {

struct Stats {
  double worst = 0, sum = 0;
  int count = 0, glimpses = 0;
  std::string worstAt;
};

const char* const kEventName[] = {"rise", "set", "transit"};

// Our event of one UT day in minutes after 0 h, -1 when the day has none.
double Ours(tBody body, int event, const SkyGoldenPlace& p, TDateTime day) {
  try {
    return (RiseTransitSet(body, event, -p.lon, p.lat, day) - day) * 1440.0;
  } catch (const E_NoRiseSet&) {
    return -1;
  }
}

// A rise and a set less than an hour apart: the body grazes the horizon, and a hundredth of a
// degree decides whether and when it shows.
bool Glimpse(double rise, double set) { return rise >= 0 && set >= 0 && std::fabs(set - rise) < 60; }

// Compares a year of days within tol minutes. Left out: an event within `edge` minutes of the
// day's ends (either side may put it into the neighbour day) and glimpses, which are counted.
template <size_t N>
Stats Compare(tBody body, const SkyGoldenPlace& p, int year, const SkyGoldenDay (&days)[N],
              double tol, double edge) {
  Stats st;
  const TDateTime first = EncodeDate(year, 1, 1);
  for (size_t i = 0; i < N; ++i) {
    const TDateTime day = first + static_cast<double>(i);
    const double ref[3] = {days[i].rise, days[i].set, days[i].transit};
    double ours[3];
    for (int e = 0; e < 3; ++e) ours[e] = Ours(body, e, p, day);
    const double nextSet = Ours(body, evSet, p, day + 1);
    const bool glimpse = Glimpse(ref[0], ref[1]) || Glimpse(ours[0], ours[1]) ||
                         (nextSet >= 0 && Glimpse(ours[0], nextSet + 1440));
    for (int e = 0; e < 3; ++e) {
      const double r = ref[e], o = ours[e];
      if (r < 0 && o < 0) continue;
      const bool nearEnds = (r >= 0 && (r < edge || r > 1440 - edge)) || (o >= 0 && (o < edge || o > 1440 - edge));
      const double d = r < 0 || o < 0 ? 1440 : std::fabs(o - r);
      const std::string at = std::string(p.name) + " " + DateToStr(day) + " " + kEventName[e];
      if (d > tol && nearEnds) continue;
      if (d > tol && glimpse && e != evTransit) {
        ++st.glimpses;
        std::printf("  glimpse %s: PyEphem %.1f, ours %.1f\n", at.c_str(), r, o);
        continue;
      }
      if (r < 0 || o < 0) {
        ADD_FAILURE() << at << ": PyEphem " << r << ", ours " << o;
        continue;
      }
      st.sum += d;
      ++st.count;
      if (d > st.worst) {
        st.worst = d;
        st.worstAt = at;
      }
    }
  }
  return st;
}

void Report(const char* what, const Stats& st) {
  std::printf("%-14s %4d events, mean %.2f min, worst %.2f min (%s), %d glimpse events\n", what,
              st.count, st.count ? st.sum / st.count : 0.0, st.worst, st.worstAt.c_str(), st.glimpses);
}

}  // namespace

TEST(SkyAgainstPyEphem, MoonTimesOfFourPlacesAcrossAYear) {
  const Stats berlin = Compare(bMoon, kSkyGoldenPlaces[0], kSkyGoldenYear, kMoonBerlin, 2, 2);
  const Stats sydney = Compare(bMoon, kSkyGoldenPlaces[1], kSkyGoldenYear, kMoonSydney, 2, 2);
  const Stats quito = Compare(bMoon, kSkyGoldenPlaces[2], kSkyGoldenYear, kMoonQuito, 2, 2);
  const Stats newYork = Compare(bMoon, kSkyGoldenPlaces[3], kSkyGoldenYear, kMoonNewYork, 2, 2);
  for (const auto& [name, st] : {std::pair{"moon Berlin", berlin}, {"moon Sydney", sydney},
                                 {"moon Quito", quito}, {"moon New York", newYork}}) {
    Report(name, st);
    EXPECT_GT(st.count, 1000) << name;
    EXPECT_LE(st.worst, 2.0) << name << ": " << st.worstAt;
    EXPECT_EQ(st.glimpses, 0) << name;
  }
}

TEST(SkyAgainstPyEphem, SunTimesOfFourPlacesAcrossAYear) {
  const Stats berlin = Compare(bSun, kSkyGoldenPlaces[0], kSkyGoldenYear, kSunBerlin, 1, 1);
  const Stats sydney = Compare(bSun, kSkyGoldenPlaces[1], kSkyGoldenYear, kSunSydney, 1, 1);
  const Stats quito = Compare(bSun, kSkyGoldenPlaces[2], kSkyGoldenYear, kSunQuito, 1, 1);
  const Stats newYork = Compare(bSun, kSkyGoldenPlaces[3], kSkyGoldenYear, kSunNewYork, 1, 1);
  for (const auto& [name, st] : {std::pair{"sun Berlin", berlin}, {"sun Sydney", sydney},
                                 {"sun Quito", quito}, {"sun New York", newYork}}) {
    Report(name, st);
    EXPECT_LE(st.worst, 1.0) << name << ": " << st.worstAt;
  }
}

TEST(SkyAgainstPyEphem, PolarDaysWithoutRiseOrSetAgree) {
  // Tromsø: the Moon's days without rise or set, and the Sun's polar day and night; the
  // transit exists on every day.
  // Near the polar limits the body meets the horizon at a shallow angle, so a small
  // difference in altitude moves the time by minutes.
  const Stats moon = Compare(bMoon, kSkyGoldenPlaces[4], kSkyGoldenTromsoYear, kMoonTromso, 8, 2);
  const Stats sun = Compare(bSun, kSkyGoldenPlaces[4], kSkyGoldenYear, kSunTromso, 6, 1);
  Report("moon Tromso", moon);
  Report("sun Tromso", sun);
  EXPECT_GT(moon.count, 700);
  EXPECT_GT(sun.count, 800);
  // Every day that PyEphem gives no rise or set has none here either, glimpses aside: a
  // handful of days a year.
  EXPECT_LE(moon.glimpses, 6);
  EXPECT_LE(sun.glimpses, 12);
}
