// The render after its preparation: the window's display buffer opened, the
// kernel's image rendered through the display driver, the driver closed, the
// error latched meanwhile reported once, and the buffer closed.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

// The latch's fatal flag; -1 for a negative slot. aborted: -999 when the user stopped.
std::int16_t RunKernelRender(std::int16_t slot, std::int32_t skipRender, std::int16_t keepProgress,
                             std::int16_t* aborted);
// preparationResult nonzero skips the render itself but still tidies up. 0.
std::int16_t FinishLumenFieldRender(std::int16_t slot, const Rect* region, std::int32_t preparationResult);
std::int16_t FinishShadedRender(std::int16_t slot, const Rect* region, std::int32_t preparationResult);
// Whether the window's last render ended short for want of memory (told already): what it
// drew is not the whole picture, and the next update computes it again. Asked once.
bool RenderEndedShort(std::int16_t slot);
