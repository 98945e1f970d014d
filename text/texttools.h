// The text tools the tool dispatcher runs, in their least form until 3D text
// lands: each records its call (shell/leastcalls.h) and places nothing. Every
// tool takes the window and the click (global).
#pragma once

#include <cstdint>

void DoPlaceTextTool(std::int16_t window, std::int32_t h, std::int32_t v);
// object: the text object to edit, -1 the one under the click.
void DoEditTextTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int32_t object);
void DoEditTextControlsTool(std::int16_t window, std::int32_t h, std::int32_t v);
