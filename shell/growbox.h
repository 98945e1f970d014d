// A model window's grow box: the outline tracked over the desktop and the window
// fitted to the new size, keeping a fixed image size's proportions.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

// Tracks the window's outline in exclusive-or over the desktop while the button is held,
// from the edges the grow started at: at least 63 x 63, or with a fixed image size the
// image's proportions. The packed size change (width low, height high, negative when the
// left or top edge moved) or 0.
std::int32_t TrackGrowBox(std::int16_t slot, Point where);
void GrowWindow(std::int16_t slot, Point where);
