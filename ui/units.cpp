/*
 * Formats lengths by the current unit record's first byte; the unit-defaults steps just record
 * their calls.
 */
#include "ui/units.h"

#include <cstdio>

#include "shell/leastcalls.h"

std::uint8_t gDefaultUnitFormat[kUnitFormatSize] = {};
std::uint8_t* gCurrentUnitFormat = gDefaultUnitFormat;

void FormatLength(double value, char* text, std::int16_t) {
  if (!text) return;
  // No record, or a first byte other than 1, gives inches: 2.5 becomes 2.5".
  bool metric = gCurrentUnitFormat && gCurrentUnitFormat[0] == 1;
  std::snprintf(text, 256, metric ? "%g cm" : "%g\"", value);
}

void BuildUnitDefaults() { RecordLeastCall("BuildUnitDefaults"); }
void InstallUnitDefaults(std::int16_t, std::int16_t) { RecordLeastCall("InstallUnitDefaults"); }
void StoreUnitSettings(std::int16_t) { RecordLeastCall("StoreUnitSettings"); }
