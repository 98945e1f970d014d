// Small geometric helpers shared by the polygon Boolean, the 2D Boolean of
// surface objects, rounding and the display code: the angle of a 2D vector,
// the perpendicular of a slope line, the turning sense of a contour ring of
// the polygon tables, loading a ring into the 2D polygon buffer, and the angle
// at a vertex between two edges.
//
// Slope lines code a vertical line by the slope 1e6 with its x as intercept.
#pragma once

#include <cstdint>

#include "model/points.h"

// atan2(a, b) in [0, 6.2832): 6.2832 (not 2 pi) is added to a negative angle.
double VectorAngle(double a, double b);
void PerpendicularLine2D(double x, double y, double slope, double* outSlope, double* outIntercept);
// +1, -1, or 0 when twice the ring's area is below 1e-7.
std::int16_t ContourOrientation(std::int32_t firstNode);
// 1, or 0 when the buffer cannot grow.
std::int16_t LoadContourIntoPolygonBuffer(std::int32_t firstNode);
// The angle in radians at p2 between p2->p1 and p2->p3, 3.14 for collinear points.
double AngleAtPoint(std::int16_t window, const ModelPoint* p1, const ModelPoint* p2, const ModelPoint* p3);
