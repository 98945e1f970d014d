// Reference planes, in their least form until the views land: the matrix that
// takes world points into the plane's own coordinates, the temporary planes
// of the tools (one save area), the standard planes as fixed frames, and the
// grid extents set from a window's grid module, recorded so that tests can see them.
#pragma once

#include <cstdint>
#include <vector>

#include "model/matrix.h"
#include "model/points.h"

struct ObjectRecord;

struct ReferencePlane {
  Matrix4 toPlane;
};

// x and y in the plane, z the height above it; flatten sets z to 0.
void WorldToPlane(const ReferencePlane* plane, ModelPoint* point, bool flatten);

// Plane plane's grid extents: -k to +k grid modules of axis module, k 10 metric, 4 English.
void SetPlaneGridExtents(std::int16_t window, std::int16_t plane, std::int16_t module);
struct PlaneExtentCall {
  std::int16_t window;
  std::int16_t plane;
  double extent;  // k times the module
};
std::vector<PlaneExtentCall>& RecordedPlaneExtents();
// The plane's own coordinates back to world coordinates.
void PlaneToWorld(const ReferencePlane* plane, ModelPoint* point);

// Plane 0 XY, 1 YZ, 2 ZX (fixed frames) or 3 the window's arbitrary plane.
const ReferencePlane* WindowReferencePlane(std::int16_t slot, std::int16_t index);

// Moves a point along the arbitrary plane's z axis; nothing below 1e-5.
void OffsetAlongArbitraryNormal(std::int16_t slot, double distance, ModelPoint* point);
// The arbitrary plane through three points: origin, x axis towards xPoint,
// thirdPoint on the positive y side.
void DefineArbitraryPlane(std::int16_t slot, const ModelPoint* xPoint, const ModelPoint* origin,
                          const ModelPoint* thirdPoint);

// 1 while a temporary plane replaces the arbitrary plane.
extern std::int32_t gTempPlaneActive;

void SetTempPlaneThroughPoints(std::int16_t slot, const ModelPoint* xPoint, const ModelPoint* origin,
                               const ModelPoint* thirdPoint, std::int16_t* previousCode);
// The plane of one outline: origin at a convex corner, x axis towards the corner before it.
void SetTempPlaneOnFace(std::int16_t slot, const ObjectRecord* object, std::int32_t outline,
                        std::int16_t* previousCode);
void RestoreReferencePlanes(std::int16_t slot, std::int16_t code);
