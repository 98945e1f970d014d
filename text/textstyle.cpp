/*
 * Answers the plain-text calls without drawing: projections get clip state 0 and empty bounds, and
 * frame corners answer 0.
 */
#include "text/textstyle.h"

#include "model/projection.h"

void ProjectTextObject(std::int16_t, std::int32_t, std::int16_t, ProjectionRecord* record, std::int16_t) {
  record->clipState = 0;
  record->bounds = {0, 0, 0, 0};
}

void DrawTextObject(std::int16_t, std::int32_t, std::int16_t, ProjectionRecord*) {}

std::int16_t TextFrameCorners(const ObjectRecord*, ModelPoint*, std::int16_t) { return 0; }
