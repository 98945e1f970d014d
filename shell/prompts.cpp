/*
 * Palette calls do no drawing or input handling here: they pass their names to RecordLeastCall,
 * and ShowToolPrompt also appends its line and step to one shared list.
 */
#include "shell/prompts.h"

#include "shell/leastcalls.h"

std::uint8_t gCoordinateReadout = 1;

std::vector<PromptRequest>& RecordedPrompts() {
  // Built on the first call; the reference lets callers read or clear the same list.
  static std::vector<PromptRequest> requests;
  return requests;
}

void ShowActiveToolTitle() { RecordLeastCall("ShowActiveToolTitle"); }
void ShowToolPrompt(std::int16_t line, std::int16_t step) {
  RecordLeastCall("ShowToolPrompt");
  RecordedPrompts().push_back({line, step});
}
void ShowCursorCoordinates(const double*, const double*, std::int16_t) { RecordLeastCall("ShowCursorCoordinates"); }

ControlHandle gPromptCheckBoxes[4] = {};

void DrawPromptsPalette(std::int16_t) { RecordLeastCall("DrawPromptsPalette"); }
void ClickPromptsPalette(const EventRecord*) { RecordLeastCall("ClickPromptsPalette"); }
void LayoutPromptsPalette(FloatingPalette*) { RecordLeastCall("LayoutPromptsPalette"); }
