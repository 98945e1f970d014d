// The Deformation tool in its Deform Object mode: the picked objects (one at a time,
// by group, or all at once) framed by a box in the base plane's coordinates cut in
// height by the lower and upper limits; dragging a frame edge previews the deformation
// and a second click applies it; with Option a limit moves instead. Escape, or a
// failure on any object, leaves the model as it was.
#pragma once

#include <cstdint>

#include "tools/edit/deform.h"

struct ReferencePlane;

std::int16_t DoDeformationTool(std::int16_t window, std::int32_t h, std::int32_t v);
// 0, or the first failure: -5 no height, -6 no width, -1 no memory, -999 cancelled,
// or DeformObject's.
std::int16_t DeformObjectSet(std::int16_t window, std::int32_t h, std::int32_t v, const std::int32_t* objects,
                             std::int32_t count, ReferencePlane* plane);
std::int16_t TrackDeformationFrame(std::int16_t window, std::int32_t h, std::int32_t v, const std::int32_t* objects,
                                   std::int32_t count, std::int16_t kind, ReferencePlane* plane,
                                   DeformationParameters* out);
// The x and y extents (and z, cut by the limits, with withZ) of the objects' points in
// the plane; the centre is the middle of each range.
void ObjectExtentsInPlane(std::int16_t window, const std::int32_t* objects, std::int32_t count,
                          const ReferencePlane* plane, double centre[3], double box[6], std::int16_t withZ);
// Frame points: five lines of n points (the four corner lines and the centre axis).
void BuildFramePoints(ModelPoint* points, const double centre[3], const double box[6], std::int16_t n);
// An angle that follows the cursor round the centre without jumping at the half turn.
void AccumulateDragAngle(bool first, double* accumulated, double* previous, const double centre[2], const double cursor[2]);
// The frame's cursor for what the mouse is over (a side or corner line, a corner, with
// Option or not): 400 a corner, 402 a side, 404 and 405 the lower and upper limits,
// 406 a corner line; 0 the arrow.
std::int16_t DeformFrameCursor(std::int16_t edge, std::int16_t corner, bool option);
// The plane's axis lines turned by the angle about its z axis through its origin
// (counterclockwise seen from +z), the frame recomputed.
void TurnPlaneCopy(const ReferencePlane& from, double angle, ReferencePlane* to);
