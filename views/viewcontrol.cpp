/*
 * Changes what part of the model a window slot shows: zoom, pan, fit to extents, scroll bars, view
 * history, resizing and the perspective camera. In a parallel view the state is viewRect (x min, y
 * min, x max, y max in view units); the old rectangle goes on the history stack before a pan or
 * zoom, and UpdateViewScale follows the new one. Scroll bars, rulers, the stored picture and the
 * redraw marks are brought up to date after that. A perspective window is either moved by its eye
 * and target on a temporary plane facing the eye, or taken to parallel, changed and brought back.
 */
#include "views/viewcontrol.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/appsettings.h"
#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/menuupdates.h"
#include "base/units.h"
#include "base/windowservices.h"
#include "files/underlay.h"
#include "materials/attributes.h"
#include "model/attributes.h"
#include "model/layers.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/picks.h"
#include "model/projection.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/checkedcasts.h"
#include "symbols/instancedisplay.h"
#include "symbols/instances.h"
#include "symbols/instancewalk.h"
#include "text/textstyle.h"
#include "toolbox/controls.h"
#include "toolbox/events.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/regions.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "views/awaiting.h"
#include "views/camera.h"
#include "views/viewclip.h"
#include "views/displayhooks.h"
#include "views/feedback.h"
#include "views/namedviews.h"
#include "views/objectdraw.h"
#include "views/planes.h"
#include "views/redraw.h"
#include "views/rulers.h"
#include "views/underlaydraw.h"
#include "views/unproject.h"
#include "views/viewstate.h"
#include "views/zoomsettings.h"

namespace {

constexpr std::int16_t kErrors = 128;
constexpr std::int16_t kTooClose = 29;
constexpr std::int16_t kUnderlayTooLarge = 37;
// The bars are made 16 pixels thick but start 15 from the port's edge, so their outer line falls
// just beyond the port.
constexpr int kBarWidth = 15;
// Name of the temporary entry that carries a view across a window resize. SaveScratchView writes
// it and ApplyScratchView deletes it again.
constexpr char kScratchViewName[] = "$$$ScratchVIEW$$$";

// Checks the record's place, not that a window is open on it. Code that draws or sets a port needs
// Shown or its own test of w.window.
bool Valid(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }
bool Shown(std::int16_t slot) { return Valid(slot) && gWindowRecords[slot].window; }
bool Perspective(const WindowRecord& w) { return (w.projectionKind & kPerspective) != 0; }

// A parallel view goes from 0 to 2 at the first change and to 1 at a second one before the mark is
// reset; a perspective view goes to 1 at once. ScrollViewContents differs: it leaves a 2 as it is.
void ChangeScene(WindowRecord& w) {
  if (Perspective(w))
    w.sceneChanged = 1;
  else
    w.sceneChanged = w.sceneChanged == 0 ? 2 : 1;
}

// 1 when the stored picture still serves after a view change.
std::int16_t CheckPictureAfterViewChange(std::int16_t slot) {
  // With no hook installed the answer is 0, so the display is computed again. gDisplayHooks itself
  // must already be set.
  auto check = gDisplayHooks->checkAfterViewChange;
  return check ? check(slot) : 0;
}

// Raises the recompute mark but does not clear it when the picture still serves, so a request made
// earlier survives.
void CheckDisplay(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  if (!CheckPictureAfterViewChange(slot)) w.recomputeDisplay = 1;
}

// Invalidates the drawing rectangle in the window and its redraw buffer.
void InvalidateDrawing(std::int16_t slot) { InvalidateWindowDrawing(slot); }

// Out of perspective for a parallel change, centred on the target; true when it was.
bool LeavePerspective(WindowRecord& w, std::int16_t slot) {
  if (!Perspective(w)) return false;
  // The bit goes first, so that CenterViewOnTarget works on a window already marked parallel. The
  // other bits of projectionKind stay as they were.
  w.projectionKind = static_cast<std::int16_t>(w.projectionKind & ~kPerspective);
  CenterViewOnTarget(slot);
  return true;
}

// Counterpart of LeavePerspective. The eye and target are taken from the view while the window is
// still marked parallel, so viewRect must hold its new value before this runs; the bit is set
// after that and the view centred again.
void EnterPerspective(WindowRecord& w, std::int16_t slot) {
  SetEyeAndTargetFromView(slot);
  w.projectionKind = static_cast<std::int16_t>(w.projectionKind | kPerspective);
  CenterViewOnTarget(slot);
}

// The camera taken from a panned parallel view has its target where the view's plane
// through the origin meets the line of sight: a scroll moves the camera across that line,
// so the target goes back to the depth it had and the eye keeps its place behind it.
void KeepTargetDepth(WindowRecord& w, std::int16_t slot, const ModelPoint& eye, const ModelPoint& target) {
  const ModelPoint line{eye.x - target.x, eye.y - target.y, eye.z - target.z};
  const double length = std::sqrt(line.x * line.x + line.y * line.y + line.z * line.z);
  // Written as a negated test so that a NaN length leaves too. The camera then stays as
  // EnterPerspective set it.
  if (!(length > 0) || !std::isfinite(length)) return;
  const ModelPoint u{line.x / length, line.y / length, line.z / length};
  const ModelPoint t = w.centreOfInterest;
  // Distance along the line of sight from the new target to the depth of the old one. With the old
  // eye (0,0,10) and target (0,0,0), u is (0,0,1); a new target (5,0,-3) gives along = 3, so the
  // target becomes (5,0,0) and the eye (5,0,10): the sideways move is kept and the depth restored.
  const double along = (target.x - t.x) * u.x + (target.y - t.y) * u.y + (target.z - t.z) * u.z;
  if (!std::isfinite(along)) return;
  w.centreOfInterest = ModelPoint{t.x + along * u.x, t.y + along * u.y, t.z + along * u.z};
  w.viewPoint = ModelPoint{w.centreOfInterest.x + line.x, w.centreOfInterest.y + line.y, w.centreOfInterest.z + line.z};
  CenterViewOnTarget(slot);
}

// Must run before viewRect is changed, since it stores the rectangle being left. An index of -1
// means an empty stack. On a full stack DropOldestView lowers the index by one and the increment
// raises it again, so the new entry lands in the last place.
void PushHistory(WindowRecord& w, std::int16_t slot) {
  if (w.viewHistoryIndex >= kViewHistorySize - 1) DropOldestView(slot);
  if (w.viewHistoryIndex < -1) w.viewHistoryIndex = -1;
  ++w.viewHistoryIndex;
  std::memcpy(w.viewHistory[w.viewHistoryIndex], w.viewRect, sizeof w.viewRect);
}

void Modified(WindowRecord& w) {
  if (w.modified) SetProjectModified(&w);
}

// Scroll bars, display check, drawing and rulers after a parallel view change.
void AfterViewChange(std::int16_t slot) {
  UpdateScrollBarValues(slot);
  CheckDisplay(slot);
  InvalidateDrawing(slot);
  InvalidateRulers(slot, 0);
}

// s is view units per pixel. A drawing rectangle of 600 by 400 pixels with s = 0.5 gives half
// sizes of 150 and 100, so a view of 300 by 200 units about the old centre. The aspect comes from
// the pixels, not from the old viewRect.
void ScaleAboutCentre(WindowRecord& w, double s) {
  const double cx = (w.viewRect[0] + w.viewRect[2]) / 2, cy = (w.viewRect[1] + w.viewRect[3]) / 2;
  const double hw = s * (w.drawingRect.right - w.drawingRect.left) / 2;
  const double hh = s * (w.drawingRect.bottom - w.drawingRect.top) / 2;
  w.viewRect[0] = cx - hw, w.viewRect[1] = cy - hh, w.viewRect[2] = cx + hw, w.viewRect[3] = cy + hh;
}

// Callers divide by the result, so a null pointer or a value that is not positive gives 96
// instead.
double PixelsPerInch(const WindowRecord& w) { return w.pixelsPerInch && *w.pixelsPerInch > 0 ? *w.pixelsPerInch : 96; }

// lastObject points to the highest index, not to a count, and slots below it may be free; that is
// why loops over the objects ask here for each index.
bool ObjectExists(const WindowRecord& w, std::int32_t i) {
  return w.project.lastObject && i >= 0 && i <= *w.project.lastObject && ObjectSlotInUse(&w.project.objects[i]);
}

}  // namespace

// Makes the window's port current, clipped to the whole port (scroll bars included);
// the port that was current.
GrafPtr EnterWholePort(WindowRecord& w) {
  // The caller has to put back both things: first the clip, with ClipRect on the drawing rectangle
  // while this port is still current, then the returned port with SetPort.
  GrafPtr saved = CurrentPort();
  SetPort(w.window);
  Rect port{};
  GetPortRect(&port, w.window);
  ClipRect(&port);
  return saved;
}

void InitViewHistory(std::int16_t slot) {
  if (Valid(slot)) gWindowRecords[slot].viewHistoryIndex = -1;
}

// Entry 0 is lost and the others move down one place, with memmove because source and destination
// overlap. The index follows them, so a stack of one entry becomes empty (-1). The slot is not
// checked here.
void DropOldestView(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  if (w.viewHistoryIndex < 0) return;
  std::memmove(w.viewHistory[0], w.viewHistory[1], sizeof w.viewHistory[0] * (kViewHistorySize - 1));
  --w.viewHistoryIndex;
}

// Returns 0 when the rectangle was taken and 1 when it was refused, in which case viewRect and the
// scale keep their values. Scroll bars, rulers and redrawing are left to the caller, mostly
// through AfterViewChange.
std::int16_t SetViewRect(std::int16_t slot, double xmin, double ymin, double xmax, double ymax) {
  if (!Valid(slot)) return 1;
  WindowRecord& w = gWindowRecords[slot];
  PushHistory(w, slot);
  Modified(w);
  ChangeScene(w);
  ClearCurrentNamedView(slot);
  // Without a unit format the accuracy is 0, and the separate tests for > 0 below are what stop an
  // empty rectangle.
  const double accuracy = w.unitFormat && w.unitFormat->accuracy > 0 ? w.unitFormat->accuracy : 0;
  const double width = std::fabs(xmax - xmin), height = std::fabs(ymax - ymin);
  // The comparisons are negated so that NaN is refused like a size that is too small. With an
  // accuracy of 0.01, a width of 0.005 is refused and one of 0.02 passes.
  if (!(width >= accuracy) || !(height >= accuracy) || !(width > 0) || !(height > 0) || !std::isfinite(width) ||
      !std::isfinite(height)) {
    ShowError(kErrors, kTooClose);
    return 1;
  }
  const double r[4] = {xmin, ymin, xmax, ymax};
  // The underlay is tested against the candidate rectangle, before viewRect is overwritten, so a
  // refusal needs no undoing.
  if (w.underlay && !UnderlayFitsView(slot, r)) {
    ShowError(kErrors, kUnderlayTooLarge);
    return 1;
  }
  std::memcpy(w.viewRect, r, sizeof r);
  UpdateViewScale(&w);
  return 0;
}

// Puts each thumb at the centre of viewRect, counted in view units. The bars lie outside the
// drawing rectangle, so the clip is opened to the whole port while their values are set.
void UpdateScrollBarValues(std::int16_t slot) {
  if (!Shown(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  GrafPtr saved = EnterWholePort(w);
  auto store = [](ControlHandle bar, double v) {
    if (!bar) return;
    // Clamped before the 16-bit store: a far view pins the thumb instead of wrapping.
    const double lo = GetControlMinimum(bar), hi = GetControlMaximum(bar);
    // Fractions are cut towards zero, so a centre of 12.7 gives 12 and -12.7 gives -12. A centre
    // that is not finite puts the thumb at 0, before the limits of the bar are applied.
    double t = std::isfinite(v) ? std::trunc(v) : 0;
    t = std::clamp(t, lo, hi);
    SetControlValue(bar, ClampToInteger<std::int16_t>(t));
  };
  store(w.horizontalBar, (w.viewRect[0] + w.viewRect[2]) / 2);
  store(w.verticalBar, (w.viewRect[1] + w.viewRect[3]) / 2);
  // ClipRect works on the current port, so the clip is put back before the earlier port returns.
  ClipRect(&w.drawingRect);
  SetPort(saved);
}

// f multiplies the extents: 0.5 zooms in to half the width, 2 zooms out. The point becomes the new
// centre: with x from 0 to 10, cx = 4 and f = 0.5 the view runs from 1.5 to 6.5. Returns 1 when
// the view changed, the reverse of SetViewRect's result.
std::int16_t ZoomAboutPoint(std::int16_t slot, double cx, double cy, double f) {
  if (!Valid(slot)) return 0;
  WindowRecord& w = gWindowRecords[slot];
  const double hw = f * std::fabs(w.viewRect[2] - w.viewRect[0]) / 2;
  const double hh = f * std::fabs(w.viewRect[3] - w.viewRect[1]) / 2;
  if (SetViewRect(slot, cx - hw, cy - hh, cx + hw, cy + hh) != 0) return 0;
  AfterViewChange(slot);
  return 1;
}

// Grows rect by the projected points. While *first is non-zero the contents of rect mean nothing,
// and the first point replaces them and clears the flag. Callers pass the same rect and flag
// through many calls, and a flag still set at the end says that nothing was counted.
void ExtendViewExtents(std::int16_t slot, double rect[4], std::int32_t count, const ModelPoint* points,
                       std::int16_t* first) {
  for (std::int32_t i = 0; i < count; ++i) {
    // Projected in a copy, because ProjectToView overwrites its point and the model must stay as
    // it is.
    ModelPoint p = points[i];
    ProjectToView(slot, &p);
    if (*first) {
      rect[0] = rect[2] = p.x;
      rect[1] = rect[3] = p.y;
      *first = 0;
      continue;
    }
    // One branch per axis is enough: from the first point on the minimum is not above the maximum,
    // so a point cannot lie outside both.
    if (p.x < rect[0])
      rect[0] = p.x;
    else if (p.x > rect[2])
      rect[2] = p.x;
    if (p.y < rect[1])
      rect[1] = p.y;
    else if (p.y > rect[3])
      rect[3] = p.y;
  }
}

// A segment stores just its start; its end is the start of the segment that follows. At the open
// end of a chain, where next is out of range, the start alone is counted.
void SegmentViewExtents(std::int16_t slot, std::int32_t object, std::int32_t segment, double rect[4],
                        std::int16_t* first) {
  const WindowRecord& w = gWindowRecords[slot];
  if (!ObjectExists(w, object)) return;
  const ObjectRecord& o = w.project.objects[object];
  if (segment < 0 || segment > o.lastSegment) return;
  const SegmentRecord& s = o.segments[segment];
  if (s.startPoint >= 0 && s.startPoint <= o.lastPoint) ExtendViewExtents(slot, rect, 1, &o.points[s.startPoint], first);
  if (s.next >= 0 && s.next <= o.lastSegment) {
    const std::int32_t p = o.segments[s.next].startPoint;
    if (p >= 0 && p <= o.lastPoint) ExtendViewExtents(slot, rect, 1, &o.points[p], first);
  }
}

// Works in two ways: with outline >= 0 it counts that outline and ignores face, with a negative
// outline it counts the outlines of the face by calling itself for each.
void OutlineViewExtents(std::int16_t slot, std::int32_t object, std::int32_t outline, std::int32_t face,
                        double rect[4], std::int16_t* first) {
  const WindowRecord& w = gWindowRecords[slot];
  if (!ObjectExists(w, object)) return;
  const ObjectRecord& o = w.project.objects[object];
  if (outline < 0) {
    if (face < 0 || face > o.lastFace) return;
    const std::int32_t start = o.faces[face].firstOutline;
    std::int32_t k = start;
    // The chain normally ends on returning to its start or at an index out of range. The guard
    // ends it after lastOutline + 1 steps as well, for damaged links that run into a loop without
    // the start in it.
    for (std::int32_t guard = 0; k >= 0 && k <= o.lastOutline && guard <= o.lastOutline; ++guard) {
      OutlineViewExtents(slot, object, k, -1, rect, first);
      k = o.outlines[k].next;
      if (k == start) break;
    }
    return;
  }
  if (outline > o.lastOutline) return;
  const std::int32_t start = o.outlines[outline].firstSegment;
  std::int32_t s = start;
  for (std::int32_t guard = 0; s >= 0 && s <= o.lastSegment && guard <= o.lastSegment; ++guard) {
    // Start points suffice, since each segment ends where the next one starts. The guard above
    // limits the walk in the same way as for outlines.
    const std::int32_t p = o.segments[s].startPoint;
    if (p >= 0 && p <= o.lastPoint) ExtendViewExtents(slot, rect, 1, &o.points[p], first);
    s = o.segments[s].next;
    if (s == start) break;
  }
}

// Tries the most specific shape first: the frame of a text, then the contents or box of a symbol
// instance, then the object's own points. A text with no frame corners falls through to the later
// cases. Layers and ghosting of the object itself are for the caller to test.
void ObjectViewExtents(std::int16_t slot, std::int32_t object, double rect[4], std::int16_t* first) {
  const WindowRecord& w = gWindowRecords[slot];
  if (!ObjectExists(w, object)) return;
  const ObjectRecord& o = w.project.objects[object];
  if (o.text) {
    ModelPoint corners[4];
    if (TextFrameCorners(&o, corners, 1)) {
      ExtendViewExtents(slot, rect, 4, corners, first);
      return;
    }
  }
  if (o.symbol) {
    // An instance showing its definition's layers counts the definition objects it
    // shows, placed by it (nested instances where they stand); any other its box.
    if (InstanceShowsDefinitionLayers(o.symbol) && w.kind == kModelWindowKind) {
      ObjectRecord outer = o;
      InstanceWalkOptions options;
      options.transform = true;
      options.boxes = true;
      const std::int16_t r = WalkInstanceObjects(slot, &outer, options, [&](const InstanceWalkItem& item) {
        // A nested instance given as a box counts on the layer of the outer instance; a
        // definition's object has its own layer mapped through the levels of nesting. Only a layer
        // in display state 1 adds to the extents.
        const std::int16_t layer =
            item.box ? outer.layer : MapDefinitionLayer(slot, outer.layer, 1, item.level, item.object->layer);
        if (LayerDisplayState(w.layers, layer) != 1) return std::int16_t{0};
        ModelPoint corners[4];
        if (item.object->text && TextFrameCorners(item.object, corners, 1))
          ExtendViewExtents(slot, rect, 4, corners, first);
        else if (item.object->lastPoint >= 0)
          ExtendViewExtents(slot, rect, item.object->lastPoint + 1, item.object->points, first);
        return std::int16_t{0};
      });
      // The callback returns 0 on each path, so a non-zero r comes from the walk itself. The
      // instance's box is then added to whatever was counted before the walk ended.
      if (r == 0) return;
    }
    ModelPoint corners[8];
    InstanceBoxCorners(slot, o.symbol, corners);
    ExtendViewExtents(slot, rect, 8, corners, first);
    return;
  }
  if (o.lastPoint >= 0) ExtendViewExtents(slot, rect, o.lastPoint + 1, o.points, first);
}

// Collects extents in r, adds the border, widens them to the window's aspect and hands them to
// SetViewRect. Sources are the picked items or the visible objects, then lights, underlay and cone
// handles as the options and the window call for them.
void ZoomToExtents(std::int16_t slot) {
  if (!Valid(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  double r[4];
  std::memcpy(r, w.viewRect, sizeof r);
  std::int16_t first = 1;
  const std::int32_t last = w.project.lastObject ? *w.project.lastObject : -1;
  // With no objects there is still something to fit when the underlay has extents, or when lights
  // are asked for and the window has some; otherwise the view stays untouched.
  bool any = false;
  for (std::int32_t i = 0; i <= last && !any; ++i) any = ObjectExists(w, i);
  if (!any) {
    double box[4] = {};
    const bool underlay = w.underlay && UnderlayExtents(slot, box, 1);
    const bool lights = (gZoomFitOptions & kZoomFitLights) && w.lights;
    if (!underlay && !lights) return;
  }
  const bool selection = (gZoomFitOptions & kZoomFitSelection) && PicksMakeSelection(slot);
  if (Perspective(w)) {
    // The camera is fitted here and first stays 1, so a perspective window leaves at the test for
    // first further down unless an underlay adds its box to the view.
    FitPerspectiveToExtents(slot, gFitBorderFraction, gZoomFitOptions);
    w.recomputeDisplay = CheckPictureAfterViewChange(slot) ? 0 : 1;
    std::memcpy(r, w.viewRect, sizeof r);
    w.sceneChanged = 1;
    ClearCurrentNamedView(slot);
  } else {
    SpinBusyCursor(0);
    if (!selection) {
      for (std::int32_t i = 0; i <= last; ++i) {
        if (!ObjectExists(w, i)) continue;
        const ObjectRecord& o = w.project.objects[i];
        const bool ghosted = GetObjectAttributeShort(&o, kTagObjectFlags) & 1;
        // Ordinary objects must be unghosted and on a layer in state 1. An instance showing its
        // definition's layers is let through whatever its own layer says, because
        // ObjectViewExtents tests the layer of each object inside it.
        if ((!ghosted && ObjectLayerState(slot, i) == 1) || (o.symbol && InstanceShowsDefinitionLayers(o.symbol)))
          ObjectViewExtents(slot, i, r, &first);
        SpinBusyCursor(0);
      }
    } else if (w.pickList) {
      for (std::int16_t e = 0; e <= w.pickList->last; ++e) {
        const PickEntry& p = w.pickList->entries[e];
        if (!ObjectExists(w, p.object)) continue;
        const ObjectRecord& o = w.project.objects[p.object];
        // Each kind of pick counts just the part that was picked; a picked edge does not bring in
        // its whole object. Kinds not listed add nothing.
        switch (OperandKind(p.kind)) {
          case kPickPoint:
            if (p.subEntity >= 0 && p.subEntity <= o.lastPoint) ExtendViewExtents(slot, r, 1, &o.points[p.subEntity], &first);
            break;
          case kPickSegment:
            SegmentViewExtents(slot, p.object, p.subEntity, r, &first);
            break;
          case kPickOutline:
            OutlineViewExtents(slot, p.object, p.subEntity, -1, r, &first);
            break;
          case kPickFace:
            OutlineViewExtents(slot, p.object, -1, p.subEntity, r, &first);
            break;
          case kPickObject:
            ObjectViewExtents(slot, p.object, r, &first);
            break;
          default:
            break;
        }
        SpinBusyCursor(0);
      }
    }
    if (gZoomFitOptions & kZoomFitLights) {
      // The hook takes a plain function and a data pointer, so the lambda may not capture and gets
      // its state through this struct. It lives on the stack and is valid only during the call.
      struct Grow {
        std::int16_t slot;
        double* r;
        std::int16_t* first;
      } grow{slot, r, &first};
      if (auto add = gDisplayHooks->addLightExtents)
        add(
            slot, selection ? 1 : 0,
            [](void* data, const ModelPoint& p) {
              Grow& g = *static_cast<Grow*>(data);
              ExtendViewExtents(g.slot, g.r, 1, &p, g.first);
            },
            &grow);
    }
  }
  // The underlay's box is (left, bottom, right, top) in view units.
  if (w.underlay) {
    // The box goes in with the extents so far, and first says whether they count, because the
    // result replaces r as a whole.
    double box[4] = {r[0], r[1], r[2], r[3]};
    if (UnderlayExtents(slot, box, first)) {
      std::memcpy(r, box, sizeof r);
      first = 0;
    }
  }
  // Nothing was counted, so r is still the old viewRect and the view is left alone. The busy
  // cursor is ended on this path too.
  if (first) {
    SpinBusyCursor(2);
    return;
  }
  if (gConeShown) AddConeHandlesToExtents(slot, r, &first);
  const double k = 1 + gFitBorderFraction;
  const double cx = (r[0] + r[2]) / 2, cy = (r[1] + r[3]) / 2;
  double hw = k * (r[2] - r[0]) / 2, hh = k * (r[3] - r[1]) / 2;
  const double W = w.viewWidth > 0 ? w.viewWidth : r[2] - r[0], H = w.viewHeight > 0 ? w.viewHeight : r[3] - r[1];
  if (W > 0 && H > 0) {
    // Only the side that is too short for the window grows, so nothing counted is cut off. Extents
    // of 10 by 2 with a border of 0.05 give hw = 5.25 and hh = 1.05; in a view of 4 by 3 the width
    // decides and hh becomes 5.25 * 3 / 4 = 3.9375.
    if (hw / W > hh / H)
      hh = hw * H / W;
    else
      hw = hh * W / H;
  }
  // Extents of a single point have no size, and SetViewRect refuses them with its message.
  if (SetViewRect(slot, cx - hw, cy - hh, cx + hw, cy + hh) == 0 && w.window) AfterViewChange(slot);
  SpinBusyCursor(2);
}

namespace {

// A new extent along one axis of the view (0 across, 1 up), the aspect kept about
// the centre along the other.
void SetViewExtentAlong(std::int16_t slot, int axis, double lo, double hi) {
  // For a view (0, 0, 8, 6) with a new range of 0 to 4 across, the aspect is 6 / 8 = 0.75, the
  // centre up is 3 and the half height 1.5, so y runs from 1.5 to 4.5. The lower bound of 1e-12
  // keeps a view without extent from dividing by zero.
  WindowRecord& w = gWindowRecords[slot];
  const int other = 1 - axis;
  const double aspect =
      (w.viewRect[other + 2] - w.viewRect[other]) / std::max(1e-12, w.viewRect[axis + 2] - w.viewRect[axis]);
  const double centre = (w.viewRect[other] + w.viewRect[other + 2]) / 2, half = (hi - lo) * aspect / 2;
  double r[4];
  r[axis] = lo, r[axis + 2] = hi;
  r[other] = centre - half, r[other + 2] = centre + half;
  SetViewRect(slot, r[0], r[1], r[2], r[3]);
  BuildViewMatrices(&w);
}

double ViewExtentAlong(std::int16_t slot, int axis) {
  const WindowRecord& w = gWindowRecords[slot];
  return w.viewRect[axis + 2] - w.viewRect[axis];
}

double PixelsAlong(std::int16_t slot, int axis) {
  const Rect& r = gWindowRecords[slot].drawingRect;
  // At least 1, since MatchViewScales divides by it.
  return std::max(1, axis == 0 ? r.right - r.left : r.bottom - r.top);
}

// The view with the smaller extent along the shared axis takes the other's, lined
// up with it; 1 when a changed, 2 when b changed.
int MatchViewExtents(std::int16_t a, std::int16_t b, int axis) {
  // Equal extents count as a being the larger, so b is lined up with a even when only its position
  // differs.
  const bool toB = ViewExtentAlong(a, axis) >= ViewExtentAlong(b, axis);
  const WindowRecord& from = gWindowRecords[toB ? a : b];
  SetViewExtentAlong(toB ? b : a, axis, from.viewRect[axis], from.viewRect[axis + 2]);
  return toB ? 2 : 1;
}

// Views that show the shared axis in different directions (Top up, Right Side
// across) take the larger one's units per pixel along it, each about its centre.
void MatchViewScales(std::int16_t a, int axisA, std::int16_t b, int axisB) {
  // Compares units per pixel, so windows of different sizes come out at the same scale. 100 units
  // over 200 pixels (0.5) against 30 units over 100 pixels (0.3) changes b to 0.5 * 100 = 50 units
  // about its own centre.
  const double sa = ViewExtentAlong(a, axisA) / PixelsAlong(a, axisA);
  const double sb = ViewExtentAlong(b, axisB) / PixelsAlong(b, axisB);
  const std::int16_t to = sa >= sb ? b : a;
  const int axis = sa >= sb ? axisB : axisA;
  const WindowRecord& t = gWindowRecords[to];
  const double centre = (t.viewRect[axis] + t.viewRect[axis + 2]) / 2;
  const double half = std::max(sa, sb) * PixelsAlong(to, axis) / 2;
  SetViewExtentAlong(to, axis, centre - half, centre + half);
}

}  // namespace

// Invalid slots become -1 and their pairs are skipped. Top and front share the axis across, front
// and side the axis up. Without a front view, top and side can only be matched in scale.
void LineUpOrthographicViews(std::int16_t top, std::int16_t front, std::int16_t side) {
  top = Valid(top) ? top : -1, front = Valid(front) ? front : -1, side = Valid(side) ? side : -1;
  if (top >= 0 && front >= 0) MatchViewExtents(top, front, 0);
  if (front >= 0 && side >= 0) {
    // A result of 1 means the front view was enlarged to match the side. Keeping its aspect
    // widened it across as well, which undid the match with the top view made above, so that pair
    // is matched again.
    if (MatchViewExtents(front, side, 1) == 1 && top >= 0) MatchViewExtents(front, top, 0);
  } else if (top >= 0 && side >= 0) {
    MatchViewScales(top, 1, side, 0);
  }
}

// Moves the view by (dx, dy) view units, rounded to whole pixels so that the picture on screen can
// be scrolled instead of drawn again. A perspective window is panned as a parallel view and then
// gets its camera back.
void PanView(std::int16_t slot, double dx, double dy) {
  if (!Valid(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  UpdateViewScale(&w);
  const double pw = w.drawingRect.right - w.drawingRect.left, ph = w.drawingRect.bottom - w.drawingRect.top;
  if (!(pw > 0) || !(ph > 0)) return;
  const double ux = w.viewWidth / pw, uy = w.viewHeight / ph;
  if (!(ux > 0) || !(uy > 0)) return;
  // Rounds to the nearest pixel: with 10 units over 400 pixels a pixel is 0.025, so dx = 0.06 is
  // 2.4 pixels, becomes 2, and the view moves by 0.05. A move of less than half a pixel changes
  // nothing on that axis.
  const double fx = std::floor(dx / ux + 0.5), fy = std::floor(dy / uy + 0.5);
  if (!std::isfinite(fx) || !std::isfinite(fy)) return;
  // Kept within 16 bits here, because the scroll at the end takes 16-bit offsets and viewRect has
  // to move by the same number of pixels.
  const std::int32_t px = ClampToInteger<std::int32_t>(std::clamp(fx, -32767.0, 32767.0));
  const std::int32_t py = ClampToInteger<std::int32_t>(std::clamp(fy, -32767.0, 32767.0));
  // Read before LeavePerspective and EnterPerspective replace the camera; KeepTargetDepth needs
  // the old line of sight.
  const ModelPoint eye = w.viewPoint, target = w.centreOfInterest;
  const bool perspective = LeavePerspective(w, slot);
  // Pushed after perspective is left, so the entry is a parallel rectangle. PreviousView likewise
  // leaves perspective before it takes one back.
  PushHistory(w, slot);
  const bool planeAxes = (w.viewWords[kAxisFlagsWord] & kShowPlaneAxes) && w.kind != kSecondWindowKind;
  const bool worldAxes = (w.viewWords[kAxisFlagsWord] & kShowWorldAxes) != 0;
  if (w.window) {
    if (planeAxes) DrawAxesIndicator(slot, 1, -px, py, w.activePlane & 3);
    if (worldAxes) DrawAxesIndicator(slot, 1, -px, py, -1);
  }
  const double sx = px * ux, sy = py * uy;
  w.viewRect[0] += sx, w.viewRect[2] += sx;
  w.viewRect[1] += sy, w.viewRect[3] += sy;
  UpdateViewScale(&w);
  if (w.window) {
    if (planeAxes) DrawAxesIndicator(slot, 1, 0, 0, w.activePlane & 3);
    if (worldAxes) DrawAxesIndicator(slot, 1, 0, 0, -1);
  }
  if (perspective) {
    EnterPerspective(w, slot);
    KeepTargetDepth(w, slot, eye, target);
  }
  UpdateViewScale(&w);
  InvalidateRulers(slot, 0);
  // The picture moves against the view: a view going right by px shifts it left. Window rows count
  // downwards while view y counts upwards, so the vertical offset keeps its sign.
  ScrollViewContents(slot, static_cast<std::int16_t>(-px), static_cast<std::int16_t>(py));
}

// Drags the picture so that what was under (x, y) ends up under end. Both points are converted
// while viewRect is unchanged, and the view moves by their difference: a.x = 3 and b.x = 5 shift
// it by -2, which puts 3 where 5 was.
void PanViewByLine(std::int16_t slot, std::int32_t x, std::int32_t y, Point end) {
  if (!Shown(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  if (Perspective(w)) {
    PerspectivePan(slot, x, y, end.h, end.v);
    return;
  }
  PushHistory(w, slot);
  ModelPoint a{}, b{};
  WindowToViewPoint(slot, x, y, &a);
  WindowToViewPoint(slot, end.h, end.v, &b);
  const std::int32_t dx = end.h - x, dy = end.v - y;
  const bool planeAxes = (w.viewWords[kAxisFlagsWord] & kShowPlaneAxes) && w.kind != kSecondWindowKind;
  const bool worldAxes = (w.viewWords[kAxisFlagsWord] & kShowWorldAxes) != 0;
  if (planeAxes) DrawAxesIndicator(slot, 1, dx, dy, w.activePlane & 3);
  if (worldAxes) DrawAxesIndicator(slot, 1, dx, dy, -1);
  const double sx = a.x - b.x, sy = a.y - b.y;
  w.viewRect[0] += sx, w.viewRect[2] += sx;
  w.viewRect[1] += sy, w.viewRect[3] += sy;
  UpdateViewScale(&w);
  if (planeAxes) DrawAxesIndicator(slot, 1, 0, 0, w.activePlane & 3);
  if (worldAxes) DrawAxesIndicator(slot, 1, 0, 0, -1);
  InvalidateRulers(slot, 0);
  ScrollViewContents(slot, static_cast<std::int16_t>(std::clamp(dx, -32767, 32767)),
                     static_cast<std::int16_t>(std::clamp(dy, -32767, 32767)));
}

namespace {

// Pending updates go to the running event handler at once, so that the window is
// repaired before the next mouse event is taken.
void HandleUpdatesNow() {
  EventRecord e;
  // Limited to 64 events, so a handler that leaves its window invalid cannot keep this loop
  // running forever.
  for (int i = 0; i < 64 && GetNextEvent(updateMask, &e); ++i) {
    if (e.what != updateEvt) continue;
    if (EventHandler handler = CurrentEventHandler()) {
      handler(&e);
    } else {
      // With no handler the update is still opened and closed, which empties the window's update
      // region; otherwise the same event would come back on each turn.
      BeginUpdate(EventWindow(e));
      EndUpdate(EventWindow(e));
    }
  }
}

// Shifts the kept projections by the scrolled pixels instead of projecting the model again. Points
// are stored as x, y pairs, hence 2 * k. viewRect must already hold the new view, because it is
// copied to cachedViewRect to match the shifted points.
void MoveProjections(WindowRecord& w, std::int32_t dx, std::int32_t dy) {
  w.preHighlightPoint.h += dx;
  w.preHighlightPoint.v += dy;
  for (std::int32_t i = 0; i <= w.lastProjection && i < w.projectionCapacity && w.projections; ++i) {
    ProjectionRecord& r = w.projections[i];
    if (r.lastPoint < 0 || !r.points) continue;
    r.bounds.left += dx, r.bounds.right += dx;
    r.bounds.top += dy, r.bounds.bottom += dy;
    std::int32_t* p = r.points;
    const std::int32_t n = r.lastPoint + 1;
    for (std::int32_t k = 0; k < n; ++k) {
      p[2 * k] += dx;
      p[2 * k + 1] += dy;
    }
  }
  for (int i = 0; i < 4; ++i) w.cachedViewRect[i] = w.viewRect[i];
}

}  // namespace

// Expects viewRect or the camera to be changed already; dx and dy are pixels, positive to the
// right and down. A perspective picture changes in more than position, so there the whole drawing
// is invalidated instead of being scrolled.
void ScrollViewContents(std::int16_t slot, std::int16_t dx, std::int16_t dy) {
  if (!Valid(slot) || (dx == 0 && dy == 0)) return;
  WindowRecord& w = gWindowRecords[slot];
  GrafPtr saved = CurrentPort();
  if (w.window) SetPort(w.window);
  if (Perspective(w)) {
    w.recomputeDisplay = 1;
    InvalidateDrawing(slot);
    w.recomputeDisplay = CheckPictureAfterViewChange(slot) ? 0 : 1;
    w.sceneChanged = 1;
    ClearCurrentNamedView(slot);
    if (w.window) SetPort(saved);
    HandleUpdatesNow();
    return;
  }
  MoveProjections(w, dx, dy);
  const Rect& d = w.drawingRect;
  const bool underlayShown = w.underlay && static_cast<UnderlayRecord*>(w.underlay)->show &&
                             static_cast<UnderlayRecord*>(w.underlay)->panScrolls == 0;
  // A scroll pays only when some of the old picture stays in sight. In a drawing 600 pixels wide,
  // dx = 700 with dy = 0 leaves nothing to keep, and the whole area is invalidated.
  const bool scrolls = (dx != 0 && std::abs(dx) < d.right - d.left) || (dy != 0 && std::abs(dy) < d.bottom - d.top);
  if (w.window && !underlayShown && scrolls) {
    if (gDrawingAreaRegion) SetClip(gDrawingAreaRegion);
    // Set before the scroll, as ScrollRect works with the port's colours and fills the area it
    // vacates with the background.
    RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBForeColor(&black);
    RGBBackColor(&white);
    RgnHandle uncovered = NewRgn();
    ScrollRect(&d, dx, dy, uncovered);
    if (uncovered) {
      // Blank until its update: an alert that asks about the picture holds the update back,
      // and the moved picture's old pixels there would show a second picture.
      EraseRgn(uncovered);
      InvalRgn(uncovered);
      DisposeDrawingObject(uncovered);
    }
    ClipRect(&d);
    if (w.redrawBuffer) AddRedrawBufferInvalidRect(w.redrawBuffer, &d);
    if (gConeShown) {
      // Two strips of 2 pixels for each direction moved: the edge the picture moved towards, and
      // the place where the opposite edge's old pixels landed. With left = 0 and dx = 30, what
      // stood at 0 to 2 is now at 30 to 32, and that strip is drawn again.
      auto strip = [&](Rect r) { InvalidateViewRect(w.redrawBuffer, &r); };
      if (dx > 0) strip({d.right - 2, d.top, d.right, d.bottom}), strip({d.left + dx, d.top, d.left + dx + 2, d.bottom});
      if (dx < 0) strip({d.left, d.top, d.left + 2, d.bottom}), strip({d.right + dx - 2, d.top, d.right + dx, d.bottom});
      if (dy > 0) strip({d.left, d.bottom - 2, d.right, d.bottom}), strip({d.left, d.top + dy, d.right, d.top + dy + 2});
      if (dy < 0) strip({d.left, d.top, d.right, d.top + 2}), strip({d.left, d.bottom + dy - 2, d.right, d.bottom + dy});
    }
  } else {
    InvalidateDrawing(slot);
  }
  // The kept picture is of the view before the scroll: while the check may ask, it is not
  // put back into what the scroll uncovered.
  w.recomputeDisplay = 1;
  w.recomputeDisplay = CheckPictureAfterViewChange(slot) ? 0 : 1;
  if (w.sceneChanged == 0) w.sceneChanged = 2;
  ClearCurrentNamedView(slot);
  if (w.window) SetPort(saved);
  // Comes last, after the marks are set and the port is back, because the handler runs at once and
  // may draw from this state.
  HandleUpdatesNow();
}

namespace {

// A control's action routine gets just the control and the part, so the slot reaches
// ScrollBarAction through gCurrentWindow, which ScrollBarClick sets for the time of the tracking.
std::int16_t ActionSlot() { return gCurrentWindow; }

// The pan of one scroll-bar step: pixels along the bar's direction, +1 right or down.
void PanByPixels(std::int16_t slot, bool vertical, std::int32_t pixels) {
  // The pixel step becomes view units as the difference of two converted window points, so the
  // scale and the direction of y come from the conversion. The bar's value is moved here because
  // PanView itself sets none.
  WindowRecord& w = gWindowRecords[slot];
  ModelPoint a{}, b{};
  WindowToViewPoint(slot, w.drawingRect.left, w.drawingRect.top, &a);
  if (vertical) {
    WindowToViewPoint(slot, w.drawingRect.left, w.drawingRect.top + pixels, &b);
    const double dy = b.y - a.y;
    if (w.verticalBar) SetControlValue(w.verticalBar, ClampToInteger<std::int16_t>(std::clamp(
                                                         std::trunc(GetControlValue(w.verticalBar) + dy), -32767.0, 32767.0)));
    PanView(slot, 0, dy);
  } else {
    WindowToViewPoint(slot, w.drawingRect.left + pixels, w.drawingRect.top, &b);
    const double dx = b.x - a.x;
    if (w.horizontalBar) SetControlValue(w.horizontalBar, ClampToInteger<std::int16_t>(std::clamp(
                                                             std::trunc(GetControlValue(w.horizontalBar) + dx), -32767.0, 32767.0)));
    PanView(slot, dx, 0);
  }
}

}  // namespace

// Called repeatedly by TrackControl while the button is held. Parts 20 and 21 are the arrows, 22
// and 23 the page areas, with the even ones going up or left. Over 600 pixels an arrow step is 600
// / 12 = 50 and a page step the full 600. A non-zero control reference marks the vertical bar.
void ScrollBarAction(ControlHandle control, std::int16_t part) {
  const std::int16_t slot = ActionSlot();
  if (!Shown(slot) || !control) return;
  WindowRecord& w = gWindowRecords[slot];
  const bool vertical = GetControlReference(control) != 0;
  const std::int32_t size = vertical ? w.drawingRect.bottom - w.drawingRect.top : w.drawingRect.right - w.drawingRect.left;
  std::int32_t step = 0;
  if (part == 20 || part == 21)
    step = ClampToInteger<std::int32_t>(std::floor(size / 12.0 + 0.5));
  else if (part == 22 || part == 23)
    step = size;
  else
    return;
  if (part == 20 || part == 22) step = -step;
  PanByPixels(slot, vertical, step);
}

// Part 129 is the thumb: it is tracked without an action routine and the view pans once on
// release, by the change in the bar's value, which is in view units. Other parts pan step by step
// through ScrollBarAction.
void TrackViewScrollBar(std::int16_t slot, ControlHandle control, std::int16_t part, Point local) {
  if (part == 129) {
    const std::int16_t old = GetControlValue(control);
    TrackControl(control, local, nullptr);
    const std::int16_t now = GetControlValue(control);
    if (GetControlReference(control) != 0)
      PanView(slot, 0, old - now);
    else
      PanView(slot, now - old, 0);
  } else {
    TrackControl(control, local, ScrollBarAction);
  }
}

// Takes a point in screen coordinates and returns 1 when it hit a control of one of the slots'
// windows, else 0. The clip is opened to the whole port for the tracking, as the bars lie outside
// the drawing rectangle.
std::int16_t ScrollBarClick(WindowPtr window, Point where) {
  std::int16_t slot = -1;
  for (std::int16_t s = 0; Valid(s); ++s)
    if (gWindowRecords[s].window == window) slot = s;
  if (slot < 0) return 0;
  WindowRecord& w = gWindowRecords[slot];
  GrafPtr saved = CurrentPort();
  SetPort(window);
  Rect port{};
  GetPortRect(&port, window);
  ClipRect(&port);
  Point local = where;
  GlobalToLocal(&local);
  ControlHandle control = nullptr;
  const std::int16_t part = FindControl(local, window, &control);
  std::int16_t hit = 0;
  if (control && part) {
    hit = 1;
    // ScrollBarAction reads its slot from gCurrentWindow, so it is switched for the tracking and
    // put back even if another window was current.
    const std::int16_t saveCurrent = gCurrentWindow;
    gCurrentWindow = slot;
    TrackViewScrollBar(slot, control, part, local);
    gCurrentWindow = saveCurrent;
  }
  ClipRect(&gWindowRecords[slot].drawingRect);
  SetPort(saved);
  (void)w;
  return hit;
}

namespace {

// After going back or home: the common tail.
void AfterJump(std::int16_t slot, bool perspective) {
  // Runs after viewRect has been set, with the window still parallel. Perspective is entered again
  // near the end, so that the camera is derived from the new rectangle, and the scale is brought
  // up to date after that.
  WindowRecord& w = gWindowRecords[slot];
  UpdateScrollBarValues(slot);
  CheckDisplay(slot);
  ChangeScene(w);
  ClearCurrentNamedView(slot);
  InvalidateDrawing(slot);
  if (perspective) EnterPerspective(w, slot);
  UpdateViewScale(&w);
}

}  // namespace

// Takes the newest entry off the history and returns 1, or 0 when there is none. The view being
// left is not stored, so a step back has no step forward.
std::int16_t PreviousView(std::int16_t slot) {
  if (!Valid(slot)) return 0;
  WindowRecord& w = gWindowRecords[slot];
  if (w.viewHistoryIndex < 0 || w.viewHistoryIndex >= kViewHistorySize) return 0;
  const bool perspective = LeavePerspective(w, slot);
  std::memcpy(w.viewRect, w.viewHistory[w.viewHistoryIndex], sizeof w.viewRect);
  --w.viewHistoryIndex;
  UpdateViewScale(&w);
  AfterJump(slot, perspective);
  InvalidateRulers(slot, 0);
  return 1;
}

// Centres the view on the origin at the display scale. With a scale of 1, 96 pixels per inch and a
// drawing 960 pixels wide, x runs from -5 to 5. A drawing rectangle without size keeps the old
// viewRect; the history is emptied in either case.
void HomeView(std::int16_t slot) {
  if (!Valid(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  const bool perspective = LeavePerspective(w, slot);
  const double s = w.displayScale / PixelsPerInch(w);
  const double hw = s * (w.drawingRect.right - w.drawingRect.left) / 2;
  const double hh = s * (w.drawingRect.bottom - w.drawingRect.top) / 2;
  if (hw > 0 && hh > 0 && std::isfinite(hw) && std::isfinite(hh)) {
    w.viewRect[0] = -hw, w.viewRect[1] = -hh, w.viewRect[2] = hw, w.viewRect[3] = hh;
  }
  w.viewHistoryIndex = -1;
  UpdateViewScale(&w);
  AfterJump(slot, perspective);
  if ((w.window) && gMenuUpdates->updateDisplayScaleItems) gMenuUpdates->updateDisplayScaleItems(slot);
  InvalidateRulers(slot, 0);
}

// Keeps the centre and changes units per pixel to scale / pixels per inch: a scale of 48 at 96
// pixels per inch gives 0.5. Values that are not positive and finite are ignored, since viewRect
// would collapse or lose its numbers.
void SetDisplayScale(std::int16_t slot, double scale) {
  if (!Valid(slot) || !(scale > 0) || !std::isfinite(scale)) return;
  WindowRecord& w = gWindowRecords[slot];
  if (w.viewWords[kAxisFlagsWord] & kGridFollowsScale)
    for (double& m : w.gridModule) m = scale;
  w.displayScale = scale;
  const bool perspective = LeavePerspective(w, slot);
  const double s = scale / PixelsPerInch(w);
  if (w.drawingRect.right > w.drawingRect.left && w.drawingRect.bottom > w.drawingRect.top) ScaleAboutCentre(w, s);
  UpdateViewScale(&w);
  AfterJump(slot, perspective);
  InvalidateRulers(slot, 0);
  if ((w.window) && gMenuUpdates->updateDisplayScaleItems) gMenuUpdates->updateDisplayScaleItems(slot);
}

void LayoutScrollBars(WindowRecord* window) {
  if (!window || !window->window) return;
  WindowRecord& w = *window;
  Rect p{};
  GetPortRect(&p, w.window);
  w.stripRect = Rect{p.left, p.bottom - kBarWidth, p.left + 168, p.bottom};
  // 182 is the strip's 168 pixels plus 14 at the right. In a port 800 wide d is 618 and the bar
  // starts at 800 - 618 - 14 = 168, exactly where the strip ends. In a narrow port the bar keeps a
  // width of 50 and reaches over the strip.
  std::int32_t d = p.right - p.left - 182;
  if (d <= 48) d = 50;
  std::int32_t h = p.bottom - p.top - 13;
  if (h < 48) h = 48;
  if (ControlHandle bar = w.horizontalBar) {
    MoveControl(bar, static_cast<std::int16_t>(p.right - d - 14), static_cast<std::int16_t>(p.bottom - kBarWidth));
    SizeControl(bar, static_cast<std::int16_t>(d), 16);
    SetControlMinimum(bar, -kScrollBarLimit);
    SetControlMaximum(bar, kScrollBarLimit);
  }
  if (ControlHandle bar = w.verticalBar) {
    MoveControl(bar, static_cast<std::int16_t>(p.right - kBarWidth), static_cast<std::int16_t>(p.top - 1));
    SizeControl(bar, 16, static_cast<std::int16_t>(h));
    SetControlMinimum(bar, -kScrollBarLimit);
    SetControlMaximum(bar, kScrollBarLimit);
  }
}

namespace {

// The drawing rectangle of the port: less the scroll bars, less the shown rulers.
Rect DrawingRectOfPort(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  Rect port{};
  GetPortRect(&port, w.window);
  Rect r{port.left, port.top, port.right - kBarWidth, port.bottom - kBarWidth};
  ShrinkByRulers(slot, &r);
  return r;
}

// Stores the complete view as a named view and returns its index, or -1 when the window is of
// another kind or has no list. An index from here must go to ApplyScratchView, or the temporary
// entry stays in the user's list.
std::int16_t SaveScratchView(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  if (w.kind != kModelWindowKind || !w.namedViews) return -1;
  return WriteNamedView(slot, w.namedViews, -1, kScratchViewName);
}

void ApplyScratchView(std::int16_t slot, std::int16_t index) {
  WindowRecord& w = gWindowRecords[slot];
  if (index < 0 || !w.namedViews) return;
  // Remembered because applying and deleting the temporary entry may change which item of the list
  // is current. A negative index, from a view that was not saved, has already returned.
  const std::int16_t current = w.namedViews->currentItem;
  ApplyNamedView(slot, w.namedViews, index);
  DeleteNamedView(slot, index);
  w.namedViews->currentItem = current;
}

}  // namespace

// Lays out the bars, saves the view, sets the new drawing rectangle and then brings the view back
// into it. The view must be saved before drawingRect is replaced, since both ways of keeping it
// start from the old size.
void AdjustViewAfterResize(std::int16_t slot) {
  if (!Shown(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  GrafPtr saved = CurrentPort();
  SetPort(w.window);
  // Hiding and showing the pen are counted, so the ShowPen below has to stay paired with this
  // call.
  HidePen();
  LayoutScrollBars(&w);
  const Rect now = DrawingRectOfPort(slot);
  InvalidateRulers(slot, 0);
  const std::int16_t scratch = SaveScratchView(slot);
  if (scratch < 0) {
    // Keep the scale: the top-left stays, xmax and ymin follow the bottom-right corner.
    const double pw = w.drawingRect.right - w.drawingRect.left, ph = w.drawingRect.bottom - w.drawingRect.top;
    if (pw > 0 && ph > 0) {
      // Units per pixel of the old size, applied to the new one: 8 units over 400 pixels is 0.02,
      // so at 500 pixels the view is 10 units wide, growing to the right and downwards.
      const double ux = (w.viewRect[2] - w.viewRect[0]) / pw, uy = (w.viewRect[3] - w.viewRect[1]) / ph;
      w.viewRect[2] = w.viewRect[0] + ux * (now.right - now.left);
      w.viewRect[1] = w.viewRect[3] - uy * (now.bottom - now.top);
    }
  }
  // Stored rectangles have the shape of the old drawing rectangle, so the history starts empty
  // after a resize.
  w.viewHistoryIndex = -1;
  w.drawingRect = now;
  if (w.redrawBuffer) ReopenRedrawBuffer(&w, w.redrawBuffer);
  Rect port{};
  GetPortRect(&port, w.window);
  InvalRect(&port);
  if (scratch >= 0) {
    ApplyScratchView(slot, scratch);
    BuildViewMatrices(&w);
    w.recomputeDisplay = 1;
    w.sceneChanged = 1;
  }
  ShowPen();
  UpdateScrollBarValues(slot);
  ClearCurrentNamedView(slot);
  if (auto fn = gWindowServices->setWindowZoomRect) fn(w.window);
  UpdateViewScale(&w);
  BuildViewMatrices(&w);
  InvalidateRulers(slot, 0);
  Modified(w);
  SetPort(saved);
}

// Zooms the window itself, not the view. The window changes size first; the view is saved while
// drawingRect still has the old size, and applied once the new rectangle and scale are set.
void ZoomWindowBox(std::int16_t slot, std::int16_t part) {
  if (!Shown(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  Rect before{};
  GetPortRect(&before, w.window);
  ZoomWindow(w.window, part, 0);
  Rect after{};
  GetPortRect(&after, w.window);
  // If the port kept its size there is nothing to lay out, and the view, its history and the
  // project's modified state stay as they are.
  if (std::memcmp(&before, &after, sizeof before) == 0) return;
  GrafPtr saved = CurrentPort();
  SetPort(w.window);
  ClipRect(&after);
  const std::int16_t scratch = SaveScratchView(slot);
  HidePen();
  if (w.redrawBuffer) AddRedrawBufferInvalidRect(w.redrawBuffer, &before);
  LayoutScrollBars(&w);
  InvalidateRulers(slot, 0);
  w.drawingRect = DrawingRectOfPort(slot);
  UpdateViewScale(&w);
  ApplyScratchView(slot, scratch);
  ClearCurrentNamedView(slot);
  BuildViewMatrices(&w);
  w.recomputeDisplay = 1;
  UpdateViewScale(&w);
  w.sceneChanged = 1;
  InvalidateRulers(slot, 0);
  if (w.redrawBuffer) ReopenRedrawBuffer(&w, w.redrawBuffer);
  w.viewHistoryIndex = -1;
  ShowPen();
  InvalRect(&after);
  if (auto fn = gWindowServices->checkWindowScreenDepth) fn(slot);
  Modified(w);
  SetPort(saved);
}

namespace {

double Length(const ModelPoint& a, const ModelPoint& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// Adjusts the two handles in further (P and Q) to the camera, then sets hither and yon around the
// depths of the model. Only the block is written; the window's record is read for its objects and
// projection.
void FitHitherYon(std::int16_t slot, CameraBlock* block) {
  if (!Valid(slot) || !block) return;
  WindowRecord& w = gWindowRecords[slot];
  const double d = Length(block->viewPoint, block->centreOfInterest);
  ModelPoint& p = block->further[0];
  ModelPoint& q = block->further[1];
  const double pq = Length(p, q);
  // Coinciding handles have no direction: Q stays.
  if (pq > 0 && std::isfinite(d / pq)) {
    // Stretches PQ to the distance from eye to target, keeping P and the direction. With d = 10
    // and PQ = 4 long, f is 2.5.
    const double f = d / pq;
    q = ModelPoint{p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.z + (q.z - p.z) * f};
  }
  // When P lies farther from the target than the eye does, both handles are moved by the same
  // amount so that P lands on the target; PQ keeps its length and direction.
  if (Length(p, block->centreOfInterest) > d) {
    const ModelPoint m{block->centreOfInterest.x - p.x, block->centreOfInterest.y - p.y,
                       block->centreOfInterest.z - p.z};
    p.x += m.x, p.y += m.y, p.z += m.z;
    q.x += m.x, q.y += m.y, q.z += m.z;
  }
  double zmin = std::numeric_limits<double>::max(), zmax = -std::numeric_limits<double>::max();
  bool counted = false;
  const std::int32_t last = w.project.lastObject ? *w.project.lastObject : -1;
  if (Perspective(w)) {
    Matrix4 look;
    SetIdentityMatrix(&look);
    if (!MakeViewOrientationMatrix(&look, &block->centreOfInterest, &block->viewPoint, block->spin)) return;
    for (std::int32_t i = 0; i <= last; ++i) {
      // In perspective only objects with faces count, and of their points just those in front of
      // the eye (z > 0 after the look matrix).
      if (!ObjectExists(w, i) || w.project.objects[i].lastFace < 0) continue;
      const ObjectRecord& o = w.project.objects[i];
      for (std::int32_t k = 0; k <= o.lastPoint; ++k) {
        ModelPoint e = o.points[k];
        TransformPoint(&look, &e);
        if (!(e.z > 0)) continue;
        zmin = std::min(zmin, e.z), zmax = std::max(zmax, e.z);
        counted = true;
      }
    }
    // Leaves a tenth of margin on either side: depths from 20 to 50 give hither = 18 and yon = 55.
    // When no point lay in front of the eye, both keep their old values.
    if (counted) block->hither = 0.9 * zmin, block->yon = 1.1 * zmax;
    return;
  }
  // A parallel window: the depths along the block's own sight line. The block may be the
  // cone's working camera, whose eye and target the window does not have yet.
  if (!(d > 0) || !std::isfinite(d)) return;
  const ModelPoint& eye = block->viewPoint;
  const ModelPoint u{(block->centreOfInterest.x - eye.x) / d, (block->centreOfInterest.y - eye.y) / d,
                     (block->centreOfInterest.z - eye.z) / d};
  for (std::int32_t i = 0; i <= last; ++i) {
    if (!ObjectExists(w, i)) continue;
    const ObjectRecord& o = w.project.objects[i];
    for (std::int32_t k = 0; k <= o.lastPoint; ++k) {
      const ModelPoint& v = o.points[k];
      // Dot product with the unit vector from eye to target, so this is the distance along the
      // line of sight however far to the side the point lies.
      const double depth = (v.x - eye.x) * u.x + (v.y - eye.y) * u.y + (v.z - eye.z) * u.z;
      if (!(depth > 0)) continue;
      zmin = std::min(zmin, depth), zmax = std::max(zmax, depth);
      counted = true;
    }
  }
  if (counted) block->hither = 0.9 * zmin, block->yon = 1.1 * zmax;
}

// Makes the active plane one through the target and square to the line of sight, so that window
// points can be turned into model points at the target's depth. The earlier planes are saved here;
// the caller must note activePlane beforehand and put the planes back, as FinishPerspectiveMove
// does.
void SetPlaneFacingEye(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  ModelPoint v{w.centreOfInterest.x - w.viewPoint.x, w.centreOfInterest.y - w.viewPoint.y,
               w.centreOfInterest.z - w.viewPoint.z};
  auto aboutZ = [](ModelPoint* p, double t) {
    const double c = std::cos(t), s = std::sin(t);
    const ModelPoint q = *p;
    p->x = q.x * c + q.y * s, p->y = q.y * c - q.x * s;
  };
  auto aboutX = [](ModelPoint* p, double t) {
    const double c = std::cos(t), s = std::sin(t);
    const ModelPoint q = *p;
    p->y = q.y * c + q.z * s, p->z = q.z * c - q.y * s;
  };
  // Two turns bring the line of sight onto the z axis: the first makes x zero, the second y. For v
  // = (3, 4, 0) they give (0, 5, 0) and then (0, 0, 5).
  const double a = -std::atan2(v.x, v.y);
  aboutZ(&v, a);
  const double b = -std::atan2(v.y, v.z);
  aboutX(&v, b);
  ModelPoint pts[3] = {{10000, 0, 0}, {0, 0, 0}, {0, 10000, 0}};
  // The opposite turns in the opposite order carry three points of the xy plane onto the plane
  // square to the line of sight; adding the target then places it.
  for (ModelPoint& p : pts) {
    aboutX(&p, -b);
    aboutZ(&p, -a);
    p.x += w.centreOfInterest.x, p.y += w.centreOfInterest.y, p.z += w.centreOfInterest.z;
  }
  SaveReferencePlanes(slot);
  DefineArbitraryPlane(slot, &pts[0], &pts[1], &pts[2]);
  w.inputPlane = w.activePlane = 3;
}

namespace {

// Gives the model point under a window point at the target's depth. It needs SetPlaneFacingEye and
// then BuildViewMatrices to have run; z = 0 places the point on that plane.
void UnprojectOnFacingPlane(std::int16_t slot, std::int32_t x, std::int32_t y, ModelPoint* p) {
  WindowToViewPoint(slot, x, y, p);
  p->z = 0;
  ViewToPlanePoint(slot, p);
}

// Common end of the perspective moves, needed even when the move was rejected, because the facing
// plane is still active. active is the value from before SetPlaneFacingEye. The matrices are built
// for the new camera first, and again once the earlier planes are back.
void FinishPerspectiveMove(std::int16_t slot, std::int16_t active) {
  WindowRecord& w = gWindowRecords[slot];
  BuildViewMatrices(&w);
  InvalidateDrawing(slot);
  w.recomputeDisplay = 1;
  w.inputPlane = static_cast<std::int16_t>(active & 3);
  w.activePlane = active;
  w.recomputeDisplay = CheckPictureAfterViewChange(slot) ? 0 : 1;
  RestoreReferencePlanes(slot, active);
  BuildViewMatrices(&w);
  w.sceneChanged = 1;
  ClearCurrentNamedView(slot);
}

}  // namespace

// Makes the point under (x, y) the new target and sets the eye at f times its old distance,
// looking in the same direction: 10 units away with f = 0.5 becomes 5. A point or factor that is
// not usable leaves the camera alone, but the planes are still restored.
void PerspectiveZoom(std::int16_t slot, std::int32_t x, std::int32_t y, double f) {
  if (!Valid(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  const std::int16_t active = w.activePlane;
  SetPlaneFacingEye(slot);
  BuildViewMatrices(&w);
  ModelPoint p{};
  UnprojectOnFacingPlane(slot, x, y, &p);
  if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && f > 0 && std::isfinite(f)) {
    // The eye is first shifted by the same vector as the target, which keeps the direction of
    // sight; only then is its distance scaled.
    const ModelPoint m{p.x - w.centreOfInterest.x, p.y - w.centreOfInterest.y, p.z - w.centreOfInterest.z};
    ModelPoint eye{w.viewPoint.x + m.x, w.viewPoint.y + m.y, w.viewPoint.z + m.z};
    w.centreOfInterest = p;
    w.viewPoint = ModelPoint{p.x + f * (eye.x - p.x), p.y + f * (eye.y - p.y), p.z + f * (eye.z - p.z)};
  }
  FinishPerspectiveMove(slot, active);
}

// Eye and target move together by the difference of the two points on the facing plane, so
// distance and direction stay. What lies at the target's depth follows the pointer exactly; nearer
// things move more, farther ones less.
void PerspectivePan(std::int16_t slot, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  if (!Valid(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  const std::int16_t active = w.activePlane;
  SetPlaneFacingEye(slot);
  BuildViewMatrices(&w);
  ModelPoint a{}, b{};
  UnprojectOnFacingPlane(slot, x0, y0, &a);
  UnprojectOnFacingPlane(slot, x1, y1, &b);
  const ModelPoint m{a.x - b.x, a.y - b.y, a.z - b.z};
  if (std::isfinite(m.x) && std::isfinite(m.y) && std::isfinite(m.z)) {
    w.viewPoint.x += m.x, w.viewPoint.y += m.y, w.viewPoint.z += m.z;
    w.centreOfInterest.x += m.x, w.centreOfInterest.y += m.y, w.centreOfInterest.z += m.z;
  }
  FinishPerspectiveMove(slot, active);
}

// Extents of the visible segments in view coordinates. When nothing is visible the result stays
// inverted, with minima above maxima, and the caller has to test for that.
void PerspectiveModelExtents(std::int16_t slot, double rect[4]) {
  rect[0] = rect[1] = std::numeric_limits<double>::max();
  rect[2] = rect[3] = -std::numeric_limits<double>::max();
  if (!Valid(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  const std::int32_t last = w.project.lastObject ? *w.project.lastObject : -1;
  for (std::int32_t i = 0; i <= last; ++i) {
    if (!ObjectExists(w, i) || ObjectLayerState(slot, i) != 1) continue;
    if (GetObjectAttributeShort(&w.project.objects[i], kTagObjectFlags) & 1) continue;
    // A symbol instance counts by its bounding box, an object of its own for the walk.
    ObjectRecord box;
    // The box is built into a local copy of the record, so the instance in the project is not
    // changed. An instance whose box cannot be made is left out.
    if (w.project.objects[i].symbol) {
      box = w.project.objects[i];
      if (MakeInstanceBoxObject(slot, box.symbol, &box) != 0) continue;
    }
    const ObjectRecord& o = w.project.objects[i].symbol ? box : w.project.objects[i];
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
      const SegmentRecord& seg = o.segments[s];
      if (seg.startPoint < 0 || seg.next < 0 || seg.next > o.lastSegment) continue;
      const std::int32_t q = o.segments[seg.next].startPoint;
      if (q < 0 || q > o.lastPoint || seg.startPoint > o.lastPoint) continue;
      ModelPoint a = o.points[seg.startPoint], b = o.points[q];
      if (w.clipHitherYon) {
        // The window's own pair: cut at hither and at yon, then into view coordinates.
        double ha[4], hb[4];
        TransformPointHomogeneous(&w.viewProjection, &a, ha);
        TransformPointHomogeneous(&w.viewProjection, &b, hb);
        std::int16_t moved[2] = {3, 3};
        if (!ClipSegmentHomogeneousDepth(ha, hb, moved)) continue;
        // The points were cut in place in homogeneous form; dividing by the fourth component, with
        // z negated, gives what windowMatrix takes to view coordinates. The results overwrite a
        // and b, which the loop below reads.
        for (auto [h, out] : {std::pair{ha, &a}, std::pair{hb, &b}}) {
          if (!(std::fabs(h[3]) > 0)) continue;
          *out = ModelPoint{h[0] / h[3], h[1] / h[3], -h[2] / h[3]};
          TransformPoint(&w.windowMatrix, out);
        }
      } else if (!ClipProjectSegment(slot, &a, &b, nullptr, nullptr)) {
        continue;
      }
      // View coordinates, as the view rectangle is given.
      for (const ModelPoint& p : {a, b}) {
        rect[0] = std::min(rect[0], p.x), rect[2] = std::max(rect[2], p.x);
        rect[1] = std::min(rect[1], p.y), rect[3] = std::max(rect[3], p.y);
      }
    }
  }
}

// named chooses between two dialogs for the same kind of view. Returns 1 only when the dialog ends
// with item 1; another result, or a kind without a dialog such as 3, gives 0.
std::int16_t ViewParametersDialog(std::int16_t kind, std::int16_t named) {
  std::int32_t id = 0;
  switch (kind) {
    case 0: id = named ? 5213 : 5214; break;
    case 1: id = named ? 3000 : 3022; break;
    case 2: id = named ? 5046 : 5212; break;
    case 4: id = named ? 3001 : 3023; break;
    default: return 0;  // a kind with no dialog (a damaged file's)
  }
  return RunDialog(id) == 1 ? 1 : 0;
}

// Copies a range of bytes of this window's record to the other windows of the same kind, then
// refreshes them as mode asks; a mode outside 1 to 3 just copies. The range should hold plain
// values, as a pointer in it would end up shared by several records.
void PropagateWindowSetting(std::int16_t slot, std::int32_t offset, std::int32_t length, std::int16_t mode) {
  auto WindowSlotValid = [](std::int16_t s) { return gWindowRecords && s >= 0 && s < gWindowSlotCount; };
  // The sum is taken in size_t, because two large 32-bit values could overflow and pass the test.
  if (!WindowSlotValid(slot) || offset < 0 || length < 0 ||
      static_cast<std::size_t>(offset) + static_cast<std::size_t>(length) > sizeof(WindowRecord))
    return;
  GrafPtr saved = CurrentPort();
  std::int16_t s = gWindowRecords[slot].nextWindow;
  // Follows the nextWindow chain until it returns to slot or leaves the valid range. Counting n
  // ends it too if the links form a loop that does not contain slot.
  for (std::int16_t n = 0; n < gWindowSlotCount && WindowSlotValid(s) && s != slot; ++n) {
    WindowRecord& other = gWindowRecords[s];
    if (other.kind == gWindowRecords[slot].kind) {
      std::memcpy(reinterpret_cast<std::uint8_t*>(&other) + offset,
                  reinterpret_cast<const std::uint8_t*>(&gWindowRecords[slot]) + offset, static_cast<std::size_t>(length));
      if (other.window) SetPort(other.window);
      if (mode == 1) {
        // A grid that follows the scale belongs to each window's own displayScale, so it is set
        // again here in case the copied range brought in the source window's spacing.
        if (other.viewWords[kAxisFlagsWord] & kGridFollowsScale)
          for (int i = 0; i < 3; ++i) other.gridModule[i] = other.displayScale;
        MarkWindowRedraw(s);
        InvalidateViewRect(other.redrawBuffer, &other.drawingRect);
        InvalidateRulers(s, 1);
      } else if (mode == 2) {
        ApplyRulerLayout(s, 2);
      } else if (mode == 3) {
        ApplyRulerLayout(s, 3);
        InvalidateViewRect(other.redrawBuffer, &other.drawingRect);
      }
    }
    s = gWindowRecords[s].nextWindow;
  }
  SetPort(saved);
}
