// The controlled-curve and controlled-mesh tools in the started program, on a plan view
// whose mapping the test reads: lines picked by posted clicks are smoothed directly or
// through the control-point edit (a posted drag), and two picked lines become a
// controlled mesh that undo takes away again.
#include <cmath>
#include <functional>
#include <vector>

#include "input/picklist.h"
#include "model/groups.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/projection.h"
#include "model/undo.h"
#include "shell/errors.h"
#include "shell/tooldispatch.h"
#include "tests/model/reported_errors.h"
#include "platform/host/headless.h"
#include "shell/prompts.h"
#include "shell/toolinput.h"
#include "tests/app/shell_fixture.h"
#include "tools/edit/ccurve.h"
#include "tools/edit/cmesh.h"
#include "tools/edit/cmeshcreate.h"
#include "tools/edit/edittools.h"
#include "tools/generate/matelinks.h"
#include "tools/options/deformoptions.h"
#include "tools/options/modelingdialogs.h"
#include "input/picking.h"
#include "tools/generate/topology.h"
#include "views/objectdraw.h"
#include "views/redraw.h"
#include "views/viewstate.h"

namespace apptest {
namespace {

class ModelCurveTools : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    ResetCurveMeshSettings();
    RecordedErrors().clear();
    WindowRecord& w = W();
    w.gridSnap = w.objectSnap = w.directionSnap = 0;
    w.viewAngles[0] = w.viewAngles[1] = w.viewAngles[2] = 0;
    const double aspect = double(w.drawingRect.bottom - w.drawingRect.top) / (w.drawingRect.right - w.drawingRect.left);
    w.viewRect[0] = -10, w.viewRect[2] = 110;
    w.viewRect[1] = -60 * aspect, w.viewRect[3] = 60 * aspect;
    UpdateViewScale(&w);
    BuildViewMatrices(&w);
    SetPort(w.window);
    InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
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

TEST_F(ModelCurveTools, DraggedControlPointIsStoredWithNewSamples) {
  const std::int32_t line = CurveToolLine(kToolZigzag);
  gCurveInterface = 0;
  gCurveType[2] = 2;
  gCurveDegree[2] = 3;
  const Point pick = OnLine(kToolZigzag);
  const Point at = Local(kToolZigzag[2]);
  const Point to{at.h, at.v - 30};
  const Point away{at.h, at.v + 150};
  RunCurveToolSteps({CurveToolMove(at), CurveToolClick(at), CurveToolMove(to), CurveToolClick(to),
                     CurveToolClick(away, 2)},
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
  UndoLastStep(slot_, W().journal, W().journalEnd, W().journalNewest, 1);
  Pump();
  for (int i = 0; i < 8; ++i) {
    EXPECT_DOUBLE_EQ(W().project.objects[box].points[i].x, before[i].x) << i;
  }
}

}  // namespace
}  // namespace apptest
