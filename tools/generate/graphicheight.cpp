/*
 * Lets the user drag the height of an object that has already been generated with a provisional
 * height, then shifts its points to the result. The window is switched to a perpendicular plane
 * for the drag and switched back afterwards. Two globals name the object and window for as long as
 * the drag lasts, and they are reset on the common way out.
 */
#include "tools/generate/graphicheight.h"

#include <cmath>

#include "base/errors.h"
#include "input/heightdrag.h"
#include "input/snapping.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/projection.h"
#include "model/toolinput.h"
#include "model/topology.h"
#include "model/windows.h"
#include "tools/generate/derivatives.h"
#include "tools/options/inputdialogs.h"
#include "ui/toolpalettes.h"
#include "views/objectdraw.h"
#include "views/planes.h"
#include "views/projectpoints.h"
#include "views/viewstate.h"

std::int32_t gHeightDraggedObject = -1;
std::int16_t gHeightDragWindow = -1;

namespace {

constexpr std::int16_t kHeightPlaneIcon = 79;
constexpr std::int16_t kConvergenceKind = 202;
constexpr std::int16_t kEnclosureKind = 206;

void ToggleHeightPlaneIcon(WindowRecord& w) {
  if (w.window) SelectPaletteTool(w.window, &w.stripRect, gWindowStripPaletteIndex, kHeightPlaneIcon, 0);
}

}  // namespace

std::int16_t AdjustGeneratedHeight(std::int16_t window, std::int32_t object, std::int32_t clickX,
                                   std::int32_t clickY, double* height, std::int16_t kind) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount || !height) return 1;
  WindowRecord& w = gWindowRecords[window];
  if (!w.project.lastObject || object < 0 || object > *w.project.lastObject) return 1;
  // The projection cache must have a slot for the object before it is updated. A failure here
  // returns before the globals, plane or icon change, so there is nothing to undo.
  if (object >= w.projectionCapacity) {
    if (GrowProjectionCache(window, object + 1 - w.projectionCapacity) != 0 || object >= w.projectionCapacity) {
      ReportDisplayListMemory(1);
      return -2;
    }
  }
  if (w.lastProjection < object) w.lastProjection = object;
  UpdateObjectProjection(window, object);

  const std::int16_t code = w.activePlane;
  gHeightDragWindow = window;
  // Adding 4 keeps the low two bits, so code & 3 still names the same base plane. A window already
  // at 4 or above is left as it is, and its icon is not toggled.
  if (code < 4) {
    gLastCursorPoint = Point{static_cast<std::int16_t>(clickX + 1), static_cast<std::int16_t>(clickY + 1)};
    ToggleHeightPlaneIcon(w);
    w.activePlane = static_cast<std::int16_t>(code + 4);
    BuildViewMatrices(&w);
  }
  gHeightDraggedObject = object;
  const ObjectRecord* o = &w.project.objects[object];
  // t is the last base point. With 8 points, lastPoint is 7 and t is 8 / 2 - 1 = 3, so points 0-3
  // are the base and 4-7 the top; a convergence has only its last point above t.
  const std::int32_t t = kind == kConvergenceKind ? o->lastPoint - 1 : (o->lastPoint + 1) / 2 - 1;
  double minimum = 0;
  if (kind == kEnclosureKind) {
    if (gEnclosureEnds == 2) minimum = gEnclosureBaseThickness;
    if (gEnclosureEnds == 3) minimum = gEnclosureTopThickness;
    if (gEnclosureEnds == 4) minimum = gEnclosureBaseThickness + gEnclosureTopThickness;
  }
  const bool useMinimum = minimum > 0;
  const double provisional = *height;
  double h = provisional;
  bool chosen = TrackObjectHeight(window, object, clickX, clickY, &h, provisional, useMinimum ? 1 : 0, t, minimum) != 0;
  // The height last shown goes back to the caller, unless it was refused: a typed
  // height below the closed ends' thicknesses, with its message.
  bool store = true;
  if (chosen && kind == kEnclosureKind && useMinimum && CheckEnclosureHeight(h) == 0) {
    chosen = false;
    store = false;
  }
  if (chosen) {
    const std::int16_t axis = HeightAxisOfPlane(w.activePlane);
    // On the arbitrary plane the height runs along that plane's own axis, so each point is taken
    // into plane coordinates, shifted and taken back.
    const ReferencePlane* plane = (w.activePlane & 3) == 3 ? WindowReferencePlane(window, 3) : nullptr;
    ObjectRecord* m = &w.project.objects[object];
    for (std::int32_t i = 0; i <= m->lastPoint; ++i) {
      ModelPoint p = m->points[i];
      if (plane) WorldToPlane(plane, &p, false);
      double& c = (&p.x)[axis];
      // The points already stand at the provisional height. With base 0, top 10 and h = 25 the top
      // moves by 15; with h = -4 the base drops to -4 and the top falls by 10 to 0, where the base
      // was.
      if (kind != kConvergenceKind && h < 0)
        c += i <= t ? h : -provisional;
      else if (i > t)
        c += h - provisional;
      if (plane) PlaneToWorld(plane, &p);
      m->points[i] = p;
    }
    // An apex dragged through its base turns the solid inside out, so its faces are reversed. The
    // old mate links are cleared first, so that LinkMateSegments starts afresh on the reversed
    // segments.
    if (kind == kConvergenceKind && h < 0) {
      for (std::int32_t f = 0; f <= m->lastFace; ++f) ReverseFace(m, f);
      for (std::int32_t s = 0; s <= m->lastSegment; ++s) m->segments[s].mate = -1;
      LinkMateSegments(m);
    }
  }
  gHeightDraggedObject = -1;
  if (store) *height = h;
  gHeightDragWindow = -1;
  // The saved plane code is put back and the matrices rebuilt to match, whether the height was
  // chosen, cancelled or refused.
  if (w.activePlane != code) {
    w.activePlane = code;
    BuildViewMatrices(&w);
  }
  if (code < 4) ToggleHeightPlaneIcon(w);
  return chosen ? 0 : 1;
}
