// The checks the insert tools make on a line drawn on a face's plane: snapping
// its ends onto the face's boundary, classifying it against the face, and the
// check of an object after Insert Face raised a face out of its plane. Every
// planar question is answered in the coordinate plane the face is most nearly
// parallel to (axis codes of AxisPlaneCoordinates).
#pragma once

#include <cstdint>

#include "model/points.h"
#include "solids/facecuts.h"

struct ObjectRecord;

// Results of ClassifyInputLine.
constexpr std::int16_t kLineInside = 0;
constexpr std::int16_t kLineSelfCrossing = 11;
constexpr std::int16_t kLineOutside = 12;
constexpr std::int16_t kLineBufferFull = 13;
constexpr std::int16_t kLineSegmentOutside = 14;
constexpr std::int16_t kLineCrossing = 15;

// The window's pick aperture in model units.
double InsertSnapTolerance(std::int16_t window);

// The polygon buffers (solids/worktables.h) must be allocated by the caller.
// faceClosed is nonzero for faces whose first outline is closed.
std::int16_t ClassifyInputLine(const ObjectRecord* object, std::int32_t face, std::int16_t axis,
                               const ModelPoint* line, std::int32_t last, const std::int32_t snapKinds[2],
                               std::int16_t closed, std::int16_t faceClosed, double tolerance);
// 1 when the point was snapped onto a point (kinds 1, -1, -2) or a segment (kind 2) of the face.
std::int16_t SnapToFacePoint(const ObjectRecord* object, std::int32_t face, const ModelPoint* point,
                             std::int16_t axis, std::int32_t* snapSegment, std::int32_t* snapKind,
                             ModelPoint* snapped, double tolerance);
std::int16_t SnapToFaceSegment(const ObjectRecord* object, std::int32_t face, const ModelPoint* point,
                               std::int16_t axis, std::int32_t* snapSegment, std::int32_t* snapKind,
                               ModelPoint* snapped, double tolerance);
// 1 when the object is still sound after a face was raised; vertices that fold
// an outline back are moved into the neighbouring face's edge first (the mates
// are then cleared for pairing again).
std::int16_t CheckRaisedInsertion(ObjectRecord* object);
// 1 when point p lies on the segment from a to b in the coordinate plane.
std::int16_t PointOnSegmentInPlane(const ObjectRecord* object, std::int16_t axis, std::int32_t p, std::int32_t a,
                                   std::int32_t b);
void MoveFoldVertexToNeighbour(ObjectRecord* object, std::int32_t folded, std::int32_t lying, std::int32_t first,
                               std::int32_t second);
std::int16_t HolesMisplaced(const ObjectRecord* object, std::int32_t face, std::int16_t axis);
std::int16_t OutlineSelfIntersects(const ObjectRecord* object, std::int32_t face, std::int16_t axis);
