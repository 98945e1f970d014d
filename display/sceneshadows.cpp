/*
 * Reports success for any window and leaves the scene untouched.
 */
#include "display/sceneshadows.h"

std::int16_t CalculateSceneShadows(std::int16_t) { return 0; }
