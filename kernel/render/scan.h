// What the scan renderers share: the active-polygon and edge records, the
// per-mode handler set, the row buckets and active lists, the coverage
// masks, clipping, span shading, the pixel writers and the renderers' own
// entry points (preview scanline, z-buffer) and the shadow-map builder.
#pragma once

#include <cstdint>

#include "kernel/scene.h"

struct LwEdge;

// One clipped polygon while it is scan converted.
struct LwActivePoly {
    LwActivePoly* prev;  // LwList element header
    LwActivePoly* next;
    LiPrimitive* primitive;
    LwPolygon* polygon;
    float plane[4];  // in screen space
    float world[4];  // the polygon's plane in world space
    int32_t edge_count;
    int32_t in_list;
    int32_t outside;
    int32_t dzdx;
    int32_t dzdy;
    LwEdge* left;
    LwEdge* right;
    // Z-buffer modes: the polygon as a mesh triangle, read while its edges
    // are built (null: from its clipped outline).
    const LwMeshTriangle* triangle;
    float span_step;
    float span_t;
    float w_span;
    union {
        float colour[3];
        uint8_t colour_bytes[12];  // flat mode, pixel types 0 and 4
    };
    float filter[3];
    float alpha;
    int32_t opaque;
    LwList edges;    // z-buffer modes: the active edges in (X, slope) order
    LwList pending;  // z-buffer modes: edges not started yet, by start row
    // Preview scanline: the span being classified or drawn.
    LwEdge* span_start;
    int32_t span_last;
    int32_t depth_column;
    int64_t depth;  // at depth_column, not saturated
    // Full scanline renderer's work fields.
    int32_t full_work[10];
    void* fragment_next;
    uint32_t coverage;
};

// A point of an edge in 24.8 fixed point with the remainders of its exact
// rational stepping, and its integer depth.
struct LwEdgePoint {
    int32_t x, x_rem, y, y_rem, z;
};

struct LwEdge {
    LwEdge* prev;  // LwList element header
    LwEdge* next;
    LwActivePoly* poly;
    int32_t top[3];     // X, Y, Z of the upper end
    int32_t bottom[3];  // X, Y, Z of the lower end
    int32_t adx;
    int32_t dy;
    float slope;
    int32_t xstep, xstep_rem;
    int32_t ystep, ystep_rem;
    int32_t zstep, zstep_x;
    LwEdgePoint current;
    LwEdgePoint piece_end;
    float x_at_centre;
    float inv_dy;
    float t;
    float w_diff;
    LwVertexHeader* top_vertex;
    LwVertexHeader* bottom_vertex;
    LwVertexHeader* attributes;  // interpolated at `t`, from the polygon's vertex pool
    LwEdge* column_next;
    int32_t first_column, last_column;
    int32_t start_row;
    int32_t outside_before;
    // Preview scanline: whether the edge starts a span on this row, the
    // span's last column and its right edge.
    int32_t starts_span;
    int32_t span_last;
    LwEdge* span_right;
    // Gouraud: the shaded colours of the two ends.
    float top_colour[3];
    float bottom_colour[3];
    // Full scanline: entry and exit of the row piece (X, X remainder, Y, Z).
    int32_t entry[4];
    int32_t exit[4];
    int32_t degenerate;
};

typedef void (*LwPolyHandler)(LwActivePoly* poly);
typedef void (*LwEdgeHandler)(LwEdge* edge, LwVertexHeader* prev, LwVertexHeader* cur);
typedef void (*LwInsertEdge)(LwActivePoly* poly, int row, LwEdge* edge);

// How a render mode hooks into edge building; null slots do nothing.
struct LwRenderHandlers {
    LwPolyHandler init_active_poly;
    LwPolyHandler begin_polygon;
    LwEdgeHandler edge_down;
    LwEdgeHandler edge_up;
    LwPolyHandler finish_polygon;
    LwInsertEdge insert_edge;
    // Pixel clamp bounds in 24.8 fixed point.
    int32_t x_low, x_high, y_low, y_high;
    // The Gouraud handlers' one-vertex colour cache.
    LwVertexHeader* cached_vertex;
    float cached_colour[3];
};
extern LwRenderHandlers gLwHandlers;

// ---- Scan-record memory and coverage masks (masks.cpp) ----
extern LwFreeList* gLwActivePolyRecords;  // "active poly"
extern LwFreeList* gLwEdgeRecords;        // "edge"
struct LwMaskTable {
    int32_t a, b, xsteps, ysteps;
    int32_t x_points, points;  // xsteps + 1 and (xsteps + 1)(ysteps + 1)
    float sample_dx, sample_dy, first_x, first_y, step_x, step_y, sample_weight;
    uint8_t row_mask;
    uint32_t* masks;  // points x points entries
};
extern LwMaskTable gLwMaskTable;
// Samples strictly right of the segment from (x1, y1) to (x2, y2), y1 < y2.
uint32_t LwEdgeMask(double x1, double y1, double x2, double y2);
// The table entry of the segment between quantised points (i1, j1), (i2, j2).
uint32_t LwMaskEntry(int i1, int j1, int i2, int j2);
// Memory refused while a render converts polygons: reported once (type 7)
// and the render marked interrupted, so that it ends and releases everything.
void LwScanMemoryFailure();

// ---- Clipping (clip.cpp) ----
extern LwFreeList* gLwClippedEdgeRecords;  // "clipped_edge"; null until first use
void LwStartClipping();
LwVertexInstance* LwClipVertex(int plane, LwVertexHeader* prev, LwVertexHeader* cur, float d_prev,
                               float d_cur, LwVertexTemplate* format);
// Distance of a homogeneous point from clip plane `plane` (0-5); inside > 0.
float LwClipDistance(int plane, const float point[4]);

// ---- Row buckets and polygon activation (scanconv.cpp) ----
// The region row whose primitives are being started: nothing is bucketed
// above it any more.
extern int gLwScanRow;
extern LwList gLwActiveEdges;  // modes 3 and 4
extern LwList gLwActivePolys;  // modes 5, 6, 10
// Files a clipped polygon on the row its top lies on (no earlier than the
// current row), giving its top and bottom image rows.
void LwActivatePolygon(LwPolygon* polygon, int* top, int* bottom);
// The active record of the next polygon filed on `row` (the one filed last
// first), made now; null when none is left.
LwActivePoly* LwStartPolygon(int row);
void LwFreeEdgeList(LwList* list);
void LwFreeActivePolyList(LwList* list);
// Gives an edge's attribute record and the edge back (its polygon untouched).
void LwReleaseEdge(LwEdge* edge);
// Saturates a depth to [0, 2^31 - 1].
inline int32_t LwSaturateDepth(int64_t z) {
    return z < 0 ? 0 : (z > 2147483647 ? 2147483647 : static_cast<int32_t>(z));
}
// The depth scale of a z / w ratio: 0 on the near plane, 2^31 - 1 on the far.
int32_t LwDepthOfRatio(double q);
// Steps an edge down one row (Y, X with its remainder, Z).
inline void LwAdvanceEdge(LwEdge* e) {
    e->current.y += 256;
    e->current.x += e->xstep;
    // Both remainders lie in [0, dy), so their sum carries at most one.
    e->current.x_rem += e->xstep_rem;
    if (e->dy > 0 && e->current.x_rem >= e->dy) {
        e->current.x += 1;
        e->current.x_rem -= e->dy;
    }
    e->current.z = LwSaturateDepth(int64_t(e->current.z) + e->zstep);
}

// ---- Edges (edges.cpp) ----
void LwInstallHandlers(int mode);
void LwBuildEdges(LwActivePoly* poly);
void LwScanlineUpdate(int row);
// Starts the polygons of region row `row` with their edges of that row;
// the z-buffer row routine steps the others and gives them theirs.
void LwZBufferUpdate(int row);
// Moves a polygon's pending edges that start on region row `row` or above
// into its active list.
void LwStartPendingEdges(LwActivePoly* poly, int row);
// Mode 3 and 4 handler: edge into its row's edge-start bucket.
void LwInsertStartEdge(LwActivePoly* poly, int row, LwEdge* edge);
// Z-buffer handler: edge into the polygon's pending list.
void LwInsertPendingEdge(LwActivePoly* poly, int row, LwEdge* edge);

// ---- Span shading (spanshade.cpp) ----
// Counts the shader selections (LwSelectShaders, a stack pop), so that a
// selection kept for a mesh is known to be still in force.
extern uint32_t gLwShaderSelections;
// The shading set-up of a polygon keeps what depends on its mesh alone
// (attributes, shaders, whether vertex colours are shared) while the
// polygons of one mesh follow each other; a scan conversion starts afresh.
void LwForgetMeshShading();
// LwSelectShaders, unless the last selection was this one's and none came
// after it (LwForgetKeptShaders: a scan conversion starts afresh).
void LwKeepShaders(LiState* state, int preview, int flat);
void LwForgetKeptShaders();
void LwSelectPolygonAttributes(LwActivePoly* poly);
void LwBeginPolygonShading(LwActivePoly* poly, int flat);
void LwBeginVertexShading(LwActivePoly* poly);
void LwNoAttributes();
void LwInterpolateEdge(LwEdge* edge);
void LwShadeSpanSample(LwVertexHeader* a, LwVertexHeader* b, float t, float w_diff);
void LwShadeVertex(LwVertexHeader* vertex);
// Gouraud vertex colours: a vertex shared by several polygons of a mesh is
// shaded once when the shading reads nothing of the polygon but its side.
// Begin (0 when memory was refused: every vertex is shaded) and end with
// the render; share after LwBeginPolygonShading decides for the polygon;
// the colour is what LwShadeVertex leaves in Co.
int LwBeginVertexColours();
void LwEndVertexColours();
void LwShareVertexColours();
void LwVertexColour(LwVertexHeader* vertex, float colour[3]);
LiState* LwFillHitSample(LwPolygon* polygon);
void LwShadeHit(const float origin[3], const float direction[3], LwPolygon* polygon);
// 1 when the polygon's world plane faces away from the eye (a two-sided
// polygon seen from behind).
int LwSeenFromBehind(const float plane[4]);
// The polygon's plane in world space (found once, when it starts).
inline void LwWorldPlane(const LwActivePoly* poly, float plane[4]) {
    for (int i = 0; i < 4; ++i) plane[i] = poly->world[i];
}

// ---- Pixels (pixels.cpp) ----
typedef void (*LwColourClamp)(float colour[3]);
typedef uint8_t* (*LwPixelWriter)(uint8_t* out, const float colour[3]);
typedef uint8_t* (*LwBackgroundFiller)(uint8_t* out, int n);
extern LwColourClamp gLwColourClamp;
extern LwPixelWriter gLwPixelWriter;
extern LwBackgroundFiller gLwBackgroundFiller;
// The flat background colour as floats (for the float pixel types).
extern float gLwFlatBackgroundFloats[3];
void LwSelectPixelWriters();
uint8_t LwQuantizeByte(float v);
// Bytes per pixel of a pixel type: 4 for types 1 and 4, 12 for 2 and 3, else 3.
int LwPixelSize(int pixel_type);

// ---- Preview scanline renderer (preview.cpp) ----
int LwBeginPreviewScan();
void LwPreviewScanRow(int row);
void LwEndPreviewScan();

// ---- Z-buffer renderer (zbuffer.cpp) ----
int LwBeginZBuffer();
void LwZBufferRow(int row);
void LwEndZBuffer();
extern const LwRenderHandlers kLwFlatHandlers;
extern const LwRenderHandlers kLwGouraudHandlers;

// ---- Render driver (lwrender.cpp) ----
// The current background's routine for per-pixel backgrounds, or null.
extern LiShaderEvaluate gLwBackgroundRoutine;
extern void* gLwBackgroundBlock;
// The first xi and yi of the region and their steps.
extern float gLwFirstXi, gLwXiStep;

// ---- Shadow maps (shadows.cpp) ----
void LwShadowRowOutput(int row, const void* pixels);
void LwFitShadowView(float eye[3], const float d[3], const float up[3], float* w, float* h);
int LwCropShadowMap(const float* src, float* dst, int edge, int* x0, int* x1, int* y0, int* y1);

// The background shaded pixel by pixel over columns a..b of a row (preview.cpp).
void LwShadeBackgroundRun(uint8_t* out, int a, int b, bool wantsDirection);
// Whether the current background reads the eye ray's direction (preview.cpp).
bool LwBackgroundWantsDirection();

// ---- What the anti-aliased scanline renderer (fullscan.cpp) and the ray
// tracer (octtree.cpp, raytrace.cpp) provide ----
int LwBeginFullScan();
void LwFullScanRow(int row);
void LwEndFullScan();
void LwFullScanInitPoly(LwActivePoly* poly);
int LwAllocateRayTraceBuffers(int full);
void LwFreeRayTraceBuffers(int full);
void LwRayTracePreview(LwPollReset reset);
void LwRayTraceFull(LwPollReset reset);
void LwEndRayTracing();
void LwResetRayWeight();
void LwEnableSecondaryRays();
float LwGetHitInterpolation(float point[3], float* w1, LwVertexHeader** l1, float* w2,
                            LwVertexHeader** l2, float* w3, LwVertexHeader** l3, float* w4,
                            LwVertexHeader** l4);
