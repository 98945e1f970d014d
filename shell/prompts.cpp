#include "shell/prompts.h"

#include "shell/leastcalls.h"

std::uint8_t gCoordinateReadout = 1;

void ShowActiveToolTitle() { RecordLeastCall("ShowActiveToolTitle"); }
void ShowToolPrompt(std::int16_t, std::int16_t) { RecordLeastCall("ShowToolPrompt"); }
void ShowCursorCoordinates(const double*, const double*, std::int16_t) { RecordLeastCall("ShowCursorCoordinates"); }
