/*
 * Holds the pointers to the defaults records and points a record back at the standard preferences
 * file in the system folder.
 */
#include "files/preferences.h"

#include <cstring>

#include "base/appsettings.h"
#include "base/filetypes.h"
#include "base/folders.h"
#include "base/stringlists.h"

DefaultsRecord* gDefaultsRecord = nullptr;
DefaultsRecord* gMissingPreferencesRecord = nullptr;

std::int16_t ResetPreferencesFileName(DefaultsRecord* record) {
  std::int16_t folder = 0;
  if (!record) return 0;
  if (std::int16_t err = GetSystemFolder(&folder)) return err;
  char name[300] = {};
  // Copying at most 250 characters into the zeroed 300 keeps the text terminated and leaves room
  // for the extension.
  std::strncpy(name, GetIndCString(gSupportNameList, kSupportPreferencesFile), 250);
  AppendFileTypeExtension(name, -1, -9);
  record->preferencesFolder = folder;
  InitFileRef(&record->preferencesFile);
  std::int16_t err = SetFileRefName(&record->preferencesFile, name);
  if (!err) err = SetFileRefStandardFolder(folder, &record->preferencesFile);
  return err;
}
