// Input lines, in their least form until shape input lands: the point-pair
// list a drawn line arrives in (world points with a parallel array of window
// pixels), its release, and the state of the open shape being drawn.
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

// Set while the arc being drawn already has points, and the points of the smooth
// curve being drawn; the shape input keeps them.
extern std::uint8_t gArcInputStarted;
extern std::int16_t gSmoothCurvePoints;
