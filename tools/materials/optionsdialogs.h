// The LumenField render's option dialogs. Raytrace Options (8045) edits the
// ray-tracing limits of the current window's render settings.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"
#include "toolbox/events.h"
#include "toolbox/types.h"

win32::INT_PTR RaytraceOptionsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                         win32::LPARAM lParam);
std::int16_t RaytraceOptionsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
// The field being left (or the focused field on OK): 0 stored, else refused
// after the range message.
std::int16_t ValidateRaytraceField(DialogPtr dialog, std::int16_t item);

// LumenField Options (8052): the window's RenderSettings and EnvironmentSettings.
win32::INT_PTR LumenFieldOptionsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                           win32::LPARAM lParam);
std::int16_t LumenFieldOptionsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
// Enables the items for the current settings; -1 when field 16 had to be left and refused.
std::int16_t EnableLumenFieldOptions(DialogPtr dialog);
std::int16_t ValidateEnvironmentResolution(DialogPtr dialog);
// A choice made in one of the dialog's pop-ups (slot 1 type, 2 depth effect, 3 background,
// 4 reflections, 13 environment), as the filter applies it after tracking.
void ChooseLumenFieldPopup(DialogPtr dialog, std::int16_t slot, std::int16_t item);
// The reflection pop-up's items: 1 none, 2 cubic, 3 spherical, 4 rendered (modes 0, 1, 3, 2).
std::int16_t ReflectionModeOfItem(std::int16_t item);
std::int16_t ReflectionItemOfMode(std::int16_t mode);

// Smoothing Options (8048): the smoothing of the current window's LumenField render.
win32::INT_PTR SmoothingOptionsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                          win32::LPARAM lParam);
std::int16_t SmoothingOptionsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
// A field of the smooth-shade group: 0 stored, else refused after its message.
std::int16_t ValidateSmoothShadeField(DialogPtr dialog, std::int16_t item);
// The "Render C-Meshes" choice (1-3).
void ChooseSmoothingPopup(DialogPtr dialog, std::int16_t item);

// Environment Maps (8007): the six cube faces of the window's environment
// (4 back, 5 right, 6 front, 7 left, 8 top, 9 bottom).
win32::INT_PTR EnvironmentMapsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                         win32::LPARAM lParam);
std::int16_t EnvironmentMapsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
// Item 7 of LumenField Options before Environment Maps: finds each cube face's file
// (asking when needed) and makes its thumbnail for the dialog; 0, or nonzero when
// the user gave one up.
std::int16_t PreloadCubeFaceThumbnails(std::int16_t slot);
// What the image options of a face answered: 0 Cancel, 1 OK, 2 OK with "Apply To All".
void ApplyCubeFaceChoice(DialogPtr dialog, std::int16_t face, std::int16_t answer);
// The cube-face reference the image options dialog edits; null outside it.
extern std::uint8_t* gEditedImageMapReference;

struct SurfaceStyle;
// Runs the parameter dialog of one layer: kind 0-3 the style's colour, reflectance,
// transparency or displacement layer, 4 the window's depth effect, 5 the background,
// 7 the environment. Plain colours go to the colour picker. An accepted layer is
// remembered in its shader's table entry and the style previews are rebuilt.
// The dialog's result (1 accepted), 0 when there is nothing to edit.
std::int32_t RunShaderLayerDialog(std::int16_t window, SurfaceStyle* style, std::int16_t kind);
// Fills an item with a colour of three 0..1 reals and frames it (framed: a second outline).
void DrawColourSwatch(DialogPtr dialog, const void* rgb, std::int16_t item, std::int16_t framed);
