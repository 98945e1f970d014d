/*
 * Draws a project's objects as wire frames into its windows and keeps those windows up to date
 * when objects change. A whole-model drawing paints the background, then ModelPasses hands the
 * objects out in ghost and layer order, and DrawObjectWireframe turns each one into pen lines
 * through an EdgeDrawer. The lines come from each window's projection cache, so an object must be
 * projected before it is drawn; ReprojectAndDrawObject does both. The functions that redraw one
 * object walk the ring of windows sharing the project, reproject it in each, and either draw at
 * once or invalidate an area for the next update.
 */
#include "views/objectdraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/busy.h"
#include "base/errors.h"
#include "base/listpalettes.h"
#include "base/windowservices.h"
#include "files/underlay.h"
#include "materials/attributes.h"
#include "model/colors.h"
#include "model/copyname.h"
#include "model/displaygeom.h"
#include "model/groups.h"
#include "model/layers.h"
#include "model/lines2d.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/picklist.h"
#include "model/projection.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/checkedcasts.h"
#include "symbols/instances.h"
#include "symbols/pickable.h"
#include "text/textstyle.h"
#include "toolbox/memory.h"
#include "toolbox/pens.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "views/displayhooks.h"
#include "views/drawhelpers.h"
#include "views/extcursor.h"
#include "views/feedback.h"
#include "views/grids.h"
#include "views/instanceprojection.h"
#include "views/plaintextdraw.h"
#include "views/prehighlight.h"
#include "views/projector.h"
#include "views/projectpoints.h"
#include "views/redraw.h"
#include "views/underlaydraw.h"
#include "views/viewclip.h"
#include "views/viewstate.h"

// One byte per segment of the object being drawn. The sense is opposite to the name: 1 means still
// to draw, 0 means the segment or its mate has been drawn.
std::uint8_t* gSegmentDrawnFlags = nullptr;
std::int32_t gSegmentFlagsCapacity = 0;
// Pixels of edge passed since the last direction arrow. Pass restarts it for each face,
// DrawDirectionArrow after each arrow it draws.
std::int32_t gDirectionRun = 0;
// Negative when no tool plane is in force; otherwise the code DrawWindowBackground passes to
// RestoreReferencePlanes.
std::int16_t gToolPlaneCode = -1;
// Layer of the running ModelPasses pass: -1 for no layer, -2 while the ordered walk stands on the
// active layer that gets its own pass at the end.
std::int16_t gSymbolLayerFilter = -1;

namespace {

// Wire-frame option bits (the first option byte) and the display flags' bit.
constexpr std::uint8_t kShowObjectColor = 1;
constexpr std::uint8_t kShowTransparent = 2;
constexpr std::uint8_t kShowSmooth = 4;
constexpr std::uint8_t kShowFirstPoint = 8;
constexpr std::uint8_t kShowDirection = 16;
constexpr std::uint8_t kShowPoints = 32;
// Shares the value 1 with kShowObjectColor but belongs to another byte of modeOptions, the one at
// kDisplayFlagsByte.
constexpr std::uint8_t kEliminateBackfaces = 1;
constexpr int kWireFrameByte = 0;
constexpr int kDisplayFlagsByte = 2;
constexpr std::int16_t kAxisIndicators = 0x101;

constexpr std::int16_t kGhostedFlag = 1;
constexpr std::int16_t kTransparentFlag = 2;
constexpr std::int32_t kNotDoubleSided = 0x10;
constexpr std::int16_t kLayersInOrder = 1;
constexpr std::int16_t kActiveLayerLast = 2;
constexpr std::int32_t kSegmentFlagsAtStart = 256;
constexpr std::int64_t kAbortPollTicks = 3;
constexpr std::int32_t kDiamond = 3;
constexpr std::int16_t kQuickPaintShadows = 16;
constexpr std::int16_t kSurfaceShadows = 2;

// Far enough in the past that the next PollAbort asks at once; the whole-model drawings set it
// back to -1000 when they start.
std::int64_t gLastAbortPoll = -1000;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

std::int32_t LastObject(const WindowRecord& w) { return w.project.lastObject ? *w.project.lastObject : -1; }

// The range test must come before ObjectSlotInUse, which looks at the object's record.
bool ObjectExists(const WindowRecord& w, std::int32_t object) {
  return w.project.lastObject && object >= 0 && object <= *w.project.lastObject &&
         ObjectSlotInUse(&w.project.objects[object]);
}

// An entry counts only up to lastProjection, the highest object projected so far, even when the
// array has room for more.
bool Cached(const WindowRecord& w, std::int32_t object) {
  return w.projections && object >= 0 && object <= w.lastProjection && object < w.projectionCapacity;
}

const WindowColorTable* TableOf(const WindowRecord& w) { return w.colorTable ? w.colorTable : gDefaultColorTable; }

// Does not check the object: callers pass one that exists. OwnColorSlot is the variant with range
// checks.
std::int16_t ColorOf(const WindowRecord& w, std::int32_t object) {
  const WindowColorTable* table = TableOf(w);
  if (!table) return kSlotBlack;
  return ObjectColorSlot(table, &w.project.objects[object], -1);
}

}  // namespace

bool ObjectInProject(const WindowRecord& w, std::int32_t object) { return ObjectExists(w, object); }

bool ObjectInCache(const WindowRecord& w, std::int32_t object) { return Cached(w, object); }

void PenColor(const WindowRecord& w, std::int16_t slot) {
  const WindowColorTable* table = TableOf(w);
  RGBColor c = table ? GetEntryColor(table->palette, slot) : RGBColor{0, 0, 0};
  RGBForeColor(&c);
}

namespace {

// Walks the windows of a project's ring from slot, once each.
template <class F>
void ForEachRingWindow(std::int16_t slot, F f) {
  if (!ValidSlot(slot)) return;
  std::int16_t w = slot;
  // The count bounds the walk, so a chain of nextWindow that never leads back to slot still ends.
  // A return inside f skips only that window, not the rest of the ring.
  for (std::int16_t n = 0; n < gWindowSlotCount; ++n) {
    f(w, gWindowRecords[w]);
    w = gWindowRecords[w].nextWindow;
    if (w == slot || !ValidSlot(w)) break;
  }
}

// True for the displays in which one object's change can alter pixels outside its own bounds.
// Callers then invalidate the whole drawing rectangle instead of the object's area.
bool WholeImageDependsOnObjects(const WindowRecord& w) {
  return (w.displayMode == kDisplaySurfaceRender && (w.surfaceRenderOptions & kSurfaceShadows)) ||
         (w.displayMode == kDisplayQuickPaint && (w.quickPaintOptions & kQuickPaintShadows)) ||
         w.displayMode == kDisplayShadedRender;
}

// Leaves the window's port current, so callers save the port before the ring walk and set it back
// after.
void Invalidate(WindowRecord& w, const Rect* rect) {
  if (!w.window) return;
  SetPort(w.window);
  InvalidateViewRect(w.redrawBuffer, rect);
}

// Makes room without keeping the old contents; the caller fills the flags anew for each object.
// The block is at least 256 bytes, so 40 segments get 256 and 300 get 300. When allocation fails
// the old block is gone too and the capacity is 0, so the next call tries again.
bool GrowSegmentFlags(std::int32_t segments) {
  if (segments <= gSegmentFlagsCapacity && gSegmentDrawnFlags) return true;
  std::int32_t capacity = std::max(segments, kSegmentFlagsAtStart);
  auto* flags = reinterpret_cast<std::uint8_t*>(NewPtr(static_cast<std::uint32_t>(capacity)));
  if (gSegmentDrawnFlags) DisposePtr(reinterpret_cast<Ptr>(gSegmentDrawnFlags));
  gSegmentDrawnFlags = flags;
  gSegmentFlagsCapacity = flags ? capacity : 0;
  return flags != nullptr;
}

// Polls the user at most every 3 ticks; true when the drawing is to stop.
bool PollAbort() {
  std::int64_t now = TickCount64();
  // Between polls the answer is false without asking, so an abort is noticed at the first poll 3
  // or more ticks after the last one.
  if (now - gLastAbortPoll < kAbortPollTicks) return false;
  gLastAbortPoll = now;
  if (UserAborted()) return true;
  SpinBusyCursor(0);
  return false;
}

// How the segments of one object reach the window.
enum class ClipMode { kCached, kProjectAndClip, kPerspective };

// Draws one object's faces, the state of one drawing call of DrawObjectWireframe.
struct EdgeDrawer {
  std::int16_t slot;
  WindowRecord& w;
  const ObjectRecord& o;
  ProjectionRecord& record;
  std::uint8_t* flags;  // drawn-flags; null draws shared edges twice
  ClipMode clip;
  // Set once the bounds have grown to the drawing rectangle, so this happens once per drawer
  // however many segments are cut.
  bool widened = false;
  std::uint8_t options = 0;
  bool backfaces = false;
  views::Projector projector;

  EdgeDrawer(std::int16_t s, WindowRecord& win, const ObjectRecord& obj, ProjectionRecord& rec, std::uint8_t* f,
             ClipMode c)
      : slot(s), w(win), o(obj), record(rec), flags(f), clip(c), projector(win, s) {}

  bool ValidSegment(std::int32_t s) const { return s >= 0 && s <= o.lastSegment; }
  bool ValidPoint(std::int32_t p) const { return p >= 0 && p <= o.lastPoint; }
  // Pixels are stored as h, v pairs: point 5 is at indexes 10 and 11.
  Point Cached(std::int32_t p) const { return Point{record.points[2 * p], record.points[2 * p + 1]}; }

  // The segment between two points as window pixels; false when nothing of it shows.
  bool Segment(std::int32_t a, std::int32_t b, Point* p0, Point* p1) {
    if (clip == ClipMode::kCached) {
      *p0 = Cached(a), *p1 = Cached(b);
      return true;
    }
    // Copies, because projecting and clipping overwrite the coordinates and the object's own
    // points must stay as they are.
    ModelPoint q0 = o.points[a], q1 = o.points[b];
    if (clip == ClipMode::kPerspective) {
      std::int16_t r = ClipProjectSegment(slot, &q0, &q1, nullptr, nullptr);
      if (r == 0) return false;
      // For results other than 0 and 3 the cached bounds are no longer relied on: the record and
      // the buffer's dirty rectangle take the whole drawing rectangle, so that every line drawn
      // gets flushed to the window.
      if (r != 3 && !widened) {
        widened = true;
        record.bounds = w.drawingRect;
        AddRedrawBufferDirtyRect(w.redrawBuffer, &w.drawingRect);
      }
    } else {
      projector.Project(&q0);
      projector.Project(&q1);
    }
    // May shorten the segment in place, so the pixels are mapped only afterwards.
    if (!ClipSegmentToView(slot, &q0, &q1)) return false;
    *p0 = projector.Map(q0), *p1 = projector.Map(q1);
    return true;
  }

  // One outline; true when anything was drawn. firstMark is dropped by shared edges.
  bool Outline(std::int32_t outline, bool* firstMark) {
    std::int32_t first = o.outlines[outline].firstSegment;
    if (!ValidSegment(first)) return false;
    bool drawnAny = false, penAtStart = false;
    std::int32_t firstPoint = o.segments[first].startPoint;
    std::int32_t s = first;
    // No outline can have more than lastSegment + 1 segments, so a damaged chain that misses its
    // start still ends.
    for (std::int32_t steps = 0; steps <= o.lastSegment; ++steps) {
      const SegmentRecord& seg = o.segments[s];
      std::int32_t next = seg.next;
      // A segment ends where its next one starts. Without a valid next there is no end point,
      // which is how an open outline finishes.
      if (!ValidSegment(next)) break;
      std::int32_t mate = ValidSegment(seg.mate) ? seg.mate : -1;
      if (flags && flags[s] == 0) {
        if (mate >= 0) *firstMark = false;
        penAtStart = false;
      } else {
        std::int32_t a = seg.startPoint, b = o.segments[next].startPoint;
        Point p0, p1;
        if (ValidPoint(a) && ValidPoint(b) && Segment(a, b, &p0, &p1)) {
          // Cached segments join exactly, so one move serves a whole run of lines. Clipped ones
          // may start somewhere other than where the last ended and need a move each.
          if (!penAtStart || clip != ClipMode::kCached) HookMoveTo(p0.h, p0.v);
          HookLineTo(p1.h, p1.v);
          penAtStart = true;
          drawnAny = true;
          // The outline's first point is left out here and marked after the loop, so a closed
          // outline does not get two diamonds there.
          if ((options & kShowPoints) && b != firstPoint) {
            DrawVertexDiamond(slot, p1.h, p1.v, kDiamond, 1);
            penAtStart = false;
          }
          // Only edges without a mate carry arrows; an edge shared by two faces is run in both
          // directions.
          if (mate < 0 && (options & kShowDirection)) {
            // A run of 0 afterwards is the sign that an arrow was really drawn.
            DrawDirectionArrow(p0, p1);
            // An arrow moved the pen.
            if (gDirectionRun == 0) penAtStart = false;
          }
        } else {
          penAtStart = false;
        }
        // Cleared even when nothing of the segment was visible, since its mate would give the same
        // result.
        if (flags) {
          flags[s] = 0;
          if (mate >= 0) flags[mate] = 0;
        }
        if (mate >= 0) *firstMark = false;
      }
      s = next;
      if (s == first) break;
    }
    // Uses the cached pixel of the first point, so it is limited to cached drawing.
    if (drawnAny && (options & kShowPoints) && ValidPoint(firstPoint) && clip == ClipMode::kCached) {
      Point p = Cached(firstPoint);
      DrawVertexDiamond(slot, p.h, p.v, kDiamond, 1);
    }
    return drawnAny;
  }

  bool FaceSmooth(std::int32_t face) const { return GetFaceAttributeByte(&o, face, kTagFaceSmoothing, 0) != 0; }

  // One pass over the faces (smooth: only smooth ones, rough: only the others). -999
  // when the user aborted between faces.
  std::int16_t Pass(int which, bool marks) {
    // which is 0 for all faces, 1 for the smooth ones and 2 for the others. The drawn flags are
    // not reset between passes, so an edge drawn in one is skipped in the next.
    for (std::int32_t f = 0; f <= o.lastFace; ++f) {
      if (which == 1 && !FaceSmooth(f)) continue;
      if (which == 2 && FaceSmooth(f)) continue;
      std::int32_t firstOutline = o.faces[f].firstOutline;
      if (firstOutline < 0 || firstOutline > o.lastOutline) continue;
      // An outline that is its own next is the face's only one; faces with further outlines get no
      // first-point mark.
      bool single = o.outlines[firstOutline].next == firstOutline;
      bool firstMark = marks && (options & kShowFirstPoint) && single;
      if (options & kShowDirection) gDirectionRun = 0;
      std::int32_t first = o.outlines[firstOutline].firstSegment;
      // In an open outline the first segment has no previous. Such a face is drawn whatever its
      // back-face bit says.
      bool closed = ValidSegment(first) && o.segments[first].previous >= 0;
      // The skipped face leaves its flags at 1, so an edge it shares with a shown face is still
      // drawn from that side.
      if (backfaces && closed && FaceBitSet(&record, f)) continue;
      std::int32_t outline = firstOutline;
      for (std::int32_t steps = 0; steps <= o.lastOutline; ++steps) {
        Outline(outline, &firstMark);
        outline = o.outlines[outline].next;
        if (outline == firstOutline || outline < 0 || outline > o.lastOutline) break;
      }
      if (PollAbort()) return kUserAborted;
      // firstMark is still true only if no segment of the outline has a mate. This diamond is
      // drawn unfilled, to differ from the filled ones at ordinary points.
      if (firstMark && ValidSegment(first) && ValidPoint(o.segments[first].startPoint) &&
          clip == ClipMode::kCached) {
        Point p = Cached(o.segments[first].startPoint);
        DrawVertexDiamond(slot, p.h, p.v, kDiamond, 0);
      }
    }
    return 0;
  }
};

}  // namespace

// A failure here is not reported, because DrawObjectWireframe asks for the room again for each
// object.
void InitSegmentFlags() { GrowSegmentFlags(kSegmentFlagsAtStart); }

void DisposeSegmentFlags() {
  if (gSegmentDrawnFlags) DisposePtr(reinterpret_cast<Ptr>(gSegmentDrawnFlags));
  gSegmentDrawnFlags = nullptr;
  gSegmentFlagsCapacity = 0;
}

// Answers 1 shown normally, 2 ghosted, 0 hidden. Neither slot nor object is checked. The active
// layer is tested first, so it is shown whatever its flags say.
std::int16_t ObjectLayerState(std::int16_t slot, std::int32_t object) {
  const WindowRecord& w = gWindowRecords[slot];
  const LayerList* layers = w.layers;
  if (!layers) return 1;
  std::int16_t layer = w.project.objects[object].layer;
  if (layer == layers->activeLayer) return 1;
  // A layer beyond the table or deleted counts as the active one.
  if (layer < 0 || layer > layers->lastLayer || layers->layers[layer].flags == -1) return 1;
  std::int16_t flags = layers->layers[layer].flags;
  // Ghosted wins over visible when a layer has both bits.
  if (flags & kLayerGhosted) return 2;
  return (flags & kLayerVisible) ? 1 : 0;
}

// Gives 0, -2 when the cache cannot grow, or the result of the drawing. With draw 0 only the cache
// changes.
std::int16_t ReprojectAndDrawObject(std::int16_t slot, std::int32_t object, std::int16_t draw) {
  WindowRecord& w = gWindowRecords[slot];
  if (!ObjectExists(w, object)) return 0;
  if (object >= w.projectionCapacity) {
    // Asks for the distance from the last projected object to the last object: with 14 and 20, for
    // 6 more. The capacity is tested again because the entry is written right after.
    if (GrowProjectionCache(slot, *w.project.lastObject - w.lastProjection) != 0 || object >= w.projectionCapacity) {
      ReportDisplayListMemory(1);
      return -2;
    }
  }
  // Raised before projecting and drawing, since Cached rejects any object beyond it.
  if (w.lastProjection < object) w.lastProjection = object;
  ProjectObjectPoints(slot, object, &w.projections[object]);
  if (!draw) return 0;
  bool redirected = BeginRedrawBufferDrawing(&w, w.redrawBuffer) == 0;
  std::int16_t result = DrawObjectWireframe(slot, object, ColorOf(w, object), 1);
  // The end call pairs only with a begin that answered 0, and it runs after an aborted drawing
  // too.
  if (redirected) EndRedrawBufferDrawing(&w, w.redrawBuffer);
  return result;
}

// Gives 0 when the object was drawn or had nothing to show, and kUserAborted when the user stopped
// it. The color is a starting value that the layer state and the window's options may replace.
std::int16_t DrawObjectWireframe(std::int16_t slot, std::int32_t object, std::int16_t color, std::int16_t flush) {
  WindowRecord& w = gWindowRecords[slot];
  if (!ObjectExists(w, object)) return 0;
  ObjectRecord* o = &w.project.objects[object];
  // No faces: either a symbol instance or plain text. Text under edit is left out here.
  if (o->lastFace == -1) {
    if (o->symbol)
      DrawInstanceWireframe(slot, object, o->symbol, color, flush);
    else if (object != gObjectBeingEdited && Cached(w, object))
      DrawPlainText(slot, object, color, &w.projections[object]);
    return 0;
  }
  if (UpdateObjectProjection(slot, object) == 0) return 0;
  // Fetched again because the earlier pointer was taken before UpdateObjectProjection ran.
  o = &w.project.objects[object];
  std::int16_t objectFlags = GetObjectAttributeShort(o, kTagObjectFlags);
  if (w.hideGhosted && color == kSlotGhosted && (objectFlags & kGhostedFlag)) return 0;
  std::int16_t state = ObjectLayerState(slot, object);
  if (state == 0) return 0;
  // A ghosted layer overrides the caller's color, the selection color included.
  if (state == 2) color = kSlotGhosted;
  std::uint8_t options = w.modeOptions[kWireFrameByte];
  // Drops the marks, arrows, smooth-edge and transparent options, so these drawings are plain
  // lines.
  if (color == kSlotGhosted || color == kSlotSelection) options &= kShowObjectColor;
  bool smooth = false;
  if (options & kShowSmooth) {
    for (std::int32_t f = 0; f <= o->lastFace && !smooth; ++f)
      smooth = GetFaceAttributeByte(o, f, kTagFaceSmoothing, 0) != 0;
  }
  // The transparent color is tested first and wins even when object colors are off. Otherwise
  // object colors off means a color chosen against the background, and on keeps the caller's.
  if ((options & kShowTransparent) && (objectFlags & kTransparentFlag))
    color = kSlotTransparent;
  else if (!(options & kShowObjectColor))
    color = PickByBackgroundLightness(slot, 0);
  PenColor(w, color);
  PenMode(srcCopy);
  if (!Cached(w, object)) return 0;
  ProjectionRecord& record = w.projections[object];
  // The drawer indexes the cached pixels by point number, so a cache made for another number of
  // points, or with too little room, must not be used.
  if (record.lastPoint != o->lastPoint || record.pointCapacity <= o->lastPoint) return 0;
  // Cached pixels are the fast case. Clip state 1 matters only in perspective, where each segment
  // is clipped as it is projected; state 2 projects and then clips to the view.
  ClipMode clip = ClipMode::kCached;
  if ((w.projectionKind & kPerspective) && record.clipState == 1)
    clip = ClipMode::kPerspective;
  else if (record.clipState == 2)
    clip = ClipMode::kProjectAndClip;
  std::uint8_t* flags = GrowSegmentFlags(o->lastSegment + 1) ? gSegmentDrawnFlags : nullptr;
  // All segments start as still to draw. A closed box has 6 faces of 4 segments: 24 flags, but 12
  // lines, since each line clears its mate's flag as well.
  if (flags) std::memset(flags, 1, static_cast<std::size_t>(o->lastSegment + 1));
  EdgeDrawer drawer(slot, w, *o, record, flags, clip);
  drawer.options = options;
  // Double-sided is the absence of the bit, so a project without flags counts as double-sided.
  bool doubleSided = !(w.project.projectFlags && (*w.project.projectFlags & kNotDoubleSided));
  // In a double-sided project an object with open edges keeps its back faces, because they can be
  // seen through the opening.
  drawer.backfaces = (w.modeOptions[kDisplayFlagsByte] & kEliminateBackfaces) &&
                     !(doubleSided && ObjectHasOpenEdges(o));
  AddRedrawBufferDirtyRect(w.redrawBuffer, &record.bounds);
  std::int16_t result = 0;
  // Smooth faces go first with a 2 by 2 pen. An edge between a smooth and another face is
  // therefore drawn thick and not drawn over by the second pass.
  if (smooth) {
    PenColor(w, kSlotSmoothFaces);
    PenSize(2, 2);
    result = drawer.Pass(1, true);
    // Color and pen size go back before the result is looked at, so an abort does not leave the
    // thick pen set.
    PenColor(w, color);
    PenSize(1, 1);
    if (result == 0) result = drawer.Pass(2, true);
  } else {
    result = drawer.Pass(0, true);
  }
  if (result != 0) return result;
  if (flush && w.window) FlushRedrawBuffer(w.window, w.redrawBuffer, 0);
  SpinBusyCursor(0);
  return 0;
}

// Draws the edges in one color, without marks, arrows or smooth pens and without polling for an
// abort. It relies on the cache being current and draws nothing when the point counts differ.
void DrawObjectEdgesClipped(std::int16_t slot, std::int32_t object, std::int16_t clipFlag, std::int16_t color) {
  WindowRecord& w = gWindowRecords[slot];
  if (!ObjectExists(w, object) || !Cached(w, object)) return;
  const ObjectRecord& o = w.project.objects[object];
  ProjectionRecord& record = w.projections[object];
  if (o.lastFace < 0 || record.lastPoint != o.lastPoint || record.pointCapacity <= o.lastPoint) return;
  // A block of its own, so the shared gSegmentDrawnFlags is untouched. Without memory nothing is
  // drawn. No return may be added between here and the DisposePtr at the end unless it frees the
  // block.
  auto* flags = reinterpret_cast<std::uint8_t*>(NewPtr(static_cast<std::uint32_t>(o.lastSegment + 1)));
  if (!flags) return;
  std::memset(flags, 1, static_cast<std::size_t>(o.lastSegment + 1));
  PenColor(w, color);
  bool perspective = (w.projectionKind & kPerspective) != 0;
  bool doubleSided = !(w.project.projectFlags && (*w.project.projectFlags & kNotDoubleSided));
  bool backfaces = (w.modeOptions[kDisplayFlagsByte] & kEliminateBackfaces) && !(doubleSided && ObjectHasOpenEdges(&o));
  // This matrix and the window matrix below are a pair, both normal or both wide; mixing them
  // would misplace the lines.
  const Matrix4& projection = w.clipHitherYon ? w.viewProjection : w.wideViewProjection;
  const Matrix4& window = w.clipHitherYon ? w.windowMatrix : w.wideWindowMatrix;
  // Used in perspective only. It is 63 with clipHitherYon set and clipFlag 0 (32 + 16 + 15), and
  // 32 with neither adding its bits.
  std::int16_t mask = static_cast<std::int16_t>(32 | (w.clipHitherYon ? 16 : 0) | (clipFlag == 0 ? 15 : 0));
  views::Projector projector(w, slot);
  ClipMode clip = record.clipState == 2 ? ClipMode::kProjectAndClip : ClipMode::kCached;
  auto edge = [&](std::int32_t a, std::int32_t b) {
    Point p0, p1;
    if (perspective) {
      double h[2][4];
      const ModelPoint* ends[2] = {&o.points[a], &o.points[b]};
      for (int e = 0; e < 2; ++e) {
        for (int c = 0; c < 4; ++c) h[e][c] = views::Homogeneous(projection, ends[e]->x, ends[e]->y, ends[e]->z, c);
        h[e][2] = -h[e][2];
      }
      // Clipping is done before the division by the fourth component, because dividing first would
      // throw points behind the eye to the wrong side.
      if (ClipSegmentHomogeneous(slot, h[0], h[1], mask) == 0) return;
      ModelPoint q[2];
      for (int e = 0; e < 2; ++e) {
        double x = h[e][0] / h[e][3], y = h[e][1] / h[e][3], z = h[e][2] / h[e][3];
        q[e] = ModelPoint{views::Homogeneous(window, x, y, z, 0), views::Homogeneous(window, x, y, z, 1),
                          views::Homogeneous(window, x, y, z, 2)};
      }
      p0 = projector.Map(q[0]), p1 = projector.Map(q[1]);
    } else if (clip == ClipMode::kProjectAndClip) {
      ModelPoint q0 = o.points[a], q1 = o.points[b];
      projector.Project(&q0);
      projector.Project(&q1);
      if (!ClipSegmentToView(slot, &q0, &q1)) return;
      p0 = projector.Map(q0), p1 = projector.Map(q1);
    } else {
      p0 = Point{record.points[2 * a], record.points[2 * a + 1]};
      p1 = Point{record.points[2 * b], record.points[2 * b + 1]};
    }
    // Every edge moves and draws by itself, so skipped or clipped edges need no tracking of the
    // pen.
    HookMoveTo(p0.h, p0.v);
    HookLineTo(p1.h, p1.v);
  };
  for (std::int32_t f = 0; f <= o.lastFace; ++f) {
    std::int32_t firstOutline = o.faces[f].firstOutline;
    if (firstOutline < 0 || firstOutline > o.lastOutline) continue;
    std::int32_t firstSegment = o.outlines[firstOutline].firstSegment;
    bool closed = firstSegment >= 0 && firstSegment <= o.lastSegment && o.segments[firstSegment].previous >= 0;
    if (backfaces && closed && FaceBitSet(&record, f)) continue;
    std::int32_t outline = firstOutline;
    for (std::int32_t n = 0; n <= o.lastOutline; ++n) {
      std::int32_t first = o.outlines[outline].firstSegment, s = first;
      for (std::int32_t k = 0; first >= 0 && first <= o.lastSegment && k <= o.lastSegment; ++k) {
        std::int32_t next = o.segments[s].next;
        if (next < 0 || next > o.lastSegment) break;
        if (flags[s]) {
          std::int32_t a = o.segments[s].startPoint, b = o.segments[next].startPoint;
          if (a >= 0 && a <= o.lastPoint && b >= 0 && b <= o.lastPoint) edge(a, b);
          flags[s] = 0;
          std::int32_t mate = o.segments[s].mate;
          if (mate >= 0 && mate <= o.lastSegment) flags[mate] = 0;
        }
        s = next;
        if (s == first) break;
      }
      outline = o.outlines[outline].next;
      if (outline == firstOutline || outline < 0 || outline > o.lastOutline) break;
    }
  }
  DisposePtr(reinterpret_cast<Ptr>(flags));
}

// Draws a diamond reaching s pixels from its centre: x 100, y 50, s 3 runs through (97, 50), (100,
// 47), (103, 50) and (100, 53). Nothing appears when the centre is outside the drawing rectangle.
void DrawVertexDiamond(std::int16_t slot, std::int32_t x, std::int32_t y, std::int32_t s, std::int16_t filled) {
  const Rect& r = gWindowRecords[slot].drawingRect;
  // The caller may be in the middle of an outline with its own pen size and mode, which must
  // survive the diamond.
  PenState saved;
  GetPenState(&saved);
  // While a polygon is open the lines are recorded instead of drawn, hence the frame and paint
  // after it is closed.
  PolyHandle poly = filled ? OpenPoly() : nullptr;
  if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
    HookMoveTo(x - s, y);
    HookLineTo(x, y - s);
    HookLineTo(x + s, y);
    HookLineTo(x, y + s);
    HookLineTo(x - s, y);
  }
  if (poly) {
    ClosePoly();
    FramePoly(poly);
    PaintPoly(poly);
    KillPoly(poly);
  }
  SetPenState(&saved);
}

// Arrows are spaced by length, not by edge: with edges of 4 pixels the run goes 4, 8, 12 and the
// third edge gets the arrow, at its middle. One long edge gets one arrow only.
void DrawDirectionArrow(Point start, Point end) {
  double dx = end.h - start.h, dy = end.v - start.v;
  gDirectionRun += ClampToInteger<std::int32_t>(std::sqrt(dx * dx + dy * dy));
  if (gDirectionRun < 10) return;
  double t = -LineAngle2D(start.h, start.v, end.h, end.v);
  double c = std::cos(t), s = std::sin(t);
  double mx = (start.h + end.h) / 2.0, my = (start.v + end.v) / 2.0;
  // Tail, tip, tail around the origin, then turned by t and moved to the middle. With t 0 and the
  // middle at (10, 0) the points become (6, 3), (14, 0) and (6, -3).
  const double shape[3][2] = {{-4, 3}, {4, 0}, {-4, -3}};
  Point p[3];
  for (int i = 0; i < 3; ++i) {
    double x = shape[i][0] * c + shape[i][1] * s, y = shape[i][1] * c - shape[i][0] * s;
    p[i] = Point{ClampToInteger<std::int32_t>(std::floor(mx + x + 0.5)), ClampToInteger<std::int32_t>(std::floor(my + y + 0.5))};
  }
  HookMoveTo(p[0].h, p[0].v);
  HookLineTo(p[1].h, p[1].v);
  HookLineTo(p[2].h, p[2].v);
  gDirectionRun = 0;
}

// Paints from back to front: the first underlay call, the plane grids, the axes, then the second
// underlay call.
void DrawWindowBackground(std::int16_t slot) {
  DrawUnderlay(slot, 0);
  // A transformation tool working in a temporary plane: the background is drawn in the
  // plane it gives back at its end, and the temporary plane is put back afterwards.
  const std::int32_t temporary = gTempPlaneActive;
  if (gToolPlaneCode >= 0) {
    SaveReferencePlanesNested(slot);
    RestoreReferencePlanes(slot, gToolPlaneCode);
  }
  WindowRecord& w = gWindowRecords[slot];
  bool grid = false;
  for (std::int16_t p = 0; p < 4; ++p) {
    if (!w.planeDisplay[p]) continue;
    DrawPlaneGrid(slot, p, w.planeDisplay[p], 1);
    grid = true;
  }
  // Axes come along with any grid, when the display is to be recomputed, or when either indicator
  // bit is set.
  if (grid || w.recomputeDisplay || (w.viewWords[kAxisFlagsWord] & kAxisIndicators)) DrawWindowAxes(slot);
  if (gToolPlaneCode >= 0) {
    RestoreReferencePlanesNested(slot);
    // The plane calls in between may change this value, so the one read at the start is written
    // back.
    gTempPlaneActive = temporary;
  }
  DrawUnderlay(slot, 1);
}

namespace {

// The passes of a whole-model drawing: ghosted objects, the layers, the active
// layer last. draw(object, ghostPass) answers false to end the drawing.
template <class Draw>
void ModelPasses(std::int16_t slot, Draw draw) {
  // gSymbolLayerFilter is left as the last pass set it; FinishModelDrawing puts it back to -1.
  WindowRecord& w = gWindowRecords[slot];
  const std::int32_t last = w.project.lastObject ? *w.project.lastObject : -1;
  const LayerList* layers = w.layers;
  // The active layer when it is to be drawn last, otherwise -1, which switches the final pass off.
  std::int16_t n = layers && (layers->flags & kActiveLayerLast) ? layers->activeLayer : -1;
  auto ghosted = [&](std::int32_t i) {
    return ObjectLayerState(slot, i) == 2 || (GetObjectAttributeShort(&w.project.objects[i], kTagObjectFlags) & 1);
  };
  auto exists = [&](std::int32_t i) { return ObjectSlotInUse(&w.project.objects[i]); };
  gSymbolLayerFilter = -1;
  // Ghosts come first so that live objects are drawn over them. exists must stand before ghosted,
  // which reads the object's attributes.
  for (std::int32_t i = 0; i <= last; ++i)
    if (exists(i) && ghosted(i) && !draw(i, true)) return;
  auto visible = [&](std::int32_t i) {
    return exists(i) && !ghosted(i) && i != gObjectBeingEdited && ObjectLayerState(slot, i) == 1;
  };
  if (layers && (layers->flags & kLayersInOrder)) {
    std::int16_t layer = layers->firstInOrder;
    // Follows the layers' next links. The counter ends the walk after as many steps as there are
    // layers, even if the links form a loop.
    for (std::int16_t k = 0; k <= layers->lastLayer && layer >= 0 && layer <= layers->lastLayer; ++k) {
      // With layers ordered 0, 2, 1 and layer 2 active and last, the filter goes 0, -2, 1 and
      // finally 2. An unghosted symbol instance is handed to draw in all four passes, an ordinary
      // object in just one.
      gSymbolLayerFilter = layer == n ? -2 : layer;
      for (std::int32_t i = 0; i <= last; ++i) {
        const ObjectRecord& o = w.project.objects[i];
        bool symbol = o.symbol && exists(i) && !ghosted(i) && i != gObjectBeingEdited;
        if ((symbol || (visible(i) && !o.symbol && o.layer == layer && layer != n)) && !draw(i, false)) return;
      }
      layer = layers->layers[layer].next;
    }
  } else {
    for (std::int32_t i = 0; i <= last; ++i) {
      const ObjectRecord& o = w.project.objects[i];
      bool symbol = o.symbol && exists(i) && !ghosted(i) && i != gObjectBeingEdited;
      if ((symbol || (visible(i) && o.layer != n)) && !draw(i, false)) return;
    }
  }
  // Repeats the symbols as well, now with the active layer as the filter.
  if (n != -1) {
    gSymbolLayerFilter = n;
    for (std::int32_t i = 0; i <= last; ++i) {
      const ObjectRecord& o = w.project.objects[i];
      bool symbol = o.symbol && exists(i) && !ghosted(i) && i != gObjectBeingEdited;
      if ((symbol || (visible(i) && o.layer == n)) && !draw(i, false)) return;
    }
  }
}

void FinishModelDrawing(std::int16_t slot) {
  gSymbolLayerFilter = -1;
  WindowRecord& w = gWindowRecords[slot];
  // Drawn after the model so that the selection lies on top. DrawPickList also drops entries that
  // no longer hold, so this step can shorten the list.
  if (w.pickList && w.pickList->last >= 0) DrawPickList(slot, w.pickList, kSlotSelection, 1);
  SpinBusyCursor(2);
}

}  // namespace

std::int16_t DrawModelWireframe(std::int16_t slot) {
  SpinBusyCursor(0);
  DrawWindowBackground(slot);
  // The hook is optional: a null pointer means there is nothing to draw.
  if (auto f = gDisplayHooks->drawLights) f(slot);
  SpinBusyCursor(0);
  bool drawing = true;
  gLastAbortPoll = -1000;
  // An abort stops the drawing but not the projection, so that the cache stays complete.
  ModelPasses(slot, [&](std::int32_t i, bool) {
    // Only an abort stops the drawing; a -2 for one object lets the following ones go on.
    if (ReprojectAndDrawObject(slot, i, drawing ? 1 : 0) == kUserAborted) drawing = false;
    if (drawing && UserAborted()) drawing = false;
    return true;
  });
  FinishModelDrawing(slot);
  return drawing ? 0 : kUserAborted;
}

// Unlike DrawModelWireframe it ends the passes at the first nonzero result, since there is no
// projecting that has to be completed. It draws neither background nor selection.
std::int16_t DrawModelFromCache(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  std::int16_t result = 0;
  gLastAbortPoll = -1000;
  ModelPasses(slot, [&](std::int32_t i, bool ghostPass) {
    result = DrawObjectWireframe(slot, i, ghostPass ? kSlotGhosted : ColorOf(w, i), 1);
    if (result == 0 && UserAborted()) result = kUserAborted;
    return result == 0;
  });
  return result;
}

std::int16_t DrawModelFromCacheWithBackground(std::int16_t slot) {
  DrawWindowBackground(slot);
  if (auto f = gDisplayHooks->drawLights) f(slot);
  std::int16_t result = DrawModelFromCache(slot);
  // Runs after an abort too, so the selection is shown and the filter is reset in either case.
  FinishModelDrawing(slot);
  return result;
}

// Safe to ask with a slot or object out of range, which gives black; a free object slot within the
// range is not filtered out.
std::int16_t OwnColorSlot(std::int16_t window, std::int32_t object) {
  if (!ValidSlot(window)) return kSlotBlack;
  const WindowRecord& w = gWindowRecords[window];
  const WindowColorTable* table = w.colorTable ? w.colorTable : gDefaultColorTable;
  if (!table || object < 0 || object > LastObject(w)) return kSlotBlack;
  return ObjectColorSlot(table, &w.project.objects[object], -1);
}

// Draws the entries and removes those whose object, part or group is gone or no longer selectable.
// A color of -1 means each object's own color.
void DrawPickList(std::int16_t slot, PickList* list, std::int16_t color, std::int16_t thisWindowOnly) {
  if (!ValidSlot(slot) || !list || list->last < 0) return;
  WindowRecord& w = gWindowRecords[slot];
  if (w.kind != kModelWindowKind) return;
  const std::int32_t lastObject = w.project.lastObject ? *w.project.lastObject : -1;
  for (std::int16_t i = 0; i <= list->last;) {
    // A copy, because removals below shift the list under a reference.
    const PickEntry e = list->entries[i];
    bool keep = true, draw = true;
    // Entries without an object are not drawn; a group entry stays as long as its node is in use.
    if (e.object < 0) {
      draw = false;
      if (e.kind == kPickGroup) {
        std::int32_t node = e.subEntity;
        keep = w.project.lastGroupNode && node >= 0 && node <= *w.project.lastGroupNode &&
               w.project.groupNodes[node].kind != kNodeFree;
      }
    } else if (e.object > lastObject || !ObjectExists(w, e.object)) {
      keep = false;
    } else {
      const ObjectRecord& o = w.project.objects[e.object];
      // On a hidden or ghosted layer only an instance that shows its definition's layers, and is
      // still pickable, stays selected.
      if (ObjectLayerState(slot, e.object) != 1)
        keep = o.symbol && InstanceShowsDefinitionLayers(o.symbol) && IsObjectPickable(slot, e.object, -1, nullptr);
      // The highest valid index for the entry's kind; other kinds have no limit.
      std::int32_t last = e.kind == 0 ? o.lastPoint : e.kind == 1 ? o.lastSegment : e.kind == 2 ? o.lastOutline
                          : e.kind == 3 ? o.lastFace : INT32_MAX;
      if (e.subEntity > last) keep = false;
    }
    if (!keep) {
      if (e.object >= 0) {
        // The group entry containing the object goes with it. If it stood earlier, the current
        // entry moves down one: with the group at 2 and i at 5, the entry is now at 4, and i
        // follows before its own removal.
        std::int16_t group = GroupPickEntry(slot, e.object);
        if (group >= 0 && group != i) {
          RemoveFromPickList(slot, list, group);
          if (group < i) --i;
        }
      }
      RemoveFromPickList(slot, list, i);
      // i is not advanced, as the next entry has moved into this place.
      continue;
    }
    if (draw) {
      std::int16_t c = color == -1 ? ColorOf(w, e.object) : color;
      switch (OperandKind(e.kind)) {
        case 0:
          DrawPointInViews(slot, e.object, e.subEntity, c, srcCopy, thisWindowOnly);
          break;
        case 1:
          DrawSegmentInViews(slot, e.object, e.subEntity, c, srcCopy, thisWindowOnly);
          break;
        case 2:
          // Kinds 2 and 3 share one function; the 1 or 0 after the index tells an outline from a
          // face.
          DrawOutlineInViews(slot, e.object, e.subEntity, 1, c, srcCopy, thisWindowOnly);
          break;
        case 3:
          DrawOutlineInViews(slot, e.object, e.subEntity, 0, c, srcCopy, thisWindowOnly);
          break;
        case 4:
          DrawObjectInViews(slot, e.object, c, srcCopy, thisWindowOnly);
          break;
        default:
          break;
      }
    }
    SpinBusyCursor(0);
    ++i;
  }
  SpinBusyCursor(2);
}

// Works in the current port, so the caller sets the window's port first. A symbol in Quick Paint
// takes the whole drawing rectangle, other objects their cached bounds.
void InvalidateObjectArea(std::int16_t slot, std::int32_t object) {
  WindowRecord& w = gWindowRecords[slot];
  if (!Cached(w, object)) return;
  bool symbol = ObjectExists(w, object) && w.project.objects[object].symbol;
  InvalRect(symbol && w.displayMode == kDisplayQuickPaint ? &w.drawingRect : &w.projections[object].bounds);
}

void DrawNewObjectInViews(std::int16_t slot, std::int32_t object) {
  WindowRecord& home = gWindowRecords[slot];
  if (!ObjectExists(home, object)) return;
  // Mappings and name are settled before any window draws or any list shows the object.
  ConsolidateTextureMappings(&home.project.objects[object]);
  NameObject(slot, object, nullptr, 0);
  RefreshListPalette(kGroupsListPalette);
  if (auto f = gModelCacheReleases->freeShadowPolygons) f();
  GrafPtr saved;
  GetPort(&saved);
  ForEachRingWindow(slot, [&](std::int16_t s, WindowRecord& w) {
    if (w.kind == kSecondWindowKind) return;
    // These two calls and the pair after the drawing bracket it, so the highlight and the cursor
    // are not mixed up with the new lines; a return in between would break the pair.
    DrawPreHighlight(s, -1);
    DrawExtendedCursor(s);
    if (w.window) SetPort(w.window);
    if (w.displayMode == kDisplayWireFrame) {
      // With layers in order the object may belong beneath others, so it is only projected here
      // and left to the update. Without it, the object can be drawn on top at once.
      if (w.layers && (w.layers->flags & kLayersInOrder)) {
        ReprojectAndDrawObject(s, object, 0);
        w.recomputeDisplay = 1;
        if (Cached(w, object)) Invalidate(w, &w.projections[object].bounds);
      } else {
        ReprojectAndDrawObject(s, object, w.window ? 1 : 0);
      }
    } else {
      ReprojectAndDrawObject(s, object, 0);
      w.recomputeDisplay = 1;
      if (WholeImageDependsOnObjects(w))
        Invalidate(w, &w.drawingRect);
      else if (w.window)
        InvalidateObjectArea(s, object);
    }
    DrawPreHighlight(s, kSlotPreHighlight);
    DrawExtendedCursor(s);
    if (auto f = gModelViewNotices->invalidateDisplayImages) f(s, 1);
  });
  if (saved) SetPort(saved);
  SetProjectModified(&gWindowRecords[slot]);
  MarkObjectChanged(&gWindowRecords[slot].project.objects[object].changeWord, 1, -1);
}

// Also serves an object that was just deleted: its cached bounds are invalidated, but nothing is
// projected.
void RedrawObjectInViews(std::int16_t slot, std::int32_t object, std::int16_t level) {
  if (!ValidSlot(slot) || !gWindowRecords[slot].project.lastObject) return;
  WindowRecord& home = gWindowRecords[slot];
  bool exists = ObjectExists(home, object);
  if (exists) ConsolidateTextureMappings(&home.project.objects[object]);
  if (auto f = gModelCacheReleases->freeShadowPolygons) f();
  GrafPtr saved;
  GetPort(&saved);
  ForEachRingWindow(slot, [&](std::int16_t s, WindowRecord& w) {
    ForgetPreHighlightOfObject(s, object);
    if (w.kind == kSecondWindowKind) return;
    if (Cached(w, object)) {
      if (w.window) SetPort(w.window);
      bool wire = w.displayMode == kDisplayWireFrame;
      // A reference into the cache: the old bounds must be invalidated before reprojecting
      // overwrites them. An object moved from 10..50 to 100..140 needs both areas redrawn, the
      // first here and the second after the projection.
      const ProjectionRecord& old = w.projections[object];
      if (wire || !exists) {
        Invalidate(w, &old.bounds);
      } else {
        w.recomputeDisplay = 1;
        // Without cached points the old bounds say nothing about where the object was, so
        // everything is redrawn.
        bool whole = old.lastPoint < 0 || WholeImageDependsOnObjects(w) || w.displayMode == kDisplayLumenField;
        if (whole)
          Invalidate(w, &w.drawingRect);
        else if (w.window)
          InvalidateObjectArea(s, object);
      }
      if (!wire) w.recomputeDisplay = 1;
      if (exists) {
        ReprojectAndDrawObject(s, object, 0);
        if (wire)
          Invalidate(w, &w.projections[object].bounds);
        else if (WholeImageDependsOnObjects(w))
          Invalidate(w, &w.drawingRect);
        else if (w.window)
          InvalidateObjectArea(s, object);
      }
    }
    if (auto f = gModelViewNotices->invalidateDisplayImages) f(s, 1);
  });
  if (saved) SetPort(saved);
  // Tests the range only, so the slot of a deleted object is marked as changed too.
  if (object >= 0 && object <= *home.project.lastObject)
    MarkObjectChanged(&home.project.objects[object].changeWord, level, -1);
  SetProjectModified(&home);
}

// Marks neither the object nor the project as changed, unlike RedrawObjectInViews, and invalidates
// only the bounds found after reprojecting.
void RedrawObjectForUndo(std::int16_t slot, std::int32_t object, std::int16_t draw) {
  if (!ValidSlot(slot) || !gWindowRecords[slot].project.lastObject) return;
  if (!ObjectExists(gWindowRecords[slot], object)) return;
  if (auto f = gModelCacheReleases->freeShadowPolygons) f();
  GrafPtr saved;
  GetPort(&saved);
  ForEachRingWindow(slot, [&](std::int16_t s, WindowRecord& w) {
    ForgetPreHighlightOfObject(s, object);
    if (w.kind == kSecondWindowKind || !Cached(w, object)) return;
    if (w.window) SetPort(w.window);
    if (w.displayMode == kDisplayWireFrame) {
      // A ghost drawn now would lie over the live objects: the update draws it first.
      const bool ghosted = ObjectLayerState(s, object) == 2 ||
                           (GetObjectAttributeShort(&w.project.objects[object], kTagObjectFlags) & kObjectGhosted);
      if (draw && w.window && !ghosted) {
        ReprojectAndDrawObject(s, object, 1);
      } else {
        ReprojectAndDrawObject(s, object, 0);
        Invalidate(w, &w.projections[object].bounds);
      }
    } else {
      ReprojectAndDrawObject(s, object, 0);
      w.recomputeDisplay = 1;
      if (WholeImageDependsOnObjects(w))
        Invalidate(w, &w.drawingRect);
      else if (w.window)
        InvalidateObjectArea(s, object);
    }
    if (auto f = gModelViewNotices->invalidateDisplayImages) f(s, 1);
  });
  if (saved) SetPort(saved);
}

// Here -1 for kind takes every window and -1 for recompute leaves the flag alone. Windows in
// another display mode fall back to wire frame.
void InvalidateProjectWindows(std::int16_t slot, std::int16_t recompute, std::int16_t colorMode, std::int16_t kind) {
  GrafPtr saved;
  GetPort(&saved);
  ForEachRingWindow(slot, [&](std::int16_t, WindowRecord& w) {
    if (kind != -1 && w.kind != kind) return;
    Invalidate(w, &w.drawingRect);
    if (recompute != -1) w.recomputeDisplay = recompute;
    if (colorMode == 3) UpdateRedrawBufferColors(&w, w.redrawBuffer);
    if (w.displayMode != kDisplayWireFrame) {
      w.displayMode = kDisplayWireFrame;
      // Overrides the recompute argument: a shaded window called with 0 still ends with 1.
      w.recomputeDisplay = 1;
    }
  });
  if (saved) SetPort(saved);
}

// Gives 1 when b is in the ring of a, a itself included. An invalid b is simply not found.
std::int16_t IsWindowOfProject(std::int16_t a, std::int16_t b) {
  if (a < 0 || !ValidSlot(a)) return 0;
  std::int16_t found = 0;
  ForEachRingWindow(a, [&](std::int16_t s, WindowRecord&) {
    if (s == b) found = 1;
  });
  return found;
}
