#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "solids/classify.h"
#include "solids/solidbool.h"
#include "solids/workcopies.h"
#include "solids/worktables.h"
#include "tests/solids/solid_fixture.h"

namespace {

class SolidBoolean : public SolidProject {};

// Cube A = [0,10]^3 against a second cube moved by an offset.
TEST_F(SolidBoolean, CubePairsGiveTheExpectedVolumes) {
  struct Case {
    double dx, dy, dz;
    std::int16_t operation;
    double volume;
    std::int32_t faces;  // of the one result object, 0 not checked
  } cases[] = {
      {5, 0, 0, 0, 1500, 6}, {5, 0, 0, 1, 500, 6}, {5, 0, 0, 2, 500, 6},
      {5, 5, 5, 0, 1875, 0}, {5, 5, 5, 1, 125, 6}, {5, 5, 5, 2, 875, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.dx << "," << c.dy << "," << c.dz << " operation "
                                    << c.operation);
    std::int32_t a = Box(AxisBox(0, 0, 0, 10, 10, 10));
    std::int32_t b = Box(AxisBox(c.dx, c.dy, c.dz, 10 + c.dx, 10 + c.dy, 10 + c.dz));
    std::int32_t result;
    std::vector<std::int32_t> made = Run(c.operation, a, b, &result);
    ASSERT_EQ(made.size(), 1u) << "errors " << ::testing::PrintToString(Errors());
    EXPECT_EQ(result, made.back());
    EXPECT_EQ(Malformed(object(made[0])), "");
    EXPECT_NEAR(Volume(made), c.volume, 1e-9);
    if (c.faces) {
      EXPECT_EQ(LiveFaces(object(made[0])), c.faces);
    }
    EXPECT_EQ(object(made[0]).flagsWord, 222 + c.operation);
    EXPECT_FALSE(AskedAboutMalformedResult());
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(SolidBoolean, DisjointCubes) {
  std::int32_t a = Box(AxisBox(0, 0, 0, 10, 10, 10));
  std::int32_t b = Box(AxisBox(20, 0, 0, 30, 10, 10));
  // One object per volume.
  std::int32_t result;
  std::vector<std::int32_t> made = Run(0, a, b, &result);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_NEAR(Volume(made), 2000, 1e-9);
  EXPECT_EQ(gUndoStepCount, 2);
  // One object for all.
  gNewObjectsStatus = 0;
  made = Run(0, a, b, &result);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(LiveFaces(object(made[0])), 12);
  EXPECT_NEAR(Volume(made), 2000, 1e-9);
  EXPECT_EQ(Malformed(object(made[0])), "");
  // The flag keeps one object whatever the option says.
  gNewObjectsStatus = 1;
  gSingleResultObject = 1;
  made = Run(0, a, b, &result);
  EXPECT_EQ(made.size(), 1u);
  gSingleResultObject = 0;
  // Nothing in common.
  made = Run(1, a, b, &result);
  EXPECT_EQ(result, -3);
  EXPECT_TRUE(made.empty());
  EXPECT_TRUE(Errors().empty());
}

TEST_F(SolidBoolean, CavityStaysInItsShell) {
  std::int32_t a = Box(AxisBox(0, 0, 0, 10, 10, 10));
  std::int32_t b = Box(AxisBox(3, 3, 3, 6, 6, 6));
  std::int32_t result;
  std::vector<std::int32_t> made = Run(2, a, b, &result);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(result, made[0]);
  EXPECT_EQ(LiveFaces(object(made[0])), 12);
  EXPECT_NEAR(Volume(made), 1000 - 27, 1e-9);
  EXPECT_EQ(Malformed(object(made[0])), "");
  EXPECT_EQ(ObjectFacesOutward(&object(made[0])), 1);
}

TEST_F(SolidBoolean, SplitsAddUp) {
  std::int32_t a = Box(AxisBox(0, 0, 0, 10, 10, 10));
  std::int32_t b = Box(AxisBox(5, 2, 2, 15, 8, 8));
  std::int32_t result, part, rest;
  std::vector<std::int32_t> made = Run(3, a, b, &result, &part, &rest);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(rest, -1);
  EXPECT_NEAR(ObjectVolume(&object(result), nullptr), 1000 - 180, 1e-9);
  EXPECT_NEAR(ObjectVolume(&object(part), nullptr), 180, 1e-9);
  made = Run(4, a, b, &result, &part, &rest);
  ASSERT_EQ(made.size(), 3u);
  EXPECT_NEAR(ObjectVolume(&object(rest), nullptr), 360 - 180, 1e-9);
  EXPECT_NEAR(Volume(made), 1000 + 180, 1e-9);
  for (std::int32_t i : made) EXPECT_EQ(Malformed(object(i)), "");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(SolidBoolean, PiercedAndTouchingBoxes) {
  std::int32_t a = Box(AxisBox(0, 0, 0, 10, 10, 10));
  std::int32_t rod = Box(AxisBox(4, 4, -5, 6, 6, 15));
  std::vector<std::int32_t> made = Run(2, a, rod);
  ASSERT_EQ(made.size(), 1u);
  const ObjectRecord& o = object(made[0]);
  EXPECT_EQ(Malformed(o), "");
  EXPECT_NEAR(Volume(made), 960, 1e-9);
  // The top and bottom faces each hold a square hole.
  std::int32_t holed = 0;
  for (std::int32_t f = 0; f <= o.lastFace; ++f)
    if (o.faces[f].firstOutline >= 0 && OutlinesOfFace(o, f) == 2) ++holed;
  EXPECT_EQ(holed, 2);
  EXPECT_EQ(LiveFaces(o), 10);

  std::int32_t b = Box(AxisBox(10, 0, 0, 20, 10, 10));
  made = Run(0, a, b);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(LiveFaces(object(made[0])), 6);
  EXPECT_NEAR(Volume(made), 2000, 1e-9);
  EXPECT_EQ(Malformed(object(made[0])), "");
  made = Run(2, a, b);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_NEAR(Volume(made), 1000, 1e-9);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(SolidBoolean, BadOperandsAreRefused) {
  std::int32_t cube = Box(AxisBox(0, 0, 0, 10, 10, 10));
  // A surface solid: one square, both ways round.
  std::int32_t surface = Solid({{2, 2, 5}, {12, 2, 5}, {12, 8, 5}, {2, 8, 5}}, {{0, 1, 2, 3}, {3, 2, 1, 0}});
  // An unmated segment.
  std::int32_t open = Box(AxisBox(5, 5, 5, 15, 15, 15));
  object(open).segments[object(open).segments[0].mate].mate = -1;
  object(open).segments[0].mate = -1;
  const std::int32_t before = lastObject();
  EXPECT_EQ(BooleanSolidObjects(kSlot, 0, cube, surface, 222, nullptr, nullptr), -1);
  EXPECT_EQ(BooleanSolidObjects(kSlot, 0, cube, open, 222, nullptr, nullptr), -1);
  EXPECT_EQ(Errors(), (std::vector<int>{132009, 132006}));
  EXPECT_EQ(lastObject(), before);
  EXPECT_EQ(gUndoStepCount, 0);
}

// The top face of the cube with its corner (10, 10, 10) raised until the
// face's points lie the given distance from the face's plane.
double RaisedCornerDistance(double h) {
  ObjectRecord o;
  InitObjectRecord(&o);
  GrowObjectPoints(&o, 4);
  GrowObjectSegments(&o, 4);
  GrowObjectOutlines(&o, 1);
  GrowObjectFaces(&o, 1);
  const std::int32_t top[4] = {4, 6, 7, 5};
  Corners c = AxisBox(0, 0, 0, 10, 10, 10);
  c[7].z += h;
  for (const ModelPoint& p : {c[top[0]], c[top[1]], c[top[2]], c[top[3]]}) AddObjectPoint(&o, &p);
  const std::int32_t ring[4] = {0, 1, 2, 3};
  AddFace(&o, 4, ring);
  Plane plane;
  OutlinePlaneChecked(&o, 0, &plane);
  double worst = 0;
  for (std::int32_t p = 0; p <= o.lastPoint; ++p) {
    const ModelPoint& q = o.points[p];
    worst = std::max(worst, std::fabs(plane.a * q.x + plane.b * q.y + plane.c * q.z - plane.d));
  }
  FreeObjectData(&o);
  return worst;
}

TEST_F(SolidBoolean, FacePlanarityLimit) {
  for (double target : {0.26, 0.249}) {
    double lo = 0, hi = 2;
    for (int i = 0; i < 60; ++i) (RaisedCornerDistance((lo + hi) / 2) < target ? lo : hi) = (lo + hi) / 2;
    Corners c = AxisBox(0, 0, 0, 10, 10, 10);
    c[7].z += lo;
    std::int32_t bent = Box(c);
    std::int32_t other = Box(AxisBox(5, 5, 5, 15, 15, 15));
    RecordedErrors().clear();
    Run(0, bent, other);
    bool refused = !Errors().empty() && Errors().front() == 132008;
    EXPECT_EQ(refused, target > 0.25) << target;
  }
}

TEST_F(SolidBoolean, TwoRectangleTopEntersAsOneFace) {
  // A box whose top is two rectangles on one plane.
  std::vector<ModelPoint> p;
  for (const ModelPoint& q : AxisBox(0, 0, 0, 10, 10, 10)) p.push_back(q);
  p.push_back({5, 0, 10});   // 8
  p.push_back({5, 10, 10});  // 9
  FaceList faces = {{0, 1, 3, 2}, {4, 6, 9, 8}, {8, 9, 7, 5}, {0, 4, 8, 5, 1}, {2, 3, 7, 9, 6}, {0, 2, 6, 4},
                    {1, 5, 7, 3}};
  std::int32_t box = Solid(p, faces);
  ASSERT_EQ(Malformed(object(box)), "");
  ObjectWorkCopy* copy = nullptr;
  ASSERT_EQ(AllocObjectWorkCopy(&copy, 10, 10, 30, 12), 1);
  ASSERT_EQ(AllocPolygonBuffers(), 1);
  std::vector<Plane> planes(12);
  std::vector<std::int32_t> near(7, -1), far(7, -2);
  ASSERT_EQ(BuildOperandWorkCopy(&object(box), planes.data(), copy, near.data(), 1, 1), 1);
  EXPECT_EQ(copy->lastFace + 1, 6);
  EXPECT_EQ(near[1], 1);
  EXPECT_EQ(near[2], 1);
  EXPECT_EQ(PairWorkMates(copy), 1);
  // Far from the other operand the faces are not copied at all.
  ASSERT_EQ(BuildOperandWorkCopy(&object(box), planes.data(), copy, far.data(), 1, 1), 1);
  EXPECT_EQ(copy->lastFace, -1);
  ForgetWorkPointIndex(copy);
  FreeObjectWorkCopy(&copy);
  FreePolygonBuffers();
  // Through the engine the union with a box standing on the top keeps every part.
  std::int32_t b = Box(AxisBox(2, 2, 10, 8, 8, 14));
  std::vector<std::int32_t> made = Run(0, box, b);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_NEAR(Volume(made), 1000 + 144, 1e-9);
  EXPECT_EQ(Malformed(object(made[0])), "");
}

TEST_F(SolidBoolean, FacesOutward) {
  std::int32_t cube = Box(AxisBox(0, 0, 0, 10, 10, 10));
  EXPECT_EQ(ObjectFacesOutward(&object(cube)), 1);
  const Corners c = AxisBox(0, 0, 0, 10, 10, 10);
  FaceList inward = BoxFaces();
  for (auto& face : inward) std::reverse(face.begin(), face.end());
  std::int32_t reversed = Solid(std::vector<ModelPoint>(c.begin(), c.end()), inward);
  EXPECT_EQ(ObjectFacesOutward(&object(reversed)), -1);
  // A large object: the test line still leaves it.
  std::int32_t big = Box(AxisBox(-500, -500, -500, 500, 500, 500));
  EXPECT_EQ(ObjectFacesOutward(&object(big)), 1);
}

}  // namespace
