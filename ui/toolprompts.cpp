#include "ui/toolprompts.h"

#include "shell/leastcalls.h"

std::int16_t gPromptPointNumber = 1;

std::vector<PromptRequest>& RecordedPrompts() {
  static std::vector<PromptRequest> requests;
  return requests;
}

void ShowToolPrompt(std::int16_t line, std::int16_t step) {
  RecordLeastCall("ShowToolPrompt");
  std::vector<PromptRequest>& requests = RecordedPrompts();
  if (requests.size() >= 10000) requests.clear();
  requests.push_back({line, step});
}
