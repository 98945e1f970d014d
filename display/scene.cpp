/*
 * Works on the scene that gScene points to: keeps the ends of its depth list, walks and rebuilds
 * polygon rings, derives facing, plane and bounds, merges points, counts polygons and draws the
 * result. MakeSceneCurrent sets gScene and so has to come first; the functions that read it do
 * nothing or return a neutral value when it is null. Ring walks follow the previous and next
 * links, because array order need not be ring order. DrawHiddenDisplay picks the drawing passes by
 * display mode, and sortState tells a later pass whether the depth order can be reused.
 */
#include "display/scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/progress.h"
#include "display/depthsort.h"
#include "display/hiddenlines.h"
#include "display/images.h"
#include "display/instancesceneentries.h"
#include "display/scenedraw.h"
#include "display/scenememory.h"
#include "base/stringlists.h"
#include "materials/attributes.h"
#include "model/objects.h"
#include "model/windows.h"
#include "views/objectdraw.h"


// A window number outside the slot table sets gScene to null rather than leaving the last scene
// current, so a later call can't work on another window's polygons.
void MakeSceneCurrent(std::int16_t window) {
  gScene = (gWindowRecords && window >= 0 && window < gWindowSlotCount) ? gWindowRecords[window].sceneState : nullptr;
}

void InitDepthList() {
  HiddenScene* s = gScene;
  if (!s) return;
  // The sentinels lie at the two extreme depths and enclose the list, so a polygon linked between
  // them has a neighbour on both sides. An empty list is just the two linked to each other.
  InitSentinel(s->headSentinel, -kFarthest);
  InitSentinel(s->tailSentinel, kFarthest);
  s->head = &s->headSentinel;
  s->tail = &s->tailSentinel;
  s->head->next = s->tail;
  s->tail->previous = s->head;
}

std::size_t RankDepthList(double b[4]) {
  // The extent starts inside out and stays so when the list is empty, so a caller has to look at
  // the returned count before using it.
  b[0] = b[1] = 1e300, b[2] = b[3] = -1e300;
  HiddenScene* s = gScene;
  if (!s || !s->head) return 0;
  std::size_t n = 0;
  for (ScenePolygon* p = s->head->next; p && p != s->tail; p = p->next) {
    p->rank = static_cast<double>(n++);
    b[0] = std::min(b[0], p->bounds[0]), b[1] = std::min(b[1], p->bounds[1]);
    b[2] = std::max(b[2], p->bounds[2]), b[3] = std::max(b[3], p->bounds[3]);
  }
  return n;
}

// Drops only the ends; the polygons keep their own links. A null head is what makes RankDepthList
// and DepthListPosition return 0.
void ClearDepthList() {
  if (!gScene) return;
  gScene->head = gScene->tail = nullptr;
}

// The angle has no field of its own: it is stored in spinLimit, so writing through this reference
// changes that field.
double& HiddenLineEdgeAngle(WindowRecord& w) { return w.spinLimit; }

std::int16_t FirstCorner(const ScenePolygon* p) {
  if (p->lastVertex < 0) return -1;
  std::int16_t i = 0;
  // Counting steps limits the walk to lastVertex + 1 elements, so links that never return to the
  // start can't make it endless.
  for (std::int16_t n = 0; n <= p->lastVertex; ++n) {
    if (p->ring[static_cast<std::size_t>(i)].corner) return i;
    i = p->ring[static_cast<std::size_t>(i)].next;
  }
  return -1;
}

// The walk ends when it comes back to i, so a ring whose only corner is i answers i itself.
std::int16_t PreviousCorner(const ScenePolygon* p, std::int16_t i) {
  std::int16_t j = p->ring[static_cast<std::size_t>(i)].previous;
  for (std::int16_t n = 0; n <= p->lastVertex && j != i; ++n) {
    if (p->ring[static_cast<std::size_t>(j)].corner) return j;
    j = p->ring[static_cast<std::size_t>(j)].previous;
  }
  return i;
}

std::int16_t NextCorner(const ScenePolygon* p, std::int16_t i) {
  std::int16_t j = p->ring[static_cast<std::size_t>(i)].next;
  for (std::int16_t n = 0; n <= p->lastVertex && j != i; ++n) {
    if (p->ring[static_cast<std::size_t>(j)].corner) return j;
    j = p->ring[static_cast<std::size_t>(j)].next;
  }
  return i;
}

void RingInOrder(const ScenePolygon* p, std::vector<RingVertex>& out) {
  out.clear();
  std::int16_t i = 0;
  for (std::int16_t n = 0; n <= p->lastVertex; ++n) {
    out.push_back(p->ring[static_cast<std::size_t>(i)]);
    i = p->ring[static_cast<std::size_t>(i)].next;
    // Element 0 is the start, so a link back to it closes the ring.
    if (i == 0) break;
  }
}

void SetRingFromOrder(ScenePolygon* p, const std::vector<RingVertex>& order) {
  const auto n = static_cast<std::int16_t>(order.size());
  p->ring.clear();
  // Rounds up to whole fours: 5 vertices reserve (5 + 3) / 4 * 4 = 8.
  p->ring.reserve(static_cast<std::size_t>((n + 3) / 4 * 4));
  for (std::int16_t i = 0; i < n; ++i) {
    RingVertex v = order[static_cast<std::size_t>(i)];
    v.previous = static_cast<std::int16_t>(i == 0 ? n - 1 : i - 1);
    v.next = static_cast<std::int16_t>(i == n - 1 ? 0 : i + 1);
    p->ring.push_back(v);
  }
  // An empty order leaves -1 here, which the ring walks take as a polygon without vertices.
  p->lastVertex = static_cast<std::int16_t>(n - 1);
}

// The sign of the turn at the first corner, in x and y only. Previous (0, 1), corner (0, 0) and
// next (1, 0) give 1 * 1 - 0 * 0 = 1, so the facing is 1. One corner speaks for the whole ring
// only if the polygon is convex. A straight or degenerate turn counts as -1.
std::int16_t PolygonFacing(const ScenePolygon* polygon) {
  const std::int16_t qi = FirstCorner(polygon);
  if (qi < 0) return -1;
  const ModelPoint& q = VertexPoint(polygon, qi);
  const ModelPoint& p = VertexPoint(polygon, PreviousCorner(polygon, qi));
  const ModelPoint& s = VertexPoint(polygon, NextCorner(polygon, qi));
  const double v = (p.y - q.y) * (s.x - q.x) - (s.y - q.y) * (p.x - q.x);
  return v >= 1.1754943508222875e-38 ? 1 : -1;
}

// The normal is (previous - corner) x (next - corner). Previous (0, 1, 0), corner at the origin
// and next (1, 0, 0) give (0, 0, -1), so facing 1 goes with a negative c. The plane follows the
// ring order and must be computed again after ReversePolygon.
void ComputePolygonPlane(ScenePolygon* polygon) {
  FacePlane& f = polygon->plane;
  f = FacePlane{0, 0, 0, 0};
  const std::int16_t qi = FirstCorner(polygon);
  if (qi < 0) return;
  const ModelPoint& q = VertexPoint(polygon, qi);
  const ModelPoint& p = VertexPoint(polygon, PreviousCorner(polygon, qi));
  const ModelPoint& s = VertexPoint(polygon, NextCorner(polygon, qi));
  const double ux = p.x - q.x, uy = p.y - q.y, uz = p.z - q.z;
  const double vx = s.x - q.x, vy = s.y - q.y, vz = s.z - q.z;
  double a = uy * vz - uz * vy, b = uz * vx - ux * vz, c = ux * vy - uy * vx;
  const double length = std::sqrt(a * a + b * b + c * c);
  if (length > 1e-9) {
    a /= length, b /= length, c /= length;
  } else {
    // Corners in one line have no normal; zeros avoid dividing by a vanishing length and make the
    // whole plane zero, which a user of the plane can test for.
    a = b = c = 0;
  }
  f = FacePlane{a, b, c, -(a * q.x + b * q.y + c * q.z)};
}

// The order is x min, y min, x max, y max, z min, z max. Bounds go stale when points move;
// ClipPolygonToViewBox decides by them before it looks at the ring.
void ComputePolygonBounds(ScenePolygon* polygon) {
  double* b = polygon->bounds;
  bool first = true;
  for (std::int16_t i = 0; i <= polygon->lastVertex; ++i) {
    if (!polygon->ring[static_cast<std::size_t>(i)].corner) continue;
    const ModelPoint& p = VertexPoint(polygon, i);
    if (first) {
      b[0] = b[2] = p.x, b[1] = b[3] = p.y, b[4] = b[5] = p.z;
      first = false;
      continue;
    }
    b[0] = std::min(b[0], p.x), b[2] = std::max(b[2], p.x);
    b[1] = std::min(b[1], p.y), b[3] = std::max(b[3], p.y);
    b[4] = std::min(b[4], p.z), b[5] = std::max(b[5], p.z);
  }
  if (first)
    for (int k = 0; k < 6; ++k) b[k] = 0;
}

// Elements keep their indexes; only links and edges change. An edge belongs to the side arriving
// at its vertex, so once the direction turns each vertex needs the edge of its old successor: A,
// B, C with edges ca, ab, bc end up with ab, bc, ca.
void ReversePolygon(ScenePolygon* polygon) {
  if (polygon->lastVertex < 0) return;
  auto& r = polygon->ring;
  // Saved because the first step overwrites it and the last vertex of the walk still needs it.
  const std::int8_t firstEdge = r[0].edge;
  std::int16_t i = 0;
  for (std::int16_t n = 0; n <= polygon->lastVertex; ++n) {
    const std::int16_t next = r[static_cast<std::size_t>(i)].next;
    if (next == 0) {
      r[static_cast<std::size_t>(i)].edge = firstEdge;
      break;
    }
    r[static_cast<std::size_t>(i)].edge = r[static_cast<std::size_t>(next)].edge;
    i = next;
  }
  for (std::int16_t k = 0; k <= polygon->lastVertex; ++k) std::swap(r[static_cast<std::size_t>(k)].previous, r[static_cast<std::size_t>(k)].next);
}

namespace {

bool Coincide(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) <= 0.0001 && std::fabs(a.y - b.y) <= 0.0001 && std::fabs(a.z - b.z) <= 0.0001;
}

// Takes the marked elements out of the ring, renumbering the rest.
void RemoveMarked(ScenePolygon* polygon) {
  auto& r = polygon->ring;
  // Going down from the top keeps the indexes still to be visited valid. The neighbours are linked
  // past k before the erase, so the links above k can then simply drop by one.
  for (std::int16_t k = polygon->lastVertex; k >= 0; --k) {
    if (r[static_cast<std::size_t>(k)].corner != 255) continue;
    const RingVertex v = r[static_cast<std::size_t>(k)];
    r[static_cast<std::size_t>(v.previous)].next = v.next;
    r[static_cast<std::size_t>(v.next)].previous = v.previous;
    r.erase(r.begin() + k);
    --polygon->lastVertex;
    for (RingVertex& e : r) {
      if (e.previous > k) --e.previous;
      if (e.next > k) --e.next;
    }
  }
}

}  // namespace

// Merges neighbours that lie on the same spot, but takes out only vertices that aren't corners:
// two coinciding corners both stay. Vertices are marked with 255 first and removed at the end, so
// indexes hold during the walk.
void RemoveCoincidentVertices(ScenePolygon* polygon) {
  if (polygon->lastVertex < 1) return;
  auto& r = polygon->ring;
  std::int16_t i = 0;
  for (std::int16_t n = 0; n <= polygon->lastVertex; ++n) {
    RingVertex& v = r[static_cast<std::size_t>(i)];
    if (v.corner != 255) {
      std::int16_t j = v.next;
      for (std::int16_t m = 0; m < polygon->lastVertex && j != i; ++m) {
        RingVertex& f = r[static_cast<std::size_t>(j)];
        if (f.corner == 255 || !Coincide(VertexPoint(polygon->owner, v), VertexPoint(polygon->owner, f))) break;
        if (!v.corner) {
          v.corner = 255;
          // The side that arrived at v now arrives at f, so f takes over its edge.
          f.edge = v.edge;
          break;
        }
        if (!f.corner) f.corner = 255;
        j = f.next;
      }
    }
    i = v.next;
  }
  RemoveMarked(polygon);
}

// Clears the corner mark but leaves the vertex in the ring. Each cleared corner is skipped by the
// neighbour searches that follow, so a run of collinear corners shrinks step by step. Only x and y
// are compared.
void DropCollinearVertices(ScenePolygon* polygon) {
  for (std::int16_t qi = 0; qi <= polygon->lastVertex; ++qi) {
    if (!polygon->ring[static_cast<std::size_t>(qi)].corner) continue;
    const ModelPoint& q = VertexPoint(polygon, qi);
    const ModelPoint& p = VertexPoint(polygon, PreviousCorner(polygon, qi));
    const ModelPoint& s = VertexPoint(polygon, NextCorner(polygon, qi));
    const bool alongX = std::fabs(p.x - s.x) > std::fabs(p.y - s.y);
    const double a = alongX ? p.x : p.y, b = alongX ? s.x : s.y, c = alongX ? q.x : q.y;
    // Measured along the longer axis. With p at 0 and s at 2, q at 1 is dropped, while q at 3 is
    // the tip of a spike and stays. A q on top of s is dropped but one on top of p is not, so a
    // coinciding pair doesn't lose both.
    const bool between = (a < c && c <= b) || (b <= c && c < a) || (a == b && b == c);
    if (between && std::fabs((p.x - s.x) * (q.y - s.y) - (q.x - s.x) * (p.y - s.y)) < 1e-9)
      polygon->ring[static_cast<std::size_t>(qi)].corner = 0;
  }
}

std::int32_t FindSceneObject(std::int32_t key) {
  const HiddenScene* s = gScene;
  if (!s) return -1;
  for (std::int32_t i = 0; i <= s->lastObject; ++i) {
    const SceneObject* e = s->object(i);
    // Several entries may share a key as parts; a part number above 0 is passed over.
    if (e->key == key && e->partNumber <= 0) return i;
  }
  return -1;
}

std::int32_t CountObjectPolygons(const SceneObject* entry) {
  std::int32_t n = 0;
  for (std::int32_t i = 0; i <= entry->lastPolygon; ++i)
    if (entry->polygon(i)->flags & kPolyDrawable) ++n;
  return n;
}

std::int32_t CountScenePolygons() {
  const HiddenScene* s = gScene;
  if (!s) return 0;
  std::int32_t n = 0;
  for (std::int32_t i = 0; i <= s->lastObject; ++i) n += CountObjectPolygons(s->object(i));
  return n;
}

// Counts from 0. A polygon that isn't in the list gives the length of the list, not an error.
std::int32_t DepthListPosition(const ScenePolygon* polygon) {
  const HiddenScene* s = gScene;
  if (!s || !s->head) return 0;
  std::int32_t n = 0;
  for (const ScenePolygon* p = s->head->next; p && p != polygon && p != s->tail; p = p->next) ++n;
  return n;
}

void ResetPolygonSequence() {
  const HiddenScene* s = gScene;
  if (!s) return;
  for (std::int32_t i = 0; i <= s->lastObject; ++i) {
    SceneObject* e = s->object(i);
    for (std::int32_t j = 0; j <= e->lastPolygon; ++j) e->polygon(j)->sequence = -1;
  }
}

void OpenSceneProgress(std::int16_t window) {
  const WindowRecord& w = gWindowRecords[window];
  std::int16_t phases = 0;
  if (w.displayMode == kDisplayHiddenLine)
    phases = 3;
  else if (w.displayMode == kDisplaySurfaceRender)
    phases = (w.surfaceRenderOptions & kSurfaceShadows) ? 4 : 3;
  OpenProgressWindow(phases, 0, 1);
  // CountScenePolygons is handed over as a function, so it must cope with a scene that isn't there
  // yet; it then returns 0.
  SetProgressCountLabel(GetIndCString(1070, 23), nullptr, CountScenePolygons);
}

namespace {

bool ObjectShown(std::int16_t window, std::int32_t index) {
  const ObjectRecord& o = gWindowRecords[window].project.objects[index];
  if (GetObjectAttributeShort(&o, MakeAttributeTag("OATR")) & kObjectGhosted) return false;
  return ObjectLayerState(window, index) == 1;
}

}  // namespace

void MarkAllObjectsShadingChanged(std::int16_t window) {
  WindowRecord& w = gWindowRecords[window];
  if (!w.project.lastObject) return;
  for (std::int32_t i = 0; i <= *w.project.lastObject; ++i) {
    ObjectRecord& o = w.project.objects[i];
    if (o.lastFace >= 0 || o.text || o.symbol) MarkObjectChanged(&o.changeWord, 4, 255);
  }
}

std::int32_t CountVisibleFaces(std::int16_t window) {
  const WindowRecord& w = gWindowRecords[window];
  if (!w.project.lastObject) return 0;
  std::int32_t n = 0;
  for (std::int32_t i = 0; i <= *w.project.lastObject; ++i) {
    const ObjectRecord& o = w.project.objects[i];
    if ((o.lastFace < 0 && !o.symbol) || !ObjectShown(window, i)) continue;
    n += o.symbol ? CountInstanceFaces(window, i) : o.lastFace + 1;
  }
  return n;
}

// A linear search that returns the first point within tolerance, so the result depends on the
// order in which points were added.
std::int32_t FindScenePoint(const std::vector<ModelPoint>& points, std::int32_t last, const ModelPoint& point) {
  if (last < 0 || points.empty()) return -1;
  for (std::int32_t i = 0; i <= last && i < static_cast<std::int32_t>(points.size()); ++i)
    if (Coincide(points[static_cast<std::size_t>(i)], point)) return i;
  return -1;
}

namespace {

std::int32_t AddPoint(SceneObject* entry, std::vector<ModelPoint>& points, const ModelPoint& point, bool clip) {
  const std::int32_t found = FindScenePoint(points, static_cast<std::int32_t>(points.size()) - 1, point);
  if (found >= 0) return found;
  // Room is made before the point is added; a failure returns -1 and leaves the list as it was.
  if ((clip ? GrowClipPoints(entry, 1) : GrowExtraPoints(entry, 1)) != 0) return -1;
  points.push_back(point);
  return static_cast<std::int32_t>(points.size()) - 1;
}

}  // namespace

std::int32_t AddExtraPoint(SceneObject* entry, const ModelPoint& point) {
  return AddPoint(entry, entry->extraPoints, point, false);
}

std::int32_t AddClipPoint(SceneObject* entry, const ModelPoint& point) {
  return AddPoint(entry, entry->clipPoints, point, true);
}

std::int16_t DrawHiddenLineScene(std::int16_t window, std::int16_t, std::int16_t toImage) {
  const std::int16_t result = RemoveHiddenLines(window, 0, toImage);
  // Any value but 0 makes the next DrawSurfaceRenderScene sort again instead of trusting the list.
  if (gScene) gScene->sortState = 2;
  return result;
}

std::int16_t DrawSurfaceRenderScene(std::int16_t window, std::int16_t draw, std::int16_t quickEdges,
                                    std::int16_t withShadows, std::int16_t showColor) {
  HiddenScene* s = gScene;
  if (!s) return 0;
  SetDisplayListMapping(window);
  std::int16_t result = 0;
  // State 0 means the depth list is in drawing order. Otherwise the sort runs even when draw is 0,
  // and only a result of 0 marks the order as reusable.
  if (s->sortState != 0) {
    result = PaintersSortAndDraw(window, draw, quickEdges, withShadows, showColor);
    s->sortState = result == 0 ? 0 : 1;
  } else if (draw) {
    result = DrawSortedScenePolygons(window, quickEdges, withShadows, showColor);
  }
  FreeClipBuffers();
  return result;
}

std::int16_t DrawHiddenDisplay(std::int16_t window) {
  MakeSceneCurrent(window);
  WindowRecord& w = gWindowRecords[window];
  const std::uint8_t mode = w.displayMode;
  if (!gScene || (mode != kDisplayHiddenLine && mode != kDisplaySurfaceRender) || !gScene->composed) return 0;
  // The image number is 0 while the scene draws and is put back afterwards, also when a pass
  // fails, since the results of the passes are ignored.
  const std::int16_t savedImage = w.currentImageNumber;
  w.currentImageNumber = 0;
  if (mode == kDisplayHiddenLine) {
    DrawHiddenLineScene(window, 0, 1);
  } else {
    const std::uint8_t options = w.surfaceRenderOptions;
    const std::int16_t shadows = (options & kSurfaceShadows) ? 1 : 0;
    const std::int16_t color = (options & kSurfaceNoColor) ? 0 : 1;
    const bool edges = (w.modeOptions[kDisplayFlagsByte] & kShowEdgesFlag) != 0;
    if (!edges) {
      DrawSurfaceRenderScene(window, 1, 0, shadows, color);
    } else if (options & kSurfaceAccurate) {
      DrawSurfaceRenderScene(window, 1, 0, shadows, color);
      // The lines go over the finished surfaces. This pass sets sortState to 2, so the next redraw
      // sorts again.
      DrawHiddenLineScene(window, 0, 1);
    } else {
      DrawSurfaceRenderScene(window, 1, 1, shadows, color);
    }
  }
  gWindowRecords[window].currentImageNumber = savedImage;
  return 0;
}
