#include "materials/mapping.h"

#include "shell/leastcalls.h"

TextureMapping gTextureMapOptions{};
std::int32_t gParametricGridResets = 0;
std::int32_t gTextureTransforms = 0;

void InitTextureMapping(TextureMapping* mapping) {
  if (mapping) *mapping = TextureMapping{};
}

std::int16_t BuildParametricGrid(std::int16_t mode, ObjectRecord*) {
  if (mode == 0) ++gParametricGridResets;
  return 0;
}

std::uint8_t TextureMapDialogItem(std::int16_t, std::int16_t) { return 0; }

void TrackMapPreviewCursor(Point) {}

void TransformTextureMappings(std::int16_t, std::int32_t, const Matrix4*, std::int16_t) { ++gTextureTransforms; }

void ConsolidateTextureMappings(ObjectRecord*) {}

std::int16_t ValidateTextureMapping(const void*) { return 1; }

void ResetTextureDrawPointers() { RecordLeastCall("ResetTextureDrawPointers"); }
