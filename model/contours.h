// Helpers of the terrain model: checks of the picked contour lines, the
// ground height at a plan point from the surrounding contours, the grid-line
// point and contour crossing work lists, the plane of a line, and the
// classification of an object by its mates.
//
// When they run, the contour objects' points are in the site plane's local
// coordinates: x and y in plan, z the height above the site.
#pragma once

#include <cstdint>

#include "model/planes.h"
#include "model/points.h"

struct ObjectRecord;

// An entry of the terrain tool's list of contour lines, sorted by height: the
// contour's working copy, its level (1, 2, ... by height; equal heights share
// one) and its height in the site plane.
struct ContourListEntry {
  std::int32_t object;
  std::int32_t level;
  double height;
};
extern ContourListEntry* gContourList;
extern std::int32_t gContourListLast;  // -1 empty

// A point of a grid line of the terrain mesh and the face meshing (the word
// is theirs).
struct GridLinePoint {
  double x, y, z;
  std::int32_t word;
};
extern GridLinePoint* gGridLinePoints;
extern std::int32_t gGridLinePointLast;  // -1 empty
extern std::int32_t gGridLinePointCapacity;

// Where a test line crosses a contour: the plan point, the height there and
// the contour's index in the contour list.
struct ContourCrossing {
  double x, y, z;
  std::int32_t contour;
};
extern ContourCrossing* gContourCrossings;
extern std::int32_t gContourCrossingLast;  // -1 empty
extern std::int32_t gContourCrossingCapacity;

// Both lists grow in chunks of 20; a failure is reported (1080, 11) and answers 0.
std::int16_t AllocGridLinePointList();
std::int16_t GrowGridLinePointList(std::int32_t last, std::int32_t n);
void FreeGridLinePointList();
// Mode 0 ascending by y, 1 ascending by x; other modes do nothing.
void SortGridLinePointList(std::int16_t mode);
void SwapGridLinePoints(std::int32_t i, std::int32_t j);

std::int16_t AllocContourCrossings();
std::int16_t GrowContourCrossings(std::int32_t last, std::int32_t n);
void FreeContourCrossings();
void SwapContourCrossings(std::int32_t i, std::int32_t j);

// 1 when every contour of the list passes; else 0 after showing the first failure.
std::int16_t CheckContours(std::int16_t window);
std::int16_t CheckContoursWithPrecheck(std::int16_t window);
// 1 with the plane of the first three consecutive points that turn, else 0.
std::int16_t ContourLinePlane(const ObjectRecord* object, std::int32_t outline, Plane* plane, std::int16_t closed);

// The height at plan point (x, y) from contours first to last of the list
// along six test lines; 1 with the height (the default when no pair of
// contours brackets the point), 0 when the crossing list cannot grow.
std::int16_t EstimateHeightFromContours(std::int16_t window, std::int32_t first, std::int32_t last,
                                        double defaultHeight, double x, double y, double* height);
// Sorts the crossings across the test line (flag 0 by y, 1 by x) and
// interpolates between the first pair of different contours around the
// point: 1 with the pair's distance and the height, 0 when none brackets it.
std::int16_t InterpolateBetweenCrossings(std::int16_t direction, double x, double y, double* distance,
                                         double* height);

ModelPoint* MidpointOfTwoPoints(ModelPoint* out, const ModelPoint* p, const ModelPoint* q);
// 0 no segment has a mate (a wire), 1 all have (a closed solid), -1 mixed or no segments.
std::int16_t SegmentMateState(const ObjectRecord* object);
