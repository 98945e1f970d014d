/*
 * Picks the object-snap cursor number from the current window's record and the shared snap flag.
 */
#include "model/snapsettings.h"

std::int16_t gSnapTargetUnderCursor = 0;

std::int16_t ObjectSnapCursor() {
  if (gCurrentWindow >= 0 && gWindowRecords && gCurrentWindow < gWindowSlotCount &&
      gWindowRecords[gCurrentWindow].objectSnap != 0)
    return gSnapTargetUnderCursor ? 211 : 210;
  return 0;
}
