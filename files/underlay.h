// Underlay records, in their least form until the underlays land: a record is a
// zeroed 592-byte block; nothing is loaded.
#pragma once

#include <cstdint>

struct WindowRecord;

constexpr std::uint32_t kUnderlayRecordSize = 592;

// Makes a record at *place (none when memory is short).
void CreateUnderlayRecord(void** place);
void FreeUnderlay(std::int16_t slot);
void LoadUnderlay(WindowRecord* window, void* underlay, std::int16_t flag);
