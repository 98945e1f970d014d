/*
 * Cuts faces along evenly spaced grid planes across the x, y and z axes and, if asked, splits the
 * pieces into triangles. MeshObjectFaces drives it: it works out the extents and the number of
 * grid lines, lays a picked rectangle out as its grid at once where it can, and otherwise cuts
 * face by face, one axis after another, so that the pieces of one axis are cut again by the next.
 * A cut first splits the edges where grid lines cross them, then adds chords as pairs of mated
 * segments, and last traces all the rings anew. Edges are split together with their mates, so
 * neighbouring faces keep matching points. During the cutting a shared index of points by place,
 * reached through a file-wide pointer, lets splits reuse points already there.
 */
#include "solids/facemesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "model/compaction.h"
#include "model/lines2d.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/projection.h"
#include "model/toolsettings.h"
#include "model/topology.h"
#include "platform/checkedcasts.h"
#include "platform/win32/user.h"
#include "solids/triangulate.h"

namespace {

constexpr double kGridTolerance = 1e-7;
// Where along a chord, measured from its start, MeshCutFace tests whether the chord runs inside
// the face.
constexpr double kChordTestFraction = 0.37;
constexpr double kMeshPi = 3.141592653589793;

double MeshAxisValue(const ModelPoint& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// The segments of every outline of the face, outline by outline.
std::vector<std::int32_t> MeshFaceSegments(const ObjectRecord* o, std::int32_t face) {
  std::vector<std::int32_t> out;
  const std::int32_t firstOutline = o->faces[face].firstOutline;
  std::int32_t outline = firstOutline;
  // Two stops besides coming back to the first outline: an index outside the object's outlines,
  // and a step count that ends a chain which never returns to its start.
  for (std::int32_t n = 0; outline >= 0 && outline <= o->lastOutline && n <= o->lastOutline; ++n) {
    ForEachOutlineSegment(*o, outline, [&](std::int32_t s) {
      out.push_back(s);
      return true;
    });
    outline = o->outlines[outline].next;
    if (outline == firstOutline) break;
  }
  return out;
}

// The face's outlines in ring order.
std::vector<std::int32_t> MeshFaceOutlines(const ObjectRecord* o, std::int32_t face) {
  std::vector<std::int32_t> out;
  const std::int32_t first = o->faces[face].firstOutline;
  std::int32_t outline = first;
  for (std::int32_t n = 0; outline >= 0 && outline <= o->lastOutline && n <= o->lastOutline; ++n) {
    out.push_back(outline);
    outline = o->outlines[outline].next;
    if (outline == first) break;
  }
  return out;
}

// How a face is flattened for the 2D work. With flip applied the first outline has positive area,
// so the rest of the code can take counter-clockwise as outer, clockwise as hole, and the face as
// lying to the left of its edges, whichever way the outline really runs.
struct MeshPlane2D {
  std::int16_t axis = 1;  // coordinate plane code of the face
  double flip = 1;        // -1 when the first outline runs clockwise in that plane
  double normal[3] = {0, 0, 1};
};

void MeshProject2D(const MeshPlane2D& plane, const ModelPoint& p, double* u, double* v) {
  double w = 0;
  AxisPlaneCoordinates(plane.axis, u, v, &w, &p);
  *v *= plane.flip;
}

// 2D signed area of a ring of point indices (positive counter-clockwise).
double MeshRingArea(const ObjectRecord* o, const MeshPlane2D& plane, const std::vector<std::int32_t>& points) {
  double area = 0;
  // Shoelace sum: the square (0,0), (1,0), (1,1), (0,1) gives 0 + 1 + 1 + 0 = 2, halved to 1;
  // taken the other way round it gives -1. The modulo closes the ring from the last point to the
  // first.
  for (std::size_t i = 0; i < points.size(); ++i) {
    double u0, v0, u1, v1;
    MeshProject2D(plane, o->points[points[i]], &u0, &v0);
    MeshProject2D(plane, o->points[points[(i + 1) % points.size()]], &u1, &v1);
    area += u0 * v1 - u1 * v0;
  }
  return area / 2;
}

// Fails only for a face without an outline. The first outline alone decides the plane and the
// turning, so it has to be the outer one, not a hole.
bool MeshPlaneOfFace(const ObjectRecord* o, std::int32_t face, MeshPlane2D* plane) {
  const std::int32_t outline = o->faces[face].firstOutline;
  if (outline < 0) return false;
  Plane p{};
  OutlinePlane(o, outline, &p);
  plane->normal[0] = p.a, plane->normal[1] = p.b, plane->normal[2] = p.c;
  plane->axis = DominantAxis(plane->normal);
  if (plane->axis < 1 || plane->axis > 3) plane->axis = 1;
  // MeshRingArea projects through this same plane, so flip must be 1 while the turning is measured
  // and may be changed only afterwards.
  plane->flip = 1;
  std::vector<std::int32_t> ring;
  ForEachOutlineSegment(*o, outline, [&](std::int32_t s) {
    ring.push_back(o->segments[s].startPoint);
    return true;
  });
  if (MeshRingArea(o, *plane, ring) < 0) plane->flip = -1;
  return true;
}

struct MeshEdge2D {
  double u0, v0, u1, v1;
};

// -1 on an edge, 1 inside (even-odd), 0 outside.
int MeshClassifyPoint(const std::vector<MeshEdge2D>& edges, double u, double v) {
  bool inside = false;
  for (const MeshEdge2D& e : edges) {
    const double du = e.u1 - e.u0, dv = e.v1 - e.v0;
    const double len2 = du * du + dv * dv;
    if (len2 > 0) {
      // The nearest place on the edge: t is the projection onto its line, held to 0..1 so that the
      // end points serve beyond the ends. A point within the tolerance returns at once, before the
      // crossing count can be upset by it.
      double t = ((u - e.u0) * du + (v - e.v0) * dv) / len2;
      t = std::clamp(t, 0.0, 1.0);
      const double fu = e.u0 + t * du - u, fv = e.v0 + t * dv - v;
      if (fu * fu + fv * fv < kGridTolerance * kGridTolerance) return -1;
    }
    // Counts the edges crossed by a ray towards +u. One end must lie above v and the other not, so
    // dv is never zero in the division, and a vertex exactly at the ray's height is not counted
    // twice for edges passing through it. Edge (4,0)-(4,2) and point (1,1): crossed at u = 4, so
    // inside is toggled.
    if ((e.v0 > v) != (e.v1 > v) && u < e.u0 + (v - e.v0) * du / dv) inside = !inside;
  }
  return inside ? 1 : 0;
}

// Room for n more points, segments, outlines and faces, grown by at least half of
// what the object holds, so that a cut into thousands of pieces does not copy the
// arrays at every few appends. false when memory ran out (reported).
bool MeshReserve(ObjectRecord* o, std::int32_t points, std::int32_t segments, std::int32_t outlines,
                 std::int32_t faces) {
  // How many records to grow by, 0 when n more already fit. With last = 999, capacity 1000 and n =
  // 2 there is no room, and the larger of 2 and 1000 / 2 + 16 = 516 is asked for.
  auto more = [](std::int32_t last, std::int32_t capacity, std::int32_t n) {
    if (last + n < capacity) return 0;
    return std::max(n, (last + 1) / 2 + 16);
  };
  // Growing can move an array, so callers hold indices or copies across this call, not references
  // to records.
  std::int32_t m = more(o->lastPoint, o->pointCapacity, points);
  if (m && GrowObjectPoints(o, m)) return ReportMemoryError(kPartPoints, o->lastPoint), false;
  // The segment appenders keep three spare records of their own.
  m = more(o->lastSegment, o->segmentCapacity, segments + 4);
  if (m && GrowObjectSegments(o, m)) return ReportMemoryError(kPartSegments, o->lastSegment), false;
  m = more(o->lastOutline, o->outlineCapacity, outlines);
  if (m && GrowObjectOutlines(o, m)) return ReportMemoryError(kPartOutlines, o->lastOutline), false;
  m = more(o->lastFace, o->faceCapacity, faces);
  if (m && GrowObjectFaces(o, m)) return ReportMemoryError(kPartFaces, o->lastFace), false;
  return true;
}

// The object's points by place, so that a grid split reuses the first point already
// lying where it cuts without a walk over every point of the object at each split: a
// hash of cells with the points chained through one array, so that adding a point
// allocates nothing.
class MeshPointPlaces {
 public:
  explicit MeshPointPlaces(ObjectRecord* object) : object_(object) {}
  bool Serves(const ObjectRecord* object) const { return object == object_; }
  // The first point within the grid tolerance of p in x, y and z, else a new point
  // there; -1 when memory ran out.
  std::int32_t FindOrAdd(const ModelPoint& p) {
    // The index follows the object lazily. Fewer points than were indexed means points have gone,
    // so everything is thrown away; more points means others were appended elsewhere, and CatchUp
    // chains them before the search.
    if (indexed_ > object_->lastPoint) Reset();
    if (heads_.empty() || indexed_ < object_->lastPoint) CatchUp();
    std::int32_t best = -1;
    // Keeps the lowest index, as a plain walk from point 0 would: a chain runs from the newest
    // point to the oldest, and several cells may share a bucket, so each candidate is compared by
    // its coordinates as well.
    auto consider = [&](std::int32_t i) {
      if ((best < 0 || i < best) && Same(object_->points[i], p)) best = i;
    };
    if (!loose_.empty())
      for (std::int32_t i : loose_) consider(i);
    // The cell of each coordinate, and its neighbour when the coordinate lies within
    // the tolerance of their border.
    std::int64_t cell[3], lo[3], hi[3];
    const double v[3] = {p.x, p.y, p.z};
    bool placed = true, border = false;
    // Stops at the first coordinate too far out for a cell. Such a point is looked for among the
    // loose ones only, and the unset bounds of the remaining axes are not read.
    for (int a = 0; a < 3 && placed; ++a) {
      double within = 0;
      placed = Cell(v[a], &cell[a], &within);
      lo[a] = hi[a] = cell[a];
      // The tolerance is a tenth of a cell. A coordinate of 0.42e-6 falls at 0.92 of cell 0, so
      // cell 1, which begins at 0.5e-6, is searched too; a point at 0.51e-6 there is within the
      // tolerance.
      if (within < kGridTolerance / kCellSize) --lo[a], border = true;
      if (within > 1 - kGridTolerance / kCellSize) ++hi[a], border = true;
    }
    auto walk = [&](std::int64_t x, std::int64_t y, std::int64_t z) {
      for (std::int32_t i = heads_[Bucket(x, y, z)]; i >= 0; i = next_[static_cast<std::size_t>(i)]) consider(i);
    };
    if (placed && !border)
      walk(cell[0], cell[1], cell[2]);
    else if (placed)
      for (std::int64_t x = lo[0]; x <= hi[0]; ++x)
        for (std::int64_t y = lo[1]; y <= hi[1]; ++y)
          for (std::int64_t z = lo[2]; z <= hi[2]; ++z) walk(x, y, z);
    if (best >= 0) return best;
    // A loose point still gets an entry in next_, so that next_ stays indexed by point number.
    if (!placed) {
      best = AddObjectPoint(object_, &p);
      if (best >= 0) ++indexed_, next_.push_back(-1), loose_.push_back(best);
      return best;
    }
    best = AddObjectPoint(object_, &p);
    if (best < 0) return -1;
    // Chained at once, the cell being known, unless the buckets are to grow first.
    if (heads_.size() < 2 * next_.size() + 4) return best;
    // The new point is exactly one past the last indexed one here, CatchUp having run above. On
    // the early return indexed_ is left behind on purpose for the next call, whose CatchUp builds
    // larger buckets and chains this point with the rest.
    ++indexed_;
    std::int32_t& head = heads_[Bucket(cell[0], cell[1], cell[2])];
    next_.push_back(head);
    head = best;
    return best;
  }

 private:
  // Wider than twice the tolerance: a point's neighbours lie in at most two cells a side.
  static constexpr double kCellSize = 1e-6;
  // Cells are centred on the multiples of their size, where round coordinates fall;
  // within is the place inside the cell, 0 to 1.
  static bool Cell(double v, std::int64_t* out, double* within) {
    // Adding a half centres the cells: 0 gives q = 0.5, the middle of cell 0, so small rounding
    // errors around a round coordinate do not change its cell.
    const double q = v / kCellSize + 0.5;
    // Written as a negated comparison so that a NaN is refused as well; the limit keeps the cell
    // number within 64 bits, with room for the neighbour on either side.
    if (!(std::fabs(q) < 4e18)) return false;
    // The floor without a library call.
    std::int64_t c = ClampToInteger<std::int64_t>(q);
    // Conversion of a negative q can land above it: for v = -0.7e-6, q is -0.2 and becomes 0,
    // which is lowered to cell -1 with within = 0.8.
    if (static_cast<double>(c) > q) --c;
    *out = c;
    *within = q - static_cast<double>(c);
    return true;
  }
  static bool Same(const ModelPoint& a, const ModelPoint& b) {
    return std::fabs(a.x - b.x) < kGridTolerance && std::fabs(a.y - b.y) < kGridTolerance &&
           std::fabs(a.z - b.z) < kGridTolerance;
  }
  std::size_t Bucket(std::int64_t x, std::int64_t y, std::int64_t z) const {
    std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^
                      static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full ^ static_cast<std::uint64_t>(z);
    // Cells of round coordinates share their low bits: mixed before the mask.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    // The mask works as a modulo only because the number of buckets is a power of two; CatchUp
    // starts at 1024 and doubles.
    return static_cast<std::size_t>(h & (heads_.size() - 1));
  }
  // An empty heads_ is what makes FindOrAdd call CatchUp, so clearing it is enough to have the
  // index rebuilt.
  void Reset() {
    heads_.clear();
    next_.clear();
    loose_.clear();
    indexed_ = -1;
  }
  // Every point up to the last is chained; the buckets stay at least twice the points.
  void CatchUp() {
    const auto count = static_cast<std::size_t>(object_->lastPoint) + 1;
    // Rebuilt from nothing when the buckets are too few or next_ is out of step with indexed_. For
    // 1000 points the size becomes 4096, the first doubling not below 4000, and it serves up to
    // 2047 points; at 2048 the test asks for 4098 and the next size is made.
    if (heads_.size() < 2 * count + 2 || next_.size() != static_cast<std::size_t>(indexed_ + 1)) {
      std::size_t size = 1024;
      while (size < 4 * count) size *= 2;
      heads_.assign(size, -1);
      next_.clear();
      loose_.clear();
      indexed_ = -1;
    }
    while (indexed_ < object_->lastPoint) {
      const std::int32_t i = ++indexed_;
      const ModelPoint& p = object_->points[i];
      std::int64_t x, y, z;
      double within;
      if (!Cell(p.x, &x, &within) || !Cell(p.y, &y, &within) || !Cell(p.z, &z, &within)) {
        next_.push_back(-1);
        loose_.push_back(i);
        continue;
      }
      std::int32_t& head = heads_[Bucket(x, y, z)];
      next_.push_back(head);
      head = i;
    }
  }
  ObjectRecord* object_;
  // The last point entered, -1 for none; next_ holds indexed_ + 1 entries whenever the two are in
  // step.
  std::int32_t indexed_ = -1;
  // Per bucket: its newest point, -1 when empty.
  std::vector<std::int32_t> heads_;
  std::vector<std::int32_t> next_;   // per point: the next point of its bucket
  std::vector<std::int32_t> loose_;  // places too far out for a cell
};

// The index of the object being meshed; null outside MeshObjectFaces.
MeshPointPlaces* gMeshPointPlaces = nullptr;

// The first point of the object lying at p, else a new point there; -1 when memory ran out.
std::int32_t PointAtGridPlace(ObjectRecord* object, const ModelPoint& p) {
  // Without an index, or with one for another object, the points are walked in order. Both ways
  // return the lowest matching index, so the result does not depend on which was taken.
  if (gMeshPointPlaces && gMeshPointPlaces->Serves(object)) return gMeshPointPlaces->FindOrAdd(p);
  for (std::int32_t i = 0; i <= object->lastPoint; ++i) {
    const ModelPoint& q = object->points[i];
    if (std::fabs(q.x - p.x) < kGridTolerance && std::fabs(q.y - p.y) < kGridTolerance &&
        std::fabs(q.z - p.z) < kGridTolerance)
      return i;
  }
  return AddObjectPoint(object, &p);
}

// Carried through the cuts of one meshing run. MeshCutFace only appends to newFaces, so the caller
// clears it before each cut.
struct MeshCutState {
  // The longest ring, in edges, that a cut may trace; beyond it MeshCutFace fails.
  std::int32_t ringLimit = kFaceMeshRingLimit;
  std::vector<std::int32_t> newFaces;  // pieces made by the last cut
};

// Splits every segment of the face that crosses a grid line of the axis.
std::int16_t MeshSplitCrossings(ObjectRecord* o, std::int32_t face, int axis, double minimum, double step,
                                std::int32_t count) {
  // The list is taken before any split, as splits add segments. When an edge and its mate both
  // belong to this face, splitting one shortens the other to the part beyond the last cut, so
  // nothing is left to cut when its turn comes.
  const std::vector<std::int32_t> segments = MeshFaceSegments(o, face);
  for (std::int32_t s : segments) {
    const std::int32_t next = o->segments[s].next;
    if (next < 0) continue;
    // Copies, because MeshReserve below may move the points, and because every cut is placed on
    // the original edge from a to b, not on what remains of it.
    const ModelPoint a = o->points[o->segments[s].startPoint];
    const ModelPoint b = o->points[o->segments[next].startPoint];
    const double va = MeshAxisValue(a, axis), vb = MeshAxisValue(b, axis);
    if (std::fabs(vb - va) < kGridTolerance) continue;
    const double lo = std::min(va, vb), hi = std::max(va, vb);
    std::int64_t k0 = ClampToInteger<std::int64_t>(std::ceil((lo - minimum) / step - 1e-9));
    std::int64_t k1 = ClampToInteger<std::int64_t>(std::floor((hi - minimum) / step + 1e-9));
    k0 = std::max<std::int64_t>(k0, 1);
    k1 = std::min<std::int64_t>(k1, count);
    if (k0 > k1) continue;
    std::vector<double> cuts;
    for (std::int64_t k = k0; k <= k1; ++k) {
      const double c = static_cast<double>(k) * step + minimum;
      if (std::fabs(c - va) < kGridTolerance || std::fabs(c - vb) < kGridTolerance) continue;
      if (c > lo && c < hi) cuts.push_back(c);
    }
    // Each split hands back the part running on to b, so the cuts must follow in the order from a
    // to b; on a falling edge the rising list is turned round.
    if (va > vb) std::reverse(cuts.begin(), cuts.end());
    std::int32_t current = s;
    for (double c : cuts) {
      const double t = (c - va) / (vb - va);
      ModelPoint p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
      // The coordinate across the grid is set to the line's exact value, so interpolation error
      // cannot keep the point from being recognised as lying on the line later.
      if (axis == 0) p.x = c;
      if (axis == 1) p.y = c;
      if (axis == 2) p.z = c;
      if (!MeshReserve(o, 1, 2, 0, 0)) return 0;
      current = SplitSegmentAtGridPoint(o, current, &p);
      if (current < 0) return 0;
    }
  }
  return 1;
}

// A segment with both its ends. The end is stored here because a chord's new segments have no next
// yet from which it could be read.
struct MeshDirectedEdge {
  std::int32_t segment;
  std::int32_t from, to;  // point indices
  double angle;
};

// Cuts one face along the grid lines of one axis and rebuilds it and its pieces.
std::int16_t MeshCutFace(ObjectRecord* o, std::int32_t face, int axis, double minimum, double step,
                         std::int32_t count, MeshCutState* state) {
  // 1 means the face was cut or needed no cut; 0 is a failure and ends the whole meshing. The
  // original face index stays with one of the pieces, and the others are reported through the
  // state's newFaces.
  MeshPlane2D plane;
  if (!MeshPlaneOfFace(o, face, &plane)) return 1;
  if (!MeshSplitCrossings(o, face, axis, minimum, step, count)) return 0;
  // Read again, since the splits have put new segments into the outlines.
  const std::vector<std::int32_t> segments = MeshFaceSegments(o, face);
  for (std::int32_t s : segments)
    if (o->segments[s].next < 0) return 1;  // open outlines are never cut

  // Boundary edges in 2D and the points on each grid line.
  std::vector<MeshEdge2D> edges;
  edges.reserve(segments.size());
  std::vector<std::pair<std::int64_t, std::int32_t>> onLine;  // (line, point)
  for (std::int32_t s : segments) {
    const ModelPoint& a = o->points[o->segments[s].startPoint];
    const ModelPoint& b = o->points[o->segments[o->segments[s].next].startPoint];
    MeshEdge2D e{};
    MeshProject2D(plane, a, &e.u0, &e.v0);
    MeshProject2D(plane, b, &e.u1, &e.v1);
    edges.push_back(e);
    const double va = MeshAxisValue(a, axis);
    // The nearest grid line to the point. Corners that already lay on a line count just like
    // points made by the splits. With minimum 0 and step 10, a corner at 20 gives k = 2, while one
    // at 21 also rounds to 2 but fails the distance test.
    const std::int64_t k = RoundToInteger<long long>((va - minimum) / step);
    if (k >= 1 && k <= count && std::fabs(static_cast<double>(k) * step + minimum - va) < kGridTolerance)
      onLine.push_back({k, o->segments[s].startPoint});
  }
  // Sorting groups the points by line and brings repeats together; a point appears twice when the
  // outlines pass through it twice, and would otherwise make a chord of no length.
  std::sort(onLine.begin(), onLine.end());
  onLine.erase(std::unique(onLine.begin(), onLine.end()), onLine.end());

  // The cut line's direction in the face: the face normal across the axis.
  const double axisVector[3] = {axis == 0 ? 1.0 : 0.0, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0};
  // Perpendicular to both the normal and the axis, so it runs in the face and along the grid line:
  // normal (0,0,1) and the x axis give (0,1,0), which sorts the points by y. It is not of unit
  // length, and only the order along it is used.
  const double direction[3] = {plane.normal[1] * axisVector[2] - plane.normal[2] * axisVector[1],
                               plane.normal[2] * axisVector[0] - plane.normal[0] * axisVector[2],
                               plane.normal[0] * axisVector[1] - plane.normal[1] * axisVector[0]};
  auto along = [&](std::int32_t p) {
    const ModelPoint& q = o->points[p];
    return q.x * direction[0] + q.y * direction[1] + q.z * direction[2];
  };
  std::vector<std::pair<std::int32_t, std::int32_t>> chords;
  for (std::size_t i = 0; i < onLine.size();) {
    std::size_t j = i;
    while (j < onLine.size() && onLine[j].first == onLine[i].first) ++j;
    if (j - i >= 2) {
      std::vector<std::int32_t> pts;
      for (std::size_t k = i; k < j; ++k) pts.push_back(onLine[k].second);
      std::sort(pts.begin(), pts.end(), [&](std::int32_t a, std::int32_t b) { return along(a) < along(b); });
      // Only neighbours on the line are joined, and only where the stretch between them is
      // strictly inside. In a square 0 to 10 with a hole from 3 to 7, the line x = 5 has points at
      // y = 0, 3, 7 and 10: 0-3 and 7-10 become chords, 3-7 lies in the hole. A stretch along an
      // existing edge classifies as -1 and is left out too.
      for (std::size_t k = 0; k + 1 < pts.size(); ++k) {
        double u0, v0, u1, v1;
        MeshProject2D(plane, o->points[pts[k]], &u0, &v0);
        MeshProject2D(plane, o->points[pts[k + 1]], &u1, &v1);
        const double tu = u0 + (u1 - u0) * kChordTestFraction, tv = v0 + (v1 - v0) * kChordTestFraction;
        if (MeshClassifyPoint(edges, tu, tv) == 1) chords.push_back({pts[k], pts[k + 1]});
      }
    }
    i = j;
  }
  if (chords.empty()) return 1;

  // The chords as pairs of mated segments; every segment is then relinked by walking
  // the planar graph with the face on the left.
  std::vector<std::int32_t> all = segments;
  const auto chordCount = static_cast<std::int32_t>(chords.size());
  // Each chord takes two segments and adds one ring at most, so one more outline and face for each
  // is room enough.
  if (!MeshReserve(o, 0, 2 * chordCount, chordCount + 1, chordCount + 1)) return 0;
  for (const auto& c : chords) {
    // One segment for each side of the chord: a runs from first to second and b back. They are
    // appended to all in that order, on which the choice of end points below depends.
    const std::int32_t a = AddFreeSegment(o, c.first);
    if (a < 0) return 0;
    const std::int32_t b = AddFreeSegment(o, c.second);
    if (b < 0) return 0;
    o->segments[a].mate = b;
    o->segments[b].mate = a;
    all.push_back(a);
    all.push_back(b);
  }
  std::vector<MeshDirectedEdge> directed;
  directed.reserve(all.size());
  const std::size_t original = segments.size();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::int32_t s = all[i];
    std::int32_t to;
    if (i < original) {
      to = o->segments[o->segments[s].next].startPoint;
    } else {
      // With 4 original segments, entry 4 is the forward segment of chord 0 and ends at its second
      // point; entry 5 is the backward one and ends at the first.
      const std::size_t pair = (i - original) / 2;
      to = (i - original) % 2 == 0 ? chords[pair].second : chords[pair].first;
    }
    const std::int32_t from = o->segments[s].startPoint;
    double u0, v0, u1, v1;
    MeshProject2D(plane, o->points[from], &u0, &v0);
    MeshProject2D(plane, o->points[to], &u1, &v1);
    directed.push_back({s, from, to, std::atan2(v1 - v0, u1 - u0)});
  }
  // Outgoing edges per point, by angle.
  std::vector<std::size_t> order(directed.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The point is the leading key, so that all edges leaving one point stand together and can be
  // found by a binary search.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (directed[a].from != directed[b].from) return directed[a].from < directed[b].from;
    return directed[a].angle < directed[b].angle;
  });
  std::vector<std::size_t> nextOf(directed.size());
  for (std::size_t i = 0; i < directed.size(); ++i) {
    const MeshDirectedEdge& e = directed[i];
    // At the end point, the first outgoing edge clockwise from the way back.
    const double back = e.angle > 0 ? e.angle - kMeshPi : e.angle + kMeshPi;
    auto lo = std::lower_bound(order.begin(), order.end(), e.to,
                               [&](std::size_t k, std::int32_t p) { return directed[k].from < p; });
    auto hi = lo;
    while (hi != order.end() && directed[*hi].from == e.to) ++hi;
    if (lo == hi) return 0;
    // The fallback is the largest angle, for the case where no edge lies below the way back and
    // the search has to wrap round.
    std::size_t pick = *(hi - 1);
    for (auto it = lo; it != hi; ++it) {
      // The last angle below the way back wins. Arriving eastwards (angle 0) the way back is pi;
      // of edges leaving north (pi/2) and south (-pi/2), north is taken, the sharpest left turn,
      // which keeps the piece on the left. The 1e-12 holds off the segment leading straight back.
      if (directed[*it].angle < back - 1e-12) pick = *it;
    }
    nextOf[i] = pick;
  }
  // The rings.
  std::vector<std::int8_t> seen(directed.size(), 0);
  std::vector<std::vector<std::size_t>> rings;
  for (std::size_t i = 0; i < directed.size(); ++i) {
    if (seen[i]) continue;
    std::vector<std::size_t> ring;
    std::size_t k = i;
    while (!seen[k]) {
      seen[k] = 1;
      ring.push_back(k);
      if (static_cast<std::int32_t>(ring.size()) > state->ringLimit) return 0;
      k = nextOf[k];
    }
    // A ring must close at the edge it started from. Running into an edge of another ring means
    // two edges chose the same successor, and the graph cannot be divided into rings.
    if (k != i) return 0;
    rings.push_back(std::move(ring));
  }
  // Outer rings become pieces, the others holes of the smallest piece around them.
  struct MeshRing {
    std::vector<std::size_t> edges;
    double area;
    std::int32_t outline = -1;
    // Set for rings of positive area only; a hole keeps -1 and takes the face of the piece around
    // it in the later loop.
    std::int32_t face = -1;
  };
  std::vector<MeshRing> rs;
  for (auto& r : rings) {
    std::vector<std::int32_t> pts;
    for (std::size_t e : r) pts.push_back(directed[e].from);
    rs.push_back({std::move(r), MeshRingArea(o, plane, pts)});
  }
  std::vector<std::int32_t> oldOutlines = MeshFaceOutlines(o, face);
  std::size_t reuse = 0;
  bool faceTaken = false;
  for (MeshRing& r : rs) {
    // The face's old outline records are used up before new ones are appended, whatever they were
    // before: when a line cuts a square through its hole, the hole's record becomes the outline of
    // one of the two halves.
    if (reuse < oldOutlines.size()) {
      r.outline = oldOutlines[reuse++];
    } else {
      r.outline = AppendOutline(o, all[r.edges[0]], face, 1);
      if (r.outline < 0) return 0;
    }
    OutlineRecord& ol = o->outlines[r.outline];
    ol.firstSegment = directed[r.edges[0]].segment;
    // Every outline starts as a ring of its own, which drops the old grouping of holes; holes are
    // linked to their pieces below, once all pieces have a face.
    ol.previous = ol.next = r.outline;
    // Relinks original segments and chord segments alike, as an original edge may now be followed
    // by a chord.
    for (std::size_t i = 0; i < r.edges.size(); ++i) {
      const std::int32_t s = directed[r.edges[i]].segment;
      const std::int32_t n = directed[r.edges[(i + 1) % r.edges.size()]].segment;
      o->segments[s].next = n;
      o->segments[n].previous = s;
      o->segments[s].outline = r.outline;
    }
    if (r.area > 0) {
      // The first outer ring keeps the face's index; each further one becomes a new face, listed
      // so that the next axis cuts it too.
      if (!faceTaken) {
        r.face = face;
        faceTaken = true;
      } else {
        r.face = AppendFace(o, r.outline, 0, 1);
        if (r.face < 0) return 0;
        state->newFaces.push_back(r.face);
      }
      o->faces[r.face].firstOutline = r.outline;
      o->outlines[r.outline].face = r.face;
    }
  }
  // Fewer rings than outlines: a line through two holes of a square makes three chords but two
  // rings, so one of the three old records is left. MeshObjectFaces compacts the object
  // afterwards.
  for (std::size_t k = reuse; k < oldOutlines.size(); ++k) DeleteOutlineRecord(o, oldOutlines[k]);
  for (MeshRing& hole : rs) {
    if (hole.area > 0) continue;
    double hu, hv;
    MeshProject2D(plane, o->points[directed[hole.edges[0]].from], &hu, &hv);
    // A point of the hole just inside it, off its own vertices.
    const MeshDirectedEdge& he = directed[hole.edges[0]];
    double tu, tv;
    MeshProject2D(plane, o->points[he.to], &tu, &tv);
    // The middle of the hole's first edge stands for the whole hole, which is enough because rings
    // do not cross after the splits.
    hu = (hu + tu) / 2, hv = (hv + tv) / 2;
    const MeshRing* best = nullptr;
    for (const MeshRing& r : rs) {
      // Larger pieces than the best so far are passed over before their edges are gathered, so the
      // smallest enclosing one remains. A point on a piece's edge counts as enclosed.
      if (r.area <= 0 || (best && r.area >= best->area)) continue;
      std::vector<MeshEdge2D> ringEdges;
      for (std::size_t e : r.edges) {
        MeshEdge2D m{};
        MeshProject2D(plane, o->points[directed[e].from], &m.u0, &m.v0);
        MeshProject2D(plane, o->points[directed[e].to], &m.u1, &m.v1);
        ringEdges.push_back(m);
      }
      if (MeshClassifyPoint(ringEdges, hu, hv) != 0) best = &r;
    }
    if (!best) return 0;
    // Linked in just before the piece's first outline.
    const std::int32_t first = o->faces[best->face].firstOutline;
    // Going in before the first outline of a closed ring puts the hole at its end; firstOutline
    // still names the outer ring, on which MeshPlaneOfFace relies.
    const std::int32_t last = o->outlines[first].previous;
    o->outlines[hole.outline].previous = last;
    o->outlines[hole.outline].next = first;
    o->outlines[last].next = hole.outline;
    o->outlines[first].previous = hole.outline;
    o->outlines[hole.outline].face = best->face;
  }
  if (!faceTaken) return 0;
  return 1;
}

// Cuts an ear (a corner turning with the outline, no other corner in its triangle) off
// a face of one outline: the new face holding the rest, -1 when there is no ear (or the
// face has holes), -2 without memory.
std::int32_t MeshSplitOffFirstTriangle(ObjectRecord* o, std::int32_t face) {
  const std::int32_t outline = o->faces[face].firstOutline;
  if (outline < 0 || o->outlines[outline].next != outline) return -1;
  MeshPlane2D plane;
  if (!MeshPlaneOfFace(o, face, &plane)) return -1;
  std::vector<std::int32_t> ring;
  ForEachOutlineSegment(*o, outline, [&](std::int32_t s) {
    ring.push_back(s);
    return true;
  });
  const std::size_t n = ring.size();
  if (n < 4) return -1;
  std::vector<double> u(n), v(n);
  for (std::size_t i = 0; i < n; ++i) MeshProject2D(plane, o->points[o->segments[ring[i]].startPoint], &u[i], &v[i]);
  // Positive when the path a, b, c turns left. As the projection makes the outline
  // counter-clockwise, that marks a convex corner at b, and a point k with no negative value
  // against the three sides is in the triangle.
  auto cross = [&](std::size_t a, std::size_t b, std::size_t c) {
    return (u[b] - u[a]) * (v[c] - v[b]) - (v[b] - v[a]) * (u[c] - u[b]);
  };
  std::size_t ear = n;
  for (std::size_t i = 0; i < n && ear == n; ++i) {
    const std::size_t a = i, b = (i + 1) % n, c = (i + 2) % n;
    const double scale = std::fabs(u[b] - u[a]) + std::fabs(v[b] - v[a]) + std::fabs(u[c] - u[b]) + std::fabs(v[c] - v[b]);
    // The limit grows with the square of the edge lengths, as the cross product does, so straight
    // corners are refused alike in small and large faces.
    if (cross(a, b, c) <= 1e-12 * scale * scale) continue;
    bool blocked = false;
    for (std::size_t k = 0; k < n && !blocked; ++k) {
      if (k == a || k == b || k == c) continue;
      // A corner on or inside the triangle (other than at its own corners) blocks it.
      if (u[k] == u[a] && v[k] == v[a]) continue;
      // A ring can pass the same place twice, as along a doubled line. Other corners lying exactly
      // on a or c do not block the ear, but one lying on b does.
      if (u[k] == u[c] && v[k] == v[c]) continue;
      blocked = cross(a, b, k) >= 0 && cross(b, c, k) >= 0 && cross(c, a, k) >= 0;
    }
    if (!blocked) ear = i;
  }
  if (ear == n) return -1;
  // Brings the ear to the front: f and n1 are its two edges and n2 is the first edge of the rest.
  // A ring of five leaves the triangle f, n1, d1 and a rest of four: d2, n2, the fourth segment
  // and l.
  std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(ear), ring.end());
  const std::int32_t f = ring[0], n1 = ring[1], n2 = ring[2], l = ring[n - 1];
  const std::int32_t p0 = o->segments[f].startPoint, p2 = o->segments[n2].startPoint;
  if (!MeshReserve(o, 0, 2, 1, 1)) return -2;
  const std::int32_t d1 = AddFreeSegment(o, p2);
  if (d1 < 0) return -2;
  const std::int32_t d2 = AddFreeSegment(o, p0);
  if (d2 < 0) return -2;
  // The outline and the face each need the other's index, so the outline is made without a face
  // and given it just after.
  const std::int32_t rest = AppendOutline(o, n2, -1, 1);
  if (rest < 0) return -2;
  const std::int32_t piece = AppendFace(o, rest, 0, 1);
  if (piece < 0) return -2;
  o->outlines[rest].previous = o->outlines[rest].next = rest;
  o->outlines[rest].face = piece;
  o->outlines[rest].firstSegment = n2;
  // Triangle f, n1, d1; the rest d2, n2 ... l.
  LinkSegments(o, n1, d1);
  LinkSegments(o, d1, f);
  LinkSegments(o, l, d2);
  LinkSegments(o, d2, n2);
  o->segments[d1].mate = d2;
  o->segments[d2].mate = d1;
  o->segments[d1].outline = outline;
  // The first segment may have been one that went to the rest, so the outline is pointed at a
  // segment the triangle surely has.
  o->outlines[outline].firstSegment = f;
  for (std::int32_t s = d2;;) {
    o->segments[s].outline = rest;
    s = o->segments[s].next;
    if (s == d2) break;
  }
  return piece;
}

// Splits the faces into triangles: convex pieces by cutting off triangles, the rest
// (non-convex, with holes or straight corners) by the triangulation tool's core.
std::int16_t MeshTriangulateFaces(std::int16_t window, std::int32_t objectIndex, ObjectRecord* o,
                                  std::vector<std::int32_t> faces) {
  std::vector<std::uint8_t> general;
  // The list grows while it is walked. A split leaves the triangle in f and appends the rest,
  // whose own turn comes later: a face of five becomes a triangle and a four, then the four
  // becomes two triangles, three in all.
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const std::int32_t f = faces[i];
    SpinBusyCursor(1);
    for (;;) {
      if (FaceSegmentCount(o, f) < 4) break;
      const std::int32_t piece = MeshSplitOffFirstTriangle(o, f);
      if (piece == -2) return 0;
      if (piece == -1) {
        // One flag per face index, extended only as far as needed here and filled up to the last
        // face before it is handed on, as splitting may have added faces beyond it.
        if (general.size() <= static_cast<std::size_t>(f)) general.resize(static_cast<std::size_t>(f) + 1, 0);
        general[static_cast<std::size_t>(f)] = 1;
        break;
      }
      faces.push_back(piece);
    }
  }
  if (std::find(general.begin(), general.end(), 1) == general.end()) return 1;
  // The triangulation core is given the object by its index, so flagged faces cannot be handled
  // for an object that has none.
  if (objectIndex < 0) return 0;
  general.resize(static_cast<std::size_t>(o->lastFace) + 1, 0);
  return TriangulateObject(window, objectIndex, 1, gTriangulationMethod, general.data()) ? 1 : 0;
}

}  // namespace

// Counts the segments of the holes as well, so a triangle with a hole does not pass for a finished
// triangle. An index out of range gives 0.
std::int32_t FaceSegmentCount(const ObjectRecord* object, std::int32_t face) {
  if (face < 0 || face > object->lastFace) return 0;
  return static_cast<std::int32_t>(MeshFaceSegments(object, face).size());
}

// 1 when x stays the same along the segment, 2 when y does, 0 when neither does or the segment has
// no end. z is not looked at, and a segment short in both directions gives 1.
std::int16_t SegmentAxisAlignment(const ObjectRecord* object, std::int32_t segment) {
  const SegmentRecord& s = object->segments[segment];
  if (s.next < 0) return 0;
  const ModelPoint& a = object->points[s.startPoint];
  const ModelPoint& b = object->points[object->segments[s.next].startPoint];
  if (std::fabs(a.x - b.x) < kGridTolerance) return 1;
  if (std::fabs(a.y - b.y) < kGridTolerance) return 2;
  return 0;
}

// The minimum starts above the maximum so that the first point sets both. The first outline alone
// is measured, holes lying within it.
void FaceOutlineExtents(const ObjectRecord* object, std::int32_t face, double minimum[3], double maximum[3]) {
  for (int i = 0; i < 3; ++i) minimum[i] = 100000, maximum[i] = -100000;
  ForEachOutlineSegment(*object, object->faces[face].firstOutline, [&](std::int32_t s) {
    const ModelPoint& p = object->points[object->segments[s].startPoint];
    for (int i = 0; i < 3; ++i) {
      minimum[i] = std::min(minimum[i], MeshAxisValue(p, i));
      maximum[i] = std::max(maximum[i], MeshAxisValue(p, i));
    }
    return true;
  });
}

namespace {

// Widens the extents to whole steps about the centre. Alignment 1 puts a grid line on the centre,
// 2 the middle of a cell. For 0 to 10 with centre 5 and step 3, alignment 1 gives -1 to 11, with
// lines at 2, 5 and 8; alignment 2 gives -2.5 to 12.5, with lines at 3.5 and 6.5 either side of
// the centre.
void MeshWidenExtents(const double centre[3], double minimum[3], double maximum[3], std::int16_t alignment,
                      const double step[3]) {
  if (alignment != 1 && alignment != 2) return;
  for (int i = 0; i < 3; ++i) {
    // An axis with an extent below 1, such as the thickness of a flat face, keeps its extents.
    if (maximum[i] - minimum[i] < 1 || !(step[i] > 1e-9)) continue;
    const double offset = alignment == 2 ? step[i] / 2 : 0;
    const double nLow = std::max(1.0, std::floor((centre[i] - offset - minimum[i]) / step[i]) + 1);
    const double nHigh = std::max(1.0, std::floor((maximum[i] - centre[i] - offset) / step[i]) + 1);
    minimum[i] = centre[i] - nLow * step[i] - offset;
    maximum[i] = centre[i] + nHigh * step[i] + offset;
  }
}

}  // namespace

void MeshExtentsOfFace(const ObjectRecord* object, std::int32_t face, double minimum[3], double maximum[3],
                       std::int16_t alignment, const double step[3]) {
  FaceOutlineExtents(object, face, minimum, maximum);
  const double centre[3] = {(minimum[0] + maximum[0]) / 2, (minimum[1] + maximum[1]) / 2,
                            (minimum[2] + maximum[2]) / 2};
  MeshWidenExtents(centre, minimum, maximum, alignment, step);
}

void MeshExtentsOfObject(const ObjectRecord* object, double minimum[3], double maximum[3], std::int16_t alignment,
                         const double step[3]) {
  for (int i = 0; i < 3; ++i) minimum[i] = 100000, maximum[i] = -100000;
  // For an object the centre is the mean of its points, so it leans towards where they lie
  // densest; for a single face it is the middle of the extents.
  double centre[3] = {0, 0, 0};
  for (std::int32_t p = 0; p <= object->lastPoint; ++p)
    for (int i = 0; i < 3; ++i) {
      const double v = MeshAxisValue(object->points[p], i);
      minimum[i] = std::min(minimum[i], v);
      maximum[i] = std::max(maximum[i], v);
      centre[i] += v;
    }
  if (object->lastPoint >= 0)
    for (double& c : centre) c /= static_cast<double>(object->lastPoint + 1);
  MeshWidenExtents(centre, minimum, maximum, alignment, step);
}

// Counts the lines strictly between the extents, so 3 lines mean 4 cells. For alignment 3 it also
// replaces the step, and callers must use the step it hands back. 0 means a step too small or too
// many lines.
std::int16_t MeshGridCounts(const double minimum[3], const double maximum[3], std::int16_t alignment,
                            const std::uint8_t enabled[3], double step[3], std::int32_t count[3]) {
  for (int i = 0; i < 3; ++i) {
    count[i] = 0;
    if (!enabled[i]) continue;
    if (!(step[i] > 1e-9)) return 0;
    const double extent = std::fabs(maximum[i] - minimum[i]);
    // Widened extents are whole steps, and the line on the far side is taken off: -1 to 11 by 3
    // gives 12 / 3 - 1 = 3 lines.
    double lines = alignment == 1 || alignment == 2 ? extent / step[i] - 1 : extent / step[i];
    if (!(lines < static_cast<double>(kMostMeshLines) + 1)) return 0;
    std::int64_t n = lines > 0 ? ClampToInteger<std::int64_t>(lines) : 0;
    if (alignment == 0 || alignment == 3) {
      // Alignment 3 fits the step to the extent: 10 by 3 finds 3 lines, and the step becomes 10 /
      // 4 = 2.5.
      if (alignment == 3) step[i] = extent / static_cast<double>(n + 1);
      // A last line that coincides with the maximum would cut nothing: 9 by 3 finds 3 lines, the
      // third at 9, and keeps 2.
      if (n > 0 && std::fabs(static_cast<double>(n) * step[i] - maximum[i] + minimum[i]) < 0.0001) --n;
    }
    if (n > kMostMeshLines) return 0;
    count[i] = static_cast<std::int32_t>(n);
  }
  return 1;
}

// Returns the second part, from the point to the old end, while segment keeps the first; -1 when
// memory ran out. A point already at that place is reused, so neighbouring faces cut at the same
// place meet in one point.
std::int32_t SplitSegmentAtGridPoint(ObjectRecord* object, std::int32_t segment, const ModelPoint* point) {
  const std::int32_t p = PointAtGridPlace(object, *point);
  if (p < 0) return -1;
  const std::int32_t mate = object->segments[segment].mate;
  const std::int32_t piece = InsertSegmentAfter(p, object, segment, 0);
  if (piece < 0) return -1;
  object->segments[piece].ring = 0;
  if (mate >= 0) {
    const std::int32_t matePiece = InsertSegmentAfter(p, object, mate, 0);
    if (matePiece < 0) return -1;
    object->segments[matePiece].ring = 0;
    // The mate runs the other way, so the pairs cross over. An edge a to b split at p leaves
    // segment a-p facing the mate's new piece p-a, and the new piece p-b facing the shortened mate
    // b-p.
    object->segments[segment].mate = matePiece;
    object->segments[matePiece].mate = segment;
    object->segments[piece].mate = mate;
    object->segments[mate].mate = piece;
  }
  return piece;
}

// 1 when the grid was laid out, 0 when the face does not suit and is left as it was for the
// general cut, -1 when memory ran out. All the refusals come before the first change to the
// object.
std::int16_t MeshRectangleFace(ObjectRecord* object, std::int32_t face, const double minimum[3],
                               const double maximum[3], const double step[3]) {
  ObjectRecord* o = object;
  if (face < 0 || face > o->lastFace) return 0;
  const std::int32_t outline = o->faces[face].firstOutline;
  if (outline < 0 || o->outlines[outline].next != outline) return 0;
  std::vector<std::int32_t> ring;
  ForEachOutlineSegment(*o, outline, [&](std::int32_t s) {
    ring.push_back(s);
    // Stops at the fifth segment, which is enough to tell that the ring has more than four.
    return ring.size() <= 4;
  });
  if (ring.size() != 4) return 0;
  // From the corner at the grid minimum, four sides each along x or y.
  std::size_t start = 4;
  for (std::size_t k = 0; k < 4 && start == 4; ++k) {
    const ModelPoint& p = o->points[o->segments[ring[k]].startPoint];
    // Extents widened for alignment 1 or 2 no longer meet the corner, so such a face finds no
    // start and goes to the general cut.
    if (std::fabs(p.x - minimum[0]) <= 1e-6 && std::fabs(p.y - minimum[1]) <= 1e-6) start = k;
  }
  if (start == 4) return 0;
  std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(start), ring.end());
  for (std::int32_t s : ring)
    if (!SegmentAxisAlignment(o, s)) return 0;
  // Noted now because the first cell takes over the ring's segments at the end and changes their
  // start points.
  std::int32_t corner[4];
  for (int k = 0; k < 4; ++k) corner[k] = o->segments[ring[k]].startPoint;
  auto near = [&](std::int32_t p, double x, double y) {
    return std::fabs(o->points[p].x - x) <= 1e-6 && std::fabs(o->points[p].y - y) <= 1e-6;
  };
  // Up the x = minimum side first: the ring runs clockwise seen from +z.
  const bool clockwise = near(corner[1], minimum[0], maximum[1]);
  if (!near(corner[2], maximum[0], maximum[1]) ||
      !near(corner[clockwise ? 3 : 1], maximum[0], minimum[1]) ||
      !near(corner[clockwise ? 1 : 3], minimum[0], maximum[1]))
    return 0;
  auto cells = [&](int axis) -> std::int64_t {
    if (!gMeshAxes[axis] || !(step[axis] > 1e-9)) return 0;
    const double extent = maximum[axis] - minimum[axis];
    if (!(extent / step[axis] < static_cast<double>(kMostMeshLines) + 2)) return 0;
    std::int64_t n = ClampToInteger<std::int64_t>(extent / step[axis]);
    // Counts a narrower last cell: 10 by 3 gives 3 whole cells ending at 9 and a fourth up to 10,
    // while 9 by 3 stays at 3.
    if (std::fabs(minimum[axis] + static_cast<double>(n) * step[axis] - maximum[axis]) > 0.001) ++n;
    return n;
  };
  const std::int64_t nx = cells(0), ny = cells(1);
  if (nx < 3 || ny < 3) return 0;
  const std::int64_t gridPoints = (nx + 1) * (ny + 1);
  // The product is formed in 64 bits and checked before the counts are narrowed to 32.
  if (gridPoints + o->lastPoint > 0x3FFFFFFF) {
    ReportMemoryError(kPartPoints, o->lastPoint);
    return -1;
  }
  const auto quads = static_cast<std::int32_t>(nx * ny);
  if (!MeshReserve(o, static_cast<std::int32_t>(gridPoints + 5),
                   4 * quads + static_cast<std::int32_t>(2 * (nx + ny)), quads, quads))
    return -1;

  // Grid point (i, j): the face's own corners, or a new point snapped onto the sides.
  const std::int32_t cMin = corner[0], cMax = corner[2];
  const std::int32_t cUpper = corner[clockwise ? 1 : 3], cRight = corner[clockwise ? 3 : 1];
  const ModelPoint z00 = o->points[cMin], z01 = o->points[cUpper], z11 = o->points[cMax], z10 = o->points[cRight];
  const double width = maximum[0] - minimum[0], height = maximum[1] - minimum[1];
  auto coordinate = [&](int axis, std::int64_t k, std::int64_t n) {
    if (k == 0) return minimum[axis];
    const double c = minimum[axis] + static_cast<double>(k) * step[axis];
    // The last grid point lies exactly on the maximum, so 0 to 10 by 3 gives 0, 3, 6, 9, 10; a
    // line less than 0.001 short of the maximum is moved onto it.
    return k == n || c >= maximum[axis] - 0.001 ? maximum[axis] : c;
  };
  // Stored column by column, -1 until made: with ny = 4, point (2, 3) is at 2 * 5 + 3 = 13.
  std::vector<std::int32_t> grid(static_cast<std::size_t>(gridPoints), -1);
  auto at = [&](std::int64_t i, std::int64_t j) -> std::int32_t& {
    return grid[static_cast<std::size_t>(i * (ny + 1) + j)];
  };
  // The existing corner points are entered first and skipped by the loop, so the grid stays joined
  // to the faces that share them.
  at(0, 0) = cMin, at(0, ny) = cUpper, at(nx, ny) = cMax, at(nx, 0) = cRight;
  for (std::int64_t i = 0; i <= nx; ++i)
    for (std::int64_t j = 0; j <= ny; ++j) {
      if (at(i, j) >= 0) continue;
      const double x = coordinate(0, i, nx), y = coordinate(1, j, ny);
      // The face's plane through its corners (z is 0 in a mesh frame).
      const double u = (x - minimum[0]) / width, v = (y - minimum[1]) / height;
      const ModelPoint p{x, y,
                         (1 - u) * (1 - v) * z00.z + u * (1 - v) * z10.z + (1 - u) * v * z01.z + u * v * z11.z};
      at(i, j) = AddObjectPoint(o, &p);
      if (at(i, j) < 0) return -1;
    }

  // Each side's new points go into its mate too, in the order the mate runs.
  for (int k = 0; k < 4; ++k) {
    const std::int32_t side = ring[k], mate = o->segments[side].mate;
    if (mate < 0 || o->segments[mate].next < 0) continue;
    const std::int32_t a = corner[k], b = corner[(k + 1) % 4];
    // Only a mate that really runs from b back to a gets the points; otherwise the order worked
    // out below would not fit it.
    if (o->segments[mate].startPoint != b || o->segments[o->segments[mate].next].startPoint != a) continue;
    std::vector<std::int32_t> along;  // from a to b
    if (a == cMin && b == cUpper)
      for (std::int64_t j = 1; j < ny; ++j) along.push_back(at(0, j));
    else if (a == cUpper && b == cMin)
      for (std::int64_t j = ny - 1; j >= 1; --j) along.push_back(at(0, j));
    else if (a == cUpper && b == cMax)
      for (std::int64_t i = 1; i < nx; ++i) along.push_back(at(i, ny));
    else if (a == cMax && b == cUpper)
      for (std::int64_t i = nx - 1; i >= 1; --i) along.push_back(at(i, ny));
    else if (a == cMax && b == cRight)
      for (std::int64_t j = ny - 1; j >= 1; --j) along.push_back(at(nx, j));
    else if (a == cRight && b == cMax)
      for (std::int64_t j = 1; j < ny; ++j) along.push_back(at(nx, j));
    else if (a == cRight && b == cMin)
      for (std::int64_t i = nx - 1; i >= 1; --i) along.push_back(at(i, 0));
    else
      for (std::int64_t i = 1; i < nx; ++i) along.push_back(at(i, 0));
    std::int32_t current = mate;
    // The list runs from a to b and the mate from b to a, so it is taken backwards, each new
    // segment following the one before.
    for (auto q = along.rbegin(); q != along.rend(); ++q) {
      current = InsertSegmentAfter(*q, o, current, 0);
      if (current < 0) return -1;
    }
  }

  // The quads in the face's own turning; cell (0, 0) keeps the face's outline.
  for (std::int64_t i = 0; i < nx; ++i)
    for (std::int64_t j = 0; j < ny; ++j) {
      const std::int32_t quad[4] = {at(i, j), clockwise ? at(i, j + 1) : at(i + 1, j), at(i + 1, j + 1),
                                    clockwise ? at(i + 1, j) : at(i, j + 1)};
      if (i == 0 && j == 0) {
        // The outline's four segments and their links stay and only the start points move in, so
        // the picked face keeps its index as the first cell.
        for (int k = 0; k < 4; ++k) o->segments[ring[k]].startPoint = quad[k];
        continue;
      }
      if (!AddFace(o, 4, quad)) return -1;
      o->faces[o->lastFace].ring = -1;
    }
  // The old pairs joined whole sides that are now split into many, so all pairs of the object are
  // dropped and found again. This works for the neighbours because their edges received the same
  // grid points above.
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) o->segments[s].mate = -1;
  LinkMateSegments(o);
  return 1;
}

std::int16_t MeshObjectFaces(std::int16_t window, std::int32_t objectIndex, ObjectRecord* object, std::int16_t,
                             std::int16_t whole, std::int32_t face, double minimum[3], double maximum[3],
                             std::int32_t count[3], double step[3], std::int16_t skipParallel) {
  // The caller's arrays receive the step, extents and counts actually used, which for alignment 3
  // differ from the step set in the tool.
  for (int i = 0; i < 3; ++i) step[i] = gMeshDimensions[i];
  if (!whole && (face < 0 || face > object->lastFace)) return 0;
  const std::int16_t alignment = gMeshAlignment;
  const std::int16_t extentAlignment = alignment == 1 || alignment == 2 ? alignment : 0;
  if (whole)
    MeshExtentsOfObject(object, minimum, maximum, extentAlignment, step);
  else
    MeshExtentsOfFace(object, face, minimum, maximum, extentAlignment, step);
  std::uint8_t enabled[3] = {gMeshAxes[0], gMeshAxes[1], gMeshAxes[2]};
  if (!whole && !skipParallel) enabled[2] = 0;
  if (!MeshGridCounts(minimum, maximum, alignment, enabled, step, count)) return 0;
  if (!whole) count[2] = skipParallel ? count[2] : 0;

  MeshCutState state;
  state.ringLimit = whole ? kObjectMeshRingLimit : kFaceMeshRingLimit;
  std::vector<std::int32_t> cutFaces;
  if (!whole) cutFaces.push_back(face);
  // A rectangle is laid out as its grid at once.
  bool laidOut = false;
  if (!whole) {
    // Read before the attempt, so that the faces it appends can be told apart and join the picked
    // face in the list for triangulation and attributes.
    const std::int32_t before = object->lastFace;
    const std::int16_t rectangle = MeshRectangleFace(object, face, minimum, maximum, step);
    if (rectangle < 0) return 0;
    laidOut = rectangle == 1;
    for (std::int32_t f = before + 1; laidOut && f <= object->lastFace; ++f) cutFaces.push_back(f);
  }
  MeshPointPlaces places(object);
  // Clears the pointer on every way out, including the early returns. Declared after the index, it
  // is destroyed first, so the pointer never outlives what it points to.
  struct PlacesInUse {
    explicit PlacesInUse(MeshPointPlaces* p) { gMeshPointPlaces = p; }
    ~PlacesInUse() { gMeshPointPlaces = nullptr; }
  } placesInUse(&places);
  for (int axis = 0; axis < 3 && !laidOut; ++axis) {
    if (!enabled[axis] || count[axis] <= 0) continue;
    if (axis == 2 && !whole) continue;
    // A fresh list for each axis and a copy, so pieces made during this pass wait for the next
    // axis: 3 lines across x turn a square into 4 strips, and 3 across y turn those into 16 faces.
    std::vector<std::int32_t> faces;
    if (whole) {
      for (std::int32_t f = 0; f <= object->lastFace; ++f) faces.push_back(f);
    } else {
      faces = cutFaces;
    }
    for (std::int32_t f : faces) {
      if (object->faces[f].firstOutline < 0) continue;
      if (UserAborted()) return 0;
      SpinBusyCursor(1);
      // A normal with nothing in the other two directions belongs to a face parallel to this
      // axis's grid planes, which they could only touch, not cross.
      if (skipParallel) {
        Plane p{};
        OutlinePlane(object, object->faces[f].firstOutline, &p);
        const double n[3] = {p.a, p.b, p.c};
        if (std::fabs(n[(axis + 1) % 3]) < 1e-7 && std::fabs(n[(axis + 2) % 3]) < 1e-7) continue;
      }
      state.newFaces.clear();
      if (!MeshCutFace(object, f, axis, minimum[axis], step[axis], count[axis], &state)) return 0;
      if (!whole) cutFaces.insert(cutFaces.end(), state.newFaces.begin(), state.newFaces.end());
    }
  }
  // Outlines left over when a hole joined a piece's ring.
  bool dropped = false;
  // A first segment below 0 marks a record that no longer holds an outline.
  for (std::int32_t k = 0; k <= object->lastOutline; ++k)
    if (object->outlines[k].firstSegment < 0) dropped = true;
  // No face is removed, so face indices survive the compaction.
  if (dropped && !CompactObjectTopology(object)) return 0;
  if (UserAborted()) return 0;
  if (gMeshTriangulate) {
    std::vector<std::int32_t> faces;
    if (whole) {
      for (std::int32_t f = 0; f <= object->lastFace; ++f) faces.push_back(f);
    } else {
      faces = cutFaces;
    }
    if (!MeshTriangulateFaces(window, objectIndex, object, faces)) {
      ShowError(139, 9);
      return 0;
    }
  }
  // The faces rebuilt keep no face attributes: the picked face and its pieces, or
  // every face of a whole object.
  if (whole)
    for (std::int32_t f = 0; f <= object->lastFace; ++f) object->faces[f].ring = 0;
  else
    for (std::int32_t f : cutFaces)
      if (f <= object->lastFace) object->faces[f].ring = 0;
  return 1;
}
