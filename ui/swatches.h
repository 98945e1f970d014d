// A surface style's 64 x 64 preview drawn into a rectangle, in its least form
// until the style palettes land: the rectangle is erased and the call recorded.
#pragma once

#include <cstdint>
#include <vector>

#include "toolbox/quickdraw.h"

void DrawSwatch(const std::uint8_t* preview, const Rect* rect);
std::vector<Rect>& RecordedSwatches();
