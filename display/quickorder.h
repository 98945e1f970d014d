// Quick Paint's "Better" order: after the far-depth sort, every pair of faces whose
// depth ranges and screen extents overlap is tested exactly, and a face that must
// hide another is moved behind it.
#pragma once

#include <cstdint>

// 0 refined, or the projection stopped early (memory, abort: the plain order is
// painted); -2 when the user aborted the reordering. The outlines are freed.
std::int16_t RefineQuickPaintOrder(std::int16_t window);
// The reordering over records 0 .. last whose bounds and outlines are filled: 0, or -2
// when the user aborted.
std::int16_t ReorderFaceRecords();
// 1 when face i may be painted before face j, 0 when j must come first.
std::int16_t FacePaintsBefore(std::int32_t i, std::int32_t j);
// 1 inside, 0 outside; the polygon holds x, y, z per vertex.
std::int16_t PointInPolygon2D(const float* polygon, std::int32_t last, double x, double y);
// 1 when the point lies on an edge (its index in *edge), else 0.
std::int16_t PointOnPolygonEdge2D(const float* polygon, std::int32_t last, double x, double y, std::int32_t* edge);
void ClearSwapMarks(std::int32_t from);
