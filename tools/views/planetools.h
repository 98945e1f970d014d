// The plane tools: Define Arbitrary Reference Plane (311) from picked geometry, the
// perpendicular plane tool (326) and the reference-plane tool (318) over a plane's grid; they pick and track input, so they sit
// above the views whose planes and grids they change.
#pragma once

#include <cstdint>

#include "model/points.h"
#include "toolbox/types.h"

// Tool 318 at the global click point: fits the grid extents around the model (Shift) or
// drags one edge of their rectangle.
void ReferencePlaneTool(std::int16_t slot, std::int32_t h, std::int32_t v);

// Tool 311 at the global click point: the window's arbitrary plane from picked geometry
// (three points, a point and a segment, two segments, an outline, a face or a one-face
// object) made the active plane.
void DefineArbitraryPlaneTool(std::int16_t slot, std::int32_t h, std::int32_t v);
// The arbitrary plane active with fresh grid extents, redrawn.
void ActivateArbitraryPlane(std::int16_t slot);
// Tool 326 at the global click point: the arbitrary plane through the picked axis of a
// plane, perpendicular to it.
void DefinePerpendicularPlaneTool(std::int16_t slot, std::int32_t h, std::int32_t v);
