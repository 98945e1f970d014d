/*
 * Moves or copies the picked outlines of one opening after testing where they would land. The
 * public function collects the picks that carry the opening's key. A check then projects each
 * hole's face onto a coordinate plane and compares the transformed hole with the outlines that
 * will remain, leaving the object untouched. A zero result lets the change start. A move
 * transforms existing points in place; a copy appends points, faces and outlines at the old
 * position, redirects the pick list to them and transforms the new points last. The check uses
 * shared polygon buffers that hold one polygon at a time.
 */
#include "tools/edit/holemoves.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/errors.h"
#include "model/picklist.h"
#include "input/pickqueries.h"
#include "materials/attributes.h"
#include "model/activetool.h"
#include "model/lines2d.h"
#include "model/matelinks.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/windows.h"
#include "solids/outlinebuffer.h"
#include "solids/polygonbool.h"
#include "solids/worktables.h"
#include "tools/edit/objectcopy.h"
#include "views/objectdraw.h"
#include "views/planes.h"

namespace {

constexpr std::int16_t kHoleMoveMessages = 130;

// One picked outline and whether it is the first outline of its face. Such an outline bounds the
// face itself, so it is copied with a new face, while another outline is added as a hole to the
// face it came from.
struct PickedOutline {
  std::int32_t outline;
  std::int32_t outer;
};

// A point as the transformation leaves it, the object untouched.
ModelPoint HoleMovedPoint(std::int16_t window, const ModelPoint& p, const Matrix4* m) {
  ModelPoint q = p;
  const bool arbitrary = gWindowRecords[window].inputPlane == 3;
  const ReferencePlane* plane = WindowReferencePlane(window, 3);
  // With input plane 3 the matrix works in that plane's coordinates, so the point goes into the
  // plane, is transformed and comes back; otherwise the matrix applies to the point directly.
  if (arbitrary) WorldToPlane(plane, &q, false);
  TransformPoint(m, &q);
  if (arbitrary) PlaneToWorld(plane, &q);
  return q;
}

std::vector<std::int32_t> HoleOutlinePoints(const ObjectRecord& o, std::int32_t outline) {
  std::vector<std::int32_t> out;
  ForEachOutlineSegment(o, outline, [&](std::int32_t s) {
    out.push_back(o.segments[s].startPoint);
    return true;
  });
  return out;
}

std::vector<std::int32_t> FaceOutlines(const ObjectRecord& o, std::int32_t face) {
  std::vector<std::int32_t> out;
  const std::int32_t first = o.faces[face].firstOutline;
  // Follows the next links until they return to the first outline or turn negative. The size test
  // caps the walk at lastOutline + 1 entries, so a broken ring cannot loop for ever.
  for (std::int32_t k = first; k >= 0 && out.size() <= static_cast<std::size_t>(o.lastOutline);) {
    out.push_back(k);
    k = o.outlines[k].next;
    if (k == first) break;
  }
  return out;
}

void HoleProject(std::int16_t axis, const ModelPoint& p, double* u, double* v) {
  double w = 0;
  AxisPlaneCoordinates(axis, u, v, &w, &p);
}

// 0 passed, a message number of list 130, or -1 after a buffer failure.
std::int16_t CheckTransformedOutlines(std::int16_t window, std::int32_t objectIndex,
                                      const std::vector<PickedOutline>& list, bool copy, const Matrix4* m) {
  const ObjectRecord& o = gWindowRecords[window].project.objects[objectIndex];
  auto picked = [&](std::int32_t k) {
    return IsEntityInPickList(window, kPickOutline, objectIndex, k) != 0;
  };
  // A picked outer outline is refused with message 40 when its face has further outlines. This
  // comes before the buffers are allocated, so the early return has nothing to free.
  for (const PickedOutline& r : list)
    if (r.outer && FaceOutlines(o, o.outlines[r.outline].face).size() > 1) return 40;
  if (!AllocPolygonBuffers()) return -1;
  std::int16_t result = 0;
  for (const PickedOutline& r : list) {
    if (r.outer || result) continue;
    const std::int32_t face = o.outlines[r.outline].face;
    Plane fp{};
    // Projecting along the dominant axis of the face normal keeps the outlines from collapsing to
    // a line: for a normal of (0, 0, 1) the tests run on x and y.
    OutlinePlaneChecked(&o, o.faces[face].firstOutline, &fp);
    const double n[3] = {fp.a, fp.b, fp.c};
    const std::int16_t axis = DominantAxis(n);
    std::vector<ModelPoint> moved;
    for (std::int32_t p : HoleOutlinePoints(o, r.outline)) moved.push_back(HoleMovedPoint(window, o.points[p], m));
    if (moved.empty()) continue;  // an outline without segments moves nothing
    const std::vector<std::int32_t> ring = FaceOutlines(o, face);
    // A copy leaves the originals in place, so the face's outlines are all obstacles, the source
    // itself included. A move ignores the source and the other picked outlines, since they leave
    // their old places too.
    auto counted = [&](std::int32_t k) { return copy || (k != r.outline && !picked(k)); };
    // Inside the face's outer outline, outside its other outlines. A test that runs out
    // of memory (reported where it failed) ends the check without a message.
    for (std::int32_t k : ring) {
      if (!counted(k) || result) continue;
      if (!LoadOutlinesToPolygonBuffer(&o, k, axis, 0)) {
        result = -1;
        break;
      }
      for (const ModelPoint& p : moved) {
        double u, v;
        HoleProject(axis, p, &u, &v);
        const std::int16_t in = PointInPolygonBuffer(u, v);
        // The outline at ring[0] must contain the point and the others must not. For the outer
        // outline in = 0 gives true == true and message 36; for another hole in = 1 gives false ==
        // false and the same message.
        if (in < 0)
          result = -1;
        else if ((k == ring[0]) == (in == 0))
          result = 36;
        if (result) break;
      }
    }
    // No outline of the face, the outer one too, with a point inside the moved hole.
    if (!result) {
      // Replaces the loaded outline by the moved hole. The loop runs one past the end and wraps,
      // so a hole of 4 points gives 5 vertices, the last equal to the first; edge is 0 on the
      // opening vertex and 1 on the others.
      gPolygonVertexLast = -1;
      for (std::size_t i = 0; i <= moved.size() && !result; ++i) {
        if (!GrowPolygonVertexBuffer(gPolygonVertexLast, 1)) {
          result = -1;
          break;
        }
        PolygonVertex& pv = gPolygonVertices[++gPolygonVertexLast];
        HoleProject(axis, moved[i % moved.size()], &pv.u, &pv.v);
        pv.edge = i == 0 ? 0 : 1;
      }
      for (std::int32_t k : ring) {
        if (!counted(k) || result) continue;
        for (std::int32_t p : HoleOutlinePoints(o, k)) {
          double u, v;
          HoleProject(axis, o.points[p], &u, &v);
          const std::int16_t in = PointInPolygonBuffer(u, v);
          if (in < 0 || in == 1) {
            result = in < 0 ? -1 : 39;
            break;
          }
        }
      }
    }
    // No moved edge crosses an edge of the face.
    for (std::size_t i = 0; i < moved.size() && !result; ++i) {
      double au, av, bu, bv;
      HoleProject(axis, moved[i], &au, &av);
      HoleProject(axis, moved[(i + 1) % moved.size()], &bu, &bv);
      for (std::int32_t k : ring) {
        if (!(copy || (k != r.outline && !picked(k)))) continue;
        const std::vector<std::int32_t> pts = HoleOutlinePoints(o, k);
        for (std::size_t j = 0; j < pts.size() && !result; ++j) {
          double cu, cv, du, dv, x, y;
          HoleProject(axis, o.points[pts[j]], &cu, &cv);
          HoleProject(axis, o.points[pts[(j + 1) % pts.size()]], &du, &dv);
          if (IntersectSegments2D(au, av, bu, bv, cu, cv, du, dv, 1e-5, &x, &y, 1) > 0) result = 36;
        }
      }
    }
  }
  // Failures after the allocation set result instead of returning, so that the buffers are
  // released here.
  FreePolygonBuffers();
  return result;
}

}  // namespace

std::int16_t TransformPickedOpening(std::int16_t window, std::int32_t objectIndex, std::int32_t key,
                                    std::int32_t argument, const Matrix4* matrix) {
  WindowRecord& w = gWindowRecords[window];
  std::vector<PickedOutline> list;
  try {
    for (std::int16_t i = 0; i <= w.pickList->last; ++i) {
      const PickEntry& e = w.pickList->entries[i];
      if (e.kind != kPickOutline || e.object != objectIndex || e.link != key) continue;
      const ObjectRecord& o = w.project.objects[objectIndex];
      const std::int32_t k = e.subEntity;
      list.push_back({k, o.faces[o.outlines[k].face].firstOutline == k ? 1 : 0});
    }
  } catch (const std::bad_alloc&) {
    ReportMemoryError(80, 1);
    return 0;
  }
  if (list.empty()) return 0;
  const bool copy = gTransformCopyMode != 0;
  const std::int16_t check = CheckTransformedOutlines(window, objectIndex, list, copy, matrix);
  if (check != 0) {
    if (check > 0) ShowError(kHoleMoveMessages, check);
    return 0;
  }
  ObjectRecord* o = &w.project.objects[objectIndex];
  if (!copy) {
    for (const PickedOutline& r : list)
      for (std::int32_t p : HoleOutlinePoints(*o, r.outline)) TransformPickedPoint(window, static_cast<std::int16_t>(argument), o, p, matrix);
    return 1;
  }
  // Copies of the outlines, sharing the points they meet at.
  const std::int32_t firstNewPoint = o->lastPoint + 1;
  std::vector<std::int32_t> newOutlines;
  for (const PickedOutline& r : list) {
    if (HoleOutlinePoints(*o, r.outline).empty()) continue;  // nothing to copy
    const std::int32_t oldFace = o->outlines[r.outline].face;
    std::int32_t face = oldFace;
    if (r.outer) {
      // A lining face's copy: a new face with every attribute of the old one.
      face = AppendFace(o, -1, 0, 1);
      if (face < 0) return 0;
      o->faces[face].ring = 0;
      const AttributeTagTable* table = w.attributeTable;
      if (o->faces[oldFace].ring > 0 &&
          CopyAttributes(o->faces[oldFace].ring, &o->attributes, table, &o->faces[face].ring, &o->attributes, table,
                         kTagAll)) {
        ReportMemoryError(-1, -1);
        return 0;
      }
    }
    std::vector<std::int32_t> pts;
    for (std::int32_t p : HoleOutlinePoints(*o, r.outline)) {
      std::int32_t use = -1;
      // Only points already made for this copy are candidates, so the copy shares none with the
      // original. Where two copied outlines meet, the second finds the corner made for the first
      // within 1e-7 on each axis.
      for (std::int32_t q = firstNewPoint; q <= o->lastPoint && use < 0; ++q)
        if (std::fabs(o->points[q].x - o->points[p].x) <= 1e-7 && std::fabs(o->points[q].y - o->points[p].y) <= 1e-7 &&
            std::fabs(o->points[q].z - o->points[p].z) <= 1e-7)
          use = q;
      if (use < 0) {
        const ModelPoint copyPoint = o->points[p];
        use = AddObjectPoint(o, &copyPoint);
        if (use < 0) return 0;
      }
      pts.push_back(use);
    }
    if (!AddOutline(o, static_cast<std::int32_t>(pts.size()), pts.data(), face)) return 0;
    const std::int32_t k = o->lastOutline;
    if (r.outer) {
      o->faces[face].firstOutline = k;
      o->outlines[k].previous = o->outlines[k].next = k;
    } else {
      // Inserts the copy before the first outline, which is the end of the ring: A, B becomes A,
      // B, k and k leads back to A. firstOutline stays as it was, so the face keeps its outer
      // outline.
      const std::int32_t first = o->faces[face].firstOutline;
      const std::int32_t tail = o->outlines[first].previous;
      o->outlines[tail].next = k, o->outlines[k].previous = tail;
      o->outlines[k].next = first, o->outlines[first].previous = k;
    }
    newOutlines.push_back(k);
  }
  if (newOutlines.empty()) return 1;
  LinkMateSegments(o);
  std::int32_t smallest = newOutlines[0];
  for (std::int32_t k : newOutlines) smallest = std::min(smallest, k);
  std::size_t next = 0;
  for (std::int16_t i = 0; i <= w.pickList->last; ++i) {
    PickEntry& e = w.pickList->entries[i];
    if (e.object != objectIndex) continue;
    // Copies were made in pick list order, so they are handed out in that order. The smallest new
    // index becomes the key: if outlines 3 and 7 with key 3 gave 12 and 13, both picks get link 12
    // and a hole pick of 3 becomes 12.
    if (e.kind == kPickOutline && e.link == key && next < newOutlines.size()) {
      e.subEntity = newOutlines[next++];
      e.link = static_cast<std::int16_t>(smallest);
    } else if (e.kind == kPickHole && e.subEntity == key) {
      e.subEntity = smallest;
    }
  }
  // Transforming comes last because the search for shared points compares against the original
  // positions.
  for (std::int32_t p = firstNewPoint; p <= o->lastPoint; ++p) {
    ModelPoint& q = o->points[p];
    q = HoleMovedPoint(window, q, matrix);
  }
  DrawNewObjectInViews(window, objectIndex);
  DrawPickList(window, w.pickList, 5, 0);
  return 1;
}
