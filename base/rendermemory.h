// The memory the render kernel and the texture cache work in, with a reserve kept
// while a shadow map is allocated. The kernel reaches it through render's hooks; the
// materials' texture cache takes its blocks here too, so it sits below them.
#pragma once

#include <cstdint>

void* AllocateRenderMemory(long size);
void FreeRenderMemory(void* block);
void* ResizeRenderMemory(void* block, long size);

// The shadow pass's reserve: armed while a light's shadow map is made (render's
// ComputeLightShadow), the map's size from its resolution.
extern std::uint8_t gShadowMapReserveArmed;
extern std::int32_t gShadowMapResolution;
extern std::int32_t gShadowCasterCount;  // primitives of the last shadow pass
