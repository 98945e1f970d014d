// Clipping in homogeneous clip space against the six planes of the view
// volume (the side planes follow the render region): point classes,
// polygons by Sutherland-Hodgman with the vertices made on an edge shared
// between polygons through a cache (so a clipped mesh stays watertight),
// and the clipped pen lines of the vector modes.
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "kernel/geometry/instanceinline.h"
#include "kernel/geometry/polys.h"
#include "kernel/geometry/ptplate.h"
#include "kernel/hooks.h"
#include "kernel/render/freelisttake.h"
#include "kernel/render/listinline.h"
#include "kernel/render/scan.h"

LwFreeList* gLwClippedEdgeRecords = nullptr;

namespace {

// Side limits of planes 1-4 (x right, x left, y top, y bottom); the plain
// planes use 1 and -1, which give the same distances as w - x and w + x.
float gLimit[4] = {1.0f, -1.0f, 1.0f, -1.0f};

// A node of the clipped-vertex cache: an 8-way tree keyed by the edge's two
// vertex records (lower address first) and the plane, the child taken by
// three bits of the key's hash a level (records come in address order, so a
// tree ordered by the addresses themselves would grow into long chains).
struct ClippedEdge {
    ClippedEdge* child[8];
    LwVertexHeader* lower;
    LwVertexHeader* higher;
    int32_t plane;
    LwVertexTemplate* format;
    LwVertexHeader* vertex;
};

ClippedEdge* gCacheRoot = nullptr;

float gPen[4] = {0.0f, 0.0f, 0.0f, 1.0f};

inline float Distance(int plane, const float p[4]) {
    switch (plane) {
    case 0: return gLimit[0] * p[3] - p[0];
    case 1: return p[0] - gLimit[1] * p[3];
    case 2: return gLimit[2] * p[3] - p[1];
    case 3: return p[1] - gLimit[3] * p[3];
    case 4: return p[3] - p[2];
    default: return p[2];
    }
}

// Whether a point lies inside all six planes, the six distances taken
// together.
inline bool PointInside(const float* c) {
#if defined(__SSE__)
    // The four side distances in one go: limit * w - x (and - y) for the
    // right and top planes; for the left and bottom ones the same difference
    // is the distance negated, exactly, so its sign is tested the other way.
    const __m128 limits = _mm_loadu_ps(gLimit);
    const __m128 zero = _mm_setzero_ps();
    const __m128 p = _mm_loadu_ps(c);
    const __m128 w = _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 xxyy = _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 0, 0));
    const __m128 d = _mm_sub_ps(_mm_mul_ps(limits, w), xxyy);
    const int sides = (_mm_movemask_ps(_mm_cmpgt_ps(d, zero)) & 5) | (_mm_movemask_ps(_mm_cmplt_ps(d, zero)) & 10);
    return (sides == 15) & (Distance(4, c) > 0.0f) & (Distance(5, c) > 0.0f);
#else
    return (Distance(0, c) > 0.0f) & (Distance(1, c) > 0.0f) & (Distance(2, c) > 0.0f) &
           (Distance(3, c) > 0.0f) & (Distance(4, c) > 0.0f) & (Distance(5, c) > 0.0f);
#endif
}

ClippedEdge* NewNode(LwVertexHeader* lower, LwVertexHeader* higher, int plane) {
    if (!gLwClippedEdgeRecords)
        gLwClippedEdgeRecords = LwNewFreeList("clipped_edge", sizeof(ClippedEdge));
    auto* node = static_cast<ClippedEdge*>(LwFreeListTake(gLwClippedEdgeRecords));
    if (!node) return nullptr;
    for (ClippedEdge*& c : node->child) c = nullptr;
    node->lower = lower;
    node->higher = higher;
    node->plane = plane;
    node->format = nullptr;
    node->vertex = nullptr;
    return node;
}

// The cache node of an edge and plane, made when missing; null without memory.
ClippedEdge* FindClippedEdge(LwVertexHeader* lower, LwVertexHeader* higher, int plane) {
    uint64_t bits = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(lower)) * 0x9E3779B97F4A7C15ull) ^
                    (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(higher)) * 0xC2B2AE3D27D4EB4Full) ^
                    (static_cast<uint64_t>(plane + 1) * 0x165667B19E3779F9ull);
    bits ^= bits >> 32;
    ClippedEdge** slot = &gCacheRoot;
    while (ClippedEdge* node = *slot) {
        if (node->lower == lower && node->higher == higher && node->plane == plane) return node;
        slot = &node->child[bits & 7];
        bits >>= 3;
    }
    *slot = NewNode(lower, higher, plane);
    return *slot;
}

void FreeClipCache(ClippedEdge* node) {
    if (!node) return;
    for (ClippedEdge* c : node->child) FreeClipCache(c);
    if (node->vertex && node->vertex->useCount <= 0 && node->format)
        LwFreeListGiveBack(node->format->pool, node->vertex);
    LwFreeListGiveBack(gLwClippedEdgeRecords, node);
}

// Interpolates one vertex record between two of the same format.
void Interpolate(LwVertexHeader* out, const LwVertexHeader* a, const LwVertexHeader* b, float s,
                 const LwVertexTemplate* format) {
    const float r = 1.0f - s;
    for (int i = 0; i < 3; ++i) out->P[i] = r * a->P[i] + s * b->P[i];
    for (int i = 0; i < 4; ++i) out->clip[i] = r * a->clip[i] + s * b->clip[i];
    for (int k = 0; k < format->entryCount; ++k) {
        const LwTemplateEntry& entry = format->entries[k];
        const LwVertexVariable* v = entry.declaration;
        float* o = LwVertexFloats(out, entry.offset);
        const float* pa = LwVertexFloats(const_cast<LwVertexHeader*>(a), entry.offset);
        const float* pb = LwVertexFloats(const_cast<LwVertexHeader*>(b), entry.offset);
        switch (v->type) {
        case 0:
            for (int i = 0; i < v->count; ++i) o[i] = r * pa[i] + s * pb[i];
            break;
        case 1:
        case 3:
            for (int i = 0; i < 3 * v->count; ++i) o[i] = r * pa[i] + s * pb[i];
            break;
        case 2:
            // Normals and surface derivatives stay of unit length.
            for (int n = 0; n < v->count; ++n) {
                float* q = o + 3 * n;
                for (int i = 0; i < 3; ++i) q[i] = r * pa[3 * n + i] + s * pb[3 * n + i];
                const double length =
                    std::sqrt(double(q[0]) * q[0] + double(q[1]) * q[1] + double(q[2]) * q[2]);
                if (length > 0.0)
                    for (int i = 0; i < 3; ++i) q[i] = static_cast<float>(q[i] / length);
            }
            break;
        default:
            LwReport(kLwMsgGeneral, kLwError,
                     "invalid token type encountered during vertex interpolation");
            break;
        }
    }
}

}  // namespace

// ---- Planes ----

float LwClipDistance(int plane, const float point[4]) {
    return Distance(plane, point);
}

void LwResetClipPlanes() {
    gLimit[0] = 1.0f;
    gLimit[1] = -1.0f;
    gLimit[2] = 1.0f;
    gLimit[3] = -1.0f;
}

void LwSetClipRegion(float xmin, float xmax, float ymax, float ymin) {
    // Limits within 0.001 of the image border keep the plain planes.
    gLimit[0] = xmax <= 0.999f ? xmax : 1.0f;
    gLimit[1] = xmin >= -0.999f ? xmin : -1.0f;
    gLimit[2] = ymax <= 0.999f ? ymax : 1.0f;
    gLimit[3] = ymin >= -0.999f ? ymin : -1.0f;
}

bool LwClipPointInside(const float point[4]) {
    return PointInside(point);
}

bool LwClipInside(const float p[4], float margin) {
    return gLimit[0] * p[3] - p[0] > margin && p[0] - gLimit[1] * p[3] > margin &&
           gLimit[2] * p[3] - p[1] > margin && p[1] - gLimit[3] * p[3] > margin &&
           p[3] - p[2] > margin && p[2] > margin;
}

int LwClipClass(int count, const float (*points)[4]) {
    // One bit per plane a point is outside of: a plane every point is
    // outside of leaves a bit in `all`; no bit in `any`, every point inside.
    // A distance that is not a number is not inside: such a point is never
    // passed on as needing no clipping.
    unsigned all = 0x3F, any = 0;
    for (int i = 0; i < count; ++i) {
        const float* p = points[i];
        const unsigned outside = (!(gLimit[0] * p[3] - p[0] > 0.0f) ? 1u : 0u) |
                                 (!(p[0] - gLimit[1] * p[3] > 0.0f) ? 2u : 0u) |
                                 (!(gLimit[2] * p[3] - p[1] > 0.0f) ? 4u : 0u) |
                                 (!(p[1] - gLimit[3] * p[3] > 0.0f) ? 8u : 0u) |
                                 (!(p[3] - p[2] > 0.0f) ? 16u : 0u) | (!(p[2] > 0.0f) ? 32u : 0u);
        all &= outside;
        any |= outside;
    }
    if (all) return 1;
    return any ? 2 : 0;
}

// ---- Polygons ----

LwVertexInstance* LwClipVertex(int plane, LwVertexHeader* prev, LwVertexHeader* cur, float d_prev,
                               float d_cur, LwVertexTemplate* format) {
    LwVertexHeader* lower = prev < cur ? prev : cur;
    LwVertexHeader* higher = prev < cur ? cur : prev;
    ClippedEdge* node = FindClippedEdge(lower, higher, plane);
    if (!node) return nullptr;
    if (!node->vertex) {
        if (!format) return nullptr;
        auto* vertex = static_cast<LwVertexHeader*>(LwFreeListTake(format->pool));
        if (!vertex) return nullptr;
        vertex->useCount = 0;
        Interpolate(vertex, prev, cur, d_prev / (d_prev - d_cur), format);
        node->vertex = vertex;
        node->format = format;
    }
    LwVertexInstance* instance = LwNewInstanceOfInline(node->vertex);
    if (!instance) return nullptr;
    node->vertex->useCount++;
    return instance;
}

namespace {

// One pass of the polygon's outline against one plane, the plane fixed so
// that its distance is not chosen again per vertex.
template <int Plane>
void ClipAgainstPlane(LwLinkList* list, LwVertexTemplate* format, int* result, bool* failed) {
    LwLinkList out;
    LwLinkListClear(&out);
    LwVertexHeader* prev = static_cast<LwVertexInstance*>(list->last)->vertex;
    float dp = Distance(Plane, prev->clip);
    // A vertex found outside is let go once the edge after it is done.
    LwVertexHeader* released = nullptr;
    while (auto* node = static_cast<LwVertexInstance*>(LwLinkListPopInline(list))) {
        LwVertexHeader* cur = node->vertex;
        const float dc = Distance(Plane, cur->clip);
        if ((dp > 0.0f) != (dc > 0.0f)) {
            if (LwVertexInstance* made = LwClipVertex(Plane, prev, cur, dp, dc, format))
                LwLinkListAppendInline(&out, made);
            else
                *failed = true;
        }
        if (released) {
            released->useCount--;
            released = nullptr;
        }
        if (dc > 0.0f) {
            LwLinkListAppendInline(&out, node);
        } else {
            *result = 1;
            LwFreeInstanceRecord(node);
            released = cur;
        }
        prev = cur;
        dp = dc;
    }
    if (released) released->useCount--;
    *list = out;
}

}  // namespace

int LwClipPolygon(LwPolygon* polygon) {
    LwLinkList* list = &polygon->clipVertices;
    if (list->count == 0) {
        LwReport(kLwMsgGeneral, kLwError, "encountered empty vertex list during polygon clipping");
        return 1;
    }
    // Most polygons lie wholly inside: one pass over the points decides.
    bool inside = true;
    for (auto* vi = static_cast<LwVertexInstance*>(list->first); vi && inside; vi = vi->next)
        inside = PointInside(vi->vertex->clip);
    if (inside) return 0;

    LwVertexTemplate* format = polygon->format;
    int result = 0;
    bool failed = false;
    for (int plane = 0; plane < 6 && list->count > 0; ++plane) {
        switch (plane) {
        case 0: ClipAgainstPlane<0>(list, format, &result, &failed); break;
        case 1: ClipAgainstPlane<1>(list, format, &result, &failed); break;
        case 2: ClipAgainstPlane<2>(list, format, &result, &failed); break;
        case 3: ClipAgainstPlane<3>(list, format, &result, &failed); break;
        case 4: ClipAgainstPlane<4>(list, format, &result, &failed); break;
        default: ClipAgainstPlane<5>(list, format, &result, &failed); break;
        }
    }
    if (failed) {
        // Without memory for a new vertex the outline is not closed: drop it.
        LwFreeVertexInstances(list, format ? format->pool : nullptr);
        LwScanMemoryFailure();
    }
    return result;
}

void LwStartClipping() {
    if (!gLwClippedEdgeRecords)
        gLwClippedEdgeRecords = LwNewFreeList("clipped_edge", sizeof(ClippedEdge));
    LwClearClipCache();
}

void LwClearClipCache() {
    FreeClipCache(gCacheRoot);
    gCacheRoot = nullptr;
}

// After the free lists are destroyed: the cache's records went with them.
void LwForgetClipCache() {
    gCacheRoot = nullptr;
    gLwClippedEdgeRecords = nullptr;
}

// ---- Pen lines ----

void LwPenMove(const float point[3]) {
    LwTransformPointHomogeneous(gPen, point, gViewingMatrix);
}

void LwPenDraw(const float point[3]) {
    LwCheckVectorInterrupt();
    float a[4], b[4];
    std::memcpy(a, gPen, sizeof a);
    LwTransformPointHomogeneous(b, point, gViewingMatrix);
    std::memcpy(gPen, b, sizeof gPen);
    for (int plane = 0; plane < 6; ++plane) {
        const float da = Distance(plane, a), db = Distance(plane, b);
        const bool a_out = !(da > 0.0f), b_out = !(db > 0.0f);
        if (a_out && b_out) return;
        if (a_out) {
            const float s = da / (da - db);
            for (int i = 0; i < 4; ++i) a[i] += (b[i] - a[i]) * s;
        } else if (b_out) {
            const float s = db / (db - da);
            for (int i = 0; i < 4; ++i) b[i] += (a[i] - b[i]) * s;
        }
    }
    LwDriverDrawLine3D(a, b, 2);
}
