// Dragging a rectangle over a window's image, in its least form until screen
// dragging lands: the call is recorded (shell/leastcalls.h) and nothing is grabbed.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

// Lets the user drag a rectangle in the window and grabs that part of its image.
void RubberBandImageInput(std::int16_t window, Rect* rect, std::int16_t flag);
