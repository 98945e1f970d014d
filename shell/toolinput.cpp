/*
 * Feeds waiting tools from a first-in, first-out queue of scripted inputs, and keeps the last
 * cursor point and click state in shared globals.
 */
#include "shell/toolinput.h"

std::int16_t gToolInputActive = 0;
std::int16_t gToolInputKind = 0;
std::int16_t gToolInputInterrupt = 0;
std::int16_t gToolInputMode = 0;
std::int16_t gInputClickState = 0;
Point gLastCursorPoint = {-700, 0};

std::deque<ScriptedInput>& ScriptedInputs() {
  static std::deque<ScriptedInput> inputs;
  return inputs;
}

std::int16_t TrackToolInput(std::int16_t, std::int16_t, Point* where) {
  // An empty queue reports a cancel and leaves both the caller's point and gLastCursorPoint
  // unchanged.
  if (ScriptedInputs().empty()) {
    gInputClickState = 0;
    return kInputCancelled;
  }
  ScriptedInput input = ScriptedInputs().front();
  ScriptedInputs().pop_front();
  gInputClickState = input.clickState;
  gLastCursorPoint = input.where;
  if (where) *where = input.where;
  return input.result;
}

std::int16_t TrackCursorPoint(std::int16_t, Point where, std::int16_t) {
  gLastCursorPoint = where;
  return 0;
}
