// Interactive input of a line on the active plane, in its least form until Point
// input: plane points, snapping, XOR previews, shapes/lines/arcs/curves input
// lands: the click is the first point and the next click the second, without a
// preview.
#pragma once

#include <cstdint>

#include "model/points.h"

// The number of points gathered (at most max), 0 or less when cancelled.
std::int16_t TrackShapeInput(std::int16_t window, std::int32_t h, std::int32_t v, ModelPoint* points,
                             std::int16_t max);
