// Area picking: when a pick-tool click finds nothing while the button is still down,
// the user drags out a frame or a freehand lasso and every entity of the pick level
// lying wholly inside it is added to the pick list (nothing is removed). Lights in
// the area are picked too.
#pragma once

#include <cstdint>

#include "toolbox/quickdraw.h"
#include "toolbox/types.h"

struct ObjectRecord;

// 1 when the list (or the light selection) has entries afterwards. Level 15 does
// nothing; 14 picks objects as kind 14.
std::int16_t PickEntitiesInArea(std::int16_t window, std::int16_t level, const Point* start,
                                std::int16_t ghostChoice);
// Tracks the drag from the start point (local) while the button is down, clamped to the
// bounds (null: the drawing rectangle): a frame, or with a region asked for, a lasso
// whose region goes there (the caller deletes it). 1 tracked, 0 after a memory alert.
std::int16_t TrackAreaSelection(std::int16_t window, Point start, Rect* rect, RgnHandle* region,
                                const Rect* bounds);
// The object's projected rectangle inside the rectangle (edges may touch).
bool RectContainsProjection(std::int16_t window, const Rect* rect, std::int32_t object);
// The two rectangles overlap (touching counts).
bool RectTouchesProjection(std::int16_t window, const Rect* rect, std::int32_t object);
// Within the rectangle (edges included) and, with a region, inside it.
bool PointInArea(const Rect* rect, RgnHandle region, std::int32_t x, std::int32_t y);
// The segment thickened by one pixel lies wholly inside the region.
bool SegmentInsideRegion(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, RgnHandle region);
// An open outline edge by edge, a closed one by its polygon.
bool OutlineInsideRegion(const std::int32_t* projected, const ObjectRecord* object, std::int32_t firstSegment,
                         RgnHandle region);
// The first outline of every face lies inside the region.
bool ObjectInsideRegion(std::int16_t window, RgnHandle region, std::int32_t object);
// Not a back face under the rule; with a region its first outline inside; every point of
// its outlines in the area.
bool FaceInArea(std::int16_t window, std::int32_t object, const std::int32_t* projected, std::int32_t face,
                bool backFaces, const Rect* rect, RgnHandle region);
