/*
 * Runs the solid Boolean engine on small solids whose results can be worked out by hand, then on
 * seeded random box pairs checked against separately computed volumes. Operands come from Box or
 * Solid, go through Run, and the objects it returns are judged by volume, face count and
 * Malformed. Operation 0 is the union, 1 the common part, 2 the first minus the second; 3 splits
 * the first by the second, and 4 also gives what is left of the second. Options, undo count and
 * recorded errors are shared globals reset by SetUp, so a test that changes or refills them has to
 * clear them itself. The reference volumes come from a small convex clipper that shares only the
 * corner and face tables with the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/result_digest.h"
#include "solids/classify.h"
#include "solids/solidbool.h"
#include "solids/workcopies.h"
#include "solids/worktables.h"
#include "tests/solids/solid_fixture.h"

namespace {

class SolidBoolean : public SolidProject {};

// Cube A = [0,10]^3 against a second cube moved by an offset.
TEST_F(SolidBoolean, CubePairsGiveTheExpectedVolumes) {
  // The volumes follow from the overlap. Moved by (5,5,5) the cubes share 5 x 5 x 5 = 125, so the
  // union is 2000 - 125 = 1875 and the difference 1000 - 125 = 875. Moved along x only, four pairs
  // of sides are coplanar, and a count of 6 demands that they come out as single faces.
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
    // Run passes 222 plus the operation as the flags argument; it must arrive unchanged in the new
    // object.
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
  // SetUp zeroed the count, so both steps belong to this one run, which made two objects.
  EXPECT_EQ(gUndoStepCount, 2);
  // One object for all.
  gNewObjectsStatus = 0;
  made = Run(0, a, b, &result);
  ASSERT_EQ(made.size(), 1u);
  // Both cubes keep their 6 faces in a single record. Malformed accepts this because it checks
  // mates and planes, not whether the faces hang together.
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
  // An empty common part has its own answer, -3, and is not reported as an error.
  EXPECT_EQ(result, -3);
  EXPECT_TRUE(made.empty());
  EXPECT_TRUE(Errors().empty());
}

// The small cube lies strictly inside, so its 6 faces become the wall of a hollow: 6 + 6 = 12
// faces. Although separate volumes are asked for here, the hollow must not become an object of its
// own.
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

// B reaches into A over x 5 to 10 and y, z 2 to 8, so the common part is 5 x 6 x 6 = 180 and B
// itself is 360. Operation 3 gives 820 and 180; operation 4 adds B's remaining 180, hence 1180 in
// all.
TEST_F(SolidBoolean, SplitsAddUp) {
  std::int32_t a = Box(AxisBox(0, 0, 0, 10, 10, 10));
  std::int32_t b = Box(AxisBox(5, 2, 2, 15, 8, 8));
  std::int32_t result, part, rest;
  std::vector<std::int32_t> made = Run(3, a, b, &result, &part, &rest);
  ASSERT_EQ(made.size(), 2u);
  // -1 in the second extra result means that no such object was made.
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
  // The rod passes right through, so only 2 x 2 x 10 = 40 of its volume is taken from A.
  EXPECT_NEAR(Volume(made), 960, 1e-9);
  // The top and bottom faces each hold a square hole.
  std::int32_t holed = 0;
  for (std::int32_t f = 0; f <= o.lastFace; ++f)
    if (o.faces[f].firstOutline >= 0 && OutlinesOfFace(o, f) == 2) ++holed;
  EXPECT_EQ(holed, 2);
  // A's 6 faces stay, two of them with a hole, and the tunnel adds 4 walls.
  EXPECT_EQ(LiveFaces(o), 10);

  // This box only touches A on the plane x = 10. The union must drop the shared wall and join the
  // coplanar sides to come down to 6 faces, while the difference must leave A's volume as it was.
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
  // The partner is cleared first because it is found through segment 0's own mate, which the next
  // line overwrites.
  object(open).segments[object(open).segments[0].mate].mate = -1;
  object(open).segments[0].mate = -1;
  const std::int32_t before = lastObject();
  EXPECT_EQ(BooleanSolidObjects(kSlot, 0, cube, surface, 222, nullptr, nullptr), -1);
  EXPECT_EQ(BooleanSolidObjects(kSlot, 0, cube, open, 222, nullptr, nullptr), -1);
  // Errors packs each report as list * 1000 + index, so these are entries 9 and 6 of list 132, in
  // the order of the two calls.
  EXPECT_EQ(Errors(), (std::vector<int>{132009, 132006}));
  // A refusal must leave no half-made object and no undo step behind.
  EXPECT_EQ(lastObject(), before);
  EXPECT_EQ(gUndoStepCount, 0);
}

// The top face of the cube with its corner (10, 10, 10) raised until the
// face's points lie the given distance from the face's plane.
double RaisedCornerDistance(double h) {
  // The face is built alone in a local record, with its corners in the order BoxFaces gives the
  // top, so that the plane is taken from the same sequence of points as in the real box.
  ObjectRecord o;
  InitObjectRecord(&o);
  GrowObjectPoints(&o, 4);
  GrowObjectSegments(&o, 4);
  GrowObjectOutlines(&o, 1);
  GrowObjectFaces(&o, 1);
  const std::int32_t top[4] = {4, 6, 7, 5};
  Corners c = AxisBox(0, 0, 0, 10, 10, 10);
  // Corner 7 has all three bits set, so it is (10, 10, 10).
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
  // The record is not part of the project, so its arrays have to be freed here.
  FreeObjectData(&o);
  return worst;
}

TEST_F(SolidBoolean, FacePlanarityLimit) {
  // One target lies just above the limit of 0.25 and one just below, so the limit is tested from
  // both sides.
  for (double target : {0.26, 0.249}) {
    double lo = 0, hi = 2;
    // Bisects for the height that gives the target distance, taking the distance to grow with the
    // height. The conditional picks which bound receives the midpoint: lo while the distance is
    // still too small, otherwise hi. Sixty halvings of a range of 2 bring the bounds together as
    // closely as doubles allow, and lo ends on the side below the target.
    for (int i = 0; i < 60; ++i) (RaisedCornerDistance((lo + hi) / 2) < target ? lo : hi) = (lo + hi) / 2;
    Corners c = AxisBox(0, 0, 0, 10, 10, 10);
    // Raising this corner bends only the top: the two walls that share it stand on x = 10 and y =
    // 10, and moving a point along z keeps it in both planes.
    c[7].z += lo;
    std::int32_t bent = Box(c);
    std::int32_t other = Box(AxisBox(5, 5, 5, 15, 15, 15));
    // The check below reads the first error on record, which would otherwise still be the previous
    // target's.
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
  // Points 8 and 9 split the top's long edges, so the two walls below must list them too;
  // otherwise the edges of the half tops would find no mates.
  FaceList faces = {{0, 1, 3, 2}, {4, 6, 9, 8}, {8, 9, 7, 5}, {0, 4, 8, 5, 1}, {2, 3, 7, 9, 6}, {0, 2, 6, 4},
                    {1, 5, 7, 3}};
  std::int32_t box = Solid(p, faces);
  ASSERT_EQ(Malformed(object(box)), "");
  ObjectWorkCopy* copy = nullptr;
  ASSERT_EQ(AllocObjectWorkCopy(&copy, 10, 10, 30, 12), 1);
  ASSERT_EQ(AllocPolygonBuffers(), 1);
  std::vector<Plane> planes(12);
  // One entry for each of the 7 source faces. The starting value steers the copy: with -1 the
  // faces are taken in, with -2 they are left out.
  std::vector<std::int32_t> near(7, -1), far(7, -2);
  ASSERT_EQ(BuildOperandWorkCopy(&object(box), planes.data(), copy, near.data(), 1, 1), 1);
  // Seven faces go in and six come out, because the two rectangles of the top are joined. Their
  // entries, 1 and 2, both read 1 afterwards.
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

// Faces of the result carry their source face's attributes, or its object's
// when the face has none of its own.
TEST_F(SolidBoolean, FacesKeepTheAttributesOfTheirSource) {
  const AttributeTagTable* table = window().attributeTable;
  std::int32_t a = Box(AxisBox(0, 0, 0, 10, 10, 10));
  std::int32_t b = Box(AxisBox(5, 2, 2, 15, 8, 8));
  const std::int16_t objectColour = 3, faceColour = 7;
  // A is coloured as an object and B face by face, so the result shows both ways a face can come
  // by its colour.
  ASSERT_EQ(SetAttribute(&object(a).ring, kTagColor, &object(a).attributes, table, &objectColour), 0);
  for (std::int32_t f = 0; f <= object(b).lastFace; ++f)
    ASSERT_EQ(SetAttribute(&object(b).faces[f].ring, kTagColor, &object(b).attributes, table, &faceColour), 0);
  for (std::int16_t operation : {0, 2}) {
    SCOPED_TRACE(operation);
    std::vector<std::int32_t> made = Run(operation, a, b);
    ASSERT_EQ(made.size(), 1u);
    const ObjectRecord& o = object(made[0]);
    std::int32_t fromA = 0, fromB = 0;
    for (std::int32_t f = 0; f <= o.lastFace; ++f) {
      if (o.faces[f].firstOutline < 0) continue;
      // A face lies on one of A's planes (a coordinate of its first outline's
      // centre is 0 or 10) or else on one of B's.
      double c[3] = {0, 0, 0};
      std::int32_t n = 0;
      std::int32_t first = o.outlines[o.faces[f].firstOutline].firstSegment, s = first;
      // The count ends the walk if the ring never returns to its first segment.
      do {
        const ModelPoint& p = o.points[o.segments[s].startPoint];
        c[0] += p.x, c[1] += p.y, c[2] += p.z;
        ++n;
        s = o.segments[s].next;
      } while (s != first && n <= o.lastSegment + 1);
      bool onA = false;
      for (double& v : c) {
        v /= n;
        onA |= std::fabs(v) < 1e-9 || std::fabs(v - 10) < 1e-9;
      }
      const bool fromOther = !onA;
      std::int16_t colour = -1;
      ASSERT_EQ(GetAttribute(o.faces[f].ring, kTagColor, &o.attributes, table, &colour), 0) << "face " << f;
      EXPECT_EQ(colour, fromOther ? faceColour : objectColour) << "face " << f << " at " << c[0] << "," << c[1] << ","
                                                               << c[2];
      ++(fromOther ? fromB : fromA);
    }
    // Without faces from both operands the colour checks above would pass without having tested
    // one of the two cases.
    EXPECT_GT(fromA, 0);
    EXPECT_GT(fromB, 0);
  }
}

TEST_F(SolidBoolean, FacesOutward) {
  std::int32_t cube = Box(AxisBox(0, 0, 0, 10, 10, 10));
  EXPECT_EQ(ObjectFacesOutward(&object(cube)), 1);
  const Corners c = AxisBox(0, 0, 0, 10, 10, 10);
  FaceList inward = BoxFaces();
  // Turning every ring round reverses both segments along each edge, so they still run against
  // each other and can be paired; only the facing changes.
  for (auto& face : inward) std::reverse(face.begin(), face.end());
  std::int32_t reversed = Solid(std::vector<ModelPoint>(c.begin(), c.end()), inward);
  EXPECT_EQ(ObjectFacesOutward(&object(reversed)), -1);
  // A large object: the test line still leaves it.
  std::int32_t big = Box(AxisBox(-500, -500, -500, 500, 500, 500));
  EXPECT_EQ(ObjectFacesOutward(&object(big)), 1);
}

}  // namespace

// ---- Robustness: random box pairs ----

namespace {

// The reference volumes are computed with their own vector code, so that a fault in the engine's
// geometry cannot hide itself in the expected value.
struct Vec {
  double x, y, z;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

using Polygon = std::vector<Vec>;
using Polyhedron = std::vector<Polygon>;

Polyhedron FromCorners(const Corners& c) {
  Polyhedron out;
  for (const auto& f : BoxFaces()) {
    Polygon p;
    for (std::int32_t i : f) p.push_back({c[i].x, c[i].y, c[i].z});
    out.push_back(p);
  }
  return out;
}

// Keeps the part of a convex polyhedron where n.x <= d. Points within a hair
// of the plane count as on it, so that a face lying on the plane is neither
// doubled by the cap nor cut into slivers.
Polyhedron Clip(const Polyhedron& solid, Vec n, double d) {
  constexpr double kOn = 1e-9;
  auto side = [&](Vec p) {
    const double s = Dot(n, p) - d;
    return s > kOn ? 1 : s < -kOn ? -1 : 0;
  };
  bool inside = false, outside = false;
  for (const Polygon& face : solid)
    for (Vec p : face) {
      inside |= side(p) < 0;
      outside |= side(p) > 0;
    }
  // A solid that merely touches the plane from outside has no point strictly inside and counts as
  // empty.
  if (!inside) return {};
  if (!outside) return solid;
  Polyhedron out;
  Polygon cap;
  for (const Polygon& face : solid) {
    Polygon kept;
    // Set once a corner lies strictly inside. A face without one lies on the plane or only touches
    // it; keeping it would count it a second time beside the cap.
    bool off = false;
    for (std::size_t i = 0; i < face.size(); ++i) {
      Vec a = face[i], b = face[(i + 1) % face.size()];
      const int sa = side(a), sb = side(b);
      if (sa <= 0) kept.push_back(a);
      if (sa < 0) off = true;
      // Corners on the plane belong to the cap as well. Several faces deliver the same one, which
      // is why the cap is thinned out below.
      if (sa == 0) cap.push_back(a);
      // Only an edge with its ends strictly on opposite sides gets a new point. With distances -2
      // and 3 the factor is -2 / (-2 - 3) = 0.4, so the point lies 0.4 of the way from a to b.
      if (sa * sb < 0) {
        const double da = Dot(n, a) - d, db = Dot(n, b) - d;
        Vec x = a + (b - a) * (da / (da - db));
        kept.push_back(x);
        cap.push_back(x);
      }
    }
    if (kept.size() >= 3 && off) out.push_back(kept);
  }
  Polygon distinct;
  for (Vec p : cap) {
    bool seen = false;
    // Compares squared lengths: 1e-18 is the square of the 1e-9 used for points on the plane.
    for (Vec q : distinct) seen |= Dot(p - q, p - q) < 1e-18;
    if (!seen) distinct.push_back(p);
  }
  if (distinct.size() >= 3) {
    // The cap's points arrive in no useful order. The cut through a convex solid is convex, so
    // sorting them by angle about their mean gives its outline.
    Vec c{0, 0, 0};
    for (Vec p : distinct) c = c + p;
    c = c * (1.0 / static_cast<double>(distinct.size()));
    // Crossing with the x axis would give nearly nothing when n runs along it, so the y axis is
    // used then.
    Vec u = std::fabs(n.x) < 0.9 ? Cross(n, {1, 0, 0}) : Cross(n, {0, 1, 0});
    Vec v = Cross(n, u);
    std::sort(distinct.begin(), distinct.end(), [&](Vec a, Vec b) {
      return std::atan2(Dot(a - c, v), Dot(a - c, u)) < std::atan2(Dot(b - c, v), Dot(b - c, u));
    });
    // The cap turns counter-clockwise seen from outside, against the other faces. This does no
    // harm, since clipping looks only at the sides of points and the volume takes each face's
    // height as an absolute value.
    out.push_back(distinct);
  }
  return out;
}

// Adds up pyramids from the mean of the corners to each face, which is right only for convex
// solids, where that point lies inside. For a 10-cube each pyramid is 100 * 5 / 3, and six of them
// make 1000.
double PolyhedronVolume(const Polyhedron& solid) {
  Vec c{0, 0, 0};
  double n = 0;
  for (const Polygon& f : solid)
    for (Vec p : f) c = c + p, n += 1;
  if (n == 0) return 0;
  c = c * (1 / n);
  double v = 0;
  for (const Polygon& f : solid) {
    Vec s{0, 0, 0};
    for (std::size_t i = 0; i < f.size(); ++i) s = s + Cross(f[i], f[(i + 1) % f.size()]);
    // The summed cross products have twice the face's area as their length, hence the halving
    // below.
    double area2 = std::sqrt(Dot(s, s));
    if (area2 < 1e-300) continue;
    Vec unit = s * (1 / area2);
    v += area2 / 2 * std::fabs(Dot(unit, f[0] - c)) / 3;
  }
  return v;
}

// The intersection of two boxes: one clipped by the other's six face planes.
double IntersectionVolume(const Corners& a, const Corners& b) {
  Polyhedron solid = FromCorners(a);
  for (const Polygon& face : FromCorners(b)) {
    Vec s{0, 0, 0};
    for (std::size_t i = 0; i < face.size(); ++i) s = s + Cross(face[i], face[(i + 1) % face.size()]);
    // The faces turn clockwise seen from outside: their Newell sum points inward.
    Vec n = s * (-1 / std::sqrt(Dot(s, s)));
    // The normal has been turned outward, so the half-space kept is the one holding box b, and any
    // corner of the face supplies the plane's distance.
    solid = Clip(solid, n, Dot(n, face[0]));
    if (solid.empty()) return 0;
  }
  return PolyhedronVolume(solid);
}

// Numbers from a fixed generator, so that every run meets the same cases.
class Draws {
 public:
  explicit Draws(std::uint32_t seed) : state_(seed) {}
  double Uniform(double lo, double hi) {
    // Unsigned overflow wraps, which the generator relies on. The top 53 bits divided by 2^53 give
    // a fraction from 0 up to but not including 1. Each call moves the state on, so one draw more
    // or less changes all the cases after it.
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return lo + (hi - lo) * static_cast<double>(state_ >> 11) / 9007199254740992.0;
  }
  // Both ends are included: Integer(0, 4) draws from 0 to just under 5 and cuts off the fraction.
  int Integer(int lo, int hi) { return lo + static_cast<int>(Uniform(0, hi - lo + 1 - 1e-9)); }

 private:
  std::uint64_t state_;
};

struct Rotation {
  double m[3][3];
  ModelPoint Apply(ModelPoint p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z, m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z};
  }
};

Rotation RandomRotation(Draws& d) {
  double q[4];
  double len = 0;
  for (double& c : q) c = d.Uniform(-1, 1), len += c * c;
  // Scaled to length 1, the four numbers are a unit quaternion, and the matrix built from it is a
  // pure rotation: volumes stay the same and faces keep their turning sense.
  len = std::sqrt(len);
  for (double& c : q) c /= len;
  double w = q[0], x = q[1], y = q[2], z = q[3];
  return {{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
           {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
           {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}}};
}

// Turned about the middle of the region the boxes are drawn from, so that
// boxes turned two ways still mostly overlap.
Corners Rotated(const Corners& c, const Rotation& r) {
  Corners out;
  for (std::size_t i = 0; i < 8; ++i) {
    // Corners start at 0 to 4 and sides are at most 4 long, so the boxes lie within 0 to 8 and the
    // middle is 4 on each axis.
    ModelPoint p = r.Apply({c[i].x - 4, c[i].y - 4, c[i].z - 4});
    out[i] = {p.x + 4, p.y + 4, p.z + 4};
  }
  return out;
}

// An axis-aligned box: corners on the unit grid when snapped, else anywhere.
Corners RandomBox(Draws& d, bool snapped) {
  // Whole-number corners make shared planes and touching edges frequent. The other branch keeps
  // sides at 0.5 or more, so no box is very thin.
  if (snapped) {
    double x = d.Integer(0, 4), y = d.Integer(0, 4), z = d.Integer(0, 4);
    return AxisBox(x, y, z, x + d.Integer(1, 4), y + d.Integer(1, 4), z + d.Integer(1, 4));
  }
  double x = d.Uniform(0, 4), y = d.Uniform(0, 4), z = d.Uniform(0, 4);
  return AxisBox(x, y, z, x + d.Uniform(0.5, 4), y + d.Uniform(0.5, 4), z + d.Uniform(0.5, 4));
}

// Corners 1, 2 and 4 are the neighbours of corner 0 along the three edges, so their triple product
// gives the volume of a turned box too.
double BoxVolume(const Corners& c) {
  Vec o{c[0].x, c[0].y, c[0].z};
  Vec a = Vec{c[1].x, c[1].y, c[1].z} - o, b = Vec{c[2].x, c[2].y, c[2].z} - o, e = Vec{c[4].x, c[4].y, c[4].z} - o;
  return std::fabs(Dot(Cross(a, b), e));
}

// Takes corner 0 as the lowest and 7 as the highest, which holds only before the boxes are turned.
// Boxes that just touch share 0.
double AxisOverlap(const Corners& a, const Corners& b) {
  double x = std::min(a[7].x, b[7].x) - std::max(a[0].x, b[0].x);
  double y = std::min(a[7].y, b[7].y) - std::max(a[0].y, b[0].y);
  double z = std::min(a[7].z, b[7].z) - std::max(a[0].z, b[0].z);
  return x > 0 && y > 0 && z > 0 ? x * y * z : 0;
}

std::string Describe(const Corners& c) {
  std::string s;
  for (const ModelPoint& p : c)
    s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + ")";
  return s;
}

TEST_F(SolidBoolean, RandomBoxPairsGiveClosedSolidsOfTheRightVolume) {
  Draws draws(20240611);
  constexpr int kPairs = 320;
  int failures = 0;
  // Every record of every result, digested: faster stages must keep them exactly.
  ResultDigest digest;
  // Stops after 12 failures to keep the output readable; the digest then covers only part of the
  // pairs and will not match either.
  for (int pair = 0; pair < kPairs && failures < 12; ++pair) {
    const bool snapped = pair % 2 == 0;
    // Halving first gives each kind a snapped and a free pair: pairs 4 and 5 are both kind 2. The
    // eight combinations repeat 40 times over the 320 pairs.
    const int kind = (pair / 2) % 4;  // 0, 1 axis-aligned; 2 one rotation for both; 3 two rotations
    Corners a = RandomBox(draws, snapped), b = RandomBox(draws, snapped);
    double shared;
    if (kind == 2) {
      // Turning both boxes alike keeps their overlap: exact, coincident faces and all.
      shared = AxisOverlap(a, b);
      Rotation r = RandomRotation(draws);
      a = Rotated(a, r);
      b = Rotated(b, r);
    } else if (kind == 3) {
      a = Rotated(a, RandomRotation(draws));
      b = Rotated(b, RandomRotation(draws));
      // Measured after turning, since the overlap of two boxes turned differently has no simple
      // formula and needs the clipper.
      shared = IntersectionVolume(a, b);
    } else {
      shared = AxisOverlap(a, b);
    }
    const double va = BoxVolume(a), vb = BoxVolume(b);
    // Indexed by operation: union, common part, first minus second.
    const double expected[3] = {va + vb - shared, shared, va - shared};
    for (std::int16_t operation = 0; operation < 3; ++operation) {
      // A fresh pair for each operation, so that a fault in one cannot reach the next.
      std::int32_t first = Box(a), second = Box(b);
      RecordedErrors().clear();
      RecordedDialogs().clear();
      std::int32_t result;
      std::vector<std::int32_t> made = Run(operation, first, second, &result);
      std::string problem;
      // A dialog replaces an error noted here, while the later checks only speak when nothing has
      // been found yet, so one cause is reported for each run.
      if (!Errors().empty()) problem = "error " + std::to_string(Errors().front());
      if (AskedAboutMalformedResult()) problem = "asked about a malformed result";
      for (std::int32_t i : made) {
        std::string m = Malformed(object(i));
        if (!m.empty() && problem.empty()) problem = m;
      }
      for (std::int32_t i : made) DigestObjectRecords(object(i), &digest);
      const double volume = Volume(made);
      const double want = expected[operation];
      // The tolerance is relative for volumes above 1 and an absolute 1e-6 below, so tiny overlaps
      // do not demand impossible precision.
      if (problem.empty() && std::fabs(volume - want) > 1e-6 * std::max(1.0, want))
        problem = "volume " + std::to_string(volume) + " instead of " + std::to_string(want);
      // The volume check lets anything up to 1e-6 pass when nothing is expected; this catches the
      // slivers between 1e-9 and that.
      if (problem.empty() && want < 1e-9 && result != -3 && !made.empty() && volume > 1e-9)
        problem = "a result where nothing should be";
      if (!problem.empty()) {
        ++failures;
        ADD_FAILURE() << "pair " << pair << " kind " << kind << (snapped ? " snapped" : "") << " operation "
                      << operation << ": " << problem << "\n  A " << Describe(a) << "\n  B " << Describe(b);
      }
      // The project is kept small: the operands and results go again.
      for (std::int32_t i = lastObject(); i >= first; --i) {
        // Goes from the last object back to the first operand, taking each one out of the group
        // tree while its node number can still be read, and then deleting it. The last index is
        // set back afterwards, so the next pair uses the same places.
        if (object(i).groupNode >= 0) RemoveGroupNode(project().groupNodes, object(i).groupNode);
        DeleteObject(kSlot, i, 0);
      }
      *project().lastObject = first - 1;
    }
  }
  // Depends on the seed, the draws and the records of each result in order. If it alone fails, the
  // solids are still closed and of the right volume, but their records differ from before.
  EXPECT_EQ(digest.value(), 0xde407aa8cf328ea0ull) << std::hex << digest.value();
}

}  // namespace
