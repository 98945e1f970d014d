// The light dialogs: Lights (3004) manages the current window's light list
// and its ambient light.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"
#include "toolbox/types.h"

struct EventRecord;
struct WindowRecord;

win32::INT_PTR LightsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
std::int16_t LightsDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
void UpdateLightsDialogButtons(WindowRecord* window, DialogPtr dialog);

struct LightRecord;

// Light Parameters (3005) on the current light of the current window's list, with its
// softness and cone-angle sliders, colour swatch, pop-ups and a rendered 96 x 96
// preview of the light on a preview object, drawn progressively at updates.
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
// The preview scene: camera, black background, the dim ambient light and the
// scanline render mode, for a size x size image at (left, top).
void SetUpLightPreview(std::int16_t size, std::int16_t left, std::int16_t top);
// With redisplayOnly and a preview that is up to date, the cached image is shown;
// otherwise the light is rendered on the chosen preview object and the floor,
// from the row after an interrupted pass, fresh on an erased image or over it.
void RenderLightPreview(LightRecord* light, std::int16_t redisplayOnly, std::int16_t fresh);
// The preview poll's question (act 0) about an item hit while a pass runs: a field
// left is checked at once (1 when it changed, restarting the pass); any other item
// waits (2: the pass stops and the item acts after it). Other acts send the item.
std::uint8_t LightParametersItemHit(std::int16_t item, std::int16_t act);
// The light Light Parameters and Glow Options edit.
extern LightRecord* gEditedLight;

// Glow Options (8066) on the edited light.
win32::INT_PTR GlowOptionsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                     win32::LPARAM lParam);
std::int16_t GlowOptionsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
std::int16_t ValidateGlowField(DialogPtr dialog, std::int16_t item);
// The intensity slider moved to a percentage.
void GlowSliderChanged(DialogPtr dialog, std::int16_t percent);
