#include "views/projectpoints.h"

#include <algorithm>
#include <cmath>

#include "model/objects.h"
#include "model/projection.h"
#include "model/windows.h"
#include "toolbox/resources.h"

void ProjectObjectPoints(std::int16_t slot, std::int32_t object, ProjectionRecord* record) {
  const ObjectRecord& o = gWindowRecords[slot].project.objects[object];
  record->clipState = 0;
  record->bounds = {0, 0, 0, 0};
  for (std::int32_t i = 0; i <= o.lastPoint && i < record->pointCapacity; ++i) {
    auto x = static_cast<std::int32_t>(std::lround(o.points[i].x));
    auto y = static_cast<std::int32_t>(std::lround(-o.points[i].y));
    record->points[2 * i] = x;
    record->points[2 * i + 1] = y;
    if (i == 0) {
      record->bounds = {x, y, x + 1, y + 1};
    } else {
      record->bounds.left = std::min(record->bounds.left, x);
      record->bounds.top = std::min(record->bounds.top, y);
      record->bounds.right = std::max(record->bounds.right, x + 1);
      record->bounds.bottom = std::max(record->bounds.bottom, y + 1);
    }
  }
  record->lastPoint = o.lastPoint;
}

void BuildViewMatrices(WindowRecord* window) {
  if (!window) return;
  for (int i = 0; i < 3; ++i) {
    window->angleCos[i] = std::cos(window->viewAngles[i]);
    window->angleSin[i] = std::sin(window->viewAngles[i]);
  }
}

PicHandle gCachedPictures[kCachedPictureCount] = {};
GWorldPtr gCachedPictureWorlds[kCachedPictureCount] = {};

void LoadCachedPictures() {
  static constexpr std::int16_t kIds[kCachedPictureCount] = {130, 128, 129, 131, 132, 8000, 8001, 8002};
  for (int i = 0; i < kCachedPictureCount; ++i)
    if (!gCachedPictures[i]) gCachedPictures[i] = GetPicture(kIds[i]);
}
