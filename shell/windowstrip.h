// The icon strip in every document window's bottom-left corner and the view key
// tools. Strip icons act on the current window at once without changing the active
// tool: the active reference plane and its orientation, grid, direction and object
// snapping, zooming about the centre, the previous view, extents, display scale and
// the messages window. The five view key tools (zoom in and out by window, pan,
// rotate view, set view) borrow the tool input loop for one click or, with the
// repeat option, until cancelled; a tool waiting meanwhile carries on afterwards.
#pragma once

#include <cstdint>

#include "base/stripicons.h"

// The input loop of the view key tool named by gViewKeyTool.
void RunViewKeyTool(std::int32_t h, std::int32_t v);
// Runs an icon's action for the current window; h, v the click (global), fromKey
// non-zero when the code comes from a key.
void DoWindowStripIcon(std::int32_t h, std::int32_t v, std::int16_t code, std::int16_t fromKey);
// Shows a strip icon ('F', 'G', 'H' the standard planes, 'O' the arbitrary one) pressed
// or released, when it is not so already.
void SetStripIconState(std::int16_t slot, std::int16_t code, std::int16_t pressed);
