// 4 x 4 matrices applied to row vectors: (x, y, z, 1) x m, translation in row 3.
// A x B applies A first, then B.
#pragma once

#include <cstdint>

#include "model/points.h"

struct WindowRecord;

struct Matrix4 {
  double m[4][4];
};

void SetIdentityMatrix(Matrix4* m);
void CopyMatrix(const Matrix4* source, Matrix4* destination);
// C must be distinct from A and B.
void MultiplyMatrices(const Matrix4* a, const Matrix4* b, Matrix4* c);
// 1, or 0 when singular (destination untouched).
std::int16_t InvertMatrix(const Matrix4* source, Matrix4* destination);
void SetPlaneRotation(Matrix4* m, int a, int b, double p, double q, double t);
void SetMatrixScale(Matrix4* m, double sx, double sy, double sz);
void SetMatrixTranslation(Matrix4* m, double tx, double ty, double tz);
void MakeTranslationMatrix(Matrix4* m, const ModelPoint* t);
void MakeScaleAboutPoint(Matrix4* result, const ModelPoint* p, const ModelPoint* factors);
void MakeRotationAboutPoint(Matrix4* result, const ModelPoint* p, double angle, std::int16_t axis);
void MakeAxisRotationMatrix(Matrix4* m, double t, std::int16_t axis);
void MakeMirrorMatrix(Matrix4* m, double v, std::int16_t axis);
void SnapMatrixEntries(Matrix4* m, double step);
void TransformPoint(const Matrix4* m, ModelPoint* point);
void TransformPointHomogeneous(const Matrix4* m, const ModelPoint* point, double out[4]);
void TransformPoint4(const Matrix4* m, double point[4]);
void TransformPoint2D(const Matrix4* m, double* x, double* y);
// 1, or 0 when the eye and the centre coincide (the result is then left as it was).
std::int16_t MakeViewOrientationMatrix(Matrix4* result, const ModelPoint* centre, const ModelPoint* eye,
                                       double twist);
void MakePerspectiveMatrix(Matrix4* m, double angle, double yon, double hither, double aspect);
void MakeWindowMappingMatrix(std::int16_t window, Matrix4* result, double far, double near);
// The same for a window record the views hold outside the window table.
void MakeWindowMappingMatrix(const WindowRecord& w, Matrix4* result, double far, double near);
std::int16_t SolveLinearSystem3(double rows[3][4], double solution[3]);
void DecomposeMatrix(const Matrix4* m, ModelPoint* origin, ModelPoint* scales, ModelPoint* angles);
