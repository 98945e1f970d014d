#include "tools/generate/connectors.h"

#include <cmath>
#include <numbers>

#include "base/errors.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/topology.h"
#include "tools/generate/insertsegment.h"
#include "tools/generate/unfold.h"
#include "tools/options/viewdialogs.h"

namespace {

constexpr double kConnectorCoincide = 0.00001;

NetPoint connectorAt(const ObjectRecord* o, std::int32_t s) {
  const ModelPoint& p = o->points[o->segments[s].startPoint];
  return {p.x, p.y};
}

std::int32_t connectorFaceOf(const ObjectRecord* o, std::int32_t s) { return o->outlines[o->segments[s].outline].face; }

// The edges of every outline of the face.
std::vector<NetEdge> connectorFaceEdges(const ObjectRecord* o, std::int32_t face) {
  std::vector<NetEdge> out;
  const std::int32_t firstOutline = o->faces[face].firstOutline;
  for (std::int32_t ol = firstOutline, og = 0; ol >= 0 && og <= o->lastOutline; ++og) {
    const std::int32_t first = o->outlines[ol].firstSegment;
    for (std::int32_t s = first, g = 0; s >= 0 && g <= o->lastSegment; ++g) {
      const std::int32_t n = o->segments[s].next;
      if (n < 0) break;
      out.push_back({connectorAt(o, s), connectorAt(o, n)});
      s = n;
      if (s == first) break;
    }
    ol = o->outlines[ol].next;
    if (ol == firstOutline) break;
  }
  return out;
}

// Twice the signed area of the face's first outline: positive when counter-clockwise.
double connectorFaceArea(const ObjectRecord* o, std::int32_t face) {
  double area = 0;
  const std::int32_t first = o->outlines[o->faces[face].firstOutline].firstSegment;
  for (std::int32_t s = first, g = 0; s >= 0 && g <= o->lastSegment; ++g) {
    const std::int32_t n = o->segments[s].next;
    if (n < 0) break;
    const NetPoint a = connectorAt(o, s), b = connectorAt(o, n);
    area += a.x * b.y - a.y * b.x;
    s = n;
    if (s == first) break;
  }
  return area;
}

// The inset for a corner of the angle: 0 for none.
double connectorInset(double angle, double height) {
  if (angle > std::numbers::pi / 4) return height;
  if (angle > std::numbers::pi / 8) return 2 * height;
  if (angle > std::numbers::pi / 16) return 3 * height;
  return 0;
}

// Half the difference between the directions from the corner to the edge's other end
// and from the corner to the neighbouring free edge's far point.
double connectorCornerAngle(const NetPoint& corner, const NetPoint& along, const NetPoint& beside) {
  return std::fabs(LineAngle2D(corner.x, corner.y, along.x, along.y) -
                   LineAngle2D(corner.x, corner.y, beside.x, beside.y)) /
         2;
}

bool connectorSame(const NetPoint& a, const NetPoint& b) {
  return std::fabs(a.x - b.x) < kConnectorCoincide && std::fabs(a.y - b.y) < kConnectorCoincide;
}

}  // namespace

std::int16_t ConnectorCrossesBoundary(const ObjectRecord* o, const NetPoint& p1, const NetPoint& p1o,
                                      const NetPoint& p2o, const NetPoint& p2) {
  const NetPoint tab[4] = {p1, p1o, p2o, p2};
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
    const SegmentRecord& seg = o->segments[s];
    if (seg.startPoint < 0 || seg.mate >= 0 || seg.next < 0) continue;
    const NetPoint a = connectorAt(o, s), b = connectorAt(o, seg.next);
    for (int k = 0; k < 3; ++k) {
      const NetPoint &c = tab[k], &d = tab[k + 1];
      if (connectorSame(a, c) || connectorSame(a, d) || connectorSame(b, c) || connectorSame(b, d)) continue;
      // Touching counts: an end lying on a free edge is a crossing.
      double x = 0, y = 0;
      if (IntersectSegments2D(c.x, c.y, d.x, d.y, a.x, a.y, b.x, b.y, kConnectorCoincide, &x, &y, 1)) return 1;
    }
  }
  return 0;
}

std::int16_t GenerateConnectors(ObjectRecord* o, const std::vector<std::int32_t>& sourceMate,
                                std::vector<std::int32_t>* labels, bool split) {
  const std::int32_t lastOriginal = o->lastSegment;
  const double width = gUnfoldConnectorWidth;
  const std::int32_t guard = 4 * (o->lastSegment + 1) + 16;
  for (std::int32_t e = 0; e <= lastOriginal; ++e) {
    SegmentRecord seg = o->segments[e];
    if (seg.startPoint < 0 || seg.mate >= 0 || seg.next < 0) continue;
    // Continuous: one tab per glued pair, on its lower segment.
    if (!split && sourceMate[static_cast<std::size_t>(e)] < e) continue;
    const std::int32_t face = connectorFaceOf(o, e);
    const NetPoint p1 = connectorAt(o, e);
    NetPoint p2 = connectorAt(o, seg.next);
    std::int32_t p2Index = o->segments[seg.next].startPoint;
    double length = std::hypot(p2.x - p1.x, p2.y - p1.y);
    if (length <= kConnectorCoincide) continue;
    double available = length / 2;
    if (split) {
      // The tab covers the first half: the midpoint goes into the edge first.
      p2 = {(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
      const ModelPoint mid{p2.x, p2.y, 0};
      // The point or segment growth that failed has been reported already.
      if (!SplitEdgeAtPoint(o, e, &mid)) return 0;
      seg = o->segments[e];
      p2Index = o->segments[seg.next].startPoint;
    }
    double height = 0;
    if (available > width)
      height = width;
    else if (width < 2 * available)
      height = width / 2;
    else if (width < 3 * available)
      height = width / 3;
    else
      continue;
    // Tabs go on the side away from their face.
    const double dx = (p2.x - p1.x) / std::hypot(p2.x - p1.x, p2.y - p1.y),
                 dy = (p2.y - p1.y) / std::hypot(p2.x - p1.x, p2.y - p1.y);
    const bool faceOnLeft = connectorFaceArea(o, face) > 0;
    const double nx = faceOnLeft ? dy : -dy, ny = faceOnLeft ? -dx : dx;
    // The angle at P1: back round the point through the hinges to the first free
    // edge; a tab's own edge stands for the cut edge it sits on.
    std::int32_t found = seg.previous;
    for (std::int32_t g = 0; found >= 0 && o->segments[found].mate >= 0 && g < guard; ++g)
      found = o->segments[o->segments[found].mate].previous;
    if (found < 0) continue;
    if (!split && found > lastOriginal && o->segments[found].next >= 0 && o->segments[o->segments[found].next].mate >= 0)
      found = o->segments[o->segments[found].next].mate;
    const double startAngle = found == seg.previous ? std::numbers::pi : connectorCornerAngle(p1, p2, connectorAt(o, found));
    const double startInset = connectorInset(startAngle, height);
    if (startInset <= 0 || available < startInset) continue;
    double endInset = 0;
    if (!split) {
      // Forward round P2 through the hinges to the first free edge starting there.
      std::int32_t at = seg.next;
      for (std::int32_t g = 0; at >= 0 && o->segments[at].mate >= 0 && g < guard; ++g)
        at = o->segments[o->segments[at].mate].next;
      if (at < 0 || o->segments[at].next < 0) continue;
      NetPoint far = connectorAt(o, o->segments[at].next);
      // A tab's edge stands for the cut edge it sits on, which starts at P2.
      if (at > lastOriginal && o->segments[at].previous >= 0 && o->segments[o->segments[at].previous].mate >= 0) {
        const std::int32_t cut = o->segments[o->segments[at].previous].mate;
        far = connectorAt(o, o->segments[cut].next);
      }
      const double endAngle = at == seg.next ? std::numbers::pi : connectorCornerAngle(p2, p1, far);
      endInset = connectorInset(endAngle, height);
      if (endInset <= 0 || available < endInset) continue;
    }
    const NetPoint p1o{p1.x + startInset * dx + height * nx, p1.y + startInset * dy + height * ny};
    const NetPoint p2o{p2.x - endInset * dx + height * nx, p2.y - endInset * dy + height * ny};
    if (gUnfoldSkipOverlapping) {
      bool overlaps = ConnectorCrossesBoundary(o, p1, p1o, p2o, p2) != 0;
      const std::int32_t part = (*labels)[static_cast<std::size_t>(face)];
      for (std::int32_t f = 0; f <= o->lastFace && !overlaps; ++f) {
        if ((*labels)[static_cast<std::size_t>(f)] != part) continue;
        const std::vector<NetEdge> edges = connectorFaceEdges(o, f);
        overlaps = NetPointInside(p1o, edges) || NetPointInside(p2o, edges);
      }
      if (overlaps) continue;
    }
    if (GrowObjectPoints(o, 2)) {
      ReportMemoryError(kPartPoints, 2);
      return 0;
    }
    o->points[++o->lastPoint] = {p1o.x, p1o.y, 0};
    o->points[++o->lastPoint] = {p2o.x, p2o.y, 0};
    const std::int32_t corners[4] = {p2Index, o->segments[e].startPoint, o->lastPoint - 1, o->lastPoint};
    if (!AddFace(o, 4, corners)) return 0;
    const std::int32_t hinge = o->outlines[o->faces[o->lastFace].firstOutline].firstSegment;
    o->segments[hinge].mate = e;
    o->segments[e].mate = hinge;
    labels->push_back((*labels)[static_cast<std::size_t>(face)]);
  }
  return 1;
}
