// The contour terrain models (triangulated and stepped) and the site boundary
// routines the mesh model shares: contour crossings put into the site's
// outlines, heights interpolated along the boundary between them, and the
// range of contours around a level.
#pragma once

#include <cstdint>
#include <vector>

struct ObjectRecord;

// Segment marks of the site object the boundary routines work on: -1 a
// contour crossing point, else a non-negative word of the caller's (0, or the
// mesh model's wall face). Grown with the site's segments.
extern std::vector<std::int32_t> gTerrainSiteMarks;

// 1 on success, 0 on failure (message shown unless aborted).
std::int16_t BuildContourTerrain(std::int16_t window, std::int32_t siteCopy, std::int32_t block,
                                 std::int32_t blockFace, std::int16_t modelType);
// Every crossing of a contour with a site edge becomes a site point at the
// contour's height, marked -1. 1, or 0 on memory failure.
std::int16_t InsertContourCrossingsIntoSite(std::int16_t window, std::int32_t site);
// 1 when the site boundary had crossings and its other points took heights
// interpolated between them; 0 when there was none.
std::int16_t InterpolateSiteBoundaryHeights(std::int16_t window, std::int32_t site);
// The list positions of contours a and b in ascending order; for one contour
// the range out to the next heights below and above it. 0 when one is not listed.
std::int16_t ContourLevelRange(std::int32_t a, std::int32_t b, std::int32_t* low, std::int32_t* high);
