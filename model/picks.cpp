/*
 * Appends to and releases the small lists that hold 16-bit values and point pairs. Releasing
 * leaves a list empty with null storage, so releasing it again does nothing.
 */
#include "model/picks.h"

#include "model/arrays.h"
#include "model/projection.h"
#include "toolbox/memory.h"

std::int16_t gCurrentPickLevel = 4;

std::int16_t AppendShortToList(ShortList* list, std::int16_t value) {
  // Capacity is a count and last an index: with capacity 4, last = 3 means full.
  if (list->last >= list->capacity - 1 && GrorUzeriList(list) != 0) return 0;
  list->values[++list->last] = value;
  return 1;
}

void FreeShortList(ShortList* list) {
  if (list->capacity > 0 && list->values) DisposePtr(reinterpret_cast<Ptr>(list->values));
  list->values = nullptr;
  list->capacity = 0;
  list->last = -1;
}

void FreePointPairArrays(PointPairList* list) {
  if (list->capacity > 0) {
    if (list->points) DisposePtr(reinterpret_cast<Ptr>(list->points));
    if (list->windowPoints) DisposePtr(reinterpret_cast<Ptr>(list->windowPoints));
  }
  list->points = nullptr;
  list->windowPoints = nullptr;
  list->capacity = 0;
  list->last = -1;
}
