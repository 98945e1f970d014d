// Point input in the started program: the cursor on the input plane with its grid and
// direction snaps, object snapping with its pre-highlight, the rubber-band previews,
// and the closed-shape and line inputs driven by scripted tool input, in a top view
// of Untitled-1 at 10 pixels to the unit.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

#include "base/errors.h"
#include "base/units.h"
#include "input/lineinput.h"
#include "input/preview.h"
#include "input/screendrag.h"
#include "input/shapeinput.h"
#include "input/snapping.h"
#include "input/toolinput.h"
#include "materials/attributes.h"
#include "model/groups.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/picklist.h"
#include "model/snapsettings.h"
#include "model/topology.h"
#include "platform/host/headless.h"
#include "shell/docwindows.h"
#include "shell/mainloop.h"
#include "shell/tooldispatch.h"
#include "tests/app/shell_fixture.h"
#include "tests/input/window_objects.h"
#include "tests/model/reported_errors.h"
#include "toolbox/events.h"
#include "toolbox/textedit.h"
#include "toolbox/windows.h"
#include "tools/options/inputdialogs.h"
#include "ui/prompts.h"
#include "views/feedback.h"
#include "views/objectdraw.h"
#include "views/planepoint.h"
#include "views/redraw.h"
#include "views/viewstate.h"

namespace apptest {
namespace {

constexpr double kPi = std::numbers::pi;

class PointInput : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    W().gridSnap = 0;
    W().objectSnap = 0;
    W().directionSnap = 0;
    TopView(W());
    RecordedErrors().clear();
    ScriptedInputs().clear();
    gSnapExcludedObject = -1;
    gToolInputActive = 0;
    gCircleInputMethod = 0;
    gConstructThrough = 0;
  }
  void TearDown() override {
    ScriptedInputs().clear();
    gToolInputKind = -1;
    gSnapExcludedObject = -1;
    FreePointPairArrays(&list_);
    ShellWindowTest::TearDown();
  }

  ObjectRecord& Obj(std::int32_t i) const { return W().project.objects[i]; }

  // Looking down the z axis, the world origin at the drawing area's centre, 10 pixels
  // to the unit.
  void TopView(WindowRecord& w) {
    w.viewAngles[0] = w.viewAngles[1] = w.viewAngles[2] = 0;
    w.activePlane = w.inputPlane = 0;
    const double width = w.drawingRect.right - w.drawingRect.left, height = w.drawingRect.bottom - w.drawingRect.top;
    w.viewRect[0] = -width / 20, w.viewRect[2] = width / 20;
    w.viewRect[1] = -height / 20, w.viewRect[3] = height / 20;
    Redraw(w);
  }
  void Redraw(WindowRecord& w) {
    UpdateViewScale(&w);
    BuildViewMatrices(&w);
    const std::int16_t s = static_cast<std::int16_t>(&w - gWindowRecords);
    for (std::int32_t o = 0; o <= *w.project.lastObject; ++o) ReprojectAndDrawObject(s, o, 0);
    SetPort(w.window);
    InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
    Pump();
  }

  // A flat or solid object of the faces over the points, drawn in the window.
  std::int32_t Build(const std::vector<ModelPoint>& points, const std::vector<std::vector<std::int32_t>>& faces) {
    const std::int32_t index = BuildWindowTestObject(slot_, points, faces);
    DrawNewObjectInViews(slot_, index);
    Pump();
    return index;
  }
  std::int32_t Square(double x0, double y0, double z, double size) {
    return Build({{x0, y0, z}, {x0 + size, y0, z}, {x0 + size, y0 + size, z}, {x0, y0 + size, z}}, {{0, 1, 2, 3}});
  }
  std::int32_t Box(double x0, double y0, double z0, double s) {
    std::vector<ModelPoint> p;
    for (int i = 0; i < 8; ++i) p.push_back({x0 + s * (i & 1), y0 + s * ((i >> 1) & 1), z0 + s * ((i >> 2) & 1)});
    return Build(p, {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}});
  }

  Point Global(Point local) const {
    SetPort(W().window);
    LocalToGlobal(&local);
    return local;
  }
  std::uint32_t ScreenPixel(Point local) const {
    const Point g = Global(local);
    return host::headless::Pixel(g.h + gGlobalOrigin.x, g.v + gGlobalOrigin.y);
  }
  // The pixels of the square of half-width r around a window point.
  std::vector<std::uint32_t> Pixels(Point c, int r = 10) const {
    std::vector<std::uint32_t> out;
    for (int y = -r; y <= r; ++y)
      for (int x = -r; x <= r; ++x) out.push_back(ScreenPixel({c.h + x, c.v + y}));
    return out;
  }

  // Object snapping with the cursor at the world point's pixel (plus an offset).
  ModelPoint SnapAt(ModelPoint at, Point offset = {0, 0}) {
    Point local = Local(at);
    local.h += offset.h, local.v += offset.v;
    return SnapAtPixel(local);
  }
  ModelPoint SnapAtPixel(Point local) {
    ModelPoint view{}, world{};
    WindowToViewPoint(slot_, local.h, local.v, &view);
    view.z = 0;
    world = view;
    ViewToPlanePoint(slot_, &world);
    const Point g = Global(local);
    SnapToObjects(slot_, g.h, g.v, &view, &world, &gLastClickPoint);
    return world;
  }

  void Script(std::initializer_list<ScriptedInput> inputs) {
    for (const ScriptedInput& i : inputs) ScriptedInputs().push_back(i);
  }
  static ScriptedInput Move(Point p) { return {kInputPoint, 0, p}; }
  static ScriptedInput Click(Point p, std::int16_t count = 1, std::int16_t kind = -1) {
    return {kInputPoint, count, p, kind};
  }

  std::int16_t Closed(std::int16_t kind, std::int16_t segments, ModelPoint first,
                      std::initializer_list<ScriptedInput> inputs, ModelPoint* centre = nullptr) {
    gToolInputKind = kind;
    gShapePointCount = segments;
    Script(inputs);
    const Point g = Global(Local(first));
    gLastCursorPoint = Point{-700, 0};
    return TrackClosedShapeInput(slot_, g.h, g.v, &list_, centre, &last_);
  }
  std::int16_t Line(std::int16_t kind, ModelPoint first, std::initializer_list<ScriptedInput> inputs,
                    std::int32_t* closed) {
    gToolInputKind = kind;
    gShapePointCount = kind == 7 ? gCircleSegments : 1;
    Script(inputs);
    const Point g = Global(Local(first));
    gLastCursorPoint = Point{-700, 0};
    std::int32_t startDouble = 0;
    return TrackShapeInput(slot_, g.h, g.v, &list_, &startDouble, closed, 0, 1);
  }
  std::vector<ModelPoint> Points() const {
    std::vector<ModelPoint> out;
    for (std::int16_t i = 0; i <= list_.last; ++i) out.push_back(list_.points[i]);
    return out;
  }
  static double Dist(const ModelPoint& a, const ModelPoint& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

  PointPairList list_{-1, 0, nullptr, nullptr};
  ModelPoint last_{};
};

// ---------------------------------------------------------------- the input plane

TEST_F(PointInput, PlanePointGridAndDirectionTables) {
  WindowRecord& w = W();
  // A plane seen edge-on (c = 0) still takes the point, at depth 0.
  const double saved[4] = {w.activePlaneInView[0], w.activePlaneInView[1], w.activePlaneInView[2],
                           w.activePlaneInView[3]};
  w.activePlaneInView[0] = 0, w.activePlaneInView[1] = 1, w.activePlaneInView[2] = 0, w.activePlaneInView[3] = 0;
  ModelPoint p{3, 4, 0};
  EXPECT_EQ(ViewToPlanePoint(slot_, &p), 0);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  EXPECT_NEAR(p.z, 0, 1e-9);
  for (int i = 0; i < 4; ++i) w.activePlaneInView[i] = saved[i];

  // Grid steps: halves go up; a step that is not positive leaves its coordinate.
  struct GridCase {
    double steps[3];
    ModelPoint in, out;
  };
  const GridCase grids[] = {
      {{1, 1, 1}, {2.5, -2.5, 0.4}, {3, -2, 0}},
      {{0, -1, 2}, {2.4, -2.6, 2.9}, {2.4, -2.6, 2}},
  };
  for (const GridCase& c : grids) {
    for (int i = 0; i < 3; ++i) w.snapModule[i] = c.steps[i];
    ModelPoint q = c.in;
    SnapToGrid(slot_, &q);
    EXPECT_NEAR(q.x, c.out.x, 1e-9);
    EXPECT_NEAR(q.y, c.out.y, 1e-9);
    EXPECT_NEAR(q.z, c.out.z, 1e-9);
  }

  // Direction constraints from the origin.
  struct DirectionCase {
    std::int16_t mode, inputPlane, divisions;
    std::uint8_t radialMode;
    double distanceStep;
    ModelPoint in, out;
  };
  const double c50 = 10 * std::cos(50 * kPi / 180), s50 = 10 * std::sin(50 * kPi / 180);
  const double c45 = 10 * std::cos(kPi / 4);
  const DirectionCase directions[] = {
      {1, 0, 8, 1, 0, {10, 4, 0}, {10, 0, 0}},
      {3, 0, 8, 1, 0, {10, 4, 0}, {10, 0, 0}},
      {3, 0, 8, 1, 0, {10, 5, 0}, {10, 10, 0}},
      {3, 0, 8, 1, 0, {-4, -10, 0}, {0, -10, 0}},
      {4, 0, 8, 1, 0, {c50, s50, 0}, {c45, c45, 0}},
      {4, 0, 8, 3, 3, {c50, s50, 0}, {9 * std::cos(kPi / 4), 9 * std::sin(kPi / 4), 0}},
      // No divisions and no distance step: the point stays, and no NaN appears.
      {4, 0, 0, 3, 0, {c50, s50, 0}, {c50, s50, 0}},
      // Input along a plane's normal is left alone.
      {3, 5, 8, 1, 0, {10, 4, 0}, {10, 4, 0}},
  };
  const ModelPoint origin{0, 0, 0};
  for (const DirectionCase& c : directions) {
    w.directionSnap = c.mode;
    w.inputPlane = c.inputPlane;
    RadialSnapDivisions(w) = c.divisions;
    RadialSnapMode(w) = c.radialMode;
    w.radialSnapDistance = c.distanceStep;
    ModelPoint q = c.in;
    ConstrainDirection(slot_, &origin, &q);
    EXPECT_NEAR(q.x, c.out.x, 1e-9) << c.mode << " " << c.in.x << "," << c.in.y;
    EXPECT_NEAR(q.y, c.out.y, 1e-9) << c.mode << " " << c.in.x << "," << c.in.y;
  }
  w.directionSnap = 0;
  w.inputPlane = 0;
}

// ---------------------------------------------------------------- object snapping

TEST_F(PointInput, VerticesAtOneDistanceGoToTheLowerObjectAndTheExcludedNeverAttracts) {
  const std::int32_t left = Square(-3, 0, 0, 2), right = Square(1, 0, 0, 2);
  WindowRecord& w = W();
  w.objectSnap = 1;
  ObjectSnapTolerance(w) = 20;
  // The cursor on the pixel halfway between (-1, 0) and (1, 0).
  const Point a = Local({-1, 0, 0}), b = Local({1, 0, 0});
  ASSERT_EQ((a.h + b.h) % 2, 0);
  ASSERT_EQ(a.v, b.v);
  const Point middle{(a.h + b.h) / 2, a.v};
  ModelPoint p = SnapAtPixel(middle);
  EXPECT_EQ(gCurrentSnap.object, left);
  EXPECT_NEAR(p.x, -1, 1e-9);
  gSnapExcludedObject = left;
  p = SnapAtPixel(middle);
  EXPECT_EQ(gCurrentSnap.object, right);
  EXPECT_NEAR(p.x, 1, 1e-9);
  gSnapExcludedObject = -1;
  ClearPreHighlight(slot_, 1);
}

// In perspective the nearer end of an edge is judged against its 3D midpoint's pixel:
// past the middle of the drawn edge but short of that pixel, the near end still wins.
TEST_F(PointInput, EdgeEndsInPerspectiveSplitAtTheProjectedMidpoint) {
  WindowRecord& w = W();
  // A long strip running away from the eye.
  Build({{0, 0, 0}, {0, 200, 0}, {2, 200, 0}, {2, 0, 0}}, {{0, 1, 2, 3}});
  w.projectionKind = kPerspective;
  w.centreOfInterest = {0, 100, 0};
  w.viewPoint = {-30, -60, 40};
  w.spin = 0;
  w.viewAngle = 0.8;
  BuildViewMatrices(&w);
  Redraw(w);
  w.objectSnap = 2;
  ObjectSnapTolerance(w) = 6;
  const Point a = Local({0, 0, 0}), b = Local({0, 200, 0}), m = Local({0, 100, 0});
  const double along = (m.h - a.h) * double(b.h - a.h) + (m.v - a.v) * double(b.v - a.v);
  const double length2 = double(b.h - a.h) * (b.h - a.h) + double(b.v - a.v) * (b.v - a.v);
  ASSERT_GT(along / length2, 0.65) << "the far half is drawn shorter";
  // 55 % of the way along the drawn edge: nearer the far end on the screen.
  const Point cursor{static_cast<std::int32_t>(std::lround(a.h + 0.55 * (b.h - a.h))),
                     static_cast<std::int32_t>(std::lround(a.v + 0.55 * (b.v - a.v)))};
  ModelPoint p = SnapAtPixel(cursor);
  ASSERT_EQ(gCurrentSnap.snapped, 1);
  EXPECT_NEAR(p.y, 0, 1e-9) << "the near end";
  // Beyond the midpoint's pixel: the far end.
  const Point beyond{static_cast<std::int32_t>(std::lround(a.h + 0.9 * (b.h - a.h))),
                     static_cast<std::int32_t>(std::lround(a.v + 0.9 * (b.v - a.v)))};
  p = SnapAtPixel(beyond);
  EXPECT_NEAR(p.y, 200, 1e-9);
  ClearPreHighlight(slot_, 1);
  w.projectionKind = 0;
  TopView(w);
}

TEST_F(PointInput, IntersectionsNeedEdgesThatMeetInSpace) {
  WindowRecord& w = W();
  w.objectSnap = 6;
  ObjectSnapTolerance(w) = 5;
  const std::int32_t a = Square(0, 0, 0, 2);
  // Crossing a's edges on the screen: at (2, 1) and (1, 2), but two units higher.
  const std::int32_t b = Square(1, 1, 2, 2);
  ModelPoint p = SnapAt({2, 1, 0}, {0, 2});
  EXPECT_EQ(gCurrentSnap.snapped, 0);
  // The same square at a's height meets it there.
  ObjectRecord& o = Obj(b);
  for (std::int32_t k = 0; k <= o.lastPoint; ++k) o.points[k].z = 0;
  Redraw(w);
  p = SnapAt({2, 1, 0}, {0, 2});
  EXPECT_EQ(gCurrentSnap.snapped, 1);
  EXPECT_NEAR(p.x, 2, 1e-9);
  EXPECT_NEAR(p.y, 1, 1e-9);
  (void)a;
  ClearPreHighlight(slot_, 1);
}

TEST_F(PointInput, ThePreHighlightComesAndGoesLeavingThePixelsAsTheyWere) {
  Square(0, 0, 0, 4);
  WindowRecord& w = W();
  w.objectSnap = 1;
  ObjectSnapTolerance(w) = 10;
  const Point corner = Local({4, 4, 0});
  const std::vector<std::uint32_t> before = Pixels(corner);
  // With the preview off the point moves and nothing is drawn.
  ShowSnapPreview(w) = 0;
  ModelPoint p = SnapAt({4, 4, 0}, {3, 2});
  EXPECT_NEAR(p.x, 4, 1e-9);
  EXPECT_EQ(Pixels(corner), before);
  EXPECT_EQ(w.preHighlight[1], -100);
  // With it on, the cross stands at the vertex in the snap colour.
  ShowSnapPreview(w) = 1;
  p = SnapAt({4, 4, 0}, {3, 2});
  EXPECT_EQ(w.preHighlight[0], kPreHighlightPoint);
  EXPECT_NE(Pixels(corner), before);
  EXPECT_EQ(gSnapTargetUnderCursor, 1);
  // Its arms reach 8 pixels from the vertex every way, the ends included: 17 pixels each.
  const Point at = w.preHighlightPoint;
  const std::uint32_t arm = ScreenPixel({at.h + 4, at.v}), beyond = before[10 * 21 + 10 + 9];
  ASSERT_NE(arm, beyond);
  for (const Point end : {Point{at.h + 8, at.v}, Point{at.h, at.v - 8}}) EXPECT_EQ(ScreenPixel(end), arm);
  EXPECT_EQ(ScreenPixel({at.h + 9, at.v}), beyond);
  // Away from everything: the pre-highlight goes and the pixels come back.
  p = SnapAt({-20, -20, 0});
  EXPECT_EQ(gSnapTargetUnderCursor, 0);
  EXPECT_EQ(w.preHighlight[1], -100);
  EXPECT_EQ(Pixels(corner), before);
  // A cross at the window's edge saves and restores only what lies in the port.
  w.preHighlight[0] = 0, w.preHighlight[1] = 0, w.preHighlight[2] = 0;
  w.preHighlightPoint = Point{2, 3};
  SetPort(w.window);
  DrawSnapCross(&w);
  EraseSnapCross(&w);
  ClearPreHighlight(slot_, 0);
}

// In a standard view the point lies where the view's own reference plane stands along
// the viewing axis: the Top view with the XY plane raised to z = 3 puts it at z = 3,
// though two snaps on a ramp made the ramp's plane the temporary input plane.
TEST_F(PointInput, AStandardViewTakesItsDepthFromItsOwnPlane) {
  Build({{0, 0, 0}, {4, 0, 0}, {4, 4, 2}, {0, 4, 2}}, {{0, 1, 2, 3}});  // rising with y
  WindowRecord& w = W();
  for (int k = 0; k < 3; ++k) w.planes[0].axes[k].worldStart.z += 3, w.planes[0].axes[k].worldEnd.z += 3;
  ComputePlaneFrame(&w.planes[0]);
  w.standardView = 0;
  Redraw(w);
  ModelPoint view{}, world{};
  const Point at = Local({2, 3, 0});
  WindowToViewPoint(slot_, at.h, at.v, &view);
  world = view;
  EXPECT_EQ(ViewToPlanePoint(slot_, &world), 0);
  EXPECT_NEAR(world.z, 3, 1e-9);
  EXPECT_NEAR(world.x, 2, 0.1);
  EXPECT_NEAR(world.y, 3, 0.1);
  w.objectSnap = 4;
  ObjectSnapTolerance(w) = 6;
  SnapAt({2, 0, 0});  // the ramp's low edge
  RecordSnapHistory(&w, 1);
  SnapAt({4, 2, 1});  // its side, on the same face
  ASSERT_EQ(gSnapFacePlaneSet, 1);
  world = view;
  ViewToPlanePoint(slot_, &world);
  EXPECT_NEAR(world.z, 3, 1e-9) << "the Top view's depth, not the ramp's plane";
  SnapAt({-20, -20, 0});  // away from the ramp: the face plane goes
  EXPECT_EQ(gSnapFacePlaneSet, 0);
  RecordSnapHistory(&w, -1);
  ClearPreHighlight(slot_, 1);
  w.objectSnap = 0;
  for (int k = 0; k < 3; ++k) w.planes[0].axes[k].worldStart.z -= 3, w.planes[0].axes[k].worldEnd.z -= 3;
  ComputePlaneFrame(&w.planes[0]);
  w.standardView = -1;
  Redraw(w);
}

TEST_F(PointInput, TwoSnapsOnOneFaceMakeItsPlaneTheInputPlane) {
  // A box seen from above: its top face at z = 2.
  Box(0, 0, 1, 1);
  const std::int32_t other = Square(5, 5, 0, 2);
  WindowRecord& w = W();
  w.objectSnap = 4;
  ObjectSnapTolerance(w) = 6;
  SnapAt({0.5, 0, 2});  // an edge of a horizontal face
  ASSERT_EQ(gCurrentSnap.snapped, 1);
  const double z = SnapAt({0.5, 0, 2}).z;
  RecordSnapHistory(&w, 1);
  SnapAt({1, 0.5, 2});  // another edge of it
  ASSERT_EQ(gSnapFacePlaneSet, 1);
  for (const ModelPoint& corner : {ModelPoint{0, 0, z}, ModelPoint{1, 1, z}, ModelPoint{0.3, 0.7, z}}) {
    ModelPoint local = corner;
    WorldToPlane(&gSnapFacePlane, &local, false);
    EXPECT_NEAR(local.z, 0, 1e-9) << "the plane of the face both snaps lie on";
  }
  // A point unprojected now lands on it, not on the XY plane.
  ModelPoint view{}, world{};
  WindowToViewPoint(slot_, Local({0.5, 0.5, 0}).h, Local({0.5, 0.5, 0}).v, &view);
  world = view;
  ViewToPlanePoint(slot_, &world);
  EXPECT_NEAR(world.z, z, 1e-9);
  EXPECT_GE(z, 1);
  SnapAt({6, 5, 0});  // an edge of another object drops it
  EXPECT_EQ(gCurrentSnap.object, other);
  EXPECT_EQ(gSnapFacePlaneSet, 0);
  RecordSnapHistory(&w, -1);
  ClearPreHighlight(slot_, 1);
}

// ---------------------------------------------------------------- previews

TEST_F(PointInput, PreviewsInTwoWindowsLeaveBothScreensAsTheyWere) {
  const std::int16_t other = FindFreeWindowSlot();
  ASSERT_EQ(InitSharedWindowRecord(slot_, other), 0);
  ASSERT_EQ(OpenDocumentWindow(other), 0);
  Pump();
  TopView(gWindowRecords[other]);
  TopView(W());
  ASSERT_NE(gWindowRecords[other].window, nullptr);
  for (int duplicateFree : {0, 1}) {
    ASSERT_EQ(BeginDynamicPreview(slot_, 20, static_cast<std::int16_t>(duplicateFree)), 0);
    W().standardView = duplicateFree ? 0 : -1;
    PreviewBuffer& b = W().dragPreview;
    // A square and one of its sides drawn a second time the other way.
    const ModelPoint square[4] = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}};
    for (int i = 0; i < 4; ++i) b.worldPoints[i] = square[i];
    *b.lastPoint = 3;
    const std::int16_t entries[7][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {0, 1}, {1, 0}, {0, 1}};
    for (int i = 0; i < 7; ++i) b.segmentStarts[i] = entries[i][0], b.segmentEnds[i] = entries[i][1];
    *b.lastSegment = 6;
    const Point onSide = Local({0, -5, 0});
    const std::uint32_t background = ScreenPixel(onSide);
    std::vector<std::uint32_t> screen;
    for (int y = 0; y < 768; y += 3)
      for (int x = 0; x < 1024; x += 3) screen.push_back(host::headless::Pixel(x, y));
    *b.active = 1;
    DrawDynamicPreview(slot_, 0, 2);
    if (duplicateFree)
      EXPECT_NE(ScreenPixel(onSide), background) << "coincident lines drawn once stay visible";
    else
      EXPECT_EQ(ScreenPixel(onSide), background) << "plain XOR lines drawn twice cancel";
    EXPECT_NE(ScreenPixel(Local({5, 0, 0})), background);
    *b.active = 0;
    DrawDynamicPreview(slot_, 0, 2);
    std::vector<std::uint32_t> after;
    for (int y = 0; y < 768; y += 3)
      for (int x = 0; x < 1024; x += 3) after.push_back(host::headless::Pixel(x, y));
    EXPECT_EQ(after, screen) << duplicateFree;
    EndDynamicPreview(slot_);
  }
  W().standardView = -1;
  // The second window was opened by hand, so it is closed by hand too.
  ASSERT_NE(CloseDocumentWindow(other), 0);
}

TEST_F(PointInput, ALongPlainDrawStopsForAClickButNotForAHorizontalMove) {
  ASSERT_EQ(BeginDynamicPreview(slot_, 400, 0), 0);
  PreviewBuffer& b = W().dragPreview;
  for (int i = 0; i < 300; ++i) {
    b.worldPoints[i] = {-20.0 + (i % 40), -10.0 + i / 40, 0};
    b.segmentStarts[i] = static_cast<std::int16_t>(i);
    b.segmentEnds[i] = i % 40 ? 1 : 0;
  }
  *b.lastPoint = 299;
  *b.lastSegment = 299;
  SetPort(W().window);
  Point mouse{};
  GetMouse(&mouse);
  // The mouse is reported a few pixels to the side of where it is: only x differs.
  *b.active = 1;
  DrawDynamicPreview(slot_, 0, 2, 1, mouse.h + 5, mouse.v);
  EXPECT_EQ(*b.lastCell, 299);
  *b.active = 0;
  DrawDynamicPreview(slot_, 0, 2);
  // A click waiting stops the draw at the first check.
  const Point g = Global({400, 300});
  host::headless::MoveMouse(g.h + gGlobalOrigin.x, g.v + gGlobalOrigin.y);
  host::headless::PressButton();
  *b.active = 1;
  GetMouse(&mouse);
  DrawDynamicPreview(slot_, 0, 2, 1, mouse.h, mouse.v);
  EXPECT_EQ(*b.lastCell, 140);
  *b.active = 0;
  DrawDynamicPreview(slot_, 0, 2);
  host::headless::ReleaseButton();
  Pump();
  EndDynamicPreview(slot_);
}

TEST_F(PointInput, AZoomBoxReleasedWithinTwoPixelsIsAClick) {
  const Point press{300, 200};
  for (const auto& [dx, expected] : {std::pair{2, 0}, std::pair{3, 1}}) {
    const Point g = Global({press.h + dx, press.v - dx});
    host::headless::MoveMouse(g.h + gGlobalOrigin.x, g.v + gGlobalOrigin.y);
    ModelPoint centre{};
    double scale = 0;
    EXPECT_EQ(TrackZoomBox(slot_, press.h, press.v, &centre, &scale, 0, 0), expected) << dx;
  }
  // Corner mode: a box dragged up and to the left spans from the pointer to the press.
  SetPort(W().window);
  Rect box{};
  DrawZoomBox(slot_, 100, 100, 90, 80, 1, 1, 1, &box);
  DrawZoomBox(slot_, 100, 100, 90, 80, 1, 1, 1, nullptr);
  EXPECT_EQ(box.left, 90);
  EXPECT_EQ(box.top, 80);
  EXPECT_EQ(box.right, 100);
  EXPECT_EQ(box.bottom, 100);
}

// ---------------------------------------------------------------- the readout

TEST_F(PointInput, TheReadoutShowsTheRadiusOrTheMeasuredDistanceElseThePoint) {
  ASSERT_NE(gPromptField, nullptr);
  struct Case {
    const char* what;
    std::int16_t tool;   // the active tool
    std::int16_t kind;   // shape kind (closed) or line kind
    bool line;
    ModelPoint first;
    double expected;     // the first value in the field
  };
  // The move is always to (3, 4): |C - M| = 5 from the origin, C's x = 3.
  const Case cases[] = {
      {"circle: the radius", 240, 8, false, {0, 0, 0}, 5},
      {"rectangle: the point", 230, 1, false, {1, 1, 0}, 3},
      {"vector line: the point", 250, 4, true, {0, 0, 0}, 3},
  };
  const std::int16_t savedTool = gActiveToolId;
  const std::uint8_t savedTracking = gPromptTracking, savedFormat = gPromptCoordinateFormat;
  for (const Case& c : cases) {
    gActiveToolId = c.tool;
    gPromptTracking = 1;
    gPromptCoordinateFormat = 1;  // absolute world cartesian
    TESetText("", 0, gPromptField);
    list_.last = -1;
    // The readout is on as when the input asks for a point; the cancel leaves the field as the move left it.
    gCoordinateReadout = 1;
    const std::initializer_list<ScriptedInput> inputs = {Move(Local({3, 4, 0})), {kInputCancelled, 0, {0, 0}}};
    std::int32_t closed = -1;
    if (c.line)
      Line(c.kind, c.first, inputs, &closed);
    else
      Closed(c.kind, 24, c.first, inputs);
    char text[256] = {};
    ReadInputField(text);
    char first[256] = {};
    std::snprintf(first, sizeof first, "%s", text);
    if (char* comma = std::strchr(first, ',')) *comma = 0;
    double value = -1;
    ParseLength(first, &value);
    EXPECT_NEAR(value, c.expected, 0.15) << c.what << ": \"" << text << "\"";
  }
  gActiveToolId = savedTool;
  gPromptTracking = savedTracking;
  gPromptCoordinateFormat = savedFormat;
  gCoordinateReadout = 0;
  TESetText("", 0, gPromptField);
}

// ---------------------------------------------------------------- the dispatcher

TEST_F(PointInput, AScreenDragKeepsClicksInOtherWindowsFromSwitchingThem) {
  const std::int16_t other = FindFreeWindowSlot();
  ASSERT_EQ(InitSharedWindowRecord(slot_, other), 0);
  ASSERT_EQ(OpenDocumentWindow(other), 0);
  // Both windows show a part of their drawing areas.
  SizeWindow(gWindowRecords[other].window, 800, 600, 1);
  SizeWindow(W().window, 300, 200, 1);
  ShowWindow(gWindowRecords[other].window);
  Pump();
  // A point of the window that is not current, in its drawing area and not covered.
  auto pointOf = [&](std::int16_t slot, Point* out) {
    WindowRecord& w = gWindowRecords[slot];
    for (int y = w.drawingRect.top + 5; y < w.drawingRect.bottom; y += 10)
      for (int x = w.drawingRect.left + 5; x < w.drawingRect.right; x += 10) {
        SetPort(w.window);
        Point g{x, y};
        LocalToGlobal(&g);
        WindowPtr hit = nullptr;
        if (FindWindow(g, &hit) == inContent && hit == w.window) {
          *out = g;
          return true;
        }
      }
    return false;
  };
  for (std::uint8_t dragging : {1, 0}) {
    const std::int16_t current = gCurrentWindow, target = current == slot_ ? other : slot_;
    Point g{};
    ASSERT_TRUE(pointOf(target, &g)) << int(dragging);
    gScreenDragActive = dragging;
    host::headless::Click(g.h + gGlobalOrigin.x, g.v + gGlobalOrigin.y);
    Pump();
    gScreenDragActive = 0;
    EXPECT_EQ(gCurrentWindow, dragging ? current : target) << "drag running: " << int(dragging);
  }
  ASSERT_NE(CloseDocumentWindow(other), 0);
}

// ---------------------------------------------------------------- closed shapes

TEST_F(PointInput, RectanglesPolygonsAndCircles) {
  // Rectangle: four corners; two clicks at one place give four equal corners.
  ASSERT_EQ(Closed(1, 4, {0, 0, 0}, {Move(Local({3, 1, 0})), Click(Local({4, 2, 0}))}), 1);
  std::vector<ModelPoint> p = Points();
  ASSERT_EQ(p.size(), 4u);
  EXPECT_NEAR(p[1].x, p[0].x, 1e-9);
  EXPECT_NEAR(p[1].y, p[2].y, 1e-9);
  EXPECT_NEAR(p[3].x, p[2].x, 1e-9);
  EXPECT_NEAR(p[2].x, 4, 0.1);
  list_.last = -1;
  ASSERT_EQ(Closed(1, 4, {1, 1, 0}, {Click(Local({1, 1, 0}))}), 1);
  p = Points();
  ASSERT_EQ(p.size(), 4u);
  for (const ModelPoint& q : p) EXPECT_EQ(Dist(q, p[0]), 0);

  // A hexagon from its centre: vertex 0 at the centre plus the radius along x, clockwise.
  list_.last = -1;
  ModelPoint centre{};
  ASSERT_EQ(Closed(3, 6, {0, 0, 0}, {{kInputTyped, 1, Local({10, 0, 0})}}, &centre), 1);
  p = Points();
  ASSERT_EQ(p.size(), 6u);
  const double r = Dist(p[0], centre);
  EXPECT_NEAR(r, 10, 0.1);
  EXPECT_NEAR(p[0].y, centre.y, 1e-9);
  EXPECT_LT(p[1].y, centre.y) << "clockwise";
  // Through a segment the given point is an edge's midpoint: circumradius r / cos 30.
  list_.last = -1;
  gConstructThrough = 1;
  ASSERT_EQ(Closed(3, 6, {0, 0, 0}, {Click(Local({10, 0, 0}))}, &centre), 1);
  p = Points();
  ASSERT_EQ(p.size(), 6u);
  for (const ModelPoint& q : p) EXPECT_NEAR(Dist(q, centre), r / std::cos(kPi / 6), 1e-6);
  const ModelPoint edgeMiddle{(p[0].x + p[1].x) / 2, (p[0].y + p[1].y) / 2, 0};
  EXPECT_LT(Dist(edgeMiddle, last_), 1e-6) << "the given point is the middle of an edge";
  gConstructThrough = 0;

  // A 24-segment circle appends 24 points, not the 25th that repeats the first.
  list_.last = -1;
  ASSERT_EQ(Closed(8, 24, {0, 0, 0}, {Move(Local({2, 2, 0})), Click(Local({5, 0, 0}))}), 1);
  EXPECT_EQ(list_.last, 23);

  // The 3-point circle through (0, 0), (10, 0), (10, 10) is centred at (5, 5).
  list_.last = -1;
  ASSERT_EQ(Closed(10, 24, {0, 0, 0}, {Click(Local({10, 0, 0})), Move(Local({10, 5, 0})), Click(Local({10, 10, 0}))},
                   &centre),
            1);
  EXPECT_NEAR(centre.x, 5, 0.1);
  EXPECT_NEAR(centre.y, 5, 0.1);
  EXPECT_NEAR(list_.points[0].x, 0, 0.1);
  ModelPoint a{0, 0, 0}, b{10, 0, 0}, c{10, 10, 0}, m{};
  ASSERT_EQ(CircleThroughThreePoints2D(&a, &b, &c, &m), 1);
  EXPECT_NEAR(m.x, 5, 1e-12);
  EXPECT_NEAR(m.y, 5, 1e-12);
  c = {20, 0, 0};
  EXPECT_EQ(CircleThroughThreePoints2D(&a, &b, &c, &m), 0);
}

// "X,Y Dimensions": the polygon is sized by the dragged box and keeps its axes on the
// plane's axes, so that a box twice as wide as high holds it, touching its left and
// right sides (its first vertex on the middle of the right side).
TEST_F(PointInput, AnXYDimensionsPolygonFitsItsBox) {
  gCircleInputMethod = 1;
  ASSERT_EQ(Closed(3, 6, {0, 0, 0}, {Click(Local({40, 20, 0}))}), 1);
  gCircleInputMethod = 0;
  const std::vector<ModelPoint> p = Points();
  ASSERT_EQ(p.size(), 6u);
  double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
  for (const ModelPoint& q : p) {
    lo[0] = std::min(lo[0], q.x), hi[0] = std::max(hi[0], q.x);
    lo[1] = std::min(lo[1], q.y), hi[1] = std::max(hi[1], q.y);
  }
  EXPECT_NEAR(lo[0], 0, 0.1);
  EXPECT_NEAR(hi[0], 40, 0.1);
  EXPECT_GE(lo[1], -0.1);
  EXPECT_LE(hi[1], 20.1);
  EXPECT_NEAR(p[0].x, 40, 0.1);
  EXPECT_NEAR(p[0].y, 10, 0.1);
}

TEST_F(PointInput, ShapeInputEndsCleanlyOnEveryPath) {
  // The 3-point rectangle's second click on its first: S.35 and nothing.
  EXPECT_EQ(Closed(2, 4, {1, 1, 0}, {Move(Local({3, 1, 0})), Click(Local({1, 1, 0}))}), 0);
  EXPECT_EQ(list_.last, -1);
  ASSERT_FALSE(RecordedErrors().empty());
  EXPECT_EQ(RecordedErrors().back().list, 128);
  EXPECT_EQ(RecordedErrors().back().index, 35);
  // A typed third point on the line of the first two: S.33, and the input waits for
  // another third point.
  RecordedErrors().clear();
  ASSERT_EQ(Closed(10, 12, {0, 0, 0},
                   {Click(Local({10, 0, 0})), {kInputTyped, 1, Local({20, 0, 0})}, Click(Local({10, 10, 0}))}),
            1);
  ASSERT_EQ(RecordedErrors().size(), 1u);
  EXPECT_EQ(RecordedErrors()[0].index, 33);
  EXPECT_EQ(list_.last, 11);
  // Escape: nothing appended, everything set back.
  list_.last = -1;
  EXPECT_EQ(Closed(8, 24, {0, 0, 0}, {Move(Local({2, 0, 0})), {kInputCancelled, 0, Local({2, 0, 0})}}), 0);
  EXPECT_EQ(list_.last, -1);
  EXPECT_EQ(W().shapeInput, 0);
  EXPECT_EQ(W().dragPreview.lastPoint, nullptr) << "the drag buffers are released";
  // Plane code 4 (XY along its normal) is the XY plane itself during the input, and
  // comes back afterwards.
  WindowRecord& w = W();
  w.activePlane = 4;
  BuildViewMatrices(&w);
  ASSERT_EQ(Closed(1, 4, {1, 1, 0}, {Click(Local({3, 4, 0}))}), 1);
  EXPECT_EQ(w.activePlane, 4);
  for (const ModelPoint& q : Points()) EXPECT_NEAR(q.z, 0, 1e-9);
  EXPECT_GT(Dist(list_.points[0], list_.points[2]), 1) << "the corners spread over the plane";
  w.activePlane = 0;
  BuildViewMatrices(&w);
}

// ---------------------------------------------------------------- lines

TEST_F(PointInput, LineChainsEndAndClose) {
  std::int32_t closed = -1;
  // A double click at the third point: three open points.
  ASSERT_EQ(Line(4, {0, 0, 0}, {Click(Local({10, 0, 0})), Move(Local({9, 8, 0})), Click(Local({10, 10, 0}), 2)},
                 &closed),
            1);
  EXPECT_EQ(list_.last, 2);
  EXPECT_EQ(closed, 0);
  // A triple click closes.
  list_.last = -1;
  ASSERT_EQ(Line(4, {0, 0, 0}, {Click(Local({10, 0, 0})), Click(Local({10, 10, 0}), 3)}, &closed), 1);
  EXPECT_EQ(list_.last, 2);
  EXPECT_EQ(closed, 1);
  // Back within 3 pixels of the start: closed, the last point dropped.
  list_.last = -1;
  ASSERT_EQ(Line(4, {0, 0, 0}, {Click(Local({10, 0, 0})), Click(Local({10, 10, 0})), Click(Local({0.1, 0, 0}), 2)},
                 &closed),
            1);
  EXPECT_EQ(list_.last, 2);
  EXPECT_EQ(closed, 1);
  // A two-point chain is never closed.
  list_.last = -1;
  ASSERT_EQ(Line(4, {0, 0, 0}, {Click(Local({10, 0, 0}), 3)}, &closed), 1);
  EXPECT_EQ(list_.last, 1);
  EXPECT_EQ(closed, 0);
}

TEST_F(PointInput, ArcsContinueTheChainAndUndoTakesBackTheCentre) {
  std::int32_t closed = -1;
  // Two vector points, then the positive arc: it starts at the second point.
  gCircleSegments = 12;
  ASSERT_EQ(Line(4, {0, 0, 0},
                 {Click(Local({10, 0, 0})), {kInputOtherShape, 0, Local({10, 0, 0}), 7}, Click(Local({10, 5, 0})),
                  Click(Local({10, 10, 0}), 2)},
                 &closed),
            1);
  std::vector<ModelPoint> p = Points();
  ASSERT_GE(p.size(), 4u);
  EXPECT_NEAR(p[1].x, 10, 0.1);
  // Every arc point at the radius from the clicked centre (to a pixel).
  const ModelPoint centre{10, 5, 0};
  for (std::size_t i = 2; i < p.size(); ++i) EXPECT_NEAR(Dist(p[i], centre), 5, 0.15) << i;
  EXPECT_NEAR(p.back().y, 10, 0.2);

  // A double click on the first arc's centre: a closed circle.
  list_.last = -1;
  ASSERT_EQ(Line(7, {0, 0, 0}, {Click(Local({5, 0, 0}), 2)}, &closed), 1);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(Dist(list_.points[0], list_.points[list_.last]), 0);
  // After other pieces: S.36 and no result.
  list_.last = -1;
  RecordedErrors().clear();
  EXPECT_EQ(Line(4, {0, 0, 0}, {Click(Local({10, 0, 0})), {kInputOtherShape, 0, Local({10, 0, 0}), 7},
                                Click(Local({15, 0, 0}), 2)},
                 &closed),
            0);
  ASSERT_FALSE(RecordedErrors().empty());
  EXPECT_EQ(RecordedErrors().back().index, 36);

  // Undo right after the centre click waits for the centre again.
  list_.last = -1;
  ASSERT_EQ(Line(7, {0, 0, 0},
                 {Click(Local({0, 5, 0})), {kInputTakeBack, 0, Local({0, 5, 0})}, Click(Local({0, -5, 0})),
                  Click(Local({0, -10, 0}), 2)},
                 &closed),
            1);
  const ModelPoint second{0, -5, 0};
  p = Points();
  ASSERT_GE(p.size(), 3u);
  for (const ModelPoint& q : p) EXPECT_NEAR(Dist(q, second), 5, 0.1);
}

TEST_F(PointInput, SmoothPiecesAndStreamedPoints) {
  // A piece whose legs add up to less than 1.5 intervals is its chord.
  const ModelPoint a{0, 0, 0}, b{1, 1, 0}, c{2, 0, 0};
  ModelPoint out[64];
  EXPECT_EQ(SmoothPiecePoints(&a, &b, &c, nullptr, 2.0, 0, 0, out, 64), 2);
  EXPECT_EQ(SmoothPiecePoints(&a, &b, &c, nullptr, 0.0, 0, 0, out, 64), 2) << "no interval: the chord";
  const std::int32_t n = SmoothPiecePoints(&a, &b, &c, nullptr, 0.1, 0, 0, out, 64);
  EXPECT_EQ(n, 28);
  EXPECT_NEAR(out[n / 2].y, 0.5, 0.01);
  EXPECT_EQ(Dist(out[n - 1], c), 0);

  // A smooth curve drawn through three clicks ends at its last control point.
  std::int32_t closed = -1;
  gSmoothLineEnds = 1;
  gSmoothLineInterval = 0.5;
  ASSERT_EQ(Line(5, {0, 0, 0}, {Click(Local({10, 10, 0})), Click(Local({20, 0, 0}), 2)}, &closed), 1);
  std::vector<ModelPoint> p = Points();
  ASSERT_GT(p.size(), 5u);
  EXPECT_NEAR(p.front().x, 0, 0.1);
  EXPECT_NEAR(p.back().x, 20, 0.1);
  EXPECT_NEAR(p[p.size() / 2].y, 5, 0.5);
}

TEST_F(PointInput, AHeldStreamLineAddsPointsAndOneUndoTakesThemBack) {
  // The button is held: its press is taken from the queue, so the key state says down.
  const Point g = Global({5, 5});
  host::headless::MoveMouse(g.h + gGlobalOrigin.x, g.v + gGlobalOrigin.y);
  host::headless::PressButton();
  win32::MSG m;
  while (win32::PeekMessageA(&m, nullptr, 0, 0, win32::PM_REMOVE)) {
  }
  ASSERT_TRUE(StillDown());
  gStreamDistance = 2;
  std::int32_t closed = -1;
  // Moves of 1, 2.5, 3.5, 5 and 7 units from the start: points at 2.5, 5 and 7.
  ASSERT_EQ(Line(6, {0, 0, 0},
                 {Move(Local({1, 0, 0})), Move(Local({2.5, 0, 0})), Move(Local({3.5, 0, 0})), Move(Local({5, 0, 0})),
                  Move(Local({7, 0, 0})), Click(Local({9, 0, 0}), 2)},
                 &closed),
            1);
  ASSERT_EQ(list_.last, 4);
  for (const auto& [i, x] : {std::pair{1, 2.5}, std::pair{2, 5.0}, std::pair{3, 7.0}, std::pair{4, 9.0}})
    EXPECT_NEAR(list_.points[i].x, x, 0.1) << i;
  list_.last = -1;
  ASSERT_EQ(Line(6, {0, 0, 0},
                 {Move(Local({1, 0, 0})), Move(Local({2.5, 0, 0})), Move(Local({3.5, 0, 0})), Move(Local({5, 0, 0})),
                  Move(Local({7, 0, 0})), {kInputTakeBack, 0, Local({7, 0, 0})}, Click(Local({0, 4, 0}), 2)},
                 &closed),
            1);
  host::headless::ReleaseButton();
  Pump();
  // One Undo took back every streamed point: the chain goes from the start to the click.
  const std::vector<ModelPoint> p = Points();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_NEAR(p[0].x, 0, 0.1);
  EXPECT_NEAR(p[1].y, 4, 0.1);
}

}  // namespace
}  // namespace apptest
