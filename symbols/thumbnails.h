// Definition thumbnails: a 64 x 64 wire-frame picture of a definition level in 256
// colours (its colour table followed by its pixels, one block), made when a level is
// written and drawn, scaled, into the palette's and dialogs' icon cells through one
// shared 8-bit offscreen world coloured from CLUT 129.
#pragma once

#include <cstdint>
#include <functional>

#include "model/points.h"
#include "toolbox/gworlds.h"

struct ObjectRecord;

constexpr std::int32_t kThumbnailSide = 64;
constexpr std::int32_t kThumbnailPixels = kThumbnailSide * kThumbnailSide;
constexpr std::int16_t kThumbnailClut = 129;

extern GWorldPtr gThumbnailWorld;

// Makes the picture of the level of a definition of the window's open library and
// stores it in the level (the caller freed any previous one). viewAngles: rotations
// about x, y and z in radians; colorChoice: the colour display the level is seen with
// (0 the instance's colour, 1 and 2 the level's colours). 0, or a memory (-108) or
// world-creation result.
// The colour display of the pictures made when a level is created or its nested levels
// change: the level's own colours.
constexpr std::int16_t kThumbnailDefinitionColors = 1;
std::int16_t RenderDefinitionThumbnail(std::int16_t window, std::int16_t library, std::int16_t definition,
                                       std::int16_t level, std::int16_t colorChoice, const double viewAngles[3]);
// The angles a level's thumbnail is seen from in the window: its own view angles when its
// projection is axonometric, else 60 degrees about x and 30 about z.
void ThumbnailViewAngles(std::int16_t window, double angles[3]);
// Draws a stored block of `size` bytes scaled into the rectangle of the current
// port; a null or malformed block fills it with gray.
void DrawDefinitionThumbnail(const std::uint8_t* block, std::int32_t size, const Rect* rect);
// Makes the shared world from CLUT 129 when it does not exist: 0, -1 without the
// resource, or the world-creation result.
std::int16_t LoadColorTable(const Rect* bounds);
// Disposes of the shared world (the toolbox is going).
void DisposeThumbnailWorld();
// 64 rows of 64 pixels between a block's pixels and a world: toWorld 1 into the world.
void CopyThumbnailPixels(std::uint8_t* pixels, std::int32_t rowBytes, GWorldPtr world, std::int16_t toWorld);
// The bytes of a block whose colour table has `entries` entries.
constexpr std::int32_t ThumbnailBlockSize(std::int32_t entries) { return 8 + 8 * entries + kThumbnailPixels; }
