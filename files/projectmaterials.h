// What reading and importing a project asks of the materials above the files. The
// materials install it (InstallProjectFileMaterials, materials/projectimages.h); each
// routine absent, a read goes on without that step.
#pragma once

#include <cstdint>

#include "toolbox/upward.h"

struct NamedList;
struct ObjectRecord;
struct WindowColorTable;

struct ProjectFileMaterials {
  // After a read's mappings are checked, an object's faces that name the same texture
  // group share one mapping again (with the Texture Map tool's options).
  void (*consolidateTextureMappings)(ObjectRecord* object);
  // A file older than surface styles gets one style per palette colour, each with its
  // quick preview drawn.
  std::int16_t (*createPaletteSurfaceStyles)(WindowColorTable* palette, NamedList* styles);
  // Imported styles' colours brought into the window's palette (saved: the table they
  // were read with; null once the styles are merged, to map them again).
  std::int16_t (*syncPaletteWithSurfaceStyles)(std::int16_t window, const WindowColorTable* saved,
                                               std::int16_t first);
  // Imported styles' image files looked for, the source project's folder standing in.
  void (*resolveProjectImageFiles)(std::int16_t window, std::int16_t folder, std::int16_t firstStyle);
};
extern UpwardInterface<ProjectFileMaterials> gProjectFileMaterials;
