// The Sweep Along Path tool: operand copies and checks, the placements, the result
// counts and faces, and the driver with its operands and status option.
#include <optional>

#include "model/arrays.h"
#include "model/matelinks.h"
#include "model/planes.h"
#include "solids/sweepcopies.h"
#include "tests/tools/tools_fixture.h"
#include "toolbox/dialogs.h"
#include "toolbox/resources.h"
#include "tools/generate/sweep.h"
#include "tools/generate/sweepdialog.h"
#include "tools/generate/sweepfaces.h"
#include "tools/generate/sweeppanes.h"
#include "tools/generate/sweepplace.h"
#include "tools/options/generationdialogs.h"
#include "views/previewpanes.h"

namespace {

// Multiplying by this turns degrees into radians and dividing turns radians back into degrees: 90
// * kSweepDeg is a quarter turn, pi / 2.
constexpr double kSweepDeg = 3.141592653589793 / 180;

// The tests share one pattern: build source and path objects, prepick the sources, then click the
// path with SweepOnto. The result is read as rows of points, one row for each path point, with
// point i of a row at row * n + i, where n is the number of source points.
class SweepTest : public ToolsTest {
 protected:
  // Tests write the global sweep options and leave them changed, so each test starts from the
  // defaults here. The alerts are emptied so that a check on them sees those of its own test.
  void SetUp() override {
    ToolsTest::SetUp();
    gSweepOptions = kDefaultSweepOptions;
    gSweepOptions.showPreview = 0;
    RecordedAlerts().clear();
  }

  // An open line through the points.
  static std::int32_t OpenLine(const std::vector<ModelPoint>& points) {
    std::vector<std::int32_t> idx;
    for (std::size_t i = 0; i < points.size(); ++i) idx.push_back(static_cast<std::int32_t>(i));
    const std::int32_t o = BuildObject(points, {idx});
    ObjectRecord& r = object(o);
    // BuildObject links the segments into a ring. Cutting the link before the first and after the
    // last opens it. There is still one segment record per point, so the last one starts at the
    // end point and leads nowhere.
    r.segments[0].previous = -1;
    r.segments[r.lastSegment].next = -1;
    return o;
  }
  // A closed square of side s, clockwise seen from +z, with its lower left corner at (x, y).
  static std::int32_t SquareSource(double s, double x = 30, double y = 30) {
    // The order is lower left, upper left, upper right, lower right. The sweep centres the section
    // on the path, so the default corner at (30, 30) only keeps the source off the path and does
    // not show in the result.
    return BuildObject({{x, y, 0}, {x, y + s, 0}, {x + s, y + s, 0}, {x + s, y, 0}}, {{0, 1, 2, 3}});
  }
  // Corners lie on the circle of the given radius, the first at (radius, 0). The negative angle
  // makes them run clockwise seen from +z, the same sense as SquareSource.
  static std::vector<ModelPoint> Polygon(int sides, double radius) {
    std::vector<ModelPoint> p;
    for (int i = 0; i < sides; ++i)
      p.push_back({radius * std::cos(-2 * 3.141592653589793 * i / sides), radius * std::sin(-2 * 3.141592653589793 * i / sides), 0});
    return p;
  }
  // The ring from BuildObject stays uncut, so the last point joins the first. Callers must not
  // repeat the first point at the end.
  static std::int32_t ClosedLine(const std::vector<ModelPoint>& points) {
    std::vector<std::int32_t> idx;
    for (std::size_t i = 0; i < points.size(); ++i) idx.push_back(static_cast<std::int32_t>(i));
    return BuildObject(points, {idx});
  }
  // Clicks the path's first segment with the tool.
  static std::int32_t SweepOnto(std::int32_t path, std::int32_t segment = 0) {
    // The click supplies the path alone, so the sources must be prepicked before this call. The
    // result is the index of a made object, or -1 when the tool refuses.
    const Point at = SegmentPixel(path, segment);
    return SweepAlongPath(kSlot, at.h, at.v);
  }
  // Slots of deleted objects stay below lastObject(), so the index of the last slot says nothing
  // about leftovers. Counting the slots in use does.
  static std::int32_t LiveObjects() {
    std::int32_t n = 0;
    for (std::int32_t k = 0; k <= lastObject(); ++k) n += ObjectSlotInUse(&object(k));
    return n;
  }
  static double Volume(const ObjectRecord& o) {
    std::int16_t aborted = 0;
    return ObjectVolume(&o, &aborted);
  }
  // The vector from b to a.
  static ModelPoint Diff(const ModelPoint& a, const ModelPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  // Extent of a row along y and z.
  static void RowExtent(const ObjectRecord& o, std::int32_t row, std::int32_t n, double* width, double* height) {
    // Width is measured along y and height along z, so the numbers are the section's true size
    // only at rows where the path runs along x. n must be the number of points in a row.
    double y0 = 1e9, y1 = -1e9, z0 = 1e9, z1 = -1e9;
    for (std::int32_t i = 0; i < n; ++i) {
      const ModelPoint& p = o.points[row * n + i];
      y0 = std::min(y0, p.y), y1 = std::max(y1, p.y), z0 = std::min(z0, p.z), z1 = std::max(z1, p.z);
    }
    *width = y1 - y0, *height = z1 - z0;
  }
  // Brings an angle into the range above -180 up to and including 180. A step from 170 to -170
  // gives -340, which wraps to 20, so crossing the cut of atan2 does not look like a jump.
  static double Wrap(double a) {
    while (a > 180) a -= 360;
    while (a <= -180) a += 360;
    return a;
  }
};

// A 4 x 4 square along an L of legs 10 and 10: a mitred closed bar.
TEST_F(SweepTest, SquareAlongAnLMakesAMitredBar) {
  const std::int32_t source = SquareSource(4);
  const std::int32_t path = OpenLine({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  Prepick(kPickObject, source, -1);
  const std::int32_t made = SweepOnto(path);
  ASSERT_GE(made, 0) << ::testing::PrintToString(Errors());
  const ObjectRecord& o = object(made);
  // Four sides along each of the two legs make 8 faces, and the two end caps make 10.
  EXPECT_EQ(o.lastFace + 1, 10);
  EXPECT_TRUE(AllMated(o));
  // The section of 16 times the path length of 20 gives 320. The mitre does not change this,
  // because the section is centred on the path and what the outer side gains the inner side loses.
  EXPECT_NEAR(std::fabs(Volume(o)), 320, 1e-6);
  EXPECT_GT(Volume(o), 0) << "faces point outward";
  ASSERT_EQ(o.lastPoint + 1, 12);
  for (int i = 0; i < 4; ++i) {
    // Points 4 to 7 are the middle row, at the path's corner (10, 0).
    const ModelPoint& p = o.points[4 + i];
    EXPECT_NEAR(std::fabs(p.x - 10), 2, 1e-9) << i;
    EXPECT_NEAR(std::fabs(p.y), 2, 1e-9) << i;
    // The mitre plane halves the angle between the +x and +y legs, so x - 10 + y is zero on it.
    // The outer corner (12, -2) and the inner corner (8, 2) both satisfy this.
    EXPECT_NEAR(p.x - 10 + p.y, 0, 1e-9) << "on the 45 degree mitre";
    EXPECT_NEAR(std::fabs(p.z), 2, 1e-9);
  }
  // The three left are the source, the path and the bar.
  EXPECT_EQ(LiveObjects(), 3) << "the copies are gone";
  EXPECT_EQ(picks()->last, -1);
  EXPECT_EQ(gTempPlaneActive, 0);
}

// The twist of a closed loop: whole turns only.
TEST_F(SweepTest, ClosedPathTwistsWholeTurns) {
  struct Case {
    double degrees;
    double turns;
  };
  // The last row joins the first again, so a part turn would not close. 90 degrees is a quarter
  // turn but still becomes one full turn, and 750 degrees, about 2.08 turns, becomes two.
  for (const Case c : {Case{90, 1}, Case{750, 2}}) {
    const std::int32_t source = SquareSource(4);
    const int sides = 36;
    const std::int32_t path = ClosedLine(Polygon(sides, 20));
    gSweepOptions.rotateSource = 1;
    gSweepOptions.rotation = c.degrees * kSweepDeg;
    Prepick(kPickObject, source, -1);
    const std::int32_t made = SweepOnto(path);
    ASSERT_GE(made, 0) << ::testing::PrintToString(Errors());
    const ObjectRecord& o = object(made);
    // The path turns 10 degrees at each of the 36 corners, so a row stands 5 degrees off square to
    // its side and is stretched radially by 1 / cos 5. Multiplying by the cosine takes the stretch
    // out before the angle is measured.
    const double cosK = std::cos(5 * kSweepDeg);
    double total = 0, previous = 0;
    // The loop runs one past the last row and reads row 0 again, so the closing step from row 35
    // to row 0 is counted too.
    for (int j = 0; j <= sides; ++j) {
      const int row = j % sides;
      const ModelPoint d = Diff(o.points[row * 4 + 1], o.points[row * 4]);
      const ModelPoint& v = o.points[row * 4];
      const double r = std::hypot(v.x, v.y);
      // The part of the section's first edge that points away from the polygon's centre. Together
      // with d.z it gives the edge's angle within the section, whatever way the path is heading.
      const double radial = (d.x * v.x + d.y * v.y) / r;
      const double angle = std::atan2(d.z, radial * cosK) / kSweepDeg;
      // One turn over 36 rows is 10 degrees a step and two turns are 20, far below 180, so the
      // wrapped difference is the real step. Adding steps keeps the number of turns, which a
      // single angle would lose.
      if (j > 0) total += Wrap(angle - previous);
      previous = angle;
    }
    EXPECT_NEAR(std::fabs(total), 360 * c.turns, 0.5) << c.degrees;
    EXPECT_TRUE(AllMated(o));
  }
}

// An open path's twist: Total spreads it, Per Step adds it at every row.
TEST_F(SweepTest, OpenPathTwistTotalAndPerStep) {
  // The small jog bends the path by about 2.9 degrees, so that the four points are not on one
  // straight line while each row still stands nearly square to x. That is why the angle can be
  // read from y and z alone.
  const std::vector<ModelPoint> line = {{0, 0, 0}, {10, 0, 0}, {20, 0.5, 0}, {30, 0.5, 0}};
  for (std::uint8_t perStep : {0, 1}) {
    const std::int32_t source = SquareSource(4);
    const std::int32_t path = OpenLine(line);
    gSweepOptions.rotateSource = 1;
    gSweepOptions.rotationMode = perStep;
    gSweepOptions.rotation = 90 * kSweepDeg;
    Prepick(kPickObject, source, -1);
    const std::int32_t made = SweepOnto(path);
    ASSERT_GE(made, 0) << ::testing::PrintToString(Errors());
    const ObjectRecord& o = object(made);
    auto angleOf = [&](int row) {
      const ModelPoint d = Diff(o.points[row * 4 + 1], o.points[row * 4]);
      return std::atan2(d.z, d.y) / kSweepDeg;
    };
    if (!perStep) {
      // Total spreads the 90 degrees over the three steps, so the whole amount lies between the
      // first row and the last.
      EXPECT_NEAR(std::fabs(Wrap(angleOf(3) - angleOf(0))), 90, 0.5);
    } else {
      // Three steps of 90 make 270, which wraps to -90 and would look like a Total twist from end
      // to end. The rows are therefore compared one by one, with a wider tolerance for the tilted
      // mitre rows.
      for (int row = 0; row < 3; ++row) EXPECT_NEAR(std::fabs(Wrap(angleOf(row + 1) - angleOf(row))), 90, 1.5) << row;
    }
  }
}

TEST_F(SweepTest, ScaleSourceNarrowsAndRaisesTheLastRow) {
  const std::int32_t source = SquareSource(4);
  const std::int32_t path = OpenLine({{0, 0, 0}, {10, 0, 0}, {20, 0.5, 0}, {30, 0.5, 0}});
  gSweepOptions.scaleSource = 1;
  gSweepOptions.scaleX = 0.5;
  gSweepOptions.scaleY = 2;
  Prepick(kPickObject, source, -1);
  const std::int32_t made = SweepOnto(path);
  ASSERT_GE(made, 0) << ::testing::PrintToString(Errors());
  double w0 = 0, h0 = 0, w3 = 0, h3 = 0;
  RowExtent(object(made), 0, 4, &w0, &h0);
  RowExtent(object(made), 3, 4, &w3, &h3);
  EXPECT_NEAR(w0, 4, 1e-9);
  EXPECT_NEAR(h0, 4, 1e-9);
  // Row 0 keeps the source's size and the last row has the full scale: 4 * 0.5 is 2 wide and 4 * 2
  // is 8 high. The last leg runs along x, so no mitre stretches this row.
  EXPECT_NEAR(w3, 2, 1e-9);
  EXPECT_NEAR(h3, 8, 1e-9);
}

TEST_F(SweepTest, TwoSourceAlongOneSegmentHasBothSourcesAsRows) {
  gSweepOptions.sweepType = 1;
  const std::int32_t a = SquareSource(4);
  const std::int32_t b = SquareSource(2, 40, 30);
  const std::int32_t path = OpenLine({{0, 0, 0}, {10, 0, 0}});
  // Pick order decides the ends: the source picked first becomes the row at the path's start, the
  // second the row at its end.
  Prepick(kPickObject, a, -1);
  Prepick(kPickObject, b, -1);
  const std::int32_t made = SweepOnto(path);
  ASSERT_GE(made, 0) << ::testing::PrintToString(Errors());
  const ObjectRecord& o = object(made);
  // A path of one segment has two rows of four points and none between them, so nothing is blended
  // here.
  ASSERT_EQ(o.lastPoint + 1, 8);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(o.points[i].x, 0, 1e-9);
    EXPECT_NEAR(o.points[4 + i].x, 10, 1e-9);
  }
  double w0 = 0, h0 = 0, w1 = 0, h1 = 0;
  RowExtent(o, 0, 4, &w0, &h0);
  RowExtent(o, 1, 4, &w1, &h1);
  EXPECT_NEAR(w0, 4, 1e-9);
  EXPECT_NEAR(w1, 2, 1e-9);
  EXPECT_NEAR(h1, 2, 1e-9);
}

// Two-point sources, the second twice as long: the width grows to twice, on a
// closed path up to the middle row and back.
TEST_F(SweepTest, TwoPointSourcesBlendLinearly) {
  // The first source is 4 long and the second 8, so the ratio of a row's width to the first row's
  // shows directly how far the blend has gone.
  gSweepOptions.sweepType = 1;
  gSweepOptions.openSourceSurface = 1;
  for (bool closed : {false, true}) {
    const std::int32_t a = OpenLine({{30, 30, 0}, {34, 30, 0}});
    const std::int32_t b = OpenLine({{40, 30, 0}, {48, 30, 0}});
    const std::vector<ModelPoint> open = {{0, 0, 0}, {10, 0, 0}, {20, 0.5, 0}, {30, 0.5, 0}, {40, 1.5, 0}};
    const std::int32_t path = closed ? ClosedLine(Polygon(12, 20)) : OpenLine(open);
    Prepick(kPickOutline, a, 0);
    Prepick(kPickOutline, b, 0);
    const std::int32_t made = SweepOnto(path);
    ASSERT_GE(made, 0) << closed << ::testing::PrintToString(Errors());
    const ObjectRecord& o = object(made);
    // Each row holds the two points of the source, so half the point count is the number of rows.
    const std::int32_t P = (o.lastPoint + 1) / 2;
    auto width = [&](int row) {
      const ModelPoint d = Diff(o.points[row * 2 + 1], o.points[row * 2]);
      return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    };
    const double first = width(0);
    if (!closed) {
      ASSERT_EQ(P, 5);
      // Over five rows the ratio runs 1, 1.25, 1.5, 1.75, 2.
      for (int row = 0; row < P; ++row) EXPECT_NEAR(width(row) / first, 1 + row / 4.0, 5e-3) << row;  // mitres stretch a little
    } else {
      ASSERT_EQ(P, 12);
      int widest = 0;
      for (int row = 0; row < P; ++row)
        if (width(row) > width(widest) + 1e-9) widest = row;
      // With 12 rows the second source is reached at row 6, after which the width falls again
      // until the loop closes at row 0.
      EXPECT_EQ(widest, P / 2);
      // The corners of a regular polygon are all mitred alike, so the stretch cancels in the ratio
      // and the tolerance can be tighter than on the open path.
      EXPECT_NEAR(width(P / 2) / first, 2, 1e-6);
    }
  }
}

TEST_F(SweepTest, TwoPathWithPreserveHeightKeepsTheHeight) {
  gSweepOptions.sweepType = 2;
  for (std::uint8_t preserve : {0, 1}) {
    gSweepOptions.preserveHeight = preserve;
    const std::int32_t source = SquareSource(4);
    const std::int32_t first = OpenLine({{0, 0, 0}, {10, 0, 0}, {20, 2, 0}});
    const std::int32_t second = OpenLine({{0, 8, 0}, {10, 12, 0}, {20, 20, 0}});
    Prepick(kPickObject, source, -1);
    // The click picks the first path, one more pick the second.
    ScriptedInputs().assign({ScriptedInput{kInputPoint, 1, SegmentPixel(second, 1)}});
    // The tool asks for the second path while it runs, so the scripted pick has to be queued
    // before this call.
    const std::int32_t made = SweepOnto(first);
    ASSERT_GE(made, 0) << ::testing::PrintToString(Errors());
    const ObjectRecord& o = object(made);
    // Matching points of the two paths share their x, so the gaps are the differences in y: 8 - 0,
    // 12 - 0 and 20 - 2. The square of side 4 is scaled to span the gap. Without Preserve Height
    // its height grows alike, to 8, 12 and 18; with it the height stays 4.
    const double gaps[3] = {8, std::hypot(0, 12), std::hypot(0, 18)};
    for (int row = 0; row < 3; ++row) {
      double z0 = 1e9, z1 = -1e9;
      for (int i = 0; i < 4; ++i) z0 = std::min(z0, o.points[row * 4 + i].z), z1 = std::max(z1, o.points[row * 4 + i].z);
      if (preserve)
        EXPECT_NEAR(z1 - z0, 4, 1e-9) << row;
      else
        EXPECT_NEAR(z1 - z0, gaps[row], 1e-9) << row;
    }
  }
}

TEST_F(SweepTest, BoundaryProfileChecks) {
  // Lowest first and highest last: accepted without the rays.
  const std::int32_t good = OpenLine({{0, 0, 0}, {5, 0, 1}, {-5, 0, 2}, {0, 0, 3}});
  const ModelPoint& f = object(good).points[0];
  const ModelPoint& l = object(good).points[3];
  // 1 means the profile is accepted and 0 that it is not. The answer has to be the same for both
  // signs of the fifth argument.
  EXPECT_EQ(CheckBoundarySource(&object(good), 0, &f, &l, 1, 3), 1);
  EXPECT_EQ(CheckBoundarySource(&object(good), 0, &f, &l, -1, 3), 1);
  // A first point between the others, with the profile on both sides of it.
  const std::int32_t bad = OpenLine({{0, 0, 1}, {-2, 0, 0}, {-2, 0, 3}, {2, 0, 3}, {2, 0, 0}});
  const ModelPoint& bf = object(bad).points[0];
  const ModelPoint& bl = object(bad).points[4];
  EXPECT_EQ(CheckBoundarySource(&object(bad), 0, &bf, &bl, 1, 3), 0);
  EXPECT_EQ(CheckBoundarySource(&object(bad), 0, &bf, &bl, -1, 3), 0);
  // Trajectories: three points never cross; a bow tie does.
  const std::int32_t three = OpenLine({{0, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  // In a triangle any two sides share a corner, so they have no other place to cross.
  EXPECT_EQ(CheckTrajectoryCrossing(&object(three), 0, 2, 1, 1), 1);
  // The first segment and the third meet at (5, 5).
  const std::int32_t bow = OpenLine({{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}});
  EXPECT_EQ(CheckTrajectoryCrossing(&object(bow), 0, 3, 1, 0), 0);
}

TEST_F(SweepTest, BoundaryAlongAnOpenCornerEndsOnTheChord) {
  gSweepOptions.sweepType = 3;
  const std::int32_t profile = OpenLine({{30, 30, 0}, {32, 30, 0}, {32, 30, 3}});
  const std::int32_t path = OpenLine({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  Prepick(kPickObject, profile, -1);
  const std::int32_t made = SweepOnto(path);
  ASSERT_GE(made, 0) << ::testing::PrintToString(Errors());
  const ObjectRecord& o = object(made);
  const std::int32_t n = 3, P = 3;
  ASSERT_EQ(o.lastPoint + 1, n * P);
  for (int i = 0; i < n; ++i) {
    // The chord joins the path's ends (0, 0) and (10, 10), so a point lies over it when its x and
    // y are equal.
    EXPECT_NEAR(o.points[i].x - o.points[i].y, 0, 1e-9) << "row 0 on the chord";
    EXPECT_NEAR(o.points[(P - 1) * n + i].x - o.points[(P - 1) * n + i].y, 0, 1e-9) << "last row on the chord";
  }
  // The profile's 2 segments along the path's 2 make 4 side faces. The other 3 are the end face on
  // the chord and the two faces closing the tracks of the profile's first and last points.
  EXPECT_EQ(o.lastFace + 1, (n - 1) * (P - 1) + 3);
  EXPECT_TRUE(AllMated(o));
  EXPECT_GT(Volume(o), 0);
  bool endFace = false;
  for (std::int32_t face = 0; face <= o.lastFace; ++face) {
    std::vector<std::int32_t> pts;
    ForEachOutlineSegment(o, o.faces[face].firstOutline, [&](std::int32_t s) {
      pts.push_back(o.segments[s].startPoint);
      return true;
    });
    // The end face takes the first and last rows whole, 2 * 3 points. It is recognised by that
    // size and by holding the first point of each of the two rows, points 0 and 6.
    if (pts.size() == 2u * n && std::count(pts.begin(), pts.end(), 0) && std::count(pts.begin(), pts.end(), (P - 1) * n))
      endFace = true;
  }
  EXPECT_TRUE(endFace);
}

// Declined once, the profile question is not asked again: the second source is kept.
TEST_F(SweepTest, BoundaryCrossingQuestionIsAskedOncePerOperation) {
  gSweepOptions.sweepType = 3;
  // Both profiles have the shape that CheckBoundarySource refuses in BoundaryProfileChecks, with
  // the first point at a height between the others and the line on both sides of it.
  const std::int32_t a = OpenLine({{30, 30, 1}, {28, 30, 0}, {28, 30, 3}, {32, 30, 3}, {32, 30, 0}});
  const std::int32_t b = OpenLine({{40, 30, 1}, {38, 30, 0}, {38, 30, 3}, {42, 30, 3}, {42, 30, 0}});
  const std::int32_t path = OpenLine({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  Prepick(kPickObject, a, -1);
  Prepick(kPickObject, b, -1);
  const std::int32_t before = LiveObjects();
  EXPECT_GE(SweepOnto(path), 0);
  // One new object shows that one source was dropped and the other swept. Dropping both would add
  // none and dropping neither would add two.
  EXPECT_EQ(LiveObjects(), before + 1);
}

// Each line of the count table against what the builders make.
TEST_F(SweepTest, ResultCountsMatchTheFacesMade) {
  struct Case {
    std::uint8_t type;
    bool sourceClosed;
    std::uint8_t surface;
    bool pathClosed;
  };
  const Case cases[] = {{0, true, 0, true},  {0, true, 0, false},  {0, false, 0, true}, {0, false, 0, false},
                        {0, false, 1, true}, {0, false, 1, false}, {3, false, 0, true}, {3, false, 0, false}};
  for (const Case& c : cases) {
    gSweepOptions.sweepType = c.type;
    gSweepOptions.openSourceSurface = c.surface;
    const std::int32_t source =
        c.sourceClosed ? SquareSource(4) : OpenLine({{30, 30, 0}, {32, 30, 0}, {32, 30, 3}});
    const std::int32_t path = c.pathClosed ? ClosedLine({{0, 0, 0}, {0, 20, 0}, {20, 20, 0}, {20, 0, 0}})
                                           : OpenLine({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    Prepick(kPickObject, source, -1);
    const std::int32_t made = SweepOnto(path);
    ASSERT_GE(made, 0) << int(c.type) << c.sourceClosed << int(c.surface) << c.pathClosed
                       << ::testing::PrintToString(Errors());
    const ObjectRecord& o = object(made);
    const std::int32_t n = c.sourceClosed ? 4 : 3, P = c.pathClosed ? 4 : 3;
    std::int32_t faces = 0, outlines = 0, segments = 0, points = 0;
    // The sweep type and the surface option are not passed, though the counts depend on them. They
    // come from gSweepOptions, so the values set for the sweep must still be in place here.
    ASSERT_EQ(SweepResultCounts(c.pathClosed, P, c.sourceClosed, n, 1, &faces, &outlines, &segments, &points), 1);
    EXPECT_EQ(o.lastFace + 1, faces);
    EXPECT_EQ(o.lastOutline + 1, outlines);
    // The open Boundary Sweep's line reserves two segment records more than its end face takes.
    EXPECT_EQ(o.lastSegment + 1, c.type == 3 && !c.pathClosed ? segments - 2 : segments);
    EXPECT_EQ(o.lastPoint + 1, points);
    if (!c.sourceClosed && !c.surface) {
      EXPECT_TRUE(AllMated(o)) << "a two-sided sheet";
    }
  }
  gSweepOptions.sweepType = 0;
  gSweepOptions.openSourceSurface = 0;
  std::int32_t faces = 0, outlines = 0, segments = 0, points = 0;
  // 70000 rows of 40000 points are 2,800,000,000 points, more than a 32-bit signed index can hold
  // (2,147,483,647). The count then fails with 0 and raises an internal limit alert instead of
  // wrapping round.
  EXPECT_EQ(SweepResultCounts(1, 70000, 1, 40000, 1, &faces, &outlines, &segments, &points), 0);
  ASSERT_FALSE(MemoryAlerts().empty());
  EXPECT_TRUE(MemoryAlerts().back().internalLimit);
}

TEST_F(SweepTest, OpenSourceWithoutSurfaceHasEverySideTwice) {
  const std::int32_t source = OpenLine({{30, 30, 0}, {32, 30, 0}, {32, 30, 3}});
  const std::int32_t path = OpenLine({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  Prepick(kPickObject, source, -1);
  const std::int32_t made = SweepOnto(path);
  ASSERT_GE(made, 0);
  const ObjectRecord& o = object(made);
  std::vector<std::vector<std::int32_t>> quads;
  for (std::int32_t face = 0; face <= o.lastFace; ++face) {
    std::vector<std::int32_t> pts;
    ForEachOutlineSegment(o, o.faces[face].firstOutline, [&](std::int32_t s) {
      pts.push_back(o.segments[s].startPoint);
      return true;
    });
    quads.push_back(pts);
  }
  // Two profile segments along two path segments give 4 quads, and each is there once for either
  // side.
  ASSERT_EQ(quads.size(), 8u);
  for (const auto& q : quads) {
    // A twin has the same corners in the opposite order but may start at any of them, so all four
    // rotations of the reversed list are tried. For {0, 1, 4, 3} the reverse is {3, 4, 1, 0}, and
    // the rotation by 3 gives {0, 3, 4, 1}.
    std::vector<std::int32_t> r(q.rbegin(), q.rend());
    bool twin = false;
    for (const auto& other : quads)
      for (std::size_t k = 0; k < 4 && !twin; ++k) {
        std::vector<std::int32_t> rotated(r.begin() + k, r.end());
        rotated.insert(rotated.end(), r.begin(), r.begin() + k);
        twin = rotated == other;
      }
    EXPECT_TRUE(twin);
  }
}

TEST_F(SweepTest, FourPrepickedSourcesGiveFourObjectsInPickOrder) {
  std::vector<std::int32_t> sources;
  for (int i = 1; i <= 4; ++i) sources.push_back(SquareSource(i, 30 + 10 * i));
  const std::int32_t path = OpenLine({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  // The sources are picked in the reverse of the order they were built, widths 4 down to 1, so the
  // result tells pick order from object order.
  for (int i = 3; i >= 0; --i) Prepick(kPickObject, sources[i], -1);
  const std::int32_t before = lastObject();
  const std::int32_t made = SweepOnto(path);
  ASSERT_GE(made, 0);
  std::vector<double> widths;
  // Slots freed by working copies can lie among the new ones, so only slots in use are read.
  for (std::int32_t k = before + 1; k <= lastObject(); ++k)
    if (ObjectSlotInUse(&object(k))) {
      double w = 0, h = 0;
      RowExtent(object(k), 0, 4, &w, &h);
      widths.push_back(w);
    }
  EXPECT_EQ(widths, (std::vector<double>{4, 3, 2, 1}));
}

TEST_F(SweepTest, TwoSourceWithThreeSourcesIgnoresTheThird) {
  gSweepOptions.sweepType = 1;
  const std::int32_t a = SquareSource(4), b = SquareSource(2, 40), c = SquareSource(3, 50);
  const std::int32_t path = OpenLine({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  Prepick(kPickObject, a, -1);
  Prepick(kPickObject, b, -1);
  Prepick(kPickObject, c, -1);
  const std::int32_t before = LiveObjects();
  ASSERT_GE(SweepOnto(path), 0) << ::testing::PrintToString(Errors());
  // The third source neither gets an object of its own nor changes the number made from the first
  // two.
  EXPECT_EQ(LiveObjects(), before + 1);
}

TEST_F(SweepTest, SingleSegmentObjectIsASegmentPath) {
  const std::int32_t source = SquareSource(4);
  const std::int32_t path = OpenLine({{0, 0, 0}, {10, 0, 0}});
  Prepick(kPickObject, source, -1);
  const std::int32_t made = SweepOnto(path);
  ASSERT_GE(made, 0) << ::testing::PrintToString(Errors());
  // Four sides and two end caps. The volume below is the section of 16 times the length of 10.
  EXPECT_EQ(object(made).lastFace + 1, 6);
  EXPECT_TRUE(AllMated(object(made)));
  EXPECT_NEAR(std::fabs(Volume(object(made))), 160, 1e-6);
}

TEST_F(SweepTest, OperandMessages) {
  // A spike A, B, A leaves two coincident points.
  const std::int32_t source = SquareSource(4);
  const std::int32_t spike = OpenLine({{0, 0, 0}, {10, 0, 0}, {0, 0, 0}});
  Prepick(kPickObject, source, -1);
  EXPECT_EQ(SweepOnto(spike), -1);
  EXPECT_EQ(Errors(), (std::vector<int>{133033}));
  // Only the source and the path remain, so the refused sweep left none of its operand copies
  // behind.
  EXPECT_EQ(LiveObjects(), 2);
  // Entry 58 carries the text "O.57".
  unsigned char text[256];
  GetIndString(text, 133, 58);
  // The text is a Pascal string: byte 0 holds the length and the characters start at byte 1, with
  // no closing zero to rely on.
  const std::string s(reinterpret_cast<const char*>(text + 1), text[0]);
  EXPECT_NE(s.find("O.57:  One of the source shapes"), std::string::npos);
}

TEST_F(SweepTest, PlaneClassesAndFramePoints) {
  const std::int32_t xz = BuildObject({{1, 5, 2}, {1, 5, 6}, {4, 5, 6}}, {{0, 1, 2}});
  Plane plane{};
  OutlinePlane(&object(xz), 0, &plane);
  ModelPoint frame[3];
  // All points have y = 5, so the plane stands across the y axis, which is class 3. The class for
  // an oblique plane, checked below, is 4.
  EXPECT_EQ(ClassifyPlaneAxis(&object(xz), &plane, frame), 3);
  EXPECT_TRUE(Near(frame[1], {0, 5, 0}));
  // Oblique: the first point off the line of the first two, not simply the third.
  const std::int32_t oblique = BuildObject({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 1, 3}}, {{0, 1, 2, 3}});
  OutlinePlane(&object(oblique), 0, &plane);
  EXPECT_EQ(ClassifyPlaneAxis(&object(oblique), &plane, frame), 4);
  // (0, 0, 0), (1, 1, 1) and (2, 2, 2) are on one line and fix no plane, so the fourth point is
  // taken for the frame.
  EXPECT_TRUE(Near(frame[2], {0, 1, 3}));
  // Too few points once the collinear ones go.
  const std::int32_t straight = OpenLine({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  // The buffer must be filled with 255, one entry per segment, before each call of
  // MarkSignificantPoints. The second call gets a new fill and first set back to 0, so nothing of
  // the first line carries over.
  ASSERT_EQ(FillScratchBuffer(object(straight).lastSegment + 1, 255), 0);
  std::int32_t first = 0;
  EXPECT_EQ(MarkSignificantPoints(&object(straight), &first, 0), 1) << "two ends are enough";
  const std::int32_t flat = ClosedLine({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
  ASSERT_EQ(FillScratchBuffer(object(flat).lastSegment + 1, 255), 0);
  first = 0;
  // Without the collinear points only the two ends are left. That is enough for an open line but
  // not for a closed outline, which the last argument selects.
  EXPECT_EQ(MarkSignificantPoints(&object(flat), &first, 1), 0);
}

// With Delete, a source and the path on one object: the object goes once, no copy stays.
TEST_F(SweepTest, DeleteStatusOnASharedObjectDeletesOnce) {
  gOperandStatusOption = 2;
  // Outline 0 is the small square used as source and outline 1 the large one used as path, both on
  // the same object.
  const std::int32_t shared = BuildObject(
      {{30, 30, 0}, {30, 34, 0}, {34, 34, 0}, {34, 30, 0}, {0, 0, 0}, {0, 20, 0}, {20, 20, 0}, {20, 0, 0}},
      {{0, 1, 2, 3}, {4, 5, 6, 7}});
  Prepick(kPickFace, shared, 0);
  const std::int32_t before = lastObject();
  // At pick level 3 the click takes a face, so the path can be face 1 of an object whose face 0 is
  // already picked.
  gCurrentPickLevel = 3;
  const Point at = FacePixel(shared, 1);
  const std::int32_t made = SweepAlongPath(kSlot, at.h, at.v);
  ASSERT_GE(made, 0) << ::testing::PrintToString(Errors());
  EXPECT_FALSE(ObjectSlotInUse(&object(shared)));
  std::int32_t live = 0;
  for (std::int32_t k = before + 1; k <= lastObject(); ++k) live += ObjectSlotInUse(&object(k));
  EXPECT_EQ(live, 1);
  // The count over all slots is also 1, so the swept object is the only one left and the shared
  // operand is gone.
  EXPECT_EQ(LiveObjects(), 1);
}

}  // namespace

namespace {

// The source pane's drags, on a pane of 100 pixels showing -50 .. 50.
class SweepDragTest : public SweepTest {
 protected:
  void SetUp() override {
    SweepTest::SetUp();
    // 100 pixels show 100 units, so one pixel is one unit and the snap distances in pixels can be
    // read straight from the coordinates.
    gPreviewPaneRects[0] = Rect{0, 0, 100, 100};
    gPreviewViewRects[0][0] = -50, gPreviewViewRects[0][1] = -50;
    gPreviewViewRects[0][2] = 50, gPreviewViewRects[0][3] = 50;
    SelectPreviewPane(0);
    // The first four points belong to the first source and the last four to the second. The
    // centroid set below, 25 in x and y, is the middle of the first square.
    gSweepPreview.points = {{20, 20, 0}, {20, 30, 1}, {30, 30, 1}, {30, 20, 1},
                            {-20, -20, 0}, {-20, -30, 1}, {-30, -30, 1}, {-30, -20, 1}};
    gSweepPreview.centroids[0][0] = gSweepPreview.centroids[0][1] = 25;
    gSweepState.sourcePoints = 4;
    gSweepState.sourceClosed = 1;
    gSweepState.secondSource = -1;
    gSweepPreview.selectedSource = 0;
    // This comes last because the range it selects depends on the point count, the second source
    // and the selected source set above.
    SelectSweepEditRange(0);
  }
  // SetUp fills only some fields of the preview record, so the whole record is cleared here and
  // later tests do not inherit these points. The Option key override is released first.
  void TearDown() override {
    option_.reset();
    gSweepPreview = SweepPreviewStateRecord{};
    gSweepState.secondSource = -1;
    SweepTest::TearDown();
  }
  // The test's Option key, while it holds one.
  std::optional<ScopedPreviewOptionKey> option_;
};

TEST_F(SweepDragTest, ShiftMovesAlongOneAxisAndPointsSnapToTheCentre) {
  // The transform is two rows of three: x' = t[0] x + t[1] y + t[2], and the same for y' with t[3]
  // to t[5]. The first argument of SweepDragTransform chooses the drag: 0 moves, 1 rotates, 2
  // scales.
  double t[6];
  SweepDragTransform(0, 0, 0, 30, 10, true, true, t);
  // The drag is longer in x than in y, 30 against 10, so Shift keeps the x part and drops the y
  // part.
  EXPECT_DOUBLE_EQ(t[2], 30);
  EXPECT_DOUBLE_EQ(t[5], 0);
  // The corner (20, 20) moved to (2, 1): within 4 pixels of the centre, it lands on it.
  SweepDragTransform(0, 0, 0, -18, -19, false, false, t);
  // The snap adds the remaining (-2, -1) to the drag, so the whole source moves by (-20, -20) and
  // keeps its shape.
  EXPECT_DOUBLE_EQ(t[2], -20);
  EXPECT_DOUBLE_EQ(t[5], -20);
  // Ctrl+Alt turns the snap off; 6 pixels away there is none either.
  SweepDragTransform(0, 0, 0, -18, -19, false, true, t);
  EXPECT_DOUBLE_EQ(t[2], -18);
  SweepDragTransform(0, 0, 0, -14, -14, false, false, t);
  EXPECT_DOUBLE_EQ(t[2], -14);
}

TEST_F(SweepDragTest, ShiftRotationTurnsInFifteenDegreeSteps) {
  double t[6];
  // The nearest steps are 15 for 11 and for 22, and 45 for 40.
  for (double degrees : {11.0, 22.0, 40.0}) {
    SweepDragTransform(1, 10, 0, 10 * std::cos(degrees * kSweepDeg), 10 * std::sin(degrees * kSweepDeg), true, false,
                       t);
    const double turned = std::atan2(-t[1], t[0]) / kSweepDeg;  // x' = x cos - ..., the turn of (1, 0)
    // The small addition lifts an angle that rounding left just under a multiple of 15. Without it
    // the remainder would come out near 15 instead of near 0.
    EXPECT_NEAR(std::fabs(std::fmod(std::fabs(turned) + 1e-9, 15.0)), 0, 1e-6) << degrees;
    EXPECT_NEAR(std::fabs(turned), 15 * std::floor(degrees / 15 + 0.5), 1e-6) << degrees;
  }
  // A scale dragged onto the origin keeps the size.
  SweepDragTransform(2, 10, 0, 0, 0, false, false, t);
  EXPECT_DOUBLE_EQ(t[0], 1);
}

TEST_F(SweepDragTest, OptionDragTakesBothSources) {
  gSweepState.secondSource = 0;
  option_.emplace([] { return true; });
  SelectSweepEditRange(1);
  EXPECT_EQ(gSweepPreview.editFirst, 0);
  EXPECT_EQ(gSweepPreview.editLast, 7);
  // Each source has one bit in the mask, 1 for the first and 2 for the second, so 3 means both and
  // the range covers points 0 to 7.
  EXPECT_EQ(gSweepPreview.editMask, 3);
  // emplace destroys the override held so far before it makes the new one, so the two never
  // overlap.
  option_.emplace([] { return false; });
  gSweepPreview.selectedSource = 1;
  SelectSweepEditRange(1);
  // Without the Option key only the selected source is edited, here the second, whose points start
  // after the first source's four.
  EXPECT_EQ(gSweepPreview.editFirst, 4);
  EXPECT_EQ(gSweepPreview.editMask, 2);
}

}  // namespace
