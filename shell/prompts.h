// The prompts palette's tool title, prompt line and cursor readout, in their least
// form until the prompts land: the calls are recorded (shell/leastcalls.h) and the
// prompt requests kept so that tests can see them.
#pragma once

#include <cstdint>
#include <vector>

#include "toolbox/controls.h"

struct EventRecord;
struct FloatingPalette;

// The cursor's coordinates are shown in the prompts palette.
extern std::uint8_t gCoordinateReadout;

void ShowActiveToolTitle();
// Shows the active tool's prompt text for a prompt and step: -1 the one after the
// current one, -2 the current one.
void ShowToolPrompt(std::int16_t line, std::int16_t step);
void ShowCursorCoordinates(const double* point, const double* reference, std::int16_t mode);

// The prompts palette (floating palette 2): its four check boxes (absolute, world,
// cartesian, track; none in this form), its content, a click in it, and its layout
// after the palette was made or resized.
extern ControlHandle gPromptCheckBoxes[4];
void DrawPromptsPalette(std::int16_t mode);
void ClickPromptsPalette(const EventRecord* event);
void LayoutPromptsPalette(FloatingPalette* palette);

struct PromptRequest {
  std::int16_t prompt;
  std::int16_t step;
};
std::vector<PromptRequest>& RecordedPrompts();
