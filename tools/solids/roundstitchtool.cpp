/*
 * An existing selection takes precedence over the click: the segment pick runs only when the list
 * is empty, before RoundPickedStitches reads it.
 */
#include "tools/solids/roundstitchtool.h"

#include "input/picking.h"
#include "model/windows.h"
#include "solids/roundstitch.h"

std::int16_t RoundStitch(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t mode) {
  WindowRecord& w = gWindowRecords[window];
  if (w.pickList->last < 0) {
    Point local = WindowLocalPoint(window, h, v);
    PickEntityAtPoint(window, kPickSegment, &local, 0);
  }
  return RoundPickedStitches(window, mode);
}
