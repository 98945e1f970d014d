// The render environment: camera, clipping distances, image and region,
// render mode and pixel type, the render primitives and scene bounds; the
// viewing data derived from them; the row loop of the scan renderers; and
// the start-up and shut-down of the whole kernel.
#include <cmath>
#include <cstring>

#include "kernel/geometry/ptplate.h"
#include "kernel/hooks.h"
#include "kernel/scene.h"

// Holds the kernel's single shared LwEnvironment and the functions that fill and read it. Changing
// the camera, clipping distances or image size raises its changed flag; while that is up,
// LwUpdateEnvironment and LwComputeViewing derive the matrices, image-plane vectors and half sizes
// from the stored values. Projection calls such as LiWorldToPixel bring that data up to date
// before using it. Scene bounds work in a similar way behind bounds_valid, gathered from the
// primitives when next asked for. LwSaveEnvironment and LwRestoreEnvironment bracket an internal
// render, LwScanImage drives the rows of the region, and LiInitialise and LiTerminate start and
// stop the modules around all this.
LwEnvironment gLwEnvironment = {};

namespace {

constexpr double kDegrees = 0.017453292519943295;

bool gInitialised = false;
// Set by the first accepted LiSetImageSize and not cleared by LiTerminate, so a chosen size
// survives a shut-down and a new LiInitialise.
bool gSizeEverSet = false;

// What LwSaveEnvironment keeps for an internal render.
struct SavedEnvironment {
    float eye[3], target[3], up[3];
    int32_t perspective;
    // The angle before any limits, so that LiSetCamera can apply them afresh on restore.
    float angle_given;
    float hither, yon;
    int32_t width, height;
    float pixel_aspect, scale;
    // The region as asked for, not as clamped; LiSetRenderRegion clamps it again on restore.
    int32_t request_x0, request_x1, request_y0, request_y1;
    int32_t render_mode, pixel_type;
};
// There is one slot, so saves do not nest: a second save before the restore overwrites the first.
SavedEnvironment gSaved = {};

void Copy3(float out[3], const float in[3]) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

// The comparison is exact. A NaN component differs even from itself, so it counts as a change on
// each call.
bool Differs3(const float a[3], const float b[3]) {
    return a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
}

double Length3(const float v[3]) {
    return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
}

void Cross(const float a[3], const float b[3], double out[3]) {
    out[0] = double(a[1]) * b[2] - double(a[2]) * b[1];
    out[1] = double(a[2]) * b[0] - double(a[0]) * b[2];
    out[2] = double(a[0]) * b[1] - double(a[1]) * b[0];
}

// A vector of zero length comes out as zeros instead of dividing by zero.
void Normalise(const double v[3], float out[3]) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(length > 0.0 ? v[i] / length : 0.0);
}

// The shape of the image as seen: 768 by 576 with a pixel aspect of 1 gives 1.333 and an inverse
// of 0.75. Height must be at least 1, which LiSetImageSize enforces.
void UpdateAspect() {
    LwEnvironment& e = gLwEnvironment;
    e.aspect = static_cast<float>(double(e.width) / e.height * e.pixel_aspect);
    e.inverse_aspect = e.aspect != 0.0f ? 1.0f / e.aspect : 0.0f;
}

// The camera frame: viewing eye, target and up with degenerate cases
// repaired, the unit view direction D and the image axes U (right) and V
// (down).
void BuildCameraFrame() {
    LwEnvironment& e = gLwEnvironment;
    // Repairs go to the view_ copies only, so LiGetCamera still returns the camera the caller set.
    Copy3(e.view_eye, e.eye);
    const float d[3] = {e.target[0] - e.eye[0], e.target[1] - e.eye[1], e.target[2] - e.eye[2]};
    const double length = Length3(d);
    // An eye and target closer than 0.001 define no direction, so the view falls back to looking
    // down the negative x axis at a point one unit away.
    if (length < 0.001) {
        e.D[0] = -1.0f;
        e.D[1] = e.D[2] = 0.0f;
        e.view_target[0] = e.eye[0] - 1.0f;
        e.view_target[1] = e.eye[1];
        e.view_target[2] = e.eye[2];
    } else {
        for (int i = 0; i < 3; ++i) e.D[i] = static_cast<float>(d[i] / length);
        Copy3(e.view_target, e.target);
    }
    Copy3(e.view_up, e.up);
    double across[3];
    Cross(e.view_up, e.D, across);
    // The cross product shrinks to nothing when up is parallel to the view direction or is itself
    // zero. U would then have no direction.
    if (std::sqrt(across[0] * across[0] + across[1] * across[1] + across[2] * across[2]) < 0.001) {
        // The z axis serves as the substitute up, except when the view itself runs along z; then y
        // is used, as z would be parallel again.
        const bool along_z = std::fabs(e.D[0]) < 0.001f && std::fabs(e.D[1]) < 0.001f;
        e.view_up[0] = 0.0f;
        e.view_up[1] = along_z ? 1.0f : 0.0f;
        e.view_up[2] = along_z ? 0.0f : 1.0f;
    }
    double u[3], v[3];
    // The order of the factors fixes the signs. With D = (-1, 0, 0) and up = (0, 0, 1), U becomes
    // (0, 1, 0) and V becomes (0, 0, -1), which points down the image.
    Cross(e.D, e.view_up, u);
    Normalise(u, e.U);
    Cross(e.D, e.U, v);
    Normalise(v, e.V);
}

// Both ends are inclusive pixel numbers, hence the + 1 in the sizes and the far edges. The edges
// are in clip space, -1 to 1 over the whole image with y upwards. In a width of 768, columns 192
// to 383 give a region width of 192, left -0.5 and right 0.
void SetRegionBounds(int x0, int x1, int y0, int y1) {
    LwEnvironment& e = gLwEnvironment;
    e.x0 = x0;
    e.x1 = x1;
    e.y0 = y0;
    e.y1 = y1;
    e.region_width = x1 - x0 + 1;
    e.region_height = y1 - y0 + 1;
    e.left = static_cast<float>(2.0 * x0 / e.width - 1.0);
    e.right = static_cast<float>(2.0 * (x1 + 1) / e.width - 1.0);
    e.top = static_cast<float>(1.0 - 2.0 * y0 / e.height);
    e.bottom = static_cast<float>(1.0 - 2.0 * (y1 + 1) / e.height);
}

// Overwrites the requested region as well, so LiGetRenderRegion reports the whole image
// afterwards.
void WholeImageRegion() {
    LwEnvironment& e = gLwEnvironment;
    e.request_x0 = 0;
    e.request_x1 = e.width - 1;
    e.request_y0 = 0;
    e.request_y1 = e.height - 1;
    SetRegionBounds(0, e.width - 1, 0, e.height - 1);
    e.left = -1.0f;
    e.right = 1.0f;
    e.top = 1.0f;
    e.bottom = -1.0f;
}

int Clamp(int value, int low, int high) {
    return value < low ? low : (value > high ? high : value);
}

// One coordinate of a pixel from a clip-space fraction (0 at the left or top).
int PixelIndex(double fraction, int size) {
    // The negated test matters: NaN fails every comparison, so a plain test for below zero would
    // let it through to the integer conversion, whose result would be undefined.
    if (!(fraction >= 0.0)) return 0;  // also NaN
    // A fraction of exactly 1 would give an index of size, one past the last pixel. With a size of
    // 768, 0.5 gives 384 and 1.0 gives 767; points outside the image land on its edge.
    if (fraction >= 1.0) return size - 1;
    return static_cast<int>(fraction * size);  // 0 <= fraction < 1
}

}  // namespace

// ---- Camera and clipping ----

void LiSetCamera(const float eye[3], const float target[3], const float up[3], int perspective,
                 double angle) {
    LwEnvironment& e = gLwEnvironment;
    const float* given[3] = {eye, target, up};
    float* stored[3] = {e.eye, e.target, e.up};
    for (int k = 0; k < 3; ++k)
        if (Differs3(given[k], stored[k])) {
            Copy3(stored[k], given[k]);
            LwMarkEnvironmentChanged();
        }
    const bool kind_changed = perspective != e.perspective;
    if (kind_changed) {
        e.perspective = perspective;
        LwMarkEnvironmentChanged();
    }
    // Compared as float, the form in which it is stored. A double such as 33.3 would otherwise
    // differ from its stored value on each call and mark a change every time.
    const bool angle_changed = static_cast<float>(angle) != e.angle_given;
    if (angle_changed) {
        e.angle_given = static_cast<float>(angle);
        LwMarkEnvironmentChanged();
    }
    // A change of projection kind also matters, because the limits start again from angle_given.
    // An angle of 200 is used as 200 in parallel, as 179 after a switch to perspective, and as 200
    // again on switching back.
    if (angle_changed || kind_changed) {
        // The limit of 179 holds for perspective angles only, whichever changed.
        double used = e.angle_given < 0.001f ? 0.001 : e.angle_given;
        if (perspective && used > 179.0) used = 179.0;
        e.angle = static_cast<float>(used);
    }
    // Only perspective reads the radians; the parallel branch of LwComputeViewing takes e.angle
    // directly. A switch to perspective passes through here and refreshes them.
    if (perspective) e.angle_radians = static_cast<float>(e.angle * kDegrees);
    // The frame is built at once, not left to LwComputeViewing, because LiFitHitherYon reads D
    // without updating the viewing data first.
    if (e.changed) BuildCameraFrame();
}

// Returns the angle as given to LiSetCamera, rounded to float but without the limits that shape
// e.angle.
void LiGetCamera(float eye[3], float target[3], float up[3], int* perspective, double* angle) {
    const LwEnvironment& e = gLwEnvironment;
    Copy3(eye, e.eye);
    Copy3(target, e.target);
    Copy3(up, e.up);
    *perspective = e.perspective;
    *angle = e.angle_given;
}

void LiSetHitherYon(double hither, double yon) {
    LwEnvironment& e = gLwEnvironment;
    if (static_cast<float>(hither) != e.hither) {
        e.hither = static_cast<float>(hither);
        LwMarkEnvironmentChanged();
    }
    if (static_cast<float>(yon) != e.yon) {
        e.yon = static_cast<float>(yon);
        LwMarkEnvironmentChanged();
    }
}

void LiGetHitherYon(double* hither, double* yon) {
    *hither = gLwEnvironment.hither;
    *yon = gLwEnvironment.yon;
}

// Projects the eight corners of the scene box onto the view direction and takes the nearest and
// farthest depths as the clipping distances. The camera must be set beforehand, as later camera
// changes do not refit them.
void LiFitHitherYon() {
    double box[6];
    LiGetSceneBounds(&box[0], &box[1], &box[2], &box[3], &box[4], &box[5]);
    const LwEnvironment& e = gLwEnvironment;
    double low = 1e20, high = -1e20;
    for (int k = 0; k < 8; ++k) {
        // The bits of k choose the corner: 4 takes xmax, 2 ymax and 1 zmax, so k = 5 is (xmax,
        // ymin, zmax).
        const double corner[3] = {box[(k & 4) ? 3 : 0], box[(k & 2) ? 4 : 1], box[(k & 1) ? 5 : 2]};
        double depth = 0.0;
        // Depth is measured from the eye along D and is negative for a corner behind the eye, so
        // hither can come out negative.
        for (int i = 0; i < 3; ++i) depth += (corner[i] - e.eye[i]) * e.D[i];
        if (depth < low) low = depth;
        if (depth > high) high = depth;
    }
    // The margin is a thousandth of the depth range, at least 0.001, so a flat scene seen face on
    // still gets a range. Depths of 4 and 6 give a hither of 3.998 and a yon of 6.002.
    double margin = (high - low) * 0.001;
    if (margin < 0.001) margin = 0.001;
    LiSetHitherYon(low - margin, high + margin);
}

// ---- Image ----

void LiSetImageSize(int width, int height, double pixel_aspect, double scale) {
    LwEnvironment& e = gLwEnvironment;
    // Rejected before anything is stored, so the old size and region stay in force.
    if (width < 1 || height < 1) {
        LwReport(kLwMsgGeneral, kLwError, "LiSetImageSize: invalid image size");
        return;
    }
    gSizeEverSet = true;
    // The region is compared too: setting the same size again while a smaller region is active
    // returns to the whole image.
    if (width != e.width || height != e.height || width != e.region_width ||
        height != e.region_height) {
        e.width = width;
        e.height = height;
        WholeImageRegion();
        LwMarkEnvironmentChanged();
    }
    if (static_cast<float>(pixel_aspect) != e.pixel_aspect) {
        e.pixel_aspect = static_cast<float>(pixel_aspect);
        LwMarkEnvironmentChanged();
    }
    // Scale plays no part in the matrices or image-plane vectors, so a change to it alone does not
    // mark the environment.
    e.scale = static_cast<float>(scale);
    UpdateAspect();
    LwResetClipPlanes();
}

void LiGetImageSize(int* width, int* height, double* pixel_aspect, double* scale) {
    const LwEnvironment& e = gLwEnvironment;
    *width = e.width;
    *height = e.height;
    *pixel_aspect = e.pixel_aspect;
    *scale = e.scale;
}

void LiSetRenderRegion(int x0, int x1, int y0, int y1) {
    LwEnvironment& e = gLwEnvironment;
    e.request_x0 = x0;
    e.request_x1 = x1;
    e.request_y0 = y0;
    e.request_y1 = y1;
    // The ends may come in either order and may lie outside the image. In a width of 768, 900 and
    // -5 become 0 to 767, while 800 and 900 collapse to column 767, so a region is never empty.
    const int left = Clamp(x0 < x1 ? x0 : x1, 0, e.width - 1);
    const int right = Clamp(x0 < x1 ? x1 : x0, 0, e.width - 1);
    const int top = Clamp(y0 < y1 ? y0 : y1, 0, e.height - 1);
    const int bottom = Clamp(y0 < y1 ? y1 : y0, 0, e.height - 1);
    SetRegionBounds(left, right, top, bottom);
    UpdateAspect();
    // The changed flag is left alone, since the viewing data spans the whole image whatever the
    // region.
    LwSetClipRegion(e.left, e.right, e.top, e.bottom);
}

void LiGetRenderRegion(int* x0, int* x1, int* y0, int* y1) {
    const LwEnvironment& e = gLwEnvironment;
    *x0 = e.request_x0;
    *x1 = e.request_x1;
    *y0 = e.request_y0;
    *y1 = e.request_y1;
}

void LiSetRenderMode(int mode) {
    LwEnvironment& e = gLwEnvironment;
    if (mode == e.render_mode) return;
    e.render_mode = mode;
    LwMarkEnvironmentChanged();
    switch (mode) {
    case kRenderPreviewScan:
    case kRenderPreviewRay:
        e.preview = 1;
        e.flat = 0;
        break;
    case kRenderFullScan:
    case kRenderFullRay:
        e.preview = 0;
        e.flat = 0;
        break;
    case kRenderFlatZ:
    case kRenderGouraudZ:
    case kRenderPhongZ:
        e.preview = 1;
        e.flat = 1;
        break;
    // Other modes, wireframe among them, leave preview and flat as the previous mode set them.
    default:
        break;
    }
}

void LiGetRenderMode(int* mode) {
    *mode = gLwEnvironment.render_mode;
}

void LiSetPixelType(int type) {
    LwEnvironment& e = gLwEnvironment;
    e.pixel_type = type;
    e.background_colour = (type == kPixelRGB || type == kPixelFloat ||
                           type == kPixelFloatClamped || type == kPixelRGBA)
                              ? 1
                              : 0;
}

void LiGetPixelType(int* type) {
    *type = gLwEnvironment.pixel_type;
}

// Only 4 selects RGBA; any other value selects RGB and replaces whatever pixel type was set
// before.
void LiSetAlphaMode(int mode) {
    LiSetPixelType(mode == 4 ? kPixelRGBA : kPixelRGB);
}

void LiSetWireframePen(int pen) {
    gLwEnvironment.wireframe_pen = pen;
}

void LiGetWireframePen(int* pen) {
    *pen = gLwEnvironment.wireframe_pen;
}

// ---- Scene ----

void LiSetRenderPrimitives(LiPrimitive* const* primitives, int count) {
    LwEnvironment& e = gLwEnvironment;
    // The old list is released before the argument is read, so the argument must not be
    // e.primitives itself. LiGetRenderPrimitives hands out a copy, which can be passed back.
    LwFreeRenderMemory(e.primitives);
    e.primitives = nullptr;
    e.primitive_count = 0;
    if (count > 0 && primitives) {
        auto* kept = static_cast<LiPrimitive**>(
            LwAllocateRenderMemory(static_cast<long>(count) * sizeof(LiPrimitive*)));
        if (!kept) {
            LwReport(kLwMsgMemory, kLwError, "LiSetRenderPrimitives: insufficient memory");
        } else {
            // Null entries are dropped and the order is kept, so the stored count can be smaller
            // than the one given. Only the pointer array is copied, not the primitives.
            int n = 0;
            for (int i = 0; i < count; ++i)
                if (primitives[i]) kept[n++] = primitives[i];
            e.primitives = kept;
            e.primitive_count = n;
        }
    }
    // Done on every path: an empty list or a failed allocation also changes the scene and makes
    // the old bounds stale.
    LwMarkEnvironmentChanged();
    LwSceneChanged();
}

void LiGetRenderPrimitives(int* count, LiPrimitive*** primitives) {
    const LwEnvironment& e = gLwEnvironment;
    *count = 0;
    *primitives = nullptr;
    if (e.primitive_count <= 0) return;
    const long bytes = static_cast<long>(e.primitive_count) * sizeof(LiPrimitive*);
    // The copy lives in scratch buffer 0, which the next call frees, so callers must not hold on
    // to it beyond that. If allocation fails they see an empty list.
    LwFreeScratchBuffer(0);
    auto* copy = static_cast<LiPrimitive**>(LwAllocScratchBuffer(0, bytes));
    if (!copy) return;
    std::memcpy(copy, e.primitives, bytes);
    *count = e.primitive_count;
    *primitives = copy;
}

void LiSetSceneBounds(double xmin, double ymin, double zmin, double xmax, double ymax,
                      double zmax) {
    LwEnvironment& e = gLwEnvironment;
    const double box[6] = {xmin, ymin, zmin, xmax, ymax, zmax};
    for (int i = 0; i < 6; ++i) e.bounds[i] = static_cast<float>(box[i]);
    // These bounds stand in for the computed ones until LwSceneChanged clears the flag.
    // LiSetRenderPrimitives does so, which means the primitives must be set first and the bounds
    // after them.
    e.bounds_valid = 1;
}

void LiGetSceneBounds(double* xmin, double* ymin, double* zmin, double* xmax, double* ymax,
                      double* zmax) {
    LwEnvironment& e = gLwEnvironment;
    if (!e.bounds_valid) {
        // An empty scene keeps this zero box, which is then marked valid like any other.
        for (float& b : e.bounds) b = 0.0f;
        bool first = true;
        for (int i = 0; i < e.primitive_count; ++i) {
            if (!e.primitives[i]) continue;
            float box[6];
            LwGetPrimitiveBound(e.primitives[i], box);
            // The first box is copied, not merged with the zeros, which would pull the origin in:
            // a single primitive from 5 to 7 would otherwise report 0 to 7. Minima sit in elements
            // 0 to 2 and maxima in 3 to 5.
            if (first) {
                LwCopyBox(e.bounds, box);
                first = false;
                continue;
            }
            for (int j = 0; j < 3; ++j) {
                if (box[j] < e.bounds[j]) e.bounds[j] = box[j];
                if (box[3 + j] > e.bounds[3 + j]) e.bounds[3 + j] = box[3 + j];
            }
        }
        e.bounds_valid = 1;
    }
    *xmin = e.bounds[0];
    *ymin = e.bounds[1];
    *zmin = e.bounds[2];
    *xmax = e.bounds[3];
    *ymax = e.bounds[4];
    *zmax = e.bounds[5];
}

// ---- Projection services ----

void LiTransformToScreen(float clip[4], const float world[3]) {
    LwUpdateEnvironment();
    LwTransformPointHomogeneous(clip, world, gViewingMatrix);
}

void LiScreenToPixel(float pixel[2], const float clip[4]) {
    LwUpdateEnvironment();
    double x = clip[0], y = clip[1];
    const double w = clip[3];
    // A w of zero cannot be divided by, so x and y are then used as they are.
    if (w != 1.0 && w != 0.0) {
        x /= w;
        y /= w;
    }
    const LwEnvironment& e = gLwEnvironment;
    // Clip y runs upwards and rows run downwards, hence 1 - y. In a 768 by 576 image, clip (0, 1)
    // gives pixel (384, 0). The results are whole pixel numbers held as floats.
    pixel[0] = static_cast<float>(PixelIndex((x + 1.0) / 2.0, e.working_width));
    pixel[1] = static_cast<float>(PixelIndex((1.0 - y) / 2.0, e.working_height));
}

void LiWorldToPixel(float pixel[2], const float world[3]) {
    float clip[4];
    LiTransformToScreen(clip, world);
    LiScreenToPixel(pixel, clip);
}

void LiGetPixelRay(float origin[3], float direction[3], const float pixel[2]) {
    LwUpdateEnvironment();
    const LwEnvironment& e = gLwEnvironment;
    // A side of one pixel has only its centre ray.
    const float x = e.width > 1 ? static_cast<float>((pixel[0] + 0.5) / (e.width - 1)) : 0.5f;
    const float y = e.height > 1 ? static_cast<float>((pixel[1] + 0.5) / (e.height - 1)) : 0.5f;
    LwEyeRayDirection(direction, x, y);
    Copy3(origin, e.view_eye);
}

void LwEyeRayDirection(float direction[3], float x, float y) {
    const LwEnvironment& e = gLwEnvironment;
    // Parallel rays share one direction, so x and y do not matter here.
    if (!e.perspective) {
        Copy3(direction, e.D);
        return;
    }
    double d[3];
    // x and y are fractions across and down the image, added to its top left corner on a plane one
    // unit ahead of the eye. At 0.5 and 0.5 the halves cancel those in e.corner and the result is
    // D.
    for (int i = 0; i < 3; ++i)
        d[i] = double(e.corner[i]) + double(x) * e.scaled_U[i] + double(y) * e.scaled_V[i] -
               e.view_eye[i];
    Normalise(d, direction);
}

// ---- Viewing data ----

void LwMarkEnvironmentChanged() {
    gLwEnvironment.changed = 1;
}

void LwSceneChanged() {
    LwEnvironment& e = gLwEnvironment;
    e.bounds_valid = 0;
    // The counter wraps to zero by hand because signed overflow is undefined.
    e.scene_changes = e.scene_changes == 2147483647 ? 0 : e.scene_changes + 1;
}

void LwUpdateEnvironment() {
    LwEnvironment& e = gLwEnvironment;
    if (!e.changed) return;
    // The working size returns to the image size before the computation, which derives the half
    // sizes from it. Calling LwComputeViewing directly keeps the working size as it stands.
    e.working_width = e.width;
    e.working_height = e.height;
    LwComputeViewing();
}

void LwComputeViewing() {
    LwEnvironment& e = gLwEnvironment;
    if (!e.changed) return;
    double world_to_eye[16], eye_to_world[16];
    double a;
    if (e.perspective) {
        // Perspective needs a near distance above zero. A hither of 0 with a yon of 1000 is used
        // as 1, while e.hither keeps the value the caller gave.
        e.effective_hither = e.hither >= 0.001f ? e.hither : e.yon * 0.001f;
        if (e.yon <= 0.001f) e.effective_hither = 1.0f;
        LwSetViewingMatrices(world_to_eye, eye_to_world, gViewingMatrix, gInverseViewingMatrix, 0,
                             e.view_eye, e.view_target, e.view_up, e.angle_radians,
                             e.inverse_aspect, e.effective_hither, e.yon);
        // The extent of the image plane at unit distance from the eye: 90 degrees gives 2. In the
        // parallel branch the angle itself is the extent.
        a = 2.0 * std::tan(e.angle_radians / 2.0);
    } else {
        e.effective_hither = e.hither;
        LwSetViewingMatrices(world_to_eye, eye_to_world, gViewingMatrix, gInverseViewingMatrix, 1,
                             e.view_eye, e.view_target, e.view_up, e.angle, e.inverse_aspect,
                             e.hither, e.yon);
        a = e.angle;
    }
    double su, sv;
    // The angle spans the shorter side and the longer one grows with the aspect. An extent of 2 at
    // an aspect of 1.333 gives sv = 2 and su = 2.667; at 0.5 it gives su = 2 and sv = 4.
    if (e.aspect > 1.0f) {
        sv = a;
        su = e.aspect * a;
    } else {
        su = a;
        sv = a / e.aspect;
    }
    for (int i = 0; i < 3; ++i) {
        e.scaled_U[i] = static_cast<float>(su * e.U[i]);
        e.scaled_V[i] = static_cast<float>(sv * e.V[i]);
        e.corner[i] = static_cast<float>(double(e.view_eye[i]) + e.D[i] - e.scaled_U[i] / 2.0 -
                                         e.scaled_V[i] / 2.0);
    }
    // A homogeneous vector for testing planes: the negated eye point with -1, or the view
    // direction with 0. Its dot product with a plane (n, d) is negative in both kinds when the
    // plane's normal faces the viewer.
    if (e.perspective) {
        for (int i = 0; i < 3; ++i) e.eye_vector[i] = -e.view_eye[i];
        e.eye_vector[3] = -1.0;
    } else {
        for (int i = 0; i < 3; ++i) e.eye_vector[i] = e.D[i];
        e.eye_vector[3] = 0.0;
    }
    gImageHalfWidth = e.working_width / 2.0f;
    gImageHalfHeight = e.working_height / 2.0f;
}

void LwInitialiseEnvironment() {
    LwEnvironment& e = gLwEnvironment;
    // The list must go before the reset below, which would lose the only pointer to it.
    LwFreeRenderMemory(e.primitives);
    const int32_t width = e.width, height = e.height;
    const float pixel_aspect = e.pixel_aspect, scale = e.scale;
    e = LwEnvironment{};
    if (gSizeEverSet) {
        e.width = width;
        e.height = height;
        e.pixel_aspect = pixel_aspect;
        e.scale = scale;
    } else {
        e.width = 768;
        e.height = 576;
        e.pixel_aspect = 1.0f;
        e.scale = 1.0f;
    }
    UpdateAspect();
    // The target is left at the origin by the reset, so the default view looks down the negative x
    // axis.
    const float eye[3] = {1.0f, 0.0f, 0.0f}, up[3] = {0.0f, 0.0f, 1.0f};
    Copy3(e.eye, eye);
    Copy3(e.up, up);
    e.perspective = 1;
    e.angle_given = e.angle = 90.0f;
    e.angle_radians = 1.5707964f;
    e.hither = 1.0f;
    e.yon = 1000.0f;
    // Assigned directly, so preview and flat stay at the zeros left by the reset.
    e.render_mode = kRenderWireframe;
    LiSetPixelType(kPixelRGB);
    WholeImageRegion();
    e.wireframe_pen = 8;
    e.changed = 1;
    // LiInitialise calls LwComputeViewing without LwUpdateEnvironment, so the working size has to
    // be ready here.
    e.working_width = e.width;
    e.working_height = e.height;
    BuildCameraFrame();
}

// Stores only what callers can set; LwRestoreEnvironment passes it through the setters, which work
// out the derived values again.
void LwSaveEnvironment() {
    const LwEnvironment& e = gLwEnvironment;
    SavedEnvironment& s = gSaved;
    Copy3(s.eye, e.eye);
    Copy3(s.target, e.target);
    Copy3(s.up, e.up);
    s.perspective = e.perspective;
    s.angle_given = e.angle_given;
    s.hither = e.hither;
    s.yon = e.yon;
    s.width = e.width;
    s.height = e.height;
    s.pixel_aspect = e.pixel_aspect;
    s.scale = e.scale;
    s.request_x0 = e.request_x0;
    s.request_x1 = e.request_x1;
    s.request_y0 = e.request_y0;
    s.request_y1 = e.request_y1;
    s.render_mode = e.render_mode;
    s.pixel_type = e.pixel_type;
}

void LwRestoreEnvironment() {
    const SavedEnvironment& s = gSaved;
    LiSetCamera(s.eye, s.target, s.up, s.perspective, s.angle_given);
    LiSetHitherYon(s.hither, s.yon);
    // The size must come before the region: it may reset the region to the whole image, and
    // LiSetRenderRegion clamps against the current size.
    LiSetImageSize(s.width, s.height, s.pixel_aspect, s.scale);
    LiSetRenderRegion(s.request_x0, s.request_x1, s.request_y0, s.request_y1);
    LiSetRenderMode(s.render_mode);
    LiSetPixelType(s.pixel_type);
    LwResetScanlineOutput();
}

// ---- The row loop of the scan renderers ----

void LwScanImage(LwLinkList* primitives, int flag, LwRowRoutine row_update,
                 LwRowRoutine row_routine, LwPollReset poll_reset) {
    LwEnvironment& e = gLwEnvironment;
    if (primitives) LwBucketPrimitives(primitives);
    LwSetRayTracedScene(e.ray_trace_needed);
    LiShadingSample& s = gShadingSample;
    // yi is the centre of the row as a fraction of the whole image height, even for a partial
    // region. With a height of 576, a region starting at row 288 begins at 288.5 / 576, about
    // 0.501.
    s.yi = static_cast<float>((e.y0 + 0.5) / e.height);
    const float step = 1.0f / e.height;
    for (int i = 0; i < e.region_height; ++i) {
        if (LwRowCheckDue()) {
            if (gRenderInterrupted || LwPollDisplayDriver()) {
                // The flag stays set so that code after the loop can tell the image is incomplete;
                // rows already finished have been written.
                gRenderInterrupted = 1;
                return;
            }
            if (poll_reset) poll_reset();
        }
        s.yp = e.y0 + i;
        // Buckets count from the first row of the region and yp counts from the top of the image.
        // For a region starting at row 288, the first pass uses bucket 0 and yp 288. Likewise
        // row_update receives i but row_routine receives yp.
        LwLinkList* bucket = gLwRowBuckets.primitive_starts ? &gLwRowBuckets.primitive_starts[i]
                                                            : nullptr;
        LwStartRowPrimitives(i, bucket, flag);
        if (row_update) row_update(i);
        if (row_routine) row_routine(s.yp);
        // This waits until both row routines have run, as they may still use the primitives
        // deleted here.
        if (gLwRowBuckets.temporary_ends) LwDeleteKernelPrimitives(&gLwRowBuckets.temporary_ends[i]);
        LwWriteScanline(s.yp, e.row_buffer);
        s.yi += step;
    }
}

// ---- Kernel start-up and shut-down ----

bool LiInitialise() {
    // Repeated calls succeed without resetting anything.
    if (gInitialised) return true;
    if (!LwBuildMaskTables(8, 4, 8, 4)) {
        LwReport(kLwMsgMemory, kLwFatal, "could not build mask tables");
        // gInitialised is still false, so a later call starts again from the top.
        return false;
    }
    LwInitActivePolyMemory();
    LwStateInitialise();
    LiShadingSample& s = gShadingSample;
    s.Cb[0] = s.Cb[1] = s.Cb[2] = 0.0f;
    gLwFlatBackground[0] = gLwFlatBackground[1] = gLwFlatBackground[2] = 0;
    s.pixel_x = s.pixel_y = -1.0f;
    LwInitVertexVariables();
    LwInitialiseEnvironment();
    // LwInitialiseEnvironment has just raised the changed flag, so this does the full computation.
    LwComputeViewing();
    gLwRenderType = 0;
    LwResetScanlineOutput();
    LwDatabaseInitialise();
    LwClearScratchBuffers();
    LwInitialiseShaderComponents();
    // No stage is chosen until a render chooses it: what an earlier run chose
    // points into shaders and lights that went with it.
    gShadingStages = LwShadingStages{};
    LwLightInitialise();
    LwInitialiseBackgrounds();
    LwInitialiseForegrounds();
    LwTextureSpaceInitialise();
    LwInitVertexTemplates();
    LwResetProjectionArray();
    LwInitialiseEnvironmentMaps();
    LwInitialiseRayTracer();
    LwInitialiseShading();
    LwMakeRandomTable(100);
    LwInitFastRoot(12);
    gLwEnvironment.internal_render = 0;
    gInitialised = true;
    return true;
}

void LiTerminate() {
    if (!gInitialised) return;
    LwFreeScratchBuffers();
    LwEnvironment& e = gLwEnvironment;
    LwFreeRenderMemory(e.primitives);
    // Cleared so that LwInitialiseEnvironment, which frees this pointer at the next start, does
    // not free the same memory twice.
    e.primitives = nullptr;
    e.primitive_count = 0;
    // States go before the components their blocks were made by.
    LwStateTerminate();
    LwTerminateShaderComponents();
    LwFreeMaskTables();
    LwDatabaseTerminate();
    LwLightTerminate();
    LwTerminateBackgrounds();
    LwTerminateForegrounds();
    LwTextureSpaceTerminate();
    LwTerminateEnvironmentMaps();
    LwTermVertexVariables();
    LwFreeProjectionArray();
    LwFreeScanArrays();
    LwTermCPrimitives();
    LwTermVertexTemplates();
    LwTerminateRayTracer();
    LwTerminateShading();
    LwTerminateNoise();
    LwDestroyFreeLists();
    LwFreeRandomTable();
    LwFreeFastRoot();
    LwForgetClipCache();
    gInitialised = false;
}
