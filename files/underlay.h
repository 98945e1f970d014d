// Underlay images, in their least form until the images and underlays land: a
// window has no underlay to draw.
#pragma once

#include <cstdint>

// Pass 0 before the grids and axes, 1 after.
void DrawUnderlay(std::int16_t slot, std::int16_t pass);
