/*
 * Defines the shape input settings with the values they start from.
 */
#include "tools/options/shapeinputoptions.h"

std::int16_t gPolygonInputMode = 0;
std::int16_t gPolygonConstructMode = 0;
double gStreamDistance = 1.0;
double gSmoothInterval = 1.0;
std::uint8_t gSmoothEnds = 1;
