// The sun: the record each light carries (site, date and time, the sun's altitude and
// azimuth), the sun's position from a site, date and time, and the conversions
// between those angles and a light's position about its centre of interest.
#pragma once

#include <cstdint>

// Stored inside the light record (122 bytes, kept in the machine's order in memory).
#pragma pack(push, 2)
struct SunRecord {
  std::int16_t location;  // city id, -1 angles typed by hand
  std::int16_t dateSet;
  std::int16_t daylightSaving;
  std::int16_t azimuthReference;  // 1 from north, 2 from south
  double siteNorth;               // radians from +x, counter-clockwise
  double altitude;
  double azimuth;
  std::int16_t dateTime[7];  // year, month, day, hour, minute, second, day of week
  char locationName[64];
  float longitude;  // degrees, east positive
  float latitude;   // degrees, north positive
  float timeZone;   // hours ahead of Greenwich
};
#pragma pack(pop)
constexpr std::int32_t kSunRecordSize = 122;
static_assert(sizeof(SunRecord) == kSunRecordSize);

// record: the 122 bytes of a light's sun field.
inline SunRecord* SunOf(void* record) { return static_cast<SunRecord*>(record); }

void InitSunRecord(void* record);
// With a site: altitude, azimuth and reference from the date, time and place.
void ComputeSunPosition(SunRecord* record);
void SunAnglesFromLight(const double position[3], const double centre[3], double* altitude, double* azimuth,
                        double siteNorth, std::int16_t reference);
// Moves the position about the centre to the angles, keeping its distance.
void PlaceLightFromSunAngles(double altitude, double azimuth, double position[3], const double centre[3],
                             double siteNorth, std::int16_t reference);
std::int16_t DayOfYear(std::int16_t month, std::int16_t day);
double EquationOfTime(std::int16_t dayOfYear);
double SolarTimeMinutes(std::int16_t dayOfYear, std::int16_t hour, std::int16_t minute, std::int16_t daylightSaving,
                        double timeZone, double longitude);
// The hour angle in degrees for a solar time in minutes (positive before noon).
inline double HourAngleDegrees(double solarMinutes) { return (720.0 - solarMinutes) * 0.25; }
// The sun's declination in radians on a day of the year.
double SunDeclination(std::int16_t dayOfYear);
