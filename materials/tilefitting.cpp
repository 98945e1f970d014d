/*
 * Measures how far an object reaches in the coordinates of a texture mapping, and turns that into
 * a tile size or a tile count. FitSizeToTiles and FitTilesToSize put the object's points into the
 * mapping's frame in a shared buffer, let ObjectMappingRange gather the ranges of the faces, and
 * write the result into gCurrentMapping. Flat coordinates only need a minimum and maximum, while
 * angles are unwrapped face by face and then joined as arcs of a circle. gFaceGroupTable and
 * gCurrentGroup decide which faces count, so they must be set before measuring. The point buffer
 * and the static scratch vectors serve one measurement at a time. Separate helpers compute
 * bounding boxes and project a point onto a plane.
 */
#include "materials/tilefitting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "materials/mapping.h"
#include "materials/mappingtools.h"
#include "model/instancegeometry.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "platform/checkedcasts.h"
#include "text/plaintext.h"

std::vector<ModelPoint> gMappingPointBuffer;

namespace {

constexpr double kFitPi = 3.141592653589793;
constexpr double kFitTwoPi = 6.283185307179586;
// The starting value of the minimum and maximum searches. A range still having its minimum above
// its maximum afterwards met no point, and callers test for exactly that.
constexpr double kFitHuge = 1.7976931348623157e308;

double FitAngle(double x, double y) {
  // A point on the axis has no direction, so it gets angle 0.
  if (std::fabs(x) < 1e-18 && std::fabs(y) < 1e-18) return 0;
  if (std::fabs(x) < 1e-7) return y > 0 ? kFitPi / 2 : -kFitPi / 2;
  return std::atan2(y, x);
}

// For a sphere both directions count as angular, and both are then measured by the angle about the
// z axis. The fitting methods halve the v result to make up for it.
bool FitAngular(const TextureMapping* m, std::int16_t which) {
  return (which == 0 && (m->kind == kMappingCylindrical || m->kind == kMappingSpherical)) ||
         (which == 1 && m->kind == kMappingSpherical);
}

bool FitFaceCounted(const ObjectRecord* o, std::int32_t f) {
  const std::int32_t outline = o->faces[f].firstOutline;
  if (outline < 0 || outline > o->lastOutline) return false;
  const std::int32_t s = o->outlines[outline].firstSegment;
  // A first segment without a predecessor excludes the face from the measurement.
  if (s < 0 || s > o->lastSegment || o->segments[s].previous < 0) return false;
  // An empty table means no grouping, so every face with a usable outline counts. Otherwise a face
  // beyond the table's end belongs to no group and is left out.
  if (gFaceGroupTable.empty()) return true;
  return f < static_cast<std::int32_t>(gFaceGroupTable.size()) && gFaceGroupTable[f] == gCurrentGroup;
}

// The vertices (point indices) of the face's first outline in order (at most one
// walk around it).
template <class Visit>
void FitWalkOutline(const ObjectRecord* o, std::int32_t face, Visit visit) {
  const std::int32_t outline = o->faces[face].firstOutline;
  if (outline < 0 || outline > o->lastOutline) return;
  const std::int32_t first = o->outlines[outline].firstSegment;
  std::int32_t s = first;
  // The count n ends the walk after as many steps as there are segments, so a chain that never
  // comes back to its first segment cannot loop forever.
  for (std::int32_t n = 0; s >= 0 && s <= o->lastSegment && n <= o->lastSegment; ++n) {
    const std::int32_t p = o->segments[s].startPoint;
    if (p >= 0 && p <= o->lastPoint) visit(p);
    s = o->segments[s].next;
    if (s == first) break;
  }
}

// The face's angular range about the axis, the angles of its points from
// angleOf(point index). The angles are unwrapped along the outline: each within
// half a turn of the one before, so a face across the seam keeps one unbroken
// range. The turn the walk makes back to its start is the outline's winding
// about the axis: a face around the axis, or touching it, spans the whole circle
// (status 2).
template <class AngleOf>
void FitAngularFaceRange(const ObjectRecord* o, std::int32_t face, AngleOf angleOf, double* min, double* max,
                         std::int16_t* status) {
  // The caller sets min, max and status beforehand, since they are only widened or overwritten
  // here. An example in degrees: points at 170 and -170 unwrap to 170 and 190, a range of 20
  // rather than 340.
  bool onAxis = false, started = false;
  double first = 0, previous = 0;
  FitWalkOutline(o, face, [&](std::int32_t point) {
    const ModelPoint& p = o->points[point];
    if (std::fabs(p.x) < 1e-6 && std::fabs(p.y) < 1e-6) onAxis = true;
    double a = angleOf(point);
    if (started) {
      while (a - previous > kFitPi) a -= kFitTwoPi;
      while (previous - a > kFitPi) a += kFitTwoPi;
    } else {
      first = a;
    }
    started = true;
    previous = a;
    *min = std::min(*min, a);
    *max = std::max(*max, a);
  });
  // Without a point the caller's inverted range stays as it was, which marks the face as empty.
  if (!started) return;
  // The closing step from the last point to the first, brought within half a turn like the other
  // steps.
  double back = first - previous;
  while (back > kFitPi) back -= kFitTwoPi;
  while (back <= -kFitPi) back += kFitTwoPi;
  // An outline that does not go round the axis returns to its starting angle; one that does ends a
  // full turn away. For a square around the axis the angles run 45, 135, 225, 315 and the closing
  // step is 90, giving 405 against a start of 45.
  if (onAxis || std::fabs(previous + back - first) > kFitPi || *max - *min >= kFitTwoPi) {
    *min = 0;
    *max = kFitTwoPi;
    *status = 2;
    return;
  }
  while (*min < -kFitPi) *min += kFitTwoPi, *max += kFitTwoPi;
  while (*min >= kFitPi) *min -= kFitTwoPi, *max -= kFitTwoPi;
}

// Sorts the arcs by start (then end) in about linear time: the starts lie in
// [0, 2 pi), so they fall into as many buckets as arcs, each sorted alone.
void SortFitArcs(std::vector<std::pair<double, double>>& arcs) {
  const std::size_t n = arcs.size();
  if (n < 64) {
    std::sort(arcs.begin(), arcs.end());
    return;
  }
  static std::vector<std::uint32_t> counts;
  static std::vector<std::pair<double, double>> sorted;
  // Counts are stored one place higher, so that after the running sum counts[b] is the position
  // where bucket b begins.
  counts.assign(n + 1, 0);
  sorted.resize(n);
  auto bucket = [n](double start) {
    const double b = start / kFitTwoPi * static_cast<double>(n);
    // A start can round up to 2 pi itself, which would give bucket n, so the index is held to n -
    // 1.
    return !(b > 0) ? std::size_t{0} : std::min(ClampToInteger<std::size_t>(b), n - 1);
  };
  for (const auto& a : arcs) ++counts[bucket(a.first) + 1];
  for (std::size_t b = 0; b < n; ++b) counts[b + 1] += counts[b];
  // The same array under another name: each arc placed moves its bucket's start forward by one.
  std::vector<std::uint32_t>& next = counts;
  for (const auto& a : arcs) sorted[next[bucket(a.first)]++] = a;
  // next[b] is now where bucket b ends, so bucket b runs from next[b - 1].
  std::size_t from = 0;
  for (std::size_t b = 0; b < n; ++b) {
    const std::size_t to = next[b];
    // The bucket number never falls as the start grows, so sorting inside the buckets is enough to
    // order the whole.
    if (to - from > 1) std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(from), sorted.begin() + static_cast<std::ptrdiff_t>(to));
    from = to;
  }
  // The swap hands the result over without copying and leaves the old storage in the static vector
  // for the next call.
  arcs.swap(sorted);
}

// One arc of the circle per face, joined: the range they cover, or the whole circle
// when they leave more than one gap or none.
void JoinAngularRanges(std::vector<std::pair<double, double>>& arcs, double* min, double* max) {
  for (auto& a : arcs) {
    const double width = a.second - a.first;
    // fmod keeps the sign of a negative start, hence the added turn. The width is carried over
    // unchanged, so an arc's end may lie beyond 2 pi.
    double s = std::fmod(a.first, kFitTwoPi);
    if (s < 0) s += kFitTwoPi;
    a = {s, s + width};
  }
  SortFitArcs(arcs);
  std::vector<std::pair<double, double>> joined;
  for (const auto& a : arcs) {
    if (!joined.empty() && a.first <= joined.back().second + 1e-6)
      joined.back().second = std::max(joined.back().second, a.second);
    else
      joined.push_back(a);
  }
  // The last arc may run past 2 pi into the first.
  while (joined.size() > 1 && joined.back().second + 1e-6 >= joined.front().first + kFitTwoPi) {
    // The last arc is moved back a turn and merged into the first. In degrees, arcs 5 to 20 and
    // 350 to 370 meet because 370 reaches 365, and become -10 to 20.
    joined.front().first = joined.back().first - kFitTwoPi;
    joined.front().second = std::max(joined.front().second, joined.back().second - kFitTwoPi);
    joined.pop_back();
  }
  // Several arcs left over mean several gaps, and no single range describes them, so the whole
  // circle is taken.
  if (joined.size() != 1 || joined.front().second - joined.front().first >= kFitTwoPi - 1e-9) {
    *min = 0;
    *max = kFitTwoPi;
    return;
  }
  double s = joined.front().first, e = joined.front().second;
  if (s >= kFitPi) s -= kFitTwoPi, e -= kFitTwoPi;
  *min = s;
  *max = e;
}

// Measures the object with its points in the mapping's frame (the point buffer). A
// buffer refused (the user told) measures nothing: the points as they lie give other
// sizes. False then.
template <class Measure>
bool FitMeasureInFrame(ObjectRecord* object, const Matrix4* inverseFrame, Measure measure) {
  if (object->lastPoint < 0) {
    measure();
  } else if (ReserveMappingPoints(object->lastPoint + 1)) {
    for (std::int32_t p = 0; p <= object->lastPoint; ++p) {
      gMappingPointBuffer[p] = object->points[p];
      TransformPoint(inverseFrame, &gMappingPointBuffer[p]);
    }
    // The object borrows the buffer for the length of the measurement and must get its own points
    // back afterwards. The measurement must not enlarge the buffer, since that could move the
    // points in use.
    ModelPoint* own = object->points;
    object->points = gMappingPointBuffer.data();
    measure();
    object->points = own;
  } else {
    SpinBusyCursor(2);
    return false;
  }
  SpinBusyCursor(2);
  return true;
}

// A measurement shows the busy cursor once it has run this long; the clock is read
// every kFitClockFaces faces until then.
constexpr std::int64_t kFitBusyTicks = 120;
constexpr std::int32_t kFitClockFaces = 64;

}  // namespace

// Makes room for at least n points, rounded up to a multiple of ten: 23 gives 30. The buffer does
// not shrink here, so pointers into it stay valid only while the requests fit its size.
bool ReserveMappingPoints(std::int32_t n) {
  if (n <= static_cast<std::int32_t>(gMappingPointBuffer.size())) return true;
  try {
    gMappingPointBuffer.resize(static_cast<std::size_t>((n + 9) / 10 * 10));
  } catch (const std::bad_alloc&) {
    ReportMemoryError(-1, n);
    return false;
  }
  return true;
}

// Swapping with an empty vector gives the memory back, whereas clear would keep the capacity.
void FreeMappingPoints() { std::vector<ModelPoint>().swap(gMappingPointBuffer); }

// Without a matrix the point is taken to be in the mapping's frame already. Kinds and face axes
// not handled leave u and v untouched, so callers should set them first.
void MapPointToTexture(const TextureMapping* m, const Matrix4* matrix, std::int16_t faceAxis, const ModelPoint* point,
                       double* u, double* v) {
  ModelPoint p = *point;
  if (matrix) TransformPoint(matrix, &p);
  switch (m->kind) {
    case kMappingFlat:
      *u = p.x, *v = p.y;
      break;
    // The face axis picks the two coordinates that remain: 1 drops z, 2 drops x and 3 drops y.
    case kMappingCubic:
      if (faceAxis == 1)
        *u = p.x, *v = p.y;
      else if (faceAxis == 2)
        *u = p.y, *v = p.z;
      else if (faceAxis == 3)
        *u = p.x, *v = p.z;
      break;
    case kMappingCylindrical:
      *u = FitAngle(p.x, p.y);
      *v = p.z;
      break;
    // u is the angle about z and v the elevation, positive below the xy plane. The point (0, 3,
    // -3) gives u = pi / 2, a distance of 3 from the axis, and v = atan2(3, 3) = pi / 4.
    case kMappingSpherical: {
      const double a = FitAngle(p.x, p.y);
      *u = a;
      // Turned about z by -a, the point lies in the xz plane.
      const double x = p.x * std::cos(a) + p.y * std::sin(a);
      double e;
      if (std::fabs(x) < 1e-18 && std::fabs(p.z) < 1e-18)
        e = 0;
      else if (std::fabs(x) < 1e-7)
        e = p.z < 0 ? kFitPi / 2 : -kFitPi / 2;
      else
        e = std::atan2(-p.z, x);
      if (e > kFitPi / 2) e = kFitPi - e;
      if (e < -kFitPi / 2) e = -kFitPi - e;
      *v = e;
      break;
    }
    default:
      break;
  }
}

// Expects the object's points in the mapping's frame. An invalid face or one without points
// returns min above max; status 2 means that the face takes the whole circle.
void FaceMappingRange(const ObjectRecord* o, const TextureMapping* m, std::int32_t face, std::int16_t which,
                      double* min, double* max, std::int16_t* status) {
  *min = kFitHuge;
  *max = -kFitHuge;
  *status = 0;
  if (!o || face < 0 || face > o->lastFace) return;
  if (!FitAngular(m, which)) {
    FitWalkOutline(o, face, [&](std::int32_t point) {
      const ModelPoint& p = o->points[point];
      double u = 0, v = 0;
      MapPointToTexture(m, nullptr, 0, &p, &u, &v);
      const double c = which == 0 ? u : v;
      *min = std::min(*min, c);
      *max = std::max(*max, c);
    });
    return;
  }
  FitAngularFaceRange(o, face, [o](std::int32_t p) { return FitAngle(o->points[p].x, o->points[p].y); }, min, max,
                      status);
}

// Flat ranges are merged directly, while angular ones are collected as arcs and joined at the end,
// because a minimum and maximum of angles would go wrong across the seam. Returns 0 to 0 when no
// face counts or memory runs out, which the fitting methods answer with a size or count of 1.
void ObjectMappingRange(const ObjectRecord* o, const TextureMapping* m, std::int16_t which, double* min, double* max) {
  const bool angular = FitAngular(m, which);
  double lo = kFitHuge, hi = -kFitHuge;
  bool any = false;
  // Reused from call to call, as the point buffer is. Each point's angle is
  // found once, not once for every face around it.
  static std::vector<std::pair<double, double>> arcs;
  static std::vector<double> angles;
  arcs.clear();
  if (angular && o && o->lastFace >= 0) {
    try {
      // Each face adds at most one arc, so with this reservation the loop below never has to
      // allocate.
      arcs.reserve(static_cast<std::size_t>(o->lastFace + 1));
      angles.resize(static_cast<std::size_t>(std::max(o->lastPoint + 1, 0)));
    } catch (const std::bad_alloc&) {
      *min = *max = 0;
      return;
    }
    for (std::int32_t p = 0; p <= o->lastPoint; ++p) angles[p] = FitAngle(o->points[p].x, o->points[p].y);
  }
  const std::int64_t start = TickCount64();
  bool spinning = false;
  for (std::int32_t f = 0; o && f <= o->lastFace; ++f) {
    if (!FitFaceCounted(o, f)) continue;
    if (spinning)
      SpinBusyCursor(1);
    else if (f % kFitClockFaces == kFitClockFaces - 1 && TickCount64() - start > kFitBusyTicks)
      spinning = true;
    double a, b;
    std::int16_t status = 0;
    if (angular) {
      a = kFitHuge, b = -kFitHuge;
      FitAngularFaceRange(o, f, [](std::int32_t p) { return angles[p]; }, &a, &b, &status);
    } else {
      FaceMappingRange(o, m, f, which, &a, &b, &status);
    }
    // The face had no usable point.
    if (a > b) continue;
    any = true;
    if (!angular) {
      lo = std::min(lo, a);
      hi = std::max(hi, b);
      continue;
    }
    // One face around the axis settles the answer, so the remaining faces need not be looked at.
    if (status == 2) {
      *min = 0;
      *max = kFitTwoPi;
      return;
    }
    arcs.emplace_back(a, b);
  }
  if (!any) {
    *min = *max = 0;
    return;
  }
  if (angular) JoinAngularRanges(arcs, &lo, &hi);
  if (hi < lo) hi += kFitTwoPi;
  *min = lo;
  *max = hi;
}

// Bit 1 of which selects u and bit 2 selects v. A flat range of 12 with 3 tiles gives a size of 4.
// False means that the point buffer was refused, and the mapping is then unchanged; a missing
// object or mapping and the cubic kind count as success.
bool FitSizeToTiles(ObjectRecord* object, const Matrix4* inverseFrame, double uTiles, double vTiles,
                    std::int16_t which) {
  TextureMapping* m = gCurrentMapping;
  if (!m || !object) return true;
  if (m->kind == kMappingParametric) {
    if (which & 1) m->uSize = MappingReciprocal(uTiles);
    if (which & 2) m->vSize = MappingReciprocal(vTiles);
    return true;
  }
  if (m->kind == kMappingCubic) return true;
  if (!FitMeasureInFrame(object, inverseFrame, [&] {
    double lo, hi;
    if (which & 1) {
      ObjectMappingRange(object, m, 0, &lo, &hi);
      m->uSize = hi - lo > 0 && uTiles > 0 ? (hi - lo) / uTiles : 1.0;
    }
    if (which & 2) {
      ObjectMappingRange(object, m, 1, &lo, &hi);
      m->vSize = hi - lo > 0 && vTiles > 0 ? (hi - lo) / vTiles : 1.0;
    }
  }))
    return false;
  // The v range was measured as an angle about the axis, up to 2 pi, while pole to pole is only
  // pi. Two tiles on a full sphere give 2 pi / 2 = pi, halved to pi / 2.
  if (m->kind == kMappingSpherical && (which & 2)) m->vSize *= 0.5;
  return true;
}

// The reverse of FitSizeToTiles, with the same bits in which and the same return value: a range of
// 12 with size 4 gives 3 tiles. A range of almost nothing or a size not above zero gives one tile.
bool FitTilesToSize(ObjectRecord* object, const Matrix4* inverseFrame, std::int16_t which) {
  TextureMapping* m = gCurrentMapping;
  if (!m || !object) return true;
  if (m->kind == kMappingParametric) {
    if (which & 1) m->uTiles = MappingReciprocal(m->uSize);
    if (which & 2) m->vTiles = MappingReciprocal(m->vSize);
    return true;
  }
  if (m->kind == kMappingCubic) return true;
  if (!FitMeasureInFrame(object, inverseFrame, [&] {
    double lo, hi;
    if (which & 1) {
      ObjectMappingRange(object, m, 0, &lo, &hi);
      m->uTiles = std::fabs(hi - lo) > 1e-6 && m->uSize > 0 ? (hi - lo) / m->uSize : 1.0;
    }
    if (which & 2) {
      ObjectMappingRange(object, m, 1, &lo, &hi);
      m->vTiles = std::fabs(hi - lo) > 1e-6 && m->vSize > 0 ? (hi - lo) / m->vSize : 1.0;
    }
  }))
    return false;
  // Halved for the same reason as the size: a v size of pi / 2 on a full sphere gives 4, halved to
  // 2 tiles.
  if (m->kind == kMappingSpherical && (which & 2)) m->vTiles *= 0.5;
  return true;
}

// The box holds the three minimums, then the three maximums, in the object's own coordinates. Text
// uses its four frame corners and a symbol instance its eight box corners; text without frame
// corners falls back to the later cases.
void ObjectBoundingBox(std::int16_t window, const ObjectRecord* object, double box[6]) {
  for (int i = 0; i < 3; ++i) box[i] = kFitHuge, box[i + 3] = -kFitHuge;
  auto take = [&](const ModelPoint& p) {
    box[0] = std::min(box[0], p.x), box[1] = std::min(box[1], p.y), box[2] = std::min(box[2], p.z);
    box[3] = std::max(box[3], p.x), box[4] = std::max(box[4], p.y), box[5] = std::max(box[5], p.z);
  };
  ModelPoint corners[8];
  if (object && object->text && (object->text->kind & 0x3F) < 2 && TextFrameCorners(object, corners, 1)) {
    for (int i = 0; i < 4; ++i) take(corners[i]);
  } else if (object && object->symbol) {
    InstanceBoxCorners(window, object->symbol, corners);
    for (const ModelPoint& p : corners) take(p);
  } else {
    for (std::int32_t p = 0; object && p <= object->lastPoint; ++p) take(object->points[p]);
  }
  // Nothing was taken in, as with a null object or one without points, so the inverted box becomes
  // all zeros.
  if (box[0] > box[3])
    for (int i = 0; i < 6; ++i) box[i] = 0;
}

// Except for the parametric kind, the box is in the coordinates matrix leads to and is centred on
// the mapping's origin, not on the object. The object may be null only for the parametric kind.
void ComputeMappingBounds(std::int16_t window, const ObjectRecord* object, const TextureMapping* mapping,
                          const Matrix4* matrix, double box[6]) {
  if (mapping->kind == kMappingParametric) {
    ObjectBoundingBox(window, object, box);
    return;
  }
  std::vector<ModelPoint> points;
  ModelPoint corners[8];
  if (object->text && (object->text->kind & 0x3F) < 2 && TextFrameCorners(object, corners, 1)) {
    points.assign(corners, corners + 4);
  } else if (object->symbol) {
    InstanceBoxCorners(window, object->symbol, corners);
    points.assign(corners, corners + 8);
  } else if (object->lastPoint >= 0) {
    points.assign(object->points, object->points + object->lastPoint + 1);
  }
  ModelPoint o{mapping->origin[0], mapping->origin[1], mapping->origin[2]};
  TransformPoint(matrix, &o);
  double lo[3] = {kFitHuge, kFitHuge, kFitHuge}, hi[3] = {-kFitHuge, -kFitHuge, -kFitHuge}, r = -kFitHuge;
  for (ModelPoint p : points) {
    TransformPoint(matrix, &p);
    const double c[3] = {p.x, p.y, p.z};
    if (mapping->kind == kMappingFlat || mapping->kind == kMappingCubic) {
      for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], c[i]), hi[i] = std::max(hi[i], c[i]);
    } else if (mapping->kind == kMappingCylindrical) {
      lo[2] = std::min(lo[2], c[2]), hi[2] = std::max(hi[2], c[2]);
      // Cylinders need the greatest distance from the axis through the origin, spheres the
      // greatest distance from the origin itself.
      r = std::max(r, std::hypot(p.x - o.x, p.y - o.y));
    } else {
      r = std::max(r, std::sqrt((p.x - o.x) * (p.x - o.x) + (p.y - o.y) * (p.y - o.y) + (p.z - o.z) * (p.z - o.z)));
    }
  }
  const double oc[3] = {o.x, o.y, o.z};
  auto around = [&](int axis) {
    // The farther side sets both halves, so the origin stays in the middle. With the origin at 0
    // and points from -2 to 6, half is 6, the margin 0.6, and the box runs from -6.6 to 6.6.
    const double half = std::max(hi[axis] - oc[axis], oc[axis] - lo[axis]);
    const double margin = 2 * half * 0.05;
    box[axis] = oc[axis] - half - margin;
    box[axis + 3] = oc[axis] + half + margin;
  };
  if (mapping->kind == kMappingCylindrical || mapping->kind == kMappingSpherical) {
    // A sphere takes its radius on all three axes; a cylinder only on x and y, its z extent
    // following from the points below.
    for (int axis = 0; axis < (mapping->kind == kMappingSpherical ? 3 : 2); ++axis) {
      box[axis] = oc[axis] - 1.05 * r;
      box[axis + 3] = oc[axis] + 1.05 * r;
    }
    if (mapping->kind == kMappingSpherical) return;
  } else {
    around(0);
    around(1);
  }
  around(2);
}

// The plane is ax + by + cz = d. The direction need not have unit length, and out may be the same
// point as the input. Moving (1, 1, 5) along (0, 0, -1) to the plane z = 2 gives e = -1, t = 3 and
// the result (1, 1, 2).
void ProjectPointAlongDirection(const ModelPoint* point, const double direction[3], const Plane* plane,
                                ModelPoint* out) {
  const double e = plane->a * direction[0] + plane->b * direction[1] + plane->c * direction[2];
  *out = *point;
  // A direction parallel to the plane never meets it, so the point is returned unmoved.
  if (std::fabs(e) < 1e-6) return;
  const double t = -(plane->a * point->x + plane->b * point->y + plane->c * point->z - plane->d) / e;
  out->x += t * direction[0];
  out->y += t * direction[1];
  out->z += t * direction[2];
}
