// The Boolean tools in the program started headless on Untitled-1, driven by posted
// clicks: operands picked in turn, results, operand status and the one undo step.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "materials/attributes.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/projection.h"
#include "model/topology.h"
#include "model/undo.h"
#include "shell/menucommands.h"
#include "shell/tooldispatch.h"
#include "input/toolinput.h"
#include "tests/app/seam_fixture.h"
#include "toolbox/sound.h"
#include "tools/options/modelingdialogs.h"
#include "views/objectdraw.h"
#include "views/viewstate.h"

namespace apptest {
namespace {

// Start-up opens the first document window in slot 2, so picks and new objects given this slot
// land in the project under test.
constexpr std::int16_t kSlot = 2;

class SolidTools : public SeamShell {
 protected:
  // The operand status is the program's own setting: a test that changes it gives it back.
  void SetUp() override {
    // The base start-up runs first, so the value saved is the one the started program holds;
    // TearDown puts it back before the base shuts down.
    SeamShell::SetUp();
    savedStatus_ = gOperandStatusOption;
  }
  void TearDown() override {
    gOperandStatusOption = savedStatus_;
    SeamShell::TearDown();
  }
  std::uint8_t savedStatus_ = 0;
  // The box [x0, x0 + 10] x [y0, y0 + 10] x [0, 10], faces clockwise from outside, mates paired.
  static std::int32_t Box(double x0, double y0 = 0) { return SeamShell::Box(x0, y0, 0); }
  static bool Mated(const ObjectRecord& o) { return WellFormed(o); }
};

TEST_F(SolidTools, DifferenceOfTwoPickedBoxesGhostsThemAndUndoesInOneStep) {
  const std::int32_t a = Box(0), b = Box(5);
  gActiveToolId = 224;
  ClickOn({{0, 0, 5}, {15, 0, 5}});  // an edge only A has, then one only B has
  ASSERT_TRUE(Errors().empty());
  ASSERT_EQ(Last(), b + 1);
  const ObjectRecord& r = O(Last());
  EXPECT_TRUE(Mated(r));
  // A minus B leaves [0, 5] x [0, 10] x [0, 10], so 500. B minus A would also give 500, so the
  // volume does not prove the pick order; fabs ignores the sign of the volume.
  EXPECT_NEAR(std::fabs(ObjectVolume(&r, nullptr)), 500, 1e-6);
  EXPECT_TRUE(Ghosted(a));
  EXPECT_TRUE(Ghosted(b));
  EXPECT_EQ(W().pickList->last, -1);
  Undo();
  EXPECT_FALSE(ObjectSlotInUse(&O(b + 1)));
  EXPECT_FALSE(Ghosted(a));
  EXPECT_FALSE(Ghosted(b));
  EXPECT_EQ(*W().journalNewest, -1) << "one step held it all";
}

TEST_F(SolidTools, ThreeOperandsChainInPickOrderAndTheIntermediateGoes) {
  gOperandStatusOption = 2;
  const std::int32_t a = Box(0), b = Box(5), c = Box(0, 5);
  // The list is filled directly, in an order unlike the slot order. The -1 after the object index
  // names no face, where a face pick passes the face's number.
  for (std::int32_t i : {c, a, b}) {
    std::int16_t entry = -1;
    ASSERT_EQ(AddToPickList(kSlot, W().pickList, 0, 0, 0, 0, kPickObject, i, -1, &entry), 1);
  }
  gActiveToolId = 222;
  // This point lies clear of all three boxes, so the click adds no operand and just sets the tool
  // going on the list already filled.
  ClickOn({{-50, -50, 0}});
  ASSERT_TRUE(Errors().empty());
  std::vector<std::int32_t> live;
  // Deleted objects can leave free slots at or below Last(), so the survivors are found by testing
  // the slots, not by counting up to Last().
  for (std::int32_t i = 0; i <= Last(); ++i)
    if (ObjectSlotInUse(&O(i))) live.push_back(i);
  ASSERT_EQ(live.size(), 1u) << "operands deleted, the intermediate deleted";
  // 10^3 * 3 boxes, pairwise overlaps of 500, 500, 250 and all three 250.
  EXPECT_NEAR(std::fabs(ObjectVolume(&O(live[0]), nullptr)), 3000 - 500 - 500 - 250 + 250, 1e-6);
  Undo();
  for (std::int32_t i : {a, b, c}) EXPECT_TRUE(ObjectSlotInUse(&O(i)));
  EXPECT_FALSE(ObjectSlotInUse(&O(live[0])));
}

TEST_F(SolidTools, RefusedOperandsLeaveNoObjectAndNoStep) {
  const std::int32_t a = Box(0);
  gActiveToolId = 224;
  struct Case {
    const char* what;
    std::function<void()> pick;
    int error;
  };
  const Case cases[] = {
      {"a face picked", [&] {
         std::int16_t e = -1;
         AddToPickList(kSlot, W().pickList, 0, 0, 0, 0, kPickFace, a, 0, &e);
       }, 132002},
      {"a surface solid (a face and its reverse)", [&] {
         EXPECT_EQ(GrowObjectArray(kSlot, 1), 0);
         // The array is grown before the last index moves on to the new slot, and the slot's own
         // arrays are reserved before points and faces go in.
         const std::int32_t s = ++*W().project.lastObject;
         EXPECT_EQ(ReserveNewObjectArrays(kSlot, s, 1, 1, 1, 1), 0);
         for (ModelPoint p : {ModelPoint{2, 2, 5}, ModelPoint{2, 8, 5}, ModelPoint{8, 8, 5}, ModelPoint{8, 2, 5}})
           AddObjectPoint(&O(s), &p);
         // The second face runs through the same four points backwards, so the edges pair up as in
         // a closed solid although it encloses no volume.
         const std::int32_t f1[] = {0, 1, 2, 3}, f2[] = {3, 2, 1, 0};
         AddFace(&O(s), 4, f1);
         AddFace(&O(s), 4, f2);
         LinkMateSegments(&O(s));
         AddNewObjectToGroupTree(kSlot);
         std::int16_t e = -1;
         AddToPickList(kSlot, W().pickList, 0, 0, 0, 0, kPickObject, a, -1, &e);
         AddToPickList(kSlot, W().pickList, 0, 0, 0, 0, kPickObject, s, -1, &e);
       }, 132009},
  };
  for (const Case& c : cases) {
    RecordedErrors().clear();
    c.pick();
    // Taken after the pick, because the second case builds an object of its own that must not
    // count as left behind by the tool.
    const std::int32_t objects = Last(), newest = *W().journalNewest;
    ClickOn({{-50, -50, 0}});
    EXPECT_EQ(Errors(), std::vector<int>{c.error}) << c.what;
    // Last() may have grown during the refused operation; what matters is that no slot past the
    // old end is still in use.
    for (std::int32_t i = objects + 1; i <= Last(); ++i) EXPECT_FALSE(ObjectSlotInUse(&O(i))) << c.what;
    EXPECT_EQ(*W().journalNewest, newest) << c.what;
    EXPECT_EQ(W().pickList->last, -1) << c.what;
    EXPECT_FALSE(Ghosted(a)) << c.what;
  }
}

TEST_F(SolidTools, EscapeAtTheSecondPickBeepsAndKeepsTheFirst) {
  Box(0);
  Box(20);
  gActiveToolId = 224;
  const std::int32_t beeps = gBeepCount;
  ClickOn({{0, 0, 5}}, true);
  EXPECT_GT(gBeepCount, beeps);
  // The field holds the index of the last entry: 0 means one pick is held, -1 an empty list.
  EXPECT_EQ(W().pickList->last, 0) << "the first pick stays";
  // The two boxes took slots 0 and 1, so a last index of 1 shows that no result was added.
  EXPECT_EQ(Last(), 1);
}

}  // namespace
}  // namespace apptest
