/*
 * Pulls the cursor onto vertices, edges, edge crossings or faces near it, by the window's
 * objectSnap mode. SnapToObjects searches the cached projections in window pixels, turns the
 * winner into a world point, merges it into the caller's point as the active plane allows, and
 * leaves the result in gCurrentSnap. RecordSnapHistory moves that record to gPreviousSnap; while
 * the history count is not zero, SnapToObjects lets SnapFacePlane compare the two and lay a
 * temporary plane on a face they share. ApplyPendingSnap later reads gCurrentSnap to set the plane
 * on a snapped face. All of this state is global, so the order matters: snap, record, snap again.
 */
#include "input/snapping.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/busy.h"
#include "input/facepick.h"
#include "input/instancesnapping.h"
#include "input/picking.h"
#include "materials/attributes.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/layers.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/picklist.h"
#include "model/projection.h"
#include "model/snapsettings.h"
#include "model/toolinput.h"
#include "model/windows.h"
#include "toolbox/quickdraw.h"
#include "views/drawhelpers.h"
#include "views/extcursor.h"
#include "views/feedback.h"
#include "views/objectdraw.h"
#include "views/planepoint.h"
#include "views/planes.h"
#include "views/viewstate.h"

// Index of an object the searches pass over, both as a plain object and as an instance; -1 matches
// no object.
std::int32_t gSnapExcludedObject = -1;
// Result of the last SnapToObjects call that got past its window checks. A call for another kind
// of window leaves the old record standing, so readers must compare its window and mode.
SnapRecord gCurrentSnap{0, 0, -1, -1, -1};
SnapRecord gPreviousSnap{0, 0, -1, -1, -1};
// Snaps recorded in the running sequence. Zero keeps SnapToObjects from calling SnapFacePlane; one
// and two tell the second vertex of a sequence from the third.
std::int32_t gSnapHistoryCount = 0;

namespace {

constexpr std::int16_t kGhostedFlag = 1;
constexpr std::int16_t kUnsnapableFlag = 16;

// The definition object the last snap inside an instance lay on, kept while the same
// one is hit again.
InstanceSnapShape gSnapShape;

// The first vertex of a snapped sequence (object, point).
std::int32_t gFirstSnapObject = -1;
std::int32_t gFirstSnapPoint = -1;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// An index, not a count: -1 for an empty project makes loops of the form i <= last run zero times.
std::int32_t LastObject(const WindowRecord& w) { return w.project.lastObject ? *w.project.lastObject : -1; }

// Grows the rectangle by c on each side and compares strictly. With left at 10 and c at 4, h = 6
// misses (6 + 4 is not above 10) and h = 7 hits. An edge-on object with a rectangle of no width
// can still be hit as long as c is above zero.
bool NearRect(const win32::RECT& r, std::int32_t h, std::int32_t v, std::int32_t c) {
  return h - c < r.right && h + c > r.left && v - c < r.bottom && v + c > r.top;
}

// Objects that may attract the cursor at all (the rectangle test is the caller's).
bool Snapable(const WindowRecord& w, std::int32_t i) {
  if (i == gSnapExcludedObject) return false;
  const ObjectRecord& o = w.project.objects[i];
  if (o.text && (o.text->kind & 0x3F) < 2) return false;
  // Symbol instances snap through the symbol library's own searches.
  if (o.symbol) return false;
  // The last indexes are -1 for an empty table, so an object must have at least one face, one
  // segment and one point to attract the cursor.
  if (o.lastFace < 0 || o.lastSegment < 0 || o.lastPoint < 0) return false;
  const std::int16_t flags = GetObjectAttributeShort(&o, kTagObjectFlags);
  if (flags & (kGhostedFlag | kUnsnapableFlag)) return false;
  return IsLayerSnappable(w.layers, o.layer) != 0;
}

// The scratch marks of the edge scans, one byte per segment.
std::vector<std::uint8_t>& Visited(std::int32_t n) {
  // One buffer serves all scans and keeps its memory between calls. Each call wipes the marks, so
  // a callback running inside ForEachEdge must not start another ForEachEdge or call Visited
  // itself.
  static std::vector<std::uint8_t> marks;
  marks.assign(static_cast<std::size_t>(n), 0);
  return marks;
}

// Calls f(segment, next segment) for each edge of the object once (a segment and its
// mate count once), skipping back faces when asked.
template <class F>
void ForEachEdge(const ObjectRecord& o, const ProjectionRecord* r, bool backfaces, F f) {
  std::vector<std::uint8_t>& visited = Visited(o.lastSegment + 1);
  for (std::int32_t outline = 0; outline <= o.lastOutline; ++outline) {
    const OutlineRecord& ol = o.outlines[outline];
    // Skipping the outline before any mark is set keeps an edge shared by a back and a front face:
    // the front face's outline still reaches it through its own segment.
    if (backfaces && ol.face >= 0 && TestFaceBit(ol.face, r)) continue;
    const std::int32_t first = ol.firstSegment;
    if (first < 0 || first > o.lastSegment) continue;
    std::int32_t s = first;
    // The step count bounds the walk at one pass over the segment table, so a ring whose links
    // never come back to the first segment still ends.
    for (std::int32_t steps = 0; steps <= o.lastSegment; ++steps) {
      const std::int32_t next = o.segments[s].next;
      // An edge needs the start point of the next segment as its far end, so an open chain stops
      // here without an edge for its last segment.
      if (next < 0 || next > o.lastSegment) break;
      if (!visited[s]) {
        visited[s] = 1;
        const std::int32_t mate = o.segments[s].mate;
        if (mate >= 0 && mate <= o.lastSegment) visited[mate] = 1;
        const std::int32_t a = o.segments[s].startPoint, b = o.segments[next].startPoint;
        // The points must exist in the projection as well as in the object, because SnapToObjects
        // reads r->points with these same indexes.
        if (a >= 0 && a <= o.lastPoint && b >= 0 && b <= o.lastPoint && a <= r->lastPoint && b <= r->lastPoint)
          f(s, a, b);
      }
      s = next;
      if (s == first) break;
    }
  }
}

// Forces a cursor refresh when the snap state changes.
void RefreshCursor() {
  // With another kind of cursor showing nothing is done, so a change of snap does not bring the
  // tool cursor back.
  if (gCursorKind != kToolCursorKind) return;
  gCursorKind = -1;
  SetCursorKind(kToolCursorKind);
}

// The foot of the cursor on a projected edge and the edge's projected ends.
struct EdgeFoot {
  double fx, fy, ax, ay, bx, by;
};

// The snap point of edge modes 2 to 5 on the edge from A to B: the end nearer the foot
// (atStart when it is A), the midpoint, or the point under the cursor.
bool EdgeModeSnap(std::int16_t slot, std::int16_t mode, const ModelPoint* view, const ModelPoint& A,
                  const ModelPoint& B, const EdgeFoot& foot, ModelPoint* snap, bool* atStart) {
  // Only mode 2 writes atStart, and only modes 4 and 5 read view. An unknown mode leaves snap
  // alone and returns false.
  switch (mode) {
    case 2: {
      const bool inX = foot.fx >= std::min(foot.ax, foot.bx) && foot.fx <= std::max(foot.ax, foot.bx);
      const bool inY = foot.fy >= std::min(foot.ay, foot.by) && foot.fy <= std::max(foot.ay, foot.by);
      // Needs the foot within the edge's span on at least one axis; a foot beyond both ends falls
      // through to the plain distance test.
      if ((gWindowRecords[slot].projectionKind & kPerspective) && (inX || inY)) {
        // In perspective the edge's middle on the screen is its 3D midpoint's projection.
        ModelPoint middle{(A.x + B.x) / 2, (A.y + B.y) / 2, (A.z + B.z) / 2};
        Point m{};
        WorldToWindowPoint(slot, &middle, &m);
        // A wins unless the foot lies strictly between the middle and B on some axis. With a level
        // edge from 0 to 100 whose 3D midpoint projects to 75, a foot at 60 picks A although B is
        // nearer on the screen, and a foot at 80 picks B.
        auto strictlyBetween = [](double v, double a, double b) { return v > std::min(a, b) && v < std::max(a, b); };
        *atStart = !strictlyBetween(foot.fx, m.h, foot.bx) && !strictlyBetween(foot.fy, m.v, foot.by);
      } else {
        *atStart =
            std::hypot(foot.fx - foot.ax, foot.fy - foot.ay) < std::hypot(foot.fx - foot.bx, foot.fy - foot.by);
      }
      *snap = *atStart ? A : B;
      return true;
    }
    case 3:
      *snap = {(A.x + B.x) / 2, (A.y + B.y) / 2, (A.z + B.z) / 2};
      return true;
    case 4:
    case 5:
      // Modes 4 and 5 are alike here. They differ in the search: mode 4 measures the distance to
      // the segment, mode 5 to the endless line through it.
      NearestPointOnProjectedSegment(slot, view, &A, &B, snap);
      return true;
    default:
      return false;
  }
}

// The nearest plain edge so far, with its foot and ends in window pixels. An object of -1 means
// none, and is also set again when an edge inside an instance turns out nearer.
struct EdgeHit {
  std::int32_t object = -1, segment = -1, start = -1, end = -1;
  double fx = 0, fy = 0;
  double ax = 0, ay = 0, bx = 0, by = 0;
};

// The two ends of segment s of o in view coordinates (false when behind the eye).
bool ViewEndsOf(std::int16_t slot, const ModelPoint& A, const ModelPoint& B, ModelPoint* p, ModelPoint* q) {
  *p = A;
  *q = B;
  // Clipping may shorten the edge, so in perspective p and q need not be the images of A and B
  // themselves.
  if (gWindowRecords[slot].projectionKind & kPerspective) return ClipProjectSegment(slot, p, q, nullptr, nullptr) != 0;
  ProjectToView(slot, p);
  ProjectToView(slot, q);
  return true;
}

// The world point at fraction t of the edge (A, B) whose view ends are p, q.
ModelPoint WorldAlong(std::int16_t slot, const ModelPoint& A, const ModelPoint& B, const ModelPoint& p,
                      const ModelPoint& q, double t) {
  // In perspective, equal steps on the screen are not equal steps in the world, so the fraction is
  // applied to the view ends and the result is taken back to the world. In a parallel view the
  // fraction holds on the world edge directly: halfway from x = 2 to x = 10 is 6.
  if (gWindowRecords[slot].projectionKind & kPerspective) {
    ModelPoint view{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t};
    ViewToWorldAtDepth(slot, &view, 1);
    return view;
  }
  return {A.x + (B.x - A.x) * t, A.y + (B.y - A.y) * t, A.z + (B.z - A.z) * t};
}

// Projects (x, y) onto the line from p to q, ignoring z. The result is not clamped, which extended
// crossings rely on: from (0, 0) to (10, 0), x = 15 gives 1.5. An edge of no length gives 0
// instead of a division by zero.
double FractionAlong(const ModelPoint& p, const ModelPoint& q, double x, double y) {
  const double dx = q.x - p.x, dy = q.y - p.y;
  const double l2 = dx * dx + dy * dy;
  return l2 > 0 ? ((x - p.x) * dx + (y - p.y) * dy) / l2 : 0;
}

// Returns -1 for an index out of range or a segment without a valid outline, so a mate link can be
// passed in without testing its upper bound.
std::int32_t FaceOfSegment(const ObjectRecord& o, std::int32_t s) {
  if (s < 0 || s > o.lastSegment) return -1;
  const std::int32_t outline = o.segments[s].outline;
  return outline >= 0 && outline <= o.lastOutline ? o.outlines[outline].face : -1;
}

// The temporary face plane from three consecutive points of the segment's outline.
bool FacePlaneFromSegment(const ObjectRecord& o, std::int32_t s) {
  if (s < 0 || s > o.lastSegment) return false;
  // Stepping back puts the given segment's start point in the middle of the three points. On an
  // outline P, Q, R, S, the segment starting at Q yields P, Q, R.
  if (o.segments[s].previous >= 0) s = o.segments[s].previous;
  const std::int32_t s1 = o.segments[s].next;
  if (s1 < 0 || s1 > o.lastSegment) return false;
  const std::int32_t s2 = o.segments[s1].next;
  if (s2 < 0 || s2 > o.lastSegment) return false;
  const std::int32_t p0 = o.segments[s].startPoint, p1 = o.segments[s1].startPoint, p2 = o.segments[s2].startPoint;
  if (p0 < 0 || p1 < 0 || p2 < 0 || p0 > o.lastPoint || p1 > o.lastPoint || p2 > o.lastPoint) return false;
  AxisLineRecord axes[3]{};
  BuildPlaneAxes(axes, &o.points[p0], &o.points[p1], &o.points[p2]);
  SetArbitraryPlaneFromAxisLines(&gSnapFacePlane, axes);
  // Set last, so each early return leaves the flag cleared as SnapToObjects had it and a
  // half-found plane is not announced.
  gSnapFacePlaneSet = 1;
  return true;
}

// A segment starting at point p whose face also has a segment starting at q (and at
// r when r is not -1).
std::int32_t SegmentOnFaceWithPoints(const ObjectRecord& o, std::int32_t p, std::int32_t q, std::int32_t r) {
  auto faceHas = [&](std::int32_t face, std::int32_t point) {
    for (std::int32_t s = 0; s <= o.lastSegment; ++s)
      if (o.segments[s].startPoint == point && FaceOfSegment(o, s) == face) return true;
    return false;
  };
  // Two vertices joined by an edge can lie on two faces. Without r the first matching segment in
  // table order decides; with r the face must hold the third vertex too.
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    if (o.segments[s].startPoint != p) continue;
    const std::int32_t face = FaceOfSegment(o, s);
    if (face < 0) continue;
    if (faceHas(face, q) && (r < 0 || faceHas(face, r))) return s;
  }
  return -1;
}

}  // namespace

// Averages the corners of the one ring given, so holes do not count and extra corners pull the
// result. A square from 0 to 4 gives (2, 2); a further corner at (2, 0) on its lower side moves
// that to (2, 1.6). Bad indexes give the origin.
void FaceCentroidOfOutline(const ObjectRecord* o, std::int32_t outline, ModelPoint* out) {
  *out = {0, 0, 0};
  if (!o || outline < 0 || outline > o->lastOutline) return;
  const std::int32_t first = o->outlines[outline].firstSegment;
  if (first < 0 || first > o->lastSegment) return;
  double x = 0, y = 0, z = 0;
  std::int32_t n = 0, s = first;
  for (std::int32_t steps = 0; steps <= o->lastSegment; ++steps) {
    const std::int32_t p = o->segments[s].startPoint;
    if (p >= 0 && p <= o->lastPoint) {
      x += o->points[p].x, y += o->points[p].y, z += o->points[p].z;
      ++n;
    }
    s = o->segments[s].next;
    if (s < 0 || s > o->lastSegment || s == first) break;
  }
  if (n > 0) *out = {x / n, y / n, z / n};
}

// The low 16 bits of command steer the sequence. 0 adds the current snap to it, a nonzero value
// without 0x8000 starts a new sequence with the current snap as its first, and one with 0x8000
// clears it and records nothing. So from a count of 1 the three cases lead to 2, 1 and 0.
void RecordSnapHistory(WindowRecord* window, std::int32_t command) {
  if (!window || window->kind != kModelWindowKind) return;
  if (command & 0xFFFF) {
    gSnapHistoryCount = 0;
    gFirstSnapObject = gFirstSnapPoint = -1;
  }
  if (command & 0x8000) return;
  gPreviousSnap = gCurrentSnap;
  ++gSnapHistoryCount;
}

// Looks for a segment whose face holds both snaps and builds the plane from it. If the snaps share
// no face, or are of different classes or objects, it returns without touching the plane or its
// flag.
void SnapFacePlane(WindowRecord* window) {
  if (!window) return;
  const SnapRecord& a = gCurrentSnap;
  const SnapRecord& b = gPreviousSnap;
  // Inside an instance both snaps lie on the one copy of the same definition object.
  if (!a.snapped || !b.snapped || a.object != b.object || a.object < 0 || a.shape != b.shape) return;
  // The entity is a point index in mode 1, a segment index in modes 2 to 6 and a face index above
  // that. Records of different classes must not be compared, since equal numbers would mean
  // different things.
  auto modeClass = [](std::int16_t m) { return m == 1 ? 0 : m <= 6 ? 1 : 2; };
  if (modeClass(a.mode) != modeClass(b.mode)) return;
  if (a.object > LastObject(*window)) return;
  const ObjectRecord& o = a.shape ? *a.shape : window->project.objects[a.object];
  std::int32_t segment = -1;
  switch (modeClass(a.mode)) {
    case 2:
      if (a.entity == b.entity && a.entity >= 0 && a.entity <= o.lastFace) {
        const std::int32_t outline = o.faces[a.entity].firstOutline;
        if (outline >= 0 && outline <= o.lastOutline) segment = o.outlines[outline].firstSegment;
      }
      break;
    case 1: {
      // The same edge twice fixes no plane, because it can border two faces.
      if (a.entity == b.entity || a.entity < 0 || b.entity < 0 || a.entity > o.lastSegment || b.entity > o.lastSegment)
        break;
      // Each edge can touch two faces, its own and its mate's, so four pairings are tried and the
      // segment kept is one on the shared face. If a lies on face 3 with its mate on face 5, and b
      // lies on face 5, a's mate is chosen.
      const std::int32_t fa = FaceOfSegment(o, a.entity), fb = FaceOfSegment(o, b.entity);
      const std::int32_t ma = o.segments[a.entity].mate, mb = o.segments[b.entity].mate;
      if (fa >= 0 && fa == fb)
        segment = a.entity;
      else if (ma >= 0 && FaceOfSegment(o, ma) == fb)
        segment = ma;
      else if (mb >= 0 && FaceOfSegment(o, mb) == fa)
        segment = a.entity;
      else if (ma >= 0 && mb >= 0 && FaceOfSegment(o, ma) == FaceOfSegment(o, mb))
        segment = ma;
      break;
    }
    default: {
      if (a.entity == b.entity) break;
      // With one snap recorded, the previous one is the first vertex. It is saved here because the
      // next recording overwrites gPreviousSnap. Repeated calls while the cursor moves store the
      // same values again.
      if (gSnapHistoryCount == 1) {
        gFirstSnapObject = b.object;
        gFirstSnapPoint = b.entity;
      }
      std::int32_t third = -1;
      // On the third vertex the first is brought back in, provided it is on the same object and
      // differs from the other two; otherwise two vertices decide alone.
      if (gSnapHistoryCount == 2 && gFirstSnapObject == a.object && gFirstSnapPoint != a.entity &&
          gFirstSnapPoint != b.entity)
        third = gFirstSnapPoint;
      segment = SegmentOnFaceWithPoints(o, a.entity, b.entity, third);
      // Moves to the shared face's segment that starts at the first vertex, so
      // FacePlaneFromSegment centres its three points on that corner.
      if (third >= 0 && segment >= 0) {
        const std::int32_t face = FaceOfSegment(o, segment);
        for (std::int32_t s = 0; s <= o.lastSegment; ++s)
          if (o.segments[s].startPoint == third && FaceOfSegment(o, s) == face) segment = s;
      }
      break;
    }
  }
  if (segment >= 0) FacePlaneFromSegment(o, segment);
}

namespace {

// The crossing nearest the cursor of the world edge (A, B) with the other shown edges,
// plain ones and those inside instances. The plain segment skipSegment of skipObject
// (and its mate) is the edge itself; inside instances the edge itself has the same ends.
std::int16_t SnapToEdgeCrossing(std::int16_t slot, std::int32_t h, std::int32_t v, const ModelPoint* cursorView,
                                const ModelPoint& A, const ModelPoint& B, std::int32_t skipObject,
                                std::int32_t skipSegment, std::int32_t skipMate, std::int16_t tolerance,
                                ModelPoint* out, std::int32_t* otherSegment) {
  const WindowRecord& w = gWindowRecords[slot];
  // The tolerance in view units: as many pixels across.
  ModelPoint zero{0, 0, 0}, across{0, 0, 0};
  // The starting limit is the view distance between pixel 0 and pixel tolerance, so the crossing
  // found must be closer to the cursor than that.
  WindowToViewPoint(slot, 0, 0, &zero);
  WindowToViewPoint(slot, tolerance, 0, &across);
  double best = std::fabs(across.x - zero.x);
  ModelPoint p1, q1;
  if (!ViewEndsOf(slot, A, B, &p1, &q1)) return 0;
  const bool extended = ExtendedIntersections(gWindowRecords[slot]) != 0;
  bool any = false;
  auto consider = [&](const ModelPoint& A2, const ModelPoint& B2, std::int32_t other) {
    ModelPoint p2, q2;
    if (!ViewEndsOf(slot, A2, B2, &p2, &q2)) return;
    // An edge seen end-on is a single point in the view and has no direction to cross with.
    if (p2.x == q2.x && p2.y == q2.y) return;
    double x = 0, y = 0;
    if (!IntersectSegments2D(p1.x, p1.y, q1.x, q1.y, p2.x, p2.y, q2.x, q2.y, 0.0001, &x, &y, 2)) return;
    if (!extended) {
      // The crossing already lies on both lines, so a box test is enough to place it within the
      // edges. The small margin keeps crossings at a shared end from being lost to rounding.
      constexpr double e = 0.0001;
      auto within = [&](const ModelPoint& p, const ModelPoint& q) {
        return x >= std::min(p.x, q.x) - e && x <= std::max(p.x, q.x) + e && y >= std::min(p.y, q.y) - e &&
               y <= std::max(p.y, q.y) + e;
      };
      if (!within(p1, q1) || !within(p2, q2)) return;
    }
    const double d = std::hypot(x - cursorView->x, y - cursorView->y);
    if (d >= best) return;
    // Finds the world point of the screen crossing on each edge separately. For an edge at height
    // 0 passing under one at height 10 the two points differ, and the crossing is refused.
    const ModelPoint w1 = WorldAlong(slot, A, B, p1, q1, FractionAlong(p1, q1, x, y));
    const ModelPoint w2 = WorldAlong(slot, A2, B2, p2, q2, FractionAlong(p2, q2, x, y));
    const double c1[3] = {w1.x, w1.y, w1.z}, c2[3] = {w2.x, w2.y, w2.z};
    // Edges that only cross on the screen do not meet.
    if (!PointsCoincide(c1, c2)) return;
    // The limit shrinks only after the world test, so a false crossing near the cursor cannot hide
    // a real one a little farther away.
    best = d;
    *out = w1;
    if (otherSegment) *otherSegment = other;
    any = true;
  };
  auto same = [](const ModelPoint& a, const ModelPoint& b) {
    const double c1[3] = {a.x, a.y, a.z}, c2[3] = {b.x, b.y, b.z};
    return PointsCoincide(c1, c2);
  };
  for (std::int32_t i = 0; i <= std::min(LastObject(w), w.lastProjection); ++i) {
    const ProjectionRecord* r = CachedProjection(slot, i);
    if (!r) continue;
    // An extended crossing may lie far outside the other object's rectangle, so this shortcut
    // holds only for plain crossings.
    if (!extended && !NearRect(r->bounds, h, v, tolerance)) continue;
    const ObjectRecord& o = w.project.objects[i];
    if (o.symbol) {
      if (i == gSnapExcludedObject) continue;
      ForEachInstanceEdge(slot, i, [&](const ModelPoint& A2, const ModelPoint& B2) {
        // No segment number comes with an instance edge, so the edge is recognised by its ends, in
        // either direction.
        if ((same(A, A2) && same(B, B2)) || (same(A, B2) && same(B, A2))) return;
        consider(A2, B2, -1);
      });
      continue;
    }
    if (!Snapable(w, i)) continue;
    ForEachEdge(o, r, false, [&](std::int32_t s, std::int32_t a, std::int32_t b) {
      if (i == skipObject && (s == skipSegment || s == skipMate)) return;
      // A segment number means something only within skipObject; for an edge of another object the
      // caller gets -1.
      consider(o.points[a], o.points[b], i == skipObject ? s : -1);
    });
  }
  return any ? 1 : 0;
}

}  // namespace

// Checks the indexes and resolves the segment to its two end points before the search. On 0, out
// and otherSegment are left as they were, so the caller must give them starting values.
std::int16_t SnapToIntersection(std::int16_t slot, std::int32_t h, std::int32_t v, const ModelPoint* cursorView,
                                std::int32_t object, std::int32_t segment, std::int16_t tolerance,
                                ModelPoint* out, std::int32_t* otherSegment) {
  if (!ValidSlot(slot)) return 0;
  const WindowRecord& w = gWindowRecords[slot];
  if (object < 0 || object > LastObject(w)) return 0;
  const ObjectRecord& found = w.project.objects[object];
  if (segment < 0 || segment > found.lastSegment) return 0;
  const std::int32_t foundNext = found.segments[segment].next;
  if (foundNext < 0 || foundNext > found.lastSegment) return 0;
  const std::int32_t fa = found.segments[segment].startPoint, fb = found.segments[foundNext].startPoint;
  if (fa < 0 || fb < 0 || fa > found.lastPoint || fb > found.lastPoint) return 0;
  return SnapToEdgeCrossing(slot, h, v, cursorView, found.points[fa], found.points[fb], object, segment,
                            found.segments[segment].mate, tolerance, out, otherSegment);
}

// Both view and point are read as well as written: view is the cursor in view coordinates, and
// point supplies the coordinates the active plane does not take from the snap. When nothing snaps
// both stay unchanged. A null anchor just turns the direction constraint off.
void SnapToObjects(std::int16_t slot, std::int32_t h, std::int32_t v, ModelPoint* view, ModelPoint* point,
                   const ModelPoint* anchor) {
  if (!ValidSlot(slot)) return;
  // Cleared on each call for a valid slot, before the other tests, so a face plane does not
  // outlive the snap it came from.
  gSnapFacePlaneSet = 0;
  WindowRecord& w = gWindowRecords[slot];
  if (w.kind != kModelWindowKind) return;
  const std::int16_t mode = w.objectSnap;
  const Point local = WindowLocalPoint(slot, h, v);
  h = local.h, v = local.v;
  // A negative tolerance becomes 0. The vertex and edge tests are strict, so at 0 no plain vertex
  // or edge can be hit.
  const std::int16_t tolerance = std::max<std::int16_t>(ObjectSnapTolerance(w), 0);
  const bool extended = ExtendedIntersections(w) != 0;
  // In these cases an edge counts as its endless line, so the cursor may be far from the object
  // and the rectangle tests below are dropped.
  const bool anyPosition = mode == 5 || (mode == 6 && extended);
  bool snapped = false;
  ModelPoint snap{0, 0, 0};
  std::int32_t object = -1, entity = -1, extra = 0, kind = kPreHighlightPoint;
  std::int16_t force = 0;
  // Both tables bound the loops, as an object may not have a projection yet.
  const std::int32_t last = std::min(LastObject(w), w.lastProjection);
  bool instanceHit = false;
  if (mode == 1) {
    std::int32_t limit = tolerance;
    for (std::int32_t i = 0; i <= last; ++i) {
      const ProjectionRecord* r = CachedProjection(slot, i);
      if (!r || !NearRect(r->bounds, h, v, tolerance) || !Snapable(w, i)) continue;
      const ObjectRecord& o = w.project.objects[i];
      const bool backfaces = BackFacesHidden(slot, i);
      std::vector<std::uint8_t>* front = nullptr;
      // With back faces hidden, a vertex qualifies if at least one segment starting there belongs
      // to a face not marked as back.
      if (backfaces) {
        front = &Visited(o.lastPoint + 1);
        for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
          const std::int32_t p = o.segments[s].startPoint, face = FaceOfSegment(o, s);
          if (p >= 0 && p <= o.lastPoint && !TestFaceBit(face, r)) (*front)[p] = 1;
        }
      }
      const std::int32_t lastPoint = std::min(r->lastPoint, o.lastPoint);
      for (std::int32_t k = 0; k <= lastPoint; ++k) {
        const std::int32_t dx = std::abs(r->points[2 * k] - h), dy = std::abs(r->points[2 * k + 1] - v);
        // Distance is the larger of the two offsets, and the limit tightens with each hit. With a
        // tolerance of 8, a vertex off by (5, 3) sets the limit to 5, one off by (4, 4) then wins,
        // and one off by (5, 0) after that loses. The first of equals stays.
        if (dx >= limit || dy >= limit) continue;
        if (front && !(*front)[k]) continue;
        object = i, entity = k;
        limit = std::max(dx, dy);
      }
    }
    if (object >= 0) {
      snapped = true;
      snap = w.project.objects[object].points[entity];
    }
    // Inside symbol instances: a nearer vertex of a definition object wins.
    for (std::int32_t i = 0; i <= last; ++i) {
      const ProjectionRecord* r = CachedProjection(slot, i);
      if (!r || !w.project.objects[i].symbol || i == gSnapExcludedObject || !NearRect(r->bounds, h, v, tolerance))
        continue;
      ModelPoint world;
      if (SnapToInstanceVertex(slot, i, h, v, &limit, &world, &gSnapShape)) {
        snapped = true;
        snap = world;
        // From here on entity indexes the definition object, not the instance, so the record and
        // the highlight must carry gSnapShape.object with it.
        instanceHit = true;
        object = i, entity = gSnapShape.entity;
      }
    }
  } else if (mode >= 2 && mode <= 6) {
    double best = tolerance;
    EdgeHit hit;
    for (std::int32_t i = 0; i <= last; ++i) {
      const ProjectionRecord* r = CachedProjection(slot, i);
      if (!r || !Snapable(w, i)) continue;
      if (!anyPosition && !NearRect(r->bounds, h, v, tolerance)) continue;
      const ObjectRecord& o = w.project.objects[i];
      if (r->lastPoint < o.lastPoint) continue;
      ForEachEdge(o, r, BackFacesHidden(slot, i), [&](std::int32_t s, std::int32_t a, std::int32_t b) {
        const double ax = r->points[2 * a], ay = r->points[2 * a + 1];
        const double bx = r->points[2 * b], by = r->points[2 * b + 1];
        if (ax == bx && ay == by) return;
        if (!anyPosition) {
          // A cheap box test before the exact distance, with one pixel to spare. With best at 5
          // and an edge from x = 10 to 50, a cursor at 60 lies beyond 56 and is skipped.
          const double reach = best + 1;
          if (h < std::min(ax, bx) - reach || h > std::max(ax, bx) + reach || v < std::min(ay, by) - reach ||
              v > std::max(ay, by) + reach)
            return;
        }
        double fx = 0, fy = 0, d = 0;
        const std::int16_t near = anyPosition ? ProjectPointOnLine2D(h, v, ax, ay, bx, by, best, &fx, &fy, &d)
                                              : ProjectPointOnSegment2D(h, v, ax, ay, bx, by, best, &fx, &fy, &d);
        if (!near || d >= best) return;
        best = d;
        hit = EdgeHit{i, s, a, b, fx, fy, ax, ay, bx, by};
      });
    }
    InstanceSegmentHit inside{};
    for (std::int32_t i = 0; i <= last; ++i) {
      const ProjectionRecord* r = CachedProjection(slot, i);
      if (!r || !w.project.objects[i].symbol || i == gSnapExcludedObject) continue;
      if (!anyPosition && !NearRect(r->bounds, h, v, tolerance)) continue;
      // Shares best with the plain search, so both kinds of edge compete by the same pixel
      // distance.
      if (SnapToInstanceSegment(slot, i, h, v, anyPosition, &best, &inside, &gSnapShape) == 1) {
        hit.object = -1;
        object = i;
        instanceHit = true;
      }
    }
    if (instanceHit) {
      bool atStart = false;
      entity = gSnapShape.entity, kind = kPreHighlightSegment;
      if (mode <= 5)
        snapped = EdgeModeSnap(slot, mode, view, inside.start, inside.end,
                               EdgeFoot{inside.fx, inside.fy, inside.ax, inside.ay, inside.bx, inside.by}, &snap,
                               &atStart);
      else
        snapped = SnapToEdgeCrossing(slot, h, v, view, inside.start, inside.end, -1, -1, -1, tolerance, &snap,
                                     nullptr) != 0;
      // For an end snap, extra names the vertex that was chosen, as an index into the definition
      // object here.
      if (mode == 2) extra = atStart ? inside.startPoint : inside.endPoint;
      if (mode >= 4) force = 1;
      if (mode == 6) extra = -1;
    } else if (hit.object >= 0) {
      const ObjectRecord& o = w.project.objects[hit.object];
      object = hit.object, entity = hit.segment, kind = kPreHighlightSegment;
      const ModelPoint& A = o.points[hit.start];
      const ModelPoint& B = o.points[hit.end];
      switch (mode) {
        case 2:
        case 3:
        case 4:
        case 5: {
          bool atStart = false;
          snapped = EdgeModeSnap(slot, mode, view, A, B, EdgeFoot{hit.fx, hit.fy, hit.ax, hit.ay, hit.bx, hit.by},
                                 &snap, &atStart);
          if (mode == 2) extra = atStart ? hit.start : hit.end;
          if (mode >= 4) force = 1;
          break;
        }
        default: {
          std::int32_t other = -1;
          // A nearest edge without a crossing in reach leaves snapped false although object and
          // entity are set; the record written at the end then holds -1 for both.
          snapped = SnapToIntersection(slot, h, v, view, hit.object, hit.segment, tolerance, &snap, &other) != 0;
          extra = other;
          break;
        }
      }
    }
  } else if (mode == 7 || mode == 8) {
    std::int32_t face = -1, outline = -1;
    // A face inside a symbol instance in front of any plain face under the cursor wins.
    double insideDepth = -1e300;
    ModelPoint insideCentre{0, 0, 0};
    std::int32_t insideObject = -1;
    for (std::int32_t i = 0; i <= last; ++i) {
      const ProjectionRecord* r = CachedProjection(slot, i);
      if (!r || !w.project.objects[i].symbol || i == gSnapExcludedObject || !NearRect(r->bounds, h, v, tolerance))
        continue;
      if (SnapToInstanceFace(slot, i, h, v, view, &insideDepth, &insideCentre, &gSnapShape)) insideObject = i;
    }
    // The deepest face among the snap's own candidates: an object that may not snap (the
    // one being built, a ghost) lets the face behind it through; a locked one snaps.
    const bool plain =
        FaceUnderCursor(slot, h, v, tolerance, &object, &face, &outline,
                        [](std::int16_t s, std::int32_t i) { return Snapable(gWindowRecords[s], i); }) &&
        object >= 0 && face >= 0;
    // Larger depth is nearer the viewer. A plain face at depth 4 loses to an instance face at 7,
    // at equal depth the plain face stays, and one whose depth cannot be found loses.
    if (insideObject >= 0 && plain) {
      const ObjectRecord& o = w.project.objects[object];
      const std::int32_t outer = o.faces[face].firstOutline;
      double depth = 0;
      if (outer < 0 || outer > o.lastOutline ||
          FaceDepthAtPoint(slot, &o, o.outlines[outer].firstSegment, view, &depth) < 0 || depth < insideDepth)
        object = -1;
    }
    if (insideObject >= 0 && (!plain || object < 0)) {
      instanceHit = true;
      object = insideObject;
      entity = gSnapShape.entity;
      kind = mode == 7 ? kPreHighlightFace : kPreHighlightFaceNoCross;
      snapped = true;
      if (mode == 7) {
        snap = insideCentre;
      } else {
        // Combines the cursor's view position with the depth of the face, then goes back to world
        // coordinates, which gives the point of the face under the cursor.
        snap = {view->x, view->y, insideDepth};
        ViewToWorldAtDepth(slot, &snap, (w.projectionKind & kPerspective) ? 1 : 0);
      }
    } else if (plain) {
      const ObjectRecord& o = w.project.objects[object];
      const std::int32_t outer = o.faces[face].firstOutline;
      entity = face;
      if (mode == 7) {
        FaceCentroidOfOutline(&o, outer, &snap);
        snapped = true;
        kind = kPreHighlightFace;
      } else if (outer >= 0 && outer <= o.lastOutline) {
        double depth = 0;
        // When no depth can be found, snapped stays false and the face is not used.
        if (FaceDepthAtPoint(slot, &o, o.outlines[outer].firstSegment, view, &depth) >= 0) {
          snap = {view->x, view->y, depth};
          ViewToWorldAtDepth(slot, &snap, (w.projectionKind & kPerspective) ? 1 : 0);
          snapped = true;
          kind = kPreHighlightFaceNoCross;
        }
      }
    }
  }
  if (snapped) {
    // Codes 4 to 7 take one coordinate from the snap and keep the rest of the incoming point. At
    // code 4, point (1, 2, 0) with a snap at (8, 9, 5) becomes (1, 2, 5).
    const std::int16_t code = w.activePlane;
    if (code == 4) {
      point->z = snap.z;
    } else if (code == 5) {
      point->x = snap.x;
    } else if (code == 6) {
      point->y = snap.y;
    } else if (code == 7) {
      // The same rule in the axes of planes[3]: both points are turned into plane coordinates, the
      // height off the plane is exchanged, and the result goes back to the world.
      ModelPoint local = *point, target = snap;
      WorldToPlane(&w.planes[3], &local, false);
      WorldToPlane(&w.planes[3], &target, false);
      local.z = target.z;
      PlaneToWorld(&w.planes[3], &local);
      *point = local;
    } else {
      // Changes snap itself rather than point, so the highlight below is given the constrained
      // position too.
      if (w.directionSnap && gToolInputActive && code <= 3 && anchor) ConstrainDirection(slot, anchor, &snap);
      *point = snap;
    }
    // Inside an instance the definition object it lies on is drawn.
    SetPreHighlight(slot, kind, object, entity, extra, force, &snap,
                    instanceHit ? gSnapShape.object : std::shared_ptr<const ObjectRecord>());
    if (!gSnapTargetUnderCursor) {
      gSnapTargetUnderCursor = 1;
      RefreshCursor();
    }
  } else if (gSnapTargetUnderCursor) {
    // Also reached in mode 0, so turning snapping off while on a target still drops the highlight
    // and refreshes the cursor.
    gSnapTargetUnderCursor = 0;
    RefreshCursor();
    ClearPreHighlight(slot, 1);
  } else if (mode != 0) {
    ClearPreHighlight(slot, 1);
  }
  // Must be written before SnapFacePlane runs, which reads the current snap from this global.
  gCurrentSnap = SnapRecord{static_cast<std::int16_t>(snapped ? 1 : 0), mode, snapped ? object : -1,
                            snapped ? entity : -1, slot,
                            snapped && instanceHit ? gSnapShape.object : std::shared_ptr<const ObjectRecord>()};
  if (gSnapHistoryCount != 0) SnapFacePlane(&w);
  // The view position is taken from the final point rather than from snap, because the active
  // plane may have kept some of the old coordinates.
  if (snapped) {
    ModelPoint projected = *point;
    ProjectToView(slot, &projected);
    *view = projected;
  }
}

// Returns 1 once the temporary plane is laid on the snapped face. On each 0 the plane and
// previousCode are left alone.
std::int16_t ApplyPendingSnap(std::int16_t window, std::int16_t* previousCode) {
  if (!ValidSlot(window)) return 0;
  WindowRecord& w = gWindowRecords[window];
  const SnapRecord& c = gCurrentSnap;
  // The window's mode is tested as well as the recorded one, since it may have been switched after
  // the snap was made.
  if (w.kind != kModelWindowKind || (w.objectSnap != 7 && w.objectSnap != 8)) return 0;
  if (!c.snapped || c.window != window || (c.mode != 7 && c.mode != 8)) return 0;
  if (c.object < 0 || c.object > LastObject(w)) return 0;
  // The record holds a bare index, and the object may have been deleted since, so the slot is
  // tested before its faces are read.
  if (!ObjectSlotInUse(&w.project.objects[c.object])) return 0;
  // A face inside an instance is the face of its definition object as placed.
  const ObjectRecord& o = c.shape ? *c.shape : w.project.objects[c.object];
  if (c.entity < 0 || c.entity > o.lastFace) return 0;
  const std::int32_t outline = o.faces[c.entity].firstOutline;
  if (outline < 0 || outline > o.lastOutline) return 0;
  SetTempPlaneOnFace(window, &o, outline, previousCode);
  return 1;
}

// Puts SnapToObjects into the gObjectSnapping hook; code that goes through the hook reaches the
// search only after this has run.
void InstallObjectSnapping() { gObjectSnapping.Install({.snapToObjects = SnapToObjects}); }
