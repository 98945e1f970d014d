// The prompt line, in its least form until the prompts land: each request is
// recorded so that tests can see it.
#pragma once

#include <cstdint>
#include <vector>

struct PromptRequest {
  std::int16_t prompt;
  std::int16_t step;
};

// Shows the active tool's prompt text for a prompt and step: -1 the one after
// the current one, -2 the current one.
void ShowToolPrompt(std::int16_t prompt, std::int16_t step);
std::vector<PromptRequest>& RecordedPrompts();
