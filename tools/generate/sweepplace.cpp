/*
 * Builds the points of a swept object by standing copies of a source section, here called rows,
 * along a path. GenerateSweepPoints ties the steps together: it readies the path or source, stores
 * each path vertex once per source point, then hands over by sweep type. Single segments go to
 * SweepAlongSegment; longer paths go to PlaceSectionsAlongPath, which overwrites the stored
 * vertices row by row while carrying an unscaled working section from corner to corner. If a
 * second source is set, a blend then reshapes the finished rows. With n points per section, point
 * i of the row at vertex j has index j * n + i.
 */
#include "tools/generate/sweepplace.h"

#include <cmath>
#include <new>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/topology.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "solids/sweepcopies.h"
#include "toolbox/sound.h"
#include "tools/generate/sweep.h"
#include "tools/generate/sweepfaces.h"
#include "tools/options/generationdialogs.h"
#include "views/planes.h"

SweepState gSweepState{-1, 0, -1, -1, 0, 1, 0, 0, 1, 0, -1, -1, 0};
std::uint8_t gSweepCheckCrossing = 1;
std::uint8_t gSweepDubiousAsked = 0;
// When set, the default sweep type takes the two-row route of SweepAlongSegment;
// PlaceSectionsAlongPath turns away paths of fewer than three points.
std::uint8_t gSweepSingleSegmentPath = 0;
std::uint8_t gSweepPathChanged = 0;
double gSweepChordSlope = 0;
double gSweepChordIntercept = 0;
std::int16_t gSweepPathOrientation = 1;
std::uint8_t gSweepLastSourceCheck = 1;

namespace {

constexpr double kSweepPi = 3.141592653589793;

// Indexes the project's object array directly with no range check, so an index of -1 must be ruled
// out first, as the callers do for secondSource.
ObjectRecord* placeObject(std::int16_t window, std::int32_t index) {
  return &gWindowRecords[window].project.objects[index];
}

// A whole turn, not the rounded 6.2832, so that a right angle mitres at exactly 45 degrees.
double sweepVectorAngle(double x, double y) {
  double a = std::atan2(y, x);
  // atan2 returns -pi to pi; the shift gives 0 to 2 pi, so (0, -1) yields 3 pi / 2. Callers
  // subtract two of these angles and rely on both using the same range.
  if (a < 0) a += 2 * kSweepPi;
  return a;
}

// The source point's (u, v, w) for the axis kind.
void sourceCoordinates(const ModelPoint& p, const ModelPoint& r, std::int16_t kind, double* u, double* v, double* w) {
  const double x = p.x - r.x, y = p.y - r.y, z = p.z - r.z;
  // u and v span the section's plane and w is the offset out of it. The point (1, 2, 3) with the
  // reference at the origin gives u 2, v 3, w 1 for kind 2, and u 1, v 3, w 2 for kind 3.
  switch (kind) {
    case 2: *u = y, *v = z, *w = x; break;
    case 3: *u = x, *v = z, *w = y; break;
    default: *u = x, *v = y, *w = z; break;
  }
}

// Rotation by -phi about the local z axis: (x cos + y sin, y cos - x sin).
void rotateMinus(double phi, double x, double y, double* ox, double* oy) {
  const double c = std::cos(phi), s = std::sin(phi);
  *ox = x * c + y * s;
  *oy = y * c - x * s;
}

// The tolerance is far wider than the 1e-12 length BuildSweepFrame accepts, so twistSection swaps
// out a nearly coincident point before it can set an erratic axis.
bool sweepCoincident(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) <= 1e-7 && std::fabs(a.y - b.y) <= 1e-7 && std::fabs(a.z - b.z) <= 1e-7;
}

// Turns the working section by -angle about the normal of its plane through the vertex.
void twistSection(std::vector<ModelPoint>& work, std::int32_t n, bool extra, const ModelPoint& vertex, double angle) {
  if (work.size() < 2 || angle == 0) return;
  ModelPoint a = work[0], c = work[1];
  // The frame's arms run from the vertex to two section points, and a point lying on the vertex
  // gives no direction. The last point then stands in for the first, or the third for the second.
  if (sweepCoincident(work[0], vertex))
    a = extra ? work.back() : work[n - 1];
  else if (sweepCoincident(work[1], vertex) && work.size() > 2)
    c = work[2];
  SweepFrame f{};
  // A section in one line with the vertex defines no plane and is left unturned.
  if (!BuildSweepFrame(a, vertex, c, &f, false)) return;
  const double co = std::cos(angle), si = std::sin(angle);
  for (ModelPoint& p : work) {
    double l[3];
    f.local(p, l);
    p = f.world(l[0] * co + l[1] * si, l[1] * co - l[0] * si, l[2]);
  }
}

}  // namespace

// False when A, B and C give no plane; then the previous normal (if any) is kept.
bool BuildSweepFrame(const ModelPoint& a, const ModelPoint& b, const ModelPoint& c, SweepFrame* f,
                     bool haveNormal) {
  // The frame sits at b with x pointing back to a, z normal to the three points and y completing a
  // right-handed set. Since z is x cross (c - b), c falls on the positive y side: a (-1, 0, 0), b
  // at the origin and c (1, 1, 0) give x (-1, 0, 0), z (0, 0, -1), y (0, 1, 0).
  double x[3] = {a.x - b.x, a.y - b.y, a.z - b.z};
  const double lx = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
  if (lx < 1e-12) return false;
  for (double& v : x) v /= lx;
  const double c3[3] = {c.x - b.x, c.y - b.y, c.z - b.z};
  double z[3] = {x[1] * c3[2] - x[2] * c3[1], x[2] * c3[0] - x[0] * c3[2], x[0] * c3[1] - x[1] * c3[0]};
  double lz = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
  // x has unit length, so lz is the distance of c from the line through a and b; the test
  // therefore also catches c lying on b.
  if (lz < 1e-9) {
    if (!haveNormal) return false;
    // Straight on: keep the previous normal, made square to the new x.
    const double dot = f->z[0] * x[0] + f->z[1] * x[1] + f->z[2] * x[2];
    for (int i = 0; i < 3; ++i) z[i] = f->z[i] - dot * x[i];
    lz = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    if (lz < 1e-12) return false;
  }
  for (double& v : z) v /= lz;
  // The frame is written only after every check has passed, so a failed call leaves the caller's
  // frame intact. setFrame depends on this.
  f->origin = b;
  for (int i = 0; i < 3; ++i) f->x[i] = x[i], f->z[i] = z[i];
  f->y[0] = z[1] * x[2] - z[2] * x[1];
  f->y[1] = z[2] * x[0] - z[0] * x[2];
  f->y[2] = z[0] * x[1] - z[1] * x[0];
  return true;
}

// The result is always 0, so a caller can clean up and fail in one return statement. Neither
// object index may be used afterwards.
std::int16_t DropSweepPlacement(std::int16_t window, std::int32_t sourceCopy, std::int32_t newObject,
                                bool memoryShort) {
  if (memoryShort) ReportMemoryError(0, 1);
  DeleteTemporaryObject(window, sourceCopy);
  DeleteTemporaryObject(window, newObject);
  return 0;
}

void PlaceSectionAtSegmentEnd(std::int16_t window, std::int32_t sourceCopy, std::int32_t newObject,
                              std::int32_t pathCopy, std::int16_t axisKind, const ModelPoint* reference,
                              std::int32_t n, std::int16_t end) {
  const ObjectRecord* path = placeObject(window, pathCopy);
  const ObjectRecord* src = placeObject(window, sourceCopy);
  ObjectRecord* dst = placeObject(window, newObject);
  const ModelPoint& p0 = path->points[0];
  const ModelPoint& p1 = path->points[1];
  double s1 = 0, c1 = 0;
  // Each point lands where two lines meet: the perpendicular at the chosen end, and the parallel
  // to the segment at offset u. The v coordinate becomes the height and w is not used.
  PerpendicularAtEnd2D(end, p0.x, p0.y, p1.x, p1.y, &s1, &c1);
  // end counts from 1: end 1 fills points 0 to n - 1, end 2 fills n to 2n - 1.
  const std::int32_t base = (end - 1) * n;
  for (std::int32_t i = 0; i < n && i <= src->lastPoint && base + i <= dst->lastPoint; ++i) {
    double u = 0, v = 0, w = 0;
    sourceCoordinates(src->points[i], *reference, axisKind, &u, &v, &w);
    double s2 = 0, c2 = 0, x = 0, y = 0;
    ParallelLine2D(1, u, p0.x, p0.y, p1.x, p1.y, &s2, &c2);
    IntersectSlopeLines2D(s1, c1, s2, c2, &x, &y);
    dst->points[base + i] = {x, y, v};
  }
}

std::int16_t SweepAlongSegment(std::int16_t window, std::int32_t pathCopy, std::int32_t sourceCopy,
                               std::int32_t newObject, std::int32_t, std::int16_t axisKind,
                               const ModelPoint* reference, std::int32_t n) {
  // The first row must be placed before the scaling and turning below, because those change the
  // source copy in place.
  PlaceSectionAtSegmentEnd(window, sourceCopy, newObject, pathCopy, axisKind, reference, n, 1);
  if (gSweepOptions.sweepType == 1 && gSweepState.secondSource >= 0) {
    // This count also sets where the second row begins, so the second source needs as many points
    // as the first for the rows to follow on directly.
    PlaceSectionAtSegmentEnd(window, gSweepState.secondSource, newObject, pathCopy, axisKind, reference,
                             placeObject(window, gSweepState.secondSource)->lastPoint + 1, 2);
    return 1;
  }
  if (gSweepOptions.scaleSource || gSweepOptions.rotateSource) {
    const double sx = gSweepOptions.scaleSource ? gSweepOptions.scaleX : 1;
    const double sy = gSweepOptions.scaleSource ? gSweepOptions.scaleY : 1;
    const double t = gSweepOptions.rotateSource ? gSweepOptions.rotation : 0;
    ObjectRecord* src = placeObject(window, sourceCopy);
    for (std::int32_t p = 0; p <= src->lastPoint; ++p) {
      const double x = src->points[p].x, y = src->points[p].y;
      // Scales first, then turns by -t about the source's own origin, not about the reference.
      // With scaleX 2 and a quarter turn, (1, 0) becomes (0, -2).
      src->points[p] = {y * sy * std::sin(t) + x * sx * std::cos(t), y * sy * std::cos(t) - x * sx * std::sin(t), 0};
    }
  }
  PlaceSectionAtSegmentEnd(window, sourceCopy, newObject, pathCopy, axisKind, reference, n, 2);
  return 1;
}

std::int16_t PlaceSectionsAlongPath(std::int16_t window, std::int32_t sourceCopy, std::int32_t newObject,
                                    std::int32_t pathPoints, std::int32_t n, std::int16_t axisKind,
                                    const ModelPoint* reference, std::int16_t pathClosed, std::int16_t* savedPlane) {
  const std::int32_t P = pathPoints;
  const SweepOptions& opt = gSweepOptions;
  std::vector<ModelPoint> vertices, work;
  try {
    vertices.resize(P);
    // Room for the section and one helper point is reserved here, so the later push_back calls
    // cannot run out of memory outside this try block.
    work.reserve(n + 1);
  } catch (const std::bad_alloc&) {
    return DropSweepPlacement(window, sourceCopy, newObject, true);
  }
  ObjectRecord* src = placeObject(window, sourceCopy);
  ObjectRecord* dst = placeObject(window, newObject);
  if (P < 3 || dst->lastPoint + 1 < P * n || src->lastPoint + 1 < n) return 0;

  // A two-point source twisted about its first point needs a third for the twist's plane.
  bool extra = false;
  ModelPoint extraPoint{};
  // The helper point must lie off the line through a and b. A slanted source uses the corner of
  // its right triangle; a level one from (0, 0) to (10, 0) uses (5, 100). It travels in the
  // working section only and is never written to the new object.
  if (n == 2 && opt.rotateSource && opt.alignment == 3) {
    const ModelPoint& a = src->points[0];
    const ModelPoint& b = src->points[1];
    const double dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
    if (dx >= 0.0001 && dy >= 0.0001)
      extraPoint = {a.x, b.y, 0};
    else if (dy < 0.0001 && dx >= 0.0001)
      extraPoint = {(a.x + b.x) / 2, a.y + 100, 0};
    else
      extraPoint = {a.x + 100, (a.y + b.y) / 2, 0};
    extra = true;
  }

  // GenerateSweepPoints filled each row with its path vertex, so the first point of a row is that
  // vertex. They must be copied out before any row is overwritten.
  for (std::int32_t i = 0; i < P; ++i) vertices[i] = dst->points[i * n];
  // The first row, in the frame in force.
  const ModelPoint& p0 = vertices[0];
  double J0 = 0, K0 = 0;
  // On a closed path the first row is itself a mitre between the last and first segments. J0 is
  // the full turn at that corner and K0 half of it.
  if (pathClosed) {
    const ModelPoint& pl = vertices[P - 1];
    const ModelPoint& p1 = vertices[1];
    const double t1 = sweepVectorAngle(p0.x - pl.x, p0.y - pl.y), t2 = sweepVectorAngle(p0.x - p1.x, p0.y - p1.y);
    J0 = kSweepPi - std::fabs(t1 - t2);
    K0 = kSweepPi / 2 - std::fabs(t1 - t2) / 2;
  }
  // Produces two versions of a point: row, the mitred one that is stored, and working, the one
  // square to the next segment that is carried on. On an open path the two are the same.
  auto firstRowPoint = [&](const ModelPoint& s, ModelPoint* row, ModelPoint* working) {
    double u = 0, v = 0, w = 0;
    sourceCoordinates(s, *reference, axisKind, &u, &v, &w);
    // With p0 at the origin this is (-w, u, v), so a flat section stands across the local x axis.
    const ModelPoint b{p0.x - (w + p0.z - p0.y), p0.y + u, p0.y + v};
    if (!pathClosed) {
      if (row) *row = b;
      *working = b;
      return;
    }
    double rx = 0, ry = 0;
    // Only the sideways offset is divided by cos(K0), because a slanting cut through the same
    // section is longer by that factor.
    rotateMinus(K0, b.x - p0.x, (b.y - p0.y) / std::cos(K0), &rx, &ry);
    if (row) *row = {p0.x + rx, p0.y + ry, b.z};
    rotateMinus(J0, b.x - p0.x, b.y - p0.y, &rx, &ry);
    *working = {p0.x + rx, p0.y + ry, b.z};
  };
  for (std::int32_t i = 0; i < n; ++i) {
    ModelPoint row{}, w{};
    firstRowPoint(src->points[i], &row, &w);
    dst->points[i] = row;
    work.push_back(w);
  }
  if (extra) {
    ModelPoint w{};
    firstRowPoint(extraPoint, nullptr, &w);
    work.push_back(w);
  }
  // Vertices, first row and working section are still in temporary plane coordinates. They must be
  // converted before the planes are restored, since the conversion needs that plane. Later rows
  // need no conversion, as the loop below writes them in world coordinates.
  if (gTempPlaneActive) {
    const ReferencePlane* plane = WindowReferencePlane(window, 3);
    for (ModelPoint& v : vertices) PlaneToWorld(plane, &v);
    for (std::int32_t i = 0; i < n; ++i) PlaneToWorld(plane, &dst->points[i]);
    for (ModelPoint& w : work) PlaneToWorld(plane, &w);
    RestoreReferencePlanes(window, *savedPlane);
  }

  // Last vertex handled as a corner. An open path stops one short because its end has no following
  // segment; a closed path wraps round to vertex 0.
  const std::int32_t U = pathClosed ? P - 1 : P - 2;
  const std::int32_t H = P / 2;
  double Lx = 0, Ly = 0, Mx = 0, My = 0;
  if (!pathClosed) {
    // Scale lost per row, reaching the full factor at the last row: scaleX 0.5 with five vertices
    // gives 0.125 per row, so row 4 has 0.5.
    Lx = (1 - opt.scaleX) / (P - 1), Ly = (1 - opt.scaleY) / (P - 1);
  } else {
    // A closed path reaches the full factor at row H and returns to 1 at the seam. With P 5 and
    // scaleX 0.5 the rows have 1, 0.75, 0.5, 0.667 and 0.833.
    Lx = (1 - opt.scaleX) / H, Ly = (1 - opt.scaleY) / H;
    Mx = (1 - opt.scaleX) / (P - H), My = (1 - opt.scaleY) / (P - H);
  }
  double N = 0;
  if (opt.rotateSource) {
    if (!pathClosed) {
      // An open path is twisted P - 1 times, so dividing spreads the angle over its length; with
      // rotationMode set, the whole angle is applied at every step instead.
      N = opt.rotationMode ? opt.rotation : opt.rotation / (P - 1);
    } else {
      // The seam only matches after whole turns, so the angle is cut down to full turns, with at
      // least one even for a small or negative angle. 800 degrees gives 2 turns, which over 8
      // vertices is 90 degrees per row.
      std::int32_t turns = ClampToInteger<std::int32_t>(opt.rotation * 57.29577951308232) / 360;
      if (turns < 1) turns = 1;
      N = 2 * kSweepPi / P * turns;
    }
  }

  bool aborted = false, refused = false;
  SweepFrame frame{};
  bool haveFrame = false;
  // The first corner must define a plane or the sweep is refused. After that, a straight stretch
  // reuses the last normal, and if no frame can be built at all the old axes move on to the new
  // vertex. Corners are copied so that an adjustment by KeepFramePerpendicular does not alter the
  // path.
  auto setFrame = [&](std::int32_t j) -> bool {
    ModelPoint a = vertices[j - 1], b = vertices[j], c = pathClosed && j == P - 1 ? vertices[0] : vertices[j + 1];
    if (opt.keepPerpendicular && !KeepFramePerpendicular(window, 0, &a, &b, &c)) return false;
    if (!BuildSweepFrame(a, b, c, &frame, haveFrame)) {
      if (!haveFrame) return false;
      frame.origin = b;
    }
    haveFrame = true;
    return true;
  };
  for (std::int32_t j = 1; j <= U; ++j) {
    if (UserAborted()) {
      aborted = true;
      break;
    }
    double sx = 1, sz = 1;
    if (opt.scaleSource) {
      if (!pathClosed || j <= H)
        sx = 1 - j * Lx, sz = 1 - j * Ly;
      else
        sx = 1 + (j - P) * Mx, sz = 1 + (j - P) * My;
    }
    // The working section still stands at the previous vertex, so it has to be turned about that
    // one, before the frame moves on.
    if (opt.rotateSource) twistSection(work, n, extra, vertices[j - 1], N);
    if (!setFrame(j)) {
      refused = true;
      break;
    }
    const ModelPoint& next = pathClosed && j == P - 1 ? vertices[0] : vertices[j + 1];
    double pj[3], pp[3], pn[3];
    frame.local(vertices[j], pj);
    frame.local(vertices[j - 1], pp);
    frame.local(next, pn);
    const double t1 = sweepVectorAngle(pj[0] - pp[0], pj[1] - pp[1]);
    const double t2 = sweepVectorAngle(pj[0] - pn[0], pj[1] - pn[1]);
    // J is the turn at this corner and K the half turn of the mitre. Straight on, the angles
    // differ by pi, so both are 0 and m is 1; at a right angle they differ by pi / 2, giving J 90
    // degrees, K 45 degrees and m about 1.414.
    const double J = kSweepPi - std::fabs(t1 - t2), K = kSweepPi / 2 - std::fabs(t1 - t2) / 2;
    const double m = 1 / std::cos(K);
    dst = placeObject(window, newObject);
    for (std::size_t i = 0; i < work.size(); ++i) {
      double l[3];
      frame.local(work[i], l);
      const double d[3] = {l[0] - pp[0], l[1] - pp[1], l[2] - pp[2]};
      double rx = 0, ry = 0;
      if (static_cast<std::int32_t>(i) < n) {
        // At a right angle a sideways offset of 1 becomes (1, 1) on the mitre, still 1 away from
        // the incoming segment. The offset along the frame's normal is scaled but never stretched
        // by m.
        rotateMinus(K, d[0] * sx * m, d[1] * sx * m, &rx, &ry);
        dst->points[j * n + i] = frame.world(pj[0] + rx, pj[1] + ry, pj[2] + d[2] * sz);
      }
      // The carried section gets neither scale nor mitre stretch; otherwise both would build up
      // from corner to corner.
      rotateMinus(J, d[0], d[1], &rx, &ry);
      work[i] = frame.world(pj[0] + rx, pj[1] + ry, pj[2] + d[2]);
    }
    if (!pathClosed && j == U) {
      // The last row: the section carried to the end, square to the last segment.
      if (opt.rotateSource) twistSection(work, n, extra, vertices[j], N);
      // The twist moved only the section, so the same corner's frame is taken again; the points
      // are then shifted from vertex j to the end vertex.
      if (!setFrame(j)) {
        refused = true;
        break;
      }
      // The end is row j + 1, which is P - 1, so the scale arrives exactly at scaleX and scaleY.
      const double ex = opt.scaleSource ? 1 - (j + 1) * Lx : 1, ez = opt.scaleSource ? 1 - (j + 1) * Ly : 1;
      double pe[3];
      frame.local(vertices[j + 1], pe);
      for (std::int32_t i = 0; i < n; ++i) {
        double l[3];
        frame.local(work[i], l);
        dst->points[(P - 1) * n + i] =
            frame.world(pe[0] + (l[0] - pj[0]) * ex, pe[1] + (l[1] - pj[1]) * ex, pe[2] + (l[2] - pj[2]) * ez);
      }
    }
  }

  // Two-point sources are blended by length alone, since a frame for BlendTwoSources needs a third
  // point to the side.
  if (!aborted && !refused && gSweepOptions.sweepType == 1 && gSweepState.secondSource >= 0) {
    if (n == 2)
      BlendTwoSegmentSources(window, newObject, vertices.data(), P, pathClosed, sourceCopy, gSweepState.secondSource);
    else
      BlendTwoSources(window, newObject, P, pathClosed, sourceCopy, gSweepState.secondSource, n);
  }
  // Sets the temporary plane through the path's first corner, also after a user abort, as the
  // planes may have been restored above. Only a refused path, which may have no usable corner,
  // skips this.
  if (!refused) {
    ModelPoint a = pathClosed ? vertices[P - 1] : vertices[0];
    ModelPoint b = pathClosed ? vertices[0] : vertices[1];
    ModelPoint c = pathClosed ? vertices[1] : vertices[2];
    if (opt.keepPerpendicular) KeepFramePerpendicular(window, pathClosed, &a, &b, &c);
    SetTempPlaneThroughPoints(window, &a, &b, &c, savedPlane);
  }
  if (aborted || refused) {
    return DropSweepPlacement(window, sourceCopy, newObject, false);
  }
  return 1;
}

void BlendTwoSegmentSources(std::int16_t window, std::int32_t newObject, const ModelPoint* vertices,
                            std::int32_t pathPoints, std::int16_t closed, std::int32_t firstSource,
                            std::int32_t secondSource) {
  const ObjectRecord* a = placeObject(window, firstSource);
  const ObjectRecord* b = placeObject(window, secondSource);
  if (a->lastPoint < 1 || b->lastPoint < 1) return;
  auto length = [](const ModelPoint& p, const ModelPoint& q) {
    return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
  };
  const double la = length(a->points[0], a->points[1]);
  if (la <= 0) return;
  // Ratio of the second source's length to the first's; its direction plays no part. A first
  // source of zero length has already been turned away.
  const double e = length(b->points[0], b->points[1]) / la;
  const std::int32_t P = pathPoints, H = P / 2;
  ObjectRecord* dst = placeObject(window, newObject);
  // Row 0 keeps the first source's size. With e 2 and an open path of five vertices, row 2 is
  // stretched about its vertex by 1.5 and row 4 by 2.
  for (std::int32_t j = 1; j < P; ++j) {
    double h;
    if (!closed)
      h = (e - 1) * j / (P - 1);
    else
      h = j <= H ? (e - 1) * j / H : (e - 1) * (P - j) / (P - H);
    const ModelPoint& v = vertices[j];
    for (std::int32_t k = 0; k < 2; ++k) {
      ModelPoint& q = dst->points[j * 2 + k];
      q = {v.x + (1 + h) * (q.x - v.x), v.y + (1 + h) * (q.y - v.y), v.z + (1 + h) * (q.z - v.z)};
    }
  }
}

void BlendTwoSources(std::int16_t window, std::int32_t newObject, std::int32_t pathPoints, std::int16_t closed,
                     std::int32_t firstSource, std::int32_t secondSource, std::int32_t n) {
  const ObjectRecord* a = placeObject(window, firstSource);
  const ObjectRecord* b = placeObject(window, secondSource);
  if (a->lastPoint + 1 < n || b->lastPoint + 1 < n) return;
  std::int32_t crossing = -1, side = -1;
  double t = 0;
  // A triangle uses fixed points: the start of segment 2 marks the x direction and point 1 the
  // side.
  if (n == 3) {
    crossing = 2, side = 1;
  } else {
    // Looks in the first source for two marks that fix the orientation of each row: where the
    // outline meets the x axis, and a point with positive y.
    for (std::int32_t s = 0; s <= a->lastSegment && (crossing < 0 || side < 0); ++s) {
      const std::int32_t next = a->segments[s].next;
      if (next < 0) continue;
      const ModelPoint& p = a->points[a->segments[s].startPoint];
      const ModelPoint& q = a->points[a->segments[next].startPoint];
      if (side < 0 && p.y > 0) side = a->segments[s].startPoint;
      if (crossing >= 0) continue;
      if (std::fabs(p.y) < 0.0001 && p.x > 0) {
        crossing = s, t = 0;
      } else if ((p.y < 0 && q.y > 0) || (p.y > 0 && q.y < 0)) {
        // Crossings with neither end at positive x are passed over. t is the fraction along the
        // segment: y going from -1 to 3 gives 1 / 4.
        if (!(p.x <= 0 && q.x <= 0)) crossing = s, t = -p.y / (q.y - p.y);
      }
    }
  }
  // Without both marks the rows stay as they were placed, and the beep is the only sign.
  if (crossing < 0 || side < 0 || a->segments[crossing].next < 0) {
    SysBeep(1);
    return;
  }
  const std::int32_t startPoint = a->segments[crossing].startPoint;
  const std::int32_t endPoint = a->segments[a->segments[crossing].next].startPoint;
  // The side point must differ from both ends of the crossing segment, so another point above the
  // axis is sought.
  if (side == startPoint || side == endPoint) {
    side = -1;
    for (std::int32_t s = 0; s <= a->lastSegment; ++s) {
      const std::int32_t p = a->segments[s].startPoint;
      if (p != startPoint && p != endPoint && a->points[p].y > 0) {
        side = p;
        break;
      }
    }
    if (side < 0) {
      SysBeep(1);
      return;
    }
  }
  const std::int32_t P = pathPoints, H = P / 2;
  ObjectRecord* dst = placeObject(window, newObject);
  for (std::int32_t k = 0; k < P; ++k) {
    // Share of the second source in this row. Five vertices give 0, 0.25, 0.5, 0.75, 1 on an open
    // path and 0, 0.5, 1, 0.667, 0.333 on a closed one.
    double f;
    if (!closed)
      f = P > 1 ? double(k) / (P - 1) : 0;
    else
      f = k <= H ? double(k) / H : double(P - k) / (P - H);
    ModelPoint* row = dst->points + k * n;
    const ModelPoint& s0 = row[startPoint];
    const ModelPoint& s1 = row[endPoint];
    // The marks are found again on the placed row, along with its mean point, before the row is
    // overwritten. They carry the row's position and direction over to the blended shape.
    const ModelPoint x{s0.x + t * (s1.x - s0.x), s0.y + t * (s1.y - s0.y), s0.z + t * (s1.z - s0.z)};
    ModelPoint c{0, 0, 0};
    for (std::int32_t i = 0; i < n; ++i) c.x += row[i].x / n, c.y += row[i].y / n, c.z += row[i].z / n;
    SweepFrame frame{};
    // The row's mean point becomes the origin of the blended section, so source coordinates are
    // measured from there. A row whose marks lie in one line keeps its placed points.
    if (!BuildSweepFrame(x, c, row[side], &frame, false)) continue;
    for (std::int32_t i = 0; i < n; ++i) {
      const ModelPoint& p1 = a->points[i];
      const ModelPoint& p2 = b->points[i];
      row[i] = frame.world(p1.x + f * (p2.x - p1.x), p1.y + f * (p2.y - p1.y), 0);
    }
  }
}

std::int16_t GenerateSweepPoints(std::int16_t window, std::int32_t sourceCopy, std::int32_t newObject,
                                 std::int32_t sourceOutline, std::int32_t sourceOutlines, std::int16_t axisKind,
                                 const ModelPoint* reference, std::int32_t pathPoints, std::int32_t sourcePoints,
                                 std::int16_t pathClosed, std::int32_t pathCopy, std::int16_t* savedPlane) {
  const std::uint8_t type = gSweepOptions.sweepType;
  if (type != 3) {
    if (gSweepPathChanged) {
      ObjectRecord* path = placeObject(window, pathCopy);
      // The path copy must be back in world coordinates before the planes are restored and
      // ReframeSweepPath sets up its frame.
      if (gTempPlaneActive) {
        const ReferencePlane* plane = WindowReferencePlane(window, 3);
        for (std::int32_t p = 0; p <= path->lastPoint; ++p) PlaneToWorld(plane, &path->points[p]);
        RestoreReferencePlanes(window, *savedPlane);
      }
      if (!ReframeSweepPath(window, pathCopy, pathClosed, savedPlane)) return 0;
    }
  } else if (!PrepareBoundarySource(window, sourceCopy, sourceOutline, sourcePoints, pathCopy)) {
    return 0;
  }
  const ObjectRecord* path = placeObject(window, pathCopy);
  const std::vector<std::int32_t> order = SweepOutlinePoints(path, 0);
  ObjectRecord* dst = placeObject(window, newObject);
  // Room for all rows is made once, ahead of the unchecked appends below.
  if (dst->pointCapacity - dst->lastPoint - 1 < pathPoints * sourcePoints &&
      GrowObjectPoints(dst, pathPoints * sourcePoints) != 0)
    return 0;
  // Appends after the last point, while PlaceSectionsAlongPath reads rows from index 0, so the new
  // object must start without points. Three vertices and four source points give 12 points, with
  // vertex 1 at indices 4 to 7.
  for (std::int32_t i = 0; i < pathPoints && i < static_cast<std::int32_t>(order.size()); ++i) {
    const ModelPoint v = path->points[order[i]];
    for (std::int32_t j = 0; j < sourcePoints; ++j) dst->points[++dst->lastPoint] = v;
  }
  switch (type) {
    case 2:
      return PlaceTwoPathSweep(window, sourceCopy, newObject, pathCopy, gSweepState.secondPath, pathPoints,
                               sourcePoints, pathClosed, savedPlane);
    case 3:
      return PlaceBoundarySweep(window, sourceCopy, newObject, sourceOutline, sourceOutlines, axisKind, reference,
                                pathPoints, sourcePoints, pathClosed);
    default:
      if (gSweepSingleSegmentPath)
        return SweepAlongSegment(window, pathCopy, sourceCopy, newObject, sourceOutline, axisKind, reference,
                                 sourcePoints);
      return PlaceSectionsAlongPath(window, sourceCopy, newObject, pathPoints, sourcePoints, axisKind, reference,
                                    pathClosed, savedPlane);
  }
}
