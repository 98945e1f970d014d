// The defaults file: the settings of the previous run, read at start-up and
// written at Quit, with the choices of the Preferences dialog (where the
// preferences file is and whether the system and project options come from it),
// the scratch-disk choice and the font folders. It lives in the per-user data
// folder, beside the default preferences file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/filerefs.h"
#include "files/fontfolders.h"
#include "files/preferences.h"
#include "shell/settingsfile.h"

// The scratch-disk choice: 0 a custom folder, 1 the application folder, 2 the system folder.
struct FolderSpec {
  std::int32_t head;  // 1
  std::int16_t choice;
  std::int16_t allowed;  // bit n: choice n may be used
  std::int16_t folder;
  FileRef ref;
};

extern FolderSpec* gScratchFolderSpec;
extern FolderSpec* gSavedScratchFolderSpec;
// The built-in settings, gathered at start-up before anything is read.
extern std::uint8_t* gSystemOptionBlock;
extern std::uint8_t* gSystemRenderDefaults;


void LoadStartupDefaults();
// The Quit step: writes the defaults file; 0, or the error after its alert.
std::int16_t SaveStartupDefaults();

std::int16_t ReadDefaultsFile(DefaultsRecord* record, FolderSpec* scratch, const char* name, std::int16_t folder);
// Written beside the old file and renamed over it; a failure leaves the old file.
[[nodiscard]] std::int16_t WriteDefaultsFile(DefaultsRecord* record, FolderSpec* scratch, const char* name, std::int16_t folder);
std::int16_t SetDefaultPreferencesFileSpec(DefaultsRecord** out, std::int16_t folder);
std::int16_t NewFolderSpec(FolderSpec** out, std::int16_t folder);
std::int16_t BuildFontFolderList(std::int16_t addDefault);
void ResolveScratchFolder(FolderSpec* spec);

// The blocks kept in the record applied to the live settings.
void ApplyDefaultsRecordBlocks(const DefaultsRecord* record);
// The record refilled from the live settings.
void GatherDefaultsRecordBlocks(DefaultsRecord* record);
// The Preferences dialog's new choices: the preferences file read again when asked or
// newly chosen, the system and project options put back to what the choices name.
void ApplyPreferencesChoices(DefaultsRecord* record, std::int16_t reload, std::int16_t oldSystem,
                             std::int16_t oldProject);
// Frees the records (the end of the run, and tests).
void FreeStartupDefaults();
