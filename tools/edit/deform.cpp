/*
 * Bends, twists, shears, tapers or bulges one object by moving its points one at a time inside a
 * box given in reference plane coordinates. DeformObject is the driver: it optionally meshes the
 * object first, makes sure an undo step exists, then takes each point into the plane, through
 * DeformPoint and back to the world, and optionally triangulates the result. DeformPoint gets
 * signed directions from DeformationDirections and handles each kind itself except the Bezier
 * bend, which has its own helpers. The kind, the mesh and triangulate switches and the Bezier
 * settings are globals that must be set before the call, while the box, centre and amounts come in
 * the parameters.
 */
#include "tools/edit/deform.h"

#include <algorithm>
#include <cmath>

#include "base/busy.h"
#include "base/errors.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "solids/facemesh.h"
#include "solids/triangulate.h"
#include "toolbox/events.h"
#include "tools/edit/meshtool.h"
#include "tools/options/deformoptions.h"
#include "tools/options/modelingdialogs.h"
#include "views/objectdraw.h"
#include "views/planes.h"

namespace {

// Serves as a floor for divisors and angles. Height tests are written as !(H >= kDeformTiny) so
// that a NaN height is turned away too.
constexpr double kDeformTiny = 1.1754944e-38;
// Angles, bends and extents below this leave the points alone.
constexpr double kDeformNegligible = 1e-9;
// An index into the KeyMap bits: 33 >> 3 is byte 4 and 33 & 7 is bit 1.
constexpr int kDeformCapsLockKey = 33;

// Any axis other than 0 or 1 means z. This form returns a reference, so callers can assign through
// it.
double& DeformCoordinate(ModelPoint& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }
double DeformCoordinate(const ModelPoint& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

struct DeformUV {
  double u, v;
};

// One cubic, or two quadratics joined at the middle of C1 and C2.
DeformUV DeformBezier2D(const DeformUV c[4], double t, bool cubic) {
  // The four weights add up to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
  if (cubic) {
    const double s = 1 - t;
    const double k0 = s * s * s, k1 = 3 * t * s * s, k2 = 3 * t * t * s, k3 = t * t * t;
    return {k0 * c[0].u + k1 * c[1].u + k2 * c[2].u + k3 * c[3].u, k0 * c[0].v + k1 * c[1].v + k2 * c[2].v + k3 * c[3].v};
  }
  // The two quadratics share m as an end. Because m lies on the line from C1 to C2, the curve
  // passes through it without a kink.
  const DeformUV m{(c[1].u + c[2].u) / 2, (c[1].v + c[2].v) / 2};
  const DeformUV *a, *b, *e;
  double u;
  // Each half stretches its part of t to 0..1, so t = 0.75 is u = 0.5 on the second quadratic. At
  // exactly 0.5 the second half starts with u = 0, which gives m.
  if (t < 0.5) {
    a = &c[0], b = &c[1], e = &m, u = 2 * t;
  } else {
    a = &m, b = &c[2], e = &c[3], u = 2 * (t - 0.5);
  }
  const double s = 1 - u;
  return {s * s * a->u + 2 * u * s * b->u + u * u * e->u, s * s * a->v + 2 * u * s * b->v + u * u * e->v};
}

// Runs x, y and z separately through the 2D evaluator with v left at 0, so both curve forms are
// defined in one place.
ModelPoint DeformBezier3D(const ModelPoint c[4], double t, bool cubic) {
  ModelPoint out{};
  for (int axis = 0; axis < 3; ++axis) {
    const DeformUV uv[4] = {{DeformCoordinate(c[0], axis), 0}, {DeformCoordinate(c[1], axis), 0},
                            {DeformCoordinate(c[2], axis), 0}, {DeformCoordinate(c[3], axis), 0}};
    DeformCoordinate(out, axis) = DeformBezier2D(uv, t, cubic).u;
  }
  return out;
}

// The right-hand unit normal of a leg (u to the right, v up); zero legs take none.
bool DeformRightNormal(const DeformUV& a, const DeformUV& b, DeformUV* n) {
  // For a leg going straight up, (0,0) to (0,1), the normal is (1,0). When the result is false *n
  // is not written, so the caller must fill it in.
  const double du = b.u - a.u, dv = b.v - a.v, len = std::hypot(du, dv);
  if (len < 1e-12) return false;
  *n = {dv / len, -du / len};
  return true;
}

// Where the two offset lines (through p + n1 d along leg 1 and q + n2 d along leg 2) meet;
// false when they are parallel.
bool DeformMeetOffsets(const DeformUV& p1, const DeformUV& d1, const DeformUV& p2, const DeformUV& d2, DeformUV* out) {
  // The cross product is compared with the product of the leg lengths, which makes the parallel
  // test independent of scale. For p1 (1,0), d1 (0,1), p2 (0,2), d2 (1,0), den is -1 and t is 2,
  // so the lines meet at (1,2).
  const double den = d1.u * d2.v - d1.v * d2.u;
  const double scale = std::hypot(d1.u, d1.v) * std::hypot(d2.u, d2.v);
  if (std::fabs(den) <= 1e-12 * scale) return false;
  const double t = ((p2.u - p1.u) * d2.v - (p2.v - p1.v) * d2.u) / den;
  *out = {p1.u + d1.u * t, p1.v + d1.v * t};
  return true;
}

void DeformBezierBendPoint(const DeformationParameters& p, std::int16_t fy, bool cubic,
                           ModelPoint* point) {
  const double zlo = p.box[2], zhi = p.box[5], H = zhi - zlo;
  // When both directions are set, y wins.
  const int a = fy != 0 ? 1 : 0;  // the bend plane's horizontal coordinate
  const double n = DeformCoordinate(*point, a) - p.centre[a];
  const double z = point->z;
  // Here the block holds offsets, and every point gets its own control polygon built around its
  // own x and y. With zero offsets, Bezier heights of 1/3 and 2/3 and the cubic form, a point
  // inside the box comes back unchanged.
  if (gBezierBendParallel) {
    ModelPoint c[4];
    const double heights[4] = {zlo, zlo + H * gDeformLowerBezier, zlo + H * gDeformUpperBezier, zhi};
    for (int i = 0; i < 4; ++i)
      c[i] = {point->x + p.block[3 * i], point->y + p.block[3 * i + 1], heights[i] + p.block[3 * i + 2]};
    // Outside the box the curve continues straight along its end leg. The leg runs inward from the
    // end, so the negative distance moves the point outward: with zhi = 10 and z = 12, d is -2.
    // The normal offset is 0 because the polygon already goes through the point's own position.
    if (z > zhi)
      ExtendAlongOffsetTangent(a, 2, c[3], c[2], point, 0, zhi - z);
    else if (z < zlo)
      ExtendAlongOffsetTangent(a, 2, c[0], c[1], point, 0, z - zlo);
    else
      *point = DeformBezier3D(c, H > 0 ? (z - zlo) / H : 0, cubic);
    return;
  }
  // In this mode the block holds the control points themselves, in plane coordinates, and a point
  // keeps its signed distance n from the centre line as an offset from the curve.
  ModelPoint control[4];
  for (int i = 0; i < 4; ++i) control[i] = {p.block[3 * i], p.block[3 * i + 1], p.block[3 * i + 2]};
  if (z > zhi) {
    ExtendAlongOffsetTangent(a, 2, control[3], control[2], point, n, zhi - z);
    return;
  }
  if (z < zlo) {
    // The offset is negated here but not above the box: this leg points up and the top one points
    // down, so their left-hand normals are opposite. Both signs agree with the right-hand normals
    // used inside the box.
    ExtendAlongOffsetTangent(a, 2, control[0], control[1], point, -n, z - zlo);
    return;
  }
  DeformUV c[4];
  for (int i = 0; i < 4; ++i) c[i] = {DeformCoordinate(control[i], a), control[i].z};
  // Leg normals; a leg of no length borrows its neighbour's.
  DeformUV normal[3];
  bool has[3];
  for (int i = 0; i < 3; ++i) has[i] = DeformRightNormal(c[i], c[i + 1], &normal[i]);
  // Two passes are needed when two neighbouring legs have no length. If only leg 2 is good, the
  // first pass fills leg 1 and the second fills leg 0 from it.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < 3; ++i)
      if (!has[i]) {
        if (i > 0 && has[i - 1]) normal[i] = normal[i - 1], has[i] = true;
        else if (i < 2 && has[i + 1]) normal[i] = normal[i + 1], has[i] = true;
      }
  // With all four control points in one place there is no direction to borrow, so the normal of an
  // upright leg is used.
  for (int i = 0; i < 3; ++i)
    if (!has[i]) normal[i] = {1, 0};
  DeformUV shifted[4];
  // The whole control polygon is shifted sideways by n: the ends move along the normal of their
  // single leg, and each inner point goes to where its two shifted legs meet.
  shifted[0] = {c[0].u + n * normal[0].u, c[0].v + n * normal[0].v};
  shifted[3] = {c[3].u + n * normal[2].u, c[3].v + n * normal[2].v};
  for (int k = 1; k <= 2; ++k) {
    const DeformUV d1{-normal[k - 1].v, normal[k - 1].u};  // along leg k - 1
    const DeformUV d2{-normal[k].v, normal[k].u};
    const DeformUV p1{c[k].u + n * normal[k - 1].u, c[k].v + n * normal[k - 1].v};
    const DeformUV p2{c[k].u + n * normal[k].u, c[k].v + n * normal[k].v};
    // On a straight run p1 and p2 coincide, so p2 is already the shifted corner.
    if (!DeformMeetOffsets(p1, d1, p2, d2, &shifted[k])) shifted[k] = p2;
  }
  // The height in the box becomes the curve parameter: z = 2.5 in a box from 0 to 10 gives t =
  // 0.25. Only the bend coordinate and z are replaced; the other horizontal coordinate stays.
  const DeformUV r = DeformBezier2D(shifted, H > 0 ? (z - zlo) / H : 0, cubic);
  DeformCoordinate(*point, a) = r.u;
  point->z = r.v;
}

}  // namespace

// Turns the picked corner or edge into a factor of -1, 0 or 1 for x and y. A corner of 0 or more
// takes precedence over the edge, except for the radial bend, which looks at the edge alone, and
// the twist, which needs no direction.
void DeformationDirections(std::int16_t kind, std::int16_t corner, std::int16_t edge, std::int16_t* fx,
                           std::int16_t* fy) {
  *fx = *fy = 0;
  // Numbers from 4 up fold onto the first four, so corner 6 acts as corner 2 and gives -1 in both
  // directions for a taper.
  const std::int16_t c = corner >= 4 ? static_cast<std::int16_t>(corner - 4) : corner;
  const std::int16_t e = edge >= 4 ? static_cast<std::int16_t>(edge - 4) : edge;
  switch (kind) {
    case kDeformTwist:
      return;
    case kDeformTaper:
    case kDeformBulge:
      if (c >= 0) {
        *fx = c <= 1 ? 1 : -1;
        *fy = c == 0 || c == 3 ? 1 : -1;
      } else {
        if (e == 0) *fx = 1;
        if (e == 1) *fy = -1;
        if (e == 2) *fx = -1;
        if (e == 3) *fy = 1;
      }
      return;
    case kDeformRadialBend:
      if (e == 0 || e == 2) *fx = 1;
      if (e == 1 || e == 3) *fy = 1;
      return;
    default:
      if (c >= 0) {
        *fx = *fy = 1;
      } else {
        if (e == 0 || e == 2) *fx = 1;
        if (e == 1 || e == 3) *fy = 1;
      }
      return;
  }
}

// Puts the point at pointA, moved n along the left-hand normal of the leg to pointB and d along
// the leg; a negative d goes away from pointB. Only coordinates a and b are written, and a leg of
// no length leaves the point as it was.
void ExtendAlongOffsetTangent(int a, int b, const ModelPoint& pointA, const ModelPoint& pointB, ModelPoint* point,
                              double n, double d) {
  const double au = DeformCoordinate(pointA, a), av = DeformCoordinate(pointA, b);
  const double du = DeformCoordinate(pointB, a) - au, dv = DeformCoordinate(pointB, b) - av;
  const double len = std::hypot(du, dv);
  if (len < 1e-12) return;
  // The left-hand normal.
  const double lu = -dv / len, lv = du / len;
  DeformCoordinate(*point, a) = au + n * lu + du * d / len;
  DeformCoordinate(*point, b) = av + n * lv + dv * d / len;
}

void DeformPoint(std::int16_t kind, const DeformationParameters& p, bool cubic, ModelPoint* point) {
  std::int16_t fx = 0, fy = 0;
  DeformationDirections(kind, p.corner, p.edge, &fx, &fy);
  const double xmin = p.box[0], ymin = p.box[1], zlo = p.box[2], xmax = p.box[3], ymax = p.box[4], zhi = p.box[5];
  const double cx = p.centre[0], cy = p.centre[1];
  const double H = zhi - zlo;
  if (!(H >= kDeformTiny)) return;
  const bool T = p.throughCenter != 0, upper = p.edge >= 4;
  // Clamping makes points above or below the box move like the box's nearest end. The two bends
  // don't use s and treat such points themselves.
  const double s = std::clamp(point->z - zlo, 0.0, H);
  const double h = T ? H / 2 : H;
  // The end on the picked edge's side gets full weight and the other end none. At a quarter of the
  // height the weight is 0.25 for an upper edge and 0.75 for a lower one.
  const double ramp = upper ? s / H : 1 - s / H;  // the weight without the through-center flag
  ModelPoint& q = *point;
  switch (kind) {
    case kDeformShear: {
      // Through the center, the weight runs from -1 to 1 with 0 at mid-height, so the two halves
      // shift in opposite directions.
      const double w = T ? (upper ? s / h - 1 : 1 - s / h) : ramp;
      if (fx) q.x += fx * p.block[0] * w;
      if (fy) q.y += fy * p.block[1] * w;
      return;
    }
    case kDeformTaper: {
      const double o = T ? std::fabs(h - s) / h : ramp;
      // Dividing by the half width makes the amount a distance at the side: half width 4, amount 2
      // and full weight give a scale of 1.5, which moves that side by 2. A box with no width is
      // skipped to avoid the division.
      if (fx && std::fabs(xmax - cx) > kDeformNegligible) q.x = cx + (1 + fx * p.block[0] / (xmax - cx) * o) * (q.x - cx);
      if (fy && std::fabs(ymax - cy) > kDeformNegligible) q.y = cy + (1 + fy * p.block[1] / (ymax - cy) * o) * (q.y - cy);
      return;
    }
    case kDeformTwist: {
      // Through the center the angle is full at the bottom, 0 in the middle and reversed at the
      // top. A positive angle turns clockwise in x and y: (1,0) turned by 90 degrees becomes
      // (0,-1).
      const double a = p.block[0] * (T ? (h - s) / h : ramp);
      if (std::fabs(a) < kDeformNegligible) return;
      const double dx = q.x - cx, dy = q.y - cy, c = std::cos(a), sn = std::sin(a);
      q.x = cx + dx * c + dy * sn;
      q.y = cy - dx * sn + dy * c;
      return;
    }
    case kDeformBulge:
    case kDeformRadialShear: {
      const double gx = 2 * p.block[0], gy = 2 * p.block[1];
      if ((fx && std::fabs(gx) < kDeformTiny) || (fy && std::fabs(gy) < kDeformTiny)) return;
      const double hh = H / 2;
      // X is 1 at both ends and 0 at mid-height. Subtracting cos(gx) holds the ends and moves the
      // middle most; subtracting 1, for through-center, holds the middle and moves the ends.
      const double X = std::fabs(hh - s) / hh;
      const double bx = T ? 1 : std::cos(gx), by = T ? 1 : std::cos(gy);
      // The bulge scales the shift by the distance from the centre, so opposite sides move in
      // opposite directions; the radial shear shifts every point at the same height equally.
      if (kind == kDeformBulge) {
        if (fx && xmax - xmin > kDeformNegligible)
          q.x += p.block[2] * (std::cos(X * gx) - bx) * (q.x - cx) / ((xmax - xmin) / 2);
        if (fy && ymax - ymin > kDeformNegligible)
          q.y += p.block[3] * (std::cos(X * gy) - by) * (q.y - cy) / ((ymax - ymin) / 2);
      } else {
        if (fx) q.x += p.block[2] * (std::cos(X * gx) - bx);
        if (fy) q.y += p.block[3] * (std::cos(X * gy) - by);
      }
      return;
    }
    case kDeformRadialBend: {
      const double phi = p.block[0], r = p.block[1];
      if (std::fabs(phi) < kDeformNegligible || (!fx && !fy)) return;
      const int axis = fx ? 0 : 1;
      // Through the center each half turns by half the angle about mid-height. Otherwise z0 is the
      // end that stays put, and holding the top reverses the angle.
      double phiWork = T ? phi / 2 : phi;
      const double axisAt = (fx ? cx : cy) + r;
      double z0 = (zlo + zhi) / 2;
      if (!T) {
        if (upper) {
          z0 = zlo;
        } else {
          z0 = zhi;
          phiWork = -phiWork;
        }
      }
      const double g = q.z - zlo;
      // sigma is the height used for the angle and stops at the box end; e is the length beyond
      // it, which is carried on straight instead of being bent further.
      double sigma = g, e = 0;
      bool beyond = false;
      if (T) {
        if (q.z > zhi) sigma = H, e = q.z - zhi, beyond = true;
        else if (q.z < zlo) sigma = 0, e = g, beyond = true;
      } else if (upper) {
        // Points past the fixed end stay where they are. Without this return sigma would go
        // negative and bend them the other way.
        if (q.z < zlo) return;
        if (q.z > zhi) sigma = H, e = q.z - zhi, beyond = true;
      } else {
        if (q.z > zhi) return;
        if (q.z < zlo) sigma = 0, e = g, beyond = true;
      }
      const double u = T ? sigma / h - 1 : upper ? sigma / h : 1 - sigma / h;
      const double a = phiWork * u, c = std::cos(a), sn = std::sin(a);
      // d is measured from the bend axis. With an upper edge, centre 0, r = 10 and a 90 degree
      // bend, a top point on the centre line has d = -10 and lands at 10 across and zlo + 10 up.
      const double d = DeformCoordinate(q, axis) - axisAt;
      if (beyond) {
        DeformCoordinate(q, axis) = axisAt + sn * e + c * d;
        q.z = c * e - d * sn + z0;
      } else {
        DeformCoordinate(q, axis) = axisAt + c * d;
        q.z = z0 - d * sn;
      }
      return;
    }
    case kDeformBezierBend:
      if (fx || fy) DeformBezierBendPoint(p, fy, cubic, point);
      return;
    default:
      return;
  }
}

// Returns 0 when done or when the box has no height, -1 when the meshing step could not be
// journalled or the meshing failed, before any point is deformed, and 1 when the final
// triangulation failed.
std::int16_t DeformObject(std::int16_t window, std::int32_t object, const ReferencePlane* plane,
                          const DeformationParameters& parameters) {
  WindowRecord& w = gWindowRecords[window];
  bool journalled = false;
  if (gDeformMeshObject) {
    SpinBusyCursor(1);
    // An open outline only shows the error; the object is still deformed, without the mesh.
    if (ObjectHasOpenOutline(window, object)) {
      ShowError(139, 18);
    } else {
      ObjectRecord* o = &w.project.objects[object];
      // The first face's outline is the default. The first pick entry on this object replaces it
      // with the outline of the segment nearest the click, if one is found.
      std::int32_t outline = o->lastFace >= 0 ? o->faces[0].firstOutline : -1, segment = -1;
      for (std::int16_t i = 0; i <= w.pickList->last; ++i) {
        const PickEntry& e = w.pickList->entries[i];
        if (e.object != object || (e.kind != kPickObject && e.kind != kPickAreaObject)) continue;
        segment = FindSegmentNearClick(o, CachedProjection(window, object), e.click1[0], e.click1[1]);
        if (segment >= 0) outline = o->segments[segment].outline;
        break;
      }
      std::int16_t previousCode = 0, closed = 0;
      const std::int16_t frame =
          outline >= 0 ? SetMeshFrame(window, object, outline, segment, 201, &previousCode, &closed) : 0;
      if (frame == 0) ShowError(139, 18);
      if (frame == 1) {
        // Not meshed without its step: a failure could not take the change back.
        if (!JournalStep(window, kStepObjectChanged, object)) {
          RestoreReferencePlanes(window, previousCode);
          return -1;
        }
        ++gUndoStepCount;
        journalled = true;
        FreeObjectBlocks(&w.project.objects[object], kBlockAll);
        // The object stays in the frame only while it is meshed. It is mapped back and the planes
        // are restored before the result is tested, so the failure path starts from world
        // coordinates too.
        MapObjectToFrame(window, object, true);
        o = &w.project.objects[object];
        double lo[3], hi[3], step[3];
        std::int32_t count[3];
        const std::int16_t meshed =
            MeshObjectFaces(window, object, o, closed, o->lastFace > 0 ? 1 : 0, 0, lo, hi, count, step, 1);
        MapObjectToFrame(window, object, false);
        SpinBusyCursor(1);
        RestoreReferencePlanes(window, previousCode);
        if (!meshed) {
          // Takes back the half-made mesh, then clears the redo journal so that the failed attempt
          // can't be redone, and lowers the step count raised above.
          UndoLastStep(window, w.journal, w.journalEnd, w.journalNewest, 1);
          RefreshUndoMenuText(window);
          ClearRedoJournal();
          --gUndoStepCount;
          return -1;
        }
      }
    }
  }
  ObjectRecord* o = &w.project.objects[object];
  if (!journalled) {
    // An object that could not be meshed is journalled like an unmeshed one.
    const bool blocks = HasObjectBlocks(o, kBlockAll);
    // A step for coordinates alone is enough only when nothing but points will change. Blocks
    // about to be freed or a triangulation need the whole-object step, so the blocks are checked
    // before they are freed.
    RecordUndoStep(window, gDeformTriangulate || blocks ? kStepObjectChanged : kStepCoordinates, object);
    ++gUndoStepCount;
    FreeObjectBlocks(&w.project.objects[object], kBlockAll);
    o = &w.project.objects[object];
  }
  const double H = parameters.box[5] - parameters.box[2];
  if (!(H >= kDeformTiny)) return 0;
  KeyMap keys;
  GetKeys(keys);
  // The key is read once before the loop, so pressing it midway can't give some points the cubic
  // and others the two quadratics.
  const bool cubic = (keys[kDeformCapsLockKey >> 3] >> (kDeformCapsLockKey & 7)) & 1;
  // lastPoint is an index, not a count, so the loop includes it and a value of -1 does nothing.
  for (std::int32_t i = 0; i <= o->lastPoint; ++i) {
    ModelPoint p = o->points[i];
    WorldToPlane(plane, &p, false);
    DeformPoint(gDeformKind, parameters, cubic, &p);
    PlaneToWorld(plane, &p);
    o->points[i] = p;
    if (gDeformKind == kDeformBezierBend) SpinBusyCursor(1);
  }
  if (gDeformTriangulate) {
    // Runs after the loop so that it works on the deformed points.
    if (!TriangulateObject(window, object, gTriangulateAllFaces, gTriangulationMethod, nullptr)) return 1;
  }
  RedrawObjectInViews(window, object, gDeformTriangulate || gDeformMeshObject ? 2 : 3);
  return 0;
}
