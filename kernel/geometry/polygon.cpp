// The passes that turn a render list into what a renderer needs: outlines
// for the wire frame, polygons for the visible-line output, retained
// decompositions, and per-row buckets of the scan renderers, with the
// projection, culling and outlines of single polygons.
#include "kernel/geometry/polygon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernel/geometry/cprims.h"
#include "kernel/geometry/instanceinline.h"
#include "kernel/geometry/polys.h"
#include "kernel/geometry/vislines.h"
#include "kernel/hooks.h"
#include "kernel/render/listinline.h"
#include "kernel/scene.h"

namespace {

int gDepth = 0;
int gDepthLimit = -1;
int gHandled = 0;
// The camera's homogeneous eye vector and the viewing matrix it was found
// for.
double gEye[4] = {0, 0, 0, 1};
double gEyeMatrix[16] = {};

// While the scan buckets take a mesh: the image and region found once for
// it (with the clip-space heights of the region's top and bottom), and the
// vertices already transformed for one of its polygons (a vertex is shared
// by several, and its record lives as long as the mesh).
struct MeshPass {
    bool on;
    bool vertex_rows;  // the scan conversion takes the polygons' rows
    bool triangles;    // and their triangles
    int width, height, region[4];
    float top, bottom;
    uint32_t serial;
};
MeshPass gMeshPass = {false, false, false, 0, 0, {0, 0, 0, 0}, 0.0f, 0.0f, 0};

struct TransformedVertex {
    const LwVertexHeader* vertex;
    uint32_t serial;
    bool inside;       // within every clip plane
    int32_t row;       // the image row it starts a polygon on
    int32_t scan_row;  // its LwVertexRow (with `vertex_rows`)
    int32_t fixed[3];  // its LwFixedVertex (with `triangles`, when inside)
};

// The least and greatest LwVertexRow of the vertices of the polygon the
// mesh pass projected last, when it lies inside the view.
bool gPolygonRowsKnown = false;
int gPolygonRows[2] = {0, 0};
// The same polygon as a triangle, when it is one (with `triangles`).
bool gPolygonTriangleKnown = false;
LwMeshTriangle gPolygonTriangle = {};
constexpr int kTransformedVertices = 4096;
TransformedVertex gTransformed[kTransformedVertices] = {};

// The entry of a vertex, and whether it was transformed by the viewing
// matrix earlier in the same mesh pass; if not, the entry is made the
// vertex's, about to be transformed.
bool AlreadyTransformed(const LwVertexHeader* v, TransformedVertex** slot) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(v);
    TransformedVertex& t =
        gTransformed[((address >> 4) * 2654435761u >> 12) & (kTransformedVertices - 1)];
    *slot = &t;
    if (t.vertex == v && t.serial == gMeshPass.serial) return true;
    t.vertex = v;
    t.serial = gMeshPass.serial;
    return false;
}

// Whether two vertex lists name the same vertices in the same order.
bool SameVertices(const LwLinkList* a, const LwLinkList* b) {
    if (a->count != b->count) return false;
    auto* x = static_cast<const LwVertexInstance*>(a->first);
    auto* y = static_cast<const LwVertexInstance*>(b->first);
    for (; x && y; x = x->next, y = y->next)
        if (x->vertex != y->vertex) return false;
    return !x && !y;
}

// The image row of a clip-space point for a region from row r[2] to r[3]
// whose top and bottom lie at clip heights `top` and `bottom`. Worked in
// doubles as the scan conversion finds a vertex's row: a primitive started
// a row later than its polygons' top would lose the edges above it.
int StartRow(const float* c, float top, float bottom, const int r[4], int height) {
    const double y = c[3] != 0 ? double(c[1]) / c[3] : 0;
    return !(y < top)    ? r[2]
           : y <= bottom ? r[3]
                         : static_cast<int>((1.0 - y) * height / 2.0);  // bottom < y < top
}

void CannotRender(int type, int severity) {
    LwReportInt(kLwMsgGeneral, severity, "cannot render primitive type %d", type);
}

bool IsOutlined(int type) {
    return (type >= 10 && type <= 13) || (type >= 20 && type <= 25) || type == 27 ||
           type == kPrimUser || type == kPrimProcedural;
}

bool IsContainer(int type) {
    return type == kPrimGroup || type == kPrimInstance;
}

LwPolygon* FirstPolygon(LiPrimitive* mesh) {
    return static_cast<LwPolygon*>(static_cast<LwMeshRecord*>(mesh->data)->polygons.first);
}

// The owner's transform when the polygon's geometry is still in the
// owner's own space (a caller-made owner), else null.
const LiTransform* OwnerTransform(const LwPolygon* polygon) {
    const LiPrimitive* owner = polygon->owner;
    if (!owner || owner->origin != kOriginCaller) return nullptr;
    const LiTransform* t = owner->transform;
    return t && t->kind != 0 && !LwIsSharedIdentity(t) ? t : nullptr;
}

void WorldPlane(const LwPolygon* polygon, float plane[4]) {
    if (const LiTransform* t = OwnerTransform(polygon))
        LwTransformColumn4(plane, polygon->plane, t->inverse);
    else
        std::memcpy(plane, polygon->plane, 4 * sizeof(float));
}

// The camera's homogeneous eye vector, negated so that a plane facing the
// eye is negative there: (-E, -1) in perspective, (D, 0) in parallel
// projection.
void EyeVector(double e[4]) {
    float eye[3], target[3], up[3];
    int perspective;
    double angle;
    LiGetCamera(eye, target, up, &perspective, &angle);
    if (perspective) {
        e[0] = -eye[0];
        e[1] = -eye[1];
        e[2] = -eye[2];
        e[3] = -1;
        return;
    }
    double d[3] = {double(target[0]) - eye[0], double(target[1]) - eye[1],
                   double(target[2]) - eye[2]};
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (l < 0.001) {
        d[0] = -1;
        d[1] = d[2] = 0;
    } else {
        for (double& x : d) x /= l;
    }
    e[0] = d[0];
    e[1] = d[1];
    e[2] = d[2];
    e[3] = 0;
}

// The eye vector of the current viewing matrix.
void RefreshEye() {
    if (std::memcmp(gEyeMatrix, gViewingMatrix, sizeof gEyeMatrix) != 0) {
        EyeVector(gEye);
        std::memcpy(gEyeMatrix, gViewingMatrix, sizeof gEyeMatrix);
    }
}

// Image size and the render region clamped to it (x0, x1, y0, y1).
void ImageAndRegion(int* width, int* height, int r[4]) {
    double aspect, scale;
    LiGetImageSize(width, height, &aspect, &scale);
    int q[4];
    LiGetRenderRegion(&q[0], &q[1], &q[2], &q[3]);
    auto clamp = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    r[0] = clamp(std::min(q[0], q[1]), *width - 1);
    r[1] = clamp(std::max(q[0], q[1]), *width - 1);
    r[2] = clamp(std::min(q[2], q[3]), *height - 1);
    r[3] = clamp(std::max(q[2], q[3]), *height - 1);
}

int CurrentPen() {
    int pen;
    LiGetWireframePen(&pen);
    return pen;
}

// Every 100 primitives the driver may stop the pass.
bool CountAndPoll() {
    gHandled++;
    if (gHandled % 100 == 99 && LwPollDisplayDriver()) gRenderInterrupted = 1;
    return gRenderInterrupted != 0;
}

bool BoundInView(LiPrimitive* primitive) {
    float box[6];
    LwGetPrimitiveBound(primitive, box);
    return LwBoxInView(box) != 0;
}

// Expands a group or instance one level into `list` at the next depth.
void ExpandContainer(LiPrimitive* primitive, LwLinkList* list, void (*pass)(LwLinkList*)) {
    gDepth++;
    LwExpandPrimitive(primitive, list);
    pass(list);
    gDepth--;
    LwDeleteKernelPrimitives(list);
}

}  // namespace

void LwSetExpansionDepthLimit(int depth) {
    gDepthLimit = depth < 0 ? -1 : depth;
}

// ---- Polygons on the screen ----

int LwPolygonCulled(LwPolygon* polygon) {
    if (polygon->owner && polygon->owner->twoSided) return 0;
    float plane[4];
    WorldPlane(polygon, plane);
    // A mesh pass checks the eye once for all its polygons.
    if (!gMeshPass.on) RefreshEye();
    const double* e = gEye;
    const double value = plane[0] * e[0] + plane[1] * e[1] + plane[2] * e[2] + plane[3] * e[3];
    return value >= 0 ? 1 : 0;
}

int LwProjectPolygon(LwPolygon* polygon, int* start_row) {
    double product[16];
    const double* m = gViewingMatrix;
    if (const LiTransform* t = OwnerTransform(polygon)) {
        LwMultiplyMatrices(product, t->forward, gViewingMatrix);
        m = product;
    }
    LwFreeList* pool = polygon->format ? polygon->format->pool : nullptr;
    const bool shared = gMeshPass.on && m == gViewingMatrix;
    // In a mesh pass each vertex is also classed and given its row once: a
    // polygon whose vertices all lie inside the view is its own clipped
    // outline, starting on the first of their rows.
    bool inside = shared;
    int first_row = gMeshPass.height;
    int scan_rows[2] = {INT32_MAX, INT32_MIN};
    int corners = 0;
    gPolygonRowsKnown = false;
    gPolygonTriangleKnown = false;
    for (auto* vi = static_cast<LwVertexInstance*>(polygon->vertices.first); vi; vi = vi->next) {
        LwVertexHeader* v = vi->vertex;
        if (shared) {
            TransformedVertex* slot;
            if (!AlreadyTransformed(v, &slot)) {
                LwTransformPointHomogeneous(v->clip, v->P, m);
                slot->inside = LwClipPointInside(v->clip);
                slot->row = StartRow(v->clip, gMeshPass.top, gMeshPass.bottom, gMeshPass.region,
                                     gMeshPass.height);
                if (gMeshPass.vertex_rows) slot->scan_row = LwVertexRow(v->clip);
                if (gMeshPass.triangles && slot->inside) LwFixedVertex(v->clip, slot->fixed);
            }
            inside = inside && slot->inside;
            if (gMeshPass.triangles && corners < 3) {
                gPolygonTriangle.vertex[corners] = v;
                std::memcpy(gPolygonTriangle.fixed[corners], slot->fixed, sizeof slot->fixed);
            }
            ++corners;
            if (slot->row < first_row) first_row = slot->row;
            if (slot->scan_row < scan_rows[0]) scan_rows[0] = slot->scan_row;
            if (slot->scan_row > scan_rows[1]) scan_rows[1] = slot->scan_row;
        } else {
            LwTransformPointHomogeneous(v->clip, v->P, m);
        }
    }
    if (inside && gMeshPass.vertex_rows) {
        gPolygonRowsKnown = true;
        gPolygonRows[0] = scan_rows[0];
        gPolygonRows[1] = scan_rows[1];
        gPolygonTriangleKnown = gMeshPass.triangles && corners == 3;
    }
    // The outline the last pass left holds these very vertices: it stays.
    if (inside && SameVertices(&polygon->clipVertices, &polygon->vertices)) {
        if (start_row && LwPrimitiveStartBucket(0)) *start_row = first_row;
        return 1;
    }
    LwFreeVertexInstances(&polygon->clipVertices, pool);
    for (auto* vi = static_cast<LwVertexInstance*>(polygon->vertices.first); vi; vi = vi->next) {
        LwVertexHeader* v = vi->vertex;
        LwVertexInstance* instance = LwNewInstanceOfInline(v);
        if (!instance) {
            LwFreeVertexInstances(&polygon->clipVertices, pool);
            return 0;
        }
        v->useCount++;
        LwLinkListAppendInline(&polygon->clipVertices, instance);
    }
    if (!inside) LwClipPolygon(polygon);
    if (polygon->clipVertices.count == 0) return 0;
    if (start_row && LwPrimitiveStartBucket(0)) {
        if (inside) {
            *start_row = first_row;
            return 1;
        }
        int width, height, r[4];
        float top, bottom;
        if (gMeshPass.on) {
            width = gMeshPass.width;
            height = gMeshPass.height;
            std::memcpy(r, gMeshPass.region, sizeof r);
            top = gMeshPass.top;
            bottom = gMeshPass.bottom;
        } else {
            ImageAndRegion(&width, &height, r);
            top = 1 - 2.0f * r[2] / height;
            bottom = 1 - 2.0f * (r[3] + 1) / height;
        }
        int row = height;
        for (auto* vi = static_cast<LwVertexInstance*>(polygon->clipVertices.first); vi;
             vi = vi->next) {
            const int here = StartRow(vi->vertex->clip, top, bottom, r, height);
            if (here < row) row = here;
        }
        *start_row = row;
    }
    return 1;
}

int LwPreparePolygon(LwPolygon* polygon, int* start_row) {
    if (polygon->vertices.count == 0 || LwPolygonCulled(polygon)) {
        LwFreeVertexInstances(&polygon->clipVertices,
                              polygon->format ? polygon->format->pool : nullptr);
        return 0;
    }
    return LwProjectPolygon(polygon, start_row);
}

void LwDrawPolygonOutline(LwPolygon* polygon) {
    if (OwnerTransform(polygon)) {
        LwDrawTransformedOutline(polygon);
        return;
    }
    auto* last = static_cast<LwVertexInstance*>(polygon->vertices.last);
    if (!last) return;
    LwPenMove(last->vertex->P);
    for (auto* vi = static_cast<LwVertexInstance*>(polygon->vertices.first); vi; vi = vi->next)
        LwPenDraw(vi->vertex->P);
}

void LwDrawTransformedOutline(LwPolygon* polygon) {
    LwFreeVertexInstances(&polygon->clipVertices, polygon->format ? polygon->format->pool : nullptr);
    if (!LwProjectPolygon(polygon, nullptr)) return;
    int width, height;
    double aspect, scale;
    LiGetImageSize(&width, &height, &aspect, &scale);
    auto point = [&](const float c[4]) {
        const float f = c[3] != 0 ? 1 / c[3] : 0;
        const float x = (c[0] * f + 1) * gImageHalfWidth;
        const float y = (1 - c[1] * f) * gImageHalfHeight;
        const int column = !(x >= 0) ? 0 : x > width - 1 ? width - 1 : static_cast<int>(x);  // 0 .. width - 1
        const int row = !(y >= 0) ? 0 : y > height - 1 ? height - 1 : static_cast<int>(y);  // 0 .. height - 1
        LwAddDisplayPolylinePoint(column, row);
    };
    LwBeginDisplayPolyline(polygon->clipVertices.count + 1, CurrentPen());
    point(static_cast<LwVertexInstance*>(polygon->clipVertices.last)->vertex->clip);
    for (auto* vi = static_cast<LwVertexInstance*>(polygon->clipVertices.first); vi; vi = vi->next)
        point(vi->vertex->clip);
    LwEndDisplayPolyline();
}

void LwHiddenLinePolygon(LwPolygon* polygon) {
    float plane[4];
    WorldPlane(polygon, plane);
    LwBeginVisiblePolygon(plane);
    for (auto* vi = static_cast<LwVertexInstance*>(polygon->clipVertices.first); vi; vi = vi->next)
        LwAddVisibleVertex(vi->vertex->clip);
}

int LwBoxInView(const float box[6]) {
    float corners[8][4];
    for (int i = 0; i < 8; ++i) {
        const float p[3] = {box[(i & 1) ? 3 : 0], box[(i & 2) ? 4 : 1], box[(i & 4) ? 5 : 2]};
        LwTransformPointHomogeneous(corners[i], p, gViewingMatrix);
    }
    return LwClipClass(8, corners) == 1 ? 0 : 1;
}

// ---- Wire frame ----

void LwRenderWireFrame(LwLinkList* list) {
    gDepth = 0;
    gHandled = 0;
    LwStartVectorChecks();
    LwWireFramePass(list);
}

void LwWireFramePass(LwLinkList* list) {
    for (auto* p = static_cast<LiPrimitive*>(list->first); p && !gRenderInterrupted; p = p->next) {
        const int type = p->type;
        if (type == kPrimPolygon) {
            LwDrawPolygonOutline(static_cast<LwPolygon*>(p->data));
        } else if (type == kPrimPolygonMesh) {
            for (LwPolygon* q = FirstPolygon(p); q && !gRenderInterrupted; q = q->next)
                LwDrawPolygonOutline(q);
        } else if (IsOutlined(type)) {
            if (!BoundInView(p)) continue;
            LwLinkList temporary;
            LwLinkListClear(&temporary);
            LwOutlinePrimitive(p, 0, &temporary);
            LwWireFramePass(&temporary);
            LwDeleteKernelPrimitives(&temporary);
        } else if (IsContainer(type)) {
            if (!BoundInView(p)) continue;
            LwLinkList temporary;
            LwLinkListClear(&temporary);
            if (gDepthLimit >= 0 && gDepth >= gDepthLimit) {
                LwOutlinePrimitive(p, 0, &temporary);
                LwWireFramePass(&temporary);
                LwDeleteKernelPrimitives(&temporary);
            } else {
                ExpandContainer(p, &temporary, LwWireFramePass);
            }
        } else {
            CannotRender(type, kLwError);
        }
    }
}

// ---- Hidden lines ----

void LwRenderHiddenLine(LwLinkList* list) {
    gDepth = 0;
    gHandled = 0;
    LwInitVisibleLines();
    if (LwPollDisplayDriver()) gRenderInterrupted = 1;
    if (!gRenderInterrupted) LwHiddenLinePass(list);
    if (!gRenderInterrupted && LwPollDisplayDriver()) gRenderInterrupted = 1;
    if (gRenderInterrupted) {
        LwEndVisiblePrimitive();
        LwFreeVisibleLines();
        return;
    }
    LwFinishVisibleLines();
}

void LwHiddenLinePass(LwLinkList* list) {
    for (auto* p = static_cast<LiPrimitive*>(list->first); p && !gRenderInterrupted; p = p->next) {
        const int type = p->type;
        if (type == kPrimPolygon) {
            auto* polygon = static_cast<LwPolygon*>(p->data);
            int row;
            if (LwPreparePolygon(polygon, &row)) LwHiddenLinePolygon(polygon);
            LwClearClipCache();
            LwEndVisiblePrimitive();
        } else if (type == kPrimPolygonMesh) {
            for (LwPolygon* q = FirstPolygon(p); q; q = q->next) {
                int row;
                if (LwPreparePolygon(q, &row)) LwHiddenLinePolygon(q);
            }
            LwClearClipCache();
            LwEndVisiblePrimitive();
        } else if (IsOutlined(type) || IsContainer(type)) {
            if (BoundInView(p)) {
                LwLinkList temporary;
                LwLinkListClear(&temporary);
                if (IsContainer(type) && !(gDepthLimit >= 0 && gDepth >= gDepthLimit)) {
                    ExpandContainer(p, &temporary, LwHiddenLinePass);
                } else {
                    LwOutlinePrimitive(p, 1, &temporary);
                    LwHiddenLinePass(&temporary);
                    LwDeleteKernelPrimitives(&temporary);
                }
            }
        } else {
            CannotRender(type, kLwError);
        }
        if (CountAndPoll()) return;
    }
}

// ---- Retained ----

void LwRenderRetained(LwLinkList* list) {
    gHandled = 0;
    if (LwPollDisplayDriver()) {
        gRenderInterrupted = 1;
        return;
    }
    LwRetainedPass(list);
    if (LwPollDisplayDriver()) gRenderInterrupted = 1;
}

void LwRetainedPass(LwLinkList* list) {
    for (auto* p = static_cast<LiPrimitive*>(list->first); p && !gRenderInterrupted; p = p->next) {
        const int type = p->type;
        if ((type >= 10 && type <= 13) || (type >= 20 && type <= 25) || type == 27) {
            const LiState* state = p->state;
            const LiTextureSpace* space = p->textureSpace;
            const bool parameters =
                (state && state->needs_uv) || (space && space->needs_uv);
            const bool derivatives = (state && state->needs_uv_derivatives) ||
                                     (space && space->needs_uv_derivatives);
            LwSetDecompositionData(1, parameters, derivatives);
            LwExpandPrimitive(p, nullptr);
            if (gRenderInterrupted) return;
            if (BoundInView(p)) LwOutlinePrimitive(p, 0, nullptr);
            if (gRenderInterrupted) return;
        } else if (IsContainer(type)) {
            LwLinkList temporary;
            LwLinkListClear(&temporary);
            LwExpandPrimitive(p, &temporary);
            LwRetainedPass(&temporary);
            LwDeleteKernelPrimitives(&temporary);
            if (gRenderInterrupted) return;
        } else if (type <= 3 || type == kPrimUser || type == kPrimProcedural) {
        } else {
            CannotRender(type, kLwError);
        }
        if (CountAndPoll()) return;
    }
}

// ---- Scanline buckets ----

void LwBucketPrimitives(LwLinkList* list) {
    int width, height, r[4];
    ImageAndRegion(&width, &height, r);
    while (auto* p = static_cast<LiPrimitive*>(LwLinkListPop(list))) {
        const int type = p->type;
        bool visible = false;
        int first_row = 0;
        if (type == kPrimPolygon || type == kPrimPolygonMesh) {
            if (p->origin == kOriginCaller && !LwPrimitiveHasIdentityTransform(p)) {
                LiPrimitive* copy = type == kPrimPolygon ? LwTransformedPolygonCopy(p)
                                                         : LwTransformedPolygonMeshCopy(p);
                if (!copy) continue;
                p = copy;
            }
            first_row = height;
            if (type == kPrimPolygon) {
                visible = LwPreparePolygon(static_cast<LwPolygon*>(p->data), &first_row) != 0;
            } else {
                RefreshEye();
                gMeshPass.on = true;
                gMeshPass.width = width;
                gMeshPass.height = height;
                std::memcpy(gMeshPass.region, r, sizeof r);
                gMeshPass.top = 1 - 2.0f * r[2] / height;
                gMeshPass.bottom = 1 - 2.0f * (r[3] + 1) / height;
                // Serial 0 marks an empty entry; on wrapping the table starts afresh.
                if (++gMeshPass.serial == 0) {
                    std::memset(static_cast<void*>(gTransformed), 0, sizeof gTransformed);
                    gMeshPass.serial = 1;
                }
                auto* mesh = static_cast<LwMeshRecord*>(p->data);
                const int rows = LwBeginMeshRows(mesh);
                gMeshPass.vertex_rows = (rows & kLwMeshRows) != 0;
                gMeshPass.triangles = gMeshPass.vertex_rows && (rows & kLwMeshTriangles) != 0;
                for (LwPolygon* q = FirstPolygon(p); q; q = q->next) {
                    int row = height;
                    if (LwPreparePolygon(q, &row)) {
                        visible = true;
                        if (row < first_row) first_row = row;
                        LwNoteMeshPolygonRows(q, gPolygonRowsKnown ? gPolygonRows : nullptr,
                                              gPolygonTriangleKnown ? &gPolygonTriangle : nullptr);
                    }
                }
                LwEndMeshRows(mesh);
                gMeshPass.on = gMeshPass.vertex_rows = gMeshPass.triangles = false;
            }
            LwClearClipCache();
        } else if ((type >= 10 && type <= 13) || (type >= 20 && type <= 25) || type == 27 ||
                   (type >= kPrimGroup && type <= kPrimProcedural)) {
            int x0, x1, y0, y1;
            LwScreenBound(p, &x0, &x1, &y0, &y1);
            first_row = y0;
            visible = y0 <= r[3] && y1 >= 0 && x0 - r[0] < r[1] - r[0] + 1 && x1 >= 0;
        } else {
            CannotRender(type, kLwNotice);
            if (p->origin != kOriginCaller) LiDeletePrimitive(p);
            continue;
        }
        int row = first_row - r[2];
        if (row < 0) row = 0;
        if (visible) LwPreparePrimitiveShading(p);
        LwLinkList* bucket = visible ? LwPrimitiveStartBucket(row) : nullptr;
        if (!bucket) {
            if (p->origin != kOriginCaller) LiDeletePrimitive(p);
            continue;
        }
        LwLinkListAppend(bucket, p);
    }
}
