/*
 * Tells whether a window holds a model and whether a colour occurs in it, asking its objects first
 * and the symbols only if none matched.
 */
#include "model/coloruses.h"

#include "model/attributeservices.h"

bool IsModelingWindow(std::int16_t window) {
  return gWindowRecords && window >= 0 && window < gWindowSlotCount &&
         gWindowRecords[window].kind == kModelWindowKind && gWindowRecords[window].project.objects &&
         gWindowRecords[window].project.lastObject;
}

bool IsColorInUse(std::int16_t window, std::int16_t mode, std::int16_t color) {
  if (!IsModelingWindow(window)) return false;
  bool used = false;
  ForEachColorUse(window, [&](std::int16_t c) {
    if (mode ? c == color : c > color) used = true;
    // Handing each colour back unchanged makes the renumbering walk a pure search.
    return c;
  });
  if (used) return true;
  auto symbols = gObjectAttributeServices->isStyleUsedBySymbols;
  return symbols && symbols(window, mode, color);
}
