/*
 * Lets the cursor snap to points, edges and faces inside a placed symbol instance. Each query
 * walks the instance's definition objects together with their projections, passes over plain texts
 * and compares the rest with the cursor; the snapping queries also leave out objects on layers
 * that do not snap. The best distance or depth so far is passed in and out, so calls for several
 * instances in turn leave the nearest hit among them. With a hit the caller can receive a copy of
 * the definition object in world coordinates, kept while further hits fall on the same object.
 */
#include "input/instancesnapping.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "input/facepick.h"
#include "model/attributes.h"
#include "model/layers.h"
#include "model/lines2d.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/projection.h"
#include "model/windows.h"
#include "symbols/instancewalk.h"
#include "views/drawhelpers.h"
#include "views/instanceprojection.h"
#include "views/viewstate.h"

namespace {

constexpr std::uint8_t kSnapEliminateBackfaces = 1;
constexpr std::int16_t kSnapGhostedFlag = 1;
constexpr std::int16_t kSnapUnsnapableFlag = 16;

// A plain text has no faces to snap to; a 3D text has, as a solid has.
bool PlainText(const ObjectRecord& o) { return o.text && (o.text->kind & 0x3F) < 2; }

bool SnapBackfacesHidden(std::int16_t window) {
  return (gWindowRecords[window].modeOptions[2] & kSnapEliminateBackfaces) != 0;
}

// A definition object takes part in snapping unless it is shown on a project layer
// that does not snap ("Definition Layers" only).
bool DefinitionObjectSnaps(std::int16_t window, bool definitionLayers, const SymbolLevel* level,
                           std::int16_t layer) {
  // Without a layer map, or with a layer outside it, there is nothing to check against and the
  // object snaps; so does one whose map entry is negative.
  if (!definitionLayers || !level || !level->layerMap || layer < 0 || layer >= level->layerCount) return true;
  const std::int16_t mapped = level->layerMap[layer];
  return mapped < 0 || IsLayerSnappable(gWindowRecords[window].layers, mapped) != 0;
}

// The instance itself may attract the cursor.
bool InstanceSnaps(std::int16_t window, const ObjectRecord& o) {
  if (gWindowRecords[window].kind != kModelWindowKind || !o.symbol) return false;
  if (GetObjectAttributeShort(&o, kTagObjectFlags) & (kSnapGhostedFlag | kSnapUnsnapableFlag)) return false;
  // The instance's own layer counts only when definition layers are not shown; otherwise layers
  // are judged object by object in DefinitionObjectSnaps.
  if (!InstanceShowsDefinitionLayers(o.symbol) && !IsLayerSnappable(gWindowRecords[window].layers, o.layer))
    return false;
  return true;
}

// Whether some segment starting at the point lies on a face that faces the viewer.
bool PointTouchesFrontFace(const ObjectRecord& o, const ProjectionRecord& part, std::int32_t point) {
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    const SegmentRecord& g = o.segments[s];
    if (g.startPoint != point || g.outline < 0 || g.outline > o.lastOutline) continue;
    const std::int32_t face = o.outlines[g.outline].face;
    // A set bit marks a face turned away. A segment that belongs to no face has no back to show
    // and counts as front.
    if (face < 0 || !FaceBitSet(&part, face)) return true;
  }
  return false;
}

ModelPoint WorldPointOf(const InstanceWalkItem& item, std::int32_t k) {
  ModelPoint p = item.object->points[k];
  // Box points are written in world coordinates already.
  if (!item.box) TransformPoint(item.matrix, &p);
  return p;
}

// The hit definition object as the shape: the copy kept when it is of the same object
// under the same matrix, else a new copy with its points taken into world coordinates
// (a box's, and those the walk placed already, are there).
void TakeShape(std::int32_t instance, const InstanceWalkItem& item, bool placed, std::int32_t entity,
               InstanceSnapShape* shape) {
  if (!shape) return;
  shape->entity = entity;
  // The matrix is compared too, because one definition object can be placed several times within
  // an instance. A box is copied anew each time, and its source is stored as null.
  const bool same = shape->object && !item.box && shape->instance == instance && shape->source == item.object &&
                    std::memcmp(&shape->matrix, item.matrix, sizeof(Matrix4)) == 0;
  if (same) return;
  // The deleter frees the record's arrays before the record. A new record replaces the old one
  // instead of overwriting it, so anyone still holding the earlier pointer keeps a whole shape.
  auto copy = std::shared_ptr<ObjectRecord>(new ObjectRecord{}, [](ObjectRecord* o) {
    FreeObjectData(o);
    delete o;
  });
  InitObjectRecord(copy.get());
  // Only the geometry: drawing and planes need no more.
  const ObjectRecord& from = *item.object;
  ObjectRecord* to = copy.get();
  // Room is needed for last + 1 entries. If an array cannot grow, the half-built copy is freed on
  // return and the shape is emptied, so no older object is taken for this hit.
  if ((from.lastFace >= 0 && GrowObjectFaces(to, from.lastFace + 1)) ||
      (from.lastOutline >= 0 && GrowObjectOutlines(to, from.lastOutline + 1)) ||
      (from.lastSegment >= 0 && GrowObjectSegments(to, from.lastSegment + 1)) ||
      (from.lastPoint >= 0 && GrowObjectPoints(to, from.lastPoint + 1))) {
    shape->object.reset();
    shape->source = nullptr;
    return;
  }
  std::copy(from.faces, from.faces + (from.lastFace + 1), to->faces);
  std::copy(from.outlines, from.outlines + (from.lastOutline + 1), to->outlines);
  std::copy(from.segments, from.segments + (from.lastSegment + 1), to->segments);
  std::copy(from.points, from.points + (from.lastPoint + 1), to->points);
  to->lastFace = from.lastFace, to->lastOutline = from.lastOutline;
  to->lastSegment = from.lastSegment, to->lastPoint = from.lastPoint;
  // The copy has no attribute store of its own.
  for (std::int32_t i = 0; i <= to->lastFace; ++i) to->faces[i].ring = 0;
  for (std::int32_t i = 0; i <= to->lastOutline; ++i) to->outlines[i].ring = 0;
  for (std::int32_t i = 0; i <= to->lastSegment; ++i) to->segments[i].ring = 0;
  if (!item.box && !placed)
    for (std::int32_t k = 0; k <= copy->lastPoint; ++k) TransformPoint(item.matrix, &copy->points[k]);
  shape->object = std::move(copy);
  shape->instance = instance;
  shape->source = item.box ? nullptr : item.object;
  shape->matrix = *item.matrix;
}

}  // namespace

// Points are numbered through the whole walk, and counter carries the count on from one call to
// the next, so the caller must set it before the first. It is not advanced past the object that
// holds the wanted number.
std::int16_t GetInstanceSnapPoint(std::int16_t window, std::int32_t object, std::int32_t number,
                                  std::int32_t* counter, ModelPoint* point, std::int16_t* hidden) {
  if (hidden) *hidden = 0;
  const bool backfaces = SnapBackfacesHidden(window);
  std::int16_t found = 0;
  VisitInstanceProjection(window, object, false, [&](const InstanceWalkItem& item, const ProjectionRecord& part) {
    if (PlainText(*item.object) || item.object->lastPoint < 0) return std::int16_t{0};
    const std::int32_t n = std::min(part.lastPoint, item.object->lastPoint) + 1;
    if (number < *counter || number >= *counter + n) {
      *counter += n;
      return std::int16_t{0};
    }
    // With counter at 0, 8 points in the first object and 5 in the second, number 10 skips the
    // first, which raises counter to 8, and becomes point 2 of the second.
    const std::int32_t k = number - *counter;
    *point = WorldPointOf(item, k);
    if (hidden && backfaces && part.faceBits) *hidden = PointTouchesFrontFace(*item.object, part, k) ? 0 : 1;
    found = 1;
    return std::int16_t{1};
  });
  return found;
}

// limit is both the pick range in pixels and the best distance so far, measured as the larger of
// the two offsets. From a limit of 5, a point 3 across and 1 down is taken and makes it 3; a later
// one 2 across and 3 down then fails, so among equals the first stays.
std::int16_t SnapToInstanceVertex(std::int16_t window, std::int32_t object, std::int32_t h, std::int32_t v,
                                  std::int32_t* limit, ModelPoint* world, InstanceSnapShape* shape) {
  const ObjectRecord& o = gWindowRecords[window].project.objects[object];
  if (!InstanceSnaps(window, o)) return 0;
  const bool definitionLayers = InstanceShowsDefinitionLayers(o.symbol);
  const bool backfaces = SnapBackfacesHidden(window);
  std::int16_t found = 0;
  VisitInstanceProjection(window, object, false, [&](const InstanceWalkItem& item, const ProjectionRecord& part) {
    const ObjectRecord& d = *item.object;
    if (PlainText(d) || d.lastPoint < 0) return std::int16_t{0};
    if (!item.box && !DefinitionObjectSnaps(window, definitionLayers, item.level, d.layer)) return std::int16_t{0};
    const std::int32_t last = std::min(part.lastPoint, d.lastPoint);
    for (std::int32_t k = 0; k <= last; ++k) {
      const std::int32_t dx = std::abs(part.points[2 * k] - h), dy = std::abs(part.points[2 * k + 1] - v);
      if (dx >= *limit || dy >= *limit) continue;
      // This test scans the object's segments, so it comes after the cheap distance test.
      if (backfaces && part.faceBits && !PointTouchesFrontFace(d, part, k)) continue;
      *world = WorldPointOf(item, k);
      *limit = std::max(dx, dy);
      found = 1;
      TakeShape(object, item, false, k, shape);
    }
    return std::int16_t{0};
  });
  return found;
}

namespace {

// Every shown edge of the instance once (a segment and its mate are one edge), with
// the walk item and projection part it belongs to and its two point numbers.
template <class Visit>
std::int16_t VisitInstanceEdges(std::int16_t window, std::int32_t object, Visit visit) {
  const ObjectRecord& o = gWindowRecords[window].project.objects[object];
  if (!InstanceSnaps(window, o)) return 0;
  const bool definitionLayers = InstanceShowsDefinitionLayers(o.symbol);
  const bool backfaces = SnapBackfacesHidden(window);
  std::vector<std::uint8_t> visited;
  return VisitInstanceProjection(window, object, false, [&](const InstanceWalkItem& item, const ProjectionRecord& part) {
    const ObjectRecord& d = *item.object;
    // The visitors index the projected points by the object's point numbers, so an object whose
    // projection has fewer points is passed over.
    if (PlainText(d) || d.lastSegment < 0 || part.lastPoint < d.lastPoint) return std::int16_t{0};
    if (!item.box && !DefinitionObjectSnaps(window, definitionLayers, item.level, d.layer)) return std::int16_t{0};
    visited.assign(static_cast<std::size_t>(d.lastSegment + 1), 0);
    for (std::int32_t outline = 0; outline <= d.lastOutline; ++outline) {
      const OutlineRecord& ol = d.outlines[outline];
      // Segments of a skipped back face are not marked, so an edge it shares with a front face is
      // still reported from that side.
      if (backfaces && part.faceBits && ol.face >= 0 && FaceBitSet(&part, ol.face)) continue;
      const std::int32_t first = ol.firstSegment;
      if (first < 0 || first > d.lastSegment) continue;
      std::int32_t s = first;
      // A ring that does not return to its first segment is stopped after as many steps as there
      // are segments. In an open outline the last segment has no successor: it only supplies the
      // end point.
      for (std::int32_t steps = 0; steps <= d.lastSegment; ++steps) {
        const std::int32_t next = d.segments[s].next;
        if (next < 0 || next > d.lastSegment) break;
        if (!visited[static_cast<std::size_t>(s)]) {
          visited[static_cast<std::size_t>(s)] = 1;
          const std::int32_t mate = d.segments[s].mate;
          if (mate >= 0 && mate <= d.lastSegment) visited[static_cast<std::size_t>(mate)] = 1;
          const std::int32_t a = d.segments[s].startPoint, b = d.segments[next].startPoint;
          if (a >= 0 && a <= d.lastPoint && b >= 0 && b <= d.lastPoint) visit(item, part, a, b, s);
        }
        s = next;
        if (s == first) break;
      }
    }
    return std::int16_t{0};
  });
}

}  // namespace

std::int16_t SnapToInstanceSegment(std::int16_t window, std::int32_t object, std::int32_t h, std::int32_t v,
                                   bool anyPosition, double* best, InstanceSegmentHit* hit,
                                   InstanceSnapShape* shape) {
  std::int16_t found = 0;
  const WindowRecord& w = gWindowRecords[window];
  const bool perspective = (w.projectionKind & kPerspective) != 0;
  const Rect clip = w.drawingRect;
  const auto inside = [&](double x, double y) {
    return x > clip.left && x < clip.right && y > clip.top && y < clip.bottom;
  };
  const std::int16_t result = VisitInstanceEdges(
      window, object,
      [&](const InstanceWalkItem& item, const ProjectionRecord& part, std::int32_t a, std::int32_t b,
          std::int32_t segment) {
        double ax = part.points[2 * a], ay = part.points[2 * a + 1];
        double bx = part.points[2 * b], by = part.points[2 * b + 1];
        if (perspective && !(inside(ax, ay) && inside(bx, by))) {
          // An end off the window may lie behind the eye: the edge is clipped in space and
          // what is left of it is measured.
          ModelPoint p = WorldPointOf(item, a), q = WorldPointOf(item, b);
          if (ClipProjectSegment(window, &p, &q, nullptr, nullptr) == 0) return;
          if (!ClipSegmentToView(window, &p, &q)) return;
          Point wp{}, wq{};
          ViewToWindowPoint(window, &p, &wp);
          ViewToWindowPoint(window, &q, &wq);
          ax = wp.h, ay = wp.v, bx = wq.h, by = wq.v;
        }
        if (ax == bx && ay == by) return;
        double fx = 0, fy = 0, dist = 0;
        // With anyPosition the edge is extended to an endless line, so the nearest point may lie
        // beyond its ends.
        const std::int16_t near = anyPosition ? ProjectPointOnLine2D(h, v, ax, ay, bx, by, *best, &fx, &fy, &dist)
                                              : ProjectPointOnSegment2D(h, v, ax, ay, bx, by, *best, &fx, &fy, &dist);
        // The hit pairs the edge's full world ends with the screen ends that were measured, which
        // for a clipped edge belong to the remaining part only.
        if (near && dist < *best) {
          *best = dist;
          *hit = InstanceSegmentHit{WorldPointOf(item, a), WorldPointOf(item, b), fx, fy, ax, ay, bx, by, a, b};
          found = 1;
          TakeShape(object, item, false, segment, shape);
        }
      });
  // A walk result of -2 is not treated as a failure: whatever was found until then stands. Other
  // negative results become -1, even after a hit.
  return result < 0 && result != -2 ? -1 : found;
}

// Applies the same filters as edge snapping, so edges lying only on back faces are left out while
// those are hidden, and a mated edge comes once, with both ends in world coordinates.
void ForEachInstanceEdge(std::int16_t window, std::int32_t object,
                         const std::function<void(const ModelPoint&, const ModelPoint&)>& visit) {
  VisitInstanceEdges(window, object,
                     [&](const InstanceWalkItem& item, const ProjectionRecord&, std::int32_t a, std::int32_t b,
                         std::int32_t) {
                       visit(WorldPointOf(item, a), WorldPointOf(item, b));
                     });
}

std::int16_t SnapToInstanceFace(std::int16_t window, std::int32_t object, std::int32_t h, std::int32_t v,
                                const ModelPoint* view, double* depth, ModelPoint* centre,
                                InstanceSnapShape* shape) {
  const ObjectRecord& o = gWindowRecords[window].project.objects[object];
  if (!InstanceSnaps(window, o)) return 0;
  const bool definitionLayers = InstanceShowsDefinitionLayers(o.symbol);
  const bool backfaces = SnapBackfacesHidden(window);
  // A clipped projection (perspective through the instance, or past the pixel range) holds
  // no true pixels for the points off the window: its faces are tested in space, on the
  // outline clipped to the view, as a plain object's are.
  const WindowRecord& w = gWindowRecords[window];
  const std::int32_t width = std::max<std::int32_t>(1, w.drawingRect.right - w.drawingRect.left);
  const std::int32_t height = std::max<std::int32_t>(1, w.drawingRect.bottom - w.drawingRect.top);
  // The view rectangle grows by one pixel at its low x and high y sides. A view from -4 to 4 on
  // 400 pixels gives 8 / 400 = 0.02, so the left side moves to -4.02.
  const double widened[4] = {w.viewRect[0] - (w.viewRect[2] - w.viewRect[0]) / width, w.viewRect[1], w.viewRect[2],
                             w.viewRect[3] + (w.viewRect[3] - w.viewRect[1]) / height};
  const std::int16_t perspective = (w.projectionKind & kPerspective) ? 1 : 0;
  std::int16_t found = 0;
  // The true goes with the placed argument of TakeShape below: the object's points are in world
  // coordinates during this visit, so the centre is summed from them directly and the copy is not
  // transformed again.
  VisitInstanceProjection(window, object, true, [&](const InstanceWalkItem& item, const ProjectionRecord& part) {
    const ObjectRecord& d = *item.object;
    if (PlainText(d) || d.lastFace < 0 || part.lastPoint < d.lastPoint) return std::int16_t{0};
    if (!item.box && !DefinitionObjectSnaps(window, definitionLayers, item.level, d.layer)) return std::int16_t{0};
    const bool clipped = part.clipState != 0;
    auto inside = [&](std::int32_t outline, double* at) {
      if (clipped) return PointInClippedOutline(window, &d, outline, view, at, perspective, widened) == 1;
      return PointInProjectedOutline(&d, part.points, d.outlines[outline].firstSegment, h, v) != 0;
    };
    for (std::int32_t f = 0; f <= d.lastFace; ++f) {
      if (backfaces && part.faceBits && FaceBitSet(&part, f)) continue;
      const std::int32_t first = d.faces[f].firstOutline;
      if (first < 0 || first > d.lastOutline) continue;
      double at = 0;
      if (!inside(first, &at)) continue;
      // A hole under the cursor rejects the face.
      bool hole = false;
      for (std::int32_t k = d.outlines[first].next, guard = 0; k != first && k >= 0 && k <= d.lastOutline &&
                                                              guard <= d.lastOutline && !hole;
           k = d.outlines[k].next, ++guard) {
        double ignored = 0;
        hole = inside(k, &ignored);
      }
      if (hole) continue;
      // Only an edge-on face is dropped. A 0, for a point behind the eye, still comes with a depth
      // and goes on.
      if (!clipped && FaceDepthAtPoint(window, &d, d.outlines[first].firstSegment, view, &at) < 0) continue;
      // A larger view z is nearer, and at equal depth the face found first stays.
      if (at <= *depth) continue;
      // The outline's centre in world coordinates (its points are placed meanwhile).
      ModelPoint sum{0, 0, 0};
      std::int32_t n = 0;
      const std::int32_t start = d.outlines[first].firstSegment;
      // The centre is the mean of the outer outline's points, not its centre of area: the square
      // (0, 0), (4, 0), (4, 4), (0, 4) gives (2, 2), but an extra point at (2, 0) pulls it to (2,
      // 1.6).
      for (std::int32_t s = start, guard = 0; s >= 0 && s <= d.lastSegment && guard <= d.lastSegment; ++guard) {
        const ModelPoint& p = d.points[d.segments[s].startPoint];
        sum.x += p.x, sum.y += p.y, sum.z += p.z;
        ++n;
        s = d.segments[s].next;
        if (s == start) break;
      }
      // Depth is written only after this, so a face without points leaves the caller's best
      // untouched.
      if (n == 0) continue;
      *depth = at;
      *centre = ModelPoint{sum.x / n, sum.y / n, sum.z / n};
      found = 1;
      TakeShape(object, item, true, f, shape);
    }
    return std::int16_t{0};
  });
  return found;
}
