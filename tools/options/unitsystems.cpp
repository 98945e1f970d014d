/*
 * Keeps an English and a metric value for each unit-dependent default and moves them between the
 * two records and the settings the tools read. One table, indexed by field number, gives the
 * address of each setting, and installing, storing and converting are loops over it, each limited
 * by a predicate on the field number. BuildUnitDefaults has to run before the rest, since the
 * other functions do little or nothing without the records. Installing overwrites the settings in
 * use, so values worth keeping must be stored first. Changing a project's units goes further and
 * also reaches its windows, model and symbols.
 */
#include "tools/options/unitsystems.h"

#include "base/warnings.h"
#include "solids/roundrecord.h"

#include "files/underlay.h"
#include "materials/mapping.h"
#include "model/cmesh.h"
#include "tools/options/deformoptions.h"
#include "tools/options/generationdialogs.h"
#include "tools/options/heightsdialogs.h"
#include "tools/options/inputdialogs.h"
#include "tools/options/modelingdialogs.h"
#include "tools/options/sectiondialogs.h"
#include "tools/options/snappickdialogs.h"
#include "tools/options/sphereoptions.h"
#include "tools/options/toolstate.h"
#include "tools/options/viewdialogs.h"

#include <cmath>
#include <cstring>

#include "base/appsettings.h"
#include "base/errors.h"
#include "base/units.h"
#include "display/modes.h"
#include "materials/attributes.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/unitsystems.h"
#include "model/windows.h"
#include "symbols/libraries.h"
#include "text/textbuilder.h"
#include "toolbox/devices.h"
#include "toolbox/memory.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"
#include "views/planes.h"
#include "views/redraw.h"
#include "views/viewstate.h"

namespace {

// Field ranges with their English and metric defaults.
struct DefaultRow {
  // Both ends are included: {7, 9, 12, 25} gives fields 7, 8 and 9 the value 12 in English and 25
  // in metric.
  int first, last;
  double english, metric;
};

// The rows cover fields 0 to 107 without a gap, and BuildUnitDefaults writes only what is listed,
// so a new field needs a row here. The metric column is chosen, not calculated: 240 goes with 1000
// but 192 with 500, so no single factor links the columns.
constexpr DefaultRow kDefaultRows[] = {
    {0, 0, 240, 1000},  {1, 1, 192, 500},   {2, 2, 120, 200},      {3, 3, 96, 100},      {4, 4, 48, 50},
    {5, 5, 24, 25},     {6, 6, 12, 10},     {7, 9, 12, 25},        {10, 10, 18, 30},     {11, 11, 24, 50},
    {12, 12, 0.0625, 0.1}, {13, 15, 24, 50}, {16, 18, 96, 100},    {19, 21, 96, 200},    {22, 22, -6, -10},
    {23, 23, 6, 10},    {24, 24, 12, 25},   {25, 26, 48, 100},     {27, 27, 24, 50},     {28, 29, 48, 100},
    {30, 33, 24, 50},   {34, 34, 48, 100},  {35, 36, 24, 50},      {37, 37, 0, 0},       {38, 38, 120, 200},
    {39, 39, 24, 50},   {40, 41, 12, 25},   {42, 42, 1, 5},        {43, 43, 48, 100},    {44, 45, 24, 50},
    {46, 49, 12, 25},   {50, 50, 48, 100},  {51, 56, 4, 10},       {57, 58, 12, 25},     {59, 59, 24, 50},
    {60, 63, 0, 0},     {64, 65, 24, 50},   {66, 69, -6, -10},     {70, 73, 6, 10},      {74, 74, 48, 120},
    {75, 75, 192, 450}, {76, 76, 48, 120},  {77, 77, 8, 20},       {78, 78, 136, 340},   {79, 79, 12, 30},
    {80, 80, 30, 75},   {81, 81, 28, 70},   {82, 82, 14, 35},      {83, 83, 8, 20},      {84, 84, 4, 10},
    {85, 85, 24, 60},   {86, 86, 96, 240},  {87, 87, 120, 300},    {88, 88, 6, 15},      {89, 89, 18, 45},
    {90, 90, 24, 60},   {91, 91, 240, 600}, {92, 92, 48, 200},     {93, 95, 192, 200},   {96, 98, 4, 2},
    {99, 100, 0, 0},    {101, 102, 96, 100}, {103, 103, 48, 50},   {104, 104, 12, 10},   {105, 107, 12, 25},
};

// The fields InstallUnitDefaults copies into the settings (and StoreUnitSettings back).
constexpr bool Installed(int f) {
  // Among the fields left out, 0 to 6 feed the height lists and 12 is the accuracy, which goes to
  // a project's unit format instead of a tool setting.
  return (f >= 7 && f <= 11) || (f >= 19 && f <= 38) || (f >= 40 && f <= 94) || (f >= 103 && f <= 107);
}

// The fields ConvertUnitSettings scales.
constexpr bool Converted(int f) {
  // These are all installed fields too, so each has a setting to scale. Fields 10, 64 to 92 and
  // 103 to 107 are installed but not scaled.
  return f == 7 || f == 8 || f == 9 || f == 11 || (f >= 19 && f <= 38) || (f >= 40 && f <= 63) || f == 93 ||
         f == 94;
}

// An index here must mean the same field as in kDefaultRows; a shifted entry would put one tool's
// default into another's setting. Fields without an assignment stay null, and the loops skip them.
constexpr std::array<double*, kUnitDefaultFields> BuildSettingTable() {
  std::array<double*, kUnitDefaultFields> table{};
  for (int i = 0; i < 3; ++i) table[7 + i] = &gEnclosureThickness[i];
  table[10] = &gCustomHeight;
  table[11] = &gStreamDistance;
  for (int i = 0; i < 3; ++i) table[19 + i] = &gMeshDimensions[i];
  table[22] = &gMeshMoveRandomMin;
  table[23] = &gMeshMoveRandomMax;
  for (int i = 0; i < 3; ++i) table[24 + i] = &gTerrainHeights[i];
  table[27] = &gSmoothLineInterval;
  table[28] = &gCMeshLengthInterval;
  table[29] = &gCMeshDepthInterval;
  for (int i = 0; i < 3; ++i) table[30 + i] = &gCurveSmoothInterval[i];
  table[33] = &gPlaceSnapDistance;
  table[34] = &gRoundingRadiusOption;
  for (int i = 0; i < 3; ++i) table[35 + i] = &gDuplicationOffset[i];
  table[38] = &gCurrentHeight;
  table[40] = &gBreakLeftOffset;
  table[41] = &gBreakRightOffset;
  table[42] = &gLineEditTolerance;
  table[43] = &gFilletRadius;
  table[44] = &gBevelLeftOffset;
  table[45] = &gBevelRightOffset;
  for (int i = 0; i < 4; ++i) table[46 + i] = &gParallelOptions.offsets[i];
  TextObjectRecord& text = gDefaultTextRecord;
  // The order is that of fields 50 to 58: the height takes 48 in English, the six rounding values
  // 4 each, the smoothing interval and the depth 12 each.
  double* const textLengths[] = {&text.height,
                                 &text.frontRounding.radius,
                                 &text.frontRounding.offset,
                                 &text.frontRounding.extra,
                                 &text.backRounding.radius,
                                 &text.backRounding.offset,
                                 &text.backRounding.extra,
                                 &gTextSmoothInterval,
                                 &text.depth};
  for (int i = 0; i < 9; ++i) table[50 + i] = textLengths[i];
  for (int i = 0; i < 5; ++i) table[59 + i] = &gSectionLengths[i];
  table[64] = &gStitchRoundDistance;
  table[65] = &gStitchDistanceOption;
  for (int i = 0; i < 4; ++i) {
    table[66 + i] = &gDisturbMin[i];
    table[70 + i] = &gDisturbMax[i];
  }
  table[74] = &gWaveHeight;
  table[75] = &gWaveWidth;
  ScrewBoltOptions& screw = gScrewBoltOptions;
  // Sixteen addresses for fields 76 to 91, in row order: the screw's tip length takes 48 and its
  // body radius 8, and the list ends with the helix length at 240.
  double* const helixTools[] = {&screw.tipLength,
                                &screw.bodyRadius,
                                &screw.bodyLength,
                                &screw.neckRadius,
                                &screw.neckLength,
                                &screw.headRadius,
                                &screw.headLength,
                                &screw.threadDistance,
                                &screw.threadDepth,
                                &gSpiralStairOptions.insideRadius,
                                &gSpiralStairOptions.outsideRadius,
                                &gSpiralStairOptions.totalHeight,
                                &gSpiralStairOptions.riserHeight,
                                &gSpiralStairOptions.stepWidth,
                                &gHelixOptions.radius,
                                &gHelixOptions.length};
  for (int i = 0; i < 16; ++i) table[76 + i] = helixTools[i];
  table[92] = &gSphericalOptions.edgeSize;
  // Field 93 feeds the default underlay record, which is made at start-up (UnderlayScale).
  table[94] = &gProjectUnitDefaults.scale;
  table[103] = &gUnfoldMargin;
  table[104] = &gUnfoldConnectorWidth;
  table[105] = &gTextureMapOptions.uSize;
  table[106] = &gTextureMapOptions.vSize;
  table[107] = &gTextureMapOptions.solidSize;
  return table;
}

// The default underlay's scale, while that record exists.
double* UnderlayScale() {
  // Looked up at each call instead of being kept in the table, because the record may not exist
  // yet.
  return gGlobalUnderlay ? &static_cast<UnderlayRecord*>(gGlobalUnderlay)->scale : nullptr;
}


// Guards each use of a caller's window number as an index; -1, for no window, fails here.
bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// The list's last member is the index of its final entry, so -1 means empty. Seven heights go in
// from largest to smallest, then their negatives back up in size: in English 240, 192 ... 12, -12
// ... -240. That makes 14 entries and leaves last at 13, so the values array needs room for 14.
void FillHeightList(HeightList* list, const UnitDefaults* record) {
  list->last = -1;
  if (!record || !list->values) return;
  for (int i = 0; i <= 6; ++i) list->values[++list->last] = record->field[i];
  for (int i = 6; i >= 0; --i) list->values[++list->last] = -record->field[i];
}

// Invalidates the window's drawing area with the window as the current port.
void InvalidateDrawingArea(WindowRecord& w) {
  // The port stays on this window afterwards; callers that loop over windows save the port before
  // and restore it after.
  if (!w.window) return;
  SetPort(w.window);
  InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
}

void MarkForFullRedraw(WindowRecord& w) {
  for (std::int16_t& changed : w.viewChanged) changed = 1;
}

}  // namespace

// The table's own entry for field 93 is null, so reading the table directly would miss the
// underlay's scale.
double* UnitFieldSetting(int field) {
  if (field < 0 || field >= kUnitDefaultFields) return nullptr;
  return field == kUnderlayScaleField ? UnderlayScale() : gUnitSettingAddress[field];
}

// Built from constant addresses and initialised at compile time, so it can be used before any
// start-up code has run.
constinit std::array<double*, kUnitDefaultFields> gUnitSettingAddress = BuildSettingTable();
// No setting of this build is cleared with them: the texture map tool's origin, next to
// its sizes, is the user's own and survives a change of system.
constinit std::array<double*, 3> gUnitRenderExtraAddress = {nullptr, nullptr, nullptr};

void BuildUnitDefaults() {
  // An existing record is kept and only its values are written again, so a second call puts both
  // systems back to the built-in defaults.
  if (!gEnglishUnitDefaults) {
    gEnglishUnitDefaults = reinterpret_cast<UnitDefaults*>(NewPtr(sizeof(UnitDefaults)));
    if (!gEnglishUnitDefaults) FatalError(MemError(), 15);
  }
  if (!gMetricUnitDefaults) {
    gMetricUnitDefaults = reinterpret_cast<UnitDefaults*>(NewPtr(sizeof(UnitDefaults)));
    if (!gMetricUnitDefaults) FatalError(MemError(), 16);
  }
  for (const DefaultRow& row : kDefaultRows)
    for (int f = row.first; f <= row.last; ++f) {
      gEnglishUnitDefaults->field[f] = row.english;
      gMetricUnitDefaults->field[f] = row.metric;
    }
}

// The outgoing values are not saved here; StoreUnitSettings has to run first if they are to come
// back later. Without a record for the system nothing changes, not even the system in use.
void InstallUnitDefaults(std::int16_t system, std::int16_t withLists) {
  const UnitDefaults* record = UnitDefaultsOf(system);
  if (!record) return;
  // Both lists are filled whichever system is being installed, so they need rebuilding only when
  // the records' heights change.
  if (withLists) {
    FillHeightList(&gHeightLists[0], gEnglishUnitDefaults);
    FillHeightList(&gHeightLists[1], gMetricUnitDefaults);
  }
  gAllowedNumericChars = NumericCharsOf(system);
  for (int f = 0; f < kUnitDefaultFields; ++f)
    if (double* setting = Installed(f) ? UnitFieldSetting(f) : nullptr) *setting = record->field[f];
  for (double* extra : gUnitRenderExtraAddress)
    if (extra) *extra = 0.0;
  gUnitSystemInUse = static_cast<std::uint8_t>(system);
}

// The reverse of InstallUnitDefaults over the same fields. While the default underlay does not
// exist, field 93 keeps the value already in the record.
void StoreUnitSettings(std::int16_t system) {
  UnitDefaults* record = UnitDefaultsOf(system);
  if (!record) return;
  for (int f = 0; f < kUnitDefaultFields; ++f)
    if (const double* setting = Installed(f) ? UnitFieldSetting(f) : nullptr) record->field[f] = *setting;
}

// Takes the values from the system's record, not from the settings in use. The scale and accuracy
// are written once through the given window; the grids and axes are redone for each window of the
// ring.
void ApplyUnitDefaultsToProject(std::int16_t window, std::int16_t system) {
  const UnitDefaults* record = UnitDefaultsOf(system);
  if (!ValidSlot(window) || !record) return;
  gAllowedNumericChars = NumericCharsOf(system);
  WindowRecord& w = gWindowRecords[window];
  if (w.project.unitSettings) w.project.unitSettings->scale = record->field[94];
  if (w.unitFormat) w.unitFormat->accuracy = record->field[12];
  GrafPtr saved = CurrentPort();
  ForEachWindowOfRing(window, [&](std::int16_t, WindowRecord& x) {
    MarkForFullRedraw(x);
    ApplyUnitDefaultsToWindow(&x, system);
    // Comes before the axes, which read the first plane's extents below.
    for (std::int16_t plane = 0; plane < 3; ++plane) SetPlaneGridExtents(&x, plane, plane);
    // Each world axis runs along itself over the first plane's extent.
    for (int axis = 0; axis < 3; ++axis) {
      AxisLineRecord& line = x.worldAxes[axis];
      // Both ends return to the origin so that only the axis's own coordinate differs from zero:
      // axis 1 runs from (0, e0, 0) to (0, e3, 0). Indexing from x relies on x, y and z lying next
      // to each other in ModelPoint.
      line.worldStart = line.worldEnd = ModelPoint{0, 0, 0};
      (&line.worldStart.x)[axis] = x.planes[0].gridExtents[0];
      (&line.worldEnd.x)[axis] = x.planes[0].gridExtents[3];
    }
    x.recomputeDisplay = 1;
    InvalidateDrawingArea(x);
  });
  if (saved) SetPort(saved);
}

// Expects unitType to hold the new system already while the accuracy is still in the old one. The
// accuracy is then either converted or replaced by field 12, which is 0.0625 in English and 0.1 in
// metric.
void ResetWindowAccuracy(std::int16_t window) {
  if (!ValidSlot(window)) return;
  UnitFormat* format = gWindowRecords[window].unitFormat;
  if (!format) return;
  const bool metric = format->unitType == kMetricUnits;
  if (gConvertAllValues) {
    format->accuracy = metric ? ConvertAccuracyToMetric(format->accuracy) : ConvertAccuracyToEnglish(format->accuracy);
  } else if (const UnitDefaults* record = UnitDefaultsOf(metric ? kMetricUnits : kEnglishUnits)) {
    format->accuracy = record->field[12];
  }
}

// Multiplies in place and keeps no record of it, so a second call for the same change would scale
// the values twice.
void ConvertUnitSettings(std::int16_t system) {
  const double factor = system == kMetricUnits ? kEnglishToMetric : kMetricToEnglish;
  for (int f = 0; f < kUnitDefaultFields; ++f)
    if (double* setting = Converted(f) ? UnitFieldSetting(f) : nullptr) *setting *= factor;
}

void ChangeProjectUnitType(std::int16_t window, std::int16_t system) {
  if (!ValidSlot(window) || !UnitDefaultsOf(system)) return;
  InstallUnitDefaults(system, 0);
  // Either each window's own grid and snap values are converted, or the windows get the new
  // system's defaults.
  if (gConvertAllValues) {
    GrafPtr saved = CurrentPort();
    auto convert = system == kMetricUnits ? ConvertAccuracyToMetric : ConvertAccuracyToEnglish;
    ForEachWindowOfRing(window, [&](std::int16_t, WindowRecord& x) {
      for (int i = 0; i < 3; ++i) {
        x.gridModule[i] = convert(x.gridModule[i]);
        x.snapModule[i] = convert(x.snapModule[i]);
      }
      x.radialSnapDistance = convert(x.radialSnapDistance);
      x.recomputeDisplay = 1;
      InvalidateDrawingArea(x);
      MarkForFullRedraw(x);
    });
    if (saved) SetPort(saved);
  } else {
    ApplyUnitDefaultsToProject(window, system);
  }
  WindowRecord& w = gWindowRecords[window];
  // 0.3937 is the number of inches in a centimetre, so a metric project holds pixels per
  // centimetre: at 96 pixels per inch, 96 * 0.3937 gives about 37.8.
  if (w.pixelsPerInch)
    *w.pixelsPerInch = GetScreenPixelsPerInch() * (system == kMetricUnits ? 0.3937 : 1.0);
  {
    // The resolution changed under the images: they go without asking.
    const std::uint32_t warnings = gWarningPreferences;
    // Only this one warning is switched off, and the user's preferences come back right after the
    // call.
    gWarningPreferences &= ~kWarnBeforeClearingRendering;
    ClearRenderingMemory(window, 1, 1);
    gWarningPreferences = warnings;
  }
  // The whole model is converted in both cases. The views and axis planes join in only when all
  // values are converted, as the other branch has already reset the windows to the new defaults.
  ConvertModelUnits(window, system, 0, 0, 0, 0, 0, 0, 0,
                    static_cast<std::int16_t>(kConvertWholeModel |
                                              (gConvertAllValues ? kConvertWindowViews | kConvertAxisPlanes : 0)));
  ConvertSymbolUnits(window, system == kMetricUnits ? 1 : 0);
}

void SwitchUnitSystemForWindow(std::int16_t window) {
  UnitFormat* format = ValidSlot(window) && gWindowRecords[window].unitFormat ? gWindowRecords[window].unitFormat
                                                                               : &gDefaultUnitFormat;
  // Any unit type other than metric counts as English.
  const std::uint8_t system = format->unitType == kMetricUnits ? kMetricUnits : kEnglishUnits;
  if (system != gUnitSystemInUse) {
    // Storing must come before installing, because both work on the same settings. A fillet radius
    // set to 50 in an English project goes into that record, metric work starts with 100, and the
    // 50 is back on return.
    StoreUnitSettings(gUnitSystemInUse);
    InstallUnitDefaults(system, 0);
  }
  // Done even when the system stays the same, since two projects in one system can have different
  // formats. This points at the window's own format, not at a copy.
  gCurrentUnitFormat = format;
}
