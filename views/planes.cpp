#include "views/planes.h"

void WorldToPlane(const ReferencePlane* plane, ModelPoint* point, bool flatten) {
  TransformPoint(&plane->toPlane, point);
  if (flatten) point->z = 0;
}
