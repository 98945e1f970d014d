// The Reference Planes dialog (2959) over the current window's named planes:
// OpenReferencePlanesDialog (views/planespalette.h) runs it.
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"
#include "toolbox/dialogs.h"
#include "toolbox/types.h"

struct EventRecord;
struct ViewListHeader;

win32::INT_PTR PlanesDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
std::int16_t PlanesDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
// Items 5-10 by the selection, 11 by the list's size.
void SetPlanesDialogButtons(DialogPtr dialog, std::int16_t selected, const ViewListHeader* planes);
