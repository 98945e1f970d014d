/*
 * Drives the dialog pages that set how revolved surfaces, helixes, path sweeps, spiral stairs,
 * screws and parallel copies are generated, along with two plain radio pages. A page is a table of
 * functions: Open shows the global settings and sets which items are active, Check reads one typed
 * field, Click handles the other items, and Finish, where present, judges the page as a whole.
 * Edits go straight into the globals, so the helix page sees the type chosen on the revolution
 * page. Check returns 1 to refuse a field and 0 to pass it. Item 0 means no field and ends the
 * field lists.
 */
#include "tools/options/generationdialogs.h"

#include <cmath>

#include "base/dialogrunner.h"
#include "base/units.h"
#include "toolbox/dialogs.h"
#include "toolbox/pens.h"
#include "toolbox/pictures.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "tools/options/optiondialogs.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"

namespace {

constexpr std::int32_t kStatusOfObjects = 5051;
constexpr std::int32_t kOperandStatus = 5071;
constexpr std::int16_t kValueMessages = 1041;

}  // namespace

// The tip is not added, because the screw page keeps an active tip no longer than the body. A neck
// or head that is switched off keeps its stored length but counts as 0: body 10, neck 2 switched
// on and head 3 switched off give 12.
double ScrewBoltTotalLength(const ScrewBoltOptions& o) {
  return o.bodyLength + (o.hasNeck ? o.neckLength : 0.0) + (o.hasHead ? o.headLength : 0.0);
}

namespace {

// ---------------------------------------------------------------------------------------------
// Derivative Surface Options and Separate Options

constexpr OptionDialog kDerivativeSurface = RadioGroupDialog<&gDerivativeSurfaceSource, 5, 5, 10, kStatusOfObjects>();
// These two pages need no functions of their own. The template is given the setting, the item
// numbers and the dialog behind the status button, here the operand status and above the status of
// objects.
constexpr OptionDialog kSeparate = RadioGroupDialog<&gSeparateMode, 4, 4, 8, kOperandStatus>();

// ---------------------------------------------------------------------------------------------
// Revolution Options

namespace revolution {
constexpr std::int16_t kTypeFirst = 4;
constexpr std::int16_t kAngle = 11;
constexpr std::int16_t kSteps = 14;
constexpr std::int16_t kTotal = 16;
constexpr std::int16_t kPerAngle = 17;
constexpr std::int16_t kJoin = 18;
constexpr std::int16_t kGroupBox = 19;
constexpr std::int16_t kHelixButton = 20;
constexpr std::int16_t kScrewButton = 21;
constexpr std::int16_t kStairButton = 22;
constexpr std::int16_t kTriangulate = 25;
constexpr std::int16_t kOpenSource = 26;
constexpr std::int16_t kStatus = 27;
// Lists the typed fields, with 0 as the end mark. A new typed field needs an entry here as well as
// a branch in Check.
constexpr std::int16_t kFields[] = {kAngle, kSteps, 0};

// The items each type makes active; Triangulate stays active at opening whatever the type.
void ApplyType(DialogPtr d, bool opening) {
  // Only type 0 uses the angle and step fields, so the other types leave this page with nothing to
  // type in. Types 1 to 3 share the helix button, while 4 and 5 have a button each. With type 2,
  // for example, the helix button is active and the screw and stair buttons are not.
  const int t = gRevolutionType;
  const bool lathe = t == 0;
  SetFieldEditable(d, kAngle, lathe);
  SetFieldEditable(d, kSteps, lathe);
  for (std::int16_t item : {kTotal, kPerAngle, kJoin}) SetItemActive(d, item, lathe);
  SetItemActive(d, kHelixButton, t >= 1 && t <= 3);
  SetItemActive(d, kScrewButton, t == 4);
  SetItemActive(d, kStairButton, t == 5);
  SetItemActive(d, kTriangulate, opening || (t != 2 && t != 3));
  SetItemActive(d, kOpenSource, t == 0 || t == 1);
  SetItemActive(d, kStatus, t == 0 || t == 1);
}

void Open(DialogPtr d, std::int32_t) {
  RevolutionOptions& o = gRevolutionOptions;
  ShowRadioGroup(d, kTypeFirst, 6, gRevolutionType);
  ShowAngle(d, kAngle, o.angle);
  ShowInteger(d, kSteps, o.steps);
  ShowRadioGroup(d, kTotal, 2, o.stepsPerAngle);
  ShowCheckBox(d, kJoin, o.joinCoplanarFaces);
  ShowCheckBox(d, kTriangulate, gRevolutionTriangulate);
  ShowCheckBox(d, kOpenSource, gRevolutionOpenSourceSurface);
  ApplyType(d, true);
  // DrawDialogGroupBox wants a third argument that a user item's callback does not receive, so a
  // lambda supplies it. It must stay without captures to convert to a plain function pointer;
  // kTypeFirst is a constant and needs none.
  SetDialogUserItem(d, kGroupBox, [](DialogPtr dialog, std::int16_t item) { DrawDialogGroupBox(dialog, item, kTypeFirst); });
  SaveOption(d, gRevolutionOptions);
  SaveOption(d, gRevolutionType);
  SaveOption(d, gRevolutionOpenSourceSurface);
  // The angle field is read-only for types other than 0, and no other field could take its place,
  // so the page then opens with no focused field.
  SetFocusedField(d, gRevolutionType == 0 ? kAngle : 0);
}

// The value is shown again after a successful read, so the field holds the setting in its standard
// format and not the text as typed.
std::int16_t Check(DialogPtr d, std::int16_t field) {
  RevolutionOptions& o = gRevolutionOptions;
  if (field == kAngle) {
    if (ReadAngleField(d, kAngle, &o.angle, "")) return 1;
    ShowAngle(d, kAngle, o.angle);
  } else if (field == kSteps) {
    // The lower limit depends on what the count means. As a total it must be at least 3, while as
    // steps per angle a single one will do: 2 is refused under Total and accepted under the other
    // choice.
    const std::int16_t low = o.stepsPerAngle ? 1 : 3;
    if (ReadIntegerField(d, kSteps, &o.steps, FieldName(66), low, 32767)) return 1;
    ShowInteger(d, kSteps, o.steps);
  }
  return 0;
}

void Click(DialogPtr d, std::int16_t item) {
  RevolutionOptions& o = gRevolutionOptions;
  if (item >= kTypeFirst && item < kTypeFirst + 6) {
    if (ClickRadio(d, kTypeFirst, item, gRevolutionType)) {
      // ApplyType has to come first: going back to type 0 makes the angle field editable again,
      // and only then can it take the focus. For the other types the focus is dropped, since both
      // fields have just become read-only.
      ApplyType(d, false);
      FocusField(d, gRevolutionType == 0 ? kAngle : 0);
    }
  } else if (item == kTotal || item == kPerAngle) {
    ClickRadio(d, kTotal, item, o.stepsPerAngle);
  } else if (item == kJoin) {
    ToggleOption(d, kJoin, o.joinCoplanarFaces);
  } else if (item == kTriangulate) {
    ToggleOption(d, kTriangulate, gRevolutionTriangulate);
  } else if (item == kOpenSource) {
    ToggleOption(d, kOpenSource, gRevolutionOpenSourceSurface);
  } else if (item == kHelixButton) {
    // The type is already stored in gRevolutionType when a nested dialog opens. The helix page
    // depends on this, since it chooses its active items from that global.
    RunDialog(5117);
  } else if (item == kScrewButton) {
    RunDialog(5119);
  } else if (item == kStairButton) {
    RunDialog(5118);
  } else if (item == kStatus) {
    RunDialog(kStatusOfObjects);
  }
}

constexpr OptionDialog kDialog = {Open, Check, Click, nullptr, kFields};
}  // namespace revolution

// ---------------------------------------------------------------------------------------------
// Helix Options

namespace helix {
constexpr std::int16_t kWholeTurnsPerStep = 97;
constexpr std::int16_t kMethodFirst = 4;
constexpr std::int16_t kRadius = 8;
constexpr std::int16_t kSteps = 11;
constexpr std::int16_t kCycles = 13;
constexpr std::int16_t kAngle = 16;
constexpr std::int16_t kLength = 19;
constexpr std::int16_t kAngleModeFirst = 21;
constexpr std::int16_t kScalePath = 24;
constexpr std::int16_t kWidth = 26;
constexpr std::int16_t kPathLength = 29;
constexpr std::int16_t kScaleSource = 31;
constexpr std::int16_t kScaleX = 33;
constexpr std::int16_t kScaleY = 36;
constexpr std::int16_t kRotateSource = 38;
constexpr std::int16_t kRotation = 39;
constexpr std::int16_t kAroundFirst = 41;
constexpr std::int16_t kLock = 45;
constexpr std::int16_t kLockPicture = 46;
constexpr std::int16_t kFields[] = {kRadius, kSteps,   kCycles, kAngle,  kLength,   kWidth,
                                    kPathLength, kScaleX, kScaleY, kRotation, 0};

int Type() { return gRevolutionType; }
// Type 1 is the one that can scale and rotate its source. The value -1 is let through as well, so
// the two source boxes are active for it, though the tests for exactly type 1 still fail.
bool SourceType() { return Type() == 1 || Type() == -1; }

// The radius is editable only for types 2, 3 and -1, as set in Open. For the other types the steps
// field serves, because nothing on this page makes it read-only.
std::int16_t FirstField(DialogPtr d) { return IsFieldEditable(d, kRadius) ? kRadius : kSteps; }

// Method 1 is defined by the number of cycles and the other two by an angle, so exactly one of the
// two fields is editable. Click and Finish use the same test to choose the field to focus and must
// change along with this one.
void ApplyMethod(DialogPtr d) {
  SetFieldEditable(d, kCycles, gHelixOptions.method == 1);
  SetFieldEditable(d, kAngle, gHelixOptions.method != 1);
}

void ApplyScaleSource(DialogPtr d, bool opening) {
  // The type matters to the two scale fields only while the page opens; after a click the box
  // alone decides. The lock needs both the box and type 1 in either case.
  const bool on = gHelixOptions.scaleSource && (!opening || Type() == 1);
  SetFieldEditable(d, kScaleX, on);
  SetFieldEditable(d, kScaleY, on);
  SetItemActive(d, kLock, gHelixOptions.scaleSource && Type() == 1);
}

void ApplyRotateSource(DialogPtr d, bool opening) {
  const bool on = gHelixOptions.rotateSource && (!opening || Type() == 1);
  SetFieldEditable(d, kRotation, on);
  SetItemActive(d, kAroundFirst, opening ? Type() == 1 : gHelixOptions.rotateSource != 0);
}

// When a box has made the focused field read-only the focus moves on without a check.
void KeepFocusEditable(DialogPtr d) {
  // Called after a box has been toggled and the fields updated. If the focus is still on an
  // editable field, or there is none, nothing happens. Otherwise it goes to the X scale if that is
  // in use, then to the rotation, then to the first field. Switching off path scaling with the
  // focus in the width field takes one of these routes.
  const std::int16_t focused = FocusedField(d);
  if (!focused || IsFieldEditable(d, focused)) return;
  std::int16_t next = FirstField(d);
  if (gHelixOptions.scaleSource && Type() == 1)
    next = kScaleX;
  else if (gHelixOptions.rotateSource && Type() == 1)
    next = kRotation;
  FocusField(d, next);
}

void Open(DialogPtr d, std::int32_t) {
  HelixOptions& o = gHelixOptions;
  const int t = Type();
  ShowRadioGroup(d, kMethodFirst, 3, o.method);
  ShowLength(d, kRadius, o.radius);
  ShowInteger(d, kSteps, o.steps);
  ShowReal(d, kCycles, o.cycles);
  ShowAngle(d, kAngle, o.angle);
  ShowLength(d, kLength, o.length);
  // Type 3 has no angle mode. Passing -1, which is no button's index, shows none of the three as
  // chosen and leaves the stored mode alone for the types that use it.
  ShowRadioGroup(d, kAngleModeFirst, 3, t == 3 ? -1 : o.angleMode);
  ShowCheckBox(d, kScalePath, o.scalePath);
  ShowReal(d, kWidth, o.pathWidthScale);
  ShowReal(d, kPathLength, o.pathLengthScale);
  ShowCheckBox(d, kScaleSource, o.scaleSource);
  ShowReal(d, kScaleX, o.sourceScaleX);
  ShowReal(d, kScaleY, o.sourceScaleY);
  ShowCheckBox(d, kRotateSource, o.rotateSource);
  ShowAngle(d, kRotation, o.sourceRotation);
  ShowCheckBox(d, kAroundFirst, o.aroundFirstPoint);
  ShowCheckBox(d, kLock, gHelixScaleLock);
  // From here on the type decides which items are active. Type 3 loses the length, the angle modes
  // and the path length scale, but keeps the width scale when path scaling is on.
  SetFieldEditable(d, kRadius, t == 2 || t == 3 || t == -1);
  ApplyMethod(d);
  SetFieldEditable(d, kLength, t != 3);
  for (std::int16_t i = 0; i < 3; ++i) SetItemActive(d, static_cast<std::int16_t>(kAngleModeFirst + i), t != 3);
  SetFieldEditable(d, kWidth, o.scalePath);
  SetFieldEditable(d, kPathLength, o.scalePath && t != 3);
  SetItemActive(d, kScaleSource, SourceType());
  SetItemActive(d, kRotateSource, SourceType());
  ApplyScaleSource(d, true);
  ApplyRotateSource(d, true);
  Rect lock{};
  GetDialogItemRect(d, kLockPicture, &lock);
  ResizeRectAroundCenter(&lock, 7, 10);
  SetDialogItemRect(d, kLockPicture, &lock);
  // Checks and clicks write into these globals directly, so both are handed to SaveOption before
  // the user can change anything. The scale lock is a variable of its own outside gHelixOptions
  // and needs its own call.
  SaveOption(d, gHelixOptions);
  SaveOption(d, gHelixScaleLock);
  SetFocusedField(d, FirstField(d));
}

// With the lock on the two source scales stay equal.
void MatchScales(DialogPtr d, bool fromY) {
  HelixOptions& o = gHelixOptions;
  if (fromY)
    o.sourceScaleX = o.sourceScaleY;
  else
    o.sourceScaleY = o.sourceScaleX;
  ShowReal(d, kScaleX, o.sourceScaleX);
  ShowReal(d, kScaleY, o.sourceScaleY);
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  HelixOptions& o = gHelixOptions;
  switch (field) {
    case kRadius:
      if (ReadLengthField(d, field, &o.radius, FieldName(244), true)) return 1;
      ShowLength(d, field, o.radius);
      break;
    case kSteps:
      if (ReadIntegerField(d, field, &o.steps, FieldName(245), 3, 32767)) return 1;
      ShowInteger(d, field, o.steps);
      break;
    case kCycles:
      if (ReadRealField(d, field, &o.cycles, FieldName(246), 0.0)) return 1;
      ShowReal(d, field, o.cycles);
      break;
    case kAngle:
      if (ReadAngleField(d, field, &o.angle, "")) return 1;
      ShowAngle(d, field, o.angle);
      break;
    case kLength:
      if (ReadLengthField(d, field, &o.length, FieldName(247), true)) return 1;
      ShowLength(d, field, o.length);
      break;
    case kWidth:
      if (ReadRealField(d, field, &o.pathWidthScale, FieldName(248), 0.0)) return 1;
      ShowReal(d, field, o.pathWidthScale);
      break;
    case kPathLength:
      if (ReadRealField(d, field, &o.pathLengthScale, FieldName(248), 0.0)) return 1;
      ShowReal(d, field, o.pathLengthScale);
      break;
    case kScaleX:
    case kScaleY: {
      // The reference lets both scales share one read with the same lower limit of 0.0. With the
      // lock on, the field just read is the source and its partner is overwritten, so the order of
      // the typing decides and not a fixed axis.
      double& v = field == kScaleX ? o.sourceScaleX : o.sourceScaleY;
      if (ReadRealField(d, field, &v, FieldName(248), 0.0)) return 1;
      ShowReal(d, field, v);
      if (gHelixScaleLock) MatchScales(d, field == kScaleY);
      break;
    }
    case kRotation:
      if (ReadAngleField(d, field, &o.sourceRotation, "")) return 1;
      ShowAngle(d, field, o.sourceRotation);
      break;
    default:
      break;
  }
  return 0;
}

void ClickLock(DialogPtr d) {
  // The picture beside the lock box leads here too and has no active state of its own in this
  // code, so the box's state is tested for both.
  if (!IsItemActive(d, kLock)) return;
  const std::int16_t focused = FocusedField(d);
  const bool onScale = focused == kScaleX || focused == kScaleY;
  // Locking copies one scale over the other, so text still being typed in a scale field must be
  // read first. If it is refused, the lock stays off and the focus stays put. Unlocking copies
  // nothing and needs no check.
  if (!gHelixScaleLock && onScale && CheckFocusedField(d)) return;
  // A focused Y field makes Y the source. With the focus anywhere else X wins and Y is
  // overwritten.
  if (ToggleOption(d, kLock, gHelixScaleLock)) MatchScales(d, focused == kScaleY);
}

void Click(DialogPtr d, std::int16_t item) {
  HelixOptions& o = gHelixOptions;
  if (item >= kMethodFirst && item < kMethodFirst + 3) {
    // Clicking the chosen method again does nothing. For a real change the focused field has to
    // pass first, because ApplyMethod may make it read-only and the focus is about to leave it.
    if (item - kMethodFirst == o.method || CheckFocusedField(d)) return;
    ClickRadio(d, kMethodFirst, item, o.method);
    ApplyMethod(d);
    FocusField(d, o.method == 1 ? kCycles : kAngle);
  } else if (item >= kAngleModeFirst && item < kAngleModeFirst + 3) {
    ClickRadio(d, kAngleModeFirst, item, o.angleMode);
  } else if (item == kScalePath) {
    const bool on = ToggleOption(d, kScalePath, o.scalePath);
    SetFieldEditable(d, kWidth, on);
    SetFieldEditable(d, kPathLength, on && Type() != 3);
    // The focus goes to the newly opened field only if the current one passes its check, so a
    // refused entry is not left behind. The scale and rotation boxes below follow the same
    // pattern, and KeepFocusEditable covers the case where the box was switched off.
    if (on && !CheckFocusedField(d)) FocusField(d, kWidth);
    KeepFocusEditable(d);
  } else if (item == kScaleSource) {
    const bool on = ToggleOption(d, kScaleSource, o.scaleSource);
    ApplyScaleSource(d, false);
    if (on && !CheckFocusedField(d)) FocusField(d, kScaleX);
    KeepFocusEditable(d);
  } else if (item == kRotateSource) {
    const bool on = ToggleOption(d, kRotateSource, o.rotateSource);
    ApplyRotateSource(d, false);
    if (on && !CheckFocusedField(d)) FocusField(d, kRotation);
    KeepFocusEditable(d);
  } else if (item == kAroundFirst) {
    ToggleOption(d, kAroundFirst, o.aroundFirstPoint);
  } else if (item == kLock || item == kLockPicture) {
    ClickLock(d);
  }
}

// A step that turns a whole number of turns leaves every point at one angle: refused on OK.
std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  // This test is made here and not in Check because it concerns several settings together: each
  // field can be valid alone while the combination is not. Leaving without accepting skips it. The
  // focus goes to the field the current method uses, since the other is read-only.
  if (!accepted || !HelixStepIsWholeTurns(gHelixOptions)) return 0;
  ShowMessageAlert(d, kValueMessages, kWholeTurnsPerStep);
  FocusField(d, gHelixOptions.method == 1 ? kCycles : kAngle);
  return 1;
}

constexpr OptionDialog kDialog = {Open, Check, Click, Finish, kFields};
}  // namespace helix

// ---------------------------------------------------------------------------------------------
// Sweep Along Path Options

namespace sweep {
constexpr std::int16_t kAlignFirst = 5;
constexpr std::int16_t kStatus = 8;
constexpr std::int16_t kTypeFirst = 10;
constexpr std::int16_t kOpenSource = 14;
constexpr std::int16_t kTriangulate = 15;
constexpr std::int16_t kPreview = 16;
constexpr std::int16_t kPreserveHeight = 17;
constexpr std::int16_t kScaleSource = 18;
// The Y scale and the rotation must stay 3 and 6 items after the X scale, here 20, 23 and 26.
// CheckSweepScaleFields is given only the X item and works out the other two from it.
constexpr std::int16_t kScaleX = 20;
constexpr std::int16_t kScaleY = 23;
constexpr std::int16_t kRotateSource = 25;
constexpr std::int16_t kRotation = 26;
constexpr std::int16_t kTotal = 29;
constexpr std::int16_t kPerStep = 30;
constexpr std::int16_t kLock = 31;
constexpr std::int16_t kPerpendicular = 32;
constexpr std::int16_t kFields[] = {kScaleX, kScaleY, kRotation, 0};

// Picks the first field that Apply leaves editable: the X scale for type 0 with scaling on, the
// rotation for types 0 and 1 with rotation on, otherwise none. The conditions repeat those in
// Apply, and if they drift apart the focus can land on a read-only field.
std::int16_t StartField() {
  const SweepOptions& o = gSweepOptions;
  if (o.sweepType == 0 && o.scaleSource) return kScaleX;
  if (o.sweepType < 2 && o.rotateSource) return kRotation;
  return 0;
}

// Sets the state of the whole page from the type and the two source boxes, so it can be called
// again after any change to them. Scaling belongs to type 0 alone, while rotation serves types 0
// and 1. The checked state and the values are left as they are, so a choice returns when its type
// does.
void Apply(DialogPtr d) {
  const SweepOptions& o = gSweepOptions;
  const int t = o.sweepType;
  for (std::int16_t i = 0; i < 3; ++i) SetItemActive(d, static_cast<std::int16_t>(kAlignFirst + i), t == 0 || t == 3);
  SetItemActive(d, kOpenSource, t <= 2);
  SetItemActive(d, kTriangulate, t <= 2);
  SetItemActive(d, kPreserveHeight, t == 2);
  SetItemActive(d, kScaleSource, t == 0);
  const bool scaling = t == 0 && o.scaleSource;
  SetFieldEditable(d, kScaleX, scaling);
  SetFieldEditable(d, kScaleY, scaling);
  SetItemActive(d, kLock, scaling);
  const bool turning = t <= 1 && o.rotateSource;
  SetItemActive(d, kRotateSource, t <= 1);
  SetFieldEditable(d, kRotation, turning);
  SetItemActive(d, kTotal, turning);
  SetItemActive(d, kPerStep, turning);
  SetItemActive(d, kPerpendicular, t <= 1);
}

void Open(DialogPtr d, std::int32_t) {
  const SweepOptions& o = gSweepOptions;
  // The alignment is stored from 1 but radio groups count from 0. A stored 2 is shown as index 1,
  // which is item 6.
  ShowRadioGroup(d, kAlignFirst, 3, o.alignment - 1);
  ShowRadioGroup(d, kTypeFirst, 4, o.sweepType);
  ShowCheckBox(d, kOpenSource, o.openSourceSurface);
  ShowCheckBox(d, kTriangulate, o.triangulateNonPlanar);
  ShowCheckBox(d, kPreview, o.showPreview);
  ShowCheckBox(d, kPreserveHeight, o.preserveHeight);
  ShowCheckBox(d, kScaleSource, o.scaleSource);
  ShowReal(d, kScaleX, o.scaleX);
  ShowReal(d, kScaleY, o.scaleY);
  ShowCheckBox(d, kRotateSource, o.rotateSource);
  ShowAngle(d, kRotation, o.rotation);
  ShowRadioGroup(d, kTotal, 2, o.rotationMode);
  ShowCheckBox(d, kLock, o.scaleLock);
  ShowCheckBox(d, kPerpendicular, o.keepPerpendicular);
  Apply(d);
  SaveOption(d, gSweepOptions);
  SetFocusedField(d, StartField());
}

std::int16_t Check(DialogPtr d, std::int16_t field) { return ::CheckSweepScaleFields(d, field, kScaleX); }

void Click(DialogPtr d, std::int16_t item) {
  SweepOptions& o = gSweepOptions;
  // Taken before any toggle, so the branches below can tell whether the user was in a field that
  // the click is about to make read-only.
  const std::int16_t focused = FocusedField(d);
  if (item >= kAlignFirst && item < kAlignFirst + 3) {
    // ClickRadio works on a copy counted from 0, and the setting is written back from 1 only when
    // it reports a change. A click on item 7 gives index 2 and stores 3.
    std::int16_t choice = static_cast<std::int16_t>(o.alignment - 1);
    if (ClickRadio(d, kAlignFirst, item, choice)) o.alignment = static_cast<std::int16_t>(choice + 1);
  } else if (item >= kTypeFirst && item < kTypeFirst + 4) {
    if (ClickRadio(d, kTypeFirst, item, o.sweepType)) {
      Apply(d);
      FocusField(d, StartField());
    }
  } else if (item == kStatus) {
    RunDialog(kStatusOfObjects);
  } else if (item == kOpenSource) {
    ToggleOption(d, item, o.openSourceSurface);
  } else if (item == kTriangulate) {
    ToggleOption(d, item, o.triangulateNonPlanar);
  } else if (item == kPreview) {
    ToggleOption(d, item, o.showPreview);
  } else if (item == kPreserveHeight) {
    ToggleOption(d, item, o.preserveHeight);
  } else if (item == kPerpendicular) {
    ToggleOption(d, item, o.keepPerpendicular);
  } else if (item == kScaleSource) {
    const bool on = ToggleOption(d, item, o.scaleSource);
    Apply(d);
    if (on)
      FocusField(d, kScaleX);
    else if (focused == kScaleX || focused == kScaleY)
      FocusField(d, o.rotateSource && o.sweepType < 2 ? kRotation : 0);
  } else if (item == kRotateSource) {
    const bool on = ToggleOption(d, item, o.rotateSource);
    Apply(d);
    if (on)
      FocusField(d, kRotation);
    else if (focused == kRotation)
      FocusField(d, o.scaleSource && o.sweepType == 0 ? kScaleX : 0);
  } else if (item == kTotal || item == kPerStep) {
    ClickRadio(d, kTotal, item, o.rotationMode);
  } else if (item == kLock) {
    // A scale being typed is read before the lock is touched, because the lock copies the stored
    // value and not the text. A refused entry leaves the lock unchanged.
    if ((focused == kScaleX || focused == kScaleY) && CheckFocusedField(d)) return;
    ::ToggleSweepScaleLock(d, item, kScaleX, focused);
  }
}

constexpr OptionDialog kDialog = {Open, Check, Click, nullptr, kFields};
}  // namespace sweep

// ---------------------------------------------------------------------------------------------
// Spiral Stair Options

namespace stair {
constexpr std::int16_t kInside = 5;
constexpr std::int16_t kOutside = 7;
constexpr std::int16_t kHeight = 9;
constexpr std::int16_t kByRiser = 10;
constexpr std::int16_t kRiser = 11;
constexpr std::int16_t kBySteps = 13;
constexpr std::int16_t kSteps = 14;
constexpr std::int16_t kByTotalAngle = 18;
constexpr std::int16_t kTotalAngle = 19;
constexpr std::int16_t kByStepAngle = 21;
constexpr std::int16_t kStepAngle = 22;
constexpr std::int16_t kByStepWidth = 24;
constexpr std::int16_t kStepWidth = 25;
constexpr std::int16_t kSegments = 29;
constexpr std::int16_t kFields[] = {kInside,     kOutside,   kHeight,    kRiser,    kSteps,
                                    kTotalAngle, kStepAngle, kStepWidth, kSegments, 0};
// The radio items and their fields are paired by index, and that index is the value stored in
// heightControl or lengthControl. The order is therefore part of the setting's meaning:
// lengthControl 1 is the step angle.
constexpr std::int16_t kHeightRadios[2] = {kByRiser, kBySteps};
constexpr std::int16_t kHeightFields[2] = {kRiser, kSteps};
constexpr std::int16_t kLengthRadios[3] = {kByTotalAngle, kByStepAngle, kByStepWidth};
constexpr std::int16_t kLengthFields[3] = {kTotalAngle, kStepAngle, kStepWidth};

// The radio items are not consecutive (10 and 13, then 18, 21 and 24), so the helpers that count
// from a first item cannot be used. Each button is set by comparing its index with the setting,
// and its field is made editable by the same test. Fields not chosen keep their values but cannot
// be typed in.
void ShowChoices(DialogPtr d) {
  const SpiralStairOptions& o = gSpiralStairOptions;
  for (int i = 0; i < 2; ++i) {
    ShowCheckBox(d, kHeightRadios[i], o.heightControl == i);
    SetFieldEditable(d, kHeightFields[i], o.heightControl == i);
  }
  for (int i = 0; i < 3; ++i) {
    ShowCheckBox(d, kLengthRadios[i], o.lengthControl == i);
    SetFieldEditable(d, kLengthFields[i], o.lengthControl == i);
  }
}

void Open(DialogPtr d, std::int32_t) {
  const SpiralStairOptions& o = gSpiralStairOptions;
  ShowLength(d, kInside, o.insideRadius);
  ShowLength(d, kOutside, o.outsideRadius);
  ShowLength(d, kHeight, o.totalHeight);
  ShowLength(d, kRiser, o.riserHeight);
  ShowInteger(d, kSteps, o.steps);
  ShowAngle(d, kTotalAngle, o.totalAngle);
  ShowAngle(d, kStepAngle, o.stepAngle);
  ShowLength(d, kStepWidth, o.stepWidth);
  ShowInteger(d, kSegments, o.segmentsPerStep);
  ShowChoices(d);
  SaveOption(d, gSpiralStairOptions);
  SetFocusedField(d, kInside);
}

// A length that must stay on one side of another: the message is told and the old
// value kept, and the field passes so the focus moves on.
std::int16_t CheckRadius(DialogPtr d, std::int16_t field, double* value, std::int16_t name, bool inside) {
  SpiralStairOptions& o = gSpiralStairOptions;
  // The entry is read into a copy, so a radius on the wrong side never reaches the setting. Equal
  // radii are accepted. With an outside radius of 48, an inside entry of 60 brings up message 55
  // and the field goes back to its former value, while 48 itself is stored.
  double v = *value;
  if (ReadLengthField(d, field, &v, FieldName(name), true)) return 1;
  if (inside ? v > o.outsideRadius : v < o.insideRadius)
    ShowMessageAlert(d, kValueMessages, inside ? 55 : 56);
  else
    *value = v;
  ShowLength(d, field, *value);
  return 0;
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  SpiralStairOptions& o = gSpiralStairOptions;
  auto length = [&](double* v, std::int16_t name) {
    // The returns spell out int16_t so that the lambda has the same result type as Check, which
    // passes its result straight on. Nothing here recalculates another field: a new riser height
    // leaves the step count as it was.
    if (ReadLengthField(d, field, v, FieldName(name), true)) return std::int16_t{1};
    ShowLength(d, field, *v);
    return std::int16_t{0};
  };
  auto angle = [&](double* v) {
    if (ReadAngleField(d, field, v, "")) return std::int16_t{1};
    ShowAngle(d, field, *v);
    return std::int16_t{0};
  };
  auto count = [&](std::int16_t* v, std::int16_t name) {
    if (ReadIntegerField(d, field, v, FieldName(name), 1, 32767)) return std::int16_t{1};
    ShowInteger(d, field, *v);
    return std::int16_t{0};
  };
  switch (field) {
    case kInside:
      return CheckRadius(d, field, &o.insideRadius, 249, true);
    case kOutside:
      return CheckRadius(d, field, &o.outsideRadius, 250, false);
    case kHeight:
      return length(&o.totalHeight, 251);
    case kRiser:
      return length(&o.riserHeight, 252);
    case kSteps:
      return count(&o.steps, 253);
    case kTotalAngle:
      return angle(&o.totalAngle);
    case kStepAngle:
      return angle(&o.stepAngle);
    case kStepWidth:
      return length(&o.stepWidth, 254);
    case kSegments:
      return count(&o.segmentsPerStep, 255);
    default:
      return 0;
  }
}

void Click(DialogPtr d, std::int16_t item) {
  SpiralStairOptions& o = gSpiralStairOptions;
  for (int i = 0; i < 2; ++i)
    if (item == kHeightRadios[i] && o.heightControl != i) {
      o.heightControl = static_cast<std::uint8_t>(i);
      ShowChoices(d);
      FocusField(d, kHeightFields[i]);
    }
  for (int i = 0; i < 3; ++i)
    if (item == kLengthRadios[i] && o.lengthControl != i) {
      o.lengthControl = static_cast<std::uint8_t>(i);
      ShowChoices(d);
      FocusField(d, kLengthFields[i]);
    }
}

constexpr OptionDialog kDialog = {Open, Check, Click, nullptr, kFields};
}  // namespace stair

// ---------------------------------------------------------------------------------------------
// Screw/Bolt Options

namespace screw {
constexpr std::int16_t kDiagram = 4;
constexpr std::int16_t kTip = 7;
constexpr std::int16_t kTipLength = 8;
constexpr std::int16_t kBodyRadius = 11;
constexpr std::int16_t kBodyLength = 12;
constexpr std::int16_t kNeck = 13;
constexpr std::int16_t kNeckRadius = 14;
constexpr std::int16_t kNeckLength = 16;
constexpr std::int16_t kHead = 18;
constexpr std::int16_t kHeadRadius = 19;
constexpr std::int16_t kHeadLength = 21;
constexpr std::int16_t kShapeFirst = 23;
constexpr std::int16_t kSlotFirst = 28;
constexpr std::int16_t kTotalLength = 32;
constexpr std::int16_t kThreadPicture = 33;
constexpr std::int16_t kByCycles = 34;
constexpr std::int16_t kByDistance = 35;
constexpr std::int16_t kCycles = 36;
constexpr std::int16_t kDistance = 38;
constexpr std::int16_t kShaft = 41;
constexpr std::int16_t kDepth = 45;
constexpr std::int16_t kPoints = 47;
constexpr std::int16_t kFields[] = {kTipLength, kBodyRadius, kBodyLength, kNeckRadius, kNeckLength, kHeadRadius,
                                    kHeadLength, kCycles, kDistance, kShaft, kDepth, kPoints, 0};
constexpr std::int16_t kDiagramPicture = 2100;
constexpr std::int16_t kThreadPictureId = 2101;
constexpr std::int16_t kFirstShapePicture = 2102;
constexpr double kMinimumShaft = 1.0;
constexpr double kMaximumShaft = 99.0;

// Brings the editable fields in line with the part boxes and the thread mode. Mode 0 takes the
// cycles, mode 1 the distance and the shaft. The body fields are not touched here, so the body
// radius can take the focus when a part is switched off.
void ApplyParts(DialogPtr d) {
  const ScrewBoltOptions& o = gScrewBoltOptions;
  SetFieldEditable(d, kTipLength, o.hasTip);
  SetFieldEditable(d, kNeckRadius, o.hasNeck);
  SetFieldEditable(d, kNeckLength, o.hasNeck);
  SetFieldEditable(d, kHeadRadius, o.hasHead);
  SetFieldEditable(d, kHeadLength, o.hasHead);
  SetFieldEditable(d, kCycles, o.threadMode == 0);
  SetFieldEditable(d, kDistance, o.threadMode == 1);
  SetFieldEditable(d, kShaft, o.threadMode == 1);
}

// The total is not stored anywhere: DrawItem works it out from the settings each time, so a change
// shows only once the item is redrawn.
void InvalidateTotal(DialogPtr d) { RedrawUserItem(d, kTotalLength); }

// Declared ahead because Open installs it as the callback of the user items.
void DrawItem(DialogPtr d, std::int16_t item);

// The shaft is edited as a percentage of the thread distance; the setting stays a fraction.
void ShowShaft(DialogPtr d) { ShowReal(d, kShaft, gScrewBoltOptions.shaftFraction * 100.0); }

void Open(DialogPtr d, std::int32_t) {
  const ScrewBoltOptions& o = gScrewBoltOptions;
  ShowCheckBox(d, kTip, o.hasTip);
  ShowLength(d, kTipLength, o.tipLength);
  ShowLength(d, kBodyRadius, o.bodyRadius);
  ShowLength(d, kBodyLength, o.bodyLength);
  ShowCheckBox(d, kNeck, o.hasNeck);
  ShowLength(d, kNeckRadius, o.neckRadius);
  ShowLength(d, kNeckLength, o.neckLength);
  ShowCheckBox(d, kHead, o.hasHead);
  ShowLength(d, kHeadRadius, o.headRadius);
  ShowLength(d, kHeadLength, o.headLength);
  ShowRadioGroup(d, kSlotFirst, 3, o.headSlot);
  ShowRadioGroup(d, kByCycles, 2, o.threadMode);
  ShowInteger(d, kCycles, o.cycles);
  ShowLength(d, kDistance, o.threadDistance);
  ShowShaft(d);
  ShowLength(d, kDepth, o.threadDepth);
  ShowInteger(d, kPoints, o.pointsPerCycle);
  ApplyParts(d);
  for (std::int16_t item : {kDiagram, kThreadPicture, kTotalLength}) SetDialogUserItem(d, item, DrawItem);
  for (std::int16_t i = 0; i < 5; ++i) SetDialogUserItem(d, static_cast<std::int16_t>(kShapeFirst + i), DrawItem);
  SaveOption(d, gScrewBoltOptions);
  SetFocusedField(d, kBodyRadius);
}

std::int16_t CheckShaft(DialogPtr d) {
  ScrewBoltOptions& o = gScrewBoltOptions;
  double percent = o.shaftFraction * 100.0;
  // The percentage as calculated from the fraction is kept for comparison. The fraction is written
  // only if the value read differs, so an unchanged one is not put through the multiplication by
  // 100 and back by 0.01. An entry of 25 stores 0.25.
  const double shown = percent;
  if (ReadRealField(d, kShaft, &percent, FieldName(265), kMinimumShaft)) return 1;
  // The reader enforces the lower limit of 1 and refuses the field, but too large a value is
  // handled here: 99.5 brings up the message, the old percentage is shown again and the field
  // passes.
  if (percent > kMaximumShaft)
    ShowMessageAlert(d, kValueMessages, 59);
  else if (percent != shown)
    o.shaftFraction = percent * 0.01;
  ShowShaft(d);
  return 0;
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  ScrewBoltOptions& o = gScrewBoltOptions;
  // Returns true when the field passes, the opposite sense to the readers and to Check itself. The
  // last argument is false only for the thread depth.
  auto length = [&](double* value, std::int16_t name, bool positive) {
    double v = *value;
    if (ReadLengthField(d, field, &v, FieldName(name), positive)) return false;
    // These two branches keep the tip within the body. With a body of 10, a tip of 12 is reported
    // and the old tip stays; with a tip of 5, a body of 4 is reported in the same way. A body
    // shorter than the tip is accepted while the tip is switched off, and Click settles that when
    // the tip comes back.
    if (field == kTipLength && v > o.bodyLength) {
      ShowMessageAlert(d, kValueMessages, 57);
    } else if (field == kBodyLength && o.hasTip && v < o.tipLength) {
      ShowMessageAlert(d, kValueMessages, 58);
    } else {
      *value = v;
    }
    ShowLength(d, field, *value);
    return true;
  };
  bool passed = true;
  switch (field) {
    case kTipLength:
      passed = length(&o.tipLength, 256, true);
      break;
    case kBodyRadius:
      passed = length(&o.bodyRadius, 257, true);
      break;
    case kBodyLength:
      passed = length(&o.bodyLength, 258, true);
      break;
    case kNeckRadius:
      passed = length(&o.neckRadius, 259, true);
      break;
    case kNeckLength:
      passed = length(&o.neckLength, 260, true);
      break;
    case kHeadRadius:
      passed = length(&o.headRadius, 261, true);
      break;
    case kHeadLength:
      passed = length(&o.headLength, 262, true);
      break;
    case kDistance:
      passed = length(&o.threadDistance, 264, true);
      break;
    case kDepth:
      passed = length(&o.threadDepth, 266, false);
      break;
    case kCycles:
      passed = !ReadIntegerField(d, field, &o.cycles, FieldName(263), 1, 32767);
      if (passed) ShowInteger(d, field, o.cycles);
      break;
    case kPoints:
      passed = !ReadIntegerField(d, field, &o.pointsPerCycle, FieldName(267), 3, 32767);
      if (passed) ShowInteger(d, field, o.pointsPerCycle);
      break;
    case kShaft:
      passed = !CheckShaft(d);
      break;
    default:
      break;
  }
  if (!passed) return 1;
  InvalidateTotal(d);
  return 0;
}

// A part turned on takes the focus to its field; turned off, it moves the focus off it.
void TogglePart(DialogPtr d, std::int16_t box, std::uint8_t& flag, std::int16_t field, std::int16_t focusOn) {
  const bool on = ToggleOption(d, box, flag);
  // The fields must become editable before the focus can move to one of them.
  ApplyParts(d);
  InvalidateTotal(d);
  const std::int16_t focused = FocusedField(d);
  if (on) {
    if (!CheckFocusedField(d)) FocusField(d, focusOn);
  } else if (focused == field || (box == kNeck && focused == kNeckLength) || (box == kHead && focused == kHeadRadius)) {
    FocusField(d, kBodyRadius);
  }
}

void Click(DialogPtr d, std::int16_t item) {
  ScrewBoltOptions& o = gScrewBoltOptions;
  if (item == kTip) {
    TogglePart(d, kTip, o.hasTip, kTipLength, kTipLength);
    // The body may have been made shorter while the tip was off. Here the body gives way, unlike
    // in Check: with a tip of 5 and a body of 3, switching the tip on tells the user and raises
    // the body to 5, which also changes the total.
    if (o.hasTip && o.bodyLength < o.tipLength) {
      ShowMessageAlert(d, kValueMessages, 58);
      o.bodyLength = o.tipLength;
      ShowLength(d, kBodyLength, o.bodyLength);
      InvalidateTotal(d);
    }
  } else if (item == kNeck) {
    TogglePart(d, kNeck, o.hasNeck, kNeckRadius, kNeckRadius);
  } else if (item == kHead) {
    TogglePart(d, kHead, o.hasHead, kHeadLength, kHeadLength);
  } else if (item >= kShapeFirst && item < kShapeFirst + 5) {
    const auto old = static_cast<std::int16_t>(kShapeFirst + o.headShape);
    if (old == item) return;
    o.headShape = static_cast<std::uint8_t>(item - kShapeFirst);
    // The chosen shape is marked only while being drawn, so the old item must be redrawn to lose
    // its inversion and the new one to gain it.
    RedrawUserItem(d, old);
    RedrawUserItem(d, item);
  } else if (item >= kSlotFirst && item < kSlotFirst + 3) {
    ClickRadio(d, kSlotFirst, item, o.headSlot);
  } else if (item == kByCycles || item == kByDistance) {
    if (ClickRadio(d, kByCycles, item, o.threadMode)) {
      // The new mode's field is made editable before it receives the focus.
      ApplyParts(d);
      FocusField(d, o.threadMode == 0 ? kCycles : kDistance);
    }
  }
}

void DrawPictureIn(std::int16_t id, const Rect& r) {
  PicHandle picture = GetPicture(id);
  // If the picture cannot be loaded the item is simply not drawn. Otherwise the handle is fetched
  // and released on each draw and nothing is kept between them.
  if (!picture) return;
  DrawPicture(picture, &r);
  KillPicture(picture);
}

// The screw's user items: the diagram in its frame, the thread picture, the head shapes
// (the chosen one inverted) and the Total Length.
void DrawItem(DialogPtr d, std::int16_t item) {
  const ScrewBoltOptions& o = gScrewBoltOptions;
  // The port is switched to the dialog for the drawing and put back at the end. The branches run
  // on to that single exit, and a return from one of them would leave the dialog as the current
  // port.
  GrafPtr saved = CurrentPort();
  SetPort(d);
  Rect r{};
  GetDialogItemRect(d, item, &r);
  if (item == kDiagram) {
    EraseRect(&r);
    DrawPictureIn(kDiagramPicture, r);
    // The frame lies 3 units outside the item's rectangle on all sides, so it does not cover the
    // picture.
    Rect frame{r.left - 3, r.top - 3, r.right + 3, r.bottom + 3};
    FrameRect(&frame);
  } else if (item == kThreadPicture) {
    DrawPictureIn(kThreadPictureId, r);
  } else if (item >= kShapeFirst && item < kShapeFirst + 5) {
    const auto shape = static_cast<std::int16_t>(item - kShapeFirst);
    DrawPictureIn(static_cast<std::int16_t>(kFirstShapePicture + shape), r);
    // Inverting flips whatever is on the screen, so the picture has to be drawn first; a second
    // inversion over the same image would cancel the mark. The cast relies on Rect having the same
    // layout as the Windows RECT. Shapes 0 to 4 use pictures 2102 to 2106.
    if (shape == o.headShape) win32::InvertRect(gCurrentPortDC, reinterpret_cast<const win32::RECT*>(&r));
  } else if (item == kTotalLength) {
    char text[kUnitTextSize];
    FormatLength(ScrewBoltTotalLength(o), text, 0);
    DrawDialogTextBox(d, nullptr, kTotalLength, text, 0, 0, 0, 0, 0);
  }
  SetPort(saved);
}

constexpr OptionDialog kDialog = {Open, Check, Click, nullptr, kFields};
}  // namespace screw

// ---------------------------------------------------------------------------------------------
// Parallel Objects

namespace parallel {
constexpr std::int16_t kKindFirst = 4;
constexpr std::int16_t kSingleFirst = 6;
constexpr std::int16_t kDoubleFirst = 8;
constexpr std::int16_t kOffsetFields[4] = {13, 15, 18, 20};
constexpr std::int16_t kStatus = 21;
constexpr std::int16_t kFields[] = {13, 15, 18, 20, 0};

// Kind 0 opens the two single-side buttons and kind 1 the three double-side ones. The four offset
// fields are not affected by the kind.
void Apply(DialogPtr d) {
  const ParallelOptions& o = gParallelOptions;
  for (std::int16_t i = 0; i < 2; ++i) SetItemActive(d, static_cast<std::int16_t>(kSingleFirst + i), o.kind == 0);
  for (std::int16_t i = 0; i < 3; ++i) SetItemActive(d, static_cast<std::int16_t>(kDoubleFirst + i), o.kind == 1);
}

void Open(DialogPtr d, std::int32_t) {
  const ParallelOptions& o = gParallelOptions;
  ShowRadioGroup(d, kKindFirst, 2, o.kind);
  ShowRadioGroup(d, kSingleFirst, 2, o.singleSide);
  ShowRadioGroup(d, kDoubleFirst, 3, o.doubleSide);
  for (int i = 0; i < 4; ++i) ShowLength(d, kOffsetFields[i], o.offsets[i]);
  Apply(d);
  SaveOption(d, gParallelOptions);
  SetFocusedField(d, kOffsetFields[0]);
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  // The position in kOffsetFields is also the index into offsets, so item 18, the third entry,
  // goes to offsets[2]. An item that is not in the table passes unread.
  for (int i = 0; i < 4; ++i) {
    if (field != kOffsetFields[i]) continue;
    if (ReadLengthField(d, field, &gParallelOptions.offsets[i], FieldName(103), true)) return 1;
    ShowLength(d, field, gParallelOptions.offsets[i]);
  }
  return 0;
}

void Click(DialogPtr d, std::int16_t item) {
  ParallelOptions& o = gParallelOptions;
  if (item >= kKindFirst && item < kKindFirst + 2) {
    if (ClickRadio(d, kKindFirst, item, o.kind)) Apply(d);
  } else if (item >= kSingleFirst && item < kSingleFirst + 2) {
    ClickRadio(d, kSingleFirst, item, o.singleSide);
  } else if (item >= kDoubleFirst && item < kDoubleFirst + 3) {
    ClickRadio(d, kDoubleFirst, item, o.doubleSide);
  } else if (item == kStatus) {
    RunDialog(kStatusOfObjects);
  }
}

constexpr OptionDialog kDialog = {Open, Check, Click, nullptr, kFields};
}  // namespace parallel

}  // namespace

// The pages live in an unnamed namespace and reuse the names Open, Check, Click and kDialog in
// their own inner namespaces. These constants are what gives them distinct names outside it.
const OptionDialog kDerivativeSurfaceDialog = kDerivativeSurface;
const OptionDialog kSeparateOptionsDialog = kSeparate;
const OptionDialog kRevolutionOptionsDialog = revolution::kDialog;
const OptionDialog kHelixOptionsDialog = helix::kDialog;
const OptionDialog kSweepOptionsDialog = sweep::kDialog;
const OptionDialog kSpiralStairDialog = stair::kDialog;
const OptionDialog kScrewBoltDialog = screw::kDialog;
const OptionDialog kParallelObjectsDialog = parallel::kDialog;

// Works for a dialog whose Y scale and rotation sit 3 and 6 items after the X scale. With the lock
// on, the scale just read is copied to the other: a Y of 2 makes X 2 as well, and both fields are
// shown again. Items other than these three pass unread. The scales are read with kAnyValue, not
// with the 0.0 limit of the helix scales.
std::int16_t CheckSweepScaleFields(DialogPtr d, std::int16_t field, std::int16_t xField) {
  SweepOptions& o = gSweepOptions;
  const std::int16_t yField = static_cast<std::int16_t>(xField + 3), angleField = static_cast<std::int16_t>(xField + 6);
  if (field == xField || field == yField) {
    double& v = field == xField ? o.scaleX : o.scaleY;
    if (ReadRealField(d, field, &v, FieldName(248), kAnyValue)) return 1;
    if (o.scaleLock) (field == xField ? o.scaleY : o.scaleX) = v;
    ShowReal(d, xField, o.scaleX);
    ShowReal(d, yField, o.scaleY);
  } else if (field == angleField) {
    if (ReadAngleField(d, field, &o.rotation, "")) return 1;
    ShowAngle(d, field, o.rotation);
  }
  return 0;
}

// The caller passes the field that was focused at the click, and should have read its text
// already, since only stored values are copied. A focused Y field makes Y the source; with any
// other focus, or none, X is.
void ToggleSweepScaleLock(DialogPtr d, std::int16_t lockItem, std::int16_t xField, std::int16_t focused) {
  SweepOptions& o = gSweepOptions;
  ToggleOption(d, lockItem, o.scaleLock);
  const std::int16_t yField = static_cast<std::int16_t>(xField + 3);
  if (focused == yField)
    o.scaleX = o.scaleY;
  else
    o.scaleY = o.scaleX;
  ShowReal(d, xField, o.scaleX);
  ShowReal(d, yField, o.scaleY);
}
