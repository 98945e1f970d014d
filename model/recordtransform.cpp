/*
 * Moves points by a matrix, either directly in world coordinates or in the coordinates of the
 * window's arbitrary plane. The three record functions send each of their points through
 * transformThroughInputPlane, so an object's parts move alike. Sizes that are not points, such as
 * text height and rounding radii, are scaled separately. All changes are made in place.
 */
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
    // The distance from the plane is kept, not flattened, so a point off the plane comes back off
    // it.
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
  // Measured before the loop moves points 5 and 6. The height then follows the ratio: a baseline
  // going from 10 to 20 doubles it.
  const double baseline = distance(p[5], p[6]);
  for (int i : {0, 1, 4, 5, 6}) transformThroughInputPlane(window, matrix, &p[i]);
  // A baseline of no length gives no scale: the height stays.
  if (kind < kBaselineKinds && baseline != 0) text->height *= distance(p[5], p[6]) / baseline;
  if (kind < kPlainText && !(text->displayFlags & kLayOutAgain)) text->displayFlags |= kLayOutAgain;
}

void TransformControlRecords(std::int16_t window, ObjectRecord* object, const Matrix4* matrix) {
  if (!object->controls) return;
  // Last indices are inclusive, so -1 means no entries. The inner loops test their arrays for null
  // as well.
  for (std::int32_t i = 0; i <= object->lastControl; ++i) {
    ControlRecord& c = object->controls[i];
    for (std::int16_t p = 0; c.controlPoints && p <= c.lastControlPoint; ++p)
      transformThroughInputPlane(window, matrix, &c.controlPoints[p]);
    for (std::int16_t p = 0; c.curvePoints && p <= c.lastCurvePoint; ++p)
      transformThroughInputPlane(window, matrix, &c.curvePoints[p]);
  }
}

void TransformRoundingRecord(std::int16_t window, ObjectRecord* object, const Matrix4* matrix) {
  RoundingRecord* rounding = object->rounding;
  if (!rounding || !rounding->shape) return;
  double factor;
  // Radii change only when one factor holds for all axes; otherwise they stay while the shape's
  // points still move.
  if (IsUniformScale(matrix, &factor) && rounding->items)
    for (std::int32_t i = 0; i <= rounding->lastItem; ++i) rounding->items[i].radius *= factor;
  ObjectRecord* shape = rounding->shape;
  for (std::int32_t p = 0; p <= shape->lastPoint; ++p) transformThroughInputPlane(window, matrix, &shape->points[p]);
}

std::int16_t IsUniformScale(const Matrix4* matrix, double* factor) {
  ModelPoint origin, scales, angles;
  DecomposeMatrix(matrix, &origin, &scales, &angles);
  // Compared with an absolute tolerance: scales 2, 2, 2 give factor 2, while 1, 1, -1 return 0 and
  // leave factor unwritten.
  if (std::fabs(scales.x - scales.z) > 1e-5 || std::fabs(scales.x - scales.y) > 1e-5) return 0;
  if (factor) *factor = scales.x;
  return 1;
}
