/*
 * Clips segments and whole outlines against view boundaries using signed distances that are zero
 * or positive inside. The segment functions run CutAt one boundary after another, each working on
 * what the previous one left. ClipOutlineToView follows an object's linked segments, projects
 * their points into a vector, then trims that polygon against the four sides of the view
 * rectangle. The finished polygon is copied into a separate block that is handed to the caller.
 */
#include "views/viewclip.h"

#include <cstring>
#include <new>
#include <vector>

#include "model/objects.h"
#include "toolbox/memory.h"
#include "views/viewstate.h"

namespace {

// Inside means x and y between -w and w, and z between -w and 0. Comparing against w avoids
// dividing by it, so points at or behind the eye can still be tested.
double HomogeneousDistance(const double p[4], int plane) {
  switch (plane) {
    case 0: return p[3] - p[0];
    case 1: return p[3] + p[0];
    case 2: return p[3] + p[1];
    case 3: return p[3] - p[1];
    case 4: return p[3] + p[2];
    default: return -p[2];
  }
}

// Cuts the segment where the distance changes sign; the outside end moves. 0 when both
// ends are outside, 3 when neither is, else the end moved.
template <int N, class Distance>
std::int16_t CutAt(double* p, double* q, Distance distance) {
  const double dp = distance(p), dq = distance(q);
  if (dp < 0 && dq < 0) return 0;
  if (dp >= 0 && dq >= 0) return 3;
  // The signs differ here, so the divisor cannot be zero. Distances -1 and 3 give t = 0.25: p
  // moves a quarter of the way to q and the answer is 1. An end exactly on the boundary counts as
  // inside.
  const double t = dp / (dp - dq);
  double cut[N];
  for (int c = 0; c < N; ++c) cut[c] = p[c] + t * (q[c] - p[c]);
  double* end = dp < dq ? p : q;
  std::memcpy(end, cut, sizeof cut);
  return dp < dq ? 1 : 2;
}

}  // namespace

std::int16_t ClipSegmentHomogeneous(std::int16_t, double p[4], double q[4], std::int16_t planeMask) {
  std::int16_t result = 3;
  for (int plane = 0; plane < 6; ++plane) {
    if (!(planeMask & (1 << plane))) continue;
    const std::int16_t cut = CutAt<4>(p, q, [plane](const double* x) { return HomogeneousDistance(x, plane); });
    if (cut == 0) return 0;
    // When several planes cut, the last one decides the answer, so 1 or 2 does not rule out that
    // the other end moved too.
    if (cut != 3) result = cut;
  }
  return result;
}

// Keeps the part with z from farZ up to nearZ, so nearZ is the larger value. The cuts run on
// copies: a rejected segment leaves p and q untouched, and moved[1] is not written if the first
// cut rejects it.
std::int16_t ClipSegmentDepth(double nearZ, double farZ, ModelPoint* p, ModelPoint* q, std::int16_t moved[2]) {
  double a[3] = {p->x, p->y, p->z}, b[3] = {q->x, q->y, q->z};
  moved[0] = CutAt<3>(a, b, [nearZ](const double* x) { return nearZ - x[2]; });
  if (moved[0] == 0) return 0;
  moved[1] = CutAt<3>(a, b, [farZ](const double* x) { return x[2] - farZ; });
  if (moved[1] == 0) return 0;
  *p = ModelPoint{a[0], a[1], a[2]};
  *q = ModelPoint{b[0], b[1], b[2]};
  return 1;
}

// The kept range here is z from 0 to w, unlike planes 4 and 5 above. The ends are cut in place, so
// they may have changed even when the answer is 0.
std::int16_t ClipSegmentHomogeneousDepth(double p[4], double q[4], std::int16_t moved[2]) {
  moved[0] = CutAt<4>(p, q, [](const double* x) { return x[3] - x[2]; });
  if (moved[0] == 0) return 0;
  moved[1] = CutAt<4>(p, q, [](const double* x) { return x[2]; });
  return moved[1] == 0 ? 0 : 1;
}

// Answers 1 with a polygon the caller must dispose of, 0 when nothing is in view and -1 when
// memory runs out. Unless the answer is 1, the polygon stays null and the last index -1.
std::int16_t ClipOutlineToView(std::int16_t window, const ObjectRecord* object, std::int32_t firstSegment,
                               std::int16_t perspective, const double viewRect[4], ModelPoint** polygon,
                               std::int32_t* lastIndex) {
  *polygon = nullptr;
  *lastIndex = -1;
  const ObjectRecord& o = *object;
  if (firstSegment < 0 || firstSegment > o.lastSegment || o.segments[firstSegment].previous < 0) return 0;
  try {
    // The buffers grow as points are appended: a non-convex outline cut by the eye plane
    // and by the four sides can gain more than a few points per segment.
    std::vector<ModelPoint> points, kept;
    points.reserve(static_cast<std::size_t>(o.lastSegment + 1));
    bool previousCutAtEnd = true;
    std::int32_t s = firstSegment;
    // The step count bounds the walk, so a chain that never returns to its first segment still
    // ends.
    for (std::int32_t steps = 0; steps <= o.lastSegment; ++steps) {
      const std::int32_t next = o.segments[s].next;
      const std::int32_t a = o.segments[s].startPoint;
      if (a < 0 || a > o.lastPoint) break;
      if (perspective) {
        if (next < 0 || next > o.lastSegment) break;
        const std::int32_t b = o.segments[next].startPoint;
        if (b < 0 || b > o.lastPoint) break;
        ModelPoint p = o.points[a], q = o.points[b];
        const std::int16_t r = ClipProjectSegment(window, &p, &q, nullptr, nullptr);
        if (r == 0) {
          previousCutAtEnd = true;
        } else {
          // A segment's start is normally the end appended just before it. It is added only when
          // that link is broken: at the beginning, after a hidden segment, after one cut at its
          // end, or when the start itself was moved.
          if (r == 1 || previousCutAtEnd) points.push_back(p);
          points.push_back(q);
          previousCutAtEnd = r == 2;
        }
      } else {
        ModelPoint p = o.points[a];
        ProjectToView(window, &p);
        points.push_back(p);
      }
      if (next < 0 || next > o.lastSegment) break;
      s = next;
      if (s == firstSegment) break;
    }
    // The loop's closing point repeats its first.
    if (points.size() > 1 && std::memcmp(&points.front(), &points.back(), sizeof(ModelPoint)) == 0) points.pop_back();
    if (points.empty()) return 0;
    for (int side = 0; side < 4; ++side) {
      auto distance = [&](const ModelPoint& p) {
        switch (side) {
          case 0: return viewRect[2] - p.x;
          case 1: return p.x - viewRect[0];
          case 2: return viewRect[3] - p.y;
          default: return p.y - viewRect[1];
        }
      };
      bool anyInside = false, anyOutside = false;
      for (const ModelPoint& p : points) (distance(p) >= 0 ? anyInside : anyOutside) = true;
      // With every point beyond one side, the polygon cannot reach the view at all.
      if (!anyInside) return 0;
      if (!anyOutside) continue;
      kept.clear();
      const std::size_t n = points.size();
      for (std::size_t i = 0; i < n; ++i) {
        const ModelPoint& p = points[i];
        const ModelPoint& q = points[(i + 1) % n];
        const double dp = distance(p), dq = distance(q);
        if (dp >= 0) kept.push_back(p);
        // An edge that crosses the side adds its crossing point, with z interpolated too. For a
        // right side at 10, an edge from x 6 to x 14 has distances 4 and -4, so t is 0.5 and the
        // new point lies at x 10.
        if ((dp >= 0) != (dq >= 0)) {
          const double t = dp / (dp - dq);
          kept.push_back(ModelPoint{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)});
        }
      }
      // The next side must trim this result, not the original outline; swapping also reuses both
      // buffers.
      points.swap(kept);
    }
    auto* out = reinterpret_cast<ModelPoint*>(NewPtr(static_cast<std::uint32_t>(points.size() * sizeof(ModelPoint))));
    if (!out) return -1;
    std::memcpy(out, points.data(), points.size() * sizeof(ModelPoint));
    *polygon = out;
    *lastIndex = static_cast<std::int32_t>(points.size()) - 1;
    return 1;
  } catch (const std::bad_alloc&) {
    // A failed vector growth is reported like a failed NewPtr. The outputs are set only after the
    // last step that can throw, so they still hold their empty values.
    return -1;
  }
}
