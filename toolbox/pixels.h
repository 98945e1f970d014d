// Pixel transfers between the application's own buffers and offscreen worlds, and
// quarter-turn copies between two worlds.
//
// Buffer formats: 8 bits an index into the transfer's colour table; 16 bits blue in
// bits 10-14, green 5-9, red 0-4; 24 bits red, green, blue; 32 bits red, green, blue and
// a fourth byte. World formats are those of the world (gworlds.h). A 5-bit component
// widens to a byte by a shift of 3; a byte narrows to its top 5 bits.
#pragma once

#include <cstdint>

#include "toolbox/gworlds.h"
#include "toolbox/palettes.h"

// Direction 0: from the world to the buffer (destination); any other: from the buffer
// (source) to the world. The world's side is its pixel base address.
void TransferWorldPixels(const void* source, std::int32_t sourceRowBytes, void* destination,
                         std::int32_t destRowBytes, std::int16_t rows, std::int16_t columns,
                         std::int16_t bufferDepth, GWorldPtr world, std::int16_t direction, CTabHandle table);
// Buffer to world; firstColumn buffer pixels are skipped at the start of every source
// row. Rows and columns are cut to what the world and the buffer rows hold.
void StoreWorldPixels(const void* source, std::int16_t bufferDepth, std::int32_t sourceRowBytes, void* destination,
                      std::int16_t worldDepth, std::int32_t worldRowBytes, GWorldPtr world, std::int32_t firstColumn,
                      std::int32_t columns, std::int32_t rows, CTabHandle table);
void StoreWorldPixelsByDIB(const void* source, std::int32_t sourceRowBytes, std::int32_t firstColumnBytes,
                           std::int32_t rows, std::int32_t columns, std::int16_t bufferDepth, GWorldPtr world,
                           CTabHandle table);
// firstColumn: a byte offset added to every destination row.
void FetchWorldPixelsByDIB(std::int32_t firstColumn, void* destination, std::int32_t destRowBytes,
                           std::int32_t rows, std::int32_t columns, std::int16_t bufferDepth, GWorldPtr world,
                           CTabHandle table);
// Rows as red, green, blue bytes; only depth 24. 0, or 1 when nothing was read.
std::int16_t FetchWorldRowsRGB(std::int32_t firstRow, std::int32_t rowCount, void* destination,
                               std::int32_t destOffset, std::int32_t destRowBytes, std::int32_t columns,
                               std::int16_t depth, GWorldPtr world);
// Source pixel (x, y) goes to destination column destRect.left + (y - top) and row
// destRect.bottom - 1 - (x - left), for x from the source rectangle's left up to
// sourceRightLimit; pixels falling outside either world are skipped. Nothing is copied
// when copy is 0 (the write-back and unlocking still happen).
void CopyPixelsRotated(const void* source, std::int32_t sourceRowBytes, void* destination,
                       std::int32_t destRowBytes, const Rect* sourceRect, const Rect* destRect,
                       std::int32_t sourceRightLimit, GWorldPtr sourceWorld, GWorldPtr destWorld, std::int16_t copy);
