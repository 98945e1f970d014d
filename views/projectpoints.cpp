#include "views/projectpoints.h"

#include <algorithm>
#include <cmath>

#include "model/objects.h"
#include "model/projection.h"
#include "model/windows.h"
#include "shell/leastcalls.h"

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

void UpdateViewScale(WindowRecord*) { RecordLeastCall("UpdateViewScale"); }
void BuildViewMatrices(WindowRecord*) { RecordLeastCall("BuildViewMatrices"); }
void InitDisplayGlobals() { RecordLeastCall("InitDisplayGlobals"); }
void LoadCachedPictures() { RecordLeastCall("LoadCachedPictures"); }
