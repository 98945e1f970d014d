/*
 * Checks the 4 by 4 matrix helpers through identities, round trips and points whose images can be
 * worked out by hand. Points are row vectors: translation sits in row 3, and in a product the left
 * matrix acts first. Product and Rotation build composed matrices for the decomposition tests. The
 * last tests use a window record, because the window mapping reads its view and drawing
 * rectangles.
 */
#include "model/matrix.h"

#include <gtest/gtest.h>

#include <cmath>

#include "project_fixture.h"

namespace {

void ExpectIdentity(const Matrix4& m, double tolerance) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], r == c ? 1.0 : 0.0, tolerance) << r << "," << c;
}

Matrix4 Product(std::initializer_list<Matrix4> ms) {
  Matrix4 result, temp;
  SetIdentityMatrix(&result);
  for (const Matrix4& m : ms) {
    // The product goes to a temporary first, so the call has no matrix as both source and
    // destination. Starting from the identity makes an empty list give the identity.
    MultiplyMatrices(&result, &m, &temp);
    result = temp;
  }
  return result;
}

Matrix4 Rotation(double angle, std::int16_t axis) {
  Matrix4 m;
  MakeAxisRotationMatrix(&m, angle, axis);
  return m;
}

TEST(Matrices, ViewMatrixInverseTimesMatrixIsIdentity) {
  Matrix4 orientation, perspective, view, inverse, product;
  ModelPoint centre{64, -32, 0}, eye{472, -204, 300};
  ASSERT_EQ(MakeViewOrientationMatrix(&orientation, &centre, &eye, M_PI / 2), 1);
  SetIdentityMatrix(&perspective);
  MakePerspectiveMatrix(&perspective, 0.5236, 2000.0, 144.0, 1.0);
  MultiplyMatrices(&orientation, &perspective, &view);
  ASSERT_EQ(InvertMatrix(&view, &inverse), 1);
  // The inverse stands on the left here, so the product must undo the orientation and the
  // perspective together.
  MultiplyMatrices(&inverse, &view, &product);
  ExpectIdentity(product, 1e-12);
  // The orientation takes the eye to the origin and the centre onto the view axis.
  ModelPoint p = eye;
  TransformPoint(&orientation, &p);
  EXPECT_NEAR(std::hypot(p.x, std::hypot(p.y, p.z)), 0, 1e-9);
  p = centre;
  TransformPoint(&orientation, &p);
  EXPECT_NEAR(p.x, 0, 1e-9);
  EXPECT_NEAR(p.y, 0, 1e-9);
}

TEST(Matrices, SingularAndNearlySingularInversion) {
  Matrix4 m, out;
  SetIdentityMatrix(&m);
  // Clearing column 1 makes the determinant 0.
  m.m[0][1] = 0;
  m.m[1][1] = 0;
  m.m[2][1] = 0;
  m.m[3][1] = 0;
  SetIdentityMatrix(&out);
  out.m[0][0] = 42;
  EXPECT_EQ(InvertMatrix(&m, &out), 0);
  EXPECT_EQ(out.m[0][0], 42) << "the destination is untouched";
  SetIdentityMatrix(&m);
  // A tiny pivot is still inverted; no threshold turns it away as singular.
  m.m[2][2] = 1e-200;
  ASSERT_EQ(InvertMatrix(&m, &out), 1);
  EXPECT_EQ(out.m[2][2], 1e200);
}

TEST(Matrices, DecomposeRoundTripsRotationScaleAndTranslation) {
  const double ax = 0.3, ay = -0.7, az = 1.2;
  Matrix4 scale, translation;
  SetIdentityMatrix(&scale);
  SetMatrixScale(&scale, 2, 3, 0.5);
  ModelPoint t{10, -4, 7};
  MakeTranslationMatrix(&translation, &t);
  // Scale acts first and translation last, so the origin comes back unrotated and unscaled. The
  // rotations are built from negated angles in the order z, y, x, and DecomposeMatrix returns the
  // angles with their original signs. Changing this order or the signs breaks the round trip.
  Matrix4 m = Product({scale, Rotation(-az, 2), Rotation(-ay, 1), Rotation(-ax, 0), translation});
  ModelPoint origin, scales, angles;
  DecomposeMatrix(&m, &origin, &scales, &angles);
  EXPECT_NEAR(origin.x, 10, 1e-12);
  EXPECT_NEAR(origin.z, 7, 1e-12);
  EXPECT_NEAR(scales.x, 2, 1e-12);
  EXPECT_NEAR(scales.y, 3, 1e-12);
  EXPECT_NEAR(scales.z, 0.5, 1e-12);
  EXPECT_NEAR(angles.x, ax, 1e-12);
  EXPECT_NEAR(angles.y, ay, 1e-12);
  EXPECT_NEAR(angles.z, az, 1e-12);
}

TEST(Matrices, DecomposeIdentityMirrorAndHalfTurn) {
  Matrix4 m;
  ModelPoint origin, scales, angles;
  SetIdentityMatrix(&m);
  DecomposeMatrix(&m, &origin, &scales, &angles);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(scales.y, 1);
  EXPECT_EQ(angles.x, 0);
  EXPECT_EQ(angles.z, 0);
  MakeMirrorMatrix(&m, 0, 1);
  // Outputs that are not wanted may be null. The mirror shows up as a negative scale on its axis.
  DecomposeMatrix(&m, nullptr, &scales, nullptr);
  EXPECT_EQ(scales.y, -1);
  // Half turns by +pi and -pi are the same rotation, so this fixes which of the two angles is
  // reported.
  m = Rotation(M_PI, 0);
  DecomposeMatrix(&m, nullptr, nullptr, &angles);
  EXPECT_DOUBLE_EQ(angles.x, M_PI);
  EXPECT_NEAR(angles.z, 0, 1e-12);
}

TEST(Matrices, RotationScaleMirrorAndSnap) {
  Matrix4 m;
  ModelPoint centre{1, 0, 0}, p{2, 0, 0};
  // Axes count from 0 here, so 2 is z. The point lies at offset 1, 0 from the centre, which turns
  // to 0, -1 and gives 1, -1.
  MakeRotationAboutPoint(&m, &centre, M_PI / 2, 2);
  TransformPoint(&m, &p);
  EXPECT_NEAR(p.x, 1, 1e-15);
  EXPECT_NEAR(p.y, -1, 1e-15);
  ModelPoint factors{2, 2, 2}, q{2, 1, 0};
  // The offset 1, 1 from the centre doubles to 2, 2, so the point moves to 3, 2.
  MakeScaleAboutPoint(&m, &centre, &factors);
  TransformPoint(&m, &q);
  EXPECT_EQ(q.x, 3);
  EXPECT_EQ(q.y, 2);
  // The mirror plane is z = 5, so z = 1 goes to 2 * 5 - 1 = 9. The homogeneous check below goes on
  // using this r.
  MakeMirrorMatrix(&m, 5, 2);
  ModelPoint r{0, 0, 1};
  TransformPoint(&m, &r);
  EXPECT_EQ(r.z, 9);
  SetIdentityMatrix(&m);
  m.m[0][1] = 0.74;
  m.m[0][2] = 0.75;
  // Entries go to the nearest multiple of 0.5. 0.74 is 1.48 steps and falls to 0.5, while 0.75 is
  // 1.5 steps and rises to 1.0.
  SnapMatrixEntries(&m, 0.5);
  EXPECT_EQ(m.m[0][1], 0.5);
  EXPECT_EQ(m.m[0][2], 1.0);
  double h[4];
  MakeTranslationMatrix(&m, &centre);
  m.m[2][3] = 2;
  // With z = 9 the fourth component is 9 * 2 + 1 = 19. It is returned as it is, and x is not
  // divided by it.
  TransformPointHomogeneous(&m, &r, h);
  EXPECT_EQ(h[0], 1);
  EXPECT_EQ(h[3], 19);
  double x = 1, y = 2;
  TransformPoint2D(&m, &x, &y);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 2);
}

TEST(Matrices, SolveLinearSystem) {
  double rows[3][4] = {{2, 1, -1, 8}, {-3, -1, 2, -11}, {-2, 1, 2, -3}};
  double x[3];
  // Success is 0 here, unlike InvertMatrix, which returns 1. Each row holds three coefficients and
  // then the right side.
  ASSERT_EQ(SolveLinearSystem3(rows, x), 0);
  EXPECT_NEAR(x[0], 2, 1e-12);
  EXPECT_NEAR(x[1], 3, 1e-12);
  EXPECT_NEAR(x[2], -1, 1e-12);
  // The second row is twice the first, so the equations have no single solution.
  double proportional[3][4] = {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 1, 1}};
  EXPECT_EQ(SolveLinearSystem3(proportional, x), -1);
}

class ViewMatrices : public ProjectTest {};

// Coincident eye and centre or an empty drawing rectangle never give NaN matrices.
TEST_F(ViewMatrices, DegenerateViewsKeepFiniteMatrices) {
  Matrix4 m;
  SetIdentityMatrix(&m);
  m.m[3][0] = 5;
  ModelPoint same{1, 2, 3};
  // On failure the matrix is not written, which the 5 put into it shows.
  EXPECT_EQ(MakeViewOrientationMatrix(&m, &same, &same, 0), 0);
  EXPECT_EQ(m.m[3][0], 5) << "the caller keeps the previous matrix";

  WindowRecord& w = window();
  w.viewRect[0] = -100, w.viewRect[1] = -50, w.viewRect[2] = 100, w.viewRect[3] = 50;
  w.drawingRect = {10, 10, 10, 10};
  // The empty rectangle is taken as one pixel, so 200 view units over 1 pixel replace a division
  // by zero. Depth is scaled by 1 - 0.25 and moved by 0.25.
  MakeWindowMappingMatrix(kSlot, &m, 1, 0.25);
  for (auto& row : m.m)
    for (double e : row) EXPECT_TRUE(std::isfinite(e));
  EXPECT_EQ(m.m[0][0], 200 + 100) << "one pixel across";
  EXPECT_EQ(m.m[2][2], 0.75);
  EXPECT_EQ(m.m[3][2], 0.25);
  w.drawingRect = {0, 0, 400, 200};
  MakeWindowMappingMatrix(kSlot, &m, 1, 0);
  // The view is 200 units over 400 pixels, or 0.5 a pixel, and 100 is added, half the view's
  // width. The vertical entry works alike with 100 over 200 and half the height.
  EXPECT_EQ(m.m[0][0], 0.5 + 100);
  EXPECT_EQ(m.m[1][1], 0.5 + 50);
}

}  // namespace
