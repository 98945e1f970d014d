// Render services the kernel's modules call, in their least form until their
// modules land. Every section names the module that replaces it; a section goes
// once its module is in.
#include <cmath>
#include <cstring>

#include "kernel/geometry/curves2d.h"
#include "kernel/geometry/curvloop.h"
#include "kernel/geometry/polys.h"
#include "kernel/hooks.h"
#include "kernel/render/imagetex.h"
#include "kernel/render/lighting.h"
#include "kernel/scene.h"
#include "kernel/shading.h"

// ---- Lighting module: smooth step, spline lookups, mirror direction, in
// their least form until the lighting module lands ----

double LwSmoothStep(double low, double high, double x) {
    if (x <= low) return 0.0;
    if (x >= high) return 1.0;
    double t = (x - low) / (high - low);
    if (t <= 0.5) return 2.0 * t * t;
    return 1.0 - 2.0 * (1.0 - t) * (1.0 - t);
}

namespace {

// The Hermite segment from k1 to k2 with tangents k2 - k0 and k3 - k1.
inline float SplineSegment(float k0, float k1, float k2, float k3, float f) {
    return k1 + f * (k2 - k0) + f * f * (2.0f * k0 - 2.0f * k1 + k2 - k3) +
           f * f * f * (k1 - k2 - k0 + k3);
}

// The segment and the fraction inside it; false outside [0, 1].
bool SplineSpan(double x, int count, int* segment, float* f) {
    if (count <= 3 || !(x >= 0.0 && x <= 1.0)) return false;
    double b = x * (count - 3);
    int i = static_cast<int>(b);
    *segment = i;
    *f = static_cast<float>(b - i);
    return true;
}

}  // namespace

int LwSplineLookup(float* out, double x, int count, const float* knots) {
    int i;
    float f;
    if (!SplineSpan(x, count, &i, &f)) return 0;
    // At x = 1 the value is the last inner knot; the segment would read past the end.
    if (i >= count - 3) {
        *out = knots[count - 2];
        return 1;
    }
    *out = SplineSegment(knots[i], knots[i + 1], knots[i + 2], knots[i + 3], f);
    return 1;
}

int LwColourSplineLookup(float out[3], double x, int count, const float (*knots)[3]) {
    int i;
    float f;
    if (!SplineSpan(x, count, &i, &f)) return 0;
    if (i >= count - 3) {
        for (int c = 0; c < 3; c++) out[c] = knots[count - 2][c];
        return 1;
    }
    for (int c = 0; c < 3; c++)
        out[c] = SplineSegment(knots[i][c], knots[i + 1][c], knots[i + 2][c], knots[i + 3][c], f);
    return 1;
}

void LwReflect(float out[3], const float incident[3], const float normal[3]) {
    float d = incident[0] * normal[0] + incident[1] * normal[1] + incident[2] * normal[2];
    for (int i = 0; i < 3; i++) out[i] = incident[i] - 2.0f * d * normal[i];
}

// ---- Image textures, in their least form until image textures land: the
// image is kept as given and both lookups read its nearest texel ----

struct LiTexture {
    int32_t width;
    int32_t height;
    int32_t bytes_per_pixel;
    unsigned char* image;  // rows of width pixels, top row first
};

LiTexture* LiCreateImageTexture(const void* source, int bytes_per_pixel, int width, int height,
                                LiPixelReader reader) {
    if (width <= 0 || height <= 0 || (bytes_per_pixel != 1 && bytes_per_pixel != 3) ||
        (!source && !reader)) {
        LwReport(kLwMsgTextureMemory, kLwFatal, "Cannot allocate texture map memory");
        return nullptr;
    }
    long row = static_cast<long>(width) * bytes_per_pixel;
    long bytes = row * height;
    auto* texture = static_cast<LiTexture*>(LwAllocateRenderMemory(sizeof(LiTexture)));
    auto* image = static_cast<unsigned char*>(LwAllocateRenderMemory(bytes));
    if (!texture || !image) {
        LwFreeRenderMemory(texture);
        LwFreeRenderMemory(image);
        LwReport(kLwMsgTextureMemory, kLwFatal, "Cannot allocate texture map memory");
        return nullptr;
    }
    texture->width = width;
    texture->height = height;
    texture->bytes_per_pixel = bytes_per_pixel;
    texture->image = image;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            unsigned char* pixel = image + y * row + x * bytes_per_pixel;
            if (reader)
                reader(pixel, source, x, y);
            else
                std::memcpy(
                    pixel,
                    static_cast<const unsigned char*>(source) + y * row + x * bytes_per_pixel,
                    bytes_per_pixel);
        }
    return texture;
}

void LiDeleteImageTexture(LiTexture* texture) {
    if (!texture) return;
    LwFreeRenderMemory(texture->image);
    LwFreeRenderMemory(texture);
}

namespace {

// A texture coordinate folded into [0, 1), then to a texel index.
int TexelIndex(float q, int extent) {
    float f = q - std::floor(q);
    if (!(f < 1.0f)) f = 0.0f;  // exactly 1 (or not finite) folds to 0
    int i = static_cast<int>(f * extent);
    return i < extent ? i : extent - 1;
}

}  // namespace

void LwTextureSample(float* out, int channels, LiTexture* texture) {
    if (!texture) {
        for (int c = 0; c < channels; c++) out[c] = 0.0f;
        return;
    }
    int column = TexelIndex(gShadingSample.s, texture->width);
    int row = TexelIndex(gShadingSample.t, texture->height);
    const unsigned char* pixel =
        texture->image +
        (static_cast<long>(row) * texture->width + column) * texture->bytes_per_pixel;
    if (channels == 1) {
        out[0] = pixel[0] / 255.0f;
        return;
    }
    for (int c = 0; c < 3; c++) out[c] = pixel[texture->bytes_per_pixel == 1 ? 0 : c] / 255.0f;
}

void LwTextureSampleFiltered(float* out, int channels, LiTexture* texture) {
    LwTextureSample(out, channels, texture);
}

// ===========================================================================
// Render environment (kernel/render/environ), in its least form until the
// environment lands: camera, clipping distances, image size, render region
// and wire-frame pen, with the viewing matrices kept current on every set.
// ===========================================================================

namespace {

struct Environment {
    float eye[3] = {1, 0, 0};
    float target[3] = {0, 0, 0};
    float up[3] = {0, 0, 1};
    int perspective = 1;
    double angle = 90.0;
    double hither = 1.0, yon = 1000.0;
    int width = 768, height = 576;
    double pixelAspect = 1.0, scale = 1.0;
    int region[4] = {0, 767, 0, 575};  // requested x0, x1, y0, y1
    int pen = 8;
};

Environment gEnvironment;

void ComputeViewing() {
    Environment& e = gEnvironment;
    float target[3], up[3];
    double d[3] = {double(e.target[0]) - e.eye[0], double(e.target[1]) - e.eye[1],
                   double(e.target[2]) - e.eye[2]};
    double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length < 0.001) {
        d[0] = -1;
        d[1] = d[2] = 0;
        target[0] = e.eye[0] - 1;
        target[1] = e.eye[1];
        target[2] = e.eye[2];
    } else {
        for (double& x : d) x /= length;
        std::memcpy(target, e.target, sizeof target);
    }
    std::memcpy(up, e.up, sizeof up);
    const double c[3] = {up[1] * d[2] - up[2] * d[1], up[2] * d[0] - up[0] * d[2],
                         up[0] * d[1] - up[1] * d[0]};
    if (std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) < 0.001) {
        const bool along_z = std::fabs(d[0]) < 0.001 && std::fabs(d[1]) < 0.001;
        up[0] = 0;
        up[1] = along_z ? 1.0f : 0.0f;
        up[2] = along_z ? 0.0f : 1.0f;
    }
    double angle = e.angle < 0.001 ? 0.001 : e.angle;
    double hither = e.hither;
    if (e.perspective) {
        if (angle > 179) angle = 179;
        angle *= 0.017453292519943295;
        if (hither < 0.001) hither = e.yon * 0.001;
        if (e.yon <= 0.001) hither = 1.0;
    }
    const double aspect = double(e.width) / e.height * e.pixelAspect;
    double to_eye[16], from_eye[16];
    LwSetViewingMatrices(to_eye, from_eye, gViewingMatrix, gInverseViewingMatrix,
                         e.perspective ? 0 : 1, e.eye, target, up, angle, 1.0 / aspect, hither,
                         e.yon);
    gImageHalfWidth = 0.5f * static_cast<float>(e.width);
    gImageHalfHeight = 0.5f * static_cast<float>(e.height);
}

}  // namespace

void LiSetCamera(const float eye[3], const float target[3], const float up[3], int perspective,
                 double angle) {
    Environment& e = gEnvironment;
    std::memcpy(e.eye, eye, sizeof e.eye);
    std::memcpy(e.target, target, sizeof e.target);
    std::memcpy(e.up, up, sizeof e.up);
    e.perspective = perspective ? 1 : 0;
    e.angle = angle;
    ComputeViewing();
}

void LiGetCamera(float eye[3], float target[3], float up[3], int* perspective, double* angle) {
    const Environment& e = gEnvironment;
    std::memcpy(eye, e.eye, sizeof e.eye);
    std::memcpy(target, e.target, sizeof e.target);
    std::memcpy(up, e.up, sizeof e.up);
    *perspective = e.perspective;
    *angle = e.angle;
}

void LiSetHitherYon(double hither, double yon) {
    gEnvironment.hither = hither;
    gEnvironment.yon = yon;
    ComputeViewing();
}

void LiGetHitherYon(double* hither, double* yon) {
    *hither = gEnvironment.hither;
    *yon = gEnvironment.yon;
}

void LiSetImageSize(int width, int height, double pixel_aspect, double scale) {
    if (width < 1 || height < 1) return;
    Environment& e = gEnvironment;
    e.width = width;
    e.height = height;
    e.pixelAspect = pixel_aspect;
    e.scale = scale;
    e.region[0] = 0;
    e.region[1] = width - 1;
    e.region[2] = 0;
    e.region[3] = height - 1;
    ComputeViewing();
}

void LiGetImageSize(int* width, int* height, double* pixel_aspect, double* scale) {
    *width = gEnvironment.width;
    *height = gEnvironment.height;
    *pixel_aspect = gEnvironment.pixelAspect;
    *scale = gEnvironment.scale;
}

void LiSetRenderRegion(int x0, int x1, int y0, int y1) {
    int* r = gEnvironment.region;
    r[0] = x0;
    r[1] = x1;
    r[2] = y0;
    r[3] = y1;
}

void LiGetRenderRegion(int* x0, int* x1, int* y0, int* y1) {
    const int* r = gEnvironment.region;
    *x0 = r[0];
    *x1 = r[1];
    *y0 = r[2];
    *y1 = r[3];
}

void LiSetWireframePen(int pen) {
    gEnvironment.pen = pen;
}

void LiGetWireframePen(int* pen) {
    *pen = gEnvironment.pen;
}

// ===========================================================================
// Geometry options (kernel/render/geomopts), in their least form until the
// geometry options land: refinement records with the built-in default,
// trim-curve sets made from polygons and polylines, and retained geometry.
// ===========================================================================

namespace {

bool gOptionsStarted = false;
LwFreeList* gRefinementList = nullptr;
LwFreeList* gTrimList = nullptr;
LwFreeList* gRetainedList = nullptr;

constexpr LiRefinement kBaseDefaults = {0.5f, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 1, 0, 0};
LiRefinement gDefaultRefinement = kBaseDefaults;
LiRefinement gMergedRefinement;

bool Tiny(float x) {
    return std::fabs(x) < 0.00001f;
}

}  // namespace

void LwInitialiseGeometryOptions() {
    if (gOptionsStarted) return;
    gRefinementList = LwNewFreeList("refinement", sizeof(LiRefinement));
    gTrimList = LwNewFreeList("trim_curve", sizeof(LwTrimCurveSet));
    gRetainedList = LwNewFreeList("retained_geom", 4 * sizeof(void*));
    gDefaultRefinement = kBaseDefaults;
    gOptionsStarted = true;
}

void LwTerminateGeometryOptions() {
    gOptionsStarted = false;
}

LiRefinement* LiNewRefinement() {
    auto* r = static_cast<LiRefinement*>(LwFreeListGet(gRefinementList));
    if (!r) return nullptr;
    *r = gDefaultRefinement;
    r->useCount = 1;
    return r;
}

void LiDeleteRefinement(LiRefinement* refinement) {
    LwReleaseRefinement(refinement);
}

void LiGetDefaultRefinement(LiRefinement** refinement) {
    *refinement = &gDefaultRefinement;
}

void LiSetRefinementOption(LiRefinement* r, int id, const void* value) {
    if (!r || !value) return;
    const float f = *static_cast<const float*>(value);
    const int i = *static_cast<const int*>(value);
    switch (id) {
        case 0: r->screenTolerance = f; break;
        case 1: r->silhouetteTolerance = f; break;
        case 2: r->maximumLevel = i; break;
        case 3: r->uLines = i; break;
        case 4: r->vLines = i; break;
        case 5: r->retainLines = i; break;
        case 6: r->retainPolygons = i; break;
        case 7: r->angle = f; break;
        case 8: r->chordTolerance = f; break;
        case 9: r->minimumCellSize = f; break;
        case 10: r->minimumLevel = i; break;
        case 21: r->spare = f; break;
        case 23: r->level = *static_cast<const uint8_t*>(value); break;
        default: break;
    }
}

LiRefinement* LwEffectiveRefinement(LiRefinement* r, int apply_defaults) {
    if (!r) return &gDefaultRefinement;
    if (!apply_defaults) return r;
    if (!Tiny(r->screenTolerance) || !Tiny(r->chordTolerance) || !Tiny(r->angle) ||
        r->maximumLevel != 0)
        return r;
    const LiRefinement& d = kBaseDefaults;
    LiRefinement& m = gMergedRefinement;
    m = *r;
    if (Tiny(m.screenTolerance)) m.screenTolerance = d.screenTolerance;
    if (Tiny(m.silhouetteTolerance)) m.silhouetteTolerance = d.silhouetteTolerance;
    if (Tiny(m.minimumCellSize)) m.minimumCellSize = d.minimumCellSize;
    int low = r->minimumLevel > d.minimumLevel ? r->minimumLevel : d.minimumLevel;
    m.minimumLevel = low < r->maximumLevel ? low : r->maximumLevel;
    m.level = r->level > d.level ? r->level : d.level;
    m.flags = static_cast<uint8_t>(r->flags | d.flags);
    return &m;
}

void LwReleaseRefinement(LiRefinement* refinement) {
    if (!refinement || refinement == &gDefaultRefinement) return;
    if (refinement->useCount-- == 1) LwFreeListPut(gRefinementList, refinement);
}

LwTrimCurveSet* LwNewTrimCurveSet() {
    auto* set = static_cast<LwTrimCurveSet*>(LwFreeListGet(gTrimList));
    if (!set) return nullptr;
    LwLinkListClear(&set->loops);
    set->refCount = 0;
    set->kind = 0;
    set->spare = 0;
    return set;
}

void LwReleaseTrimCurveSet(LwTrimCurveSet* set) {
    if (!set || set->refCount < 0) return;
    if (set->refCount > 1) {
        set->refCount--;
        return;
    }
    set->refCount = -1;
    LwReleaseCurveLoops(&set->loops);
    LwFreeListPut(gTrimList, set);
}

namespace {

// A set of one loop per point run; `straight` makes each run a chain of
// straight pieces, else one polyline curve.
void SetPointTrimCurves(LiPrimitive* primitive, int loop_count, const int* point_counts,
                        const float* points, bool straight) {
    if (!primitive || loop_count <= 0) return;
    LwTrimCurveSet* set = LwNewTrimCurveSet();
    if (!set) return;
    set->kind = straight ? 1 : 0;
    const float* p = points;
    for (int l = 0; l < loop_count; ++l) {
        const int n = point_counts[l];
        LwCurveLoop* loop = n >= 2 ? LwNewCurveLoop() : nullptr;
        if (loop) {
            LwLinkListAppend(&set->loops, loop);
            if (straight) {
                for (int i = 0; i + 1 < n; ++i) {
                    const float* a = p + 2 * i;
                    const float* b = p + 2 * ((i + 1) % n);
                    const float direction[2] = {b[0] - a[0], b[1] - a[1]};
                    LwCurveLoopElement* element =
                        LwNewCurve2DLoopElement(LwCreateLine2D(a, direction), 0.0, 1.0);
                    if (element) LwLinkListAppend(&loop->elements, element);
                }
            } else {
                LwCurveLoopElement* element = LwNewCurve2DLoopElement(
                    LwCreatePiecewiseCurve2D(n, p, nullptr), 0.0, n - 1.0);
                if (element) LwLinkListAppend(&loop->elements, element);
            }
        }
        p += 2 * (n > 0 ? n : 0);
    }
    LwSetCPrimitiveTrimCurves(primitive, set);
    if (set->refCount == 0) LwReleaseTrimCurveSet(set);
}

}  // namespace

void LiSetPolylineTrimCurves(LiPrimitive* primitive, int loop_count, const int* point_counts,
                             const float* points) {
    SetPointTrimCurves(primitive, loop_count, point_counts, points, false);
}

void LiSetPolygonTrimCurves(LiPrimitive* primitive, int loop_count, const int* point_counts,
                            const float* points) {
    SetPointTrimCurves(primitive, loop_count, point_counts, points, true);
}

struct LwRetainedGeometry {
    int32_t count;     // retained primitives
    void* primitives;  // the one primitive, or an array of `count`
    void* block;       // point block; its first four bytes repeat the count
    void* extra;
};

LwRetainedGeometry* LwNewRetainedGeometry() {
    auto* record = static_cast<LwRetainedGeometry*>(LwFreeListGet(gRetainedList));
    if (record) *record = {0, nullptr, nullptr, nullptr};
    return record;
}

void LwFreeRetainedRecord(LwRetainedGeometry* record) {
    LwFreeListPut(gRetainedList, record);
}

int LwClearRetained(LwRetainedGeometry* record, int which) {
    if (!record) return 0;
    if (which == 0) {
        if (!record->block && !record->extra) return 0;
        LwFreeRenderMemory(record->block);
        LwFreeRenderMemory(record->extra);
        record->block = record->extra = nullptr;
        return 1;
    }
    if (record->count == 0) return 0;
    auto** array = static_cast<LiPrimitive**>(record->primitives);
    for (int i = 0; i < record->count; ++i) {
        LiPrimitive* p =
            record->count == 1 ? static_cast<LiPrimitive*>(record->primitives) : array[i];
        p->origin = kOriginKernelCopy;
        LiDeletePrimitive(p);
    }
    if (record->count > 1) LwFreeRenderMemory(array);
    record->count = 0;
    record->primitives = nullptr;
    return 1;
}

int LwSetRetainedPrimitives(LwRetainedGeometry* record, LwLinkList* list) {
    if (!record || !list || list->count == 0) return 0;
    if (list->count == 1) {
        record->primitives = list->first;
    } else {
        auto** array = static_cast<LiPrimitive**>(
            LwAllocateRenderMemory(static_cast<long>(list->count) * sizeof(LiPrimitive*)));
        if (!array) return 0;
        int i = 0;
        for (auto* p = static_cast<LiPrimitive*>(list->first); p; p = p->next) array[i++] = p;
        record->primitives = array;
    }
    record->count = list->count;
    for (auto* p = static_cast<LiPrimitive*>(list->first); p; p = p->next)
        p->origin = kOriginSharedData;
    return 1;
}

int LwSetRetainedPoints(LwRetainedGeometry* record, void* block, void* extra) {
    if (!record || !block) return 0;
    std::memcpy(block, &record->count, sizeof record->count);
    record->block = block;
    record->extra = extra;
    return 1;
}

int LwGetRetainedPrimitives(LwRetainedGeometry* record, LwLinkList* list) {
    if (!record || record->count == 0) return 0;
    if (record->count == 1) {
        LwLinkListAppend(list, record->primitives);
        return 1;
    }
    auto** array = static_cast<LiPrimitive**>(record->primitives);
    for (int i = 0; i < record->count; ++i) LwLinkListAppend(list, array[i]);
    return 1;
}

int LwGetRetainedPoints(LwRetainedGeometry* record, void** points, void** extra) {
    if (!record || !record->extra) return 0;
    *points = static_cast<char*>(record->block) + 4;
    *extra = record->extra;
    return 1;
}

// ===========================================================================
// Primitive shading set-up (kernel/geometry/primshade), in its least form
// until it lands: the state and the texture space are prepared.
// ===========================================================================

void LwPreparePrimitiveShading(LiPrimitive* primitive) {
    float colour[3];
    if (primitive->state) LwPrepareState(primitive->state, colour);
    if (LiTextureSpace* space = primitive->textureSpace)
        LwPrepareShaderParameters(space->component, space->parameters);
}

// ===========================================================================
// Clipping and pen lines (kernel/render/clip), in their least form until
// clipping lands: no clipping at all. A polygon is kept whole or dropped
// whole when it lies outside one plane of the view volume; a pen line is
// drawn whole unless an end lies behind the eye.
// ===========================================================================

namespace {

float gPen[4] = {0, 0, 0, 1};

// Distance of a homogeneous point from view-volume plane i (inside > 0).
float PlaneDistance(int i, const float p[4]) {
    switch (i) {
        case 0: return p[3] - p[0];
        case 1: return p[3] + p[0];
        case 2: return p[3] - p[1];
        case 3: return p[1] + p[3];
        case 4: return p[3] - p[2];
        default: return p[2];
    }
}

}  // namespace

int LwClipClass(int count, const float (*points)[4]) {
    int clear = 0;
    for (int plane = 0; plane < 6; ++plane) {
        int outside = 0;
        for (int i = 0; i < count; ++i)
            if (PlaneDistance(plane, points[i]) <= 0) ++outside;
        if (outside == count) return 1;
        if (outside == 0) ++clear;
    }
    return clear == 6 ? 0 : 2;
}

int LwClipPolygon(LwPolygon* polygon) {
    LwLinkList* list = &polygon->clipVertices;
    if (list->count == 0) {
        LwReport(kLwMsgGeneral, kLwError, "encountered empty vertex list during polygon clipping");
        return 1;
    }
    int outside_all = 0, any_outside = 0;
    for (int plane = 0; plane < 6; ++plane) {
        int outside = 0;
        for (auto* vi = static_cast<LwVertexInstance*>(list->first); vi; vi = vi->next)
            if (PlaneDistance(plane, vi->vertex->clip) <= 0) ++outside;
        if (outside == list->count) outside_all = 1;
        if (outside) any_outside = 1;
    }
    if (outside_all)
        LwFreeVertexInstances(list, polygon->format ? polygon->format->pool : nullptr);
    return any_outside;
}

void LwClearClipCache() {}

void LwPenMove(const float point[3]) {
    LwTransformPointHomogeneous(gPen, point, gViewingMatrix);
}

void LwPenDraw(const float point[3]) {
    LwCheckVectorInterrupt();
    float to[4];
    LwTransformPointHomogeneous(to, point, gViewingMatrix);
    const float ends[2][4] = {{gPen[0], gPen[1], gPen[2], gPen[3]}, {to[0], to[1], to[2], to[3]}};
    std::memcpy(gPen, to, sizeof gPen);
    if (ends[0][3] <= 0 || ends[1][3] <= 0) return;
    LwDriverDrawLine3D(ends[0], ends[1], 2);
}

// ===========================================================================
// Row buckets and screen bounds (kernel/render/scanconv), in their least
// form until scan conversion lands: the primitive-start buckets only.
// ===========================================================================

namespace {

LwLinkList* gStarts = nullptr;
int gStartRows = 0;

// The render region clamped to the image: x0, x1, y0, y1.
void Region(int r[4]) {
    const Environment& e = gEnvironment;
    auto clamp = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    const int* q = e.region;
    r[0] = clamp(q[0] < q[1] ? q[0] : q[1], e.width - 1);
    r[1] = clamp(q[0] < q[1] ? q[1] : q[0], e.width - 1);
    r[2] = clamp(q[2] < q[3] ? q[2] : q[3], e.height - 1);
    r[3] = clamp(q[2] < q[3] ? q[3] : q[2], e.height - 1);
}

}  // namespace

int LwBeginScanConversion() {
    int r[4];
    Region(r);
    gStartRows = r[3] - r[2] + 2;
    gStarts = static_cast<LwLinkList*>(
        LwAllocateRenderMemory(static_cast<long>(gStartRows) * sizeof(LwLinkList)));
    if (!gStarts) return 0;
    for (int i = 0; i < gStartRows; ++i) LwLinkListClear(&gStarts[i]);
    return 1;
}

void LwEndScanConversion() {
    if (!gStarts) return;
    for (int i = 0; i < gStartRows; ++i) LwDeleteKernelPrimitives(&gStarts[i]);
    LwFreeRenderMemory(gStarts);
    gStarts = nullptr;
    gStartRows = 0;
}

LwLinkList* LwPrimitiveStartBucket(int row) {
    if (!gStarts || row < 0 || row >= gStartRows) return nullptr;
    return &gStarts[row];
}

void LwScreenBound(LiPrimitive* primitive, int* x0, int* x1, int* y0, int* y1) {
    const Environment& e = gEnvironment;
    int r[4];
    Region(r);
    float box[6];
    LwGetPrimitiveBound(primitive, box);
    float corners[8][4];
    for (int i = 0; i < 8; ++i) {
        const float p[3] = {box[(i & 1) ? 3 : 0], box[(i & 2) ? 4 : 1], box[(i & 4) ? 5 : 2]};
        LwTransformPointHomogeneous(corners[i], p, gViewingMatrix);
    }
    *x0 = e.width;
    *x1 = -1;
    *y0 = e.height;
    *y1 = -1;
    switch (LwClipClass(8, corners)) {
        case 1: return;
        case 2:
            *x0 = r[0];
            *x1 = r[1];
            *y0 = 0;
            *y1 = r[3];
            return;
        default: break;
    }
    const float left = 2.0f * r[0] / e.width - 1, right = 2.0f * (r[1] + 1) / e.width - 1;
    const float top = 1 - 2.0f * r[2] / e.height, bottom = 1 - 2.0f * (r[3] + 1) / e.height;
    for (const auto& c : corners) {
        const float x = c[0] / c[3], y = c[1] / c[3];
        const int column = x <= left    ? r[0]
                           : x >= right ? r[1]
                                        : static_cast<int>((x + 1) * e.width / 2);
        const int row = y >= top      ? r[2]
                        : y > bottom ? static_cast<int>((1 - y) * e.height / 2)
                                     : r[3];
        if (column < *x0) *x0 = column;
        if (column > *x1) *x1 = column;
        if (row < *y0) *y0 = row;
        if (row > *y1) *y1 = row;
    }
}
