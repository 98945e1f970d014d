// Where the option dialogs' settings lie in the settings files' blocks (pinned), that a
// gather and an apply give every one of them back, that values a damaged file holds out
// of range take their defaults, that they survive a restart, and that the menus and a
// tool icon's double click open the dialogs.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include "base/busy.h"
#include "base/unitsystems.h"
#include "base/warnings.h"
#include "input/picking.h"
#include "shell/defaultsfile.h"
#include "shell/mainoptions.h"
#include "shell/settingsfile.h"
#include "shell/viewcommands.h"
#include "solids/roundrecord.h"
#include "tests/options/options_fixture.h"
#include "tools/edit/macros.h"
#include "tools/edit/topodelete.h"
#include "tools/options/attributedialogs.h"
#include "tools/options/colordialogs.h"
#include "tools/options/deformoptions.h"
#include "tools/options/heightsdialogs.h"
#include "tools/options/inputdialogs.h"
#include "tools/options/prefsdialogs.h"
#include "tools/options/querytool.h"
#include "tools/options/snappickdialogs.h"
#include "tools/options/sphereoptions.h"
#include "tools/options/unitsystems.h"
#include "ui/palettewindows.h"
#include "ui/prompts.h"
#include "ui/toolpalettes.h"
#include "views/extcursor.h"

namespace optionstest {
namespace {

using Settings = OptionsTest;
using Bytes = std::vector<std::uint8_t>;

// Copies exactly sizeof(T) bytes, with no alignment needed, so a double can lie at 332 and an i32
// at 3038. Calls name T outright because a bare literal has the wrong width: 0 put at 152 as an
// int would write four bytes and also wipe the word at 154. Nothing checks the offset; the caller
// keeps offset + sizeof(T) within the block.
template <class T>
void Put(Bytes& block, int offset, T v) {
  std::memcpy(block.data() + offset, &v, sizeof v);
}

// A setting of the main block: its place, the value it is given and how it is kept.
struct Pinned {
  // Counted in bytes from the start of the main block, whose first four bytes hold the version.
  int offset;
  char kind;  // 'b' byte, 'w' i16, 'd' double
  double value;
  // Writes straight into the live setting, so calling it changes the program's state until
  // something puts it back.
  std::function<void(double)> set;
};

// The closure holds a reference, not a copy, so the setting must outlive it; the rows here bind
// globals and their members. The double is cast to the setting's own type, which lets one table
// hold flags, counts and fractions alike.
template <class T>
std::function<void(double)> To(T& setting) {
  return [&setting](double v) { setting = static_cast<T>(v); };
}

// A setting of a main block row: the value it is given and its value at load.
struct TravelRow {
  // As for a Pinned row, with one more width, i32, for the option masks.
  int offset;
  char kind;  // 'b' byte, 'w' i16, 'l' i32, 'd' double
  // The two should differ: with equal numbers neither the apply nor the older record's being
  // passed over would show.
  double value, reset;
  std::function<void(double)> set;
  std::function<double()> get;
};
// Binds the writer and the reader to the same variable, so a row cannot set one setting and check
// another.
template <class T>
TravelRow Travel(int offset, char kind, double value, double reset, T& setting) {
  return TravelRow{offset, kind, value, reset, To(setting), [&setting] { return static_cast<double>(setting); }};
}
// Bytes are read unsigned, so a 'b' row cannot expect a negative value; words and longs keep their
// sign. A kind other than 'b', 'w' or 'l' is read as a double.
double ReadRow(const Bytes& block, const TravelRow& r) {
  if (r.kind == 'b') return block[r.offset];
  if (r.kind == 'w') return BlockValue<std::int16_t>(block, r.offset);
  if (r.kind == 'l') return BlockValue<std::int32_t>(block, r.offset);
  return BlockValue<double>(block, r.offset);
}
// The rows gathered at their places and given back by an apply; a record of the version
// before them leaves them alone. The gathered block, every setting back at load.
Bytes ExpectRowsTravel(const std::vector<TravelRow>& rows, std::int32_t before) {
  // The live settings are changed first, since the gather takes its values from them.
  for (const TravelRow& r : rows) r.set(r.value);
  Bytes main(kMainOptionBlockSize, 0);
  GatherMainOptionBlock(main.data());
  EXPECT_EQ(BlockValue<std::int32_t>(main, 0), kMainOptionVersion);
  // Checks the places on their own, before any apply. If gather and apply agreed on a wrong
  // offset, the round trip alone would still succeed, yet files already written would be misread.
  // The small tolerance leaves room for a setting narrower than a double.
  for (const TravelRow& r : rows) EXPECT_NEAR(ReadRow(main, r), r.value, 1e-6) << "offset " << r.offset;
  // Without this step the values would still be standing from the first loop, and an apply that
  // did nothing would pass.
  for (const TravelRow& r : rows) r.set(r.reset);
  ApplyMainOptionBlock(main.data(), kEnglishUnits);
  for (const TravelRow& r : rows) EXPECT_NEAR(r.get(), r.value, 1e-6) << "offset " << r.offset;
  for (const TravelRow& r : rows) r.set(r.reset);
  // Only the version differs in this copy: the edited values stay at their offsets. A setting that
  // moves off its reset therefore shows that the apply read a field the older version did not
  // have.
  Bytes older = main;
  Put<std::int32_t>(older, 0, before);
  ApplyMainOptionBlock(older.data(), kEnglishUnits);
  for (const TravelRow& r : rows) EXPECT_NEAR(r.get(), r.reset, 1e-6) << "offset " << r.offset;
  // Still carries the current version and the edited values, so a caller can damage a few fields
  // and apply it again. The live settings are at their resets by now.
  return main;
}

// Rows for the place and round trip test. A new row needs a value that its setting accepts, as the
// apply swaps others for the default, and one that differs from the default, or the round trip
// proves nothing for it. Doubles are compared exactly, so their settings must hold a full double.
std::vector<Pinned> MainRows() {
  // Short names only: To binds the global's member that the alias refers to, so the rows stay good
  // after this function returns.
  HelixOptions& h = gHelixOptions;
  SweepOptions& s = gSweepOptions;
  SpiralStairOptions& t = gSpiralStairOptions;
  ScrewBoltOptions& b = gScrewBoltOptions;
  return {
      {4, 'b', 3, To(gDerivativeSurfaceSource)}, {5, 'b', 5, To(gRevolutionType)},
      {6, 'b', 1, To(gSplitTypeOption)},         {7, 'b', 2, To(gSectionType)},
      {8, 'b', 1, To(gTriangulateAllFaces)},     {9, 'b', 1, To(gTriangulateStrictPlanarity)},
      {10, 'b', 2, To(gTriangulationMethod)},    {11, 'b', 0, To(gMeshAxes[0])},
      {12, 'b', 0, To(gMeshAxes[1])},            {13, 'b', 0, To(gMeshAxes[2])},
      {14, 'b', 3, To(gMeshAlignment)},          {17, 'b', 2, To(gOperandStatusOption)},
      {35, 'b', 1, To(gWindowZoomByCorners)},    {36, 'b', 0, To(gNewObjectStatusOption)},
      {83, 'b', 2, To(gProjection2DType)},       {85, 'b', 1, To(gOpenSourceSurfaceOption)},
      {86, 'b', 0, To(gZoomProportional)},       {89, 'b', 3, To(gSeparateMode)},
      {96, 'b', 0, To(gMeshXYZLock)},            {97, 'b', 1, To(gMeshTriangulate)},
      {98, 'b', 1, To(gMeshDirection)},          {104, 'b', 1, To(h.triangulate)},
      {105, 'b', 1, To(gRevolutionOpenSourceSurface)}, {107, 'b', 3, To(s.sweepType)},
      {144, 'w', 1, To(gExtrusionDirection)},    {146, 'w', 3, To(s.alignment)},
      {152, 'w', 7, To(gContourIncrementCount)}, {154, 'w', 9, To(h.steps)},
      {220, 'w', 5, To(gRevolutionOptions.steps)}, {222, 'w', 3, To(gZoomFitOptions)},
      {292, 'd', 1.5, To(gRevolutionOptions.angle)}, {332, 'd', 0.5, To(gZoomInFactor)},
      {340, 'd', 0.6, To(gZoomOutFactor)},       {348, 'd', 0.1, To(gFitBorderFraction)},
      {436, 'd', 0.2, To(gMeshAltitude)},        {444, 'd', 0.3, To(gMeshAzimuth)},
      {556, 'd', 2, To(s.scaleX)},               {564, 'd', 3, To(s.scaleY)},
      {572, 'd', 0.4, To(s.rotation)},           {580, 'd', 0.7, To(t.totalAngle)},
      {588, 'd', 0.8, To(t.stepAngle)},          {596, 'd', 0.3, To(b.shaftFraction)},
      {604, 'd', 4, To(h.cycles)},               {612, 'd', 0.9, To(h.angle)},
      {620, 'd', 2, To(h.pathWidthScale)},       {628, 'd', 3, To(h.pathLengthScale)},
      {636, 'd', 4, To(h.sourceScaleX)},         {644, 'd', 5, To(h.sourceScaleY)},
      {652, 'd', 0.6, To(h.sourceRotation)},     {1209, 'b', 1, To(gParallelOptions.kind)},
      {1210, 'b', 1, To(gParallelOptions.singleSide)}, {1211, 'b', 2, To(gParallelOptions.doubleSide)},
      {1246, 'b', 1, To(s.openSourceSurface)},   {1247, 'b', 1, To(s.triangulateNonPlanar)},
      {1249, 'b', 3, To(gReflectionMode)},       {1250, 'b', 0, To(gReflectionAdjustDirections)},
      {1251, 'b', 1, To(gReflectionRelativeToPlane)}, {1252, 'b', 1, To(gContourSpacingMode)},
      {1253, 'b', 2, To(gContourStartMode)},     {1254, 'b', 1, To(gOneObjectPerContour)},
      {1255, 'b', 1, To(gContoursOnPlane)},      {2012, 'w', 4, To(t.segmentsPerStep)},
      {2014, 'w', 30, To(t.steps)},              {2016, 'w', 8, To(b.pointsPerCycle)},
      {2018, 'w', 9, To(b.cycles)},              {2269, 'b', 0, To(s.showPreview)},
      {2270, 'b', 1, To(s.keepPerpendicular)},   {2271, 'b', 1, To(s.scaleSource)},
      {2272, 'b', 1, To(s.rotateSource)},        {2273, 'b', 1, To(s.rotationMode)},
      {2274, 'b', 1, To(s.preserveHeight)},      {2275, 'b', 0, To(s.scaleLock)},
      {2295, 'b', 1, To(gRevolutionOptions.joinCoplanarFaces)}, {2296, 'b', 1, To(gRevolutionOptions.stepsPerAngle)},
      {2297, 'b', 1, To(t.heightControl)},       {2298, 'b', 2, To(t.lengthControl)},
      {2299, 'b', 1, To(b.threadMode)},          {2300, 'b', 0, To(b.hasTip)},
      {2301, 'b', 0, To(b.hasNeck)},             {2302, 'b', 0, To(b.hasHead)},
      {2303, 'b', 4, To(b.headShape)},           {2304, 'b', 2, To(b.headSlot)},
      {2308, 'b', 2, To(h.method)},              {2309, 'b', 2, To(h.angleMode)},
      {2310, 'b', 1, To(h.aroundFirstPoint)},    {2311, 'b', 1, To(h.scalePath)},
      {2312, 'b', 1, To(h.scaleSource)},         {2313, 'b', 1, To(h.rotateSource)},
      {2314, 'b', 0, To(gHelixScaleLock)},       {2324, 'b', 0, To(gUnfoldReposition)},
      {2325, 'b', 1, To(gUnfoldTriangulate)},    {2326, 'b', 1, To(gUnfoldConnectors)},
      {2327, 'b', 0, To(gUnfoldSplitConnectors)}, {2328, 'b', 0, To(gUnfoldSkipOverlapping)},
  };
}

// The unit-dependent lengths: the unit field and its place in a unit settings block.
struct UnitPinned {
  // The number that UnitFieldSetting takes to find the live length.
  int field;
  // Where the length lies as a double. The places do not follow the field numbers (field 10 is at
  // 252, after field 57 at 244), so they have to be listed.
  int offset;
};
// Every installed unit field.
constexpr UnitPinned kUnitRows[] = {
    {7, 132}, {8, 140}, {9, 148}, {11, 156}, {19, 164}, {20, 172}, {21, 180}, {22, 188}, {23, 196}, {24, 204},
    {25, 212}, {26, 220}, {27, 228}, {38, 236}, {57, 244}, {10, 252}, {28, 292}, {29, 300}, {30, 308}, {31, 316},
    {32, 324}, {33, 332}, {34, 340}, {40, 356}, {41, 364}, {42, 372}, {43, 380}, {44, 388}, {45, 396}, {46, 404},
    {47, 412}, {48, 420}, {49, 428}, {59, 444}, {60, 452}, {61, 460}, {62, 468}, {63, 476}, {50, 484}, {58, 492},
    {51, 508}, {52, 516}, {53, 524}, {54, 532}, {55, 540}, {56, 548}, {64, 716}, {65, 724}, {66, 732}, {67, 740},
    {68, 748}, {69, 756}, {70, 764}, {71, 772}, {72, 780}, {73, 788}, {74, 796}, {75, 804}, {92, 812}, {76, 820},
    {77, 828}, {78, 836}, {79, 844}, {80, 852}, {81, 860}, {82, 868}, {83, 876}, {84, 884}, {85, 892}, {86, 900},
    {87, 908}, {88, 916}, {89, 924}, {90, 932}, {91, 940}, {103, 948}, {104, 956}, {35, 1180}, {36, 1188}, {37, 1196},
    {93, 556}, {94, 564}, {105, 572}, {106, 580}, {107, 588},
};

// The same widths as ReadRow without the i32: a row of kind 'l' here would be read as a double.
double ReadPinned(const Bytes& block, const Pinned& p) {
  if (p.kind == 'b') return block[p.offset];
  if (p.kind == 'w') return BlockValue<std::int16_t>(block, p.offset);
  return BlockValue<double>(block, p.offset);
}

// Sets the tables' rows, gathers the blocks and checks the places, then resets the settings and
// rebuilds them from the blocks alone. The two snapshots of the option bytes must match in full,
// so a setting that they cover and that changes on the way is noticed even where no single check
// names it.
TEST_F(Settings, EverySettingHasItsPlaceAndComesBackFromTheBlocks) {
  const std::vector<Pinned> rows = MainRows();
  for (const Pinned& p : rows) p.set(p.value);
  // Gives the fields values of their own, so that two lengths stored in each other's places are
  // caught: field 19 becomes 1019 and must be found at 164, field 20 becomes 1020 at 172.
  for (const UnitPinned& u : kUnitRows) *UnitFieldSetting(u.field) = 1000 + u.field;
  const Bytes edited = OptionBytes();
  Bytes main(kMainOptionBlockSize, 0), english(kUnitSettingsBlockSize, 0), metric(kUnitSettingsBlockSize, 0);
  GatherMainOptionBlock(main.data());
  // The edits were made with English units in force, so they belong in the English block alone.
  GatherBothUnitSettingsBlocks(english.data(), metric.data());
  for (const Pinned& p : rows) EXPECT_EQ(ReadPinned(main, p), p.value) << "offset " << p.offset;
  for (const UnitPinned& u : kUnitRows) EXPECT_EQ(BlockValue<double>(english, u.offset), 1000 + u.field) << u.offset;
  // Offset 164 is field 19, which now holds 1019 in the English block. The metric block must keep
  // its own 200, which shows that the edit did not spill over into the other unit system.
  EXPECT_EQ(BlockValue<double>(metric, 164), 200) << "the metric mesh increment";

  // Wipes the edits so that whatever matches at the end has come out of the blocks.
  ResetOptionSettings();
  ApplyMainOptionBlock(main.data(), kEnglishUnits);
  ApplyBothUnitSettingsBlocks(english.data(), metric.data());
  // The unit blocks hold two sets of lengths; this makes the English one current before the live
  // settings are compared.
  InstallUnitDefaults(kEnglishUnits, 0);
  EXPECT_EQ(OptionBytes(), edited);
}

// Starts from blocks gathered at the defaults and damages single fields. As the rest of the blocks
// is still at the defaults, one comparison of the whole snapshot shows both that the bad values
// were replaced and that their neighbours were not disturbed.
TEST_F(Settings, ValuesOutOfRangeTakeTheirDefaults) {
  Bytes main(kMainOptionBlockSize, 0), english(kUnitSettingsBlockSize, 0), metric(kUnitSettingsBlockSize, 0);
  GatherMainOptionBlock(main.data());
  GatherBothUnitSettingsBlocks(english.data(), metric.data());
  const Bytes defaults = OptionBytes();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The valid choices are 0 to 4.
  main[4] = 9;      // a choice of five
  // One past the last valid choice, 3, which catches a limit that is off by one.
  main[1249] = 4;   // a choice of four
  main[2300] = 2;   // a flag
  Put<std::int16_t>(main, 152, 0);   // a count
  Put<std::int16_t>(main, 2012, -3);
  Put<std::int16_t>(main, 220, 2);   // two steps in all
  Put<double>(main, 332, 1.5);       // zooming in to a larger view
  Put<double>(main, 348, -0.5);      // a border that swallows the extents
  Put<double>(main, 596, 1.0);       // a shaft of the whole distance
  // NaN compares false with any bound, so a check written as "below the low or above the high"
  // would let it through; the range test has to ask whether the value lies inside.
  Put<double>(main, 604, nan);
  Put<double>(english, 164, -1);     // a length not above 0
  Put<double>(english, 892, 0);
  // Infinity is above 0, so a test of the sign alone would accept it.
  Put<double>(english, 940, std::numeric_limits<double>::infinity());
  ApplyMainOptionBlock(main.data(), kEnglishUnits);
  ApplyBothUnitSettingsBlocks(english.data(), metric.data());
  InstallUnitDefaults(kEnglishUnits, 0);
  EXPECT_EQ(OptionBytes(), defaults);

  // Any length where the dialog takes any length.
  Put<double>(english, 452, -5);
  ApplyBothUnitSettingsBlocks(english.data(), metric.data());
  InstallUnitDefaults(kEnglishUnits, 0);
  // Offset 452 is field 60 in the table above. This length may be negative, so the rule "above 0"
  // must not be applied to all the unit fields alike.
  EXPECT_EQ(gSectionLengths[1], -5);
}

// The options of the pick, delete, extended cursor, query, attribute, colour and
// spherical solid dialogs: pinned where version 14 put them; a gather and an apply give
// them back, an older record leaves them alone and a value out of range takes its default.
TEST_F(Settings, PickDeleteCursorQueryAttributeAndSphereOptionsTravelFromVersion14) {
  // In these rows the fourth argument is the value at load, which is also what a damaged field
  // must fall back to: 7 for the type at 2305, 40 for the cursor size at 2142.
  const std::vector<TravelRow> rows = {
      Travel(2305, 'b', 3, 7, gSphericalOptions.type),       Travel(2306, 'b', 1, 0, gSphericalOptions.geodesicMode),
      Travel(2307, 'b', 2, 0, gSphericalPlaceMode),          Travel(2004, 'w', 20, 16, gSphericalOptions.lengthResolution),
      Travel(2006, 'w', 12, 16, gSphericalOptions.depthResolution), Travel(2008, 'w', 3, 1, gSphericalOptions.levels),
      Travel(2387, 'b', 1, 0, gPickFaceMethod),              Travel(2388, 'b', 0, 1, gBeepWhenDeselecting),
      Travel(2389, 'b', 1, 0, gAreaPickLasso),               Travel(2390, 'b', 1, 0, gDeleteModes[0]),
      Travel(2391, 'b', 1, 0, gDeleteModes[1]),              Travel(2392, 'b', 1, 0, gDeleteModes[2]),
      Travel(2393, 'b', 12, 10, gExtendedCursorFlags),       Travel(2394, 'b', 1, 0, gStrictPlanarity),
      Travel(2395, 'b', 1, 0, gShadowOption),                Travel(2396, 'b', 1, 0, gColorToolOption),
      Travel(2397, 'b', 1, 0, gTransparencyOption),          Travel(2398, 'b', 1, 0, gGhostingOption),
      Travel(2399, 'b', 0, 2, gPasteColorChoice),            Travel(2142, 'w', 64, 40, gExtendedCursorSize),
      Travel(2144, 'w', 5, 4, gSmoothingOption.minimumSides), Travel(2146, 'w', 9, 4, gSmoothingOption.maximumSides),
      Travel(3038, 'l', 0x41, 0, gSetAttributesMask),        Travel(3042, 'l', 0x12, kAttrAll, gGetAttributesMask),
      Travel(3046, 'l', 0x11, kDefaultObjectSmoothing.flags, gSmoothingOption.flags),
      Travel(1964, 'd', 0.5, kDefaultObjectSmoothing.creaseAngle, gSmoothingOption.creaseAngle),
  };
  // Version 13 is the last one without these fields.
  Bytes main = ExpectRowsTravel(rows, 13);
  // Out of range: the defaults.
  main[2305] = 8, main[2399] = 3;
  Put<std::int16_t>(main, 2142, 9);
  Put<std::int16_t>(main, 2008, 5);
  Put<double>(main, 1964, 4.0);
  // The rows that were not damaged take their edited values again here; only the five bad ones are
  // refused.
  ApplyMainOptionBlock(main.data(), kEnglishUnits);
  EXPECT_EQ(gSphericalOptions.type, 7);
  EXPECT_EQ(gPasteColorChoice, 2);
  EXPECT_EQ(gExtendedCursorSize, 40);
  EXPECT_EQ(gSphericalOptions.levels, 1);
  EXPECT_FLOAT_EQ(gSmoothingOption.creaseAngle, kDefaultObjectSmoothing.creaseAngle);
  // The settings are globals, and the last apply left the undamaged rows at their edited values.
  for (const TravelRow& r : rows) r.set(r.reset);
}

// The input, enclosure, attach, placement, terrain, mesh movement, object direction,
// trim/split/stitch, unit conversion, prompt and preference options: pinned where version
// 16 put them; a version 15 record leaves them alone and out-of-range values take their
// defaults.
TEST_F(Settings, InputPlacementTerrainMeshPreferenceAndPromptOptionsTravelFromVersion16) {
  // The word at 2166 has a reset of -1, which is why words are read and written signed.
  const std::vector<TravelRow> rows = {
      Travel(226, 'w', 1, 0, gHeightInputMode),          Travel(228, 'w', 0, 1, gContinuousWindowTools),
      Travel(230, 'w', 3, 0, gPreferenceFlags),          Travel(2148, 'w', 12, 8, gStitchRoundPoints),
      Travel(2150, 'w', 2, 0, gCircleInputMethod),       Travel(2152, 'w', 1, 0, gConstructThrough),
      Travel(2154, 'w', 9, 6, gMultiCopyCount),          Travel(2156, 'w', 1, 0, gMultiCopyDivide),
      Travel(2158, 'w', 1, 0, gBigAngleRotation),        Travel(2160, 'w', 4, 2, gAttachSegmentAdjust),
      Travel(2162, 'w', 3, 2, gAttachFaceAdjust),        Travel(2164, 'w', 25, 10, gPlaceCount),
      Travel(2166, 'w', 2, -1, gPlaceMacroIndex),        Travel(2168, 'w', 12, 8, gMeshMoveSides),
      Travel(2170, 'w', 2, 0, gMoveMeshKind),            Travel(2172, 'w', 0, 1, gKeepBackup),
      Travel(2174, 'w', 1, 0, gCompressProjectFiles),    Travel(2176, 'w', 1, 0, gConvertAllValues),
      Travel(2400, 'b', 6, 0, gPromptCoordinateFormat),  Travel(2401, 'b', 0, 1, gPromptTrackingDefault),
      Travel(2402, 'b', 0, 1, gBusyCursorStyle),         Travel(2403, 'b', 1, 0, gAllowIntersectingLines),
      Travel(2404, 'b', 0, 1, gSmoothLineEnds),          Travel(2405, 'b', 2, 1, gEnclosureJustification),
      Travel(2406, 'b', 4, 1, gEnclosureEnds),           Travel(2407, 'b', 3, 1, gPlaceAlignment),
      Travel(2408, 'b', 1, 0, gPlaceSnapToPoints),       Travel(2409, 'b', 1, 0, gPlaceTransformFirstCopy),
      Travel(2410, 'b', 1, 0, gPlaceGenerateCMesh),      Travel(2411, 'b', 1, 0, gPlaceMultiMode),
      Travel(2412, 'b', 1, 0, gPlaceBetweenMethod),      Travel(2413, 'b', 3, 0, gPlaceEndToEndMethod),
      Travel(2414, 'b', 1, 0, gPlaceApplyMacro),         Travel(2415, 'b', 1, 2, gTerrainModelType),
      Travel(2416, 'b', 3, 2, gTerrainInterpolation),    Travel(2417, 'b', 1, 0, gTerrainTriangulateFlat),
      Travel(2418, 'b', 1, 0, gTerrainContourHeights),   Travel(2419, 'b', 1, 0, gTerrainSmoothContours),
      Travel(2420, 'b', 1, 0, gTerrainPrecheck),         Travel(2421, 'b', 1, 0, gMeshMovePush),
      Travel(2422, 'b', 1, 0, gMeshMoveRelativeTo),      Travel(2423, 'b', 2, 0, gMeshMovePoints),
      Travel(2424, 'b', 1, 2, gMeshMoveRandom),          Travel(2425, 'b', 1, 0, gMeshMoveInterface),
      Travel(2426, 'b', 1, 0, gMeshMoveAllFaces),        Travel(2427, 'b', 3, 1, gObjectDirectionsMode),
      Travel(2428, 'b', 10, 0, gTrimSplitStitchMode),    Travel(2429, 'b', 1, 0, gStitchRoundOption),
      Travel(2430, 'b', 1, 0, gDuplicationOffsetLock),    Travel(2431, 'b', 1, 0, gMoveMeshSpare),
      Travel(3050, 'l', 5, 7, gWarningOptions),          Travel(1572, 'd', 0.5, 1, gEnglishConversionAccuracy),
      Travel(1580, 'd', 0.25, 1, gMetricConversionAccuracy),
  };
  // Version 15 already has the rounding options but none of these rows.
  Bytes main = ExpectRowsTravel(rows, 15);
  main[2400] = 8, main[2415] = 3;
  Put<std::int16_t>(main, 2148, 7);  // an odd point count
  Put<std::int16_t>(main, 2168, 2);  // too few sides
  // The bad fields are one past the last choice at 2415 (3, where 2 is the load value), a format
  // of 8 at 2400, and the two counts. They must come out as 2, 0, 8 and 8.
  ApplyMainOptionBlock(main.data(), kEnglishUnits);
  EXPECT_EQ(gPromptCoordinateFormat, 0) << "relative, world, cartesian";
  EXPECT_EQ(gTerrainModelType, 2);
  EXPECT_EQ(gStitchRoundPoints, 8);
  EXPECT_EQ(gMeshMoveSides, 8);
  // Undoes the undamaged rows, which the apply has just set to their edited values.
  for (const TravelRow& r : rows) r.set(r.reset);
}

// The rounding options: pinned where version 15 put them in the main block, the radius
// and the stitch distance in the unit blocks (340 and 724); a gather and an apply give
// them back, a version 14 record leaves them alone, values out of range (odd point
// counts too) take their defaults.
TEST_F(Settings, RoundingOptionsTravelFromVersion15) {
  // Narrower than TravelRow: these options are whole numbers kept as a byte or an i16. The radius
  // and the stitch distance are lengths in the unit blocks and are handled beside the rows.
  struct Row {
    int offset;
    // True for an i16, false for a byte.
    bool word;
    int value, reset;
    std::function<void(double)> set;
    std::function<int()> get;
  };
  // Takes the setting by reference; by value, the closures would be left with a reference to a
  // parameter that is gone once the row is made.
  auto row = [](int offset, bool word, int value, int reset, auto& setting) {
    return Row{offset, word, value, reset, To(setting), [&setting] { return static_cast<int>(setting); }};
  };
  const std::vector<Row> rows = {
      row(79, false, 2, 1, gRoundingTypeOption),         row(80, false, 0, 1, gRoundingMethodOption),
      row(218, true, 10, 4, gRoundingPointsOption),      row(246, true, 12, 8, gStitchPointsOption),
      row(1256, false, 1, 0, gRoundingUseDistanceOption), row(1257, false, 1, 0, gRoundingBevelOption),
      row(1258, false, 1, 0, gRoundingAdjustOption),     row(1259, false, 1, 0, gRoundingHighDensityOption),
      row(2268, false, 1, 0, gRoundingTriangulateOption),
  };
  auto read = [](const Bytes& block, const Row& r) {
    return r.word ? static_cast<int>(BlockValue<std::int16_t>(block, r.offset)) : static_cast<int>(block[r.offset]);
  };
  for (const Row& r : rows) r.set(r.value);
  // Lengths depend on the unit system, so these two are looked for in the English block and not in
  // the main one.
  gRoundingRadiusOption = 30, gStitchDistanceOption = 7.5;
  Bytes main(kMainOptionBlockSize, 0), english(kUnitSettingsBlockSize, 0), metric(kUnitSettingsBlockSize, 0);
  GatherMainOptionBlock(main.data());
  GatherBothUnitSettingsBlocks(english.data(), metric.data());
  EXPECT_EQ(BlockValue<std::int32_t>(main, 0), kMainOptionVersion);
  for (const Row& r : rows) EXPECT_EQ(read(main, r), r.value) << "offset " << r.offset;
  EXPECT_EQ(BlockValue<double>(english, 340), 30);
  EXPECT_EQ(BlockValue<double>(english, 724), 7.5);
  // The metric block must still hold its own 100 and 50, not the 30 and 7.5 set under English
  // units.
  EXPECT_EQ(BlockValue<double>(metric, 340), 100) << "the metric defaults";
  EXPECT_EQ(BlockValue<double>(metric, 724), 50);

  for (const Row& r : rows) r.set(r.reset);
  // 48 and 24 are the English values at load; with them in place, 30 and 7.5 can only return from
  // the block.
  gRoundingRadiusOption = 48, gStitchDistanceOption = 24;
  ApplyMainOptionBlock(main.data(), kEnglishUnits);
  ApplyBothUnitSettingsBlocks(english.data(), metric.data());
  // Needed before the two lengths are checked, as it makes the English set current; the rows from
  // the main block do not depend on it.
  InstallUnitDefaults(kEnglishUnits, 0);
  for (const Row& r : rows) EXPECT_EQ(r.get(), r.value) << "offset " << r.offset;
  EXPECT_EQ(gRoundingRadiusOption, 30);
  EXPECT_EQ(gStitchDistanceOption, 7.5);

  // A version 14 record knew none of them.
  for (const Row& r : rows) r.set(r.reset);
  // The rest of the block still holds the edited values, so a row that leaves its reset shows that
  // the version was not heeded.
  Put<std::int32_t>(main, 0, 14);
  ApplyMainOptionBlock(main.data(), kEnglishUnits);
  for (const Row& r : rows) EXPECT_EQ(r.get(), r.reset) << "offset " << r.offset;

  // Out of range, odd or not above 0: the defaults.
  for (const Row& r : rows) r.set(r.value);
  // Back to the first version that has these fields; under 14 they would be passed over and the
  // damage below would go untested.
  Put<std::int32_t>(main, 0, 15);
  // Type 3 and method 7 are not among the choices, and 2 is not a flag.
  main[79] = 3, main[80] = 7, main[1257] = 2;
  // 5 is refused for being odd, although it lies between the accepted 4 and 10.
  Put<std::int16_t>(main, 218, 5);
  Put<std::int16_t>(main, 246, 0);
  Put<double>(english, 340, -2);
  Put<double>(english, 724, std::numeric_limits<double>::quiet_NaN());
  // The earlier apply left 30 and 7.5 current. The load values are put back and stored as the
  // English set before the damaged blocks are applied.
  gRoundingRadiusOption = 48, gStitchDistanceOption = 24;
  StoreUnitSettings(kEnglishUnits);
  ApplyMainOptionBlock(main.data(), kEnglishUnits);
  ApplyBothUnitSettingsBlocks(english.data(), metric.data());
  InstallUnitDefaults(kEnglishUnits, 0);
  // Before the apply these five stood at 2, 0, 1, 10 and 12, and they must now be 1, 1, 0, 4 and
  // 8. A refused field thus sets the default; it does not merely leave the setting as it was.
  EXPECT_EQ(gRoundingTypeOption, 1);
  EXPECT_EQ(gRoundingMethodOption, 1);
  EXPECT_EQ(gRoundingBevelOption, 0);
  EXPECT_EQ(gRoundingPointsOption, 4);
  EXPECT_EQ(gStitchPointsOption, 8);
  EXPECT_EQ(gRoundingRadiusOption, 48);
  EXPECT_EQ(gStitchDistanceOption, 24);
  for (const Row& r : rows) r.set(r.reset);
}

// The deformation and disturbance options: their bytes from 2277 and the four fractions
// at 524 come back; a kind out of range or fractions out of order take the defaults.
TEST_F(Settings, DeformationOptionsTravelInTheMainBlock) {
  // The values stay within range and keep the fractions in order, since the apply would otherwise
  // replace them and the round trip would fail.
  gDeformMode = 2, gDeformKind = 5, gDeformThroughCenter = 1, gDeformBasePlane = 3, gDeformAllAtOnce = 0;
  gDisturbWave = 1, gDisturbAxes[1] = 0, gWaveCosine = 1, gWaveThroughCentroid = 1;
  gDeformLowerLimit = -0.25, gDeformUpperLimit = 1.5, gDeformLowerBezier = 0.1, gDeformUpperBezier = 0.9;
  Bytes main(kMainOptionBlockSize, 0);
  GatherMainOptionBlock(main.data());
  // Pairs of offset and expected byte. The offsets skip some places, such as 2280 and 2283, so the
  // bytes cannot be checked as one run.
  const int bytes[][2] = {{2277, 2}, {2278, 5}, {2279, 1}, {2281, 3}, {2282, 0}, {2285, 1}, {2287, 1}, {2288, 0},
                          {2292, 1}, {2294, 1}};
  for (const auto& b : bytes) EXPECT_EQ(main[b[0]], b[1]) << b[0];
  // The four doubles lie at 524, 532, 540 and 548; checking the first and the last pins both ends
  // of the group.
  EXPECT_EQ(BlockValue<double>(main, 524), -0.25);
  EXPECT_EQ(BlockValue<double>(main, 548), 0.9);
  // Moves the edited settings to other values, so that only the apply can bring the edits back.
  gDeformMode = 0, gDeformKind = 0, gDeformThroughCenter = 0, gDeformBasePlane = 0, gDeformAllAtOnce = 1;
  gDisturbWave = 0, gDisturbAxes[1] = 1, gWaveCosine = 0, gWaveThroughCentroid = 0;
  gDeformLowerLimit = 0, gDeformUpperLimit = 1, gDeformLowerBezier = 0.33, gDeformUpperBezier = 0.66;
  ApplyMainOptionBlock(main.data(), kEnglishUnits);
  EXPECT_EQ(gDeformMode, 2);
  EXPECT_EQ(gDeformKind, 5);
  EXPECT_EQ(gDeformThroughCenter, 1);
  EXPECT_EQ(gDeformBasePlane, 3);
  EXPECT_EQ(gDeformAllAtOnce, 0);
  EXPECT_EQ(gDisturbWave, 1);
  EXPECT_EQ(gDisturbAxes[1], 0);
  EXPECT_EQ(gWaveThroughCentroid, 1);
  EXPECT_EQ(gDeformLowerLimit, -0.25);
  EXPECT_EQ(gDeformUpperBezier, 0.9);
  // The kinds and modes are choices from 0 up; 7 and 3 lie past the end, and both must fall back
  // to 0.
  main[2278] = 7;
  main[2277] = 3;
  Put<double>(main, 532, -0.5);  // the upper limit below the lower
  ApplyMainOptionBlock(main.data(), kEnglishUnits);
  EXPECT_EQ(gDeformKind, 0);
  EXPECT_EQ(gDeformMode, 0);
  // The fractions stand or fall together. Only the upper limit was damaged, to -0.5, yet the lower
  // limit of -0.25 and the lower Bezier value of 0.1, both acceptable before, also go back to 0
  // and 0.33. Replacing the bad one alone could leave a mixture that is still out of order.
  EXPECT_EQ(gDeformLowerLimit, 0);
  EXPECT_EQ(gDeformUpperLimit, 1);
  EXPECT_EQ(gDeformLowerBezier, 0.33);
  // The last apply gave the undamaged bytes their edited values again; the kind and the fractions
  // are already at their defaults.
  gDeformMode = 0, gDeformThroughCenter = 0, gDeformBasePlane = 0, gDeformAllAtOnce = 1;
  gDisturbWave = 0, gDisturbAxes[1] = 1, gWaveCosine = 0, gWaveThroughCentroid = 0;
}

// Damages a copy of the window template and lets KeepSnapSettingsInRange repair it field by field
// against that template. A good value beside a bad one must be left alone, even within the same
// array.
TEST_F(Settings, SnapSettingsOfAWindowSetUpOutOfRangeTakeTheTemplates) {
  WindowRecord& t = *gWindowTemplate;
  // A copy, so that the template keeps the good values that the repair draws on.
  auto read = std::make_unique<WindowRecord>(t);
  WindowRecord& w = *read;
  w.snapModule[1] = -2, w.radialSnapDistance = 0, RadialSnapDivisions(w) = 0, ObjectSnapTolerance(w) = -4;
  // NaN is unequal even to itself, so if it were kept the comparison with 1 at the end would fail.
  RadialSnapMode(w) = 9, ShowSnapPreview(w) = 3, AngleSnapRun(w) = std::numeric_limits<double>::quiet_NaN();
  w.snapModule[0] = 5;  // in range: kept
  KeepSnapSettingsInRange(w, t);
  // The repair must not copy the whole array once it finds a bad element: element 0 keeps its 5
  // while element 1 takes the template's value.
  EXPECT_EQ(w.snapModule[0], 5);
  EXPECT_EQ(w.snapModule[1], t.snapModule[1]);
  EXPECT_EQ(w.radialSnapDistance, t.radialSnapDistance);
  EXPECT_EQ(RadialSnapDivisions(w), 12);
  EXPECT_EQ(ObjectSnapTolerance(w), 10);
  EXPECT_EQ(RadialSnapMode(w), 0);
  EXPECT_EQ(ShowSnapPreview(w), 1);
  EXPECT_EQ(AngleSnapRun(w), 1);
}

// Goes through the real dialogs and the saved settings, not through blocks in memory: fill and
// confirm three dialogs, shut down, wipe the settings, start up and look for what was entered.
TEST_F(Settings, WhatTheDialogsSetSurvivesARestart) {
  // The record is written to on the next line, so the test must stop here if there is none.
  ASSERT_NE(gDefaultsRecord, nullptr);
  // Tells the start-up to take over the options of the previous run; the last line of the test
  // puts back kOptionsDefaults for the tests that follow.
  gDefaultsRecord->systemOptions = kOptionsPreviousRun;
  // The zoom is typed as a percentage but kept as a factor of the view's size: 200 percent shows
  // half the extent, hence the 0.5 expected below.
  Run(5030, Steps({Fill(5030, 9, "200"), {Click(5030, 5), Ok(5030)}}));
  Run(5118, Steps({Fill(5118, 5, "30"), {Click(5118, 21), Ok(5118)}}));
  Run(5048, {Click(5048, 6), Click(5048, 12), Ok(5048)});
  const Bytes set = OptionBytes();
  ShutDown();
  // The restart happens within one process, so the globals outlive ShutDown. Without this reset
  // the checks would find the old values even if nothing had been saved.
  ResetOptionSettings();
  StartUp();
  EXPECT_EQ(gZoomInFactor, 0.5);
  EXPECT_EQ(gWindowZoomByCorners, 1);
  EXPECT_EQ(gSpiralStairOptions.insideRadius, 30);
  EXPECT_EQ(gSpiralStairOptions.lengthControl, 1);
  EXPECT_EQ(gProjection2DType, 2);
  EXPECT_EQ(gUnfoldConnectors, 1);
  gDefaultsRecord->systemOptions = kOptionsDefaults;
}

// With the dialog script on, opened dialogs are noted by number in RecordedDialogs, and the test
// compares that list after a menu command or a double click.
TEST_F(Settings, MenusAndAToolIconOpenTheDialogs) {
  SetDialogScript(true);
  struct Case {
    std::function<void()> command;
    std::int16_t dialog;
  };
  const Case cases[] = {
      {[] { DoModelingOptionsMenu(1); }, 5051},  {[] { DoModelingOptionsMenu(8); }, 5115},
      {[] { DoModelingOptionsMenu(11); }, 5045}, {[] { DoModelingOptionsMenu(12); }, 5117},
      {[] { DoModelingOptionsMenu(14); }, 5010}, {[] { DoModelingOptionsMenu(16); }, 5073},
      {[] { DoModelingOptionsMenu(19); }, 5048}, {[] { DoModelingOptionsMenu(21); }, 5004},
      {[] { DoModelingOptionsMenu(23); }, 5119}, {[] { DoModelingOptionsMenu(24); }, 5009},
      {[] { DoModelingOptionsMenu(25); }, 5116}, {[] { DoModelingOptionsMenu(27); }, 5118},
      {[] { DoModelingOptionsMenu(28); }, 5008}, {[] { DoModelingOptionsMenu(29); }, 5005},
      {[] { DoModelingOptionsMenu(32); }, 5029}, {[] { DoOptionsMenu(8); }, 5030},
      {[] { DoDisplayMenu(4); }, 2946},          {[] { DoViewMenu(6); }, 2931},
  };
  for (const Case& c : cases) {
    // Emptied before each command, so that the comparison asks for exactly one dialog, the right
    // one, and not merely for its presence among earlier ones.
    RecordedDialogs().clear();
    c.command();
    EXPECT_EQ(RecordedDialogs(), std::vector<std::int16_t>{c.dialog});
  }

  // A double click on the Derivative Objects cell of the tools palette.
  std::int16_t position = -1;
  std::int16_t dialog = 0;
  // Looks for the cell by its contents, not by a fixed position, so the test holds when the
  // palette is rearranged. Positions count shown entries only, and EntryAtPosition turns one into
  // an index of the entries array. The loop ends at the first group that matches.
  for (std::int16_t p = 0; p < CountShownEntries(kModelingToolSet) && position < 0; ++p) {
    const ToolEntry& e = gToolPalettes[kModelingToolSet].entries[EntryAtPosition(kModelingToolSet, p)];
    if (e.state != kGroupEntry) continue;
    // For a group entry, toolId is the index of another palette, the one that holds the group's
    // tools.
    const ToolPalette& group = gToolPalettes[e.toolId];
    for (std::int16_t k = 0; k < group.entryCount; ++k)
      if (std::abs(group.entries[k].state) == kShownEntry && group.entries[k].optionsDialog == 5045)
        position = p, dialog = 5045;
  }
  // Without a match position is still -1, and the cell worked out from it would be meaningless.
  ASSERT_GE(position, 0);
  FloatingPalette* f = FloatingPaletteAt(kToolsPalette);
  Rect cell{};
  // Gives the cell in the window's own coordinates, taking the palette's orientation into account.
  LocalCellRect(f->contentIndex, &f->contentRect, position, f->orientation, &cell);
  Point centre{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  // LocalToGlobal converts from the current port, so the palette's window must be made current
  // first.
  SetPort(f->window);
  LocalToGlobal(&centre);
  RecordedDialogs().clear();
  // Two clicks at the same point, with no events pumped between them, make the double click. The
  // origin is added to turn global coordinates into the ones the headless host expects.
  for (int i = 0; i < 2; ++i) host::headless::Click(centre.h + gGlobalOrigin.x, centre.v + gGlobalOrigin.y);
  Pump();
  // The list must hold one entry: a dialog opened by each of the two clicks would fail here.
  EXPECT_EQ(RecordedDialogs(), std::vector<std::int16_t>{dialog});
  // The script is a global switch and has to be off again for later tests.
  SetDialogScript(false);
}

}  // namespace
}  // namespace optionstest
