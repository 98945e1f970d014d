/*
 * Each call only raises a counter; the slot is ignored.
 */
#include "render/kit.h"

std::int32_t gRenderKitTeardowns = 0;

void TearDownRenderKit(std::int16_t) { ++gRenderKitTeardowns; }

std::int16_t gCursorOverride = 0;
