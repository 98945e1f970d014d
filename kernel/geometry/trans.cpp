// Plain 4x4 matrix arithmetic. Matrices are 16 doubles row by row; points
// are row vectors (p' = p x M), so A x B applies A first.
#include <cmath>
#include <cstring>

#include "kernel/geometry/xforms.h"

void LwCopyMatrix(double m[16], const double source[16]) {
    std::memcpy(m, source, 16 * sizeof(double));
}

void LwZeroMatrix(double m[16]) {
    for (int i = 0; i < 16; ++i) m[i] = 0.0;
}

void LwIdentityMatrix(double m[16]) {
    LwZeroMatrix(m);
    m[0] = m[5] = m[10] = m[15] = 1.0;
}

// The offsets sit in the bottom row, which the implied w of 1 of a row-vector point multiplies. In
// the last column they would alter w instead of moving the point.
void LwTranslationMatrix(double m[16], double tx, double ty, double tz) {
    LwIdentityMatrix(m);
    m[12] = tx;
    m[13] = ty;
    m[14] = tz;
}

// The angle is in radians, and any axis other than 0 or 1 means z. A positive turn carries x to y,
// y to z and z to x: a quarter turn about z makes row 0 equal (0, 1, 0), so (1, 0, 0) lands on (0,
// 1, 0).
void LwAxisRotationMatrix(double m[16], int axis, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    LwZeroMatrix(m);
    switch (axis) {
    case 0:
        m[0] = 1.0;
        m[5] = m[10] = c;
        m[6] = s;
        m[9] = -s;
        break;
    case 1:
        m[5] = 1.0;
        m[0] = m[10] = c;
        m[8] = s;
        m[2] = -s;
        break;
    default:
        m[10] = 1.0;
        m[0] = m[5] = c;
        m[1] = s;
        m[4] = -s;
        break;
    }
    m[15] = 1.0;
}

// The caller guarantees a non-zero axis.
void LwRotationMatrix(double m[16], const float axis[3], double angle) {
    // The formulas below hold only for a unit axis, so its length is divided out first; a zero
    // axis would fill the matrix with NaNs.
    double a = axis[0], b = axis[1], c = axis[2];
    const double length = std::sqrt(a * a + b * b + c * c);
    a /= length;
    b /= length;
    c /= length;
    const double k = std::cos(angle), s = std::sin(angle), t = 1.0 - k;
    LwZeroMatrix(m);
    m[0] = a * a + k * (1.0 - a * a);
    // The sine terms carry opposite signs across the diagonal, placed for row vectors. Axis (0, 0,
    // 2) with a quarter turn gives m[1] = 1 and m[4] = -1, the same as LwAxisRotationMatrix about
    // z.
    m[1] = t * a * b + c * s;
    m[2] = t * a * c - b * s;
    m[4] = t * a * b - c * s;
    m[5] = b * b + k * (1.0 - b * b);
    m[6] = t * b * c + a * s;
    m[8] = t * a * c + b * s;
    m[9] = t * b * c - a * s;
    m[10] = c * c + k * (1.0 - c * c);
    m[15] = 1.0;
}

void LwScaleMatrix(double m[16], double sx, double sy, double sz) {
    LwZeroMatrix(m);
    m[0] = sx;
    m[5] = sy;
    m[10] = sz;
    m[15] = 1.0;
}

// Expects z measured from the near plane, not from the eye, as LwSetViewingMatrices arranges. The
// near distance, the angle and far minus near must be non-zero, or the divisions here and in the
// inverse break down.
void LwPerspectiveMatrix(double m[16], double inverse[16], double angle, double aspect,
                         double near_distance, double far_distance) {
    const double t = std::tan(angle / 2.0);
    LwIdentityMatrix(m);
    // The angle spans the narrower side and the other side sees more. With aspect 0.5, x is
    // halved, so the view reaches twice as far in x as in y.
    if (aspect < 1.0)
        m[0] = aspect;
    else
        m[5] = 1.0 / aspect;
    // After division by w, depth runs from 0 at the near plane to 1 at the far plane. For t = 1,
    // near 1 and far 3, m[10] is 1.5: z = 0 gives 0 / 1, and z = 2 gives 3 / 3.
    m[10] = t * near_distance / (far_distance - near_distance) + t;
    m[11] = t;
    m[15] = t * near_distance;
    LwIdentityMatrix(inverse);
    inverse[0] = 1.0 / m[0];
    inverse[5] = 1.0 / m[5];
    inverse[10] = 1.0 / m[10];
    inverse[15] = 1.0 / m[15];
    // z and w form a 2x2 block whose lower left entry is zero, so its inverse needs just this one
    // term besides the reciprocals.
    inverse[11] = -(m[11] / (m[10] * m[15]));
}

// The width covers the narrower side, with aspect applied as in the perspective case. Here too z
// starts at the near plane, so scaling by 1 / (far - near) alone maps depth to 0..1.
void LwParallelMatrix(double m[16], double inverse[16], double width, double aspect,
                      double near_distance, double far_distance) {
    LwIdentityMatrix(m);
    if (aspect < 1.0)
        m[0] = aspect;
    else
        m[5] = 1.0 / aspect;
    m[10] = 1.0 / (far_distance - near_distance);
    m[0] *= 2.0 / width;
    m[5] *= 2.0 / width;
    m[14] = 0.0;
    LwIdentityMatrix(inverse);
    inverse[0] = 1.0 / m[0];
    inverse[5] = 1.0 / m[5];
    inverse[10] = 1.0 / m[10];
    inverse[15] = 1.0 / m[15];
    inverse[14] = -(m[14] / (m[10] * m[15]));
}

// The result must be a different array from both a and b, because entries are written while later
// ones still read the inputs.
void LwMultiplyMatrices(double result[16], const double a[16], const double b[16]) {
    for (int i = 0; i < 4; ++i) {
        const double* row = a + 4 * i;
        for (int j = 0; j < 4; ++j)
            result[4 * i + j] =
                row[0] * b[j] + row[1] * b[4 + j] + row[2] * b[8 + j] + row[3] * b[12 + j];
    }
}

// Takes w as 1 and ignores the last column, so no division by w takes place. The input is read
// into locals first, which lets out and p be the same array.
void LwTransformPointAffine(float out[3], const float p[3], const double m[16]) {
    const double x = p[0], y = p[1], z = p[2];
    for (int j = 0; j < 3; ++j)
        out[j] = static_cast<float>(x * m[j] + y * m[4 + j] + z * m[8 + j] + m[12 + j]);
}

void LwTransformPointAffine(double out[3], const double p[3], const double m[16]) {
    const double x = p[0], y = p[1], z = p[2];
    for (int j = 0; j < 3; ++j) out[j] = x * m[j] + y * m[4 + j] + z * m[8 + j] + m[12 + j];
}

void LwTransformPoint4(float out[4], const float v[4], const double m[16]) {
    const double x = v[0], y = v[1], z = v[2], w = v[3];
    for (int j = 0; j < 4; ++j)
        out[j] = static_cast<float>(x * m[j] + y * m[4 + j] + z * m[8 + j] + w * m[12 + j]);
}

void LwTransformPoint4(double out[4], const double v[4], const double m[16]) {
    const double x = v[0], y = v[1], z = v[2], w = v[3];
    for (int j = 0; j < 4; ++j) out[j] = x * m[j] + y * m[4 + j] + z * m[8 + j] + w * m[12 + j];
}

// The translation row is left out, since moving the origin does not change a direction. The length
// is not restored after a scaling.
void LwTransformDirection(float out[3], const float d[3], const double m[16]) {
    const double x = d[0], y = d[1], z = d[2];
    for (int j = 0; j < 3; ++j) out[j] = static_cast<float>(x * m[j] + y * m[4 + j] + z * m[8 + j]);
}

// Computes M x v with v as a column, which suits plane coefficients: as (p x M) . v equals p . (M
// x v), a plane given in the space M maps into comes back in the space it maps from.
void LwTransformColumn4(float out[4], const float v[4], const double m[16]) {
    const double x = v[0], y = v[1], z = v[2], w = v[3];
    for (int i = 0; i < 4; ++i) {
        const double* row = m + 4 * i;
        out[i] = static_cast<float>(row[0] * x + row[1] * y + row[2] * z + row[3] * w);
    }
}

void LwTransformColumn4(double out[4], const double v[4], const double m[16]) {
    const double x = v[0], y = v[1], z = v[2], w = v[3];
    for (int i = 0; i < 4; ++i) {
        const double* row = m + 4 * i;
        out[i] = row[0] * x + row[1] * y + row[2] * z + row[3] * w;
    }
}

// The same product for an affine matrix, whose last column is taken as 0, 0, 0, 1 without being
// read. So w adds nothing to the first three results and enters the fourth unscaled.
void LwTransformColumnAffine(float out[4], const float v[4], const double m[16]) {
    const double x = v[0], y = v[1], z = v[2], w = v[3];
    for (int i = 0; i < 3; ++i) {
        const double* row = m + 4 * i;
        out[i] = static_cast<float>(row[0] * x + row[1] * y + row[2] * z);
    }
    out[3] = static_cast<float>(m[12] * x + m[13] * y + m[14] * z + w);
}

// The translation is weighted by w and w itself passes through unchanged, so a vector with w = 0
// is turned and scaled but not moved.
void LwTransformPointAffine4(float out[4], const float v[4], const double m[16]) {
    const double x = v[0], y = v[1], z = v[2], w = v[3];
    for (int j = 0; j < 3; ++j)
        out[j] = static_cast<float>(x * m[j] + y * m[4 + j] + z * m[8 + j] + w * m[12 + j]);
    out[3] = v[3];
}

// Gives the point with its resulting w; dividing by it is left to the caller.
void LwTransformPointHomogeneous(float out[4], const float p[3], const double m[16]) {
    const double x = p[0], y = p[1], z = p[2];
    for (int j = 0; j < 4; ++j)
        out[j] = static_cast<float>(x * m[j] + y * m[4 + j] + z * m[8 + j] + m[12 + j]);
}

// The four outputs must be distinct arrays, as later products read earlier results. For a parallel
// view the angle argument is passed on as the width.
void LwSetViewingMatrices(double world_to_eye[16], double eye_to_world[16],
                          double world_to_screen[16], double screen_to_world[16], int parallel,
                          const float eye[3], const float target[3], const float up[3],
                          double angle, double aspect, double near_distance, double far_distance) {
    double d[3] = {double(target[0]) - eye[0], double(target[1]) - eye[1],
                   double(target[2]) - eye[2]};
    double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A zero length leaves the vector zero instead of dividing it into NaNs. The basis is
    // orthonormal only if eye and target differ and up is not parallel to the line of sight.
    if (length > 0.0)
        for (double& x : d) x /= length;
    // Eye space has its origin on the near plane, along the line of sight, which is what both
    // projections expect.
    const double origin[3] = {eye[0] + near_distance * d[0], eye[1] + near_distance * d[1],
                              eye[2] + near_distance * d[2]};
    double r[3] = {d[1] * up[2] - d[2] * up[1], d[2] * up[0] - d[0] * up[2],
                   d[0] * up[1] - d[1] * up[0]};
    length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    if (length > 0.0)
        for (double& x : r) x /= length;
    const double u[3] = {r[1] * d[2] - r[2] * d[1], r[2] * d[0] - r[0] * d[2],
                         r[0] * d[1] - r[1] * d[0]};

    // The columns are the right, up and backward axes, so a row vector times this matrix yields
    // its components along them. For an orthonormal basis the transpose is the inverse. The flip
    // then makes z grow away from the viewer, and it is its own inverse.
    double rotation[16], rotation_t[16], flip[16];
    LwIdentityMatrix(rotation);
    for (int i = 0; i < 3; ++i) {
        rotation[4 * i + 0] = r[i];
        rotation[4 * i + 1] = u[i];
        rotation[4 * i + 2] = -d[i];
    }
    LwIdentityMatrix(rotation_t);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rotation_t[4 * i + j] = rotation[4 * j + i];
    LwIdentityMatrix(flip);
    flip[10] = -1.0;

    // The inverse is built from the inverse factors in reverse order, not by general inversion.
    // Looking from (0, 0, 0) to (0, 0, -5) with near 1, the origin is (0, 0, -1) and the target
    // gets eye z = 4.
    double to_origin[16], from_origin[16], work[16];
    LwTranslationMatrix(to_origin, -origin[0], -origin[1], -origin[2]);
    LwTranslationMatrix(from_origin, origin[0], origin[1], origin[2]);
    LwMultiplyMatrices(work, to_origin, rotation);
    LwMultiplyMatrices(world_to_eye, work, flip);
    LwMultiplyMatrices(work, flip, rotation_t);
    LwMultiplyMatrices(eye_to_world, work, from_origin);

    double projection[16], projection_inverse[16];
    if (parallel)
        LwParallelMatrix(projection, projection_inverse, angle, aspect, near_distance,
                         far_distance);
    else
        LwPerspectiveMatrix(projection, projection_inverse, angle, aspect, near_distance,
                            far_distance);
    LwMultiplyMatrices(world_to_screen, world_to_eye, projection);
    LwMultiplyMatrices(screen_to_world, projection_inverse, eye_to_world);
}
