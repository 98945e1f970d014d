/*
 * Splits an object into one new object per group of faces connected through mated segments.
 * SeparateObjectIntoParts expects the mates along the dividing edges to be cut already;
 * LabelConnectedFaces then writes a part number per face into the shared gFaceLabels, and
 * BuildPartObjects copies the faces part by part, sizing its arrays with CountPartElements. The
 * labels must stay untouched between these steps. The source object is kept, and its mates are
 * linked again on the way out, whether the split worked or not.
 */
#include "solids/separate.h"

#include <algorithm>

#include "base/busy.h"
#include "base/errors.h"
#include "model/attributes.h"
#include "model/compaction.h"
#include "model/groups.h"
#include "model/layers.h"
#include "model/matelinks.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/operandstatus.h"
#include "model/picklist.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "solids/solidbool.h"

// Indexed by face. The table grows but does not shrink, so entries beyond the current object's
// lastFace are leftovers.
std::vector<std::int32_t> gFaceLabels;

namespace {

ObjectRecord& separateObject(std::int16_t window, std::int32_t object) {
  return gWindowRecords[window].project.objects[object];
}

bool separateGrowLabels(const ObjectRecord* o) {
  // The room exceeds the lastFace + 1 labels needed, so the resize in LabelConnectedFaces, which
  // catches nothing itself, has no work to do after this call.
  const std::size_t need = static_cast<std::size_t>(std::max<std::int32_t>(o->lastFace, 0)) + 5;
  if (gFaceLabels.size() >= need) return true;
  try {
    gFaceLabels.resize(need);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

namespace separate {

// An unmated segment passes -1 here and gets -1 back, which stops the flood at open edges.
std::int32_t segmentFace(const ObjectRecord* o, std::int32_t s) {
  if (s < 0 || s > o->lastSegment) return -1;
  const std::int32_t outline = o->segments[s].outline;
  return outline < 0 || outline > o->lastOutline ? -1 : o->outlines[outline].face;
}

}  // namespace separate

// Reads the mates from a's side alone, so it relies on mate links being mutual. Once found is set,
// the remaining visits do nothing.
std::int16_t FacesAreAdjacent(const ObjectRecord* object, std::int32_t a, std::int32_t b) {
  std::int16_t found = 0;
  separate::forEachFaceSegment(object, a, [&](std::int32_t s) {
    const std::int32_t m = object->segments[s].mate;
    if (found || m < 0) return;
    separate::forEachFaceSegment(object, b, [&](std::int32_t t) {
      if (t == m) found = 1;
    });
  });
  return found;
}

// A flood over the mate links from the lowest unlabelled face: the parts come out
// numbered as the pairwise sweeps would number them, in one pass over the segments.
std::int32_t LabelConnectedFaces(const ObjectRecord* object) {
  // Returns the highest part number, so 0 means one part or no faces. Five faces with 0-2 and 1-4
  // mated get labels 0, 1, 0, 2, 1, and the result is 2.
  const std::int32_t faces = object->lastFace + 1;
  if (static_cast<std::int32_t>(gFaceLabels.size()) < faces) gFaceLabels.resize(static_cast<std::size_t>(faces));
  std::fill(gFaceLabels.begin(), gFaceLabels.begin() + faces, kUnlabelledFace);
  std::vector<std::int32_t> stack;
  std::int32_t part = -1;
  for (std::int32_t start = 0; start < faces; ++start) {
    if (gFaceLabels[start] != kUnlabelledFace) continue;
    gFaceLabels[start] = ++part;
    stack.assign(1, start);
    while (!stack.empty()) {
      const std::int32_t f = stack.back();
      stack.pop_back();
      separate::forEachFaceSegment(object, f, [&](std::int32_t s) {
        const std::int32_t g = separate::segmentFace(object, object->segments[s].mate);
        if (g >= 0 && g < faces && gFaceLabels[g] == kUnlabelledFace) {
          // Labelling before the push keeps a face from entering the stack twice.
          gFaceLabels[g] = part;
          stack.push_back(g);
        }
      });
    }
    SpinBusyCursor(1);
  }
  return std::max<std::int32_t>(part, 0);
}

// Counts start at 1, leaving one spare entry of each kind: a tetrahedron gives 5 faces, 5
// outlines, 13 segments and 5 points. The faces passed over must match those BuildPartObjects
// passes over.
PartElementCounts CountPartElements(const ObjectRecord* object, std::int32_t part) {
  PartElementCounts c{1, 1, 1, 1};
  std::vector<std::uint8_t> seen(static_cast<std::size_t>(object->lastPoint + 1), 0);
  for (std::int32_t f = 0; f <= object->lastFace; ++f) {
    if (gFaceLabels[f] != part || object->faces[f].firstOutline < 0) continue;
    ++c.faces;
    const std::int32_t first = object->faces[f].firstOutline;
    for (std::int32_t k = first, g = 0; k >= 0 && g <= object->lastOutline; ++g) {
      ++c.outlines;
      k = object->outlines[k].next;
      if (k == first) break;
    }
    separate::forEachFaceSegment(object, f, [&](std::int32_t s) {
      ++c.segments;
      const std::int32_t p = object->segments[s].startPoint;
      if (p >= 0 && p <= object->lastPoint && !seen[p]) {
        seen[p] = 1;
        ++c.points;
      }
    });
  }
  return c;
}

std::int32_t BuildPartObjects(std::int16_t window, std::int32_t lastPart, std::int32_t object) {
  ProjectModel& project = gWindowRecords[window].project;
  const AttributeTagTable* table = gWindowRecords[window].attributeTable;
  bool closed = true;
  {
    const ObjectRecord& o = separateObject(window, object);
    // One segment without a mate or a predecessor makes the object open, which rules out the
    // nesting step at the end.
    for (std::int32_t s = 0; s <= o.lastSegment && closed; ++s)
      closed = o.segments[s].mate >= 0 && o.segments[s].previous >= 0;
  }
  const std::int32_t first = *project.lastObject + 1;
  std::vector<std::int32_t> pointMap;
  for (std::int32_t part = 0; part <= lastPart; ++part) {
    if (GrowObjectArray(window, 1)) {
      ReportMemoryError(kPartObjects, *project.lastObject);
      return -1;
    }
    SpinBusyCursor(1);
    const std::int32_t index = ++*project.lastObject;
    RecordUndoStep(window, kStepCreated, index);
    ++gUndoStepCount;
    SetToActiveLayer(window, index);
    const PartElementCounts c = CountPartElements(&separateObject(window, object), part);
    if (ReserveNewObjectArrays(window, index, c.faces, c.outlines, c.segments, c.points)) {
      // The reservation gave the slot back: its step goes too.
      DiscardLastUndoStep(window);
      --gUndoStepCount;
      return -1;
    }
    if (CopyObjectAttributes(window, object, window, index, 0)) {
      ReportMemoryError(-1, -1);
      return -1;
    }
    // Both references are taken anew for each part, after GrowObjectArray, so none is held while
    // the object table grows.
    const ObjectRecord& src = separateObject(window, object);
    ObjectRecord& dst = separateObject(window, index);
    dst.flagsWord = src.flagsWord;
    // Maps source points to points of this part, -1 meaning not copied yet. It restarts with each
    // part because parts do not share points.
    pointMap.assign(static_cast<std::size_t>(src.lastPoint + 1), -1);
    for (std::int32_t f = 0; f <= src.lastFace; ++f) {
      if (gFaceLabels[f] != part || src.faces[f].firstOutline < 0) continue;
      if (GrowObjectFaces(&dst, 1)) {
        ReportMemoryError(kPartFaces, dst.lastFace);
        return -1;
      }
      const std::int32_t nf = ++dst.lastFace;
      dst.faces[nf] = {dst.lastOutline + 1, 0, src.faces[f].faceWord};
      if (src.faces[f].ring > 0 &&
          CopyAttributes(src.faces[f].ring, &src.attributes, table, &dst.faces[nf].ring, &dst.attributes, table, kTagAll)) {
        ReportMemoryError(-1, -1);
        return -1;
      }
      SpinBusyCursor(1);
      const std::int32_t firstNewOutline = dst.lastOutline + 1;
      const std::int32_t firstOutline = src.faces[f].firstOutline;
      for (std::int32_t k = firstOutline, g = 0; k >= 0 && g <= src.lastOutline; ++g) {
        if (GrowObjectOutlines(&dst, 1)) {
          ReportMemoryError(kPartOutlines, dst.lastOutline);
          return -1;
        }
        const std::int32_t no = ++dst.lastOutline;
        // The neighbours are provisional, as if outlines formed a plain list; the ends are joined
        // into a ring once the face is complete.
        dst.outlines[no] = {dst.lastSegment + 1, 0, no - 1, no + 1, nf};
        const std::int32_t s0 = src.outlines[k].firstSegment;
        const bool open = s0 >= 0 && src.segments[s0].previous < 0;
        const std::int32_t firstNewSegment = dst.lastSegment + 1;
        for (std::int32_t s = s0, g2 = 0; s >= 0 && g2 <= src.lastSegment; ++g2) {
          const std::int32_t p = src.segments[s].startPoint;
          if (pointMap[p] < 0) {
            pointMap[p] = AddUniquePoint(&dst, &src.points[p]);
            if (pointMap[p] < 0) {
              ReportMemoryError(kPartPoints, dst.lastPoint);
              return -1;
            }
          }
          if (GrowObjectSegments(&dst, 1)) {
            ReportMemoryError(kPartSegments, dst.lastSegment);
            return -1;
          }
          const std::int32_t ns = ++dst.lastSegment;
          dst.segments[ns] = {pointMap[p], 0, -1, ns - 1, ns + 1, no};
          s = src.segments[s].next;
          if (s == s0) break;
        }
        // An outline without segments has no ends to correct. For new segments 8 to 11, a closed
        // outline links 11 back to 8; an open one gets -1 at both ends.
        if (dst.lastSegment >= firstNewSegment) {
          dst.segments[firstNewSegment].previous = open ? -1 : dst.lastSegment;
          dst.segments[dst.lastSegment].next = open ? -1 : firstNewSegment;
        }
        k = src.outlines[k].next;
        if (k == firstOutline) break;
      }
      dst.outlines[firstNewOutline].previous = dst.lastOutline;
      dst.outlines[dst.lastOutline].next = firstNewOutline;
    }
    SpinBusyCursor(1);
    // Mates are looked up after the last face is copied, since a mate may belong to a face that
    // comes later.
    LinkMateSegments(&dst);
    if (GrowGroupNodes(window, 2)) {
      ReportMemoryError(kPartGroupNodes, 2);
      return -1;
    }
    AddNewObjectToGroupTree(window);
    if (auto f = gModelViewNotices->drawNewObject) f(window, index);
  }
  if (closed && lastPart > 0) MergeNestedObjects(window, first, *project.lastObject);
  return *project.lastObject;
}

std::int16_t SeparateObjectIntoParts(std::int16_t window, std::int32_t object, std::int32_t* count) {
  ObjectRecord* o = &separateObject(window, object);
  if (!separateGrowLabels(o)) {
    ReportMemoryError(1080, 0);
    RelinkAllMateSegments(o);
    return 0;
  }
  const std::int32_t lastPart = LabelConnectedFaces(o);
  SpinBusyCursor(1);
  // Returns 1 without raising count, so success alone does not tell the caller that the object was
  // split.
  if (lastPart == 0) {
    // Cut edges that split nothing are joined again.
    RelinkAllMateSegments(o);
    return 1;
  }
  const std::int32_t steps = gUndoStepCount;
  const std::int32_t built = BuildPartObjects(window, lastPart, object);
  // Relinking comes before the test of built so that a failed build restores the source too. The
  // object is looked up again because the table has grown since o was taken.
  RelinkAllMateSegments(&separateObject(window, object));
  if (built < 0) return 0;
  const std::int32_t made = gUndoStepCount - steps;
  if (made > 1) {
    // Groups the steps into one. With 4 steps before and 3 made, the compound step covers 3 and
    // the count goes from 7 to 5.
    RecordUndoStep(window, kStepCompound, made);
    gUndoStepCount = steps + 1;
  }
  ApplyOperandStatus(window, object);
  SpinBusyCursor(1);
  // Counts objects that were split, not the parts made.
  ++*count;
  return 1;
}
