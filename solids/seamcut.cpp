/*
 * Makes closed polylines comparable point by point and cuts a solid's faces along them.
 * AlignRoundingLines gives the stitch and its two side lines a common direction, a near start and,
 * unless a side is closed, equally many points. CutFacesAlongLine splits the edges that a line
 * crosses, cuts each face between two crossings and has RemoveStripFaces delete the strip the line
 * bounds. In a RoundingLine, points and links run in parallel, a link being a segment of the
 * object or -1. Negative mates are unpaired or marked edges, and LinkMateSegments must run after
 * each cut, since the strip is found by walking over mates.
 */
#include "solids/seamcut.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <new>

#include "base/errors.h"
#include "model/compaction.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/windows.h"
#include "solids/facecuts.h"
#include "solids/offsetlines.h"
#include "solids/seamround.h"

namespace {

ModelPoint cutSub(const ModelPoint& a, const ModelPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double cutDot(const ModelPoint& a, const ModelPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double cutDistance(const ModelPoint& a, const ModelPoint& b) {
  const ModelPoint d = cutSub(a, b);
  return std::sqrt(cutDot(d, d));
}
// Compares each coordinate by itself, so the tolerance is half the side of a box and not a
// distance.
bool cutSame(const ModelPoint& a, const ModelPoint& b, double tolerance) {
  return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}

std::int32_t cutEnd(const ObjectRecord* o, std::int32_t s) {
  const std::int32_t n = o->segments[s].next;
  return n < 0 ? -1 : o->segments[n].startPoint;
}

// Callers may index the outline and the next segment of a live segment without further tests.
// SplitFaceAlongRun clears outlines for a while, and its segments do not count as live until they
// are claimed again.
bool cutLive(const ObjectRecord* o, std::int32_t s) {
  return o->segments[s].startPoint >= 0 && o->segments[s].outline >= 0 && o->segments[s].next >= 0;
}

// The outlines of a face, its first outline first.
std::vector<std::int32_t> cutFaceOutlines(const ObjectRecord* o, std::int32_t face) {
  std::vector<std::int32_t> outlines;
  const std::int32_t first = o->faces[face].firstOutline;
  // The outlines of a face may form a ring or end at -1; g stops a ring that never returns to its
  // first outline.
  for (std::int32_t k = first, g = 0; k >= 0 && g <= o->lastOutline; ++g) {
    outlines.push_back(k);
    k = o->outlines[k].next;
    if (k == first) break;
  }
  return outlines;
}

}  // namespace

// Newell's sum over the closed line, twice the enclosed area long. The line need not be flat, and
// AlignRoundingLines uses only the sign of the result against the stitch's normal.
ModelPoint RoundingLineNormal(const std::vector<ModelPoint>& p) {
  ModelPoint n{0, 0, 0};
  for (std::size_t i = 0; i < p.size(); ++i) {
    const ModelPoint& a = p[i];
    const ModelPoint& b = p[(i + 1) % p.size()];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  return n;
}

namespace {

// Points and links turn together, so each link stays with its point.
void cutRotate(RoundingLine* line, std::size_t first) {
  std::rotate(line->points.begin(), line->points.begin() + static_cast<std::ptrdiff_t>(first), line->points.end());
  std::rotate(line->links.begin(), line->links.begin() + static_cast<std::ptrdiff_t>(first), line->links.end());
}

double cutVertexAngle(const RoundingLine& line, std::size_t k) {
  const std::size_t n = line.points.size();
  return SeamCutAngle(line.points[(k + n - 1) % n], line.points[k], line.points[(k + 1) % n]);
}

// A vertex that is not collinear with its neighbours.
bool cutTrueCorner(const RoundingLine& line, std::size_t k) {
  const std::size_t n = line.points.size();
  const ModelPoint a = cutSub(line.points[k], line.points[(k + n - 1) % n]);
  const ModelPoint b = cutSub(line.points[(k + 1) % n], line.points[k]);
  const ModelPoint c{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  // The limit grows with the squared lengths of the two sides, so long edges are judged like short
  // ones; the 1 keeps it above rounding noise for tiny ones.
  return std::sqrt(cutDot(c, c)) > 1e-9 * (1 + cutDot(a, a) + cutDot(b, b));
}

// One entry of the merged point list: a vertex of each line (-1 none) and a parameter.
struct CutMergedEntry {
  // Column 0 is lineB, 1 the stitch and 2 lineA, as in the lines array of AlignRoundingLines.
  std::int32_t vertex[3];
  double parameter;
};

// Running lengths along the line from its first point; the total in *total.
std::vector<double> cutRunningLengths(const RoundingLine& line, double* total) {
  const std::size_t n = line.points.size();
  std::vector<double> u(n, 0);
  // The closing edge counts only in the total: a unit square gives 0, 1, 2, 3 and a total of 4.
  for (std::size_t k = 1; k < n; ++k) u[k] = u[k - 1] + cutDistance(line.points[k - 1], line.points[k]);
  *total = n ? u[n - 1] + cutDistance(line.points[n - 1], line.points[0]) : 0;
  return u;
}

// Indices come out in rising order, so the corners of two lines can be paired by their place in
// the list.
std::vector<std::size_t> cutCorners(const RoundingLine& line) {
  std::vector<std::size_t> corners;
  for (std::size_t k = 0; k < line.points.size(); ++k)
    if (cutVertexAngle(line, k) < kRoundingCornerAngle) corners.push_back(k);
  return corners;
}

// The line rebuilt through the merged entries: its own vertices where it has them,
// points interpolated by parameter between them elsewhere; false when entries come
// before its first vertex.
bool ResampleLineAtParameters(RoundingLine* line, const std::vector<CutMergedEntry>& entries, int column,
                              double total) {
  // The entries must be sorted by this line's parameter. One point comes out per entry, so lines
  // resampled through the same entries end up equally long.
  const std::vector<ModelPoint> points = line->points;
  const std::vector<std::int32_t> links = line->links;
  std::vector<std::size_t> own;
  for (std::size_t e = 0; e < entries.size(); ++e)
    if (entries[e].vertex[column] >= 0) own.push_back(e);
  if (own.empty() || own.front() != 0) return false;
  RoundingLine out;
  for (std::size_t j = 0; j < own.size(); ++j) {
    const CutMergedEntry& a = entries[own[j]];
    out.points.push_back(points[static_cast<std::size_t>(a.vertex[column])]);
    out.links.push_back(links[static_cast<std::size_t>(a.vertex[column])]);
    // The entries up to the next vertex (the first again, one loop on, after the last).
    const bool last = j + 1 == own.size();
    const std::size_t stop = last ? entries.size() : own[j + 1];
    const ModelPoint& p = points[static_cast<std::size_t>(a.vertex[column])];
    const ModelPoint& q = last ? points[static_cast<std::size_t>(entries[own[0]].vertex[column])]
                               : points[static_cast<std::size_t>(entries[stop].vertex[column])];
    // After the last own vertex the target is the first one again, one total further on.
    const double t0 = a.parameter, t1 = last ? entries[own[0]].parameter + total : entries[stop].parameter;
    for (std::size_t e = own[j] + 1; e < stop; ++e) {
      // Between vertices at 2 and 4 an entry at 2.5 falls a quarter of the way along. When both
      // vertices share a parameter, the middle is taken. The new point lies on no known edge,
      // hence its link of -1.
      const double t = t1 - t0 > 1e-12 ? std::clamp((entries[e].parameter - t0) / (t1 - t0), 0.0, 1.0) : 0.5;
      out.points.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)});
      out.links.push_back(-1);
    }
  }
  *line = std::move(out);
  return true;
}

}  // namespace

double SeamCutAngle(const ModelPoint& p, const ModelPoint& q, const ModelPoint& r) {
  const ModelPoint a = cutSub(p, q), b = cutSub(r, q);
  const double la = std::sqrt(cutDot(a, a)), lb = std::sqrt(cutDot(b, b));
  // A doubled point has no angle. Calling it straight keeps it from being taken for a corner.
  if (la < 1e-12 || lb < 1e-12) return M_PI;
  return std::acos(std::clamp(cutDot(a, b) / (la * lb), -1.0, 1.0));
}

void ReverseRoundingLine(RoundingLine* line) {
  // The first point keeps its place and the rest turn round: 0, 1, 2, 3 becomes 0, 3, 2, 1. The
  // start chosen for the line therefore survives.
  if (line->points.size() < 2) return;
  std::reverse(line->points.begin() + 1, line->points.end());
  std::reverse(line->links.begin() + 1, line->links.end());
}

// The mate is the same edge seen from the face on its other side. Links of -1 and edges without a
// mate are left alone.
void ReverseLineLinks(const ObjectRecord* object, RoundingLine* line) {
  for (std::int32_t& link : line->links)
    if (link >= 0 && object->segments[link].mate >= 0) link = object->segments[link].mate;
}

// Picks the sharpest corner; 10 is above any angle, so the first corner found is taken. moved
// stays false both when there is no corner and when the sharpest already comes first.
void ChooseCornerStart(RoundingLine* line, bool* moved) {
  double best = 10.0;
  std::size_t first = 0;
  for (std::size_t k = 0; k < line->points.size(); ++k) {
    const double angle = cutVertexAngle(*line, k);
    if (angle < kRoundingCornerAngle && angle < best) best = angle, first = k;
  }
  *moved = first != 0;
  if (first) cutRotate(line, first);
}

// Points in the middle of a straight stretch are passed over, because starting there would pair a
// corner with a flat spot. If nothing qualifies, the line keeps its start.
void ChooseNearestStart(RoundingLine* line, const ModelPoint& p, bool cornersOnly) {
  double best = 100000.0;
  std::size_t first = 0;
  for (std::size_t k = 0; k < line->points.size(); ++k) {
    if (!cutTrueCorner(*line, k) || (cornersOnly && cutVertexAngle(*line, k) > kRoundingCornerAngle)) continue;
    const double d = cutDistance(line->points[k], p);
    if (d < best) best = d, first = k;
  }
  if (first) cutRotate(line, first);
}

std::int16_t AlignRoundingLines(const ObjectRecord* object, RoundingLine* lineB, RoundingLine* stitch,
                                RoundingLine* lineA, const ModelPoint& normal, bool offPlaneB, bool offPlaneA,
                                bool closedB, bool closedA) {
  // Direction: every line runs round the normal the way the stitch does.
  const double way = cutDot(RoundingLineNormal(stitch->points), normal) < 0 ? -1 : 1;
  bool reversed[2] = {false, false};
  RoundingLine* sides[2] = {lineB, lineA};
  for (int i = 0; i < 2; ++i)
    if (cutDot(RoundingLineNormal(sides[i]->points), normal) * way < 0) {
      ReverseRoundingLine(sides[i]);
      reversed[i] = true;
    }
  // Start points, from a sharp corner of the line that left the stitch's plane.
  RoundingLine* order[3] = {stitch, lineB, lineA};
  if (offPlaneB)
    order[0] = lineB, order[1] = stitch, order[2] = lineA;
  else if (offPlaneA)
    order[0] = lineA, order[1] = lineB, order[2] = stitch;
  bool moved = false;
  if (order[0] != stitch) ChooseCornerStart(order[0], &moved);
  // Once the leading line has been turned to a sharp corner, the other two must start at one as
  // well. If it kept its start, any true corner near its first point will do.
  ChooseNearestStart(order[1], order[0]->points[0], moved);
  ChooseNearestStart(order[2], order[0]->points[0], moved);
  if (closedA || closedB) return 1;

  // Parameters: running lengths, corners put where the stitch has them.
  RoundingLine* lines[3] = {lineB, stitch, lineA};
  std::vector<double> u[3];
  double total[3];
  std::vector<std::size_t> corners[3];
  for (int i = 0; i < 3; ++i) {
    // A line of fewer than three points or without length cannot be given parameters.
    if (lines[i]->points.size() < 3) return 0;
    u[i] = cutRunningLengths(*lines[i], &total[i]);
    corners[i] = cutCorners(*lines[i]);
    if (total[i] < 1e-12) return 0;
  }
  // Corners can be paired by number only if all three lines have equally many; otherwise each side
  // is just scaled to the stitch's total length.
  const bool byCorners = !corners[1].empty() && corners[0].size() == corners[1].size() &&
                         corners[2].size() == corners[1].size();
  for (int i : {0, 2}) {
    // Anchors: the first point, the corners and the loop's end.
    std::vector<double> from{0}, to{0};
    if (byCorners)
      for (std::size_t c = 0; c < corners[1].size(); ++c) {
        const double f = u[i][corners[i][c]], t = u[1][corners[1][c]];
        // Anchors must rise on both lines or the stretches between them would fold back. This also
        // drops a corner at the start, which is an anchor already.
        if (f <= from.back() || t <= to.back()) continue;
        from.push_back(f), to.push_back(t);
      }
    from.push_back(total[i]), to.push_back(total[1]);
    // Each stretch between anchors is scaled by itself. Take a side of length 8 with its corner at
    // 2 and a stitch of length 10 with its corner at 3: a vertex at 1 moves to 1.5 and one at 5 to
    // 3 + 3/6 * 7 = 6.5.
    for (double& v : u[i]) {
      std::size_t k = 1;
      while (k + 1 < from.size() && v > from[k]) ++k;
      const double span = from[k] - from[k - 1];
      v = to[k - 1] + (span > 1e-12 ? (v - from[k - 1]) / span : 0) * (to[k] - to[k - 1]);
    }
  }

  // Each side vertex to the stitch vertex of the nearest parameter; the nearer of
  // two claims keeps it.
  const std::size_t ns = u[1].size();
  std::vector<std::int32_t> held[3];
  held[0].assign(ns, -1), held[2].assign(ns, -1);
  for (int i : {0, 2})
    for (std::size_t k = 0; k < u[i].size(); ++k) {
      double best = 100000.0;
      std::size_t at = 0;
      for (std::size_t j = 0; j < ns; ++j)
        if (std::fabs(u[1][j] - u[i][k]) < best) best = std::fabs(u[1][j] - u[i][k]), at = j;
      // On a tie the earlier vertex stays. The one that loses remains unmatched and gets an entry
      // of its own below.
      const std::int32_t other = held[i][at];
      if (other < 0 || std::fabs(u[1][at] - u[i][static_cast<std::size_t>(other)]) > best)
        held[i][at] = static_cast<std::int32_t>(k);
    }
  std::vector<CutMergedEntry> entries;
  std::vector<char> matched[3];
  matched[0].assign(u[0].size(), 0), matched[2].assign(u[2].size(), 0);
  for (std::size_t j = 0; j < ns; ++j) {
    CutMergedEntry e{{held[0][j], static_cast<std::int32_t>(j), held[2][j]}, u[1][j]};
    double sum = u[1][j];
    int count = 1;
    for (int i : {0, 2})
      if (e.vertex[i] >= 0) {
        sum += u[i][static_cast<std::size_t>(e.vertex[i])];
        ++count;
        matched[i][static_cast<std::size_t>(e.vertex[i])] = 1;
      }
    // The stitch vertex moves to the mean of the parameters that meet in it: 4.0 with 4.2 and 3.9
    // becomes 4.03. The side vertices keep their own values.
    u[1][j] = e.parameter = sum / count;
    entries.push_back(e);
  }
  const std::size_t onlyB = entries.size();
  for (std::size_t k = 0; k < u[0].size(); ++k)
    if (!matched[0][k]) entries.push_back({{static_cast<std::int32_t>(k), -1, -1}, u[0][k]});
  for (std::size_t k = 0; k < u[2].size(); ++k) {
    if (matched[2][k]) continue;
    bool joined = false;
    // Entries from onlyB on belong to lineB alone so far. One at practically the same parameter
    // takes the lineA vertex in, which avoids two points almost on top of each other; an entry
    // that already has a lineA vertex is passed over.
    for (std::size_t e = onlyB; e < entries.size() && !joined; ++e)
      if (entries[e].vertex[2] < 0 && std::fabs(entries[e].parameter - u[2][k]) < 1e-7) {
        entries[e].vertex[2] = static_cast<std::int32_t>(k);
        joined = true;
      }
    if (!joined) entries.push_back({{-1, -1, static_cast<std::int32_t>(k)}, u[2][k]});
  }
  for (int i = 0; i < 3; ++i) {
    // Each line is sorted and resampled by its own parameters where it has vertices. The stable
    // sort leaves entries with equal parameters in the order they had.
    for (CutMergedEntry& e : entries)
      if (e.vertex[i] >= 0) e.parameter = u[i][static_cast<std::size_t>(e.vertex[i])];
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CutMergedEntry& a, const CutMergedEntry& b) { return a.parameter < b.parameter; });
    if (!ResampleLineAtParameters(lines[i], entries, i, total[1])) return 0;
  }
  // Links are swapped only now, after resampling, when each remaining link stands at its final
  // point.
  for (int i = 0; i < 2; ++i)
    if (reversed[i]) ReverseLineLinks(object, sides[i]);
  return 1;
}

// Gives the new segment behind s, 0 when the point falls on an end of the edge and nothing is
// inserted, or -1 on failure; callers must not take 0 for a failure.
std::int32_t InsertPointIntoEdge(ObjectRecord* o, std::int32_t s, const ModelPoint& p) {
  if (s < 0 || s > o->lastSegment || !cutLive(o, s)) return -1;
  const std::int32_t m = o->segments[s].mate;
  if (m < 0 || m > o->lastSegment || !cutLive(o, m)) return -1;
  if (cutSame(o->points[o->segments[s].startPoint], p, 1e-7) || cutSame(o->points[o->segments[m].startPoint], p, 1e-7))
    return 0;
  const std::int32_t point = AddObjectPoint(o, &p);
  if (point < 0) return -1;
  const std::int32_t afterS = InsertSegmentAfter(point, o, s, 0);
  if (afterS < 0) return -1;
  const std::int32_t afterM = InsertSegmentAfter(point, o, m, 0);
  if (afterM < 0) return -1;
  // With s from A to B and m from B to A, a point P leaves s as A to P, afterS as P to B, m as B
  // to P and afterM as P to A. So the old partners part, and each pairs with the other's new half.
  o->segments[s].mate = afterM, o->segments[afterM].mate = s;
  o->segments[m].mate = afterS, o->segments[afterS].mate = m;
  return afterS;
}

std::int16_t SplitEdgesAtLinePoints(ObjectRecord* o, RoundingLine* line) {
  const std::size_t n = line->points.size();
  std::vector<char> done(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t edge = line->links[i];
    if (edge < 0 || done[i]) continue;
    if (edge > o->lastSegment || !cutLive(o, edge)) return 0;
    const std::int32_t mate = o->segments[edge].mate;
    // The group: every point linked to this edge or its mate.
    std::vector<std::size_t> group;
    for (std::size_t j = i; j < n; ++j)
      if (!done[j] && (line->links[j] == edge || (mate >= 0 && line->links[j] == mate))) {
        group.push_back(j);
        done[j] = 1;
      }
    const ModelPoint start = o->points[o->segments[edge].startPoint];
    // Farthest from the edge's start first, because edge keeps the part next to the start. With
    // points at 3 and 7 on an edge of length 10, inserting 7 leaves 0 to 7, which still holds 3;
    // the other order would leave 0 to 3 and put 7 outside it.
    std::sort(group.begin(), group.end(), [&](std::size_t a, std::size_t b) {
      return cutDistance(line->points[a], start) > cutDistance(line->points[b], start);
    });
    for (std::size_t j : group)
      if (InsertPointIntoEdge(o, edge, line->points[j]) < 0) return 0;
  }
  return 1;
}

std::int16_t RunInsideFace(const ObjectRecord* o, std::int32_t outline, const ModelPoint& p1, const ModelPoint& p2) {
  const std::int32_t face = o->outlines[outline].face;
  StitchFacePlane plane;
  if (!plane.Set(o, face) || !LoadFaceOutlines(o, face)) return 0;
  // The shared outline table is changed in place to plane coordinates, to match the x and y tested
  // below. It has to be loaded afresh for each face.
  for (FaceOutlineEntry& e : gFaceOutlineTable) plane.ToPlane(&e.point);
  ModelPoint a = p1, b = p2;
  plane.ToPlane(&a);
  plane.ToPlane(&b);
  if (std::fabs(a.z) > 1 || std::fabs(b.z) > 1) return 0;
  // The ends of a step may lie on the face's border, so its middle decides. Any result other than
  // 1 counts as outside.
  return PointInFaceOutline((a.x + b.x) / 2, (a.y + b.y) / 2) == 1 ? 1 : 0;
}

std::int32_t FindFaceForRun(const ObjectRecord* o, const std::vector<ModelPoint>& run) {
  if (run.size() < 2) return -1;
  std::int32_t ends[2] = {-1, -1};
  for (int e = 0; e < 2; ++e) {
    const ModelPoint& p = e ? run.back() : run.front();
    // The ends must already be points of the object, which is why the edges are split before any
    // run is looked up.
    for (std::int32_t k = 0; k <= o->lastPoint && ends[e] < 0; ++k)
      if (cutSame(o->points[k], p, 1e-7)) ends[e] = k;
    if (ends[e] < 0) return -1;
  }
  // The face-hit table: the faces reached from the first end; a face reached from the
  // other end too is a candidate.
  std::vector<std::int32_t> hits, tried;
  hits.reserve(10);
  for (std::int32_t s = 0; s <= o->lastSegment; ++s)
    if (cutLive(o, s) && o->segments[s].startPoint == ends[0]) hits.push_back(o->outlines[o->segments[s].outline].face);
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
    if (!cutLive(o, s) || o->segments[s].startPoint != ends[1]) continue;
    const std::int32_t f = o->outlines[o->segments[s].outline].face;
    if (std::find(hits.begin(), hits.end(), f) == hits.end() || std::find(tried.begin(), tried.end(), f) != tried.end())
      continue;
    tried.push_back(f);
    // Two faces along a common edge can both hold the two ends, so the first step of the run
    // decides between them. tried keeps a face from being tested twice.
    if (RunInsideFace(o, o->faces[f].firstOutline, run[0], run[1])) return f;
  }
  return -1;
}

std::int16_t CopyLineRun(const RoundingLine& line, std::size_t first, std::size_t last, std::vector<ModelPoint>* run) {
  run->clear();
  const std::size_t n = line.points.size();
  if (n == 0) return 0;
  try {
    run->reserve(10);
    // Runs past the end of the list: with 6 points, first 4 and last 1 give 4, 5, 0, 1. Equal
    // first and last give the whole loop with its start repeated, n + 1 points, the most a run can
    // have.
    for (std::size_t k = first;; k = (k + 1) % n) {
      run->push_back(line.points[k]);
      if (k == last && run->size() > 1) break;
      if (run->size() > n + 1) return 0;
    }
  } catch (const std::bad_alloc&) {
    ReportMemoryError(9090, 5);
    return 0;
  }
  return 1;
}

std::int16_t FindSegmentAtPoint(const ObjectRecord* o, std::int32_t face, const ModelPoint& p, std::int32_t* segment) {
  *segment = -1;
  for (std::int32_t s = 0; s <= o->lastSegment; ++s)
    if (cutLive(o, s) && o->outlines[o->segments[s].outline].face == face &&
        cutSame(o->points[o->segments[s].startPoint], p, 1e-6)) {
      *segment = s;
      return 1;
    }
  return 0;
}

// The run is laid into the outline twice, once each way, over the same new points. If e0 and e1
// lie in one loop, this splits it in two; if they lie in an outer loop and a hole, it joins them
// into one. The outline given to the new segments is provisional, as SplitFaceAlongRun assigns
// them again.
std::int16_t InsertRunIntoFace(ObjectRecord* o, std::int32_t e0, std::int32_t e1, const std::vector<ModelPoint>& run) {
  const std::int32_t v0 = o->segments[e0].startPoint, v1 = o->segments[e1].startPoint;
  const std::int32_t outline = o->segments[e0].outline;
  std::vector<std::int32_t> inner;
  for (std::size_t k = 1; k + 1 < run.size(); ++k) {
    const std::int32_t p = AddObjectPoint(o, &run[k]);
    if (p < 0) return 0;
    inner.push_back(p);
  }
  auto chain = [&](const std::vector<std::int32_t>& starts, std::int32_t* first, std::int32_t* last) {
    std::int32_t before = -1;
    for (std::int32_t p : starts) {
      const std::int32_t s = AppendSegment(o, p, outline, 1);
      if (s < 0) return false;
      o->segments[s].mate = -1;
      if (before >= 0)
        LinkSegments(o, before, s);
      else
        *first = s;
      before = s;
    }
    *last = before;
    return true;
  };
  // Each chain holds the inner points and then the vertex it arrives at, so even a run of two
  // points makes one segment each way.
  std::vector<std::int32_t> forward(inner), backward(inner.rbegin(), inner.rend());
  forward.push_back(v1);
  backward.push_back(v0);
  std::int32_t f0 = -1, f1 = -1, b0 = -1, b1 = -1;
  if (!chain(forward, &f0, &f1) || !chain(backward, &b0, &b1)) return 0;
  // Both old successors are read before the first link is changed, since linking overwrites them.
  // Afterwards e0 leads over the run to v1 and on along e1's old edge, and e1 leads back to v0 and
  // on along e0's old edge.
  const std::int32_t after0 = o->segments[e0].next, after1 = o->segments[e1].next;
  LinkSegments(o, e0, f0);
  LinkSegments(o, f1, after1);
  LinkSegments(o, e1, b0);
  LinkSegments(o, b1, after0);
  // e0 and e1 now run into the run: their old edges pass to the chains' last
  // segments, whose mates (or stitch marks) are found again.
  const std::int32_t took[2][2] = {{e0, b1}, {e1, f1}};
  for (const auto& t : took) {
    const std::int32_t m = o->segments[t[0]].mate;
    if (m >= 0) o->segments[m].mate = -1;
    // A real partner is dropped on both sides for LinkMateSegments to pair again, while a negative
    // mark moves along with the edge it belongs to.
    o->segments[t[1]].mate = m >= 0 ? -1 : m;
    o->segments[t[0]].mate = -1;
  }
  return 1;
}

// Walks every loop of the face anew after a run was spliced in. A loop that no outline starts in
// still has -1 in its segments when SplitFaceByLoops is called.
std::int16_t SplitFaceAlongRun(std::int16_t window, std::int32_t object, std::int32_t face, std::int16_t axis) {
  ObjectRecord* o = &gWindowRecords[window].project.objects[object];
  const std::vector<std::int32_t> outlines = cutFaceOutlines(o, face);
  // Every segment of the face's loops, spliced chains included, is unclaimed.
  for (std::int32_t s = 0; s <= o->lastSegment; ++s)
    if (o->segments[s].startPoint >= 0 &&
        std::find(outlines.begin(), outlines.end(), o->segments[s].outline) != outlines.end())
      o->segments[s].outline = -1;
  for (std::int32_t k : outlines) {
    const std::int32_t s0 = o->outlines[k].firstSegment;
    // This happens when the run joined a hole to another loop, which leaves two outlines starting
    // in the same one.
    if (o->segments[s0].outline != -1) {
      // Its loop was claimed by an earlier outline: this one goes.
      const std::int32_t p = o->outlines[k].previous, n = o->outlines[k].next;
      o->outlines[p].next = n, o->outlines[n].previous = p;
      if (o->faces[face].firstOutline == k) o->faces[face].firstOutline = n;
      DeleteOutlineRecord(o, k);
      continue;
    }
    for (std::int32_t s = s0, g = 0; g <= o->lastSegment; ++g) {
      o->segments[s].outline = k;
      s = o->segments[s].next;
      if (s < 0 || s == s0) break;
    }
  }
  std::int32_t f = face, made = face;
  return SplitFaceByLoops(window, object, &f, &made, axis, 0) == 1 ? 1 : 0;
}

namespace {

// Whether a live edge joins the two points already.
bool cutEdgeBetween(const ObjectRecord* o, const ModelPoint& p, const ModelPoint& q) {
  for (std::int32_t s = 0; s <= o->lastSegment; ++s)
    if (cutLive(o, s) && cutSame(o->points[o->segments[s].startPoint], p, 1e-7) &&
        cutSame(o->points[cutEnd(o, s)], q, 1e-7))
      return true;
  return false;
}

}  // namespace

// Gives back the object's index, not a face, or -1. The axis is taken from the first outline while
// it is still uncut.
std::int32_t CutFaceByRun(std::int16_t window, std::int32_t object, std::int32_t face,
                          const std::vector<ModelPoint>& run) {
  ObjectRecord* o = &gWindowRecords[window].project.objects[object];
  Plane plane{};
  OutlinePlane(o, o->faces[face].firstOutline, &plane);
  const double normal[3] = {plane.a, plane.b, plane.c};
  const std::int16_t axis = DominantAxis(normal);
  std::int32_t e0 = -1, e1 = -1;
  // Both ends at one segment would leave nothing to cut between.
  if (!FindSegmentAtPoint(o, face, run.front(), &e0) || !FindSegmentAtPoint(o, face, run.back(), &e1) || e0 == e1)
    return -1;
  if (!InsertRunIntoFace(o, e0, e1, run)) return -1;
  if (!SplitFaceAlongRun(window, object, face, axis)) return -1;
  // The object is looked up again by its index after the split. Pairing here joins the two sides
  // of the new cut, so the next run and the strip search meet valid mates.
  LinkMateSegments(&gWindowRecords[window].project.objects[object]);
  return object;
}

// The strip lies on the side whose segments run against the line, from each point to the one
// before it. All bounding segments are found before anything is changed, so a missing one gives 0
// with the object untouched.
std::int16_t RemoveStripFaces(ObjectRecord* o, const RoundingLine& line) {
  const std::size_t n = line.points.size();
  std::vector<char> marked(static_cast<std::size_t>(o->lastFace + 1), 0);
  std::vector<std::int32_t> front, bounds;
  for (std::size_t i = 0; i < n; ++i) {
    const ModelPoint& p = line.points[i];
    const ModelPoint& q = line.points[(i + n - 1) % n];
    if (cutSame(p, q, 1e-8)) continue;
    // Each step of the line bounds the strip; one without its edge would let the flood
    // across the line into faces that stay.
    std::int32_t bound = -1;
    for (std::int32_t s = 0; s <= o->lastSegment && bound < 0; ++s) {
      if (!cutLive(o, s)) continue;
      const std::int32_t e = cutEnd(o, s);
      if (e >= 0 && cutSame(o->points[o->segments[s].startPoint], p, 1e-8) && cutSame(o->points[e], q, 1e-8))
        bound = s;
    }
    if (bound < 0) return 0;
    bounds.push_back(bound);
  }
  for (std::int32_t s : bounds) {
    const std::int32_t f = o->outlines[o->segments[s].outline].face;
    if (!marked[static_cast<std::size_t>(f)]) front.push_back(f);
    marked[static_cast<std::size_t>(f)] = 1;
    // The mark takes the place of the mate, so the flood cannot leave the strip over this edge.
    o->segments[s].mate = kStitchCutLineEdge;
  }
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
    const std::int32_t e = cutLive(o, s) ? cutEnd(o, s) : -1;
    // Edges without length are unpaired in both directions, so the flood does not slip through
    // them into other faces.
    if (e >= 0 && cutSame(o->points[o->segments[s].startPoint], o->points[e], 1e-8) && o->segments[s].mate >= 0) {
      o->segments[o->segments[s].mate].mate = -1;
      o->segments[s].mate = -1;
    }
  }
  // The flood runs until no face is added, whatever the strip's depth.
  while (!front.empty()) {
    std::vector<std::int32_t> next;
    for (std::int32_t f : front)
      ForEachOutlineSegment(*o, o->faces[f].firstOutline, [&](std::int32_t s) {
        const std::int32_t m = o->segments[s].mate;
        if (m < 0 || m > o->lastSegment || o->segments[m].outline < 0) return true;
        const std::int32_t g = o->outlines[o->segments[m].outline].face;
        if (g >= 0 && !marked[static_cast<std::size_t>(g)]) {
          marked[static_cast<std::size_t>(g)] = 1;
          next.push_back(g);
        }
        return true;
      });
    front.swap(next);
  }
  for (std::int32_t f = 0; f <= o->lastFace; ++f) {
    if (!marked[static_cast<std::size_t>(f)]) continue;
    for (std::int32_t k : cutFaceOutlines(o, f)) {
      std::vector<std::int32_t> segments;
      // The segments are collected first, because deleting one during the walk would break the
      // links the walk follows. The object's points are not deleted.
      ForEachOutlineSegment(*o, k, [&](std::int32_t s) {
        segments.push_back(s);
        return true;
      });
      for (std::int32_t s : segments) {
        const std::int32_t m = o->segments[s].mate;
        // Clears the neighbour's link only if it still points back here, so an edge that has found
        // another partner keeps it.
        if (m >= 0 && m <= o->lastSegment && o->segments[m].mate == s) o->segments[m].mate = -1;
        DeleteSegmentRecord(o, s);
      }
      DeleteOutlineRecord(o, k);
    }
    DeleteFaceRecord(o, f);
  }
  return 1;
}

// Open lines need their edges split first, then the cuts run by run, and the strip removed last,
// when the whole line exists as edges.
std::int16_t CutFacesAlongLine(std::int16_t window, std::int32_t object, RoundingLine* line, bool closed) {
  ObjectRecord* o = &gWindowRecords[window].project.objects[object];
  const std::size_t n = line->points.size();
  if (closed) {
    if (GrowObjectPoints(o, static_cast<std::int32_t>(n) + 1)) {
      ReportMemoryError(kPartPoints, o->lastPoint);
      return 0;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (line->links[i] < 0) continue;
      const std::int32_t p = AddObjectPoint(o, &line->points[i]);
      if (p < 0) return 0;
      // A closed line cuts nothing: only the linked segment moves to the new point, and others
      // that start at the old vertex keep it.
      o->segments[line->links[i]].startPoint = p;
    }
    return 1;
  }
  std::vector<std::size_t> linked;
  for (std::size_t i = 0; i < n; ++i)
    if (line->links[i] >= 0) linked.push_back(i);
  if (linked.size() < 2) return 0;
  if (!SplitEdgesAtLinePoints(o, line)) return 0;
  std::vector<ModelPoint> run;
  for (std::size_t j = 0; j < linked.size(); ++j) {
    // Runs go from one linked point to the next and wrap at the end. With links at 1, 4 and 6 of 8
    // points they are 1 to 4, 4 to 6, and 6, 7, 0, 1.
    if (!CopyLineRun(*line, linked[j], linked[(j + 1) % linked.size()], &run)) return 0;
    o = &gWindowRecords[window].project.objects[object];
    if (run.size() == 2 && cutEdgeBetween(o, run[0], run[1])) continue;  // the line runs along an edge
    const std::int32_t face = FindFaceForRun(o, run);
    if (face < 0 || CutFaceByRun(window, object, face, run) < 0) return 0;
  }
  return RemoveStripFaces(&gWindowRecords[window].project.objects[object], *line);
}
