// Matrix arithmetic and transform objects beyond the shared declarations of
// kernel/geometry.h: the double-precision twins, the affine shortcuts and the
// classification of linear parts and whole matrices.
#pragma once

#include "kernel/geometry.h"

// Tolerance of the transform code: lengths, determinants, matrix elements.
constexpr double kLwTransformTolerance = 1e-5;

// Double twins of the float operations in kernel/geometry.h.
void LwTransformPointAffine(double out[3], const double p[3], const double m[16]);
void LwTransformPoint4(double out[4], const double v[4], const double m[16]);
void LwTransformColumn4(double out[4], const double v[4], const double m[16]);

// For matrices whose last column is (0, 0, 0, 1): the column product that
// carries planes by an inverse matrix.
void LwTransformColumnAffine(float out[4], const float v[4], const double m[16]);
// Rows 0 to 2 weighted by v[0..2], row 3 by the weight v[3]; out[3] = v[3].
void LwTransformPointAffine4(float out[4], const float v[4], const double m[16]);

// Kind of the upper 3x3 of `m` (0, 2, 3 or 5); `inverse3` (row by row) is
// written for every kind but 5.
int LwClassifyLinear(const double m[16], double inverse3[9], double* determinant, double* scale);
// Kind, inverse, scale and mirror flag of a whole 4x4 matrix.
void LwClassifyMatrix(const double m[16], double inverse[16], int* kind, double* scale,
                      int* mirror);

int LwInverseTransformPoint4(float out[4], const float v[4], const LiTransform* transform);
int LwInverseTransformPlane(float out[4], const float point[3], const float normal[3],
                            const LiTransform* transform);
