/*
 * Snaps a world point in the coordinates of one of the window's planes: the point goes through
 * WorldToPlane, is changed there, and comes back through PlaneToWorld. SnapToGrid works on the
 * active plane, ConstrainDirection on the input plane and relative to an anchor point. Both write
 * the result only at the end, so an early return leaves the caller's point untouched.
 */
#include "views/planepoint.h"

#include <cmath>
#include <numbers>

#include "base/units.h"
#include "model/lines2d.h"
#include "model/snapsettings.h"
#include "model/toolinput.h"
#include "model/windows.h"
#include "views/viewstate.h"

namespace {

// The radial distance snap divides by the distance, so it must exceed this floor.
constexpr double kEdgeOn = 1.1754944e-38;

// Codes 4 to 7 fold onto planes 0 to 3; 8 and above stay out of range, which the caller has to
// test.
std::int16_t FoldedPlane(std::int16_t code) { return static_cast<std::int16_t>(code > 3 ? code - 4 : code); }

// Turns (x, y) about the anchor (ax, ay) by the angle.
void Rotate2D(double ax, double ay, double angle, double* x, double* y) {
  // dx and dy are taken before either coordinate is written, so the y line still sees the old x.
  const double c = std::cos(angle), s = std::sin(angle), dx = *x - ax, dy = *y - ay;
  *x = ax + dx * c - dy * s;
  *y = ay + dx * s + dy * c;
}

// A tie goes to horizontal: an offset of (5, 5) becomes (5, 0).
void HorizontalOrVertical(double ax, double ay, double* x, double* y) {
  if (std::fabs(*x - ax) >= std::fabs(*y - ay))
    *y = ay;
  else
    *x = ax;
}

}  // namespace

void SnapToGrid(std::int16_t slot, ModelPoint* point) {
  const WindowRecord& w = gWindowRecords[slot];
  const std::int16_t k = FoldedPlane(w.activePlane);
  if (k < 0 || k > 3) return;
  ModelPoint local = *point;
  WorldToPlane(&w.planes[k], &local, false);
  double* values[3] = {&local.x, &local.y, &local.z};
  for (int i = 0; i < 3; ++i) {
    const double s = w.snapModule[i];
    // Halves round upward, also below zero: with a step of 10, 14 gives 10, 15 gives 20 and -15
    // gives -10. The test keeps a zero step out of the division.
    if (s > 0 && std::isfinite(s)) *values[i] = std::floor(*values[i] / s + 0.5) * s;
  }
  PlaneToWorld(&w.planes[k], &local);
  *point = local;
}

void ConstrainDirection(std::int16_t slot, const ModelPoint* anchor, ModelPoint* point) {
  WindowRecord& w = gWindowRecords[slot];
  // Unlike the active plane in SnapToGrid, this code isn't folded; 4 and above mean no constraint.
  if (w.inputPlane < 0 || w.inputPlane > 3) return;
  const ReferencePlane& plane = w.planes[w.inputPlane];
  ModelPoint a = *anchor, p = *point;
  WorldToPlane(&plane, &a, false);
  WorldToPlane(&plane, &p, false);
  switch (w.directionSnap) {
    case 1:
      // The rectangle tool's own corner stays free.
      if (gToolInputKind == 1 && gToolInputActive) return;
      HorizontalOrVertical(a.x, a.y, &p.x, &p.y);
      break;
    case 2: {
      // The point is turned, constrained to the axes and turned back by the same angle, so the
      // free directions lie at minus the angle and square to it.
      const double angle = AngleSnapAngle(w);
      Rotate2D(a.x, a.y, angle, &p.x, &p.y);
      HorizontalOrVertical(a.x, a.y, &p.x, &p.y);
      Rotate2D(a.x, a.y, -angle, &p.x, &p.y);
      break;
    }
    case 3: {
      const double dx = p.x - a.x, dy = p.y - a.y;
      // The bounds are the tangents of 22.5 and 67.5 degrees. An offset of (10, 3) has ratio 0.3
      // and becomes (10, 0); (10, 7) has 0.7 and becomes (10, 10), as the longer side is kept. A
      // tiny dx counts as steep instead of being divided by.
      const double r = std::fabs(dx) < 1e-9 ? 1000000.0 : std::fabs(dy) / std::fabs(dx);
      if (r < 0.414213577)
        p.y = a.y;
      else if (r > 2.414213577)
        p.x = a.x;
      else if (std::fabs(dy) >= std::fabs(dx))
        p.x = a.x + std::fabs(dy) * (dx > 0 ? 1 : -1);
      else
        p.y = a.y + std::fabs(dx) * (dy > 0 ? 1 : -1);
      break;
    }
    case 4: {
      const std::uint8_t mode = RadialSnapMode(w);
      const std::int16_t divisions = RadialSnapDivisions(w);
      // Mode bit 0 divides the full turn, so 12 divisions give 30 degrees; a count of zero or less
      // gives no step.
      const double step = (mode & 1) ? (divisions > 0 ? 2 * std::numbers::pi / divisions : 0) : RadialSnapAngle(w);
      // No step: the angle stays, and no NaN reaches the point.
      if (step > 0 && std::isfinite(step)) {
        double angle = LineAngle2D(a.x, a.y, p.x, p.y);
        const std::uint8_t range = gCurrentUnitFormat ? gCurrentUnitFormat->measurement : 0;
        // The range matters when the step doesn't divide the turn: at a step of 50 degrees, -40
        // rounds to -50, but the same direction read as 320 rounds to 300.
        if (range == 2 && angle < 0) angle += 2 * std::numbers::pi;
        if (range == 3 && angle > 0) angle -= 2 * std::numbers::pi;
        const double k = std::floor(angle / step + 0.5);
        // Turns by the remainder only, which keeps the distance: 40 degrees at a step of 30 is
        // turned by -10.
        Rotate2D(a.x, a.y, -(angle - k * step), &p.x, &p.y);
      }
      const double distanceStep = w.radialSnapDistance;
      const double distance = std::hypot(p.x - a.x, p.y - a.y);
      if ((mode & 2) && distance > kEdgeOn && distanceStep > 0 && std::isfinite(distanceStep)) {
        // With a step of 5, a distance of 12 becomes 10, while 2 becomes 0 and puts the point on
        // the anchor.
        const double snapped = std::floor(distance / distanceStep + 0.5) * distanceStep;
        p.x = a.x + (p.x - a.x) * snapped / distance;
        p.y = a.y + (p.y - a.y) * snapped / distance;
      }
      break;
    }
    default:
      return;
  }
  // No mode changes p.z, so the point keeps its offset from the plane.
  PlaneToWorld(&plane, &p);
  *point = p;
}
