/*
 * Runs the generation tools on a click: gathers operands, makes derived objects and folds the undo
 * steps into one. PickDerivativeOperands fills the window's pick list and finds a revolution's
 * axis, then GenerateDerivativeObjects walks the list and hands picked segments, outlines and
 * faces to GenerateDerivativeFromEntity. That function builds a source shape and either keeps it
 * as the result (218, 219) or passes it to BuildDerivativeObject and deletes it. Helices, and
 * surfaces with a set source type, go to their own builders instead. The undo step counter is
 * zeroed before picking, and the pick list is cleared last because the status pass still reads it.
 */
#include "tools/generate/derivativetool.h"

#include <cmath>

#include "base/busy.h"
#include "base/errors.h"
#include "input/operandpicks.h"
#include "input/picking.h"
#include "input/toolinput.h"
#include "model/picklist.h"
#include "materials/attributes.h"
#include "model/groups.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/toolinput.h"
#include "model/undo.h"
#include "model/windows.h"
#include "toolbox/events.h"
#include "toolbox/quickdraw.h"
#include "toolbox/sound.h"
#include "tools/generate/derivatives.h"
#include "tools/generate/derivsurfaces.h"
#include "tools/generate/graphicheight.h"
#include "tools/generate/helices.h"
#include "tools/generate/sourceshapes.h"
#include "tools/options/generationdialogs.h"
#include "tools/options/modelingdialogs.h"
#include "tools/options/toolstate.h"
#include "ui/dialogkit.h"
#include "ui/toolprompts.h"
#include "views/feedback.h"
#include "views/objectdraw.h"
#include "views/planes.h"

namespace {

// Stands for an axis taken from a picked segment. It lies outside 0 to 2, so drawAxisBack ignores
// it, and the segment itself is read from the last pick list entry.
constexpr std::int16_t kAxisSegment = 6;
constexpr std::int16_t kPickSegmentLevel = 1;
constexpr std::int16_t kPickFaceLevel = 3;

ObjectRecord* objectAt(std::int16_t window, std::int32_t index) {
  return &gWindowRecords[window].project.objects[index];
}

// Tool numbers and object codes differ for some tools: 210 gives 201 and 215 gives 206. A number
// without a case of its own, 219 included, gives the 2D enclosure.
std::int16_t codeOfTool(std::int16_t tool) {
  switch (tool) {
    case 210:
      return kCodeExtrusion;
    case 211:
      return kCodeConvergence;
    case 212:
      return kCodeRevolution;
    case 215:
      return kCodeEnclosure3D;
    case 218:
      return kCodeSurface2D;
    default:
      return kCodeEnclosure2D;
  }
}

// The click names the revolution axis: an axis line near it, else a segment.
std::int16_t pickAxis(std::int16_t window, Point local, std::int16_t* axis, std::int16_t* axisPlane) {
  // Returns 1 with the axis set, or 0 after clearing the picks. axisPlane is written only for a
  // plane's axis line; for a segment it keeps the -1 stored by PickDerivativeOperands.
  std::int16_t plane = -1;
  std::int16_t line = PickAxisLine(window, local.h, local.v, &plane, 1, 2);
  if (line >= 0) {
    DrawPlaneAxisLine(window, line, 5, plane);
    *axis = line;
    *axisPlane = plane;
    return 1;
  }
  PickList* list = gWindowRecords[window].pickList;
  // The entity pick takes the click where the screen has it.
  Point global = local;
  // LocalToGlobal converts in the current port, so the window's port is made current for the call
  // and the previous one is put back.
  if (WindowPtr port = gWindowRecords[window].window) {
    GrafPtr saved = CurrentPort();
    SetPort(port);
    LocalToGlobal(&global);
    SetPort(saved);
  }
  if (!PickEntitiesFromClick(window, global.h, global.v, 0, 1, kPickSegmentLevel)) {
    ClearPickList(window, list, 1);
    SysBeep(2);
    return 0;
  }
  // The partition function reaches the list through this global, which is set just for the sort.
  // The order matters: later code takes the last entry as the axis and the entries before it as
  // sources.
  gPartitionPickList = gWindowRecords[window].pickList;
  QuickSortRange(0, gPartitionPickList->last, PartitionPickListByOrder);
  gPartitionPickList = nullptr;
  *axis = kAxisSegment;
  return 1;
}

void drawAxisBack(std::int16_t window, std::int16_t axis, std::int16_t axisPlane) {
  if (axis >= 0 && axis <= 2) InvalidatePlaneAxisLine(window, axis, axisPlane);
}

// Closes the operation's steps into one, or drops a selection step that stands alone.
void closeOperation(std::int16_t window, bool prepicked) {
  // A prepicked selection followed by one made object becomes a single compound step. A lone step
  // without a prepick is the creation itself and stays.
  if (gUndoStepCount > 1)
    RecordUndoStep(window, kStepCompound, gUndoStepCount);
  else if (gUndoStepCount == 1 && prepicked)
    DiscardLastUndoStep(window);
}

bool optionKeyDown() {
  KeyMap keys;
  GetKeys(keys);
  return (keys[4] & 0x04) != 0;  // Ctrl+Shift
}

// Whether an outline is one open segment (its edge and the end record).
bool singleOpenSegment(const ObjectRecord* o, std::int32_t outline) {
  // A line stored as segments 0 and 1, with 0 having no previous and 1 no next, passes. A third
  // record makes the last test fail, and a closed outline fails at once because its first segment
  // has a previous.
  const std::int32_t first = o->outlines[outline].firstSegment;
  if (first < 0 || o->segments[first].previous >= 0) return false;
  const std::int32_t next = o->segments[first].next;
  return next >= 0 && o->segments[next].next < 0;
}

}  // namespace

// Finds a point of the shape that, with the two axis ends, spans a plane. A point is off the axis
// when a component of the cross product of its offset and the axis vector exceeds 1e-9: for an
// axis from (0,0,0) to (10,0,0), the point (3,2,0) gives -20 in z, while (3,0,0) gives zeros. A
// zero-length axis gives zeros for every point, so the result is 0.
std::int16_t FindPointOffAxis(const ObjectRecord* object, const ModelPoint* axisStart, const ModelPoint* axisEnd,
                              ModelPoint* out) {
  const double d[3] = {axisEnd->x - axisStart->x, axisEnd->y - axisStart->y, axisEnd->z - axisStart->z};
  auto offAxis = [&](const ModelPoint& p) {
    const double v[3] = {p.x - axisStart->x, p.y - axisStart->y, p.z - axisStart->z};
    const double c[3] = {v[1] * d[2] - v[2] * d[1], v[2] * d[0] - v[0] * d[2], v[0] * d[1] - v[1] * d[0]};
    return std::fabs(c[0]) > 1e-9 || std::fabs(c[1]) > 1e-9 || std::fabs(c[2]) > 1e-9;
  };
  if (object->lastFace < 0) return 0;
  // Only the first outline of face 0 is searched.
  const std::int32_t outline = object->faces[0].firstOutline;
  if (outline < 0) return 0;
  const SegmentRecord* s = object->segments;
  const std::int32_t first = object->outlines[outline].firstSegment;
  const std::int32_t second = first >= 0 ? s[first].next : -1;
  // The outline's second point has precedence; the walk below serves when it is missing or lies on
  // the axis, and so skips it.
  if (second >= 0 && offAxis(object->points[s[second].startPoint])) {
    *out = object->points[s[second].startPoint];
    return 1;
  }
  std::int32_t current = first;
  // An open outline ends the walk at a negative next, a closed one on returning to its first
  // segment; the step count bounds a chain that does neither.
  for (std::int32_t steps = 0; current >= 0 && steps <= object->lastSegment; ++steps) {
    if (current != second && offAxis(object->points[s[current].startPoint])) {
      *out = object->points[s[current].startPoint];
      return 1;
    }
    current = s[current].next;
    if (current == first) break;
  }
  return 0;
}

// Returns 1 when the operands are settled and 0 when the axis pick failed or the input was
// cancelled. A selection made beforehand supplies the sources, and the click then matters only to
// a revolution, as its axis.
std::int16_t PickDerivativeOperands(std::int16_t window, Point click, std::int16_t toolId, std::int16_t* axis,
                                    std::int16_t* axisPlane) {
  Point local = click;
  // The conversion uses the current port, so the window's port must be current on entry. Only the
  // copy changes; the caller goes on using the global click.
  GlobalToLocal(&local);
  *axis = -1;
  *axisPlane = -1;
  PickList* list = gWindowRecords[window].pickList;
  const bool prepicked = list->last >= 0;
  if (prepicked) RecordSelectionStep(window);
  // Revolution types above 1 take their axis from this first click even without a selection; types
  // 0 and 1 pick the source first and ask for the axis below.
  if (toolId == 212 && (prepicked || gRevolutionType > 1)) return pickAxis(window, local, axis, axisPlane);
  if (prepicked) return 1;
  std::int16_t level = gCurrentPickLevel;
  if (toolId == 218 && gDerivativeSurfaceSource != 0)
    level = gDerivativeSurfaceSource == 4 ? kPickFaceLevel : kPickSegmentLevel;
  // The result is not tested: if the list stays empty its last index is -1, and the caller's loops
  // over the operands do not run.
  PickEntityAtPoint(window, level, &local, 0);
  if (toolId != 212) return 1;
  // The revolution then asks for its axis.
  ShowToolPrompt(-1, -1);
  for (;;) {
    Point where{};
    ModelPoint view{}, world{};
    std::int16_t input = TrackToolInput(window, 1, 1, 0, &where, &view, &world);
    // Input that is neither a point with a click nor one of the ending kinds below just asks
    // again.
    if (input == kInputPoint && gClickCount >= 1) return pickAxis(window, where, axis, axisPlane);
    if (input == kInputCancelled || input == 2 || input == kInputOtherShape) {
      SysBeep(2);
      ClearPickList(window, gWindowRecords[window].pickList, 1);
      return 0;
    }
  }
}

// Makes one derived object, or adds to the current one when first is clear, from a single segment,
// outline or face. Returns the object's index, -1 when this source gives nothing, or -2 when the
// whole operation must stop. The outline serves only to place the temporary plane, so it is unused
// for a segment source.
std::int32_t GenerateDerivativeFromEntity(std::int16_t window, std::int32_t object, std::int32_t outline,
                                          std::int16_t toolId, std::int16_t entityKind, std::int32_t entity,
                                          std::int16_t sourceKind, std::int16_t code, std::int16_t planePerFace,
                                          std::int16_t axis, std::int16_t enclosure, double* height,
                                          std::int16_t first, std::int16_t last, std::int16_t axisPlane,
                                          std::int16_t* pendingGraphicHeight, std::int32_t clickX,
                                          std::int32_t clickY) {
  std::int16_t savedPlane = 0;
  bool facePlane = false;
  // Segment sources (kind 0) set no face plane. Once set, the plane has to be restored on every
  // way out, which facePlane keeps track of.
  if (planePerFace && sourceKind != 0) {
    SetTempPlaneOnFace(window, objectAt(window, object), outline, &savedPlane);
    facePlane = true;
  }
  SpinBusyCursor(1);
  std::int16_t sign = 1;
  std::int32_t* names = gWindowRecords[window].objectNameCounter;
  const std::int32_t namesBefore = names ? *names : 0;
  const std::int32_t shape = BuildSourceShape(window, object, sourceKind, entity, code, &sign, 1);
  // The shape's default name passes to what is made of it; its number goes back, so that
  // the made object's step keeps the counter as it was and Undo puts it back there.
  if (names) *names = namesBefore;
  if (shape < 0) {
    if (facePlane) RestoreReferencePlanes(window, savedPlane);
    return shape;
  }
  (void)entityKind;
  std::int32_t result = shape;
  bool converted = false, axisSegmentPlane = false;
  std::int16_t axisSaved = 0;
  std::int32_t firstNewPoint = 0;
  // For the 2D codes the source shape is the finished object, so it gets its own created step here
  // and is spared the deletion at the end.
  if (code == kCodeSurface2D || code == kCodeEnclosure2D) {
    RecordUndoStep(window, kStepCreated, shape);
    ++gUndoStepCount;
  } else {
    if (toolId == 215 && gExtrusionDirection == 0 && facePlane) {
      // The walls were laid out in the face's plane; the enclosure rises from the reference plane.
      RestoreReferencePlanes(window, savedPlane);
      facePlane = false;
    }
    ProjectModel& project = gWindowRecords[window].project;
    // The builder works in plane coordinates, so for an axis on a given plane the shape's points
    // are moved into that plane's frame first and the result's points moved back afterwards.
    if (code == kCodeRevolution && (axis == kAxisSegment || (axis >= 0 && axisPlane >= 0))) {
      if (axis == kAxisSegment) {
        const PickList* list = gWindowRecords[window].pickList;
        const PickEntry* axisEntry = list->last >= 0 ? &list->entries[list->last] : nullptr;
        ModelPoint off{};
        bool usable = axisEntry && axisEntry->kind == 1 && axisEntry->object >= 0;
        const ObjectRecord* ao = usable ? objectAt(window, axisEntry->object) : nullptr;
        const std::int32_t seg = usable ? axisEntry->subEntity : -1;
        // A segment's end is the start point of the next record, so an end record, which has no
        // next, cannot be the axis.
        usable = usable && seg >= 0 && seg <= ao->lastSegment && ao->segments[seg].next >= 0;
        ModelPoint a{}, b{};
        if (usable) {
          a = ao->points[ao->segments[seg].startPoint];
          b = ao->points[ao->segments[ao->segments[seg].next].startPoint];
          // A shape lying wholly on the axis spans no plane with it and is refused.
          usable = FindPointOffAxis(objectAt(window, shape), &a, &b, &off) != 0;
        }
        if (!usable) {
          RemoveGroupNode(project.groupNodes, objectAt(window, shape)->groupNode);
          DeleteObject(window, shape, 1);
          if (facePlane) RestoreReferencePlanes(window, savedPlane);
          return -1;
        }
        // Swapping the two ends reverses the axis direction for types other than 0.
        if (gRevolutionType == 0)
          SetTempPlaneThroughPoints(window, &a, &b, &off, &axisSaved);
        else
          SetTempPlaneThroughPoints(window, &b, &a, &off, &axisSaved);
        axisSegmentPlane = true;
        // From here the picked segment is treated as axis 0 of the temporary plane, index 3, so
        // the conversion below needs no separate case.
        axisPlane = 3;
        axis = 0;
      }
      const ReferencePlane* plane = WindowReferencePlane(window, axisPlane);
      ObjectRecord* so = objectAt(window, shape);
      for (std::int32_t p = 0; p <= so->lastPoint; ++p) WorldToPlane(plane, &so->points[p], false);
      converted = true;
    }
    const std::int32_t current = DerivativeCurrentObject();
    // Points added by earlier calls are already in world coordinates and must not be converted
    // twice. If the current object's last point is 7, conversion back starts at 8; a new object
    // starts at 0.
    if (!first && current >= 0) firstNewPoint = objectAt(window, current)->lastPoint + 1;
    // With a dragged height still pending, the start value is twice the summed thicknesses: 10 and
    // 5 give 30. Otherwise the given height takes the sign set for the source shape.
    const double h = *pendingGraphicHeight ? 2 * (gEnclosureTopThickness + gEnclosureBaseThickness) : *height * sign;
    const std::int32_t stepsBefore = gUndoStepCount;
    result = BuildDerivativeObject(window, code, shape, h, axis, 1, enclosure, first, last);
    if (converted) {
      if (result >= 0) {
        const ReferencePlane* plane = WindowReferencePlane(window, axisPlane);
        ObjectRecord* ro = objectAt(window, result);
        for (std::int32_t p = firstNewPoint; p <= ro->lastPoint; ++p) PlaneToWorld(plane, &ro->points[p]);
      }
      // The temporary plane is put back only after the result has been converted through it, and
      // also when the build failed.
      if (axisSegmentPlane) RestoreReferencePlanes(window, axisSaved);
    }
    if (*pendingGraphicHeight && result >= 0) {
      double dragged = h;
      if (AdjustGeneratedHeight(window, result, clickX, clickY, &dragged, *pendingGraphicHeight) != 0) {
        // Only what this call made goes: its object and the steps it recorded.
        if (first) {
          RemoveGroupNode(project.groupNodes, objectAt(window, result)->groupNode);
          DeleteObject(window, result, 1);
        }
        for (; gUndoStepCount > stepsBefore; --gUndoStepCount) DiscardLastUndoStep(window);
        if (facePlane) RestoreReferencePlanes(window, savedPlane);
        RedrawObjectInViews(window, shape, 2);
        RemoveGroupNode(project.groupNodes, objectAt(window, shape)->groupNode);
        DeleteObject(window, shape, 1);
        return -2;
      }
      // With the keys held, the dragged height is kept and the pending mark cleared, so the
      // remaining sources use this height without another drag.
      if (optionKeyDown()) {
        *height = dragged;
        *pendingGraphicHeight = 0;
      }
    }
  }
  if (facePlane) RestoreReferencePlanes(window, savedPlane);
  if (result >= 0) DrawNewObjectInViews(window, result);
  if (code != kCodeSurface2D && code != kCodeEnclosure2D) {
    ProjectModel& project = gWindowRecords[window].project;
    // The source shape was only scaffolding. Its group node is read from the record, so the node
    // has to go before the object is deleted.
    RedrawObjectInViews(window, shape, 2);
    RemoveGroupNode(project.groupNodes, objectAt(window, shape)->groupNode);
    DeleteObject(window, shape, 1);
  }
  return result;
}

// Returns 0 when picking was given up, -1 when a pick of kind 0 is met, and otherwise 1, even if
// nothing was made.
std::int16_t GenerateDerivativeObjects(std::int16_t window, Point click, std::int16_t toolId) {
  gUndoStepCount = 0;
  PickList* list = gWindowRecords[window].pickList;
  const bool prepicked = list->last >= 0;
  std::int16_t axis = -1, axisPlane = -1;
  if (!PickDerivativeOperands(window, click, toolId, &axis, &axisPlane)) return 0;
  list = gWindowRecords[window].pickList;
  const std::int16_t code = codeOfTool(toolId);
  // Type 3 follows a picked path, so a plane's axis line cannot serve it.
  if (toolId == 212 && gRevolutionType == 3 && axis != kAxisSegment) {
    ShowError(kGenerationMessages, 61);
    drawAxisBack(window, axis, axisPlane);
    closeOperation(window, prepicked);
    ClearPickList(window, list, 1);
    return 1;
  }

  double height = gCurrentHeight;
  std::int16_t pending = 0;
  if ((toolId == 210 || toolId == 211 || toolId == 215) && gHeightInputMode == 1) {
    height = 2 * (gEnclosureTopThickness + gEnclosureBaseThickness);
    // The pending mark is the object code itself: nonzero asks for a drag, and the value is passed
    // on to AdjustGeneratedHeight.
    pending = code;
  }
  // For a revolution the height parameter carries the sweep angle.
  if (toolId == 212) height = gRevolutionType == 1 ? gHelixOptions.angle : gRevolutionOptions.angle;
  const std::int16_t planePerFace =
      (gExtrusionDirection == 1 && toolId != 212) || toolId == 215 || toolId == 219 ? 1 : 0;

  SpinBusyCursor(0);
  // The last entry is the axis when a segment was picked for it, so it is left out of the sources.
  const std::int16_t operands = toolId == 212 && axis == kAxisSegment ? list->last - 1 : list->last;
  bool made = false;
  if (toolId == 218 && gDerivativeSurfaceSource != 0) {
    made = DeriveSurfaceObjects(window) >= 0;
  } else if (toolId == 212 && gRevolutionType >= 2 && gRevolutionType <= 5) {
    // The tool's click (global) places the helix's base on the axis line.
    const std::int32_t h = click.h, v = click.v;
    switch (gRevolutionType) {
      // The helix cases leave made false, so the status pass further down does not run for them.
      case 2:
        GenerateHelixObject(window, axis, axisPlane, h, v, 0);
        break;
      case 3:
        if (BuildWireHelixAlongPath(window) == -3) GenerateHelixObject(window, axis, axisPlane, h, v, -1);
        break;
      case 4:
        GenerateHelixObject(window, axis, axisPlane, h, v, 1);
        break;
      default:
        GenerateHelixObject(window, axis, axisPlane, h, v, 2);
        break;
    }
  } else {
    bool stop = false;
    for (std::int16_t i = 0; i <= operands && !stop; ++i) {
      list = gWindowRecords[window].pickList;
      // The entry is copied, so the operand stays the same whatever happens to the list during
      // building.
      const PickEntry entry = list->entries[i];
      if (entry.object < 0 || entry.kind == kPickGroup) continue;
      if (entry.kind == 0) {
        if (!prepicked) ClearPickList(window, list, 1);
        drawAxisBack(window, axis, axisPlane);
        ShowError(kGenerationMessages, 4);
        SpinBusyCursor(2);
        return -1;
      }
      const ObjectRecord* o = objectAt(window, entry.object);
      if (!ObjectSlotInUse(o)) continue;
      if (entry.kind >= 1 && entry.kind <= 3) {
        std::int32_t outline = entry.subEntity;
        if (entry.kind == 3) outline = o->faces[entry.subEntity].firstOutline;
        // Pick kinds 1, 2 and 3 become source kinds 0, 1 and 2. Each such pick makes an object of
        // its own, since both first and last are set.
        const std::int32_t r =
            GenerateDerivativeFromEntity(window, entry.object, outline, toolId, entry.kind, entry.subEntity,
                                         static_cast<std::int16_t>(entry.kind - 1), code, planePerFace, axis,
                                         toolId == 215, &height, 1, 1, axisPlane, &pending, click.h, click.v);
        if (r == -2)
          stop = true;
        else if (r < 0)
          ShowError(kGenerationMessages, 18);
        else
          made = true;
      } else if (IsObjectPick(entry.kind)) {
        // A whole-object pick derives from each face that has an outline. Faces without a result
        // are only noted, so one message covers them all after the loop.
        bool someNone = false, madeHere = false;
        const std::int32_t lastFace = o->lastFace;
        for (std::int32_t f = 0; f <= lastFace && !stop; ++f) {
          o = objectAt(window, entry.object);
          const std::int32_t outline = o->faces[f].firstOutline;
          if (outline < 0) continue;
          std::int16_t entityKind = 3, sourceKind = 2;
          std::int32_t entity = f;
          // A face that is just one open line is passed as a segment source, which also keeps it
          // from setting a face plane.
          if (singleOpenSegment(o, outline)) {
            entityKind = 1, sourceKind = 0;
            entity = o->outlines[outline].firstSegment;
          }
          // Faces go into one object from the first one that made something.
          const std::int16_t first = gNewObjectStatusOption == 1 || !madeHere ? 1 : 0;
          // With option 1 each face gets its own object. Otherwise, if face 0 of three gives
          // nothing, face 1 still starts the object and face 2 is added to it as the last.
          const std::int16_t last = gNewObjectStatusOption == 1 || f == lastFace ? 1 : 0;
          SpinBusyCursor(1);
          const std::int32_t r = GenerateDerivativeFromEntity(window, entry.object, outline, toolId, entityKind, entity,
                                                              sourceKind, code, planePerFace, axis, toolId == 215,
                                                              &height, first, last, axisPlane, &pending, click.h,
                                                              click.v);
          if (r == -2)
            stop = true;
          else if (r == -1)
            someNone = true;
          else if (r >= 0)
            made = madeHere = true;
        }
        if (someNone) ShowError(kGenerationMessages, 19);
      }
    }
  }

  if (made) {
    list = gWindowRecords[window].pickList;
    std::int32_t previous = -1;
    for (std::int16_t i = 0; i <= operands; ++i) {
      const std::int32_t object = gWindowRecords[window].pickList->entries[i].object;
      // Neighbouring entries of the same object are handled once: picks on objects 4, 4 and 7
      // apply the status to 4 and then 7. Slots no longer in use are passed over.
      if (object >= 0 && object != previous && ObjectSlotInUse(objectAt(window, object)))
        ApplyOperandStatus(window, object);
      previous = object;
    }
  }
  drawAxisBack(window, axis, axisPlane);
  closeOperation(window, prepicked);
  SpinBusyCursor(2);
  ClearPickList(window, gWindowRecords[window].pickList, 1);
  return 1;
}
