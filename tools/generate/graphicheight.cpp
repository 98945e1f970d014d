#include "tools/generate/graphicheight.h"

std::int16_t gGraphicHeightAnswer = 0;
std::int32_t gGraphicHeightDrags = 0;

std::int16_t DragGraphicHeight(std::int16_t, std::int32_t, std::int32_t, std::int32_t, double*, std::int16_t) {
  ++gGraphicHeightDrags;
  return gGraphicHeightAnswer;
}
