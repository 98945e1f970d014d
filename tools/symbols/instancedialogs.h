// The small option dialogs of the Symbols menu and of definition creation: instance
// placement (5080), instance editing (5085), the status of the objects a definition
// is made of (5086), keeping a replaced level's handle (5087), library information
// (5093); the pop-up of open libraries; the options they keep.
#pragma once

#include <cstdint>

#include "model/operationsettings.h"
#include "platform/win32/userext.h"
#include "symbols/instanceplacement.h"
#include "toolbox/events.h"
#include "toolbox/menus.h"
#include "toolbox/types.h"

// Appends every open library's name to the menu in name order; mode 1 disables
// locked libraries, 2 those without definitions.
void FillLibraryPopup(std::int16_t window, MenuHandle menu, std::int16_t mode);

win32::INT_PTR PlacementOptionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l);
std::int16_t PlacementOptionsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
win32::INT_PTR InstanceEditOptionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l);
win32::INT_PTR DefinitionObjectsStatusDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l);
win32::INT_PTR KeepHandleDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l);
win32::INT_PTR LibraryInformationDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l);
