/*
 * Fills a level's colour-to-style map by merging the scratch window's styles into a library's
 * list. The merge writes to a temporary table, and only the entries the level has room for are
 * copied back.
 */
#include "symbols/library/levelstyles.h"

#include <algorithm>
#include <vector>

#include "materials/styles.h"
#include "model/colors.h"
#include "symbols/library/symboldata.h"

std::int16_t MapLevelStyles(NamedList* libraryStyles, NamedList* scratchStyles, const WindowColorTable* scratchColors,
                            SymbolLevel* level) {
  if (!level) return -1;
  const std::int16_t colours = level->styleMap ? level->colorCount : 0;
  for (std::int16_t i = 0; i < colours; ++i) level->styleMap[i] = -1;
  if (!libraryStyles || !scratchStyles) return 0;
  // The merge writes one entry per style (or per palette colour), which may be more
  // than the colours the level kept.
  std::int32_t entries = scratchStyles->items && scratchStyles->lastIndex >= 0 ? scratchStyles->lastIndex + 1 : 0;
  if (entries == 0 && scratchColors)
    entries = std::max<std::int32_t>({kMaxColors, scratchColors->colorCount, scratchColors->colorMode});
  // Entries start at -1 and the table holds at least one, so the merge gets a valid pointer even
  // when there are no styles.
  std::vector<std::int16_t> table(static_cast<std::size_t>(entries > 0 ? entries : 1), -1);
  const std::int16_t result = MergeSurfaceStyleList(libraryStyles, scratchStyles, scratchColors, table.data());
  for (std::int16_t i = 0; i < colours && i < entries; ++i) level->styleMap[i] = table[static_cast<std::size_t>(i)];
  return result;
}
