// Rising, transit and setting of the Sun and the Moon at a place.
#include <cmath>

#include "calendar/tool_kalender_Time_.h"

namespace {

// Samples per day when looking for an event; the Moon's hour angle moves 2.4 degrees per step.
constexpr int kSteps = 144;
constexpr long double kStep = 1.0L / kSteps;

// Difference of two tabulated angles, kept within -100 .. 100 across the 0/360 wrap.
long double WrapDifference(long double x) {
  if (x > 100) x -= 360;
  else if (x < -100) x += 360;
  return x;
}

// Hour angle at day fraction m, within -180 .. 180.
long double HourAngle(long double m, const tRiseSetState& s) {
  const long double alpha = Interpolate3(m, s.Alpha[0], s.Alpha[1], s.Alpha[2]);
  long double h = NormalizeDegrees(s.Theta0 + 360.985647L * m - s.Longitude - alpha);
  if (h > 180) h -= 360;
  return h;
}

// Altitude above the standard altitude at day fraction m.
long double AboveHorizon(long double m, const tRiseSetState& s) {
  const long double delta = Interpolate3(m, s.Delta[0], s.Delta[1], s.Delta[2]);
  const long double h = HourAngle(m, s);
  return ArcSinDeg(SinDeg(s.Latitude) * SinDeg(delta) + CosDeg(s.Latitude) * CosDeg(delta) * CosDeg(h)) - s.H0;
}

// The value whose sign change marks the event: rising and transit go from below 0 to 0 or
// above, setting from 0 or above to below 0.
long double EventValue(int event, long double m, const tRiseSetState& s) {
  return event == evTransit ? HourAngle(m, s) : AboveHorizon(m, s);
}

bool Crosses(int event, long double a, long double b) {
  if (event == evSet) return a >= 0 && b < 0;
  // The hour angle also jumps from +180 to -180, downwards: only an upward step counts.
  return a < 0 && b >= 0;
}

// The event inside [lo, hi], where the sign changes: the correction repeated until it settles,
// halving the bracket whenever a step would leave it.
long double Refine(int event, long double lo, long double hi, const tRiseSetState& s) {
  const long double fa = EventValue(event, lo, s), fb = EventValue(event, hi, s);
  long double m = lo + (hi - lo) * fa / (fa - fb);
  for (int i = 0; i < 40; ++i) {
    const long double dm = RiseTransitSetCorrection(event, m, s);
    const long double next = m + dm;
    if (std::isfinite(next) && next >= lo && next <= hi) {
      m = next;
      if (std::fabs(dm) < 1e-7L) break;
    } else {
      m = (lo + hi) / 2;
    }
    // Keep the bracket around the sign change.
    const long double fm = EventValue(event, m, s);
    if (Crosses(event, EventValue(event, lo, s), fm)) hi = m;
    else lo = m;
    if (hi - lo < 1e-8L) break;
  }
  return m;
}

}  // namespace

long double Interpolate3(long double n, long double y1, long double y2, long double y3) {
  const long double a = WrapDifference(y2 - y1);
  const long double b = WrapDifference(y3 - y2);
  return y2 + n / 2 * (a + b + n * (b - a));
}

long double RiseTransitSetCorrection(int event, long double m, const tRiseSetState& s) {
  const long double alpha = Interpolate3(m, s.Alpha[0], s.Alpha[1], s.Alpha[2]);
  const long double delta = Interpolate3(m, s.Delta[0], s.Delta[1], s.Delta[2]);
  long double h = NormalizeDegrees(s.Theta0 + 360.985647L * m - s.Longitude - alpha);
  if (h > 180) h -= 360;
  const long double alt =
      ArcSinDeg(SinDeg(s.Latitude) * SinDeg(delta) + CosDeg(s.Latitude) * CosDeg(delta) * CosDeg(h));
  switch (event) {
    case evTransit: return -h / 360;
    case evRise:
    case evSet: return (alt - s.H0) / (360 * CosDeg(delta) * CosDeg(s.Latitude) * SinDeg(h));
    default: return 0;
  }
}

static tRiseSetState RiseSetState(tBody body, long double longitude, long double latitude, TDateTime date) {
  tRiseSetState s;
  s.Longitude = longitude;
  s.Latitude = latitude;
  // Whole days read alike in both forms.
  const TDateTime d0 = std::floor(DateTimeToDays(date));
  if (body == bSun) {
    s.H0 = -0.8333L;
  } else {
    // Geocentric places with the standard altitude, which holds the parallax already.
    const long double parallax =
        ArcSinDeg(SinDeg(0.0024427778L) / (MoonDistanceKm(DaysToDateTime(d0 + 0.5L)) / AU_km));
    s.H0 = 0.7275L * parallax - 0.5666667L;
  }
  s.Theta0 = SiderealTimeGreenwich(d0);
  for (int i = 0; i < 3; ++i) {
    const tSkyPosition p = body == bSun ? SunPosition(d0 + (i - 1)) : MoonPosition(d0 + (i - 1));
    s.Alpha[i] = p.RightAscension;
    s.Delta[i] = p.Declination;
  }
  return s;
}

TDateTime RiseTransitSet(tBody body, int event, long double longitude, long double latitude,
                         TDateTime date) {
  if (event != evRise && event != evSet && event != evTransit) return 0;
  const tRiseSetState s = RiseSetState(body, longitude, latitude, date);
  const long double d0 = std::floor(DateTimeToDays(date));
  long double prev = EventValue(event, 0, s);
  for (int k = 1; k <= kSteps; ++k) {
    const long double m = k * kStep;
    const long double value = EventValue(event, m, s);
    if (Crosses(event, prev, value)) {
      const long double found = Refine(event, m - kStep, m, s);
      if (found < 1) return DaysToDateTime(d0 + found);
    }
    prev = value;
  }
  throw E_NoRiseSet("No rises or sets calculable");
}

TDateTime SunRise(long double lon, long double lat, TDateTime d) { return RiseTransitSet(bSun, evRise, lon, lat, d); }
TDateTime SunSet(long double lon, long double lat, TDateTime d) { return RiseTransitSet(bSun, evSet, lon, lat, d); }
TDateTime SunTransit(long double lon, long double lat, TDateTime d) { return RiseTransitSet(bSun, evTransit, lon, lat, d); }
TDateTime MoonRise(long double lon, long double lat, TDateTime d) { return RiseTransitSet(bMoon, evRise, lon, lat, d); }
TDateTime MoonSet(long double lon, long double lat, TDateTime d) { return RiseTransitSet(bMoon, evSet, lon, lat, d); }
TDateTime MoonTransit(long double lon, long double lat, TDateTime d) { return RiseTransitSet(bMoon, evTransit, lon, lat, d); }
