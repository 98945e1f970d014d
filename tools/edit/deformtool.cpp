/*
 * Runs the Deformation tool from the first click to the undo step. The objects picked are measured
 * as a box in the base plane, and a wire frame of that box is shown for the user to drag; the same
 * loop also lets the limits be moved and the base plane be turned first. The frame's points go
 * through DeformPoint with parameters built from the drag, and the parameters standing at the
 * accepting click are handed to DeformObject for each object. During a drag the window's arbitrary
 * plane is the drag plane, so the reference planes are saved beforehand and restored when the drag
 * ends.
 */
#include "tools/edit/deformtool.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "input/picking.h"
#include "input/preview.h"
#include "input/toolinput.h"
#include "input/transformdrag.h"
#include "model/groups.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/picklist.h"
#include "model/projection.h"
#include "model/readout.h"
#include "model/toolinput.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "toolbox/events.h"
#include "toolbox/pens.h"
#include "toolbox/resources.h"
#include "toolbox/sound.h"
#include "tools/options/deformoptions.h"
#include "ui/dialogkit.h"
#include "ui/prompts.h"
#include "ui/toolprompts.h"
#include "views/planepoint.h"
#include "views/planes.h"
#include "views/viewstate.h"

namespace {

constexpr double kFrameTiny = 1.1754944e-38;
constexpr double kFrameTwoPi = 6.283185307179586;
constexpr double kFrameHalfPi = 1.5707963267948966;
// Bit numbers in the KeyMap. The watched key mask holds them less 32, so a key added here and
// watched must lie between 32 and 63.
constexpr int kFrameShiftKey = 32, kFrameCapsKey = 33, kFrameOptionKey = 34, kFrameControlKey = 35,
              kFrameCommandKey = 47;

// Byte first, then the bit counted from the low end: key 33 is byte 4, bit 1.
bool FrameKey(const KeyMap keys, int bit) { return (keys[bit >> 3] >> (bit & 7)) & 1; }

std::int16_t FramePointsPerLine(std::int16_t kind) { return kind == kDeformShear || kind == kDeformTaper ? 3 : 19; }

// The base plane: a copy of one of the window's planes, the input plane for Active Plane.
void CopyDeformBasePlane(std::int16_t window, ReferencePlane* plane) {
  const WindowRecord& w = gWindowRecords[window];
  // An input plane outside 0 to 3 is replaced by the low two bits of the active plane, so the
  // index stays within 0 to 3: an active plane of 5 gives 1.
  const std::int16_t input = w.inputPlane >= 0 && w.inputPlane <= 3 ? w.inputPlane : static_cast<std::int16_t>(w.activePlane & 3);
  // 0 is the Active Plane setting; the fixed planes count from 1, so a setting of 3 copies plane
  // 2.
  const std::int16_t index = gDeformBasePlane == 0 ? input : static_cast<std::int16_t>(gDeformBasePlane - 1);
  *plane = *WindowReferencePlane(window, index);
}

// The drag plane through three base-plane points, active while the drag lasts.
void SetFrameDragPlane(std::int16_t window, std::int16_t type, std::int16_t edge, const double box[6],
                       const double centre[3], const ReferencePlane* base) {
  const double cx = centre[0], cy = centre[1], zlo = box[2], zhi = box[5];
  ModelPoint origin, xPoint, third;
  // Types 5 and 6 stand the plane upright on the centre line: its x axis runs across the object,
  // along y for an odd edge and along x for an even one, and its second direction runs from the
  // lower to the upper limit. The other types lay it flat at the level that was grabbed.
  if (type == 5 || type == 6) {
    origin = {cx, cy, zlo};
    third = {cx, cy, zhi};
    // A box with no width in this direction would put the x point on the origin, so a point 100
    // units away takes its place.
    if (edge % 2 == 1)
      xPoint = {cx, std::fabs(box[4] - cy) < 1e-9 ? cy + 100 : box[4], zlo};
    else
      xPoint = {std::fabs(box[3] - cx) < 1e-9 ? cx + 100 : box[3], cy, zlo};
  } else {
    const double level = edge >= 4 ? zhi : zlo;
    origin = {cx, cy, level};
    xPoint = {cx + 100, cy, level};
    third = {cx, cy + 100, level};
  }
  // The three points were laid out in base-plane coordinates; the plane is defined from world
  // points.
  PlaneToWorld(base, &origin);
  PlaneToWorld(base, &xPoint);
  PlaneToWorld(base, &third);
  // Angles and limits are read from the drag plane's origin.
  if (type == 2 || type == 5) SetRelativeOrigin(&origin);
  DefineArbitraryPlane(window, &xPoint, &origin, &third);
  // Cursor positions are taken on the active plane, so both codes change before the matrices are
  // built anew.
  WindowRecord& w = gWindowRecords[window];
  w.activePlane = kPlaneCodeArbitrary;
  w.inputPlane = kPlaneCodeArbitrary;
  BuildViewMatrices(&w);
}

// The point under a window pixel on the active plane (the drag plane once it is set).
ModelPoint PointOnDragPlane(std::int16_t window, Point where) {
  // A pixel fixes only two coordinates, so z is set to 0 before the point is carried over to the
  // plane.
  ModelPoint p{0, 0, 0};
  WindowToViewPoint(window, where.h, where.v, &p);
  p.z = 0;
  ViewToPlanePoint(window, &p);
  return p;
}

// Sides are 0-3 on the lower level and 4-7 on the upper; 8-11 are the corner lines, found only
// with Option. Corners are numbered 0-7 in the same way. Edge and corner can both be set, and -1
// in both means nothing was hit.
struct FrameHit {
  std::int16_t edge = -1, corner = -1;
  bool option = false;
};

// Corners and sides of both levels within 5 pixels; with Option the corner lines too.
FrameHit HitTestFrame(const std::vector<Point>& screen, Point cursor, std::int16_t n, bool option) {
  FrameHit hit;
  hit.option = option;
  // The points lie line by line, n to a line, lower end first. With n = 3, corner 2 is point 6
  // below and point 8 above.
  auto corner = [&](int level, int k) { return screen[static_cast<std::size_t>(k * n + (level ? n - 1 : 0))]; };
  double bestSide = 5, bestCorner = 5;
  for (int level = 0; level < 2; ++level)
    for (int k = 0; k < 4; ++k) {
      const Point a = corner(level, k), b = corner(level, (k + 1) % 4);
      // This pass takes sides whose ends lie less than 2 pixels apart horizontally and tests the
      // cursor against their first end. A hit sets an edge without a corner and skips the next
      // pass.
      if (std::abs(a.h - b.h) < 2 && std::abs(cursor.h - a.h) < bestSide && std::abs(cursor.v - a.v) < bestSide) {
        bestSide = std::min(std::abs(cursor.h - a.h), std::abs(cursor.v - a.v));
        hit.edge = static_cast<std::int16_t>(level * 4 + k);
      }
    }
  if (hit.edge < 0) {
    for (int level = 0; level < 2; ++level)
      for (int k = 0; k < 4; ++k) {
        const Point a = corner(level, k), b = corner(level, (k + 1) % 4);
        // Distance to a corner is the larger of the two offsets, so the catching area is a square.
        // The comparison is strict, so on a tie the one tested first stays, which puts the lower
        // level before the upper.
        if (std::abs(cursor.h - a.h) < bestCorner && std::abs(cursor.v - a.v) < bestCorner) {
          bestCorner = std::max(std::abs(cursor.h - a.h), std::abs(cursor.v - a.v));
          hit.corner = static_cast<std::int16_t>(level * 4 + k);
        }
        double fx, fy, d;
        if (ProjectPointOnSegment2D(cursor.h, cursor.v, a.h, a.v, b.h, b.v, bestSide, &fx, &fy, &d) && d < bestSide) {
          bestSide = d;
          hit.edge = static_cast<std::int16_t>(level * 4 + k);
        }
      }
  }
  // The corner lines come last, so close to a corner the side or corner wins and Option moves a
  // limit rather than turning the frame.
  if (option && hit.edge < 0 && hit.corner < 0) {
    for (int k = 0; k < 4; ++k) {
      const Point a = corner(0, k), b = corner(1, k);
      double fx, fy, d;
      if (ProjectPointOnSegment2D(cursor.h, cursor.v, a.h, a.v, b.h, b.v, 5.0, &fx, &fy, &d) && d < bestSide) {
        bestSide = d;
        hit.edge = static_cast<std::int16_t>(8 + k);
      }
    }
  }
  return hit;
}

// Shows the cursor of what lies under the mouse; remembers whether one was set.
void ShowFrameCursor(const FrameHit& hit, bool* set) {
  const std::int16_t id = DeformFrameCursor(hit.edge, hit.corner, hit.option);
  if (id) {
    SetCursorKind(kToolCursorKind);
    ::SetCursor(GetCursor(id));
    *set = true;
  } else if (*set) {
    // The set flag makes this happen once, on the first miss after a hit, and not on every move
    // across empty space.
    SetCursorKind(-1);
    SetCursorKind(kToolCursorKind);
    *set = false;
  }
}

}  // namespace

void TurnPlaneCopy(const ReferencePlane& from, double angle, ReferencePlane* to) {
  *to = from;
  // A positive angle turns clockwise in plane coordinates, about the origin of the plane: at a
  // quarter turn (1, 0) becomes (0, -1). z is left alone. The points are measured in the unturned
  // plane throughout, and the frame of the copy is computed only after its axis lines have all
  // been turned.
  const double c = std::cos(angle), s = std::sin(angle);
  auto turn = [&](ModelPoint* p) {
    WorldToPlane(&from, p, false);
    const double x = p->x, y = p->y;
    p->x = x * c + y * s;
    p->y = -x * s + y * c;
    PlaneToWorld(&from, p);
  };
  for (AxisLineRecord& axis : to->axes) {
    turn(&axis.worldStart);
    turn(&axis.worldEnd);
  }
  ComputePlaneFrame(to);
}

namespace {

// Spreads one drag over the four control points according to the key held. The tests run in order,
// so Command wins over Control, then Shift, then Option. With no key only the end on the grabbed
// level moves: dh = 10 on an upper side facing x adds 10 to the x of point 3.
void BezierControlOffsets(const KeyMap keys, std::int16_t edge, std::int16_t fx, std::int16_t fy, double dh,
                          double dv, ModelPoint offsets[4]) {
  for (int i = 0; i < 4; ++i) offsets[i] = {0, 0, 0};
  const bool upper = edge >= 4;
  // Only whether fx and fy are zero matters here, not their sign: dh already has the direction of
  // the drag. dv goes to z.
  const double values[3] = {fx ? dh : 0.0, fy ? dh : 0.0, dv};
  for (int axis = 0; axis < 3; ++axis) {
    const double d = values[axis];
    if (d == 0) continue;
    // The axis is reached by indexing from x, so x, y and z must stay adjacent members of one type
    // in that order.
    auto add = [&](int i, double by) { (&offsets[i].x)[axis] += by; };
    if (FrameKey(keys, kFrameCommandKey)) {
      // The inner points move against each other, for an S shape: a drag of 10 on the upper level
      // gives -10 to point 1 and +10 to point 2, and on the lower level the reverse.
      add(1, upper ? -d : d), add(2, upper ? d : -d);
    } else if (FrameKey(keys, kFrameControlKey)) {
      add(1, d), add(2, d);
    } else if (FrameKey(keys, kFrameShiftKey)) {
      add(0, d), add(3, d);
    } else if (FrameKey(keys, kFrameOptionKey)) {
      if (upper) add(2, d), add(3, d);
      else add(0, d), add(1, d);
    } else {
      add(upper ? 3 : 0, d);
    }
  }
}

// What one drag has gathered so far. dx and dy are offsets from the grabbed side in the base
// plane, dh and dv offsets from the click in the drag plane, and the angle is a running total. The
// click that starts a drag must reset these, as the same record serves for the whole loop.
struct FrameDrag {
  std::int16_t kind;
  std::int16_t edge = -1, corner = -1, fx = 0, fy = 0;
  double dx = 0, dy = 0, angle = 0, previousAngle = 0;
  double dh = 0, dv = 0;
  ModelPoint start{0, 0, 0};
  bool firstAngle = true;
  // Typed values stand until the click that accepts them; a typed bend angle is the
  // bend itself, not a drag to be doubled or turned by the grabbed level.
  bool typed = false;
  bool typedBend = false;
  double bend = 0;
};

// The parameters of the drag as it stands.
void FillFrameParameters(const FrameDrag& d, const double centre[3], const double box[6], bool throughCenter,
                         const KeyMap keys, DeformationParameters* p) {
  *p = DeformationParameters{};
  p->edge = d.edge;
  p->corner = d.corner;
  for (int i = 0; i < 3; ++i) p->centre[i] = centre[i];
  for (int i = 0; i < 6; ++i) p->box[i] = box[i];
  p->throughCenter = throughCenter ? 1 : 0;
  const double H = box[5] - box[2];
  switch (d.kind) {
    case kDeformShear:
    case kDeformTaper:
      p->block[0] = d.dx, p->block[1] = d.dy;
      break;
    case kDeformTwist:
      p->block[0] = throughCenter && d.edge >= 4 ? -d.angle : d.angle;
      break;
    case kDeformBulge:
    case kDeformRadialShear: {
      // The factor is the outward offset over the height, and the arc's angle is its arctangent.
      // With H = 100 and an outward offset of 100 the factor is 1, the angle is pi/4 and the
      // radius 50 / sin(pi/4), about 70.7.
      const double tx = d.fx ? d.fx * d.dx / H : 0, ty = d.fy ? d.fy * d.dy / H : 0;
      const double ax = std::atan(tx), ay = std::atan(ty);
      p->block[0] = ax, p->block[1] = ay;
      p->block[2] = (H / 2) / std::cos(kFrameHalfPi - ax);
      p->block[3] = (H / 2) / std::cos(kFrameHalfPi - ay);
      if (!std::isfinite(p->block[2])) p->block[2] = 0;
      if (!std::isfinite(p->block[3])) p->block[3] = 0;
      break;
    }
    case kDeformRadialBend: {
      // The cursor's angle is doubled when bending about the centre, changes sign for the lower
      // level and is held to one full turn either way. A typed bend replaces the outcome after
      // these steps, so none of them affects it.
      double phi = d.angle;
      if (throughCenter) phi *= 2;
      if (d.edge < 4) phi = -phi;
      phi = std::clamp(phi, -kFrameTwoPi, kFrameTwoPi);
      if (d.typedBend) phi = d.bend;
      p->block[0] = phi;
      // Dividing the height by the angle keeps the arc as long as the object was high: H = 100
      // bent by pi/2 gives a radius of about 63.7. A zero angle has no such radius and gets 0.
      p->block[1] = std::fabs(phi) >= kFrameTiny ? H / phi : 0;
      break;
    }
    case kDeformBezierBend: {
      ModelPoint o[4];
      BezierControlOffsets(keys, d.edge, d.fx, d.fy, d.dh, d.dv, o);
      // The end points sit on the limits and the inner two at their fractions of the height
      // between them. With limits 0 and 90, a lower fraction of one third puts point 1 at 30. With
      // the parallel option just the offsets are stored, without these positions.
      const double heights[4] = {box[2], box[2] + H * gDeformLowerBezier, box[2] + H * gDeformUpperBezier, box[5]};
      for (int i = 0; i < 4; ++i) {
        const ModelPoint base = gBezierBendParallel ? ModelPoint{0, 0, 0} : ModelPoint{centre[0], centre[1], heights[i]};
        p->block[3 * i] = base.x + o[i].x;
        p->block[3 * i + 1] = base.y + o[i].y;
        p->block[3 * i + 2] = base.z + o[i].z;
      }
      break;
    }
    default:
      break;
  }
}

// The readout of a deformation drag, as a typed value would give it: the offsets of
// Shear and Bezier Bend, the scales of Taper, the factors of Bulge and Radial Shear,
// the angles of Twist and Radial Bend.
void ShowFrameReadout(const FrameDrag& d, const DeformationParameters& p) {
  // TakeFrameTypedValues is the inverse of this conversion, so a sign or scale changed in one must
  // be changed in the other.
  const double H = p.box[5] - p.box[2];
  const double xmax = p.box[3], ymax = p.box[4], cx = p.centre[0], cy = p.centre[1];
  ModelPoint shown{0, 0, 0};
  switch (d.kind) {
    case kDeformShear:
      shown = {d.dx, d.dy, 0};
      break;
    case kDeformTaper:
      // With 50 from the centre to the side, a factor of -1 and dx = -25, the scale shown is 1.5,
      // so an outward pull enlarges on either side. A box flat in this direction shows 1 and
      // avoids dividing by zero.
      shown = {std::fabs(xmax - cx) > 0 ? 1 + d.fx * d.dx / (xmax - cx) : 1,
               std::fabs(ymax - cy) > 0 ? 1 + d.fy * d.dy / (ymax - cy) : 1, 0};
      break;
    case kDeformBulge:
    case kDeformRadialShear:
      shown = {d.fx ? d.fx * d.dx / H : 0, d.fy ? d.fy * d.dy / H : 0, 0};
      break;
    case kDeformTwist:
      shown = {-d.angle, 0, 0};
      break;
    case kDeformRadialBend:
      // The bend is taken from the finished parameters, after doubling, sign and clamp, which is
      // why a typed value is stored as the bend itself and not as a cursor angle.
      shown = {-p.block[0], 0, 0};
      break;
    case kDeformBezierBend:
      shown = {d.dh, d.dv, 0};
      break;
    default:
      return;
  }
  const ModelPoint origin{0, 0, 0};
  ShowCursorCoordinates(&shown, &origin, 1);
}

// Typed values of a deformation drag, read as its readout shows them.
void TakeFrameTypedValues(FrameDrag* d, const double values[3], const double centre[3], const double box[6]) {
  const double H = box[5] - box[2];
  // From here on the loop leaves the offsets and angles alone, so moving the mouse to click does
  // not overwrite what was typed.
  d->typed = true;
  switch (d->kind) {
    case kDeformShear:
      d->dx = values[0], d->dy = values[1];
      break;
    case kDeformBezierBend:
      d->dh = values[0], d->dv = values[1];
      break;
    case kDeformTaper:
      // The scale of either side: the offset runs outward from it.
      d->dx = d->fx * (values[0] - 1) * (box[3] - centre[0]);
      d->dy = d->fy * (values[1] - 1) * (box[4] - centre[1]);
      break;
    case kDeformTwist:
      d->angle = -values[0];
      break;
    case kDeformRadialBend:
      d->typedBend = true;
      d->bend = -values[0];
      break;
    default:
      // Bulge and Radial Shear: the factor is the tangent of the arc's angle, the same
      // outward swell on either side.
      if (d->fx) d->dx = d->fx * values[0] * H;
      if (d->fy) d->dy = d->fy * values[1] * H;
      break;
  }
}

}  // namespace

void AccumulateDragAngle(bool first, double* accumulated, double* previous, const double centre[2],
                         const double cursor[2]) {
  // The first call only sets the reference and clears the total. Later calls add the change since
  // the previous reading, so the total can run past a full turn, which a single reading cannot
  // show.
  const double a = -LineAngle2D(centre[0], centre[1], cursor[0], cursor[1]);
  if (first) {
    *previous = a;
    *accumulated = 0;
    return;
  }
  // A reading that jumps from 3.0 to -3.0 has passed the half turn. The previous one is then
  // shifted by a full turn to about -3.28, and the total grows by 0.28 instead of falling by 6.
  if ((a < 0) != (*previous < 0) && a != 0 && *previous != 0) {
    if (std::fabs(*previous) <= kFrameHalfPi)
      *previous = -*previous;
    else
      *previous += *previous <= 0 ? kFrameTwoPi : -kFrameTwoPi;
  }
  *accumulated = *accumulated - *previous + a;
  *previous = a;
}

void ObjectExtentsInPlane(std::int16_t window, const std::int32_t* objects, std::int32_t count,
                          const ReferencePlane* plane, double centre[3], double box[6], std::int16_t withZ) {
  // The first point sets both ends of the box; starting from zeros would draw the plane's origin
  // into it. With no points at all, box and centre stay 0.
  bool any = false;
  for (int i = 0; i < 6; ++i) box[i] = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    const ObjectRecord& o = gWindowRecords[window].project.objects[objects[k]];
    for (std::int32_t i = 0; i <= o.lastPoint; ++i) {
      ModelPoint p = o.points[i];
      WorldToPlane(plane, &p, false);
      const double v[3] = {p.x, p.y, p.z};
      for (int a = 0; a < 3; ++a) {
        if (!any || v[a] < box[a]) box[a] = v[a];
        if (!any || v[a] > box[a + 3]) box[a + 3] = v[a];
      }
      any = true;
    }
  }
  // The centre is taken before the limits are applied, so its z is the middle of the objects and
  // not of the limits.
  for (int a = 0; a < 3; ++a) centre[a] = (box[a] + box[a + 3]) / 2;
  // The limits are fractions of the full height: objects from 0 to 200 with fractions 0.25 and
  // 0.75 get limits 50 and 150.
  if (withZ) {
    const double zmin = box[2], zmax = box[5];
    box[2] = zmin + (zmax - zmin) * gDeformLowerLimit;
    box[5] = zmin + (zmax - zmin) * gDeformUpperLimit;
  }
}

void BuildFramePoints(ModelPoint* points, const double centre[3], const double box[6], std::int16_t n) {
  // This order fixes the numbering used elsewhere: side k runs from corner k to the next, so side
  // 0 lies at maximum x, 1 at minimum y, 2 at minimum x and 3 at maximum y. HitTestFrame and the
  // offsets of the drag depend on it. The fifth line is the centre.
  const double xs[5] = {box[3], box[3], box[0], box[0], centre[0]};
  const double ys[5] = {box[4], box[1], box[1], box[4], centre[1]};
  const double H = box[5] - box[2];
  for (int line = 0; line < 5; ++line)
    for (int j = 0; j < n; ++j) points[line * n + j] = {xs[line], ys[line], box[2] + j * H / (n - 1)};
}

std::int16_t TrackDeformationFrame(std::int16_t window, std::int32_t h, std::int32_t v, const std::int32_t* objects,
                                   std::int32_t count, std::int16_t kind, ReferencePlane* plane,
                                   DeformationParameters* out) {
  WindowRecord& w = gWindowRecords[window];
  ShowToolPrompt(3, -1);
  const std::int16_t n = FramePointsPerLine(kind);
  double centre[3], box[6];
  ObjectExtentsInPlane(window, objects, count, plane, centre, box, 1);
  // No height is refused, since later steps divide by it. In the plane one flat direction is
  // allowed; only a box flat in both is turned down.
  if (std::fabs(box[5] - box[2]) < kFrameTiny) return -5;
  if (std::fabs(box[3] - box[0]) < kFrameTiny && std::fabs(box[4] - box[1]) < kFrameTiny) return -6;

  PreviewBuffer figure{};
  if (InitPreviewBuffer(&figure) || GrowPreviewBuffer(&figure, static_cast<std::int16_t>(n * 10 + 10))) {
    FreePreviewBuffer(&figure);
    return -1;
  }
  // Entries (a point and a move 0 or line 1 to it): the two level rectangles, then the
  // five lines.
  std::int16_t seg = -1;
  auto entry = [&](int point, std::int16_t command) {
    ++seg;
    figure.segmentStarts[seg] = static_cast<std::int16_t>(point);
    figure.segmentEnds[seg] = command;
  };
  // Each rectangle takes five entries, a move and four lines, the last one back to its first
  // corner. With the 5n entries of the lines that makes 105 for n = 19, within the 200 asked for
  // above.
  for (int level = 0; level < 2; ++level)
    for (int k = 0; k <= 4; ++k) entry((k % 4) * n + (level ? n - 1 : 0), k == 0 ? 0 : 1);
  for (int line = 0; line < 5; ++line)
    for (int j = 0; j < n; ++j) entry(line * n + j, j == 0 ? 0 : 1);
  *figure.lastSegment = seg;
  *figure.lastPoint = static_cast<std::int16_t>(5 * n - 1);
  std::vector<ModelPoint> local(static_cast<std::size_t>(5 * n));
  std::vector<Point> screen(local.size());

  FrameDrag drag;
  drag.kind = kind;
  bool throughCenter = gDeformThroughCenter != 0;
  KeyMap keys{};
  // Each pass starts again from the plain box, so deformations do not pile up from one move to the
  // next. Without deforming, the bare frame is shown for limits and rotation.
  auto rebuild = [&](bool deforming) {
    BuildFramePoints(local.data(), centre, box, n);
    DeformationParameters p{};
    if (deforming) {
      FillFrameParameters(drag, centre, box, throughCenter, keys, &p);
      for (ModelPoint& q : local) DeformPoint(kind, p, FrameKey(keys, kFrameCapsKey), &q);
      if (!drag.typed) ShowFrameReadout(drag, p);
    }
    for (std::size_t i = 0; i < local.size(); ++i) {
      ModelPoint q = local[i];
      PlaneToWorld(plane, &q);
      figure.worldPoints[i] = q;
      figure.pointLinks[i] = 1;
    }
  };
  rebuild(false);
  // Saved once, before any drag plane is set. Each drag replaces the arbitrary plane and the click
  // that ends it restores from here.
  SaveReferencePlanes(window);
  if (BeginDragFigure(window, &figure, h, v) != 0) {
    EndDynamicPreview(window);
    FreePreviewBuffer(&figure);
    ShowError(128, 2);
    return -1;
  }
  // A redraw of the window while the frame is up draws it again.
  InstallPreviewRedrawHook(window, 0, nullptr);
  std::int16_t shown = 0;
  // Two buffers take turns, and the value returned by the swap says which one is filled next; it
  // must also reach EndDragFigure. Only the points are copied, as the lines between them do not
  // change.
  auto redraw = [&](bool deforming, Point where) {
    rebuild(deforming);
    PreviewBuffer& target = shown == 0 ? w.sharedPreview : w.dragPreview;
    for (std::int16_t i = 0; i <= *figure.lastPoint; ++i) target.worldPoints[i] = figure.worldPoints[i];
    shown = SwapDragFigure(window, shown, where.h, where.v);
  };

  enum { kIdle, kLimitDrag, kRotateDrag, kDeformDrag } state = kIdle;
  // The rotation turns the base plane copy from where it was at the click.
  ReferencePlane rotationBase = *plane;
  double rotationCentre[2] = {0, 0}, rotationAngle = 0, rotationPrevious = 0;
  bool rotationFirst = true;
  // The box depends on the direction of the axes, so the objects are measured again in the turned
  // plane. The limits are kept aside and put back, because the user may have moved them.
  auto rotate = [&](double angle) {
    TurnPlaneCopy(rotationBase, angle, plane);
    const double zlo = box[2], zhi = box[5];
    ObjectExtentsInPlane(window, objects, count, plane, centre, box, 0);
    box[2] = zlo, box[5] = zhi;
    centre[2] = (zlo + zhi) / 2;
  };
  // The box as it was at the click. Moves are added to this copy and not to the current box, so
  // repeated moves do not add up.
  double clickBox[6] = {0};
  double clickY = 0;
  bool upperLimit = false;
  bool limitTyped = false, rotationTyped = false;
  // The limit moved by d from where it was at the click, never past the other one.
  auto moveLimit = [&](double d) {
    if (upperLimit)
      box[5] = std::max(box[2], clickBox[5] + d);
    else
      box[2] = std::min(box[5], clickBox[2] + d);
  };
  std::int16_t result = 0;
  bool cursorSet = false;
  // The wait also ends when Shift, Caps Lock, Option, Control or Command changes, so
  // the preview and the cursor follow the keys without a move of the mouse.
  const std::int16_t savedKind = gToolInputKind;
  const std::uint32_t savedMask = gWatchedKeyMask;
  gToolInputKind = 16;
  // Bits 0 to 3 and 15, that is 0x800F.
  gWatchedKeyMask = (1u << (kFrameShiftKey - 32)) | (1u << (kFrameCapsKey - 32)) | (1u << (kFrameOptionKey - 32)) |
                    (1u << (kFrameControlKey - 32)) | (1u << (kFrameCommandKey - 32));
  for (;;) {
    Point where{};
    ModelPoint cursor{0, 0, 0};
    const std::int16_t input = TrackToolInput(window, 0, 1, gToolInputKind, &where, nullptr, &cursor);
    GetKeys(keys);
    if (input == kInputTyped) {
      double values[3] = {0, 0, 0};
      if (!TakeTypedCoordinates(values)) continue;
      if (state == kRotateDrag) {
        // TurnPlaneCopy turns clockwise for positive angles, so the sign is changed to make a
        // positive typed value turn counter-clockwise.
        rotationAngle = -values[0];
        rotationTyped = true;
        rotate(rotationAngle);
        redraw(false, where);
      } else if (state == kLimitDrag) {
        limitTyped = true;
        moveLimit(values[0]);
        redraw(false, where);
      } else if (state == kDeformDrag) {
        TakeFrameTypedValues(&drag, values, centre, box);
        redraw(true, where);
      }
      continue;
    }
    if (input == kInputTakeBack || input == kInputViewChanged) continue;
    // Any other input cancels the tool. Leaving by break matters here: the input kind, the key
    // mask and the preview are put back after the loop.
    if (input != kInputPoint) {
      SysBeep(2);
      result = -999;
      break;
    }
    // A click is first handled like a move, so the preview and the values already stand at the
    // clicked point when the click is acted on below.
    const bool clicked = gClickCount >= 1;
    if (state == kLimitDrag) {
      if (!limitTyped) {
        ModelPoint c = cursor;
        WorldToPlane(WindowReferencePlane(window, kPlaneCodeArbitrary), &c, false);
        const double d = c.y - clickY;
        moveLimit(d);
        ShowReadoutLength(d);
      }
      redraw(false, where);
    } else if (state == kRotateDrag && rotationTyped) {
      redraw(false, where);
    } else if (state == kRotateDrag) {
      ModelPoint u = cursor;
      WorldToPlane(&rotationBase, &u, false);
      const double cur[2] = {u.x, u.y};
      AccumulateDragAngle(rotationFirst, &rotationAngle, &rotationPrevious, rotationCentre, cur);
      rotationFirst = false;
      rotate(rotationAngle);
      // Shown as it would be typed: a typed t turns by -t.
      ShowReadoutAngle(-rotationAngle);
      redraw(false, where);
    } else if (state == kDeformDrag && drag.typed) {
      // Typed values stand; Shift and Caps Lock still change the preview.
      throughCenter = (gDeformThroughCenter != 0) != FrameKey(keys, kFrameShiftKey);
      redraw(true, where);
    } else if (state == kDeformDrag) {
      // Shift reverses the option while it is held. The value is worked out afresh from the option
      // each time, so letting go brings it back.
      throughCenter = (gDeformThroughCenter != 0) != FrameKey(keys, kFrameShiftKey);
      ModelPoint u = cursor;
      WorldToPlane(plane, &u, false);
      const double xmax = box[3], xmin = box[0], ymax = box[4], ymin = box[1];
      drag.dx = drag.dy = 0;
      const std::int16_t c = drag.corner, e = drag.edge;
      // Offsets count from the grabbed side, not from the click. Corner 5 is corner 1 of the upper
      // level, so they are taken from maximum x and minimum y; a side gives an offset in one
      // direction only.
      if (c >= 0) {
        drag.dx = u.x - (c % 4 <= 1 ? xmax : xmin);
        drag.dy = u.y - (c % 4 == 1 || c % 4 == 2 ? ymin : ymax);
      } else {
        if (e % 4 == 0) drag.dx = u.x - xmax;
        if (e % 4 == 2) drag.dx = u.x - xmin;
        if (e % 4 == 1) drag.dy = u.y - ymin;
        if (e % 4 == 3) drag.dy = u.y - ymax;
      }
      if (kind == kDeformTwist) {
        const double ctr[2] = {centre[0], centre[1]}, cur[2] = {u.x, u.y};
        AccumulateDragAngle(drag.firstAngle, &drag.angle, &drag.previousAngle, ctr, cur);
        drag.firstAngle = false;
      } else if (kind == kDeformRadialBend || kind == kDeformBezierBend) {
        const ReferencePlane* dragPlane = WindowReferencePlane(window, kPlaneCodeArbitrary);
        ModelPoint c2 = cursor;
        WorldToPlane(dragPlane, &c2, false);
        if (kind == kDeformBezierBend) {
          if (drag.firstAngle) drag.start = c2, drag.firstAngle = false;
          drag.dh = c2.x - drag.start.x;
          drag.dv = c2.y - drag.start.y;
        } else {
          // The bend is measured about the end opposite the grabbed level, or the middle when
          // bending through the centre. With limits 0 and 100, a grab on the upper level turns
          // about height 0. The pivot goes through world coordinates into the drag plane, where
          // the cursor is read.
          const double zPivot = throughCenter ? (box[2] + box[5]) / 2 : e >= 4 ? box[2] : box[5];
          ModelPoint pivot{centre[0], centre[1], zPivot};
          PlaneToWorld(plane, &pivot);
          WorldToPlane(dragPlane, &pivot, false);
          const double ctr[2] = {pivot.x, pivot.y}, cur[2] = {c2.x, c2.y};
          AccumulateDragAngle(drag.firstAngle, &drag.angle, &drag.previousAngle, ctr, cur);
          drag.firstAngle = false;
        }
      }
      redraw(true, where);
    }
    if (!clicked) {
      if (state == kIdle) {
        // Screen positions are worked out anew from the current frame, as a moved limit, a
        // rotation or a changed view shifts them.
        for (std::size_t i = 0; i < screen.size(); ++i) {
          ModelPoint q = figure.worldPoints[i];
          WorldToWindowPoint(window, &q, &screen[i]);
        }
        ShowFrameCursor(HitTestFrame(screen, where, n, FrameKey(keys, kFrameOptionKey)), &cursorSet);
      }
      continue;
    }
    if (cursorSet) ShowFrameCursor(FrameHit{}, &cursorSet);
    if (state == kDeformDrag) {
      RestoreSavedReferencePlanes(window);
      break;
    }
    // Ending a limit or rotation drag returns to idle with the changed box or plane kept, so
    // several adjustments can be made before the deformation itself.
    if (state == kLimitDrag || state == kRotateDrag) {
      RestoreSavedReferencePlanes(window);
      state = kIdle;
      ShowToolPrompt(3, -1);
      continue;
    }
    // Idle: what is under the click.
    for (std::size_t i = 0; i < screen.size(); ++i) {
      ModelPoint q = figure.worldPoints[i];
      WorldToWindowPoint(window, &q, &screen[i]);
    }
    const bool option = FrameKey(keys, kFrameOptionKey);
    const FrameHit hit = HitTestFrame(screen, where, n, option);
    if (hit.edge < 0 && hit.corner < 0) continue;
    if (option) {
      if (hit.edge >= 8) {
        // Taken from the plane as it now is, so a second rotation adds to the first.
        rotationBase = *plane;
        rotationCentre[0] = centre[0], rotationCentre[1] = centre[1];
        rotationAngle = rotationPrevious = 0;
        rotationFirst = true;
        rotationTyped = false;
        ShowToolPrompt(6, -1);
        SetFrameDragPlane(window, 2, hit.edge, box, centre, plane);
        state = kRotateDrag;
        continue;
      }
      upperLimit = hit.edge >= 4 && hit.edge < 8;
      ShowToolPrompt(upperLimit ? 5 : 4, -1);
      for (int i = 0; i < 6; ++i) clickBox[i] = box[i];
      SetFrameDragPlane(window, 5, hit.edge < 0 ? 0 : hit.edge, box, centre, plane);
      // The click measured on the drag plane itself, as the moves that follow are.
      ModelPoint c = PointOnDragPlane(window, where);
      WorldToPlane(WindowReferencePlane(window, kPlaneCodeArbitrary), &c, false);
      clickY = c.y;
      limitTyped = false;
      state = kLimitDrag;
      continue;
    }
    // The level is read from the edge, so a hit without one starts no deformation.
    if (hit.edge < 0 || hit.edge >= 8) continue;
    drag.edge = hit.edge;
    drag.corner = hit.corner;
    DeformationDirections(kind, hit.corner, hit.edge, &drag.fx, &drag.fy);
    const std::int16_t type = kind == kDeformRadialBend ? 5 : kind == kDeformBezierBend ? 6 : kind == kDeformTwist ? 2 : 1;
    SetFrameDragPlane(window, type, hit.edge, box, centre, plane);
    drag.firstAngle = true;
    drag.angle = 0;
    drag.dx = drag.dy = drag.dh = drag.dv = 0;
    drag.typed = drag.typedBend = false;
    ShowToolPrompt(7, -1);
    state = kDeformDrag;
    // The angles and the Bezier offsets count from the click itself, taken on the drag plane.
    if (kind == kDeformTwist || kind == kDeformRadialBend || kind == kDeformBezierBend) {
      const ModelPoint u = PointOnDragPlane(window, where);
      if (kind == kDeformTwist) {
        ModelPoint b = u;
        WorldToPlane(plane, &b, false);
        const double ctr[2] = {centre[0], centre[1]}, cur[2] = {b.x, b.y};
        AccumulateDragAngle(true, &drag.angle, &drag.previousAngle, ctr, cur);
      } else {
        const ReferencePlane* dragPlane = WindowReferencePlane(window, kPlaneCodeArbitrary);
        ModelPoint c2 = u;
        WorldToPlane(dragPlane, &c2, false);
        if (kind == kDeformBezierBend) {
          drag.start = c2;
        } else {
          // The same pivot rule as during the moves. The two must stay alike, since the next angle
          // is added as a difference from the one measured here.
          const double zPivot = throughCenter ? (box[2] + box[5]) / 2 : drag.edge >= 4 ? box[2] : box[5];
          ModelPoint pivot{centre[0], centre[1], zPivot};
          PlaneToWorld(plane, &pivot);
          WorldToPlane(dragPlane, &pivot, false);
          const double ctr[2] = {pivot.x, pivot.y}, cur[2] = {c2.x, c2.y};
          AccumulateDragAngle(true, &drag.angle, &drag.previousAngle, ctr, cur);
        }
      }
      drag.firstAngle = false;
    }
  }
  gToolInputKind = savedKind;
  gWatchedKeyMask = savedMask;
  if (cursorSet) ShowFrameCursor(FrameHit{}, &cursorSet);
  RemovePreviewRedrawHook();
  EndDragFigure(window, shown);
  FreePreviewBuffer(&figure);
  if (result != 0) {
    // After an accepted click the planes are already restored; only a cancel in the middle of a
    // drag still has to do it.
    if (state != kIdle) RestoreSavedReferencePlanes(window);
    return result;
  }
  // Built from the same drag, box and keys as the last preview. The keys count here too, since
  // they choose the Bezier points that move.
  FillFrameParameters(drag, centre, box, throughCenter, keys, out);
  return 0;
}

std::int16_t DeformObjectSet(std::int16_t window, std::int32_t h, std::int32_t v, const std::int32_t* objects,
                             std::int32_t count, ReferencePlane* plane) {
  const std::int32_t before = gUndoStepCount;
  DeformationParameters parameters{};
  const std::int16_t tracked = TrackDeformationFrame(window, h, v, objects, count, gDeformKind, plane, &parameters);
  if (tracked == -5) ShowError(130, 59);
  if (tracked == -6) ShowError(130, 60);
  if (tracked != 0) return tracked;
  std::int16_t result = 0;
  // One set of parameters serves every object in the set, and the first failure stops the rest.
  for (std::int32_t i = 0; i < count && result == 0; ++i) result = DeformObject(window, objects[i], plane, parameters);
  // Several steps become one for the user. With 1 step before and three objects of one step each
  // the count reaches 4; the last 3 are joined and the count is set to 2. This also happens after
  // a failure, so the caller can still take them back.
  if (gUndoStepCount - before >= 2) {
    RecordUndoStep(window, kStepCompound, gUndoStepCount - before);
    gUndoStepCount = before + 1;
  }
  return result;
}

namespace {

void DeformGroupObjects(const GroupNode* nodes, std::int32_t node, std::vector<std::int32_t>* out) {
  if (node < 0) return;
  if (nodes[node].kind == kNodeObject) {
    out->push_back(nodes[node].item);
    return;
  }
  const std::int32_t first = nodes[node].item;
  std::int32_t c = first;
  // Members are linked by next, in a ring or ending with a negative index; both end the loop. The
  // guard bounds it should a damaged chain never come back to its first member.
  for (int guard = 0; c >= 0 && guard < 1000000; ++guard) {
    DeformGroupObjects(nodes, c, out);
    c = nodes[c].next;
    if (c == first) break;
  }
}

bool DeformAsk(std::int16_t window, const std::vector<std::int32_t>& objects) {
  // The question is put at most once for a set, at the first object carrying such blocks; a set
  // without any goes ahead unasked.
  for (std::int32_t o : objects)
    if (HasObjectBlocks(&gWindowRecords[window].project.objects[o], kBlockAll)) return AskKeepDubiousResult(14) == 1;
  return true;
}

}  // namespace

std::int16_t DoDeformationTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  bool picked = false;
  // An existing selection is used as it is. Only a pick made here from the click is cleared at the
  // end.
  if (w.pickList->last < 0) {
    Point local = WindowLocalPoint(window, h, v);
    const std::int16_t level = gCurrentPickLevel == 4 || gCurrentPickLevel == 5 ? gCurrentPickLevel : 4;
    PickEntityAtPoint(window, level, &local, 0);
    if (w.pickList->last < 0) return 0;
    picked = true;
  }
  // Counting from zero lets a failure take back exactly the steps made by this run.
  gUndoStepCount = 0;
  ReferencePlane plane{};
  CopyDeformBasePlane(window, &plane);
  std::int16_t result = 0;
  if (gDeformAllAtOnce) {
    std::vector<std::int32_t> objects;
    for (std::int16_t i = 0; i <= w.pickList->last; ++i) {
      const PickEntry& e = w.pickList->entries[i];
      if ((e.kind == kPickObject || e.kind == kPickAreaObject) && e.object >= 0) objects.push_back(e.object);
    }
    // Nothing gathered (only groups picked): nothing to frame.
    if (!objects.empty() && DeformAsk(window, objects))
      result = DeformObjectSet(window, h, v, objects.data(), static_cast<std::int32_t>(objects.size()), &plane);
  } else {
    for (std::int16_t i = 0; i <= w.pickList->last && result == 0; ++i) {
      const PickEntry e = w.pickList->entries[i];
      std::vector<std::int32_t> objects;
      if (e.kind == kPickGroup) {
        DeformGroupObjects(w.project.groupNodes, e.subEntity, &objects);
      } else if ((e.kind == kPickObject || e.kind == kPickAreaObject) && e.object >= 0) {
        // An object whose top group is picked too goes with the group.
        const std::int32_t top = TopLevelGroupOf(w.project.groupNodes, w.project.objects[e.object].groupNode);
        bool inGroup = false;
        for (std::int16_t j = 0; j <= w.pickList->last; ++j)
          if (w.pickList->entries[j].kind == kPickGroup && w.pickList->entries[j].subEntity == top) inGroup = true;
        if (inGroup) continue;
        objects.push_back(e.object);
      }
      // Declining skips this set only, and the loop goes on with the next entry.
      if (objects.empty() || !DeformAsk(window, objects)) continue;
      // A frame turned for one set stays with that set: each starts on the base plane.
      ReferencePlane own = plane;
      result = DeformObjectSet(window, h, v, objects.data(), static_cast<std::int32_t>(objects.size()), &own);
    }
  }
  // A failure or cancel in any frame takes back the earlier sets as well: cancelling the third
  // undoes the first two.
  if (result != 0 && gUndoStepCount > 0) {
    for (; gUndoStepCount > 0; --gUndoStepCount) UndoLastStep(window, w.journal, w.journalEnd, w.journalNewest, 1);
    RefreshUndoMenuText(window);
    ClearRedoJournal();
  }
  if (picked) ClearPickList(window, w.pickList, 1);
  // 1 means nothing failed or was cancelled, even if every set was skipped.
  return result == 0 ? 1 : 0;
}

// Gives the cursor resource for a hit, 0 for none. With Option the edge decides between corner
// line, upper level and lower level. Without it the corner is tested before the edge, because a
// hit near a corner can carry both.
std::int16_t DeformFrameCursor(std::int16_t edge, std::int16_t corner, bool option) {
  if (edge < 0 && corner < 0) return 0;
  if (option) {
    if (edge >= 8) return 406;
    if (edge >= 4) return 405;
    return 404;
  }
  if (corner >= 0) return 400;
  return edge >= 8 ? 0 : 402;
}
