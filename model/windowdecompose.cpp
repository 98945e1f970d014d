/*
 * Reports success for any window and leaves its objects unchanged.
 */
#include "model/windowdecompose.h"

std::int16_t DecomposeWindowObjects(std::int16_t) { return 0; }
