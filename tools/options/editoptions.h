// The line-editing, extended cursor, isometric and oblique view, text placement and
// plain-text display options: the settings and dialogs 5074, 5210, 3000/3022,
// 3001/3023, 2969 and 5075. The lengths are in the base unit (English defaults here).
#pragma once

#include <cstdint>

#include "model/operationsettings.h"
#include "platform/win32/userext.h"
#include "text/textoptions.h"
#include "toolbox/dialogs.h"

// Line Editing Options.
extern std::uint8_t gBreakLeftOn, gBreakRightOn;
extern double gBreakLeftOffset, gBreakRightOffset;
extern std::uint8_t gCloseLineOption;  // 0 Trim, 1 Join, 2 Connect
extern std::uint8_t gTrimOption;       // 0 Open, 1 Join, 2 Round, 3 Bevel
extern double gLineEditTolerance;
extern std::uint8_t gCloseLineSequence;
extern std::int16_t gFilletEdges;  // 2 to 2000
extern double gFilletRadius;
extern double gBevelLeftOffset, gBevelRightOffset;
extern std::uint8_t gJoinVisibleLayers;

// Isometric parameters: storing one inclination sets the other to its complement.
extern std::uint8_t gPreserveIsoAngles;

// Defaults at load (English lengths).
constexpr double kDefaultBreakOffset = 12;
constexpr double kDefaultLineEditTolerance = 1;
constexpr double kDefaultFilletRadius = 48;
constexpr double kDefaultBevelOffset = 24;

// Puts every setting above (and the extended cursor's) back to its value at load.
void ResetEditOptionSettings();

win32::INT_PTR LineEditingOptionsDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR ExtendedCursorOptionsDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR IsometricViewParametersDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR ObliqueViewParametersDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR TextPlacementOptionsDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR PlainTextDisplayDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
// The slider of 5075 follows the mouse.
std::int16_t PlainTextDisplayFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
