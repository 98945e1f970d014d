// The stored images of a window's render settings and environment record, as the
// project reader and writer fill them (with the ruler and image-option fields other
// subsystems keep in the settings image); the typed records are loaded from them
// after a read and stored into them before a write.
#pragma once

#include <cstdint>

#include "model/renderrecords.h"

constexpr std::int32_t kRenderSettingsImageSize = 838;
constexpr std::int32_t kEnvironmentImageSize = 4534;

struct RenderSettingsImage {
  std::uint8_t image[kRenderSettingsImageSize];  // rulers at 678, image options at 722
  std::int16_t hasEnvironment;                  // 0 when the environment image was never filled
  std::uint8_t environment[kEnvironmentImageSize];
};

// Null for a slot outside the window records.
RenderSettingsImage* WindowRenderSettingsImage(std::int16_t slot);
// The slot's image goes back to its defaults on next use (its window went away).
void ReleaseRenderSettingsImage(std::int16_t slot);
// The defaults of the settings part of an image (the other fields are left alone).
void InitRenderSettingsImage(RenderSettingsImage* image);
// The window's two blocks from and into its image.
void LoadRenderSettingsFromImage(std::int16_t slot);
void StoreRenderSettingsInImage(std::int16_t slot);
// The blocks and an image, for the template's settings.
void RenderSettingsFromImage(const std::uint8_t* image, RenderSettings* settings, ShadedRenderSettings* shaded);
void RenderSettingsToImage(const RenderSettings* settings, const ShadedRenderSettings* shaded, std::uint8_t* image);
// The window's environment record from and into its image (a window without an
// image keeps its record).
void LoadEnvironmentFromImage(std::int16_t slot);
void StoreEnvironmentInImage(std::int16_t slot);

