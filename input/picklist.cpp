#include "input/picklist.h"

#include "model/arrays.h"

std::int16_t AppendShortToList(ShortList* list, std::int16_t value) {
  if (list->last + 1 >= list->capacity) {
    if (list->last + 10 >= kSixteenBitLimit) {
      gInternalLimitFlag = 1;
      return 0;
    }
    if (GrowArray16(&list->values, &list->capacity, sizeof(std::int16_t), 10)) return 0;
  }
  list->values[++list->last] = value;
  return 1;
}
