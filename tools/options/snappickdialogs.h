// Pick Options and the options of the editing tools that take a choice: Object
// Directions, Delete Options and Point Type (dialogs 5052, 5061, 5067, 5057).
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"
#include "solids/directions.h"  // gObjectDirectionsMode

extern std::uint8_t gPickInsideBoundaries;  // pick outlines, faces, holes and volumes by clicking inside
extern std::uint8_t gBeepOnDeselect;
// Trim, split and stitch: 0-8 a cell of the trim and split grid (operation + 3 x operands),
// 9 Derive Line Of Intersection, 10 Stitch.
extern std::uint8_t gTrimSplitStitchMode;

win32::INT_PTR PickOptionsDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR ObjectDirectionsDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR DeleteOptionsDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR PointTypeDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
