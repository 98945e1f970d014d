/*
 * Edits a sweep's temporary source and path copies in a dialog and regenerates the result's points
 * from them. Opening loads the source points into gSweepPreview. Flips then change that buffer,
 * reversals only set pending flags, and each such change marks the result as needing regeneration.
 * RegenerateSweepPreview carries buffer and flags over to the copies and calls
 * GenerateSweepPoints; OK runs it first when something is still pending. The operation comes in
 * through gSweepState, which must be filled before RunSweepPreview is called.
 */
#include "tools/generate/sweepdialog.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/dialogrunner.h"
#include "model/colors.h"
#include "model/objects.h"
#include "model/topology.h"
#include "model/windows.h"
#include "solids/sweepcopies.h"
#include "toolbox/events.h"
#include "toolbox/palettes.h"
#include "toolbox/sound.h"
#include "tools/generate/sweeppanes.h"
#include "tools/generate/sweepplace.h"
#include "tools/options/generationdialogs.h"
#include "tools/options/optiondialogs.h"
#include "ui/dialogkit.h"
#include "views/previewpanes.h"

namespace {

// Dialog item numbers. A radio group takes consecutive items and only its first is named: 7 to 9,
// 17 and 18, 32 and 33, 36 and 37. Renumbering must keep each group together, because the code
// reaches the others by adding 1 or 2.
constexpr std::int16_t kSweepAuto = 6;
constexpr std::int16_t kSweepMove = 7;
constexpr std::int16_t kSweepFlipHorizontal = 10;
constexpr std::int16_t kSweepFlipVertical = 11;
constexpr std::int16_t kSweepReverse = 12;
constexpr std::int16_t kSweepPreserveHeight = 13;
constexpr std::int16_t kSweepReversePath = 14;
constexpr std::int16_t kSweepPreview = 15;
constexpr std::int16_t kSweepFirstSource = 17;
constexpr std::int16_t kSweepFit = 19;
constexpr std::int16_t kSweepScale = 20;
constexpr std::int16_t kSweepX = 22;
constexpr std::int16_t kSweepY = 25;
constexpr std::int16_t kSweepLockBox = 27;
constexpr std::int16_t kSweepAngle = 28;
constexpr std::int16_t kSweepLockPicture = 30;
constexpr std::int16_t kSweepRotate = 31;
constexpr std::int16_t kSweepTotal = 32;
constexpr std::int16_t kSweepPerpendicular = 34;
constexpr std::int16_t kSweepFirstPath = 36;
// Not an item number, though it equals one: a height taken off the path pane's item before the
// pane is made square.
constexpr std::int16_t kSweepPaneButtonRow = 19;
constexpr std::int16_t kSweepSweepBox = 38;
constexpr std::int16_t kSweepPathBox = 40;
constexpr std::int16_t kSweepFields[] = {kSweepX, kSweepY, kSweepAngle, 0};

// A box is paired with the item numbered right after it, so 38 goes with 39 and 40 with 41.
void drawSweepGroupBoxes(DialogPtr d, std::int16_t item) {
  DrawDialogGroupBox(d, item, static_cast<std::int16_t>(item + 1));
}

// Scaling belongs to sweep type 0 and rotating to types 0 and 1, so types 2 and 3 leave both
// groups of controls inactive whatever the stored options say.
bool scaleAllowed() { return gSweepOptions.sweepType == 0; }
bool rotateAllowed() { return gSweepOptions.sweepType <= 1; }

// Covers all the copies at once. RegenerateSweepPreview shows them before it works and hides them
// at its end, and it has no return between the two calls.
void showSweepCopies(bool shown) {
  const std::int16_t w = gSweepPreview.window;
  ShowSweepCopy(w, gSweepState.pathCopy, shown);
  ShowSweepCopy(w, gSweepState.sourceCopy, shown);
  ShowSweepCopy(w, gSweepState.secondSource, shown);
  ShowSweepCopy(w, gSweepState.secondPath, shown);
}

// The controls follow the options and the sweep type.
void applySweepControls(DialogPtr d) {
  const SweepOptions& o = gSweepOptions;
  const bool twoKind = o.sweepType == 1 || o.sweepType == 2;
  SetItemActive(d, kSweepMove, !twoKind);
  // Types 1 and 2 disable the first drag mode. A stored 0 is moved on to 1 here, or the group
  // would show an inactive button as the chosen one.
  if (twoKind && gSweepPreview.dragMode == 0) gSweepPreview.dragMode = 1;
  ShowRadioGroup(d, kSweepMove, 3, gSweepPreview.dragMode);
  ShowCheckBox(d, kSweepAuto, gSweepPreview.autoRegenerate);
  ShowCheckBox(d, kSweepScale, o.scaleSource);
  SetItemActive(d, kSweepScale, scaleAllowed());
  ShowCheckBox(d, kSweepRotate, o.rotateSource);
  SetItemActive(d, kSweepRotate, rotateAllowed());
  ShowRadioGroup(d, kSweepTotal, 2, o.rotationMode);
  SetItemActive(d, kSweepTotal, rotateAllowed() && o.rotateSource);
  SetItemActive(d, kSweepTotal + 1, rotateAllowed() && o.rotateSource);
  ShowCheckBox(d, kSweepLockBox, o.scaleLock);
  SetItemActive(d, kSweepLockBox, scaleAllowed() && o.scaleSource);
  ShowCheckBox(d, kSweepPreserveHeight, o.preserveHeight);
  SetItemActive(d, kSweepPreserveHeight, o.sweepType == 2);
  ShowCheckBox(d, kSweepPerpendicular, o.keepPerpendicular);
  SetItemActive(d, kSweepPerpendicular, rotateAllowed());
  ShowReal(d, kSweepX, o.scaleX);
  ShowReal(d, kSweepY, o.scaleY);
  ShowAngle(d, kSweepAngle, o.rotation);
  SetFieldEditable(d, kSweepX, scaleAllowed() && o.scaleSource);
  SetFieldEditable(d, kSweepY, scaleAllowed() && o.scaleSource);
  SetFieldEditable(d, kSweepAngle, rotateAllowed() && o.rotateSource);
  ShowRadioGroup(d, kSweepFirstSource, 2, gSweepPreview.selectedSource);
  SetItemActive(d, kSweepFirstSource + 1, gSweepState.secondSource >= 0);
  ShowRadioGroup(d, kSweepFirstPath, 2, gSweepPreview.selectedPath);
  SetItemActive(d, kSweepFirstPath + 1, gSweepState.secondPath >= 0);
}

// The first field that can be edited under the current options, or 0 when there is none, which
// leaves the focus on no field.
std::int16_t sweepStartField() {
  const SweepOptions& o = gSweepOptions;
  if (scaleAllowed() && o.scaleSource) return kSweepX;
  if (rotateAllowed() && o.rotateSource) return kSweepAngle;
  return 0;
}

// Makes the view a square centred on the origin with a tenth to spare: a largest coordinate of 50
// gives -55 to 55. It reads the edit buffer, so the points must be loaded first.
void setSourcePaneExtent() {
  // A degenerate source still gets a pane of some size.
  gSweepPreview.sourceExtent = std::max(1.0, 1.1 * LargestSourceCoordinate());
  const double e = gSweepPreview.sourceExtent;
  double* view = gPreviewViewRects[0];
  view[0] = -e, view[1] = -e, view[2] = e, view[3] = e;
}

// Ends the dialog as Cancel: the driver then drops this source.
void endSweepAsCancel(DialogPtr d) {
  // The cancel is posted and handled later, so callers must still return by themselves. The flag
  // is needed because OK may already have set the dialog result to 1; RunSweepPreview answers 0
  // when either says so.
  gSweepPreview.failed = 1;
  win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0);
}

void sweepOpen(DialogPtr d, std::int32_t) {
  SweepPreviewStateRecord& s = gSweepPreview;
  s.sourceReversed[0] = s.sourceReversed[1] = 0;
  s.pathReversed[0] = s.pathReversed[1] = 0;
  s.perpendicularToggled = 0;
  s.needsRegeneration = 1;
  s.failed = 0;
  s.selectedSource = s.selectedPath = 0;
  SaveOption(d, gSweepOptions);
  const std::int32_t n = gSweepState.sourcePoints, P = gSweepState.pathPoints;
  try {
    s.points.clear();
    s.points.reserve(static_cast<std::size_t>(2 * n));
    // Sized for two sources of n points at each of P path points: 10 path points and 8 source
    // points give 160 entries. Allocating here lets a lack of memory end the dialog before
    // anything is drawn.
    s.projected.assign(2 * static_cast<std::size_t>(P) * static_cast<std::size_t>(n), 0);
    s.outlineStarts.reserve(static_cast<std::size_t>(gSweepState.sourceOutlines + 1));
  } catch (const std::bad_alloc&) {
    SysBeep(1);
    SetDialogResult(gDialogDepth, 0);
    endSweepAsCancel(d);
    return;
  }
  // Must come before setSourcePaneExtent, which measures the points loaded here.
  CopySourcePoints(1);
  SelectSweepEditRange(0);
  Rect item{};
  GetDialogItemRect(d, kSweepSourcePaneItem, &item);
  MakeRectSquare(&item);
  s.sourcePane = item;
  gPreviewPaneRects[0] = Rect{item.left + 1, item.top + 1, item.right - 1, item.bottom - 1};
  setSourcePaneExtent();
  ModelPoint c{};
  if (const ObjectRecord* a = SweepPreviewObject(gSweepState.sourceCopy)) {
    OutlineCentroid(a, 0, &c);
    s.centroids[0][0] = c.x, s.centroids[0][1] = c.y;
  }
  if (const ObjectRecord* b = SweepPreviewObject(gSweepState.secondSource)) {
    OutlineCentroid(b, 0, &c);
    s.centroids[1][0] = c.x, s.centroids[1][1] = c.y;
  }
  WindowRecord* w = &gWindowRecords[s.window];
  ResetPreviewView(w);
  if (w->colorTable && w->colorTable->palette) {
    SetPalette(d, w->colorTable->palette, 0);
    ActivatePalette(d);
  }
  // Live regeneration is switched off for larger sweeps: 10 by 10 points keep it, 11 by 10 do not.
  // The product is taken in 64 bits so that large counts cannot wrap below the limit.
  if (s.autoRegenerate && static_cast<std::int64_t>(P) * n > 100) s.autoRegenerate = 0;
  GetDialogItemRect(d, kSweepPathPaneItem, &item);
  // The pane is the largest square left above the button row, never under 8 on a side. An item 300
  // wide and 299 high leaves 280, so the side is 280.
  const std::int32_t side = std::max<std::int32_t>(
      8, std::min<std::int32_t>(item.right - item.left, item.bottom - item.top - kSweepPaneButtonRow));
  s.pathPane = Rect{item.left, item.top, item.left + side, item.top + side};
  gPreviewPaneRects[1] = Rect{item.left + 1, item.top + 1, item.left + side - 1, item.top + side - 1};
  gPreviewTool = 9;
  gPreviewViewButton = 0;
  SetDialogUserItem(d, kSweepSourcePaneItem, DrawSweepPanes);
  SetDialogUserItem(d, kSweepPathPaneItem, DrawSweepPanes);
  SetDialogUserItem(d, kSweepSweepBox, drawSweepGroupBoxes);
  SetDialogUserItem(d, kSweepPathBox, drawSweepGroupBoxes);
  // When this is skipped needsRegeneration stays 1, so OK still generates the points.
  if (s.autoRegenerate && !RegenerateSweepPreview(d, 0, 0)) {
    endSweepAsCancel(d);
    return;
  }
  FitSweepPreview(w, 1);
  applySweepControls(d);
  SetFocusedField(d, sweepStartField());
}

std::int16_t sweepCheck(DialogPtr d, std::int16_t field) {
  const std::int16_t refused = CheckSweepScaleFields(d, field, kSweepX);
  if (!refused && (field == kSweepX || field == kSweepY || field == kSweepAngle)) gSweepPreview.needsRegeneration = 1;
  return refused;
}

void moveFocusAway(DialogPtr d, std::int16_t focused) {
  if (focused == 0 || focused == kSweepX || focused == kSweepY) FocusField(d, sweepStartField());
}

void sweepClick(DialogPtr d, std::int16_t item) {
  SweepPreviewStateRecord& s = gSweepPreview;
  SweepOptions& o = gSweepOptions;
  // Read before a case changes the controls, so the cases judge by where the focus was at the
  // click.
  const std::int16_t focused = FocusedField(d);
  // A check box whose field follows it; the focus goes to the field when it was on none.
  auto toggleWithField = [&](std::uint8_t& flag, std::int16_t field) {
    ToggleOption(d, item, flag);
    s.needsRegeneration = 1;
    applySweepControls(d);
    if (flag && focused == 0) FocusField(d, field);
  };
  switch (item) {
    case kSweepPathPaneItem:
    case kSweepSourcePaneItem:
      if (ClickSweepPane(d, item)) endSweepAsCancel(d);
      return;
    case kSweepAuto:
      ToggleOption(d, item, s.autoRegenerate);
      return;
    case kSweepMove:
    case kSweepMove + 1:
    case kSweepMove + 2:
      ClickRadio(d, kSweepMove, item, s.dragMode);
      return;
    case kSweepFlipHorizontal:
    case kSweepFlipVertical: {
      SelectSweepEditRange(1);
      // A horizontal flip negates y and a vertical one x, so (2, 3) becomes (2, -3) or (-2, 3).
      // The centroids below need the same change, since they are computed only when the dialog
      // opens.
      for (std::int32_t i = s.editFirst; i <= s.editLast && i < static_cast<std::int32_t>(s.points.size()); ++i)
        (item == kSweepFlipHorizontal ? s.points[i].y : s.points[i].x) *= -1;
      for (int k = 0; k < 2; ++k)
        if (s.editMask & (1 << k)) s.centroids[k][item == kSweepFlipHorizontal ? 1 : 0] *= -1;
      s.needsRegeneration = 1;
      RedrawUserItem(d, kSweepSourcePaneItem);
      return;
    }
    case kSweepReverse:
      SelectSweepEditRange(1);
      // Only the request is noted; RegenerateSweepPreview reverses the copy. Two clicks before
      // that cancel out.
      for (int k = 0; k < 2; ++k)
        if (s.editMask & (1 << k)) s.sourceReversed[k] ^= 1;
      s.needsRegeneration = 1;
      RedrawUserItem(d, kSweepSourcePaneItem);
      return;
    case kSweepPreserveHeight:
      ToggleOption(d, item, o.preserveHeight);
      s.needsRegeneration = 1;
      return;
    case kSweepReversePath:
      s.pathReversed[s.selectedPath] ^= 1;
      s.needsRegeneration = 1;
      RedrawUserItem(d, kSweepPathPaneItem);
      return;
    case kSweepPreview:
      if (CheckFocusedField(d)) return;
      if (!RegenerateSweepPreview(d, 1, 0)) endSweepAsCancel(d);
      return;
    case kSweepFirstSource:
    case kSweepFirstSource + 1:
      ClickRadio(d, kSweepFirstSource, item, s.selectedSource);
      RedrawUserItem(d, kSweepSourcePaneItem);
      return;
    case kSweepFirstPath:
    case kSweepFirstPath + 1:
      ClickRadio(d, kSweepFirstPath, item, s.selectedPath);
      RedrawUserItem(d, kSweepPathPaneItem);
      return;
    case kSweepFit:
      setSourcePaneExtent();
      RedrawUserItem(d, kSweepSourcePaneItem);
      return;
    case kSweepScale:
      toggleWithField(o.scaleSource, kSweepX);
      if (!o.scaleSource) moveFocusAway(d, focused);
      return;
    case kSweepLockBox:
    case kSweepLockPicture:
      ToggleSweepScaleLock(d, kSweepLockBox, kSweepX, focused);
      s.needsRegeneration = 1;
      return;
    case kSweepRotate:
      toggleWithField(o.rotateSource, kSweepAngle);
      if (!o.rotateSource && focused == kSweepAngle) FocusField(d, 0);
      return;
    case kSweepTotal:
    case kSweepTotal + 1: {
      if (CheckFocusedField(d)) return;
      const std::uint8_t before = o.rotationMode;
      // A click that leaves the mode as it was must stop here, or the rotation would be converted
      // a second time.
      if (!ClickRadio(d, kSweepTotal, item, o.rotationMode)) return;
      // The whole twist stays the same.
      const double steps = std::max(1, gSweepState.pathPoints - 1);
      // Mode 0 holds the whole twist and mode 1 the twist per step. With 10 path points there are
      // 9 steps, so 90 becomes 10 and switching back gives 90 again. A single path point counts as
      // one step.
      if (before == 0)
        o.rotation /= steps;
      else
        o.rotation *= steps;
      ShowAngle(d, kSweepAngle, o.rotation);
      s.needsRegeneration = 1;
      return;
    }
    case kSweepPerpendicular:
      ToggleOption(d, item, o.keepPerpendicular);
      // Flipped rather than set, so that switching the option on and off again does not report the
      // path as changed.
      s.perpendicularToggled ^= 1;
      s.needsRegeneration = 1;
      return;
    default:
      return;
  }
}

// Returning 1 keeps the dialog open after a failed OK, and 0 lets it close.
std::int16_t sweepFinish(DialogPtr d, std::int16_t accepted) {
  SweepPreviewStateRecord& s = gSweepPreview;
  if (accepted) {
    SetDialogResult(gDialogDepth, 1);
    // A boundary source that failed its check goes through generation once more even when the
    // points are up to date, because only a run started by OK may ask the user about it.
    const bool boundaryOk = gSweepOptions.sweepType != 3 || gSweepLastSourceCheck;
    if (!s.needsRegeneration && boundaryOk) return 0;
    if (!RegenerateSweepPreview(d, 0, 1)) {
      // The placement may have deleted what it worked on: nothing is left to retry with.
      if (!SweepPreviewObject(gSweepState.newObject) || !SweepPreviewObject(gSweepState.sourceCopy)) {
        endSweepAsCancel(d);
        return 1;
      }
      return 1;
    }
    return 0;
  }
  SetDialogResult(gDialogDepth, 0);
  return 0;
}

}  // namespace

// Both sources share one buffer, the second right after the first, and the same walk serves both
// directions so that the indices agree. Only x and y are carried; z stays in the copies.
void CopySourcePoints(std::int16_t direction) {
  SweepPreviewStateRecord& s = gSweepPreview;
  const std::int32_t copies[2] = {gSweepState.sourceCopy, gSweepState.secondSource};
  if (direction == 1) s.points.clear();
  std::size_t at = 0;
  for (std::int32_t copy : copies) {
    ObjectRecord* o = SweepPreviewObject(copy);
    if (!o) continue;
    std::vector<bool> starts(static_cast<std::size_t>(o->lastPoint + 1), false);
    for (std::int32_t k = 0; k <= o->lastOutline; ++k) {
      const std::int32_t first = o->outlines[k].firstSegment;
      // Marks the points where an outline begins. They are stored with 0 and the others with 1,
      // which keeps separate outlines apart in the flat list.
      if (first >= 0 && o->segments[first].startPoint >= 0) starts[o->segments[first].startPoint] = true;
    }
    for (std::int32_t p = 0; p <= o->lastPoint; ++p, ++at) {
      if (direction == 1) {
        s.points.push_back({o->points[p].x, o->points[p].y, static_cast<std::uint8_t>(starts[p] ? 0 : 1)});
      } else if (at < s.points.size()) {
        o->points[p].x = s.points[at].x;
        o->points[p].y = s.points[at].y;
      }
    }
  }
}

// Sets the range of buffer points, and the mask of sources, that an edit touches. Both sources are
// taken to have n points: with n = 8 the second is 8 to 15 with mask 2, and a click with Option
// held takes 0 to 15 with mask 3.
void SelectSweepEditRange(std::int16_t fromClick) {
  SweepPreviewStateRecord& s = gSweepPreview;
  const std::int32_t n = gSweepState.sourcePoints;
  const bool second = gSweepState.secondSource >= 0;
  if (fromClick && PreviewOptionHeld()) {
    s.editFirst = 0;
    s.editLast = second ? 2 * n - 1 : n - 1;
    s.editMask = second ? 3 : 1;
  } else if (s.selectedSource == 1 && second) {
    s.editFirst = n, s.editLast = 2 * n - 1, s.editMask = 2;
  } else {
    s.editFirst = 0, s.editLast = n - 1, s.editMask = 1;
  }
}

double LargestSourceCoordinate() {
  double largest = 0;
  for (const SweepEditPoint& p : gSweepPreview.points) largest = std::max({largest, std::fabs(p.x), std::fabs(p.y)});
  return largest;
}

// Applies the pending edits to the copies, then generates the points again. With a null dialog
// nothing is redrawn. A 0 can mean that the result or the source no longer exists, which
// sweepFinish tests for separately.
std::int16_t RegenerateSweepPreview(DialogPtr dialog, std::int16_t redraw, std::int16_t fromOK) {
  SweepPreviewStateRecord& s = gSweepPreview;
  const std::int16_t w = s.window;
  if (!SweepPreviewObject(gSweepState.newObject) || !SweepPreviewObject(gSweepState.sourceCopy)) return 0;
  showSweepCopies(true);
  // The edits are written back before any reversal, because the buffer is still in the old point
  // order. After a reversal it is loaded again to match the copies.
  CopySourcePoints(0);
  bool reversedAny = false;
  const std::int32_t sources[2] = {gSweepState.sourceCopy, gSweepState.secondSource};
  for (int k = 0; k < 2; ++k)
    if (s.sourceReversed[k]) {
      if (ObjectRecord* o = SweepPreviewObject(sources[k])) ReversePointOrder(o, 0);
      s.sourceReversed[k] = 0;
      reversedAny = true;
    }
  if (reversedAny) {
    CopySourcePoints(1);
    if (dialog) RedrawUserItem(dialog, kSweepSourcePaneItem);
  }
  gSweepPathChanged = 0;
  const std::int32_t paths[2] = {gSweepState.pathCopy, gSweepState.secondPath};
  for (int k = 0; k < 2; ++k)
    if (s.pathReversed[k]) {
      // The points run the other way; segment i still starts at point i.
      if (ObjectRecord* o = SweepPreviewObject(paths[k])) ReversePointOrder(o, 0);
      s.pathReversed[k] = 0;
      gSweepPathChanged = 1;
    }
  if (s.perpendicularToggled) gSweepPathChanged = 1;
  s.perpendicularToggled = 0;
  // Marking the question as already asked keeps a live preview from stopping to ask about a
  // doubtful source; only OK allows it.
  gSweepDubiousAsked = fromOK ? 0 : 1;
  ObjectRecord* result = SweepPreviewObject(gSweepState.newObject);
  // Empties the result, so points from the last run do not count in the new one.
  result->lastPoint = -1;
  const ModelPoint origin{0, 0, 0};
  std::int16_t saved = static_cast<std::int16_t>(gSweepState.savedPlane);
  const std::int16_t ok = GenerateSweepPoints(w, gSweepState.sourceCopy, gSweepState.newObject, 0,
                                              gSweepState.sourceOutlines, static_cast<std::int16_t>(gSweepState.axisKind),
                                              &origin, gSweepState.pathPoints, gSweepState.sourcePoints,
                                              static_cast<std::int16_t>(gSweepState.pathClosed), gSweepState.pathCopy,
                                              &saved);
  gSweepState.savedPlane = saved;
  // After a failure the flag stays set, so a later OK tries again.
  if (ok) s.needsRegeneration = 0;
  if (dialog && redraw) {
    SelectPreviewPane(1);
    RedrawUserItem(dialog, kSweepPathPaneItem);
  }
  showSweepCopies(false);
  return ok;
}

// The window is stored first because sweepOpen reads it while the dialog starts. An OK counts only
// if the result and the source copy still exist afterwards.
std::int16_t RunSweepPreview(std::int16_t window) {
  gSweepPreview.window = window;
  const std::int32_t result = RunDialog(kSweepPreviewDialog);
  gSweepPreview.points.clear();
  gSweepPreview.projected.clear();
  gSweepPreview.outlineStarts.clear();
  const bool ok = result == 1 && !gSweepPreview.failed;
  return ok && SweepPreviewObject(gSweepState.newObject) && SweepPreviewObject(gSweepState.sourceCopy) ? 1 : 0;
}

constexpr OptionDialog kSweepPreviewOptions = {sweepOpen, sweepCheck, sweepClick, sweepFinish, kSweepFields};

win32::INT_PTR SweepPreviewDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                      win32::LPARAM lParam) {
  return RunOptionDialog(kSweepPreviewOptions, dialog, message, wParam, lParam);
}

std::int16_t SweepPreviewFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (dialog && event && gSweepPreview.window >= 0) {
    const Point p = TrackPreviewPaneMouse(dialog);
    TrackPreviewCursor(&gWindowRecords[gSweepPreview.window], p.h, p.v, &gSweepPreview.pathPane);
    // A key used by the preview is turned into a null event, so the default filter does not act on
    // it as well.
    if (event->what == keyDown &&
        HandlePreviewKey(dialog, event, &gSweepPreview.pathPane, FitSweepPreview, DrawSweepPreview)) {
      RedrawUserItem(dialog, kSweepPathPaneItem);
      event->what = nullEvent;
    }
  }
  return DefaultDialogFilter(dialog, event, item);
}
