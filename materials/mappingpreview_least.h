// The texture-mapping preview's drawing, in its least form until the mapping preview
// drawing lands: the tile boundaries, the mapping's glyph and axes draw nothing, and
// no click lands on the axes.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

struct ObjectRecord;
struct TextureMapping;

// The object's tile boundaries, clipped to each face, into the selected preview pane.
std::int16_t DrawObjectTileBoundaries(DialogPtr dialog, std::int16_t window, ObjectRecord* object);
// The mapping's symbol (plane, box, cylinder, sphere or grid).
void DrawMappingGlyph(DialogPtr dialog, std::int16_t window, const TextureMapping* mapping);
// Mode 0 draws the axes with their labels; a click mode answers the axis hit (0 none).
std::int16_t MappingAxesGlyph(DialogPtr dialog, const TextureMapping* mapping, std::int16_t mode, Point where);
// Releases the clip buffers and the scratch data of the drawing.
void ReleaseMappingPreviewData();
