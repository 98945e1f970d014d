// The Parallel Objects tool in the started program, chosen from the tools palette with
// its options set in the Parallel Objects dialog from Options > Modeling Options: a
// surface thickened into a shell past a free edge of no length, and Escape stopping it.
#include <cmath>
#include <functional>
#include <vector>

#include "base/errors.h"
#include "model/generationsettings.h"
#include "model/groups.h"
#include "model/picklist.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/topology.h"
#include "model/undo.h"
#include "shell/tooldispatch.h"
#include "tests/app/shell_fixture.h"
#include "tests/model/reported_errors.h"
#include "tests/ui/dialog_script.h"
#include "views/objectdraw.h"
#include "views/projectpoints.h"

namespace apptest {
namespace {

constexpr std::int32_t kParallelOptions = 5073;
constexpr int kParallelItem = 16, kDouble = 5, kSlabOut = 18;

class ParallelRoads : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    RecordedErrors().clear();
    WindowRecord& w = W();
    w.gridSnap = w.objectSnap = w.directionSnap = 0;
    ShowPlanView(w, -10, 50, 30);
    Pump();
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    gActiveToolId = kPickToolId;
    gParallelOptions = kDefaultParallelOptions;  // a fresh program's (one program a process)
    ShellWindowTest::TearDown();
  }
  ObjectRecord& Object(std::int32_t i) const { return W().project.objects[i]; }
  // A surface of one face through the points, drawn.
  std::int32_t Surface(const std::vector<ModelPoint>& points) {
    EXPECT_EQ(GrowObjectArray(slot_, 1), 0);
    const std::int32_t index = ++*W().project.lastObject;
    const auto n = static_cast<std::int32_t>(points.size());
    EXPECT_EQ(ReserveNewObjectArrays(slot_, index, 1, 1, n, n), 0);
    ObjectRecord& o = Object(index);
    std::vector<std::int32_t> ids;
    for (const ModelPoint& p : points) ids.push_back(AddObjectPoint(&o, &p));
    EXPECT_EQ(AddFace(&o, n, ids.data()), 1);
    AddNewObjectToGroupTree(slot_);
    DrawNewObjectInViews(slot_, index);
    Pump();
    return index;
  }
  void SetOptions(const std::function<void(dialogtest::Script&)>& fill) {
    dialogtest::Script script;
    fill(script);
    script.Add(kParallelOptions, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
    script.Install();
    ASSERT_TRUE(QueueMenuChoice("Options", {17, kParallelItem}));
    Pump();
    host::headless::SetIdleHandler(nullptr);
    EXPECT_TRUE(script.Done()) << ::testing::PrintToString(script.failures);
  }
  // The tool from the palette; its click posted at the world point, with any keys after it.
  void ClickWithTool(ModelPoint p, const std::vector<win32::UINT>& keys = {}) {
    ASSERT_TRUE(ChooseToolFromPalette(363));
    ASSERT_EQ(gActiveToolId, 363);
    for (std::int32_t i = 0; i <= *W().project.lastObject; ++i)
      if (ObjectSlotInUse(&Object(i))) UpdateObjectProjection(slot_, i);
    const Point at = ScreenPointOf(slot_, p);
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(at.h, at.v);
    host::headless::Click(at.h, at.v);
    for (win32::UINT k : keys) host::headless::PressKey(k);
    Pump();
  }
  std::vector<std::int32_t> LiveAfter(std::int32_t first) const {
    std::vector<std::int32_t> out;
    for (std::int32_t i = first + 1; i <= *W().project.lastObject; ++i)
      if (ObjectSlotInUse(&Object(i))) out.push_back(i);
    return out;
  }
  static std::vector<int> Errors() {
    std::vector<int> ids;
    for (const ErrorReport& e : RecordedErrors()) ids.push_back(e.list * 1000 + e.index);
    return ids;
  }
};

TEST_F(ParallelRoads, ASurfaceWithAFreeEdgeOfNoLengthThickensIntoAnUprightShell) {
  // Double Parallel, Out, with a slab offset of 24: the square floor rises into a slab 24
  // thick whose sides stand on the square's edges. Its first corner is there twice, an
  // edge of no length between: every side still takes the plane of its own edge.
  SetOptions([](dialogtest::Script& s) {
    s.Add(kParallelOptions, [](win32::HWND d) { dialogtest::ClickItem(d, kDouble); });
    s.Fill(kParallelOptions, kSlabOut, "24");
  });
  ASSERT_EQ(gParallelOptions.kind, 1);
  ASSERT_EQ(gParallelOptions.offsets[2], 24);
  const std::int32_t floor = Surface({{0, 0, 0}, {0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}});
  ClickWithTool({0, 5, 0});
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  const std::vector<std::int32_t> made = LiveAfter(floor);
  ASSERT_EQ(made.size(), 1u);
  // The front copy of each point straight above it, the back copy on it.
  const ObjectRecord& o = Object(made[0]);
  const ObjectRecord& f = Object(floor);
  const std::int32_t n = f.lastPoint + 1;
  ASSERT_EQ(o.lastPoint + 1, 2 * n);
  for (std::int32_t p = 0; p <= o.lastPoint; ++p) {
    const ModelPoint& q = o.points[p];
    const ModelPoint& under = f.points[p % n];
    EXPECT_NEAR(q.x, under.x, 1e-9) << p;
    EXPECT_NEAR(q.y, under.y, 1e-9) << p;
    EXPECT_NEAR(q.z, p < n ? 24 : 0, 1e-9) << p;
  }
}

TEST_F(ParallelRoads, EscapeStopsTheToolWithNothingMade) {
  // The surface picked first; Escape pressed as the tool's click comes: the points are
  // never all placed, the copy goes and the surface is left as it was, without a message.
  const std::int32_t floor = Surface({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}});
  ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
  for (std::int32_t i = 0; i <= *W().project.lastObject; ++i) UpdateObjectProjection(slot_, i);
  const Point on = ScreenPointOf(slot_, {0, 5, 0});
  host::headless::AdvanceClock(2000);
  host::headless::MoveMouse(on.h, on.v);
  host::headless::Click(on.h, on.v);
  Pump();
  ASSERT_EQ(W().pickList->last, 0);
  const std::int32_t journal = *W().journalNewest;
  ClickWithTool({30, 5, 0}, {win32::VK_ESCAPE});
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  EXPECT_TRUE(LiveAfter(floor).empty());
  EXPECT_EQ(*W().journalNewest, journal);
  EXPECT_EQ(Object(floor).lastPoint, 3);
  // Without Escape the same click makes the parallel surface.
  ClickWithTool({0, 5, 0});
  EXPECT_EQ(LiveAfter(floor).size(), 1u);
}

}  // namespace
}  // namespace apptest
