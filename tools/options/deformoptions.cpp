/*
 * Holds the settings for deforming meshes and disturbing points and runs their two dialogs,
 * Deformation Options (5120) and Disturb Point Options (5122). Each dialog is an OptionDialog
 * table whose functions show the settings, check typed fields and handle clicks directly on the
 * globals. After a change of mode, one routine per dialog, EnableDeformItems or
 * ArrangeDisturbItems, derives from the globals what is live, and the focus is moved to match. The
 * deformation limits and Bezier controls are fractions outside the dialog and percentages while it
 * is open, so the scaling at opening and at the end must stay paired.
 */
#include "tools/options/deformoptions.h"

#include <algorithm>

std::uint8_t gDeformThroughCenter = 0;
std::uint8_t gBezierBendParallel = 0;
std::int16_t gDeformBasePlane = 0;
std::uint8_t gDeformAllAtOnce = 1;
std::uint8_t gDeformMeshObject = 0;
std::uint8_t gDeformTriangulate = 0;
// Stored as fractions, shown as 0 and 100 in the dialog. The lower limit has to stay below the
// upper one, which CheckDeformField enforces for typed values.
double gDeformLowerLimit = 0;
double gDeformUpperLimit = 1;
double gDeformLowerBezier = 0.33;
double gDeformUpperBezier = 0.66;

std::uint8_t gDisturbAlongNormals = 0;
std::uint8_t gDisturbAxes[3] = {1, 1, 1};
// Entries 0 to 2 are the ranges for x, y and z; entry 3 is the range used along the normals.
double gDisturbMin[4] = {-6, -6, -6, -6};
double gDisturbMax[4] = {6, 6, 6, 6};
// While set, a distance entered for one axis is given to all three; the range along the normals is
// not affected.
std::uint8_t gDisturbLock = 1;
std::uint8_t gWaveCircular = 0;
std::uint8_t gWaveCosine = 0;
std::uint8_t gWaveInverse = 0;
std::uint8_t gWaveThroughCentroid = 0;
double gWaveHeight = 48;
double gWaveWidth = 192;

// Kinds 0 to 5 have two pictures each, from 1000 to 1011: kind 3 through the center gives 1000 + 6
// + 1 = 1007. Kind 6 uses 1012 or 1013 by the parallel setting and ignores the center. Other
// numbers are clamped to 0 to 5.
std::int16_t DeformKindPicture(std::int16_t kind, std::uint8_t throughCenter, std::uint8_t parallel) {
  if (kind == 6) return static_cast<std::int16_t>(1012 + (parallel ? 1 : 0));
  return static_cast<std::int16_t>(1000 + 2 * std::clamp<std::int16_t>(kind, 0, 5) + (throughCenter ? 1 : 0));
}

#include "base/dialogrunner.h"
#include "toolbox/dialogs.h"
#include "toolbox/pictures.h"
#include "toolbox/quickdraw.h"
#include "toolbox/regions.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"

namespace {

constexpr std::int16_t kDeformValueMessages = 1041;

// Deformation Options (5120).
constexpr std::int16_t kModeMoveMesh = 4, kMoveMeshOptions = 5, kModeDisturb = 6, kDisturbOptions = 7;
// The seven kinds take items 8 to 14 and the four base planes items 17 to 20; the click code turns
// an item into a setting by its distance from the first.
constexpr std::int16_t kKindFirst = 8, kParallel = 15, kThroughCenter = 16, kBaseFirst = 17;
constexpr std::int16_t kMeshObject = 21, kMeshOptions = 22, kAllAtOnce = 23;
constexpr std::int16_t kLower = 27, kUpper = 31, kLowerBezier = 36, kUpperBezier = 40;
constexpr std::int16_t kModeDeform = 43, kKindPicture = 44, kDeformGroup = 45, kTriangulate = 46, kTriangulationOptions = 47;
constexpr std::int16_t kDeformFields[] = {kLower, kUpper, kLowerBezier, kUpperBezier, 0};

// Any mode other than 0 and 1 is treated as the deform mode.
std::int16_t ModeItem(std::int16_t mode) { return mode == 0 ? kModeMoveMesh : mode == 1 ? kModeDisturb : kModeDeform; }

// Called with 100 at opening and 0.01 at the end. A call without its partner would leave the
// settings off by a factor of 100.
void ScaleDeformFractions(double factor) {
  gDeformLowerLimit *= factor, gDeformUpperLimit *= factor;
  gDeformLowerBezier *= factor, gDeformUpperBezier *= factor;
}

void EnableDeformItems(DialogPtr d) {
  const bool deform = gDeformMode == 2;
  SetItemActive(d, kMoveMeshOptions, gDeformMode == 0);
  SetItemActive(d, kDisturbOptions, gDeformMode == 1);
  // Covers items 8 to 23 in one sweep, which relies on their numbers being consecutive. The finer
  // rules below must follow it, or the sweep would undo them.
  for (std::int16_t item = kKindFirst; item <= kAllAtOnce; ++item) SetItemActive(d, item, deform);
  // Kind 6 is the Bezier bend: it uses the parallel option and the two Bezier controls, while the
  // other kinds use the center option instead.
  SetItemActive(d, kParallel, deform && gDeformKind == 6);
  SetItemActive(d, kThroughCenter, deform && gDeformKind != 6);
  // Outside the deform mode the sweep has already turned this button off, so it is looked at only
  // within that mode.
  if (deform) SetItemActive(d, kMeshOptions, gDeformMeshObject != 0);
  // The triangulation items lie outside the swept range, so this button follows its own check box
  // in every mode.
  SetItemActive(d, kTriangulationOptions, gDeformTriangulate != 0);
  SetFieldEditable(d, kLower, deform);
  SetFieldEditable(d, kUpper, deform);
  SetFieldEditable(d, kLowerBezier, deform && gDeformKind == 6);
  SetFieldEditable(d, kUpperBezier, deform && gDeformKind == 6);
}

// A value that must keep its order with another: the message is shown and the old
// value kept; the field passes so the focus may move on.
std::int16_t CheckDeformField(DialogPtr d, std::int16_t field) {
  // The entry is read into a working copy and reaches the setting through this pointer only after
  // the order test, so a refused number never gets into the settings.
  double* value = nullptr;
  double v = 0;
  switch (field) {
    case kLower:
      value = &gDeformLowerLimit, v = *value;
      if (ReadRealField(d, field, &v, "Lower Limit", kAnyValue)) return 1;
      // Equal limits are refused: with an upper limit of 80, a lower limit of 80 brings the
      // message and 79 is taken. The Bezier controls below may be equal.
      if (!(v < gDeformUpperLimit)) ShowMessageAlert(d, kDeformValueMessages, 48);
      else *value = v;
      break;
    case kUpper:
      value = &gDeformUpperLimit, v = *value;
      if (ReadRealField(d, field, &v, "Upper Limit", kAnyValue)) return 1;
      if (!(v > gDeformLowerLimit)) ShowMessageAlert(d, kDeformValueMessages, 49);
      else *value = v;
      break;
    case kLowerBezier:
      value = &gDeformLowerBezier, v = *value;
      if (ReadRealField(d, field, &v, "Lower Bezier Control", 0)) return 1;
      if (v > 100) ShowMessageAlert(d, kDeformValueMessages, 50);
      else if (v > gDeformUpperBezier) ShowMessageAlert(d, kDeformValueMessages, 51);
      else *value = v;
      break;
    case kUpperBezier:
      // This control is read without a minimum of its own; the order test against the lower
      // control bounds it from below.
      value = &gDeformUpperBezier, v = *value;
      if (ReadRealField(d, field, &v, "Upper Bezier Control", kAnyValue)) return 1;
      if (v > 100) ShowMessageAlert(d, kDeformValueMessages, 50);
      else if (v < gDeformLowerBezier) ShowMessageAlert(d, kDeformValueMessages, 52);
      else *value = v;
      break;
    default:
      return 0;
  }
  // Runs for accepted and refused values alike, so the text agrees with the setting again after a
  // message.
  ShowReal(d, field, *value);
  return 0;
}

void DrawDeformKindPicture(DialogPtr d, std::int16_t item) {
  GrafPtr saved = CurrentPort();
  SetPort(d);
  Rect r{};
  GetDialogItemRect(d, item, &r);
  EraseRect(&r);
  // The frame lies one pixel outside the picture's box, so the picture drawn into the box does not
  // cover it.
  const Rect frame{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
  FrameRect(&frame);
  // In the other two modes the box stays empty, which is why every mode change redraws this item.
  if (gDeformMode == 2) {
    const std::int16_t id = DeformKindPicture(gDeformKind, gDeformThroughCenter, gBezierBendParallel);
    if (PicHandle picture = GetPicture(id)) {
      RgnHandle clip = NewRgn();
      if (clip) GetClip(clip);
      // Drawing is confined to the box, and the port's earlier clip is put back afterwards because
      // the rest of the dialog draws in the same port.
      ClipRect(&r);
      DrawPicture(picture, &r);
      if (clip) SetClip(clip), win32::DeleteObject(clip);
      KillPicture(picture);
    }
  }
  SetPort(saved);
}

void DrawDeformGroupFrame(DialogPtr d, std::int16_t item) {
  GrafPtr saved = CurrentPort();
  SetPort(d);
  DrawDialogTitleRule(d);
  DrawDialogGroupBox(d, item, kModeDeform);
  SetPort(saved);
}

void ChooseDeformKind(DialogPtr d, std::int16_t kind) {
  if (kind == gDeformKind) return;
  // Taken before the kind changes, since it decides below whether the focus has to leave the
  // Bezier fields.
  const bool wasBezier = gDeformKind == 6;
  ChangeRadio(d, kKindFirst, gDeformKind, static_cast<std::int16_t>(kKindFirst + kind));
  gDeformKind = kind;
  // The Bezier fields are about to become read-only, so a focus in either of them moves to the
  // lower limit first. The comparison works because their item numbers are the highest of the four
  // fields.
  if (wasBezier && FocusedField(d) >= kLowerBezier) SetFocusedField(d, kLower), FocusField(d, kLower);
  EnableDeformItems(d);
  // Comes after EnableDeformItems, which is what makes the Bezier fields editable for this kind.
  if (kind == 6) {
    SetFocusedField(d, kLowerBezier);
    FocusField(d, kLowerBezier);
  }
  RedrawUserItem(d, kKindPicture);
}

constexpr OptionDialog kDeformation = {
    [](DialogPtr d, std::int32_t) {
      // Scaling comes before the values are shown and saved, so the fields and the saved copies
      // both hold percentages: 0.33 appears as 33.
      ScaleDeformFractions(100);
      ShowRadioGroup(d, kKindFirst, 7, gDeformKind);
      ShowRadioGroup(d, kBaseFirst, 4, gDeformBasePlane);
      // The mode items 4, 6 and 43 are not consecutive, so they cannot be one radio group. They
      // are set one by one, with only the current mode checked.
      for (std::int16_t item : {kModeMoveMesh, kModeDisturb, kModeDeform}) ShowCheckBox(d, item, item == ModeItem(gDeformMode));
      ShowCheckBox(d, kParallel, gBezierBendParallel);
      ShowCheckBox(d, kThroughCenter, gDeformThroughCenter);
      ShowCheckBox(d, kMeshObject, gDeformMeshObject);
      ShowCheckBox(d, kAllAtOnce, gDeformAllAtOnce);
      ShowCheckBox(d, kTriangulate, gDeformTriangulate);
      ShowReal(d, kLower, gDeformLowerLimit);
      ShowReal(d, kUpper, gDeformUpperLimit);
      ShowReal(d, kLowerBezier, gDeformLowerBezier);
      ShowReal(d, kUpperBezier, gDeformUpperBezier);
      EnableDeformItems(d);
      SaveOption(d, gDeformMode), SaveOption(d, gDeformKind), SaveOption(d, gBezierBendParallel);
      SaveOption(d, gDeformThroughCenter), SaveOption(d, gDeformBasePlane), SaveOption(d, gDeformMeshObject);
      SaveOption(d, gDeformAllAtOnce), SaveOption(d, gDeformTriangulate), SaveOption(d, gDeformLowerLimit);
      SaveOption(d, gDeformUpperLimit), SaveOption(d, gDeformLowerBezier), SaveOption(d, gDeformUpperBezier);
      // The fields can be edited only in the deform mode, so in the others the dialog opens with
      // no field focused.
      SetFocusedField(d, gDeformMode == 2 ? kLower : 0);
      SetDialogUserItem(d, kKindPicture, DrawDeformKindPicture);
      SetDialogUserItem(d, kDeformGroup, DrawDeformGroupFrame);
    },
    CheckDeformField,
    [](DialogPtr d, std::int16_t item) {
      if (item == kModeMoveMesh || item == kModeDisturb || item == kModeDeform) {
        const std::int16_t mode = item == kModeMoveMesh ? 0 : item == kModeDisturb ? 1 : 2;
        if (mode == gDeformMode) return;
        // On leaving the deform mode its fields become read-only, so none of them may keep the
        // focus.
        if (gDeformMode == 2) SetFocusedField(d, 0);
        // Uses the old mode to find the item to clear, so it has to run before the new mode is
        // stored.
        ShowCheckBox(d, ModeItem(gDeformMode), 0);
        gDeformMode = mode;
        ShowCheckBox(d, item, 1);
        EnableDeformItems(d);
        // The lower limit can take the focus only now that EnableDeformItems has made it editable.
        if (mode == 2) {
          SetFocusedField(d, kLower);
          FocusField(d, kLower);
        }
        RedrawUserItem(d, kKindPicture);
      } else if (item == kMoveMeshOptions) {
        RunDialog(5055);
      } else if (item == kDisturbOptions) {
        RunDialog(5122);
      } else if (item == kMeshOptions) {
        RunDialog(5010);
      } else if (item == kTriangulationOptions) {
        RunDialog(5029);
      } else if (item == kParallel) {
        ToggleOption(d, item, gBezierBendParallel);
        RedrawUserItem(d, kKindPicture);
      } else if (item == kThroughCenter) {
        ToggleOption(d, item, gDeformThroughCenter);
        RedrawUserItem(d, kKindPicture);
      } else if (item == kMeshObject) {
        // ToggleOption answers the new value, which directly decides whether the options button is
        // live.
        SetItemActive(d, kMeshOptions, ToggleOption(d, item, gDeformMeshObject) != 0);
      } else if (item == kAllAtOnce) {
        ToggleOption(d, item, gDeformAllAtOnce);
      } else if (item == kTriangulate) {
        SetItemActive(d, kTriangulationOptions, ToggleOption(d, item, gDeformTriangulate) != 0);
      } else if (item >= kBaseFirst && item < kBaseFirst + 4) {
        ClickRadio(d, kBaseFirst, item, gDeformBasePlane);
      } else if (item >= kKindFirst && item < kKindFirst + 7) {
        ChooseDeformKind(d, static_cast<std::int16_t>(item - kKindFirst));
      } else if (item == kKindPicture && gDeformMode == 2) {
        // A click on the picture steps to the next kind and wraps from 6 to 0.
        ChooseDeformKind(d, static_cast<std::int16_t>((gDeformKind + 1) % 7));
      }
    },
    [](DialogPtr, std::int16_t) -> std::int16_t {
      // Runs whether or not the dialog was accepted, since opening scaled the values in either
      // case.
      ScaleDeformFractions(0.01);
      return 0;
    },
    kDeformFields};

// Disturb Point Options (5122).
constexpr std::int16_t kRelativeToPlane = 4, kAlongNormals = 5, kAxisX = 8, kAxisY = 13, kAxisZ = 18;
constexpr std::int16_t kLock = 27, kRandom = 28, kLinear = 30, kCircular = 31, kCentroid = 32, kSine = 33;
constexpr std::int16_t kCosine = 34, kInverse = 35, kHeight = 39, kWidth = 42, kWave = 44;
// Ordered like gDisturbMin and gDisturbMax: x, y, z, then the range along the normals.
constexpr std::int16_t kMinFields[4] = {9, 14, 19, 23};
constexpr std::int16_t kMaxFields[4] = {11, 16, 21, 25};
constexpr std::int16_t kAxisItems[3] = {kAxisX, kAxisY, kAxisZ};
constexpr std::int16_t kDisturbFields[] = {9, 11, 14, 16, 19, 21, 23, 25, kHeight, kWidth, 0};

// Which fields and buttons are live, and the first editable field.
std::int16_t ArrangeDisturbItems(DialogPtr d) {
  // Three layouts exclude one another: a wave comes first, then the normals, then the separate
  // axes. With a wave chosen, the normals setting is kept but its fields are closed.
  const bool wave = gDisturbWave != 0, normals = gDisturbAlongNormals != 0;
  std::int16_t first = 0;
  for (int a = 0; a < 3; ++a) {
    // An axis range is open only while its box is checked. With only y checked, item 14 becomes
    // the first field.
    const bool on = gDisturbAxes[a] && !normals && !wave;
    SetFieldEditable(d, kMinFields[a], on);
    SetFieldEditable(d, kMaxFields[a], on);
    if (on && !first) first = kMinFields[a];
    SetItemActive(d, kAxisItems[a], !wave && !normals);
  }
  SetItemActive(d, kLock, !wave && !normals);
  SetFieldEditable(d, kMinFields[3], !wave && normals);
  SetFieldEditable(d, kMaxFields[3], !wave && normals);
  SetFieldEditable(d, kHeight, wave);
  SetFieldEditable(d, kWidth, wave);
  SetItemActive(d, kRelativeToPlane, !wave);
  SetItemActive(d, kAlongNormals, !wave);
  for (std::int16_t item = kLinear; item <= kInverse; ++item) SetItemActive(d, item, wave);
  if (wave) return kHeight;
  if (normals) return kMinFields[3];
  // This is 0 when no axis is checked, and FocusDisturbField then leaves the dialog without a
  // focused field.
  return first;
}

void FocusDisturbField(DialogPtr d) {
  const std::int16_t field = ArrangeDisturbItems(d);
  const std::int16_t current = FocusedField(d);
  // The items are rearranged in any case, but a focus that is still in an editable field is left
  // where it is.
  if (current && IsFieldEditable(d, current)) return;
  SetFocusedField(d, field);
  if (field) FocusField(d, field);
}

std::int16_t CheckDisturbField(DialogPtr d, std::int16_t field) {
  if (field == kHeight) {
    double v = gWaveHeight;
    if (ReadLengthField(d, field, &v, "Wave Height", false)) return 1;
    gWaveHeight = v;
    ShowLength(d, field, v);
    return 0;
  }
  if (field == kWidth) {
    // A wave of no width has no shape.
    double v = gWaveWidth;
    if (ReadLengthField(d, field, &v, "Wave Frequency", true)) return 1;
    gWaveWidth = v;
    ShowLength(d, field, v);
    return 0;
  }
  for (int k = 0; k < 4; ++k) {
    const bool isMin = field == kMinFields[k], isMax = field == kMaxFields[k];
    if (!isMin && !isMax) continue;
    // The old distance is the starting value, and the setting is written only after the range
    // test, so a refused entry changes nothing.
    double v = isMin ? gDisturbMin[k] : gDisturbMax[k];
    if (ReadLengthField(d, field, &v, "Disturbance Distance", false)) return 1;
    // The lock joins the three axes only; entry 3, along the normals, stands alone.
    const bool lock = gDisturbLock && k < 3;
    // The test is against the other end of the same axis, and equal ends are allowed. With the
    // lock on and a maximum of 6, typing -10 as the x minimum sets all three minimums to -10,
    // while 7 is refused.
    if (isMin && v > gDisturbMax[k]) {
      ShowMessageAlert(d, kDeformValueMessages, 53);
    } else if (isMax && v < gDisturbMin[k]) {
      ShowMessageAlert(d, kDeformValueMessages, 54);
    } else {
      double* values = isMin ? gDisturbMin : gDisturbMax;
      if (lock)
        for (int a = 0; a < 3; ++a) values[a] = v;
      else
        values[k] = v;
    }
    // With the lock on all three fields are rewritten, since one entry may have changed all of
    // them; after a refusal this brings the old text back.
    if (lock)
      for (int a = 0; a < 3; ++a) ShowLength(d, isMin ? kMinFields[a] : kMaxFields[a], isMin ? gDisturbMin[a] : gDisturbMax[a]);
    else
      ShowLength(d, field, isMin ? gDisturbMin[k] : gDisturbMax[k]);
    return 0;
  }
  return 0;
}

constexpr OptionDialog kDisturb = {
    [](DialogPtr d, std::int32_t) {
      for (int k = 0; k < 4; ++k) ShowLength(d, kMinFields[k], gDisturbMin[k]), ShowLength(d, kMaxFields[k], gDisturbMax[k]);
      ShowLength(d, kHeight, gWaveHeight);
      ShowLength(d, kWidth, gWaveWidth);
      for (int a = 0; a < 3; ++a) ShowCheckBox(d, kAxisItems[a], gDisturbAxes[a]);
      ShowCheckBox(d, kLock, gDisturbLock);
      // Random and wave are two boxes for one setting, so exactly one of them is checked.
      ShowCheckBox(d, kRandom, !gDisturbWave);
      ShowCheckBox(d, kWave, gDisturbWave);
      ShowRadioGroup(d, kRelativeToPlane, 2, gDisturbAlongNormals);
      ShowRadioGroup(d, kLinear, 2, gWaveCircular);
      ShowRadioGroup(d, kSine, 2, gWaveCosine);
      ShowCheckBox(d, kCentroid, gWaveThroughCentroid);
      ShowCheckBox(d, kInverse, gWaveInverse);
      SetFocusedField(d, ArrangeDisturbItems(d));
      SaveOption(d, gDisturbWave), SaveOption(d, gDisturbAlongNormals), SaveOption(d, gDisturbAxes);
      SaveOption(d, gDisturbMin), SaveOption(d, gDisturbMax), SaveOption(d, gDisturbLock);
      SaveOption(d, gWaveCircular), SaveOption(d, gWaveCosine), SaveOption(d, gWaveInverse);
      SaveOption(d, gWaveThroughCentroid), SaveOption(d, gWaveHeight), SaveOption(d, gWaveWidth);
    },
    CheckDisturbField,
    [](DialogPtr d, std::int16_t item) {
      if (item == kRelativeToPlane || item == kAlongNormals) {
        if (ClickRadio(d, kRelativeToPlane, item, gDisturbAlongNormals)) FocusDisturbField(d);
      } else if (item == kAxisX || item == kAxisY || item == kAxisZ) {
        const int a = item == kAxisX ? 0 : item == kAxisY ? 1 : 2;
        // A newly checked axis gets the focus in its minimum, once ArrangeDisturbItems has opened
        // that field. Clearing an axis moves the focus only if it was in a field that just closed.
        if (ToggleOption(d, item, gDisturbAxes[a])) {
          ArrangeDisturbItems(d);
          SetFocusedField(d, kMinFields[a]);
          FocusField(d, kMinFields[a]);
        } else {
          FocusDisturbField(d);
        }
      } else if (item == kLock) {
        if (ToggleOption(d, item, gDisturbLock)) {
          // The focused axis's range as typed (else the first live axis, x when none) is
          // checked again, now locked, so the three ranges take it.
          int a = -1;
          // With the focus in item 16, the y maximum, this picks axis 1, and the y range is the
          // one the other axes take.
          for (int k = 0; k < 3; ++k)
            if (FocusedField(d) == kMinFields[k] || FocusedField(d) == kMaxFields[k]) a = k;
          for (int k = 0; k < 3 && a < 0; ++k)
            if (IsFieldEditable(d, kMinFields[k])) a = k;
          if (a < 0) a = 0;
          // The maximum is read only if the minimum could be read, so a bad entry is reported once
          // and not followed by a second check.
          if (!CheckDisturbField(d, kMinFields[a])) CheckDisturbField(d, kMaxFields[a]);
        }
      } else if (item == kRandom || item == kWave) {
        const std::int16_t wave = item == kWave ? 1 : 0;
        if (wave == gDisturbWave) return;
        gDisturbWave = wave;
        ShowCheckBox(d, kRandom, !wave);
        ShowCheckBox(d, kWave, wave);
        // With no current field, FocusDisturbField is sure to pick the first one of the new
        // layout.
        SetFocusedField(d, 0);
        FocusDisturbField(d);
      } else if (item == kLinear || item == kCircular) {
        ClickRadio(d, kLinear, item, gWaveCircular);
      } else if (item == kSine || item == kCosine) {
        ClickRadio(d, kSine, item, gWaveCosine);
      } else if (item == kCentroid) {
        ToggleOption(d, item, gWaveThroughCentroid);
      } else if (item == kInverse) {
        ToggleOption(d, item, gWaveInverse);
      }
    },
    nullptr, kDisturbFields};

}  // namespace

// Named copies with the external linkage that other source files need, since the tables above are
// local to this one.
const OptionDialog kDeformationOptionsDialog = kDeformation;
const OptionDialog kDisturbOptionsDialog = kDisturb;
