// The error reports' parts above the base: the Messages dialog (2920) that shows, saves
// and clears the log, and the windows' share of the alerts, which base/errors.h reaches
// through its hooks.
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"
#include "toolbox/controls.h"
#include "toolbox/dialogs.h"

constexpr std::int16_t kMessagesDialogId = 2920;

// Dialog 2920.
win32::INT_PTR MessagesDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                  win32::LPARAM lParam);
std::int16_t MessagesDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
void MessagesScrollAction(ControlHandle bar, std::int16_t part);

// Installs what the error reports ask of the program (base/errors.h).
void InstallProgramServices();

// The window of the slot whose update DrawWindow began (gWindowInUpdate), null for none.
WindowPtr UpdatingWindow();
// The free-memory figure of the current window, when there is one.
void DrawCurrentFreeMemoryIndicator();
// The slot's drawing area erased to its background and invalidated, its window the port.
void RedrawWholeWindow(std::int16_t slot);
