/*
 * Draws the short-lived graphics over the model views: point markers, highlights of segments,
 * faces, outlines and objects, the snap cross, and the axis lines with their labels. A slot number
 * leads to its window record; model points are then converted through view coordinates to pixels,
 * or come as pixels from the object's cached projection. InViews repeats a drawing in the windows
 * of the same kind, while the highlight functions for one window use the port the caller has set.
 * Marker drawing and its replay share one queue. The snap cross keeps the pixels it covers, so its
 * point must not change between drawing and erasing it.
 */
#include "views/feedback.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/appsettings.h"
#include "model/arrays.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/toolinput.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/windows.h"
#include "model/colors.h"
#include "views/drawhelpers.h"
#include "views/objectdraw.h"
#include "views/planepoint.h"
#include "views/planes.h"
#include "views/redraw.h"
#include "views/projector.h"
#include "views/viewstate.h"

// last is the index of the newest entry, so -1 means empty. With no storage and capacity 0, the
// first queued marker makes the array grow.
MarkerQueue gMarkerQueue{0, -1, nullptr, 0};
// MarkerPoint reaches object snapping through this table and leaves the point as it is while
// snapToObjects is null.
UpwardInterface<ObjectSnapping> gObjectSnapping("ObjectSnapping");

namespace {

constexpr std::int32_t kQueueChunk = 10;
constexpr std::int16_t kPointSize = 4;
constexpr std::int16_t kGreyPattern = 4;
constexpr std::int16_t kSnapArm = 8;
// The centre pixel plus 8 on either side: 17 pixels for an arm line, 34 for the row and column
// together.
constexpr std::int32_t kSnapPixels = 2 * kSnapArm + 1;
constexpr std::uint8_t kShowObjectColor = 1;
constexpr std::int16_t kLabelTexts = 2048;
constexpr std::int16_t kLabelSize = 9;
constexpr std::int16_t kTransparentText = 1;  // srcOr
// Half length given to the world axes in a standard view; clipping then cuts them to the view
// rectangle.
constexpr double kStandardViewExtent = 100000000.0;
// Start value of the search for the nearest border crossing; a crossing this far away or farther
// gets no label.
constexpr double kFarLabel = 100000000000.0;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

std::int16_t ContrastColor(std::int16_t slot) { return PickByBackgroundLightness(slot, 0); }

bool ShowsObjectColor(const WindowRecord& w) { return (w.modeOptions[0] & kShowObjectColor) != 0; }

// The pattern stays in the current port until it is replaced or PenNormal resets it.
void GreyPen() {
  Pattern grey{};
  GetIndPattern(&grey, 0, kGreyPattern);
  PenPat(&grey);
}

// The colour of a segment or outline highlight: the special colour stays (grey on a
// 1-bit screen), another one becomes the contrast colour unless objects show theirs.
std::int16_t HighlightColor(std::int16_t slot, std::int16_t color, std::int16_t special) {
  // special is the one colour slot the caller treats as its own: pre-highlight in the functions
  // for one window, selection in those that go through InViews. Besides choosing a colour this may
  // change the pen pattern, so call it just before drawing.
  const WindowRecord& w = gWindowRecords[slot];
  if (color == special) {
    if (w.screenDepth == 1) GreyPen();
    return color;
  }
  return ShowsObjectColor(w) ? color : ContrastColor(slot);
}

// The arm of a marker of size pixels, in view units.
double ArmLength(std::int16_t slot, std::int16_t size) {
  // Maps two window points size pixels apart and takes the horizontal distance, so a marker keeps
  // its pixel size at any zoom. With half a view unit per pixel, size 4 gives 2. Callers add the
  // result to world or plane coordinates, so an arm seen at a slant looks shorter.
  ModelPoint a{0, 0, 0}, b{0, 0, 0};
  WindowToViewPoint(slot, 0, 0, &a);
  WindowToViewPoint(slot, size, size, &b);
  return std::fabs(b.x - a.x);
}

// A marker's point: the window point on the active plane, or the world point.
ModelPoint MarkerPoint(std::int16_t slot, const Point* windowPoint, const ModelPoint* worldPoint, bool snap) {
  // A world point is returned untouched, whatever snap says; the caller has made sure that one of
  // the two pointers is set.
  if (!windowPoint) return *worldPoint;
  WindowRecord& w = gWindowRecords[slot];
  ModelPoint view{0, 0, 0};
  WindowToViewPoint(slot, windowPoint->h, windowPoint->v, &view);
  ModelPoint point = view;
  ViewToPlanePoint(slot, &point);
  // Grid, direction and object snapping run in this order on the same point, so each starts from
  // what the one before left. Object snapping comes last and also gets the unsnapped view point.
  if (snap) {
    if (w.gridSnap) SnapToGrid(slot, &point);
    // The direction is taken from the last click, which is used here only while tool input is
    // active.
    if (w.directionSnap && gToolInputActive && w.activePlane < 4) ConstrainDirection(slot, &gLastClickPoint, &point);
    if (w.objectSnap) {
      // LocalToGlobal converts from the current port, so the port must already be this window's
      // when objectSnap is on.
      Point global = *windowPoint;
      LocalToGlobal(&global);
      if (auto f = gObjectSnapping->snapToObjects) f(slot, global.h, global.v, &view, &point, &gLastClickPoint);
    }
  }
  return point;
}

// The two lines of a marker through p in the input plane.
void MarkerLines(std::int16_t slot, const ModelPoint& p, double d, bool onPlane, ModelPoint ends[4]) {
  // ends[0] and ends[1] are the first line, ends[2] and ends[3] the second. In input plane 0, p =
  // (10, 20, 0) with d = 2 gives (8, 20, 0) to (12, 20, 0) and (10, 18, 0) to (10, 22, 0).
  const WindowRecord& w = gWindowRecords[slot];
  for (int i = 0; i < 4; ++i) ends[i] = p;
  switch (w.inputPlane) {
    case 0:
      ends[0].x -= d, ends[1].x += d, ends[2].y -= d, ends[3].y += d;
      break;
    case 1:
      ends[0].z -= d, ends[1].z += d, ends[2].y -= d, ends[3].y += d;
      break;
    case 2:
      ends[0].x -= d, ends[1].x += d, ends[2].z -= d, ends[3].z += d;
      break;
    default: {
      // Any other input plane uses the axes of planes[3]: the arms are laid out in plane
      // coordinates and the four ends are then turned back to world. A point that came from the
      // window gets z = 0, so that it lies exactly in the plane.
      const ReferencePlane* plane = &w.planes[3];
      ModelPoint local = p;
      WorldToPlane(plane, &local, onPlane);
      for (int i = 0; i < 4; ++i) {
        ends[i] = local;
        if (onPlane) ends[i].z = 0;
      }
      ends[0].x -= d, ends[1].x += d, ends[2].y -= d, ends[3].y += d;
      for (int i = 0; i < 4; ++i) PlaneToWorld(plane, &ends[i]);
      break;
    }
  }
}

// Runs draw over the queue, then restores the queue switch and the port, since drawing changes the
// port from marker to marker. newestFirst must come with empty: that loop ends only because each
// entry is dropped after it is drawn.
template <class Draw>
void ForQueued(bool newestFirst, bool empty, Draw draw) {
  GrafPtr saved = CurrentPort();
  const std::int32_t on = gMarkerQueue.on;
  gMarkerQueue.on = 0;  // drawing them must not queue them again
  if (newestFirst) {
    while (gMarkerQueue.last >= 0) {
      draw(gMarkerQueue.entries[gMarkerQueue.last]);
      if (empty) --gMarkerQueue.last;
    }
  } else {
    for (std::int32_t i = 0; i <= gMarkerQueue.last; ++i) draw(gMarkerQueue.entries[i]);
  }
  gMarkerQueue.on = on;
  if (saved) SetPort(saved);
}

// A marker whose window no longer exists is passed over. The stored world point is already
// resolved, so it is drawn without snapping; snapping again could move it.
void DrawQueued(const QueuedMarker& m, std::int16_t color, std::int16_t size, std::int16_t penMode) {
  const std::int16_t slot = static_cast<std::int16_t>(m.window);
  if (!ValidSlot(slot) || !gWindowRecords[slot].window) return;
  SetPort(gWindowRecords[slot].window);
  DrawPointMarker(slot, nullptr, &m.point, color, size, penMode, 0);
}

// Calls draw(slot, record) in every window of the project that has the window's kind
// (or the window alone), with the port set and drawing going into its redraw buffer.
template <class Draw>
void InViews(std::int16_t slot, std::int16_t oneWindow, bool redirect, Draw draw) {
  // Starts at slot and follows nextWindow until the chain comes back to slot or leaves the valid
  // range. Windows of another kind are stepped over, not taken as the end.
  if (!ValidSlot(slot)) return;
  GrafPtr saved = CurrentPort();
  const std::int16_t kind = gWindowRecords[slot].kind;
  std::int16_t s = slot;
  // The count bounds the walk, so a chain that never returns to slot still ends.
  for (std::int16_t n = 0; n < gWindowSlotCount; ++n) {
    WindowRecord& w = gWindowRecords[s];
    if (w.kind == kind && w.window) {
      // With oneWindow the port is neither set nor restored: the caller must have set it to this
      // window.
      if (!oneWindow) SetPort(w.window);
      // 0 means that drawing now goes into the buffer; only then is it ended after draw, so the
      // two calls stay paired.
      const bool redirected = redirect && BeginRedrawBufferDrawing(&w, w.redrawBuffer) == 0;
      draw(s, w);
      if (redirected) EndRedrawBufferDrawing(&w, w.redrawBuffer);
    }
    if (oneWindow) break;
    s = w.nextWindow;
    if (s == slot || !ValidSlot(s)) break;
  }
  if (!oneWindow && saved) SetPort(saved);
}

// Draws and reports the line to the redraw buffer in one step, so that both get the same end
// points.
void Line(WindowRecord& w, Point a, Point b) {
  HookMoveTo(a.h, a.v);
  HookLineTo(b.h, b.v);
  AddRedrawBufferDirtyLine(w.redrawBuffer, a.h, a.v, b.h, b.v);
}

// The segments of one outline from its first, each drawn to its next.
template <class Edge>
void WalkOutline(const ObjectRecord& o, std::int32_t outline, Edge edge) {
  // A segment stores only its start point, and its end is the start of the next one, which is why
  // edge gets both indices. Segments 4, 5, 6, 7 linked in a ring give (4,5), (5,6), (6,7), (7,4).
  // The walk also stops at a link out of range, and after lastSegment + 1 steps, so damaged links
  // cannot loop forever.
  if (outline < 0 || outline > o.lastOutline) return;
  const std::int32_t first = o.outlines[outline].firstSegment;
  std::int32_t s = first;
  for (std::int32_t k = 0; k <= o.lastSegment && s >= 0 && s <= o.lastSegment; ++k) {
    const std::int32_t next = o.segments[s].next;
    if (next < 0 || next > o.lastSegment) break;
    edge(s, next);
    s = next;
    if (s == first) break;
  }
}

// The outlines of a face from its first along the next links.
template <class Each>
void WalkFaceOutlines(const ObjectRecord& o, std::int32_t face, Each each) {
  // Ends when the links return to the first outline or leave the valid range; the step count
  // guards against a ring that misses the first one.
  if (face < 0 || face > o.lastFace) return;
  const std::int32_t first = o.faces[face].firstOutline;
  std::int32_t outline = first;
  for (std::int32_t k = 0; k <= o.lastOutline && outline >= 0 && outline <= o.lastOutline; ++k) {
    each(outline);
    outline = o.outlines[outline].next;
    if (outline == first) break;
  }
}

// The text comes as a Pascal string with its length in the first byte. The zeroed buffer gives an
// empty label if nothing is written to it.
std::string LabelText(std::int16_t index) {
  unsigned char text[256] = {};
  GetIndString(text, kLabelTexts, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The right and bottom edges lie outside, as in the toolbox's rectangles.
bool InRect(const Rect& r, Point p) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

// Whether a view point lies within a pixel and a half of the line of a world axis.
bool OnWorldAxisLine(const WindowRecord& w, const ModelPoint& p) {
  // The distance is the cross product of the axis direction and the offset to p, divided by the
  // axis length. It is measured to the endless line, not to the piece between the ends. A view 200
  // units wide on 400 pixels has a pixel of 0.5, so up to 0.75 units counts as on the line.
  const double pixel = w.pixelWidth > 0 ? w.viewWidth / w.pixelWidth : 0;
  for (const AxisLineRecord& a : w.worldAxes) {
    const double dx = a.viewEnd.x - a.viewStart.x, dy = a.viewEnd.y - a.viewStart.y;
    const double length = std::hypot(dx, dy);
    // An axis seen end on has no length in the view and no direction to measure from.
    if (!(length > 0)) continue;
    const double distance = std::fabs((p.x - a.viewStart.x) * dy - (p.y - a.viewStart.y) * dx) / length;
    if (distance <= 1.5 * pixel) return true;
  }
  return false;
}

}  // namespace

// Draws in the current port and leaves the pen normal. windowPoint wins when both points are
// given, and snap matters only for it. The arms lie in the window's input plane, so the same point
// can look different after that plane changes.
void DrawPointMarker(std::int16_t slot, const Point* windowPoint, const ModelPoint* worldPoint, std::int16_t color,
                     std::int16_t size, std::int16_t penMode, std::int16_t snap) {
  if ((!windowPoint && !worldPoint) || !ValidSlot(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  PenColor(w, color);
  PenMode(penMode);
  const double d = ArmLength(slot, size);
  const ModelPoint p = MarkerPoint(slot, windowPoint, worldPoint, snap != 0);
  // The resolved world point is queued, so a later replay needs neither the mouse position nor the
  // snap settings of this moment.
  if (gMarkerQueue.on) QueuePointMarker(slot, &p);
  ModelPoint ends[4];
  MarkerLines(slot, p, d, windowPoint != nullptr, ends);
  for (int line = 0; line < 2; ++line) {
    Point a{}, b{};
    WorldToWindowPoint(slot, &ends[2 * line], &a);
    WorldToWindowPoint(slot, &ends[2 * line + 1], &b);
    Line(w, a, b);
  }
  PenNormal();
}

void QueuePointMarker(std::int16_t slot, const ModelPoint* point) {
  if (!point) return;
  // last + 1 is the number of entries: with room for 10 and last at 9, the eleventh marker makes
  // the array grow. last moves only once there is room.
  if (gMarkerQueue.last + 1 >= gMarkerQueue.capacity &&
      GrowArray(&gMarkerQueue.entries, &gMarkerQueue.capacity, sizeof(QueuedMarker), kQueueChunk) != 0)
    return;  // the marker is shown but not queued
  gMarkerQueue.entries[++gMarkerQueue.last] = QueuedMarker{*point, slot};
}

// Oldest first, and the queue keeps its entries, so this can be repeated.
void RedrawQueuedMarkers(std::int16_t color, std::int16_t size, std::int16_t penMode) {
  ForQueued(false, false, [&](const QueuedMarker& m) { DrawQueued(m, color, size, penMode); });
}

// Newest first, and each marker leaves the queue after it is drawn; a second call finds nothing.
void DrawQueuedMarkers(std::int16_t color, std::int16_t size, std::int16_t penMode) {
  ForQueued(true, true, [&](const QueuedMarker& m) { DrawQueued(m, color, size, penMode); });
}

// Works in window pixels, without model coordinates or input plane. The colour is whatever the
// port's pen has.
void DrawWindowCross(std::int16_t slot, std::int32_t h, std::int32_t v, std::int16_t s, std::int16_t penMode) {
  if (!ValidSlot(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  PenMode(penMode);
  Line(w, Point{h - s, v}, Point{h + s, v});
  Line(w, Point{h, v - s}, Point{h, v + s});
  PenNormal();
}

// Bounds a cube of half side d around the point instead of the two arms, so the area covers a
// marker drawn in any input plane. A window point is not snapped here, so a snapped marker has to
// be given by its world point.
void InvalidatePointMarker(std::int16_t slot, const Point* windowPoint, const ModelPoint* worldPoint,
                           std::int16_t size) {
  if ((!windowPoint && !worldPoint) || !ValidSlot(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  const double d = ArmLength(slot, size);
  const ModelPoint p = MarkerPoint(slot, windowPoint, worldPoint, false);
  // An inside-out rectangle, which the first corner replaces entirely.
  Rect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int corner = 0; corner < 8; ++corner) {
    // Bits 0, 1 and 2 of corner choose the sign for x, y and z: corner 5 is +d, -d, +d.
    ModelPoint c{p.x + ((corner & 1) ? d : -d), p.y + ((corner & 2) ? d : -d), p.z + ((corner & 4) ? d : -d)};
    Point q{};
    WorldToWindowPoint(slot, &c, &q);
    r.left = std::min(r.left, q.h), r.top = std::min(r.top, q.v);
    r.right = std::max(r.right, q.h), r.bottom = std::max(r.bottom, q.v);
  }
  // Right and bottom are exclusive, so one more pixel takes in the outermost points.
  r.right += 1;
  r.bottom += 1;
  InvalidateViewRect(w.redrawBuffer, &r);
}

// Tells DrawSegmentLine where pixels come from. Bit 0: clip and project in perspective; bit 1:
// project, then clip to the view; 0: the cached screen points can be used. An object outside the
// cache also gives 0, so callers test ObjectInCache themselves.
std::int16_t ObjectProjectionFlags(const WindowRecord& w, std::int32_t object) {
  if (!ObjectInCache(w, object)) return 0;
  const std::int16_t clip = w.projections[object].clipState;
  std::int16_t flags = 0;
  if ((w.projectionKind & kPerspective) && clip == 1) flags |= 1;
  if (clip == 2) flags |= 2;
  return flags;
}

// Points are stored as h, v pairs: point 3 is at 6 and 7. The span only borrows the record's
// memory, so it must not be kept across a change of the cache. It is empty when there is no array
// or lastPoint does not fit the capacity.
std::span<const std::int32_t> CachedScreenPoints(const ProjectionRecord& record) {
  if (!record.points || record.lastPoint < 0 || record.lastPoint >= record.pointCapacity) return {};
  return {record.points, 2 * static_cast<std::size_t>(record.lastPoint + 1)};
}

// Draws from segment's start point to next's, either from the cache or by projecting the world
// points, as flags decide. Bad indices draw nothing, and so do flags of 0 with an empty span.
// Colour, pen mode and port are the caller's.
void DrawSegmentLine(std::int16_t slot, WindowRecord* window, const ObjectRecord& o, std::int32_t segment,
                     std::int32_t next, std::int16_t flags, std::span<const std::int32_t> screenPoints) {
  if (!window || !o.segments || !o.points) return;
  if (segment < 0 || segment > o.lastSegment || next < 0 || next > o.lastSegment) return;
  const std::int32_t a = o.segments[segment].startPoint, b = o.segments[next].startPoint;
  if (a < 0 || b < 0 || a > o.lastPoint || b > o.lastPoint) return;
  // A cache older than the object (points added since it was drawn) does not hold every
  // point: such a segment is projected from its world points instead.
  const auto cached = [&](std::int32_t p) { return 2 * static_cast<std::size_t>(p) + 1 < screenPoints.size(); };
  // A span of 8 values holds points 0 to 3; point 4 would need index 9, so a segment using it is
  // projected instead. An empty span is left alone here and draws nothing.
  if (!(flags & 3) && !screenPoints.empty() && !(cached(a) && cached(b)))
    flags = (window->projectionKind & kPerspective) ? 1 : 2;
  if (flags & 3) {
    ModelPoint p0 = o.points[a], p1 = o.points[b];
    if (flags & 1) {
      // In perspective both ends go through together: a point behind the eye has no usable
      // projection of its own, so the segment must be clipped in space first.
      if (ClipProjectSegment(slot, &p0, &p1, nullptr, nullptr) == 0) return;
    } else {
      ProjectToView(slot, &p0);
      ProjectToView(slot, &p1);
    }
    // Clipping in view coordinates comes before the conversion to pixels, which keeps far-off ends
    // from becoming huge window coordinates.
    if (!ClipSegmentToView(slot, &p0, &p1)) return;
    Point q0{}, q1{};
    ViewToWindowPoint(slot, &p0, &q0);
    ViewToWindowPoint(slot, &p1, &q1);
    Line(*window, q0, q1);
  } else if (!screenPoints.empty()) {
    Line(*window, Point{screenPoints[2 * a], screenPoints[2 * a + 1]}, Point{screenPoints[2 * b], screenPoints[2 * b + 1]});
  }
}

// Draws in the current port with the caller's pen mode, in this window only. It needs the object
// both in the project, for its segments, and in the window's cache, for the clip state and pixels.
void DrawSegmentHighlight(std::int16_t slot, std::int32_t object, std::int32_t segment, std::int16_t color) {
  if (!ValidSlot(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  if (!ObjectInCache(w, object) || !ObjectInProject(w, object)) return;
  const ObjectRecord& o = w.project.objects[object];
  if (segment < 0 || segment > o.lastSegment) return;
  PenColor(w, HighlightColor(slot, color, kSlotPreHighlight));
  DrawSegmentLine(slot, &w, o, segment, o.segments[segment].next, ObjectProjectionFlags(w, object),
                  CachedScreenPoints(w.projections[object]));
}

// The cache and clip state are those of this window, so the same face can be drawn from cached
// pixels here and projected in another window.
void DrawFaceHighlight(std::int16_t slot, std::int32_t object, std::int32_t face, std::int16_t color) {
  if (!ValidSlot(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  if (!ObjectInCache(w, object) || !ObjectInProject(w, object)) return;
  const ObjectRecord& o = w.project.objects[object];
  if (face < 0 || face > o.lastFace) return;
  PenColor(w, HighlightColor(slot, color, kSlotPreHighlight));
  const std::int16_t flags = ObjectProjectionFlags(w, object);
  WalkFaceOutlines(o, face, [&](std::int32_t outline) {
    WalkOutline(o, outline, [&](std::int32_t s, std::int32_t next) {
      DrawSegmentLine(slot, &w, o, s, next, flags, CachedScreenPoints(w.projections[object]));
    });
  });
}

// A shape that is no object of the project (a definition object seen through an
// instance), its points in world coordinates: projected and clipped as drawn.
void DrawShapeSegmentHighlight(std::int16_t slot, const ObjectRecord& o, std::int32_t segment, std::int16_t color) {
  if (!ValidSlot(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  if (segment < 0 || segment > o.lastSegment) return;
  PenColor(w, HighlightColor(slot, color, kSlotPreHighlight));
  // Such a shape has no projection record, hence no clip state to ask. A nonzero flag always takes
  // the projecting path, so the empty span is never read.
  const std::int16_t flags = (w.projectionKind & kPerspective) ? 1 : 2;
  DrawSegmentLine(slot, &w, o, segment, o.segments[segment].next, flags, {});
}

// Same path as the segment version: every edge is projected afresh from world points.
void DrawShapeFaceHighlight(std::int16_t slot, const ObjectRecord& o, std::int32_t face, std::int16_t color) {
  if (!ValidSlot(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  if (face < 0 || face > o.lastFace) return;
  PenColor(w, HighlightColor(slot, color, kSlotPreHighlight));
  const std::int16_t flags = (w.projectionKind & kPerspective) ? 1 : 2;
  WalkFaceOutlines(o, face, [&](std::int32_t outline) {
    WalkOutline(o, outline, [&](std::int32_t s, std::int32_t next) {
      DrawSegmentLine(slot, &w, o, s, next, flags, {});
    });
  });
}

namespace {

// Pixel i of the cross (0-16 the row, 17-33 the column) and whether it lies in the port:
// pixels outside it are neither read nor written.
bool SnapCrossPixel(const WindowRecord& w, std::int32_t i, std::int16_t* h, std::int16_t* v) {
  // i = 0 is 8 pixels left of the point, 8 the point itself and 16 is 8 to the right; 17 to 33 run
  // down the column in the same way, with the point at 25. h and v are set only when the result is
  // true.
  const Point c = w.preHighlightPoint;
  const std::int32_t x = i < kSnapPixels ? c.h - kSnapArm + i : c.h;
  const std::int32_t y = i < kSnapPixels ? c.v : c.v - kSnapArm + (i - kSnapPixels);
  Rect port{};
  if (!w.window) return false;
  GetPortRect(&port, w.window);
  if (x < port.left || x >= port.right || y < port.top || y >= port.bottom) return false;
  *h = static_cast<std::int16_t>(x);
  *v = static_cast<std::int16_t>(y);
  return true;
}

}  // namespace

// Saves the colours under the cross, then draws it over them. pickMarkers serves as the store and
// needs room for 34 colours. A negative preHighlight[0] means that there is nothing to show.
void DrawSnapCross(WindowRecord* window) {
  if (!window || !window->pickMarkers || window->preHighlight[0] < 0) return;
  const std::int16_t slot = views::SlotOfRecord(window);
  const Point c = window->preHighlightPoint;
  auto* saved = reinterpret_cast<RGBColor*>(static_cast<void*>(window->pickMarkers));
  // The cursor is hidden while pixels are read, or its image would be saved and later painted back
  // into the view.
  SetCursorVisible(0);
  for (std::int32_t i = 0; i < 2 * kSnapPixels; ++i) {
    std::int16_t h, v;
    if (SnapCrossPixel(*window, i, &h, &v)) GetCPixel(h, v, &saved[i]);
  }
  SetCursorVisible(1);
  if (slot >= 0) PenColor(*window, kSlotPreHighlight);
  // A line stops short of its end point: one past it, so each arm covers all it saved.
  HookMoveTo(c.h, c.v - kSnapArm);
  HookLineTo(c.h, c.v + kSnapArm + 1);
  HookMoveTo(c.h - kSnapArm, c.v);
  HookLineTo(c.h + kSnapArm + 1, c.v);
}

// Puts the saved colours back by the same pixel numbering, so preHighlight[0] and
// preHighlightPoint must still be as they were at drawing: erase first, then change them. Anything
// drawn under the cross in between is overwritten. The centre is saved twice with the same colour,
// so the order of restoring does not matter.
void EraseSnapCross(WindowRecord* window) {
  if (!window || !window->pickMarkers || window->preHighlight[0] < 0) return;
  const auto* saved = reinterpret_cast<const RGBColor*>(static_cast<const void*>(window->pickMarkers));
  for (std::int32_t i = 0; i < 2 * kSnapPixels; ++i) {
    std::int16_t h, v;
    if (SnapCrossPixel(*window, i, &h, &v)) SetCPixel(h, v, &saved[i]);
  }
}

void DrawPointInViews(std::int16_t slot, std::int32_t object, std::int32_t point, std::int16_t color,
                      std::int16_t penMode, std::int16_t oneWindow) {
  if (!ValidSlot(slot) || !ObjectInProject(gWindowRecords[slot], object)) return;
  const ObjectRecord& o = gWindowRecords[slot].project.objects[object];
  if (point < 0 || point > o.lastPoint) return;
  const ModelPoint p = o.points[point];
  // Only these two colours draw a marker. Any other colour invalidates the marker's area in each
  // view instead, so nothing is drawn and no redirection to the buffer is needed.
  const bool marker = color == kSlotSelection || color == kSlotPreHighlight;
  InViews(slot, oneWindow, marker, [&](std::int16_t s, WindowRecord& w) {
    if (!marker) {
      InvalidatePointMarker(s, nullptr, &p, kPointSize);
      return;
    }
    if (w.screenDepth == 1) GreyPen();
    // PenNormal at the end of this call also takes away the grey pattern before the next window.
    DrawPointMarker(s, nullptr, &p, color, kPointSize, penMode, 0);
  });
}

// The projection cache belongs to the window, so clip state and pixels are looked up again in each
// one. A window that has not cached the object draws nothing, and a return inside the callback
// skips just that window.
void DrawSegmentInViews(std::int16_t slot, std::int32_t object, std::int32_t segment, std::int16_t color,
                        std::int16_t penMode, std::int16_t oneWindow) {
  if (!ValidSlot(slot) || !ObjectInProject(gWindowRecords[slot], object)) return;
  InViews(slot, oneWindow, true, [&](std::int16_t s, WindowRecord& w) {
    const ObjectRecord& o = w.project.objects[object];
    if (segment < 0 || segment > o.lastSegment) return;
    PenColor(w, HighlightColor(s, color, kSlotSelection));
    PenMode(penMode);
    const std::int32_t next = o.segments[segment].next;
    if (next >= 0 && ObjectInCache(w, object))
      DrawSegmentLine(s, &w, o, segment, next, ObjectProjectionFlags(w, object),
                      CachedScreenPoints(w.projections[object]));
    PenNormal();
  });
}

// index is an outline when byOutline is set, else a face whose outlines are all drawn.
void DrawOutlineInViews(std::int16_t slot, std::int32_t object, std::int32_t index, std::int16_t byOutline,
                        std::int16_t color, std::int16_t penMode, std::int16_t oneWindow) {
  if (!ValidSlot(slot) || !ObjectInProject(gWindowRecords[slot], object)) return;
  InViews(slot, oneWindow, true, [&](std::int16_t s, WindowRecord& w) {
    const ObjectRecord& o = w.project.objects[object];
    if (!ObjectInCache(w, object)) return;
    PenColor(w, HighlightColor(s, color, kSlotSelection));
    PenMode(penMode);
    const std::int16_t flags = ObjectProjectionFlags(w, object);
    const ProjectionRecord& record = w.projections[object];
    auto drawOutline = [&](std::int32_t outline) {
      // A cache that does not hold every point of the object goes segment by segment.
      if (flags == 0 && record.lastPoint == o.lastPoint && !CachedScreenPoints(record).empty()) {
        const std::int32_t first = o.outlines[outline].firstSegment;
        if (first < 0 || first > o.lastSegment) return;
        const std::int32_t* sp = record.points;
        const std::int32_t p0 = o.segments[first].startPoint;
        if (p0 < 0 || p0 > o.lastPoint) return;
        // The outline is drawn as one connected pen path; from follows the pen because the dirty
        // line needs both ends. A segment with a bad point index is left out, and the next line
        // then starts at the last good point.
        Point from{sp[2 * p0], sp[2 * p0 + 1]};
        HookMoveTo(from.h, from.v);
        WalkOutline(o, outline, [&](std::int32_t, std::int32_t next) {
          const std::int32_t q = o.segments[next].startPoint;
          if (q < 0 || q > o.lastPoint) return;
          const Point to{sp[2 * q], sp[2 * q + 1]};
          HookLineTo(to.h, to.v);
          AddRedrawBufferDirtyLine(w.redrawBuffer, from.h, from.v, to.h, to.v);
          from = to;
        });
      } else {
        WalkOutline(o, outline, [&](std::int32_t seg, std::int32_t next) {
          DrawSegmentLine(s, &w, o, seg, next, flags, CachedScreenPoints(record));
        });
      }
    };
    if (byOutline) {
      if (index >= 0 && index <= o.lastOutline) drawOutline(index);
    } else {
      WalkFaceOutlines(o, index, drawOutline);
    }
    PenNormal();
  });
}

void DrawObjectInViews(std::int16_t slot, std::int32_t object, std::int16_t color, std::int16_t penMode,
                       std::int16_t oneWindow) {
  if (!ValidSlot(slot)) return;
  InViews(slot, oneWindow, true, [&](std::int16_t s, WindowRecord& w) {
    // A window whose projection list ends before this object has nothing to draw it from.
    if (object > w.lastProjection) return;
    // The colour is passed on unchanged here, without HighlightColor, so grey for a 1-bit screen
    // is set separately.
    if (color == kSlotSelection && w.screenDepth == 1) GreyPen();
    PenMode(penMode);
    DrawObjectWireframe(s, object, color, 1);
    PenNormal();
  });
}

namespace {

// The window end points of an axis line of the world axes (plane -1) or of a plane.
void AxisLineEnds(std::int16_t slot, std::int16_t axis, std::int16_t plane, Point* a, Point* b) {
  const WindowRecord& w = gWindowRecords[slot];
  // World axes have their window ends stored in the record, so these are as old as its last
  // update; the ends of a plane axis are computed anew.
  if (plane < 0) {
    *a = w.worldAxes[axis].windowStart;
    *b = w.worldAxes[axis].windowEnd;
    return;
  }
  // The extents hold the three lower bounds and then the three upper ones: axis 1 runs from entry
  // 1 to entry 4, with the other two coordinates 0.
  const ReferencePlane& p = w.planes[plane];
  ModelPoint lo{0, 0, 0}, hi{0, 0, 0};
  (&lo.x)[axis] = p.workingGridExtents[axis];
  (&hi.x)[axis] = p.workingGridExtents[3 + axis];
  PlaneToWorld(&p, &lo);
  PlaneToWorld(&p, &hi);
  WorldToWindowPoint(slot, &lo, a);
  WorldToWindowPoint(slot, &hi, b);
}

}  // namespace

void DrawPlaneAxisLine(std::int16_t slot, std::int16_t axis, std::int16_t color, std::int16_t plane) {
  if (!ValidSlot(slot) || axis < 0 || axis > 2 || plane < -1 || plane > 3) return;
  WindowRecord& w = gWindowRecords[slot];
  PenColor(w, color);
  Point a{}, b{};
  AxisLineEnds(slot, axis, plane, &a, &b);
  HookMoveTo(a.h, a.v);
  HookLineTo(b.h, b.v);
  PenNormal();
}

// Uses the same end points as DrawPlaneAxisLine, so call it while the plane and view are still
// those of the line to be removed.
void InvalidatePlaneAxisLine(std::int16_t slot, std::int16_t axis, std::int16_t plane) {
  if (!ValidSlot(slot) || axis < 0 || axis > 2 || plane < -1 || plane > 3 || !gWindowRecords[slot].window) return;
  WindowRecord& w = gWindowRecords[slot];
  Point a{}, b{};
  AxisLineEnds(slot, axis, plane, &a, &b);
  // The part of the line inside the drawing rectangle (parametric clipping).
  const Rect& r = w.drawingRect;
  const double dx = b.h - a.h, dy = b.v - a.v;
  double t0 = 0, t1 = 1;
  // p is the change towards an edge and q the room left before it; q / p is where the line meets
  // that edge. Negative p enters, raising t0; positive p leaves, lowering t1. For edges 0 and 100,
  // a line from h = -50 to 150 gets t0 = 50 / 200 = 0.25 and t1 = 149 / 200 = 0.745.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {double(a.h - r.left), double(r.right - 1 - a.h), double(a.v - r.top), double(r.bottom - 1 - a.v)};
  for (int i = 0; i < 4; ++i) {
    // The line runs parallel to this edge: it is either wholly outside or not limited by it.
    if (p[i] == 0) {
      if (q[i] < 0) return;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  if (t0 > t1) return;
  // Short pieces, so that a slanted line does not redraw the whole window.
  constexpr double kPiece = 32;
  // The longer direction counts: 320 visible pixels give 11 pieces of about 29. There is at least
  // one piece, even for a single point.
  const int pieces = 1 + ClampToInteger<int>((t1 - t0) * std::max(std::fabs(dx), std::fabs(dy)) / kPiece);
  GrafPtr saved = CurrentPort();
  SetPort(w.window);
  for (int i = 0; i < pieces; ++i) {
    const double s0 = t0 + (t1 - t0) * i / pieces, s1 = t0 + (t1 - t0) * (i + 1) / pieces;
    const double x0 = a.h + dx * s0, y0 = a.v + dy * s0, x1 = a.h + dx * s1, y1 = a.v + dy * s1;
    // One pixel of margin on all sides, and one more at right and bottom because those edges are
    // exclusive.
    Rect piece{ClampToInteger<std::int32_t>(std::floor(std::min(x0, x1))) - 1,
               ClampToInteger<std::int32_t>(std::floor(std::min(y0, y1))) - 1,
               ClampToInteger<std::int32_t>(std::ceil(std::max(x0, x1))) + 2,
               ClampToInteger<std::int32_t>(std::ceil(std::max(y0, y1))) + 2};
    InvalidateViewRect(w.redrawBuffer, &piece);
  }
  if (saved) SetPort(saved);
}

// For each axis it takes the two ends, projects and clips them, draws the line, and then places a
// label for either end. plane -1 means the world axes. With invalidateOnly nothing is drawn: the
// boxes of the border labels, shifted by dx and dy, are invalidated in the current port. dx and dy
// have no effect on drawing.
void DrawAxesIndicator(std::int16_t slot, std::int16_t invalidateOnly, std::int32_t dx, std::int32_t dy,
                       std::int16_t plane) {
  if (!ValidSlot(slot) || plane < -1 || plane > 3) return;
  WindowRecord& w = gWindowRecords[slot];
  const std::int16_t savedFont = GetPortTextFont(CurrentPort()), savedFace = GetPortTextFace(CurrentPort());
  const std::int16_t savedSize = GetPortTextSize(CurrentPort());
  TextFont(gPaletteFont);
  TextFace(0);
  TextSize(kLabelSize);
  PenMode(srcCopy);
  const bool perspective = (w.projectionKind & kPerspective) != 0;
  const bool secondKind = w.kind == kSecondWindowKind;
  const bool world = plane < 0;
  const std::int16_t color = world ? kSlotWorldAxes : kSlotPlaneAxes;
  const AxisLineRecord* axes = world ? w.worldAxes : w.planes[plane].axes;
  // The ends of each axis along itself, in world or plane coordinates. exception is the axis that
  // may lose one of its two labels, -1 for none.
  double lo[3], hi[3];
  std::int16_t exception = -1;
  ModelPoint origin{0, 0, 0};
  if (world) {
    for (int i = 0; i < 3; ++i) {
      if (w.standardView == -1) {
        lo[i] = (&axes[i].worldStart.x)[i];
        hi[i] = (&axes[i].worldEnd.x)[i];
      } else {
        lo[i] = -kStandardViewExtent;
        hi[i] = kStandardViewExtent;
      }
    }
    // Standard views 0, 1 and 2 give axes 2, 0 and 1 (z, x, y), and views 3 to 5 repeat them.
    if (w.standardView >= 0 && w.activePlane != 3) exception = static_cast<std::int16_t>((w.standardView + 2) % 3);
  } else {
    const ReferencePlane& p = w.planes[plane];
    for (int i = 0; i < 3; ++i) lo[i] = p.workingGridExtents[i], hi[i] = p.workingGridExtents[3 + i];
    if (w.standardView >= 0) exception = 2;
    PlaneToWorld(&p, &origin);
  }
  // Labels are placed where the way from this projected origin to an axis end crosses the border,
  // so it must be in view coordinates too.
  ProjectToView(slot, &origin);
  const bool worldShown = (w.viewWords[kAxisFlagsWord] & kShowWorldAxes) != 0;
  const double* vr = w.viewRect;
  for (std::int16_t i = 0; i < 3; ++i) {
    if (i == 2 && secondKind) continue;
    ModelPoint end[2] = {{0, 0, 0}, {0, 0, 0}};
    (&end[0].x)[i] = lo[i];
    (&end[1].x)[i] = hi[i];
    if (!world) {
      PlaneToWorld(&w.planes[plane], &end[0]);
      PlaneToWorld(&w.planes[plane], &end[1]);
    }
    // The ends as they are before clipping to the view rectangle; the label search needs these,
    // while end is cut down for the line.
    ModelPoint anchor[2];
    if (!perspective) {
      ProjectToView(slot, &end[0]);
      ProjectToView(slot, &end[1]);
      anchor[0] = end[0], anchor[1] = end[1];
    } else {
      if (ClipProjectSegment(slot, &end[0], &end[1], nullptr, nullptr) == 0) continue;
      anchor[0] = end[0], anchor[1] = end[1];
    }
    if (!ClipSegmentToView(slot, &end[0], &end[1])) continue;
    Point p0{}, p1{};
    ViewToWindowPoint(slot, &end[0], &p0);
    ViewToWindowPoint(slot, &end[1], &p1);
    if (!invalidateOnly) {
      PenColor(w, color);
      HookMoveTo(p0.h, p0.v);
      HookLineTo(p1.h, p1.v);
      // A line stops short of its end point, so this step of one pixel paints the end itself.
      HookLineTo(p1.h, p1.v + 1);
    }
    for (int j = 0; j < 2; ++j) {
      // An axis lying wholly on the positive side has no label for its negative end, and the
      // reverse; a bound of exactly 0 keeps its label.
      if (j == 0 && lo[i] > 0) continue;
      if (j == 1 && hi[i] < 0) continue;
      Point anchorPixel{};
      ViewToWindowPoint(slot, &anchor[j], &anchorPixel);
      // The label stands at the axis end itself only in these two view states and when that end is
      // visible; otherwise it moves to the border.
      bool atAnchor = (w.standardView == -1 || w.standardView == 3) && InRect(w.drawingRect, anchorPixel);
      ModelPoint label = anchor[j];
      Point offset{0, 0};
      if (!atAnchor) {
        // The crossing of origin-to-anchor with the view rectangle nearest the anchor.
        const double edges[4][4] = {{vr[0], vr[1], vr[0], vr[3]},
                                    {vr[0], vr[3], vr[2], vr[3]},
                                    {vr[2], vr[1], vr[2], vr[3]},
                                    {vr[0], vr[1], vr[2], vr[1]}};
        // Pixel offsets in the order of edges, which keep the text inside the border: at the edge
        // x = vr[2] it moves 14 to the left.
        static constexpr Point kOffsets[4] = {{1, -3}, {2, 8}, {-14, -3}, {2, -3}};
        double best = kFarLabel;
        int side = -1;
        for (int e = 0; e < 4; ++e) {
          double x = 0, y = 0;
          if (!IntersectSegments2D(origin.x, origin.y, anchor[j].x, anchor[j].y, edges[e][0], edges[e][1], edges[e][2],
                                   edges[e][3], 0.01, &x, &y, 1))
            continue;
          const double d = std::hypot(x - anchor[j].x, y - anchor[j].y);
          // The comparison is strict, so at a corner, where two edges are equally near, the
          // earlier edge keeps the label.
          if (d < best) {
            best = d;
            side = e;
            label.x = x, label.y = y;
          }
        }
        // The way to this end does not cross the border, so there is no place for its label.
        if (side < 0) continue;
        offset = kOffsets[side];
      }
      Point at{};
      ViewToWindowPoint(slot, &label, &at);
      // Plane labels give way to world labels, but only while the world axes are shown. The test
      // is for the same pixel as a stored world axis end.
      if (!world && worldShown) {
        bool onWorldEnd = false;
        for (const AxisLineRecord& a : w.worldAxes)
          if ((a.windowStart.h == at.h && a.windowStart.v == at.v) || (a.windowEnd.h == at.h && a.windowEnd.v == at.v))
            onWorldEnd = true;
        // A label at the border where a world axis also leaves the view: the world
        // axis's label stands there (plane axes lying on world axes, as in side views).
        if (!atAnchor && OnWorldAxisLine(w, label)) onWorldEnd = true;
        if (onWorldEnd) continue;
      }
      if (i == exception) {
        if (secondKind) continue;
        static constexpr int kCompared[3] = {2, 0, 1};  // z of x, x of y, y of z
        const double mine = (&(j == 0 ? axes[i].viewStart : axes[i].viewEnd).x)[kCompared[i]];
        const double other = (&(j == 0 ? axes[i].viewEnd : axes[i].viewStart).x)[kCompared[i]];
        // Only the end with the larger compared view coordinate keeps its label; when both are
        // equal, both do.
        if (other > mine) continue;
      }
      at.h += offset.h;
      at.v += offset.v;
      if (invalidateOnly) {
        if (atAnchor) continue;
        // The text's baseline is at at.v, so the box reaches 11 pixels above it and 3 below, and
        // is 14 wide.
        Rect box{at.h + dx, at.v - 11 + dy, at.h + 14 + dx, at.v + 3 + dy};
        InvalRect(&box);
        continue;
      }
      const WindowColorTable* table = w.colorTable ? w.colorTable : gDefaultColorTable;
      RGBColor rgb = table ? GetEntryColor(table->palette, color) : RGBColor{0, 0, 0};
      RGBForeColor(&rgb);
      TextMode(kTransparentText);
      // Label texts are numbered in pairs with the positive end first: x has 1 and 2, y 3 and 4, z
      // 5 and 6.
      const std::string text = LabelText(static_cast<std::int16_t>(2 * i + (j == 1 ? 1 : 2)));
      unsigned char pascal[256];
      pascal[0] = static_cast<unsigned char>(std::min<std::size_t>(text.size(), 255));
      std::memcpy(pascal + 1, text.data(), pascal[0]);
      HookMoveTo(at.h, at.v);
      DrawString(pascal);
    }
  }
  // PenNormal does not touch the text settings, so font, face and size are put back one by one.
  PenNormal();
  TextFont(savedFont);
  TextFace(savedFace);
  TextSize(savedSize);
}

void DrawWindowAxes(std::int16_t slot) {
  if (!ValidSlot(slot)) return;
  const WindowRecord& w = gWindowRecords[slot];
  const std::int16_t flags = w.viewWords[kAxisFlagsWord];
  // activePlane values above 3 stand for the same planes moved up by 4: 4 is drawn as 0 and 7 as
  // 3. The world axes follow, so they lie on top where the two sets coincide.
  if ((flags & kShowPlaneAxes) && w.kind != kSecondWindowKind)
    DrawAxesIndicator(slot, 0, 0, 0, static_cast<std::int16_t>(w.activePlane > 3 ? w.activePlane - 4 : w.activePlane));
  if (flags & kShowWorldAxes) DrawAxesIndicator(slot, 0, 0, 0, -1);
}
