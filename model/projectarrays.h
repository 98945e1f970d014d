// Growing the arrays a project's windows share by pointer.
#pragma once

#include <cstdint>

#include "model/arrays.h"
#include "model/project.h"
#include "model/windows.h"

// Grows the project array `array` of the window so that n more elements fit
// after last (n <= 0: one chunk), init() readying each new element, and
// re-points every window of the ring at the moved array. 1 when memory runs out.
template <class T, class Init>
std::int16_t GrowSharedProjectArray(std::int16_t window, T* ProjectModel::*array, std::int32_t last,
                                    std::int32_t* capacityCell, std::int32_t n, std::int32_t chunk, Init init) {
  if (n <= 0) n = chunk;
  if (static_cast<std::int64_t>(last) + n < *capacityCell) return 0;
  T* items = gWindowRecords[window].project.*array;
  std::int32_t capacity = *capacityCell;
  const std::int32_t old = capacity;
  if (GrowArray(&items, &capacity, sizeof(T), RoundUpToMultiple(n, chunk))) return 1;
  for (std::int32_t i = old; i < capacity; ++i) init(items[i]);
  *capacityCell = capacity;
  std::int16_t w = window;
  for (std::int16_t k = 0; k < gWindowSlotCount; ++k) {
    gWindowRecords[w].project.*array = items;
    w = gWindowRecords[w].nextWindow;
    if (w == window || w < 0 || w >= gWindowSlotCount) break;
  }
  return 0;
}
