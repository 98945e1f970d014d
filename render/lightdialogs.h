// The light dialogs: Lights (3004) manages the current window's light list
// and its ambient light.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"
#include "toolbox/types.h"

struct WindowRecord;

win32::INT_PTR LightsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
std::int16_t LightsDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
void UpdateLightsDialogButtons(WindowRecord* window, DialogPtr dialog);
