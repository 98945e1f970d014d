/*
 * Reflects picked objects, or duplicates of them, about a point, a segment's line or a face's
 * plane. DoMirrorTool gathers the objects and one further pick, the mirror element, sorts the list
 * so that the element stands last, and has DeriveMirrorElement turn it into a MirrorElement. The
 * object entries before it are then journalled and reflected through that one record: points,
 * attached records, texture mappings and symbol instance. The element is derived before any object
 * changes, so mirroring the very object that holds it does not shift the mirror midway.
 */
#include "tools/edit/mirror.h"

#include <cmath>
#include <vector>

#include "base/errors.h"
#include "input/operandpicks.h"
#include "input/picking.h"
#include "input/toolinput.h"
#include "model/picklist.h"
#include "materials/attributes.h"
#include "materials/mapping.h"
#include "materials/mappingtools.h"
#include "model/activetool.h"
#include "model/displaygeom.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/toolinput.h"
#include "model/undo.h"
#include "model/windows.h"
#include "solids/weld.h"
#include "toolbox/sound.h"
#include "tools/edit/instancemirror.h"
#include "tools/edit/objectcopy.h"
#include "tools/options/sectiondialogs.h"
#include "ui/dialogkit.h"
#include "ui/toolprompts.h"
#include "views/objectdraw.h"
#include "views/planes.h"

namespace {

constexpr std::int16_t kMirrorMessages = 130;
constexpr std::int16_t kMirrorZeroSegment = 56;
constexpr std::int16_t kMirrorNoPlane = 57;
constexpr std::int16_t kMirrorInMacro = 58;
constexpr std::int16_t kMirrorRenderMessages = 8098;
constexpr std::int16_t kMirrorTextureRelative = 7;
constexpr std::int16_t kMirrorSymbolMessages = 154;
constexpr std::int16_t kMirrorSymbolRelative = 3;
constexpr std::int16_t kMirrorPickingInput = 13;
// Shorter segments give no line to reflect about.
constexpr double kMirrorShortestSegment = 1e-9;

// Every point of a closed outline has a segment before and after it.
bool MirrorObjectClosed(const ObjectRecord* o) {
  // An object without segments is not closed, and a single missing link is enough to fail, so a
  // ring together with an open line in one object does not count as closed either.
  if (o->lastSegment < 0) return false;
  for (std::int32_t s = 0; s <= o->lastSegment; ++s)
    if (o->segments[s].previous < 0 || o->segments[s].next < 0) return false;
  return true;
}

// Control records, text placement and the rounding shape hold coordinates of their own. Unless
// they are reflected along with the vertices they stay on the old side of the mirror.
void ReflectObjectPoints(std::int16_t window, std::int32_t index, const MirrorElement* e) {
  ObjectRecord* o = &gWindowRecords[window].project.objects[index];
  for (std::int32_t p = 0; p <= o->lastPoint; ++p) ReflectPoint(e, &o->points[p]);
  if (o->controls) {
    for (std::int32_t i = 0; i <= o->lastControl; ++i) {
      ControlRecord& c = o->controls[i];
      // The null test sits in the loop condition, so a record without this array is passed over.
      // The last values are inclusive indexes.
      for (std::int16_t p = 0; c.controlPoints && p <= c.lastControlPoint; ++p) ReflectPoint(e, &c.controlPoints[p]);
      for (std::int16_t p = 0; c.curvePoints && p <= c.lastCurvePoint; ++p) ReflectPoint(e, &c.curvePoints[p]);
    }
  }
  if (o->text && o->text->placement) {
    ReflectPoint(e, &o->text->placement->points[0]);
    ReflectPoint(e, &o->text->placement->points[1]);
  }
  if (o->rounding && o->rounding->shape) {
    ObjectRecord* shape = o->rounding->shape;
    for (std::int32_t p = 0; p <= shape->lastPoint; ++p) ReflectPoint(e, &shape->points[p]);
  }
}

}  // namespace

std::int16_t DeriveMirrorElement(std::int16_t window, std::int16_t kind, std::int32_t object, std::int32_t sub,
                                 MirrorElement* e) {
  WindowRecord& w = gWindowRecords[window];
  e->kind = kind;
  // Set before the switch because MirrorLocal is handed the element and converts points according
  // to it.
  e->relative = gReflectionRelativeToPlane != 0;
  // The low two bits of activePlane give a plane code from 0 to 3: a value of 6, for example,
  // gives 2.
  e->plane = WindowReferencePlane(window, static_cast<std::int16_t>(w.activePlane & 3));
  ObjectRecord* o = &w.project.objects[object];
  switch (kind) {
    case 1:
      e->point = MirrorLocal(e, o->points[sub]);
      return 1;
    case 2: {
      const SegmentRecord& s = o->segments[sub];
      // The end record of an open line has no end: its previous segment's start stands in.
      const std::int32_t other = s.next >= 0 ? s.next : s.previous;
      const ModelPoint start = MirrorLocal(e, o->points[s.startPoint]);
      // A segment with no neighbour on either side gets its start as its end, so its length is 0
      // and the check below refuses it.
      const ModelPoint end = other >= 0 ? MirrorLocal(e, o->points[o->segments[other].startPoint]) : start;
      e->origin = end;
      // The span runs from the end back to the start: start (4, 0, 0) and end (1, 0, 0) give span
      // (3, 0, 0) and length 3.
      e->span = ModelPoint{start.x - end.x, start.y - end.y, start.z - end.z};
      e->length = std::sqrt(e->span.x * e->span.x + e->span.y * e->span.y + e->span.z * e->span.z);
      e->unit[0] = e->span.x, e->unit[1] = e->span.y, e->unit[2] = e->span.z;
      NormalizeVectorOrZero(e->unit);
      // The comparison is negated so that a length that is not a number, which fails every ordered
      // comparison, is refused as well.
      if (!(e->length >= kMirrorShortestSegment)) {
        ShowError(kMirrorMessages, kMirrorZeroSegment);
        return 0;
      }
      return 1;
    }
    case 3: {
      const std::int32_t outline = o->faces[sub].firstOutline;
      std::int16_t ok = 0;
      if (e->relative && e->plane) {
        // The plane in the reference plane's coordinates, the object's points as they were after.
        std::vector<ModelPoint> saved(o->points, o->points + o->lastPoint + 1);
        // The plane routine reads the object's own points, so they are moved for the call. Writing
        // the saved copy back, rather than transforming a second time, leaves no rounding behind
        // in the model.
        for (std::int32_t p = 0; p <= o->lastPoint; ++p) WorldToPlane(e->plane, &o->points[p], false);
        ok = OutlinePlaneChecked(o, outline, &e->face);
        for (std::int32_t p = 0; p <= o->lastPoint; ++p) o->points[p] = saved[static_cast<std::size_t>(p)];
      } else {
        ok = OutlinePlaneChecked(o, outline, &e->face);
      }
      if (!ok) {
        ShowError(kMirrorMessages, kMirrorNoPlane);
        return 0;
      }
      return 1;
    }
    default:
      return 0;
  }
}

void DoMirrorTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  if (gTransformCopyMode == 4) {
    ShowError(kMirrorMessages, kMirrorInMacro);
    return;
  }
  // An unknown mode falls back to reflection about a point, which keeps kind within the cases of
  // DeriveMirrorElement.
  const std::int16_t kind = gReflectionMode >= 1 && gReflectionMode <= 3 ? gReflectionMode : 1;
  const bool copyMode = gTransformCopyMode >= 1 && gTransformCopyMode <= 3;
  PickList* list = gWindowRecords[window].pickList;
  // Decides what the click means: with a selection in place it picks the mirror element, with an
  // empty list it picks the objects and a second click is awaited for the element.
  const bool prepicked = list->last >= 0;
  if (!prepicked) {
    PickEntitiesFromClick(window, h, v, 0, 1, kPickObject);
    if (gWindowRecords[window].pickList->last < 0) {
      ClearPickList(window, gWindowRecords[window].pickList, 1);
      SysBeep(2);
      return;
    }
    ShowToolPrompt(-1, -2);
  }
  // The last index before the element is picked. If it is unchanged after the pick, nothing was
  // added and the earlier selection is left alone.
  const std::int16_t before = gWindowRecords[window].pickList->last;
  const std::int16_t elementKind = kind == 1 ? kPickPoint : kind == 2 ? kPickSegment : kPickFace;

  if (prepicked) {
    TrackCursorPoint(window, h, v, 1, nullptr, nullptr, nullptr);
    RememberSelection(window);
    Point local = WindowLocalPoint(window, h, v);
    PickEntityAtPoint(window, elementKind, &local, 0);
    if (gWindowRecords[window].pickList->last == before) return;
  } else {
    const std::int16_t savedKind = gToolInputKind;
    gToolInputKind = kMirrorPickingInput;
    gToolInputActive = 1;
    Point where{};
    ModelPoint view{}, world{};
    const std::int16_t input = TrackToolInput(window, 1, 1, 0, &where, &view, &world);
    gToolInputActive = 0;
    gToolInputKind = savedKind;
    if (input == kInputCancelled || input == kInputOtherShape) {
      SysBeep(2);
      return;
    }
    // Other inputs, such as a double click, pick nothing; the test after the sort then finds no
    // element at the end of the list and ends the tool.
    if (input == kInputPoint && gClickCount == 1) {
      RememberSelection(window);
      PickEntityAtPoint(window, elementKind, &where, 0);
    }
  }

  list = gWindowRecords[window].pickList;
  PickList* savedPartition = gPartitionPickList;
  gPartitionPickList = list;
  // The partition routine works on a global list, which is pointed at this one for the sort and
  // put back afterwards. What follows relies on the element having sorted to the last place.
  if (list->last > 0) QuickSortRange(0, list->last, PartitionPickListByOrder);
  gPartitionPickList = savedPartition;
  const std::int16_t a = list->last;
  // The last index must be at least 1: one object and the element after it.
  if (a <= 0 || list->entries[a].kind != elementKind) {
    if (!prepicked || copyMode) ClearPickList(window, list, 1);
    return;
  }
  const PickEntry element = list->entries[a];
  MirrorElement mirror{};
  if (!DeriveMirrorElement(window, kind, element.object, element.subEntity, &mirror)) return;

  DrawPickList(window, list, -1, 0);
  gUndoStepCount = 0;
  bool textureWarned = false, symbolWarned = false;
  for (std::int16_t i = 0; i < a; ++i) {
    const PickEntry e = gWindowRecords[window].pickList->entries[i];
    if ((e.kind != kPickObject && e.kind != kPickAreaObject) || e.object < 0) continue;
    std::int32_t target = e.object;
    const ObjectRecord* source = &gWindowRecords[window].project.objects[target];
    TextureMapping mapping;
    const bool textured = GetTextureMapping(source, source->ring, &mapping) == 0;
    if (!copyMode) {
      // Recorded before the points move, so that the old state can be brought back. Coordinates
      // alone are enough unless face directions or a texture mapping change as well.
      RecordUndoStep(window, gReflectionAdjustDirections || textured ? kStepObjectChanged : kStepCoordinates, target);
    } else {
      target = DuplicateObject(window, e.object);
      // A failed duplicate ends the loop, but the objects mirrored so far keep their steps and are
      // still grouped below.
      if (target < 0) break;
      RecordUndoStep(window, kStepCreated, target);
    }
    ++gUndoStepCount;
    if (textured) {
      // The warning comes once per run, however many objects are textured, and the mapping is
      // mirrored all the same.
      if (kind >= 2 && mirror.relative && !textureWarned) {
        ShowError(kMirrorRenderMessages, kMirrorTextureRelative);
        textureWarned = true;
      }
      MirrorTextureMappings(window, target, &mapping, mirror.plane, &mirror);
    }
    ReflectObjectPoints(window, target, &mirror);
    if (gWindowRecords[window].project.objects[target].symbol) {
      // Unlike a texture mapping, a symbol instance is not mirrored at all when a line or plane is
      // taken relative to the reference plane.
      if (kind >= 2 && mirror.relative) {
        if (!symbolWarned) ShowError(kMirrorSymbolMessages, kMirrorSymbolRelative);
        symbolWarned = true;
      } else {
        MirrorSymbolInstance(window, target, mirror.plane, &mirror);
      }
    }
    // Looked up again because the source reference was taken before a duplicate may have been
    // added to the objects.
    ObjectRecord* o = &gWindowRecords[window].project.objects[target];
    bool stop = false;
    // Reflection in a plane reverses the winding of face loops, so closed objects can have their
    // directions set anew. An answer of 1 ends the run, but only after this object has been drawn.
    if (gReflectionAdjustDirections && MirrorObjectClosed(o)) stop = OrientSolidFaces(window, o) == 1;
    if (copyMode)
      DrawNewObjectInViews(window, target);
    else
      RedrawObjectInViews(window, target, 2);
    if (stop) break;
  }
  if (gUndoStepCount > 1) RecordUndoStep(window, kStepCompound, gUndoStepCount);

  // The element back in its object's colour, and out of the selection.
  list = gWindowRecords[window].pickList;
  PickEntry only = element;
  // A list of one entry, with last index 0, lets the element be redrawn without touching the real
  // selection.
  PickList elementList{0, 1, &only};
  DrawPickList(window, &elementList, -1, 0);
  // Searched from the end, where the sort left the element, and matched by kind, object and part;
  // one entry at most is removed.
  for (std::int16_t i = list->last; i >= 0; --i) {
    const PickEntry& e = list->entries[i];
    if (e.kind == element.kind && e.object == element.object && e.subEntity == element.subEntity) {
      RemoveFromPickList(window, list, i);
      break;
    }
  }
  // Objects selected beforehand and mirrored in place stay selected for the next operation; in the
  // other cases the list is emptied.
  if (prepicked && !copyMode)
    DrawPickList(window, gWindowRecords[window].pickList, kHighlightColor, 0);
  else
    ClearPickList(window, gWindowRecords[window].pickList, 1);
}
