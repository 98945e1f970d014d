/*
 * Start-up values of the shared tool state: Pick active, no copy mode, every macro slot
 * unassigned.
 */
#include "model/activetool.h"

std::int16_t gActiveToolId = kPickToolId;
std::int16_t gShapePointCount = 0;
std::int16_t gArcDirection = 1;
std::int16_t gShapeObjectType = 201;
std::int16_t gTransformCopyMode = 0;
std::int32_t gLastCopyMode = 0;
std::int32_t gPreviousCopyMode = 0;
std::int16_t gMacroIconTable[3] = {-1, -1, -1};
