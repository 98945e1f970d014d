// The Place tool: a source shape (a line or an unjoined surface, such as a profile)
// taken out of its own plane and stood across a path at picked positions, or copies
// of it laid out along the path, snapped and mitred at its vertices, turned by a
// transformation macro and optionally joined into a controlled mesh.
#pragma once

#include <cstdint>

#include "model/points.h"

void DoPlaceTool(std::int16_t window, std::int32_t h, std::int32_t v);
