// Interactive tool input, in its least form until the tool dispatcher lands:
// each input step takes its result from a script that tests fill; an empty
// script cancels. The cursor point is only remembered.
#pragma once

#include <cstdint>
#include <deque>

#include "toolbox/types.h"

extern std::int16_t gToolInputActive;  // 1 while an input loop waits
extern std::int16_t gToolInputMode;    // 13 while entities are picked
extern std::int16_t gInputClickState;  // how the last input ended: 0 none, 1 single, 2 double, 3 triple click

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
// The snapped point on the active plane under a window point (flag 1 for a click).
void TrackCursorPoint(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t flag);
