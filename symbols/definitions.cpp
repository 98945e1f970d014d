#include "symbols/definitions.h"

std::uint8_t gSymbolLevel = 0;
double gDefaultInstanceScale[3] = {1.0, 1.0, 1.0};

SymbolDefinition* ActiveSymbolDefinition(std::int16_t window) {
  const SymbolLibraryTable* table = LibraryTableOf(window);
  if (!table) return nullptr;
  const SymbolLibrary* library = OpenLibrary(window, table->currentLibrary);
  if (!library) return nullptr;
  return LiveDefinition(window, table->currentLibrary, library->currentDefinition);
}
