#include "files/readchecks.h"

#include "model/objects.h"
#include "model/windows.h"
#include "shell/leastcalls.h"

std::int16_t ConvertOldObjectAttributes(std::int16_t slot, std::int16_t version, std::int32_t firstObject) {
  RecordLeastCall("ConvertOldObjectAttributes");
  if (version >= 51) return 0;
  // An old attribute word is no ring of the store: dropped rather than followed.
  ProjectModel& p = gWindowRecords[slot].project;
  for (std::int32_t i = firstObject < 0 ? 0 : firstObject; i <= *p.lastObject; ++i) {
    ObjectRecord& o = p.objects[i];
    o.ring = 0;
    if (o.faces)
      for (std::int32_t f = 0; f <= o.lastFace; ++f) o.faces[f].ring = 0;
    if (o.outlines)
      for (std::int32_t k = 0; k <= o.lastOutline; ++k) o.outlines[k].ring = 0;
    if (o.segments)
      for (std::int32_t k = 0; k <= o.lastSegment; ++k) o.segments[k].ring = 0;
  }
  return 0;
}

std::int16_t CreateLightsFromViewSuns(WindowRecord*, std::int16_t) {
  RecordLeastCall("CreateLightsFromViewSuns");
  return 0;
}

void ValidateWindowViewSettings(WindowRecord* w) {
  if (w->activePlane < 0 || w->activePlane > 7) {
    w->activePlane = 0;
    for (std::int16_t& flag : w->planeDisplay) flag = 0;
    w->planeDisplay[0] = (w->viewWords[0] & 8) ? 2 : 1;
  }
  if (w->directionSnap < 0 || w->directionSnap > 4) w->directionSnap = 0;
  if (w->objectSnap < 0 || w->objectSnap > 8) w->objectSnap = 0;
}
