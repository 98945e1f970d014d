// The faces a symbol level's decomposition (symbols/library/windowdecompose.h) will triangulate,
// counted beside the instance contents it reads: the range of the definition writer's progress.
#pragma once

#include <cstdint>

// The faces of the window's visible objects (object flag bit 0 clear, layer not hidden),
// instances counted through the levels they show: the range of a decomposition's progress.
std::int32_t CountFacesToDecompose(std::int16_t window);
