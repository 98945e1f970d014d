// Display-mode services the views call, in their least form until the display
// modes land: dropping the shadow polygons is counted so that tests can see it;
// the open-edge test and the homogeneous clip are complete.
#pragma once

#include <cstdint>

struct ObjectRecord;

// Drops the computed shadow polygons after the model changed.
void FreeShadowPolygons();
extern std::int32_t gShadowPolygonFrees;
// Whether any segment of the object has no mate.
bool ObjectHasOpenEdges(const ObjectRecord* object);
// Clips a homogeneous segment (x, y, z, w each end) against the planes of the mask,
// in bit order: 1 w - x, 2 w + x, 4 w + y, 8 w - y, 16 w + z, 32 -z (each >= 0).
// 0 when wholly outside, 3 when nothing was cut, else 1 or 2 for the end cut last.
std::int16_t ClipHomogeneousSegment(double p0[4], double p1[4], std::int16_t mask);
