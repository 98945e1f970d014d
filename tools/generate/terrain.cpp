/*
 * Turns picked contour lines and a picked site into a terrain block. GenerateTerrainModel sorts
 * the picks, copies the site, takes its plane as the working frame and makes the block.
 * PrepareTerrainContours then fills the contour and height lists from flat copies in that frame,
 * and after the contour check the model type decides which builder shapes the block. The builders
 * reach both lists through global pointers into vectors kept here. One cleanup, finish, removes
 * the working copies whether or not the build worked. The boundary and snapping tests read the
 * shared polygon buffer, so LoadFaceIntoPolygonBuffer has to fill it first.
 */
#include "tools/generate/terrain.h"

#include <cmath>
#include <exception>
#include <limits>
#include <new>

#include "base/busy.h"
#include "base/errors.h"
#include "input/operandpicks.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "model/contours.h"
#include "model/duplicate.h"
#include "model/groups.h"
#include "model/lines2d.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/outlinemeasures.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "solids/polygonbool.h"
#include "solids/worktables.h"
#include "tools/generate/contourterrain.h"
#include "tools/generate/derivatives.h"
#include "tools/generate/derivativetool.h"
#include "tools/generate/meshterrain.h"
#include "tools/options/inputdialogs.h"
#include "views/objectdraw.h"
#include "views/planes.h"

double* gTerrainHeightList = nullptr;
std::int32_t gTerrainHeightLast = -1;

namespace {

constexpr std::int16_t kTerrainToolMessages = 139;

std::vector<ContourListEntry> sTerrainContours;
std::vector<double> sTerrainHeights;

// Points the shared globals at the vectors' present storage. It has to run after either vector
// changes size, since growing may move the storage; an empty list is published as null with a last
// index of -1.
void publishTerrainLists() {
  gContourList = sTerrainContours.empty() ? nullptr : sTerrainContours.data();
  gContourListLast = static_cast<std::int32_t>(sTerrainContours.size()) - 1;
  gTerrainHeightList = sTerrainHeights.empty() ? nullptr : sTerrainHeights.data();
  gTerrainHeightLast = static_cast<std::int32_t>(sTerrainHeights.size()) - 1;
}

ObjectRecord& terrainObject(std::int16_t window, std::int32_t index) {
  return gWindowRecords[window].project.objects[index];
}

// Works on the object's points in place, with planes[3] as the frame both ways. A round trip
// therefore holds only while that plane stays set, which is until finish restores the reference
// planes.
void terrainToPlane(std::int16_t window, std::int32_t index, bool toPlane) {
  const ReferencePlane* plane = &gWindowRecords[window].planes[3];
  ObjectRecord& o = terrainObject(window, index);
  for (std::int32_t p = 0; p <= o.lastPoint; ++p) {
    if (toPlane)
      WorldToPlane(plane, &o.points[p], false);
    else
      PlaneToWorld(plane, &o.points[p]);
  }
}

// A new object of the face's outlines alone, with its group-tree node.
std::int32_t terrainFaceCopy(std::int16_t window, std::int32_t source, std::int32_t face) {
  ProjectModel& project = gWindowRecords[window].project;
  if (GrowObjectArray(window, 1) != 0) {
    ReportMemoryError(kPartObjects, *project.lastObject);
    return -1;
  }
  // Counted first: a failed reservation gives back the newest slot, which must be this one.
  const std::int32_t index = ++*project.lastObject;
  if (ReserveNewObjectArrays(window, index, 1, 1, 1, 1) != 0) return -1;
  // The count is lowered only if the slot is still the newest after DeleteObject, so it cannot be
  // taken down twice.
  auto fail = [&] {
    DeleteObject(window, index, 0);
    if (index == *project.lastObject) --*project.lastObject;
    return -1;
  };
  // Both references are taken after the array has grown, as growing may move the records.
  const ObjectRecord& s = project.objects[source];
  ObjectRecord& o = project.objects[index];
  const std::int32_t first = s.faces[face].firstOutline;
  std::int32_t outline = first, previousMade = -1, firstMade = -1;
  // The outlines of a face form a ring through their next links; the step count ends the walk if
  // the links never come back to the first.
  for (std::int32_t steps = 0; outline >= 0 && steps <= s.lastOutline; ++steps) {
    std::vector<std::int32_t> points;
    ForEachOutlineSegment(s, outline, [&](std::int32_t seg) {
      points.push_back(AddObjectPoint(&o, &s.points[s.segments[seg].startPoint]));
      return true;
    });
    // The first outline makes face 0 with outline 0. Each later one is linked in between the last
    // made and the first, so the ring stays closed both ways: with three outlines the next links
    // run 0, 1, 2, 0.
    if (firstMade < 0) {
      if (!AddFace(&o, static_cast<std::int32_t>(points.size()), points.data())) return fail();
      firstMade = previousMade = 0;
    } else {
      if (!AddOutline(&o, static_cast<std::int32_t>(points.size()), points.data(), 0)) return fail();
      const std::int32_t made = o.lastOutline;
      o.outlines[made].previous = previousMade;
      o.outlines[previousMade].next = made;
      o.outlines[made].next = firstMade;
      o.outlines[firstMade].previous = made;
      previousMade = made;
    }
    outline = s.outlines[outline].next;
    if (outline == first) break;
  }
  AddNewObjectToGroupTree(window);
  return index;
}

// The face of the block at the site: all its points at height 0, facing up.
std::int32_t blockSiteFace(const ObjectRecord& o) {
  for (std::int32_t f = 0; f <= o.lastFace; ++f) {
    const std::int32_t outline = o.faces[f].firstOutline;
    if (outline < 0) continue;
    bool flat = true;
    ForEachOutlineSegment(o, outline, [&](std::int32_t s) {
      // Only the latest test is kept, so the walk has to stop at the first point off height 0;
      // returning flat asks for that.
      flat = std::fabs(o.points[o.segments[s].startPoint].z) < 1e-6;
      return flat;
    });
    if (flat && OutlineOrientation(&o, outline, 1) > 0) return f;
  }
  return -1;
}

// An open outline has one segment record per point, the last standing for the end point. A line
// from A to B is thus two records, the first without a previous and the second without a next.
// Such a contour has no corner to smooth.
bool singleStraightSegment(const ObjectRecord& o) {
  if (o.lastFace < 0 || o.faces[0].firstOutline < 0) return false;
  const std::int32_t s = o.outlines[o.faces[0].firstOutline].firstSegment;
  if (s < 0 || o.segments[s].previous >= 0) return false;
  const std::int32_t n = o.segments[s].next;
  return n >= 0 && o.segments[n].next < 0;
}

}  // namespace

// An index of -1 is ignored, so cleanup can pass a copy that was not made yet. The group node is
// removed first, while the record that names it still exists.
void RemoveTerrainObject(std::int16_t window, std::int32_t index) {
  ProjectModel& project = gWindowRecords[window].project;
  if (index < 0 || index > *project.lastObject) return;
  if (project.objects[index].groupNode >= 0) RemoveGroupNode(project.groupNodes, project.objects[index].groupNode);
  DeleteObject(window, index, 0);
}

// With heights 0, 10, 20 the answer for 20 is 10, and for 10 it is 0. A height not in the list
// also gives 0.0, so the result alone does not tell the ground from no match.
double HeightBelow(double h) {
  for (std::int32_t i = 1; i <= gTerrainHeightLast; ++i)
    if (std::fabs(gTerrainHeightList[i] - h) <= 1e-6) return gTerrainHeightList[i - 1];
  return 0.0;
}

// The loop stops before the last entry, which has nothing above it: with heights 0, 10, 20 the
// answer for 10 is 20 and for 20 it is 0.0.
double HeightAbove(double h) {
  for (std::int32_t i = 0; i < gTerrainHeightLast; ++i)
    if (std::fabs(gTerrainHeightList[i] - h) <= 1e-6) return gTerrainHeightList[i + 1];
  return 0.0;
}

// The curve is quadratic with v as its control point. For p (0,0), v (10,0), n (10,10) it runs
// from (5,0) to (10,5), a chord of 7.07. With a distance of 4 it is halved once at (8.75,1.25),
// each half then having a chord of 3.95, so (8.75,1.25) and (10,5) are appended.
std::int16_t AppendSmoothedCorner(std::vector<ModelPoint>* out, const ModelPoint& p, const ModelPoint& v,
                                  const ModelPoint& n, double distance) {
  // A distance too small for the curve (or none at all, from a settings file) would halve
  // it without end: an outline stops at the most points a count of the model can hold.
  const ModelPoint s{(p.x + v.x) / 2, (p.y + v.y) / 2, (p.z + v.z) / 2};
  const ModelPoint e{(v.x + n.x) / 2, (v.y + n.y) / 2, (v.z + n.z) / 2};
  auto at = [&](double t) {
    const double a = (1 - t) * (1 - t), b = 2 * t * (1 - t), c = t * t;
    return ModelPoint{a * s.x + b * v.x + c * e.x, a * s.y + b * v.y + c * e.y, a * s.z + b * v.z + c * e.z};
  };
  // Halving the curve: each piece of a quadratic curve is again one, so a
  // parameter interval stands for it.
  std::vector<std::pair<double, double>> pending;
  double t0 = 0, t1 = 1;
  for (;;) {
    for (;;) {
      const ModelPoint a = at(t0), b = at(t1);
      const double d = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
      // The 20 limits the halves waiting, not how fine a piece can get; the point limit below is
      // what stops a distance that cannot be met.
      if (d <= distance || pending.size() >= 20) break;
      const double mid = (t0 + t1) / 2;
      pending.push_back({mid, t1});
      t1 = mid;
    }
    if (out->size() >= static_cast<std::size_t>(kMostSmoothedPoints)) return 0;
    out->push_back(at(t1));
    if (pending.empty()) break;
    // The latest waiting half starts where the piece just finished ended, so the points come out
    // in order along the curve.
    t0 = pending.back().first, t1 = pending.back().second;
    pending.pop_back();
  }
  return 1;
}

// Works in two passes: all smoothed outlines are first collected from the source, and only then
// are the copy's points and segments rewritten. An outline over the limit therefore leaves the
// copy as it was. Outlines are matched by index, so the copy must be a duplicate of the source.
std::int16_t SmoothContourOutlines(std::int16_t window, std::int32_t source, std::int32_t copy, double distance) {
  const ObjectRecord& s = terrainObject(window, source);
  std::vector<std::vector<ModelPoint>> rings(static_cast<std::size_t>(s.lastOutline + 1));
  std::vector<bool> closedRings(rings.size(), false);
  for (std::int32_t k = 0; k <= s.lastOutline; ++k) {
    const std::int32_t first = s.outlines[k].firstSegment;
    if (first < 0) continue;
    std::vector<ModelPoint> points;
    CollectOutlinePoints(&s, first, &points);
    const bool closed = s.segments[first].previous >= 0;
    closedRings[k] = closed;
    const std::size_t n = points.size();
    std::vector<ModelPoint>& out = rings[k];
    bool whole = true;
    // In a closed ring each corner's curve starts at the midpoint where the previous one ended,
    // and the last ends where the first began, so leaving out the starts loses no point. Fewer
    // than three points make no corner and are kept unchanged.
    if (closed) {
      for (std::size_t i = 0; i < n && n >= 3 && whole; ++i)
        whole = AppendSmoothedCorner(&out, points[(i + n - 1) % n], points[i], points[(i + 1) % n], distance) != 0;
      if (n < 3) out = points;
    } else {
      // An open outline keeps its two end points exactly, since they may have to meet the site
      // boundary; only the corners between them are smoothed.
      out.push_back(points.front());
      for (std::size_t i = 1; i + 1 < n && whole; ++i)
        whole = AppendSmoothedCorner(&out, points[i - 1], points[i], points[i + 1], distance) != 0;
      if (n >= 2) out.push_back(points.back());
    }
    // The size is tested again because the end point of an open outline and the points of an
    // unsmoothed ring are added without the limit check.
    if (!whole || out.size() > static_cast<std::size_t>(kMostSmoothedPoints)) {
      gInternalLimitFlag = 1;
      ReportMemoryError(kPartPoints, static_cast<std::int32_t>(out.size()));
      return 0;
    }
  }
  ObjectRecord& o = terrainObject(window, copy);
  o.lastPoint = -1;
  o.lastSegment = -1;
  for (std::int32_t k = 0; k <= o.lastOutline && k < static_cast<std::int32_t>(rings.size()); ++k) {
    const std::vector<ModelPoint>& ring = rings[k];
    // An outline that had no segments stays in the copy without any, which keeps the outline
    // indices in step with the source.
    if (ring.empty()) {
      o.outlines[k].firstSegment = -1;
      continue;
    }
    const std::int32_t first = o.lastSegment + 1;
    for (const ModelPoint& p : ring) {
      const std::int32_t pi = AddObjectPoint(&o, &p);
      if (pi < 0 || AppendSegment(&o, pi, k, 1) < 0) return 0;
    }
    const std::int32_t last = o.lastSegment;
    // The two end links decide the kind of outline: joined to each other they close the ring, at
    // -1 they leave it open.
    o.segments[first].previous = closedRings[k] ? last : -1;
    o.segments[last].next = closedRings[k] ? first : -1;
    o.outlines[k].firstSegment = first;
  }
  return 1;
}

// The first vertex of each outline has edge 0 and the others, with the closing copy, edge 1,
// meaning an edge arrives from the vertex before. A square with a triangular hole gives 5 + 4
// vertices, with edge 0 at 0 and 5. Only x and y are stored, so the object must already be in
// plane coordinates.
std::int16_t LoadFaceIntoPolygonBuffer(const ObjectRecord* o, std::int32_t face) {
  gPolygonVertexLast = -1;
  const std::int32_t first = o->faces[face].firstOutline;
  std::int32_t outline = first;
  for (std::int32_t steps = 0; outline >= 0 && steps <= o->lastOutline; ++steps) {
    std::int32_t firstVertex = -1;
    bool ok = true;
    ForEachOutlineSegment(*o, outline, [&](std::int32_t s) {
      // Room for two is asked each time, so the closing copy after the loop fits without another
      // request.
      if (!GrowPolygonVertexBuffer(gPolygonVertexLast, 2)) return ok = false;
      const ModelPoint& p = o->points[o->segments[s].startPoint];
      gPolygonVertices[++gPolygonVertexLast] = {p.x, p.y, firstVertex < 0 ? 0 : 1};
      if (firstVertex < 0) firstVertex = gPolygonVertexLast;
      return true;
    });
    if (!ok) return 0;
    if (firstVertex >= 0) {
      PolygonVertex closing = gPolygonVertices[firstVertex];
      closing.edge = 1;
      gPolygonVertices[++gPolygonVertexLast] = closing;
    }
    outline = o->outlines[outline].next;
    if (outline == first) break;
  }
  return 1;
}

namespace {

// The first polygon edge (x, y) lies on: its end vertex and the foot, or -1.
std::int32_t polygonEdgeUnder(double x, double y, double* fx, double* fy) {
  for (std::int32_t i = 1; i <= gPolygonVertexLast; ++i) {
    // No edge leads to the first vertex of an outline; without this test the jump from one outline
    // to the next would count as boundary.
    if (gPolygonVertices[i].edge == 0) continue;
    const PolygonVertex &a = gPolygonVertices[i - 1], &b = gPolygonVertices[i];
    double d;
    if (ProjectPointOnSegment2D(x, y, a.u, a.v, b.u, b.v, 5e-6, fx, fy, &d)) return i;
  }
  return -1;
}

}  // namespace

std::int16_t PointOnPolygonBoundary(double x, double y) {
  double fx, fy;
  return polygonEdgeUnder(x, y, &fx, &fy) >= 0 ? 1 : 0;
}

std::int16_t SnapPointToPolygonBoundary(ModelPoint* point) {
  double fx, fy;
  if (polygonEdgeUnder(point->x, point->y, &fx, &fy) < 0) return 0;
  point->x = fx, point->y = fy;
  return 1;
}

std::int16_t SnapContourEndsToSite(std::int16_t window, std::int32_t contour) {
  ObjectRecord& o = terrainObject(window, contour);
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    const SegmentRecord& seg = o.segments[s];
    // Only records lacking a previous or a next link are ends; closed contours therefore pass
    // without a test.
    if (seg.startPoint < 0 || (seg.previous >= 0 && seg.next >= 0)) continue;
    ModelPoint& p = o.points[seg.startPoint];
    // The boundary is tried before the inside test, so an end within tolerance of an edge is moved
    // onto it and not refused.
    if (SnapPointToPolygonBoundary(&p)) continue;
    if (PointInPolygonBuffer(p.x, p.y) == 1) {
      ShowError(kTerrainToolMessages, 19);
      return 0;
    }
  }
  return 1;
}

std::int16_t CollectOutlinePoints(const ObjectRecord* o, std::int32_t firstSegment, std::vector<ModelPoint>* points) {
  points->clear();
  std::int32_t s = firstSegment;
  // The walk ends at a -1 link, on returning to the first segment, or after as many steps as there
  // are segments, should the links loop elsewhere.
  for (std::int32_t steps = 0; s >= 0 && steps <= o->lastSegment; ++steps) {
    points->push_back(o->points[o->segments[s].startPoint]);
    s = o->segments[s].next;
    if (s == firstSegment) break;
  }
  if (points->size() > 1) {
    const ModelPoint &a = points->front(), &b = points->back();
    if (std::fabs(a.x - b.x) < 1e-7 && std::fabs(a.y - b.y) < 1e-7 && std::fabs(a.z - b.z) < 1e-7) points->pop_back();
  }
  return 1;
}

namespace {
std::vector<std::int32_t> sTerrainPicked;  // the picked contour of each list entry
}

// Each entry's object is deleted, so the list may hold working copies only; PrepareTerrainContours
// cuts it short on failure to keep this true.
void FreeTerrainContours(std::int16_t window) {
  for (auto it = sTerrainContours.rbegin(); it != sTerrainContours.rend(); ++it) RemoveTerrainObject(window, it->object);
  sTerrainContours.clear();
  sTerrainHeights.clear();
  publishTerrainLists();
}

std::int16_t PrepareTerrainContours(std::int16_t window, std::int16_t objectSite) {
  WindowRecord& w = gWindowRecords[window];
  const PickList* list = w.pickList;
  struct Candidate {
    std::int32_t object;
    std::int16_t link;
  };
  std::vector<Candidate> candidates;
  // Stopping before the last entry leaves out the site, which the sort by pick order has put
  // there.
  for (std::int16_t i = 0; i < list->last; ++i)
    if (list->entries[i].object >= 0) candidates.push_back({list->entries[i].object, list->entries[i].link});
  sTerrainContours.clear();
  sTerrainHeights.clear();
  sTerrainPicked.clear();
  const ReferencePlane* plane = &w.planes[3];
  if (gTerrainContourHeights == 0) {
    // By the height of each contour's first point, lowest first.
    std::vector<bool> taken(candidates.size(), false);
    for (std::size_t round = 0; round < candidates.size(); ++round) {
      double best = std::numeric_limits<double>::infinity();
      std::size_t pick = candidates.size();
      for (std::size_t c = 0; c < candidates.size(); ++c) {
        if (taken[c]) continue;
        ModelPoint p = terrainObject(window, candidates[c].object).points[0];
        WorldToPlane(plane, &p, false);
        // The strict comparison keeps pick order among equal heights. The second test takes the
        // first free candidate whatever its height, so pick is a valid index in each round.
        if (p.z < best || pick == candidates.size()) best = p.z, pick = c;
      }
      taken[pick] = true;
      sTerrainContours.push_back({candidates[pick].object, 0, 0});
    }
  } else {
    // Neighbours sharing a link of 0 or more share a level; any other contour starts a new one.
    // Links 4, 4, -1, 7 give levels 1, 1, 2, 3.
    std::int32_t level = 0;
    for (std::size_t c = 0; c < candidates.size(); ++c) {
      if (c == 0 || candidates[c].link < 0 || candidates[c].link != candidates[c - 1].link) ++level;
      sTerrainContours.push_back({candidates[c].object, level, 0});
    }
  }
  for (std::size_t c = 0; c < sTerrainContours.size(); ++c) {
    ContourListEntry& e = sTerrainContours[c];
    SpinBusyCursor(1);
    const std::int32_t picked = e.object;
    const std::int32_t copy = DuplicateObject(window, picked);
    if (copy < 0) {
      // Entries from here on still name the user's own contours, so they are cut off before the
      // cleanup deletes what the list names.
      sTerrainContours.resize(c);
      publishTerrainLists();
      return 0;
    }
    e.object = copy;
    sTerrainPicked.push_back(picked);
    // Smoothing reads the picked contour, still in world coordinates like the fresh copy, so it
    // has to come before the change to plane coordinates.
    if (gTerrainModelType != 2 && gTerrainSmoothContours && !singleStraightSegment(terrainObject(window, copy)) &&
        !SmoothContourOutlines(window, picked, copy, gTerrainHeights[2])) {
      // The current entry already names its copy and is kept, so that the copy gets deleted too.
      sTerrainContours.resize(c + 1);
      publishTerrainLists();
      return 0;
    }
    terrainToPlane(window, copy, true);
    ObjectRecord& o = terrainObject(window, copy);
    // With a step of 5, levels 1, 1, 2 get heights 5, 5, 10. Otherwise the first point's height
    // counts, for an object site less the block thickness, because the finished block is raised by
    // that much: a contour 12 above the site with thickness 2 is worked at 10.
    if (gTerrainContourHeights == 1)
      e.height = gTerrainHeights[1] * e.level;
    else
      e.height = o.points[0].z - (objectSite ? gTerrainHeights[0] : 0.0);
    for (std::int32_t p = 0; p <= o.lastPoint; ++p) o.points[p].z = e.height;
  }
  // The levels are counted again from the heights, a new one starting where neighbours differ by
  // more than 1e-6. As entry 0 of the height list is the ground, a contour's level is also its
  // index there: heights 10, 10, 20 give levels 1, 1, 2 and the list 0, 10, 20.
  std::int32_t level = 0;
  for (std::size_t c = 0; c < sTerrainContours.size(); ++c) {
    if (c == 0 || std::fabs(sTerrainContours[c].height - sTerrainContours[c - 1].height) > 1e-6) ++level;
    sTerrainContours[c].level = level;
  }
  sTerrainHeights.push_back(0.0);
  for (std::size_t c = 0; c < sTerrainContours.size(); ++c) {
    const double h = sTerrainContours[c].height;
    if (c > 0 && std::fabs(h - sTerrainContours[c - 1].height) <= 1e-6)
      sTerrainHeights.back() = h;
    else
      sTerrainHeights.push_back(h);
  }
  publishTerrainLists();
  return 1;
}

std::int16_t GenerateTerrainModel(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  const std::int16_t before = static_cast<std::int16_t>(w.pickList->last + 1);
  const std::int16_t picked = PickEntitiesFromClick(window, h, v, before > 0 ? 0 : 1, 1, -1);
  // The site's pick cancelled after the contour's: nothing to tell the user.
  const bool cancelled = before == 0 && !picked && w.pickList->last >= 0;
  // At least two entries are needed, one contour and the site. On refusal the list is cleared only
  // if it was empty before the click, so an earlier selection survives.
  if (w.pickList->last < 1 || w.pickList->last + 1 < before) {
    if (!cancelled) ShowError(kTerrainToolMessages, 1);
    if (before == 0) ClearPickList(window, w.pickList, 1);
    return 0;
  }
  SpinBusyCursor(0);
  QuickSortRange(0, w.pickList->last, PartitionPickListByOrder);
  AssignPickedObjectGroups(window);
  // Copied by value, since finish still needs the site's object after it has cleared the pick
  // list.
  const PickEntry site = w.pickList->entries[w.pickList->last];
  std::int16_t ok = 0, planeSet = 0, previousCode = 0;
  std::int32_t siteCopy = -1, block = -1;
  const std::int16_t objectSite = IsObjectPick(site.kind) ? 1 : 0;
  std::int32_t siteFace = -1;
  bool finishing = false;
  // The one way out once the picks are sorted. Contours and planes are touched only if the site
  // plane was set, as neither has been changed before that.
  auto finish = [&]() -> std::int16_t {
    finishing = true;
    if (planeSet) {
      FreeTerrainContours(window);
      RestoreReferencePlanes(window, previousCode);
    }
    RemoveTerrainObject(window, siteCopy);
    LinkPickedObjectsToGroupPicks(window);
    // Drops the entries this click added, so that the step records just the selection made
    // beforehand.
    if (ok && before > 0) {
      w.pickList->last = static_cast<std::int16_t>(before - 1);
      RecordSelectionIntoLastStep(window);
    }
    ClearPickList(window, w.pickList, 1);
    SpinBusyCursor(2);
    if (ok) {
      ApplyOperandStatus(window, site.object);
      DrawNewObjectInViews(window, block);
    }
    return ok;
  };
  // Memory refused part-way (a step, a build) gives the tool step up: its guard undoes
  // back to its mark and removes the objects made since, and here the working copies,
  // the contour lists and the planes go as on any failure.
  struct Unwind {
    decltype(finish)& cleanup;
    std::int16_t& ok;
    const bool& finishing;
    // Comparing with the count at construction tells leaving by an exception from an ordinary
    // return, even if another exception was already in flight.
    const int pending = std::uncaught_exceptions();
    ~Unwind() {
      // Once finish has begun it is not run again, even if it threw itself.
      if (finishing || std::uncaught_exceptions() == pending) return;
      ok = 0;
      // An exception leaving a destructor during unwinding would end the program, so a second
      // memory failure is swallowed here.
      try {
        cleanup();
      } catch (const std::bad_alloc&) {
      }
    }
  } unwind{finish, ok, finishing};
  // The site and its working copy.
  if (site.object < 0) {
    ShowError(kTerrainToolMessages, 1);
    return finish();
  }
  const ObjectRecord& siteObject = terrainObject(window, site.object);
  // A picked face, or the face of a picked outline, serves as the site on its own object, which
  // must have mate state 1. A site picked as an object must have state 0 and no open outline,
  // because it is extruded into the block.
  if (site.kind == kPickOutline || site.kind == kPickFace) {
    siteFace = site.kind == kPickFace ? site.subEntity : siteObject.outlines[site.subEntity].face;
    if (SegmentMateState(&siteObject) != 1) {
      ShowError(kTerrainToolMessages, 2);
      return finish();
    }
    siteCopy = terrainFaceCopy(window, site.object, siteFace);
  } else if (IsObjectPick(site.kind)) {
    if (SegmentMateState(&siteObject) != 0) {
      ShowError(kTerrainToolMessages, 3);
      return finish();
    }
    for (std::int32_t s = 0; s <= siteObject.lastSegment; ++s) {
      if (siteObject.segments[s].startPoint >= 0 && siteObject.segments[s].previous < 0) {
        ShowError(kTerrainToolMessages, 4);
        return finish();
      }
    }
    siteCopy = DuplicateObject(window, site.object);
  } else {
    ShowError(kTerrainToolMessages, 1);
    return finish();
  }
  if (siteCopy < 0) return finish();
  // The site plane: that of the outline nearest the click, its x axis along the clicked edge.
  ReprojectAndDrawObject(window, siteCopy, 0);
  ObjectRecord* sc = &terrainObject(window, siteCopy);
  const ProjectionRecord* projection =
      w.projections && w.lastProjection >= siteCopy ? &w.projections[siteCopy] : nullptr;
  const std::int32_t near = objectSite ? FindSegmentNearClick(sc, projection, h, v)
                                       : NearestFaceSegmentToClick(sc, projection, 0, h, v);
  // Without a segment near the click the first outline of face 0 sets the plane.
  std::int32_t outline = near >= 0 ? sc->segments[near].outline : sc->faces[0].firstOutline;
  const std::int32_t face = sc->outlines[outline].face;
  const std::int32_t savedFirst = sc->outlines[outline].firstSegment;
  const bool reversed = near >= 0 && outline != sc->faces[face].firstOutline;
  if (near >= 0) {
    // An outline other than the face's first is turned round while the plane is taken. The clicked
    // edge then starts at its other end: in a ring 4, 5, 6 with segment 5 clicked, the reversed
    // ring runs 6, 5, 4 and the edge starts at 6, now the previous of 5.
    if (reversed) ReverseOutlineLinks(sc, outline);
    sc->outlines[outline].firstSegment = reversed ? sc->segments[near].previous : near;
  }
  Plane sitePlane{};
  OutlinePlane(sc, outline, &sitePlane);
  const bool planar = FaceWithinPlaneWide(sc, face, &sitePlane) != 0;
  if (planar) {
    SetTempPlaneOnFace(window, sc, outline, &previousCode);
    planeSet = 1;
  }
  // Links and first segment are put back before the planarity answer is acted on, so the builders
  // get the site copy as it was made.
  if (reversed) ReverseOutlineLinks(sc, outline);
  sc->outlines[outline].firstSegment = savedFirst;
  if (!planar) {
    ShowError(kTerrainToolMessages, 11);
    return finish();
  }
  // The block under the site.
  block = objectSite ? BuildDerivativeObject(window, kCodeExtrusion, siteCopy, -gTerrainHeights[0], 0, 0, 0, 1, 1)
                     : DuplicateObject(window, site.object);
  if (block < 0) {
    block = -1;
    return finish();
  }
  terrainToPlane(window, siteCopy, true);
  terrainToPlane(window, block, true);
  // The step is recorded before the build. If that fails no step exists and only the block is
  // removed; a failed build later has to discard the step as well.
  if (!JournalStepWithinMemory(window, kStepCreated, block)) {
    RemoveTerrainObject(window, block);
    block = -1;
    return finish();
  }
  std::int32_t blockFace = objectSite ? blockSiteFace(terrainObject(window, block)) : siteFace;
  std::int16_t built = 0;
  // The order matters: contours are copied only when there is a face to build on, and the checks
  // read the lists that PrepareTerrainContours has published.
  if (blockFace >= 0 && PrepareTerrainContours(window, objectSite) &&
      (gTerrainPrecheck ? CheckContoursWithPrecheck(window) : CheckContours(window)) && !UserAborted()) {
    if (gTerrainModelType == 2)
      built = BuildMeshTerrain(window, siteCopy, block, blockFace, objectSite);
    else
      built = BuildContourTerrain(window, siteCopy, block, blockFace, gTerrainModelType);
  }
  if (built) {
    ObjectRecord& b = terrainObject(window, block);
    // Done in plane coordinates, where z is the height above the site. A block of thickness 2
    // spans -2 to 0 while it is worked on, and its underside comes to rest on the site plane.
    if (objectSite)
      for (std::int32_t p = 0; p <= b.lastPoint; ++p) b.points[p].z += gTerrainHeights[0];
    terrainToPlane(window, block, false);
    // The contour list names the copies by now, so the user's own contours are taken from
    // sTerrainPicked.
    for (std::int32_t picked : sTerrainPicked) ApplyOperandStatus(window, picked);
    ok = 1;
  } else {
    RemoveTerrainObject(window, block);
    DiscardLastUndoStep(window);
    block = -1;
  }
  return finish();
}
