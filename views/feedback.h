// Interactive feedback in views, in its least form until it lands: axis lines
// drawn for a tool are recorded so that tests can see them; the axes of a window
// and the highlights of picked points, segments and outlines draw nothing; a
// picked object is drawn in every view of the project in the colour asked for.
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

// The active plane's axes and the world axes as the window's flags ask (mode 1 with
// the grids, 0 the indicators alone).
void DrawWindowAxes(std::int16_t slot, std::int16_t mode);
void DrawPointInViews(std::int16_t slot, std::int32_t object, std::int32_t point, std::int16_t color,
                      std::int16_t penMode, std::int16_t oneWindow);
void DrawSegmentInViews(std::int16_t slot, std::int32_t object, std::int32_t segment, std::int16_t color,
                        std::int16_t penMode, std::int16_t oneWindow);
void DrawOutlineInViews(std::int16_t slot, std::int32_t object, std::int32_t index, std::int16_t byOutline,
                        std::int16_t color, std::int16_t penMode, std::int16_t oneWindow);
void DrawObjectInViews(std::int16_t slot, std::int32_t object, std::int16_t color, std::int16_t penMode,
                       std::int16_t oneWindow);
