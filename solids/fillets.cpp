/*
 * Replaces marked edges of a solid by rounded strips or flat bevels, after checking that the faces
 * have room for them. CheckRoundingSizes and BuildTrimmedOutlines share one method: a face is laid
 * out in its own 2D frame, its edges become lines shifted inwards by a set-back, and neighbouring
 * lines are intersected to give the moved corners. ComputeEdgeFillet supplies the set-back, radius
 * and sweep from the angle between the two faces. BuildTrimmedOutlines needs normals and fillets
 * already in the RoundingBuild, and the rows it writes must exist before AddBevelFaces or RowEnd
 * reads them. Failures travel through gRoundingError, which FindInwardFacePoint also sets.
 */
#include "solids/fillets.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/busy.h"
#include "base/errors.h"
#include "model/lines2d.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "model/topology.h"
#include "solids/offsetlines.h"
#include "solids/roundrecord.h"
#include "solids/triangulateface.h"

namespace {

constexpr double kFilletPi = 3.14159265358979323846;
// These positive codes double as message numbers in kRoundingErrors. The value -1, set when
// AddFace fails, stays outside that range, and CheckRoundingSizes shows a message only for codes
// above 0.
constexpr std::int16_t kFilletNoMate = 3;
constexpr std::int16_t kFilletNoRoom = 4;
constexpr std::int16_t kFilletCoplanar = 7;
constexpr std::int16_t kFilletNoRoomInFace = 21;
constexpr std::int16_t kFilletTooWide = 22;
constexpr std::int16_t kFilletOutlinesCross = 24;
constexpr std::int16_t kFilletAdjustFailed = 25;

void FilletSub(const ModelPoint& a, const ModelPoint& b, double out[3]) {
  out[0] = a.x - b.x;
  out[1] = a.y - b.y;
  out[2] = a.z - b.z;
}
double FilletDot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void FilletCross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
// Scales v to length 1 and returns the length it had. A zero vector is left as it is, so callers
// use the result to recognise a degenerate edge or face.
double FilletUnit(double v[3]) {
  const double len = std::sqrt(FilletDot(v, v));
  if (len > 0) {
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
  }
  return len;
}

// A face's own 2D frame: origin, x axis along the first edge, y = normal x x.
struct FilletFrame {
  ModelPoint origin;
  double ex[3];
  double ey[3];
  void Make(const ModelPoint& o, const double normal[3], const double along[3]) {
    origin = o;
    double a[3] = {along[0], along[1], along[2]};
    // The part of the edge direction along the normal is taken out first, so ex lies in the face
    // even when the outline is slightly warped and ey comes out at a right angle to it.
    const double k = FilletDot(a, normal);
    for (int i = 0; i < 3; ++i) a[i] -= k * normal[i];
    FilletUnit(a);
    std::copy(a, a + 3, ex);
    FilletCross(normal, ex, ey);
  }
  // The distance from the plane is dropped, so a point off the face is projected onto it along the
  // normal.
  void ToPlane(const ModelPoint& p, double* x, double* y) const {
    double d[3];
    FilletSub(p, origin, d);
    *x = FilletDot(d, ex);
    *y = FilletDot(d, ey);
  }
  // The height is measured along lift, which need not be the face normal. The strips use this to
  // leave the plane towards the other face; with height 0 the lift has no effect.
  ModelPoint ToWorld(double x, double y, const double lift[3], double height) const {
    return {origin.x + x * ex[0] + y * ey[0] + height * lift[0], origin.y + x * ex[1] + y * ey[1] + height * lift[1],
            origin.z + x * ex[2] + y * ey[2] + height * lift[2]};
  }
};

// A line of the face: points X with (X - p) . normal = offset; normal is the unit
// normal pointing into the face.
struct FilletLine {
  double px, py, nx, ny, offset;
};

// Where line a (the previous edge) meets line b. A straight corner takes the foot on
// the own line (b, or a when ownIsA) of the corner.
void FilletMeet(const FilletLine& a, const FilletLine& b, double cx, double cy, bool ownIsA, double* x, double* y) {
  const double det = a.nx * b.ny - a.ny * b.nx;
  // With unit normals det is the sine of the angle between the lines. Near 0 the intersection
  // would run off to infinity or divide by zero, so the corner is instead moved squarely onto its
  // own line. A line of a zero-length edge has a zero normal, also lands here, and leaves the
  // corner in place.
  if (std::fabs(det) <= 1e-8) {
    const FilletLine& own = ownIsA ? a : b;
    const double along = (cx - own.px) * own.nx + (cy - own.py) * own.ny;
    *x = cx + (own.offset - along) * own.nx;
    *y = cy + (own.offset - along) * own.ny;
    return;
  }
  // Each line is brought to the form normal . X = r and the pair solved by Cramer's rule. For a
  // corner at the origin with normals (1, 0) and (0, 1) and offsets 2 and 1, det is 1, ra 2 and rb
  // 1, which gives the point (2, 1).
  const double ra = a.offset + a.px * a.nx + a.py * a.ny;
  const double rb = b.offset + b.px * b.nx + b.py * b.ny;
  *x = (ra * b.ny - rb * a.ny) / det;
  *y = (a.nx * rb - b.nx * ra) / det;
}

// The segments of an outline in ring order.
void FilletOutlineRing(const ObjectRecord* o, std::int32_t outline, std::vector<std::int32_t>* ring) {
  ring->clear();
  ForEachOutlineSegment(*o, outline, [ring](std::int32_t s) {
    ring->push_back(s);
    return true;
  });
}

// Three numbers per face, indexed by face * 3. A face without an outline or without area keeps
// zeros, which ComputeEdgeFillet recognises by a squared length below 0.5.
std::vector<double> FilletFaceNormals(const ObjectRecord* shape) {
  std::vector<double> n(static_cast<std::size_t>(shape->lastFace + 1) * 3, 0.0);
  for (std::int32_t f = 0; f <= shape->lastFace; ++f) RoundingFaceNormal(shape, f, &n[static_cast<std::size_t>(f) * 3]);
  return n;
}

// One corner of a face being checked or rebuilt.
struct FilletCorner {
  double x, y;
  FilletLine line;  // the edge from this corner to the next, offset by its set-back
};

// The moved corners of one outline with each edge's line offset by offset[i].
void FilletMoveCorners(const std::vector<FilletCorner>& corners, std::vector<double>* xs, std::vector<double>* ys) {
  const std::size_t n = corners.size();
  xs->resize(n);
  ys->resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Corner i lies between edge i - 1 and edge i; adding n before the remainder keeps the index
    // of corner 0 from going below zero.
    const FilletCorner& prev = corners[(i + n - 1) % n];
    FilletMeet(prev.line, corners[i].line, corners[i].x, corners[i].y, false, &(*xs)[i], &(*ys)[i]);
  }
}

// True only for a proper crossing, where each segment's ends lie strictly on opposite sides of the
// other. Segments that merely touch, or lie on one line, give an orientation of 0 and do not
// count.
bool FilletSegmentsCross(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
  auto orient = [](double px, double py, double qx, double qy, double rx, double ry) {
    const double v = (qx - px) * (ry - py) - (qy - py) * (rx - px);
    return v > 1e-10 ? 1 : v < -1e-10 ? -1 : 0;
  };
  const int o1 = orient(ax, ay, bx, by, cx, cy), o2 = orient(ax, ay, bx, by, dx, dy);
  const int o3 = orient(cx, cy, dx, dy, ax, ay), o4 = orient(cx, cy, dx, dy, bx, by);
  return o1 * o2 < 0 && o3 * o4 < 0;
}

// The shoelace sum without its sign, so outlines and holes can be compared whichever way they run.
double FilletArea(const std::vector<double>& xs, const std::vector<double>& ys) {
  double sum = 0;
  for (std::size_t i = 0, n = xs.size(); i < n; ++i) sum += xs[i] * ys[(i + 1) % n] - xs[(i + 1) % n] * ys[i];
  return std::fabs(sum) / 2;
}

// 1 when the face's outlines, moved by their set-backs, stay simple, keep their
// directions and nest; 0 otherwise.
std::int16_t FilletOffsetsFit(const std::vector<std::vector<FilletCorner>>& outlines) {
  std::vector<std::vector<double>> xs(outlines.size()), ys(outlines.size());
  for (std::size_t k = 0; k < outlines.size(); ++k) {
    FilletMoveCorners(outlines[k], &xs[k], &ys[k]);
    const std::size_t n = outlines[k].size();
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = (i + 1) % n;
      const double mx = xs[k][j] - xs[k][i], my = ys[k][j] - ys[k][i];
      const double ux = outlines[k][j].x - outlines[k][i].x, uy = outlines[k][j].y - outlines[k][i].y;
      // An edge whose ends have passed each other points backwards. On a square of side 10,
      // set-backs of 6 on two opposite sides leave the sides between them at 4 - 6 = -2, so the
      // product is -20 and the face is refused. The small positive limit also refuses an edge
      // shrunk to nothing.
      if (mx * ux + my * uy <= 1e-12 * (ux * ux + uy * uy)) return 0;
    }
  }
  // Every moved edge against every other that is not itself or a neighbour.
  for (std::size_t k = 0; k < outlines.size(); ++k)
    for (std::size_t i = 0; i < xs[k].size(); ++i)
      for (std::size_t l = k; l < outlines.size(); ++l)
        for (std::size_t j = l == k ? i + 2 : 0; j < xs[l].size(); ++j) {
          const std::size_t n = xs[k].size(), m = xs[l].size();
          if (l == k && (j + 1) % n == i) continue;
          if (FilletSegmentsCross(xs[k][i], ys[k][i], xs[k][(i + 1) % n], ys[k][(i + 1) % n], xs[l][j], ys[l][j],
                                  xs[l][(j + 1) % m], ys[l][(j + 1) % m]))
            return 0;
        }
  // Nesting is judged by area alone: no further outline may be larger than the first.
  const double outer = FilletArea(xs[0], ys[0]);
  for (std::size_t k = 1; k < outlines.size(); ++k)
    if (FilletArea(xs[k], ys[k]) > outer) return 0;
  return 1;
}

// Corners of one outline in the face frame, each edge's line with offset 0.
void FilletCornersOf(const ObjectRecord* o, const std::vector<std::int32_t>& ring, const FilletFrame& frame,
                     std::vector<FilletCorner>* corners) {
  const std::size_t n = ring.size();
  corners->resize(n);
  for (std::size_t i = 0; i < n; ++i) frame.ToPlane(o->points[o->segments[ring[i]].startPoint], &(*corners)[i].x, &(*corners)[i].y);
  for (std::size_t i = 0; i < n; ++i) {
    FilletCorner& c = (*corners)[i];
    const FilletCorner& d = (*corners)[(i + 1) % n];
    double dx = d.x - c.x, dy = d.y - c.y;
    const double len = std::hypot(dx, dy);
    if (len > 0) {
      dx /= len;
      dy /= len;
    }
    // The normal (-dy, dx) is the left side of the edge. The face normal comes from the ring's own
    // direction, so the outer outline runs anticlockwise in this frame and its left side is the
    // inside. The offset is filled in by the callers.
    c.line = {c.x, c.y, -dy, dx, 0.0};
  }
}

// False when the first outline is missing, broken at its start or has no edge of any length. The
// origin is the outline's first corner, while the x axis may come from another edge.
bool FilletFrameOfFace(const ObjectRecord* o, std::int32_t face, const double* normals, FilletFrame* frame) {
  const std::int32_t outline = o->faces[face].firstOutline;
  if (outline < 0) return false;
  const std::int32_t s = o->outlines[outline].firstSegment;
  if (s < 0 || o->segments[s].next < 0) return false;
  const double* n = &normals[static_cast<std::size_t>(face) * 3];
  // Along the longest edge of the outline, so that the frame is well conditioned.
  std::vector<std::int32_t> ring;
  FilletOutlineRing(o, outline, &ring);
  double best[3] = {0, 0, 0}, bestLen = 0;
  for (std::int32_t seg : ring) {
    const std::int32_t nx = o->segments[seg].next;
    if (nx < 0) continue;
    double d[3];
    FilletSub(o->points[o->segments[nx].startPoint], o->points[o->segments[seg].startPoint], d);
    const double len = FilletDot(d, d);
    if (len > bestLen) {
      bestLen = len;
      std::copy(d, d + 3, best);
    }
  }
  if (bestLen <= 0) return false;
  frame->Make(o->points[o->segments[s].startPoint], n, best);
  return true;
}

}  // namespace

void RoundingFaceOutlines(const ObjectRecord* o, std::int32_t face, std::vector<std::int32_t>* outlines) {
  outlines->clear();
  if (face < 0 || face > o->lastFace) return;
  const std::int32_t first = o->faces[face].firstOutline;
  std::int32_t k = first;
  // The chain may end with a negative index or close on its first outline. The step count stops a
  // chain that loops without coming back to the first, which would otherwise fill the list without
  // end.
  for (std::int32_t steps = 0; k >= 0 && k <= o->lastOutline && steps <= o->lastOutline; ++steps) {
    outlines->push_back(k);
    k = o->outlines[k].next;
    if (k == first) break;
  }
}

// Point k of the arc across edge s at its start, counted from the face of s. Rows beyond the
// middle belong to the mate, which runs the other way, so its end is the start of s. With
// pointCount 4 and half 2, k = 3 reads row 1 at the mate's end.
std::int32_t RoundingBuild::RowEnd(std::int32_t s, std::int32_t k) {
  if (k <= half) return AtStart(s, k);
  return AtEnd(shape->segments[s].mate, pointCount - k);
}

// Sums over all edges of the first outline rather than using one corner, so collinear first points
// or a slightly warped outline still give a normal. For an anticlockwise unit square at z = 0 the
// sum is (0, 0, 2), twice the area, which becomes (0, 0, 1). The answer is 0, with n zero, when
// there is no area.
std::int16_t RoundingFaceNormal(const ObjectRecord* o, std::int32_t face, double n[3]) {
  n[0] = n[1] = n[2] = 0;
  if (face < 0 || face > o->lastFace) return 0;
  const std::int32_t outline = o->faces[face].firstOutline;
  if (outline < 0) return 0;
  std::vector<std::int32_t> ring;
  FilletOutlineRing(o, outline, &ring);
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const ModelPoint& p = o->points[o->segments[ring[i]].startPoint];
    const ModelPoint& q = o->points[o->segments[ring[(i + 1) % ring.size()]].startPoint];
    n[0] += (p.y - q.y) * (p.z + q.z);
    n[1] += (p.z - q.z) * (p.x + q.x);
    n[2] += (p.x - q.x) * (p.y + q.y);
  }
  return FilletUnit(n) > 0 ? 1 : 0;
}

void FilletCrossSection(std::int16_t useDistance, double value, double angle, double* setBack, double* radius) {
  // The angle lies between the two faces, and an arc touching both starts radius / tan(angle / 2)
  // from the edge. In distance mode the value is how far the touching point on one face lies from
  // the plane of the other. At 120 degrees a distance of 1 gives a set-back of 1 / 0.866 = 1.155
  // and a radius of 1.155 * 1.732 = 2.
  const double t = std::tan(angle / 2);
  if (useDistance) {
    *setBack = value / std::sin(angle);
    *radius = *setBack * t;
  } else {
    *radius = value;
    *setBack = value / t;
  }
}

// Looks for a point of the face's outlines opposite the probe on the inner side of the segment,
// answering 1 when there is one. The first hit in ring order is taken, not the nearest, which
// suffices for ComputeEdgeFillet because it asks only whether a hit exists. The probe may come
// back slightly moved.
std::int16_t FindInwardFacePoint(std::int16_t, const ObjectRecord* o, std::int32_t segment, std::int32_t outline,
                                 ModelPoint* probe, ModelPoint* result) {
  // The error is set in advance and cleared only on success, so every failing return leaves it
  // standing.
  gRoundingError = kFilletNoRoom;
  if (outline < 0 || outline > o->lastOutline || segment < 0 || segment > o->lastSegment) return 0;
  StitchFacePlane plane;
  if (!plane.Set(o, o->outlines[outline].face)) return 0;
  // This outline first, then the face's others (across a hole lies the face's outer outline).
  std::vector<std::int32_t> outlines{outline};
  {
    std::vector<std::int32_t> ring;
    RoundingFaceOutlines(o, o->outlines[outline].face, &ring);
    for (std::int32_t k : ring)
      if (k != outline) outlines.push_back(k);
  }
  ModelPoint start = o->points[o->segments[segment].startPoint];
  plane.ToPlane(&start);
  ModelPoint p = *probe;
  plane.ToPlane(&p);
  std::vector<std::int32_t> ring;
  for (int tries = 0; tries < 10; ++tries) {
    double ls = 0, lc = 0;
    PerpendicularAtEnd2D(2, start.x, start.y, p.x, p.y, &ls, &lc);
    for (std::int32_t k : outlines) {
      FilletOutlineRing(o, k, &ring);
      for (std::int32_t g : ring) {
        const std::int32_t next = o->segments[g].next;
        if (g == segment || next < 0) continue;
        ModelPoint a = o->points[o->segments[g].startPoint], b = o->points[o->segments[next].startPoint];
        plane.ToPlane(&a);
        plane.ToPlane(&b);
        double s = 0, c = 0, x = 0, y = 0;
        std::int16_t kind = 0;
        LineThroughPoints2D(a.x, a.y, b.x, b.y, &s, &c, &kind);
        if (IntersectSlopeLines2D(ls, lc, s, c, &x, &y) < 0) continue;
        // The crossing is on the edge's endless line and must also lie within the edge's box. An
        // edge along an axis has a box without width, so rounding would reject good hits without
        // slack. It grows with the coordinates: when their sizes add up to 999 it is 1e-6.
        const double slack = 1e-9 * (1 + std::fabs(a.x) + std::fabs(a.y) + std::fabs(b.x) + std::fabs(b.y));
        if (x < std::min(a.x, b.x) - slack || x > std::max(a.x, b.x) + slack || y < std::min(a.y, b.y) - slack ||
            y > std::max(a.y, b.y) + slack)
          continue;
        ModelPoint across{x, y, 0};
        // Only crossings to the left of the direction from the start to the probe count, as the
        // others lie behind the edge.
        if (OrientationInCoordinatePlane(kPlaneXY, &start, &p, &across) <= 0) continue;
        plane.ToWorld(&across);
        plane.ToWorld(&p);
        *result = across;
        *probe = p;
        gRoundingError = 0;
        return 1;
      }
    }
    // No hit from this place: the probe moves 1 percent nearer to the start and the search is
    // repeated. Ten moves leave it at about 0.90 of its first distance, so it stays on the edge.
    p = {start.x + 0.99 * (p.x - start.x), start.y + 0.99 * (p.y - start.y), start.z + 0.99 * (p.z - start.z)};
  }
  plane.ToWorld(&p);
  *probe = p;
  return 0;
}

// Answers 0 with the fillet filled in, or an error code with it still in its default state; marked
// is set only after the tests have passed. The value is a radius or a distance, as for
// FilletCrossSection.
std::int16_t ComputeEdgeFillet(const ObjectRecord* shape, const double* normals, std::int32_t s, double value,
                               std::int16_t useDistance, EdgeFillet* out) {
  *out = EdgeFillet{};
  const SegmentRecord& seg = shape->segments[s];
  const std::int32_t m = seg.mate;
  if (m < 0 || m > shape->lastSegment || seg.next < 0) return kFilletNoMate;
  const std::int32_t f = shape->outlines[seg.outline].face, g = shape->outlines[shape->segments[m].outline].face;
  const double* nf = &normals[static_cast<std::size_t>(f) * 3];
  const double* ng = &normals[static_cast<std::size_t>(g) * 3];
  double d[3];
  FilletSub(shape->points[shape->segments[seg.next].startPoint], shape->points[seg.startPoint], d);
  if (FilletUnit(d) <= 0) return kFilletNoRoom;
  double across[3];
  FilletCross(nf, ng, across);
  // Faces of one plane (a face without a plane of its own is no such face).
  if (FilletDot(nf, nf) > 0.5 && FilletDot(ng, ng) > 0.5 && FilletDot(across, across) < 1e-12) return kFilletCoplanar;
  // Room across both faces from the edge's middle.
  {
    const ModelPoint& a = shape->points[seg.startPoint];
    const ModelPoint& b = shape->points[shape->segments[seg.next].startPoint];
    ModelPoint probe{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}, pointA{}, pointB{};
    if (!FindInwardFacePoint(0, shape, s, seg.outline, &probe, &pointA) ||
        !FindInwardFacePoint(0, shape, m, shape->segments[m].outline, &probe, &pointB))
      return kFilletNoRoom;
  }
  double uf[3], ug[3], back[3] = {-d[0], -d[1], -d[2]};
  FilletCross(nf, d, uf);
  // The mate runs against s, so its face needs the reversed direction for the cross product to
  // point into it. The angle between uf and ug is then the one between the faces themselves.
  FilletCross(ng, back, ug);
  FilletUnit(uf);
  FilletUnit(ug);
  // Rounding can push the product just past 1 or -1, where acos would give no number.
  const double angle = std::acos(std::clamp(FilletDot(uf, ug), -1.0, 1.0));
  const double sweep = kFilletPi - angle;
  // The arc turns by what is missing to a straight angle. Under 0.26 radians, about 15 degrees,
  // the faces are too nearly flat and the set-back formulas lose their footing.
  if (sweep < 0.26) return kFilletTooWide;
  // Tells whether the other face rises on the side of nf or falls away from it. On a box with
  // outward normals it falls away, so towards is -nf and the strip bends into the solid.
  const double side = FilletDot(ug, nf) >= 0 ? 1.0 : -1.0;
  out->marked = 1;
  FilletCrossSection(useDistance, value, angle, &out->setBack, &out->radius);
  out->sweep = sweep;
  for (int i = 0; i < 3; ++i) {
    out->inward[i] = uf[i];
    out->towards[i] = side * nf[i];
    out->direction[i] = d[i];
  }
  return 0;
}

// Tests the faces on both sides of the given edge, or all faces when the edge is out of range, and
// answers 1 when the sizes fit. With adjusting on it may lower the radii stored in the record; the
// shape's corners are not moved here.
std::int16_t CheckRoundingSizes(std::int16_t, ObjectRecord* object, std::int16_t perEdge, std::int32_t edge) {
  RoundingRecord* r = object->rounding;
  if (!r || !r->shape) return 0;
  ObjectRecord* shape = r->shape;
  std::int16_t hasEdges = 0, hasPoints = 0, pointCount = 0;
  if (!PrepareRoundingRecord(shape, object, &hasEdges, &hasPoints, &pointCount, 0)) return 0;
  if (!hasEdges) return 1;
  gRoundingError = 0;
  const std::vector<double> normals = FilletFaceNormals(shape);
  std::vector<std::int32_t> faces;
  if (edge >= 0 && edge <= shape->lastSegment) {
    faces.push_back(shape->outlines[shape->segments[edge].outline].face);
    const std::int32_t m = shape->segments[edge].mate;
    if (m >= 0) faces.push_back(shape->outlines[shape->segments[m].outline].face);
  } else {
    faces.resize(static_cast<std::size_t>(shape->lastFace + 1));
    std::iota(faces.begin(), faces.end(), 0);
  }
  std::vector<std::int32_t> outlines, ring;
  for (std::int32_t face : faces) {
    if (gRoundingError) break;
    if (shape->faces[face].firstOutline < 0) continue;
    RoundingFaceOutlines(shape, face, &outlines);
    // The face's corners and edges, and which of its edges are marked.
    std::vector<std::vector<FilletCorner>> corners;
    std::vector<std::vector<std::int32_t>> rings;
    std::vector<std::vector<double>> setBacks;
    std::vector<std::vector<std::uint8_t>> counts;
    bool flagged = false;
    FilletFrame frame{};
    if (!FilletFrameOfFace(shape, face, normals.data(), &frame)) continue;
    for (std::int32_t k : outlines) {
      FilletOutlineRing(shape, k, &ring);
      rings.push_back(ring);
      corners.emplace_back();
      FilletCornersOf(shape, ring, frame, &corners.back());
      setBacks.emplace_back(ring.size(), 0.0);
      counts.emplace_back(ring.size(), 0);
      for (std::size_t i = 0; i < ring.size() && !gRoundingError; ++i) {
        const std::int32_t s = ring[i];
        if (shape->segments[s].mate < 0) {
          gRoundingError = kFilletNoMate;
          break;
        }
        const std::int32_t item = shape->segments[s].ring;
        if (item < 0) continue;
        flagged = true;
        // Without perEdge all marked edges share item 0; otherwise the segment's ring field is the
        // item's number.
        const RoundingItem& it = r->items[perEdge ? item : 0];
        EdgeFillet fillet;
        const std::int16_t err = ComputeEdgeFillet(shape, normals.data(), s, it.radius, gRoundingFlags.useDistance, &fillet);
        if (err) {
          gRoundingError = err == kFilletNoRoom ? kFilletNoRoomInFace : err;
          break;
        }
        setBacks.back()[i] = fillet.setBack;
        counts.back()[i] = it.adjustCount;
      }
    }
    if (gRoundingError || !flagged) continue;
    // Fit loop.
    bool shrunk = false;
    // Ends because each round raises the counts of marked edges and a count stops at 3: after at
    // most three rounds nothing can change and the adjustment is given up.
    for (;;) {
      for (std::size_t k = 0; k < corners.size(); ++k)
        for (std::size_t i = 0; i < corners[k].size(); ++i) corners[k][i].line.offset = setBacks[k][i];
      if (FilletOffsetsFit(corners)) break;
      if (!gRoundingFlags.adjust) {
        gRoundingError = kFilletOutlinesCross;
        break;
      }
      bool changed = false;
      for (std::size_t k = 0; k < corners.size(); ++k)
        for (std::size_t i = 0; i < corners[k].size(); ++i) {
          if (shape->segments[rings[k][i]].ring < 0 || counts[k][i] >= 3) continue;
          const double c = counts[k][i];
          // The factors are 3/4, 2/3 and 1/2 for counts 0, 1 and 2, which brings the set-back to
          // 3/4, 1/2 and 1/4 of its full size. An item shrunk earlier carries on from its stored
          // count.
          setBacks[k][i] *= (3 - c) / (4 - c);
          ++counts[k][i];
          changed = true;
        }
      if (!changed) {
        gRoundingError = kFilletAdjustFailed;
        break;
      }
      shrunk = true;
    }
    if (gRoundingError || !shrunk) continue;
    bool firstDone = false;
    for (std::size_t k = 0; k < rings.size(); ++k)
      for (std::size_t i = 0; i < rings[k].size(); ++i) {
        const std::int32_t item = shape->segments[rings[k][i]].ring;
        if (item < 0) continue;
        RoundingItem& it = r->items[perEdge ? item : 0];
        if (!perEdge && firstDone) continue;
        const int u = counts[k][i], w = std::min<int>(it.adjustCount, 3);
        if (u == w) continue;
        // The set-back is proportional to the radius in both modes, so the same fraction applies.
        // Going from count 0 to 2 multiplies by 2/4. The new count is stored with it, so that an
        // item met again at that count is not scaled twice; for a shared item firstDone sees to
        // this.
        it.radius = it.radius * (4 - u) / (4 - w);
        it.adjustCount = static_cast<std::uint8_t>(u);
        firstDone = true;
      }
  }
  if (gRoundingError > 0) ShowError(kRoundingErrors, gRoundingError);
  return gRoundingError == 0 ? 1 : 0;
}

// Moves the outline corners of the object inwards and, when half is above 0, adds the strips'
// faces. The shape is only read and keeps the old corners; its segment numbers must match those of
// the object, since s indexes both.
std::int16_t BuildTrimmedOutlines(RoundingBuild& b) {
  ObjectRecord* shape = b.shape;
  ObjectRecord* o = b.object;
  const std::vector<double>& normals = b.normals;
  std::vector<std::int32_t> outlines, ring;
  std::vector<FilletCorner> corners;
  for (std::int32_t face = 0; face <= shape->lastFace; ++face) {
    if (shape->faces[face].firstOutline < 0) continue;
    FilletFrame frame{};
    const bool framed = FilletFrameOfFace(shape, face, normals.data(), &frame);
    RoundingFaceOutlines(shape, face, &outlines);
    for (std::int32_t k : outlines) {
      FilletOutlineRing(shape, k, &ring);
      const std::size_t n = ring.size();
      bool anyMarked = false;
      for (std::int32_t s : ring) anyMarked = anyMarked || b.fillets[s].marked;
      // An outline without marked edges, or in a face without a usable frame, keeps its corners
      // but still fills row 0, which the neighbouring strips and bevels may read.
      if (!anyMarked || !framed) {
        for (std::int32_t s : ring) {
          const std::int32_t p = AddObjectPoint(o, &shape->points[shape->segments[s].startPoint]);
          if (p < 0) return 0;
          o->segments[s].startPoint = p;
          b.AtStart(s, 0) = p;
        }
      } else {
        FilletCornersOf(shape, ring, frame, &corners);
        for (std::size_t i = 0; i < n; ++i) corners[i].line.offset = b.fillets[ring[i]].marked ? b.fillets[ring[i]].setBack : 0;
        for (std::size_t i = 0; i < n; ++i) {
          double x, y;
          FilletMeet(corners[(i + n - 1) % n].line, corners[i].line, corners[i].x, corners[i].y, false, &x, &y);
          const ModelPoint p3 = frame.ToWorld(x, y, frame.ex, 0);
          const std::int32_t p = AddObjectPoint(o, &p3);
          if (p < 0) return 0;
          o->segments[ring[i]].startPoint = p;
          b.AtStart(ring[i], 0) = p;
        }
      }
      // An edge ends where the next one starts. This needs a loop of its own, because the last
      // edge takes its end from the first and row 0 must be complete before the strips use it.
      for (std::size_t i = 0; i < n; ++i) b.AtEnd(ring[i], 0) = b.AtStart(ring[(i + 1) % n], 0);
      // With half 0 there are no curved rows, and row 0 is all that AddBevelFaces needs.
      if (!anyMarked || !framed || b.half == 0) continue;
      // This face's half of each marked edge's strip.
      for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t s = ring[i];
        const EdgeFillet& f = b.fillets[s];
        if (!f.marked) continue;
        const std::size_t ip = (i + n - 1) % n, in = (i + 1) % n;
        const EdgeFillet& fp = b.fillets[ring[ip]];
        const EdgeFillet& fn = b.fillets[ring[in]];
        const std::int32_t m = shape->segments[s].mate;
        const double step = f.sweep / b.pointCount;
        for (std::int32_t j = 1; j <= b.half; ++j) {
          SpinBusyCursor(1);
          const double phi = j * step;
          FilletLine own = corners[i].line, prev = corners[ip].line, next = corners[in].line;
          // Row j lies at angle phi on the arc, counted from the touching line. For a right angle
          // and radius 2, the middle at 45 degrees has offset 2 - 1.414 = 0.586 and height 2 * (1
          // - 0.707) = 0.586: equally far from both faces, so the halves meet.
          own.offset = f.setBack - f.radius * std::sin(phi);
          // A marked neighbour follows its own arc at the same phi, so that the strips close on
          // each other at the corner. An unmarked one stays on its old edge.
          prev.offset = fp.marked ? fp.setBack - fp.radius * std::sin(phi) : 0;
          next.offset = fn.marked ? fn.setBack - fn.radius * std::sin(phi) : 0;
          const double height = f.radius * (1 - std::cos(phi));
          std::int32_t atStart, atEnd;
          // The middle row is shared with the mate. If that side was built first its points are
          // reused with the ends swapped, since the mate runs the other way; this relies on unset
          // entries being negative.
          if (j == b.half && b.AtStart(m, b.half) >= 0) {
            atStart = b.AtEnd(m, b.half);
            atEnd = b.AtStart(m, b.half);
          } else {
            double x, y;
            FilletMeet(prev, own, corners[i].x, corners[i].y, false, &x, &y);
            const ModelPoint pn = frame.ToWorld(x, y, f.towards, height);
            // Here the strip's own edge is the first line, hence true: at a straight corner the
            // point must land on this edge's line, not on the neighbour's.
            FilletMeet(own, next, corners[in].x, corners[in].y, true, &x, &y);
            const ModelPoint pr = frame.ToWorld(x, y, f.towards, height);
            atStart = AddObjectPoint(o, &pn);
            atEnd = AddObjectPoint(o, &pr);
            if (atStart < 0 || atEnd < 0) return 0;
          }
          b.AtStart(s, j) = atStart;
          b.AtEnd(s, j) = atEnd;
          // Runs back along the previous row, against the direction of the trimmed face's edge, so
          // that the strip faces the same way as the face it joins.
          const std::int32_t quad[4] = {atStart, atEnd, b.AtEnd(s, j - 1), b.AtStart(s, j - 1)};
          if (!AddFace(o, 4, quad)) {
            gRoundingError = -1;
            return 0;
          }
        }
      }
    }
  }
  return 1;
}

std::int16_t AddBevelFaces(RoundingBuild& b) {
  const ObjectRecord* shape = b.shape;
  for (std::int32_t s = 0; s <= shape->lastSegment; ++s) {
    const std::int32_t m = shape->segments[s].mate;
    // Each pair is handled once, from its lower number; a segment without a mate has a negative m
    // and drops out too. The quad runs back along both trimmed edges, and the mate's end lies
    // opposite the start of s.
    if (!b.fillets[s].marked || m < s) continue;
    const std::int32_t quad[4] = {b.AtEnd(s, 0), b.AtStart(s, 0), b.AtEnd(m, 0), b.AtStart(m, 0)};
    if (!AddFace(b.object, 4, quad)) {
      gRoundingError = -1;
      return 0;
    }
  }
  return 1;
}

// Compacts the point list and renumbers the segments. The tolerance applies to each axis
// separately. Closeness carries on through chains: points at x = 0, 0.9e-6 and 1.8e-6 become one,
// though the outer two are further apart than the limit.
void RemoveUnusedAndCoincidentPoints(ObjectRecord* o) {
  const std::int32_t n = o->lastPoint + 1;
  if (n <= 0) return;
  std::vector<std::uint8_t> used(static_cast<std::size_t>(n), 0);
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
    const std::int32_t p = o->segments[s].startPoint;
    if (p >= 0 && p < n) used[p] = 1;
  }
  // Each used point becomes the lowest-numbered used point within 1e-6 of it: a sweep
  // along x over the points sorted by x.
  std::vector<std::int32_t> order;
  order.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i)
    if (used[i]) order.push_back(i);
  std::sort(order.begin(), order.end(), [o](std::int32_t a, std::int32_t c) {
    return o->points[a].x < o->points[c].x || (o->points[a].x == o->points[c].x && a < c);
  });
  std::vector<std::int32_t> same(static_cast<std::size_t>(n));
  std::iota(same.begin(), same.end(), 0);
  // Follows the links to the group's lowest number and shortens the path on the way, which keeps
  // long chains quick.
  auto root = [&same](std::int32_t i) {
    while (same[i] != i) i = same[i] = same[same[i]];
    return i;
  };
  for (std::size_t a = 0; a < order.size(); ++a) {
    const ModelPoint& p = o->points[order[a]];
    for (std::size_t c = a + 1; c < order.size() && o->points[order[c]].x - p.x <= 1e-6; ++c) {
      const ModelPoint& q = o->points[order[c]];
      if (std::fabs(q.y - p.y) > 1e-6 || std::fabs(q.z - p.z) > 1e-6) continue;
      const std::int32_t ra = root(order[a]), rc = root(order[c]);
      // The higher root is hung under the lower, so a group's root is its lowest point number and
      // links lead only downwards.
      if (ra < rc) same[rc] = ra;
      else if (rc < ra) same[ra] = rc;
    }
  }
  std::vector<std::int32_t> newIndex(static_cast<std::size_t>(n), -1);
  std::int32_t last = -1;
  for (std::int32_t i = 0; i < n; ++i) {
    if (!used[i] || root(i) != i) continue;
    newIndex[i] = ++last;
    // Copying in place works because last is at most i: a point moves down or stays, over entries
    // already dealt with.
    o->points[last] = o->points[i];
  }
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
    std::int32_t& p = o->segments[s].startPoint;
    // The root is looked up first, because only roots have a new number; a merged point would give
    // -1.
    if (p >= 0 && p < n) p = newIndex[root(p)];
  }
  o->lastPoint = last;
}

void TriangulateNonPlanarFaces(std::int16_t window, ObjectRecord* o) {
  // The count is taken before the loop, so triangles appended by the splitting are not examined
  // again.
  const std::int32_t faces = o->lastFace;
  for (std::int32_t f = 0; f <= faces; ++f) {
    if (o->faces[f].firstOutline < 0) continue;
    Plane plane{};
    OutlinePlane(o, o->faces[f].firstOutline, &plane);
    if (FaceWithinPlaneNarrow(o, f, &plane)) continue;
    const std::int32_t before = o->lastFace;
    TriangulateFace(window, o, f, CountFaceSegments(o, f, nullptr));
    // Faces appended by the split start with ring 0; the face that was split keeps its own value
    // here.
    for (std::int32_t g = before + 1; g <= o->lastFace; ++g) o->faces[g].ring = 0;
  }
}
