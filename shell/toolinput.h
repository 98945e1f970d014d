// Interactive tool input and cursor tracking, in their least form until tool input
// lands: each input step takes its result from a script that tests fill (an empty
// script cancels), and tracking only remembers the cursor point (answering 0).
#pragma once

#include <cstdint>
#include <deque>

#include "toolbox/types.h"

// A tool waits for input while set; its kind, and what happened meanwhile (1 cancel,
// 2 the click was not a point, 3 the view changed, 4 another open-shape tool, 6 take
// back the last point).
extern std::int16_t gToolInputActive;
extern std::int16_t gToolInputKind;
extern std::int16_t gToolInputInterrupt;
extern std::int16_t gToolInputMode;    // 13 while entities are picked
extern std::int16_t gInputClickState;  // how the last input ended: 0 none, 1 single, 2 double, 3 triple click
// The last tracked cursor point; changing its horizontal value forces the next pass.
extern Point gLastCursorPoint;

// Results of TrackToolInput.
constexpr std::int16_t kInputPoint = 0;      // the cursor position (a click when the click state says so)
constexpr std::int16_t kInputCancelled = 1;  // 2 and 4 are further ways of giving up
constexpr std::int16_t kInputTyped = 5;      // coordinates typed into the prompts palette

struct ScriptedInput {
  std::int16_t result;
  std::int16_t clickState;
  Point where;
};
std::deque<ScriptedInput>& ScriptedInputs();

// One step of a tool's input loop; the cursor position goes to where.
std::int16_t TrackToolInput(std::int16_t window, std::int16_t clickKind, Point* where);
// The snapped point on the active plane under a window point (take 1 for a click):
// 0 outside the drawing area, 1 unchanged, 2 moved, 3 coordinates were typed.
std::int16_t TrackCursorPoint(std::int16_t slot, Point where, std::int16_t take);
