/*
 * Duplicates an object as a new last record of its project, or appends one object's topology to
 * another's arrays. Duplication runs in stages: grow the array, copy the record, copy the
 * attributes, name the copy, then enter it in the group tree; a failure once the slot is taken
 * goes through one undo step. Appending grows all four arrays before it writes a record, then
 * moves every link by the destination's old sizes.
 */
#include "model/duplicate.h"

#include "base/errors.h"
#include "model/arrays.h"
#include "model/copyname.h"
#include "model/groups.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/topology.h"
#include "model/windows.h"

std::int32_t DuplicateObject(std::int16_t window, std::int32_t object) {
  ProjectModel& project = gWindowRecords[window].project;
  if (GrowObjectArray(window, 1)) {
    ReportMemoryError(kPartObjects, *project.lastObject);
    return -1;
  }
  const std::int32_t copy = ++*project.lastObject;
  // Lowers the last index only if it still names the copy after DeleteObject, so the slot is not
  // given back twice.
  auto fail = [&] {
    DeleteObject(window, copy, 0);
    if (copy == *project.lastObject) --*project.lastObject;
    return -1;
  };
  if (!CopyObject(&project.objects[object], &project.objects[copy])) return fail();
  if (CopyObjectAttributes(window, object, window, copy, 1) != 0) return fail();
  const ObjectRecord* source = &project.objects[object];
  char name[kNameSize];
  if (GetObjectName(source, source->ring, kTagName, name) == 0)
    NameObject(window, copy, name, 1);
  else
    NameObject(window, copy, nullptr, 0);
  // Room for the nodes is secured before the tree is touched, while the copy can still be undone.
  if (GrowGroupNodes(window, 2)) {
    ReportMemoryError(kPartGroupNodes, 2);
    return fail();
  }
  AddNewObjectToGroupTree(window);
  return copy;
}

std::int16_t AppendObjectTopology(std::int16_t window, ObjectRecord* destination, const ObjectRecord* source) {
  const std::int32_t F = source->lastFace + 1, O = source->lastOutline + 1, G = source->lastSegment + 1,
                     P = source->lastPoint + 1;
  // An object can't be appended to itself; merging an index into itself ends here with -1.
  if (F <= 0 || destination == source) return -1;
  ObjectRecord* d = destination;
  if (GrowObjectFaces(d, F)) {
    ReportMemoryError(kPartFaces, d->lastFace);
    return -1;
  }
  if (GrowObjectOutlines(d, O)) {
    ReportMemoryError(kPartOutlines, d->lastOutline);
    return -1;
  }
  if (GrowObjectSegments(d, G)) {
    ReportMemoryError(kPartSegments, d->lastSegment);
    return -1;
  }
  if (GrowObjectPoints(d, P)) {
    ReportMemoryError(kPartPoints, d->lastPoint);
    return -1;
  }
  // The old last indices are kept because they give the offsets: with ds = 11, a source mate of 3
  // becomes 15, while a negative link stays as it is.
  const std::int32_t df = d->lastFace, dO = d->lastOutline, ds = d->lastSegment, dp = d->lastPoint;
  auto shift = [](std::int32_t value, std::int32_t by) { return value < 0 ? value : value + by; };
  for (std::int32_t j = 0; j < P; ++j) d->points[dp + 1 + j] = source->points[j];
  for (std::int32_t j = 0; j < G; ++j) {
    const SegmentRecord& s = source->segments[j];
    d->segments[ds + 1 + j] = {shift(s.startPoint, dp + 1), 0, shift(s.mate, ds + 1), shift(s.previous, ds + 1),
                               shift(s.next, ds + 1), shift(s.outline, dO + 1)};
  }
  for (std::int32_t j = 0; j < O; ++j) {
    const OutlineRecord& o = source->outlines[j];
    d->outlines[dO + 1 + j] = {shift(o.firstSegment, ds + 1), 0, shift(o.previous, dO + 1), shift(o.next, dO + 1),
                               shift(o.face, df + 1)};
  }
  for (std::int32_t j = 0; j < F; ++j) d->faces[df + 1 + j] = {shift(source->faces[j].firstOutline, dO + 1), 0, source->faces[j].faceWord};
  // The last indices rise only once the records are filled, so a failed growth above leaves them
  // unchanged. A nonzero code from the attribute copy below comes after the topology has been
  // appended.
  d->lastPoint += P;
  d->lastOutline += O;
  d->lastSegment += G;
  d->lastFace += F;
  return CopyPartAttributes(window, source, d, df + 1, dO + 1, ds + 1);
}

std::int16_t MergeObjectInto(std::int16_t window, std::int32_t destination, std::int32_t source) {
  ObjectRecord* objects = gWindowRecords[window].project.objects;
  return AppendObjectTopology(window, &objects[destination], &objects[source]);
}
