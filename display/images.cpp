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


std::int16_t PutDisplayBufferRow(DisplayBufferImage* image, const void* pixels) {
  if (!image || image->error) return image ? image->error : 0;
  if (static_cast<std::int32_t>(image->rows.size()) >= image->capacity) return image->error = -108;
  const auto* bytes = static_cast<const std::uint8_t*>(pixels);
  image->rows.emplace_back(bytes, bytes + image->rowBytes);
  return 0;
}

void EndDisplayBufferRow(DisplayBufferImage* image, DisplayBandPlacement*, std::int16_t) {
  if (image && !image->error) ++image->rowsEnded;
}
