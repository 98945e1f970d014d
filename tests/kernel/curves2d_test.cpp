// 2-D curves and trim-curve loops.
#include "geometry_fixture.h"
#include "kernel/geometry/curves2d.h"
#include "kernel/geometry/curvloop.h"

namespace {

// Evaluates through the curve's own table. The result is 1 for a point; on 0 the polyline leaves x
// and y as they were.
int Point(LwCurve2D* curve, double t, float* x, float* y) {
    return curve->procedures->pointAt(curve, t, x, y);
}

// Two unit segments, right and then up. The parameter runs from 0 to 2, one unit for each segment.
// Null means there is no source curve to own.
LwCurve2D* Polyline() {
    const float points[6] = {0, 0, 1, 0, 1, 1};
    return LwCreatePiecewiseCurve2D(3, points, nullptr);
}

class Curves2D : public GeometryTest {};

TEST_F(Curves2D, LinesAndPolylines) {
    const float start[2] = {1, 2}, direction[2] = {3, 4};
    LwCurve2D* line = LwCreateLine2D(start, direction);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line->procedures->name(), "line_2d");
    float x, y;
    // start + t * direction: (1 + 1.5, 2 + 2) = (2.5, 4). The line is not limited to t in [0, 1];
    // at t = 2 it gives x = 7.
    EXPECT_EQ(Point(line, 0.5, &x, &y), 1);
    EXPECT_FLOAT_EQ(x, 2.5f);
    EXPECT_FLOAT_EQ(y, 4.0f);
    EXPECT_EQ(Point(line, 2, &x, &y), 1);
    EXPECT_FLOAT_EQ(x, 7.0f);
    EXPECT_EQ(LwGetCurve2DOrder(line), 2);
    EXPECT_EQ(LwGetCurve2DControlCount(line), 0);

    LwCurve2D* polyline = Polyline();
    // At t = 1.5 the point is halfway up the second segment, (1, 0.5). Both ends, 0 and 2, still
    // belong to the curve, while -0.5 and 2.5 give result 0.
    struct Case {
        double t;
        int result;
        float x, y;
    } cases[] = {{1.5, 1, 1, 0.5f}, {2, 1, 1, 1}, {0, 1, 0, 0}, {0.25, 1, 0.25f, 0},
                 {2.5, 0, 0, 0},    {-0.5, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        // A value that no case expects, so a refused evaluation that wrote anyway would show.
        x = y = -9;
        EXPECT_EQ(Point(polyline, c.t, &x, &y), c.result);
        if (c.result) {
            EXPECT_FLOAT_EQ(x, c.x);
            EXPECT_FLOAT_EQ(y, c.y);
        } else {
            EXPECT_EQ(x, -9) << "no point outside the intervals";
        }
    }
    int n;
    float* points;
    LwGetCurve2DPolyline(polyline, &n, &points);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(points[5], 1.0f);
    // A line keeps no points, which is reported as a count of 0.
    LwGetCurve2DPolyline(line, &n, &points);
    EXPECT_EQ(n, 0);

    // A polyline owns the curve it was made from.
    const float two[4] = {0, 0, 1, 1};
    LwCurve2D* wrapped = LwCreatePiecewiseCurve2D(2, two, line);
    ASSERT_NE(wrapped, nullptr);
    // Also gives up line, which the test therefore does not release itself.
    LwReleaseCurve2D(wrapped);
    EXPECT_EQ(line->refCount, -1);
    LwReleaseCurve2D(polyline);
}

TEST_F(Curves2D, RationalCurvesMatchTheirEuclideanTwin) {
    // A clamped quadratic B-spline with a double interior knot.
    const float knots[8] = {0, 0, 0, 1, 1, 2, 2, 2};
    // Three floats for each point. The third is no weight here: the curve is made as non-rational
    // and stores W = 1 in its place, as checked below.
    const float plain[15] = {0, 0, 0, 1, 2, 0, 2, 0, 0, 3, 1, 0, 4, 3, 0};
    float doubled[15];
    for (int i = 0; i < 5; ++i) {
        // The same points in homogeneous form with weight 2. Dividing (2x, 2y) by 2 gives (x, y)
        // back, so both curves must agree everywhere.
        doubled[3 * i] = 2 * plain[3 * i];
        doubled[3 * i + 1] = 2 * plain[3 * i + 1];
        doubled[3 * i + 2] = 2;
    }
    // Five points of order 3 need 5 + 3 = 8 knots. The last argument tells plain points from
    // weighted ones.
    LwCurve2D* a = LwCreateBsplineCurve2D(5, 3, knots, 0, 2, plain, 0);
    LwCurve2D* b = LwCreateBsplineCurve2D(5, 3, knots, 0, 2, doubled, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(static_cast<LwBsplineCurve2D*>(a->kindData)->points[2], 1.0f) << "W = 1";
    for (double t : {0.0, 0.3, 1.0, 1.7, 2.0}) {
        float ax, ay, bx, by;
        ASSERT_EQ(Point(a, t, &ax, &ay), 1);
        ASSERT_EQ(Point(b, t, &bx, &by), 1);
        EXPECT_NEAR(ax, bx, 1e-5f) << t;
        EXPECT_NEAR(ay, by, 1e-5f) << t;
    }
    float x, y;
    Point(a, 0, &x, &y);
    EXPECT_EQ(x, 0.0f);
    Point(a, 1, &x, &y);
    // A double knot in a quadratic makes the curve touch a control point, here the third one at x
    // = 2.
    EXPECT_NEAR(x, 2.0f, 1e-6f) << "the double knot passes through its point";
    Point(a, 2, &x, &y);
    EXPECT_NEAR(x, 4.0f, 1e-6f) << "clamped: ends at the last point";
    EXPECT_NEAR(y, 3.0f, 1e-6f);
    EXPECT_EQ(Point(a, 2.5, &x, &y), 0) << "outside the knots";

    EXPECT_EQ(LwGetCurve2DOrder(a), 3);
    EXPECT_EQ(LwGetCurve2DControlCount(a), 5);
    // The search starts from index and moves it on. The knots at positions 3 and 4 are both 1, and
    // the later position is returned.
    int index = 0;
    float value;
    EXPECT_EQ(LwNextCurve2DBreakKnot(a, &index, &value), 1);
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(index, 4) << "the last copy of the double knot";
    LiBound2D rect = {9, 9, 9, 9};
    // Uses the weighted curve on purpose: its limits must come out as 4 and 3, after the division,
    // not as the stored 8 and 6.
    LwGetCurve2DBound(b, &rect);
    EXPECT_EQ(rect.umin, 0.0f);
    EXPECT_EQ(rect.umax, 4.0f);
    EXPECT_EQ(rect.vmax, 3.0f);
    LwReleaseCurve2D(a);
    LwReleaseCurve2D(b);
}

// Counts calls of the release callback, to show when the loops really let go of their curves.
int gReleased = 0;
void ReleaseCounted(void*) {
    ++gReleased;
}
int EvaluateNothing(void*, double, float*, float*) {
    return 0;
}

TEST_F(Curves2D, LoopsReleaseTheirCurvesWithTheLastHolder) {
    LwCurve2D* polyline = Polyline();
    // Takes over the polyline: the test does not release it, and it stays in use for as long as a
    // loop holds the element.
    LwCurveLoopElement* piece = LwNewCurve2DLoopElement(polyline, 0.5, 1.5);
    ASSERT_NE(piece, nullptr);
    float x, y;
    EXPECT_EQ(piece->evaluate(piece->curve, 1.0, &x, &y), 1);
    // 0.25 and 1.75 are valid on the polyline itself, which covers 0 to 2; it is the element's own
    // range that refuses them.
    EXPECT_EQ(piece->evaluate(piece->curve, 0.25, &x, &y), 0) << "restricted to [0.5, 1.5]";
    EXPECT_EQ(piece->evaluate(piece->curve, 1.75, &x, &y), 0);

    LwCurveLoop* loop = LwNewCurveLoop();
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->refCount, 1);
    LwLinkListAppend(&loop->elements, piece);
    // Its address stands in for a curve. Neither callback looks at it.
    int tag = 0;
    LwLinkListAppend(&loop->elements,
                     LwNewCurveLoopElement(&tag, 0, 1, EvaluateNothing, ReleaseCounted));
    LwCurveLoop* second = LwNewCurveLoop();
    LwLinkListAppend(&second->elements,
                     LwNewCurveLoopElement(&tag, 0, 1, EvaluateNothing, ReleaseCounted));
    LwLinkList loops, shared;
    LwLinkListClear(&loops);
    LwLinkListAppend(&loops, loop);
    LwLinkListAppend(&loops, second);
    // Fills shared with the same two loops and counts one more holder for each; the elements are
    // not copied.
    LwShareCurveLoops(&shared, &loops);
    EXPECT_EQ(shared.count, 2);
    EXPECT_EQ(loop->refCount, 2);

    gReleased = 0;
    LwReleaseCurveLoops(&loops);
    // The first list was not the last holder, so no callback has run and the polyline is still in
    // use.
    EXPECT_EQ(gReleased, 0);
    EXPECT_EQ(loop->refCount, 1);
    EXPECT_EQ(FreeListInUse("curve2d"), 1);
    LwSetCurveLoopState(loop, 3);
    EXPECT_EQ(LwGetCurveLoopState(loop), 3);
    LwReleaseCurveLoops(&shared);
    // One counted element in each of the two loops, released with the last holder.
    EXPECT_EQ(gReleased, 2);
    EXPECT_EQ(LwGetCurveLoopState(loop), 8);
    EXPECT_EQ(LwGetCurveLoopState(nullptr), 0);
}

}  // namespace
