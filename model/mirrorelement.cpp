/*
 * Reflects a point by finding its foot on the mirror element (a point, line or plane) and stepping
 * equally far beyond it, as 2f - p. An unknown kind leaves the point unchanged.
 */
#include "model/mirrorelement.h"

#include "model/referenceplanes.h"

ModelPoint MirrorLocal(const MirrorElement* e, ModelPoint p) {
  if (e->relative && e->plane) WorldToPlane(e->plane, &p, false);
  return p;
}

void ReflectPoint(const MirrorElement* e, ModelPoint* point) {
  ModelPoint p = MirrorLocal(e, *point);
  ModelPoint f{};
  switch (e->kind) {
    case 1:
      f = e->point;
      break;
    case 2: {
      const double t = (e->unit[0] * (p.x - e->origin.x) + e->unit[1] * (p.y - e->origin.y) +
                        e->unit[2] * (p.z - e->origin.z)) /
                       e->length;
      f = ModelPoint{e->origin.x + t * e->span.x, e->origin.y + t * e->span.y, e->origin.z + t * e->span.z};
      break;
    }
    case 3: {
      // The signed distance to the plane, negated; this needs (a, b, c) to have unit length.
      const double lambda = -(e->face.a * p.x + e->face.b * p.y + e->face.c * p.z - e->face.d);
      f = ModelPoint{p.x + lambda * e->face.a, p.y + lambda * e->face.b, p.z + lambda * e->face.c};
      break;
    }
    default:
      return;
  }
  p.x = 2 * f.x - p.x;
  p.y = 2 * f.y - p.y;
  // In plane coordinates only x and y are mirrored, and z keeps its value.
  if (e->relative && e->plane) {
    PlaneToWorld(e->plane, &p);
  } else {
    p.z = 2 * f.z - p.z;
  }
  *point = p;
}
