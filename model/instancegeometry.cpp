/*
 * Turns a symbol instance's scale, rotation and offset into one 4 by 4 matrix and carries the
 * corners of its stored box through it. InstanceBoxCorners builds the matrix once through
 * BuildInstanceMatrix and applies it to eight local corners in turn. Nothing is kept between
 * calls, so a changed record takes effect at the next call.
 */
#include "model/instancegeometry.h"

#include <cmath>

#include "model/matrix.h"
#include "model/optblocks.h"

void BuildInstanceMatrix(const SymbolInstanceRecord* instance, Matrix4* m) {
  Matrix4 s, z, y, x, t, a, b;
  SetIdentityMatrix(&s);
  s.m[0][0] = instance->scale.x, s.m[1][1] = instance->scale.y, s.m[2][2] = instance->scale.z;
  const double cz = std::cos(instance->rotation.z), sz = std::sin(instance->rotation.z);
  const double cy = std::cos(instance->rotation.y), sy = std::sin(instance->rotation.y);
  const double cx = std::cos(instance->rotation.x), sx = std::sin(instance->rotation.x);
  SetIdentityMatrix(&z);
  z.m[0][0] = cz, z.m[0][1] = sz, z.m[1][0] = -sz, z.m[1][1] = cz;
  SetIdentityMatrix(&y);
  y.m[0][0] = cy, y.m[0][2] = -sy, y.m[2][0] = sy, y.m[2][2] = cy;
  SetIdentityMatrix(&x);
  x.m[1][1] = cx, x.m[1][2] = sx, x.m[2][1] = -sx, x.m[2][2] = cx;
  SetIdentityMatrix(&t);
  t.m[3][0] = instance->offset.x, t.m[3][1] = instance->offset.y, t.m[3][2] = instance->offset.z;
  // The order matters: x scale 2, a quarter turn about z and offset (5, 0, 0) take (1, 0, 0) to
  // (2, 0, 0), (0, 2, 0), then (5, 2, 0). a and b alternate so that no product overwrites its own
  // input.
  MultiplyMatrices(&s, &z, &a);
  MultiplyMatrices(&a, &y, &b);
  MultiplyMatrices(&b, &x, &a);
  MultiplyMatrices(&a, &t, m);
}

void InstanceBoxCorners(std::int16_t, const SymbolInstanceRecord* instance, ModelPoint corners[8]) {
  const ModelPoint& a = instance->boxMinimum;
  const ModelPoint& b = instance->boxMaximum;
  // Point order of the shared table: the bottom face's ring, then the top face's.
  const ModelPoint box[8] = {{a.x, a.y, a.z}, {a.x, b.y, a.z}, {b.x, b.y, a.z}, {b.x, a.y, a.z},
                             {a.x, a.y, b.z}, {a.x, b.y, b.z}, {b.x, b.y, b.z}, {b.x, a.y, b.z}};
  Matrix4 m;
  BuildInstanceMatrix(instance, &m);
  for (int i = 0; i < 8; ++i) {
    corners[i] = box[i];
    TransformPoint(&m, &corners[i]);
  }
}
