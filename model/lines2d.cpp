/*
 * Works out slopes, feet of perpendiculars, crossings, circle centres and axis rotations for
 * points given as plain doubles. Most of the 2D functions first sort a line into general,
 * horizontal or vertical with the header's slope rule, then use a formula that does not divide by
 * a vanishing difference. A line passed as slope and intercept follows the same convention, with x
 * in the intercept when it is vertical. Two coincident points have no run and therefore count as a
 * vertical line. The random generator at the end is separate and keeps its state between calls.
 */
#include "model/lines2d.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "model/planes.h"
#include "toolbox/memory.h"

namespace {

// The slope of P to Q by the slope rule, and the line's kind.
double slopeOf(double px, double py, double qx, double qy, std::int16_t* kind) {
  return LineSlope2D(px, py, qx, qy, kind);
}

bool between(double v, double a, double b) { return std::min(a, b) <= v && v <= std::max(a, b); }

// Finds the foot on the endless line through A and B and returns the line's kind. Near-horizontal
// and near-vertical lines are measured straight along y or x, which avoids dividing by a tiny
// slope. If A and B coincide, the line is taken as the vertical through A.
std::int16_t projectPoint(double px, double py, double ax, double ay, double bx, double by, double* footX,
                          double* footY, double* distance) {
  std::int16_t kind;
  double s = slopeOf(ax, ay, bx, by, &kind);
  if (kind == kLineHorizontal) {
    double y = std::fabs(bx - ax) < 1e-7 ? ay : ay + (by - ay) * (px - ax) / (bx - ax);
    *footX = px;
    *footY = y;
    *distance = std::fabs(y - py);
  } else if (kind == kLineVertical) {
    double x = std::fabs(by - ay) < 1e-7 ? ax : ax + (bx - ax) * (py - ay) / (by - ay);
    *footX = x;
    *footY = py;
    *distance = std::fabs(x - px);
  } else {
    // Crosses y = s*x + c with the perpendicular y = -x/s + v through P. For P (0,2) and the line
    // (0,0)-(1,1), c is 0 and v is 2, so the foot is (1,1).
    double c = ay - s * ax;
    double v = py + px / s;
    double fx = (c - v) / (-1 / s - s);
    double fy = v - fx / s;
    *footX = fx;
    *footY = fy;
    *distance = std::hypot(px - fx, py - fy);
  }
  return kind;
}

}  // namespace

// Horizontal and vertical lines snap to exactly 0, pi or plus or minus pi/2. Coincident points
// give pi/2.
double LineAngle2D(double x1, double y1, double x2, double y2) {
  double dx = x2 - x1, dy = y2 - y1;
  std::int16_t kind;
  slopeOf(x1, y1, x2, y2, &kind);
  if (kind == kLineHorizontal) return dx < 0 ? M_PI : 0.0;
  if (kind == kLineVertical) return dy < 0 ? -M_PI / 2 : M_PI / 2;
  return std::atan2(dy, dx);
}

// The product is built in a local array, so out may be the same array as a or b.
void UnitCrossProduct(const double a[3], const double b[3], double out[3]) {
  double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  NormalizeVector(c);
  out[0] = c[0];
  out[1] = c[1];
  out[2] = c[2];
}

// Subtracting the sine makes growing angles turn counterclockwise where y points down: t = pi/2
// gives (cx, cy - r).
void PointOnCircle(double cx, double cy, double r, double t, double* x, double* y) {
  *x = cx + r * std::cos(t);
  *y = cy - r * std::sin(t);
}

void Midpoint2D(double px, double py, double qx, double qy, double* x, double* y) {
  *x = (px + qx) * 0.5;
  *y = (py + qy) * 0.5;
}

// Crosses the perpendicular bisectors of P1P2 and P2P3. For (0,0), (2,0), (2,2) these are x = 1
// and y = 1, so the centre is (1,1). Points on one straight line have parallel bisectors and give
// 0.
std::int16_t CircleCentre2D(double x1, double y1, double x2, double y2, double x3, double y3, double u, double w,
                            double* x, double* y) {
  double m1x, m1y, m2x, m2y;
  Midpoint2D(x1, y1, x2, y2, &m1x, &m1y);
  Midpoint2D(x2, y2, x3, y3, &m2x, &m2y);
  double s1, c1, s2, c2;
  PerpendicularAtEnd2D(1, m1x, m1y, x2, y2, &s1, &c1);
  PerpendicularAtEnd2D(1, m2x, m2y, x2, y2, &s2, &c2);
  // Supplies a second point on each bisector, since the crossing routine takes point pairs. For a
  // sloping bisector u is an absolute x, not an offset, and must differ from the midpoint's x or
  // the two points coincide.
  auto second = [&](double mx, double my, double s, double c, double* ox, double* oy) {
    if (std::fabs(s) < 1e-7) {
      *ox = mx + u;
      *oy = s * (mx + u) + c;
    } else if (std::fabs(s) > 999999) {
      *ox = mx;
      *oy = my + w;
    } else {
      *ox = u;
      *oy = s * u + c;
    }
  };
  double p1x, p1y, p2x, p2y;
  second(m1x, m1y, s1, c1, &p1x, &p1y);
  second(m2x, m2y, s2, c2, &p2x, &p2y);
  return IntersectSegments2D(p1x, p1y, m1x, m1y, p2x, p2y, m2x, m2y, 1e-7, x, y, 2);
}

std::int16_t ProjectPointOnLine2D(double px, double py, double ax, double ay, double bx, double by,
                                  double tolerance, double* footX, double* footY, double* distance) {
  projectPoint(px, py, ax, ay, bx, by, footX, footY, distance);
  return *distance <= tolerance ? 1 : 0;
}

// The foot and distance belong to the endless line and are not clamped to the ends. A point past
// an end gives 0 even when that end is within the tolerance.
std::int16_t ProjectPointOnSegment2D(double px, double py, double ax, double ay, double bx, double by,
                                     double tolerance, double* footX, double* footY, double* distance) {
  std::int16_t kind = projectPoint(px, py, ax, ay, bx, by, footX, footY, distance);
  bool within;
  if (kind == kLineHorizontal)
    within = between(*footX, ax, bx);
  else if (kind == kLineVertical)
    within = between(*footY, ay, by);
  else
    within = std::fabs(bx - ax) > std::fabs(by - ay) ? between(*footX, ax, bx) : between(*footY, ay, by);
  return within && *distance <= tolerance ? 1 : 0;
}

// The outputs are 0 when no crossing was computed. In mode 1 a crossing outside either segment is
// still written, though the result is 0. Parallel lines give 0 even if they overlap.
std::int16_t IntersectSegments2D(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                                 double dy, double tolerance, double* x, double* y, std::int16_t mode) {
  *x = 0;
  *y = 0;
  if (mode == 1) {
    if ((cx > ax && cx > bx && dx > ax && dx > bx) || (cx < ax && cx < bx && dx < ax && dx < bx)) return 0;
    if ((cy > ay && cy > by && dy > ay && dy > by) || (cy < ay && cy < by && dy < ay && dy < by)) return 0;
  }
  std::int16_t k1, k2;
  double s1 = slopeOf(ax, ay, bx, by, &k1);
  double s2 = slopeOf(cx, cy, dx, dy, &k2);
  if (tolerance <= 0) tolerance = 1e-7;
  double px, py;
  if (!CrossLinesBySlope2D(ax, ay, bx, by, s1, k1, cx, cy, dx, dy, s2, k2, tolerance, &px, &py)) return 0;
  *x = px;
  *y = py;
  if (mode == 2) return 1;
  bool onFirst = std::fabs(bx - ax) >= std::fabs(by - ay) ? between(px, ax, bx) : between(py, ay, by);
  bool onSecond = std::fabs(dy - cy) <= std::fabs(dx - cx) ? between(px, cx, dx) : between(py, cy, dy);
  return onFirst && onSecond ? 1 : 0;
}

std::int16_t LineThroughPoints2D(double x1, double y1, double x2, double y2, double* slope, double* intercept,
                                 std::int16_t* kind) {
  double s = slopeOf(x1, y1, x2, y2, kind);
  if (*kind == kLineVertical) {
    *slope = kVerticalSlope;
    *intercept = x1;
  } else if (*kind == kLineHorizontal) {
    *slope = 0;
    *intercept = y1;
  } else {
    *slope = s;
    *intercept = y1 - s * x1;
  }
  return 1;
}

// Side 1 is the side where SideOfLine2D returns 1, and side -1 the other. For (0,0)-(1,1) with d =
// 1.414 and side 1, the line passes through about (1,-1), so the intercept is about -2.
void ParallelLine2D(std::int16_t side, double d, double x1, double y1, double x2, double y2, double* slope,
                    double* intercept) {
  std::int16_t kind;
  double s = slopeOf(x1, y1, x2, y2, &kind);
  // A slope such as 5e-7 is general by the rule, but its perpendicular, -2000000, would count as
  // vertical, so the line is handled as horizontal.
  if (kind == kLineHorizontal || (kind == kLineGeneral && std::fabs(-1 / s) > 999999)) {
    double k = x2 < x1 ? 1 : -1;
    *slope = 0;
    *intercept = y1 + side * k * d;
    return;
  }
  if (kind == kLineVertical) {
    double k = y1 < y2 ? 1 : -1;
    *slope = kVerticalSlope;
    *intercept = x1 + side * k * d;
    return;
  }
  double w = -1 / s;
  double qpx = x1 + 100, qpy = y1 + w * 100;
  double qmx = x1 - 100, qmy = y1 - w * 100;
  double o = (y2 - y1) * qpx + x2 * (y1 - qpy) + x1 * (qpy - y2) >= 0 ? 1 : -1;
  double qx = side * o > 0 ? qpx : qmx;
  double qy = side * o > 0 ? qpy : qmy;
  double len = std::hypot(qx - x1, qy - y1);
  double px = x1 + d * (qx - x1) / len, py = y1 + d * (qy - y1) / len;
  *slope = s;
  *intercept = py - s * px;
}

// For (0,0)-(2,2) and end 2, the slope is -1 and the intercept 2 + 2/1 = 4. An end other than 1
// means the second point.
void PerpendicularAtEnd2D(std::int16_t end, double x1, double y1, double x2, double y2, double* slope,
                          double* intercept) {
  double ex = end == 1 ? x1 : x2, ey = end == 1 ? y1 : y2;
  std::int16_t kind;
  double s = slopeOf(x1, y1, x2, y2, &kind);
  if (kind == kLineHorizontal || (kind == kLineGeneral && std::fabs(-1 / s) > 999999)) {
    *slope = kVerticalSlope;
    *intercept = ex;
  } else if (kind == kLineVertical) {
    *slope = 0;
    *intercept = ey;
  } else {
    *slope = -1 / s;
    *intercept = ey + ex / s;
  }
}

// Failure is -1 here, not 0, so the result must be compared with 1. Slope 0 with intercept 3 and
// slope 1000000 with intercept 5 meet at (5,3).
std::int16_t IntersectSlopeLines2D(double s1, double c1, double s2, double c2, double* x, double* y) {
  *x = 0;
  *y = 0;
  if (std::fabs(s1 - s2) < 1e-7) return -1;
  auto kindOf = [](double s) {
    return std::fabs(s) < 1e-7 ? kLineHorizontal : (std::fabs(s) > 999999 ? kLineVertical : kLineGeneral);
  };
  std::int16_t k1 = kindOf(s1), k2 = kindOf(s2);
  // Catches two vertical lines whose large slopes differ, such as 1000000 and 2000000, which pass
  // the difference test above.
  if (k1 == k2 && k1 != kLineGeneral) return -1;
  if (k1 == kLineHorizontal && k2 == kLineVertical) {
    *x = c2, *y = c1;
  } else if (k1 == kLineVertical && k2 == kLineHorizontal) {
    *x = c1, *y = c2;
  } else if (k1 == kLineHorizontal) {
    *y = c1, *x = (c1 - c2) / s2;
  } else if (k1 == kLineVertical) {
    *x = c1, *y = s2 * c1 + c2;
  } else if (k2 == kLineHorizontal) {
    *y = c2, *x = (c2 - c1) / s1;
  } else if (k2 == kLineVertical) {
    *x = c2, *y = s1 * c2 + c1;
  } else {
    *x = (c2 - c1) / (s1 - s2);
    *y = s1 * *x + c1;
  }
  return 1;
}

std::int16_t FootOfPerpendicular2D(double qx, double qy, double x1, double y1, double x2, double y2, double* x,
                                   double* y) {
  if (std::fabs(y2 - y1) < 1e-10) {
    *x = qx, *y = y1;
    return 1;
  }
  if (std::fabs(x2 - x1) < 1e-10) {
    *x = x1, *y = qy;
    return 1;
  }
  double s = (y2 - y1) / (x2 - x1);
  return IntersectSlopeLines2D(s, y1 - s * x1, -1 / s, qy + qx / s, x, y) == 1 ? 1 : 0;
}

// A point exactly on the line gives -1.
std::int16_t SideOfLine2D(double px, double py, double qx, double qy, double rx, double ry) {
  return (rx - px) * (qy - py) - (ry - py) * (qx - px) > 0 ? 1 : -1;
}

std::int16_t PointsCoincide(const double p[3], const double q[3]) {
  return std::fabs(p[0] - q[0]) < 1e-6 && std::fabs(p[1] - q[1]) < 1e-6 && std::fabs(p[2] - q[2]) < 1e-6;
}

// Applies the turns in the order of the codes, each to the result of the one before. Positive
// angles turn x towards -y, y towards -z and z towards -x. The point comes in by value, so the
// outputs may be the caller's own input variables.
void ApplyAxisRotations(const std::int16_t* codes, std::int16_t count, double x, double y, double z, double ax,
                        double ay, double az, double* outX, double* outY, double* outZ) {
  *outX = x, *outY = y, *outZ = z;
  if (count <= 0) return;
  auto* points = reinterpret_cast<double*>(NewPtr(static_cast<std::uint32_t>(sizeof(double) * 3 * (count + 1))));
  if (!points) {
    MemError();
    ReportMemoryError(-1, -1);
    return;  // the point is given back unrotated
  }
  points[0] = x, points[1] = y, points[2] = z;
  for (std::int16_t i = 0; i < count; ++i) {
    const double* p = points + 3 * i;
    double* q = points + 3 * (i + 1);
    switch (codes[i]) {
      case 1:
        q[0] = p[0], q[1] = p[1] * std::cos(ax) + p[2] * std::sin(ax), q[2] = p[2] * std::cos(ax) - p[1] * std::sin(ax);
        break;
      case 2:
        q[0] = p[0] * std::cos(ay) - p[2] * std::sin(ay), q[1] = p[1], q[2] = p[0] * std::sin(ay) + p[2] * std::cos(ay);
        break;
      case 3:
        q[0] = p[0] * std::cos(az) + p[1] * std::sin(az), q[1] = p[1] * std::cos(az) - p[0] * std::sin(az), q[2] = p[2];
        break;
      default:
        q[0] = p[0], q[1] = p[1], q[2] = p[2];
        break;
    }
  }
  *outX = points[3 * count], *outY = points[3 * count + 1], *outZ = points[3 * count + 2];
  DisposePtr(reinterpret_cast<Ptr>(points));
}

// Finds the turns, about y, then x, then z, that bring d onto +z and r into the xz plane with x
// not negative. For d (1,0,0) and r (0,1,0) the angles are 0, pi/2 and pi/2.
void AxisAnglesFromVectors(const double d[3], const double r[3], double angles[3]) {
  const std::int16_t aboutY[1] = {2}, aboutX[1] = {1};
  double ay = std::atan2(d[0], d[2]);
  double dx, dy, dz, rx, ry, rz;
  ApplyAxisRotations(aboutY, 1, d[0], d[1], d[2], 0, ay, 0, &dx, &dy, &dz);
  ApplyAxisRotations(aboutY, 1, r[0], r[1], r[2], 0, ay, 0, &rx, &ry, &rz);
  double ax = -std::atan2(dy, dz);
  ApplyAxisRotations(aboutX, 1, rx, ry, rz, ax, 0, 0, &rx, &ry, &rz);
  angles[0] = ax;
  angles[1] = ay;
  angles[2] = std::atan2(ry, rx);
}

namespace {
std::uint32_t gRandomState = 1;
}

void SeedRandomBetween(std::uint32_t seed) { gRandomState = seed; }

double RandomBetween(double a, double b) {
  // The classic generator, so that values do not depend on the C library.
  gRandomState = gRandomState * 214013u + 2531011u;
  std::int32_t r = static_cast<std::int32_t>((gRandomState >> 16) & 0x7fff);
  // Wrapping to a signed 16-bit value lets the remainder run from -730 to 730, so both halves of
  // the range are reached. With r = 400, 34959 wraps to -30577 and leaves -606. The last factor is
  // 1/731, which keeps results off the ends.
  auto k = static_cast<std::int16_t>(static_cast<std::uint16_t>(r * 87 + 159));
  std::int32_t rem = k % 731;
  double m = (a + b) * 0.5;
  return m + (b - m) * rem * 0.0013679890560875513;
}
