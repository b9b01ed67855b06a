// Angles, time scale, sun and moon positions, nutation, parallax, phase and equinoxes.
#include <cmath>
#include <cstdint>
#include <numbers>

#include "calendar/tool_kalender_Time_.h"

namespace {

// Pi as a long double, so every angle conversion below keeps extended precision.
constexpr long double kPi = std::numbers::pi_v<long double>;
// Radians per degree: multiplying degrees by it gives radians, and dividing radians by it gives
// degrees, as the Arc*Deg wrappers do.
constexpr long double kDeg = kPi / 180.0L;
constexpr long double kJD2000 = 2451545.0L;

// Julian centuries of 36525 days from kJD2000, negative before it. This is the T of every
// polynomial in the position, nutation and season code; kJD2000 itself gives 0 and a date 36525
// days later gives 1.
long double Centuries(TDateTime date) { return (DateTimeToJD(date) - kJD2000) / 36525.0L; }

// Moon: multipliers of D, M, M', F and the coefficients of sum l (1e-6 degree) and sum r
// (0.001 km).
struct LongitudeTerm {
  // Multipliers of the four angles that MoonPosition combines into each term's argument.
  int8_t d, m, mp, f;
  // l is summed with the sine of the argument and r with the cosine; a 0 means the row adds to
  // only one of the two sums.
  int32_t l, r;
};
// MoonPosition walks all 60 rows on every call; the order does not change the sums. Each term is
// scaled by e or e squared according to its M multiplier, which in this table lies within -2 .. 2.
constexpr LongitudeTerm kMoonLR[60] = {
    {0, 0, 1, 0, 6288774, -20905355}, {2, 0, -1, 0, 1274027, -3699111},
    {2, 0, 0, 0, 658314, -2955968},   {0, 0, 2, 0, 213618, -569925},
    {0, 1, 0, 0, -185116, 48888},     {0, 0, 0, 2, -114332, -3149},
    {2, 0, -2, 0, 58793, 246158},     {2, -1, -1, 0, 57066, -152138},
    {2, 0, 1, 0, 53322, -170733},     {2, -1, 0, 0, 45758, -204586},
    {0, 1, -1, 0, -40923, -129620},   {1, 0, 0, 0, -34720, 108743},
    {0, 1, 1, 0, -30383, 104755},     {2, 0, 0, -2, 15327, 10321},
    {0, 0, 1, 2, -12528, 0},          {0, 0, 1, -2, 10980, 79661},
    {4, 0, -1, 0, 10675, -34782},     {0, 0, 3, 0, 10034, -23210},
    {4, 0, -2, 0, 8548, -21636},      {2, 1, -1, 0, -7888, 24208},
    {2, 1, 0, 0, -6766, 30824},       {1, 0, -1, 0, -5163, -8379},
    {1, 1, 0, 0, 4987, -16675},       {2, -1, 1, 0, 4036, -12831},
    {2, 0, 2, 0, 3994, -10445},       {4, 0, 0, 0, 3861, -11650},
    {2, 0, -3, 0, 3665, 14403},       {0, 1, -2, 0, -2689, -7003},
    {2, 0, -1, 2, -2602, 0},          {2, -1, -2, 0, 2390, 10056},
    {1, 0, 1, 0, -2348, 6322},        {2, -2, 0, 0, 2236, -9884},
    {0, 1, 2, 0, -2120, 5751},        {0, 2, 0, 0, -2069, 0},
    {2, -2, -1, 0, 2048, -4950},      {2, 0, 1, -2, -1773, 4130},
    {2, 0, 0, 2, -1595, 0},           {4, -1, -1, 0, 1215, -3958},
    {0, 0, 2, 2, -1110, 0},           {3, 0, -1, 0, -892, 3258},
    {2, 1, 1, 0, -810, 2616},         {4, -1, -2, 0, 759, -1897},
    {0, 2, -1, 0, -713, -2117},       {2, 2, -1, 0, -700, 2354},
    {2, 1, -2, 0, 691, 0},            {2, -1, 0, -2, 596, 0},
    {4, 0, 1, 0, 549, -1423},         {0, 0, 4, 0, 537, -1117},
    {4, -1, 0, 0, 520, -1571},        {1, 0, -2, 0, -487, -1739},
    {2, 1, 0, -2, -399, 0},           {0, 0, 2, -2, -381, -4421},
    {1, 1, 1, 0, 351, 0},             {3, 0, -2, 0, -340, 0},
    {4, 0, -3, 0, 330, 0},            {2, -1, 2, 0, 327, 0},
    {0, 2, 1, 0, -323, 1165},         {1, 1, -1, 0, 299, 0},
    {2, 0, 3, 0, 294, 0},             {2, 0, -1, -2, 0, 8752},
};

// Moon: multipliers and the coefficient of sum b (1e-6 degree).
struct LatitudeTerm {
  // Same multipliers as in LongitudeTerm, for the latitude argument.
  int8_t d, m, mp, f;
  int32_t b;
};
// All 60 rows are summed with the sine of the argument; the M multipliers here also lie within -2
// .. 2, so the eccentricity factor covers them.
constexpr LatitudeTerm kMoonB[60] = {
    {0, 0, 0, 1, 5128122}, {0, 0, 1, 1, 280602},  {0, 0, 1, -1, 277693}, {2, 0, 0, -1, 173237},
    {2, 0, -1, 1, 55413},  {2, 0, -1, -1, 46271}, {2, 0, 0, 1, 32573},   {0, 0, 2, 1, 17198},
    {2, 0, 1, -1, 9266},   {0, 0, 2, -1, 8822},   {2, -1, 0, -1, 8216},  {2, 0, -2, -1, 4324},
    {2, 0, 1, 1, 4200},    {2, 1, 0, -1, -3359},  {2, -1, -1, 1, 2463},  {2, -1, 0, 1, 2211},
    {2, -1, -1, -1, 2065}, {0, 1, -1, -1, -1870}, {4, 0, -1, -1, 1828},  {0, 1, 0, 1, -1794},
    {0, 0, 0, 3, -1749},   {0, 1, -1, 1, -1565},  {1, 0, 0, 1, -1491},   {0, 1, 1, 1, -1475},
    {0, 1, 1, -1, -1410},  {0, 1, 0, -1, -1344},  {1, 0, 0, -1, -1335},  {0, 0, 3, 1, 1107},
    {4, 0, 0, -1, 1021},   {4, 0, -1, 1, 833},    {0, 0, 1, -3, 777},    {4, 0, -2, 1, 671},
    {2, 0, 0, -3, 607},    {2, 0, 2, -1, 596},    {2, -1, 1, -1, 491},   {2, 0, -2, 1, -451},
    {0, 0, 3, -1, 439},    {2, 0, 2, 1, 422},     {2, 0, -3, -1, 421},   {2, 1, -1, 1, -366},
    {2, 1, 0, 1, -351},    {4, 0, 0, 1, 331},     {2, -1, 1, 1, 315},    {2, -2, 0, -1, 302},
    {0, 0, 1, 3, -283},    {2, 1, 1, -1, -229},   {1, 1, 0, -1, 223},    {1, 1, 0, 1, 223},
    {0, 1, -2, -1, -220},  {2, 1, -1, -1, -220},  {1, 0, 1, 1, -185},    {2, -1, -2, -1, 181},
    {0, 1, 2, 1, -177},    {4, 0, -2, -1, 176},   {4, -1, -1, -1, 166},  {1, 0, 1, -1, -164},
    {4, 0, 1, -1, 132},    {1, 0, -1, -1, -119},  {4, -1, 0, -1, 115},   {2, -2, 0, 1, 107},
};

// Nutation, the 31 largest terms: multipliers of D, M, M', F, Omega; longitude and obliquity
// coefficients in 0.0001" with their T parts in tenths.
struct NutationTerm {
  // om multiplies the fifth angle, which only nutation uses.
  int8_t d, m, mp, f, om;
  // psiT and epsT are in tenths, so the loop divides them by 10 before multiplying by T.
  int32_t psi, psiT, eps, epsT;
};
// Every NutationAndObliquity call sums all 31 rows.
constexpr NutationTerm kNutation[31] = {
    {0, 0, 0, 0, 1, -171996, -1742, 92025, 89}, {-2, 0, 0, 2, 2, -13187, -16, 5736, -31},
    {0, 0, 0, 2, 2, -2274, -2, 977, -5},        {0, 0, 0, 0, 2, 2062, 2, -895, 5},
    {0, 1, 0, 0, 0, 1426, -34, 54, -1},         {0, 0, 1, 0, 0, 712, 1, -7, 0},
    {-2, 1, 0, 2, 2, -517, 12, 224, -6},        {0, 0, 0, 2, 1, -386, -4, 200, 0},
    {0, 0, 1, 2, 2, -301, 0, 129, -1},          {-2, -1, 0, 2, 2, 217, -5, -95, 3},
    {-2, 0, 1, 0, 0, -158, 0, 0, 0},            {-2, 0, 0, 2, 1, 129, 1, -70, 0},
    {0, 0, -1, 2, 2, 123, 0, -53, 0},           {2, 0, 0, 0, 0, 63, 0, 0, 0},
    {0, 0, 1, 0, 1, 63, 1, -33, 0},             {2, 0, -1, 2, 2, -59, 0, 26, 0},
    {0, 0, -1, 0, 1, -58, -1, 32, 0},           {0, 0, 1, 2, 1, -51, 0, 27, 0},
    {-2, 0, 2, 0, 0, 48, 0, 0, 0},              {0, 0, -2, 2, 1, 46, 0, -24, 0},
    {2, 0, 0, 2, 2, -38, 0, 16, 0},             {0, 0, 2, 2, 2, -31, 0, 13, 0},
    {0, 0, 2, 0, 0, 29, 0, 0, 0},               {-2, 0, 1, 2, 2, 29, 0, -12, 0},
    {0, 0, 0, 2, 0, 26, 0, 0, 0},               {-2, 0, 0, 2, 0, -22, 0, 0, 0},
    {0, 0, -1, 2, 1, 21, 0, -10, 0},            {0, 2, 0, 0, 0, 17, -1, 0, 0},
    {2, 0, -1, 0, 1, 16, 0, -8, 0},             {-2, 2, 0, 2, 2, -16, 1, 7, 0},
    {0, 1, 0, 0, 1, -15, 0, 9, 0},
};

// Equinoxes and solstices: A cos(B + C T).
struct SeasonTerm {
  // a is the amplitude, b and c are degrees, with c multiplied by centuries T.
  long double a, b, c;
};
// EquinoxSolstice sums all 24 rows into s with the T of its mean instant.
constexpr SeasonTerm kSeason[24] = {
    {485, 324.96L, 1934.136L},  {203, 337.23L, 32964.467L}, {199, 342.08L, 20.186L},
    {182, 27.85L, 445267.112L}, {156, 73.14L, 45036.886L},  {136, 171.52L, 22518.443L},
    {77, 222.54L, 65928.934L},  {74, 296.72L, 3034.906L},   {70, 243.58L, 9037.513L},
    {58, 119.81L, 33718.147L},  {52, 297.17L, 150.678L},    {50, 21.02L, 2281.226L},
    {45, 247.54L, 29929.562L},  {44, 325.15L, 31555.956L},  {29, 60.93L, 4443.417L},
    {18, 155.12L, 67555.328L},  {17, 288.79L, 4562.452L},   {16, 198.04L, 62894.029L},
    {14, 199.76L, 31436.921L},  {12, 95.39L, 14577.848L},   {12, 287.11L, 31931.756L},
    {12, 320.81L, 34777.259L},  {9, 227.73L, 1222.114L},    {8, 15.45L, 16859.074L},
};

// Horner form of c0 + c1 y + c2 y^2 + c3 y^3 + c4 y^4 with four multiplications; y = 0 gives c0.
long double Poly4(long double y, long double c0, long double c1, long double c2, long double c3,
                  long double c4) {
  return c0 + y * (c1 + y * (c2 + y * (c3 + y * c4)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Angles

long double NormalizeDegrees(long double x) {
  // Subtracting the nearest multiple of 360 leaves roughly -180 .. 180, and the loop lifts
  // negatives. For 725: 725/360 rounds to 2, leaving 5. For -10 the multiple is 0, so r = -10, and
  // the loop gives 350.
  long double r = x - 360.0L * std::nearbyint(x / 360.0L);
  while (r < 0) r += 360.0L;
  return r;
}

// Reducing first keeps the radian argument small, which matters for MoonPosition's arguments,
// where T is multiplied by hundreds of thousands of degrees.
long double SinDeg(long double x) { return std::sin(NormalizeDegrees(x) * kDeg); }
long double CosDeg(long double x) { return std::cos(NormalizeDegrees(x) * kDeg); }
long double TanDeg(long double x) { return std::tan(NormalizeDegrees(x) * kDeg); }
long double TanRad(long double x) { return std::tan(x); }

// The angle of the vector (a, b) with a as the cosine part. atan gives -pi/2 .. pi/2, and adding
// pi for a < 0 moves it into the left half. For a = -1, b = -1: atan(1) = pi/4, plus pi gives
// 5pi/4.
long double ArcTanQuadrantRad(long double a, long double b) {
  if (a == 0) {
    // The limit of the quotient: straight up or straight down, within -pi/2 .. 3pi/2.
    if (b > 0) return kPi / 2;
    if (b < 0) return 3 * kPi / 2;
    // Both parts zero: no direction, taken as 0.
    return 0;
  }
  long double r = std::atan(b / a);
  if (a < 0) r += kPi;
  return r;
}

// For |x| < 1, atan(x / sqrt(1 - x^2)) equals asin(x). For x = 0.5: 0.5 / 0.866 = 0.577, atan
// gives pi/6.
long double ArcSinRad(long double x) {
  // Rounding may push a sine a hair past 1; the limit is the right answer there.
  if (x >= 1) return kPi / 2;
  if (x <= -1) return -kPi / 2;
  return std::atan(x / std::sqrt(1 - x * x));
}

// Range 0 .. pi, since ArcSinRad stays within -pi/2 .. pi/2.
long double ArcCosRad(long double x) { return kPi / 2 - ArcSinRad(x); }
// The arguments are (cosine part, sine part), the reverse of std::atan2; the result is -90 .. 270
// degrees.
long double ArcTan2Deg(long double a, long double b) { return ArcTanQuadrantRad(a, b) / kDeg; }
long double ArcSinDeg(long double x) { return ArcSinRad(x) / kDeg; }
long double ArcCosDeg(long double x) { return ArcCosRad(x) / kDeg; }
// One-argument form, -90 .. 90; callers that need the other half correct it themselves, as
// MoonPhaseAngle does.
long double ArcTanDeg(long double x) { return std::atan(x) / kDeg; }

// ---------------------------------------------------------------------------------------------
// Time scale

// Date values count days of the proleptic Gregorian calendar on both sides of 15.10.1582, so
// the Julian Day is one shift everywhere.
long double DateTimeToDays(TDateTime date) {
  // Non-negative values are already on the day line. For a negative value trunc gives the day, and
  // the time fraction is mirrored forward from it. For -2.5: the day is -2, and -2 + 0.5 gives
  // -1.5.
  const long double d = date;
  if (d >= 0) return d;
  const long double day = std::trunc(d);
  return day + (day - d);
}

// The inverse: floor picks the day on the line, and the fraction is mirrored into the date-time
// form. For -1.5: the floor is -2, and -2 - 0.5 gives -2.5, which DateTimeToDays turns back into
// -1.5.
TDateTime DaysToDateTime(long double days) {
  if (days >= 0) return static_cast<TDateTime>(days);
  const long double day = std::floor(days);
  const auto value = static_cast<TDateTime>(day - (days - day));
  // A time of day that rounds up to a whole day is the next day's midnight, not a day earlier.
  return std::trunc(value) == day ? value : static_cast<TDateTime>(day + 1);
}

// A single constant shift, possible because DateTimeToDays has made the days continuous.
long double DateTimeToJD(TDateTime date) { return DateTimeToDays(date) + JD_DateTimeZero; }

TDateTime JDToDateTime(long double jd) { return DaysToDateTime(jd - JD_DateTimeZero); }

// Mean sidereal time at Greenwich in degrees 0 .. 360. The linear term adds about 360.9856 degrees
// per day, so the value moves about 0.9856 degrees from one 0 h UT to the next. RiseSetState reads
// it at 0 h of its day.
long double SiderealTimeGreenwich(TDateTime date) {
  const long double jd = DateTimeToJD(date);
  const long double t = (jd - kJD2000) / 36525.0L;
  return NormalizeDegrees(280.46061837L + 360.98564736629L * (jd - kJD2000) +
                          0.000387933L * t * t - t * t * t / 38710000.0L);
}

// ---------------------------------------------------------------------------------------------
// Positions

tSkyPosition SunPosition(TDateTime date) {
  // m is the angle from which c is derived; c added to the mean longitude gives the true
  // longitude, and v = m + c feeds the distance.
  const long double t = Centuries(date);
  const long double m = 357.5291L + 35999.0503L * t - 0.0001559L * t * t - 0.00000048L * t * t * t;
  const long double c = (1.9146L - 0.004817L * t - 0.000014L * t * t) * SinDeg(m) +
                        (0.019993L - 0.000101L * t) * SinDeg(2 * m) + 0.00029L * SinDeg(3 * m);
  const long double trueLong = NormalizeDegrees(280.46645L + 36000.76983L * t + 0.0003032L * t * t + c);
  const long double v = m + c;
  const long double e = 0.016708617L - 0.000042037L * t - 0.0000001236L * t * t;
  // Conic distance in AU from e and v: the greatest at v = 180 and the least at v = 0.
  const long double r = 1.000001018L * (1 - e * e) / (1 + e * CosDeg(v));
  const long double omega = 125.04452L - 1934.136261L * t + 0.0020708L * t * t + t * t * t / 450000.0L;

  tSkyPosition p;
  p.Distance = r * AU_km;
  // The longitude corrections include a term divided by r, so they depend on the distance just
  // computed; the result is brought back to 0 .. 360 before nutation adds to it.
  p.Longitude = NormalizeDegrees(trueLong - 0.00569L - 0.00478L * SinDeg(omega) - 0.0056916111L / r);
  p.Latitude = 0;
  // Must follow the Longitude and Latitude assignments, because it reads them to fill
  // RightAscension and Declination.
  NutationAndObliquity(p, date);
  return p;
}

tSkyPosition MoonPosition(TDateTime date) {
  const long double t = Centuries(date);
  const long double t2 = t * t, t3 = t2 * t, t4 = t3 * t;
  const long double lp =
      218.3164591L + 481267.88134236L * t - 0.0013268L * t2 + t3 / 538841.0L - t4 / 65194000.0L;
  const long double d =
      297.8502042L + 445267.1115168L * t - 0.00163L * t2 + t3 / 545868.0L - t4 / 113065000.0L;
  const long double m = 357.5291092L + 35999.0502909L * t - 0.0001536L * t2 + t3 / 24490000.0L;
  const long double mp =
      134.9634114L + 477198.8676313L * t + 0.008997L * t2 + t3 / 69699.0L - t4 / 14712000.0L;
  const long double f =
      93.2720993L + 483202.0175273L * t - 0.0034029L * t2 - t3 / 3526000.0L + t4 / 863310000.0L;
  const long double a1 = 119.75L + 131.849L * t;
  const long double a2 = 53.09L + 479264.29L * t;
  const long double a3 = 313.45L + 481266.484L * t;
  // The eccentricity factor applied to terms by their M multiplier: plus or minus 1 gives e, plus
  // or minus 2 gives e squared, and 0 gives 1. For row {2, -1, -1, 0, ...} the factor is e.
  const long double e = 1 - 0.002516L * t - 0.0000074L * t2;

  auto eccentricity = [e](int mult) -> long double {
    if (mult == 1 || mult == -1) return e;
    if (mult == 2 || mult == -2) return e * e;
    return 1;
  };

  long double sl = 0, sr = 0, sb = 0;
  for (const LongitudeTerm& k : kMoonLR) {
    const long double arg = d * k.d + m * k.m + mp * k.mp + f * k.f;
    const long double fe = eccentricity(k.m);
    sl += k.l * fe * SinDeg(arg);
    sr += k.r * fe * CosDeg(arg);
  }
  for (const LatitudeTerm& k : kMoonB) {
    const long double arg = d * k.d + m * k.m + mp * k.mp + f * k.f;
    sb += k.b * eccentricity(k.m) * SinDeg(arg);
  }
  // Additive terms from a1, a2 and a3 that the tables do not hold, in the same 1e-6 degree unit.
  sl += 3958 * SinDeg(a1) + 1962 * SinDeg(lp - f) + 318 * SinDeg(a2);
  sb += -2235 * SinDeg(lp) + 382 * SinDeg(a3) + 175 * SinDeg(a1 - f) + 175 * SinDeg(a1 + f) +
        127 * SinDeg(lp - mp) - 115 * SinDeg(lp + mp);

  tSkyPosition p;
  // Not normalised here; NutationAndObliquity normalises it after adding the nutation in
  // longitude.
  p.Longitude = lp + sl / 1000000.0L;
  p.Latitude = sb / 1000000.0L;
  // sr is in 0.001 km, so dividing by 1000 gives km added to the base distance.
  p.Distance = 385000.56L + sr / 1000.0L;
  NutationAndObliquity(p, date);
  return p;
}

void NutationAndObliquity(tSkyPosition& position, TDateTime date) {
  const long double t = Centuries(date);
  const long double t2 = t * t, t3 = t2 * t;
  const long double d = 297.85036L + 445267.11148L * t - 0.0019142L * t2 + t3 / 189474.0L;
  const long double m = 357.52772L + 35999.05034L * t - 0.0001603L * t2 - t3 / 300000.0L;
  const long double mp = 134.96298L + 477198.867398L * t + 0.0086972L * t2 + t3 / 56250.0L;
  const long double f = 93.27191L + 483202.017538L * t - 0.0036825L * t2 + t3 / 327270.0L;
  const long double om = 125.04452L - 1934.136261L * t + 0.0020708L * t2 + t3 / 450000.0L;

  // Both sums are in 0.0001 arcseconds until converted below.
  long double dpsi = 0, deps = 0;  // 0.0001"
  for (const NutationTerm& k : kNutation) {
    const long double arg = d * k.d + m * k.m + mp * k.mp + f * k.f + om * k.om;
    dpsi += (k.psi + k.psiT / 10.0L * t) * SinDeg(arg);
    deps += (k.eps + k.epsT / 10.0L * t) * CosDeg(arg);
  }
  // One degree is 3600 seconds, or 36,000,000 units of 0.0001", so this turns dpsi into degrees.
  position.Longitude = NormalizeDegrees(position.Longitude + dpsi / 36000000.0L);
  // Obliquity in arcseconds, with deps divided by 10000 into arcseconds, then divided by 3600 into
  // degrees.
  const long double eps =
      (84381.448L - 46.815L * t - 0.00059L * t2 + 0.001813L * t3 + deps / 10000.0L) / 3600.0L;
  const long double lambda = position.Longitude, beta = position.Latitude;
  // For lambda = 90 and beta = 0 the cosine part is near 0 and the sine part is cos(eps) > 0,
  // giving about 90 degrees.
  position.RightAscension =
      ArcTan2Deg(CosDeg(lambda), SinDeg(lambda) * CosDeg(eps) - TanDeg(beta) * SinDeg(eps));
  position.Declination =
      ArcSinDeg(SinDeg(beta) * CosDeg(eps) + CosDeg(beta) * SinDeg(eps) * SinDeg(lambda));
}

void TopocentricPosition(tSkyPosition& position, long double height, long double longitude,
                         long double latitude, TDateTime date) {
  // u, rhoSin and rhoCos place the observer in Earth radii; height over EarthRadius_m adds the
  // elevation.
  const long double u = ArcTanDeg(0.9933056213L * TanDeg(latitude));
  const long double rhoSin = EarthAxisRatio * SinDeg(u) + height / EarthRadius_m * SinDeg(latitude);
  const long double rhoCos = CosDeg(u) + height / EarthRadius_m * CosDeg(latitude);
  // The parallax comes from MoonDistanceKm in AU for any body passed in, and is stored for
  // callers.
  const long double parallax = ArcSinDeg(SinDeg(0.0024427778L) / (MoonDistanceKm(date) / AU_km));
  position.Parallax = parallax;

  const long double alpha = position.RightAscension, delta = position.Declination;
  // Hour angle with longitude west positive, hence subtracted; SinDeg and CosDeg normalise it.
  const long double h = SiderealTimeGreenwich(date) - longitude - alpha;
  const long double denom = CosDeg(delta) - rhoCos * SinDeg(parallax) * CosDeg(h);
  const long double dAlpha = ArcTanDeg(-rhoCos * SinDeg(parallax) * SinDeg(h) / denom);
  const long double deltaTopo =
      ArcTanDeg((SinDeg(delta) - rhoSin * SinDeg(parallax)) * CosDeg(dAlpha) / denom);
  position.RightAscension = alpha + dAlpha;
  position.Declination = deltaTopo;
}

long double MoonPhaseAngle(TDateTime date) {
  const tSkyPosition sun = SunPosition(date);
  const tSkyPosition moon = MoonPosition(date);
  // Elongation 0 .. 180 from the ecliptic coordinates of both bodies.
  const long double psi = ArcCosDeg(CosDeg(moon.Latitude) * CosDeg(moon.Longitude - sun.Longitude));
  long double i = ArcTanDeg(sun.Distance * SinDeg(psi) / (moon.Distance - sun.Distance * CosDeg(psi)));
  // ArcTanDeg gives -90 .. 90; when the denominator is negative, adding 180 puts i in 90 .. 180.
  // Near new moon psi is about 0, the denominator moon minus sun distance is negative, so i is
  // about 180; near full moon it is about 0.
  if (i < 0) i += 180;
  // An elongation past 180 marks the waning half, signed negative.
  if (NormalizeDegrees(moon.Longitude - sun.Longitude) > 180) i = -i;
  return i;
}

// The sign of the phase angle drops out in the cosine; 90 degrees gives 0.5, 0 gives 1 and 180
// gives 0.
long double MoonIlluminatedFraction(TDateTime date) { return (1 + CosDeg(MoonPhaseAngle(date))) / 2; }

long double MoonAge(TDateTime date) {
  const tSkyPosition sun = SunPosition(date);
  const tSkyPosition moon = MoonPosition(date);
  // The elongation 0 .. 360 scaled to SynodicMonth: 180 degrees gives 14.765 days.
  return NormalizeDegrees(moon.Longitude - sun.Longitude) / 360.0L * SynodicMonth;
}

long double SunDistanceAU(TDateTime date) { return SunPosition(date).Distance / AU_km; }
long double MoonDistanceKm(TDateTime date) { return MoonPosition(date).Distance; }

// ---------------------------------------------------------------------------------------------
// Equinoxes and solstices

TDateTime EquinoxSolstice(int year, int kind) {
  // Two polynomial sets in millennia: -1000 .. 999 counts from year 0, and 1000 .. 3000 from 2000,
  // so 2024 gives y = 0.024. Any other year throws before the kind is checked.
  long double jde0 = 0;
  if (year >= -1000 && year <= 999) {
    const long double y = year / 1000.0L;
    switch (kind) {
      case 1: jde0 = Poly4(y, 1721139.29189L, 365242.1374L, 0.06134L, 0.00111L, -0.00071L); break;
      case 2: jde0 = Poly4(y, 1721233.25401L, 365241.72562L, -0.05323L, 0.00907L, 0.00025L); break;
      case 3: jde0 = Poly4(y, 1721325.70455L, 365242.49558L, -0.11677L, -0.00297L, 0.00074L); break;
      case 0: jde0 = Poly4(y, 1721414.39987L, 365242.88257L, -0.00769L, -0.00933L, -0.00006L); break;
      default: break;
    }
  } else if (year >= 1000 && year <= 3000) {
    const long double y = (year - 2000) / 1000.0L;
    switch (kind) {
      case 1: jde0 = Poly4(y, 2451623.80984L, 365242.37404L, 0.05169L, -0.00411L, -0.00057L); break;
      case 2: jde0 = Poly4(y, 2451716.56767L, 365241.62603L, 0.00325L, 0.00888L, -0.0003L); break;
      case 3: jde0 = Poly4(y, 2451810.21715L, 365242.01767L, -0.11575L, 0.00337L, 0.00078L); break;
      case 0: jde0 = Poly4(y, 2451900.05952L, 365242.74049L, -0.06223L, -0.00823L, 0.00032L); break;
      default: break;
    }
  } else {
    throw E_OutOfAlgorithRange("Out of range of the algorithm");
  }
  // No such instant: the date-time 0, as a start from Julian Day 0 gave before.
  if (kind < 0 || kind > 3) return 0;
  // Centuries from the mean instant jde0, used for w and the periodic sum.
  const long double t = (jde0 - 2451545.0L) / 36525.0L;
  const long double w = 35999.373L * t - 2.47L;
  const long double dl = 1 + 0.0334L * CosDeg(w) + 0.0007L * CosDeg(2 * w);
  long double s = 0;
  for (const SeasonTerm& k : kSeason) s += k.a * CosDeg(k.b + k.c * t);
  // The 24-term sum, scaled by 0.00001 and divided by dl, gives a correction in days added to jde0
  // before conversion to the date-time form.
  return JDToDateTime(jde0 + 0.00001L * s / dl);
}
