// Rising, transit and setting of the Sun and the Moon at a place.
#include <cmath>

#include "calendar/tool_kalender_Time_.h"

namespace {

// Difference of two tabulated angles, kept within -100 .. 100 across the 0/360 wrap.
long double WrapDifference(long double x) {
  if (x > 100) x -= 360;
  else if (x < -100) x += 360;
  return x;
}

long double FracUp(long double m) {
  m -= std::trunc(m);
  if (m < 0) m += 1;
  return m;
}

tSkyPosition BodyPosition(tBody body, long double longitude, long double latitude, TDateTime date) {
  if (body == bSun) return SunPosition(date);
  tSkyPosition p = MoonPosition(date);
  TopocentricPosition(p, 0, longitude, latitude, date);
  return p;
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

TDateTime RiseTransitSet(tBody body, int event, long double longitude, long double latitude,
                         TDateTime date) {
  tRiseSetState s;
  s.Longitude = longitude;
  s.Latitude = latitude;
  if (body == bSun) {
    s.H0 = -0.8333L;
  } else {
    tSkyPosition p = MoonPosition(date);
    TopocentricPosition(p, 0, longitude, latitude, date);
    s.H0 = 0.7275L * p.Parallax - 0.5666667L;
  }
  const TDateTime d0 = std::trunc(date);
  s.Theta0 = SiderealTimeGreenwich(d0);
  for (int i = 0; i < 3; ++i) {
    const tSkyPosition p = BodyPosition(body, longitude, latitude, d0 + (i - 1));
    s.Alpha[i] = p.RightAscension;
    s.Delta[i] = p.Declination;
  }

  const long double cosH0 = (SinDeg(s.H0) - SinDeg(latitude) * SinDeg(s.Delta[1])) /
                            (CosDeg(latitude) * CosDeg(s.Delta[1]));
  // NaN (a pole) counts as no rise or set as well.
  if (!(cosH0 >= -1 && cosH0 <= 1)) throw E_NoRiseSet("No rises or sets calculable");
  const long double h0 = ArcCosDeg(cosH0);

  const long double m0 = (s.Alpha[1] + longitude - s.Theta0) / 360;
  switch (event) {
    case evRise: {
      const long double m1 = FracUp(m0 - h0 / 360);
      return d0 + static_cast<TDateTime>(m1 + RiseTransitSetCorrection(evRise, m1, s));
    }
    case evSet: {
      const long double m2 = FracUp(m0 + h0 / 360);
      return d0 + static_cast<TDateTime>(m2 + RiseTransitSetCorrection(evSet, m2, s));
    }
    case evTransit: {
      const long double mt = FracUp(m0);
      return d0 + static_cast<TDateTime>(mt + RiseTransitSetCorrection(evTransit, mt, s));
    }
    default: return 0;
  }
}

TDateTime SunRise(long double lon, long double lat, TDateTime d) { return RiseTransitSet(bSun, evRise, lon, lat, d); }
TDateTime SunSet(long double lon, long double lat, TDateTime d) { return RiseTransitSet(bSun, evSet, lon, lat, d); }
TDateTime SunTransit(long double lon, long double lat, TDateTime d) { return RiseTransitSet(bSun, evTransit, lon, lat, d); }
TDateTime MoonRise(long double lon, long double lat, TDateTime d) { return RiseTransitSet(bMoon, evRise, lon, lat, d); }
TDateTime MoonSet(long double lon, long double lat, TDateTime d) { return RiseTransitSet(bMoon, evSet, lon, lat, d); }
TDateTime MoonTransit(long double lon, long double lat, TDateTime d) { return RiseTransitSet(bMoon, evTransit, lon, lat, d); }
