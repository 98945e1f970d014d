/*
 * Moves a single object point by a matrix if it is marked.
 */
#include "tools/edit/markedpoints.h"

#include "model/arrays.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/windows.h"
#include "views/planes.h"

void TransformMarkedPoint(std::int16_t window, std::int32_t, ObjectRecord* object, std::int32_t point,
                          const Matrix4* matrix) {
  if (!gScratchBuffer || point < 0 || point >= gScratchBufferSize || point > object->lastPoint ||
      !gScratchBuffer[point])
    return;
  // Clearing the mark first means a repeated call for the same point does not move it twice.
  gScratchBuffer[point] = 0;
  ModelPoint& p = object->points[point];
  const bool arbitrary = gWindowRecords[window].inputPlane == 3;
  const ReferencePlane* plane = WindowReferencePlane(window, 3);
  // The matrix then acts in plane coordinates.
  if (arbitrary) WorldToPlane(plane, &p, false);
  TransformPoint(matrix, &p);
  if (arbitrary) PlaneToWorld(plane, &p);
}
