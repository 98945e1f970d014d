// Quick-curve evaluation: default knots, the Cubic's filler, the tangent handles, the
// control-polygon fallback, sectional re-evaluation and splicing, the refusals, and the
// point-type changes at a knot.
#include <cmath>
#include <limits>
#include <vector>

#include "model/cmesh.h"
#include "tests/model/reported_errors.h"
#include "tests/tools/tools_fixture.h"
#include "tools/edit/ccurve.h"
#include "tools/edit/curveeditor.h"
#include "tools/edit/quickcurves.h"

namespace {

// Drives the quick-curve evaluator through its global work area and checks the polyline, knots,
// handles and marks it leaves there. Most tests load control points, set up the knots, evaluate
// the whole curve and then read the globals. The sectional tests go on to reserve edit arrays,
// copy the range a control point affects, evaluate that range into a section buffer and splice it
// back, in that order. Since all of this state is global, the fixture resets it around every test
// and results are copied out before the next evaluation.
class QuickCurves : public ToolsTest {
 protected:
  // The alerts are emptied here so that a count of them covers this test alone.
  void SetUp() override {
    ToolsTest::SetUp();
    ResetCurveMeshSettings();
    RecordedAlerts().clear();
  }
  // The limit flag is lowered by hand, so that a refusal provoked in one test does not show in the
  // next. The curve state goes before the base fixture is torn down.
  void TearDown() override {
    FreeCurveWorkArea();
    ResetCurveMeshSettings();
    gInternalLimitFlag = 0;
    ToolsTest::TearDown();
  }

  // The control points into the work area, set up and evaluated with the interval.
  static bool Load(const std::vector<ModelPoint>& points, bool closed, std::int16_t type, double interval = 0.25) {
    // The interval is stored under index 2, the same index that is handed to the set-up and the
    // evaluation below.
    gCurveSmoothInterval[2] = interval;
    // The last fields hold the index of the last item, so -1 means empty. Tests load several
    // curves in a row, and without this the new points would be appended to the old ones.
    gCurveControlPoints.last = -1;
    gCurvePolyline.last = -1;
    // Room is made first because the loop below writes by index and does not grow the array.
    if (!GrowCurveControlPoints(-1, static_cast<std::int32_t>(points.size()))) return false;
    for (const ModelPoint& p : points) gCurveControlPoints[++gCurveControlPoints.last] = p;
    if (!SetUpQuickCurveControls(false, nullptr, 0, closed, type, 2)) return false;
    return EvaluateQuickCurve(kSlot, closed, 2, type) == 1;
  }
  // A copy, not a view: the next evaluation or splice rewrites the global polyline. A last of -1
  // gives an empty vector.
  static std::vector<ModelPoint> Polyline() {
    return std::vector<ModelPoint>(gCurvePolyline.items, gCurvePolyline.items + gCurvePolyline.last + 1);
  }
  // Exact on purpose, with no tolerance: it is used where the evaluator must return the point
  // itself and not a rounded neighbour.
  static bool Equal(const ModelPoint& a, const ModelPoint& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
  static ModelPoint Mid(const ModelPoint& a, const ModelPoint& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
  }
};

// A zigzag of n points in the xy plane.
std::vector<ModelPoint> Zigzag(int n, double step = 10) {
  std::vector<ModelPoint> p;
  for (int i = 0; i < n; ++i) p.push_back({i * step, (i % 2) * step, 0});
  return p;
}

// A polygon of n points around a circle.
std::vector<ModelPoint> Ring(int n, double r = 20) {
  std::vector<ModelPoint> p;
  // The last point is one step short of the first, so the ring is closed by the closed argument
  // and not by a repeated point.
  for (int i = 0; i < n; ++i) p.push_back({r * std::cos(i * 6.283185307179586 / n), r * std::sin(i * 6.283185307179586 / n), 0});
  return p;
}

TEST_F(QuickCurves, AnOpenQuadraticStartsAndEndsOnItsEndsAndPassesTheInnerMidpoints) {
  const std::vector<ModelPoint> p = Zigzag(6);
  ASSERT_TRUE(Load(p, false, 7));
  const auto line = Polyline();
  EXPECT_TRUE(Equal(line.front(), p.front()));
  EXPECT_TRUE(Equal(line.back(), p.back()));
  // Six points give four segments, and the inner junctions sit halfway between neighbouring
  // control points. Segment 1 starts midway between (10, 10) and (20, 0), at (15, 5).
  for (int i = 1; i <= 3; ++i) {
    const std::int32_t at = gCurveSections[i].polylineStart;
    ASSERT_GE(at, 0);
    EXPECT_TRUE(Equal(line[static_cast<std::size_t>(at)], Mid(p[static_cast<std::size_t>(i)], p[static_cast<std::size_t>(i) + 1])))
        << "segment " << i;
  }
  // A knot is a fraction along the line from its control point to the next. Knot 0 at 0 is
  // therefore the first point, and knot 4 at 1.0 is the sixth.
  EXPECT_EQ(gCurveKnots[0], 0);
  EXPECT_EQ(gCurveKnots[4], 1.0);
  // The default knots and the point-type codes of the ends.
  EXPECT_EQ(gCurveKnots[2], 0.5);
}

TEST_F(QuickCurves, AnOddCubicGetsOneFillerAndKeepsPairsWhenRefilled) {
  struct Case {
    bool closed;
    std::size_t copyOf;  // index of the point copied
  };
  // Five points are one short of an even count. The closed curve is filled with a copy of its
  // first point, the open one with a copy of its last.
  for (const Case c : {Case{true, 0}, Case{false, 4}}) {
    const std::vector<ModelPoint> p = c.closed ? Ring(5) : Zigzag(5);
    ASSERT_TRUE(Load(p, c.closed, 6));
    ASSERT_EQ(gCurveControlPoints.last, 5) << "one filler";
    // The base index still counts only the points given, 0 to 4, while the array itself ends at
    // the filler, 5.
    EXPECT_EQ(gCurveBaseLast, 4);
    EXPECT_TRUE(Equal(gCurveControlPoints[5], p[c.copyOf]));
    // Refilled while the filler still coincides: still one filler, the count even.
    ASSERT_EQ(RefillQuickCurveControls(c.closed, 6, 2), 1);
    EXPECT_EQ(gCurveControlPoints.last, 5);
    EXPECT_EQ(gCurveBaseLast, 4);
    // Moved away, the filler is a point of the curve and nothing is added.
    gCurveControlPoints[5].y += 7;
    // The filler is known by its position alone, so once moved it is counted in the base and
    // survives the refill.
    ASSERT_EQ(RefillQuickCurveControls(c.closed, 6, 2), 1);
    EXPECT_EQ(gCurveControlPoints.last, 5);
    EXPECT_EQ(gCurveBaseLast, 5);
    ASSERT_EQ(EvaluateQuickCurve(kSlot, c.closed, 2, 6), 1);
    // The Cubic has its knots at every second control point, hence the step of 2.
    for (std::int32_t i = 0; i <= 5; i += 2) EXPECT_GE(gCurveKnots[i], 0) << i;
  }
}

TEST_F(QuickCurves, CollinearTangentPointsGetHandlesAlongTheirChords) {
  const std::vector<ModelPoint> p = {{0, 0, 0}, {10, 0, 0}, {30, 0, 0}};
  struct Case {
    std::int16_t type;
    double fraction;
  };
  for (const Case c : {Case{8, 0.15}, Case{9, 0.25}, Case{10, 0.25}}) {
    ASSERT_TRUE(Load(p, false, c.type));
    ASSERT_EQ(gCurveHandles.last, 3);  // P0, before, after, P2
    // Each handle is a fraction of its own chord, 10 long before the point and 20 after. At 0.15
    // they fall at 8.5 and 13, at 0.25 at 7.5 and 15.
    EXPECT_DOUBLE_EQ(gCurveHandles[1].x, 10 - 10 * c.fraction) << c.type;
    EXPECT_DOUBLE_EQ(gCurveHandles[2].x, 10 + 20 * c.fraction) << c.type;
    EXPECT_EQ(gCurveHandles[1].y, 0);
  }
  // Not collinear: the handles lie on the tangent, perpendicular to the bisector, and
  // the curve passes through every control point.
  const std::vector<ModelPoint> q = {{0, 0, 0}, {20, 20, 0}, {40, 0, 0}};
  // The two chords mirror each other about x = 20, so the bisector is vertical and both handles
  // keep the height of the middle point.
  ASSERT_TRUE(Load(q, false, 9));
  EXPECT_NEAR(gCurveHandles[1].y, 20, 1e-12);
  EXPECT_NEAR(gCurveHandles[2].y, 20, 1e-12);
  EXPECT_LT(gCurveHandles[1].x, 20);
  EXPECT_GT(gCurveHandles[2].x, 20);
  EXPECT_TRUE(Equal(gCurvePolyline[gCurveSections[1].polylineStart], q[1]));
}

TEST_F(QuickCurves, KnotsWithinATenThousandthLandExactlyOnTheirPoints) {
  const ModelPoint p{1.5, -2.25, 3}, q{7.75, 4.5, -1};
  struct Case {
    double t;
    ModelPoint expected;
  };
  const Case cases[] = {{0.00009, p}, {-0.00009, p}, {0.99991, q}, {1.00009, q}, {0.5, Mid(p, q)}};
  for (const Case& c : cases) EXPECT_TRUE(Equal(PointOnSegmentAt(p, q, c.t), c.expected)) << c.t;
  // Just outside the snapping band, so the point must really be interpolated.
  const ModelPoint a = PointOnSegmentAt(p, q, 0.0002);
  EXPECT_FALSE(Equal(a, p));
  // With p at both ends and q between, the weights at 0.5 are 1/4, 1/2 and 1/4, which is the
  // midpoint of p and q.
  const ModelPoint middle = QuadraticBezierPoint(0.5, p, q, p);
  EXPECT_NEAR(middle.x, Mid(p, q).x, 1e-12);
  EXPECT_NEAR(middle.y, Mid(p, q).y, 1e-12);
  EXPECT_TRUE(Equal(CubicBezierPoint(1, p, q, q, p), p));
}

TEST_F(QuickCurves, ShortSpansAreTheirControlPolygon) {
  struct Case {
    std::int16_t type;
    int points;
  };
  for (const Case c : {Case{7, 3}, Case{6, 4}}) {
    const std::vector<ModelPoint> p = Zigzag(c.points);
    // An interval of 1000 is far longer than these curves, so no span is worth dividing and the
    // control points come back unchanged.
    ASSERT_TRUE(Load(p, false, c.type, 1000));
    const auto line = Polyline();
    ASSERT_EQ(line.size(), p.size()) << c.type;
    for (std::size_t i = 0; i < p.size(); ++i) EXPECT_TRUE(Equal(line[i], p[i])) << c.type << " " << i;
  }
}

TEST_F(QuickCurves, ReEvaluatingAnUnchangedRangeLeavesThePolylineAsItWas) {
  struct Case {
    std::int16_t type;
    bool closed;
  };
  for (const Case c : {Case{7, false}, Case{7, true}, Case{6, false}, Case{6, true}}) {
    const std::vector<ModelPoint> p = c.closed ? Ring(12) : Zigzag(12);
    ASSERT_TRUE(Load(p, c.closed, c.type, 0.5));
    ASSERT_EQ(EnsureEditArrays(gCurveControlPoints.last + 1, gCurvePolyline.last + 1), 1);
    const auto before = Polyline();
    std::vector<std::int32_t> starts;
    // Kept apart from the points, because a splice could restore the same polyline and still leave
    // the section starts shifted.
    for (std::int32_t i = 0; i <= gCurveSections.last; ++i) starts.push_back(gCurveSections[i].polylineStart);
    for (std::int16_t code : {0, 1, 3, 4}) {
      // The first and last points are included because the affected range there meets an open end
      // or the seam of a closed curve.
      for (std::int32_t index : {0, 1, 5, gCurveControlPoints.last}) {
        std::int32_t first = -1, last = -1;
        ASSERT_EQ(CopyAffectedCurveSection(kSlot, c.type, code, c.closed, index, &first, &last), 1);
        // Takes the range that the copy has just written to first and last; the splice must be
        // given the same one.
        ASSERT_EQ(EvaluateCurveSections(kSlot, c.closed, 2, c.type, first, last), 1);
        ASSERT_EQ(SpliceCurveSection(kSlot, c.type, first, last), 1)
            << c.type << c.closed << " code " << code << " at " << index << " range " << first << ".." << last;
        const auto after = Polyline();
        ASSERT_EQ(after.size(), before.size()) << c.type << c.closed << " code " << code << " at " << index;
        for (std::size_t i = 0; i < before.size(); ++i)
          ASSERT_TRUE(Equal(after[i], before[i])) << c.type << c.closed << " code " << code << " at " << index;
        for (std::int32_t i = 0; i <= gCurveSections.last; ++i)
          ASSERT_EQ(gCurveSections[i].polylineStart, starts[static_cast<std::size_t>(i)]);
      }
    }
  }
}

TEST_F(QuickCurves, AMovedPointSplicedInMatchesAWholeEvaluation) {
  for (const bool closed : {false, true}) {
    for (const std::int16_t type : {6, 7, 9}) {
      const std::vector<ModelPoint> p = closed ? Ring(14) : Zigzag(14);
      ASSERT_TRUE(Load(p, closed, type, 0.5));
      ASSERT_EQ(EnsureEditArrays(gCurveControlPoints.last + 1, gCurvePolyline.last + 1), 1);
      // Point 0 of the closed curve puts the change at the seam; point 6 of the open one lies well
      // inside.
      const std::int32_t index = closed ? 0 : 6;
      std::int32_t first = -1, last = -1;
      ASSERT_EQ(CopyAffectedCurveSection(kSlot, type, 0, closed, index, &first, &last), 1);
      // Moved between the copy and the evaluation, so the range is taken from the old curve and
      // the new samples from the moved point.
      gCurveControlPoints[index].y += 9;
      ASSERT_EQ(EvaluateCurveSections(kSlot, closed, 2, type, first, last), 1);
      ASSERT_EQ(SpliceCurveSection(kSlot, type, first, last), 1);
      const auto spliced = Polyline();
      if (type == 9) {
        // Tangent sections come at half the interval: more points than the whole curve's.
        ASSERT_EQ(EvaluateQuickCurve(kSlot, closed, 2, type), 1);
        EXPECT_GT(spliced.size(), Polyline().size() + 10) << closed;
        continue;
      }
      ASSERT_EQ(EvaluateQuickCurve(kSlot, closed, 2, type), 1);
      const auto whole = Polyline();
      ASSERT_EQ(spliced.size(), whole.size()) << type << closed;
      // The point moved along y, so y is compared, with a tolerance for rounding.
      for (std::size_t i = 0; i < whole.size(); ++i)
        EXPECT_NEAR(spliced[i].y, whole[i].y, 1e-9) << type << closed << " " << i;
    }
  }
}

TEST_F(QuickCurves, TangentSectionsAreSampledAtHalfTheInterval) {
  const std::vector<ModelPoint> p = Zigzag(8, 20);
  ASSERT_TRUE(Load(p, false, 9, 1.0));
  ASSERT_EQ(EnsureEditArrays(gCurveControlPoints.last + 1, gCurvePolyline.last + 1), 1);
  std::int32_t first = -1, last = -1;
  ASSERT_EQ(CopyAffectedCurveSection(kSlot, 9, 0, false, 4, &first, &last), 1);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 6);
  // Read before the evaluation, while the buffer still holds the section copied at the full
  // interval.
  const std::int32_t old = gSectionBuffer.last;
  ASSERT_EQ(EvaluateCurveSections(kSlot, false, 2, 9, first, last), 1);
  const double ratio = double(gSectionBuffer.last) / old;
  EXPECT_NEAR(ratio, 2.0, 0.15);
  // Both ends must match exactly, or the spliced section would leave a gap against the untouched
  // polyline.
  EXPECT_TRUE(Equal(gSectionBuffer[0], p[2]));
  EXPECT_TRUE(Equal(gSectionBuffer[gSectionBuffer.last], p[6]));
}

TEST_F(QuickCurves, UnusableIntervalsAndTooFewPointsFailWithTheInternalLimit) {
  struct Case {
    double interval;
    int points;
  };
  // Zero, negative, NaN and infinity are unusable outright. 1e-12 is a valid number, but a curve
  // tens of units long would need over 10^13 points. The last case has a good interval and only
  // one control point.
  const Case cases[] = {{0, 4}, {-1, 4}, {std::nan(""), 4}, {std::numeric_limits<double>::infinity(), 4},
                        {1e-12, 4}, {1, 1}};
  for (const Case& c : cases) {
    RecordedAlerts().clear();
    gCurveSmoothInterval[2] = c.interval;
    gCurveControlPoints.last = -1;
    ASSERT_EQ(GrowCurveControlPoints(-1, c.points), 1);
    for (const ModelPoint& q : Zigzag(c.points)) gCurveControlPoints[++gCurveControlPoints.last] = q;
    // Either step may refuse, so the set-up is not asserted; what counts is a final 0 and exactly
    // one alert between them.
    const bool set = SetUpQuickCurveControls(false, nullptr, 0, false, 7, 2) == 1;
    const std::int16_t evaluated = set ? EvaluateQuickCurve(kSlot, false, 2, 7) : 0;
    EXPECT_EQ(evaluated, 0) << c.interval;
    const auto alerts = MemoryAlerts();
    ASSERT_EQ(alerts.size(), 1u) << c.interval;
    EXPECT_EQ(alerts[0].a, 150);
    EXPECT_TRUE(alerts[0].internalLimit);
    gInternalLimitFlag = 0;
  }
}

// -------------------------------------------------------------------------------------
// Point types at a knot

TEST_F(QuickCurves, EveryPointTypeChangeGivesTheTypeAskedFor) {
  // A closed Quadratic square; knot 1 on the segment from point 1 to point 2.
  const std::vector<ModelPoint> square = {{0, 0, 0}, {40, 0, 0}, {40, 40, 0}, {0, 40, 0}};
  struct Expected {
    double knot;  // -1: as it was
  };
  // The knot parameter each change leaves, by (from, to).
  const double kKnot[4][4] = {{-1, -1, 1.0, 0.5}, {-1, -1, 1.0, 0.5}, {0, 0, -1, 0.5}, {0, 0, 1.0, -1}};
  for (std::int16_t from = 0; from < 4; ++from) {
    for (std::int16_t to = 0; to < 4; ++to) {
      if (from == to) continue;
      // Loaded afresh for each pair, since a change of type may move points 1 and 2.
      ASSERT_TRUE(Load(square, true, 7));
      ASSERT_EQ(EnsureEditArrays(gCurveControlPoints.last + 1, gCurvePolyline.last + 1), 1);
      // The knot brought to its starting type.
      switch (from) {
        // Type 0 has points 1 and 2 together. The others differ only in the knot: at 0 on point 1,
        // at 1.0 on point 2, or between them.
        case 0: gCurveControlPoints[2] = gCurveControlPoints[1], gCurveKnots[1] = 0; break;
        case 1: gCurveKnots[1] = 0; break;
        case 2: gCurveKnots[1] = 1.0; break;
        default: gCurveKnots[1] = 0.5; break;
      }
      // The marks are derived from the points and knots, so they are rebuilt after each change
      // before the type or junction is read.
      BuildControlMarks(true, 7);
      ASSERT_EQ(KnotPointType(1), from);
      const double knotBefore = gCurveKnots[1];
      const ModelPoint K{gKnotMarks[1].x, gKnotMarks[1].y, gKnotMarks[1].z};
      ApplyPointType(1, 7, from, to);
      // A negative entry means the knot is left alone: from 0 to 1 it stays at 0, while from 0 to
      // 2 it becomes 1.0.
      const double expected = kKnot[from][to] < 0 ? knotBefore : kKnot[from][to];
      EXPECT_EQ(gCurveKnots[1], expected) << from << " to " << to;
      BuildControlMarks(true, 7);
      EXPECT_EQ(KnotPointType(1), to) << from << " to " << to;
      // The junction stays where it was.
      EXPECT_NEAR(gKnotMarks[1].x, K.x, 1e-9) << from << " to " << to;
      EXPECT_NEAR(gKnotMarks[1].y, K.y, 1e-9) << from << " to " << to;
      // The other control points never move.
      EXPECT_TRUE(Equal(gCurveControlPoints[0], square[0]));
      EXPECT_TRUE(Equal(gCurveControlPoints[3], square[3]));
    }
  }
}

}  // namespace
