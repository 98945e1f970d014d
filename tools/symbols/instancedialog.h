// Symbol Instance Parameters (5083, one instance with a live preview; 5084, several
// at once without one, "***" standing for values that differ), the warning about
// definition layers, and Create Symbol Definition Options (5079).
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"
#include "toolbox/events.h"
#include "toolbox/types.h"

struct WindowRecord;

// Item 30 and item 18; both 1 at load.
extern std::uint8_t gInstanceRelativeToPlane;
extern std::uint8_t gInstanceScaleLock;

win32::INT_PTR InstanceParametersDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l);
std::int16_t InstanceParametersFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
// The pop-ups of the running dialog: slot 0 colour display, 1 detail, 2 library, 3
// definition, 4 layer display; item is the menu item chosen (1-based). What a click on
// the pop-up does once the menu answered.
void ChooseInstancePopupItem(DialogPtr dialog, std::int16_t slot, std::int16_t item);
// The pop-up's current menu item (1-based), or 0.
std::int16_t InstancePopupItem(std::int16_t slot);
// Reads and checks one of fields 4 to 12 into the record: 1 when refused.
std::int16_t ValidateInstanceField(DialogPtr dialog, struct SymbolInstanceRecord* record, std::int16_t item);
// Fits the pane on the instance's box (and, with the level origins held, on the
// level's origin and handle); centre moves the pane's centre to their middle.
void FitInstancePreview(WindowRecord* window, std::int16_t centre);
void RedrawInstancePreview(DialogPtr dialog, std::int16_t slot, std::int16_t unused);
std::int16_t WarnDefinitionLayers();

win32::INT_PTR DefinitionOptionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l);

// Editing several instances with dialog 5084 (tool 372 in "Edit Simultaneously").
std::int16_t EditInstancesSimultaneously(std::int16_t window, std::int32_t h, std::int32_t v);
