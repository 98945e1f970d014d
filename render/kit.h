// Render kit teardown, in its least form until the render set-up lands: the
// call is counted so that tests can see it.
#pragma once

#include <cstdint>

void TearDownRenderKit(std::int16_t slot);
extern std::int32_t gRenderKitTeardowns;
