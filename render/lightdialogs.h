// The light dialogs: Lights (3004) manages the current window's light list
// and its ambient light.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"
#include "toolbox/types.h"

struct WindowRecord;

win32::INT_PTR LightsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
std::int16_t LightsDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
void UpdateLightsDialogButtons(WindowRecord* window, DialogPtr dialog);

struct LightRecord;

// Light Parameters (3005) on the current light of the current window's list, with its
// softness and cone-angle sliders, colour swatch and pop-ups. The rendered preview is
// not drawn yet.
win32::INT_PTR LightParametersDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                         win32::LPARAM lParam);
std::int16_t LightParametersFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
// -1 refused (the field keeps the focus and the old value), 0 unchanged, 1 changed.
std::int16_t ValidateLightField(DialogPtr dialog, LightRecord* light, std::int16_t item);
// An angle slider (61 outer, 62 inner) moved to a value in degrees.
void LightSliderChanged(DialogPtr dialog, std::int16_t slider, double degrees);
// A choice of the Type pop-up (0 distant, 1 point, 2 cone); refused for the sun.
void ChooseLightType(DialogPtr dialog, std::int16_t type);
// A choice (1-based menu item) of the pop-up titled by item 55 (type), 31 (shadow type),
// 28 (quality), 32 (limit map to), 60 (fall-off) or 39 (preview object): 1 applied, 0
// when the pop-up is inactive for the light or the change was refused.
std::int16_t ChooseLightParametersPopup(DialogPtr dialog, std::int16_t title, std::int16_t choice);
// The light Light Parameters and Glow Options edit.
extern LightRecord* gEditedLight;

// Glow Options (8066) on the edited light.
win32::INT_PTR GlowOptionsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                     win32::LPARAM lParam);
std::int16_t GlowOptionsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
std::int16_t ValidateGlowField(DialogPtr dialog, std::int16_t item);
// The intensity slider moved to a percentage.
void GlowSliderChanged(DialogPtr dialog, std::int16_t percent);
