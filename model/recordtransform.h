// A point, or the records an object carries (a text's placement, control records, the
// unrounded shape), moved by a matrix in the window's input plane: plain geometry over the
// model's records, which the edit tools and the symbol levels share.
#pragma once

#include <cstdint>

struct Matrix4;
struct ModelPoint;
struct ObjectRecord;

// In the arbitrary plane's coordinates when it is the input plane, else in world ones.
void transformThroughInputPlane(std::int16_t window, const Matrix4* matrix, ModelPoint* point);
// The text's placement points; a text with a baseline scales its height with it.
void TransformTextRecord(std::int16_t window, ObjectRecord* object, const Matrix4* matrix);
// Every control record's control and curve points.
void TransformControlRecords(std::int16_t window, ObjectRecord* object, const Matrix4* matrix);
// The unrounded shape's points, and the radii under a uniform scale.
void TransformRoundingRecord(std::int16_t window, ObjectRecord* object, const Matrix4* matrix);
// 1 when the matrix scales alike along all three axes (a reflection does not),
// the factor then going to factor (which may be null); else 0.
std::int16_t IsUniformScale(const Matrix4* matrix, double* factor);
