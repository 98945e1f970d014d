/*
 * Starts the remembered mirror as the XY plane, unturned, at distance 0.
 */
#include "input/mirrorinput.h"

std::int16_t gMirrorPlane = 0;
double gMirrorDistance = 0;
double gMirrorAngle = 0;
