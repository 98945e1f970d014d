// A window's grid (Window Setup 2944 and its short form Reference Grid Options 5016)
// and the project's working units (Project Working Units 5022 with Numeric Display
// Options 5023, Angle Display Options 5024 and Unit Conversion Options 2935).
// The grid belongs to the window; with the project's All Windows bit for the set-up,
// OK copies it to the project's other windows of the same kind.
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"

// The project's option word: bit 2 makes window set-up changes reach all its windows.
constexpr std::int32_t kAllProjectWindowSetups = 4;
// Window record flag of the grid lock (the word the snap flags share).
constexpr std::int16_t kXYZGridLock = 0x40;

win32::INT_PTR WindowSetupDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);

constexpr std::int32_t kUnitConversionDialog = 2935;
constexpr std::int32_t kNumericDisplayDialog = 5023;
constexpr std::int32_t kAngleDisplayDialog = 5024;
// The Prompts palette's coordinate display is gPromptCoordinateFormat (model/readout.h).
// 1 when the last Unit Conversion Options ended with Cancel.
extern std::int16_t gUnitConversionCancelled;

win32::INT_PTR WorkingUnitsDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR NumericDisplayDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR AngleDisplayDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR UnitConversionDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
