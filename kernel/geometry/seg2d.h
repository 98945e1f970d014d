// Chains of 2-D points in a surface's (u, v) parameter plane: the point and
// loop records, the shared point list that builds a chain, classification
// of loops (inside tests, nesting, winding, spikes), monotone splitting and
// triangulation of regions, and clipping of loops to a cell rectangle.
#pragma once

#include <cstdint>

#include "kernel/geometry.h"

// One point of a chain. An open chain ends with null; a closed chain's last
// point links back to the first.
struct segment_2d {
    float u;
    float v;
    void* data;  // the client's (a surface vertex); never dereferenced here
    segment_2d* next;
};

// One chain; `last` may be null (found by walking).
struct segment_loop_2d {
    int32_t flags;
    segment_2d* first;
    segment_2d* last;
    segment_loop_2d* next;
};

// Loop flag bits.
constexpr int32_t LW_LOOP_CLOSED = 0x001;
constexpr int32_t LW_LOOP_MARKED = 0x002;
constexpr int32_t LW_LOOP_CLEANED = 0x004;
constexpr int32_t LW_LOOP_OUTER = 0x008;
constexpr int32_t LW_LOOP_HOLE = 0x010;
constexpr int32_t LW_LOOP_OPEN = 0x020;
constexpr int32_t LW_LOOP_BOUNDARY = 0x040;
constexpr int32_t LW_LOOP_UNCLASSIFIED = 0x080;
constexpr int32_t LW_LOOP_POINT = 0x100;
constexpr int32_t LW_LOOP_REMOVED = 0x200;
constexpr int32_t LW_LOOP_ABSORBED = 0x400;
constexpr int32_t LW_LOOP_SHARED = 0x800;

// Whole flag words used as kinds.
constexpr int32_t kLwLoopOuter = 11;
constexpr int32_t kLwLoopHole = 17;
constexpr int32_t kLwLoopOpenPiece = 32;
constexpr int32_t kLwLoopRectangle = 67;
constexpr int32_t kLwLoopUnclassified = 129;
constexpr int32_t kLwLoopSinglePoint = 256;
constexpr int32_t kLwLoopSpare = 1024;

typedef void* (*LwSegmentDataMap)(void* data);
typedef void (*LwSegmentDataFree)(void* data);
// Told the duplicate start point about to be freed and the end that stays.
typedef void (*LwSegmentJoin)(segment_2d* dropped, segment_2d* kept);
// Non-zero keeps a point that spike removal would drop.
typedef int (*LwSpikeKeep)(segment_2d* point, segment_loop_2d* loop);
// Data of a new point a + t (b - a).
typedef void* (*LwSegmentInterpolate)(segment_2d* a, segment_2d* b, double t, int flag);
typedef void (*LwTriangleOut)(void* a, void* b, void* c);
typedef int (*LwDiagonalAllowed)(void* a, void* b);

// Memory refused while a trimmed surface is tiled: a point, a piece or a
// triangle is missing, so the tiling is incomplete. Noted by the routines
// that drop something for want of memory; the tiling's caller clears and reads it.
void LwNoteTilingRefused();
int LwTilingRefused();
void LwClearTilingRefused();

// ---- Records and the point list ----
void LwInitSegments2D();
void LwTermSegments2D();
// Tolerance test of two coordinates (relative to their size).
bool LwSegmentCoordEqual(double a, double b, double tolerance);
bool LwSegmentPointsEqual(const segment_2d* a, const segment_2d* b);

segment_2d* LwMakeSegment2D(const float uv[2], void* data, segment_2d* next);
segment_loop_2d* LwMakeSegmentLoop2D(int32_t flags, segment_2d* first, segment_loop_2d* next);
segment_2d* LwCopySegment2D(const segment_2d* segment, LwSegmentDataMap map);
void LwFreeSegment2D(segment_2d** segment, LwSegmentDataFree free_data);
void LwFreeSegmentChain(segment_2d* first, segment_2d* stop, LwSegmentDataFree free_data);
void LwFreeSegmentLoop2D(segment_loop_2d* loop);  // the record only
void LwFreeSegmentLoops(segment_loop_2d** list, int with_points, LwSegmentDataFree free_data);
int LwRemoveMarkedLoops(segment_loop_2d** list, LwSegmentDataFree free_data);

int LwBeginSegmentList();
segment_loop_2d* LwBeginSegmentLoop();
segment_2d* LwAddSegment(const float uv[2], void* data);
segment_2d* LwNewSegment(const float uv[2], void* data);
segment_2d* LwAddSegmentCopy(const segment_2d* segment, void* data);
int LwInsertSegment(segment_2d* segment);
segment_2d* LwAddNumberedSegment(const float uv[2], void* data, int index);
segment_2d* LwFindSegmentEnd(const float uv[2]);
int LwToggleSegmentOrder();
segment_loop_2d* LwEndSegmentLoop(int32_t flags, segment_loop_2d* list);
// Number of points in the open list (for tests and callers that check).
int LwSegmentListCount();

int LwCountSegmentLoops(const segment_loop_2d* list);
int LwCountLoopSegments(const segment_loop_2d* loop);
// Whether `copy` has as many loops as `source`, each with as many points: a copy cut short
// for memory is not the loops.
int LwCopyIsWhole(const segment_loop_2d* source, const segment_loop_2d* copy);
int LwAllLoopsUnclassified(const segment_loop_2d* list);
int LwAllLoopsOuterOrBoundary(const segment_loop_2d* list);
int LwAllLoopsHoles(const segment_loop_2d* list);
segment_2d* LwLastSegment(segment_2d* first);
// The loop's last point (its `last`, or found by walking).
segment_2d* LwLoopLast(const segment_loop_2d* loop);
void LwSegmentLoopsBound(const segment_loop_2d* list, LiBound2D* bound);
void LwLerpSegment2D(const segment_2d* a, const segment_2d* b, double t, float* u, float* v);
void LwLerpSegment2DTo(double t, const segment_2d* a, const segment_2d* b, float uv[2]);
float LwSegmentAngle2D(const segment_2d* p, const segment_2d* q, const segment_2d* r);
int LwSegmentLeftOf(const segment_2d* p, const segment_2d* q, const segment_2d* r);
segment_loop_2d* LwSplitLoopsByFlags(segment_loop_2d** list, int32_t mask);
segment_loop_2d* LwCopySegmentLoops(segment_loop_2d* list, int mode, LwSegmentDataMap map);
void LwJoinOpenLoops(segment_loop_2d** list, LwSegmentJoin on_join);
segment_loop_2d* LwFindOpenLoopAt(const float uv[2], segment_loop_2d* list,
                                  const segment_loop_2d* current, int* after);

// ---- Classification ----
extern float LwClassifyParamTol;
extern float LwClassifyCoordTol;
extern float LwClassifyAngleTol;
void LwSetClassifyTolerances(double param, double coord, double angle);
void LwGetClassifyTolerances(double* param, double* coord, double* angle);
int LwPointInLoop(double u, double v, const segment_loop_2d* loop);
int LwClassifyPointInLoop(double u, double v, const segment_loop_2d* loop);
int LwLoopNesting(const segment_loop_2d* loop, const segment_loop_2d* list);
int LwIsSpike(const segment_2d* prev, const segment_2d* p, const segment_2d* next);
int LwCleanLoop(segment_loop_2d* loop, LwSpikeKeep keep, LwSegmentDataFree free_data, int* count,
                double* angle_sum);
int LwOrientLoop(segment_loop_2d* loop);
segment_loop_2d* LwFirstUnclassifiedLoop(segment_loop_2d* list, int* boundaries);
int LwClassifyLoops(segment_loop_2d* list, int* inverted);

// ---- Monotone splitting and triangulation ----
void LwInitMonotone();
void LwTermMonotone();
int LwCompareCoord(double x, double y);
int LwMergeLoopKinds(int32_t a, int32_t b);
segment_2d* LwLoopPredecessor(const segment_loop_2d* loop);
void LwSetLoopLasts(segment_loop_2d* list);
int LwTurnIsReflex(const segment_2d* p, const segment_2d* q, const segment_2d* r);
int LwPointRightOf(const segment_2d* p, const segment_2d* q, const segment_2d* r);
// `refused` (optional): 1 when memory was refused and a piece may be left unsplit.
segment_loop_2d* LwSplitMonotone(segment_loop_2d* list, int sweep, int cross,
                                 LwSegmentInterpolate interpolate, int* refused = nullptr);
// 1, or 0 when memory was refused and triangles are missing.
int LwTriangulateMonotone(segment_loop_2d* list, int sweep, LwDiagonalAllowed allow_diagonal,
                          LwTriangleOut triangle);

// ---- Clipping to a cell rectangle ----
int LwClassifyPointInRect(double u, double v, const LiBound2D* rect, int* on, int* out);
int LwClipSegmentToRect(double ua, double va, double ub, double vb, const LiBound2D* rect,
                        double* t0, double* t1, int* touch);
int LwRectCentreLeftOf(const LiBound2D* rect, double ua, double va, double ub, double vb);
int LwClassifyRectVertex(const segment_2d* prev, const segment_2d* p, const segment_2d* next,
                         const LiBound2D* rect, int* crossing, int* touch, int* where);
segment_2d* LwInsertRectCrossing(segment_2d* a, segment_2d* b, const LiBound2D* rect, int entering,
                                 segment_loop_2d* loop, const void* mode,
                                 LwSegmentInterpolate interpolate);
int LwClipLoopToRect(const LiBound2D* rect, segment_loop_2d* loop, LwSegmentInterpolate interpolate,
                     segment_loop_2d** pieces, int want_points, const void* mode);
