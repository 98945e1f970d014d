// Decomposition of curved primitives: the entry points, the context of the
// primitive being decomposed (range, view, tolerances, closure, levels and
// vertex data), evaluation of its vertices, the split of B-spline patches
// at tangent breaks, the reuse and keeping of retained polygons, and the
// output of the refined cells as one polygon mesh.
#include "kernel/geometry/decomp.h"

#include <cmath>
#include <cstring>

#include "kernel/geometry/patches.h"
#include "kernel/geometry/polys.h"
#include "kernel/geometry/ptplate.h"
#include "kernel/geometry/quadrics.h"
#include "kernel/geometry/surface_services.h"
#include "kernel/geometry/tilecove.h"
#include "kernel/hooks.h"
#include "kernel/render/scan.h"

// Turns a curved primitive into polygon meshes, keeping the whole state of the run in this one
// context, so a single primitive can be in work at a time. LwDecomposeCPrimitive resets the flags,
// reads the camera and passes on the whole primitive, the patches of a mesh or the pieces of a
// split B-spline. Each unit then goes through set-up, corner vertices, trim loops, refinement,
// output and release, in that order, because evaluation reads the matrices, switches and corners
// that the earlier steps leave here. Running out of memory sets the interrupted flag, which the
// later steps test so that partial results are thrown away.
LwDecompContext gLwDecomp;

namespace {

LwDecompContext& C = gLwDecomp;

// Copied into C.switches by LwDecompSetUp, so a change takes effect with the next set-up and not
// in the middle of a primitive.
uint8_t gSwitches = kLwDecompNormals;

// The split-point buffers of the tangent-break split: knot indices of the
// breaks found, per direction.
int* gBreaks[2] = {nullptr, nullptr};
// Counted in integers, not bytes. How many entries are in use is known only to SplitAtBreaks,
// which keeps its own counts.
int gBreakCapacity[2] = {0, 0};

// The tolerance grows with the values: around 1 it is about 0.00003, around 1000 about 0.02. The
// added 1 keeps it above zero when both values are zero.
bool Equal(double a, double b) {
    return std::fabs(a - b) < (std::fabs(a) + std::fabs(b) + 1) * 0.00001;
}

LwCPrimitive* Data(LiPrimitive* primitive) {
    return static_cast<LwCPrimitive*>(primitive->data);
}

void Cross(const float a[3], const float b[3], double out[3]) {
    out[0] = double(a[1]) * b[2] - double(a[2]) * b[1];
    out[1] = double(a[2]) * b[0] - double(a[0]) * b[2];
    out[2] = double(a[0]) * b[1] - double(a[1]) * b[0];
}

double Length3(const double v[3]) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

double Length3(const float v[3]) {
    return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
}

// Row-vector product of a point (w = 1) with a matrix, all four components.
void ToScreen(const float p[3], const double m[16], float out[4]) {
    const double x = p[0], y = p[1], z = p[2];
    for (int j = 0; j < 4; ++j)
        out[j] = static_cast<float>(x * m[j] + y * m[4 + j] + z * m[8 + j] + m[12 + j]);
}

// The clip planes' distances (as LwClipDistance gives them from clip
// coordinates) as linear functions of the surface's own coordinates.
void SetClipPlanes() {
    // With only w set, a plane's distance is reduced to its constant term. The limits for planes 1
    // and 3 are stored with the sign turned.
    const float w[4] = {0, 0, 0, 1};
    C.clipLimit[0] = LwClipDistance(0, w);
    C.clipLimit[1] = -LwClipDistance(1, w);
    C.clipLimit[2] = LwClipDistance(2, w);
    C.clipLimit[3] = -LwClipDistance(3, w);
    for (int k = 0; k < 6; ++k) {
        double l[4];
        for (int j = 0; j < 4; ++j) {
            // The distance is linear in the clip coordinates, so feeding it one unit vector at a
            // time reads off one coefficient per call.
            float unit[4] = {0, 0, 0, 0};
            unit[j] = 1;
            l[j] = LwClipDistance(k, unit);
        }
        double g[4];
        for (int i = 0; i < 4; ++i) {
            // Points are row vectors multiplied by the matrix, so the coefficient for surface
            // coordinate i is the plane's product with row i. Row 3 gives the constant, because w
            // is 1 on the surface.
            const double* row = C.toScreen + 4 * i;
            g[i] = l[0] * row[0] + l[1] * row[1] + l[2] * row[2] + l[3] * row[3];
        }
        LwDecompContext::ClipPlane& plane = C.clipPlanes[k];
        for (int i = 0; i < 3; ++i) {
            // Parting the coefficients by sign lets a box be bounded without trying its corners.
            // For coefficients (2, -3, 0) and x and y from 0 to 1, the largest sum is 2*1 - 3*0 =
            // 2 and the smallest is 2*0 - 3*1 = -3.
            plane.high[i] = g[i] > 0 ? g[i] : 0;
            plane.low[i] = g[i] < 0 ? g[i] : 0;
        }
        plane.constant = g[3];
    }
}

// Returns a copy of the settings, so a run keeps the same values from start to end.
LiRefinement EffectiveRefinement(LiPrimitive* primitive) {
    LwCPrimitiveRoot* root = LwCPrimitiveRootOf(primitive);
    return *LwEffectiveRefinement(root ? root->refinement : nullptr, 1);
}

// ---- Retained polygons ----

// A copy of a polygon or mesh carried through `transform`, or the
// primitive itself transformed in place.
LiPrimitive* CopyAndTransform(LiPrimitive* primitive, LiTransform* transform, bool in_place) {
    if (primitive->type != kPrimPolygon && primitive->type != kPrimPolygonMesh) {
        LwReport(kLwMsgGeneral, kLwError, "(copy_and_xfm) Unknown retained primitive");
        return nullptr;
    }
    // The transform routines read the matrix from the primitive itself, so the wanted one is put
    // in its place for the call and the old one put back before returning, also when the call
    // fails.
    LiTransform* saved = primitive->transform;
    primitive->transform = transform;
    LiPrimitive* result;
    if (in_place) {
        const int done = primitive->type == kPrimPolygon ? LwTransformPolygon(primitive)
                                                         : LwTransformPolygonMesh(primitive);
        result = done ? primitive : nullptr;
    } else {
        result = primitive->type == kPrimPolygon ? LwTransformedPolygonCopy(primitive)
                                                 : LwTransformedPolygonMeshCopy(primitive);
    }
    primitive->transform = saved;
    return result;
}

// A new handle over the same polygon data, with the primitive's attributes.
LiPrimitive* SharedCopy(LiPrimitive* polygon, LiPrimitive* primitive) {
    // Only the handle is new. Both primitives point at one block of polygon data, so a change made
    // through either shows in the other.
    LiPrimitive* copy = LwNewPrimitive(polygon->type, polygon->data);
    if (!copy) return nullptr;
    LwCopyPrimitiveAttributes(copy, primitive);
    copy->origin = kOriginSharedData;
    copy->flags |= kPrimFlagSharedData;
    return copy;
}

// Gives null for a missing transform, the shared identity and kind 0, so callers need just one
// pointer test to take the cheaper path without matrices.
LiTransform* Transform(LiPrimitive* primitive) {
    LiTransform* t = primitive->transform;
    return t && !LwIsSharedIdentity(t) && t->kind != 0 ? t : nullptr;
}

// Outputs the retained polygons of a primitive through its transform.
void OutputRetained(LiPrimitive* primitive, LwLinkList* out) {
    if (!out) return;
    LwLinkList stored;
    LwLinkListClear(&stored);
    LwGetRetainedPolygons(primitive, &stored);
    LiTransform* transform = Transform(primitive);
    for (auto* r = static_cast<LiPrimitive*>(stored.first); r;) {
        LiPrimitive* next = r->next;
        r->next = nullptr;
        LiPrimitive* copy;
        // Retained polygons are in the primitive's own coordinates. Under a transform they need a
        // real copy with moved points; without one, a second handle on the same data is enough.
        if (transform) {
            copy = CopyAndTransform(r, transform, false);
            if (copy) LwCopyPrimitiveAttributes(copy, primitive);
        } else {
            copy = SharedCopy(r, primitive);
        }
        if (copy) LwLinkListAppend(out, copy);
        r = next;
    }
}

// Stores the polygons made for a primitive in it, in its own coordinates,
// and hands the output list what it should receive.
void Retain(LiPrimitive* primitive, LwLinkList* made, LwLinkList* out) {
    LiTransform* transform = Transform(primitive);
    LwLinkList stored;
    LwLinkListClear(&stored);
    // With no transform the polygons are already in the primitive's own coordinates, so the list
    // is stored as it is and the output gets shared handles. The header of `made` is cleared
    // first, leaving each polygon in one list only.
    if (!transform) {
        stored = *made;
        LwLinkListClear(made);
        if (!LwAddRetainedPolygons(primitive, &stored)) {
            // Not kept: the polygons go out as they are.
            if (out)
                LwLinkListJoin(out, &stored);
            else
                LwDeleteKernelPrimitives(&stored);
            return;
        }
        if (out)
            for (auto* r = static_cast<LiPrimitive*>(stored.first); r; r = r->next)
                if (LiPrimitive* copy = SharedCopy(r, primitive)) LwLinkListAppend(out, copy);
        return;
    }
    LiTransform* inverse = LwInvertTransform(transform);
    // The count is set to 1 to match the single release after the loop.
    if (inverse) inverse->refCount = 1;
    while (auto* m = static_cast<LiPrimitive*>(LwLinkListPop(made))) {
        // The polygons were made in world space and must go back through the inverse before they
        // are kept. With no output list nobody needs the world form, so the polygon is moved in
        // place and `back` equals `m`; otherwise `back` is a copy and `m` itself goes out.
        LiPrimitive* back = inverse ? CopyAndTransform(m, inverse, out == nullptr) : nullptr;
        if (back) {
            if (back != m) LwCopyPrimitiveAttributes(back, primitive);
            LwLinkListAppend(&stored, back);
        }
        if (out)
            LwLinkListAppend(out, m);
        else if (back != m)
            LiDeletePrimitive(m);
    }
    LwReleaseTransform(inverse);
    // The output list already holds its own polygons here, so if the copies cannot be kept they
    // are simply deleted.
    if (!LwAddRetainedPolygons(primitive, &stored)) LwDeleteKernelPrimitives(&stored);
}

// ---- Vertex evaluation ----

void Normalise(float v[3]) {
    const double l = Length3(v);
    // A vector of length zero is left as it is, which avoids a division by zero.
    if (l > 0)
        for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(v[i] / l);
}

// Normal of a world-space direction pair carried through the transform.
void CarryNormal(float n[3]) {
    // A normal goes through the inverse as a column, not through the forward matrix, or it would
    // tilt under uneven scaling. With x scaled by 2, the normal (1, 1, 0) becomes (0.5, 1, 0)
    // before normalising, where the forward matrix would give (2, 1, 0). The zero w keeps the
    // translation out.
    float in[4] = {n[0], n[1], n[2], 0.0f}, out[4];
    LwTransformColumn4(out, in, C.transform->inverse);
    n[0] = out[0];
    n[1] = out[1];
    n[2] = out[2];
    Normalise(n);
}

// No normalising here, because the length of a derivative is wanted later, when LwDecompFillBlock
// writes the lengths.
void CarryDirection(float d[3]) {
    float out[3];
    LwTransformDirection(out, d, C.transform->forward);
    std::memcpy(d, out, sizeof out);
}

// Compares the normal with the direction from the eye to the point, or with the fixed view
// direction without perspective. The result is 2 when the normal points away from the viewer, 0
// when it points towards the viewer and 1 within 0.001 of edge-on. View (0, 0, -1) and normal (0,
// 0, 1) give -1, hence 0. P and N must already be in world space.
void SetFacing(LwDecompVertex* v) {
    double d;
    if (C.perspective) {
        float dir[3] = {v->P[0] - C.eye[0], v->P[1] - C.eye[1], v->P[2] - C.eye[2]};
        Normalise(dir);
        d = double(v->N[0]) * dir[0] + double(v->N[1]) * dir[1] + double(v->N[2]) * dir[2];
    } else {
        d = double(v->N[0]) * C.viewDirection[0] + double(v->N[1]) * C.viewDirection[1] +
            double(v->N[2]) * C.viewDirection[2];
    }
    v->facing = d > 0.001 ? 2 : d >= -0.001 ? 1 : 0;
}

// Surface parameters at (u, v): the corners' values interpolated over the
// rectangle.
void SurfaceParameters(LwDecompVertex* v) {
    // While a corner is missing, s and t are left alone.
    if (!C.corners[0] || !C.corners[1] || !C.corners[2] || !C.corners[3]) return;
    const double du = double(C.umax) - C.umin, dv = double(C.vmax) - C.vmin;
    const double a = du != 0 ? (v->u - C.umin) / du : 0;
    const double b = dv != 0 ? (v->v - C.vmin) / dv : 0;
    // The corners run around the rectangle: (umin, vmin), (umax, vmin), (umax, vmax), (umin,
    // vmax). A quarter of the way in u and half way in v, the weights are 0.375, 0.125, 0.125 and
    // 0.375, which add up to 1.
    const double w[4] = {(1 - a) * (1 - b), a * (1 - b), a * b, (1 - a) * b};
    double s = 0, t = 0;
    for (int i = 0; i < 4; ++i) {
        s += w[i] * C.corners[i]->s;
        t += w[i] * C.corners[i]->t;
    }
    v->s = static_cast<float>(s);
    v->t = static_cast<float>(t);
}

void FreeBreakBuffers() {
    for (int d = 0; d < 2; ++d) {
        LwFreeRenderMemory(gBreaks[d]);
        gBreaks[d] = nullptr;
        gBreakCapacity[d] = 0;
    }
}

// `count` is the number of breaks already stored, and so the index of the free slot. The buffer
// grows by 16 entries when full and is kept between primitives; on failure the caller's count must
// stay as it was.
bool AddBreak(int direction, int count, int index) {
    if (count >= gBreakCapacity[direction]) {
        const int grown = gBreakCapacity[direction] + 16;
        const long bytes = static_cast<long>(grown) * sizeof(int);
        void* block = gBreaks[direction] ? LwResizeRenderMemory(gBreaks[direction], bytes)
                                         : LwAllocateRenderMemory(bytes);
        if (!block) return false;
        gBreaks[direction] = static_cast<int*>(block);
        gBreakCapacity[direction] = grown;
    }
    gBreaks[direction][count] = index;
    return true;
}

// ---- Output of one polygon ----

void Triangle(void* a, void* b, void* c) {
    LwDecompVertex* v[3] = {static_cast<LwDecompVertex*>(a), static_cast<LwDecompVertex*>(b),
                            static_cast<LwDecompVertex*>(c)};
    LwDecompEmitPolygon(3, v);
}

void Polygon(int count, void** data) {
    LwDecompEmitPolygon(count, reinterpret_cast<LwDecompVertex* const*>(data));
}

}  // namespace

// ---- Start-up ----

void LwInitDecomposition() {
    gSwitches = kLwDecompNormals;
    FreeBreakBuffers();
    std::memset(&gLwDecomp, 0, sizeof gLwDecomp);
}

void LwTermDecomposition() {
    FreeBreakBuffers();
}

// Replaces the earlier choice as a whole instead of adding to it. Derivatives also switch on the
// lengths, since the directions are written normalised and would lose them: (1, 0, 1) sets
// normals, derivatives and lengths, but no parameters.
void LwSetDecompositionData(int normals, int parameters, int derivatives) {
    uint8_t s = gSwitches & ~(kLwDecompNormals | kLwDecompParameters | kLwDecompDerivatives |
                              kLwDecompLengths);
    if (normals) s |= kLwDecompNormals;
    if (parameters) s |= kLwDecompParameters;
    if (derivatives) s |= kLwDecompDerivatives | kLwDecompLengths;
    gSwitches = s;
}

// Types outside the sphere to torus range are returned unchanged. For the others the surface's
// kind decides, not the primitive's stored type: kind 1 gives 22. A missing surface counts as kind
// -1, which is reported and falls back to the stored type.
int LwGetCPrimitiveType(LiPrimitive* primitive) {
    const int type = primitive->type;
    if (type < kPrimSphere || type > kPrimTorus) return type;
    auto* quadric = static_cast<LwQuadricSurface*>(Data(primitive)->surface);
    static const int kTypes[9] = {0, 22, 20, 23, 21, 26, 25, 24, 27};
    const int kind = quadric && quadric->surface ? quadric->surface->kind : -1;
    if (kind < 0 || kind > 8) {
        LwReport(kLwMsgGeneral, kLwError, "(LwGetCPrimitiveType) Unknown quadric");
        return type;
    }
    return kTypes[kind];
}

// Classes the points for the view: LwDecompSetUp skips the primitive on 2, unless culling is off,
// and prepares the clip planes on 1 and 3.
int LwDecompTestPoints(int count, const float (*points)[4]) {
    switch (LwClipClass(count, points)) {
        case 0: return 0;
        case 1: return 2;
        case 2:
            if (!C.perspective) return 1;
            // One point whose w is not above the eye threshold is enough for class 3, since it
            // cannot be projected by dividing by w.
            for (int i = 0; i < count; ++i)
                if (!(points[i][3] > C.eyeThreshold)) return 3;
            return 1;
        default:
            LwReport(kLwMsgGeneral, kLwError, "(test_points) Unknown clipping class");
            return 0;
    }
}

// Reports once per primitive, however many allocations fail. C.interrupted is reset for the next
// primitive, but gRenderInterrupted is not reset here, and while it is set LwDecomposeCPrimitive
// returns at once.
void LwDecompShortOfMemory() {
    if (!C.memoryReported)
        LwReport(kLwMsgMemory, kLwError, "Insufficient memory to decompose curved primitive");
    C.memoryReported = true;
    C.interrupted = true;
    gRenderInterrupted = 1;
}

bool LwDecompStopped() {
    return C.interrupted;
}

// ---- View ----

void LwDecompSetView() {
    // Must run before LwDecompSetUp, which uses the eye, the direction, the hither distance and
    // the half sizes found here.
    float target[3], up[3];
    int perspective;
    double angle;
    LiGetCamera(C.eye, target, up, &perspective, &angle);
    LiGetHitherYon(&C.hither, &C.yon);
    double aspect, scale;
    LiGetImageSize(&C.width, &C.height, &aspect, &scale);
    C.perspective = perspective != 0;
    // The limits keep the tangent of the half angle above zero and finite. Without perspective the
    // value is used as a width, so the upper limit does not apply.
    if (angle < 0.001) angle = 0.001;
    if (C.perspective && angle > 179) angle = 179;
    C.angle = angle;
    float d[3] = {target[0] - C.eye[0], target[1] - C.eye[1], target[2] - C.eye[2]};
    // When eye and target coincide there is no direction to normalise, so a fixed one along
    // negative x is used.
    if (Length3(d) < 0.001) {
        d[0] = -1;
        d[1] = d[2] = 0;
    }
    Normalise(d);
    std::memcpy(C.viewDirection, d, sizeof d);
    // The lowest w that may still be projected. A hither distance of 1 gives 0.001 and one of
    // 0.005 gives 0.0005; without perspective the huge negative value lets ordinary points pass.
    C.eyeThreshold = C.perspective ? static_cast<float>(std::fmin(0.1 * C.hither, 0.001)) : -1e20f;
    C.halfWidth = 0.5f * static_cast<float>(C.width);
    C.halfHeight = 0.5f * static_cast<float>(C.height);
}

// Returns false, leaving `pixel` unset, for a point that cannot be divided by w. Rows count
// downwards, so y is turned over: in a 640 by 480 image, x/w = 0.5 and y/w = 0.5 give pixel (480,
// 120).
bool LwDecompPixel(const float clip[4], float pixel[2]) {
    if (!(clip[3] > C.eyeThreshold) || clip[3] == 0) return false;
    pixel[0] = (clip[0] / clip[3] + 1) * C.halfWidth;
    pixel[1] = (1 - clip[1] / clip[3]) * C.halfHeight;
    return true;
}

// Gives a squared distance in pixels, to be compared with squared tolerances. If either point has
// no pixel the answer is 1e20, so the pair counts as far apart. Depth is brought to pixel scale by
// C.depthScale, or ignored while that is 0.
double LwDecompScreenDistance(const float a[4], const float b[4]) {
    float pa[2], pb[2];
    if (!LwDecompPixel(a, pa) || !LwDecompPixel(b, pb)) return 1e20;
    const double dx = double(pa[0]) - pb[0], dy = double(pa[1]) - pb[1];
    const double dz = (double(a[2]) / a[3] - double(b[2]) / b[3]) * C.depthScale;
    return dx * dx + dy * dy + dz * dz;
}

double LwDecompCurveScreenDistance(const float a[4], const float b[4]) {
    float pa[2], pb[2];
    if (!LwDecompPixel(a, pa) || !LwDecompPixel(b, pb)) return 1e20;
    const double dx = double(pa[0]) - pb[0], dy = double(pa[1]) - pb[1];
    const double dz = (double(a[2]) / a[3] - double(b[2]) / b[3]) * C.depthScale;
    // Counts how many image widths away from the origin both points lie, so that curves far
    // outside the image are measured more loosely. At width 640, x values of 1400 and 1500 give 3;
    // with y inside the image the squared distance is divided by 9 + 1 = 10. Inside the image the
    // divisor is 2.
    const double kx = 1 + std::floor(std::fmin(std::fabs(pa[0]), std::fabs(pb[0])) / C.width);
    const double ky = 1 + std::floor(std::fmin(std::fabs(pa[1]), std::fabs(pb[1])) / C.height);
    return (dx * dx + dy * dy + dz * dz) / (kx * kx + ky * ky);
}

// ---- Set-up ----

bool LwDecompSetUp(LiPrimitive* primitive, const LiRefinement* refinement, bool with_data) {
    // Fills the context for one primitive and returns false when there is nothing to decompose: a
    // quadric without procedures, a primitive out of view or an empty range. The fields left by
    // the previous primitive are cleared first, so an early return leaves no stale root, loops or
    // corners behind.
    C.primitive = primitive;
    C.cprim = Data(primitive);
    C.type = LwGetCPrimitiveType(primitive);
    C.planar = C.type == kPrimPolygon || C.type == kPrimDisk;
    C.quadric = primitive->type >= kPrimSphere && primitive->type <= kPrimTorus;
    C.patch = !C.quadric;
    C.root = nullptr;
    C.trimmedRoot = false;
    C.loops = nullptr;
    for (auto*& corner : C.corners) corner = nullptr;
    C.format = nullptr;
    C.retain = false;
    if (C.quadric && !static_cast<LwQuadricSurface*>(C.cprim->surface)->procedures) return false;

    // Transform.
    C.transform = Transform(primitive);
    // Read by LwDecompEmitPolygon, which reverses the vertex order of a mirrored primitive.
    C.mirror = C.transform && C.transform->mirror;
    if (C.transform)
        LwMultiplyMatrices(C.toScreen, C.transform->forward, gViewingMatrix);
    else
        LwCopyMatrix(C.toScreen, gViewingMatrix);

    // Tolerances.
    const LiRefinement& r = *refinement;
    C.refinement = r;
    const float s = r.screenTolerance, t = r.silhouetteTolerance, m = r.minimumCellSize,
                h = r.chordTolerance;
    // A tolerance of about zero switches its test off, a positive one is squared and a negative
    // one asks for the default: 2 becomes 4, and -1 becomes 0.25, which is half a pixel squared.
    C.screenTest = std::fabs(s) >= 0.00001f;
    C.screenTolerance2 = s > 0 ? double(s) * s : 0.25;
    // Without a silhouette tolerance of its own the primitive uses the screen tolerance; a
    // negative one means a quarter of a pixel, 0.0625 when squared.
    C.silhouetteGiven = std::fabs(t) >= 0.00001f;
    C.silhouetteTolerance2 = C.silhouetteGiven ? (t > 0 ? double(t) * t : 0.0625)
                                               : C.screenTolerance2;
    C.sizeGiven = std::fabs(m) >= 0.00001f;
    C.sizeThreshold = C.sizeGiven ? double(m) * m : 2.0;
    C.chordTest = std::fabs(h) >= 0.00001f;
    C.chordTolerance2 = h > 0 ? double(h) * h : 1.0;
    double a = r.angle;
    // Angles of 179 degrees or more are treated as zero, which turns the angle test off below.
    if (std::fabs(a) >= 179) a = 0;
    // Kept as one minus the cosine, so that two unit normals can be compared by their dot product
    // alone. An angle of 10 degrees gives about 0.0152.
    const double one_minus_cos = 1 - std::cos(a * 0.017453292519943295);
    C.angleTest = std::fabs(one_minus_cos) >= 0.00001;
    C.angleTolerance = one_minus_cos > 0 ? one_minus_cos : 0.01;
    C.noCull = (r.flags & 1) != 0;
    // A maximum below 1 means none was given and becomes 10; larger requests are cut to 250.
    C.maxLevel = r.maximumLevel >= 1 ? r.maximumLevel : 10;
    if (C.maxLevel > 250) C.maxLevel = 250;

    // 1. The view class of the whole primitive.
    float box[6];
    LwGetPrimitiveBound(primitive, box);
    float corners[8][4];
    for (int i = 0; i < 8; ++i) {
        // The three bits of i choose the high or low side in x, y and z: i = 5 takes high x, low y
        // and high z.
        const float p[3] = {box[(i & 1) ? 3 : 0], box[(i & 2) ? 4 : 1], box[(i & 4) ? 5 : 2]};
        // Uses the plain viewing matrix and not C.toScreen, because the box is already taken in
        // world coordinates.
        ToScreen(p, gViewingMatrix, corners[i]);
    }
    C.viewClass = 0;
    C.depthScale = 0;
    float extent = 0;
    for (const auto& corner : corners)
        for (float x : corner) extent = std::fmax(extent, std::fabs(x));
    // Scaled by the largest clip coordinate, so the margin suits the size of the scene: a largest
    // value of 500 gives 0.05.
    C.clipMargin = 1e-4f * extent;
    // Without the screen test the view class stays 0 and the depth scale 0, so nothing is culled
    // and depth does not count in the distances.
    if (C.screenTest) {
        C.viewClass = LwDecompTestPoints(8, corners);
        if (C.viewClass == 2 && !C.noCull) return false;
        if (C.viewClass == 1 || C.viewClass == 3) SetClipPlanes();
        // 2. The depth scale.
        double near_distance = 1e30, far_distance = -1e30;
        for (int i = 0; i < 8; ++i) {
            const float p[3] = {box[(i & 1) ? 3 : 0], box[(i & 2) ? 4 : 1], box[(i & 4) ? 5 : 2]};
            double d = 0;
            // Distance of the corner along the view direction; the smallest and largest give the
            // depth range of the box.
            for (int j = 0; j < 3; ++j) d += (double(p[j]) - C.eye[j]) * C.viewDirection[j];
            near_distance = std::fmin(near_distance, d);
            far_distance = std::fmax(far_distance, d);
        }
        double span;
        if (C.perspective) {
            // A box that reaches behind the hither plane is measured from that plane, which keeps
            // the span below positive for a positive hither distance.
            if (near_distance < C.hither) near_distance = C.hither;
            span = std::tan(C.angle * 0.5 * 0.017453292519943295) * near_distance;
        } else {
            span = C.angle / 2;
        }
        // Converts the depth range to pixels, using half the visible width as the yardstick. A box
        // 10 deep with a span of 5 and a larger half size of 320 gives 10 * 320 / 5 = 640. A flat
        // box keeps the scale at 0.
        if (span > 0 && far_distance > near_distance)
            C.depthScale = (far_distance - near_distance) * std::fmax(C.halfWidth, C.halfHeight) /
                           span;
    }

    // The parameter rectangle.
    LiBound2D rect;
    LwGetCPrimitiveRange(primitive, &rect);
    C.umin = rect.umin;
    C.umax = rect.umax;
    C.vmin = rect.vmin;
    C.vmax = rect.vmax;
    // A rectangle with no extent in one direction has no area to divide, and the test allows for
    // rounding.
    if (C.umax < C.umin || Equal(C.umin, C.umax) || Equal(C.vmin, C.vmax)) return false;

    // 3. What the vertices carry.
    C.switches = with_data ? gSwitches : 0;
    if (C.planar) C.switches &= ~kLwDecompNormals;

    // 4. Closure.
    C.closedU = C.closedV = false;
    if (C.quadric) {
        // Only the full range from 0 to 1 closes on itself; a part of a turn has two open ends.
        C.closedU = Equal(C.umin, 0) && Equal(C.umax, 1);
        if (C.type == kPrimSphere || C.type == kPrimTorus)
            C.closedV = Equal(C.vmin, 0) && Equal(C.vmax, 1);
    }

    // 5. Degrees and minimum levels.
    int du, dv;
    if (C.patch) {
        LwGetPatchSpanDegrees(static_cast<LwPatchSurface*>(C.cprim->surface), &du, &dv);
        C.minLevelU = du >= 2 ? 1 : 0;
        C.minLevelV = dv >= 2 ? 1 : 0;
    } else {
        LwGetSurfaceDegrees(static_cast<LwQuadricSurface*>(C.cprim->surface)->surface, &du, &dv);
        C.minLevelU = du == 2 ? 1 : 0;
        C.minLevelV = dv == 2 ? 1 : 0;
    }
    C.linearU = du == 1;
    C.linearV = dv == 1;
    // A closed direction starts one level deeper, because its two ends are the same points and the
    // first cell would collapse. A closed direction of degree 2 thus starts at level 2.
    if (C.closedU) C.minLevelU++;
    if (C.closedV) C.minLevelV++;
    // A requested minimum replaces the computed levels but may not exceed a given maximum: minimum
    // 5 with maximum 3 forces 3. A minimum below 1 forces nothing and leaves -1.
    int forced = -1;
    if (r.maximumLevel >= 1)
        forced = r.minimumLevel < 1 ? -1
                 : r.maximumLevel < r.minimumLevel ? r.maximumLevel
                                                   : r.minimumLevel;
    else if (r.minimumLevel >= 1)
        forced = r.minimumLevel;
    if (forced >= 0) {
        // The straight direction of a quadric keeps its computed level, since cutting a straight
        // line brings it no closer to the surface.
        if (!C.quadric || !C.linearU) C.minLevelU = forced;
        if (!C.quadric || !C.linearV) C.minLevelV = forced;
    }

    // 6. The default split mask.
    C.defaultMask = C.linearU && C.linearV ? 16 : C.linearU ? 26 : C.linearV ? 21 : 31;

    // 7. Aspect control.
    C.aspectOn = false;
    C.aspectRatio = 1;
    if (C.planar) {
    } else if (C.patch) {
        C.aspectOn = true;
        C.aspectRatio = 2;
    } else if (C.type == kPrimCone) {
        const double lo = std::fabs(C.vmin), hi = std::fabs(C.vmax);
        // Compares the two ends of the range by their distance from v = 0. A range from 0.05 to 1
        // gives 0.05 and switches the control on; 0.5 to 1 does not. If both ends are zero the
        // ratio is taken as 1, avoiding a division by zero.
        const double ratio = std::fmax(lo, hi) > 0 ? std::fmin(lo, hi) / std::fmax(lo, hi) : 1;
        C.aspectOn = ratio < 0.1;
        C.aspectRatio = 2;
    } else {
        C.aspectOn = C.viewClass == 1 || C.viewClass == 3;
        C.aspectRatio = 8;
    }

    // What evaluation must give.
    C.needNormals = !C.planar && ((C.switches & kLwDecompNormals) || C.angleTest);
    // A patch needs derivatives for its normals, which LwDecompEvaluate forms as their cross
    // product. Quadrics have a normal routine of their own and need none for that.
    C.needDerivatives = (C.switches & (kLwDecompDerivatives | kLwDecompLengths)) ||
                        (C.planar && C.angleTest) || (C.needNormals && C.patch);

    // The surface's own range.
    if (C.patch) {
        LiBound2D own;
        LwGetPatchParameterRect(static_cast<LwPatchSurface*>(C.cprim->surface), &own);
        C.uStart = own.umin;
        C.uExtent = double(own.umax) - own.umin;
        C.vStart = own.vmin;
        C.vExtent = double(own.vmax) - own.vmin;
    } else {
        C.uStart = C.vStart = 0;
        C.uExtent = C.vExtent = 1;
    }
    // The share of the surface's own range that is in use. Multiplying a derivative by it gives
    // the change per unit of the used rectangle: a range of 0.25 to 0.75 on a surface running from
    // 0 to 1 halves the derivatives.
    C.uFactor = C.uExtent != 0 ? (double(C.umax) - C.umin) / C.uExtent : 1;
    C.vFactor = C.vExtent != 0 ? (double(C.vmax) - C.vmin) / C.vExtent : 1;
    return true;
}

namespace {

void EvaluateCorner(LwDecompVertex* v) {
    LwDecompEvaluate(v);
}

// Steps 9 to 11 of the set-up: the template and the corner vertices.
bool PrepareVertices(bool with_template) {
    // Needs LwDecompSetUp to have succeeded, since it reads C.cprim and C.switches. Corners
    // already present are kept, so values given by the user are not overwritten.
    LwClearVertexTemplate();
    if (!C.cprim->corners[0]) LwSetCPrimitiveCorners(C.primitive, 0, nullptr, nullptr);
    if (with_template) {
        int ids[5];
        int n = 0;
        // The position is always first and four switches can follow, which just fills the five
        // entries.
        ids[n++] = kLwVarP;
        if (C.switches & kLwDecompNormals) ids[n++] = kLwVarN;
        if (C.switches & kLwDecompParameters) ids[n++] = kLwVarUv;
        if (C.switches & kLwDecompDerivatives) ids[n++] = kLwVarDerivatives;
        if (C.switches & kLwDecompLengths) ids[n++] = kLwVarDudv;
        LwSetVertexTemplate(n, ids, 0);
        C.format = LwCurrentVertexTemplate();
        if (!C.format) {
            LwReport(kLwMsgGeneral, kLwError, "Error creating template");
            return false;
        }
    }
    // Tested even though corners were asked for above, as that call may have left some of them
    // null; here this counts as lack of memory.
    if (!C.cprim->corners[0] || !C.cprim->corners[1] || !C.cprim->corners[2] ||
        !C.cprim->corners[3]) {
        LwDecompShortOfMemory();
        return false;
    }
    if (!LwMakeCornerVertices(C.cprim, EvaluateCorner, C.corners)) {
        LwDecompShortOfMemory();
        return false;
    }
    return true;
}

}  // namespace

// ---- Evaluation ----

void LwDecompSurfacePoint(double u, double v, float world[3], float clip[4]) {
    float p[3];
    C.cprim->methods->pointAt(C.primitive, u, v, p);
    if (C.transform)
        LwTransformPointAffine(world, p, C.transform->forward);
    else
        std::memcpy(world, p, sizeof p);
    // Starts from the surface's own point, because C.toScreen already contains the transform;
    // starting from `world` would apply it twice.
    ToScreen(p, C.toScreen, clip);
}

namespace {

// The surface normal at (u, v); a quadric with remembered angles gives
// the same values for less.
void SurfaceNormal(double u, double v, float n[3]) {
    if (C.quadric) {
        auto* q = static_cast<LwQuadricSurface*>(C.cprim->surface);
        if (q->procedures && q->procedures->rememberedNormalAt) {
            q->procedures->rememberedNormalAt(q, u, v, n);
            return;
        }
    }
    C.cprim->methods->normalAt(C.primitive, u, v, n);
}

// Normal, pixel and facing of a vertex whose positions are known.
void EvaluateKnown(LwDecompVertex* v, const float world[3], const float clip[4]) {
    // Used when the caller already has the position and needs no derivatives, so these are set to
    // zero rather than computed.
    std::memcpy(v->P, world, sizeof v->P);
    std::memcpy(v->clip, clip, sizeof v->clip);
    v->dPdu[0] = v->dPdu[1] = v->dPdu[2] = v->dPdv[0] = v->dPdv[1] = v->dPdv[2] = 0.0f;
    if (C.needNormals) {
        SurfaceNormal(v->u, v->v, v->N);
        // The flip must come before SetFacing, or front and back would be swapped for a primitive
        // of negative orientation.
        if (C.cprim->orientation < 0)
            for (float& x : v->N) x = -x;
        if (C.transform) CarryNormal(v->N);
        SetFacing(v);
    } else {
        v->N[0] = v->N[1] = v->N[2] = 0.0f;
        // A value apart from SetFacing's 0 to 2, meaning that no normal was evaluated and the
        // facing is not known.
        v->facing = 3;
    }
    v->front = LwDecompPixel(v->clip, v->pixel) ? 1 : 0;
}

}  // namespace

// Evaluates in surface coordinates first and moves the results to world space afterwards; the clip
// position is taken from the untransformed point. Reads only u and v from the vertex, so it can be
// called again after the context has changed, as DecomposePieces does.
void LwDecompEvaluate(LwDecompVertex* v) {
    float p[3], du[3], dv[3];
    const LwCPrimMethods* m = C.cprim->methods;
    if (C.needDerivatives) {
        LwDerivativesAt(C.primitive, v->u, v->v, p, du, dv);
    } else {
        m->pointAt(C.primitive, v->u, v->v, p);
        du[0] = du[1] = du[2] = dv[0] = dv[1] = dv[2] = 0.0f;
    }
    if (C.needNormals) {
        if (C.quadric) {
            SurfaceNormal(v->u, v->v, v->N);
        } else {
            double n[3];
            Cross(du, dv, n);
            double l = Length3(n);
            // The derivatives vanish or run parallel where, for example, an edge of the patch
            // shrinks to a point. Averaged derivatives then give a usable normal; they work on
            // copies, so the vertex keeps its true derivatives.
            if (l < 0.00001) {
                float au[3], av[3];
                std::memcpy(au, du, sizeof au);
                std::memcpy(av, dv, sizeof av);
                LwAverageDerivatives(C.primitive, v->u, v->v, 1, au, av);
                Cross(au, av, n);
                l = Length3(n);
            }
            // If even the averaged product is too small it is stored unscaled, since dividing by
            // it would blow up rounding noise.
            const double f = l >= 0.00001 ? 1 / l : 1;
            for (int i = 0; i < 3; ++i) v->N[i] = static_cast<float>(n[i] * f);
        }
        if (C.cprim->orientation < 0)
            for (float& x : v->N) x = -x;
    } else {
        v->N[0] = v->N[1] = v->N[2] = 0.0f;
    }
    ToScreen(p, C.toScreen, v->clip);
    if (C.transform) {
        LwTransformPointAffine(v->P, p, C.transform->forward);
        if (C.needNormals) CarryNormal(v->N);
        CarryDirection(du);
        CarryDirection(dv);
    } else {
        std::memcpy(v->P, p, sizeof p);
    }
    for (int i = 0; i < 3; ++i) {
        v->dPdu[i] = static_cast<float>(du[i] * C.uFactor);
        v->dPdv[i] = static_cast<float>(dv[i] * C.vFactor);
    }
    v->front = LwDecompPixel(v->clip, v->pixel) ? 1 : 0;
    if (C.needNormals)
        SetFacing(v);
    else
        v->facing = 3;
}

LwDecompVertex* LwDecompMakeVertex(float u, float v) {
    return LwDecompMakeVertexAt(u, v, nullptr, nullptr, nullptr);
}

// `clip` must be given whenever `world` is. A null `st` means the surface parameters are
// interpolated from the corners, so the corners should exist by then. Returns null, with the run
// interrupted, when memory is short.
LwDecompVertex* LwDecompMakeVertexAt(float u, float v, const float* world, const float* clip,
                                     const float* st) {
    LwDecompVertex* vertex = LwNewDecompVertex(u, v);
    if (!vertex) {
        LwDecompShortOfMemory();
        return nullptr;
    }
    if (st) {
        vertex->s = st[0];
        vertex->t = st[1];
    } else {
        SurfaceParameters(vertex);
    }
    // Derivatives come with the point; only a point already known is spared.
    if (world && !C.needDerivatives)
        EvaluateKnown(vertex, world, clip);
    else
        LwDecompEvaluate(vertex);
    if (C.collecting) {
        // Kept apart from the chain: it outlives the piece being made.
        int count;
        LwDecompVertex* head;
        LwGetDecompVertices(&count, &head);
        // The vertex is taken off the head of the chain by restarting the chain at its successor
        // with a count one lower, then pushed onto C.shared. LwDecompRelease after a piece
        // therefore does not free it; FreeShared does at the end.
        if (head == vertex) {
            LwResetDecompVertices(count - 1, vertex->next);
            vertex->next = C.shared;
            C.shared = vertex;
        } else {
            LwResetDecompVertices(count, head);
        }
    }
    return vertex;
}

// ---- Output ----

void LwDecompFillBlock(LwDecompVertex* v) {
    LwVertexHeader* block = v->vertexData;
    if (!block) return;
    std::memcpy(block->P, v->P, sizeof block->P);
    std::memcpy(block->clip, v->clip, sizeof block->clip);
    const LwVertexTemplate* f = C.format;
    if (!f) return;
    // A negative offset means the template has no such field; position and clip coordinates are
    // stored whatever the template holds.
    if (f->offsetN >= 0) std::memcpy(LwVertexFloats(block, f->offsetN), v->N, sizeof v->N);
    if (f->offsetUv >= 0) {
        float* uv = LwVertexFloats(block, f->offsetUv);
        uv[0] = v->s;
        uv[1] = v->t;
    }
    if (f->offsetDerivatives >= 0 || f->offsetDudv >= 0) {
        float du[3], dv[3];
        std::memcpy(du, v->dPdu, sizeof du);
        std::memcpy(dv, v->dPdv, sizeof dv);
        // Measured before the vectors are normalised, as afterwards the lengths would be lost. A
        // derivative of (3, 4, 0) is written as direction (0.6, 0.8, 0) with length 5.
        const double lu = Length3(du), lv = Length3(dv);
        Normalise(du);
        Normalise(dv);
        if (f->offsetDerivatives >= 0) {
            float* d = LwVertexFloats(block, f->offsetDerivatives);
            std::memcpy(d, du, sizeof du);
            std::memcpy(d + 3, dv, sizeof dv);
        }
        if (f->offsetDudv >= 0) {
            float* l = LwVertexFloats(block, f->offsetDudv);
            l[0] = static_cast<float>(lu);
            l[1] = static_cast<float>(lv);
        }
    }
}

void LwDecompEmitPolygon(int count, LwDecompVertex* const* vertices) {
    if (C.interrupted || count < 3) return;
    // Checked before the output polygon is begun, so one missing vertex drops the polygon as a
    // whole instead of leaving a half-built one.
    for (int k = 0; k < count; ++k)
        if (!vertices[k] || !vertices[k]->vertexData) return;
    if (!LwBeginOutputPolygon()) {
        LwDecompShortOfMemory();
        return;
    }
    for (int i = 0; i < count; ++i) {
        // A mirroring transform turns the winding round; sending the vertices as 2, 1, 0 instead
        // of 0, 1, 2 restores it.
        LwDecompVertex* v = vertices[C.mirror ? count - 1 - i : i];
        // A block is filled only before its first use and is then shared by the neighbouring
        // polygons. Changes made to the vertex after that do not reach the block, which is why
        // DecomposePieces renews it.
        if (v->vertexData->useCount <= 0) LwDecompFillBlock(v);
        if (!LwAddOutputVertex(v->vertexData)) {
            LwDecompShortOfMemory();
            return;
        }
    }
    LwEndOutputPolygon();
}

namespace {

void TrimmedPolygon(int count, void** data, int) {
    auto* const* v = reinterpret_cast<LwDecompVertex* const*>(data);
    if (C.patch && !C.planar && count > 3) {
        // Patches give triangles only.
        for (int i = 1; i + 1 < count; ++i) {
            LwDecompVertex* t[3] = {v[0], v[i], v[i + 1]};
            LwDecompEmitPolygon(3, t);
        }
        return;
    }
    LwDecompEmitPolygon(count, v);
}

}  // namespace

void LwDecompOutputCells() {
    if (!C.root || C.interrupted) return;
    if (!LwBeginOutputMesh()) {
        LwDecompShortOfMemory();
        return;
    }
    const bool triangles = C.patch && !C.planar;
    if (C.trimmedRoot) {
        // A tiling short of memory has cells or triangles missing.
        if (!LwEmitTrimmedTree(C.root, triangles ? 1 : 0, LwDecompTrimmedVertex, 0, TrimmedPolygon))
            LwDecompShortOfMemory();
    } else if (triangles)
        LwQuadTreeTriangles(C.root, Triangle);
    else
        LwQuadTreePolygons(C.root, Polygon);
    // The mesh is abandoned rather than closed, so a surface with holes from missing cells never
    // reaches the output list.
    if (C.interrupted) {
        LwAbandonOutput();
        return;
    }
    if (LiPrimitive* mesh = LwEndOutputMesh()) {
        LwCopyPrimitiveAttributes(mesh, C.primitive);
        LwLinkListAppend(C.output, mesh);
    }
}

// ---- Release ----

void LwDecompRelease() {
    // Also called on paths where set-up failed, so it copes with a missing root. C.loops is left
    // alone, because loops may be shared between pieces; Decompose or DecomposePieces frees them.
    if (C.root) {
        if (C.trimmedRoot)
            LwFreeTrimmedTree(C.root, nullptr);
        else
            LwFreeQuadTree(C.root, nullptr, nullptr);
    }
    C.root = nullptr;
    C.trimmedRoot = false;
    LwFreeDecompVertices();
    // The corner vertices were freed with the others just above, so these pointers must not
    // outlive them.
    for (auto*& corner : C.corners) corner = nullptr;
    C.active = false;
}

namespace {

void FreeShared() {
    while (LwDecompVertex* v = C.shared) {
        C.shared = v->next;
        LwFreeDecompVertex(v);
    }
}

void FreeLoops() {
    LwFreeSegmentLoops(&C.loops, 1, nullptr);
}

// Step 7: decomposes the primitive set up in the context, its loops
// attached, into C.output.
void Decompose() {
    // Returns before anything is released, because the context belongs to the run already under
    // way.
    if (C.active) {
        LwReport(kLwMsgGeneral, kLwError, "Primitive data is already active");
        return;
    }
    C.active = true;
    const bool plain = !(C.switches & (kLwDecompParameters | kLwDecompDerivatives));
    // A flat primitive without parameters or derivatives needs no inner vertices, so its outline
    // is output directly. With loops this holds only for a whole primitive whose loops pass the
    // outer-or-boundary test; otherwise it is refined into cells.
    if (C.planar && plain &&
        (!C.loops || (!C.isPiece && LwAllLoopsOuterOrBoundary(C.loops)))) {
        LwDecompOutputBoundary();
    } else if (LwDecompRefine() && !C.interrupted) {
        LwDecompOutputCells();
    }
    LwDecompRelease();
    // Loops made for a split patch serve its other pieces too, so here they are freed only for a
    // whole primitive.
    if (!C.isPiece && !C.collecting) FreeLoops();
    LwReleaseFreeLists();
}

// One whole primitive (or one patch of a patch mesh) into `out`.
void DecomposeUnit(LiPrimitive* primitive, const LiRefinement& refinement, LwLinkList* out) {
    C.isPiece = false;
    if (!LwDecompSetUp(primitive, &refinement, true)) return;
    // Step 8: retained polygons.
    if (!refinement.retainPolygons) {
        // With retaining switched off, polygons kept by an earlier run are dropped; with it on,
        // kept ones are output and the decomposition is skipped.
        LwFreeRetainedGeometry(primitive, 1);
    } else if (LwHasRetainedGeometry(primitive, 1)) {
        OutputRetained(primitive, out);
        return;
    }
    LwLinkList made;
    LwLinkListClear(&made);
    // The cells go to a local list first, so that an interrupted run can be thrown away without
    // touching the caller's list.
    C.output = &made;
    if (!PrepareVertices(true)) {
        LwDecompRelease();
        return;
    }
    LwCPrimitiveRoot* root = Data(primitive)->root;
    if (root->trimCurves && root->trimCurves->loops.count > 0) {
        // Must follow PrepareVertices, as vertices made without corners would get no interpolated
        // s and t. No loops on a trimmed primitive is treated as failure, since going on would
        // output the surface untrimmed.
        C.loops = LwDecompMakeLoops();
        if (!C.loops) {
            LwDecompRelease();
            return;
        }
    }
    Decompose();
    if (C.interrupted) {
        LwDeleteKernelPrimitives(&made);
        return;
    }
    if (refinement.retainPolygons)
        Retain(primitive, &made, out);
    else if (out)
        LwLinkListJoin(out, &made);
    else
        LwDeleteKernelPrimitives(&made);
}

// The pieces of a B-spline patch between its tangent breaks; false when it
// has none (or they cannot be had).
bool SplitAtBreaks(LiPrimitive* primitive, LwLinkList* pieces) {
    auto* patch = static_cast<LwPatchSurface*>(Data(primitive)->surface);
    if (!patch || patch->kind != kLwPatchBspline) return false;
    auto* b = static_cast<LwBsplineData*>(patch->kindData);
    LiBound2D rect;
    LwGetCPrimitiveRange(primitive, &rect);
    int counts[2] = {0, 0};
    for (int d = 0; d < 2; ++d) {
        const int n = d ? b->nv : b->nu, k = d ? b->kv : b->ku;
        const float* knots = d ? b->vKnots : b->uKnots;
        const double lo = d ? rect.vmin : rect.umin, hi = d ? rect.vmax : rect.umax;
        // The tangents are compared on one line only, half way across the other direction of the
        // range.
        const double middle = d ? 0.5 * (double(rect.umin) + rect.umax)
                                : 0.5 * (double(rect.vmin) + rect.vmax);
        int index = 0;
        float value;
        while (LwNextPatchBreakKnot(patch, d, &index, &value)) {
            // A break on the edge of the range, or within rounding of it, would cut off a piece
            // without area, so it is passed over.
            if (!(value > lo && value < hi) || Equal(value, lo) || Equal(value, hi)) continue;
            // The neighbouring distinct knots bound the sample offset.
            int first = index;
            while (first > 0 && Equal(knots[first - 1], value)) first--;
            int before = first - 1, after = index + 1;
            while (before > 0 && Equal(knots[before], value)) before--;
            while (after < n + k - 1 && Equal(knots[after], value)) after++;
            if (before < 0 || after > n + k - 1) continue;
            // Samples one hundredth of the shorter neighbouring interval to each side, which stays
            // inside both: for knots 0, 1 and 3 around the value 1, h is 0.01.
            const double h = 0.01 * std::fmin(value - knots[before], knots[after] - value);
            float p[3], d1[3], d2[3], other[3];
            if (d) {
                LwPatchPointAndDerivatives(patch, middle, value - h, p, other, d1);
                LwPatchPointAndDerivatives(patch, middle, value + h, p, other, d2);
            } else {
                LwPatchPointAndDerivatives(patch, value - h, middle, p, d1, other);
                LwPatchPointAndDerivatives(patch, value + h, middle, p, d2, other);
            }
            Normalise(d1);
            Normalise(d2);
            const double dot = double(d1[0]) * d2[0] + double(d1[1]) * d2[1] + double(d1[2]) * d2[2];
            // Only the directions count, not the speeds. Unit tangents with a dot product within
            // 0.001 of 1, which is about 2.5 degrees, are taken as smooth and the knot is no
            // break.
            if (std::fabs(dot - 1) < 0.001) continue;
            if (!AddBreak(d, counts[d], index)) {
                LwDecompShortOfMemory();
                // False alone would mean that there are no breaks; the caller tells the two cases
                // apart by C.interrupted.
                return false;
            }
            counts[d]++;
        }
    }
    if (counts[0] == 0 && counts[1] == 0) return false;
    // Span ranges between consecutive breaks, per direction.
    auto ranges = [&](int d, int piece, int* first, int* last) {
        // A piece starts at the span of its break knot and ends before the first knot equal to the
        // next break. With order 4, n = 7, knots 0 0 0 0 1 1 1 2 2 2 2 and the break stored at
        // index 6, the first piece covers spans 3 to 3 and the second 6 to 6.
        const int n = d ? b->nv : b->nu, k = d ? b->kv : b->ku;
        const float* knots = d ? b->vKnots : b->uKnots;
        *first = piece == 0 ? k - 1 : gBreaks[d][piece - 1];
        if (piece == counts[d]) {
            *last = n - 1;
        } else {
            int a = gBreaks[d][piece];
            while (a > 0 && Equal(knots[a - 1], knots[gBreaks[d][piece]])) a--;
            *last = a - 1;
        }
    };
    for (int j = 0; j <= counts[1]; ++j) {
        for (int i = 0; i <= counts[0]; ++i) {
            int fu, lu, fv, lv;
            ranges(0, i, &fu, &lu);
            ranges(1, j, &fv, &lv);
            LwPatchSurface* sub = LwCreateBsplineSubPatch(patch, fu, lu, fv, lv);
            if (!sub) {
                // A null result for a valid span range means memory ran out; for an empty range it
                // only means that there is nothing to make.
                if (fu <= lu && fv <= lv) {
                    LwDecompShortOfMemory();
                    // Returns true although the work is incomplete: the caller sees C.interrupted,
                    // skips the decomposition and deletes the pieces made so far.
                    return true;
                }
                continue;
            }
            LiBound2D own;
            LwGetPatchParameterRect(sub, &own);
            LiBound2D range = {std::fmax(own.umin, rect.umin), std::fmin(own.umax, rect.umax),
                               std::fmax(own.vmin, rect.vmin), std::fmin(own.vmax, rect.vmax)};
            // A piece lying wholly outside the primitive's range is given up, and its patch must
            // be released here because no primitive holds it yet.
            if (range.umax <= range.umin || range.vmax <= range.vmin) {
                LwReleasePatch(sub);
                continue;
            }
            float bound[6];
            LwGetPatchBound(sub, bound);
            LiPrimitive* piece = LwCreateCPrimitive(kPrimBSplinePatch, sub, &range, bound);
            if (!piece) {
                LwReleasePatch(sub);
                LwDecompShortOfMemory();
                return true;
            }
            LwCopyPrimitiveAttributes(piece, primitive);
            // Evaluation flips normals by this sign, so a piece without it would face the other
            // way from its parent.
            Data(piece)->orientation = Data(primitive)->orientation;
            LwSetCPrimitiveCorners(piece, 0, nullptr, nullptr);
            LwLinkListAppend(pieces, piece);
        }
    }
    return true;
}

// Step 5 for the pieces of a split B-spline patch.
void DecomposePieces(LiPrimitive* primitive, LwLinkList* pieces, const LiRefinement& refinement,
                     LwLinkList* out) {
    LwLinkList made;
    LwLinkListClear(&made);
    LwCPrimitiveRoot* root = Data(primitive)->root;
    const bool trimmed = root->trimCurves && root->trimCurves->loops.count > 0;
    segment_loop_2d* loops = nullptr;
    if (trimmed) {
        // The loops are made once on the whole patch so that the pieces
        // share their vertices.
        C.isPiece = false;
        if (!LwDecompSetUp(primitive, &refinement, true) || !PrepareVertices(true)) {
            LwDecompRelease();
            return;
        }
        // Set before the loops are made, so that their vertices go to C.shared and survive the
        // release two lines further on.
        C.collecting = true;
        C.shared = nullptr;
        loops = LwDecompMakeLoops();
        LwDecompRelease();
        if (!loops) {
            C.collecting = false;
            FreeShared();
            return;
        }
    } else {
        if (!refinement.retainPolygons) {
            LwFreeRetainedGeometry(primitive, 1);
        } else if (LwHasRetainedGeometry(primitive, 1)) {
            OutputRetained(primitive, out);
            return;
        }
    }
    for (auto* piece = static_cast<LiPrimitive*>(pieces->first); piece; piece = piece->next) {
        if (C.interrupted) break;
        C.isPiece = true;
        C.output = &made;
        if (!LwDecompSetUp(piece, &refinement, true) || !PrepareVertices(true)) {
            // A piece that fails set-up, for instance because it is out of view, is skipped and
            // the others still go ahead. If memory ran out, the test at the top of the loop ends
            // it.
            LwDecompRelease();
            continue;
        }
        if (loops) {
            // Trim vertices on the piece's border belong to this piece too.
            for (LwDecompVertex* v = C.shared; v; v = v->next) {
                // The u test leaves out the two ends in v, which the v test covers, so together
                // they take in the whole border including its corners.
                const bool on_u = (Equal(v->u, C.umin) || Equal(v->u, C.umax)) && v->v > C.vmin &&
                                  v->v < C.vmax;
                const bool on_v = (Equal(v->v, C.vmin) || Equal(v->v, C.vmax)) &&
                                  v->u >= C.umin && v->u <= C.umax;
                if (!on_u && !on_v) continue;
                // A block already used in another piece's mesh would not be filled again, and
                // refilling it would alter that mesh. A new block lets this piece store its own
                // normal on its side of the tangent break.
                if (v->vertexData && v->vertexData->useCount > 0 && !LwRenewVertexData(v)) {
                    LwDecompShortOfMemory();
                    break;
                }
                LwDecompEvaluate(v);
            }
            // The same loops run through every piece, so marks left by the previous one must be
            // cleared first.
            LwDecompResetLoopFlags(loops);
            C.loops = loops;
        }
        Decompose();
        // Detached here but not freed, as the next piece needs the loops again.
        C.loops = nullptr;
    }
    C.collecting = false;
    // The loops are freed before the shared vertices they were built on, and only after the last
    // piece is done with both.
    LwFreeSegmentLoops(&loops, 1, nullptr);
    FreeShared();
    if (C.interrupted) {
        LwDeleteKernelPrimitives(&made);
        return;
    }
    if (refinement.retainPolygons)
        Retain(primitive, &made, out);
    else if (out)
        LwLinkListJoin(out, &made);
    else
        LwDeleteKernelPrimitives(&made);
}

}  // namespace

// A null list asks only for polygons to be retained in the primitive; if retaining is off as well,
// old ones are freed and nothing is decomposed. The flags are reset for each primitive, so trouble
// with one is not carried into the next through the context.
void LwDecomposeCPrimitive(LiPrimitive* primitive, LwLinkList* list) {
    if (!primitive || !primitive->data || gRenderInterrupted) return;
    C.interrupted = false;
    C.memoryReported = false;
    C.collecting = false;
    C.shared = nullptr;
    LwClearVertexTemplate();
    const LiRefinement refinement = EffectiveRefinement(primitive);
    if (!list && !refinement.retainPolygons) {
        LwFreeRetainedGeometry(primitive, 1);
        return;
    }
    LwDecompSetView();
    C.noOutput = list == nullptr;
    if (primitive->type == kPrimPatchMesh) {
        auto* mesh = static_cast<LwPatchMeshRecord*>(primitive->data);
        for (auto* patch = static_cast<LiPrimitive*>(mesh->patches.first); patch;
             patch = patch->next) {
            if (C.interrupted) break;
            // Works on a copy, so the mesh's attributes can be laid over the patch without
            // changing the stored one.
            LiPrimitive* copy = LwCopyCPrimitive(patch);
            if (!copy) {
                LwDecompShortOfMemory();
                break;
            }
            LwCopyPrimitiveAttributes(copy, primitive);
            LwLinkList made;
            LwLinkListClear(&made);
            DecomposeUnit(copy, refinement, list ? &made : nullptr);
            LiDeletePrimitive(copy);
            // Patches finished earlier stay in the caller's list; only the polygons of the
            // interrupted one are deleted.
            if (C.interrupted)
                LwDeleteKernelPrimitives(&made);
            else if (list)
                LwLinkListJoin(list, &made);
        }
        return;
    }
    if (primitive->type == kPrimBSplinePatch) {
        // The grid cache is dropped before the pieces are made and again after they are deleted,
        // so that no cached entry outlives its patch.
        LwForgetBsplineGridCache();
        LwLinkList pieces;
        LwLinkListClear(&pieces);
        const bool split = SplitAtBreaks(primitive, &pieces);
        if (split && !C.interrupted) DecomposePieces(primitive, &pieces, refinement, list);
        const bool any = pieces.count > 0;
        while (auto* piece = static_cast<LiPrimitive*>(LwLinkListPop(&pieces))) {
            piece->origin = kOriginKernelCopy;
            LiDeletePrimitive(piece);
        }
        LwForgetBsplineGridCache();
        // Only an unsplit patch goes on to be decomposed whole; after a split that would output
        // the surface twice.
        if (split || any || C.interrupted) return;
    }
    DecomposeUnit(primitive, refinement, list);
    if (primitive->type == kPrimBSplinePatch) LwForgetBsplineGridCache();
}

void LwProfileCPrimitive(LiPrimitive* primitive, int surfaces, LwLinkList* list) {
    if (!primitive || !primitive->data || gRenderInterrupted) return;
    if (surfaces) {
        const uint8_t saved = gSwitches;
        // Surface profiling runs the normal decomposition with the optional vertex data switched
        // off. The caller's switches are saved and put back, since the next decomposition reads
        // them.
        gSwitches = 0;
        LwDecomposeCPrimitive(primitive, list);
        gSwitches = saved;
        return;
    }
    // This path does not go through LwDecomposeCPrimitive, so the flags must be cleared here; an
    // old interrupted flag would stop the work at once.
    C.interrupted = false;
    C.memoryReported = false;
    C.collecting = false;
    LwDecompProfileLines(primitive, true);
}
