/*
 * Does small geometric jobs on slope lines, contour rings and vertex angles. The two ring
 * functions follow the next links of the shared contour nodes; one of them refills the shared
 * polygon buffer from its start, dropping what it held.
 */
#include "solids/contours.h"

#include <cmath>
#include <cstdlib>

#include "model/planes.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "solids/worktables.h"

double VectorAngle(double a, double b) {
  double t = std::atan2(a, b);
  return t < 0 ? t + 6.2832 : t;
}

// A slope of 2 through (4, 3) gives the slope -0.5 and the intercept 3 + 0.5 * 4 = 5.
void PerpendicularLine2D(double x, double y, double slope, double* outSlope, double* outIntercept) {
  if (std::fabs(slope) > 999999.9) {
    *outSlope = 0;
    *outIntercept = y;
  } else if (std::fabs(slope) < 1e-7) {
    *outSlope = 1e6;
    *outIntercept = x;
  } else {
    *outSlope = -1 / slope;
    *outIntercept = y - (-1 / slope) * x;
  }
}

std::int16_t ContourOrientation(std::int32_t firstNode) {
  // Result nodes carry negated point indices; the walk is bounded by the table.
  double s = 0;
  std::int32_t n = firstNode;
  for (std::int32_t k = 0; k <= gContourNodeLast; ++k) {
    std::int32_t m = gContourNodes[n].next;
    // An open ring closes from its last node back to its first.
    const bool open = m < 0;
    if (open) m = firstNode;
    const ContourPoint& p = gContourPoints[std::abs(gContourNodes[n].point)];
    const ContourPoint& q = gContourPoints[std::abs(gContourNodes[m].point)];
    // With u to the right and v up, a counterclockwise ring comes out as -1: the square (0,0),
    // (1,0), (1,1), (0,1) sums to -2.
    s += p.v * q.u - q.v * p.u;
    n = m;
    if (open || n == firstNode) break;
  }
  if (std::fabs(s) < 1e-7) return 0;
  return s < 0 ? -1 : 1;
}

std::int16_t LoadContourIntoPolygonBuffer(std::int32_t firstNode) {
  gPolygonVertexLast = -1;
  std::int32_t n = firstNode;
  for (std::int32_t k = 0; k <= gContourNodeLast; ++k) {
    if (!GrowPolygonVertexBuffer(gPolygonVertexLast, 1)) return 0;
    const ContourPoint& p = gContourPoints[std::abs(gContourNodes[n].point)];
    gPolygonVertices[++gPolygonVertexLast] = {p.u, p.v, 1};
    n = gContourNodes[n].next;
    if (n == firstNode || n < 0) break;
  }
  if (!GrowPolygonVertexBuffer(gPolygonVertexLast, 1)) return 0;
  // The first vertex is repeated to close the polygon, so a triangle leaves gPolygonVertexLast at
  // 3. The copy is taken before the first vertex's edge is cleared, so the clearing does not reach
  // it.
  gPolygonVertices[gPolygonVertexLast + 1] = gPolygonVertices[0];
  ++gPolygonVertexLast;
  gPolygonVertices[0].edge = 0;
  return 1;
}

double AngleAtPoint(std::int16_t window, const ModelPoint* p1, const ModelPoint* p2, const ModelPoint* p3) {
  if (OrientationInCoordinatePlane(kPlaneXY, p1, p2, p3) == 0 && OrientationInCoordinatePlane(kPlaneYZ, p1, p2, p3) == 0 &&
      OrientationInCoordinatePlane(kPlaneZX, p1, p2, p3) == 0)
    return 3.14;
  std::int16_t code;
  if (auto f = gModelViewNotices->setTempPlaneThroughPoints) f(window, p1, p2, p3, &code);
  ModelPoint q = *p3;
  // q is a copy, so the caller's p3 stays in world coordinates. The conversion reads plane record
  // 3 and so has to come before the planes are restored.
  WorldToPlane(&gWindowRecords[window].planes[3], &q, false);
  if (auto f = gModelViewNotices->restoreReferencePlanes) f(window, code);
  double angle = VectorAngle(q.y, q.x);
  return std::fabs(angle) < 1e-7 ? 3.14 : angle;
}
