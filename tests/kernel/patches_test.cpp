// Patches and their control-point grids.
#include <cmath>
#include <map>
#include <utility>

#include "geometry_fixture.h"
#include "kernel/geometry/patches.h"
#include "kernel/geometry/surface_services.h"

namespace {

void ExpectPoint(const float p[3], float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(p[0], x, tolerance);
    EXPECT_NEAR(p[1], y, tolerance);
    EXPECT_NEAR(p[2], z, tolerance);
}

// The corners run u first: P(0,0), P(1,0), P(0,1), P(1,1). The 12 in the parameter is not
// enforced, since an array parameter is a pointer: with `rational` set the caller passes 16
// floats, four per corner, premultiplied by the weight.
LwPatchSurface* Bilinear(const float corners[12], int rational = 0) {
    return LwCreateBilinearPatch(rational, LwMakeControlBlock(2, 2, corners, rational));
}

// A 4 x 4 grid in the plane z = `z` (three floats per point).
void FlatGrid(float z, float points[48]) {
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            // u runs fastest, so point 5 is (1, 1), an inner one, and 0, 3, 12 and 15 are the
            // corners.
            float* p = points + 3 * (i + 4 * j);
            p[0] = static_cast<float>(i);
            p[1] = static_cast<float>(j);
            p[2] = z;
        }
}

class Patches : public GeometryTest {};

TEST_F(Patches, BilinearPointsAndWeights) {
    // These corners give P(u, v) = (2u, 2v, 4uv). At the middle that is (1, 1, 1), with dP/du =
    // (2, 0, 4v) = (2, 0, 2) and dP/dv = (0, 2, 4u) = (0, 2, 2).
    const float corners[12] = {0, 0, 0, 2, 0, 0, 0, 2, 0, 2, 2, 4};
    LwPatchSurface* patch = Bilinear(corners);
    ASSERT_NE(patch, nullptr);
    EXPECT_STREQ(patch->procedures->name(), "bi_linear_patch");
    EXPECT_EQ(patch->flags, kLwPatchNormalUxV);
    float p[3], du[3], dv[3];
    patch->procedures->pointAt(patch, 0.5, 0.5, p);
    ExpectPoint(p, 1, 1, 1);
    LwPatchPointAndDerivatives(patch, 0.5, 0.5, p, du, dv);
    ExpectPoint(du, 2, 0, 2);
    ExpectPoint(dv, 0, 2, 2);

    // Weight 3 at the last corner (premultiplied): (P0 + P1 + P2 + 3 P3) / 6.
    const float weighted[16] = {0, 0, 0, 1, 2, 0, 0, 1, 0, 2, 0, 1, 6, 6, 12, 3};
    LwPatchSurface* rational = Bilinear(weighted, 1);
    rational->procedures->pointAt(rational, 0.5, 0.5, p);
    ExpectPoint(p, 8.0f / 6, 8.0f / 6, 2);
    // Derivatives of a rational patch match differences of its points.
    const double e = 1e-3;
    float a[3], b[3];
    rational->procedures->derivativesAt(rational, 0.3, 0.6, p, du, dv);
    rational->procedures->pointAt(rational, 0.3 + e, 0.6, a);
    rational->procedures->pointAt(rational, 0.3 - e, 0.6, b);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(du[c], (a[c] - b[c]) / (2 * e), 1e-2);
    LwReleasePatch(patch);
    LwReleasePatch(rational);
}

TEST_F(Patches, DefaultBicubicReproducesTheBilinearPatch) {
    const float corners[12] = {0, 0, 0, 3, 0, 1, 0, 3, 2, 3, 3, 5};
    LwPatchSurface* bilinear = Bilinear(corners);
    float grid[48];
    // Cubic Bernstein weights blend the values i/3 back to u, so a Bezier grid sampled from a
    // bilinear patch at thirds of u and v is that same patch. The comparison below holds when null
    // bases act as Bezier ones; uniform B-spline weights would cover only the middle of the
    // square.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            bilinear->procedures->pointAt(bilinear, i / 3.0, j / 3.0, grid + 3 * (i + 4 * j));
    LwPatchSurface* bicubic = LwCreateBicubicPatch(0, nullptr, nullptr, LwMakeControlBlock(4, 4, grid, 0));
    ASSERT_NE(bicubic, nullptr);
    for (double u : {0.0, 0.25, 0.7, 1.0})
        for (double v : {0.0, 0.5, 0.9}) {
            float p[3], q[3], du[3], dv[3], eu[3], ev[3];
            bilinear->procedures->derivativesAt(bilinear, u, v, p, du, dv);
            bicubic->procedures->derivativesAt(bicubic, u, v, q, eu, ev);
            ExpectPoint(q, p[0], p[1], p[2], 1e-4f);
            ExpectPoint(eu, du[0], du[1], du[2], 1e-3f);
            ExpectPoint(ev, dv[0], dv[1], dv[2], 1e-3f);
        }

    // Bases: a null argument keeps that basis.
    static const float kLinearish[16] = {0, 0, 0, 0, 0, 0, 0, 0, -1, 1, 0, 0, 1, 0, 0, 0};
    // The patch keeps the pointer, not the sixteen values, as the comparison with kLinearish below
    // shows. The array must therefore outlive the patch and its copies, which its static storage
    // ensures.
    EXPECT_EQ(LwSetBicubicBases(bicubic, nullptr, kLinearish), 1);
    const float *bu, *bv;
    ASSERT_EQ(LwGetBicubicBases(bicubic, &bu, &bv), 1);
    EXPECT_EQ(bu, nullptr);
    EXPECT_EQ(bv, kLinearish);
    EXPECT_EQ(LwSetBicubicBases(bilinear, kLinearish, kLinearish), 0);
    EXPECT_EQ(LwGetBicubicBases(bilinear, &bu, &bv), 0);

    // A copy owns a block of its own and keeps the bases.
    LwPatchSurface* copy = bicubic->procedures->copy(bicubic);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->controlPoints, bicubic->controlPoints);
    EXPECT_EQ(copy->flags, kLwPatchNormalUxV);
    LwGetBicubicBases(copy, &bu, &bv);
    EXPECT_EQ(bv, kLinearish);
    LwReleasePatch(copy);
    LwReleasePatch(bicubic);
    LwReleasePatch(bilinear);
}

TEST_F(Patches, VanishingDerivativesAreTakenFromInsideTheRectangle) {
    // P0 = P1: the edge v = 0 collapses to a point, so dP/du vanishes there.
    const float corners[12] = {0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 2, 0};
    LwPatchSurface* patch = Bilinear(corners);
    float p[3], du[3], dv[3];
    // Here P(u, v) = (2uv, 2v, 0), so dP/du = (2v, 0, 0) is truly zero at v = 0 and derivativesAt
    // says so. LwPatchPointAndDerivatives gives a nonzero substitute, so the two calls differ at a
    // collapsed edge.
    patch->procedures->derivativesAt(patch, 0, 0, p, du, dv);
    ExpectPoint(du, 0, 0, 0);
    LwPatchPointAndDerivatives(patch, 0, 0, p, du, dv);
    // Samples at v = 0.01 (both on the inner side): dP/du = 2 v.
    ExpectPoint(du, 0.02f, 0, 0);
    ExpectPoint(dv, 0, 2, 0);
    float normal[3] = {0, 0, 0};
    patch->procedures->normalAt(patch, 0, 0, normal);
    ExpectPoint(normal, 0, 0, 1);
    patch->procedures->normalAtPoint(patch, corners, normal);
    ExpectPoint(normal, 0, 0, 1);
    LwReleasePatch(patch);
}

TEST_F(Patches, KindTables) {
    const float corners[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    LwPatchSurface* bilinear = Bilinear(corners);
    const float knots_u[9] = {0, 0, 0, 0, 1, 2, 2, 2, 2}, knots_v[4] = {0, 0, 1, 1};
    float grid[30] = {};
    LwPatchSurface* bspline = LwCreateBsplinePatch(0, 5, 4, knots_u, 0.5, 2, 2, 2, knots_v, 0, 1,
                                                   LwMakeControlBlock(5, 2, grid, 0));
    ASSERT_NE(bspline, nullptr);
    int u, v;
    LwGetPatchSpanDegrees(bspline, &u, &v);
    // 6 is the degree 3 times the two spans between the knots 0, 1 and 2; the start at 0.5 does
    // not lower it. v has one span of degree 1.
    EXPECT_EQ(u, 6);
    EXPECT_EQ(v, 1);
    LwGetPatchOrders(bspline, &u, &v);
    EXPECT_EQ(u, 4);
    EXPECT_EQ(v, 2);
    LwGetPatchControlCounts(bspline, &u, &v);
    EXPECT_EQ(u, 5);
    EXPECT_EQ(v, 2);
    LiBound2D r;
    LwGetPatchParameterRect(bspline, &r);
    EXPECT_EQ(r.umin, 0.5f);
    EXPECT_EQ(r.umax, 2.0f);
    LwGetPatchSpanDegrees(bilinear, &u, &v);
    EXPECT_EQ(u + v, 2);
    LwGetPatchClosure(bspline, &u, &v);
    EXPECT_EQ(u + v, 0);

    int index = 2;
    float value;
    EXPECT_EQ(LwNextPatchBreakKnot(bilinear, 0, &index, &value), 0);
    EXPECT_EQ(index, -1);
    // The only inner knot, 1, is simple, so no break is found. The call answers 0 but still fills
    // `value` with the end of the u range, 2; the v range ends at 1.
    index = 0;
    EXPECT_EQ(LwNextPatchBreakKnot(bspline, 0, &index, &value), 0) << "no interior triple knot";
    EXPECT_EQ(value, 2.0f);
    // Too few knots copy nothing, so no patch is made.
    EXPECT_EQ(LwCreateBsplinePatch(0, 0, 0, knots_u, 0, 1, 2, 2, knots_v, 0, 1, nullptr), nullptr);
    LwReleasePatch(bilinear);
    LwReleasePatch(bspline);
}

TEST_F(Patches, PlanesOfQuadsAndPlanarGrids) {
    const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {1, 1, 0}, d[3] = {0, 1, 0};
    float plane[4];
    ASSERT_EQ(LwPlaneOfQuad(a, b, c, d, plane), 1);
    EXPECT_FLOAT_EQ(plane[2], 1);
    EXPECT_FLOAT_EQ(plane[3], 0);
    ASSERT_EQ(LwPlaneOfQuad(d, c, b, a, plane), 1);
    EXPECT_FLOAT_EQ(plane[2], -1);
    const float e[3] = {2, 0, 0}, f[3] = {3, 0, 0};
    EXPECT_EQ(LwPlaneOfQuad(a, b, e, f, plane), 0);

    // Corners on a line: no plane, so not planar.
    float line[48];
    FlatGrid(0, line);
    for (int i = 0; i < 16; ++i) line[3 * i + 1] = 0;
    // No patch takes this block, so the test has to free it itself.
    void* holder = LwMakeControlBlock(4, 4, line, 0);
    EXPECT_EQ(LwIsControlGridPlanar(4, 4, 0, holder), 0);
    LwFreeRenderMemory(holder);

    // Point 5 leaves the plane z = 100 by 0, 0.0005 and 0.002. Floats near 100 are about 8e-6
    // apart, so both offsets survive storage, and the tolerance at this size lies between them.
    struct Case {
        float inner_z;
        int planar;
    } cases[] = {{100.0f, 1}, {100.0005f, 1}, {100.002f, 0}};
    for (const Case& k : cases) {
        float grid[48];
        FlatGrid(100, grid);
        grid[3 * 5 + 2] = k.inner_z;
        LwPatchSurface* patch =
            LwCreateBicubicPatch(0, nullptr, nullptr, LwMakeControlBlock(4, 4, grid, 0));
        EXPECT_EQ(LwIsPatchPlanar(patch), k.planar) << k.inner_z;
        EXPECT_TRUE(patch->flags & kLwPatchPlanarKnown);
        EXPECT_EQ(LwIsPatchPlanar(patch), k.planar) << "from the flags";
        LwReleasePatch(patch);
    }
    EXPECT_EQ(LwIsPatchPlanar(nullptr), 0);
}

// Homogeneous 4 x 4 grid: corners at z = 1 with weight 1; point 5 given
// premultiplied as (X, Y, Z, W).
LwPatchSurface* RationalGrid(const float inner[4], float corner_weight = 1) {
    float grid[64];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            float* p = grid + 4 * (i + 4 * j);
            p[0] = static_cast<float>(i);
            p[1] = static_cast<float>(j);
            p[2] = 1;
            p[3] = 1;
        }
    for (int c = 0; c < 4; ++c) grid[4 * 5 + c] = inner[c];
    // All four components are scaled, so the weight changes and the point stays: corner 3, (3, 0,
    // 1, 1), becomes (9, 0, 3, 3) for weight 3, still the point (3, 0, 1).
    for (int k : {0, 3, 15, 12})
        for (int c = 0; c < 4; ++c) grid[4 * k + c] *= corner_weight;
    return LwCreateBicubicPatch(1, nullptr, nullptr, LwMakeControlBlock(4, 4, grid, 1));
}

TEST_F(Patches, RationalGridsAreTestedInHomogeneousTerms) {
    struct Case {
        const char* what;
        float inner[4];
        float cornerWeight;
        int planar;
    };
    // The plane z = 1 reads Z - W = 0 in homogeneous terms. (1, 1, 1, 2) gives -1 and fails; (2,
    // 2, 2, 2) gives 0 and passes. The point at infinity (1, 1, 0, 0) gives 0 as well, so W = 0
    // needs a check of its own.
    const Case cases[] = {
        // Stored X, Y, Z on the corners' plane z = 1, but the point is (0.5,
        // 0.5, 0.5): not planar, although its stored coordinates are.
        {"stored coordinates on the plane", {1, 1, 1, 2}, 1, 0},
        {"point (1, 1, 1) with weight 2", {2, 2, 2, 2}, 1, 1},
        // Corners of weight 3 keep their points.
        {"corners of weight 3", {1, 1, 1, 1}, 3, 1},
        // A corner of weight 0 has no point: not planar, and no division.
        {"corners of weight 0", {1, 1, 1, 1}, 0, 0},
        {"inner point at infinity", {1, 1, 0, 0}, 1, 0},
    };
    for (const Case& c : cases) {
        LwPatchSurface* patch = RationalGrid(c.inner, c.cornerWeight);
        EXPECT_EQ(LwIsPatchPlanar(patch), c.planar) << c.what;
        LwReleasePatch(patch);
    }
}

TEST_F(Patches, ControlGridsBoundTheirSurfaces) {
    const float corners[12] = {-1, 0, 2, 3, 0, 2, -1, 5, 7, 3, 5, 2};
    LwPatchSurface* patch = Bilinear(corners);
    float box[6];
    EXPECT_EQ(LwGetPatchBound(patch, box), 1);
    const float expected[6] = {-1, 0, 2, 3, 5, 7};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(box[i], expected[i]);
    // Both bits are set although this patch has no weights, while the positive weights below leave
    // kLwPatchMixedWeights clear. That bit alone does not prove that weights of both signs exist.
    EXPECT_EQ(patch->flags & (kLwPatchMixedWeights | kLwPatchWeightsKnown),
              kLwPatchMixedWeights | kLwPatchWeightsKnown);
    // Every point of the patch lies in the box.
    for (double u = 0; u <= 1; u += 0.25)
        for (double v = 0; v <= 1; v += 0.25) {
            float p[3];
            patch->procedures->pointAt(patch, u, v, p);
            for (int c = 0; c < 3; ++c) {
                EXPECT_GE(p[c], box[c]);
                EXPECT_LE(p[c], box[3 + c]);
            }
        }
    LwReleasePatch(patch);

    // Rational: the box of the points, not of the stored coordinates.
    const float weighted[16] = {0, 0, 0, 1, 4, 0, 0, 2, 0, 1, 0, 1, 3, 3, 3, 3};
    patch = Bilinear(weighted, 1);
    LwGetPatchBound(patch, box);
    // The points are (0, 0, 0), (4, 0, 0)/2 = (2, 0, 0), (0, 1, 0) and (3, 3, 3)/3 = (1, 1, 1).
    // The stored values would give 4 and 3 here instead of 2 and 1.
    EXPECT_EQ(box[3], 2.0f);
    EXPECT_EQ(box[5], 1.0f);
    EXPECT_EQ(patch->flags & kLwPatchMixedWeights, 0u);
    LwReleasePatch(patch);

    // Weights of both signs: the box is made symmetric about 0.
    const float mixed[16] = {1, 0, 0, 1, 2, 0, 0, 1, 0, 3, 0, 1, -1, -1, -1, -1};
    // The last corner is the point (1, 1, 1), so the largest sizes are 2 in x and 3 in y. W = 1 -
    // 2uv passes through 0 where uv = 1/2, so the hull of the points no longer holds the surface.
    patch = Bilinear(mixed, 1);
    LwGetPatchBound(patch, box);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(box[c], -box[3 + c]) << c;
    EXPECT_EQ(box[3], 2.0f);
    EXPECT_EQ(box[4], 3.0f);
    EXPECT_TRUE(patch->flags & kLwPatchMixedWeights);
    LwReleasePatch(patch);
}

// A cubic B-spline patch of 7 x 2 points over the knots 0 0 0 0 1 2 3 4 4 4 4.
const float kKnotsU[11] = {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4};
const float kKnotsV[4] = {0, 0, 1, 1};

LwPatchSurface* Spline() {
    float grid[42];
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 7; ++i) {
            float* p = grid + 3 * (i + 7 * j);
            p[0] = static_cast<float>(i);
            p[1] = static_cast<float>(j);
            // The heights run 0, 2, 4, 1, 3, 0, 2 along u. They are uneven, so a piece that reads
            // the points of another span shows a different z.
            p[2] = static_cast<float>((i * 7) % 5);
        }
    return LwCreateBsplinePatch(0, 7, 4, kKnotsU, 0, 4, 2, 2, kKnotsV, 0, 1,
                                LwMakeControlBlock(7, 2, grid, 0));
}

TEST_F(Patches, BsplinePatchesSplitAtKnotsIntoMatchingPieces) {
    LwPatchSurface* spline = Spline();
    ASSERT_NE(spline, nullptr);
    // The cut falls on a knot, not at u itself. The middle of the range 0 to 4 is 2, so 0.5 moves
    // up to 1 and 3.5 moves down to 3; moving them the other way, to 0 or 4, would leave an empty
    // piece.
    struct Case {
        float u;
        float new_u;
        float ends[2][2];  // u start, u end of the two pieces
    } cases[] = {
        {0.5f, 1, {{0, 1}, {1, 4}}},  // first half: split at the end of the span
        {3.5f, 3, {{0, 3}, {3, 4}}},  // second half: at its start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.u);
        float u = c.u, v = 0.5f;
        // The flags and parameters go in by address. They say where and in which directions to
        // split, and u comes back as the knot that was used.
        int split_u = 1, split_v = 0;
        LwPatchSurface* pieces[4] = {};
        ASSERT_EQ(LwSplitBsplinePatch(spline, &u, &v, &split_u, &split_v, pieces), 2);
        EXPECT_EQ(split_u, 1);
        EXPECT_EQ(split_v, 0);
        EXPECT_EQ(u, c.new_u);
        EXPECT_EQ(v, 0.5f);
        for (int k = 0; k < 2; ++k) {
            LwPatchSurface* piece = pieces[k];
            EXPECT_TRUE(piece->flags & kLwPatchPointerForm);
            LiBound2D r;
            LwGetPatchParameterRect(piece, &r);
            EXPECT_EQ(r.umin, c.ends[k][0]);
            EXPECT_EQ(r.umax, c.ends[k][1]);
            // The piece is the parent over its range.
            for (double t : {0.0, 0.3, 1.0}) {
                // A piece keeps the parent's parameters: the one over 1 to 4 is evaluated at u
                // between 1 and 4, not between 0 and 1.
                const double pu = r.umin + t * (r.umax - r.umin);
                float p[3], q[3];
                spline->procedures->pointAt(spline, pu, 0.25, p);
                piece->procedures->pointAt(piece, pu, 0.25, q);
                ExpectPoint(q, p[0], p[1], p[2], 1e-4f);
            }
        }
        LwReleasePatch(pieces[0]);
        LwReleasePatch(pieces[1]);
    }
    // Nothing asked, nothing split; other kinds never split.
    float u = 1.5f, v = 0.5f;
    int su = 0, sv = 0;
    LwPatchSurface* pieces[4];
    EXPECT_EQ(LwSplitBsplinePatch(spline, &u, &v, &su, &sv, pieces), 0);
    // Sub-patches out of the parent's spans are refused.
    EXPECT_EQ(LwCreateBsplineSubPatch(spline, 2, 6, 1, 1), nullptr);
    // Span k lies between knots k and k + 1. With 7 points of order 4 the u spans run from 3 (0 to
    // 1) to 6 (3 to 4), so the 2 above and the 7 here are each one step outside.
    EXPECT_EQ(LwCreateBsplineSubPatch(spline, 3, 7, 1, 1), nullptr);
    LwReleasePatch(spline);
}

// Memory hooks that keep the last freed block and hand it to the next request
// of its size, as the C library's allocator often does (the sanitizers' does not).
LiHooks gPlainHooks;
// Sizes of the blocks that ReuseAllocate took from the plain hooks, the parked one included. A
// block not listed here was allocated before the hooks were swapped, and ReuseFree passes it
// straight on.
std::map<void*, long> gSizes;
void* gParked = nullptr;

void* ReuseAllocate(long bytes) {
    // Only an exact match of size is reused, and the old bytes are left in place. The exchange
    // empties the slot in the same step, so one block cannot be handed out twice.
    if (gParked && gSizes[gParked] == bytes) return std::exchange(gParked, nullptr);
    void* block = gPlainHooks.AllocateRenderMemory(bytes);
    if (block) gSizes[block] = bytes;
    return block;
}

void ReuseFree(void* block) {
    if (!gSizes.count(block)) return gPlainHooks.FreeRenderMemory(block);
    if (gParked) {
        gSizes.erase(gParked);
        gPlainHooks.FreeRenderMemory(gParked);
    }
    gParked = block;
}

TEST_F(Patches, APatchMadeWhereAReleasedOneWasReadsItsOwnPoints) {
    LwPatchSurface* spline = Spline();
    // The plain hooks must be saved before the swap, because the two replacements call through
    // them; the copy keeps the other hooks unchanged.
    gPlainHooks = *LiGetHooks();
    LiHooks reuse = gPlainHooks;
    reuse.AllocateRenderMemory = ReuseAllocate;
    reuse.FreeRenderMemory = ReuseFree;
    LiInstallHooks(&reuse);

    float p[3], q[3];
    LwPatchSurface* first = LwCreateBsplineSubPatch(spline, 3, 3, 1, 1);
    ASSERT_NE(first, nullptr);
    // This value is not compared, and p is written again below. The call makes sure the first
    // patch has been evaluated, so anything kept under its address would still be there for the
    // second patch to meet.
    first->procedures->pointAt(first, 0.5, 0.25, p);
    const void* record = first;
    const void* pointers = first->controlPoints;
    LwReleasePatch(first);
    // Same size of grid, two spans on: the record and the pointer array come back.
    LwPatchSurface* second = LwCreateBsplineSubPatch(spline, 5, 5, 1, 1);
    ASSERT_NE(second, nullptr);
    // The two address checks are the premise of the test: at a new address the comparison below
    // would prove nothing about reuse. The saved addresses are compared, not dereferenced.
    ASSERT_EQ(static_cast<const void*>(second), record);
    ASSERT_EQ(static_cast<const void*>(second->controlPoints), pointers);
    spline->procedures->pointAt(spline, 2.5, 0.25, p);
    second->procedures->pointAt(second, 2.5, 0.25, q);
    ExpectPoint(q, p[0], p[1], p[2], 1e-4f);
    LwReleasePatch(second);

    // The plain hooks go back first; then the block still parked is returned to them, or it would
    // leak. The globals are emptied because they outlive the test.
    LiInstallHooks(&gPlainHooks);
    gPlainHooks.FreeRenderMemory(std::exchange(gParked, nullptr));
    gSizes.clear();
    LwReleasePatch(spline);
}

TEST_F(Patches, TransformingACellLeavesTheSharedGridAlone) {
    LwPatchSurface* spline = Spline();
    LwPatchSurface* left = LwCreateBsplineSubPatch(spline, 3, 4, 1, 1);
    LwPatchSurface* right = LwCreateBsplineSubPatch(spline, 5, 6, 1, 1);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // Span k uses the points k - 3 to k, so `left` has points 0 to 4 of each row and `right` has 2
    // to 6. This point is among the shared ones, 2 to 4, and would show a transform made in place.
    const float* shared = LwControlPoint(right->controlPoints, 1, 0);
    float before[4];
    for (int c = 0; c < 4; ++c) before[c] = shared[c];
    // The planar bits are set by hand, without a test of the grid, to see which transforms keep
    // them.
    left->flags |= kLwPatchPlanarKnown | kLwPatchPlanar;

    LiTransform t;
    const float move[3] = {0, 0, 10};
    LwSetTranslationTransform(&t, move);
    ASSERT_EQ(LwTransformPatch(left, &t), 1);
    EXPECT_FALSE(left->flags & kLwPatchPointerForm) << "a private block";
    EXPECT_TRUE(left->flags & kLwPatchPlanarKnown) << "a translation keeps planarity";
    EXPECT_EQ(LwControlBlockPoints(left->controlPoints)[2], 10.0f);
    EXPECT_EQ(LwControlPoint(spline->controlPoints, 0, 0)[2], 0.0f);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(LwControlPoint(right->controlPoints, 1, 0)[c], before[c]);

    // A singular transform can flatten a bent grid or squeeze the corners onto a line, where no
    // plane exists, so the old answer cannot be kept. Scaling z by 0 takes the 10 from before to
    // 0.
    LwSetScaleTransform(&t, 1, 1, 0);
    ASSERT_EQ(LwTransformPatch(left, &t), 1);
    EXPECT_FALSE(left->flags & kLwPatchPlanarKnown) << "a singular transform forgets it";
    EXPECT_EQ(LwControlBlockPoints(left->controlPoints)[2], 0.0f);

    // Refused memory leaves the cell as it was.
    h.fail_after = 0;
    EXPECT_EQ(LwTransformPatch(right, &t), 0);
    h.fail_after = -1;
    EXPECT_TRUE(right->flags & kLwPatchPointerForm);

    LwReleasePatch(left);
    LwReleasePatch(right);
    LwReleasePatch(spline);
}

}  // namespace
