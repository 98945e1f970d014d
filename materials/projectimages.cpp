/*
 * Walks a window's surface styles along their linked order and has the image file behind each
 * picture-based colour, transparency or displacement layer resolved against a given folder. The
 * installer hands this walk, together with three palette and style routines, to the project reader
 * as callbacks, so it has to run before a read relies on them.
 */
#include "materials/projectimages.h"

#include "files/projectmaterials.h"
#include "materials/mapping.h"
#include "materials/stylecolors.h"
#include "materials/styles.h"
#include "materials/textures.h"
#include "model/shaderlayer.h"
#include "model/windows.h"

void ResolveProjectImageFiles(std::int16_t window, std::int16_t folder, std::int16_t firstStyle) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return;
  NamedList* styles = gWindowRecords[window].surfaceStyles;
  if (!styles || !styles->items) return;
  // The search and a renamed file's modified mark belong to the window.
  const std::int16_t current = gCurrentWindow;
  gCurrentWindow = window;
  // The walk is bounded by the item count: a broken link cannot loop.
  std::int16_t i = styles->firstItem;
  for (std::int32_t steps = 0; i >= 0 && i <= styles->lastIndex && steps <= styles->lastIndex; ++steps) {
    SurfaceStyle* style = StyleAt(styles, i);
    const std::int16_t next = style->header.next;
    // Styles below firstStyle are stepped over but their links still followed, since the linked
    // order need not be the index order: with firstStyle 5, a chain 6, 2, 7 resolves 6 and 7.
    if (i >= firstStyle && !(style->flags & kStyleFreeSlot)) {
      if (style->colour.kind == 1) ResolveImageFile(style->colour.parameters, kMapImage | kMapQuiet, folder);
      if (style->transparency.kind == 2)
        ResolveImageFile(style->transparency.parameters, kMapTransparency | kMapQuiet, folder);
      if (style->displacement.kind == 1) ResolveImageFile(style->displacement.parameters, kMapBump | kMapQuiet, folder);
    }
    i = next;
  }
  gCurrentWindow = current;
}

void InstallProjectFileMaterials() {
  gProjectFileMaterials.Install({.consolidateTextureMappings = ConsolidateTextureMappings,
                                 .createPaletteSurfaceStyles = CreatePaletteSurfaceStyles,
                                 .syncPaletteWithSurfaceStyles = SyncPaletteWithSurfaceStyles,
                                 .resolveProjectImageFiles = ResolveProjectImageFiles});
}
