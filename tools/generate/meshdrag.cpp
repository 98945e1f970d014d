/*
 * Runs the interactive drag that moves, turns or scales a mesh footprint until a click ends it or
 * a cancelling input breaks it off. One unmoved footprint is built first; each frame reads cursor
 * and modifier keys, rebuilds the footprint if its shape changed, and writes it moved into one of
 * two window buffers that take turns on screen. Marker queue and direction snap are borrowed for
 * the drag and put back at the end.
 */
#include "tools/generate/meshdrag.h"

#include <cmath>

#include "base/errors.h"
#include "base/units.h"
#include "input/toolinput.h"
#include "model/picklist.h"
#include "input/preview.h"
#include "input/transformdrag.h"
#include "model/arrays.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/projection.h"
#include "model/toolinput.h"
#include "model/windows.h"
#include "toolbox/events.h"
#include "toolbox/quickdraw.h"
#include "toolbox/sound.h"
#include "tools/generate/meshdeform.h"
#include "ui/dialogkit.h"
#include "views/feedback.h"
#include "views/planes.h"
#include "views/viewstate.h"

namespace {

constexpr int kMeshOptionKey = 34;   // Ctrl+Shift
constexpr int kMeshControlKey = 35;  // Ctrl+Alt

ModelPoint MeshPlanePoint(const ReferencePlane* plane, ModelPoint p) {
  WorldToPlane(plane, &p, false);
  return p;
}

// Whether the other slot shows the window's project.
bool InProjectRing(std::int16_t window, std::int16_t other) {
  if (other < 0 || other >= gWindowSlotCount || !gWindowRecords[other].window) return false;
  std::int16_t s = gWindowRecords[window].nextWindow;
  for (std::int16_t n = 0; n < gWindowSlotCount && s >= 0 && s < gWindowSlotCount && s != window; ++n) {
    if (s == other) return true;
    s = gWindowRecords[s].nextWindow;
  }
  return false;
}

}  // namespace

// On return Q holds the place P was moved to, not the second point. The incoming angle is ignored
// and replaced by that of the line from P to Q, while the incoming scale is the starting value. Q,
// angle and scale are written after a cancel too, so the caller must check for 0 before using
// them.
std::int16_t TrackMeshMove(std::int16_t window, std::int32_t object, const ModelPoint* P, ModelPoint* Q,
                           const ModelPoint* path, std::int16_t pathCount, double* angleInOut, double* scaleInOut) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return 0;
  WindowRecord& w = gWindowRecords[window];
  if (!w.pickList || w.pickList->last < 0) return 0;
  if (!w.project.lastObject || object < 0 || object > *w.project.lastObject) return 0;
  if (FillScratchBuffer(w.project.objects[object].lastSegment + 1, 1) != 0) return 0;
  // The low two bits choose the plane and values from 4 up mean dragging heights: 5 is planes[1]
  // with only z followed.
  const ReferencePlane* plane = &w.planes[w.activePlane & 3];
  const ModelPoint p0 = MeshPlanePoint(plane, *P), q0 = MeshPlanePoint(plane, *Q);
  double angle = LineAngle2D(p0.x, p0.y, q0.x, q0.y);
  double scale = scaleInOut ? *scaleInOut : 1;
  if (angleInOut) *angleInOut = angle;

  PreviewBuffer mesh{};
  bool previewing = InitPreviewBuffer(&mesh) == 0;
  if (!previewing) ShowError(128, 2);
  if (previewing) {
    BuildMeshDeformationPreview(window, object, P, &angle, &scale, path, pathCount, &mesh);
    // The build reports no failure itself, so an empty footprint is recognised by its last point
    // index.
    if (*mesh.lastPoint < 0) {
      FreePreviewBuffer(&mesh);
      ShowError(128, 2);
      SysBeep(2);
      return 0;
    }
  }
  const std::int16_t savedDirection = w.directionSnap;
  const std::int32_t savedQueue = gMarkerQueue.on;
  // With the queue on, the marker at Q can be drawn again at the end with the same size and mode;
  // in srcXor the second drawing takes it off.
  gMarkerQueue.on = 1;
  DrawPointMarker(window, nullptr, Q, 5, 4, srcXor, 0);
  const UnitFormat* units = w.unitFormat;
  const double accuracy = units && units->accuracy > 0 ? units->accuracy : 0.001;

  ModelPoint moved = *P;  // P'
  double a0 = angle, s0 = scale, remembered = gProfileScale, m0 = 0;
  bool scaling = false, begun = false, pastFirstFrame = false, cancelled = false, first = true;
  std::int16_t lastPlane = -1, lastModifiers = -1, step = 0, shown = 0;
  ModelPoint cursor = *Q;
  // The first frame's interrupt check measures the mouse from the second point's pixel.
  Point where{};
  WorldToWindowPoint(window, Q, &where);
  for (;;) {
    std::int16_t result = kInputPoint;
    bool clicked = false;
    if (first) {
      first = false;
      clicked = true;
    } else {
      result = TrackToolInput(window, 0, 1, gToolInputKind, &where, nullptr, &cursor);
      clicked = result == kInputPoint && gClickCount >= 1;
    }
    if (result >= 1 && result <= 4) {
      SysBeep(2);
      cancelled = true;
      break;
    }
    if (result != kInputPoint) continue;
    if (gCurrentWindow != window && InProjectRing(window, gCurrentWindow)) {
      // The mouse went into another window of the project: the point is taken there.
      WindowRecord& other = gWindowRecords[gCurrentWindow];
      Point mouse{};
      // GetMouse answers in the current port's coordinates, so the other window's port must be set
      // before it and stay set until LocalToGlobal is done.
      GrafPtr saved = CurrentPort();
      SetPort(other.window);
      GetMouse(&mouse);
      LocalToGlobal(&mouse);
      if (saved) SetPort(saved);
      // One pixel off the mouse, so the remembered point cannot equal the one passed on.
      gLastCursorPoint = Point{mouse.h + 1, mouse.v + 1};
      TrackCursorPoint(gCurrentWindow, mouse.h, mouse.v, 0, nullptr, nullptr, &cursor);
    }
    KeyMap keys;
    GetKeys(keys);
    // Key 34 is bit 2 of byte 4, key 35 bit 3 of the same byte.
    const bool option = (keys[kMeshOptionKey >> 3] >> (kMeshOptionKey & 7)) & 1;
    const bool control = (keys[kMeshControlKey >> 3] >> (kMeshControlKey & 7)) & 1;
    const std::int16_t modifiers = static_cast<std::int16_t>((option ? 1 : 0) | (control ? 2 : 0));
    if (w.activePlane != lastPlane || modifiers != lastModifiers) {
      // Each change of modifiers starts again from P and Q with the angle and scale reached.
      lastPlane = w.activePlane;
      lastModifiers = modifiers;
      moved = *P;
      a0 = angle;
      s0 = scale;
      scaling = false;
    }
    if (step < 1) w.directionSnap = 0;
    // The first frame counts as a click and makes step 1, then sets it to 2 below; the user's next
    // click makes 3, which ends the drag after this frame's values are taken up.
    if (clicked) ++step;
    if (step >= 2 && previewing) {
      const bool heights = w.activePlane >= 4;
      const ModelPoint c = MeshPlanePoint(plane, cursor), pp = MeshPlanePoint(plane, *P),
                       qq = MeshPlanePoint(plane, *Q);
      const bool radial = gMeshMoveKind == 0;
      // Both keys change the scale, the first alone the profile scale, the second alone the angle,
      // and no key moves P. Scale and angle exist only for the radial kind; otherwise both keys
      // act like the first alone, and the second alone changes nothing.
      if (option && control && radial) {
        const double base = heights ? qq.z - pp.z : std::hypot(qq.x - pp.x, qq.y - pp.y);
        const double now = heights ? c.z - pp.z : std::hypot(c.x - pp.x, c.y - pp.y);
        // The change is added to the scale reached, not multiplied: with Q 10 from P, the cursor
        // at 15 and s0 of 2, the scale is 2.5. At Q it is s0, so nothing jumps when the keys go
        // down.
        if (std::fabs(base) > 0) scale = now / base + s0 - 1;
        RebuildRadialDeformation(&mesh, angle, scale, gProfileScale, w.activePlane);
      } else if (option) {
        const double m = heights ? std::fabs(c.z - pp.z) : std::hypot(c.x - pp.x, c.y - pp.y);
        // The scale is taken up only once the cursor has left P, so m0 is never zero.
        if (!scaling && m >= accuracy) {
          scaling = true;
          m0 = m;
          remembered = gProfileScale;
        } else if (scaling) {
          // From m0 of 4, a distance of 6 makes a remembered 1 into 1.5. The frame that sets m0
          // leaves the profile scale unchanged.
          gProfileScale = m / m0 * remembered;
        }
        if (radial)
          RebuildRadialDeformation(&mesh, angle, scale, gProfileScale, w.activePlane);
        else
          RebuildPathDeformation(&mesh, gProfileScale, w.activePlane);
      } else if (control && radial) {
        // A height of one profile scale above Q adds half a turn: with a profile scale of 2,
        // rising by 1 adds a quarter turn.
        if (heights)
          angle = a0 + (c.z - qq.z) / gProfileScale * 3.141592653589793;
        else
          angle = a0 + (LineAngle2D(pp.x, pp.y, c.x, c.y) - LineAngle2D(pp.x, pp.y, qq.x, qq.y));
        RebuildRadialDeformation(&mesh, angle, scale, gProfileScale, w.activePlane);
      } else if (!option && !control) {
        // The move is measured from Q and applied to P in plane coordinates: P at (0, 0), Q at (3,
        // 0) and the cursor at (5, 1) put P at (2, 1).
        ModelPoint d = heights ? ModelPoint{0, 0, c.z - qq.z} : ModelPoint{c.x - qq.x, c.y - qq.y, 0};
        ModelPoint m = pp;
        m = ModelPoint{m.x + d.x, m.y + d.y, m.z + d.z};
        PlaneToWorld(plane, &m);
        moved = m;
      }
    }
    if (!pastFirstFrame) {
      // The first frame: the step advances and the constraint comes back with or
      // without a figure.
      pastFirstFrame = true;
      if (previewing && BeginDragFigure(window, &mesh, where.h, where.v) != 0) {
        ShowError(128, 2);
        previewing = false;
      }
      begun = previewing;
      w.directionSnap = savedDirection;
      step = 2;
      continue;
    }
    if (!previewing) {
      if (step >= 3) break;
      continue;
    }
    // The frame goes into the buffer not on show, so the visible figure stays whole until the
    // swap. The last click fills it too but leaves before swapping, and shown still names the
    // visible one.
    const std::int16_t next = static_cast<std::int16_t>(1 - shown);
    PreviewBuffer& target = next == 0 ? w.dragPreview : w.sharedPreview;
    if (gMeshMoveKind == 0)
      WriteRadialMeshDeformation(window, P, &moved, angle, scale, &mesh, &target);
    else
      WritePathMeshDeformation(window, P, &moved, &mesh, &target, path, pathCount);
    if (step >= 3) break;
    shown = SwapDragFigure(window, shown, where.h, where.v);
  }
  // Only a figure that was really begun is ended; without one the drag ran on with clicks alone.
  if (begun) EndDragFigure(window, shown);
  FreePreviewBuffer(&mesh);
  *Q = moved;
  if (angleInOut) *angleInOut = angle;
  if (scaleInOut) *scaleInOut = scale;
  DrawQueuedMarkers(5, 4, srcXor);
  gMarkerQueue.on = savedQueue;
  w.directionSnap = savedDirection;
  return cancelled ? 0 : 1;
}
