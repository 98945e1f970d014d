// Rounding Options and Rounding Preview driven by a scripted user, and controlled
// rounding through them: the copy with its record, the operand ghosted, editing the
// result in place, Cancel bringing the option bytes back, and unmarking making it plain.
#include <cmath>
#include <vector>

#include "input/picklist.h"
#include "materials/attributes.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "solids/rounding.h"
#include "solids/roundingdialogs.h"
#include "solids/roundrecord.h"
#include "tests/options/options_fixture.h"
#include "tools/generate/matelinks.h"
#include "tools/generate/topology.h"
#include "views/objectdraw.h"

namespace optionstest {
namespace {

constexpr std::int32_t kRoundingOptions = 5028;
constexpr std::int32_t kRoundingPreview = 2983;
constexpr const char* kOddPoints = "Invalid Value. Number of Rounding Points Must Be A Even Number.";

class RoundingDialogs : public OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    gRoundingTypeOption = 1;
    gRoundingPointsOption = 4;
    gRoundingRadiusOption = 1;
  }
  void TearDown() override {
    gRoundingTypeOption = 1;
    gRoundingMethodOption = 1;
    gRoundingPointsOption = 4;
    gRoundingRadiusOption = 48;
    OptionsTest::TearDown();
  }
  static ObjectRecord& Obj(std::int32_t i) { return window().project.objects[i]; }
  static std::int32_t LastObject() { return *window().project.lastObject; }
  // The box [0, 10]^3, faces clockwise from outside, mates paired.
  static std::int32_t RoundingBox() {
    EXPECT_EQ(GrowObjectArray(2, 1), 0);
    const std::int32_t index = ++*window().project.lastObject;
    EXPECT_EQ(ReserveNewObjectArrays(2, index, 1, 1, 1, 1), 0);
    ObjectRecord& o = Obj(index);
    for (int i = 0; i < 8; ++i) {
      const ModelPoint p{10.0 * (i & 1), 10.0 * ((i >> 1) & 1), 10.0 * ((i >> 2) & 1)};
      AddObjectPoint(&o, &p);
    }
    const std::vector<std::vector<std::int32_t>> faces = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                                          {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : faces) EXPECT_EQ(AddFace(&o, 4, f.data()), 1);
    LinkMateSegments(&o);
    AddNewObjectToGroupTree(2);
    DrawNewObjectInViews(2, index);
    return index;
  }
  void RoundPicked(std::int32_t object, std::vector<Step> steps) {
    std::int16_t entry = -1;
    AddToPickList(2, window().pickList, 0, 0, 0, 0, kPickObject, object, -1, &entry);
    RunWith([] { DoRoundingTool(2, -10000, -10000); }, std::move(steps));
  }
  // Marks (mode 1) or clears (mode 3) every edge of the edited object's shape.
  static Step EveryEdge(std::int16_t mode) {
    return Do(kRoundingPreview, [mode](win32::HWND) {
      ObjectRecord& o = Obj(gRoundingObject);
      for (std::int32_t s = 0; s <= o.rounding->shape->lastSegment; ++s)
        if (s < o.rounding->shape->segments[s].mate || mode == 3) SetRoundingItem(2, &o, mode, s, 4, 1);
    });
  }
  static bool RoundingWellFormed(const ObjectRecord& o) {
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
      const std::int32_t m = o.segments[s].mate;
      if (m < 0 || o.segments[m].mate != s) return false;
    }
    return o.lastFace >= 0;
  }
};

TEST_F(RoundingDialogs, OddPointCountsAreRefusedInBothDialogs) {
  gRoundingTypeOption = 0;
  Run(kRoundingOptions, Steps({Fill(kRoundingOptions, 15, "5"), {Ok(kRoundingOptions), Cancel(kRoundingOptions)}}));
  EXPECT_EQ(messages_, std::vector<std::string>{kOddPoints});
  EXPECT_EQ(gRoundingPointsOption, 4);
  // Controlled rounding greys the plain choices and offers the status of objects.
  bool methodActive = true, statusActive = false;
  Run(kRoundingOptions, {Click(kRoundingOptions, 5), Do(kRoundingOptions, [&](win32::HWND d) {
                           methodActive = Enabled(d, 6);
                           statusActive = Enabled(d, 19);
                         }),
                         Ok(kRoundingOptions)});
  EXPECT_FALSE(methodActive);
  EXPECT_TRUE(statusActive);
  EXPECT_EQ(gRoundingTypeOption, 1);

  const std::int32_t box = RoundingBox();
  RoundPicked(box, Steps({Fill(kRoundingPreview, 10, "5"), {Ok(kRoundingPreview), Cancel(kRoundingPreview)}}));
  EXPECT_EQ(messages_, std::vector<std::string>{kOddPoints});
  EXPECT_EQ(LastObject(), box) << "nothing marked, no new object";
}

TEST_F(RoundingDialogs, ControlledRoundingMakesAnEditableCopyAndUnmarkingMakesItPlain) {
  const std::int32_t box = RoundingBox();
  RoundPicked(box, {EveryEdge(1), Ok(kRoundingPreview)});
  ASSERT_EQ(LastObject(), box + 1);
  const std::int32_t rounded = box + 1;
  ASSERT_NE(Obj(rounded).rounding, nullptr);
  EXPECT_TRUE(RoundingWellFormed(Obj(rounded)));
  EXPECT_LT(std::fabs(ObjectVolume(&Obj(rounded), nullptr)), 1000);
  EXPECT_EQ(Obj(rounded).rounding->shape->lastPoint, 7);
  EXPECT_TRUE(GetObjectAttributeShort(&Obj(box), kTagObjectFlags) & kObjectGhosted);

  // Cancel after Use Distance and Bevel brings both bytes back; the object is edited in place.
  const std::int32_t points = Obj(rounded).lastPoint;
  RoundPicked(rounded, {Click(kRoundingPreview, 7), Click(kRoundingPreview, 11), Cancel(kRoundingPreview)});
  EXPECT_EQ(LastObject(), rounded);
  ASSERT_NE(Obj(rounded).rounding, nullptr);
  EXPECT_EQ(Obj(rounded).rounding->options[kRoundUseDistance], 0);
  EXPECT_EQ(Obj(rounded).rounding->options[kRoundBevel], 0);
  EXPECT_EQ(Obj(rounded).lastPoint, points);

  // A bigger value on one edge through Edit's values; then every mark cleared.
  std::int16_t count = 0;
  double value = 0;
  EXPECT_EQ(GetRoundingItemValues(&Obj(rounded), 1, 0, &count, &value), 1);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(value, 1);
  RoundPicked(rounded, {EveryEdge(3), Ok(kRoundingPreview)});
  EXPECT_EQ(Obj(rounded).rounding, nullptr) << "plain again";
  EXPECT_NEAR(std::fabs(ObjectVolume(&Obj(rounded), nullptr)), 1000, 1e-9);
}

}  // namespace
}  // namespace optionstest
