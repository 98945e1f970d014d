// Cursor tracking and interactive tool input. TrackCursorPoint turns the cursor,
// a value typed into the Coordinates palette, Return, or coordinates typed into
// the prompts palette into one snapped 3D point on the active reference plane,
// moves the extended cursor and the cursor preview to it and records clicks.
// TrackToolInput is the small event loop a tool runs while it waits for its next
// point: events still go through DoEvent, so menus, palettes, window changes and
// keys keep working, and whatever changed the context meanwhile is left in
// gToolInputInterrupt for the tool.
#pragma once

#include <cstdint>
#include <deque>

#include "model/points.h"
#include "model/toolinput.h"
#include "toolbox/types.h"

// Whether the Coordinates palette shows live values: while its window is on screen and
// not collapsed (the Palettes menu shows and hides it).
bool CoordinatesPaletteLive();

// Tests script the input of tools: while entries wait, TrackToolInput takes its result,
// click count and window point from the next one instead of from events.
struct ScriptedInput {
  std::int16_t result;
  std::int16_t clickCount;
  Point where;              // local
  std::int16_t kind = -1;   // not -1: another tool of that input kind was chosen first
  // With result kInputTyped: the text typed, parsed as the waiting tool's readout asks.
  const char* typed = nullptr;
};
std::deque<ScriptedInput>& ScriptedInputs();
