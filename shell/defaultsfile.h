// The defaults file: the settings of the previous run, read at start-up and
// written at Quit, with the choices of the Preferences dialog (where the
// preferences file is and whether the system and project options come from it),
// the scratch-disk choice and the font folders. It lives in the per-user data
// folder, beside the default preferences file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "files/filerefs.h"
#include "files/fontfolders.h"
#include "shell/settingsfile.h"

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

// The scratch-disk choice: 0 a custom folder, 1 the application folder, 2 the system folder.
struct FolderSpec {
  std::int32_t head;  // 1
  std::int16_t choice;
  std::int16_t allowed;  // bit n: choice n may be used
  std::int16_t folder;
  FileRef ref;
};

extern DefaultsRecord* gDefaultsRecord;
extern FolderSpec* gScratchFolderSpec;
extern FolderSpec* gSavedScratchFolderSpec;
// The built-in settings, gathered at start-up before anything is read.
extern std::uint8_t* gSystemOptionBlock;
extern std::uint8_t* gSystemRenderDefaults;

// The record dialog 2941 works on while it runs (the one whose file is missing).
extern DefaultsRecord* gMissingPreferencesRecord;
// The default preferences file's name in the data folder becomes the record's file.
std::int16_t ResetPreferencesFileName(DefaultsRecord* record);

void LoadStartupDefaults();
std::int16_t SaveStartupDefaults();
void ApplyPreferencesChoices(DefaultsRecord* record, std::int16_t reload, std::int16_t oldSystem,
                             std::int16_t oldProject);

std::int16_t ReadDefaultsFile(DefaultsRecord* record, FolderSpec* scratch, const char* name, std::int16_t folder);
// Written beside the old file and renamed over it; a failure leaves the old file.
std::int16_t WriteDefaultsFile(DefaultsRecord* record, FolderSpec* scratch, const char* name, std::int16_t folder);
std::int16_t SetDefaultPreferencesFileSpec(DefaultsRecord** out, std::int16_t folder);
std::int16_t NewFolderSpec(FolderSpec** out, std::int16_t folder);
std::int16_t BuildFontFolderList(std::int16_t addDefault);
void ResolveScratchFolder(FolderSpec* spec);

// The blocks kept in the record applied to the live settings.
void ApplyDefaultsRecordBlocks(const DefaultsRecord* record);
// The record refilled from the live settings.
void GatherDefaultsRecordBlocks(DefaultsRecord* record);
// Frees the records (the end of the run, and tests).
void FreeStartupDefaults();
