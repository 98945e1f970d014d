// The prompt line of the active tool, in its least form until the tool prompts
// land: the prompt requests are recorded (shell/leastcalls.h) and kept so that
// tests can see them; no text is shown.
#pragma once

#include <cstdint>
#include <vector>

// Shows the active tool's prompt text for a line and step: -1 the one after the
// current one, -2 the current one; (1, -4) and (1, -5) the prompts for going on
// with another kind of segment.
void ShowToolPrompt(std::int16_t line, std::int16_t step);

// The point number of the prompt shown (1 at a new title).
extern std::int16_t gPromptPointNumber;

struct PromptRequest {
  std::int16_t prompt;
  std::int16_t step;
};
std::vector<PromptRequest>& RecordedPrompts();
