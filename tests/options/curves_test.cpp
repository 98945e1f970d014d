// The controlled curve and controlled mesh option dialogs, scripted: the fields a curve
// type opens and where the focus goes, the field bounds, the Smooth boxes and the
// smoothing dialog behind them, the round-end ratio shown as a percentage, the query
// dialogs' answers, and where the settings lie in the settings blocks.
#include <cstring>

#include "base/unitsystems.h"
#include "model/cmesh.h"
#include "shell/mainoptions.h"
#include "shell/settingsfile.h"
#include "tests/options/options_fixture.h"
#include "tools/options/curvedialogs.h"
#include "tools/options/optiondialogs.h"
#include "tools/options/unitsystems.h"

namespace optionstest {
namespace {

constexpr std::int32_t kCurve = 5053, kQueryCurve = 5062, kCMeshDialog = 5049, kSmoothing = 5054;
constexpr std::int32_t kQueryMesh = 5063, kQuerySmooth = 5064, kObjectType = 5058;

// The settings are globals, so they are reset before and after each test. The tests count on the
// reset values: degree 2 and 40 points for the curve, 10 length segments and a round-end ratio of
// 0.5. In gCurveType, index 2 belongs to the curve dialogs, while index 0 is what the mesh
// dialog's Smooth box changes.
class CurveDialogs : public OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    ResetCurveMeshSettings();
  }
  void TearDown() override {
    ResetCurveMeshSettings();
    OptionsTest::TearDown();
  }
  static bool Editable(win32::HWND d, int item) { return IsFieldEditable(d, static_cast<std::int16_t>(item)); }
};

TEST_F(CurveDialogs, ATypeThatTakesTheFocusedFieldAwayMovesTheFocusOn) {
  gCurveType[2] = 1;  // NURBS: Degree and # Of Points
  bool degreeFocused = false, pointsFocused = false, intervalFocused = false;
  // Each flag starts as the opposite of what is expected, so a step that never runs fails its
  // check.
  bool degreeAfterBezier = true, degreeAfterCubic = true, pointsAfterCubic = true, intervalAfterCubic = false;
  // Clicking field 24 gives it the focus. Item 13 closes that field and the focus passes to 25;
  // item 16 closes 25 as well and opens 26, which takes the focus in turn. OK then stores type 6.
  Run(kCurve, {Click(kCurve, 24), Do(kCurve, [&](win32::HWND d) { degreeFocused = Focused(d, 24); }),
               Click(kCurve, 13),
               Do(kCurve,
                  [&](win32::HWND d) {
                    degreeAfterBezier = Editable(d, 24);
                    pointsFocused = Focused(d, 25);
                  }),
               Click(kCurve, 16),
               Do(kCurve,
                  [&](win32::HWND d) {
                    degreeAfterCubic = Editable(d, 24);
                    pointsAfterCubic = Editable(d, 25);
                    intervalAfterCubic = Editable(d, 26);
                    intervalFocused = Focused(d, 26);
                    Snapshot("options_5053_cubic");
                  }),
               Ok(kCurve)});
  EXPECT_TRUE(degreeFocused);
  EXPECT_FALSE(degreeAfterBezier);
  EXPECT_TRUE(pointsFocused);
  EXPECT_FALSE(degreeAfterCubic);
  EXPECT_FALSE(pointsAfterCubic);
  EXPECT_TRUE(intervalAfterCubic);
  EXPECT_TRUE(intervalFocused);
  EXPECT_EQ(gCurveType[2], 6);
}

TEST_F(CurveDialogs, DegreeAndPointCountKeepTheirBoundsAndCancelRestoresEverything) {
  gCurveType[2] = 1;
  // A refused OK leaves the dialog open, so one run can test both bounds: degree 101 is refused,
  // then corrected to 3, after which 4 points are refused. Cancel ends the run, and the valid
  // degree 3 is dropped with the rest.
  Run(kCurve, Steps({Fill(kCurve, 24, "101"), {Ok(kCurve)}, Fill(kCurve, 24, "3"), Fill(kCurve, 25, "4"),
                     {Ok(kCurve), Cancel(kCurve)}}));
  EXPECT_EQ(messages_, (std::vector<std::string>{"Invalid Value. Degree Must Be Between 1 And 100.",
                                                  "Invalid Value. # Of Points Must Be Between 5 And 10000."}));
  EXPECT_EQ(gCurveDegree[2], 2) << "cancelled";
  // Another type and number of points, then Cancel: both as they were.
  Run(kCurve, Steps({{Click(kCurve, 12)}, Fill(kCurve, 25, "60"), {Click(kCurve, 6), Cancel(kCurve)}}));
  EXPECT_EQ(gCurveType[2], 1);
  EXPECT_EQ(gCurvePointCount[2], 40);
  EXPECT_EQ(gCurveHideControls, 0);
  // Accepted.
  Run(kCurve, Steps({{Click(kCurve, 12)}, Fill(kCurve, 25, "60"), {Click(kCurve, 5), Ok(kCurve)}}));
  EXPECT_EQ(gCurveType[2], 2);
  EXPECT_EQ(gCurvePointCount[2], 60);
  EXPECT_EQ(gCurveInterface, 1);
}

TEST_F(CurveDialogs, TheQueryCurveDialogAnswersOneOnOk) {
  // Run returns the dialog's own answer. Item 9 selects type 6, and the cancelled run after it
  // must leave that 6 in place although item 4 was clicked.
  EXPECT_EQ(Run(kQueryCurve, {Click(kQueryCurve, 9), Ok(kQueryCurve)}), 1);
  EXPECT_EQ(gCurveType[2], 6);
  EXPECT_EQ(Run(kQueryCurve, {Click(kQueryCurve, 4), Cancel(kQueryCurve)}), cancel);
  EXPECT_EQ(gCurveType[2], 6);
}

TEST_F(CurveDialogs, SmoothMeansQuickQuadraticAndTheSmoothingDialogKeepsItsChoice) {
  gCurveType[0] = 0;
  bool onAfterClick = false, offAfterSecond = true, onAfterNurbs = false;
  // The first click on item 25 turns type 0 into 7 at once, while the dialog is still open, and
  // the second clears the box. Item 24 then opens the smoothing dialog on top, where item 16 with
  // OK gives type 1. Back in the mesh dialog the box is checked for 1 just as it was for 7.
  Run(kCMeshDialog, {Click(kCMeshDialog, 25), Do(kCMeshDialog, [&](win32::HWND d) { onAfterClick = Checked(d, 25); }),
              Do(kCMeshDialog, [](win32::HWND) { EXPECT_EQ(gCurveType[0], 7); }), Click(kCMeshDialog, 25),
              Do(kCMeshDialog, [&](win32::HWND d) { offAfterSecond = Checked(d, 25); }), Click(kCMeshDialog, 24),
              Click(kSmoothing, 16), Ok(kSmoothing),
              Do(kCMeshDialog, [&](win32::HWND d) { onAfterNurbs = Checked(d, 25); }), Ok(kCMeshDialog)});
  EXPECT_TRUE(onAfterClick);
  EXPECT_FALSE(offAfterSecond);
  EXPECT_TRUE(onAfterNurbs);
  EXPECT_EQ(gCurveType[0], 1);
  // Cancel puts back what the smoothing dialog left, not what the mesh dialog opened with.
  Run(kCMeshDialog, {Click(kCMeshDialog, 24), Click(kSmoothing, 4), Ok(kSmoothing), Click(kCMeshDialog, 28), Cancel(kCMeshDialog)});
  EXPECT_EQ(gCurveType[0], 0);
  EXPECT_EQ(gCurveType[1], 0);
  // The smoothing dialog's own Cancel restores both columns.
  Run(kSmoothing, {Click(kSmoothing, 10), Cancel(kSmoothing)});
  EXPECT_EQ(gCurveType[0], 0);
  EXPECT_EQ(gCurveType[1], 0);
}

TEST_F(CurveDialogs, TheRoundEndRatioIsEditedAsAPercentage) {
  std::string shown;
  // The stored 0.5 is shown as 50. Typing 150 is refused with a message and the dialog stays open,
  // so 25 can be typed over it and is stored as 0.25.
  Run(kObjectType, Steps({{Do(kObjectType, [&](win32::HWND d) { shown = Text(d, 10); })}, Fill(kObjectType, 10, "150"),
                          {Ok(kObjectType)}, Fill(kObjectType, 10, "25"), {Ok(kObjectType)}}));
  EXPECT_EQ(shown, "50");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("Round End Ratio Must Be Less Than 100"), std::string::npos) << messages_[0];
  EXPECT_EQ(gCMeshRoundRatio, 0.25);
  // Cancel, and the close box's way, leave the ratio exactly as it was.
  gCMeshRoundRatio = 0.3;
  Run(kObjectType, Steps({Fill(kObjectType, 10, "80"), {Click(kObjectType, 7), Click(kObjectType, 14),
                                                       Cancel(kObjectType)}}));
  EXPECT_EQ(gCMeshRoundRatio, 0.3);
  EXPECT_EQ(gCMeshTwoSided, 0);
  EXPECT_EQ(gCMeshRoundEnds, 0);
  // Round Front and Round Back switch the ends between them.
  Run(kObjectType, {Click(kObjectType, 13), Click(kObjectType, 14), Ok(kObjectType)});
  EXPECT_EQ(gCMeshRoundEnds, 2);
}

TEST_F(CurveDialogs, TheQueryMeshDialogAnswersOnlyForAChange) {
  EXPECT_EQ(Run(kQueryMesh, {Ok(kQueryMesh)}), 0);
  // Field 9 already stands at 10, the reset value. The answer depends on whether a value differs,
  // not on whether a field was typed in.
  EXPECT_EQ(Run(kQueryMesh, Steps({Fill(kQueryMesh, 9, "10"), {Ok(kQueryMesh)}})), 0) << "the same value again";
  EXPECT_EQ(Run(kQueryMesh, {Click(kQueryMesh, 10), Ok(kQueryMesh)}), 1);
  EXPECT_EQ(gCMeshDepthMethod, 0);
  // Typing 12 would be a change, but Cancel discards it and answers 0 like an unchanged OK. The
  // count of segments stays 10.
  EXPECT_EQ(Run(kQueryMesh, Steps({Fill(kQueryMesh, 9, "12"), {Cancel(kQueryMesh)}})), 0);
  EXPECT_EQ(gCMeshLengthSegments, 10);
}

TEST_F(CurveDialogs, QuerySmoothingRecordsStepWithNextAndPrevious) {
  gMeshSmoothingLast = 3;
  // Record 0 is the depth record and records 1 to 3 are the length ones, which is why the last
  // index is 3 and the heading reads "of 3". All start with type 7 and unchanged.
  for (int i = 0; i <= 3; ++i) gMeshSmoothings[i] = {7, 0, 2, 25, 12};
  gMeshSmoothingShown = 1;
  bool previousActive = true, nextActive = false;
  std::string heading;
  // Record 1 is shown first, so Previous (38) is off and Next (37) is on. Next moves to record 2,
  // where item 16 sets type 1. Only that record may be marked as changed, though record 1 was on
  // show too.
  const std::int32_t result =
      Run(kQuerySmooth, {Do(kQuerySmooth,
                            [&](win32::HWND d) {
                              previousActive = IsItemActive(d, 38);
                              nextActive = IsItemActive(d, 37);
                            }),
                         Click(kQuerySmooth, 37), Do(kQuerySmooth, [&](win32::HWND d) { heading = Text(d, 3); }),
                         Click(kQuerySmooth, 16), Ok(kQuerySmooth)});
  EXPECT_FALSE(previousActive);
  EXPECT_TRUE(nextActive);
  EXPECT_EQ(heading, "Query: C-Mesh Length Smooth Options [2 of 3]");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(gMeshSmoothings[2].type, 1);
  EXPECT_EQ(gMeshSmoothings[2].changed, 1);
  EXPECT_EQ(gMeshSmoothings[1].changed, 0);
  EXPECT_EQ(gMeshSmoothings[3].changed, 0);
  // Cancel restores every record.
  gMeshSmoothingShown = 1;
  // Records 1 and 2 are both edited, with a step between them, before Cancel. Record 2 returns to
  // type 1, which the last OK stored, and not to the 7 it began with.
  EXPECT_EQ(Run(kQuerySmooth, {Click(kQuerySmooth, 19), Click(kQuerySmooth, 37), Click(kQuerySmooth, 20),
                               Cancel(kQuerySmooth)}),
            0);
  EXPECT_EQ(gMeshSmoothings[1].type, 7);
  EXPECT_EQ(gMeshSmoothings[2].type, 1);
  // The depth record hides the stepping buttons.
  gMeshSmoothingShown = 0;
  bool nextShown = true;
  Run(kQuerySmooth, {Do(kQuerySmooth, [&](win32::HWND d) {
                       win32::RECT item{}, whole{};
                       win32::GetWindowRect(win32::GetDlgItem(d, 37), &item);
                       win32::GetWindowRect(d, &whole);
                       // An item counts as shown when its top left corner lies left of the
                       // dialog's right edge and above its bottom edge. A button moved out past
                       // either edge is thus found hidden, whatever its visible flag says.
                       nextShown = item.left < whole.right && item.top < whole.bottom;
                       heading = Text(d, 3);
                     }),
                     Cancel(kQuerySmooth)});
  EXPECT_FALSE(nextShown);
  EXPECT_EQ(heading, "Query: C-Mesh Depth Smooth Options");
}

TEST_F(CurveDialogs, TheSettingsHaveTheirPlacesInTheSettingsBlocks) {
  using Bytes = std::vector<std::uint8_t>;
  // The values differ from one another where they can, so that a setting written to a neighbour's
  // place shows up in the checks below.
  gCMeshInterface = 1, gCMeshLengthMethod = 2, gCurveType[0] = 3, gCurveType[2] = 9;
  gCurveAdjustToNewParameters[1] = 0, gCurvePlain = 1, gCMeshLengthOfNet = 3, gCMeshObjectType = 2;
  gCMeshRoundEnds = 3, gCMeshAdjustDirection = 0, gCurveDegree[2] = 7, gCurvePointCount[0] = 99;
  gCMeshDepthSegments = 31, gCMeshRoundRatio = 0.125;
  gCMeshLengthInterval = 5, gCurveSmoothInterval[2] = 3.5;
  Bytes main(kMainOptionBlockSize, 0), english(kUnitSettingsBlockSize, 0), metric(kUnitSettingsBlockSize, 0);
  GatherMainOptionBlock(main.data());
  GatherBothUnitSettingsBlocks(english.data(), metric.data());
  // The settings are copied out with memcpy because an offset into a byte block need not suit the
  // alignment of a 16-bit or 64-bit value.
  auto word = [&](int at) {
    std::int16_t v;
    std::memcpy(&v, main.data() + at, 2);
    return v;
  };
  auto real = [](const Bytes& b, int at) {
    double v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
  };
  EXPECT_EQ(main[43], 1);
  EXPECT_EQ(main[48], 2);
  EXPECT_EQ(main[50], 3);
  EXPECT_EQ(main[52], 9);
  EXPECT_EQ(main[54], 0);
  EXPECT_EQ(main[59], 1);
  EXPECT_EQ(main[61], 3);
  // One byte holds two settings: the object type in the lowest two bits and the round ends from
  // bit 2 up. With 2 and 3 that is 2 + 12 = 14.
  EXPECT_EQ(main[63], 2 | 3 << 2);
  EXPECT_EQ(word(202), 7);
  EXPECT_EQ(word(204), 99);
  EXPECT_EQ(word(212), 31);
  EXPECT_EQ(real(main, 324), 0.125);
  // Intervals are lengths, so they lie in the block of a unit system, here the English one, and
  // not in the main block.
  EXPECT_EQ(real(english, 292), 5);
  EXPECT_EQ(real(english, 324), 3.5);
  // Kept apart from the buffer handed to ApplyMainOptionBlock, so the last comparison holds
  // whether or not that call writes to its argument.
  const Bytes edited = main;
  // Without this reset the globals would still hold the values set above, and the checks after
  // reading the blocks would prove nothing.
  ResetCurveMeshSettings();
  // A damaged block: a type out of range and a zero interval take their defaults.
  Bytes damaged = main;
  // Byte 52 is the place of gCurveType[2], seen above. A 0 there is turned into 7, not stored as
  // it is.
  damaged[52] = 0;
  ApplyMainOptionBlock(damaged.data(), kEnglishUnits);
  EXPECT_EQ(gCurveType[2], 7);
  ApplyMainOptionBlock(main.data(), kEnglishUnits);
  ApplyBothUnitSettingsBlocks(english.data(), metric.data());
  // The interval is checked only after this call, so 3.5 has to survive both the reading of the
  // unit blocks and the installing of the English defaults.
  InstallUnitDefaults(kEnglishUnits, 0);
  EXPECT_EQ(gCMeshObjectType, 2);
  EXPECT_EQ(gCMeshRoundEnds, 3);
  EXPECT_EQ(gCMeshAdjustDirection, 0);
  EXPECT_EQ(gCurveDegree[2], 7);
  EXPECT_EQ(gCMeshRoundRatio, 0.125);
  EXPECT_EQ(gCurveSmoothInterval[2], 3.5);
  Bytes again(kMainOptionBlockSize, 0);
  GatherMainOptionBlock(again.data());
  // Comparing whole blocks also covers the bytes of settings this test never names.
  EXPECT_EQ(again, edited);
}

}  // namespace
}  // namespace optionstest
