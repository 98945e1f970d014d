// The controlled-mesh tools in the started program, their options set in Controlled Mesh
// Options and its Smoothing dialog, the lines picked and the tools used by posted clicks on
// a plan view whose mapping the test reads: Edit C-Mesh keeps in the mesh the parameters it
// built it with, part by part as each adjusts to new ones, and the net edit of a new mesh
// takes the mesh's own points as its handles when the controls are hidden, and snaps a
// dragged control point to its neighbour within the window's snap tolerance.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "model/cmesh.h"
#include "model/groups.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/picklist.h"
#include "model/projection.h"
#include "model/readout.h"
#include "model/snapsettings.h"
#include "model/toolsettings.h"
#include "model/topology.h"
#include "shell/tooldispatch.h"
#include "tests/app/shell_fixture.h"
#include "tests/model/reported_errors.h"
#include "tests/ui/dialog_script.h"
#include "views/objectdraw.h"
#include "views/projectpoints.h"

namespace apptest {
namespace {

constexpr int kMeshOptionsItem = 5;

class CMeshRoads : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    keptStatus_ = gOperandStatusOption;
    ResetCurveMeshSettings();
    RecordedErrors().clear();
    WindowRecord& w = W();
    w.gridSnap = w.objectSnap = w.directionSnap = 0;
    ShowPlanView(w, -10, 110, 60);
    Pump();
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    gActiveToolId = kPickToolId;
    gOperandStatusOption = keptStatus_;
    ResetCurveMeshSettings();
    ShellWindowTest::TearDown();
  }
  std::uint8_t keptStatus_ = 0;
  ObjectRecord& Object(std::int32_t i) const { return W().project.objects[i]; }
  // An open zigzag of five points from (20, y) to (80, y), rising by 10 at every other
  // point, at height z.
  std::int32_t Zigzag(double y, double z) {
    EXPECT_EQ(GrowObjectArray(slot_, 1), 0);
    const std::int32_t index = ++*W().project.lastObject;
    EXPECT_EQ(ReserveNewObjectArrays(slot_, index, 1, 1, 5, 5), 0);
    ObjectRecord& o = Object(index);
    std::vector<std::int32_t> ids;
    for (int i = 0; i < 5; ++i) {
      const ModelPoint p{20 + 15.0 * i, y + (i % 2 ? 10.0 : 0.0), z};
      ids.push_back(AddObjectPoint(&o, &p));
    }
    EXPECT_EQ(AddFace(&o, 5, ids.data()), 1);
    o.segments[0].previous = -1;
    o.segments[o.lastSegment].next = -1;
    AddNewObjectToGroupTree(slot_);
    DrawNewObjectInViews(slot_, index);
    Pump();
    return index;
  }
  void Reproject() {
    for (std::int32_t i = 0; i <= *W().project.lastObject; ++i)
      if (ObjectSlotInUse(&Object(i))) UpdateObjectProjection(slot_, i);
  }
  Point Screen(ModelPoint p) {
    Reproject();
    return ScreenPointOf(slot_, p);
  }
  void ClickAt(ModelPoint p) {
    const Point at = Screen(p);
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(at.h, at.v);
    host::headless::Click(at.h, at.v);
    Pump();
  }
  // The lines picked one by one with the pick tool, each at its first peak (which a mesh
  // smoothed from it does not reach).
  void PickLines(const std::vector<std::int32_t>& lines) {
    ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
    for (std::int32_t l : lines) ClickAt(Object(l).points[1]);
    ASSERT_EQ(W().pickList->last + 1, static_cast<std::int16_t>(lines.size()));
  }
  // Options > Modeling Options > Controlled Mesh...: the steps (some for its Smoothing...
  // dialog), then OK.
  void MeshOptions(const std::function<void(dialogtest::Script&)>& fill) {
    dialogtest::Script script;
    fill(script);
    script.Add(5049, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
    script.Install();
    ASSERT_TRUE(QueueMenuChoice("Options", {17, kMeshOptionsItem}));
    Pump();
    host::headless::SetIdleHandler(nullptr);
    EXPECT_TRUE(script.Done()) << ::testing::PrintToString(script.failures);
  }
  // C-Mesh Options: Edit, Hide Controls, and the depth at the control lines, so that the
  // mesh rows are the control rows.
  void HideControlsWithRowsAtTheControlLines() {
    MeshOptions([](dialogtest::Script& s) {
      Click(s, 5049, 4);  // Edit
      Check(s, 5049, 6, true);  // Hide Controls
      Click(s, 5049, 12);
      s.Fill(5049, 16, "6");
      Click(s, 5049, 19);
    });
  }
  static void Check(dialogtest::Script& s, std::int32_t dialog, int item, bool on) {
    s.Add(dialog, [item, on](win32::HWND d) {
      if (dialogtest::ItemChecked(d, item) != on) dialogtest::ClickItem(d, item);
    });
  }
  static void Click(dialogtest::Script& s, std::int32_t dialog, int item) {
    s.Add(dialog, [item](win32::HWND d) { dialogtest::ClickItem(d, item); });
  }
  std::vector<ModelPoint> Points(std::int32_t i) const {
    const ObjectRecord& o = Object(i);
    return std::vector<ModelPoint>(o.points, o.points + o.lastPoint + 1);
  }
  static bool Same(const std::vector<ModelPoint>& a, const std::vector<ModelPoint>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (std::fabs(a[i].x - b[i].x) > 1e-9 || std::fabs(a[i].y - b[i].y) > 1e-9 || std::fabs(a[i].z - b[i].z) > 1e-9)
        return false;
    return true;
  }
  // The Create C-Mesh tool from the palette on picked lines, clicked on nothing; the steps
  // are given while it waits (the net edit). The new mesh, or -1.
  std::int32_t CreateMesh(const std::vector<std::int32_t>& lines, std::vector<std::function<void()>> steps = {}) {
    PickLines(lines);
    const std::int32_t before = *W().project.lastObject;
    EXPECT_TRUE(ChooseToolFromPalette(348));
    RunStepsWhileToolWaits(std::move(steps), [&] { ClickAt({85, 0, 0}); });
    return *W().project.lastObject > before ? *W().project.lastObject : -1;
  }
  static std::vector<int> Errors() {
    std::vector<int> ids;
    for (const ErrorReport& e : RecordedErrors()) ids.push_back(e.list * 1000 + e.index);
    return ids;
  }
  // Steps of a drag from one screen point to another, in four moves, and its release.
  static std::vector<std::function<void()>> DragSteps(Point from, Point to) {
    std::vector<std::function<void()>> steps = {
        [] { host::headless::AdvanceClock(2000); },
        [from] { host::headless::MoveMouse(from.h, from.v); },
        [] { host::headless::PressButton(); },
    };
    for (int k = 1; k <= 4; ++k)
      steps.push_back([from, to, k] {
        host::headless::MoveMouse(from.h + (to.h - from.h) * k / 4, from.v + (to.v - from.v) * k / 4);
      });
    steps.push_back([] { host::headless::ReleaseButton(); });
    return steps;
  }
  // A double click on a screen point, the clock moved on first.
  static std::vector<std::function<void()>> DoubleClickSteps(Point at) {
    return {[at] {
              host::headless::AdvanceClock(2000);
              host::headless::MoveMouse(at.h, at.v);
            },
            [at] {
              host::headless::Click(at.h, at.v);
              host::headless::Click(at.h, at.v);
            }};
  }
};

// Edit C-Mesh rebuilds a mesh as its options say and keeps in the mesh what it built it
// with: with only the depth smoothing adjusting to new parameters, the new depth degree is
// built and kept; with the mesh adjusting and the depth not, the depth degree the mesh
// stored is built and stays, whatever the options hold. A new mesh made from the same
// lines with the same settings is the rebuilt one.
TEST_F(CMeshRoads, EditCMeshKeepsTheSmoothingItBuiltTheMeshWith) {
  // The lines are kept as they are, to make a second mesh from.
  {
    dialogtest::Script script;
    Click(script, 5051, 8);
    Click(script, 5051, ok);
    script.Install();
    ASSERT_TRUE(QueueMenuChoice("Options", {17, 1}));
    Pump();
    host::headless::SetIdleHandler(nullptr);
    ASSERT_TRUE(script.Done()) << ::testing::PrintToString(script.failures);
  }
  // Construct Directly, 6 length and 4 depth segments, B-splines of degree 2 both ways.
  MeshOptions([](dialogtest::Script& s) {
    Click(s, 5049, 5);
    Click(s, 5049, 12);
    s.Fill(5049, 16, "6");
    Click(s, 5049, 18);
    s.Fill(5049, 22, "4");
    Click(s, 5049, 24);
    Click(s, 5054, 17);
    Click(s, 5054, 28);
    Check(s, 5054, 38, true);
    Check(s, 5054, 39, true);
    s.Fill(5054, 43, "2");
    s.Fill(5054, 46, "2");
    Click(s, 5054, ok);
  });
  const std::vector<std::int32_t> lines = {Zigzag(-30, 0), Zigzag(-10, 10), Zigzag(10, 0), Zigzag(30, 10)};
  const std::int32_t mesh = CreateMesh(lines);
  ASSERT_GE(mesh, 0) << ::testing::PrintToString(Errors());
  ASSERT_NE(Object(mesh).controlParameters, nullptr);
  ASSERT_EQ(Object(mesh).controlParameters->curveOption3, 2);
  const std::vector<ModelPoint> made = Points(mesh);
  ClearPickList(slot_, W().pickList, 1);

  // Only the depth adjusts: degree 3 is built and kept.
  MeshOptions([](dialogtest::Script& s) {
    Check(s, 5049, 10, false);
    Click(s, 5049, 24);
    Check(s, 5054, 39, true);
    s.Fill(5054, 46, "3");
    Click(s, 5054, ok);
  });
  ASSERT_TRUE(ChooseToolFromPalette(351));
  ClickAt({20, 0, 5});  // the mesh's left edge, which no line crosses
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  EXPECT_EQ(Object(mesh).controlParameters->curveOption3, 3) << "the depth degree it was built with";
  const std::vector<ModelPoint> rebuilt = Points(mesh);
  EXPECT_FALSE(Same(rebuilt, made)) << "built with the new degree";

  // The mesh adjusts, the depth does not: the stored degree 3 is built and stays.
  MeshOptions([](dialogtest::Script& s) {
    Check(s, 5049, 10, true);
    Click(s, 5049, 24);
    Check(s, 5054, 39, false);
    s.Fill(5054, 46, "2");
    Click(s, 5054, ok);
  });
  ASSERT_TRUE(ChooseToolFromPalette(351));
  ClickAt({20, 0, 5});
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  EXPECT_EQ(Object(mesh).controlParameters->curveOption3, 3) << "what the mesh stored";
  EXPECT_TRUE(Same(Points(mesh), rebuilt)) << "built with the stored degree";

  // A new mesh with the degree 3 the rebuilt one keeps.
  MeshOptions([](dialogtest::Script& s) {
    Click(s, 5049, 24);
    Check(s, 5054, 39, true);
    s.Fill(5054, 46, "3");
    Click(s, 5054, ok);
  });
  const std::int32_t fresh = CreateMesh(lines);
  ASSERT_GT(fresh, mesh);
  EXPECT_TRUE(Same(Points(fresh), rebuilt));
}

// With Hide Controls the net is neither drawn nor a handle: a drag from a control point
// that lies on no point or row of the mesh moves nothing; a click on a point of the mesh
// edits the nearest control row as a curve, which a double click ends; another ends the
// net edit.
TEST_F(CMeshRoads, HiddenControlsLeaveTheMeshItsOwnPointsAsHandles) {
  HideControlsWithRowsAtTheControlLines();
  const std::int32_t a = Zigzag(-30, 0), b = Zigzag(20, 0);
  const std::vector<ModelPoint> first(Object(a).points, Object(a).points + 5);
  const Point peak = Screen({35, -20, 0});      // control point 1 of row 0, off the smoothed row
  const Point meshPoint = Screen({20, -30, 0});  // the mesh's first point
  const Point nothing = Screen({85, 0, 0});
  std::uint8_t curveEdit = 0;
  std::vector<std::function<void()>> steps = DragSteps(peak, Point{static_cast<std::int16_t>(peak.h + 40), peak.v});
  steps.push_back([meshPoint] {
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(meshPoint.h, meshPoint.v);
    host::headless::Click(meshPoint.h, meshPoint.v);
  });
  steps.push_back([&] { curveEdit = gCurveEditActive; });
  for (const auto& s : DoubleClickSteps(nothing)) steps.push_back(s);  // ends the curve edit
  for (const auto& s : DoubleClickSteps(nothing)) steps.push_back(s);  // ends the net edit
  const std::int32_t mesh = CreateMesh({a, b}, steps);
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  ASSERT_GE(mesh, 0);
  const ObjectRecord& o = Object(mesh);
  ASSERT_NE(o.controls, nullptr);
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(o.controls[0].controlPoints[c].x, first[c].x) << c << ": the hidden net is not dragged";
    EXPECT_EQ(o.controls[0].controlPoints[c].y, first[c].y) << c;
  }
  EXPECT_EQ(curveEdit, 1) << "the row nearest the mesh point edited as a curve";
}

// With Hide Controls, a click on a point of a new mesh edits the nearest control row as a
// curve (a quick kind), whose marks are hidden as the mesh's are; the row's edit ended by
// a double click and then the net's, the window shows what a fresh drawing of the model
// gives: no mark of the row's edit is left on it.
TEST_F(CMeshRoads, ARowEditedFromTheNetLeavesNoMarksInTheWindow) {
  HideControlsWithRowsAtTheControlLines();
  CtrlKey('W');
  const std::int32_t a = Zigzag(-30, 0), b = Zigzag(20, 0);
  const Point meshPoint = Screen({20, -30, 0});
  const Point nothing = Screen({85, 0, 0});
  std::uint8_t curveEdit = 0;
  std::vector<std::function<void()>> steps = {[meshPoint] {
                                                host::headless::AdvanceClock(2000);
                                                host::headless::MoveMouse(meshPoint.h, meshPoint.v);
                                                host::headless::Click(meshPoint.h, meshPoint.v);
                                              },
                                              [&] { curveEdit = gCurveEditActive; }};
  for (const auto& s : DoubleClickSteps(nothing)) steps.push_back(s);  // ends the row's edit
  for (const auto& s : DoubleClickSteps(nothing)) steps.push_back(s);  // ends the net's
  const std::int32_t mesh = CreateMesh({a, b}, steps);
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  ASSERT_GE(mesh, 0);
  ASSERT_EQ(curveEdit, 1) << "the row was edited as a curve";
  EXPECT_EQ(DifferingFromAFreshDrawing(), 0u) << "pixels the row's edit left in the window's picture";
}

// Snap: a control point dragged to within the window's object snap tolerance (in pixels)
// of the same point of the row before lands exactly on it; the window's object snap mode
// is not that tolerance.
TEST_F(CMeshRoads, ADraggedControlPointSnapsWithinTheWindowsSnapTolerance) {
  MeshOptions([](dialogtest::Script& s) {
    Click(s, 5049, 4);
    Check(s, 5049, 6, false);
    Check(s, 5049, 7, true);  // Snap
    Click(s, 5049, 12);
    s.Fill(5049, 16, "6");
  });
  const std::int16_t tolerance = ObjectSnapTolerance(W());
  ASSERT_GT(tolerance, 7) << "wider than the five pixels of a handle";
  const std::int32_t a = Zigzag(-30, 0), b = Zigzag(20, 0);
  const Point from = Screen({35, 30, 0});       // control point 1 of row 1
  const Point neighbour = Screen({35, -20, 0});  // the same point of row 0
  const Point to{static_cast<std::int16_t>(neighbour.h + tolerance - 2), neighbour.v};
  std::vector<std::function<void()>> steps = DragSteps(from, to);
  for (const auto& s : DoubleClickSteps(Screen({85, 0, 0}))) steps.push_back(s);
  const std::int32_t mesh = CreateMesh({a, b}, steps);
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  ASSERT_GE(mesh, 0);
  const ObjectRecord& o = Object(mesh);
  ASSERT_NE(o.controls, nullptr);
  EXPECT_EQ(o.controls[1].controlPoints[1].x, o.controls[0].controlPoints[1].x) << "on its neighbour exactly";
  EXPECT_EQ(o.controls[1].controlPoints[1].y, o.controls[0].controlPoints[1].y);
}

}  // namespace
}  // namespace apptest
