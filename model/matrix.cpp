/*
 * Builds, combines, inverts and applies 4 x 4 matrices, and takes one apart again into origin,
 * scales and angles. The compound builders make simple matrices and chain them with
 * MultiplyMatrices through temporaries, because a product is written while its factors are still
 * being read. Several setters write only their own entries, so the matrix must already hold
 * suitable values elsewhere, such as the identity.
 */
#include "model/matrix.h"

#include <cmath>
#include <cstring>

#include "model/lines2d.h"
#include "model/windows.h"

namespace {

using Wide = long double;  // sums of products are accumulated wider than double

ModelPoint transformed(const Matrix4* m, double x, double y, double z) {
  ModelPoint p{x, y, z};
  TransformPoint(m, &p);
  return p;
}

// The vector (no translation) times a matrix.
void rotateVector(const Matrix4& r, ModelPoint* v) {
  // Works from a copy, since each component of the result needs all three old ones.
  ModelPoint in = *v;
  v->x = static_cast<double>(Wide(in.x) * r.m[0][0] + Wide(in.y) * r.m[1][0] + Wide(in.z) * r.m[2][0]);
  v->y = static_cast<double>(Wide(in.x) * r.m[0][1] + Wide(in.y) * r.m[1][1] + Wide(in.z) * r.m[2][1]);
  v->z = static_cast<double>(Wide(in.x) * r.m[0][2] + Wide(in.y) * r.m[1][2] + Wide(in.z) * r.m[2][2]);
}

// The angle whose tangent is u / v, in the full circle. When v is within 1e-7 of zero the result
// snaps to a quarter turn by the sign of u, and u = 0 then gives the negative one.
double guardedAngle(double u, double v) {
  if (std::fabs(v) < 1e-7) return u > 0 ? M_PI / 2 : -M_PI / 2;
  return std::atan2(u, v);
}

double length(const ModelPoint& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

bool finite(const Matrix4& m) {
  for (auto& row : m.m)
    for (double e : row)
      if (!std::isfinite(e)) return false;
  return true;
}

}  // namespace

void SetIdentityMatrix(Matrix4* m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m->m[r][c] = r == c ? 1.0 : 0.0;
}

void CopyMatrix(const Matrix4* source, Matrix4* destination) { std::memmove(destination, source, sizeof(Matrix4)); }

void MultiplyMatrices(const Matrix4* a, const Matrix4* b, Matrix4* c) {
  for (int r = 0; r < 4; ++r) {
    for (int k = 0; k < 4; ++k) {
      Wide sum = 0;
      for (int j = 0; j < 4; ++j) sum += Wide(a->m[r][j]) * b->m[j][k];
      c->m[r][k] = static_cast<double>(sum);
    }
  }
}

// Gauss-Jordan elimination on the source with the identity beside it: once the left half is
// reduced, the right half is the inverse. All work happens in w, so source and destination may be
// the same matrix.
std::int16_t InvertMatrix(const Matrix4* source, Matrix4* destination) {
  Wide w[4][8];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      w[r][c] = source->m[r][c];
      w[r][c + 4] = r == c ? 1 : 0;
    }
  }
  for (int i = 0; i < 4; ++i) {
    // The largest remaining entry in the column becomes the pivot, which limits rounding error.
    // Only an exact zero there counts as singular.
    int pivot = i;
    for (int r = i + 1; r < 4; ++r)
      if (std::fabs(w[r][i]) > std::fabs(w[pivot][i])) pivot = r;
    if (w[pivot][i] == 0) return 0;
    if (pivot != i)
      for (int c = i; c < 8; ++c) std::swap(w[pivot][c], w[i][c]);
    Wide p = w[i][i];
    for (int c = i; c < 8; ++c) w[i][c] /= p;
    for (int j = 0; j < 4; ++j) {
      if (j == i) continue;
      Wide f = w[j][i];
      // Starts after column i, whose old values stay in place because no later step reads them.
      for (int c = i + 1; c < 8; ++c) w[j][c] -= f * w[i][c];
    }
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) destination->m[r][c] = static_cast<double>(w[r][c + 4]);
  return 1;
}

// Writes just the four entries of the plane a, b. The factors p and q carry the signs of the two
// sines, so they set the direction of the turn.
void SetPlaneRotation(Matrix4* m, int a, int b, double p, double q, double t) {
  m->m[a][a] = std::cos(t);
  m->m[a][b] = p * std::sin(t);
  m->m[b][a] = q * std::sin(t);
  m->m[b][b] = std::cos(t);
}

void SetMatrixScale(Matrix4* m, double sx, double sy, double sz) {
  m->m[0][0] = sx;
  m->m[1][1] = sy;
  m->m[2][2] = sz;
}

void SetMatrixTranslation(Matrix4* m, double tx, double ty, double tz) {
  m->m[3][0] = tx;
  m->m[3][1] = ty;
  m->m[3][2] = tz;
}

void MakeTranslationMatrix(Matrix4* m, const ModelPoint* t) {
  SetIdentityMatrix(m);
  SetMatrixTranslation(m, t->x, t->y, t->z);
}

// Moves p to the origin, scales, and moves back, so p itself stays fixed. With p.x = 10 and factor
// 2, x = 12 goes to 2, then 4, then 14.
void MakeScaleAboutPoint(Matrix4* result, const ModelPoint* p, const ModelPoint* factors) {
  Matrix4 to, scale, back, temp;
  ModelPoint minus{-p->x, -p->y, -p->z};
  MakeTranslationMatrix(&to, &minus);
  SetIdentityMatrix(&scale);
  SetMatrixScale(&scale, factors->x, factors->y, factors->z);
  MakeTranslationMatrix(&back, p);
  MultiplyMatrices(&to, &scale, &temp);
  MultiplyMatrices(&temp, &back, result);
}

void MakeRotationAboutPoint(Matrix4* result, const ModelPoint* p, double angle, std::int16_t axis) {
  Matrix4 to, rotation, back, temp;
  ModelPoint minus{-p->x, -p->y, -p->z};
  MakeTranslationMatrix(&to, &minus);
  MakeAxisRotationMatrix(&rotation, angle, axis);
  MakeTranslationMatrix(&back, p);
  MultiplyMatrices(&to, &rotation, &temp);
  MultiplyMatrices(&temp, &back, result);
}

// With row vectors, a positive angle turns against the right-hand rule: 90 degrees about axis 2
// takes (1, 0, 0) to (0, -1, 0). An axis outside 0 to 2 leaves the identity.
void MakeAxisRotationMatrix(Matrix4* m, double t, std::int16_t axis) {
  SetIdentityMatrix(m);
  double c = std::cos(t), s = std::sin(t);
  switch (axis) {
    case 0:
      m->m[1][1] = m->m[2][2] = c;
      m->m[1][2] = -s;
      m->m[2][1] = s;
      break;
    case 1:
      m->m[0][0] = m->m[2][2] = c;
      m->m[0][2] = s;
      m->m[2][0] = -s;
      break;
    case 2:
      m->m[0][0] = m->m[1][1] = c;
      m->m[0][1] = -s;
      m->m[1][0] = s;
      break;
    default:
      break;
  }
}

// Reflects in the plane where the coordinate equals v, as 2v - x: with v = 5, 3 becomes 7. An axis
// outside 0 to 2 leaves the identity.
void MakeMirrorMatrix(Matrix4* m, double v, std::int16_t axis) {
  SetIdentityMatrix(m);
  if (axis < 0 || axis > 2) return;
  m->m[axis][axis] = -1;
  m->m[3][axis] = 2 * v;
}

// Rounds each entry to the nearest multiple of step, halves going up: with step 0.5, 1.3 becomes
// 1.5. A zero step would divide by zero, so it leaves the matrix alone.
void SnapMatrixEntries(Matrix4* m, double step) {
  if (!(step != 0)) return;
  for (auto& row : m->m)
    for (double& e : row) e = step * std::floor(e / step + 0.5);
}

// Ignores the fourth column and does no divide, so a perspective matrix needs
// TransformPointHomogeneous or TransformPoint4 instead.
void TransformPoint(const Matrix4* m, ModelPoint* point) {
  Wide x = point->x, y = point->y, z = point->z;
  point->x = static_cast<double>(x * m->m[0][0] + y * m->m[1][0] + z * m->m[2][0] + m->m[3][0]);
  point->y = static_cast<double>(x * m->m[0][1] + y * m->m[1][1] + z * m->m[2][1] + m->m[3][1]);
  point->z = static_cast<double>(x * m->m[0][2] + y * m->m[1][2] + z * m->m[2][2] + m->m[3][2]);
}

void TransformPointHomogeneous(const Matrix4* m, const ModelPoint* point, double out[4]) {
  Wide x = point->x, y = point->y, z = point->z;
  for (int c = 0; c < 4; ++c) out[c] = static_cast<double>(x * m->m[0][c] + y * m->m[1][c] + z * m->m[2][c] + m->m[3][c]);
}

void TransformPoint4(const Matrix4* m, double point[4]) {
  Wide in[4] = {point[0], point[1], point[2], point[3]};
  for (int c = 0; c < 4; ++c)
    point[c] = static_cast<double>(in[0] * m->m[0][c] + in[1] * m->m[1][c] + in[2] * m->m[2][c] + in[3] * m->m[3][c]);
}

void TransformPoint2D(const Matrix4* m, double* x, double* y) {
  Wide px = *x, py = *y;
  *x = static_cast<double>(px * m->m[0][0] + py * m->m[1][0] + m->m[3][0]);
  *y = static_cast<double>(px * m->m[0][1] + py * m->m[1][1] + m->m[3][1]);
}

// Chains five steps: t puts the eye at the origin, h turns the direction to the eye into the XZ
// plane, v turns it onto Z, f flips Z, and w applies the twist. The centre therefore lands on the
// positive Z axis at distance g from the eye.
std::int16_t MakeViewOrientationMatrix(Matrix4* result, const ModelPoint* centre, const ModelPoint* eye,
                                       double twist) {
  double dx = eye->x - centre->x, dy = eye->y - centre->y, dz = eye->z - centre->z;
  double l = std::sqrt(dx * dx + dy * dy);
  double g = std::sqrt(dx * dx + dy * dy + dz * dz);
  // An eye on the centre has no direction: the caller keeps its matrix.
  if (!(g > 1e-12)) return 0;
  Matrix4 t, h, v, f, w, a, b;
  ModelPoint minus{-eye->x, -eye->y, -eye->z};
  MakeTranslationMatrix(&t, &minus);
  SetIdentityMatrix(&h);
  // When both horizontal offsets are at most 0.01, h stays the identity; this also keeps l = 0 out
  // of the divisions.
  if (std::fabs(dx) > 0.01 || std::fabs(dy) > 0.01) {
    h.m[0][0] = dx / l;
    h.m[0][1] = -dy / l;
    h.m[1][0] = dy / l;
    h.m[1][1] = dx / l;
  }
  SetIdentityMatrix(&v);
  v.m[0][0] = dz / g;
  v.m[0][2] = l / g;
  v.m[2][0] = -l / g;
  v.m[2][2] = dz / g;
  SetIdentityMatrix(&f);
  f.m[2][2] = -1;
  SetIdentityMatrix(&w);
  w.m[0][0] = std::cos(twist);
  w.m[0][1] = -std::sin(twist);
  w.m[1][0] = std::sin(twist);
  w.m[1][1] = std::cos(twist);
  MultiplyMatrices(&t, &h, &a);
  MultiplyMatrices(&a, &v, &b);
  MultiplyMatrices(&b, &f, &a);
  MultiplyMatrices(&a, &w, &b);
  // Checked on the local product, so a failure leaves the caller's matrix as it was.
  if (!finite(b)) return 0;
  *result = b;
  return 1;
}

// Sets six entries and expects the others to be prepared. The fourth coordinate becomes z, and
// after dividing by it depth runs from 0 at hither to 1 at yon: with hither 1 and yon 5, z = 5
// gives 1.25 * 5 - 1.25 = 5, then 5 / 5 = 1. The two distances must differ and the sine of angle
// must not be zero.
void MakePerspectiveMatrix(Matrix4* m, double angle, double yon, double hither, double aspect) {
  double cot = std::cos(angle) / std::sin(angle);
  m->m[0][0] = cot;
  m->m[1][1] = cot * aspect;
  m->m[2][2] = yon / (yon - hither);
  m->m[3][2] = -yon * hither / (yon - hither);
  m->m[2][3] = 1;
  m->m[3][3] = 0;
}

void MakeWindowMappingMatrix(std::int16_t window, Matrix4* result, double far, double near) {
  MakeWindowMappingMatrix(gWindowRecords[window], result, far, near);
}

void MakeWindowMappingMatrix(const WindowRecord& w, Matrix4* result, double far, double near) {
  SetIdentityMatrix(result);
  double x1 = w.viewRect[0], y1 = w.viewRect[1], x2 = w.viewRect[2], y2 = w.viewRect[3];
  // An empty drawing rectangle counts as one pixel square.
  double width = w.drawingRect.right - w.drawingRect.left;
  double height = w.drawingRect.bottom - w.drawingRect.top;
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  // Half the view extent plus one pixel's share of it: an extent of 2 over 200 pixels gives 0.01 +
  // 1 = 1.01.
  result->m[0][0] = (x2 - x1) / width + (x2 - x1) * 0.5;
  result->m[1][1] = (y2 - y1) / height + (y2 - y1) * 0.5;
  // Depth 0 maps to near and depth 1 to far.
  result->m[2][2] = far - near;
  result->m[3][2] = near;
}

// Each row holds three coefficients and the right-hand side, and elimination overwrites the rows.
// Rows are not swapped; pivotRow remembers which one serves each unknown. If no unused row has a
// coefficient of at least 1e-10 for an unknown, the result is -1 and solution is untouched.
std::int16_t SolveLinearSystem3(double rows[3][4], double solution[3]) {
  int pivotRow[3] = {-1, -1, -1};
  bool used[3] = {false, false, false};
  for (int i = 0; i < 3; ++i) {
    int p = -1;
    for (int r = 0; r < 3 && p < 0; ++r)
      if (!used[r] && std::fabs(rows[r][i]) >= 1e-10) p = r;
    if (p < 0) return -1;
    used[p] = true;
    pivotRow[i] = p;
    if (i == 2) break;
    for (int r = 0; r < 3; ++r) {
      if (used[r] || std::fabs(rows[r][i]) < 1e-10) continue;
      Wide factor = Wide(rows[r][i]) / rows[p][i];
      for (int c = i + 1; c < 4; ++c) rows[r][c] = static_cast<double>(rows[r][c] - factor * rows[p][c]);
      rows[r][i] = 0;
    }
  }
  // Back substitution runs from the last unknown, because row pivotRow[k] still contains the
  // unknowns after k.
  for (int k = 2; k >= 0; --k) {
    int p = pivotRow[k];
    if (p < 0) return -2;
    Wide sum = rows[p][3];
    for (int j = k + 1; j < 3; ++j) sum -= Wide(rows[p][j]) * solution[j];
    solution[k] = static_cast<double>(sum / rows[p][k]);
  }
  return 0;
}

// Subtracting the transformed origin from the transformed unit points leaves the images of the
// three axes. Their lengths are the scales, and the angles come from turning the Z image back onto
// Z and measuring what turn is left in X. Each output pointer may be null.
void DecomposeMatrix(const Matrix4* m, ModelPoint* origin, ModelPoint* scales, ModelPoint* angles) {
  ModelPoint o = transformed(m, 0, 0, 0);
  ModelPoint x = transformed(m, 1, 0, 0);
  ModelPoint y = transformed(m, 0, 1, 0);
  ModelPoint z = transformed(m, 0, 0, 1);
  x = {x.x - o.x, x.y - o.y, x.z - o.z};
  y = {y.x - o.x, y.y - o.y, y.z - o.z};
  z = {z.x - o.x, z.y - o.y, z.z - o.z};
  if (origin) *origin = o;
  if (scales) {
    *scales = {length(x), length(y), length(z)};
    double a[3] = {x.x, x.y, x.z}, b[3] = {y.x, y.y, y.z}, n[3];
    UnitCrossProduct(a, b, n);
    // Lengths cannot show a reflection, so a left-handed frame is reported as a negative Y scale;
    // the angles use only the X and Z images.
    if (n[0] * z.x + n[1] * z.y + n[2] * z.z < 0) scales->y = -scales->y;  // a mirrored frame
  }
  double ax, ay;
  if (std::fabs(z.x) >= 1e-10 || std::fabs(z.y) >= 1e-10) {
    // Undoing ax brings z into the XZ plane and undoing ay would bring it onto Z. The same turns
    // are applied to x, so that only the turn about Z remains in it for az.
    ax = -guardedAngle(z.y, z.z);
    Matrix4 r;
    SetIdentityMatrix(&r);
    SetPlaneRotation(&r, 1, 2, 1, -1, -ax);
    rotateVector(r, &z);
    rotateVector(r, &x);
    ay = guardedAngle(z.x, z.z);
    Matrix4 r2;
    SetIdentityMatrix(&r2);
    r2.m[0][0] = r2.m[2][2] = std::cos(-ay);
    r2.m[0][2] = -std::sin(-ay);
    r2.m[2][0] = std::sin(-ay);
    rotateVector(r2, &x);
  } else {
    ax = 0;
    // Z pointing straight down is taken as a half turn about X, which must be undone on x before
    // az is measured.
    if (z.z < 0) {
      ax = M_PI;
      Matrix4 r;
      SetIdentityMatrix(&r);
      SetPlaneRotation(&r, 1, 2, 1, -1, -ax);
      rotateVector(r, &x);
    }
    ay = 0;
  }
  // The sign is opposite to MakeAxisRotationMatrix: its matrix for 30 degrees about axis 2 gives
  // az = -30 degrees.
  double az = guardedAngle(x.y, x.x);
  if (angles) *angles = {ax, ay, az};
}
