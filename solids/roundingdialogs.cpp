/*
 * Lets the user set how edges and points are rounded and keeps the marks that tie them to their
 * rounding values. One dialog edits the program-wide options in place; the other edits the record
 * of the object numbered gRoundingObject and rebuilds that object on request. Both are tables of
 * handlers run by RunOptionDialog, and both save settings at opening so that a cancel can bring
 * them back. SetRoundingItem takes a slot in the record's item array and writes the slot's index
 * at the point or on the edge. A slot with point count -1 is free for reuse.
 */
#include "solids/roundingdialogs.h"

#include <vector>

#include "model/copyname.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/windows.h"
#include "shell/dialogrunner.h"
#include "solids/fillets.h"
#include "solids/rounding.h"
#include "solids/roundrecord.h"
#include "tools/options/optiondialogs.h"
#include "ui/busy.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"

std::int16_t gPreviewClickMode = 0;
// When set, SetRoundingItem accepts an edge without checking its size, and the check runs when the
// Preview button is clicked instead.
std::int16_t gDelaySizeChecksOption = 0;

namespace {

constexpr std::int16_t kRoundFieldMessages = 1041;
constexpr std::int16_t kRoundOddPoints = 6;
constexpr std::int16_t kRoundValueName = 113;
constexpr std::int16_t kRoundPointsName = 114;
constexpr std::int32_t kRoundOperandStatus = 5071;

// Rounding Options items.
constexpr std::int16_t kOptPlain = 4, kOptControlled = 5, kOptStitch = 24, kOptMethod = 6, kOptDensity = 9;
// Each points item must directly follow its value item (14 and 15, 22 and 23), because
// CheckRoundingFields finds it as valueField + 1.
constexpr std::int16_t kOptUseRadius = 11, kOptValue = 14, kOptPoints = 15, kOptBevel = 16, kOptAdjust = 17;
constexpr std::int16_t kOptTriangulate = 18, kOptStatus = 19, kOptStitchValue = 22, kOptStitchPoints = 23;

// Derives the state of every dependent item from the type and method, so it has to run again after
// either of them changes. Type 0 opens the plain items and type 2 the stitch fields; type 1 leaves
// no field editable, only the status button.
void RoundingOptionsEnable(DialogPtr d) {
  const bool plain = gRoundingTypeOption == 0;
  for (std::int16_t item : {kOptMethod, std::int16_t(kOptMethod + 1), std::int16_t(kOptMethod + 2), kOptUseRadius,
                            std::int16_t(kOptUseRadius + 1), kOptBevel, kOptAdjust, kOptTriangulate})
    SetItemActive(d, item, plain);
  // Density counts only for method 0, which is why a click on a method button also calls this
  // function.
  SetItemActive(d, kOptDensity, plain && gRoundingMethodOption == 0);
  SetItemActive(d, kOptStatus, !plain);
  SetFieldEditable(d, kOptValue, plain);
  SetFieldEditable(d, kOptPoints, plain);
  SetFieldEditable(d, kOptStitchValue, gRoundingTypeOption == 2);
  SetFieldEditable(d, kOptStitchPoints, gRoundingTypeOption == 2);
}

void RoundingOptionsTypeRadios(DialogPtr d) {
  ShowCheckBox(d, kOptPlain, gRoundingTypeOption == 0);
  ShowCheckBox(d, kOptControlled, gRoundingTypeOption == 1);
  ShowCheckBox(d, kOptStitch, gRoundingTypeOption == 2);
}

void RoundingOptionsOpen(DialogPtr d, std::int32_t) {
  // The option is a byte, but it is shown as a check box here, so a larger value is cut to 1
  // before it is shown and saved.
  if (gRoundingHighDensityOption > 1) gRoundingHighDensityOption = 1;
  RoundingOptionsTypeRadios(d);
  ShowRadioGroup(d, kOptMethod, 3, gRoundingMethodOption);
  ShowCheckBox(d, kOptDensity, gRoundingHighDensityOption);
  ShowRadioGroup(d, kOptUseRadius, 2, gRoundingUseDistanceOption);
  ShowCheckBox(d, kOptBevel, gRoundingBevelOption);
  ShowCheckBox(d, kOptAdjust, gRoundingAdjustOption);
  ShowCheckBox(d, kOptTriangulate, gRoundingTriangulateOption);
  ShowLength(d, kOptValue, gRoundingRadiusOption);
  ShowInteger(d, kOptPoints, gRoundingPointsOption);
  ShowLength(d, kOptStitchValue, gStitchDistanceOption);
  ShowInteger(d, kOptStitchPoints, gStitchPointsOption);
  RoundingOptionsEnable(d);
  // Saved after the cut above, so a cancel restores the density as 0 or 1. The click handler
  // writes straight into these globals and relies on this copy for undoing.
  SaveOption(d, gRoundingTypeOption);
  SaveOption(d, gRoundingMethodOption);
  SaveOption(d, gRoundingUseDistanceOption);
  SaveOption(d, gRoundingBevelOption);
  SaveOption(d, gRoundingAdjustOption);
  SaveOption(d, gRoundingHighDensityOption);
  SaveOption(d, gRoundingTriangulateOption);
  SaveOption(d, gRoundingRadiusOption);
  SaveOption(d, gRoundingPointsOption);
  SaveOption(d, gStitchDistanceOption);
  SaveOption(d, gStitchPointsOption);
  // Type 1 has no editable field, hence item 0 for no focus.
  SetFocusedField(d, gRoundingTypeOption == 0 ? kOptValue : gRoundingTypeOption == 2 ? kOptStitchValue : 0);
}

// Routes a field to the pair it belongs to, so plain and stitch values never mix. Returns 1 when
// the entry is refused, 0 when it is accepted or the field is in neither pair.
std::int16_t RoundingOptionsCheck(DialogPtr d, std::int16_t field) {
  if (field == kOptValue || field == kOptPoints)
    return CheckRoundingFields(d, field, kOptValue, &gRoundingPointsOption, &gRoundingRadiusOption);
  if (field == kOptStitchValue || field == kOptStitchPoints)
    return CheckRoundingFields(d, field, kOptStitchValue, &gStitchPointsOption, &gStitchDistanceOption);
  return 0;
}

void RoundingOptionsClick(DialogPtr d, std::int16_t item) {
  if (item == kOptPlain || item == kOptControlled || item == kOptStitch) {
    const std::uint8_t type = item == kOptPlain ? 0 : item == kOptControlled ? 1 : 2;
    // A click on the type already chosen ends here, so the focus stays in the field the user was
    // in.
    if (type == gRoundingTypeOption) return;
    gRoundingTypeOption = type;
    RoundingOptionsTypeRadios(d);
    RoundingOptionsEnable(d);
    FocusField(d, type == 0 ? kOptValue : type == 2 ? kOptStitchValue : 0);
  } else if (item >= kOptMethod && item < kOptMethod + 3) {
    ClickRadio(d, kOptMethod, item, gRoundingMethodOption);
    // The method decides whether the density box is active, so the items are enabled afresh.
    RoundingOptionsEnable(d);
  } else if (item == kOptDensity) {
    ToggleOption(d, item, gRoundingHighDensityOption);
  } else if (item == kOptBevel) {
    ToggleOption(d, item, gRoundingBevelOption);
  } else if (item == kOptAdjust) {
    ToggleOption(d, item, gRoundingAdjustOption);
  } else if (item == kOptTriangulate) {
    ToggleOption(d, item, gRoundingTriangulateOption);
  } else if (item == kOptUseRadius || item == kOptUseRadius + 1) {
    ClickRadio(d, kOptUseRadius, item, gRoundingUseDistanceOption);
  } else if (item == kOptStatus) {
    RunDialog(kRoundOperandStatus);
  }
}

constexpr std::int16_t kRoundingOptionFields[] = {kOptValue, kOptPoints, kOptStitchValue, kOptStitchPoints, 0};
constexpr OptionDialog kRoundingOptionsDialog = {RoundingOptionsOpen, RoundingOptionsCheck, RoundingOptionsClick,
                                                 nullptr, kRoundingOptionFields};

// Rounding Preview items.
constexpr std::int16_t kPrevPreview = 5, kPrevUseRadius = 6, kPrevValue = 9, kPrevPoints = 10, kPrevBevel = 11;
constexpr std::int16_t kPrevAdjust = 12, kPrevDensity = 14, kPrevTriangulate = 15, kPrevRound = 22, kPrevDelay = 25;
constexpr std::int16_t kPrevMakePlain = 27, kPrevQuick = 28;

// The dialog's own state: the values in the fields and the items as they were at opening.
struct RoundingPreviewState {
  std::int16_t pointCount = 4;
  double value = 1;
  // Saving lastItem and the option bytes does not cover the contents of the item array, so this
  // copy is what RoundingPreviewFinish restores from on cancel.
  std::vector<RoundingItem> items;
};
RoundingPreviewState gRoundingPreviewState;

// The open, click and finish handlers look the object up by number each time and hold no pointer
// between messages. Null means no current window, a number outside the object list, or an object
// without a record that has a shape.
ObjectRecord* RoundingPreviewObject() {
  if (gCurrentWindow < 0 || gRoundingObject < 0) return nullptr;
  ProjectModel& p = gWindowRecords[gCurrentWindow].project;
  if (gRoundingObject > *p.lastObject) return nullptr;
  ObjectRecord* o = &p.objects[gRoundingObject];
  return o->rounding && o->rounding->shape ? o : nullptr;
}

void RoundingPreviewOpen(DialogPtr d, std::int32_t) {
  ObjectRecord* o = RoundingPreviewObject();
  if (!o) return;
  RoundingRecord* r = o->rounding;
  RoundingPreviewState& s = gRoundingPreviewState;
  // The fields start from the program-wide options, while the check boxes below show the record's
  // own option bytes.
  s.pointCount = gRoundingPointsOption;
  s.value = gRoundingRadiusOption;
  ShowLength(d, kPrevValue, s.value);
  ShowInteger(d, kPrevPoints, s.pointCount);
  ShowRadioGroup(d, kPrevRound, 3, gPreviewClickMode);
  ShowCheckBox(d, kPrevQuick, gQuickPreviewOption);
  ShowRadioGroup(d, kPrevUseRadius, 2, r->options[kRoundUseDistance]);
  ShowCheckBox(d, kPrevBevel, r->options[kRoundBevel]);
  ShowCheckBox(d, kPrevAdjust, r->options[kRoundAdjust]);
  ShowCheckBox(d, kPrevDensity, r->options[kRoundHighDensity]);
  ShowCheckBox(d, kPrevTriangulate, r->options[kRoundTriangulate]);
  ShowCheckBox(d, kPrevDelay, gDelaySizeChecksOption);
  // lastItem is an index, not a count: 2 copies three items, and -1 gives an empty copy.
  s.items.assign(r->items, r->items + (r->lastItem + 1));
  gMakePlainRequested = 0;
  SaveOption(d, gPreviewClickMode);
  SaveOption(d, gQuickPreviewOption);
  SaveOption(d, r->options);
  // With lastItem restored on cancel, items appended after this point fall outside the live range
  // again.
  SaveOption(d, r->lastItem);
  SaveOption(d, gDelaySizeChecksOption);
  SaveOption(d, gRoundingObject);
  SetFocusedField(d, kPrevValue);
}

// Accepted entries go into the dialog's own state, so the program-wide radius and point count stay
// as they were.
std::int16_t RoundingPreviewCheck(DialogPtr d, std::int16_t field) {
  RoundingPreviewState& s = gRoundingPreviewState;
  return CheckRoundingFields(d, field, kPrevValue, &s.pointCount, &s.value);
}

void RoundingPreviewClick(DialogPtr d, std::int16_t item) {
  ObjectRecord* o = RoundingPreviewObject();
  if (!o) return;
  RoundingRecord* r = o->rounding;
  // Keeps the byte at exactly 0 or 1 and marks the shown preview as out of date, since it was
  // built with the former option.
  auto toggle = [&](int option) {
    r->options[option] = r->options[option] ? 0 : 1;
    ShowCheckBox(d, item, r->options[option]);
    gRoundingPreviewValid = 0;
  };
  switch (item) {
    case kPrevPreview: {
      // Runs the check that SetRoundingItem left out, with -1 in place of an edge index. A refusal
      // returns before the object has been touched.
      if (gDelaySizeChecksOption && !CheckRoundingSizes(gCurrentWindow, o, 1, -1)) return;
      // Empties the object so that the unrounded shape can be copied in from the record; each
      // preview thus starts from the plain shape and not from the last rounded result.
      o->lastFace = o->lastOutline = o->lastSegment = o->lastPoint = -1;
      RoundingRecord* kept = o->rounding;
      // The record holds the very shape being copied, so it is taken off the object during the
      // copy and put back whether or not the copy succeeds.
      o->rounding = nullptr;
      const bool copied = CopyObject(kept->shape, o) != 0;
      o->rounding = kept;
      if (copied) BuildRoundedObject(gCurrentWindow, o, gRoundingObject, 1);
      gRoundingPreviewValid = 1;
      SpinBusyCursor(2);
      break;
    }
    case kPrevUseRadius:
    case kPrevUseRadius + 1:
      // Item 6 stores 0 and item 7 stores 1.
      r->options[kRoundUseDistance] = static_cast<std::uint8_t>(item - kPrevUseRadius);
      ShowRadioGroup(d, kPrevUseRadius, 2, r->options[kRoundUseDistance]);
      gRoundingPreviewValid = 0;
      break;
    case kPrevBevel: toggle(kRoundBevel); break;
    case kPrevAdjust: toggle(kRoundAdjust); break;
    case kPrevDensity: toggle(kRoundHighDensity); break;
    case kPrevTriangulate: toggle(kRoundTriangulate); break;
    case kPrevRound:
    case kPrevRound + 1:
    case kPrevRound + 2:
      ClickRadio(d, kPrevRound, item, gPreviewClickMode);
      break;
    case kPrevDelay: ToggleOption(d, item, gDelaySizeChecksOption); break;
    case kPrevQuick: ToggleOption(d, item, gQuickPreviewOption); break;
    case kPrevMakePlain:
      if (AskKeepDubiousResult(5) == 1) {
        gMakePlainRequested = 1;
        // Posts the command of item 1, the standard OK id, so that the dialog handles it after
        // this click has returned. The request flag is set first so that it is already in place by
        // then.
        win32::PostMessageA(d, win32::WM_COMMAND, 1, 0);
      }
      break;
    default:
      break;
  }
}

// On cancel, puts the item values back and drops the preview; in either case frees the copy and
// records 1 for accepted or 2 for cancelled.
std::int16_t RoundingPreviewFinish(DialogPtr, std::int16_t accepted) {
  ObjectRecord* o = RoundingPreviewObject();
  RoundingPreviewState& s = gRoundingPreviewState;
  if (o && !accepted) {
    // The option bytes and the last item came back with the saved settings; the item
    // values come back from the copy.
    RoundingRecord* r = o->rounding;
    // Bounded by both the copy and the restored lastItem, so neither array is read or written past
    // its end.
    for (std::size_t i = 0; i < s.items.size() && static_cast<std::int32_t>(i) <= r->lastItem; ++i) r->items[i] = s.items[i];
    gRoundingPreviewValid = 0;
  } else if (accepted && gQuickPreviewOption) {
    // A quick preview is built with only 2 points per edge, so it cannot stand as the accepted
    // result.
    gRoundingPreviewValid = 0;
  }
  s.items.clear();
  // 0 stays for a dialog that could not run.
  SetDialogResult(gDialogDepth, accepted ? 1 : 2);
  return 0;
}

constexpr std::int16_t kRoundingPreviewFields[] = {kPrevValue, kPrevPoints, 0};
constexpr OptionDialog kRoundingPreviewDialog = {RoundingPreviewOpen, RoundingPreviewCheck, RoundingPreviewClick,
                                                 RoundingPreviewFinish, kRoundingPreviewFields};

// Reuses the first freed slot before growing the array, so indices held by other marks stay valid.
// Returns -1 when growing fails. A reused slot still reads as free until the caller fills it.
std::int32_t RoundingFreeItem(ObjectRecord* object) {
  RoundingRecord* r = object->rounding;
  for (std::int32_t i = 0; i <= r->lastItem; ++i)
    if (r->items[i].pointCount == -1) return i;
  // A nonzero result means failure here; lastItem moves only after the growth has succeeded.
  if (GrowRoundingItems(object, 1)) return -1;
  r = object->rounding;
  return ++r->lastItem;
}

}  // namespace

// Checks one field of a value and points pair: 0 accepts, 1 keeps the old number and refuses.
// Accepted numbers are written back to the field in their standard form.
std::int16_t CheckRoundingFields(DialogPtr d, std::int16_t field, std::int16_t valueField, std::int16_t* pointCount,
                                 double* value) {
  if (field == valueField) {
    if (ReadLengthField(d, field, value, FieldName(kRoundValueName), true)) return 1;
    ShowLength(d, field, *value);
    return 0;
  }
  if (field == valueField + 1) {
    // Read into a local so that an odd number never reaches the caller's variable. 7 is refused
    // and 8 passes; since 32767 is odd, 32766 is the largest count that gets through.
    std::int16_t n = *pointCount;
    if (ReadIntegerField(d, field, &n, FieldName(kRoundPointsName), 2, 32767)) return 1;
    if (n & 1) {
      ShowMessageAlert(d, kRoundFieldMessages, kRoundOddPoints);
      return 1;
    }
    *pointCount = n;
    ShowInteger(d, field, *pointCount);
  }
  return 0;
}

// Modes 0 and 1 mark a point or an edge, modes 2 and 3 clear one. Returns 1 when done, and 0 when
// there is no shape, the index is out of range, no slot is to be had or the edge fails its size
// check.
std::int16_t SetRoundingItem(std::int16_t window, ObjectRecord* object, std::int16_t mode, std::int32_t index,
                             std::int16_t pointCount, double value) {
  RoundingRecord* r = object->rounding;
  if (!r || !r->shape) return 0;
  ObjectRecord* shape = r->shape;
  const bool point = mode == 0 || mode == 2;
  if (point ? index < 0 || index > shape->lastPoint : index < 0 || index > shape->lastSegment) return 0;
  if (mode == 2 || mode == 3) {
    const std::int32_t item = point ? r->pointItems[index] : shape->segments[index].ring;
    // Only the slot is freed; the array is not closed up, because other marks refer to items by
    // index.
    if (item >= 0 && item <= r->lastItem) r->items[item].pointCount = -1;
    if (point) r->pointItems[index] = -1;
    else MarkRoundedEdge(object, index, -1);
    return 1;
  }
  const std::int32_t item = RoundingFreeItem(object);
  if (item < 0) return 0;
  // Finding a slot may have grown the array, so the record is fetched again before it is written
  // to.
  r = object->rounding;
  r->items[item] = RoundingItem{pointCount, value, 0, 0};
  if (point) {
    r->pointItems[index] = item;
    return 1;
  }
  // Kept so that a refused edge gets its earlier rounding back.
  const std::int32_t former = shape->segments[index].ring;
  // The mark is written before the check, so the sizes are judged with the new item in place.
  MarkRoundedEdge(object, index, item);
  if (!gDelaySizeChecksOption && !CheckRoundingSizes(window, object, 1, index)) {
    MarkRoundedEdge(object, index, former);
    r->items[item].pointCount = -1;
    return 0;
  }
  // The earlier item is freed only now that the new one has been accepted. An edge going from item
  // 2 to item 5 leaves slot 2 free for the next mark.
  if (former >= 0 && former <= r->lastItem && former != item) r->items[former].pointCount = -1;
  return 1;
}

// Kind 0 reads a point's item and kind 1 an edge's. On 0 the two outputs are left untouched, so
// the caller's defaults survive.
std::int16_t GetRoundingItemValues(const ObjectRecord* object, std::int16_t kind, std::int32_t index,
                                   std::int16_t* pointCount, double* value) {
  const RoundingRecord* r = object->rounding;
  if (!r || !r->shape) return 0;
  std::int32_t item = -1;
  if (kind == 0 && index >= 0 && index <= r->shape->lastPoint) item = r->pointItems[index];
  if (kind == 1 && index >= 0 && index <= r->shape->lastSegment) item = r->shape->segments[index].ring;
  if (item < 0 || item > r->lastItem) return 0;
  *pointCount = r->items[item].pointCount;
  *value = r->items[item].radius;
  return 1;
}

win32::INT_PTR RoundingOptionsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                         win32::LPARAM lParam) {
  return RunOptionDialog(kRoundingOptionsDialog, dialog, message, wParam, lParam);
}

win32::INT_PTR RoundingPreviewDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                         win32::LPARAM lParam) {
  return RunOptionDialog(kRoundingPreviewDialog, dialog, message, wParam, lParam);
}
