// The mirror the user last defined, in its least form until the transformation and mirror
// tools land: the mirror plane, the in-plane distance from the source point to the mirror's midpoint
// and the mirror angle, which a recorded mirror step keeps.
#pragma once

#include <cstdint>

extern std::int16_t gMirrorPlane;  // 0 XY, 1 YZ, 2 ZX
extern double gMirrorDistance;
extern double gMirrorAngle;  // radians
