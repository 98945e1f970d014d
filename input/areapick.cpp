/*
 * Lets the user drag out a rectangle or a freehand lasso in a window and puts the entities of one
 * level that lie inside it into the window's pick list. The drag yields a bounding rectangle and,
 * for a lasso, a GDI region; the object loop tests cached projections against both, the rectangle
 * first because it is cheap. Containment in a region is decided by subtracting it from the
 * entity's own shape and looking for an empty remainder. Entries are appended while the loop runs
 * and refer to each other through links, so the list is sorted and highlighted after the loop has
 * ended. The region belongs to the picking routine, which deletes it once the lights have been
 * tested too.
 */
#include "input/areapick.h"

#include <algorithm>
#include <new>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "base/listpalettes.h"
#include "base/menuupdates.h"
#include "display/lights.h"
#include "input/holegroups.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "input/pickqueries.h"
#include "materials/attributes.h"
#include "model/arrays.h"
#include "model/groups.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/projection.h"
#include "model/windows.h"
#include "symbols/instances.h"
#include "toolbox/events.h"
#include "toolbox/pens.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "views/drawhelpers.h"
#include "views/objectdraw.h"

namespace {

constexpr std::int16_t kObjectMessages = 133;
constexpr std::int32_t kLassoMemoryPart = 160;
constexpr std::int32_t kGroupMemoryPart = 36;
constexpr std::int16_t kFrameCursor = 2001;
constexpr std::int16_t kLassoCursor = 2002;
constexpr std::int16_t kFramePattern = 4;
constexpr std::int16_t kNoArea = 15;
constexpr std::int16_t kGhostedFlag = 1;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// A region recorded from a closed polygon of window pixels; null when it cannot be made.
RgnHandle PolygonRegion(const std::vector<win32::POINT>& points) {
  // Fewer than three points give an empty region instead of null, so null keeps its one meaning of
  // failure. A lasso that is only a click therefore ends as an empty area, without a memory
  // report.
  if (points.size() < 3) return win32::CreateRectRgn(0, 0, 0, 0);
  // ALTERNATE fills by the even-odd rule: where a lasso crosses itself, a part enclosed twice lies
  // outside the region.
  return win32::CreatePolygonRgn(points.data(), static_cast<int>(points.size()), win32::ALTERNATE);
}

// The shape's region less the area's region is empty; a shape that cannot be made
// counts as not inside.
bool InsideAreaRegion(const std::vector<win32::POINT>& shape, RgnHandle area) {
  RgnHandle part = PolygonRegion(shape);
  if (!part) return false;
  RgnHandle rest = win32::CreateRectRgn(0, 0, 0, 0);
  bool inside = false;
  if (rest) {
    // Only NULLREGION means that nothing of the shape sticks out. A failed CombineRgn returns
    // ERROR, a different value, and so also counts as not inside. A shape without area is empty
    // from the start and counts as inside.
    inside = win32::CombineRgn(rest, part, area, win32::RGN_DIFF) == win32::NULLREGION;
    win32::DeleteObject(rest);
  }
  win32::DeleteObject(part);
  return inside;
}

// Projected points are stored as x, y pairs: point 3 is at entries 6 and 7. The index must have
// been checked by the caller.
win32::POINT Pixel(const std::int32_t* projected, std::int32_t point) {
  return win32::POINT{projected[2 * point], projected[2 * point + 1]};
}

bool ValidPoint(const ObjectRecord& o, std::int32_t p) { return p >= 0 && p <= o.lastPoint; }

// Both far edges are included, so a point may land on right or bottom itself. std::clamp requires
// left <= right and top <= bottom.
void Clamp(Point* p, const Rect& bounds) {
  p->h = std::clamp(p->h, bounds.left, bounds.right);
  p->v = std::clamp(p->v, bounds.top, bounds.bottom);
}

// Calls moved(point clamped into the limits) each time the mouse moves while the button
// is down, waiting for input in between.
template <class Moved>
void WhileButtonDown(Point start, const Rect& limits, Moved moved) {
  Point last = start;
  while (StillDown()) {
    Point m{};
    GetMouse(&m);
    if (m.h == last.h && m.v == last.v) {
      AwaitTrackingInput();
      continue;
    }
    // The position is remembered before clamping because it is compared with what GetMouse
    // reports. While the mouse moves outside the limits, moved may thus get the same clamped point
    // several times.
    last = m;
    Clamp(&m, limits);
    moved(m);
  }
}

// What the object loop noted for the messages after the pick.
struct Refusals {
  std::int16_t group = 0;     // the reason of a refused group
  bool instance = false;      // an instance refused for its definition's layers
};

}  // namespace

// Tests only the bounding box of the projection, edges included. An object without a cached
// projection is not contained.
bool RectContainsProjection(std::int16_t window, const Rect* rect, std::int32_t object) {
  const ProjectionRecord* r = CachedProjection(window, object);
  if (!r) return false;
  const win32::RECT& b = r->bounds;
  return b.left >= rect->left && b.right <= rect->right && b.top >= rect->top && b.bottom <= rect->bottom;
}

// Boxes that share just an edge touch: an area ending at 100 and a projection starting at 100 give
// true. The pick uses this to drop objects before looking at their single entities.
bool RectTouchesProjection(std::int16_t window, const Rect* rect, std::int32_t object) {
  const ProjectionRecord* r = CachedProjection(window, object);
  if (!r) return false;
  const win32::RECT& b = r->bounds;
  return rect->right >= b.left && rect->left <= b.right && rect->bottom >= b.top && rect->top <= b.bottom;
}

// Edges of the rectangle count as inside. With a null region the rectangle alone decides;
// otherwise it saves the region call for points far away.
bool PointInArea(const Rect* rect, RgnHandle region, std::int32_t x, std::int32_t y) {
  if (x < rect->left || x > rect->right || y < rect->top || y > rect->bottom) return false;
  return !region || win32::PtInRegion(region, x, y);
}

bool SegmentInsideRegion(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, RgnHandle region) {
  // A line has no area and would make an empty region, so it is widened by one pixel across its
  // main direction. From (10,10) to (20,12) the segment is flat and becomes (10,10), (20,12),
  // (20,13), (10,11). Steep and exactly diagonal segments are widened in x instead.
  const bool flat = std::abs(y1 - y2) < std::abs(x1 - x2);
  const std::int32_t dx = flat ? 0 : 1, dy = flat ? 1 : 0;
  const std::vector<win32::POINT> shape = {{x1, y1}, {x2, y2}, {x2 + dx, y2 + dy}, {x1 + dx, y1 + dy}};
  return InsideAreaRegion(shape, region);
}

// Handles two kinds of outline. When the first segment has no previous one the chain is open, and
// each segment is tested as a thin strip; otherwise the start points form a closed polygon that is
// tested with its filled interior. The projected array must cover all points of the object.
bool OutlineInsideRegion(const std::int32_t* projected, const ObjectRecord* object, std::int32_t firstSegment,
                         RgnHandle region) {
  const ObjectRecord& o = *object;
  if (firstSegment < 0 || firstSegment > o.lastSegment) return false;
  const std::int32_t outline = o.segments[firstSegment].outline;
  bool inside = true;
  if (o.segments[firstSegment].previous < 0) {
    ForEachOutlineSegment(o, outline, [&](std::int32_t s) {
      const std::int32_t next = o.segments[s].next;
      // The last segment of an open chain has no next one and so no line of its own. Ending the
      // walk here leaves the result of the segments before it.
      if (next < 0 || next > o.lastSegment) return false;
      const std::int32_t a = o.segments[s].startPoint, b = o.segments[next].startPoint;
      if (!ValidPoint(o, a) || !ValidPoint(o, b)) return true;
      const win32::POINT p = Pixel(projected, a), q = Pixel(projected, b);
      inside = SegmentInsideRegion(p.x, p.y, q.x, q.y, region);
      return inside;
    });
    return inside;
  }
  std::vector<win32::POINT> polygon;
  ForEachOutlineSegment(o, outline, [&](std::int32_t s) {
    const std::int32_t p = o.segments[s].startPoint;
    if (ValidPoint(o, p)) polygon.push_back(Pixel(projected, p));
    return true;
  });
  return InsideAreaRegion(polygon, region);
}

// Looks only at the first outline of each face, since the remaining ones do not widen the filled
// shape being tested. An object without usable faces passes, which is why the pick tests the
// bounding box beforehand.
bool ObjectInsideRegion(std::int16_t window, RgnHandle region, std::int32_t object) {
  const WindowRecord& w = gWindowRecords[window];
  const ProjectionRecord* r = CachedProjection(window, object);
  if (!r) return false;
  const ObjectRecord& o = w.project.objects[object];
  // A projection holding fewer points than the object would be read past its end by the outline
  // tests.
  if (r->lastPoint < o.lastPoint) return false;
  for (std::int32_t f = 0; f <= o.lastFace; ++f) {
    const std::int32_t outline = o.faces[f].firstOutline;
    if (outline < 0 || outline > o.lastOutline) continue;
    if (!OutlineInsideRegion(r->points, &o, o.outlines[outline].firstSegment, region)) return false;
  }
  return true;
}

// The first outline is tested as a filled shape against the region, then the points of every
// outline in the face's ring against rectangle and region. The face index must be valid and the
// projected array must cover the object's points. With backFaces set, a face whose bit is set in
// the projection is refused.
bool FaceInArea(std::int16_t window, std::int32_t object, const std::int32_t* projected, std::int32_t face,
                bool backFaces, const Rect* rect, RgnHandle region) {
  const WindowRecord& w = gWindowRecords[window];
  const ObjectRecord& o = w.project.objects[object];
  if (backFaces && TestFaceBit(face, CachedProjection(window, object))) return false;
  const std::int32_t first = o.faces[face].firstOutline;
  if (first < 0 || first > o.lastOutline) return false;
  if (region && !OutlineInsideRegion(projected, &o, o.outlines[first].firstSegment, region)) return false;
  bool inside = true;
  std::int32_t l = first;
  // The ring normally ends on returning to the first outline, as in 4, 7, 4. The step count bounds
  // the walk at the number of outlines, so a damaged ring that never returns to its start still
  // ends.
  for (std::int32_t steps = 0; steps <= o.lastOutline && inside; ++steps) {
    ForEachOutlineSegment(o, l, [&](std::int32_t s) {
      const std::int32_t p = o.segments[s].startPoint;
      if (ValidPoint(o, p)) inside = PointInArea(rect, region, projected[2 * p], projected[2 * p + 1]);
      return inside;
    });
    l = o.outlines[l].next;
    if (l < 0 || l > o.lastOutline || l == first) break;
  }
  return inside;
}

// A non-null region pointer selects the lasso, a null one the rectangle. Returns 1 with rect
// filled, or 0 after a reported memory error, in which case the region is null. On success the
// caller owns the region and must delete it. Null bounds limit the drag to the window's drawing
// rectangle.
std::int16_t TrackAreaSelection(std::int16_t window, Point start, Rect* rect, RgnHandle* region,
                                const Rect* bounds) {
  WindowRecord& w = gWindowRecords[window];
  const Rect limits = bounds ? *bounds : w.drawingRect;
  if (w.window) SetPort(w.window);
  PenState saved;
  GetPenState(&saved);
  Clamp(&start, limits);
  if (region) {
    *region = nullptr;
    ::SetCursor(GetCursor(kLassoCursor));
    // In exclusive-or mode drawing the same line twice restores the pixels, so the path can be
    // taken away without redrawing the window.
    PenMode(srcXor);
    std::vector<win32::POINT> path;
    try {
      // Memory is reserved before the first line is drawn, so this failure leaves nothing on the
      // screen.
      path.reserve(256);
    } catch (const std::bad_alloc&) {
      SetPenState(&saved);
      ReportMemoryError(kLassoMemoryPart, 0);
      return 0;
    }
    try {
      // The path begins with the clamped start point, so it is never empty and path[0] can be used
      // below even when the mouse did not move.
      path.push_back(win32::POINT{start.h, start.v});
      HookMoveTo(start.h, start.v);
      WhileButtonDown(start, limits, [&](Point m) {
        HookLineTo(m.h, m.v);
        path.push_back(win32::POINT{m.h, m.v});
      });
    } catch (const std::bad_alloc&) {
      SetPenState(&saved);
      ReportMemoryError(kLassoMemoryPart, 1);
      return 0;
    }
    // Closes the path on screen as the polygon closes it in the region. The erasing pass must
    // repeat this line as well.
    HookLineTo(start.h, start.v);
    *region = PolygonRegion(path);
    // The path drawn again in exclusive-or takes it away.
    HookMoveTo(path[0].x, path[0].y);
    for (std::size_t k = 1; k < path.size(); ++k) HookLineTo(path[k].x, path[k].y);
    HookLineTo(start.h, start.v);
    SetPenState(&saved);
    SetCursorKind(kToolCursorKind);
    if (!*region) {
      ReportMemoryError(kLassoMemoryPart, 2);
      return 0;
    }
    win32::RECT box{};
    // An empty region has no useful box, so the rectangle collapses to the start point. Its zero
    // width tells the caller that nothing was enclosed.
    if (win32::GetRgnBox(*region, &box) == win32::NULLREGION) box = win32::RECT{start.h, start.v, start.h, start.v};
    *rect = Rect{box.left, box.top, box.right, box.bottom};
    return 1;
  }
  ::SetCursor(GetCursor(kFrameCursor));
  Pattern pattern{};
  GetIndPattern(&pattern, 0, kFramePattern);
  PenPat(&pattern);
  PenMode(srcXor);
  Rect frame{start.h, start.v, start.h, start.v};
  FrameRect(&frame);
  // Each move draws the old frame again to erase it and then draws the new one; the two calls must
  // stay paired around the change of frame. The call after the loop removes the last frame.
  WhileButtonDown(start, limits, [&](Point m) {
    FrameRect(&frame);
    // A drag leftwards or upwards keeps the start column or row.
    if (m.h > start.h)
      frame.left = start.h, frame.right = m.h;
    else
      frame.left = m.h, frame.right = start.h + 1;
    // A drag that stays in the start row takes the second branch and is one pixel high: start row
    // 50 gives 50 to 51. A drag up to 30 gives 30 to 51. Only a click without movement leaves the
    // frame empty.
    if (m.v > start.v)
      frame.top = start.v, frame.bottom = m.v;
    else
      frame.top = m.v, frame.bottom = start.v + 1;
    FrameRect(&frame);
  });
  FrameRect(&frame);
  SetPenState(&saved);
  SetCursorKind(kToolCursorKind);
  *rect = frame;
  return 1;
}

// Returns 1 when the pick list has entries or a light is selected afterwards, including picks made
// before this call; 0 when there is nothing, the level allows no area, or the tracking failed.
std::int16_t PickEntitiesInArea(std::int16_t window, std::int16_t level, const Point* start,
                                std::int16_t ghostChoice) {
  if (level == kNoArea || !ValidSlot(window) || !gWindowRecords[window].pickList) return 0;
  Rect area{};
  RgnHandle region = nullptr;
  if (!TrackAreaSelection(window, *start, &area, gAreaPickLasso ? &region : nullptr, nullptr)) return 0;
  Refusals refused;
  const bool empty = area.right <= area.left || area.bottom <= area.top;
  const WindowRecord& w = gWindowRecords[window];
  // An empty area or a window of another kind gives -1, which skips the object loop. Otherwise the
  // smaller index is taken, so that no object beyond the projected ones is visited.
  const std::int32_t last = empty || w.kind != kModelWindowKind || !w.project.lastObject
                                ? -1
                                : std::min(*w.project.lastObject, w.lastProjection);
  bool full = false;
  auto add = [&](std::int16_t kind, std::int32_t object, std::int32_t sub, std::int16_t* index) {
    const std::int16_t added =
        AddToPickList(window, gWindowRecords[window].pickList, -1, -1, -1, -1, kind, object, sub, index);
    // A result of 0 with a negative index is taken to mean that the list can hold no more, and
    // full then ends the loops. A 0 with an index set lets the pick go on.
    if (added == 0 && *index < 0) full = true;
    return added;
  };
  for (std::int32_t i = 0; i <= last && !full; ++i) {
    const ObjectRecord& o = w.project.objects[i];
    const ProjectionRecord* r = CachedProjection(window, i);
    if (!r) continue;
    const bool definitionLayers = o.symbol && InstanceShowsDefinitionLayers(o.symbol);
    if (!IsObjectPickable(window, i, ghostChoice, nullptr)) {
      // An unpickable instance that shows its definition's layers goes on if its ghosted state
      // matches the choice. The object level then asks again for the reason and can note the
      // refusal for the message at the end.
      const bool ghosted = (GetObjectAttributeShort(&o, kTagObjectFlags) & kGhostedFlag) != 0;
      if (!definitionLayers || (ghosted ? 1 : 0) != ghostChoice) continue;
    }
    const bool backFaces = BackFacesHidden(window, i);
    std::int16_t index = -1;
    switch (level) {
      case kPickObject:
      case kPickAreaObject: {
        if (!RectContainsProjection(window, &area, i) || (region && !ObjectInsideRegion(window, region, i))) break;
        std::int16_t reason = 0;
        if (o.symbol && !IsObjectPickable(window, i, ghostChoice, &reason)) {
          if (reason == 4) refused.instance = true;
          break;
        }
        add(level, i, -1, &index);
        break;
      }
      case kPickGroup: {
        const ProjectModel& p = w.project;
        // A group comes up once for each of its objects in the loop. The member entries are made
        // only when the group entry itself was newly added, with add returning 1.
        const std::int32_t node = TopLevelGroupOf(p.groupNodes, o.groupNode);
        if (node < 0) break;
        ShortList members{-1, 0, nullptr};
        if (!CollectGroupObjects(p.groupNodes, &members, node)) {
          ReportMemoryError(kGroupMemoryPart, members.capacity);
          FreeShortList(&members);
          full = true;
          break;
        }
        bool inside = true, groupRefused = false;
        for (std::int16_t k = 0; k <= members.last; ++k) {
          const std::int32_t m = members.values[k];
          std::int16_t reason = 0;
          // One unpickable member refuses the whole group. The scan goes on, and the reason noted
          // last is the one reported.
          if (!IsObjectPickable(window, m, ghostChoice, &reason)) {
            groupRefused = true;
            refused.group = reason;
            continue;
          }
          if (!RectContainsProjection(window, &area, m) || (region && !ObjectInsideRegion(window, region, m))) {
            inside = false;
            break;
          }
        }
        if (!groupRefused && inside && add(kPickGroup, -1, node, &index) == 1) {
          // Taken before the members are added, because last moves with every entry. With the
          // group at entry 7, members at 8 and 9 both get link 7.
          const std::int16_t group = gWindowRecords[window].pickList->last;
          for (std::int16_t k = 0; k <= members.last && !full; ++k) {
            std::int16_t member = -1;
            if (add(kPickObject, members.values[k], -1, &member) == 1)
              gWindowRecords[window].pickList->entries[gWindowRecords[window].pickList->last].link = group;
          }
        }
        FreeShortList(&members);
        break;
      }
      case kPickPoint:
      case kPickSegment:
      case kPickOutline:
      case kPickFace:
      case kPickHole: {
        if (!RectTouchesProjection(window, &area, i)) break;
        const std::int32_t* px = r->points;
        if (r->lastPoint < o.lastPoint) break;
        auto frontFace = [&](std::int32_t outline) {
          if (!backFaces || outline < 0 || outline > o.lastOutline) return true;
          return TestFaceBit(o.outlines[outline].face, r) == 0;
        };
        if (level == kPickPoint) {
          // With back faces hidden, a point is pickable if at least one segment of a front face
          // starts at it. A corner shared by a front and a back face therefore stays pickable.
          std::vector<std::uint8_t> front;
          if (backFaces) {
            front.assign(static_cast<std::size_t>(o.lastPoint + 1), 0);
            for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
              const SegmentRecord& seg = o.segments[s];
              if (ValidPoint(o, seg.startPoint) && frontFace(seg.outline))
                front[static_cast<std::size_t>(seg.startPoint)] = 1;
            }
          }
          for (std::int32_t p = 0; p <= o.lastPoint && !full; ++p)
            if ((!backFaces || front[static_cast<std::size_t>(p)]) && PointInArea(&area, region, px[2 * p], px[2 * p + 1]))
              add(kPickPoint, i, p, &index);
        } else if (level == kPickSegment) {
          for (std::int32_t s = 0; s <= o.lastSegment && !full; ++s) {
            const SegmentRecord& seg = o.segments[s];
            if (seg.next < 0 || seg.next > o.lastSegment || !frontFace(seg.outline)) continue;
            const std::int32_t a = seg.startPoint, b = o.segments[seg.next].startPoint;
            if (!ValidPoint(o, a) || !ValidPoint(o, b)) continue;
            if (!PointInArea(&area, region, px[2 * a], px[2 * a + 1]) ||
                !PointInArea(&area, region, px[2 * b], px[2 * b + 1]))
              continue;
            // Both ends may lie inside while the middle does not, as with a U-shaped lasso and a
            // segment across its gap. A rectangle is convex and needs no such test.
            if (region && !SegmentInsideRegion(px[2 * a], px[2 * a + 1], px[2 * b], px[2 * b + 1], region)) continue;
            add(kPickSegment, i, s, &index);
          }
        } else if (level == kPickOutline) {
          for (std::int32_t l = 0; l <= o.lastOutline && !full; ++l) {
            if (!frontFace(l)) continue;
            if (region && !OutlineInsideRegion(px, &o, o.outlines[l].firstSegment, region)) continue;
            bool inside = true;
            ForEachOutlineSegment(o, l, [&](std::int32_t s) {
              const std::int32_t p = o.segments[s].startPoint;
              if (ValidPoint(o, p)) inside = PointInArea(&area, region, px[2 * p], px[2 * p + 1]);
              return inside;
            });
            if (inside) add(kPickOutline, i, l, &index);
          }
        } else if (level == kPickFace) {
          for (std::int32_t f = 0; f <= o.lastFace && !full; ++f)
            if (FaceInArea(window, i, px, f, backFaces, &area, region)) add(kPickFace, i, f, &index);
        } else {
          // Holes: the points in the area are marked once for the object.
          std::vector<std::uint8_t> marked(static_cast<std::size_t>(o.lastPoint + 1), 0);
          for (std::int32_t p = 0; p <= o.lastPoint; ++p)
            marked[static_cast<std::size_t>(p)] = PointInArea(&area, region, px[2 * p], px[2 * p + 1]) ? 1 : 0;
          auto allMarked = [&](std::int32_t l) {
            bool all = true;
            ForEachOutlineSegment(o, l, [&](std::int32_t s) {
              const std::int32_t p = o.segments[s].startPoint;
              // A point index out of range fails the outline here, whereas the other area tests
              // pass over such a point.
              all = ValidPoint(o, p) && marked[static_cast<std::size_t>(p)];
              return all;
            });
            return all;
          };
          for (std::int32_t l = 0; l <= o.lastOutline && !full; ++l) {
            const std::int32_t face = o.outlines[l].face;
            // A face's first outline is its outer boundary, so only the further ones can be holes.
            if (face < 0 || face > o.lastFace || o.faces[face].firstOutline == l) continue;
            // An outline entered with an earlier hole of this object is already in the list; its
            // group need not be collected again.
            if (IsEntityInPickList(window, kPickOutline, i, l)) continue;
            if (UserAborted()) break;
            SpinBusyCursor(1);
            if (!allMarked(l)) continue;
            ShortList group{-1, 0, nullptr};
            const std::int16_t found = CollectHoleOutlineGroup(window, &group, i, o.outlines[l].firstSegment);
            if (found == -1) ReportMemoryError(kGroupMemoryPart, group.capacity);
            bool all = found == 1;
            std::int16_t smallest = 32767;
            for (std::int16_t k = 0; all && k <= group.last; ++k) {
              all = allMarked(group.values[k]);
              // The lowest outline index identifies the hole, whichever of its outlines the loop
              // meets first: a group of 9, 5 and 12 is entered as hole 5.
              smallest = std::min(smallest, group.values[k]);
            }
            if (all && add(kPickHole, i, smallest, &index) == 1) {
              for (std::int16_t k = 0; k <= group.last && !full; ++k) {
                std::int16_t outlineEntry = -1;
                if (add(kPickOutline, i, group.values[k], &outlineEntry) == 1) {
                  PickList* list = gWindowRecords[window].pickList;
                  // Here the link is the hole's outline index, the same value as its sub-entity,
                  // and not a list position as for group members.
                  list->entries[list->last].link = smallest;
                }
              }
            }
            FreeShortList(&group);
          }
        }
        break;
      }
      default:
        break;
    }
    SpinBusyCursor(1);
  }
  // An area of no width or height picks nothing, lights included.
  if (!empty) SelectLightsInArea(window, &area, region);
  // The light test above is the last user of the region.
  if (region) win32::DeleteObject(region);
  // Refusals are reported after the loop, so many refused groups bring up one message instead of
  // one each.
  if (refused.group >= 1 && refused.group <= 3) ShowError(kObjectMessages, 44);
  if (refused.group == 4) ShowError(kObjectMessages, 70);
  if (refused.instance && w.kind == kModelWindowKind) ShowError(kObjectMessages, 71);
  PickList* list = gWindowRecords[window].pickList;
  if (list->last >= 0 || AnyLightSelected(window)) {
    // Sorting has to wait until here: the links of group members are set from list positions, and
    // the code above finds a new entry at the end of the list.
    SortAndNormalizePickList(list);
    DrawPickList(window, list, kHighlightColor, 0);
    SpinBusyCursor(2);
    if (auto fn = gMenuUpdates->updateSelectionMenuItems) fn();
    return 1;
  }
  SpinBusyCursor(2);
  return 0;
}
