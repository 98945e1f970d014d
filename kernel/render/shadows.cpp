// Shadow maps: depth-only renders of the scene from a distant, point or
// spot light, each map cropped to the texels that saw geometry and all maps
// of a light packed into one block.
#include <cmath>
#include <cstring>

#include "kernel/hooks.h"
#include "kernel/render/scan.h"

namespace {

// Bounds the memory: at 8192 one map of four-byte floats takes 256 MB while rendering, and the six
// of a point light six times that.
constexpr int kLargestMap = 8192;

// The row callback gets no context of its own, so the map being filled is kept here: its edge in
// texels, the next row to write and the end of the map.
int gEdge = 0;
float* gWrite = nullptr;
float* gEnd = nullptr;

double Dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

bool Unit(double v[3]) {
    const double l = std::sqrt(Dot(v, v));
    // Written as a negated test so that a length that is not a number fails too. On failure `v` is
    // unchanged.
    if (!(l > 1e-12)) return false;
    for (int i = 0; i < 3; ++i) v[i] /= l;
    return true;
}

void Cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// One depth render into the map at `map`; 1 when interrupted.
int RenderMap(float* map) {
    gWrite = map;
    // The end is that of this one map, not of the block, so surplus rows cannot run into the next
    // face of a point light.
    gEnd = map + static_cast<long>(gEdge) * gEdge;
    return LiRenderImage(0);
}

int RenderDistant(LiLight* light, float* block) {
    float d[3];
    for (int i = 0; i < 3; ++i) d[i] = light->target[i] - light->distant_location[i];
    // A light whose location is its target looks along its prepared direction.
    if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < 1e-12f)
        for (int i = 0; i < 3; ++i) d[i] = -light->direction[i];
    // LwFitShadowView moves the eye it is given. Starting again from distant_location keeps a
    // rebuilt shadow from drifting away from the light's own place.
    std::memcpy(light->location, light->distant_location, sizeof light->location);
    float w = 0.0f, h = 0.0f;
    LwFitShadowView(light->location, d, light->shadow_up, &w, &h);
    // No usable view, for instance when the up vector is parallel to the direction. It returns 1
    // like an interrupted render, so the caller frees the block and the light stays without a
    // valid shadow.
    if (!(w > 0.0f) || !(h > 0.0f)) return 1;
    // The map is square, so the larger side is used for both directions and the whole scene fits.
    const float extent = w > h ? w : h;
    light->shadow_extent = extent;
    light->shadow_extent_inverse = 1.0f / extent;
    // The target is rebuilt from the moved eye; aiming at the old target would tilt the view.
    const float target[3] = {light->location[0] + d[0], light->location[1] + d[1],
                             light->location[2] + d[2]};
    LiSetCamera(light->location, target, light->shadow_up, 0, extent);
    LiFitHitherYon();
    double hither, yon;
    LiGetHitherYon(&hither, &yon);
    light->shadow_hither = static_cast<float>(hither);
    return RenderMap(block);
}

int RenderPoint(LiLight* light, float* block) {
    // The order of the faces fixes the index of each map in shadow_maps: +x, -x, +y, -y, +z, -z.
    static const float kFaces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0},
                                       {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // The up vector must not be parallel to the view, so the two z faces use x instead of z.
    static const float kUps[6][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1},
                                     {0, 0, 1}, {1, 0, 0}, {1, 0, 0}};
    const long size = static_cast<long>(gEdge) * gEdge;
    for (int k = 0; k < 6; ++k) {
        const float target[3] = {light->location[0] + kFaces[k][0],
                                 light->location[1] + kFaces[k][1],
                                 light->location[2] + kFaces[k][2]};
        // Six views of 90 degrees would just meet; 92 lets neighbouring faces overlap by a degree
        // on each side of a seam.
        LiSetCamera(light->location, target, kUps[k], 1, 92.0);
        LiFitHitherYon();
        if (RenderMap(block + k * size)) return 1;
    }
    return 0;
}

int RenderSpot(LiLight* light, float* block) {
    double angle = light->cone_angle;
    // A perspective view cannot open to 180 degrees, so a cone of 200, say, is rendered at 179.
    angle = angle > 179.0 ? 179.0 : (angle < 0.0 ? 0.0 : angle);
    LiSetCamera(light->location, light->target, light->shadow_up, 1, angle);
    LiFitHitherYon();
    return RenderMap(block);
}

}  // namespace

// The row number is ignored: rows are stored in the order they arrive. Outside a shadow render
// gWrite is null and the row is dropped.
void LwShadowRowOutput(int, const void* pixels) {
    if (!gWrite || gWrite + gEdge > gEnd) return;
    std::memcpy(gWrite, pixels, static_cast<size_t>(gEdge) * sizeof(float));
    gWrite += gEdge;
}

// Projects the corners of the scene's box on two axes square to `d`, returns the extents and moves
// `eye` to the middle of them. On failure both extents are 0 and `eye` is untouched.
void LwFitShadowView(float eye[3], const float d[3], const float up[3], float* w, float* h) {
    *w = *h = 0.0f;
    double dir[3] = {d[0], d[1], d[2]};
    const double u[3] = {up[0], up[1], up[2]};
    double a[3], b[3];
    if (!Unit(dir)) return;
    Cross(dir, u, a);
    if (!Unit(a)) return;
    Cross(dir, a, b);
    if (!Unit(b)) return;
    double box[6];
    LiGetSceneBounds(&box[0], &box[1], &box[2], &box[3], &box[4], &box[5]);
    double amin = 1e30, amax = -1e30, bmin = 1e30, bmax = -1e30;
    for (int k = 0; k < 8; ++k) {
        // The bits of k pick the corner: k = 5 takes the largest x, the smallest y and the largest
        // z.
        const double c[3] = {box[(k & 1) ? 3 : 0] - eye[0], box[(k & 2) ? 4 : 1] - eye[1],
                             box[(k & 4) ? 5 : 2] - eye[2]};
        const double pa = Dot(c, a), pb = Dot(c, b);
        amin = pa < amin ? pa : amin;
        amax = pa > amax ? pa : amax;
        bmin = pb < bmin ? pb : bmin;
        bmax = pb > bmax ? pb : bmax;
    }
    const double width = amax - amin, height = bmax - bmin;
    *w = static_cast<float>(width);
    *h = static_cast<float>(height);
    // With amin = -2 and amax = 6 the width is 8 and the eye moves 2 along `a`. Both axes are
    // square to the view, so distances along it do not change.
    for (int i = 0; i < 3; ++i)
        eye[i] = static_cast<float>(eye[i] + (amin + width / 2.0) * a[i] + (bmin + height / 2.0) * b[i]);
}

// Finds the smallest rectangle of texels below 1e20 and packs it row after row at `dst`, returning
// its texel count. A map that saw nothing gives 0 and a rectangle of zeros. For an edge of 4 with
// hits in columns 1 to 2 and rows 1 to 3, it returns 6 and copies from offsets 5, 9 and 13 to 0, 2
// and 4.
int LwCropShadowMap(const float* src, float* dst, int edge, int* x0, int* x1, int* y0, int* y1) {
    *x0 = *x1 = *y0 = *y1 = 0;
    int top = -1, bottom = -1;
    for (int y = 0; y < edge; ++y) {
        const float* row = src + static_cast<long>(y) * edge;
        for (int x = 0; x < edge; ++x)
            if (row[x] < 1e20f) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
    }
    if (top < 0) return 0;
    int left = edge, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const float* row = src + static_cast<long>(y) * edge;
        // Only columns outside the rectangle found so far are searched, since others could not
        // widen it.
        for (int x = 0; x < left; ++x)
            if (row[x] < 1e20f) {
                left = x;
                break;
            }
        for (int x = edge - 1; x > right; --x)
            if (row[x] < 1e20f) {
                right = x;
                break;
            }
    }
    *x0 = left;
    *x1 = right;
    *y0 = top;
    *y1 = bottom;
    const int columns = right - left + 1, rows = bottom - top + 1;
    const bool whole = columns == edge && rows == edge;
    // `dst` may overlap `src`, hence memmove; a whole map already in place needs no copy.
    if (!(dst == src && whole))
        for (int y = 0; y < rows; ++y)
            std::memmove(dst + static_cast<long>(y) * columns,
                         src + static_cast<long>(top + y) * edge + left,
                         static_cast<size_t>(columns) * sizeof(float));
    return rows * columns;
}

// Returns 1 when the render was interrupted or had no usable view. A 0 does not promise a map:
// running out of memory and an empty scene give it as well.
int LiCreateLightShadow(LiLight* light) {
    if (!light) return 0;
    LwEnvironment& env = gLwEnvironment;
    // A finished shadow is used again until the scene's change count moves on.
    if (light->shadow_valid == 1 && light->shadow_generation == env.scene_changes) return 0;
    LwReport(kLwMsgShadowBegin, kLwNotice, "Computing shadow information");
    LwPrepareShaderParameters(light->component, light->parameters);
    int result = 0;
    if (light->kind >= 1 && light->kind <= 3) {
        const int maps = light->kind == 2 ? 6 : 1;
        LwFreeLightShadow(light);
        // Cleared before any work, so that every early way out leaves the light marked as having
        // no shadow.
        light->shadow_valid = 0;
        light->map_resolution =
            light->shadow_resolution < kLargestMap ? light->shadow_resolution : kLargestMap;
        if (light->component && light->component->prepare)
            light->component->prepare(light->parameters);
        // No map below one texel: the light stays unshadowed by maps.
        if (light->map_resolution < 1) {
            LwReport(kLwMsgShadowEnd, kLwNotice, "Completed shadow computation");
            return 0;
        }
        gEdge = light->map_resolution;
        const long size = static_cast<long>(gEdge) * gEdge;
        // Full size for every map, as what each one keeps is known only after its render.
        const long allocated = size * long(sizeof(float)) * maps;
        auto* block = static_cast<float*>(LwAllocateRenderMemory(allocated));
        if (!block) {
            LwReport(kLwMsgShadowMemory, kLwFatal, "Cannot allocate shadow map in LiCreateLightShadow");
            LwReport(kLwMsgShadowEnd, kLwNotice, "Completed shadow computation");
            return 0;
        }
        // The calls below replace the caller's size, mode, pixel type, output and camera, so the
        // environment is saved first and restored on success and interruption alike.
        LwSaveEnvironment();
        LiSetImageSize(gEdge, gEdge, 1.0, 1.0);
        LiSetRenderMode(kRenderPreviewScan);
        LiSetPixelType(kPixelDepth);
        LwSetScanlineOutput(LwShadowRowOutput);
        env.internal_render = 1;
        switch (light->kind) {
        case 1: result = RenderDistant(light, block); break;
        case 2: result = RenderPoint(light, block); break;
        default: result = RenderSpot(light, block); break;
        }
        env.internal_render = 0;
        LwRestoreEnvironment();
        gWrite = gEnd = nullptr;
        if (result == 1) {
            LwFreeRenderMemory(block);
        } else {
            long total = 0;
            // Offsets rather than pointers, because the block may move when it is shrunk.
            long starts[6] = {0, 0, 0, 0, 0, 0};
            for (int k = 0; k < maps; ++k) {
                LiShadowMap& m = light->shadow_maps[k];
                starts[k] = total;
                // Packs in place: each map keeps at most `size` texels, so the write position
                // never passes the map being read. With 16 texels a map and 6 kept from the first,
                // the second moves from 16 down to 6.
                const int kept = LwCropShadowMap(block + k * size, block + total, gEdge, &m.x0,
                                                 &m.x1, &m.y0, &m.y1);
                // A map that saw nothing holds no texel: its rectangle is empty.
                if (kept == 0) m.x1 = m.y1 = -1;
                total += kept;
            }
            light->shadow_bytes = static_cast<int32_t>(total * long(sizeof(float)));
            // shadow_valid stays 0 here, so the next call renders again.
            if (total == 0) {
                LwFreeRenderMemory(block);
            } else {
                const long bytes = total * long(sizeof(float));
                // If shrinking fails the larger block is simply kept.
                if (bytes < allocated)
                    if (void* smaller = LwResizeRenderMemory(block, bytes))
                        block = static_cast<float*>(smaller);
                for (int k = 0; k < maps; ++k) {
                    LiShadowMap& m = light->shadow_maps[k];
                    // The first map holds the start of the block even when it is empty itself, so
                    // the block's address is not lost; a later empty map gets null.
                    m.data = k == 0 || m.x1 >= m.x0 ? block + starts[k] : nullptr;
                }
                light->shadow_valid = 1;
                light->shadow_generation = env.scene_changes;
            }
        }
    }
    LwReport(kLwMsgShadowEnd, kLwNotice, "Completed shadow computation");
    return result;
}
