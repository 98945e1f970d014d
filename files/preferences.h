// The defaults record (where the preferences file is, where the options come from) and the
// calls the Preferences dialog makes on it; built in shell/defaultsfile.cpp and shell/prefsfile.cpp.
#pragma once

#include <cstdint>

#include "files/filerefs.h"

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
void ApplyPreferencesChoices(DefaultsRecord* record, std::int16_t reload, std::int16_t oldSystem,
                             std::int16_t oldProject);
// Writes the file the record's reference names from the settings and the window
// of the slot, through a temporary file renamed over the old one.
std::int16_t WritePreferencesFile(std::int16_t slot, DefaultsRecord* record);
// Reads it; the system options are applied when the record's system choice is 1,
// the project options when its project choice is 1. -43 is not reported.
std::int16_t ReadPreferencesFile(DefaultsRecord* record);
