// The memory a render will newly need (polygons, textures not loaded yet,
// shadow maps to compute, background and environment images and maps), and
// the question that may show it before the render.
#pragma once

#include <cstdint>

// Nonzero to go on, 0 when the user chose Cancel in the estimate's question.
// faces and vertices are the totals CountRenderableObjects gave.
std::int16_t ConfirmRenderMemory(std::int16_t slot, std::int32_t faces, std::int32_t vertices);
// The estimate in bytes; the texture cache is left as it was.
std::int32_t EstimateRenderMemory(std::int16_t slot, std::int32_t faces, std::int32_t vertices);
