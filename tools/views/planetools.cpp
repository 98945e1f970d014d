/*
 * Carries out the mouse tools that resize a reference plane's grid and that set up the arbitrary
 * plane, kept at index 3 of a window's planes. The grid tool fits the grid to the model or drags
 * one edge with an XOR preview. The defining tool collects picks until they satisfy a rule,
 * reduces them to three points, defines the plane and then activates it. The perpendicular tool
 * builds the plane from an axis of an existing one. All work on the window record of a slot, and
 * both defining tools drop the current named plane at the end.
 */
#include "tools/views/planetools.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/busy.h"
#include "base/errors.h"
#include "base/listpalettes.h"
#include "base/menuupdates.h"
#include "base/stripicons.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "base/windowservices.h"
#include "input/pickcalls.h"
#include "input/picking.h"
#include "input/toolinput.h"
#include "input/pickqueries.h"
#include "input/segmentplane.h"
#include "model/colors.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/picklist.h"
#include "model/planes.h"
#include "model/projection.h"
#include "model/toolinput.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/sound.h"
#include "ui/coordinates.h"
#include "ui/dialogkit.h"
#include "ui/toolprompts.h"
#include "views/arbitraryplane.h"
#include "views/drawhelpers.h"
#include "views/feedback.h"
#include "views/grids.h"
#include "views/namedplanes.h"
#include "views/objectdraw.h"
#include "views/planepoint.h"
#include "views/planes.h"
#include "views/projector.h"
#include "views/redraw.h"
#include "views/viewstate.h"

namespace {

constexpr std::int16_t kErrors = 128;
constexpr std::int16_t kBadPicks = 3;
constexpr std::int16_t kCollinearPicks = 30;
constexpr std::int16_t kArbitraryPlaneIcon = 73;
constexpr std::int16_t kPickInput = 13;
constexpr std::int16_t kNoAxis = 18;
constexpr std::int16_t kOtherOrientationIcon = 79;
// Greatest distance, in window pixels, at which a click still takes hold of a grid edge.
constexpr double kEdgeTolerance = 10;
// Start value of the nearest-edge search; it has to exceed the distances accepted within the
// tolerance, or a hit would be passed over.
constexpr double kNoEdge = 10000;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// Codes 4 to 7 are the planes 0 to 3 in the other orientation, so 6 gives 2 and 7 gives 3. Callers
// must still check the range.
std::int16_t ActivePlaneIndex(const WindowRecord& w) {
  return static_cast<std::int16_t>(w.activePlane > 3 ? w.activePlane - 4 : w.activePlane);
}

bool Coincide(const ModelPoint& a, const ModelPoint& b) {
  const double p[3] = {a.x, a.y, a.z}, q[3] = {b.x, b.y, b.z};
  return PointsCoincide(p, q) != 0;
}


// A window without a unit format counts as not metric.
bool MetricWindow(const WindowRecord& w) { return w.unitFormat && w.unitFormat->unitType == kMetricUnits; }

// The switch to the arbitrary plane: its strip icon, code 7 from an other orientation.
void MakeArbitraryPlaneActive(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  // Both codes already mean the arbitrary plane, which makes a repeated call harmless.
  if (w.activePlane == 3 || w.activePlane == 7) return;
  if (auto fn = gWindowServices->setStripIconState) fn(slot, kArbitraryPlaneIcon, 1);
  // Keeps the orientation: 1 becomes 3, while 5 becomes 7.
  w.activePlane = static_cast<std::int16_t>(w.activePlane >= 4 ? 7 : 3);
  RefreshCoordinatesPalette();
}

// Three points of an outline, from its segment nearest the pick's click: the first
// triple whose points are distinct and not in a line, else the last complete one.
// False when the outline gives no complete triple.
bool OutlineTriple(std::int16_t slot, std::int32_t objectIndex, const ObjectRecord& o, std::int32_t outline,
                   ModelPoint p[3]) {
  if (outline < 0 || outline > o.lastOutline) return false;
  std::int32_t start = FindPickedSegment(slot, objectIndex, &o, outline);
  // Without a segment near the click the walk starts at the outline's first segment.
  if (start < 0) start = o.outlines[outline].firstSegment;
  if (start < 0 || start > o.lastSegment) return false;
  bool complete = false;
  std::int32_t g = start;
  // The walk ends at an open end, back at its start, or after as many triples as the
  // object has segments.
  for (std::int32_t tries = 0; tries <= o.lastSegment; ++tries) {
    // A second index reads ahead for the three start points, leaving g at the beginning of the
    // triple.
    std::int32_t s = g;
    ModelPoint triple[3];
    bool whole = true;
    for (int k = 0; k < 3 && whole; ++k) {
      const std::int32_t point = s >= 0 && s <= o.lastSegment ? o.segments[s].startPoint : -1;
      if (point < 0 || point > o.lastPoint) {
        whole = false;
        break;
      }
      triple[k] = o.points[point];
      s = o.segments[s].next;
    }
    if (!whole) break;
    complete = true;
    // Written even when the triple turns out to be unusable, so the caller gets the last complete
    // one and can tell coincident from collinear points in its error.
    for (int k = 0; k < 3; ++k) p[k] = triple[k];
    if (!Coincide(p[0], p[1]) && !Coincide(p[1], p[2]) && !Coincide(p[0], p[2]) &&
        !PointsCollinear(&p[0], &p[1], &p[2]))
      return true;
    // Steps on by three segments, so successive triples start at different places. On a closed
    // outline of four segments the starts are 0, 3, 2 and 1; on one of six they are 0 and 3.
    for (int k = 0; k < 3 && g >= 0 && g <= o.lastSegment; ++k) g = o.segments[g].next;
    if (g < 0 || g > o.lastSegment || g == start) break;
  }
  return complete;
}

// The rule the picks so far satisfy, -1 none; 5 for picks the tool cannot use.
struct Collected {
  // These point into the pick list's entries, so they hold only until the list is sorted, extended
  // or cleared.
  const PickEntry* points[3];
  const PickEntry* segments[2];
  const PickEntry* surface;
  std::int16_t pointCount = 0, segmentCount = 0, surfaceCount = 0;
};

// Called after each pick is counted, so the first rule met wins. A segment and one point give rule
// 2, but two points followed by a segment give none: a third point then makes rule 3, a second
// segment rule 1.
std::int16_t DecideRule(const Collected& c, bool option) {
  if (c.surfaceCount == 1) return 0;
  if (c.segmentCount == 2) return 1;
  if (c.segmentCount == 1 && option) return 4;
  if (c.segmentCount == 1 && c.pointCount == 1) return 2;
  if (c.pointCount == 3) return 3;
  return -1;
}

bool Unusable(const WindowRecord& w, const PickEntry& e) {
  if (e.kind == kPickGroup) return true;
  if (!IsObjectPick(e.kind) || e.object < 0) return false;
  const ObjectRecord& o = w.project.objects[e.object];
  // These fields are last indexes, not counts: an object passes with at most one face and at least
  // four segments and four points.
  return o.lastFace > 0 || o.lastSegment < 3 || o.lastPoint < 3;
}


}  // namespace

// With Shift the active plane's grid is fitted to the model's bounding box. Otherwise the edge
// nearest the click is dragged and its extent moved by the distance covered along the plane's
// axis.
void ReferencePlaneTool(std::int16_t slot, std::int32_t h, std::int32_t v) {
  if (!ValidSlot(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  if (!(w.viewWords[kAxisFlagsWord] & (kShowGrid | kShowWorldAxes | kShowPlaneAxes))) return;
  const std::int16_t p = ActivePlaneIndex(w);
  if (p < 0 || p > 3) return;
  ReferencePlane& plane = w.planes[p];
  double* grid = plane.gridExtents;
  if (KeyMapShows(kKeyMapShift)) {
    if (!GetModelBoundingBox(slot, 0, grid, &plane)) return;
    for (int i = 0; i < 3; ++i) {
      // The extents hold the three minima first and then the three maxima. Each side is moved
      // outwards by the display scale, so the grid ends a little beyond the model.
      grid[i] -= w.displayScale;
      grid[3 + i] += w.displayScale;
    }
    InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
    std::copy(grid, grid + 6, plane.workingGridExtents);
    SetProjectModified(&w);
    return;
  }
  // Dragging is limited to windows without a standard view; the Shift fit above is not.
  if (w.standardView != -1) return;
  // The drag snaps to the grid's minor steps; the user's snap settings come back after.
  const std::int16_t savedSnap = w.gridSnap;
  double savedModules[3];
  std::copy(w.snapModule, w.snapModule + 3, savedModules);
  w.gridSnap = 1;
  // A grid module of 10 with 5 divisions snaps the drag every 2 units.
  for (int i = 0; i < 3; ++i) w.snapModule[i] = w.gridModule[i] / w.gridDivisions[i];
  // Has to run on each way out after this point, or the window would keep the tool's snap
  // settings. It looks the record up again by slot.
  auto restore = [&] {
    WindowRecord& r = gWindowRecords[slot];
    r.gridSnap = savedSnap;
    std::copy(savedModules, savedModules + 3, r.snapModule);
  };
  Point click{};
  ModelPoint start{0, 0, 0};
  TrackCursorPoint(slot, h, v, 1, &click, nullptr, &start);
  SnapToGrid(slot, &start);
  // The start is kept in plane coordinates, where an edge moves along a single axis.
  WorldToPlane(&plane, &start, true);
  const double* e = plane.workingGridExtents;
  // The order fixes the edge numbers: edge k joins corner k to the next, so 0 is the lower y side,
  // 1 the lower x side, 2 the upper y side and 3 the upper x side.
  ModelPoint corners[4] = {{e[3], e[1], 0}, {e[0], e[1], 0}, {e[0], e[4], 0}, {e[3], e[4], 0}};
  Point pixels[4];
  for (int i = 0; i < 4; ++i) {
    PlaneToWorld(&plane, &corners[i]);
    WorldToWindowPoint(slot, &corners[i], &pixels[i]);
  }
  double best = kNoEdge;
  int edge = -1;
  for (int k = 0; k < 4; ++k) {
    const Point a = pixels[k], b = pixels[(k + 1) % 4];
    double fx = 0, fy = 0, d = 0;
    // Compared in window pixels, so the reach of a click is the same at any zoom. Of several edges
    // within the tolerance the nearest is taken.
    if (ProjectPointOnSegment2D(click.h, click.v, a.h, a.v, b.h, b.v, kEdgeTolerance, &fx, &fy, &d) && d < best) {
      best = d;
      edge = k;
    }
  }
  if (edge < 0) {
    SysBeep(2);
    restore();
    return;
  }
  // The rectangle, its chosen edge's corners moving, into the drag previews.
  PreviewBuffer figure{};
  // The preview is optional: if its buffers cannot be had, the drag goes on without it.
  bool previewing = InitPreviewBuffer(&figure) == 0 && GrowPreviewBuffer(&figure, 5) == 0;
  const bool begun = previewing;
  if (previewing) {
    for (int i = 0; i < 4; ++i) {
      figure.worldPoints[i] = corners[i];
      // Marks the two corners that move; for edge 3 these are corners 3 and 0.
      figure.pointLinks[i] = (i == edge || i == (edge + 1) % 4) ? 1 : 0;
    }
    for (int i = 0; i < 5; ++i) {
      // Five entries for four corners: the starts run 0, 1, 2, 3, 0, which closes the rectangle.
      figure.segmentStarts[i] = static_cast<std::int16_t>(i % 4);
      figure.segmentEnds[i] = i == 0 ? 0 : 1;
    }
    *figure.lastPoint = 3;
    *figure.lastSegment = 4;
    // Recorded only: the tracking shows the tool cursor afresh, whatever showed before.
    SetCursorKind(13);
    previewing = BeginDynamicPreview(slot, 5, 0) == 0;
    if (previewing) {
      StorePreviewGeometry(slot, &figure);
      DrawDynamicPreview(slot, 0, srcXor);
    }
  }
  // Edges 0 and 2 run along x and therefore move in y; the other two move in x.
  const int axis = (edge == 0 || edge == 2) ? 1 : 0;
  double delta = 0;
  std::int16_t shown = 0;
  bool cancelled = false;
  for (;;) {
    Point where{};
    ModelPoint world{0, 0, 0};
    const std::int16_t result = TrackToolInput(slot, 0, 1, 0, &where, nullptr, &world);
    if (result >= 1 && result <= 4) {
      SysBeep(2);
      cancelled = true;
      break;
    }
    if (result != kInputPoint && result != kInputTyped) continue;
    WorldToPlane(&gWindowRecords[slot].planes[p], &world, true);
    // Measured from the start of the drag, not from the last position, so the final value is
    // applied just once. The indexing relies on x, y and z lying one after the other.
    delta = (&world.x)[axis] - (&start.x)[axis];
    if (previewing) {
      const ReferencePlane& q = gWindowRecords[slot].planes[p];
      ModelPoint moved{0, 0, 0}, origin{0, 0, 0};
      (&moved.x)[axis] = delta;
      // Transforming the origin as well and subtracting it removes the plane's position and leaves
      // the pure shift in world coordinates.
      PlaneToWorld(&q, &moved);
      PlaneToWorld(&q, &origin);
      // Two preview buffers take turns. The new figure goes into the one not showing; drawing the
      // old one again in XOR erases it, and the new one is drawn after that.
      const std::int16_t next = static_cast<std::int16_t>(1 - shown);
      WindowRecord& r = gWindowRecords[slot];
      PreviewBuffer& target = next == 0 ? r.dragPreview : r.sharedPreview;
      TranslatePreviewPoints(moved.x - origin.x, moved.y - origin.y, moved.z - origin.z, &figure, &target);
      *r.dragPreview.active = 0;
      DrawDynamicPreview(slot, shown, srcXor);
      *r.dragPreview.active = 1;
      DrawDynamicPreview(slot, next, srcXor);
      shown = next;
    }
    // Input that comes without a click only moves the preview; a click ends the drag.
    if (gClickCount >= 1) break;
  }
  if (previewing) {
    *gWindowRecords[slot].dragPreview.active = 0;
    DrawDynamicPreview(slot, shown, srcXor);
  }
  if (begun) EndDynamicPreview(slot);
  FreePreviewBuffer(&figure);
  restore();
  if (cancelled) return;
  WindowRecord& r = gWindowRecords[slot];
  double* g = r.planes[p].gridExtents;
  // Edges 0 and 1 belong to the minima, 2 and 3 to the maxima.
  if (edge == 0 || edge == 1)
    g[axis] += delta;
  else
    g[3 + axis] += delta;
  // An edge dragged past the opposite one changes roles with it. With x from 0 to 40, moving the
  // lower side by 50 gives 50 and 40, stored as 40 to 50.
  if (g[axis] > g[3 + axis]) std::swap(g[axis], g[3 + axis]);
  SetProjectModified(&r);
  if (r.window) SetPort(r.window);
  InvalidateViewRect(r.redrawBuffer, &r.drawingRect);
}

// Makes the arbitrary plane, as it is defined at the time, the active and only displayed one. Its
// grid is reset on each call to 10 modules either way in metric windows and 4 in others.
void ActivateArbitraryPlane(std::int16_t slot) {
  if (!ValidSlot(slot)) return;
  MakeArbitraryPlaneActive(slot);
  WindowRecord& w = gWindowRecords[slot];
  for (std::int16_t& flag : w.planeDisplay) flag = 0;
  w.planeDisplay[3] = (w.viewWords[kAxisFlagsWord] & kPlaneDisplayTwo) ? 2 : 1;
  const double k = MetricWindow(w) ? 10 : 4;
  ReferencePlane& plane = w.planes[3];
  for (int i = 0; i < 3; ++i) {
    plane.gridExtents[i] = plane.workingGridExtents[i] = -k * w.gridModule[i];
    plane.gridExtents[3 + i] = plane.workingGridExtents[3 + i] = k * w.gridModule[i];
  }
  BuildViewMatrices(&w);
  GrafPtr saved = CurrentPort();
  if (w.window) {
    SetPort(w.window);
    InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
  }
  if (saved) SetPort(saved);
  w.recomputeDisplay = 1;
  SetProjectModified(&w);
  // The menu items are refreshed only the first time the window gets an arbitrary plane.
  if (!w.arbitraryPlaneFlag) {
    w.arbitraryPlaneFlag = 1;
    if (auto fn = gMenuUpdates->updateViewMenuItems) fn();
  }
}

// Uses picks already in the list, or else makes the first one from the click, and asks for more
// until DecideRule is satisfied. The Option key is read once at the start, so pressing it later
// has no effect.
void DefineArbitraryPlaneTool(std::int16_t slot, std::int32_t h, std::int32_t v) {
  if (!ValidSlot(slot)) return;
  const bool option = KeyMapShows(kKeyMapOption);
  PickList* list = gWindowRecords[slot].pickList;
  if (!list) return;
  if (list->last < 0) {
    Point local{};
    TrackCursorPoint(slot, h, v, 1, &local, nullptr, nullptr);
    PickEntityAtPoint(slot, gCurrentPickLevel, &local, 0);
    if (list->last < 0) return;
  }
  std::int16_t rule = -1;
  Collected c{};
  for (;;) {
    const WindowRecord& w = gWindowRecords[slot];
    // A single unusable pick rejects the whole set and clears the list. Checked again on each
    // round, since every round may have added a pick.
    for (std::int16_t i = 0; i <= list->last; ++i) {
      if (Unusable(w, list->entries[i])) {
        ShowError(kErrors, kBadPicks);
        ClearPickList(slot, list, 1);
        return;
      }
    }
    // The operands are taken in pick order, which decides the rule and the order of the three
    // points. The sort's callback finds the list through a global, which is put back afterwards.
    if (list->last > 0) {
      PickList* saved = gPartitionPickList;
      gPartitionPickList = list;
      QuickSortRange(0, list->last, PartitionPickListByOrder);
      gPartitionPickList = saved;
    }
    // Collected anew each round, because sorting and further picks can move the entries it points
    // to.
    c = Collected{};
    for (std::int16_t i = 0; i <= list->last && rule < 0; ++i) {
      const PickEntry& e = list->entries[i];
      if (e.object < 0) continue;
      const std::int16_t kind = OperandKind(e.kind);
      if (kind == 0 && c.pointCount < 3) c.points[c.pointCount++] = &e;
      if (kind == 1 && c.segmentCount < 2) c.segments[c.segmentCount++] = &e;
      if (kind >= 2 && kind <= 4 && c.surfaceCount < 1) c.surface = &e, ++c.surfaceCount;
      rule = DecideRule(c, option);
    }
    if (rule >= 0) break;
    // More picks are wanted.
    ShowToolPrompt(-2, -2);
    const std::int16_t savedKind = gToolInputKind;
    gToolInputKind = kPickInput;
    Point where{};
    std::int16_t input = kInputPoint;
    // View changes and take-backs do not count as an answer; the wait simply goes on.
    do {
      input = TrackToolInput(slot, 1, 1, 0, &where, nullptr, nullptr);
    } while (input == kInputViewChanged || input == kInputTakeBack);
    gToolInputKind = savedKind;
    if (input != kInputPoint && input != kInputTyped) {
      SysBeep(2);
      return;
    }
    PickEntityAtPoint(slot, gCurrentPickLevel, &where, 0);
    if (list->last < 0) return;
  }
  const WindowRecord& w = gWindowRecords[slot];
  ModelPoint p[3] = {};
  bool taken = true;
  auto object = [&](const PickEntry* e) -> const ObjectRecord& { return w.project.objects[e->object]; };
  auto point = [&](const PickEntry* e, ModelPoint* out) {
    const ObjectRecord& o = object(e);
    if (e->subEntity < 0 || e->subEntity > o.lastPoint) return false;
    *out = o.points[e->subEntity];
    return true;
  };
  switch (rule) {
    case 0: {
      const PickEntry* e = c.surface;
      const ObjectRecord& o = object(e);
      std::int32_t outline = -1;
      if (e->kind == 2) {
        outline = e->subEntity;
      } else {
        // A face pick names its own face; other surface picks use face 0, the only one an object
        // can have after the check in Unusable.
        const std::int32_t face = e->kind == 3 ? e->subEntity : 0;
        if (face >= 0 && face <= o.lastFace) outline = o.faces[face].firstOutline;
      }
      taken = OutlineTriple(slot, e->object, o, outline, p);
      break;
    }
    case 1: {
      ModelPoint s0{}, s1{};
      taken = SegmentEndPoints(object(c.segments[0]), c.segments[0]->subEntity, &p[0], &p[1]) &&
              SegmentEndPoints(object(c.segments[1]), c.segments[1]->subEntity, &s0, &s1);
      // Takes the end of the second segment that is not shared with the first. For A-B and B-C, s0
      // is B and coincides with p[1], so C becomes the third point.
      p[2] = (Coincide(s0, p[0]) || Coincide(s0, p[1])) ? s1 : s0;
      break;
    }
    case 2:
      taken = SegmentEndPoints(object(c.segments[0]), c.segments[0]->subEntity, &p[0], &p[1]) && point(c.points[0], &p[2]);
      break;
    case 3:
      taken = point(c.points[0], &p[0]) && point(c.points[1], &p[1]) && point(c.points[2], &p[2]);
      break;
    default: {
      const PickEntry* e = c.segments[0];
      taken = PlaneFromSegmentAndClick(slot, e->object, Point{e->click1[0], e->click1[1]}, nullptr, e->subEntity, &p[0],
                                       &p[1], &p[2], 0, 0);
      break;
    }
  }
  // Must wait until the points are worked out, since the collected operands point into this list.
  ClearPickList(slot, list, 1);
  if (!taken || Coincide(p[0], p[1]) || Coincide(p[1], p[2]) || Coincide(p[0], p[2])) {
    ShowError(kErrors, kBadPicks);
    return;
  }
  if (PointsCollinear(&p[0], &p[1], &p[2])) {
    ShowError(kErrors, kCollinearPicks);
    return;
  }
  // The plane's geometry has to be in place before the activation builds the view matrices.
  DefineArbitraryPlane(slot, &p[0], &p[1], &p[2]);
  MakeArbitraryPlaneActive(slot);
  ActivateArbitraryPlane(slot);
  ClearCurrentNamedPlane(slot);
}

// Takes the axis line under the click and rebuilds the arbitrary plane from that axis and its
// plane. Only axes 0 and 1 are accepted; a miss or axis 2 gives an error and changes nothing.
void DefinePerpendicularPlaneTool(std::int16_t slot, std::int32_t h, std::int32_t v) {
  if (!ValidSlot(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  Point local{h, v};
  GrafPtr saved = CurrentPort();
  if (w.window) SetPort(w.window);
  GlobalToLocal(&local);
  std::int16_t plane = -1;
  const std::int16_t axis = PickAxisLine(slot, local.h, local.v, &plane, 2, 0);
  if (axis < 0 || axis == 2 || plane < 0) {
    if (saved) SetPort(saved);
    ShowError(kErrors, kNoAxis);
    return;
  }
  DrawPlaneAxisLine(slot, axis, kSlotSelection, plane);
  RebuildArbitraryPlaneFromPlane(slot, plane, axis == 1 ? 1 : 0);
  // The grid gets its extents only when the window had no arbitrary plane yet; later calls keep
  // the size it has.
  if (!w.arbitraryPlaneFlag) {
    SetPlaneGridExtents(&w, 3, 0);
    w.arbitraryPlaneFlag = 1;
  }
  InvalidateDrawingRect(w);
  // An axis of the arbitrary plane itself only turns that plane, so the active code and the strip
  // icons stay as they are.
  if (plane != 3) {
    if ((w.activePlane != 3 && w.activePlane != 7) && gWindowServices->setStripIconState) gWindowServices->setStripIconState(slot, kArbitraryPlaneIcon, 1);
    if ((w.activePlane >= 4) && gWindowServices->setStripIconState) gWindowServices->setStripIconState(slot, kOtherOrientationIcon, 0);
    // Set to 3 even from codes 4 to 6, which leaves the other orientation; its strip icon has just
    // been switched off for that reason.
    w.activePlane = 3;
    SetPlaneDisplayFlags(w, 3);
    if (w.projectionKind & kPerspective) ResyncPerspectiveFromAngles(slot);
  }
  BuildViewMatrices(&w);
  gLastCursorPoint.h += 1;
  ClearCurrentNamedPlane(slot);
  if (saved) SetPort(saved);
}
