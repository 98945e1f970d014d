// Interactive feedback in views, in its least form until the views land: axis
// lines drawn for a tool are recorded so that tests can see them.
#pragma once

#include <cstdint>
#include <vector>

struct AxisLineDraw {
  std::int16_t window;
  std::int16_t axis;
  std::int16_t penMode;
  std::int16_t plane;
};

// Draws a world axis line (plane -1) or an axis line of one of the window's
// reference planes; tools highlight with pen mode 5 and draw back with 6
// (world axis) or 2 (plane axis).
void DrawAxisLine(std::int16_t window, std::int16_t axis, std::int16_t penMode, std::int16_t plane);
std::vector<AxisLineDraw>& RecordedAxisLineDraws();
