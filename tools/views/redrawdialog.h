// The "Window Redraw Buffers" dialog (kRedrawBuffersDialog, views/redraw.h).
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"
#include "toolbox/dialogs.h"
#include "toolbox/types.h"

// Only a pointer to the event is passed, so this forward declaration is enough and the header need
// not include toolbox/events.h.
struct EventRecord;

win32::INT_PTR RedrawBuffersDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                       win32::LPARAM lParam);
std::int16_t RedrawBuffersDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
