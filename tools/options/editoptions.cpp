/*
 * Runs the option dialogs for line editing, the extended cursor, isometric and oblique views, text
 * placement and plain text display, and defines the line editing settings. Each namespace builds
 * an OptionDialog table of open, check, click and finish functions, and the dialog procedures at
 * the end hand that table to RunOptionDialog. Open shows the settings and registers them with
 * SaveOption before the user can change them. Click and Check then write straight into the
 * globals, the window record or the named view, so the controls are refreshed from that live
 * state. AnswerOptionDialog receives the accept or cancel answer, and a dialog's own Finish does
 * any follow-up work after it.
 */
#include "tools/options/editoptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/dialogrunner.h"
#include "base/windowservices.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/checkedcasts.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/resources.h"
#include "tools/options/optiondialogs.h"
#include "ui/dialogkit.h"
#include "ui/slider.h"
#include "views/extcursor.h"
#include "views/namedviews.h"
#include "views/redraw.h"
#include "views/viewnames.h"

std::uint8_t gBreakLeftOn = 0, gBreakRightOn = 0;
double gBreakLeftOffset = kDefaultBreakOffset, gBreakRightOffset = kDefaultBreakOffset;
std::uint8_t gCloseLineOption = 0;
// Ranges from 0 to 3, but 2 and 3 (fillet and bevel) apply only to operation kTrimSegments; Click
// lowers them to 1 for kTrimLines.
std::uint8_t gTrimOption = 0;
double gLineEditTolerance = kDefaultLineEditTolerance;
std::uint8_t gCloseLineSequence = 0;
std::int16_t gFilletEdges = 4;
double gFilletRadius = kDefaultFilletRadius;
double gBevelLeftOffset = kDefaultBevelOffset, gBevelRightOffset = kDefaultBevelOffset;
std::uint8_t gJoinVisibleLayers = 1;
std::uint8_t gPreserveIsoAngles = 1;

// Repeats the initial values of the globals above and also resets settings defined elsewhere, so a
// changed default has to be changed in both places.
void ResetEditOptionSettings() {
  gLineEditOperation = 0, gBreakLeftOn = 0, gBreakRightOn = 0;
  gBreakLeftOffset = gBreakRightOffset = kDefaultBreakOffset;
  gCloseLineOption = 0, gTrimOption = 0, gLineEditTolerance = kDefaultLineEditTolerance, gCloseLineSequence = 0;
  gFilletEdges = 4, gFilletRadius = kDefaultFilletRadius;
  gBevelLeftOffset = gBevelRightOffset = kDefaultBevelOffset;
  gJoinVisibleLayers = 1, gPreserveIsoAngles = 1;
  gTextPlacement = 2, gTextScaling = 0, gTextAdjustToLine = 0, gTextBezierLine = 0;
  gTextSmoothInterval = kDefaultTextSmoothInterval;
  // 10 is kSnappedFlag (2) plus kMarkerFlag (8): the cursor is not shown, and with kCustomFlag
  // clear the size of 40 sits in a read-only field.
  gExtendedCursorFlags = 10, gExtendedCursorSize = 40;
}

namespace {

constexpr std::int32_t kStatusOfObjectsDialog = 5051;
constexpr std::int16_t kEditOptionLabels = 1041;

// A field's name from the value messages' list, for the labels the name list lacks.
const char* ValueLabel(std::int16_t index) {
  // The result lives in this one static buffer, so the next call overwrites it; use or copy the
  // text before asking for another label.
  static char name[256];
  unsigned char text[256];
  GetIndString(text, kEditOptionLabels, index);
  // GetIndString gives a Pascal string: byte 0 is the length, the characters follow. The length is
  // at most 255, so the closing zero still fits in 256 bytes.
  std::memcpy(name, text + 1, text[0]);
  name[text[0]] = 0;
  return name;
}

// ---------------------------------------------------------------------------------------------
// Line Editing Options

namespace lineedit {

// A radio group takes consecutive items from its first one, and the option is the distance from
// it: item 25 is trim option 25 - 23 = 2.
constexpr std::int16_t kOperationFirst = 4;
constexpr std::int16_t kLeftOn = 14, kLeftField = 15, kRightOn = 17, kRightField = 18;
constexpr std::int16_t kCloseFirst = 20, kTrimFirst = 23;
constexpr std::int16_t kTolerance = 28, kSequence = 30, kEdges = 32, kRadius = 35;
constexpr std::int16_t kBevelLeft = 39, kBevelRight = 42, kStatus = 44, kVisibleLayers = 45;
constexpr std::int16_t kFields[] = {kLeftField, kRightField, kTolerance, kEdges, kRadius, kBevelLeft, kBevelRight, 0};
constexpr std::int16_t kTrimSegments = 2, kTrimLines = 3;

// The controls of the current operation and its options.
struct Active {
  // breakBoxes covers the two check boxes, while left and right cover their offset fields, which
  // open only when their own box is ticked as well.
  bool breakBoxes, left, right, tolerance, close, trimAll, trimTwo, fillet, bevel, sequence, status, layers;
};

// Works everything out afresh from the globals and stores nothing, so ApplyControls and FirstField
// cannot disagree as long as both ask here.
Active ActiveControls() {
  Active a{};
  const std::uint8_t op = gLineEditOperation;
  switch (op) {
    case 0:
      a.breakBoxes = true, a.left = gBreakLeftOn != 0, a.right = gBreakRightOn != 0, a.tolerance = true;
      break;
    case 1:
      // Of the three ways to close a line only option 1 uses the tolerance.
      a.close = true, a.tolerance = gCloseLineOption == 1;
      break;
    case kTrimSegments:
      // The tolerance joins the two lines of a Join as it does for Trim Lines.
      a.trimAll = true, a.tolerance = gTrimOption == 1, a.fillet = gTrimOption == 2, a.bevel = gTrimOption == 3;
      break;
    case kTrimLines:
      a.trimTwo = true, a.tolerance = gTrimOption == 1;
      break;
    case 4:
      a.tolerance = true;
      break;
    case 5:
      a.tolerance = true, a.layers = true;
      break;
    case 7:
      a.fillet = true;
      break;
    case 8:
      a.bevel = true;
      break;
    default:
      break;
  }
  // Set after the switch because several operations share these two. Operations 6 and 9 have no
  // case above: 6 gets the sequence box and the status button, 9 the status button alone.
  a.sequence = op == 4 || op == 5 || op == 6;
  a.status = op == 4 || op == 5 || op == 6 || op == 9 || ((op == kTrimSegments || op == kTrimLines) && gTrimOption != 0);
  return a;
}

// Sets each control on or off explicitly, whatever its former state, so it can follow any change
// of the options.
void ApplyControls(DialogPtr d) {
  const Active a = ActiveControls();
  SetItemActive(d, kLeftOn, a.breakBoxes);
  SetItemActive(d, kRightOn, a.breakBoxes);
  SetFieldEditable(d, kLeftField, a.left);
  SetFieldEditable(d, kRightField, a.right);
  for (std::int16_t i = 0; i < 3; ++i) SetItemActive(d, static_cast<std::int16_t>(kCloseFirst + i), a.close);
  // Trim Lines offers only the first two buttons, items 23 and 24; the fillet and bevel buttons,
  // 25 and 26, need trimAll.
  for (std::int16_t i = 0; i < 4; ++i)
    SetItemActive(d, static_cast<std::int16_t>(kTrimFirst + i), a.trimAll || (a.trimTwo && i < 2));
  SetFieldEditable(d, kTolerance, a.tolerance);
  SetFieldEditable(d, kEdges, a.fillet);
  SetFieldEditable(d, kRadius, a.fillet);
  SetFieldEditable(d, kBevelLeft, a.bevel);
  SetFieldEditable(d, kBevelRight, a.bevel);
  SetItemActive(d, kSequence, a.sequence);
  SetItemActive(d, kStatus, a.status);
  SetItemActive(d, kVisibleLayers, a.layers);
}

// Returns the first editable field in dialog order, or 0 when the options leave none, as for
// operation 1 with close option 0. Under operation 0 the tolerance is the fallback when both break
// boxes are off.
std::int16_t FirstField() {
  const Active a = ActiveControls();
  if (a.left) return kLeftField;
  if (a.right) return kRightField;
  if (a.tolerance) return kTolerance;
  if (a.fillet) return kEdges;
  if (a.bevel) return kBevelLeft;
  return 0;
}

void ShowValues(DialogPtr d) {
  ShowLength(d, kLeftField, gBreakLeftOffset);
  ShowLength(d, kRightField, gBreakRightOffset);
  ShowLength(d, kTolerance, gLineEditTolerance);
  ShowInteger(d, kEdges, gFilletEdges);
  ShowLength(d, kRadius, gFilletRadius);
  ShowLength(d, kBevelLeft, gBevelLeftOffset);
  ShowLength(d, kBevelRight, gBevelRightOffset);
}

void Open(DialogPtr d, std::int32_t) {
  ShowRadioGroup(d, kOperationFirst, 10, gLineEditOperation);
  ShowCheckBox(d, kLeftOn, gBreakLeftOn);
  ShowCheckBox(d, kRightOn, gBreakRightOn);
  ShowRadioGroup(d, kCloseFirst, 3, gCloseLineOption);
  ShowRadioGroup(d, kTrimFirst, 4, gTrimOption);
  ShowCheckBox(d, kSequence, gCloseLineSequence);
  ShowCheckBox(d, kVisibleLayers, gJoinVisibleLayers);
  ShowValues(d);
  ApplyControls(d);
  // Covers each global that Check or Click can write. An option added to this dialog needs its own
  // line here.
  SaveOption(d, gLineEditOperation);
  SaveOption(d, gBreakLeftOn);
  SaveOption(d, gBreakRightOn);
  SaveOption(d, gBreakLeftOffset);
  SaveOption(d, gBreakRightOffset);
  SaveOption(d, gCloseLineOption);
  SaveOption(d, gTrimOption);
  SaveOption(d, gLineEditTolerance);
  SaveOption(d, gCloseLineSequence);
  SaveOption(d, gFilletEdges);
  SaveOption(d, gFilletRadius);
  SaveOption(d, gBevelLeftOffset);
  SaveOption(d, gBevelRightOffset);
  SaveOption(d, gJoinVisibleLayers);
  SetFocusedField(d, FirstField());
}

// Returns 1 when the entry is refused and 0 when it is accepted or the item is no field of this
// dialog. The edge count has its own branch because it is a 16-bit integer limited to 2 to 2000;
// the other fields share one path through a pointer to their double.
std::int16_t Check(DialogPtr d, std::int16_t field) {
  if (field == kEdges) {
    if (ReadIntegerField(d, field, &gFilletEdges, FieldName(107), 2, 2000)) return 1;
    ShowInteger(d, field, gFilletEdges);
    return 0;
  }
  double* value = nullptr;
  std::int16_t name = 104;
  switch (field) {
    case kLeftField: value = &gBreakLeftOffset; break;
    case kRightField: value = &gBreakRightOffset; break;
    case kBevelLeft: value = &gBevelLeftOffset; break;
    case kBevelRight: value = &gBevelRightOffset; break;
    case kTolerance: value = &gLineEditTolerance, name = 105; break;
    case kRadius: value = &gFilletRadius, name = 106; break;
    default: return 0;
  }
  if (ReadLengthField(d, field, value, FieldName(name), true)) return 1;
  // Shows the stored value again, so the field carries the dialog's own format instead of the text
  // as typed.
  ShowLength(d, field, *value);
  return 0;
}

// After a change of the controls: the focus moves to the new first field, unchecked (the
// field left is read-only now or was checked by its own entry).
void Refocus(DialogPtr d) {
  // Must come first: it makes the new first field editable before the focus goes there.
  ApplyControls(d);
  const std::int16_t first = FirstField();
  SetFocusedField(d, first);
  if (first) SelIText(d, first, 0, 32767);
}

void Click(DialogPtr d, std::int16_t item) {
  if (item >= kOperationFirst && item < kOperationFirst + 10) {
    if (!ClickRadio(d, kOperationFirst, item, gLineEditOperation)) return;
    // A fillet or bevel choice left from kTrimSegments has no active button under kTrimLines. With
    // option 3 the mark moves from item 26 to 24 and the option becomes 1, which opens the
    // tolerance. This has to precede Refocus, which reads gTrimOption, and ChangeRadio needs the
    // old option, so the assignment follows it.
    if (gLineEditOperation == kTrimLines && gTrimOption >= 2) {
      ChangeRadio(d, kTrimFirst, gTrimOption, kTrimFirst + 1);
      gTrimOption = 1;
    }
    Refocus(d);
  } else if (item == kLeftOn) {
    ToggleOption(d, item, gBreakLeftOn);
    Refocus(d);
  } else if (item == kRightOn) {
    ToggleOption(d, item, gBreakRightOn);
    Refocus(d);
  } else if (item >= kCloseFirst && item < kCloseFirst + 3) {
    if (ClickRadio(d, kCloseFirst, item, gCloseLineOption)) Refocus(d);
  } else if (item >= kTrimFirst && item < kTrimFirst + 4) {
    if (ClickRadio(d, kTrimFirst, item, gTrimOption)) Refocus(d);
  } else if (item == kSequence) {
    // No other control depends on this box, so the focus and the active states stay as they are;
    // the same holds for the visible layers box.
    ToggleOption(d, item, gCloseLineSequence);
  } else if (item == kVisibleLayers) {
    ToggleOption(d, item, gJoinVisibleLayers);
  } else if (item == kStatus) {
    RunDialog(kStatusOfObjectsDialog);
  }
}

constexpr OptionDialog kDialog = {Open, Check, Click, AnswerOptionDialog, kFields};

}  // namespace lineedit

// ---------------------------------------------------------------------------------------------
// Extended Cursor Options

namespace extcursor {

constexpr std::int16_t kMouse = 4, kSnapped = 5, kExtents = 7, kCustom = 8, kSize = 10;
constexpr std::int16_t kMarker = 12, kShow = 13;
constexpr std::int16_t kFields[] = {kSize, 0};
// Bits of gExtendedCursorFlags. Snapped and custom each drive a pair of radio buttons, where a
// clear bit means the first button.
constexpr std::uint8_t kShowFlag = 1, kSnappedFlag = 2, kCustomFlag = 4, kMarkerFlag = 8;

// The settings as they were when the dialog opened, kept so that Finish can tell what changed.
struct Opening {
  std::uint8_t flags;
  std::int16_t size;
};
// Where AddOptionValue put the Opening record; Finish passes it back to GetOptionValue.
std::int16_t gOpeningSlot = 0;

void ShowFlags(DialogPtr d) {
  ShowRadioGroup(d, kMouse, 2, (gExtendedCursorFlags & kSnappedFlag) ? 1 : 0);
  ShowRadioGroup(d, kExtents, 2, (gExtendedCursorFlags & kCustomFlag) ? 1 : 0);
  ShowCheckBox(d, kMarker, gExtendedCursorFlags & kMarkerFlag);
  ShowCheckBox(d, kShow, gExtendedCursorFlags & kShowFlag);
  SetFieldEditable(d, kSize, (gExtendedCursorFlags & kCustomFlag) != 0);
}

void Open(DialogPtr d, std::int32_t) {
  ShowInteger(d, kSize, gExtendedCursorSize);
  ShowFlags(d);
  SaveOption(d, gExtendedCursorFlags);
  SaveOption(d, gExtendedCursorSize);
  // Taken apart from the SaveOption calls because SetFlag and Check overwrite the globals while
  // the dialog is open.
  const Opening opening{gExtendedCursorFlags, gExtendedCursorSize};
  gOpeningSlot = AddOptionValue(d, &opening, sizeof opening);
  SetFocusedField(d, (gExtendedCursorFlags & kCustomFlag) ? kSize : 0);
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  // With the custom size off the field is read-only and its text is not checked, so it cannot hold
  // up the dialog.
  if (field != kSize || !(gExtendedCursorFlags & kCustomFlag)) return 0;
  if (ReadIntegerField(d, field, &gExtendedCursorSize, ValueLabel(81), 10, 32767)) return 1;
  ShowInteger(d, field, gExtendedCursorSize);
  return 0;
}

void SetFlag(DialogPtr d, std::uint8_t flag, bool on) {
  // Clearing a bit in 10 (snapped and marker) works as 10 & ~2 = 8. The cast is needed because the
  // operators widen the byte to int.
  gExtendedCursorFlags = static_cast<std::uint8_t>(on ? gExtendedCursorFlags | flag : gExtendedCursorFlags & ~flag);
  ShowFlags(d);
}

void Click(DialogPtr d, std::int16_t item) {
  switch (item) {
    case kMouse:
    case kSnapped:
      SetFlag(d, kSnappedFlag, item == kSnapped);
      break;
    case kExtents:
    case kCustom:
      SetFlag(d, kCustomFlag, item == kCustom);
      // Follows SetFlag, whose ShowFlags call has just made the size field editable or read-only.
      SetFocusedField(d, item == kCustom ? kSize : 0);
      if (item == kCustom) SelIText(d, kSize, 0, 32767);
      break;
    case kMarker:
      SetFlag(d, kMarkerFlag, !(gExtendedCursorFlags & kMarkerFlag));
      break;
    case kShow:
      SetFlag(d, kShowFlag, !(gExtendedCursorFlags & kShowFlag));
      break;
    default:
      break;
  }
}

// Brings the cursor on screen into line with accepted settings: turned off it is released, turned
// on it is attached to the current window, and if it stays on with other flags or another size it
// is attached again. A cancelled or unchanged dialog leaves the cursor alone.
std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  AnswerOptionDialog(d, accepted);
  if (!accepted) return 0;
  Opening opening{};
  if (!GetOptionValue(d, gOpeningSlot, &opening)) return 0;
  if (opening.flags == gExtendedCursorFlags && opening.size == gExtendedCursorSize) return 0;
  const bool was = (opening.flags & kShowFlag) != 0, is = (gExtendedCursorFlags & kShowFlag) != 0;
  if (was && !is) {
    // The cursor lets go only while it is on.
    gExtendedCursorFlags |= kShowFlag;
    ReleaseExtendedCursor();
    gExtendedCursorFlags &= static_cast<std::uint8_t>(~kShowFlag);
  } else if (!was && is) {
    AttachExtendedCursor(gCurrentWindow);
  } else if (is) {
    // The cursor may be showing in a window other than the current one and should stay there; a
    // negative result falls back to the current window.
    const std::int16_t shown = ExtendedCursorWindow();
    ReattachExtendedCursor(shown >= 0 ? shown : gCurrentWindow);
  }
  return 0;
}

constexpr OptionDialog kDialog = {Open, Check, Click, Finish, kFields};

}  // namespace extcursor

// ---------------------------------------------------------------------------------------------
// Isometric and Oblique View Parameters: they edit the current window's values or those of
// the named view being edited, which keeps them in its angle and scale blocks.

namespace viewparams {

constexpr std::int16_t kName = 5;
constexpr std::int16_t kValueMessages = 1041;
constexpr std::int16_t kCurrentViewText = 80;

struct Target {
  double* values[6];  // isometric: incl X, incl Y, rotation Z, scale X, Y, Z; oblique: rotation, inclination, scale
  // The raw bytes of the named view being edited, or null when the values point into the current
  // window's record.
  std::uint8_t* named;
};

// Named views keep their doubles unaligned: the dialog works on copies and writes them back.
double gNamedValues[6];

// Fills the pointers in the order of the field tables below. For a window they lead to the live
// record; for a named view they lead to gNamedValues, so a change reaches the view only through
// StoreNamed. Returns false when there is neither a named view nor a current window.
bool LoadTarget(bool isometric, Target* t) {
  t->named = gEditedNamedView;
  if (t->named) {
    // Angles go to entries 0 to 2 and scales to 3 to 5; StoreNamed relies on the same split.
    std::memcpy(gNamedValues, t->named + kNamedViewAnglesOffset, 3 * sizeof(double));
    std::memcpy(gNamedValues + 3, t->named + kNamedViewScalesOffset, 3 * sizeof(double));
    if (isometric) {
      for (int i = 0; i < 6; ++i) t->values[i] = &gNamedValues[i];
    } else {
      // The oblique dialog lists rotation before inclination, but the angle block holds
      // inclination at 0 and rotation at 1, hence the crossed indices. Its single scale is the
      // first of the scale block.
      t->values[0] = &gNamedValues[1], t->values[1] = &gNamedValues[0], t->values[2] = &gNamedValues[3];
    }
    return true;
  }
  WindowRecord* w = CurrentWindowRecord();
  if (!w) return false;
  if (isometric) {
    double* v[6] = {&w->inclinationX, &w->inclinationY, &w->viewRotation, &w->isoScaleX, &w->isoScaleY, &w->isoScaleZ};
    // Copies the six pointers, not the doubles they point to.
    std::memcpy(t->values, v, sizeof v);
  } else {
    t->values[0] = &w->obliqueRotation, t->values[1] = &w->obliqueInclination, t->values[2] = &w->obliqueScale;
  }
  return true;
}

// Writes all six values even for the oblique dialog; those it does not show go back just as
// LoadTarget read them. For a window there is nothing to do, since its values were changed in
// place.
void StoreNamed(const Target& t) {
  if (!t.named) return;
  std::memcpy(t.named + kNamedViewAnglesOffset, gNamedValues, 3 * sizeof(double));
  std::memcpy(t.named + kNamedViewScalesOffset, gNamedValues + 3, 3 * sizeof(double));
}

// The field of each value, ended by 0: isometric and oblique.
constexpr std::int16_t kIsoFields[] = {12, 14, 8, 19, 21, 23, 0};
constexpr std::int16_t kObliqueFields[] = {8, 10, 12, 0};
// The dialog's field lists, with the name first and the rest in item order. They must not be used
// to index Target::values; kIsoFields and kObliqueFields serve for that.
constexpr std::int16_t kIsoAllFields[] = {kName, 8, 12, 14, 19, 21, 23, 0};
constexpr std::int16_t kObliqueAllFields[] = {kName, 8, 10, 12, 0};
constexpr std::int16_t kPreserve = 15;

// Both view dialogs share Check and Click, which get no dialog id, so it is looked up in the
// dialog levels. A negative level falls back to the entry at gDialogDepth.
bool IsIsometric(DialogPtr d) {
  const std::int32_t id = gDialogLevels[GetDialogLevel(d) >= 0 ? GetDialogLevel(d) : gDialogDepth].dialogId;
  return id == 3000 || id == 3022;
}

void Open(DialogPtr d, std::int32_t id) {
  const bool iso = id == 3000 || id == 3022;
  Target t{};
  if (!LoadTarget(iso, &t)) {
    EndDialogOnItem(d, cancel);
    return;
  }
  const std::int16_t* fields = iso ? kIsoFields : kObliqueFields;
  const int count = iso ? 6 : 3;
  for (int i = 0; i < count; ++i) {
    // Scales are entries 3 to 5 of the isometric values and entry 2 of the oblique ones; they are
    // shown as plain numbers, the rest as angles.
    const bool scale = iso ? i >= 3 : i == 2;
    if (scale) ShowReal(d, fields[i], *t.values[i]);
    else ShowAngle(d, fields[i], *t.values[i]);
  }
  if (iso) {
    ShowCheckBox(d, kPreserve, gPreserveIsoAngles);
    SaveOption(d, gPreserveIsoAngles);
  }
  if (t.named) {
    // One byte longer than the stored name and zeroed, because a name that fills its whole block
    // has no closing zero.
    char name[kNamedViewNameSize + 1] = {};
    std::memcpy(name, t.named + kNamedViewNameOffset, kNamedViewNameSize);
    SetDialogText(d, kName, name);
    // Registers the view's own bytes rather than the copies in gNamedValues, since those bytes are
    // what StoreNamed changes. The name needs no entry: it is written only in Finish, after
    // acceptance.
    SaveOptionSetting(d, t.named + kNamedViewAnglesOffset, 3 * sizeof(double));
    SaveOptionSetting(d, t.named + kNamedViewScalesOffset, 3 * sizeof(double));
  } else {
    unsigned char text[256];
    GetIndString(text, kValueMessages, kCurrentViewText);
    char name[256];
    std::memcpy(name, text + 1, text[0]);
    name[text[0]] = 0;
    SetDialogText(d, kName, name);
    SetFieldEditable(d, kName, false);
    for (int i = 0; i < count; ++i) SaveOptionSetting(d, t.values[i], sizeof(double));
  }
  SetFocusedField(d, t.named ? kName : fields[0]);
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  // The name is tested in Finish, against the other views of the window.
  if (field == kName) return 0;
  const bool iso = IsIsometric(d);
  Target t{};
  if (!LoadTarget(iso, &t)) return 0;
  const std::int16_t* fields = iso ? kIsoFields : kObliqueFields;
  // The position of the field in the table is also the index of its value; reaching the closing 0
  // means the item belongs to no value.
  int i = 0;
  while (fields[i] && fields[i] != field) ++i;
  if (!fields[i]) return 0;
  const bool scale = iso ? i >= 3 : i == 2;
  if (scale) {
    if (ReadRealField(d, field, t.values[i], ValueLabel(iso ? 85 : 84), 0)) return 1;
    ShowReal(d, field, *t.values[i]);
  } else {
    const bool rotation = iso ? i == 2 : i == 0;
    if (ReadAngleField(d, field, t.values[i], ValueLabel(rotation ? 82 : 83))) return 1;
    ShowAngle(d, field, *t.values[i]);
    // Keeps the two inclinations adding up to a right angle: entering 30 degrees for X (pi/6) sets
    // Y to pi/2 - pi/6 = pi/3, which is 60 degrees, and the reverse. Rotation, entry 2, takes no
    // part.
    if (iso && i < 2 && gPreserveIsoAngles) {
      const int other = 1 - i;
      *t.values[other] = M_PI / 2 - *t.values[i];
      ShowAngle(d, fields[other], *t.values[other]);
    }
  }
  // Stands after the coupled inclination is set, so both angles reach the named view together. A
  // refused entry has returned earlier and leaves the view as it was.
  StoreNamed(t);
  return 0;
}

void Click(DialogPtr d, std::int16_t item) {
  if (item == kPreserve && IsIsometric(d)) ToggleOption(d, item, gPreserveIsoAngles);
}

std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  AnswerOptionDialog(d, accepted);
  if (!accepted || !gEditedNamedView) return 0;
  char name[256] = {};
  GetDialogTextLimited(d, kName, name, kNamedViewNameSize);
  const WindowRecord* w = CurrentWindowRecord();
  const ViewListHeader* list = w ? w->namedViews : nullptr;
  // The view's place in the list is its byte distance from the first item divided by the record
  // size: two records in gives 2. It tells the uniqueness check which entry is the edited view
  // itself; -1 stands for no list.
  std::int16_t index = -1;
  if (list && list->items)
    index = static_cast<std::int16_t>((gEditedNamedView - static_cast<std::uint8_t*>(list->items)) / kNamedViewSize);
  if (!CheckViewNameUnique(list, name, index)) {
    // On a clash the name is selected for retyping and 1 is returned, before any byte of the
    // view's stored name is touched.
    SelIText(d, kName, 0, 32767);
    SetFocusedField(d, kName);
    return 1;
  }
  // The whole block is cleared first, so a shorter name leaves no tail of the old one behind.
  std::memset(gEditedNamedView + kNamedViewNameOffset, 0, kNamedViewNameSize);
  std::memcpy(gEditedNamedView + kNamedViewNameOffset, name, std::strlen(name));
  // While this is set LoadTarget picks the named view; null turns the dialogs back to the current
  // window.
  gEditedNamedView = nullptr;
  return 0;
}

constexpr OptionDialog kIsometric = {Open, Check, Click, Finish, kIsoAllFields};
constexpr OptionDialog kOblique = {Open, Check, Click, Finish, kObliqueAllFields};

}  // namespace viewparams

// ---------------------------------------------------------------------------------------------
// Text Placement Options

namespace textplacement {

constexpr std::int16_t kPlacementFirst = 4, kScalingFirst = 13, kAdjust = 18, kBezier = 19, kInterval = 21;
constexpr std::int16_t kStatus = 25;
constexpr std::int16_t kFields[] = {kInterval, 0};

// Placements 4 to 6 of the seven, numbered from 0; they alone can use the Bezier line and its
// interval.
bool AlongPath() { return gTextPlacement >= 4; }

// Scaling belongs to placement 4, adjusting to 5 and 6. A box that does not apply is shown
// unticked while its global keeps the choice: with adjusting on, going from placement 5 to 3 and
// back to 5 shows the tick, hides it and shows it again.
void ApplyControls(DialogPtr d) {
  for (std::int16_t i = 0; i < 3; ++i) SetItemActive(d, static_cast<std::int16_t>(kScalingFirst + i), gTextPlacement == 4);
  const bool adjust = gTextPlacement == 5 || gTextPlacement == 6;
  SetItemActive(d, kAdjust, adjust);
  ShowCheckBox(d, kAdjust, adjust && gTextAdjustToLine);
  SetItemActive(d, kBezier, AlongPath());
  ShowCheckBox(d, kBezier, AlongPath() && gTextBezierLine);
  SetFieldEditable(d, kInterval, AlongPath() && gTextBezierLine);
}

std::int16_t FirstField() { return AlongPath() && gTextBezierLine ? kInterval : 0; }

void Open(DialogPtr d, std::int32_t) {
  ShowRadioGroup(d, kPlacementFirst, 7, gTextPlacement);
  ShowRadioGroup(d, kScalingFirst, 3, gTextScaling);
  ShowLength(d, kInterval, gTextSmoothInterval);
  ApplyControls(d);
  SaveOption(d, gTextPlacement);
  SaveOption(d, gTextScaling);
  SaveOption(d, gTextAdjustToLine);
  SaveOption(d, gTextBezierLine);
  SaveOption(d, gTextSmoothInterval);
  SetFocusedField(d, FirstField());
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  // The interval counts only while its field is editable, the same condition that ApplyControls
  // uses.
  if (field != kInterval || !gTextBezierLine || !AlongPath()) return 0;
  if (ReadLengthField(d, field, &gTextSmoothInterval, FieldName(7), true)) return 1;
  ShowLength(d, field, gTextSmoothInterval);
  return 0;
}

void Refocus(DialogPtr d) {
  ApplyControls(d);
  SetFocusedField(d, FirstField());
  if (FirstField()) SelIText(d, kInterval, 0, 32767);
}

void Click(DialogPtr d, std::int16_t item) {
  if (item >= kPlacementFirst && item < kPlacementFirst + 7) {
    if (ClickRadio(d, kPlacementFirst, item, gTextPlacement)) Refocus(d);
  } else if (item >= kScalingFirst && item < kScalingFirst + 3) {
    // Scaling governs no other control, so unlike a new placement or the Bezier box it needs no
    // Refocus.
    ClickRadio(d, kScalingFirst, item, gTextScaling);
  } else if (item == kAdjust) {
    ToggleOption(d, item, gTextAdjustToLine);
  } else if (item == kBezier) {
    ToggleOption(d, item, gTextBezierLine);
    Refocus(d);
  } else if (item == kStatus) {
    RunDialog(kStatusOfObjectsDialog);
  }
}

constexpr OptionDialog kDialog = {Open, Check, Click, AnswerOptionDialog, kFields};

}  // namespace textplacement

// ---------------------------------------------------------------------------------------------
// Plain Text Display: the current window's mode and, for Override, its smoothness on a slider.

namespace plaintext {

constexpr std::int16_t kModeFirst = 4, kSlider = 7;
constexpr std::int32_t kLeastSmoothness = 4, kMostSmoothness = 32;  // what drawing plain text accepts
// Index into the window's modeOptions of the display mode, which this dialog treats as 0 to 2; at
// 2 the slider is enabled.
constexpr int kModeByte = 11;

// Shared by the dialog's functions and by PlainTextDisplayFilter, which test it for null before
// use.
SliderControl* gSmoothnessSlider = nullptr;
struct Opening {
  std::uint8_t mode;
  float value;
};
Opening gPlainTextOpening{};

void DrawSlider(DialogPtr d, std::int16_t) {
  if (gSmoothnessSlider) DrawSliderControl(d, gSmoothnessSlider);
}

void Open(DialogPtr d, std::int32_t) {
  WindowRecord* w = CurrentWindowRecord();
  std::int32_t value = w ? static_cast<std::int32_t>(RoundToInteger<long>(w->displayFloat)) : 0;
  // Brings the rounded smoothness into the slider's range: 1 becomes 4 and 50 becomes 32.
  value = std::max(kLeastSmoothness, std::min(kMostSmoothness, value));
  const std::uint8_t mode = w ? std::min<std::uint8_t>(w->modeOptions[kModeByte], 2) : 0;
  if (w)
    gSmoothnessSlider = NewSliderControl(d, kSlider, kSliderInteger | kSliderLabel1 | kSliderLabel3, &kLeastSmoothness,
                                         &kMostSmoothness, &value, "Low", nullptr, "High", nullptr, mode == 2);
  // Without a slider the dialog ends as cancelled before any setting is registered.
  if (!gSmoothnessSlider) {
    EndDialogOnItem(d, cancel);
    return;
  }
  // Keeps the raw values, not the limited ones. A stored smoothness of 50 shows as 32, so
  // accepting it in mode 2 counts as a change in Finish.
  gPlainTextOpening = {w->modeOptions[kModeByte], w->displayFloat};
  ShowRadioGroup(d, kModeFirst, 3, mode);
  SetDialogUserItem(d, kSlider, DrawSlider);
  SaveOption(d, w->modeOptions[kModeByte]);
  SaveOption(d, w->displayFloat);
}

void Click(DialogPtr d, std::int16_t item) {
  WindowRecord* w = CurrentWindowRecord();
  if (!w || !gSmoothnessSlider || item < kModeFirst || item >= kModeFirst + 3) return;
  // Works on a limited copy, since a stored byte above 2 matches none of the three buttons; the
  // window gets the new mode only when the choice really changed.
  std::uint8_t mode = std::min<std::uint8_t>(w->modeOptions[kModeByte], 2);
  if (!ClickRadio(d, kModeFirst, item, mode)) return;
  w->modeOptions[kModeByte] = mode;
  const std::int16_t enabled = mode == 2;
  // Going between modes 0 and 1 leaves the slider disabled, so it is redrawn only on entering or
  // leaving mode 2.
  if (enabled != gSmoothnessSlider->enabled) {
    gSmoothnessSlider->enabled = enabled;
    RedrawUserItem(d, kSlider);
  }
}

std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  AnswerOptionDialog(d, accepted);
  WindowRecord* w = CurrentWindowRecord();
  if (accepted && w && gSmoothnessSlider) {
    // The slider position reaches the window only here, on acceptance, and must be read before the
    // slider is disposed of.
    w->displayFloat = static_cast<float>(SliderValue(gSmoothnessSlider));
    const std::uint8_t mode = w->modeOptions[kModeByte];
    // A new mode always calls for a redraw, but a new smoothness does so only in mode 2, the mode
    // that enables the slider.
    if (mode != gPlainTextOpening.mode || (mode == 2 && w->displayFloat != gPlainTextOpening.value)) {
      w->recomputeDisplay = 1;
      InvalidateViewRect(w->redrawBuffer, &w->drawingRect);
      SetProjectModified(w);
    }
  }
  // Reached on accept and cancel alike, so the slider does not outlive the dialog.
  DisposeSliderControl(&gSmoothnessSlider);
  return 0;
}

// No check function and no field list, because nothing is typed in this dialog.
constexpr OptionDialog kDialog = {Open, nullptr, Click, Finish, nullptr};

}  // namespace plaintext

}  // namespace

win32::INT_PTR LineEditingOptionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(lineedit::kDialog, d, m, w, l);
}
win32::INT_PTR ExtendedCursorOptionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(extcursor::kDialog, d, m, w, l);
}
win32::INT_PTR IsometricViewParametersDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(viewparams::kIsometric, d, m, w, l);
}
win32::INT_PTR ObliqueViewParametersDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(viewparams::kOblique, d, m, w, l);
}
win32::INT_PTR PlainTextDisplayDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(plaintext::kDialog, d, m, w, l);
}

// Gives the slider the first chance at a mouse press. If the slider took it, the event is turned
// into a null event so that it is not handled again as an item click; everything else goes to the
// default filter.
std::int16_t PlainTextDisplayFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (event && event->what == mouseDown && plaintext::gSmoothnessSlider) {
    if (TrackSliderControl(dialog, plaintext::gSmoothnessSlider, DialogEventPoint(dialog, event))) {
      event->what = nullEvent;
      return 0;
    }
  }
  return DefaultDialogFilter(dialog, event, item);
}

win32::INT_PTR TextPlacementOptionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(textplacement::kDialog, d, m, w, l);
}
