// A window's render settings and its kernel scene cache, in their least form
// until the render settings land: the window records do not hold them yet, so
// they are kept here by slot (a slot without them answers null). The settings a
// project file stores, and the window's environment record, are kept as the
// images of their stored form; converting older render fields only gives the
// defaults (zeros).
#pragma once

#include <cstdint>

struct RenderSceneCache;

constexpr std::int32_t kRenderSettingsImageSize = 838;
constexpr std::int32_t kEnvironmentImageSize = 4534;

struct RenderSettings {
  std::int16_t shadedOversampling;  // rows and columns per output pixel of the shaded render (1 or 2)
  std::int16_t shadedFlags;         // 0x20: Shaded Render renders at once
  std::int16_t lumenFieldFlags;     // 0x20: LumenField renders at once
  // The stored fields at their offsets, the ruler settings at 678 to 721 among them.
  std::uint8_t image[kRenderSettingsImageSize];
  std::int16_t hasEnvironment;  // 0 when the window has no environment record
  std::uint8_t environment[kEnvironmentImageSize];
};

// The render fields of window set-up records before record version 17.
struct OldRenderFields {
  double reals[2];
  std::int16_t word;
  std::int16_t words[2];
  double smoothingAngle;  // radians
};

// The defaults: the stored image zeroed, no environment record.
void InitRenderSettings(RenderSettings* settings);
void ConvertOldRenderSettings(const OldRenderFields* fields, RenderSettings* settings);

// Null for a slot outside the window records.
RenderSettings* WindowRenderSettings(std::int16_t slot);
// The slot's cache pointer, null until one is set.
RenderSceneCache*& WindowRenderSceneCache(std::int16_t slot);
