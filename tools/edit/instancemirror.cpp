/*
 * Builds the matrix that reflects about a point, line or plane and applies it to one symbol
 * instance. Matrices act on row vectors, so the translation stands in row 3 and products read left
 * to right. A kind other than 1 to 3 leaves the identity.
 */
#include "tools/edit/instancemirror.h"

#include "model/matrix.h"
#include "model/objects.h"
#include "model/windows.h"
#include "symbols/instancetransform.h"
#include "tools/edit/mirror.h"
#include "views/planes.h"

void MirrorElementMatrix(const MirrorElement* e, const ReferencePlane* plane, Matrix4* m) {
  SetIdentityMatrix(m);
  if (e->kind == 1) {
    const ModelPoint p = e->point;
    if (e->relative && plane) {
      Matrix4 toPlane, local, a, b;
      if (!InvertMatrix(&plane->planeToWorld, &toPlane)) return;
      ModelPoint q = p;
      TransformPoint(&toPlane, &q);
      SetIdentityMatrix(&local);
      // Half turn in the plane's coordinates: x becomes 2 * q.x - x, so with q.x = 3 a point at 5
      // goes to 1, while z stays.
      local.m[0][0] = local.m[1][1] = -1;
      local.m[3][0] = 2 * q.x, local.m[3][1] = 2 * q.y;
      MultiplyMatrices(&toPlane, &local, &a);
      MultiplyMatrices(&a, &plane->planeToWorld, &b);
      *m = b;
      return;
    }
    for (int i = 0; i < 3; ++i) m->m[i][i] = -1;
    m->m[3][0] = 2 * p.x, m->m[3][1] = 2 * p.y, m->m[3][2] = 2 * p.z;
    return;
  }
  if (e->kind == 2) {
    const double* u = e->unit;
    const double o[3] = {e->origin.x, e->origin.y, e->origin.z};
    const double ou = o[0] * u[0] + o[1] * u[1] + o[2] * u[2];
    for (int i = 0; i < 3; ++i) {
      // Keeps the part along the unit vector and reverses the rest; the translation then leaves
      // the line's own points fixed.
      for (int j = 0; j < 3; ++j) m->m[i][j] = 2 * u[i] * u[j] - (i == j ? 1 : 0);
      m->m[3][i] = 2 * o[i] - 2 * ou * u[i];
    }
    return;
  }
  if (e->kind == 3) {
    const double n[3] = {e->face.a, e->face.b, e->face.c};
    for (int i = 0; i < 3; ++i) {
      // n must have length 1, or the matrix would also distort.
      for (int j = 0; j < 3; ++j) m->m[i][j] = (i == j ? 1 : 0) - 2 * n[i] * n[j];
      m->m[3][i] = 2 * e->face.d * n[i];  // the foot point is distance x normal
    }
  }
}

void MirrorSymbolInstance(std::int16_t window, std::int32_t object, const ReferencePlane* plane,
                          const MirrorElement* element) {
  if (!element || !gWindowRecords || window < 0 || window >= gWindowSlotCount) return;
  ProjectModel& p = gWindowRecords[window].project;
  if (object < 0 || object > *p.lastObject || !p.objects[object].symbol) return;
  // Lines and planes relative to the reference plane are refused by the mirror tool.
  if (element->kind >= 2 && element->relative) return;
  Matrix4 m;
  MirrorElementMatrix(element, plane, &m);
  TransformInstance(window, p.objects[object].symbol, 4, &m);
}
