#include "materials/mapping.h"

TextureMapping gTextureMapOptions{};
std::int32_t gParametricGridResets = 0;

void InitTextureMapping(TextureMapping* mapping) {
  if (mapping) *mapping = TextureMapping{};
}

std::int16_t BuildParametricGrid(std::int16_t mode, ObjectRecord*) {
  if (mode == 0) ++gParametricGridResets;
  return 0;
}

std::uint8_t TextureMapDialogItem(std::int16_t, std::int16_t) { return 0; }

void TrackMapPreviewCursor(Point) {}
