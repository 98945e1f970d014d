/*
 * Logs view tool calls by name through RecordLeastCall and pops saved view rectangles off a
 * window's history, the one path here that alters a window record.
 */
#include "views/viewtools.h"

#include <string>

#include "model/windows.h"
#include "shell/leastcalls.h"
#include "views/viewstate.h"


namespace {

// A key is logged as its character code, so 'n' gives "ZoomByWindow 110".
void Record(const char* name, long argument) { RecordLeastCall((std::string(name) + " " + std::to_string(argument)).c_str()); }

}  // namespace

std::int16_t DragViewOrPlane(std::int16_t, std::int32_t, std::int32_t, double*, std::int16_t mode, std::int16_t) {
  Record("DragViewOrPlane", mode);
  return 0;
}
void ZoomAboutPoint(std::int16_t, double, double, std::int16_t, std::int16_t, double) { RecordLeastCall("ZoomAboutPoint"); }

std::int16_t PreviousView(std::int16_t slot) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return 0;
  WindowRecord& w = gWindowRecords[slot];
  // An index of -1 means no saved view is left.
  if (w.viewHistoryIndex < 0 || w.viewHistoryIndex >= kViewHistorySize) return 0;
  for (int i = 0; i < 4; ++i) w.viewRect[i] = w.viewHistory[w.viewHistoryIndex][i];
  // Steps down only after the copy, since the index names the entry to restore: from 0, entry 0 is
  // restored and -1 makes the next call return 0.
  --w.viewHistoryIndex;
  UpdateViewScale(&w);
  return 1;
}

void ZoomToExtents(std::int16_t) { RecordLeastCall("ZoomToExtents"); }
void ZoomToDisplayScale(std::int16_t) { RecordLeastCall("ZoomToDisplayScale"); }
void ZoomByWindow(std::int16_t, std::int32_t, std::int32_t, std::int16_t key, std::int16_t) { Record("ZoomByWindow", key); }
void PanView(std::int16_t, std::int32_t, std::int32_t, std::int16_t) { RecordLeastCall("PanView"); }
std::int16_t SetViewByDrag(std::int16_t, std::int32_t, std::int32_t, std::int16_t) {
  RecordLeastCall("SetViewByDrag");
  return 0;
}
