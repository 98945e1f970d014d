/*
 * Measures polylines and finds points on them by arc length, reads a line object's points from
 * outline 0, writes a polyline back as a single face, and gives surfaces a reversed second side.
 * The readers follow next links from the outline's first segment. They stop at a negative link, on
 * coming back to the start, or after as many steps as the object has segments, so a damaged ring
 * cannot loop for ever. The last point of an open line is the start point of the segment whose
 * next is negative.
 */
#include "solids/meshlines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/errors.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/outlinepoints.h"
#include "model/topology.h"

namespace {

double MeshDistance(const ModelPoint& a, const ModelPoint& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

ModelPoint MeshLerp(const ModelPoint& a, const ModelPoint& b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// The point at arc length s along the polyline (closed: the closing edge included).
ModelPoint PointAtArcLength(const ModelPoint* pts, std::int32_t count, bool closed, double s) {
  if (count <= 0) return {0, 0, 0};
  double walked = 0;
  const std::int32_t edges = closed ? count : count - 1;
  for (std::int32_t i = 0; i < edges; ++i) {
    const ModelPoint& a = pts[i];
    const ModelPoint& b = pts[(i + 1) % count];
    const double len = MeshDistance(a, b);
    // The first edge whose end reaches s holds the point. With edges of 3 and 4 and s = 5, the
    // first edge ends at 3 and the second gives (5 - 3) / 4 = 0.5, its midpoint.
    if (walked + len >= s) {
      // This close to the edge's end the vertex itself is returned, so a length that stands for a
      // vertex gives its exact coordinates.
      if (std::fabs(walked + len - s) <= 0.00001) return b;
      return len > 0 ? MeshLerp(a, b, (s - walked) / len) : b;
    }
    walked += len;
  }
  // An s beyond the total length ends at the last point, or back at the first one of a closed
  // polyline.
  return closed ? pts[0] : pts[count - 1];
}

std::vector<ModelPoint> LinePoints(const ObjectRecord* o) {
  std::vector<ModelPoint> out;
  if (o->lastOutline < 0) return out;
  const std::int32_t first = o->outlines[0].firstSegment;
  std::int32_t s = first;
  for (std::int32_t steps = 0; s >= 0 && steps <= o->lastSegment; ++steps) {
    out.push_back(o->points[o->segments[s].startPoint]);
    s = o->segments[s].next;
    if (s == first) break;
  }
  return out;
}

}  // namespace

ModelPoint PolylinePointAtLength(const ModelPoint* points, std::int32_t count, bool closed, double s) {
  return PointAtArcLength(points, count, closed, s);
}
std::vector<ModelPoint> LineObjectPoints(const ObjectRecord* object) { return LinePoints(object); }

double PolylineLength(const ModelPoint* points, std::int32_t count, bool closed) {
  double total = 0;
  for (std::int32_t i = 1; i < count; ++i) total += MeshDistance(points[i - 1], points[i]);
  // Two points taken as closed count their edge there and back: 5 apart gives 10.
  if (closed && count > 1) total += MeshDistance(points[count - 1], points[0]);
  return total;
}

double LineLength(const ObjectRecord* object) {
  const std::vector<ModelPoint> pts = LinePoints(object);
  bool closed = false;
  if (object->lastOutline >= 0) {
    const std::int32_t first = object->outlines[0].firstSegment;
    closed = first >= 0 && object->segments[first].previous >= 0;
  }
  (void)closed;  // an open line is measured open; a ring along its next links too
  return PolylineLength(pts.data(), static_cast<std::int32_t>(pts.size()), false);
}

// Accepts a null object, unlike the reader with one argument. Whether the line closes is read from
// the first segment's previous link, which is negative on an open line.
std::vector<ModelPoint> LinePoints(const ObjectRecord* o, bool* closed) {
  std::vector<ModelPoint> out;
  *closed = false;
  if (!o || o->lastOutline < 0) return out;
  const std::int32_t first = o->outlines[0].firstSegment;
  if (first < 0) return out;
  *closed = o->segments[first].previous >= 0;
  for (std::int32_t s = first; s >= 0 && static_cast<std::int32_t>(out.size()) <= o->lastSegment;) {
    out.push_back(o->points[o->segments[s].startPoint]);
    s = o->segments[s].next;
    if (s == first) break;
  }
  return out;
}

std::int16_t SetLinePoints(ObjectRecord* o, const std::vector<ModelPoint>& points, bool closed) {
  const std::int32_t n = static_cast<std::int32_t>(points.size());
  // Emptied before anything grows, so an empty list or a failed growth leaves no old topology
  // behind, and the new points get the indices 0 to n - 1.
  o->lastFace = o->lastOutline = o->lastSegment = o->lastPoint = -1;
  if (n == 0) return 0;
  if (GrowObjectFaces(o, 1) || GrowObjectOutlines(o, 1) || GrowObjectSegments(o, n) || GrowObjectPoints(o, n)) {
    ReportMemoryError(kPartPoints, n);
    return 0;
  }
  for (std::int32_t k = 0; k < n; ++k) o->points[++o->lastPoint] = points[static_cast<std::size_t>(k)];
  const std::int32_t face = AppendFace(o, 0, 0, 0);
  if (face < 0 || AppendOutlineOfPoints(o, face, 0, n, -1, closed ? 1 : 0) < 0) return 0;
  return 1;
}

std::int16_t AddReversedFaces(ObjectRecord* object) {
  // All faces are checked before the first copy is added, so -1 leaves the object as it was. The
  // check looks at the first outline of each face.
  for (std::int32_t f = 0; f <= object->lastFace; ++f) {
    const std::int32_t k = object->faces[f].firstOutline;
    if (k < 0) continue;
    const std::int32_t first = object->outlines[k].firstSegment;
    if (first >= 0 && object->segments[first].previous < 0) return -1;
  }
  // Fixed before the loop appends faces; with the live value the copies would be copied in turn.
  const std::int32_t lastFace = object->lastFace;
  std::vector<std::int32_t> points;
  for (std::int32_t f = 0; f <= lastFace; ++f) {
    const std::int32_t first = object->faces[f].firstOutline;
    if (first < 0) continue;
    std::int32_t twin = -1, previousAdded = -1, firstAdded = -1;
    std::int32_t k = first;
    for (std::int32_t steps = 0; k >= 0 && steps <= object->lastOutline; ++steps) {
      points.clear();
      ForEachOutlineSegment(*object, k, [&](std::int32_t s) {
        points.push_back(object->segments[s].startPoint);
        return true;
      });
      // Point indices 0, 1, 2, 3 become 3, 2, 1, 0: the copy runs over the same points the other
      // way round, which turns its normal.
      std::reverse(points.begin(), points.end());
      const std::int32_t n = static_cast<std::int32_t>(points.size());
      // The first outline creates the twin face; the further outlines of the ring are added to
      // that same face.
      if (twin < 0) {
        if (!AddFace(object, n, points.data())) {
          ReportMemoryError(3, object->lastFace + 1);
          return -2;
        }
        twin = object->lastFace;
        firstAdded = previousAdded = object->faces[twin].firstOutline;
      } else {
        if (!AddOutline(object, n, points.data(), twin)) {
          ReportMemoryError(3, object->lastFace + 1);
          return -2;
        }
        // The new outline goes between the last one added and the first, which closes the ring
        // again. With A and B in place, adding C gives A, B, C and back to A, the order of the
        // originals.
        const std::int32_t added = object->lastOutline;
        object->outlines[added].previous = previousAdded;
        object->outlines[added].next = firstAdded;
        object->outlines[previousAdded].next = added;
        object->outlines[firstAdded].previous = added;
        previousAdded = added;
      }
      k = object->outlines[k].next;
      if (k == first) break;
    }
  }
  // Pairing waits until every copy exists, so that a segment can find its partner on any of them.
  LinkMateSegments(object);
  return 0;
}
