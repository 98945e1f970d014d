// In its least form until the transformation tools' marked-point moves land:
// one point moved by a matrix when the shared scratch byte buffer marks it.
#pragma once

#include <cstdint>

struct Matrix4;
struct ObjectRecord;

// When the point is marked in gScratchBuffer, clears the mark and transforms the
// point (through the arbitrary plane's coordinates when the window's input plane
// is the arbitrary one).
void TransformMarkedPoint(std::int16_t window, std::int32_t argument, ObjectRecord* object, std::int32_t point,
                          const Matrix4* matrix);
