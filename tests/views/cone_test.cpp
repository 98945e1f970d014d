// The cone of vision's camera edit: handles, drag limits, the spin rule, the undo
// history and the standard view kept afterwards.
#include <gtest/gtest.h>

#include <cmath>

#include "views/cone.h"

namespace {

constexpr double kConeTestPi = 3.14159265358979323846;
double ConeTestRadians(double degrees) { return degrees * kConeTestPi / 180; }

class ConeCamera : public ::testing::Test {
 protected:
  void SetUp() override {
    gConeAspect = 1;
    InitConeOfVisionDefaults();
    // Eye off to the side, looking at the origin.
    gConeCamera.viewPoint = {0, -600, 200};
    gConeCamera.centreOfInterest = {0, 0, 0};
    ResetConeUndo();
  }
};

TEST_F(ConeCamera, DefaultsAndHandles) {
  InitConeOfVisionDefaults();
  EXPECT_EQ(gConeCamera.hither, 100);
  EXPECT_EQ(gConeCamera.yon, 400);
  EXPECT_DOUBLE_EQ(gConeCamera.viewAngle, ConeTestRadians(30));
  EXPECT_EQ(gConeCamera.viewPoint.z, 750);
  EXPECT_DOUBLE_EQ(gConeCamera.spin, kConeTestPi / 2);

  SetUp();
  ModelPoint h[kConeHandleCount];
  ComputeConeHandles(&gConeCamera, h);
  EXPECT_EQ(h[0].y, -600);
  EXPECT_EQ(h[1].y, 0);
  // Every hither corner lies at depth hither along the sight line, every yon corner at yon.
  const ModelPoint eye = gConeCamera.viewPoint;
  const double dx = -eye.x, dy = -eye.y, dz = -eye.z, len = std::sqrt(dx * dx + dy * dy + dz * dz);
  for (int k = 2; k <= 9; ++k) {
    const double depth = ((h[k].x - eye.x) * dx + (h[k].y - eye.y) * dy + (h[k].z - eye.z) * dz) / len;
    EXPECT_NEAR(depth, k < 6 ? 100 : 400, 1e-9) << k;
  }
  // Opposite corners mirror about the sight line.
  const ModelPoint mid{(h[6].x + h[8].x) / 2, (h[6].y + h[8].y) / 2, (h[6].z + h[8].z) / 2};
  EXPECT_NEAR(mid.x, eye.x + dx / len * 400, 1e-9);
  EXPECT_NEAR(mid.z, eye.z + dz / len * 400, 1e-9);
}

TEST_F(ConeCamera, ViewAngleDragsStopAtTheLimits) {
  ModelPoint from{0, 0, 10}, to{0, 0, 100000};
  ApplyConeDrag(&from, &to, 3);
  EXPECT_DOUBLE_EQ(gConeCamera.viewAngle, kConeMaxAngle);  // 89 degrees
  ModelPoint near{0, 0, 1e-9};
  ApplyConeDrag(&from, &near, 3);
  EXPECT_DOUBLE_EQ(gConeCamera.viewAngle, kConeMinAngle);

  gConeAspect = 0.75;
  gConeCamera.viewAngle = ConeTestRadians(80);
  ModelPoint same = from;
  ApplyConeDrag(&from, &same, 3);
  EXPECT_NEAR(gConeCamera.verticalAngle, ConeTestRadians(60), 1e-12);
  // A wide aspect caps the vertical angle and scales the view angle back.
  gConeAspect = 2;
  ApplyConeDrag(&from, &same, 3);
  EXPECT_DOUBLE_EQ(gConeCamera.verticalAngle, kConeMaxAngle);
  EXPECT_DOUBLE_EQ(gConeCamera.viewAngle, kConeMaxAngle / 2);

  // A drag starting on the target leaves the angle rather than writing NaN.
  const double before = gConeCamera.viewAngle;
  ModelPoint onTarget = gConeCamera.centreOfInterest;
  ApplyConeDrag(&onTarget, &to, 3);
  EXPECT_EQ(gConeCamera.viewAngle, before);
}

TEST_F(ConeCamera, HitherAndYonKeepTheirOrder) {
  const ModelPoint u{0, 600 / std::sqrt(400000.0), -200 / std::sqrt(400000.0)};
  auto along = [&](double s) { return ModelPoint{u.x * s, u.y * s, u.z * s}; };
  const ModelPoint zero{0, 0, 0};
  ModelPoint far = along(1000);
  ApplyConeDrag(&zero, &far, 4);  // hither past yon
  EXPECT_EQ(gConeCamera.hither, 100);
  ModelPoint back = along(-350);
  ApplyConeDrag(&zero, &back, 5);  // yon nearer than hither
  EXPECT_EQ(gConeCamera.yon, 400);
  ModelPoint bit = along(50);
  ApplyConeDrag(&zero, &bit, 4);
  EXPECT_NEAR(gConeCamera.hither, 150, 1e-9);
  ApplyConeDrag(&zero, &bit, 5);
  EXPECT_NEAR(gConeCamera.yon, 450, 1e-9);
}

TEST_F(ConeCamera, EyeAboveTheTargetSetsTheSpin) {
  gConeCamera.spin = 1.0;
  ModelPoint from = gConeCamera.viewPoint, to{0, 0, 500};
  ApplyConeDrag(&from, &to, 0);
  EXPECT_EQ(gConeCamera.spin, 0);
  ModelPoint away{50, 0, 500};
  ApplyConeDrag(&to, &away, 0);
  EXPECT_DOUBLE_EQ(gConeCamera.spin, kConeTestPi / 2);
}

TEST_F(ConeCamera, UndoKeepsFortySnapshotsAndANewStepCutsRedo) {
  PushConeUndo();  // the opening snapshot
  for (int i = 1; i <= 45; ++i) {
    gConeCamera.hither = 100 + i;
    PushConeUndo();
  }
  int steps = 0;
  while (ConeUndo()) ++steps;
  EXPECT_EQ(steps, 39);
  EXPECT_EQ(gConeCamera.hither, 100 + 6);
  EXPECT_EQ(ConeRedo(), 1);
  EXPECT_EQ(gConeCamera.hither, 107);
  gConeCamera.hither = 999;
  PushConeUndo();
  EXPECT_EQ(ConeRedo(), 0);
  EXPECT_EQ(ConeUndo(), 1);
  EXPECT_EQ(gConeCamera.hither, 107);
}

TEST_F(ConeCamera, StandardViewAfterTheEdit) {
  CameraBlock before = gConeCamera, after = gConeCamera;
  after.viewPoint = {0, 0, 500};
  std::uint8_t side = 9;
  EXPECT_EQ(ConeStandardViewAfter(1, &before, &after, &side), 0);
  EXPECT_EQ(side, 0);  // dz < 0: looking down
  after.viewPoint = {0, 0, -500};
  EXPECT_EQ(ConeStandardViewAfter(2, &before, &after, &side), 0);
  EXPECT_EQ(side, 1);
  after.viewPoint = {300, 0, 0};
  EXPECT_EQ(ConeStandardViewAfter(0, &before, &after, &side), 1);
  EXPECT_EQ(ConeStandardViewAfter(0, &before, &before, &side), -1);
  EXPECT_EQ(ConeStandardViewAfter(5, &before, &before, &side), 5);
  EXPECT_EQ(ConeStandardViewAfter(5, &before, &after, &side), -1);
  EXPECT_EQ(ConeStandardViewAfter(-1, &before, &after, &side), -1);
}

TEST_F(ConeCamera, HandleHitTestAndDragDetail) {
  Point s[kConeHandleCount] = {{10, 10}, {200, 10}, {50, 0},  {50, 20},  {60, 20},  {60, 0},
                               {150, -40}, {150, 60}, {170, 60}, {170, -40}, {0, 0}, {0, 0}};
  std::int16_t corner = -1;
  EXPECT_EQ(HitTestConeHandle(Point{13, 12}, s, &corner), 0);
  EXPECT_EQ(HitTestConeHandle(Point{198, 10}, s, &corner), 1);
  EXPECT_EQ(HitTestConeHandle(Point{168, 58}, s, &corner), 8);
  EXPECT_EQ(corner, 8);
  EXPECT_EQ(HitTestConeHandle(Point{100, 12}, s, &corner), 2);
  EXPECT_EQ(HitTestConeHandle(Point{160, 61}, s, &corner), 5);
  EXPECT_EQ(HitTestConeHandle(Point{100, 100}, s, &corner), -1);
  EXPECT_EQ(ConeDetailForKind(5).skipLast, 14);
  EXPECT_EQ(ConeDetailForKind(-1).last, 21);
}

}  // namespace
