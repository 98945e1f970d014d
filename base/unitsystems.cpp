/*
 * Keeps one set of defaults and one numeric character set per unit system, and converts accuracies
 * between the systems as whole steps.
 */
#include "base/unitsystems.h"

#include <cmath>
#include <cstring>

UnitDefaults* gEnglishUnitDefaults = nullptr;
UnitDefaults* gMetricUnitDefaults = nullptr;
std::uint8_t gUnitSystemInUse = kEnglishUnits;
char gEnglishNumericChars[32] = " 1234567890-.\xB0'\"/NnSsEeWw";
char gMetricNumericChars[32] = " 1234567890-.\xB0MmDdCcNnSsEeWw";
char* gAllowedNumericChars = gEnglishNumericChars;
std::int16_t gConvertAllValues = 0;
double gMetricConversionAccuracy = 1.0;
double gEnglishConversionAccuracy = 1.0;

UnitDefaults* UnitDefaultsOf(std::int16_t system) {
  if (system == kEnglishUnits) return gEnglishUnitDefaults;
  if (system == kMetricUnits) return gMetricUnitDefaults;
  return nullptr;
}

// Any system but metric gets the English set, so unlike UnitDefaultsOf this never returns null.
char* NumericCharsOf(std::int16_t system) {
  return system == kMetricUnits ? gMetricNumericChars : gEnglishNumericChars;
}

void InitNumericCharacters() {
  std::strcpy(gEnglishNumericChars, " 1234567890-.\xB0'\"/NnSsEeWw");
  std::strcpy(gMetricNumericChars, " 1234567890-.\xB0MmDdCcNnSsEeWw");
  gAllowedNumericChars = gEnglishNumericChars;
}

// Rounds to the nearest multiple of the step: at step 1.0, 3 gives 7.62, then 8. A positive value
// that would round to 0, such as 0.1, becomes one step. A step that is not positive and finite
// skips the rounding.
double ConvertAccuracyToMetric(double value) {
  const double s = gMetricConversionAccuracy;
  if (!(s > 0) || !std::isfinite(s)) return value * kEnglishToMetric;
  double result = std::floor(value / s * kEnglishToMetric + 0.5) * s;
  if (std::fabs(result) < 1e-14) result = value > 0 ? s : -s;
  return result;
}

// At step 1.0, 10 gives 3.937, then 4.
double ConvertAccuracyToEnglish(double value) {
  const double s = gEnglishConversionAccuracy;
  if (!(s > 0) || !std::isfinite(s)) return value * kMetricToEnglish;
  double result = std::floor(value / s * kMetricToEnglish + 0.5) * s;
  if (std::fabs(result) < 1e-14) result = value > 0 ? s : -s;
  return result;
}
