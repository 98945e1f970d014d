/*
 * Computes the sun's altitude and azimuth from a site and a clock time, and converts such angles
 * to and from a light's position about its centre. ComputeSunPosition chains day of year, solar
 * time, hour angle and declination, then writes the angles and their reference back into the
 * record. SunAnglesFromLight and PlaceLightFromSunAngles are inverses up to full turns, provided
 * both get the same site north and reference.
 */
#include "model/sun.h"

#include <cmath>
#include <cstring>

#include "model/lines2d.h"

void InitSunRecord(void* record) {
  if (!record) return;
  SunRecord* s = SunOf(record);
  // Location -1 makes ComputeSunPosition return at once, so angles set by hand survive.
  s->location = -1;
  s->dateSet = 0;
  s->azimuthReference = 2;
  // A quarter turn from +x puts north along +y.
  s->siteNorth = M_PI / 2;
  std::memset(s->locationName, 0, sizeof s->locationName);
}

std::int16_t DayOfYear(std::int16_t month, std::int16_t day) {
  static constexpr std::int16_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::int16_t n = day;
  // February counts 28 days in each year, so 1 March is day 31 + 28 + 1 = 60.
  for (int m = 1; m < month && m <= 12; ++m) n = static_cast<std::int16_t>(n + kMonthDays[m - 1]);
  return n;
}

// Minutes by which the sun runs ahead of or behind an even clock, pieced together from four sine
// arcs over the year.
double EquationOfTime(std::int16_t n) {
  if (n < 107) return -14.2 * std::sin((n + 7) * M_PI / 111.0);
  if (n < 167) return 4.0 * std::sin((n - 106) * M_PI / 59.0);
  if (n <= 246) return -6.5 * std::sin((n - 166) * M_PI / 80.0);
  return 16.4 * std::sin((n - 247) * M_PI / 113.0);
}

// At longitude 10 in zone 1, noon without daylight saving gives 4 * (10 - 15) + 720 = 700 minutes
// before the equation of time is added, which is an hour angle of +5 degrees.
double SolarTimeMinutes(std::int16_t dayOfYear, std::int16_t hour, std::int16_t minute, std::int16_t daylightSaving,
                        double timeZone, double longitude) {
  // Longitudes are east positive and zones hours ahead of Greenwich: a site east of its zone's
  // meridian sees the sun earlier than the clock says, so its solar time runs ahead.
  return EquationOfTime(dayOfYear) + 4.0 * (longitude - 15.0 * timeZone) + 60.0 * (hour - daylightSaving) + minute;
}

double SunDeclination(std::int16_t dayOfYear) {
  const double x = dayOfYear * 0.017201965107656113;
  const double degrees =
      4 * std::sin(x) - 0.37 * std::cos(2 * x) - 0.15 * std::cos(3 * x) - 22.96 * std::cos(x) + 0.36;
  return degrees * M_PI / 180.0;
}

namespace {

double SunClampedAsin(double v) {
  // A NaN differs from itself and gives 0. Rounding can push the sine slightly past 1, where asin
  // would return NaN.
  if (!(v == v)) return 0;
  return std::asin(v < -1 ? -1 : v > 1 ? 1 : v);
}

double SunFinite(double v) { return std::isfinite(v) ? v : 0.0; }

// A north-referenced azimuth and a south-referenced one map onto each other this way.
double MirrorSunAzimuth(double b) { return b >= 0 ? M_PI - b : -(b + M_PI); }

}  // namespace

void ComputeSunPosition(SunRecord* r) {
  if (!r || r->location == -1) return;
  const std::int16_t n = DayOfYear(r->dateTime[1], r->dateTime[2]);
  const double t = SolarTimeMinutes(n, r->dateTime[3], r->dateTime[4], r->daylightSaving, r->timeZone, r->longitude);
  const double h = HourAngleDegrees(t) * M_PI / 180.0;
  const double phi = static_cast<double>(r->latitude) * M_PI / 180.0;
  const double delta = SunDeclination(n);
  const double alpha = SunClampedAsin(std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(h));
  const double cosAlpha = std::cos(alpha);
  // A sun at the zenith has no azimuth of its own.
  double a = std::fabs(cosAlpha) < 1e-12 ? 0.0 : SunClampedAsin(std::sin(h) * std::cos(delta) / cosAlpha);
  r->azimuthReference = phi < delta ? 1 : 2;
  const double sinPhi = std::sin(phi);
  if (std::fabs(sinPhi) > 0) {
    // The arcsine covers only a half turn. The ratio q is the sine of the altitude at which the
    // sun stands due east or west; below it the azimuth is reflected into the other half, so 1.2
    // becomes about 1.94.
    const double q = std::sin(delta) / sinPhi;
    if (std::sin(alpha) < q && q < 1) a = a >= 0 ? M_PI - a : -M_PI - a;
  }
  r->altitude = SunFinite(alpha);
  r->azimuth = SunFinite(a);
}

void SunAnglesFromLight(const double position[3], const double centre[3], double* altitude, double* azimuth,
                        double siteNorth, std::int16_t reference) {
  const double dx = position[0] - centre[0], dy = position[1] - centre[1], dz = position[2] - centre[2];
  const double theta = LineAngle2D(centre[0], centre[1], position[0], position[1]);
  const double horizontal = std::cos(theta) * dx + std::sin(theta) * dy;
  double alt = LineAngle2D(0, 0, horizontal, dz);
  // Measured from south: with north at pi/2, a light along +y gives pi, which the mirror turns
  // into 0 for reference 1.
  double b = theta + M_PI - siteNorth;
  if (reference == 1) b = MirrorSunAzimuth(b);
  if (altitude) *altitude = SunFinite(alt);
  if (azimuth) *azimuth = SunFinite(b);
}

void PlaceLightFromSunAngles(double altitude, double azimuth, double position[3], const double centre[3],
                             double siteNorth, std::int16_t reference) {
  // Checked before anything is written, so unusable angles leave the light where it is.
  if (!std::isfinite(altitude) || !std::isfinite(azimuth)) return;
  if (reference == 1) azimuth = MirrorSunAzimuth(azimuth);
  const double dx = position[0] - centre[0], dy = position[1] - centre[1], dz = position[2] - centre[2];
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  const double z = std::sin(altitude) * length, h = std::cos(altitude) * length;
  // The negative of the bearing in SunAnglesFromLight, hence the minus before the sine below.
  const double beta = M_PI - siteNorth - azimuth;
  position[0] = centre[0] + h * std::cos(beta);
  position[1] = centre[1] - h * std::sin(beta);
  position[2] = centre[2] + z;
}
