#include "input/heightdrag.h"

#include <cmath>
#include <cstring>

#include "base/errors.h"
#include "base/stringlists.h"
#include "input/picking.h"
#include "input/preview.h"
#include "input/snapping.h"
#include "input/toolinput.h"
#include "input/transformdrag.h"
#include "model/arrays.h"
#include "model/objects.h"
#include "model/projection.h"
#include "model/readout.h"
#include "model/toolinput.h"
#include "model/windows.h"
#include "toolbox/events.h"
#include "toolbox/quickdraw.h"
#include "toolbox/sound.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/prompts.h"
#include "ui/toolprompts.h"
#include "views/objectdraw.h"
#include "views/planes.h"
#include "views/planepoint.h"
#include "views/unproject.h"
#include "views/viewstate.h"

namespace {

// A point in the coordinates the height is measured in.
ModelPoint HeightDragCoordinates(const ReferencePlane* plane, ModelPoint p) {
  if (plane) WorldToPlane(plane, &p, false);
  return p;
}

// The point the mouse would give over the last input point, snapped as the mouse is: the
// cursor's height above the last input point is measured against it.
ModelPoint LastInputOnHeightAxis(std::int16_t window) {
  ModelPoint last = gLastClickPoint;
  Point local{};
  WorldToWindowPoint(window, &last, &local);
  ModelPoint p{0, 0, 0};
  WindowToViewPoint(window, local.h, local.v, &p);
  p.z = 0;
  ViewToPlanePoint(window, &p);
  if (gWindowRecords[window].gridSnap) SnapToGrid(window, &p);
  return p;
}

constexpr std::int16_t kFieldNames = 1040;
constexpr std::int16_t kHeightName = 1;

// A typed height of zero (or letters, which read as zero) would build a flat object: it
// is refused, and asked for again on a line of its own.
bool RefusedZeroHeight(double height) {
  if (std::fabs(height) >= kSmallestLength) return false;
  AlertValueIsZero(nullptr, GetIndCString(kFieldNames, kHeightName));
  ShowToolPrompt(-2, -1);
  gCoordinateReadout = 4;
  return true;
}

}  // namespace

std::int16_t HeightAxisOfPlane(std::int16_t planeCode) {
  switch (planeCode) {
    case 1:
    case 5:
      return 0;
    case 2:
    case 6:
      return 1;
    default:
      return 2;
  }
}

std::int16_t TrackObjectHeight(std::int16_t window, std::int32_t object, std::int32_t clickX, std::int32_t clickY,
                               double* heightOut, double provisionalHeight, std::int16_t useMinimum,
                               std::int32_t lastBasePoint, double minimum) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return 0;
  WindowRecord& w = gWindowRecords[window];
  if (!w.project.lastObject || object < 0 || object > *w.project.lastObject) return 0;
  const ObjectRecord& o = w.project.objects[object];
  if (FillScratchBuffer(o.lastSegment + 1, 1) != 0) {
    ReportMemoryError(15, 0);
    return 0;
  }
  PreviewBuffer figure{};
  if (InitPreviewBuffer(&figure) != 0) {
    ReportMemoryError(15, 1);
    return 0;
  }
  const std::int16_t built = AddObjectPreview(window, object, &figure, nullptr, 0);
  if (built != kPreviewBuilt) {
    if (built == kPreviewNoMemory) ReportMemoryError(15, 2);
    FreePreviewBuffer(&figure);
    return 0;
  }
  ShowToolPrompt(-1, -1);
  const std::int16_t code = w.activePlane;
  const std::int16_t axis = HeightAxisOfPlane(code);
  const ReferencePlane* plane = (code & 3) == 3 ? WindowReferencePlane(window, 3) : nullptr;
  // The preview starts at height 0: the upper points lowered by the provisional height.
  for (std::int32_t i = 0; i <= *figure.lastPoint; ++i) {
    if (i > lastBasePoint) {
      ModelPoint p = HeightDragCoordinates(plane, figure.worldPoints[i]);
      (&p.x)[axis] -= provisionalHeight;
      if (plane) PlaneToWorld(plane, &p);
      figure.worldPoints[i] = p;
    } else {
      figure.pointLinks[i] = 0;
    }
  }
  // The first frame's interrupt check measures the mouse from the click, in the window.
  const Point click = WindowLocalPoint(window, clickX, clickY);
  if (BeginDragFigure(window, &figure, click.h, click.v) != 0) {
    FreePreviewBuffer(&figure);
    ReportMemoryError(15, 2);
    return 0;
  }
  InstallPreviewRedrawHook(window, 0, nullptr);
  // The object keeps its counts: the drawer and snapping leave it out while it is dragged.
  const std::int32_t savedEdited = gObjectBeingEdited, savedSnap = gSnapExcludedObject;
  gObjectBeingEdited = object;
  gSnapExcludedObject = object;
  const std::uint8_t savedReadout = gCoordinateReadout;
  gCoordinateReadout = 4;

  std::int16_t shown = 0;
  bool cancelled = false, typed = false, swapped = false, started = false;
  ModelPoint start{0, 0, 0};
  const ModelPoint under = HeightDragCoordinates(plane, LastInputOnHeightAxis(window));
  double h = 0, drawnHeight = 0, typedHeight = 0;
  for (;;) {
    Point where{};
    ModelPoint cursor{0, 0, 0};
    const std::int16_t result = TrackToolInput(window, 0, 1, gToolInputKind, &where, nullptr, &cursor);
    if (result == kInputTyped) {
      double values[3] = {0, 0, 0};
      if (TakeTypedCoordinates(values)) {
        typedHeight = values[0];
      } else {
        const ModelPoint c = HeightDragCoordinates(plane, cursor);
        typedHeight = (&c.x)[axis];
      }
      if (RefusedZeroHeight(typedHeight)) continue;
      typed = true;
      break;
    }
    if (result == kInputTakeBack) continue;
    if (result != kInputPoint) {
      SysBeep(2);
      cancelled = true;
      break;
    }
    const ModelPoint c = HeightDragCoordinates(plane, cursor);
    // The height counts from where the cursor first came. The last input point becomes
    // that place above it: the cursor's point lies on the normal through the plane's
    // origin, so its height above the last input point is measured against the point the
    // mouse gives over it.
    if (!started) {
      started = true;
      start = c;
      ModelPoint last = HeightDragCoordinates(plane, gLastClickPoint);
      (&last.x)[axis] += (&c.x)[axis] - (&under.x)[axis];
      if (plane) PlaneToWorld(plane, &last);
      gLastClickPoint = last;
    }
    h = (&c.x)[axis] - (&start.x)[axis];
    bool redraw = true;
    if (useMinimum) {
      if (std::fabs(h) < minimum) h = h < 0 ? -minimum : minimum;
      if (std::fabs(h - drawnHeight) < 1e-8) redraw = false;
    }
    // The Coordinates palette reads the point the height reaches above the last input
    // point, not the cursor's place on the normal through the plane's origin.
    ModelPoint reached = HeightDragCoordinates(plane, gLastClickPoint);
    (&reached.x)[axis] += h;
    if (plane) PlaneToWorld(plane, &reached);
    if (CoordinatesPaletteLive()) ShowCoordinatesPalettePoint(&gLastClickPoint, &reached);
    if (redraw) {
      ShowReadoutLength(h);
      const std::int16_t next = static_cast<std::int16_t>(1 - shown);
      PreviewBuffer& target = next == 0 ? w.dragPreview : w.sharedPreview;
      // Below the base with a minimum the base moves and the upper points stay.
      if (useMinimum && (h < 0) != swapped) {
        swapped = h < 0;
        for (std::int32_t i = 0; i <= *figure.lastPoint; ++i)
          figure.pointLinks[i] = static_cast<std::int16_t>(figure.pointLinks[i] == 1 ? 0 : 1);
      }
      std::memcpy(target.worldPoints, figure.worldPoints, sizeof(ModelPoint) * (*figure.lastPoint + 1));
      std::memcpy(target.pointLinks, figure.pointLinks, sizeof(std::int16_t) * (*figure.lastPoint + 1));
      ModelPoint t{0, 0, 0};
      (&t.x)[axis] = h;
      MakeTranslationMatrix(&gDragMatrix, &t);
      TransformPreviewPoints(window, 0, &figure, &target);
      shown = SwapDragFigure(window, shown, where.h, where.v);
      drawnHeight = h;
    }
    if (gClickCount >= 1) break;
  }
  EndDragFigure(window, shown);
  gObjectBeingEdited = savedEdited;
  gSnapExcludedObject = savedSnap;
  EndDragReadout(savedReadout);
  FreePreviewBuffer(&figure);
  if (!cancelled) *heightOut = typed ? typedHeight : h;
  RemovePreviewRedrawHook();
  gLastCursorPoint.h = static_cast<std::int16_t>(gLastCursorPoint.h + 1);
  return cancelled ? 0 : 1;
}
