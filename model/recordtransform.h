// A point, or a text's placement, moved by a matrix in the window's input plane: plain
// geometry over the model's records, which the edit tools and the symbol instances'
// texts share.
#pragma once

#include <cstdint>

struct Matrix4;
struct ModelPoint;
struct ObjectRecord;

// In the arbitrary plane's coordinates when it is the input plane, else in world ones.
void transformThroughInputPlane(std::int16_t window, const Matrix4* matrix, ModelPoint* point);
// The text's placement points; a text with a baseline scales its height with it.
void TransformTextRecord(std::int16_t window, ObjectRecord* object, const Matrix4* matrix);
