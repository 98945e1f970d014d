// Face meshing and the Mesh tool, the deformation of objects, point disturbance,
// profiles and the Move Mesh routines.
#include "model/lines2d.h"
#include "model/matelinks.h"
#include "model/optblocks.h"
#include "model/projection.h"
#include "solids/facemesh.h"
#include "tests/tools/tools_fixture.h"
#include "toolbox/pictures.h"
#include "toolbox/resources.h"
#include "tools/edit/deformtool.h"
#include "tools/edit/disturb.h"
#include "tools/edit/meshtool.h"
#include "tools/generate/meshdeform.h"
#include "tools/generate/meshmove.h"
#include "tools/generate/profiles.h"
#include "tools/options/deformoptions.h"
#include "views/planes.h"

namespace {

// Runs the meshing, deformation, disturbance, profile and mesh moving code on small shapes whose
// results can be worked out by hand. The fixtures build on each other, MeshingTest, DeformTest,
// then ProfileTest, and each SetUp first runs the one below and then sets its own global options.
// Some tests call the geometry routine directly, others go through the whole tool with prepicked
// entries and queued mouse input or alert answers. Besides the geometry they check the mates
// between faces, the pick list, the undo journal and the recorded errors.
class MeshingTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    for (int i = 0; i < 3; ++i) gMeshDimensions[i] = 96, gMeshAxes[i] = 1;
    gMeshAlignment = 0;
    gMeshTriangulate = 0;
    gMeshDirection = 0;
  }
  // Removed faces keep their slot with a negative firstOutline, so lastFace + 1 can be more than
  // the number of faces that exist.
  static std::int32_t LiveFaces(const ObjectRecord& o) {
    std::int32_t n = 0;
    for (std::int32_t f = 0; f <= o.lastFace; ++f)
      if (o.faces[f].firstOutline >= 0) ++n;
    return n;
  }
  // The area of a face (outer minus holes) projected on the xy plane.
  static double FaceAreaXY(const ObjectRecord& o, std::int32_t f) {
    double total = 0;
    std::int32_t k = o.faces[f].firstOutline;
    // Outlines of a face form a ring, or end in -1. The limit of 100 turns stops the walk if the
    // links never come back to the first.
    for (int n = 0; n < 100 && k >= 0; ++n) {
      const std::vector<ModelPoint> p = OutlinePoints(o, k);
      double a = 0;
      // Signed shoelace sum: a counterclockwise outline counts positive and a clockwise one
      // negative. Holes that turn against the outer outline are thus subtracted by plain addition.
      for (std::size_t i = 0; i < p.size(); ++i) a += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
      total += a / 2;
      k = o.outlines[k].next;
      if (k == o.faces[f].firstOutline) break;
    }
    return total;
  }
  static std::int32_t Square(double size) {
    return BuildObject({{0, 0, 0}, {size, 0, 0}, {size, size, 0}, {0, size, 0}}, {{0, 1, 2, 3}});
  }
  // With whole at 0 the given face is cut, with 1 the entire object. Afterwards count holds the
  // dividing lines inside the extent and step the spacing used, which may differ from the option.
  // Meshing can add points and faces, so the tests fetch the object again after the call.
  static std::int16_t MeshFace(std::int32_t index, std::int16_t whole, std::int32_t face, std::int32_t count[3],
                               double step[3]) {
    double lo[3], hi[3];
    return MeshObjectFaces(kSlot, index, &object(index), 1, whole, face, lo, hi, count, step, 1);
  }
};

TEST_F(MeshingTest, GridCountsByAlignment) {
  struct GridCase {
    double extent, step;
    std::uint8_t alignment;
    std::int32_t lines;
    double stepAfter;
  };
  // The counts are lines inside the extent, one fewer than the strips: 300 at 96 makes four
  // strips, the last 12 wide, and three lines. Fit Increment divides 10 by 3, goes up to 4 strips
  // and makes the step 10 / 4 = 2.5.
  const GridCase cases[] = {
      {288, 96, 0, 2, 96},  // exactly three steps: no line on the far side
      {300, 96, 0, 3, 96},  {50, 96, 0, 0, 96},    {10, 3, 3, 3, 2.5},  // Fit Increment: strips of 2.5
      {288, 96, 1, 2, 96},
  };
  for (const GridCase& c : cases) {
    const double lo[3] = {0, 0, 0}, hi[3] = {c.extent, c.extent, 0};
    // The call writes the adjusted step back, so each case starts with a new array.
    double step[3] = {c.step, c.step, c.step};
    std::int32_t count[3];
    const std::uint8_t on[3] = {1, 1, 0};
    ASSERT_EQ(MeshGridCounts(lo, hi, c.alignment, on, step, count), 1) << c.extent;
    EXPECT_EQ(count[0], c.lines) << c.extent << " " << int(c.alignment);
    EXPECT_DOUBLE_EQ(step[0], c.stepAfter);
    EXPECT_EQ(count[2], 0);
  }
  // Too fine a grid, or no step, fails before anything is cut.
  const double lo[3] = {0, 0, 0}, hi[3] = {1000, 1000, 0};
  const std::uint8_t on[3] = {1, 1, 0};
  std::int32_t count[3];
  // A step of 0.001 over 1000 means about a million lines each way, and 1e-10 gives 1e13, more
  // than a 32-bit count holds. Zero and negative steps would give no usable count at all.
  for (double s : {0.001, 1e-10, 0.0, -5.0}) {
    double step[3] = {s, s, s};
    EXPECT_EQ(MeshGridCounts(lo, hi, 0, on, step, count), 0) << s;
  }
}

TEST_F(MeshingTest, BoxTopFaceIntoNineQuadsStaysClosed) {
  const std::int32_t box = BuildBox(288);
  // The mates must be complete beforehand, or the same check after the cut would say nothing about
  // the cut.
  ASSERT_TRUE(AllMated(object(box)));
  std::int32_t count[3];
  double step[3];
  ASSERT_EQ(MeshFace(box, 0, 1, count, step), 1);
  EXPECT_EQ(count[0], 2);
  EXPECT_EQ(count[1], 2);
  const ObjectRecord& o = object(box);
  // One of six faces becomes nine, a gain of eight.
  EXPECT_EQ(LiveFaces(o), 6 + 8);
  EXPECT_TRUE(AllMated(o));
  // Every piece of the top is a 96 square; the side faces gained the edge vertices.
  std::int32_t quads = 0;
  for (std::int32_t f = 0; f <= o.lastFace; ++f) {
    const std::vector<ModelPoint> p = OutlinePoints(o, o.faces[f].firstOutline);
    // The side faces have points at z = 0 as well, so requiring 288 at each point selects the
    // pieces of the top.
    if (std::all_of(p.begin(), p.end(), [](const ModelPoint& q) { return q.z == 288; })) {
      EXPECT_NEAR(std::fabs(FaceAreaXY(o, f)), 96 * 96, 1e-6);
      ++quads;
    }
  }
  EXPECT_EQ(quads, 9);
  EXPECT_EQ(o.lastPoint + 1, 8 + 12);  // 4 inner grid points, 8 on the edges
}

TEST_F(MeshingTest, FitIncrementStripsAndWholeObject) {
  gMeshAlignment = 3;
  gMeshDimensions[0] = 3;
  gMeshAxes[1] = gMeshAxes[2] = 0;
  const std::int32_t square = Square(10);
  std::int32_t count[3];
  double step[3];
  ASSERT_EQ(MeshFace(square, 0, 0, count, step), 1);
  EXPECT_EQ(count[0], 3);
  EXPECT_DOUBLE_EQ(step[0], 2.5);
  // The three lines at 2.5, 5 and 7.5 cut the square into four strips of 2.5 by 10, hence the area
  // of 25 each.
  EXPECT_EQ(LiveFaces(object(square)), 4);
  for (std::int32_t f = 0; f <= object(square).lastFace; ++f)
    EXPECT_NEAR(std::fabs(FaceAreaXY(object(square), f)), 25, 1e-9);
  // A whole box: the faces across x are cut, the two faces facing x are not.
  gMeshAlignment = 0;
  gMeshDimensions[0] = 5;
  const std::int32_t box = BuildBox(10);
  ASSERT_EQ(MeshFace(box, 1, 0, count, step), 1);
  // One line at x = 5 halves the four faces that extend along x and leaves the two at x = 0 and x
  // = 10 whole, which gives ten faces.
  EXPECT_EQ(LiveFaces(object(box)), 2 + 4 * 2);
  EXPECT_TRUE(AllMated(object(box)));
}

// Above the corner the line at x = 10 runs along the edge of the shape and must not cut there.
// Below it the line parts off the 10 by 10 square on the right and leaves 10 by 20 on the left.
TEST_F(MeshingTest, LShapeChordOnlyInside) {
  // The inner corner at (10, 10); the x line at 10 crosses only the lower arm.
  gMeshDimensions[0] = gMeshDimensions[1] = 10;
  gMeshAxes[1] = 0;
  const std::int32_t l =
      BuildObject({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10, 10, 0}, {10, 20, 0}, {0, 20, 0}}, {{0, 1, 2, 3, 4, 5}});
  std::int32_t count[3];
  double step[3];
  ASSERT_EQ(MeshFace(l, 0, 0, count, step), 1);
  EXPECT_EQ(count[0], 1);
  const ObjectRecord& o = object(l);
  ASSERT_EQ(LiveFaces(o), 2);
  std::vector<double> areas;
  for (std::int32_t f = 0; f <= o.lastFace; ++f) areas.push_back(std::fabs(FaceAreaXY(o, f)));
  // Which of the pieces keeps the old face number does not matter here, so the areas are sorted
  // before they are compared.
  std::sort(areas.begin(), areas.end());
  EXPECT_NEAR(areas[0], 100, 1e-9);
  EXPECT_NEAR(areas[1], 200, 1e-9);
  EXPECT_EQ(o.lastPoint, 6);  // only (10, 0) was added
}

TEST_F(MeshingTest, HoleInsideOneCellTriangulatesAndEnds) {
  gMeshDimensions[0] = gMeshDimensions[1] = 10;
  gMeshTriangulate = 1;
  const std::int32_t face = BuildObject({{0, 0, 0}, {30, 0, 0}, {30, 30, 0}, {0, 30, 0}, {12, 12, 0}, {12, 18, 0},
                                         {18, 18, 0}, {18, 12, 0}},
                                        {{0, 1, 2, 3}});
  ObjectRecord& o = object(face);
  // The hole turns clockwise against the counterclockwise square. Its extent of 12 to 18 lies
  // between the lines at 10 and 20, so no grid line touches it.
  const std::int32_t hole[4] = {4, 5, 6, 7};
  ASSERT_EQ(AddOutline(&o, 4, hole, 0), 1);
  const std::int32_t k = o.lastOutline, first = o.faces[0].firstOutline;
  // Two outlines form a ring in which each is both the next and the previous of the other.
  o.outlines[first].next = o.outlines[first].previous = k;
  o.outlines[k].next = o.outlines[k].previous = first;
  std::int32_t count[3];
  double step[3];
  ASSERT_EQ(MeshFace(face, 0, 0, count, step), 1);
  const ObjectRecord& r = object(face);
  double total = 0;
  for (std::int32_t f = 0; f <= r.lastFace; ++f) {
    if (r.faces[f].firstOutline < 0) continue;
    EXPECT_EQ(FaceSegmentCount(&r, f), 3);
    total += std::fabs(FaceAreaXY(r, f));
  }
  // The triangles have to cover the square without the hole, 30 * 30 - 6 * 6 = 864. A hole that
  // was dropped or filled would show as 900.
  EXPECT_NEAR(total, 900 - 36, 1e-6);
}

// A rectangle of 3 x 3 cells or more is laid out as its grid: new points column by
// column from the grid minimum (the face's corners not repeated), the face kept as the
// cell at the minimum, every quad turning as the face did.
TEST_F(MeshingTest, RectangleLaidOutAsItsGrid) {
  const std::int32_t square = Square(300);  // 4 x 4 cells of 96, the last row and column 12 wide
  std::int32_t count[3];
  double step[3];
  ASSERT_EQ(MeshFace(square, 0, 0, count, step), 1);
  const ObjectRecord& o = object(square);
  EXPECT_EQ(LiveFaces(o), 16);
  ASSERT_EQ(o.lastPoint + 1, 25);
  const double at[] = {0, 96, 192, 288, 300};
  // The four corners of the square keep indices 0 to 3, so the first new point is 4. The other 21
  // of the 25 grid points follow, x by x and within that y by y.
  std::int32_t p = 4;
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j) {
      if ((i == 0 || i == 4) && (j == 0 || j == 4)) continue;
      EXPECT_EQ(o.points[p].x, at[i]) << p;
      EXPECT_EQ(o.points[p].y, at[j]) << p;
      ++p;
    }
  std::vector<ModelPoint> cell = OutlinePoints(o, o.faces[0].firstOutline);
  ASSERT_EQ(cell.size(), 4u);
  for (const ModelPoint& q : cell) EXPECT_TRUE((q.x == 0 || q.x == 96) && (q.y == 0 || q.y == 96));
  // The sign is checked here and not the size: the square was drawn counterclockwise, so a cell
  // with a negative area would face the other way.
  for (std::int32_t f = 0; f <= o.lastFace; ++f) EXPECT_GT(FaceAreaXY(o, f), 0) << f;

  // The fast path takes rectangles of at least 3 x 3 cells whose corner is the grid minimum.
  struct Case {
    const char* what;
    std::vector<ModelPoint> points;
    std::uint8_t alignment;
    std::int16_t expected;
  };
  // The 3 x 3 rectangle is listed clockwise and is still accepted, so the direction does not
  // matter. The next has 192 / 96 = 2 cells in x, too few, and the last has a slanting side from
  // (400, 0) to (450, 400).
  const Case cases[] = {
      {"3 x 3", {{0, 0, 0}, {0, 288, 0}, {288, 288, 0}, {288, 0, 0}}, 0, 1},
      {"2 x 5", {{0, 0, 0}, {192, 0, 0}, {192, 480, 0}, {0, 480, 0}}, 0, 0},
      {"centred: the grid starts outside", {{0, 0, 0}, {300, 0, 0}, {300, 300, 0}, {0, 300, 0}}, 1, 0},
      {"not along x and y", {{0, 0, 0}, {400, 0, 0}, {450, 400, 0}, {0, 400, 0}}, 0, 0},
  };
  for (const Case& c : cases) {
    gMeshAlignment = c.alignment;
    const std::int32_t index = BuildObject(c.points, {{0, 1, 2, 3}});
    double lo[3], hi[3], grid[3] = {96, 96, 96};
    MeshExtentsOfFace(&object(index), 0, lo, hi, c.alignment, grid);
    EXPECT_EQ(MeshRectangleFace(&object(index), 0, lo, hi, grid), c.expected) << c.what;
  }
}

// A grid split where a point already lies takes that point: two faces that share their
// edge's points without mates get one crossing point there, not two.
TEST_F(MeshingTest, SplitsReuseAPointAlreadyThere) {
  gMeshDimensions[0] = gMeshDimensions[1] = 5;
  gMeshAxes[2] = 0;
  const std::int32_t pair =
      BuildObject({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {20, 0, 0}, {20, 10, 0}}, {{0, 1, 2, 3}, {1, 4, 5, 2}});
  // Without mates the two faces no longer know that they share an edge, so a point added for one
  // can reach the other just by its position.
  for (std::int32_t s = 0; s <= object(pair).lastSegment; ++s) object(pair).segments[s].mate = -1;
  std::int32_t count[3];
  double step[3];
  ASSERT_EQ(MeshFace(pair, 1, 0, count, step), 1);
  const ObjectRecord& o = object(pair);
  EXPECT_EQ(LiveFaces(o), 8);
  // Lines at 5 and 15 in x and 5 in y give five x values times three y values. A second point on
  // the shared edge at (10, 5) would make 16.
  EXPECT_EQ(o.lastPoint + 1, 15);  // a 5 x 3 grid of points
  for (std::int32_t a = 0; a <= o.lastPoint; ++a)
    for (std::int32_t b = a + 1; b <= o.lastPoint; ++b)
      EXPECT_FALSE(o.points[a].x == o.points[b].x && o.points[a].y == o.points[b].y) << a << " " << b;
}

TEST_F(MeshingTest, ToolMeshesPickedFaceAndUndoesInOne) {
  const std::int32_t box = BuildBox(288);
  // A step already in the journal gives the undo something to return to: after one undo the newest
  // step must be this one again, which shows that the tool wrote a single step.
  RecordUndoStep(kSlot, kStepCreated, box);
  const std::int32_t newestBefore = *window().journalNewest;
  Prepick(kPickFace, box, 1);
  EXPECT_EQ(DoMeshTool(kSlot, 0, 0), 1);
  EXPECT_EQ(LiveFaces(object(box)), 14);
  // The tool cuts only the picked top face, yet the sides must take in the new edge points to stay
  // mated with it.
  EXPECT_TRUE(AllMated(object(box)));
  EXPECT_EQ(picks()->last, -1);
  UndoLastStep(kSlot, window().journal, window().journalEnd, window().journalNewest, 0);
  EXPECT_EQ(LiveFaces(object(box)), 6);
  EXPECT_EQ(*window().journalNewest, newestBefore);
}

TEST_F(MeshingTest, FailedMeshLeavesModelAndPreviousStep) {
  const std::int32_t square = Square(1000);
  RecordUndoStep(kSlot, kStepCreated, square);
  const std::int32_t newestBefore = *window().journalNewest;
  gUndoStepCount = 0;
  // The step is too fine for the grid, so the tool fails before it cuts anything. The square must
  // be unchanged, no step counted, and the newest journal step still the one from before.
  for (int i = 0; i < 3; ++i) gMeshDimensions[i] = 0.001;
  Prepick(kPickFace, square, 0);
  EXPECT_EQ(DoMeshTool(kSlot, 0, 0), 0);
  EXPECT_EQ(Errors(), std::vector<int>{139019});
  EXPECT_EQ(object(square).lastFace, 0);
  EXPECT_EQ(object(square).lastPoint, 3);
  EXPECT_EQ(*window().journalNewest, newestBefore);
  EXPECT_EQ(gUndoStepCount, 0);
}

// Two faces of one box picked separately are refused with 139041 and the pick list is emptied, so
// the second attempt starts clean. An open line has no face to cut and gives 139018.
TEST_F(MeshingTest, ToolRefusesTwoEntriesOfOneObjectAndOpenLines) {
  const std::int32_t box = BuildBox(288);
  Prepick(kPickFace, box, 0);
  Prepick(kPickFace, box, 1);
  EXPECT_EQ(DoMeshTool(kSlot, 0, 0), 0);
  EXPECT_EQ(picks()->last, -1);
  const std::int32_t line = DrawShape({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}}, false);
  Prepick(kPickObject, line, -1);
  EXPECT_EQ(DoMeshTool(kSlot, 0, 0), 0);
  EXPECT_EQ(Errors(), (std::vector<int>{139041, 139018}));
}

class DeformTest : public MeshingTest {
 protected:
  void SetUp() override {
    MeshingTest::SetUp();
    gDeformKind = kDeformShear;
    gDeformMode = 2;
    gDeformThroughCenter = gBezierBendParallel = 0;
    gDeformBasePlane = 1;
    gDeformAllAtOnce = 1;
    gDeformMeshObject = gDeformTriangulate = 0;
    gDeformLowerLimit = 0, gDeformUpperLimit = 1;
    // Slightly off one and two thirds, where the bend leaves points in place. The test of neutral
    // drags sets the exact fractions itself for that reason.
    gDeformLowerBezier = 0.33, gDeformUpperBezier = 0.66;
    gDisturbWave = 0, gDisturbAlongNormals = 0;
    for (int i = 0; i < 3; ++i) gDisturbAxes[i] = 1;
    for (int i = 0; i < 4; ++i) gDisturbMin[i] = -6, gDisturbMax[i] = 6;
    gWaveCircular = gWaveCosine = gWaveInverse = gWaveThroughCentroid = 0;
    gWaveHeight = 48, gWaveWidth = 192;
  }
  // The frame of a [0, 10]^3 box: centre 5, 5, 5.
  static DeformationParameters BoxFrame(std::int16_t edge, std::int16_t corner) {
    DeformationParameters p{};
    p.edge = edge, p.corner = corner;
    p.centre[0] = p.centre[1] = p.centre[2] = 5;
    const double box[6] = {0, 0, 0, 10, 10, 10};
    for (int i = 0; i < 6; ++i) p.box[i] = box[i];
    return p;
  }
  // Bit 0 of the index gives x, bit 1 y and bit 2 z, so 4 is (0, 0, 10) and 7 is (10, 10, 10). The
  // tests compare these with the points of BuildBox index by index and depend on the same order
  // there.
  static std::vector<ModelPoint> BoxCorners() {
    std::vector<ModelPoint> out;
    for (int i = 0; i < 8; ++i) out.push_back({10.0 * (i & 1), 10.0 * ((i >> 1) & 1), 10.0 * ((i >> 2) & 1)});
    return out;
  }
  static const ReferencePlane* XY() { return WindowReferencePlane(kSlot, kPlaneCodeXY); }
};

TEST_F(DeformTest, ShearOfUpperEdgeMovesTopOnly) {
  const std::int32_t box = BuildBox(10);
  DeformationParameters p = BoxFrame(4, -1);  // the upper side on x = xmax
  // A drag of 10 in x on the upper side. Shear spreads it in proportion to the height, so the
  // points at z = 10 get the full amount and those at z = 0 none.
  p.block[0] = 10;
  gUndoStepCount = 0;
  ASSERT_EQ(DeformObject(kSlot, box, XY(), p), 0);
  EXPECT_EQ(gUndoStepCount, 1);
  const std::vector<ModelPoint> before = BoxCorners();
  for (std::int32_t i = 0; i < 8; ++i) {
    const ModelPoint& q = object(box).points[i];
    EXPECT_NEAR(q.x, before[i].x + (before[i].z == 10 ? 10 : 0), 1e-12) << i;
    EXPECT_EQ(q.y, before[i].y);
    EXPECT_EQ(q.z, before[i].z);
  }
}

TEST_F(DeformTest, NeutralDragsLeavePointsInPlace) {
  struct NeutralCase {
    std::int16_t kind;
    std::int16_t edge, corner;
    bool cubic;
    double lowerBezier, upperBezier;
  };
  const NeutralCase cases[] = {
      {kDeformTaper, 4, 4, false, 0.33, 0.66},        {kDeformTwist, 4, -1, false, 0.33, 0.66},
      {kDeformShear, 0, -1, false, 0.33, 0.66},       {kDeformBulge, 1, -1, false, 0.33, 0.66},
      {kDeformRadialBend, 4, -1, false, 0.33, 0.66},  {kDeformBezierBend, 4, -1, true, 1.0 / 3, 2.0 / 3},
  };
  for (const NeutralCase& c : cases) {
    gDeformLowerBezier = c.lowerBezier, gDeformUpperBezier = c.upperBezier;
    DeformationParameters p = BoxFrame(c.edge, c.corner);
    if (c.kind == kDeformBezierBend)
      for (int i = 0; i < 4; ++i) {
        // The twelve block values are four control points on the vertical through the centre. At
        // heights 0, 3.33, 6.67 and 10 the cubic rises evenly, z(t) = 10 t, so the bend maps each
        // point to itself.
        const double heights[4] = {0, 10 * c.lowerBezier, 10 * c.upperBezier, 10};
        p.block[3 * i] = 5, p.block[3 * i + 1] = 5, p.block[3 * i + 2] = heights[i];
      }
    for (ModelPoint q : BoxCorners()) {
      const ModelPoint original = q;
      // Maps the heights 0 and 10 to 1 and 8, so the points lie between the limits and not just on
      // them.
      q.z = q.z * 0.7 + 1;  // inside the limits too
      const ModelPoint inside = q;
      DeformPoint(c.kind, p, c.cubic, &q);
      EXPECT_TRUE(Near(q, inside, 1e-9)) << c.kind << " " << original.x << "," << original.y << "," << original.z;
    }
  }
  // Controls at 0.33 and 0.66 with the quadratic halves shift points along z only.
  gDeformLowerBezier = 0.33, gDeformUpperBezier = 0.66;
  DeformationParameters p = BoxFrame(4, -1);
  const double heights[4] = {0, 3.3, 6.6, 10};
  for (int i = 0; i < 4; ++i) p.block[3 * i] = 5, p.block[3 * i + 1] = 5, p.block[3 * i + 2] = heights[i];
  ModelPoint q{10, 10, 2.5};
  DeformPoint(kDeformBezierBend, p, false, &q);
  EXPECT_NEAR(q.x, 10, 1e-9);
  EXPECT_NEAR(q.y, 10, 1e-9);
  EXPECT_GT(std::fabs(q.z - 2.5), 1e-6);
  EXPECT_LT(std::fabs(q.z - 2.5), 1.0);
}

TEST_F(DeformTest, TaperWithoutWidthMakesNoNaN) {
  DeformationParameters p = BoxFrame(4, -1);
  // With no x extent the half width is 0, and a scale formed by dividing by it would be infinite
  // or NaN. Both kinds have to leave the point where it is.
  p.box[0] = p.box[3] = p.centre[0] = 5;  // no x extent
  p.block[0] = 3;
  for (std::int16_t kind : {kDeformTaper, kDeformBulge}) {
    ModelPoint q{5, 2, 7};
    DeformPoint(kind, p, false, &q);
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
    EXPECT_TRUE(Near(q, {5, 2, 7}));
  }
}

TEST_F(DeformTest, AngleAccumulatesAcrossTheHalfTurn) {
  const double centre[2] = {0, 0};
  double total = 0, previous = 0;
  // Starting at 5 degrees with steps of 10 keeps the samples off the zero direction. The last
  // step, from 355 to 365, is the one that passes it.
  const double start = 6.283185307179586 / 72;  // half a step past the zero direction
  const double first[2] = {std::cos(start), std::sin(start)};
  // The first call sets the angle that later ones are compared with.
  AccumulateDragAngle(true, &total, &previous, centre, first);
  for (int i = 1; i <= 36; ++i) {
    const double a = start + i * 6.283185307179586 / 36;
    const double cursor[2] = {std::cos(a), std::sin(a)};
    AccumulateDragAngle(false, &total, &previous, centre, cursor);
  }
  // A full turn, less the step that crossed the zero direction.
  EXPECT_NEAR(std::fabs(total), 6.283185307179586 * 35 / 36, 1e-9);
}

TEST_F(DeformTest, TurningThePlaneCopyTurnsItsAxes) {
  ReferencePlane xy{}, turned{};
  ResetStandardPlane(&xy, 0);
  TurnPlaneCopy(xy, 1.5707963267948966, &turned);
  // The x axis now runs along the world's -y, the y axis along +x; z stays.
  const std::pair<ModelPoint, ModelPoint> cases[] = {
      {{0, -5, 0}, {5, 0, 0}}, {{3, 0, 0}, {0, 3, 0}}, {{0, 0, 7}, {0, 0, 7}}, {{2, -4, 1}, {4, 2, 1}}};
  for (const auto& [world, expected] : cases) {
    ModelPoint p = world;
    WorldToPlane(&turned, &p, false);
    // The transforms change the point in place, so the world position is kept separately for the
    // way back.
    EXPECT_TRUE(Near(p, expected, 1e-6)) << p.x << " " << p.y << " " << p.z;
    PlaneToWorld(&turned, &p);
    EXPECT_TRUE(Near(p, world, 1e-6));
  }
  // An angle of zero must give a copy equal to the original plane, even though the target still
  // holds the turned axes from before.
  TurnPlaneCopy(xy, 0, &turned);
  ModelPoint p{2, -4, 1};
  WorldToPlane(&turned, &p, false);
  EXPECT_TRUE(Near(p, {2, -4, 1}));
}

TEST_F(DeformTest, FrameCursorsAndKindPicturesExist) {
  struct Case {
    std::int16_t edge, corner;
    bool option;
    std::int16_t cursor;
  };
  // An edge of -1 or a corner of -1 means none is hit. When both are given, as in 1, 1, the corner
  // decides and the cursor is 400. Edge 9 has a cursor with the option key and none without it.
  const Case cases[] = {{-1, -1, false, 0}, {-1, -1, true, 0},  {2, -1, false, 402}, {-1, 5, false, 400},
                        {1, 1, false, 400},   {3, -1, true, 404}, {-1, 6, true, 404},  {6, -1, true, 405},
                        {9, -1, true, 406},   {9, -1, false, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(DeformFrameCursor(c.edge, c.corner, c.option), c.cursor) << c.edge << " " << c.corner << " " << c.option;
    // 0 means there is no cursor for that place, so there is no resource to look for.
    if (c.cursor) {
      EXPECT_NE(GetCursor(c.cursor), nullptr) << c.cursor;
    }
  }
  // Kinds have picture pairs from 1000 + 2 * kind. With the flags 1, 0 kind 3 gives the odd one,
  // 1007, and with 0, 1 kind 0 gives the even one, 1000. Kind 6 has its pair the other way round.
  EXPECT_EQ(DeformKindPicture(0, 0, 1), 1000);
  EXPECT_EQ(DeformKindPicture(3, 1, 0), 1007);
  EXPECT_EQ(DeformKindPicture(5, 1, 0), 1011);
  EXPECT_EQ(DeformKindPicture(6, 1, 0), 1012);
  EXPECT_EQ(DeformKindPicture(6, 0, 1), 1013);
  for (std::int16_t id = 1000; id <= 1013; ++id) {
    PicHandle picture = GetPicture(id);
    ASSERT_NE(picture, nullptr) << id;
    const Rect frame = GetPictureFrame(picture);
    EXPECT_EQ(frame.right - frame.left, 48) << id;
    // Each picture is released within the loop, after its frame has been read.
    KillPicture(picture);
  }
}

TEST_F(DeformTest, DragOnFrameEdgeShearsAndUndoesInOne) {
  const std::int32_t box = BuildBox(10);
  // The pixels used for the scripted mouse come from the projection, so that has to be up to date
  // before Pixel is called.
  ProjectAll();
  Prepick(kPickObject, box, -1);
  const Point edge = Pixel({10, 5, 10});
  const Point target = Pixel({20, 5, 10});
  // A click on the middle of the upper edge at x = 10, a move to a point 10 further along x, and a
  // click there to finish.
  ScriptedInputs().push_back({kInputPoint, 1, edge});
  ScriptedInputs().push_back({kInputPoint, 0, target});
  ScriptedInputs().push_back({kInputPoint, 1, target});
  const std::int32_t newestBefore = *window().journalNewest;
  EXPECT_EQ(DoDeformationTool(kSlot, 0, 0), 1);
  const std::vector<ModelPoint> before = BoxCorners();
  for (std::int32_t i = 0; i < 8; ++i) {
    const ModelPoint& q = object(box).points[i];
    // The drag passes through whole pixels, so its length is not exactly 10 and the tolerance is
    // 0.6. The heights do not depend on it and must match closely.
    EXPECT_NEAR(q.x, before[i].x + (before[i].z == 10 ? 10 : 0), 0.6) << i;
    EXPECT_NEAR(q.z, before[i].z, 1e-9);
  }
  EXPECT_NE(object(box).points[4].x, 0);
  UndoLastStep(kSlot, window().journal, window().journalEnd, window().journalNewest, 0);
  for (std::int32_t i = 0; i < 8; ++i) EXPECT_TRUE(Near(object(box).points[i], before[i])) << i;
  EXPECT_EQ(*window().journalNewest, newestBefore);
}

TEST_F(DeformTest, EscapeLeavesNoStep) {
  const std::int32_t box = BuildBox(10);
  ProjectAll();
  Prepick(kPickObject, box, -1);
  // The drag is cancelled before a point is given. The tool then returns 0, and both the box and
  // the newest journal step are as before.
  ScriptedInputs().push_back({kInputCancelled, 0, Nowhere()});
  const std::int32_t newestBefore = *window().journalNewest;
  EXPECT_EQ(DoDeformationTool(kSlot, 0, 0), 0);
  EXPECT_EQ(*window().journalNewest, newestBefore);
  EXPECT_TRUE(Near(object(box).points[7], {10, 10, 10}));
}

// The deformations are measured along the height of the object, and a square in the xy plane has
// none, so it is refused with 130059.
TEST_F(DeformTest, FlatObjectsHaveNoHeight) {
  const std::int32_t square = Square(10);
  Prepick(kPickObject, square, -1);
  EXPECT_EQ(DoDeformationTool(kSlot, 0, 0), 0);
  EXPECT_EQ(Errors(), std::vector<int>{130059});
}

// An open line cannot be meshed, which is reported as 139018, but the deformation goes on without
// it. The call still returns 0 and records one undo step that restores the points.
TEST_F(DeformTest, MeshObjectWithOpenOutlineIsDeformedUnmeshed) {
  gDeformMeshObject = 1;
  const std::int32_t line = DrawShape({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}}, false);
  const std::vector<ModelPoint> before(object(line).points, object(line).points + object(line).lastPoint + 1);
  DeformationParameters p = BoxFrame(4, -1);
  p.block[0] = 10;
  gUndoStepCount = 0;
  EXPECT_EQ(DeformObject(kSlot, line, XY(), p), 0);
  EXPECT_EQ(Errors(), std::vector<int>{139018});
  EXPECT_EQ(gUndoStepCount, 1);
  // Point 1 is at z = 10, the level that gets the full shear, so it must have moved.
  EXPECT_FALSE(Near(object(line).points[1], before[1]));
  UndoLastStep(kSlot, window().journal, window().journalEnd, window().journalNewest, 0);
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(Near(object(line).points[i], before[i]));
}

TEST_F(DeformTest, DisturbMovesSharedPointOnce) {
  // Equal limits leave the random shift a single value, so each disturbed point moves by exactly 3
  // on each axis.
  for (int i = 0; i < 3; ++i) gDisturbMin[i] = gDisturbMax[i] = 3;
  const std::int32_t square = Square(10);
  const std::vector<ModelPoint> before(object(square).points, object(square).points + 4);
  // Two segments sharing the point at the end of the first.
  Prepick(kPickSegment, square, 0);
  Prepick(kPickSegment, square, 1);
  EXPECT_EQ(DoDisturbPointsTool(kSlot, 0, 0), 1);
  std::int32_t moved = 0;
  for (int i = 0; i < 4; ++i) {
    const ModelPoint& q = object(square).points[i];
    if (Near(q, before[i])) continue;
    ++moved;
    EXPECT_TRUE(Near(q, {before[i].x + 3, before[i].y + 3, before[i].z + 3})) << i;
  }
  // Segments 0 and 1 touch the points 0, 1 and 2. Point 1 belongs to both and must move by 3, not
  // by 6.
  EXPECT_EQ(moved, 3);
}

TEST_F(DeformTest, WaveAndRandomRanges) {
  const std::int32_t line = BuildObject({{48, 0, 0}, {0, 50, 0}, {96, 7, 0}}, {{0, 1, 2}});
  // One flag for each point, set while the point is still to be moved. The flags are filled again
  // before each further call so that an earlier move does not hold the point back.
  std::vector<std::uint8_t> flags(3, 1);
  ObjectRecord* o = &object(line);
  for (std::int32_t i = 0; i < 3; ++i) DisturbPoint(o, i, true, false, {0, 0, 0}, nullptr, XY(), flags.data());
  // The wave is 48 high and 192 wide, so it swings 24 either way. At x = 48, a quarter of the
  // width, the sine is at its top, and at 96 it is back at zero.
  EXPECT_NEAR(o->points[0].z, 24, 1e-9);  // a quarter period along x
  EXPECT_NEAR(o->points[1].z, 0, 1e-9);   // on the line through the origin along y
  EXPECT_NEAR(o->points[2].z, 0, 1e-9);   // half a period
  // Cosine, inverse, at the origin: down by half the height; a width of 0 moves nothing.
  gWaveCosine = gWaveInverse = 1;
  flags.assign(3, 1);
  o->points[0] = {0, 0, 0};
  DisturbPoint(o, 0, true, false, {0, 0, 0}, nullptr, XY(), flags.data());
  // The cosine is 1 at the origin, so the point would go up by 24, and the inverse setting turns
  // that into -24.
  EXPECT_NEAR(o->points[0].z, -24, 1e-9);
  // A width of 0 would be a divisor in the phase of the wave, so it has to be handled before the
  // calculation.
  gWaveWidth = 0;
  flags.assign(3, 1);
  DisturbPoint(o, 1, true, false, {0, 0, 0}, nullptr, XY(), flags.data());
  EXPECT_TRUE(Near(o->points[1], {0, 50, 0}));
  // A random range of -6 to 6 stays strictly inside.
  SeedRandomBetween(7);
  for (int i = 0; i < 3000; ++i) {
    const double r = RandomBetween(-6, 6);
    EXPECT_GT(r, -6);
    EXPECT_LT(r, 6);
  }
}

TEST_F(DeformTest, DecliningAControlledObjectLeavesItInEveryEntry) {
  const std::int32_t first = Square(10), second = Square(20);
  // Control parameters make the first square a controlled object, and the tool asks before it
  // changes one.
  ASSERT_EQ(NewControlParameters(&object(first)), 0);
  const ModelPoint kept = object(first).points[2];
  Prepick(kPickSegment, first, 0);
  Prepick(kPickSegment, second, 0);
  Prepick(kPickSegment, first, 2);
  // A single answer is queued although the object stands in the pick list twice, with the second
  // square between. The refusal therefore has to be remembered for its later entry.
  ScriptedAlertItems().push_back(2);  // Cancel
  // The tool still counts as successful, because the second square was disturbed.
  EXPECT_EQ(DoDisturbPointsTool(kSlot, 0, 0), 1);
  EXPECT_TRUE(Near(object(first).points[0], {0, 0, 0}));
  EXPECT_TRUE(Near(object(first).points[2], kept));
  EXPECT_FALSE(Near(object(second).points[0], {0, 0, 0}));
}

class ProfileTest : public DeformTest {
 protected:
  // The table and its name counter are globals. They start empty and at 1 so that a test can
  // expect index 0 and the name "profile 1".
  void SetUp() override {
    DeformTest::SetUp();
    FreeProfileTable(&gProfileTable);
    gProfileTable.nameCounter = 1;
    gProfileTable.unitSystem = 0;
    gMeshMoveShape = 0;
    gMeshMoveType = 0;
    gMeshMoveRelativeTo = 0;
    gMeshMovePoints = 0;
    gMeshMoveRandom = 2;
    gMeshMoveInterface = 1;
    gMeshMoveAllFaces = 1;
    gMeshMoveSides = 8;
  }
  void TearDown() override {
    FreeProfileTable(&gProfileTable);
    DeformTest::TearDown();
  }
  // A profile from a line drawn on the XY plane through the points.
  static std::int16_t DefineFrom(const std::vector<ModelPoint>& points) {
    const std::int32_t line = DrawShape(points, false);
    Prepick(kPickObject, line, -1);
    // Success is read from the table: a new profile raises the last index and that index is
    // returned, while an unchanged one means refusal and gives -1.
    const std::int16_t before = gProfileTable.last;
    DoDefineProfileTool(kSlot, 0, 0);
    return gProfileTable.last == before ? -1 : gProfileTable.last;
  }
  // Returns a copy, so the points stay valid when a later definition makes the table move its
  // storage.
  static std::vector<ProfilePoint> PointsOf(std::int16_t index) {
    const ProfileRecord& p = gProfileTable.profiles[index];
    return std::vector<ProfilePoint>(p.points, p.points + p.lastPoint + 1);
  }
};

TEST_F(ProfileTest, DrawnEitherWayGivesOneProfile) {
  const std::int16_t a = DefineFrom({{0, 0, 0}, {10, 20, 0}, {30, 20, 0}, {40, 0, 0}});
  const std::int16_t b = DefineFrom({{40, 0, 0}, {30, 20, 0}, {10, 20, 0}, {0, 0, 0}});
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const std::vector<ProfilePoint> pa = PointsOf(a), pb = PointsOf(b);
  ASSERT_EQ(pa.size(), pb.size());
  for (std::size_t i = 0; i < pa.size(); ++i) {
    // The points are stored as fractions of width and height, from left to right, so the direction
    // in which the line was drawn leaves no trace.
    EXPECT_DOUBLE_EQ(pa[i].x, pb[i].x);
    EXPECT_DOUBLE_EQ(pa[i].y, pb[i].y);
  }
  EXPECT_EQ(pa.size(), 4u);  // it starts and ends on its lowest level: nothing added
  EXPECT_DOUBLE_EQ(gProfileTable.profiles[a].width, 40);
  EXPECT_DOUBLE_EQ(gProfileTable.profiles[a].height, 20);
  // Aspect is width over height, 40 / 20.
  EXPECT_DOUBLE_EQ(gProfileTable.profiles[a].aspect, 2);
  EXPECT_STREQ(gProfileTable.profiles[a].name, "profile 1");
  EXPECT_STREQ(gProfileTable.profiles[b].name, "profile 2");
  EXPECT_EQ(gProfileTable.current, b);
}

TEST_F(ProfileTest, RaisedEndsGetTheBaselineAndZigzagsLoseBackSteps) {
  const std::int16_t raised = DefineFrom({{0, 5, 0}, {10, 0, 0}, {20, 5, 0}});
  ASSERT_GE(raised, 0);
  const std::vector<ProfilePoint> p = PointsOf(raised);
  // The ends are at y = 5 while the lowest point is at 0, so a point on the lowest level is added
  // under each end: 3 + 2 = 5.
  ASSERT_EQ(p.size(), 5u);
  EXPECT_DOUBLE_EQ(p.front().x, 0);
  EXPECT_DOUBLE_EQ(p.front().y, 0);
  EXPECT_DOUBLE_EQ(p.back().x, 1);
  EXPECT_DOUBLE_EQ(p.back().y, 0);
  const std::int16_t zigzag = DefineFrom({{0, 0, 0}, {10, 10, 0}, {5, 12, 0}, {20, 8, 0}, {30, 0, 0}});
  ASSERT_GE(zigzag, 0);
  // The line goes back from x = 10 to x = 5, which would give two heights for one x. That point is
  // left out, and of five points four remain; 5 / 30 is where it would have been.
  for (const ProfilePoint& q : PointsOf(zigzag)) EXPECT_NE(q.x, 5.0 / 30);
  EXPECT_EQ(PointsOf(zigzag).size(), 4u);
}

// A flat line has no height to scale by, and a box is not an open line. Both give 141001 and add
// nothing to the table.
TEST_F(ProfileTest, ShapesThatAreNoProfilesAreRefused) {
  EXPECT_EQ(DefineFrom({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}), -1);  // no height
  const std::int32_t box = BuildBox(10);
  Prepick(kPickObject, box, -1);
  DoDefineProfileTool(kSlot, 0, 0);
  EXPECT_EQ(gProfileTable.last, -1);
  EXPECT_EQ(Errors(), (std::vector<int>{141001, 141001}));
  EXPECT_EQ(gProfileTable.nameCounter, 3);  // the counter still advanced
}

TEST_F(ProfileTest, UnitsAndGrid) {
  ASSERT_GE(DefineFrom({{0, 0, 0}, {10, 20, 0}, {40, 0, 0}}), 0);
  ConvertProfileUnits(&gProfileTable, 1);
  EXPECT_DOUBLE_EQ(gProfileTable.profiles[0].width, 40 * 2.54000508);
  // Converting to the system the table is already in must change nothing; without that check the
  // factor would be applied twice.
  ConvertProfileUnits(&gProfileTable, 1);
  EXPECT_DOUBLE_EQ(gProfileTable.profiles[0].width, 40 * 2.54000508);
  ConvertProfileUnits(&gProfileTable, 0);
  // The way back divides out the factor, and rounding means the result is only nearly 40.
  EXPECT_NEAR(gProfileTable.profiles[0].width, 40, 1e-9);
  // A rectangle too small for one cell still has one column and one row.
  const ProfileGrid tiny = ProfileGridOf(Rect{0, 0, 20, 20}, 0);
  EXPECT_EQ(tiny.columns, 1);
  EXPECT_EQ(tiny.rows, 1);
  const ProfileGrid grid = ProfileGridOf(Rect{0, 0, 125, 86}, 0);
  EXPECT_EQ(grid.columns, 3);
  EXPECT_EQ(grid.rows, 2);
  // One profile fits into the six cells of the grid, so there is nothing to scroll.
  EXPECT_EQ(ProfileGridScrollMaximum(&gProfileTable, grid), 0);
  gProfileTable.current = -1;
  EXPECT_EQ(SelectProfileAtPoint(&gProfileTable, Rect{0, 0, 125, 86}, grid, Point{10, 20}), 1);
  EXPECT_EQ(gProfileTable.current, 0);
  // The second point falls outside the first cell, and with a single profile in the table there is
  // none to select, so the answer is 0.
  EXPECT_EQ(SelectProfileAtPoint(&gProfileTable, Rect{0, 0, 125, 86}, grid, Point{50, 20}), 0);
}

TEST_F(ProfileTest, HeightAlongTheProfile) {
  const ProfilePoint tent[3] = {{0, 0}, {0.5, 1}, {1, 0}};
  // The second argument is the last index, not the count. At 0.25 the tent is halfway up its first
  // side, so the height is 0.5 * 8 = 4.
  EXPECT_DOUBLE_EQ(ProfileHeightAt(tent, 2, 0.25, 8), 4);
  EXPECT_DOUBLE_EQ(ProfileHeightAt(tent, 2, 0.5, 8), 8);
  EXPECT_DOUBLE_EQ(ProfileHeightAt(tent, 2, 1.0, 8), 0);  // at the last x: outside
  EXPECT_DOUBLE_EQ(ProfileHeightAt(tent, 2, -0.1, 8), 0);
}

TEST_F(ProfileTest, MoveMeshNeedsAProfileAndAClosedMesh) {
  const std::int32_t box = BuildBox(100);
  // Each of the three attempts breaks one condition in turn: no profile is defined, the picked
  // object is open, and two points are picked where one is expected. They give 141002, 141006 and
  // 141005.
  Prepick(kPickPoint, box, 7);
  EXPECT_EQ(DoMeshMoveTool(kSlot, 0, 0), 0);
  // Entries left over from one attempt would be counted in the next, so the list is cleared
  // between them.
  ClearPickList(kSlot, picks(), 0);
  ASSERT_GE(DefineFrom({{0, 0, 0}, {10, 20, 0}, {40, 0, 0}}), 0);
  const std::int32_t open = DrawShape({{0, 0, 0}, {50, 0, 0}, {50, 50, 0}}, false);
  Prepick(kPickPoint, open, 1);
  EXPECT_EQ(DoMeshMoveTool(kSlot, 0, 0), 0);
  ClearPickList(kSlot, picks(), 0);
  Prepick(kPickPoint, box, 7);
  Prepick(kPickPoint, box, 6);
  EXPECT_EQ(DoMeshMoveTool(kSlot, 0, 0), 0);
  EXPECT_EQ(Errors(), (std::vector<int>{141002, 141006, 141005}));
}

}  // namespace

namespace {

// The band along a path meets its legs in mitred cross lines: the outer wedge of a
// corner belongs to a leg, the square ends of an open path cut the band off.
TEST_F(ProfileTest, PathBandHasMitredCorners) {
  // A constant height of 1 makes the result depend only on whether a point is inside the band. The
  // profile runs on to x = 2 so that x = 1 does not fall on its last x, which counts as outside.
  ProfilePoint flat[2] = {{0, 1}, {2, 1}};
  ProfileRecord profile{};
  profile.points = flat;
  profile.lastPoint = 1;
  profile.aspect = 1;
  gMeshMoveType = 0;
  gMeshMovePoints = 1;
  // The band reaches 2 to each side of the path, so its outer corner at the turn is (12, -2). The
  // point (11.9, -1.9) is just inside that, and (12.5, -1.5) is 2.5 away from the second leg.
  gMeshMoveSize = 2;
  gMeshMoveHeight = 10;
  struct Case {
    bool closed;
    ModelPoint point;
    bool moves;
  };
  const ModelPoint open[3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
  const ModelPoint square[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  const Case cases[] = {
      {false, {11, -1, 0}, true},      // outer wedge of the corner
      {false, {11.9, -1.9, 0}, true},  // next to the mitred corner
      {false, {12.5, -1.5, 0}, false},  // outside the band
      {false, {9, 1, 0}, true},         // inner side of the corner
      {false, {5, 1, 0}, true},
      {false, {-1, 0, 0}, false},   // before the square start
      {false, {10, 11, 0}, false},  // past the square end
      {true, {-1, -1, 0}, true},    // a closed path's wrapped corner
      {true, {5, 5, 0}, false},
  };
  for (const Case& c : cases) {
    // The object borrows a single point from the stack, so nothing in it needs to be released and
    // each case starts from its own position.
    ModelPoint p = c.point;
    ObjectRecord o{};
    o.points = &p;
    o.lastPoint = 0;
    if (c.closed)
      PathMeshMove(&o, ModelPoint{0, 0, 0}, square, 4, true, profile, nullptr);
    else
      PathMeshMove(&o, ModelPoint{0, 0, 0}, open, 3, false, profile, nullptr);
    EXPECT_DOUBLE_EQ(p.z, c.moves ? 10 : 0) << c.point.x << "," << c.point.y << (c.closed ? " closed" : " open");
  }
}

}  // namespace

namespace {

// From Path with only the mesh picked: the click picks the path and the tool goes on.
TEST_F(ProfileTest, FromPathPicksThePathAtTheClick) {
  // The tent is 4 wide and 2 high, so its top lies 2 away from either end, which matches the
  // distance from the path to the near side of the box.
  ASSERT_GE(DefineFrom({{0, 0, 0}, {2, 2, 0}, {4, 0, 0}}), 0);
  ClearPickList(kSlot, picks(), 0);
  const std::int32_t box = BuildBox(10);
  // The path stands at x = 12, so the points of the box at x = 10 are 2 away from it and those at
  // x = 0 are 12 away.
  const std::int32_t path = DrawShape({{12, 0, 0}, {12, 10, 0}}, false);
  const std::vector<ModelPoint> before(object(box).points, object(box).points + object(box).lastPoint + 1);
  gMeshMoveShape = 2;
  gMeshMovePoints = 2;
  Prepick(kPickObject, box, -1);
  const Point click = SegmentPixel(path, 0);
  EXPECT_EQ(DoMeshMoveTool(kSlot, click.h, click.v), 1);
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  const ObjectRecord& o = object(box);
  for (std::int32_t i = 0; i <= o.lastPoint; ++i) {
    const ModelPoint& b = before[static_cast<std::size_t>(i)];
    // Two from the path: the tent's full height; twelve: outside the band.
    EXPECT_NEAR(std::fabs(o.points[i].z - b.z), b.x == 10 ? 2 : 0, 1e-9) << i;
  }
  // A wrong kind of second pick ends the tool with nothing changed.
  ClearPickList(kSlot, picks(), 0);
  Prepick(kPickObject, box, -1);
  // The click meets no object, so no path is picked. The tool returns 0 and also clears the mesh
  // that was picked before.
  EXPECT_EQ(DoMeshMoveTool(kSlot, Nowhere().h, Nowhere().v), 0);
  EXPECT_EQ(picks()->last, -1);
  gMeshMoveShape = 0;
}

}  // namespace

namespace {

// The footprint drawn while editing: one ring per profile point with spokes (Radial), a
// mitred band per profile point but the first and the path (Linear); the moved footprint
// lifts the points inside by the profile.
TEST_F(ProfileTest, MeshMovePreviewRingsBandsAndLift) {
  ASSERT_GE(DefineFrom({{0, 0, 0}, {20, 20, 0}, {40, 0, 0}}), 0);  // a tent: x 0, 0.5, 1
  PreviewBuffer buffer{};
  ASSERT_EQ(InitPreviewBuffer(&buffer), 0);
  // The mask keeps the index within the four planes from 0 to 3.
  const ReferencePlane* plane = &window().planes[window().activePlane & 3];
  ModelPoint base{0, 0, 0};
  gMeshMoveKind = 0;
  gMeshMoveSides = 8;
  gMeshMoveSize = 40;
  gProfileScale = 1;
  gMeshMoveType = 0;
  gMeshMovePoints = 1;
  gMeshMoveHeight = 0;
  ASSERT_EQ(BuildMeshMovePreview(kSlot, -1, base, 0, 1, nullptr, 0, false, &buffer), 0);
  // Three profile points give three rings of 8, plus one centre point, so 25.
  EXPECT_EQ(*buffer.lastPoint + 1, 3 * 8 + 1);
  // A ring takes 9 entries because its first point is listed again to close it. Each of the 8
  // spokes takes 4, one for each ring and one for the centre, which makes 27 + 32 = 59.
  EXPECT_EQ(*buffer.lastSegment + 1, 3 * 9 + 8 * 4);
  // Lifted by 5: the middle ring (tent top) rises by 5, the rim stays.
  PreviewBuffer moved{};
  ASSERT_EQ(InitPreviewBuffer(&moved), 0);
  // The lifted copy has as many points as the original, so its arrays are enlarged before the lift
  // writes to them.
  ASSERT_EQ(GrowPreviewBuffer(&moved, static_cast<std::int16_t>(*buffer.lastPoint + 1)), 0);
  // The lift is given as 5 above the plane and then turned into world coordinates; planeZ goes the
  // other way, so the checks hold whichever plane is active.
  ModelPoint up{0, 0, 5};
  PlaneToWorld(plane, &up);
  LiftMeshMovePreview(up, &buffer, &moved);
  auto planeZ = [&](std::int32_t i) {
    ModelPoint q = moved.worldPoints[i];
    WorldToPlane(plane, &q, false);
    return q.z;
  };
  // Rings are stored one after the other, 8 points each, so 0, 8 and 16 are the first points of
  // the three. Each rises by the profile height at its place, 0, 1 and 0, times 5.
  EXPECT_NEAR(planeZ(0), 0, 1e-9) << "the rim";
  EXPECT_NEAR(planeZ(8), 5, 1e-9) << "the tent's top";
  EXPECT_NEAR(planeZ(16), 0, 1e-9) << "the centre ring of x 0";
  FreePreviewBuffer(&moved);

  // Linear along an L: two bands (x 1 and 0.5), each four corners a side, then the path.
  gMeshMoveKind = 1;
  const ModelPoint path[3] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}};
  // The same buffer is filled again for the second footprint, so it is released only at the end,
  // while the lifted copy has already been freed.
  ASSERT_EQ(BuildMeshMovePreview(kSlot, -1, base, 0, 1, path, 3, false, &buffer), 0);
  // Three path points have one band point on each side, so a band has 6 points and closes with 7
  // entries. The path itself adds 3 to both counts.
  EXPECT_EQ(*buffer.lastPoint + 1, 2 * 6 + 3);
  EXPECT_EQ(*buffer.lastSegment + 1, 2 * 7 + 3);
  // The outer band's corner at the turn is mitred: 40 out on both legs.
  ModelPoint corner = buffer.worldPoints[2];
  WorldToPlane(plane, &corner, false);
  ModelPoint other = buffer.worldPoints[3];
  WorldToPlane(plane, &other, false);
  EXPECT_NEAR(std::fabs(corner.x - 100), 40, 1e-9);
  EXPECT_NEAR(std::fabs(corner.y), 40, 1e-9);
  EXPECT_NEAR(std::fabs(other.x - 100), 40, 1e-9);
  FreePreviewBuffer(&buffer);
  // SetUp does not write these two settings, so they are put back here for the tests that follow.
  gMeshMoveKind = 0;
  gMeshMoveSize = 0;
}

}  // namespace
