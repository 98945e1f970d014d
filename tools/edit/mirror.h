// The Mirror tool: the picked objects, or copies of them, reflected about a point,
// the line of a segment or the plane of a face picked on the model, point by point,
// optionally within the active reference plane's own coordinates.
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

void DoMirrorTool(std::int16_t window, std::int32_t h, std::int32_t v);
void ReflectPoint(const MirrorElement* element, ModelPoint* point);
// The element of a picked entity (a point, a segment or a face of the object);
// 0 after E.56 (a segment of no length) or E.57 (no plane for the face).
std::int16_t DeriveMirrorElement(std::int16_t window, std::int16_t kind, std::int32_t object, std::int32_t sub,
                                 MirrorElement* element);
