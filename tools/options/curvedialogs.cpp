/*
 * Runs the option and query dialogs for controlled curves and meshes, each as an OptionDialog
 * table of handlers and a zero-terminated field list. Open fills the items from the settings
 * globals and registers values with SaveOption; Check reads a typed field into its setting, and
 * Click changes the settings directly, so edits are live before OK. The mesh dialogs nest: their
 * buttons run the smoothing and object type dialogs, which edit the same globals, so Open and
 * Finish keep extra copies for Cancel. Query dialogs that report an outcome do it in Finish
 * through SetDialogResult.
 */
#include "tools/options/curvedialogs.h"

#include <cstring>
#include <string>
#include <algorithm>
#include <vector>

#include "base/dialogrunner.h"
#include "base/stringlists.h"
#include "model/activetool.h"
#include "model/cmesh.h"
#include "toolbox/dialogs.h"
#include "toolbox/resources.h"
#include "toolbox/windows.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"

namespace {

// Dialogs opened by buttons through RunDialog. Only the answer of the query smoothing dialog is
// read.
constexpr std::int32_t kStatusOfObjects = 5051;
constexpr std::int32_t kMeshSmoothing = 5054;
constexpr std::int32_t kQueryMeshSmoothing = 5064;
constexpr std::int32_t kObjectType = 5058;
constexpr std::int16_t kQueryTool = 345;
// The string list that headings are taken from, by the heading indices below.
constexpr std::int16_t kNames = 1040;
constexpr std::int16_t kDegreeName = 82, kPointsName = 83, kIntervalName = 84;
constexpr std::int16_t kDepthHeading = 85, kLengthHeading = 86;
constexpr std::int16_t kLengthIntervalName = 87, kSegmentsName = 88, kDepthIntervalName = 89;
constexpr std::int16_t kQueryTypeHeading = 90, kRatioName = 91;

// A negative level falls back to gDialogDepth, so the Finish functions have a level to store their
// answer under even then.
std::int16_t LevelOf(DialogPtr d) {
  const std::int16_t level = GetDialogLevel(d);
  return level >= 0 ? level : gDialogDepth;
}

// The three fields of a curve type, with the rules they share.
struct CurveFields {
  // These are dialog item numbers, not values, so the same helpers serve dialogs with different
  // layouts and both columns of the smoothing dialog.
  std::int16_t degree, points, interval;
};

void ShowCurveFields(DialogPtr d, const CurveFields& f, int type, std::int16_t degree, std::int16_t points,
                     double interval) {
  // All three values are shown whatever the type is; only their editability depends on it. Type 3
  // leaves just the points field open, type 7 just the interval, and the other values stay visible
  // and unchanged.
  ShowInteger(d, f.degree, degree);
  ShowInteger(d, f.points, points);
  ShowLength(d, f.interval, interval);
  SetFieldEditable(d, f.degree, CurveDegreeApplies(type));
  SetFieldEditable(d, f.points, CurvePointCountApplies(type));
  SetFieldEditable(d, f.interval, CurveIntervalApplies(type));
}

// After the type changed: the focus leaves a field that became read-only for the
// first one the type edits.
void RefocusCurveFields(DialogPtr d, const CurveFields& f, int type) {
  // Editability is updated before the focus is looked at, because the IsFieldEditable test below
  // relies on the new state.
  SetFieldEditable(d, f.degree, CurveDegreeApplies(type));
  SetFieldEditable(d, f.points, CurvePointCountApplies(type));
  SetFieldEditable(d, f.interval, CurveIntervalApplies(type));
  const std::int16_t focused = FocusedField(d);
  // A focus outside these three fields stays put. In the smoothing dialog this keeps a change in
  // one column from taking the focus out of the other.
  if (focused != f.degree && focused != f.points && focused != f.interval) return;
  if (IsFieldEditable(d, focused)) return;
  // Going from type 5 to type 7 with the focus in the degree moves it to the interval; going from
  // type 2 to type 3 moves it to the points.
  const std::int16_t next = CurveDegreeApplies(type) ? f.degree : CurvePointCountApplies(type) ? f.points : f.interval;
  SetFocusedField(d, 0);
  FocusField(d, next);
}

// The order decides where a type with two fields starts: type 4 edits degree and points and starts
// in the degree, type 3 starts in the points and type 8 in the interval.
std::int16_t FirstEditable(const CurveFields& f, int type) {
  return CurveDegreeApplies(type) ? f.degree : CurvePointCountApplies(type) ? f.points : f.interval;
}

// Reads one of the three fields into the values; 1 when it failed, -1 when not one of them.
std::int16_t CheckCurveField(DialogPtr d, const CurveFields& f, std::int16_t field, std::int16_t* degree,
                             std::int16_t* points, double* interval) {
  // The answer keeps three cases apart: 0 for a value that was read, 1 for a refused one and -1
  // for a foreign field, so a caller with two sets of fields knows to try the next set.
  if (field == f.degree) return ReadIntegerField(d, field, degree, FieldName(kDegreeName), 1, 100);
  if (field == f.points) return ReadIntegerField(d, field, points, FieldName(kPointsName), 5, 10000);
  if (field == f.interval) return ReadLengthField(d, field, interval, FieldName(kIntervalName), true);
  return -1;
}

// The length and depth methods with their fields, as 5049 and 5063 show and save them.
struct MeshMethodItems {
  // Both callers fill this with a plain brace list. All members have one type, so a changed order
  // here would compile and silently mix up the items.
  std::int16_t lengthFirst, lengthInterval, lengthSegments, depthFirst, perSegment, depthInterval, depthSegments;
};
void ShowMeshMethods(DialogPtr d, const MeshMethodItems& m) {
  ShowRadioGroup(d, m.lengthFirst, 3, gCMeshLengthMethod);
  ShowLength(d, m.lengthInterval, gCMeshLengthInterval);
  ShowInteger(d, m.lengthSegments, gCMeshLengthSegments);
  ShowRadioGroup(d, m.depthFirst, 3, gCMeshDepthMethod);
  ShowCheckBox(d, m.perSegment, gCMeshPerSegment);
  // Per segment is live for depth methods 0 and 1 only. The Click functions of both mesh dialogs
  // repeat this test after a method change, so the three places must agree.
  SetItemActive(d, m.perSegment, gCMeshDepthMethod <= 1);
  ShowLength(d, m.depthInterval, gCMeshDepthInterval);
  ShowInteger(d, m.depthSegments, gCMeshDepthSegments);
  SaveOption(d, gCMeshLengthMethod);
  SaveOption(d, gCMeshLengthInterval);
  SaveOption(d, gCMeshLengthSegments);
  SaveOption(d, gCMeshDepthMethod);
  SaveOption(d, gCMeshPerSegment);
  SaveOption(d, gCMeshDepthInterval);
  SaveOption(d, gCMeshDepthSegments);
}

// A radio group of curve types: buttons first + type - offset.
void ShowTypes(DialogPtr d, std::int16_t first, std::int16_t count, int type, int offset) {
  // The offset serves groups without a button for type 0: with offset 1, type 3 selects button
  // first + 2.
  ShowRadioGroup(d, first, count, type - offset);
}

// ---------------------------------------------------------------------------------------------
// Controlled Curve Options and Query: C-Curve Options

namespace curve {
// Types 1 to 10 occupy items 11 to 20 in 5053 but 4 to 13 in 5062, where the numbers of kEdit,
// kHide, kSnap and kAdjust therefore mean types. Click has to test for types before anything else.
constexpr std::int16_t kEdit = 4, kHide = 6, kSnap = 7, kAdjust = 10, kTypeFirst = 11, kPlain = 33;
constexpr CurveFields kFields5053{24, 25, 26};
constexpr CurveFields kFields5062{17, 18, 19};
constexpr std::int16_t kFieldList5053[] = {24, 25, 26, 0};
constexpr std::int16_t kFieldList5062[] = {17, 18, 19, 0};
constexpr std::int16_t kQueryTypeFirst = 4;

// The window's reference value holds the dialog number, which lets one set of functions serve both
// layouts.
bool Query(DialogPtr d) { return GetWRefCon(d) == 5062; }
const CurveFields& Fields(DialogPtr d) { return Query(d) ? kFields5062 : kFields5053; }
std::int16_t TypeFirst(DialogPtr d) { return Query(d) ? kQueryTypeFirst : kTypeFirst; }

void ShowInterface(DialogPtr d) {
  ShowRadioGroup(d, kEdit, 2, gCurveInterface);
  // Hiding and snapping can be chosen only with interface 0. With the other one the boxes go
  // inactive but keep their values.
  SetItemActive(d, kHide, gCurveInterface == 0);
  SetItemActive(d, kSnap, gCurveInterface == 0);
}

// Index 2 of the gCurve arrays belongs to controlled curves; the mesh dialogs use 0 for length and
// 1 for depth. The query dialog shows and saves only the type and its three values, as it has no
// items for the rest.
void Open(DialogPtr d, std::int32_t id) {
  const CurveFields& f = Fields(d);
  ShowTypes(d, TypeFirst(d), 10, gCurveType[2], 1);
  ShowCurveFields(d, f, gCurveType[2], gCurveDegree[2], gCurvePointCount[2], gCurveSmoothInterval[2]);
  SaveOption(d, gCurveType[2]);
  SaveOption(d, gCurveDegree[2]);
  SaveOption(d, gCurvePointCount[2]);
  SaveOption(d, gCurveSmoothInterval[2]);
  if (id != 5062) {
    ShowInterface(d);
    ShowCheckBox(d, kHide, gCurveHideControls);
    ShowCheckBox(d, kSnap, gCurveSnapToControls);
    ShowCheckBox(d, kAdjust, gCurveAdjustToNewParameters[2]);
    ShowCheckBox(d, kPlain, gCurvePlain);
    SaveOption(d, gCurveInterface);
    SaveOption(d, gCurveHideControls);
    SaveOption(d, gCurveSnapToControls);
    SaveOption(d, gCurveAdjustToNewParameters[2]);
    SaveOption(d, gCurvePlain);
  }
  SetFocusedField(d, FirstEditable(f, gCurveType[2]));
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  // The -1 for a field that is none of the three becomes 0 here, so an unknown field passes
  // instead of counting as an error.
  return CheckCurveField(d, Fields(d), field, &gCurveDegree[2], &gCurvePointCount[2], &gCurveSmoothInterval[2]) > 0
             ? 1
             : 0;
}

void Click(DialogPtr d, std::int16_t item) {
  const std::int16_t first = TypeFirst(d);
  if (item >= first && item < first + 10) {
    const std::uint8_t old = gCurveType[2];
    // Item 13 in 5053 and item 6 in 5062 both give type 3.
    const auto type = static_cast<std::uint8_t>(item - first + 1);
    if (type == old) return;
    // ChangeRadio takes the old choice as a button index, hence old - 1, but the new one as an
    // item number.
    ChangeRadio(d, first, old - 1, item);
    gCurveType[2] = type;
    RefocusCurveFields(d, Fields(d), type);
    return;
  }
  if (Query(d)) return;
  if (item == kEdit || item == kEdit + 1) {
    if (ClickRadio(d, kEdit, item, gCurveInterface)) ShowInterface(d);
  } else if (item == kHide) {
    ToggleOption(d, kHide, gCurveHideControls);
  } else if (item == kSnap) {
    ToggleOption(d, kSnap, gCurveSnapToControls);
  } else if (item == kAdjust) {
    ToggleOption(d, kAdjust, gCurveAdjustToNewParameters[2]);
  } else if (item == kPlain) {
    ToggleOption(d, kPlain, gCurvePlain);
  }
}

// Any accepted query answers 1, even when nothing was edited. The options dialog sets no result.
std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  if (Query(d)) SetDialogResult(LevelOf(d), accepted ? 1 : cancel);
  return 0;
}

// The tables differ only in their field lists; the remaining differences are settled at run time
// by Query.
constexpr OptionDialog kDialog = {Open, Check, Click, Finish, kFieldList5053};
constexpr OptionDialog kQueryDialog = {Open, Check, Click, Finish, kFieldList5062};
}  // namespace curve

// ---------------------------------------------------------------------------------------------
// Controlled Mesh Options

namespace mesh {
constexpr std::int16_t kPlain = 42, kEdit = 4, kHide = 6, kSnap = 7, kAdjust = 10;
constexpr std::int16_t kNetFirst = 32, kDepthNetFirst = 38, kLengthMethodFirst = 11;
constexpr std::int16_t kLengthInterval = 15, kLengthSegments = 16, kLengthSmooth = 25;
constexpr std::int16_t kDepthMethodFirst = 17, kPerSegment = 20, kDepthInterval = 21, kDepthSegments = 22;
constexpr std::int16_t kDepthSmooth = 28, kStatus = 23, kSmoothing = 24, kTypeOfObject = 31;
constexpr std::int16_t kFields[] = {kLengthInterval, kLengthSegments, kDepthInterval, kDepthSegments, 0};

// The smoothing types Cancel puts back: as at opening, then as each Smoothing... left them.
std::int16_t gTypesSlot = 0;

void ShowInterface(DialogPtr d) {
  ShowRadioGroup(d, kEdit, 2, gCMeshInterface);
  SetItemActive(d, kHide, gCMeshInterface == 0);
  SetItemActive(d, kSnap, gCMeshInterface == 0);
}
// These boxes have no setting of their own. A nonzero type counts as checked, so a type picked in
// the smoothing dialog shows up here too.
void ShowSmooth(DialogPtr d) {
  ShowCheckBox(d, kLengthSmooth, gCurveType[0] != 0);
  ShowCheckBox(d, kDepthSmooth, gCurveType[1] != 0);
}

void Open(DialogPtr d, std::int32_t) {
  ShowCheckBox(d, kPlain, gCMeshPlain);
  ShowInterface(d);
  ShowCheckBox(d, kHide, gMeshHideControls);
  ShowCheckBox(d, kSnap, gCMeshSnapToControls);
  ShowCheckBox(d, kAdjust, gCMeshAdjustToNewParameters);
  ShowRadioGroup(d, kNetFirst, 4, gCMeshLengthOfNet);
  ShowRadioGroup(d, kDepthNetFirst, 2, gCMeshDepthOfNet);
  ShowMeshMethods(d, {kLengthMethodFirst, kLengthInterval, kLengthSegments, kDepthMethodFirst, kPerSegment,
                      kDepthInterval, kDepthSegments});
  ShowSmooth(d);
  SaveOption(d, gCMeshPlain);
  SaveOption(d, gCMeshInterface);
  SaveOption(d, gMeshHideControls);
  SaveOption(d, gCMeshSnapToControls);
  SaveOption(d, gCMeshAdjustToNewParameters);
  SaveOption(d, gCMeshLengthOfNet);
  SaveOption(d, gCMeshDepthOfNet);
  // The types go into a numbered slot rather than through SaveOption because Click has to replace
  // the saved copy later. The whole array is stored, including the entry for controlled curves.
  gTypesSlot = AddOptionValue(d, gCurveType, static_cast<std::int16_t>(sizeof gCurveType));
  SetFocusedField(d, kLengthInterval);
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  switch (field) {
    case kLengthInterval: return ReadLengthField(d, field, &gCMeshLengthInterval, FieldName(kLengthIntervalName), true);
    case kDepthInterval: return ReadLengthField(d, field, &gCMeshDepthInterval, FieldName(kDepthIntervalName), true);
    case kLengthSegments:
      // The upper limit is the largest number the 16-bit setting can hold; 0 is accepted as well.
      return ReadIntegerField(d, field, &gCMeshLengthSegments, FieldName(kSegmentsName), 0, 32767);
    case kDepthSegments: return ReadIntegerField(d, field, &gCMeshDepthSegments, FieldName(kSegmentsName), 0, 32767);
    default: return 0;
  }
}

void ToggleSmooth(DialogPtr d, int context) {
  // Switching off stores 0 and does not remember the earlier type, so type 4 toggled twice ends as
  // type 7. Type 7 is one of those that use the interval.
  gCurveType[context] = gCurveType[context] ? 0 : 7;
  ShowSmooth(d);
}

void Click(DialogPtr d, std::int16_t item) {
  if (item == kPlain) {
    ToggleOption(d, kPlain, gCMeshPlain);
  } else if (item == kEdit || item == kEdit + 1) {
    if (ClickRadio(d, kEdit, item, gCMeshInterface)) ShowInterface(d);
  } else if (item == kHide) {
    ToggleOption(d, kHide, gMeshHideControls);
  } else if (item == kSnap) {
    ToggleOption(d, kSnap, gCMeshSnapToControls);
  } else if (item == kAdjust) {
    ToggleOption(d, kAdjust, gCMeshAdjustToNewParameters);
  } else if (item >= kNetFirst && item < kNetFirst + 4) {
    ClickRadio(d, kNetFirst, item, gCMeshLengthOfNet);
  } else if (item == kDepthNetFirst || item == kDepthNetFirst + 1) {
    ClickRadio(d, kDepthNetFirst, item, gCMeshDepthOfNet);
  } else if (item >= kLengthMethodFirst && item < kLengthMethodFirst + 3) {
    ClickRadio(d, kLengthMethodFirst, item, gCMeshLengthMethod);
  } else if (item >= kDepthMethodFirst && item < kDepthMethodFirst + 3) {
    // Moving from depth method 1 to 2 turns the per segment box inactive; its value is kept for a
    // return to method 0 or 1.
    if (ClickRadio(d, kDepthMethodFirst, item, gCMeshDepthMethod)) SetItemActive(d, kPerSegment, gCMeshDepthMethod <= 1);
  } else if (item == kPerSegment) {
    ToggleOption(d, kPerSegment, gCMeshPerSegment);
  } else if (item == kLengthSmooth) {
    ToggleSmooth(d, 0);
  } else if (item == kDepthSmooth) {
    ToggleSmooth(d, 1);
  } else if (item == kStatus) {
    RunDialog(kStatusOfObjects);
  } else if (item == kSmoothing) {
    RunDialog(kMeshSmoothing);
    // What the smoothing dialog left is what Cancel here puts back.
    SetOptionValue(d, gTypesSlot, gCurveType);
    // The types may have gone to or from 0 in the smoothing dialog, so the boxes are drawn again.
    ShowSmooth(d);
  } else if (item == kTypeOfObject) {
    RunDialog(kObjectType);
  }
}

std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  // If the types opened as 4, the smoothing dialog left 6 and the box was then switched off,
  // Cancel brings back 6 and not 4.
  if (!accepted) GetOptionValue(d, gTypesSlot, gCurveType);
  return 0;
}

constexpr OptionDialog kDialog = {Open, Check, Click, Finish, kFields};
}  // namespace mesh

// ---------------------------------------------------------------------------------------------
// Controlled Mesh Smoothing Options: two columns of types, contexts 0 and 1.

namespace smoothing {
// Three blocks of eleven items, one per type from 0 to 10: 4 to 14 set both columns, 15 to 25 the
// length and 26 to 36 the depth.
constexpr std::int16_t kRowFirst = 4, kLengthFirst = 15, kDepthFirst = 26;
constexpr std::int16_t kAdjust[2] = {38, 39};
// Indexed by context, like the gCurve arrays: the first set belongs to the length, the second to
// the depth.
constexpr CurveFields kColumns[2] = {{43, 44, 45}, {46, 47, 48}};
constexpr std::int16_t kFields[] = {43, 44, 45, 46, 47, 48, 0};

void ShowColumn(DialogPtr d, int c) {
  // This group has a button for type 0, so the type is the button index without any offset.
  ShowRadioGroup(d, c == 0 ? kLengthFirst : kDepthFirst, 11, gCurveType[c]);
  ShowCheckBox(d, kAdjust[c], gCurveAdjustToNewParameters[c]);
  ShowCurveFields(d, kColumns[c], gCurveType[c], gCurveDegree[c], gCurvePointCount[c], gCurveSmoothInterval[c]);
}

void Open(DialogPtr d, std::int32_t) {
  for (int c = 0; c < 2; ++c) ShowColumn(d, c);
  // Whole arrays are handed over, so one call covers both columns.
  SaveOption(d, gCurveType);
  SaveOption(d, gCurveAdjustToNewParameters);
  SaveOption(d, gCurveDegree);
  SaveOption(d, gCurvePointCount);
  SaveOption(d, gCurveSmoothInterval);
  SetFocusedField(d, FirstEditable(kColumns[0], gCurveType[0]));
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  for (int c = 0; c < 2; ++c) {
    const std::int16_t r =
        CheckCurveField(d, kColumns[c], field, &gCurveDegree[c], &gCurvePointCount[c], &gCurveSmoothInterval[c]);
    // A negative answer means the field lies in the other column. Field 47 gets -1 from the first
    // column and is read as the point count of the second.
    if (r >= 0) return r;
  }
  return 0;
}

void Choose(DialogPtr d, int c, int type) {
  const std::int16_t first = c == 0 ? kLengthFirst : kDepthFirst;
  // A column that already has the type is skipped, so a row click touches only the columns that
  // differ from it.
  if (gCurveType[c] == type) return;
  ChangeRadio(d, first, gCurveType[c], static_cast<std::int16_t>(first + type));
  gCurveType[c] = static_cast<std::uint8_t>(type);
  RefocusCurveFields(d, kColumns[c], type);
}

void Click(DialogPtr d, std::int16_t item) {
  // Items 9, 20 and 31 all mean type 5: the first for both columns, the second for the length and
  // the third for the depth.
  if (item >= kRowFirst && item < kRowFirst + 11) {
    Choose(d, 0, item - kRowFirst);
    Choose(d, 1, item - kRowFirst);
  } else if (item >= kLengthFirst && item < kLengthFirst + 11) {
    Choose(d, 0, item - kLengthFirst);
  } else if (item >= kDepthFirst && item < kDepthFirst + 11) {
    Choose(d, 1, item - kDepthFirst);
  } else if (item == kAdjust[0] || item == kAdjust[1]) {
    const int c = item == kAdjust[0] ? 0 : 1;
    ToggleOption(d, item, gCurveAdjustToNewParameters[c]);
  }
}

// There is no Finish, as this dialog has no result to report and no copies of its own to put back.
constexpr OptionDialog kDialog = {Open, Check, Click, nullptr, kFields};
}  // namespace smoothing

// ---------------------------------------------------------------------------------------------
// Query: C-Mesh Options

namespace querymesh {
constexpr std::int16_t kLengthMethodFirst = 4, kLengthInterval = 8, kLengthSegments = 9;
constexpr std::int16_t kDepthMethodFirst = 10, kPerSegment = 13, kDepthInterval = 14, kDepthSegments = 15;
constexpr std::int16_t kLengthSmoothing = 16, kDepthSmoothing = 19, kTypeOfObject = 22;
constexpr std::int16_t kFields[] = {kLengthInterval, kLengthSegments, kDepthInterval, kDepthSegments, 0};

// Set when an edit here calls for a rebuild, and read by Finish to choose between answering 1 and
// 0. Putting a value back does not clear it.
std::uint8_t gChanged = 0;
// The mesh's smoothing records as they were at opening: the smoothing dialogs change them
// in place, and Cancel here takes those changes back too.
std::vector<MeshSmoothing> gOpeningSmoothings;

void Open(DialogPtr d, std::int32_t) {
  gChanged = 0;
  // The clamp keeps the copy within the record table and makes it hold at least record 0. A last
  // index of 3 copies four records, 0 to 3.
  const std::int16_t last = std::clamp<std::int16_t>(gMeshSmoothingLast, 0, kMostMeshSmoothings);
  gOpeningSmoothings.assign(gMeshSmoothings, gMeshSmoothings + last + 1);
  ShowMeshMethods(d, {kLengthMethodFirst, kLengthInterval, kLengthSegments, kDepthMethodFirst, kPerSegment,
                      kDepthInterval, kDepthSegments});
  // These six settings have no items here, but the object type button changes them in a dialog of
  // its own. Saving them here lets Cancel here cover changes that were accepted there.
  SaveOption(d, gCMeshObjectType);
  SaveOption(d, gCMeshRoundEnds);
  SaveOption(d, gCMeshTwoSided);
  SaveOption(d, gCMeshTriangulate);
  SaveOption(d, gCMeshAdjustDirection);
  SaveOption(d, gCMeshRoundRatio);
  SetFocusedField(d, kLengthInterval);
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  double real = 0;
  std::int16_t whole = 0, failed = 0;
  switch (field) {
    case kLengthInterval:
      // The reader writes straight into the setting, so the old value is taken first for
      // comparison. Retyping the same interval does not count as a change.
      real = gCMeshLengthInterval;
      failed = ReadLengthField(d, field, &gCMeshLengthInterval, FieldName(kLengthIntervalName), true);
      if (!failed && real != gCMeshLengthInterval) gChanged = 1;
      break;
    case kDepthInterval:
      real = gCMeshDepthInterval;
      failed = ReadLengthField(d, field, &gCMeshDepthInterval, FieldName(kDepthIntervalName), true);
      if (!failed && real != gCMeshDepthInterval) gChanged = 1;
      break;
    case kLengthSegments:
      whole = gCMeshLengthSegments;
      failed = ReadIntegerField(d, field, &gCMeshLengthSegments, FieldName(kSegmentsName), 0, 32767);
      if (!failed && whole != gCMeshLengthSegments) gChanged = 1;
      break;
    case kDepthSegments:
      whole = gCMeshDepthSegments;
      failed = ReadIntegerField(d, field, &gCMeshDepthSegments, FieldName(kSegmentsName), 0, 32767);
      if (!failed && whole != gCMeshDepthSegments) gChanged = 1;
      break;
    default:
      break;
  }
  return failed;
}

void Click(DialogPtr d, std::int16_t item) {
  if (item >= kLengthMethodFirst && item < kLengthMethodFirst + 3) {
    if (ClickRadio(d, kLengthMethodFirst, item, gCMeshLengthMethod)) gChanged = 1;
  } else if (item >= kDepthMethodFirst && item < kDepthMethodFirst + 3) {
    if (ClickRadio(d, kDepthMethodFirst, item, gCMeshDepthMethod)) {
      gChanged = 1;
      SetItemActive(d, kPerSegment, gCMeshDepthMethod <= 1);
    }
  } else if (item == kPerSegment) {
    ToggleOption(d, kPerSegment, gCMeshPerSegment);
    gChanged = 1;
  } else if (item == kLengthSmoothing || item == kDepthSmoothing) {
    // Must be set before the dialog runs, since its Open starts on this record. Record 0 describes
    // the depth and the records from 1 on the length; if there is no record 1, that Open falls
    // back to 0.
    gMeshSmoothingShown = item == kLengthSmoothing ? 1 : 0;
    const std::uint8_t changed = gChanged;
    // Any OK in the smoothing dialog answers 1 and so counts as a change, even if no record
    // differs. Otherwise the flag keeps the value it had before.
    if (RunDialog(kQueryMeshSmoothing) == 1) gChanged = 1;
    else gChanged = changed;
  } else if (item == kTypeOfObject) {
    RunDialog(kObjectType);
    // The object type dialog's answer is not looked at, so opening it is enough to count as a
    // change.
    gChanged = 1;
  }
}

std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  if (!accepted) {
    // Only the smoothing records are copied back here; the plain settings were registered with
    // SaveOption at opening.
    std::copy(gOpeningSmoothings.begin(), gOpeningSmoothings.end(), gMeshSmoothings);
    SetDialogResult(LevelOf(d), 0);
    return 0;
  }
  if (gChanged) {
    SetDialogResult(LevelOf(d), 1);
    return 0;
  }
  // Nothing changed: the dialog ends as Cancel would, answering 0.
  SetDialogResult(LevelOf(d), 0);
  EndDialogOnItem(d, cancel);
  return 1;
}

constexpr OptionDialog kDialog = {Open, Check, Click, Finish, kFields};
}  // namespace querymesh

// ---------------------------------------------------------------------------------------------
// Query: C-Mesh Smooth Options: one MeshSmoothing record at a time.

namespace querysmooth {
// Items 4 to 14 and 15 to 25 choose the same eleven types, but only the second block is shown as a
// radio group.
constexpr std::int16_t kHeading = 3, kRowFirst = 4, kTypeFirst = 15, kNext = 37, kPrevious = 38;
constexpr CurveFields kFields{29, 30, 31};
constexpr std::int16_t kFieldList[] = {29, 30, 31, 0};

// The records as they were when the dialog opened (one dialog of this kind at a time).
std::vector<MeshSmoothing> gCopy;
// The first record that Finish compares. A 0 means the dialog was opened for the depth record
// alone.
std::int16_t gOpenedOn = 0;

// Needs an index between 0 and gMeshSmoothingLast, which Open enforces and Move preserves.
MeshSmoothing& Shown() { return gMeshSmoothings[gMeshSmoothingShown]; }

void ShowRecord(DialogPtr d) {
  MeshSmoothing& r = Shown();
  std::string heading = GetIndCString(kNames, gMeshSmoothingShown == 0 ? kDepthHeading : kLengthHeading);
  if (gMeshSmoothingShown != 0)
    for (int n : {static_cast<int>(gMeshSmoothingShown), static_cast<int>(gMeshSmoothingLast)}) {
      // Each pass fills the first mark still left, so the shown number goes in before the last
      // one: for record 2 of 5 the first mark becomes 2 and the second 5. A heading with fewer
      // marks is left as it is.
      const std::size_t at = heading.find("%d");
      if (at != std::string::npos) heading.replace(at, 2, std::to_string(n));
    }
  SetDialogText(d, kHeading, heading.c_str());
  ShowRadioGroup(d, kTypeFirst, 11, r.type);
  ShowCurveFields(d, kFields, r.type, r.degree, r.pointCount, r.interval);
  // The depth has a single record, so there is nothing to step to. For the length, Previous stops
  // at record 1 and Next at the last one.
  if (gMeshSmoothingShown == 0) {
    HideDialogItem(d, kNext);
    HideDialogItem(d, kPrevious);
  } else {
    SetItemActive(d, kPrevious, gMeshSmoothingShown > 1);
    SetItemActive(d, kNext, gMeshSmoothingShown < gMeshSmoothingLast);
  }
}

void Open(DialogPtr d, std::int32_t) {
  // The last index is put in range first, because the check of the shown record and the size of
  // the copy both depend on it.
  if (gMeshSmoothingLast < 0) gMeshSmoothingLast = 0;
  if (gMeshSmoothingLast > kMostMeshSmoothings) gMeshSmoothingLast = kMostMeshSmoothings;
  if (gMeshSmoothingShown < 0 || gMeshSmoothingShown > gMeshSmoothingLast) gMeshSmoothingShown = 0;
  gCopy.assign(gMeshSmoothings, gMeshSmoothings + gMeshSmoothingLast + 1);
  gOpenedOn = gMeshSmoothingShown;
  SaveOption(d, gMeshSmoothingShown);
  ShowRecord(d);
  SetFocusedField(d, FirstEditable(kFields, Shown().type));
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  // Typed values go straight into the shown record, so Next and Previous need no separate save.
  MeshSmoothing& r = Shown();
  return CheckCurveField(d, kFields, field, &r.degree, &r.pointCount, &r.interval) > 0 ? 1 : 0;
}

void Move(DialogPtr d, int by) {
  // The typed text belongs to the record being left, so it is read before the index moves; a
  // refused value keeps the dialog on that record.
  if (CheckFocusedField(d)) return;
  const int next = gMeshSmoothingShown + by;
  // The lower bound of 1 keeps stepping within the length records and away from the depth in
  // record 0.
  if (next < 1 || next > gMeshSmoothingLast) return;
  gMeshSmoothingShown = static_cast<std::int16_t>(next);
  ShowRecord(d);
  // The new record may have another type with other editable fields, so the focus is chosen
  // afresh.
  SetFocusedField(d, 0);
  FocusField(d, FirstEditable(kFields, Shown().type));
}

void Click(DialogPtr d, std::int16_t item) {
  int type = -1;
  if (item >= kRowFirst && item < kRowFirst + 11) type = item - kRowFirst;
  if (item >= kTypeFirst && item < kTypeFirst + 11) type = item - kTypeFirst;
  if (type >= 0) {
    MeshSmoothing& r = Shown();
    // The shown type is already selected, so choosing it again leaves the buttons and the focus
    // alone.
    if (r.type == type) return;
    ChangeRadio(d, kTypeFirst, r.type, static_cast<std::int16_t>(kTypeFirst + type));
    r.type = static_cast<std::uint8_t>(type);
    RefocusCurveFields(d, kFields, type);
  } else if (item == kNext && IsItemActive(d, kNext)) {
    Move(d, 1);
  } else if (item == kPrevious && IsItemActive(d, kPrevious)) {
    Move(d, -1);
  }
}

std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  if (!accepted) {
    // Every copied record goes back, not just the shown one, since stepping may have led to edits
    // in several.
    for (std::size_t i = 0; i < gCopy.size(); ++i) gMeshSmoothings[i] = gCopy[i];
    SetDialogResult(LevelOf(d), 0);
    return 0;
  }
  // Opened on record 1 with 4 as the last, the loop compares records 1 to 4; opened on record 0 it
  // compares only that one.
  const int last = gOpenedOn == 0 ? 0 : gMeshSmoothingLast;
  for (int i = gOpenedOn; i <= last && i < static_cast<int>(gCopy.size()); ++i) {
    MeshSmoothing& r = gMeshSmoothings[i];
    const MeshSmoothing& c = gCopy[static_cast<std::size_t>(i)];
    // Values are compared with the copy, so a record edited and then restored is not marked. A
    // mark set earlier is left in place.
    if (r.type != c.type || r.degree != c.degree || r.pointCount != c.pointCount || r.interval != c.interval)
      r.changed = 1;
  }
  SetDialogResult(LevelOf(d), 1);
  return 0;
}

constexpr OptionDialog kDialog = {Open, Check, Click, Finish, kFieldList};
}  // namespace querysmooth

// ---------------------------------------------------------------------------------------------
// Type Of Controlled Mesh Object

namespace objecttype {
constexpr std::int16_t kTypeFirst = 3, kTwoSided = 7, kTriangulate = 8, kAdjust = 9, kRatio = 10;
constexpr std::int16_t kFront = 13, kBack = 14, kHeading = 15;
constexpr std::int16_t kFields[] = {kRatio, 0};

// One setting codes both boxes: 0 is neither end, 1 the front, 2 both and 3 the back.
void ShowEnds(DialogPtr d) {
  ShowCheckBox(d, kFront, gCMeshRoundEnds == 1 || gCMeshRoundEnds == 2);
  ShowCheckBox(d, kBack, gCMeshRoundEnds == 2 || gCMeshRoundEnds == 3);
}
// The ratio is shown and read as a percentage; the setting itself stays a fraction.
void ShowRatio(DialogPtr d) { ShowReal(d, kRatio, gCMeshRoundRatio * 100.0); }

void Open(DialogPtr d, std::int32_t) {
  if (gActiveToolId == kQueryTool) SetDialogText(d, kHeading, GetIndCString(kNames, kQueryTypeHeading));
  ShowRadioGroup(d, kTypeFirst, 4, gCMeshObjectType);
  ShowEnds(d);
  ShowRatio(d);
  ShowCheckBox(d, kTwoSided, gCMeshTwoSided);
  ShowCheckBox(d, kTriangulate, gCMeshTriangulate);
  ShowCheckBox(d, kAdjust, gCMeshAdjustDirection);
  SaveOption(d, gCMeshObjectType);
  SaveOption(d, gCMeshRoundEnds);
  SaveOption(d, gCMeshRoundRatio);
  SaveOption(d, gCMeshTwoSided);
  SaveOption(d, gCMeshTriangulate);
  SaveOption(d, gCMeshAdjustDirection);
  SetFocusedField(d, kRatio);
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  if (field != kRatio) return 0;
  double percent = gCMeshRoundRatio * 100.0;
  // Kept to tell whether a new number was typed. An untouched ratio is not written back, which
  // spares it the rounding of multiplying and dividing by 100.
  const double shown = percent;
  if (ReadRealField(d, kRatio, &percent, FieldName(kRatioName), 0.0)) return 1;
  // A ratio of 150 is refused: the old percentage returns, its text is selected for retyping, and
  // the answer 1 reports the failure.
  if (percent > 100.0) {
    AlertValueTooLarge(d, FieldName(kRatioName), 100.0);
    ShowRatio(d);
    SelIText(d, kRatio, 0, 32767);
    return 1;
  }
  if (percent != shown) gCMeshRoundRatio = percent / 100.0;
  return 0;
}

void Click(DialogPtr d, std::int16_t item) {
  // Indexed by the current code, each table gives the code with one end flipped. From 2, both
  // ends, the front switch leads to 3, back only, and the back switch to 1, front only.
  static constexpr std::uint8_t kFrontSwitch[4] = {1, 0, 3, 2};
  static constexpr std::uint8_t kBackSwitch[4] = {3, 2, 1, 0};
  if (item >= kTypeFirst && item < kTypeFirst + 4) {
    ClickRadio(d, kTypeFirst, item, gCMeshObjectType);
  } else if (item == kFront || item == kBack) {
    // The mask keeps the index inside the four-entry tables whatever the setting holds.
    gCMeshRoundEnds = (item == kFront ? kFrontSwitch : kBackSwitch)[gCMeshRoundEnds & 3];
    ShowEnds(d);
  } else if (item == kTwoSided) {
    ToggleOption(d, kTwoSided, gCMeshTwoSided);
  } else if (item == kTriangulate) {
    ToggleOption(d, kTriangulate, gCMeshTriangulate);
  } else if (item == kAdjust) {
    ToggleOption(d, kAdjust, gCMeshAdjustDirection);
  }
}

constexpr OptionDialog kDialog = {Open, Check, Click, nullptr, kFields};
}  // namespace objecttype

}  // namespace

// Type 3 is the one type below 6 without a degree; it still takes a point count.
bool CurveDegreeApplies(int type) { return type == 0 || type == 1 || type == 2 || type == 4 || type == 5; }
bool CurvePointCountApplies(int type) { return type >= 0 && type <= 5; }
// Types 6 to 10 go by interval and types 0 to 5 by point count, so the two fields are never
// editable together. No field applies to a type outside 0 to 10.
bool CurveIntervalApplies(int type) { return type >= 6 && type <= 10; }

// The header declares these extern, which gives the constants external linkage; its
// OptionDialogProc templates take them as arguments.
const OptionDialog kCurveOptionsDialog = curve::kDialog;
const OptionDialog kQueryCurveOptionsDialog = curve::kQueryDialog;
const OptionDialog kMeshCurveOptionsDialog = mesh::kDialog;
const OptionDialog kMeshSmoothingDialog = smoothing::kDialog;
const OptionDialog kQueryMeshOptionsDialog = querymesh::kDialog;
const OptionDialog kQueryMeshSmoothingDialog = querysmooth::kDialog;
const OptionDialog kMeshObjectTypeDialog = objecttype::kDialog;
