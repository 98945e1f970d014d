/*
 * Gives a line object a new number of points by one of three methods: repeating its own points,
 * spacing points evenly along it, or following the spacing of a reference line. Each method first
 * notes whether the line is closed and takes its points by value, works out the new list, and
 * hands both to ReplaceLinePoints. That order matters, because the replacement frees the control
 * data and empties the object before it rebuilds it.
 */
#include "solids/controllines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/errors.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/topology.h"
#include "model/windows.h"
#include "solids/meshlines.h"

namespace controllines {

ObjectRecord* NetObjectAt(std::int16_t window, std::int32_t index) {
  return &gWindowRecords[window].project.objects[index];
}

// An open line is told by its first segment having no previous one, which is the mark
// ReplaceLinePoints leaves when it cuts the ring.
bool NetLineClosed(const ObjectRecord* o) {
  if (o->lastOutline < 0) return false;
  const std::int32_t first = o->outlines[0].firstSegment;
  return first >= 0 && o->segments[first].previous >= 0;
}

bool NetLineControlled(const ObjectRecord* o) {
  return o->controls && o->lastControl >= 0 && o->controls[0].controlPoints && o->controls[0].lastControlPoint >= 0;
}

}  // namespace controllines

namespace {

double NetDistance(const ModelPoint& a, const ModelPoint& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

ModelPoint NetLerp(const ModelPoint& a, const ModelPoint& b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// Cumulative arc lengths: count + 1 entries when closed (the closing edge last).
std::vector<double> NetCumulative(const std::vector<ModelPoint>& pts, bool closed) {
  // The list starts with 0 even for an empty line, so its last entry can be read without a test. A
  // closed square of side 1 gives 0, 1, 2, 3, 4.
  std::vector<double> at(1, 0.0);
  for (std::size_t i = 1; i < pts.size(); ++i) at.push_back(at.back() + NetDistance(pts[i - 1], pts[i]));
  if (closed && !pts.empty()) at.push_back(at.back() + NetDistance(pts.back(), pts.front()));
  return at;
}

}  // namespace

std::vector<ModelPoint> ControlLinePoints(const ObjectRecord* o) {
  if (controllines::NetLineControlled(o)) {
    const ControlRecord& r = o->controls[0];
    const std::int32_t last = std::min<std::int32_t>(r.lastControlPoint, r.controlPointCapacity - 1);
    return std::vector<ModelPoint>(r.controlPoints, r.controlPoints + last + 1);
  }
  return LineObjectPoints(o);
}

// The counters go back to -1 so that the new points and the face fill the object from its start. A
// failure returns 0 with the old points already gone; nothing is put back. AddFace is given the
// points as one ring, and an open line is then cut between its last and first segment.
std::int16_t ReplaceLinePoints(std::int16_t window, std::int32_t object, const std::vector<ModelPoint>& points,
                               bool closed) {
  ObjectRecord* o = controllines::NetObjectAt(window, object);
  FreeControlRecords(o);
  o->lastFace = o->lastOutline = o->lastSegment = o->lastPoint = -1;
  std::vector<std::int32_t> ids;
  for (const ModelPoint& p : points) {
    const std::int32_t id = AddObjectPoint(o, &p);
    if (id < 0) return 0;
    ids.push_back(id);
  }
  if (AddFace(o, static_cast<std::int32_t>(ids.size()), ids.data()) != 1) return 0;
  if (!closed && o->lastSegment >= 0) {
    o->segments[0].previous = -1;
    o->segments[o->lastSegment].next = -1;
  }
  return 1;
}

std::int32_t PadLineWithExistingPoints(std::int16_t window, std::int32_t object, std::int32_t count, std::int32_t n,
                                       bool) {
  const ObjectRecord* o = controllines::NetObjectAt(window, object);
  const bool closed = controllines::NetLineClosed(o);
  const std::vector<ModelPoint> pts = ControlLinePoints(o);
  const std::int32_t c = std::min<std::int32_t>(count, static_cast<std::int32_t>(pts.size()));
  if (c < 1) return -1;
  // With 5 points and n = 13 each point is used twice and 3 copies remain, which go to points 0, 4
  // and 1, giving 3, 3, 2, 2, 3. With n below the point count the base is 0, so n = 3 keeps only
  // points 0, 1 and 4.
  std::vector<std::int32_t> uses(c, n / c);
  // The remaining copies go to the ends first, then inward.
  std::int32_t extra = n % c;
  for (std::int32_t lo = 0, hi = c - 1; extra > 0; ++lo, --hi) {
    ++uses[lo];
    if (--extra > 0 && hi != lo) {
      ++uses[hi];
      --extra;
    }
  }
  std::vector<ModelPoint> out;
  for (std::int32_t i = 0; i < c; ++i)
    for (std::int32_t k = 0; k < uses[i]; ++k) out.push_back(pts[i]);
  if (!ReplaceLinePoints(window, object, out, closed)) {
    ReportMemoryError(1090, 101);
    return -1;
  }
  return object;
}

std::int32_t ResampleLineEvenly(std::int16_t window, std::int32_t object, std::int32_t, std::int32_t n, bool) {
  const ObjectRecord* o = controllines::NetObjectAt(window, object);
  const bool closed = controllines::NetLineClosed(o);
  const std::vector<ModelPoint> pts = ControlLinePoints(o);
  if (pts.empty() || n < 1) return -1;
  const std::int32_t count = static_cast<std::int32_t>(pts.size());
  // A closed line needs no point at its end, which is its start again. For length 12 and n = 4 the
  // closed positions are 0, 3, 6, 9 and the open ones 0, 4, 8, 12. The last open point is copied,
  // not computed, so the end stays exact.
  const std::int32_t segments = closed ? n : n - 1;
  const double length = PolylineLength(pts.data(), count, closed);
  std::vector<ModelPoint> out;
  for (std::int32_t k = 0; k < n; ++k) {
    ModelPoint p = pts[0];
    if (length >= 0.0001 && segments > 0)
      p = (!closed && k == segments) ? pts[count - 1] : PolylinePointAtLength(pts.data(), count, closed, length * k / segments);
    out.push_back(p);
  }
  if (!ReplaceLinePoints(window, object, out, closed)) {
    ReportMemoryError(1090, 103);
    return -1;
  }
  return object;
}

std::int32_t ResampleLineLikeReference(std::int16_t window, std::int32_t object, std::int32_t, std::int32_t n,
                                       std::int32_t reference, bool) {
  const ObjectRecord* o = controllines::NetObjectAt(window, object);
  const bool closed = controllines::NetLineClosed(o);
  const std::vector<ModelPoint> own = ControlLinePoints(o);
  const std::vector<ModelPoint> ref = ControlLinePoints(controllines::NetObjectAt(window, reference));
  if (own.empty() || ref.empty() || n < 1) return -1;
  // The reference is measured as closed or open after the line being changed, whatever its own
  // state.
  const std::vector<double> s = NetCumulative(ref, closed);
  const std::vector<double> cum = NetCumulative(own, closed);
  const double ownTotal = cum.back(), refTotal = s.back();
  std::vector<ModelPoint> out(n, own[0]);
  // A line too short to measure repeats its first point.
  if (ownTotal >= 0.0001) {
    // The line's arc lengths are scaled to the reference's total, so that both can be compared at
    // the same positions. If the reference has fewer positions than needed, the rest fall on its
    // end.
    const double scale = refTotal / ownTotal;
    const std::int32_t positions = closed ? n + 1 : n;
    std::vector<double> sk(positions);
    for (std::int32_t k = 0; k < positions; ++k) sk[k] = k < static_cast<std::int32_t>(s.size()) ? s[k] : refTotal;
    std::vector<std::int32_t> owner(n, -1);
    std::vector<double> ownAt(own.size());
    std::int32_t previousK = -1;
    // Each of the line's own points claims the nearest reference position, the lower one on a tie,
    // so original points are kept where possible. Point 0 lies at length 0 and takes position 0;
    // later points that fall there are passed over. A held position changes owner only when the
    // last point to pick a position picked this one too, and the new point is nearer.
    for (std::size_t r = 0; r < own.size(); ++r) {
      ownAt[r] = cum[r] * scale;
      std::int32_t best = 0;
      for (std::int32_t k = 1; k < positions; ++k)
        if (std::fabs(ownAt[r] - sk[k]) < std::fabs(ownAt[r] - sk[best])) best = k;
      if (best == n) best = 0;  // a closed line's end is its start
      if (r > 0 && best == 0) continue;
      const std::int32_t held = owner[best];
      if (held >= 0 && previousK == best) {
        if (std::fabs(ownAt[r] - sk[best]) < std::fabs(ownAt[held] - sk[best])) owner[best] = static_cast<std::int32_t>(r);
      } else if (held < 0) {
        owner[best] = static_cast<std::int32_t>(r);
      }
      previousK = best;
    }
    for (std::int32_t k = 0; k < n; ++k)
      if (owner[k] >= 0) out[k] = own[owner[k]];
    // Positions without an owner are interpolated by arc length between the nearest owned ones.
    // With own points at scaled lengths 0 and 20 and reference positions 0, 2, 10, 20, the two
    // middle points get t = 0.1 and 0.5.
    for (std::int32_t k = 0; k < n; ++k) {
      if (owner[k] >= 0) continue;
      std::int32_t a = k - 1;
      while (a >= 0 && owner[a] < 0) --a;
      std::int32_t b = k + 1;
      while (b < n && owner[b] < 0) ++b;
      const ModelPoint pa = a >= 0 ? own[owner[a]] : own[0];
      const double oa = a >= 0 ? ownAt[owner[a]] : 0;
      ModelPoint pb;
      double ob;
      if (b < n) {
        pb = own[owner[b]], ob = ownAt[owner[b]];
      } else {
        // With no owned position ahead, a closed line runs back to its first point at the full
        // length, an open one to its last point.
        pb = closed ? own[0] : own.back();
        ob = closed ? refTotal : ownAt.back();
      }
      const double t = ob - oa != 0 ? (sk[k] - oa) / (ob - oa) : 0;
      out[k] = NetLerp(pa, pb, std::clamp(t, 0.0, 1.0));
    }
  }
  if (!ReplaceLinePoints(window, object, out, closed)) {
    ReportMemoryError(1090, 116);
    return -1;
  }
  return 0;
}
