// Drawing a window's underlay image behind or over its grid, and whether a zoom keeps it
// within the window's pixel range: over the view transform, so it sits with the views.
#pragma once

#include <cstdint>

// Pass 0 before the grid and axes, 1 after.
void DrawUnderlay(std::int16_t slot, std::int16_t pass);
// The window's shown underlay as the background of its whole drawing rectangle: in a
// projection view the rectangle is erased with palette entry 4 and the image drawn at
// its extent; in a 3D view the image fills the rectangle. 1 when an underlay was drawn,
// 0 when the window shows none (nothing is drawn).
std::int16_t DrawWindowUnderlay(std::int16_t slot);
// 0 when a zoom to the candidate view rectangle (left, top, right, bottom in view
// coordinates) would throw the underlay beyond the window's pixel range.
std::int16_t UnderlayFitsView(std::int16_t slot, const double viewRect[4]);
