/*
 * Draws a window's objects as wireframe or as bounding boxes, and can give up part way when the
 * mouse or the user asks. DrawConeWireframe is the main path: it hands over to
 * DrawConeBoundingBoxes when the detail setting asks for boxes, otherwise walks objects, faces,
 * outlines and segments, and passes each face to DrawFaceClippedToDepth when depth clipping is on.
 * These routines share one set of global buffers, sized for the object in hand and refilled for
 * each object, so only one drawing can use them at a time. Symbol instances are drawn through a
 * temporary box record that replaces their own during the drawing.
 */
#include "display/conedrawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "display/scene.h"
#include "materials/attributes.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/layers.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/windows.h"
#include "solids/directions.h"
#include "symbols/instancedisplay.h"
#include "toolbox/events.h"
#include "views/cone.h"
#include "views/drawhelpers.h"
#include "views/objectdraw.h"
#include "views/redraw.h"
#include "views/viewclip.h"
#include "views/viewstate.h"

namespace {

// Scratch lists for the object being drawn. pixels is indexed by point and filled for parallel
// views only; pending is indexed by segment and is 1 while that segment still has to be handled.
// sections holds, for each of the two depth planes, the points where the current face's edges
// cross it; lastSection is the last used index, so -1 means empty.
struct ConeDrawingBuffers {
  std::vector<Point> pixels;
  std::vector<std::uint8_t> pending;
  std::vector<ModelPoint> sections[2];
  std::int32_t lastSection[2] = {-1, -1};
};
ConeDrawingBuffers gConeBuffers;

// Room for an object of that many points and segments; alert 70 on failure.
bool GrowConeBuffers(std::int32_t points, std::int32_t segments) {
  // Tells the alert which list could not grow: 1 pixels, 2 pending, 3 the section lists.
  std::int16_t step = 1;
  try {
    // The lists only grow here, so after a large object they are longer than a small one needs and
    // still hold its values. Loops must therefore take their limits from the object, not from
    // size().
    if (gConeBuffers.pixels.size() < static_cast<std::size_t>(points)) gConeBuffers.pixels.resize(points);
    step = 2;
    if (gConeBuffers.pending.size() < static_cast<std::size_t>(segments)) gConeBuffers.pending.resize(segments);
    step = 3;
    // One entry per segment is enough, because a segment adds at most one point to each plane's
    // list.
    for (auto& list : gConeBuffers.sections)
      if (list.size() < static_cast<std::size_t>(segments)) list.resize(segments);
  } catch (const std::bad_alloc&) {
    // Empties the lists that did grow as well, so a failure does not leave some sized for the new
    // object and others not.
    FreeConeDrawingBuffers();
    ReportMemoryError(70, step);
    return false;
  }
  return true;
}

// A box has 8 corners and 6 faces of 4 segments, which makes 24: an edge shared by two faces is
// stored once for each.
constexpr std::int32_t kConeInstanceBoxPoints = 8, kConeInstanceBoxSegments = 24;

// The helpers index gWindowRecords by slot without checking, so an entry point has to pass this
// test first.
bool ConeSlotOk(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// While an instance is drawn its record is its box object; the record is put back on
// every way out, an early stop included.
class ConeInstanceBox {
 public:
  // Overwrites the record in place, so a reference into the project's objects reads the box for as
  // long as this lives. An ordinary object leaves object_ null and the destructor then does
  // nothing. Create it before testing or measuring the object, since those steps have to see the
  // box's faces and points.
  ConeInstanceBox(std::int16_t slot, std::int32_t i) {
    WindowRecord& w = gWindowRecords[slot];
    if (!ObjectInProject(w, i) || !w.project.objects[i].symbol) return;
    object_ = &w.project.objects[i];
    saved_ = *object_;
    MakeInstanceBoxObject(slot, saved_.symbol, object_);
    // A mirrored placement turns the box inside out: its faces are turned back.
    mirrored_ = InstanceIsMirrored(saved_.symbol);
    if (mirrored_) ReverseObjectDirection(-1, object_);
  }
  ~ConeInstanceBox() {
    if (!object_) return;
    // The faces are turned back while the record is still the box; after the restore the same call
    // would reverse the instance's own record.
    if (mirrored_) ReverseObjectDirection(-1, object_);
    *object_ = saved_;
  }
  // A copy would put the saved record back a second time, possibly after the object had changed
  // again.
  ConeInstanceBox(const ConeInstanceBox&) = delete;
  ConeInstanceBox& operator=(const ConeInstanceBox&) = delete;

 private:
  ObjectRecord* object_ = nullptr;
  ObjectRecord saved_{};
  bool mirrored_ = false;
};

// Drawn in the panes: an object (an instance by its box), on a shown layer, not ghosted.
bool ConeObjectShown(std::int16_t slot, std::int32_t i) {
  const WindowRecord& w = gWindowRecords[slot];
  if (!ObjectInProject(w, i)) return false;
  const ObjectRecord& o = w.project.objects[i];
  if (o.lastFace < 0 || !o.points) return false;
  if (ObjectLayerState(slot, i) != 1) return false;
  return (GetObjectAttributeShort(&o, kTagObjectFlags) & 1) == 0;
}

bool ConeMouseMoved(std::int32_t x, std::int32_t y) {
  Point p{};
  GetMouse(&p);
  return p.h != x && p.v != y;
}

// With track set, the mouse is compared with the position the caller passed in and UserAborted is
// not asked; without it the position is ignored.
bool ConeShouldStop(std::int16_t track, std::int32_t x, std::int32_t y) {
  return track ? ConeMouseMoved(x, y) : UserAborted();
}

// Bounds along the world axes. lo and hi are not set until the first point arrives, so any must be
// tested before they are read.
struct ConeBox {
  double lo[3], hi[3];
  bool any = false;
  void Add(const ModelPoint& p) {
    const double v[3] = {p.x, p.y, p.z};
    if (!any) {
      for (int k = 0; k < 3; ++k) lo[k] = hi[k] = v[k];
      any = true;
      return;
    }
    for (int k = 0; k < 3; ++k) {
      // The first point sets both limits, so lo never exceeds hi and a value below lo cannot also
      // be above hi; one test per side is enough.
      if (v[k] < lo[k])
        lo[k] = v[k];
      else if (v[k] > hi[k])
        hi[k] = v[k];
    }
  }
};

void DrawConeBox(std::int16_t slot, const ConeBox& b) {
  Point c[8];
  for (int k = 0; k < 8; ++k) {
    // The corner number is a bit pattern: bit 0 picks the high x, bit 1 the high y, bit 2 the high
    // z. Corner 5 (binary 101) is high x, low y, high z.
    const ModelPoint p{(k & 1) ? b.hi[0] : b.lo[0], (k == 2 || k == 3 || k == 6 || k == 7) ? b.hi[1] : b.lo[1],
                       k >= 4 ? b.hi[2] : b.lo[2]};
    WorldToWindowPoint(slot, &p, &c[k]);
  }
  HookMoveTo(c[0].h, c[0].v);
  // One stroke covers nine of the twelve edges: round the low z side, up from 0 to 4, then round
  // the high z side. The three uprights left over, 1-5, 3-7 and 2-6, need pen moves of their own.
  for (int k : {1, 3, 2, 0, 4, 5, 7, 6, 4}) HookLineTo(c[k].h, c[k].v);
  for (auto [a, z] : {std::pair{1, 5}, std::pair{3, 7}, std::pair{2, 6}}) {
    HookMoveTo(c[a].h, c[a].v);
    HookLineTo(c[z].h, c[z].v);
  }
}

Point ConeViewPixel(std::int16_t slot, const ModelPoint& view) {
  Point p{};
  ViewToWindowPoint(slot, &view, &p);
  return p;
}

// Both ends of a world segment in view-plane coordinates, clipped to the depth range.
// 0 outside; moved[] as the depth clip reports it.
std::int16_t ConeDepthClip(std::int16_t slot, bool perspective, const ModelPoint& a, const ModelPoint& b,
                           double nearDepth, double farDepth, ModelPoint* p, ModelPoint* q, std::int16_t moved[2]) {
  const WindowRecord& w = gWindowRecords[slot];
  // The two projections clip at different stages. In perspective the clip runs on homogeneous
  // coordinates before the divide, and nearDepth and farDepth are not used. In a parallel view the
  // ends are projected first and then compared with those two depths.
  if (perspective) {
    double ph[4], qh[4];
    TransformPointHomogeneous(&w.viewProjection, &a, ph);
    TransformPointHomogeneous(&w.viewProjection, &b, qh);
    if (!ClipSegmentHomogeneousDepth(ph, qh, moved)) return 0;
    // An end with a zero fourth coordinate has no finite image, so the segment counts as outside
    // instead of being divided by zero.
    if (ph[3] == 0 || qh[3] == 0) return 0;
    *p = ModelPoint{ph[0] / ph[3], ph[1] / ph[3], -ph[2] / ph[3]};
    *q = ModelPoint{qh[0] / qh[3], qh[1] / qh[3], -qh[2] / qh[3]};
    TransformPoint(&w.windowMatrix, p);
    TransformPoint(&w.windowMatrix, q);
    return 1;
  }
  *p = a, *q = b;
  ProjectToView(slot, p);
  ProjectToView(slot, q);
  return ClipSegmentDepth(nearDepth, farDepth, p, q, moved);
}

// The vertex a kept edge gives the perspective area: its clipped first end when the eye
// plane cut that end, else its second end. False when the edge lies behind the eye.
bool ConeEdgeVertex(std::int16_t slot, const ObjectRecord& o, std::int32_t from, std::int32_t to, ModelPoint* vertex) {
  // Copies, because the clip moves the ends it is given and the object's points must stay as they
  // are.
  ModelPoint a = o.points[from], b = o.points[to];
  const std::int16_t r = ClipProjectSegment(slot, &a, &b, nullptr, nullptr);
  if (r == 0) return false;
  *vertex = r == 1 ? a : b;
  return true;
}

// The signed area of an outline seen through the perspective, in view-plane
// coordinates: 100 for an open outline, -100 when no edge lies before the eye. The walk
// starts at the first visible edge, passes over edges behind the eye and closes on that
// edge again.
double ConePerspectiveOutlineArea(std::int16_t slot, const ObjectRecord& o, std::int32_t start) {
  // The count in both loops is bounded by the number of segments, so a ring that never returns to
  // its start still ends the walk.
  std::int32_t s = start;
  ModelPoint first{};
  bool found = false;
  for (std::int32_t n = 0; n <= o.lastSegment; ++n) {
    const std::int32_t previous = o.segments[s].previous;
    if (previous < 0) return 100;
    // The edge tested is the one that ends at s, from the previous segment's start point. Its
    // vertex seeds the sum, and s is remembered as the place where the second loop has to finish.
    if (ConeEdgeVertex(slot, o, o.segments[previous].startPoint, o.segments[s].startPoint, &first)) {
      found = true;
      break;
    }
    s = o.segments[s].next;
    if (s < 0) return 100;
    if (s == start) break;
  }
  if (!found) return -100;
  const std::int32_t firstVisible = s;
  std::int32_t from = o.segments[s].startPoint;
  ModelPoint previous = first;
  double area = 0;
  for (std::int32_t n = 0; n <= o.lastSegment; ++n) {
    s = o.segments[s].next;
    if (s < 0) return 100;
    ModelPoint vertex{};
    // The edge back onto the first visible edge's end closes the sum.
    if (ConeEdgeVertex(slot, o, from, o.segments[s].startPoint, &vertex)) {
      // Adds twice the signed area, positive for a clockwise outline with y up. The square (0,0),
      // (0,10), (10,10), (10,0) adds 0, 100, 100 and 0, giving 200; walked the other way it gives
      // -200. Only the sign and the two marker values matter to the caller.
      area += vertex.x * previous.y - vertex.y * previous.x;
      previous = vertex;
      // Moves on only after a kept edge. After an edge behind the eye, the next test runs from the
      // end of the last kept edge straight to the new point.
      from = o.segments[s].startPoint;
    }
    if (s == firstVisible) break;
  }
  return area;
}

// The signed area of an outline from the pixel buffer (y down): 100 for an open outline.
double ConeParallelOutlineArea(const ObjectRecord& o, std::int32_t start) {
  // Reads the pixel buffer, so every point of the object must have been projected into it first.
  // The open outline's 100 is merely a positive value: such a face is never taken for a back face.
  double area = 0;
  std::int32_t s = start;
  for (std::int32_t n = 0; n <= o.lastSegment; ++n) {
    const std::int32_t next = o.segments[s].next;
    if (next < 0) return 100;
    const Point& a = gConeBuffers.pixels[static_cast<std::size_t>(o.segments[s].startPoint)];
    const Point& b = gConeBuffers.pixels[static_cast<std::size_t>(o.segments[next].startPoint)];
    // The terms have the opposite order to the perspective sum because pixel y runs down; that
    // keeps clockwise on screen positive in both. Pixels (0,0), (10,0), (10,10), (0,10) add 0,
    // 100, 100 and 0, giving 200.
    area += static_cast<double>(b.v) * a.h - static_cast<double>(b.h) * a.v;
    s = next;
    if (s == start) break;
  }
  return area;
}

}  // namespace

// Sizes the buffers once for the largest object of the window, dropping what an earlier window
// left. Returns 0 for a bad slot or when memory runs out, and 1 otherwise, even when the window
// has no objects.
std::int16_t AllocConeDrawingBuffers(std::int16_t window) {
  FreeConeDrawingBuffers();
  if (!ConeSlotOk(window)) return 0;
  const WindowRecord& w = gWindowRecords[window];
  std::int32_t points = 0, segments = 0;
  const std::int32_t last = w.project.lastObject ? *w.project.lastObject : -1;
  for (std::int32_t i = 0; i <= last; ++i) {
    if (!ObjectInProject(w, i)) continue;
    const ObjectRecord& o = w.project.objects[i];
    const bool instance = o.symbol != nullptr;  // measured as its box object
    points = std::max(points, instance ? kConeInstanceBoxPoints : o.lastPoint + 1);
    segments = std::max(segments, instance ? kConeInstanceBoxSegments : o.lastSegment + 1);
  }
  return GrowConeBuffers(points, segments) ? 1 : 0;
}

// Sets every list to size zero and both section counts to empty, so the next growth starts again
// from nothing. Calling it twice does no harm.
void FreeConeDrawingBuffers() {
  gConeBuffers.pixels = {};
  gConeBuffers.pending = {};
  for (auto& list : gConeBuffers.sections) list = {};
  gConeBuffers.lastSection[0] = gConeBuffers.lastSection[1] = -1;
}

// Draws one box per shown object, or one per shown layer around all its objects that are not
// ghosted. Returns 1 when the drawing was stopped early, else 0.
std::int16_t DrawConeBoundingBoxes(std::int16_t window, std::int16_t preview, std::int16_t track,
                                   std::int32_t mouseX, std::int32_t mouseY) {
  if (!ConeSlotOk(window)) return 0;
  SpinBusyCursor(0);
  WindowRecord& w = gWindowRecords[window];
  // A preview and a full drawing read different bits of the detail setting: 0x10 for the preview,
  // 0x01 otherwise.
  const bool perObject = preview ? (gConeDetail & 0x10) != 0 : (gConeDetail & 0x01) != 0;
  const std::int32_t last = w.project.lastObject ? *w.project.lastObject : -1;
  std::int16_t stopped = 0;
  if (perObject) {
    for (std::int32_t i = 0; i <= last && !stopped; ++i) {
      const ConeInstanceBox instance(window, i);
      if (ConeObjectShown(window, i)) {
        const ObjectRecord& o = w.project.objects[i];
        PenColor(w, ObjectColorSlot(w.colorTable, &o, -1));
        ConeBox box;
        for (std::int32_t k = 0; k <= o.lastPoint; ++k) box.Add(o.points[k]);
        if (box.any) DrawConeBox(window, box);
        if (ConeShouldStop(track, mouseX, mouseY)) stopped = 1;
      }
      SpinBusyCursor(1);
    }
  } else if (w.layers) {
    // The colours the table defines are tallied, so every colour number counts.
    const std::int32_t colours = std::max<std::int32_t>(w.colorTable ? w.colorTable->colorCount : 0, 31) + 1;
    // There are always at least 32 counters, for colours 0 to 31. A table with a colorCount of 100
    // gives 101 counters, for colours 0 to 100.
    std::vector<std::int32_t> tally(static_cast<std::size_t>(colours));
    for (std::int16_t layer = 0; layer <= w.layers->lastLayer && !stopped; ++layer) {
      const LayerRecord& l = w.layers->layers[layer];
      // The active layer is shown whatever its flags say; another layer needs bit 1 set and bit 8
      // clear.
      const bool shown = layer == w.layers->activeLayer || ((l.flags & 1) && !(l.flags & 8));
      if (shown) {
        std::fill(tally.begin(), tally.end(), 0);
        ConeBox box;
        for (std::int32_t i = 0; i <= last; ++i) {
          if (!ObjectInProject(w, i)) continue;
          const ConeInstanceBox instance(window, i);
          const ObjectRecord& o = w.project.objects[i];
          if (o.lastFace < 0 || !o.points || o.layer != layer) continue;
          if (GetObjectAttributeShort(&o, kTagObjectFlags) & 1) continue;
          const std::int16_t c = GetObjectAttributeShort(&o, kTagColor);
          // A colour number without a counter has no vote, but its object still widens the layer's
          // box.
          if (c >= 0 && c < colours) ++tally[static_cast<std::size_t>(c)];
          for (std::int32_t k = 0; k <= o.lastPoint; ++k) box.Add(o.points[k]);
          SpinBusyCursor(1);
        }
        if (box.any) {
          // If no colour was counted, all counters are zero and this yields colour 0.
          const auto most = std::max_element(tally.begin(), tally.end());  // the first of equals: the lowest
          PenColor(w, ColorSlotOfColor(w.colorTable, static_cast<std::int16_t>(most - tally.begin())));
          DrawConeBox(window, box);
        }
      }
      // Asked once per layer, so a layer's box is measured in full and drawn before a stop takes
      // effect.
      if (ConeShouldStop(track, mouseX, mouseY)) stopped = 1;
    }
  }
  SpinBusyCursor(2);
  return stopped;
}

// Puts the points where a face's edges cross a depth plane in order along their common line, which
// is where a flat face meets the plane. Fewer than two points need no sorting.
std::int16_t SortSectionPoints(ModelPoint* points, std::int32_t lastIndex) {
  if (!points || lastIndex < 1) return 1;
  const ModelPoint p0 = points[0];
  const double d[3] = {points[1].x - p0.x, points[1].y - p0.y, points[1].z - p0.z};
  // The key is the distance along the direction from the first point to the second, scaled by that
  // direction's length. With x values 0, 4, 10, 6 the keys are 0, 16, 40, 24, and the sorted order
  // is 10, 6, 4, 0. Which end comes first does not matter to the pairing.
  auto key = [&](const ModelPoint& p) { return (p.x - p0.x) * d[0] + (p.y - p0.y) * d[1] + (p.z - p0.z) * d[2]; };
  std::stable_sort(points, points + lastIndex + 1,
                   [&](const ModelPoint& a, const ModelPoint& b) { return key(a) > key(b); });
  return 1;
}

// Draws what is left of one face between the two depths, then the lines where the depth planes cut
// through it. The window and face are not checked, and the buffers must already be sized for this
// object with pending filled. With drawEdges 0 the edges are only examined for crossings, so a
// back face still adds its cut lines.
void DrawFaceClippedToDepth(std::int16_t window, std::int32_t object, std::int32_t face, std::int16_t perspective,
                            double nearDepth, double farDepth, std::int16_t drawEdges) {
  WindowRecord& w = gWindowRecords[window];
  const ObjectRecord& o = w.project.objects[object];
  gConeBuffers.lastSection[0] = gConeBuffers.lastSection[1] = -1;
  const std::int32_t first = o.faces[face].firstOutline;
  std::int32_t outline = first;
  for (std::int32_t guard = 0; outline >= 0 && outline <= o.lastOutline && guard <= o.lastOutline; ++guard) {
    bool moveNeeded = true;
    const std::int32_t start = o.outlines[outline].firstSegment;
    std::int32_t s = start;
    for (std::int32_t n = 0; s >= 0 && s <= o.lastSegment && n <= o.lastSegment; ++n) {
      const std::int32_t next = o.segments[s].next;
      if (next < 0) break;
      const std::int32_t mate = o.segments[s].mate;
      if (!gConeBuffers.pending[static_cast<std::size_t>(s)]) {
        // The neighbouring face has already dealt with this edge, so the pen is not at its end and
        // the next line needs a move.
        moveNeeded = true;
      } else {
        ModelPoint p{}, q{};
        // 3 means the plane left both ends alone, 1 that it moved the first end; any other value
        // is taken as the second end.
        std::int16_t moved[2] = {3, 3};
        const ModelPoint& a = o.points[o.segments[s].startPoint];
        const ModelPoint& b = o.points[o.segments[next].startPoint];
        if (!ConeDepthClip(window, perspective != 0, a, b, nearDepth, farDepth, &p, &q, moved)) {
          moveNeeded = true;
          gConeBuffers.pending[static_cast<std::size_t>(s)] = 0;
          // The mate joins the same two points, so it lies outside as well and the neighbouring
          // face can skip it.
          if (mate >= 0 && mate <= o.lastSegment) gConeBuffers.pending[static_cast<std::size_t>(mate)] = 0;
        } else {
          for (int plane = 0; plane < 2; ++plane) {
            if (moved[plane] == 3) continue;
            std::int32_t& last = gConeBuffers.lastSection[plane];
            if (last + 1 < static_cast<std::int32_t>(gConeBuffers.sections[plane].size()))
              gConeBuffers.sections[plane][static_cast<std::size_t>(++last)] = moved[plane] == 1 ? p : q;
          }
          if (drawEdges) {
            const Point pp = ConeViewPixel(window, p), qp = ConeViewPixel(window, q);
            // Edges that follow each other uncut are drawn as one stroke, with a single move at
            // its start.
            if (moveNeeded) HookMoveTo(pp.h, pp.v);
            HookLineTo(qp.h, qp.v);
            AddRedrawBufferDirtyLine(w.redrawBuffer, pp.h, pp.v, qp.h, qp.v);
            moveNeeded = false;
            gConeBuffers.pending[static_cast<std::size_t>(s)] = 0;
            const bool cut = moved[0] != 3 || moved[1] != 3;
            // A cut edge leaves its mate pending, although that draws the edge twice: the
            // neighbouring face must meet the edge itself to collect its own crossing point.
            // Clearing the mate here would leave that face's cut line short of a point.
            if (!cut && mate >= 0 && mate <= o.lastSegment) gConeBuffers.pending[static_cast<std::size_t>(mate)] = 0;
            // The pen may now rest at the clipped end rather than the true corner where the next
            // edge begins.
            if (cut) moveNeeded = true;
          }
        }
      }
      s = next;
      if (s == start) break;
    }
    outline = o.outlines[outline].next;
    if (outline == first) break;
  }
  for (int plane = 0; plane < 2; ++plane) {
    const std::int32_t last = gConeBuffers.lastSection[plane];
    if (last < 1) continue;
    ModelPoint* points = gConeBuffers.sections[plane].data();
    // Along the sorted line the face is entered and left in turn, so points 0-1 and 2-3 bound
    // stretches inside it, while 1-2 spans a notch or hole. Joining the points in the order they
    // were gathered could draw across such a gap.
    SortSectionPoints(points, last);
    // An odd count leaves the last point unjoined.
    for (std::int32_t k = 0; k + 1 <= last; k += 2) {
      const Point a = ConeViewPixel(window, points[k]), b = ConeViewPixel(window, points[k + 1]);
      HookMoveTo(a.h, a.v);
      HookLineTo(b.h, b.v);
      AddRedrawBufferDirtyLine(w.redrawBuffer, a.h, a.v, b.h, b.v);
    }
  }
}

// Draws every shown object edge by edge. Returns 1 when stopped early or when the buffers could
// not grow, 0 when finished or when the slot is bad.
std::int16_t DrawConeWireframe(std::int16_t window, std::uint8_t clipHitherYon, std::int16_t track,
                               std::int32_t mouseX, std::int32_t mouseY) {
  if (!ConeSlotOk(window)) return 0;
  WindowRecord& w = gWindowRecords[window];
  if (gConeDetail & 0xF0) return DrawConeBoundingBoxes(window, 1, track, mouseX, mouseY);
  const bool perspective = (w.projectionKind & kPerspective) != 0;
  const bool backfaces = (w.modeOptions[kDisplayFlagsByte] & 1) != 0;
  double nearDepth = 0, farDepth = 0;
  if (clipHitherYon && !perspective) {
    ModelPoint eye = w.viewPoint;
    ProjectToView(window, &eye);
    // Depth in the view falls with distance from the eye, so the limits are subtracted: an eye at
    // 100 with hither 10 and yon 60 gives a near depth of 90 and a far depth of 40.
    nearDepth = eye.z - w.hither;
    farDepth = eye.z - w.yon;
  }
  const std::int32_t last = w.project.lastObject ? *w.project.lastObject : -1;
  std::int16_t stopped = 0;
  for (std::int32_t i = 0; i <= last && !stopped; ++i) {
    const ConeInstanceBox instance(window, i);
    if (!ConeObjectShown(window, i)) continue;
    const ObjectRecord& o = w.project.objects[i];
    // Each object is checked again, so the drawing does not rely on AllocConeDrawingBuffers having
    // measured it. The early return still puts an instance's record back.
    if (!GrowConeBuffers(o.lastPoint + 1, o.lastSegment + 1)) return 1;
    PenColor(w, ObjectColorSlot(w.colorTable, &o, -1));
    // A parallel view projects each point once and shares the pixel among its edges. Perspective
    // cannot do so, because an edge has to be clipped against the eye plane before its ends have
    // usable pixels.
    if (!perspective) {
      for (std::int32_t k = 0; k <= o.lastPoint; ++k) {
        ModelPoint v = o.points[k];
        ProjectToView(window, &v);
        gConeBuffers.pixels[static_cast<std::size_t>(k)] = ConeViewPixel(window, v);
      }
    }
    // Must be redone for every object, since the marks left by the previous one refer to its own
    // segments.
    std::fill(gConeBuffers.pending.begin(), gConeBuffers.pending.begin() + (o.lastSegment + 1), 1);
    for (std::int32_t f = 0; f <= o.lastFace && !stopped; ++f) {
      const std::int32_t firstOutline = o.faces[f].firstOutline;
      if (firstOutline < 0 || firstOutline > o.lastOutline) continue;
      const std::int32_t start = o.outlines[firstOutline].firstSegment;
      if (start < 0 || start > o.lastSegment) continue;
      // The signed area of the outer outline: negative is a back face.
      const double area = perspective ? ConePerspectiveOutlineArea(window, o, start)
                                      : backfaces ? ConeParallelOutlineArea(o, start) : 0;
      // A face wholly behind the eye is always dropped. Other back faces are dropped only when the
      // display flag is set and there is no depth clipping; with clipping they go on, edges
      // switched off, so that their cut lines are still drawn. An edge shared with a front face
      // stays pending and is drawn from there.
      if (area < 0 && ((perspective && area == -100) || (backfaces && !clipHitherYon))) continue;
      if (clipHitherYon) {
        DrawFaceClippedToDepth(window, i, f, perspective ? 1 : 0, nearDepth, farDepth,
                               backfaces ? (area >= 0 ? 1 : 0) : 1);
      } else {
        std::int32_t outline = firstOutline;
        for (std::int32_t g = 0; outline >= 0 && outline <= o.lastOutline && g <= o.lastOutline; ++g) {
          const std::int32_t first = o.outlines[outline].firstSegment;
          std::int32_t s = first;
          bool run = false;
          for (std::int32_t n = 0; s >= 0 && s <= o.lastSegment && n <= o.lastSegment; ++n) {
            const std::int32_t next = o.segments[s].next;
            if (next < 0) break;
            if (gConeBuffers.pending[static_cast<std::size_t>(s)]) {
              if (perspective) {
                ModelPoint a = o.points[o.segments[s].startPoint], b = o.points[o.segments[next].startPoint];
                if (ClipProjectSegment(window, &a, &b, nullptr, nullptr) && ClipSegmentToView(window, &a, &b)) {
                  const Point pa = ConeViewPixel(window, a), pb = ConeViewPixel(window, b);
                  // Clipping may have moved either end, so each perspective edge gets its own move
                  // instead of continuing from the last one.
                  HookMoveTo(pa.h, pa.v);
                  HookLineTo(pb.h, pb.v);
                  AddRedrawBufferDirtyLine(w.redrawBuffer, pa.h, pa.v, pb.h, pb.v);
                }
              } else {
                const Point& a = gConeBuffers.pixels[static_cast<std::size_t>(o.segments[s].startPoint)];
                const Point& b = gConeBuffers.pixels[static_cast<std::size_t>(o.segments[next].startPoint)];
                if (!run) HookMoveTo(a.h, a.v);
                HookLineTo(b.h, b.v);
                AddRedrawBufferDirtyLine(w.redrawBuffer, a.h, a.v, b.h, b.v);
              }
              run = true;
              gConeBuffers.pending[static_cast<std::size_t>(s)] = 0;
              const std::int32_t mate = o.segments[s].mate;
              // The mate is the same edge seen from the neighbouring face; clearing both marks
              // draws a shared edge once.
              if (mate >= 0 && mate <= o.lastSegment) gConeBuffers.pending[static_cast<std::size_t>(mate)] = 0;
            } else {
              run = false;
            }
            s = next;
            if (s == first) break;
          }
          outline = o.outlines[outline].next;
          if (outline == firstOutline) break;
        }
      }
      // Asked at faces 0, 10, 20 and so on, and again after the object, so a long object can be
      // interrupted without a check at every face.
      if (f % 10 == 0 && ConeShouldStop(track, mouseX, mouseY)) stopped = 1;
    }
    if (!stopped && ConeShouldStop(track, mouseX, mouseY)) stopped = 1;
    // What is drawn so far shows at the buffer's own pace.
    if (!stopped && w.redrawBuffer && (w.redrawBuffer->flags & kBufferRedirected)) {
      // The whole drawing rectangle is marked before the flush, not just the lines recorded so
      // far.
      AddRedrawBufferDirtyRect(w.redrawBuffer, &w.drawingRect);
      FlushRedrawBuffer(w.window, w.redrawBuffer, 0);
    }
  }
  SpinBusyCursor(2);
  return stopped;
}
