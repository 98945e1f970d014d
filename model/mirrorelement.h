// The element a mirror reflects about and the reflection of a point: plain geometry
// the Mirror tool derives and the texture mappings reuse, so it sits in the model.
#pragma once

#include <cstdint>

#include "model/planes.h"
#include "model/points.h"

struct ReferencePlane;

// The element reflected about. With relative set the points are in the reference
// plane's coordinates and a reflection keeps a point's height above that plane.
struct MirrorElement {
  std::int16_t kind;  // 1 point, 2 segment, 3 face
  bool relative;
  const ReferencePlane* plane;
  ModelPoint point;   // kind 1
  ModelPoint origin;  // kind 2: the segment's end point O
  double unit[3];     // kind 2: (S - O) normalised
  ModelPoint span;    // kind 2: S - O
  double length;      // kind 2: |S - O|
  Plane face;         // kind 3
};

void ReflectPoint(const MirrorElement* element, ModelPoint* point);
// A point in the element's frame: the reference plane's coordinates when relative.
ModelPoint MirrorLocal(const MirrorElement* element, ModelPoint point);
