/*
 * Placeholders that touch no state: the setter answers 0.
 */
#include "symbols/instancedetail.h"

std::int16_t SetSymbolInstanceDetail(std::int16_t, std::int16_t) { return 0; }

void LoadSymbolInstanceLevels(std::int16_t) {}
