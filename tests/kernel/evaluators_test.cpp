// Surface and curve evaluators: parameter intervals, quadric tables,
// B-spline spans, bases and patches, and curve geometries.
#include <cmath>
#include <vector>

#include "geometry_fixture.h"
#include "kernel/geometry/bspline.h"
#include "kernel/geometry/curves2d.h"
#include "kernel/geometry/curvgeom.h"
#include "kernel/geometry/geomutil.h"
#include "kernel/geometry/parampr.h"
#include "kernel/geometry/patches.h"
#include "kernel/geometry/quadrics.h"

namespace {

// Checks parameter intervals, quadric evaluators, B-spline curves and patches, and curve
// geometries against values that can be worked out by hand. Each test builds its objects through
// the kernel's creators, evaluates them mostly through their procedure or method tables, and
// releases them itself. After each test the fixture requires six curve-related free lists to be
// empty, so a missed release or a wrong reference count shows up there. It then drops the cached
// B-spline grid before the base fixture shuts down. Small helpers compare points, flatten interval
// lists and build framed quadrics, curve records and a patch with known geometry.
class EvaluatorsTest : public GeometryTest {
protected:
    void TearDown() override {
        // EXPECT rather than ASSERT lets the loop report each leaking list and still reach the
        // cleanup below.
        for (const char* name :
             {"curve_geom", "circle", "conic", "qsic", "torus_profile", "surface_curve"})
            EXPECT_EQ(FreeListInUse(name), 0) << name << " leaked";
        // A pointer-form patch leaves a derived grid in the cache, which has to go while the base
        // fixture is still up.
        LwReleaseBsplineGridCache();
        GeometryTest::TearDown();
    }
};

// Copies the bounds out in list order, so the result stays usable after the list is clipped or
// freed. The list keeps its nodes.
std::vector<std::pair<float, float>> Pairs(const LwLinkList& list) {
    std::vector<std::pair<float, float>> out;
    for (auto* p = static_cast<LwParameterInterval*>(list.first); p; p = p->next)
        out.push_back({p->start, p->end});
    return out;
}

// A start above the end means the range wraps through 1: clipping [0, 1] to 0.75..0.25 leaves [0,
// 0.25] and [0.75, 1]. Equal ends mean a full turn split at that parameter, while a sliver about
// 1e-6 wide is dropped altogether.
TEST_F(EvaluatorsTest, ParameterPairsRestrictWithWrapAround) {
    struct Case {
        double a, b;
        std::vector<std::pair<float, float>> result;
    } cases[] = {
        {0.25, 0.5, {{0.25f, 0.5f}}},
        {0.75, 0.25, {{0.0f, 0.25f}, {0.75f, 1.0f}}},
        {0.5, 0.500001, {}},
        {0.25, 0.25, {{0.0f, 0.25f}, {0.25f, 1.0f}}},
    };
    for (const Case& c : cases) {
        LwLinkList list;
        LwLinkListClear(&list);
        LwAddParameterInterval(&list, 0, 1);
        // The return value says whether anything is left, so it is 0 exactly for the case with no
        // expected intervals.
        EXPECT_EQ(LwClipParameterIntervals(&list, c.a, c.b), c.result.empty() ? 0 : 1);
        EXPECT_EQ(Pairs(list), c.result) << c.a << " " << c.b;
        LwFreeParameterIntervals(&list);
    }
    LwLinkList list;
    LwLinkListClear(&list);
    LwAddParameterInterval(&list, 0.3, 0.6);
    // The wrapped range covers [0, 0.25] and [0.75, 1], and [0.3, 0.6] touches neither. The list
    // ends up empty, which lets the next block refill it without clearing it again.
    EXPECT_EQ(LwClipParameterIntervals(&list, 0.75, 0.25), 0);
    EXPECT_EQ(list.count, 0);

    LwAddParameterInterval(&list, 0, 0.2);
    LwAddParameterInterval(&list, 0.8, 1);
    EXPECT_EQ(LwInParameterIntervals(&list, 0.9), 1);
    EXPECT_EQ(LwInParameterIntervals(&list, 0.5), 0);
    // This lies about 1e-7 past the end of [0, 0.2], so the membership test must allow a small
    // tolerance.
    EXPECT_EQ(LwInParameterIntervals(&list, 0.2000001), 1);
    LwLinkList copy;
    LwLinkListClear(&copy);
    // The source is given as its first node, not as a list. Both lists are freed afterwards, so
    // the copy must have nodes of its own.
    LwCopyParameterPairs(&copy, static_cast<LwParameterInterval*>(list.first));
    EXPECT_EQ(Pairs(copy), Pairs(list));
    LwFreeParameterIntervals(&copy);
    LwFreeParameterIntervals(&list);
}

// A quadric on a surface with axis (0, 0, 1) and frame X = (1, 0, 0),
// Y = (0, 1, 0).
LwQuadricSurface* Framed(LwSurfaceGeometry* s, double orientation = 1) {
    const float x[3] = {1, 0, 0};
    // The x vector fixes where u = 0 lies. Callers keep no pointer to the surface and give it up
    // through LwReleaseQuadric on the result.
    LwQuadricSurface* q = LwCreateQuadric(s, orientation, x);
    return q;
}

const float kOrigin[3] = {0, 0, 0};
const float kZ[3] = {0, 0, 1};

// The tolerance is absolute and applies to each coordinate separately, so larger values such as 2
// pi derivatives may need a wider one.
void ExpectPoint(const float p[3], double x, double y, double z, double tol = 1e-5) {
    EXPECT_NEAR(p[0], x, tol);
    EXPECT_NEAR(p[1], y, tol);
    EXPECT_NEAR(p[2], z, tol);
}

// On the disk u is the angle as a fraction of a turn and v runs from 0 at the rim to 1 at the
// centre. With radius 2, the point (-1, 0, 0) is half a turn round and halfway in, giving (0.5,
// 0.5). On the sphere v runs from the south pole to the north pole.
TEST_F(EvaluatorsTest, DiskAndSphereParameters) {
    LwQuadricSurface* disk = Framed(LwCreateDiskSurface(kOrigin, kZ, 2));
    ASSERT_NE(disk, nullptr);
    struct Case {
        float p[3];
        float u, v;
    } disk_cases[] = {
        {{0, -2, 0}, 0.75f, 0}, {{2, 0, 0}, 0, 0}, {{0, 0, 0}, 0, 1}, {{-1, 0, 0}, 0.5f, 0.5f}};
    for (const Case& c : disk_cases) {
        // -1 is outside the parameter range, so an output left unwritten fails the comparison.
        float u = -1, v = -1;
        disk->procedures->toParameters(disk, c.p, &u, &v);
        EXPECT_NEAR(u, c.u, 1e-6);
        EXPECT_NEAR(v, c.v, 1e-6);
    }
    float p[3], n[3], du[3], dv[3];
    disk->procedures->pointAt(disk, 0.75, 0, p);
    ExpectPoint(p, 0, -2, 0);
    disk->procedures->normalAt(disk, 0.3, 0.3, n);
    ExpectPoint(n, 0, 0, 1);
    // At v = 0.5 the radius is 1, so a full unit of u sweeps 2 pi along Y. A unit of v moves
    // inward by the whole radius 2, hence dv = (-2, 0, 0).
    disk->procedures->derivativesAt(disk, 0, 0.5, p, du, dv);
    ExpectPoint(du, 0, 2 * M_PI * 1, 0, 1e-4);
    ExpectPoint(dv, -2, 0, 0);
    LwReleaseQuadric(disk);

    LwQuadricSurface* sphere = Framed(LwCreateSphericalSurface(kOrigin, 3, kZ));
    ASSERT_NE(sphere, nullptr);
    float u, v;
    const float south[3] = {0, 0, -3}, north[3] = {0, 0, 3}, side[3] = {1, 2, 0.5f};
    // The angle around the axis is undefined at a pole, so u is checked just for being in [0, 1).
    sphere->procedures->toParameters(sphere, south, &u, &v);
    EXPECT_NEAR(v, 0, 1e-6);
    EXPECT_GE(u, 0);
    EXPECT_LT(u, 1);
    sphere->procedures->toParameters(sphere, north, &u, &v);
    EXPECT_NEAR(v, 1, 1e-6);
    // This point is not on the sphere: its length is about 2.29, not 3. Its direction still gives
    // an angle of about 63 degrees, or u near 0.18.
    sphere->procedures->toParameters(sphere, side, &u, &v);
    EXPECT_GT(u, 0);
    EXPECT_LT(u, 0.5);
    // Far enough out that the acos argument leaves [-1, 1]: still a value.
    const float outside[3] = {0, 0, -3.0001f};
    sphere->procedures->toParameters(sphere, outside, &u, &v);
    EXPECT_FALSE(std::isnan(v));
    EXPECT_FALSE(std::isnan(u));
    sphere->procedures->pointAt(sphere, 0, 0, p);
    ExpectPoint(p, 0, 0, -3);
    sphere->procedures->pointAt(sphere, 0.25, 0.5, p);
    ExpectPoint(p, 0, 3, 0);
    sphere->procedures->normalAt(sphere, 0.25, 0.5, n);
    ExpectPoint(n, 0, 1, 0);
    LiBound2D all = {0, 1, 0, 1};
    float box[6];
    // The box holds the three minima first and then the three maxima.
    sphere->procedures->bound(sphere, &all, box);
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(box[i], -3, 1e-5);
        EXPECT_NEAR(box[i + 3], 3, 1e-5);
    }
    LwReleaseQuadric(sphere);
}

TEST_F(EvaluatorsTest, CylinderBoundsAndCircleExtremes) {
    // A frame turned by 30 degrees: the four quarter-turn candidates all lie
    // inside [0, 1], so no end parameter is listed.
    const float x30[3] = {float(std::cos(M_PI / 6)), float(std::sin(M_PI / 6)), 0};
    LwQuadricSurface* cyl = LwCreateQuadric(LwCreateCylindricalSurface(kOrigin, kZ, 2), 1, x30);
    ASSERT_NE(cyl, nullptr);
    float list[5];
    int count;
    // A return of 0 means the list holds extremes without end parameters; 1 means the ends were
    // appended.
    EXPECT_EQ(LwCircleExtremeParameters(cyl->xAxis, cyl->yAxis, 0, 1, &count, list), 0);
    EXPECT_EQ(count, 4);
    LiBound2D rect = {0, 1, -1, 4};
    float box[6];
    // The v range is a plain height, so it goes straight into z. In x and y the extremes must be
    // used: the arc ends at 30 degrees reach just 2 cos 30 = 1.73, short of the true 2.
    cyl->procedures->bound(cyl, &rect, box);
    const float expect[6] = {-2, -2, -1, 2, 2, 4};
    for (int i = 0; i < 6; i++) EXPECT_NEAR(box[i], expect[i], 1e-5) << i;
    // A quarter arc lists its ends.
    EXPECT_EQ(LwCircleExtremeParameters(cyl->xAxis, cyl->yAxis, 0, 0.25, &count, list), 1);
    ASSERT_EQ(count, 3);
    EXPECT_NEAR(list[0], 1.0 / 6, 1e-6);  // the one extreme inside
    EXPECT_EQ(list[1], 0);
    EXPECT_EQ(list[2], 0.25f);
    LwReleaseQuadric(cyl);

    double angles[2];
    const double half[3] = {1, 0, -0.5};  // cos x = 1/2
    // The first coefficient multiplies the cosine and the last is the constant. The roots are plus
    // and minus pi / 3 in no promised order, so the checks compare the size of one and then the
    // opposite signs.
    ASSERT_EQ(LwSolveTrigEquation(half, 1, angles), 2);
    EXPECT_NEAR(std::fabs(angles[0]), M_PI / 3, 1e-9);
    EXPECT_NEAR(angles[0], -angles[1], 1e-9);
    // -1 reports a refused call, which callers must tell apart from 0, meaning no solution. The
    // equation below asks for cos x = 2 and so has none.
    EXPECT_EQ(LwSolveTrigEquation(half, 2, angles), -1);
    const double none[3] = {1, 0, -2};
    EXPECT_EQ(LwSolveTrigEquation(none, 1, angles), 0);
}

TEST_F(EvaluatorsTest, ConeParaboloidAndTorus) {
    LwQuadricSurface* cone = Framed(LwCreateConicalSurface(kOrigin, kZ, M_PI / 4));
    ASSERT_NE(cone, nullptr);
    float p[3], n1[3], n2[3], du[3], dv[3];
    cone->procedures->pointAt(cone, 0.3, 0, p);
    ExpectPoint(p, 0, 0, 0);  // the apex
    // v is the height along the axis, not the length along the slant. At 45 degrees the radius
    // equals the height, so v = 2 gives (2, 0, 2).
    cone->procedures->pointAt(cone, 0, 2, p);
    ExpectPoint(p, 2, 0, 2);
    // A cone's normal does not change along a line from the apex, so two heights at the same u
    // must agree.
    cone->procedures->normalAt(cone, 0.1, 0.5, n1);
    cone->procedures->normalAt(cone, 0.1, 3, n2);
    ExpectPoint(n1, n2[0], n2[1], n2[2]);
    EXPECT_NEAR(n1[0] * n1[0] + n1[1] * n1[1] + n1[2] * n1[2], 1, 1e-6);
    float u, v;
    const float q[3] = {0, -1, 1};
    cone->procedures->toParameters(cone, q, &u, &v);
    EXPECT_NEAR(u, 0.75, 1e-6);
    EXPECT_NEAR(v, 1, 1e-6);
    LwReleaseQuadric(cone);

    LwQuadricSurface* para = Framed(LwCreateParaboloidalSurface(kOrigin, kZ, 1));
    ASSERT_NE(para, nullptr);
    // The radius grows as the square root of v, so its slope is infinite at the apex. At u = 0 the
    // sine is 0, and multiplying that by infinity would give NaN in the Y component, which must
    // not happen.
    para->procedures->derivativesAt(para, 0, 0, p, du, dv);
    ExpectPoint(p, 0, 0, 0);
    EXPECT_TRUE(std::isinf(dv[0]));
    EXPECT_FALSE(std::isnan(dv[1]));
    // The normal has to come out finite here even though the v derivative does not.
    para->procedures->normalAt(para, 0.2, 0, n1);
    ExpectPoint(n1, 0, 0, -1);
    para->procedures->pointAt(para, 0, 4, p);
    ExpectPoint(p, 2, 0, 4);
    // The paraboloid's bound is expected to write nothing, so a caller cannot take the box as
    // filled just because the slot was called.
    float untouched[6] = {7, 7, 7, 7, 7, 7};
    LiBound2D all = {0, 1, 0, 1};
    para->procedures->bound(para, &all, untouched);
    EXPECT_EQ(untouched[0], 7);
    LwReleaseQuadric(para);

    LwQuadricSurface* torus = Framed(LwCreateToroidalSurface(kOrigin, kZ, 3, 1));
    ASSERT_NE(torus, nullptr);
    // u goes round the axis and v round the tube. (0, 0) is the outer equator at 3 + 1 = 4, v =
    // 0.25 is the top of the tube, and v = 0.5 is the inner side, where the normal points back at
    // the axis.
    torus->procedures->pointAt(torus, 0, 0, p);
    ExpectPoint(p, 4, 0, 0);
    torus->procedures->pointAt(torus, 0.25, 0.25, p);
    ExpectPoint(p, 0, 3, 1);
    torus->procedures->normalAt(torus, 0, 0.5, n1);
    ExpectPoint(n1, -1, 0, 0);
    float box[6];
    torus->procedures->bound(torus, &all, box);
    const float expect[6] = {-4, -4, -1, 4, 4, 1};
    for (int i = 0; i < 6; i++) EXPECT_NEAR(box[i], expect[i], 1e-5) << i;
    LwReleaseQuadric(torus);
}

// A 2-D B-spline curve record over caller arrays (not owned).
LwBsplineCurve2D Curve(int n, int k, std::vector<float>& knots, std::vector<float>& points) {
    LwBsplineCurve2D c;
    c.rational = 0;
    c.n = n;
    c.k = k;
    // The record borrows the vectors' storage, so they must outlive it and must not grow while it
    // is in use.
    c.knots = knots.data();
    c.tStart = knots.front();
    c.tEnd = knots.back();
    c.points = points.data();
    return c;
}

TEST_F(EvaluatorsTest, KnotSpansAndBasis) {
    std::vector<float> clamped = {0, 0, 0, 0, 1, 1, 1, 1};
    // These are four triples of x, y and weight, not six pairs, which is why the curve ends at (3,
    // 3).
    std::vector<float> points = {0, 0, 1, 1, 2, 1, 2, 0, 1, 3, 3, 1};
    LwBsplineCurve2D c = Curve(4, 4, clamped, points);
    // The end parameter belongs to the last span that has length, from knots[3] = 0 to knots[4] =
    // 1. Taking the last knot index instead would leave nothing to evaluate.
    EXPECT_EQ(LwFindKnotSpan(4, 4, clamped.data(), 1.0), 3);
    EXPECT_EQ(LwFindKnotSpan(4, 4, clamped.data(), 0.0), 3);
    float x = -7, y = -7;
    ASSERT_EQ(LwBsplineCurvePoint2D(&c, 1.0, &x, &y), 1);
    EXPECT_FLOAT_EQ(x, 3);
    EXPECT_FLOAT_EQ(y, 3);
    ASSERT_EQ(LwBsplineCurvePoint2D(&c, 0.0, &x, &y), 1);
    EXPECT_FLOAT_EQ(x, 0);
    // Outside the knots: refused, outputs untouched.
    x = y = -7;
    // Without the output pointer, a parameter past the end gives the last knot index, 4 + 4 - 1 =
    // 7, and one before the start gives -1. Callers have to range-check the result.
    EXPECT_EQ(LwFindKnotSpan(4, 4, clamped.data(), 1.5), 7);
    EXPECT_EQ(LwFindKnotSpan(4, 4, clamped.data(), -0.5), -1);
    EXPECT_EQ(LwBsplineCurvePoint2D(&c, 1.5, &x, &y), 0);
    EXPECT_EQ(LwBsplineCurvePoint2D(&c, -0.5, &x, &y), 0);
    float w = -7;
    EXPECT_EQ(LwRationalBsplineCurvePoint2D(&c, 2.0, &x, &y, &w), 0);
    EXPECT_EQ(x, -7);
    EXPECT_EQ(w, -7);
    int span;
    EXPECT_EQ(LwFindKnotSpan(4, 4, clamped.data(), 1.5, &span), 0);
    // The parameter is valid here; this form refuses because it needs more control points than the
    // order.
    EXPECT_EQ(LwFindKnotSpan(4, 4, clamped.data(), 0.5, &span), 0);  // n <= k

    // An interior double knot: the span starts at its last copy; the basis
    // is a partition of unity with zero denominators about.
    std::vector<float> doubled = {0, 0, 0, 0, 0.5f, 0.5f, 1, 1, 1, 1};
    EXPECT_EQ(LwFindKnotSpan(6, 4, doubled.data(), 0.5), 5);
    EXPECT_EQ(LwFindKnotSpan(6, 4, doubled.data(), 0.25), 3);
    ASSERT_EQ(LwFindKnotSpan(6, 4, doubled.data(), 0.5, &span), 1);
    EXPECT_EQ(span, 5);
    for (double t : {0.0, 0.2, 0.5, 0.7, 1.0}) {
        // The count is read and written: the order goes in, and what comes back is the same for
        // orders 3 and 4. That returned value is passed in again when lower-order values are
        // raised.
        int count = 4;
        double* b = LwBSplineBasis(6, 4, doubled.data(), t, nullptr, &count);
        ASSERT_NE(b, nullptr);
        EXPECT_NEAR(b[0] + b[1] + b[2] + b[3], 1, 1e-12) << t;
        for (int i = 0; i < 4; i++) EXPECT_GE(b[i], 0);
        // Raising the order-3 values gives the same order-4 values.
        int lower_count = 3;
        double* lower = LwBSplineBasis(6, 4, doubled.data(), t, nullptr, &lower_count);
        ASSERT_NE(lower, nullptr);
        EXPECT_EQ(lower_count, count);
        int s = count;
        // All three arrays are freed below, so raising must return a new array and leave the lower
        // one to the caller.
        double* raised = LwBSplineBasis(6, 4, doubled.data(), t, lower, &s);
        ASSERT_NE(raised, nullptr);
        for (int i = 0; i < 4; i++) EXPECT_NEAR(raised[i], b[i], 1e-12);
        LwFreeRenderMemory(b);
        LwFreeRenderMemory(lower);
        LwFreeRenderMemory(raised);
    }
    int count = 4;
    // Makes the next allocation fail, to check that the basis returns null. The setting is put
    // back to -1 at once so later allocations work.
    h.fail_after = 0;
    EXPECT_EQ(LwBSplineBasis(6, 4, doubled.data(), 0.3, nullptr, &count), nullptr);
    h.fail_after = -1;
}

TEST_F(EvaluatorsTest, BreakKnots) {
    // A cubic with an interior triple knot at 0.5 and a single one at 0.25.
    std::vector<float> knots = {0, 0, 0, 0, 0.25f, 0.5f, 0.5f, 0.5f, 1, 1, 1, 1};
    int index = 3;
    float value = -1;
    // For order 4 a break needs three equal knots. The single knot at index 4 is passed over, and
    // the search stops on the last copy of 0.5, at index 7.
    EXPECT_EQ(LwNextContinuityBreak(8, 4, knots.data(), &index, &value), 1);
    EXPECT_EQ(index, 7);
    EXPECT_EQ(value, 0.5f);
    // When no break is left the result is 0, but the value is still set to the last knot, so
    // callers can use it as the end of the final piece.
    EXPECT_EQ(LwNextContinuityBreak(8, 4, knots.data(), &index, &value), 0);
    EXPECT_EQ(value, 1.0f);
    index = 11;
    // The fourth argument acts as the shortest run that counts. Asking for 2 finds the triple
    // knot, asking for 1 then finds the single 0.25, and asking for 3 skips that and lands on the
    // four zeros.
    EXPECT_EQ(LwPreviousDistinctKnot(8, 4, knots.data(), 2, &index, &value), 1);
    EXPECT_EQ(index, 7);
    index = 7;
    EXPECT_EQ(LwPreviousDistinctKnot(8, 4, knots.data(), 1, &index, &value), 1);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(value, 0.25f);
    index = 4;
    EXPECT_EQ(LwPreviousDistinctKnot(8, 4, knots.data(), 3, &index, &value), 1);
    EXPECT_EQ(index, 3);  // the run that reaches the first knot counts
    index = 0;
    EXPECT_EQ(LwNextDistinctKnot(8, 4, knots.data(), 0, &index, &value), 1);
    EXPECT_EQ(value, 0.25f);
    index = -1;
    // A start before the first knot returns 0 and hands back that first knot as the value.
    EXPECT_EQ(LwNextDistinctKnot(8, 4, knots.data(), 1, &index, &value), 0);
    EXPECT_EQ(value, 0.0f);

    std::vector<float> uniform = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    index = 0;
    EXPECT_EQ(LwNextContinuityBreak(5, 4, uniform.data(), &index, &value), 0);
    // The value is the last knot in the array, 8, not knots[n] = 5 where the curve's own range
    // ends.
    EXPECT_EQ(value, 8.0f);
}

// A bicubic B-spline patch (4 x 4 points, clamped knots) in block or
// pointer form; z = x y, which the patch reproduces exactly.
struct TestPatch {
    // Call Make once and then Release once, since Release does not reset the members. The pointers
    // member stays null in block form.
    std::vector<float> grid;
    LwPatchSurface* patch = nullptr;
    void* pointers = nullptr;

    void Make(bool rational, bool pointer_form, float weight = 1) {
        const float knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
        grid.clear();
        for (int j = 0; j < 4; j++)
            for (int i = 0; i < 4; i++) {
                // Control points spaced by thirds make a clamped cubic reproduce its parameter, so
                // x = u and y = v.
                float x = i / 3.0f, y = j / 3.0f;
                float w = rational ? weight : 1;
                // Points are stored already multiplied by the weight, four floats each with i
                // varying fastest. Equal weights cancel on division, so the surface is the same
                // for any nonzero weight.
                grid.insert(grid.end(), {x * w, y * w, x * y * w, w});
            }
        void* holder = LwMakeControlBlock(4, 4, grid.data(), 1);
        patch = LwCreateBsplinePatch(rational, 4, 4, knots, 0, 1, 4, 4, knots, 0, 1, holder);
        if (pointer_form) {
            auto** array = static_cast<float**>(LwAllocateRenderMemory(16 * sizeof(float*)));
            for (int i = 0; i < 16; i++) array[i] = LwControlBlockPoints(holder) + 4 * i;
            // Swapping in the pointer array takes the block away from the patch, so the block is
            // kept here for Release to free. The array itself goes with the patch.
            pointers = holder;
            patch->controlPoints = array;
            // The flag must change together with controlPoints, since it tells evaluators whether
            // they see pointers or one block.
            patch->flags |= kLwPatchPointerForm;
        }
    }
    void Release() {
        // The patch goes first because its pointer array points into the block.
        LwReleasePatch(patch);
        LwFreeRenderMemory(pointers);
    }
};

TEST_F(EvaluatorsTest, PatchPointsAndDerivatives) {
    for (int rational = 0; rational < 2; rational++) {
        TestPatch t;
        // The weight is ignored in the non-rational pass, where Make stores 1.
        t.Make(rational, false, 2.5f);
        ASSERT_NE(t.patch, nullptr);
        float p[3], du[3], dv[3];
        for (double u : {0.0, 0.3, 1.0})
            for (double v : {0.0, 0.6, 1.0}) {
                if (rational) {
                    ASSERT_EQ(LwRationalBsplinePatchDerivatives(t.patch, u, v, p, du, dv), 1);
                    // The point call returns the undivided four-component point, whose weight
                    // stays 2.5 because the basis sums to 1. The derivatives call divides first,
                    // so its p is compared directly with (u, v, uv).
                    float hp[4];
                    ASSERT_EQ(LwRationalBsplinePatchPoint(t.patch, u, v, hp), 1);
                    EXPECT_NEAR(hp[3], 2.5, 1e-5);
                } else {
                    ASSERT_EQ(LwBsplinePatchDerivatives(t.patch, u, v, p, du, dv), 1);
                    float q[3];
                    ASSERT_EQ(LwBsplinePatchPoint(t.patch, u, v, q), 1);
                    ExpectPoint(q, p[0], p[1], p[2]);
                }
                ExpectPoint(p, u, v, u * v);
                // Differentiating (u, v, uv) gives (1, 0, v) and (0, 1, u).
                ExpectPoint(du, 1, 0, v, 1e-4);
                ExpectPoint(dv, 0, 1, u, 1e-4);
            }
        float untouched[3] = {9, 9, 9};
        EXPECT_EQ(LwBsplinePatchPoint(t.patch, 1.5, 0.5, untouched), 0);
        EXPECT_EQ(untouched[0], 9);
        EXPECT_EQ(LwBsplinePatchPoint(nullptr, 0.5, 0.5, untouched), 0);
        t.Release();
    }
}

TEST_F(EvaluatorsTest, DerivedControlPointsAreCachedForOnePatch) {
    TestPatch t;
    t.Make(false, true);
    float p[3];
    long before = h.allocations;
    ASSERT_EQ(LwBsplinePatchPoint(t.patch, 0.5, 0.5, p), 1);
    ExpectPoint(p, 0.5, 0.5, 0.25);
    long after_first = h.allocations;
    EXPECT_EQ(after_first - before, 1);  // one derived copy
    // A different u on the same patch must reuse the grid, which shows that the cache depends on
    // the patch and not on the parameters.
    ASSERT_EQ(LwBsplinePatchPoint(t.patch, 0.25, 0.5, p), 1);
    EXPECT_EQ(h.allocations, after_first);
    // After this the cache must no longer match the patch, so the next evaluation allocates a new
    // copy.
    LwForgetBsplineGridCache();
    ASSERT_EQ(LwBsplinePatchPoint(t.patch, 0.25, 0.5, p), 1);
    EXPECT_EQ(h.allocations, after_first + 1);
    t.Release();
}

TEST_F(EvaluatorsTest, CirclesAndCurveCopies) {
    const float centre[3] = {1, 2, 3};
    curve_geom* circle = LwCreateCircleAround(centre, kZ, 2);
    ASSERT_NE(circle, nullptr);
    float u[3], v[3], w[3], p[3];
    // The direction of U in the circle's plane is not fixed by the caller, so it is read back and
    // the expected points are built from it.
    LwCurveFrameVector(circle, 0, u);
    LwCurveFrameVector(circle, 1, v);
    LwCurveFrameVector(circle, 5, w);
    EXPECT_NEAR(u[2], 0, 1e-7);  // perpendicular to the normal
    EXPECT_NEAR(u[0] * u[0] + u[1] * u[1], 1, 1e-6);
    ExpectPoint(w, 0, 0, 1);
    ASSERT_EQ(circle->methods->evaluate(circle, nullptr, 0, p), 1);
    ExpectPoint(p, 1 + 2 * u[0], 2 + 2 * u[1], 3);
    // Curve parameters are angles in radians, unlike the fractions of a turn used by the quadrics.
    ASSERT_EQ(circle->methods->evaluate(circle, nullptr, M_PI / 2, p), 1);
    // N x U.
    ExpectPoint(p, 1 - 2 * u[1], 2 + 2 * u[0], 3);
    EXPECT_EQ(Pairs(circle->intervals).size(), 1u);
    EXPECT_STREQ(circle->methods->name, "circular");
    EXPECT_EQ(LwCopyCurveGeometry(circle), nullptr);  // no copy slot

    // A similarity doubling the size moves the centre and scales the radius.
    LiTransform* t = LwNewTransform();
    LwSetScaleTransform(t, 2, 2, 2);
    // Scaling is about the origin: the centre (1, 2, 3) moves to (2, 4, 6) and the radius 2
    // becomes 4, while the frame directions stay of unit length.
    ASSERT_EQ(circle->methods->transform(circle, t), 1);
    ASSERT_EQ(circle->methods->evaluate(circle, nullptr, 0, p), 1);
    ExpectPoint(p, 2 + 4 * u[0], 4 + 4 * u[1], 6, 1e-5);
    LwReleaseTransform(t);

    LwReleaseCurveGeometry(circle);  // references 0: freed at once
    EXPECT_EQ(FreeListInUse("curve_geom"), 0);
    EXPECT_EQ(FreeListInUse("circle"), 0);

    const float ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0};
    curve_geom* ellipse = LwCreateEllipse(kOrigin, ex, ey, 3, 1);
    ASSERT_NE(ellipse, nullptr);
    ASSERT_EQ(ellipse->methods->evaluate(ellipse, nullptr, M_PI / 2, p), 1);
    ExpectPoint(p, 0, 1, 0);
    ellipse->references = 2;
    // With two references this just counts down, so the ellipse may still be read on the next
    // line. The second release frees it.
    LwReleaseCurveGeometry(ellipse);
    EXPECT_EQ(ellipse->references, 1);
    LwReleaseCurveGeometry(ellipse);
}

TEST_F(EvaluatorsTest, TwoCylinderIntersections) {
    // A cylinder of radius 1 along z and one of radius r along x.
    const float x_axis[3] = {1, 0, 0}, y_axis[3] = {0, 1, 0};
    // The test holds its own reference on each surface, as a quadric would.
    LwSurfaceGeometry* first = LwCreateCylindricalSurface(kOrigin, kZ, 1);
    // The extra reference keeps the surface alive while curves that use it are created and
    // released in the loop.
    first->refCount++;
    struct Case {
        double r2;
        double t;
        // At angle t the point on the first cylinder has y = sin t, and the second needs z * z =
        // r2 * r2 - y * y. With r2 = 0.5 and y = 1 that is negative, so there is no point; with r2
        // = 1 it is 0 and both signs meet.
        int result;
    } cases[] = {{2, 0.3, 1}, {0.5, M_PI / 2, 0}, {1, M_PI / 2, 1}};
    for (const Case& c : cases) {
        LwSurfaceGeometry* second = LwCreateCylindricalSurface(kOrigin, x_axis, c.r2);
        second->refCount++;
        for (double sign : {1.0, -1.0}) {
            curve_geom* curve = LwCreateCylinderIntersection(10, first, second, x_axis, sign);
            ASSERT_NE(curve, nullptr);
            float v[3];
            LwCurveFrameVector(curve, 1, v);
            ExpectPoint(v, 0, 1, 0);
            float p[3] = {9, 9, 9};
            // The second argument is the curve's own V vector, which the caller works out
            // beforehand. The circle and ellipse above accept null for it.
            EXPECT_EQ(curve->methods->evaluate(curve, v, c.t, p), c.result) << c.r2;
            if (c.result) {
                // On both cylinders.
                EXPECT_NEAR(p[0] * p[0] + p[1] * p[1], 1, 1e-4);
                EXPECT_NEAR(p[1] * p[1] + p[2] * p[2], c.r2 * c.r2, 1e-3);
                if (c.r2 == 1) {
                    // The square root magnifies rounding: an error of 1e-7 under it becomes about
                    // 3e-4, hence the loose tolerance.
                    EXPECT_NEAR(p[2], 0, 1e-3);  // touching: one point
                }
            } else {
                EXPECT_EQ(p[0], 9);
            }
            curve_geom* copy = LwCopyCurveGeometry(curve);
            ASSERT_NE(copy, nullptr);
            // The original goes first, so the copy must hold its own references on both surfaces.
            LwReleaseCurveGeometry(curve);
            LwReleaseCurveGeometry(copy);
        }
        LwReleaseSurface(second);
    }
    // Parallel axes: no single point.
    LwSurfaceGeometry* parallel = LwCreateCylindricalSurface(x_axis, kZ, 1);
    parallel->refCount++;
    curve_geom* curve = LwCreateCylinderIntersection(10, first, parallel, x_axis, 1);
    float p[3];
    EXPECT_EQ(curve->methods->evaluate(curve, y_axis, 0.5, p), 0);
    LwReleaseCurveGeometry(curve);
    LwReleaseSurface(parallel);
    LwReleaseSurface(first);
}

TEST_F(EvaluatorsTest, TorusSilhouettes) {
    const float x_axis[3] = {1, 0, 0}, y_axis[3] = {0, 1, 0};
    LwSurfaceGeometry* torus = LwCreateToroidalSurface(kOrigin, kZ, 3, 1);
    torus->refCount++;
    // An eye inside the tube's circle sees no silhouette there.
    const float inside[3] = {3.2f, 0, 0.1f};
    curve_geom* curve = LwCreateTorusSilhouette(1, torus, inside, x_axis, 1);
    ASSERT_NE(curve, nullptr);
    float p[3];
    EXPECT_EQ(curve->methods->evaluate(curve, y_axis, 0, p), 0);
    // The transform slot may be null, so callers have to check it before calling.
    EXPECT_EQ(curve->methods->transform, nullptr);
    LwReleaseCurveGeometry(curve);
    // Seen from far along z the silhouette is the outer and inner equator.
    const float above[3] = {0, 0, 1000};
    curve = LwCreateTorusSilhouette(1, torus, above, x_axis, 1);
    ASSERT_EQ(curve->methods->evaluate(curve, y_axis, 0, p), 1);
    // The sign picks the inner or outer tangent point, near x = 2 or x = 4, and either passes. The
    // eye is at a finite distance, which shifts z by a few thousandths.
    EXPECT_NEAR(std::fabs(p[0] - 3), 1, 2e-3);
    EXPECT_NEAR(p[2], 0, 1e-2);
    LwReleaseCurveGeometry(curve);
    LwReleaseSurface(torus);
}

TEST_F(EvaluatorsTest, CurvesOnSurfaces) {
    LwQuadricSurface* cyl = Framed(LwCreateCylindricalSurface(kOrigin, kZ, 2));
    const float start[2] = {0, 0}, dir[2] = {0.25f, 1};
    LwCurve2D* line = LwCreateLine2D(start, dir);
    curve_geom* curve = LwCreateSurfaceCurve(line, 0, cyl);
    ASSERT_NE(curve, nullptr);
    float p[3];
    // The line reaches (0.25, 1) at parameter 1, which on the cylinder is a quarter turn at height
    // 1: (0, 2, 1).
    ASSERT_EQ(curve->methods->evaluate(curve, nullptr, 1, p), 1);
    ExpectPoint(p, 0, 2, 1);
    LwReleaseCurveGeometry(curve);  // drops its reference on the quadric
    LwReleaseCurve2D(line);
    LwReleaseQuadric(cyl);
}

TEST_F(EvaluatorsTest, PolygonNormalDeviation) {
    gShadingSample.primitive = nullptr;
    gShadingSample.surface = nullptr;
    // With no primitive in the shading sample the deviation is 0 rather than an error.
    EXPECT_EQ(LwPolygonNormalDeviation(), 0);
    const float points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float c = float(std::cos(0.3)), s = float(std::sin(0.3));
    // One vertex normal leans 0.3 radians from the triangle's own normal and the other two match
    // it. The result must be the largest angle, as an average would come out smaller.
    const float normals[9] = {0, 0, 1, s, 0, c, 0, 0, 1};
    const int types[2] = {0, 1};
    const float* values[2] = {points, normals};
    LiPrimitive* polygon = LiCreatePolygon(3, 2, types, values);
    ASSERT_NE(polygon, nullptr);
    gShadingSample.primitive = polygon;
    gShadingSample.surface = polygon->data;
    EXPECT_NEAR(LwPolygonNormalDeviation(), 0.3, 1e-5);
    // The sample is global, so it is cleared before the polygon is deleted to avoid leaving
    // pointers to freed memory for later tests.
    gShadingSample.primitive = nullptr;
    gShadingSample.surface = nullptr;
    LiDeletePrimitive(polygon);
}

}  // namespace
