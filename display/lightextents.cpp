/*
 * Answers 0 without calling fn, whatever window or selection is given.
 */
#include "display/lightextents.h"

std::int32_t AddLightExtents(std::int16_t, std::int16_t, ExtentPointFn, void*) { return 0; }
