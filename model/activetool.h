// The active tool and the shape and copy options the tool palette sets, which the model's
// undo names and every layer's tools read. SelectTool, which chooses them, is the tool
// dispatcher's (shell/tooldispatch.h).
#pragma once

#include <cstdint>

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
