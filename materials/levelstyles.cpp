/*
 * Sets the level's colour slots to -1; without a style map it does nothing.
 */
#include "materials/levelstyles.h"

#include "symbols/library/symboldata.h"

std::int16_t MapLevelStyles(NamedList*, NamedList*, const WindowColorTable*, SymbolLevel* level) {
  for (std::int16_t i = 0; level->styleMap && i < level->colorCount; ++i) level->styleMap[i] = -1;
  return 0;
}
