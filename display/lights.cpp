#include "display/lights.h"

std::int32_t gLightInvalidations = 0;

void InvalidateLightInViews(std::int16_t, const void*, std::int16_t) { ++gLightInvalidations; }

void InvalidateAllLightsInViews(std::int16_t) { ++gLightInvalidations; }

void DeselectLight(std::int16_t, std::int16_t) {}

void DrawLightsInWindow(std::int16_t) {}
