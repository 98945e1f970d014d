// The display modes as the shell's window drawing calls them, in their least form
// until the display modes land: no scene is ever composed (the window falls back
// to wire frame) and the calls are recorded (shell/leastcalls.h).
#pragma once

#include <cstdint>

struct WindowRecord;

void ClearRenderingMemory(std::int16_t slot, std::int16_t ask, std::int16_t redraw);
// Nonzero when the window must show wire frame instead.
std::int16_t ComposeHiddenScene(std::int16_t slot);
// The mode to use: the same mode to regenerate, or 0 (wire frame).
std::int16_t AskRegenerateDisplay(std::int16_t mode);
void ComposeQuickPaintScene(std::int16_t slot);
void DrawQuickPaint(std::int16_t slot);
void DrawHiddenDisplay(std::int16_t slot);
void FreeQuickPaintScene(std::int16_t slot);
// Output-image defaults: 640 x 480 pixels at 72 dots per inch.
void InitImageDefaults(WindowRecord* window);
void AllocateLightSymbols();
