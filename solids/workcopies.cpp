/*
 * Builds and repairs the work copies that solid operations cut: an object's faces become rings of
 * segments over merged points. BuildOperandWorkCopy drives most of it: it computes planes, unites
 * coplanar faces, copies the rest, rejects faces lying back to back, then pairs mates and checks
 * planarity. Points are found through a cell index held per copy in a file-wide table, so a copy
 * that is emptied and refilled must be passed to ForgetWorkPointIndex. Uniting works in the shared
 * gEdgeRecords and regrouping in global loop tables, so neither may be nested. Failures return 0
 * or -1 and can leave a copy partly built.
 */
#include "solids/workcopies.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "model/edgebuckets.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "solids/celltable.h"
#include "solids/classify.h"
#include "solids/polygonbool.h"
#include "solids/surfacebool.h"

namespace {

// Points of a work copy by tolerance cell, so that FindWorkPoint looks at a
// handful of points instead of all of them. Points are only ever appended and
// never move, so the lookup catches up with new points lazily.
constexpr double kCellSize = 1e-5;

// Points 0 to indexedLast of the copy are in the cells; anything above that has yet to be entered.
struct PointLookup {
  CellChains cells;
  std::int32_t indexedLast = -1;
};

// Keyed by the copy's address, so an entry outlives the contents it was built from until
// ForgetWorkPointIndex removes it.
std::unordered_map<const ObjectWorkCopy*, PointLookup>& lookups() {
  static std::unordered_map<const ObjectWorkCopy*, PointLookup> table;
  return table;
}

inline std::int64_t cellOf(double x) { return FloorToCell(x / kCellSize); }

// The copy asked last is asked again at once, as a rule.
const ObjectWorkCopy* lastCopy = nullptr;
// Points into the table. An unordered_map keeps its elements in place when it grows, so only
// erasing the entry makes this pointer stale.
PointLookup* lastLookup = nullptr;

// Returns the index brought up to date with the copy's last point. Call it again after appending;
// a reference kept from earlier does not catch up by itself.
PointLookup& lookupFor(const ObjectWorkCopy* copy) {
  if (copy != lastCopy || !lastLookup) {
    lastLookup = &lookups()[copy];
    lastCopy = copy;
  }
  PointLookup& l = *lastLookup;
  // Fewer points than were indexed shows that the copy was cut back, so the index starts over. A
  // copy emptied and refilled to the same count or more would not show here, which is why
  // refilling needs ForgetWorkPointIndex.
  if (l.indexedLast > copy->lastPoint || l.cells.empty()) {
    // Sized for the copy's room: the points come a few at a time, and regrowing
    // the table again and again cost more than clearing it once.
    l.cells.Clear(static_cast<std::size_t>(std::max(copy->pointCapacity, copy->lastPoint + 1)));
    l.indexedLast = -1;
  }
  while (l.indexedLast < copy->lastPoint) {
    std::int32_t p = ++l.indexedLast;
    const ModelPoint& q = copy->points[p];
    l.cells.Add(CellKey(cellOf(q.x), cellOf(q.y), cellOf(q.z)), p);
  }
  return l;
}

// Links the outlines into one face ring, in their order.
void linkOutlineRing(ObjectWorkCopy* copy, const std::vector<std::int32_t>& ring) {
  // Adding n before the modulo keeps the unsigned index from going below zero: with three
  // outlines, the one before the first is (0 + 2) % 3 = 2. A lone outline becomes its own
  // neighbour both ways.
  auto n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    WorkOutline& o = copy->outlines[ring[i]];
    o.previous = ring[(i + n - 1) % n];
    o.next = ring[(i + 1) % n];
  }
}

}  // namespace

void CloseWorkOutline(ObjectWorkCopy* copy, std::int32_t outline, std::int32_t first, std::int32_t last,
                      std::vector<std::int32_t>* outlines) {
  // Appended segments form an open chain; joining its two ends makes the ring. Both must be valid
  // segments, so an outline that received none must not come here.
  copy->segments[first].previous = last;
  copy->segments[last].next = first;
  copy->outlines[outline].firstSegment = first;
  outlines->push_back(outline);
}

void FinishWorkFace(ObjectWorkCopy* copy, std::int32_t face, const std::vector<std::int32_t>& outlines) {
  // A face that got no outline is given back by lowering lastFace, which is right only while it is
  // still the last face appended.
  if (outlines.empty()) {
    --copy->lastFace;
    return;
  }
  copy->faces[face].firstOutline = outlines.front();
  linkOutlineRing(copy, outlines);
}

std::int16_t CopyFaceOutlines(const ObjectRecord* object, std::int32_t f, ObjectWorkCopy* copy, std::int32_t face,
                              std::int32_t minCorners, std::vector<std::int32_t>* pointMap) {
  // Kept between faces: one face at a time is copied.
  static std::vector<std::int32_t> outlines;
  // The list is static to reuse its memory, so it has to be emptied for each face and the function
  // must not be entered again while it runs.
  outlines.clear();
  const std::int32_t firstOutline = object->faces[f].firstOutline;
  std::int32_t o = firstOutline;
  for (std::int32_t ko = 0; o >= 0 && ko <= object->lastOutline; ++ko) {
    std::int32_t outline = AppendWorkOutline(copy, -1, face);
    if (outline < 0) return 0;
    const std::int32_t firstSeg = object->outlines[o].firstSegment;
    std::int32_t first = -1, previous = -1, count = 0;
    std::int32_t s = firstSeg;
    for (std::int32_t k = 0; s >= 0 && k <= object->lastSegment; ++k) {
      const SegmentRecord& g = object->segments[s];
      std::int32_t before = g.previous >= 0 ? object->segments[g.previous].startPoint : -1;
      // Leaves out a corner that repeats the one before it in the object's ring, by index or
      // within 1e-8. Corners A, B, B, C thus become three segments, and no zero-length edge enters
      // the copy from such a pair.
      bool repeated = before == g.startPoint ||
                      (before >= 0 && WorkPointsEqual(object->points[before], object->points[g.startPoint], 1e-8));
      if (!repeated) {
        std::int32_t p = FindOrAddMappedWorkPoint(copy, object->points[g.startPoint], g.startPoint, pointMap);
        if (p < 0) return 0;
        std::int32_t n = AppendWorkSegment(copy, p, 0, outline);
        if (n < 0) return 0;
        copy->segments[n].previous = previous;
        if (previous >= 0) copy->segments[previous].next = n;
        if (first < 0) first = n;
        previous = n;
        ++count;
      }
      s = g.next;
      if (s == firstSeg) break;
    }
    // Too few corners: the outline and its segments are the last ones appended, so lowering the
    // two counters takes them back. Points added on the way stay in the copy.
    if (count < minCorners) {
      copy->lastSegment -= count;
      --copy->lastOutline;
    } else {
      CloseWorkOutline(copy, outline, first, previous, &outlines);
    }
    o = object->outlines[o].next;
    if (o == firstOutline) break;
  }
  FinishWorkFace(copy, face, outlines);
  return 1;
}

// Mixes the four cell numbers into one hash. Different cells can share a key, so whatever Near
// finds is a candidate that the caller must still compare.
std::uint64_t PlaneOrder::key(const std::int64_t c[4]) const {
  std::uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < 4; ++i) h = (h ^ static_cast<std::uint64_t>(c[i])) * 0x100000001B3ull + (h >> 29);
  return h;
}

// A plane is entered under one cell only; the tolerance is dealt with on the asking side, in Near.
void PlaneOrder::Add(const Plane& plane, std::int32_t index) {
  const double v[4] = {plane.a, plane.b, plane.c, plane.d};
  std::int64_t c[4];
  for (int i = 0; i < 4; ++i) c[i] = FloorToCell(v[i] / cell_);
  cells_.Add(key(c), index);
}

// Lists the indexes of planes that may match, rising and without repeats, replacing what out held.
// With opposite set it looks for the same plane facing the other way, so all four coefficients
// change sign.
void PlaneOrder::Near(const Plane& plane, bool opposite, std::vector<std::int32_t>* out) const {
  out->clear();
  const double s = opposite ? -1 : 1;
  const double v[4] = {s * plane.a, s * plane.b, s * plane.c, s * plane.d};
  // Per coefficient the cells a value within the tolerance can fall in: its own, and the
  // neighbour on a side whose border is nearer than the tolerance.
  std::int64_t low[4], high[4];
  for (int i = 0; i < 4; ++i) {
    // The tolerance is a sixteenth of a cell, so a value whose place in its cell
    // lies clearly inside [1/16, 15/16] has both bounds in that cell: one division
    // settles it. The margin covers the rounding of both ways of working it out
    // for values below 1e9 cells; anything else takes the two divisions.
    const double q = v[i] / cell_;
    // A value at 5.5 cells has its remainder at 0.5 and settles on cell 5 at once. One at 5.03 is
    // too near the border: its bounds 4.9675 and 5.0925 fall in cells 4 and 5, and both must be
    // searched.
    if (std::fabs(q) < 1e9) {
      const std::int64_t f = FloorToCell(q);
      const double r = q - static_cast<double>(f);
      if (r > 0.0625 + 1e-6 && r < 0.9375 - 1e-6) {
        low[i] = high[i] = f;
        continue;
      }
    }
    low[i] = FloorToCell((v[i] - tolerance_) / cell_);
    high[i] = FloorToCell((v[i] + tolerance_) / cell_);
  }
  if (low[0] == high[0] && low[1] == high[1] && low[2] == high[2] && low[3] == high[3]) {
    // One cell, as a rule: its chain runs from the last index added back, each once.
    for (std::int32_t i = cells_.First(key(low)); i >= 0; i = cells_.Next(i)) out->push_back(i);
    // Planes added in rising order come off the chain falling, so reversing is enough; another
    // order of adding needs the full sort.
    if (std::is_sorted(out->rbegin(), out->rend()))
      std::reverse(out->begin(), out->end());
    else
      std::sort(out->begin(), out->end());
    out->erase(std::unique(out->begin(), out->end()), out->end());
    return;
  }
  // The tolerance is smaller than a cell, so a coefficient spans at most two cells and the four
  // loops visit at most 16. Two of these may share a key and list the same planes twice, hence the
  // unique step.
  std::int64_t k[4];
  for (k[0] = low[0]; k[0] <= high[0]; ++k[0])
    for (k[1] = low[1]; k[1] <= high[1]; ++k[1])
      for (k[2] = low[2]; k[2] <= high[2]; ++k[2])
        for (k[3] = low[3]; k[3] <= high[3]; ++k[3]) {
          for (std::int32_t i = cells_.First(key(k)); i >= 0; i = cells_.Next(i)) out->push_back(i);
        }
  std::sort(out->begin(), out->end());
  out->erase(std::unique(out->begin(), out->end()), out->end());
}

std::int16_t WorkFaceAxis(const ObjectWorkCopy* copy, std::int32_t face) {
  const Plane& p = copy->faces[face].plane;
  const double n[3] = {p.a, p.b, p.c};
  return DominantAxis(n);
}

// Segments store no end of their own: it is the start of the next one, and -1 where the chain is
// open.
std::int32_t WorkSegmentEnd(const ObjectWorkCopy* copy, std::int32_t s) {
  std::int32_t n = copy->segments[s].next;
  return n < 0 ? -1 : copy->segments[n].startPoint;
}

namespace {

// Looks through the cells that the tolerance box around the point touches, since a match may lie
// just across a cell border. The cells merely narrow the search; WorkPointsEqual decides. Taking
// the lowest index makes the answer independent of the order of cells and chains.
template <typename Accept>
std::int32_t lowestPointNear(ObjectWorkCopy* copy, const ModelPoint* point, Accept accept) {
  if (copy->lastPoint < 0) return -1;
  PointLookup& l = lookupFor(copy);
  std::int32_t best = -1;
  const std::int64_t x0 = cellOf(point->x - kPointTolerance), x1 = cellOf(point->x + kPointTolerance);
  const std::int64_t y0 = cellOf(point->y - kPointTolerance), y1 = cellOf(point->y + kPointTolerance);
  const std::int64_t z0 = cellOf(point->z - kPointTolerance), z1 = cellOf(point->z + kPointTolerance);
  for (std::int64_t i = x0; i <= x1; ++i)
    for (std::int64_t j = y0; j <= y1; ++j)
      for (std::int64_t k = z0; k <= z1; ++k) {
        for (std::int32_t p = l.cells.First(CellKey(i, j, k)); p >= 0; p = l.cells.Next(p))
          if ((best < 0 || p < best) && WorkPointsEqual(copy->points[p], *point) && accept(p)) best = p;
      }
  return best;
}

}  // namespace

// On failure the index is left as it was, so the caller must test the result before using it.
std::int16_t FindWorkPoint(ObjectWorkCopy* copy, const ModelPoint* point, std::int32_t* index) {
  std::int32_t p = lowestPointNear(copy, point, [](std::int32_t) { return true; });
  if (p < 0) return 0;
  *index = p;
  return 1;
}

// The state is read at the time of asking and is not part of the index, so a point may change
// state without the index being told.
std::int32_t FindFreeWorkPoint(ObjectWorkCopy* copy, const ModelPoint* point) {
  return lowestPointNear(copy, point, [&](std::int32_t p) { return copy->pointStates[p] == kPointFree; });
}

// Makes no search for an equal point and does not touch the cell index; lookupFor picks the new
// point up at the next search.
std::int32_t AppendWorkPoint(ObjectWorkCopy* copy, const ModelPoint& point) {
  if (!GrowWorkPoints(copy)) return -1;
  std::int32_t p = ++copy->lastPoint;
  copy->points[p] = point;
  copy->pointStates[p] = kPointFree;
  copy->pointPartners[p] = -1;
  return p;
}

// Reuses the lowest point within tolerance, so corners that nearly meet share one index. Later
// steps compare indexes instead of coordinates and depend on this.
std::int32_t FindOrAddWorkPoint(ObjectWorkCopy* copy, const ModelPoint& point) {
  std::int32_t p;
  if (FindWorkPoint(copy, &point, &p)) return p;
  return AppendWorkPoint(copy, point);
}

void ForgetWorkPointIndex(const ObjectWorkCopy* copy) {
  lookups().erase(copy);
  // Erasing destroys what lastLookup points to. Clearing the pointer is enough, as lookupFor also
  // tests it, even for the same copy.
  if (copy == lastCopy) lastLookup = nullptr;
}

std::int32_t AppendWorkFace(ObjectWorkCopy* copy, std::int32_t group, std::int32_t source, std::int32_t faceClass,
                            const Plane& plane) {
  if (!GrowWorkFaces(copy)) return -1;
  std::int32_t f = ++copy->lastFace;
  // The face starts without an outline (-1); FinishWorkFace or regroupFace sets the first one
  // later.
  copy->faces[f] = {-1, group, source, faceClass, 0, plane};
  return f;
}

// A new outline is a ring of one, its own previous and next, until it is linked with others.
std::int32_t AppendWorkOutline(ObjectWorkCopy* copy, std::int32_t firstSegment, std::int32_t face) {
  if (!GrowWorkOutlines(copy)) return -1;
  std::int32_t o = ++copy->lastOutline;
  copy->outlines[o] = {firstSegment, 0, o, o, face};
  return o;
}

std::int32_t AppendWorkSegment(ObjectWorkCopy* copy, std::int32_t point, std::int32_t mark, std::int32_t outline) {
  if (!GrowWorkSegments(copy)) return -1;
  std::int32_t s = ++copy->lastSegment;
  // Neighbours are set as if the segments were appended in a row, s - 1 and s + 1. That is
  // provisional: at the ends of a chain these name segments of another outline, or none, until
  // CloseWorkOutline joins them.
  copy->segments[s] = {point, mark, -1, s - 1, s + 1, outline};
  return s;
}

// The face's own ring wins if it is positive, otherwise the object's ring is taken. The sign is
// multiplied in: ring 7 with sign -1 gives -7.
std::int32_t OperandFaceSource(const ObjectRecord* object, std::int32_t face, std::int16_t sign) {
  AttributeRing ring = object->faces[face].ring;
  return sign * (ring > 0 ? ring : object->ring);
}

// ---- Operand copies ----

namespace {

// A record is the edge from its own point to the point of its next record, so changing next alone
// changes where the edge ends.
struct EdgeRecord {
  std::int32_t objectPoint;  // the first collected object point at these coordinates
  std::int32_t copyPoint;
  std::int32_t next;
  std::int32_t state;  // 0 live, -1 cancelled, 1 emitted
};

// Filled by UniteCoplanarFaceGroup and read by addUnitedFace, which emits whatever live records it
// finds.
std::vector<EdgeRecord> gEdgeRecords;

// Turns the live edge records into one new face. Each record not yet emitted starts an outline,
// and following next until it returns to the start makes the ring; several rings become outlines
// of the same face, which RegroupFaceOutlines may split later.
std::int16_t addUnitedFace(const ObjectRecord* object, ObjectWorkCopy* copy, const Plane& plane,
                           std::int32_t source) {
  (void)object;
  std::int32_t face = AppendWorkFace(copy, -1, source, 0, plane);
  if (face < 0) return 0;
  std::vector<std::int32_t> outlines;
  // Remembers the copy point of each object point already emitted, so rings that touch at a corner
  // share it without another search.
  std::unordered_map<std::int32_t, std::int32_t> emittedPoints;  // object point -> copy point
  const auto count = static_cast<std::int32_t>(gEdgeRecords.size());
  for (std::int32_t start = 0; start < count; ++start) {
    if (gEdgeRecords[static_cast<std::size_t>(start)].state != 0) continue;
    std::int32_t outline = AppendWorkOutline(copy, -1, face);
    if (outline < 0) return 0;
    std::int32_t first = -1, previous = -1;
    std::int32_t r = start;
    for (std::int32_t k = 0; k < count && r >= 0; ++k) {
      EdgeRecord& e = gEdgeRecords[static_cast<std::size_t>(r)];
      if (e.state != 0) break;
      auto found = emittedPoints.find(e.objectPoint);
      if (found != emittedPoints.end()) {
        e.copyPoint = found->second;
      } else {
        e.copyPoint = FindOrAddWorkPoint(copy, object->points[e.objectPoint]);
        if (e.copyPoint < 0) return 0;
        emittedPoints[e.objectPoint] = e.copyPoint;
      }
      std::int32_t s = AppendWorkSegment(copy, e.copyPoint, -1, outline);
      if (s < 0) return 0;
      if (first < 0) first = s;
      copy->segments[s].previous = previous;
      if (previous >= 0) copy->segments[previous].next = s;
      previous = s;
      e.state = 1;
      r = e.next;
      if (r == start) break;
    }
    CloseWorkOutline(copy, outline, first, previous, &outlines);
  }
  // A face whose every edge cancelled is dropped again.
  FinishWorkFace(copy, face, outlines);
  return 1;
}

}  // namespace

// Expects gEdgeRecords to hold the edges to emit; the object only supplies their coordinates.
std::int16_t AddUnitedFace(const ObjectRecord* object, ObjectWorkCopy* copy, const Plane* plane,
                           std::int32_t source) {
  return addUnitedFace(object, copy, *plane, source);
}

std::int16_t UniteCoplanarFaceGroup(const ObjectRecord* object, ObjectWorkCopy* copy, const Plane* planes,
                                    const std::int32_t* marks, std::int32_t lastFace, std::int32_t group,
                                    std::int16_t sign) {
  // Gathers the faces marked with this group in rising order, so the lowest face becomes the
  // group's first member in the overload below.
  std::vector<std::int32_t> members;
  for (std::int32_t f = 0; f <= lastFace; ++f)
    if (marks[f] == group) members.push_back(f);
  return UniteCoplanarFaceGroup(object, copy, planes, members.data(), static_cast<std::int32_t>(members.size()),
                                sign);
}

// Unites the member faces by listing all their edges as records, cancelling those shared in
// opposite directions and emitting the rest as one face. The first member lends the result its
// plane and source. An empty group is a success that adds nothing.
std::int16_t UniteCoplanarFaceGroup(const ObjectRecord* object, ObjectWorkCopy* copy, const Plane* planes,
                                    const std::int32_t* members, std::int32_t count, std::int16_t sign) {
  if (count <= 0) return 1;
  const std::int32_t group = members[0];
  std::int32_t source = OperandFaceSource(object, group, sign);
  gEdgeRecords.clear();
  std::vector<std::int32_t> distinct;  // object points collected, by first occurrence
  // Gives all points at one place the index of the first one met. Edges can then be matched by
  // index even where neighbouring faces use separate points with equal coordinates.
  auto pointIndex = [&](std::int32_t p) {
    for (std::int32_t q : distinct)
      if (q == p || WorkPointsEqual(object->points[q], object->points[p])) return q;
    distinct.push_back(p);
    return p;
  };
  for (std::int32_t member = 0; member < count; ++member) {
    const std::int32_t f = members[member];
    std::int32_t firstOutline = object->faces[f].firstOutline;
    std::int32_t o = firstOutline;
    for (std::int32_t ko = 0; o >= 0 && ko <= object->lastOutline; ++ko) {
      std::int32_t first = object->outlines[o].firstSegment;
      auto ringStart = static_cast<std::int32_t>(gEdgeRecords.size());
      std::int32_t s = first;
      for (std::int32_t k = 0; s >= 0 && k <= object->lastSegment; ++k) {
        auto r = static_cast<std::int32_t>(gEdgeRecords.size());
        gEdgeRecords.push_back({pointIndex(object->segments[s].startPoint), -1, r + 1, 0});
        s = object->segments[s].next;
        if (s == first) break;
      }
      // The last record was made to point one past itself; this turns it back to the start of its
      // ring. An outline without segments adds no records and is skipped.
      if (static_cast<std::int32_t>(gEdgeRecords.size()) > ringStart) gEdgeRecords.back().next = ringStart;
      o = object->outlines[o].next;
      if (o == firstOutline) break;
    }
  }
  // Cancel edges that two faces of the group share, running opposite ways.
  const auto edges = static_cast<std::int32_t>(gEdgeRecords.size());
  // Splices out a shared edge. With rings P, Q, R and Q, P, S, the edge P to Q meets Q to P: P now
  // leads to S and the second ring's Q leads to R, giving the single ring P, S, Q, R. The two
  // spare corner records are cancelled. Passes repeat until one changes nothing, because a splice
  // can bring new opposite edges about.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::int32_t k = 0; k < edges; ++k) {
      for (std::int32_t m = k + 1; m < edges; ++m) {
        EdgeRecord& a = gEdgeRecords[static_cast<std::size_t>(k)];
        EdgeRecord& b = gEdgeRecords[static_cast<std::size_t>(m)];
        if (a.state != 0 || b.state != 0) continue;
        EdgeRecord& an = gEdgeRecords[static_cast<std::size_t>(a.next)];
        EdgeRecord& bn = gEdgeRecords[static_cast<std::size_t>(b.next)];
        if (a.objectPoint != bn.objectPoint || b.objectPoint != an.objectPoint) continue;
        if (a.next == m || b.next == k) continue;  // a two-edge ring folded on itself
        std::int32_t afterB = bn.next, afterA = an.next;
        an.state = -1;
        bn.state = -1;
        a.next = afterB;
        b.next = afterA;
        changed = true;
      }
    }
  }
  // Rings that folded onto themselves (P -> Q -> P) leave no area.
  for (std::int32_t k = 0; k < edges; ++k) {
    // Also drops a ring that has shrunk to a single record, which has no length at all.
    EdgeRecord& a = gEdgeRecords[static_cast<std::size_t>(k)];
    if (a.state != 0) continue;
    EdgeRecord& an = gEdgeRecords[static_cast<std::size_t>(a.next)];
    if (a.next == k) a.state = -1;
    else if (an.next == k && an.state == 0) a.state = an.state = -1;
  }
  return addUnitedFace(object, copy, planes[group], source);
}

// Faces whose mark is not -1 on entry are left out of both uniting and copying. On return a united
// face carries the lowest face number of its group as its mark. planes and marks need room for
// every face of the object.
std::int16_t BuildOperandWorkCopy(const ObjectRecord* object, Plane* planes, ObjectWorkCopy* copy,
                                  std::int32_t* marks, std::int16_t check, std::int16_t sign) {
  copy->lastFace = copy->lastOutline = copy->lastSegment = copy->lastPoint = -1;
  ForgetWorkPointIndex(copy);
  const std::int32_t lastFace = object->lastFace;
  for (std::int32_t f = 0; f <= lastFace; ++f) {
    planes[f] = {0, 0, 0, 0};
    // A face without an outline keeps the all-zero plane set above.
    if (object->faces[f].firstOutline >= 0) OutlinePlaneChecked(object, object->faces[f].firstOutline, &planes[f]);
  }
  if (check && lastFace > 0) {
    PlaneOrder order(1e-6);
    order.Reserve(lastFace + 1);
    for (std::int32_t f = 0; f <= lastFace; ++f)
      if (marks[f] == -1 && !PlaneDegenerate(planes[f])) order.Add(planes[f], f);
    bool united = false;
    std::vector<std::int32_t> same, members;
    for (std::int32_t i = 0; i <= lastFace; ++i) {
      if (marks[i] != -1 || PlaneDegenerate(planes[i])) continue;
      // Near offers candidates and ComparePlanes has the last word. Every candidate is measured
      // against face i itself, so a group cannot creep from plane to plane through a series of
      // small differences.
      order.Near(planes[i], false, &same);
      members.assign(1, i);
      for (std::int32_t j : same) {
        if (j <= i || marks[j] != -1 || ComparePlanes(&planes[i], &planes[j]) != 1) continue;
        marks[j] = i;
        members.push_back(j);
      }
      // A face with no partner keeps its mark of -1 and is copied unchanged further down.
      if (members.size() < 2) continue;
      marks[i] = i;
      if (!UniteCoplanarFaceGroup(object, copy, planes, members.data(), static_cast<std::int32_t>(members.size()),
                                  sign)) {
        ShowError(kBooleanErrorList, 28);
        return 0;
      }
      united = true;
      SpinBusyCursor(1);
    }
    // A united face may hold separate outer rings as well as holes in one list; this sorts them
    // into proper faces before the remaining faces are appended.
    if (united && !RegroupFaceOutlines(copy)) {
      ShowError(kBooleanErrorList, 28);
      return 0;
    }
  }
  if (UserAborted()) return 0;
  // One map serves the whole object, starting at -1 for points without a copy, so faces that share
  // an object point can share its copy point.
  std::vector<std::int32_t> pointMap(static_cast<std::size_t>(std::max(object->lastPoint + 1, 0)), -1);
  for (std::int32_t f = 0; f <= lastFace; ++f) {
    if (marks[f] != -1 || PlaneDegenerate(planes[f])) continue;
    std::int32_t face = AppendWorkFace(copy, -1, OperandFaceSource(object, f, sign), 0, planes[f]);
    if (face < 0) return 0;
    if (!CopyFaceOutlines(object, f, copy, face, 1, &pointMap)) return 0;
    // Asking for a key every face cost more than the copying; a key waits 64 faces at most.
    if ((f & 63) == 63 && UserAborted()) return 0;
  }
  // Faces back to back on one plane make a surface solid, not a solid.
  {
    // This runs after all faces are in the copy, so united faces are examined too. The planes (0,
    // 0, 1, 5) and (0, 0, -1, -5) add up to zero and are compared further. A sum below 0.0001
    // means each coefficient is within 0.0001 as well, so the search tolerance misses no pair.
    PlaneOrder order(1e-4);
    order.Reserve(copy->lastFace + 1);
    for (std::int32_t f = 0; f <= copy->lastFace; ++f) order.Add(copy->faces[f].plane, f);
    std::vector<std::int32_t> opposite;
    for (std::int32_t i = 0; i <= copy->lastFace; ++i) {
      const Plane& a = copy->faces[i].plane;
      order.Near(a, true, &opposite);
      for (std::int32_t j : opposite) {
        if (j <= i) continue;
        const Plane& b = copy->faces[j].plane;
        if (std::fabs(a.a + b.a) + std::fabs(a.b + b.b) + std::fabs(a.c + b.c) + std::fabs(a.d + b.d) >= 0.0001)
          continue;
        if (FacesCoincideReversed(copy, i, copy, j)) {
          ShowError(kBooleanErrorList, 9);
          return 0;
        }
      }
    }
  }
  // Pairing comes first because it also folds zero-length segments away; the turning and the
  // planarity test below then see the final rings.
  PairWorkMates(copy);
  for (std::int32_t f = 0; f <= copy->lastFace; ++f) {
    WorkFace& face = copy->faces[f];
    double sum;
    face.turning = WorkOutlineTurning(copy, face.firstOutline, WorkFaceAxis(copy, f), &sum);
    if (check && !WorkFaceIsPlanar(copy, f)) {
      ShowError(kBooleanErrorList, 8);
      return 0;
    }
  }
  if (UserAborted()) return 0;
  return 1;
}

// ---- Mates ----

std::int16_t PairWorkMates(ObjectWorkCopy* copy, bool* edgesOnce) {
  // Clears the mates, then pairs each segment with one running the opposite way between the same
  // two points. Curve mates are kept and never paired. Returns 1 if every segment that needed a
  // mate got one, so a segment left open gives 0.
  WorkSegment* g = copy->segments;
  const std::int32_t last = copy->lastSegment;
  // Both buffers are kept between calls and ends never shrinks, so entries beyond the copy's last
  // segment may be left from a larger copy.
  thread_local std::vector<std::int32_t> ends;
  thread_local EdgeBuckets edges;
  if (ends.size() < static_cast<std::size_t>(last + 1)) ends.resize(static_cast<std::size_t>(last + 1));
  // One pass clears the mates and reads each segment's end (and the counts the
  // buckets need); a segment of zero length sends the work through the passes below.
  bool zeroLength = false;
  std::int32_t top = -1, listed = 0;
  for (std::int32_t s = 0; s <= last; ++s) {
    WorkSegment& x = g[s];
    if (x.mate != kMateCurve) x.mate = -1;
    std::int32_t e = -1;
    if (x.startPoint >= 0 && x.next >= 0) {
      e = g[x.next].startPoint;
      zeroLength |= e == x.startPoint && x.next != s;
    }
    // Deleted segments and curve segments get no end, which keeps them out of the buckets and so
    // from being picked as a mate.
    if (x.startPoint < 0 || x.mate != -1) e = -1;
    ends[static_cast<std::size_t>(s)] = e;
    if (e >= 0) top = std::max(top, std::max(x.startPoint, e)), ++listed;
  }
  if (zeroLength) {
    // Zero-length segments: the segment takes over its next one's edge.
    for (std::int32_t s = 0; s <= last; ++s) {
      if (g[s].startPoint < 0) continue;
      // Repeats for the same segment, as a run of several corners on one point is folded step by
      // step: P, P, P, Q becomes P, Q. The guard bounds the work if the links never leave that
      // point.
      for (std::int32_t guard = 0; guard <= last; ++guard) {
        std::int32_t n = g[s].next;
        if (n < 0 || n == s || g[n].startPoint != g[s].startPoint) break;
        std::int32_t after = g[n].next;
        if (after == s) break;  // a two-segment ring of one point: left as it is
        g[s].next = after;
        if (after >= 0) g[after].previous = s;
        // What the removed segment carried moves to the survivor: its curve mark, and its role as
        // the outline's first segment. Otherwise the outline would begin at a deleted record.
        if (g[n].mate == kMateCurve) g[s].mate = kMateCurve;
        std::int32_t outline = g[n].outline;
        if (outline >= 0 && copy->outlines[outline].firstSegment == n) copy->outlines[outline].firstSegment = s;
        g[n] = {-1, 0, -1, -1, -1, -1};
      }
    }
    // Folding changed next links and curve marks, so the ends and counts gathered in the first
    // pass no longer hold and are taken again.
    top = -1, listed = 0;
    for (std::int32_t s = 0; s <= last; ++s) {
      const std::int32_t e = g[s].startPoint >= 0 && g[s].mate == -1 ? WorkSegmentEnd(copy, s) : -1;
      ends[static_cast<std::size_t>(s)] = e;
      if (e >= 0) top = std::max(top, std::max(g[s].startPoint, e)), ++listed;
    }
  }
  // A segment's mate is the lowest unmated segment of its reverse edge. One left
  // unmated at its turn stays so: a later segment of its reverse edge was mated
  // already, or it would have been the one taken.
  edges.Build(last, ends.data(), [g](std::int32_t s) { return g[s].startPoint; }, top, listed);
  bool all = true;
  for (std::int32_t s = 0; s <= last; ++s) {
    if (g[s].mate != -1) continue;
    if (g[s].startPoint < 0) continue;
    const std::int32_t e = ends[static_cast<std::size_t>(s)];
    bool found = false;
    if (e >= 0) {
      const EdgeBuckets::Entry *i, *past;
      // Asks for the segments running from this one's end back to its start, which is the edge in
      // reverse.
      edges.Edge(e, g[s].startPoint, &i, &past);
      for (; i < past; ++i) {
        const std::int32_t m = i->segment;
        if (m == s || g[m].mate != -1) continue;
        g[s].mate = m;
        g[m].mate = s;
        found = true;
        break;
      }
    }
    all &= found;
  }
  // Reports separately whether no directed edge occurred twice; pairing can succeed even where an
  // edge is repeated.
  if (edgesOnce) *edgesOnce = !edges.Repeated();
  return all ? 1 : 0;
}

// ---- Outline rings ----

std::int16_t WorkOutlineTurning(const ObjectWorkCopy* copy, std::int32_t outline, std::int16_t axis, double* sum) {
  // The sum is twice the projected area with a sign. The square (0,0), (1,0), (1,1), (0,1) in u
  // and v gives 0 - 1 - 1 + 0 = -2, so counter-clockwise there returns -1. No outline or no area
  // gives a sum of 0 and the answer 1.
  double s = 0;
  if (outline >= 0)
    ForEachRingSegment(copy, outline, [&](std::int32_t g) {
      std::int32_t n = copy->segments[g].next;
      if (n < 0) return false;
      double u, v, un, vn;
      WorkProject(axis, copy->points[copy->segments[g].startPoint], &u, &v);
      WorkProject(axis, copy->points[copy->segments[n].startPoint], &un, &vn);
      s += un * v - u * vn;
      return true;
    });
  *sum = s;
  return s < 0 ? -1 : 1;
}

// The normal comes from the whole ring, not from three corners, so corners in a straight line do
// no harm. The last coefficient is the normal times the first corner: points on the plane satisfy
// ax + by + cz = d. The outline must have a first segment.
void WorkOutlinePlane(const ObjectWorkCopy* copy, std::int32_t outline, Plane* plane) {
  double n[3] = {0, 0, 0};
  ForEachRingSegment(copy, outline, [&](std::int32_t g) {
    std::int32_t q = copy->segments[g].next;
    if (q < 0) return false;
    const ModelPoint& c = copy->points[copy->segments[g].startPoint];
    const ModelPoint& d = copy->points[copy->segments[q].startPoint];
    // Newell's sum, signed as the object planes are: a ring turning
    // counter-clockwise seen from +z has the normal (0, 0, -1).
    n[0] -= (c.z + d.z) * (c.y - d.y);
    n[1] -= (c.x + d.x) * (c.z - d.z);
    n[2] -= (c.y + d.y) * (c.x - d.x);
    return true;
  });
  NormalizeVector(n);
  const ModelPoint& p = copy->points[copy->segments[copy->outlines[outline].firstSegment].startPoint];
  *plane = {n[0], n[1], n[2], n[0] * p.x + n[1] * p.y + n[2] * p.z};
}

// Finds the first outline's starting point in the second, then walks one forward and the other
// backward in step. Points are compared by index, so both rings must have been built with merged
// points.
std::int16_t WorkOutlinesAreReverse(const ObjectWorkCopy* copy, std::int32_t o1, std::int32_t o2) {
  const WorkSegment* g = copy->segments;
  std::int32_t a = copy->outlines[o1].firstSegment;
  if (a < 0) return 0;
  std::int32_t start = g[a].startPoint;
  std::int32_t b = -1;
  ForEachRingSegment(copy, o2, [&](std::int32_t s) {
    if (g[s].startPoint != start) return true;
    b = s;
    return false;
  });
  if (b < 0) return 0;
  const std::int32_t a0 = a, b0 = b;
  for (std::int32_t k = 0; k <= copy->lastSegment; ++k) {
    if (g[a].startPoint != g[b].startPoint) return 0;
    a = g[a].next;
    b = g[b].previous;
    if (a < 0 || b < 0) return 0;
    if (a == a0 || b == b0) return 1;
  }
  return 0;
}

// Unlike WorkOutlinesAreReverse this compares coordinates within tolerance, so the point need not
// belong to the copy. The first match in ring order is returned, or -1.
std::int32_t FindWorkSegmentAtPoint(const ObjectWorkCopy* copy, std::int32_t outline, const ModelPoint* point) {
  std::int32_t found = -1;
  ForEachRingSegment(copy, outline, [&](std::int32_t s) {
    if (!WorkPointsEqual(copy->points[copy->segments[s].startPoint], *point)) return true;
    found = s;
    return false;
  });
  return found;
}

// Appends the projected ring behind what the buffer already holds, so a caller wanting this
// outline alone sets gPolygonVertexLast to -1 beforehand. An outline that yields no vertices
// counts as success.
std::int16_t LoadWorkOutlineIntoBuffer(const ObjectWorkCopy* copy, std::int32_t outline, std::int16_t axis,
                                       bool skipShort) {
  std::int32_t first = gPolygonVertexLast + 1;
  bool ok = true;
  ForEachRingSegment(copy, outline, [&](std::int32_t s) {
    std::int32_t e = WorkSegmentEnd(copy, s);
    const ModelPoint& p = copy->points[copy->segments[s].startPoint];
    if (skipShort && e >= 0 && WorkPointsEqual(p, copy->points[e])) return true;
    if (!GrowPolygonVertexBuffer(gPolygonVertexLast, 1)) {
      ok = false;
      return false;
    }
    double u, v;
    WorkProject(axis, p, &u, &v);
    gPolygonVertices[++gPolygonVertexLast] = {u, v, 1};
    return true;
  });
  if (!ok) return 0;
  if (gPolygonVertexLast < first) return 1;
  if (!GrowPolygonVertexBuffer(gPolygonVertexLast, 1)) return 0;
  // The first vertex is repeated to close the ring, and only then does the original get edge 0, so
  // the copy keeps 1. A square fills five entries with edges 0, 1, 1, 1, 1: the 0 says that no
  // edge leads to it from a ring loaded before.
  gPolygonVertices[gPolygonVertexLast + 1] = gPolygonVertices[first];
  ++gPolygonVertexLast;
  gPolygonVertices[first].edge = 0;
  return 1;
}

std::int16_t PointInWorkOutline(const ObjectWorkCopy* copy, std::int32_t outline, const ModelPoint* point,
                                std::int16_t axis) {
  // Overwrites the shared polygon buffer, so rings loaded by the caller are lost. A result of -1
  // means the buffer could not grow.
  gPolygonVertexLast = -1;
  if (!LoadWorkOutlineIntoBuffer(copy, outline, axis, true)) return -1;
  double u, v;
  WorkProject(axis, *point, &u, &v);
  return PointInPolygonBuffer(u, v);
}

std::int16_t PointOnWorkOutline(const ObjectWorkCopy* copy, std::int32_t outline, const ModelPoint* point,
                                std::int16_t axis) {
  // Works on the projection along the axis, so the distance of the point from the face's plane is
  // not noticed.
  double u, v;
  WorkProject(axis, *point, &u, &v);
  std::int16_t on = 0;
  ForEachRingSegment(copy, outline, [&](std::int32_t s) {
    std::int32_t e = WorkSegmentEnd(copy, s);
    if (e < 0) return false;
    const ModelPoint& p = copy->points[copy->segments[s].startPoint];
    const ModelPoint& q = copy->points[e];
    if (WorkPointsEqual(p, q)) return true;
    double au, av, bu, bv, fu, fv, d;
    WorkProject(axis, p, &au, &av);
    WorkProject(axis, q, &bu, &bv);
    // A quick test against the edge's box, widened by 1e-6 so that edges parallel to an axis,
    // whose box has no width, are not missed. Only edges that pass go on to the exact projection.
    if (u < std::min(au, bu) - 1e-6 || u > std::max(au, bu) + 1e-6 || v < std::min(av, bv) - 1e-6 ||
        v > std::max(av, bv) + 1e-6)
      return true;
    if (ProjectPointOnSegment2D(u, v, au, av, bu, bv, kPointTolerance, &fu, &fv, &d)) {
      on = 1;
      return false;
    }
    return true;
  });
  return on;
}

// ---- Regrouping outline rings into faces and holes ----

std::int16_t ClassifyOutlineLoops(ObjectWorkCopy* copy, std::int16_t axis) {
  // Decides for each loop whether it is an outer ring (1) or a hole (-1), and lists the loops
  // lying inside it. The loop with the largest projected area cannot lie within another, so it
  // counts as outer and the rest are judged by its turning: sums of -200, 18 and -6 give 1, -1 and
  // 1.
  const std::int32_t last = gLoopRecordLast;
  std::int32_t reference = 0;
  double largest = -1;
  std::vector<std::int16_t> turning(static_cast<std::size_t>(last + 1));
  for (std::int32_t i = 0; i <= last; ++i) {
    double sum;
    turning[static_cast<std::size_t>(i)] = WorkOutlineTurning(copy, gLoopRecords[i].outline, axis, &sum);
    if (std::fabs(sum) > largest) {
      largest = std::fabs(sum);
      reference = i;
    }
  }
  for (std::int32_t i = 0; i <= last; ++i)
    gLoopRecords[i].orientation =
        turning[static_cast<std::size_t>(i)] == turning[static_cast<std::size_t>(reference)] ? 1 : -1;
  for (std::int32_t i = 0; i <= last; ++i) {
    gLoopRecords[i].first = gLoopRecords[i].last = -1;
  }
  for (std::int32_t i = 0; i <= last; ++i) {
    const std::int32_t oi = gLoopRecords[i].outline;
    gPolygonVertexLast = -1;
    // Outline i is loaded once and then serves for testing all the other loops against it.
    if (!LoadWorkOutlineIntoBuffer(copy, oi, axis, false)) return 0;
    for (std::int32_t k = 0; k <= last; ++k) {
      if (k == i) continue;
      const std::int32_t ok = gLoopRecords[k].outline;
      bool inside;
      // Two loops over the same points in opposite directions have no point off each other's
      // border to test. The outer one is taken to lie inside the hole and not the other way round,
      // so they never contain each other.
      if (WorkOutlinesAreReverse(copy, oi, ok)) {
        inside = gLoopRecords[i].orientation == -1;
      } else {
        bool found = false;
        ModelPoint t{};
        std::int32_t firstP = -1, firstQ = -1;
        ForEachRingSegment(copy, ok, [&](std::int32_t s) {
          std::int32_t e = WorkSegmentEnd(copy, s);
          if (e < 0) return false;
          const ModelPoint& p = copy->points[copy->segments[s].startPoint];
          const ModelPoint& q = copy->points[e];
          if (firstP < 0) firstP = copy->segments[s].startPoint, firstQ = e;
          // Tries a point on each edge of loop k until one is off the border of loop i, where
          // inside or outside is clear. On an edge from x = 0 to x = 1 the point is at 0.65433.
          t = {q.x + (p.x - q.x) * 0.34567, q.y + (p.y - q.y) * 0.34567, q.z + (p.z - q.z) * 0.34567};
          if (PointOnWorkOutline(copy, oi, &t, axis)) return true;
          found = true;
          return false;
        });
        if (!found) {
          // No edge point was clear of the border, so a point within loop k near its first edge is
          // tested instead. A loop without a single edge is passed over as not inside.
          if (firstP < 0) continue;
          ModelPoint p = copy->points[firstP], q = copy->points[firstQ];
          std::int16_t got = InteriorPointNearEdge(copy, ok, &p, &q, &t, 0);
          FreeEnginePairTable();
          if (got <= 0) return 0;
        }
        double u, v;
        WorkProject(axis, t, &u, &v);
        std::int16_t in = PointInPolygonBuffer(u, v);
        if (in < 0) return 0;
        inside = in == 1;
      }
      if (!inside) continue;
      if (!GrowLoopIndexList(gLoopIndexLast, 1)) return 0;
      // The lists are built record by record, so each stays one run.
      gLoopIndexList[++gLoopIndexLast] = k;
      // A first of -1 stands for an empty list; otherwise first to last is the record's run in
      // gLoopIndexList.
      if (gLoopRecords[i].first < 0) gLoopRecords[i].first = gLoopIndexLast;
      gLoopRecords[i].last = gLoopIndexLast;
    }
  }
  return 1;
}

namespace {

// Regroups the outlines given (those whose face is this face) into the face and new faces.
std::int16_t regroupFace(ObjectWorkCopy* copy, std::int32_t face, const std::int32_t* outlines,
                         std::int32_t count) {
  // With a single outline there is nothing to sort out, and the face keeps it as it is.
  if (count <= 1) return 1;
  gLoopRecordLast = -1;
  gLoopIndexLast = -1;
  for (std::int32_t i = 0; i < count; ++i) {
    if (!GrowLoopRecords(gLoopRecordLast, 1)) return 0;
    // Records are filled in the order of outlines from position 0, so the numbers in
    // gLoopIndexList also serve as indexes into placed.
    gLoopRecords[++gLoopRecordLast] = {outlines[i], 0, -1, -1};
  }
  if (!ClassifyOutlineLoops(copy, WorkFaceAxis(copy, face))) return 0;
  KeepDirectContainment();
  // Taken by value, because the loop changes this face and appends further ones to the same array.
  const WorkFace model = copy->faces[face];
  bool firstDone = false;
  std::vector<bool> placed(static_cast<std::size_t>(count), false);
  for (std::int32_t r = 0; r <= gLoopRecordLast; ++r) {
    const LoopRecord rec = gLoopRecords[r];
    if (rec.orientation != 1) continue;
    std::int32_t target = face;
    // The first outer ring keeps the existing face number and each further one gets a new face
    // with the same group, source and plane.
    if (firstDone) {
      target = AppendWorkFace(copy, model.group, model.source, 0, model.plane);
      if (target < 0) return 0;
    }
    firstDone = true;
    std::vector<std::int32_t> ring = {rec.outline};
    placed[static_cast<std::size_t>(r)] = true;
    for (std::int32_t x = rec.first; rec.first >= 0 && x <= rec.last; ++x) {
      std::int32_t k = gLoopIndexList[x];
      // Only holes join the ring. An outer loop found inside, such as an island within a hole,
      // starts a face of its own on its turn.
      if (gLoopRecords[k].orientation != -1) continue;
      ring.push_back(gLoopRecords[k].outline);
      placed[static_cast<std::size_t>(k)] = true;
    }
    for (std::int32_t o : ring) copy->outlines[o].face = target;
    copy->faces[target].firstOutline = rec.outline;
    linkOutlineRing(copy, ring);
  }
  // A hole that lies in no outer ring bounds nothing: its segments go with it.
  for (std::int32_t r = 0; r <= gLoopRecordLast; ++r) {
    if (placed[static_cast<std::size_t>(r)]) continue;
    std::int32_t o = gLoopRecords[r].outline;
    std::vector<std::int32_t> segments;
    // The segments are listed before they are blanked, since blanking one removes the next link
    // that the walk depends on.
    ForEachRingSegment(copy, o, [&](std::int32_t s) {
      segments.push_back(s);
      return true;
    });
    for (std::int32_t s : segments) copy->segments[s] = {-1, 0, -1, -1, -1, -1};
    copy->outlines[o] = {-1, 0, -1, -1, -1};
  }
  return 1;
}

}  // namespace

// Handles one face by scanning the whole outline array, which is dear if done for many faces. It
// neither allocates nor frees the loop tables, whereas RegroupFaceOutlines does both.
std::int16_t RegroupOutlinesOfFace(ObjectWorkCopy* copy, std::int32_t face) {
  std::vector<std::int32_t> outlines;
  for (std::int32_t o = 0; o <= copy->lastOutline; ++o)
    if (copy->outlines[o].face == face && copy->outlines[o].firstSegment >= 0) outlines.push_back(o);
  return regroupFace(copy, face, outlines.data(), static_cast<std::int32_t>(outlines.size()));
}

std::int16_t RegroupFaceOutlines(ObjectWorkCopy* copy) {
  if (!AllocLoopTables()) return 0;
  // Fixed before the loop: faces appended by regroupFace get numbers above this one and are
  // already sorted, so they are not visited again.
  const std::int32_t lastFace = copy->lastFace;
  // The outlines of each face, found once by scanning the outline array.
  std::vector<std::int32_t> start(static_cast<std::size_t>(lastFace + 2), 0);
  // Counts go one place up, so that the running sum turns them into starting positions. Faces with
  // 2, 0 and 3 outlines give 0, 2, 2, 5: the third face owns places 2 to 4 of the list.
  for (std::int32_t o = 0; o <= copy->lastOutline; ++o) {
    const WorkOutline& r = copy->outlines[o];
    if (r.firstSegment >= 0 && r.face >= 0 && r.face <= lastFace) ++start[static_cast<std::size_t>(r.face) + 1];
  }
  for (std::size_t f = 1; f < start.size(); ++f) start[f] += start[f - 1];
  std::vector<std::int32_t> list(static_cast<std::size_t>(start.back()));
  // A second set of positions advances while the list is filled; start itself must stay unchanged
  // for the loop below.
  std::vector<std::int32_t> fill(start.begin(), start.end() - 1);
  for (std::int32_t o = 0; o <= copy->lastOutline; ++o) {
    const WorkOutline& r = copy->outlines[o];
    if (r.firstSegment >= 0 && r.face >= 0 && r.face <= lastFace)
      list[static_cast<std::size_t>(fill[static_cast<std::size_t>(r.face)]++)] = o;
  }
  for (std::int32_t f = 0; f <= lastFace; ++f) {
    if (copy->faces[f].firstOutline < 0) continue;
    std::int32_t count = start[static_cast<std::size_t>(f) + 1] - start[static_cast<std::size_t>(f)];
    if (!regroupFace(copy, f, list.data() + start[static_cast<std::size_t>(f)], count)) {
      FreeLoopTables();
      return 0;
    }
  }
  FreeLoopTables();
  return 1;
}
