// The window's icon strip and the view key tools, in their least form until the
// strip lands: no view key tool ever runs; strip codes are recorded.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

// The view key tool in progress ('n', 'o', 'r', 'x', 'y'), -1 none.
extern std::int16_t gViewKeyTool;

void DoWindowStripIcon(Point where, std::int16_t code, std::int16_t fromKey);
// Shows a strip icon ('F', 'G', 'H' the standard planes, 'O' the arbitrary one)
// pressed or released; recorded in this form.
void SetStripIconState(std::int16_t slot, std::int16_t code, std::int16_t pressed);
