// Round Stitch and the seam rounding of Trim & Stitch in the program started
// headless: the whole stitch through a picked segment rounded into a band, and the
// object kept as it was whenever the rounding cannot be done or is aborted.
#include "tests/app/seam_fixture.h"

#include <algorithm>
#include <map>

#include "platform/win32/memory.h"
#include "shell/menubar.h"
#include "shell/menucommands.h"
#include "solids/roundrecord.h"
#include "solids/roundstitch.h"
#include "tests/ui/dialog_script.h"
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

// Across the seam the band is the controlled mesh through side A, the stitch and
// side B, smoothed by Quick Quadratic and resampled evenly along that curve: the
// points of one cross-section are equally far apart on a curve bowed toward the
// stitch, not spaced as a quadratic arc's parameter spaces them.
TEST_F(RoundStitchShell, TheBandsCrossSectionsAreEvenlySpacedAlongTheirCurve) {
  const std::int32_t prism = BoxWithPrism();
  ClickOn({SeamMid(3)});
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  // The band's points (between the top 1 outside the foot and the wall 1 above it),
  // by the angle round the prism's axis.
  std::map<long long, std::vector<ModelPoint>> sections;
  const ObjectRecord& o = O(prism);
  for (std::int32_t k = 0; k <= o.lastPoint; ++k) {
    const ModelPoint& q = o.points[k];
    const double r = std::hypot(q.x - 5, q.y - 5);
    if (q.z < 10 - 1e-9 || q.z > 11 + 1e-9 || r < 3 - 1e-6 || r > 4.2 || (q.z > 10 + 1e-9 && r < 3 + 1e-6 && q.z < 11 - 1e-9))
      continue;
    sections[std::llround(std::atan2(q.y - 5, q.x - 5) * 1e6)].push_back(q);
  }
  ASSERT_GE(sections.size(), static_cast<std::size_t>(kSeamSides));
  for (auto& [angle, points] : sections) {
    SCOPED_TRACE(angle);
    ASSERT_EQ(points.size(), static_cast<std::size_t>(gStitchPointsOption));
    std::sort(points.begin(), points.end(), [](const ModelPoint& a, const ModelPoint& b) { return a.z < b.z; });
    double shortest = 1e9, longest = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
      const ModelPoint& a = points[i - 1];
      const ModelPoint& b = points[i];
      const double d = std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
      shortest = std::min(shortest, d), longest = std::max(longest, d);
    }
    EXPECT_LT(longest / shortest, 1.03) << "chords " << shortest << " to " << longest;
    // Bowed toward the stitch: the inner points lie below the chord from A to B.
    const ModelPoint& a = points.front();
    const ModelPoint& b = points.back();
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
      const double ra = std::hypot(a.x - 5, a.y - 5), rb = std::hypot(b.x - 5, b.y - 5);
      const double t = (points[i].z - a.z) / (b.z - a.z);
      EXPECT_LT(std::hypot(points[i].x - 5, points[i].y - 5), ra + (rb - ra) * t - 0.05);
    }
  }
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

// Types into a dialog's field as a user does: a click in it, its text selected, the keys.
void TypeInto(dialogtest::Script* script, std::int32_t dialog, int item, const std::string& text) {
  script->Add(dialog, [item](win32::HWND d) { dialogtest::ClickItem(d, item); });
  script->Add(dialog, [item, text](win32::HWND d) {
    win32::SendDlgItemMessageA(d, item, win32::EM_SETSEL, 0, -1);
    host::headless::Type(text);
  });
}

// Round Stitch takes its distance and points from Rounding Options, the seam of a
// Trim & Stitch or a Stitch from Trim, Split && Stitch Options; each keeps its own.
TEST_F(RoundStitchShell, TheSeamRoundsByItsOwnValuesAndRoundStitchByItsOwn) {
  dialogtest::Script options;
  options.Add(5028, [](win32::HWND d) { dialogtest::ClickItem(d, 24); });
  TypeInto(&options, 5028, 22, "1");
  TypeInto(&options, 5028, 23, "4");
  options.Add(5028, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
  options.Add(5060, [](win32::HWND d) { dialogtest::ClickItem(d, 9); });
  options.Add(5060, [](win32::HWND d) { dialogtest::ClickItem(d, 27); });
  TypeInto(&options, 5060, 25, "0.5");
  TypeInto(&options, 5060, 26, "6");
  options.Add(5060, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
  options.Install();
  DoMenuCommand(kModelingOptionsMenu, 22);
  Pump();
  DoMenuCommand(kModelingOptionsMenu, 33);
  Pump();
  host::headless::SetIdleHandler(nullptr);
  ASSERT_TRUE(options.Done()) << ::testing::PrintToString(options.failures);
  ASSERT_EQ(gTrimSplitStitchMode, 2);
  ASSERT_EQ(gStitchRoundOption, 1);

  // Trim & Stitch: the seam's band has five rows of faces, 0.5 wide on the plate.
  gActiveToolId = 349;
  Box(0, 0, 0);
  Plate(5, -5, 15);
  const std::int32_t before = Last();
  ClickOn({{5, 0, 10}, {-5, 14, 5}});
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  const std::vector<std::int32_t> made = LiveAbove(before);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(WellFormed(O(made[0])));
  EXPECT_EQ(O(made[0]).lastFace + 1, 6 + 4 * (6 - 1));
  EXPECT_FALSE(AllPoints(made[0], [](const ModelPoint& p) {
    return !(std::fabs(p.z - 5) < 1e-6 && std::fabs(p.x - 0.5) < 1e-6 && std::fabs(p.y - 5) > 1);
  })) << "the band meets the plate 0.5 inside the walls";

  // Round Stitch of the prism's foot: 1 out and 4 points.
  gActiveToolId = 347;
  const std::int32_t prism = BoxWithPrism();
  const std::int32_t faces = O(prism).lastFace + 1;
  ClickOn({SeamMid(3)});
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  EXPECT_EQ(O(prism).lastFace + 1, faces + kSeamSides * (4 - 1));
  EXPECT_EQ(gStitchDistanceOption, 1);
  EXPECT_EQ(gStitchRoundDistance, 0.5);
}

// The offset line of the top round the prism's foot would cut through a small pocket
// in the top, though none of its points lies in it: no side line is found in the
// faces, and the object stays as it was.
TEST_F(RoundStitchShell, AnOffsetLineCrossingAHoleOfItsFaceIsNoSideLine) {
  // The pocket round the middle of one of the offset line's edges (1 out from the foot).
  const std::int32_t object = BoxWithPrism(5, {{8.6, 5.85, 10}, {8.9, 5.85, 10}, {8.9, 6.15, 10}, {8.6, 6.15, 10}});
  ASSERT_TRUE(WellFormed(O(object)));
  const std::int32_t count = O(object).lastFace + 1, points = O(object).lastPoint + 1;
  const std::int32_t journal = Newest();
  ClickOn({SeamMid(3)});
  EXPECT_EQ(Errors(), std::vector<int>{138026});
  EXPECT_TRUE(WellFormed(O(object)));
  EXPECT_EQ(O(object).lastFace + 1, count);
  EXPECT_EQ(O(object).lastPoint + 1, points);
  EXPECT_EQ(Newest(), journal);
}

// A failed allocation anywhere in a Round Stitch that fails never loses the object:
// when the engine cannot put it back itself, its undo step does.
TEST_F(RoundStitchShell, AFailedAllocationNeverLosesTheObject) {
  gStitchDistanceOption = 8;
  // Each run puts the failure one allocation later, until a run ends before it.
  for (int nth = 1, left = 0; left == 0 && nth < 400; ++nth) {
    SCOPED_TRACE(nth);
    RecordedErrors().clear();
    RecordedAlerts().clear();
    const std::int32_t prism = BoxWithPrism();
    const std::int32_t faces = O(prism).lastFace + 1, points = O(prism).lastPoint + 1;
    Prepick(kPickSegment, prism,
            SegmentBetween(prism, {8, 5, 10}, {5 + 3 * std::cos(M_PI / 6), 5 + 3 * std::sin(M_PI / 6), 10}));
    win32::FailGlobalAllocForTesting(nth);
    ClickOn({{-40, -40, 0}});
    left = win32::FailGlobalAllocForTesting(0);
    ASSERT_TRUE(ObjectSlotInUse(&O(prism)));
    EXPECT_TRUE(WellFormed(O(prism)));
    EXPECT_EQ(O(prism).lastFace + 1, faces);
    EXPECT_EQ(O(prism).lastPoint + 1, points);
    EXPECT_TRUE(OnFoot(prism));
    ClearPickList(kSeamSlot, W().pickList, 0);
    DeleteObject(kSeamSlot, prism, 0);
  }
}

// A lasso and a loop on a box's top touching at V: from the lasso's tail the straightest
// way runs round the loop and back to V, where the straightest way on is the edge the
// search left V by before. The edges cross themselves there: no proper stitch (R.31),
// though a way round both loops exists.
TEST_F(RoundStitchShell, ASearchComingBackOntoItsOwnEdgeFindsNoStitch) {
  std::vector<ModelPoint> p = BoxPoints(0, 0, 0, 20);
  auto at = [&p](double x, double y) {
    p.push_back({x, y, 20});
    return static_cast<std::int32_t>(p.size() - 1);
  };
  const std::int32_t v = at(10, 10);
  // The loop, anticlockwise from V seen from above: out east, back in from 150 degrees.
  const std::vector<std::int32_t> loop = {v,          at(12, 10), at(13, 11), at(13, 13), at(12, 14),
                                          at(10, 14), at(9, 13),  at(8, 12),  at(10 - std::sqrt(3.0), 11)};
  // The lasso, clockwise from V: out at 260 degrees, back in from the west.
  const std::vector<std::int32_t> lasso = {
      v,         at(10 + 2 * std::cos(260 * M_PI / 180), 10 + 2 * std::sin(260 * M_PI / 180)), at(9, 6.6),
      at(7.5, 5.8), at(6, 6), at(5, 7.5), at(5.5, 9), at(7, 10), at(8, 10)};
  std::vector<std::vector<std::vector<std::int32_t>>> faces;
  for (auto& f : BoxFaces(0, {1})) faces.push_back({f});
  std::vector<std::int32_t> loopFace(loop.rbegin(), loop.rend() - 1);
  loopFace.insert(loopFace.begin(), v);
  faces.push_back({loopFace});
  faces.push_back({lasso});
  // The top round both: its hole runs round the loop and then round the lasso.
  std::vector<std::int32_t> hole(loop);
  hole.push_back(v);
  hole.insert(hole.end(), lasso.rbegin(), lasso.rend() - 1);
  faces.push_back({{4, 6, 7, 5}, hole});
  const std::int32_t object = Build(p, faces);
  ASSERT_TRUE(WellFormed(O(object)));
  const std::int32_t count = O(object).lastFace + 1;
  const std::int32_t journal = Newest();
  Prepick(kPickSegment, object, SegmentBetween(object, {8, 10, 20}, {10, 10, 20}));
  ClickOn({{-40, -40, 0}});
  EXPECT_EQ(Errors(), std::vector<int>{138031});
  EXPECT_TRUE(WellFormed(O(object)));
  EXPECT_EQ(O(object).lastFace + 1, count);
  EXPECT_EQ(Newest(), journal);
}

// Trim & Stitch of a frame by a plate leaves two seams, round the walls and round the
// hole. At a distance the plate between them has room for only one band: the other
// seam is reported and stays sharp, and the first keeps its band.
TEST_F(RoundStitchShell, OneSeamThatCannotBeRoundedLeavesTheOthersRounded) {
  gActiveToolId = 349;
  gTrimSplitStitchMode = 2;
  gStitchRoundOption = 1;
  gStitchRoundDistance = 3;
  gStitchRoundPoints = 4;
  std::vector<ModelPoint> p = BoxPoints(0, 0, 0, 10);
  for (double z : {0.0, 10.0})
    for (const ModelPoint& q : std::vector<ModelPoint>{{4, 4, z}, {6, 4, z}, {6, 6, z}, {4, 6, z}}) p.push_back(q);
  std::vector<std::vector<std::vector<std::int32_t>>> faces;
  for (auto& f : BoxFaces(0, {0, 1})) faces.push_back({f});
  faces.push_back({{0, 1, 3, 2}, {8, 11, 10, 9}});
  faces.push_back({{4, 6, 7, 5}, {12, 13, 14, 15}});
  for (int k = 0; k < 4; ++k) {
    const std::int32_t a = 8 + k, b = 8 + (k + 1) % 4;
    faces.push_back({{b, b + 4, a + 4, a}});
  }
  ASSERT_TRUE(WellFormed(O(Build(p, faces))));
  Plate(5, -5, 15);
  const std::int32_t before = Last();
  ClickOn({{5, 0, 10}, {-5, 14, 5}});
  EXPECT_EQ(Errors(), std::vector<int>{138026});
  const std::vector<std::int32_t> made = LiveAbove(before);
  ASSERT_EQ(made.size(), 1u);
  const ObjectRecord& o = O(made[0]);
  EXPECT_TRUE(WellFormed(o));
  // Ten faces stitched, and one band of three rows round one seam of four sides.
  EXPECT_EQ(o.lastFace + 1, 10 + 4 * 3);
}

}  // namespace
}  // namespace apptest
