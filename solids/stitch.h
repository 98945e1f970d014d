// The Stitch operation of the trim/split/stitch tool: two objects with free
// edges become one new object, their coincident points fused, edges split where
// a point of the other part lies on them, and the free edges of the two parts
// paired. The sources stay for the tool's operand status.
#pragma once

#include <cstdint>
#include <vector>

#include "model/points.h"

struct ObjectRecord;

// The new object's index, or -1 after a message.
std::int32_t StitchObjects(std::int16_t window, std::int32_t first, std::int32_t second);
// 1 when p lies strictly between a and b, 2 when it coincides with an end, else 0.
std::int16_t PointOnSegment3D(const ModelPoint* p, const ModelPoint* a, const ModelPoint* b);
// Sorts the point indices (and their distances from the segment's start) farthest first.
void SortPointsByDistance(const ObjectRecord* object, std::int32_t segment, std::vector<std::int32_t>* points,
                          std::vector<double>* distances);
// The first free segment of the first range whose reverse is a free segment of the
// second range; -1 none.
std::int32_t FindStitchSegment(const ObjectRecord* object, std::int32_t firstStart, std::int32_t firstEnd,
                               std::int32_t secondStart, std::int32_t secondEnd);
