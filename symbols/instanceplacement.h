// The instance placement options and the keep-handle choice, with their stored block.
// Kept apart from their dialogs so placing and defining symbols read them without the UI.
#pragma once

#include <cstdint>

// The placement options, stored as one 54-byte block in this order.
struct InstancePlacementOptions {
  std::uint8_t method;        // 0 Pick Origin, 1 and uniform scale, 2 and x, y, z scale
  std::uint8_t colorDisplay;  // 0 Active Color, 1 Best Matching Colors, 2 Definition Colors
  std::int16_t layerDisplay;  // 0 Active Layer, 1 Definition Layers
  std::uint8_t scaleLock;
  std::uint8_t spare;
  double scale[3];
  double rotation[3];  // radians
};
constexpr std::int32_t kPlacementBlockSize = 54;
extern InstancePlacementOptions gInstancePlacementOptions;
extern std::uint8_t gKeepExistingHandle;

// The block in its stored byte order (little-endian) and back.
void StorePlacementOptions(std::uint8_t out[kPlacementBlockSize]);
void LoadPlacementOptions(const std::uint8_t in[kPlacementBlockSize]);
