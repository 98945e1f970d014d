/*
 * Tests three points for collinearity by comparing the directions from the middle argument to the
 * other two.
 */
#include "tools/generate/geometry.h"

#include "model/planes.h"

std::int16_t PointsCollinear(const ModelPoint* a, const ModelPoint* m, const ModelPoint* b) {
  double u[3] = {a->x - m->x, a->y - m->y, a->z - m->z};
  double v[3] = {b->x - m->x, b->y - m->y, b->z - m->z};
  NormalizeVector(u);
  NormalizeVector(v);
  double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  // A dot product near -1 means M lies between A and B; the tolerance is about a quarter of a
  // degree.
  return dot > 0.99999 || dot < -0.99999;
}
