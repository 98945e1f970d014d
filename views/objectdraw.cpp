#include "views/objectdraw.h"

std::vector<ObjectDrawCall>& RecordedObjectDraws() {
  static std::vector<ObjectDrawCall> calls;
  return calls;
}

void DrawRestoredObjectInViews(std::int16_t window, std::int32_t object, std::int16_t) {
  RecordedObjectDraws().push_back({window, object, true});
}

void RedrawObjectInViews(std::int16_t window, std::int32_t object, std::int16_t) {
  RecordedObjectDraws().push_back({window, object, false});
}
