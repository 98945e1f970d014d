// The Views dialog (2958) over the current window's named views: OpenViewsDialog
// (views/namedviews.h) runs it from the Windows menu and the Views palette.
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"
#include "toolbox/dialogs.h"
#include "toolbox/types.h"

struct EventRecord;
struct ViewListHeader;

void SetViewsDialogButtons(DialogPtr dialog, std::int16_t selected, const ViewListHeader* list);
win32::INT_PTR ViewsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
std::int16_t ViewsDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
