// Reference planes, in their least form until the reference planes land: the
// plane record, its axis lines and the record operations the projection and
// drawing code call (projecting axis lines in its least form until the
// interactive feedback lands). The plane maths that move points between world
// and plane coordinates and build an arbitrary plane from three points are the
// views' own and complete.
#pragma once

#include <cstdint>

#include "model/matrix.h"
#include "model/points.h"
#include "toolbox/types.h"

struct WindowRecord;

// One axis line: its two ends in window pixels, in view and in world coordinates.
struct AxisLineRecord {
  Point windowStart;
  Point windowEnd;
  ModelPoint viewStart;
  ModelPoint viewEnd;
  ModelPoint worldStart;
  ModelPoint worldEnd;
};

constexpr std::int16_t kPlaneCodeXY = 0;
constexpr std::int16_t kPlaneCodeYZ = 1;
constexpr std::int16_t kPlaneCodeZX = 2;
constexpr std::int16_t kPlaneCodeArbitrary = 3;

// The world points of the three axis lines define the plane; the rest is derived.
// Equations are a x + b y + c z + d = 0 with a unit normal: 0 the plane itself
// (its value is the local z), 1 the local x, 2 the local y, 3 a spare kept only
// for files.
struct ReferencePlane {
  std::int16_t planeCode;
  double equations[4][4];
  Matrix4 planeToWorld;
  AxisLineRecord axes[3];
  double workingGridExtents[6];
  double gridExtents[6];  // minimum x, y, z, then maximum x, y, z, in plane coordinates
};

// 1 while a temporary plane replaces the arbitrary plane.
extern std::int32_t gTempPlaneActive;

// Plane coordinates to world coordinates.
void PlaneToWorld(const ReferencePlane* plane, ModelPoint* point);
// World to plane coordinates: x and y in the plane, z the height above it; flatten
// sets z to 0.
void WorldToPlane(const ReferencePlane* plane, ModelPoint* point, bool flatten);
// Moves the point along the arbitrary plane's z axis (nothing below 1e-5).
void OffsetAlongArbitraryNormal(std::int16_t slot, double distance, ModelPoint* point);
// The world points of three axis lines through three points: x from the origin
// to the x point, z their cross product, y completing the frame.
void BuildPlaneAxes(AxisLineRecord axes[3], const ModelPoint* xPoint, const ModelPoint* origin,
                    const ModelPoint* thirdPoint);
// Makes the window's arbitrary plane from three points.
void DefineArbitraryPlane(std::int16_t slot, const ModelPoint* xPoint, const ModelPoint* origin,
                          const ModelPoint* thirdPoint);

// The plane record operations the views call.
void ComputePlaneFrame(ReferencePlane* plane);
void ResetStandardPlane(ReferencePlane* plane, std::int16_t code);
void SetArbitraryPlaneFromAxisLines(ReferencePlane* plane, const AxisLineRecord axes[3]);
// Grid extents of plane p: plus and minus 10 (metric) or 4 (English) grid modules
// along axis m.
void SetPlaneGridExtents(WindowRecord* window, std::int16_t plane, std::int16_t module);
// The active plane's equation in view coordinates of a parallel view.
void ComputeActivePlaneViewEquation(WindowRecord* window, const ReferencePlane* plane);
// Plane 0 XY, 1 YZ, 2 ZX or 3 the window's arbitrary plane.
const ReferencePlane* WindowReferencePlane(std::int16_t slot, std::int16_t index);
// A temporary arbitrary plane through three points (saving the planes first) and
// the active plane code it replaced.
void SetTempPlaneThroughPoints(std::int16_t slot, const ModelPoint* xPoint, const ModelPoint* origin,
                               const ModelPoint* thirdPoint, std::int16_t* previousCode);
// The temporary plane of one outline: origin at a corner that turns as the whole
// outline does, x axis towards the corner before it.
struct ObjectRecord;
void SetTempPlaneOnFace(std::int16_t slot, const ObjectRecord* object, std::int32_t outline,
                        std::int16_t* previousCode);
// Save and restore of the arbitrary plane around work in a temporary plane.
void SaveReferencePlanes(std::int16_t slot);
void RestoreReferencePlanes(std::int16_t slot, std::int16_t code);
void SaveReferencePlanesNested(std::int16_t slot);
void RestoreReferencePlanesNested(std::int16_t slot);

// The view and window points of three axis lines from their world points.
void ProjectAxisLines(std::int16_t slot, AxisLineRecord axes[3]);
