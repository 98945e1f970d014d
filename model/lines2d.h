// Plane geometry of the drawing and snapping tools, and a few 3D helpers.
//
// Slope rule: a line is vertical when |slope| > 999999 (stored as slope 1000000
// with its x as intercept) and horizontal when |slope| < 1e-7.
#pragma once

#include <cstdint>

constexpr double kVerticalSlope = 1000000.0;

constexpr std::int16_t kLineGeneral = 0;
constexpr std::int16_t kLineHorizontal = 1;
constexpr std::int16_t kLineVertical = 2;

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
