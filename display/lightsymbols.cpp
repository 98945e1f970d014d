/*
 * Light symbols as covering rectangles: 7 pixels back and 8 forward around the position, so x =
 * 100 gives 93 to 108, and 14 and 15 around the target.
 */
#include "display/lightsymbols.h"

void DrawLightPositionSymbol(std::int16_t, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int16_t,
                             Rect* rect) {
  if (rect) *rect = Rect{x - 7, y - 7, x + 8, y + 8};
}

void DrawLightTargetArrow(std::int16_t, std::int32_t, std::int32_t, std::int32_t targetX, std::int32_t targetY,
                          std::int16_t, Rect* rect) {
  if (rect) *rect = Rect{targetX - 14, targetY - 14, targetX + 15, targetY + 15};
}

void UpdateLightConesInPreview(std::int16_t, PreviewBuffer*) {}
