// Snapping and the pre-highlight, in their least form until object snapping lands:
// the flag that an object snap target lies under the cursor, and a pre-highlight
// that is never set, so that erasing and drawing it again do nothing (hiding and
// showing it are recorded, shell/leastcalls.h). The
// unprojection of a view point onto the input plane and the grid snap are
// complete; snapping to a direction and to objects only records the call and
// leaves the point where it is.
#pragma once

#include <cstdint>

#include "model/points.h"

// Set by object snapping while a target lies under the cursor (cursor 211, else 210).
extern std::int16_t gSnapTargetUnderCursor;

// Draws the window's pre-highlighted entity in the colour slot (-1: its own colour,
// which erases it).
void DrawPreHighlight(std::int16_t slot, std::int16_t color);
// Clears the pre-highlight when it refers to the object.
void DropPreHighlightOf(std::int16_t slot, std::int32_t object);
// Hides (mode -1) or shows again (8) the pre-highlight around a redraw.
void PreHighlight(std::int16_t window, std::int16_t mode);
void ClearPreHighlight(std::int16_t window, std::int16_t erase);

// A view point (x, y) to the world point under it on the active reference plane
// (for codes 4 to 7, on the line through the plane's origin along its normal).
// Answers the plane index used, which becomes the window's input plane.
std::int16_t ViewToPlanePoint(std::int16_t slot, ModelPoint* point);
// Rounds each plane coordinate of the point to the window's snap step.
void SnapToGrid(std::int16_t slot, ModelPoint* point);
// Constrains the point to the snap directions from the anchor.
void SnapToDirection(std::int16_t slot, const ModelPoint* anchor, ModelPoint* point);
// Moves the point to the snap target under the cursor (h, v global) and pre-highlights it.
void SnapToObjects(std::int16_t slot, std::int32_t h, std::int32_t v, ModelPoint* view, ModelPoint* point,
                   const ModelPoint* lastClick);
