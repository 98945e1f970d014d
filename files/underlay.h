// Underlay images, in their least form until the images and underlays land: a
// record is a zeroed 592-byte block; nothing is loaded, so a window has no underlay
// to draw.
#pragma once

#include <cstdint>

// Pass 0 before the grids and axes, 1 after.
void DrawUnderlay(std::int16_t slot, std::int16_t pass);
struct WindowRecord;

constexpr std::uint32_t kUnderlayRecordSize = 592;

// Makes a record at *place (none when memory is short).
void CreateUnderlayRecord(void** place);
void FreeUnderlay(std::int16_t slot);
void LoadUnderlay(WindowRecord* window, void* underlay, std::int16_t flag);
