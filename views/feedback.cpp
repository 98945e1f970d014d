#include "views/feedback.h"

std::vector<AxisLineDraw>& RecordedAxisLineDraws() {
  static std::vector<AxisLineDraw> draws;
  return draws;
}

void DrawAxisLine(std::int16_t window, std::int16_t axis, std::int16_t penMode, std::int16_t plane) {
  RecordedAxisLineDraws().push_back({window, axis, penMode, plane});
}
