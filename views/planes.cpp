#include "views/planes.h"

#include "shell/leastcalls.h"

void WorldToPlane(const ReferencePlane* plane, ModelPoint* point, bool flatten) {
  TransformPoint(&plane->toPlane, point);
  if (flatten) point->z = 0;
}

void ProjectAxisLines(std::int16_t, std::int16_t) { RecordLeastCall("ProjectAxisLines"); }
