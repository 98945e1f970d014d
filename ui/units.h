// Unit formats and unit systems, in their least form until the units land: the
// default format record and the current one, plain length text, and the unit
// defaults steps recorded (shell/leastcalls.h).
#pragma once

#include <cstdint>

constexpr std::int32_t kUnitFormatSize = 32;

// First byte: the unit type, 0 English, 1 metric.
extern std::uint8_t gDefaultUnitFormat[kUnitFormatSize];
extern std::uint8_t* gCurrentUnitFormat;

// The length in the working units; text holds at least 256 bytes.
void FormatLength(double value, char* text, std::int16_t flags);
void BuildUnitDefaults();
void InstallUnitDefaults(std::int16_t system, std::int16_t withLists);
void StoreUnitSettings(std::int16_t system);
