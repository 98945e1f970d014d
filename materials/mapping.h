// Texture mappings, the parametric mapping grid and the Texture Map Controls
// dialog's preview hooks, in their least form until they land: the option
// mapping is cleared, grid resets are counted, and the dialog's item handler
// asks a preview to go on.
#pragma once

#include <cstdint>

#include "toolbox/quickdraw.h"

struct ObjectRecord;

struct TextureMapping {
  std::int32_t flags;
  std::int16_t kind;
};

extern TextureMapping gTextureMapOptions;
void InitTextureMapping(TextureMapping* mapping);
// Mode 0 only resets the grid.
std::int16_t BuildParametricGrid(std::int16_t mode, ObjectRecord* object);
extern std::int32_t gParametricGridResets;

std::uint8_t TextureMapDialogItem(std::int16_t item, std::int16_t unused);
void TrackMapPreviewCursor(Point where);
