/*
 * Shifts the marked points of one preview buffer into the same indices of another.
 */
#include "input/pickcalls.h"

#include <cfloat>

#include "model/picklist.h"
#include "materials/attributes.h"
#include "model/attributes.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/projection.h"
#include "model/windows.h"
#include "views/arbitraryplane.h"
#include "views/objectdraw.h"
#include "views/planes.h"
#include "views/viewstate.h"

void TranslatePreviewPoints(double dx, double dy, double dz, const PreviewBuffer* source, PreviewBuffer* destination) {
  if (!source || !destination || !source->lastPoint || !destination->pointCapacity || !source->pointLinks) return;
  const std::int32_t last = *source->lastPoint;
  // A result that would not fit is refused whole: last 3 needs a capacity of 4.
  if (last >= *destination->pointCapacity) return;
  for (std::int32_t i = 0; i <= last; ++i) {
    // Unmarked points leave whatever the destination already holds at that index.
    if (source->pointLinks[i] != 1) continue;
    const ModelPoint& p = source->worldPoints[i];
    destination->worldPoints[i] = ModelPoint{p.x + dx, p.y + dy, p.z + dz};
  }
}
