// Window Setup and Reference Grid Options: the grid lock copies the focused axis, a
// division count of 0 is refused, Match Grid Module makes the snap module follow the
// grid at OK, All Windows needs another window and Cancel puts the grid back.
#include "base/units.h"
#include "base/unitsystems.h"
#include "materials/styles.h"
#include "model/lightlist.h"
#include "model/namedviewitems.h"
#include "model/referenceplanes.h"
#include "model/shaderlayer.h"
#include "model/windows.h"
#include "model/snapsettings.h"
#include "shell/menubar.h"
#include "shell/menucommands.h"
#include "tests/options/options_fixture.h"
#include "tools/options/unitdialogs.h"
#include "views/grids.h"
#include "views/namedplanes.h"
#include "views/namedviews.h"
#include "views/planes.h"

#include <cmath>
#include <cstring>
#include <string>

namespace optionstest {
namespace {

using WindowSetup = OptionsTest;
constexpr std::int32_t kSetup = 2944;

void SetGrid(WindowRecord& w) {
  const double modules[3] = {12, 24, 36}, divisions[3] = {2, 3, 4};
  for (int i = 0; i < 3; ++i) w.gridModule[i] = modules[i], w.gridDivisions[i] = divisions[i];
  SnapFlags(w) = static_cast<std::int16_t>(SnapFlags(w) & ~(kXYZGridLock | kMatchGridModule));
}

TEST_F(WindowSetup, LockCopiesTheFocusedAxisAndZeroDivisionsAreRefused) {
  WindowRecord& w = window();
  SetGrid(w);
  bool allActive = true;
  Run(kSetup, Steps({{Do(kSetup, [&](win32::HWND d) { allActive = Enabled(d, 25); })}, Fill(kSetup, 17, "6"),
                     {Click(kSetup, 19)}, Fill(kSetup, 16, "0"), {Ok(kSetup)}, Fill(kSetup, 16, "8"),
                     {Ok(kSetup)}}));
  EXPECT_FALSE(allActive) << "one window in the project";
  ASSERT_EQ(messages_.size(), 1u) << "0 divisions refused";
  EXPECT_NE(messages_[0].find("# Grid Divisions"), std::string::npos) << messages_[0];
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(w.gridModule[i], 24) << i;
    EXPECT_EQ(w.gridDivisions[i], 8) << i << ": the lock copies every accepted count";
  }
  EXPECT_TRUE(SnapFlags(w) & kXYZGridLock);
  EXPECT_EQ(w.recomputeDisplay, 1);

  // Cancel puts back the grid, the flags and the lock.
  SetGrid(w);
  Run(kSetup, Steps({Fill(kSetup, 11, "48"), {Click(kSetup, 19), Click(kSetup, 6), Click(kSetup, 22), Cancel(kSetup)}}));
  EXPECT_EQ(w.gridModule[0], 12);
  EXPECT_EQ(w.gridModule[1], 24);
  EXPECT_FALSE(SnapFlags(w) & kXYZGridLock);
}

// A set-up read from a damaged file can hold any divisions: the dialog shows them as a
// count it takes, and the window draws no grid of more subdivisions than that.
TEST_F(WindowSetup, DivisionsNoFieldCanGiveAreShownInRangeAndDrawNoGrid) {
  WindowRecord& w = window();
  SetGrid(w);
  w.gridDivisions[0] = 1e10, w.gridDivisions[1] = std::nan(""), w.gridDivisions[2] = 40000.4;
  std::string shown[3];
  Run(kSetup, Steps({{Do(kSetup, [&](win32::HWND d) {
                         for (int i = 0; i < 3; ++i) shown[i] = Text(d, static_cast<std::int16_t>(16 + i));
                       }),
                       Cancel(kSetup)}}));
  EXPECT_EQ(shown[0], "32767");
  EXPECT_EQ(shown[1], "0");
  EXPECT_EQ(shown[2], "32767");
  GridLineFamily family;
  for (std::int16_t axis : {0, 2}) EXPECT_FALSE(SetUpGridLines(2, &w.planes[0], 1, axis, &family)) << axis;
  w.gridDivisions[2] = 32767;
  EXPECT_TRUE(SetUpGridLines(2, &w.planes[0], 1, 2, &family));
  EXPECT_EQ(family.subdivisions, 32767);
}

TEST_F(WindowSetup, MatchGridModuleAndAllWindowsAtOk) {
  WindowRecord& w = window();
  SetGrid(w);
  SnapFlags(w) = static_cast<std::int16_t>(SnapFlags(w) | kMatchGridModule);
  // The short form has the grid items only.
  Run(5016, Steps({Fill(5016, 10, "12"), Fill(5016, 16, "4"), {Click(5016, 6), Ok(5016)}}));
  EXPECT_EQ(w.snapModule[0], 3);
  EXPECT_EQ(w.snapModule[1], 8);
  EXPECT_EQ(w.planeDisplay[w.activePlane % 4], 2) << "dot grid on the active plane";

  DoMenuCommand(kWindowsMenu, 1);  // New Model Window
  ASSERT_EQ(gCurrentWindow, 3);
  WindowRecord& second = gWindowRecords[3];
  SetGrid(second);
  const std::int32_t flags = *second.project.projectFlags;
  *second.project.projectFlags &= ~kAllProjectWindowSetups;
  bool allActive = false;
  Run(kSetup, Steps({{Do(kSetup, [&](win32::HWND d) { allActive = Enabled(d, 25); }), Click(kSetup, 25)},
                     Fill(kSetup, 12, "60"), {Ok(kSetup)}}));
  EXPECT_TRUE(allActive);
  EXPECT_EQ(w.gridModule[2], 60) << "All Windows copied the grid";
  EXPECT_EQ(w.gridDivisions[0], 2);
  EXPECT_FALSE(SnapFlags(w) & kMatchGridModule) << "and the flags";
  *second.project.projectFlags = flags;
}

// Show Axis Marks turned on in Window Setup, chosen from the Options menu, readies the
// window's 3D cursor preview at OK.
TEST_F(WindowSetup, ShowAxisMarksReadiesTheCursorPreviewAtOk) {
  WindowRecord& w = window();
  ASSERT_FALSE(SnapFlags(w) & kShowCursorPreview);
  ASSERT_EQ(w.cursorPreview.lastPoint, nullptr);
  RunWith(
      [&] {
        ASSERT_TRUE(apptest::QueueMenuChoice("Options", {1}));
        Pump();
      },
      {Click(kSetup, 23), Ok(kSetup)});
  EXPECT_TRUE(SnapFlags(w) & kShowCursorPreview);
  EXPECT_NE(w.cursorPreview.lastPoint, nullptr);
}

using WorkingUnits = OptionsTest;
constexpr std::int32_t kUnits = 5022;

TEST_F(WorkingUnits, SwitchingToMetricConvertsAtOkOnly) {
  WindowRecord& w = window();
  ASSERT_EQ(gCurrentUnitFormat, w.unitFormat);
  UnitFormat& f = *w.unitFormat;
  ASSERT_EQ(f.unitType, kEnglishUnits);
  const std::int16_t method = gConvertAllValues;
  w.gridModule[0] = 10;
  // Cancel in the conversion dialog keeps English; Cancel of the whole dialog after an
  // accepted switch leaves the project unconverted with the English characters.
  Run(kUnits, {Click(kUnits, 6), Cancel(2935),
               Do(kUnits, [&](win32::HWND d) { EXPECT_TRUE(Checked(d, 5)); }), Click(kUnits, 6), Click(2935, 6),
               Ok(2935), Do(kUnits, [&](win32::HWND d) {
                 EXPECT_TRUE(Checked(d, 6));
                 EXPECT_FALSE(Enabled(d, 8)) << "the English base units are inactive";
                 EXPECT_EQ(gAllowedNumericChars, gMetricNumericChars);
               }),
               Cancel(kUnits)});
  EXPECT_EQ(f.unitType, kEnglishUnits);
  EXPECT_EQ(gAllowedNumericChars, gEnglishNumericChars);
  EXPECT_EQ(w.gridModule[0], 10);
  EXPECT_EQ(gConvertAllValues, 1) << "the method was taken at OK of 2935";

  Run(kUnits, {Click(kUnits, 6), Ok(2935), Ok(kUnits)});
  EXPECT_EQ(f.unitType, kMetricUnits);
  EXPECT_EQ(f.lengthDisplay, 3) << "metric shows decimals";
  EXPECT_EQ(w.gridModule[0], 25) << "10 inches rounded to the conversion accuracy";
  EXPECT_EQ(gAllowedNumericChars, gMetricNumericChars);
  Run(kUnits, {Click(kUnits, 5), Ok(2935), Ok(kUnits)});
  EXPECT_EQ(f.unitType, kEnglishUnits);
  gConvertAllValues = method;
}

// Everything of a project that lies on its model is converted with it when Working Units
// switches the project to metric: a named view, a named plane, a light, a style's texture
// sizes and the arbitrary reference plane (the axis planes with Convert All Values). Each
// is measured against a model point that stood where it stands.
TEST_F(WorkingUnits, NamedViewsPlanesLightsStylesAndPlanesGoWithTheModel) {
  struct Case {
    const char* method;
    int item;  // of the conversion dialog
    bool axisPlanes;
  } cases[] = {{"Convert All Values", 6, true}, {"Use Default Values", 5, false}};
  const std::int16_t method = gConvertAllValues;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    WindowRecord& w = window();
    ASSERT_EQ(w.unitFormat->unitType, kEnglishUnits);
    // A view of a perspective camera and a plane tilted through the model.
    w.centreOfInterest = {40, 30, 20};
    w.viewPoint = {400, -300, 200};
    w.hither = 10, w.yon = 5000;
    w.viewRect[0] = -100, w.viewRect[1] = -80, w.viewRect[2] = 100, w.viewRect[3] = 80;
    const std::int16_t view = WriteNamedView(2, w.namedViews, -1, "Door");
    ASSERT_GE(view, 0);
    const ModelPoint x{70, 10, 5}, origin{10, 10, 5}, third{10, 40, 45};
    DefineArbitraryPlane(2, &x, &origin, &third);
    ASSERT_EQ(WriteNamedPlane(2, -1, 3, "Ramp"), 1);
    const std::int16_t plane = w.namedPlanes->lastIndex;
    const ModelPoint yAxisEnd = w.planes[1].axes[0].worldEnd;
    const std::int16_t light = w.lights->firstItem;
    ASSERT_GE(light, 0);
    LightRecord* l = LightAt(w.lights, light);
    l->location[0] = 120, l->location[1] = -40, l->location[2] = 96;
    l->radius = 6, l->glowRadius = 18;
    std::int16_t style = -1;
    for (std::int16_t i = 0; style < 0 && i <= w.surfaceStyles->lastIndex; ++i)
      if (NamedItemIsLive(w.surfaceStyles, i) && !(StyleAt(w.surfaceStyles, i)->flags & kStyleFreeSlot)) style = i;
    ASSERT_GE(style, 0);
    StyleAt(w.surfaceStyles, style)->textureSizeS = 24;
    StyleAt(w.surfaceStyles, style)->solidTextureSize = 36;

    RunWith(
        [] {
          ASSERT_TRUE(apptest::QueueMenuChoice("Options", {2}));
          Pump();
        },
        {Click(kUnits, 6), Click(2935, c.item), Ok(2935), Ok(kUnits)});
    ASSERT_EQ(w.unitFormat->unitType, kMetricUnits);
    const double f = kEnglishToMetric;
    const std::uint8_t* v = NamedViewAt(w.namedViews, view);
    double rect[4], camera[17];
    std::memcpy(rect, v + kNamedViewRectOffset, sizeof rect);
    std::memcpy(camera, v + kNamedViewCameraOffset, sizeof camera);
    EXPECT_NEAR(rect[2], 100 * f, 1e-9);
    EXPECT_NEAR(camera[0], 10 * f, 1e-9) << "hither";
    EXPECT_NEAR(camera[1], 5000 * f, 1e-6) << "yon";
    EXPECT_NEAR(camera[4], 40 * f, 1e-9) << "centre of interest";
    EXPECT_NEAR(camera[7], 400 * f, 1e-9) << "view point";
    const NamedPlane* named = NamedPlaneAt(w.namedPlanes, plane);
    EXPECT_NEAR(named->axisPoints[0].x, 10 * f, 1e-9);
    EXPECT_NEAR(named->axisPoints[1].x, 70 * f, 1e-9);
    const ReferencePlane& arbitrary = w.planes[kPlaneCodeArbitrary];
    EXPECT_NEAR(arbitrary.axes[0].worldStart.z, 5 * f, 1e-9);
    // The plane's frame moved with it: the converted origin lies on it at height 0.
    ModelPoint onPlane{10 * f, 10 * f, 5 * f};
    WorldToPlane(&arbitrary, &onPlane, false);
    EXPECT_NEAR(onPlane.z, 0, 1e-6);
    EXPECT_NEAR(w.planes[1].axes[0].worldEnd.y, yAxisEnd.y * (c.axisPlanes ? f : 1), 1e-3);
    l = LightAt(w.lights, light);
    EXPECT_NEAR(l->location[0], 120 * f, 1e-9);
    EXPECT_NEAR(l->location[2], 96 * f, 1e-9);
    EXPECT_NEAR(l->radius, 6 * f, 1e-5);
    EXPECT_NEAR(l->glowRadius, 18 * f, 1e-5);
    EXPECT_NEAR(StyleAt(w.surfaceStyles, style)->textureSizeS, 24 * f, 1e-9);
    EXPECT_NEAR(StyleAt(w.surfaceStyles, style)->solidTextureSize, 36 * f, 1e-9);

    // Back to English for the next case.
    RunWith(
        [] {
          ASSERT_TRUE(apptest::QueueMenuChoice("Options", {2}));
          Pump();
        },
        {Click(kUnits, 5), Click(2935, c.item), Ok(2935), Ok(kUnits)});
    ASSERT_EQ(w.unitFormat->unitType, kEnglishUnits);
    EXPECT_NEAR(LightAt(w.lights, light)->location[0], 120, 1e-6);
  }
  gConvertAllValues = method;
}

TEST_F(WorkingUnits, FractionalAccuracyAndAngleDecimals) {
  UnitFormat& f = *window().unitFormat;
  const UnitFormat saved = f;
  f.lengthDisplay = 2;
  Run(kUnits, Steps({Fill(kUnits, 15, "0.00005"), {Ok(kUnits), Click(kUnits, 16), Click(5023, 6), Ok(5023), Ok(kUnits)}}));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("1/10000"), std::string::npos) << messages_[0];
  EXPECT_EQ(f.lengthDisplay, 3);
  EXPECT_DOUBLE_EQ(f.accuracy, 0.00005);

  // Radians take two more places and give them back, within 0-16.
  f.angleDisplay = 1;
  f.angleDecimals = 2;
  std::string places[3];
  Run(5024, {Click(5024, 8), Do(5024, [&](win32::HWND d) { places[0] = Text(d, 23); }), Click(5024, 6),
             Do(5024, [&](win32::HWND d) { places[1] = Text(d, 23); }), Click(5024, 7),
             Do(5024, [&](win32::HWND d) { EXPECT_FALSE(Enabled(d, 14)) << "Surveyor has no direction"; }),
             Ok(5024)});
  EXPECT_EQ(places[0], "4");
  EXPECT_EQ(places[1], "2");
  EXPECT_EQ(f.angleDisplay, 3);
  f.angleDisplay = 1, f.angleDecimals = 15;
  Run(5024, {Click(5024, 8), Click(5024, 5), Do(5024, [&](win32::HWND d) { places[2] = Text(d, 23); }), Cancel(5024)});
  EXPECT_EQ(places[2], "14") << "16 at most in Radians";
  EXPECT_EQ(f.angleDecimals, 15) << "Cancel restores the format";
  f = saved;
}

// The examples follow the decimal places as they are typed, before the field is left.
TEST_F(WorkingUnits, ExamplesFollowTheDecimalsWhileTyping) {
  UnitFormat& f = *window().unitFormat;
  const UnitFormat saved = f;
  f.lengthDisplay = 3, f.lengthDecimals = 1, f.lengthTrailingZeros = 1;
  f.angleDisplay = 1, f.angleDecimals = 1, f.angleTrailingZeros = 1;
  std::string number[2], angle[2];
  std::int16_t typed = 0;
  Run(kUnits, Steps({{Click(kUnits, 16), Read(5023, 10, &number[0])}, Fill(5023, 13, "3"),
                     {Read(5023, 10, &number[1]), Do(5023, [&](win32::HWND) { typed = f.lengthDecimals; }),
                      Cancel(5023), Click(kUnits, 19), Read(5024, 10, &angle[0])},
                     Fill(5024, 23, "4"), {Read(5024, 10, &angle[1]), Cancel(5024), Cancel(kUnits)}}));
  EXPECT_EQ(typed, 3);
  EXPECT_EQ(number[0], "[13.6\"]");
  EXPECT_EQ(number[1], "[13.562\"]");
  EXPECT_EQ(angle[0], "[13.6\xB0]");
  EXPECT_EQ(angle[1], "[13.5600\xB0]") << "four places, to the angle accuracy";
  EXPECT_EQ(f.lengthDecimals, 1) << "Cancel puts the places back";
  f = saved;
}

}  // namespace
}  // namespace optionstest
