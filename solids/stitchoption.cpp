/*
 * Holds the seam rounding switch, which starts switched off.
 */
#include "solids/stitchoption.h"

std::uint8_t gStitchRoundOption = 0;
