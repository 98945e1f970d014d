#include "display/images.h"

std::vector<std::int16_t>& RecordedDisplayInvalidations() {
  static std::vector<std::int16_t> calls;
  return calls;
}

void InvalidateDisplayImages(std::int16_t window, std::int16_t) { RecordedDisplayInvalidations().push_back(window); }

std::vector<std::int16_t>& RecordedRenderingClears() {
  static std::vector<std::int16_t> calls;
  return calls;
}

void ClearRenderingMemory(std::int16_t window, std::int16_t, std::int16_t) { RecordedRenderingClears().push_back(window); }
