// Projecting an object's points into a window: the projection record holds the
// points in window pixels, their bounding rectangle, the clip state (1 a point lies
// behind a perspective eye, 2 the rectangle reaches beyond +-16383 pixels) and, in
// quick paint or with back faces eliminated, a bit per face set when the face's
// first outline runs counter-clockwise in the view.
#pragma once

#include <cstdint>

#include "model/projection.h"

constexpr std::int32_t kClipLimit = 16384;

// 1, or -2 when memory is short (after the display-list memory alert).
std::int16_t ProjectObjectPoints(std::int16_t slot, std::int32_t object, ProjectionRecord* record);
// FaceBitSet, whether a face's bit is set: model/projection.h.
// 1 already current, 2 projected, 0 on failure.
std::int16_t UpdateObjectProjection(std::int16_t slot, std::int32_t object);
