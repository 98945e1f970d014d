/*
 * Finds a view by byte offset and grows the list by the same 270-byte item size, so index 2 starts
 * at byte 540.
 */
#include "model/namedviewitems.h"

#include <cstddef>

#include "model/referenceplanes.h"
#include "model/windows.h"

std::uint8_t* NamedViewAt(ViewListHeader* list, std::int16_t index) {
  if (!list || !list->items || index < 0 || index > list->lastIndex) return nullptr;
  return static_cast<std::uint8_t*>(list->items) + static_cast<std::ptrdiff_t>(index) * kNamedViewSize;
}

std::int16_t GrowNamedViewList(ViewListHeader* list, std::int16_t n) {
  return GrowViewListItems(list, n, kNamedViewSize);
}

