// The two sweeps that do not carry one section along the path (Two Path: the
// source stretched between two paths; Boundary: an open profile whose every point
// follows the path at its own offset, like a moulding), the Boundary Sweep's checks,
// the sizes a swept object needs and the faces made from its grid of rows.
#pragma once

#include <cstdint>

#include "model/points.h"

struct ObjectRecord;

std::int16_t PlaceTwoPathSweep(std::int16_t window, std::int32_t sourceCopy, std::int32_t newObject,
                               std::int32_t firstPath, std::int32_t secondPath, std::int32_t pathPoints,
                               std::int32_t n, std::int16_t closed, std::int16_t* savedPlane);
std::int16_t PlaceBoundarySweep(std::int16_t window, std::int32_t sourceCopy, std::int32_t newObject,
                                std::int32_t sourceOutline, std::int32_t sourceOutlines, std::int16_t axisKind,
                                const ModelPoint* reference, std::int32_t pathPoints, std::int32_t n,
                                std::int16_t closed);
// 1, or 0 when the user declined a result with crossing faces.
std::int16_t PrepareBoundarySource(std::int16_t window, std::int32_t sourceCopy, std::int32_t outline,
                                   std::int32_t n, std::int32_t pathCopy);
// The profile check with its question (asked once an operation, the copies hidden
// meanwhile): 1 to go on, 0 when the user declined.
std::int16_t AcceptBoundarySource(std::int16_t window, std::int32_t pathCopy, std::int32_t sourceCopy,
                                  std::int32_t outline, std::int16_t axisKind);
// 1 when the open profile from its first to its last point cannot make crossing faces.
std::int16_t CheckBoundarySource(const ObjectRecord* object, std::int32_t outline, const ModelPoint* first,
                                 const ModelPoint* last, std::int16_t orientation, std::int16_t axisKind);
// 1 when the polyline of points a, a + c, ..., b does not cross itself in xy.
std::int16_t CheckTrajectoryCrossing(const ObjectRecord* object, std::int32_t a, std::int32_t b, std::int32_t c,
                                     std::int16_t closed);
// The faces, outlines, segments and points of the result; 0 after a report when a
// count passes the 32-bit limits.
std::int16_t SweepResultCounts(std::int16_t pathClosed, std::int32_t pathPoints, std::int16_t sourceClosed,
                               std::int32_t n, std::int32_t outlines, std::int32_t* faces, std::int32_t* outlineCount,
                               std::int32_t* segments, std::int32_t* points);
std::int16_t BuildClosedSourceFaces(std::int32_t window, std::int32_t sourceCopy, std::int32_t newObject,
                                    std::int16_t pathClosed, std::int16_t orientation, std::int32_t pathPoints,
                                    std::int32_t outline, std::int32_t outlines, std::int32_t n);
std::int16_t AddSweepCapFace(std::int16_t window, std::int32_t sourceCopy, std::int32_t newObject,
                             std::int32_t base);
std::int16_t BuildOpenSourceFaces(std::int16_t window, std::int32_t sourceCopy, std::int32_t newObject,
                                  std::int16_t pathClosed, std::int32_t pathPoints, std::int32_t n);
std::int16_t BuildBoundarySweepFaces(std::int16_t window, std::int32_t newObject, std::int16_t pathClosed,
                                     std::int32_t pathPoints, std::int32_t n);
