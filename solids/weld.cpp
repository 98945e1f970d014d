/*
 * Tidies one object's geometry in place: merges points that lie at one spot, turns faces round and
 * derives unit normals. Welding builds a binary tree over x, lets each point gather its near
 * neighbours along one descent, then rewrites the segments' start points and closes up the point
 * array; if one of its three blocks cannot be had, it compares pairs instead. The routines that
 * turn faces clear the mates and link them again afterwards. Point normals are sums of face
 * normals, so ComputeFaceNormals has to run first.
 */
#include "solids/weld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "base/busy.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/topology.h"
#include "solids/classify.h"
#include "toolbox/memory.h"

namespace {

// The order of the values matters: a point keeps its place only if its mark reaches kUsed, so 0
// (never referenced) and kMergedAway are dropped by the same test.
constexpr std::uint8_t kMergedAway = 1;
constexpr std::uint8_t kUsed = 2;

template <class T>
T* newBlock(std::size_t count, bool clear) {
  // An empty request still asks for one byte, so a null result can only mean that memory ran out.
  const auto size = static_cast<std::uint32_t>(count * sizeof(T));
  Ptr p = clear ? NewPtrClear(size == 0 ? 1 : size) : NewPtr(size == 0 ? 1 : size);
  MemError();
  return reinterpret_cast<T*>(p);
}

template <class T>
void freeBlock(T* block) {
  if (block) DisposePtr(reinterpret_cast<Ptr>(block));
}

// Tests a box, not a sphere, and strictly: with a tolerance of 0 even two identical points do not
// count as near.
bool within(const ModelPoint& a, const ModelPoint& b, double t) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return -t < dx && dx < t && -t < dy && dy < t && -t < dz && dz < t;
}

}  // namespace

PointTreeNode* BuildPointTree(const ObjectRecord* object, std::int32_t first, std::int32_t* root) {
  const std::int32_t last = object->lastPoint;
  *root = -1;
  // The block has a node for point 0 onward even when first is larger, so a node's position equals
  // its point's index; nodes before first are simply never linked in.
  auto* nodes = newBlock<PointTreeNode>(static_cast<std::size_t>(last + 1), false);
  if (!nodes) return nullptr;
  SpinBusyCursor(1);
  for (std::int32_t i = 0; i <= last; ++i) nodes[i] = {object->points[i].x, i, -1, -1};
  // Median-first insertion over the index range: points that arrive sorted in
  // x give a balanced tree. Each range is taken depth first and remembers the
  // node it hangs under with that node's key interval [low, high): a key in the
  // interval would pass that node on its way down from the root, so its walk
  // may start there (on sorted input it then attaches at once).
  struct Range {
    std::int32_t lo, hi, start;
    double low, high;
  };
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  std::vector<Range> ranges;
  if (first <= last) ranges.push_back({first, last, -1, -kInfinity, kInfinity});
  while (!ranges.empty()) {
    const Range r = ranges.back();
    ranges.pop_back();
    // Sorted points 0 to 6 with distinct x give 3 as the root, then 1 and 5 below it, then 0, 2, 4
    // and 6: three levels instead of seven.
    std::int32_t mid = r.lo + (r.hi - r.lo) / 2;
    // The first of a short run of equal x, so that a sorted left range lies wholly below it.
    for (int k = 0; k < 64 && mid > r.lo && nodes[mid - 1].x == nodes[mid].x; ++k) --mid;
    const double x = nodes[mid].x;
    double low = -kInfinity, high = kInfinity;
    std::int32_t at = *root;
    if (r.start >= 0 && r.low <= x && x < r.high) at = r.start, low = r.low, high = r.high;
    if (at < 0) {
      *root = mid;
    } else {
      for (;;) {
        // An equal x goes right, the same rule as the descent in WeldCoincidentPoints. If the two
        // differed, points of equal x could be missed there.
        const bool left = nodes[at].x > x;
        if (left)
          high = nodes[at].x;
        else
          low = nodes[at].x;
        std::int32_t& child = left ? nodes[at].left : nodes[at].right;
        if (child < 0) {
          child = mid;
          break;
        }
        at = child;
      }
    }
    if (mid < r.hi) ranges.push_back({mid + 1, r.hi, mid, low, high});
    if (r.lo < mid) ranges.push_back({r.lo, mid - 1, mid, low, high});
  }
  SpinBusyCursor(1);
  return nodes;
}

std::int16_t WeldCoincidentPoints(ObjectRecord* object) {
  const std::int32_t last = object->lastPoint;
  if (last < 0) return 0;
  ModelPoint lo = object->points[0], hi = object->points[0];
  for (std::int32_t i = 1; i <= last; ++i) {
    const ModelPoint& p = object->points[i];
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  // The mean of the three extents, scaled: a box of 30 by 60 by 90 gives 60 * 1e-5 = 0.0006. When
  // the points all coincide this is 0 and nothing merges, though unused points still go.
  const double t = ((hi.x - lo.x) + (hi.y - lo.y) + (hi.z - lo.z)) / 3 * 1e-5;

  std::int32_t root;
  PointTreeNode* nodes = BuildPointTree(object, 0, &root);
  auto* marks = newBlock<std::uint8_t>(static_cast<std::size_t>(last + 1), true);
  auto* into = newBlock<std::int32_t>(static_cast<std::size_t>(last + 1), false);
  if (!nodes || !marks || !into) {
    freeBlock(nodes);
    freeBlock(marks);
    freeBlock(into);
    return WeldPointsPairwise(object, t);
  }

  // Each point gathers the later points met along its own search path.
  const ModelPoint* points = object->points;
  // Points are taken in rising order and absorb only higher ones, so a target in into[] is never
  // merged away itself and one lookup there is enough.
  for (std::int32_t l = 0; l <= last; ++l) {
    if (marks[l]) continue;
    const ModelPoint& pl = points[l];
    for (std::int32_t at = root; at >= 0;) {
      PointTreeNode& node = nodes[at];
      if (node.index > l && std::fabs(node.x - pl.x) < t && within(points[node.index], pl, t)) {
        into[node.index] = l;
        marks[node.index] = kMergedAway;
        // The merged node stays in the tree, because its x still steers later descents; -1 fails
        // the index test from now on.
        node.index = -1;
      }
      at = node.x > pl.x ? node.left : node.right;
    }
  }

  SegmentRecord* segments = object->segments;
  for (std::int32_t s = 0; s <= object->lastSegment; ++s) {
    std::int32_t& start = segments[s].startPoint;
    if (start < 0 || start > last) continue;
    // The redirect comes before the mark, so that the surviving point is the one recorded as used.
    if (marks[start] == kMergedAway) start = into[start];
    if (marks[start] == 0) marks[start] = kUsed;
  }

  // One pass renumbers what stays: the merged-away points and those no segment uses go.
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i <= last; ++i) {
    if (marks[i] < kUsed) continue;
    object->points[kept] = object->points[i];
    // From here into[] holds new positions instead of merge targets; the segments no longer need
    // the targets, as they were redirected above.
    into[i] = kept++;
  }
  const std::int32_t removed = last + 1 - kept;
  for (std::int32_t s = 0; s <= object->lastSegment; ++s) {
    std::int32_t& start = segments[s].startPoint;
    if (start < 0) continue;
    // References beyond the point array move down by the number of points removed: with last 9 and
    // 7 points kept, 12 becomes 9.
    start = start <= last ? into[start] : start - removed;
  }
  object->lastPoint = kept - 1;
  freeBlock(nodes);
  freeBlock(marks);
  freeBlock(into);
  return removed > 0 ? 1 : 0;
}

// Each pair found closes the gap at once, so k stays put after a merge: the next point has slid
// into its place. Segment references above k drop by one to follow the move, including those
// beyond the point array.
std::int16_t WeldPointsPairwise(ObjectRecord* object, double tolerance) {
  const std::int32_t before = object->lastPoint;
  for (std::int32_t j = 0; j < object->lastPoint; ++j) {
    for (std::int32_t k = j + 1; k <= object->lastPoint;) {
      if (!within(object->points[j], object->points[k], tolerance)) {
        ++k;
        continue;
      }
      for (std::int32_t s = 0; s <= object->lastSegment; ++s) {
        std::int32_t& start = object->segments[s].startPoint;
        if (start == k)
          start = j;
        else if (start > k)
          --start;
      }
      std::memmove(&object->points[k], &object->points[k + 1],
                   sizeof(ModelPoint) * static_cast<std::size_t>(object->lastPoint - k));
      --object->lastPoint;
    }
    SpinBusyCursor(1);
  }
  return object->lastPoint != before ? 1 : 0;
}

// Only the answer -1 turns the faces. Answers 0 and -2 leave the object untouched and are reported
// as undecided.
std::int16_t OrientSolidFaces(std::int16_t, ObjectRecord* object) {
  if (object->lastFace < 0) return 0;
  const std::int16_t outward = ObjectFacesOutward(object);
  if (outward == -1) {
    for (std::int32_t f = 0; f <= object->lastFace; ++f) ReverseFace(object, f);
    for (std::int32_t s = 0; s <= object->lastSegment; ++s) object->segments[s].mate = -1;
    LinkMateSegments(object);
  }
  return outward == 0 || outward == -2 ? 1 : 0;
}

// Newell's sum over the first outline of each face, from each previous corner to the current one.
// The unit square (0,0), (1,0), (1,1), (0,1) in the xy plane sums to (0, 0, -2) and so gives (0,
// 0, -1): counter-clockwise seen from +z points down.
double* ComputeFaceNormals(const ObjectRecord* object) {
  auto* normals = newBlock<double>(3 * static_cast<std::size_t>(object->lastFace + 1), false);
  if (!normals) return nullptr;
  const SegmentRecord* s = object->segments;
  for (std::int32_t f = 0; f <= object->lastFace; ++f) {
    double n[3] = {0, 0, 0};
    const std::int32_t outline = object->faces[f].firstOutline;
    const std::int32_t first = outline >= 0 ? object->outlines[outline].firstSegment : -1;
    std::int32_t current = first;
    // The step limit ends the walk on a ring that never returns to its first segment.
    for (std::int32_t steps = 0; current >= 0 && steps <= object->lastSegment; ++steps) {
      const std::int32_t previous = s[current].previous;
      if (previous >= 0) {
        const ModelPoint &c = object->points[s[current].startPoint], &p = object->points[s[previous].startPoint];
        n[0] += (c.y - p.y) * (c.z + p.z);
        n[1] += (c.z - p.z) * (c.x + p.x);
        n[2] += (c.x - p.x) * (c.y + p.y);
      }
      current = s[current].next;
      if (current == first) break;
    }
    double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A face without area keeps a zero normal instead of being divided by zero.
    if (length == 0) length = 1;
    for (int k = 0; k < 3; ++k) normals[3 * f + k] = n[k] / length;
  }
  return normals;
}

// Each segment adds its face's normal to its start point. Faces count equally whatever their area,
// but a face passing through a point twice counts twice there. Points without usable segments, or
// with normals that cancel out, stay zero.
double* ComputePointNormals(const ObjectRecord* object, const double* faceNormals) {
  auto* normals = newBlock<double>(3 * static_cast<std::size_t>(object->lastPoint + 1), true);
  if (!normals) return nullptr;
  for (std::int32_t s = 0; s <= object->lastSegment; ++s) {
    const SegmentRecord& seg = object->segments[s];
    if (seg.startPoint < 0 || seg.startPoint > object->lastPoint || seg.outline < 0) continue;
    const std::int32_t face = object->outlines[seg.outline].face;
    if (face < 0 || face > object->lastFace) continue;
    for (int k = 0; k < 3; ++k) normals[3 * seg.startPoint + k] += faceNormals[3 * face + k];
  }
  for (std::int32_t p = 0; p <= object->lastPoint; ++p) {
    double* v = &normals[3 * p];
    double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0) length = 1;
    for (int k = 0; k < 3; ++k) v[k] /= length;
  }
  return normals;
}

// The old mates are cleared for the whole object before LinkMateSegments runs, so no pair from
// before the turn survives.
void ReverseAllFaces(ObjectRecord* o) {
  for (std::int32_t f = 0; f <= o->lastFace; ++f) ReverseFace(o, f);
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) o->segments[s].mate = -1;
  LinkMateSegments(o);
}
