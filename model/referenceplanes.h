// Reference planes as a window record keeps them: the axis lines, the plane
// records and named planes with their frame, grid-extent and list upkeep; the work
// in a window's views (temporary planes, projections) stays in views/planes.h.
#pragma once

#include <cstdint>

#include "model/matrix.h"
#include "model/points.h"
#include "toolbox/types.h"

struct WindowRecord;
struct ViewListHeader;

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

// Equations are a x + b y + c z + d = 0 with a unit normal: 0 the plane itself
// (its value is the local z), 1 the local x, 2 the local y, 3 a spare kept only
// for files.
struct ReferencePlane {
  std::int16_t planeCode;
  double equations[4][4];
  Matrix4 planeToWorld;
  AxisLineRecord axes[3];
  double workingGridExtents[6];  // the grid drawer's copy
  double gridExtents[6];         // minimum x, y, z, then maximum x, y, z, in plane coordinates
};

// A plane saved under a name: its axis lines' world points, its grid extents and
// the plane it is restored into.
constexpr int kNamedPlaneNameSize = 49;  // at most 47 characters used
struct NamedPlane {
  ModelPoint axisPoints[6];  // axis 0 start, axis 0 end, axis 1 start ... axis 2 end
  double gridExtents[6];
  std::uint8_t sourcePlane;  // 0 XY, 1 YZ, 2 ZX, 3 arbitrary
  char name[kNamedPlaneNameSize];
};

constexpr std::int16_t kNamedPlaneChunk = 10;

// Plane coordinates to world coordinates.
void PlaneToWorld(const ReferencePlane* plane, ModelPoint* point);
// World to plane coordinates: x and y in the plane, z the height above it; flatten
// sets z to 0.
void WorldToPlane(const ReferencePlane* plane, ModelPoint* point, bool flatten);
// The world points of three axis lines through three points: x from the origin
// to the x point, z their cross product, y completing the frame.
void BuildPlaneAxes(AxisLineRecord axes[3], const ModelPoint* xPoint, const ModelPoint* origin,
                    const ModelPoint* thirdPoint);
// The three equations and the plane-to-world matrix from the axis lines' world points.
void ComputePlaneFrame(ReferencePlane* plane);
// Code 0-2: the standard axis lines (+-1e11 along the plane's axes) and the frame.
void ResetStandardPlane(ReferencePlane* plane, std::int16_t code);
void SetArbitraryPlaneFromAxisLines(ReferencePlane* plane, const AxisLineRecord axes[3]);
// Code, equations, matrix, the axis lines' world points and both grid extents;
// view and window points stay as the destination has them.
void CopyReferencePlane(const ReferencePlane* source, ReferencePlane* destination);
// Grid extents of plane p: plus and minus 10 (metric) or 4 (English) grid modules
// along axis m.
void SetPlaneGridExtents(WindowRecord* window, std::int16_t plane, std::int16_t module);
// Room for n more named planes (chunks of 10, 16-bit count): 0, or non-zero with no
// alert shown (the internal-limit flag raised at the 16-bit limit); the caller reports.
std::int16_t GrowNamedPlaneList(ViewListHeader* list, std::int16_t n);
// The same for a plain item list of the given item size; report shows the memory
// alert when the allocation fails.
std::int16_t GrowViewListItems(ViewListHeader* list, std::int16_t n, std::int32_t itemSize, bool report = true);
NamedPlane* NamedPlaneAt(ViewListHeader* list, std::int16_t index);
// Plane 0 XY, 1 YZ, 2 ZX or 3 the window's arbitrary plane (the code mod 4).
const ReferencePlane* WindowReferencePlane(std::int16_t slot, std::int16_t index);
