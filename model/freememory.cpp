/*
 * Adds one to a shared counter per call, ignoring the slot.
 */
#include "model/freememory.h"

std::int32_t gFreeMemoryRedraws = 0;

void DrawFreeMemoryIndicator(std::int16_t) { ++gFreeMemoryRedraws; }
