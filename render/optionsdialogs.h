// The LumenField render's option dialogs. Raytrace Options (8045) edits the
// ray-tracing limits of the current window's render settings.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"
#include "toolbox/types.h"

win32::INT_PTR RaytraceOptionsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                         win32::LPARAM lParam);
std::int16_t RaytraceOptionsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
// The field being left (or the focused field on OK): 0 stored, else refused
// after the range message.
std::int16_t ValidateRaytraceField(DialogPtr dialog, std::int16_t item);
