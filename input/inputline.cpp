#include "input/inputline.h"

#include "toolbox/memory.h"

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
