/*
 * Refills the shared polygon buffer with projected outline corners, ring after ring, where edge 0
 * marks a ring's first vertex and 1 a vertex joined to the one before.
 */
#include "solids/outlinebuffer.h"

#include "model/matelinks.h"
#include "model/objects.h"
#include "model/topology.h"
#include "solids/worktables.h"

namespace {

void OpeningProject(std::int16_t axis, const ModelPoint& p, double* u, double* v) {
  double w = 0;
  AxisPlaneCoordinates(axis == 2 || axis == 3 ? axis : 1, u, v, &w, &p);
}

}  // namespace

std::int16_t LoadOutlinesToPolygonBuffer(const ObjectRecord* o, std::int32_t index, std::int16_t axis,
                                         std::int16_t whole) {
  gPolygonVertexLast = -1;
  const std::int32_t first = whole ? o->faces[index].firstOutline : index;
  std::int32_t k = first;
  // The guard ends the walk after lastOutline + 1 rounds should the next links never return to
  // first.
  for (std::int32_t guard = 0; guard <= o->lastOutline && k >= 0; ++guard) {
    bool start = true;
    ModelPoint head{};
    bool ok = true;
    ForEachOutlineSegment(*o, k, [&](std::int32_t s) {
      // Asks for two places: this corner and the closing one, which is written after the walk
      // without growing again.
      if (!GrowPolygonVertexBuffer(gPolygonVertexLast, 2)) return ok = false;
      const ModelPoint& p = o->points[o->segments[s].startPoint];
      if (start) head = p;
      PolygonVertex& v = gPolygonVertices[++gPolygonVertexLast];
      OpeningProject(axis, p, &v.u, &v.v);
      v.edge = start ? 0 : 1;
      start = false;
      return o->segments[s].next >= 0;
    });
    if (!ok) return 0;
    // Repeating the head closes the ring: four corners give five vertices with edges 0, 1, 1, 1,
    // 1.
    if (!start) {
      PolygonVertex& v = gPolygonVertices[++gPolygonVertexLast];
      OpeningProject(axis, head, &v.u, &v.v);
      v.edge = 1;
    }
    if (!whole) break;
    k = o->outlines[k].next;
    if (k == first) break;
  }
  return 1;
}
