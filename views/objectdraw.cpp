#include "views/objectdraw.h"

std::vector<ObjectDrawCall>& RecordedObjectDraws() {
  static std::vector<ObjectDrawCall> calls;
  return calls;
}

void DrawRestoredObjectInViews(std::int16_t window, std::int32_t object, std::int16_t) {
  RecordedObjectDraws().push_back({window, object, true, ObjectDrawKind::kRestored});
}

void RedrawObjectInViews(std::int16_t window, std::int32_t object, std::int16_t mode) {
  RecordedObjectDraws().push_back({window, object, false, ObjectDrawKind::kRedrawn, mode});
}

void DrawNewObjectInViews(std::int16_t window, std::int32_t object) {
  RecordedObjectDraws().push_back({window, object, false, ObjectDrawKind::kNew});
}
