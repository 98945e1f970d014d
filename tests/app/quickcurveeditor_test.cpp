// The quick-curve editor in the started program: Untitled-1 seen from above holds a
// line object whose control points are loaded into the curve work area as the
// smooth-curve operator loads them. Mouse and modifier input is posted step by step
// while the editor waits, and the work area, the prompt, the cursor, the beeps and the
// screen are read back.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "input/snapping.h"
#include "input/toolinput.h"
#include "model/cmesh.h"
#include "model/groups.h"
#include "model/objects.h"
#include "model/topology.h"
#include "platform/host/headless.h"
#include "tests/app/shell_fixture.h"
#include "toolbox/resources.h"
#include "toolbox/textedit.h"
#include "tools/edit/ccurve.h"
#include "tools/edit/curveeditor.h"
#include "tools/edit/quickcurves.h"
#include "ui/prompts.h"
#include "ui/toolprompts.h"
#include "views/objectdraw.h"
#include "views/planepoint.h"
#include "views/redraw.h"
#include "views/viewstate.h"

namespace apptest {
namespace {

// Runs the quick-curve editor on scripted mouse and key input and checks the globals it leaves
// behind. A test fills the curve work area with Load, then passes Edit a list of steps that fire
// one at a time while the editor waits. Window pixels are the common currency: steps turn them
// into screen positions, and WorldAt turns them into the model points the results are compared
// with. The work area is global, so Load must come before Edit and TearDown has to empty it.
class CurveEditor : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    ResetCurveMeshSettings();
    WindowRecord& w = W();
    // With snapping off, the input point is the one under the cursor, which lets tests compare
    // results with WorldAt to 1e-9.
    w.gridSnap = w.objectSnap = w.directionSnap = 0;
    w.viewAngles[0] = w.viewAngles[1] = w.viewAngles[2] = 0;
    const double aspect = double(w.drawingRect.bottom - w.drawingRect.top) / (w.drawingRect.right - w.drawingRect.left);
    // The view is 120 units wide and 120 * aspect high, so both axes share one scale. A 600 by 400
    // drawing area has aspect 2/3 and shows y from -40 to 40, at 5 pixels a unit each way. The
    // rectangle has to be set before the scale and matrices are built from it.
    w.viewRect[0] = -10, w.viewRect[2] = 110;
    w.viewRect[1] = -60 * aspect, w.viewRect[3] = 60 * aspect;
    UpdateViewScale(&w);
    BuildViewMatrices(&w);
    SetPort(w.window);
    InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
    Pump();
  }
  // The idle handler, the active flag and the work area are global and would reach the next test,
  // so they are reset before the base class takes the window down.
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    gCurveEditActive = 0;
    FreeCurveWorkArea();
    ResetCurveMeshSettings();
    ShellWindowTest::TearDown();
  }

  // An open line object through the points, drawn in the window.
  std::int32_t Line(const std::vector<ModelPoint>& points) {
    EXPECT_EQ(GrowObjectArray(slot_, 1), 0);
    // lastObject is the index of the last object, not a count, so the incremented value is the new
    // object's own index. The array is grown first to make room for it.
    const std::int32_t index = ++*W().project.lastObject;
    const auto n = static_cast<std::int32_t>(points.size());
    EXPECT_EQ(ReserveNewObjectArrays(slot_, index, 1, 1, n, n), 0);
    ObjectRecord& o = W().project.objects[index];
    for (const ModelPoint& p : points) AddObjectPoint(&o, &p);
    // These too are last indices: 0 means one face and one outline. The dragging test relies on
    // this when it reads -1 as a hidden object.
    o.lastFace = o.lastOutline = 0;
    o.faces[0] = {0, 0, 0};
    o.outlines[0] = {0, 0, 0, 0, 0};
    o.lastSegment = n - 1;
    // Links the segments into an open chain, with -1 for no neighbour. For five points, segment 0
    // has previous -1 and next 1, and segment 4 has previous 3 and next -1.
    for (std::int32_t k = 0; k < n; ++k) o.segments[k] = SegmentRecord{k, 0, -1, k - 1, k < n - 1 ? k + 1 : -1, 0};
    EXPECT_EQ(GrowGroupNodes(slot_, 1), 0);
    AddNewObjectToGroupTree(slot_);
    DrawNewObjectInViews(slot_, index);
    Pump();
    return index;
  }

  // The work area loaded from the points, as the smooth-curve operator loads it.
  void Load(const std::vector<ModelPoint>& points, bool closed, std::int16_t type) {
    gCurveSmoothInterval[2] = 1.0;
    // A last of -1 means an empty array, so the pre-increment below writes the first point at
    // index 0, and five points leave last at 4.
    gCurveControlPoints.last = -1;
    gCurvePolyline.last = -1;
    ASSERT_EQ(GrowCurveControlPoints(-1, static_cast<std::int32_t>(points.size())), 1);
    for (const ModelPoint& p : points) gCurveControlPoints[++gCurveControlPoints.last] = p;
    // The controls are set up from the points before the curve is evaluated. Type 6 ends up with
    // one point more than was given: five points leave last at 5, which the delete test counts on.
    ASSERT_EQ(SetUpQuickCurveControls(false, nullptr, 0, closed, type, 2), 1);
    ASSERT_EQ(EvaluateQuickCurve(slot_, closed, 2, type), 1);
    gCurveEditActive = 1;
    gCurveEditType = type;
  }

  // Runs the editor; each step runs when it waits for input with nothing queued. Steps
  // left over, or the editor still waiting after the last, fail the test.
  std::int16_t Edit(QuickCurveEdit edit, std::vector<std::function<void()>> steps) {
    std::int16_t result = 0;
    // The callback writes the editor's return value through the reference. The tests expect 1
    // after a closing double click and 0 after Escape.
    RunStepsWhileToolWaits(std::move(steps), [&] { result = EditQuickCurveControls(edit); });
    return result;
  }

  // LocalToGlobal works on the current port, so the window's port is set first. Adding
  // gGlobalOrigin then gives the coordinates the headless mouse calls take.
  Point GlobalOf(Point local) const {
    SetPort(W().window);
    LocalToGlobal(&local);
    return Point{local.h + gGlobalOrigin.x, local.v + gGlobalOrigin.y};
  }
  std::function<void()> MoveTo(Point local) const {
    // The pixel is captured by value and converted only when the step runs, so the list can be
    // built before the editor starts.
    return [this, local] {
      const Point g = GlobalOf(local);
      host::headless::MoveMouse(g.h, g.v);
    };
  }
  std::function<void()> ClickAt(Point local, int count = 1) const {
    return [this, local, count] {
      // The clock advances once before the clicks and not between them: separate steps stay single
      // clicks, while a count of 2 arrives as a double click.
      host::headless::AdvanceClock(2000);
      const Point g = GlobalOf(local);
      for (int i = 0; i < count; ++i) host::headless::Click(g.h, g.v);
    };
  }
  // A key stays down across later steps until a step releases it, so each press needs its own
  // release in the list.
  static std::function<void()> Key(win32::UINT vk, bool down) {
    return [vk, down] { down ? host::headless::KeyDown(vk) : host::headless::KeyUp(vk); };
  }
  // Returns its argument unchanged; it only marks a step that inspects state between two inputs.
  static std::function<void()> Check(std::function<void()> check) { return check; }
  // The world point of the plane under a window pixel, as the editor's input gives it.
  ModelPoint WorldAt(Point local) const {
    ModelPoint v{};
    WindowToViewPoint(slot_, local.h, local.v, &v);
    v.z = 0;
    ViewToPlanePoint(slot_, &v);
    return v;
  }
  // Returns all the text TEGetText hands over, not one line, so callers search it with find. The
  // handle must be released after the copy is made.
  static std::string LastPrompt() {
    Handle h = nullptr;
    TEGetText(PromptTranscript(), &h);
    std::string text = h ? std::string(*h) : std::string();
    TEReleaseText(&h);
    return text;
  }
  // The pixels around the curve's control points, where the feedback goes (the
  // palettes over the window show the prompts).
  std::vector<std::uint32_t> Screen() const {
    // The bounds start inside out, so the first corner replaces both. The 40 pixel margin has to
    // cover wherever a test drags: the Escape test goes up to 31 pixels sideways from its point.
    Point lo{100000, 100000}, hi{-100000, -100000};
    for (const ModelPoint& p : kCurveBox) {
      const Point g = GlobalOf(Local(p));
      lo = {std::min(lo.h, g.h - 40), std::min(lo.v, g.v - 40)};
      hi = {std::max(hi.h, g.h + 40), std::max(hi.v, g.v + 40)};
    }
    std::vector<std::uint32_t> pixels;
    for (int y = lo.v; y < hi.v; ++y)
      for (int x = lo.h; x < hi.h; ++x) pixels.push_back(host::headless::Pixel(x, y));
    return pixels;
  }
  // Opposite corners of kZigzag's extent, x 0 to 80 and y 0 to 30; the two must change together.
  static constexpr ModelPoint kCurveBox[2] = {{0, 0, 0}, {80, 30, 0}};

};

const std::vector<ModelPoint> kZigzag = {{0, 0, 0}, {20, 30, 0}, {40, 0, 0}, {60, 30, 0}, {80, 0, 0}};

TEST_F(CurveEditor, DraggingAControlPointMovesItByTheCursorAndADoubleClickKeepsIt) {
  const std::int32_t object = Line(kZigzag);
  Load(kZigzag, false, 7);
  const Point at = Local(kZigzag[2]);
  const Point to{at.h + 20, at.v};
  const Point empty{at.h, at.v + 120};
  // Expectations inside a step that never ran would pass unnoticed, so the flag proves that this
  // one did.
  bool hoverSeen = false;
  const std::int16_t result =
      Edit({slot_, object, false, 7, false, 2},
           {MoveTo(at), Check([&] {
              hoverSeen = true;
              // The part depends on the modifiers as well as on what lies under the cursor. Over a
              // control point it is 0 with no key here, and in the other tests 8 with Shift, 15
              // with Control, 12 with Control and Shift, and 4 with Control and Alt on an open
              // end.
              EXPECT_EQ(gCurveEditPart, 0);
              EXPECT_EQ(host::headless::ShownCursor(), GetCursor(3001));
              EXPECT_NE(LastPrompt().find("Move Control Point"), std::string::npos);
              EXPECT_EQ(W().project.objects[object].lastFace, -1) << "hidden while edited";
            }),
            ClickAt(at), MoveTo(to), ClickAt(to), ClickAt(empty, 2)});
  EXPECT_TRUE(hoverSeen);
  EXPECT_EQ(result, 1);
  // The shift is compared, not the final position, because a pixel rarely falls exactly on the
  // control point: at 5 pixels a unit, one pixel is 0.2 units.
  const ModelPoint moved = WorldAt(to), start = WorldAt(at);
  EXPECT_NEAR(gCurveControlPoints[2].x, kZigzag[2].x + (moved.x - start.x), 1e-9);
  EXPECT_NEAR(gCurveControlPoints[2].y, kZigzag[2].y + (moved.y - start.y), 1e-9);
  // Without a real movement the two checks above would also pass for a point that never moved.
  EXPECT_GT(moved.x - start.x, 0);
  EXPECT_EQ(W().project.objects[object].lastFace, 0) << "the object back";
  // The spliced polyline is the whole curve evaluated afresh.
  std::vector<ModelPoint> spliced(gCurvePolyline.items, gCurvePolyline.items + gCurvePolyline.last + 1);
  // This overwrites gCurvePolyline, which is why the editor's result was copied out first.
  ASSERT_EQ(EvaluateQuickCurve(slot_, false, 2, 7), 1);
  ASSERT_EQ(spliced.size(), static_cast<std::size_t>(gCurvePolyline.last + 1));
  for (std::size_t i = 0; i < spliced.size(); ++i) EXPECT_NEAR(spliced[i].x, gCurvePolyline[static_cast<std::int32_t>(i)].x, 1e-9);
}

TEST_F(CurveEditor, ShiftDraggingTheCurveMovesEveryPointAndKeepsTheKnots) {
  Load(kZigzag, false, 7);
  // Set by hand after loading, so that an edit which rebuilt the knots would show in the exact
  // comparison at the end.
  gCurveKnots[1] = 0.3;
  const std::vector<double> knots(gCurveKnots.items, gCurveKnots.items + gCurveKnots.last + 1);
  // The middle of the span about control point 2, clear of the control segments.
  const Point on = Local(gCurvePolyline[(gCurveSections[1].polylineStart + gCurveSections[2].polylineStart) / 2]);
  const Point to{on.h - 15, on.v + 10};
  const std::int16_t result =
      Edit({slot_, -1, false, 7, false, 0},
           {Key(win32::VK_SHIFT, true), MoveTo(on), Check([] { EXPECT_EQ(gCurveEditPart, 10); }), ClickAt(on),
            MoveTo(to), ClickAt(to), Key(win32::VK_SHIFT, false), ClickAt(Point{on.h, on.v + 150}, 2)});
  EXPECT_EQ(result, 1);
  // One world offset, taken between the two clicked pixels, must apply to all five points.
  const ModelPoint d{WorldAt(to).x - WorldAt(on).x, WorldAt(to).y - WorldAt(on).y, 0};
  for (std::size_t i = 0; i < kZigzag.size(); ++i) {
    EXPECT_NEAR(gCurveControlPoints[static_cast<std::int32_t>(i)].x, kZigzag[i].x + d.x, 1e-9) << i;
    EXPECT_NEAR(gCurveControlPoints[static_cast<std::int32_t>(i)].y, kZigzag[i].y + d.y, 1e-9) << i;
  }
  for (std::size_t i = 0; i < knots.size(); ++i) EXPECT_EQ(gCurveKnots[static_cast<std::int32_t>(i)], knots[i]) << i;
}

TEST_F(CurveEditor, OptionClickInsertsAndShiftClickDeletes) {
  // Insert a copy after control point 2.
  Load(kZigzag, false, 7);
  const Point at = Local(kZigzag[2]);
  const Point away{at.h, at.v + 150};
  // Both keys are released before the closing double click, so that it arrives unmodified. One
  // insertion takes last from 4 to 5, and index 3 holds the copy of point 2, x = 40.
  const std::int16_t inserted = Edit({slot_, -1, false, 7, false, 0},
                                     {Key(win32::VK_CONTROL, true), Key(win32::VK_SHIFT, true), MoveTo(at),
                                      Check([] { EXPECT_EQ(gCurveEditPart, 12); }), ClickAt(at),
                                      Key(win32::VK_SHIFT, false), Key(win32::VK_CONTROL, false), ClickAt(away, 2)});
  EXPECT_EQ(inserted, 1);
  ASSERT_EQ(gCurveControlPoints.last, 5);
  EXPECT_EQ(gCurveControlPoints[3].x, kZigzag[2].x);

  // Deleting: the second-to-last point of an open Cubic whose last is its filler takes both.
  const std::vector<ModelPoint> five = {{0, 0, 0}, {20, 30, 0}, {40, 0, 0}, {60, 30, 0}, {80, 0, 0}};
  Load(five, false, 6);
  ASSERT_EQ(gCurveControlPoints.last, 5);
  // Index 4 is the last point given, but the filler at index 5 follows it; removing both takes
  // last from 5 to 3.
  const Point last = Local(five[4]);
  const std::int16_t deleted =
      Edit({slot_, -1, false, 6, false, 0},
           {Key(win32::VK_SHIFT, true), MoveTo(last), Check([] { EXPECT_EQ(gCurveEditPart, 8); }), ClickAt(last),
            Key(win32::VK_SHIFT, false), ClickAt(Point{last.h, last.v + 150}, 2)});
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(gCurveControlPoints.last, 3) << "the point and its filler";

  // Below step + 2 points a delete is refused with a beep.
  const std::vector<ModelPoint> three = {{0, 0, 0}, {40, 30, 0}, {80, 0, 0}};
  Load(three, false, 7);
  const int beeps = host::headless::BeepCount();
  const Point middle = Local(three[1]);
  Edit({slot_, -1, false, 7, false, 0},
       {Key(win32::VK_SHIFT, true), MoveTo(middle), ClickAt(middle), Key(win32::VK_SHIFT, false),
        ClickAt(Point{middle.h, middle.v + 150}, 2)});
  EXPECT_EQ(gCurveControlPoints.last, 2);
  // Exactly one more beep: the refusal sounds, and the double click that ends the edit adds none.
  EXPECT_EQ(host::headless::BeepCount(), beeps + 1);
}

TEST_F(CurveEditor, EscapeCancelsWithABeepAndLeavesTheScreenAsItWas) {
  Load(kZigzag, false, 7);
  // Finishes pending drawing first, so that it cannot count as a difference left by the editor.
  Pump();
  const std::vector<std::uint32_t> before = Screen();
  const int beeps = host::headless::BeepCount();
  const Point at = Local(kZigzag[1]);
  // Halfway between (20, 30) and (40, 0).
  const Point knot = Local({30, 15, 0});  // the junction on segment 1 to 2
  std::vector<std::uint32_t> during;
  const std::int16_t result = Edit(
      {slot_, -1, false, 7, false, 0},
      {MoveTo(at), ClickAt(at), MoveTo(Point{at.h + 13, at.v - 9}), MoveTo(Point{at.h + 31, at.v + 4}),
       ClickAt(Point{at.h + 31, at.v + 4}), MoveTo(knot), ClickAt(knot), MoveTo(Point{knot.h + 12, knot.v + 16}),
       ClickAt(Point{knot.h + 12, knot.v + 16}), Check([&] { during = Screen(); }),
       [] { host::headless::PressKey(win32::VK_ESCAPE); }});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(host::headless::BeepCount(), beeps + 1);
  // Guards the comparison below, which would also hold if no feedback had been drawn within the
  // sampled area.
  EXPECT_NE(during, before) << "the feedback was shown";
  const std::vector<std::uint32_t> after = Screen();
  std::size_t differing = 0;
  for (std::size_t i = 0; i < before.size(); ++i) differing += before[i] != after[i];
  EXPECT_EQ(differing, 0u);
}

TEST_F(CurveEditor, OpenEndsAreNeverTurnedAboutAKnot) {
  Load(kZigzag, false, 7);
  const Point end = Local(kZigzag[0]);
  const Point to{end.h + 10, end.v - 25};
  // Dragging the first point with Control and Alt held must leave its neighbour and knot 0 alone;
  // the curve is then evaluated afresh to check where it starts.
  Edit({slot_, -1, false, 7, false, 0},
       {Key(win32::VK_CONTROL, true), Key(win32::VK_MENU, true), MoveTo(end),
        Check([] { EXPECT_EQ(gCurveEditPart, 4); }), ClickAt(end), MoveTo(to), ClickAt(to),
        Key(win32::VK_MENU, false), Key(win32::VK_CONTROL, false), ClickAt(Point{end.h + 300, end.v + 150}, 2)});
  // Point 1 stays where it was, and the curve still starts on the first point.
  EXPECT_EQ(gCurveControlPoints[1].x, kZigzag[1].x);
  EXPECT_EQ(gCurveControlPoints[1].y, kZigzag[1].y);
  EXPECT_EQ(gCurveKnots[0], 0);
  ASSERT_EQ(EvaluateQuickCurve(slot_, false, 2, 7), 1);
  EXPECT_EQ(gCurvePolyline[0].x, gCurveControlPoints[0].x);
  EXPECT_EQ(gCurvePolyline[0].y, gCurveControlPoints[0].y);
}

TEST_F(CurveEditor, CommandClickingAPointThatCarriesItsKnotAsksForThePointType) {
  Load(kZigzag, false, 7);
  gCurveKnots[1] = 0;  // the junction of segment 1 on point 1
  const Point at = Local(kZigzag[1]);
  SetDialogScript(true);
  // Cleared so that the exact comparison below proves this edit opened one dialog and no other.
  RecordedDialogs().clear();
  Edit({slot_, -1, false, 7, false, 0},
       {Key(win32::VK_CONTROL, true), MoveTo(at), Check([] {
          EXPECT_EQ(gCurveEditPart, 15);
          EXPECT_EQ(host::headless::ShownCursor(), GetCursor(3014));
        }),
        ClickAt(at), Key(win32::VK_CONTROL, false), ClickAt(Point{at.h + 300, at.v + 200}, 2)});
  SetDialogScript(false);
  EXPECT_EQ(RecordedDialogs(), std::vector<std::int16_t>{5057});
  EXPECT_EQ(gPointTypeChoice, 1) << "Flat->Curve: the knot on its first point only";
  EXPECT_EQ(gCurveKnots[1], 0) << "the dialog refused, the type stays";
}

}  // namespace
}  // namespace apptest
