#include "input/inputline.h"

#include "toolbox/memory.h"

std::uint8_t gArcInputStarted = 0;
std::int16_t gSmoothCurvePoints = 0;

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
