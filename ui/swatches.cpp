/*
 * Erases the given swatch rectangle and appends it to a shared, growing list.
 */
#include "ui/swatches.h"

#include "toolbox/shapes.h"

std::vector<Rect>& RecordedSwatches() {
  static std::vector<Rect> calls;
  return calls;
}

void DrawSwatch(const std::uint8_t*, const Rect* rect) {
  if (!rect) return;
  RecordedSwatches().push_back(*rect);
  EraseRect(rect);
}
