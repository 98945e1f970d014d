// Applying a 4 x 4 matrix to an object, to chosen parts of it and to the
// records attached to it (control records, 3D text, rounding, texture
// mappings, symbol instance); copying and appending objects are model/duplicate.h.
//
// While the window's input plane is the arbitrary plane (3), a matrix is
// expressed in that plane's own coordinates: points go into the plane,
// through the matrix and back.
#pragma once

#include <cstdint>

#include "model/duplicate.h"
#include "model/recordtransform.h"

struct ObjectRecord;
struct Matrix4;

// The pending marks are the scratch buffer's bytes, one per point (1: still
// to be transformed); the caller fills them before it starts on an object.
void TransformPickedPoint(std::int16_t window, std::int16_t kind, ObjectRecord* object, std::int32_t point,
                          const Matrix4* matrix);
// The segment's start point and its end (the next segment's start); an end
// record of an open outline moves only its start point.
void TransformPickedSegment(std::int16_t window, std::int16_t kind, ObjectRecord* object, std::int32_t segment,
                            const Matrix4* matrix);
// With outlineFlag the outline of that index, else every outline of the face of that index.
void TransformPickedLoops(std::int16_t window, std::int16_t kind, ObjectRecord* object, std::int32_t index,
                          std::int16_t outlineFlag, const Matrix4* matrix);
// All points (only those still marked with useMarks) and every attached record.
void TransformObject(std::int16_t window, std::int32_t object, const Matrix4* matrix, std::int16_t useMarks,
                     std::int16_t kind);
