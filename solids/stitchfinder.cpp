/*
 * Finds no stitch and sets report to 1 on each search; freeing the table also resets it to empty.
 */
#include "solids/stitchfinder.h"

#include <cstdlib>

std::int32_t* gStitchTable = nullptr;
std::int32_t gStitchTableLast = -1;
std::int32_t gStitchTableCapacity = 0;

std::int16_t FindStitchLoop(std::int16_t, std::int32_t, std::int32_t, std::int16_t* report) {
  *report = 1;
  return 0;
}

void FreeStitchTable() {
  std::free(gStitchTable);
  gStitchTable = nullptr;
  gStitchTableLast = -1;
  gStitchTableCapacity = 0;
}
