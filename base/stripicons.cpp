/*
 * Defines the strip's two shared values, both starting at none.
 */
#include "base/stripicons.h"

std::int16_t gViewKeyTool = -1;
std::int16_t gRequestedStripIcon = -1;
