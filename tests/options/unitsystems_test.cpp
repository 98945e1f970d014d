// English and metric unit systems: the two default records, installing and storing
// them as windows of either system become current, the accuracy conversions, and a
// project converted to metric and back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/units.h"
#include "base/unitsystems.h"
#include "display/modes.h"
#include "materials/attributes.h"
#include "model/optblocks.h"
#include "model/unitsystems.h"
#include "shell/startup.h"
#include "solids/roundrecord.h"
#include "symbols/libraries.h"
#include "tests/model/project_fixture.h"
#include "toolbox/memory.h"
#include "tools/options/toolstate.h"
#include "tools/options/unitsystems.h"
#include "views/planes.h"

namespace {

// Checks the English and metric settings at three levels: the live settings shared by the whole
// program, the defaults given to a window or project, and the conversion of a model's own lengths.
// Live settings are reached through gUnitSettingAddress, indexed by the same field number as the
// two default records, so the tests follow one field from record to setting and back. Much of this
// state is global, so SetUp brings English back as the installed system, and TearDown does so
// again once the project is gone. A test that changes a project's system writes the window's
// unitType first and only then calls the function that carries the change through.
class UnitSystemsTest : public ProjectTest {
 protected:
  void SetUp() override {
    // The default records must exist before one of them is installed, and English is installed
    // before ProjectTest::SetUp, so the fixture's project starts under English settings.
    BuildUnitDefaults();
    AllocateHeightLists();
    InitNumericCharacters();
    SetDefaultUnitFormat(kEnglishUnits);
    gCurrentUnitFormat = &gDefaultUnitFormat;
    // Some tests leave gConvertAllValues at 1 or the English step at 0 when they end, so the next
    // one depends on this reset.
    gConvertAllValues = 0;
    gMetricConversionAccuracy = gEnglishConversionAccuracy = 1.0;
    InstallUnitDefaults(kEnglishUnits, 1);
    InitWindowTemplate();
    ProjectTest::SetUp();
  }
  void TearDown() override {
    ProjectTest::TearDown();
    // Switching windows points gCurrentUnitFormat into a window's own format, so it goes back to
    // the global one after the project ends.
    gCurrentUnitFormat = &gDefaultUnitFormat;
    SetDefaultUnitFormat(kEnglishUnits);
    InstallUnitDefaults(kEnglishUnits, 1);
    // Switching systems keeps changed settings for a later return, so the records are built afresh
    // lest a value such as 123 reach another test.
    BuildUnitDefaults();
  }
  // A second project in slot 3 of the given system.
  static std::int16_t OtherProject(std::uint8_t system) {
    constexpr std::int16_t kOther = 3;
    EXPECT_EQ(InitWindowRecord(kOther, kModelWindowKind), 0);
    // Only the type is written: nothing is converted, and the other format fields stay as
    // InitWindowRecord left them.
    window(kOther).unitFormat->unitType = system;
    return kOther;
  }
  // Takes a further window out of its project's ring and ends it.
  static void CloseSharedWindow(std::int16_t slot) {
    WindowRecord& w = window(slot);
    // Both neighbours are joined while w still holds its links, before the window is detached. In
    // a ring of two, the window that remains ends up linked to itself both ways.
    window(w.previousWindow).nextWindow = w.nextWindow;
    window(w.nextWindow).previousWindow = w.previousWindow;
    DetachProjectWindow(slot);
  }
};

TEST_F(UnitSystemsTest, BothRecordsHoldTheirDefaultsAndInstallingOneFeedsItsSettings) {
  const struct {
    int field;
    double english, metric;
  } samples[] = {{0, 240, 1000}, {6, 12, 10}, {12, 0.0625, 0.1}, {22, -6, -10}, {37, 0, 0},
                 {50, 48, 100},  {78, 136, 340}, {93, 192, 200}, {96, 4, 2},   {107, 12, 25}};
  // The two records hold separately chosen round values, not conversions of each other: field 0 is
  // 240 in English, which would convert to about 609.6, while the metric record has 1000.
  for (const auto& s : samples) {
    EXPECT_EQ(gEnglishUnitDefaults->field[s.field], s.english) << s.field;
    EXPECT_EQ(gMetricUnitDefaults->field[s.field], s.metric) << s.field;
  }
  InstallUnitDefaults(kMetricUnits, 1);
  EXPECT_EQ(gUnitSystemInUse, kMetricUnits);
  EXPECT_EQ(gAllowedNumericChars, gMetricNumericChars);
  EXPECT_EQ(*gUnitSettingAddress[50], 100);
  EXPECT_EQ(*gUnitSettingAddress[7], 25);
  EXPECT_EQ(gProjectUnitDefaults.scale, 200) << "field 94 feeds the project settings";
  EXPECT_EQ(gCustomHeight, 30) << "field 10 feeds the custom height";
  EXPECT_EQ(gRoundingRadiusOption, 100) << "field 34 feeds the rounding radius";
  EXPECT_EQ(gStitchDistanceOption, 50) << "field 65 feeds the stitch distance";
  EXPECT_EQ(gUnitSettingAddress[12], nullptr) << "the accuracy goes to windows, not to a setting";
  for (double* extra : gUnitRenderExtraAddress)
    if (extra) { EXPECT_EQ(*extra, 0.0); }
  // Each Heights list: the seven heights, then the same negated, smallest magnitude first.
  ASSERT_EQ(gHeightLists[0].last, 13);
  // List 0 is English and list 1 metric, and both are filled although metric is installed. The
  // field last is an index, so 13 means 14 entries: heights at 0 to 6, negatives at 7 to 13.
  ASSERT_EQ(gHeightLists[1].last, 13);
  EXPECT_EQ(gHeightLists[0].values[0], 240);
  EXPECT_EQ(gHeightLists[0].values[6], 12);
  EXPECT_EQ(gHeightLists[0].values[7], -12);
  EXPECT_EQ(gHeightLists[0].values[13], -240);
  EXPECT_EQ(gHeightLists[1].values[7], -10);
  // An unknown system changes nothing.
  *gUnitSettingAddress[50] = 7;
  // The 7 just written is neither system's default for field 50 (48 or 100), so an install of
  // either record would show.
  InstallUnitDefaults(5, 1);
  StoreUnitSettings(5);
  EXPECT_EQ(*gUnitSettingAddress[50], 7);
  EXPECT_EQ(gUnitSystemInUse, kMetricUnits);
}

// Field 50 is traced through the switches: 100 on entering metric, changed to 123, then 48 in
// English, changed to 50, then 123 and 50 again on returning. That works only if leaving a system
// stores its live values before the other's are installed.
TEST_F(UnitSystemsTest, MovingBetweenSystemsKeepsEachSystemsChangedSettings) {
  std::int16_t metric = OtherProject(kMetricUnits);
  SwitchUnitSystemForWindow(kSlot);
  EXPECT_EQ(gCurrentUnitFormat, window(kSlot).unitFormat);
  SwitchUnitSystemForWindow(metric);
  EXPECT_EQ(gCurrentUnitFormat, window(metric).unitFormat);
  EXPECT_EQ(*gUnitSettingAddress[50], 100);
  *gUnitSettingAddress[50] = 123;  // the user changes a tool option in the metric window
  // A second metric window leaves the installed values alone.
  std::int16_t metric2 = 4;
  ASSERT_EQ(InitSharedWindowRecord(metric, metric2), 0);
  SwitchUnitSystemForWindow(metric2);
  // Installing the untouched metric defaults again at this point would give 100 and lose the
  // user's change.
  EXPECT_EQ(*gUnitSettingAddress[50], 123);
  SwitchUnitSystemForWindow(kSlot);
  EXPECT_EQ(gUnitSystemInUse, kEnglishUnits);
  EXPECT_EQ(*gUnitSettingAddress[50], 48);
  *gUnitSettingAddress[50] = 50;
  SwitchUnitSystemForWindow(metric);
  EXPECT_EQ(*gUnitSettingAddress[50], 123);
  SwitchUnitSystemForWindow(kSlot);
  EXPECT_EQ(*gUnitSettingAddress[50], 50);
  // Slot -1 stands for no window, and the current format then falls back to the global default.
  SwitchUnitSystemForWindow(-1);
  EXPECT_EQ(gCurrentUnitFormat, &gDefaultUnitFormat);
  CloseSharedWindow(metric2);
}

TEST_F(UnitSystemsTest, AccuraciesConvertToWholeConversionSteps) {
  EXPECT_EQ(ConvertAccuracyToMetric(1.0 / 16), 1.0) << "rounds to 0, then one step";
  EXPECT_EQ(ConvertAccuracyToEnglish(0.1), 1.0);
  // The product is about -0.025, which rounds to no steps; the single step given instead keeps the
  // sign of the input.
  EXPECT_EQ(ConvertAccuracyToMetric(-0.01), -1.0);
  // 24 times 2.54 is about 60.96, and the nearest whole step of 1.0 is 61.
  EXPECT_EQ(ConvertAccuracyToMetric(24), 61.0);
  gEnglishConversionAccuracy = 0.01;
  // 0.1 converts to about 0.03937, or 3.937 steps of 0.01, which rounds to 4 steps.
  EXPECT_NEAR(ConvertAccuracyToEnglish(0.1), 0.04, 1e-15);
  gEnglishConversionAccuracy = 0;
  EXPECT_NEAR(ConvertAccuracyToEnglish(0.1), 0.039370000000157485, 1e-17) << "no step: plain factor";
  // The window's accuracy follows a change of its unit type.
  window().unitFormat->unitType = kMetricUnits;
  window().unitFormat->accuracy = 1.0 / 16;
  // The direction comes from the unit type already in the window, so that is set first. With
  // gConvertAllValues at 0 the old accuracy is dropped for the default; at 1 it is converted, and
  // 1/16 becomes one whole step.
  ResetWindowAccuracy(kSlot);
  EXPECT_EQ(window().unitFormat->accuracy, 0.1) << "the metric default";
  gConvertAllValues = 1;
  window().unitFormat->accuracy = 1.0 / 16;
  ResetWindowAccuracy(kSlot);
  EXPECT_EQ(window().unitFormat->accuracy, 1.0);
}

TEST_F(UnitSystemsTest, SettingsSavedInTheOtherSystemAreScaledExceptTheFixedOnes) {
  InstallUnitDefaults(kEnglishUnits, 0);
  ConvertUnitSettings(kMetricUnits);
  EXPECT_DOUBLE_EQ(*gUnitSettingAddress[7], 12 * kEnglishToMetric);
  EXPECT_DOUBLE_EQ(*gUnitSettingAddress[63], 0);
  // This setting is fed by field 94, just past the fixed range 64-92, so it is scaled: 192 becomes
  // about 487.68.
  EXPECT_DOUBLE_EQ(gProjectUnitDefaults.scale, 192 * kEnglishToMetric);
  EXPECT_EQ(gCustomHeight, 18) << "field 10 stays";
  EXPECT_EQ(*gUnitSettingAddress[64], 24) << "fields 64-92 stay";
  EXPECT_EQ(*gUnitSettingAddress[105], 12) << "fields 103-107 stay";
  ConvertUnitSettings(kEnglishUnits);
  // The two factors are not exact reciprocals, so the way back gives 12 only within a small
  // tolerance.
  EXPECT_NEAR(*gUnitSettingAddress[7], 12, 1e-10);
}

TEST_F(UnitSystemsTest, AWideWindowHalvesItsDisplayScale) {
  WindowRecord& w = window();
  // At 601 pixels high the display scale is halved, 192 to 96 in English and 200 to 100 in metric,
  // while the grid module keeps its full 96 or 100.
  w.defaultWindowRect = {0, 0, 801, 601};
  ApplyUnitDefaultsToWindow(&w, kEnglishUnits);
  EXPECT_EQ(w.displayScale, 96);
  EXPECT_EQ(w.gridModule[2], 96);
  EXPECT_EQ(w.snapModule[0], 24);
  EXPECT_EQ(w.gridDivisions[1], 4);
  EXPECT_EQ(w.radialSnapDistance, 24);
  EXPECT_EQ(w.rulers.module[1], 96);
  ApplyUnitDefaultsToWindow(&w, kMetricUnits);
  EXPECT_EQ(w.displayScale, 100);
  EXPECT_EQ(w.gridModule[0], 100);
  w.defaultWindowRect = {0, 0, 801, 600};
  ApplyUnitDefaultsToWindow(&w, kEnglishUnits);
  EXPECT_EQ(w.displayScale, 192) << "600 pixels high is not taller than 600";
  EXPECT_EQ(gWindowTemplate->gridModule[0], 96) << "new windows start with the default system's steps";
}

TEST_F(UnitSystemsTest, AProjectTakesTheDefaultsOfItsNewSystemInEveryWindow) {
  std::int16_t second = 3;
  ASSERT_EQ(InitSharedWindowRecord(kSlot, second), 0);
  window().unitFormat->unitType = kMetricUnits;
  // Only the first window's slot is passed; the second window must be reached through the project
  // they share.
  ApplyUnitDefaultsToProject(kSlot, kMetricUnits);
  EXPECT_EQ(window().unitFormat->accuracy, 0.1);
  EXPECT_EQ(project().unitSettings->scale, 200);
  EXPECT_EQ(gAllowedNumericChars, gMetricNumericChars);
  for (std::int16_t slot : {kSlot, second}) {
    EXPECT_EQ(window(slot).gridModule[1], 100) << slot;
    EXPECT_EQ(window(slot).recomputeDisplay, 1) << slot;
  }
  for (std::int16_t slot : {kSlot, second}) {
    // The extent is 1000 here, from ten modules of 100.
    EXPECT_EQ(window(slot).planes[1].gridExtents[3], 10 * window(slot).gridModule[1]) << "ten grid modules in metric";
  }
  // Slot -1 names no project, and the call has to cope with it without a window to work on.
  ApplyUnitDefaultsToProject(-1, kMetricUnits);
  CloseSharedWindow(second);
}

TEST_F(UnitSystemsTest, AProjectConvertedToMetricAndBackKeepsEveryPoint) {
  std::int32_t cube = BuildUnitCube();
  ObjectRecord& o = object(cube);
  for (std::int32_t i = 0; i <= o.lastPoint; ++i) {
    // Large, offset and negative coordinates show rounding and sign errors that a cube of zeros
    // and ones would hide.
    o.points[i].x = o.points[i].x * 1234.5678 - 17.25;
    o.points[i].y = o.points[i].y * 0.001 + 1e6;
    o.points[i].z = o.points[i].z * -3.3;
  }
  // A controlled curve record and a symbol instance block scale with the points.
  ASSERT_EQ(GrowControlRecords(&o, 1), 0);
  // Growing only makes room; lastControl is an index, so 0 means one record in use. The reference
  // c is taken after the growth, which may move the array.
  o.lastControl = 0;
  ControlRecord& c = o.controls[0];
  ASSERT_EQ(GrowControlPoints(&c, 2), 0);
  c.lastControlPoint = 1;
  c.controlPoints[0] = {1, 2, 3};
  c.controlPoints[1] = {-4, 5, 6e3};
  c.smoothInterval = 24;
  ModelPoint before[8];
  // The points themselves are copied because the conversion changes them in place. The array holds
  // eight, and the closing loop reads it up to lastPoint, so the cube must have exactly eight
  // points.
  std::memcpy(before, o.points, sizeof before);
  const ModelPoint control = c.controlPoints[1];
  // Cleared so that the marks read afterwards come from the conversion alone.
  o.changeWord = 0;
  gTextureTransforms = 0;
  window().unitFormat->accuracy = 0.0625;
  window().viewPoint = {0, 0, 700};
  window().hither = 144;

  ConvertModelUnits(kSlot, 1, 0, 0, 0, 0, 0, 0, 0, kConvertAccuracyAndScale | kConvertWindowViews);
  EXPECT_DOUBLE_EQ(o.points[1].x, before[1].x * kEnglishToMetric);
  EXPECT_DOUBLE_EQ(c.smoothInterval, 24 * kEnglishToMetric);
  EXPECT_EQ(o.changeWord & 0xFF, 2) << "display caches marked at level 2";
  EXPECT_EQ(o.changeWord >> 8, 0) << "the renderer's byte is left";
  EXPECT_EQ(gTextureTransforms, 1);
  EXPECT_DOUBLE_EQ(window().unitFormat->accuracy, 0.0625 * kEnglishToMetric);
  EXPECT_DOUBLE_EQ(window().viewPoint.z, 700 * kEnglishToMetric);
  EXPECT_DOUBLE_EQ(window().hither, 144 * kEnglishToMetric);

  ConvertModelUnits(kSlot, 0, 0, 0, 0, 0, 0, 0, 0, kConvertAccuracyAndScale | kConvertWindowViews);
  // The tolerance is relative, with a floor for values below 1: a y near 1e6 may differ by about
  // 1e-5, while the factors' product, off by up to 5e-12, accounts for about half of that.
  auto close = [](double a, double b) { return std::fabs(a - b) <= 1e-11 * std::max(1.0, std::fabs(b)); };
  for (std::int32_t i = 0; i <= o.lastPoint; ++i) {
    EXPECT_TRUE(close(o.points[i].x, before[i].x)) << i;
    EXPECT_TRUE(close(o.points[i].y, before[i].y)) << i;
    EXPECT_TRUE(close(o.points[i].z, before[i].z)) << i;
  }
  EXPECT_TRUE(close(c.controlPoints[1].z, control.z));
  EXPECT_TRUE(close(window().hither, 144));
  EXPECT_NEAR(kEnglishToMetric * kMetricToEnglish, 1.0, 5e-12);
}

TEST_F(UnitSystemsTest, ChangingAProjectsWorkingUnitsConvertsItsModelAndResolution) {
  std::int32_t cube = BuildUnitCube();
  // The rendering memory is cleared: a window in Hidden Line goes back to wire frame.
  window().displayMode = kDisplayHiddenLine;
  // A library level in memory converts with the project.
  std::int16_t library = -1, definition = -1;
  bool open = false;
  ASSERT_EQ(AddLibrarySlot(kSlot, 0, "Units.qlb", &library, &open), 0);
  ASSERT_EQ(StoreDefinitionRecord(kSlot, library, "Part", "", kDefinitionModeling, 136, &definition), 0);
  const ModelPoint origin{1, 0, 0};
  const double box[6] = {0, 0, 0, 1, 1, 1};
  ASSERT_EQ(SetSymbolLevel(kSlot, library, definition, 0, 0, nullptr, &origin, &origin, box, 0), 0);
  window().unitFormat->unitType = kMetricUnits;
  ChangeProjectUnitType(kSlot, kMetricUnits);
  EXPECT_EQ(gUnitSystemInUse, kMetricUnits);
  EXPECT_DOUBLE_EQ(object(cube).points[7].x, kEnglishToMetric);
  // In a metric project this field holds pixels per centimetre despite its name: 96 times 0.3937
  // is about 37.8.
  EXPECT_NEAR(*window().pixelsPerInch, 96 * 0.3937, 1e-12);
  EXPECT_EQ(window().gridModule[0], 100) << "the metric defaults without converting all values";
  EXPECT_EQ(window().displayMode, kDisplayWireFrame) << "the rendering memory is cleared";
  EXPECT_DOUBLE_EQ(LiveDefinition(kSlot, library, definition)->levels[0].origin.x, 2.54000508);
  CloseAllSymbolLibraries(kSlot, -1);
  // Converting all values takes the window's own modules over, rounded to whole steps.
  gConvertAllValues = 1;
  window().unitFormat->unitType = kEnglishUnits;
  window().gridModule[0] = 100;
  ChangeProjectUnitType(kSlot, kEnglishUnits);
  // 100 times 0.3937 is 39.37, rounded to 39 steps of 1.0; the English default would have been 96.
  EXPECT_EQ(window().gridModule[0], 39);
  EXPECT_NEAR(object(cube).points[7].x, 1.0, 1e-11);
  EXPECT_EQ(*window().pixelsPerInch, 96);
}

TEST_F(UnitSystemsTest, AMetricProjectIsMadeWithTheMetricFormatAndResolution) {
  // The default format is made metric before the window exists, because OtherProject sets only the
  // type and the length display of 3 must come from that default.
  SetDefaultUnitFormat(kMetricUnits);
  std::int16_t metric = OtherProject(kMetricUnits);
  EXPECT_EQ(window(metric).unitFormat->lengthDisplay, 3);
  EXPECT_NEAR(*window(metric).pixelsPerInch, 96 * 0.3937, 1e-12);
  EXPECT_EQ(project(metric).unitSettings->scale, gProjectUnitDefaults.scale);
  // The current format is pointed into the window about to be freed, so FreeWindowRecord has to
  // move it away or it would be left dangling.
  gCurrentUnitFormat = window(metric).unitFormat;
  FreeWindowRecord(metric);
  EXPECT_EQ(gCurrentUnitFormat, &gDefaultUnitFormat) << "the current format does not outlive its window";
}

}  // namespace
