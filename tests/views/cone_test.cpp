// The cone of vision's camera edit: handles, drag limits, the spin rule, the undo
// history and the standard view kept afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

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

// The cone window on a model window with a cube: opened by EditConeOfVision, driven by
// scripted tool input handed over once the edit first waits for input.
#include "base/dialogrunner.h"
#include "display/quickpaint.h"
#include "display/scene.h"
#include "files/underlay.h"
#include "input/picking.h"
#include "input/toolinput.h"
#include "model/picklist.h"
#include "shell/conewindow.h"
#include "shell/drawwindow.h"
#include "shell/mainloop.h"
#include "shell/startup.h"
#include "tests/views/golden_png.h"
#include "tests/views/views_fixture.h"
#include "toolbox/controls.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/gworlds.h"
#include "toolbox/shapes.h"
#include "ui/palettewindows.h"
#include "views/camera.h"
#include "views/extcursor.h"

namespace {

struct ConeWindowSeen {
  bool open = false;
  bool filterInstalled = false;
  std::string title;
  double topScale = 0;  // view units per pixel in Top
  double topWidth = 0, frontWidth = 0, sideHeight = 0, frontHeight = 0;
  bool xorErases = false;
  Point eye{0, 0};
  CameraBlock opening{};
};
ConeWindowSeen gConeSeen;
std::vector<ScriptedInput> gConeScript;
void (*gConeAlso)() = nullptr;

std::vector<std::uint32_t> ConeWindowPixels() {
  std::vector<std::uint32_t> out;
  WindowRecord& top = gWindowRecords[gConeQuadrants[0]];
  win32::RECT client{};
  win32::GetClientRect(top.window, &client);
  win32::POINT origin{0, 0};
  win32::ClientToScreen(top.window, &origin);
  for (int y = 0; y < client.bottom; y += 2)
    for (int x = 0; x < client.right; x += 2) out.push_back(host::headless::Pixel(origin.x + x, origin.y + y));
  return out;
}

void ConeHookRecords() {
  ConeWindowSeen& s = gConeSeen;
  s.open = gConeOfVisionList.active != 0;
  s.filterInstalled = CurrentEventHandler() == ConeOfVisionEventFilter;
  WindowRecord& top = gWindowRecords[gConeQuadrants[0]];
  unsigned char t[256];
  GetWTitle(top.window, t);
  s.title.assign(reinterpret_cast<const char*>(t + 1), t[0]);
  s.topScale = (top.viewRect[2] - top.viewRect[0]) / (top.drawingRect.right - top.drawingRect.left);
  const WindowRecord& front = gWindowRecords[gConeQuadrants[1]];
  const WindowRecord& side = gWindowRecords[gConeQuadrants[2]];
  s.topWidth = top.viewRect[2] - top.viewRect[0];
  s.frontWidth = front.viewRect[2] - front.viewRect[0];
  s.frontHeight = front.viewRect[3] - front.viewRect[1];
  s.sideHeight = side.viewRect[3] - side.viewRect[1];
  // The overlay drawn twice leaves the window as it was.
  const auto before = ConeWindowPixels();
  DrawConeOverlay(gConeBufferIndex);
  const auto drawn = ConeWindowPixels();
  DrawConeOverlay(gConeBufferIndex);
  s.xorErases = ConeWindowPixels() == before && drawn != before;
  s.eye = gConeProjected[0][gConeBufferIndex][0];
  s.opening = gConeCamera;
  if (gConeAlso) gConeAlso();
  for (ScriptedInput in : gConeScript) {
    in.where.h += s.eye.h;
    in.where.v += s.eye.v;
    ScriptedInputs().push_back(in);
  }
}

class ConeWindow : public viewstest::ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    // The tool shortcuts typed during the edit choose tools through the start-up's hooks.
    InstallHooks();
    // Tests before this one in the process may have left slots marked taken.
    for (std::int16_t s = 0; s < gWindowSlotCount; ++s)
      if (s != viewstest::kSlot && !gWindowRecords[s].window) gWindowRecords[s].slotState = kSlotFree;
    // The model window's slot was taken without the slot search.
    if (gHighestWindowSlot < viewstest::kSlot) gHighestWindowSlot = viewstest::kSlot;
    Box({-50, -50, 0}, {100, 100, 100}, true, 3);
    window().viewAngles[0] = 60 * kConeTestPi / 180;
    window().viewAngles[2] = 30 * kConeTestPi / 180;
    FitView();
    gConeSeen = ConeWindowSeen{};
    gConeScript.clear();
    gConeAlso = nullptr;
    // When the edit first waits, what it shows is recorded and the script handed over; the
    // waiting input is told to look again, so that it takes the script, unless what was done
    // meanwhile (a Close) already ended the wait.
    static bool recorded;
    recorded = false;
    host::headless::SetIdleHandler([] {
      if (recorded || !gConeOfVisionList.active || !gToolInputActive) return false;
      recorded = true;
      ConeHookRecords();
      if (gToolInputInterrupt != 1) gToolInputInterrupt = 6;
      return true;
    });
    handler_ = CurrentEventHandler();
    ScriptedInputs().clear();
    SetAlertScript(true);
    RecordedAlerts().clear();
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    ScriptedInputs().clear();
    SetAlertScript(false);
    ViewsTest::TearDown();
  }
  CameraBlock Camera() {
    CameraBlock c{};
    GetCameraBlock(&window(), &c);
    return c;
  }
  EventHandler handler_ = nullptr;
};

TEST_F(ConeWindow, FewerThanFourFreeSlotsGiveAlert138) {
  for (std::int16_t s = 3; s < gWindowSlotCount - 2; ++s) gWindowRecords[s].slotState = kSlotShown;
  const std::int16_t highest = gHighestWindowSlot;
  gHighestWindowSlot = static_cast<std::int16_t>(gWindowSlotCount - 1);
  EditConeOfVision(viewstest::kSlot);
  gHighestWindowSlot = highest;
  for (std::int16_t s = 3; s < gWindowSlotCount - 2; ++s) gWindowRecords[s].slotState = kSlotFree;
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].id, 138);
  EXPECT_FALSE(gConeSeen.open);
  EXPECT_EQ(gConeOfVisionList.active, 0);
}

TEST_F(ConeWindow, DraggingTheEyeInTopMovesTheCameraWrittenBack) {
  // Pick up the eye, carry it 20 pixels right (the button need not stay down), put it
  // down, then Esc while idle closes and keeps the camera.
  gConeScript = {{kInputPoint, 1, {0, 0}}, {kInputPoint, 0, {10, 0}}, {kInputPoint, 0, {20, 0}},
                 {kInputPoint, 1, {20, 0}}, {kInputCancelled, 0, {0, 0}}};
  EditConeOfVision(viewstest::kSlot);
  ASSERT_TRUE(gConeSeen.open);
  EXPECT_TRUE(gConeSeen.filterInstalled);
  const CameraBlock before = gConeSeen.opening;
  EXPECT_EQ(gConeSeen.title, "Model - Cone Of Vision");
  EXPECT_TRUE(gConeSeen.xorErases);
  // Align and scale: Top and Front share the x extent, Front and Right Side the y extent.
  EXPECT_NEAR(gConeSeen.topWidth, gConeSeen.frontWidth, 1e-6 * gConeSeen.topWidth);
  EXPECT_NEAR(gConeSeen.sideHeight, gConeSeen.frontHeight, 1e-6 * gConeSeen.sideHeight);
  const CameraBlock after = Camera();
  EXPECT_NEAR(after.viewPoint.x - before.viewPoint.x, 20 * gConeSeen.topScale, 1.5 * gConeSeen.topScale);
  EXPECT_NEAR(after.viewPoint.y, before.viewPoint.y, 1.5 * gConeSeen.topScale);
  EXPECT_EQ(after.centreOfInterest.x, before.centreOfInterest.x);
  // One snapshot for the opening, one for the put-down.
  EXPECT_EQ(gConeUndoIndex, 1);
  // Closed: the dispatcher is back, the quadrants' slots free, the views kept.
  EXPECT_EQ(gConeOfVisionList.active, 0);
  EXPECT_EQ(CurrentEventHandler(), handler_ ? handler_ : DoEvent);
  for (std::int16_t s = 3; s < gWindowSlotCount; ++s) EXPECT_EQ(gWindowRecords[s].slotState, kSlotFree) << s;
  EXPECT_EQ(window().coneViewsSet, 1);
  EXPECT_EQ(window().displayMode, kDisplayWireFrame);
}

// The quadrants leave ghosted objects out, and a zoom to fit in them takes in all twelve
// handles.
TEST_F(ConeWindow, TheQuadrantsHideGhostsAndFitEveryHandle) {
  static bool ghostsHidden;
  static bool furtherPointFitted;
  ghostsHidden = false, furtherPointFitted = false;
  gConeAlso = [] {
    ghostsHidden = true;
    for (int q = 0; q < 4; ++q) ghostsHidden = ghostsHidden && gWindowRecords[gConeQuadrants[q]].hideGhosted == 1;
    // The first further point far out along x: the Top quadrant's fit reaches it.
    const ModelPoint kept = gConeHandles[11];
    gConeHandles[11] = {5000, 0, 0};
    ModelPoint far = gConeHandles[11];
    ProjectToView(gConeQuadrants[0], &far);
    double r[4] = {0, 0, 0, 0};
    std::int16_t first = 1;
    AddConeHandlesToExtents(gConeQuadrants[0], r, &first);
    furtherPointFitted = r[2] >= far.x - 1e-6;
    gConeHandles[11] = kept;
  };
  gConeScript = {{kInputCancelled, 0, {0, 0}}};
  EditConeOfVision(viewstest::kSlot);
  ASSERT_TRUE(gConeSeen.open);
  EXPECT_TRUE(ghostsHidden);
  EXPECT_TRUE(furtherPointFitted);
}

// While the eye is carried the preview is drawn at the mouse's point and stops once the
// mouse has moved on in both axes (the scripted points are not where the mouse is): the
// drag reports the preview unfinished, and the put-down composes the Quick Paint preview
// afresh instead of leaving the unfinished wire frame.
TEST_F(ConeWindow, APreviewThatTheMouseOutrunsStopsAndIsComposedAtThePutDown) {
  gConeAlso = [] { DoConeOfVisionCommand(5); };
  gConeScript = {{kInputPoint, 1, {0, 0}}, {kInputPoint, 0, {10, 10}}, {kInputPoint, 1, {10, 10}},
                 {kInputCancelled, 0, {0, 0}}};
  gConePreviewComposed = 0;
  EditConeOfVision(viewstest::kSlot);
  ASSERT_TRUE(gConeSeen.open);
  EXPECT_EQ(gConePreviewComposed, 1);
  gConePreviewComposed = 0;
}

TEST_F(ConeWindow, EscWhileCarryingRestoresThePickUp) {
  gConeScript = {{kInputPoint, 1, {0, 0}}, {kInputPoint, 0, {30, 5}}, {kInputCancelled, 0, {0, 0}},
                 {kInputCancelled, 0, {0, 0}}};
  EditConeOfVision(viewstest::kSlot);
  ASSERT_TRUE(gConeSeen.open);
  const CameraBlock before = gConeSeen.opening;
  const CameraBlock after = Camera();
  EXPECT_NEAR(after.viewPoint.x, before.viewPoint.x, 1e-9);
  EXPECT_NEAR(after.viewPoint.y, before.viewPoint.y, 1e-9);
  EXPECT_EQ(gConeUndoIndex, 0);
}

TEST_F(ConeWindow, MenuCommandsResetUndoAndClose) {
  gConeAlso = [] {
    gConeCamera.viewAngle = 0.2;
    DoConeOfVisionCommand(13);  // Reset View Angle
    EXPECT_NEAR(gConeCamera.viewAngle, 30 * kConeTestPi / 180, 1e-12);
    EXPECT_NEAR(gConeCamera.verticalAngle, gConeCamera.viewAngle * gConeAspect, 1e-12);
    DoConeOfVisionCommand(1);  // Undo: the opening camera again
    EXPECT_EQ(gConeUndoIndex, 0);
    DoConeOfVisionCommand(2);  // Redo
    EXPECT_NEAR(gConeCamera.viewAngle, 30 * kConeTestPi / 180, 1e-12);
    gConeCamera.spin = 1;
    DoConeOfVisionCommand(14);  // Reset View Spin
    EXPECT_NEAR(gConeCamera.spin, kConeTestPi / 2, 1e-12);
    DoConeOfVisionCommand(26);  // Close Cone Of Vision
  };
  EditConeOfVision(viewstest::kSlot);
  ASSERT_TRUE(gConeSeen.open);
  EXPECT_EQ(gConeOfVisionList.active, 0);
  EXPECT_NEAR(Camera().viewAngle, 30 * kConeTestPi / 180, 1e-12);
}

// The preview's camera frame on the screen: pixels that are neither white nor the
// frame's background, and how many differ from white at all.
struct ConeFrameCount {
  int coloured = 0;
  int marked = 0;
  std::vector<std::uint32_t> pixels;
};
ConeFrameCount ConeCountFrame() {
  ConeFrameCount n;
  WindowRecord& top = gWindowRecords[gConeQuadrants[0]];
  win32::POINT origin{0, 0};
  win32::ClientToScreen(top.window, &origin);
  for (int y = gConeFrame.top + 1; y < gConeFrame.bottom - 1; y += 2)
    for (int x = gConeFrame.left + 1; x < gConeFrame.right - 1; x += 2) {
      const std::uint32_t p = host::headless::Pixel(origin.x + x, origin.y + y) & 0xFFFFFF;
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      n.pixels.push_back(p);
      if (p != 0xFFFFFF) ++n.marked;
      if (std::max({r, g, b}) - std::min({r, g, b}) > 40) ++n.coloured;
    }
  return n;
}

struct ConeModeSeen {
  ConeFrameCount wire, quick, hidden, hiddenAgain;
  std::uint8_t quickMode = 0, hiddenMode = 0;
  std::uint8_t composedAfterDrag = 1;
  std::uint8_t modeAfterCancel = 0;
  std::vector<std::int16_t> dialogs;
};
ConeModeSeen gConeModes;

TEST_F(ConeWindow, PreviewModesComposeAndOptionRunsTheirDialogs) {
  gConeModes = ConeModeSeen{};
  SetDialogScript(true);
  RecordedDialogs().clear();
  ScriptedDialogResults().clear();
  gConeAlso = [] {
    ConeModeSeen& m = gConeModes;
    m.wire = ConeCountFrame();
    gWindowRecords[gConePreviewSlot].quickPaintOptions = kQuickShowColor;
    DoConeOfVisionCommand(5);  // Quick Paint
    m.quickMode = gWindowRecords[gConePreviewSlot].displayMode;
    m.quick = ConeCountFrame();
    DoConeOfVisionCommand(6);  // Hidden Line
    m.hiddenMode = gWindowRecords[gConePreviewSlot].displayMode;
    m.hidden = ConeCountFrame();
    // An update of the window shows the same picture without composing it again.
    DrawConeOfVisionWindow(gConeQuadrants[0]);
    m.hiddenAgain = ConeCountFrame();
    // With Option (Ctrl+Shift) the options dialog runs first; Cancel drops the command.
    host::headless::KeyDown(win32::VK_CONTROL);
    host::headless::KeyDown(win32::VK_SHIFT);
    ScriptedDialogResults().push_back(2);
    DoConeOfVisionCommand(7);  // Surface Render, cancelled
    m.modeAfterCancel = gWindowRecords[gConePreviewSlot].displayMode;
    ScriptedDialogResults().push_back(1);
    DoConeOfVisionCommand(4);  // Wire Frame after its options
    host::headless::KeyUp(win32::VK_SHIFT);
    host::headless::KeyUp(win32::VK_CONTROL);
    m.composedAfterDrag = gConePreviewComposed;
    m.dialogs = RecordedDialogs();
  };
  gConeScript = {{kInputCancelled, 0, {0, 0}}};
  EditConeOfVision(viewstest::kSlot);
  SetDialogScript(false);
  ASSERT_TRUE(gConeSeen.open);
  const ConeModeSeen& m = gConeModes;
  // Wire frame draws lines only; quick paint fills the cube's faces in its colour,
  // hidden line draws the visible edges.
  EXPECT_GT(m.wire.marked, 0);
  EXPECT_EQ(m.quickMode, kDisplayQuickPaint);
  EXPECT_GT(m.quick.marked, 5 * m.wire.marked);
  EXPECT_GT(m.quick.coloured, 5 * m.wire.coloured);
  EXPECT_EQ(m.hiddenMode, kDisplayHiddenLine);
  EXPECT_GT(m.hidden.marked, 0);
  EXPECT_LT(m.hidden.marked, m.quick.marked);
  EXPECT_NE(m.hidden.pixels, m.wire.pixels);
  EXPECT_EQ(m.hiddenAgain.pixels, m.hidden.pixels);
  EXPECT_EQ(m.modeAfterCancel, kDisplayHiddenLine);
  EXPECT_EQ(m.composedAfterDrag, 0);
  EXPECT_EQ(m.dialogs, (std::vector<std::int16_t>{5019, 5020}));
  // The model window goes back to wire frame.
  EXPECT_EQ(window().displayMode, kDisplayWireFrame);
}

struct ConeDialogSeen {
  std::int16_t undoAfterCancel = -1, undoAfterOk = -1;
  std::int16_t modelKindInside = 0, previewKindInside = 0;
  std::vector<std::int16_t> dialogs;
  std::uint8_t detail = 0;
};
ConeDialogSeen gConeDialogs;

TEST_F(ConeWindow, DialogCommandsAndPerspective) {
  gConeDialogs = ConeDialogSeen{};
  SetDialogScript(true);
  RecordedDialogs().clear();
  ScriptedDialogResults().clear();
  const std::int16_t kind = window().projectionKind;
  ASSERT_FALSE(kind & kPerspective);
  gConeAlso = [] {
    ConeDialogSeen& d = gConeDialogs;
    // View Parameters and Views push a snapshot only when accepted.
    ScriptedDialogResults().push_back(2);
    DoConeOfVisionCommand(23);
    d.undoAfterCancel = gConeUndoIndex;
    ScriptedDialogResults().push_back(1);
    DoConeOfVisionCommand(20);
    d.undoAfterOk = gConeUndoIndex;
    // Display Detail: the dialog edits its own byte, taken back on OK.
    gConeDetail = 0x12;
    ScriptedDialogResults().push_back(1);
    DoConeOfVisionCommand(22);
    d.detail = gConeDetail;
    gConeDetail = 0;
    ScriptedDialogResults().push_back(2);
    DoConeOfVisionCommand(17);  // Window Setup, cancelled
    // The preview leaves perspective and enters it again: the model window follows.
    DoConeOfVisionCommand(10);
    d.modelKindInside = gWindowRecords[gConeModelSlot].projectionKind;
    d.previewKindInside = gWindowRecords[gConePreviewSlot].projectionKind;
    DoConeOfVisionCommand(10);
    DoConeOfVisionCommand(10);
    DoConeOfVisionCommand(10);
    d.dialogs = RecordedDialogs();
  };
  gConeScript = {{kInputCancelled, 0, {0, 0}}};
  EditConeOfVision(viewstest::kSlot);
  SetDialogScript(false);
  ASSERT_TRUE(gConeSeen.open);
  const ConeDialogSeen& d = gConeDialogs;
  EXPECT_EQ(d.undoAfterCancel, 0);
  EXPECT_EQ(d.undoAfterOk, 1);
  EXPECT_EQ(d.detail, 0x12);
  ASSERT_EQ(d.dialogs.size(), 4u);
  EXPECT_EQ(d.dialogs[1], 2958);
  EXPECT_EQ(d.dialogs[2], 5047);
  EXPECT_EQ(d.dialogs[3], 2944);
  // The preview opened parallel like the model window; Perspective takes both along.
  EXPECT_EQ(d.modelKindInside & kPerspective, kPerspective);
  EXPECT_EQ(d.previewKindInside & kPerspective, kPerspective);
  // An even number of toggles leaves the model window parallel, its camera finite.
  EXPECT_EQ(window().projectionKind, kind);
  const CameraBlock c = Camera();
  EXPECT_TRUE(std::isfinite(c.viewPoint.x + c.viewPoint.y + c.viewPoint.z + c.spin));
}

TEST_F(ConeWindow, SpinDragTurnsTheCone) {
  // Look straight down, so that Top sees the yon rectangle face on, and carry a yon
  // corner round the sight line: the mouse is read on the plane through the corners.
  window().viewAngles[0] = 0;
  window().viewAngles[2] = 0;
  gConeAlso = [] {
    const Point* p = gConeProjected[0][gConeBufferIndex];
    for (ScriptedInput& in : gConeScript)
      in.where = {static_cast<std::int16_t>(in.where.h + p[9].h - p[0].h),
                  static_cast<std::int16_t>(in.where.v + p[9].v - p[0].v)};
  };
  gConeScript = {{kInputPoint, 1, {0, 0}}, {kInputPoint, 0, {6, -8}}, {kInputPoint, 1, {12, -16}},
                 {kInputCancelled, 0, {0, 0}}};
  EditConeOfVision(viewstest::kSlot);
  ASSERT_TRUE(gConeSeen.open);
  const CameraBlock after = Camera();
  EXPECT_TRUE(std::isfinite(after.spin));
  EXPECT_GT(std::fabs(after.spin - gConeSeen.opening.spin), 1e-3);
  EXPECT_EQ(gConeUndoIndex, 1);
  // The eye and the target stay where they were.
  EXPECT_EQ(after.viewPoint.x, gConeSeen.opening.viewPoint.x);
  EXPECT_EQ(after.centreOfInterest.y, gConeSeen.opening.centreOfInterest.y);
}

TEST_F(ConeWindow, ScrollBarScrollsTheCurrentQuadrantAndTheViewIsKept) {
  // A click at the top of the vertical bar moves the Top view up.
  static double before = 0, during = 0, front = 0, frontDuring = 0;
  gConeAlso = [] {
    WindowRecord& top = gWindowRecords[gConeQuadrants[0]];
    before = top.viewRect[1];
    front = gWindowRecords[gConeQuadrants[1]].viewRect[1];
    Rect bar{};
    GetControlBounds(top.verticalBar, &bar);
    // Near the top of the bar: the lower corner of the screen may hold a palette.
    win32::POINT arrow{(bar.left + bar.right) / 2, bar.top + 6};
    win32::ClientToScreen(top.window, &arrow);
    EventRecord e{};
    e.what = mouseDown;
    e.where = Point{arrow.x, arrow.y};
    // The button is held on the arrow until the first idle pass.
    host::headless::MoveMouse(arrow.x, arrow.y);
    host::headless::PressButton();
    static int step = 0;
    step = 0;
    host::headless::SetIdleHandler([] {
      if (step++ != 0) return false;
      host::headless::ReleaseButton();
      return true;
    });
    ConeOfVisionEventFilter(&e);
    host::headless::SetIdleHandler(nullptr);
    during = top.viewRect[1];
    frontDuring = gWindowRecords[gConeQuadrants[1]].viewRect[1];
  };
  gConeScript = {{kInputCancelled, 0, {0, 0}}};
  EditConeOfVision(viewstest::kSlot);
  ASSERT_TRUE(gConeSeen.open);
  EXPECT_GT(during, before);
  EXPECT_EQ(frontDuring, front);
  EXPECT_EQ(window().coneViewRects[0][1], during);
}

TEST_F(ConeWindow, AClickOffTheHandlesPicksNothingAndTheEditGoesOn) {
  // A click on empty ground goes to the transformation tools, which find nothing to
  // move; the next click still picks up the eye.
  static bool clear = false;
  gConeAlso = [] {
    const WindowRecord& top = gWindowRecords[gConeQuadrants[0]];
    const Point* p = gConeProjected[0][gConeBufferIndex];
    const Point empty{top.drawingRect.left + 12, top.drawingRect.bottom - 12};
    std::int16_t c = -1;
    clear = HitTestConeHandle(empty, p, &c) < 0;
    gConeScript = {{kInputPoint, 1, {static_cast<std::int16_t>(empty.h - p[0].h), static_cast<std::int16_t>(empty.v - p[0].v)}},
                   {kInputPoint, 1, {0, 0}}, {kInputPoint, 0, {10, 0}}, {kInputPoint, 1, {10, 0}},
                   {kInputCancelled, 0, {0, 0}}};
  };
  const ModelPoint corner = object(0).points[7];
  EditConeOfVision(viewstest::kSlot);
  ASSERT_TRUE(gConeSeen.open);
  ASSERT_TRUE(clear);
  EXPECT_EQ(object(0).points[7].x, corner.x);
  EXPECT_EQ(window().pickList->last, -1);
  EXPECT_EQ(gConeUndoIndex, 1);
  EXPECT_NEAR(Camera().viewPoint.x - gConeSeen.opening.viewPoint.x, 10 * gConeSeen.topScale, 1.5 * gConeSeen.topScale);
}

TEST_F(ConeWindow, PreviewLiesOnTheModelWindowsUnderlay) {
  // A red image filling 3D views, on the model window.
  void*& cell = window().underlay;
  ASSERT_EQ(InitUnderlay(&cell), 1);
  UnderlayRecord* u = WindowUnderlay(cell);
  GWorldPtr world = nullptr;
  const Rect bounds{0, 0, 8, 8};
  ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), 0);
  CGrafPtr savedPort = nullptr;
  win32::HDC savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  RGBColor red{0xFFFF, 0, 0};
  RGBForeColor(&red);
  PaintRect(&bounds);
  SetGWorld(savedPort, nullptr);
  u->image = world;
  u->state = kUnderlayLoaded;
  u->show = 1;
  u->onTop = 0;
  u->views = kUnderlayIn3D;
  static std::uint32_t wire = 0, quick = 0;
  gConeAlso = [] {
    WindowRecord& top = gWindowRecords[gConeQuadrants[0]];
    win32::POINT corner{gConeFrame.left + 3, gConeFrame.top + 3};
    win32::ClientToScreen(top.window, &corner);
    DoConeOfVisionCommand(10);  // perspective: a 3D view
    wire = host::headless::Pixel(corner.x, corner.y) & 0xFFFFFF;
    DoConeOfVisionCommand(5);
    quick = host::headless::Pixel(corner.x, corner.y) & 0xFFFFFF;
  };
  gConeScript = {{kInputCancelled, 0, {0, 0}}};
  EditConeOfVision(viewstest::kSlot);
  ASSERT_TRUE(gConeSeen.open);
  EXPECT_EQ(wire, 0xFF0000u) << "the wire preview lies on it too";
  EXPECT_EQ(quick, 0xFF0000u);
  // The record is still the model window's alone.
  EXPECT_EQ(window().underlay, cell);
  FreeUnderlay(viewstest::kSlot);
}

TEST_F(ConeWindow, MatchesTheGoldenPicture) {
  static std::vector<std::uint32_t> pixels;
  static int width = 0, height = 0;
  gConeAlso = [] {
    WindowRecord& top = gWindowRecords[gConeQuadrants[0]];
    win32::RECT client{};
    win32::GetClientRect(top.window, &client);
    win32::POINT origin{0, 0};
    win32::ClientToScreen(top.window, &origin);
    width = client.right, height = client.bottom;
    pixels.clear();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels.push_back(host::headless::Pixel(origin.x + x, origin.y + y) & 0xFFFFFF);
  };
  gConeScript = {{kInputCancelled, 0, {0, 0}}};
  EditConeOfVision(viewstest::kSlot);
  ASSERT_TRUE(gConeSeen.open);
  testpng::ExpectGoldenPng("views", "cone_window", "views_cone_window.png", pixels, width, height, 0);
}

TEST_F(ConeWindow, PreviewOptionsComeBackAndPalettesWaitForTheEnd) {
  // The preview starts from the model window's per-mode options; what its dialogs
  // change there is written back, other option bytes are left. The Coordinates palette
  // shows nothing and the extended cursor is off meanwhile.
  window().modeOptions[kHiddenLineOptionsByte] = 0x12;
  window().modeOptions[11] = 7;
  window().shadedSettings.flags = 0x400;
  std::int16_t* shown = PaletteShownFlag(kCoordinatesPalette);
  ASSERT_NE(shown, nullptr);
  const std::int16_t shownBefore = *shown;
  const std::uint8_t cursorBefore = gExtendedCursorFlags;
  *shown = 1;
  gExtendedCursorFlags |= 1;
  AttachExtendedCursor(viewstest::kSlot);
  static std::int16_t hiddenSeen = 0, shownDuring = -1;
  static std::int32_t shadedSeen = 0;
  static std::uint8_t cursorDuring = 9;
  gConeAlso = [] {
    WindowRecord& p = gWindowRecords[gConePreviewSlot];
    hiddenSeen = p.modeOptions[kHiddenLineOptionsByte];
    shadedSeen = p.shadedSettings.flags;
    shownDuring = *PaletteShownFlag(kCoordinatesPalette);
    cursorDuring = gExtendedCursorFlags & 1;
    p.modeOptions[0] = 0x44;
    p.modeOptions[1] = 3;
    p.modeOptions[kHiddenLineOptionsByte] = 0x21;
    p.modeOptions[11] = 1;
    p.surfaceRenderOptions = 9;
    p.quickPaintOptions = 6;
    p.clipHitherYon = 1;
    p.shadedSettings.flags = 0x80;
  };
  gConeScript = {{kInputCancelled, 0, {0, 0}}};
  EditConeOfVision(viewstest::kSlot);
  ASSERT_TRUE(gConeSeen.open);
  EXPECT_EQ(hiddenSeen, 0x12);
  EXPECT_EQ(shadedSeen, 0x400);
  EXPECT_EQ(shownDuring, 0);
  EXPECT_EQ(cursorDuring, 0);
  const WindowRecord& m = window();
  EXPECT_EQ(m.modeOptions[0], 0x44);
  EXPECT_EQ(m.modeOptions[1], 3);
  EXPECT_EQ(m.modeOptions[kHiddenLineOptionsByte], 0x21);
  EXPECT_EQ(m.modeOptions[11], 7) << "not a display option";
  EXPECT_EQ(m.surfaceRenderOptions, 9);
  EXPECT_EQ(m.quickPaintOptions, 6);
  EXPECT_EQ(m.clipHitherYon, 1);
  EXPECT_EQ(m.shadedSettings.flags, 0x80);
  EXPECT_EQ(*shown, 1);
  EXPECT_EQ(gExtendedCursorFlags & 1, 1);
  EXPECT_EQ(ExtendedCursorWindow(), viewstest::kSlot);
  ReleaseExtendedCursor();
  gExtendedCursorFlags = cursorBefore;
  *shown = shownBefore;
}

void ConeTestCtrlShiftKey(win32::UINT key) {
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::KeyDown(win32::VK_SHIFT);
  host::headless::PressKey(key);
  host::headless::KeyUp(win32::VK_SHIFT);
  host::headless::KeyUp(win32::VK_CONTROL);
}

TEST_F(ConeWindow, KeysWithoutCtrlGoToTheToolShortcutsAndTheEditGoesOn) {
  // Posted input (Ctrl+Shift is the option state, not Ctrl): the eye is picked up and
  // carried; Ctrl+Shift+C (pick level 2) on the way does not end the carry; it is put down 40 pixels on; Ctrl+Shift+S (pick level
  // 1) while idle leaves the window open; a second drag of 10 pixels and Esc close it.
  const std::int16_t level = gCurrentPickLevel;
  // One step each time the edit waits for input, so that keys and mouse keep their order.
  static std::vector<std::function<void()>> steps;
  static std::size_t next = 0;
  gConeAlso = [] {
    const WindowRecord& top = gWindowRecords[gConeQuadrants[0]];
    const Point eye = gConeProjected[0][gConeBufferIndex][0];
    static win32::POINT at{};
    at = win32::POINT{eye.h, eye.v};
    win32::ClientToScreen(top.window, &at);
    using namespace host::headless;
    steps = {[] { Click(at.x, at.y); },
             [] { MoveMouse(at.x + 20, at.y); },
             [] { ConeTestCtrlShiftKey('C'); },
             [] { MoveMouse(at.x + 40, at.y); },
             [] { Click(at.x + 40, at.y); },
             [] { ConeTestCtrlShiftKey('S'); },
             [] { Click(at.x + 40, at.y); },
             [] { MoveMouse(at.x + 50, at.y); },
             [] { Click(at.x + 50, at.y); },
             [] { PressKey(win32::VK_ESCAPE); }};
    next = 0;
    SetIdleHandler([] {
      // Past the last step the edit has closed; Esc keeps a stuck edit from waiting for ever.
      if (next < steps.size()) steps[next++]();
      else if (next++ < steps.size() + 2) PressKey(win32::VK_ESCAPE);
      else return false;
      return true;
    });
  };
  EditConeOfVision(viewstest::kSlot);
  host::headless::SetIdleHandler(nullptr);
  const std::int16_t levelAfter = gCurrentPickLevel;
  gCurrentPickLevel = level;
  ASSERT_TRUE(gConeSeen.open);
  EXPECT_EQ(gConeOfVisionList.active, 0);
  EXPECT_EQ(levelAfter, 1);
  EXPECT_EQ(gConeUndoIndex, 2);
  EXPECT_NEAR(Camera().viewPoint.x - gConeSeen.opening.viewPoint.x, 50 * gConeSeen.topScale, 2 * gConeSeen.topScale);
}

}  // namespace
