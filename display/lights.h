// Lights shown in model windows, in their least form until the display modes
// land: invalidating is counted; there are no light symbols to draw; a sun
// record's defaults are zeros.
#pragma once

#include <cstdint>

// light: the record, or null to use the index.
void InvalidateLightInViews(std::int16_t window, const void* light, std::int16_t index);
void InvalidateAllLightsInViews(std::int16_t window);
void DeselectLight(std::int16_t window, std::int16_t light);
// Draws the light symbols of a modeling window.
void DrawLightsInWindow(std::int16_t window);

extern std::int32_t gLightInvalidations;

void RedrawLights(std::int16_t window);
// Whether a model window's light list has a selected or highlighted light.
bool AnyLightSelected(std::int16_t window);
void DeselectAllLights(std::int16_t window, std::int16_t redraw);

// A light's sun record (122 bytes as stored) to its defaults: zeros in this form.
constexpr std::int32_t kSunRecordSize = 122;
void InitSunRecord(void* record);
