// Clipping shared by the drawing and picking code: a segment in homogeneous
// coordinates against planes of the view volume, a segment against the two depth
// planes, and a face outline turned into a view-space polygon clipped to the view
// rectangle. No state.
#pragma once

#include <cstdint>

struct ObjectRecord;
struct ModelPoint;

// Homogeneous planes by bit (inside when the distance is >= 0): 1 w - x, 2 w + x,
// 4 w + y, 8 w - y, 16 w + z, 32 -z. p and q (x, y, z, w) are cut in place, in bit
// order. 0 when the segment lies outside a plane of the mask, 3 when nothing was cut,
// else 1 or 2 for the end the last cut moved.
std::int16_t ClipSegmentHomogeneous(std::int16_t window, double p[4], double q[4], std::int16_t planeMask);
// Against z <= nearZ (moved[0]) and z >= farZ (moved[1]) in view space: 0 when the
// segment lies outside, else 1; moved gets 3 (no cut), 1 (p moved) or 2 (q moved).
std::int16_t ClipSegmentDepth(double nearZ, double farZ, ModelPoint* p, ModelPoint* q, std::int16_t moved[2]);
// The same on homogeneous points against z <= w (moved[0]) and z >= 0 (moved[1]).
std::int16_t ClipSegmentHomogeneousDepth(double p[4], double q[4], std::int16_t moved[2]);
// The closed outline from firstSegment as a polygon of view points clipped to the
// rectangle (x min, y min, x max, y max); perspective cuts its segments at the eye
// plane first. 1 with *polygon a new block (DisposePtr) of *lastIndex + 1 points; 0
// when the outline is open or outside (*polygon null, *lastIndex -1); -1 when memory
// ran out.
std::int16_t ClipOutlineToView(std::int16_t window, const ObjectRecord* object, std::int32_t firstSegment,
                               std::int16_t perspective, const double viewRect[4], ModelPoint** polygon,
                               std::int32_t* lastIndex);
