// The deformation of one object by the frame of the Deformation tool: shear, taper,
// twist, bulge, radial shear, radial bend and Bezier bend, each a mapping of the
// points in the coordinates of the base plane (x, y in it, z along its normal). The
// object may be meshed first so that a coarse object has points to bend.
#pragma once

#include <cstdint>

#include "model/points.h"

struct ReferencePlane;

enum DeformKind : std::int16_t {
  kDeformShear = 0,
  kDeformTaper = 1,
  kDeformTwist = 2,
  kDeformBulge = 3,
  kDeformRadialShear = 4,
  kDeformRadialBend = 5,
  kDeformBezierBend = 6,
};

struct DeformationParameters {
  std::int16_t edge;    // 0-7; 4 and up: the upper level was grabbed
  std::int16_t corner;  // 0-7, -1 an edge only
  double centre[3];
  double box[6];  // minimum x, y, lower limit, maximum x, y, upper limit
  std::uint8_t throughCenter;
  // Shear, Taper: dx, dy. Twist: the angle. Bulge, Radial Shear: ax, ay, Rx, Ry.
  // Radial Bend: the angle and the radius. Bezier Bend: P0 to P3 (x, y, z each), or
  // with the parallel option their offsets.
  double block[12];
};

// Direction factors -1, 0 or +1 of a kind for the grabbed corner or edge.
void DeformationDirections(std::int16_t kind, std::int16_t corner, std::int16_t edge, std::int16_t* fx,
                           std::int16_t* fy);
// Maps one point (base-plane coordinates). cubic: the Bezier bend is one cubic (Caps
// Lock) rather than two quadratics.
void DeformPoint(std::int16_t kind, const DeformationParameters& parameters, bool cubic, ModelPoint* point);
// The point's coordinates a and b set along the line parallel to A->B at distance n on
// its left, d from the foot of A.
void ExtendAlongOffsetTangent(int a, int b, const ModelPoint& pointA, const ModelPoint& pointB, ModelPoint* point,
                              double n, double d);
// 0 done; -1 meshing failed (the object restored); 1 the triangulation failed.
std::int16_t DeformObject(std::int16_t window, std::int32_t object, const ReferencePlane* plane,
                          const DeformationParameters& parameters);
