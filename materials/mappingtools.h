// The decal and texture-map tools the tool dispatcher runs, in their least form
// until the decals and texture mapping land: each records its call
// (shell/leastcalls.h) and changes nothing.
#pragma once

#include <cstdint>

void DoDecalTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t flag);
void DoTextureMapTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t flag);
