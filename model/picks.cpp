#include "model/picks.h"

#include "model/arrays.h"
#include "toolbox/memory.h"

std::int16_t gCurrentPickLevel = 4;

std::int16_t GrowShortList(ShortList* list) {
  if (list->capacity + 20 >= kSixteenBitLimit) {
    gInternalLimitFlag = 1;
    return 1;
  }
  return GrowArray16(&list->values, &list->capacity, sizeof(std::int16_t), 20);
}

std::int16_t AppendShortToList(ShortList* list, std::int16_t value) {
  if (list->last >= list->capacity - 1 && GrowShortList(list) != 0) return 0;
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
