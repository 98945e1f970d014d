// The Extend tool: lengthens or shortens picked segments so that they end on
// the plane of a chosen face, moving each segment's end nearer to the plane
// onto it.
#pragma once

#include <cstdint>

constexpr std::int16_t kEditMessages = 130;

// Records its own undo steps and clears the pick list at its end.
void DoExtendTool(std::int16_t window, std::int32_t clickH, std::int32_t clickV);
