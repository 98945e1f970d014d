// The defaults record (where the preferences file is, where the options come from), read and
// written with the defaults file by shell/defaultsfile.cpp. Reading, writing and applying the
// preferences file are the shell's (shell/prefsfile.h, shell/defaultsfile.h).
#pragma once

#include <cstdint>

#include "base/filerefs.h"

// The sizes of the settings blocks the settings files carry.
constexpr std::int32_t kMainOptionBlockSize = 3234;
constexpr std::int32_t kUnitSettingsBlockSize = 1924;
constexpr std::int32_t kRenderDefaultsBlockSize = 110;
constexpr std::int32_t kUnitFormatRecordSize = 32;

// The choices of the system and project options.
constexpr std::int16_t kOptionsPreviousRun = 0;
constexpr std::int16_t kOptionsPreferenceFile = 1;
constexpr std::int16_t kOptionsDefaults = 2;
constexpr std::int16_t kSupportDefaultsFile = 23;
constexpr std::int16_t kSupportPreferencesFile = 8;
constexpr std::int16_t kUseSystemDefaultsDialog = 2941;
constexpr std::int16_t kCustomScratchAlert = 180;
constexpr std::int16_t kRestoreOptionsAlert = 181;

struct DefaultsRecord {
  std::int32_t head;  // 1
  FileRef preferencesFile;
  std::int16_t preferencesFolder;
  std::int16_t systemOptions;   // kOptionsPreviousRun ...
  std::uint8_t startupAction;
  std::uint8_t projectOptions;  // kOptionsPreferenceFile or kOptionsDefaults
  std::uint8_t mainBlock[kMainOptionBlockSize];
  std::uint8_t englishBlock[kUnitSettingsBlockSize];
  std::uint8_t metricBlock[kUnitSettingsBlockSize];
  std::uint8_t renderBlock[kRenderDefaultsBlockSize];
  std::uint8_t unitFormat[kUnitFormatRecordSize];
};

extern DefaultsRecord* gDefaultsRecord;
// The record dialog 2941 works on while it runs (the one whose file is missing).
extern DefaultsRecord* gMissingPreferencesRecord;
// The default preferences file's name in the data folder becomes the record's file.
std::int16_t ResetPreferencesFileName(DefaultsRecord* record);
