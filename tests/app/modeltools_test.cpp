// The controlled-curve and controlled-mesh tools in the started program, on a plan view
// whose mapping the test reads: lines picked by posted clicks are smoothed directly or
// through the control-point edit (a posted drag), and two picked lines become a
// controlled mesh that undo takes away again. The transformation and mirror tools move,
// copy and reflect a box by posted clicks, and the result survives saving.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <functional>
#include <type_traits>
#include <vector>

#include "base/errors.h"
#include "base/units.h"
#include "platform/win32/memory.h"
#include "shell/opendocument.h"
#include "shell/opendocument.h"
#include "files/projectfile.h"
#include "files/projectfile.h"
#include "files/windowsetup.h"
#include "files/windowsetup.h"
#include "input/picking.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "materials/attributes.h"
#include "model/attributes.h"
#include "model/cmesh.h"
#include "model/groups.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "model/projection.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "platform/host/headless.h"
#include "platform/win32/paths.h"
#include "platform/win32/paths.h"
#include "shell/toolprompts.h"
#include "ui/prompts.h"
#include "shell/tooldispatch.h"
#include "input/toolinput.h"
#include "tests/app/shell_fixture.h"
#include "tests/model/reported_errors.h"
#include "toolbox/files.h"
#include "toolbox/files.h"
#include "tools/edit/ccurve.h"
#include "tools/edit/cmeshcreate.h"
#include "tools/edit/edittools.h"
#include "tools/edit/lineedit.h"
#include "tools/edit/transformtool.h"
#include "tools/generate/meshmove.h"
#include "tools/generate/profiles.h"
#include "tools/generate/shapegeneration.h"
#include "tools/options/deformoptions.h"
#include "tools/options/editoptions.h"
#include "tools/options/inputdialogs.h"
#include "tools/options/modelingdialogs.h"
#include "tools/options/sectiondialogs.h"
#include "tools/options/toolstate.h"
#include "tools/options/viewdialogs.h"
#include "platform/win32/memory.h"
#include "ui/dialogkit.h"
#include "ui/toolprompts.h"
#include "views/objectdraw.h"
#include "views/redraw.h"
#include "views/viewstate.h"
#include <cstring>

#include "shell/opendocument.h"
#include "files/projectfile.h"
#include "files/windowsetup.h"
#include "input/picking.h"
#include "model/planes.h"
#include "platform/win32/paths.h"
#include "solids/sweepcopies.h"
#include "tests/ui/dialog_script.h"
#include "toolbox/files.h"
#include "tools/generate/sweeppanes.h"
#include "tools/options/generationdialogs.h"
#include "tools/options/modelingdialogs.h"
#include "tools/options/optiondialogs.h"
#include "tools/options/sphereoptions.h"
#include "views/projectpoints.h"
#include "tests/ui/held_still.h"

namespace apptest {
namespace {

class ModelCurveTools : public ShellWindowTest {
 protected:
  // The project saved under the name (a length byte first) in the folder and read into a
  // fresh hidden slot: the slot, or -1.
  std::int16_t SaveAndReadBack(const TempFolder& files, const char* name) {
    std::int16_t folder = -1;
    if (GetWorkingDirNumber(win32::WindowsPath(files.path()).c_str(), &folder) != noErr) return -1;
    const auto* pascal = reinterpret_cast<const unsigned char*>(name);
    if (SaveProjectToFile(slot_, folder, pascal) != 0) return -1;
    const std::int16_t fresh = FindFreeWindowSlot();
    if (fresh < kFirstDocumentSlot || InitWindowRecord(fresh, kModelWindowKind) != 0) return -1;
    gWindowRecords[fresh].slotState = kSlotHidden;
    if (gHighestWindowSlot < fresh) gHighestWindowSlot = fresh;
    WindowTitleRecord* title = TitleRecordOf(gWindowRecords[fresh]);
    title->folder = folder;
    std::memcpy(title->name, pascal, static_cast<std::size_t>(pascal[0]) + 1);
    EXPECT_EQ(ReadProjectFile(fresh, title, 2, 0), 1);
    return fresh;
  }
  void SetUp() override {
    ShellWindowTest::SetUp();
    ResetCurveMeshSettings();
    RecordedErrors().clear();
    WindowRecord& w = W();
    w.gridSnap = w.objectSnap = w.directionSnap = 0;
    ShowPlanView(w, -10, 110, 60);
    Pump();
  }
  void TearDown() override {
    gActiveToolId = 190;
    host::headless::SetIdleHandler(nullptr);
    FreeCurveWorkArea();
    ResetCurveMeshSettings();
    ShellWindowTest::TearDown();
  }

  std::int32_t CurveToolLine(const std::vector<ModelPoint>& points) {
    EXPECT_EQ(GrowObjectArray(slot_, 1), 0);
    const std::int32_t index = ++*W().project.lastObject;
    const auto n = static_cast<std::int32_t>(points.size());
    EXPECT_EQ(ReserveNewObjectArrays(slot_, index, 1, 1, n, n), 0);
    ObjectRecord& o = W().project.objects[index];
    std::vector<std::int32_t> ids;
    for (const ModelPoint& p : points) ids.push_back(AddObjectPoint(&o, &p));
    EXPECT_EQ(AddFace(&o, n, ids.data()), 1);
    o.segments[0].previous = -1;
    o.segments[o.lastSegment].next = -1;
    EXPECT_EQ(GrowGroupNodes(slot_, 1), 0);
    AddNewObjectToGroupTree(slot_);
    DrawNewObjectInViews(slot_, index);
    Pump();
    return index;
  }
  Point CurveToolGlobal(Point local) const {
    SetPort(W().window);
    LocalToGlobal(&local);
    return Point{local.h + gGlobalOrigin.x, local.v + gGlobalOrigin.y};
  }
  // Steps run one by one while a tool waits for input.
  void RunCurveToolSteps(std::vector<std::function<void()>> steps, const std::function<void()>& tool) {
    RunStepsWhileToolWaits(std::move(steps), tool);
  }
  std::function<void()> CurveToolMove(Point local) const {
    return [this, local] {
      const Point g = CurveToolGlobal(local);
      host::headless::MoveMouse(g.h, g.v);
    };
  }
  std::function<void()> CurveToolClick(Point local, int count = 1) const {
    return [this, local, count] {
      host::headless::AdvanceClock(2000);
      const Point g = CurveToolGlobal(local);
      for (int i = 0; i < count; ++i) host::headless::Click(g.h, g.v);
    };
  }
  // A posted click on the pixel with the active tool, the loop run until idle.
  void ClickWithTool(std::int16_t tool, Point local) {
    for (std::int32_t i = 0; i <= *W().project.lastObject; ++i)
      if (ObjectSlotInUse(&W().project.objects[i])) UpdateObjectProjection(slot_, i);
    gActiveToolId = tool;
    const Point g = CurveToolGlobal(local);
    host::headless::AdvanceClock(2000);
    host::headless::Click(g.h, g.v);
    Pump();
  }
  static std::vector<int> CurveToolErrors() {
    std::vector<int> ids;
    for (const ErrorReport& e : RecordedErrors()) ids.push_back(e.list * 1000 + e.index);
    return ids;
  }
  // A pixel on the line's first segment.
  Point OnLine(const std::vector<ModelPoint>& p) const {
    return Local({(p[0].x + p[1].x) / 2, (p[0].y + p[1].y) / 2, 0});
  }
};

const std::vector<ModelPoint> kToolZigzag = {{0, 0, 0}, {20, 30, 0}, {40, 0, 0}, {60, 30, 0}, {80, 0, 0}};

TEST_F(ModelCurveTools, ClickedLineBecomesABSplineOfFortyPoints) {
  const std::int32_t line = CurveToolLine(kToolZigzag);
  gCurveInterface = 1;
  gCurveType[2] = 2;
  gCurveDegree[2] = 3;
  ClickWithTool(343, OnLine(kToolZigzag));
  EXPECT_TRUE(CurveToolErrors().empty()) << ::testing::PrintToString(CurveToolErrors());
  const ObjectRecord& o = W().project.objects[line];
  ASSERT_NE(o.controls, nullptr);
  EXPECT_EQ(o.controls[0].curveType, 2);
  EXPECT_EQ(o.controls[0].lastControlPoint, 4);
  EXPECT_EQ(o.lastPoint, 39);
  EXPECT_EQ(W().pickList->last, -1);
}

// A stored curve whose type is damaged (as read from a broken file) is refused with N.4
// and leaves no undo step behind.
TEST_F(ModelCurveTools, ADamagedStoredCurveTypeLeavesNoUndoStep) {
  const std::int32_t line = CurveToolLine(kToolZigzag);
  gCurveInterface = 1;
  gCurveType[2] = 2;
  gCurveDegree[2] = 3;
  ClickWithTool(343, OnLine(kToolZigzag));
  ASSERT_NE(W().project.objects[line].controls, nullptr);
  W().project.objects[line].controls[0].curveType = 42;
  gCurveAdjustToNewParameters[2] = 0;
  RecordedErrors().clear();
  const std::int32_t newest = *W().journalNewest;
  ASSERT_EQ(AddToPickList(slot_, W().pickList, 0, 0, 0, 0, kPickObject, line, -1, nullptr), 1);
  ClickWithTool(343, OnLine(kToolZigzag));
  EXPECT_EQ(CurveToolErrors(), std::vector<int>{140004});
  EXPECT_EQ(*W().journalNewest, newest) << "no step for a curve that was not built";
  EXPECT_EQ(W().project.objects[line].lastPoint, 39);
}

TEST_F(ModelCurveTools, DraggedControlPointIsStoredWithNewSamples) {
  const std::int32_t line = CurveToolLine(kToolZigzag);
  gCurveInterface = 0;
  gCurveType[2] = 2;
  gCurveDegree[2] = 3;
  const Point pick = OnLine(kToolZigzag);
  const Point at = Local(kToolZigzag[2]);
  const Point to{at.h, at.v - 30};
  const Point away{at.h, at.v + 150};
  // Pressed, carried and let go; the mouse then moves away without it.
  RunCurveToolSteps({CurveToolMove(at), [] { host::headless::PressButton(); }, CurveToolMove(to),
                     [] { host::headless::ReleaseButton(); }, CurveToolMove(away), CurveToolClick(away, 2)},
                    [&] { ClickWithTool(343, pick); });
  const ObjectRecord& o = W().project.objects[line];
  ASSERT_NE(o.controls, nullptr);
  EXPECT_EQ(o.lastFace, 0) << "shown again";
  EXPECT_GT(o.controls[0].controlPoints[2].y, 2.0) << "the dragged point moved up";
  EXPECT_EQ(o.lastPoint, 39);
  // The samples are the stored control points' curve: smoothed again directly, they stay.
  const ModelPoint middle = o.points[20];
  gCurveInterface = 1;
  gCurveAdjustToNewParameters[2] = 0;
  ASSERT_EQ(AddToPickList(slot_, W().pickList, 0, 0, 0, 0, kPickObject, line, -1, nullptr), 1);
  ASSERT_GE(BuildControlledCurve(slot_, line, 0, 2, false, 0, 12, 2, true, true, false), 0);
  EXPECT_NEAR(W().project.objects[line].points[20].y, middle.y, 1e-9);
  ClearPickList(slot_, W().pickList, 0);
}

TEST_F(ModelCurveTools, TwoPickedLinesMakeAControlledMeshThatUndoRemoves) {
  const std::vector<ModelPoint> second = {{0, 40, 10}, {20, 70, 10}, {40, 40, 10}, {60, 70, 10}, {80, 40, 10}};
  CurveToolLine(kToolZigzag);
  CurveToolLine(second);
  const std::int32_t before = *W().project.lastObject;
  gCMeshInterface = 1;
  gCMeshLengthMethod = 1;
  gCMeshLengthSegments = 8;
  gCMeshDepthMethod = 1;
  gCMeshDepthSegments = 3;
  std::int32_t mesh = -1;  // the project's new last object
  // The lines picked before the tool runs; the tool's click goes into the window.
  ASSERT_EQ(AddToPickList(slot_, W().pickList, 0, 0, 0, 0, kPickObject, before - 1, -1, nullptr), 1);
  ASSERT_EQ(AddToPickList(slot_, W().pickList, 0, 0, 0, 0, kPickObject, before, -1, nullptr), 1);
  DoCreateControlMeshTool(slot_, 0, 0, 0);
  Pump();
  EXPECT_TRUE(CurveToolErrors().empty()) << ::testing::PrintToString(CurveToolErrors());
  mesh = *W().project.lastObject;
  ASSERT_EQ(mesh, before + 1);
  const ObjectRecord& o = W().project.objects[mesh];
  EXPECT_EQ(o.lastControl, 1);
  EXPECT_EQ(o.lastPoint + 1, 9 * 4);  // 8 length segments, 3 depth segments
  EXPECT_EQ(o.lastFace + 1, 8 * 3);
  UndoLastStep(slot_, W().journal, W().journalEnd, W().journalNewest, 1);
  Pump();
  EXPECT_FALSE(ObjectSlotInUse(&W().project.objects[mesh])) << "the mesh is gone";
  EXPECT_GE(W().project.objects[before].lastFace, 0) << "the lines stay";
}

// The control net of a new mesh edited by a drag: the point pressed follows the mouse
// until the button comes up, the mesh is derived again then, and a double click ends the edit. The net is
// drawn in XOR and a drag redraws only what it moves: once the edit has erased the net,
// the window is as a fresh redraw of it.
TEST_F(ModelCurveTools, ADraggedNetPointMovesAndTheNetLeavesNoTrace) {
  const std::vector<ModelPoint> first = {{0, -30, 0}, {20, 0, 0}, {40, -30, 0}, {60, 0, 0}, {80, -30, 0}};
  const std::vector<ModelPoint> second = {{0, 5, 10}, {20, 30, 10}, {40, 5, 10}, {60, 30, 10}, {80, 5, 10}};
  const std::int32_t a = CurveToolLine(first);
  const std::int32_t b = CurveToolLine(second);
  gCMeshInterface = 0;  // Edit: the net edit follows the construction
  gCMeshLengthMethod = 1;
  gCMeshLengthSegments = 7;
  gCMeshDepthMethod = 1;
  gCMeshDepthSegments = 3;
  ASSERT_EQ(AddToPickList(slot_, W().pickList, 0, 0, 0, 0, kPickObject, a, -1, nullptr), 1);
  ASSERT_EQ(AddToPickList(slot_, W().pickList, 0, 0, 0, 0, kPickObject, b, -1, nullptr), 1);
  const Point from = CurveToolGlobal(Local(first[1]));
  const Point to = CurveToolGlobal(Local({25, -6, 0}));
  const Point end = CurveToolGlobal(Local({50, -10, 0}));  // on no handle, under no palette
  // A press on the point takes it, the mouse carries it, the release puts it down.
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
  steps.push_back([end] {
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(end.h, end.v);
  });
  steps.push_back([end] {
    host::headless::Click(end.h, end.v);
    host::headless::Click(end.h, end.v);
  });
  RunCurveToolSteps(steps, [&] { DoCreateControlMeshTool(slot_, 0, 0, 0); });
  EXPECT_TRUE(CurveToolErrors().empty()) << ::testing::PrintToString(CurveToolErrors());
  const std::int32_t mesh = *W().project.lastObject;
  ASSERT_EQ(mesh, b + 1);
  const ObjectRecord& o = W().project.objects[mesh];
  ASSERT_NE(o.controls, nullptr);
  const ModelPoint moved = o.controls[0].controlPoints[1];
  EXPECT_NEAR(moved.x, 25, 1);
  EXPECT_NEAR(moved.y, -6, 1);
  EXPECT_TRUE(o.controls[0].controlPoints[2].x == 40 && o.controls[1].controlPoints[1].x == 20) << "nothing else moved";
  Pump();

  // What the edit left against a redraw of the whole window.
  const win32::RECT& r = W().drawingRect;
  const Point topLeft = CurveToolGlobal(Point{static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top)});
  const int width = r.right - r.left, height = r.bottom - r.top;
  std::vector<std::uint32_t> left;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) left.push_back(host::headless::Pixel(topLeft.h + x, topLeft.v + y));
  SetPort(W().window);
  InvalidateViewRect(W().redrawBuffer, &W().drawingRect);
  Pump();
  int differing = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (host::headless::Pixel(topLeft.h + x, topLeft.v + y) != left[static_cast<std::size_t>(y * width + x)])
        ++differing;
  EXPECT_EQ(differing, 0);
}

class ModelTransformTools : public ModelCurveTools {
 protected:
  void SetUp() override {
    ModelCurveTools::SetUp();
    W().gridSnap = 1;
    for (double& s : W().snapModule) s = 1;
    gTransformCopyMode = 0;
    gReflectionMode = 0;
    gCurrentPickLevel = 4;
  }
  void TearDown() override {
    gTransformCopyMode = 0;
    gReflectionMode = 0;
    ModelCurveTools::TearDown();
  }
  // A closed box of side 10 from the corner, its faces paired.
  std::int32_t TransformBox(ModelPoint c) {
    EXPECT_EQ(GrowObjectArray(slot_, 1), 0);
    const std::int32_t index = ++*W().project.lastObject;
    EXPECT_EQ(ReserveNewObjectArrays(slot_, index, 6, 6, 24, 8), 0);
    ObjectRecord& o = W().project.objects[index];
    for (int i = 0; i < 8; ++i) {
      const ModelPoint p{c.x + 10 * (i & 1), c.y + 10 * ((i >> 1) & 1), c.z + 10 * ((i >> 2) & 1)};
      AddObjectPoint(&o, &p);
    }
    const std::int32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : faces) EXPECT_EQ(AddFace(&o, 4, f), 1);
    for (std::int32_t a = 0; a <= o.lastSegment; ++a)
      for (std::int32_t b = 0; b <= o.lastSegment; ++b)
        if (o.segments[a].startPoint == o.segments[o.segments[b].next].startPoint &&
            o.segments[b].startPoint == o.segments[o.segments[a].next].startPoint)
          o.segments[a].mate = b;
    EXPECT_EQ(GrowGroupNodes(slot_, 1), 0);
    AddNewObjectToGroupTree(slot_);
    DrawNewObjectInViews(slot_, index);
    Pump();
    return index;
  }
  std::vector<ModelPoint> PointsOf(std::int16_t slot, std::int32_t object) const {
    const ObjectRecord& o = gWindowRecords[slot].project.objects[object];
    return std::vector<ModelPoint>(o.points, o.points + o.lastPoint + 1);
  }
  std::int16_t UndoTransform() {
    const std::int16_t r = UndoLastStep(slot_, W().journal, W().journalEnd, W().journalNewest, 1);
    Pump();
    return r;
  }
  // The box picked with the pick tool by a posted click on its edge.
  void PickBox(std::int32_t box) {
    ClearPickList(slot_, W().pickList, 0);
    const ModelPoint& a = W().project.objects[box].points[0];
    ClickWithTool(kPickToolId, Local({a.x + 5, a.y, a.z}));
    ASSERT_EQ(W().pickList->last, 0);
    ASSERT_EQ(W().pickList->entries[0].object, box);
  }
};

bool TransformPointsEqual(const std::vector<ModelPoint>& a, const std::vector<ModelPoint>& b, double tolerance) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::fabs(a[i].x - b[i].x) > tolerance || std::fabs(a[i].y - b[i].y) > tolerance ||
        std::fabs(a[i].z - b[i].z) > tolerance)
      return false;
  return true;
}

// The Place tool: a click on the shape, a click on the path; the shape's first point goes
// to the path point under the click. An open L standing upright with a level leg is
// placed; with grid snap turned on from the keyboard the path point is the snapped one.
TEST_F(ModelTransformTools, PlaceSetsAnUprightOpenShapeAndTakesTheSnappedPathPoint) {
  const std::uint8_t savedAlignment = gPlaceAlignment;
  gPlaceAlignment = 2;  // the first point of the shape
  CurveToolLine({{0, 0, 0}, {50, 0, 0}, {100, 0, 0}});
  ASSERT_EQ(W().gridSnap, 1);
  for (double& m : W().snapModule) m = 5;
  const std::int32_t square = CurveToolLine({{60, 20, 0}, {60, 30, 0}, {70, 30, 0}, {70, 20, 0}});
  RunCurveToolSteps({CurveToolClick(Local({63.4, 0, 0}))}, [&] { ClickWithTool(336, Local({60, 25, 0})); });
  EXPECT_TRUE(CurveToolErrors().empty()) << ::testing::PrintToString(CurveToolErrors());
  EXPECT_NEAR(W().project.objects[square].points[0].x, 65, 1e-9);
  EXPECT_NEAR(W().project.objects[square].points[0].y, 0, 1e-9);

  // Grid snap off as a user turns it off, with Option-G.
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::KeyDown(win32::VK_SHIFT);
  host::headless::PressKey('G');
  host::headless::KeyUp(win32::VK_SHIFT);
  host::headless::KeyUp(win32::VK_CONTROL);
  Pump();
  ASSERT_EQ(W().gridSnap, 0);
  const std::int32_t profile = CurveToolLine({{60, 20, 30}, {60, 20, 0}, {80, 20, 0}});
  RunCurveToolSteps({CurveToolClick(Local({23.3, 0, 0}))}, [&] { ClickWithTool(336, Local({70, 20, 0})); });
  EXPECT_TRUE(CurveToolErrors().empty()) << ::testing::PrintToString(CurveToolErrors());
  const ModelPoint placed = W().project.objects[profile].points[0];
  EXPECT_NEAR(placed.x, 23.3, 0.5);
  EXPECT_NEAR(placed.y, 0, 1e-9);
  EXPECT_NEAR(placed.z, 0, 1e-9);
  EXPECT_NEAR(std::fabs(W().project.objects[profile].points[1].z), 30, 1e-9) << "it stands across the path";
  gPlaceAlignment = savedAlignment;
}

TEST_F(ModelTransformTools, PostedClicksMoveRotateCopyAndMirrorAndTheResultIsSaved) {
  const std::int32_t box = TransformBox({10, 10, 0});
  const std::vector<ModelPoint> original = PointsOf(slot_, box);

  // Move: the tool's click is the from point, a second click the to point.
  PickBox(box);
  SCOPED_TRACE("move");
  const std::int32_t journal = *W().journalNewest;
  RunCurveToolSteps({CurveToolClick(Local({40, 30, 0}))}, [&] { ClickWithTool(290, Local({10, 10, 0})); });
  std::vector<ModelPoint> moved = original;
  for (ModelPoint& p : moved) p = {p.x + 30, p.y + 20, p.z};
  EXPECT_TRUE(TransformPointsEqual(PointsOf(slot_, box), moved, 0)) << "exactly the displacement";
  EXPECT_EQ(W().pickList->last, 0) << "the selection made before stays";
  ASSERT_EQ(UndoTransform(), 1) << "one step";
  EXPECT_TRUE(TransformPointsEqual(PointsOf(slot_, box), original, 0));
  EXPECT_EQ(*W().journalNewest, journal);

  // Rotate Copy: centre, reference and end clicks, then a double click ends it. The
  // end click waits to be told from a double click: time passes before the next.
  PickBox(box);
  gTransformCopyMode = 1;
  SCOPED_TRACE("rotate");
  const std::int32_t last = *W().project.lastObject;
  RunCurveToolSteps({CurveToolClick(Local({20, 10, 0})), CurveToolClick(Local({10, 20, 0})),
                     [] { host::headless::AdvanceClock(2000); }, CurveToolClick(Local({60, 20, 0}), 2)},
                    [&] { ClickWithTool(291, Local({10, 10, 0})); });
  ASSERT_EQ(*W().project.lastObject, last + 1) << "one copy";
  const std::int32_t copy = last + 1;
  double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
  for (const ModelPoint& p : PointsOf(slot_, copy)) {
    lo[0] = std::min(lo[0], p.x), lo[1] = std::min(lo[1], p.y);
    hi[0] = std::max(hi[0], p.x), hi[1] = std::max(hi[1], p.y);
  }
  // A quarter turn about (10, 10), one way or the other.
  const bool left = std::fabs(lo[0]) < 1e-9 && std::fabs(hi[0] - 10) < 1e-9 && std::fabs(lo[1] - 10) < 1e-9;
  const bool right = std::fabs(lo[0] - 10) < 1e-9 && std::fabs(hi[1] - 10) < 1e-9 && std::fabs(lo[1]) < 1e-9;
  EXPECT_TRUE(left || right) << lo[0] << " " << lo[1] << " " << hi[0] << " " << hi[1];
  EXPECT_TRUE(TransformPointsEqual(PointsOf(slot_, box), original, 0)) << "the operand stays";
  gTransformCopyMode = 0;

  // Mirror about a picked segment: the line x = 0 turns the box half round it.
  const std::int32_t axis = CurveToolLine({{0, -20, 0}, {0, 40, 0}});
  PickBox(box);
  gReflectionMode = 2;
  ClickWithTool(294, Local({0, 5, 0}));
  std::vector<ModelPoint> mirrored = original;
  for (ModelPoint& p : mirrored) p = {-p.x, p.y, -p.z};
  EXPECT_TRUE(TransformPointsEqual(PointsOf(slot_, box), mirrored, 1e-12)) << ::testing::PrintToString(CurveToolErrors());
  EXPECT_GE(W().project.objects[axis].lastFace, 0);

  // Saved and read back: the same points.
  TempFolder folder;
  const std::int16_t other = SaveAndReadBack(folder, "\x09" "Boxes.kvq");
  ASSERT_GE(other, kFirstDocumentSlot);
  EXPECT_TRUE(TransformPointsEqual(PointsOf(other, box), mirrored, 0));
  EXPECT_TRUE(TransformPointsEqual(PointsOf(other, copy), PointsOf(slot_, copy), 0));
  while (gWindowRecords[other].nextWindow != other) ReleaseReadWindow(gWindowRecords[other].nextWindow);
  FreeWindowRecord(other);

  // Undo takes the mirror back, then the copy.
  ASSERT_EQ(UndoTransform(), 1);
  EXPECT_TRUE(TransformPointsEqual(PointsOf(slot_, box), original, 1e-12));
  ASSERT_EQ(UndoTransform(), 1);
  EXPECT_FALSE(ObjectSlotInUse(&W().project.objects[copy]));
}

// Interactive Point To Point with the Query tool draws a vector line from the click and
// shows its length while the mouse moves, whatever line kind the palette had before.
TEST_F(ModelTransformTools, PointToPointMeasuresAVectorLineWhateverTheLineKind) {
  gQueryMode = 2;
  for (std::int16_t kind : {std::int16_t(-1), std::int16_t(7)}) {
    SCOPED_TRACE(kind);
    gToolInputKind = kind;
    char shown[256] = {0};
    RunCurveToolSteps({CurveToolMove(Local({80, -20, 0})),
                       [&] {
                         ReadInputField(shown);
                         host::headless::PressKey(win32::VK_ESCAPE);
                       }},
                      [&] { ClickWithTool(345, Local({50, -20, 0})); });
    double length = NAN;
    ParseLength(shown, &length);
    EXPECT_NEAR(length, 30, 1e-9) << shown << ::testing::PrintToString(CurveToolErrors());
    EXPECT_EQ(gToolInputKind, kind) << "the palette's line kind stays";
  }
  gQueryMode = 0;
  gToolInputKind = -1;
}

// The Delete key on an object picked with the Pick tool after another operation: the
// step that deletes it is named Delete, and undoing it brings the object back.
TEST_F(ModelTransformTools, TheDeleteKeyNamesAWholeObjectDeletionDelete) {
  const std::int32_t box = TransformBox({10, 10, 0});
  PickBox(box);
  RunCurveToolSteps({CurveToolClick(Local({40, 30, 0}))}, [&] { ClickWithTool(290, Local({10, 10, 0})); });
  const std::string moved = MenuText(kEditMenu, kEditUndo);
  ASSERT_EQ(moved.find("Undo Delete"), std::string::npos) << moved;
  PickBox(box);
  host::headless::PressKey(win32::VK_BACK);
  Pump();
  EXPECT_FALSE(ObjectSlotInUse(&W().project.objects[box]));
  EXPECT_EQ(MenuText(kEditMenu, kEditUndo).rfind("Undo Delete", 0), 0u) << MenuText(kEditMenu, kEditUndo);
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::PressKey('Z');
  host::headless::KeyUp(win32::VK_CONTROL);
  Pump();
  EXPECT_TRUE(ObjectSlotInUse(&W().project.objects[box]));
  EXPECT_EQ(MenuText(kEditMenu, kEditRedo).rfind("Redo Delete", 0), 0u) << MenuText(kEditMenu, kEditRedo);
  EXPECT_EQ(MenuText(kEditMenu, kEditUndo), moved) << "the move is next to undo";
}

}  // namespace

namespace {

// The 3D Line Edit and the 2D projection tools in the started program, on a plan view
// whose mapping the test reads (grid snap 1): two lines drawn with posted clicks are
// joined by posted picks, a box is unfolded by a posted click, and both survive saving.
class LineEditAndUnfold : public ModelTransformTools {
 protected:
  void SetUp() override {
    ModelTransformTools::SetUp();
    gShapeGenerationMode = 200;
    gLineEditOperation = 4;
    gLineEditTolerance = 1;
    gCloseLineSequence = 0;
    gProjection2DType = 2;
    gUnfoldConnectors = 0;
    gUnfoldTriangulate = 0;
    gOperandStatusOption = 0;
  }
  void TearDown() override {
    gShapeGenerationMode = 201;
    gLineEditOperation = 0;
    gProjection2DType = 0;
    ModelTransformTools::TearDown();
  }
  // A line through the points with the line tool: a click per point, a double click ends it.
  std::int32_t DrawLine(const std::vector<ModelPoint>& points) {
    SelectTool(250);
    // Each single click waits to be told from a double click: time passes after it.
    const std::function<void()> pause = [] { host::headless::AdvanceClock(2000); };
    std::vector<std::function<void()>> steps{pause};
    for (std::size_t k = 1; k < points.size(); ++k) {
      const Point at = Local(points[k]);
      const bool last = k + 1 == points.size();
      steps.push_back(CurveToolMove(at));
      steps.push_back(CurveToolClick(at, last ? 2 : 1));
      if (!last) steps.push_back(pause);
    }
    const std::int32_t before = *W().project.lastObject;
    RunCurveToolSteps(steps, [&] { ClickWithTool(250, Local(points[0])); });
    EXPECT_EQ(*W().project.lastObject, before + 1);
    return *W().project.lastObject;
  }
  std::vector<ModelPoint> LineOf(std::int32_t index) const {
    bool closed = false;
    return LinePoints(&W().project.objects[index], &closed);
  }
};

// Unfolding with split connectors, each allocation failing in turn: every failure is told
// by one memory alert, never two for one click.
TEST_F(LineEditAndUnfold, AFailedConnectorSplitIsToldOnce) {
  const std::uint8_t connectors = gUnfoldConnectors, split = gUnfoldSplitConnectors;
  gUnfoldConnectors = 1;
  gUnfoldSplitConnectors = 1;
  bool made = false;
  int failures = 0;
  for (int n = 1; n < 600 && !made; ++n) {
    SCOPED_TRACE(n);
    for (std::int32_t i = 0; i <= *W().project.lastObject; ++i)
      if (ObjectSlotInUse(&W().project.objects[i])) DeleteObject(slot_, i, 0);
    ClearPickList(slot_, W().pickList, 0);
    TransformBox({60, 0, 0});
    RecordedAlerts().clear();
    win32::FailGlobalAllocForTesting(n);
    ClickWithTool(217, Local({65, 0, 0}));
    made = win32::FailGlobalAllocForTesting(0) != 0;
    if (!made) ++failures;
    EXPECT_LE(MemoryAlerts().size(), 1u);
  }
  EXPECT_TRUE(made);
  EXPECT_GT(failures, 0);
  gUnfoldConnectors = connectors;
  gUnfoldSplitConnectors = split;
}

TEST_F(LineEditAndUnfold, DrawnLinesJoinAndABoxUnfoldsAndBothAreSaved) {
  const std::int32_t a = DrawLine({{0, 0, 0}, {20, 0, 0}, {20, 20, 0}});
  const std::int32_t b = DrawLine({{20, 20, 0}, {40, 20, 0}, {40, 40, 0}});
  ASSERT_EQ(LineOf(a).size(), 3u);
  ASSERT_EQ(LineOf(b).size(), 3u);

  // Join: the tool's click picks the first line, one more posted click the second.
  std::int32_t before = *W().project.lastObject;
  RunCurveToolSteps({CurveToolClick(Local({30, 20, 0}))}, [&] { ClickWithTool(364, Local({10, 0, 0})); });
  ASSERT_EQ(*W().project.lastObject, before + 1) << ::testing::PrintToString(CurveToolErrors());
  const std::int32_t joined = before + 1;
  const std::vector<ModelPoint> line = LineOf(joined);
  ASSERT_EQ(line.size(), 5u);
  EXPECT_TRUE(TransformPointsEqual({line[0], line[2], line[4]}, {{0, 0, 0}, {20, 20, 0}, {40, 40, 0}}, 1e-9));
  EXPECT_EQ(W().pickList->last, -1);

  // Unfold: a posted click on the box's edge with tool 217.
  const std::int32_t box = TransformBox({60, 0, 0});
  before = *W().project.lastObject;
  ClickWithTool(217, Local({65, 0, 0}));
  ASSERT_EQ(*W().project.lastObject, before + 1) << ::testing::PrintToString(CurveToolErrors());
  const std::int32_t net = before + 1;
  const ObjectRecord& o = W().project.objects[net];
  EXPECT_EQ(o.lastFace, 5);
  std::int32_t free = 0;
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) free += o.segments[s].mate < 0;
  EXPECT_EQ(free, 14);
  for (std::int32_t p = 0; p <= o.lastPoint; ++p) EXPECT_EQ(o.points[p].z, 0);
  EXPECT_TRUE(ObjectSlotInUse(&W().project.objects[box]));

  // Saved and read back: the same points.
  TempFolder folder;
  const std::int16_t other = SaveAndReadBack(folder, "\x08" "Nets.kvq");
  ASSERT_GE(other, kFirstDocumentSlot);
  for (std::int32_t index : {joined, net})
    EXPECT_TRUE(TransformPointsEqual(PointsOf(other, index), PointsOf(slot_, index), 0)) << index;
  while (gWindowRecords[other].nextWindow != other) ReleaseReadWindow(gWindowRecords[other].nextWindow);
  FreeWindowRecord(other);
}

}  // namespace

namespace {

// The Sweep Along Path tool in the started program: operands built on a plan view whose
// mapping the test reads, picked with posted clicks, and the Sweep Preview dialog run by
// a scripted user.
class SweepTool : public ModelCurveTools {
 protected:
  void SetUp() override {
    ModelCurveTools::SetUp();
    gSweepOptions = kDefaultSweepOptions;
    gCurrentPickLevel = 4;
    gOperandStatusOption = 0;
    gSweepPreview.autoRegenerate = 1;
  }
  void TearDown() override {
    gSweepOptions = kDefaultSweepOptions;
    ModelCurveTools::TearDown();
  }
  // A closed face through the points (clockwise seen from above).
  std::int32_t SweepFace(const std::vector<ModelPoint>& points) {
    const std::int32_t index = CurveToolLine(points);
    ObjectRecord& o = W().project.objects[index];
    o.segments[0].previous = o.lastSegment;
    o.segments[o.lastSegment].next = 0;
    return index;
  }
  std::int32_t SweepSquare(double x, double y, double s) {
    return SweepFace({{x, y, 0}, {x, y + s, 0}, {x + s, y + s, 0}, {x + s, y, 0}});
  }
  // The tool clicked on the source's edge, then on the path's first segment.
  void SweepByClicks(std::int32_t source, std::int32_t path) {
    const ObjectRecord& s = W().project.objects[source];
    const ModelPoint& a = s.points[0];
    const ModelPoint& b = s.points[1];
    const Point onSource = Local({(a.x + b.x) / 2, (a.y + b.y) / 2, 0});
    const ObjectRecord& p = W().project.objects[path];
    const Point onPath = OnLine({p.points[0], p.points[1]});
    RunCurveToolSteps({CurveToolClick(onPath)}, [&] { ClickWithTool(214, onSource); });
  }
  // The tool clicked on the path, every source picked before.
  void SweepOnto(std::int32_t path, const std::vector<std::int32_t>& sources) {
    for (std::int32_t s : sources) ASSERT_EQ(AddToPickList(slot_, W().pickList, 0, 0, 0, 0, kPickObject, s, -1, nullptr), 1);
    const ObjectRecord& p = W().project.objects[path];
    ClickWithTool(214, OnLine({p.points[0], p.points[1]}));
  }
  std::int32_t LiveObjects() const {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i <= *W().project.lastObject; ++i) n += ObjectSlotInUse(&W().project.objects[i]);
    return n;
  }
  std::int32_t Newest() const {
    for (std::int32_t i = *W().project.lastObject; i >= 0; --i)
      if (ObjectSlotInUse(&W().project.objects[i])) return i;
    return -1;
  }
  // Runs the dialog steps while the tool runs.
  void WithSweepDialog(const std::function<void(win32::HWND)>& act, const std::function<void()>& run) {
    dialogtest::Script script;
    script.Add(2982, act);
    script.Install();
    run();
    host::headless::SetIdleHandler(nullptr);
    EXPECT_TRUE(script.Done()) << ::testing::PrintToString(script.failures);
  }
};

const std::vector<ModelPoint> kSweepL = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};

TEST_F(SweepTool, SquareAlongAnLWithAndWithoutPreviewAndAfterReopening) {
  const std::int32_t square = SweepSquare(60, 20, 4);
  const std::int32_t path = CurveToolLine(kSweepL);
  gSweepOptions.showPreview = 0;
  SweepByClicks(square, path);
  EXPECT_TRUE(CurveToolErrors().empty()) << ::testing::PrintToString(CurveToolErrors());
  const std::int32_t first = Newest();
  ASSERT_GT(first, path);
  std::int16_t aborted = 0;
  EXPECT_NEAR(ObjectVolume(&W().project.objects[first], &aborted), 320, 1e-6);
  EXPECT_EQ(LiveObjects(), 3);

  gSweepOptions.showPreview = 1;
  WithSweepDialog([](win32::HWND d) { dialogtest::ClickItem(d, 1); }, [&] { SweepOnto(path, {square}); });
  const std::int32_t second = Newest();
  ASSERT_GT(second, first);
  EXPECT_EQ(LiveObjects(), 4) << "no copy is left";
  const ObjectRecord& a = W().project.objects[first];
  const ObjectRecord& b = W().project.objects[second];
  ASSERT_EQ(a.lastPoint, b.lastPoint);
  for (std::int32_t i = 0; i <= a.lastPoint; ++i) {
    EXPECT_NEAR(a.points[i].x, b.points[i].x, 1e-9);
    EXPECT_NEAR(a.points[i].y, b.points[i].y, 1e-9);
    EXPECT_NEAR(a.points[i].z, b.points[i].z, 1e-9);
  }
  EXPECT_EQ(a.lastFace, b.lastFace);

  // Saved and read back: the same points.
  TempFolder files;
  const std::int16_t fresh = SaveAndReadBack(files, "\x05sweep");
  ASSERT_GE(fresh, kFirstDocumentSlot);
  const ObjectRecord& c = gWindowRecords[fresh].project.objects[second];
  EXPECT_EQ(c.lastPoint, b.lastPoint);
  for (std::int32_t i = 0; i <= b.lastPoint && i <= c.lastPoint; ++i) {
    EXPECT_DOUBLE_EQ(c.points[i].x, b.points[i].x);
    EXPECT_DOUBLE_EQ(c.points[i].y, b.points[i].y);
    EXPECT_DOUBLE_EQ(c.points[i].z, b.points[i].z);
  }
  while (gWindowRecords[fresh].nextWindow != fresh) ReleaseReadWindow(gWindowRecords[fresh].nextWindow);
  FreeWindowRecord(fresh);
}

// A source face whose second outline is an open line: the caps keep that outline open as
// the source has it, so the sides along the line find no mates and the closed source's
// result is refused, leaving no object and no copy; a cap that closed the line into a ring
// made a solid with a face the source does not have.
TEST_F(SweepTool, AnOpenOutlineOfTheSourceStaysOpenInTheCaps) {
  const std::int32_t source = SweepSquare(60, 20, 4);
  const std::int32_t path = CurveToolLine(kSweepL);
  {
    ObjectRecord& s = W().project.objects[source];
    const std::int32_t base = s.lastPoint + 1;
    for (ModelPoint p : {ModelPoint{61, 21, 0}, ModelPoint{62, 23, 0}, ModelPoint{63, 21, 0}}) AddObjectPoint(&s, &p);
    const std::int32_t line[] = {base, base + 1, base + 2};
    ASSERT_EQ(AddOutline(&s, 3, line, 0), 1);
    const std::int32_t open = s.lastOutline, outer = s.faces[0].firstOutline;
    s.outlines[open].next = outer;
    s.outlines[open].previous = outer;
    s.outlines[outer].next = open;
    s.outlines[outer].previous = open;
    const std::int32_t first = s.outlines[open].firstSegment;
    const std::int32_t last = s.segments[first].previous;
    s.segments[first].previous = -1;
    s.segments[last].next = -1;
  }
  gSweepOptions.showPreview = 0;
  const std::int32_t newest = *W().journalNewest;
  SweepByClicks(source, path);
  EXPECT_EQ(LiveObjects(), 2) << "no result, no copy";
  EXPECT_EQ(Newest(), path);
  EXPECT_EQ(*W().journalNewest, newest);
}

// A face whose previous links run out of its ring into another face's (a damaged file):
// the derivative extrusion copies no more points than the ring's forward count has room
// for, whichever way it walks the face.
TEST_F(SweepTool, ADerivativeOfAFaceWithDamagedLinksStaysInItsRoom) {
  const double height = gCurrentHeight;
  const auto mode = gHeightInputMode;
  gCurrentHeight = 10;
  gHeightInputMode = 0;
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    std::vector<ModelPoint> square = {{60, 20, 0}, {60, 24, 0}, {64, 24, 0}, {64, 20, 0}};
    if (reversed) std::reverse(square.begin(), square.end());
    const std::int32_t object = SweepFace(square);
    ObjectRecord& o = W().project.objects[object];
    const std::int32_t base = o.lastPoint + 1;
    for (ModelPoint p : {ModelPoint{70, 20, 0}, ModelPoint{70, 24, 0}, ModelPoint{74, 24, 0}, ModelPoint{74, 20, 0}})
      AddObjectPoint(&o, &p);
    const std::int32_t other[] = {base, base + 1, base + 2, base + 3};
    ASSERT_EQ(AddFace(&o, 4, other), 1);
    // The first face's second segment steps back into the other face's ring.
    o.segments[1].previous = o.lastSegment;
    const std::int32_t before = *W().project.lastObject;
    ASSERT_EQ(AddToPickList(slot_, W().pickList, 0, 0, 0, 0, kPickFace, object, 0, nullptr), 1);
    ClickWithTool(210, Local({40, 40, 0}));
    for (std::int32_t i = before + 1; i <= *W().project.lastObject; ++i) {
      const ObjectRecord& made = W().project.objects[i];
      if (ObjectSlotInUse(&made)) {
        EXPECT_LE(made.lastPoint, made.pointCapacity - 1);
      }
    }
    ClearPickList(slot_, W().pickList, 0);
  }
  gCurrentHeight = height;
  gHeightInputMode = mode;
}

TEST_F(SweepTool, LargeSweepTurnsAutoOffForGood) {
  std::vector<ModelPoint> zigzag;
  for (int i = 0; i < 20; ++i) zigzag.push_back({5.0 * i, (i & 1) ? 5.0 : 0.0, 0});
  const std::int32_t path = CurveToolLine(zigzag);
  std::vector<ModelPoint> octagon;
  for (int i = 0; i < 8; ++i)
    octagon.push_back({80 + 3 * std::cos(-i * 0.7853981633974483), 40 + 3 * std::sin(-i * 0.7853981633974483), 0});
  const std::int32_t source = SweepFace(octagon);
  bool autoShown = true;
  WithSweepDialog(
      [&](win32::HWND d) {
        autoShown = win32::IsDlgButtonChecked(d, 6) != 0;
        dialogtest::ClickItem(d, 2);
      },
      [&] { SweepOnto(path, {source}); });
  EXPECT_FALSE(autoShown);
  EXPECT_EQ(gSweepPreview.autoRegenerate, 0);
  const std::int32_t small = CurveToolLine(kSweepL);
  const std::int32_t square = SweepSquare(60, 20, 4);
  WithSweepDialog([&](win32::HWND d) { dialogtest::ClickItem(d, 2); }, [&] { SweepOnto(small, {square}); });
  EXPECT_EQ(gSweepPreview.autoRegenerate, 0) << "it stays off";
  EXPECT_EQ(LiveObjects(), 4) << "Cancel leaves neither object nor copy";
}

TEST_F(SweepTool, TwoSourceDisablesMoveAndScale) {
  gSweepOptions.sweepType = 1;
  const std::int32_t a = SweepSquare(60, 20, 4);
  const std::int32_t b = SweepSquare(70, 20, 2);
  const std::int32_t path = CurveToolLine(kSweepL);
  bool move = true, scale = true, second = false;
  WithSweepDialog(
      [&](win32::HWND d) {
        move = IsItemActive(d, 7);
        scale = IsItemActive(d, 20);
        second = IsItemActive(d, 18);
        dialogtest::ClickItem(d, 2);
      },
      [&] { SweepOnto(path, {a, b}); });
  EXPECT_FALSE(move);
  EXPECT_FALSE(scale);
  EXPECT_TRUE(second);
  EXPECT_EQ(gSweepPreview.dragMode, 1);
}

// The source pane's shape pressed, moved a little and held still: the drag waits for the
// mouse rather than looking at the queue over and over, and the release still moves it.
TEST_F(SweepTool, TheSourceDraggedAndHeldStillWaitsForTheMouse) {
  const std::int32_t square = SweepSquare(60, 20, 4);
  const std::int32_t path = CurveToolLine(kSweepL);
  gSweepOptions.showPreview = 1;
  heldstill::Probe probe;
  std::vector<SweepEditPoint> before;
  bool movedByRelease = false;
  dialogtest::Script script;
  script.Add(2982, [&](win32::HWND d) {
    before = gSweepPreview.points;
    const win32::RECT pane = dialogtest::ItemScreenRect(d, kSweepSourcePaneItem);
    const int x = (pane.left + pane.right) / 2, y = (pane.top + pane.bottom) / 2;
    host::headless::MoveMouse(x, y);
    host::headless::PressButton();
    probe.Held();
  });
  // The drag takes where the mouse is when it starts: the move comes at its first wait.
  script.Add(2982, [&](win32::HWND d) {
    const win32::RECT pane = dialogtest::ItemScreenRect(d, kSweepSourcePaneItem);
    host::headless::MoveMouse((pane.left + pane.right) / 2 + 10, (pane.top + pane.bottom) / 2 + 6);
    probe.Held();
  });
  script.Add(2982, [&](win32::HWND) { probe.AtWait(); });
  script.Add(2982, [&](win32::HWND d) {
    movedByRelease = gSweepPreview.points.size() == before.size() &&
                     std::memcmp(gSweepPreview.points.data(), before.data(), before.size() * sizeof before[0]) != 0;
    dialogtest::ClickItem(d, 2);
  });
  script.Install();
  SweepOnto(path, {square});
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(script.Done()) << ::testing::PrintToString(script.failures);
  EXPECT_FALSE(probe.spun) << "the drag looked at the input " << probe.kTooMany << " times without waiting";
  EXPECT_TRUE(probe.heldAtWait) << "it waited while the button was held";
  EXPECT_TRUE(movedByRelease) << "the release moved the source";
}

TEST_F(SweepTool, PerStepKeepsTheTotalTwistAndCancelRestores) {
  std::vector<ModelPoint> ten;
  for (int i = 0; i < 10; ++i) ten.push_back({6.0 * i, (i & 1) ? 3.0 : 0.0, 0});
  const std::int32_t path = CurveToolLine(ten);
  const std::int32_t square = SweepSquare(80, 20, 4);
  gSweepOptions.rotateSource = 1;
  gSweepOptions.rotation = 3.141592653589793 / 2;
  gSweepOptions.scaleSource = 1;
  const std::uint8_t lockBefore = gSweepOptions.scaleLock;
  std::string shown;
  dialogtest::Script script;
  script.Add(2982, [](win32::HWND d) { dialogtest::ClickItem(d, 33); });
  script.Add(2982, [&](win32::HWND d) {
    shown = dialogtest::ItemText(d, 28);
    win32::SetDlgItemTextA(d, 22, "2");
    dialogtest::ClickItem(d, 25);
  });
  script.Add(2982, [](win32::HWND d) { dialogtest::ClickItem(d, 27); });
  script.Add(2982, [](win32::HWND d) { dialogtest::ClickItem(d, 31); });
  script.Add(2982, [](win32::HWND d) { dialogtest::ClickItem(d, 2); });
  script.Install();
  SweepOnto(path, {square});
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(script.Done()) << ::testing::PrintToString(script.failures);
  EXPECT_EQ(shown.rfind("10", 0), 0u) << shown;
  EXPECT_DOUBLE_EQ(gSweepOptions.rotation, 3.141592653589793 / 2);
  EXPECT_EQ(gSweepOptions.rotationMode, 0);
  EXPECT_EQ(gSweepOptions.scaleX, 1);
  EXPECT_EQ(gSweepOptions.scaleLock, lockBefore);
  EXPECT_EQ(gSweepOptions.rotateSource, 1);
}

TEST_F(SweepTool, EscapeDuringARegenerationEndsAsCancel) {
  const std::int32_t square = SweepSquare(60, 20, 4);
  const std::int32_t path = CurveToolLine(kSweepL);
  const std::int32_t before = LiveObjects();
  WithSweepDialog(
      [&](win32::HWND d) {
        dialogtest::ClickItem(d, 15);
        host::headless::PressKey(win32::VK_ESCAPE);
      },
      [&] { SweepOnto(path, {square}); });
  EXPECT_EQ(LiveObjects(), before) << "no object or copy is left";
  EXPECT_EQ(gTempPlaneActive, 0);
}

// The path's copy cannot be had for memory: the source picked beforehand stays picked.
TEST_F(SweepTool, APathCopyRefusedForMemoryKeepsTheSelectionMadeBefore) {
  gSweepOptions.showPreview = 0;
  const std::int32_t square = SweepSquare(60, 20, 4);
  std::vector<ModelPoint> long_path;
  for (int k = 0; k < 400; ++k) long_path.push_back({0.25 * k, 10.0 * (k & 1), 0});
  const std::int32_t path = CurveToolLine(long_path);
  const std::int32_t before = LiveObjects();
  // Blocks of 400 points cannot be had; the pick list's small blocks can.
  win32::SetGlobalAllocLimitForTesting(400 * sizeof(ModelPoint) - 8);
  SweepOnto(path, {square});
  win32::SetGlobalAllocLimitForTesting(0);
  EXPECT_EQ(LiveObjects(), before);
  ASSERT_GE(W().pickList->last, 0) << "the selection made before the click stays";
  EXPECT_EQ(W().pickList->entries[0].object, square);
  ClearPickList(slot_, W().pickList, 0);
}



// A closed box [0, 96 * 3]^2 x [0, 48], its faces clockwise seen from outside.
class ModelMeshTools : public ModelCurveTools {
 protected:
  void SetUp() override {
    ModelCurveTools::SetUp();
    WindowRecord& w = W();
    const double aspect = double(w.drawingRect.bottom - w.drawingRect.top) / (w.drawingRect.right - w.drawingRect.left);
    // The box left of the middle, clear of the palettes on the right.
    w.viewRect[0] = -100, w.viewRect[2] = 700;
    w.viewRect[1] = 144 - 400 * aspect, w.viewRect[3] = 144 + 400 * aspect;
    UpdateViewScale(&w);
    BuildViewMatrices(&w);
    for (int i = 0; i < 3; ++i) gMeshDimensions[i] = 96, gMeshAxes[i] = 1;
    gMeshAlignment = 0, gMeshTriangulate = 0, gMeshDirection = 0;
    gDeformMode = 2, gDeformKind = 0, gDeformThroughCenter = 0, gDeformBasePlane = 1, gDeformAllAtOnce = 1;
    gDeformMeshObject = 0, gDeformTriangulate = 0, gDeformLowerLimit = 0, gDeformUpperLimit = 1;
    saved_level_ = gCurrentPickLevel;
  }
  void TearDown() override {
    gCurrentPickLevel = saved_level_;
    ModelCurveTools::TearDown();
  }
  std::int32_t MeshToolBox() {
    EXPECT_EQ(GrowObjectArray(slot_, 1), 0);
    const std::int32_t index = ++*W().project.lastObject;
    EXPECT_EQ(ReserveNewObjectArrays(slot_, index, 6, 6, 24, 8), 0);
    ObjectRecord& o = W().project.objects[index];
    for (int i = 0; i < 8; ++i) {
      const ModelPoint p{288.0 * (i & 1), 288.0 * ((i >> 1) & 1), 48.0 * ((i >> 2) & 1)};
      AddObjectPoint(&o, &p);
    }
    const std::int32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : faces) EXPECT_EQ(AddFace(&o, 4, f), 1);
    LinkMateSegments(&o);
    EXPECT_EQ(GrowGroupNodes(slot_, 1), 0);
    AddNewObjectToGroupTree(slot_);
    DrawNewObjectInViews(slot_, index);
    Pump();
    return index;
  }
  // The view turned from the plan to look at the box from an angle.
  void TurnView() {
    WindowRecord& w = W();
    w.viewAngles[0] = 0.6, w.viewAngles[1] = 0.5, w.viewAngles[2] = 0;
    BuildViewMatrices(&w);
    SetPort(w.window);
    InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
    Pump();
  }
  static bool MeshToolClosed(const ObjectRecord& o) {
    for (std::int32_t s = 0; s <= o.lastSegment; ++s)
      if (o.segments[s].mate < 0 || o.segments[o.segments[s].mate].mate != s) return false;
    return true;
  }
  std::int16_t saved_level_ = 4;
};

TEST_F(ModelMeshTools, ClickedTopFaceIsMeshedAndTheBoxStaysClosed) {
  const std::int32_t box = MeshToolBox();
  // The top face picked first; the click runs the tool on it.
  ASSERT_EQ(AddToPickList(slot_, W().pickList, 0, 0, 0, 0, kPickFace, box, 1, nullptr), 1);
  ClickWithTool(340, Local({130, 150, 48}));
  EXPECT_TRUE(CurveToolErrors().empty()) << ::testing::PrintToString(CurveToolErrors());
  const ObjectRecord& o = W().project.objects[box];
  EXPECT_EQ(o.lastFace + 1, 6 + 8);
  EXPECT_EQ(o.lastPoint + 1, 8 + 12);
  EXPECT_TRUE(MeshToolClosed(o));
  UndoLastStep(slot_, W().journal, W().journalEnd, W().journalNewest, 1);
  Pump();
  EXPECT_EQ(W().project.objects[box].lastFace, 5);
}

TEST_F(ModelMeshTools, FrameEdgeDraggedShearsTheBoxAndUndoRestoresIt) {
  const std::int32_t box = MeshToolBox();
  gCurrentPickLevel = 4;
  const std::vector<ModelPoint> before(W().project.objects[box].points, W().project.objects[box].points + 8);
  // Seen from above both levels' sides on x = 288 coincide: the lower one is grabbed.
  const Point edge = Local({288, 144, 0});
  const Point to = Local({336, 144, 0});
  ASSERT_EQ(AddToPickList(slot_, W().pickList, 0, 0, 0, 0, kPickObject, box, -1, nullptr), 1);
  RunCurveToolSteps({CurveToolClick(edge), CurveToolMove(to), CurveToolClick(to)},
                    [&] { ClickWithTool(342, Local({130, 150, 48})); });
  EXPECT_TRUE(CurveToolErrors().empty()) << ::testing::PrintToString(CurveToolErrors());
  const ObjectRecord& o = W().project.objects[box];
  for (int i = 0; i < 8; ++i) {
    const double expected = before[i].x + (before[i].z == 0 ? 48 : 0);
    EXPECT_NEAR(o.points[i].x, expected, 2.0) << i;
    EXPECT_DOUBLE_EQ(o.points[i].y, before[i].y);
  }
  EXPECT_GT(o.points[0].x, 40);

  // Saved and opened again: the same sheared points.
  TempFolder files;
  const std::int16_t fresh = SaveAndReadBack(files, "\x05shear");
  ASSERT_GE(fresh, kFirstDocumentSlot);
  const ObjectRecord& r = gWindowRecords[fresh].project.objects[box];
  ASSERT_EQ(r.lastPoint, o.lastPoint);
  EXPECT_EQ(r.lastFace, o.lastFace);
  for (std::int32_t i = 0; i <= o.lastPoint; ++i) {
    EXPECT_DOUBLE_EQ(r.points[i].x, o.points[i].x) << i;
    EXPECT_DOUBLE_EQ(r.points[i].y, o.points[i].y) << i;
    EXPECT_DOUBLE_EQ(r.points[i].z, o.points[i].z) << i;
  }
  while (gWindowRecords[fresh].nextWindow != fresh) ReleaseReadWindow(gWindowRecords[fresh].nextWindow);
  FreeWindowRecord(fresh);

  UndoLastStep(slot_, W().journal, W().journalEnd, W().journalNewest, 1);
  Pump();
  for (int i = 0; i < 8; ++i) {
    EXPECT_DOUBLE_EQ(W().project.objects[box].points[i].x, before[i].x) << i;
  }
}

// The whole box, picked and then clicked with the Mesh tool chosen in the Tools palette:
// every face is cut along the grid, the box stays closed, and no face keeps the face
// attributes it had (the pieces are new faces).
TEST_F(ModelMeshTools, WholeBoxMeshedFromThePaletteKeepsNoFaceAttributes) {
  const std::int32_t box = MeshToolBox();
  gCurrentPickLevel = 4;
  for (std::int32_t f : {0, 1, 4}) ASSERT_EQ(SetFaceAttributeShort(&W().project.objects[box], f, 3, kTagColor), 0);
  ClickWithTool(kPickToolId, Local({144, 0, 48}));
  ASSERT_EQ(W().pickList->last, 0);
  ASSERT_TRUE(ChooseToolInPalette(340, [] { Pump(); }));
  ASSERT_EQ(gActiveToolId, 340);
  const Point edge = CurveToolGlobal(Local({144, 0, 48}));
  host::headless::AdvanceClock(2000);
  host::headless::Click(edge.h, edge.v);
  Pump();
  EXPECT_TRUE(CurveToolErrors().empty()) << ::testing::PrintToString(CurveToolErrors());
  const ObjectRecord& o = W().project.objects[box];
  EXPECT_EQ(o.lastFace + 1, 9 + 9 + 4 * 3);
  EXPECT_TRUE(MeshToolClosed(o));
  for (std::int32_t f = 0; f <= o.lastFace; ++f) EXPECT_EQ(o.faces[f].ring, 0) << f;
  EXPECT_EQ(W().pickList->last, -1);
}

// Option on a vertical corner line of the frame turns it about its centre: the readout
// follows the angle (shown as it would be typed), and Escape afterwards leaves the box.
TEST_F(ModelMeshTools, FrameTurnedByItsCornerLineShowsTheAngle) {
  const std::int32_t box = MeshToolBox();
  gCurrentPickLevel = 4;
  WindowRecord& w = W();
  TurnView();
  const Point low = Local({288, 0, 0}), high = Local({288, 0, 48});
  ASSERT_GT(std::abs(low.v - high.v) + std::abs(low.h - high.h), 20) << "the corner line is seen";
  const std::vector<ModelPoint> before(w.project.objects[box].points, w.project.objects[box].points + 8);
  const std::int32_t journal = *w.journalNewest;
  ASSERT_EQ(AddToPickList(slot_, w.pickList, 0, 0, 0, 0, kPickObject, box, -1, nullptr), 1);
  std::string start, shown;
  auto option = [](bool down) {
    return [down] {
      if (down) {
        host::headless::KeyDown(win32::VK_CONTROL);
        host::headless::KeyDown(win32::VK_SHIFT);
      } else {
        host::headless::KeyUp(win32::VK_SHIFT);
        host::headless::KeyUp(win32::VK_CONTROL);
      }
    };
  };
  const Point line = Local({288, 0, 24});
  RunCurveToolSteps({[&, line] {
                       option(true)();
                       CurveToolClick(line)();
                     },
                     // The turn is read on a plane at the top of the frame, about its centre: from
                     // its angle a quarter turn before.
                     option(false), CurveToolMove(Local({300, 144, 48})),
                     [&] {
                       char text[256] = {0};
                       ReadInputField(text);
                       start = text;
                     },
                     CurveToolMove(Local({254, 254, 48})), CurveToolMove(Local({144, 300, 48})),
                     [&] {
                       char text[256] = {0};
                       ReadInputField(text);
                       shown = text;
                       CurveToolClick(Local({144, 300, 48}))();
                     },
                     [] { host::headless::PressKey(win32::VK_ESCAPE); }},
                    [&] { ClickWithTool(342, Local({130, 150, 48})); });
  // A quarter turn counterclockwise: the value that typed gives the same turn.
  EXPECT_NEAR(std::strtod(shown.c_str(), nullptr) - std::strtod(start.c_str(), nullptr), 90, 2) << start << " " << shown;
  for (int i = 0; i < 8; ++i) {
    EXPECT_DOUBLE_EQ(W().project.objects[box].points[i].x, before[i].x) << i;
    EXPECT_DOUBLE_EQ(W().project.objects[box].points[i].y, before[i].y) << i;
  }
  EXPECT_EQ(*W().journalNewest, journal) << "no step";
}

// The Move Mesh mode of the Deformation tool: a tent profile 192 wide and 96 high made
// with the Define Profile tool beside the box, whose top is meshed in cells of 96; the
// options are put back afterwards.
class ModelMeshMove : public ModelMeshTools {
 protected:
  void SetUp() override {
    ModelMeshTools::SetUp();
    saved_ = {gMeshMoveInterface, gMeshMovePoints, gMeshMoveAllFaces, gMeshMoveRandom, gMeshMoveRelativeTo};
    savedShape_ = gMeshMoveShape, savedMode_ = gDeformMode, savedSides_ = gMeshMoveSides;
    savedMin_ = gMeshMoveRandomMin, savedMax_ = gMeshMoveRandomMax;
    const std::vector<ModelPoint> tent = {{400, 0, 0}, {496, 96, 0}, {592, 0, 0}};
    CurveToolLine(tent);
    ClickWithTool(341, OnLine(tent));
    ASSERT_GE(gProfileTable.current, 0) << ::testing::PrintToString(CurveToolErrors());
    ASSERT_NEAR(gProfileTable.profiles[gProfileTable.current].width, 192, 1e-9);
  }
  void TearDown() override {
    gMeshMoveInterface = saved_[0], gMeshMovePoints = saved_[1], gMeshMoveAllFaces = saved_[2];
    gMeshMoveRandom = saved_[3], gMeshMoveRelativeTo = saved_[4];
    gMeshMoveShape = savedShape_, gDeformMode = savedMode_, gMeshMoveSides = savedSides_;
    gMeshMoveRandomMin = savedMin_, gMeshMoveRandomMax = savedMax_;
    FreeProfileTable(&gProfileTable);
    ModelMeshTools::TearDown();
  }
  // The box with its top meshed; its points as they are then.
  std::int32_t MeshedBox(std::vector<ModelPoint>* before) {
    const std::int32_t box = MeshToolBox();
    EXPECT_EQ(AddToPickList(slot_, W().pickList, 0, 0, 0, 0, kPickFace, box, 1, nullptr), 1);
    ClickWithTool(340, Local({130, 150, 48}));
    const ObjectRecord& o = W().project.objects[box];
    if (before) before->assign(o.points, o.points + o.lastPoint + 1);
    return box;
  }
  // The top point at x, y, or -1.
  std::int32_t TopPoint(std::int32_t box, double x, double y) const {
    const ObjectRecord& o = W().project.objects[box];
    for (std::int32_t i = 0; i <= o.lastPoint; ++i)
      if (o.points[i].x == x && o.points[i].y == y && o.points[i].z == 48) return i;
    return -1;
  }
  // The options of a run, and the top point at (96, 96) picked as the base point.
  void PickBasePoint(std::int32_t box, std::int16_t shape, std::uint8_t interface, std::uint8_t points,
                     std::uint8_t allFaces, std::uint8_t random) {
    gDeformMode = 0, gMeshMoveShape = shape, gMeshMoveInterface = interface, gMeshMovePoints = points;
    gMeshMoveAllFaces = allFaces, gMeshMoveRandom = random, gMeshMoveType = 0;
    const std::int32_t base = TopPoint(box, 96, 96);
    ASSERT_GE(base, 0);
    ASSERT_EQ(AddToPickList(slot_, W().pickList, 0, 0, 0, 0, kPickPoint, box, base, nullptr), 1);
  }
  std::array<std::uint8_t, 5> saved_{};
  std::int16_t savedShape_ = 0, savedMode_ = 0, savedSides_ = 8;
  double savedMin_ = 0, savedMax_ = 0;
};

// Radial Move Mesh, generated directly: the footprint drawn about the picked point, the
// points within the profile's width of it rise by the profile's height at their
// distance (an octagon reaches the width along the axes and the diagonals).
TEST_F(ModelMeshMove, RadialMeshMoveLiftsByTheProfileAboutThePickedPoint) {
  std::vector<ModelPoint> before;
  const std::int32_t box = MeshedBox(&before);
  // Front faces only: the box's floor, under the footprint too, stays.
  gMeshMoveSides = 8;
  PickBasePoint(box, 0, 1, 0, 0, 2);
  // The click on the picked point starts the footprint; the next gives its corner.
  RunCurveToolSteps({CurveToolClick(Local({160, 96, 48}))}, [&] { ClickWithTool(342, Local({96, 96, 48})); });
  EXPECT_TRUE(CurveToolErrors().empty()) << ::testing::PrintToString(CurveToolErrors());
  const ObjectRecord& r = W().project.objects[box];
  for (std::int32_t i = 0; i <= r.lastPoint; ++i) {
    const ModelPoint& b = before[static_cast<std::size_t>(i)];
    if (b.z != 48) {
      EXPECT_DOUBLE_EQ(r.points[i].z, b.z) << i;
      continue;
    }
    const double d = std::hypot(b.x - 96, b.y - 96), u = d / 192;
    const double lift = u < 0.5 ? 2 * u : std::max(0.0, 2 * (1 - u));
    EXPECT_NEAR(r.points[i].z, 48 + 96 * lift, 1e-6) << b.x << "," << b.y;
    EXPECT_DOUBLE_EQ(r.points[i].x, b.x);
  }
}

// A three-sided footprint points its first corner along the movement plane's x axis,
// which for a level face is the world's x whether the plane follows the reference
// plane or the picked point's normal: along +x it reaches the whole width, along -x
// half of it.
TEST_F(ModelMeshMove, RadialFootprintCornerFollowsThePlanesXAxis) {
  for (std::uint8_t relative = 0; relative <= 1; ++relative) {
    SCOPED_TRACE(relative ? "perpendicular to the base point" : "reference plane");
    const std::int32_t box = MeshedBox(nullptr);
    const std::int32_t east = TopPoint(box, 192, 96), west = TopPoint(box, 0, 96);
    ASSERT_TRUE(east >= 0 && west >= 0);
    gMeshMoveSides = 3, gMeshMoveRelativeTo = relative;
    PickBasePoint(box, 0, 1, 0, 0, 2);
    RunCurveToolSteps({CurveToolClick(Local({160, 96, 48}))}, [&] { ClickWithTool(342, Local({96, 96, 48})); });
    EXPECT_TRUE(CurveToolErrors().empty()) << ::testing::PrintToString(CurveToolErrors());
    const ObjectRecord& r = W().project.objects[box];
    // East: halfway to the corner, the tent's peak; west: on the far edge, nothing.
    EXPECT_NEAR(r.points[east].z, 144, 1e-6);
    EXPECT_NEAR(r.points[west].z, 48, 1e-6);
    ClearPickList(slot_, W().pickList, 0);
  }
}

// Radial Move Mesh, edited: the drawn footprint sets the size the edit starts from. An
// edit accepted as it stands moves nothing but the disturbance of the moved points,
// which shows the points within the footprint.
TEST_F(ModelMeshMove, RadialMeshMoveEditStartsFromTheDrawnFootprint) {
  std::vector<ModelPoint> before;
  const std::int32_t box = MeshedBox(&before);
  gMeshMoveSides = 8, gMeshMoveRandomMin = gMeshMoveRandomMax = 5;
  PickBasePoint(box, 0, 0, 1, 0, 3);
  // A footprint 100 across its corner, narrower than the profile's 192.
  const Point corner = Local({196, 96, 48});
  std::string prompts;
  RunCurveToolSteps({CurveToolClick(corner),
                     [&] {
                       prompts = PromptsTranscriptText();
                       CurveToolClick(corner)();
                     }},
                    [&] { ClickWithTool(342, Local({96, 96, 48})); });
  EXPECT_TRUE(CurveToolErrors().empty()) << ::testing::PrintToString(CurveToolErrors());
  // The edit asks for the profile's form.
  EXPECT_NE(prompts.rfind("Stretch Profile Into Desired Form"), std::string::npos) << prompts;
  const ObjectRecord& r = W().project.objects[box];
  for (std::int32_t i = 0; i <= r.lastPoint; ++i) {
    const ModelPoint& b = before[static_cast<std::size_t>(i)];
    if (b.z != 48) continue;
    // 96 away along the axes lies inside; the diagonal neighbours, 136 away, outside.
    const bool inside = std::hypot(b.x - 96, b.y - 96) < 100;
    EXPECT_NEAR(r.points[i].z, inside ? 53 : 48, 1e-9) << b.x << "," << b.y;
  }
}

// With the active plane seen along its normal (codes 4 to 7) the movement plane is made
// active the same way (7), and the window's own plane comes back after the move.
TEST_F(ModelMeshMove, AnActivePlaneSeenAlongItsNormalKeepsThatViewOfTheMovementPlane) {
  const std::int32_t box = MeshedBox(nullptr);
  gMeshMoveSides = 8, gMeshMoveRandomMin = gMeshMoveRandomMax = 5;
  PickBasePoint(box, 0, 0, 1, 0, 3);
  W().activePlane = 4;
  BuildViewMatrices(&W());
  std::int16_t during = -1;
  const Point corner = Local({196, 96, 48});
  RunCurveToolSteps({CurveToolClick(corner),
                     [&] {
                       during = W().activePlane;
                       CurveToolClick(corner)();
                     }},
                    [&] { ClickWithTool(342, Local({96, 96, 48})); });
  EXPECT_EQ(during, 7);
  EXPECT_EQ(W().activePlane, 4);
}

// Every shape's edit step asks for the profile's form, stretched or pushed.
TEST_F(ModelMeshMove, EachShapesEditStepAsksForTheProfilesForm) {
  gDeformMode = 0;
  gActiveToolId = 342;
  struct Case {
    std::int16_t shape;
    std::int32_t step;
  };
  for (const Case c : {Case{0, 3}, Case{1, 3}, Case{2, 4}})
    for (std::uint8_t push : {0, 1}) {
      gMeshMoveShape = c.shape, gMeshMoveType = push;
      const PromptChoice p = ChooseToolPrompt(c.step);
      EXPECT_EQ(p.list, 1032) << c.shape;
      EXPECT_EQ(p.items[0], push ? 91 : 90) << c.shape;
    }
}

// Move Mesh along a drawn line, edited: the profile is defined with its tool, the line
// drawn from the picked point, and the drag upward raises the profile along the
// plane's normal, lifting the points beside the line.
TEST_F(ModelMeshMove, LinearMeshMoveRaisesTheProfileByTheDrag) {
  std::vector<ModelPoint> before;
  const std::int32_t box = MeshedBox(&before);
  PickBasePoint(box, 1, 0, 1, 1, 2);
  WindowRecord& w = W();
  // Seen from an angle, so that the drag can go up the normal.
  TurnView();
  RunCurveToolSteps({[&] { CurveToolClick(Local({96, 240, 48}), 2)(); }, [&] { CurveToolMove(Local({96, 96, 72}))(); },
                     [&] { CurveToolMove(Local({96, 96, 96}))(); }, [&] { CurveToolClick(Local({96, 96, 96}))(); }},
                    [&] { ClickWithTool(342, Local({96, 96, 48})); });
  EXPECT_TRUE(CurveToolErrors().empty()) << ::testing::PrintToString(CurveToolErrors());
  const ObjectRecord& r = W().project.objects[box];
  for (std::int32_t i = 0; i <= r.lastPoint; ++i) {
    const ModelPoint& b = before[static_cast<std::size_t>(i)];
    if (b.z != 48) continue;
    // 96 across a band 192 wide: the tent's peak, as high as the drag went; on the
    // line, past its ends and beyond the band nothing rises. The row of the picked
    // point lies on the band's square end, where a pixel decides.
    const double expected = b.y == 192 && (b.x == 0 || b.x == 192) ? 96 : 48;
    if (b.y != 96) {
      EXPECT_NEAR(r.points[i].z, expected, 2.0) << b.x << "," << b.y;
    }
  }
  EXPECT_EQ(w.activePlane, 0) << "the plane code comes back";
}

// The Terrain Model tool (344) in the started program: three contour lines
// prepicked, a posted click on the site's edge, and the three landforms.
class TerrainModelTool : public ModelCurveTools {
 protected:
  void SetUp() override {
    ModelCurveTools::SetUp();
    savedStatus_ = gOperandStatusOption;
    gOperandStatusOption = 0;
    ShowPlanView(W(), -30, 230, 130);
    Pump();
  }
  void TearDown() override {
    gOperandStatusOption = savedStatus_;
    gTerrainModelType = 2;
    ModelCurveTools::TearDown();
  }
  std::int32_t TerrainShape(const std::vector<ModelPoint>& points, bool closed) {
    const std::int32_t index = CurveToolLine(points);
    ObjectRecord& o = W().project.objects[index];
    if (closed) {
      o.segments[0].previous = o.lastSegment;
      o.segments[o.lastSegment].next = 0;
    }
    return index;
  }
  std::uint8_t savedStatus_ = 0;
};

TEST_F(TerrainModelTool, PostedClickOnTheSiteBuildsEachLandform) {
  TerrainShape({{0, -100, 0}, {0, 100, 0}, {200, 100, 0}, {200, -100, 0}}, true);
  std::vector<std::int32_t> contours;
  for (int i = 0; i < 3; ++i)
    contours.push_back(TerrainShape({{-20, -50.0 + 50 * i, 10.0 + 20 * i}, {220, -50.0 + 50 * i, 10.0 + 20 * i}}, false));
  for (std::uint8_t type : {0, 1, 2}) {
    gTerrainModelType = type;
    for (std::int32_t c : contours)
      ASSERT_EQ(AddToPickList(slot_, W().pickList, 0, 0, 0, 0, kPickObject, c, -1, nullptr), 1);
    const std::int32_t before = *W().project.lastObject;
    ClickWithTool(344, Local({0, 25, 0}));
    EXPECT_TRUE(CurveToolErrors().empty()) << ::testing::PrintToString(CurveToolErrors());
    std::int32_t block = -1;
    for (std::int32_t i = before + 1; i <= *W().project.lastObject; ++i)
      if (ObjectSlotInUse(&W().project.objects[i])) block = i;
    ASSERT_GE(block, 0) << "type " << int(type);
    ObjectRecord& o = W().project.objects[block];
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) EXPECT_GE(o.segments[s].mate, 0) << "a closed block";
    EXPECT_EQ(W().pickList->last, -1);
    // Moved aside so that the next click meets the site again.
    for (std::int32_t p = 0; p <= o.lastPoint; ++p) o.points[p].x += 300 * (type + 1);
    ReprojectAndDrawObject(slot_, block, 0);
  }
}

// The Revolution tool lathes a square beside the y axis picked by its axis line; the
// spherical solid tool places a geodesic sphere with two clicks; both survive saving.
class RevolveAndSphereTools : public SweepTool {
 protected:
  void SetUp() override {
    SweepTool::SetUp();
    gRevolutionType = 0;
    gRevolutionOptions = kDefaultRevolutionOptions;
    gSphericalOptions = kDefaultSphericalSolidOptions;
    gSphericalPlaceMode = 0;
  }
  void TearDown() override {
    gRevolutionOptions = kDefaultRevolutionOptions;
    gSphericalOptions = kDefaultSphericalSolidOptions;
    SweepTool::TearDown();
  }
  static bool RevolveMated(const ObjectRecord& o) {
    for (std::int32_t s = 0; s <= o.lastSegment; ++s)
      if (o.segments[s].mate < 0 || o.segments[o.segments[s].mate].mate != s) return false;
    return true;
  }
};

TEST_F(RevolveAndSphereTools, LatheByClicksAndAGeodesicSphereSurviveSaving) {
  const std::int32_t square = SweepSquare(20, 10, 20);
  const std::int32_t before = *W().project.lastObject;
  // The profile picked by its edge, then the y axis by its line.
  const Point onProfile = Local({20, 20, 0});
  const Point onAxis = Local({0, 25, 0});
  RunCurveToolSteps({CurveToolMove(onAxis), CurveToolClick(onAxis)}, [&] { ClickWithTool(212, onProfile); });
  EXPECT_TRUE(CurveToolErrors().empty()) << ::testing::PrintToString(CurveToolErrors());
  const std::int32_t lathe = Newest();
  ASSERT_GT(lathe, before);
  const ObjectRecord& o = W().project.objects[lathe];
  EXPECT_EQ(o.flagsWord, 212);
  EXPECT_EQ(o.lastPoint + 1, 16 * 4);
  EXPECT_TRUE(RevolveMated(o)) << "one closed object";
  EXPECT_TRUE(ObjectSlotInUse(&W().project.objects[square]));

  // Tool 374: the tool's click is the centre, the second click the radius.
  const Point centre = Local({60, 0, 0});
  const Point rim = Local({80, 0, 0});
  RunCurveToolSteps({CurveToolMove(rim), CurveToolClick(rim)}, [&] { ClickWithTool(374, centre); });
  const std::int32_t sphere = Newest();
  ASSERT_GT(sphere, lathe);
  const ObjectRecord& g = W().project.objects[sphere];
  EXPECT_EQ(g.lastFace + 1, 80);
  EXPECT_EQ(g.lastPoint + 1, 42);
  EXPECT_TRUE(RevolveMated(g));
  for (std::int32_t i = 0; i <= g.lastPoint; ++i)
    EXPECT_NEAR(std::hypot(g.points[i].x - 60, g.points[i].y, g.points[i].z), 20, 1.5);

  TempFolder files;
  const std::int16_t fresh = SaveAndReadBack(files, "\x05lathe");
  ASSERT_GE(fresh, kFirstDocumentSlot);
  for (std::int32_t index : {lathe, sphere}) {
    const ObjectRecord& a = W().project.objects[index];
    const ObjectRecord& b = gWindowRecords[fresh].project.objects[index];
    ASSERT_EQ(b.lastPoint, a.lastPoint);
    for (std::int32_t i = 0; i <= a.lastPoint; ++i) {
      EXPECT_DOUBLE_EQ(b.points[i].x, a.points[i].x);
      EXPECT_DOUBLE_EQ(b.points[i].y, a.points[i].y);
      EXPECT_DOUBLE_EQ(b.points[i].z, a.points[i].z);
    }
  }
  while (gWindowRecords[fresh].nextWindow != fresh) ReleaseReadWindow(gWindowRecords[fresh].nextWindow);
  FreeWindowRecord(fresh);
}

}  // namespace

// The shape tools in the started program: a rectangle drawn with Extrude becomes a box,
// its top face picked by a click takes an outline drawn with the rectangle tool, and the
// result survives saving and opening; two Undos leave the project empty.
class ShapeInsertTools : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    RecordedErrors().clear();
    ShowGridSnappedPlanView(W(), -10, 30, 20);
    Pump();
    // The settings these tests change are the user's: later tests in the process get them back.
    savedHeight_ = gCurrentHeight, savedHeightMode_ = gHeightInputMode, savedDirection_ = gExtrusionDirection;
    savedFaceMethod_ = gPickFaceMethod, savedOtherFace_ = gOtherInsertFace;
    gCurrentHeight = 10;
    gHeightInputMode = 0;
    gExtrusionDirection = 0;
    gPickFaceMethod = 1;
    gOtherInsertFace = -1;
  }
  void TearDown() override {
    gCurrentHeight = savedHeight_, gHeightInputMode = savedHeightMode_, gExtrusionDirection = savedDirection_;
    gPickFaceMethod = savedFaceMethod_, gOtherInsertFace = savedOtherFace_;
    gActiveToolId = 190;
    gShapeGenerationMode = 201;
    host::headless::SetIdleHandler(nullptr);
    ShellWindowTest::TearDown();
  }
  double savedHeight_ = 0;
  std::remove_reference_t<decltype(gHeightInputMode)> savedHeightMode_{};
  std::remove_reference_t<decltype(gExtrusionDirection)> savedDirection_{};
  std::remove_reference_t<decltype(gPickFaceMethod)> savedFaceMethod_{};
  std::remove_reference_t<decltype(gOtherInsertFace)> savedOtherFace_{};
  Point ShapeGlobal(Point local) const {
    SetPort(W().window);
    LocalToGlobal(&local);
    return Point{local.h + gGlobalOrigin.x, local.v + gGlobalOrigin.y};
  }
  void ShapeClick(Point local) const {
    for (std::int32_t i = 0; i <= *W().project.lastObject; ++i)
      if (ObjectSlotInUse(&W().project.objects[i])) UpdateObjectProjection(slot_, i);
    host::headless::AdvanceClock(2000);
    const Point g = ShapeGlobal(local);
    host::headless::MoveMouse(g.h, g.v);
    host::headless::Click(g.h, g.v);
  }
  // A rectangle from corner to corner with the rectangle tool.
  void DrawRectangle(ModelPoint a, ModelPoint b) {
    SelectTool(230);
    gActiveToolId = 230;
    const Point second = Local(b);
    RunStepsWhileToolWaits({[this, second] { ShapeClick(second); }}, [&] {
      ShapeClick(Local(a));
      Pump();
    });
    Pump();
  }
};

std::vector<unsigned char> ShapeFileName(const std::string& text) {
  std::vector<unsigned char> out(text.size() + 1, static_cast<unsigned char>(text.size()));
  std::memcpy(out.data() + 1, text.data(), text.size());
  return out;
}

TEST_F(ShapeInsertTools, ExtrudedRectangleTakesAnOutlineOnItsTopFace) {
  gShapeGenerationMode = 201;
  DrawRectangle({0, 0, 0}, {10, 10, 0});
  std::vector<std::int32_t> live = LiveObjects();
  ASSERT_EQ(live.size(), 1u) << ::testing::PrintToString(RecordedErrors().size());
  const std::int32_t box = live[0];
  EXPECT_EQ(LiveFaceCount(W().project.objects[box]), 6);
  EXPECT_NEAR(std::fabs(ObjectVolume(&W().project.objects[box], nullptr)), 1000, 1e-6);

  // The top face picked by a click inside it.
  gActiveToolId = 190;
  gCurrentPickLevel = 3;
  ShapeClick(Local({5, 5, 10}));
  Pump();
  ASSERT_EQ(W().pickList->last, 0);
  ASSERT_EQ(W().pickList->entries[0].kind, 3);
  const ObjectRecord& picked = W().project.objects[box];
  const std::int32_t top = W().pickList->entries[0].subEntity;
  const std::int32_t topSegment = picked.outlines[picked.faces[top].firstOutline].firstSegment;
  ASSERT_NEAR(picked.points[picked.segments[topSegment].startPoint].z, 10, 1e-9) << "the top face is picked";

  gShapeGenerationMode = 203;
  DrawRectangle({3, 3, 10}, {7, 7, 10});
  EXPECT_TRUE(RecordedErrors().empty()) << RecordedErrors().size();
  const ObjectRecord& o = W().project.objects[box];
  EXPECT_EQ(LiveFaceCount(o), 7);
  EXPECT_TRUE(ObjectClosed(o));
  EXPECT_NEAR(std::fabs(ObjectVolume(&o, nullptr)), 1000, 1e-6);
  const std::int32_t points = o.lastPoint, segments = o.lastSegment;

  // Saved and opened again: the same counts and points.
  TempFolder files;
  std::int16_t folder = -1;
  ASSERT_EQ(GetWorkingDirNumber(win32::WindowsPath(files.path()).c_str(), &folder), noErr);
  ASSERT_EQ(SaveProjectToFile(slot_, folder, ShapeFileName("inserted.kvq").data()), 0);
  const std::int16_t copy = FindFreeWindowSlot();
  ASSERT_GE(copy, kFirstDocumentSlot);
  ASSERT_EQ(InitWindowRecord(copy, kModelWindowKind), 0);
  gWindowRecords[copy].slotState = kSlotHidden;
  if (gHighestWindowSlot < copy) gHighestWindowSlot = copy;
  WindowTitleRecord* title = TitleRecordOf(gWindowRecords[copy]);
  title->folder = folder;
  const auto name = ShapeFileName("inserted.kvq");
  std::memcpy(title->name, name.data(), name.size());
  ASSERT_EQ(ReadProjectFile(copy, title, 2, 0), 1);
  std::int32_t found = 0;
  for (std::int32_t i = 0; i <= *gWindowRecords[copy].project.lastObject; ++i) {
    const ObjectRecord& r = gWindowRecords[copy].project.objects[i];
    if (!ObjectSlotInUse(&r)) continue;
    ++found;
    EXPECT_EQ(LiveFaceCount(r), 7);
    EXPECT_EQ(r.lastPoint, points);
    EXPECT_EQ(r.lastSegment, segments);
    for (std::int32_t p = 0; p <= points && p <= r.lastPoint; ++p) {
      EXPECT_DOUBLE_EQ(r.points[p].x, o.points[p].x);
      EXPECT_DOUBLE_EQ(r.points[p].z, o.points[p].z);
    }
  }
  EXPECT_EQ(found, 1);
  while (gWindowRecords[copy].nextWindow != copy) ReleaseReadWindow(gWindowRecords[copy].nextWindow);
  FreeWindowRecord(copy);

  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(UndoLastStep(slot_, W().journal, W().journalEnd, W().journalNewest, 1), 1) << i;
  EXPECT_TRUE(LiveObjects().empty());
}

}  // namespace apptest


namespace apptest {

// The Heights menu's height is the one the shape tools build with: a listed height chosen
// from the menu gives the box that height; Graphic/Keyed leaves it to a drag.
TEST_F(ShapeInsertTools, AHeightChosenFromTheHeightsMenuIsTheHeightOfTheNextBox) {
  gShapeGenerationMode = 201;
  struct Case {
    int item;
    double height;
  };
  // English heights: 240, 192, 120, 96, 48, 24, 12 from item 3, then the same negated.
  for (const Case c : {Case{9, 12}, Case{8, 24}, Case{10, -12}}) {
    SCOPED_TRACE(c.item);
    ASSERT_TRUE(QueueMenuChoice("Heights", {c.item}));
    Pump();
    EXPECT_EQ(gHeightInputMode, 0);
    const std::vector<std::int32_t> before = LiveObjects();
    DrawRectangle({0, 0, 0}, {10, 10, 0});
    const std::vector<std::int32_t> after = LiveObjects();
    ASSERT_EQ(after.size(), before.size() + 1);
    const ObjectRecord& box = W().project.objects[after.back()];
    double top = -1e9, bottom = 1e9;
    for (std::int32_t p = 0; p <= box.lastPoint; ++p) top = std::max(top, box.points[p].z), bottom = std::min(bottom, box.points[p].z);
    EXPECT_NEAR(top - bottom, std::fabs(c.height), 1e-9);
    EXPECT_NEAR(std::fabs(ObjectVolume(&box, nullptr)), 100 * std::fabs(c.height), 1e-6);
  }
  // Graphic/Keyed: the box waits for its height to be dragged; Escape leaves no box.
  ASSERT_TRUE(QueueMenuChoice("Heights", {1}));
  Pump();
  EXPECT_EQ(gHeightInputMode, 1);
  const std::size_t count = LiveObjects().size();
  SelectTool(230);
  gActiveToolId = 230;
  const Point second = Local({10, 10, 0});
  bool waitedForHeight = false;
  RunStepsWhileToolWaits({[this, second] { ShapeClick(second); },
                          [&] {
                            waitedForHeight = true;
                            host::headless::PressKey(win32::VK_ESCAPE);
                          }},
                         [&] {
                           ShapeClick(Local({0, 0, 0}));
                           Pump();
                         });
  Pump();
  EXPECT_TRUE(waitedForHeight);
  EXPECT_EQ(LiveObjects().size(), count);
}

// Pick Options: "Clicking Inside Boundaries" picks the top face with one click inside it;
// "Clicking On Edges" does not; the deselect beep follows its check box.
TEST_F(ShapeInsertTools, PickOptionsChooseHowFacesArePickedAndWhetherDeselectingBeeps) {
  gShapeGenerationMode = 201;
  DrawRectangle({0, 0, 0}, {10, 10, 0});
  dialogtest::Script script;
  auto pickOptions = [&](std::initializer_list<int> items) {
    script = dialogtest::Script{};
    for (int item : items) script.Add(5052, [item](win32::HWND d) { dialogtest::ClickItem(d, item); });
    script.Add(5052, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
    script.Install();
    ASSERT_TRUE(QueueMenuChoice("Options", {7}));
    Pump();
    host::headless::SetIdleHandler(nullptr);
    EXPECT_TRUE(script.Done());
  };
  auto clickInsideTop = [&] {
    gActiveToolId = 190;
    gCurrentPickLevel = 3;
    ShapeClick(Local({5, 5, 10}));
    Pump();
  };
  pickOptions({5});
  clickInsideTop();
  EXPECT_EQ(W().pickList->last, -1) << "one click inside picks nothing by edges";
  pickOptions({6});
  clickInsideTop();
  ASSERT_EQ(W().pickList->last, 0);
  EXPECT_EQ(W().pickList->entries[0].kind, 3);

  // A click on nothing deselects, with the beep only while its box is checked.
  auto deselectBeeps = [&] {
    const int beeps = host::headless::BeepCount();
    ShapeClick(Local({14, 5, 0}));
    Pump();
    EXPECT_EQ(W().pickList->last, -1);
    return host::headless::BeepCount() > beeps;
  };
  EXPECT_TRUE(deselectBeeps());
  pickOptions({7});  // Beep When Deselecting Picked Elements off
  clickInsideTop();
  ASSERT_EQ(W().pickList->last, 0);
  EXPECT_FALSE(deselectBeeps());
  pickOptions({7});
}


// Triangulation Options' Strict Planarity Test: a box whose top corner stands a hundredth
// above the others is planar enough for the triangulate tool, until the strict test is
// checked in the dialog.
TEST_F(ShapeInsertTools, StrictPlanarityFromItsDialogDecidesWhichFacesTheTriangulateToolCuts) {
  gShapeGenerationMode = 201;
  DrawRectangle({0, 0, 0}, {10, 10, 0});
  ASSERT_EQ(LiveObjects().size(), 1u);
  const std::int32_t box = LiveObjects()[0];
  ObjectRecord& o = W().project.objects[box];
  for (std::int32_t p = 0; p <= o.lastPoint; ++p)
    if (o.points[p].x == 10 && o.points[p].y == 10 && o.points[p].z == 10) o.points[p].z = 10.01;
  auto triangulationOptions = [&](std::initializer_list<int> items) {
    dialogtest::Script script;
    for (int item : items) script.Add(5029, [item](win32::HWND d) { dialogtest::ClickItem(d, item); });
    script.Add(5029, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
    script.Install();
    ASSERT_TRUE(QueueMenuChoice("Options", {17, 32}));
    Pump();
    host::headless::SetIdleHandler(nullptr);
    EXPECT_TRUE(script.Done()) << (script.failures.empty() ? "" : script.failures[0]);
  };
  auto triangulate = [&] {
    RecordedErrors().clear();
    gActiveToolId = 190;
    gCurrentPickLevel = 4;
    ShapeClick(Local({5, 0, 0}));
    Pump();
    EXPECT_EQ(W().pickList->last, 0) << "the box is picked";
    SelectTool(346);
    gActiveToolId = 346;
    ShapeClick(Local({14, 5, 0}));
    Pump();
    return LiveFaceCount(W().project.objects[box]);
  };
  triangulationOptions({4});  // non planar faces only, the strict test off
  EXPECT_EQ(triangulate(), 6);
  ASSERT_EQ(RecordedErrors().size(), 1u);
  EXPECT_EQ(RecordedErrors()[0].list * 1000 + RecordedErrors()[0].index, 130042) << "every face is planar enough";
  triangulationOptions({10});
  EXPECT_GT(triangulate(), 6) << "the faces at the raised corner are cut";
  EXPECT_TRUE(ObjectClosed(W().project.objects[box]));
  triangulationOptions({10});
}

// A pick list that still names faces an object no longer has (an entry kept from before
// the object changed): the tool passes them over and cuts the faces that exist.
TEST_F(ShapeInsertTools, TheTriangulateToolPassesOverFacesItsObjectNoLongerHas) {
  gShapeGenerationMode = 201;
  DrawRectangle({0, 0, 0}, {10, 10, 0});
  ASSERT_EQ(LiveObjects().size(), 1u);
  const std::int32_t box = LiveObjects()[0];
  {
    dialogtest::Script script;
    script.Add(5029, [](win32::HWND d) { dialogtest::ClickItem(d, 5); });  // all faces
    script.Add(5029, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
    script.Install();
    ASSERT_TRUE(QueueMenuChoice("Options", {17, 32}));
    Pump();
    host::headless::SetIdleHandler(nullptr);
    ASSERT_TRUE(script.Done());
  }
  RecordedErrors().clear();
  for (std::int32_t face : {0, 1, 40, -3}) {
    std::int16_t entry = -1;
    ASSERT_EQ(AddToPickList(slot_, W().pickList, 0, 0, 0, 0, kPickFace, box, face, &entry), 1);
  }
  SelectTool(346);
  gActiveToolId = 346;
  ShapeClick(Local({14, 5, 0}));
  Pump();
  EXPECT_EQ(LiveFaceCount(W().project.objects[box]), 8) << "faces 0 and 1 cut in two each";
  EXPECT_TRUE(ObjectClosed(W().project.objects[box]));
  {
    dialogtest::Script script;
    script.Add(5029, [](win32::HWND d) { dialogtest::ClickItem(d, 5); });
    script.Add(5029, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
    script.Install();
    ASSERT_TRUE(QueueMenuChoice("Options", {17, 32}));
    Pump();
    host::headless::SetIdleHandler(nullptr);
  }
}
}  // namespace apptest
