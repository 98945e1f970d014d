/*
 * Builds the faces of a swept object and places the points of Two Path and Boundary sweeps. The
 * points lie in rows, one row of n source points for each path point, so source point i at path
 * point k has index k * n + i; the face builders and placements rely on this layout.
 * SweepResultCounts gives the sizes for the same faces that the builders add. For a boundary sweep
 * the source is first prepared and checked, which also settles the axis kind that placement uses.
 * Both placements read the path from the first point of each row before writing over it.
 */
#include "tools/generate/sweepfaces.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "model/arrays.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/windows.h"
#include "solids/sweepcopies.h"
#include "solids/weld.h"
#include "tools/generate/openings.h"
#include "tools/generate/sweepplace.h"
#include "tools/options/generationdialogs.h"
#include "ui/dialogkit.h"
#include "views/planes.h"

namespace {

ObjectRecord* facesObject(std::int16_t window, std::int32_t index) {
  return &gWindowRecords[window].project.objects[index];
}

// The (u, v) of a source point for the axis kind, relative to the reference point.
void boundaryCoordinates(const ModelPoint& p, const ModelPoint& r, std::int16_t kind, double* u, double* v) {
  // Each kind drops one axis: 2 drops x, 3 drops y and the others z. With the reference at the
  // origin, kind 3 turns (4, 5, 6) into u = 4, v = 6. Boundary placement uses u as the offset from
  // the path and v as the height.
  switch (kind) {
    case 2: *u = p.y - r.y, *v = p.z - r.z; break;
    case 3: *u = p.x - r.x, *v = p.z - r.z; break;
    default: *u = p.x - r.x, *v = p.y - r.y; break;
  }
}

// The outlines of the source copy in ring order from outline 0, each with its points.
std::vector<std::vector<std::int32_t>> sourceOutlineRuns(const ObjectRecord* source) {
  // The walk ends on coming back to outline 0 or on a negative link. The step count bounds it too,
  // so a ring that never returns to 0 cannot loop forever.
  std::vector<std::vector<std::int32_t>> runs;
  if (source->lastOutline < 0) return runs;
  std::int32_t k = 0;
  for (std::int32_t steps = 0; k >= 0 && steps <= source->lastOutline; ++steps) {
    runs.push_back(SweepOutlinePoints(source, k));
    k = source->outlines[k].next;
    if (k == 0) break;
  }
  return runs;
}

void closeSegmentRing(ObjectRecord* o, std::int32_t first, std::int32_t last) {
  o->segments[first].previous = last;
  o->segments[last].next = first;
}

}  // namespace

// Works out how much room the result needs, and must stay in step with the face builders. The
// outputs are written only on success; on failure the error has been reported and they are
// untouched.
std::int16_t SweepResultCounts(std::int16_t pathClosed, std::int32_t pathPoints, std::int16_t sourceClosed,
                               std::int32_t n, std::int32_t outlines, std::int32_t* faces, std::int32_t* outlineCount,
                               std::int32_t* segments, std::int32_t* points) {
  const std::int64_t P = pathPoints, N = n, K = outlines;
  std::int64_t f = 0, o = 0, s = 0;
  if (gSweepOptions.sweepType == 3) {
    if (pathClosed) {
      // N - 1 strips of P quads and two faces that run along the path. With N = 3 and P = 4 that
      // is 10 faces, and 8 * 4 + 2 * 4 = 40 segments.
      f = o = (N - 1) * P + 2;
      s = (4 * N - 2) * P;
    } else {
      f = o = (N - 1) * (P - 1) + 3;
      s = 2 * (N + 2 * (N - 1) * (P - 1) + P) + 2;
    }
  } else if (sourceClosed) {
    if (pathClosed) {
      f = o = P * N;
      s = 4 * P * N;
    } else {
      // The 2 stands for the caps, which carry all K source outlines each. A single outline of 4
      // points along 3 path points gives 10 faces, 10 outlines and 40 segments.
      f = (P - 1) * N + 2;
      o = (P - 1) * N + 2 * K;
      s = 4 * (P - 1) * N + 2 * N;
    }
  } else {
    // An open source has one quad fewer than points, doubled when both sides get faces.
    const std::int64_t perStep = gSweepOptions.openSourceSurface ? N - 1 : 2 * N - 2;
    f = o = (pathClosed ? P : P - 1) * perStep;
    s = 4 * f;
  }
  // Worked in 64 bits so that a count too large for 32 is noticed: 50000 by 50000 points make
  // 2500000000, which is refused. A negative count, as from a source without points, is refused
  // too.
  const std::int64_t pts = P * N;
  constexpr std::int64_t kLimit = 0x7fffffffLL - 2;
  const std::int64_t counts[4] = {f, o, s, pts};
  const std::int32_t kinds[4] = {kPartFaces, kPartOutlines, kPartSegments, kPartPoints};
  for (int i = 0; i < 4; ++i)
    if (counts[i] < 0 || counts[i] > kLimit) {
      gInternalLimitFlag = 1;
      ReportMemoryError(kinds[i], counts[i] > kLimit ? 0x7fffffff : static_cast<std::int32_t>(counts[i]));
      return 0;
    }
  *faces = static_cast<std::int32_t>(f);
  *outlineCount = static_cast<std::int32_t>(o);
  *segments = static_cast<std::int32_t>(s);
  *points = static_cast<std::int32_t>(pts);
  return 1;
}

// Adds one face with all the source outlines over one row of points. The base is the index just
// before the row: with n = 4 and 3 path points the last row starts at 8, so the base is 7, and the
// first row takes -1.
std::int16_t AddSweepCapFace(std::int16_t window, std::int32_t sourceCopy, std::int32_t newObject,
                             std::int32_t base) {
  const std::vector<std::vector<std::int32_t>> runs = sourceOutlineRuns(facesObject(window, sourceCopy));
  const ObjectRecord* source = facesObject(window, sourceCopy);
  ObjectRecord* o = facesObject(window, newObject);
  // The face is given the index its first outline is about to get, so that outline must be the
  // next one appended. The outlines refer to their first segments in the same way.
  const std::int32_t face = AppendFace(o, o->lastOutline + 1, 0, 1);
  if (face < 0) return 0;
  const std::int32_t firstOutline = o->lastOutline + 1;
  std::int32_t point = base;
  // The source's outlines in ring order, as the runs were taken: each cap outline is open or
  // closed as its own source outline is.
  std::vector<std::int32_t> sourceOutlines;
  for (std::int32_t k = 0; sourceOutlines.size() < runs.size(); k = source->outlines[k].next) sourceOutlines.push_back(k);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const std::int32_t outline = AppendOutline(o, o->lastSegment + 1, face, 1);
    if (outline < 0) return 0;
    const std::int32_t first = o->lastSegment + 1;
    // The point index runs on from outline to outline, so each row must hold its points in the
    // order of the runs.
    for (std::size_t i = 0; i < runs[r].size(); ++i)
      if (AppendSegment(o, ++point, outline, 1) < 0) return 0;
    const std::int32_t last = o->lastSegment;
    const bool ring = SweepOutlineClosed(source, sourceOutlines[r]);
    if (ring)
      closeSegmentRing(o, first, last);
    else
      o->segments[first].previous = -1, o->segments[last].next = -1;
  }
  const std::int32_t lastOutline = o->lastOutline;
  // Closes the ring of the cap's outlines. A single outline is linked to itself.
  o->outlines[firstOutline].previous = lastOutline;
  o->outlines[lastOutline].next = firstOutline;
  return 1;
}

// Joins neighbouring rows with quads, outline by outline, and caps both ends of an open path. A
// closed path needs no caps, because its last row joins the first.
std::int16_t BuildClosedSourceFaces(std::int32_t window, std::int32_t sourceCopy, std::int32_t newObject,
                                    std::int16_t pathClosed, std::int16_t orientation, std::int32_t pathPoints,
                                    std::int32_t, std::int32_t, std::int32_t n) {
  const std::int16_t w = static_cast<std::int16_t>(window);
  const std::vector<std::vector<std::int32_t>> runs = sourceOutlineRuns(facesObject(w, sourceCopy));
  const std::int32_t P = pathPoints;
  if (!pathClosed) {
    if (!AddSweepCapFace(w, sourceCopy, newObject, -1)) return 0;
    // Both caps are built in source order, so exactly one of them is reversed to make them face
    // opposite ways; the orientation decides which.
    if (orientation == 0) ReverseFace(facesObject(w, newObject), facesObject(w, newObject)->lastFace);
  }
  const std::int32_t steps = pathClosed ? P : P - 1;
  for (std::int32_t i = 0; i < steps; ++i) {
    // The offset to the next row. Only a closed path reaches i = P - 1, where it leads back to row
    // 0: with P = 4 and n = 5 it is -15, taking point 15 to point 0.
    const std::int32_t h = i == P - 1 ? (1 - P) * n : n;
    std::int32_t t = 0;
    for (const std::vector<std::int32_t>& run : runs) {
      const std::int32_t m = static_cast<std::int32_t>(run.size());
      for (std::int32_t k = 0; k < m; ++k) {
        const std::int32_t q = i * n + t + k;
        // The orientation chooses the neighbour and so the winding. For 4 points in the first row,
        // k = 0 gives 0, 3, 7, 4 with orientation 1 and 0, 1, 5, 4 otherwise. The modulus keeps
        // the quads within their own outline.
        const std::int32_t other = orientation == 1 ? (k + m - 1) % m : (k + 1) % m;
        const std::int32_t q2 = i * n + t + other;
        const std::int32_t quad[4] = {q, q2, q2 + h, q + h};
        if (!AddFace(facesObject(w, newObject), 4, quad)) return 0;
      }
      t += m;
    }
  }
  if (!pathClosed) {
    if (!AddSweepCapFace(w, sourceCopy, newObject, n * (P - 1) - 1)) return 0;
    if (orientation == 1) ReverseFace(facesObject(w, newObject), facesObject(w, newObject)->lastFace);
  }
  return 1;
}

std::int16_t BuildOpenSourceFaces(std::int16_t window, std::int32_t, std::int32_t newObject,
                                  std::int16_t pathClosed, std::int32_t pathPoints, std::int32_t n) {
  const std::int32_t P = pathPoints, m = n;
  const std::int32_t steps = pathClosed ? P : P - 1;
  // The second pass covers the same strips with the opposite winding, which gives the sheet a
  // back. It is left out when a plain surface is wanted.
  for (int pass = 0; pass < (gSweepOptions.openSourceSurface ? 1 : 2); ++pass)
    for (std::int32_t i = 0; i < steps; ++i) {
      const std::int32_t d = i * m, e = i == P - 1 ? 0 : (i + 1) * m;
      for (std::int32_t k = 1; k < m; ++k) {
        const std::int32_t forward[4] = {d + k, d + k - 1, e + k - 1, e + k};
        const std::int32_t backward[4] = {d + k - 1, d + k, e + k, e + k - 1};
        if (!AddFace(facesObject(window, newObject), 4, pass == 0 ? forward : backward)) return 0;
      }
    }
  return 1;
}

// Builds the quads between rows, then the faces that close the body: one along the path through
// the last source points, one through the first, and for an open path one more across its ends.
std::int16_t BuildBoundarySweepFaces(std::int16_t window, std::int32_t newObject, std::int16_t pathClosed,
                                     std::int32_t pathPoints, std::int32_t n) {
  const std::int32_t P = pathPoints;
  std::vector<std::int32_t> ring;
  const std::int32_t steps = pathClosed ? P : P - 1;
  for (std::int32_t i = 0; i < steps; ++i) {
    const std::int32_t d = i * n, e = i == P - 1 ? 0 : (i + 1) * n;
    for (std::int32_t k = 1; k < n; ++k) {
      const std::int32_t quad[4] = {d + k, d + k - 1, e + k - 1, e + k};
      if (!AddFace(facesObject(window, newObject), 4, quad)) return 0;
    }
  }
  if (!pathClosed) {
    // The end face: the first row, then the last one backwards.
    ring.clear();
    // With 3 source points and 4 path points this is 0, 1, 2, 11, 10, 9. A single face takes both
    // end rows, which placement puts on the same chord line.
    for (std::int32_t k = 0; k < n; ++k) ring.push_back(k);
    for (std::int32_t k = n - 1; k >= 0; --k) ring.push_back((P - 1) * n + k);
    if (!AddFace(facesObject(window, newObject), static_cast<std::int32_t>(ring.size()), ring.data())) return 0;
  }
  ring.clear();
  for (std::int32_t i = 0; i < P; ++i) ring.push_back(i * n + n - 1);
  if (!AddFace(facesObject(window, newObject), P, ring.data())) return 0;
  ring.clear();
  // Runs against the direction of the face before it, so that the two face opposite ways.
  for (std::int32_t i = P - 1; i >= 0; --i) ring.push_back(i * n);
  if (!AddFace(facesObject(window, newObject), P, ring.data())) return 0;
  return 1;
}

// Tells whether the source is a plain profile for a boundary sweep. Heights are the v of the axis
// kind, and the starting limits suppose that they lie within 100000 of zero.
std::int16_t CheckBoundarySource(const ObjectRecord* object, std::int32_t outline, const ModelPoint* first,
                                 const ModelPoint* last, std::int16_t orientation, std::int16_t axisKind) {
  const ModelPoint origin{0, 0, 0};
  const std::vector<std::int32_t> pts = SweepOutlinePoints(object, outline);
  double least = 100000, greatest = -100000;
  for (std::int32_t p : pts) {
    double u = 0, v = 0;
    boundaryCoordinates(object->points[p], origin, axisKind, &u, &v);
    least = std::min(least, v), greatest = std::max(greatest, v);
  }
  double fu = 0, fv = 0, lu = 0, lv = 0;
  boundaryCoordinates(*first, origin, axisKind, &fu, &fv);
  boundaryCoordinates(*last, origin, axisKind, &lu, &lv);
  // Ends at the lowest and the highest point, within 0.01, pass at once. Otherwise a long
  // horizontal line from each end must not meet the rest of the outline.
  if (std::fabs(fv - least) <= 0.01 && std::fabs(lv - greatest) <= 0.01) return 1;
  const double reach = orientation * 100000.0;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    double au = 0, av = 0, bu = 0, bv = 0, x = 0, y = 0;
    boundaryCoordinates(object->points[pts[i]], origin, axisKind, &au, &av);
    boundaryCoordinates(object->points[pts[i + 1]], origin, axisKind, &bu, &bv);
    // The segment that starts at the first point is left out, since it would always touch the line
    // drawn from there. The last segment is left out in the same way for the last point.
    if (i != 0 && IntersectSegments2D(fu, fv, fu + reach, fv, au, av, bu, bv, 0.05, &x, &y, 1) == 1) return 0;
    if (i + 2 != pts.size() && IntersectSegments2D(lu, lv, lu + reach, lv, au, av, bu, bv, 0.05, &x, &y, 1) == 1)
      return 0;
  }
  return 1;
}

// Tests every pair of segments on the path of one source point, taking every c-th point from a to
// b: a = 2, b = 11, c = 3 gives 2, 5, 8, 11. Returns 0 at the first crossing, and 1 when there is
// nothing to test.
std::int16_t CheckTrajectoryCrossing(const ObjectRecord* object, std::int32_t a, std::int32_t b, std::int32_t c,
                                     std::int16_t closed) {
  if (b < a || c <= 0) return 1;
  std::vector<std::int32_t> pts;
  for (std::int32_t p = a; p <= b; p += c) pts.push_back(p);
  if (pts.size() <= 3) return 1;
  const std::size_t segments = closed ? pts.size() : pts.size() - 1;
  auto same = [&](std::int32_t p, std::int32_t q) {
    const ModelPoint& u = object->points[p];
    const ModelPoint& v = object->points[q];
    return std::fabs(u.x - v.x) <= 1e-7 && std::fabs(u.y - v.y) <= 1e-7 && std::fabs(u.z - v.z) <= 1e-7;
  };
  for (std::size_t i = 0; i < segments; ++i) {
    const std::int32_t p0 = pts[i], p1 = pts[(i + 1) % pts.size()];
    for (std::size_t j = i + 1; j < segments; ++j) {
      const std::int32_t q0 = pts[j], q1 = pts[(j + 1) % pts.size()];
      // Segments that share an end are skipped. Positions are compared instead of indices, so
      // repeated points count as shared too.
      if (same(p0, q0) || same(p0, q1) || same(p1, q0) || same(p1, q1)) continue;
      const ModelPoint &A = object->points[p0], &B = object->points[p1], &C = object->points[q0],
                       &D = object->points[q1];
      double x = 0, y = 0;
      // Only x and y are compared, so the points must be in a frame where the path lies flat.
      if (IntersectSegments2D(A.x, A.y, B.x, B.y, C.x, C.y, D.x, D.y, 0.05, &x, &y, 1) == 1) return 0;
    }
  }
  return 1;
}

// Settles how source points are read as offset and height, then has the source checked. With fewer
// than 3 points the axis kind comes from the plane's normal, or stays 1 when no plane is found;
// larger sources keep kind 1.
std::int16_t PrepareBoundarySource(std::int16_t window, std::int32_t sourceCopy, std::int32_t outline,
                                   std::int32_t n, std::int32_t pathCopy) {
  ObjectRecord* source = facesObject(window, sourceCopy);
  Plane plane{};
  std::int16_t kind = 1;
  if (n < 3) {
    if (OutlinePlaneChecked(source, outline, &plane)) {
      const double normal[3] = {plane.a, plane.b, plane.c};
      kind = DominantAxis(normal);
    }
  } else {
    OutlinePlane(source, outline, &plane);
    ModelPoint frame[3];
    const std::int16_t cls = ClassifyPlaneAxis(source, &plane, frame);
    if (cls > 1) {
      ReferencePlane local{};
      BuildPlaneAxes(local.axes, &frame[0], &frame[1], &frame[2]);
      ComputePlaneFrame(&local);
      // The whole copy is turned into its own plane, which is why kind 1, with x and y as the two
      // coordinates, still fits.
      for (std::int32_t p = 0; p <= source->lastPoint; ++p) WorldToPlane(&local, &source->points[p], false);
    }
  }
  // Stored before the check because the sweep dialog passes this kind to each later generation.
  gSweepState.axisKind = kind;
  return AcceptBoundarySource(window, pathCopy, sourceCopy, outline, kind);
}

std::int16_t AcceptBoundarySource(std::int16_t window, std::int32_t pathCopy, std::int32_t sourceCopy,
                                  std::int32_t outline, std::int16_t axisKind) {
  const ObjectRecord* source = facesObject(window, sourceCopy);
  const std::vector<std::int32_t> pts = SweepOutlinePoints(source, outline);
  if (pts.empty()) return 0;
  // Kept after the call so that the dialog's OK can tell that a doubtful source was let through
  // without a question.
  gSweepLastSourceCheck = CheckBoundarySource(source, outline, &source->points[pts.front()],
                                              &source->points[pts.back()], gSweepPathOrientation, axisKind);
  // A doubtful source passes without a question once one has been asked or suppressed. The copies
  // are hidden only while the question is up.
  if (gSweepLastSourceCheck || gSweepDubiousAsked) return 1;
  ShowSweepCopy(window, pathCopy, false);
  ShowSweepCopy(window, sourceCopy, false);
  const std::int16_t answer = AskKeepDubiousResult(2);
  ShowSweepCopy(window, pathCopy, true);
  ShowSweepCopy(window, sourceCopy, true);
  gSweepDubiousAsked = 1;
  return answer == 1 ? 1 : 0;
}

// Fits the source between matching points of the two paths, one row for each pair. On entry the
// first point of row k holds point k of the first path.
std::int16_t PlaceTwoPathSweep(std::int16_t window, std::int32_t sourceCopy, std::int32_t newObject,
                               std::int32_t firstPath, std::int32_t secondPath, std::int32_t pathPoints,
                               std::int32_t n, std::int16_t closed, std::int16_t* savedPlane) {
  const std::int32_t P = pathPoints;
  std::vector<ModelPoint> a, b;
  try {
    a.resize(P);
    b.reserve(P);
  } catch (const std::bad_alloc&) {
    return DropSweepPlacement(window, sourceCopy, newObject, true);
  }
  ObjectRecord* source = facesObject(window, sourceCopy);
  // An open source is moved so that the midpoint between its ends lies at the origin, which the
  // loop puts midway between the paths.
  if (!SweepOutlineClosed(source, 0)) {
    const std::vector<std::int32_t> pts = SweepOutlinePoints(source, 0);
    ModelPoint m{};
    Midpoint3D(&source->points[pts.front()], &source->points[pts.back()], &m);
    for (std::int32_t p = 0; p <= source->lastPoint; ++p)
      source->points[p] = {source->points[p].x - m.x, source->points[p].y - m.y, source->points[p].z - m.z};
  }
  ObjectRecord* dst = facesObject(window, newObject);
  // Copied out before the loop, which writes over these very points.
  for (std::int32_t k = 0; k < P; ++k) a[k] = dst->points[k * n];
  {
    const ObjectRecord* second = facesObject(window, secondPath);
    for (std::int32_t p : SweepOutlinePoints(second, 0)) b.push_back(second->points[p]);
  }
  if (static_cast<std::int32_t>(b.size()) < P) return 0;
  ObjectRecord* path = facesObject(window, firstPath);
  // With a temporary plane active, the result and the first path are taken back to world
  // coordinates. The second path is used as it stands, so it must be in world coordinates already.
  // The plane is restored only after the conversions that read it.
  if (gTempPlaneActive) {
    const ReferencePlane* plane = WindowReferencePlane(window, 3);
    for (ModelPoint& v : a) PlaneToWorld(plane, &v);
    for (std::int32_t p = 0; p <= dst->lastPoint; ++p) PlaneToWorld(plane, &dst->points[p]);
    for (std::int32_t p = 0; p <= path->lastPoint; ++p) PlaneToWorld(plane, &path->points[p]);
    RestoreReferencePlanes(window, *savedPlane);
  }
  double minX = 1e6, maxX = -1e6;
  for (std::int32_t p = 0; p <= source->lastPoint; ++p)
    minX = std::min(minX, source->points[p].x), maxX = std::max(maxX, source->points[p].x);
  const double width = std::fabs(maxX - minX);
  bool aborted = false;
  for (std::int32_t k = 0; k < P; ++k) {
    if (UserAborted()) {
      aborted = true;
      break;
    }
    ModelPoint c{};
    Midpoint3D(&a[k], &b[k], &c);
    ModelPoint next;
    // The direction at the last point comes from the first one on a closed path. On an open path
    // the last step is repeated: x values 3 and 5 give 7.
    if (k + 1 < P)
      next = a[k + 1];
    else if (closed)
      next = a[0];
    else if (k > 0)
      next = {2 * a[k].x - a[k - 1].x, 2 * a[k].y - a[k - 1].y, 2 * a[k].z - a[k - 1].z};
    else
      next = a[k];
    SweepFrame f{};
    if (!BuildSweepFrame(b[k], c, next, &f, false)) continue;
    double lb[3], la[3];
    f.local(b[k], lb);
    f.local(a[k], la);
    // The source is stretched to span the gap: paths 6 apart and a source 3 wide give 2. A source
    // without width keeps 1. The height follows the same factor unless it is to be preserved.
    const double s = width > 0 ? std::fabs(lb[0] - la[0]) / width : 1;
    const double h = gSweepOptions.preserveHeight ? 1 : s;
    for (std::int32_t i = 0; i < n && i <= source->lastPoint; ++i) {
      const ModelPoint& q = source->points[i];
      // The source's y becomes the frame's third coordinate and takes the height factor; its z
      // becomes the second and is not scaled.
      dst->points[k * n + i] = f.world(q.x * s, q.z, q.y * h);
    }
  }
  // The frame the driver gives back at the end.
  if (gSweepSingleSegmentPath) {
    std::int16_t kind = -1, ring = 0;
    if (SetPlaneToPickedFace(window, firstPath, 0, 214, savedPlane, &kind, &ring)) {
      const ReferencePlane* plane = WindowReferencePlane(window, 3);
      dst = facesObject(window, newObject);
      for (std::int32_t p = 0; p <= dst->lastPoint; ++p) WorldToPlane(plane, &dst->points[p], false);
    }
  } else if (P >= 3) {
    if (closed)
      SetTempPlaneThroughPoints(window, &a[P - 1], &a[0], &a[1], savedPlane);
    else
      SetTempPlaneThroughPoints(window, &a[0], &a[1], &a[2], savedPlane);
  }
  if (gTempPlaneActive) {
    const ReferencePlane* plane = WindowReferencePlane(window, 3);
    path = facesObject(window, firstPath);
    for (std::int32_t p = 0; p <= path->lastPoint; ++p) WorldToPlane(plane, &path->points[p], false);
  }
  // A stop by the user is acted on only here, after the reference plane has been set up again.
  if (aborted) {
    return DropSweepPlacement(window, sourceCopy, newObject, false);
  }
  return 1;
}

// Carries each source point along a line parallel to the path at distance u and at its own height.
// Corners are found by intersecting the parallels of neighbouring segments, so a square path gives
// a larger or smaller square. Any failure drops the whole placement.
std::int16_t PlaceBoundarySweep(std::int16_t window, std::int32_t sourceCopy, std::int32_t newObject,
                                std::int32_t, std::int32_t, std::int16_t axisKind, const ModelPoint* reference,
                                std::int32_t pathPoints, std::int32_t n, std::int16_t closed) {
  const std::int32_t P = pathPoints;
  std::vector<ModelPoint> v;
  try {
    v.resize(P);
  } catch (const std::bad_alloc&) {
    return DropSweepPlacement(window, sourceCopy, newObject, true);
  }
  ObjectRecord* dst = facesObject(window, newObject);
  // Taken first because the first source point's trajectory overwrites these points.
  for (std::int32_t k = 0; k < P; ++k) v[k] = dst->points[k * n];
  const std::vector<std::vector<std::int32_t>> runs = sourceOutlineRuns(facesObject(window, sourceCopy));
  bool failed = false;
  std::int32_t s = 0;
  for (const std::vector<std::int32_t>& run : runs) {
    for (std::size_t r = 0; r < run.size() && !failed; ++r, ++s) {
      const ObjectRecord* source = facesObject(window, sourceCopy);
      double u = 0, height = 0;
      boundaryCoordinates(source->points[run[r]], *reference, axisKind, &u, &height);
      // An open path starts and ends on the chord line, so the first corner is where the first
      // parallel meets it, and the last corner is found likewise.
      double inSlope = gSweepChordSlope, inIntercept = gSweepChordIntercept;
      double firstSlope = 0, firstIntercept = 0;
      if (closed) {
        // On a closed path the first corner lies between the last segment and the first. The
        // parallel of the last segment is kept, as it is also the outgoing line at the last point.
        ParallelLine2D(1, u, v[P - 1].x, v[P - 1].y, v[0].x, v[0].y, &inSlope, &inIntercept);
        firstSlope = inSlope, firstIntercept = inIntercept;
      }
      for (std::int32_t k = 0; k < P; ++k) {
        if (UserAborted()) {
          failed = true;
          break;
        }
        double outSlope = 0, outIntercept = 0;
        if (k < P - 1)
          ParallelLine2D(1, u, v[k].x, v[k].y, v[k + 1].x, v[k + 1].y, &outSlope, &outIntercept);
        else if (closed)
          outSlope = firstSlope, outIntercept = firstIntercept;
        else
          outSlope = gSweepChordSlope, outIntercept = gSweepChordIntercept;
        double x = 0, y = 0;
        if (IntersectSlopeLines2D(inSlope, inIntercept, outSlope, outIntercept, &x, &y) != 1) {
          ShowError(kSweepMessages, 35);
          failed = true;
          break;
        }
        dst = facesObject(window, newObject);
        dst->points[s + k * n] = {x, y, height};
        // The line leaving this corner is the one arriving at the next.
        inSlope = outSlope, inIntercept = outIntercept;
      }
      if (!failed && gSweepCheckCrossing &&
          !CheckTrajectoryCrossing(facesObject(window, newObject), s, s + (P - 1) * n, n, closed)) {
        if (AskKeepDubiousResult(4) != 1)
          failed = true;
        else
          gSweepCheckCrossing = 0;
      }
    }
  }
  if (failed) {
    return DropSweepPlacement(window, sourceCopy, newObject, false);
  }
  return 1;
}
