// In its least form until the Texture Map preview drawing (mapping glyphs) lands: the
// glyph of a parametric mapping is its parameter grid; the axes glyph is three lines,
// and its hit test and drag are those of the placement.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

void DrawMappingGlyph(DialogPtr dialog, std::int16_t window);
// Mode 0 draws the axes; 1: 1 when the point lies on an axis that can be grabbed; 2: 1
// when an axis was grabbed and the mapping turned.
std::int16_t MappingAxesGlyph(DialogPtr dialog, std::int16_t window, Point point, std::int16_t mode);
