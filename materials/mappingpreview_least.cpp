/*
 * Gives the preview's callers empty drawing routines; the two with a result answer 0 for any
 * input.
 */
#include "materials/mappingpreview_least.h"

std::int16_t DrawObjectTileBoundaries(DialogPtr, std::int16_t, ObjectRecord*) { return 0; }

void DrawMappingGlyph(DialogPtr, std::int16_t, const TextureMapping*) {}

std::int16_t MappingAxesGlyph(DialogPtr, const TextureMapping*, std::int16_t, Point) { return 0; }

void ReleaseMappingPreviewData() {}
