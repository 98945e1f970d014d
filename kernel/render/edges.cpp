// The second half of scan conversion: a clipped polygon's vertices in 24.8
// fixed point, its edge records with exact rational stepping, the handler
// set through which each render mode hooks into edge building, and the
// per-row upkeep of the edge lists (one list sorted by X for the scanline
// modes, one per polygon for the z-buffer modes).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernel/hooks.h"
#include "kernel/render/freelisttake.h"
#include "kernel/render/listinline.h"
#include "kernel/render/scan.h"

LwRenderHandlers gLwHandlers = {};

namespace {

// Projected vertices (X, Y, Z) of the polygon being built; the capacity
// grows in whole steps of 128 entries.
int32_t (*gProjected)[3] = nullptr;
int gProjectedCapacity = 0;

constexpr int32_t kHorizontalStep = 8388608;  // 2^23

// Mesh triangles built since the scan conversion began.
long gTrianglesBuilt = 0;

// The projections of the vertices met lately, for the render in hand: a
// mesh vertex is shared by several polygons, and its projection depends on
// its clip position alone.
struct ProjectedVertex {
    const LwVertexHeader* vertex;
    uint32_t serial;
    float clip[4];
    int32_t projected[3];
};
constexpr int kProjectedVertices = 4096;
ProjectedVertex gProjectedVertices[kProjectedVertices] = {};
uint32_t gProjectionSerial = 0;

bool EnsureProjection(int count) {
    if (count <= gProjectedCapacity) return true;
    const int capacity = (count + 127) / 128 * 128;
    auto* grown = static_cast<int32_t(*)[3]>(
        LwAllocateRenderMemory(static_cast<long>(capacity) * long(sizeof(int32_t[3]))));
    if (!grown) return false;
    LwFreeRenderMemory(gProjected);
    gProjected = grown;
    gProjectedCapacity = capacity;
    return true;
}

// A screen coordinate in 24.8 fixed point, clamped to the pixel bounds
// (a value that is not a number lands on the low bound).
int32_t Fixed(double v, int32_t low, int32_t high) {
    if (!(v > low)) return low;
    if (v >= high) return high;
    return static_cast<int32_t>(v);  // low < v < high
}

// A vertex in 24.8 fixed point (X, Y) with its depth.
inline void Project(const LwVertexHeader* v, double half_w, double half_h, int32_t out[3]) {
    const LwRenderHandlers& h = gLwHandlers;
    const uintptr_t address = reinterpret_cast<uintptr_t>(v);
    ProjectedVertex& k =
        gProjectedVertices[((address >> 4) * 2654435761u >> 12) & (kProjectedVertices - 1)];
    const float* c = v->clip;
    if (k.vertex == v && k.serial == gProjectionSerial &&
        std::memcmp(k.clip, c, sizeof k.clip) == 0) {
        out[0] = k.projected[0];
        out[1] = k.projected[1];
        out[2] = k.projected[2];
        return;
    }
    const double w = c[3];
    out[0] = Fixed((1.0 + c[0] / w) * half_w, h.x_low, h.x_high);
    out[1] = Fixed((1.0 - c[1] / w) * half_h, h.y_low, h.y_high);
    out[2] = LwDepthOfRatio(c[2] / w);
    k.vertex = v;
    k.serial = gProjectionSerial;
    std::memcpy(k.clip, c, sizeof k.clip);
    k.projected[0] = out[0];
    k.projected[1] = out[1];
    k.projected[2] = out[2];
}

// Floor division with a remainder in [0, d), d > 0.
inline void FloorDivide(int64_t n, int64_t d, int64_t* q, int64_t* r) {
    int64_t quotient = n / d, remainder = n % d;
    if (remainder < 0) {
        remainder += d;
        quotient -= 1;
    }
    *q = quotient;
    *r = remainder;
}

inline int32_t SaturateStep(int64_t v) {
    return v > 2147483647 ? 2147483647 : (v < -2147483647 ? -2147483647 : static_cast<int32_t>(v));
}

// First row whose centre lies below Y.
inline int32_t FirstRowBelow(int32_t y) {
    return (y + 128) >> 8;
}

inline bool Before(const LwEdge* a, const LwEdge* b) {
    return a->current.x < b->current.x || (a->current.x == b->current.x && a->slope < b->slope);
}

// Stable merge sort of an edge list by current X.
void SortByX(LwList* list) {
    if (list->count < 2) return;
    LwEdge* head = static_cast<LwEdge*>(static_cast<void*>(list->first));
    for (int width = 1;; width *= 2) {
        LwEdge* result = nullptr;
        LwEdge** tail = &result;
        LwEdge* rest = head;
        int merges = 0;
        while (rest) {
            ++merges;
            LwEdge* a = rest;
            int na = 0;
            while (rest && na < width) {
                rest = rest->next;
                ++na;
            }
            LwEdge* b = rest;
            int nb = 0;
            while (rest && nb < width) {
                rest = rest->next;
                ++nb;
            }
            while (na > 0 || nb > 0) {
                LwEdge* take;
                if (nb == 0 || (na > 0 && a->current.x <= b->current.x)) {
                    take = a;
                    a = a->next;
                    --na;
                } else {
                    take = b;
                    b = b->next;
                    --nb;
                }
                *tail = take;
                tail = &take->next;
            }
        }
        *tail = nullptr;
        head = result;
        if (merges <= 1) break;
    }
    LwEdge* prev = nullptr;
    for (LwEdge* e = head; e; e = e->next) {
        e->prev = prev;
        prev = e;
    }
    list->first = reinterpret_cast<LwListLink*>(head);
    list->last = reinterpret_cast<LwListLink*>(prev);
}

void InsertAfter(LwList* list, LwEdge* after, LwEdge* edge) {
    if (after)
        LwListInsertAfterInline(list, after, edge);
    else
        LwListPushFrontInline(list, edge);
}

// The edges of a polygon's row, ordered by (X, slope).
void InsertActive(LwList* list, LwEdge* edge) {
    auto* first = static_cast<LwEdge*>(static_cast<void*>(list->first));
    if (!first || Before(edge, first)) {
        LwListPushFrontInline(list, edge);
        return;
    }
    LwEdge* at = first;
    while (at->next && Before(at->next, edge)) at = at->next;
    LwListInsertAfterInline(list, at, edge);
}

// A z-buffer polygon's edge into its pending list, by start row (before
// those that start on the same row).
inline void InsertPending(LwActivePoly* poly, int row, LwEdge* edge) {
    edge->start_row = row;
    LwEdge* after = nullptr;
    for (auto* at = static_cast<LwEdge*>(static_cast<void*>(poly->pending.first));
         at && at->start_row < row; at = at->next)
        after = at;
    InsertAfter(&poly->pending, after, edge);
}

const LwRenderHandlers kPreviewHandlers = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                           LwInsertStartEdge, 0, 0, 0, 0, nullptr, {0, 0, 0}};
const LwRenderHandlers kFullScanHandlers = {
    LwFullScanInitPoly, nullptr, nullptr, nullptr, nullptr, LwInsertStartEdge,
    0,                  0,       0,       0,       nullptr, {0, 0, 0}};
const LwRenderHandlers kPhongHandlers = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                         LwInsertPendingEdge, 0, 0, 0, 0, nullptr, {0, 0, 0}};

}  // namespace

void LwResetProjectionArray() {
    gProjected = nullptr;
    gProjectedCapacity = 0;
}

void LwFreeProjectionArray() {
    LwFreeRenderMemory(gProjected);
    gProjected = nullptr;
    gProjectedCapacity = 0;
}

void LwInstallHandlers(int mode) {
    switch (mode) {
    case kRenderFullScan: gLwHandlers = kFullScanHandlers; break;
    case kRenderFlatZ: gLwHandlers = kLwFlatHandlers; break;
    case kRenderGouraudZ: gLwHandlers = kLwGouraudHandlers; break;
    case kRenderPhongZ: gLwHandlers = kPhongHandlers; break;
    default: gLwHandlers = kPreviewHandlers; break;
    }
    const LwEnvironment& e = gLwEnvironment;
    gLwHandlers.x_low = 256 * e.x0 + 1;
    gLwHandlers.x_high = 256 * (e.x0 + e.region_width) - 1;
    gLwHandlers.y_low = 256 * e.y0 + 1;
    gLwHandlers.y_high = 256 * (e.y0 + e.region_height) - 1;
    gLwHandlers.cached_vertex = nullptr;
    gTrianglesBuilt = 0;
    // Projections kept from an earlier render may have other bounds.
    if (++gProjectionSerial == 0) {
        std::memset(static_cast<void*>(gProjectedVertices), 0, sizeof gProjectedVertices);
        gProjectionSerial = 1;
    }
}

// ---- Edge building ----

namespace {

// The edge from projected end `a` (vertex `pv`) to `b` (vertex `cv`) of the
// polygon being built, filed by the mode's handler; false when it is left
// out. `kZ`: a z-buffer mode's edge (rows, no attributes, the pending list).
template <bool kZ>
inline bool BuildEdge(LwActivePoly* poly, const int32_t* a, const int32_t* b, LwVertexHeader* pv,
                      LwVertexHeader* cv, bool rows, bool attributes, int floor_row,
                      LwVertexTemplate* format) {
    const LwEnvironment& e = gLwEnvironment;
    LwRenderHandlers& h = gLwHandlers;
    if (kZ) {
        rows = true;
        attributes = false;
    }
    if (rows && FirstRowBelow(a[1]) == FirstRowBelow(b[1])) return false;
    if (a[0] == b[0] && a[1] == b[1]) return false;
    const bool down = a[1] < b[1] || (a[1] == b[1] && a[0] < b[0]);
    const int32_t* top = down ? a : b;
    const int32_t* bottom = down ? b : a;
    // Rows already rendered are not drawn again: an edge starts no
    // earlier than the row being started.
    if (rows && FirstRowBelow(bottom[1]) <= floor_row) return false;
    auto* edge = static_cast<LwEdge*>(LwFreeListTake(gLwEdgeRecords));
    if (!edge) {
        LwScanMemoryFailure();
        return false;
    }
    edge->prev = edge->next = nullptr;
    edge->poly = poly;
    edge->attributes = nullptr;
    // The scanline renderers' fields: no z-buffer mode reads them.
    if (!kZ) {
        edge->column_next = nullptr;
        edge->starts_span = 0;
        edge->span_right = nullptr;
        edge->degenerate = 0;
        edge->t = 0.0f;
    }
    edge->top_vertex = down ? pv : cv;
    edge->bottom_vertex = down ? cv : pv;
    if (auto* shade = down ? h.edge_down : h.edge_up) shade(edge, pv, cv);
    if (!kZ) edge->w_diff = edge->bottom_vertex->clip[3] - edge->top_vertex->clip[3];
    const int64_t dx = int64_t(bottom[0]) - top[0];
    const int64_t dy = int64_t(bottom[1]) - top[1];
    const int64_t dz = int64_t(bottom[2]) - top[2];
    if (!kZ) edge->adx = static_cast<int32_t>(dx < 0 ? -dx : dx);
    edge->dy = static_cast<int32_t>(dy);
    int64_t q = 0, r = 0, zstep = 0;
    if (dy == 0) {
        edge->xstep = kHorizontalStep;
        edge->xstep_rem = 0;
        edge->zstep = 0;
        edge->slope = 1e20f;
        edge->inv_dy = static_cast<float>(1.0 / double(dx));
    } else {
        int64_t xq, xr;
        FloorDivide(256 * dx, dy, &xq, &xr);
        edge->xstep = static_cast<int32_t>(xq);
        edge->xstep_rem = static_cast<int32_t>(xr);
        edge->slope = static_cast<float>(double(dx) / double(dy));
        edge->inv_dy = static_cast<float>(1.0 / double(dy));
        // Worked in 64 bits: a nearly edge-on polygon never wraps.
        zstep = 256 * dz / dy;
        edge->zstep = SaturateStep(zstep);
        // The floor of dX / dY is that of the floor of 256 dX / dY over 256.
        q = xq >> 8;
        r = dx - q * dy;
    }
    std::memcpy(edge->top, top, sizeof edge->top);
    std::memcpy(edge->bottom, bottom, sizeof edge->bottom);
    int32_t r0;
    if (rows) {
        r0 = top[1] >> 8;
        int64_t d = 128 - (top[1] & 255);
        if (d <= 0) {
            r0 += 1;
            d += 256;
        }
        if (r0 < floor_row) {
            d += 256 * int64_t(floor_row - r0);
            r0 = floor_row;
        }
        edge->current.x = static_cast<int32_t>(top[0] + d * q + d * r / dy);
        edge->current.x_rem = static_cast<int32_t>(d * r % dy);
        edge->current.y = 256 * r0 + 128;
        edge->current.y_rem = 0;
        edge->current.z = LwSaturateDepth(top[2] + zstep * d / 256);
    } else {
        // Row pieces of the anti-aliased renderer.
        if (dx == 0) {
            edge->ystep = kHorizontalStep;
            edge->ystep_rem = 0;
            edge->zstep_x = 0;
        } else {
            // Floor quotient; the remainder made non-negative against |dX|.
            int64_t yq = 256 * dy / dx, yr = 256 * dy % dx;
            if (yr != 0 && (yr < 0) != (dx < 0)) {
                yq -= 1;
                yr += dx;
            }
            // With dX < 0 the remainder carries dX's sign: its size is
            // the fraction of |dX| beyond the floor.
            if (yr < 0) yr = -yr;
            edge->ystep = static_cast<int32_t>(yq);
            edge->ystep_rem = static_cast<int32_t>(yr);
            edge->zstep_x = SaturateStep(256 * dz / dx);
        }
        r0 = top[1] >> 8;
        const int32_t entry[4] = {top[0], 0, top[1], top[2]};
        int32_t exit[4];
        if ((bottom[1] >> 8) == r0) {
            exit[0] = bottom[0];
            exit[1] = 0;
            exit[2] = bottom[1];
            exit[3] = bottom[2];
        } else {
            const int64_t d = 256 - (top[1] & 255);
            exit[0] = static_cast<int32_t>(top[0] + d * q + d * r / dy);
            exit[1] = static_cast<int32_t>(d * r % dy);
            exit[2] = 256 * (r0 + 1);
            exit[3] = LwSaturateDepth(top[2] + zstep * d / 256);
        }
        const int32_t* from = edge->slope < 0.0f ? exit : entry;
        const int32_t* to = edge->slope < 0.0f ? entry : exit;
        for (int k = 0; k < 4; ++k) {
            edge->entry[k] = entry[k];
            edge->exit[k] = exit[k];
        }
        edge->current = LwEdgePoint{from[0], from[1], from[2], 0, from[3]};
        edge->piece_end = LwEdgePoint{to[0], to[1], to[2], 0, to[3]};
        edge->first_column = edge->current.x >> 8;
        edge->last_column = to[0] >> 8;
    }
    // The z-buffer modes read the end vertices, never values between them.
    bool refused = !format;
    if (attributes && format) {
        edge->attributes = static_cast<LwVertexHeader*>(LwFreeListTake(format->pool));
        refused = !edge->attributes;
    }
    const int row = r0 - e.y0;
    if (refused || row < 0 || row > e.region_height) {
        if (refused) LwScanMemoryFailure();
        LwReleaseEdge(edge);
        return false;
    }
    if (kZ)
        InsertPending(poly, row, edge);
    else
        h.insert_edge(poly, row, edge);
    return true;
}

// A mesh triangle's edges in a z-buffer mode: its vertices were projected
// with the mesh, and it needs no outline walk.
void BuildTriangleEdges(LwActivePoly* poly) {
    const LwMeshTriangle* t = poly->triangle;
    LwRenderHandlers& h = gLwHandlers;
    poly->edge_count = 0;
    poly->in_list = 0;
    if (h.begin_polygon) h.begin_polygon(poly);
    const int floor_row = gLwEnvironment.y0 + gLwScanRow;
    LwVertexTemplate* format = poly->polygon->format;
    int kept = 0;
    for (int i = 0, p = 2; i < 3; p = i++)
        kept += BuildEdge<true>(poly, t->fixed[p], t->fixed[i], t->vertex[p], t->vertex[i], true,
                                false, floor_row, format);
    poly->edge_count = kept;
    poly->in_list = 0;
    if (kept > 0 && h.finish_polygon) h.finish_polygon(poly);
    ++gTrianglesBuilt;
}

}  // namespace

void LwFixedVertex(const float clip[4], int32_t out[3]) {
    const LwEnvironment& e = gLwEnvironment;
    const LwRenderHandlers& h = gLwHandlers;
    const double half_w = e.working_width * 128.0, half_h = e.working_height * 128.0;
    const double w = clip[3];
    out[0] = Fixed((1.0 + clip[0] / w) * half_w, h.x_low, h.x_high);
    out[1] = Fixed((1.0 - clip[1] / w) * half_h, h.y_low, h.y_high);
    out[2] = LwDepthOfRatio(clip[2] / w);
}

long LwMeshTriangleCount() {
    return gTrianglesBuilt;
}

void LwBuildEdges(LwActivePoly* poly) {
    if (poly->triangle) {
        BuildTriangleEdges(poly);
        poly->triangle = nullptr;
        return;
    }
    LwPolygon* polygon = poly->polygon;
    const LwEnvironment& e = gLwEnvironment;
    LwRenderHandlers& h = gLwHandlers;
    const int n = polygon->clipVertices.count;
    poly->edge_count = 0;
    poly->in_list = 0;
    if (n <= 0) return;
    if (!EnsureProjection(n)) {
        LwScanMemoryFailure();
        return;
    }
    const double half_w = e.working_width * 128.0, half_h = e.working_height * 128.0;
    int i = 0;
    for (auto* vi = static_cast<LwVertexInstance*>(polygon->clipVertices.first); vi;
         vi = vi->next, ++i)
        Project(vi->vertex, half_w, half_h, gProjected[i]);
    if (h.begin_polygon) h.begin_polygon(poly);
    const bool rows = gLwRenderType != kRenderFullScan;
    const bool attributes = gLwRenderType != kRenderFlatZ && gLwRenderType != kRenderGouraudZ &&
                            gLwRenderType != kRenderPhongZ;
    const int floor_row = e.y0 + gLwScanRow;
    LwVertexTemplate* format = polygon->format;
    int kept = n;
    auto* prev_vi = static_cast<LwVertexInstance*>(polygon->clipVertices.last);
    int p = n - 1;
    i = 0;
    for (auto* vi = static_cast<LwVertexInstance*>(polygon->clipVertices.first); vi;
         prev_vi = vi, p = i, vi = vi->next, ++i)
        if (!BuildEdge<false>(poly, gProjected[p], gProjected[i], prev_vi->vertex, vi->vertex, rows,
                              attributes, floor_row, format))
            --kept;
    poly->edge_count = kept;
    poly->in_list = 0;
    if (kept > 0 && h.finish_polygon) h.finish_polygon(poly);
}

void LwInsertStartEdge(LwActivePoly*, int row, LwEdge* edge) {
    // Kept in arrival order; the scanline update sorts the bucket by X.
    LwListPushBackInline(&gLwRowBuckets.edge_starts[row], edge);
}

void LwInsertPendingEdge(LwActivePoly* poly, int row, LwEdge* edge) {
    InsertPending(poly, row, edge);
}

// ---- Per-row upkeep ----

void LwScanlineUpdate(int row) {
    if (!gLwRowBuckets.polygon_starts) return;
    while (LwActivePoly* poly = LwStartPolygon(row)) {
        LwBuildEdges(poly);
        if (poly->edge_count == 0) LwFreeListGiveBack(gLwActivePolyRecords, poly);
    }
    LwList* bucket = &gLwRowBuckets.edge_starts[row];
    SortByX(bucket);
    LwList* active = &gLwActiveEdges;
    if (active->count == 0) {
        LwListAppendList(active, bucket);
        return;
    }
    // Edges that crossed since the last row go back into order: each one
    // out of order moves back past those it now precedes (a stable
    // insertion sort, linear when few crossed).
    for (auto* edge = static_cast<LwEdge*>(static_cast<void*>(active->first)); edge;) {
        LwEdge* following = edge->next;
        LwEdge* at = edge->prev;
        if (at && Before(edge, at)) {
            while (at->prev && Before(edge, at->prev)) at = at->prev;
            LwListRemoveInline(active, edge);
            if (at->prev)
                LwListInsertAfterInline(active, at->prev, edge);
            else
                LwListPushFrontInline(active, edge);
        }
        edge = following;
    }
    LwEdge* position = nullptr;
    while (auto* edge = static_cast<LwEdge*>(LwListPopFrontInline(bucket))) {
        auto* first = static_cast<LwEdge*>(static_cast<void*>(active->first));
        if (!first || Before(edge, first)) {
            LwListPushFrontInline(active, edge);
        } else {
            LwEdge* at = position ? position : first;
            while (at->next && Before(at->next, edge)) at = at->next;
            LwListInsertAfterInline(active, at, edge);
        }
        position = edge;
    }
}

void LwStartPendingEdges(LwActivePoly* poly, int row) {
    for (;;) {
        auto* edge = static_cast<LwEdge*>(static_cast<void*>(poly->pending.first));
        if (!edge || edge->start_row > row) break;
        LwListPopFrontInline(&poly->pending);
        InsertActive(&poly->edges, edge);
    }
}

void LwZBufferUpdate(int row) {
    if (!gLwRowBuckets.polygon_starts) return;
    // The polygons drawn on the last row were given their edges of this
    // one as they were stepped: only those started now take theirs here.
    LwActivePoly* started = nullptr;
    while (LwActivePoly* poly = LwStartPolygon(row)) {
        LwBuildEdges(poly);
        if (poly->edge_count > 0) {
            LwListPushBackInline(&gLwActivePolys, poly);
            if (!started) started = poly;
        } else {
            LwFreeListGiveBack(gLwActivePolyRecords, poly);
        }
    }
    for (LwActivePoly* poly = started; poly; poly = poly->next) LwStartPendingEdges(poly, row);
}
