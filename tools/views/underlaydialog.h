// The Underlay dialog (2926): a window's underlay record edited on a working copy, the
// image loaded and the window redrawn on OK; a dialog, so it sits with the view tools.
#pragma once

#include <cstdint>

#include "files/underlay.h"
#include "platform/win32/types.h"

struct EventRecord;

win32::INT_PTR UnderlayDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                  win32::LPARAM lParam);
std::int16_t UnderlayDialogFilter(win32::HWND dialog, EventRecord* event, std::int16_t* item);
void EnableUnderlayItems(win32::HWND dialog, const UnderlayRecord* record);
// 0 stored; -1 or -2 refused (the field keeps the focus).
std::int16_t ValidateUnderlayField(win32::HWND dialog, std::int16_t item, UnderlayRecord* record);
void DrawUnderlayFileItem(win32::HWND dialog, std::int16_t item);
