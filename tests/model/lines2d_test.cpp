/*
 * Checks the plane geometry helpers with small figures that can be worked out by hand, then a few
 * 3D helpers and the random number function. Lines travel between the helpers as slope and
 * intercept, where slope 1000000 marks a vertical line and the intercept then holds its x. The
 * cases concentrate on the places where the formulas would divide by zero: vertical, horizontal,
 * parallel and coincident input. Results come back through pointers, with a status as the return
 * value where a calculation can fail.
 */
#include "model/lines2d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Lines2D, LineAngles) {
  // Two equal points have no direction, and the answer is fixed at a quarter turn.
  EXPECT_DOUBLE_EQ(LineAngle2D(3, 3, 3, 3), M_PI / 2);
  EXPECT_DOUBLE_EQ(LineAngle2D(0, 0, -1, 0), M_PI);
  EXPECT_DOUBLE_EQ(LineAngle2D(0, 0, 0, -5), -M_PI / 2);
  // A rise of 1e-8 counts as none. The plain arc tangent would give about 1e-8, which this
  // comparison would not accept as 0.
  EXPECT_DOUBLE_EQ(LineAngle2D(0, 0, 1, 1e-8), 0);
  EXPECT_DOUBLE_EQ(LineAngle2D(0, 0, -1, -1), -3 * M_PI / 4);
}

TEST(Lines2D, SlopeAndInterceptForm) {
  struct Case {
    double x1, y1, x2, y2, slope, intercept;
    std::int16_t kind;
  };
  // The general case has slope (5 - 1) / 2 = 2 and meets the y axis at 1. In the last case x
  // differs by 1e-7, so the true slope would be 1e7, but the line is taken as vertical at x = 1.
  for (const Case& c : {Case{2, 1, 2, 7, 1000000, 2, kLineVertical}, Case{0, 3, 5, 3, 0, 3, kLineHorizontal},
                        Case{0, 1, 2, 5, 2, 1, kLineGeneral}, Case{1, 1, 1 + 1e-7, 2, 1000000, 1, kLineVertical}}) {
    double s, i;
    std::int16_t k;
    EXPECT_EQ(LineThroughPoints2D(c.x1, c.y1, c.x2, c.y2, &s, &i, &k), 1);
    EXPECT_EQ(k, c.kind);
    EXPECT_DOUBLE_EQ(s, c.slope);
    EXPECT_DOUBLE_EQ(i, c.intercept);
  }
}

TEST(Lines2D, IntersectSegments) {
  struct Case {
    double ax, ay, bx, by, cx, cy, dx, dy;
    std::int16_t mode, result;
    double x, y;
    const char* what;
  };
  // Mode 1 asks for a crossing on both segments, while mode 2 extends them to full lines. Touching
  // at an end counts as a crossing.
  for (const Case& c : {
           Case{0, 0, 2, 2, 0, 2, 2, 0, 1, 1, 1, 1, "crossing diagonals"},
           Case{0, 0, 4, 0, 2, 0, 6, 0, 1, 0, 0, 0, "overlapping horizontals"},
           Case{1, 0, 1, 4, 1, 2, 1, 6, 2, 0, 0, 0, "vertical lines, even on one line"},
           Case{0, 0, 2, 2, 2, 2, 4, 0, 1, 1, 2, 2, "touching at an end"},
           Case{0, 0, 1, 1, 3, 0, 4, -1, 2, 1, 1.5, 1.5, "lines cross outside both segments"},
           Case{0, 0, 1, 1, 3, 0, 4, -1, 1, 0, 0, 0, "rejected quickly: the second lies right of the first"},
           Case{0, 0, 1, 2, 0, 1, 1, 3, 1, 0, 0, 0, "parallel"},
           Case{3, -1, 3, 5, 0, 0, 6, 3, 1, 1, 3, 1.5, "vertical against general"},
           Case{0, 2, 5, 2, 3, -1, 3, 5, 1, 1, 3, 2, "horizontal against vertical"},
           Case{0, 0, 2, 2, 5, 1, 6, 1, 2, 1, 1, 1, "general against horizontal, as lines"},
       }) {
    // The start value -9 shows that the rows without a crossing write 0, 0 and do not leave the
    // outputs alone.
    double x = -9, y = -9;
    EXPECT_EQ(IntersectSegments2D(c.ax, c.ay, c.bx, c.by, c.cx, c.cy, c.dx, c.dy, 0, &x, &y, c.mode), c.result)
        << c.what;
    EXPECT_NEAR(x, c.x, 1e-12) << c.what;
    EXPECT_NEAR(y, c.y, 1e-12) << c.what;
  }
  // In mode 1 a crossing off the segments is still written out.
  double x, y;
  // The lines y = x and y = 1 - x meet at 0.5, 0.5, left of the second segment, which starts at x
  // = 1. The bounding boxes touch, so the quick rejection that gives 0, 0 in the table does not
  // apply.
  EXPECT_EQ(IntersectSegments2D(0, 0, 2, 2, 1, 0, 4, -3, 0, &x, &y, 1), 0);
  EXPECT_NEAR(x, 0.5, 1e-12);
  EXPECT_NEAR(y, 0.5, 1e-12);
}

TEST(Lines2D, SlopeLinesFeetAndProjections) {
  double x = 7, y = 7;
  // Equal slopes give -1 and clear the point, even though x and y held 7 before.
  EXPECT_EQ(IntersectSlopeLines2D(2, 1, 2, 5, &x, &y), -1);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(IntersectSlopeLines2D(0, 3, 1000000, 2, &x, &y), 1);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 3);
  EXPECT_EQ(IntersectSlopeLines2D(1, 0, -1, 4, &x, &y), 1);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 2);

  EXPECT_EQ(FootOfPerpendicular2D(1, 5, 0, 0, 4, 0, &x, &y), 1);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(FootOfPerpendicular2D(0, 2, 0, 0, 2, 2, &x, &y), 1);
  EXPECT_NEAR(x, 1, 1e-12);
  EXPECT_NEAR(y, 1, 1e-12);

  double fx, fy, d;
  // The foot 3, 3 is past the end 2, 2, so the result is 0 even with a distance limit of 10. Foot
  // and distance are still filled in.
  EXPECT_EQ(ProjectPointOnSegment2D(5, 1, 0, 0, 2, 2, 10, &fx, &fy, &d), 0) << "the foot lies beyond the end";
  EXPECT_NEAR(fx, 3, 1e-12);
  EXPECT_NEAR(fy, 3, 1e-12);
  EXPECT_NEAR(d, std::sqrt(8.0), 1e-12);
  // A full line has no ends, so the distance alone decides: sqrt(8), about 2.83, is within 3 but
  // not within 2.
  EXPECT_EQ(ProjectPointOnLine2D(5, 1, 0, 0, 2, 2, 3, &fx, &fy, &d), 1);
  EXPECT_EQ(ProjectPointOnLine2D(5, 1, 0, 0, 2, 2, 2, &fx, &fy, &d), 0);
  // A distance equal to the limit is accepted.
  EXPECT_EQ(ProjectPointOnSegment2D(1, 3, 0, 0, 4, 0, 3, &fx, &fy, &d), 1);
  EXPECT_EQ(fx, 1);
  EXPECT_EQ(d, 3);
}

TEST(Lines2D, ParallelAndPerpendicularLines) {
  double s, c;
  // The first argument chooses the end, 1 or 2, through which the perpendicular runs.
  PerpendicularAtEnd2D(1, 0, 0, 4, 0, &s, &c);
  EXPECT_EQ(s, 1000000);
  EXPECT_EQ(c, 0);
  PerpendicularAtEnd2D(2, 0, 0, 0, 4, &s, &c);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(c, 4);
  PerpendicularAtEnd2D(2, 0, 0, 2, 2, &s, &c);
  EXPECT_EQ(s, -1);
  EXPECT_EQ(c, 4);
  // Right of the direction with y up: below a line running in +x.
  ParallelLine2D(1, 2, 0, 0, 5, 0, &s, &c);
  EXPECT_EQ(c, -2);
  ParallelLine2D(-1, 2, 0, 0, 0, 5, &s, &c);
  EXPECT_EQ(s, 1000000);
  EXPECT_EQ(c, -2);
  // Moving a line of slope 1 sideways by sqrt(2) shifts its intercept by sqrt(2) * sqrt(1 + 1) =
  // 2.
  ParallelLine2D(1, std::sqrt(2.0), 0, 0, 1, 1, &s, &c);
  EXPECT_NEAR(s, 1, 1e-12);
  EXPECT_NEAR(c, -2, 1e-12);
  EXPECT_EQ(SideOfLine2D(0, 0, 0, 1, 1, 0), 1);
  EXPECT_EQ(SideOfLine2D(0, 0, 0, -1, 1, 0), -1);
  // There is no separate answer for a point on the line; it counts with the -1 side.
  EXPECT_EQ(SideOfLine2D(0, 0, 2, 0, 1, 0), -1) << "on the line";
}

TEST(Lines2D, CircleCentre) {
  double x, y;
  EXPECT_EQ(CircleCentre2D(0, 0, 1, 1, 2, 0, 0, 0, &x, &y), 1);
  EXPECT_NEAR(x, 1, 1e-12);
  EXPECT_NEAR(y, 0, 1e-12);
  // Three points on one line have no circle, and the result is 0.
  EXPECT_EQ(CircleCentre2D(0, 0, 1, 0, 2, 0, 0, 0, &x, &y), 0);
  EXPECT_EQ(CircleCentre2D(0, 0, 4, 0, 4, 4, 1, 1, &x, &y), 1);
  EXPECT_NEAR(x, 2, 1e-9);
  EXPECT_NEAR(y, 2, 1e-9);
  double px, py;
  PointOnCircle(1, 1, 2, M_PI / 2, &px, &py);
  EXPECT_NEAR(px, 1, 1e-15);
  EXPECT_NEAR(py, -1, 1e-15) << "y grows downwards";
}

TEST(Lines2D, ThreeDimensionalHelpers) {
  const std::int16_t aboutZ[1] = {3};
  double x, y, z;
  // Axis 3 is z here, and a quarter turn takes +x to -y.
  ApplyAxisRotations(aboutZ, 1, 1, 0, 0, 0, 0, M_PI / 2, &x, &y, &z);
  EXPECT_NEAR(x, 0, 1e-15);
  EXPECT_NEAR(y, -1, 1e-15);
  ApplyAxisRotations(aboutZ, 0, 4, 5, 6, 0, 0, 1, &x, &y, &z);
  EXPECT_EQ(x, 4);
  const double p[3] = {0, 0, 0}, q[3] = {0, 0, 0.000001}, r[3] = {0, 0, 0.0000009};
  // The tolerance is exclusive: points 0.000001 apart are already distinct.
  EXPECT_EQ(PointsCoincide(p, q), 0);
  EXPECT_EQ(PointsCoincide(p, r), 1);
  const double d[3] = {1, 2, 3}, ref[3] = {0, 1, 0};
  double angles[3];
  // The two angles, applied about y and then x, turn d onto the z axis. Its length sqrt(1 + 4 + 9)
  // is all that remains, in z.
  AxisAnglesFromVectors(d, ref, angles);
  const std::int16_t yThenX[2] = {2, 1};
  ApplyAxisRotations(yThenX, 2, d[0], d[1], d[2], angles[0], angles[1], 0, &x, &y, &z);
  EXPECT_NEAR(x, 0, 1e-12);
  EXPECT_NEAR(y, 0, 1e-12);
  EXPECT_NEAR(z, std::sqrt(14.0), 1e-12);
  const double a[3] = {2, 0, 0}, b[3] = {0, 3, 0};
  double n[3];
  UnitCrossProduct(a, b, n);
  EXPECT_EQ(n[2], 1);
}

TEST(Lines2D, RandomBetweenUsesTheClassicGenerator) {
  SeedRandomBetween(1);
  EXPECT_EQ(RandomBetween(5, 5), 5);
  // rand() of the classic generator from seed 1 gives 41, then 18467.
  SeedRandomBetween(1);
  // The draw 41 gives 41 * 87 + 159 = 3726, whose remainder by 731 is 71. Half the range is 731,
  // so the value is 731 + 71 = 802.
  double first = RandomBetween(0, 1462);
  EXPECT_NEAR(first, 731 + 731 * ((41 * 87 + 159) % 731) / 731.0, 1e-9);
  double second = RandomBetween(0, 1462);
  // The sum 1606788 does not fit 16 bits and wraps to -31612. Its remainder is -179, so the value
  // falls below the middle, at 552.
  std::int16_t k = static_cast<std::int16_t>(18467 * 87 + 159);
  EXPECT_NEAR(second, 731 + 731 * (k % 731) / 731.0, 1e-9);
  SeedRandomBetween(12345);
  for (int i = 0; i < 200; ++i) {
    double v = RandomBetween(-2, 2);
    // The remainder is at most 730 in size, so the bounds themselves are not reached.
    EXPECT_LT(std::fabs(v), 2.0);
  }
}

}  // namespace
