/*
 * Places a new text object in a project window, re-runs the editor on an existing one, and turns
 * the measured characters into geometry. Both paths share one sequence: build the text record and
 * its character arrays, prepare the layout, lay the characters out by placement kind, then finish
 * them by object type. The layout settings travel through the global gTextLayout, which is
 * released together with the path positions once the work is done. Failures are taken back in two
 * ways: a new object is deleted, an edited one is restored from the journal step written before
 * the edit.
 */
#include "tools/text/texttools.h"

#include <cmath>
#include <new>

#include "base/errors.h"
#include "input/lineinput.h"
#include "input/operandpicks.h"
#include "input/toolinput.h"
#include "model/picklist.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/groups.h"
#include "model/layers.h"
#include "model/lines2d.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "model/readout.h"
#include "model/toolinput.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "text/textbuilder.h"
#include "text/textlayout.h"
#include "text/textoptions.h"
#include "toolbox/memory.h"
#include "tools/generate/derivativetool.h"
#include "tools/text/pathcontrols.h"
#include "tools/text/pathtext.h"
#include "tools/text/solidtext.h"
#include "tools/text/textcontrolstool.h"
#include "ui/prompts.h"
#include "ui/toolprompts.h"
#include "views/planes.h"

namespace {

constexpr std::int16_t kTextMessages = 147;

ProjectModel& ProjectOf(std::int16_t window) { return gWindowRecords[window].project; }

// Takes back an object that a failed placement created. The group node goes first, while the
// record still holds its index. When the object was the last of the table, the table also shrinks
// by one, so that no empty record stays at its end.
void RemoveNewObject(std::int16_t window, std::int32_t object) {
  ProjectModel& p = ProjectOf(window);
  if (object < 0 || object > *p.lastObject) return;
  ObjectRecord* o = &p.objects[object];
  if (o->groupNode >= 0) RemoveGroupNode(p.groupNodes, o->groupNode);
  DeleteObject(window, object, 1);
  if (object == *p.lastObject) --*p.lastObject;
}

bool ObjectNotEmpty(const ObjectRecord& o) { return o.lastFace >= 0 || o.text || o.symbol; }

// Undo steps for the objects from first on; answers how many were recorded.
std::int32_t RecordCreatedSteps(std::int16_t window, std::int32_t first) {
  ProjectModel& p = ProjectOf(window);
  std::int32_t steps = 0;
  for (std::int32_t i = first; i <= *p.lastObject; ++i) {
    // Empty records are passed over without being counted, so the answer equals the number of
    // steps written; the callers hand it to a compound step, which has to cover exactly those.
    if (!ObjectNotEmpty(p.objects[i])) continue;
    RecordUndoStep(window, kStepCreated, i);
    ++steps;
  }
  return steps;
}

// The plane-local (x, y) of a world point on the active plane.
void PlaneCoordinates(std::int16_t window, const ModelPoint* p, double* u, double* v) {
  // Planes 0 to 2 drop one world coordinate in cyclic order: the point (1, 2, 3) gives (1, 2) on
  // plane 0, (2, 3) on plane 1 and (3, 1) on plane 2. Another index uses reference plane 3,
  // converting a copy so that the caller's point stays in world space.
  switch (ActivePlaneIndex(window)) {
    case 0:
      *u = p->x, *v = p->y;
      break;
    case 1:
      *u = p->y, *v = p->z;
      break;
    case 2:
      *u = p->z, *v = p->x;
      break;
    default: {
      ModelPoint q = *p;
      WorldToPlane(WindowReferencePlane(window, 3), &q, false);
      *u = q.x, *v = q.y;
      break;
    }
  }
}

// Keeps what a later edit needs to place the text again: the anchor points in 0 and 1, and the
// plane in 4 to 6 as the world positions of local (100, 0), the origin and (0, 100).
// EditTextObject hands 4, 5 and 6 to DefineArbitraryPlane in this order, so both places must
// change together. A null second leaves point 1 as it was.
void StorePlacementBlock(std::int16_t window, TextObjectRecord* r, const ModelPoint* first,
                         const ModelPoint* second) {
  if (!r->placement) return;
  r->placement->points[0] = *first;
  if (second) r->placement->points[1] = *second;
  const ReferencePlane* plane = WindowReferencePlane(window, ActivePlaneIndex(window));
  ModelPoint x{100, 0, 0}, o{0, 0, 0}, y{0, 100, 0};
  PlaneToWorld(plane, &x);
  PlaneToWorld(plane, &o);
  PlaneToWorld(plane, &y);
  r->placement->points[4] = x;
  r->placement->points[5] = o;
  r->placement->points[6] = y;
}

PickList* PicksOf(std::int16_t window) { return gWindowRecords[window].pickList; }

}  // namespace

// A last index of 0 means exactly one face and one outline. closed is written just before the
// answer true, so callers must not read it after false. A first segment with a previous one means
// the chain runs round and the path is closed.
bool IsTextPath(const ObjectRecord* o, bool* closed) {
  if (!o || o->lastFace != 0 || o->lastOutline != 0) return false;
  if (o->text && (o->text->kind & 0x3F) <= 1) return false;
  for (std::int32_t s = 0; s <= o->lastSegment; ++s)
    if (o->segments[s].mate >= 0) return false;
  const std::int32_t first = o->outlines[0].firstSegment;
  if (first < 0) return false;
  *closed = o->segments[first].previous >= 0;
  return true;
}

// The answer depends on the active plane, so an edit makes the text's own plane active before it
// calls this.
double BetweenPointsAngle(std::int16_t window, const ModelPoint* first, const ModelPoint* second) {
  double x1, y1, x2, y2;
  PlaneCoordinates(window, first, &x1, &y1);
  PlaneCoordinates(window, second, &x2, &y2);
  return -LineAngle2D(x1, y1, x2, y2);
}

// Runs the layout routine for the record's kind, then the finisher for gTextLayout.objectType.
// Both callers run PrepareTextLayout first for kinds 2 and up. An object without a text record
// gets kind -1 and ends in the default case.
std::int32_t PlaceTextGeometry(std::int16_t window, std::int32_t object, double* advances, double* bearings,
                               const std::uint8_t* blank, double firstLineWidth, const ModelPoint* firstPoint,
                               const ModelPoint* secondPoint, std::int16_t editing) {
  ObjectRecord* o = &ProjectOf(window).objects[object];
  TextObjectRecord* r = o->text;
  const std::int32_t kind = r ? (r->kind & 0x3F) : -1;
  // Kinds 0 and 1 need no layout: the record is marked and the object drawn. A new one also takes
  // the active layer and the current colour, while an edited one keeps its own and is just
  // redrawn.
  if (kind == 0 || kind == 1) {
    r->depth = -1.0;
    r->displayFlags |= 2;
    if (editing) {
      if (auto f = gModelViewNotices->redrawObject) f(window, object, 2);
    } else {
      SetToActiveLayer(window, object);
      const WindowColorTable* colors = gWindowRecords[window].colorTable;
      SetObjectAttributeShort(o, colors ? colors->currentColor : 1, kTagColor);
      if (auto f = gModelViewNotices->drawNewObject) f(window, object);
    }
    return object;
  }
  gTextLayout.blank = blank;
  gTextLayout.characterCount = r ? r->characterCount : 0;
  std::int16_t placed = 0;
  switch (kind) {
    case 2:
    case 3:
      placed = LayoutTextOnPlane(window, object, advances, bearings, blank, firstPoint, secondPoint, kind);
      break;
    case 4:
      placed = PlaceTextOnPath(window, object, advances, blank, firstLineWidth, gTextLayout.scaleMode,
                               gTextLayout.height);
      break;
    case 5:
      placed = gTextLayout.adjusted
                   ? PlaceTextBetweenParallelLinesAdjusted(window, object, advances, blank, firstLineWidth,
                                                           gTextLayout.height)
                   : PlaceTextBetweenParallelLines(window, object, advances, blank, firstLineWidth,
                                                   gTextLayout.height);
      break;
    case 6:
      placed = gTextLayout.adjusted
                   ? PlaceTextBetweenLinesAdjusted(window, object, advances, blank, firstLineWidth,
                                                   gTextLayout.height)
                   : PlaceTextBetweenLines(window, object, advances, blank, firstLineWidth, gTextLayout.height);
      break;
    default:
      return -1;
  }
  if (!placed) return -1;
  const std::uint8_t type = gTextLayout.objectType;
  // One object per character needs both settings; gTextPerCharacter alone changes nothing here.
  const bool split = gTextPlainObject && gTextPerCharacter;
  if (type <= 1) return split ? SplitTextPerCharacter(window, object, type) : FinishTextObject(window, object, type, editing);
  if (type == 2) return split ? BuildSolidTextPerCharacter(window, object, static_cast<std::int16_t>(kind))
                              : BuildSolidText(window, object, static_cast<std::int16_t>(kind), editing);
  return -1;
}

// Collects the operands of the placement kind: one point for 0 and 2, two points for 1 and 3,
// picked paths for the rest. The text is built after the operands are accepted, so a bad pick or a
// cancelled line leaves no object to remove.
std::int32_t PlaceTextTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  const std::int16_t kind = gTextPlacement;
  ModelPoint first{0, 0, 0}, second{0, 0, 0};
  PickList* picks = PicksOf(window);
  if (kind == 0 || kind == 2) {
    double typed[3];
    // Typed coordinates take precedence over the click.
    if (TakeTypedCoordinates(typed))
      first = {typed[0], typed[1], typed[2]};
    else
      TrackCursorPointOnPlane(window, h, v, 1, &first);
    ShowCursorCoordinates(&first, nullptr, 1);
  } else if (kind == 1 || kind == 3) {
    // One segment of line input gives the two points.
    PointPairList line{-1, 0, nullptr, nullptr};
    std::int32_t startDouble = 0, closed = 0;
    const std::int16_t done = TrackShapeInput(window, h, v, &line, &startDouble, &closed, 1, 0);
    ModelPoint points[2];
    // The two ends are copied out here because the arrays are freed before the result is tested.
    const bool two = done == 1 && line.last >= 1;
    if (two) {
      points[0] = line.points[0];
      points[1] = line.points[line.last];
    }
    FreePointPairArrays(&line);
    if (!two) return -1;
    // Points closer than 0.00001 on all three axes count as one, and a line without length has no
    // direction for the text to follow. A difference on a single axis is enough to pass.
    if (std::fabs(points[0].x - points[1].x) < 0.00001 && std::fabs(points[0].y - points[1].y) < 0.00001 &&
        std::fabs(points[0].z - points[1].z) < 0.00001) {
      ShowError(kTextMessages, 12);
      return -1;
    }
    first = points[0];
    second = points[1];
  } else {
    const std::int16_t wanted = kind == 6 ? 2 : 1;
    // The click picks the path under it; Between Lines then asks for the second path.
    if (picks->last < 0) {
      PickEntitiesFromClick(window, h, v, 0, 1, 4);
      if (kind == 6 && picks->last == 0) {
        ShowToolPrompt(-1, -2);
        PickMoreEntities(window, 1, 1, 4);
      }
    } else if (kind == 6 && picks->last == 0) {
      // One path was picked before the tool ran, so the click supplies the second.
      PickEntitiesFromClick(window, h, v, 0, 1, 4);
    }
    if (picks->last < 0) {
      ShowError(kTextMessages, 1);
      return -1;
    }
    // The path picked so far stays picked for the second pick.
    if (picks->last + 1 < wanted) {
      ShowError(kTextMessages, 2);
      return -1;
    }
    // QuickSortRange passes no list to its callback, so the list goes through this global for the
    // length of the sort. The sorted order decides which path is entry 0, the one the second is
    // compared with.
    gPartitionPickList = picks;
    QuickSortRange(0, picks->last, PartitionPickListByOrder);
    gPartitionPickList = nullptr;
    // Every pick must be a path: each of them gets the operand status once the text is placed.
    bool ok = true, firstClosed = false;
    for (std::int16_t i = 0; ok && i <= picks->last; ++i) {
      const std::int32_t index = picks->entries[i].object;
      bool closed = false;
      ok = index >= 0 && index <= *ProjectOf(window).lastObject &&
           IsTextPath(&ProjectOf(window).objects[index], &closed);
      if (ok && i == 0) firstClosed = closed;
      // Between Lines takes two closed paths or two open ones, not one of each.
      if (ok && kind == 6 && i > 0 && closed != firstClosed) ok = false;
    }
    if (!ok) {
      ShowError(kTextMessages, 3);
      ClearPickList(window, picks, 1);
      return -1;
    }
  }

  // Taken before the build so that the undo steps cover what the placement adds. With 41 as the
  // last object, this is 42; a text split into objects 42 to 45 is recorded as four steps and a
  // compound step of 4, which makes them one Undo.
  const std::int32_t firstNew = *ProjectOf(window).lastObject + 1;
  if (kind == 3) gTextLayout.stringAngle = BetweenPointsAngle(window, &first, &second);
  TextCharacterArrays arrays;
  std::int32_t object = BuildTextObject(window, -1, &arrays.advances, &arrays.bearings, &arrays.blank, 1);
  if (object < 0) return -1;
  TextObjectRecord* r = ProjectOf(window).objects[object].text;
  if (!r || r->characterCount <= 0) {
    // An empty text is not placed and leaves nothing behind.
    RemoveNewObject(window, object);
    return -1;
  }
  // The advances are fitted before PrepareTextLayout receives them; in the other order the first
  // line's width would belong to the old spacing.
  if ((kind == 5 || kind == 6) && r->adjusted) FitAdvancesToGlyphs(window, object, arrays.advances, arrays.bearings, arrays.blank);
  double firstLineWidth = 0;
  // The way out once the object has been built. It also releases the layout and the path
  // positions, which are global and would otherwise outlive this placement.
  auto fail = [&]() {
    RemoveNewObject(window, object);
    FreeTextLayout();
    FreePathPositions();
    return -1;
  };
  if (kind >= 2 && !PrepareTextLayout(window, object, arrays.advances, &firstLineWidth)) return fail();
  // An edit asks for no new points or picks and works from what is stored here: the points and
  // plane for kinds 0 to 3, the text controls for paths.
  if (kind <= 3) {
    StorePlacementBlock(window, r, &first, kind == 1 || kind == 3 ? &second : nullptr);
  } else if (!CopyPathsToTextControls(window, object, kind)) {
    return fail();
  }
  const std::int32_t result = PlaceTextGeometry(window, object, arrays.advances, arrays.bearings, arrays.blank,
                                                firstLineWidth, &first, &second, 0);
  if (result < 0) return fail();
  const std::int32_t steps = RecordCreatedSteps(window, firstNew);
  if (steps > 1) RecordUndoStep(window, kStepCompound, steps);
  if (kind >= 4) {
    // A path's step refused its memory gives the placement up (the tool's guard): the
    // layout goes with it.
    try {
      for (std::int16_t i = 0; i <= picks->last; ++i)
        if (picks->entries[i].object >= 0) ApplyOperandStatus(window, picks->entries[i].object);
    } catch (const std::bad_alloc&) {
      FreeTextLayout();
      FreePathPositions();
      throw;
    }
    ClearPickList(window, picks, 1);
  }
  FreeTextLayout();
  FreePathPositions();
  return result;
}

// Journals the object, runs the editor on it and rebuilds its geometry. Cancel (-2 from the build)
// throws the journal step away, while a failure plays it back.
std::int16_t EditTextObject(std::int16_t window, std::int32_t object) {
  ProjectModel& p = ProjectOf(window);
  // An object that is (no longer) a text has nothing to edit.
  if (object < 0 || object > *p.lastObject || !p.objects[object].text) return 0;
  const std::uint8_t plainObject = gTextPlainObject;
  gTextPlainObject = 0;
  const std::int32_t lastBefore = *p.lastObject;
  TextObjectRecord* r = p.objects[object].text;
  // The smoothing values from before the edit; for a text on paths, a change in either means that
  // the placement polylines must be rebuilt.
  const std::uint8_t smoothing = r->smoothing;
  const double interval = r->smoothingInterval;
  // Without its step the text is not edited: a failure or Cancel could not take it back.
  if (!JournalStep(window, kStepObjectChanged, object)) return 0;
  TextCharacterArrays arrays;
  const std::int32_t built = BuildTextObject(window, object, &arrays.advances, &arrays.bearings, &arrays.blank, 1);
  bool ok = built >= 0;
  r = p.objects[object].text;
  // A text emptied in the editor counts as a failure, so the old text comes back from its step.
  ok = ok && r && r->characterCount > 0;
  const std::int32_t kind = r ? (r->kind & 0x3F) : 0;
  ModelPoint first{0, 0, 0}, second{0, 0, 0};
  // The user's planes in a save area of the edit's own: solid text works in temporary planes
  // that use the shared one.
  ReferencePlanesSave userPlanes{};
  bool planesSaved = false;
  double firstLineWidth = 0;
  if (ok) {
    if ((kind == 5 || kind == 6) && r->adjusted)
      FitAdvancesToGlyphs(window, object, arrays.advances, arrays.bearings, arrays.blank);
    if (kind <= 3 && r->placement) {
      first = r->placement->points[0];
      second = r->placement->points[1];
      SaveReferencePlanesTo(window, &userPlanes);
      planesSaved = true;
      // Points 4, 5 and 6 hold the plane as StorePlacementBlock wrote it. Plane 3 must be active
      // before the angle is measured, since BetweenPointsAngle reads the points in the active
      // plane.
      DefineArbitraryPlane(window, &r->placement->points[4], &r->placement->points[5], &r->placement->points[6]);
      gWindowRecords[window].activePlane = 3;
      // The stored points are brought into the rebuilt plane for the angle.
      if (kind == 3) gTextLayout.stringAngle = BetweenPointsAngle(window, &first, &second);
    }
    if (kind >= 2) ok = PrepareTextLayout(window, object, arrays.advances, &firstLineWidth) != 0;
    if (ok && kind >= 4 && (r->smoothing != smoothing || std::fabs(r->smoothingInterval - interval) >= 0.00001))
      ok = RebuildTextPlacementPolylines(window, object) != 0;
    if (ok)
      ok = PlaceTextGeometry(window, object, arrays.advances, arrays.bearings, arrays.blank, firstLineWidth, &first,
                             &second, 1) >= 0;
  }
  if (ok) {
    // Plain Object as the editor left it: the text became ordinary objects.
    if (gTextPlainObject && kind > 1) {
      // The text has been turned into other objects, so its entry leaves the picks. The loop ends
      // there because the list has changed under it.
      PickList* picks = PicksOf(window);
      for (std::int16_t i = 0; i <= picks->last; ++i)
        if (picks->entries[i].object == object) {
          RemoveFromPickList(window, picks, i);
          break;
        }
      // The compound step counts the new objects and the change step journalled before the edit:
      // with 20 as the last index before and new objects 21 to 23, it covers 3 + 1 = 4 steps.
      const std::int32_t steps = RecordCreatedSteps(window, lastBefore + 1);
      if (steps > 0) RecordUndoStep(window, kStepCompound, steps + 1);
    }
  } else if (built == -2) {
    // Cancelled in the editor: the object is as it was.
    DiscardLastUndoStep(window);
  }
  FreeTextLayout();
  FreePathPositions();
  // Without the flag, a text on paths would overwrite the user's planes with the empty save area.
  if (planesSaved) RestoreReferencePlanesFrom(window, userPlanes, userPlanes.code);
  gTextPlainObject = plainObject;
  if (!ok && built != -2) {
    // The object may already have lost its faces: it comes back from its step.
    WindowRecord& w = gWindowRecords[window];
    UndoLastStep(window, w.journal, w.journalEnd, w.journalNewest, 1);
    SetUndoMenuText(window, 0);
    ClearRedoJournal();
  }
  return ok ? 1 : 0;
}

// With an object given, that one is edited and no pick is made. Otherwise the texts among the
// picks are edited in turn, and an earlier failure does not show in the answer.
std::int16_t EditTextTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int32_t object) {
  if (object >= 0) return EditTextObject(window, object);
  PickList* picks = PicksOf(window);
  bool picked = false;
  if (picks->last < 0) {
    PickEntitiesFromClick(window, h, v, 0, 1, 4);
    // Marks a pick made by the tool itself, which is cleared at the end; a selection the user
    // already had is kept.
    picked = true;
  }
  if (picks->last < 0) {
    ShowError(kTextMessages, 4);
    return 0;
  }
  gPartitionPickList = picks;
  QuickSortRange(0, picks->last, PartitionPickListByOrder);
  gPartitionPickList = nullptr;
  std::int16_t result = 0;
  bool any = false;
  ProjectModel& p = ProjectOf(window);
  // Runs backwards because EditTextObject may take its entry out of the list: with three picks,
  // removing entry 2 leaves entries 0 and 1 in place. The test below skips an index that a shorter
  // list no longer has.
  for (std::int16_t i = picks->last; i >= 0; --i) {
    if (i > picks->last) continue;
    const std::int32_t index = picks->entries[i].object;
    if (index < 0 || index > *p.lastObject || !p.objects[index].text) continue;
    any = true;
    result = EditTextObject(window, index);
  }
  if (!any) ShowError(kTextMessages, 4);
  if (picked) ClearPickList(window, picks, 1);
  return result;
}

void DoPlaceTextTool(std::int16_t window, std::int32_t h, std::int32_t v) { PlaceTextTool(window, h, v); }
void DoEditTextTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int32_t object) {
  EditTextTool(window, h, v, object);
}
void DoEditTextControlsTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  EditTextControlsTool(window, h, v);
}
