/*
 * Follows a window's library table to its current library and that library's current definition,
 * stopping with null where a step finds nothing.
 */
#include "symbols/definitions.h"

#include "symbols/instanceplacement.h"

double (&gDefaultInstanceScale)[3] = gInstancePlacementOptions.scale;

SymbolDefinition* ActiveSymbolDefinition(std::int16_t window) {
  const SymbolLibraryTable* table = LibraryTableOf(window);
  if (!table) return nullptr;
  const SymbolLibrary* library = OpenLibrary(window, table->currentLibrary);
  if (!library) return nullptr;
  return LiveDefinition(window, table->currentLibrary, library->currentDefinition);
}
