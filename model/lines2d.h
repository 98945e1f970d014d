// Plane geometry of the drawing and snapping tools, and a few 3D helpers.
//
// Slope rule: a line is vertical when |slope| > 999999 (stored as slope 1000000
// with its x as intercept) and horizontal when |slope| < 1e-7.
#pragma once

#include <cmath>
#include <cstdint>

constexpr double kVerticalSlope = 1000000.0;

constexpr std::int16_t kLineGeneral = 0;
constexpr std::int16_t kLineHorizontal = 1;
constexpr std::int16_t kLineVertical = 2;

// The slope of P to Q by the slope rule, and the line's kind.
inline double LineSlope2D(double px, double py, double qx, double qy, std::int16_t* kind) {
  double run = qx - px;
  double s = std::fabs(run) < 1.1754943508222875e-38 ? kVerticalSlope : (qy - py) / run;  // smallest normal float
  if (std::fabs(s) > 999999)
    *kind = kLineVertical;
  else if (std::fabs(s) < 1e-7)
    *kind = kLineHorizontal;
  else
    *kind = kLineGeneral;
  return s;
}

// Where the line AB (slope s1, kind k1) meets the line CD (s2, k2); false when
// they are parallel by the tolerance or by kind. IntersectSegments2D's core,
// inline for loops that cross one line with many.
inline bool CrossLinesBySlope2D(double ax, double ay, double bx, double by, double s1, std::int16_t k1, double cx,
                                double cy, double dx, double dy, double s2, std::int16_t k2, double tolerance,
                                double* x, double* y) {
  if (k1 == kLineGeneral && k2 == kLineGeneral) {
    if (std::fabs(s1 - s2) < tolerance) return false;
    double c1 = ay - s1 * ax, c2 = cy - s2 * cx;
    *x = (c2 - c1) / (s1 - s2);
    *y = s1 * *x + c1;
  } else if (k1 == kLineGeneral && k2 == kLineHorizontal) {
    *y = cy;
    *x = std::fabs(by - ay) < 1e-7 ? ax : ax + (bx - ax) * (cy - ay) / (by - ay);
  } else if (k1 == kLineGeneral && k2 == kLineVertical) {
    *x = cx;
    *y = std::fabs(bx - ax) < 1e-7 ? ay : ay + (cx - ax) * (by - ay) / (bx - ax);
  } else if (k1 == kLineHorizontal && k2 == kLineGeneral) {
    *y = ay;
    *x = std::fabs(dy - cy) < 1e-7 ? cx : cx + (dx - cx) * (ay - cy) / (dy - cy);
  } else if (k1 == kLineVertical && k2 == kLineGeneral) {
    *x = ax;
    *y = std::fabs(dx - cx) < 1e-7 ? cy : cy + (ax - cx) * (dy - cy) / (dx - cx);
  } else if (k1 == kLineHorizontal && k2 == kLineVertical) {
    *x = cx;
    *y = ay;
  } else if (k1 == kLineVertical && k2 == kLineHorizontal) {
    *x = ax;
    *y = cy;
  } else {
    return false;  // both horizontal or both vertical, whether or not they coincide
  }
  return true;
}

double LineAngle2D(double x1, double y1, double x2, double y2);
void UnitCrossProduct(const double a[3], const double b[3], double out[3]);
void PointOnCircle(double cx, double cy, double r, double t, double* x, double* y);
void Midpoint2D(double px, double py, double qx, double qy, double* x, double* y);
std::int16_t CircleCentre2D(double x1, double y1, double x2, double y2, double x3, double y3, double u, double w,
                            double* x, double* y);
std::int16_t ProjectPointOnLine2D(double px, double py, double ax, double ay, double bx, double by,
                                  double tolerance, double* footX, double* footY, double* distance);
std::int16_t ProjectPointOnSegment2D(double px, double py, double ax, double ay, double bx, double by,
                                     double tolerance, double* footX, double* footY, double* distance);
// mode 1 segments, 2 lines.
std::int16_t IntersectSegments2D(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                                 double dy, double tolerance, double* x, double* y, std::int16_t mode);
std::int16_t LineThroughPoints2D(double x1, double y1, double x2, double y2, double* slope, double* intercept,
                                 std::int16_t* kind);
void ParallelLine2D(std::int16_t side, double d, double x1, double y1, double x2, double y2, double* slope,
                    double* intercept);
void PerpendicularAtEnd2D(std::int16_t end, double x1, double y1, double x2, double y2, double* slope,
                          double* intercept);
std::int16_t IntersectSlopeLines2D(double s1, double c1, double s2, double c2, double* x, double* y);
std::int16_t FootOfPerpendicular2D(double qx, double qy, double x1, double y1, double x2, double y2, double* x,
                                   double* y);
std::int16_t SideOfLine2D(double px, double py, double qx, double qy, double rx, double ry);
std::int16_t PointsCoincide(const double p[3], const double q[3]);
void ApplyAxisRotations(const std::int16_t* codes, std::int16_t count, double x, double y, double z, double ax,
                        double ay, double az, double* outX, double* outY, double* outZ);
void AxisAnglesFromVectors(const double d[3], const double r[3], double angles[3]);
// Seeds the classic generator RandomBetween draws from.
void SeedRandomBetween(std::uint32_t seed);
double RandomBetween(double a, double b);
