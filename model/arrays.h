// Growable arrays: a block, a last index (-1 empty) and a capacity, grown in
// fixed chunks. 16-bit collections stop below 32768 elements and raise
// gInternalLimitFlag (base/errors.h) instead of growing. Growers never report; they leave the
// collection unchanged on failure and the caller reports.
//
// The memory cushion is held back at all times and released just before a
// memory alert so that the alert itself can be shown.
#pragma once

#include <cstdint>

#include "base/errors.h"
#include "toolbox/types.h"

#include "model/points.h"

extern char* gMemoryCushion;
extern std::int32_t gMemoryCushionSize;
extern std::int32_t gCushionReleased;
extern std::uint8_t* gScratchBuffer;
extern std::int32_t gScratchBufferSize;
extern std::uint8_t gShowFreeMemory;

constexpr std::int32_t kMemoryCushionSize = 30720;
constexpr std::int32_t kSixteenBitLimit = 32768;

std::int32_t RoundUpToMultiple(std::int32_t n, std::int32_t chunk);
std::int32_t RoundUpToMultipleAlt(std::int32_t n, std::int32_t chunk);
std::int16_t RoundUpToMultiple16(std::int16_t n, std::int16_t chunk);
void ClearMemoryBlock(void* buffer, std::int32_t n);

std::int16_t ChunkGrowthNeeded(std::int32_t last, std::int32_t capacity, std::int32_t chunk, std::int32_t* n);
struct GrowthRequest {
  std::int32_t n;
};
std::int16_t ChunkGrowthNeededRecord(std::int32_t last, std::int32_t capacity, std::int32_t chunk,
                                     GrowthRequest* request);
std::int16_t ChunkGrowthNeeded16(std::int16_t last, std::int16_t capacity, std::int16_t chunk, std::int16_t* n);

// The block pointer is passed as the address of the owner's pointer, which the
// grower rewrites when the block moves.
std::int16_t GrowArray(void* pointer, std::int32_t* capacity, std::int32_t elementSize, std::int32_t n);
std::int16_t GrowHeapArray(void* pointer, std::int32_t* capacity, std::int32_t elementSize, std::int32_t n);
std::int16_t GrowArray16(void* pointer, std::int16_t* capacity, std::int32_t elementSize, std::int16_t n);
std::int16_t EnsureArrayCapacity(void* pointer, std::int32_t* capacity, std::int32_t elementSize, std::int32_t n,
                                 std::int32_t chunk);
std::int16_t GrowArrayByChunk(void* pointer, std::int32_t elementSize, std::int32_t last, std::int32_t* capacity,
                              std::int32_t n);

// A point array with a parallel array of 8-byte values (16-bit count, chunks of 10).
std::int16_t GrowPointPairArrays(ModelPoint** points, double** values, std::int16_t last, std::int16_t* capacity,
                                 std::int16_t n);

// The growth (a multiple of chunk) that lets n more elements (n <= 0: one
// chunk) follow last in a 16-bit collection: 0 when they fit already, -1
// (gInternalLimitFlag raised) when the collection would reach the limit.
std::int32_t SixteenBitGrowth(std::int32_t last, std::int32_t capacity, std::int16_t n, std::int32_t chunk);

struct PickList;
// The entries of a pick list (16-bit count, chunks of 10).
std::int16_t GrowPickList(PickList* list, std::int16_t n);

void TakeMemoryCushion();
void ReleaseMemoryCushion();

// "%4ld.%1d K" up to 9999 K, else "%2ld,%03ld K". text holds at least 16 bytes.
void FormatMemorySize(std::int32_t bytes, char* text);
std::int16_t FillScratchBuffer(std::int32_t n, std::uint8_t value);

// The free-memory figure at the right of the window's strip, for the current window
// only (other windows get an empty box); nothing while gShowFreeMemory is off or the
// window is too narrow. The port's drawing state is kept.
void DrawFreeMemoryIndicator(std::int16_t window);
// The box the figure goes in, window-local; false when the window has none.
bool FreeMemoryIndicatorBox(std::int16_t window, Rect* box);
// What the figure shows: the free memory less what the cushion released, never below 0.
std::int32_t FreeMemoryIndicatorBytes();
// Draws the figure for `bytes` into the box of the current port (palette colour 5).
void DrawFreeMemoryFigure(const Rect* box, std::int32_t bytes);
extern std::int32_t gFreeMemoryDraws;  // calls of DrawFreeMemoryIndicator
