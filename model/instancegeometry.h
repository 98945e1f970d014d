// A symbol instance's placement matrix and the corners of its cached box: plain
// geometry over the instance record, which the engines, views and input all use.
#pragma once

#include <cstdint>

struct SymbolInstanceRecord;
struct Matrix4;
struct ModelPoint;

// Scale, then rotations about z, y and x, then the offset (row vectors).
void BuildInstanceMatrix(const SymbolInstanceRecord* instance, Matrix4* matrix);
// The eight corners of the instance's cached box in world coordinates.
void InstanceBoxCorners(std::int16_t window, const SymbolInstanceRecord* instance, ModelPoint corners[8]);
