// The transformation tools: Move, Rotate, Scale, Uniform Scale and the dynamic
// Mirror transform the selection in plain, Copy, Repeat Copy, Multi-Copy and Macro
// Recording modes; Repeat Last Transformation and the three macro tools apply a
// stored transformation at a new base point.
#pragma once

#include <cstdint>

#include "model/points.h"

// While picked holes are transformed, the active-plane code the tool restores; -1 otherwise.
// A reference to gToolPlaneCode (views/objectdraw.h): a redraw meanwhile draws the window's
// background in that plane, not in the face's plane the holes move in.
extern std::int16_t& gHoleEditPlaneCode;

// kind 0 move, 1 rotate, 2 scale, 3 uniform scale, 4 mirror, 5 repeat the last
// transformation, 6-8 the macros of slots 1-3; the click global. 1 when the tool
// changed something, 0 when nothing was done.
std::int16_t DoTransformTool(std::int16_t window, std::int16_t kind, std::int32_t h, std::int32_t v);

// Multi-Copy's Divide Distance: gInputTransform becomes one n-th of the input (a
// move divided, each scale factor's n-th root of its size, a rotation shared out
// the shorter or, with bigAngle, the longer way round; a rotation by nothing turns
// a full circle over the operand and its n copies).
void DivideMultiCopyTransform(std::int16_t window, std::int16_t kind, const ModelPoint* base,
                              const double parameters[3], std::int16_t n, bool bigAngle);
