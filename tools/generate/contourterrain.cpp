/*
 * Turns a block into terrain by cutting its upward faces along contour lines. BuildContourTerrain
 * clips each contour to the site, finds the face that a piece crosses and inserts the piece there.
 * Stepped terrain then gets one height per marked face, while the other type has its boundary
 * heights interpolated and its top triangulated. The steps share the polygon buffer, gContourList,
 * gTerrainSiteMarks and each face's faceWord, so their order matters. Objects are passed by index
 * and looked up again after calls that may add one, because the object array can move.
 */
#include "tools/generate/contourterrain.h"

#include <algorithm>
#include <cmath>

#include "base/busy.h"
#include "base/errors.h"
#include "model/compaction.h"
#include "model/contours.h"
#include "model/duplicate.h"
#include "model/lines2d.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/topology.h"
#include "model/windows.h"
#include "solids/facecuts.h"
#include "solids/polygonbool.h"
#include "solids/triangulate.h"
#include "solids/worktables.h"
#include "tools/generate/insertchecks.h"
#include "tools/generate/insertsegment.h"
#include "tools/generate/terrain.h"
#include "tools/options/inputdialogs.h"
#include "tools/options/modelingdialogs.h"

// One entry per segment of the site copy: -1 where a contour crossing was inserted, 0 elsewhere.
// It is filled for one triangulation and emptied after it.
std::vector<std::int32_t> gTerrainSiteMarks;

namespace {

ObjectRecord& contourTerrainObject(std::int16_t window, std::int32_t index) {
  return gWindowRecords[window].project.objects[index];
}

std::int32_t& siteMark(std::int32_t segment) {
  // Segments added since the last sizing read as 0. Growing may move the storage, so a returned
  // reference holds only until the next call.
  if (segment >= static_cast<std::int32_t>(gTerrainSiteMarks.size()))
    gTerrainSiteMarks.resize(static_cast<std::size_t>(segment) + 1, 0);
  return gTerrainSiteMarks[segment];
}

// Measured in plan: a difference in z adds nothing to the length.
double planDistance(const ModelPoint& a, const ModelPoint& b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

// Cuts the site's edges where contours cross them in plan and gives each new point its contour's
// height. The site's mates serve as scratch and end as -1, so pass a copy whose links are not
// needed. Returns 0 when a point or segment cannot be added.
std::int16_t InsertContourCrossingsIntoSite(std::int16_t window, std::int32_t site) {
  for (std::int32_t c = 0; c <= gContourListLast; ++c) {
    const std::int32_t contour = gContourList[c].object;
    const double height = gContourList[c].height;
    ObjectRecord* so = &contourTerrainObject(window, site);
    // lastSegment is read again on every pass, so segments added by earlier cuts are tested too
    // and an edge crossed several times gets all its points.
    for (std::int32_t s = 0; s <= so->lastSegment; ++s) {
      if (so->segments[s].startPoint < 0 || so->segments[s].next < 0) continue;
      const ObjectRecord& co = contourTerrainObject(window, contour);
      for (std::int32_t e = 0; e <= co.lastSegment; ++e) {
        so = &contourTerrainObject(window, site);
        const std::int32_t next = so->segments[s].next;
        // A new segment's mate holds the contour edge that made it. Passing over that edge at
        // either end of s keeps it from cutting at the same spot again.
        if (e == so->segments[s].mate || e == so->segments[next].mate) continue;
        const std::int32_t en = co.segments[e].next;
        if (co.segments[e].startPoint < 0 || en < 0) continue;
        const ModelPoint a = so->points[so->segments[s].startPoint], b = so->points[so->segments[next].startPoint];
        const ModelPoint &p = co.points[co.segments[e].startPoint], &q = co.points[co.segments[en].startPoint];
        double x, y;
        if (!IntersectSegments2D(a.x, a.y, b.x, b.y, p.x, p.y, q.x, q.y, 1e-6, &x, &y, 1)) continue;
        // A crossing at an end of the edge would leave a segment of no length.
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
    // The edge numbers kept in the mates belong to this contour alone; left in place, they would
    // make the next contour skip the wrong edges.
    for (std::int32_t s = 0; s <= so->lastSegment; ++s) so->segments[s].mate = -1;
  }
  return 1;
}

// Gives boundary points between two crossings a height in proportion to their plan distances, then
// estimates the points of holes from the contours. Returns 0 when a step fails and also when no
// contour crosses the site.
std::int16_t InterpolateSiteBoundaryHeights(std::int16_t window, std::int32_t site) {
  ObjectRecord& o = contourTerrainObject(window, site);
  bool crossing = false;
  for (std::int32_t s = 0; s <= o.lastSegment; ++s)
    if (o.segments[s].startPoint >= 0 && siteMark(s) == -1) crossing = true;
  if (!crossing) return 0;
  const double lowest = gTerrainHeightLast >= 1 ? gTerrainHeightList[1] : 0.0;
  // Results gather here and are written back after the last outline, so the walks read the heights
  // the site came with.
  std::vector<double> heights(static_cast<std::size_t>(o.lastPoint + 1));
  for (std::int32_t p = 0; p <= o.lastPoint; ++p) heights[p] = o.points[p].z;
  for (std::int32_t k = 0; k <= o.lastOutline; ++k) {
    if (o.outlines[k].firstSegment < 0) continue;
    std::int32_t length = 0;
    ForEachOutlineSegment(o, k, [&](std::int32_t) { return ++length, true; });
    ForEachOutlineSegment(o, k, [&](std::int32_t s) {
      // A crossing already has its contour's height and keeps it.
      if (siteMark(s) < 0) return true;
      // At most one lap each way: an outline without a crossing keeps its heights.
      auto walk = [&](bool forwards, double* distance, double* height) {
        std::int32_t cur = s;
        *distance = 0;
        for (std::int32_t step = 0; step < length; ++step) {
          const std::int32_t to = forwards ? o.segments[cur].next : o.segments[cur].previous;
          // An open end or a full lap means there is no crossing to be found that way.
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
      // Between two crossings that are both on the lowest level, the point keeps the height it
      // had.
      if (std::fabs(h - l) <= 1e-6 && std::fabs(std::fabs(h) - lowest) <= 1e-6) return true;
      // With a crossing at height 10 three units back and one at 20 one unit ahead, m / (m + n) is
      // 0.75 and the point gets 17.5. If both walks end at the same crossing, h equals l and the
      // point takes that height.
      heights[o.segments[s].startPoint] = m + n > 0 ? l + m / (m + n) * (h - l) : l;
      return true;
    });
  }
  for (std::int32_t p = 0; p <= o.lastPoint; ++p) o.points[p].z = heights[p];
  // Holes in the site: their points take heights found from the contours,
  // with the site's outer boundary as a contour of height 0 before them.
  // The outer boundary copy is a new object: the object array may move, so the site is
  // looked up afresh on every pass.
  for (std::int32_t f = 0; f <= contourTerrainObject(window, site).lastFace; ++f) {
    const ObjectRecord& now = contourTerrainObject(window, site);
    const std::int32_t first = now.faces[f].firstOutline;
    // An outline that links back to itself is alone in its face, so there are no holes to treat.
    if (first < 0 || now.outlines[first].next == first) continue;
    const std::int32_t outer = MakeOuterBoundarySite(window, site);
    if (outer < 0) return 0;
    std::vector<ContourListEntry> widened(gContourList, gContourList + gContourListLast + 1);
    // The boundary goes in front at height 0. The global list points into this vector from here
    // until it is put back, so the vector must not grow or go away in between.
    widened.insert(widened.begin(), ContourListEntry{outer, 0, 0.0});
    ContourListEntry* const savedList = gContourList;
    const std::int32_t savedLast = gContourListLast;
    gContourList = widened.data();
    gContourListLast = static_cast<std::int32_t>(widened.size()) - 1;
    std::int32_t low = 0, high = 0;
    // Two different objects make the range run from the boundary's entry to the last contour's,
    // not just to the levels near one contour.
    std::int16_t ok = AllocContourCrossings() && ContourLevelRange(outer, widened.back().object, &low, &high);
    ObjectRecord& s = contourTerrainObject(window, site);
    for (std::int32_t k = s.outlines[first].next; ok && k != first && k >= 0; k = s.outlines[k].next) {
      ForEachOutlineSegment(s, k, [&](std::int32_t seg) {
        if (siteMark(seg) == -1) return true;
        ModelPoint& p = s.points[s.segments[seg].startPoint];
        double h = p.z;
        if (!EstimateHeightFromContours(window, low, high, p.z, p.x, p.y, &h)) return ok = 0, false;
        p.z = h;
        return true;
      });
    }
    // This runs on success and failure alike: the global list must stop pointing at widened, and
    // the temporary boundary object must go, before either return.
    FreeContourCrossings();
    gContourList = savedList;
    gContourListLast = savedLast;
    RemoveTerrainObject(window, outer);
    if (!ok) return 0;
  }
  return 1;
}

// Copies the site and strips the copy to the first outline of face 0. The caller owns the new
// object and has to remove it; a result of -1 leaves none behind.
std::int32_t MakeOuterBoundarySite(std::int16_t window, std::int32_t site) {
  const std::int32_t copy = DuplicateObject(window, site);
  if (copy < 0) return -1;
  ObjectRecord& o = contourTerrainObject(window, copy);
  const std::int32_t keep = o.faces[0].firstOutline;
  for (std::int32_t f = 1; f <= o.lastFace; ++f) DeleteFaceRecord(&o, f);
  for (std::int32_t k = 0; k <= o.lastOutline; ++k)
    if (k != keep && o.outlines[k].firstSegment >= 0) {
      // The segments are marked unused while the outline can still be walked, before its record is
      // deleted.
      ForEachOutlineSegment(o, k, [&](std::int32_t s) { return o.segments[s].startPoint = -1, true; });
      DeleteOutlineRecord(&o, k);
    }
  // The kept outline may still be linked to deleted holes, so it is made a ring of one before the
  // compaction.
  o.outlines[keep].previous = o.outlines[keep].next = keep;
  if (!CompactObjectTopology(&o)) {
    RemoveTerrainObject(window, copy);
    return -1;
  }
  return copy;
}

// Finds the span of list entries to estimate heights from. Two different objects span from one
// entry to the other; the same object given twice reaches out by one level each way. An object
// counts at its first entry, and the result is 0 when either is not in the list.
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
  // The scan counts on heights rising along the list. With heights 0, 10, 20, 20, 30, 40 and the
  // contour at entry 1, the upward scan takes 20 as its next level, stops at 30 and steps back to
  // entry 3; the downward scan ends at entry 0. The range is 0 to 3.
  auto scan = [&](std::int32_t from, std::int32_t step) {
    const double h0 = gContourList[from].height;
    const bool down = step < 0;
    auto beyond = [&](double x, double ref) { return down ? x < ref : x > ref; };
    // A scan that reaches the end of the list stops there, uncompared: the entry at
    // the end (the site's own, at height 0) stays in the range.
    auto atEnd = [&](std::int32_t p) { return down ? p <= 0 : p >= gContourListLast; };
    std::int32_t p = from;
    // The first level past the contour's, then the one past that.
    do {
      if (atEnd(p)) return p;
      p += step;
      if (atEnd(p)) return p;
    } while (!beyond(gContourList[p].height, h0));
    const double h1 = gContourList[p].height;
    do {
      p += step;
      if (atEnd(p)) return p;
    } while (!beyond(gContourList[p].height, h1));
    return p - step;
  };
  *low = scan(pa, -1);
  *high = scan(pa, 1);
  return 1;
}

namespace {

bool piecePointsMeet(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) <= 1e-6 && std::fabs(a.y - b.y) <= 1e-6;
}

// 1 inside the polygon buffer and off its boundary.
bool insideSitePolygon(double x, double y) { return !PointOnPolygonBoundary(x, y) && PointInPolygonBuffer(x, y) == 1; }

}  // namespace

// Expects the site in the polygon buffer. Each outline of the contour is cut at the site's edges,
// and the runs inside the site become pieces, open or closed.
std::int16_t ClipContourToSite(std::int16_t window, std::int32_t contour, std::vector<TerrainPiece>* pieces) {
  const ObjectRecord& c = contourTerrainObject(window, contour);
  pieces->clear();
  for (std::int32_t k = 0; k <= c.lastOutline; ++k) {
    const std::int32_t first = c.outlines[k].firstSegment;
    if (first < 0) continue;
    std::vector<ModelPoint> ring;
    CollectOutlinePoints(&c, first, &ring);
    const bool closed = c.segments[first].previous >= 0;
    if (ring.size() < 2) continue;
    // Repeating the first point makes the closing edge an ordinary pair, so the loops below need
    // no special case for it.
    if (closed) ring.push_back(ring.front());
    // The line cut at every site edge it crosses or touches.
    std::vector<ModelPoint> cut;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
      const ModelPoint &a = ring[i], &b = ring[i + 1];
      cut.push_back(a);
      std::vector<std::pair<double, ModelPoint>> hits;
      for (std::int32_t v = 1; v <= gPolygonVertexLast; ++v) {
        // An edge value of 0 means that no edge leads here from the vertex before, so the pair
        // must not be tested as one.
        if (gPolygonVertices[v].edge == 0) continue;
        const PolygonVertex &p = gPolygonVertices[v - 1], &q = gPolygonVertices[v];
        double x, y;
        if (!IntersectSegments2D(a.x, a.y, b.x, b.y, p.u, p.v, q.u, q.v, 1e-6, &x, &y, 1)) continue;
        const ModelPoint at{x, y, a.z};
        // Points a and b go into cut anyway; a hit there would only repeat them.
        if (piecePointsMeet(at, a) || piecePointsMeet(at, b)) continue;
        hits.push_back({std::hypot(x - a.x, y - a.y), at});
      }
      // Hits are found in the order of the site's edges, so they are sorted by distance from a to
      // keep the line running forward.
      std::sort(hits.begin(), hits.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
      for (const auto& hit : hits) cut.push_back(hit.second);
    }
    cut.push_back(ring.back());
    // Runs of edges whose midpoints lie inside the site.
    std::vector<TerrainPiece> found;
    bool open = false;
    for (std::size_t i = 0; i + 1 < cut.size(); ++i) {
      const ModelPoint &a = cut[i], &b = cut[i + 1];
      if (piecePointsMeet(a, b)) continue;
      // The midpoint decides because the ends can lie right on the boundary. An edge that runs
      // along the boundary counts as outside.
      const bool in = insideSitePolygon((a.x + b.x) / 2, (a.y + b.y) / 2);
      if (!in) {
        open = false;
        continue;
      }
      if (!open) found.push_back({{a}, false});
      found.back().points.push_back(b);
      open = true;
    }
    // When one run holds the entire cut line, the piece is the whole ring: the repeated last point
    // is dropped and closed says that the ends join.
    if (closed && found.size() == 1 && found[0].points.size() == cut.size() - 0 &&
        piecePointsMeet(found[0].points.front(), found[0].points.back())) {
      found[0].points.pop_back();
      found[0].closed = true;
    } else if (closed && found.size() > 1 && piecePointsMeet(found.front().points.front(), cut.front()) &&
               piecePointsMeet(found.back().points.back(), cut.back())) {
      // The ring's start lay inside: its last and first runs are one piece.
      std::vector<ModelPoint> joined = found.back().points;
      // The ring's start is in both runs, so the first run is added from its second point: Y P0
      // and P0 P1 X become Y P0 P1 X.
      joined.insert(joined.end(), found.front().points.begin() + 1, found.front().points.end());
      found.front().points = joined;
      found.pop_back();
    }
    pieces->insert(pieces->end(), found.begin(), found.end());
  }
  return 1;
}

// Looks for the upward face that holds the midpoint of the piece's first edge. Loading each
// candidate overwrites the polygon buffer, so the site must be loaded again before the next clip.
// Returns -1 when no face fits and -2 when a face cannot be loaded.
std::int32_t FindTerrainFaceForPiece(std::int16_t window, std::int32_t block, const std::vector<ModelPoint>& piece,
                                     bool closed) {
  const ObjectRecord& o = contourTerrainObject(window, block);
  if (piece.size() < 2) return -1;
  const double mx = (piece[0].x + piece[1].x) / 2, my = (piece[0].y + piece[1].y) / 2;
  for (std::int32_t f = 0; f <= o.lastFace; ++f) {
    const std::int32_t outline = o.faces[f].firstOutline;
    if (outline < 0 || OutlineOrientation(&o, outline, 1) <= 0) continue;
    if (!LoadFaceIntoPolygonBuffer(&o, f)) return -2;
    if (PointInPolygonBuffer(mx, my) != 1) continue;
    // A closed piece has no ends to place on the outline, so the midpoint settles it.
    if (closed) return f;
    auto onEdge = [&](const ModelPoint& p) {
      for (std::int32_t v = 1; v <= gPolygonVertexLast; ++v) {
        if (gPolygonVertices[v].edge == 0) continue;
        const PolygonVertex &a = gPolygonVertices[v - 1], &b = gPolygonVertices[v];
        double fx, fy, d;
        if (ProjectPointOnSegment2D(p.x, p.y, a.u, a.v, b.u, b.v, 1e-5, &fx, &fy, &d)) return true;
      }
      return false;
    };
    // An open piece has to cross the face from edge to edge; if either end is off the outline, the
    // search goes on.
    if (onEdge(piece.front()) && onEdge(piece.back())) return f;
  }
  return -1;
}

namespace {

// The face's segment whose start point is within 1e-5 of p in plan; of
// several, the first whose corner holds the neighbour. -1 none, or none of several.
std::int32_t findFaceVertexNear(const ObjectRecord& o, std::int32_t face, const ModelPoint& p,
                                const ModelPoint& neighbour) {
  std::vector<std::int32_t> near;
  const std::int32_t first = o.faces[face].firstOutline;
  // g limits the walk to the number of outline records, so links that never lead back to first
  // cannot keep it going.
  for (std::int32_t k = first, g = 0; k >= 0 && g <= o.lastOutline; ++g) {
    ForEachOutlineSegment(o, k, [&](std::int32_t s) {
      const ModelPoint& q = o.points[o.segments[s].startPoint];
      if (std::fabs(q.x - p.x) <= 1e-5 && std::fabs(q.y - p.y) <= 1e-5) near.push_back(s);
      return true;
    });
    k = o.outlines[k].next;
    if (k == first) break;
  }
  if (near.empty() || near.size() > 10) return -1;
  if (near.size() == 1) return near[0];
  // Several matches mean that the face's outline comes past this spot more than once, and the
  // right corner depends on where the line goes next.
  for (std::int32_t s : near) {
    const ModelPoint& v = o.points[o.segments[s].startPoint];
    const ModelPoint& prev = o.points[o.segments[o.segments[s].previous].startPoint];
    const ModelPoint& next = o.points[o.segments[o.segments[s].next].startPoint];
    // The neighbour lies inside the corner prev - v - next of a clockwise face.
    const double c1 = (v.x - prev.x) * (neighbour.y - prev.y) - (v.y - prev.y) * (neighbour.x - prev.x);
    // Both products must be zero or negative. With prev (0, 0), v (0, 2) and next (2, 2), a
    // neighbour at (1, 1) gives -2 and -2 and is held by the corner.
    const double c2 = (next.x - v.x) * (neighbour.y - v.y) - (next.y - v.y) * (neighbour.x - v.x);
    if (c1 <= 0 && c2 <= 0) return s;
  }
  // No corner holds the neighbour: the piece cannot be told where it enters.
  return -1;
}

// The first edge of the face that p lies on (1e-5), with its foot; -1 none.
std::int32_t findFaceEdgeUnder(const ObjectRecord& o, std::int32_t face, const ModelPoint& p, ModelPoint* foot) {
  const std::int32_t first = o.faces[face].firstOutline;
  std::int32_t found = -1;
  for (std::int32_t k = first, g = 0; k >= 0 && g <= o.lastOutline && found < 0; ++g) {
    ForEachOutlineSegment(o, k, [&](std::int32_t s) {
      const std::int32_t n = o.segments[s].next;
      if (n < 0) return false;
      const ModelPoint &a = o.points[o.segments[s].startPoint], &b = o.points[o.segments[n].startPoint];
      double fx, fy, d;
      // Only the plan position is projected: the foot stored below keeps p's own height.
      if (!ProjectPointOnSegment2D(p.x, p.y, a.x, a.y, b.x, b.y, 1e-5, &fx, &fy, &d)) return true;
      *foot = {fx, fy, p.z};
      found = s;
      return false;
    });
    k = o.outlines[k].next;
    if (k == first) break;
  }
  return found;
}

// The faces whose mark word is set: the regions a stepped contour cut.
void markTerrainFace(ObjectRecord& o, std::int32_t face, std::int32_t mark) {
  if (face >= 0 && face <= o.lastFace) o.faces[face].faceWord = mark;
}

}  // namespace

// Cuts one terrain face along the piece. The ends are snapped, the line is spliced in and the
// loops are regrouped into the old face and another, whose index goes to newFace. Returns the
// block's index, or -1 when a step fails. The end points in piece are moved in place.
std::int32_t InsertPieceIntoTerrainFace(std::int16_t window, std::int32_t block, std::int32_t face,
                                        std::int32_t* newFace, std::vector<ModelPoint>* piece, bool closed,
                                        std::int16_t modelType) {
  ObjectRecord* o = &contourTerrainObject(window, block);
  std::int32_t segments[2] = {-1, -1}, kinds[2] = {kSnapNone, kSnapNone};
  std::vector<ModelPoint>& line = *piece;
  const std::int32_t last = static_cast<std::int32_t>(line.size()) - 1;
  if (!closed) {
    for (int end = 0; end < 2; ++end) {
      ModelPoint& p = end == 0 ? line.front() : line.back();
      const ModelPoint& neighbour = end == 0 ? line[1] : line[last - 1];
      // Corners are tried before edges: a point at a corner also lies on the edges beside it, and
      // cutting one of those there would leave an edge of almost no length.
      const std::int32_t vertex = findFaceVertexNear(*o, face, p, neighbour);
      if (vertex >= 0) {
        const ModelPoint& v = o->points[o->segments[vertex].startPoint];
        p.x = v.x, p.y = v.y;
        segments[end] = vertex, kinds[end] = kSnapPoint;
        continue;
      }
      ModelPoint foot{};
      const std::int32_t edge = findFaceEdgeUnder(*o, face, p, &foot);
      if (edge >= 0) {
        p.x = foot.x, p.y = foot.y;
        segments[end] = edge, kinds[end] = kSnapSegment;
      }
    }
    // An open piece whose ends snap to the same point is refused, as it does not lead from one
    // place on the outline to another.
    if (kinds[0] == kSnapPoint && kinds[1] == kSnapPoint &&
        o->segments[segments[0]].startPoint == o->segments[segments[1]].startPoint)
      return -1;
  }
  std::int32_t picked = face, other = -1;
  std::int16_t order = 0;
  // Type 0 splices in one line. Otherwise the line goes in double, so that the faces on its two
  // sides can be set to different heights, and quads join the two runs.
  if (modelType == 0) {
    if (!SpliceCutLine(window, block, segments, kinds, line.data(), last, closed ? 1 : 0, &order)) return -1;
    if (!RegroupFaceLoops(window, block, &picked, &other, 1, closed ? 1 : 0)) return -1;
  } else {
    std::int32_t firsts[2], lasts[2];
    if (!SpliceDoubleCutLine(window, block, segments, kinds, line.data(), last, closed ? 1 : 0, &order, firsts, lasts))
      return -1;
    // For an open piece the quads are made before the regrouping, while firsts and lasts still
    // name the right segments.
    if (!closed && !ConnectRunsWithQuads(&contourTerrainObject(window, block), 0, firsts, lasts)) return -1;
    if (!RegroupFaceLoops(window, block, &picked, &other, 1, closed ? 1 : 0)) return -1;
    o = &contourTerrainObject(window, block);
    if (closed) {
      // Compaction renumbered the records: the two rings are found by their points.
      std::int32_t one = -1, two = -1;
      for (std::int32_t k = 0; k <= o->lastOutline; ++k)
        if (o->outlines[k].firstSegment >= 0 && o->outlines[k].face == other) one = k;
      // The partner is the outline that runs over the same points as the new face's ring, but in
      // the other direction.
      for (std::int32_t k = 0; k <= o->lastOutline && one >= 0; ++k)
        if (k != one && o->outlines[k].firstSegment >= 0 && OutlinesCoincideReversed(o, one, k)) two = k;
      if (one < 0 || two < 0) return -1;
      std::int32_t f[2], l[2];
      f[0] = o->outlines[one].firstSegment;
      l[0] = o->segments[f[0]].previous;
      const ModelPoint head = o->points[o->segments[f[0]].startPoint];
      f[1] = -1;
      // Both runs have to start at the same spot for their segments to pair up, so the second ring
      // is searched for the point that meets the first ring's head.
      ForEachOutlineSegment(*o, two, [&](std::int32_t s) {
        if (piecePointsMeet(o->points[o->segments[s].startPoint], head)) f[1] = s;
        return f[1] < 0;
      });
      if (f[1] < 0) return -1;
      // In a ring the last segment is the one just before the first.
      l[1] = o->segments[f[1]].previous;
      if (!ConnectRunsWithQuads(o, 1, f, l)) return -1;
    }
    o = &contourTerrainObject(window, block);
    // The marks tell SetStepHeights which faces to level, and both sides of the cut need it.
    markTerrainFace(*o, picked, 1);
    markTerrainFace(*o, other, 1);
  }
  *newFace = other;
  // The cut has added and renumbered segments, so the mates are linked again before the block is
  // used further.
  LinkMateSegments(&contourTerrainObject(window, block));
  return block;
}

namespace {

// Tells whether a neighbour's side next to one of this face's edges has shrunk to a point. The
// mate runs the opposite way and so ends at the start of s. The side after it has collapsed if
// that side's far end, where m2 starts, is back at the same x, y and z. mp gives the same test at
// the other end of the edge.
bool faceHasCollapsedNeighbour(const ObjectRecord& o, std::int32_t face) {
  auto same = [](const ModelPoint& a, const ModelPoint& b) {
    return std::fabs(a.x - b.x) <= 1e-7 && std::fabs(a.y - b.y) <= 1e-7 && std::fabs(a.z - b.z) <= 1e-7;
  };
  bool collapsed = false;
  const std::int32_t first = o.faces[face].firstOutline;
  for (std::int32_t k = first, g = 0; k >= 0 && g <= o.lastOutline && !collapsed; ++g) {
    ForEachOutlineSegment(o, k, [&](std::int32_t s) {
      const std::int32_t m = o.segments[s].mate, n = o.segments[s].next;
      if (m < 0 || n < 0) return true;
      const std::int32_t m1 = o.segments[m].next, mp = o.segments[m].previous;
      const std::int32_t m2 = m1 >= 0 ? o.segments[m1].next : -1;
      if (m2 >= 0 && same(o.points[o.segments[s].startPoint], o.points[o.segments[m2].startPoint])) collapsed = true;
      if (mp >= 0 && same(o.points[o.segments[n].startPoint], o.points[o.segments[mp].startPoint])) collapsed = true;
      return !collapsed;
    });
    k = o.outlines[k].next;
    if (k == first) break;
  }
  return collapsed;
}

// Calls f with the start point of each segment in the face, holes included, so a point that
// several segments share comes up more than once. The result of f is dropped, so f cannot stop the
// walk.
template <class F>
void forEachFacePoint(const ObjectRecord& o, std::int32_t face, F f) {
  const std::int32_t first = o.faces[face].firstOutline;
  for (std::int32_t k = first, g = 0; k >= 0 && g <= o.lastOutline; ++g) {
    ForEachOutlineSegment(o, k, [&](std::int32_t s) { return f(o.segments[s].startPoint), true; });
    k = o.outlines[k].next;
    if (k == first) break;
  }
}

}  // namespace

// Levels the marked faces in two passes. The first gives a face one height, chosen from those its
// points hold. The second moves a face by one level where a neighbour has collapsed, which shows
// only once the heights on both sides are set. The marks are back at 0 at the end.
void SetStepHeights(std::int16_t window, std::int32_t block) {
  ObjectRecord& o = contourTerrainObject(window, block);
  for (std::int32_t f = 0; f <= o.lastFace; ++f) {
    if (o.faces[f].faceWord == 0 || o.faces[f].firstOutline < 0) continue;
    o.faces[f].faceWord = 0;
    bool zero = false, haveB = false, haveC = false;
    double b = 0, c = 0;
    forEachFacePoint(o, f, [&](std::int32_t p) {
      const double z = o.points[p].z;
      // Height 0 is noted apart from the contour levels. The first other height becomes b, and one
      // that differs from it becomes c.
      if (std::fabs(z) < 1e-6) {
        zero = true;
      } else if (!haveB) {
        b = z, haveB = true;
      } else if (std::fabs(z - b) > 1e-6) {
        c = z, haveC = true;
      }
    });
    // A face whose points are all at 0 stays as it is, and its mark is already gone.
    if (!haveB) continue;
    // A face between two levels keeps the lower one and no mark: a collapsed neighbour
    // moves only the faces that stand on one level.
    double height = b;
    std::int32_t mark = 1;
    // Points at 10 and 20 give 10 and mark 0; points at 10 alone give 10 and mark 1; points at 0
    // and 10 give HeightBelow(10) and mark -1.
    if (haveC)
      height = std::fabs(b) < std::fabs(c) ? b : c, mark = 0;
    else if (zero)
      height = HeightBelow(b), mark = -1;
    o.faces[f].faceWord = mark;
    forEachFacePoint(o, f, [&](std::int32_t p) { o.points[p].z = height; });
  }
  for (std::int32_t f = 0; f <= o.lastFace; ++f) {
    const std::int32_t mark = o.faces[f].faceWord;
    // The test reads the current heights, so a face moved earlier in this pass can already have
    // opened the gap for a later one.
    if (mark == 0 || o.faces[f].firstOutline < 0 || !faceHasCollapsedNeighbour(o, f)) continue;
    const std::int32_t s = o.outlines[o.faces[f].firstOutline].firstSegment;
    const double h = o.points[o.segments[s].startPoint].z;
    // A face standing on its contour's level goes down, and one the first pass put below its
    // contour goes up.
    const double to = mark > 0 ? HeightBelow(h) : HeightAbove(h);
    forEachFacePoint(o, f, [&](std::int32_t p) { o.points[p].z = to; });
  }
  for (std::int32_t f = 0; f <= o.lastFace; ++f) o.faces[f].faceWord = 0;
}

// Brings the block's boundary to the interpolated heights and triangulates the top. The work is
// done on another copy of the site, so siteCopy keeps its points. With flat set, level triangles
// are broken up afterwards. Returns 0 when a step fails or no contour crosses the boundary.
std::int16_t TriangulateContourTerrain(std::int16_t window, std::int32_t block, std::int32_t siteCopy, std::int16_t flat) {
  const std::int32_t d = DuplicateObject(window, siteCopy);
  if (d < 0) return 0;
  std::vector<std::int32_t> marks;
  {
    const ObjectRecord& b = contourTerrainObject(window, block);
    const ObjectRecord& s = contourTerrainObject(window, d);
    // Holds, for each block segment, the site point at the same place, or -1. It has to be filled
    // before the site's heights change, because z is compared too.
    marks.assign(static_cast<std::size_t>(b.lastSegment + 1), -1);
    for (std::int32_t i = 0; i <= s.lastPoint; ++i)
      for (std::int32_t seg = 0; seg <= b.lastSegment; ++seg) {
        const std::int32_t j = b.segments[seg].startPoint;
        if (j < 0) continue;
        const ModelPoint &p = s.points[i], &q = b.points[j];
        if (std::fabs(p.x - q.x) <= 1e-7 && std::fabs(p.y - q.y) <= 1e-7 && std::fabs(p.z - q.z) <= 1e-7) marks[seg] = i;
      }
  }
  // The marks must start at 0 for this copy, since a -1 left from another run would pass for a
  // crossing.
  gTerrainSiteMarks.assign(static_cast<std::size_t>(contourTerrainObject(window, d).lastSegment + 1), 0);
  const bool crossed =
      InsertContourCrossingsIntoSite(window, d) && InterpolateSiteBoundaryHeights(window, d);
  if (crossed) {
    // Both objects are looked up again, because treating holes adds a temporary object and may
    // move the array.
    ObjectRecord& b = contourTerrainObject(window, block);
    const ObjectRecord& s = contourTerrainObject(window, d);
    for (std::int32_t seg = 0; seg <= b.lastSegment; ++seg)
      if (marks[seg] >= 0) b.points[b.segments[seg].startPoint] = s.points[marks[seg]];
  }
  // The marks and the site copy go before the result is tested, so the failing path leaves neither
  // behind.
  gTerrainSiteMarks.clear();
  RemoveTerrainObject(window, d);
  if (!crossed) return 0;
  // The terrain's top becomes triangles, the walls and the base stay as they are.
  const ObjectRecord& b = contourTerrainObject(window, block);
  std::vector<std::uint8_t> top(static_cast<std::size_t>(b.lastFace + 1), 0);
  for (std::int32_t f = 0; f <= b.lastFace; ++f) {
    const std::int32_t outline = b.faces[f].firstOutline;
    if (outline >= 0 && OutlineOrientation(&b, outline, 1) > 0) top[f] = 1;
  }
  if (!flat) return TriangulateObject(window, block, 1, gTriangulationMethod, top.data());
  // The later comparison needs the faces as they were before triangulation, so this copy must be
  // made first.
  const std::int32_t before = DuplicateObject(window, block);
  if (before < 0) return 0;
  std::int16_t ok = TriangulateObject(window, block, 1, gTriangulationMethod, top.data());
  if (ok) ok = RetriangulateFlatTriangles(window, block, before);
  RemoveTerrainObject(window, before);
  return ok;
}

// Level triangles would leave flat spots between contours. Where one has a level edge across an
// old face, that edge is split at its middle with a height estimated from the contours, and the
// faces concerned are triangulated again. before is the block as it was before its first
// triangulation.
std::int16_t RetriangulateFlatTriangles(std::int16_t window, std::int32_t block, std::int32_t before) {
  auto same = [](const ModelPoint& a, const ModelPoint& b) {
    return std::fabs(a.x - b.x) <= 1e-7 && std::fabs(a.y - b.y) <= 1e-7 && std::fabs(a.z - b.z) <= 1e-7;
  };
  // This reference is used throughout the splitting loop, so no object may be added to the window
  // while that runs.
  const ObjectRecord& e = contourTerrainObject(window, before);
  std::vector<std::int32_t> upward;
  for (std::int32_t f = 1; f <= e.lastFace; ++f) {
    const std::int32_t k = e.faces[f].firstOutline;
    if (k >= 0 && OutlineOrientation(&e, k, 1) > 0) upward.push_back(f);
  }
  std::vector<std::int32_t> flatFaces;
  {
    const ObjectRecord& b = contourTerrainObject(window, block);
    for (std::int32_t f = 1; f <= b.lastFace; ++f) {
      const std::int32_t k = b.faces[f].firstOutline;
      if (k < 0) continue;
      const double z = b.points[b.segments[b.outlines[k].firstSegment].startPoint].z;
      bool level = true;
      ForEachOutlineSegment(b, k, [&](std::int32_t s) {
        return level = std::fabs(b.points[b.segments[s].startPoint].z - z) <= 1e-6;
      });
      if (level) flatFaces.push_back(f);
    }
  }
  if (!AllocContourCrossings()) return 0;
  // Segments with a higher index than this come from the splits, which is how the faces to redo
  // are found at the end.
  const std::int32_t lastBefore = contourTerrainObject(window, block).lastSegment;
  std::int16_t ok = 1;
  for (std::int32_t f : flatFaces) {
    ObjectRecord* b = &contourTerrainObject(window, block);
    bool split = false;
    // The edges are listed beforehand because a split changes the outline that would be walked.
    std::vector<std::int32_t> edges;
    ForEachOutlineSegment(*b, b->faces[f].firstOutline, [&](std::int32_t s) { return edges.push_back(s), true; });
    for (std::int32_t s : edges) {
      if (split || !ok) break;
      b = &contourTerrainObject(window, block);
      const std::int32_t n = b->segments[s].next;
      if (n < 0) continue;
      const ModelPoint m = b->points[b->segments[s].startPoint], nn = b->points[b->segments[n].startPoint];
      if (std::fabs(m.z - nn.z) > 1e-6) continue;
      // Does the edge run across a face of the terrain before triangulation?
      bool across = false;
      // The edge counts as across when an upward face has a corner at m and neither corner beside
      // it is nn. Where nn is next to m, the edge is part of that face's outline.
      for (std::int32_t g : upward) {
        ForEachOutlineSegment(e, e.faces[g].firstOutline, [&](std::int32_t d) {
          if (!same(e.points[e.segments[d].startPoint], m)) return true;
          const std::int32_t dn = e.segments[d].next, dp = e.segments[d].previous;
          across = !(dn >= 0 && same(e.points[e.segments[dn].startPoint], nn)) &&
                   !(dp >= 0 && same(e.points[e.segments[dp].startPoint], nn));
          return !across;
        });
        if (across) break;
      }
      if (!across) continue;
      std::int32_t contour = -1;
      // The first contour at the edge's height centres the range for the estimate. If the list has
      // none at that height, the whole call fails.
      for (std::int32_t c = 0; c <= gContourListLast && contour < 0; ++c)
        if (std::fabs(gContourList[c].height - m.z) <= 1e-6) contour = gContourList[c].object;
      std::int32_t low = 0, high = 0;
      ModelPoint mid{(m.x + nn.x) / 2, (m.y + nn.y) / 2, m.z};
      double h = m.z;
      if (contour < 0 || !ContourLevelRange(contour, contour, &low, &high) ||
          !EstimateHeightFromContours(window, low, high, m.z, mid.x, mid.y, &h)) {
        ok = 0;
        break;
      }
      // An estimate equal to the edge's height would leave the spot just as flat, so the next edge
      // is tried.
      if (std::fabs(h - m.z) < 1e-6) continue;
      mid.z = h;
      if (!SplitEdgeAtPoint(b, s, &mid)) ok = 0;
      split = true;
    }
    if (!ok) break;
  }
  // The crossings are released before ok is tested, so a failure in the loop frees them as well.
  FreeContourCrossings();
  if (!ok) return 0;
  ObjectRecord* b = &contourTerrainObject(window, block);
  LinkMateSegments(b);
  // Faces that gained a point are triangulated again.
  std::vector<std::uint8_t> again(static_cast<std::size_t>(b->lastFace + 1), 0);
  bool any = false;
  // Each new segment becomes the first of its outline and marks its face. lastFace and lastSegment
  // are read after the splits, so the marks cover the faces as they are now.
  for (std::int32_t s = lastBefore + 1; s <= b->lastSegment; ++s) {
    const std::int32_t k = b->segments[s].outline;
    if (k < 0 || b->segments[s].startPoint < 0) continue;
    b->outlines[k].firstSegment = s;
    again[b->outlines[k].face] = 1;
    any = true;
  }
  if (any && !TriangulateObject(window, block, 1, gTriangulationMethod, again.data())) return 0;
  return 1;
}

// Runs the whole build and returns 1, or 0 after a failure or an abort. code stays 0 while things
// go well; a positive value ends in an error message and a negative one ends without one from
// here. Cuts already made in the block are not undone.
std::int16_t BuildContourTerrain(std::int16_t window, std::int32_t siteCopy, std::int32_t block, std::int32_t blockFace,
                                 std::int16_t modelType) {
  {
    ObjectRecord& b = contourTerrainObject(window, block);
    for (std::int32_t f = 0; f <= b.lastFace; ++f) b.faces[f].faceWord = 0;
    // The starting face is marked as well, so that a stepped build looks at it even if no piece
    // cuts it.
    if (modelType == 1) b.faces[blockFace].faceWord = 1;
  }
  std::int16_t code = 0;
  if (UserAborted()) code = -1;
  if (code == 0 && !AllocPolygonBuffers()) code = 11;
  std::vector<TerrainPiece> pieces;
  for (std::int32_t c = 0; c <= gContourListLast && code == 0; ++c) {
    SpinBusyCursor(1);
    // The site is loaded again for each contour because the face search below overwrites the
    // buffer. A contour's pieces are all clipped before that search begins.
    if (!LoadFaceIntoPolygonBuffer(&contourTerrainObject(window, siteCopy), 0)) {
      code = 13;
      break;
    }
    // Snapping comes before clipping, so the clip works on the contour as snapped.
    if (!SnapContourEndsToSite(window, gContourList[c].object)) {
      code = -2;
      break;
    }
    if (!ClipContourToSite(window, gContourList[c].object, &pieces)) code = 14;
    if (code == 0 && UserAborted()) code = -3;
    for (TerrainPiece& piece : pieces) {
      if (code != 0) break;
      if (piece.points.size() < 2) continue;
      const std::int32_t face = FindTerrainFaceForPiece(window, block, piece.points, piece.closed);
      // A piece that no face takes is passed over and does not count as a failure.
      if (face == -1) continue;
      if (face == -2) {
        code = 16;
        break;
      }
      std::int32_t made = -1;
      if (InsertPieceIntoTerrainFace(window, block, face, &made, &piece.points, piece.closed, modelType) < 0) code = 17;
      if (code == 0 && UserAborted()) code = -4;
    }
  }
  if (code == 0) {
    // Heights wait until the last contour is in, since each further cut can still divide a face.
    if (modelType == 1)
      SetStepHeights(window, block);
    else if (!TriangulateContourTerrain(window, block, siteCopy, gTerrainTriangulateFlat))
      code = 18;
  }
  if (code != 11) FreePolygonBuffers();
  ObjectRecord& b = contourTerrainObject(window, block);
  // The marks are cleared on failure too, so faceWord carries nothing over to later use of the
  // block.
  for (std::int32_t f = 0; f <= b.lastFace; ++f) b.faces[f].faceWord = 0;
  if (code > 0) ShowError(139, 17);
  return code == 0 ? 1 : 0;
}
