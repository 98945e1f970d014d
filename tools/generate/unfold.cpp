#include "tools/generate/unfold.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "materials/attributes.h"
#include "model/colors.h"
#include "model/duplicate.h"
#include "model/groups.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/outlinemeasures.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "solids/separate.h"
#include "solids/triangulate.h"
#include "tools/generate/connectors.h"
#include "tools/generate/derivativetool.h"
#include "tools/generate/helices.h"
#include "tools/generate/insertsegment.h"
#include "tools/generate/sourceshapes.h"
#include "tools/options/modelingdialogs.h"
#include "tools/options/viewdialogs.h"
#include "views/objectdraw.h"
#include "views/planes.h"

namespace {

constexpr double kUnfoldCoincide = 0.00001;

using UnfoldPoint2 = NetPoint;

ObjectRecord* unfoldObject(std::int16_t window, std::int32_t index) {
  return &gWindowRecords[window].project.objects[index];
}

// The working state of one unfolding: the source's topology read, the net's
// positions written per segment start.
struct UnfoldWork {
  const ObjectRecord* src;
  std::vector<std::int32_t> state;  // -2 no hinge, -1 open, else the partner segment
  std::vector<std::int32_t> part;   // per face, 0 not laid
  std::vector<UnfoldPoint2> at;     // per segment: its start point in the net
  std::vector<ModelPoint> normal;   // per face
  std::vector<std::int32_t> mark;   // per face: the pass that laid it in the part being built
  std::int16_t code = 0;            // list 133 entry of a failure

  std::int32_t faceOf(std::int32_t s) const { return src->outlines[src->segments[s].outline].face; }
  const ModelPoint& start(std::int32_t s) const { return src->points[src->segments[s].startPoint]; }
  std::int32_t next(std::int32_t s) const { return src->segments[s].next; }

  template <typename F>
  void eachFaceSegment(std::int32_t face, F f) const {
    const std::int32_t firstOutline = src->faces[face].firstOutline;
    for (std::int32_t o = firstOutline, og = 0; o >= 0 && og <= src->lastOutline; ++og) {
      const std::int32_t first = src->outlines[o].firstSegment;
      for (std::int32_t s = first, g = 0; s >= 0 && g <= src->lastSegment; ++g) {
        f(s);
        s = src->segments[s].next;
        if (s == first) break;
      }
      o = src->outlines[o].next;
      if (o == firstOutline) break;
    }
  }

  // Lays the face with the 3D edge from a to b (start points) put on the net points
  // A and B: the face is seen from the side its normal points to.
  void layFace(std::int32_t face, const ModelPoint& a, const ModelPoint& b, UnfoldPoint2 pa, UnfoldPoint2 pb) {
    const ModelPoint& n = normal[static_cast<std::size_t>(face)];
    double e[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const double len = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    for (double& c : e) c /= len;
    const double f[3] = {n.y * e[2] - n.z * e[1], n.z * e[0] - n.x * e[2], n.x * e[1] - n.y * e[0]};
    double ex = pb.x - pa.x, ey = pb.y - pa.y;
    const double l2 = std::sqrt(ex * ex + ey * ey);
    ex /= l2, ey /= l2;
    eachFaceSegment(face, [&](std::int32_t s) {
      const ModelPoint& q = start(s);
      const double d[3] = {q.x - a.x, q.y - a.y, q.z - a.z};
      const double u = d[0] * e[0] + d[1] * e[1] + d[2] * e[2], v = d[0] * f[0] + d[1] * f[1] + d[2] * f[2];
      at[static_cast<std::size_t>(s)] = {pa.x + u * ex - v * ey, pa.y + u * ey + v * ex};
    });
  }

  // The net polygon edges of a face.
  std::vector<std::pair<UnfoldPoint2, UnfoldPoint2>> edges(std::int32_t face) const {
    std::vector<std::pair<UnfoldPoint2, UnfoldPoint2>> out;
    eachFaceSegment(face, [&](std::int32_t s) {
      const std::int32_t n = next(s);
      if (n >= 0) out.push_back({at[static_cast<std::size_t>(s)], at[static_cast<std::size_t>(n)]});
    });
    return out;
  }
};

bool unfoldSame(const UnfoldPoint2& a, const UnfoldPoint2& b) {
  return std::fabs(a.x - b.x) < kUnfoldCoincide && std::fabs(a.y - b.y) < kUnfoldCoincide;
}

bool unfoldSame3(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) < kUnfoldCoincide && std::fabs(a.y - b.y) < kUnfoldCoincide &&
         std::fabs(a.z - b.z) < kUnfoldCoincide;
}

double unfoldCross(const UnfoldPoint2& o, const UnfoldPoint2& a, const UnfoldPoint2& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Whether the newly laid face overlaps another face of its part: an edge crossing one of
// theirs, or a corner of one inside the other.
bool FaceCrossesPart(const UnfoldWork& w, std::int32_t face, std::int32_t partNumber) {
  const auto mine = w.edges(face);
  for (std::int32_t f = 0; f <= w.src->lastFace; ++f) {
    if (f == face || w.part[static_cast<std::size_t>(f)] != partNumber) continue;
    const auto theirs = w.edges(f);
    for (const auto& m : mine)
      for (const auto& t : theirs)
        if (NetEdgesCross(m.first, m.second, t.first, t.second)) return true;
    for (const auto& m : mine)
      if (NetPointInside(m.first, theirs)) return true;
    for (const auto& t : theirs)
      if (NetPointInside(t.first, mine)) return true;
  }
  return false;
}

// The first corner after segment m's edge that does not lie on its line (in at least one
// coordinate plane): its segment, or -1 when the outline has none.
std::int32_t unfoldThirdCorner(const UnfoldWork& w, std::int32_t m) {
  const std::int32_t n = w.next(m);
  if (n < 0) return -1;
  const ModelPoint &p1 = w.start(m), &p2 = w.start(n);
  for (std::int32_t s = w.next(n), g = 0; s >= 0 && s != m && g <= w.src->lastSegment; s = w.next(s), ++g)
    for (std::int16_t code = 1; code <= 3; ++code)
      if (OrientationInCoordinatePlane(code, &p1, &p2, &w.start(s)) != 0) return s;
  return -1;
}

bool unfoldNormalUsable(const UnfoldWork& w, std::int32_t face) {
  const ModelPoint& n = w.normal[static_cast<std::size_t>(face)];
  return n.x * n.x + n.y * n.y + n.z * n.z > 1e-20;
}

std::int32_t unfoldOutlineLength(const UnfoldWork& w, std::int32_t s) {
  std::int32_t n = 0;
  for (std::int32_t k = s, g = 0; k >= 0 && g <= w.src->lastSegment; ++g) {
    ++n;
    k = w.next(k);
    if (k == s) break;
  }
  return n;
}

// Hinges the face across the laid segment a to part c, and on through quadrilaterals
// while the strip runs straight on (across the edge opposite the hinge). A refused hinge
// is a cut; false only for a degenerate hinge or face (O.66).
bool AttachAcrossEdge(UnfoldWork& w, std::int32_t a, std::int32_t pass, std::int32_t c) {
  for (;;) {
    const std::int32_t t = w.src->segments[a].mate;
    if (t < 0 || w.state[static_cast<std::size_t>(a)] != -1) return true;
    const std::int32_t g = w.faceOf(t);
    if (w.part[static_cast<std::size_t>(g)] != 0) {
      // Laid already, in this piece of the net or an earlier one: a cut edge.
      w.state[static_cast<std::size_t>(a)] = w.state[static_cast<std::size_t>(t)] = -2;
      return true;
    }
    const std::int32_t an = w.next(a), u = w.next(t);
    const UnfoldPoint2 pa = w.at[static_cast<std::size_t>(an)], pb = w.at[static_cast<std::size_t>(a)];
    const ModelPoint &q1 = w.start(t), &q2 = w.start(u);
    if (unfoldSame(pa, pb) || unfoldSame3(q1, q2) || !unfoldNormalUsable(w, g)) {
      w.code = 66;
      return false;
    }
    // t runs the other way: its start is a's end.
    w.layFace(g, q1, q2, pa, pb);
    w.part[static_cast<std::size_t>(g)] = c;
    if (FaceCrossesPart(w, g, c)) {
      w.part[static_cast<std::size_t>(g)] = 0;
      w.state[static_cast<std::size_t>(a)] = w.state[static_cast<std::size_t>(t)] = -2;
      return true;
    }
    w.mark[static_cast<std::size_t>(g)] = pass;
    w.state[static_cast<std::size_t>(a)] = t;
    w.state[static_cast<std::size_t>(t)] = a;
    const std::int32_t across = w.next(u);
    if (unfoldOutlineLength(w, t) != 4 || w.src->segments[across].mate < 0) return true;
    a = across;
  }
}

// A face laid on its own edge m: m's end at the origin, its start along +x (the face
// then lies above the x axis, as seen from its normal's side). It starts part c, or is a
// part of its own when it hinges nowhere.
void LayFaceAlone(UnfoldWork& w, std::int32_t face, std::int32_t m, std::int32_t c) {
  const ModelPoint &p1 = w.start(m), &p2 = w.start(w.next(m));
  const double len = std::sqrt((p2.x - p1.x) * (p2.x - p1.x) + (p2.y - p1.y) * (p2.y - p1.y) +
                               (p2.z - p1.z) * (p2.z - p1.z));
  w.layFace(face, p1, p2, {len, 0}, {0, 0});
  w.part[static_cast<std::size_t>(face)] = c;
  w.mark[static_cast<std::size_t>(face)] = 1;
}

// One part grown from segment s: strips across s's face (for the first part across
// the edges beside the picked one, else across s and the edge opposite it), strips on
// from every quadrilateral of those, then whatever still hinges, pass by pass. False
// with w.code set on a degenerate face.
bool UnfoldPart(UnfoldWork& w, std::int32_t s, std::int32_t c, std::int32_t reference) {
  const std::int32_t f = w.faceOf(s);
  std::int32_t m = s;
  if (c > 1) {
    const std::int32_t chosen = ChoosePartStartSegment(w.src, f, reference);
    if (chosen >= 0) m = chosen;
  }
  const ModelPoint &p1 = w.start(m), &p2 = w.start(w.next(m));
  if (unfoldSame3(p1, p2) || unfoldThirdCorner(w, m) < 0 || !unfoldNormalUsable(w, f)) {
    w.code = 66;
    return false;
  }
  std::fill(w.mark.begin(), w.mark.end(), 0);
  LayFaceAlone(w, f, m, c);
  if (!AttachAcrossEdge(w, c == 1 ? w.src->segments[s].previous : s, 1, c)) return false;
  if (unfoldOutlineLength(w, s) == 4 && !AttachAcrossEdge(w, c == 1 ? w.next(s) : w.next(w.next(s)), 1, c)) return false;
  for (std::int32_t face = 0; face <= w.src->lastFace; ++face) {
    if (w.mark[static_cast<std::size_t>(face)] != 1 || w.part[static_cast<std::size_t>(face)] != c) continue;
    const std::int32_t first = w.src->outlines[w.src->faces[face].firstOutline].firstSegment;
    if (unfoldOutlineLength(w, first) != 4) continue;
    for (std::int32_t k = first, g = 0; g < 4; ++g, k = w.next(k))
      if (w.state[static_cast<std::size_t>(k)] == -1 && !AttachAcrossEdge(w, k, 2, c)) return false;
  }
  for (bool found = true; found;) {
    found = false;
    for (std::int32_t a = 0; a <= w.src->lastSegment; ++a) {
      if (w.state[static_cast<std::size_t>(a)] != -1 || w.part[static_cast<std::size_t>(w.faceOf(a))] != c) continue;
      found = true;
      if (!AttachAcrossEdge(w, a, 3, c)) return false;
    }
  }
  return true;
}

// Parts 2 on set in rows above part 1, the margin between them.
void unfoldReposition(UnfoldWork& w, std::int32_t parts, double margin) {
  std::vector<double> box(static_cast<std::size_t>(4 * (parts + 1)), 0);
  std::vector<bool> seen(static_cast<std::size_t>(parts + 1), false);
  for (std::int32_t s = 0; s <= w.src->lastSegment; ++s) {
    const std::int32_t p = w.part[static_cast<std::size_t>(w.faceOf(s))];
    const UnfoldPoint2& q = w.at[static_cast<std::size_t>(s)];
    double* b = &box[static_cast<std::size_t>(4 * p)];
    if (!seen[static_cast<std::size_t>(p)]) {
      b[0] = b[2] = q.x, b[1] = b[3] = q.y;
      seen[static_cast<std::size_t>(p)] = true;
    }
    b[0] = std::min(b[0], q.x), b[1] = std::min(b[1], q.y), b[2] = std::max(b[2], q.x), b[3] = std::max(b[3], q.y);
  }
  const double firstMaxX = box[4 + 2];
  double runningX = 0, base = box[4 + 3] + margin, top = base;
  std::vector<UnfoldPoint2> shift(static_cast<std::size_t>(parts + 1), {0, 0});
  for (std::int32_t p = 2; p <= parts; ++p) {
    const double* b = &box[static_cast<std::size_t>(4 * p)];
    shift[static_cast<std::size_t>(p)] = {runningX - b[0], base - b[1]};
    runningX += b[2] - b[0] + margin;
    top = std::max(top, base + b[3] - b[1] + margin);
    if (runningX > 2 * firstMaxX) runningX = 0, base = top;
  }
  for (std::int32_t s = 0; s <= w.src->lastSegment; ++s) {
    const UnfoldPoint2& d = shift[static_cast<std::size_t>(w.part[static_cast<std::size_t>(w.faceOf(s))])];
    w.at[static_cast<std::size_t>(s)].x += d.x;
    w.at[static_cast<std::size_t>(s)].y += d.y;
  }
}

std::int32_t unfoldRoot(std::vector<std::int32_t>& parent, std::int32_t i) {
  while (parent[static_cast<std::size_t>(i)] != i) i = parent[static_cast<std::size_t>(i)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])];
  return i;
}

void removeUnfoldObject(std::int16_t window, std::int32_t index) {
  ProjectModel& project = gWindowRecords[window].project;
  RemoveGroupNode(project.groupNodes, project.objects[index].groupNode);
  DeleteObject(window, index, 0);
  if (index == *project.lastObject) --*project.lastObject;
}

// The net's point of a segment start in the active plane.
ModelPoint unfoldInPlane(std::int16_t window, const UnfoldPoint2& p) {
  switch (ActivePlaneIndex(window)) {
    case 1: return {0, p.x, p.y};
    case 2: return {p.y, 0, p.x};
    case 3: {
      ModelPoint q{p.x, p.y, 0};
      PlaneToWorld(WindowReferencePlane(window, 3), &q);
      return q;
    }
    default: return {p.x, p.y, 0};
  }
}

}  // namespace

bool NetEdgesCross(const UnfoldPoint2& a, const UnfoldPoint2& b, const UnfoldPoint2& c, const UnfoldPoint2& d) {
  if (unfoldSame(a, c) || unfoldSame(a, d) || unfoldSame(b, c) || unfoldSame(b, d)) return false;
  const double d1 = unfoldCross(c, d, a), d2 = unfoldCross(c, d, b), d3 = unfoldCross(a, b, c), d4 = unfoldCross(a, b, d);
  return ((d1 > kUnfoldCoincide && d2 < -kUnfoldCoincide) || (d1 < -kUnfoldCoincide && d2 > kUnfoldCoincide)) &&
         ((d3 > kUnfoldCoincide && d4 < -kUnfoldCoincide) || (d3 < -kUnfoldCoincide && d4 > kUnfoldCoincide));
}

bool NetPointInside(const UnfoldPoint2& p, const std::vector<std::pair<UnfoldPoint2, UnfoldPoint2>>& edges) {
  int horizontal = 0, vertical = 0;
  for (const auto& e : edges) {
    const UnfoldPoint2 &a = e.first, &b = e.second;
    if (unfoldSame(p, a) || unfoldSame(p, b)) return false;
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) ++horizontal;
    if ((a.x > p.x) != (b.x > p.x) && p.y < a.y + (p.x - a.x) * (b.y - a.y) / (b.x - a.x)) ++vertical;
  }
  return (horizontal & 1) && (vertical & 1);
}

namespace {

bool gUnfoldTriangulating = false;

// Non-planar faces: the net of a copy whose faces were triangulated (the copy goes
// again); the picked edge is found in the copy by its ends.
std::int32_t unfoldTriangulated(std::int16_t window, std::int32_t object, std::int32_t startSegment,
                                std::int16_t* code, std::int32_t* partsOut) {
  const std::int32_t source = DuplicateObject(window, object);
  if (source < 0 || !TriangulateObject(window, source, 0, 0, nullptr)) {
    if (source >= 0) removeUnfoldObject(window, source);
    *code = 65;
    return -1;
  }
  const ObjectRecord* o = unfoldObject(window, object);
  const ObjectRecord* t = unfoldObject(window, source);
  // The copy's edge that starts where the picked one does and runs along it (the
  // repair of the triangulation may have split it).
  std::int32_t mapped = -1;
  if (UnfoldStartUsable(o, startSegment)) {
    const ModelPoint& a = o->points[o->segments[startSegment].startPoint];
    const ModelPoint& b = o->points[o->segments[o->segments[startSegment].next].startPoint];
    const double ab = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
    for (std::int32_t s = 0; s <= t->lastSegment && mapped < 0; ++s) {
      if (t->segments[s].startPoint < 0 || t->segments[s].next < 0) continue;
      if (!unfoldSame3(t->points[t->segments[s].startPoint], a)) continue;
      const ModelPoint& e = t->points[t->segments[t->segments[s].next].startPoint];
      const double ae = std::sqrt((e.x - a.x) * (e.x - a.x) + (e.y - a.y) * (e.y - a.y) + (e.z - a.z) * (e.z - a.z));
      const double eb = std::sqrt((b.x - e.x) * (b.x - e.x) + (b.y - e.y) * (b.y - e.y) + (b.z - e.z) * (b.z - e.z));
      if (ae > kUnfoldCoincide && std::fabs(ae + eb - ab) < kUnfoldCoincide) mapped = s;
    }
  }
  gUnfoldTriangulating = true;
  const std::int32_t result = UnfoldObject(window, source, mapped, code, partsOut);
  gUnfoldTriangulating = false;
  removeUnfoldObject(window, source);
  return result;
}

}  // namespace

bool UnfoldStartUsable(const ObjectRecord* o, std::int32_t s) {
  if (s < 0 || s > o->lastSegment) return false;
  const SegmentRecord& seg = o->segments[s];
  if (seg.startPoint < 0 || seg.next < 0 || seg.outline < 0 || seg.outline > o->lastOutline) return false;
  const std::int32_t face = o->outlines[seg.outline].face;
  return face >= 0 && face <= o->lastFace && o->faces[face].firstOutline >= 0;
}

std::int32_t ChoosePartStartSegment(const ObjectRecord* o, std::int32_t face, std::int32_t reference) {
  if (face < 0 || face > o->lastFace || reference < 0 || reference > o->lastSegment) return -1;
  const std::int32_t rn = o->segments[reference].next, rnn = rn >= 0 ? o->segments[rn].next : -1;
  if (rnn < 0) return -1;
  const ModelPoint &a = o->points[o->segments[reference].startPoint], &b = o->points[o->segments[rn].startPoint],
                   &c = o->points[o->segments[rnn].startPoint];
  // The plane's y axis: square to B->A, towards C.
  const double ex[3] = {a.x - b.x, a.y - b.y, a.z - b.z}, ec[3] = {c.x - b.x, c.y - b.y, c.z - b.z};
  const double exx = ex[0] * ex[0] + ex[1] * ex[1] + ex[2] * ex[2];
  if (exx <= 0) return -1;
  const double k = (ec[0] * ex[0] + ec[1] * ex[1] + ec[2] * ex[2]) / exx;
  double ey[3] = {ec[0] - k * ex[0], ec[1] - k * ex[1], ec[2] - k * ex[2]};
  const double len = std::sqrt(ey[0] * ey[0] + ey[1] * ey[1] + ey[2] * ey[2]);
  if (len <= 0) return -1;
  for (double& v : ey) v /= len;
  std::int32_t best = -1;
  double bound = 100000;
  const std::int32_t outline = o->faces[face].firstOutline;
  const std::int32_t first = o->outlines[outline].firstSegment;
  for (std::int32_t s = first, g = 0; s >= 0 && g <= o->lastSegment; ++g) {
    const std::int32_t n = o->segments[s].next;
    if (n < 0) break;
    const ModelPoint &p = o->points[o->segments[s].startPoint], &q = o->points[o->segments[n].startPoint];
    const double dy = std::fabs((q.x - p.x) * ey[0] + (q.y - p.y) * ey[1] + (q.z - p.z) * ey[2]);
    if (dy < bound) bound = dy, best = s;
    s = n;
    if (s == first) break;
  }
  return best;
}

std::int32_t UnfoldObject(std::int16_t window, std::int32_t object, std::int32_t startSegment, std::int16_t* code,
                          std::int32_t* partsOut) {
  *code = 0;
  {
    const ObjectRecord* o = unfoldObject(window, object);
    for (std::int32_t s = 0; s <= o->lastSegment; ++s)
      if (o->segments[s].startPoint >= 0 && o->segments[s].previous < 0) {
        *code = 63;
        return -1;
      }
    for (std::int32_t f = 0; f <= o->lastFace; ++f) {
      Plane q{};
      OutlinePlane(o, o->faces[f].firstOutline, &q);
      if (FaceWithinPlaneWide(o, f, &q)) continue;
      if (!gUnfoldTriangulate || gUnfoldTriangulating) {
        *code = gUnfoldTriangulating ? 65 : 64;
        return -1;
      }
      return unfoldTriangulated(window, object, startSegment, code, partsOut);
    }
    // No edge under the click to start from: the pick fails without a message.
    if (!UnfoldStartUsable(o, startSegment)) return -1;
  }
  const std::int32_t result = DuplicateObject(window, object);
  if (result < 0) {
    *code = 65;
    return -1;
  }
  FreeObjectBlocks(unfoldObject(window, result), kBlockAll);
  // The work reads the result's own topology, which is the source's.
  ObjectRecord* r = unfoldObject(window, result);
  UnfoldWork w;
  w.src = r;
  const std::size_t segments = static_cast<std::size_t>(r->lastSegment + 1);
  w.state.assign(segments, -2);
  w.at.assign(segments, {0, 0});
  w.part.assign(static_cast<std::size_t>(r->lastFace + 1), 0);
  for (std::int32_t f = 0; f <= r->lastFace; ++f) {
    Plane q{};
    OutlinePlane(r, r->faces[f].firstOutline, &q);
    w.normal.push_back({q.a, q.b, q.c});
  }
  // Only edges of the faces' outer outlines hinge.
  for (std::int32_t s = 0; s <= r->lastSegment; ++s) {
    const SegmentRecord& seg = r->segments[s];
    if (seg.mate < 0 || seg.outline < 0) continue;
    const std::int32_t mateOutline = r->segments[seg.mate].outline;
    if (r->faces[w.faceOf(s)].firstOutline == seg.outline &&
        r->faces[w.faceOf(seg.mate)].firstOutline == mateOutline)
      w.state[static_cast<std::size_t>(s)] = -1;
  }
  // A picked hole edge starts from the face's outer outline.
  const std::int32_t startFace = w.faceOf(startSegment);
  if (r->segments[startSegment].outline != r->faces[startFace].firstOutline)
    startSegment = r->outlines[r->faces[startFace].firstOutline].firstSegment;
  w.mark.assign(static_cast<std::size_t>(r->lastFace + 1), 0);
  // Part 1 from the picked edge; each later part from the first edge still open, in
  // segment order; faces that hinge nowhere are parts of their own.
  std::int32_t parts = 1;
  bool laid = UnfoldPart(w, startSegment, 1, startSegment);
  for (std::int32_t s = 0; laid && s <= r->lastSegment; ++s)
    if (w.state[static_cast<std::size_t>(s)] == -1 && w.part[static_cast<std::size_t>(w.faceOf(s))] == 0)
      laid = UnfoldPart(w, s, ++parts, startSegment);
  for (std::int32_t f = 0; laid && f <= r->lastFace; ++f) {
    if (w.part[static_cast<std::size_t>(f)] != 0) continue;
    const std::int32_t first = r->outlines[r->faces[f].firstOutline].firstSegment;
    if (unfoldSame3(w.start(first), w.start(w.next(first))) || !unfoldNormalUsable(w, f)) {
      w.code = 66;
      laid = false;
      break;
    }
    LayFaceAlone(w, f, first, ++parts);
  }
  if (!laid) {
    removeUnfoldObject(window, result);
    *code = w.code;
    return -1;
  }
  if (gUnfoldReposition && parts > 1) unfoldReposition(w, parts, gUnfoldMargin);
  // One point per corner of the net: a hinge's two segments share its ends.
  std::vector<std::int32_t> parent(segments);
  std::iota(parent.begin(), parent.end(), 0);
  for (std::int32_t a = 0; a <= r->lastSegment; ++a) {
    const std::int32_t t = w.state[static_cast<std::size_t>(a)];
    if (t < 0) continue;
    parent[static_cast<std::size_t>(unfoldRoot(parent, t))] = unfoldRoot(parent, w.next(a));
    parent[static_cast<std::size_t>(unfoldRoot(parent, w.next(t)))] = unfoldRoot(parent, a);
  }
  std::vector<std::int32_t> pointOf(segments, -1);
  std::vector<ModelPoint> points;
  for (std::int32_t s = 0; s <= r->lastSegment; ++s) {
    if (r->segments[s].startPoint < 0) continue;
    const std::int32_t root = unfoldRoot(parent, s);
    if (pointOf[static_cast<std::size_t>(root)] < 0) {
      pointOf[static_cast<std::size_t>(root)] = static_cast<std::int32_t>(points.size());
      points.push_back({w.at[static_cast<std::size_t>(s)].x, w.at[static_cast<std::size_t>(s)].y, 0});
    }
  }
  r->lastPoint = -1;
  if (GrowObjectPoints(r, static_cast<std::int32_t>(points.size()))) {
    ReportMemoryError(kPartPoints, static_cast<std::int32_t>(points.size()));
    removeUnfoldObject(window, result);
    return -1;
  }
  for (const ModelPoint& p : points) r->points[++r->lastPoint] = p;
  std::vector<std::int32_t> sourceMate(segments, -1);
  for (std::int32_t s = 0; s <= r->lastSegment; ++s) {
    sourceMate[static_cast<std::size_t>(s)] = r->segments[s].mate;
    if (r->segments[s].startPoint < 0) continue;
    r->segments[s].startPoint = pointOf[static_cast<std::size_t>(unfoldRoot(parent, s))];
    r->segments[s].mate = w.state[static_cast<std::size_t>(s)] >= 0 ? w.state[static_cast<std::size_t>(s)] : -1;
  }
  if (gUnfoldConnectors && !GenerateConnectors(r, sourceMate, &w.part, gUnfoldSplitConnectors != 0)) {
    removeUnfoldObject(window, result);
    return -1;
  }
  // The flat net into the active plane.
  for (std::int32_t p = 0; p <= r->lastPoint; ++p) r->points[p] = unfoldInPlane(window, {r->points[p].x, r->points[p].y});
  *partsOut = parts;
  return result;
}

std::int16_t SplitUnfoldedParts(std::int16_t window, std::int32_t result, std::int32_t* count) {
  // The parts meet only through their hinges and tabs, so they are the net's connected
  // pieces. A split that fails takes back the part objects it made and their steps.
  WindowRecord& w = gWindowRecords[window];
  const std::int32_t lastBefore = *w.project.lastObject;
  const std::int32_t mark = InsertJournalMark(window);
  const std::int32_t steps = gUndoStepCount;
  if (SeparateObjectIntoParts(window, result, count)) return 1;
  RemoveObjectsAfter(window, lastBefore);
  DropInsertSteps(window, mark);
  gUndoStepCount = steps;
  return 0;
}

void RemoveObjectsAfter(std::int16_t window, std::int32_t last) {
  ProjectModel& project = gWindowRecords[window].project;
  for (std::int32_t i = *project.lastObject; i > last; --i) {
    ObjectRecord& o = project.objects[i];
    if (o.groupNode >= 0 && o.groupNode <= *project.lastGroupNode) RemoveGroupNode(project.groupNodes, o.groupNode);
    o.groupNode = -1;
    DeleteObject(window, i, 1);
  }
  if (*project.lastObject > last) *project.lastObject = last;
}

void UnfoldObjects(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  if (w.pickList->last < 0) {
    Point local = WindowLocalPoint(window, h, v);
    PickEntityAtPoint(window, kPickObject, &local, 0);
  }
  gPartitionPickList = w.pickList;
  QuickSortRange(0, w.pickList->last, PartitionPickListByOrder);
  gPartitionPickList = nullptr;
  SpinBusyCursor(0);
  for (std::int16_t e = 0; e <= w.pickList->last; ++e) {
    const PickEntry entry = w.pickList->entries[e];
    if (!IsObjectPick(entry.kind) || entry.object < 0) {
      ShowError(kGenerationMessages, 22);
      continue;
    }
    const ObjectRecord* o = unfoldObject(window, entry.object);
    std::int32_t start = FindSegmentNearClick(o, CachedProjection(window, entry.object), entry.click1[0],
                                              entry.click1[1]);
    std::int16_t code = 0;
    std::int32_t parts = 0;
    gUndoStepCount = 0;
    const std::int32_t lastBefore = *w.project.lastObject;
    const std::int32_t mark = InsertJournalMark(window);
    const std::int32_t result = UnfoldObject(window, entry.object, start, &code, &parts);
    if (result < 0) {
      if (code) ShowError(kGenerationMessages, code);
      continue;
    }
    RecordUndoStep(window, kStepCreated, result);
    gUndoStepCount = 1;
    if (gNewObjectStatusOption == 1 && parts > 1) {
      // One object per part; the combined net goes whatever the operand option says.
      // The user's Operand Status comes back however the split ends, memory refused too.
      struct KeptStatus {
        std::uint8_t kept = gOperandStatusOption;
        ~KeptStatus() { gOperandStatusOption = kept; }
      } keptStatus;
      gOperandStatusOption = 2;
      std::int32_t count = 0;
      const std::int16_t split = SplitUnfoldedParts(window, result, &count);
      gOperandStatusOption = keptStatus.kept;
      if (!split) {
        // The pick fails: nothing it made stays, in the model or in the journal.
        RemoveObjectsAfter(window, lastBefore);
        DropInsertSteps(window, mark);
        gUndoStepCount = 0;
        continue;
      }
    } else {
      DrawNewObjectInViews(window, result);
    }
    if (gUndoStepCount >= 2) RecordUndoStep(window, kStepCompound, gUndoStepCount);
    ApplyOperandStatus(window, entry.object);
  }
  ClearPickList(window, w.pickList, 1);
  SpinBusyCursor(2);
}
