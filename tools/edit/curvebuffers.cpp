/*
 * Holds the shared curve buffers, each allocated, released and emptied through the two templates
 * below. GenerateCurvePoints fills the point buffer by copying the control points one for one, so
 * both buffers must be allocated and gCurveControlLast set before it runs.
 */
#include "tools/edit/curvebuffers.h"

#include "shell/errors.h"
#include "toolbox/memory.h"

ModelPoint* gCurveControlPoints = nullptr;
std::int32_t gCurveControlLast = -1;
ModelPoint* gCurvePoints = nullptr;
std::int32_t gCurvePointLast = -1;
double* gCurveValues = nullptr;
std::int32_t gCurveLinks[3] = {-1, -1, -1};
double gCurveInterval = 1.0;
std::int16_t gCurveIntervalFlag = 0;

namespace {

// Replaces the block with a zeroed one whose valid indexes are 0 to n. Old contents are not
// carried over, so fill the buffer afterwards; on failure the pointer is left null.
template <class T>
std::int16_t Grow(T** array, std::int32_t n, std::int32_t part) {
  if (*array) DisposePtr(reinterpret_cast<Ptr>(*array));
  *array = reinterpret_cast<T*>(NewPtrClear(static_cast<std::uint32_t>(n + 1) * sizeof(T)));
  if (!*array) {
    ReportMemoryError(1116, part);
    return 0;
  }
  return 1;
}

template <class T>
void Free(T** array) {
  if (*array) DisposePtr(reinterpret_cast<Ptr>(*array));
  *array = nullptr;
}

}  // namespace

std::int16_t GrowCurveControlBuffer(std::int32_t, std::int32_t n) { return Grow(&gCurveControlPoints, n, 1); }
std::int16_t GrowCurvePointBuffer(std::int32_t, std::int32_t n) { return Grow(&gCurvePoints, n, 2); }
std::int16_t GrowCurveValueArrays(std::int32_t, std::int32_t n, std::int16_t) { return Grow(&gCurveValues, n, 3); }
void FreeCurveControlBuffer() {
  Free(&gCurveControlPoints);
  gCurveControlLast = -1;
}
void FreeCurvePointBuffer() {
  Free(&gCurvePoints);
  gCurvePointLast = -1;
}
void FreeCurveValueArrays() { Free(&gCurveValues); }

std::int16_t GenerateCurvePoints(std::int16_t, std::int16_t, std::int16_t, std::int16_t) {
  if (!gCurveControlPoints || !gCurvePoints || gCurveControlLast < 0) return 0;
  // The point buffer needs room for index gCurveControlLast: a value of 3 copies four points.
  for (std::int32_t i = 0; i <= gCurveControlLast; ++i) gCurvePoints[i] = gCurveControlPoints[i];
  gCurvePointLast = gCurveControlLast;
  return 1;
}
