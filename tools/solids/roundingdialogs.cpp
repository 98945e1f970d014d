/*
 * Runs the two rounding dialogs: one sets the tool's options, the other marks points and edges of
 * an object in a preview pane. The preview works directly on the object's record, and
 * RoundingPreviewObject looks that object up again wherever it is needed. Drawing stores the pane
 * position of each shape point, and hit testing and the cursor read those positions, so the pane
 * must be drawn before a click can find anything. Changes to marks or options clear
 * gRoundingPreviewValid, which tells the rounding tool to build again after the dialog closes.
 */
#include "tools/solids/roundingdialogs.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/errors.h"
#include "model/colors.h"
#include "model/copyname.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/windows.h"
#include "solids/fillets.h"
#include "solids/roundrecord.h"
#include "toolbox/events.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/sound.h"
#include "tools/options/optiondialogs.h"
#include "tools/solids/rounding.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "views/drawhelpers.h"
#include "views/previewpanes.h"

// What a click in the pane does: 0 gives the entity the values in the fields, 1 removes its
// rounding, 2 selects it so that its values can be edited.
std::int16_t gPreviewClickMode = 0;
// When set, sizes are not checked as each edge is marked but all together when Preview is pressed
// or the object is built.
std::int16_t gDelaySizeChecksOption = 0;
// Pane positions of the shape's points, two numbers each: point i has its horizontal position at 2
// * i and its vertical one at 2 * i + 1.
std::vector<std::int32_t> gPreviewPoints;
Rect gRoundingPaneRect{};

namespace {

constexpr std::int32_t kRoundOperandStatus = 5071;

// Rounding Options items.
constexpr std::int16_t kOptPlain = 4, kOptControlled = 5, kOptStitch = 24, kOptMethod = 6, kOptDensity = 9;
// The radio buttons of a group have consecutive item numbers, and only the first is named:
// kOptUseRadius stands for 11 and 12, kOptMethod for 6 to 8.
constexpr std::int16_t kOptUseRadius = 11, kOptValue = 14, kOptPoints = 15, kOptBevel = 16, kOptAdjust = 17;
constexpr std::int16_t kOptTriangulate = 18, kOptStatus = 19, kOptStitchValue = 22, kOptStitchPoints = 23;
constexpr std::int16_t kOptPlainFrame = 29, kOptStitchFrame = 31;

void RoundingOptionsEnable(DialogPtr d) {
  const bool plain = gRoundingTypeOption == 0;
  for (std::int16_t item : {kOptMethod, std::int16_t(kOptMethod + 1), std::int16_t(kOptMethod + 2), kOptUseRadius,
                            std::int16_t(kOptUseRadius + 1), kOptBevel, kOptAdjust, kOptTriangulate})
    SetItemActive(d, item, plain);
  // High density is offered for the point method alone, so this item depends on the method as well
  // as the type and must be refreshed when either changes.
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
  // The option is shown as a check box, so larger stored values are brought down to 1 first.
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
  // Each option is registered with its value at opening, so that cancelling can put it back; an
  // option changed by this dialog but not listed here would keep its new value.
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
  // Controlled rounding has no editable field in this dialog, so no field gets the focus.
  SetFocusedField(d, gRoundingTypeOption == 0 ? kOptValue : gRoundingTypeOption == 2 ? kOptStitchValue : 0);
  SetDialogUserItem(d, kOptPlainFrame, DrawRoundingOptionsItem);
  SetDialogUserItem(d, kOptStitchFrame, DrawRoundingOptionsItem);
}

// Count and length are checked as a pair, whichever of the two is being left, and go to the plain
// or the stitch options. Any other field passes with 0.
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
    // A click on the type already chosen ends here, so the focus does not jump out of the field
    // being edited.
    if (type == gRoundingTypeOption) return;
    gRoundingTypeOption = type;
    RoundingOptionsTypeRadios(d);
    RoundingOptionsEnable(d);
    FocusField(d, type == 0 ? kOptValue : type == 2 ? kOptStitchValue : 0);
  } else if (item >= kOptMethod && item < kOptMethod + 3) {
    ClickRadio(d, kOptMethod, item, gRoundingMethodOption);
    // The method decides whether the density box can be used, so the items are enabled afresh
    // after a change.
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

// A zero ends the list, as no field has that number.
constexpr std::int16_t kRoundingOptionFields[] = {kOptValue, kOptPoints, kOptStitchValue, kOptStitchPoints, 0};
constexpr OptionDialog kRoundingOptionsDialog = {RoundingOptionsOpen, RoundingOptionsCheck, RoundingOptionsClick,
                                                 nullptr, kRoundingOptionFields};

// Rounding Preview items.
constexpr std::int16_t kPrevPreview = 5, kPrevUseRadius = 6, kPrevValue = 9, kPrevPoints = 10, kPrevBevel = 11;
// kPrevRound is the first of three radio buttons, 22 to 24, whose order matches the values 0 to 2
// of gPreviewClickMode.
constexpr std::int16_t kPrevAdjust = 12, kPrevDensity = 14, kPrevTriangulate = 15, kPrevRound = 22, kPrevDelay = 25;
constexpr std::int16_t kPrevMakePlain = 27, kPrevQuick = 28, kPrevPane = 4;
constexpr std::int16_t kPrevPointCursor = 320, kPrevEdgeCursor = 321;
// Height kept free below the square pane for the row of view buttons.
constexpr std::int16_t kPrevButtonRow = 19;

// The dialog's own state: the values in the fields and the items as they were at opening.
struct RoundingPreviewState {
  std::int16_t pointCount = 4;
  double value = 1;
  // A copy of the values at opening. The marks refer to items by number, so cancelling writes the
  // old values back into the same places.
  std::vector<RoundingItem> items;
  std::int16_t selectedKind = 0;  // 0 none, 1 point, 2 edge (Edit mode)
  std::int32_t selectedIndex = -1;
  std::uint8_t showErrors = 1;  // gShowErrorsImmediately outside the dialog
};
RoundingPreviewState gRoundingPreviewState;

// Whichever way the dialog closes: the pane's points go and the errors are shown as before.
void RoundingPreviewClose() {
  // Runs when the dialog finishes and also when a preview fails. Running it a second time changes
  // nothing more, since it only clears state and sets the same error setting.
  RoundingPreviewState& s = gRoundingPreviewState;
  s.selectedKind = 0;
  gPreviewPoints.clear();
  gPreviewPoints.shrink_to_fit();
  gShowErrorsImmediately = s.showErrors;
}

// Returns the object being edited only if the window and the number are valid and the record has a
// shape; otherwise null. Callers can therefore use rounding->shape without further tests.
ObjectRecord* RoundingPreviewObject() {
  if (gCurrentWindow < 0 || gRoundingObject < 0) return nullptr;
  ProjectModel& p = gWindowRecords[gCurrentWindow].project;
  if (gRoundingObject > *p.lastObject) return nullptr;
  ObjectRecord* o = &p.objects[gRoundingObject];
  return o->rounding && o->rounding->shape ? o : nullptr;
}


void RoundingPreviewShowFields(DialogPtr d) {
  ShowLength(d, kPrevValue, gRoundingPreviewState.value);
  ShowInteger(d, kPrevPoints, gRoundingPreviewState.pointCount);
}

bool RoundingPaneContains(const Rect& r, std::int32_t h, std::int32_t v) {
  // Left and top belong to the pane, right and bottom do not: a pane from 10 to 110 takes 10 but
  // not 110.
  return h >= r.left && h < r.right && v >= r.top && v < r.bottom;
}

void RoundingPaneCursor(std::int16_t id) {
  // The cursor is set only when it changes, because this runs with every event; 0 stands for the
  // arrow.
  if (id == gPreviewCursor) return;
  gPreviewCursor = id;
  ::SetCursor(id ? GetCursor(id) : gArrowCursor);
}

// A segment stores only its start, so its end is the start of the next one. The result is -1 if
// there is no next segment, and callers have to test for that.
std::int32_t RoundingSegmentEnd(const ObjectRecord* o, std::int32_t s) {
  const std::int32_t next = o->segments[s].next;
  return next >= 0 ? o->segments[next].startPoint : -1;
}

// The pane: the view buttons, the background of palette entry 4, the shapes, the frame.
void RoundingPaneDraw(DialogPtr d, std::int16_t) {
  GrafPtr saved = CurrentPort();
  SetPort(d);
  const Rect& pane = gRoundingPaneRect;
  DrawPreviewViewButtons(d, &pane, 0x1ff);
  const Rect inner{pane.left + 1, pane.top + 1, pane.right - 1, pane.bottom - 1};
  // The background colour is changed only for the erase and put back to white at once, so that the
  // drawing that follows does not inherit it.
  PmBackColor(4);
  EraseRect(&inner);
  BackColor(whiteColor);
  DrawRoundingPreview(d, gCurrentWindow, 0);
  ForeColor(blackColor);
  // The frame is drawn last, on top of whatever the shapes left at the edge.
  FrameRect(&pane);
  ClearPreviewViewButton(&pane);
  SetPort(saved);
}

void RoundingPaneRedraw(DialogPtr d) {
  RoundingPaneDraw(d, kPrevPane);
}

// A click is tried in turn as a view button, as a use of the current view tool, and last as a pick
// of a point or edge. Only the last can change the record.
void RoundingPaneClick(DialogPtr d, ObjectRecord* o) {
  RoundingPreviewState& s = gRoundingPreviewState;
  GrafPtr saved = CurrentPort();
  SetPort(d);
  Point p{};
  GetMouse(&p);
  SetPort(saved);
  const Rect& pane = gRoundingPaneRect;
  // The buttons lie below the pane, so they are tested before clicks outside the pane are thrown
  // away.
  if (ClickPreviewViewButton(p.h, p.v, &pane, 0x1ff)) {
    if (gPreviewViewButton) ApplyPreviewViewButton(&pane, FitRoundingPreview);
    RoundingPaneRedraw(d);
    return;
  }
  if (!RoundingPaneContains(pane, p.h, p.v)) return;
  // Tools 9 and 0 let the click through to the shape; the others use it to change the view.
  if (gPreviewTool != 9 && gPreviewTool != 0) {
    ClickPreviewPane(d, p.h, p.v, &pane, DrawRoundingPreview);
    RoundingPaneRedraw(d);
    return;
  }
  std::int32_t index = -1;
  const std::int16_t kind = HitTestPreviewEntity(gCurrentWindow, p.h, p.v, &index);
  if (!kind) return;
  if (gPreviewClickMode == 2) {
    // A value still being edited for the former selection is stored before the new entity replaces
    // it. If it is refused, the fields go back to the last accepted values.
    if (!CommitRoundingEdit(d)) RoundingPreviewShowFields(d);
    o = RoundingPreviewObject();
    std::int16_t count = 0;
    double value = 0;
    // Only an entity that already has an item can be selected; a click on an unmarked one leaves
    // nothing selected.
    if (o && GetRoundingItemValues(o, static_cast<std::int16_t>(kind - 1), index, &count, &value)) {
      s.pointCount = count;
      s.value = value;
      RoundingPreviewShowFields(d);
      FocusField(d, kPrevValue);
      s.selectedKind = kind;
      s.selectedIndex = index;
      RoundingPaneRedraw(d);
    }
    return;
  }
  // Only rounding needs the values in the fields, so they are read and checked at this point.
  // Removing a mark works even with an unusable entry in a field.
  if (gPreviewClickMode == 0 &&
      CheckRoundingFields(d, FocusedField(d), kPrevValue, &s.pointCount, &s.value) != 0)
    return;
  // Joins kind and click mode into the mode of SetRoundingItem. Rounding a point gives 1 - 1 + 0 =
  // 0, and removing an edge gives 2 - 1 + 2 = 3.
  const auto mode = static_cast<std::int16_t>(kind - 1 + 2 * gPreviewClickMode);
  if (SetRoundingItem(gCurrentWindow, o, mode, index, s.pointCount, s.value)) {
    gRoundingPreviewValid = 0;
    RoundingPaneRedraw(d);
  }
}

void RoundingPreviewOpen(DialogPtr d, std::int32_t) {
  ObjectRecord* o = RoundingPreviewObject();
  if (!o) return;
  RoundingRecord* r = o->rounding;
  RoundingPreviewState& s = gRoundingPreviewState;
  // The fields start from the tool's own values, not from those of a marked entity; those appear
  // when one is selected in Edit mode.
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
  s.items.assign(r->items, r->items + (r->lastItem + 1));
  gMakePlainRequested = 0;
  SaveOption(d, gPreviewClickMode);
  SaveOption(d, gQuickPreviewOption);
  // The option bytes and the last item number are saved inside the record itself, so a cancelled
  // dialog also forgets the items added beyond the old end.
  SaveOption(d, r->options);
  SaveOption(d, r->lastItem);
  SaveOption(d, gDelaySizeChecksOption);
  SaveOption(d, gRoundingObject);
  SetFocusedField(d, kPrevValue);
  s.selectedKind = 0;
  s.selectedIndex = -1;
  // Size checks refused while the dialog runs are shown at once.
  s.showErrors = gShowErrorsImmediately;
  gShowErrorsImmediately = 1;
  // Opened from another dialog (Query Object), the object cannot be made plain here.
  if (GetDialogLevel(d) > 0) SetItemActive(d, kPrevMakePlain, false);
  try {
    // Room for two numbers for each point of the shape. The shape does not change while the dialog
    // runs, so the size remains right.
    gPreviewPoints.assign(2 * static_cast<std::size_t>(r->shape->lastPoint + 1), 0);
  } catch (const std::bad_alloc&) {
    SysBeep(2);
    // The dialog is still opening, so the Cancel command is posted and takes effect once the
    // messages are processed, instead of closing the dialog from within its own set-up.
    win32::PostMessageA(d, win32::WM_COMMAND, 2, 0);
    return;
  }
  // The pane is square, the view buttons under it inside the user item.
  Rect item{};
  GetDialogItemRect(d, kPrevPane, &item);
  // The side is the smaller of the width and the height less the button row, but at least 8. An
  // item 200 wide and 240 high gives min(200, 221) = 200.
  const std::int32_t side = std::max<std::int32_t>(
      8, std::min<std::int32_t>(item.right - item.left, item.bottom - item.top - kPrevButtonRow));
  gRoundingPaneRect = Rect{item.left, item.top, item.left + side, item.top + side};
  // The drawing area is one pixel smaller on each side, which leaves room for the frame.
  gPreviewPaneRects[1] = Rect{item.left + 1, item.top + 1, item.left + side - 1, item.top + side - 1};
  WindowRecord* w = &gWindowRecords[gCurrentWindow];
  ResetPreviewView(w);
  // The view is reset before it is fitted, and this first fit also moves the centre to the middle
  // of the object.
  FitRoundingPreview(w, 1);
  gPreviewTool = 9;
  gPreviewViewButton = 0;
  if (w->colorTable && w->colorTable->palette) SetPalette(d, w->colorTable->palette, 0);
  SetDialogUserItem(d, kPrevPane, RoundingPreviewItemProc);
}

std::int16_t RoundingPreviewCheck(DialogPtr d, std::int16_t field) {
  RoundingPreviewState& s = gRoundingPreviewState;
  return CheckRoundingFields(d, field, kPrevValue, &s.pointCount, &s.value);
}

void RoundingPreviewClick(DialogPtr d, std::int16_t item) {
  ObjectRecord* o = RoundingPreviewObject();
  if (!o) return;
  if (item == kPrevPane) {
    RoundingPaneClick(d, o);
    return;
  }
  // Any item other than the pane ends a pending edit first, so that Preview and the options work
  // with the values the user sees. The pane does this itself, and only when an entity is hit in
  // Edit mode.
  if (!CommitRoundingEdit(d)) RoundingPreviewShowFields(d);
  o = RoundingPreviewObject();
  if (!o) return;
  RoundingRecord* r = o->rounding;
  auto toggle = [&](int option) {
    // The option is changed in the object's record, not in the tool's defaults, and any geometry
    // built with the old setting is out of date.
    r->options[option] = r->options[option] ? 0 : 1;
    ShowCheckBox(d, item, r->options[option]);
    gRoundingPreviewValid = 0;
  };
  switch (item) {
    case kPrevPreview: {
      // With delayed checks this is the first look at all the sizes together; a refusal leaves the
      // dialog open and the object as it was.
      if (gDelaySizeChecksOption && !CheckRoundingSizes(gCurrentWindow, o, 1, -1)) return;
      o->lastFace = o->lastOutline = o->lastSegment = o->lastPoint = -1;
      RoundingRecord* kept = o->rounding;
      // The build starts from the unrounded shape each time, never from an earlier preview, so
      // roundings do not pile up. The record is detached during the copy and must be put back
      // before the build, which reads it.
      o->rounding = nullptr;
      const bool copied = CopyObject(kept->shape, o) != 0;
      o->rounding = kept;
      const bool built = copied && BuildRoundedObject(gCurrentWindow, o, gRoundingObject, 1) != 0;
      SpinBusyCursor(2);
      if (!built) {
        // The dialog ends as cancelled, the record as the dialog left it.
        RoundingPreviewClose();
        SetDialogResult(GetDialogLevel(d), 0);
        EndDialogOnItem(d, 2);
        return;
      }
      // Accepting now lets the tool keep this geometry, unless a later change or the quick preview
      // option clears the flag.
      gRoundingPreviewValid = 1;
      RoundingPaneRedraw(d);  // the pane shows the object as now built
      break;
    }
    case kPrevUseRadius:
    case kPrevUseRadius + 1:
      // The two radio buttons give the option its value by position: item 6 stores 0 and item 7
      // stores 1.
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
        // The OK command is posted, so the dialog closes by its usual route and a pending edit is
        // still checked on the way.
        win32::PostMessageA(d, win32::WM_COMMAND, 1, 0);
      }
      break;
    default:
      break;
  }
}

std::int16_t RoundingPreviewFinish(DialogPtr d, std::int16_t accepted) {
  // A pending edit with unusable values returns 1 before anything is cleared, so the selection and
  // the pane positions are still there to go on with.
  if (accepted && !CommitRoundingEdit(d)) return 1;
  ObjectRecord* o = RoundingPreviewObject();
  RoundingPreviewState& s = gRoundingPreviewState;
  RoundingPreviewClose();
  if (o && !accepted) {
    // The option bytes and the last item came back with the saved settings; the item
    // values come back from the copy.
    RoundingRecord* r = o->rounding;
    // Both limits are needed: the copy has the items from opening, and lastItem has been put back
    // by now. If the dialog opened with three items and added two, items 0 to 2 are rewritten.
    for (std::size_t i = 0; i < s.items.size() && static_cast<std::int32_t>(i) <= r->lastItem; ++i) r->items[i] = s.items[i];
    gRoundingPreviewValid = 0;
  } else if (accepted && gQuickPreviewOption) {
    // With the quick preview option on, the pane's geometry is not taken as final, so accepting
    // leads to a full build.
    gRoundingPreviewValid = 0;
  }
  s.items.clear();
  // This is the value the rounding tool gets from running the dialog: 1 goes on to the build, 0
  // takes the changes back.
  SetDialogResult(GetDialogLevel(d), accepted ? 1 : 0);
  return 0;
}

constexpr std::int16_t kRoundingPreviewFields[] = {kPrevValue, kPrevPoints, 0};
constexpr OptionDialog kRoundingPreviewDialog = {RoundingPreviewOpen, RoundingPreviewCheck, RoundingPreviewClick,
                                                 RoundingPreviewFinish, kRoundingPreviewFields};

// A point count of -1 marks an item as free. With lastItem 2 and item 1 free the result is 1; with
// none free the record grows and the result is 3. A reused item still counts as free until the
// caller writes its values.
std::int32_t RoundingFreeItem(ObjectRecord* object) {
  RoundingRecord* r = object->rounding;
  for (std::int32_t i = 0; i <= r->lastItem; ++i)
    if (r->items[i].pointCount == -1) return i;
  if (GrowRoundingItems(object, 1)) return -1;
  // The record is read again from the object after growing, instead of relying on the earlier
  // pointer.
  r = object->rounding;
  return ++r->lastItem;
}

}  // namespace

// Modes 0 and 1 give a point or an edge its values; modes 2 and 3 remove them. Each call that sets
// values uses an item of its own, so freeing the item of a replaced mark does not disturb other
// entities marked here.
std::int16_t SetRoundingItem(std::int16_t window, ObjectRecord* object, std::int16_t mode, std::int32_t index,
                             std::int16_t pointCount, double value) {
  RoundingRecord* r = object->rounding;
  if (!r || !r->shape) return 0;
  ObjectRecord* shape = r->shape;
  const bool point = mode == 0 || mode == 2;
  if (point ? index < 0 || index > shape->lastPoint : index < 0 || index > shape->lastSegment) return 0;
  if (mode == 2 || mode == 3) {
    const std::int32_t item = point ? r->pointItems[index] : shape->segments[index].ring;
    // The item is freed but stays in the array, since moving later items would break the numbers
    // stored in the marks. An entity without a mark is accepted too and gives 1.
    if (item >= 0 && item <= r->lastItem) r->items[item].pointCount = -1;
    if (point) r->pointItems[index] = -1;
    else MarkRoundedEdge(object, index, -1);
    return 1;
  }
  // The new item is taken while the old one is still in use, so the old values are intact if the
  // new ones are refused.
  const std::int32_t item = RoundingFreeItem(object);
  if (item < 0) return 0;
  r = object->rounding;
  r->items[item] = RoundingItem{pointCount, value, 0, 0};
  if (point) {
    const std::int32_t former = r->pointItems[index];
    if (former >= 0 && former <= r->lastItem && former != item) r->items[former].pointCount = -1;
    r->pointItems[index] = item;
    return 1;
  }
  const std::int32_t former = shape->segments[index].ring;
  // The edge is marked before the check so that the check sees the new value. If it is refused,
  // the former mark returns and the new item is freed again.
  MarkRoundedEdge(object, index, item);
  if (!gDelaySizeChecksOption && !CheckRoundingSizes(window, object, 1, index)) {
    MarkRoundedEdge(object, index, former);
    r->items[item].pointCount = -1;
    return 0;
  }
  // Only now that the new value has been accepted can the old item be given up for reuse.
  if (former >= 0 && former <= r->lastItem && former != item) r->items[former].pointCount = -1;
  return 1;
}

// Kind 0 is a point and 1 an edge. An entity without an item gives 0 and leaves both outputs as
// they were.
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

// Returns 1 for a point, 2 for an edge and 0 for nothing. Points are searched first and win, since
// otherwise the edges that meet at a point would make it hard to hit.
std::int16_t HitTestPreviewEntity(std::int16_t window, std::int32_t x, std::int32_t y, std::int32_t* index) {
  if (window != gCurrentWindow) return 0;
  const ObjectRecord* o = RoundingPreviewObject();
  if (!o) return 0;
  const ObjectRecord* shape = o->rounding->shape;
  const std::int32_t count = shape->lastPoint + 1;
  // Too few stored positions mean the pane has not been prepared for this shape, so nothing can be
  // hit.
  if (static_cast<std::int32_t>(gPreviewPoints.size()) < 2 * count) return 0;
  const std::int32_t* at = gPreviewPoints.data();
  std::int32_t t = 6;
  std::int16_t found = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t dx = std::abs(x - at[2 * i]), dy = std::abs(y - at[2 * i + 1]);
    if (dx < t && dy < t) {
      found = 1;
      *index = i;
      t = std::min(dx, dy);
    }
  }
  if (found) return 1;
  double best = 6;
  for (std::int32_t s = 0; s <= shape->lastSegment; ++s) {
    const std::int32_t mate = shape->segments[s].mate;
    // Two mated segments lie on the same line, so only the one with the lower number is tested and
    // reported; segments without a mate are tested as well.
    if (mate >= 0 && s > mate) continue;
    const std::int32_t a = shape->segments[s].startPoint, b = RoundingSegmentEnd(shape, s);
    if (a < 0 || b < 0 || a >= count || b >= count) continue;
    double fx = 0, fy = 0, d = 0;
    // An edge counts within 6 pixels, and must be closer than the best one so far. With two at the
    // same distance the first one found stays.
    if (ProjectPointOnSegment2D(x, y, at[2 * a], at[2 * a + 1], at[2 * b], at[2 * b + 1], 6, &fx, &fy, &d) &&
        d < best) {
      best = d;
      *index = s;
      found = 2;
    }
  }
  return found;
}

void FitRoundingPreview(WindowRecord*, std::int16_t recentre) {
  const ObjectRecord* o = RoundingPreviewObject();
  if (!o) return;
  // Both the built object and its unrounded shape are measured, because the pane draws one over
  // the other.
  const ObjectRecord* both[2] = {o, o->rounding->shape};
  if (recentre) {
    ModelPoint sum{};
    double n = 0;
    for (const ObjectRecord* e : both)
      for (std::int32_t i = 0; i <= e->lastPoint; ++i) {
        sum.x += e->points[i].x, sum.y += e->points[i].y, sum.z += e->points[i].z;
        ++n;
      }
    // The centre is the average of all the points of both objects; without points the old centre
    // remains. It is set before the points are projected for the bounds.
    if (n > 0) {
      const ModelPoint centre{sum.x / n, sum.y / n, sum.z / n};
      SetPreviewCenter(&centre);
    }
  }
  // Starting from opposite infinities lets the first projected point set both limits.
  double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
  for (const ObjectRecord* e : both)
    for (std::int32_t i = 0; i <= e->lastPoint; ++i) {
      ModelPoint q = e->points[i];
      ProjectPreviewPoint(&q);
      lo[0] = std::min(lo[0], q.x), hi[0] = std::max(hi[0], q.x);
      lo[1] = std::min(lo[1], q.y), hi[1] = std::max(hi[1], q.y);
    }
  FitPreviewToBounds(lo, hi);
}

// Stores the pane position of every shape point and then draws from those positions. It has to run
// after each change of view, or clicks would be matched against the old picture.
void DrawRoundingPreview(DialogPtr dialog, std::int16_t window, std::int16_t) {
  const ObjectRecord* o = RoundingPreviewObject();
  if (!o) return;
  const ObjectRecord* shape = o->rounding->shape;
  const std::int32_t count = shape->lastPoint + 1;
  if (static_cast<std::int32_t>(gPreviewPoints.size()) < 2 * count) return;
  SelectPreviewPane(1);
  for (std::int32_t i = 0; i < count; ++i) {
    ModelPoint q = shape->points[i];
    PreviewPointToPane(&q, &gPreviewPoints[2 * i], &gPreviewPoints[2 * i + 1], 0);
  }
  DrawRoundingMarks(dialog, window, 1);
}

void DrawRoundingMarks(DialogPtr dialog, std::int16_t window, std::int16_t withObject) {
  const ObjectRecord* o = RoundingPreviewObject();
  if (!o || !dialog) return;
  const RoundingRecord* r = o->rounding;
  const ObjectRecord* shape = r->shape;
  const std::int32_t count = shape->lastPoint + 1;
  if (static_cast<std::int32_t>(gPreviewPoints.size()) < 2 * count) return;
  const RoundingPreviewState& st = gRoundingPreviewState;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  const Rect& pane = gRoundingPaneRect;
  const Rect inner{pane.left + 1, pane.top + 1, pane.right - 1, pane.bottom - 1};
  ClipRect(&inner);
  const WindowColorTable* table =
      window >= 0 && window < gWindowSlotCount ? gWindowRecords[window].colorTable : gDefaultColorTable;
  // The built object goes underneath, so the marked shape drawn afterwards stays visible where
  // lines coincide.
  if (withObject) {
    PmForeColor(ObjectColorSlot(table, o, -1));
    for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
      const std::int32_t mate = o->segments[s].mate;
      // A shared edge is drawn once, from the lower numbered of its two segments.
      if (mate >= 0 && s > mate) continue;
      const std::int32_t a = o->segments[s].startPoint, b = RoundingSegmentEnd(o, s);
      if (a < 0 || b < 0) continue;
      ModelPoint pa = o->points[a], pb = o->points[b];
      std::int32_t ha = 0, va = 0, hb = 0, vb = 0;
      PreviewPointToPane(&pa, &ha, &va, 0);
      PreviewPointToPane(&pb, &hb, &vb, 0);
      HookMoveTo(ha, va);
      HookLineTo(hb, vb);
    }
  }
  const std::int16_t contrast = PickByBackgroundLightness(window, 0);
  const std::int32_t* at = gPreviewPoints.data();
  for (std::int32_t s = 0; s <= shape->lastSegment; ++s) {
    const std::int32_t mate = shape->segments[s].mate;
    if (mate >= 0 && s > mate) continue;
    const std::int32_t a = shape->segments[s].startPoint, b = RoundingSegmentEnd(shape, s);
    if (a < 0 || b < 0 || a >= count || b >= count) continue;
    // Only one segment of a mated pair is drawn, and the selection may name either, so both
    // numbers are compared.
    const bool selected = st.selectedKind == 2 && (st.selectedIndex == s || st.selectedIndex == mate);
    // At screen depths of 4 or less the selection also gets a grey pattern, so that it does not
    // depend on colour alone.
    if (selected && gWindowScreenDepth <= 4) PenPat(&qd.gray);
    // Three states share the line: selected edges use entry 5, edges without an item entry 15, and
    // marked edges the colour chosen to contrast with the background.
    PmForeColor(selected ? 5 : shape->segments[s].ring < 0 ? 15 : contrast);
    HookMoveTo(at[2 * a], at[2 * a + 1]);
    HookLineTo(at[2 * b], at[2 * b + 1]);
    if (selected) PenNormal();
  }
  PenSize(5, 5);
  for (std::int32_t i = 0; i < count; ++i) {
    const bool selected = st.selectedKind == 1 && st.selectedIndex == i;
    PmForeColor(selected ? 5 : r->pointItems[i] < 0 ? 15 : contrast);
    // The QuickDraw pen extends right and down from its position, so a 5 by 5 pen starts 2 pixels
    // back to centre the dot: a point at 100 covers 98 to 102.
    HookMoveTo(at[2 * i] - 2, at[2 * i + 1] - 2);
    HookLineTo(at[2 * i] - 2, at[2 * i + 1] - 2);
  }
  PenNormal();
  ForeColor(blackColor);
  // The clip is opened wide again, or later drawing in the dialog would be cut off at the pane.
  const Rect all{-32000, -32000, 32000, 32000};
  ClipRect(&all);
  SetPort(saved);
}

void DrawRoundingOptionsItem(DialogPtr dialog, std::int16_t item) {
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  DrawDialogTitleRule(dialog);
  if (item == kOptPlainFrame) DrawDialogGroupBox(dialog, kOptPlainFrame, kOptPlain);
  if (item == kOptStitchFrame) DrawDialogGroupBox(dialog, kOptStitchFrame, kOptStitch);
  SetPort(saved);
}

void RoundingPreviewItemProc(DialogPtr dialog, std::int16_t item) {
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  DrawDialogTitleRule(dialog);
  SetPort(saved);
  RoundingPaneDraw(dialog, item);
}

// Stores the fields into the selected entity and ends the selection. It returns 1 also when
// nothing is selected, and 0 only when the fields are refused, in which case the selection stays.
std::int16_t CommitRoundingEdit(DialogPtr dialog) {
  RoundingPreviewState& s = gRoundingPreviewState;
  if (!s.selectedKind) return 1;
  if (CheckRoundingFields(dialog, FocusedField(dialog), kPrevValue, &s.pointCount, &s.value)) return 0;
  ObjectRecord* o = RoundingPreviewObject();
  const std::int16_t kind = s.selectedKind;
  // The selection is ended before the redraw below, so the entity is no longer drawn as selected.
  s.selectedKind = 0;
  // Kind 1 or 2 less one gives mode 0 or 1, which replaces the values of the point or edge.
  if (o) SetRoundingItem(gCurrentWindow, o, static_cast<std::int16_t>(kind - 1), s.selectedIndex, s.pointCount, s.value);
  s.selectedIndex = -1;
  gRoundingPreviewValid = 0;
  RoundingPaneRedraw(dialog);
  return 1;
}

std::int16_t RoundingPreviewCursorAt(std::int32_t h, std::int32_t v) {
  // Points and edges have cursors of their own only under tool 9; other tools and places outside
  // the pane give 0.
  if (gPreviewTool != 9 || !RoundingPaneContains(gRoundingPaneRect, h, v)) return 0;
  std::int32_t index = -1;
  const std::int16_t kind = HitTestPreviewEntity(gCurrentWindow, h, v, &index);
  return kind == 1 ? kPrevPointCursor : kind == 2 ? kPrevEdgeCursor : 0;
}

std::int16_t RoundingPreviewFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (dialog && event && RoundingPreviewObject()) {
    const Point p = TrackPreviewPaneMouse(dialog);
    const WindowRecord* w = &gWindowRecords[gCurrentWindow];
    // Over the pane with tool 9 the cursor follows the entity under the mouse; everywhere else the
    // general preview cursor takes over.
    if (gPreviewTool == 9 && RoundingPaneContains(gRoundingPaneRect, p.h, p.v))
      RoundingPaneCursor(RoundingPreviewCursorAt(p.h, p.v));
    else
      TrackPreviewCursor(w, p.h, p.v, &gRoundingPaneRect);
    if (event->what == keyDown &&
        HandlePreviewKey(dialog, event, &gRoundingPaneRect, FitRoundingPreview, DrawRoundingPreview)) {
      RoundingPaneRedraw(dialog);
      // A key used by the preview is turned into a null event, so that the default filter does not
      // act on it a second time.
      event->what = nullEvent;
    }
  }
  return DefaultDialogFilter(dialog, event, item);
}

win32::INT_PTR RoundingOptionsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                         win32::LPARAM lParam) {
  return RunOptionDialog(kRoundingOptionsDialog, dialog, message, wParam, lParam);
}

win32::INT_PTR RoundingPreviewDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                         win32::LPARAM lParam) {
  return RunOptionDialog(kRoundingPreviewDialog, dialog, message, wParam, lParam);
}
