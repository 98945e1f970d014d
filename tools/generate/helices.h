// Wire helices about an axis or along a path, and the helix machinery the
// screw and the spiral stair share: the point at an angle and radius about a
// coordinate axis, the base point found from the click on the axis line, and
// the temporary plane through a picked segment.
#pragma once

#include <cstdint>

#include "model/points.h"

// Variant 0 wire helix about the axis, -1 along the picked segment, 1 screw/bolt, 2 spiral stair.
// The axis code is 0-2 for an axis line (plane -1 world, else the plane 0-3) or 6 for a
// picked segment; h, v the click (global). The new object or -1.
std::int32_t GenerateHelixObject(std::int16_t window, std::int16_t axis, std::int16_t plane, std::int32_t clickH,
                                 std::int32_t clickV, std::int16_t variant);
// Mode 0 adds the points to the newest object, 1 makes a new object, 2 also records
// its undo step; variant -1 takes the base point given, 0 finds it from the click, 1
// makes points only (in plane coordinates, the temporary plane left in force).
std::int32_t BuildWireHelix(std::int16_t window, std::int16_t* axis, std::int16_t* plane, std::int32_t clickH,
                            std::int32_t clickV, double radius, double anglePerStep, double risePerStep,
                            double axialOffset, std::int32_t steps, std::int16_t mode, std::int16_t variant,
                            double base[3], std::uint8_t* tempPlane, std::int16_t* savedPlane);
void HelixBasePointFromClick(std::int16_t window, std::int16_t planeIndex, std::int32_t clickH, std::int32_t clickV,
                             std::int16_t axis, double base[3], std::int16_t plane);
// The new object, -1 on failure, -3 when the path has fewer than three points.
std::int32_t BuildWireHelixAlongPath(std::int16_t window);

// A new object with room for the records (not yet in the group tree): its index, or -1
// after the memory report.
std::int32_t NewReservedToolObject(std::int16_t window, std::int32_t faces, std::int32_t outlines,
                                   std::int32_t segments, std::int32_t points);
// The helix point at angle t and radius r with the axial coordinate h.
ModelPoint HelixAxisPoint(std::int16_t axis, double angle, double radius, double axial);
// For axis code 6: a temporary arbitrary plane through the picked segment (origin at
// its start, x towards its end); axis becomes 0 and plane 3. 1, or 0 when the last
// pick entry is no segment of an existing object.
std::int16_t SetHelixPlaneOnPickedSegment(std::int16_t window, std::int16_t* axis, std::int16_t* plane,
                                          std::int16_t* savedPlane);
// The helix steps n and the total angle from the Helix Options: 1, or 0 below one step.
std::int16_t HelixStepCount(std::int32_t* steps, double* totalAngle);
