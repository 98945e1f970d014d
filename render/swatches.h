// A surface style's 64 x 64 preview drawn into a rectangle: the swatches of the
// styles palette, the style lists of dialogs and the style pop-up's grid. It sits
// with the renderer, whose style preview world starts from the swatch.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

// The preview is 64 rows of 64 red, green, blue pixels. Without one, or when the
// rectangle is outside the port's visible region, the rectangle is filled grey.
void DrawSwatch(const std::uint8_t* preview, const Rect* rect);
// Makes the 64 x 64 swatch image once; false when it cannot be made.
bool MakeSwatchWorld();
