// The preferences file: the system options (the settings blocks) and the project
// options every new project starts with (unit format, the template's window
// set-up, colour table, project unit settings, underlay defaults, default lights
// and surface styles). The Preferences dialog saves and loads it; start-up reads
// the one the defaults record names when its choices say so.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "files/preferences.h"

struct DefaultsRecord;
struct WindowColorTable;

// Writes the file the record's reference names from the settings and the window
// of the slot, through a temporary file renamed over the old one.
[[nodiscard]] std::int16_t WritePreferencesFile(std::int16_t slot, DefaultsRecord* record);
// Reads it; the system options are applied when the record's system choice is 1,
// the project options when its project choice is 1. -43 is not reported.
std::int16_t ReadPreferencesFile(DefaultsRecord* record);
// Installs the preferences file's routines the Preferences dialog calls
// (tools/options/prefsdialogs.h).
void InstallPreferencesFiles();

std::int16_t ReadOldColorTable(WindowColorTable* table, std::int32_t realFormat, std::FILE* stream,
                               std::int32_t version);

// Shared by the settings files: the host path of a name in a folder (empty when
// the folder is unknown), and a save through a temporary file beside the target
// that replaces it only once everything was written and flushed.
std::string SettingsFilePath(std::int16_t folder, const char* name);
using SettingsWriter = std::int16_t (*)(std::FILE* stream, void* context);
[[nodiscard]] std::int16_t SaveSettingsFile(std::int16_t folder, const char* name, SettingsWriter write, void* context);
// Opens a settings file for reading: 0, or -43 when there is none.
std::int16_t OpenSettingsFile(std::int16_t folder, const char* name, std::FILE** stream);
