// Drag feedback in the started program: transformation drags with their selection
// previews, the height drag of a new object and the Set View drag, driven by scripted
// and posted input in a top view of Untitled-1 at 10 pixels to the unit.
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "base/units.h"
#include "input/heightdrag.h"
#include "input/preview.h"
#include "input/lineinput.h"
#include "input/rotateview.h"
#include "input/snapping.h"
#include "input/symboldrag.h"
#include "input/toolinput.h"
#include "input/transformdrag.h"
#include "model/groups.h"
#include "model/lines2d.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/picklist.h"
#include "model/projection.h"
#include "model/topology.h"
#include "platform/host/headless.h"
#include "platform/win32/system.h"
#include "shell/docwindows.h"
#include "shell/mainloop.h"
#include "shell/tooldispatch.h"
#include "symbols/definitions.h"
#include "symbols/library/libraryfiles.h"
#include "tests/app/shell_fixture.h"
#include "tests/input/window_objects.h"
#include "tests/model/reported_errors.h"
#include "toolbox/events.h"
#include "toolbox/textedit.h"
#include "toolbox/windows.h"
#include "tools/generate/meshdeform.h"
#include "tools/generate/meshdrag.h"
#include "tools/symbols/symboltools.h"
#include "ui/palettewindows.h"
#include "ui/prompts.h"
#include "views/camera.h"
#include "views/objectdraw.h"
#include "views/planepoint.h"
#include "views/planes.h"
#include "views/redraw.h"
#include "views/viewstate.h"

namespace apptest {
namespace {

constexpr double kDragPi = std::numbers::pi;

// Events left in the queue are dropped unhandled.
void DrainDragEvents() {
  EventRecord e{};
  for (int i = 0; i < 100 && GetNextEvent(everyEvent, &e); ++i) {
  }
}

// Ctrl+Shift pressed, or released, as the user holds them during a drag.
void HoldControlShift(bool down) {
  if (down) {
    host::headless::KeyDown(win32::VK_CONTROL);
    host::headless::KeyDown(win32::VK_SHIFT);
  } else {
    host::headless::KeyUp(win32::VK_SHIFT);
    host::headless::KeyUp(win32::VK_CONTROL);
  }
}

class DragFeedback : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    W().gridSnap = 0;
    W().objectSnap = 0;
    W().directionSnap = 0;
    TopView();
    RecordedErrors().clear();
    ScriptedInputs().clear();
    gToolInputActive = 0;
    gPromptCoordinateFormat = 1;
  }
  void TearDown() override {
    ScriptedInputs().clear();
    gToolInputKind = -1;
    ShellWindowTest::TearDown();
  }

  ObjectRecord& Obj(std::int32_t i) const { return W().project.objects[i]; }

  void TopView() {
    WindowRecord& w = W();
    w.viewAngles[0] = w.viewAngles[1] = w.viewAngles[2] = 0;
    w.activePlane = w.inputPlane = 0;
    const double width = w.drawingRect.right - w.drawingRect.left, height = w.drawingRect.bottom - w.drawingRect.top;
    w.viewRect[0] = -width / 20, w.viewRect[2] = width / 20;
    w.viewRect[1] = -height / 20, w.viewRect[3] = height / 20;
    UpdateViewScale(&w);
    BuildViewMatrices(&w);
    SetPort(w.window);
    InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
    Pump();
  }

  std::int32_t Build(const std::vector<ModelPoint>& points, const std::vector<std::vector<std::int32_t>>& faces,
                     bool draw = true) {
    const std::int32_t index = BuildWindowTestObject(slot_, points, faces);
    if (draw) {
      DrawNewObjectInViews(slot_, index);
      Pump();
    }
    return index;
  }
  // The cube [x0, x0 + s]^3; point i has x from bit 0, y from bit 1, z from bit 2.
  std::int32_t Cube(double x0 = 0, double s = 10, bool draw = true) {
    std::vector<ModelPoint> p;
    for (int i = 0; i < 8; ++i) p.push_back({x0 + s * (i & 1), s * ((i >> 1) & 1), s * ((i >> 2) & 1)});
    return Build(p, {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}}, draw);
  }
  void Pick(std::int16_t kind, std::int32_t object, std::int32_t sub) {
    ASSERT_EQ(AddToPickList(slot_, W().pickList, 0, 0, 0, 0, kind, object, sub, nullptr), 1);
  }

  Point Global(Point local) const {
    SetPort(W().window);
    LocalToGlobal(&local);
    return local;
  }
  Point GlobalOf(ModelPoint p) const { return Global(Local(p)); }
  std::vector<std::uint32_t> DrawingPixels() const {
    std::vector<std::uint32_t> out;
    const Rect& r = W().drawingRect;
    const Point g = Global(Point{r.left, r.top});
    const int x0 = g.h + gGlobalOrigin.x, y0 = g.v + gGlobalOrigin.y;
    // The palettes over the window are left out: the Coordinates palette follows the cursor.
    std::vector<win32::RECT> palettes;
    for (std::int16_t i = 0; i < kFloatingPaletteCount; ++i) {
      const FloatingPalette* f = FloatingPaletteAt(i);
      win32::RECT p{};
      if (f && f->window && win32::IsWindowVisible(f->window) && win32::GetWindowRect(f->window, &p)) palettes.push_back(p);
    }
    auto covered = [&](int x, int y) {
      return std::any_of(palettes.begin(), palettes.end(),
                         [&](const win32::RECT& p) { return x >= p.left && x < p.right && y >= p.top && y < p.bottom; });
    };
    for (int y = 0; y < r.bottom - r.top; y += 2)
      for (int x = 0; x < r.right - r.left; x += 2)
        if (!covered(x0 + x, y0 + y)) out.push_back(host::headless::Pixel(x0 + x, y0 + y));
    return out;
  }

  void Script(std::initializer_list<ScriptedInput> inputs) {
    for (const ScriptedInput& i : inputs) ScriptedInputs().push_back(i);
  }
  static ScriptedInput Move(Point p) { return {kInputPoint, 0, p}; }
  static ScriptedInput Click(Point p) { return {kInputPoint, 1, p}; }
  static ScriptedInput Escape() { return {kInputCancelled, 0, Point{0, 0}}; }
  static ScriptedInput Typed() { return {kInputTyped, 1, Point{0, 0}}; }
  // Values waiting as if typed into the prompts palette for the readout kind.
  static void TypeValues(std::uint8_t readout, const char* text) {
    const std::uint8_t saved = gCoordinateReadout;
    gCoordinateReadout = readout;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    ParseTypedCoordinates(buffer);
    gCoordinateReadout = saved;
  }

  std::int16_t Drag(std::int16_t mode, ModelPoint click, std::int16_t firstStep, double result[3],
                    std::initializer_list<ScriptedInput> inputs) {
    Script(inputs);
    const Point g = GlobalOf(click);
    double base[3] = {click.x, click.y, click.z};
    return TrackTransformDrag(slot_, mode, g.h, g.v, nullptr, base, result, 1, firstStep, BuildPickListPreview);
  }

  static int Lines(const PreviewBuffer& b) {
    int n = 0;
    for (std::int32_t i = 0; i <= *b.lastSegment; ++i) n += b.segmentEnds[i] & 1;
    return n;
  }
};

// ---------------------------------------------------------------- previews

TEST_F(DragFeedback, SelectionPreviewsStretchOnlyTheEdgesOfMovedPoints) {
  const std::int32_t cube = Cube();
  struct Case {
    std::int16_t kind;
    std::int32_t sub;
    int points, moving, lines;
  };
  // One vertex: itself and its three neighbours, three lines. One edge: its two ends
  // and their four other neighbours, five lines. A face: its four corners and their
  // four neighbours, eight lines. The whole cube: every point and its twelve edges once.
  const Case cases[] = {{0, 0, 4, 1, 3}, {1, 0, 6, 2, 5}, {3, 0, 8, 4, 8}, {4, -1, 8, 8, 12}};
  for (const Case& c : cases) {
    ClearPickList(slot_, W().pickList, 0);
    Pick(c.kind, cube, c.sub);
    PreviewBuffer b{};
    ASSERT_EQ(InitPreviewBuffer(&b), 0);
    ASSERT_EQ(BuildPickListPreview(slot_, 1, &b), kPreviewBuilt);
    int moving = 0;
    for (std::int32_t i = 0; i <= *b.lastPoint; ++i) moving += b.pointLinks[i] == 1;
    EXPECT_EQ(*b.lastPoint + 1, c.points) << "kind " << c.kind;
    EXPECT_EQ(moving, c.moving) << "kind " << c.kind;
    EXPECT_EQ(Lines(b), c.lines) << "kind " << c.kind;
    FreePreviewBuffer(&b);
  }
  ClearPickList(slot_, W().pickList, 0);
}

TEST_F(DragFeedback, ALongPreviewWithAClickWaitingBecomesTheBoxUnlessTheSelectionIsSmall) {
  // A click already queued interrupts the rotation's preview after its first entry.
  auto build = [&](int* points, int* lines) {
    const Point g = GlobalOf({40, 25, 0});
    host::headless::Click(g.h + gGlobalOrigin.x, g.v + gGlobalOrigin.y);
    PreviewBuffer b{};
    ASSERT_EQ(InitPreviewBuffer(&b), 0);
    ASSERT_EQ(BuildPickListPreview(slot_, kDragRotate, &b), kPreviewBuilt);
    *points = *b.lastPoint + 1;
    *lines = Lines(b);
    FreePreviewBuffer(&b);
    DrainDragEvents();
  };
  // Weight 1 + 3 points: shown whole.
  const std::int32_t cube = Cube();
  for (std::int32_t p : {0, 1, 2}) Pick(0, cube, p);
  int points = 0, lines = 0;
  build(&points, &lines);
  EXPECT_EQ(points, 7);
  EXPECT_EQ(lines, 7);
  ClearPickList(slot_, W().pickList, 0);
  // 2,000 objects: their box, eight corners and twelve edges.
  for (int i = 0; i < 2000; ++i) {
    const double x = i % 50, y = i / 50;
    Pick(4, Build({{x, y, 0}, {x + 0.5, y, 0}, {x, y + 0.5, 0}}, {{0, 1, 2}}, false), -1);
  }
  build(&points, &lines);
  EXPECT_EQ(points, 8);
  EXPECT_EQ(lines, 12);
  ClearPickList(slot_, W().pickList, 0);
}

// In a standard view a preview is drawn free of duplicates; one that takes longer than a
// second to make stands as its bounding box, and a mouse move stops it there. A window
// update meanwhile repaints the window under it: the box is drawn back, so that the
// input's next draw of the buffer, which erases it, leaves the window as it was.
TEST_F(DragFeedback, ABoxStandingForASlowFigureIsDrawnBackByAWindowUpdate) {
  WindowRecord& w = W();
  w.standardView = 0;
  const std::vector<std::uint32_t> clean = DrawingPixels();
  // A zigzag of 4,000 points: its duplicate-free passes take a while.
  constexpr int kPoints = 4000;
  ASSERT_EQ(BeginDynamicPreview(slot_, kPoints, 1), 0);
  PreviewBuffer& b = w.dragPreview;
  for (int i = 0; i < kPoints; ++i) {
    b.worldPoints[i] = {-30 + 60.0 * i / kPoints, i % 2 ? 10.0 : -10.0, 0};
    b.pointLinks[i] = -1;
    b.segmentStarts[i] = static_cast<std::int16_t>(i);
    b.segmentEnds[i] = i ? 1 : 0;
  }
  *b.lastPoint = *b.lastSegment = kPoints - 1;
  InstallPreviewRedrawHook(slot_, 0, nullptr);
  SetPort(w.window);
  Point mouse{};
  GetMouse(&mouse);
  // Every look at the clock finds two seconds gone while the figure is made; when the
  // drawing first looks at the mouse, the user moves it.
  win32::SetVirtualTickStep(2000);
  bool moved = false;
  const Point away = Global(Point{static_cast<std::int16_t>(mouse.h + 9), static_cast<std::int16_t>(mouse.v + 9)});
  host::headless::SetPollHandler([&] {
    if (!moved) host::headless::MoveMouse(away.h + gGlobalOrigin.x, away.v + gGlobalOrigin.y);
    moved = true;
  });
  DrawDynamicPreview(slot_, 0, 2, 1, mouse.h, mouse.v);
  win32::SetVirtualTickStep(0);
  host::headless::SetPollHandler(nullptr);
  ASSERT_EQ(*b.lastCell, -2) << "the box stands for the figure";
  EXPECT_NE(DrawingPixels(), clean);
  // A window update, then the input's next draw, which erases what the buffer shows.
  InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
  Pump();
  *b.active = 0;
  SetPort(w.window);
  DrawDynamicPreview(slot_, 0, 2, 0, 0, 0);
  const std::vector<std::uint32_t> after = DrawingPixels();
  RemovePreviewRedrawHook();
  // What the window shows is what a fresh drawing of it gives.
  InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
  Pump();
  EXPECT_EQ(after, DrawingPixels()) << "a stray box is left on the screen";
  EndDynamicPreview(slot_);
  w.standardView = -1;
}

// ---------------------------------------------------------------- transformation drags

TEST_F(DragFeedback, MovesRotationsScalesAndMirrorsGiveTheToolTheirValues) {
  const std::int32_t cube = Cube();
  Pick(0, cube, 7);
  const std::vector<std::uint32_t> before = DrawingPixels();
  double r[3] = {0, 0, 0};
  // A move from the tool's click: the translation, and the screen as it was.
  ASSERT_EQ(Drag(kDragMove, {10, 10, 0}, 0, r, {Move(Local({12, 14, 0})), Click(Local({13, 6, 0}))}), 1);
  EXPECT_NEAR(r[0], 3, 0.1);
  EXPECT_NEAR(r[1], -4, 0.1);
  EXPECT_NEAR(r[2], 0, 1e-9);
  EXPECT_EQ(DrawingPixels(), before) << "the figure is erased";
  EXPECT_EQ(W().dragPreview.lastPoint, nullptr) << "the drag buffers are released";

  // Typed coordinates at the start end the move at once with the typed offset.
  gPromptCoordinateFormat = 0;
  gRelativeOrigin = gLastClickPoint = ModelPoint{1, 1, 0};
  TypeValues(1, "5,2,0");
  ASSERT_EQ(Drag(kDragMove, {10, 10, 0}, 0, r, {Click(Local({30, 30, 0}))}), 1);
  EXPECT_NEAR(r[0], 5, 1e-9);
  EXPECT_NEAR(r[1], 2, 1e-9);
  EXPECT_EQ(ScriptedInputs().size(), 1u) << "no further input was taken";
  ScriptedInputs().clear();
  gPromptCoordinateFormat = 1;

  // A reference point on the centre's x: 0.001 on x (with a fine accuracy, so that the
  // cursor's distance counts); across the centre the factor is negative.
  const double accuracy = W().unitFormat->accuracy;
  W().unitFormat->accuracy = 0.001;
  ASSERT_EQ(Drag(kDragScale, {0, 0, 0}, 1, r, {Click(Local({0, 5, 0})), Move(Local({2, 8, 0})), Click(Local({2, 10, 0}))}), 1);
  EXPECT_NEAR(r[0] * 0.001, 2, 0.15) << "the cursor's x over 0.001";
  EXPECT_NEAR(r[1], 2, 0.05);
  EXPECT_EQ(r[2], 1);
  W().unitFormat->accuracy = accuracy;
  ASSERT_EQ(Drag(kDragScale, {0, 0, 0}, 1, r, {Click(Local({4, 4, 0})), Click(Local({-6, 2, 0}))}), 1);
  EXPECT_NEAR(r[0], -1.5, 0.05);
  EXPECT_NEAR(r[1], 0.5, 0.05);
  ASSERT_EQ(Drag(kDragUniformScale, {0, 0, 0}, 1, r, {Click(Local({4, 3, 0})), Click(Local({8, 6, 0}))}), 1);
  EXPECT_NEAR(r[0], 2, 0.05);
  EXPECT_EQ(r[0], r[2]);

  // The mirror's matrix takes A onto B and B onto A.
  ASSERT_EQ(Drag(kDragMirror, {2, 1, 0}, 1, r, {Move(Local({5, 3, 0})), Click(Local({8, 9, 0}))}), 1);
  ModelPoint a{2, 1, 0}, b{8, 9, 0};
  const ModelPoint a0 = a, b0 = b;
  TransformPoint(&gDragMatrix, &a);
  TransformPoint(&gDragMatrix, &b);
  EXPECT_NEAR(a.x, b0.x, 0.15);
  EXPECT_NEAR(a.y, b0.y, 0.15);
  EXPECT_NEAR(b.x, a0.x, 0.15);
  EXPECT_NEAR(b.y, a0.y, 0.15);
  EXPECT_NEAR(gMirrorHalfLength, 5, 0.1);

  // Nothing selected: nothing happens.
  ClearPickList(slot_, W().pickList, 0);
  EXPECT_EQ(Drag(kDragMove, {0, 0, 0}, 0, r, {}), 0);
  EXPECT_EQ(DrawingPixels(), before);
}

TEST_F(DragFeedback, ATypedRotationReturnsItsNegativeAboutThePlaneNormal) {
  const std::int32_t cube = Cube();
  Pick(4, cube, -1);
  struct Case {
    std::int16_t plane;
    int component;
  };
  for (const Case c : {Case{0, 2}, Case{1, 0}, Case{2, 1}}) {
    W().activePlane = W().inputPlane = c.plane;
    double r[3] = {9, 9, 9};
    // The centre is clicked by the tool; the angle arrives through the prompts palette.
    host::headless::Type("30");
    host::headless::PressKey(win32::VK_RETURN);
    host::headless::PressKey(win32::VK_ESCAPE);  // ends the drag should the angle not arrive
    ASSERT_EQ(Drag(kDragRotate, {0, 0, 0}, 1, r, {}), 1) << "plane " << c.plane;
    DrainDragEvents();
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(r[k], k == c.component ? -30 * kDragPi / 180 : 0, 1e-9) << "plane " << c.plane;
  }
  W().activePlane = W().inputPlane = 0;
}

// ---------------------------------------------------------------- heights

TEST_F(DragFeedback, HeightsKeepTheirMinimumAndTakeTypedValues) {
  // A box standing on the YZ plane whose upper points are at x = 10: its height runs
  // along x, which the top view shows.
  std::vector<ModelPoint> p = {{0, 0, 0}, {0, 10, 0}, {0, 10, 10}, {0, 0, 10}};
  for (int i = 0; i < 4; ++i) p.push_back({10, p[i].y, p[i].z});
  const std::int32_t box =
      Build(p, {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}}, false);
  W().activePlane = 5;
  BuildViewMatrices(&W());
  const std::vector<std::uint32_t> before = DrawingPixels();
  struct Case {
    std::vector<ScriptedInput> inputs;
    const char* typed;
    double minimum;
    std::int16_t result;
    double height;
  };
  const Case cases[] = {
      // With a minimum of 1 and the cursor on the base the figure stands at 1.
      {{Click(Local({0, 5, 0}))}, nullptr, 1, 1, 1},
      // Below the base.
      {{Move(Local({0, 5, 0})), Move(Local({-2, 5, 0})), Click(Local({-5, 5, 0}))}, nullptr, 1, 1, -5},
      {{Move(Local({0, 5, 0})), Click(Local({7, 5, 0}))}, nullptr, 0, 1, 7},
      {{Move(Local({0, 5, 0})), Typed()}, "12", 1, 1, 12},
      {{Move(Local({0, 5, 0})), Escape()}, nullptr, 1, 0, -1},
  };
  for (const Case& c : cases) {
    for (const ScriptedInput& i : c.inputs) ScriptedInputs().push_back(i);
    if (c.typed) TypeValues(4, c.typed);
    double h = -1;
    const Point g = GlobalOf({0, 5, 0});
    EXPECT_EQ(TrackObjectHeight(slot_, box, g.h, g.v, &h, 10, c.minimum > 0 ? 1 : 0, 3, c.minimum), c.result);
    EXPECT_NEAR(h, c.height, 0.06) << (c.typed ? c.typed : "dragged");
    EXPECT_TRUE(ScriptedInputs().empty());
    EXPECT_EQ(Obj(box).lastPoint, 7) << "the object keeps its counts";
    EXPECT_EQ(gObjectBeingEdited, -1);
    EXPECT_EQ(gSnapExcludedObject, -1);
  }
  EXPECT_EQ(DrawingPixels(), before);
  W().activePlane = 0;
  BuildViewMatrices(&W());
}

// ---------------------------------------------------------------- mesh moves

TEST_F(DragFeedback, MeshMovesScaleTurnAndMoveWithoutJumps) {
  const std::int32_t mesh = Build({{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}}, {{0, 1, 2, 3}});
  Pick(0, mesh, 0);
  gMeshMoveKind = 0;
  gProfileScale = 1;
  const ModelPoint p{0, 0, 0};
  ModelPoint q{5, 0, 0};
  double angle = 0, scale = 1;
  // Ctrl+Shift: the profile follows the distance from P; released and pressed again it
  // restarts from the distance it finds, so the scale does not jump. The mouse is moved
  // as the user moves it, the profile's scale read each time the drag waits.
  std::vector<double> scales;
  const auto moveTo = [&](double x) {
    const Point g = GlobalOf({x, 0, 0});
    host::headless::MoveMouse(g.h + gGlobalOrigin.x, g.v + gGlobalOrigin.y);
  };
  const auto option = HoldControlShift;
  const auto seen = [&] { scales.push_back(gProfileScale); };
  option(true);
  gToolInputActive = 1;
  RunStepsWhileToolWaits({[&] { moveTo(5); },
                          [&] { seen(), moveTo(10); },
                          [&] { seen(), option(false), moveTo(11); },
                          [&] { seen(), option(true), moveTo(16); },
                          [&] { seen(), moveTo(24); },
                          [&] {
                            seen(), option(false);
                            const Point g = GlobalOf({24, 0, 0});
                            host::headless::Click(g.h + gGlobalOrigin.x, g.v + gGlobalOrigin.y);
                          }},
                         [&] { ASSERT_EQ(TrackMeshMove(slot_, mesh, &p, &q, nullptr, 0, &angle, &scale), 1); });
  gToolInputActive = 0;
  option(false);
  DrainDragEvents();
  const std::vector<double> expected = {1, 2, 2, 2, 3};
  ASSERT_EQ(scales.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(scales[i], expected[i], 0.02) << i;  // cursor points come from pixels
  EXPECT_NEAR(gProfileScale, 3, 0.02);

  // Ctrl+Alt: a quarter turn of the cursor around P turns the radial profile a quarter turn.
  q = ModelPoint{5, 0, 0};
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::KeyDown(win32::VK_MENU);
  Script({Move(Local({4, 3, 0})), Click(Local({0, 5, 0}))});
  ASSERT_EQ(TrackMeshMove(slot_, mesh, &p, &q, nullptr, 0, &angle, &scale), 1);
  host::headless::KeyUp(win32::VK_MENU);
  host::headless::KeyUp(win32::VK_CONTROL);
  EXPECT_NEAR(std::fabs(std::remainder(angle, 2 * kDragPi)), kDragPi / 2, 0.02);
  EXPECT_NEAR(q.x, 0, 1e-9) << "the centre stays";

  // No modifier: the centre moves with the cursor; Escape gives up.
  q = ModelPoint{5, 0, 0};
  Script({Move(Local({7, 2, 0})), Click(Local({8, 3, 0}))});
  ASSERT_EQ(TrackMeshMove(slot_, mesh, &p, &q, nullptr, 0, &angle, &scale), 1);
  EXPECT_NEAR(q.x, 3, 0.1);
  EXPECT_NEAR(q.y, 3, 0.1);
  Script({Move(Local({7, 2, 0})), Escape()});
  q = ModelPoint{5, 0, 0};
  EXPECT_EQ(TrackMeshMove(slot_, mesh, &p, &q, nullptr, 0, &angle, &scale), 0);
  EXPECT_EQ(W().dragPreview.lastPoint, nullptr);
  gProfileScale = 1;
  ClearPickList(slot_, W().pickList, 0);
}

// The centre follows the cursor's offset from Q whatever the modifiers did meanwhile: a
// scale with Option held, then let go, puts the centre where the cursor stands from Q.
TEST_F(DragFeedback, AMeshMoveCentreFollowsTheCursorFromQAfterAModifier) {
  const std::int32_t mesh = Build({{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}}, {{0, 1, 2, 3}});
  Pick(0, mesh, 0);
  gMeshMoveKind = 0;
  gProfileScale = 1;
  const ModelPoint p{0, 0, 0};
  ModelPoint q{5, 0, 0};
  double angle = 0, scale = 1;
  const auto moveTo = [&](double x) {
    const Point g = GlobalOf({x, 0, 0});
    host::headless::MoveMouse(g.h + gGlobalOrigin.x, g.v + gGlobalOrigin.y);
  };
  const auto option = HoldControlShift;
  gToolInputActive = 1;
  RunStepsWhileToolWaits({[&] { moveTo(9); },
                          [&] { option(true), moveTo(10); },
                          [&] { moveTo(12); },
                          [&] { option(false), moveTo(12.5); },
                          [&] {
                            const Point g = GlobalOf({12.5, 0, 0});
                            host::headless::Click(g.h + gGlobalOrigin.x, g.v + gGlobalOrigin.y);
                          }},
                         [&] { ASSERT_EQ(TrackMeshMove(slot_, mesh, &p, &q, nullptr, 0, &angle, &scale), 1); });
  gToolInputActive = 0;
  option(false);
  DrainDragEvents();
  EXPECT_NEAR(q.x, 7.5, 0.15) << "P + (cursor - Q)";
  EXPECT_NEAR(q.y, 0, 0.15);
  gProfileScale = 1;
  ClearPickList(slot_, W().pickList, 0);
}

// ---------------------------------------------------------------- Set View

class SetViewDrag : public DragFeedback {
 protected:
  void SetUp() override {
    DragFeedback::SetUp();
    WindowRecord& w = W();
    w.standardView = -1;
    w.viewAngles[0] = 60 * kDragPi / 180;
    w.viewAngles[2] = 30 * kDragPi / 180;
    BuildViewMatrices(&w);
    SetPort(w.window);
    InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
    Pump();
    Cube(-5);
    // The camera the drag starts from.
    WindowRecord saved = w;
    SetEyeAndTargetFromView(slot_);
    eye_ = w.viewPoint, target_ = w.centreOfInterest;
    w.viewPoint = saved.viewPoint, w.centreOfInterest = saved.centreOfInterest, w.spin = saved.spin;
    BuildViewMatrices(&w);
    click_ = Point{(w.drawingRect.left + w.drawingRect.right) / 2, (w.drawingRect.top + w.drawingRect.bottom) / 2};
  }
  std::int16_t Run(std::initializer_list<ScriptedInput> inputs) {
    Script(inputs);
    const Point g = Global(click_);
    return TrackRotateView(slot_, g.h, g.v, 1);
  }
  Point At(int dx, int dy) const { return Point{click_.h + dx, click_.v + dy}; }
  static double Dist(const ModelPoint& a, const ModelPoint& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

  Point click_{};
  ModelPoint eye_{}, target_{};
};

TEST_F(SetViewDrag, TurnsAboutTheVerticalThroughTheFirstPointAndKeepsTheTilt) {
  ModelPoint c{};
  {
    ModelPoint view{};
    WindowToViewPoint(slot_, click_.h, click_.v, &view);
    c = view;
    ViewToPlanePoint(slot_, &c);
  }
  ASSERT_EQ(Run({Move(At(-45, 0)), Click(At(-90, 0))}), 1);
  const WindowRecord& w = W();
  // The eye and the centre turned 90 degrees about the vertical line through c.
  for (auto [now, was] : {std::pair{w.viewPoint, eye_}, std::pair{w.centreOfInterest, target_}}) {
    EXPECT_NEAR(now.z, was.z, 1e-6);
    const double a0 = std::atan2(was.y - c.y, was.x - c.x), a1 = std::atan2(now.y - c.y, now.x - c.x);
    EXPECT_NEAR(std::remainder(a1 - a0, 2 * kDragPi), kDragPi / 2, 1e-6);
    EXPECT_NEAR(std::hypot(now.x - c.x, now.y - c.y), std::hypot(was.x - c.x, was.y - c.y), 1e-6);
  }
  // The tilt never reaches straight down or up.
  for (int dy : {2000, -2000}) {
    ASSERT_EQ(Run({Move(At(0, dy / 2)), Click(At(0, dy))}), 1);
    EXPECT_GE(W().viewAngles[0], 0.5 * kDragPi / 180 - 1e-9);
    EXPECT_LE(W().viewAngles[0], 179.5 * kDragPi / 180 + 1e-9);
  }
}

TEST_F(SetViewDrag, CtrlShiftMovesTheEyeAndCancelPutsEverythingBack) {
  const double d0 = Dist(eye_, target_);
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::KeyDown(win32::VK_SHIFT);
  ASSERT_EQ(Run({Move(At(0, -50)), Click(At(0, -100))}), 1);
  EXPECT_NEAR(Dist(W().viewPoint, W().centreOfInterest), 2 * d0, 1e-6 * d0);
  const double d1 = Dist(W().viewPoint, W().centreOfInterest);
  ASSERT_EQ(Run({Move(At(0, 500)), Click(At(0, 1000))}), 1);
  EXPECT_NEAR(Dist(W().viewPoint, W().centreOfInterest), 0.05 * d1, 1e-6 * d1) << "never below 0.05";
  host::headless::KeyUp(win32::VK_SHIFT);
  host::headless::KeyUp(win32::VK_CONTROL);

  // A cancel after turning a perspective view puts back rectangle, angles, eye and centre.
  WindowRecord& w = W();
  w.projectionKind = kPerspective;
  BuildViewMatrices(&w);
  SetPort(w.window);
  InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
  Pump();
  const WindowRecord before = w;
  const std::vector<std::uint32_t> pixels = DrawingPixels();
  ASSERT_EQ(Run({Move(At(-30, 20)), Move(At(-60, 10)), Escape()}), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w.viewRect[i], before.viewRect[i]);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w.viewAngles[i], before.viewAngles[i]);
  EXPECT_EQ(std::memcmp(&w.viewPoint, &before.viewPoint, sizeof(ModelPoint)), 0);
  EXPECT_EQ(std::memcmp(&w.centreOfInterest, &before.centreOfInterest, sizeof(ModelPoint)), 0);
  EXPECT_EQ(DrawingPixels(), pixels) << "the figure, its labels and the cross are erased";
  w.projectionKind = 0;
  BuildViewMatrices(&w);
}

TEST_F(SetViewDrag, RefusedInAStandardViewAndLabelsDrawnTwiceLeaveNoTrace) {
  W().standardView = 0;
  EXPECT_EQ(Run({Click(At(10, 0))}), 0);
  ASSERT_EQ(RecordedErrors().size(), 1u);
  EXPECT_EQ(RecordedErrors()[0].list, 128);
  EXPECT_EQ(RecordedErrors()[0].index, 28);
  EXPECT_EQ(ScriptedInputs().size(), 1u);
  ScriptedInputs().clear();
  W().standardView = -1;

  PreviewBuffer b{};
  ASSERT_EQ(InitPreviewBuffer(&b), 0);
  ASSERT_EQ(GrowPreviewBuffer(&b, 6), 0);
  for (int i = 0; i < 6; ++i) {
    b.screenPoints[2 * i] = click_.h + 40 * (i - 3);
    b.screenPoints[2 * i + 1] = click_.v + 15 * (i % 3);
  }
  *b.lastPoint = 5;
  const std::vector<std::uint32_t> pixels = DrawingPixels();
  DrawAxisLabels(slot_, &b, 2, -1);
  EXPECT_NE(DrawingPixels(), pixels);
  DrawAxisLabels(slot_, &b, 2, -1);
  EXPECT_EQ(DrawingPixels(), pixels);
  FreePreviewBuffer(&b);
}


// ---------------------------------------------------------------- symbol placement

class SymbolPlacementDrag : public DragFeedback {
 protected:
  void SetUp() override {
    DragFeedback::SetUp();
    // A box 10 x 5 and flat in z, the current definition of an open library.
    SymbolLibraryTable* table = LibraryTableOf(slot_);
    ASSERT_NE(table, nullptr);
    std::int16_t library = -1;
    bool alreadyOpen = false;
    ASSERT_EQ(AddLibrarySlot(slot_, 0, "Crates", &library, &alreadyOpen), 0);
    // The scale point at the box's far x: two points scale by the box's x extent.
    const double box[6] = {0, 0, 0, 10, 5, 0};
    definition_ = AddCurrentTestDefinition(slot_, library, "crate", {0, 0, 0}, {10, 5, 1}, box);
    ASSERT_NE(definition_, nullptr);
    gSymbolsDetailLevel = 0;
    saved_[0] = gDefaultInstanceScale[0], saved_[1] = gDefaultInstanceScale[1], saved_[2] = gDefaultInstanceScale[2];
    gDefaultInstanceScale[0] = 1, gDefaultInstanceScale[1] = 3, gDefaultInstanceScale[2] = 0.5;
  }
  void TearDown() override {
    for (int k = 0; k < 3; ++k) gDefaultInstanceScale[k] = saved_[k];
    gPlacementTyped = 0;
    FreePointPairArrays(&list_);
    host::headless::KeyUp(win32::VK_SHIFT);
    host::headless::KeyUp(win32::VK_CONTROL);
    DragFeedback::TearDown();
  }
  std::int16_t Place(std::int16_t method, ModelPoint click, std::initializer_list<ScriptedInput> inputs) {
    Script(inputs);
    gToolInputKind = method;
    list_.last = -1;
    const Point g = GlobalOf(click);
    return TrackShapeInput(slot_, g.h, g.v, &list_, nullptr, nullptr, 1, 0);
  }
  static ScriptedInput TypedText(const char* text) { return {kInputTyped, 1, Point{0, 0}, -1, text}; }

  SymbolDefinition* definition_ = nullptr;
  double saved_[3] = {1, 1, 1};
  PointPairList list_{-1, 0, nullptr, nullptr};
};

TEST_F(SymbolPlacementDrag, ScalesFollowTheStagesAndAFlatBoxCountsAsOneInZ) {
  PreviewBuffer b{};
  ASSERT_EQ(InitPreviewBuffer(&b), 0);
  ModelPoint extents{};
  std::int16_t duplicateFree = -1;
  ASSERT_EQ(BuildSymbolPreview(slot_, definition_, 0, &b, kFourPointPlacement, 1, &extents, &duplicateFree), 0);
  EXPECT_EQ(extents.x, 10);
  EXPECT_EQ(extents.y, 5);
  EXPECT_EQ(extents.z, 1) << "a flat box still scales in z";
  EXPECT_EQ(*b.lastPoint, 3);
  EXPECT_EQ(Lines(b), 4) << "a closed rectangle";
  EXPECT_EQ(duplicateFree, 0);
  ASSERT_EQ(BuildSymbolPreview(slot_, definition_, 0, &b, kTwoPointPlacement, 0, &extents, &duplicateFree), 0);
  EXPECT_EQ(Lines(b), 12) << "the instance's box";
  for (std::int32_t e = 1; e <= *b.lastSegment; ++e) {
    if (!(b.segmentEnds[e] & 1)) continue;
    const ModelPoint& p = b.worldPoints[b.segmentStarts[e - 1]];
    const ModelPoint& q = b.worldPoints[b.segmentStarts[e]];
    EXPECT_LE((p.x != q.x) + (p.y != q.y) + (p.z != q.z), 1) << "an edge of the box (flat here), no diagonal: " << e;
  }
  EXPECT_EQ(BuildSymbolPreview(slot_, definition_, 1, &b, kTwoPointPlacement, 0, &extents, &duplicateFree), 1)
      << "a missing level";
  FreePreviewBuffer(&b);

  const ReferencePlane* xy = WindowReferencePlane(slot_, 0);
  const ModelPoint I{0, 0, 0}, X{20, 0, 0}, Y{0, 10, 0}, kept{2, 2, 2};
  struct Case {
    const char* what;
    std::int16_t method, stage;
    std::uint8_t typed, keep;
    ModelPoint cursor;
    ModelPoint expected;
  } cases[] = {
      {"two points: uniform", kTwoPointPlacement, 0, 0, 0, {0, 20, 0}, {2, 2, 2}},
      {"two points, Ctrl+Shift: the defaults", kTwoPointPlacement, 0, 0, 1, {0, 20, 0}, {1, 3, 0.5}},
      {"stage 0: x from the distance", kFourPointPlacement, 0, 0, 0, {0, -30, 0}, {3, 3, 3}},
      {"stage 0 along a typed direction: signed", kFourPointPlacement, 0, 1, 0, {-20, 5, 0}, {-2, -2, -2}},
      {"stage 1: y counterclockwise", kFourPointPlacement, 1, 0, 0, {20, 10, 0}, {2, 2, 2}},
      {"stage 1: y clockwise", kFourPointPlacement, 1, 0, 0, {20, -10, 0}, {2, -2, 2}},
      {"stage 1, Ctrl+Shift: the default y", kFourPointPlacement, 1, 0, 2, {20, -10, 0}, {2, 3, 2}},
      {"stage 2: against the normal", kFourPointPlacement, 2, 0, 0, {0, 0, 4}, {2, 2, -4}},
      {"stage 2: along the normal", kFourPointPlacement, 2, 0, 0, {0, 0, -4}, {2, 2, 4}},
      {"stage 2, Ctrl+Shift: the default z", kFourPointPlacement, 2, 0, 4, {0, 0, -4}, {2, 2, 0.5}},
  };
  for (const Case& c : cases) {
    gPlacementTyped = c.typed;
    const ModelPoint s =
        ComputePlacementScale(c.method, c.stage, xy, &I, &X, &Y, &c.cursor, &extents, 0, &kept, c.keep);
    EXPECT_NEAR(s.x, c.expected.x, 1e-9) << c.what;
    EXPECT_NEAR(s.y, c.expected.y, 1e-9) << c.what;
    EXPECT_NEAR(s.z, c.expected.z, 1e-9) << c.what;
  }
  gPlacementTyped = 0;

  // The preview follows the points: turned a quarter turn and doubled about I on XY; on
  // the plane through I, X and the cursor, the rectangle's far corner lies on the cursor.
  PreviewBuffer from{}, to{};
  ASSERT_EQ(InitPreviewBuffer(&from), 0);
  ASSERT_EQ(InitPreviewBuffer(&to), 0);
  ASSERT_EQ(GrowPreviewBuffer(&from, 2), 0);
  ASSERT_EQ(GrowPreviewBuffer(&to, 2), 0);
  *from.lastPoint = 1;
  from.worldPoints[0] = ModelPoint{10, 0, 0};
  from.worldPoints[1] = ModelPoint{10, 5, 0};
  const ModelPoint at{5, 5, 0}, two{2, 2, 2};
  TransformSymbolPreview(xy, &at, &two, kDragPi / 2, &from, &to);
  EXPECT_NEAR(to.worldPoints[0].x, 5, 1e-9);
  EXPECT_NEAR(to.worldPoints[0].y, 25, 1e-9);
  ReferencePlane through = *xy;
  const ModelPoint cursor{20, 10, 0};
  BuildPlaneAxes(through.axes, &cursor, &I, &X);
  ComputePlaneFrame(&through);
  ModelPoint i = I, x = X;
  WorldToPlane(&through, &i, false);
  WorldToPlane(&through, &x, false);
  const double angle = LineAngle2D(i.x, i.y, x.x, x.y);
  const ModelPoint keptX{2, 2, 2};
  const ModelPoint scale =
      ComputePlacementScale(kFourPointPlacement, 1, &through, &I, &X, &Y, &cursor, &extents, angle, &keptX, 0);
  TransformSymbolPreview(&through, &I, &scale, angle, &from, &to);
  EXPECT_NEAR(to.worldPoints[0].x, 20, 1e-9);
  EXPECT_NEAR(to.worldPoints[0].y, 0, 1e-9);
  EXPECT_NEAR(to.worldPoints[1].x, cursor.x, 1e-9);
  EXPECT_NEAR(to.worldPoints[1].y, cursor.y, 1e-9);
  FreePreviewBuffer(&from);
  FreePreviewBuffer(&to);
}

TEST_F(SymbolPlacementDrag, TwoPointsTurnAndScaleAndTypedValuesPlaceAtOnce) {
  const std::vector<std::uint32_t> screen = DrawingPixels();
  // Dragged: the direction turns the instance, the distance scales it uniformly.
  ASSERT_EQ(Place(kTwoPointPlacement, {0, 0, 0}, {Move(Local({10, 0, 0})), Click(Local({0, 20, 0}))}), 1);
  ASSERT_EQ(list_.last, 1);
  EXPECT_NEAR(list_.points[1].y, 20, 0.2);
  EXPECT_NEAR(gPlacementShownScale[0], 2, 0.05);
  EXPECT_NEAR(gPlacementShownScale[2], 2, 0.05);
  EXPECT_NEAR(gPlacementShownAngle, kDragPi / 2, 0.02);
  EXPECT_EQ(gPlacementTyped, 0);
  EXPECT_EQ(W().dragPreview.lastPoint, nullptr) << "the buffers are released";
  EXPECT_EQ(DrawingPixels(), screen) << "the preview leaves no trace";

  // 90 typed, then a point: turned by 90 with the typed scale, ended by the second value.
  ASSERT_EQ(Place(kTwoPointPlacement, {5, 5, 0}, {Move(Local({10, 0, 0})), TypedText("90"), Move(Local({30, 0, 0})),
                                                 TypedText("2.5")}),
            1);
  EXPECT_NEAR(gPlacementAngle, kDragPi / 2, 1e-9);
  for (double s : gPlacementScale) EXPECT_EQ(s, 2.5);
  EXPECT_EQ(gPlacementTyped, 3);
  EXPECT_EQ(gPlacementShownScale[1], 2.5);
  ASSERT_EQ(list_.last, 1);
  EXPECT_NEAR(list_.points[1].x, list_.points[0].x, 1e-9) << "the cursor went back to the insertion point";
  EXPECT_EQ(DrawingPixels(), screen);

  // Escape gives up with nothing in the list.
  EXPECT_EQ(Place(kTwoPointPlacement, {0, 0, 0}, {Move(Local({10, 0, 0})), Escape()}), 0);
  EXPECT_EQ(list_.last, -1);
  EXPECT_EQ(DrawingPixels(), screen);
}

TEST_F(SymbolPlacementDrag, FourPointsTakeTheStagesAndCtrlShiftKeepsTheDefaultY) {
  const std::vector<std::uint32_t> screen = DrawingPixels();
  const ModelPoint arbitrary = W().planes[3].axes[0].worldEnd;
  // Ctrl+Shift held throughout: x and y keep the defaults whatever the cursor does.
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::KeyDown(win32::VK_SHIFT);
  ASSERT_EQ(Place(kFourPointPlacement, {0, 0, 0},
                  {Move(Local({20, 0, 0})), Click(Local({20, 0, 0})), Move(Local({20, 25, 0})),
                   Move(Local({20, -15, 0})), Click(Local({20, 10, 0})), Click(Local({20, 10, 0}))}),
            1);
  host::headless::KeyUp(win32::VK_SHIFT);
  host::headless::KeyUp(win32::VK_CONTROL);
  EXPECT_EQ(gPlacementShownScale[0], 1);
  EXPECT_EQ(gPlacementShownScale[1], 3);
  EXPECT_EQ(gPlacementShownScale[2], 0.5);
  EXPECT_EQ(DrawingPixels(), screen);

  // Without it: x and y from the clicks, z from the last point over the flat box's 1.
  ASSERT_EQ(Place(kFourPointPlacement, {0, 0, 0},
                  {Move(Local({20, 0, 0})), Click(Local({20, 0, 0})), Move(Local({20, 25, 0})),
                   Click(Local({20, 10, 0})), Click(Local({20, 10, 0}))}),
            1);
  ASSERT_EQ(list_.last, 3) << "I, X, Y and Z";
  EXPECT_NEAR(list_.points[1].x, 20, 0.2);
  EXPECT_NEAR(list_.points[2].y, 10, 0.2);
  EXPECT_NEAR(gPlacementShownScale[0], 2, 0.05);
  EXPECT_NEAR(std::fabs(gPlacementShownScale[1]), 2, 0.05);
  const ModelPoint& i = list_.points[0];
  const ModelPoint& z = list_.points[3];
  EXPECT_NEAR(std::fabs(gPlacementShownScale[2]), std::hypot(z.x - i.x, z.y - i.y, z.z - i.z), 1e-6);
  EXPECT_EQ(gPlacementTyped, 0);
  EXPECT_EQ(W().activePlane, 0) << "the planes are put back";
  EXPECT_EQ(W().planes[3].axes[0].worldEnd.x, arbitrary.x);
  EXPECT_EQ(W().dragPreview.lastPoint, nullptr);
  EXPECT_EQ(DrawingPixels(), screen);
}

}  // namespace
}  // namespace apptest
