// Control-point grids of patches: four floats (X, Y, Z, W) per point, the
// point being (X/W, Y/W, Z/W). A holder is a block (an 8-byte header whose
// first word points at the points that follow) or an array of pointers to
// points kept elsewhere.
#include <cmath>
#include <cstring>

#include "kernel/geometry/patches.h"
#include "kernel/hooks.h"

namespace {

// Offset of the first point from the start of a block. LwNewControlBlock writes the points'
// address into these bytes.
constexpr long kHeaderBytes = 8;
constexpr long kPointBytes = 4 * sizeof(float);
static_assert(sizeof(float*) <= kHeaderBytes, "the block header holds the points' address");

// Bytes for `count` points, or -1 when the counts cannot be sound.
long GridBytes(int nu, int nv) {
    if (nu <= 0 || nv <= 0) return -1;
    // The product is formed in long, since two int counts could overflow int. The limit that
    // follows refuses grids above 2^40 bytes, or 2^36 points of 16 bytes. A 4 by 4 grid needs 256
    // bytes.
    const long count = static_cast<long>(nu) * nv;
    if (count > (1L << 40) / kPointBytes) return -1;
    return count * kPointBytes;
}

void CopyPoints(float* out, int nu, int nv, const float* data, int rational) {
    const long count = static_cast<long>(nu) * nv;
    // Rational data already has four floats a point and is copied whole. Other data has three, so
    // point 2 is read from data[6..8] and written to out[8..11] with weight 1.
    if (rational) {
        std::memcpy(out, data, count * kPointBytes);
        return;
    }
    for (long i = 0; i < count; ++i) {
        out[4 * i] = data[3 * i];
        out[4 * i + 1] = data[3 * i + 1];
        out[4 * i + 2] = data[3 * i + 2];
        out[4 * i + 3] = 1.0f;
    }
}

// The result goes through a local buffer so that no coordinate of p is overwritten while the
// transform may still read it.
void TransformInPlace(float* p, const double m[16]) {
    float out[4];
    LwTransformPoint4(out, p, m);
    std::memcpy(p, out, sizeof out);
}

void Grow(float box[6], const float p[3]) {
    for (int j = 0; j < 3; ++j) {
        if (p[j] < box[j]) box[j] = p[j];
        if (p[j] > box[3 + j]) box[3 + j] = p[j];
    }
}

// The box of a grid read through `point(i)`, with the mixed-weight test.
template <typename PointOf>
void GridBound(int rational, long count, PointOf point, bool test_weights, bool* mixed,
               float box[6]) {
    LwEmptyBox(box);
    // An empty grid leaves the empty box, and point(0) is not read.
    if (count <= 0) return;
    const bool first_positive = point(0)[3] > 0.0f;
    for (long i = 0; i < count; ++i) {
        const float* h = point(i);
        if (!rational) {
            Grow(box, h);
            continue;
        }
        // Weights are mixed when some are positive and others are not; the first weight sets the
        // side to compare with, and zero counts as not positive. Once set, the flag is not cleared
        // here, so a true value passed in survives.
        if (test_weights && !*mixed && (h[3] > 0.0f) != first_positive) *mixed = true;
        if (h[3] == 0.0f) {
            // A point at infinity: no finite box holds the surface.
            const float far[6] = {-1e20f, -1e20f, -1e20f, 1e20f, 1e20f, 1e20f};
            Grow(box, far);
            Grow(box, far + 3);
            continue;
        }
        const float p[3] = {h[0] / h[3], h[1] / h[3], h[2] / h[3]};
        Grow(box, p);
    }
}

void MakeSymmetric(float box[6]) {
    for (int j = 0; j < 3; ++j) {
        if (std::fabs(box[j]) > std::fabs(box[3 + j]))
            box[3 + j] = -box[j];
        else
            box[j] = -box[3 + j];
    }
}

}  // namespace

// Hides the two holder forms from the code that reads points. `index` counts points, not floats:
// point 5 of a block starts at float 20. No range check is made.
const float* LwControlPoint(void* holder, int pointer_form, long index) {
    if (pointer_form) return static_cast<float**>(holder)[index];
    return LwControlBlockPoints(holder) + 4 * index;
}

// The points are found through the address stored in the header. A block copied byte by byte would
// therefore still lead to the original's points; LwCopyControlGridToBlock makes a new header
// instead.
float* LwControlBlockPoints(void* holder) {
    return *static_cast<float**>(holder);
}

// Makes a bare grid without a header, so the result is the points themselves and not a holder for
// LwControlPoint. Null means that the counts were refused or memory ran out.
float* LwMakeControlGrid(int nu, int nv, const float* data, int rational) {
    const long bytes = GridBytes(nu, nv);
    if (bytes < 0) return nullptr;
    auto* grid = static_cast<float*>(LwAllocateRenderMemory(bytes));
    if (grid) CopyPoints(grid, nu, nv, data, rational);
    return grid;
}

// Header and points are one allocation, so freeing the holder frees both. The points are left for
// the caller to fill, and `points`, if given, is written on success alone.
void* LwNewControlBlock(int nu, int nv, float** points) {
    const long bytes = GridBytes(nu, nv);
    if (bytes < 0) return nullptr;
    void* holder = LwAllocateRenderMemory(kHeaderBytes + bytes);
    if (!holder) return nullptr;
    float* first = reinterpret_cast<float*>(static_cast<char*>(holder) + kHeaderBytes);
    *static_cast<float**>(holder) = first;
    if (points) *points = first;
    return holder;
}

void* LwMakeControlBlock(int nu, int nv, const float* data, int rational) {
    float* points;
    void* holder = LwNewControlBlock(nu, nv, &points);
    if (holder) CopyPoints(points, nu, nv, data, rational);
    return holder;
}

float* LwCopyControlGrid(int nu, int nv, int pointer_form, void* holder) {
    const long bytes = GridBytes(nu, nv);
    if (bytes < 0) return nullptr;
    auto* grid = static_cast<float*>(LwAllocateRenderMemory(bytes));
    if (!grid) return nullptr;
    const long count = static_cast<long>(nu) * nv;
    // The points are fetched one at a time because in pointer form they need not lie next to each
    // other.
    for (long i = 0; i < count; ++i)
        std::memcpy(grid + 4 * i, LwControlPoint(holder, pointer_form, i), kPointBytes);
    return grid;
}

void* LwCopyControlGridToBlock(int nu, int nv, int pointer_form, void* holder) {
    float* points;
    void* block = LwNewControlBlock(nu, nv, &points);
    if (!block) return nullptr;
    const long count = static_cast<long>(nu) * nv;
    for (long i = 0; i < count; ++i)
        std::memcpy(points + 4 * i, LwControlPoint(holder, pointer_form, i), kPointBytes);
    return block;
}

float* LwCopyPatchControlGrid(LwPatchSurface* patch) {
    int nu, nv;
    LwGetPatchControlCounts(patch, &nu, &nv);
    return LwCopyControlGrid(nu, nv, (patch->flags & kLwPatchPointerForm) != 0,
                             patch->controlPoints);
}

void* LwCopyPatchControlBlock(LwPatchSurface* patch, float** points) {
    int nu, nv;
    LwGetPatchControlCounts(patch, &nu, &nv);
    void* block = LwCopyControlGridToBlock(nu, nv, (patch->flags & kLwPatchPointerForm) != 0,
                                           patch->controlPoints);
    *points = block ? LwControlBlockPoints(block) : nullptr;
    return block;
}

// Works on the four homogeneous floats without dividing by the weight. A null transform or kind 0
// leaves the points alone, and the result is 1 either way.
int LwTransformControlBlock(int nu, int nv, float* points, const LiTransform* transform) {
    if (!transform || transform->kind == 0) return 1;
    const long count = static_cast<long>(nu) * nv;
    for (long i = 0; i < count; ++i) TransformInPlace(points + 4 * i, transform->forward);
    return 1;
}

int LwTransformControlPointers(int nu, int nv, float** pointers, const LiTransform* transform) {
    if (!transform || transform->kind == 0) return 1;
    const long count = static_cast<long>(nu) * nv;
    // Moves the points where they are stored, so whatever else refers to them sees the change.
    // Entries must be distinct, or a shared point would be moved twice.
    for (long i = 0; i < count; ++i) TransformInPlace(pointers[i], transform->forward);
    return 1;
}

// Moves the patch's control points and returns 0 if the private copy could not be made, in which
// case the patch is as it was.
int LwTransformPatch(LwPatchSurface* patch, const LiTransform* transform) {
    if (!transform || transform->kind == 0) return 1;
    int nu, nv;
    LwGetPatchControlCounts(patch, &nu, &nv);
    if (patch->flags & kLwPatchPointerForm) {
        // The points belong to a shared grid: move a private copy instead.
        void* block = LwCopyControlGridToBlock(nu, nv, 1, patch->controlPoints);
        if (!block) return 0;
        // Freed after the copy has succeeded. This releases the array of addresses, not the
        // points, and clearing the flag makes later reads treat the new holder as a block.
        LwFreeRenderMemory(patch->controlPoints);
        patch->controlPoints = block;
        patch->flags &= ~kLwPatchPointerForm;
    }
    // Transforms of kind above 4 drop the remembered planarity, so the next LwIsPatchPlanar call
    // tests the moved points again; for the other kinds the answer is kept.
    if ((patch->flags & kLwPatchPlanarKnown) && transform->kind > 4)
        patch->flags &= ~(kLwPatchPlanarKnown | kLwPatchPlanar);
    return LwTransformControlBlock(nu, nv, LwControlBlockPoints(patch->controlPoints), transform);
}

// `mixed` is read as well as written: a nonzero value stays set, which lets a caller gather the
// answer over several grids. It has to be initialised before the first call.
void LwGetControlGridBound(int rational, int nu, int nv, const float* points, int* mixed,
                           float box[6]) {
    bool is_mixed = *mixed != 0;
    GridBound(rational, static_cast<long>(nu) * nv, [points](long i) { return points + 4 * i; },
              true, &is_mixed, box);
    *mixed = is_mixed;
}

void LwBoundControlGrid(int rational, int nu, int nv, const float* points, float box[6]) {
    int mixed = 0;
    LwGetControlGridBound(rational, nu, nv, points, &mixed, box);
}

int LwGetPatchBound(LwPatchSurface* patch, float box[6]) {
    int nu, nv;
    LwGetPatchControlCounts(patch, &nu, &nv);
    const int pointer_form = (patch->flags & kLwPatchPointerForm) != 0;
    void* holder = patch->controlPoints;
    auto point = [holder, pointer_form](long i) { return LwControlPoint(holder, pointer_form, i); };
    const long count = static_cast<long>(nu) * nv;
    if (!patch->rational) {
        patch->flags |= kLwPatchMixedWeights | kLwPatchWeightsKnown;
        bool unused = false;
        GridBound(0, count, point, false, &unused, box);
        return 1;
    }
    const uint32_t both = kLwPatchMixedWeights | kLwPatchWeightsKnown;
    bool mixed;
    // With both bits set the weights are taken as mixed and the sign test is skipped. Otherwise
    // the signs are tested in the same pass that builds the box.
    if ((patch->flags & both) == both) {
        mixed = true;
        GridBound(1, count, point, false, &mixed, box);
    } else {
        mixed = false;
        GridBound(1, count, point, true, &mixed, box);
        if (mixed) patch->flags |= kLwPatchMixedWeights;
    }
    if (mixed) MakeSymmetric(box);
    return 1;
}

// Sums a cross-product term over the four edges, so the corners must be given in order around the
// quad and need not be exactly coplanar. For the unit square (0,0), (1,0), (1,1), (0,1) at z = 0
// the sum is (0,0,2), twice the area, giving the plane (0,0,1,0). A sum shorter than 1e-5 returns
// 0 and leaves `plane` unwritten.
int LwPlaneOfQuad(const float a[3], const float b[3], const float c[3], const float d[3],
                  float plane[4]) {
    const float* p[4] = {a, b, c, d};
    double n[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < 4; ++i) {
        const float* s = p[i];
        const float* t = p[(i + 1) & 3];
        n[0] += (double(s[1]) - t[1]) * (double(s[2]) + t[2]);
        n[1] += (double(s[2]) - t[2]) * (double(s[0]) + t[0]);
        n[2] += (double(s[0]) - t[0]) * (double(s[1]) + t[1]);
    }
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length < 1e-5) return 0;
    const double dd = -(n[0] * a[0] + n[1] * a[1] + n[2] * a[2]);
    for (int j = 0; j < 3; ++j) plane[j] = static_cast<float>(n[j] / length);
    plane[3] = static_cast<float>(dd / length);
    return 1;
}

int LwIsControlGridPlanar(int nu, int nv, int pointer_form, void* holder) {
    if (nu <= 0 || nv <= 0) return 0;
    // The corners go around the grid, as LwPlaneOfQuad needs: a 4 by 4 grid gives 0, 3, 15, 12.
    const long corner_index[4] = {0, nu - 1, static_cast<long>(nu) * nv - 1,
                                  static_cast<long>(nu) * (nv - 1)};
    // The plane comes from the corners as points; a corner at infinity has
    // none to give.
    float corners[4][3];
    for (int k = 0; k < 4; ++k) {
        const float* h = LwControlPoint(holder, pointer_form, corner_index[k]);
        if (h[3] == 0.0f) return 0;
        for (int j = 0; j < 3; ++j) corners[k][j] = h[j] / h[3];
    }
    float plane[4];
    if (!LwPlaneOfQuad(corners[0], corners[1], corners[2], corners[3], plane)) return 0;
    // The tolerance grows with the plane's distance from the origin, where float coordinates are
    // coarser: a distance of 200 allows 2e-3, and the floor is 1e-5.
    double tolerance = std::fabs(plane[3]) * 1e-5;
    if (tolerance < 1e-5) tolerance = 1e-5;
    // Homogeneous test, a X + b Y + c Z + d W, against the tolerance scaled by
    // W: the Euclidean distance without dividing by the weight.
    const long count = static_cast<long>(nu) * nv;
    for (long i = 0; i < count; ++i) {
        const float* h = LwControlPoint(holder, pointer_form, i);
        const double value = double(plane[0]) * h[0] + double(plane[1]) * h[1] +
                             double(plane[2]) * h[2] + double(plane[3]) * h[3];
        // The comparison is strict and negated, so a point of zero weight fails (its tolerance is
        // 0) and so does a value that is not a number.
        if (!(std::fabs(value) < tolerance * std::fabs(double(h[3])))) return 0;
    }
    return 1;
}

// The answer is worked out once and kept in two flag bits, one for known and one for planar. Code
// that moves control points has to clear the known bit, as LwTransformPatch does for some kinds of
// transform.
int LwIsPatchPlanar(LwPatchSurface* patch) {
    if (!patch) return 0;
    if (patch->flags & kLwPatchPlanarKnown) return (patch->flags & kLwPatchPlanar) ? 1 : 0;
    int nu, nv;
    LwGetPatchControlCounts(patch, &nu, &nv);
    const int planar =
        LwIsControlGridPlanar(nu, nv, (patch->flags & kLwPatchPointerForm) != 0, patch->controlPoints);
    patch->flags |= kLwPatchPlanarKnown;
    if (planar)
        patch->flags |= kLwPatchPlanar;
    else
        patch->flags &= ~kLwPatchPlanar;
    return planar;
}
