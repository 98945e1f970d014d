// Tools driven by posted clicks in the started program, on a plan view whose mapping the
// test reads: faces attached by clicks near their edges, lines framed at the area-object
// level smoothed by the Smooth Curve tool, and a 3-point circle whose third click falls
// on the line of the first two.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "input/picking.h"
#include "model/groups.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/picklist.h"
#include "model/projection.h"
#include "model/topology.h"
#include "shell/tooldispatch.h"
#include "tests/app/shell_fixture.h"
#include "tests/model/reported_errors.h"
#include "model/cmesh.h"
#include "tools/edit/quickcurves.h"
#include "tools/edit/ccurve.h"
#include "tools/options/inputdialogs.h"
#include "tools/options/toolstate.h"
#include "views/objectdraw.h"
#include "views/projectpoints.h"

namespace apptest {
namespace {

class EditToolClicks : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    RecordedErrors().clear();
    W().gridSnap = W().objectSnap = W().directionSnap = 0;
    ShowPlanView(W(), -10, 50, 30);
    Pump();
    gTransformCopyMode = 0;
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    gActiveToolId = kPickToolId;
    gCurrentPickLevel = 4;
    gTransformCopyMode = 0;
    ShellWindowTest::TearDown();
  }
  ObjectRecord& Object(std::int32_t i) const { return W().project.objects[i]; }
  // One face through the points, closed or open (a line), drawn.
  std::int32_t Loop(const std::vector<ModelPoint>& points, bool closed) {
    EXPECT_EQ(GrowObjectArray(slot_, 1), 0);
    const std::int32_t index = ++*W().project.lastObject;
    const auto n = static_cast<std::int32_t>(points.size());
    EXPECT_EQ(ReserveNewObjectArrays(slot_, index, 1, 1, n, n), 0);
    ObjectRecord& o = Object(index);
    std::vector<std::int32_t> ids;
    for (const ModelPoint& p : points) ids.push_back(AddObjectPoint(&o, &p));
    EXPECT_EQ(AddFace(&o, n, ids.data()), 1);
    if (!closed) {
      o.segments[0].previous = -1;
      o.segments[o.lastSegment].next = -1;
    }
    EXPECT_EQ(GrowGroupNodes(slot_, 1), 0);
    AddNewObjectToGroupTree(slot_);
    DrawNewObjectInViews(slot_, index);
    Pump();
    return index;
  }
  void ProjectAll() {
    for (std::int32_t i = 0; i <= *W().project.lastObject; ++i)
      if (ObjectSlotInUse(&Object(i))) UpdateObjectProjection(slot_, i);
  }
  // A posted click on the world point with the tool chosen, the loop run until idle.
  void ClickAt(ModelPoint p) {
    ProjectAll();
    const Point at = ScreenPointOf(slot_, p);
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(at.h, at.v);
    host::headless::Click(at.h, at.v);
    Pump();
  }
  // A step for a waiting tool: time passes, then a click on the world point.
  std::function<void()> ClickStep(ModelPoint p) const {
    const Point at = ScreenPointOf(slot_, p);
    return [at] {
      host::headless::AdvanceClock(2000);
      host::headless::MoveMouse(at.h, at.v);
      host::headless::Click(at.h, at.v);
    };
  }
  // The pick tool drags a frame from one world point to the other.
  void FrameWith(ModelPoint from, ModelPoint to) {
    ProjectAll();
    const Point a = ScreenPointOf(slot_, from), b = ScreenPointOf(slot_, to);
    host::headless::AdvanceClock(2000);
    DragOnScreen({a.h, a.v}, {{(a.h + b.h) / 2, (a.v + b.v) / 2}, {b.h, b.v}});
    Pump();
  }
  static std::vector<int> Errors() {
    std::vector<int> ids;
    for (const ErrorReport& e : RecordedErrors()) ids.push_back(e.list * 1000 + e.index);
    return ids;
  }
  static std::uint32_t PixelAt(Point screen) { return host::headless::Pixel(screen.h, screen.v) & 0xFFFFFF; }
  // A press at one screen point, four moves to the other and the release, as steps.
  static void AddDrag(std::vector<std::function<void()>>* steps, Point from, Point to) {
    steps->push_back([from] {
      host::headless::AdvanceClock(2000);
      host::headless::MoveMouse(from.h, from.v);
    });
    steps->push_back([] { host::headless::PressButton(); });
    for (int k = 1; k <= 4; ++k)
      steps->push_back([from, to, k] {
        host::headless::MoveMouse(from.h + (to.h - from.h) * k / 4, from.v + (to.v - from.v) * k / 4);
      });
    steps->push_back([] { host::headless::ReleaseButton(); });
  }
  // A double click on an empty place ends the edit; the clock moves on first so that it
  // pairs with no earlier click.
  static void AddDoubleClickToEnd(std::vector<std::function<void()>>* steps, Point empty) {
    steps->push_back([empty] {
      host::headless::AdvanceClock(2000);
      host::headless::MoveMouse(empty.h, empty.v);
    });
    steps->push_back([empty] {
      host::headless::Click(empty.h, empty.v);
      host::headless::Click(empty.h, empty.v);
    });
  }
};

// Two equal squares at the face level, each face picked the default way by clicks near
// two of its edges, a little inside them: the edge nearest to a face's last click is its
// reference segment, though no click lies on an edge line. With Center Of Face the
// source comes to lie on the destination, facing it.
TEST_F(EditToolClicks, FacesPickedByClicksNearTheirEdgesAreAttached) {
  ASSERT_EQ(gAttachFaceAdjust, 2);
  const std::int32_t destination = Loop({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}, true);
  const std::int32_t source = Loop({{20, 0, 0}, {20, 10, 0}, {30, 10, 0}, {30, 0, 0}}, true);
  ASSERT_TRUE(ChooseToolFromPalette(263));
  ASSERT_EQ(gCurrentPickLevel, kPickFace);
  ASSERT_TRUE(ChooseToolFromPalette(332));
  ASSERT_EQ(gActiveToolId, 332);
  ASSERT_EQ(gPickFaceMethod, 0);
  RunStepsWhileToolWaits({ClickStep({20.15, 5, 0}), ClickStep({5, 0.15, 0}), ClickStep({0.15, 5, 0})},
                         [&] { ClickAt({24, 0.15, 0}); });
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  const ObjectRecord& s = Object(source);
  const ObjectRecord& d = Object(destination);
  for (std::int32_t p = 0; p <= s.lastPoint; ++p) {
    bool onCorner = false;
    for (std::int32_t q = 0; q <= d.lastPoint; ++q)
      onCorner = onCorner || (std::fabs(s.points[p].x - d.points[q].x) < 1e-4 &&
                              std::fabs(s.points[p].y - d.points[q].y) < 1e-4 && std::fabs(s.points[p].z) < 1e-4);
    EXPECT_TRUE(onCorner) << "point " << p << " at " << s.points[p].x << ", " << s.points[p].y << ", "
                          << s.points[p].z;
  }
  EXPECT_EQ(W().pickList->last, -1);
}

// Lines framed with the pick tool at the area-object level are whole objects to the
// Smooth Curve tool, as to the other edit tools: both become controlled curves.
TEST_F(EditToolClicks, LinesFramedAtTheAreaObjectLevelAreSmoothed) {
  ResetCurveMeshSettings();
  gCurveInterface = 1;  // Construct Directly: no edit afterwards
  const std::int32_t a = Loop({{0, 0, 0}, {5, 8, 0}, {10, 0, 0}, {15, 8, 0}}, false);
  const std::int32_t b = Loop({{0, 12, 0}, {5, 20, 0}, {10, 12, 0}, {15, 20, 0}}, false);
  ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
  // The modeling set shows no cell for that level: the tool chooser its cell would call.
  SelectTool(274);
  ASSERT_EQ(gCurrentPickLevel, kPickAreaObject);
  FrameWith({-3, -3, 0}, {18, 23, 0});
  ASSERT_EQ(W().pickList->last, 1);
  ASSERT_EQ(W().pickList->entries[0].kind, kPickAreaObject);
  ASSERT_TRUE(ChooseToolFromPalette(343));
  ASSERT_EQ(gActiveToolId, 343);
  ClickAt({35, 0, 0});
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  for (std::int32_t line : {a, b}) {
    const ObjectRecord& o = Object(line);
    ASSERT_NE(o.controls, nullptr) << line;
    EXPECT_EQ(o.controls[0].lastControlPoint, 3) << "the line's points are the control points";
  }
  EXPECT_EQ(W().pickList->last, -1);
  ResetCurveMeshSettings();
}

// The Smooth Curve tool's editor on a line made a Quadratic quick curve: a control point
// dragged, the drag ended by Escape or by a double click. The window's picture is then
// the one a fresh drawing of the model gives (Hidden Line, then Wire Frame): the drag's
// feedback left nothing in it.
TEST_F(EditToolClicks, ACurveEditorDragEndedByEscapeOrDoubleClickLeavesNoStroke) {
  struct Case {
    const char* ending;
    bool escape;
  };
  for (const Case c : {Case{"Escape", true}, Case{"a double click", false}}) {
    SCOPED_TRACE(c.ending);
    const double y = c.escape ? 0 : 14;
    const std::vector<ModelPoint> zigzag = {{0, y, 0}, {8, y + 12, 0}, {16, y, 0}, {24, y + 12, 0}, {32, y, 0}};
    ResetCurveMeshSettings();
    gCurveInterface = 0;  // Edit
    gCurveType[2] = 7;    // Quadratic
    Loop(zigzag, false);
    ASSERT_TRUE(ChooseToolFromPalette(343));
    const Point handle = ScreenPointOf(slot_, zigzag[2]);
    std::vector<std::function<void()>> steps = {
        [handle] { host::headless::MoveMouse(handle.h, handle.v); },
        [handle] {
          host::headless::AdvanceClock(2000);
          host::headless::Click(handle.h, handle.v);
        },
        [handle] { host::headless::MoveMouse(handle.h + 12, handle.v - 9); },
        [handle] { host::headless::MoveMouse(handle.h + 25, handle.v - 20); }};
    if (c.escape) {
      steps.push_back([] { host::headless::PressKey(win32::VK_ESCAPE); });
    } else {
      steps.push_back([handle] {
        host::headless::AdvanceClock(2000);
        host::headless::Click(handle.h + 25, handle.v - 20);
        host::headless::Click(handle.h + 25, handle.v - 20);
      });
    }
    RunStepsWhileToolWaits(steps, [&] { ClickAt({4, y + 6, 0}); });
    CtrlKey('W');
    EXPECT_EQ(DifferingFromAFreshDrawing(), 0u) << "pixels the drag left in the window's picture";
    ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
  }
  ResetCurveMeshSettings();
}

// The Smooth Curve tool's editor on a line made a NURBS curve. Once a control point is
// dragged off it, the line as it stood is still drawn beside the control polygon, and
// where the two still lie on each other, they are seen. The
// weight handle of the open curve's first point stands on the perpendicular to the first
// edge, on the curve's left, at the weight times 5% of the control points' extent; a
// drag outward along it raises that point's weight. When the edit ends, the window
// shows what a fresh drawing of the model gives.
TEST_F(EditToolClicks, ANurbsEditKeepsTheOldLineAndWeighsAnOpenEndOnItsPerpendicular) {
  const std::vector<ModelPoint> zigzag = {{0, 0, 0}, {8, 12, 0}, {16, 0, 0}, {24, 12, 0}, {32, 0, 0}};
  ResetCurveMeshSettings();
  gCurveInterface = 0;  // Edit
  gCurveType[2] = 1;    // NURBS
  CtrlKey('W');
  const std::int32_t line = Loop(zigzag, false);
  ASSERT_TRUE(ChooseToolFromPalette(343));
  // Left of the first edge (8, 12) is (-12, 8) / |(8, 12)|; the extent is 32.
  const double scale = 0.05 * 32, reach = std::hypot(8.0, 12.0);
  const ModelPoint left{-12 / reach, 8 / reach, 0};
  const auto along = [&](double weight) {
    return ModelPoint{left.x * weight * scale, left.y * weight * scale, 0};
  };
  const Point handle = ScreenPointOf(slot_, along(1)), outward = ScreenPointOf(slot_, along(1.5));
  const Point peak = ScreenPointOf(slot_, zigzag[2]);
  const Point empty = ScreenPointOf(slot_, {30, -10, 0});
  std::vector<std::function<void()>> steps;
  AddDrag(&steps, peak, Point{peak.h, peak.v - 60});
  // The old line from point 1 to point 3 through point 2, away from its ends.
  std::size_t samples = 0, drawn = 0;
  steps.push_back([&] {
    const std::uint32_t background = PixelAt(empty);
    // Near point 2, away from the control polygon, which still meets it at points 1 and 3.
    for (int segment = 1; segment <= 2; ++segment)
      for (int k = 0; k <= 10; ++k) {
        const ModelPoint &a = zigzag[segment], &b = zigzag[segment + 1];
        const double t = segment == 1 ? 0.55 + k * 0.03 : 0.15 + k * 0.03;
        const Point at = ScreenPointOf(slot_, {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, 0});
        ++samples;
        bool near = false;  // the line's pixel may lie one off the rounded point
        for (int dv = -1; dv <= 1; ++dv)
          for (int dh = -1; dh <= 1; ++dh) near = near || PixelAt(Point{at.h + dh, at.v + dv}) != background;
        drawn += near;
      }
  });
  // Where the control polygon still lies on the old line, one is seen over the other.
  std::size_t onPolygon = 0, seen = 0;
  steps.push_back([&] {
    const std::uint32_t background = PixelAt(empty);
    for (int k = 0; k <= 10; ++k) {
      const double t = 0.3 + k * 0.04;
      const Point at = ScreenPointOf(slot_, {24 + 8 * t, 12 - 12 * t, 0});
      bool near = false;
      for (int dv = -1; dv <= 1; ++dv)
        for (int dh = -1; dh <= 1; ++dh) near = near || PixelAt(Point{at.h + dh, at.v + dv}) != background;
      ++onPolygon;
      seen += near;
    }
  });
  AddDrag(&steps, handle, outward);
  AddDoubleClickToEnd(&steps, empty);
  RunStepsWhileToolWaits(steps, [&] { ClickAt({4, 6, 0}); });
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  EXPECT_GE(drawn * 10, samples * 9) << drawn << " of " << samples << " pixels of the old line drawn";
  EXPECT_GE(seen * 10, onPolygon * 8) << seen << " of " << onPolygon << " pixels of the polygon over the old line seen";
  const ObjectRecord& o = Object(line);
  ASSERT_NE(o.controls, nullptr);
  ASSERT_EQ(o.controls[0].curveType, 1);
  ASSERT_GE(o.controls[0].lastWeight, 0);
  EXPECT_NEAR(o.controls[0].weights[0], 1.5, 0.1) << "the first point's weight, dragged on its handle";
  EXPECT_GT(o.controls[0].controlPoints[2].y, 2) << "control point 2 dragged up";
  EXPECT_EQ(DifferingFromAFreshDrawing(), 0u) << "pixels the edit left in the window's picture";
  ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
  ResetCurveMeshSettings();
}

// The NURBS edit of a closed square: the knot markers stand on the control polygon as
// diamonds, filled but for a closed curve's knots repeated at both ends, which are
// outlined. A pixel inside a diamond, off the polygon and off the curve, shows which.
TEST_F(EditToolClicks, AClosedCurvesRepeatedKnotMarkersAreOutlined) {
  const std::vector<ModelPoint> square = {{0, 0, 0}, {16, 0, 0}, {16, 16, 0}, {0, 16, 0}};
  ResetCurveMeshSettings();
  gCurveInterface = 0;  // Edit
  gCurveType[2] = 1;    // NURBS
  CtrlKey('W');
  Loop(square, true);
  ASSERT_TRUE(ChooseToolFromPalette(343));
  const Point empty = ScreenPointOf(slot_, {30, -8, 0});
  std::size_t outlined = 0, filled = 0, repeatedCount = 0;
  std::vector<std::string> wrong;
  std::vector<std::function<void()>> steps;
  steps.push_back([&] {
    const Point centre = ScreenPointOf(slot_, {8, 8, 0});
    const std::uint32_t background = PixelAt(centre);
    const std::int32_t last = gCurveKnots.last;
    ASSERT_GE(last, 4);
    const double scale = 64 / gCurveKnots[last];
    const std::int32_t degree = gCurveWork.degree, count = last + 1;
    for (std::int32_t i = 0; i < count; ++i) {
      // The marker on the polygon, at the knot's share of its length.
      double at = std::clamp(gCurveKnots[i] * scale, 0.0, 64.0);
      const std::int32_t edge = std::min<std::int32_t>(static_cast<std::int32_t>(at / 16), 3);
      at -= edge * 16;
      const ModelPoint &a = square[edge], &b = square[(edge + 1) % 4];
      const Point m = ScreenPointOf(slot_, {a.x + (b.x - a.x) * at / 16, a.y + (b.y - a.y) * at / 16, 0});
      // Three pixels off the polygon, away from the square (the curve runs inside it).
      Point probe = m;
      if (edge % 2 == 0)
        probe.v += m.v > centre.v ? 3 : -3;
      else
        probe.h += m.h > centre.h ? 3 : -3;
      const bool repeated = i > 0 && (i <= degree || i >= count - degree);
      // Markers near a corner share their pixels with the other edge's: left out.
      const double fromCorner = std::min(at, 16 - at);
      if (fromCorner < 2.5) continue;
      const bool inked = PixelAt(probe) != background;
      repeatedCount += repeated;
      if (repeated ? !inked : inked)
        ++(repeated ? outlined : filled);
      else
        wrong.push_back(std::to_string(i));
    }
  });
  AddDoubleClickToEnd(&steps, empty);
  RunStepsWhileToolWaits(steps, [&] { ClickAt({0, 8, 0}); });
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  EXPECT_GE(repeatedCount, 2u) << "repeated knots away from the corners";
  EXPECT_GE(filled, 1u);
  EXPECT_TRUE(wrong.empty()) << "markers drawn the other way: " << ::testing::PrintToString(wrong);
  ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
  ResetCurveMeshSettings();
}

// The 3-point circle tool: a third click on the line through the first two makes no
// circle; it is refused with S.33 and the tool waits for another third point, through
// which the circle then passes. A last click gives the height of the extrusion.
TEST_F(EditToolClicks, AThirdCirclePointOnTheLineOfTheFirstTwoIsRefusedAndAskedForAgain) {
  ASSERT_TRUE(ChooseToolFromPalette(242));
  ASSERT_EQ(gActiveToolId, 242);
  const std::int32_t before = *W().project.lastObject;
  RunStepsWhileToolWaits({ClickStep({10, 0, 0}), ClickStep({20, 0, 0}), ClickStep({10, 10, 0}), ClickStep({30, 20, 0})},
                         [&] { ClickAt({0, 0, 0}); });
  EXPECT_EQ(Errors(), std::vector<int>{128033});
  ASSERT_GT(*W().project.lastObject, before) << "the circle's object";
  std::int32_t onBase = 0;
  for (std::int32_t i = before + 1; i <= *W().project.lastObject; ++i) {
    const ObjectRecord& o = Object(i);
    for (std::int32_t p = 0; p <= o.lastPoint; ++p) {
      if (std::fabs(o.points[p].z) > 1e-9) continue;
      ++onBase;
      // The clicks fall on pixels, a little off the round numbers.
      EXPECT_NEAR(std::hypot(o.points[p].x - 5, o.points[p].y - 5), std::sqrt(50.0), 0.15) << p;
    }
  }
  EXPECT_GE(onBase, 3);
}

// The cursor passes where a circle through the three points can be drawn, then the third
// click falls on the line of the first two: the circle last shown is taken, without a
// message, and the next click gives the height.
TEST_F(EditToolClicks, AThirdCirclePointClickedOnTheLineKeepsTheCircleLastShown) {
  ASSERT_TRUE(ChooseToolFromPalette(242));
  const std::int32_t before = *W().project.lastObject;
  const Point over = ScreenPointOf(slot_, {10, 10, 0});
  auto moveOver = [over] {
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(over.h, over.v);
  };
  RunStepsWhileToolWaits({ClickStep({10, 0, 0}), moveOver, ClickStep({20, 0, 0}), ClickStep({30, 20, 0})},
                         [&] { ClickAt({0, 0, 0}); });
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  ASSERT_GT(*W().project.lastObject, before) << "the circle's object";
  std::int32_t onBase = 0;
  for (std::int32_t i = before + 1; i <= *W().project.lastObject; ++i) {
    const ObjectRecord& o = Object(i);
    for (std::int32_t p = 0; p <= o.lastPoint; ++p) {
      if (std::fabs(o.points[p].z) > 1e-9) continue;
      ++onBase;
      EXPECT_NEAR(std::hypot(o.points[p].x - 5, o.points[p].y - 5), std::sqrt(50.0), 0.15) << p;
    }
  }
  EXPECT_GE(onBase, 3);
}

}  // namespace
}  // namespace apptest
