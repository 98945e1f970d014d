/*
 * Carries the program's options and palette layout to and from one versioned block of bytes at
 * fixed offsets. Gathering writes the version, lets the table of setting rows copy each global to
 * its offset, then adds the palette windows' positions and states. Applying works the other way:
 * records below version 6 are first rearranged into today's layout, the rows then check and store
 * the values, and the windows are moved, sized, shown or parked last. Reading from a file is a
 * separate, earlier step that fills the block region by region and converts reals and integers on
 * the way. The window code changes the current port, so the two entry points that gather and apply
 * save and restore it.
 */
#include "shell/mainoptions.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/busy.h"
#include "base/byteorder.h"
#include "base/errors.h"
#include "base/unitsystems.h"
#include "base/warnings.h"
#include "files/fieldtransfer.h"
#include "input/picking.h"
#include "model/cmesh.h"
#include "model/copyname.h"
#include "model/windows.h"
#include "shell/docwindows.h"
#include "shell/menubar.h"
#include "shell/settingsfile.h"
#include "shell/startup.h"
#include "shell/tooldispatch.h"
#include "solids/roundrecord.h"
#include "text/textbuilder.h"
#include "toolbox/controls.h"
#include "toolbox/menus.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"
#include "tools/edit/macros.h"
#include "tools/edit/topodelete.h"
#include "tools/options/attributedialogs.h"
#include "tools/options/colordialogs.h"
#include "tools/options/deformoptions.h"
#include "tools/options/generationdialogs.h"
#include "tools/options/inputdialogs.h"
#include "tools/options/modelingdialogs.h"
#include "tools/options/querytool.h"
#include "tools/options/sectiondialogs.h"
#include "tools/options/snappickdialogs.h"
#include "tools/options/sphereoptions.h"
#include "tools/options/toolstate.h"
#include "tools/options/unitsystems.h"
#include "tools/options/viewdialogs.h"
#include "tools/symbols/instancedialogs.h"
#include "tools/symbols/librariesdialog.h"
#include "tools/symbols/symbolspalette.h"
#include "tools/symbols/symboltools.h"
#include "ui/palettewindows.h"
#include "ui/prompts.h"
#include "ui/toolpalettes.h"
#include "views/extcursor.h"
#include "views/zoomsettings.h"

// Values from a block come in through SetDisplayOption, which leaves only 0 or 1 here.
std::uint8_t gBlockDisplayOption = 0;

namespace {

using Byte = std::uint8_t;

// Parked windows are moved to this coordinate both across and down, far outside a screen's area.
constexpr std::int32_t kParked = -15000;
// Half way to kParked, so the test for a parked window needs no exact match with the position it
// was moved to.
constexpr std::int32_t kParkedLimit = -7500;
// Inclusive: both loops over the torn-off palettes run up to and including this slot.
constexpr std::int16_t kLastToolPaletteWindow = 43;

// Copies at most size - 1 characters of from and terminates them.
void CopyTerminated(char* to, const char* from, std::size_t size) {
  // The search stops at size - 1, so from may lack a terminator within that length. A size of 0
  // must not be passed, because size - 1 would wrap to a huge count.
  const std::size_t n = strnlen(from, size - 1);
  std::memcpy(to, from, n);
  // n is at most size - 1, so the terminator stays within the field even when the text was cut.
  to[n] = 0;
}

// Name prefixes travel zero-terminated in fields shorter than the names.
void GetObjectPrefix(Byte* at) {
  // Clearing the whole field first leaves zeros after a short name instead of whatever bytes the
  // block held there before.
  std::memset(at, 0, kObjectPrefixSize);
  CopyTerminated(reinterpret_cast<char*>(at), gDefaultObjectName, kObjectPrefixSize);
}
// The prefix is copied into a local buffer and terminated there before it is used as a string,
// since the field in the block may hold no zero byte at all.
void SetObjectPrefix(const Byte* at) {
  char name[kObjectPrefixSize + 1] = {};
  std::memcpy(name, at, kObjectPrefixSize);
  // Overwrites the field's last byte, so a field filled to the end gives a name of
  // kObjectPrefixSize - 1 characters.
  name[kObjectPrefixSize - 1] = 0;
  // An empty field leaves the current default name as it is; loading can replace the name but not
  // clear it.
  if (name[0]) CopyTerminated(gDefaultObjectName, name, kNameSize);
}
void GetGroupPrefix(Byte* at) {
  // Zeroed for the same reason as the object prefix: the unused tail of the field is always the
  // same bytes.
  std::memset(at, 0, kGroupPrefixSize);
  CopyTerminated(reinterpret_cast<char*>(at), gDefaultGroupName, kGroupPrefixSize);
}
// Follows SetObjectPrefix step by step with the group field's own size.
void SetGroupPrefix(const Byte* at) {
  char name[kGroupPrefixSize + 1] = {};
  std::memcpy(name, at, kGroupPrefixSize);
  name[kGroupPrefixSize - 1] = 0;
  // As with objects, an empty prefix keeps the name already in force.
  if (name[0]) CopyTerminated(gDefaultGroupName, name, kNameSize);
}
// Any value but 0 and 1 is taken as 1.
void SetDisplayOption(const Byte* at) { gBlockDisplayOption = *at > 1 ? 1 : *at; }

// Rows of settings that a damaged or foreign file may hold out of their dialogs' ranges:
// a byte or a 16-bit value between Low and High, a double strictly between two bounds.
template <auto* V, int Low, int High, int Default>
constexpr SettingRow ByteRow(std::int16_t offset, std::int16_t from) {
  // The values are the offset in the block, the size in bytes, the record version the setting
  // joined at, the getter and the setter. The variable, its range and its default are template
  // arguments, so every row gets its own plain function and the table needs no extra data.
  return {offset, 1, from, GetSetting<V, Byte>, SetRanged<V, Byte, Low, High, Default>};
}
template <auto* V, int Default = 0>
constexpr SettingRow FlagRow(std::int16_t offset, std::int16_t from) {
  // A flag takes one byte with the range 0 to 1. Default is what an out-of-range byte turns into,
  // so it matters for flags that are normally on.
  return ByteRow<V, 0, 1, Default>(offset, from);
}
template <auto* V, int Low, int High, int Default>
constexpr SettingRow WordRow(std::int16_t offset, std::int16_t from) {
  // The value takes two bytes in the block, and the offset may be odd, as it is for the row at
  // 2255.
  return {offset, 2, from, GetSetting<V, std::int16_t>, SetRanged<V, std::int16_t, Low, High, Default>};
}
template <auto* V, double Low, double High, double Default>
constexpr SettingRow RealRow(std::int16_t offset, std::int16_t from) {
  // Because both bounds are exclusive, a row that must accept its end value sets the bound
  // slightly beyond it. The C-mesh round ratio uses 1.0000000001 so that exactly 1.0 is kept,
  // while 0.0 falls back to 0.5.
  return {offset, 8, from, GetSetting<V, double>, SetRealBetween<V, Low, High, Default>};
}
template <auto* V, double Default>
constexpr SettingRow AnyRealRow(std::int16_t offset, std::int16_t from) {
  // Takes either sign and zero; what remains excluded are values at or beyond kAnyReal in size.
  return RealRow<V, -kAnyReal, kAnyReal, Default>(offset, from);
}
template <auto* V, double Default>
constexpr SettingRow PositiveRow(std::int16_t offset, std::int16_t from) {
  // Zero is the exclusive lower bound, so 0 and negative values turn into Default.
  return RealRow<V, 0.0, kAnyReal, Default>(offset, from);
}

// An instance scale factor of (nearly) zero would place nothing: such a value keeps 1.
template <int Axis>
void SetPlacementScale(const Byte* at) {
  double v;
  // Copied rather than read through a double pointer, because the block gives no alignment: the
  // first scale is at 1476, which is not a multiple of 8.
  std::memcpy(&v, at, sizeof v);
  // The size is tested without its sign, so a mirroring factor of -2 is kept while 0.0000001
  // becomes 1. The finite test sends infinities and NaN to 1 as well.
  gInstancePlacementOptions.scale[Axis] = std::isfinite(v) && std::fabs(v) >= 1e-6 ? v : 1.0;
}

// The deformation limits and Bezier controls travel together: four fractions that must
// keep their order (lower limit below upper, controls above 0, in order, within 1), else
// the defaults.
constexpr std::int16_t kDeformFractionsAt = 524;
void GetDeformFractions(Byte* at) {
  // The order in this array is the order in the block, 32 bytes in all, and SetDeformFractions
  // relies on it for its indexes.
  const double v[4] = {gDeformLowerLimit, gDeformUpperLimit, gDeformLowerBezier, gDeformUpperBezier};
  std::memcpy(at, v, sizeof v);
}
// Accepts or rejects the four values as a group, since a single replaced value could break the
// order with its neighbours. Limits 0.2 and 0.2 are not in order, so even valid controls 0.1 and
// 0.9 go back to 0.33 and 0.66 with them.
void SetDeformFractions(const Byte* at) {
  double v[4];
  std::memcpy(v, at, sizeof v);
  // Comparisons alone would reject NaN but not an infinite limit: minus infinity is below any
  // finite upper limit.
  const bool finite = std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]) && std::isfinite(v[3]);
  // The two limits only have to be in order and may lie outside 0 to 1. The two controls may be
  // equal, and the upper one may be exactly 1.
  if (finite && v[0] < v[1] && v[2] > 0 && v[2] <= v[3] && v[3] <= 1) {
    gDeformLowerLimit = v[0], gDeformUpperLimit = v[1], gDeformLowerBezier = v[2], gDeformUpperBezier = v[3];
  } else {
    gDeformLowerLimit = 0, gDeformUpperLimit = 1, gDeformLowerBezier = 0.33, gDeformUpperBezier = 0.66;
  }
}

// The default 3D text's curve resolution, a float kept as a double: 4 to 32, else 12.
void GetTextResolution(Byte* at) {
  // Widening a float to a double is exact, so a value saved and loaded again gives the same float.
  const double v = gDefaultTextRecord.curveResolution;
  std::memcpy(at, &v, sizeof v);
}
void SetTextResolution(const Byte* at) {
  double v;
  std::memcpy(&v, at, sizeof v);
  // The range is tested on the double before narrowing, so a huge value in the file never reaches
  // the float conversion.
  gDefaultTextRecord.curveResolution = std::isfinite(v) && v >= 4 && v <= 32 ? static_cast<float>(v) : 12.0f;
}

// A revolution step count below 3 is only meant per angle (the choice's row comes first).
void SetRevolutionSteps(const Byte* at) {
  std::int16_t steps;
  std::memcpy(&steps, at, sizeof steps);
  // Reads the global that the row at 2296 sets, which is why that row must stay ahead of this one
  // in the table. With steps per angle on, a count of 2 is kept; with it off, 2 gives the default
  // count.
  const std::int16_t least = gRevolutionOptions.stepsPerAngle ? 1 : 3;
  gRevolutionOptions.steps = steps >= least ? steps : kDefaultRevolutionOptions.steps;
}

// The C-mesh object's choices share one byte: type, round ends, two sided, triangulate
// and adjust direction.
void GetCMeshObjectByte(Byte* at) {
  *at = static_cast<Byte>((gCMeshObjectType & 3) | (gCMeshRoundEnds & 3) << 2 | (gCMeshTwoSided ? 16 : 0) |
                          (gCMeshTriangulate ? 32 : 0) | (gCMeshAdjustDirection ? 64 : 0));
}
// Unpacks what GetCMeshObjectByte packs. For example 89 is 64 + 16 + 8 + 1: type 1, round ends 2,
// two sided on, triangulate off and adjust direction on. The masks bound each field by themselves,
// so no default is needed, and the top bit is ignored.
void SetCMeshObjectByte(const Byte* at) {
  gCMeshObjectType = *at & 3;
  gCMeshRoundEnds = (*at >> 2) & 3;
  gCMeshTwoSided = (*at >> 4) & 1;
  gCMeshTriangulate = (*at >> 5) & 1;
  gCMeshAdjustDirection = (*at >> 6) & 1;
}

// Showing the extended cursor from a block attaches it to the current window; hiding
// it lets it go first, as its menu command does.
void SetExtendedCursorFlags(const Byte* at) {
  // Only the four low bits are kept; bit 0 is the one that says the cursor is shown.
  const Byte flags = *at & 15;
  const bool wasOn = gExtendedCursorFlags & 1;
  // Runs while the old flags are still in place, so the release happens with the cursor still
  // marked as on.
  if (wasOn && !(flags & 1)) ReleaseExtendedCursor();
  gExtendedCursorFlags = flags;
  // Attaches only on the change from off to on, after the new flags are stored. When the cursor
  // was on and stays on, neither call is made. Without window records or a current window there is
  // nothing to attach to, and only the flags change.
  if (!wasOn && (flags & 1) && gWindowRecords && gCurrentWindow >= 0) AttachExtendedCursor(gCurrentWindow);
}

// Short names for the default options. They are constexpr, so single members can serve as template
// arguments in the rows below, which keeps the defaults in one place.
constexpr HelixOptions kHelix = kDefaultHelixOptions;
constexpr SphericalSolidOptions kSphere = kDefaultSphericalSolidOptions;
constexpr SmoothingOptions kSmoothing = kDefaultObjectSmoothing;
constexpr double kCreaseAngle = kDefaultObjectSmoothing.creaseAngle;
constexpr SweepOptions kSweep = kDefaultSweepOptions;
constexpr SpiralStairOptions kStair = kDefaultSpiralStairOptions;
constexpr ScrewBoltOptions kScrew = kDefaultScrewBoltOptions;

// Rounding point counts are even, 2 to 32766, as the rounding dialogs take them.
template <auto* V, int Default>
void SetEvenRoundingPoints(const Byte* at) {
  // A count of 6 is kept, while 0, 7 and -4 all turn into Default. The upper limit is 32766
  // because the largest 16-bit value, 32767, is odd.
  std::int16_t n;
  std::memcpy(&n, at, sizeof n);
  *V = n >= 2 && n <= 32766 && !(n & 1) ? n : static_cast<std::int16_t>(Default);
}

// The settings of the block; an offset no row names is reserved.
const SettingRow kMainOptionRows[] = {
    ByteRow<&gDerivativeSurfaceSource, 0, 4, 0>(4, 1),
    ByteRow<&gRevolutionType, 0, 5, 0>(5, 1),
    FlagRow<&gSplitTypeOption>(6, 1),
    ByteRow<&gSectionType, 0, 2, 0>(7, 1),
    FlagRow<&gTriangulateAllFaces>(8, 1),
    FlagRow<&gTriangulateStrictPlanarity>(9, 1),
    ByteRow<&gTriangulationMethod, 0, 2, 0>(10, 1),
    FlagRow<&gMeshAxes[0], 1>(11, 1),
    FlagRow<&gMeshAxes[1], 1>(12, 1),
    FlagRow<&gMeshAxes[2], 1>(13, 1),
    ByteRow<&gMeshAlignment, 0, 3, 0>(14, 1),
    ByteRow<&gOperandStatusOption, 0, 2, 1>(17, 1),
    FlagRow<&gWindowZoomByCorners>(35, 1),
    FlagRow<&gNewObjectStatusOption, 1>(36, 1),
    ByteRow<&gProjection2DType, 0, 2, 0>(83, 1),
    {84, 1, 1, GetSetting<&gAttachEntireObject, Byte>, SetSetting<&gAttachEntireObject, Byte>},
    FlagRow<&gOpenSourceSurfaceOption>(85, 1),
    FlagRow<&gZoomProportional, 1>(86, 1),
    ByteRow<&gSeparateMode, 0, 3, 0>(89, 1),
    FlagRow<&gMeshXYZLock, 1>(96, 1),
    FlagRow<&gMeshTriangulate>(97, 1),
    FlagRow<&gMeshDirection>(98, 1),
    FlagRow<&gHelixOptions.triangulate>(104, 2),
    FlagRow<&gRevolutionOpenSourceSurface>(105, 2),
    ByteRow<&gSweepOptions.sweepType, 0, 3, 0>(107, 2),
    {136, 2, 1, GetSetting<&gCircleSegments, std::int16_t>, SetSetting<&gCircleSegments, std::int16_t>},
    {142, 2, 1, GetSetting<&gPolygonSegments, std::int16_t>, SetSetting<&gPolygonSegments, std::int16_t>},
    WordRow<&gExtrusionDirection, 0, 1, 0>(144, 1),
    WordRow<&gSweepOptions.alignment, 1, 3, kSweep.alignment>(146, 1),
    WordRow<&gContourIncrementCount, 1, 32767, 10>(152, 1),
    WordRow<&gHelixOptions.steps, 3, 32767, kHelix.steps>(154, 1),
    FlagRow<&gCMeshInterface>(43, 1),
    FlagRow<&gMeshHideControls>(44, 1),
    FlagRow<&gCMeshSnapToControls>(45, 1),
    FlagRow<&gCMeshAdjustToNewParameters>(46, 1),
    FlagRow<&gCMeshPlain>(47, 1),
    ByteRow<&gCMeshLengthMethod, 0, 2, 1>(48, 1),
    ByteRow<&gCMeshDepthMethod, 0, 2, 1>(49, 1),
    ByteRow<&gCurveType[0], 0, 10, 7>(50, 1),
    ByteRow<&gCurveType[1], 0, 10, 7>(51, 1),
    ByteRow<&gCurveType[2], 1, 10, 7>(52, 1),
    FlagRow<&gCurveAdjustToNewParameters[0], 1>(53, 1),
    FlagRow<&gCurveAdjustToNewParameters[1], 1>(54, 1),
    FlagRow<&gCurveAdjustToNewParameters[2], 1>(55, 1),
    FlagRow<&gCurveInterface>(56, 1),
    FlagRow<&gCurveHideControls>(57, 1),
    FlagRow<&gCurveSnapToControls>(58, 1),
    FlagRow<&gCurvePlain>(59, 1),
    FlagRow<&gCMeshPerSegment>(60, 1),
    ByteRow<&gCMeshLengthOfNet, 0, 3, 1>(61, 1),
    FlagRow<&gCMeshDepthOfNet>(62, 1),
    {63, 1, 1, GetCMeshObjectByte, SetCMeshObjectByte},
    WordRow<&gCurveDegree[0], 1, 100, 2>(198, 1),
    WordRow<&gCurveDegree[1], 1, 100, 2>(200, 1),
    WordRow<&gCurveDegree[2], 1, 100, 2>(202, 1),
    WordRow<&gCurvePointCount[0], 5, 10000, 25>(204, 1),
    WordRow<&gCurvePointCount[1], 5, 10000, 25>(206, 1),
    WordRow<&gCurvePointCount[2], 5, 10000, 40>(208, 1),
    WordRow<&gCMeshLengthSegments, 0, 32767, 10>(210, 1),
    WordRow<&gCMeshDepthSegments, 0, 32767, 10>(212, 1),
    WordRow<&gZoomFitOptions, 0, 3, 0>(222, 1),
    AnyRealRow<&gRevolutionOptions.angle, kDefaultRevolutionOptions.angle>(292, 1),
    RealRow<&gCMeshRoundRatio, 0.0, 1.0000000001, 0.5>(324, 6),
    RealRow<&gZoomInFactor, 0.0, 1.0, kDefaultZoomInFactor>(332, 6),
    RealRow<&gZoomOutFactor, 0.0, 1.0, kDefaultZoomOutFactor>(340, 6),
    RealRow<&gFitBorderFraction, -0.5, kAnyReal, kDefaultFitBorderFraction>(348, 6),
    AnyRealRow<&gMeshAltitude, 0.7853981633974483>(436, 6),
    AnyRealRow<&gMeshAzimuth, 0.7853981633974483>(444, 6),
    AnyRealRow<&gSweepOptions.scaleX, kSweep.scaleX>(556, 8),
    AnyRealRow<&gSweepOptions.scaleY, kSweep.scaleY>(564, 8),
    AnyRealRow<&gSweepOptions.rotation, kSweep.rotation>(572, 8),
    AnyRealRow<&gSpiralStairOptions.totalAngle, kStair.totalAngle>(580, 8),
    AnyRealRow<&gSpiralStairOptions.stepAngle, kStair.stepAngle>(588, 8),
    RealRow<&gScrewBoltOptions.shaftFraction, 0.01, 0.9900000001, kScrew.shaftFraction>(596, 8),
    PositiveRow<&gHelixOptions.cycles, kHelix.cycles>(604, 8),
    AnyRealRow<&gHelixOptions.angle, kHelix.angle>(612, 8),
    PositiveRow<&gHelixOptions.pathWidthScale, kHelix.pathWidthScale>(620, 8),
    PositiveRow<&gHelixOptions.pathLengthScale, kHelix.pathLengthScale>(628, 8),
    PositiveRow<&gHelixOptions.sourceScaleX, kHelix.sourceScaleX>(636, 8),
    PositiveRow<&gHelixOptions.sourceScaleY, kHelix.sourceScaleY>(644, 8),
    AnyRealRow<&gHelixOptions.sourceRotation, kHelix.sourceRotation>(652, 8),
    ByteRow<&gLineEditOperation, 0, 9, 0>(1206, 3),
    ByteRow<&gCloseLineOption, 0, 2, 0>(1207, 3),
    ByteRow<&gTrimOption, 0, 3, 0>(1208, 3),
    FlagRow<&gCloseLineSequence>(1270, 4),
    FlagRow<&gBreakLeftOn>(1271, 4),
    FlagRow<&gBreakRightOn>(1272, 4),
    FlagRow<&gJoinVisibleLayers, 1>(2323, 10),
    WordRow<&gFilletEdges, 2, 2000, 4>(238, 1),
    ByteRow<&gTextPlacement, 0, 6, 2>(1236, 3),
    ByteRow<&gTextScaling, 0, 2, 0>(1237, 3),
    FlagRow<&gTextAdjustToLine>(1238, 3),
    FlagRow<&gTextBezierLine>(1239, 3),
    // The default 3D text (a new text's settings): width, string angle, leading and
    // character angle, the curve resolution widened, the incline angle and ten option
    // bytes; its base character, font index and edge counts are kept but never applied.
    PositiveRow<&gDefaultTextRecord.widthPercentage, 100.0>(396, 6),
    AnyRealRow<&gDefaultTextRecord.stringAngle, 0.0>(404, 6),
    PositiveRow<&gDefaultTextRecord.leadingPercentage, 25.0>(412, 6),
    AnyRealRow<&gDefaultTextRecord.characterAngle, 0.0>(420, 6),
    {428, 8, 6, GetTextResolution, SetTextResolution},
    AnyRealRow<&gDefaultTextRecord.inclineAngle, 0.0>(660, 9),
    ByteRow<&gDefaultTextRecord.fontKind, 0, 1, 0>(1260, 4),
    ByteRow<&gDefaultTextRecord.justification, 0, 3, 0>(1261, 4),
    ByteRow<&gDefaultTextRecord.verticalAlignment, 0, 2, 2>(1262, 4),
    ByteRow<&gDefaultTextRecord.heightBase, 0, 4, 1>(1263, 4),
    ByteRow<&gDefaultTextRecord.objectType, 0, 2, 2>(1264, 4),
    FlagRow<&gDefaultTextRecord.standing>(1265, 4),
    ByteRow<&gDefaultTextRecord.depthAlignment, 0, 2, 0>(1266, 4),
    FlagRow<&gDefaultTextRecord.adjustRounding, 1>(1267, 4),
    ByteRow<&gDefaultTextRecord.frontRounding.style, 0, 2, 0>(1268, 4),
    ByteRow<&gDefaultTextRecord.backRounding.style, 0, 2, 0>(1269, 4),
    {248, 2, -1, GetSetting<&gDefaultTextRecord.baseCharacter, std::int16_t>, nullptr},
    {250, 2, -1, GetSetting<&gDefaultTextRecord.fontIndex, std::int16_t>, nullptr},
    {1972, 2, -1, GetSetting<&gDefaultTextRecord.frontRounding.edges, std::int16_t>, nullptr},
    {1974, 2, -1, GetSetting<&gDefaultTextRecord.backRounding.edges, std::int16_t>, nullptr},
    ByteRow<&gParallelOptions.kind, 0, 1, 0>(1209, 3),
    ByteRow<&gParallelOptions.singleSide, 0, 1, 0>(1210, 3),
    ByteRow<&gParallelOptions.doubleSide, 0, 2, 0>(1211, 3),
    {1245, 1, 4, GetSetting<&gShowErrorsImmediately, Byte>, SetSetting<&gShowErrorsImmediately, Byte>},
    FlagRow<&gSweepOptions.openSourceSurface>(1246, 4),
    FlagRow<&gSweepOptions.triangulateNonPlanar>(1247, 4),
    ByteRow<&gReflectionMode, 0, 3, 0>(1249, 4),
    FlagRow<&gReflectionAdjustDirections, 1>(1250, 4),
    FlagRow<&gReflectionRelativeToPlane>(1251, 4),
    FlagRow<&gContourSpacingMode>(1252, 4),
    ByteRow<&gContourStartMode, 0, 2, 0>(1253, 4),
    FlagRow<&gOneObjectPerContour>(1254, 4),
    FlagRow<&gContoursOnPlane>(1255, 4),
    WordRow<&gSpiralStairOptions.segmentsPerStep, 1, 32767, kStair.segmentsPerStep>(2012, 7),
    WordRow<&gSpiralStairOptions.steps, 1, 32767, kStair.steps>(2014, 7),
    WordRow<&gScrewBoltOptions.pointsPerCycle, 3, 32767, kScrew.pointsPerCycle>(2016, 7),
    WordRow<&gScrewBoltOptions.cycles, 1, 32767, kScrew.cycles>(2018, 7),
    {2252, 1, 7, GetSetting<&gEditInstancesSimultaneously, Byte>, SetSetting<&gEditInstancesSimultaneously, Byte>},
    ByteRow<&gInstancePlacementOptions.method, 0, 2, 0>(2253, 7),
    ByteRow<&gInstancePlacementOptions.colorDisplay, 0, 2, 0>(2254, 7),
    WordRow<&gInstancePlacementOptions.layerDisplay, 0, 1, 0>(2255, 7),
    FlagRow<&gInstancePlacementOptions.scaleLock>(2257, 7),
    ByteRow<&gDefinitionObjectsStatus, 0, 3, 0>(2259, 7),
    FlagRow<&gKeepExistingHandle>(2260, 7),
    {1476, 8, 7, GetSetting<&gInstancePlacementOptions.scale[0], double>, SetPlacementScale<0>},
    {1484, 8, 7, GetSetting<&gInstancePlacementOptions.scale[1], double>, SetPlacementScale<1>},
    {1492, 8, 7, GetSetting<&gInstancePlacementOptions.scale[2], double>, SetPlacementScale<2>},
    AnyRealRow<&gInstancePlacementOptions.rotation[0], 0.0>(1500, 7),
    AnyRealRow<&gInstancePlacementOptions.rotation[1], 0.0>(1508, 7),
    AnyRealRow<&gInstancePlacementOptions.rotation[2], 0.0>(1516, 7),
    FlagRow<&gSweepOptions.showPreview, 1>(2269, 8),
    FlagRow<&gSweepOptions.keepPerpendicular>(2270, 8),
    FlagRow<&gSweepOptions.scaleSource>(2271, 8),
    FlagRow<&gSweepOptions.rotateSource>(2272, 8),
    FlagRow<&gSweepOptions.rotationMode>(2273, 8),
    FlagRow<&gSweepOptions.preserveHeight>(2274, 8),
    FlagRow<&gSweepOptions.scaleLock, 1>(2275, 8),
    ByteRow<&gDeformMode, 0, 2, 0>(2277, 8),
    ByteRow<&gDeformKind, 0, 6, 0>(2278, 8),
    FlagRow<&gDeformThroughCenter>(2279, 8),
    FlagRow<&gBezierBendParallel>(2280, 8),
    ByteRow<&gDeformBasePlane, 0, 3, 0>(2281, 8),
    FlagRow<&gDeformAllAtOnce, 1>(2282, 8),
    FlagRow<&gDeformMeshObject>(2283, 8),
    FlagRow<&gDeformTriangulate>(2284, 8),
    FlagRow<&gDisturbWave>(2285, 8),
    FlagRow<&gDisturbAlongNormals>(2286, 8),
    FlagRow<&gDisturbAxes[0], 1>(2287, 8),
    FlagRow<&gDisturbAxes[1], 1>(2288, 8),
    FlagRow<&gDisturbAxes[2], 1>(2289, 8),
    FlagRow<&gDisturbLock, 1>(2290, 8),
    FlagRow<&gWaveCircular>(2291, 8),
    FlagRow<&gWaveCosine>(2292, 8),
    FlagRow<&gWaveInverse>(2293, 8),
    FlagRow<&gWaveThroughCentroid>(2294, 8),
    {kDeformFractionsAt, 32, 8, GetDeformFractions, SetDeformFractions},
    FlagRow<&gRevolutionOptions.joinCoplanarFaces>(2295, 8),
    FlagRow<&gRevolutionOptions.stepsPerAngle>(2296, 8),
    {220, 2, 1, GetSetting<&gRevolutionOptions.steps, std::int16_t>, SetRevolutionSteps},
    FlagRow<&gSpiralStairOptions.heightControl>(2297, 8),
    ByteRow<&gSpiralStairOptions.lengthControl, 0, 2, 0>(2298, 8),
    FlagRow<&gScrewBoltOptions.threadMode>(2299, 8),
    FlagRow<&gScrewBoltOptions.hasTip, 1>(2300, 8),
    FlagRow<&gScrewBoltOptions.hasNeck, 1>(2301, 8),
    FlagRow<&gScrewBoltOptions.hasHead, 1>(2302, 8),
    ByteRow<&gScrewBoltOptions.headShape, 0, 4, 0>(2303, 8),
    ByteRow<&gScrewBoltOptions.headSlot, 0, 2, 0>(2304, 8),
    ByteRow<&gHelixOptions.method, 0, 2, 0>(2308, 8),
    ByteRow<&gHelixOptions.angleMode, 0, 2, 0>(2309, 8),
    FlagRow<&gHelixOptions.aroundFirstPoint>(2310, 8),
    FlagRow<&gHelixOptions.scalePath>(2311, 8),
    FlagRow<&gHelixOptions.scaleSource>(2312, 8),
    FlagRow<&gHelixOptions.rotateSource>(2313, 8),
    FlagRow<&gHelixScaleLock, 1>(2314, 8),
    FlagRow<&gUnfoldReposition, 1>(2324, 11),
    FlagRow<&gUnfoldTriangulate>(2325, 11),
    FlagRow<&gUnfoldConnectors>(2326, 11),
    FlagRow<&gUnfoldSplitConnectors, 1>(2327, 11),
    FlagRow<&gUnfoldSkipOverlapping, 1>(2328, 11),
    {kObjectPrefixAt, kObjectPrefixSize, 13, GetObjectPrefix, SetObjectPrefix},
    {kGroupPrefixAt, kGroupPrefixSize, 13, GetGroupPrefix, SetGroupPrefix},
    {kDisplayOptionAt, 1, 13, GetSetting<&gBlockDisplayOption, Byte>, SetDisplayOption},
    ByteRow<&gQueryMode, 0, 6, 0>(2386, 13),
    // Version 14: the spherical solid's choices in the sphere places the block names, and
    // the pick, delete, extended cursor, query and attribute options after the last row
    // (bytes from 2387, words from 2142, 32-bit words from 3038, the crease angle at 1964).
    ByteRow<&gSphericalOptions.type, 0, 7, kSphere.type>(2305, 14),
    FlagRow<&gSphericalOptions.geodesicMode>(2306, 14),
    ByteRow<&gSphericalPlaceMode, 0, 2, 0>(2307, 14),
    WordRow<&gSphericalOptions.lengthResolution, 4, 32767, kSphere.lengthResolution>(2004, 14),
    WordRow<&gSphericalOptions.depthResolution, 3, 32767, kSphere.depthResolution>(2006, 14),
    WordRow<&gSphericalOptions.levels, 1, 4, kSphere.levels>(2008, 14),
    FlagRow<&gPickFaceMethod>(2387, 14),
    FlagRow<&gBeepWhenDeselecting, 1>(2388, 14),
    FlagRow<&gAreaPickLasso>(2389, 14),
    FlagRow<&gDeleteModes[0]>(2390, 14),
    FlagRow<&gDeleteModes[1]>(2391, 14),
    FlagRow<&gDeleteModes[2]>(2392, 14),
    {2393, 1, 14, GetSetting<&gExtendedCursorFlags, Byte>, SetExtendedCursorFlags},
    FlagRow<&gStrictPlanarity>(2394, 14),
    FlagRow<&gShadowOption>(2395, 14),
    FlagRow<&gColorToolOption>(2396, 14),
    FlagRow<&gTransparencyOption>(2397, 14),
    FlagRow<&gGhostingOption>(2398, 14),
    ByteRow<&gPasteColorChoice, 0, 2, 2>(2399, 14),
    WordRow<&gExtendedCursorSize, 10, 32767, 40>(2142, 14),
    WordRow<&gSmoothingOption.minimumSides, 3, 32767, kSmoothing.minimumSides>(2144, 14),
    WordRow<&gSmoothingOption.maximumSides, 3, 32767, kSmoothing.maximumSides>(2146, 14),
    {3038, 4, 14, GetSetting<&gSetAttributesMask, std::int32_t>, SetSetting<&gSetAttributesMask, std::int32_t>},
    {3042, 4, 14, GetSetting<&gGetAttributesMask, std::int32_t>, SetSetting<&gGetAttributesMask, std::int32_t>},
    {3046, 4, 14, GetSetting<&gSmoothingOption.flags, std::int32_t>, SetSetting<&gSmoothingOption.flags, std::int32_t>},
    RealRow<&gSmoothingOption.creaseAngle, 0.0, 3.1415926535897936, kCreaseAngle>(1964, 14),
    // Version 15, rounding: type and method at 79-80, the point count at 218, use distance,
    // bevel, adjust and high density at 1256-1259, triangulate at 2268 and the Round Stitch
    // point count at 246. The radius and stitch distance travel in the unit blocks.
    ByteRow<&gRoundingTypeOption, 0, 2, 1>(79, 15),
    ByteRow<&gRoundingMethodOption, 0, 2, 1>(80, 15),
    {218, 2, 15, GetSetting<&gRoundingPointsOption, std::int16_t>, SetEvenRoundingPoints<&gRoundingPointsOption, 4>},
    {246, 2, 15, GetSetting<&gStitchPointsOption, std::int16_t>, SetEvenRoundingPoints<&gStitchPointsOption, 8>},
    FlagRow<&gRoundingUseDistanceOption>(1256, 15),
    FlagRow<&gRoundingBevelOption>(1257, 15),
    FlagRow<&gRoundingAdjustOption>(1258, 15),
    FlagRow<&gRoundingHighDensityOption>(1259, 15),
    FlagRow<&gRoundingTriangulateOption>(2268, 15),
    // Version 15, the symbols palette: its view, the detail level shown and placed, and
    // the library compaction choices, at the end of the byte region (2680-2682).
    ByteRow<&gSymbolsPaletteView, 0, 2, 1>(2680, 15),
    ByteRow<&gSymbolsDetailLevel, 0, 2, 0>(2681, 15),
    ByteRow<&gCompactOptions, 0, 3, 0>(2682, 15),
    // Version 16: the heights menu's mode, the tool-dispatch and preferences words in the
    // places the block names for them (226-230); the preferences, the Prompts palette's
    // format, the input, enclosure, attach, placement, terrain, mesh movement, object
    // direction and trim/split/stitch options after the last rows (words from 2148, bytes
    // from 2400, the warnings word at 3050).
    WordRow<&gHeightInputMode, 0, 1, 0>(226, 16),
    WordRow<&gContinuousWindowTools, 0, 1, 1>(228, 16),
    WordRow<&gPreferenceFlags, 0, kLoadFontsAtLaunch | kSavePromptsToText, 0>(230, 16),
    {2148, 2, 16, GetSetting<&gStitchRoundPoints, std::int16_t>, SetEvenRoundingPoints<&gStitchRoundPoints, 8>},
    WordRow<&gCircleInputMethod, 0, 2, 0>(2150, 16),
    WordRow<&gConstructThrough, 0, 1, 0>(2152, 16),
    WordRow<&gMultiCopyCount, 1, 32767, 6>(2154, 16),
    WordRow<&gMultiCopyDivide, 0, 1, 0>(2156, 16),
    WordRow<&gBigAngleRotation, 0, 1, 0>(2158, 16),
    WordRow<&gAttachSegmentAdjust, 1, 4, 2>(2160, 16),
    WordRow<&gAttachFaceAdjust, 0, 4, 2>(2162, 16),
    WordRow<&gPlaceCount, 1, 32767, 10>(2164, 16),
    WordRow<&gPlaceMacroIndex, -1, 32767, -1>(2166, 16),
    WordRow<&gMeshMoveSides, 3, 32767, 8>(2168, 16),
    WordRow<&gMoveMeshKind, 0, 2, 0>(2170, 16),
    WordRow<&gKeepBackup, 0, 1, 1>(2172, 16),
    WordRow<&gCompressProjectFiles, 0, 1, 0>(2174, 16),
    ByteRow<&gPromptCoordinateFormat, 0, 7, 0>(2400, 16),
    FlagRow<&gPromptTrackingDefault, 1>(2401, 16),
    ByteRow<&gBusyCursorStyle, 0, 1, 1>(2402, 16),
    FlagRow<&gAllowIntersectingLines>(2403, 16),
    FlagRow<&gSmoothLineEnds, 1>(2404, 16),
    ByteRow<&gEnclosureJustification, 0, 2, 1>(2405, 16),
    ByteRow<&gEnclosureEnds, 1, 4, 1>(2406, 16),
    ByteRow<&gPlaceAlignment, 0, 3, 1>(2407, 16),
    FlagRow<&gPlaceSnapToPoints>(2408, 16),
    FlagRow<&gPlaceTransformFirstCopy>(2409, 16),
    FlagRow<&gPlaceGenerateCMesh>(2410, 16),
    ByteRow<&gPlaceMultiMode, 0, 1, 0>(2411, 16),
    ByteRow<&gPlaceBetweenMethod, 0, 1, 0>(2412, 16),
    ByteRow<&gPlaceEndToEndMethod, 0, 3, 0>(2413, 16),
    FlagRow<&gPlaceApplyMacro>(2414, 16),
    ByteRow<&gTerrainModelType, 0, 2, 2>(2415, 16),
    ByteRow<&gTerrainInterpolation, 0, 3, 2>(2416, 16),
    FlagRow<&gTerrainTriangulateFlat>(2417, 16),
    ByteRow<&gTerrainContourHeights, 0, 1, 0>(2418, 16),
    FlagRow<&gTerrainSmoothContours>(2419, 16),
    FlagRow<&gTerrainPrecheck>(2420, 16),
    FlagRow<&gMeshMovePush>(2421, 16),
    ByteRow<&gMeshMoveRelativeTo, 0, 1, 0>(2422, 16),
    ByteRow<&gMeshMovePoints, 0, 2, 0>(2423, 16),
    ByteRow<&gMeshMoveRandom, 0, 3, 2>(2424, 16),
    ByteRow<&gMeshMoveInterface, 0, 1, 0>(2425, 16),
    FlagRow<&gMeshMoveAllFaces>(2426, 16),
    ByteRow<&gObjectDirectionsMode, 0, 3, 1>(2427, 16),
    ByteRow<&gTrimSplitStitchMode, 0, 10, 0>(2428, 16),
    FlagRow<&gStitchRoundOption>(2429, 16),
    FlagRow<&gDuplicationOffsetLock>(2430, 16),
    FlagRow<&gMoveMeshSpare>(2431, 16),
    {3050, 4, 16, GetSetting<&gWarningOptions, std::uint32_t>, SetSetting<&gWarningOptions, std::uint32_t>},
    WordRow<&gConvertAllValues, 0, 1, 0>(2176, 16),
    RealRow<&gEnglishConversionAccuracy, 0.00001, kAnyReal, 1.0>(1572, 16),
    RealRow<&gMetricConversionAccuracy, 0.00001, kAnyReal, 1.0>(1580, 16),
};

// Where records below version 6 kept the unit-dependent values, and where they live now.
constexpr int kToThisBlock = 0, kToUnitBlock = 1, kToAccuracy = 2;
// One run of adjacent doubles that has moved. The entry {1700, 4, 4, kToThisBlock, 396} says that
// records from version 4 on hold four doubles at 1700, and that these 32 bytes belong at 396 of
// this block now.
struct OldPlace {
  std::int16_t from_at;  // offset in the old record
  std::int16_t count;    // doubles
  std::int16_t from;     // first record version that kept them there
  // One of the three constants above. With kToAccuracy the value goes to neither block, and the
  // offset that follows is not used.
  std::int16_t target;
  std::int16_t to;       // offset in this block or in the unit settings block
};
// Valid in the untranslated record only. In today's layout 404 and 412 hold the default text's
// string angle and leading, so these two must be read from the original block.
constexpr int kOldEnglishAccuracyAt = 404;
constexpr int kOldMetricAccuracyAt = 412;
// The place of the revolution angle in today's layout, the same offset as its row in the table.
constexpr int kGenerateAngleAt = 292;
constexpr double kDegreesToRadians = 0.017453292519943295;
// Old and new offsets overlap: 292 once held a value that now lives in the unit block, and the
// value from 300 takes its place. The copies therefore have to read from one buffer and write to
// another.
constexpr OldPlace kOldPlaces[] = {
    {292, 1, 1, kToUnitBlock, 132},    {300, 1, 1, kToThisBlock, 292},   {308, 12, 1, kToUnitBlock, 140},
    {404, 1, 1, kToAccuracy, 0},       {412, 1, 1, kToAccuracy, 0},      {516, 3, 1, kToUnitBlock, 284},
    {540, 1, 1, kToThisBlock, 324},    {548, 5, 1, kToUnitBlock, 308},   {588, 3, 1, kToThisBlock, 332},
    {716, 3, 1, kToUnitBlock, 1180},   {636, 6, 3, kToUnitBlock, 356},   {1572, 4, 3, kToUnitBlock, 404},
    {1628, 1, 3, kToThisBlock, 388},   {1636, 5, 4, kToUnitBlock, 444},  {1676, 2, 4, kToUnitBlock, 484},
    {1692, 1, 4, kToThisBlock, 660},   {1700, 4, 4, kToThisBlock, 396},  {1732, 1, 4, kToThisBlock, 428},
    {1740, 6, 4, kToUnitBlock, 508},   {1788, 2, 5, kToThisBlock, 436},
};

// Reads a value through memcpy because offsets in the block are not aligned for their types. The
// caller must keep offset plus the size of T within the block.
template <class T>
T At(const Byte* block, int offset) {
  T v;
  std::memcpy(&v, block + offset, sizeof v);
  return v;
}
// The counterpart of At. T decides how many bytes are written, so callers name it explicitly where
// the argument's own type could be wider than the field.
template <class T>
void Put(Byte* block, int offset, T v) {
  std::memcpy(block + offset, &v, sizeof v);
}

// Gives the window's port rectangle in screen coordinates. It leaves that window's port current,
// so whoever starts a run of these calls has to save and restore the port.
Rect GlobalPortRect(WindowPtr window) {
  Rect port{};
  GetPortRect(&port, window);
  // LocalToGlobal converts through the current port, so the window's port has to be set before the
  // two corners are converted.
  SetPort(window);
  Point a{port.left, port.top}, b{port.right, port.bottom};
  LocalToGlobal(&a);
  LocalToGlobal(&b);
  return Rect{a.h, a.v, b.h, b.v};
}

PaletteRectWords Words(const Rect& r) { return PaletteRectWords{r.left, r.top, r.right, r.bottom}; }

// Writes the fixed palettes by index, each at its own offsets, and then the torn-off tool palettes
// as a list without gaps. Positions are measured from the live windows, except that parked ones
// use their remembered place.
void GatherPaletteLayout(Byte* block) {
  for (std::int16_t i = 0; i < kFixedPaletteCount; ++i) {
    Byte* rect = block + PaletteRectOffset(i);
    // Written before the window test, so a palette without a window leaves an empty rectangle
    // rather than an old one.
    std::memset(rect, 0, 8);
    FloatingPalette* f = FloatingPaletteAt(i);
    if (!f || !f->window) continue;
    Rect r = GlobalPortRect(f->window);
    // Both coordinates must be past the limit here, as parking moves a window in both directions.
    if (r.left < kParkedLimit && r.top < kParkedLimit) {
      // A parked palette is kept where it will come back to.
      const std::int32_t w = r.right - r.left, h = r.bottom - r.top;
      // Only the top-left was remembered, so the far corner is rebuilt from the present size: a
      // saved left of 100 and a width of 120 give 100 to 220.
      r = Rect{f->savedH, f->savedV, f->savedH + w, f->savedV + h};
    }
    const PaletteRectWords words = Words(r);
    PackPaletteRect(&words, rect);
    std::int16_t* shown = PaletteShownFlag(i);
    // Any nonzero flag is stored as 1, and a palette that has no flag is stored as 0.
    block[PaletteShownOffset(i)] = shown ? static_cast<Byte>(*shown != 0) : 0;
    block[kPaletteStateAt + i] = f->collapsed;
    Put<std::int16_t>(block, kPaletteHeightAt + 2 * i, f->expandedHeight);
    block[kPaletteVisibilityAt + i] = gPaletteVisibility ? gPaletteVisibility[i] : 0;
  }
  // Counts as an index, not as a number of entries: -1 means none and 1 means two palettes. The
  // stored word has the same meaning, and the reading loop depends on it.
  std::int16_t count = -1;
  // The limit is tested before another entry is added, so the last index written is at most
  // kMaxListedToolPalettes - 1 and further palettes are left out.
  for (std::int16_t i = kFirstTornOffPalette; i <= kLastToolPaletteWindow && count < kMaxListedToolPalettes - 1; ++i) {
    FloatingPalette* f = FloatingPaletteAt(i);
    // A slot with content index -1 shows no tool palette and does not use up a place in the list.
    if (!f || !f->window || f->contentIndex == -1) continue;
    Rect r = GlobalPortRect(f->window);
    // Shifts the left, top and right edges by one but leaves the bottom. A window at 100, 50, 140,
    // 200 is stored as 99, 49, 139, 200, and with orientation 1 the right edge goes back to 140.
    r = Rect{r.left - 1, r.top - 1, r.right - 1, r.bottom};
    if (f->orientation == 1) ++r.right;
    ++count;
    const PaletteRectWords words = Words(r);
    PackPaletteRect(&words, block + kToolPaletteRectsAt + 8 * count);
    // The index goes to the same list position as the rectangle; the two arrays are matched by
    // position alone when they are read.
    Put<std::int16_t>(block, kToolPaletteIndexesAt + 2 * count, f->contentIndex);
  }
  Put<std::int16_t>(block, kToolPaletteCountAt, count);
}

// While this holds, palettes that are being placed are parked straight away, with their new
// position remembered.
bool NoDocumentWindow() { return gCurrentWindowKind < 0; }

// Keeps the top-left for later and moves the window off the screen.
void ParkPalette(FloatingPalette* f) {
  const Rect r = GlobalPortRect(f->window);
  // Without this return, parking a second time would overwrite the remembered position with the
  // off-screen one, and the palette could not come back to its place.
  if (r.left < kParkedLimit || r.top < kParkedLimit) return;
  f->savedH = r.left;
  f->savedV = r.top;
  // The position is saved above, before the move, because it is read from the window itself.
  MoveWindow(f->window, static_cast<std::int16_t>(kParked), static_cast<std::int16_t>(kParked), 0);
}

// A window that lies off the main screen comes back onto it.
void KeepOnScreen(FloatingPalette* f) {
  Rect screen{};
  GetMainScreenRect(&screen);
  // With an empty screen rectangle there is nothing sensible to fit the window to, so it stays
  // where it is.
  if (screen.right <= screen.left || screen.bottom <= screen.top) return;
  const Rect r = GlobalPortRect(f->window);
  // Any overlap counts as being on the screen; a window that is partly visible is not moved.
  if (r.left < screen.right && r.right > screen.left && r.top < screen.bottom && r.bottom > screen.top) return;
  std::int32_t h = r.left, v = r.top;
  if (h < screen.left) h = screen.left;
  // Past the right edge the window is moved back by its whole width. On a screen from 0 to 1920, a
  // window from 2000 to 2200 gets its left edge at 1720. Past the left edge it simply starts at
  // the screen's left.
  if (h > screen.right) h = screen.right - (r.right - r.left);
  if (v < screen.top) v = screen.top;
  if (v > screen.bottom) v = screen.bottom - (r.bottom - r.top);
  MoveWindow(f->window, static_cast<std::int16_t>(h), static_cast<std::int16_t>(v), 0);
}

// Restores one fixed palette from the block. The checks come in steps: a bad rectangle leaves
// everything alone, a missing palette record still gets its shown flag, and a palette without a
// window still gets its collapsed state and height.
void ApplyFixedPalette(const Byte* block, std::int16_t i, std::int32_t version) {
  PaletteRectWords r{};
  UnpackPaletteRect(block + PaletteRectOffset(i), &r);
  const std::int32_t width = r.right - r.left, height = r.bottom - r.top;
  // Refuses rectangles outside 10 to 2000 in either direction, which also covers the empty one
  // that GatherPaletteLayout leaves for a palette without a window. Nothing of the palette is
  // changed then, not even its shown flag.
  if (width < 10 || height < 10 || width > 2000 || height > 2000) return;
  // For these three palettes the layout counts only from version 10 on; older records leave them
  // as they are.
  if (version < 10 && (i == kObjectsPalette || i == kLightsPalette || i == kStylesPalette)) return;
  FloatingPalette* f = FloatingPaletteAt(i);
  std::int16_t* shown = PaletteShownFlag(i);
  if (shown) *shown = block[PaletteShownOffset(i)];
  if (!f) return;
  // Collapsed state, expanded height and visibility are taken from version 8 on. For older records
  // the palette keeps the values it has.
  if (version > 7) {
    f->collapsed = block[kPaletteStateAt + i];
    f->expandedHeight = At<std::int16_t>(block, kPaletteHeightAt + 2 * i);
    if (gPaletteVisibility) gPaletteVisibility[i] = block[kPaletteVisibilityAt + i];
  }
  if (!f->window) return;
  SetPort(f->window);
  MoveWindow(f->window, static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top), 0);
  // A collapsed palette counts as visible even when its shown flag is off, so that its title strip
  // can still be seen.
  bool visible = (shown && *shown) || f->collapsed;
  // The Colors palette keeps its present size and content layout while there is a current window;
  // only its position is taken over.
  if (!(i == kColorsPalette && gCurrentWindow != -1)) {
    SizeWindow(f->window, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), 0);
    Rect port{};
    // Read again after SizeWindow, since the scroll bar, the redraw and the content layout must
    // follow the new size.
    GetPortRect(&port, f->window);
    if (f->scrollBar) {
      // For a port from 0, 0 to 120, 200 the bar starts at 105, 11, is 16 wide and 186 high, and
      // so ends at 197, three short of the port's bottom.
      MoveControl(f->scrollBar, static_cast<std::int16_t>(port.right - 15), static_cast<std::int16_t>(port.top + 11));
      SizeControl(f->scrollBar, 16, static_cast<std::int16_t>(port.bottom - 14));
    }
    InvalRect(&port);
    // A palette at least as high as it is wide gets orientation 1. This is settled before the
    // content is laid out again.
    f->orientation = height >= width ? 1 : 0;
    // The Coordinates palette changes over at a third of its width instead: at 150 by 60, three
    // times 60 is 180, which is not below 150, so it gets orientation 1.
    if (i == kCoordinatesPalette) f->orientation = 3 * height >= width ? 1 : 0;
    RelayoutPaletteContent(i);
    // Stricter than the first value: a palette without a shown flag stays hidden here even when
    // collapsed. The Tools palette is the exception and is shown in any case.
    visible = shown && (*shown || f->collapsed);
    if (i == kToolsPalette) visible = true;
  }
  // While palettes are hidden as a whole, the saved state is still stored in the flags, but the
  // window itself stays hidden. Tools is not affected.
  if (gPalettesHidden && i != kToolsPalette) visible = false;
  f->shown = visible ? 1 : 0;
  if (visible)
    ShowWindow(f->window);
  else
    HideWindow(f->window);
  // Must come before parking. KeepOnScreen would bring a parked window straight back, and this way
  // the position that ParkPalette remembers is already one on the screen.
  KeepOnScreen(f);
  if (NoDocumentWindow()) ParkPalette(f);
}

// Rebuilds the torn-off tool palettes from the list in the block. Those that already exist are
// passed to ShowHidePalette first, before the listed ones are created.
void ApplyToolPaletteWindows(const Byte* block) {
  for (std::int16_t i = kFirstTornOffPalette; i <= kLastToolPaletteWindow; ++i) {
    FloatingPalette* f = FloatingPaletteAt(i);
    if (f && f->window && f->contentIndex >= 0) ShowHidePalette(i, 0, 0);
  }
  std::int16_t count = At<std::int16_t>(block, kToolPaletteCountAt);
  // Caps a count from a damaged file at the last index the arrays have room for. A negative count
  // needs no cap, since the loop below then does not run.
  if (count > kMaxListedToolPalettes - 1) count = kMaxListedToolPalettes - 1;
  // The end is inclusive because the stored word is the index of the last entry; a stored 0 means
  // one palette.
  for (std::int16_t n = 0; n <= count; ++n) {
    const std::int16_t tool = At<std::int16_t>(block, kToolPaletteIndexesAt + 2 * n);
    // An entry whose tool index matches no palette is skipped without ending the list.
    if (!PaletteAt(tool)) continue;
    PaletteRectWords words{};
    UnpackPaletteRect(block + kToolPaletteRectsAt + 8 * n, &words);
    const Rect r{words.left, words.top, words.right, words.bottom};
    const std::int16_t slot = CreateTornOffPalette(&r, tool, gWindowRecords ? 1 : 0);
    FloatingPalette* f = FloatingPaletteAt(slot);
    if (!f || !f->window) continue;
    // The tool palette is linked to its slot only once the window is known to exist, so a failed
    // creation leaves the old link alone.
    PaletteAt(tool)->floatingPalette = slot;
    Rect port{};
    GetPortRect(&port, f->window);
    // The list has no collapsed flag, so the state is read from the height: a window exactly as
    // high as the title strip was saved collapsed.
    if (port.bottom - port.top == kTitleStripHeight) {
      f->collapsed = 1;
      // The full height is not part of the list either, so a collapsed palette gets this fixed
      // height to expand to.
      f->expandedHeight = 42;
    } else {
      f->collapsed = 0;
    }
    if (NoDocumentWindow()) ParkPalette(f);
  }
}

}  // namespace

// The first ten rectangles and the later ones lie in two separate regions of eight bytes per
// palette: palette 9 is at 894 and palette 10 at 2102.
int PaletteRectOffset(std::int16_t palette) { return palette < 10 ? 822 + 8 * palette : 2022 + 8 * palette; }
// One byte per palette, split in the same way: palette 9 is at 821 and palette 10 at 2092.
int PaletteShownOffset(std::int16_t palette) { return palette < 10 ? 812 + palette : 2082 + palette; }

// Fills a block of kMainOptionBlockSize bytes that the caller provides, always in the current
// version's layout.
void GatherMainOptionBlock(std::uint8_t* block) {
  Put<std::int32_t>(block, 0, kMainOptionVersion);
  GatherSettingRows(kMainOptionRows, static_cast<int>(std::size(kMainOptionRows)), block);
  // Measuring the palettes makes each window's port current in turn, so the caller's port is put
  // back afterwards.
  GrafPtr saved = CurrentPort();
  GatherPaletteLayout(block);
  SetPort(saved);
}

// Puts a block of any version into effect. The values are set before the windows are touched, and
// the palette code reads its bytes from the block as it was passed in. The unit system matters
// only for the conversion of records below version 5.
void ApplyMainOptionBlock(const std::uint8_t* block, std::int16_t unitSystem) {
  const std::int32_t version = At<std::int32_t>(block, 0);
  // The record brought to today's layout first, so that one table of rows serves every version.
  std::vector<Byte> main(block, block + kMainOptionBlockSize);
  // Stays unused for records from version 6 on, whose unit-dependent values are not in this block.
  std::vector<Byte> unit(kUnitSettingsBlockSize);
  const bool oldPlaces = version < 6;
  if (oldPlaces) {
    // Starts from the settings now in force, because the old record fills only part of the unit
    // block and the whole of it is applied later. Values the record does not have thus stay as
    // they are.
    GatherUnitSettingsBlock(unit.data());
    // Has to run before the conversion from degrees below, which looks for the angle at 292;
    // records this old keep it at 300.
    TranslateOldMainOptionBlock(block, main.data(), unit.data());
  }
  // Records below version 8 keep the angle at 292 (or at its old place) in degrees.
  if (version < 8) Put<double>(main.data(), kGenerateAngleAt, At<double>(main.data(), kGenerateAngleAt) * kDegreesToRadians);
  const int rowCount = static_cast<int>(std::size(kMainOptionRows));
  // Reads the rearranged copy, not the original block, and passes the record's own version so that
  // each row's first version can be compared with it.
  ApplySettingRows(kMainOptionRows, rowCount, main.data(), version);
  if (oldPlaces) {
    // The settings that moved out of the block's old places, whatever version they joined at their new ones.
    for (const OldPlace& o : kOldPlaces) {
      // A version below 1 is treated as 1, as in TranslateOldMainOptionBlock; the two tests must
      // agree on which entries were copied. For a version 4 record the entry that leads to 396
      // qualifies and sets the rows at 396, 404, 412 and 420, although those rows joined at
      // version 6.
      if (o.from > (version < 1 ? 1 : version) || o.target != kToThisBlock) continue;
      for (const SettingRow& row : kMainOptionRows)
        if (row.set && row.offset >= o.to && row.offset < o.to + 8 * o.count) row.set(main.data() + row.offset);
    }
    // Applied only after the copy from the old places is complete, as it takes the unit block as a
    // whole.
    ApplyUnitSettingsBlock(unit.data());
    // Both accuracies come from the original block: TranslateOldMainOptionBlock passes over them,
    // and their offsets now belong to text settings.
    gEnglishConversionAccuracy = At<double>(block, kOldEnglishAccuracyAt);
    gMetricConversionAccuracy = At<double>(block, kOldMetricAccuracyAt);
  }
  GrafPtr saved = CurrentPort();
  for (std::int16_t i = 0; i < kFixedPaletteCount; ++i) {
    // Palettes from 10 on have their places beyond the first ten, and these are read only from
    // version 7 on.
    if (i >= 10 && version <= 6) break;
    ApplyFixedPalette(block, i, version);
  }
  // Records of inches in a metric file: the values were never converted.
  if (version < 5 && unitSystem == kMetricUnits) ConvertUnitSettings(kMetricUnits);
  // Showing palettes needs the window records; when there are none yet, only the flags and
  // positions set above remain.
  if (gWindowRecords) {
    RememberStripPalettesShown();
    ShowPalettes();
  }
  // The menus may not exist yet when a block is applied, so each one is looked up before it is
  // updated.
  if (GetMenuHandle(kPalettesMenu)) UpdatePalettesMenuChecks();
  ApplyToolPaletteWindows(block);
  SetPort(saved);
  // Comes after both kinds of palettes have been placed, so the region is computed from their
  // final positions.
  UpdatePaletteClipRegion();
  if (GetMenuHandle(kHeightsMenu)) RebuildHeightsMenu();
}

// Copies the moved values of an old record into buffers with today's layout. Both targets must be
// different memory from block, because a new offset can be the old offset of another value.
// Whatever the table does not name keeps its content in main and unit.
void TranslateOldMainOptionBlock(const std::uint8_t* block, std::uint8_t* main, std::uint8_t* unit) {
  std::int32_t version = At<std::int32_t>(block, 0);
  if (version < 1) version = 1;
  for (const OldPlace& o : kOldPlaces) {
    // Entries that joined after the record's version would read bytes with another meaning, so
    // they are passed over.
    if (o.from > version || o.target == kToAccuracy) continue;
    Byte* to = (o.target == kToThisBlock ? main : unit) + o.to;
    std::memcpy(to, block + o.from_at, static_cast<std::size_t>(8 * o.count));
  }
}

namespace {

// The block's typed regions: kind 0 bytes, 2 i16, 4 i32, 8 doubles, 16 the records at 2814.
struct MainRegion {
  // Describes one run of equal fields. In memory, kinds 2, 4, 8 and 16 are also the size of a
  // field in bytes, while kind 0 stands for single bytes.
  std::int16_t offset, kind, count;
};
// The regions cover the block without a gap, each starting where the one before ends: 4 + 128
// gives 132, and 132 + 2 * 60 gives 252. The order is also the order in the file, so an entry
// cannot be moved or resized alone.
constexpr MainRegion kMainRegions[] = {
    {0, 4, 1},      {4, 0, 128},    {132, 2, 60},   {252, 4, 10},   {292, 8, 50},   {692, 8, 15},
    {812, 0, 10},   {822, 2, 40},   {902, 2, 120},  {1142, 2, 30},  {1202, 2, 1},   {1204, 0, 128},
    {1332, 8, 30},  {1572, 8, 50},  {1972, 2, 60},  {2092, 0, 10},  {2102, 2, 40},  {2182, 0, 512},
    {2694, 0, 30},  {2724, 0, 30},  {2754, 2, 30},  {2814, 16, 10}, {2974, 0, 60},  {3034, 4, 50},
};
// The eleven regions before this index end at offset 1204 and must be present in every block;
// those from here on may be absent from the end.
constexpr int kFirstOptionalRegion = 11;

// The bytes a region takes in a file of the real format.
std::int32_t RegionFileSize(const MainRegion& g, std::int32_t realSize) {
  // Only reals change size between file and memory. A record of kind 16 holds eight bytes and one
  // real, so it takes 16 bytes with 8-byte reals and more or less with another real size.
  const std::int32_t each = g.kind == 8 ? realSize : g.kind == 16 ? 8 + realSize : g.kind == 0 ? 1 : g.kind;
  return each * g.count;
}

}  // namespace

// Gives the shortest length a block may have in the file. With 8-byte reals that is 1204, the same
// as in memory; another real size changes it by 65 times the difference, for the 50 and 15 reals
// in this part.
std::int32_t OldMainOptionFileLength(std::int32_t realFormat) {
  const std::int32_t realSize = realFormat == kRealFormatDouble ? 8 : kExtendedRealSize;
  std::int32_t n = 0;
  for (int k = 0; k < kFirstOptionalRegion; ++k) n += RegionFileSize(kMainRegions[k], realSize);
  return n;
}

// Reads one block of the given length from the stream into memory layout and answers 0 or an error
// code. Fields the file does not hold are not written, so the caller's buffer must already contain
// what they should be. After an error the block may be partly filled.
std::int16_t ReadMainOptionBlock(std::FILE* stream, std::int32_t length, std::int32_t realFormat,
                                 std::uint8_t* block) {
  if (length < 0) return kDamagedDataCode;
  const std::int32_t savedFormat = gFileRealFormat;
  // The real format is a global that is changed for this read only. It is set before the transfer
  // object is made and put back on both ways out below.
  gFileRealFormat = realFormat;
  FieldTransfer t(ReadStream, stream);
  std::int16_t err = 0;
  // A block that ends before its fixed part, or inside a region, would be read on
  // into the block after it.
  if (length < OldMainOptionFileLength(realFormat)) err = kEndOfFileCode;
  // With 8-byte reals and little-endian order the file's bytes already match the layout in memory,
  // so they are read in one piece without going through the regions.
  if (!err && realFormat == kRealFormatDouble && gFileByteOrder == kLittleEndianFile) {
    const std::int32_t n = length < kMainOptionBlockSize ? length : kMainOptionBlockSize;
    err = t.Bytes(block, static_cast<std::size_t>(n));
    // The excess of a longer block is skipped so that the stream stands at its end, ready for what
    // follows.
    if (!err && length > kMainOptionBlockSize) err = t.Skip(length - kMainOptionBlockSize);
    gFileRealFormat = savedFormat;
    return err;
  }
  const std::int32_t realSize = t.RealSize();
  std::int64_t consumed = 0;
  for (int k = 0; k < static_cast<int>(std::size(kMainRegions)) && !err; ++k) {
    const MainRegion& g = kMainRegions[k];
    // A shorter block may stop exactly between two optional regions. With 8-byte reals a length of
    // 1332 ends after region 11, and the rest of the buffer stays as it was.
    if (k >= kFirstOptionalRegion && consumed >= length) break;
    // Checked before a region is read, so a region is never started that the block cannot finish.
    // A length of 1340 fails here, as the next region needs 240 bytes and only 8 are left.
    if (consumed + RegionFileSize(g, realSize) > length) {
      err = kEndOfFileCode;
      break;
    }
    Byte* at = block + g.offset;
    for (int i = 0; i < g.count && !err; ++i) {
      switch (g.kind) {
        case 0:
          err = t.Bytes(at + i, 1);
          break;
        case 2:
          err = t.At<std::int16_t>(at, 2 * i);
          break;
        case 4:
          err = t.At<std::int32_t>(at, 4 * i);
          break;
        case 8:
          err = t.RealAt(at, 8 * i);
          break;
        default:
          // A record lies 16 bytes after the one before in memory whatever the real size in the
          // file: four plain bytes, a 32-bit value at 4 and a real at 8.
          err = t.Bytes(at + 16 * i, 4);
          if (!err) err = t.At<std::int32_t>(at, 16 * i + 4);
          if (!err) err = t.RealAt(at, 16 * i + 8);
          break;
      }
    }
    // Counts bytes of the file, not of memory, because it is compared with the length the file
    // gives.
    consumed += RegionFileSize(g, realSize);
  }
  // A block longer than the known regions is read as far as they go, and the remainder is skipped
  // to keep the stream in step.
  if (!err && consumed < length) err = t.Skip(length - consumed);
  gFileRealFormat = savedFormat;
  return err;
}
