// The tool dispatcher: every click of the active tool in the current window's
// drawing area becomes one call of that tool's handler, wrapped in the same
// preparation and clean-up (operand check, pending undo name, Undo text, redo
// journal, Edit menu, tool title, busy cursor). SelectTool is its palette side: it
// makes an entry the active tool and prepares the shape input, or applies an entry
// that is an option (object type, pick level, copy mode, macro icon).
#pragma once

#include <cstdint>

#include "toolbox/types.h"
#include "tools/options/inputdialogs.h"

constexpr std::int16_t kPickToolId = 190;

// The active tool's palette id: 190 (Pick) after start-up, -1 none.
extern std::int16_t gActiveToolId;
// Points or segments the active shape tool takes.
extern std::int16_t gShapePointCount;
// Sides of the free polygon and segments of circles, ellipses and arcs are
// gPolygonSegments and gCircleSegments (tools/options/inputdialogs.h).
// +1 a positive arc (and polygons and circles), -1 a negative arc.
extern std::int16_t gArcDirection;
// The object type (200-209) the shape tools generate.
extern std::int16_t gShapeObjectType;
// 0 none, 1 Copy, 2 Repeat Copy, 3 Multi-Copy, 4 Macro Recording.
extern std::int16_t gTransformCopyMode;
extern std::int32_t gLastCopyMode;      // the last mode 0-3 chosen
extern std::int32_t gPreviousCopyMode;  // the mode before the last change
// The transformation macros of the macro icons 296 to 298, -1 where none is assigned:
// the three macro slots (tools/edit/macros.h).
extern std::int16_t gMacroIconTable[3];

// A click of the active tool at the global point; the current window's port is set.
void DispatchToolClick(Point where);
// Makes a palette entry the active tool or applies it as an option; -1 only refreshes.
void SelectTool(std::int16_t id);
// 1 for the open-shape tools 250-254.
std::int16_t IsOpenShapeTool(std::int16_t id);
// The Change Layer tool: 1 when objects went to the active layer.
std::int16_t DoChangeLayerTool(std::int16_t window, std::int32_t h, std::int32_t v);
