/*
 * Keeps one perspective camera, gConeCamera, as a cone of vision that can be dragged by its parts.
 * ComputeConeHandles turns the camera into twelve world points, and HitTestConeHandle matches the
 * mouse against their projections and returns the drag kind. BeginConeDrag prepares that kind and
 * ApplyConeDrag then changes the camera step by step. Drags, undo and redo change only the camera,
 * so the handles must be computed again before they are drawn, tested or measured.
 */
#include "views/cone.h"

#include <algorithm>
#include <cmath>

#include "model/lines2d.h"
#include "model/windows.h"
#include "views/viewstate.h"

std::uint8_t gConeModeActive = 0;
std::uint8_t gConeShown = 0;
CameraBlock gConeCamera{};
double gConeAspect = 1.0;
ModelPoint gConeHandles[kConeHandleCount]{};
// Each entry is a handle index and a flag: 0 starts a run at that handle and 1 continues it. A
// rectangle repeats its first corner to close.
const ConeLineEntry gConeLines[kConeLineCount] = {
    {2, 0}, {6, 1}, {3, 0}, {7, 1}, {4, 0}, {8, 1}, {5, 0}, {9, 1},  // cone edges
    {0, 0}, {1, 1},                                                  // sight line
    {2, 0}, {3, 1}, {4, 1}, {5, 1}, {2, 1},                          // hither rectangle
    {6, 0}, {7, 1}, {8, 1}, {9, 1}, {6, 1},                          // yon rectangle
    {10, 0}, {11, 1}};
CameraBlock gConeUndoStack[kConeUndoDepth]{};
// The index is the entry equal to the current camera and the top is the last one redo can reach;
// -1 in both means empty.
std::int16_t gConeUndoIndex = -1;
std::int16_t gConeUndoTop = -1;
std::int16_t gConeQuadrants[4] = {-1, -1, -1, -1};
std::int16_t gConeCurrentQuadrant = 0;
std::int16_t gConePreviewSlot = -1;
std::int16_t gConeModelSlot = -1;
Point gConeProjected[3][2][kConeHandleCount]{};
std::int16_t gConeBufferIndex = 0;
std::uint8_t gConePreviewComposed = 0;
Rect gConeFrame{};
std::uint8_t gConeDetail = 0;

namespace {

struct ConeSpinDrag {
  ModelPoint origin, u, v;  // the yon plane's frame
  double offset;
  bool started;
  std::int16_t corner;
};
ConeSpinDrag gConeSpin{};

ModelPoint ConeSub(const ModelPoint& a, const ModelPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
ModelPoint ConeAdd(const ModelPoint& a, const ModelPoint& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
double ConeDot(const ModelPoint& a, const ModelPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double ConeLength(const ModelPoint& a) { return std::sqrt(ConeDot(a, a)); }
ModelPoint ConeCross(const ModelPoint& a, const ModelPoint& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector stays zero, so an eye on its target gives no direction and no division by zero.
ModelPoint ConeUnit(const ModelPoint& a) {
  const double l = ConeLength(a);
  return l > 0 ? ModelPoint{a.x / l, a.y / l, a.z / l} : ModelPoint{0, 0, 0};
}

// Measures only where the foot of the perpendicular lies on the segment; elsewhere 1e30 fails
// every tolerance. From (0, 0) to (10, 0), the point (4, 2) has t = 0.4 and distance 2.
double ConePointToSegment(Point p, Point a, Point b) {
  const double dx = b.h - a.h, dy = b.v - a.v;
  const double len2 = dx * dx + dy * dy;
  if (len2 <= 0) return 1e30;
  const double t = ((p.h - a.h) * dx + (p.v - a.v) * dy) / len2;
  if (t < 0 || t > 1) return 1e30;
  return std::fabs((p.h - a.h) * dy - (p.v - a.v) * dx) / std::sqrt(len2);
}

bool ConeNear(Point p, Point q, double r) {
  const double dx = p.h - q.h, dy = p.v - q.v;
  return dx * dx + dy * dy <= r * r;
}

// The yon plane's coordinates of a world point.
void ConeSpinPlanePoint(const ModelPoint& p, double* x, double* y) {
  const ModelPoint d = ConeSub(p, gConeSpin.origin);
  *x = ConeDot(d, gConeSpin.u);
  *y = ConeDot(d, gConeSpin.v);
}

}  // namespace

// Also true with the eye straight below the target or on it. Spin has another zero in this case,
// so the callers ask before they use it.
bool ConeEyeAboveTarget(const CameraBlock& c) {
  return std::fabs(c.viewPoint.x - c.centreOfInterest.x) <= 1e-7 &&
         std::fabs(c.viewPoint.y - c.centreOfInterest.y) <= 1e-7;
}

void InitConeOfVisionDefaults() {
  gConeCamera = CameraBlock{};
  gConeCamera.hither = 100;
  gConeCamera.yon = 400;
  gConeCamera.viewAngle = 0.5235987755982988;
  // The vertical angle follows gConeAspect, so the aspect has to be set before the defaults are
  // taken.
  gConeCamera.verticalAngle = gConeCamera.viewAngle * gConeAspect;
  gConeCamera.centreOfInterest = {0, 0, 0};
  gConeCamera.viewPoint = {0, 0, 750};
  gConeCamera.spin = kConePi / 2;
}

void ComputeConeHandles(const CameraBlock* c, ModelPoint h[kConeHandleCount]) {
  const ModelPoint& eye = c->viewPoint;
  const ModelPoint& target = c->centreOfInterest;
  // a turns the sight direction into the y-z plane and b would then lay it on +z. The corners are
  // built around +z and taken back with -b first and -a second.
  const double a = -std::atan2(target.x - eye.x, target.y - eye.y);
  ModelPoint d = ConeSub(target, eye);
  RotateAboutAxis(1, a, &d);
  const double b = -std::atan2(d.y, d.z);
  ModelPoint slope{0, 0, 100};
  RotateAboutAxis(2, -c->viewAngle, &slope);
  RotateAboutAxis(3, c->verticalAngle, &slope);
  // Half sizes per unit of depth: sx is tan(viewAngle) / cos(verticalAngle) and sy is
  // tan(verticalAngle). With both angles at 0.5236 they are 0.667 and 0.577, so at depth 300 the
  // rectangle reaches 200 and 173 from its centre.
  const double sx = slope.z != 0 ? std::fabs(slope.x / slope.z) : 0;
  const double sy = slope.z != 0 ? std::fabs(slope.y / slope.z) : 0;
  const double roll = ConeEyeAboveTarget(*c) ? c->spin : kConePi / 2 - c->spin;
  // The signs go round the rectangle, so corners k and (k + 1) % 4 share an edge; the hit test and
  // gConeLines rely on this. Hither corners are handles 2 to 5 and yon corners 6 to 9.
  static constexpr int kSigns[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  for (int r = 0; r < 2; ++r) {
    const double depth = r == 0 ? c->hither : c->yon;
    for (int k = 0; k < 4; ++k) {
      ModelPoint p{kSigns[k][0] * sx * depth, kSigns[k][1] * sy * depth, depth};
      RotateAboutAxis(1, roll, &p);
      RotateAboutAxis(3, -b, &p);
      RotateAboutAxis(1, -a, &p);
      h[2 + r * 4 + k] = ConeAdd(p, eye);
    }
  }
  h[0] = eye;
  h[1] = target;
  h[10] = c->further[1];
  h[11] = c->further[0];
}

// The numbers are gConeLines entries, ends included. 0 to 21 is the whole list, 19 leaves off the
// final pair and 14 the yon rectangle too. 8 to 9 is the sight line, 8 to 14 adds the hither
// rectangle, and -1 means no second range.
ConeDragDetail ConeDetailForKind(std::int16_t kind) {
  switch (kind) {
    case -1: return {0, 21, -1, -1};
    case 3: return {0, 19, 8, 9};
    case 4: return {0, 14, 8, 9};
    case 5: return {0, 19, 8, 14};
    default: return {0, 19, -1, -1};
  }
}

// Points are tested before lines, because the lines end at them and would otherwise take the
// click. The result is the kind for ApplyConeDrag, or -1 for a miss; corner is written only with
// result 8.
std::int16_t HitTestConeHandle(Point p, const Point s[kConeHandleCount], std::int16_t* corner) {
  if (ConeNear(p, s[0], 5)) return 0;
  if (ConeNear(p, s[1], 5)) return 1;
  for (std::int16_t k = 6; k <= 9; ++k)
    if (ConeNear(p, s[k], 5)) {
      if (corner) *corner = k;
      return 8;
    }
  if (ConePointToSegment(p, s[0], s[1]) <= 2.5) return 2;
  for (int k = 0; k < 4; ++k)
    if (ConePointToSegment(p, s[2 + k], s[6 + k]) <= 2.5) return 3;
  for (int k = 0; k < 4; ++k)
    if (ConePointToSegment(p, s[2 + k], s[2 + (k + 1) % 4]) <= 2.5) return 4;
  for (int k = 0; k < 4; ++k)
    if (ConePointToSegment(p, s[6 + k], s[6 + (k + 1) % 4]) <= 2.5) return 5;
  return -1;
}

// Must run before the first step of a spin drag: it fixes the plane's frame and clears started, so
// the offset is taken anew. Other kinds need no frame.
void BeginConeDrag(std::int16_t kind, std::int16_t corner) {
  gConeSpin.started = false;
  if (kind != 8) return;
  ComputeConeHandles(&gConeCamera, gConeHandles);
  // The frame of the plane the mouse is read on: through corners 6, 7, 8, or 8, 7, 6 with
  // the eye straight above or below the target, where the roll turns the other way.
  const bool above = ConeEyeAboveTarget(gConeCamera);
  const ModelPoint& first = gConeHandles[above ? 8 : 6];
  const ModelPoint& third = gConeHandles[above ? 6 : 8];
  gConeSpin.origin = gConeHandles[7];
  gConeSpin.u = ConeUnit(ConeSub(first, gConeSpin.origin));
  // Crossing the normal with u gives a v in the yon plane, square to u and on the third corner's
  // side.
  const ModelPoint n = ConeCross(gConeSpin.u, ConeSub(third, gConeSpin.origin));
  gConeSpin.v = ConeUnit(ConeCross(ConeUnit(n), gConeSpin.u));
  gConeSpin.corner = corner >= 6 && corner <= 9 ? corner : 6;
}

void ApplyConeDrag(const ModelPoint* from, const ModelPoint* to, std::int16_t kind) {
  if (!from || !to) return;
  // A plane seen edge on gives no point: the step is left out, no NaN camera.
  if (!std::isfinite(from->x + from->y + from->z) || !std::isfinite(to->x + to->y + to->z)) return;
  CameraBlock& c = gConeCamera;
  const bool wasAbove = ConeEyeAboveTarget(c);
  const ModelPoint delta = ConeSub(*to, *from);
  const double distance = ConeLength(ConeSub(c.centreOfInterest, c.viewPoint));
  const ModelPoint u = ConeUnit(ConeSub(c.centreOfInterest, c.viewPoint));
  switch (kind) {
    case 0: c.viewPoint = ConeAdd(c.viewPoint, delta); break;
    case 1: c.centreOfInterest = ConeAdd(c.centreOfInterest, delta); break;
    case 2:
      c.viewPoint = ConeAdd(c.viewPoint, delta);
      c.centreOfInterest = ConeAdd(c.centreOfInterest, delta);
      break;
    case 3: {
      const double start = ConeLength(ConeSub(*from, c.centreOfInterest));
      // A drag that starts on the target has no scale to take.
      if (!(start > 1e-12)) break;
      // The angle grows with the distance from the target: a drag from 100 to 150 away turns 0.4
      // into 0.6.
      double angle = c.viewAngle * ConeLength(ConeSub(*to, c.centreOfInterest)) / start;
      if (!std::isfinite(angle)) break;
      angle = std::clamp(angle, kConeMinAngle, kConeMaxAngle);
      double vertical = angle * gConeAspect;
      // When the vertical angle meets its limit, the horizontal one is worked back from it so that
      // the aspect holds.
      if (vertical < kConeMinAngle || vertical > kConeMaxAngle) {
        vertical = std::clamp(vertical, kConeMinAngle, kConeMaxAngle);
        angle = vertical / gConeAspect;
      }
      c.viewAngle = angle;
      c.verticalAngle = vertical;
      break;
    }
    case 4: {
      const double h = c.hither + ConeDot(delta, u);
      // A step past the limits is dropped, not clamped. With the eye 750 from the target and yon
      // at 400, hither must lie between 75 and 385.
      if (h > 0.1 * distance && h < c.yon - 0.02 * distance) c.hither = h;
      break;
    }
    case 5: {
      const double y = c.yon + ConeDot(delta, u);
      // Yon has only a lower limit, 2 percent of the eye-target distance beyond hither.
      if (y > c.hither + 0.02 * distance) c.yon = y;
      break;
    }
    case 8: {
      double cx = 0, cy = 0, px = 0, py = 0;
      ModelPoint centre{0, 0, 0};
      for (int k = 6; k <= 9; ++k) centre = ConeAdd(centre, gConeHandles[k]);
      centre = {centre.x / 4, centre.y / 4, centre.z / 4};
      ConeSpinPlanePoint(centre, &cx, &cy);
      if (!gConeSpin.started) {
        ConeSpinPlanePoint(gConeHandles[gConeSpin.corner], &px, &py);
        // The offset keeps the first step from jumping. If the corner stands at angle 0.5 and the
        // mouse at 0.7, spin grows by 0.2. Later steps use the mouse's absolute angle, so errors
        // do not add up.
        gConeSpin.offset = c.spin - kConePi / 2 - LineAngle2D(cx, cy, px, py);
        gConeSpin.started = true;
      }
      ConeSpinPlanePoint(*to, &px, &py);
      c.spin = LineAngle2D(cx, cy, px, py) + gConeSpin.offset + kConePi / 2;
      break;
    }
    default: break;
  }
  // Moving the eye or target on or off the vertical changes what spin means. Both values written
  // here make the roll in ComputeConeHandles 0.
  if (kind == 0 || kind == 1) {
    const bool above = ConeEyeAboveTarget(c);
    if (wasAbove && !above) c.spin = kConePi / 2;
    else if (!wasAbove && above) c.spin = 0;
  }
}

void ResetConeUndo() { gConeUndoIndex = gConeUndoTop = -1; }

// Stores the camera as it stands after a change, so the starting camera must be pushed first for
// undo to reach it. A full stack drops its oldest entry. Pushing after an undo cuts off redo: A,
// B, C, one undo, then D leaves A, B, D.
void PushConeUndo() {
  if (gConeUndoIndex < kConeUndoDepth - 1) {
    ++gConeUndoIndex;
  } else {
    std::copy(gConeUndoStack + 1, gConeUndoStack + kConeUndoDepth, gConeUndoStack);
    gConeUndoIndex = kConeUndoDepth - 1;
  }
  gConeUndoStack[gConeUndoIndex] = gConeCamera;
  gConeUndoTop = gConeUndoIndex;
}

std::int16_t ConeUndo() {
  // Entry 0 is the starting camera, so there is nothing before it to return to.
  if (gConeUndoIndex <= 0) return 0;
  gConeCamera = gConeUndoStack[--gConeUndoIndex];
  return 1;
}

std::int16_t ConeRedo() {
  if (gConeUndoIndex >= gConeUndoTop) return 0;
  gConeCamera = gConeUndoStack[++gConeUndoIndex];
  return 1;
}

std::int16_t ConeStandardViewAfter(std::int16_t s, const CameraBlock* before, const CameraBlock* after,
                                   std::uint8_t* negativeSide) {
  if (s < 0 || !before || !after) return -1;
  // Codes above 2 survive only if eye and target are exactly unchanged; codes 0 to 2 are worked
  // out afresh from the sight direction.
  if (s > 2) {
    const bool same = before->viewPoint.x == after->viewPoint.x && before->viewPoint.y == after->viewPoint.y &&
                      before->viewPoint.z == after->viewPoint.z &&
                      before->centreOfInterest.x == after->centreOfInterest.x &&
                      before->centreOfInterest.y == after->centreOfInterest.y &&
                      before->centreOfInterest.z == after->centreOfInterest.z;
    return same ? s : -1;
  }
  const ModelPoint d = ConeSub(after->centreOfInterest, after->viewPoint);
  const bool sx = std::fabs(d.x) < 1e-9, sy = std::fabs(d.y) < 1e-9, sz = std::fabs(d.z) < 1e-9;
  std::int16_t code = -1;
  double along = 0;
  if (sx && sy) code = 0, along = d.z;
  else if (sy && sz) code = 1, along = d.x;
  else if (sx && sz) code = 2, along = d.y;
  // The side is 1 when the camera looks towards the positive axis. An eye at z 750 looking at the
  // origin has along = -750, so code 0 and side 0. Without a code the caller's value is left
  // alone.
  if (code >= 0 && negativeSide) *negativeSide = along > 0 ? 1 : 0;
  return code;
}

void AddConeHandlesToExtents(std::int16_t slot, double r[4], std::int16_t* first) {
  if (!gConeShown || !r) return;
  bool quadrant = false;
  // Only the first three quadrants grow to hold the cone; a window in the fourth keeps its
  // extents.
  for (int q = 0; q < 3; ++q) quadrant = quadrant || gConeQuadrants[q] == slot;
  if (!quadrant) return;
  for (int k = 0; k < kConeHandleCount; ++k) {
    ModelPoint p = gConeHandles[k];
    ProjectToView(slot, &p);
    // While first is set, the rectangle holds nothing yet, so the first handle replaces it and
    // clears the flag. Without the flag, r must already hold valid extents.
    if (first && *first) {
      r[0] = r[2] = p.x, r[1] = r[3] = p.y;
      *first = 0;
      continue;
    }
    r[0] = std::min(r[0], p.x), r[1] = std::min(r[1], p.y);
    r[2] = std::max(r[2], p.x), r[3] = std::max(r[3], p.y);
  }
}
