// Parallel objects: a copy of a surface offset to one side, a surface thickened into
// a closed shell, or lines parallel to an open line. Faces that lie within about 5
// degrees of horizontal take the slab offsets, the others the wall offsets; each point
// moves to where the offset planes of its faces meet. The Parallel Objects tool
// (tools/edit/paralleltool.h) and stitch rounding use it.
#pragma once

#include <cstdint>

#include "model/planes.h"

struct ObjectRecord;

// 0 open line, 1 one closed face, 2 open surface, 3 two-sided surface, 4 closed object.
std::int16_t ParallelSourceKind(const ObjectRecord* object);
// The plane's distance term grown by the slab or wall offset of the side (0 Out, 1 In).
double OffsetPlaneDistance(const Plane& plane, std::int16_t side);

// The result code of an operation the user stopped (Escape while the points are placed).
constexpr std::int16_t kParallelAborted = -999;

// A copy of the object offset to gParallelOptions.singleSide: the new object, -1 with a
// result code (the index of its message in list 133, or kParallelAborted), -2 after a
// memory failure.
std::int32_t MakeSingleParallel(std::int16_t window, std::int32_t object, std::int16_t* code, bool draw,
                                bool journal);
// The object thickened into a closed shell by gParallelOptions.doubleSide.
std::int32_t MakeDoubleParallel(std::int16_t window, std::int32_t object, std::int16_t* code);
// Lines parallel to an open line; mode 0 single, 1 double: the last new line or -1.
std::int32_t MakeParallelLines(std::int16_t window, std::int32_t line, std::int16_t mode);
