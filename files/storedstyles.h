// The stored form of a surface style: its sizes, the bodies of older files converted,
// and stored styles and layers upgraded. Format code, so it sits in files/.
#pragma once

#include <cstdint>

// Stored sizes of one style record: the block, and the old layouts' bodies.
constexpr std::int32_t kStyleBlockSize = 14752;
constexpr std::int32_t kStyleLayersAt = 12328;
constexpr std::int32_t kOldLayerSize = 134;
constexpr std::int32_t kStyleBody70Size = 40 + 12288 + 4 * kOldLayerSize + 24;  // 12888
constexpr std::int32_t kStyleBody54Size = 40 + 2 * 4098 + 4 * kOldLayerSize;    // 8772
constexpr std::int32_t kStyleBodyEarlyHead = 8236;
constexpr std::int16_t kDamagedStyleCode = -62;
constexpr std::int32_t kStoredLayerSlot = 606;

// The stored body of an older file (or of this one) into the first 14776 bytes of a
// style (zeroed first); -62 when the length fits no layout. Byte order is left as
// stored; bigEndian only decodes the 16-bit previews of versions 54 to 69.
std::int16_t ConvertStoredStyleBody(const std::uint8_t* body, std::int32_t length, std::int16_t version,
                                    std::uint8_t* style, bool bigEndian);
// Zeroes the loaded-image slot of the image layers of a style's stored block: the
// slot belongs to the running program and is always written as 0.
void ClearLoadedImageSlots(std::uint8_t* block);
// Brings a 606-byte layer up to its shader's current version; an unknown component
// or kind becomes its type's default (logged once per upgrade as RW.3).
void UpgradeShaderLayer(void* layer);
// The four layers; before 54 the preview is no longer valid; before 56 the solid
// size is texture size s.
void UpgradeSurfaceStyle(void* style, std::int16_t version);
