/*
 * Runs the snap, zoom and display scale dialogs and copies snap and grid settings between the
 * windows of a project. The snap dialogs edit the current window's record in place: opening shows
 * the values and hands them to SaveOption, checks and clicks change the record at once, and an
 * accepted end passes the settings on if the project's all-windows flag is set. Snap Options
 * reuses the single dialogs' code by adding an offset to their item numbers. Zoom settings are
 * globals and need no window, while the display scale is held in an option value and applied when
 * the dialog is accepted.
 */
#include "tools/options/snapdialogs.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/dialogrunner.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "base/windowservices.h"
#include "model/windowupdates.h"
#include "toolbox/dialogs.h"
#include "toolbox/resources.h"
#include "tools/options/optiondialogs.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "views/awaiting.h"
#include "views/redraw.h"
#include "views/rulers.h"
#include "views/viewcontrol.h"
#include "views/zoomsettings.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegrees = 180.0 / kPi;

// A window without project flags counts as not sharing its settings.
bool AllWindows(const WindowRecord& w) { return w.project.projectFlags && (*w.project.projectFlags & kAllProjectWindows); }

// Copies a field of the current window's record to the project's other windows.
template <class T>
void Propagate(std::int16_t slot, T& field, std::int32_t bytes, std::int16_t mode) {
  WindowRecord& w = gWindowRecords[slot];
  const auto offset = reinterpret_cast<const std::uint8_t*>(&field) - reinterpret_cast<const std::uint8_t*>(&w);
  PropagateWindowSetting(slot, static_cast<std::int32_t>(offset), bytes, mode);
}

// The dialogs edit the current window; without one they end at once.
bool OpenOnWindow(DialogPtr d) {
  if (CurrentWindowRecord()) return true;
  EndDialogOnItem(d, cancel);
  return false;
}

// Each other window of the slot's project with the slot's window kind, in the project's ring.
template <class Each>
void ForEachProjectSibling(std::int16_t slot, Each each) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return;
  std::int16_t s = gWindowRecords[slot].nextWindow;
  // The step count bounds the walk in case the links never lead back to the slot, and a link
  // outside the table ends it.
  for (std::int16_t n = 0; n < gWindowSlotCount && s >= 0 && s < gWindowSlotCount && s != slot; ++n) {
    if (gWindowRecords[s].kind == gWindowRecords[slot].kind) each(s, gWindowRecords[s]);
    s = gWindowRecords[s].nextWindow;
  }
}

// ---------------------------------------------------------------------------------------------
// Grid Snap Options

namespace grid {
constexpr std::int16_t kModuleFirst = 5;
constexpr std::int16_t kLock = 11;
constexpr std::int16_t kMatch = 12;
constexpr std::int16_t kFields[] = {5, 6, 7, 0};

// Items 5, 6 and 7 are the three modules; subtracting kModuleFirst gives the index 0 to 2.
bool IsModule(std::int16_t item) { return item >= kModuleFirst && item < kModuleFirst + 3; }

void ShowModules(DialogPtr d, const double* module) {
  for (std::int16_t i = 0; i < 3; ++i) ShowLength(d, static_cast<std::int16_t>(kModuleFirst + i), module[i]);
}

// Stores one module field; with Match Grid Module on, what was typed is dropped.
std::int16_t StoreModule(DialogPtr d, WindowRecord& w, std::int16_t field, double* module) {
  // A reference into the module array, so a successful read stores the value directly.
  double& v = module[field - kModuleFirst];
  if (SnapFlags(w) & kMatchGridModule) {
    ShowLength(d, field, v);
    return 0;
  }
  if (ReadLengthField(d, field, &v, FieldName(24), true)) return 1;
  // With the lock on, one typed value goes to all three axes: 2 typed in the second field gives 2,
  // 2, 2. That is why the three fields are shown again, not just the one that was read.
  if (SnapFlags(w) & kXYZSnapLock) module[0] = module[1] = module[2] = v;
  ShowModules(d, module);
  return 0;
}

// SaveOption gets the modules and the flags before a click can change either of them.
void Open(DialogPtr d, std::int32_t) {
  if (!OpenOnWindow(d)) return;
  WindowRecord& w = *CurrentWindowRecord();
  ShowModules(d, w.snapModule);
  ShowCheckBox(d, kLock, SnapFlags(w) & kXYZSnapLock);
  ShowCheckBox(d, kMatch, SnapFlags(w) & kMatchGridModule);
  SaveOption(d, w.snapModule);
  SaveOption(d, SnapFlags(w));
  SetFocusedField(d, kModuleFirst);
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  WindowRecord* w = CurrentWindowRecord();
  if (!w || !IsModule(field)) return 0;
  return StoreModule(d, *w, field, w->snapModule);
}

void Click(DialogPtr d, std::int16_t item) {
  WindowRecord* w = CurrentWindowRecord();
  if (!w) return;
  std::int16_t focused = FocusedField(d);
  // The result can be ignored: when the field being left fails its check, the handler leaves the
  // local focus as it was, and that is what is written back.
  CheckGridSnapField(d, gCurrentWindow, item, &focused, w->snapModule);
  SetFocusedField(d, focused);
}

std::int16_t Finish(DialogPtr, std::int16_t accepted) {
  WindowRecord* w = CurrentWindowRecord();
  // The record already holds the edits, so accepting has nothing left to do unless the project
  // shares its settings.
  if (!accepted || !w || !AllWindows(*w)) return 0;
  Propagate(gCurrentWindow, w->snapModule, sizeof w->snapModule, 1);
  Propagate(gCurrentWindow, SnapFlags(*w), 2, 0);
  return 0;
}

constexpr OptionDialog kDialog = {Open, Check, Click, Finish, kFields};
}  // namespace grid

// ---------------------------------------------------------------------------------------------
// Angle Snap Options

namespace angle {
constexpr std::int16_t kAngle = 4;
constexpr std::int16_t kRise = 6;
constexpr std::int16_t kRun = 8;
constexpr std::int16_t kFields[] = {kAngle, kRise, kRun, 0};

void ShowSnap(DialogPtr d, WindowRecord& w, std::int16_t first) {
  // The offset is 0 in Angle Snap Options. In Snap Options it is 18, which puts the angle at 22,
  // the rise at 24 and the run at 26.
  ShowAngle(d, static_cast<std::int16_t>(kAngle + first), AngleSnapAngle(w));
  ShowReal(d, static_cast<std::int16_t>(kRise + first), AngleSnapRise(w));
  ShowReal(d, static_cast<std::int16_t>(kRun + first), AngleSnapRun(w));
}

void Open(DialogPtr d, std::int32_t) {
  if (!OpenOnWindow(d)) return;
  WindowRecord& w = *CurrentWindowRecord();
  ShowSnap(d, w, 0);
  SaveOption(d, AngleSnapAngle(w));
  SaveOption(d, AngleSnapRise(w));
  SaveOption(d, AngleSnapRun(w));
  SetFocusedField(d, kAngle);
}

std::int16_t Check(DialogPtr d, std::int16_t field) { return CheckAngleSnapField(d, gCurrentWindow, field, 0); }

std::int16_t Finish(DialogPtr, std::int16_t accepted) {
  WindowRecord* w = CurrentWindowRecord();
  // One copy of three doubles starting at the angle carries the rise and run too, so this counts
  // on them following the angle directly in the record.
  if (accepted && w && AllWindows(*w)) Propagate(gCurrentWindow, AngleSnapAngle(*w), 3 * sizeof(double), 0);
  return 0;
}

constexpr OptionDialog kDialog = {Open, Check, nullptr, Finish, kFields};
}  // namespace angle

// ---------------------------------------------------------------------------------------------
// Radial Snap Options

namespace radial {
constexpr std::int16_t kAngle = 4;
constexpr std::int16_t kDivisions = 5;
constexpr std::int16_t kDistance = 6;
constexpr std::int16_t kByAngle = 7;
constexpr std::int16_t kByDivisions = 8;
constexpr std::int16_t kDistanceSnap = 9;
constexpr std::int16_t kFields[] = {kAngle, kDivisions, kDistance, 0};

void Open(DialogPtr d, std::int32_t) {
  if (!OpenOnWindow(d)) return;
  WindowRecord& w = *CurrentWindowRecord();
  ShowAngle(d, kAngle, RadialSnapAngle(w));
  ShowInteger(d, kDivisions, RadialSnapDivisions(w));
  ShowLength(d, kDistance, w.radialSnapDistance);
  // Bit 0 of the mode chooses between angle (0) and divisions (1), and bit 1 is the separate
  // distance snap. Mode 3 is therefore divisions with distance snap on.
  ShowRadioGroup(d, kByAngle, 2, RadialSnapMode(w) & 1);
  ShowCheckBox(d, kDistanceSnap, RadialSnapMode(w) & 2);
  SaveOption(d, RadialSnapAngle(w));
  SaveOption(d, RadialSnapDivisions(w));
  SaveOption(d, w.radialSnapDistance);
  SaveOption(d, RadialSnapMode(w));
  SetFocusedField(d, kAngle);
}

std::int16_t StoreField(DialogPtr d, WindowRecord& w, std::int16_t field, std::int16_t first) {
  // Subtracting the offset brings both dialogs to the same item numbers: item 30 in Snap Options,
  // less 25, is 5, the divisions. An item that is no field passes with 0.
  switch (field - first) {
    case kAngle:
      if (ReadAngleField(d, field, &RadialSnapAngle(w), FieldName(26))) return 1;
      ShowAngle(d, field, RadialSnapAngle(w));
      break;
    case kDivisions:
      if (ReadIntegerField(d, field, &RadialSnapDivisions(w), FieldName(27), 1, 32767)) return 1;
      ShowInteger(d, field, RadialSnapDivisions(w));
      break;
    case kDistance:
      if (ReadLengthField(d, field, &w.radialSnapDistance, FieldName(28), true)) return 1;
      ShowLength(d, field, w.radialSnapDistance);
      break;
    default:
      break;
  }
  return 0;
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  WindowRecord* w = CurrentWindowRecord();
  return w ? StoreField(d, *w, field, 0) : 0;
}

void Click(DialogPtr d, std::int16_t item) {
  std::int16_t focused = FocusedField(d);
  // No window test is needed here, because the handler checks the slot's range before it uses the
  // record.
  CheckRadialSnapField(d, gCurrentWindow, item, &focused, 0);
  SetFocusedField(d, focused);
}

std::int16_t Finish(DialogPtr, std::int16_t accepted) {
  WindowRecord* w = CurrentWindowRecord();
  if (!accepted || !w || !AllWindows(*w)) return 0;
  // The radial settings are passed on one by one with their own sizes; the mode byte carries both
  // the angle or divisions choice and the distance snap.
  Propagate(gCurrentWindow, RadialSnapAngle(*w), sizeof(double), 0);
  Propagate(gCurrentWindow, w->radialSnapDistance, sizeof(double), 0);
  Propagate(gCurrentWindow, RadialSnapMode(*w), 1, 0);
  Propagate(gCurrentWindow, RadialSnapDivisions(*w), 4, 0);
  return 0;
}

constexpr OptionDialog kDialog = {Open, Check, Click, Finish, kFields};
}  // namespace radial

// ---------------------------------------------------------------------------------------------
// Object Snap

namespace objectsnap {
constexpr std::int16_t kPreview = 5;
constexpr std::int16_t kExtended = 6;
constexpr std::int16_t kTolerance = 7;
constexpr std::int16_t kFields[] = {kTolerance, 0};

void Open(DialogPtr d, std::int32_t) {
  if (!OpenOnWindow(d)) return;
  WindowRecord& w = *CurrentWindowRecord();
  ShowCheckBox(d, kPreview, ShowSnapPreview(w));
  ShowCheckBox(d, kExtended, ExtendedIntersections(w));
  ShowInteger(d, kTolerance, ObjectSnapTolerance(w));
  SaveOption(d, ShowSnapPreview(w));
  SaveOption(d, ExtendedIntersections(w));
  SaveOption(d, ObjectSnapTolerance(w));
  SetFocusedField(d, kTolerance);
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  WindowRecord* w = CurrentWindowRecord();
  if (!w || field != kTolerance) return 0;
  // The tolerance must lie between 1 and 32767; a failed read returns 1.
  if (ReadIntegerField(d, field, &ObjectSnapTolerance(*w), FieldName(29), 1, 32767)) return 1;
  ShowInteger(d, field, ObjectSnapTolerance(*w));
  return 0;
}

void Click(DialogPtr d, std::int16_t item) {
  WindowRecord* w = CurrentWindowRecord();
  if (!w) return;
  if (item == kPreview) ToggleOption(d, item, ShowSnapPreview(*w));
  if (item == kExtended) ToggleOption(d, item, ExtendedIntersections(*w));
}

std::int16_t Finish(DialogPtr, std::int16_t accepted) {
  WindowRecord* w = CurrentWindowRecord();
  if (!accepted || !w || !AllWindows(*w)) return 0;
  Propagate(gCurrentWindow, ObjectSnapTolerance(*w), 2, 0);
  Propagate(gCurrentWindow, ExtendedIntersections(*w), 2, 0);
  return 0;
}

constexpr OptionDialog kDialog = {Open, Check, Click, Finish, kFields};
}  // namespace objectsnap

// ---------------------------------------------------------------------------------------------
// Zoom Options

namespace zoom {
constexpr std::int16_t kByCenter = 4;
constexpr std::int16_t kZoomIn = 9;
constexpr std::int16_t kZoomOut = 10;
constexpr std::int16_t kBorder = 11;
constexpr std::int16_t kProportional = 15;
constexpr std::int16_t kLights = 16;
constexpr std::int16_t kSelection = 17;
constexpr std::int16_t kFields[] = {kZoomIn, kZoomOut, kBorder, 0};
constexpr double kLowestBorder = -50.0;

// The percentages shown: 100 / factor for zoom in, the fractions times 100 for the others.
double Percent(std::int16_t field) {
  if (field == kZoomIn) return 100.0 / gZoomInFactor;
  if (field == kZoomOut) return gZoomOutFactor * 100.0;
  return gFitBorderFraction * 100.0;
}

// The inverse of Percent, so the two must change together: 200 for zoom in becomes 1 / (200 x
// 0.01) = 0.5. A zoom-in percentage of 0 would divide by zero, so callers must check the value
// first.
void SetPercent(std::int16_t field, double percent) {
  if (field == kZoomIn)
    gZoomInFactor = 1.0 / (percent * 0.01);
  else if (field == kZoomOut)
    gZoomOutFactor = percent * 0.01;
  else
    gFitBorderFraction = percent * 0.01;
}

// The buffer must hold 256 characters. Three decimals lose precision, which is why CheckZoomField
// compares texts before it trusts a value it has read.
void FormatPercent(double value, char* text) { std::snprintf(text, 256, "%0.3f", value); }

void ShowPercent(DialogPtr d, std::int16_t field) {
  char text[256];
  FormatPercent(Percent(field), text);
  SetDialogText(d, field, text);
}

void Open(DialogPtr d, std::int32_t) {
  ShowRadioGroup(d, kByCenter, 2, gWindowZoomByCorners);
  for (std::int16_t field : {kZoomIn, kZoomOut, kBorder}) ShowPercent(d, field);
  ShowCheckBox(d, kProportional, gZoomProportional);
  ShowCheckBox(d, kLights, gZoomFitOptions & kZoomFitLights);
  ShowCheckBox(d, kSelection, gZoomFitOptions & kZoomFitSelection);
  SaveOption(d, gWindowZoomByCorners);
  SaveOption(d, gZoomInFactor);
  SaveOption(d, gZoomOutFactor);
  SaveOption(d, gFitBorderFraction);
  SaveOption(d, gZoomProportional);
  SaveOption(d, gZoomFitOptions);
  SetFocusedField(d, kZoomIn);
}

void Click(DialogPtr d, std::int16_t item) {
  if (item == kByCenter || item == kByCenter + 1) {
    ClickRadio(d, kByCenter, item, gWindowZoomByCorners);
  } else if (item == kProportional) {
    ToggleOption(d, item, gZoomProportional);
  } else if (item == kLights || item == kSelection) {
    const std::int16_t bit = item == kLights ? kZoomFitLights : kZoomFitSelection;
    // Flips the clicked bit and leaves the other options in the word as they are.
    gZoomFitOptions = static_cast<std::int16_t>(gZoomFitOptions ^ bit);
    ShowCheckBox(d, item, gZoomFitOptions & bit);
  }
}

// The check handler is the shared CheckZoomField. There is no end handler, since the globals are
// changed as fields are checked and items clicked.
constexpr OptionDialog kDialog = {Open, CheckZoomField, Click, nullptr, kFields};
}  // namespace zoom

// ---------------------------------------------------------------------------------------------
// Custom Display Scale

namespace scale {
constexpr std::int16_t kScale = 5;
constexpr std::int16_t kFields[] = {kScale, 0};
constexpr std::int16_t kFootText = 43;
constexpr std::int16_t kRatioText = 44;
constexpr double kInchesPerFoot = 12.0;

// The value store past the saved settings: the text and value shown at opening, and
// the value read.
struct Shown {
  char text[256];
  double value;
  double read;
};
// The index AddOptionValue returned at the last opening; Check and Finish find their value through
// it.
std::int16_t gShownSlot = 0;

// A window without a unit format is treated as an English one.
bool Metric(const WindowRecord& w) { return w.unitFormat && w.unitFormat->unitType == kMetricUnits; }


// The texts around the field: "= 1'-0"" after it in English windows, "1 :" before it in metric ones.
void SetTexts() {
  // The window may be missing here, because Open calls this before it tests for one; the English
  // text is then used.
  const WindowRecord* w = CurrentWindowRecord();
  const bool metric = w && Metric(*w);
  unsigned char foot[256] = {0}, ratio[256] = {0}, empty[1] = {0};
  // Just one of the two texts is loaded. The other keeps length 0, so its placeholder shows
  // nothing.
  if (metric)
    GetIndString(ratio, 1040, kRatioText);
  else
    GetIndString(foot, 1040, kFootText);
  ParamText(foot, ratio, empty, empty);
}

void Open(DialogPtr d, std::int32_t) {
  // Before the dialog's placeholders are filled in.
  SetTexts();
  if (!OpenOnWindow(d)) return;
  WindowRecord& w = *CurrentWindowRecord();
  Shown shown{};
  if (Metric(w)) {
    shown.value = w.displayScale;
    ShowReal(d, kScale, shown.value);
  } else {
    ExactLengths exact;
    // English windows show the inches that stand for one foot: a scale of 48 appears as 12 / 48 =
    // 0.25. A scale of zero or below shows 0 instead of being divided by.
    shown.value = w.displayScale > 0 ? kInchesPerFoot / w.displayScale : 0.0;
    ShowLength(d, kScale, shown.value);
  }
  // The text is read back from the field so that Check has exactly what the dialog displayed,
  // rounding included.
  GetDialogText(d, kScale, shown.text);
  // Starting out equal means that Finish changes nothing if no check ever stores another value.
  shown.read = shown.value;
  gShownSlot = AddOptionValue(d, &shown, sizeof shown);
  SetFocusedField(d, kScale);
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  WindowRecord* w = CurrentWindowRecord();
  Shown shown{};
  if (!w || field != kScale || !GetOptionValue(d, gShownSlot, &shown)) return 0;
  char text[256];
  GetDialogText(d, kScale, text);
  // The opening value is the starting point for the read; in an English window it is in inches per
  // foot, not the scale itself.
  double v = shown.value;
  if (Metric(*w)) {
    if (ReadRealField(d, field, &v, FieldName(45), 0.0)) return 1;
  } else {
    ExactLengths exact;
    if (ReadLengthField(d, field, &v, FieldName(45), true)) return 1;
  }
  // An untouched text stands for the exact opening value, not for its rounded display. A scale of
  // 7 shows 12 / 7 = 1.714285..., and reading back a shortened form would shift the scale slightly
  // although nothing was typed.
  shown.read = std::strcmp(text, shown.text) == 0 ? shown.value : v;
  SetOptionValue(d, gShownSlot, &shown);
  return 0;
}

std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  // Comes before the tests so that the placeholder texts are cleared on Cancel too.
  EmptyParamTexts();
  WindowRecord* w = CurrentWindowRecord();
  Shown shown{};
  if (!accepted || !w || !GetOptionValue(d, gShownSlot, &shown) || shown.read == shown.value) return 0;
  // Turns inches per foot back into a scale, the reverse of Open: 0.5 gives 12 / 0.5 = 24. Metric
  // windows use the number as read.
  SetDisplayScale(gCurrentWindow, Metric(*w) ? shown.read : kInchesPerFoot / shown.read);
  return 0;
}

constexpr OptionDialog kDialog = {Open, Check, nullptr, Finish, kFields};

}  // namespace scale

// ---------------------------------------------------------------------------------------------
// Snap Options: the four snap groups of the current window in one dialog, their items
// offset from the single dialogs' by the group's first item.

namespace snapall {
constexpr std::int16_t kPreview = 15;
constexpr std::int16_t kExtended = 16;
constexpr std::int16_t kTolerance = 17;
constexpr std::int16_t kAngleFirst = 18;   // the angle snap's items 4, 6, 8 are 22, 24, 26
constexpr std::int16_t kRadialFirst = 25;  // the radial snap's items 4-9 are 29-34
constexpr std::int16_t kAllWindows = 38;
// The grid fields keep the numbers they have in Grid Snap Options, so the grid code works here
// without an offset. The closing 0 ends the list.
constexpr std::int16_t kFields[] = {5, 6, 7, kTolerance, 22, 24, 26, 29, 30, 31, 0};

// Covers the whole run 29 to 34, fields and buttons alike.
bool IsRadial(std::int16_t item) { return item >= kRadialFirst + radial::kAngle && item <= kRadialFirst + radial::kDistanceSnap; }
// Listed singly because the numbers between them are not angle snap fields.
bool IsAngle(std::int16_t item) { return item == 22 || item == 24 || item == 26; }

void Open(DialogPtr d, std::int32_t) {
  if (!OpenOnWindow(d)) return;
  WindowRecord& w = *CurrentWindowRecord();
  grid::ShowModules(d, w.snapModule);
  ShowCheckBox(d, grid::kLock, SnapFlags(w) & kXYZSnapLock);
  ShowCheckBox(d, grid::kMatch, SnapFlags(w) & kMatchGridModule);
  ShowCheckBox(d, kPreview, ShowSnapPreview(w));
  ShowCheckBox(d, kExtended, ExtendedIntersections(w));
  ShowInteger(d, kTolerance, ObjectSnapTolerance(w));
  angle::ShowSnap(d, w, kAngleFirst);
  ShowAngle(d, kRadialFirst + radial::kAngle, RadialSnapAngle(w));
  ShowInteger(d, kRadialFirst + radial::kDivisions, RadialSnapDivisions(w));
  ShowLength(d, kRadialFirst + radial::kDistance, w.radialSnapDistance);
  ShowRadioGroup(d, kRadialFirst + radial::kByAngle, 2, RadialSnapMode(w) & 1);
  ShowCheckBox(d, kRadialFirst + radial::kDistanceSnap, RadialSnapMode(w) & 2);
  ShowCheckBox(d, kAllWindows, AllWindows(w));
  // The box can be clicked just when the window has project flags and its project has another
  // window of the same kind to receive the settings.
  SetItemActive(d, kAllWindows, w.project.projectFlags && HasProjectSibling(gCurrentWindow));
  SaveOption(d, AngleSnapAngle(w));
  SaveOption(d, AngleSnapRise(w));
  SaveOption(d, AngleSnapRun(w));
  SaveOption(d, w.snapModule);
  SaveOption(d, RadialSnapMode(w));
  SaveOption(d, ExtendedIntersections(w));
  SaveOption(d, ShowSnapPreview(w));
  SaveOption(d, ObjectSnapTolerance(w));
  SaveOption(d, RadialSnapAngle(w));
  SaveOption(d, RadialSnapDivisions(w));
  SaveOption(d, w.radialSnapDistance);
  SaveOption(d, SnapFlags(w));
  // These flags belong to the project and are reached through a pointer, so they are handed over
  // apart from the window's own settings and skipped when there are none.
  if (w.project.projectFlags) SaveOption(d, *w.project.projectFlags);
  SetFocusedField(d, grid::kModuleFirst);
}

// Sends the field to the group that owns it. Items that belong to no group pass with 0.
std::int16_t Check(DialogPtr d, std::int16_t field) {
  WindowRecord* w = CurrentWindowRecord();
  if (!w) return 0;
  if (grid::IsModule(field)) return grid::StoreModule(d, *w, field, w->snapModule);
  if (IsAngle(field)) return CheckAngleSnapField(d, gCurrentWindow, field, kAngleFirst);
  if (IsRadial(field)) return radial::StoreField(d, *w, field, kRadialFirst);
  if (field == kTolerance) {
    if (ReadIntegerField(d, field, &ObjectSnapTolerance(*w), FieldName(29), 1, 32767)) return 1;
    ShowInteger(d, field, ObjectSnapTolerance(*w));
  }
  return 0;
}

void Click(DialogPtr d, std::int16_t item) {
  WindowRecord* w = CurrentWindowRecord();
  if (!w) return;
  // The grid and radial handlers may move this copy to the clicked field. If the field being left
  // fails its check the copy stays put, and writing it back at the end keeps the focus there.
  std::int16_t focused = FocusedField(d);
  if (item == grid::kLock || item == grid::kMatch) {
    CheckGridSnapField(d, gCurrentWindow, item, &focused, w->snapModule);
  } else if (IsRadial(item)) {
    CheckRadialSnapField(d, gCurrentWindow, item, &focused, kRadialFirst);
  } else if (item == kPreview) {
    ToggleOption(d, item, ShowSnapPreview(*w));
  } else if (item == kExtended) {
    ToggleOption(d, item, ExtendedIntersections(*w));
  } else if (item == kAllWindows && w->project.projectFlags) {
    *w->project.projectFlags ^= kAllProjectWindows;
    // The project flag has been flipped at once, not at the end of the dialog, so AllWindows
    // already gives the new state here and in Finish.
    ShowCheckBox(d, item, AllWindows(*w));
  }
  SetFocusedField(d, focused);
}

std::int16_t Finish(DialogPtr, std::int16_t accepted) {
  WindowRecord* w = CurrentWindowRecord();
  if (!accepted || !w) return 0;
  // Tests the flag as the dialog leaves it: switching it on and accepting copies the snap groups
  // to the sibling windows straight away, without asking for a redraw.
  if (AllWindows(*w))
    CopyToProjectWindows(gCurrentWindow, kCopySnapModules | kCopySnapFlags | kCopyAngleSnap | kCopyRadialSnap |
                                             kCopyObjectSnap, false);
  // Accepting marks the project as modified whether or not the settings were copied to other
  // windows.
  SetProjectModified(w);
  return 0;
}

constexpr OptionDialog kDialog = {Open, Check, Click, Finish, kFields};
}  // namespace snapall

}  // namespace

// ---------------------------------------------------------------------------------------------
// The snap groups' handlers

void KeepSnapSettingsInRange(WindowRecord& w, WindowRecord& f) {
  // Repairs w field by field with values from f, which is taken as it is and so must hold good
  // settings. Lengths must be finite and above zero: a module of 0, a negative one or a NaN is
  // replaced.
  auto positive = [](double v) { return std::isfinite(v) && v > 0; };
  for (int i = 0; i < 3; ++i)
    if (!positive(w.snapModule[i])) w.snapModule[i] = f.snapModule[i];
  if (!positive(w.radialSnapDistance)) w.radialSnapDistance = f.radialSnapDistance;
  if (RadialSnapDivisions(w) < 1) RadialSnapDivisions(w) = RadialSnapDivisions(f);
  if (ObjectSnapTolerance(w) < 1) ObjectSnapTolerance(w) = ObjectSnapTolerance(f);
  // The mode has two bits in use, so 0 to 3 are valid; a larger value is replaced whole.
  if (RadialSnapMode(w) > 3) RadialSnapMode(w) = RadialSnapMode(f);
  if (ExtendedIntersections(w) > 1) ExtendedIntersections(w) = ExtendedIntersections(f);
  if (ShowSnapPreview(w) > 1) ShowSnapPreview(w) = ShowSnapPreview(f);
  // Angles, rise and run may be zero or negative, so these are tested for being finite and nothing
  // more. The two lists are matched by position and must keep the same order.
  double* const values[] = {&AngleSnapAngle(w), &AngleSnapRise(w), &AngleSnapRun(w), &RadialSnapAngle(w)};
  const double fallbacks[] = {AngleSnapAngle(f), AngleSnapRise(f), AngleSnapRun(f), RadialSnapAngle(f)};
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(*values[i])) *values[i] = fallbacks[i];
}

// Handles a click on a grid item. It returns 1 when the module field being left, or the one read
// for the lock, fails its check; items of other groups return 0 with nothing changed.
std::int16_t CheckGridSnapField(DialogPtr d, std::int16_t window, std::int16_t item, std::int16_t* focused,
                                double* module) {
  using namespace grid;
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount || !focused || !module) return 0;
  WindowRecord& w = gWindowRecords[window];
  if (IsModule(item)) {
    if (item == *focused) return 0;
    // The field being left is stored before the focus moves. If its text is refused, the focus
    // stays on it.
    if (IsModule(*focused) && StoreModule(d, w, *focused, module)) return 1;
    *focused = item;
    return 0;
  }
  if (item == kLock) {
    SnapFlags(w) = static_cast<std::int16_t>(SnapFlags(w) ^ kXYZSnapLock);
    ShowCheckBox(d, kLock, SnapFlags(w) & kXYZSnapLock);
    // Switching the lock off leaves the three modules as they are.
    if (!(SnapFlags(w) & kXYZSnapLock)) return 0;
    // The lock spreads the field with the focus, or the first module when the focus is elsewhere.
    // With 1, 2, 3 and the focus on the second, all three become 2, or whatever was typed there.
    const std::int16_t field = IsModule(*focused) ? *focused : kModuleFirst;
    if (StoreModule(d, w, field, module)) return 1;
    // StoreModule spreads the value itself except when Match Grid Module is on; it then returns
    // early, and this line makes the three equal.
    module[0] = module[1] = module[2] = module[field - kModuleFirst];
    ShowModules(d, module);
    if (*focused) SelIText(d, *focused, 0, 32767);
  } else if (item == kMatch) {
    SnapFlags(w) = static_cast<std::int16_t>(SnapFlags(w) ^ kMatchGridModule);
    ShowCheckBox(d, kMatch, SnapFlags(w) & kMatchGridModule);
    // Switching the match off keeps the last modules, which can then be edited again. Switching it
    // on sets each module to the grid module over its divisions: 12 with 4 divisions gives 3.
    if (!(SnapFlags(w) & kMatchGridModule)) return 0;
    // A damaged set-up may hold no divisions: it counts as one.
    for (int i = 0; i < 3; ++i) module[i] = w.gridModule[i] / (w.gridDivisions[i] >= 1.0 ? w.gridDivisions[i] : 1.0);
    ShowModules(d, module);
  }
  return 0;
}

// Gives the direction as a rise and run pair with the signs of its quadrant. The angle is expected
// between -180 and 180, as CheckAngleSnapField passes it; the comparisons below depend on that.
void AngleSnapSlope(double degrees, double* rise, double* run) {
  const double radians = degrees / kDegrees;
  // At multiples of 90 degrees floating point leaves a tiny remainder in one of these, such as
  // about 1.2e-16 for the sine of 180. The special cases set it to 0, which also keeps it from
  // becoming a divisor further down.
  double s = std::sin(radians), c = std::cos(radians);
  // The right angles give exact slopes; the others make their smaller component 1.
  for (double special : {0.0, 90.0, -90.0, 180.0, -180.0})
    if (std::fabs(degrees - special) <= 0.0001) {
      *rise = std::fabs(s) < 1e-12 ? 0.0 : s;
      *run = std::fabs(c) < 1e-12 ? 0.0 : c;
      return;
    }
  const double magnitude = std::fabs(degrees);
  // Near the horizontal the sine is the smaller part, so the rise becomes 1 or -1: 30 degrees
  // gives rise 1, run 1.732, and -30 gives rise -1. Nearer the vertical the run does: 60 gives
  // rise 1.732, run 1, and 120 gives rise 1.732, run -1.
  if (magnitude <= 45.0 || magnitude >= 135.0) {
    *run = c / std::fabs(s);
    *rise = degrees < 0 ? -1.0 : 1.0;
  } else {
    *rise = s / std::fabs(c);
    *run = magnitude > 90.0 ? -1.0 : 1.0;
  }
}

// Keeps the angle and its slope in step: a new angle recomputes the rise and run, and a new rise
// or run recomputes the angle. The angle is stored in radians, while AngleSnapSlope takes degrees.
std::int16_t CheckAngleSnapField(DialogPtr d, std::int16_t window, std::int16_t field, std::int16_t first) {
  using namespace angle;
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return 0;
  WindowRecord& w = gWindowRecords[window];
  const std::int16_t which = static_cast<std::int16_t>(field - first);
  if (which == kAngle) {
    double v = AngleSnapAngle(w);
    if (ReadAngleField(d, field, &v, "")) return 1;
    // An unchanged angle leaves the slope as it was typed. Otherwise a rise of 3 and a run of 4
    // would be rewritten as 1 and 1.333.
    if (v != AngleSnapAngle(w)) {
      // Brought into -180 to 180 by whole turns, so 270 is stored as -90.
      double degrees = v * kDegrees;
      while (degrees > 180.0) degrees -= 360.0;
      while (degrees < -180.0) degrees += 360.0;
      AngleSnapSlope(degrees, &AngleSnapRise(w), &AngleSnapRun(w));
      AngleSnapAngle(w) = degrees / kDegrees;
    }
  } else if (which == kRise || which == kRun) {
    double& v = which == kRise ? AngleSnapRise(w) : AngleSnapRun(w);
    // The read writes straight into the record, so the old value is kept to tell whether anything
    // changed.
    const double old = v;
    if (ReadRealField(d, field, &v, "", kAnyValue)) return 1;
    // With both signs at hand atan2 finds the right quadrant: rise 1 and run -1 give 135 degrees,
    // where a plain quotient would give -45. Here rise and run stay as typed.
    if (v != old) AngleSnapAngle(w) = std::atan2(AngleSnapRise(w), AngleSnapRun(w));
  } else {
    return 0;
  }
  // A change in one field can alter the others, so the whole group is shown again.
  ShowSnap(d, w, first);
  return 0;
}

// Handles a click on a radial item in either dialog. It returns 1 when the field being left fails
// its check, and the focus then does not move.
std::int16_t CheckRadialSnapField(DialogPtr d, std::int16_t window, std::int16_t item, std::int16_t* focused,
                                  std::int16_t first) {
  using namespace radial;
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount || !focused) return 0;
  WindowRecord& w = gWindowRecords[window];
  const std::int16_t which = static_cast<std::int16_t>(item - first);
  if (which == kAngle || which == kDivisions || which == kDistance) {
    if (item == *focused) return 0;
    const std::int16_t old = static_cast<std::int16_t>(*focused - first);
    // Just a radial field is checked on leaving; in Snap Options the focus may come from another
    // group, whose number less the offset matches none of the three.
    if ((old == kAngle || old == kDivisions || old == kDistance) && StoreField(d, w, *focused, first)) return 1;
    *focused = item;
  } else if (which == kByAngle || which == kByDivisions) {
    const std::uint8_t byDivisions = which == kByDivisions ? 1 : 0;
    // Replaces bit 0 and keeps the distance snap in bit 1: mode 2 becomes 3 when divisions are
    // chosen and goes back to 2 for the angle.
    RadialSnapMode(w) = static_cast<std::uint8_t>((RadialSnapMode(w) & ~1) | byDivisions);
    ShowRadioGroup(d, static_cast<std::int16_t>(kByAngle + first), 2, byDivisions);
  } else if (which == kDistanceSnap) {
    // Flips bit 1 and leaves the choice between angle and divisions alone.
    RadialSnapMode(w) = static_cast<std::uint8_t>(RadialSnapMode(w) ^ 2);
    ShowCheckBox(d, item, RadialSnapMode(w) & 2);
  }
  return 0;
}

std::int16_t CheckZoomField(DialogPtr d, std::int16_t field) {
  using namespace zoom;
  if (field != kZoomIn && field != kZoomOut && field != kBorder) return 0;
  const double shown = Percent(field);
  double v = shown;
  char text[256], own[256];
  GetDialogText(d, field, text);
  // The text this value would have been shown with. A factor of 0.3 appears as 333.333, which read
  // back would give a slightly different factor, so the two texts are compared below.
  FormatPercent(shown, own);
  const char* name = FieldName(field == kZoomIn ? 40 : field == kZoomOut ? 41 : 42);
  // The lower limits are 100 percent for zoom in, 0 for zoom out and -50 for the border, which may
  // thus be negative.
  const double low = field == kZoomIn ? 100.0 : field == kZoomOut ? 0.0 : kLowestBorder;
  if (GetDialogRealAbove(d, field, &v, name, low)) return 1;
  // Zoom out also has an upper limit: 100 percent or more is refused, and the text is selected for
  // another try.
  if (field == kZoomOut && v >= 100.0) {
    AlertValueTooLarge(d, name, 100.0);
    SelIText(d, field, 0, 32767);
    return 1;
  }
  // The text the field was given reads back as the exact value it came from.
  if (std::strcmp(text, own) == 0) v = shown;
  if (v != shown) SetPercent(field, v);
  ShowPercent(d, field);
  // Proportional zoom makes the two percentages multiply to 10000, so that one step undoes the
  // other: 200 in goes with 50 out, 400 with 25. The border takes no part, and an unchanged value
  // leaves the partner alone.
  if (gZoomProportional && field != kBorder && v != shown) {
    const std::int16_t other = field == kZoomIn ? kZoomOut : kZoomIn;
    SetPercent(other, 10000.0 / v);
    ShowPercent(d, other);
  }
  return 0;
}

// The tables above are local to this source; these copies carry the names that other code uses.
const OptionDialog kGridSnapDialog = grid::kDialog;
const OptionDialog kAngleSnapDialog = angle::kDialog;
const OptionDialog kRadialSnapDialog = radial::kDialog;
const OptionDialog kObjectSnapDialog = objectsnap::kDialog;
const OptionDialog kZoomOptionsDialog = zoom::kDialog;
const OptionDialog kDisplayScaleDialog = scale::kDialog;
const OptionDialog kSnapOptionsDialog = snapall::kDialog;

// Uses the same walk as CopyToProjectWindows, so it is true exactly when that function would find
// a window to copy to.
bool HasProjectSibling(std::int16_t slot) {
  bool found = false;
  ForEachProjectSibling(slot, [&](std::int16_t, WindowRecord&) { found = true; });
  return found;
}

// Copies the groups named by the bits to the sibling windows field by field, in contrast to
// Propagate, which passes on a range of bytes.
void CopyToProjectWindows(std::int16_t slot, std::uint32_t groups, bool redraw) {
  ForEachProjectSibling(slot, [&](std::int16_t s, WindowRecord& to) {
    // Taken inside the callback, which runs only after the walk has checked the slot and the
    // record table.
    WindowRecord& from = gWindowRecords[slot];
    if (groups & kCopySnapModules)
      for (int i = 0; i < 3; ++i) to.snapModule[i] = from.snapModule[i];
    // The radial divisions travel with the snap flags as well as with the radial group, so copying
    // the flags alone changes them in the other windows too.
    if (groups & kCopySnapFlags) SnapFlags(to) = SnapFlags(from), RadialSnapDivisions(to) = RadialSnapDivisions(from);
    if (groups & kCopyAngleSnap) {
      AngleSnapAngle(to) = AngleSnapAngle(from);
      AngleSnapRise(to) = AngleSnapRise(from);
      AngleSnapRun(to) = AngleSnapRun(from);
    }
    if (groups & kCopyRadialSnap) {
      RadialSnapAngle(to) = RadialSnapAngle(from);
      to.radialSnapDistance = from.radialSnapDistance;
      RadialSnapMode(to) = RadialSnapMode(from);
      RadialSnapDivisions(to) = RadialSnapDivisions(from);
    }
    if (groups & kCopyObjectSnap) {
      ObjectSnapTolerance(to) = ObjectSnapTolerance(from);
      ExtendedIntersections(to) = ExtendedIntersections(from);
      ShowSnapPreview(to) = ShowSnapPreview(from);
    }
    if (groups & kCopyGrid) {
      for (int i = 0; i < 3; ++i) to.gridModule[i] = from.gridModule[i], to.gridDivisions[i] = from.gridDivisions[i];
    }
    // Without this the siblings hold the new settings, but this function asks for no repaint of
    // their drawing or rulers.
    if (redraw) {
      MarkWindowRedraw(s);
      InvalidateWindowDrawing(s);
      InvalidateRulers(s, 1);
    }
  });
}
