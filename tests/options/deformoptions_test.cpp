// The Deformation Options and Disturb Point Options dialogs: the limits and Bezier
// controls keep their order, a wave needs a width, and Cancel puts everything back.
#include "tests/options/options_fixture.h"
#include "tools/generate/profiles.h"
#include "tools/options/deformoptions.h"
#include "shell/docwindows.h"
#include "ui/toolpalettes.h"

namespace optionstest {
namespace {

constexpr std::int32_t kDeformDialog = 5120;
constexpr std::int32_t kDisturbDialog = 5122;

// Each option the tests rely on gets its value here, so what an earlier test left in these globals
// doesn't matter and no TearDown is needed.
class DeformOptions : public OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    gDeformMode = 2, gDeformKind = 0, gDeformThroughCenter = 0, gBezierBendParallel = 0, gDeformBasePlane = 0;
    gDeformAllAtOnce = 1, gDeformMeshObject = 0, gDeformTriangulate = 0;
    // Limits and Bezier controls are stored as fractions while the dialog takes percentages: 0.33
    // here is 33 in the field.
    gDeformLowerLimit = 0, gDeformUpperLimit = 1, gDeformLowerBezier = 0.33, gDeformUpperBezier = 0.66;
    gDisturbWave = 0, gDisturbAlongNormals = 0, gDisturbLock = 1, gWaveHeight = 48, gWaveWidth = 192;
    for (int i = 0; i < 3; ++i) gDisturbAxes[i] = 1;
    // The range arrays have four entries although there are only three axes, so the fourth is
    // filled as well.
    for (int i = 0; i < 4; ++i) gDisturbMin[i] = -6, gDisturbMax[i] = 6;
  }
};

TEST_F(DeformOptions, LimitsKeepTheirOrder) {
  gDeformLowerLimit = 0.5;
  // 50 % is 0.5, equal to the lower limit. Equal is refused too, since the upper limit has to be
  // greater, and both stored limits stay as they were.
  Run(kDeformDialog, Steps({Fill(kDeformDialog, 31, "50"), {Ok(kDeformDialog)}}));
  EXPECT_EQ(messages_, std::vector<std::string>{"Upper Limit Must Be Greater Than Lower Limit"});
  EXPECT_DOUBLE_EQ(gDeformUpperLimit, 1);
  EXPECT_DOUBLE_EQ(gDeformLowerLimit, 0.5);
  // Limits beyond 0 to 100 % widen the frame and are taken.
  Run(kDeformDialog, Steps({Fill(kDeformDialog, 27, "-20"), Fill(kDeformDialog, 31, "150"), {Ok(kDeformDialog)}}));
  EXPECT_DOUBLE_EQ(gDeformLowerLimit, -0.2);
  EXPECT_DOUBLE_EQ(gDeformUpperLimit, 1.5);
}

TEST_F(DeformOptions, BezierControlsStayAboveZeroAndWithinAHundred) {
  // Kind 6 is the one for which the Bezier fields matter, so it is set before the dialog opens and
  // item 36 is looked at first.
  gDeformKind = 6;
  bool lowerEditable = false;
  Run(kDeformDialog, Steps({{Do(kDeformDialog, [&](win32::HWND d) { lowerEditable = Enabled(d, 36); })},
                            Fill(kDeformDialog, 36, "0"),
                            {Ok(kDeformDialog), Cancel(kDeformDialog)}}));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("Lower Bezier Control"), std::string::npos) << messages_[0];
  EXPECT_DOUBLE_EQ(gDeformLowerBezier, 0.33);
  // The bound itself is allowed: 100 in the upper field is taken as 1.0. The lower field's 100.5
  // is refused, and that refusal doesn't undo the upper value entered before it.
  Run(kDeformDialog, Steps({Fill(kDeformDialog, 40, "100"), Fill(kDeformDialog, 36, "100.5"), {Ok(kDeformDialog)}}));
  // Exactly one message is expected although the run before also gave one, so messages_ holds
  // those of the latest run only.
  EXPECT_EQ(messages_, std::vector<std::string>{"Bezier Control Must Be Less Than 100 %"});
  EXPECT_DOUBLE_EQ(gDeformUpperBezier, 1.0);
  EXPECT_DOUBLE_EQ(gDeformLowerBezier, 0.33);
}

TEST_F(DeformOptions, CancelPutsEveryOptionBack) {
  // The clicks change mode, kind and the other options, and 25 goes into the lower limit. The mode
  // click comes last, so Cancel has to undo the typed limit even after the mode has changed.
  Run(kDeformDialog, Steps({{Click(kDeformDialog, 11), Click(kDeformDialog, 16), Click(kDeformDialog, 21),
                             Click(kDeformDialog, 19)},
                            Fill(kDeformDialog, 27, "25"),
                            {Click(kDeformDialog, 4), Cancel(kDeformDialog)}}));
  EXPECT_EQ(gDeformMode, 2);
  EXPECT_EQ(gDeformKind, 0);
  EXPECT_EQ(gDeformThroughCenter, 0);
  EXPECT_EQ(gDeformMeshObject, 0);
  EXPECT_EQ(gDeformBasePlane, 0);
  EXPECT_DOUBLE_EQ(gDeformLowerLimit, 0);
  EXPECT_DOUBLE_EQ(gDeformUpperBezier, 0.66);
  // And OK keeps them.
  Run(kDeformDialog, {Click(kDeformDialog, 12), Click(kDeformDialog, 20), Ok(kDeformDialog)});
  EXPECT_EQ(gDeformKind, 4);
  EXPECT_EQ(gDeformBasePlane, 3);
  EXPECT_DOUBLE_EQ(gDeformUpperLimit, 1);
}

TEST_F(DeformOptions, WaveNeedsAWidthAndLockSharesTheRanges) {
  gDisturbWave = 1;
  bool axisActive = true;
  // With the wave on, the axis item 8 is off and field 42, the width, must not be 0. The refused
  // OK leaves the dialog open for Cancel, and the width stays 192.
  Run(kDisturbDialog, Steps({{Do(kDisturbDialog, [&](win32::HWND d) { axisActive = Enabled(d, 8); })},
                             Fill(kDisturbDialog, 42, "0"),
                             {Ok(kDisturbDialog), Cancel(kDisturbDialog)}}));
  EXPECT_FALSE(axisActive);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("Wave Frequency"), std::string::npos) << messages_[0];
  EXPECT_DOUBLE_EQ(gWaveWidth, 192);
  gDisturbWave = 0;
  // Lock is on from SetUp, so a maximum of 3 typed for one axis is stored for all three.
  Run(kDisturbDialog, Steps({Fill(kDisturbDialog, 16, "3"), {Ok(kDisturbDialog)}}));
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(gDisturbMax[i], 3) << i;
  // The maxima are 3 since the run before, so a minimum of 5 is refused and the stored -6 remains.
  Run(kDisturbDialog, Steps({Fill(kDisturbDialog, 9, "5"), {Ok(kDisturbDialog)}}));
  EXPECT_EQ(messages_, std::vector<std::string>{"Min Disturbance Distance Must Be Less Than Max Disturbance Distance"});
  EXPECT_DOUBLE_EQ(gDisturbMin[0], -6);
}

// Lock turned on takes the range typed in the focused axis, not the one stored before.
TEST_F(DeformOptions, LockTakesTheTypedRange) {
  gDisturbLock = 0;
  // With Lock off, 4 and -2 go into the two range fields of one axis. The focus is still in field
  // 14 when item 27 turns Lock on, so the -2 has to be read from the field at that moment. All
  // three axes end with -2 to 4.
  Run(kDisturbDialog, Steps({Fill(kDisturbDialog, 16, "4"), Fill(kDisturbDialog, 14, "-2"),
                             {Click(kDisturbDialog, 27), Ok(kDisturbDialog)}}));
  EXPECT_TRUE(messages_.empty()) << ::testing::PrintToString(messages_);
  EXPECT_EQ(gDisturbLock, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(gDisturbMin[i], -2) << i;
    EXPECT_DOUBLE_EQ(gDisturbMax[i], 4) << i;
  }
}

// Item 44 shows the kind's picture in Deform Object mode, only its frame otherwise.
TEST_F(DeformOptions, TheKindPictureFollowsTheModeAndKind) {
  // Counts the black pixels inside item 44. The margin of 3 pixels on each side leaves the frame
  // out, and the mask drops the top byte so that only the colour is compared.
  auto darkInside = [](win32::HWND d) {
    win32::RECT r{};
    win32::GetWindowRect(win32::GetDlgItem(d, 44), &r);
    int dark = 0;
    for (int y = r.top + 3; y < r.bottom - 3; ++y)
      for (int x = r.left + 3; x < r.right - 3; ++x) dark += (host::headless::Pixel(x, y) & 0xFFFFFF) == 0;
    return dark;
  };
  int shear = 0, taper = 0, moveMesh = 0;
  // Three counts in one run: the kind set by SetUp, the kind chosen with item 9, and the mode
  // chosen with item 4, which leaves the inside without a black pixel.
  Run(kDeformDialog, {Do(kDeformDialog, [&](win32::HWND d) { shear = darkInside(d); }), Click(kDeformDialog, 9),
                      Do(kDeformDialog, [&](win32::HWND d) { taper = darkInside(d); }), Click(kDeformDialog, 4),
                      Do(kDeformDialog, [&](win32::HWND d) { moveMesh = darkInside(d); }), Cancel(kDeformDialog)});
  EXPECT_GT(shear, 50);
  EXPECT_GT(taper, 50);
  // Two unequal counts show that the picture was drawn anew for the other kind. Equal counts could
  // mean the first one was still there.
  EXPECT_NE(shear, taper);
  EXPECT_EQ(moveMesh, 0);
}

// The Profiles dialog: sizes kept in proportion, a click in the grid selects, Delete and
// Cancel putting the whole table back.
class ProfilesDialog : public OptionsTest {
 protected:
  static constexpr std::int32_t kDialog = 2938;
  void SetUp() override {
    OptionsTest::SetUp();
    // The table is a global and may still hold profiles, so it is emptied before it grows to
    // exactly three.
    FreeProfileTable(&gProfileTable);
    ASSERT_EQ(GrowProfileTable(&gProfileTable, 3), 0);
    for (int i = 0; i < 3; ++i) {
      ProfileRecord& p = gProfileTable.profiles[i];
      // Every profile gets its own block for its three points, so deleting one leaves the others'
      // points alone. The fixture has no other way of freeing them than FreeProfileTable.
      p.points = reinterpret_cast<ProfilePoint*>(NewPtr(3 * sizeof(ProfilePoint)));
      p.points[0] = {0, 0}, p.points[1] = {0.5, 1}, p.points[2] = {1, 0};
      p.lastPoint = 2;
      // The sizes are 40 by 20, 80 by 40 and 120 by 60, so all three fit the aspect of 2 and each
      // can be told from the others.
      p.width = 40.0 * (i + 1), p.height = 20.0 * (i + 1), p.aspect = 2;
      std::snprintf(p.name, sizeof p.name, "profile %d", i + 1);
    }
    // This is the index of the last profile and not a count: 2 means three profiles, and -1 means
    // none.
    gProfileTable.last = 2;
    gProfileTable.current = 0;
    gProfileMaintainProportions = 1;
    savedKind_ = gCurrentWindowKind;
    gCurrentWindowKind = kModelingToolSet;
  }
  void TearDown() override {
    gCurrentWindowKind = savedKind_;
    FreeProfileTable(&gProfileTable);
    OptionsTest::TearDown();
  }
  // A click in the grid's cell of a profile shown in the first row.
  static Step ClickCell(int column) {
    return Do(kDialog, [column](win32::HWND d) {
      win32::RECT r{};
      win32::GetWindowRect(win32::GetDlgItem(d, 13), &r);
      // The cells start 3 pixels in and 15 down and are 36 wide; 16 more in each direction lands
      // well inside one. For column 1 that is 55 from the left and 31 from the top.
      host::headless::Click(r.left + 3 + 36 * column + 16, r.top + 15 + 16);
    });
  }
  std::int16_t savedKind_ = -1;
};

TEST_F(ProfilesDialog, ProportionsGridSelectionAndDelete) {
  std::string name;
  // The width is typed for the first profile, then the click selects the second. Its name appears
  // in field 10, and the new name has to go to that profile and not to the first.
  Run(kDialog, Steps({Fill(kDialog, 7, "20"),
                      {ClickCell(1), Do(kDialog, [&](win32::HWND d) { name = Text(d, 10); })},
                      Fill(kDialog, 10, "ridge"),
                      {Ok(kDialog)}}));
  EXPECT_TRUE(messages_.empty());
  // Width 20 at aspect 2: height 10, whatever the working unit reads.
  EXPECT_NEAR(gProfileTable.profiles[0].height * 2, gProfileTable.profiles[0].width, 1e-9);
  EXPECT_NE(gProfileTable.profiles[0].width, 40);
  EXPECT_EQ(name, "profile 2");
  EXPECT_EQ(gProfileTable.current, 1);
  EXPECT_STREQ(gProfileTable.profiles[1].name, "ridge");
  // A width not above 0 is refused and keeps the focus.
  Run(kDialog, Steps({Fill(kDialog, 7, "0"), {Ok(kDialog), Cancel(kDialog)}}));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("Profile Width"), std::string::npos) << messages_[0];
  // Deleting every profile leaves no selection and Delete off.
  bool deleteOn = true;
  // Three clicks on Delete with no selecting in between: after each one a remaining profile has to
  // be current for the next to work. The last index goes from 2 to -1.
  Run(kDialog, {Click(kDialog, 4), Click(kDialog, 4), Click(kDialog, 4),
                Do(kDialog, [&](win32::HWND d) { deleteOn = Enabled(d, 4); }), Ok(kDialog)});
  EXPECT_FALSE(deleteOn);
  EXPECT_EQ(gProfileTable.last, -1);
  EXPECT_EQ(gProfileTable.current, -1);
}

// The fixture's three profiles and the proportions option, as the set-up made them.
void ExpectTheTableAsMade() {
  EXPECT_EQ(gProfileMaintainProportions, 1);
  // An ASSERT, because the loop below reads three records and must not run over a shorter table.
  ASSERT_EQ(gProfileTable.last, 2);
  EXPECT_EQ(gProfileTable.current, 0);
  for (int i = 0; i < 3; ++i) {
    const ProfileRecord& p = gProfileTable.profiles[i];
    EXPECT_DOUBLE_EQ(p.width, 40.0 * (i + 1)) << i;
    EXPECT_DOUBLE_EQ(p.height, 20.0 * (i + 1)) << i;
    EXPECT_EQ(p.name, "profile " + std::to_string(i + 1));
    ASSERT_EQ(p.lastPoint, 2);
    // The middle point is the tip of the triangle made in SetUp, so this shows that the outlines
    // came back along with the sizes.
    EXPECT_DOUBLE_EQ(p.points[1].y, 1);
  }
}

TEST_F(ProfilesDialog, CancelPutsTheTableBack) {
  // Item 11 switches the proportions off, so the height of 5 no longer moves the width. A profile
  // is then deleted and another selected, which gives Cancel an option, a size, a record and a
  // selection to put back.
  Run(kDialog, Steps({{Click(kDialog, 11)}, Fill(kDialog, 8, "5"), {Click(kDialog, 4), ClickCell(1), Cancel(kDialog)}}));
  ExpectTheTableAsMade();
}

// A quit while the dialog is open ends it as Cancel does: the table and the proportions
// option are put back and the dialog's copy of the table is freed.
TEST_F(ProfilesDialog, AQuitPutsTheTableBackAsCancelDoes) {
  Run(kDialog, Steps({{Click(kDialog, 11)},
                      Fill(kDialog, 8, "5"),
                      {Click(kDialog, 4), ClickCell(1), Do(kDialog, [](win32::HWND) { win32::PostQuitMessage(0); })}}));
  win32::MSG quit{};
  // The quit must still be in the queue after Run returns. PM_REMOVE takes it out, so that it
  // doesn't end the dialogs of the tests that follow.
  EXPECT_TRUE(win32::PeekMessageA(&quit, nullptr, win32::WM_QUIT, win32::WM_QUIT, win32::PM_REMOVE))
      << "the quit is left for the program's own loop";
  // The depth is below 0 when no dialog is open, so this shows that the quit really closed the
  // dialog.
  EXPECT_LT(gDialogDepth, 0);
  ExpectTheTableAsMade();
}

}  // namespace
}  // namespace optionstest
