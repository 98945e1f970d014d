#include "model/macrotable.h"

#include <cstring>

#include "model/arrays.h"
#include "toolbox/memory.h"

MacroTable gMacroTable = {-1, 0, -1, nullptr, 0};

std::int16_t GrowMacroTable(MacroTable* table, std::int16_t n) {
  if (n <= 0) n = kMacroChunk;
  const std::int16_t grow = RoundUpToMultiple16(n, kMacroChunk);
  const std::int16_t old = table->capacity;
  if (GrowArray16(&table->macros, &table->capacity, sizeof(TransformationMacro), grow)) return 1;
  for (std::int16_t i = old; i < table->capacity; ++i) {
    TransformationMacro& m = table->macros[i];
    m = TransformationMacro{};
    SetIdentityMatrix(&m.matrix);
    m.style = 1;
    m.lastStep = -1;
  }
  return 0;
}

std::int16_t GrowMacroSteps(TransformationMacro* macro, std::int16_t n) {
  if (n <= 0) n = kMacroStepChunk;
  if (macro->lastStep + n < macro->stepCapacity) return 0;
  if (static_cast<std::int32_t>(macro->lastStep) + n >= kSixteenBitLimit) {
    gInternalLimitFlag = 1;
    return 1;
  }
  return GrowArray16(&macro->steps, &macro->stepCapacity, sizeof(MacroStep), RoundUpToMultiple16(n, kMacroStepChunk));
}

void FreeMacroTable(MacroTable* table) {
  for (std::int16_t i = 0; i < table->capacity; ++i)
    if (table->macros[i].steps) DisposePtr(reinterpret_cast<Ptr>(table->macros[i].steps));
  if (table->macros) DisposePtr(reinterpret_cast<Ptr>(table->macros));
  table->macros = nullptr;
  table->last = -1;
  table->capacity = 0;
  table->current = -1;
}

std::int16_t CopyMacroTable(const MacroTable* source, MacroTable* destination) {
  *destination = MacroTable{-1, 0, source->current, nullptr, source->unitSystem};
  if (source->last < 0) return 0;
  if (GrowMacroTable(destination, static_cast<std::int16_t>(source->last + 1))) return 1;
  for (std::int16_t i = 0; i <= source->last; ++i) {
    const TransformationMacro& from = source->macros[i];
    TransformationMacro& to = destination->macros[i];
    to = from;
    to.steps = nullptr;
    to.lastStep = -1;
    to.stepCapacity = 0;
    destination->last = i;
    if (from.lastStep >= 0 && from.steps) {
      if (GrowMacroSteps(&to, static_cast<std::int16_t>(from.lastStep + 1))) {
        FreeMacroTable(destination);
        return 1;
      }
      std::memcpy(to.steps, from.steps, sizeof(MacroStep) * static_cast<std::size_t>(from.lastStep + 1));
      to.lastStep = from.lastStep;
    }
  }
  return 0;
}
