// The Boolean tools (222 union, 223 intersection, 224 difference, 225 split): the
// picked objects combined two at a time in pick order, ((o1 op o2) op o3) ...,
// each pair by the 2D Boolean (two surface objects) or the 3D Boolean (two
// solids); the operands kept, ghosted or deleted by Status Of Operand Objects,
// intermediate results deleted, and everything closed into one undo step.
#pragma once

#include <cstdint>

// Operand kinds: 1 surface object (no segment mated), 2 solid (every segment
// mated), 0 anything else, an object without segments included.
std::int16_t ClassifyBooleanOperand(std::int16_t window, std::int32_t object);
// h, v: the click (global). 1 when every pair succeeded, else -1 (also when the
// picking was cancelled).
std::int16_t DoBooleanTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t operation);
