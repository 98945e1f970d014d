/*
 * Turns an object's control records into B-spline data: GetControlledObjectSpline gives count,
 * order, knots and domain for one direction, and the two counts size the grid that
 * GetControlledObjectGrid fills. A closed direction becomes a longer open one whose first control
 * points come round again through the grid's modulo indexing. In both functions stored last
 * indices are cut to the block capacities before they are used. BuildCMeshControlGrid reuses the
 * plain grid and only multiplies the weights in.
 */
#include "model/splinepatch.h"

#include <algorithm>
#include <cmath>

#include "model/attributes.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "toolbox/memory.h"

namespace {

const ControlRecord* PatchRecord(const ObjectRecord* object, std::int32_t i) {
  if (!object || !object->controls || i < 0 || i > object->lastControl || i >= object->controlCapacity) return nullptr;
  return &object->controls[i];
}

// Repeats the end knots k times so the curve starts and ends on its end control points. With n = 5
// and k = 3 the knots are 0 0 0 1 2 3 3 3.
void ClampedPatchKnots(double* knots, std::int32_t n, std::int32_t k) {
  for (std::int32_t i = 0; i < k; ++i) knots[i] = 0;
  for (std::int32_t i = k; i < n; ++i) knots[i] = i - k + 1;
  for (std::int32_t i = n; i < n + k; ++i) knots[i] = n - k + 1;
}

// Even spacing without repeated ends lets the wrapped control points of a closed curve join
// smoothly. Four points of order 3 give n = 6, knots 1 to 9 and a domain from 3 to 7, one span per
// original point.
void UniformPatchKnots(double* knots, std::int32_t n, std::int32_t k) {
  for (std::int32_t i = 0; i < n + k; ++i) knots[i] = i + 1;
}

// The negated comparison also refuses a NaN knot, which a plain less-than test would let through.
bool PatchKnotsNonDecreasing(const double* knots, std::int32_t count) {
  for (std::int32_t i = 1; i < count; ++i)
    if (!(knots[i] >= knots[i - 1])) return false;
  return true;
}

// A record's weight at i, 1.0 where it is missing or unusable.
double PatchWeight(const ControlRecord* r, std::int32_t i) {
  // There is no lower bound test, so i must not be negative. Curve types other than 1 count as
  // unweighted even if a weight block exists.
  if (!r || r->curveType != 1 || !r->weights || i > r->lastWeight || i >= r->weightCapacity) return 1.0;
  const double w = r->weights[i];
  return std::isfinite(w) && w >= 0 ? w : 1.0;
}

}  // namespace

std::int32_t GetControlledObjectSpline(const ObjectRecord* object, std::int16_t direction, std::int16_t* closed,
                                       std::int32_t* count, std::int32_t* order, double** knots, double* rangeStart,
                                       double* rangeEnd) {
  // Cleared before the checks, so after an error the caller holds null and has nothing to free.
  if (knots) *knots = nullptr;
  const ControlRecord* first = PatchRecord(object, 0);
  std::int32_t type = -1, c = 0, p = 0;
  bool isClosed = false;
  if (direction == 0) {
    if (!first) return kSplineUnsupportedCurve;
    type = first->curveType;
    isClosed = first->closedFlag == 1;
    // The stored value is a last index, cut to the block's capacity: last 9 with capacity 8 gives
    // 8 points.
    c = std::min<std::int32_t>(first->lastControlPoint, first->controlPointCapacity - 1) + 1;
    p = first->degree;
  } else {
    // A direction other than 0 counts control records as points, and its type and degree come from
    // the parameters, without which there is no answer.
    const ControlParameters* params = object ? object->controlParameters : nullptr;
    if (!params || !first) return kSplineUnsupportedCurve;
    type = params->curveOption2;
    isClosed = (params->packedMeshOptions & 7) == 3;
    c = object->lastControl + 1;
    p = params->curveOption3;
  }
  if (type < 0 || type > 10 || c < 1 || (type != 0 && c < 2)) return kSplineUnsupportedCurve;
  std::int32_t k = 0, n = 0;
  if (type == 0) {
    // Straight segments have order 2; a single point, allowed for type 0 alone, has order 1.
    k = std::min<std::int32_t>(c, 2);
  } else if (type == 3) {
    // One Bezier-like span over the points: the order equals the count, and closing adds the first
    // point once more, so 4 points give k = n = 5.
    k = c + (isClosed ? 1 : 0);
    n = k;
  } else {
    // The check above leaves c at 2 or more here, which std::clamp needs for its bounds to be in
    // order.
    k = std::clamp<std::int32_t>(p + 1, 2, c);
  }
  // Closing repeats the first k - 1 points: 6 points of order 4 give n = 9.
  if (type != 3) n = c + (isClosed ? k - 1 : 0);
  if (closed) *closed = isClosed ? 1 : 0;
  if (count) *count = n;
  if (order) *order = k;
  if (!knots) return 0;
  double* out = reinterpret_cast<double*>(NewPtr(static_cast<std::uint32_t>(sizeof(double) * (n + k))));
  if (!out) return kSplineNoMemory;
  if (type == 3) {
    for (std::int32_t i = 0; i < k; ++i) out[i] = 0;
    for (std::int32_t i = k; i < n + k; ++i) out[i] = 1;
  } else if ((type == 1 || type == 2) && direction == 0) {
    // The stored knots count only when they are all there and in order.
    const std::int32_t stored = first->knots ? std::min<std::int32_t>(first->lastKnot, first->knotCapacity - 1) + 1 : 0;
    // A closed curve needs stored knots only up to index n, the end of its domain; the last k - 1
    // are made up below.
    const std::int32_t wanted = isClosed ? n + 1 : n + k;
    // If the clamp changed the order, the stored knots belong to another degree and are passed
    // over.
    if (k == p + 1 && stored >= wanted && PatchKnotsNonDecreasing(first->knots, wanted)) {
      for (std::int32_t i = 0; i < wanted; ++i) out[i] = first->knots[i];
      // Taking the larger value keeps the made-up tail from falling below the last stored knot.
      for (std::int32_t i = wanted; i < n + k; ++i) out[i] = std::max(out[i - 1], static_cast<double>(i + 1));
    } else if (isClosed) {
      UniformPatchKnots(out, n, k);
    } else {
      ClampedPatchKnots(out, n, k);
    }
  } else if (isClosed) {
    UniformPatchKnots(out, n, k);
  } else {
    ClampedPatchKnots(out, n, k);
  }
  *knots = out;
  // The domain runs from knot k - 1 to knot n; for the clamped example 0 0 0 1 2 3 3 3 that is 0
  // to 3.
  if (rangeStart) *rangeStart = out[k - 1];
  if (rangeEnd) *rangeEnd = out[n];
  return 0;
}

std::int32_t GetControlledObjectGrid(const ObjectRecord* object, std::int32_t countU, std::int32_t countV,
                                     double** grid) {
  *grid = nullptr;
  const ControlRecord* first = PatchRecord(object, 0);
  if (!first || countU < 1 || countV < 1) return kSplineUnsupportedCurve;
  const std::int32_t rows = object->lastControl + 1;
  const std::int32_t cu = std::min<std::int32_t>(first->lastControlPoint, first->controlPointCapacity - 1) + 1;
  if (cu < 1) return kSplineUnsupportedCurve;
  const std::uint64_t bytes = sizeof(double) * 4ull * static_cast<std::uint64_t>(countU) * countV;
  if (bytes > 0x7fffffffull) return kSplineNoMemory;
  double* out = reinterpret_cast<double*>(NewPtrClear(static_cast<std::uint32_t>(bytes)));
  if (!out) return kSplineNoMemory;
  for (std::int32_t v = 0; v < countV; ++v) {
    // Rows wrap for a closed direction. The modulo has a divisor of at least 1, because record 0
    // was found.
    const ControlRecord* r = PatchRecord(object, v % rows);
    const std::int32_t last = r && r->controlPoints ? std::min<std::int32_t>(r->lastControlPoint, r->controlPointCapacity - 1) : -1;
    for (std::int32_t u = 0; u < countU; ++u) {
      double* g = out + 4 * (static_cast<std::size_t>(v) * countU + u);
      // With 4 stored points and countU 6, columns 4 and 5 take points 0 and 1 again.
      const std::int32_t i = u % cu;
      if (last < 0) {
        // A row without points stays at the origin, since the block came cleared, and gets weight
        // 1.
        g[3] = 1;
        continue;
      }
      // A row shorter than the first repeats its last point, which keeps the grid rectangular.
      const ModelPoint& q = r->controlPoints[std::min(i, last)];
      g[0] = q.x;
      g[1] = q.y;
      g[2] = q.z;
      g[3] = PatchWeight(r, i);
    }
  }
  *grid = out;
  return 0;
}

std::int16_t BuildCMeshControlGrid(const ObjectRecord* object, std::int16_t, std::int32_t countU, std::int32_t,
                                   std::int16_t, std::int32_t countV, std::int32_t, double** grid) {
  const std::int32_t code = GetControlledObjectGrid(object, countU, countV, grid);
  if (code) return code == kSplineNoMemory ? kControlGridNoMemory : 1;
  // A point (2, 4, 6) of weight 0.5 becomes (1, 2, 3, 0.5).
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(countU) * countV; ++i) {
    double* g = *grid + 4 * i;
    g[0] *= g[3];
    g[1] *= g[3];
    g[2] *= g[3];
  }
  return 0;
}

bool IsUniformControlledMesh(const ObjectRecord* o) {
  if (!o->controls || o->lastControl < 1 || o->text) return false;
  const ControlRecord& first = o->controls[0];
  auto supported = [](std::int16_t type) { return (type >= 0 && type <= 3) || (type >= 5 && type <= 7); };
  if (!supported(first.curveType)) return false;
  for (std::int32_t i = 1; i <= o->lastControl; ++i)
    if (o->controls[i].curveType != first.curveType || o->controls[i].degree != first.degree) return false;
  if (o->controlParameters) {
    // The curve across the rows (its smoothing type) must be one the surface can follow too.
    if (!supported(o->controlParameters->curveOption2)) return false;
    const std::uint8_t packed = o->controlParameters->packedMeshOptions;
    // The value 255 skips the option test. Otherwise bits 5 and 6 must be clear and the low three
    // bits 0 or 3, where 3 is the closed case of GetControlledObjectSpline.
    if (packed != 255 && ((packed >> 5 & 3) != 0 || ((packed & 7) != 0 && (packed & 7) != 3))) return false;
  }
  for (std::int32_t f = 0; f <= o->lastFace; ++f) {
    if (GetFaceAttributeShort(o, f, kTagColor, 0) != 0) return false;
    if (GetTextureMapping(o, o->faces[f].ring, nullptr) == 0) return false;
  }
  // With decals every face carries the decals of face 0.
  if (GetObjectDecals(o, o->ring, nullptr) == 0)
    for (std::int32_t f = 1; f <= o->lastFace; ++f)
      if (GetFaceAttributeLong(o, f, kTagFaceDecal, 0) != GetFaceAttributeLong(o, 0, kTagFaceDecal, 0)) return false;
  return true;
}
