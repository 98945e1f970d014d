/*
 * Computes union, intersection, difference and splits of two flat surfaces in one plane and builds
 * new objects from the result. A pass projects both operands into shared contour tables, the first
 * as list 0 and the second as list 1, runs the polygon Boolean and reads its loops back from list
 * 2. The loops are sorted by direction: those that run like the first operand's first loop bound
 * faces, the others become holes. The tables are global, so passes run one after another, each
 * loading its operands afresh. Splits are made of two or three passes.
 */
#include "solids/surfacebool.h"

#include <cstdlib>
#include <limits>

#include "base/errors.h"
#include "model/attributes.h"
#include "model/groups.h"
#include "model/layers.h"
#include "model/objects.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "solids/contours.h"
#include "solids/polygonbool.h"
#include "solids/solidoptions.h"
#include "solids/worktables.h"

namespace {

// A point in the contour plane's coordinates for the dominant axis, and back.
ContourPoint projectPoint(const ModelPoint& p, std::int16_t axis) {
  // The coordinates are rotated in a circle, not exchanged in pairs, which keeps their handedness:
  // for kPlaneYZ, (1, 2, 3) becomes (2, 3, 1).
  if (axis == kPlaneYZ) return {p.y, p.z, p.x};
  if (axis == kPlaneZX) return {p.z, p.x, p.y};
  return {p.x, p.y, p.z};
}

// Undoes projectPoint for the same axis: for kPlaneYZ, where w holds x, (2, 3, 1) gives (1, 2, 3)
// again.
ModelPoint liftPoint(const ContourPoint& c, std::int16_t axis) {
  if (axis == kPlaneYZ) return {c.w, c.u, c.v};
  if (axis == kPlaneZX) return {c.v, c.w, c.u};
  return {c.u, c.v, c.w};
}

void freeTables() {
  FreeContourTables();
  FreePolygonBuffers();
}

// Deletes a result object that could not be finished, so that no half-built object stays.
void dropObject(std::int16_t window, std::int32_t object) {
  ProjectModel& project = gWindowRecords[window].project;
  ObjectRecord& o = project.objects[object];
  if (o.groupNode >= 0) RemoveGroupNode(project.groupNodes, o.groupNode);
  DeleteObject(window, object, 0);
  if (object == *project.lastObject) --*project.lastObject;
}

// A new empty object at the end of the project, recorded as created; -1 when memory is short.
std::int32_t newResultObject(std::int16_t window, std::int16_t colour, bool hasColour, std::int16_t origin) {
  ProjectModel& project = gWindowRecords[window].project;
  if (GrowObjectArray(window, 1)) {
    ReportMemoryError(kPartObjects, *project.lastObject);
    return -1;
  }
  std::int32_t index = ++*project.lastObject;
  RecordUndoStep(window, kStepCreated, index);
  ++gUndoStepCount;
  // Taken after GrowObjectArray, which may move the array.
  ObjectRecord& o = project.objects[index];
  if (hasColour) SetAttribute(&o.ring, kTagColor, &o.attributes, gWindowRecords[window].attributeTable, &colour);
  o.flagsWord = origin;  // the origin code
  SetToActiveLayer(window, index);
  return index;
}

// Appends a face whose outline ring runs from outline first to outline last.
bool addFace(ObjectRecord* o, std::int32_t first, std::int32_t last) {
  // AppendContourAsOutline chains outlines by number, so only the two ends need closing: for
  // outlines 4 to 6, outline 4 gets previous 6 and outline 6 gets next 4. The outlines must
  // therefore have been appended in one run.
  o->outlines[first].previous = last;
  o->outlines[last].next = first;
  if (GrowObjectFaces(o, 1)) {
    ReportMemoryError(kPartFaces, o->lastFace);
    return false;
  }
  std::int32_t face = ++o->lastFace;
  o->faces[face] = {first, 0, 0};
  for (std::int32_t k = first; k <= last; ++k) o->outlines[k].face = face;
  return true;
}

bool addGroupNode(std::int16_t window) {
  if (GrowGroupNodes(window, 2)) {
    ReportMemoryError(kPartGroupNodes, 2);
    return false;
  }
  AddNewObjectToGroupTree(window);
  return true;
}

// Turns the loops of a list by exchanging next and previous in their nodes. The old next is kept
// to walk on, and k ends the walk if the chain of loops should run in a circle.
void reverseLoops(std::int32_t list) {
  for (std::int32_t l = gContourLists[list].firstLoop, k = 0; l >= 0 && k <= gContourLoopLast;
       l = gContourLoops[l].next, ++k) {
    std::int32_t n = gContourLoops[l].firstNode;
    for (std::int32_t i = 0; i < gContourLoops[l].nodeCount; ++i) {
      ContourNode& c = gContourNodes[n];
      std::int32_t next = c.next;
      c.next = c.previous;
      c.previous = next;
      n = next;
    }
  }
}

// One pass of the Boolean: the index of the last object made, -2 for no result, -1 on failure;
// building tells whether a failure came while the result objects were built.
std::int32_t runPass(std::int16_t window, std::int16_t operation, std::int32_t first, std::int32_t second,
                     std::int16_t origin, bool* building) {
  *building = false;
  ObjectRecord* objects = gWindowRecords[window].project.objects;
  if (!AllOutlinesClosed(&objects[first]) || !AllOutlinesClosed(&objects[second])) {
    ShowError(kBooleanErrorList, 5);
    return -1;
  }
  if (!AllocContourTables()) return -1;
  if (!AllocPolygonBuffers()) {
    FreeContourTables();
    return -1;
  }
  Plane planeA, planeB;
  std::int16_t axisA, axisB;
  if (LoadSurfaceContours(&objects[first], 0, &planeA, &axisA) < 0) {
    freeTables();
    return -1;
  }
  // The direction of the first operand's first loop counts as that of an outer loop and later
  // separates outer loops from holes in the result.
  std::int16_t outer = ContourOrientation(gContourLoops[gContourLists[0].firstLoop].firstNode);
  // The plane in projected coordinates gives new crossing points their third coordinate.
  const double abc[3] = {planeA.a, planeA.b, planeA.c};
  // The normal is rotated like the points, so d stays valid: for kPlaneYZ, cu, cv and cw are b, c
  // and a.
  ContourPoint c = projectPoint({abc[0], abc[1], abc[2]}, axisA);
  gContourPlane.cu = c.u;
  gContourPlane.cv = c.v;
  gContourPlane.cw = c.w;
  gContourPlane.d = planeA.d;
  if (LoadSurfaceContours(&objects[second], 1, &planeB, &axisB) < 0) {
    freeTables();
    return -1;
  }
  // Both operands must use the same axis, or u and v would mean different coordinates in the two
  // lists.
  if (axisA != axisB || ComparePlanes(&planeA, &planeB) != 1) {
    freeTables();
    ShowError(kBooleanErrorList, 14);
    return -1;
  }
  std::int32_t key = operation;
  if (operation == 2) {
    // Where the second operand cuts into the first, the border of the difference runs against the
    // second's own direction, so its loops are turned before the run. Operation 2 then goes with
    // key 0; otherwise key equals operation.
    reverseLoops(1);
    key = 0;
  }
  if (!RunPolygonBoolean(0, 1, operation, key, 1)) {
    freeTables();
    ShowError(kBooleanErrorList, 15);
    return -1;
  }
  if (gContourLists[2].firstLoop < 0) {
    freeTables();
    return -2;
  }
  std::int16_t colour = 0;
  const ObjectRecord& a = gWindowRecords[window].project.objects[first];
  // The result takes the colour of the pass's first operand, which in a swapped pass is the
  // caller's second object; -1 is handed on for no colour.
  bool hasColour = GetAttribute(a.ring, kTagColor, &a.attributes, gWindowRecords[window].attributeTable, &colour) == 0;
  *building = true;
  std::int32_t result = BuildSurfaceBooleanResult(window, hasColour ? colour : -1, origin, axisA, outer);
  freeTables();
  return result;
}

}  // namespace

// Looks only at the first segment of each outline: a missing previous there marks an open chain.
// An object without outlines counts as closed.
std::int16_t AllOutlinesClosed(const ObjectRecord* object) {
  for (std::int32_t o = 0; o <= object->lastOutline; ++o) {
    std::int32_t s = object->outlines[o].firstSegment;
    if (s < 0) continue;  // a deleted outline
    if (object->segments[s].previous < 0) return 0;
  }
  return 1;
}

std::int32_t LoadSurfaceContours(const ObjectRecord* object, std::int32_t list, Plane* plane, std::int16_t* axis) {
  gContourLists[list] = {list, gContourLoopLast + 1};
  for (std::int32_t s = 0; s <= object->lastSegment; ++s) {
    if (object->segments[s].mate != -1) {
      ShowError(kBooleanErrorList, 4);
      return -1;
    }
  }
  OutlinePlaneChecked(object, 0, plane);
  const double normal[3] = {plane->a, plane->b, plane->c};
  *axis = DominantAxis(normal);
  // Points of both operands share one table: with gContourPointLast at 7, offset is 8 and the
  // object's point 2 becomes 10.
  const std::int32_t offset = gContourPointLast + 1;
  if (!GrowContourPoints(gContourPointLast, object->lastPoint + 1)) return -1;
  for (std::int32_t p = 0; p <= object->lastPoint; ++p)
    gContourPoints[++gContourPointLast] = projectPoint(object->points[p], *axis);
  std::int32_t firstLoop = gContourLoopLast + 1;
  for (std::int32_t o = 0; o <= object->lastOutline; ++o) {
    std::int32_t start = object->outlines[o].firstSegment;
    if (start < 0) continue;
    if (!GrowContourLoops(gContourLoopLast, 1)) return -1;
    std::int32_t loop = gContourLoopLast + 1;
    std::int32_t firstNode = gContourNodeLast + 1;
    std::int32_t count = 0;
    // The ring is followed at most once round the segment array.
    for (std::int32_t s = start; s >= 0 && count <= object->lastSegment; ++count) {
      if (!GrowContourNodes(gContourNodeLast, 1)) return -1;
      std::int32_t n = ++gContourNodeLast;
      gContourNodes[n] = {loop, offset + object->segments[s].startPoint, n - 1, n + 1, kContactNone, -1, kSideUnknown};
      s = object->segments[s].next;
      if (s == start) {
        // The break skips the loop's own increment, so the last node is counted here: a triangle
        // leaves with count 3.
        ++count;
        break;
      }
    }
    if (count == 0) continue;
    gContourNodes[gContourNodeLast].next = firstNode;
    gContourNodes[firstNode].previous = gContourNodeLast;
    gContourLoops[++gContourLoopLast] = {list, firstNode, count, 3, loop + 1};
  }
  // Each loop names the following number as its next, so the last one is cut off here. The list's
  // first loop was set in advance and is withdrawn if none was added.
  if (gContourLoopLast >= firstLoop)
    gContourLoops[gContourLoopLast].next = -1;
  else
    gContourLists[list].firstLoop = -1;
  return list;
}

// Each node gets a new point of its own, none shared with other outlines. The outline is given
// face lastFace + 1, which does not exist yet, so addFace must follow before any other face is
// added. After a failure the object is left partly filled for the caller to drop.
std::int32_t AppendContourAsOutline(std::int32_t loop, ObjectRecord* object, std::int16_t axis) {
  std::int32_t outline = object->lastOutline + 1;
  std::int32_t first = object->lastSegment + 1;
  std::int32_t n = gContourLoops[loop].firstNode;
  std::int32_t count = gContourLoops[loop].nodeCount;
  for (std::int32_t k = 0; k < count; ++k) {
    if (GrowObjectSegments(object, 1)) {
      ReportMemoryError(kPartSegments, object->lastSegment);
      return -1;
    }
    if (GrowObjectPoints(object, 1)) {
      ReportMemoryError(kPartPoints, object->lastPoint);
      return -1;
    }
    // Result walks leave their nodes' point indices negated.
    object->points[++object->lastPoint] = liftPoint(gContourPoints[std::abs(gContourNodes[n].point)], axis);
    std::int32_t s = ++object->lastSegment;
    object->segments[s] = {object->lastPoint, 0, -1, s - 1, s + 1, outline};
    n = gContourNodes[n].next;
  }
  if (count > 0) {
    object->segments[first].previous = object->lastSegment;
    object->segments[object->lastSegment].next = first;
  }
  if (GrowObjectOutlines(object, 1)) {
    ReportMemoryError(kPartOutlines, object->lastOutline);
    return -1;
  }
  ++object->lastOutline;
  object->outlines[outline] = {count > 0 ? first : -1, 0, outline - 1, outline + 1, object->lastFace + 1};
  return outline;
}

// Strikes from each outer loop's list the entries that a listed loop has in its own list. Say 0 is
// an outer loop, 1 a hole in it, 2 an island in the hole and 3 a hole in the island: 0 lists 1, 2
// and 3, and 2 lists 3, so 3 is struck from 0. Island 2 stays in 0's list, as holes have no list,
// and is passed over when the holes are appended.
void KeepDirectContainment() {
  constexpr std::int32_t kRemoved = std::numeric_limits<std::int32_t>::min();
  for (std::int32_t i = 0; i <= gLoopRecordLast; ++i) {
    const LoopRecord& r = gLoopRecords[i];
    if (r.first < 0) continue;
    for (std::int32_t x = r.first; x <= r.last; ++x) {
      std::int32_t a = gLoopIndexList[x];
      if (a == kRemoved) continue;
      const LoopRecord& inner = gLoopRecords[a];
      if (inner.first < 0) continue;
      for (std::int32_t y = r.first; y <= r.last; ++y)
        for (std::int32_t z = inner.first; z <= inner.last; ++z)
          if (gLoopIndexList[y] != kRemoved && gLoopIndexList[y] == gLoopIndexList[z]) gLoopIndexList[y] = kRemoved;
    }
  }
  // Closing the gaps waits for a second pass, because the first still reads the ranges of other
  // loops. out never overtakes x, so a range can be packed in place; one left empty becomes -1 to
  // -1.
  for (std::int32_t i = 0; i <= gLoopRecordLast; ++i) {
    LoopRecord& r = gLoopRecords[i];
    if (r.first < 0) continue;
    std::int32_t out = r.first;
    for (std::int32_t x = r.first; x <= r.last; ++x)
      if (gLoopIndexList[x] != kRemoved) gLoopIndexList[out++] = gLoopIndexList[x];
    if (out == r.first)
      r.first = r.last = -1;
    else
      r.last = out - 1;
  }
}

std::int32_t BuildSurfaceBooleanResult(std::int16_t window, std::int16_t colour, std::int16_t origin,
                                       std::int16_t axis, std::int16_t outer) {
  std::int32_t count = 0;
  std::int32_t firstLoop = -1;
  for (std::int32_t l = gContourLists[2].firstLoop, k = 0; l >= 0 && k <= gContourLoopLast;
       l = gContourLoops[l].next, ++k) {
    if (gContourLoops[l].listId != 2) continue;
    if (firstLoop < 0) firstLoop = l;
    ++count;
  }
  if (count == 0) return -2;
  const bool hasColour = colour >= 0;
  if (count == 1) {
    std::int32_t index = newResultObject(window, colour, hasColour, origin);
    if (index < 0) return -1;
    ObjectRecord* o = &gWindowRecords[window].project.objects[index];
    std::int32_t outline = AppendContourAsOutline(firstLoop, o, axis);
    if (outline < 0 || !addFace(o, outline, outline) || !addGroupNode(window)) {
      dropObject(window, index);
      return -1;
    }
    return index;
  }
  if (!AllocLoopTables()) return -1;
  gLoopRecordLast = -1;
  gLoopIndexLast = -1;
  bool ok = true;
  for (std::int32_t l = gContourLists[2].firstLoop, k = 0; ok && l >= 0 && k <= gContourLoopLast;
       l = gContourLoops[l].next, ++k) {
    if (gContourLoops[l].listId != 2) continue;
    if (!GrowLoopRecords(gLoopRecordLast, 1)) {
      ok = false;
      break;
    }
    gLoopRecords[++gLoopRecordLast] = {l, ContourOrientation(gContourLoops[l].firstNode), -1, -1};
  }
  // Every loop inside an outer loop is listed with it.
  for (std::int32_t j = 0; ok && j <= gLoopRecordLast; ++j) {
    if (gLoopRecords[j].orientation != outer) continue;
    if (!LoadContourIntoPolygonBuffer(gContourLoops[gLoopRecords[j].outline].firstNode)) {
      ok = false;
      break;
    }
    for (std::int32_t k = 0; ok && k <= gLoopRecordLast; ++k) {
      if (k == j) continue;
      std::int32_t n = gContourLoops[gLoopRecords[k].outline].firstNode;
      const ContourPoint& p = gContourPoints[std::abs(gContourNodes[n].point)];
      const ContourPoint& q = gContourPoints[std::abs(gContourNodes[gContourNodes[n].next].point)];
      // Tests the middle of the loop's first edge, not a corner, as a corner may touch loop j: (0,
      // 0) and (4, 2) give (2, 1).
      std::int16_t inside = PointInPolygonBuffer((p.u + q.u) / 2, (p.v + q.v) / 2);
      if (inside < 0 || (inside == 1 && !GrowLoopIndexList(gLoopIndexLast, 1))) {
        ok = false;
        break;
      }
      if (inside != 1) continue;
      // Entries are record numbers, not contour loop numbers. Those of j are added in one run, so
      // first and last enclose them and nothing else.
      gLoopIndexList[++gLoopIndexLast] = k;
      if (gLoopRecords[j].first < 0) gLoopRecords[j].first = gLoopIndexLast;
      gLoopRecords[j].last = gLoopIndexLast;
    }
  }
  if (!ok) {
    FreeLoopTables();
    return -1;
  }
  KeepDirectContainment();
  // When all faces go into one object, its group node waits for the face of this last outer loop.
  std::int32_t lastOuter = -1;
  for (std::int32_t m = 0; m <= gLoopRecordLast; ++m)
    if (gLoopRecords[m].orientation == outer) lastOuter = m;
  std::int32_t index = -1;
  std::int32_t made = 0;  // objects made and still without their group node
  std::int32_t firstMade = *gWindowRecords[window].project.lastObject + 1;
  for (std::int32_t m = 0; m <= gLoopRecordLast; ++m) {
    if (gLoopRecords[m].orientation != outer) continue;
    if (gNewObjectsStatus == 1 || index < 0) {
      index = newResultObject(window, colour, hasColour, origin);
      if (index < 0) {
        ok = false;
        break;
      }
      ++made;
    }
    ObjectRecord* o = &gWindowRecords[window].project.objects[index];
    std::int32_t first = AppendContourAsOutline(gLoopRecords[m].outline, o, axis);
    std::int32_t last = first;
    if (first < 0) {
      ok = false;
      break;
    }
    const LoopRecord& r = gLoopRecords[m];
    // The test of r.first is needed: an empty range is -1 to -1, and x <= r.last alone would let x
    // = -1 through.
    for (std::int32_t x = r.first; ok && r.first >= 0 && x <= r.last; ++x) {
      const LoopRecord& hole = gLoopRecords[gLoopIndexList[x]];
      // A loop running the outer way is an island, which gets a face of its own in its turn.
      if (hole.orientation == outer) continue;
      last = AppendContourAsOutline(hole.outline, o, axis);
      if (last < 0) ok = false;
    }
    if (!ok || !addFace(o, first, last)) {
      ok = false;
      break;
    }
    if (gNewObjectsStatus == 1 || m == lastOuter) {
      if (!addGroupNode(window)) {
        ok = false;
        break;
      }
      made = 0;
    }
  }
  FreeLoopTables();
  if (!ok) {
    // Only the object being built is dropped; finished ones stay with their undo steps.
    if (made > 0 && index >= firstMade) dropObject(window, index);
    return -1;
  }
  return index;
}

std::int16_t RunPolygonBoolean(std::int32_t first, std::int32_t second, std::int32_t operation, std::int32_t key,
                               std::int16_t method) {
  // Other methods run nothing and hand back their own number; runPass passes 1 and takes 0 as
  // failure.
  if (method != 1) return method;
  // No copy of the node table: the shadow sweep calls the polygon Boolean itself and reads
  // only the result loops.
  return PolygonBoolean(first, second, operation, key, 0);
}

std::int32_t BooleanSurfaceObjects(std::int16_t window, std::int16_t operation, std::int32_t first,
                                   std::int32_t second, std::int16_t origin) {
  struct Pass {
    std::int16_t operation;
    bool swapped;
  };
  // Operation 3 runs first minus second, then the intersection; 4 adds second minus first by
  // swapping the operands. Any other operation is a single pass.
  Pass passes[3] = {{operation, false}, {0, false}, {0, false}};
  std::int32_t count = 1;
  if (operation == 3 || operation == 4) {
    passes[0] = {2, false};
    passes[1] = {1, false};
    count = 2;
    if (operation == 4) {
      passes[2] = {2, true};
      count = 3;
    }
  }
  std::int32_t result = -1;
  // Each pass loads the operands again, because a difference turns the loops of its second one in
  // the tables. When all passes run, the caller gets the last one's result.
  for (std::int32_t i = 0; i < count; ++i) {
    const Pass& p = passes[i];
    bool building;
    result = p.swapped ? runPass(window, p.operation, second, first, origin, &building)
                       : runPass(window, p.operation, first, second, origin, &building);
    if (result == -2) return -2;
    // A failed build leaves the next pass to run; a failure before it ends the operation.
    if (result == -1 && !building) return -1;
  }
  return result;
}
