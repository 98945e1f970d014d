// Creating tools that run out of memory part way, in the started program: every
// allocation of the operation failing in turn, the project keeps the objects it had.
#include <functional>
#include <vector>

#include "model/cmesh.h"
#include "model/groups.h"
#include "model/objects.h"
#include "model/picklist.h"
#include "model/toolsettings.h"
#include "model/topology.h"
#include "model/undo.h"
#include "platform/win32/memory.h"
#include "shell/tooldispatch.h"
#include "tests/app/shell_fixture.h"
#include "tests/model/reported_errors.h"
#include "tests/ui/dialog_script.h"
#include "views/objectdraw.h"
#include "views/projectpoints.h"

namespace apptest {
namespace {

class CreationFailures : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    RecordedErrors().clear();
    WindowRecord& w = W();
    w.gridSnap = w.objectSnap = w.directionSnap = 0;
    ShowPlanView(w, -10, 110, 60);
    Pump();
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    win32::FailGlobalAllocForTesting(0);
    gActiveToolId = kPickToolId;
    ResetCurveMeshSettings();  // a fresh program's (one program a process)
    gOperandStatusOption = 1;
    ShellWindowTest::TearDown();
  }
  ObjectRecord& Object(std::int32_t i) const { return W().project.objects[i]; }
  std::int32_t Line(const std::vector<ModelPoint>& points) {
    EXPECT_EQ(GrowObjectArray(slot_, 1), 0);
    const std::int32_t index = ++*W().project.lastObject;
    const auto n = static_cast<std::int32_t>(points.size());
    EXPECT_EQ(ReserveNewObjectArrays(slot_, index, 1, 1, n, n), 0);
    ObjectRecord& o = Object(index);
    std::vector<std::int32_t> ids;
    for (const ModelPoint& p : points) ids.push_back(AddObjectPoint(&o, &p));
    EXPECT_EQ(AddFace(&o, n, ids.data()), 1);
    o.segments[0].previous = -1;
    o.segments[o.lastSegment].next = -1;
    AddNewObjectToGroupTree(slot_);
    DrawNewObjectInViews(slot_, index);
    Pump();
    return index;
  }
  void ClickAt(ModelPoint p) {
    for (std::int32_t i = 0; i <= *W().project.lastObject; ++i)
      if (ObjectSlotInUse(&Object(i))) UpdateObjectProjection(slot_, i);
    ClickOn(p);
  }
  // A click as the window's projections stand.
  void ClickOn(ModelPoint p) {
    const Point at = ScreenPointOf(slot_, p);
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(at.h, at.v);
    host::headless::Click(at.h, at.v);
    Pump();
  }
};

TEST_F(CreationFailures, AControlledMeshOutOfMemoryLeavesTheLinesItWasMadeFrom) {
  // Controlled Mesh Options: Construct Directly. Two lines picked with the pick tool, then
  // the tool's click; each allocation in turn fails until the mesh is made. After each
  // failure the pick tool picks what the window shows by clicks on the edges.
  dialogtest::Script script;
  script.Add(5049, [](win32::HWND d) { dialogtest::ClickItem(d, 5); });
  script.Add(5049, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
  // Status Of Objects: the lines are kept as they are once the mesh is made.
  script.Add(5051, [](win32::HWND d) { dialogtest::ClickItem(d, 8); });
  script.Add(5051, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
  script.Install();
  ASSERT_TRUE(QueueMenuChoice("Options", {17, 5}));
  Pump();
  ASSERT_TRUE(QueueMenuChoice("Options", {17, 1}));
  Pump();
  host::headless::SetIdleHandler(nullptr);
  ASSERT_TRUE(script.Done()) << ::testing::PrintToString(script.failures);
  const std::int32_t a = Line({{0, 0, 0}, {20, 30, 0}, {40, 0, 0}, {60, 30, 0}, {80, 0, 0}});
  const std::int32_t b = Line({{0, 40, 10}, {20, 10, 10}, {40, 40, 10}, {60, 10, 10}, {80, 40, 10}});
  const std::int32_t last = *W().project.lastObject;
  bool made = false;
  int failures = 0, lateFailures = 0;
  for (int n = 1; n < 1000 && !made; ++n) {
    SCOPED_TRACE(n);
    if (W().pickList->last != 1) {
      ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
      ClearPickList(slot_, W().pickList, 1);
      ClickAt({10, 15, 0});
      ClickAt({10, 25, 10});
      ASSERT_EQ(W().pickList->last, 1);
    }
    if (gActiveToolId != 348) {
      ASSERT_TRUE(ChooseToolFromPalette(348));
    }
    const std::int32_t journal = *W().journalNewest;
    win32::FailGlobalAllocForTesting(n);
    ClickAt({50, -25, 0});
    const bool failed = win32::FailGlobalAllocForTesting(0) == 0;
    // The lines are as they were, and still counted, whatever failed.
    for (std::int32_t line : {a, b}) {
      ASSERT_LE(line, *W().project.lastObject) << "the line is still counted";
      EXPECT_TRUE(ObjectSlotInUse(&Object(line)));
      EXPECT_EQ(Object(line).lastPoint, 4);
    }
    std::vector<std::int32_t> live;
    for (std::int32_t i = last + 1; i <= *W().project.lastObject; ++i)
      if (ObjectSlotInUse(&Object(i))) live.push_back(i);
    if (!failed) {
      // Made with every allocation: each one before it has failed once.
      made = true;
      EXPECT_EQ(live.size(), 1u) << "the mesh";
      break;
    }
    ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
    if (live.size() == 1 && *W().journalNewest != journal) {
      // Made, an allocation after it failed (its colour, its projection, its undo step):
      // a click on its edge picks it, and the Delete key takes it away.
      ++lateFailures;
      ClearPickList(slot_, W().pickList, 1);
      ClickOn({0, 20, 5});
      ASSERT_EQ(W().pickList->last, 0) << "the mesh picked by its edge";
      EXPECT_EQ(W().pickList->entries[0].object, live[0]);
      host::headless::PressKey(win32::VK_BACK);
      Pump();
      ASSERT_FALSE(ObjectSlotInUse(&Object(live[0]))) << "deleted";
    } else {
      ++failures;
      EXPECT_TRUE(live.empty()) << "no half-made mesh";
      EXPECT_EQ(*W().journalNewest, journal) << "no undo step";
    }
    // The lines are picked again by clicks on their edges, as the window shows them.
    ClearPickList(slot_, W().pickList, 1);
    ClickOn({10, 15, 0});
    ClickOn({10, 25, 10});
    ASSERT_EQ(W().pickList->last, 1) << "both lines picked";
    EXPECT_EQ(W().pickList->entries[0].object, a);
    EXPECT_EQ(W().pickList->entries[1].object, b);
  }
  EXPECT_TRUE(made);
  EXPECT_GT(failures, 0);
  EXPECT_GT(lateFailures, 0);
}

}  // namespace
}  // namespace apptest
