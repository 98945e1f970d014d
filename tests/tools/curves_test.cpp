// Controlled curves and meshes: the Smooth Curve tool's B-spline, NURBS and Bezier
// kinds with their stored knots and weights (damaged ones refused), the control-point
// edit's hit test, deletion, insertion and knot drags, the controlled objects as spline
// patches, and the control nets of Create C-Mesh with their derivation and rebuild.
#include <cmath>
#include <vector>

#include "model/cmesh.h"
#include "model/optblocks.h"
#include "model/splinepatch.h"
#include "tests/model/reported_errors.h"
#include "tests/tools/tools_fixture.h"
#include "toolbox/memory.h"
#include "tools/edit/ccurve.h"
#include "tools/edit/ccurveedit.h"
#include "tools/edit/cmeshcreate.h"
#include "tools/edit/cmeshderive.h"
#include "tools/edit/cmeshedit.h"

namespace {

// Exercises the curve and mesh tools mostly from the outside: a test builds line objects, sets the
// global options, prepicks the lines, runs the tool on kSlot and then reads the object's control
// records, points and recorded errors. Other tests call the layer below, where control points,
// weights, knots and samples sit in one shared work area that must be loaded and prepared before
// it is evaluated. Options and work area are globals, so the fixture resets them around each test.
// CurveEditing adds a loaded work area with placed handles, and ControlledMeshes adds the settings
// of a net of 6 by 4 segments.
class ControlledCurves : public ToolsTest {
 protected:
  // The two interface settings are written after the reset, so a value the reset puts there cannot
  // bring back the interactive edit, for which these tests supply no input.
  void SetUp() override {
    ToolsTest::SetUp();
    ResetCurveMeshSettings();
    gCurveInterface = 1;  // Construct Directly: no interactive edit
    gCMeshInterface = 1;
  }
  // The work area and the settings outlive the fixture object, so they are cleaned up here before
  // the base fixture goes, or the next test would start with this one's curve.
  void TearDown() override {
    FreeCurveWorkArea();
    ResetCurveMeshSettings();
    ToolsTest::TearDown();
  }

  // An open or closed line object through the points.
  static std::int32_t CurveLine(const std::vector<ModelPoint>& points, bool closed) {
    std::vector<std::int32_t> face;
    for (std::size_t i = 0; i < points.size(); ++i) face.push_back(static_cast<std::int32_t>(i));
    const std::int32_t index = BuildObject(points, {face});
    ObjectRecord& o = object(index);
    // The face is built as a closed ring. Cutting the link before segment 0 and after the last
    // segment opens it, which works because the object has a single outline.
    if (!closed) {
      o.segments[0].previous = -1;
      o.segments[o.lastSegment].next = -1;
    }
    return index;
  }
  // Steps of 10 along x with y alternating between y0 and y0 + 10. Zigzag(5) therefore ends low at
  // (40, 0) and Zigzag(4) ends high at (30, 10), which the end point checks rely on.
  static std::vector<ModelPoint> Zigzag(int n, double y0 = 0, double z = 0) {
    std::vector<ModelPoint> p;
    for (int i = 0; i < n; ++i) p.push_back({10.0 * i, y0 + (i % 2 ? 10.0 : 0.0), z});
    return p;
  }
  // Runs counterclockwise from (r, 0). The first point is not repeated at the end; closing is left
  // to the links of the outline.
  static std::vector<ModelPoint> Ring(int n, double r = 20) {
    std::vector<ModelPoint> p;
    for (int i = 0; i < n; ++i) p.push_back({r * std::cos(6.283185307179586 * i / n), r * std::sin(6.283185307179586 * i / n), 0});
    return p;
  }
  // The Smooth Curve tool on the prepicked line with the curve options given.
  static std::int16_t Smooth(std::int32_t line, std::int16_t type, std::int16_t degree, std::int16_t points = 40) {
    // Entry 2 of the curve options belongs to this tool; the mesh tests use entries 0 and 1 for
    // the two directions of a net. The values stay set after the call, so a second run of the tool
    // sees them too.
    gCurveType[2] = static_cast<std::uint8_t>(type);
    gCurveDegree[2] = degree;
    gCurvePointCount[2] = points;
    Prepick(kPickObject, line, -1);
    return SmoothCurveTool(kSlot, 0, 0);
  }
  // lastKnot is the index of the last knot, not a count, hence the + 1 for the end of the range.
  static std::vector<double> Knots(const ControlRecord& r) {
    return std::vector<double>(r.knots, r.knots + r.lastKnot + 1);
  }
};

// Two points are stored as type 0 and degree 0 whatever was asked for. Degree 3 would otherwise
// fail the rule that the degree stays below the point count.
TEST_F(ControlledCurves, TwoPointLineBecomesAStraightControlledLine) {
  const std::int32_t line = CurveLine({{0, 0, 0}, {10, 5, 0}}, false);
  EXPECT_EQ(Smooth(line, 2, 3), 1);
  const ObjectRecord& o = object(line);
  ASSERT_NE(o.controls, nullptr);
  EXPECT_EQ(o.controls[0].curveType, 0);
  EXPECT_EQ(o.controls[0].degree, 0);
  EXPECT_EQ(o.controls[0].lastControlPoint, 1);
  EXPECT_TRUE(Near(o.controls[0].controlPoints[1], {10, 5, 0}));
}

TEST_F(ControlledCurves, OpenBSplineHasClampedKnotsAndRunsThroughItsEnds) {
  const std::vector<ModelPoint> points = Zigzag(5);
  const std::int32_t line = CurveLine(points, false);
  EXPECT_EQ(Smooth(line, 2, 2), 1);
  const ObjectRecord& o = object(line);
  ASSERT_NE(o.controls, nullptr);
  // Five control points of degree 2 need 5 + 2 + 1 = 8 knots. The value at each end stands three
  // times, degree + 1, and that is what makes the curve start and stop on its outer control
  // points.
  EXPECT_EQ(Knots(o.controls[0]), (std::vector<double>{0, 0, 0, 1, 2, 3, 3, 3}));
  ASSERT_EQ(o.lastPoint, 39);
  const std::vector<ModelPoint> samples = OutlinePoints(o, 0);
  ASSERT_EQ(samples.size(), 40u);
  EXPECT_TRUE(Near(samples.front(), points.front(), 1e-9));
  EXPECT_TRUE(Near(samples.back(), points.back(), 1e-9));
  // The outline is rebuilt with 40 points in place of 5, and the rebuilt one must still be open.
  EXPECT_EQ(o.segments[o.outlines[0].firstSegment].previous, -1);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ControlledCurves, ClosedBSplineGivesExactlyThePointCountDistinctSamples) {
  const std::int32_t line = CurveLine(Ring(6), true);
  EXPECT_EQ(Smooth(line, 2, 3, 40), 1);
  const std::vector<ModelPoint> samples = OutlinePoints(object(line), 0);
  ASSERT_EQ(samples.size(), 40u);
  // Comparing each pair, not just neighbours, also catches a last sample that repeats the first,
  // which would leave a segment of no length where the ring closes.
  for (std::size_t i = 0; i < samples.size(); ++i)
    for (std::size_t j = i + 1; j < samples.size(); ++j) ASSERT_FALSE(Near(samples[i], samples[j], 1e-6)) << i << " " << j;
}

TEST_F(ControlledCurves, HighDegreeClosedBSplineStaysInItsArrays) {
  // Twelve points of degree 9 wrap nine points, knots and weights: far past count + 5.
  const std::int32_t line = CurveLine(Ring(12), true);
  EXPECT_EQ(Smooth(line, 2, 9, 30), 1);
  EXPECT_EQ(object(line).lastPoint, 29);
  // The record keeps the unwrapped size: the last knot index is the last control point 11 plus
  // degree 9 plus 1, so 21. The points wrapped for evaluation must not find their way into what is
  // stored.
  EXPECT_EQ(object(line).controls[0].lastKnot, 11 + 9 + 1);
}

// Checks the samples the tool stored against a second, slower evaluation that sums the rational
// basis over the control points, so the two ways of computing the curve have to agree.
TEST_F(ControlledCurves, BasisRowMatchesTheRecursion) {
  const std::int32_t line = CurveLine(Zigzag(9), false);
  EXPECT_EQ(Smooth(line, 1, 4, 25), 1);
  // The stored NURBS, loaded again, evaluated by the recursion sample by sample.
  const ObjectRecord& o = object(line);
  // RationalBasis gets only an index, the degree and u, so points, degree, weights and knots must
  // be in the work area before the loop. The order is load, degree, weights, knots.
  ASSERT_EQ(LoadControlPoints(&o, 0, true), 1);
  gCurveWork.degree = 4;
  ASSERT_EQ(PrepareCurveWeights(false, &o, 0, 2), 1);
  ASSERT_EQ(PrepareCurveKnots(false, &o, 0, false, 0, 2), 1);
  for (int a = 0; a < 25; ++a) {
    // Nine points of degree 4 give a parameter range of 9 - 4 = 5, cut into 24 steps by 25
    // samples. The last sample uses the end of the range itself.
    const double u = a == 24 ? 5.0 : 5.0 * a / 24;
    ModelPoint s{0, 0, 0};
    for (int i = 0; i <= 8; ++i) {
      const double r = RationalBasis(i, 4, u);
      s = {s.x + r * gCurveControlPoints[i].x, s.y + r * gCurveControlPoints[i].y, s.z + r * gCurveControlPoints[i].z};
    }
    EXPECT_TRUE(Near(s, o.points[a], 1e-9)) << a;
  }
}

TEST_F(ControlledCurves, BezierKindsPadAndSampleTheirSegments) {
  // Broken Bezier of degree 3 on 6 points: one segment and a padded second.
  gCurveControlPoints.last = -1;
  // The points are written straight into the work area below, so room for them has to exist first.
  ASSERT_EQ(GrowControlPointWork(-1, 11), 1);
  for (const ModelPoint& p : Zigzag(6)) gCurveControlPoints[++gCurveControlPoints.last] = p;
  gCurveWork.degree = 3;
  gCurveWork.pointCount = 20;
  // Segments of degree 3 share their joints: points 0 to 3 make the first and 3 to 6 the second,
  // so six points fall one short and a seventh is needed.
  ASSERT_EQ(EvaluateBezierCurve(false, 4), 1);
  EXPECT_EQ(gCurveControlPoints.last, 5);               // the padding is gone again
  // Each segment adds 10 of its 11 samples, since its last one is the next segment's first. The
  // end of the curve is then added once, giving 21.
  EXPECT_EQ(gCurvePolyline.last + 1, 2 * 10 + 1);       // two segments of k = 11, then the end
  // The curve ends on the sixth control point, so filling up the second segment has not moved the
  // end.
  EXPECT_TRUE(Near(gCurvePolyline[gCurvePolyline.last], {50, 10, 0}));
  // "Bezier" on an open line: degree n, one sample fewer than asked.
  const std::int32_t line = CurveLine(Zigzag(4), false);
  EXPECT_EQ(Smooth(line, 3, 2, 40), 1);
  EXPECT_EQ(object(line).controls[0].pointCount, 39);
  const std::vector<ModelPoint> samples = OutlinePoints(object(line), 0);
  EXPECT_TRUE(Near(samples.front(), {0, 0, 0}));
  EXPECT_TRUE(Near(samples.back(), {30, 10, 0}));
}

// Four points allow a degree of 3 at most. A refusal must leave the line as it was, with no
// control record and its four points.
TEST_F(ControlledCurves, DegreeNotBelowThePointCountIsRefused) {
  const std::vector<ModelPoint> points = Zigzag(4);
  const std::int32_t line = CurveLine(points, false);
  Smooth(line, 2, 4);
  EXPECT_EQ(Errors(), (std::vector<int>{140004}));
  EXPECT_EQ(object(line).controls, nullptr);
  EXPECT_EQ(OutlinePoints(object(line), 0).size(), 4u);
}

// Each case spoils one field of a good NURBS record and runs the tool again from that record. An
// error of 0 in the table means the value must be accepted, as a weight of zero is while a
// negative one is not.
TEST_F(ControlledCurves, StoredWeightsAndKnotsAreChecked) {
  struct Case {
    const char* what;
    void (*damage)(ControlRecord&);
    int error;
  };
  // Six points of degree 2 have the knots 0 0 0 1 2 3 4 4 4. Setting knot 4 to 0.5 puts it below
  // the 1 before it, and a last knot of 4 leaves five knots where nine are needed. Likewise a last
  // weight of 1 covers two of the six points.
  const Case cases[] = {
      {"zero weight", [](ControlRecord& r) { r.weights[2] = 0; }, 0},
      {"negative weight", [](ControlRecord& r) { r.weights[2] = -0.5; }, 140005},
      {"missing weights", [](ControlRecord& r) { r.lastWeight = 1; }, 140005},
      {"decreasing knots", [](ControlRecord& r) { r.knots[4] = 0.5; }, 140006},
      {"short knots", [](ControlRecord& r) { r.lastKnot = 4; }, 140006},
      {"degree 0", [](ControlRecord& r) { r.degree = 0; }, 140004},
      {"degree 40", [](ControlRecord& r) { r.degree = 40; }, 140004},
  };
  for (const Case& c : cases) {
    RecordedErrors().clear();
    // A new line for each case keeps the damage of one from reaching the next.
    const std::int32_t line = CurveLine(Zigzag(6), false);
    ASSERT_EQ(Smooth(line, 1, 2), 1) << c.what;
    c.damage(object(line).controls[0]);
    // With this setting off the tool works from the stored record and so meets the damage. It goes
    // back to 1 after the run because the next case must build its curve from the options again.
    gCurveAdjustToNewParameters[2] = 0;
    Prepick(kPickObject, line, -1);
    SmoothCurveTool(kSlot, 0, 0);
    gCurveAdjustToNewParameters[2] = 1;
    if (c.error)
      EXPECT_EQ(Errors(), (std::vector<int>{c.error})) << c.what;
    else
      EXPECT_TRUE(Errors().empty()) << c.what;
  }
  // A last weight index past the record's room is not read.
  RecordedErrors().clear();
  const std::int32_t line = CurveLine(Zigzag(6), false);
  ASSERT_EQ(Smooth(line, 1, 2), 1);
  ControlRecord& r = object(line).controls[0];
  const std::int16_t last = r.lastWeight;
  // The index is taken from the old capacity before that is cut to 3. It is large enough for six
  // points, so a check of the count alone would pass and just the comparison with the capacity can
  // refuse it.
  r.lastWeight = static_cast<std::int16_t>(r.weightCapacity + 3);
  r.weightCapacity = 3;
  gCurveAdjustToNewParameters[2] = 0;
  ASSERT_EQ(LoadControlPoints(&object(line), 0, true), 1);
  EXPECT_EQ(PrepareCurveWeights(true, &object(line), 0, 2), 0);
  EXPECT_EQ(Errors(), (std::vector<int>{140005}));
  // The true index is put back so the record no longer claims weights beyond its array when the
  // object is used or released later.
  r.lastWeight = last;
}

TEST_F(ControlledCurves, ConstructPlainCurveDropsTheControlsAndKeepsThePoints) {
  const std::int32_t line = CurveLine(Zigzag(5), false);
  ASSERT_EQ(Smooth(line, 2, 2), 1);
  const std::vector<ModelPoint> before = OutlinePoints(object(line), 0);
  // The second run starts from the stored curve, not from the type and degree options, so the
  // plain line must get the same samples the controlled one had.
  gCurvePlain = 1;
  gCurveAdjustToNewParameters[2] = 0;
  Prepick(kPickObject, line, -1);
  EXPECT_EQ(SmoothCurveTool(kSlot, 0, 0), 1);
  EXPECT_EQ(object(line).controls, nullptr);
  const std::vector<ModelPoint> after = OutlinePoints(object(line), 0);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_TRUE(Near(after[i], before[i]));
}

TEST_F(ControlledCurves, QuickCurveKindsStoreTheirSamples) {
  const std::int32_t line = CurveLine(Zigzag(5), false);
  gCurveSmoothInterval[2] = 1;
  EXPECT_EQ(Smooth(line, 7, 2), 1);
  EXPECT_EQ(object(line).controls[0].curveType, 7);
  // More than 5 as the last index means at least seven points, against the five of the line, so
  // the samples have replaced the control points in the outline.
  EXPECT_GT(object(line).lastPoint, 5);
}

// ---------------------------------------------------------------------------------------------
// The edit

class CurveEditing : public ControlledCurves {
 protected:
  // The work loaded with the points, its curve evaluated and its handles placed.
  void LoadForEdit(const std::vector<ModelPoint>& points, std::int16_t type, std::int16_t degree, bool closed = false) {
    // Handles are kept as window positions, so the view is set up before any are placed.
    ProjectAll();
    const std::int32_t line = CurveLine(points, closed);
    // An ASSERT_ macro returns from the function it stands in and gives no value, so this helper
    // has to be void, and a failure here ends the helper, not the test that called it.
    ASSERT_EQ(LoadControlPoints(&object(line), 0, false), 1);
    gCurveWork.degree = degree;
    gCurveWork.pointCount = 20;
    gCurveWork.family = CurveFamily(type);
    // Only the B-spline and NURBS types get weights and knots here; a Bezier, type 3, is evaluated
    // from its points and degree.
    if (type == 1 || type == 2) {
      ASSERT_EQ(PrepareCurveWeights(false, nullptr, 0, 2), 1);
      ASSERT_EQ(PrepareCurveKnots(false, nullptr, 0, closed, 0, 2), 1);
    }
    // The edited curve is evaluated first and the handles placed after it; tests that change the
    // work area directly have to place them again before reading positions.
    ASSERT_EQ(ReevaluateEditedCurve(closed, type), 1);
    ASSERT_EQ(PlaceCurveEditHandles(kSlot, closed, type), 1);
  }
};

TEST_F(CurveEditing, ControlPointIsHitWithinFourPixels) {
  LoadForEdit(Zigzag(5), 2, 2);
  const Point p = CurveEditHandlePosition(0, 2);
  KeyMap keys{};
  std::int32_t index = -1;
  // Four pixels off on both axes at once still hits, so the zone is a square and not a circle: the
  // straight distance is already about 5.7. Five pixels on one axis misses.
  EXPECT_EQ(HitTestCurveHandles(kSlot, false, &index, 2, p.h + 4, p.v + 4, keys, -1), 0);
  EXPECT_EQ(index, 2);
  const std::int16_t far = HitTestCurveHandles(kSlot, false, &index, 2, p.h + 5, p.v, keys, 0);
  EXPECT_NE(far, 0);
  // Shift over a point deletes it; over a segment it stays a segment.
  keys[32 >> 3] |= 1 << (32 & 7);
  // The key map holds eight keys to a byte, so key 32 is bit 0 of byte 4. The answer 4 stands for
  // deletion, where the same point without the key gave 0.
  EXPECT_EQ(HitTestCurveHandles(kSlot, false, &index, 2, p.h, p.v, keys, -1), 4);
}

// NURBS weight handles by point class, at the weight times 5% of the points' extent (50
// here) from their points: an open curve's ends on the perpendicular to their edges, the
// first on the curve's left; a point on its predecessor on that one's handle while their
// weights agree, else toward it; a point inside a straight run on the perpendicular on
// the curve's left in the plane nearest the world's xy.
TEST_F(CurveEditing, WeightHandlesFollowThePointClasses) {
  // Points 1 and 2 coincide, 3 to 5 lie on a straight run, and the x extent is 50. That puts each
  // of the point classes into one curve.
  const std::vector<ModelPoint> points = {{0, 0, 0},  {10, 10, 0}, {10, 10, 0}, {20, 0, 0},
                                          {30, 0, 0}, {40, 0, 0},  {50, 10, 0}};
  LoadForEdit(points, 1, 2);
  // Kind 1 is the first of a coinciding pair, 2 the second, 3 a point inside a straight run and 0
  // the rest. Both points of the pair name the neighbours outside it, 0 and 3. The indices wrap
  // even though the curve is open: point 0 has 6 before it, and 6 has 0 after it.
  const struct {
    std::int32_t point, kind, previous, next;
  } classes[] = {{0, 0, 6, 1}, {1, 1, 0, 3}, {2, 2, 0, 3}, {3, 0, 2, 4}, {4, 3, 3, 5}, {5, 0, 4, 6}, {6, 0, 5, 0}};
  for (const auto& c : classes) {
    const CurvePointClass* k = CurveEditPointClass(c.point);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->kind, c.kind) << c.point;
    EXPECT_EQ(k->previous, c.previous) << c.point;
    EXPECT_EQ(k->next, c.next) << c.point;
  }
  // At weight 1 a handle sits 2.5 from its point. The first edge runs at 45 degrees, so its left
  // perpendicular has components of r * 2.5, about 1.77, in -x and +y.
  const double scale = 0.05 * 50, r = std::sqrt(0.5);
  const auto window = [](ModelPoint p) {
    Point w{};
    WorldToWindowPoint(kSlot, &p, &w);
    return w;
  };
  // Handle positions are whole pixels, so a rounding difference of one is allowed on each axis.
  const auto near = [&](std::int32_t i, ModelPoint expected) {
    const Point h = CurveEditHandlePosition(2, i), e = window(expected);
    EXPECT_LE(std::abs(h.h - e.h), 1) << i;
    EXPECT_LE(std::abs(h.v - e.v), 1) << i;
  };
  near(0, {-r * scale, r * scale, 0});
  near(4, {30, scale, 0});
  EXPECT_EQ(CurveEditHandlePosition(2, 2).h, CurveEditHandlePosition(2, 1).h) << "on its predecessor's handle";
  EXPECT_EQ(CurveEditHandlePosition(2, 2).v, CurveEditHandlePosition(2, 1).v);
  // The last point: on the perpendicular to its edge from (40, 0), either side.
  const Point last = CurveEditHandlePosition(2, 6);
  const bool left = std::abs(last.h - window({50 - r * scale, 10 + r * scale, 0}).h) <= 1 &&
                    std::abs(last.v - window({50 - r * scale, 10 + r * scale, 0}).v) <= 1;
  const bool right = std::abs(last.h - window({50 + r * scale, 10 - r * scale, 0}).h) <= 1 &&
                     std::abs(last.v - window({50 + r * scale, 10 - r * scale, 0}).v) <= 1;
  EXPECT_TRUE(left || right) << last.h << ", " << last.v;
  // Weights apart: the second of the pair at its own distance toward the first's handle.
  gCurveWeights[2] = 3;
  // Handles do not follow a changed weight by themselves. With weight 3 the second one moves out
  // to 7.5 while the first stays at 2.5, hence the factor of 3 below.
  ASSERT_EQ(PlaceCurveEditHandles(kSlot, false, 1), 1);
  const Point first = CurveEditHandlePosition(2, 1), second = CurveEditHandlePosition(2, 2), at = window({10, 10, 0});
  const double d1 = std::hypot(first.h - at.h, first.v - at.v), d2 = std::hypot(second.h - at.h, second.v - at.v);
  ASSERT_GT(d1, 8) << "handles far enough apart in the window to tell";
  EXPECT_NEAR(d2, 3 * d1, 2.5);
  // The cross product divided by d2 is how far the first handle lies off the line through the
  // second. The tolerance of 2 * d2 thus means two pixels sideways, which covers the rounding.
  EXPECT_NEAR((first.h - at.h) * (second.v - at.v) - (first.v - at.v) * (second.h - at.h), 0, 2 * d2) << "the same way";
}

// The limit depends on the type. A Bezier of four points may go down to three and no further,
// while a B-spline of degree 3 on four points can lose none, because three points would equal the
// degree.
TEST_F(CurveEditing, DeletionKeepsEnoughPoints) {
  LoadForEdit(Zigzag(4), 3, 2);
  EXPECT_EQ(DeleteCurveEditPoint(1, 3), 1);
  EXPECT_EQ(gCurveControlPoints.last, 2);
  EXPECT_EQ(DeleteCurveEditPoint(1, 3), -1);  // three points: a beep
  // The second half loads another curve into the same work area, so the first is released before
  // that.
  FreeCurveWorkArea();
  LoadForEdit(Zigzag(4), 2, 3);
  EXPECT_EQ(DeleteCurveEditPoint(1, 2), -1);  // count - 1 would not stay above the degree
  EXPECT_EQ(gCurveControlPoints.last, 3);
}

TEST_F(CurveEditing, KnotDraggedPastTheNextStopsAtItsValue) {
  LoadForEdit(Zigzag(6), 2, 2);
  // Knots 0 0 0 1 2 3 4 4 4: knot 3 dragged far forward stops at knot 4's value.
  EXPECT_DOUBLE_EQ(AdjustKnotByDrag(3, 1e6), gCurveKnots[4]);
  // The lower bound works the same way as the upper one. Together they keep the knots from
  // decreasing, the condition for which a stored record is refused with 140006.
  EXPECT_DOUBLE_EQ(AdjustKnotByDrag(4, -5), gCurveKnots[3]);
}

TEST_F(CurveEditing, InsertionsGrowTheWorkAndCopyTheLastWeight) {
  LoadForEdit(Zigzag(5), 1, 2);
  gCurveWeights[4] = 2.5;
  // Inserting after index 4, the last point, makes index 5, which takes over the weight 2.5 of the
  // point it follows.
  ASSERT_EQ(InsertCurveEditPoint(4, gCurveControlPoints[4], 1, false), 1);
  EXPECT_DOUBLE_EQ(gCurveWeights[5], 2.5);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(InsertCurveEditPoint(1, {1.0 * i, 3, 0}, 1, false), 1);
  // Five points, one at the end and ten more make 16, so the last index is 15. Weights keep step
  // with the points, and the knots stay at last point + degree + 1 = 18.
  EXPECT_EQ(gCurveControlPoints.last, 15);
  EXPECT_EQ(gCurveWeights.last, 15);
  EXPECT_EQ(gCurveKnots.last, 15 + 2 + 1);
  EXPECT_EQ(ReevaluateEditedCurve(false, 1), 1);
  EXPECT_EQ(PlaceCurveEditHandles(kSlot, false, 1), 1);
}

// ---------------------------------------------------------------------------------------------
// Spline patches

TEST_F(ControlledCurves, PatchesDescribeTheStoredControls) {
  std::int16_t closed = -1;
  std::int32_t count = 0, order = 0;
  double* knots = nullptr;
  double start = -1, end = -1;
  const std::int32_t straight = CurveLine({{0, 0, 0}, {5, 0, 0}}, false);
  ASSERT_EQ(Smooth(straight, 2, 2), 1);
  ASSERT_EQ(GetControlledObjectSpline(&object(straight), 0, &closed, &count, &order, &knots, &start, &end), 0);
  // The order is the degree plus one, so a straight line has order 2, and two points need 2 + 2 =
  // 4 knots.
  EXPECT_EQ(order, 2);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::vector<double>(knots, knots + 4), (std::vector<double>{0, 0, 1, 1}));
  // The call allocates the knot array and the caller owns it, so it is released before the pointer
  // is used for the next object.
  DisposePtr(reinterpret_cast<Ptr>(knots));

  const std::int32_t spline = CurveLine(Zigzag(5), false);
  ASSERT_EQ(Smooth(spline, 2, 2), 1);
  ASSERT_EQ(GetControlledObjectSpline(&object(spline), 0, &closed, &count, &order, &knots, &start, &end), 0);
  EXPECT_EQ(order, 3);
  EXPECT_EQ(count, 5);
  // The usable range starts at knot order - 1 = 2 and ends at knot count = 5; the knots outside it
  // only clamp the ends.
  EXPECT_EQ(start, knots[2]);
  EXPECT_EQ(end, knots[5]);
  DisposePtr(reinterpret_cast<Ptr>(knots));

  const std::int32_t bezier = CurveLine(Ring(4), true);
  ASSERT_EQ(Smooth(bezier, 3, 2), 1);
  ASSERT_EQ(GetControlledObjectSpline(&object(bezier), 0, &closed, &count, &order, &knots, &start, &end), 0);
  // A closed Bezier is given as a single clamped segment. The first of the four ring points is
  // repeated at the end, which makes five points, order 5, and ten knots of five zeros and five
  // ones.
  EXPECT_EQ(order, 5);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(std::vector<double>(knots, knots + 10), (std::vector<double>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1}));
  DisposePtr(reinterpret_cast<Ptr>(knots));

  object(bezier).controls[0].curveType = 11;
  // A value that is neither null nor a real address shows that the failing call itself clears the
  // pointer, so a caller may not mistake an old one for an array to release.
  knots = reinterpret_cast<double*>(1);
  EXPECT_EQ(GetControlledObjectSpline(&object(bezier), 0, &closed, &count, &order, &knots, &start, &end),
            kSplineUnsupportedCurve);
  EXPECT_EQ(knots, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Controlled meshes

class ControlledMeshes : public ControlledCurves {
 protected:
  // Six length segments give rows of 7 points and four depth segments give 5 rows; the counts
  // expected below are built on these.
  void SetUp() override {
    ControlledCurves::SetUp();
    gCMeshLengthMethod = 1;
    gCMeshLengthSegments = 6;
    gCMeshDepthMethod = 1;
    gCMeshDepthSegments = 4;
    gCurveType[0] = gCurveType[1] = 2;
    gCurveDegree[0] = gCurveDegree[1] = 2;
  }
  // The lines are picked in the order given, and that order becomes the order of the control rows
  // in the mesh. Returns the index of the new mesh, or -1 when it was refused.
  std::int32_t Create(const std::vector<std::int32_t>& lines) {
    for (std::int32_t l : lines) Prepick(kPickObject, l, -1);
    return CreateCMeshTool(kSlot, 0, 0, 0);
  }
};

TEST_F(ControlledMeshes, UseExistingDoublesTheEndsFirst) {
  const std::int32_t line = CurveLine(Zigzag(5), false);
  ASSERT_EQ(PadLineWithExistingPoints(kSlot, line, 5, 8, false), line);
  const std::vector<ModelPoint> p = OutlinePoints(object(line), 0);
  ASSERT_EQ(p.size(), 8u);
  const std::vector<ModelPoint> z = Zigzag(5);
  // Eight points from five means three repeats. They go to the first point, then the last, then
  // the second, while the line is changed in place and stays open.
  const std::vector<ModelPoint> expected = {z[0], z[0], z[1], z[1], z[2], z[3], z[4], z[4]};
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(Near(p[i], expected[i])) << i;
  EXPECT_EQ(object(line).segments[0].previous, -1);
}

TEST_F(ControlledMeshes, PointCountsAndOpennessMustAgree) {
  struct Case {
    int first, second;
    std::uint8_t net;
    bool secondClosed;
    int error;
  };
  // With the net setting 0 the counts must already agree, and the error tells which way they
  // differ: 140020 when the second line is shorter, 140010 when it is longer. The third case has
  // equal counts but mixes an open with a closed line.
  const Case cases[] = {{8, 5, 0, false, 140020}, {5, 8, 0, false, 140010}, {5, 5, 1, true, 140011}};
  for (const Case& c : cases) {
    RecordedErrors().clear();
    gCMeshLengthOfNet = c.net;
    const std::int32_t before = lastObject();
    const std::int32_t a = CurveLine(Zigzag(c.first), false);
    const std::int32_t b = c.secondClosed ? CurveLine(Ring(c.second), true) : CurveLine(Zigzag(c.second, 40), false);
    EXPECT_EQ(Create({a, b}), -1);
    EXPECT_EQ(Errors(), (std::vector<int>{c.error}));
    EXPECT_EQ(lastObject(), before + 2);  // nothing new stays
  }
}

TEST_F(ControlledMeshes, UseExistingMeshFromLinesOfFiveAndEight) {
  const std::int32_t a = CurveLine(Zigzag(5), false);
  const std::int32_t b = CurveLine(Zigzag(8, 30, 5), false);
  const std::int32_t mesh = Create({a, b});
  ASSERT_GE(mesh, 0) << ::testing::PrintToString(Errors());
  const ObjectRecord& o = object(mesh);
  EXPECT_EQ(o.lastControl, 1);
  // The five-point line has been filled up to the eight points of the other, so both rows have 8
  // control points.
  EXPECT_EQ(o.controls[0].lastControlPoint, 7);
  EXPECT_EQ(o.controls[1].lastControlPoint, 7);
  // Six length segments (7 points a row), four depth segments (5 rows): 4 x 6 faces.
  EXPECT_EQ(o.lastPoint + 1, 35);
  EXPECT_EQ(o.lastFace + 1, 24);
  // The mesh is the one object added; whatever was used to match the point counts is gone again.
  EXPECT_EQ(lastObject(), b + 1);
}

TEST_F(ControlledMeshes, PerSegmentRowsBetweenTheLines) {
  gCMeshDepthOfNet = 1;
  gCMeshPerSegment = 1;
  for (std::uint8_t type : {std::uint8_t{0}, std::uint8_t{3}}) {
    gCMeshObjectType = type;
    const std::int32_t a = CurveLine(Zigzag(5, 0), false), b = CurveLine(Zigzag(5, 30), false),
                       c = CurveLine(Zigzag(5, 60, 10), false);
    const std::int32_t mesh = Create({a, b, c});
    ASSERT_GE(mesh, 0) << ::testing::PrintToString(Errors());
    // Three lines have two gaps, and 4 segments in each give 2 * 4 + 1 = 9 rows. Twelve is three
    // gaps of 4 without a separate end row, the count when the last line connects back to the
    // first.
    EXPECT_EQ(object(mesh).lastControl + 1, type == 3 ? 12 : 9);
  }
}

TEST_F(ControlledMeshes, RoundedEndsAddARowAtEachEnd) {
  gCMeshDepthMethod = 2;  // rows at the control lines
  gCurveType[1] = 0;
  gCMeshRoundEnds = 2;
  gCMeshRoundRatio = 0;  // used as 0.01
  const std::int32_t a = CurveLine(Zigzag(5, 0), false), b = CurveLine(Zigzag(5, 30), false);
  const std::int32_t mesh = Create({a, b});
  ASSERT_GE(mesh, 0) << ::testing::PrintToString(Errors());
  const ObjectRecord& o = object(mesh);
  const std::int32_t W = 7;
  // Two control lines and one extra row at each end make four rows of 7 points.
  ASSERT_EQ(o.lastPoint + 1, 4 * W);
  // The front row is pulled toward the midpoint of its ends by 0.99.
  const ModelPoint mid{20, 0, 0};
  // Points are stored row by row, so index 1 is the second point of the added front row and W + 1
  // the same column in the row it was made from.
  const ModelPoint& original = o.points[W + 1];
  const ModelPoint& rounded = o.points[1];
  EXPECT_TRUE(Near(rounded, {mid.x + 0.99 * (original.x - mid.x), mid.y + 0.99 * (original.y - mid.y), 0}, 1e-9));
}

TEST_F(ControlledMeshes, ShortReferenceLineRepeatsItsFirstPoint) {
  const std::int32_t tiny = CurveLine({{1, 1, 1}, {1, 1, 1.00001}, {1, 1, 1.00002}}, false);
  const std::int32_t reference = CurveLine(Zigzag(6), false);
  // The line is just 0.00002 long, too short to be divided in proportion to the reference, so each
  // of the six points takes the position of the first.
  ASSERT_EQ(ResampleLineLikeReference(kSlot, tiny, 3, 6, reference, true), 0);
  const std::vector<ModelPoint> p = OutlinePoints(object(tiny), 0);
  ASSERT_EQ(p.size(), 6u);
  for (const ModelPoint& q : p) EXPECT_TRUE(Near(q, {1, 1, 1}));
  // Partially New keeps the line's own points where the reference has them.
  const std::int32_t own = CurveLine({{0, 0, 0}, {20, 0, 0}, {50, 0, 0}}, false);
  const std::int32_t straight = CurveLine({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}, {50, 0, 0}}, false);
  ASSERT_EQ(ResampleLineLikeReference(kSlot, own, 3, 6, straight, true), 0);
  const std::vector<ModelPoint> q = OutlinePoints(object(own), 0);
  ASSERT_EQ(q.size(), 6u);
  // The middle point at 20 of 50 lies at the same fraction, 0.4, as the reference's third point
  // and is kept there; 10, 30 and 40 are filled in around it.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(Near(q[i], {10.0 * i, 0, 0}, 1e-9)) << i;
}

TEST_F(ControlledMeshes, FailedRebuildLeavesTheMeshAsItWas) {
  const std::int32_t a = CurveLine(Zigzag(5, 0), false), b = CurveLine(Zigzag(5, 30), false);
  const std::int32_t mesh = Create({a, b});
  ASSERT_GE(mesh, 0);
  // The points are copied, since a pointer into the mesh would follow the very changes the test
  // looks for.
  const std::vector<ModelPoint> before(object(mesh).points, object(mesh).points + object(mesh).lastPoint + 1);
  const std::int32_t facesBefore = object(mesh).lastFace;
  // A damaged interval in row 1 fails the derivation halfway.
  object(mesh).controls[0].controlPoints[2].y += 50;
  object(mesh).controls[1].smoothInterval = 0;
  // With this off, the derivation takes the stored interval of 0 in the second row and not the
  // value from the options.
  gCurveAdjustToNewParameters[0] = 0;
  RecordedErrors().clear();
  EXPECT_EQ(DeriveCMesh(kSlot, mesh, 1, false, 4, false, 6, true, 0, 1, false, false), 0);
  EXPECT_EQ(Errors(), (std::vector<int>{140027}));
  ASSERT_EQ(object(mesh).lastPoint + 1, static_cast<std::int32_t>(before.size()));
  EXPECT_EQ(object(mesh).lastFace, facesBefore);
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(Near(object(mesh).points[i], before[i])) << i;
  // The rebuild through the tool journals the mesh and derives it again.
  object(mesh).controls[1].smoothInterval = 12;
  gCurveAdjustToNewParameters[0] = 1;
  EXPECT_EQ(RebuildCMesh(kSlot, mesh, true), mesh);
  // The point of row 0 raised by 50 pulls the front row with it, so point 2 can no longer be where
  // it was.
  EXPECT_FALSE(Near(object(mesh).points[2], before[2]));
}

TEST_F(ControlledMeshes, MeshPatchDescribesBothDirections) {
  const std::int32_t a = CurveLine(Zigzag(5, 0), false), b = CurveLine(Zigzag(5, 30), false),
                     c = CurveLine(Zigzag(5, 60), false);
  const std::int32_t mesh = Create({a, b, c});
  ASSERT_GE(mesh, 0);
  std::int16_t closed[2];
  std::int32_t count[2], order[2];
  double* knots[2] = {nullptr, nullptr};
  double start[2], end[2];
  for (int d = 0; d < 2; ++d)
    ASSERT_EQ(GetControlledObjectSpline(&object(mesh), static_cast<std::int16_t>(d), &closed[d], &count[d], &order[d],
                                        &knots[d], &start[d], &end[d]),
              0);
  // Direction 0 runs along the lines with their five points, direction 1 across the three lines.
  EXPECT_EQ(count[0], 5);
  EXPECT_EQ(count[1], 3);
  double* grid = nullptr;
  ASSERT_EQ(GetControlledObjectGrid(&object(mesh), count[0], count[1], &grid), 0);
  // Each grid entry is four doubles: x, y, z and the weight. Entry 6 is row 1 times 5 points plus
  // column 1, and the weight is 1 because a B-spline has none of its own.
  EXPECT_TRUE(Near({grid[4 * 6], grid[4 * 6 + 1], grid[4 * 6 + 2]}, object(mesh).controls[1].controlPoints[1]));
  EXPECT_EQ(grid[4 * 6 + 3], 1.0);
  DisposePtr(reinterpret_cast<Ptr>(grid));
  for (double* k : knots) DisposePtr(reinterpret_cast<Ptr>(k));
}

}  // namespace
