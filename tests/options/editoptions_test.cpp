// Line editing, extended cursor, isometric and oblique view and text placement options:
// the edge count's range and the radius, the trim option Trim Lines cannot take, the
// preserved complementary inclinations, the cursor following its switch, and the fields
// the placements open.
#include <cmath>

#include "tests/options/options_fixture.h"
#include "tools/options/editoptions.h"
#include "views/extcursor.h"

namespace optionstest {
namespace {

// Drives the editing, cursor, view and text option dialogs by scripted steps and then compares the
// globals and the window record with what was chosen. The option settings are globals that outlive
// a dialog, so the fixture resets them before and after each test, and a test that needs a fresh
// start halfway resets them again. The base fixture is set up first and torn down last, and the
// extended cursor is released before it goes. A refused OK leaves its dialog open, so such scripts
// end with Cancel.
class EditOptions : public OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    ResetEditOptionSettings();
  }
  void TearDown() override {
    ReleaseExtendedCursor();
    ResetEditOptionSettings();
    OptionsTest::TearDown();
  }
  static Step SetText(std::int32_t dialog, int item, const char* text) {
    // The lambda keeps only the pointer, so the text must live until Run has played the step; the
    // callers pass string literals or case fields that point to them.
    return Do(dialog, [item, text](win32::HWND d) { win32::SetDlgItemTextA(d, item, text); });
  }
};

constexpr std::int32_t kLineEdit = 5074;
constexpr std::int32_t kCursor = 5210;
constexpr std::int32_t kIsometric = 3000;
constexpr std::int32_t kOblique = 3001;
constexpr std::int32_t kTextPlacementDialog = 2969;

TEST_F(EditOptions, FilletEdgesAndRadiusAreChecked) {
  struct Case {
    int field;
    const char* typed;
    const char* message;  // empty: accepted
  };
  // 1 lies just below the allowed edge count and 2000 is its upper limit. The radius refuses an
  // empty field as well as 0.
  const Case cases[] = {
      {32, "1", "Invalid Value. # Of Edges Must Be Between 2 And 2000."},
      {32, "2000", ""},
      {35, "", "Radius"},
      {35, "0", "Radius"},
      {35, "2", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // An accepted case stores its value, so without this reset the next refused case would not
    // find the default it expects.
    ResetEditOptionSettings();
    gLineEditOperation = 7;  // Fit Fillet: edges and radius editable
    std::vector<Step> steps = {Click(kLineEdit, c.field), SetText(kLineEdit, c.field, c.typed), Ok(kLineEdit)};
    const bool refused = c.message[0] != 0;
    // After a refusal the dialog is still open, and Cancel is what ends the run; that is why the
    // result is then 0.
    if (refused) steps.push_back(Cancel(kLineEdit));
    const std::int32_t result = Run(kLineEdit, steps);
    EXPECT_EQ(result, refused ? 0 : 1);
    ASSERT_EQ(messages_.size(), refused ? 1u : 0u);
    if (refused) {
      EXPECT_NE(messages_[0].find(c.message), std::string::npos) << messages_[0];
    }
    if (c.field == 32) {
      // A refused entry must leave the default of 4, while the accepted one is stored as typed.
      EXPECT_EQ(gFilletEdges, refused ? 4 : 2000);
    } else {
      EXPECT_EQ(gFilletRadius, refused ? kDefaultFilletRadius : 2.0);
    }
  }
}

TEST_F(EditOptions, TrimLinesTakesJoinForRoundAndOperationsSetTheirControls) {
  gLineEditOperation = 2;
  gTrimOption = 2;  // Round
  // Each flag starts as the opposite of what is expected below, so a step that never ran makes the
  // test fail.
  bool roundActive = true, joinChecked = false, toleranceEditable = false, radiusEditable = true, statusActive = false;
  Run(kLineEdit, {Click(kLineEdit, 7), Do(kLineEdit,
                                          [&](win32::HWND d) {
                                            roundActive = Enabled(d, 25);
                                            joinChecked = Checked(d, 24);
                                            toleranceEditable = Enabled(d, 28);
                                            radiusEditable = Enabled(d, 35);
                                            statusActive = Enabled(d, 44);
                                          }),
                  Ok(kLineEdit)});
  EXPECT_EQ(gLineEditOperation, 3);
  // Trim Lines cannot take option 2, so choosing that operation moved it to 1; the check on item
  // 24 shows the same change in the open dialog.
  EXPECT_EQ(gTrimOption, 1);
  EXPECT_FALSE(roundActive);
  EXPECT_TRUE(joinChecked);
  EXPECT_TRUE(toleranceEditable);
  EXPECT_FALSE(radiusEditable);
  EXPECT_TRUE(statusActive);

  // Break: the Left box opens its field and takes the focus; Cancel restores everything.
  ResetEditOptionSettings();
  bool leftEditable = false, leftFocused = false, rightEditable = true;
  Run(kLineEdit, {Click(kLineEdit, 14), Do(kLineEdit,
                                           [&](win32::HWND d) {
                                             leftEditable = Enabled(d, 15);
                                             leftFocused = Focused(d, 15);
                                             rightEditable = Enabled(d, 18);
                                           }),
                  Click(kLineEdit, 8), Cancel(kLineEdit)});
  EXPECT_TRUE(leftEditable);
  EXPECT_TRUE(leftFocused);
  EXPECT_FALSE(rightEditable);
  // Item 14 had been switched on and item 8 had picked another operation, so both zeros show that
  // Cancel put the reset values back.
  EXPECT_EQ(gBreakLeftOn, 0);
  EXPECT_EQ(gLineEditOperation, 0);
}

TEST_F(EditOptions, PreservedInclinationsStayComplementary) {
  WindowRecord& w = window();
  // 0.5 radians is about 28.6 degrees for both, so neither value can pass for an expected result.
  w.inclinationX = w.inclinationY = 0.5;
  const double rotation = w.viewRotation;
  // Only one angle is typed. 30 degrees are stored as pi / 6, and the other follows as 90 - 30 =
  // 60 degrees, pi / 3.
  Run(kIsometric, Steps({Fill(kIsometric, 12, "30"), {Click(kIsometric, 19), Ok(kIsometric)}}));
  EXPECT_NEAR(w.inclinationX, M_PI / 6, 1e-9);
  EXPECT_NEAR(w.inclinationY, M_PI / 3, 1e-9);
  EXPECT_EQ(w.viewRotation, rotation);

  // Without the switch the other angle stays; Cancel restores both and the switch.
  Run(kIsometric, Steps({{Click(kIsometric, 15)}, Fill(kIsometric, 14, "10"), {Click(kIsometric, 8), Cancel(kIsometric)}}));
  EXPECT_NEAR(w.inclinationY, M_PI / 3, 1e-9);
  EXPECT_EQ(gPreserveIsoAngles, 1);

  // A scale must be above 0.
  const double scale = w.obliqueScale;
  Run(kOblique, Steps({Fill(kOblique, 12, "0"), {Ok(kOblique), Cancel(kOblique)}}));
  ASSERT_EQ(messages_.size(), 1u);
  // rfind with position 0 answers 0 only if the message begins with this text.
  EXPECT_EQ(messages_[0].rfind("Invalid Value. Oblique Scale Must Be Greater Than 0", 0), 0u) << messages_[0];
  EXPECT_EQ(w.obliqueScale, scale);
}

TEST_F(EditOptions, ShowExtendedCursorAttachesAndReleasesIt) {
  // -1 means that the cursor is attached to no window; the test needs that state to show that OK
  // attaches it.
  ASSERT_EQ(ExtendedCursorWindow(), -1);
  Run(kCursor, {Click(kCursor, 13), Ok(kCursor)});
  EXPECT_EQ(gExtendedCursorFlags & 1, 1);
  EXPECT_EQ(ExtendedCursorWindow(), gCurrentWindow);
  // The same click now works the other way, because the dialog opens with bit 0 set from the run
  // before.
  Run(kCursor, {Click(kCursor, 13), Ok(kCursor)});
  EXPECT_EQ(gExtendedCursorFlags & 1, 0);
  EXPECT_EQ(ExtendedCursorWindow(), -1);

  // The custom size is checked only with Custom chosen.
  Run(kCursor, Steps({{Click(kCursor, 8)}, Fill(kCursor, 10, "5"), {Ok(kCursor), Cancel(kCursor)}}));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("Custom Size Must Be Between 10 And 32767"), std::string::npos) << messages_[0];
  // 10 is binary 1010, so bit 0 is still clear, and neither the Custom choice nor the typed 5 was
  // kept.
  EXPECT_EQ(gExtendedCursorFlags, 10);
  EXPECT_EQ(gExtendedCursorSize, 40);
}

TEST_F(EditOptions, TextPlacementsOpenTheirControls) {
  struct Case {
    int placement;
    bool scaling, adjust, bezier;
  };
  for (const Case& c : {Case{0, false, false, false}, Case{4, true, false, true}, Case{5, false, true, true}}) {
    SCOPED_TRACE(c.placement);
    bool scaling = false, adjust = false, bezier = false;
    // The placement's item is its number plus 4: placement 5 is item 9. The controls are read
    // after that click and before OK.
    Run(kTextPlacementDialog, {Click(kTextPlacementDialog, 4 + c.placement), Do(kTextPlacementDialog,
                                                                                [&](win32::HWND d) {
                                                                                  scaling = Enabled(d, 13);
                                                                                  adjust = Enabled(d, 18);
                                                                                  bezier = Enabled(d, 19);
                                                                                }),
                               Ok(kTextPlacementDialog)});
    EXPECT_EQ(gTextPlacement, c.placement);
    EXPECT_EQ(scaling, c.scaling);
    EXPECT_EQ(adjust, c.adjust);
    EXPECT_EQ(bezier, c.bezier);
  }
  // Bezier Smooth Line opens the interval, read at OK.
  bool intervalEditable = false;
  // Relies on the last pass of the loop, which left placement 5 stored: item 19 is enabled there,
  // so it can be clicked as the dialog opens.
  Run(kTextPlacementDialog,
      Steps({{Click(kTextPlacementDialog, 19),
              Do(kTextPlacementDialog, [&](win32::HWND d) { intervalEditable = Enabled(d, 21); })},
             Fill(kTextPlacementDialog, 21, "6"),
             {Ok(kTextPlacementDialog)}}));
  EXPECT_TRUE(intervalEditable);
  EXPECT_EQ(gTextBezierLine, 1);
  EXPECT_EQ(gTextSmoothInterval, 6);
}

TEST_F(EditOptions, PlainTextOverrideRedrawsTheWindowEvenWithTheSliderUntouched) {
  WindowRecord& w = window();
  w.modeOptions[11] = 1;
  w.displayFloat = 12.0f;
  w.recomputeDisplay = 0;
  // Item 6 changes the mode from 1 to 2 and nothing touches the slider, so the recompute can come
  // only from the mode.
  Run(5075, {Click(5075, 6), Ok(5075)});
  EXPECT_EQ(w.modeOptions[11], 2);
  EXPECT_EQ(w.recomputeDisplay, 1);
  EXPECT_EQ(w.displayFloat, 12.0f);

  // Cancel restores the mode; OK without a change leaves the window alone.
  w.recomputeDisplay = 0;
  Run(5075, {Click(5075, 4), Cancel(5075)});
  EXPECT_EQ(w.modeOptions[11], 2);
  Run(5075, {Ok(5075)});
  // The flag was cleared before the Cancel run, so this covers both that run and the OK without a
  // change.
  EXPECT_EQ(w.recomputeDisplay, 0);
  w.modeOptions[11] = 0;
}

}  // namespace
}  // namespace optionstest
