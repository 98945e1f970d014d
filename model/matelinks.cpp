/*
 * Pairs, reverses and builds the segment links that tie an object's faces together.
 * LinkMateSegments collects the free segments by directed edge, pairs opposite ones and then hands
 * over to ResolveFoldedMates, which swaps partners where two faces lie folded on each other. Links
 * are segment indices, and ValidSegment guards them before they index the segment array.
 */
#include "model/matelinks.h"

#include <algorithm>
#include <vector>

#include "base/busy.h"
#include "model/edgebuckets.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/topology.h"

namespace {

bool ValidSegment(const ObjectRecord& o, std::int32_t s) { return s >= 0 && s <= o.lastSegment; }

// The start point of the segment's next, -1 without one.
std::int32_t EndPoint(const ObjectRecord& o, std::int32_t s) {
  const std::int32_t next = o.segments[s].next;
  return ValidSegment(o, next) ? o.segments[next].startPoint : -1;
}

}  // namespace

std::int16_t LinkMateSegments(ObjectRecord* object) {
  SegmentRecord* s = object->segments;
  const std::int32_t last = object->lastSegment;
  // The free segments of each directed edge in index order: the first later free
  // segment running the other way is found without a scan of every later segment.
  // Kept between calls: fresh blocks this large come from the system page by page.
  thread_local std::vector<std::int32_t> ends;
  thread_local EdgeBuckets edges;
  if (ends.size() < static_cast<std::size_t>(last + 1)) ends.resize(static_cast<std::size_t>(last + 1));
  // A segment that is already paired, has no start point or has no valid next gets -1, which the
  // pairing loop below passes over.
  for (std::int32_t i = 0; i <= last; ++i)
    ends[static_cast<std::size_t>(i)] = s[i].mate == -1 && s[i].startPoint >= 0 ? EndPoint(*object, i) : -1;
  edges.Build(last, ends.data(), [s](std::int32_t i) { return s[i].startPoint; });
  for (std::int32_t p = 0; p < last; ++p) {
    const std::int32_t b = ends[static_cast<std::size_t>(p)];
    if (s[p].mate == -1 && b >= 0) {
      const EdgeBuckets::Entry *i, *past;
      // A mate runs the other way, so the lookup is by end, then start: for p from point 4 to
      // point 7 it asks for edge 7 to 4. Entries at or below p had their own turn earlier, and
      // segments paired during this pass are still listed, so both are skipped.
      edges.Edge(b, s[p].startPoint, &i, &past);
      for (; i < past; ++i) {
        const std::int32_t q = i->segment;
        if (q <= p || s[q].mate != -1) continue;
        s[p].mate = q;
        s[q].mate = p;
        break;
      }
    }
    // The cursor's frames follow the clock; asking it every segment only costs time.
    if ((p & 255) == 0) SpinBusyCursor(1);
  }
  ResolveFoldedMates(object);
  for (std::int32_t i = 0; i <= last; ++i)
    if (s[i].mate < 0) return 0;
  return 1;
}

void ResolveFoldedMates(ObjectRecord* object) {
  const ObjectRecord& o = *object;
  if (o.lastSegment < 1) return;
  SegmentRecord* seg = object->segments;
  auto start = [&](std::int32_t i) { return seg[i].startPoint; };
  for (std::int32_t p = 0; p <= o.lastSegment; ++p) {
    const std::int32_t s = seg[p].mate;
    if (!ValidSegment(o, s)) continue;
    const std::int32_t pPrev = seg[p].previous, pNext = seg[p].next;
    const std::int32_t sPrev = seg[s].previous, sNext = seg[s].next;
    if (!ValidSegment(o, pPrev) || !ValidSegment(o, pNext) || !ValidSegment(o, sPrev) || !ValidSegment(o, sNext))
      continue;
    const std::int32_t pNextNext = seg[pNext].next, sNextNext = seg[sNext].next;
    if (!ValidSegment(o, pNextNext) || !ValidSegment(o, sNextNext)) continue;
    const std::int32_t a = start(p), b = start(pNext);
    const std::int32_t p0 = start(pPrev), p3 = start(pNextNext);
    const std::int32_t q0 = start(sPrev), q3 = start(sNextNext);
    // One side runs p0, a, b, p3 and the mate's side q0, b, a, q3. Only when the outer points
    // agree at both ends do the two outlines double back on each other here; any other edge keeps
    // its mates.
    if (p0 != q3 || q0 != p3) continue;
    // The two outlines fold back onto each other along a-b: p takes the
    // highest-numbered segment running b to a.
    for (std::int32_t q = o.lastSegment; q >= 0; --q) {
      const std::int32_t d = seg[q].mate;
      if (!ValidSegment(o, d) || start(q) != b || EndPoint(o, q) != a) continue;
      // Two pairs exchange partners, so the links stay mutual: p = 2 with s = 5 and q = 9 with d =
      // 7 become 2-9 and 5-7. When q is already s, nothing changes.
      if (q != s) {
        seg[p].mate = q;
        seg[q].mate = p;
        seg[s].mate = d;
        seg[d].mate = s;
      }
      break;
    }
  }
}

void ReverseOutlineLinks(ObjectRecord* object, std::int32_t outline) {
  if (outline < 0 || outline > object->lastOutline) return;
  SegmentRecord* s = object->segments;
  const std::int32_t first = object->outlines[outline].firstSegment;
  std::int32_t current = first;
  // The step count ends the walk when the links form a ring that never comes back to the first
  // segment.
  for (std::int32_t steps = 0; ValidSegment(*object, current) && steps <= object->lastSegment; ++steps) {
    // Saved before the swap, because it is both the new previous link and the way onward.
    const std::int32_t oldNext = s[current].next;
    s[current].next = s[current].previous;
    s[current].previous = oldNext;
    if (oldNext == first) return;
    if (oldNext < 0) {
      object->outlines[outline].firstSegment = current;
      return;
    }
    current = oldNext;
  }
}

std::int16_t AddSweepFaces(const ObjectRecord* source, ObjectRecord* destination, std::int16_t closed,
                           std::int32_t sectionCount, std::int32_t firstOutline, std::int32_t outlineCount,
                           std::int32_t pointsPerSection) {
  const std::int32_t g = pointsPerSection;
  const std::int32_t lastSection = closed ? sectionCount - 1 : sectionCount - 2;
  // s moves through the grid by adding up segment counts, so the counts of the outlines visited in
  // one section must total pointsPerSection. An outline of n points gives n - 1 quadrilaterals per
  // section step.
  std::int32_t s = 0, n = 0;
  for (std::int32_t i = 0; i <= lastSection; ++i) {
    SpinBusyCursor(1);
    std::int32_t outline = firstOutline;
    for (std::int32_t k = 0; k < outlineCount && outline >= 0 && outline <= source->lastOutline; ++k) {
      n = CountOutlineSegments(source, outline, nullptr);
      // The last section of a closed sweep joins back to the first: with 6 sections of 4 points, d
      // is -20 and points 20 to 23 meet 0 to 3.
      const std::int32_t d = closed && i == sectionCount - 1 ? (1 - sectionCount) * g : g;
      for (std::int32_t q = s + 1; q <= s + n - 1; ++q) {
        const std::int32_t face[4] = {q, q - 1, q - 1 + d, q + d};
        if (AddFace(destination, 4, face) != 1) return 0;
      }
      s += n;
      SpinBusyCursor(1);
      outline = source->outlines[outline].next;
    }
  }
  const std::int32_t a = sectionCount;
  std::vector<std::int32_t> indices;
  try {
    // Room for the largest face built below, so the later push_back calls need no allocation
    // outside this try.
    indices.reserve(static_cast<std::size_t>(std::max(a, 2 * n)));
  } catch (...) {
    return 0;
  }
  if (!closed) {
    // One face runs through the first section forwards and the last one backwards, which needs the
    // last section to end at lastPoint. With one outline of 4 points and 3 sections it is 0 1 2 3
    // 11 10 9 8.
    const std::int32_t p = destination->lastPoint;
    for (std::int32_t k = 0; k < n; ++k) indices.push_back(k);
    for (std::int32_t k = 0; k < n; ++k) indices.push_back(p - k);
    if (AddFace(destination, static_cast<std::int32_t>(indices.size()), indices.data()) != 1) return 0;
  }
  indices.clear();
  // The quadrilaterals leave the rows of last and first points open. For 3 sections of 4 points
  // these two faces are 3 7 11 and, in opposite order, 8 4 0.
  for (std::int32_t k = 1; k <= a; ++k) indices.push_back(k * n - 1);
  if (AddFace(destination, a, indices.data()) != 1) return 0;
  indices.clear();
  for (std::int32_t k = a - 1; k >= 0; --k) indices.push_back(k * n);
  if (AddFace(destination, a, indices.data()) != 1) return 0;
  return 1;
}

std::int16_t OutlinesShareEdge(const ObjectRecord* object, std::int32_t a, std::int32_t b) {
  const ObjectRecord& o = *object;
  bool shared = false;
  ForEachOutlineSegment(o, a, [&](std::int32_t s) {
    const std::int32_t mate = o.segments[s].mate;
    // Both callbacks answer false once the mate is found, so the inner and the outer walk stop
    // together and shared keeps its value.
    if (ValidSegment(o, mate)) ForEachOutlineSegment(o, b, [&](std::int32_t t) { return !(shared = t == mate); });
    return !shared;
  });
  return shared ? 1 : 0;
}
