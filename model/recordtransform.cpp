#include "model/recordtransform.h"

#include <cmath>

#include "model/matrix.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/referenceplanes.h"
#include "model/windows.h"

namespace {

// Text kinds below this have a baseline; below kPlainText the text is plain.
constexpr std::uint8_t kBaselineKinds = 4;
constexpr std::uint8_t kPlainText = 2;
constexpr std::uint8_t kLayOutAgain = 2;

double distance(const ModelPoint& a, const ModelPoint& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

}  // namespace

void transformThroughInputPlane(std::int16_t window, const Matrix4* matrix, ModelPoint* point) {
  const WindowRecord& w = gWindowRecords[window];
  if (w.inputPlane == 3) {
    WorldToPlane(&w.planes[3], point, false);
    TransformPoint(matrix, point);
    PlaneToWorld(&w.planes[3], point);
  } else {
    TransformPoint(matrix, point);
  }
}

void TransformTextRecord(std::int16_t window, ObjectRecord* object, const Matrix4* matrix) {
  TextObjectRecord* text = object->text;
  if (!text || !text->placement) return;
  ModelPoint* p = text->placement->points;
  const std::uint8_t kind = text->kind & 63;
  const double baseline = distance(p[5], p[6]);
  for (int i : {0, 1, 4, 5, 6}) transformThroughInputPlane(window, matrix, &p[i]);
  // A baseline of no length gives no scale: the height stays.
  if (kind < kBaselineKinds && baseline != 0) text->height *= distance(p[5], p[6]) / baseline;
  if (kind < kPlainText && !(text->displayFlags & kLayOutAgain)) text->displayFlags |= kLayOutAgain;
}
