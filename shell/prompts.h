// The prompts palette's tool title and cursor readout, in their least form until
// the prompts land: the calls are recorded (shell/leastcalls.h).
#pragma once

#include <cstdint>

// The cursor's coordinates are shown in the prompts palette.
extern std::uint8_t gCoordinateReadout;

void ShowActiveToolTitle();
void ShowToolPrompt(std::int16_t line, std::int16_t step);
void ShowCursorCoordinates(const double* point, const double* reference, std::int16_t mode);
