// A colour index lit at a brightness: on screens below 9 bits the palette entry of
// the colour's shade ramp, otherwise the colour with its HSV value shifted by
// (brightness - 0.5) times the colour table's shading range.
#pragma once

#include <cstdint>

#include "toolbox/quickdraw.h"

RGBColor ShadeColorAtBrightness(std::int16_t window, double brightness, std::int16_t colour);
