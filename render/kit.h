// Render kit teardown and the render set-up's cursor, in their least form until
// the render set-up lands: the teardown is counted so that tests can see it.
#pragma once

#include <cstdint>

void TearDownRenderKit(std::int16_t slot);
extern std::int32_t gRenderKitTeardowns;

// A cursor id the render set-up shows while it is not 0 (the tool cursor's place).
extern std::int16_t gCursorOverride;
