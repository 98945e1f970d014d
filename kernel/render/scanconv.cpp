// The first half of scan conversion: the row buckets of a render, the start
// of the primitives of each row (curved and composite ones decomposed when
// the scan reaches them), the active-polygon record of every clipped
// polygon, screen bounds, and the release of everything a render holds.
#include <cmath>

#include "kernel/geometry/polys.h"
#include "kernel/geometry/workarray.h"
#include "kernel/hooks.h"
#include "kernel/render/freelisttake.h"
#include "kernel/render/scan.h"

LwRowBuckets gLwRowBuckets = {nullptr, nullptr, nullptr, nullptr};
LwList gLwActiveEdges = {nullptr, nullptr, 0};
LwList gLwActivePolys = {nullptr, nullptr, 0};
int gLwScanRow = 0;

namespace {

int gBucketRows = 0;  // region height + 1 while buckets exist
bool gMemoryReported = false;

// A polygon filed to start on a row and the next entry of that row's chain.
// A polygon takes its active record only when its row starts, so that only
// the polygons crossing the rows being drawn hold one.
struct PolygonStart {
    LwPolygon* polygon;
    int32_t next;
    int32_t triangle;  // its entry of gMeshTriangles, or -1
};
LwWorkArray<PolygonStart> gStarts = {nullptr, 0};
int gStartCount = 0;

// The top and bottom image rows of a mesh's visible polygons, noted when
// the mesh is bucketed (`gMeshRowsOn` while the entries of one go on).
struct PolygonRows {
    LwPolygon* polygon;
    int32_t top, bottom;
};
LwWorkArray<PolygonRows> gMeshRows = {nullptr, 0};
int gMeshRowCount = 0;
bool gMeshRowsOn = false;
// Beside each entry of gMeshRows while `gMeshTrianglesOn`: its polygon as
// a triangle.
LwWorkArray<LwMeshTriangle> gMeshTriangles = {nullptr, 0};
bool gMeshTrianglesOn = false;
uint32_t gScanSerial = 0;  // the current scan conversion's; 0 none

bool IsDecomposed(int type) {
    return (type >= 10 && type <= 13) || (type >= 20 && type <= 25) || type == 27 ||
           (type >= kPrimGroup && type <= kPrimProcedural);
}

bool IsIdentity(const LiTransform* t) {
    return !t || t->kind == 0 || LwIsSharedIdentity(t);
}

// Image row of a clip-space vertex from q = y / w.
int VertexRow(const float clip[4]) {
    const LwEnvironment& e = gLwEnvironment;
    const double q = double(clip[1]) / clip[3];
    if (q >= e.top) return e.y0;
    if (q > e.bottom) return static_cast<int>((1.0 - q) * e.working_height / 2.0);  // bottom < q < top
    return e.y1;
}

// Depth gradient from one plane ratio, limited to [-1, 1] of the full scale.
int32_t Gradient(double g) {
    if (!(g > -1.0)) g = g == g ? -1.0 : 0.0;
    if (g > 1.0) g = 1.0;
    return static_cast<int32_t>(g * 2147483647.0);  // |g| <= 1
}

// A polygon's plane in world space: a caller's primitive keeps its
// geometry in its own space.
void WorldPlane(const LwPolygon* polygon, const LiPrimitive* primitive, float plane[4]) {
    if (primitive && primitive->origin == kOriginCaller && !IsIdentity(primitive->transform)) {
        LwTransformColumn4(plane, polygon->plane, primitive->transform->inverse);
        return;
    }
    for (int i = 0; i < 4; ++i) plane[i] = polygon->plane[i];
}

void DeleteTemporaries(LwLinkList* list) {
    LwDeleteKernelPrimitives(list);
}

// The top and bottom image rows of a clipped polygon.
void PolygonRowSpan(const LwPolygon* polygon, int* top, int* bottom) {
    const LwEnvironment& e = gLwEnvironment;
    *top = e.working_height;
    *bottom = 0;
    for (auto* vi = static_cast<LwVertexInstance*>(polygon->clipVertices.first); vi; vi = vi->next) {
        const int r = VertexRow(vi->vertex->clip);
        if (r < *top) *top = r;
        if (r > *bottom) *bottom = r;
    }
}

// Files a polygon whose top is image row `top` on its row, no earlier than
// the current one.
void FilePolygon(LwPolygon* polygon, int top, int32_t triangle = -1) {
    int row = top - gLwEnvironment.y0;
    if (row < gLwScanRow) row = gLwScanRow;
    if (!gLwRowBuckets.polygon_starts || row >= gBucketRows) return;
    if (!gStarts.Reserve(gStartCount + 1)) {
        LwScanMemoryFailure();
        return;
    }
    gStarts[gStartCount] = PolygonStart{polygon, gLwRowBuckets.polygon_starts[row], triangle};
    gLwRowBuckets.polygon_starts[row] = gStartCount++;
}

}  // namespace

int32_t LwDepthOfRatio(double q) {
    if (!(q > 0.0)) return 0;
    if (q >= 1.0) return 2147483647;
    return static_cast<int32_t>(q * 2147483647.0);  // 0 < q < 1
}

void LwScanMemoryFailure() {
    if (!gMemoryReported) {
        gMemoryReported = true;
        LwReport(kLwMsgMemory, kLwError, "Insufficient memory for rendering");
    }
    gRenderInterrupted = 1;
}

// ---- Buckets ----

int LwBeginScanConversion() {
    const LwEnvironment& e = gLwEnvironment;
    const int rows = e.region_height + 1;
    const long n = rows;
    gLwRowBuckets.primitive_starts =
        static_cast<LwLinkList*>(LwAllocateRenderMemory(n * long(sizeof(LwLinkList))));
    gLwRowBuckets.temporary_ends =
        static_cast<LwLinkList*>(LwAllocateRenderMemory(n * long(sizeof(LwLinkList))));
    gLwRowBuckets.polygon_starts =
        static_cast<int32_t*>(LwAllocateRenderMemory(n * long(sizeof(int32_t))));
    gLwRowBuckets.edge_starts = static_cast<LwList*>(LwAllocateRenderMemory(n * long(sizeof(LwList))));
    if (!gLwRowBuckets.primitive_starts || !gLwRowBuckets.temporary_ends ||
        !gLwRowBuckets.polygon_starts || !gLwRowBuckets.edge_starts) {
        LwFreeRenderMemory(gLwRowBuckets.primitive_starts);
        LwFreeRenderMemory(gLwRowBuckets.temporary_ends);
        LwFreeRenderMemory(gLwRowBuckets.polygon_starts);
        LwFreeRenderMemory(gLwRowBuckets.edge_starts);
        gLwRowBuckets = LwRowBuckets{nullptr, nullptr, nullptr, nullptr};
        gBucketRows = 0;
        return 0;
    }
    for (int i = 0; i < rows; ++i) {
        LwLinkListClear(&gLwRowBuckets.primitive_starts[i]);
        LwLinkListClear(&gLwRowBuckets.temporary_ends[i]);
        gLwRowBuckets.polygon_starts[i] = -1;
        LwListInit(&gLwRowBuckets.edge_starts[i]);
    }
    gBucketRows = rows;
    gStartCount = 0;
    gMeshRowCount = 0;
    gMeshRowsOn = gMeshTrianglesOn = false;
    if (++gScanSerial == 0) gScanSerial = 1;
    gLwScanRow = 0;
    gMemoryReported = false;
    LwListInit(&gLwActiveEdges);
    LwListInit(&gLwActivePolys);
    LwInstallHandlers(gLwRenderType);
    LwForgetMeshShading();
    return 1;
}

void LwEndScanConversion() {
    LwFreeEdgeList(&gLwActiveEdges);
    while (auto* poly = static_cast<LwActivePoly*>(LwListPopFront(&gLwActivePolys))) {
        while (auto* edge = static_cast<LwEdge*>(LwListPopFront(&poly->edges))) LwReleaseEdge(edge);
        while (auto* edge = static_cast<LwEdge*>(LwListPopFront(&poly->pending)))
            LwReleaseEdge(edge);
        LwFreeListGiveBack(gLwActivePolyRecords, poly);
    }
    if (gLwRowBuckets.primitive_starts) {
        for (int i = 0; i < gBucketRows; ++i) LwFreeEdgeList(&gLwRowBuckets.edge_starts[i]);
        for (int i = 0; i < gBucketRows; ++i) {
            DeleteTemporaries(&gLwRowBuckets.temporary_ends[i]);
            DeleteTemporaries(&gLwRowBuckets.primitive_starts[i]);
        }
    }
    LwFreeRenderMemory(gLwRowBuckets.primitive_starts);
    LwFreeRenderMemory(gLwRowBuckets.temporary_ends);
    LwFreeRenderMemory(gLwRowBuckets.polygon_starts);
    LwFreeRenderMemory(gLwRowBuckets.edge_starts);
    gLwRowBuckets = LwRowBuckets{nullptr, nullptr, nullptr, nullptr};
    gBucketRows = 0;
    // The filing arrays keep their room for the next render: fresh pages
    // would come zeroed from the system every time.
    gStartCount = 0;
    gMeshRowCount = 0;
    gMeshRowsOn = gMeshTrianglesOn = false;
    if (++gScanSerial == 0) gScanSerial = 1;
    gLwScanRow = 0;
}

void LwFreeScanArrays() {
    gStarts.Release();
    gMeshRows.Release();
    gMeshTriangles.Release();
    gStartCount = gMeshRowCount = 0;
}

LwLinkList* LwPrimitiveStartBucket(int row) {
    if (!gLwRowBuckets.primitive_starts || row < 0 || row >= gBucketRows) return nullptr;
    // Rows already started take no more work: it starts on the current row.
    if (row < gLwScanRow) row = gLwScanRow;
    return &gLwRowBuckets.primitive_starts[row];
}

// ---- Starting the primitives of a row ----

void LwStartRowPrimitives(int row, LwLinkList* bucket, int smooth) {
    if (!bucket) return;
    const LwEnvironment& e = gLwEnvironment;
    LiShadingSample& s = gShadingSample;
    const float xi = s.xi, yi = s.yi;
    gLwScanRow = row;
    while (auto* p = static_cast<LiPrimitive*>(LwLinkListPop(bucket))) {
        int last = e.y0 + row;
        const int type = p->type;
        if (type == kPrimPolygon) {
            int top;
            LwActivatePolygon(static_cast<LwPolygon*>(p->data), &top, &last);
        } else if (type == kPrimPolygonMesh) {
            auto* mesh = static_cast<LwMeshRecord*>(p->data);
            if (mesh->rows_scan == gScanSerial && gScanSerial != 0) {
                for (int k = 0; k < mesh->rows_count; ++k) {
                    const int entry = mesh->rows_first + k;
                    const PolygonRows& r = gMeshRows[entry];
                    FilePolygon(r.polygon, r.top, mesh->rows_triangles ? entry : -1);
                    if (r.bottom > last) last = r.bottom;
                }
            } else {
                for (auto* q = static_cast<LwPolygon*>(mesh->polygons.first); q; q = q->next) {
                    int top, bottom = last;
                    LwActivatePolygon(q, &top, &bottom);
                    if (bottom > last) last = bottom;
                }
            }
        } else if (IsDecomposed(type)) {
            last = e.working_height - 1;
            int x0, x1, y0, y1;
            LwScreenBound(p, &x0, &x1, &y0, &y1);
            if (y1 < last) last = y1;
            int uv = 0, derivatives = 0;
            if (smooth) {
                const LiState* state = p->state;
                const LiTextureSpace* space = p->textureSpace;
                uv = (state && state->needs_uv) || (space && space->needs_uv);
                derivatives = (state && state->needs_uv_derivatives) ||
                              (space && space->needs_uv_derivatives);
            }
            LwSetDecompositionData(smooth ? 1 : 0, uv, derivatives);
            LwLinkList fresh;
            LwLinkListClear(&fresh);
            LwExpandPrimitive(p, &fresh);
            LwBucketPrimitives(&fresh);
        } else {
            LwReportInt(kLwMsgGeneral, kLwError, "invalid primitive type %d encountered", type);
            // Deleted after the region's last row (or at the end of the render).
            last = e.y1;
        }
        if (p->origin != kOriginCaller) {
            int end = last - e.y0;
            if (end < row) end = row;
            if (end > gBucketRows - 2) end = gBucketRows - 2;
            if (end >= 0 && gLwRowBuckets.temporary_ends)
                LwLinkListPush(&gLwRowBuckets.temporary_ends[end], p);
            else
                LiDeletePrimitive(p);
        }
    }
    s.xi = xi;
    s.yi = yi;
}

// ---- Activation ----

void LwActivatePolygon(LwPolygon* polygon, int* top, int* bottom) {
    if (!polygon || polygon->clipVertices.count == 0) return;
    PolygonRowSpan(polygon, top, bottom);
    FilePolygon(polygon, *top);
}

int LwVertexRow(const float clip[4]) {
    return VertexRow(clip);
}

int LwBeginMeshRows(LwMeshRecord* mesh) {
    mesh->rows_scan = 0;
    mesh->rows_first = gMeshRowCount;
    mesh->rows_count = 0;
    mesh->rows_triangles = 0;
    gMeshRowsOn = gLwRowBuckets.polygon_starts != nullptr;
    const int mode = gLwRenderType;
    gMeshTrianglesOn =
        gMeshRowsOn && (mode == kRenderFlatZ || mode == kRenderGouraudZ || mode == kRenderPhongZ);
    return (gMeshRowsOn ? kLwMeshRows : 0) | (gMeshTrianglesOn ? kLwMeshTriangles : 0);
}

void LwNoteMeshPolygonRows(LwPolygon* polygon, const int* vertex_rows,
                           const LwMeshTriangle* triangle) {
    if (!gMeshRowsOn) return;
    // Short of memory the mesh's polygons find their rows when it starts.
    if (!gMeshRows.Reserve(gMeshRowCount + 1)) {
        gMeshRowsOn = false;
        return;
    }
    // A polygon clipped or not a triangle, or memory short: the mesh's
    // polygons take the general road.
    if (gMeshTrianglesOn) {
        if (triangle && gMeshTriangles.Reserve(gMeshRowCount + 1))
            gMeshTriangles[gMeshRowCount] = *triangle;
        else
            gMeshTrianglesOn = false;
    }
    PolygonRows& r = gMeshRows[gMeshRowCount++];
    r.polygon = polygon;
    if (vertex_rows) {
        const int height = gLwEnvironment.working_height;
        r.top = vertex_rows[0] < height ? vertex_rows[0] : height;
        r.bottom = vertex_rows[1] > 0 ? vertex_rows[1] : 0;
    } else {
        PolygonRowSpan(polygon, &r.top, &r.bottom);
    }
}

void LwEndMeshRows(LwMeshRecord* mesh) {
    if (gMeshRowsOn) {
        mesh->rows_count = gMeshRowCount - mesh->rows_first;
        mesh->rows_scan = gScanSerial;
        mesh->rows_triangles = gMeshTrianglesOn ? 1 : 0;
    }
    gMeshRowsOn = gMeshTrianglesOn = false;
}

LwActivePoly* LwStartPolygon(int row) {
    if (!gLwRowBuckets.polygon_starts || row < 0 || row >= gBucketRows) return nullptr;
    const LwEnvironment& e = gLwEnvironment;
    int32_t& first = gLwRowBuckets.polygon_starts[row];
    while (first >= 0) {
        LwPolygon* polygon = gStarts[first].polygon;
        const int32_t triangle = gStarts[first].triangle;
        first = gStarts[first].next;
        // The polygons of a row lie anywhere in memory: the next one's record
        // and outline, and the entry after it, are fetched while this one is
        // converted.
        if (first >= 0) {
            const PolygonStart& next = gStarts[first];
            __builtin_prefetch(next.polygon);
            if (next.triangle >= 0)
                __builtin_prefetch(&gMeshTriangles[next.triangle]);
            else
                __builtin_prefetch(&next.polygon->clipVertices);
            if (next.next >= 0) __builtin_prefetch(&gStarts[next.next]);
        }
        auto* poly = static_cast<LwActivePoly*>(LwFreeListTake(gLwActivePolyRecords));
        if (!poly) {
            LwScanMemoryFailure();
            continue;
        }
        LiPrimitive* primitive = polygon->owner;
        poly->prev = poly->next = nullptr;
        poly->primitive = primitive;
        poly->polygon = polygon;
        poly->outside = 1;
        poly->in_list = 0;
        poly->edge_count = 0;
        poly->left = poly->right = nullptr;
        poly->span_start = nullptr;
        poly->triangle = triangle >= 0 ? &gMeshTriangles[triangle] : nullptr;
        poly->span_step = poly->span_t = poly->w_span = 0.0f;
        poly->alpha = 1.0f;
        LwListInit(&poly->edges);
        LwListInit(&poly->pending);
        const LiState* state = primitive ? primitive->state : nullptr;
        if (!state) state = LwGetDefaultState();
        poly->opaque = (state && state->transparency_enabled && state->transparency_shader &&
                        state->transparency_shader->evaluate_full)
                           ? 0
                           : 1;
        WorldPlane(polygon, primitive, poly->world);
        LwTransformColumn4(poly->plane, poly->world, gInverseViewingMatrix);
        const double a = poly->plane[0], b = poly->plane[1], c = poly->plane[2];
        if (std::fabs(c) >= 0.00001) {
            poly->dzdx = Gradient(-2.0 * a / (c * e.working_width));
            poly->dzdy = Gradient(2.0 * b / (c * e.working_height));
        } else {
            poly->dzdx = poly->dzdy = 0;
        }
        if (gLwHandlers.init_active_poly) gLwHandlers.init_active_poly(poly);
        return poly;
    }
    return nullptr;
}

// ---- Screen bounds ----

void LwScreenBound(LiPrimitive* primitive, int* x0, int* x1, int* y0, int* y1) {
    const LwEnvironment& e = gLwEnvironment;
    const int width = e.working_width, height = e.working_height;
    float box[6];
    LwGetPrimitiveBound(primitive, box);
    *x0 = width;
    *x1 = -1;
    *y0 = height;
    *y1 = -1;
    // A bound that is not a number (a damaged radius or transform) covers no pixel.
    for (float b : box)
        if (b != b) return;
    float corners[8][4];
    for (int i = 0; i < 8; ++i) {
        const float p[3] = {box[(i & 1) ? 3 : 0], box[(i & 2) ? 4 : 1], box[(i & 4) ? 5 : 2]};
        LwTransformPointHomogeneous(corners[i], p, gViewingMatrix);
    }
    switch (LwClipClass(8, corners)) {
    case 1:
        return;
    case 2:
        *x0 = e.x0;
        *x1 = e.x1;
        *y0 = 0;
        *y1 = e.y1;
        return;
    default:
        break;
    }
    for (const auto& c : corners) {
        const double x = double(c[0]) / c[3], y = double(c[1]) / c[3];
        // Inside the region's edges (not a number takes an edge): within the image.
        const int column = !(x > e.left)  ? e.x0
                           : x >= e.right ? e.x1
                                          : static_cast<int>((x + 1.0) * width / 2.0);
        const int row = y >= e.top      ? e.y0
                        : y > e.bottom ? static_cast<int>((1.0 - y) * height / 2.0)
                                       : e.y1;
        if (column < *x0) *x0 = column;
        if (column > *x1) *x1 = column;
        if (row < *y0) *y0 = row;
        if (row > *y1) *y1 = row;
    }
}

// ---- Releasing ----

void LwReleaseEdge(LwEdge* edge) {
    if (edge->attributes) {
        LwVertexTemplate* format = edge->poly ? edge->poly->polygon->format : nullptr;
        if (format) LwFreeListGiveBack(format->pool, edge->attributes);
        edge->attributes = nullptr;
    }
    LwFreeListGiveBack(gLwEdgeRecords, edge);
}

void LwFreeEdgeList(LwList* list) {
    while (auto* edge = static_cast<LwEdge*>(LwListPopFront(list))) {
        LwActivePoly* poly = edge->poly;
        LwReleaseEdge(edge);
        if (poly && --poly->edge_count <= 0) LwFreeListGiveBack(gLwActivePolyRecords, poly);
    }
}

void LwFreeActivePolyList(LwList* list) {
    while (void* poly = LwListPopFront(list)) LwFreeListGiveBack(gLwActivePolyRecords, poly);
}
