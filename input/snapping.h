// Snapping and the pre-highlight, in their least form until picking lands: the
// flag that an object snap target lies under the cursor, and a pre-highlight
// that is never set, so that erasing and drawing it again do nothing.
#pragma once

#include <cstdint>

// Set by object snapping while a target lies under the cursor (cursor 211, else 210).
extern std::int16_t gSnapTargetUnderCursor;

// Draws the window's pre-highlighted entity in the colour slot (-1: its own colour,
// which erases it).
void DrawPreHighlight(std::int16_t slot, std::int16_t color);
// Clears the pre-highlight when it refers to the object.
void DropPreHighlightOf(std::int16_t slot, std::int32_t object);
