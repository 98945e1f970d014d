#include "views/namedviews.h"

#include "model/windows.h"

void ClearCurrentNamedView(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  if (w.namedViews) w.namedViews->currentItem = -1;
}
