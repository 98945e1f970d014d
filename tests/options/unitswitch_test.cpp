// A project's working units changed through Options > Working Units..., and objects pasted
// from a project of the other units: what the window's planes and axes are afterwards.
#include <algorithm>
#include <string>
#include <vector>

#include "base/unitsystems.h"
#include "model/clipboard.h"
#include "model/picklist.h"
#include "shell/menubar.h"
#include "tests/model/project_fixture.h"
#include "tests/options/options_fixture.h"
#include "views/planes.h"

namespace {

using optionstest::OptionsTest;

struct Cubes : ProjectTest {
  using ProjectTest::BuildUnitCube;
  using ProjectTest::NewNode;
};

class UnitSwitchTest : public OptionsTest {
 protected:
  void Menu(const std::string& menu, std::initializer_list<int> path, std::vector<Step> steps = {}) {
    RunWith(
        [&] {
          ASSERT_TRUE(apptest::QueueMenuChoice(menu, path)) << menu;
          Pump();
        },
        std::move(steps));
  }
  // Options > Working Units...: the unit type, with the other system's default values.
  void UseUnits(bool metric) {
    Menu("Options", {2}, {Click(5022, metric ? 6 : 5), Click(2935, 5), Ok(2935), Ok(5022)});
  }
  static WindowRecord& Current() { return gWindowRecords[gCurrentWindow]; }
  static double Width(const ObjectRecord& o) {
    double low = o.points[0].x, high = low;
    for (std::int32_t p = 0; p <= o.lastPoint; ++p) low = std::min(low, o.points[p].x), high = std::max(high, o.points[p].x);
    return high - low;
  }
};

// With the other system's defaults the grid is the new system's, and each world axis runs
// over the first plane's new extent along itself.
TEST_F(UnitSwitchTest, DefaultValuesGiveTheWorldAxesTheNewGridsExtent) {
  for (const bool metric : {true, false}) {
    SCOPED_TRACE(metric ? "to metric" : "to English");
    UseUnits(metric);
    WindowRecord& w = Current();
    ASSERT_EQ(w.unitFormat->unitType, metric ? kMetricUnits : kEnglishUnits);
    const double reach = metric ? 10 * 100 : 4 * 96;
    EXPECT_EQ(w.planes[0].gridExtents[3], reach);
    for (int axis = 0; axis < 3; ++axis) {
      const AxisLineRecord& line = w.worldAxes[axis];
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ((&line.worldStart.x)[k], k == axis ? -reach : 0) << axis << " " << k;
        EXPECT_EQ((&line.worldEnd.x)[k], k == axis ? reach : 0) << axis << " " << k;
      }
    }
  }
}

// Objects copied in an English project and pasted into a metric one that has none: the
// objects are scaled, the window's arbitrary plane is not.
TEST_F(UnitSwitchTest, APasteIntoAnEmptyProjectOfOtherUnitsLeavesItsArbitraryPlane) {
  Cubes::NewNode(kNodeObject, 0, Cubes::BuildUnitCube(gCurrentWindow), gCurrentWindow);
  const double edge = Width(Current().project.objects[0]);
  ASSERT_GT(edge, 0);
  UpdateEditMenuForObjects();  // as after any object made
  Menu("Edit", {16});  // Select All UnGhosted
  ASSERT_GE(Current().pickList->last, 0) << "the cube is picked";
  Menu("Edit", {8});   // Copy
  ASSERT_GE(*gWindowRecords[kClipboardSlot].project.lastObject, 0) << "the cube is on the clipboard";
  Menu("File", {1});   // New [Model]
  const std::int16_t target = gCurrentWindow;
  ASSERT_NE(target, 2);
  UseUnits(true);
  ASSERT_EQ(*Current().project.lastObject, -1);
  const ModelPoint x{100, 0, 0}, origin{10, 20, 0}, third{10, 120, 0};
  DefineArbitraryPlane(target, &x, &origin, &third);
  const ReferencePlane before = Current().planes[kPlaneCodeArbitrary];
  const ReferencePlane savedBefore = Current().savedArbitraryPlane;
  Menu("Edit", {9});  // Paste
  ASSERT_EQ(gCurrentWindow, target);
  ASSERT_EQ(*Current().project.lastObject, 0) << "the cube is pasted";
  const ObjectRecord& pasted = Current().project.objects[0];
  EXPECT_NEAR(Width(pasted), edge * 2.54000508001016, 1e-9) << "in centimetres";
  const ReferencePlane& after = Current().planes[kPlaneCodeArbitrary];
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(after.axes[k].worldStart.x, before.axes[k].worldStart.x) << k;
    EXPECT_EQ(after.axes[k].worldStart.y, before.axes[k].worldStart.y) << k;
    EXPECT_EQ(after.axes[k].worldEnd.x, before.axes[k].worldEnd.x) << k;
    EXPECT_EQ(after.axes[k].worldEnd.y, before.axes[k].worldEnd.y) << k;
    EXPECT_EQ(Current().savedArbitraryPlane.axes[k].worldEnd.x, savedBefore.axes[k].worldEnd.x) << k;
  }
}

}  // namespace
