/*
 * Defines the shared state of an unfinished shape, starting at zero.
 */
#include "input/inputline.h"

std::uint8_t gArcInputStarted = 0;
std::int16_t gSmoothCurvePoints = 0;
