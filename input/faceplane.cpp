/*
 * Turns a picked outline into three points and lays the window's temporary plane through them. The
 * outline is sorted into single line, closed ring or open chain; each branch chooses its points
 * and orders them by their turn, which settles the side the plane faces. The geometry checks come
 * before previousCode is written and the plane set, so a 0 result leaves the plane alone, although
 * kind and closed may already be filled in.
 */
#include "input/faceplane.h"

#include <cmath>
#include <utility>

#include "base/errors.h"
#include "input/pickqueries.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/windows.h"
#include "views/planes.h"

namespace {

constexpr std::int16_t kOpeningMessages = 130;

std::int16_t OpeningTurn(std::int16_t axis, const ModelPoint& a, const ModelPoint& b, const ModelPoint& c) {
  return OrientationInCoordinatePlane(axis, &a, &b, &c);
}

}  // namespace

std::int16_t SetPlaneToPickedFace(std::int16_t window, std::int32_t objectIndex, std::int32_t outline,
                                  std::int16_t toolId, std::int16_t* previousCode, std::int16_t* kind,
                                  std::int16_t* closed) {
  WindowRecord& w = gWindowRecords[window];
  const ObjectRecord* o = &w.project.objects[objectIndex];
  *closed = 1;
  // One unmated segment anywhere in the object clears the flag, not only one on the picked
  // outline, so tool 204 also refuses a closed outline on an open object.
  for (std::int32_t s = 0; s <= o->lastSegment; ++s)
    if (o->segments[s].mate < 0) *closed = 0;
  if (toolId == 204 && !*closed) {
    ShowError(kOpeningMessages, 4);
    return 0;
  }
  Plane plane{};
  const std::int32_t firstSegment = o->outlines[outline].firstSegment;
  const std::int32_t second = firstSegment >= 0 ? o->segments[firstSegment].next : -1;
  // A line is stored as two segments, the second only giving the end point. It has no plane of its
  // own, so the plane test below is skipped for it.
  const bool single = o->segments[firstSegment].previous < 0 && second >= 0 && o->segments[second].next < 0;
  if (!single && !OutlinePlaneChecked(o, outline, &plane)) return 0;
  const double normal[3] = {plane.a, plane.b, plane.c};
  const std::int16_t axis = single ? 1 : DominantAxis(normal);
  *kind = single ? -1 : o->segments[firstSegment].previous >= 0 ? 1 : 0;
  if (toolId == 204 && *kind != 1) {
    ShowError(kOpeningMessages, 4);
    return 0;
  }
  if ((toolId == 207 || toolId == 209) && *kind != 1) {
    ShowError(kOpeningMessages, 5);
    return 0;
  }
  ModelPoint p0{}, p1{}, p2{};
  bool unchanged = false;
  if (single) {
    *kind = 0;
    p0 = o->points[o->segments[firstSegment].startPoint];
    p1 = o->points[o->segments[second].startPoint];
    const bool sx = std::fabs(p0.x - p1.x) <= 1e-7, sy = std::fabs(p0.y - p1.y) <= 1e-7,
               sz = std::fabs(p0.z - p1.z) <= 1e-7;
    if (sx && sy && sz) return 0;
    // A line needs a third point off it. From (0, 0, 0) to (10, 0, 0) y and z agree, so the point
    // is (100, 133, 0) and the normal (0, 0, 1330); a line with no equal coordinate takes the
    // origin instead.
    if (sz && !sx)
      p2 = {p0.x + 100, p0.y + 133, p0.z};
    else if (sy)
      p2 = {p0.x + 133, p0.y, p0.z + 100};
    else if (sx)
      p2 = {p0.x, p0.y + 100, p0.z + 133};
    else
      p2 = {0, 0, 0};
    const double n[3] = {(p1.y - p0.y) * (p2.z - p0.z) - (p1.z - p0.z) * (p2.y - p0.y),
                         (p1.z - p0.z) * (p2.x - p0.x) - (p1.x - p0.x) * (p2.z - p0.z),
                         (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x)};
    const std::int16_t lineAxis = DominantAxis(n);
    const std::int16_t turn = OpeningTurn(lineAxis, p0, p2, p1);
    if (turn == 0) return 0;
    // Exchanging the ends reverses the turn of P0, P2, P1, which is positive from here on.
    if (turn < 0) std::swap(p0, p1);
    // The plane runs through P0, P2, P1.
    std::swap(p1, p2);
  } else if (*kind == 1) {
    std::int32_t s = FindPickedSegment(window, objectIndex, o, outline);
    if (s < 0) s = firstSegment;
    const std::int16_t o0 = OutlineOrientation(o, outline, axis);
    if (o0 == 0) return 0;
    // The plane's first two points are the ends of the picked edge; only the third is searched
    // for.
    p0 = o->points[o->segments[s].startPoint];
    p1 = o->points[o->segments[o->segments[s].next].startPoint];
    bool found = false;
    // At most once round the outline: a broken ring ends the walk.
    for (std::int32_t t = o->segments[o->segments[s].next].next, g = 0; t != s && t >= 0 && t <= o->lastSegment &&
                                                                       g <= o->lastSegment;
         t = o->segments[t].next, ++g) {
      p2 = o->points[o->segments[t].startPoint];
      // Beside a reflex corner the next point lies on the wrong side of the edge and would flip
      // the plane, so the walk goes on until a point turns as the whole outline does.
      if (OpeningTurn(axis, p0, p1, p2) == o0) {
        found = true;
        break;
      }
    }
    // Then the points of the face's further outlines, in ring order.
    const std::int32_t face = o->outlines[outline].face;
    for (std::int32_t k = o->outlines[outline].next, g = 0; !found && k != outline && k >= 0 && g <= o->lastOutline;
         k = o->outlines[k].next, ++g) {
      if (face < 0 || o->outlines[k].face != face) break;
      ForEachOutlineSegment(*o, k, [&](std::int32_t t) {
        p2 = o->points[o->segments[t].startPoint];
        found = OpeningTurn(axis, p0, p1, p2) == o0;
        return !found;
      });
    }
    if (!found) {
      // No point fits the picked edge, so the edge is given up for the first corner that turns
      // like the outline.
      ForEachOutlineSegment(*o, outline, [&](std::int32_t t) {
        const std::int32_t u = o->segments[t].next, v = o->segments[u].next;
        const ModelPoint &a = o->points[o->segments[t].startPoint], &b = o->points[o->segments[u].startPoint],
                         &c = o->points[o->segments[v].startPoint];
        if (OpeningTurn(axis, a, b, c) == o0) {
          p0 = a, p1 = b, p2 = c, found = true;
          return false;
        }
        return true;
      });
    }
    // Without such a corner the active plane stays as it is, and the call still succeeds.
    unchanged = !found;
  } else {
    p0 = o->points[o->segments[firstSegment].startPoint];
    p1 = o->points[o->segments[second].startPoint];
    const std::int32_t third = o->segments[second].next;
    if (third < 0) return 0;
    p2 = o->points[o->segments[third].startPoint];
    const std::int16_t turn = OpeningTurn(axis, p0, p1, p2);
    if (turn == 0) return 0;
    if (turn < 0) std::swap(p0, p2);
  }
  *previousCode = w.activePlane;
  if (unchanged) {
    SaveReferencePlanes(window);
    return 1;
  }
  SetTempPlaneThroughPoints(window, &p0, &p1, &p2, previousCode);
  return 1;
}
