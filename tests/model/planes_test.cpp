/*
 * Tests the plane geometry from single vectors up to whole objects: normals, orientation, line and
 * ray hits, flatness, corners and volume. The first two tests need only points and planes, while
 * the fixture builds objects of one face so that outlines can be walked through their segment
 * links. One sign rule runs through the file: a left turn seen against the axis gives orientation
 * -1 and a normal pointing away from the viewer. Most functions return 0 for degenerate input,
 * such as collinear points or a line parallel to the plane, so the result has to be checked before
 * the output is used.
 */
#include "model/planes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/busy.h"
#include "project_fixture.h"
#include "views/planes.h"

namespace {

class Planes : public ProjectTest {
 protected:
  // An object of one face through the points, closed or open.
  static std::int32_t Outline(std::vector<ModelPoint> points, bool closed = true) {
    std::int32_t index = NewObject();
    auto n = static_cast<std::int32_t>(points.size());
    EXPECT_EQ(ReserveNewObjectArrays(kSlot, index, 1, 1, n, n), 0);
    ObjectRecord& o = object(index);
    for (std::int32_t i = 0; i < n; ++i) o.points[i] = points[i];
    o.lastPoint = n - 1;
    o.lastFace = 0;
    o.lastOutline = 0;
    o.faces[0] = {0, 0, 0};
    o.outlines[0] = {0, 0, 0, 0, 0};
    // The last point links round to the first. Adding n before the modulo keeps the operand from
    // going negative: with n = 4, segment 0 gets previous (0 + 4 - 1) % 4 = 3, and segment 3 gets
    // next 0.
    for (std::int32_t i = 0; i < n; ++i) o.segments[i] = {i, 0, -1, (i + n - 1) % n, (i + 1) % n, 0};
    if (!closed) {
      // An open outline is the same chain with the closing link cut at both ends; -1 marks an end.
      o.segments[0].previous = -1;
      o.segments[n - 1].next = -1;
    }
    o.lastSegment = n - 1;
    // The index is returned, not a reference, because a later NewObject may move the array.
    return index;
  }
};

TEST(PlaneMaths, VectorsAndPlanes) {
  double tiny[3] = {0, 0, 1e-8};
  NormalizeVector(tiny);
  // A vector this short has no dependable direction and is left as it is instead of being scaled
  // to length 1.
  EXPECT_EQ(tiny[2], 1e-8);
  ModelPoint a{0, 0, 0}, b{1, 1, 1}, c{2, 2, 2}, d{1, 0, 0}, e{0, 1, 0};
  Plane p;
  EXPECT_EQ(PlaneOfThreePoints(&a, &b, &c, &p), 0);
  EXPECT_EQ(PlaneOfThreePoints(&e, &a, &d, &p), 1);
  EXPECT_EQ(p.c, -1);

  // The second plane is also z = 5, since -z = -5, but faces the other way, hence result 2. The
  // other two differ in d by 1e-7 and 1e-6, so the tolerance lies between those.
  Plane up{0, 0, 1, 5}, down{0, 0, -1, -5}, near{0, 0, 1, 5.0000001}, off{0, 0, 1, 5.000001};
  EXPECT_EQ(ComparePlanes(&up, &down), 2);
  EXPECT_EQ(ComparePlanes(&up, &near), 1);
  EXPECT_EQ(ComparePlanes(&up, &off), 0);
  const double n1[3] = {0, 0, 1}, n2[3] = {0, 0, -1}, n3[3] = {0, 0.1, 1};
  EXPECT_EQ(NormalsParallel(n1, n2), 1);
  EXPECT_EQ(NormalsParallel(n1, n3), 0);
  const double d1[3] = {1, 1, 1}, d2[3] = {0, 1, 1}, d3[3] = {0.5, 0, 1};
  // The result is the coordinate plane across the largest component. On a tie the earlier axis
  // wins: three equal values give x, and equal y and z give y.
  EXPECT_EQ(DominantAxis(d1), kPlaneYZ);
  EXPECT_EQ(DominantAxis(d2), kPlaneZX);
  EXPECT_EQ(DominantAxis(d3), kPlaneXY);

  ModelPoint from{1, 1, 2}, to{1, 1, -2}, out{9, 9, 9};
  // The last argument is the signed distance of the start from the plane, 2 - 5 = -3. The line
  // runs down from z = 2 while the plane lies above it, so the hit is behind the start: the line
  // counts as endless both ways.
  EXPECT_EQ(IntersectLineWithPlane(&up, &from, &to, &out, 2 - 5), 1);
  EXPECT_NEAR(out.z, 5, 1e-12);
  ModelPoint along{4, 1, 2};
  out = {9, 9, 9};
  EXPECT_EQ(IntersectLineWithPlane(&up, &from, &along, &out, -3), 0);
  // For a parallel line the output is not written, so the old 9 is still there.
  EXPECT_EQ(out.x, 9);
  ModelPoint m;
  Midpoint3D(&from, &along, &m);
  EXPECT_EQ(m.x, 2.5);
}

TEST(PlaneMaths, OrientationAndVolumeOfATetrahedron) {
  ModelPoint p{0, 0, 0}, q{1, 0, 0}, r{0, 1, 0};
  EXPECT_EQ(OrientationInCoordinatePlane(kPlaneXY, &p, &q, &r), -1) << "a left turn";
  EXPECT_EQ(OrientationInCoordinatePlane(kPlaneXY, &p, &r, &q), 1);
  ModelPoint onLine{2, 0, 0};
  EXPECT_EQ(OrientationInCoordinatePlane(kPlaneXY, &p, &q, &onLine), 0);
  ModelPoint top{0, 0, 1};
  // A corner with three perpendicular edges of length 1 encloses a sixth of the unit cube.
  EXPECT_NEAR(std::fabs(TetrahedronVolume(&q, &p, &r, &top)), 1.0 / 6, 1e-15);
  EXPECT_EQ(TetrahedronVolume(&q, &p, &p, &top), 0);
  EXPECT_EQ(TetrahedronVolume(&q, &p, &r, &onLine), 0) << "the apex in the base plane";
}

TEST_F(Planes, OutlineOrientationInCoordinateAndActivePlanes) {
  std::int32_t t = Outline({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  std::int32_t reversed = Outline({{0, 1, 0}, {1, 0, 0}, {0, 0, 0}});
  EXPECT_EQ(OutlineOrientationInCoordinatePlane(kSlot, kPlaneXY, &object(t), 0), -1);
  EXPECT_EQ(OutlineOrientationInCoordinatePlane(kSlot, kPlaneXY, &object(reversed), 0), 1);
  // Seen along x the first two points fall together, so the outline has no area in this plane and
  // no orientation.
  EXPECT_EQ(OutlineOrientationInCoordinatePlane(kSlot, kPlaneYZ, &object(t), 0), 0);
  window().activePlane = 4;  // the XY plane the other way round folds onto index 0
  EXPECT_EQ(ActivePlaneIndex(kSlot), 0);
  EXPECT_EQ(OutlineOrientationInActivePlane(kSlot, &object(t), 0), -1);
  // The arbitrary plane: here a half turn about x, which mirrors the outline.
  window().activePlane = 3;
  AxisLineRecord axes[3] = {};
  // The second and third axes point along -y and -z. The point (0, 1) then reads as (0, -1), and
  // the left turn becomes a right turn.
  axes[0].worldEnd = {1, 0, 0};
  axes[1].worldEnd = {0, -1, 0};
  axes[2].worldEnd = {0, 0, -1};
  SetArbitraryPlaneFromAxisLines(&window().planes[3], axes);
  EXPECT_EQ(OutlineOrientationInActivePlane(kSlot, &object(t), 0), 1);
}

TEST_F(Planes, PlanesOfClosedOpenAndStraightOutlines) {
  Plane p;
  std::int32_t slanted = Outline({{0, 0, 0}, {2, 0, 2}, {2, 2, 2}, {0, 2, 0}});
  ASSERT_EQ(OutlinePlaneChecked(&object(slanted), 0, &p), 1);
  // The points satisfy x = z, so the normal is (1, 0, -1) scaled to length 1. The outline turns
  // left seen from above, which makes c the negative one.
  EXPECT_NEAR(p.a, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(p.c, -std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(p.d, 0, 1e-12);

  std::int32_t open = Outline({{0, 0, 3}, {1, 0, 3}, {1, 1, 3}, {5, 5, 3}}, false);
  ASSERT_EQ(OutlinePlaneChecked(&object(open), 0, &p), 1);
  EXPECT_NEAR(std::fabs(p.c), 1, 1e-12);
  // Dividing by c cancels the sign of the normal, which is left open for this outline.
  EXPECT_NEAR(p.d / p.c, 3, 1e-12);
  std::int32_t collinear = Outline({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, false);
  EXPECT_EQ(OpenOutlinePlane(&object(collinear), 0, &p), 0);

  struct Case {
    ModelPoint p0, p1;
    std::int16_t result;
    Plane plane;
  };
  // Two points do not fix a plane, so a shared coordinate decides, with x tried first: the line
  // along z shares both x and y and gets the plane x = 0. The next cases share y = 2 and z = 3.
  // Two equal points give no line and so no plane.
  for (const Case& c : {Case{{0, 0, 0}, {0, 0, 5}, 1, {1, 0, 0, 0}}, Case{{1, 2, 3}, {4, 2, 0}, 1, {0, 1, 0, 2}},
                        Case{{1, 2, 3}, {4, 5, 3}, 1, {0, 0, 1, 3}}, Case{{1, 1, 1}, {1, 1, 1}, 0, {}}}) {
    std::int32_t line = Outline({c.p0, c.p1}, false);
    Plane out{};
    ASSERT_EQ(OutlinePlaneChecked(&object(line), 0, &out), c.result);
    if (c.result) {
      EXPECT_EQ(out.a, c.plane.a);
      EXPECT_EQ(out.b, c.plane.b);
      EXPECT_EQ(out.c, c.plane.c);
      EXPECT_EQ(out.d, c.plane.d);
    }
  }
  // No coordinate shared: a plane through the line and the origin.
  std::int32_t skew = Outline({{1, 0, 1}, {0, 1, 2}}, false);
  ASSERT_EQ(StraightOutlinePlane(&object(skew), 0, &p), 1);
  EXPECT_NEAR(p.d, 0, 1e-12);
  // With d near 0, this puts the first point of the line in the plane.
  EXPECT_NEAR(p.a * 1 + p.b * 0 + p.c * 1, 0, 1e-12);
}

TEST_F(Planes, FlatnessToleranceAndCounting) {
  std::int32_t f = Outline({{0, 0, 0}, {4, 0, 0.3}, {4, 4, 0}, {0, 4, -0.3}});
  Plane xy{0, 0, 1, 0};
  // The corners lie at most 0.3 off the plane. The wide limit admits that and the narrow one does
  // not; a given tolerance of exactly 0.3 passes, so the limit itself is included.
  EXPECT_EQ(FaceWithinPlaneWide(&object(f), 0, &xy), 1);
  EXPECT_EQ(FaceWithinPlaneNarrow(&object(f), 0, &xy), 0);
  EXPECT_EQ(FaceWithinPlaneTolerance(&object(f), 0, &xy, 0.3), 1);
  EXPECT_EQ(OutlineWithinPlaneNarrow(&object(f), 0, &xy), 0);
  std::int32_t outlines = 0, one = 0;
  EXPECT_EQ(CountFaceSegments(&object(f), 0, &outlines), 4);
  EXPECT_EQ(outlines, 1);
  EXPECT_EQ(CountOutlineSegments(&object(f), 0, &one), 4);
  EXPECT_EQ(one, 1);
}

TEST_F(Planes, CornersIgnoreNearPointsAndStraightRuns) {
  // A square in xy with a doubled corner and a point in the middle of an edge.
  std::int32_t f = Outline({{0, 0, 0}, {0.0005, 0, 0}, {2, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
  std::int32_t corner = -1;
  ASSERT_EQ(NextDistinctCorner(&object(f), 0, &corner), 1);
  EXPECT_EQ(corner, 3) << "the run through (2, 0) is straight";
  const double z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
  // The corner normals lie along z, so their cosine with z is 1 and with x is 0, on either side of
  // the limits given.
  EXPECT_EQ(FaceCornersAlignWithPlane(&object(f), 0, z, 0.99), 1);
  EXPECT_EQ(FaceCornersAlignWithPlane(&object(f), 0, x, 0.5), 0);
  std::int32_t line = Outline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false);
  EXPECT_EQ(NextDistinctCorner(&object(line), 0, &corner), 0);
}

TEST_F(Planes, VolumeOfACubeAndAbortPolling) {
  std::int32_t cube = BuildUnitCube();
  // Starts at a value that is neither 0 nor 1, so the check shows that the flag is also written
  // when nothing was aborted.
  std::int16_t aborted = 5;
  EXPECT_NEAR(std::fabs(ObjectVolume(&object(cube), &aborted)), 1.0, 1e-12);
  EXPECT_EQ(aborted, 0);
  gAbortRequested = 1;
  // An aborted sum gives 0, and so does an open outline below, so a caller has to read the flag to
  // tell them apart.
  EXPECT_EQ(ObjectVolume(&object(cube), &aborted), 0);
  EXPECT_EQ(aborted, 1);
  std::int32_t open = Outline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false);
  EXPECT_EQ(ObjectVolume(&object(open), nullptr), 0) << "open outlines enclose nothing";
}

TEST_F(Planes, PointsWithinPixelsAndRays) {
  window().viewWidth = 200;
  window().drawingRect = {0, 0, 100, 100};
  ModelPoint p{0, 0, 0}, q{5.9, -5.9, 0}, r{6.1, 0, 0};
  // 200 units across 100 pixels make 2 units per pixel, so 3 pixels reach 6 units. The axes are
  // compared separately: q is about 8.3 away in a straight line but 5.9 on each axis.
  EXPECT_TRUE(PointsWithinPixels(&p, &q, kSlot, 3));
  EXPECT_FALSE(PointsWithinPixels(&p, &r, kSlot, 3));
  window().drawingRect = {0, 0, 0, 0};
  // One pixel then spans all 200 units, so 6.1 is well within three of them.
  EXPECT_TRUE(PointsWithinPixels(&p, &r, kSlot, 3)) << "an empty area counts as one pixel";

  ModelPoint a{0, 0, 0}, b{2, 0, 0}, c{2, 2, 0}, d{4, -1, 0};
  // The ray from a through b goes on past b: the segment from c to d crosses y = 0 at about x =
  // 3.33, beyond b at 2, and still counts. In the second call both ends lie below the ray.
  EXPECT_EQ(RayHitsSegment2D(&a, &b, &c, &d), 1);
  ModelPoint below{2, -2, 0};
  EXPECT_EQ(RayHitsSegment2D(&a, &b, &below, &d), 0);
}

}  // namespace
