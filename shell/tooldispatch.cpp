/*
 * Turns a click in a project window into a run of the active tool, and a palette choice into the
 * state that run reads. SelectTool stores the active tool, the input kind and the point count.
 * DispatchToolClick then runs the handler that RunTool finds for the active tool, and settles the
 * undo and redo menu texts and the redo journal from what the journal did meanwhile. A tool may
 * still be waiting for input when another is chosen, so SelectTool speaks to it through
 * gToolInputInterrupt. MarkStep notes a window's state before a step, and AbandonStepForMemory
 * uses that mark to take the step back when memory runs out.
 */
#include "shell/tooldispatch.h"

#include <cstring>

#include "base/busy.h"
#include "base/errors.h"
#include "base/eventstate.h"
#include "base/progress.h"
#include "input/areapick.h"
#include "input/inputline.h"
#include "input/picking.h"
#include "input/pickqueries.h"
#include "materials/mappingtools.h"
#include "model/arrays.h"
#include "model/groups.h"
#include "model/grouptools.h"
#include "model/layers.h"
#include "model/objects.h"
#include "model/picklist.h"
#include "model/toolinput.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "shell/docwindows.h"
#include "shell/mainloop.h"
#include "shell/menubar.h"
#include "shell/toolprompts.h"
#include "shell/tooltitles.h"
#include "tools/edit/ccurve.h"
#include "tools/edit/cmeshedit.h"
#include "tools/edit/macros.h"
#include "tools/options/queryhooks.h"
#include "tools/solids/rounding.h"
#include "ui/prompts.h"
#include "input/toolinput.h"
#include "shell/viewcommands.h"
#include "shell/viewtools.h"
#include "solids/directions.h"
#include "text/fontlists.h"
#include "toolbox/events.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"
#include "tools/edit/attach.h"
#include "tools/edit/attributetools.h"
#include "tools/edit/edittools.h"
#include "tools/edit/extend.h"
#include "tools/edit/grouping.h"
#include "tools/edit/joinclear.h"
#include "tools/edit/macrodialogs.h"
#include "tools/edit/measure.h"
#include "tools/edit/mirror.h"
#include "tools/edit/place.h"
#include "tools/edit/topodelete.h"
#include "tools/edit/transformtool.h"
#include "tools/generate/derivativetool.h"
#include "tools/generate/generationtools.h"
#include "tools/generate/graphicheight.h"
#include "tools/materials/texturemaptool.h"
#include "tools/options/modelingdialogs.h"
#include "tools/options/querytool.h"
#include "tools/options/sectiondialogs.h"
#include "tools/options/toolstate.h"
#include "tools/options/viewdialogs.h"
#include "tools/solids/booleantools.h"
#include "tools/solids/solidtools.h"
#include "tools/symbols/symboltools.h"
#include "tools/text/texttools.h"
#include "tools/views/planetools.h"
#include "ui/palettewindows.h"
#include "ui/toolpalettes.h"
#include "ui/toolservices.h"
#include "views/arbitraryplane.h"
#include "views/grids.h"
#include "views/namedplanes.h"
#include "views/objectdraw.h"
#include "views/planes.h"
#include "views/redraw.h"
#include "views/viewcontrol.h"
#include "views/viewstate.h"

namespace {

constexpr std::int16_t kShellErrors = 128;
constexpr std::int16_t kNoArbitraryPlane = 4;
constexpr std::int16_t kNothingToRecord = 5;
constexpr std::int16_t kNoMacroAssigned = 12;
constexpr std::int16_t kNoActiveTool = 21;
constexpr std::int16_t kGhostedHidden = 34;
constexpr std::int16_t kHighlight = 5;

// Checks the range only, not whether the slot holds an open window. The null test comes first, so
// the call also works before there are any window records.
bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// The view must be drawn anew after a reference plane changed.
void PlaneRedraw(std::int16_t window) {
  MarkWindowRedraw(window);
  WindowRecord& w = gWindowRecords[window];
  InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
  InvalidateRulers(window, 1);
  w.recomputeDisplay = 1;
  SetProjectModified(&w);
}

// Looks the record up by slot after the handler has returned. A handler may grow the window
// records, so a reference taken before the call could dangle.
void Modified(std::int16_t window) { SetProjectModified(&gWindowRecords[window]); }

// Input kind 13 marks picking for the length of the call. SelectTool tests for it to see whether a
// change of pick level must interrupt the input, so it has to be back at -1 on the way out.
void PickTool(std::int16_t window, Point where) {
  Point local = where;
  GlobalToLocal(&local);
  gToolInputKind = 13;
  RememberSelection(window);
  // An area is tried only when the click hit nothing and the button is still down; a plain click
  // on empty space ends here.
  if (!PickEntityAtPoint(window, gCurrentPickLevel, &local, 0) && StillDown())
    PickEntitiesInArea(window, gCurrentPickLevel, &local, 0);
  gToolInputKind = -1;
}

void ResetReferencePlane(std::int16_t window) {
  WindowRecord& w = gWindowRecords[window];
  // Values 4 to 7 name the same four planes as 0 to 3: activePlane 6 gives index 2, and 7 gives
  // index 3. Index 3 has no standard position to return to, so it skips the reset below and gets
  // new grid extents from grid 0, then a new frame.
  const std::int16_t index = static_cast<std::int16_t>(w.activePlane >= 4 ? w.activePlane - 4 : w.activePlane);
  if (index < 0 || index > 3) return;
  std::int16_t grid = 0;
  if (index <= 2) {
    ResetStandardPlane(&w.planes[index], index);
    grid = index;
  }
  SetPlaneGridExtents(&w, index, grid);
  ComputePlaneFrame(&w.planes[index]);
  ClearCurrentNamedPlane(window);
  PlaneRedraw(window);
}

// The table: the handler of the active tool and what follows it.
void RunTool(std::int16_t window, Point where) {
  // Copied once, because a handler that waits for input can let another tool be chosen. The tests
  // after a handler returns, such as the one for 313, must concern the tool that was clicked with.
  const std::int16_t tool = gActiveToolId;
  const std::int32_t h = where.h, v = where.v;
  switch (tool) {
    case 190:
      PickTool(window, where);
      return;
    case 210: case 211: case 212: case 215: case 218: case 219:
      GenerateDerivativeObjects(window, where, tool);
      return;
    case 214:
      DoSweepTool(window, h, v);
      return;
    case 216:
      DoSectionTool(window, h, v);
      return;
    case 217:
      if (gProjection2DType == 2)
        DoUnfoldTool(window, h, v);
      else
        DoProjectionTool(window, h, v, gProjection2DType == 0 ? 1 : 0);
      return;
    case 222: case 223: case 224:
      // The operation number runs on across the cases: 222 gives 0, 223 gives 1, 224 gives 2, and
      // the split tool 225 starts at 3 and adds its option.
      DoBooleanTool(window, h, v, static_cast<std::int16_t>(tool - 222));
      return;
    case 225:
      DoBooleanTool(window, h, v, static_cast<std::int16_t>(3 + gSplitTypeOption));
      return;
    case 294:
      // Tool 294 is transform number 4 (294 - 290), in line with the ranges after the switch. It
      // has its own case because reflection mode sends it to the mirror tool instead.
      if (gReflectionMode) {
        DoMirrorTool(window, h, v);
        return;
      }
      if (DoTransformTool(window, 4, h, v)) Modified(window);
      return;
    case 300:
      GroupSelection(window, h, v);
      Modified(window);
      return;
    case 301:
      UngroupSelection(window, h, v);
      Modified(window);
      return;
    case 302: case 303:
      ExtractFromGroups(window, static_cast<std::int16_t>(tool == 302 ? 4 : 5), h, v);
      Modified(window);
      return;
    case 304:
      JoinTool(window, h, v);
      return;
    case 305:
      DoSeparateTool(window, h, v);
      return;
    case 311:
      DefineArbitraryPlaneTool(window, h, v);
      UpdatePlaneMenus(window);
      return;
    case 312: case 313: case 324: {
      // Room for the 16 numbers the call may fill in; they are not used here. What counts is the
      // answer: on zero neither the redraw nor the change mark follows. The plane menus are
      // brought up to date for 313 alone.
      double result[16] = {};
      const std::int16_t mode = tool == 312 ? 1 : tool == 313 ? 2 : 3;
      if (MovePlaneOrRotateView(window, h, v, result, mode, 1)) {
        PlaneRedraw(window);
        if (tool == 313) UpdatePlaneMenus(window);
      }
      return;
    }
    case 314: case 315: case 316: case 317: case 320: case 322:
      RunAttributeTool(window, h, v, tool);
      return;
    case 323:
      // This tool is refused with an alert while the window hides ghosted objects; the other
      // attribute tools run regardless.
      if (gWindowRecords[window].hideGhosted)
        ShowError(kShellErrors, kGhostedHidden);
      else
        RunAttributeTool(window, h, v, 323);
      return;
    case 318:
      ReferencePlaneTool(window, h, v);
      return;
    case 319:
      DoTextureMapTool(window, h, v, 0);
      return;
    case 321:
      RunGetAttributesTool(window, h, v);
      return;
    case 325:
      if (DoChangeLayerTool(window, h, v)) Modified(window);
      return;
    case 326:
      DefinePerpendicularPlaneTool(window, h, v);
      UpdatePlaneMenus(window);
      return;
    case 327:
      ResetReferencePlane(window);
      return;
    case 328:
      DoDecalTool(window, h, v, 0);
      return;
    case 330:
      TopologicalDeleteTool(window, h, v);
      Modified(window);
      return;
    case 332:
      DoAttachTool(window, h, v, static_cast<std::int16_t>(gAttachEntireObject + 1));
      return;
    case 333:
      DoExtendTool(window, h, v);
      return;
    case 336:
      DoPlaceTool(window, h, v);
      return;
    case 340:
      DoMeshTool(window, h, v);
      return;
    case 341:
      DoDefineProfileTool(window, h, v);
      return;
    case 342:
      if (gDeformMode == 0)
        DoMoveMeshTool(window, h, v);
      else if (gDeformMode == 1)
        DoPointDisturbanceTool(window, h, v);
      else if (gDeformMode == 2)
        DoDeformationTool(window, h, v);
      return;
    case 343:
      DoSmoothCurveTool(window, h, v);
      return;
    case 344:
      DoTerrainModelTool(window, h, v);
      return;
    case 345:
      switch (gQueryMode) {
        case 0: RunQueryTool(window, h, v); break;
        case 1: MeasureLengthTool(window, h, v); break;
        case 2: MeasurePointToPointTool(window, h, v); break;
        // Modes 3 and 4 share one handler, which is told them apart as 0 and 1.
        case 3: case 4: MeasureDistanceTool(window, h, v, static_cast<std::int16_t>(gQueryMode - 3)); break;
        case 5: MeasurePointToPlaneTool(window, h, v); break;
        case 6: MeasureParallelSurfacesTool(window, h, v); break;
        default: break;
      }
      return;
    case 346:
      DoTriangulateTool(window, h, v);
      return;
    case 347:
      DoRoundingTool(window, h, v);
      return;
    case 348:
      DoCreateControlMeshTool(window, h, v, 0);
      return;
    case 349:
      DoTrimSplitStitchTool(window, h, v);
      return;
    case 350:
      DoObjectDirectionsTool(window, h, v);
      return;
    case 351:
      DoEditControlMeshTool(window, h, v);
      return;
    case 360:
      DoPlaceTextTool(window, h, v);
      return;
    case 361:
      DoEditTextTool(window, h, v, -1);
      return;
    case 362:
      DoEditTextControlsTool(window, h, v);
      return;
    case 363:
      DoParallelObjectsTool(window, h, v);
      return;
    case 364:
      DoLineEditTool(window, h, v);
      return;
    case 365:
      DoCreateSymbolDefinitionTool(window, h, v, 0, 0, 0, 1);
      return;
    case 366:
      DoPlaceSymbolInstanceTool(window, h, v);
      return;
    // These numbers are accepted without doing anything. Without the case they would fall through
    // to the ranges below and raise the alert for no active tool.
    case 367: case 368: case 369: case 370: case 371:
      return;
    case 372:
      if (gEditInstancesSimultaneously)
        DoEditSymbolInstancesTogetherTool(window, h, v);
      else
        DoEditSymbolInstanceTool(window, h, v);
      return;
    case 373:
      DoExplodeSymbolInstanceTool(window, h, v);
      return;
    case 374:
      DoPrimitiveSolidTool(window, h, v);
      return;
    default:
      break;
  }
  // Ranges that share a handler. The gaps matter: 239 or 245, for instance, matches neither test
  // and ends in the alert.
  if ((tool >= 230 && tool <= 238) || (tool >= 240 && tool <= 244) || (tool >= 250 && tool <= 254)) {
    GenerateFromShape(window, h, v, tool);
  } else if ((tool >= 290 && tool <= 293) || (tool >= 295 && tool <= 298)) {
    // The transform number is the distance from 290, so 290 gives 0, 293 gives 3, 295 gives 5 and
    // 298 gives 8. The missing 4 is tool 294, dealt with in the switch. The project is marked as
    // changed only when the transform reports success.
    if (DoTransformTool(window, static_cast<std::int16_t>(tool - 290), h, v)) Modified(window);
  } else {
    ShowError(kShellErrors, kNoActiveTool);
  }
}

void ReleaseToolIcon(std::int16_t id) { SelectToolsPaletteTool(gCurrentWindowKind, id); }

}  // namespace

namespace {

// The tool the dispatcher runs, and where its window's journal stood when it began.
struct ToolRun {
  bool running = false;
  std::int16_t window = -1;
  std::int32_t journal = -1;
};
// DispatchToolClick sets this for the length of a run and puts the earlier value back, so a run
// started inside another leaves the outer one's entry intact.
ToolRun gToolRunning;

}  // namespace

namespace {

// The planes and strip choices a tool's input may change, between a window and a step's
// mark, either way: the two records name them alike.
template <class From, class To>
void CopyInputPlanes(const From& from, To& to) {
  // The copies below take their length from the destination, so a field that changed size in one
  // record alone would be overrun or cut short. The check covers sizes, not element types: a
  // change of type in one record must be made in the other too.
  static_assert(sizeof from.planes == sizeof to.planes && sizeof from.planeDisplay == sizeof to.planeDisplay &&
                sizeof from.stripChoices == sizeof to.stripChoices && sizeof from.stripStates == sizeof to.stripStates);
  std::memcpy(to.planes, from.planes, sizeof to.planes);
  to.activePlane = from.activePlane;
  to.inputPlane = from.inputPlane;
  to.arbitraryPlaneFlag = from.arbitraryPlaneFlag;
  std::memcpy(to.planeDisplay, from.planeDisplay, sizeof to.planeDisplay);
  std::memcpy(to.stripChoices, from.stripChoices, sizeof to.stripChoices);
  std::memcpy(to.stripStates, from.stripStates, sizeof to.stripStates);
}

}  // namespace

// Must be called before the step changes anything. For an invalid slot just the alert count and
// the progress nesting are filled in; the view flag is not set, and EndAbandonedInput then leaves
// the planes alone.
StepMark MarkStep(std::int16_t window) {
  StepMark mark;
  mark.memoryAlerts = gMemoryAlertsShown;
  mark.progressNesting = ProgressNesting();
  if (!ValidSlot(window)) return mark;
  const WindowRecord& w = gWindowRecords[window];
  mark.journal = MarkJournal(window);
  // -1 stands for no objects, so the clean-up loop in AbandonStepForMemory would treat slot 0 and
  // up as new.
  mark.lastObject = w.project.lastObject ? *w.project.lastObject : -1;
  mark.view = true;
  CopyInputPlanes(w, mark);
  // last is an index, so the test admits at most kKeptPicks entries. An empty list (last at -1)
  // counts as kept with nothing copied, and restoring it clears the selection. A longer list is
  // not kept, and RestoreMarkedPicks then leaves the selection as it finds it.
  if (const PickList* list = w.pickList; list && list->last < StepMark::kKeptPicks) {
    mark.picksKept = true;
    mark.pickLast = list->last;
    if (list->last >= 0) std::memcpy(mark.picks, list->entries, sizeof(PickEntry) * static_cast<std::size_t>(list->last + 1));
  }
  return mark;
}

namespace {

// What a tool changed for its input and puts back at its end, put back when the step
// was left part-way; the tool no longer waits for input.
// The selection as it was at the mark, its highlight with it.
void RestoreMarkedPicks(std::int16_t window, const StepMark& mark) {
  PickList* list = ValidSlot(window) ? gWindowRecords[window].pickList : nullptr;
  if (!list || !mark.picksKept) return;
  // pickLast is an index, so -1 gives a count of 0 and 2 gives 3 entries.
  const auto count = static_cast<std::size_t>(mark.pickLast + 1);
  if (list->last == mark.pickLast && (count == 0 || std::memcmp(list->entries, mark.picks, sizeof(PickEntry) * count) == 0)) {
    // The list is as it was, but steps undone may bring back group nodes marked as picked
    // when they were journalled: the marks follow the list.
    MarkPickedGroupNodes(window);
    return;
  }
  ClearPickList(window, list, 1);
  // The list has been emptied by now. If it is too small and cannot grow, it stays empty rather
  // than holding part of the old selection.
  if (count > 0 && (list->capacity >= static_cast<std::int32_t>(count) || GrowPickList(list, static_cast<std::int16_t>(count)) == 0)) {
    std::memcpy(list->entries, mark.picks, sizeof(PickEntry) * count);
    list->last = mark.pickLast;
  }
  MarkPickedGroupNodes(window);
  if (auto f = gModelViewNotices->drawPickList; f && list->last >= 0) f(window, list, kHighlightColor, 0);
}

void EndAbandonedInput(std::int16_t window, const StepMark& mark) {
  // The global input state is reset even when the slot is invalid, since it does not belong to one
  // window.
  gToolInputActive = 0;
  gToolInputInterrupt = 0;
  gCoordinatesTyped = 0;
  gTempPlaneActive = 0;
  gHeightDraggedObject = -1;
  gHeightDragWindow = -1;
  if (!ValidSlot(window) || !mark.view) return;
  WindowRecord& w = gWindowRecords[window];
  // Compared first so that a step which left the planes and strip choices alone costs no new
  // matrices and no redraw of the project's windows. A field added to CopyInputPlanes belongs in
  // this test too, or a change to it alone would not be put back.
  const bool moved = std::memcmp(mark.planes, w.planes, sizeof mark.planes) != 0 || mark.activePlane != w.activePlane ||
                     mark.inputPlane != w.inputPlane || mark.arbitraryPlaneFlag != w.arbitraryPlaneFlag ||
                     std::memcmp(mark.planeDisplay, w.planeDisplay, sizeof mark.planeDisplay) != 0 ||
                     std::memcmp(mark.stripChoices, w.stripChoices, sizeof mark.stripChoices) != 0 ||
                     std::memcmp(mark.stripStates, w.stripStates, sizeof mark.stripStates) != 0;
  if (!moved) return;
  CopyInputPlanes(mark, w);
  BuildViewMatrices(&w);
  InvalidateProjectWindows(window, 1, 0, -1);
}

}  // namespace

// Takes a half-done step back in a fixed order: progress windows, input state, journal steps,
// objects without a step, selection, and last the alert. The selection has to follow the objects,
// because its entries refer to them by slot.
void AbandonStepForMemory(std::int16_t window, const StepMark& mark, std::int32_t id) {
  // A job the refusal unwound never reached its close: left open, every later job would
  // nest in it and none would show its own window.
  while (ProgressNesting() > mark.progressNesting) CloseProgressWindow(0);
  // Undoing reads the journal back; should that too find no memory, the alert still comes.
  try {
    if (ValidSlot(window)) {
      WindowRecord& r = gWindowRecords[window];
      // Steps lie at rising positions: those after the mark are the step's own. A failed
      // Edit > Undo may already stand before the mark, and then nothing more goes.
      EndAbandonedInput(window, mark);
      if (mark.journal.window == window) {
        const int undone = ReturnToJournalMark(mark.journal, true, 1);
        // Redo steps the undoing wrote are not the user's to redo.
        if (undone > 0 && (gRedoWritePosition != mark.journal.redoWrite || gRedoLastStep != mark.journal.redoLast))
          ClearRedoJournal();
        // After a full return to the mark the newest step is the one noted there and the menu text
        // still fits. It is refreshed only when the return stopped somewhere else.
        if (r.journalNewest && *r.journalNewest != mark.journal.newest) RefreshUndoMenuText(window);
      }
      // Objects the step made without a step of their own (a template, a copy half made).
      ProjectModel& p = r.project;
      // Runs from the top down to just above the mark: with 7 marked and 9 now last, slots 9 and 8
      // go. A project without the counter starts at -1, so the body is not entered and may use the
      // pointer freely.
      for (std::int32_t i = p.lastObject ? *p.lastObject : -1; i > mark.lastObject; --i) {
        // The group node is reached through the object, so it must be removed while the object
        // still holds its index.
        if (ObjectSlotInUse(&p.objects[i]) && p.objects[i].groupNode >= 0)
          RemoveGroupNode(p.groupNodes, p.objects[i].groupNode);
        DeleteObject(window, i, 0);
        // Lowered only while this slot is still the last one, so the counter does not drop twice
        // should the deletion have lowered it already.
        if (i == *p.lastObject) --*p.lastObject;
      }
      RestoreMarkedPicks(window, mark);
    }
  } catch (const std::bad_alloc&) {
  }
  // A routine of the step that found no memory may have told it already: once is enough.
  if (gMemoryAlertsShown == mark.memoryAlerts) ReportMemoryError(id, 0);
}

// True while the running tool waits for input in this window and the newest journal step is no
// longer the one noted when the run began. With step 12 newest at the start, a step 13 recorded by
// the tool makes it true, and undoing back to 12 makes it false again.
bool ToolWaitsOnItsOwnStep(std::int16_t window) {
  if (!gToolInputActive || !gToolRunning.running || gToolRunning.window != window || !ValidSlot(window)) return false;
  const WindowRecord& w = gWindowRecords[window];
  return w.journalNewest && *w.journalNewest != gToolRunning.journal;
}

// Everything up to the run is a snapshot or a refusal; everything after it compares against that
// snapshot. The readings must therefore stay ahead of the call that runs the tool.
void DispatchToolClick(Point where) {
  const std::int16_t window = gCurrentWindow;
  if (!ValidSlot(window) || gReplayRunning) return;
  if (!PickListSuitsTool(&gWindowRecords[window])) return;
  if (gActiveToolId >= 360 && gActiveToolId <= 362) gTextToolRunning = 1;
  SetUndoNameForTool(window, gActiveToolId);
  // A window without a journal end counts as 0 here, and the test after the run skips it.
  const std::int32_t* end = gWindowRecords[window].journalEnd;
  const std::int32_t endBefore = end ? *end : 0;
  const ToolRun outer = gToolRunning;
  // Only the newest step is taken from this mark; ToolWaitsOnItsOwnStep compares against it.
  gToolRunning = ToolRun{true, window, MarkStep(window).journal.newest};
  const std::int32_t redoBefore = gRedoLastStep, redoWriteBefore = gRedoWritePosition;
  const std::uint32_t recordedBefore = gWindowStepsRecorded;
  RunStepWithinMemory(window, gActiveToolId, [&] { RunTool(window, where); });
  gToolRunning = outer;
  // Handlers may grow the window records: the record is read again.
  WindowRecord& w = gWindowRecords[window];
  // What the user undid while the tool waited stays to be redone when the tool ends
  // without a step of its own: emptying it would lose that work for good.
  const bool undoneMeanwhile = gRedoLastStep != redoBefore || gRedoWritePosition != redoWriteBefore;
  // Redo is emptied when a step was recorded, or when the redo journal did not move during the
  // run. If the step counter stays at 40 but gRedoLastStep changed, the user undid something
  // meanwhile and redo is kept; had the counter reached 41, it would go.
  const bool redoGoes = gWindowStepsRecorded != recordedBefore || !undoneMeanwhile;
  if (w.journalEnd && *w.journalEnd != endBefore && w.undoNames) {
    SetUndoMenuText(window, w.undoNames[kUndoName]);
    if (redoGoes) w.undoNames[kRedoName] = 0;
  }
  if (redoGoes) ClearRedoJournal();
  gTextToolRunning = 0;
  // SelectTool sets the same counts when the tool is chosen. Setting them again after the run
  // picks up a segment setting changed since, and undoes any change the run made to the count. The
  // active tool is read anew, so this suits the tool chosen now.
  if (gActiveToolId == 237)
    gShapePointCount = gPolygonSegments;
  else if ((gActiveToolId >= 240 && gActiveToolId <= 244) || gActiveToolId == 252 || gActiveToolId == 253)
    gShapePointCount = gCircleSegments;
  UpdateEditMenuForObjects();
  ShowActiveToolTitle();
  SpinBusyCursor(2);
}

// These five can take over from one another in the middle of a shape; SelectTool asks this about
// the tool being left.
std::int16_t IsOpenShapeTool(std::int16_t id) { return id >= 250 && id <= 254 ? 1 : 0; }

// Lets code that calls through gToolServices reach these functions without including the shell
// headers. It has to run before the first such call.
void InstallToolServices() {
  gToolServices.Install({.selectTool = SelectTool,
                         .chooseToolPrompt = ChooseToolPrompt,
                         .activeToolTitle = ActiveToolTitle,
                         .getTransformMacroName = GetTransformMacroName,
                         .appendToPromptsText = AppendToPromptsText,
                         .doEvent = DoEvent});
}

void InstallQueryRebuilds() {
  gQueryRebuilds.Install({.buildControlledCurve = BuildControlledCurve,
                          .rebuildCMesh = RebuildCMesh,
                          .editTextObject = EditTextObject,
                          .controlledRoundObject = ControlledRoundObject});
}

void SelectTool(std::int16_t id) {
  // 1 is the general interruption. Two branches below replace it: 4 when another open-shape tool
  // takes over the shape, and 2 when the pick level changes during picking.
  if (gToolInputActive) gToolInputInterrupt = 1;
  // Kept because most branches overwrite the kind, and the prompt logic at the end compares old
  // with new.
  const std::int16_t oldKind = gToolInputKind;
  bool stateOnly = false;  // no activation
  bool continueShape = false;
  if (id >= 200 && id <= 209) {
    gShapeObjectType = id;
    stateOnly = true;
  } else if (id == -1) {
    stateOnly = true;
  } else if (id == 230) {
    gToolInputKind = 1;
    gShapePointCount = 4;
  } else if (id >= 231 && id <= 237) {
    // Sides for 231 to 236: 231 gives 3 and 236 gives 10. Tool 237 takes its count from the
    // setting and is tested first, as its index 6 would lie past the end of the table.
    static constexpr std::int16_t kSides[6] = {3, 4, 5, 6, 8, 10};
    gToolInputKind = 3;
    gArcDirection = 1;
    gShapePointCount = id == 237 ? gPolygonSegments : kSides[id - 231];
  } else if (id == 238) {
    gToolInputKind = 2;
    gShapePointCount = 4;
  } else if (id >= 240 && id <= 244) {
    gArcDirection = 1;
    gShapePointCount = gCircleSegments;
    // 240 to 244 become input kinds 8 to 12, just below the 13 that PickTool uses.
    gToolInputKind = static_cast<std::int16_t>(id - 232);
  } else if (id >= 250 && id <= 254) {
    // Another open-shape tool goes on with the shape being drawn.
    if (IsOpenShapeTool(gActiveToolId) && gToolInputActive) {
      // This must be decided before gActiveToolId is overwritten below, since it asks about the
      // tool being left.
      gToolInputInterrupt = 4;
      continueShape = true;
    }
    switch (id) {
      case 250: gToolInputKind = 4; gShapePointCount = 1; break;
      case 251: gToolInputKind = 6; gShapePointCount = 1; break;
      // 252 and 253 share kind 7 and differ in direction alone, so a switch between them in
      // mid-shape just refreshes the prompt.
      case 252: gToolInputKind = 7; gArcDirection = 1; gShapePointCount = gCircleSegments; break;
      case 253: gToolInputKind = 7; gArcDirection = -1; gShapePointCount = gCircleSegments; break;
      default: gToolInputKind = 5; gShapePointCount = 1; break;
    }
  } else if ((id >= 260 && id <= 266) || (id >= 272 && id <= 276)) {
    // The level is the distance from 260: 260 gives 0, 266 gives 6, 272 gives 12 and 276 gives 16.
    // The early return leaves the active tool, its icon and its undo name as they were, so the
    // level can be changed while a tool is in use.
    gCurrentPickLevel = static_cast<std::int16_t>(id - 260);
    if (gToolInputActive && oldKind == 13) gToolInputInterrupt = 2;
    ShowToolPrompt(-2, -2);
    return;
  } else if (id >= 280 && id <= 284) {
    stateOnly = true;
    // Remembers the last of the modes 0 to 3, so that a failed choice of 284 has a mode to fall
    // back on.
    if (id - 280 < 4) gLastCopyMode = id - 280;
    if (!ValidSlot(gCurrentWindow)) {
      ShowError(kShellErrors, kNothingToRecord);
    } else if (id <= 283) {
      gPreviousCopyMode = gTransformCopyMode;
      gTransformCopyMode = static_cast<std::int16_t>(id - 280);
    } else {
      const PickList* list = gWindowRecords[gCurrentWindow].pickList;
      const bool picked = list && list->last >= 0;
      // Mode 4 needs a selection and a name that was accepted. Naming is not attempted with
      // nothing picked.
      if (picked && NameNewMacro(gCurrentWindow, 1)) {
        gTransformCopyMode = 4;
      } else {
        // The alert is for an empty selection; when the naming was given up there is none. If mode
        // 4 was already on, the last plain mode returns: with gLastCopyMode at 2, the palette is
        // called for 284 and then for 282.
        if (!picked) ShowError(kShellErrors, kNothingToRecord);
        if (gTransformCopyMode == 4) gTransformCopyMode = static_cast<std::int16_t>(gLastCopyMode);
        ReleaseToolIcon(284);
        ReleaseToolIcon(static_cast<std::int16_t>(280 + gTransformCopyMode));
      }
    }
  } else if (id >= 296 && id <= 298 && gMacroIconTable[id - 296] < 0) {
    // A negative table entry means no macro is assigned to this icon (296 to 298 are entries 0 to
    // 2). The choice is turned down and the earlier tool stays active.
    ReleaseToolIcon(id);
    if (ToolsShareGroup(gCurrentWindowKind, gActiveToolId, id)) ReleaseToolIcon(gActiveToolId);
    ShowError(kShellErrors, kNoMacroAssigned);
    stateOnly = true;
  } else {
    // Tools without shape input.
    gToolInputKind = -1;
  }
  if (!stateOnly) {
    // The old icon must be dealt with before gActiveToolId is overwritten. Tools that share a
    // group are left out of this.
    if (gActiveToolId >= 0 && !ToolsShareGroup(gCurrentWindowKind, gActiveToolId, id)) ReleaseToolIcon(gActiveToolId);
    gActiveToolId = id;
  }
  // Also reached when just a mode changed, and then names the tool that is still active.
  if (ValidSlot(gCurrentWindow)) SetUndoNameForTool(gCurrentWindow, gActiveToolId);
  if (continueShape) {
    if (gToolInputKind == oldKind) {
      ShowToolPrompt(-2, -2);
    } else {
      // The point number is lowered just for the prompt and raised again: from 5, the prompt is
      // shown at 4, or at 3 when an arc or smooth curve was already begun, and the number ends at
      // 5 either way. Keep the steps down and up in balance.
      --gPromptPointNumber;
      const bool started = (oldKind == 7 && gArcInputStarted) || (oldKind == 5 && gSmoothCurvePoints > 0);
      if (started) {
        --gPromptPointNumber;
        ShowToolPrompt(1, -5);
        ++gPromptPointNumber;
      } else {
        ShowToolPrompt(1, -4);
      }
      ++gPromptPointNumber;
    }
  } else {
    ShowActiveToolTitle();
  }
}

// Works on the selection, or on the object under the click when nothing is selected. Answers 1
// once the undo step is recorded, which makes RunTool mark the project as changed, and 0 when
// there was nothing to work on.
std::int16_t DoChangeLayerTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  if (!ValidSlot(window)) return 0;
  PickList* list = gWindowRecords[window].pickList;
  if (!list) return 0;
  bool pickedByClick = false;
  if (list->last < 0) {
    Point local{h, v};
    GlobalToLocal(&local);
    if (!PickEntityAtPoint(window, kPickObject, &local, 0)) return 0;
    pickedByClick = true;
  }
  // Fetched again, since the pick may have changed the window's record or list.
  list = gWindowRecords[window].pickList;
  if (list->last < 0) return 0;
  bool anyObject = false;
  // Checked ahead of RecordUndoStep, so a selection without objects leaves no empty step in the
  // journal.
  for (std::int16_t i = 0; i <= list->last; ++i)
    if (IsObjectPick(list->entries[i].kind)) anyObject = true;
  if (!anyObject) {
    // A pick made by this click is only a means to the change and is taken away again; a selection
    // the user already had is left alone.
    if (pickedByClick) ClearPickList(window, list, 1);
    return 0;
  }
  // Must come before the layers are written, so that the step holds the old ones. The record and
  // the list are read after it, because recording may move them.
  RecordUndoStep(window, kStepPickedChanged, 0);
  WindowRecord& w = gWindowRecords[window];
  list = w.pickList;
  const std::int16_t active = w.layers ? w.layers->activeLayer : 0;
  // One more than the last slot, or 0 without a counter, in which case the range test below skips
  // every entry.
  const std::int32_t count = w.project.lastObject ? *w.project.lastObject + 1 : 0;
  for (std::int16_t i = 0; i <= list->last; ++i) {
    const PickEntry& e = list->entries[i];
    if (!IsObjectPick(e.kind) || e.object < 0 || e.object >= count) continue;
    gWindowRecords[window].project.objects[e.object].layer = active;
    RedrawObjectInViews(window, e.object, 2);
  }
  list = gWindowRecords[window].pickList;
  // The user's own selection stays and is highlighted again over the redrawn objects.
  if (!pickedByClick)
    DrawPickList(window, list, kHighlight, 0);
  else
    ClearPickList(window, list, 1);
  return 1;
}
