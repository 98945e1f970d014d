// Ray casting through the octree, secondary rays, and the two ray-traced
// image modes: 8 casts one ray through every pixel centre, 9 casts rays
// through the pixel corners and integrates colour along the pixel edges,
// sampling more finely where colour or coverage changes fast.
#include "kernel/render/raytrace.h"

#include <cmath>
#include <cstring>

#include "kernel/hooks.h"
#include "kernel/render/lighting.h"
#include "kernel/render/octtree.h"
#include "kernel/render/scan.h"
#include "kernel/shading.h"

namespace {

// Number of LwTraceRay calls now nested inside one another. It rises just before a secondary ray
// is cast and falls after it, so it is 0 while a camera ray's own hit is being shaded.
int gRayDepth = 0;
// A secondary ray is cast only while this is greater than gRayDepth, so 0 turns secondary rays off
// altogether.
int gDepthLimit = 16;
// Product of the factors of all LwTraceRay calls in progress: a factor of 0.5 inside another of
// 0.5 casts with 0.25. Each call puts the previous value back.
float gRayWeight = 1.0f;

// Row buffers.
uint8_t* gRow = nullptr;
float* gCornerColour = nullptr;  // W + 1 colours
// Interleaved: entry 2i is the alpha of corner i, entry 2i + 1 the alpha sum of pixel i's top
// edge, and entry 2W the alpha of the last corner.
float* gCornerAlpha = nullptr;   // corner alpha and top-edge alpha sum per pixel, then the last corner
int32_t* gTopCount = nullptr;
// Sum of the midpoints of the edge's counted intervals, measured from the pixel's right corner (0)
// to its left corner (1).
float* gTopPosition = nullptr;
float* gTopColour = nullptr;

// Camera of the image being traced.
struct CameraRays {
    int perspective;
    float eye[3];
    float view[3];
    float hither, yon;
    double parallel_tmin, parallel_tmax;
    float base[3];  // image-plane vector of position (0, 0)
    float hs[3], vs[3];
};
CameraRays gCamera;
int64_t gCameraRays = 0;

inline void Set3(float out[3], const float a[3]) {
    out[0] = a[0];
    out[1] = a[1];
    out[2] = a[2];
}

void Background(const float direction[3]) {
    LiShadingSample& s = gShadingSample;
    if (gLwBackgroundRoutine) {
        Set3(s.unitI, direction);
        gLwBackgroundRoutine(gLwBackgroundBlock);
    } else {
        s.Cb[0] = s.Cb[1] = s.Cb[2] = 0.0f;
    }
}

void PrepareCamera() {
    const LwEnvironment& e = gLwEnvironment;
    CameraRays& c = gCamera;
    c.perspective = e.perspective;
    Set3(c.eye, e.view_eye);
    Set3(c.view, e.D);
    c.hither = e.hither;
    c.yon = e.yon;
    c.parallel_tmin = c.hither > 0.001f ? double(c.hither) : 0.001;
    c.parallel_tmax = c.yon > c.parallel_tmin ? double(c.yon) : c.parallel_tmin;
    for (int i = 0; i < 3; ++i) {
        c.hs[i] = e.scaled_U[i] / e.width;
        c.vs[i] = e.scaled_V[i] / e.height;
        // In perspective the vector is relative to the eye and gives a ray direction; in parallel
        // projection it is a point in space that CameraRay uses as the ray origin.
        c.base[i] = e.perspective ? e.corner[i] - e.view_eye[i] : e.corner[i] - e.D[i];
    }
    gCameraRays = 0;
}

// The image-plane vector of position (x, y) in pixels.
void PlaneVector(double x, double y, float p[3]) {
    const CameraRays& c = gCamera;
    for (int i = 0; i < 3; ++i)
        p[i] = static_cast<float>(c.base[i] + x * c.hs[i] + y * c.vs[i]);
}

// Casts the camera ray of an image-plane vector.
void CameraRay(const float p[3], float colour[3], float* alpha) {
    const CameraRays& c = gCamera;
    LiShadingSample& s = gShadingSample;
    float origin[3], d[3];
    double tmin, tmax;
    if (c.perspective) {
        const double l = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
        for (int i = 0; i < 3; ++i) d[i] = l > 0.0 ? static_cast<float>(p[i] / l) : p[i];
        double cosine = double(d[0]) * c.view[0] + double(d[1]) * c.view[1] + double(d[2]) * c.view[2];
        if (!(cosine > 0.001)) cosine = 0.001;
        // hither and yon are depths along the view axis, while the cast wants distances along the
        // ray, hence the division by the cosine: hither 1 at a cosine of 0.5 starts the ray at
        // distance 2. The cosine is held at 0.001 or more so that the division stays finite.
        tmin = c.hither / cosine;
        if (!(tmin > 0.001)) tmin = 0.001;
        tmax = c.yon / cosine;
        // Keeps the interval from being reversed. Written as a negated comparison, it also
        // replaces a NaN.
        if (!(tmax >= tmin)) tmax = tmin;
        Set3(origin, c.eye);
    } else {
        Set3(origin, p);
        Set3(d, c.view);
        tmin = c.parallel_tmin;
        tmax = c.parallel_tmax;
    }
    Set3(s.unitI, d);
    LwCastRay(colour, origin, d, tmin, tmax, nullptr);
    *alpha = s.alpha;
    ++gCameraRays;
}

// Polls before a row; false when the image is to end.
bool RowGoesOn(LwPollReset reset) {
    if (LwRowCheckDue()) {
        if (gRenderInterrupted || LwPollDisplayDriver()) {
            gRenderInterrupted = 1;
            return false;
        }
        if (reset) reset();
    }
    return !gRenderInterrupted;
}

struct EdgeSums {
    int count;
    float position;
    float colour[3];
    float alpha;
};

// Integrates one whole pixel edge, t from 0 at p0 to 1 at p0 + difference. LwSampleEdgeAdaptive
// adds to its sums, so they must start at zero here. Depth 4 limits the finest interval to 1/16 of
// the edge and the extra rays to 15.
EdgeSums Integrate(const float p0[3], const float c0[3], float a0, const float difference[3],
                   const float c1[3], float a1) {
    EdgeSums e = {0, 0.0f, {0.0f, 0.0f, 0.0f}, 0.0f};
    e.count = LwSampleEdgeAdaptive(0.0f, p0, c0, a0, 1.0f, difference, c1, a1, 4, &e.position,
                                   e.colour, &e.alpha);
    return e;
}

void FreeBuffers() {
    LwFreeRenderMemory(gRow);
    LwFreeRenderMemory(gCornerColour);
    LwFreeRenderMemory(gCornerAlpha);
    LwFreeRenderMemory(gTopCount);
    LwFreeRenderMemory(gTopPosition);
    LwFreeRenderMemory(gTopColour);
    gRow = nullptr;
    gCornerColour = gCornerAlpha = gTopPosition = gTopColour = nullptr;
    gTopCount = nullptr;
}

}  // namespace

// ---- Rays ----

int LwCastRay(float colour[3], const float origin[3], const float direction[3], double tmin,
              double tmax, void* excluded) {
    LiShadingSample& s = gShadingSample;
    float o[3], d[3];
    // Worked on as copies, because the loop moves the origin on and because the caller's arrays
    // may lie in the shading sample that shading overwrites.
    Set3(o, origin);
    Set3(d, direction);
    // The result is sum + through x (what lies behind), its coverage
    // alpha_base + alpha_scale x (the coverage behind); each transparent
    // surface passed extends both, so no surface needs a frame of its own.
    float sum[3] = {0.0f, 0.0f, 0.0f}, through[3] = {1.0f, 1.0f, 1.0f};
    float alpha_base = 0.0f, alpha_scale = 1.0f;
    bool pushed = false;
    int hit = 0;
    for (;;) {
        LwPolygon* polygon = LwIntersectScene(o, d, tmin, tmax, excluded);
        if (!polygon) {
            Background(d);
            for (int i = 0; i < 3; ++i) sum[i] += through[i] * s.Cb[i];
            break;
        }
        hit = 1;
        LwShadeHit(o, d, polygon);
        const float a = s.alpha;
        float m = s.To[0] > s.To[1] ? s.To[0] : s.To[1];
        if (s.To[2] > m) m = s.To[2];
        const bool opaque = !(a < 1.0f || m > 0.0f);
        // The sample is pushed once, at the first transparent surface, however many follow. If the
        // push is refused, the surface is treated as opaque and ends the ray.
        if (!opaque && !pushed) pushed = LwPushShadingSample() != 0;
        if (opaque || !pushed) {
            for (int i = 0; i < 3; ++i) sum[i] += through[i] * s.Co[i];
            alpha_base += alpha_scale * a;
            break;
        }
        for (int i = 0; i < 3; ++i) {
            sum[i] += through[i] * s.Co[i];
            // Light from behind comes through where the surface does not cover, 1 - a, and by its
            // transmission To per channel. With a = 0.75 and To = 0 a quarter passes. Co is added
            // above without being multiplied by a.
            through[i] *= (a < 1.0f ? 1.0f - a : 0.0f) + s.To[i];
        }
        // The largest transmission channel m lowers the surface's own coverage to (1 - m) a, and
        // what lies behind counts for the rest. With a = 0.5 and m = 0, base and scale both become
        // 0.5, so an opaque surface behind brings the total to 1.
        alpha_base += alpha_scale * (1.0f - m) * a;
        alpha_scale *= 1.0f - (1.0f - m) * a;
        // Behind the surface, from just beyond it.
        const double distance = s.modI;
        Set3(o, s.Pw);
        tmin = static_cast<double>(0.001f);
        // tmax is measured from the origin, which has just moved to the hit point, so the far end
        // stays where it was: a limit of 10 with a hit at 4 leaves 6.
        tmax -= distance;
        excluded = polygon;
    }
    // The pop comes before the totals are stored, so that they land in the caller's sample. On a
    // complete miss only alpha is set and Co is left alone; a ray that passed a transparent
    // surface and then met the background still counts as a hit.
    if (pushed) LwPopShadingSample();
    if (hit) {
        Set3(s.Co, sum);
        s.alpha = alpha_base;
    } else {
        s.alpha = 0.0f;
    }
    Set3(colour, sum);
    return hit;
}

int LwTraceRay(float colour[3], const float origin[3], const float direction[3], double factor) {
    const float w = static_cast<float>(gRayWeight * factor);
    // Both limits are strict: a weight equal to the threshold already gets the ambient colour.
    if (!(gDepthLimit > gRayDepth && w > LwGetRayWeightThreshold())) {
        LwAmbient(colour);
        return 0;
    }
    float o[3], d[3], local[3];
    Set3(o, origin);
    Set3(d, direction);
    if (!LwPushShadingSample()) {
        LwAmbient(colour);
        return 0;
    }
    ++gRayDepth;
    // The surface being shaded is excluded, so that the new ray does not meet it again at its
    // starting point.
    void* excluded = gShadingSample.surface;
    const float previous = gRayWeight;
    gRayWeight = w;
    const int hit = LwCastRay(local, o, d, 0.001, 1e20, excluded);
    gRayWeight = previous;
    LwPopShadingSample();
    --gRayDepth;
    // Copied out only after the pop, since colour may point into the shading sample.
    Set3(colour, local);
    return hit;
}

void LwResetRayWeight() {
    gRayWeight = 1.0f;
}

void LwEnableSecondaryRays() {
    gDepthLimit = LwGetMaxRayDepth();
}

void LwDisableSecondaryRays() {
    gDepthLimit = 0;
}

// Halves the interval until the largest difference in colour or alpha between its ends is at most
// the threshold times its length, or the depth runs out. The sums are added to, never cleared.
// Only intervals that reach depth 0 are counted and give their midpoints, so the count and
// positions show where along the edge the change lies.
int LwSampleEdgeAdaptive(float t0, const float direction0[3], const float colour0[3],
                         float alpha0, float t1, const float difference[3],
                         const float colour1[3], float alpha1, int depth, float* position_sum,
                         float colour_sum[3], float* alpha_sum) {
    float contrast = std::fabs(alpha0 - alpha1);
    for (int i = 0; i < 3; ++i) {
        const float c = std::fabs(colour0[i] - colour1[i]);
        if (c > contrast) contrast = c;
    }
    const float span = t1 - t0;
    if (contrast - span * LwGetAntiAliasThreshold() <= 0.0f || depth < 1) {
        // The trapezoid rule without its factor of a half: a whole edge of constant colour c sums
        // to 2c. The pixel's weighting in LwRayTraceFull makes up for it.
        for (int i = 0; i < 3; ++i) colour_sum[i] += span * (colour0[i] + colour1[i]);
        *alpha_sum += span * (alpha0 + alpha1);
        if (depth < 1) {
            *position_sum += (t0 + t1) / 2.0f;
            return 1;
        }
        return 0;
    }
    float half[3], p[3], m[3], am;
    for (int i = 0; i < 3; ++i) {
        // The midpoint is found in the image plane and not between unit directions; CameraRay
        // normalises it, so both halves cover equal lengths of the pixel edge.
        half[i] = difference[i] / 2.0f;
        p[i] = direction0[i] + half[i];
    }
    CameraRay(p, m, &am);
    const float tm = (t0 + t1) / 2.0f;
    return LwSampleEdgeAdaptive(t0, direction0, colour0, alpha0, tm, half, m, am, depth - 1,
                                position_sum, colour_sum, alpha_sum) +
           LwSampleEdgeAdaptive(tm, p, m, am, t1, half, colour1, alpha1, depth - 1, position_sum,
                                colour_sum, alpha_sum);
}

// ---- Images ----

int LwAllocateRayTraceBuffers(int full) {
    const LwEnvironment& e = gLwEnvironment;
    const long w = e.region_width > 0 ? e.region_width : 1;
    FreeBuffers();
    bool ok = true;
    gRow = static_cast<uint8_t*>(LwAllocateRenderMemory(w * LwPixelSize(e.pixel_type)));
    ok = gRow != nullptr;
    if (ok && full) {
        gCornerColour = static_cast<float*>(LwAllocateRenderMemory((w + 1) * 3 * sizeof(float)));
        gCornerAlpha = static_cast<float*>(LwAllocateRenderMemory((2 * w + 1) * sizeof(float)));
        gTopCount = static_cast<int32_t*>(LwAllocateRenderMemory(w * sizeof(int32_t)));
        gTopPosition = static_cast<float*>(LwAllocateRenderMemory(w * sizeof(float)));
        gTopColour = static_cast<float*>(LwAllocateRenderMemory(w * 3 * sizeof(float)));
        ok = gCornerColour && gCornerAlpha && gTopCount && gTopPosition && gTopColour;
    }
    // What was had before a refusal goes back at once.
    if (!ok) FreeBuffers();
    LwEnableSecondaryRays();
    return ok ? 1 : 0;
}

void LwFreeRayTraceBuffers(int) {
    FreeBuffers();
    LwEndRayTracing();
}

void LwEndRayTracing() {
    LwFreeOctree();
}

void LwRayTracePreview(LwPollReset reset) {
    const LwEnvironment& e = gLwEnvironment;
    LiShadingSample& s = gShadingSample;
    if (!gRow) return;
    PrepareCamera();
    s.yi = static_cast<float>((e.y0 + 0.5) / e.height);
    const float yi_step = 1.0f / e.height;
    s.xp = e.x0;
    s.yp = e.y0;
    for (int y = e.y0; y <= e.y1; ++y) {
        if (!RowGoesOn(reset)) return;
        s.yp = y;
        s.xi = gLwFirstXi;
        uint8_t* out = gRow;
        for (int x = e.x0; x <= e.x1; ++x) {
            // Casting a ray can change the sample's position fields, so xi and yi are kept here
            // and set again after the pixel.
            const float xi = s.xi, yi = s.yi;
            s.xp = x;
            s.yp = y;
            float p[3], colour[3], alpha;
            PlaneVector(x + 0.5, y + 0.5, p);
            CameraRay(p, colour, &alpha);
            s.alpha = alpha;
            out = gLwPixelWriter(out, colour);
            s.xi = xi + gLwXiStep;
            s.yi = yi;
        }
        LwWriteScanline(y, gRow);
        s.yi += yi_step;
    }
}

void LwRayTraceFull(LwPollReset reset) {
    const LwEnvironment& e = gLwEnvironment;
    LiShadingSample& s = gShadingSample;
    // Testing one corner buffer is enough, since LwAllocateRayTraceBuffers gives all of them back
    // if any is refused.
    if (!gRow || !gCornerColour) return;
    PrepareCamera();
    const CameraRays& c = gCamera;
    const int W = e.x1 - e.x0 + 1;
    // Edges are integrated from the newer corner back to the known one, right to left and bottom
    // to top, hence the negated steps. The pixel weights below rely on these directions.
    const float minus_hs[3] = {-c.hs[0], -c.hs[1], -c.hs[2]};
    const float minus_vs[3] = {-c.vs[0], -c.vs[1], -c.vs[2]};
    s.yi = static_cast<float>((e.y0 + 0.5) / e.height);
    const float yi_step = 1.0f / e.height;
    s.xi = gLwFirstXi;
    s.xp = e.x0;
    s.yp = e.y0;

    // The top corner row and the top edges of the first pixel row.
    float left[3], left_colour[3], left_alpha;
    PlaneVector(e.x0, e.y0, left);
    CameraRay(left, left_colour, &left_alpha);
    Set3(gCornerColour, left_colour);
    gCornerAlpha[0] = left_alpha;
    for (int i = 0; i < W; ++i) {
        float right[3], colour[3], alpha;
        PlaneVector(e.x0 + i + 1, e.y0, right);
        CameraRay(right, colour, &alpha);
        const EdgeSums top = Integrate(right, colour, alpha, minus_hs, left_colour, left_alpha);
        gTopCount[i] = top.count;
        gTopPosition[i] = top.position;
        Set3(gTopColour + 3 * i, top.colour);
        gCornerAlpha[2 * i + 1] = top.alpha;
        Set3(gCornerColour + 3 * (i + 1), colour);
        gCornerAlpha[2 * (i + 1)] = alpha;
        Set3(left, right);
        Set3(left_colour, colour);
        left_alpha = alpha;
    }

    for (int y = e.y0; y <= e.y1; ++y) {
        if (!RowGoesOn(reset)) return;
        s.yp = y;
        s.xi = gLwFirstXi;
        const float row_yi = s.yi;
        // The bottom-left corner and the left edge of the first pixel.
        float bl[3], bl_colour[3], bl_alpha;
        PlaneVector(e.x0, y + 1, bl);
        CameraRay(bl, bl_colour, &bl_alpha);
        // Only the first pixel of a row needs its left edge cast; the others take over the right
        // edge of their neighbour. Each further pixel costs one new corner, its bottom edge and
        // its right edge.
        EdgeSums left_edge = Integrate(bl, bl_colour, bl_alpha, minus_vs, gCornerColour,
                                       gCornerAlpha[0]);
        uint8_t* out = gRow;
        for (int i = 0; i < W; ++i) {
            const float xi = s.xi;
            s.xp = e.x0 + i;
            float br[3], br_colour[3], br_alpha;
            PlaneVector(e.x0 + i + 1, y + 1, br);
            CameraRay(br, br_colour, &br_alpha);
            const EdgeSums bottom = Integrate(br, br_colour, br_alpha, minus_hs, bl_colour, bl_alpha);
            const EdgeSums right_edge = Integrate(br, br_colour, br_alpha, minus_vs,
                                                  gCornerColour + 3 * (i + 1),
                                                  gCornerAlpha[2 * (i + 1)]);
            const float* top_colour = gTopColour + 3 * i;
            const float top_alpha = gCornerAlpha[2 * i + 1];
            const int total = gTopCount[i] + bottom.count + left_edge.count + right_edge.count;
            // With no counted interval on any edge, the four edges weigh the same.
            float wx = 0.5f, wy = 0.5f;
            if (total >= 1) {
                // wx is the mean distance of the counted intervals from the right side, where
                // those of the left edge count as 1 and those of the right edge as 0; wy is the
                // same from the bottom. Suppose a vertical boundary crosses between 1/8 and 1/4
                // from the right. Top and bottom each count 2 intervals with position sum 0.15625
                // + 0.21875 = 0.375, so wx = 0.75 / 4 = 0.1875 and wy = 0.5. The left edge then
                // gets 0.8125, as its colour fills most of the pixel.
                wx = (left_edge.count + gTopPosition[i] + bottom.position) / total;
                wy = (gTopCount[i] + right_edge.position + left_edge.position) / total;
            }
            float colour[3];
            for (int k = 0; k < 3; ++k)
                colour[k] = 0.25f * ((1.0f - wx) * left_edge.colour[k] + wx * right_edge.colour[k] +
                                     (1.0f - wy) * top_colour[k] + wy * bottom.colour[k]);
            // The weights add up to 2 and each edge sum is twice a mean, so the factor 0.25
            // returns a constant alpha or colour unchanged.
            s.alpha = 0.25f * (wy * bottom.alpha + (1.0f - wy) * top_alpha + wx * right_edge.alpha +
                               (1.0f - wx) * left_edge.alpha);
            s.xp = e.x0 + i;
            s.yp = y;
            s.yi = row_yi;
            out = gLwPixelWriter(out, colour);
            s.xi = xi + gLwXiStep;
            // The bottom edge becomes the top edge of the pixel below.
            gTopCount[i] = bottom.count;
            gTopPosition[i] = bottom.position;
            Set3(gTopColour + 3 * i, bottom.colour);
            gCornerAlpha[2 * i + 1] = bottom.alpha;
            // Corner i of the row above is no longer needed, as the remaining pixels read only
            // corners further right. Storing corner i + 1 here as well would be premature; it
            // waits in bl_colour, and the last one is stored after the loop.
            Set3(gCornerColour + 3 * i, bl_colour);
            gCornerAlpha[2 * i] = bl_alpha;
            Set3(bl_colour, br_colour);
            bl_alpha = br_alpha;
            left_edge = right_edge;
        }
        Set3(gCornerColour + 3 * W, bl_colour);
        gCornerAlpha[2 * W] = bl_alpha;
        LwWriteScanline(y, gRow);
        s.yi = row_yi + yi_step;
    }
}

// ---- Start and stop ----

void LwInitialiseRayTracer() {
    LwInitialiseOctree();
    gRayDepth = 0;
    gDepthLimit = 16;
    gRayWeight = 1.0f;
}

void LwTerminateRayTracer() {
    // Also sets the pointers to null, so a later call to either image routine returns at once.
    FreeBuffers();
    LwTerminateOctree();
}

int64_t LwCameraRayCount() {
    return gCameraRays;
}
