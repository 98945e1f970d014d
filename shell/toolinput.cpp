#include "shell/toolinput.h"

std::int16_t gToolInputActive = 0;
std::int16_t gToolInputMode = 0;
std::int16_t gInputClickState = 0;

namespace {
Point gLastCursorPoint{0, 0};
}

std::deque<ScriptedInput>& ScriptedInputs() {
  static std::deque<ScriptedInput> inputs;
  return inputs;
}

std::int16_t TrackToolInput(std::int16_t, std::int16_t, Point* where) {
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

void TrackCursorPoint(std::int16_t, std::int32_t h, std::int32_t v, std::int16_t) { gLastCursorPoint = {h, v}; }
