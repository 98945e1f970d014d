// The outline drawer of preview buffers, the plane marker drawn at the cursor, and the
// two routines that turn a segment and a click into a point on the segment and a plane
// across it (the arbitrary plane tool, 311, is tools/views/planetools.h).
#pragma once

#include <cstdint>

#include "model/points.h"
#include "toolbox/types.h"

struct ObjectRecord;
struct PreviewBuffer;

// One preview buffer in one window (its port made current): its world points projected
// first while its re-project cell is set, then each entry moved (bit 0 clear) or drawn
// (bit 0 set) to its point; entries whose point is -1 are skipped.
void DrawPreviewInWindow(std::int16_t slot, PreviewBuffer* buffer, std::int16_t penMode);
// The buffer in the window and, while its share cell is set, in every other window of
// the project; the caller's port comes back.
void DrawPreviewOutline(std::int16_t slot, PreviewBuffer* buffer, std::int16_t penMode);
// Moves the plane marker of the window's cursor preview to the world point: two arrows
// on the input plane's axes, or a cross while input runs along the plane's z axis.
void DrawPlaneCursorMarker(std::int16_t slot, ModelPoint cursorPoint);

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
