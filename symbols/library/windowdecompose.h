// The objects of a window replaced by their triangulated form, as symbol levels
// store them for quick drawing: every face divided into triangles, attributes
// and group nodes kept.
#pragma once

#include <cstdint>

// 0, or -1 when an object could not be triangulated (the objects before it stay
// triangulated). Empty slots, faceless objects and symbol instances are left as they are.
std::int16_t DecomposeWindowObjects(std::int16_t window);

// Faces decomposed so far by the running DecomposeWindowObjects (reset at its start).
extern std::int32_t gDecomposedFaceCount;
