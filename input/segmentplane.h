// A clicked segment as point input: the point of the segment nearest the click after
// the window's grid and object snapping, and a plane across the segment through it.
// They snap the click as point input does, so they sit with it above the views.
#pragma once

#include <cstdint>

#include "model/points.h"
#include "toolbox/types.h"

struct ObjectRecord;

// The point of segment AB nearest the click (local window point) after the window's
// grid and object snapping.
void NearestSegmentPointToClick(std::int16_t slot, Point clickPoint, const ModelPoint* a, const ModelPoint* b,
                                ModelPoint* out);
// A plane across the object's segment through the given point or the point nearest the
// click: its x point, origin and third point. endChoice 1 takes the segment's end as
// the far end, -1 its start, others the end farther from the point; coordinatePlane 0
// or 1 XY, 2 YZ, 3 ZX is the plane the x point is turned in. False when the segment
// has no next segment.
bool PlaneFromSegmentAndClick(std::int16_t slot, std::int32_t object, Point clickPoint, const ModelPoint* givenPoint,
                              std::int32_t segment, ModelPoint* xPoint, ModelPoint* origin, ModelPoint* thirdPoint,
                              std::int16_t endChoice, std::int16_t coordinatePlane);
// The start point of a segment and of the segment after it; false at an open end.
bool SegmentEndPoints(const ObjectRecord& object, std::int32_t segment, ModelPoint* a, ModelPoint* b);
