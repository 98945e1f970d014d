// The Join tool (304), which makes one object of several, and Edit > Clear and
// Clear All Ghosted, which delete every unghosted or ghosted object of a project in
// one journalled operation after a warning.
#pragma once

#include <cstdint>

// Bit 0 warn before clearing ghosted objects, bit 1 before clearing unghosted
// ones, bit 2 before clearing rendering memory.
#include "base/warnings.h"  // gWarningOptions

// h, v: the click (global). 1 joined, 0 otherwise.
std::int16_t JoinTool(std::int16_t window, std::int32_t h, std::int32_t v);
// ghosted 1 deletes the ghosted objects, 0 the others; journal 1 may warn and
// records undo steps; skipLocked keeps objects on locked layers. 0 when the user
// cancelled the warning, else 1.
std::int16_t ClearObjectsByGhosting(std::int16_t window, std::int16_t journal, std::int16_t ghosted,
                                    std::int16_t skipLocked);
