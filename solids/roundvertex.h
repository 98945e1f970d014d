// Vertex (corner point) rounding: every edge at the vertex is cut back by the
// radius, each face round it gets an arc between its two cut points, the arcs of
// neighbouring faces are joined by strips and a cap closes the middle; with bevel
// the vertex is cut off by one flat face. A vertex on a single outline is rounded
// in its own plane.
#pragma once

#include <cstdint>

#include "model/points.h"

struct ObjectRecord;

// Rounds one vertex of the object with the values of the point's item in its
// rounding record (point: the index in the record's shape). With byPosition the
// vertex is the object's point within 1e-8 of position, else the point with that
// index. 1 on success, 0 with gRoundingError set (reported when report).
std::int16_t RoundVertex(std::int16_t window, ObjectRecord* object, std::int32_t objectIndex, std::int32_t point,
                         const ModelPoint* position, std::int16_t compact, std::int16_t density, std::int16_t report,
                         std::int16_t byPosition);
// 1 when the vertex is convex in every closed face round it; count := 1 + the number of
// segments starting at it.
std::int16_t VertexIsConvex(const ObjectRecord* unrounded, std::int32_t point, std::int32_t* count);
