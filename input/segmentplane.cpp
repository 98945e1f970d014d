/*
 * Builds three points that fix a plane through a segment of an object, starting from a click or a
 * given point. PlaneFromSegmentAndClick fetches the segment's ends, takes the point on it as
 * origin, turns the direction to one end by a quarter within a coordinate plane for xPoint, and
 * uses a cross product for thirdPoint. Without a given point, NearestSegmentPointToClick supplies
 * it, applying grid and object snapping first.
 */
#include "input/segmentplane.h"

#include <cmath>

#include "input/snapping.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/toolinput.h"
#include "model/windows.h"
#include "toolbox/quickdraw.h"
#include "views/drawhelpers.h"
#include "views/planepoint.h"
#include "views/unproject.h"
#include "views/viewstate.h"

namespace {

constexpr double kSameEnd = 1e-7;
constexpr double kPerpendicularExtent = 0.01;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// Compares each coordinate on its own, so d is half the side of a cube and not a radius.
bool Near(const ModelPoint& a, const ModelPoint& b, double d) {
  return std::fabs(a.x - b.x) <= d && std::fabs(a.y - b.y) <= d && std::fabs(a.z - b.z) <= d;
}

double Distance(const ModelPoint& a, const ModelPoint& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

}  // namespace

void NearestSegmentPointToClick(std::int16_t slot, Point click, const ModelPoint* a, const ModelPoint* b,
                                ModelPoint* out) {
  if (!ValidSlot(slot) || !a || !b || !out) return;
  WindowRecord& w = gWindowRecords[slot];
  ModelPoint view{0, 0, 0};
  WindowToViewPoint(slot, click.h, click.v, &view);
  ModelPoint world = view;
  ViewToPlanePoint(slot, &world);
  if (w.gridSnap) {
    SnapToGrid(slot, &world);
    // The segment point is sought in the view: the snapped point goes back there.
    ModelPoint snapped = world;
    // Zero means the projection worked; otherwise the view position of the click stays.
    if (!ProjectToView(slot, &snapped)) view.x = snapped.x, view.y = snapped.y;
  }
  if (w.objectSnap) {
    Point global = click;
    // LocalToGlobal works in the current port, so the window's port must be set by the caller.
    LocalToGlobal(&global);
    SnapToObjects(slot, global.h, global.v, &view, &world, &gLastClickPoint);
  }
  NearestPointOnProjectedSegment(slot, &view, a, b, out);
}

bool PlaneFromSegmentAndClick(std::int16_t slot, std::int32_t object, Point click, const ModelPoint* given,
                              std::int32_t segment, ModelPoint* xPoint, ModelPoint* origin, ModelPoint* thirdPoint,
                              std::int16_t endChoice, std::int16_t coordinatePlane) {
  if (!ValidSlot(slot)) return false;
  const WindowRecord& w = gWindowRecords[slot];
  if (!w.project.lastObject || object < 0 || object > *w.project.lastObject) return false;
  ModelPoint a{}, b{};
  if (!SegmentEndPoints(w.project.objects[object], segment, &a, &b)) return false;
  ModelPoint c{};
  if (given)
    c = *given;
  else
    NearestSegmentPointToClick(slot, click, &a, &b, &c);
  // A click on an end lengthens the segment by half beyond it.
  if (Near(c, b, kSameEnd))
    b = ModelPoint{a.x + 1.5 * (b.x - a.x), a.y + 1.5 * (b.y - a.y), a.z + 1.5 * (b.z - a.z)};
  else if (Near(c, a, kSameEnd))
    a = ModelPoint{b.x + 1.5 * (a.x - b.x), b.y + 1.5 * (a.y - b.y), b.z + 1.5 * (a.z - b.z)};
  // -1 takes a, 1 takes b, and other values the end farther from c. The lengthening keeps f apart
  // from c: with b at 10 clicked, b moves to 15 while c stays at 10.
  ModelPoint f = a;
  if (endChoice == 1)
    f = b;
  else if (endChoice != -1)
    f = Distance(a, c) > Distance(b, c) ? a : b;
  std::int16_t k = coordinatePlane <= 1 ? 1 : coordinatePlane;
  auto extentBelow = [&](std::int16_t plane) {
    const double ex = std::fabs(b.x - a.x), ey = std::fabs(b.y - a.y), ez = std::fabs(b.z - a.z);
    switch (plane) {
      case 1: return ex < kPerpendicularExtent && ey < kPerpendicularExtent;
      case 2: return ey < kPerpendicularExtent && ez < kPerpendicularExtent;
      default: return ez < kPerpendicularExtent && ex < kPerpendicularExtent;
    }
  };
  // A segment square to the plane would not move when turned in it, so the next plane is taken,
  // with 1 after 3: a segment along z with plane 1 gets plane 2.
  if (extentBelow(k)) k = static_cast<std::int16_t>(k % 3 + 1);
  const double cs = std::cos(M_PI / 2), sn = std::sin(M_PI / 2);
  const double dx = f.x - c.x, dy = f.y - c.y, dz = f.z - c.z;
  ModelPoint x = c;
  switch (k) {
    case 1:
      x.x = c.x + cs * dx + sn * dy;
      x.y = c.y + cs * dy - sn * dx;
      break;
    case 2:
      x.y = c.y + cs * dy + sn * dz;
      x.z = c.z + cs * dz - sn * dy;
      break;
    default:
      x.x = c.x + cs * dx - sn * dz;
      x.z = c.z + cs * dz + sn * dx;
      break;
  }
  // With c at 0 and f at (10, 0, 0), plane 1 gives x = (0, -10, 0) and the cross product (0, 0,
  // 100): square to both, its length the product of theirs.
  const ModelPoint u{x.x - c.x, x.y - c.y, x.z - c.z}, v{dx, dy, dz};
  *thirdPoint = ModelPoint{c.x + u.y * v.z - u.z * v.y, c.y + u.z * v.x - u.x * v.z, c.z + u.x * v.y - u.y * v.x};
  *xPoint = x;
  *origin = c;
  return true;
}

// The start point of a segment and of the segment after it; false at an open end.
bool SegmentEndPoints(const ObjectRecord& o, std::int32_t segment, ModelPoint* a, ModelPoint* b) {
  if (segment < 0 || segment > o.lastSegment) return false;
  const std::int32_t next = o.segments[segment].next;
  if (next < 0 || next > o.lastSegment) return false;
  // Both indexes are tested before a and b are written, so these keep their values on failure.
  const std::int32_t p = o.segments[segment].startPoint, q = o.segments[next].startPoint;
  if (p < 0 || q < 0 || p > o.lastPoint || q > o.lastPoint) return false;
  *a = o.points[p];
  *b = o.points[q];
  return true;
}
