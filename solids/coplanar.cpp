/*
 * Merges faces of a work copy that lie in one plane and share edges into single faces.
 * UniteCoplanarFaces sorts the faces into clusters, then takes each cluster through the shared
 * contour tables: the faces are projected to 2D loops, united one at a time by the polygon
 * Boolean, and the result is lifted back as a new face before the old ones are deleted. In those
 * tables list 0 is the union so far, list 1 the next face and list 2 the result. SetContourPlane
 * has to run before faces are loaded or results lifted, since both read the axis from
 * gContourPlane.
 */
#include "solids/coplanar.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "base/busy.h"
#include "model/attributes.h"
#include "model/objects.h"
#include "model/windows.h"
#include "solids/contours.h"
#include "solids/surfacebool.h"
#include "solids/workcopies.h"

namespace {

// The key keeps the direction, so (1, 2) and (2, 1) differ, which the search for shared edges
// relies on. The casts through 32 unsigned bits keep a negative b from overwriting the half that
// holds a.
std::uint64_t edgeKey(std::int32_t a, std::int32_t b) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
}

template <typename F>
void forFaceEdges(const ObjectWorkCopy* copy, std::int32_t face, F f) {
  // Edges are handed on in ring direction, start point first. A segment without an end point stops
  // the walk of its ring, but the face's next outline is still visited.
  ForEachFaceOutline(copy, face, [&](std::int32_t o) {
    ForEachRingSegment(copy, o, [&](std::int32_t s) {
      std::int32_t e = WorkSegmentEnd(copy, s);
      if (e < 0) return false;
      f(copy->segments[s].startPoint, e);
      return true;
    });
    return true;
  });
}

// The coordinates are rotated, not just dropped, so the handedness stays the same for each axis
// and w keeps the coordinate along the dropped one. For kPlaneYZ the point (1, 2, 3) becomes (2,
// 3, 1), and lifted turns it back exactly.
ContourPoint projected(const ModelPoint& p, std::int32_t axis) {
  if (axis == kPlaneYZ) return {p.y, p.z, p.x};
  if (axis == kPlaneZX) return {p.z, p.x, p.y};
  return {p.x, p.y, p.z};
}

ModelPoint lifted(const ContourPoint& c, std::int32_t axis) {
  if (axis == kPlaneYZ) return {c.w, c.u, c.v};
  if (axis == kPlaneZX) return {c.v, c.w, c.u};
  return {c.u, c.v, c.w};
}

// Whether two holders carry the same attributes, tag by tag both ways.
bool sameAttributes(AttributeRing a, const AttributeStore* storeA, AttributeRing b, const AttributeStore* storeB,
                    const AttributeTagTable* table) {
  static const std::int32_t kTags[] = {kTagName,          kTagGhost,       kTagTransparent, kTagColor,
                                       kTagSmoothing,     kTagTextureMap,  kTagLineWeight,  kTagLineStyle,
                                       kTagFaceSmoothing, kTagShadow,      kTagTextureMapping,
                                       kTagObjectFlags,   kTagDecals,      kTagFaceDecal};
  auto same = [&](std::int32_t tag) {
    return CompareAttributes(a, storeA, table, b, storeB, table, tag) == 0 &&
           CompareAttributes(b, storeB, table, a, storeA, table, tag) == 0;
  };
  for (std::int32_t tag : kTags)
    if (!same(tag)) return false;
  // Without a tag table only the fixed tags above are compared.
  if (table)
    for (std::int16_t i = 0; i <= table->last; ++i)
      if (!same(table->entries[i].tag)) return false;
  return true;
}

// The source of the united face: the first face's when every face of the cluster carries its attributes.
std::int32_t clusterSource(std::int16_t window, const ObjectWorkCopy* copy, const std::vector<std::int32_t>& faces,
                           std::int32_t first, std::int32_t second) {
  // The sign of a source picks the operand: positive for the first object, negative for the
  // second, with the absolute value as the attribute ring; 0 means no source. The result is 0 when
  // the attributes differ or a store cannot be found, so the united face then has no source. With
  // a negative window nothing is compared and the first face's source stands.
  const std::int32_t source = copy->faces[faces.front()].source;
  if (window < 0) return source;
  const ProjectModel& project = gWindowRecords[window].project;
  const AttributeTagTable* table = gWindowRecords[window].attributeTable;
  auto storeOf = [&](std::int32_t s) -> const AttributeStore* {
    std::int32_t object = s > 0 ? first : second;
    if (s == 0 || object < 0 || object > *project.lastObject) return nullptr;
    return &project.objects[object].attributes;
  };
  for (std::size_t k = 1; k < faces.size(); ++k) {
    std::int32_t other = copy->faces[faces[k]].source;
    if (other == source) continue;
    const AttributeStore* a = storeOf(source);
    const AttributeStore* b = storeOf(other);
    if (!a || !b) return 0;
    if (!sameAttributes(std::abs(source), a, std::abs(other), b, table)) return 0;
  }
  return source;
}

}  // namespace

void SetContourPlane(const Plane* plane) {
  const double n[3] = {plane->a, plane->b, plane->c};
  const std::int16_t axis = DominantAxis(n);
  // The normal goes through the same rotation as the points, so its parts match the u, v and w of
  // the loaded contours.
  ContourPoint c = projected({plane->a, plane->b, plane->c}, axis);
  gContourPlane = {axis, c.v, c.w, plane->d, c.u};
}

// Tests the face at position j against all faces at positions 0 to i together. Neighbouring faces
// that turn the same way run along their common edge in opposite directions, so the edge is looked
// up reversed; two faces that run along it in the same direction do not count as sharing it.
std::int16_t FacesShareEdge(const ObjectWorkCopy* copy, const std::int32_t* list, std::int32_t i, std::int32_t j) {
  std::unordered_set<std::uint64_t> edges;
  for (std::int32_t k = 0; k <= i; ++k)
    forFaceEdges(copy, list[k], [&](std::int32_t p, std::int32_t q) { edges.insert(edgeKey(p, q)); });
  bool shared = false;
  forFaceEdges(copy, list[j], [&](std::int32_t p, std::int32_t q) {
    if (edges.count(edgeKey(q, p))) shared = true;
  });
  return shared ? 1 : 0;
}

std::int16_t ClusterAdjacentFaces(const ObjectWorkCopy* copy, std::int32_t* list, std::int32_t last,
                                  std::int32_t* starts, std::int32_t* ends, std::int32_t* lastRange) {
  *lastRange = 0;
  starts[0] = ends[0] = 0;
  // The edges of the faces at positions 0..i, grown as i advances.
  std::unordered_set<std::uint64_t> edges;
  // The list is reordered so that each cluster is a run in which every face after the first shares
  // an edge with an earlier one. For A, B, C, D where C touches A and D touches C, the order
  // becomes A, C, D, B, with the ranges 0 to 2 and 3 to 3. The caller's starts and ends need room
  // for one entry per face.
  for (std::int32_t i = 0; i <= last; ++i) {
    forFaceEdges(copy, list[i], [&](std::int32_t p, std::int32_t q) { edges.insert(edgeKey(p, q)); });
    if (i == last) break;
    std::int32_t found = -1;
    for (std::int32_t j = i + 1; j <= last && found < 0; ++j) {
      bool shared = false;
      forFaceEdges(copy, list[j], [&](std::int32_t p, std::int32_t q) {
        if (!shared && edges.count(edgeKey(q, p))) shared = true;
      });
      if (shared) found = j;
    }
    if (found >= 0) {
      std::swap(list[i + 1], list[found]);
      ends[*lastRange] = i + 1;
    } else {
      // No remaining face touches the edges gathered so far, so they can stay in the set without
      // joining a later face to a finished cluster.
      ++*lastRange;
      starts[*lastRange] = ends[*lastRange] = i + 1;
    }
  }
  return 1;
}

std::int32_t LoadWorkFaceContours(const ObjectWorkCopy* copy, std::int32_t listId, std::int32_t face) {
  const std::int32_t axis = gContourPlane.axis;
  // New loops go behind those already in the tables, so a second operand can be loaded without
  // disturbing the first.
  const std::int32_t firstLoop = gContourLoopLast + 1;
  bool ok = true;
  ForEachFaceOutline(copy, face, [&](std::int32_t o) {
    // The assignment both records the failure and, as the value returned, ends the walk.
    if (!GrowContourLoops(gContourLoopLast, 1)) return ok = false;
    const std::int32_t loop = gContourLoopLast + 1;
    const std::int32_t firstNode = gContourNodeLast + 1;
    std::int32_t count = 0;
    ForEachRingSegment(copy, o, [&](std::int32_t s) {
      if (!GrowContourPoints(gContourPointLast, 1) || !GrowContourNodes(gContourNodeLast, 1)) return ok = false;
      gContourPoints[++gContourPointLast] = projected(copy->points[copy->segments[s].startPoint], axis);
      std::int32_t n = ++gContourNodeLast;
      // Nodes are linked to their neighbours by number as they are added, which leaves only the
      // two ends of the ring to be joined afterwards. Each segment adds its own point, even where
      // another loop already has one at the same place.
      gContourNodes[n] = {loop, gContourPointLast, n - 1, n + 1, kContactNone, -1, kSideUnknown};
      ++count;
      return true;
    });
    // An outline without segments does not advance the loop counter, so its loop number goes to
    // the next outline.
    if (!ok || count == 0) return ok;
    // The ring has to be closed before ContourOrientation walks it below.
    gContourNodes[gContourNodeLast].next = firstNode;
    gContourNodes[firstNode].previous = gContourNodeLast;
    ++gContourLoopLast;
    gContourLoops[loop] = {listId, firstNode, count, ContourOrientation(firstNode), loop + 1};
    return true;
  });
  if (!ok) return -1;
  if (gContourLoopLast >= firstLoop) {
    gContourLoops[gContourLoopLast].next = -1;
    gContourLists[listId] = {listId, firstLoop};
  } else {
    gContourLists[listId] = {listId, -1};
  }
  return listId;
}

// Builds the face from the loops of list 2, one outline per loop. It returns 0 when a record
// cannot be added, and what was appended until then stays in the copy.
std::int16_t AddFaceFromResultContours(ObjectWorkCopy* copy, const Plane* plane, std::int32_t source) {
  std::int32_t face = AppendWorkFace(copy, -1, source, kClassUnknown, *plane);
  if (face < 0) return 0;
  const std::int32_t axis = gContourPlane.axis;
  std::vector<std::int32_t> outlines;
  const std::int32_t head = gContourLists[2].firstLoop;
  std::int32_t l = head;
  // The walk ends at a negative link, on returning to the first loop, or after as many steps as
  // there are loops, so a damaged chain cannot run on forever.
  for (std::int32_t k = 0; l >= 0 && k <= gContourLoopLast; ++k) {
    std::int32_t outline = AppendWorkOutline(copy, -1, face);
    if (outline < 0) return 0;
    std::int32_t first = -1, previous = -1;
    std::int32_t n = gContourLoops[l].firstNode;
    for (std::int32_t i = 0; i < gContourLoops[l].nodeCount; ++i) {
      // Result walks leave their nodes' point indices negated.
      ModelPoint p = lifted(gContourPoints[std::abs(gContourNodes[n].point)], axis);
      // Looking the point up first lets the new face use the points its neighbours already have,
      // which keeps the edges between them shared.
      std::int32_t point = FindOrAddWorkPoint(copy, p);
      if (point < 0) return 0;
      std::int32_t s = AppendWorkSegment(copy, point, -1, outline);
      if (s < 0) return 0;
      copy->segments[s].previous = previous;
      if (previous >= 0) copy->segments[previous].next = s;
      if (first < 0) first = s;
      previous = s;
      n = gContourNodes[n].next;
    }
    if (first < 0) {
      // An empty loop takes back the outline record just appended for it.
      --copy->lastOutline;
    } else {
      CloseWorkOutline(copy, outline, first, previous, &outlines);
    }
    l = gContourLoops[l].next;
    if (l == head) break;
  }
  FinishWorkFace(copy, face, outlines);
  return 1;
}

// Turns the result in list 2 into the operand listId for the next union. The loops are first
// copied out as plain point indices, because the loop, node and list tables are then wiped and
// refilled. It returns -2 for an empty result and -1 when a table cannot grow.
std::int32_t ResultAsFirstOperand(std::int32_t listId) {
  const std::int32_t head = gContourLists[2].firstLoop;
  if (head < 0) return -2;
  std::vector<std::int32_t> entries;  // point indices, a loop's first negated
  for (std::int32_t l = head, k = 0; l >= 0 && k <= gContourLoopLast; l = gContourLoops[l].next, ++k) {
    std::int32_t n = gContourLoops[l].firstNode;
    for (std::int32_t i = 0; i < gContourLoops[l].nodeCount; ++i) {
      std::int32_t p = std::abs(gContourNodes[n].point);
      // The sign marks where a loop starts, which works only for point indices above 0, as an
      // index of 0 has no negative.
      entries.push_back(i == 0 ? -p : p);
      n = gContourNodes[n].next;
    }
  }
  // Points no loop uses are dropped, the later ones moving down.
  std::vector<std::int32_t> renumber(static_cast<std::size_t>(gContourPointLast) + 1, 0);
  for (std::int32_t e : entries) renumber[static_cast<std::size_t>(std::abs(e))] = 1;
  std::int32_t next = 0;
  // Here renumber turns from a used mark into the new index. If the loops use points 2, 5 and 6,
  // these become 1, 2 and 3, and the entries -2, 5, 6 become -1, 2, 3. Going upward is what makes
  // the move in place possible, since a point never lands on one still to be read.
  for (std::int32_t p = 1; p <= gContourPointLast; ++p) {
    if (!renumber[static_cast<std::size_t>(p)]) continue;
    gContourPoints[++next] = gContourPoints[p];
    renumber[static_cast<std::size_t>(p)] = next;
  }
  gContourPointLast = next;
  for (std::int32_t& e : entries) e = e < 0 ? -renumber[static_cast<std::size_t>(-e)] : renumber[static_cast<std::size_t>(e)];
  for (std::int32_t i = 0; i <= gContourLoopLast; ++i) gContourLoops[i] = {-1, -1, -1, -1, -1};
  for (std::int32_t i = 0; i <= gContourNodeLast; ++i) gContourNodes[i] = {-1, -1, -1, -1, -1, -1, -1};
  gContourLoopLast = -1;
  gContourNodeLast = -1;
  for (ContourListHead& h : gContourLists) h = {-1, -1};
  // Room for all nodes is made at once, so the loop below adds them without further tests.
  if (!GrowContourNodes(gContourNodeLast, static_cast<std::int32_t>(entries.size()))) return -1;
  std::int32_t loopFirst = -1;
  auto closeLoop = [&]() {
    if (loopFirst < 0) return;
    gContourNodes[gContourNodeLast].next = loopFirst;
    gContourNodes[loopFirst].previous = gContourNodeLast;
    gContourLoops[gContourLoopLast].nodeCount = gContourNodeLast - loopFirst + 1;
  };
  // A negative entry finishes the loop before it and opens a new one; the last loop has no
  // successor to finish it and is closed after the walk. The orientation is left at 0 here, not
  // measured as in LoadWorkFaceContours.
  for (std::int32_t e : entries) {
    if (e < 0) {
      closeLoop();
      if (!GrowContourLoops(gContourLoopLast, 1)) return -1;
      std::int32_t loop = ++gContourLoopLast;
      loopFirst = gContourNodeLast + 1;
      gContourLoops[loop] = {listId, loopFirst, 0, 0, loop + 1};
    }
    std::int32_t n = ++gContourNodeLast;
    gContourNodes[n] = {gContourLoopLast, std::abs(e), n - 1, n + 1, kContactNone, -1, kSideUnknown};
  }
  closeLoop();
  if (gContourLoopLast >= 0) gContourLoops[gContourLoopLast].next = -1;
  gContourLists[listId] = {listId, gContourLoopLast >= 0 ? 0 : -1};
  return listId;
}

void CompactWorkOutlines(ObjectWorkCopy* copy) {
  const std::int32_t last = copy->lastOutline;
  std::int32_t lastLive = -1;
  for (std::int32_t o = 0; o <= last; ++o)
    if (copy->outlines[o].firstSegment >= 0) lastLive = o;
  // Maps each old outline number to its new one, with -1 for a dropped record. Live, deleted,
  // live, deleted gives 0, -1, 1, 2, so only gaps before the last live record are closed.
  std::vector<std::int32_t> map(static_cast<std::size_t>(last) + 1, -1);
  std::int32_t n = 0;
  for (std::int32_t o = 0; o <= last; ++o) {
    // Deleted records after the last live one stay where they are.
    if (copy->outlines[o].firstSegment >= 0 || o > lastLive) map[static_cast<std::size_t>(o)] = n++;
  }
  // Negative links and numbers past the end are passed through unchanged, so end marks survive the
  // renumbering.
  auto at = [&](std::int32_t o) { return o < 0 || o > last ? o : map[static_cast<std::size_t>(o)]; };
  for (std::int32_t o = 0; o <= last; ++o) {
    std::int32_t to = map[static_cast<std::size_t>(o)];
    if (to < 0) continue;
    WorkOutline r = copy->outlines[o];
    if (r.firstSegment >= 0) {
      r.previous = at(r.previous);
      r.next = at(r.next);
    }
    // A record only moves down or stays, so it cannot overwrite one that has not been read yet.
    copy->outlines[to] = r;
  }
  copy->lastOutline = n - 1;
  for (std::int32_t f = 0; f <= copy->lastFace; ++f)
    if (copy->faces[f].firstOutline >= 0) copy->faces[f].firstOutline = at(copy->faces[f].firstOutline);
  for (std::int32_t s = 0; s <= copy->lastSegment; ++s)
    if (copy->segments[s].startPoint >= 0) copy->segments[s].outline = at(copy->segments[s].outline);
}

// Works like CompactWorkOutlines, with a negative start point as the mark of a deleted segment.
// The links to the previous and next segment, the mate and each outline's first segment are all
// renumbered, as a missed one would point to a different segment.
void CompactWorkSegments(ObjectWorkCopy* copy) {
  const std::int32_t last = copy->lastSegment;
  std::int32_t lastLive = -1;
  for (std::int32_t s = 0; s <= last; ++s)
    if (copy->segments[s].startPoint >= 0) lastLive = s;
  std::vector<std::int32_t> map(static_cast<std::size_t>(last) + 1, -1);
  std::int32_t n = 0;
  for (std::int32_t s = 0; s <= last; ++s)
    if (copy->segments[s].startPoint >= 0 || s > lastLive) map[static_cast<std::size_t>(s)] = n++;
  auto at = [&](std::int32_t s) { return s < 0 || s > last ? s : map[static_cast<std::size_t>(s)]; };
  for (std::int32_t s = 0; s <= last; ++s) {
    std::int32_t to = map[static_cast<std::size_t>(s)];
    if (to < 0) continue;
    WorkSegment r = copy->segments[s];
    if (r.startPoint >= 0) {
      r.previous = at(r.previous);
      r.next = at(r.next);
      if (r.mate >= 0) r.mate = at(r.mate);
    }
    copy->segments[to] = r;
  }
  copy->lastSegment = n - 1;
  for (std::int32_t o = 0; o <= copy->lastOutline; ++o)
    if (copy->outlines[o].firstSegment >= 0) copy->outlines[o].firstSegment = at(copy->outlines[o].firstSegment);
}

// Clears the listed faces with their outlines and segments, then closes the gaps in all three
// tables. Face, outline and segment numbers held by a caller are out of date afterwards; the order
// of the remaining faces is kept. Numbers outside the table are skipped.
void DeleteWorkFaces(ObjectWorkCopy* copy, const std::int32_t* list, std::int32_t last) {
  std::vector<bool> gone(static_cast<std::size_t>(copy->lastFace) + 1, false);
  for (std::int32_t k = 0; k <= last; ++k) {
    std::int32_t f = list[k];
    if (f < 0 || f > copy->lastFace) continue;
    gone[static_cast<std::size_t>(f)] = true;
    // Outlines and segments are collected before they are cleared, because clearing a record wipes
    // the links that the walk follows.
    std::vector<std::int32_t> outlines;
    ForEachFaceOutline(copy, f, [&](std::int32_t o) {
      outlines.push_back(o);
      return true;
    });
    for (std::int32_t o : outlines) {
      std::vector<std::int32_t> segments;
      ForEachRingSegment(copy, o, [&](std::int32_t s) {
        segments.push_back(s);
        return true;
      });
      for (std::int32_t s : segments) copy->segments[s] = {-1, 0, -1, -1, -1, -1};
      copy->outlines[o] = {-1, 0, -1, -1, -1};
    }
  }
  // The faces left move down over the deleted ones.
  std::vector<std::int32_t> map(gone.size(), -1);
  std::int32_t n = 0;
  for (std::int32_t f = 0; f <= copy->lastFace; ++f) {
    if (gone[static_cast<std::size_t>(f)]) continue;
    map[static_cast<std::size_t>(f)] = n;
    copy->faces[n++] = copy->faces[f];
  }
  copy->lastFace = n - 1;
  for (std::int32_t o = 0; o <= copy->lastOutline; ++o) {
    WorkOutline& r = copy->outlines[o];
    if (r.firstSegment >= 0 && r.face >= 0 && r.face < static_cast<std::int32_t>(map.size()))
      r.face = map[static_cast<std::size_t>(r.face)];
  }
  CompactWorkOutlines(copy);
  CompactWorkSegments(copy);
}

// Returns 1 when done, also if there was nothing to unite, 0 on a failure and -2 when a union
// leaves no loop. The clusters are handled one after another in the copy itself, so a failure
// partway leaves those already united as they are.
std::int16_t UniteCoplanarFaces(std::int16_t window, ObjectWorkCopy* copy, std::int32_t first,
                                std::int32_t second) {
  const std::int32_t lastFace = copy->lastFace;
  for (std::int32_t f = 0; f <= lastFace; ++f) copy->faces[f].group = -1;
  // The groups hold cluster numbers only while this runs: every exit gives them back as -1.
  struct GroupReset {
    ObjectWorkCopy* copy;
    ~GroupReset() {
      // The last face is read again here because faces have been added and deleted since the
      // start.
      for (std::int32_t f = 0; f <= copy->lastFace; ++f) copy->faces[f].group = -1;
    }
  } groupReset{copy};
  PlaneOrder order(1e-6);
  order.Reserve(lastFace + 1);
  for (std::int32_t f = 0; f <= lastFace; ++f)
    if (copy->faces[f].firstOutline >= 0) order.Add(copy->faces[f].plane, f);
  // The clusters of two or more faces, each in the order they are united.
  std::vector<std::vector<std::int32_t>> clusters;
  std::int32_t groups = 0, faces = 0;
  std::vector<std::int32_t> near, list, starts, ends;
  for (std::int32_t i = 0; i <= lastFace; ++i) {
    if (copy->faces[i].firstOutline < 0) continue;
    ++faces;
    if (copy->faces[i].group != -1) continue;
    list.assign(1, i);
    // The plane order only supplies candidates; ComparePlanes decides. A group of -1 means the
    // face has no cluster yet, and only faces after i are taken, as the earlier ones have been
    // dealt with.
    order.Near(copy->faces[i].plane, false, &near);
    for (std::int32_t j : near)
      if (j > i && copy->faces[j].group == -1 && ComparePlanes(&copy->faces[i].plane, &copy->faces[j].plane) == 1)
        list.push_back(j);
    const auto n = static_cast<std::int32_t>(list.size());
    starts.resize(list.size());
    ends.resize(list.size());
    std::int32_t lastRange = 0;
    if (n > 1 && !ClusterAdjacentFaces(copy, list.data(), n - 1, starts.data(), ends.data(), &lastRange)) return 0;
    if (n == 1) starts[0] = ends[0] = 0;
    for (std::int32_t r = 0; r <= lastRange; ++r) {
      for (std::int32_t k = starts[static_cast<std::size_t>(r)]; k <= ends[static_cast<std::size_t>(r)]; ++k)
        copy->faces[list[static_cast<std::size_t>(k)]].group = groups;
      if (ends[static_cast<std::size_t>(r)] > starts[static_cast<std::size_t>(r)])
        clusters.emplace_back(list.begin() + starts[static_cast<std::size_t>(r)],
                              list.begin() + ends[static_cast<std::size_t>(r)] + 1);
      ++groups;
    }
  }
  if (groups == faces || clusters.empty()) return 1;
  for (std::size_t c = 0; c < clusters.size(); ++c) {
    std::vector<std::int32_t>& cluster = clusters[c];
    // The plane is copied because the face records are appended to and moved while the cluster is
    // worked on.
    const Plane plane = copy->faces[cluster.front()].plane;
    SetContourPlane(&plane);
    const std::int32_t source = clusterSource(window, copy, cluster, first, second);
    if (!AllocContourTables()) return 0;
    bool ok = LoadWorkFaceContours(copy, 0, cluster[0]) >= 0;
    for (std::size_t k = 1; ok && k < cluster.size(); ++k) {
      // The first union finds its left operand already loaded as list 0. From the third face on,
      // the previous result has to be moved there, which also clears the tables for the next face.
      if (k > 1 && ResultAsFirstOperand(0) < 0) {
        // A union that left nothing: the tables hold no loop to go on with.
        FreeContourTables();
        return -2;
      }
      ok = LoadWorkFaceContours(copy, 1, cluster[k]) >= 0 && RunPolygonBoolean(0, 1, 0, 0, 1) == 1;
    }
    if (!ok) {
      FreeContourTables();
      return 0;
    }
    if (gContourLists[2].firstLoop < 0) {
      FreeContourTables();
      return -2;
    }
    ok = AddFaceFromResultContours(copy, &plane, source) != 0;
    FreeContourTables();
    if (!ok) return 0;
    // The cluster's faces go; later clusters' face numbers move down with them.
    std::vector<std::int32_t> sorted = cluster;
    std::sort(sorted.begin(), sorted.end());
    DeleteWorkFaces(copy, sorted.data(), static_cast<std::int32_t>(sorted.size()) - 1);
    // Each remaining number drops by the count of deleted faces below it. After faces 1 and 4 are
    // deleted, face 6 becomes 5 - 1 = 4 and face 3 becomes 2.
    for (std::size_t d = c + 1; d < clusters.size(); ++d)
      for (std::int32_t& f : clusters[d])
        f -= static_cast<std::int32_t>(std::lower_bound(sorted.begin(), sorted.end(), f) - sorted.begin());
    if (!AllocLoopTables()) return 0;
    // The united face was appended last and deletion keeps the order, so it is still the last
    // face. The loop tables are freed before the result is tested, so a failure releases them too.
    ok = RegroupOutlinesOfFace(copy, copy->lastFace) != 0;
    FreeLoopTables();
    if (!ok) return 0;
    SpinBusyCursor(1);
  }
  return 1;
}
