// Round Stitch and the seam rounding of Trim & Stitch in the program started
// headless: the whole stitch through a picked segment rounded into a band, and the
// object kept as it was whenever the rounding cannot be done or is aborted.
#include "tests/app/seam_fixture.h"

#include "solids/roundrecord.h"
#include "solids/roundstitch.h"
#include "tools/options/snappickdialogs.h"

namespace apptest {
namespace {

class RoundStitchShell : public SeamShell {
 protected:
  void SetUp() override {
    SeamShell::SetUp();
    gActiveToolId = 347;
    savedType_ = gRoundingTypeOption;
    savedDistance_ = gStitchDistanceOption;
    savedPoints_ = gStitchPointsOption;
    savedRoundDistance_ = gStitchRoundDistance;
    savedRoundPoints_ = gStitchRoundPoints;
    gRoundingTypeOption = 2;
    gStitchDistanceOption = 1;
    gStitchPointsOption = 4;
    // The stitch tool rounds its own seams by its own values.
    gStitchRoundDistance = 1;
    gStitchRoundPoints = 6;
  }
  void TearDown() override {
    gRoundingTypeOption = savedType_;
    gStitchDistanceOption = savedDistance_;
    gStitchPointsOption = savedPoints_;
    gStitchRoundDistance = savedRoundDistance_;
    gStitchRoundPoints = savedRoundPoints_;
    gStitchRoundOption = 0;
    gTrimSplitStitchMode = 0;
    SeamShell::TearDown();
  }
  // Whether any point of the object lies on the prism's foot circle.
  static bool OnFoot(std::int32_t i) {
    return !AllPoints(i, [](const ModelPoint& p) {
      return std::fabs(p.z - 10) > 1e-6 || std::fabs(std::hypot(p.x - 5, p.y - 5) - 3) > 1e-6;
    });
  }
  std::uint8_t savedType_ = 0;
  double savedDistance_ = 0;
  std::int16_t savedPoints_ = 0;
  double savedRoundDistance_ = 0;
  std::int16_t savedRoundPoints_ = 0;
};

TEST_F(RoundStitchShell, TheWholeFootOfThePrismIsRoundedIntoABand) {
  const std::int32_t prism = BoxWithPrism();
  const std::int32_t faces = O(prism).lastFace + 1;
  ClickOn({SeamMid(3)});
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  EXPECT_TRUE(WellFormed(O(prism)));
  EXPECT_EQ(O(prism).lastFace + 1, faces + kSeamSides * (gStitchPointsOption - 1));
  EXPECT_FALSE(OnFoot(prism)) << "no sharp seam is left";
  // The band meets the top 1 outside the foot and the wall 1 above it.
  EXPECT_FALSE(AllPoints(prism, [](const ModelPoint& p) {
    return !(std::fabs(p.z - 10) < 1e-6 && std::fabs(std::hypot(p.x - 5, p.y - 5) - 4) < 0.2);
  }));
  EXPECT_EQ(W().pickList->last, -1);
  Undo();
  EXPECT_EQ(O(prism).lastFace + 1, faces);
  EXPECT_TRUE(OnFoot(prism));
}

TEST_F(RoundStitchShell, FailuresAndAbortsLeaveTheObjectAsItWas) {
  struct Case {
    const char* what;
    std::function<void()> set;
    std::function<void(std::int32_t)> pick;
    std::vector<int> errors;
    bool rounded;
  };
  const Case cases[] = {
      {"a distance larger than the faces", [] { gStitchDistanceOption = 8; },
       [](std::int32_t) { ClickOn({SeamMid(3)}); }, {138026}, false},
      {"Esc during the run", [] {},
       [](std::int32_t) { ClickOn({SeamMid(3)}, true); },
       {}, false},
      {"a box edge turning sharply at both ends", [] {},
       [](std::int32_t) { ClickOn({{0, 0, 5}}); }, {138031}, false},
      {"two entries on one stitch", [] {},
       [](std::int32_t o) {
         for (int k : {2, 7}) {
           const double a0 = 2 * M_PI * k / kSeamSides, a1 = 2 * M_PI * (k + 1) / kSeamSides;
           Prepick(kPickSegment, o,
                   SegmentBetween(o, {5 + 3 * std::cos(a0), 5 + 3 * std::sin(a0), 10},
                                  {5 + 3 * std::cos(a1), 5 + 3 * std::sin(a1), 10}));
         }
         ClickOn({{-40, -40, 0}});
       },
       {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordedErrors().clear();
    gStitchDistanceOption = 1;
    c.set();
    const std::int32_t prism = BoxWithPrism();
    const std::int32_t faces = O(prism).lastFace + 1, points = O(prism).lastPoint + 1;
    const std::int32_t journal = Newest();
    c.pick(prism);
    EXPECT_EQ(Errors(), c.errors);
    EXPECT_TRUE(WellFormed(O(prism)));
    if (c.rounded) {
      EXPECT_EQ(O(prism).lastFace + 1, faces + kSeamSides * (gStitchPointsOption - 1)) << "rounded once";
      Undo();
    } else {
      EXPECT_EQ(O(prism).lastFace + 1, faces);
      EXPECT_EQ(O(prism).lastPoint + 1, points);
      EXPECT_TRUE(OnFoot(prism));
      EXPECT_EQ(Newest(), journal) << "no step left";
    }
    ClearPickList(kSeamSlot, W().pickList, 0);
    DeleteObject(kSeamSlot, prism, 0);
  }
}

TEST_F(RoundStitchShell, TrimAndStitchWithRoundOnRoundsTheSeam) {
  gActiveToolId = 349;
  gTrimSplitStitchMode = 2;
  gStitchRoundOption = 1;
  Box(0, 0, 0);
  Plate(5, -5, 15);
  const std::int32_t before = Last();
  ClickOn({{5, 0, 10}, {-5, 5, 5}});
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  const std::vector<std::int32_t> made = LiveAbove(before);
  ASSERT_EQ(made.size(), 1u);
  const ObjectRecord& o = O(made[0]);
  EXPECT_TRUE(WellFormed(o));
  EXPECT_EQ(o.lastFace + 1, 6 + 4 * (gStitchRoundPoints - 1)) << "the stitch tool's point count, not the rounding tool's";
  EXPECT_EQ(gStitchPointsOption, 4) << "the rounding tool's own value is back";
  const double volume = Volume(made[0]);
  EXPECT_LT(volume, 500);
  EXPECT_GT(volume, 490);
  // No point is left on the sharp seam's corners.
  EXPECT_TRUE(AllPoints(made[0], [](const ModelPoint& p) {
    return !(std::fabs(p.z - 5) < 1e-6 && (std::fabs(p.x) < 1e-6 || std::fabs(p.x - 10) < 1e-6) &&
             (std::fabs(p.y) < 1e-6 || std::fabs(p.y - 10) < 1e-6));
  }));
}

}  // namespace
}  // namespace apptest
