// Decomposition of curved primitives into polygon meshes and profile lines:
// the context of the one primitive being decomposed, shared by the frame
// (decomp.cpp), the adaptive refinement (decomp_refine.cpp), the trim
// curves (decomp_trim.cpp) and the profile lines (decomp_profile.cpp).
#pragma once

#include <cstdint>

#include "kernel/geometry/cprims.h"
#include "kernel/geometry/curvloop.h"
#include "kernel/geometry/quadtree.h"
#include "kernel/geometry/seg2d.h"

// Vertex-data switches.
enum {
    kLwDecompNormals = 1,
    kLwDecompParameters = 16,
    kLwDecompDerivatives = 32,
    kLwDecompLengths = 64,
};

struct LwDecompContext {
    // The primitive data record.
    bool active;
    int type;  // as LwGetCPrimitiveType gives it
    LiPrimitive* primitive;
    LwCPrimitive* cprim;
    quad* root;
    bool trimmedRoot;
    int deepestU, deepestV;
    segment_loop_2d* loops;  // trim loops, or null

    bool planar, quadric, patch;

    // Parameter rectangle and the surface's own range.
    float umin, umax, vmin, vmax;
    double uStart, uExtent, vStart, vExtent;  // the surface's own range
    double uFactor, vFactor;  // rectangle extent over the surface's extent
    LwDecompVertex* corners[4];

    // View.
    bool perspective;
    float eye[3];
    float viewDirection[3];  // unit, eye to target
    double hither, yon, angle;
    float eyeThreshold;  // w above it: in front of the eye plane
    float halfWidth, halfHeight;
    int width, height;
    double depthScale;
    int viewClass;
    // Clip distances above it are beyond rounding for points of the
    // primitive's extent.
    float clipMargin;
    // The side planes' limits as the clipper has them, and the clip
    // planes' distances as linear functions of the surface's own
    // coordinates, split by sign so that a box's farthest corner inside
    // takes the high factors at its high ends; set for view classes 1 and 3.
    float clipLimit[4];
    struct ClipPlane {
        double high[3], low[3], constant;
    } clipPlanes[6];

    // The primitive's transform (null for the identity) and the product of
    // it with the viewing matrix.
    const LiTransform* transform;
    bool mirror;
    double toScreen[16];

    // Refinement.
    LiRefinement refinement;  // the effective record
    bool screenTest, chordTest, angleTest, sizeGiven, silhouetteGiven, noCull;
    double screenTolerance2, silhouetteTolerance2, sizeThreshold, chordTolerance2, angleTolerance;
    int minLevelU, minLevelV, maxLevel;
    bool linearU, linearV, closedU, closedV;
    int defaultMask;
    bool aspectOn;
    double aspectRatio;

    // What the vertices carry.
    uint8_t switches;
    bool needNormals, needDerivatives;
    LwVertexTemplate* format;

    // Output.
    LwLinkList* output;  // where this primitive's polygons go
    bool noOutput;       // retain only
    bool retain;         // keep the polygons in the primitive
    bool isPiece;        // a piece of a split patch (retained as a whole)

    // Trim vertices of a split B-spline patch, kept across its pieces.
    bool collecting;
    LwDecompVertex* shared;

    // The latched interrupt and the memory failure reported once.
    bool interrupted;
    bool memoryReported;

    // The last surface point measured at each position (edges 0-3 and the
    // two diagonals), for the quarter test.
    float lastPoint[6][4];
};

extern LwDecompContext gLwDecomp;

// ---- decomp.cpp ----
int LwGetCPrimitiveType(LiPrimitive* primitive);
// 0 all inside, 2 all outside one plane, 1 crossing with every point in
// front of the eye plane, 3 crossing with some point at or behind it.
int LwDecompTestPoints(int count, const float (*points)[4]);
void LwDecompSetView();
// Sets up the context for one primitive or piece; false: skip it.
bool LwDecompSetUp(LiPrimitive* primitive, const LiRefinement* refinement, bool with_data);
void LwDecompEvaluate(LwDecompVertex* vertex);
// A new evaluated vertex at (u, v) with surface parameters interpolated
// from the rectangle's corners; null (memory failure latched) when refused.
LwDecompVertex* LwDecompMakeVertex(float u, float v);
// The same with the world and homogeneous screen positions already known
// (null: evaluated) and the surface parameters given (null: interpolated).
LwDecompVertex* LwDecompMakeVertexAt(float u, float v, const float* world, const float* clip,
                                     const float* st);
// The surface point at (u, v): world position and homogeneous screen
// position (with w = 0 when the screen is not needed).
void LwDecompSurfacePoint(double u, double v, float world[3], float clip[4]);
// Pixel position of a homogeneous screen point; false behind the eye plane.
bool LwDecompPixel(const float clip[4], float pixel[2]);
double LwDecompScreenDistance(const float a[4], const float b[4]);
double LwDecompCurveScreenDistance(const float a[4], const float b[4]);
void LwDecompShortOfMemory();
bool LwDecompStopped();
// Releases the primitive data record: subdivision, vertices and loops.
void LwDecompRelease();
// Emits one output polygon of `count` decomposition vertices.
void LwDecompEmitPolygon(int count, LwDecompVertex* const* vertices);
void LwDecompFillBlock(LwDecompVertex* vertex);

// ---- decomp_refine.cpp ----
// Refines the domain; false when no subdivision resulted.
bool LwDecompRefine();
void LwDecompOutputCells();
// The trimmed subdivision's vertex procedure: a vertex at `t` along a -> b
// (evaluated, or interpolated when `flag` is set).
void* LwDecompTrimmedVertex(segment_2d* a, segment_2d* b, double t, int flag);

// ---- decomp_trim.cpp ----
segment_loop_2d* LwDecompMakeLoops();
int LwClosedCurveLoop(const LwCurveLoop* loop);
void LwDecompOutputBoundary();
void LwDrawCPrimitiveTrimCurves(LiPrimitive* primitive);
void LwDecompResetLoopFlags(segment_loop_2d* loops);

// ---- decomp_profile.cpp ----
// Line procedures of the profile lines (world points).
extern void (*gLwProfileMove)(const float point[3]);
extern void (*gLwProfileDraw)(const float point[3]);
void LwDecompProfileLines(LiPrimitive* primitive, bool drawing);
