/*
 * Applies one matrix to the picks of a window. ApplyTransformToSelection settles gCurrentTransform
 * from the input, the stored last transformation or a macro, then walks the pick list, handling a
 * run of entries on one object as a unit with its own undo step and point flags. The flags sit in
 * the shared gScratchBuffer, where nonzero means a point still to move. Lights, the compound step,
 * the stored last transformation and the copied groups follow the walk in that order. The two
 * check functions test the picks without changing them.
 */
#include "tools/edit/transformapply.h"

#include <cmath>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "display/lightpicking.h"
#include "model/picklist.h"
#include "materials/attributes.h"
#include "model/activetool.h"
#include "model/arrays.h"
#include "model/copyname.h"
#include "model/groups.h"
#include "model/grouptools.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "tools/edit/holemoves.h"
#include "tools/edit/macros.h"
#include "tools/edit/objectcopy.h"
#include "views/objectdraw.h"
#include "views/planes.h"

Matrix4 gCurrentTransform{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
// Must be filled before a call with kind 0 to 4, which takes it over unchanged; kinds 5 and up do
// not read it.
Matrix4 gInputTransform{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
Matrix4 gLastTransformMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
// The point that gLastTransformMatrix works about. Kind 5 needs the two as a pair to move the
// matrix to another base.
ModelPoint gLastTransformBase{0, 0, 0};
double gLastTransformParams[3] = {0, 0, 0};
std::int32_t gLastTransformKind = 0;
std::int32_t gLastTransformValid = 0;
std::int32_t gTransformStepsRecorded = 0;

namespace {

constexpr std::int16_t kTransformMessages = 130;
constexpr std::int16_t kHolesNotCoplanar = 35;
constexpr std::int16_t kRoundedUnevenScale = 62;

// Mode 4 is left out on purpose: it transforms in place while the step is recorded into a macro.
bool IsCopyMode() { return gTransformCopyMode >= 1 && gTransformCopyMode <= 3; }

// lastObject points to the last index, not a count, so the comparison is inclusive; an unused slot
// within the range fails the last test.
bool ValidObjectIndex(std::int16_t window, std::int32_t object) {
  const ProjectModel& p = gWindowRecords[window].project;
  return object >= 0 && p.lastObject && object <= *p.lastObject && ObjectSlotInUse(&p.objects[object]);
}

// Whether the object has a hole entry in the list (its copy needs the whole object journalled).
bool ObjectHasPickedHole(const PickList* list, std::int32_t object) {
  for (std::int16_t i = 0; i <= list->last; ++i)
    if (list->entries[i].kind == kPickHole && list->entries[i].object == object) return true;
  return false;
}

// The flags must still be those filled for this object. Without a buffer the answer is false, and
// the attached records then stay as they are.
bool AllPointsTransformed(const ObjectRecord* o) {
  if (!gScratchBuffer) return false;
  for (std::int32_t p = 0; p <= o->lastPoint && p < gScratchBufferSize; ++p)
    if (gScratchBuffer[p]) return false;
  return true;
}

bool AnyPointEntries(const PickList* list) {
  for (std::int16_t i = 0; i <= list->last; ++i)
    if (list->entries[i].kind == kPickPoint) return true;
  return false;
}

}  // namespace

// The translation plays no part. Scaling by (-1, 1, 1) gives -1 and reflects; (-1, -1, 1) gives +1
// and is just a half turn.
bool TransformReflects(const Matrix4* m) {
  const double (*a)[4] = m->m;
  const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                     a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                     a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  return det < 0;
}

// Hole entries are counted, but the planes come from the linked outlines, leaving out a face's
// first outline. Outlines with bad indices or no usable plane are skipped, so entry can stay -1
// although the count is positive.
std::int16_t CheckPickedHolesCoplanar(std::int16_t window, std::int16_t* entry) {
  const WindowRecord& w = gWindowRecords[window];
  const PickList* list = w.pickList;
  if (entry) *entry = -1;
  std::int16_t holes = 0;
  for (std::int16_t i = 0; i <= list->last; ++i)
    if (list->entries[i].kind == kPickHole && list->entries[i].object >= 0) ++holes;
  if (holes == 0) return 0;
  bool haveReference = false;
  Plane reference{};
  for (std::int16_t i = 0; i <= list->last; ++i) {
    const PickEntry& e = list->entries[i];
    if (e.kind != kPickOutline || e.link < 0 || !ValidObjectIndex(window, e.object)) continue;
    const ObjectRecord* o = &w.project.objects[e.object];
    if (e.subEntity < 0 || e.subEntity > o->lastOutline) continue;
    const std::int32_t face = o->outlines[e.subEntity].face;
    if (face < 0 || face > o->lastFace || o->faces[face].firstOutline == e.subEntity) continue;
    Plane plane{};
    if (!OutlinePlaneChecked(o, e.subEntity, &plane)) continue;
    if (!haveReference) {
      reference = plane;
      haveReference = true;
      if (entry) *entry = i;
      continue;
    }
    // Holes of one face run the same way; a hole turned round still lies in the plane.
    const double dot = plane.a * reference.a + plane.b * reference.b + plane.c * reference.c;
    // With reference (0, 0, 1, -5), the plane (0, 0, -1, 5) has dot -1; its d times -1 is -5, so
    // it matches. (0, 0, -1, -5) gives 5 and is refused.
    const double sign = dot < 0 ? -1 : 1;
    if (std::fabs(std::fabs(dot) - 1) > 1e-6 || std::fabs(sign * plane.d - reference.d) > 1e-6) {
      ShowError(kTransformMessages, kHolesNotCoplanar);
      return -1;
    }
  }
  return holes;
}

// A uniform matrix passes before the picks are looked at. Otherwise the first picked object with
// rounding decides, and with report 0 the caller gets the answer silently.
std::int16_t CheckRoundedObjectsScale(std::int16_t window, const Matrix4* matrix, std::int16_t report) {
  if (IsUniformScale(matrix, nullptr)) return 1;
  const WindowRecord& w = gWindowRecords[window];
  for (std::int16_t i = 0; i <= w.pickList->last; ++i) {
    const PickEntry& e = w.pickList->entries[i];
    if (!ValidObjectIndex(window, e.object) || !w.project.objects[e.object].rounding) continue;
    if (report) ShowError(kTransformMessages, kRoundedUnevenScale);
    return 0;
  }
  return 1;
}

// base and parameters are read for every kind that gets through, so neither may be null.
std::int16_t ApplyTransformToSelection(std::int16_t window, std::int16_t kind, const ModelPoint* base,
                                       const double parameters[3]) {
  WindowRecord& w = gWindowRecords[window];
  SpinBusyCursor(0);
  const bool copyMode = IsCopyMode();
  bool groups = false;
  for (std::int16_t i = 0; i <= w.pickList->last; ++i)
    if (w.pickList->entries[i].kind == kPickGroup) groups = true;
  // Where each object's copy went, for the groups copied over the copies.
  std::vector<std::int32_t> copies;
  // Sized before the first duplicate, so it is indexed by source object; -1 marks one not copied.
  // Left empty, it also tells the end of the function that no groups need copying.
  if (copyMode && groups) copies.assign(static_cast<std::size_t>(*w.project.lastObject + 1), -1);

  if (kind >= 5) {
    Matrix4 stored;
    ModelPoint origin{};
    if (kind == 5) {
      stored = gLastTransformMatrix;
      origin = gLastTransformBase;
    } else {
      if (!AppliedMacroTransform(base, &gCurrentTransform)) return kTransformFailed;
      stored = gCurrentTransform;
    }
    if (kind == 5) {
      // With the old base at x = 2 and the new one at x = 5, to is -3 and back is +3: the new base
      // is brought onto the old one, the stored matrix applied, and the shift undone.
      const ModelPoint to{origin.x - base->x, origin.y - base->y, origin.z - base->z};
      const ModelPoint back{-to.x, -to.y, -to.z};
      Matrix4 a, b, temp;
      MakeTranslationMatrix(&a, &to);
      MakeTranslationMatrix(&b, &back);
      MultiplyMatrices(&a, &stored, &temp);
      MultiplyMatrices(&temp, &b, &gCurrentTransform);
    }
  } else {
    gCurrentTransform = gInputTransform;
  }

  if (gTransformCopyMode == 4) {
    if (kind <= 4) {
      RecordMacroTransformation(&gCurrentTransform, base, kind, base, parameters);
    } else if (kind == 5) {
      // The last step again, turned about the new base.
      RecordMacroTransformation(&gCurrentTransform, base, static_cast<std::int16_t>(gLastTransformKind), base,
                                gLastTransformParams);
    } else {
      RecordMacroTransformation(&gCurrentTransform, base, -1, base, parameters);
      AppendMacroSlotSteps(kind, base);
    }
  }

  // Moves, rotations and mirrors skip the test. It comes before the walk, so a refusal leaves the
  // picked objects unchanged.
  if ((kind == 2 || kind == 3 || kind >= 5) && !CheckRoundedObjectsScale(window, &gCurrentTransform, 1))
    return kTransformRefused;

  // Marks where the journal stood, so that a failing hole can undo this application's steps and no
  // earlier ones; -1 stands for no journal position.
  const std::int32_t journalMark = w.journalNewest ? *w.journalNewest : -1;
  std::int32_t count = 0;
  SpinBusyCursor(0);
  const bool pointsPicked = AnyPointEntries(w.pickList);
  // Must run while the entries still name the old places and objects; the matching draw in
  // kHighlightColor follows once everything has moved.
  if (copyMode || pointsPicked) DrawPickList(window, w.pickList, -1, 0);
  const bool reflects = TransformReflects(&gCurrentTransform);

  std::int32_t current = -1;
  bool whole = false, drewCopy = false, lastWasObject = false;
  // Captures by reference, so it has to be called before whole, drewCopy and current are reset for
  // the next object.
  auto finish = [&](std::int32_t object) {
    if (object < 0 || !ValidObjectIndex(window, object)) return;
    ObjectRecord* o = &gWindowRecords[window].project.objects[object];
    // Once every point moved, the attached records follow (no point moves twice).
    if (!whole && AllPointsTransformed(o)) TransformObject(window, object, &gCurrentTransform, 1, kind);
    if (!drewCopy) RedrawObjectInViews(window, object, lastWasObject && kind != 4 ? 3 : 2);
  };

  for (std::int16_t i = 0; i <= gWindowRecords[window].pickList->last; ++i) {
    PickEntry e = gWindowRecords[window].pickList->entries[i];
    if (e.kind == kPickGroup || !ValidObjectIndex(window, e.object)) continue;
    // Flags and undo step belong to a run of neighbouring entries. Picks on A, A, B make two runs;
    // A, B, A would make three, the last with fresh flags for A.
    if (e.object != current) {
      finish(current);
      current = e.object;
      whole = drewCopy = false;
      ObjectRecord* o = &gWindowRecords[window].project.objects[e.object];
      // Twice the number of points: lastPoint 7 gives 16 flags, of which AllPointsTransformed
      // reads the first 8.
      if (FillScratchBuffer(o->lastPoint * 2 + 2, 1) != 0) return kTransformFailed;
      TextureMapping mapping;
      const bool textured = GetTextureMapping(o, o->ring, &mapping) == 0;
      const bool holeCopy = copyMode && ObjectHasPickedHole(gWindowRecords[window].pickList, e.object);
      // Recorded before anything moves. The coordinates step serves only when points alone change;
      // reversed faces, a texture mapping or a copied hole need the whole object.
      RecordUndoStep(window, reflects || textured || holeCopy ? kStepObjectChanged : kStepCoordinates, e.object);
      ++count;
    }
    ObjectRecord* o = &gWindowRecords[window].project.objects[current];
    lastWasObject = false;
    switch (e.kind) {
      case kPickPoint:
        TransformPickedPoint(window, kind, o, static_cast<std::int32_t>(e.subEntity), &gCurrentTransform);
        break;
      case kPickSegment:
        TransformPickedSegment(window, kind, o, e.subEntity, &gCurrentTransform);
        break;
      case kPickOutline:
      case kPickFace: {
        // A linked outline belongs to a picked hole and moves with the kPickHole entry; moving it
        // here too would apply the matrix twice.
        if (e.link >= 0) break;
        const bool outline = e.kind == kPickOutline;
        // These are last indices, so 0 means a single outline or face, and the pick then stands
        // for the whole object.
        if ((outline ? o->lastOutline : o->lastFace) > 0) {
          TransformPickedLoops(window, kind, o, e.subEntity, outline ? 1 : 0, &gCurrentTransform);
        } else {
          TransformObject(window, current, &gCurrentTransform, 1, kind);
          whole = true;
        }
        break;
      }
      case kPickObject:
      case kPickAreaObject: {
        if (copyMode) {
          const std::int32_t copy = DuplicateObject(window, current);
          if (copy < 0) return kTransformFailed;
          if (!copies.empty() && current < static_cast<std::int32_t>(copies.size())) copies[current] = copy;
          // The source stays as it is: its step gives way to the copy's.
          DiscardLastUndoStep(window);
          // count stays as it is, because this step replaces the one already counted for the
          // source.
          RecordUndoStep(window, kStepCreated, copy);
          current = copy;
          // From here on the work is on the copy, so the record and the flags must be the copy's,
          // not the source's.
          o = &gWindowRecords[window].project.objects[copy];
          if (FillScratchBuffer(o->lastPoint * 2 + 2, 1) != 0) return kTransformFailed;
        }
        TransformObject(window, current, &gCurrentTransform, 1, kind);
        whole = true;
        lastWasObject = true;
        // A reflection turns the loops the other way round, so the faces are reversed to keep
        // their orientation.
        if (reflects) ReverseAllFaces(&gWindowRecords[window].project.objects[current]);
        if (copyMode) {
          DrawNewObjectInViews(window, current);
          // Written to the list itself, since e is a local copy. The pick now names the new
          // object, and a further application starts from it.
          gWindowRecords[window].pickList->entries[i].object = current;
          drewCopy = true;
        }
        break;
      }
      case kPickHole:
        if (TransformPickedOpening(window, current, e.subEntity, kind, &gCurrentTransform) == 0) {
          // Everything this application did goes back.
          WindowRecord& r = gWindowRecords[window];
          // Steps lie at rising positions: those after the mark are this application's.
          while (r.journalNewest && *r.journalNewest > journalMark)
            if (UndoLastStep(window, r.journal, r.journalEnd, r.journalNewest, 1) == 0) break;
          RefreshUndoMenuText(window);
          // Keeps the steps just rolled back from being brought back by a redo.
          ClearRedoJournal();
          ClearPickList(window, r.pickList, 1);
          return kTransformFailed;
        }
        break;
      default:
        break;
    }
  }

  const std::int16_t inputPlane = gWindowRecords[window].inputPlane;
  count += TransformSelectedLights(window, inputPlane == 3 ? WindowReferencePlane(window, 3) : nullptr,
                                   &gCurrentTransform, gTransformCopyMode);
  // The walk closes an object when the next one begins, so the last is closed here; with no object
  // picked, current is -1 and nothing happens.
  finish(current);
  if (copyMode || pointsPicked) DrawPickList(window, gWindowRecords[window].pickList, kHighlightColor, 0);
  // Two objects and one light step give a compound of 3; a single step needs no wrapper.
  if (count > 1) RecordUndoStep(window, kStepCompound, count);
  if (gTransformCopyMode == 3) ++gUndoStepCount;
  gTransformStepsRecorded += count;
  if (count > 0) RefreshUndoMenuText(window);

  gLastTransformMatrix = gCurrentTransform;
  gLastTransformValid = 1;
  gLastTransformBase = *base;
  gLastTransformKind = kind;
  for (int c = 0; c < 3; ++c) gLastTransformParams[c] = parameters[c];

  // Runs after the walk because a group can be rebuilt only when all its objects' copies are
  // known.
  if (!copies.empty()) {
    PickList* list = gWindowRecords[window].pickList;
    for (std::int16_t i = 0; i <= list->last; ++i) {
      PickEntry& e = list->entries[i];
      if (e.kind != kPickGroup) continue;
      GroupNode* nodes = gWindowRecords[window].project.groupNodes;
      const std::int32_t parent = nodes[e.subEntity].parent;
      std::int32_t newNode = -1;
      // A group without a parent is passed 0 in place of its negative parent index.
      if (!RegroupSubtree(window, e.subEntity, parent < 0 ? 0 : parent, copies.data(), &newNode)) {
        return kTransformFailed;
      }
      gWindowRecords[window].pickList->entries[i].subEntity = newNode;
    }
  }
  if (copyMode) MarkPickedGroupNodes(window);
  return kTransformApplied;
}
