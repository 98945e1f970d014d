// Placing the source along the path: the rows of a swept object (one per path
// vertex, the source's points in source order), for the Axial and Two Source
// Sweeps along one segment or a path of several with mitred corners, twist and
// scaling, and the blending into a second source. The state of the running sweep
// operation lives here too, as the driver, the placements and the preview share it.
#pragma once

#include <cstdint>

#include "model/points.h"

// The running operation, filled by the driver before the preview opens.
struct SweepState {
  std::int32_t newObject;
  std::int32_t savedPlane;
  std::int32_t secondSource;  // -1 none
  std::int32_t secondPath;    // -1 none
  std::int32_t sourceOutline;
  std::int32_t axisKind;
  std::int32_t pathPoints;
  std::int32_t sourceClosed;
  std::int32_t sourceOutlines;
  std::int32_t sourcePoints;
  std::int32_t sourceCopy;
  std::int32_t pathCopy;
  std::int32_t pathClosed;
};
extern SweepState gSweepState;

// Per-operation flags of the driver.
extern std::uint8_t gSweepCheckCrossing;
extern std::uint8_t gSweepDubiousAsked;
extern std::uint8_t gSweepSingleSegmentPath;
extern std::uint8_t gSweepPathChanged;
// The Boundary Sweep's chord line (slope form), the path's orientation and the last
// source check's result.
extern double gSweepChordSlope;
extern double gSweepChordIntercept;
extern std::int16_t gSweepPathOrientation;
extern std::uint8_t gSweepLastSourceCheck;

// A vertex frame: origin B, x toward A, y in the plane on C's side.
struct SweepFrame {
  ModelPoint origin;
  double x[3], y[3], z[3];

  void local(const ModelPoint& p, double out[3]) const {
    const double d[3] = {p.x - origin.x, p.y - origin.y, p.z - origin.z};
    out[0] = d[0] * x[0] + d[1] * x[1] + d[2] * x[2];
    out[1] = d[0] * y[0] + d[1] * y[1] + d[2] * y[2];
    out[2] = d[0] * z[0] + d[1] * z[1] + d[2] * z[2];
  }
  ModelPoint world(double lx, double ly, double lz) const {
    return {origin.x + lx * x[0] + ly * y[0] + lz * z[0], origin.y + lx * x[1] + ly * y[1] + lz * z[1],
            origin.z + lx * x[2] + ly * y[2] + lz * z[2]};
  }
};
// The frame through A, B, C; false when they give no plane. With haveNormal a path
// going straight on keeps the frame's previous normal.
bool BuildSweepFrame(const ModelPoint& a, const ModelPoint& b, const ModelPoint& c, SweepFrame* f, bool haveNormal);

// A placement that cannot go on: the source copy and the new object deleted (after the
// memory report when memory ran short); answers 0.
std::int16_t DropSweepPlacement(std::int16_t window, std::int32_t sourceCopy, std::int32_t newObject,
                                bool memoryShort);

// Row points of the path vertices, n to a row, then the placement of the sweep type.
std::int16_t GenerateSweepPoints(std::int16_t window, std::int32_t sourceCopy, std::int32_t newObject,
                                 std::int32_t sourceOutline, std::int32_t sourceOutlines, std::int16_t axisKind,
                                 const ModelPoint* reference, std::int32_t pathPoints, std::int32_t sourcePoints,
                                 std::int16_t pathClosed, std::int32_t pathCopy, std::int16_t* savedPlane);
std::int16_t SweepAlongSegment(std::int16_t window, std::int32_t pathCopy, std::int32_t sourceCopy,
                               std::int32_t newObject, std::int32_t sourceOutline, std::int16_t axisKind,
                               const ModelPoint* reference, std::int32_t n);
void PlaceSectionAtSegmentEnd(std::int16_t window, std::int32_t sourceCopy, std::int32_t newObject,
                              std::int32_t pathCopy, std::int16_t axisKind, const ModelPoint* reference,
                              std::int32_t n, std::int16_t end);
// The rows of an object holding P rows of n copies of the path vertices (local
// coordinates of the plane in force), placed in world coordinates. 1, or 0 after
// an abort or a refused frame (both objects then deleted) or when memory ran short.
std::int16_t PlaceSectionsAlongPath(std::int16_t window, std::int32_t sourceCopy, std::int32_t newObject,
                                    std::int32_t pathPoints, std::int32_t n, std::int16_t axisKind,
                                    const ModelPoint* reference, std::int16_t pathClosed, std::int16_t* savedPlane);
void BlendTwoSegmentSources(std::int16_t window, std::int32_t newObject, const ModelPoint* vertices,
                            std::int32_t pathPoints, std::int16_t closed, std::int32_t firstSource,
                            std::int32_t secondSource);
void BlendTwoSources(std::int16_t window, std::int32_t newObject, std::int32_t pathPoints, std::int16_t closed,
                     std::int32_t firstSource, std::int32_t secondSource, std::int32_t n);
