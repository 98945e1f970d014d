// Light symbols drawn inside drag previews, in their least form until light symbols
// in model windows land: the covering rectangles are given, nothing is drawn, and the
// cone lights of a preview are left as they are.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

struct PreviewBuffer;

// The position symbol at pixel (x, y) turned towards the target pixel; draw non-zero
// draws it; rect, when given, gets the rectangle it covers.
void DrawLightPositionSymbol(std::int16_t window, std::int32_t x, std::int32_t y, std::int32_t targetX,
                             std::int32_t targetY, std::int16_t draw, Rect* rect);
// The arrowhead at the target pixel pointing from the position.
void DrawLightTargetArrow(std::int16_t window, std::int32_t x, std::int32_t y, std::int32_t targetX,
                          std::int32_t targetY, std::int16_t draw, Rect* rect);
// Rebuilds the cone lights of a dragged preview from its current points.
void UpdateLightConesInPreview(std::int16_t window, PreviewBuffer* buffer);
