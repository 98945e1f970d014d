#include "tools/generate/contourterrain.h"

#include <cmath>

#include "model/lines2d.h"
#include "model/objects.h"
#include "model/windows.h"
#include "shell/errors.h"
#include "tools/generate/contours.h"
#include "tools/generate/matelinks.h"
#include "tools/generate/terrain.h"
#include "tools/generate/topology.h"

std::vector<std::int32_t> gTerrainSiteMarks;

namespace {

ObjectRecord& contourTerrainObject(std::int16_t window, std::int32_t index) {
  return gWindowRecords[window].project.objects[index];
}

std::int32_t& siteMark(std::int32_t segment) {
  if (segment >= static_cast<std::int32_t>(gTerrainSiteMarks.size()))
    gTerrainSiteMarks.resize(static_cast<std::size_t>(segment) + 1, 0);
  return gTerrainSiteMarks[segment];
}

double planDistance(const ModelPoint& a, const ModelPoint& b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

std::int16_t BuildContourTerrain(std::int16_t, std::int32_t, std::int32_t, std::int32_t, std::int16_t) {
  // The contour pieces are not yet spliced into the block's faces: the model
  // cannot be completed.
  ShowError(139, 17);
  return 0;
}

std::int16_t InsertContourCrossingsIntoSite(std::int16_t window, std::int32_t site) {
  for (std::int32_t c = 0; c <= gContourListLast; ++c) {
    const std::int32_t contour = gContourList[c].object;
    const double height = gContourList[c].height;
    ObjectRecord* so = &contourTerrainObject(window, site);
    for (std::int32_t s = 0; s <= so->lastSegment; ++s) {
      if (so->segments[s].startPoint < 0 || so->segments[s].next < 0) continue;
      const ObjectRecord& co = contourTerrainObject(window, contour);
      for (std::int32_t e = 0; e <= co.lastSegment; ++e) {
        so = &contourTerrainObject(window, site);
        const std::int32_t next = so->segments[s].next;
        if (e == so->segments[s].mate || e == so->segments[next].mate) continue;
        const std::int32_t en = co.segments[e].next;
        if (co.segments[e].startPoint < 0 || en < 0) continue;
        const ModelPoint a = so->points[so->segments[s].startPoint], b = so->points[so->segments[next].startPoint];
        const ModelPoint &p = co.points[co.segments[e].startPoint], &q = co.points[co.segments[en].startPoint];
        double x, y;
        if (!IntersectSegments2D(a.x, a.y, b.x, b.y, p.x, p.y, q.x, q.y, 1e-6, &x, &y, 1)) continue;
        if ((std::fabs(x - a.x) <= 1e-6 && std::fabs(y - a.y) <= 1e-6) ||
            (std::fabs(x - b.x) <= 1e-6 && std::fabs(y - b.y) <= 1e-6))
          continue;
        const ModelPoint crossing{x, y, height};
        const std::int32_t point = AddObjectPoint(so, &crossing);
        if (point < 0) return 0;
        const std::int32_t made = InsertSegmentAfter(point, so, s, 0);
        if (made < 0) return 0;
        so->segments[made].mate = e;
        siteMark(made) = -1;
      }
    }
    so = &contourTerrainObject(window, site);
    for (std::int32_t s = 0; s <= so->lastSegment; ++s) so->segments[s].mate = -1;
  }
  return 1;
}

std::int16_t InterpolateSiteBoundaryHeights(std::int16_t window, std::int32_t site) {
  ObjectRecord& o = contourTerrainObject(window, site);
  bool crossing = false;
  for (std::int32_t s = 0; s <= o.lastSegment; ++s)
    if (o.segments[s].startPoint >= 0 && siteMark(s) == -1) crossing = true;
  if (!crossing) return 0;
  const double lowest = gTerrainHeightLast >= 1 ? gTerrainHeightList[1] : 0.0;
  std::vector<double> heights(static_cast<std::size_t>(o.lastPoint + 1));
  for (std::int32_t p = 0; p <= o.lastPoint; ++p) heights[p] = o.points[p].z;
  for (std::int32_t k = 0; k <= o.lastOutline; ++k) {
    if (o.outlines[k].firstSegment < 0) continue;
    std::int32_t length = 0;
    ForEachOutlineSegment(o, k, [&](std::int32_t) { return ++length, true; });
    ForEachOutlineSegment(o, k, [&](std::int32_t s) {
      if (siteMark(s) < 0) return true;
      // At most one lap each way: an outline without a crossing keeps its heights.
      auto walk = [&](bool forwards, double* distance, double* height) {
        std::int32_t cur = s;
        *distance = 0;
        for (std::int32_t step = 0; step < length; ++step) {
          const std::int32_t to = forwards ? o.segments[cur].next : o.segments[cur].previous;
          if (to < 0 || to == s) return false;
          *distance += planDistance(o.points[o.segments[cur].startPoint], o.points[o.segments[to].startPoint]);
          cur = to;
          if (siteMark(cur) == -1) {
            *height = o.points[o.segments[cur].startPoint].z;
            return true;
          }
        }
        return false;
      };
      double m, l, n, h;
      if (!walk(false, &m, &l) || !walk(true, &n, &h)) return true;
      if (std::fabs(h - l) <= 1e-6 && std::fabs(std::fabs(h) - lowest) <= 1e-6) return true;
      heights[o.segments[s].startPoint] = m + n > 0 ? l + m / (m + n) * (h - l) : l;
      return true;
    });
  }
  for (std::int32_t p = 0; p <= o.lastPoint; ++p) o.points[p].z = heights[p];
  return 1;
}

std::int16_t ContourLevelRange(std::int32_t a, std::int32_t b, std::int32_t* low, std::int32_t* high) {
  std::int32_t pa = -1, pb = -1;
  for (std::int32_t c = 0; c <= gContourListLast; ++c) {
    if (gContourList[c].object == a && pa < 0) pa = c;
    if (gContourList[c].object == b && pb < 0) pb = c;
  }
  if (pa < 0 || pb < 0) return 0;
  if (pa != pb) {
    *low = pa < pb ? pa : pb;
    *high = pa < pb ? pb : pa;
    return 1;
  }
  auto scan = [&](std::int32_t from, std::int32_t step) {
    const double h0 = gContourList[from].height;
    const bool down = step < 0;
    auto beyond = [&](double x, double ref) { return down ? x < ref : x > ref; };
    std::int32_t p = from;
    // The first level past the contour's, then the one past that.
    for (;;) {
      if (p + step < 0 || p + step > gContourListLast) return p;
      p += step;
      if (beyond(gContourList[p].height, h0)) break;
    }
    const double h1 = gContourList[p].height;
    for (;;) {
      if (p + step < 0 || p + step > gContourListLast) return p;
      p += step;
      if (beyond(gContourList[p].height, h1)) return p - step;
    }
  };
  *low = scan(pa, -1);
  *high = scan(pa, 1);
  return 1;
}
