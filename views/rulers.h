// Rulers: up to four 16-pixel strips along the drawing area that measure the view in
// the window's working units, the window laid out around them (the Ruler Options dialog
// is tools/views/rulerdialog.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "toolbox/dialogs.h"
#include "toolbox/types.h"

// Draws every enabled ruler of a window when the show-rulers switch is on; mode 1
// frames and erases each strip first.
void DrawRulers(std::int16_t slot, std::int16_t mode);
// Lays the window out again after rulers were switched on or off or changed: how 0
// only while rulers are shown, other values also when hidden, 3 also erases the old
// ruler area.
void ApplyRulerLayout(std::int16_t slot, std::int16_t how);
// Invalidates the ruler area: mode -1 erases it first; 1 only with rulers shown, 2
// only in relative mode.
void InvalidateRulers(std::int16_t slot, std::int16_t mode);
// The port origin that puts the drawing area's corner at logical (0, 0).
void SetRulerOrigin(std::int16_t slot);
// Less 17 pixels on each side that carries a shown ruler.
void ShrinkByRulers(std::int16_t slot, Rect* rect);
// The two text buffers of vertical labels, at start-up.
void InitRulerTextBuffers();
// A label turned a quarter counterclockwise, its right edge at x and its lower end at y.
void DrawVerticalLabel(WindowPtr port, std::int32_t x, std::int32_t y, const char* text);
bool RulersShown(std::int16_t slot);

// One ruler's ticks for tests and the drawing: pixel positions, levels (0 major) and
// the signed length across the ruler from its inner edge.
struct RulerTick {
  std::int32_t pixel;
  std::int16_t level;
  std::int16_t length;
};
struct RulerLabel {
  std::int32_t pixel;
  std::string text;
};
// Lays out and draws (when draw) one ruler: side 0 left, 1 top, 2 right, 3 bottom.
void LayOutRuler(std::int16_t slot, std::int16_t side, bool draw, RulerTick* ticks, std::int32_t* tickCount,
                 std::int32_t capacity, RulerLabel* labels, std::int32_t* labelCount, std::int32_t labelCapacity);
