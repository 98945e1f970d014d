/*
 * Offsets a polyline that lies on an object's faces and traces the result from face to face. For
 * each face the rows are turned into plane coordinates, offset in 2D and clipped to the face's
 * outlines; the piece between entry and exit goes back to world coordinates into the loop table.
 * The mate of the exit's segment names the next face, until the line is back at its first
 * crossing. The three global tables carry this state: OffsetLineObject allocates and frees them,
 * and the outline table must be loaded before any clipping or inside test.
 */
#include "solids/offsetlines.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/busy.h"
#include "base/errors.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "solids/contours.h"

std::vector<OffsetClipEntry> gOffsetClipTable;
// Holds world coordinates, since it gathers pieces from several faces. The other two tables are
// used in the plane of the face in hand and are refilled for each face.
std::vector<OffsetLoopEntry> gOffsetLoopTable;
std::vector<FaceOutlineEntry> gFaceOutlineTable;

namespace {

constexpr std::int16_t kOffsetTablesAlert = 9090;
constexpr std::int16_t kClipTable = 1, kLoopTable = 2, kOutlineTable = 3;

ModelPoint offSub(const ModelPoint& a, const ModelPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double offDot(const ModelPoint& a, const ModelPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
ModelPoint offCross(const ModelPoint& a, const ModelPoint& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
ModelPoint offUnit(const ModelPoint& a) {
  const double l = std::sqrt(offDot(a, a));
  // A zero vector stays zero instead of dividing by zero, which lets callers recognise a
  // degenerate normal by its length.
  return l > 0 ? ModelPoint{a.x / l, a.y / l, a.z / l} : ModelPoint{0, 0, 0};
}

const ModelPoint& offStart(const ObjectRecord* o, std::int32_t s) { return o->points[o->segments[s].startPoint]; }

// Appends to a table; false after the memory alert naming it.
template <typename T>
bool offsetPush(std::vector<T>* table, const T& entry, std::int16_t which) {
  try {
    // Capacity grows by ten entries at a time. Both the growth and the append stand inside the
    // try, so running out of memory becomes a false result.
    if (table->size() == table->capacity()) table->reserve(table->size() + 10);
    table->push_back(entry);
  } catch (const std::bad_alloc&) {
    ReportMemoryError(kOffsetTablesAlert, which);
    return false;
  }
  return true;
}

bool offsetSame(const ModelPoint& a, const ModelPoint& b, double tolerance) {
  return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}

// a between b and c in x and in y, ends included.
bool offsetBetween(const ModelPoint& a, const ModelPoint& b, const ModelPoint& c) {
  return a.x >= std::min(b.x, c.x) && a.x <= std::max(b.x, c.x) && a.y >= std::min(b.y, c.y) &&
         a.y <= std::max(b.y, c.y);
}

// A crossing unless one at that point is in the table already (a polyline through a
// vertex of the face touches both its edges there).
bool offsetAddCrossing(const OffsetClipEntry& c) {
  // A repeated point counts as success but leaves the table as it is. Comparing x and y is enough
  // because crossings are stored with z = 0 in the face's plane.
  for (const OffsetClipEntry& e : gOffsetClipTable)
    if (std::fabs(e.point.x - c.point.x) < 1e-6 && std::fabs(e.point.y - c.point.y) < 1e-6) return true;
  return offsetPush(&gOffsetClipTable, c, kClipTable);
}

// The crossings of the offset edge from row d to row c with the face's edges, each
// given the row named; the number added, -1 after a memory failure.
std::int32_t offsetClipEdge(const std::vector<StitchLoopItem>& rows, std::size_t d, std::size_t c, std::int32_t row) {
  // The result is the growth of the table, so a crossing already found from the neighbouring edge
  // counts as 0 and does not end a search.
  const std::size_t before = gOffsetClipTable.size();
  const ModelPoint& p = rows[d].offset;
  const ModelPoint& q = rows[c].offset;
  for (std::size_t e = 0; e < gFaceOutlineTable.size(); ++e) {
    const ModelPoint& a = gFaceOutlineTable[e].point;
    const ModelPoint& b = gFaceOutlineTable[static_cast<std::size_t>(gFaceOutlineTable[e].next)].point;
    double fx = 0, fy = 0, dist = 0;
    ModelPoint at{};
    bool hit = false;
    // The ends of the offset edge are tried before a true intersection. An end lying on the face's
    // edge is then recorded with its own coordinates, so that the next offset edge, which shares
    // this end, finds the same point and is recognised as a duplicate.
    if (ProjectPointOnSegment2D(p.x, p.y, a.x, a.y, b.x, b.y, 1e-6, &fx, &fy, &dist)) {
      at = {p.x, p.y, 0};
      hit = true;
    } else if (ProjectPointOnSegment2D(q.x, q.y, a.x, a.y, b.x, b.y, 1e-6, &fx, &fy, &dist)) {
      at = {q.x, q.y, 0};
      hit = true;
    } else {
      double x = 0, y = 0;
      if (IntersectSegments2D(p.x, p.y, q.x, q.y, a.x, a.y, b.x, b.y, 1e-6, &x, &y, 1) == 1) {
        at = {x, y, 0};
        hit = true;
      }
    }
    if (hit && !offsetAddCrossing({gFaceOutlineTable[e].segment, row, static_cast<std::int32_t>(e), at, 0.0}))
      return -1;
  }
  return static_cast<std::int32_t>(gOffsetClipTable.size() - before);
}

// The rows of the side in the plane of a face, with their offset points, each keeping
// the index of the row it stands for; the face's outlines in the face-outline table.
bool offsetWorkFace(const ObjectRecord* o, std::int32_t face, const std::vector<StitchLoopItem>& rows, double distance,
                    StitchFacePlane* plane, std::vector<StitchLoopItem>* work) {
  if (!plane->Set(o, face)) return false;
  // Works on a copy, because the conversion to the plane and the removal of folded rows differ
  // from face to face. The stored row number leads back to the caller's list afterwards.
  work->assign(rows.begin(), rows.end());
  for (std::size_t i = 0; i < work->size(); ++i) {
    (*work)[i].row = static_cast<std::int32_t>(i);
    plane->ToPlane(&(*work)[i].at);
  }
  // Offsetting needs the rows in plane coordinates already. The outlines are loaded in world
  // coordinates and must be converted with the same plane before anything is compared with them.
  if (!ComputeOffsetPoints(work, distance) || !LoadFaceOutlines(o, face)) return false;
  for (FaceOutlineEntry& e : gFaceOutlineTable) plane->ToPlane(&e.point);
  // A distance too large for the face turns its own rows' offset edges round.
  const std::size_t n = work->size(), rowCount = rows.size();
  for (std::size_t i = 0; i < n; ++i) {
    const StitchLoopItem& a = (*work)[i];
    const StitchLoopItem& b = (*work)[(i + 1) % n];
    // Where a row between the two was removed, the offset edge matches no single original edge, so
    // the pair is skipped.
    if (static_cast<std::size_t>(b.row) != (static_cast<std::size_t>(a.row) + 1) % rowCount) continue;
    // Rows on other faces are merely projected into this plane and may run backwards there, so
    // they do not count.
    if (a.outline < 0 || o->outlines[a.outline].face != face) continue;
    // The dot product of the offset edge and its original edge. An edge from x = 0 to 10 whose
    // offset runs from 6 to 4 gives (4 - 6) * 10 = -20, so the distance is refused for this face.
    const double along = (b.offset.x - a.offset.x) * (b.at.x - a.at.x) + (b.offset.y - a.offset.y) * (b.at.y - a.at.y);
    if (along <= 0) return false;
  }
  return true;
}

// The worked row standing for row a, or for the last row before it that fold-back
// removal kept.
std::size_t offsetWorkRow(const std::vector<StitchLoopItem>& work, std::int32_t a) {
  // Removal keeps the row numbers ascending. With rows 0, 2 and 3 kept, row 1 maps to index 0. If
  // row 0 itself is gone, the search finds nothing and the last row stands in, being the one
  // before it around the ring.
  std::size_t best = work.size() - 1;
  for (std::size_t i = 0; i < work.size(); ++i)
    if (work[i].row <= a) best = i;
  return best;
}

// The piece of the line inside the face: the clip's entry crossing (unless skipFirst),
// the offset points of the rows after it up to the exit's row, and the exit closing it.
bool offsetAppendPiece(const std::vector<StitchLoopItem>& work, const StitchFacePlane& plane, bool skipFirst) {
  // Expects the clip table as ClipOffsetToFace leaves it on success: two entries, entry first and
  // exit second, with rows counted in the worked list.
  const OffsetClipEntry c1 = gOffsetClipTable[0], c2 = gOffsetClipTable[1];
  // From the second face on, the entry is the exit already stored for the face before, and storing
  // it again would double the point.
  if (!skipFirst) {
    ModelPoint p = c1.point;
    plane.ToWorld(&p);
    if (!offsetPush(&gOffsetLoopTable, {c1.edge, work[static_cast<std::size_t>(c1.row)].row, p}, kLoopTable))
      return false;
  }
  const std::size_t n = work.size();
  // A crossing's row is the one its offset edge starts from, so that row's own point lies before
  // the entry and is left out. With six rows, entry row 4 and exit row 1, the points of rows 5, 0
  // and 1 are added; with equal rows none are.
  for (std::size_t k = static_cast<std::size_t>(c1.row); k != static_cast<std::size_t>(c2.row);) {
    k = (k + 1) % n;
    ModelPoint p = work[k].offset;
    plane.ToWorld(&p);
    // An offset point on the face's edge is the crossing there already.
    if (!gOffsetLoopTable.empty() && offsetSame(gOffsetLoopTable.back().point, p, 0.0001)) continue;
    // Link -1 marks a point inside a face; a crossing carries the face's segment instead.
    if (!offsetPush(&gOffsetLoopTable, {-1, work[k].row, p}, kLoopTable)) return false;
  }
  ModelPoint exit = c2.point;
  plane.ToWorld(&exit);
  // When the last point already lies at the exit it takes over the exit's segment. Either way the
  // table ends in an entry with a segment, which OffsetLineObject needs to find the next face.
  if (!gOffsetLoopTable.empty() && offsetSame(gOffsetLoopTable.back().point, exit, 0.0001)) {
    gOffsetLoopTable.back().link = c2.edge;
    return true;
  }
  return offsetPush(&gOffsetLoopTable, {c2.edge, work[static_cast<std::size_t>(c2.row)].row, exit}, kLoopTable);
}

}  // namespace

std::int16_t AllocOffsetTables(std::int32_t clip, std::int32_t loop, std::int32_t outline) {
  gOffsetClipTable.clear();
  gOffsetLoopTable.clear();
  gFaceOutlineTable.clear();
  // Advanced before each reserve, so that the alert names the table that failed.
  std::int16_t which = kClipTable;
  try {
    gOffsetClipTable.reserve(static_cast<std::size_t>(clip));
    which = kLoopTable;
    gOffsetLoopTable.reserve(static_cast<std::size_t>(loop));
    which = kOutlineTable;
    gFaceOutlineTable.reserve(static_cast<std::size_t>(outline));
  } catch (const std::bad_alloc&) {
    FreeOffsetTables();
    ReportMemoryError(kOffsetTablesAlert, which);
    return 0;
  }
  return 1;
}

void FreeOffsetTables() {
  // Swapping with an empty vector gives the memory back, where clear would keep the capacity.
  std::vector<OffsetClipEntry>().swap(gOffsetClipTable);
  std::vector<OffsetLoopEntry>().swap(gOffsetLoopTable);
  std::vector<FaceOutlineEntry>().swap(gFaceOutlineTable);
}

bool StitchFacePlane::Set(const ObjectRecord* o, std::int32_t face) {
  if (face < 0 || face > o->lastFace || o->faces[face].firstOutline < 0) return false;
  const std::int32_t first = o->faces[face].firstOutline;
  const ModelPoint n = OutlineNormal(o, first);
  // The normal has length 1, or 0 for a degenerate outline, so any limit between the two separates
  // the cases.
  if (offDot(n, n) < 0.25) return false;
  // The plane's third axis points against the outline's normal, so an outline that runs
  // counterclockwise about its normal runs clockwise in u and v.
  w = {-n.x, -n.y, -n.z};
  origin = offStart(o, o->outlines[first].firstSegment);
  // An axis nearly parallel to w would give a cross product close to zero. For w = (0, 0, -1) the
  // x axis is taken, giving u = (0, 1, 0) and v = (1, 0, 0).
  const ModelPoint axis = std::fabs(w.x) < 0.9 ? ModelPoint{1, 0, 0} : ModelPoint{0, 1, 0};
  u = offUnit(offCross(axis, w));
  v = offCross(w, u);
  return true;
}

// The z that results is the signed distance from the plane along w. ToWorld reverses the
// conversion because the three axes are perpendicular unit vectors; a point with z = 0 lands in
// the face's plane.
void StitchFacePlane::ToPlane(ModelPoint* p) const {
  const ModelPoint d = offSub(*p, origin);
  *p = {offDot(d, u), offDot(d, v), offDot(d, w)};
}

void StitchFacePlane::ToWorld(ModelPoint* p) const {
  const ModelPoint q = *p;
  *p = {origin.x + q.x * u.x + q.y * v.x + q.z * w.x, origin.y + q.x * u.y + q.y * v.y + q.z * w.y,
        origin.z + q.x * u.z + q.y * v.z + q.z * w.z};
}

// Newell's sum over the outline's edges, scaled to length 1. The square (0,0), (1,0), (1,1), (0,1)
// in the xy plane adds up to (0, 0, 2) and gives (0, 0, 1). An outline without area gives the zero
// vector.
ModelPoint OutlineNormal(const ObjectRecord* object, std::int32_t outline) {
  ModelPoint n{0, 0, 0};
  const std::int32_t first = object->outlines[outline].firstSegment;
  for (std::int32_t s = first, g = 0; s >= 0 && g <= object->lastSegment; ++g) {
    const std::int32_t next = object->segments[s].next;
    if (next < 0) break;
    const ModelPoint& a = offStart(object, s);
    const ModelPoint& b = object->points[object->segments[next].startPoint];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
    s = next;
    if (s == first) break;
  }
  return offUnit(n);
}

// Returns 1 inside, 0 outside and -1 on an edge. The face must have an outline, and the point is
// taken to lie in its plane, since the coordinate dropped by the projection is never compared.
std::int16_t PointInObjectFace(const ObjectRecord* object, std::int32_t face, const ModelPoint& point) {
  const std::int32_t first = object->faces[face].firstOutline;
  const ModelPoint n = OutlineNormal(object, first);
  // Project onto the coordinate plane the normal is largest in.
  const int axis = std::fabs(n.x) >= std::fabs(n.y) && std::fabs(n.x) >= std::fabs(n.z) ? 0
                   : std::fabs(n.y) >= std::fabs(n.z)                                   ? 1
                                                                                          : 2;
  auto uv = [axis](const ModelPoint& q, double* u, double* w) {
    *u = axis == 0 ? q.y : q.x;
    *w = axis == 2 ? q.y : q.z;
  };
  double pu, pw;
  uv(point, &pu, &pw);
  // One flag runs over all outlines of the face, so a point in a hole is flipped by the outer
  // outline and flipped back by the hole.
  bool inside = false;
  for (std::int32_t k = first, g = 0; k >= 0 && g <= object->lastOutline; ++g) {
    const std::int32_t s0 = object->outlines[k].firstSegment;
    for (std::int32_t s = s0, h = 0; s >= 0 && h <= object->lastSegment; ++h) {
      const std::int32_t next = object->segments[s].next;
      if (next < 0) break;
      double au, aw, bu, bw;
      uv(offStart(object, s), &au, &aw);
      uv(object->points[object->segments[next].startPoint], &bu, &bw);
      const double eu = bu - au, ew = bw - aw, l2 = eu * eu + ew * ew;
      if (l2 > 0) {
        const double t = ((pu - au) * eu + (pw - aw) * ew) / l2;
        if (t >= 0 && t <= 1 && std::hypot(au + t * eu - pu, aw + t * ew - pw) < 1e-6) return -1;
      }
      // Testing one end with > and the other the same way counts a vertex at the point's height
      // once for the two edges meeting there. It also skips level edges, which would divide by
      // zero.
      if ((aw > pw) != (bw > pw) && pu < au + (pw - aw) * (bu - au) / (bw - aw)) inside = !inside;
      s = next;
      if (s == s0) break;
    }
    k = object->outlines[k].next;
    if (k == first) break;
  }
  return inside ? 1 : 0;
}

std::int16_t ComputeOffsetPoints(std::vector<StitchLoopItem>* rows, double distance) {
  std::vector<StitchLoopItem>& r = *rows;
  const std::size_t n = r.size();
  // The rows form a ring, and each needs a neighbour on both sides.
  if (n < 3) return 0;
  for (std::size_t i = 0; i < n; ++i) {
    const ModelPoint& p = r[(i + n - 1) % n].at;
    const ModelPoint& q = r[(i + 1) % n].at;
    // Twice the area of the triangle of the row and its neighbours. Points (0,0), (10,0) and
    // (20,0.04) give 10 * 0.04 = 0.4, so the middle one counts as straight. The limit is an area,
    // not an angle.
    const double twice = (r[i].at.x - p.x) * (q.y - p.y) - (r[i].at.y - p.y) * (q.x - p.x);
    r[i].straight = std::fabs(twice) < 0.5 ? 1 : 0;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const ModelPoint& a = r[i].at;
    const ModelPoint& b = r[(i + 1) % n].at;
    ParallelLine2D(1, distance, a.x, a.y, b.x, b.y, &r[i].slope, &r[i].intercept);
  }
  SpinBusyCursor(1);
  for (std::size_t i = 0; i < n; ++i) {
    const StitchLoopItem& p = r[(i + n - 1) % n];
    // Copies, because the next row still needs this row's own parallel line when it reads it as p.
    double slope = r[i].slope, intercept = r[i].intercept;
    // At a corner the offset point is where the parallels of the two adjoining segments meet. On a
    // straight row these nearly coincide and have no dependable crossing, so a perpendicular takes
    // the place of the second one.
    if (r[i].straight) {
      // The perpendicular to the row's segment through its point.
      const ModelPoint& a = r[i].at;
      const ModelPoint& b = r[(i + 1) % n].at;
      double s = 0, c = 0;
      std::int16_t kind = 0;
      LineThroughPoints2D(a.x, a.y, b.x, b.y, &s, &c, &kind);
      // The perpendicular to a level segment is vertical and has no finite slope; the marker value
      // is used, with x in place of the intercept.
      if (std::fabs(s) < 1e-8) {
        slope = kVerticalSlope;
        intercept = a.x;
      } else {
        PerpendicularLine2D(a.x, a.y, s, &slope, &intercept);
      }
    }
    double x = 0, y = 0;
    if (IntersectSlopeLines2D(p.slope, p.intercept, slope, intercept, &x, &y) < 0) return 0;
    r[i].offset = {x, y, 0};
  }
  // A straight row whose offset point folds back between its neighbours' goes.
  for (std::size_t i = 0; i < r.size() && r.size() > 3;) {
    const std::size_t m = r.size();
    const ModelPoint& prev = r[(i + m - 1) % m].offset;
    const ModelPoint& next = r[(i + 1) % m].offset;
    // The first test finds a point that falls behind the previous one, the second a point beyond
    // the next. Previous 0, this -1 and next 5 on a level line: 0 lies between -1 and 5, so the
    // row goes.
    if (r[i].straight && (offsetBetween(prev, r[i].offset, next) || offsetBetween(next, prev, r[i].offset))) {
      r.erase(r.begin() + static_cast<std::ptrdiff_t>(i));
      // The following row has moved into this index, so i stays. The loop stops removing at three
      // rows.
      continue;
    }
    ++i;
  }
  return 1;
}

std::int16_t LoadFaceOutline(const ObjectRecord* object, std::int32_t outline) {
  gFaceOutlineTable.clear();
  const std::int32_t first = object->outlines[outline].firstSegment;
  if (first < 0) return 1;
  const std::int32_t ring = 0;
  for (std::int32_t s = first, g = 0; s >= 0 && g <= object->lastSegment; ++g) {
    if (!offsetPush(&gFaceOutlineTable,
                    {s, offStart(object, s), static_cast<std::int32_t>(gFaceOutlineTable.size()) + 1}, kOutlineTable))
      return 0;
    s = object->segments[s].next;
    if (s == first) break;
  }
  // The next values are indices into this table, not segment numbers; the last entry leads back to
  // entry 0.
  if (!gFaceOutlineTable.empty()) gFaceOutlineTable.back().next = ring;
  return 1;
}

std::int16_t LoadFaceOutlines(const ObjectRecord* object, std::int32_t face) {
  gFaceOutlineTable.clear();
  const std::int32_t firstOutline = object->faces[face].firstOutline;
  for (std::int32_t k = firstOutline, g = 0; k >= 0 && g <= object->lastOutline; ++g) {
    const std::int32_t first = object->outlines[k].firstSegment;
    // Where this outline starts in the table, so that it closes on itself. An outer outline of 4
    // and a hole of 3 take entries 0 to 3 and 4 to 6; entry 3 leads to 0 and entry 6 to 4.
    const std::int32_t ring = static_cast<std::int32_t>(gFaceOutlineTable.size());
    for (std::int32_t s = first, h = 0; s >= 0 && h <= object->lastSegment; ++h) {
      if (!offsetPush(&gFaceOutlineTable,
                      {s, offStart(object, s), static_cast<std::int32_t>(gFaceOutlineTable.size()) + 1},
                      kOutlineTable))
        return 0;
      s = object->segments[s].next;
      if (s == first) break;
    }
    // An outline that added nothing must not redirect the last entry of the one before it.
    if (static_cast<std::int32_t>(gFaceOutlineTable.size()) > ring) gFaceOutlineTable.back().next = ring;
    k = object->outlines[k].next;
    if (k == firstOutline) break;
  }
  return 1;
}

// The point must be in the same coordinates as the outline table. Returns 1 inside, 0 outside, and
// -1 on an edge or when the two counts below disagree.
std::int16_t PointInFaceOutline(double x, double y) {
  const std::size_t n = gFaceOutlineTable.size();
  for (std::size_t e = 0; e < n; ++e) {
    const ModelPoint& a = gFaceOutlineTable[e].point;
    const ModelPoint& b = gFaceOutlineTable[static_cast<std::size_t>(gFaceOutlineTable[e].next)].point;
    double fx = 0, fy = 0, d = 0;
    if (ProjectPointOnSegment2D(x, y, a.x, a.y, b.x, b.y, 1e-6, &fx, &fy, &d)) return -1;
  }
  // Crossings are counted along x and along y separately, each flipping its own flag, so holes
  // cancel out in both.
  bool alongX = false, alongY = false;
  for (std::size_t e = 0; e < n; ++e) {
    const ModelPoint& a = gFaceOutlineTable[e].point;
    const ModelPoint& b = gFaceOutlineTable[static_cast<std::size_t>(gFaceOutlineTable[e].next)].point;
    if ((a.y > y) != (b.y > y)) {
      const double cx = a.x == b.x ? a.x : a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (cx >= x) alongX = !alongX;
    }
    if ((a.x > x) != (b.x > x)) {
      const double cy = a.y == b.y ? a.y : a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x);
      if (cy >= y) alongY = !alongY;
    }
  }
  return alongX == alongY ? (alongX ? 1 : 0) : -1;
}

// Leaves the entry and the exit of the offset polyline in the first two places of the clip table.
// The index a counts in the given rows, so a caller's row number must first go through
// offsetWorkRow.
std::int16_t ClipOffsetToFace(const std::vector<StitchLoopItem>& rows, std::int32_t a, bool pastEntry) {
  gOffsetClipTable.clear();
  const std::size_t n = rows.size();
  if (n < 2 || a < 0 || static_cast<std::size_t>(a) >= n) return 0;
  const std::size_t start = static_cast<std::size_t>(a);
  const bool inside = PointInFaceOutline(rows[start].offset.x, rows[start].offset.y) == 1;
  // Forwards: to the first edge that crosses the face's edges; from a row outside the
  // face, with pastEntry, on to where the polyline leaves the face again.
  for (std::size_t d = start, steps = 0; steps < n; ++steps) {
    const std::size_t c = (d + 1) % n;
    const std::int32_t added = offsetClipEdge(rows, d, c, static_cast<std::int32_t>(d));
    if (added < 0) return 0;
    // From inside, the first crossing is the exit and the search can turn back for the entry. With
    // pastEntry from outside, the first may be just the entry, so the walk goes on until there are
    // two.
    const bool enough = gOffsetClipTable.size() >= 2 || inside || !pastEntry;
    if (added > 0 && enough) break;
    d = c;
  }
  if (gOffsetClipTable.empty()) return 0;
  // One crossing leaving the face: backwards to where the polyline came in.
  if (gOffsetClipTable.size() == 1 && inside) {
    for (std::size_t d = start, steps = 0; steps < n; ++steps) {
      const std::size_t c = (d + n - 1) % n;
      // Walking backwards, the edge still gets the row it starts from in forward order, here c, as
      // in the first loop.
      const std::int32_t added = offsetClipEdge(rows, d, c, static_cast<std::int32_t>(c));
      if (added < 0) return 0;
      if (added > 0) break;
      d = c;
    }
  }
  // Without pastEntry, a start outside the face succeeds when a single offset edge crosses the
  // face twice.
  if (gOffsetClipTable.size() < 2) return 0;
  gOffsetClipTable.resize(2);
  OffsetClipEntry& first = gOffsetClipTable[0];
  OffsetClipEntry& second = gOffsetClipTable[1];
  // Both crossings lie on one offset edge, so the one nearer the edge's start comes first.
  if (first.row == second.row) {
    const ModelPoint& o = rows[static_cast<std::size_t>(first.row)].offset;
    first.distance = std::hypot(first.point.x - o.x, first.point.y - o.y);
    second.distance = std::hypot(second.point.x - o.x, second.point.y - o.y);
    if (second.distance < first.distance) std::swap(first, second);
    return 1;
  }
  ModelPoint tested = rows[static_cast<std::size_t>(first.row)].offset;
  std::int16_t where = PointInFaceOutline(tested.x, tested.y);
  // A start on the outline itself does not tell which way the line goes, so a point a tenth of the
  // way back to the previous row is tested: from 10 with the previous row at 0, that is 9.
  if (where < 0) {
    const ModelPoint& before = rows[(static_cast<std::size_t>(first.row) + n - 1) % n].offset;
    tested = {tested.x + 0.1 * (before.x - tested.x), tested.y + 0.1 * (before.y - tested.y), 0};
    where = PointInFaceOutline(tested.x, tested.y);
  }
  // If the edge's start is inside the face, the first crossing leaves it and is the exit, so the
  // two change places.
  if (where != 0) std::swap(first, second);
  return 1;
}

std::int16_t PolylineFromTables(const std::vector<StitchLoopItem>& rows, std::int16_t fromRows, RoundingLine* line) {
  line->points.clear();
  line->links.clear();
  if (fromRows) {
    for (const StitchLoopItem& r : rows) {
      line->points.push_back(r.offset);
      line->links.push_back(r.segment);
    }
  } else {
    // The last entry is left out because the trace ends at its first crossing and would repeat
    // that point.
    for (std::size_t i = 0; i + 1 < gOffsetLoopTable.size(); ++i) {
      line->points.push_back(gOffsetLoopTable[i].point);
      line->links.push_back(gOffsetLoopTable[i].link);
    }
  }
  // Each pair of points is compared, so a line that touches itself at a point is refused as well
  // as one with neighbouring duplicates.
  for (std::size_t i = 0; i < line->points.size(); ++i)
    for (std::size_t j = i + 1; j < line->points.size(); ++j)
      if (offsetSame(line->points[i], line->points[j], 1e-7)) return -1;
  return line->points.size() >= 3 ? 1 : -1;
}

std::int16_t FindOffsetLoopStart(const ObjectRecord* o, const std::vector<StitchLoopItem>& rows, double distance,
                                 std::int32_t* outline, std::int16_t closed) {
  std::vector<StitchLoopItem> work;
  StitchFacePlane plane;
  for (std::size_t j = 0; j < rows.size(); ++j) {
    // With all rows on one outline, every row would lead to the same face, so a single try is
    // made.
    if (closed && j > 0) break;
    const std::int32_t face = o->outlines[rows[j].outline].face;
    // A face that cannot be worked ends the search, whereas a row whose clip fails passes it on to
    // the next row.
    if (!offsetWorkFace(o, face, rows, distance, &plane, &work)) return 0;
    if (!ClipOffsetToFace(work, static_cast<std::int32_t>(offsetWorkRow(work, static_cast<std::int32_t>(j))))) continue;
    gOffsetLoopTable.clear();
    if (!offsetAppendPiece(work, plane, false)) return 0;
    *outline = rows[j].outline;
    return 1;
  }
  return 0;
}

// Returns 1 with the line filled, -1 when no usable line results and -2 after a memory alert from
// the allocation. On return closed is 1 when all rows share one outline and no crossing was found,
// else 0.
std::int16_t OffsetLineObject(const ObjectRecord* o, const std::vector<StitchLoopItem>& rows, double distance,
                              std::int16_t* closed, RoundingLine* line) {
  line->points.clear();
  line->links.clear();
  *closed = 1;
  for (const StitchLoopItem& r : rows)
    if (r.outline != rows[0].outline) *closed = 0;
  if (rows.size() < 3) return -1;
  if (!AllocOffsetTables(10, 40, 20)) return -2;
  std::int16_t result = -1;
  std::int32_t startOutline = -1;
  const std::int16_t found = FindOffsetLoopStart(o, rows, distance, &startOutline, *closed);
  if (found) {
    *closed = 0;
    const std::int32_t startFace = o->outlines[startOutline].face;
    // Bounds a trace that never comes back to its start: five rows allow 3 * 4 = 12 entries after
    // the first.
    const std::size_t limit = 3 * (rows.size() - 1);
    std::vector<StitchLoopItem> work;
    StitchFacePlane plane;
    for (;;) {
      // A copy, since the table grows further down. Its segment leads to the next face and its
      // row, in the caller's numbering, says where to go on.
      const OffsetLoopEntry last = gOffsetLoopTable.back();
      if (last.link < 0) break;
      const std::int32_t mate = o->segments[last.link].mate;
      if (mate < 0 || o->segments[mate].outline < 0) break;
      const std::int32_t face = o->outlines[o->segments[mate].outline].face;
      const std::int32_t firstLink = gOffsetLoopTable.front().link;
      // The trace is complete when it enters the starting face again through the segment of the
      // first crossing; segments are compared, not points.
      if (face == startFace && (last.link == firstLink || mate == firstLink)) {
        const std::int32_t across = o->segments[firstLink].mate;
        // Other crossings carry the segment of the face being left, but the first was recorded
        // from the face being entered. Its mate brings it into line with the rest.
        if (across >= 0) gOffsetLoopTable.front().link = across;
        result = PolylineFromTables(rows, 0, line);
        break;
      }
      if (!offsetWorkFace(o, face, rows, distance, &plane, &work)) break;
      // The row's offset edge crosses the shared edge from the face before, so the clip has to
      // pass the entry to reach the exit.
      if (!ClipOffsetToFace(work, static_cast<std::int32_t>(offsetWorkRow(work, last.row)), true)) break;
      if (!offsetAppendPiece(work, plane, true)) break;
      if (gOffsetLoopTable.size() - 1 > limit) break;
    }
  } else if (*closed) {
    // The offset polyline in the face of the stitch's outline, inside it as a whole.
    std::vector<StitchLoopItem> work;
    StitchFacePlane plane;
    const std::int32_t face = o->outlines[rows[0].outline].face;
    if (offsetWorkFace(o, face, rows, distance, &plane, &work) &&
        PointInFaceOutline(work[0].offset.x, work[0].offset.y) == 1) {
      // The offset points alone are converted back; PolylineFromTables reads nothing else from a
      // row but its segment.
      for (StitchLoopItem& r : work) plane.ToWorld(&r.offset);
      result = PolylineFromTables(work, 1, line);
    }
  }
  // Every way out after a successful allocation passes here, so the tables hold no memory between
  // calls.
  FreeOffsetTables();
  return result;
}
