// Input lines, in their least form until shape input lands: the point-pair
// list a drawn line arrives in (world points with a parallel array of window
// pixels), and its release.
#pragma once

#include <cstdint>

#include "model/points.h"

struct PointPairList {
  std::int16_t last;  // -1 empty
  std::int16_t capacity;
  ModelPoint* points;
  double* windowPoints;  // each the two 32-bit pixel coordinates of its point
};

void FreePointPairArrays(PointPairList* list);
