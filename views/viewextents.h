// The rectangle, in a window's view coordinates, that the shown objects cover: the
// display buffer records with it whether its image holds the whole model.
#pragma once

#include <cstdint>

// extent: minimum x, minimum y, maximum x, maximum y. Objects that are ghosted, or
// lie on a ghosted layer other than the active one, are left out (hidden layers
// count); a text object gives its frame's corners, a symbol instance its box. Without
// any object the rectangle stays inverted (minimums at the largest double). A
// perspective window takes the view code's own extents.
void ShownObjectsViewExtents(std::int16_t window, double extent[4], std::int16_t perspective);
