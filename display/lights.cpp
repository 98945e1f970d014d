#include "display/lights.h"

#include <cstring>

#include "shell/leastcalls.h"

std::int32_t gLightInvalidations = 0;

void InvalidateLightInViews(std::int16_t, const void*, std::int16_t) { ++gLightInvalidations; }

void InvalidateAllLightsInViews(std::int16_t) { ++gLightInvalidations; }

void DeselectLight(std::int16_t, std::int16_t) {}

void DrawLightsInWindow(std::int16_t) {}

void RedrawLights(std::int16_t) { RecordLeastCall("RedrawLights"); }
bool AnyLightSelected(std::int16_t) { return false; }
void DeselectAllLights(std::int16_t, std::int16_t) { RecordLeastCall("DeselectAllLights"); }

void InitSunRecord(void* record) { std::memset(record, 0, kSunRecordSize); }
