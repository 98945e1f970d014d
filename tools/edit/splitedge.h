// Splitting an edge at a point, in its least form until Modeling tools: insert
// tools lands: the point is added to the object and a segment starting at it is
// spliced after the segment and after its mate.
#pragma once

#include <cstdint>

#include "model/points.h"

struct ObjectRecord;

// 1, or 0 when the object could not grow.
std::int16_t SplitEdgeAtPoint(ObjectRecord* object, std::int32_t segment, const ModelPoint* point);
