/*
 * Points the Sun dialog's three globals into the window's own sun light record, so edits land
 * there directly; without a live sun it returns 0 and leaves them as they were.
 */
#include "display/sundialogs.h"

#include <cstddef>

#include "display/lights.h"
#include "model/windows.h"
#include "render/lightlist.h"

SunRecord* gSunDialogRecord = nullptr;
void* gSunDialogPosition = nullptr;
const void* gSunDialogCentre = nullptr;

std::int16_t PrepareSunDialog(std::int16_t window) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return 0;
  WindowRecord& w = gWindowRecords[window];
  if (!w.lights || !w.lights->items || !w.lightSettings) return 0;
  const std::int16_t sun = w.lightSettings->sunLight;
  // lastIndex is itself a valid index; the range is checked before the item is looked up.
  if (sun < 0 || sun > w.lights->lastIndex || !NamedItemIsLive(w.lights, sun)) return 0;
  LightRecord* l = LightAt(w.lights, sun);
  gSunDialogRecord = SunOf(l->sun);
  gSunDialogPosition = reinterpret_cast<char*>(l) + offsetof(LightRecord, location);
  gSunDialogCentre = reinterpret_cast<char*>(l) + offsetof(LightRecord, centreOfInterest);
  return 1;
}
