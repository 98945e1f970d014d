/*
 * Takes a transform click from picking to undo. A click with nothing selected first picks the
 * entity under it; kinds 0 to 4 then get their base and parameters from a tracked drag, while
 * kinds 5 to 8 need a base point alone. For a drag, the matrix is copied from gDragMatrix to
 * gInputTransform, where the mirror record reads it and the multi-copy division rebuilds it before
 * ApplyTransformToSelection runs. Copy modes come back for further clicks. At the end the undo
 * steps are grouped, picks the tool made are dropped and the window's plane is put back.
 */
#include "tools/edit/transformtool.h"

#include <cmath>

#include "base/busy.h"
#include "base/errors.h"
#include "display/lights.h"
#include "input/faceplane.h"
#include "input/mirrorinput.h"
#include "input/picking.h"
#include "input/toolinput.h"
#include "model/picklist.h"
#include "input/shapeinput.h"
#include "input/transformdrag.h"
#include "model/activetool.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/readout.h"
#include "model/toolinput.h"
#include "model/undo.h"
#include "model/windows.h"
#include "toolbox/quickdraw.h"
#include "toolbox/sound.h"
#include "tools/edit/macros.h"
#include "tools/edit/transformapply.h"
#include "tools/options/inputdialogs.h"
#include "ui/dialogkit.h"
#include "ui/prompts.h"
#include "ui/toolprompts.h"
#include "views/objectdraw.h"
#include "views/planes.h"

std::int16_t& gHoleEditPlaneCode = gToolPlaneCode;

namespace {

constexpr double kTransformTwoPi = 6.283185307179586;
constexpr double kTransformPi = 3.141592653589793;

bool TransformCopyModeOn() { return gTransformCopyMode >= 1 && gTransformCopyMode <= 3; }

// The global point of a window-local one (the inverse of WindowLocalPoint).
Point TransformClickGlobal(std::int16_t window, Point local) {
  Point g = local;
  // LocalToGlobal works in the current port, so the window's port is set for the call and the
  // caller's port is put back after it.
  GrafPtr saved = CurrentPort();
  SetPort(gWindowRecords[window].window);
  LocalToGlobal(&g);
  SetPort(saved);
  // The result is mapped back and any difference added: a local h of 100 that comes back as 97
  // moves g.h up by 3.
  const Point back = WindowLocalPoint(window, g.h, g.v);
  g.h = static_cast<std::int16_t>(g.h + local.h - back.h);
  g.v = static_cast<std::int16_t>(g.v + local.v - back.v);
  return g;
}

bool InsideDrawingRect(std::int16_t window, Point p) {
  // Left and top belong to the area, right and bottom do not: with left 0 and right 100, h 99 is
  // in and h 100 is out.
  const auto& r = gWindowRecords[window].drawingRect;
  return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// The mirror the dynamic input made, kept for a recorded macro step: the plane of
// the input, the bisector's turn and the distance along it that puts the mirror at
// the line between the base and the end.
void KeepDynamicMirror(std::int16_t window, const ModelPoint* base) {
  const std::int16_t code = gWindowRecords[window].activePlane & 3;
  gMirrorPlane = static_cast<std::int16_t>(code == 3 ? 0 : code);
  // The mirrored base gives the end point back: the mirror halfway between them.
  ModelPoint end = *base;
  // The drag's matrix must be in gInputTransform before this is called.
  TransformPoint(&gInputTransform, &end);
  const int axes[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
  // Coordinates are reached by index from x, so ModelPoint must keep x, y and z next to each other
  // in that order.
  const int u = axes[gMirrorPlane][0], v = axes[gMirrorPlane][1], normal = axes[gMirrorPlane][2];
  const double du = (&end.x)[u] - (&base->x)[u], dv = (&end.x)[v] - (&base->x)[v];
  // (-dv, du) is the offset turned by a quarter, so the angle runs along the mirror, square to the
  // line from base to end.
  gMirrorAngle = std::atan2(du, -dv);
  // Turned about the base, the half-way point gives the mirror's place along the turned axis.
  ModelPoint half{(end.x - base->x) / 2, (end.y - base->y) / 2, (end.z - base->z) / 2};
  Matrix4 turn;
  MakeAxisRotationMatrix(&turn, gMirrorAngle, static_cast<std::int16_t>(normal));
  TransformPoint(&turn, &half);
  const double c = std::cos(gMirrorAngle);
  // With base (0, 0, 0) and end (0, 2, 0) in plane 0 the angle is pi and half is (0, 1, 0);
  // turned, its v is -1, and -1 / cos(pi) gives a distance of 1. With a cosine near zero the
  // division is skipped and 0 is stored.
  gMirrorDistance = std::fabs(c) > 1e-12 ? (&half.x)[v] / c : 0;
}

}  // namespace

void DivideMultiCopyTransform(std::int16_t window, std::int16_t kind, const ModelPoint* base,
                              const double parameters[3], std::int16_t n, bool bigAngle) {
  if (n < 1) n = 1;
  const WindowRecord& w = gWindowRecords[window];
  const std::int16_t code = w.activePlane & 3;
  ModelPoint centre = *base;
  if (code == 3) WorldToPlane(GetInputPlane(window), &centre, kind == 1);
  switch (kind) {
    case 0: {
      // A move of 12 shared by 4 copies becomes steps of 3.
      const ModelPoint step{parameters[0] / n, parameters[1] / n, parameters[2] / n};
      MakeTranslationMatrix(&gInputTransform, &step);
      break;
    }
    case 1: {
      const int component = code == 1 ? 0 : code == 2 ? 1 : 2;
      double theta = parameters[component];
      while (theta < 0) theta += kTransformTwoPi;
      double step;
      // Theta is no longer negative here, so the step's sign comes from the way round. With n = 3,
      // a theta of 0 gives quarter turns, and 3 pi / 2 gives -pi / 6 the shorter way or pi / 2
      // with bigAngle. Exactly pi turns backward without bigAngle and forward with it.
      if (std::fabs(theta) < 1e-8)
        step = kTransformTwoPi / (n + 1);
      else if (!bigAngle)
        step = theta < kTransformPi ? theta / n : -(kTransformTwoPi - theta) / n;
      else
        step = theta < kTransformPi ? -(kTransformTwoPi - theta) / n : theta / n;
      MakeRotationAboutPoint(&gInputTransform, &centre, step, static_cast<std::int16_t>(component));
      break;
    }
    case 2:
    case 3: {
      // A factor of 8 over 3 copies gives 2, and so does -8: a fractional power of a negative
      // number is not a number, so the sign is dropped.
      const ModelPoint factors{std::pow(std::fabs(parameters[0]), 1.0 / n),
                               std::pow(std::fabs(parameters[1]), 1.0 / n),
                               std::pow(std::fabs(parameters[2]), 1.0 / n)};
      MakeScaleAboutPoint(&gInputTransform, &centre, &factors);
      break;
    }
    default:
      break;
  }
}

std::int16_t DoTransformTool(std::int16_t window, std::int16_t kind, std::int32_t h, std::int32_t v) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount || kind < 0 || kind > 8) return 0;
  bool prepicked = true;
  std::int16_t firstStep = kind > 0 ? 1 : 0;
  const std::int16_t clickKind = TransformCopyModeOn() ? 2 : 0;

  // With nothing selected the click itself picks. That uses the click up, so the drag begins at
  // step 0, and prepicked records that the picks are the tool's own to clear.
  if (gWindowRecords[window].pickList->last < 0 && !AnyLightSelected(window)) {
    TrackCursorPoint(window, h, v, 1, nullptr, nullptr, nullptr);
    Point local = WindowLocalPoint(window, h, v);
    PickEntityAtPoint(window, gCurrentPickLevel, &local, 0);
    if (gWindowRecords[window].pickList->last < 0) return 0;
    prepicked = false;
    firstStep = 0;
  }

  // A mirror is applied once even in mode 3, since mirroring twice leads back to the start.
  const std::int16_t n = gTransformCopyMode == 3 && kind != 4 ? gMultiCopyCount : 1;
  // Both counters are read at the end, to group the undo steps and to form the result, so they
  // start from zero for each call.
  gUndoStepCount = 0;
  gTransformStepsRecorded = 0;
  bool holesMoved = false;

  auto clearOwnPicks = [&] {
    if (!prepicked) ClearPickList(window, gWindowRecords[window].pickList, 1);
  };
  auto restorePlane = [&] {
    // The code is passed on before it is reset to -1. holesMoved drops after the first call, so a
    // second one from another exit does not restore the planes again.
    if (holesMoved) RestoreReferencePlanes(window, gHoleEditPlaneCode);
    holesMoved = false;
    gHoleEditPlaneCode = -1;
  };

  std::int16_t holeEntry = -1;
  const std::int16_t holes = CheckPickedHolesCoplanar(window, &holeEntry);
  if (holes < 0) {
    clearOwnPicks();
    return 0;
  }
  if (holes > 0 && holeEntry >= 0) {
    const PickEntry e = gWindowRecords[window].pickList->entries[holeEntry];
    std::int16_t previous = 0, shapeKind = 0, closed = 0;
    if (!SetPlaneToPickedFace(window, e.object, e.subEntity, gShapeObjectType, &previous, &shapeKind, &closed)) {
      SysBeep(2);
      clearOwnPicks();
      return 0;
    }
    // From here on the window's plane is changed, so the exits below go through restorePlane.
    gHoleEditPlaneCode = previous;
    holesMoved = true;
  }

  if (kind == 0 && (gPromptCoordinateFormat & 1))
    ShowToolPrompt(3, 1);
  else if (!prepicked)
    ShowToolPrompt(kind == 0 ? 1 : 2, 1);

  ModelPoint base{0, 0, 0};
  double parameters[3] = {0, 0, 0};
  std::int16_t last = 0;
  bool endedOutside = false;

  // The Repeat Copy and Copy modes' further copies: each single click in the drawing
  // area applies the same transformation to the latest copies.
  auto additionalCopies = [&] {
    for (;;) {
      Point where{};
      ModelPoint view{}, world{};
      const std::int16_t input = TrackToolInput(window, 2, 1, 0, &where, &view, &world);
      // Base and parameters stay as they were, so each click repeats the same transformation. A
      // failure is left in last, which the end of the tool tests.
      if (input == kInputPoint && gClickCount == 1 && InsideDrawingRect(window, where)) {
        last = ApplyTransformToSelection(window, kind, &base, parameters);
        SpinBusyCursor(2);
        if (last == kTransformFailed) return;
        continue;
      }
      // A single click that gets this far fell outside the drawing area and ends the tool like a
      // cancel. Picks and plane are dealt with here, and endedOutside keeps the end from clearing
      // the picks again.
      if (input == kInputCancelled || input == kInputOtherShape || (input == kInputPoint && gClickCount == 1)) {
        SysBeep(2);
        ClearPickList(window, gWindowRecords[window].pickList, 1);
        if (kind >= 5) DeselectAllLights(window, 1);
        restorePlane();
        endedOutside = true;
        return;
      }
      if (input == kInputPoint && (gClickCount == 2 || gClickCount == 3)) return;
    }
  };

  if (kind >= 5) {
    double typed[3] = {0, 0, 0};
    // Typed coordinates come first, then the tool click if the selection was made before it.
    // Otherwise that click was spent on picking and another point is asked for.
    if (HasTypedInput() && TakeTypedCoordinates(typed)) {
      base = ModelPoint{typed[0], typed[1], typed[2]};
    } else if (prepicked) {
      TrackCursorPoint(window, h, v, 1, nullptr, nullptr, &base);
    } else {
      gToolInputActive = 1;
      for (;;) {
        Point where{};
        ModelPoint view{};
        const std::int16_t input = TrackToolInput(window, 1, 1, 0, &where, &view, &base);
        if (input == kInputPoint) break;
        if (input == kInputTyped && TakeTypedCoordinates(typed)) {
          base = ModelPoint{typed[0], typed[1], typed[2]};
          break;
        }
        if (input == kInputCancelled || input == kInputOtherShape || input == 2) {
          gToolInputActive = 0;
          SysBeep(2);
          ClearPickList(window, gWindowRecords[window].pickList, 1);
          DeselectAllLights(window, 1);
          restorePlane();
          return 0;
        }
      }
      gToolInputActive = 0;
    }
    for (std::int16_t round = 0; round < n; ++round) {
      if (kind == 5) {
        if (!gLastTransformValid) {
          SysBeep(2);
          continue;
        }
        last = ApplyTransformToSelection(window, kind, &base, parameters);
      } else {
        // Kinds 6 to 8 select slots 0 to 2; a slot that cannot be selected ends the rounds.
        if (!SelectMacroSlot(window, static_cast<std::int16_t>(kind - 6))) {
          SysBeep(2);
          break;
        }
        last = ApplyTransformToSelection(window, kind, &base, parameters);
        if (last == kTransformFailed) break;
      }
      SpinBusyCursor(0);
      if (UserAborted()) break;
    }
    SpinBusyCursor(2);
    if (gTransformCopyMode == 2) ShowToolPrompt(-1, -1);
    if ((gTransformCopyMode == 1 || gTransformCopyMode == 2) && last == kTransformApplied) additionalCopies();
  } else {
    std::int32_t clickH = h, clickV = v;
    for (;;) {
      Point where{};
      const std::int16_t done = TrackTransformDrag(window, kind, clickH, clickV, &where, &base.x, parameters,
                                                   clickKind, firstStep, BuildPickListPreview);
      if (!done) {
        // A cancel after earlier rounds keeps what they recorded and goes on to the undo grouping.
        if (gTransformStepsRecorded > 0) break;
        if (!prepicked) {
          DeselectAllLights(window, 1);
          ClearPickList(window, gWindowRecords[window].pickList, 1);
        }
        restorePlane();
        return 0;
      }
      // This copy must come first: the mirror record reads gInputTransform and the division
      // overwrites it.
      gInputTransform = gDragMatrix;
      // In mode 1 a multiple click closes the series without applying its own matrix.
      if (gTransformCopyMode == 1 && gClickCount > 1) break;
      if (kind == 4) KeepDynamicMirror(window, &base);
      if (gTransformCopyMode == 3 && gMultiCopyDivide == 1 && kind <= 3)
        DivideMultiCopyTransform(window, kind, &base, parameters, n, gBigAngleRotation != 0);
      for (std::int16_t round = 0; round < n; ++round) {
        last = ApplyTransformToSelection(window, kind, &base, parameters);
        if (last == kTransformFailed) break;
        SpinBusyCursor(0);
        if (UserAborted()) break;
      }
      SpinBusyCursor(2);
      if (gTransformCopyMode == 2 && last != kTransformFailed) {
        ShowToolPrompt(-1, -1);
        additionalCopies();
        break;
      }
      if (gTransformCopyMode != 1 || gClickCount != 1 || last == kTransformFailed) break;
      // The next copy asks again on a line of its own: the line above keeps what was entered.
      ShowToolPrompt(-2, -1);
      const Point g = TransformClickGlobal(window, where);
      clickH = g.h, clickV = g.v;
      // The click that ended this round starts the next, at step 0 for a move, 1 for a mirror and
      // 2 for a turn or scale.
      firstStep = kind == 0 ? 0 : kind == 4 ? 1 : 2;
    }
  }

  // This grouping must precede the selection step below, whose count of 2 takes the whole change
  // as one step: five steps become one here, and the selection then joins it.
  if (gUndoStepCount >= 2) RecordUndoStep(window, kStepCompound, gUndoStepCount);
  // A selection made before the click is kept with the change, as one step; a click
  // that changed nothing leaves the journal alone.
  if (prepicked && gTransformStepsRecorded > 0 && gWindowRecords[window].kind == kModelWindowKind) {
    RecordUndoStep(window, kStepSelection, 0);
    RecordUndoStep(window, kStepCompound, 2);
  }
  if (!endedOutside && (!prepicked || last == kTransformFailed)) {
    DeselectAllLights(window, gTransformCopyMode != 0 ? 1 : 0);
    ClearPickList(window, gWindowRecords[window].pickList, gTransformCopyMode != 0 ? 1 : 0);
  }
  restorePlane();
  SpinBusyCursor(2);
  // Changes recorded before a failure or cancel still count, so the result can be 1 although a
  // later copy failed.
  return gTransformStepsRecorded > 0 ? 1 : 0;
}
