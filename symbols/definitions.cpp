#include "symbols/definitions.h"

#include <map>

std::uint8_t gSymbolLevel = 0;
double gDefaultInstanceScale[3] = {1.0, 1.0, 1.0};

namespace {

std::map<std::int16_t, SymbolDefinition*>& ActiveSymbolDefinitions() {
  static std::map<std::int16_t, SymbolDefinition*> active;
  return active;
}

}  // namespace

SymbolDefinition* ActiveSymbolDefinition(std::int16_t window) {
  const auto found = ActiveSymbolDefinitions().find(window);
  return found == ActiveSymbolDefinitions().end() ? nullptr : found->second;
}

void SetActiveSymbolDefinition(std::int16_t window, SymbolDefinition* definition) {
  if (definition)
    ActiveSymbolDefinitions()[window] = definition;
  else
    ActiveSymbolDefinitions().erase(window);
}
