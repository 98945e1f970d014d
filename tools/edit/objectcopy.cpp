/*
 * Applies a 4 x 4 matrix to picked points, segments, outlines and faces, or to a whole object with
 * its attached records. The segment and loop functions work out which points a pick covers and
 * hand each to TransformPickedPoint, which consults a byte per point in the shared gScratchBuffer.
 * The byte is cleared on first use, so a corner shared by several picked parts moves once.
 */
#include "tools/edit/objectcopy.h"

#include <cmath>

#include "base/errors.h"
#include "materials/attributes.h"
#include "model/arrays.h"
#include "model/copyname.h"
#include "model/groups.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/recordtransform.h"
#include "model/topology.h"
#include "model/windows.h"
#include "symbols/instances.h"
#include "symbols/instancetransform.h"
#include "views/planes.h"

void TransformPickedPoint(std::int16_t window, std::int16_t, ObjectRecord* object, std::int32_t point,
                          const Matrix4* matrix) {
  if (point < 0 || point > object->lastPoint || point >= gScratchBufferSize || !gScratchBuffer) return;
  if (!gScratchBuffer[point]) return;
  // When two picked segments share point 5, the first request finds its byte set, clears it and
  // transforms the point; the second finds 0 and returns.
  gScratchBuffer[point] = 0;
  transformThroughInputPlane(window, matrix, &object->points[point]);
}

void TransformPickedSegment(std::int16_t window, std::int16_t kind, ObjectRecord* object, std::int32_t segment,
                            const Matrix4* matrix) {
  if (segment < 0 || segment > object->lastSegment) return;
  TransformPickedPoint(window, kind, object, object->segments[segment].startPoint, matrix);
  const std::int32_t next = object->segments[segment].next;
  if (next >= 0) TransformPickedPoint(window, kind, object, object->segments[next].startPoint, matrix);
}

void TransformPickedLoops(std::int16_t window, std::int16_t kind, ObjectRecord* object, std::int32_t index,
                          std::int16_t outlineFlag, const Matrix4* matrix) {
  for (std::int32_t outline = 0; outline <= object->lastOutline; ++outline) {
    if (outlineFlag ? outline != index : object->outlines[outline].face != index) continue;
    const std::int32_t first = object->outlines[outline].firstSegment;
    std::int32_t s = first;
    // The step count allows one visit per segment of the object, so the walk ends even if the
    // links never lead back to the first segment.
    for (std::int32_t steps = 0; s >= 0 && steps <= object->lastSegment; ++steps) {
      TransformPickedPoint(window, kind, object, object->segments[s].startPoint, matrix);
      s = object->segments[s].next;
      if (s == first) break;
    }
  }
}

void TransformObject(std::int16_t window, std::int32_t object, const Matrix4* matrix, std::int16_t useMarks,
                     std::int16_t kind) {
  WindowRecord& w = gWindowRecords[window];
  ObjectRecord* o = &w.project.objects[object];
  const std::int16_t inputPlane = w.inputPlane;
  if (useMarks) {
    for (std::int32_t p = 0; p <= o->lastPoint; ++p) TransformPickedPoint(window, kind, o, p, matrix);
  } else {
    // World coordinates throughout, whatever the input plane.
    w.inputPlane = 0;
    for (std::int32_t p = 0; p <= o->lastPoint; ++p) TransformPoint(matrix, &o->points[p]);
  }
  // Without marks the input plane is still 0 here, so the attached records are transformed in the
  // same world coordinates as the points; it is put back only after the last of them.
  TransformControlRecords(window, o, matrix);
  TransformTextRecord(window, o, matrix);
  TransformRoundingRecord(window, o, matrix);
  TransformTextureMappings(window, object, matrix, 0);
  if (o->symbol) TransformInstance(window, o->symbol, kind, matrix);
  if (!useMarks) w.inputPlane = inputPlane;
}

