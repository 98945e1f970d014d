#include "model/projection.h"

#include "model/windows.h"
#include "toolbox/memory.h"

void FreeProjectionRecord(std::int16_t slot, std::int32_t object) {
  WindowRecord& w = gWindowRecords[slot];
  if (!w.projections || object < 0 || object >= w.projectionCapacity) return;
  ProjectionRecord& r = w.projections[object];
  if (r.points) DisposePtr(reinterpret_cast<Ptr>(r.points));
  if (r.faceBits) DisposePtr(reinterpret_cast<Ptr>(r.faceBits));
  r.points = nullptr;
  r.faceBits = nullptr;
  r.lastPoint = -1;
  r.pointCapacity = 0;
  r.lastFaceBit = 0;
  r.faceBitCapacity = 0;
}
