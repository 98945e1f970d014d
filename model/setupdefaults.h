// The set-up defaults of the preferences file that the window record has no place for,
// read by the selection criteria too; filled and written by shell/windowsetup.cpp.
#pragma once

#include <cstdint>

// What a set-up record holds that has no place in the window record yet: kept so
// that new windows' defaults and a file written back carry it.
struct SetupDefaults {
  std::int32_t projectFlags;
  std::int32_t displayWord;
  std::uint8_t selectionByte;
  std::int32_t selectionWords[2];
  std::int16_t selectionShorts[2];
  std::int32_t selectionTail[2];
  std::uint8_t selectionBytes[3];
  std::int32_t selectionValue;
  std::int32_t renderWords[5];
  std::int32_t renderWord;
  std::int16_t renderShorts[3];
  std::int16_t renderFormat;
  double renderReals[2];
  std::uint8_t renderScene[64];
  float lightLevel;  // the default light list's single-precision setting in old records
};

// The set-up defaults new windows take from the preferences.
extern SetupDefaults gSetupDefaults;
// What they are without a preferences file.
SetupDefaults BuiltInSetupDefaults();
