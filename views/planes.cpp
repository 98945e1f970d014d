#include "views/planes.h"

#include "model/windows.h"
#include "ui/units.h"

void WorldToPlane(const ReferencePlane* plane, ModelPoint* point, bool flatten) {
  TransformPoint(&plane->toPlane, point);
  if (flatten) point->z = 0;
}

std::vector<PlaneExtentCall>& RecordedPlaneExtents() {
  static std::vector<PlaneExtentCall> calls;
  return calls;
}

void SetPlaneGridExtents(std::int16_t window, std::int16_t plane, std::int16_t module) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount || module < 0 || module > 2) return;
  const WindowRecord& w = gWindowRecords[window];
  double k = w.unitFormat && w.unitFormat->unitType == 1 ? 10.0 : 4.0;
  RecordedPlaneExtents().push_back({window, plane, k * w.gridModule[module]});
}
