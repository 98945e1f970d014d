// The controlled-curve and controlled-mesh tools in the started program, on a plan view
// whose mapping the test reads: lines picked by posted clicks are smoothed directly or
// through the control-point edit (a posted drag), and two picked lines become a
// controlled mesh that undo takes away again.
#include <cmath>
#include <cstring>
#include <string>
#include <functional>
#include <vector>

#include "input/picklist.h"
#include "files/openproject.h"
#include "files/projectfile.h"
#include "files/windowsetup.h"
#include "input/picking.h"
#include "model/planes.h"
#include "platform/win32/paths.h"
#include "toolbox/files.h"
#include "tools/generate/shapegeneration.h"
#include "tools/options/modelingdialogs.h"
#include "tools/options/toolstate.h"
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
#include "tools/generate/topology.h"
#include "views/objectdraw.h"
#include "views/redraw.h"
#include "views/viewstate.h"

namespace apptest {
namespace {

// A plan view from x = left to right, y within +-halfHeight scaled to the window's shape.
void ShowPlanView(WindowRecord& w, double left, double right, double halfHeight) {
  w.viewAngles[0] = w.viewAngles[1] = w.viewAngles[2] = 0;
  const double aspect = double(w.drawingRect.bottom - w.drawingRect.top) / (w.drawingRect.right - w.drawingRect.left);
  w.viewRect[0] = left, w.viewRect[2] = right;
  w.viewRect[1] = -halfHeight * aspect, w.viewRect[3] = halfHeight * aspect;
  UpdateViewScale(&w);
  BuildViewMatrices(&w);
  SetPort(w.window);
  InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
}

class ModelCurveTools : public ShellWindowTest {
 protected:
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

}  // namespace

// The shape tools in the started program: a rectangle drawn with Extrude becomes a box,
// its top face picked by a click takes an outline drawn with the rectangle tool, and the
// result survives saving and opening; two Undos leave the project empty.
class ShapeInsertTools : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    RecordedErrors().clear();
    WindowRecord& w = W();
    w.gridSnap = 1;
    w.snapModule[0] = w.snapModule[1] = w.snapModule[2] = 1;
    w.objectSnap = w.directionSnap = 0;
    ShowPlanView(w, -10, 30, 20);
    Pump();
    gKeyedHeight = 10;
    gGraphicHeightMode = 0;
    gExtrusionDirection = 0;
    gPickFaceMethod = 1;
    gOtherInsertFace = -1;
  }
  void TearDown() override {
    gActiveToolId = 190;
    gShapeGenerationMode = 201;
    host::headless::SetIdleHandler(nullptr);
    ShellWindowTest::TearDown();
  }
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
  std::vector<std::int32_t> LiveObjects() const {
    std::vector<std::int32_t> out;
    for (std::int32_t i = 0; i <= *W().project.lastObject; ++i)
      if (ObjectSlotInUse(&W().project.objects[i])) out.push_back(i);
    return out;
  }
  static std::int32_t ShapeFaces(const ObjectRecord& o) {
    std::int32_t n = 0;
    for (std::int32_t f = 0; f <= o.lastFace; ++f) n += o.faces[f].firstOutline >= 0;
    return n;
  }
  static bool ShapeClosed(const ObjectRecord& o) {
    for (std::int32_t s = 0; s <= o.lastSegment; ++s)
      if (o.segments[s].startPoint >= 0 && o.segments[s].mate < 0) return false;
    return o.lastSegment >= 0;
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
  EXPECT_EQ(ShapeFaces(W().project.objects[box]), 6);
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
  EXPECT_EQ(ShapeFaces(o), 7);
  EXPECT_TRUE(ShapeClosed(o));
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
    EXPECT_EQ(ShapeFaces(r), 7);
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
