// A window's render settings and its kernel scene cache, in their least form
// until the render settings land: the window records do not hold them yet, so
// they are kept here by slot (a slot without them answers null).
#pragma once

#include <cstdint>

struct RenderSceneCache;

struct RenderSettings {
  std::int16_t shadedOversampling;  // rows and columns per output pixel of the shaded render (1 or 2)
  std::int16_t shadedFlags;         // 0x20: Shaded Render renders at once
  std::int16_t lumenFieldFlags;     // 0x20: LumenField renders at once
};

// Null for a slot outside the window records.
RenderSettings* WindowRenderSettings(std::int16_t slot);
// The slot's cache pointer, null until one is set.
RenderSceneCache*& WindowRenderSceneCache(std::int16_t slot);
