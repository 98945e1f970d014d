/*
 * Defines the text placement settings with their values at load.
 */
#include "text/textoptions.h"

std::uint8_t gTextPlacement = 2;
std::uint8_t gTextScaling = 0;
std::uint8_t gTextAdjustToLine = 0;
std::uint8_t gTextBezierLine = 0;
double gTextSmoothInterval = kDefaultTextSmoothInterval;
