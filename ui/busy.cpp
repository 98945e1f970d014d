/*
 * Counts busy-cursor spins, ignoring negative steps, and hands each abort request to one caller.
 */
#include "ui/busy.h"

std::uint8_t gAbortRequested = 0;
std::int32_t gBusyCursorSpins = 0;

void SpinBusyCursor(std::int16_t step) {
  if (step >= 0) ++gBusyCursorSpins;
}

std::int16_t UserAborted() {
  if (!gAbortRequested) return 0;
  gAbortRequested = 0;
  return 1;
}

void SelectBusyCursorSet() {}
