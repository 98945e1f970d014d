// Small queries over one object that tools of several folders share: the signed area
// of an outline in an axis plane, the segment near a click in a projection and whether
// a point lies inside an outline's plan.
#pragma once

#include <cstdint>

struct ModelPoint;
struct ObjectRecord;
struct ProjectionRecord;
struct SegmentRecord;

// The first segment (with a successor) whose projected ends pass within 5 pixels of
// the window point; -1 when none.
std::int32_t FindSegmentNearClick(const ObjectRecord* object, const ProjectionRecord* projection, std::int32_t x,
                                  std::int32_t y);
// The shoelace sum of the outline in the coordinate plane of a dominant-axis code.
double OutlineSignedArea(const ObjectRecord* object, std::int32_t outline, std::int16_t axis);
// 1 when (x, y) lies inside the ring's projection on the XY plane by the even-odd rule.
std::int16_t PointInOutline2D(const SegmentRecord* segments, const ModelPoint* points, std::int32_t firstSegment,
                              double x, double y);
