#include "input/snapping.h"

std::int16_t gSnapTargetUnderCursor = 0;

void DrawPreHighlight(std::int16_t, std::int16_t) {}

void DropPreHighlightOf(std::int16_t, std::int32_t) {}
