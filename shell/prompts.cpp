#include "shell/prompts.h"

std::vector<PromptRequest>& RecordedPrompts() {
  static std::vector<PromptRequest> requests;
  return requests;
}

void ShowToolPrompt(std::int16_t prompt, std::int16_t step) { RecordedPrompts().push_back({prompt, step}); }
