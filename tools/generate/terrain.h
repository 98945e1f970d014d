// The Terrain Model tool: contour lines and a site picked, the site's plane
// made the working frame, flat working copies of the contours at their
// heights, and one of the three landform builders run on a block under the
// site. Also the site polygon tests and the contour smoothing the builders share.
//
// While the builders run, every working object is in the site plane's local
// coordinates: x and y in plan, z the height above the site.
#pragma once

#include <cstdint>
#include <vector>

#include "model/points.h"

struct ObjectRecord;

// The distinct contour heights: entry 0 is 0.0, then one entry per run of
// heights that agree within 1e-6, in list order.
extern double* gTerrainHeightList;
extern std::int32_t gTerrainHeightLast;

// 1 when a terrain block was made, else 0.
std::int16_t GenerateTerrainModel(std::int16_t window, std::int32_t h, std::int32_t v);
// Fills the contour list (gContourList) and the height list from the pick
// list (all entries before the last, the site) and makes the working copies.
std::int16_t PrepareTerrainContours(std::int16_t window, std::int16_t objectSite);
// Removes the working copies without an undo step and frees both lists.
void FreeTerrainContours(std::int16_t window);

// Rebuilds the copy's segments and points from the source's outlines with
// every corner replaced by a quadratic curve cut to pieces no longer than the
// distance. 1, or 0 on memory failure or when an outline would pass the most points
// (the memory alert, "Internal Limit Exceeded").
std::int16_t SmoothContourOutlines(std::int16_t window, std::int32_t source, std::int32_t copy, double distance);
constexpr std::int32_t kMostSmoothedPoints = 32767;
// Appends the curve from (p + v) / 2 to (v + n) / 2 around corner v (its start left out);
// 0 when the list would pass the most points.
std::int16_t AppendSmoothedCorner(std::vector<ModelPoint>* out, const ModelPoint& p, const ModelPoint& v,
                                  const ModelPoint& n, double distance);

// The face's outlines into the polygon vertex buffer (solids/worktables.h),
// each closed by a copy of its first point. 1, or 0 when it cannot grow.
std::int16_t LoadFaceIntoPolygonBuffer(const ObjectRecord* object, std::int32_t face);
// 1 when (x, y) lies on an edge of the polygon buffer (5e-6).
std::int16_t PointOnPolygonBoundary(double x, double y);
// 1 after moving the point's x, y onto the first edge it lies on, else 0.
std::int16_t SnapPointToPolygonBoundary(ModelPoint* point);
// Every open end of the contour snapped onto the site boundary when on it; an
// end inside the site refuses the contour with M.19 (0). Ends outside pass.
std::int16_t SnapContourEndsToSite(std::int16_t window, std::int32_t contour);
// The outline's points from a first segment along the next links (a closing
// copy of the first point dropped). 1.
std::int16_t CollectOutlinePoints(const ObjectRecord* object, std::int32_t firstSegment,
                                  std::vector<ModelPoint>* points);

// The entries of the height list around h (0.0 when there is none).
double HeightBelow(double h);
double HeightAbove(double h);

// A working object removed with its group-tree node, without an undo step.
void RemoveTerrainObject(std::int16_t window, std::int32_t index);
