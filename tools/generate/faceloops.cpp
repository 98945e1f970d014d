/*
 * Sorts an object's loops that have no outline yet into holes of a given face and faces of their
 * own. Each such loop gets an outline record, and one of its points, tested against the face's
 * outer ring in the axis plane, decides which it becomes. Outline records tied to the face that no
 * segment used on entry are blanked at the end.
 */
#include "tools/generate/faceloops.h"

#include <vector>

#include "materials/attributes.h"
#include "model/attributes.h"
#include "model/objects.h"
#include "model/windows.h"
#include "tools/generate/topology.h"

namespace {

struct Uv {
  double u, v;
};

Uv Project(const ObjectRecord& o, std::int32_t point, std::int16_t axis) {
  double u = 0, v = 0, w = 0;
  AxisPlaneCoordinates(axis, &u, &v, &w, &o.points[point]);
  return {u, v};
}

// Counts the edges crossed going from p towards larger u; an odd number means inside. In a square
// from 0 to 4, point (1, 2) crosses the edge at u = 4 but not the one at u = 0, so it is inside.
// The height test also rules out a zero divisor.
bool Inside(const std::vector<Uv>& ring, Uv p) {
  bool in = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const Uv& a = ring[i];
    const Uv& b = ring[j];
    if ((a.v > p.v) != (b.v > p.v) && p.u < (b.u - a.u) * (p.v - a.v) / (b.v - a.v) + a.u) in = !in;
  }
  return in;
}

}  // namespace

std::int16_t SplitFaceByLoops(std::int16_t window, std::int32_t index, std::int32_t face, std::int16_t axis,
                              std::int16_t) {
  ObjectRecord& o = gWindowRecords[window].project.objects[index];
  const std::int32_t outer = o.faces[face].firstOutline;
  if (outer < 0) return 0;
  std::vector<Uv> outerRing;
  {
    const std::int32_t first = o.outlines[outer].firstSegment;
    for (std::int32_t s = first; s >= 0 && outerRing.size() <= static_cast<std::size_t>(o.lastSegment);) {
      outerRing.push_back(Project(o, o.segments[s].startPoint, axis));
      s = o.segments[s].next;
      if (s == first) break;
    }
  }
  if (outerRing.size() < 3) return 0;
  // Outline records the loops no longer use are marked, so that compaction leaves the rings alone.
  const std::int32_t lastOld = o.lastOutline;
  std::vector<std::uint8_t> used(static_cast<std::size_t>(lastOld + 1), 0);
  for (std::int32_t s = 0; s <= o.lastSegment; ++s)
    if (o.segments[s].startPoint >= 0 && o.segments[s].outline >= 0 && o.segments[s].outline <= lastOld)
      used[o.segments[s].outline] = 1;
  // The ring is cut back to the outer outline alone; holes found below are hooked in one after
  // another behind lastHole.
  o.outlines[outer].previous = o.outlines[outer].next = outer;
  std::int32_t lastHole = outer;
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    if (o.segments[s].startPoint < 0 || o.segments[s].outline != -1) continue;
    std::vector<std::int32_t> loop;
    for (std::int32_t t = s; t >= 0 && loop.size() <= static_cast<std::size_t>(o.lastSegment);) {
      loop.push_back(t);
      t = o.segments[t].next;
      if (t == s) break;
    }
    if (GrowObjectOutlines(&o, 1)) return 0;
    const std::int32_t k = ++o.lastOutline;
    for (std::int32_t t : loop) o.segments[t].outline = k;
    // The first point stands for the whole loop, which holds only while loops do not cross the
    // outer ring.
    if (Inside(outerRing, Project(o, o.segments[s].startPoint, axis))) {
      o.outlines[k] = {s, 0, lastHole, outer, face};
      o.outlines[lastHole].next = k;
      o.outlines[outer].previous = k;
      lastHole = k;
    } else {
      if (GrowObjectFaces(&o, 1)) return 0;
      const std::int32_t f = ++o.lastFace;
      o.faces[f] = {k, 0, 0};
      o.outlines[k] = {s, 0, k, k, f};
      const std::int16_t colour = GetFaceAttributeShort(&o, face, kTagColor, 0);
      if (colour) SetFaceAttributeShort(&o, f, colour, kTagColor);
    }
  }
  for (std::int32_t k = 0; k <= lastOld; ++k)
    if (k != outer && !used[k] && o.outlines[k].firstSegment >= 0 &&
        (o.outlines[k].face == face || o.outlines[k].next == outer || o.outlines[k].previous == outer))
      o.outlines[k] = {-1, -1, -1, -1, -1};
  return 1;
}
