/*
 * Finds the point, segment, outline, face, object, group or hole under a click and toggles it in
 * the window's pick list. PickEntityAtPoint is the entry: it measures the light part under the
 * click, has TestLevel run the hit test of the wanted level with that distance as the limit, then
 * ToggleEntity adds or removes the entity and redraws it. The point and edge tests read the
 * window's cached projections, so an object that is not projected gives no hit. With Shift held
 * they offer candidates in turn and wait for a mouse-down. Their marks live in one shared scratch
 * buffer.
 */
#include "input/picking.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/appsettings.h"
#include "base/errors.h"
#include "base/menuupdates.h"
#include "display/lights.h"
#include "input/facepick.h"
#include "input/holegroups.h"
#include "model/picklist.h"
#include "input/pickqueries.h"
#include "materials/attributes.h"
#include "model/activetool.h"
#include "model/arrays.h"
#include "model/colors.h"
#include "model/displaygeom.h"
#include "model/groups.h"
#include "model/layers.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/projection.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "symbols/instances.h"
#include "symbols/instancewalk.h"
#include "toolbox/devices.h"
#include "toolbox/events.h"
#include "toolbox/sound.h"
#include "views/drawhelpers.h"
#include "views/feedback.h"
#include "views/instanceprojection.h"
#include "views/objectdraw.h"
#include "views/planes.h"
#include "views/viewstate.h"

// 0 finds a face or outline by two of its edges, other values by a click inside its boundary.
std::int16_t gPickFaceMethod = 0;
std::int16_t gBeepWhenDeselecting = 1;
std::int16_t gAreaPickLasso = 0;
// Lets a missed test try a coarser level: from 1 point to segment, from 2 segment to outline, from
// 3 outline to face, the last with face method 1. At 2 a missed point can thus end as an outline.
std::int16_t gPickFallbackDepth = 0;
// Window pixels from the click to the last hit a scan accepted; a miss in these scans leaves the
// old value.
double gLastPickDistance = 0;

namespace {

constexpr std::int16_t kObjectMessages = 133;
constexpr std::int16_t kGhostedFlag = 1;
constexpr std::int16_t kLockedFlag = 8;
constexpr std::uint8_t kEliminateBackfaces = 1;
constexpr std::int32_t kSingleSidedSurfaces = 0x10;
constexpr std::int16_t kCycleFaceColor = 11;
constexpr std::int32_t kHoleMemoryPart = 36;
constexpr std::int16_t kGhostTool = 322;
constexpr std::int16_t kUnghostTool = 323;
constexpr int kKeyMapShiftBit = 32;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

std::int32_t LastObject(const WindowRecord& w) { return w.project.lastObject ? *w.project.lastObject : -1; }

// The square of half-width c around the click overlaps the projected rectangle.
bool NearRect(const win32::RECT& r, std::int32_t h, std::int32_t v, std::int32_t c) {
  return h - c < r.right && h + c > r.left && v - c < r.bottom && v + c > r.top;
}

bool PlainText(const ObjectRecord& o) { return o.text && (o.text->kind & 0x3F) < 2; }

bool ShowsDefinitionLayers(const ObjectRecord& o) { return o.symbol && InstanceShowsDefinitionLayers(o.symbol); }

// A light under the click lowers the limit from the aperture to its distance, so a point wins only
// when it is nearer than the light.
std::int32_t Truncated(const double* distance, std::int32_t aperture) {
  if (!distance) return aperture;
  return std::min<std::int32_t>(aperture, ClampToInteger<std::int32_t>(*distance));
}

// The edge test of one object against a projection: each edge once (a segment and its
// mate share a visited mark), faces behind the back-face rule skipped.
struct EdgeScan {
  std::int16_t window;
  const WindowRecord& w;
  std::int32_t h, v;
  double tolerance;
  // Points at the caller's value, so scans of several objects and of an instance's parts compete
  // for one nearest distance.
  double* best;
  bool perspective;
  // Shift, read once a scan: the keyboard is not asked at every hit.
  bool shift = false;

  // Window pixels of the edge a-b of the object; false when it vanished in the clip.
  bool EdgePixels(const ObjectRecord& o, const ProjectionRecord& r, std::int32_t a, std::int32_t b, double* ax,
                  double* ay, double* bx, double* by) const {
    const std::int32_t pax = r.points[2 * a], pay = r.points[2 * a + 1];
    const std::int32_t pbx = r.points[2 * b], pby = r.points[2 * b + 1];
    const win32::RECT& box = r.bounds;
    auto inside = [&](std::int32_t x, std::int32_t y) {
      return x > box.left && x < box.right && y > box.top && y < box.bottom;
    };
    // In perspective a vertex behind the eye has no meaningful pixel, so the stored pixels serve
    // only when both ends lie strictly inside the projected bounds. Otherwise the edge is clipped
    // from its model points and projected afresh, on copies because the clip moves the ends.
    if (perspective && !(inside(pax, pay) && inside(pbx, pby))) {
      ModelPoint p = o.points[a], q = o.points[b];
      if (ClipProjectSegment(window, &p, &q, nullptr, nullptr) == 0) return false;
      if (!ClipSegmentToView(window, &p, &q)) return false;
      Point wp, wq;
      ViewToWindowPoint(window, &p, &wp);
      ViewToWindowPoint(window, &q, &wq);
      *ax = wp.h, *ay = wp.v, *bx = wq.h, *by = wq.v;
      return true;
    }
    *ax = pax, *ay = pay, *bx = pbx, *by = pby;
    return true;
  }

  // 1 when the edge is a hit nearer than the best; its distance goes to distance.
  bool Hit(double ax, double ay, double bx, double by, double* distance) const {
    // No foot within the tolerance can lie on an edge whose box is farther away.
    const double reach = tolerance + 1;
    // With a tolerance of 4 the reach is 5, so an edge spanning h 10 to 20 is dropped for a click
    // at h 4 without computing a foot.
    if (h < std::min(ax, bx) - reach || h > std::max(ax, bx) + reach || v < std::min(ay, by) - reach ||
        v > std::max(ay, by) + reach)
      return false;
    double fx, fy;
    if (!ProjectPointOnSegment2D(h, v, ax, ay, bx, by, tolerance, &fx, &fy, distance)) return false;
    return *distance < *best;
  }
};

// The drawing of a candidate during Shift cycling.
void DrawCandidateEntity(std::int16_t window, std::int32_t object, std::int32_t face, std::int32_t segment) {
  if (face >= 0) DrawOutlineInViews(window, object, face, 0, kCycleFaceColor, srcCopy, 0);
  if (segment >= 0) DrawSegmentInViews(window, object, segment, kHighlightColor, srcCopy, 0);
}

struct SegmentCandidate {
  std::int32_t object = -1, face = -1, outline = -1, segment = -1;
};

// Tests the edges of one object; answers 1 with a hit taken for good (a click without
// Shift during cycling), else 0 with any better hit in the candidate.
std::int16_t ScanObjectEdges(EdgeScan& scan, std::int32_t reported, const ObjectRecord& o,
                             const ProjectionRecord& r, bool backfaces, SegmentCandidate* found, bool* shown) {
  if (o.lastSegment < 0) return 0;
  if (r.lastPoint < o.lastPoint) return 0;
  if (FillScratchBuffer(o.lastSegment + 1, 0) != 0) return -1;
  // One mark per segment, held in the shared scratch buffer; nothing may refill it until this
  // object's scan ends.
  std::uint8_t* visited = gScratchBuffer;
  for (std::int32_t outline = 0; outline <= o.lastOutline; ++outline) {
    const OutlineRecord& ol = o.outlines[outline];
    const std::int32_t face = ol.face;
    // Skipped before its segments are marked, so an edge shared with a front face is still tested
    // when that face's outline comes up.
    if (backfaces && face >= 0 && face <= o.lastFace && TestFaceBit(face, &r)) continue;
    const std::int32_t first = ol.firstSegment;
    if (first < 0 || first > o.lastSegment) continue;
    std::int32_t s = first;
    for (std::int32_t steps = 0; steps <= o.lastSegment; ++steps) {
      const SegmentRecord& seg = o.segments[s];
      const std::int32_t next = seg.next;
      if (next < 0 || next > o.lastSegment) break;
      if (!visited[s]) {
        visited[s] = 1;
        if (seg.mate >= 0 && seg.mate <= o.lastSegment) visited[seg.mate] = 1;
        const std::int32_t a = seg.startPoint, b = o.segments[next].startPoint;
        double ax, ay, bx, by, d;
        if (a >= 0 && a <= o.lastPoint && b >= 0 && b <= o.lastPoint &&
            scan.EdgePixels(o, r, a, b, &ax, &ay, &bx, &by) && scan.Hit(ax, ay, bx, by, &d)) {
          *found = SegmentCandidate{reported, face, outline, s};
          *scan.best = d;
          gLastPickDistance = d;
          // Shift turns the search into an offer: the candidate is drawn and a mouse-down awaited.
          // Without Shift that click takes it; with Shift the distance is reopened to the full
          // tolerance, so the next edge in reach is offered even when it is farther away.
          if (scan.shift) {
            *shown = true;
            const std::int16_t window = scan.window;
            const bool more = ShowPickCandidate(window, reported, [&] { DrawCandidateEntity(window, reported, face, s); });
            if (!more) return 1;
            *scan.best = scan.tolerance;
          }
        }
      }
      s = next;
      if (s == first) break;
    }
  }
  return 0;
}

// The drawn strokes of a plain text object (a bit per point: the stroke to it is drawn).
std::int16_t ScanTextStrokes(EdgeScan& scan, std::int32_t object, const ProjectionRecord& r,
                             SegmentCandidate* found, bool* shown) {
  if (!r.faceBits) return 0;
  // Point i stands for the stroke from point i - 1, so the scan starts at 1. For i = 10 the flag
  // is bit 2 of byte 1, without the offset that TestFaceBit uses. A hit reports i as its segment.
  for (std::int32_t i = 1; i <= r.lastPoint; ++i) {
    if (i / 8 >= r.faceBitCapacity) break;
    if (!((r.faceBits[i / 8] >> (i % 8)) & 1)) continue;
    double d;
    if (!scan.Hit(r.points[2 * i - 2], r.points[2 * i - 1], r.points[2 * i], r.points[2 * i + 1], &d)) continue;
    *found = SegmentCandidate{object, -1, -1, i};
    *scan.best = d;
    gLastPickDistance = d;
    if (scan.shift) {
      *shown = true;
      if (!ShowPickCandidate(scan.window, object, [] {})) return 1;
      *scan.best = scan.tolerance;
    }
  }
  return 0;
}

}  // namespace

const ProjectionRecord* CachedProjection(std::int16_t window, std::int32_t object) {
  if (!ValidSlot(window)) return nullptr;
  const WindowRecord& w = gWindowRecords[window];
  if (!w.projections || object < 0 || object > w.lastProjection || object >= w.projectionCapacity) return nullptr;
  const ProjectionRecord* r = &w.projections[object];
  return r->lastPoint >= 0 && r->points ? r : nullptr;
}

// The bits are offset by one: face 7 is bit 8, the lowest bit of byte 1. A set bit makes the edge
// and point tests treat the face as turned away; without bits the answer is 0, so the face counts
// as front.
std::int16_t TestFaceBit(std::int32_t face, const ProjectionRecord* record) {
  if (!record || !record->faceBits || face < 0) return 0;
  const std::int32_t bit = face + 1;
  if (bit / 8 >= record->faceBitCapacity) return 0;
  return static_cast<std::int16_t>((record->faceBits[bit / 8] >> (bit % 8)) & 1);
}

// GlobalToLocal works on the current port, so the window's port is made current for the call and
// the earlier one put back. A bad slot or one without a window gives the point back unchanged.
Point WindowLocalPoint(std::int16_t window, std::int32_t h, std::int32_t v) {
  Point p{h, v};
  if (!ValidSlot(window) || !gWindowRecords[window].window) return p;
  GrafPtr saved = CurrentPort();
  SetPort(gWindowRecords[window].window);
  GlobalToLocal(&p);
  SetPort(saved);
  return p;
}

bool ShiftKeyHeld() {
  KeyMap keys;
  GetKeys(keys);
  return (keys[kKeyMapShiftBit >> 3] >> (kKeyMapShiftBit & 7)) & 1;
}

// Blocks until a mouse-down while one candidate stands out in a colour chosen by the background,
// then restores its own colour. True means Shift was held at that click, which asks for the next
// candidate; false accepts this one.
bool ShowPickCandidateImpl(std::int16_t window, std::int32_t object, void (*draw)(void*), void* context) {
  DrawObjectInViews(window, object, PickByBackgroundLightness(window, 0), srcCopy, 0);
  draw(context);
  // The next mouse-down; windows are still repainted meanwhile, other events dropped.
  EventRecord e{};
  for (;;) {
    if (!GetNextEvent(everyEvent, &e)) {
      IdleWait();
      continue;
    }
    if (e.what == mouseDown) break;
    if (EventHandler handler = CurrentEventHandler(); e.what == updateEvt && handler) handler(&e);
  }
  const bool shift = (e.modifiers & shiftKey) != 0 || ShiftKeyHeld();
  DrawObjectInViews(window, object, OwnColorSlot(window, object), srcCopy, 0);
  // Redrawing the object in its own colour also covers parts of it that were picked, so the pick
  // list is drawn again on top.
  PickList* list = gWindowRecords[window].pickList;
  if (list && list->last >= 0) DrawPickList(window, list, kHighlightColor, 0);
  return shift;
}

// With the window option on, closed objects hide their back faces. Objects with open edges do so
// only when the project's single-sided flag is set, since otherwise both sides of their faces
// count as visible. The caller must pass valid indices.
bool BackFacesHidden(std::int16_t window, std::int32_t object) {
  const WindowRecord& w = gWindowRecords[window];
  if (!(w.modeOptions[2] & kEliminateBackfaces)) return false;
  const bool doubleSided = !(w.project.projectFlags && (*w.project.projectFlags & kSingleSidedSurfaces));
  return !(doubleSided && ObjectHasOpenEdges(&w.project.objects[object]));
}

std::int16_t PickPointHit(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t aperture,
                          std::int32_t* object, std::int32_t* point, std::int16_t ghostChoice,
                          const double* lightDistance) {
  *object = *point = -1;
  if (!ValidSlot(window)) return 0;
  // One pass compares or offers the candidates; a new round starts when the last offer was passed
  // on and Shift is still down.
  for (;;) {
    *object = *point = -1;
    std::int32_t limit = Truncated(lightDistance, aperture);
    bool shown = false;
    const bool shift = ShiftKeyHeld();
    const WindowRecord& w = gWindowRecords[window];
    const std::int32_t last = std::min(LastObject(w), w.lastProjection);
    // From the last object down, and with strict comparisons, so without Shift the higher-numbered
    // object wins between two equally near points.
    for (std::int32_t i = last; i >= 0; --i) {
      const ProjectionRecord* r = CachedProjection(window, i);
      if (!r || !NearRect(r->bounds, h, v, aperture)) continue;
      if (!IsObjectPickable(window, i, ghostChoice, nullptr)) continue;
      const ObjectRecord& o = w.project.objects[i];
      const std::int32_t lastPoint = std::min(r->lastPoint, o.lastPoint >= 0 ? o.lastPoint : r->lastPoint);
      // Under the back-face rule a point counts only as the start of a segment on a front face.
      const std::uint8_t* front = nullptr;
      if (BackFacesHidden(window, i)) {
        // Without segments there is nothing to show that a point lies on a front face, so such an
        // object gives no hit under this rule.
        if (o.lastSegment < 0 || o.lastPoint < 0) continue;
        if (FillScratchBuffer(o.lastPoint + 1, 0) != 0) return 0;
        for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
          const SegmentRecord& seg = o.segments[s];
          if (seg.startPoint < 0 || seg.startPoint > o.lastPoint || seg.outline < 0 || seg.outline > o.lastOutline)
            continue;
          const std::int32_t face = o.outlines[seg.outline].face;
          // One front face is enough: a corner shared by a hidden and a visible face stays
          // pickable. An outline without a face counts as front too, because TestFaceBit answers 0
          // for a negative index.
          if (!TestFaceBit(face, r)) gScratchBuffer[seg.startPoint] = 1;
        }
        front = gScratchBuffer;
      }
      const std::int32_t* p = r->points;
      for (std::int32_t k = 0; k <= lastPoint; ++k) {
        const std::int32_t dx = std::abs(p[2 * k] - h), dy = std::abs(p[2 * k + 1] - v);
        // The aperture is a square, so the larger offset decides: with offsets 3 and 4 the limit
        // becomes 4, while the distance kept in gLastPickDistance is 5.
        if (dx >= limit || dy >= limit) continue;
        if (front && !front[k]) continue;
        *object = i;
        *point = k;
        limit = std::max(dx, dy);
        gLastPickDistance = std::sqrt(double(dx) * dx + double(dy) * dy);
        if (shift) {
          shown = true;
          if (!ShowPickCandidate(window, i, [&] { DrawPointInViews(window, i, k, kHighlightColor, srcCopy, 0); }))
            return 1;
          limit = aperture;
        }
      }
    }
    if (*object < 0) return 0;
    // The last point shown stands when Shift has been let go by now; otherwise the offers start
    // again.
    if (!shown || !ShiftKeyHeld()) return 1;
  }
}

std::int16_t PickSegmentHit(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t aperture,
                            std::int32_t* object, std::int32_t* face, std::int32_t* outline, std::int32_t* segment,
                            std::int16_t ghostChoice, std::int32_t onlyObject, std::int16_t faceless,
                            const double* lightDistance) {
  *object = *face = *outline = *segment = -1;
  if (!ValidSlot(window)) return 0;
  for (;;) {
    const WindowRecord& w = gWindowRecords[window];
    double best = lightDistance ? std::min<double>(aperture, *lightDistance) : aperture;
    EdgeScan scan{window, w, h, v, static_cast<double>(aperture), &best, (w.projectionKind & kPerspective) != 0,
                  ShiftKeyHeld()};
    SegmentCandidate found;
    bool shown = false;
    const std::int32_t last = std::min(LastObject(w), w.lastProjection);
    for (std::int32_t i = last; i >= 0; --i) {
      if (onlyObject != -1 && i != onlyObject) continue;
      const ProjectionRecord* r = CachedProjection(window, i);
      if (!r || !NearRect(r->bounds, h, v, aperture)) continue;
      const ObjectRecord& o = w.project.objects[i];
      if (!faceless && o.lastFace < 0) continue;
      const bool text = PlainText(o);
      // A differing point count means the projection does not match the object's geometry, so its
      // indices cannot be used. Text and instances are exempt, as their scans do not index the
      // object's own points.
      if (!text && !o.symbol && r->lastPoint != o.lastPoint) continue;
      if (!IsObjectPickable(window, i, ghostChoice, nullptr)) {
        // An instance refused for its definition's layers still answers, so that the
        // caller can say why it cannot be picked.
        const bool ghosted = (GetObjectAttributeShort(&o, kTagObjectFlags) & kGhostedFlag) != 0;
        if (!ShowsDefinitionLayers(o) || (ghosted ? 1 : 0) != ghostChoice) continue;
      }
      std::int16_t result;
      if (text) {
        result = ScanTextStrokes(scan, i, *r, &found, &shown);
      } else if (o.symbol) {
        result = PickInstanceSegmentHit(window, i, scan.perspective, h, v, aperture, &found.object, &found.face,
                                        &found.outline, &found.segment, *r, &best);
      } else {
        result = ScanObjectEdges(scan, i, o, *r, BackFacesHidden(window, i), &found, &shown);
      }
      // The scratch buffer could not be had (and the alert said so): no hit, and an answer
      // no caller takes for one.
      if (result < 0) {
        *object = *face = *outline = *segment = -1;
        return -1;
      }
      if (result == 1) {
        *object = found.object, *face = found.face, *outline = found.outline, *segment = found.segment;
        return 1;
      }
    }
    *object = found.object, *face = found.face, *outline = found.outline, *segment = found.segment;
    if (found.object < 0) return 0;
    if (!shown || !ShiftKeyHeld()) return 1;
  }
}

std::int16_t PickInstanceSegmentHit(std::int16_t window, std::int32_t instance, bool perspective, std::int32_t h,
                                    std::int32_t v, std::int16_t aperture, std::int32_t* object, std::int32_t* face,
                                    std::int32_t* outline, std::int32_t* segment, const ProjectionRecord& record,
                                    double* best) {
  const WindowRecord& w = gWindowRecords[window];
  const ObjectRecord& o = w.project.objects[instance];
  EdgeScan scan{window, w, h, v, static_cast<double>(aperture), best, perspective, ShiftKeyHeld()};
  // Starts from the caller's candidate, which therefore survives when no edge of this instance is
  // nearer.
  SegmentCandidate found{*object, *face, *outline, *segment};
  bool shown = false;
  // Shown from its definition: the edges of each definition object on its part of the
  // projection, answered for the instance.
  std::int16_t result = VisitInstanceProjection(
      window, instance, perspective, [&](const InstanceWalkItem& item, const ProjectionRecord& part) -> std::int16_t {
        if (item.object->lastFace < 0 || part.lastPoint != item.object->lastPoint) return 0;
        const std::int16_t r = ScanObjectEdges(scan, instance, *item.object, part, false, &found, &shown);
        return r == 0 ? 0 : (r < 0 ? -1 : 1);
      });
  if (result == -2) {
    // Shown as its bounding box: the box object on the first eight projected points.
    if (record.lastPoint != 7) return 0;
    ObjectRecord box = o;
    MakeInstanceBoxObject(window, o.symbol, &box);
    ProjectionRecord boxRecord = record;
    // The instance's face bits do not describe the faces of the box, so they are left out; the
    // scan runs with the back-face rule off.
    boxRecord.faceBits = nullptr;
    boxRecord.lastFaceBit = -1;
    result = ScanObjectEdges(scan, instance, box, boxRecord, false, &found, &shown);
  }
  // The caller's earlier hits carry other object numbers, so a match means this scan found
  // something. The outputs can change with an answer of 0: 1 is kept for a hit taken for good, and
  // a merely nearer edge leaves the search running.
  if (found.object == instance) {
    *object = found.object, *face = found.face, *outline = found.outline, *segment = found.segment;
    return result == 1 ? 1 : 0;
  }
  return 0;
}

std::int16_t PickAxisLine(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t* plane,
                          std::int16_t choice1, std::int16_t choice2) {
  if (plane) *plane = -1;
  if (!ValidSlot(window)) return -1;
  WindowRecord& w = gWindowRecords[window];
  const std::int32_t width = w.drawingRect.right - w.drawingRect.left;
  if (width <= 0) return -1;
  // Three pixels in view units: a view 800 units wide on 400 pixels gives 6.
  const double tolerance = (w.viewRect[2] - w.viewRect[0]) / width * 3;
  double best = 100;
  ModelPoint click{};
  WindowToViewPoint(window, h, v, &click);
  std::int16_t result = -1;
  // Values other than 1 and 2 are skipped, so a caller can search one set. On a tie the set named
  // first wins.
  for (std::int16_t choice : {choice1, choice2}) {
    if (choice != 1 && choice != 2) continue;
    // Input plane numbers from 4 up use the same planes as those 4 lower: 5 uses plane 1.
    const std::int16_t code = w.inputPlane >= 4 ? static_cast<std::int16_t>(w.inputPlane - 4) : w.inputPlane;
    if (choice == 2 && (code < 0 || code > 3)) continue;
    for (std::int16_t axis = 0; axis < 3; ++axis) {
      ModelPoint a, b;
      // World axes are kept ready in view coordinates, while the plane's axes are in world
      // coordinates and must be projected first.
      if (choice == 1) {
        a = w.worldAxes[axis].viewStart;
        b = w.worldAxes[axis].viewEnd;
      } else {
        a = w.planes[code].axes[axis].worldStart;
        b = w.planes[code].axes[axis].worldEnd;
        ProjectToView(window, &a);
        ProjectToView(window, &b);
      }
      double fx, fy, d;
      if (ProjectPointOnSegment2D(click.x, click.y, a.x, a.y, b.x, b.y, tolerance, &fx, &fy, &d) && d < best) {
        best = d;
        result = axis;
        if (plane) *plane = choice == 1 ? -1 : code;
      }
    }
  }
  return result;
}

// True when the walk ran through, false when the callback stopped it. A missing tree or a bad node
// counts as an empty group and answers true.
bool ForEachGroupObjectImpl(std::int16_t window, std::int32_t node, bool (*f)(void*, std::int32_t), void* context) {
  const ProjectModel& p = gWindowRecords[window].project;
  if (!p.groupNodes || !p.lastGroupNode) return true;
  const std::int32_t last = *p.lastGroupNode;
  // Depth first in ring order; a damaged tree cannot make the walk visit more nodes than exist.
  std::int32_t steps = 0;
  if (node < 0 || node > last) return true;
  const GroupNode* nodes = p.groupNodes;
  auto visit = [&](auto& self, std::int32_t n, std::int32_t level) -> bool {
    if (n < 0 || n > last || ++steps > last + 1) return true;
    const GroupNode& g = nodes[n];
    // An object node's item is an object number; a group node's item is its first child, and the
    // children form a ring through next.
    if (g.kind == kNodeObject) return g.item < 0 || f(context, g.item);
    if ((g.kind != kNodeGroup && g.kind != kNodeGroup2) || g.item < 0 || level > last) return true;
    std::int32_t c = g.item;
    for (std::int32_t k = 0; k <= last && c >= 0 && c <= last; ++k) {
      if (!self(self, c, level + 1)) return false;
      c = nodes[c].next;
      if (c == g.item) break;
    }
    return true;
  };
  return visit(visit, node, 0);
}

// Stops at the first member refused, so reason is what that member's test left there. A group
// without objects is pickable.
std::int16_t IsGroupPickable(std::int16_t window, std::int32_t node, std::int16_t ghostChoice, std::int16_t* reason) {
  std::int16_t result = 1;
  ForEachGroupObject(window, node, [&](std::int32_t object) {
    if (IsObjectPickable(window, object, ghostChoice, reason)) return true;
    result = 0;
    return false;
  });
  return result;
}

// Mode 0 toggles the object, 1 makes sure it is out of the list, and 2 keeps an entry that is
// already there.
void PickGroupMemberObject(std::int16_t window, std::int32_t object, std::int32_t h, std::int32_t v,
                           std::int16_t mode, std::int16_t groupEntry, std::int16_t draw) {
  PickList* list = gWindowRecords[window].pickList;
  std::int16_t index = -1;
  const std::int16_t added = AddToPickList(window, list, h, v, h, v, kPickObject, object, -1, &index);
  std::int16_t color = kHighlightColor;
  if (added == 1) {
    if (mode == 1) {
      // The add doubles as the search for an existing entry, so in mode 1 an object that was not
      // listed has just been added and is taken off again.
      RemoveFromPickList(window, list, list->last);
      color = OwnColorSlot(window, object);
    } else {
      list->entries[list->last].link = groupEntry;
    }
  } else if (index >= 0) {
    if (mode == 2) {
      list->entries[index].link = groupEntry;
    } else {
      RemoveFromPickList(window, list, index);
      color = OwnColorSlot(window, object);
    }
  }
  if (draw) DrawObjectInViews(window, object, color, srcCopy, 0);
}

void PickGroupMembers(std::int16_t window, std::int32_t node, std::int32_t h, std::int32_t v, std::int16_t mode,
                      std::int16_t groupEntry, std::int16_t draw) {
  ForEachGroupObject(window, node, [&](std::int32_t object) {
    PickGroupMemberObject(window, object, h, v, mode, groupEntry, draw);
    return true;
  });
}

// A group entry stays while at least one of its objects is still picked. After a removal the same
// index is checked again, since the following entry takes its place.
void DropOrphanGroupEntries(std::int16_t window, PickList* list) {
  if (!list) return;
  for (std::int16_t i = 0; i <= list->last;) {
    const PickEntry& e = list->entries[i];
    bool picked = true;
    if (e.kind == kPickGroup) {
      picked = false;
      ForEachGroupObject(window, e.subEntity, [&](std::int32_t object) {
        picked = IsEntityInPickList(window, kPickObject, object, -1) != 0;
        return !picked;
      });
    }
    if (picked) {
      ++i;
    } else {
      RemoveFromPickList(window, list, i);
    }
  }
}

namespace {

// The difference matters to PickEntityAtPoint: on a click without a light, kNothing leads to
// clearing the selection, while kRefused does not.
enum class Outcome { kFound, kNothing, kRefused };

struct PickResult {
  Outcome outcome = Outcome::kNothing;
  std::int16_t kind = -1;
  std::int32_t object = -1;
  // Depends on kind: a point, segment, outline or face index, the segment hit on an object, a
  // group node, or the smallest outline of a hole.
  std::int32_t sub = -1;
  Point second{};
  // Owned by the result when a hole is found; ToggleEntity frees it whether the hole is added,
  // removed or refused.
  ShortList holeOutlines{-1, 0, nullptr};
};

// The level's hit test, with the fallbacks the tool asked for.
void TestLevel(std::int16_t window, std::int16_t level, Point* point, std::int16_t ghostChoice,
               const double* light, PickResult* out) {
  const std::int32_t h = point->h, v = point->v;
  out->second = *point;
  std::int32_t object = -1, face = -1, outline = -1, segment = -1, pointIndex = -1;
  switch (level) {
    case kPickPoint:
      if (PickPointHit(window, h, v, kPickAperture, &object, &pointIndex, ghostChoice, light)) {
        *out = PickResult{Outcome::kFound, kPickPoint, object, pointIndex, *point, {-1, 0, nullptr}};
        return;
      }
      if (gPickFallbackDepth >= 1) TestLevel(window, kPickSegment, point, ghostChoice, light, out);
      return;
    case kPickSegment:
      // A failed scan answers -1 with the object at -1, so the answer alone does not prove a hit.
      if (PickSegmentHit(window, h, v, kPickAperture, &object, &face, &outline, &segment, ghostChoice, -1, 0, light) &&
          object >= 0) {
        *out = PickResult{Outcome::kFound, kPickSegment, object, segment, *point, {-1, 0, nullptr}};
        return;
      }
      if (gPickFallbackDepth >= 2) TestLevel(window, kPickOutline, point, ghostChoice, light, out);
      return;
    case kPickOutline:
    case kPickFace: {
      const std::int16_t byOutline = level == kPickOutline ? 1 : 0;
      // A copy, since the two-edge test takes the point by address; what it leaves there becomes
      // the second point of the entry.
      Point p = *point;
      const std::int16_t hit =
          gPickFaceMethod == 0
              ? PickByTwoEdges(window, &p, kPickAperture, &object, &face, &outline, byOutline, ghostChoice, light)
              : PickInsideBoundary(window, h, v, kPickAperture, &object, &face, &outline, byOutline, ghostChoice,
                                   light);
      if (hit) {
        *out = PickResult{Outcome::kFound, level, object, byOutline ? outline : face, p, {-1, 0, nullptr}};
        return;
      }
      if (level == kPickOutline && gPickFallbackDepth >= 3 && gPickFaceMethod == 1)
        TestLevel(window, kPickFace, point, ghostChoice, light, out);
      return;
    }
    case kPickObject: {
      if (!PickSegmentHit(window, h, v, kPickAperture, &object, &face, &outline, &segment, ghostChoice, -1, 1, light) ||
          object < 0)
        return;
      std::int16_t reason = 0;
      // PickSegmentHit lets instances through that their definition's layers refuse, and here the
      // user is told why.
      if (gWindowRecords[window].project.objects[object].symbol &&
          !IsObjectPickable(window, object, ghostChoice, &reason) && reason == 4) {
        ShowError(kObjectMessages, 69);
        return;
      }
      *out = PickResult{Outcome::kFound, kPickObject, object, segment, *point, {-1, 0, nullptr}};
      return;
    }
    case kPickGroup: {
      if (!PickSegmentHit(window, h, v, kPickAperture, &object, &face, &outline, &segment, ghostChoice, -1, 1, light) ||
          object < 0)
        return;
      const ProjectModel& p = gWindowRecords[window].project;
      const std::int32_t node = TopLevelGroupOf(p.groupNodes, p.objects[object].groupNode);
      if (node < 0) return;
      const std::int16_t choice =
          gActiveToolId == kGhostTool || gActiveToolId == kUnghostTool ? static_cast<std::int16_t>(-1) : ghostChoice;
      std::int16_t reason = 0;
      if (!IsGroupPickable(window, node, choice, &reason)) {
        if (reason >= 1 && reason <= 3) ShowError(kObjectMessages, 43);
        if (reason == 4) ShowError(kObjectMessages, 68);
        // Marked refused, so a click on an unpickable group does not count as a click on nothing.
        out->outcome = Outcome::kRefused;
        return;
      }
      *out = PickResult{Outcome::kFound, kPickGroup, -1, node, *point, {-1, 0, nullptr}};
      return;
    }
    case kPickHole: {
      if (gPickFaceMethod == 0) {
        if (!PickSegmentHit(window, h, v, kPickAperture, &object, &face, &outline, &segment, ghostChoice, -1, 0,
                            light) ||
            object < 0)
          return;
      } else {
        if (!PickInsideBoundary(window, h, v, kPickAperture, &object, &face, &outline, 1, ghostChoice, light))
          return;
        segment = gWindowRecords[window].project.objects[object].outlines[outline].firstSegment;
      }
      ShortList list{-1, 0, nullptr};
      const std::int16_t group = CollectHoleOutlineGroup(window, &list, object, segment);
      if (group == -1) ReportMemoryError(kHoleMemoryPart, list.capacity);
      if (group != 1 || list.last < 0) {
        FreeShortList(&list);
        return;
      }
      // The smallest outline number names the hole, whichever of its outlines was clicked: 7, 4
      // and 9 give 4, so a second click finds the same entry and removes it.
      std::int16_t smallest = list.values[0];
      for (std::int16_t k = 1; k <= list.last; ++k) smallest = std::min(smallest, list.values[k]);
      *out = PickResult{Outcome::kFound, kPickHole, object, smallest, *point, list};
      return;
    }
    default:
      return;
  }
}

// Adds or removes the entity found and shows it so in every view; true when an entry
// was removed.
bool ToggleEntity(std::int16_t window, PickResult& found, Point click) {
  PickList* list = gWindowRecords[window].pickList;
  std::int16_t index = -1;
  const std::int16_t added = AddToPickList(window, list, click.h, click.v, found.second.h, found.second.v, found.kind,
                                           found.object, found.sub, &index);
  bool removed = false;
  std::int16_t color = kHighlightColor;
  // Neither added nor already present: the list did not take it, so nothing is drawn.
  if (added == 0 && index < 0) {
    found.outcome = Outcome::kRefused;
    FreeShortList(&found.holeOutlines);
    return false;
  }
  if (added == 0) {
    RemoveFromPickList(window, list, index);
    removed = true;
    // Groups carry no object here; their members' colours are settled one by one in
    // PickGroupMemberObject.
    if (found.object >= 0) color = OwnColorSlot(window, found.object);
  }
  switch (found.kind) {
    case kPickPoint:
      DrawPointInViews(window, found.object, found.sub, color, srcCopy, 0);
      break;
    case kPickSegment:
      DrawSegmentInViews(window, found.object, found.sub, color, srcCopy, 0);
      break;
    case kPickOutline:
      DrawOutlineInViews(window, found.object, found.sub, 1, color, srcCopy, 0);
      break;
    case kPickFace:
      DrawOutlineInViews(window, found.object, found.sub, 0, color, srcCopy, 0);
      break;
    case kPickObject:
      DrawObjectInViews(window, found.object, color, srcCopy, 0);
      break;
    case kPickGroup:
      // The group's entry has just been appended, so list->last is its index; the argument is
      // evaluated before the members are added behind it.
      PickGroupMembers(window, found.sub, click.h, click.v, removed ? 1 : 0,
                       removed ? static_cast<std::int16_t>(-1) : list->last, 1);
      break;
    case kPickHole: {
      const ShortList& outlines = found.holeOutlines;
      // The hole's outlines get entries of their own, linked by the smallest outline number and
      // not by entry index as with groups. When the hole is taken off, its outlines are found
      // listed and come off too.
      for (std::int16_t k = 0; k <= outlines.last; ++k) {
        std::int16_t at = -1;
        const std::int32_t o = outlines.values[k];
        PickList* current = gWindowRecords[window].pickList;
        const std::int16_t put =
            AddToPickList(window, current, click.h, click.v, click.h, click.v, kPickOutline, found.object, o, &at);
        if (put == 1)
          current->entries[current->last].link = static_cast<std::int16_t>(found.sub);
        else if (at >= 0)
          RemoveFromPickList(window, current, at);
        DrawOutlineInViews(window, found.object, o, 1, color, srcCopy, 0);
      }
      FreeShortList(&found.holeOutlines);
      break;
    }
    default:
      break;
  }
  return removed;
}

}  // namespace

std::int16_t PickEntityAtPoint(std::int16_t window, std::int16_t level, Point* point, std::int16_t ghostChoice) {
  if (!ValidSlot(window) || !gWindowRecords[window].pickList) return 0;
  // Kept because point may be replaced by the second point of a two-edge pick.
  const Point click = *point;
  std::int16_t part = 0;
  double distance = 0;
  const std::int16_t light = PickLightAtPoint(window, click.h, click.v, 0, &part, &distance);
  const double* lightDistance = light >= 0 ? &distance : nullptr;

  PickResult result;
  TestLevel(window, level, point, ghostChoice, lightDistance, &result);
  bool removed = false;
  if (result.outcome == Outcome::kFound) {
    if (result.kind == kPickOutline || result.kind == kPickFace) *point = result.second;
    removed = ToggleEntity(window, result, click);
  }
  PickList* list = gWindowRecords[window].pickList;
  // No entity was nearer than the light, so its part is toggled instead.
  if (result.outcome != Outcome::kFound && light >= 0) {
    TogglePickedLightPart(window, light, part);
  } else {
    // Also reached when the click took off the last entry: nothing is left selected, so the answer
    // is 0 and the menu update is skipped.
    if (list->last < 0 && !AnyLightSelected(window)) return 0;
    if (result.outcome == Outcome::kNothing) {
      // With Shift down and the button still pressed, a miss keeps the selection.
      if (ShiftKeyHeld() && StillDown()) return 0;
      if (gBeepWhenDeselecting) SysBeep(2);
      // The answer after this is still 1, so callers must look at the list to notice a miss that
      // cleared it.
      ClearPickList(window, list, 1);
      DeselectAllLights(window, 1);
    }
    if (list->last >= 1) SortAndNormalizePickList(list);
    if (list->last >= 0 && !PickListSuitsTool(&gWindowRecords[window])) {
      ClearPickList(window, list, 1);
      return 0;
    }
  }
  // Taking off an object may leave its group's entry without a picked member.
  if (removed && gWindowRecords[window].kind == kModelWindowKind) DropOrphanGroupEntries(window, list);
  if (auto fn = gMenuUpdates->updateSelectionMenuItems) fn();
  return 1;
}
