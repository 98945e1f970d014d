// English and metric projects. Many settings outside the model are lengths (tool
// options, the Heights menu, grid, snap and ruler modules, the display scale), and
// their sensible values differ between the systems, so two complete sets are kept
// and swapped as the user moves between projects of the two systems: the values in
// use belong to the current window's system, the other set waits in its record.
// A project converts between the systems by exactly 2.54000508001016 and
// 0.39370000000157485.
// The records and the numeric character sets sit here for every layer that reads them;
// the model's side (the project unit defaults, a window's defaults, converting a
// project) is model/unitsystems.h; installing, storing and converting the settings,
// over every tool's settings, is tools/options/unitsystems.h.
#pragma once

#include <array>
#include <cstdint>

#include "base/units.h"

constexpr int kUnitDefaultFields = 108;
constexpr double kEnglishToMetric = 2.54000508001016;
constexpr double kMetricToEnglish = 0.39370000000157485;

// The unit-dependent defaults of one system, in its model unit.
struct UnitDefaults {
  double field[kUnitDefaultFields];
};

// Both records, allocated once by BuildUnitDefaults; null before.
extern UnitDefaults* gEnglishUnitDefaults;
extern UnitDefaults* gMetricUnitDefaults;
// The system whose values are installed in the settings.
extern std::uint8_t gUnitSystemInUse;
// A system's record, null for another system or before BuildUnitDefaults.
UnitDefaults* UnitDefaultsOf(std::int16_t system);

// The characters numeric fields accept in each system, and the current system's.
extern char gEnglishNumericChars[32];
extern char gMetricNumericChars[32];
extern char* gAllowedNumericChars;
char* NumericCharsOf(std::int16_t system);

// Unit conversion options: 0 use the new system's defaults, 1 convert every value;
// converted accuracies are rounded to these steps (1.0 by default).
extern std::int16_t gConvertAllValues;
extern double gMetricConversionAccuracy;
extern double gEnglishConversionAccuracy;

// Fills the numeric character sets and makes the English one current.
void InitNumericCharacters();
double ConvertAccuracyToMetric(double value);
double ConvertAccuracyToEnglish(double value);
