/*
 * Turns a block's site face into terrain by meshing it and giving the grid points heights from the
 * site boundary and the contours. BuildMeshTerrain drives the steps on a duplicate of the site:
 * match its edges to block walls, set the wall heights, then interpolate grid line by grid line.
 * Matches pass through gTerrainSiteMarks, and each line is collected into the shared
 * gGridLinePoints list before its runs are filled. Walls must be matched while their edge still
 * lies at z 0, and boundary heights must be set before a grid line reads them.
 */
#include "tools/generate/meshterrain.h"

#include <cmath>

#include "base/busy.h"
#include "base/errors.h"
#include "model/contours.h"
#include "model/duplicate.h"
#include "model/lines2d.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/windows.h"
#include "solids/facemesh.h"
#include "solids/worktables.h"
#include "tools/generate/contourterrain.h"
#include "tools/generate/terrain.h"
#include "tools/options/inputdialogs.h"

namespace {

// A grid-line entry's word is a block point index when zero or more. A negative word marks an
// entry of known height, which bounds a run and is not written back.
constexpr std::int32_t kMeshBoundaryTag = -1;

ObjectRecord& meshTerrainObject(std::int16_t window, std::int32_t index) {
  return gWindowRecords[window].project.objects[index];
}

// Contour crossings are tagged below the boundary tag, so that neither an
// object 0 nor an object 1 can be mistaken for a mesh point or the boundary.
std::int32_t contourCrossingTag(std::int32_t object) { return -(object + 2); }

// The site edge (x, y) lies on, with the height along it there; false when none.
bool siteBoundaryHeight(const ObjectRecord& site, double x, double y, double* z) {
  for (std::int32_t s = 0; s <= site.lastSegment; ++s) {
    const SegmentRecord& seg = site.segments[s];
    if (seg.startPoint < 0 || seg.next < 0) continue;
    const ModelPoint &a = site.points[seg.startPoint], &b = site.points[site.segments[seg.next].startPoint];
    double fx, fy, d;
    if (!ProjectPointOnSegment2D(x, y, a.x, a.y, b.x, b.y, 1e-6, &fx, &fy, &d)) continue;
    // The height goes by the distance from a: on an edge 4 long rising from 10 to 20, a point 1
    // from a gets 12.5. An edge of no length gives a's height and avoids the division.
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    *z = length > 0 ? a.z + (b.z - a.z) * std::hypot(fx - a.x, fy - a.y) / length : a.z;
    return true;
  }
  return false;
}

// Linear interpolation between entries a and b along the sorting axis of the line.
double gridLineHeight(const GridLinePoint& a, const GridLinePoint& b, const GridLinePoint& p, std::int16_t axis) {
  // Axis 0 lines hold x constant, so y varies along them; axis 1 lines are the reverse. With a at
  // 0 and height 10, b at 4 and height 18, p at 1 gets 12.
  const double va = axis == 0 ? a.y : a.x, vb = axis == 0 ? b.y : b.x, vp = axis == 0 ? p.y : p.x;
  if (std::fabs(vb - va) <= 1e-6) return b.z;
  return a.z + (vp - va) / (vb - va) * (b.z - a.z);
}

// Calls f(before, after) for each run of mesh points along a grid line that
// lies between two bounding entries (contour crossings or boundary points);
// f answers false to stop.
template <class F>
void forEachBoundedRun(const GridLinePoint* entries, std::int32_t last, F f) {
  // Entry 0 has nothing before it, so the search starts at 1. With words -1, 5, 6, -3, 7, -1 the
  // calls are f(0, 3) and f(3, 5): a bounding entry ends one run and starts the next.
  std::int32_t j = 1;
  while (j <= last) {
    if (entries[j].word < 0) {
      ++j;
      continue;
    }
    std::int32_t before = -1, after = -1;
    for (std::int32_t k = j - 1; k >= 0 && before < 0; --k)
      if (entries[k].word < 0) before = k;
    for (std::int32_t k = j + 1; k <= last && after < 0; ++k)
      if (entries[k].word < 0) after = k;
    if (before < 0 || after < 0) {
      ++j;
      continue;
    }
    if (!f(before, after)) return;
    j = after + 1;
  }
}

}  // namespace

// Looks for each site edge's midpoint on a z 0 edge of a block face that is not horizontal, and
// stores the first such face under the segment's index. Raised walls would no longer pass the z 0
// test, so this runs before they get their heights.
std::int16_t MatchSiteEdgesToBlockWalls(std::int16_t window, std::int32_t site, std::int32_t block) {
  const ObjectRecord& s = meshTerrainObject(window, site);
  const ObjectRecord& b = meshTerrainObject(window, block);
  gTerrainSiteMarks.assign(static_cast<std::size_t>(s.lastSegment + 1), -1);
  for (std::int32_t seg = 0; seg <= s.lastSegment; ++seg) {
    const SegmentRecord& r = s.segments[seg];
    if (r.startPoint < 0 || r.next < 0) continue;
    const ModelPoint &pa = s.points[r.startPoint], &pb = s.points[s.segments[r.next].startPoint];
    const double mx = (pa.x + pb.x) / 2, my = (pa.y + pb.y) / 2;
    for (std::int32_t f = 0; f <= b.lastFace && gTerrainSiteMarks[seg] < 0; ++f) {
      const std::int32_t outline = b.faces[f].firstOutline;
      if (outline < 0) continue;
      Plane plane{};
      OutlinePlane(&b, outline, &plane);
      if (std::fabs(plane.a) < 1e-6 && std::fabs(plane.b) < 1e-6) continue;
      ForEachOutlineSegment(b, outline, [&](std::int32_t e) {
        const std::int32_t en = b.segments[e].next;
        if (en < 0) return false;
        const ModelPoint &p = b.points[b.segments[e].startPoint], &q = b.points[b.segments[en].startPoint];
        double fx, fy, d;
        if (std::fabs(p.z) <= 1e-6 && std::fabs(q.z) <= 1e-6 &&
            ProjectPointOnSegment2D(mx, my, p.x, p.y, q.x, q.y, 1e-6, &fx, &fy, &d)) {
          gTerrainSiteMarks[seg] = f;
          return false;
        }
        return true;
      });
    }
    // One edge without a wall fails the whole match, because SetMeshBoundaryHeights would take an
    // unmarked edge for a piece between two corners.
    if (gTerrainSiteMarks[seg] < 0) {
      ShowError(139, 12);
      return 0;
    }
  }
  return 1;
}

// Takes each marked site segment j and the next marked one l as the corners of a wall, finds both
// on the wall face's ring and raises the vertices between them. The corners are moved last. When
// it returns 0, vertices already raised keep their new heights.
std::int16_t SetMeshBoundaryHeights(std::int16_t window, std::int32_t site, std::int32_t block) {
  const ObjectRecord& s = meshTerrainObject(window, site);
  ObjectRecord& b = meshTerrainObject(window, block);
  const std::int32_t count = s.lastSegment + 1;
  // The marks cover the segments present at matching time, so an index beyond them counts as
  // unmarked, as does a segment without a start point.
  auto marked = [&](std::int32_t seg) {
    return seg >= 0 && seg < static_cast<std::int32_t>(gTerrainSiteMarks.size()) && gTerrainSiteMarks[seg] >= 0 &&
           s.segments[seg].startPoint >= 0;
  };
  // Compares x and y with the site point but the vertex's own z with 0, since the site point may
  // already carry its terrain height.
  auto atSiteLevel = [](const ModelPoint& e, const ModelPoint& p) {
    return std::fabs(e.x - p.x) <= 1e-6 && std::fabs(e.y - p.y) <= 1e-6 && std::fabs(e.z) < 1e-6;
  };
  // The wall vertex found at each marked site segment's point.
  std::vector<std::int32_t> wallVertex(static_cast<std::size_t>(count), -1);
  for (std::int32_t j = 0; j < count; ++j) {
    if (!marked(j)) continue;
    std::int32_t l = s.segments[j].next;
    for (std::int32_t g = 0; l >= 0 && l != j && !marked(l) && g < count; ++g) l = s.segments[l].next;
    if (l < 0 || l == j || !marked(l)) return 0;
    const ModelPoint &V = s.points[s.segments[j].startPoint], &W = s.points[s.segments[l].startPoint];
    // The wall's ring: its top edge runs from W back to V.
    const std::int32_t wall = gTerrainSiteMarks[static_cast<std::size_t>(j)];
    if (wall > b.lastFace || b.faces[wall].firstOutline < 0) return 0;
    std::vector<std::int32_t> ring;
    ForEachOutlineSegment(b, b.faces[wall].firstOutline, [&](std::int32_t e) {
      ring.push_back(e);
      return true;
    });
    const std::int32_t n = static_cast<std::int32_t>(ring.size());
    std::int32_t t = -1, u = -1;
    for (std::int32_t k = 0; k < n && t < 0; ++k)
      if (atSiteLevel(b.points[b.segments[ring[k]].startPoint], W)) t = k;
    // Along the top edge: a wall turned the other way is walked backwards.
    std::int32_t step = 1;
    // A step of n - 1 modulo n is one step back: in a ring of 5, from 1 it reaches 0 and then 4.
    // The walk gives up as soon as a vertex leaves z 0, so it cannot reach V down the wall's side.
    for (std::int32_t way : {1, n - 1}) {
      u = -1;
      bool level = true;
      for (std::int32_t k = 1; t >= 0 && k < n && u < 0 && level; ++k) {
        const ModelPoint& e = b.points[b.segments[ring[(t + k * way) % n]].startPoint];
        if (atSiteLevel(e, V))
          u = (t + k * way) % n;
        else
          level = std::fabs(e.z) < 1e-6;
      }
      if (u >= 0) {
        step = way;
        break;
      }
    }
    if (t < 0 || u < 0) return 0;
    // The corner is noted, not raised: the neighbouring wall must still find it at z 0.
    wallVertex[static_cast<std::size_t>(l)] = b.segments[ring[t]].startPoint;
    // Positions along the wall are compared by the coordinate that changes more between its
    // corners; on a wall parallel to an axis the other one would be constant.
    const bool alongX = std::fabs(W.x - V.x) > std::fabs(W.y - V.y);
    auto main = [alongX](const ModelPoint& p) { return alongX ? p.x : p.y; };
    // Each wall vertex between them takes its height from the boundary, from l back to j.
    for (std::int32_t k = (t + step) % n; k != u; k = (k + step) % n) {
      ModelPoint& E = b.points[b.segments[ring[k]].startPoint];
      const double c = main(E);
      bool found = false;
      double h = 0;
      std::int32_t P = l;
      for (std::int32_t g = 0; !found && g <= count; ++g) {
        const ModelPoint& pp = s.points[s.segments[P].startPoint];
        if (std::fabs(main(pp) - c) <= 1e-6) found = true, h = pp.z;
        if (P == j) break;
        P = s.segments[P].previous;
        if (P < 0) break;
      }
      P = l;
      // Without a boundary point at the vertex itself, the boundary piece enclosing it is
      // interpolated: between 2 at height 10 and 6 at height 14, a vertex at 3 gets 11.
      for (std::int32_t g = 0; !found && P != j && g <= count; ++g) {
        const std::int32_t Q = s.segments[P].previous;
        if (Q < 0) break;
        const ModelPoint &pp = s.points[s.segments[P].startPoint], &qq = s.points[s.segments[Q].startPoint];
        if (std::min(main(qq), main(pp)) <= c && c <= std::max(main(qq), main(pp))) {
          found = true;
          h = std::fabs(main(pp) - main(qq)) <= 1e-6 ? qq.z
                                                    : qq.z + (c - main(qq)) / (main(pp) - main(qq)) * (pp.z - qq.z);
        }
        P = Q;
      }
      if (!found) return 0;
      E.z = h;
    }
  }
  // Every site corner's wall vertex takes the site point: no corner stays at the site level.
  for (std::int32_t l = 0; l < count; ++l) {
    if (!marked(l)) continue;
    const std::int32_t v = wallVertex[static_cast<std::size_t>(l)];
    if (v < 0) return 0;
    b.points[v] = s.points[s.segments[l].startPoint];
  }
  return 1;
}

// Fills gGridLinePoints for one line in two passes: the mesh points first, sorted so that their
// ends are known, then the contour crossings strictly between those ends, sorted in again. Returns
// 0 when the list cannot grow; a line without mesh points is no failure.
std::int16_t CollectGridLineCrossings(std::int16_t window, std::int32_t site, std::int32_t block,
                                      const double origins[3], const double spacings[3], std::int32_t firstMesh,
                                      std::int16_t axis, std::int32_t line) {
  const ObjectRecord& s = meshTerrainObject(window, site);
  const ObjectRecord& b = meshTerrainObject(window, block);
  const double w = origins[axis] + line * spacings[axis];
  auto along = [axis](const ModelPoint& p) { return axis == 0 ? p.x : p.y; };
  auto across = [axis](const ModelPoint& p) { return axis == 0 ? p.y : p.x; };
  gGridLinePointLast = -1;
  for (std::int32_t p = firstMesh; p <= b.lastPoint; ++p) {
    if (std::fabs(along(b.points[p]) - w) > 1e-6) continue;
    if (!GrowGridLinePointList(gGridLinePointLast, 1)) return 0;
    gGridLinePoints[++gGridLinePointLast] = {b.points[p].x, b.points[p].y, b.points[p].z, p};
  }
  SortGridLinePointList(axis);
  if (gGridLinePointLast < 0) return 1;
  for (std::int32_t i = 0; i <= gGridLinePointLast; ++i) {
    GridLinePoint& g = gGridLinePoints[i];
    double z;
    // The tag replaces the point index, so interpolation leaves this point alone. The entry keeps
    // the block point's z, which is why the wall heights are set beforehand.
    if (siteBoundaryHeight(s, g.x, g.y, &z)) g.word = kMeshBoundaryTag;
  }
  const double lowEnd = axis == 0 ? gGridLinePoints[0].y : gGridLinePoints[0].x;
  const double highEnd = axis == 0 ? gGridLinePoints[gGridLinePointLast].y : gGridLinePoints[gGridLinePointLast].x;
  for (std::int32_t c = 0; c <= gContourListLast; ++c) {
    const ObjectRecord& co = meshTerrainObject(window, gContourList[c].object);
    const double height = co.lastPoint >= 0 ? co.points[0].z : gContourList[c].height;
    for (std::int32_t e = 0; e <= co.lastSegment; ++e) {
      const std::int32_t en = co.segments[e].next;
      if (co.segments[e].startPoint < 0 || en < 0) continue;
      const ModelPoint &a = co.points[co.segments[e].startPoint], &q = co.points[co.segments[en].startPoint];
      double other;
      // A segment starting on the line counts and one merely ending there does not, so a contour
      // vertex on the line is entered once, by the segment leaving it.
      if (std::fabs(along(a) - w) <= 1e-6) {
        other = across(a);
      } else if ((along(a) < w && w < along(q)) || (along(q) < w && w < along(a))) {
        other = std::fabs(along(q) - along(a)) <= 1e-6
                    ? across(q)
                    : across(a) + (w - along(a)) / (along(q) - along(a)) * (across(q) - across(a));
      } else {
        continue;
      }
      if (!(lowEnd < other && other < highEnd)) continue;
      if (!GrowGridLinePointList(gGridLinePointLast, 1)) return 0;
      const double x = axis == 0 ? w : other, y = axis == 0 ? other : w;
      gGridLinePoints[++gGridLinePointLast] = {x, y, height, contourCrossingTag(gContourList[c].object)};
    }
  }
  SortGridLinePointList(axis);
  return 1;
}

// Handles the lines of one axis, collecting each line anew and filling the mesh points between
// neighbouring bounding entries in proportion to distance. Points in no bounded run keep the
// height they had.
std::int16_t InterpolateMeshAlongLines(std::int16_t window, std::int32_t site, std::int32_t block,
                                       const std::int32_t counts[3], const double origins[3],
                                       const double spacings[3], std::int32_t firstMesh, std::int16_t axis) {
  for (std::int32_t line = 1; line <= counts[axis]; ++line) {
    SpinBusyCursor(1);
    if (!CollectGridLineCrossings(window, site, block, origins, spacings, firstMesh, axis, line)) return 0;
    ObjectRecord& b = meshTerrainObject(window, block);
    forEachBoundedRun(gGridLinePoints, gGridLinePointLast, [&](std::int32_t before, std::int32_t after) {
      for (std::int32_t k = before + 1; k < after; ++k) {
        GridLinePoint& g = gGridLinePoints[k];
        const double z = gridLineHeight(gGridLinePoints[before], gGridLinePoints[after], g, axis);
        g.z = z;
        if (g.word < 0) continue;
        double& target = b.points[g.word].z;
        // In mode 2 the second pass averages with what the x pass stored: 12 from the first and 16
        // from the second give 14. The axis 0 pass must therefore come first.
        target = gTerrainInterpolation == 2 && axis == 1 ? (target + z) / 2 : z;
      }
      return true;
    });
  }
  return 1;
}

// Uses the lines of constant x only. Each point starts from the linear height along its line;
// between two contour crossings EstimateHeightFromContours replaces it, and runs touching the
// boundary keep the linear value.
std::int16_t InterpolateMeshByFallLines(std::int16_t window, std::int32_t site, std::int32_t block,
                                        const std::int32_t counts[3], const double origins[3],
                                        const double spacings[3], std::int32_t firstMesh) {
  if (!AllocContourCrossings()) return 0;
  std::int16_t ok = 1;
  for (std::int32_t line = 1; line <= counts[0] && ok; ++line) {
    SpinBusyCursor(1);
    if (!CollectGridLineCrossings(window, site, block, origins, spacings, firstMesh, 0, line)) {
      ok = 0;
      break;
    }
    // The line's entries are kept apart: the height search reuses the work lists.
    std::vector<GridLinePoint> entries(gGridLinePoints, gGridLinePoints + gGridLinePointLast + 1);
    const std::int32_t last = gGridLinePointLast;
    forEachBoundedRun(entries.data(), last, [&](std::int32_t before, std::int32_t after) {
      const bool betweenContours = entries[before].word != kMeshBoundaryTag &&
                                   entries[after].word != kMeshBoundaryTag && before != 0 && after != last;
      std::int32_t low = 0, high = 0;
      // Undoes contourCrossingTag: word -7 gives object 5. On failure the comma expression clears
      // ok and returns false, which ends both the run and the outer loop.
      if (betweenContours &&
          !ContourLevelRange(-entries[before].word - 2, -entries[after].word - 2, &low, &high))
        return ok = 0, false;
      for (std::int32_t k = before + 1; k < after; ++k) {
        if (entries[k].word < 0) continue;
        double z = gridLineHeight(entries[before], entries[after], entries[k], 0);
        if (betweenContours && !EstimateHeightFromContours(window, low, high, z, entries[k].x, entries[k].y, &z))
          return ok = 0, false;
        meshTerrainObject(window, block).points[entries[k].word].z = z;
      }
      return true;
    });
  }
  FreeContourCrossings();
  return ok;
}

std::int16_t BuildMeshTerrain(std::int16_t window, std::int32_t siteCopy, std::int32_t block, std::int32_t blockFace,
                              std::int16_t) {
  if (!AllocPolygonBuffers()) return 0;
  struct PolygonBuffersGuard {
    ~PolygonBuffersGuard() { FreePolygonBuffers(); }
  } buffersGuard;
  if (!LoadFaceIntoPolygonBuffer(&meshTerrainObject(window, siteCopy), 0)) return 0;
  for (std::int32_t c = 0; c <= gContourListLast; ++c) {
    const ObjectRecord& co = meshTerrainObject(window, gContourList[c].object);
    const std::int32_t outline = co.lastFace >= 0 ? co.faces[0].firstOutline : -1;
    const std::int32_t first = outline >= 0 ? co.outlines[outline].firstSegment : -1;
    // A first segment without a predecessor means an open contour; its ends are snapped to the
    // site, while closed contours stay as they are.
    if (first >= 0 && co.segments[first].previous < 0 && !SnapContourEndsToSite(window, gContourList[c].object))
      return 0;
  }
  ObjectRecord* b = &meshTerrainObject(window, block);
  for (std::int32_t f = 0; f <= b->lastFace; ++f) b->faces[f].faceWord = 0;
  // Taken before meshing, so that the points MeshObjectFaces appends can be told from the block's
  // earlier ones.
  const std::int32_t firstMesh = b->lastPoint + 1;
  double origins[3], highs[3], spacings[3];
  std::int32_t counts[3];
  if (!MeshObjectFaces(window, block, b, 1, 0, blockFace, origins, highs, counts, spacings, 1)) return 0;
  const std::int32_t site = DuplicateObject(window, siteCopy);
  if (site < 0) return 0;
  std::int16_t ok = 0;
  // The loop runs once; a break leaves ok at 0 and still passes through the cleanup after it.
  do {
    // Must precede the insertion of crossings, so that the marks stand for whole site edges.
    if (!MatchSiteEdgesToBlockWalls(window, site, block) || UserAborted()) break;
    if (!InsertContourCrossingsIntoSite(window, site) || UserAborted()) break;
    const std::int16_t crossed = InterpolateSiteBoundaryHeights(window, site);
    if (UserAborted()) break;
    if (crossed && !SetMeshBoundaryHeights(window, site, block)) {
      ShowError(139, 8);
      break;
    }
    if (UserAborted() || !AllocGridLinePointList()) break;
    std::int16_t done = 0;
    switch (gTerrainInterpolation) {
      case 0:
      case 1:
        done = InterpolateMeshAlongLines(window, site, block, counts, origins, spacings, firstMesh,
                                         gTerrainInterpolation);
        break;
      case 2:
        done = InterpolateMeshAlongLines(window, site, block, counts, origins, spacings, firstMesh, 0) &&
               !UserAborted() &&
               InterpolateMeshAlongLines(window, site, block, counts, origins, spacings, firstMesh, 1);
        break;
      default:
        done = InterpolateMeshByFallLines(window, site, block, counts, origins, spacings, firstMesh);
        break;
    }
    FreeGridLinePointList();
    // An abort during interpolation counts as failure even when the heights were completed.
    ok = done && !UserAborted();
  } while (false);
  gTerrainSiteMarks.clear();
  RemoveTerrainObject(window, site);
  return ok;
}
