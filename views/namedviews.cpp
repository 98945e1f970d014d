#include "views/namedviews.h"

#include "model/windows.h"
#include "views/planes.h"

void ClearCurrentNamedView(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  if (w.namedViews) w.namedViews->currentItem = -1;
}

std::int16_t GrowNamedViewList(ViewListHeader* list, std::int16_t n) {
  return GrowViewListItems(list, n, kNamedViewSize);
}
