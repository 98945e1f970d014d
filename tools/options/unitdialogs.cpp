/*
 * Runs the Window Setup and Project Working Units dialogs, and the number, angle and conversion
 * dialogs that the working units dialog opens. Each is a table of callbacks handed to
 * RunOptionDialog. The callbacks edit the window record, the current unit format or globals
 * directly while the dialog is up, and what SaveOption registered is what Cancel puts back.
 * Redrawing and converting the project wait for the Finish callbacks. A switch of unit system
 * takes two steps: SwitchType runs the conversion dialog and reads gUnitConversionCancelled, then
 * the working units Finish converts the project if the type really differs from the one at
 * opening.
 */
#include "tools/options/unitdialogs.h"

#include <cstdlib>
#include <cstring>

#include "base/dialogrunner.h"
#include "base/menuupdates.h"
#include "base/strings.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "base/windowservices.h"
#include "model/macrotable.h"
#include "model/profiletable.h"
#include "model/readout.h"
#include "model/snapsettings.h"
#include "model/undo.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "toolbox/dialogs.h"
#include "toolbox/resources.h"
#include "tools/options/optiondialogs.h"
#include "tools/options/snapdialogs.h"
#include "tools/options/unitsystems.h"
#include "ui/coordinates.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/prompts.h"
#include "ui/toolprompts.h"
#include "views/awaiting.h"
#include "views/drawhelpers.h"
#include "views/grids.h"
#include "views/redraw.h"
#include "views/rulers.h"
#include "views/viewcontrol.h"

namespace {

// Window Setup: items 21-25 exist in 2944 only.
namespace windowsetup {
constexpr std::int16_t kLineGrid = 5, kModuleFirst = 10, kDivisionFirst = 16, kLock = 19, kAutoScale = 20;
constexpr std::int16_t kWorldAxis = 21, kShowGrid = 22, kAxisMarks = 23, kPlaneAxis = 24, kAllWindows = 25;
constexpr std::int16_t kModuleName = 46, kDivisionsName = 47;
constexpr std::int16_t kDotGrid = 0x08;
constexpr std::int16_t kFields[] = {10, 11, 12, 16, 17, 18, 0};

// Items 10 to 12 are the modules and 16 to 18 the divisions of the three axes, so the distance
// from the first item is the axis: field 17 gives axis 1.
bool IsModule(std::int16_t f) { return f >= kModuleFirst && f < kModuleFirst + 3; }
bool IsDivision(std::int16_t f) { return f >= kDivisionFirst && f < kDivisionFirst + 3; }
bool HasItem(DialogPtr d, std::int16_t item) { return win32::GetDlgItem(d, item) != nullptr; }
// A window without project flags counts as having the option off.
bool AllSetups(const WindowRecord& w) {
  return w.project.projectFlags && (*w.project.projectFlags & kAllProjectWindowSetups);
}

// Rewrites all six fields, because with the lock on one entry changes three axes.
void ShowGrid(DialogPtr d, const WindowRecord& w) {
  for (std::int16_t i = 0; i < 3; ++i) {
    ShowLength(d, static_cast<std::int16_t>(kModuleFirst + i), w.gridModule[i]);
    ShowInteger(d, static_cast<std::int16_t>(kDivisionFirst + i),
                static_cast<std::int16_t>(WholeGridDivisions(w.gridDivisions[i])));
  }
}

// The source axis is only assigned to itself, so its values survive the loop: modules 2, 5, 9
// copied from axis 1 become 5, 5, 5.
void CopyAxis(WindowRecord& w, int axis) {
  for (int i = 0; i < 3; ++i) w.gridModule[i] = w.gridModule[axis], w.gridDivisions[i] = w.gridDivisions[axis];
}

void Open(DialogPtr d, std::int32_t) {
  WindowRecord* current = CurrentWindowRecord();
  // Without a current window there is nothing to edit, so the dialog ends as if cancelled.
  if (!current) {
    EndDialogOnItem(d, cancel);
    return;
  }
  WindowRecord& w = *current;
  const std::int16_t flags = SnapFlags(w);
  ShowRadioGroup(d, kLineGrid, 2, (flags & kDotGrid) ? 1 : 0);
  ShowGrid(d, w);
  ShowCheckBox(d, kLock, flags & kXYZGridLock);
  ShowCheckBox(d, kAutoScale, flags & kGridFollowsScale);
  // The last item of the optional group stands for all five; in a dialog without them these
  // controls must not be touched.
  if (HasItem(d, kAllWindows)) {
    ShowCheckBox(d, kWorldAxis, flags & kShowWorldAxes);
    ShowCheckBox(d, kShowGrid, flags & kShowGrid);
    ShowCheckBox(d, kAxisMarks, flags & kShowCursorPreview);
    ShowCheckBox(d, kPlaneAxis, flags & kShowPlaneAxes);
    SetItemActive(d, kPlaneAxis, w.kind != kSecondWindowKind);
    ShowCheckBox(d, kAllWindows, AllSetups(w));
    SetItemActive(d, kAllWindows, w.project.projectFlags && HasProjectSibling(gCurrentWindow));
  }
  // The originals are registered before the first click or check can change them. The project
  // flags are reached through a pointer that may be null, so they are registered only when
  // present.
  SaveOption(d, SnapFlags(w));
  SaveOption(d, w.gridModule);
  SaveOption(d, w.gridDivisions);
  if (w.project.projectFlags) SaveOption(d, *w.project.projectFlags);
  SetFocusedField(d, kModuleFirst);
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  WindowRecord* w = CurrentWindowRecord();
  if (!w) return 0;
  int axis = 0;
  if (IsModule(field)) {
    axis = field - kModuleFirst;
    if (ReadLengthField(d, field, &w->gridModule[axis], FieldName(kModuleName), true)) return 1;
  } else if (IsDivision(field)) {
    axis = field - kDivisionFirst;
    // The divisions are edited as a 16-bit integer and stored back only after the field is
    // accepted, so a refused entry leaves the old count.
    std::int16_t n = static_cast<std::int16_t>(WholeGridDivisions(w->gridDivisions[axis]));
    if (ReadIntegerField(d, field, &n, FieldName(kDivisionsName), 1, 32767)) return 1;
    w->gridDivisions[axis] = n;
  } else {
    return 0;
  }
  // With the lock on, a module of 4 typed for axis 1 gives 4 on all three axes and leaves the
  // divisions alone. CopyAxis would overwrite both kinds of value, so it is not used here.
  if (SnapFlags(*w) & kXYZGridLock) {
    // Only the value just checked goes to the other axes.
    for (int i = 0; i < 3; ++i) {
      if (IsModule(field)) w->gridModule[i] = w->gridModule[axis];
      else w->gridDivisions[i] = w->gridDivisions[axis];
    }
  }
  ShowGrid(d, *w);
  return 0;
}

// Flips the bit and then sets the box from the stored flags, so the box cannot drift from the
// setting.
void ToggleFlag(DialogPtr d, WindowRecord& w, std::int16_t item, std::int16_t bit) {
  SnapFlags(w) = static_cast<std::int16_t>(SnapFlags(w) ^ bit);
  ShowCheckBox(d, item, SnapFlags(w) & bit);
}

void Click(DialogPtr d, std::int16_t item) {
  WindowRecord* w = CurrentWindowRecord();
  if (!w) return;
  switch (item) {
    case kLineGrid:
    case kLineGrid + 1:
      // Item 5 clears the dot bit and item 6 sets it, so clicking the radio already chosen changes
      // nothing.
      SnapFlags(*w) = static_cast<std::int16_t>(item == kLineGrid ? SnapFlags(*w) & ~kDotGrid : SnapFlags(*w) | kDotGrid);
      ShowRadioGroup(d, kLineGrid, 2, item - kLineGrid);
      break;
    case kLock: {
      const std::int16_t focused = FocusedField(d);
      // The focused field is read first: a refused value keeps the lock off.
      if (focused && Check(d, focused)) return;
      ToggleFlag(d, *w, item, kXYZGridLock);
      // Values are copied only when the click has just turned the lock on; turning it off leaves
      // the axes as they are.
      if (SnapFlags(*w) & kXYZGridLock) {
        // The focused field names the source axis: field 11 or 17 copies axis 1 to the others.
        // With no grid field focused, axis 0 is the source.
        CopyAxis(*w, IsModule(focused) ? focused - kModuleFirst : IsDivision(focused) ? focused - kDivisionFirst : 0);
        ShowGrid(d, *w);
        // ShowGrid has just replaced the field's text, so the selection is set again for the next
        // entry.
        if (focused) SelIText(d, focused, 0, 32767);
      }
      break;
    }
    case kAutoScale: ToggleFlag(d, *w, item, kGridFollowsScale); break;
    case kWorldAxis: ToggleFlag(d, *w, item, kShowWorldAxes); break;
    case kShowGrid: ToggleFlag(d, *w, item, kShowGrid); break;
    case kAxisMarks: ToggleFlag(d, *w, item, kShowCursorPreview); break;
    case kPlaneAxis: ToggleFlag(d, *w, item, kShowPlaneAxes); break;
    case kAllWindows:
      if (w->project.projectFlags) {
        *w->project.projectFlags ^= kAllProjectWindowSetups;
        ShowCheckBox(d, item, AllSetups(*w));
      }
      break;
    default: break;
  }
}

// The settings are already in the window record when this runs. Acceptance carries them to the
// drawing, the snap modules and the project's other windows; after Cancel nothing is done here.
std::int16_t Finish(DialogPtr, std::int16_t accepted) {
  WindowRecord* current = CurrentWindowRecord();
  if (!accepted || !current) return 0;
  WindowRecord& w = *current;
  const std::int16_t slot = gCurrentWindow;
  w.recomputeDisplay = 1;
  InvalidateWindowDrawing(slot);  // the dialog's port is current
  InvalidateRulers(slot, 1);
  // The double remainder brings a negative plane number into 0 to 3, since % keeps the sign in
  // C++: -1 gives 3 and 6 gives 2. The display value is 2 for dots and 1 for lines.
  w.planeDisplay[(w.activePlane % 4 + 4) % 4] = (SnapFlags(w) & kDotGrid) ? 2 : 1;
  MarkWindowRedraw(slot);
  if (SnapFlags(w) & kShowCursorPreview) InitCursorPreviewBuffer(slot);
  // The display scale replaces whatever modules were typed. This has to come before the snap
  // modules are worked out, because they are derived from the grid modules.
  if (SnapFlags(w) & kGridFollowsScale) {
    for (double& m : w.gridModule) m = w.displayScale;
    MarkWindowRedraw(slot);
  }
  // The snap module becomes one grid division: module 12 with 4 divisions gives 3. A count below 1
  // is taken as 1, which also avoids dividing by zero.
  if (SnapFlags(w) & kMatchGridModule)
    for (int i = 0; i < 3; ++i) w.snapModule[i] = w.gridModule[i] / (w.gridDivisions[i] >= 1.0 ? w.gridDivisions[i] : 1.0);
  // The copy to the other windows comes after the modules have been settled above, so they receive
  // the final values.
  if (AllSetups(w)) {
    CopyToProjectWindows(slot, kCopyGrid, true);
    CopyToProjectWindows(slot, kCopySnapFlags, false);
  }
  SetProjectModified(&w);
  return 0;
}

constexpr OptionDialog kDialog = {Open, Check, Click, Finish, kFields};
}  // namespace windowsetup

// The numeric character set of a unit type.
void UseNumericCharacters(const UnitFormat& format) {
  gAllowedNumericChars = format.unitType == kMetricUnits ? gMetricNumericChars : gEnglishNumericChars;
}

// Lengths shown in full: no rounding, 16 decimals, no trailing zeros, for as long as it lives.
struct FullLengths {
  // The old settings are saved in the initializers, before the body overwrites them. The format is
  // held by reference, so it must outlive this object.
  explicit FullLengths(UnitFormat& f) : format(f), round(gRoundToAccuracy), decimals(f.lengthDecimals), zeros(f.lengthTrailingZeros) {
    gRoundToAccuracy = 0;
    f.lengthDecimals = 16;
    f.lengthTrailingZeros = 0;
  }
  // Restoring in the destructor covers early returns too, such as the refused value in
  // CheckAccuracy.
  ~FullLengths() {
    gRoundToAccuracy = round;
    format.lengthDecimals = decimals;
    format.lengthTrailingZeros = zeros;
  }
  UnitFormat& format;
  std::uint8_t round;
  std::int16_t decimals;
  std::uint8_t zeros;
};

// ParamText takes Pascal strings, so the four examples are converted first; they replace ^0 to ^3
// in a dialog's texts.
void SetExampleTexts(const char (*examples)[kUnitTextSize]) {
  unsigned char p[4][256];
  for (int i = 0; i < 4; ++i) CToPascalString(examples[i], p[i]);
  ParamText(p[0], p[1], p[2], p[3]);
}

// Project Working Units.
namespace workingunits {
constexpr std::int16_t kEnglish = 5, kInches = 8, kMillimeters = 10, kAccuracy = 15, kNumericOptions = 16;
constexpr std::int16_t kAngleAccuracy = 18, kAngleOptions = 19, kCoordinatesFirst = 21, kPromptsFirst = 28;
constexpr std::int16_t kFields[] = {kAccuracy, kAngleAccuracy, 0};
constexpr std::int16_t kAccuracyName = 51, kAngleAccuracyName = 52;
constexpr double kSmallestAccuracy = 1.1754943508222875e-38;
constexpr double kSmallestFractional = 0.0001;
// Where Open put its extra copy of the unit format; Finish reads the original unit type from it.
std::int16_t gSavedFormatSlot = 0;

// Gives null when no window is current, so callers need one test for both a missing window and a
// missing format.
UnitFormat* Format() { return CurrentWindowRecord() ? gCurrentUnitFormat : nullptr; }

// A display of two decimals could not show an accuracy of 0.001, so the field is written with the
// full settings.
void ShowAccuracy(DialogPtr d, UnitFormat& f) {
  FullLengths full(f);
  ShowLength(d, kAccuracy, f.accuracy);
}

// Both groups of base units keep showing their choice, but only the group of the current system
// can be clicked.
void ShowUnitType(DialogPtr d, const UnitFormat& f) {
  const bool metric = f.unitType == kMetricUnits;
  ShowRadioGroup(d, kEnglish, 2, metric ? 1 : 0);
  ShowRadioGroup(d, kInches, 2, f.englishBase);
  ShowRadioGroup(d, kMillimeters, 4, f.metricBase);
  for (std::int16_t i = 0; i < 2; ++i) SetItemActive(d, static_cast<std::int16_t>(kInches + i), !metric);
  for (std::int16_t i = 0; i < 4; ++i) SetItemActive(d, static_cast<std::int16_t>(kMillimeters + i), metric);
}

// Three radio pairs from first for the bits 0 (first sets it), 1 and 2 (the second of the pair sets them).
void ShowFormatBits(DialogPtr d, std::int16_t first, std::uint8_t bits) {
  // Bits 5, for example, choose the first radio of the first pair, the first of the second pair
  // and the second of the third.
  ShowRadioGroup(d, first, 2, (bits & 1) ? 0 : 1);
  ShowRadioGroup(d, static_cast<std::int16_t>(first + 2), 2, (bits & 2) ? 1 : 0);
  ShowRadioGroup(d, static_cast<std::int16_t>(first + 4), 2, (bits & 4) ? 1 : 0);
}
void ClickFormatBits(DialogPtr d, std::int16_t first, std::int16_t item, std::uint8_t& bits) {
  // The offset from the first item gives the pair and the side. With first 21, item 24 has offset
  // 3, so pair 1, second radio, and bit value 2 is set. Item 22 has offset 1, so pair 0, second
  // radio, and bit value 1 is cleared.
  const int pair = (item - first) / 2, second = (item - first) % 2;
  const std::uint8_t bit = static_cast<std::uint8_t>(1 << pair);
  const bool on = pair == 0 ? second == 0 : second == 1;
  bits = static_cast<std::uint8_t>(on ? bits | bit : bits & ~bit);
  ShowFormatBits(d, first, bits);
}

std::int16_t CheckAccuracy(DialogPtr d, UnitFormat& f) {
  // The value stays in a local until both tests have passed, so a refused entry leaves the
  // format's accuracy unchanged.
  double v = f.accuracy;
  {
    // The inner block ends the full display settings before the later test can raise its alert.
    FullLengths full(f);
    if (GetDialogLengthAbove(d, kAccuracy, &v, FieldName(kAccuracyName), kSmallestAccuracy)) return 1;
  }
  // In English units the length displays 0 and 2 need an accuracy of at least 0.0001: 0.00005 is
  // refused there but passes with displays 1 and 3.
  if (f.unitType == kEnglishUnits && f.lengthDisplay % 2 == 0 && v < kSmallestFractional) {
    ShowMessageAlert(d, 1042, 4);
    SelIText(d, kAccuracy, 0, 32767);
    return 1;
  }
  f.accuracy = v;
  ShowAccuracy(d, f);
  return 0;
}

void Open(DialogPtr d, std::int32_t) {
  UnitFormat* f = Format();
  if (!f) {
    EndDialogOnItem(d, cancel);
    return;
  }
  ShowUnitType(d, *f);
  ShowAccuracy(d, *f);
  ShowAngle(d, kAngleAccuracy, f->angleAccuracy);
  ShowFormatBits(d, kCoordinatesFirst, f->coordinateDisplay);
  ShowFormatBits(d, kPromptsFirst, gPromptCoordinateFormat);
  SaveOption(d, *f);
  SaveOption(d, gPromptCoordinateFormat);
  // This second copy can be read back by its slot, which lets Finish compare the format at opening
  // with the edited one.
  gSavedFormatSlot = AddOptionValue(d, f, sizeof *f);
  SetFocusedField(d, kAccuracy);
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  UnitFormat* f = Format();
  if (!f) return 0;
  if (field == kAccuracy) return CheckAccuracy(d, *f);
  if (field == kAngleAccuracy) {
    if (ReadAngleField(d, field, &f->angleAccuracy, FieldName(kAngleAccuracyName), 0.0)) return 1;
    ShowAngle(d, field, f->angleAccuracy);
  }
  return 0;
}

void SwitchType(DialogPtr d, UnitFormat& f, std::uint8_t type) {
  const std::uint8_t old = f.unitType;
  // The new type is set before the conversion dialog runs, because that dialog takes its title and
  // its accuracy value from the current format's type.
  f.unitType = type;
  UseNumericCharacters(f);
  RunDialog(kUnitConversionDialog);
  // On Cancel the type, its character set and the radios all go back together; the accuracy and
  // the length display have not been touched yet.
  if (gUnitConversionCancelled) {
    f.unitType = old;
    UseNumericCharacters(f);
    ShowUnitType(d, f);
    return;
  }
  const bool metric = type == kMetricUnits;
  ResetWindowAccuracy(gCurrentWindow);
  // Displays 1 and 2 are not offered for metric units, so a switch picks one valid for the new
  // system: 3 for metric, 0 for English.
  f.lengthDisplay = metric ? 3 : 0;
  ShowUnitType(d, f);
  ShowAccuracy(d, f);
}

void Click(DialogPtr d, std::int16_t item) {
  UnitFormat* f = Format();
  if (!f) return;
  if (item == kEnglish || item == kEnglish + 1) {
    const std::uint8_t type = item == kEnglish ? kEnglishUnits : kMetricUnits;
    // Clicking the system already in use does not open the conversion dialog.
    if (type != f->unitType) SwitchType(d, *f, type);
  } else if (item >= kInches && item < kInches + 2) {
    ClickRadio(d, kInches, item, f->englishBase);
  } else if (item >= kMillimeters && item < kMillimeters + 4) {
    ClickRadio(d, kMillimeters, item, f->metricBase);
  } else if (item == kNumericOptions) {
    RunDialog(kNumericDisplayDialog);
    // The number dialog may have changed the length display to one with a stricter limit, so the
    // accuracy is tested again and shown anew.
    CheckAccuracy(d, *f);
  } else if (item == kAngleOptions) {
    RunDialog(kAngleDisplayDialog);
    // The angle format may have changed, so the same accuracy is written again in the new one.
    ShowAngle(d, kAngleAccuracy, f->angleAccuracy);
  } else if (item >= kCoordinatesFirst && item < kCoordinatesFirst + 6) {
    ClickFormatBits(d, kCoordinatesFirst, item, f->coordinateDisplay);
  } else if (item >= kPromptsFirst && item < kPromptsFirst + 6) {
    ClickFormatBits(d, kPromptsFirst, item, gPromptCoordinateFormat);
  }
}

std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  UnitFormat* f = Format();
  if (!f) return 0;
  if (accepted) {
    UnitFormat saved{};
    GetOptionValue(d, gSavedFormatSlot, &saved);
    const std::int16_t slot = gCurrentWindow;
    // The comparison is with the type at opening, so switching to metric and back to English
    // within one visit converts nothing.
    if (saved.unitType != f->unitType) {
      // The call is given the old type and comes before the project is changed to the new one.
      StoreUnitSettings(saved.unitType);
      ChangeProjectUnitType(slot, f->unitType);
      RescaleMacros(&gMacroTable, f->unitType);
      ConvertProfileUnits(&gProfileTable, f->unitType);
      ResetUndoJournal(slot);
      ClearRedoJournal();
      // Each window's view is rebuilt at its own scale in the new units, ring order from this one.
      std::int16_t s = slot;
      // Follows nextWindow until it is back at the start: a ring 2, 0, 1 is handled in that order.
      // The count and the index tests end the loop even if the links never return to the first
      // window.
      for (std::int16_t n = 0; n < gWindowSlotCount && s >= 0 && s < gWindowSlotCount; ++n) {
        SetDisplayScale(s, gWindowRecords[s].displayScale);
        s = gWindowRecords[s].nextWindow;
        if (s == slot) break;
      }
    }
    // The menu hooks are optional, so each is called only when it is set.
    if (auto fn = gMenuUpdates->rebuildHeightsMenu) fn();
    if (auto fn = gMenuUpdates->updateDisplayScaleItems) fn(slot);
    InvalidateRulers(slot, 1);
    SetProjectModified(&gWindowRecords[slot]);
    RefreshCoordinatesPalette();
    ResetPromptsCheckBoxes();
    ShowToolPrompt(-2, -2);
  }
  // After Cancel the restored format brings its own character set back.
  UseNumericCharacters(*f);
  return 0;
}

constexpr OptionDialog kDialog = {Open, Check, Click, Finish, kFields};
}  // namespace workingunits

// Numeric Display Options and Angle Display Options: examples of each format in brackets.
namespace displayoptions {
constexpr std::int16_t kNumberFirst = 3, kNumberDecimals = 13, kNumberZeros = 14;
constexpr std::int16_t kAngleFirst = 5, kDirectionFirst = 14, kZeroFirst = 17, kAngleDecimals = 23, kAngleZeros = 24,
                       kMeasureFirst = 25;
constexpr std::int16_t kDecimalsName = 50;
constexpr double kExampleLength = 13.5625;
// 13.5625 degrees in radians, 13.5625 * pi / 180, so both dialogs show the same number in their
// own formats.
constexpr double kExampleAngle = 0.23671027980173096;
constexpr std::int16_t kNumberFields[] = {kNumberDecimals, 0};
constexpr std::int16_t kAngleFields[] = {kAngleDecimals, 0};

UnitFormat* Format() { return gCurrentUnitFormat; }

// Works in place, so the text must be a buffer of kUnitTextSize bytes. At most kUnitTextSize - 3
// characters are kept, which with two brackets and the ending zero just fill it.
void Bracket(char* text) {
  char inner[kUnitTextSize];
  std::strncpy(inner, text, sizeof inner - 3);
  inner[sizeof inner - 3] = 0;
  std::strcpy(text, "[");
  std::strcat(text, inner);
  std::strcat(text, "]");
}

// The example items read "^1", "^0", "^2", "^3": once the dialog is up their texts are
// set again directly.
void ShowExamples(DialogPtr d, std::int16_t first, const char (*examples)[kUnitTextSize]) {
  // The first two are swapped to follow the item texts: in the number dialog item 7 gets the
  // example of format 1 and item 8 that of format 0.
  static constexpr int kPlaceholder[4] = {1, 0, 2, 3};
  for (std::int16_t i = 0; i < 4; ++i) SetDialogText(d, static_cast<std::int16_t>(first + i), examples[kPlaceholder[i]]);
}

// ^0-^3: 13.5625 in each number format; metric units show Engineering and Fractional blank.
void NumberExamples(DialogPtr d, UnitFormat& f) {
  char examples[4][kUnitTextSize] = {};
  const std::uint8_t saved = f.lengthDisplay;
  for (std::uint8_t k = 0; k < 4; ++k) {
    if (f.unitType == kMetricUnits && (k == 1 || k == 2)) {
      std::strcpy(examples[k], " ");
      continue;
    }
    // FormatLength takes the format from the unit settings, so each one is set in turn and the
    // user's choice is put back after the loop.
    f.lengthDisplay = k;
    FormatLength(kExampleLength, examples[k], 0);
    Bracket(examples[k]);
  }
  f.lengthDisplay = saved;
  SetExampleTexts(examples);
  // A null dialog means it is still opening, when the texts given to ParamText are enough.
  if (d) ShowExamples(d, 7, examples);
}

// ^0-^3: 13.5625 degrees in each angle format.
void AngleExamples(DialogPtr d) {
  char examples[4][kUnitTextSize] = {};
  for (std::int16_t k = 1; k <= 4; ++k) {
    // The angle format is passed as an argument, counted from 1, so nothing in the unit format has
    // to be switched and restored as it is for lengths.
    FormatAngle(kExampleAngle, examples[k - 1], 0, k, 0);
    Bracket(examples[k - 1]);
  }
  SetExampleTexts(examples);
  if (d) ShowExamples(d, 9, examples);
}

std::int16_t ReadDecimals(DialogPtr d, std::int16_t field, std::int16_t& decimals) {
  // Reading into a copy keeps the old count when the entry is refused.
  std::int16_t n = decimals;
  if (ReadIntegerField(d, field, &n, FieldName(kDecimalsName), 0, 16)) return 1;
  decimals = n;
  return 0;
}

void OpenNumber(DialogPtr d, std::int32_t) {
  UnitFormat& f = *Format();
  SaveOption(d, f);
  ShowRadioGroup(d, kNumberFirst, 4, f.lengthDisplay);
  SetItemActive(d, kNumberFirst + 1, f.unitType != kMetricUnits);
  SetItemActive(d, kNumberFirst + 2, f.unitType != kMetricUnits);
  ShowInteger(d, kNumberDecimals, f.lengthDecimals);
  ShowCheckBox(d, kNumberZeros, f.lengthTrailingZeros);
  NumberExamples(nullptr, f);
  SetFocusedField(d, kNumberDecimals);
}

std::int16_t CheckNumber(DialogPtr d, std::int16_t field) {
  UnitFormat& f = *Format();
  if (field != kNumberDecimals) return 0;
  const std::int16_t old = f.lengthDecimals;
  if (ReadDecimals(d, field, f.lengthDecimals)) return 1;
  // If TypedDecimals has already taken the count while it was typed, the value is unchanged here
  // and the examples are not written again.
  if (f.lengthDecimals != old) NumberExamples(d, f);
  return 0;
}

void ClickNumber(DialogPtr d, std::int16_t item) {
  UnitFormat& f = *Format();
  // The examples show the four formats side by side, so choosing another one leaves them as they
  // are; the decimals and trailing zeros do alter them.
  if (item >= kNumberFirst && item < kNumberFirst + 4) ClickRadio(d, kNumberFirst, item, f.lengthDisplay);
  if (item == kNumberZeros) {
    ToggleOption(d, item, f.lengthTrailingZeros);
    NumberExamples(d, f);
  }
}

std::int16_t FinishExamples(DialogPtr, std::int16_t) {
  // The ParamText strings outlive the dialog, so they are emptied after OK and Cancel alike to
  // keep them out of the next one.
  EmptyParamTexts();
  return 0;
}

void ShowSurveyor(DialogPtr d, const UnitFormat& f) {
  // Angle display 3 does not use the direction, zero angle and measurement choices, so their
  // radios are disabled while it is chosen.
  const bool active = f.angleDisplay != 3;
  for (std::int16_t i = 0; i < 2; ++i) SetItemActive(d, static_cast<std::int16_t>(kDirectionFirst + i), active);
  for (std::int16_t i = 0; i < 4; ++i) {
    SetItemActive(d, static_cast<std::int16_t>(kZeroFirst + i), active);
    SetItemActive(d, static_cast<std::int16_t>(kMeasureFirst + i), active);
  }
}

void OpenAngle(DialogPtr d, std::int32_t) {
  UnitFormat& f = *Format();
  SaveOption(d, f);
  // The angle display counts from 1 and the radios from 0, so display 3 is the third radio, item
  // 7.
  ShowRadioGroup(d, kAngleFirst, 4, f.angleDisplay - 1);
  ShowRadioGroup(d, kDirectionFirst, 2, f.angleDirection < 0 ? 1 : 0);
  ShowRadioGroup(d, kZeroFirst, 4, f.zeroAngle);
  ShowInteger(d, kAngleDecimals, f.angleDecimals);
  ShowCheckBox(d, kAngleZeros, f.angleTrailingZeros);
  ShowRadioGroup(d, kMeasureFirst, 4, f.measurement);
  ShowSurveyor(d, f);
  AngleExamples(nullptr);
  SetFocusedField(d, kAngleDecimals);
}

std::int16_t CheckAngle(DialogPtr d, std::int16_t field) {
  UnitFormat& f = *Format();
  if (field != kAngleDecimals) return 0;
  const std::int16_t old = f.angleDecimals;
  if (ReadDecimals(d, field, f.angleDecimals)) return 1;
  if (f.angleDecimals != old) AngleExamples(d);
  return 0;
}

void ClickAngle(DialogPtr d, std::int16_t item) {
  UnitFormat& f = *Format();
  if (item >= kAngleFirst && item < kAngleFirst + 4) {
    const std::uint8_t old = f.angleDisplay;
    // ClickRadio works on a copy counted from 0. When it reports no change, the click ends before
    // the decimals are adjusted, so clicking Radians twice does not add four places.
    std::int16_t choice = static_cast<std::int16_t>(old - 1);
    if (!ClickRadio(d, kAngleFirst, item, choice)) return;
    f.angleDisplay = static_cast<std::uint8_t>(choice + 1);
    // Radians need two more places than degrees; the count stays within 0-16.
    if (f.angleDisplay == 4 && old != 4) f.angleDecimals = static_cast<std::int16_t>(f.angleDecimals + 2 > 16 ? 16 : f.angleDecimals + 2);
    // Leaving radians takes the two places off again but stops at 0: 4 becomes 2 and 1 becomes 0.
    // A count capped on the way in does not return to its old value: 15 goes to 16 and comes back
    // as 14.
    if (old == 4 && f.angleDisplay != 4) f.angleDecimals = static_cast<std::int16_t>(f.angleDecimals < 2 ? 0 : f.angleDecimals - 2);
    ShowInteger(d, kAngleDecimals, f.angleDecimals);
    if (FocusedField(d) == kAngleDecimals) SelIText(d, kAngleDecimals, 0, 32767);
    ShowSurveyor(d, f);
    AngleExamples(d);
  } else if (item >= kDirectionFirst && item < kDirectionFirst + 2) {
    // Stored as a sign: item 14 gives 1 and item 15 gives -1, which OpenAngle reads back by
    // testing for a negative value.
    f.angleDirection = static_cast<std::int8_t>(item == kDirectionFirst ? 1 : -1);
    ShowRadioGroup(d, kDirectionFirst, 2, item - kDirectionFirst);
  } else if (item >= kZeroFirst && item < kZeroFirst + 4) {
    ClickRadio(d, kZeroFirst, item, f.zeroAngle);
  } else if (item >= kMeasureFirst && item < kMeasureFirst + 4) {
    ClickRadio(d, kMeasureFirst, item, f.measurement);
  } else if (item == kAngleZeros) {
    ToggleOption(d, item, f.angleTrailingZeros);
    AngleExamples(d);
  }
}

// Each key typed into the decimals field: a count that already reads as 0 to 16 is taken
// and the examples follow it; anything else waits for the field's check.
void TypedDecimals(DialogPtr d, std::int16_t field, std::int16_t& decimals, bool angles) {
  if (FocusedField(d) != field) return;
  char text[256] = {};
  GetDialogText(d, field, text);
  const std::size_t n = std::strlen(text);
  // Only one or two digits go on to atoi, so it cannot overflow. An empty field, a sign or a space
  // is left for the field's check.
  if (n == 0 || n > 2 || std::strspn(text, "0123456789") != n) return;
  const int typed = std::atoi(text);
  // 16 is taken and 17 is left alone. An equal count returns early, so typing 05 over 5 does not
  // write the examples again. The field's own text is not rewritten, which would disturb the
  // typing.
  if (typed > 16 || typed == decimals) return;
  decimals = static_cast<std::int16_t>(typed);
  if (angles)
    AngleExamples(d);
  else
    NumberExamples(d, *Format());
}

constexpr OptionDialog kNumberDialog = {OpenNumber, CheckNumber, ClickNumber, FinishExamples, kNumberFields};
constexpr OptionDialog kAngleDialog = {OpenAngle, CheckAngle, ClickAngle, FinishExamples, kAngleFields};
}  // namespace displayoptions

// Unit Conversion Options: how a project switching systems treats its values.
namespace conversion {
constexpr std::int16_t kDefaults = 5, kAccuracy = 7;
constexpr double kSmallest = 0.00001;
// Holds the rounding setting from Open until Finish puts it back.
std::uint8_t gConversionSavedRounding = 1;

// Returns a reference, so Finish can assign through it. SwitchType has already set the new type,
// so this is the accuracy of the system being switched to; without a format it is the English one.
double& Accuracy() {
  const bool metric = gCurrentUnitFormat && gCurrentUnitFormat->unitType == kMetricUnits;
  return metric ? gMetricConversionAccuracy : gEnglishConversionAccuracy;
}

void Open(DialogPtr d, std::int32_t) {
  const bool metric = gCurrentUnitFormat && gCurrentUnitFormat->unitType == kMetricUnits;
  unsigned char title[256] = {0}, empty[1] = {0};
  GetIndString(title, 1040, metric ? 16 : 17);
  ParamText(title, empty, empty, empty);
  gConversionSavedRounding = gRoundToAccuracy;
  // Rounding is off while the dialog is up, so the accuracy is shown and read as it stands.
  gRoundToAccuracy = 0;
  ShowRadioGroup(d, kDefaults, 2, gConvertAllValues);
  ShowReal(d, kAccuracy, Accuracy());
  // Only the radio choice needs registering, because the accuracy is not written before OK.
  SaveOption(d, gConvertAllValues);
  SetFocusedField(d, kAccuracy);
}

void Click(DialogPtr d, std::int16_t item) {
  if (item == kDefaults || item == kDefaults + 1) ClickRadio(d, kDefaults, item, gConvertAllValues);
}

std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  if (accepted) {
    double v = Accuracy();
    // A refused value returns 1 at once, with rounding still off and gUnitConversionCancelled not
    // yet set.
    if (ReadRealField(d, kAccuracy, &v, "", kSmallest)) return 1;
    Accuracy() = v;
  }
  // SwitchType reads this as soon as RunDialog returns, so both OK and Cancel must set it.
  gUnitConversionCancelled = accepted ? 0 : 1;
  gRoundToAccuracy = gConversionSavedRounding;
  EmptyParamTexts();
  SetDialogResult(GetDialogLevel(d), accepted ? 1 : 0);
  return 0;
}

// The accuracy is read at OK only.
constexpr OptionDialog kDialog = {Open, nullptr, Click, Finish, nullptr};
}  // namespace conversion

}  // namespace

// 1 after the conversion dialog was cancelled and 0 after OK; it carries the outcome to
// SwitchType.
std::int16_t gUnitConversionCancelled = 0;

win32::INT_PTR WorkingUnitsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(workingunits::kDialog, d, m, w, l);
}
win32::INT_PTR NumericDisplayDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  using namespace displayoptions;
  // The typed count is taken first and the message is still passed on to RunOptionDialog. Commands
  // are skipped while gIgnoreDialogCommands is set, and Format() must be non-null because its
  // result is dereferenced in the call.
  if (m == win32::WM_COMMAND && !gIgnoreDialogCommands && win32::LOWORD(w) == kNumberDecimals &&
      win32::HIWORD(w) == 0 && Format())
    TypedDecimals(d, kNumberDecimals, Format()->lengthDecimals, false);
  return RunOptionDialog(kNumberDialog, d, m, w, l);
}
win32::INT_PTR AngleDisplayDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  using namespace displayoptions;
  // The same early reading for the angle decimals; the last argument makes the angle examples
  // follow the typed count.
  if (m == win32::WM_COMMAND && !gIgnoreDialogCommands && win32::LOWORD(w) == kAngleDecimals &&
      win32::HIWORD(w) == 0 && Format())
    TypedDecimals(d, kAngleDecimals, Format()->angleDecimals, true);
  return RunOptionDialog(kAngleDialog, d, m, w, l);
}
win32::INT_PTR UnitConversionDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(conversion::kDialog, d, m, w, l);
}

win32::INT_PTR WindowSetupDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(windowsetup::kDialog, d, m, w, l);
}
