// The display option dialogs of a model window: Modeling Display Options and the
// Wire Frame, Quick Paint, Hidden Line, Surface Rendering and Shaded Rendering options. They edit the
// current window; changes take effect on OK.
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"

#include "toolbox/events.h"
#include "toolbox/types.h"

win32::INT_PTR ModelingDisplayOptionsProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
win32::INT_PTR WireFrameOptionsProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
// Wire Frame Options' filter: the two colour swatches and the plain-text pop-ups.
std::int16_t WireFrameOptionsItems(DialogPtr dialog, EventRecord* event, std::int16_t* item);
win32::INT_PTR HiddenLineOptionsProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
win32::INT_PTR SurfaceRenderOptionsProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
win32::INT_PTR ShadedRenderOptionsProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
// Shaded Rendering Options' filter: the transparency slider and the C-mesh pop-up.
std::int16_t ShadedRenderOptionsItems(DialogPtr dialog, EventRecord* event, std::int16_t* item);

// What an OK costs the window: 1 a redraw, 2 a recompute (wire frame: Eliminate
// Backfaces or the wire-frame byte changed; hidden line: any hidden-line option set;
// surface render: Render With Shadows changed); 0 without a window. Marks the project
// modified.
std::int16_t ApplyDisplayOptionChange(std::int16_t window, std::uint8_t mode, std::uint8_t oldWireFrame,
                                      std::uint8_t oldHiddenLine, std::uint8_t oldSurfaceRender, std::uint8_t oldDisplayFlags);
// Reads and stores the shading range (item 10) or the shadow intensity (item 15) of
// Modeling Display Options: above 0 and at most 100. 0, or 1 when refused.
std::int16_t CheckShadingField(DialogPtr dialog, std::int16_t window, std::int16_t item);

// The plain-text pop-ups (menus 302 and 303) on item and item + 1, in two slots from
// firstSlot; they show and set the two halves of a byte (choice = nibble + 1).
std::int16_t InstallOptionPopups(DialogPtr dialog, std::int16_t item, std::int16_t firstSlot);
void DrawOptionPopups(DialogPtr dialog, std::int16_t firstSlot, std::uint8_t byte);
// A click at where (dialog coordinates) on either pop-up: true when one took it.
bool TrackOptionPopups(DialogPtr dialog, std::int16_t firstSlot, Point where, std::uint8_t& byte);

win32::INT_PTR QuickPaintOptionsProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);

// Project flag of Quick Paint Options' "All Windows".
constexpr std::int32_t kQuickPaintAllWindows = 0x80;
