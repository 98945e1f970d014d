// Trimmed parameter regions: the cells of a trimmed surface's quad tree
// (wholly kept, wholly trimmed away, or crossed by trim curves), the
// preparation of trim loops, and the merging of the curve pieces that
// cross a cell with the cell's border into closed regions for output.
#pragma once

#include <cstdint>

#include "kernel/geometry/quadtree.h"
#include "kernel/geometry/seg2d.h"

// polygon(count, data, flag): the surface vertices of one output polygon.
typedef void (*LwTrimPolygon)(int count, void** data, int flag);

// ---- Merging a cell's pieces with its border ----

struct LwBorderEntry {
    segment_2d* first;  // the piece's first point (on the border)
    float u, v;         // that point snapped onto the border
    segment_loop_2d* piece;
    int32_t used;
    int32_t edge;  // border edge B[edge] -> B[edge + 1]
    int32_t side;  // 0 vmin (+u), 1 umax (+v), 2 vmax (-u), 3 umin (-v)
};

struct merge_loop {
    uint8_t type;
    uint8_t entry_side;  // 4 none yet, 5 several
    uint8_t exit_side;
    int32_t inner_count;
    int32_t total_count;
    segment_2d* pivot;
    segment_loop_2d* loop;
    merge_loop* next;
};

extern float LwMergeTol;
extern float LwMergeWideTol;

void LwInitMergeLoops();
void LwTermMergeLoops();
// The cell's rectangle and copies of its corners and split-side midpoints
// in counter-clockwise order (the caller frees the copies); 0 with no points
// when memory was refused for one.
int LwCellBorderPoints(quad* q, int* n, LiBound2D* rect, segment_2d* points[8]);
int LwLocateOnBorder(float uv[2], segment_loop_2d* piece, double tol, LwBorderEntry* entry);
int LwBorderPointReached(const LwBorderEntry* a, const LwBorderEntry* b);
segment_loop_2d* LwMergeCellLoops(int n, const LiBound2D* rect, segment_2d* const* points,
                                  segment_loop_2d* pieces, merge_loop** records);
void LwFreeMergeRecords(merge_loop** records);
void LwAttachIsolatedPoints(segment_loop_2d** loops);
void LwCollapseCellSide(segment_loop_2d* loops, const LiBound2D* rect, int mask);
// Emits a list of closed loops; gives back what is left to free.
segment_loop_2d* LwEmitRegion(segment_loop_2d* loops, int no_split);
void LwEmitFan(const segment_loop_2d* loop, const segment_2d* pivot);
void LwEmitTrimmedCell(quad* q, int mode, LwSegmentInterpolate interpolate, LwTrimPolygon polygon);
// The output routines of the module (tests and callers that emit regions).
void LwSetRegionOutput(int mode, LwSegmentInterpolate interpolate, LwTrimPolygon polygon);

// ---- Surface cells and trimmed trees ----

struct surface_cell {
    segment_loop_2d* pieces;  // clipped trim pieces (sharing points), or null
    int32_t value;
    uint8_t kind;  // 0 kept, 1 crossed, 2 trimmed away
    uint8_t spare;
};

enum { kLwCellKept = 0, kLwCellCrossed = 1, kLwCellTrimmed = 2 };

// The tree's user data.
struct LwTrimRecord {
    int32_t cleaned;
    segment_loop_2d* loops;   // the client's loops
    segment_loop_2d* pieces;  // the root's prepared pieces
    segment_loop_2d* region;  // closed loops of the kept region (own points)
    // Given loops whose pieces were cleaned copies, with those pieces, for
    // the re-link after output.
    segment_loop_2d** pairs;
    int32_t pair_count;
};

void LwInitSurfaceCells();
void LwTermSurfaceCells();
surface_cell* LwMakeSurfaceCell(int kind, segment_loop_2d* pieces, int value);
void LwFreeSurfaceCell(void* cell);
void LwSetTrimMode(const void* mode);
// 0 with no points when memory was refused for one.
int LwRectCorners(const LiBound2D* rect, void* const corner_data[4], int* n,
                  segment_2d* points[4]);
int LwClassifyCell(const LiBound2D* rect, segment_loop_2d* loops, segment_loop_2d** pieces);
quad* LwNewTrimmedQuadTree(LiBound2D* rect, void* const corner_data[4], segment_loop_2d** loops,
                           int require_region, LwSegmentInterpolate interpolate);
quad* LwNewTrimmedQuadTreeDirect(LiBound2D* rect, void* const corner_data[4],
                                 segment_loop_2d* loops, int holes_only,
                                 LwSegmentInterpolate interpolate);
int LwSubdivideTrimmedTree(quad* root, LwQuadDecide decide, LwSegmentInterpolate interpolate,
                           LwQuadNotify notify);
// 1, or 0 when memory was refused since the tree was made (LwTilingRefused):
// the output is then incomplete and must not be used.
int LwEmitTrimmedTree(quad* root, int mode, LwSegmentInterpolate interpolate, int value,
                      LwTrimPolygon polygon);
void LwFreeTrimmedTree(quad* root, LwSegmentDataFree free_data);
int LwPointInRegion(double u, double v, const segment_loop_2d* region);

// The routines handed to the quad tree.
int LwTrimDecide(quad* q, quad* parent);
void* LwTrimMidpoint(void* a, void* b);
void* LwTrimNotify(quad* q, quad** children, int code);
void LwTrimFreeVertex(void* data);
void LwTrimEmitQuad(quad* q);
void LwTrimPolygonAdapter(int count, void** data);
