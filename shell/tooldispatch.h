// The tool dispatcher: every click of the active tool in the current window's
// drawing area becomes one call of that tool's handler, wrapped in the same
// preparation and clean-up (operand check, pending undo name, Undo text, redo
// journal, Edit menu, tool title, busy cursor). SelectTool is its palette side: it
// makes an entry the active tool and prepares the shape input, or applies an entry
// that is an option (object type, pick level, copy mode, macro icon).
#pragma once

#include <cstdint>

#include "model/activetool.h"
#include "toolbox/types.h"
#include "tools/options/inputdialogs.h"

// Makes a palette entry the active tool or applies it as an option; -1 only refreshes.
void SelectTool(std::int16_t id);
// A click of the active tool at the global point; the current window's port is set.
void DispatchToolClick(Point where);
// 1 for the open-shape tools 250-254.
std::int16_t IsOpenShapeTool(std::int16_t id);
// The Change Layer tool: 1 when objects went to the active layer.
std::int16_t DoChangeLayerTool(std::int16_t window, std::int32_t h, std::int32_t v);
