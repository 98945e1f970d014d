/*
 * Converts between a window's parallel view (viewAngles and viewRect) and its perspective camera
 * (viewPoint, centreOfInterest and spin), and moves that camera until the model fits the view
 * cone. The conversions work directly on the WindowRecord and rebuild its matrices before they
 * project anything through them. The fit makes several passes over the same points:
 * WalkExtentPoints hands each point to a callback, which takes it into view space and gathers a
 * box, the four cone sides or a depth range. The shared look matrix has to be rebuilt after each
 * camera move and before the next pass.
 */
#include "views/camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/busy.h"
#include "materials/attributes.h"
#include "model/attributes.h"
#include "model/lines2d.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/picks.h"
#include "model/windows.h"
#include "symbols/instances.h"
#include "text/textstyle.h"
#include "views/displayhooks.h"
#include "views/namedviews.h"
#include "views/objectdraw.h"
#include "views/redraw.h"
#include "views/viewstate.h"

namespace {

// The axis turns of the view angles: 0 about x, 1 about y, 2 about z.
void Turn(ModelPoint* p, int axis, double t) {
  double c = std::cos(t), s = std::sin(t);
  // Both results of a turn read both old coordinates, hence the copy. A positive angle about axis
  // 2 carries +x towards -y: (1, 0, 0) turned by pi/2 becomes (0, -1, 0).
  ModelPoint q = *p;
  if (axis == 0) p->y = q.y * c + q.z * s, p->z = q.z * c - q.y * s;
  if (axis == 1) p->x = q.x * c - q.z * s, p->z = q.x * s + q.z * c;
  if (axis == 2) p->x = q.x * c + q.y * s, p->y = q.y * c - q.x * s;
}

// Snaps rounding noise to exact zero, so the equality tests on angles below can recognise an
// unturned axis.
double Tiny(double a) { return std::fabs(a) < 1e-7 ? 0.0 : a; }

double Distance(const ModelPoint& a, const ModelPoint& b) {
  double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool Exists(const WindowRecord& w, std::int32_t i) { return ObjectSlotInUse(&w.project.objects[i]); }

// Text offers its four frame corners and a symbol instance its eight box corners; other objects
// offer their own points. Text whose frame cannot be found falls through to the later cases.
// lastPoint is an index, so the loop includes it.
void ObjectPoints(std::int16_t slot, std::int32_t i, ExtentPointFn fn, void* data, std::int32_t* n) {
  WindowRecord& w = gWindowRecords[slot];
  const ObjectRecord& o = w.project.objects[i];
  if (o.text) {
    ModelPoint corners[4];
    if (TextFrameCorners(&o, corners, 1)) {
      for (const ModelPoint& c : corners) fn(data, c), ++*n;
      return;
    }
  }
  if (o.symbol) {
    ModelPoint corners[8];
    InstanceBoxCorners(slot, o.symbol, corners);
    for (const ModelPoint& c : corners) fn(data, c), ++*n;
    return;
  }
  for (std::int32_t p = 0; p <= o.lastPoint; ++p) fn(data, o.points[p]), ++*n;
}

// Follows the ring of next links from the outline's first segment. The guard allows at most
// lastSegment + 1 steps, so a damaged ring that does not return to its start still ends.
void OutlinePoints(const ObjectRecord& o, std::int32_t outline, ExtentPointFn fn, void* data, std::int32_t* n) {
  if (outline < 0 || outline > o.lastOutline) return;
  const std::int32_t first = o.outlines[outline].firstSegment;
  std::int32_t s = first;
  for (std::int32_t guard = 0; s >= 0 && s <= o.lastSegment && guard <= o.lastSegment; ++guard) {
    const std::int32_t p = o.segments[s].startPoint;
    if (p >= 0 && p <= o.lastPoint) fn(data, o.points[p]), ++*n;
    s = o.segments[s].next;
    if (s == first) break;
  }
}

// Any layer state other than 1 counts as ghosted, as does bit 0 of the object's flags.
bool ObjectGhosted(std::int16_t slot, std::int32_t i) {
  const WindowRecord& w = gWindowRecords[slot];
  return ObjectLayerState(slot, i) != 1 || (GetObjectAttributeShort(&w.project.objects[i], kTagObjectFlags) & 1);
}

// The limits start inverted, so the first point sets both of them. Depth uses the same start, and
// a range still inverted afterwards means that no point arrived.
struct Box {
  double lo[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
  double hi[2] = {-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
  const Matrix4* m;
};

void GrowBox(void* data, const ModelPoint& point) {
  Box& b = *static_cast<Box*>(data);
  ModelPoint q = point;
  TransformPoint(b.m, &q);
  b.lo[0] = std::min(b.lo[0], q.x), b.hi[0] = std::max(b.hi[0], q.x);
  b.lo[1] = std::min(b.lo[1], q.y), b.hi[1] = std::max(b.hi[1], q.y);
}

// The nearest line of each cone side through a point, as slope and intercept in
// (depth, sideways) coordinates: sideways = slope * depth + intercept.
struct Cone {
  const Matrix4* m;
  double tanH, tanV;
  bool have[4] = {};
  double depth[4] = {};  // where the line crosses the line of sight
  double intercept[4] = {};
};

// Keeps the crossing with the smallest depth, since an eye there still has all points of that side
// inside the cone. With slope -0.5, a point at depth 10 and sideways -2 has intercept -2 + 5 = 3
// and crosses at depth 6. A zero slope gives no finite crossing and is dropped.
void KeepSide(Cone& c, int side, double slope, double along, double sideways) {
  const double b = sideways - slope * along;
  const double crossing = -b / slope;
  if (!std::isfinite(crossing)) return;
  if (!c.have[side] || crossing < c.depth[side]) {
    c.have[side] = true;
    c.depth[side] = crossing;
    c.intercept[side] = b;
  }
}

// The sign of each coordinate picks the side a point limits, so the line of sight must already run
// through the middle of the extents. A coordinate of 0 goes to the positive side.
void GrowCone(void* data, const ModelPoint& point) {
  Cone& c = *static_cast<Cone*>(data);
  ModelPoint q = point;
  TransformPoint(c.m, &q);
  // Left side: x = -tanH * depth; right: x = +tanH * depth.
  if (q.x < 0)
    KeepSide(c, 0, -c.tanH, q.z, q.x);
  else
    KeepSide(c, 1, c.tanH, q.z, q.x);
  if (q.y < 0)
    KeepSide(c, 2, -c.tanV, q.z, q.y);
  else
    KeepSide(c, 3, c.tanV, q.z, q.y);
}

struct Depth {
  const Matrix4* m;
  double lo = std::numeric_limits<double>::max(), hi = -std::numeric_limits<double>::max();
};

void GrowDepth(void* data, const ModelPoint& point) {
  Depth& d = *static_cast<Depth*>(data);
  ModelPoint q = point;
  TransformPoint(d.m, &q);
  d.lo = std::min(d.lo, q.z), d.hi = std::max(d.hi, q.z);
}

}  // namespace

// The same turns as Turn under other numbers: axis 1 here is Turn's 2, axis 2 is its 1 and axis 3
// is its 0.
void RotateAboutAxis(std::int16_t axis, double angle, ModelPoint* p) {
  const double c = std::cos(angle), s = std::sin(angle);
  const ModelPoint q = *p;
  if (axis == 1) p->x = q.x * c + q.y * s, p->y = q.y * c - q.x * s;
  if (axis == 2) p->x = q.x * c - q.z * s, p->z = q.x * s + q.z * c;
  if (axis == 3) p->z = q.z * c - q.y * s, p->y = q.z * s + q.y * c;
}

void CopyCameraBlock(const CameraBlock* source, CameraBlock* destination) { *destination = *source; }

void GetCameraBlock(const WindowRecord* w, CameraBlock* b) {
  b->hither = w->hither;
  b->yon = w->yon;
  b->viewAngle = w->viewAngle;
  b->verticalAngle = w->verticalAngle;
  b->centreOfInterest = w->centreOfInterest;
  b->viewPoint = w->viewPoint;
  b->further[0] = w->perspectivePoints[0];
  b->further[1] = w->perspectivePoints[1];
  b->spin = w->spin;
}

// Writes the fields only. The caller still has to derive the angles or rebuild the matrices before
// the window shows this camera.
void SetCameraBlock(WindowRecord* w, const CameraBlock* b) {
  w->hither = b->hither;
  w->yon = b->yon;
  w->viewAngle = b->viewAngle;
  w->verticalAngle = b->verticalAngle;
  w->centreOfInterest = b->centreOfInterest;
  w->viewPoint = b->viewPoint;
  w->perspectivePoints[0] = b->further[0];
  w->perspectivePoints[1] = b->further[1];
  w->spin = b->spin;
}

namespace {

// The angles of the parallel view that looks along the camera's line with its spin.
void SetViewAnglesFromEyeAndTarget(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  const std::int16_t kind = w.projectionKind;
  // The projection kind is switched for the calculation, so that the matrices below come from the
  // three view angles alone; the window's own kind is put back at the end.
  w.projectionKind = kAxonometric;
  ModelPoint d{w.centreOfInterest.x - w.viewPoint.x, w.centreOfInterest.y - w.viewPoint.y,
               w.centreOfInterest.z - w.viewPoint.z};
  // A sloping or level camera has no roll at spin pi/2, while one looking straight up or down has
  // none at spin 0.
  const double r = (std::fabs(d.x) > 1e-7 || std::fabs(d.y) > 1e-7) ? w.spin - M_PI / 2 : w.spin;
  double z = -std::atan2(d.x, d.y);
  RotateAboutAxis(1, z, &d);
  // First guess without roll: z turns the sight direction onto the y axis and x tilts it. An eye
  // at (0, 0, 750) above a target at the origin gives atan2(0, -750) = pi, so x is 0.
  double x = -std::atan2(d.y, d.z) + M_PI;
  w.viewAngles[0] = x, w.viewAngles[1] = 0, w.viewAngles[2] = z;
  BuildViewMatrices(&w);
  ModelPoint px = w.worldAxes[0].worldEnd, pz = w.worldAxes[2].worldEnd;
  ProjectToView(slot, &px);
  ProjectToView(slot, &pz);
  Turn(&px, 2, r);
  Turn(&pz, 2, r);
  // The rolled z axis is turned back in two steps, which gives the y and x angles; what remains of
  // the x axis gives the z angle. Each step works on the result of the one before, so their order
  // is fixed.
  const double a = Tiny(std::atan2(pz.x, pz.z));
  // Negating a zero would store -0.0, so zero is written out.
  const double y = a == 0 ? 0.0 : -a;
  Turn(&pz, 1, a);
  Turn(&px, 1, a);
  const double b = Tiny(std::atan2(pz.y, pz.z));
  Turn(&px, 0, -b);
  const double c = Tiny(std::atan2(px.y, px.x));
  w.viewAngles[0] = b, w.viewAngles[1] = y, w.viewAngles[2] = c == 0 ? 0.0 : -c;
  BuildViewMatrices(&w);
  w.projectionKind = kind;
  // These two kinds keep their z angle in a field of their own, which must match before the last
  // rebuild.
  if (kind == kIsometric) w.viewRotation = w.viewAngles[2];
  if (kind == kOblique) w.obliqueRotation = w.viewAngles[2];
  BuildViewMatrices(&w);
}

}  // namespace

// The angles come first, because centring projects the target through the matrices they produce.
void SetViewFromEyeAndTarget(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  SetViewAnglesFromEyeAndTarget(slot);
  CenterViewOnTarget(slot);
  w.standardView = -1;
  BuildViewMatrices(&w);
  w.recomputeDisplay = 1;
}

void SetEyeAndTargetFromView(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  double width = w.viewRect[2] - w.viewRect[0], height = w.viewRect[3] - w.viewRect[1];
  double d = std::max(width, height);
  ModelPoint eye{0, 0, d};
  ModelPoint probe = eye;
  ProjectToView(slot, &probe);
  // Spin is read from where the world z axis falls in the view: straight up gives atan2(0, y) +
  // pi/2 = pi/2, which means no roll. Seen end on, the axis has no direction and the z angle
  // serves instead.
  if (std::fabs(probe.x) >= 1e-7 || std::fabs(probe.y) >= 1e-7)
    w.spin = std::atan2(probe.x, probe.y) + M_PI / 2;
  else
    w.spin = w.viewAngles[2];
  // The centre is negated because the last turn below includes an extra pi, which flips x and y
  // back. With all angles 0 and a rectangle of 0, 0, 400, 300, the target becomes (200, 150, 0)
  // and the eye (200, 150, 400).
  ModelPoint target{-(w.viewRect[0] + w.viewRect[2]) / 2, -(w.viewRect[1] + w.viewRect[3]) / 2, 0};
  for (ModelPoint* p : {&eye, &target}) {
    Turn(p, 1, w.viewAngles[1]);
    Turn(p, 0, w.viewAngles[0]);
    Turn(p, 2, M_PI - w.viewAngles[2]);
  }
  eye.x += target.x;
  eye.y += target.y;
  bool level = w.projectionKind == kIsometric || w.projectionKind == kOblique;
  // In isometric and oblique windows the eye is put at the target's height, so the camera looks
  // level.
  eye.z = level ? target.z : eye.z + target.z;
  w.viewPoint = eye;
  w.centreOfInterest = target;
  BuildViewMatrices(&w);
}

void CenterViewOnTarget(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  const double d = Distance(w.viewPoint, w.centreOfInterest);
  BuildViewMatrices(&w);
  ModelPoint c = w.centreOfInterest;
  ProjectToView(slot, &c);
  double width = w.viewRect[2] - w.viewRect[0], height = w.viewRect[3] - w.viewRect[1];
  const double larger = std::max(width, height);
  // An eye on its target or a degenerate rectangle keeps the current size.
  if (larger > 0 && std::isfinite(larger) && d > 0 && std::isfinite(d)) {
    // Both sides take one factor, which keeps the proportions: a 400 by 300 rectangle with the eye
    // 1000 from its target becomes 1000 by 750.
    width *= d / larger;
    height *= d / larger;
  }
  if (std::isfinite(c.x) && std::isfinite(c.y)) {
    w.viewRect[0] = c.x - width / 2;
    w.viewRect[1] = c.y - height / 2;
    w.viewRect[2] = c.x + width / 2;
    w.viewRect[3] = c.y + height / 2;
  }
  w.standardView = -1;
  BuildViewMatrices(&w);
  w.recomputeDisplay = 1;
}

void PlaceEyeFromAngles(std::int16_t slot) {
  ResyncPerspectiveFromAngles(slot);
  CenterViewOnTarget(slot);
}

bool PicksMakeSelection(std::int16_t slot) {
  const WindowRecord& w = gWindowRecords[slot];
  const PickList* list = w.pickList;
  if (list && list->last > 0) return true;
  // last is an index, so 0 means a single pick. A lone point, or a lone entry of kind 12, does not
  // count, and the answer is then left to the selected lights.
  if (list && list->last == 0 && list->entries[0].kind != kPickPoint && list->entries[0].kind != 12) return true;
  auto selected = gDisplayHooks->anyLightSelected;
  return selected && selected(slot);
}

std::int32_t WalkExtentPoints(std::int16_t slot, std::int16_t flags, ExtentPointFn fn, void* data) {
  WindowRecord& w = gWindowRecords[slot];
  std::int32_t n = 0;
  // With flag 2 but no real selection the walk falls back to the whole model. Picked entities are
  // taken even when their object is ghosted.
  const bool picks = (flags & 2) && PicksMakeSelection(slot);
  if (picks && w.pickList) {
    for (std::int16_t e = 0; e <= w.pickList->last; ++e) {
      const PickEntry& p = w.pickList->entries[e];
      // Entries that no longer name an existing object are passed over.
      if (p.object < 0 || !w.project.lastObject || p.object > *w.project.lastObject || !Exists(w, p.object)) continue;
      const ObjectRecord& o = w.project.objects[p.object];
      switch (OperandKind(p.kind)) {
        case kPickPoint:
          if (p.subEntity >= 0 && p.subEntity <= o.lastPoint) fn(data, o.points[p.subEntity]), ++n;
          break;
        case kPickSegment:
          if (p.subEntity >= 0 && p.subEntity <= o.lastSegment) {
            const SegmentRecord& s = o.segments[p.subEntity];
            if (s.startPoint >= 0 && s.startPoint <= o.lastPoint) fn(data, o.points[s.startPoint]), ++n;
            // A segment stores only its start point; its end is the start of the next segment in
            // the ring.
            if (s.next >= 0 && s.next <= o.lastSegment) {
              const std::int32_t q = o.segments[s.next].startPoint;
              if (q >= 0 && q <= o.lastPoint) fn(data, o.points[q]), ++n;
            }
          }
          break;
        case kPickOutline:
          OutlinePoints(o, p.subEntity, fn, data, &n);
          break;
        case kPickFace:
          if (p.subEntity >= 0 && p.subEntity <= o.lastFace) {
            const std::int32_t first = o.faces[p.subEntity].firstOutline;
            std::int32_t k = first;
            for (std::int32_t guard = 0; k >= 0 && k <= o.lastOutline && guard <= o.lastOutline; ++guard) {
              OutlinePoints(o, k, fn, data, &n);
              k = o.outlines[k].next;
              if (k == first) break;
            }
          }
          break;
        case kPickObject:
          ObjectPoints(slot, p.object, fn, data, &n);
          break;
        default:
          break;
      }
      SpinBusyCursor(0);
    }
  } else {
    const std::int32_t last = w.project.lastObject ? *w.project.lastObject : -1;
    for (std::int32_t i = 0; i <= last; ++i) {
      if (!Exists(w, i) || ObjectGhosted(slot, i)) continue;
      ObjectPoints(slot, i, fn, data, &n);
      SpinBusyCursor(0);
    }
  }
  // The lights hook may be absent. It is told whether the walk is limited to the selection, and
  // its points join the count.
  if (auto add = gDisplayHooks->addLightExtents; (flags & 1) && add) n += add(slot, picks ? 1 : 0, fn, data);
  return n;
}

void FitPerspectiveToExtents(std::int16_t slot, double border, std::int16_t flags) {
  WindowRecord& w = gWindowRecords[slot];
  GrafPtr saved = CurrentPort();
  if (w.window) SetPort(w.window);
  Matrix4 look, inverse;
  SetIdentityMatrix(&look);
  auto rebuild = [&]() {
    SetIdentityMatrix(&look);
    if (!MakeViewOrientationMatrix(&look, &w.centreOfInterest, &w.viewPoint, w.spin)) return false;
    return InvertMatrix(&look, &inverse) != 0;
  };
  Box box;
  // The box, cone and depth passes all point at this one matrix, so a rebuild reaches them without
  // further setup.
  box.m = &look;
  SpinBusyCursor(0);
  // Each exit goes through here, so the busy cursor ends and the caller's port returns.
  auto finish = [&]() {
    SpinBusyCursor(2);
    if (w.window) SetPort(saved);
  };
  // With no points to fit the camera stays as it was.
  if (!rebuild() || WalkExtentPoints(slot, flags, GrowBox, &box) == 0) return finish();
  // Sideways: the line of sight through the middle of the extents.
  const double mx = (box.lo[0] + box.hi[0]) / 2, my = (box.lo[1] + box.hi[1]) / 2;
  ModelPoint eye = w.viewPoint, target = w.centreOfInterest;
  TransformPoint(&look, &eye);
  TransformPoint(&look, &target);
  // Eye and target get the same sideways position, so the camera shifts without turning.
  eye.x = target.x = mx;
  eye.y = target.y = my;
  TransformPoint(&inverse, &eye);
  TransformPoint(&inverse, &target);
  w.viewPoint = eye;
  w.centreOfInterest = target;
  if (!rebuild()) return finish();
  // Along the line of sight: as near as the cone's four sides allow.
  Cone cone;
  cone.m = &look;
  cone.tanH = std::tan(w.viewAngle);
  // The angles are measured from the line of sight to one side of the cone, so the full opening is
  // twice as wide. A vertical angle of 0 or less takes the horizontal one.
  cone.tanV = std::tan(w.verticalAngle > 0 ? w.verticalAngle : w.viewAngle);
  WalkExtentPoints(slot, flags, GrowCone, &cone);
  ModelPoint t = w.centreOfInterest;
  TransformPoint(&look, &t);
  const double tz = t.z;
  bool moved = false;
  // Extents without width or height leave a side unset; the camera then keeps its distance.
  if (cone.have[0] && cone.have[1] && cone.have[2] && cone.have[3]) {
    double ax = 0, dh = 0, ay = 0, dv = 0;
    // Sideways = slope * depth + intercept: the crossing in (depth, sideways).
    const bool h = IntersectSlopeLines2D(-cone.tanH, cone.intercept[0], cone.tanH, cone.intercept[1], &dh, &ax) == 1;
    const bool v = IntersectSlopeLines2D(-cone.tanV, cone.intercept[2], cone.tanV, cone.intercept[3], &dv, &ay) == 1;
    // The smaller depth satisfies both directions, and the border moves the eye back by a share of
    // the target depth. Crossings at 120 and 80 with border 0.1 and tz 500 give 80 - 50 = 30, and
    // the target goes to 530.
    const double d = std::min(dh, dv) - border * tz;
    if (h && v && std::isfinite(ax) && std::isfinite(ay) && std::isfinite(d)) {
      ModelPoint e{ax, ay, d}, c{ax, ay, tz + d};
      TransformPoint(&inverse, &e);
      TransformPoint(&inverse, &c);
      w.viewPoint = e;
      w.centreOfInterest = c;
      moved = true;
    }
  }
  if (moved && !rebuild()) return finish();
  Depth depth;
  depth.m = &look;
  // Depths are measured last because hither and yon count from the eye's final place.
  WalkExtentPoints(slot, flags, GrowDepth, &depth);
  if (depth.lo <= depth.hi) {
    w.hither = depth.lo;
    w.yon = depth.hi;
  }
  BuildViewMatrices(&w);
  w.recomputeDisplay = 1;
  if (w.window) InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
  finish();
}
