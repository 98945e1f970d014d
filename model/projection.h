// Per-window cache of projected objects, in the least form object deletion
// needs: one record per object slot with its points and bounding rectangle.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"

struct ProjectionRecord {
  std::int32_t lastPoint;  // -1 never projected
  std::int32_t pointCapacity;
  std::uint8_t lastFaceBit;
  std::uint8_t faceBitCapacity;
  std::int16_t clipState;
  win32::RECT bounds;
  std::int32_t* points;  // two per point
  std::uint8_t* faceBits;
};

// Frees the window's projection record of the object (its arrays; the record stays).
void FreeProjectionRecord(std::int16_t slot, std::int32_t object);
