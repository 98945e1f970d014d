/*
 * Starts the shared zoom settings at by-center windows, proportional steps and no fit options.
 */
#include "views/zoomsettings.h"

double gZoomInFactor = kDefaultZoomInFactor;
double gZoomOutFactor = kDefaultZoomOutFactor;
double gFitBorderFraction = kDefaultFitBorderFraction;
std::uint8_t gWindowZoomByCorners = 0;
std::uint8_t gZoomProportional = 1;
std::int16_t gZoomFitOptions = 0;
