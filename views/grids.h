// Reference-plane grids, in their least form until grid drawing lands: a grid
// draws nothing.
#pragma once

#include <cstdint>

// Draws one plane's grid (style 1 lines, 2 dots) in the current port.
void DrawPlaneGrid(std::int16_t slot, std::int16_t plane, std::int16_t style, std::int16_t clip);
