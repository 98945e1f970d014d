/*
 * Finds the face or outline meant by a click, either from two of its edges or from a point inside
 * its boundary. The boundary search tests the faces of eligible objects with an even-odd crossing
 * count, in window pixels for unclipped objects and in view coordinates for clipped ones, and
 * keeps the face whose plane is nearest at the point. With Shift held, the hits also go into the
 * shared candidate list, which is sorted by depth and stepped through. A larger view z counts as
 * nearer.
 */
#include "input/facepick.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "input/picking.h"
#include "input/toolinput.h"
#include "model/picklist.h"
#include "model/arrays.h"
#include "model/colors.h"
#include "model/displaygeom.h"
#include "model/objects.h"
#include "model/projection.h"
#include "model/toolinput.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "toolbox/memory.h"
#include "toolbox/quickdraw.h"
#include "toolbox/sound.h"
#include "views/feedback.h"
#include "views/objectdraw.h"
#include "views/viewclip.h"
#include "views/viewstate.h"

// last is the index of the final entry, -1 when empty, while capacity counts allocated entries.
// The partition step receives just index bounds and reads the entries from here.
FaceCandidateList gFaceCandidates{-1, 0, nullptr};

namespace {

constexpr std::int16_t kPickingInput = 13;
constexpr double kEdgeOn = 1e-12;

// The start points of the closed outline from first, in ring order; empty when the
// ring is broken.
template <class Point2, class PointOf>
std::vector<Point2> RingPoints(const ObjectRecord& o, std::int32_t first, PointOf pointOf) {
  std::vector<Point2> points;
  if (first < 0 || first > o.lastSegment) return points;
  std::int32_t s = first;
  // The step limit ends a chain that falls into a loop not containing first; an intact ring is
  // back at first within lastSegment + 1 steps.
  for (std::int32_t steps = 0; steps <= o.lastSegment; ++steps) {
    const std::int32_t p = o.segments[s].startPoint;
    if (p < 0 || p > o.lastPoint) return {};
    points.push_back(pointOf(p));
    const std::int32_t next = o.segments[s].next;
    if (next < 0 || next > o.lastSegment) return {};
    s = next;
    if (s == first) return points;
  }
  return {};
}

// Crossings of the row y = v at or right of x = h, even-odd. An edge counts at its end,
// never at its start; an edge ending on the row counts 2 when the outline only touches
// the row there (the next point off the row lies on the side it came from), else 1.
template <class Point2, class Truncate>
bool InsideByCrossings(std::vector<Point2> pts, double h, double v, Truncate truncate) {
  const std::size_t n = pts.size();
  if (n < 2) return false;
  // Start on a point off the row, so that no run along the row wraps past the walk's end.
  std::size_t start = n;
  for (std::size_t i = 0; i < n; ++i)
    if (pts[i].y != v) {
      start = i;
      break;
    }
  if (start == n) return false;
  std::rotate(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(start), pts.end());
  // On the diamond (0,0), (5,5), (0,10), (-5,5) with h 0 and v 5, the edge ending at (5,5) comes
  // from y 0 and the outline goes on to y 10, so it counts 1. The corner (-5,5) lies left of h.
  // The total is odd: inside.
  std::int32_t count = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const Point2& p = pts[(k + n - 1) % n];
    const Point2& r = pts[k];
    if (p.y == v) continue;
    if (r.y != v) {
      if ((p.y < v) == (r.y < v)) continue;
      const double dy = r.y - p.y;
      const double x = std::fabs(dy) < FLT_MIN ? p.x : truncate(p.x + (v - p.y) / dy * (r.x - p.x));
      if (x >= h) ++count;
      continue;
    }
    if (r.x < h) continue;
    // This scan must stop, because the rotation put a point off the row at index 0.
    std::size_t j = k + 1;
    while (pts[j % n].y == v) ++j;
    count += (pts[j % n].y < v) == (p.y < v) ? 2 : 1;
  }
  return (count & 1) != 0;
}

struct Pixel {
  double x, y;
};

double TruncateToInteger(double x) { return std::trunc(x); }
double Exact(double x) { return x; }

// The plane through the points' last point with their Newell normal, turned towards
// the viewer: its z at (x, y); false when it is seen edge-on.
bool PlaneDepth(const std::vector<ModelPoint>& pts, const ModelPoint& at, double* depth) {
  if (pts.empty()) return false;
  double n[3] = {0, 0, 0};
  const std::size_t count = pts.size();
  for (std::size_t i = 0; i < count; ++i) {
    const ModelPoint& a = pts[i];
    const ModelPoint& b = pts[(i + 1) % count];
    n[0] += (a.y - b.y) * (a.z + b.z);
    n[1] += (a.z - b.z) * (a.x + b.x);
    n[2] += (a.x - b.x) * (a.y + b.y);
  }
  // Turning the normal leaves the depth unchanged, since numerator and divisor both change sign.
  // For the plane z = x through the origin the normal is proportional to (-1, 0, 1), and the depth
  // at x 3 comes out as 3.
  if (n[2] <= 0) n[0] = -n[0], n[1] = -n[1], n[2] = -n[2];
  // With unit length, the edge-on limit does not depend on the polygon's size.
  NormalizeVectorOrZero(n);
  // Edge-on, the plane has no single depth at the point.
  if (std::fabs(n[2]) <= kEdgeOn) return false;
  const ModelPoint& p = pts.back();
  *depth = p.z - (n[0] * (at.x - p.x) + n[1] * (at.y - p.y)) / n[2];
  return true;
}

// Undoes the highlight PickByTwoEdges puts on its first edge by redrawing the segment in the
// object's own colour slot.
void DrawFirstEdgeBack(std::int16_t window, std::int32_t object, std::int32_t segment) {
  DrawSegmentInViews(window, object, segment, OwnColorSlot(window, object), srcCopy, 0);
}

}  // namespace

// Returns 0 when n more entries already fit, otherwise GrowArray's result, which the caller
// likewise reads as 0 for success. With capacity 10 and last 8 one more fits (9 < 10); with last 9
// the array grows.
std::int16_t GrowFaceCandidates(std::int32_t n) {
  if (n <= 0) n = 10;
  if (gFaceCandidates.last + n < gFaceCandidates.capacity) return 0;
  const std::int32_t grow = RoundUpToMultiple(n, 10);
  return GrowArray(&gFaceCandidates.items, &gFaceCandidates.capacity, sizeof(FaceCandidate), grow);
}

// Moves the pivot, the first entry, to its final place j, with no greater depth before it and no
// smaller one after it. Depths 5, 2, 8, 3 become 5, 2, 3, 8 and then 3, 2, 5, 8, returning 2. The
// downward scan needs no bound check because it stops at the pivot itself.
std::int32_t PartitionFaceCandidatesByDepth(std::int32_t low, std::int32_t high, std::int32_t* split) {
  FaceCandidate* e = gFaceCandidates.items;
  const float pivot = e[low].depth;
  std::int32_t i = low, j = high + 1;
  for (;;) {
    do ++i;
    while (i <= high && e[i].depth < pivot);
    do --j;
    while (e[j].depth > pivot);
    if (i >= j) break;
    std::swap(e[i], e[j]);
  }
  std::swap(e[low], e[j]);
  if (split) *split = j;
  return j;
}

// projected holds an x, y pair per point index. A broken ring yields no points and therefore
// counts as outside.
std::int16_t PointInProjectedOutline(const ObjectRecord* object, const std::int32_t* projected,
                                     std::int32_t firstSegment, std::int32_t h, std::int32_t v) {
  const std::vector<Pixel> pts = RingPoints<Pixel>(*object, firstSegment, [&](std::int32_t p) {
    return Pixel{double(projected[2 * p]), double(projected[2 * p + 1])};
  });
  return InsideByCrossings(pts, h, v, TruncateToInteger) ? 1 : 0;
}

// Gives the depth together with the inside test, so an edge-on polygon returns 0 just as a miss
// does.
std::int16_t PointInClippedOutline(std::int16_t window, const ObjectRecord* object, std::int32_t outline,
                                   const ModelPoint* view, double* depth, std::int16_t perspective,
                                   const double viewRect[4]) {
  if (outline < 0 || outline > object->lastOutline) return 0;
  ModelPoint* polygon = nullptr;
  std::int32_t last = -1;
  if (ClipOutlineToView(window, object, object->outlines[outline].firstSegment, perspective, viewRect, &polygon,
                        &last) != 1)
    return 0;
  // The polygon is copied so that its block can be released before the tests, whichever way they
  // return.
  const std::vector<ModelPoint> pts(polygon, polygon + last + 1);
  DisposePtr(reinterpret_cast<Ptr>(polygon));
  if (!InsideByCrossings(pts, view->x, view->y, Exact)) return 0;
  return ClippedFaceDepthAtPoint(pts.data(), last, view, depth) == 1 ? 1 : 0;
}

// Projects the model points itself rather than using cached pixels, as depth needs z. Returns -1
// without a usable plane (broken ring or edge-on), and 0 when a depth was found but ProjectToView
// flagged at least one point; InsideBoundary rejects just the negative result.
std::int16_t FaceDepthAtPoint(std::int16_t window, const ObjectRecord* object, std::int32_t firstSegment,
                              const ModelPoint* view, double* depth) {
  bool behind = false;
  const std::vector<ModelPoint> pts = RingPoints<ModelPoint>(*object, firstSegment, [&](std::int32_t p) {
    ModelPoint q = object->points[p];
    if (ProjectToView(window, &q)) behind = true;
    return q;
  });
  if (!PlaneDepth(pts, *view, depth)) return -1;
  return behind ? 0 : 1;
}

std::int16_t ClippedFaceDepthAtPoint(const ModelPoint* polygon, std::int32_t last, const ModelPoint* view,
                                     double* depth) {
  if (last < 0) return -1;
  const std::vector<ModelPoint> pts(polygon, polygon + last + 1);
  return PlaneDepth(pts, *view, depth) ? 1 : -1;
}

// Takes the first edge at the given point, highlights it, waits for a second click and looks for
// the face and outline the two edges share. point and object are set once two different edges of
// one object are hit, so they can be filled in even when 0 is returned for want of a common face.
std::int16_t PickByTwoEdges(std::int16_t window, Point* point, std::int16_t aperture, std::int32_t* object,
                            std::int32_t* face, std::int32_t* outline, std::int16_t outlineFlag,
                            std::int16_t ghostChoice, const double* lightDistance) {
  *object = *face = *outline = -1;
  WindowRecord& w = gWindowRecords[window];
  if (w.window) {
    // A copy is converted, because the pick below still needs the point in local coordinates.
    Point global = *point;
    SetPort(w.window);
    LocalToGlobal(&global);
    TrackCursorPoint(window, global.h, global.v, 1, nullptr, nullptr, nullptr);
  }
  std::int32_t o1, f1, l1, s1;
  if (!PickSegmentHit(window, point->h, point->v, aperture, &o1, &f1, &l1, &s1, ghostChoice, -1, 0, lightDistance) ||
      o1 < 0)
    return 0;
  DrawSegmentInViews(window, o1, s1, kHighlightColor, srcCopy, 0);
  // The input kind is switched just for the wait and must be restored on both ways out of the
  // loop.
  const std::int16_t savedKind = gToolInputKind;
  gToolInputKind = kPickingInput;
  Point second{};
  for (;;) {
    const std::int16_t result = TrackToolInput(window, 1, 0, kPickingInput, &second, nullptr, nullptr);
    if (result == kInputPoint) break;
    if (result >= 1 && result <= 4) {
      SysBeep(2);
      DrawFirstEdgeBack(window, o1, s1);
      gToolInputKind = savedKind;
      return 0;
    }
  }
  gToolInputKind = savedKind;
  std::int32_t o2, f2, l2, s2;
  const std::int16_t hit =
      PickSegmentHit(window, second.h, second.v, aperture, &o2, &f2, &l2, &s2, ghostChoice, o1, 0, nullptr);
  // The highlight is removed before the hit is judged, so the returns below need no clean-up.
  DrawFirstEdgeBack(window, o1, s1);
  if (!hit || o2 < 0 || o2 != o1 || s2 == s1) return 0;
  *point = second;
  *object = o1;
  const ObjectRecord& o = gWindowRecords[window].project.objects[o1];
  auto outlineOf = [&](std::int32_t s) {
    return s >= 0 && s <= o.lastSegment ? o.segments[s].outline : std::int32_t(-1);
  };
  auto faceOf = [&](std::int32_t l) { return l >= 0 && l <= o.lastOutline ? o.outlines[l].face : std::int32_t(-1); };
  const std::int32_t la = outlineOf(s1), lb = outlineOf(s2);
  // A missing mate (-1) passes through the bounds checks as outline -1, which common ignores.
  const std::int32_t ma = outlineOf(o.segments[s1].mate), mb = outlineOf(o.segments[s2].mate);
  // The first edge's own side when the second edge has it on either side, else the
  // first edge's far side when the second edge has that.
  auto common = [](std::int32_t a, std::int32_t aMate, std::int32_t b, std::int32_t bMate) {
    if (a >= 0 && (a == b || a == bMate)) return a;
    if (aMate >= 0 && (aMate == b || aMate == bMate)) return aMate;
    return std::int32_t(-1);
  };
  *face = common(faceOf(la), faceOf(ma), faceOf(lb), faceOf(mb));
  *outline = common(la, ma, lb, mb);
  return *face >= 0 && (!outlineFlag || *outline >= 0) ? 1 : 0;
}

namespace {

// Keeps the nearest hit in the output arguments while scanning, and when cycling also records the
// hits so the user can step through them. The aperture merely loosens the bounds test; the outline
// tests use the exact click point.
std::int16_t InsideBoundary(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t aperture,
                            std::int32_t* object, std::int32_t* face, std::int32_t* outline, std::int16_t outlineFlag,
                            std::int16_t ghostChoice, const double* lightDistance, bool cycling,
                            bool (*candidate)(std::int16_t, std::int32_t) = nullptr) {
  if (cycling) gFaceCandidates.last = -1;
  const std::int32_t a =
      lightDistance ? std::min<std::int32_t>(aperture, ClampToInteger<std::int32_t>(*lightDistance)) : aperture;
  *object = *face = *outline = -1;
  double best = -DBL_MAX;
  const WindowRecord& w = gWindowRecords[window];
  ModelPoint view{};
  WindowToViewPoint(window, h, v, &view);
  const std::int32_t width = std::max<std::int32_t>(1, w.drawingRect.right - w.drawingRect.left);
  const std::int32_t height = std::max<std::int32_t>(1, w.drawingRect.bottom - w.drawingRect.top);
  // The clip rectangle grows by one pixel's worth at its low x and high y sides. A view of 0, 0,
  // 400, 200 shown at 400 by 200 pixels becomes -1, 0, 400, 201.
  const double widened[4] = {w.viewRect[0] - (w.viewRect[2] - w.viewRect[0]) / width, w.viewRect[1], w.viewRect[2],
                             w.viewRect[3] + (w.viewRect[3] - w.viewRect[1]) / height};
  const std::int16_t perspective = (w.projectionKind & kPerspective) ? 1 : 0;
  const std::int32_t last = std::min(w.project.lastObject ? *w.project.lastObject : -1, w.lastProjection);
  for (std::int32_t i = last; i >= 0; --i) {
    if (!w.projections || i >= w.projectionCapacity) continue;
    const ProjectionRecord& r = w.projections[i];
    const ObjectRecord& o = w.project.objects[i];
    // A projection whose point count differs from the object's no longer matches it, and indexing
    // its points by the object's segments could run past the end.
    if (r.lastPoint < 0 || !r.points || r.lastPoint != o.lastPoint) continue;
    if (!(h - a < r.bounds.right && h + a > r.bounds.left && v - a < r.bounds.bottom && v + a > r.bounds.top))
      continue;
    // A candidate callback replaces the usual pickable test, so ghostChoice has no effect then.
    if (candidate ? !candidate(window, i) : !IsObjectPickable(window, i, ghostChoice, nullptr)) continue;
    const bool clipped = r.clipState != 0;
    const bool backfaces = BackFacesHidden(window, i);
    auto inside = [&](std::int32_t l, double* depth) {
      if (clipped) return PointInClippedOutline(window, &o, l, &view, depth, perspective, widened) == 1;
      return PointInProjectedOutline(&o, r.points, o.outlines[l].firstSegment, h, v) == 1;
    };
    for (std::int32_t f = 0; f <= o.lastFace; ++f) {
      if (backfaces && TestFaceBit(f, &r)) continue;
      const std::int32_t first = o.faces[f].firstOutline;
      if (first < 0 || first > o.lastOutline) continue;
      const std::int32_t firstSegment = o.outlines[first].firstSegment;
      // Without a previous link the outline is open and encloses nothing.
      if (firstSegment < 0 || firstSegment > o.lastSegment || o.segments[firstSegment].previous < 0) continue;
      std::int32_t taken = -1;
      double depth = 0;
      bool skip = false;
      std::int32_t l = first;
      // Without outlineFlag the point must be inside the first outline and outside the others, so
      // a click in a hole skips this face and one behind it can win. With outlineFlag the last
      // outline containing the point is taken, which may be the hole.
      for (std::int32_t steps = 0; steps <= o.lastOutline; ++steps) {
        double d = 0;
        const bool in = inside(l, &d);
        if (outlineFlag) {
          if (in) taken = l, depth = d;
        } else if (l == first) {
          if (!in) {
            skip = true;
            break;
          }
          taken = l, depth = d;
        } else if (in) {
          skip = true;
          break;
        }
        l = o.outlines[l].next;
        if (l < 0 || l > o.lastOutline || l == first) break;
      }
      if (skip || taken < 0) continue;
      // The pixel test yields no depth, so unclipped faces get theirs here.
      if (!clipped && FaceDepthAtPoint(window, &o, o.outlines[taken].firstSegment, &view, &depth) < 0) continue;
      // The strict comparison keeps the earlier hit on a tie: the higher object index, and within
      // one object the lower face index.
      if (depth > best) {
        best = depth;
        *object = i, *face = f, *outline = taken;
      }
      // If the list cannot grow, the hit is left out of the cycle but still competes as the
      // nearest.
      if (cycling && GrowFaceCandidates(1) == 0)
        gFaceCandidates.items[++gFaceCandidates.last] = FaceCandidate{static_cast<float>(depth), i, taken};
    }
  }
  if (*object < 0) return 0;
  if (!cycling) return 1;
  // The sort is ascending, so the nearest hit ends up at index last, where the stepping starts.
  if (gFaceCandidates.last > 0) QuickSortRange(0, gFaceCandidates.last, PartitionFaceCandidatesByDepth);
  // If Shift has been released by now, the nearest hit from the scan stands.
  if (!ShiftKeyHeld() || gFaceCandidates.last < 0) return 1;
  // From the nearest down, wrapping round, while each click comes with Shift.
  for (std::int32_t k = gFaceCandidates.last;;) {
    const FaceCandidate c = gFaceCandidates.items[k];
    const ObjectRecord& o = w.project.objects[c.object];
    *object = c.object, *outline = c.outline, *face = o.outlines[c.outline].face;
    const std::int32_t shownFace = *face;
    const bool more = ShowPickCandidate(window, c.object, [&] {
      if (outlineFlag)
        DrawOutlineInViews(window, c.object, c.outline, 1, kHighlightColor, srcCopy, 0);
      else
        DrawOutlineInViews(window, c.object, shownFace, 0, kHighlightColor, srcCopy, 0);
    });
    if (!more) break;
    k = k > 0 ? k - 1 : gFaceCandidates.last;
  }
  // The items pointer, capacity and last are reset together; otherwise the next search would write
  // into the released block.
  if (gFaceCandidates.capacity > 0) DisposePtr(reinterpret_cast<Ptr>(gFaceCandidates.items));
  gFaceCandidates = FaceCandidateList{-1, 0, nullptr};
  return 1;
}

}  // namespace

// Shift is sampled here to decide whether hits are collected, and again after the scan to decide
// whether they are stepped through.
std::int16_t PickInsideBoundary(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t aperture,
                                std::int32_t* object, std::int32_t* face, std::int32_t* outline,
                                std::int16_t outlineFlag, std::int16_t ghostChoice, const double* lightDistance) {
  return InsideBoundary(window, h, v, aperture, object, face, outline, outlineFlag, ghostChoice, lightDistance,
                        ShiftKeyHeld());
}

// Never cycles, so it leaves the candidate list untouched and does not wait for clicks. Holes do
// not count as part of the face, since outlineFlag is 0.
std::int16_t FaceUnderCursor(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t aperture,
                             std::int32_t* object, std::int32_t* face, std::int32_t* outline,
                             bool (*candidate)(std::int16_t window, std::int32_t object)) {
  return InsideBoundary(window, h, v, aperture, object, face, outline, 0, 0, nullptr, false, candidate);
}
