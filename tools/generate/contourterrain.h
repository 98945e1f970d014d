// The contour terrain models (triangulated and stepped) and the site boundary
// routines the mesh model shares: contour crossings put into the site's
// outlines, heights interpolated along the boundary between them, and the
// range of contours around a level.
#pragma once

#include <cstdint>
#include <vector>

#include "model/points.h"

struct ObjectRecord;

// One piece of a contour clipped to the site, in the site plane.
struct TerrainPiece {
  std::vector<ModelPoint> points;
  bool closed;
};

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

// The contour's pieces inside the site polygon (the polygon buffer holds the
// site): open runs between the boundary crossings, or the whole closed ring.
std::int16_t ClipContourToSite(std::int16_t window, std::int32_t contour, std::vector<TerrainPiece>* pieces);
// The block's upward face that takes the piece: -1 none, -2 the buffer could not grow.
std::int32_t FindTerrainFaceForPiece(std::int16_t window, std::int32_t block, const std::vector<ModelPoint>& piece,
                                     bool closed);
// The piece spliced into the face (a line for the triangulated model 0, a
// doubled line with walls for the stepped model 1): the block, or -1.
std::int32_t InsertPieceIntoTerrainFace(std::int16_t window, std::int32_t block, std::int32_t face,
                                        std::int32_t* newFace, std::vector<ModelPoint>* piece, bool closed,
                                        std::int16_t modelType);
// Every region cut by the stepped model flattened to its step height.
void SetStepHeights(std::int16_t window, std::int32_t block);
// The site boundary heights put onto the block, then the block triangulated. 1 or 0.
// With flat, triangles lying level across a region are lifted at their middle.
std::int16_t TriangulateContourTerrain(std::int16_t window, std::int32_t block, std::int32_t siteCopy,
                                       std::int16_t flat);
// Level triangle edges running across a face of `before` (the block before its
// triangulation) are split at their midpoint at the height the contours give there. 1 or 0.
std::int16_t RetriangulateFlatTriangles(std::int16_t window, std::int32_t block, std::int32_t before);
// A duplicate of the site reduced to its face 0's first outline, or -1.
std::int32_t MakeOuterBoundarySite(std::int16_t window, std::int32_t site);
