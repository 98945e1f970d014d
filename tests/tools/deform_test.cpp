// Face meshing and the Mesh tool, the deformation of objects, point disturbance,
// profiles and the Move Mesh routines.
#include "tests/tools/tools_fixture.h"
#include "tools/edit/facemesh.h"
#include "tools/edit/meshtool.h"
#include "tools/generate/matelinks.h"

namespace {

class MeshingTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    for (int i = 0; i < 3; ++i) gMeshDimensions[i] = 96, gMeshAxes[i] = 1;
    gMeshAlignment = 0;
    gMeshTriangulate = 0;
    gMeshDirection = 0;
  }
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
    for (int n = 0; n < 100 && k >= 0; ++n) {
      const std::vector<ModelPoint> p = OutlinePoints(o, k);
      double a = 0;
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
  const GridCase cases[] = {
      {288, 96, 0, 2, 96},  // exactly three steps: no line on the far side
      {300, 96, 0, 3, 96},  {50, 96, 0, 0, 96},    {10, 3, 3, 3, 2.5},  // Fit Increment: strips of 2.5
      {288, 96, 1, 2, 96},
  };
  for (const GridCase& c : cases) {
    const double lo[3] = {0, 0, 0}, hi[3] = {c.extent, c.extent, 0};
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
  for (double s : {0.001, 1e-10, 0.0, -5.0}) {
    double step[3] = {s, s, s};
    EXPECT_EQ(MeshGridCounts(lo, hi, 0, on, step, count), 0) << s;
  }
}

TEST_F(MeshingTest, BoxTopFaceIntoNineQuadsStaysClosed) {
  const std::int32_t box = BuildBox(288);
  ASSERT_TRUE(AllMated(object(box)));
  std::int32_t count[3];
  double step[3];
  ASSERT_EQ(MeshFace(box, 0, 1, count, step), 1);
  EXPECT_EQ(count[0], 2);
  EXPECT_EQ(count[1], 2);
  const ObjectRecord& o = object(box);
  EXPECT_EQ(LiveFaces(o), 6 + 8);
  EXPECT_TRUE(AllMated(o));
  // Every piece of the top is a 96 square; the side faces gained the edge vertices.
  std::int32_t quads = 0;
  for (std::int32_t f = 0; f <= o.lastFace; ++f) {
    const std::vector<ModelPoint> p = OutlinePoints(o, o.faces[f].firstOutline);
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
  EXPECT_EQ(LiveFaces(object(square)), 4);
  for (std::int32_t f = 0; f <= object(square).lastFace; ++f)
    EXPECT_NEAR(std::fabs(FaceAreaXY(object(square), f)), 25, 1e-9);
  // A whole box: the faces across x are cut, the two faces facing x are not.
  gMeshAlignment = 0;
  gMeshDimensions[0] = 5;
  const std::int32_t box = BuildBox(10);
  ASSERT_EQ(MeshFace(box, 1, 0, count, step), 1);
  EXPECT_EQ(LiveFaces(object(box)), 2 + 4 * 2);
  EXPECT_TRUE(AllMated(object(box)));
}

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
  const std::int32_t hole[4] = {4, 5, 6, 7};
  ASSERT_EQ(AddOutline(&o, 4, hole, 0), 1);
  const std::int32_t k = o.lastOutline, first = o.faces[0].firstOutline;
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
  EXPECT_NEAR(total, 900 - 36, 1e-6);
}

TEST_F(MeshingTest, ToolMeshesPickedFaceAndUndoesInOne) {
  const std::int32_t box = BuildBox(288);
  RecordUndoStep(kSlot, kStepCreated, box);
  const std::int32_t newestBefore = *window().journalNewest;
  Prepick(kPickFace, box, 1);
  EXPECT_EQ(DoMeshTool(kSlot, 0, 0), 1);
  EXPECT_EQ(LiveFaces(object(box)), 14);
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
  for (int i = 0; i < 3; ++i) gMeshDimensions[i] = 0.001;
  Prepick(kPickFace, square, 0);
  EXPECT_EQ(DoMeshTool(kSlot, 0, 0), 0);
  EXPECT_EQ(Errors(), std::vector<int>{139019});
  EXPECT_EQ(object(square).lastFace, 0);
  EXPECT_EQ(object(square).lastPoint, 3);
  EXPECT_EQ(*window().journalNewest, newestBefore);
  EXPECT_EQ(gUndoStepCount, 0);
}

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

}  // namespace
