// Preferences (2940) with its Warnings Preferences (3002), and Unable To Find
// Preferences File (2941): where the options come from at start-up, saving the options
// into a preferences file and loading one, and the program-wide preferences.
#pragma once

#include <cstdint>

#include "base/warnings.h"
#include "files/projectfile.h"
#include "platform/win32/userext.h"
#include "toolbox/dialogs.h"
#include "toolbox/upward.h"

struct DefaultsRecord;
struct EventRecord;

extern std::uint8_t gContinuousWindowTools;  // zoom by frame, pan and view tools stay active
// Keep Backup and Compress: gKeepBackup, gCompressProjectFiles (files/projectfile.h).
// bit 0 Load Fonts At Launch (read at start-up), bit 1 Save Prompts In TEXT File
// (every prompt line is also appended to the prompts text file).
extern std::uint16_t gPreferenceFlags;
constexpr std::uint16_t kLoadFontsAtLaunch = 1;
constexpr std::uint16_t kSavePromptsToText = 2;

win32::INT_PTR PreferencesDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR WarningsDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
// Font Options (3010): Load Fonts At Launch and the PostScript font folders.
win32::INT_PTR FontOptionsDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
std::int16_t FontOptionsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
win32::INT_PTR MissingPreferencesDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);

// The preferences file is read, written and applied by the shell, over every option block,
// installed at start-up (InstallPreferencesFiles, shell/prefsfile.h).
struct PreferencesFiles {
  // ReadPreferencesFile, WritePreferencesFile (shell/prefsfile.h).
  std::int16_t (*read)(DefaultsRecord* record);
  std::int16_t (*write)(std::int16_t slot, DefaultsRecord* record);
  // ApplyPreferencesChoices (shell/defaultsfile.h).
  void (*applyChoices)(DefaultsRecord* record, std::int16_t reload, std::int16_t oldSystem, std::int16_t oldProject);
};
extern UpwardInterface<PreferencesFiles> gPreferencesFiles;
