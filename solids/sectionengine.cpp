/*
 * Cuts an object with a plane and builds new objects from the cut. SectionObjectByPlane refills
 * gSectionEdges from the faces, ChainSectionSegments reorders them so that a chain takes up
 * consecutive entries, and FormSectionLoops describes the chains in gSectionChains as index
 * ranges. The build functions then read both tables, so nothing may reorder or refill them in
 * between. The axis code names a coordinate pair, while planeIndex names the normal: planeIndex 1,
 * 2, 3 goes with axis 2, 3, 1.
 */
#include "solids/sectionengine.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/errors.h"
#include "model/colors.h"
#include "model/groups.h"
#include "model/matelinks.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/operationsettings.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/viewhooks.h"
#include "model/windows.h"

std::vector<SectionEdge> gSectionEdges;
std::vector<SectionChain> gSectionChains;

namespace {

constexpr double kSectionTolerance = 1e-7;

bool SectionPointsMeet(const ModelPoint& p, const ModelPoint& q) {
  return std::fabs(p.x - q.x) < kSectionTolerance && std::fabs(p.y - q.y) < kSectionTolerance &&
         std::fabs(p.z - q.z) < kSectionTolerance;
}

// Drops the coordinate along the normal. The pairs run cyclically, so zx gives u = z and v = x;
// swapping them would turn the sign of the areas computed in that plane.
void SectionAxes(std::int16_t axis, const ModelPoint& p, double* u, double* v) {
  switch (axis) {
    case 2: *u = p.y, *v = p.z; break;
    case 3: *u = p.z, *v = p.x; break;
    default: *u = p.x, *v = p.y; break;
  }
}

double& SectionNormalCoordinate(std::int16_t planeIndex, ModelPoint& p) {
  return planeIndex == 1 ? p.x : planeIndex == 2 ? p.y : p.z;
}

// The crossing points of one face sorted along the coordinate that spreads most.
void SortSectionCrossings(std::vector<ModelPoint>* points) {
  if (points->size() < 3) return;
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (const ModelPoint& p : *points) {
    const double c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
  }
  int axis = 0;
  for (int k = 1; k < 3; ++k)
    if (hi[k] - lo[k] > hi[axis] - lo[axis]) axis = k;
  // The crossings of a plane face lie on the line it shares with the cut plane, so one coordinate
  // can order them. The widest avoids one in which the line hardly moves.
  std::stable_sort(points->begin(), points->end(), [axis](const ModelPoint& a, const ModelPoint& b) {
    const double ca = axis == 0 ? a.x : axis == 1 ? a.y : a.z, cb = axis == 0 ? b.x : axis == 1 ? b.y : b.z;
    return ca < cb;
  });
}

// When the plane runs through an edge shared by two faces, both report it, possibly in opposite
// directions. A second copy would give its ends an extra neighbour and upset the chaining.
void AddSectionEdgeOnce(const ModelPoint& a, const ModelPoint& b) {
  for (const SectionEdge& e : gSectionEdges)
    if ((SectionPointsMeet(e.a, a) && SectionPointsMeet(e.b, b)) || (SectionPointsMeet(e.a, b) && SectionPointsMeet(e.b, a)))
      return;
  gSectionEdges.push_back({a, b, -1});
}

// No other edge still outside a chain, from the given index on, touches the point.
bool IsFreeSegmentEnd(const ModelPoint& p, std::size_t self, std::size_t from) {
  for (std::size_t k = from; k < gSectionEdges.size(); ++k) {
    if (k == self || gSectionEdges[k].chainPosition >= 0) continue;
    if (SectionPointsMeet(gSectionEdges[k].a, p) || SectionPointsMeet(gSectionEdges[k].b, p)) return false;
  }
  return true;
}

bool SectionInsideChain(std::int16_t axis, const SectionChain& c, const ModelPoint& p) {
  double x, y;
  SectionAxes(axis, p, &x, &y);
  bool inside = false;
  for (std::int32_t e = c.firstEdge; e <= c.lastEdge; ++e) {
    double ax, ay, bx, by;
    SectionAxes(axis, gSectionEdges[static_cast<std::size_t>(e)].a, &ax, &ay);
    SectionAxes(axis, gSectionEdges[static_cast<std::size_t>(e)].b, &bx, &by);
    // A ray towards growing u flips the state at each edge it crosses. The half-open comparison
    // rejects edges with ay == by, so the divisor is not zero. Edge (4,0) to (4,2) and point (1,1)
    // cross at u = 4, and 1 < 4 flips.
    if ((ay > y) != (by > y) && x < ax + (y - ay) * (bx - ax) / (by - ay)) inside = !inside;
  }
  return inside;
}

}  // namespace

static std::int16_t CutObjectByPlane(const ObjectRecord* o, const Plane* plane, std::int16_t axis,
                                     std::int16_t orientation);

// The edge and chain tables are the standard library's: one that cannot grow shows the
// memory alert, and the section gives nothing.
std::int16_t SectionObjectByPlane(const ObjectRecord* o, const Plane* plane, std::int16_t axis,
                                  std::int16_t orientation) {
  // Emptying both tables on failure keeps a later build from using half a section. A return of 1
  // does not mean that the plane met the object: the tables may still be empty.
  try {
    return CutObjectByPlane(o, plane, axis, orientation);
  } catch (const std::bad_alloc&) {
    gSectionEdges.clear();
    gSectionChains.clear();
    ReportMemoryError(kPartObjects, 0);
    return 0;
  }
}

// Pairs the sorted crossings of a face, holes included: the stretches from the first to the
// second, the third to the fourth and so on lie inside it. A square cut through its square hole
// gives four crossings and two edges.
static std::int16_t CutObjectByPlane(const ObjectRecord* o, const Plane* plane, std::int16_t axis,
                                     std::int16_t orientation) {
  gSectionEdges.clear();
  gSectionChains.clear();
  const double n[3] = {plane->a, plane->b, plane->c};
  auto distance = [&](const ModelPoint& p) { return plane->a * p.x + plane->b * p.y + plane->c * p.z - plane->d; };
  std::vector<ModelPoint> crossings;
  for (std::int32_t f = 0; f <= o->lastFace; ++f) {
    const std::int32_t first = o->faces[f].firstOutline;
    if (first < 0) continue;
    Plane fp;
    if (!OutlinePlaneChecked(o, first, &fp)) continue;
    const double m[3] = {fp.a, fp.b, fp.c};
    // A parallel face has no single line in common with the cut. If it lies in the plane, its rim
    // can still come from neighbouring faces.
    if (NormalsParallel(n, m)) continue;
    crossings.clear();
    std::int32_t k = first;
    for (std::int32_t guard = 0; guard <= o->lastOutline; ++guard) {
      ForEachOutlineSegment(*o, k, [&](std::int32_t s) {
        const SegmentRecord& r = o->segments[s];
        if (r.next < 0) return false;
        const ModelPoint& A = o->points[r.startPoint];
        const ModelPoint& B = o->points[o->segments[r.next].startPoint];
        const double dA = distance(A), dB = distance(B);
        // A vertex on the plane is recorded by the segment starting there and ignored by the one
        // ending there, so the two segments do not count it twice.
        if (std::fabs(dA) <= kSectionTolerance) {
          crossings.push_back(A);
        } else if (std::fabs(dB) > kSectionTolerance &&
                   ((dA >= kSectionTolerance && dB <= -kSectionTolerance) ||
                    (dA <= -kSectionTolerance && dB >= kSectionTolerance))) {
          // With dA = 3 and dB = -1, t = 3 / 4, three quarters of the way to B. The signs differ
          // here, so the divisor is not zero.
          const double t = dA / (dA - dB);
          crossings.push_back({A.x + t * (B.x - A.x), A.y + t * (B.y - A.y), A.z + t * (B.z - A.z)});
        }
        return true;
      });
      k = o->outlines[k].next;
      if (k == first || k < 0) break;
    }
    // An odd count, such as the single point of a corner touching the plane, cannot be paired, so
    // the face gives no edge.
    if (crossings.size() < 2 || crossings.size() % 2) continue;
    SortSectionCrossings(&crossings);
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) AddSectionEdgeOnce(crossings[i], crossings[i + 1]);
  }
  ChainSectionSegments();
  FormSectionLoops(axis, orientation);
  return 1;
}

// Entries before e belong to finished chains, e to last is the chain being grown, and the rest is
// still to be placed. Growth runs forwards from last, so an open line begun in its middle would
// split in two. (P1,P2), (P3,P2), (P3,P4) become P1-P2-P3-P4 at positions 0, 1, 2, with the second
// edge turned round.
void ChainSectionSegments() {
  auto& edges = gSectionEdges;
  for (std::size_t e = 0; e < edges.size();) {
    // Start at a free end when there is one.
    std::size_t start = e;
    for (std::size_t k = e; k < edges.size(); ++k) {
      if (IsFreeSegmentEnd(edges[k].a, k, e)) {
        start = k;
        break;
      }
      if (IsFreeSegmentEnd(edges[k].b, k, e)) {
        std::swap(edges[k].a, edges[k].b);
        start = k;
        break;
      }
    }
    std::swap(edges[e], edges[start]);
    edges[e].chainPosition = 0;
    std::size_t last = e;
    for (;;) {
      // Stopping as soon as the loop closes lets another loop that touches it at this point become
      // a chain of its own.
      if (last > e && SectionPointsMeet(edges[last].b, edges[e].a)) break;
      std::size_t found = edges.size();
      for (std::size_t k = last + 1; k < edges.size() && found == edges.size(); ++k)
        if (SectionPointsMeet(edges[k].a, edges[last].b)) found = k;
      for (std::size_t k = last + 1; k < edges.size() && found == edges.size(); ++k)
        if (SectionPointsMeet(edges[k].b, edges[last].b)) {
          std::swap(edges[k].a, edges[k].b);
          found = k;
        }
      if (found == edges.size()) break;
      std::swap(edges[last + 1], edges[found]);
      edges[last + 1].chainPosition = edges[last].chainPosition + 1;
      ++last;
    }
    e = last + 1;
  }
}

// Sums minus the cross product of the edge ends, which is minus twice the enclosed area. The unit
// square run anticlockwise in u, v gives 0 - 1 - 1 + 0 = -2, hence -1; clockwise gives +1, as does
// zero area.
std::int16_t SectionChainOrientation(std::int16_t axis, std::int32_t first, std::int32_t last) {
  double sum = 0;
  for (std::int32_t e = first; e <= last; ++e) {
    double au, av, bu, bv;
    SectionAxes(axis, gSectionEdges[static_cast<std::size_t>(e)].a, &au, &av);
    SectionAxes(axis, gSectionEdges[static_cast<std::size_t>(e)].b, &bu, &bv);
    sum += bu * av - au * bv;
  }
  return sum >= 0 ? 1 : -1;
}

// Both the order and the ends must be reversed, or b would no longer meet the next a. Renumbering
// keeps position 0 on the first edge.
void ReverseSectionChain(std::int32_t first, std::int32_t last) {
  std::reverse(gSectionEdges.begin() + first, gSectionEdges.begin() + last + 1);
  for (std::int32_t e = first; e <= last; ++e) {
    SectionEdge& r = gSectionEdges[static_cast<std::size_t>(e)];
    std::swap(r.a, r.b);
    r.chainPosition = e - first;
  }
}

// The passes depend on one another: ranges and closed flags, then parents, then orientation, which
// needs the parents to tell outer loops from holes. A parent is an index into gSectionChains.
void FormSectionLoops(std::int16_t axis, std::int16_t orientation) {
  gSectionChains.clear();
  const std::int32_t count = static_cast<std::int32_t>(gSectionEdges.size());
  for (std::int32_t e = 0; e < count; ++e) {
    if (gSectionEdges[static_cast<std::size_t>(e)].chainPosition != 0 && !gSectionChains.empty()) {
      gSectionChains.back().lastEdge = e;
      continue;
    }
    gSectionChains.push_back({-1, 0, e, e});
  }
  for (SectionChain& c : gSectionChains)
    c.closed = SectionPointsMeet(gSectionEdges[static_cast<std::size_t>(c.lastEdge)].b,
                                 gSectionEdges[static_cast<std::size_t>(c.firstEdge)].a)
                   ? 1
                   : 0;
  // Nesting by depth: a closed chain inside an even number of closed chains is an
  // outer loop, whatever the chain order; otherwise it is a hole of its direct container.
  const std::size_t n = gSectionChains.size();
  std::vector<std::vector<std::size_t>> containers(n);
  for (std::size_t m = 0; m < n; ++m) {
    if (!gSectionChains[m].closed) continue;
    // One point decides for the whole chain, which presumes that closed chains do not cross.
    const ModelPoint& p = gSectionEdges[static_cast<std::size_t>(gSectionChains[m].firstEdge)].a;
    for (std::size_t j = 0; j < n; ++j)
      if (j != m && gSectionChains[j].closed && SectionInsideChain(axis, gSectionChains[j], p)) containers[m].push_back(j);
  }
  for (std::size_t m = 0; m < n; ++m) {
    // With D in C in B in A, the container counts are 3, 2, 1 and 0: A and C are outer loops, B is
    // a hole of A, and D is a hole of C.
    if (containers[m].size() % 2 == 0) continue;
    // The direct container is the one with the most containers of its own.
    std::size_t direct = containers[m][0];
    for (std::size_t j : containers[m])
      if (containers[j].size() > containers[direct].size()) direct = j;
    gSectionChains[m].parent = static_cast<std::int32_t>(direct);
  }
  for (SectionChain& c : gSectionChains) {
    if (!c.closed) continue;
    const std::int16_t o = SectionChainOrientation(axis, c.firstEdge, c.lastEdge);
    // Outer loops end with the wanted orientation, holes with the opposite one. Open chains keep
    // the direction that chaining gave them.
    if ((c.parent < 0) == (o != orientation)) ReverseSectionChain(c.firstEdge, c.lastEdge);
  }
}

namespace {

}  // namespace

// The chain's points appended as one outline of the face: a ring when closed.
std::int32_t AppendSectionOutline(ObjectRecord* o, std::int32_t face, const SectionChain& c) {
  // One point is stored per edge start, since an edge ends where the next begins. A closed chain
  // of four edges gives four points and segments; an open one of three also gives four, the last
  // segment carrying just the end point.
  const std::int32_t firstPoint = o->lastPoint + 1;
  for (std::int32_t e = c.firstEdge; e <= c.lastEdge; ++e)
    if (AddObjectPoint(o, &gSectionEdges[static_cast<std::size_t>(e)].a) < 0) return -1;
  if (!c.closed && AddObjectPoint(o, &gSectionEdges[static_cast<std::size_t>(c.lastEdge)].b) < 0) return -1;
  const std::int32_t outline = AppendOutline(o, o->lastSegment + 1, face, 1);
  if (outline < 0) return -1;
  const std::int32_t firstSegment = o->lastSegment + 1;
  for (std::int32_t p = firstPoint; p <= o->lastPoint; ++p)
    if (AppendSegment(o, p, outline, 1) < 0) return -1;
  o->outlines[outline].previous = o->outlines[outline].next = outline;
  if (c.closed) {
    LinkSegments(o, o->lastSegment, firstSegment);
  } else {
    o->segments[firstSegment].previous = -1;
    o->segments[o->lastSegment].next = -1;
  }
  return outline;
}

std::int16_t OpenOutlineDirection(std::int16_t axis, const ObjectRecord* o, std::int32_t outline) {
  const std::int32_t first = o->outlines[outline].firstSegment;
  std::int32_t last = first;
  for (std::int32_t g = 0; o->segments[last].next >= 0 && g <= o->lastSegment; ++g) last = o->segments[last].next;
  double pu, pv, qu, qv;
  SectionAxes(axis, o->points[o->segments[first].startPoint], &pu, &pv);
  SectionAxes(axis, o->points[o->segments[last].startPoint], &qu, &qv);
  // From (0,0) to (-5,2), u spreads more and falls, which gives -1.
  const bool forward = std::fabs(qu - pu) > std::fabs(qv - pv) ? qu > pu : qv > pv;
  return forward ? 1 : -1;
}

namespace {

// Points must still be in plane coordinates here: after PlaneToWorld the coordinate need not run
// along the plane's normal. Flattening to 0 wins over the shift; a shiftCount of 3 lowers points
// by 0.003.
void SectionElevations(ObjectRecord* o, std::int32_t firstPoint, std::int16_t planeIndex, std::int16_t shiftCount,
                       std::int16_t kind, const ReferencePlane* plane) {
  for (std::int32_t p = firstPoint; p <= o->lastPoint; ++p) {
    double& h = SectionNormalCoordinate(planeIndex, o->points[p]);
    if (kind == 1 && gContoursOnPlane)
      h = 0;
    else if (shiftCount > 0)
      h -= shiftCount * 0.001;
    if (planeIndex == 3 && kind != 3) PlaneToWorld(plane, &o->points[p]);
  }
}

// The segment count is reserved for points as well, because a section segment has one start point
// of its own.
std::int32_t NewSectionTarget(std::int16_t window, std::int32_t faces, std::int32_t outlines, std::int32_t segments) {
  ProjectModel& project = gWindowRecords[window].project;
  if (GrowObjectArray(window, 1)) {
    ReportMemoryError(kPartObjects, *project.lastObject + 1);
    return -1;
  }
  const std::int32_t index = ++*project.lastObject;
  // A failed reservation has given the slot back itself.
  if (ReserveNewObjectArrays(window, index, faces, outlines, segments, segments)) return -1;
  return index;
}

void FinishSectionObject(std::int16_t window, std::int32_t index, std::int16_t newObject, std::int16_t draw,
                         std::int16_t kind) {
  ObjectRecord& o = gWindowRecords[window].project.objects[index];
  if (kind != 3) {
    RecordUndoStep(window, kStepCreated, index);
    ++gUndoStepCount;
  }
  SetObjectAttributeShort(&o, gWindowRecords[window].colorTable->currentColor, kTagColor);
  o.flagsWord = 1;
  if (newObject) AddNewObjectToGroupTree(window);
  if (auto f = gModelViewNotices->drawNewObject; draw && f) f(window, index);
}

}  // namespace

// Chains without a parent become faces, and their holes are added to the same face. With no chains
// at all, newObject still yields an object without faces.
std::int32_t BuildSectionObject(std::int16_t window, std::int16_t planeIndex, const ReferencePlane* plane,
                                std::int16_t shiftCount, std::int16_t newObject, std::int16_t draw, std::int16_t kind) {
  ProjectModel& project = gWindowRecords[window].project;
  const std::int32_t chains = static_cast<std::int32_t>(gSectionChains.size());
  const std::int32_t edges = static_cast<std::int32_t>(gSectionEdges.size());
  std::int32_t index = *project.lastObject;
  if (newObject) {
    // The extra entry per chain covers an open one, where n edges need n + 1 points.
    index = NewSectionTarget(window, 1, 2 + chains, 2 + chains + edges);
    if (index < 0) return -1;
  }
  if (index < 0) return -1;
  ObjectRecord* o = &project.objects[index];
  const std::int32_t firstPoint = o->lastPoint + 1;
  const std::int16_t axis = planeIndex == 3 ? 1 : static_cast<std::int16_t>(planeIndex + 1);
  bool failed = false;
  for (std::int32_t j = 0; j < chains && !failed; ++j) {
    if (gSectionChains[static_cast<std::size_t>(j)].parent >= 0) continue;
    const std::int32_t face = AppendFace(o, o->lastOutline + 1, 0, 1);
    if (face < 0) {
      failed = true;
      break;
    }
    const std::int32_t first = AppendSectionOutline(o, face, gSectionChains[static_cast<std::size_t>(j)]);
    if (first < 0) {
      failed = true;
      break;
    }
    for (std::int32_t k = 0; k < chains && !failed; ++k) {
      if (gSectionChains[static_cast<std::size_t>(k)].parent != j) continue;
      const std::int32_t hole = AppendSectionOutline(o, face, gSectionChains[static_cast<std::size_t>(k)]);
      if (hole < 0) {
        failed = true;
        break;
      }
      // Puts the hole at the end of the outline ring. If first is 0, hole 1 gives 0-1-0; hole 2
      // then finds tail 1 and gives 0-1-2-0.
      const std::int32_t tail = o->outlines[first].previous;
      o->outlines[tail].next = hole, o->outlines[hole].previous = tail;
      o->outlines[hole].next = first, o->outlines[first].previous = hole;
    }
    if (failed) break;
    const std::int32_t firstSegment = o->outlines[first].firstSegment;
    // A predecessor on the first segment marks a closed ring. Its direction is settled here again,
    // whatever orientation the section was formed with.
    if (o->segments[firstSegment].previous >= 0) {
      if (OutlineOrientation(o, first, axis) < 0) ReverseFace(o, face);
    } else if (OpenOutlineDirection(axis, o, first) < 0) {
      // An open line runs the way its dominant extent grows.
      ReverseOutlineLinks(o, first);
    }
  }
  // An object that was merely added to is not deleted. lastObject is lowered while index is still
  // the last slot, so it cannot drop twice.
  if (failed) {
    if (newObject) {
      DeleteObject(window, index, 0);
      if (index == *project.lastObject) --*project.lastObject;
    }
    return -1;
  }
  SectionElevations(o, firstPoint, planeIndex, shiftCount, kind, plane);
  FinishSectionObject(window, index, newObject, draw, kind);
  return index;
}

// Ignores parents: a hole becomes an object of its own, and closed loops get the same direction.
// Objects finished before a failure remain.
std::int32_t BuildSectionObjectPerLoop(std::int16_t window, std::int16_t planeIndex, const ReferencePlane* plane,
                                       std::int16_t shiftCount) {
  ProjectModel& project = gWindowRecords[window].project;
  std::int32_t last = 0;
  const std::int16_t axis = planeIndex == 3 ? 1 : static_cast<std::int16_t>(planeIndex + 1);
  for (const SectionChain& c : gSectionChains) {
    const std::int32_t index = NewSectionTarget(window, 1, 1, c.lastEdge - c.firstEdge + 2);
    if (index < 0) return -1;
    ObjectRecord* o = &project.objects[index];
    const std::int32_t face = AppendFace(o, 0, 0, 1);
    const std::int32_t outline = face < 0 ? -1 : AppendSectionOutline(o, face, c);
    if (outline < 0) {
      DeleteObject(window, index, 0);
      if (index == *project.lastObject) --*project.lastObject;
      return -1;
    }
    if (c.closed && OutlineOrientation(o, outline, axis) < 0) ReverseOutlineLinks(o, outline);
    SectionElevations(o, 0, planeIndex, shiftCount, 1, plane);
    FinishSectionObject(window, index, 1, 1, 1);
    last = index;
  }
  return last;
}
