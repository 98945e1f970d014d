// The mirror the user last defined with the dynamic Mirror tool, which a recorded
// macro step keeps: the mirror plane, the turn that brings the mirror line onto the
// plane's first axis, and the distance along the turned second axis from the base
// point to the mirror (divided by the turn's cosine, as the step stores it).
#pragma once

#include <cstdint>

extern std::int16_t gMirrorPlane;  // 0 XY, 1 YZ, 2 ZX
extern double gMirrorDistance;
extern double gMirrorAngle;  // radians
