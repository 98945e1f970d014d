// Lights in the extents of a fit, in its least form until Display modes, shadows,
// sun and lights lands: no light adds a point.
#pragma once

#include <cstdint>

#include "views/camera.h"

// Offers the positions of the window's shown lights (only the selected ones when asked)
// to fn, as a fit takes object points; the number of points offered.
std::int32_t AddLightExtents(std::int16_t slot, std::int16_t selectedOnly, ExtentPointFn fn, void* data);
