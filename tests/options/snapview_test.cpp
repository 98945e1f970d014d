// The snap, zoom and display-scale dialogs on Untitled-1's settings, and the view
// dialogs: view parameters of the window and of a named view, 2D projection type and
// custom view angles.
#include <cmath>
#include <cstring>

#include "base/units.h"
#include "base/unitsystems.h"
#include "model/windows.h"
#include "shell/menubar.h"
#include "shell/menucommands.h"
#include "tests/options/options_fixture.h"
#include "views/namedviews.h"

namespace optionstest {
namespace {

using SnapsAndViews = OptionsTest;

// Radians in one degree. The settings hold angles in radians while the dialogs take and show
// degrees, so the tests multiply by this to compare the two.
constexpr double kDegree = 0.017453292519943295;
constexpr std::int32_t kGridSnap = 5015;
constexpr std::int32_t kAngleSnap = 5017;
constexpr std::int32_t kZoom = 5030;
constexpr std::int32_t kDisplayScale = 2946;
constexpr std::int32_t kPerspective = 5046;
constexpr std::int32_t kProjection = 5048;
constexpr std::int32_t kViewAngles = 2931;

// Each case types into one field, clicks into another so that the typed value is taken up, and
// reads rise and run from the open dialog before OK. The stored angle is checked afterwards, so
// both the live update and the saved result are covered.
TEST_F(SnapsAndViews, AngleSnapKeepsTheAngleAndTheSlopeInStep) {
  struct Case {
    int field;  // 4 angle, 6 rise, 8 run
    const char* typed;
    double degrees;
    const char* rise;
    const char* run;
  };
  // Angles come back in the half-turn range: 200 becomes 200 - 360 = -160. The slope is scaled to
  // a rise of 1 or -1, with signs giving the quadrant: at 200 degrees both are negative and the
  // run is 1 / tan 20 = 2.747. In the other direction, a run of -1 against the starting rise of 1
  // gives 135.
  const Case cases[] = {
      {4, "200", -160, "-1", "-2.747"}, {4, "90", 90, "1", "0"}, {4, "30", 30, "1", "1.732"},
      {8, "-1", 135, "1", "-1"},        {6, "1", 45, "1", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " " + c.typed);
    // Every pass starts again from 45 degrees and a 1:1 slope. The rise and run cases type only
    // one of the pair, so their expected angle depends on the other still being 1.
    AngleSnapAngle(window()) = 45 * kDegree;
    AngleSnapRise(window()) = AngleSnapRun(window()) = 1;
    std::string rise, run;
    const int next = c.field == 4 ? 6 : 4;
    Run(kAngleSnap, Steps({Fill(kAngleSnap, c.field, c.typed), {Click(kAngleSnap, next)},
                           {Do(kAngleSnap, [&](win32::HWND d) { rise = Text(d, 6), run = Text(d, 8); }), Ok(kAngleSnap)}}));
    EXPECT_NEAR(AngleSnapAngle(window()), c.degrees * kDegree, 1e-12);
    EXPECT_EQ(rise, c.rise);
    EXPECT_EQ(run, c.run);
  }
}

TEST_F(SnapsAndViews, GridSnapMatchDropsTypedModulesAndCountsNoDivisionsAsOne) {
  WindowRecord& w = window();
  // Grid module over divisions is 96 / 4 = 24, the same as the starting snap module, so a typed 7
  // that got through would show up at once.
  for (int i = 0; i < 3; ++i) w.snapModule[i] = 24, w.gridModule[i] = 96, w.gridDivisions[i] = 4;
  w.gridDivisions[2] = 0;  // a damaged set-up
  // Both bits must start clear: the click on item 12 then turns Match on, and without the lock the
  // three axes can end with different modules.
  SnapFlags(w) = static_cast<std::int16_t>(SnapFlags(w) & ~(kMatchGridModule | kXYZSnapLock));
  std::string shown;
  Run(kGridSnap, Steps({{Click(kGridSnap, 12)}, Fill(kGridSnap, 5, "7"), {Click(kGridSnap, 6)},
                        {Do(kGridSnap, [&](win32::HWND d) { shown = Text(d, 5); }), Ok(kGridSnap)}}));
  EXPECT_EQ(shown, "2'-0\"") << "the typed module was dropped";
  EXPECT_EQ(w.snapModule[0], 24);
  // The third axis has 0 divisions, which is taken as 1, so the result is 96 / 1 instead of a
  // division by zero.
  EXPECT_EQ(w.snapModule[2], 96) << "no divisions count as one";
  EXPECT_TRUE(SnapFlags(w) & kMatchGridModule);

  // With the lock and without Match, one module reaches all three.
  SnapFlags(w) = static_cast<std::int16_t>((SnapFlags(w) & ~kMatchGridModule) | kXYZSnapLock);
  // Match has to be off here, since with it on the typed 12 would be dropped.
  Run(kGridSnap, Steps({Fill(kGridSnap, 6, "12"), {Click(kGridSnap, 7), Ok(kGridSnap)}}));
  for (double v : w.snapModule) EXPECT_EQ(v, 12);
}

TEST_F(SnapsAndViews, WithAllWindowsOkGivesTheSnapsToTheProjectsOtherWindows) {
  DoMenuCommand(kWindowsMenu, 1);  // New Model Window
  ASSERT_EQ(gCurrentWindow, 3);
  WindowRecord& first = gWindowRecords[2];
  WindowRecord& second = gWindowRecords[3];
  ASSERT_TRUE(*second.project.projectFlags & kAllProjectWindows);
  // The lock makes the single 12 typed below fill all three modules, and it is itself one of the
  // settings the first window must receive.
  SnapFlags(second) = static_cast<std::int16_t>(SnapFlags(second) | kXYZSnapLock);
  Run(kGridSnap, Steps({Fill(kGridSnap, 5, "12"), {Ok(kGridSnap)}}));
  // Grid, object and radial snaps each have a dialog of their own, so each needs its own OK to
  // show that it passes its settings on.
  Run(5032, Steps({{Click(5032, 6)}, Fill(5032, 7, "7"), {Ok(5032)}}));
  Run(5059, Steps({{Click(5059, 8)}, Fill(5059, 5, "9"), {Ok(5059)}}));
  for (double v : first.snapModule) EXPECT_EQ(v, 12);
  EXPECT_TRUE(SnapFlags(first) & kXYZSnapLock);
  EXPECT_EQ(ObjectSnapTolerance(first), 7);
  EXPECT_EQ(ExtendedIntersections(first), 1);
  EXPECT_EQ(RadialSnapDivisions(first), 9);
  EXPECT_EQ(RadialSnapMode(first) & 1, 1);

  // Without the bit the other window keeps its own.
  *second.project.projectFlags &= ~kAllProjectWindows;
  // With the bit cleared only the current window takes the 4; the first keeps the 7 from the
  // earlier OK.
  Run(5032, Steps({Fill(5032, 7, "4"), {Ok(5032)}}));
  EXPECT_EQ(ObjectSnapTolerance(second), 4);
  EXPECT_EQ(ObjectSnapTolerance(first), 7);
  *second.project.projectFlags |= kAllProjectWindows;
}

TEST_F(SnapsAndViews, ZoomPercentagesStayProportionalAndKeepTheirBounds) {
  std::string out;
  // The percentages are reciprocal: 200 in gives 100 * 100 / 200 = 50 out. The stored factors are
  // 100 / 200 and 50 / 100, hence 0.5 for both.
  Run(kZoom, Steps({Fill(kZoom, 9, "200"), {Click(kZoom, 11)},
                    {Do(kZoom, [&](win32::HWND d) { out = Text(d, 10); }), Ok(kZoom)}}));
  EXPECT_EQ(out, "50.000");
  EXPECT_EQ(gZoomInFactor, 0.5);
  EXPECT_EQ(gZoomOutFactor, 0.5);

  struct Case {
    int field;
    const char* typed;
    const char* message;
  };
  // Each case types the limit itself, which shows that the bounds are exclusive.
  const Case refused[] = {
      {9, "100", "Invalid Value. Zoom In % Must Be Greater Than 100.000."},
      {10, "100", "Invalid Value. Zoom Out % Must Be Less Than 100.000."},
      {11, "-50", "Invalid Value. Zoom Fit Border % Must Be Greater Than -50.000."},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.typed);
    ResetOptionSettings();
    const std::vector<std::uint8_t> before = OptionBytes();
    // A refused OK leaves the dialog open, so a Cancel has to follow to end the run.
    Run(kZoom, Steps({Fill(kZoom, c.field, c.typed), {Ok(kZoom), Cancel(kZoom)}}));
    EXPECT_EQ(messages_, std::vector<std::string>{c.message});
    EXPECT_EQ(OptionBytes(), before);
  }
}

TEST_F(SnapsAndViews, DisplayScaleShowsTheFootOfAnEnglishWindow) {
  WindowRecord& w = window();
  w.displayScale = 48;
  char quarter[kUnitTextSize];
  const std::uint8_t rounding = gRoundToAccuracy;
  // Rounding is switched off only while the expected text is made, so 0.25 is formatted exactly,
  // and the user setting is put back straight after.
  gRoundToAccuracy = 0;
  // At a scale of 48 a foot is drawn 12 / 48 = 0.25 inch long, which is what the dialog shows.
  FormatLength(0.25, quarter, 0);
  gRoundToAccuracy = rounding;
  std::string shown, after;
  const double rect[4] = {w.viewRect[0], w.viewRect[1], w.viewRect[2], w.viewRect[3]};
  Run(kDisplayScale, Steps({{Do(kDisplayScale, [&](win32::HWND d) { shown = Text(d, 5), after = Text(d, 6); })},
                           Fill(kDisplayScale, 5, quarter), {Ok(kDisplayScale)}}));
  EXPECT_EQ(shown, quarter);
  EXPECT_EQ(after, "= 1'-0\"");
  EXPECT_EQ(w.displayScale, 48);
  EXPECT_EQ(std::memcmp(rect, w.viewRect, sizeof rect), 0) << "the same value leaves the view";

  // Half an inch to the foot gives 12 / 0.5 = 24.
  Run(kDisplayScale, Steps({Fill(kDisplayScale, 5, "1/2\""), {Ok(kDisplayScale)}}));
  EXPECT_EQ(w.displayScale, 24);
  // The view shows 24 model units per screen inch across the drawing area, about its centre.
  const double ppi = w.pixelsPerInch && *w.pixelsPerInch > 0 ? *w.pixelsPerInch : 96;
  // For example, a drawing area 960 pixels wide at 96 pixels per inch is 10 inches across and
  // shows 240 units. A missing or non-positive resolution counts as 96.
  EXPECT_NEAR(w.viewRect[2] - w.viewRect[0], 24 / ppi * (w.drawingRect.right - w.drawingRect.left), 1e-9);
  // Left plus right is twice the centre, so equal sums mean the view was resized about its middle.
  EXPECT_NEAR(w.viewRect[0] + w.viewRect[2], rect[0] + rect[2], 1e-9);

  // A metric window shows the N of "1 : N".
  w.unitFormat->unitType = kMetricUnits;
  std::string before;
  Run(kDisplayScale, Steps({{Do(kDisplayScale, [&](win32::HWND d) { shown = Text(d, 5), before = Text(d, 7); })},
                           Fill(kDisplayScale, 5, "50"), {Ok(kDisplayScale)}}));
  // English units are restored before the checks, so a failed expectation cannot leave the window
  // metric.
  w.unitFormat->unitType = kEnglishUnits;
  EXPECT_EQ(shown, "24");
  EXPECT_EQ(before, "1 :");
  EXPECT_EQ(w.displayScale, 50);
}

TEST_F(SnapsAndViews, ViewParametersMoveTheEyeAndCheckTheirBounds) {
  WindowRecord& w = window();
  w.centreOfInterest = {0, 0, 0};
  w.viewPoint = {30, -40, 0};
  w.clipHitherYon = 1;
  w.hither = 10, w.yon = 300;
  // Direction 90, elevation 0 and distance 100 put the eye at (100 cos 90, 100 sin 90, 0) = (0,
  // 100, 0) from the target at the origin. A view angle of 178 is still accepted.
  Run(kPerspective, Steps({Fill(kPerspective, 8, "90"), Fill(kPerspective, 9, "0"), Fill(kPerspective, 10, "100"),
                           Fill(kPerspective, 23, "500"), Fill(kPerspective, 40, "178"), {Ok(kPerspective)}}));
  EXPECT_NEAR(w.viewPoint.x, 0, 1e-9);
  EXPECT_NEAR(w.viewPoint.y, 100, 1e-9);
  EXPECT_NEAR(w.viewPoint.z, 0, 1e-9);
  EXPECT_EQ(w.hither, 300) << "a hither beyond the yon is lowered to it";
  // The record holds half of the angle typed in the dialog.
  EXPECT_NEAR(2 * w.viewAngle, 178 * kDegree, 1e-12);
  EXPECT_TRUE(messages_.empty());

  // The eye on the target: a new distance places it from the angles shown, never NaN.
  w.viewPoint = w.centreOfInterest;
  // With eye and target equal there is no direction to scale, and normalising a zero vector would
  // give NaN.
  Run(kPerspective, Steps({Fill(kPerspective, 10, "50"), {Ok(kPerspective)}}));
  const double d = std::hypot(w.viewPoint.x, w.viewPoint.y, w.viewPoint.z);
  EXPECT_TRUE(std::isfinite(w.viewPoint.x) && std::isfinite(w.viewPoint.y) && std::isfinite(w.viewPoint.z));
  EXPECT_NEAR(d, 50, 1e-9);

  // 178.5 degrees is refused; Cancel puts the block back.
  const std::vector<std::uint8_t> before = OptionBytes();
  Run(kPerspective, Steps({Fill(kPerspective, 40, "178.5"), {Ok(kPerspective), Cancel(kPerspective)}}));
  EXPECT_EQ(messages_, std::vector<std::string>{"Invalid Value. View Angle Must Be Less Than 178.000."});
  EXPECT_EQ(OptionBytes(), before);
}

TEST_F(SnapsAndViews, ANamedViewKeepsADuplicateNameOut) {
  WindowRecord& w = window();
  ASSERT_EQ(GrowNamedViewList(w.namedViews, 2), 0);
  // The item pointer is taken after the list has grown, because growing may allocate the storage.
  auto* items = static_cast<std::uint8_t*>(w.namedViews->items);
  std::memset(items, 0, 2 * kNamedViewSize);
  std::strcpy(reinterpret_cast<char*>(items + kNamedViewNameOffset), "Front");
  std::strcpy(reinterpret_cast<char*>(items + kNamedViewSize + kNamedViewNameOffset), "Back");
  // This is the index of the last view, not a count: 1 means two views, and -1 at the end of the
  // test empties the list again.
  w.namedViews->lastIndex = 1;
  // Pointing at the second record makes the dialog edit that named view instead of the window.
  gEditedNamedView = items + kNamedViewSize;
  bool nameFocused = false;
  const std::int32_t result =
      Run(kPerspective, Steps({{Do(kPerspective, [&](win32::HWND d) { nameFocused = Focused(d, 5); })},
                               Fill(kPerspective, 5, "Front"), {Click(kPerspective, 27), Ok(kPerspective)},
                               Fill(kPerspective, 5, "Side"), {Ok(kPerspective)}}));
  EXPECT_TRUE(nameFocused);
  EXPECT_EQ(messages_, std::vector<std::string>{"The View \"Front\" Already Exists.  Please Choose A Unique Name."});
  EXPECT_EQ(result, 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(items + kNamedViewSize + kNamedViewNameOffset), "Side");
  std::int16_t clip = 0;
  // The records are raw bytes with fields at fixed offsets, so the value is copied out instead of
  // being read through a cast pointer.
  std::memcpy(&clip, items + kNamedViewSize + kNamedViewClipOffset, sizeof clip);
  EXPECT_EQ(clip, 1);
  EXPECT_EQ(gEditedNamedView, nullptr);
  w.namedViews->lastIndex = -1;
}

TEST_F(SnapsAndViews, ProjectionOfViewGreysEveryUnfoldItem) {
  gProjection2DType = 2;
  gUnfoldConnectors = 1;
  bool marginFocused = false;
  std::vector<bool> active;
  // Type 2 opens with the margin field focused. The click on item 4 changes the type to 0, and
  // only then are the eight unfold items read, all of which must be inactive.
  Run(kProjection, {Do(kProjection, [&](win32::HWND d) { marginFocused = Focused(d, 13); }), Click(kProjection, 4),
                    Do(kProjection,
                       [&](win32::HWND d) {
                         for (int item : {10, 11, 12, 13, 15, 17, 18, 19}) active.push_back(Enabled(d, item));
                       }),
                    Ok(kProjection)});
  EXPECT_TRUE(marginFocused);
  EXPECT_EQ(active, std::vector<bool>(8, false));
  EXPECT_EQ(gProjection2DType, 0);
  // Greying an item does not clear its setting; the value survives OK.
  EXPECT_EQ(gUnfoldConnectors, 1);
}

TEST_F(SnapsAndViews, CustomViewAnglesStartFromTheWindowAndCancelLeavesThemAlone) {
  WindowRecord& w = window();
  w.viewAngles[0] = 10 * kDegree, w.viewAngles[1] = 20 * kDegree, w.viewAngles[2] = 30 * kDegree;
  // A value unlike the window's 30 degrees, so the test can tell that the dialog starts from the
  // window and that Cancel leaves this global untouched.
  gCustomViewAngles[2] = 1;
  std::string z;
  // This dialog returns 2 on Cancel and 1 on OK.
  EXPECT_EQ(Run(kViewAngles, Steps({{Do(kViewAngles, [&](win32::HWND d) { z = Text(d, 7); })},
                                    Fill(kViewAngles, 7, "45"), {Cancel(kViewAngles)}})),
            2);
  EXPECT_EQ(z, "30\xB0");
  EXPECT_EQ(gCustomViewAngles[2], 1);
  EXPECT_EQ(w.viewAngles[2], 30 * kDegree);
  EXPECT_EQ(Run(kViewAngles, Steps({Fill(kViewAngles, 7, "45"), {Ok(kViewAngles)}})), 1);
  EXPECT_NEAR(gCustomViewAngles[2], 45 * kDegree, 1e-12);
  // Exact equality holds because an angle that was not typed is carried over from the window
  // without passing through its displayed text.
  EXPECT_EQ(gCustomViewAngles[0], 10 * kDegree);
  EXPECT_EQ(*w.modified, 1);
}

}  // namespace
}  // namespace optionstest
