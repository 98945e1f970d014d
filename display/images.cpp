#include "display/images.h"

#include "shell/leastcalls.h"

std::vector<std::int16_t>& RecordedDisplayInvalidations() {
  static std::vector<std::int16_t> calls;
  return calls;
}

void InvalidateDisplayImages(std::int16_t window, std::int16_t) { RecordedDisplayInvalidations().push_back(window); }

std::vector<std::int16_t>& RecordedRenderingClears() {
  static std::vector<std::int16_t> calls;
  return calls;
}

void ClearRenderingMemory(std::int16_t window, std::int16_t, std::int16_t) {
  RecordLeastCall("ClearRenderingMemory");
  RecordedRenderingClears().push_back(window);
}

void DeleteDisplayBufferFiles(std::int16_t, std::int16_t, std::int16_t) { RecordLeastCall("DeleteDisplayBufferFiles"); }
void StoreDisplayImages(std::int16_t, std::int16_t) { RecordLeastCall("StoreDisplayImages"); }
std::int16_t ReplayDisplayBuffer(std::int16_t, std::int16_t) {
  RecordLeastCall("ReplayDisplayBuffer");
  return -1;
}
