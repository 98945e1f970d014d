#include "views/namedviews.h"

#include <cstdio>

#include "model/windows.h"
#include "shell/leastcalls.h"
#include "views/planes.h"

void ClearCurrentNamedView(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  if (w.namedViews) w.namedViews->currentItem = -1;
}

void GetViewRowAndName(const WindowRecord* window, std::int16_t, std::int16_t* row, char* name) {
  std::int16_t count = window && window->namedViews ? static_cast<std::int16_t>(window->namedViews->lastIndex + 1) : 0;
  if (row) *row = count;
  if (name) std::snprintf(name, 32, "view %d", count + 1);
}

std::int16_t SetNamedViewName(std::int16_t, std::int16_t, const char*) {
  RecordLeastCall("SetNamedViewName");
  return 0;
}

void MoveNamedView(WindowRecord*, std::int16_t, std::int16_t) { RecordLeastCall("MoveNamedView"); }

void DeleteNamedViewFromPalette(std::int16_t, std::int16_t, const Rect*, WindowPtr, ControlHandle) {
  RecordLeastCall("DeleteNamedViewFromPalette");
}

void DrawViewsPaletteRows(WindowPtr, const Rect*, std::int16_t, ControlHandle) {
  RecordLeastCall("DrawViewsPaletteRows");
}

std::int16_t GrowNamedViewList(ViewListHeader* list, std::int16_t n) {
  return GrowViewListItems(list, n, kNamedViewSize);
}
