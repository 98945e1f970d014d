// English and metric projects. Many settings outside the model are lengths (tool
// options, the Heights menu, grid, snap and ruler modules, the display scale), and
// their sensible values differ between the systems, so two complete sets are kept
// and swapped as the user moves between projects of the two systems: the values in
// use belong to the current window's system, the other set waits in its record.
// A project converts between the systems by exactly 2.54000508001016 and
// 0.39370000000157485.
// The records and the numeric character sets sit here for every layer that reads them;
// the model's side (the project unit defaults, a window's defaults, converting a
// project) is model/unitsystems.h; installing, storing and converting the settings is
// built in tools/options/unitsystems.cpp over every tool's settings.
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

// Where each field's value lives while its system is installed: the setting of its
// owner. Rows of fields that InstallUnitDefaults does not copy (0-6, 12-18, 39, 95-102)
// are null, and so is field 93's: it feeds the default underlay record, which exists
// only from start-up on.
extern std::array<double*, kUnitDefaultFields> gUnitSettingAddress;
constexpr int kUnderlayScaleField = 93;
// The setting a field feeds while its system is installed (field 93 through the default
// underlay record), null for none.
double* UnitFieldSetting(int field);
// Three further render defaults that installing a system clears; none in this build.
extern std::array<double*, 3> gUnitRenderExtraAddress;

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

// The start-up "units" step; a failed allocation is fatal (codes 15 and 16).
void BuildUnitDefaults();
// Fills the numeric character sets and makes the English one current.
void InitNumericCharacters();
// Makes a system's values the ones in use; withLists rebuilds both Heights lists.
void InstallUnitDefaults(std::int16_t system, std::int16_t withLists);
// Copies the values in use back into the system's record.
void StoreUnitSettings(std::int16_t system);
void ApplyUnitDefaultsToProject(std::int16_t window, std::int16_t system);
void ResetWindowAccuracy(std::int16_t window);
double ConvertAccuracyToMetric(double value);
double ConvertAccuracyToEnglish(double value);
// Scales the settings that were saved in the other system (system: the target).
void ConvertUnitSettings(std::int16_t system);
// The working-units change of a project (the "Project Working Units" dialog).
void ChangeProjectUnitType(std::int16_t window, std::int16_t system);

// A window becomes current: when its system differs from the one in use, the values in
// use are stored and the other system's installed; the current format follows the
// window (the default format for -1).
void SwitchUnitSystemForWindow(std::int16_t window);
