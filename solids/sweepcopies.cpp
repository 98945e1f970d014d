/*
 * Makes the temporary objects a sweep works on and checks its operands. Segments, outlines and
 * faces are copied into new project objects, by default after a filter has dropped repeated and
 * collinear points. A path is reduced to one outline, while a source keeps the outlines of its
 * face, is laid into the xy plane where it has more than two points, and is moved to its reference
 * point. Copies can be hidden while they are in use and are removed through DeleteTemporaryObject.
 * The filter passes its marks through the shared gScratchBuffer, so nothing else may write there
 * between marking and reading.
 */
#include "solids/sweepcopies.h"

#include <cmath>

#include "base/errors.h"
#include "model/arrays.h"
#include "model/colors.h"
#include "model/generationsettings.h"
#include "model/groups.h"
#include "model/lines2d.h"
#include "model/matelinks.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/picklist.h"
#include "model/picks.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/windows.h"

// Zero makes significantPoints return the outline's points unfiltered. CopySegmentAsLine ignores
// this switch, since its two end points are copied directly.
std::uint8_t gSweepFilterPoints = 1;

namespace {

// Applied to each coordinate separately, so two points coincide when they lie within a small box
// of each other, not within a radius.
constexpr double kSweepCopyCoincidence = 1e-7;

// The pointer leads into the project's object array, which newSweepCopy grows. Fetch it again
// after any new object is made. The index is not checked here.
ObjectRecord* sweepObject(std::int16_t window, std::int32_t index) {
  return &gWindowRecords[window].project.objects[index];
}

bool sweepPointsCoincide(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) <= kSweepCopyCoincidence && std::fabs(a.y - b.y) <= kSweepCopyCoincidence &&
         std::fabs(a.z - b.z) <= kSweepCopyCoincidence;
}

// A new empty object of the project with its node and the active colour; -1 after the report.
std::int32_t newSweepCopy(std::int16_t window, std::int32_t faces, std::int32_t outlines, std::int32_t segments,
                          std::int32_t points) {
  ProjectModel& project = gWindowRecords[window].project;
  // Room is made before lastObject is advanced, so a failed growth leaves the object count as it
  // was.
  if (GrowObjectArray(window, 1) != 0) {
    ReportMemoryError(4, *project.lastObject);
    return -1;
  }
  const std::int32_t index = ++*project.lastObject;
  // The index is already counted at this point, so a failed reservation has to take the object out
  // again before returning.
  if (ReserveNewObjectArrays(window, index, faces, outlines, segments, points) != 0) {
    DeleteObject(window, index, 0);
    return -1;
  }
  AddNewObjectToGroupTree(window);
  SetObjectAttributeShort(sweepObject(window, index), gWindowRecords[window].colorTable->currentColor, kTagColor);
  return index;
}

// The points of the outline kept by the filter (all of them when it is off); empty
// when too few remain.
std::vector<std::int32_t> significantPoints(const ObjectRecord* o, std::int32_t outline, bool closed) {
  std::vector<std::int32_t> segments;
  ForEachOutlineSegment(*o, outline, [&](std::int32_t s) {
    segments.push_back(s);
    return true;
  });
  std::vector<std::int32_t> out;
  // With the filter off no minimum is applied here. The callers compare the size with 3 for a
  // closed outline and 2 for an open one.
  if (!gSweepFilterPoints) {
    for (std::int32_t s : segments) out.push_back(o->segments[s].startPoint);
    return out;
  }
  // Sized for one entry per segment record of the whole object, because marks are stored under
  // segment indices. The fill value 255 differs from both marks, 0 and 1. A failure returns an
  // empty list, which the callers reject as too short.
  if (FillScratchBuffer(o->lastSegment + 1, 255) != 0) return out;
  // A local copy, because MarkSignificantPoints moves it to the first surviving segment. The
  // source outline keeps its own start.
  std::int32_t first = o->outlines[outline].firstSegment;
  if (!MarkSignificantPoints(o, &first, closed ? 1 : 0)) return out;
  for (std::int32_t s : segments)
    if (gScratchBuffer[s] == 1) out.push_back(o->segments[s].startPoint);
  return out;
}

// Cuts the outline open behind its last segment record.
void openSweepOutline(ObjectRecord* o, std::int32_t outline) {
  // In a closed outline the first segment's previous is the last one. For a ring 0-1-2 this sets
  // next of 2 and previous of 0 to -1. All three records stay, the last one holding just the end
  // point. An outline that is already open comes out unchanged.
  const std::int32_t first = o->outlines[outline].firstSegment;
  if (first < 0) return;
  const std::int32_t last = o->segments[first].previous;
  if (last >= 0) o->segments[last].next = -1;
  o->segments[first].previous = -1;
}

// One outline of the copy through the world points; closed or open.
std::int16_t addSweepOutline(ObjectRecord* copy, const ObjectRecord* from, const std::vector<std::int32_t>& points,
                             bool closed, std::int32_t face) {
  std::vector<std::int32_t> local;
  // Each point is added to the copy first, because the new outline refers to the copy's point
  // indices and not to those of the source.
  for (std::int32_t p : points) {
    const std::int32_t index = AddObjectPoint(copy, &from->points[p]);
    if (index < 0) return 0;
    local.push_back(index);
  }
  std::int32_t outline = -1;
  // A negative face asks for a new face with this as its outline; otherwise the outline joins the
  // given face. Either way the new outline is the copy's last one.
  if (face < 0) {
    if (!AddFace(copy, static_cast<std::int32_t>(local.size()), local.data())) return 0;
    outline = copy->lastOutline;
  } else {
    if (!AddOutline(copy, static_cast<std::int32_t>(local.size()), local.data(), face)) return 0;
    outline = copy->lastOutline;
  }
  if (!closed) openSweepOutline(copy, outline);
  return 1;
}

// Three points lie on one line in space when all three projections do. One projection is not
// enough: (0,0,0), (1,0,0), (0,0,1) fall on a line in xy but form a triangle in zx.
bool sweepOutlineCollinear(const ModelPoint& a, const ModelPoint& b, const ModelPoint& c) {
  return OrientationInCoordinatePlane(1, &a, &b, &c) == 0 && OrientationInCoordinatePlane(2, &a, &b, &c) == 0 &&
         OrientationInCoordinatePlane(3, &a, &b, &c) == 0;
}

}  // namespace

// Gives point indices in outline order, one for each segment record. An open outline also yields
// its end point, since its last record has a start point but no next.
std::vector<std::int32_t> SweepOutlinePoints(const ObjectRecord* object, std::int32_t outline) {
  std::vector<std::int32_t> out;
  ForEachOutlineSegment(*object, outline, [&](std::int32_t s) {
    out.push_back(object->segments[s].startPoint);
    return true;
  });
  return out;
}

// Closed means that the first segment has a previous one, the link that openSweepOutline clears.
// An index out of range or an outline without segments counts as open.
bool SweepOutlineClosed(const ObjectRecord* object, std::int32_t outline) {
  if (outline < 0 || outline > object->lastOutline) return false;
  const std::int32_t first = object->outlines[outline].firstSegment;
  return first >= 0 && object->segments[first].previous >= 0;
}

// Hides the object by setting its last face index to -1 while the face array stays in place.
// Showing sets it to 0, so this suits objects with a single face; one with more would come back
// with just the first.
void ShowSweepCopy(std::int16_t window, std::int32_t object, bool shown) {
  if (object < 0 || object > *gWindowRecords[window].project.lastObject) return;
  ObjectRecord* o = sweepObject(window, object);
  if (!o->faces) return;
  o->lastFace = shown ? 0 : -1;
}

std::int16_t TurnSignInPlane(std::int16_t plane, const ModelPoint* a, const ModelPoint* b, const ModelPoint* c,
                             double tolerance) {
  double u[3], v[3], w[3];
  // Plane 1 takes (x,y), 2 takes (y,z) and 3 takes (z,x). This cyclic order keeps the sign of a
  // turn consistent with the axis left out.
  auto pick = [plane](const ModelPoint* p, double* out) {
    switch (plane) {
      case 2: out[0] = p->y, out[1] = p->z; break;
      case 3: out[0] = p->z, out[1] = p->x; break;
      default: out[0] = p->x, out[1] = p->y; break;
    }
  };
  pick(a, u), pick(b, v), pick(c, w);
  // Cross product of ab and ac, twice the signed area of the projected triangle, so the tolerance
  // is an area and not a length. In plane 1, (0,0), (1,0), (1,1) give 1*1 - 0*1 = 1, a left turn.
  const double turn = (v[0] - u[0]) * (w[1] - u[1]) - (v[1] - u[1]) * (w[0] - u[0]);
  if (std::fabs(turn) <= tolerance) return 0;
  return turn > 0 ? 1 : -1;
}

// Writes 1 or 0 into gScratchBuffer for each segment of the outline, according to whether its
// start point is kept. The buffer must already cover the object's segment indices. Coincident
// points go first, then collinear ones. An open run x = 0, 1, 1, 2 on one line is marked 1, 1, 0,
// 1 and then 1, 0, 0, 1, which is just enough for an open outline.
std::int16_t MarkSignificantPoints(const ObjectRecord* object, std::int32_t* firstSegment, std::int16_t closed) {
  std::vector<std::int32_t> segments;
  const std::int32_t outline = object->segments[*firstSegment].outline;
  ForEachOutlineSegment(*object, outline, [&](std::int32_t s) {
    segments.push_back(s);
    return true;
  });
  const std::size_t n = segments.size();
  auto at = [&](std::size_t i) -> const ModelPoint& { return object->points[object->segments[segments[i]].startPoint]; };
  std::int32_t marked = 0;
  // A point repeating its predecessor is dropped, so the earlier of the two stays. In a closed
  // outline the first point is compared with the last, and there the last one stays.
  for (std::size_t i = 0; i < n; ++i) {
    bool keep;
    if (i == 0)
      keep = !closed || !sweepPointsCoincide(at(0), at(n - 1));
    else
      keep = !sweepPointsCoincide(at(i), at(i - 1));
    if (!closed && i == 0) keep = true;
    gScratchBuffer[segments[i]] = keep ? 1 : 0;
    marked += keep;
  }
  // A closed outline needs three points to enclose anything; an open one needs its two ends.
  const std::int32_t least = closed ? 3 : 2;
  if (marked < least) return 0;
  // Collinear pass: a marked point between its nearest marked neighbours on one line goes.
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < n; ++i)
    if (gScratchBuffer[segments[i]] == 1) kept.push_back(i);
  const std::size_t k = kept.size();
  // Records which kept points survive, so that later points are tested against surviving
  // neighbours instead of ones this pass has already removed.
  std::vector<bool> alive(k, true);
  for (std::size_t j = 0; j < k; ++j) {
    // The ends of an open outline stay even where a neighbour lies on their line, since dropping
    // them would shorten it.
    if (!closed && (j == 0 || j + 1 == k)) continue;
    std::size_t before = (j + k - 1) % k, after = (j + 1) % k;
    while (!alive[before] && before != j) before = (before + k - 1) % k;
    while (!alive[after] && after != j) after = (after + 1) % k;
    // With fewer than three distinct surviving points there is no line to test against.
    if (before == j || after == j || before == after) continue;
    const ModelPoint& a = at(kept[before]);
    const ModelPoint& b = at(kept[j]);
    const ModelPoint& c = at(kept[after]);
    // The turn has to vanish in all three projections, because a real corner can look straight in
    // one of them.
    if (TurnSignInPlane(1, &a, &b, &c, 1e-7) == 0 && TurnSignInPlane(2, &a, &b, &c, 1e-7) == 0 &&
        TurnSignInPlane(3, &a, &b, &c, 1e-7) == 0) {
      alive[j] = false;
      gScratchBuffer[segments[kept[j]]] = 0;
      --marked;
    }
  }
  // Counted again: the collinear pass may leave too few.
  if (marked < least) return 0;
  // The caller's start moves to the first survivor, as the original first segment may have been
  // dropped.
  for (std::size_t j = 0; j < k; ++j)
    if (alive[j]) {
      *firstSegment = segments[kept[j]];
      break;
    }
  return 1;
}

// Makes an open two-point object from one segment. The last record of an open outline has no next
// and therefore no end point, so it is refused with -1.
std::int32_t CopySegmentAsLine(std::int16_t window, std::int32_t object, std::int32_t segment) {
  const ObjectRecord* from = sweepObject(window, object);
  if (segment < 0 || segment > from->lastSegment || from->segments[segment].next < 0) return -1;
  // Both points are copied by value before newSweepCopy grows the object array that the source
  // pointer leads into.
  const ModelPoint a = from->points[from->segments[segment].startPoint];
  const ModelPoint b = from->points[from->segments[from->segments[segment].next].startPoint];
  const std::int32_t index = newSweepCopy(window, 5, 5, 5, 5);
  if (index < 0) return -1;
  ObjectRecord* copy = sweepObject(window, index);
  // A braced list is evaluated from left to right, so the start point is added before the end
  // point.
  const std::int32_t pts[2] = {AddObjectPoint(copy, &a), AddObjectPoint(copy, &b)};
  if (pts[0] < 0 || pts[1] < 0 || !AddFace(copy, 2, pts)) return -1;
  openSweepOutline(copy, 0);
  return index;
}

std::int32_t CopyOutlineAsObject(std::int16_t window, std::int32_t object, std::int32_t outline,
                                 std::int32_t* pointCount, std::int16_t* closed) {
  const ObjectRecord* from = sweepObject(window, object);
  if (outline < 0 || outline > from->lastOutline) return -1;
  const bool ring = SweepOutlineClosed(from, outline);
  // The filtered points are gathered before any object is made, so an outline with too few of them
  // leaves the project unchanged.
  const std::vector<std::int32_t> points = significantPoints(from, outline, ring);
  if (points.size() < (ring ? 3u : 2u)) return -1;
  const std::int32_t n = static_cast<std::int32_t>(points.size());
  const std::int32_t index = newSweepCopy(window, 1, 1, n, n);
  if (index < 0) return -1;
  // Fetched again because making the copy has grown the object array.
  from = sweepObject(window, object);
  if (!addSweepOutline(sweepObject(window, index), from, points, ring, -1)) return -1;
  *pointCount = n;
  *closed = ring ? 1 : 0;
  return index;
}

std::int32_t CopyFaceAsObject(std::int16_t window, std::int32_t object, std::int32_t face, std::int32_t* pointCount,
                              std::int16_t* closed, std::int32_t* outlineCount) {
  const ObjectRecord* from = sweepObject(window, object);
  if (face < 0 || face > from->lastFace || from->faces[face].firstOutline < 0) return -1;
  std::vector<std::int32_t> outlines;
  const std::int32_t first = from->faces[face].firstOutline;
  // The walk ends at a negative link or on returning to the first outline. The step count caps it
  // at the number of outlines in the object, so a chain that never returns to its start cannot
  // loop forever.
  for (std::int32_t k = first, steps = 0; k >= 0 && steps <= from->lastOutline; ++steps) {
    outlines.push_back(k);
    k = from->outlines[k].next;
    if (k == first) break;
  }
  std::vector<std::vector<std::int32_t>> kept;
  std::int32_t total = 0;
  // The closed flag handed back describes the first outline. Each outline is still filtered and
  // rebuilt by its own state.
  const bool ring = SweepOutlineClosed(from, first);
  for (std::int32_t k : outlines) {
    const bool outlineRing = SweepOutlineClosed(from, k);
    kept.push_back(significantPoints(from, k, outlineRing));
    // One outline with too few points rejects the whole face, before the copy is made.
    if (kept.back().size() < (outlineRing ? 3u : 2u)) return -1;
    total += static_cast<std::int32_t>(kept.back().size());
  }
  const std::int32_t index = newSweepCopy(window, 1, static_cast<std::int32_t>(kept.size()), total, total);
  if (index < 0) return -1;
  from = sweepObject(window, object);
  ObjectRecord* copy = sweepObject(window, index);
  const std::int32_t newFace = AppendFace(copy, -1, 0, 1);
  if (newFace < 0) return -1;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (!addSweepOutline(copy, from, kept[i], SweepOutlineClosed(from, outlines[i]), newFace)) return -1;
    copy = sweepObject(window, index);
  }
  // The outlines form the face's ring.
  const std::int32_t count = copy->lastOutline + 1;
  // Previous and next are set explicitly to run round all outlines. With three, outline 0 gets
  // previous 2 and next 1, and outline 2 gets next 0; a single outline points to itself.
  copy->faces[newFace].firstOutline = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    copy->outlines[k].previous = (k + count - 1) % count;
    copy->outlines[k].next = (k + 1) % count;
    copy->outlines[k].face = newFace;
  }
  *pointCount = total;
  *closed = ring ? 1 : 0;
  *outlineCount = count;
  return index;
}

std::int32_t PrepareSweepPath(std::int16_t window, std::int32_t object, std::int32_t sub, std::int16_t kind,
                              std::int32_t* pointCount, std::int32_t* outline, std::int16_t* closed) {
  std::int32_t copy = -1;
  const ObjectRecord* o = sweepObject(window, object);
  std::int32_t n = 0;
  std::int16_t ring = 0;
  // A face or an object gives just its first outline as the path, so holes are left out. An object
  // stands for its face 0.
  switch (OperandKind(kind)) {
    case kPickSegment:
      copy = CopySegmentAsLine(window, object, sub);
      break;
    case kPickOutline:
      copy = CopyOutlineAsObject(window, object, sub, &n, &ring);
      break;
    case kPickFace:
      if (sub >= 0 && sub <= o->lastFace) copy = CopyOutlineAsObject(window, object, o->faces[sub].firstOutline, &n, &ring);
      break;
    case kPickObject:
      if (o->lastFace >= 0) copy = CopyOutlineAsObject(window, object, o->faces[0].firstOutline, &n, &ring);
      break;
    default:
      break;
  }
  if (copy < 0) {
    ShowError(kSweepMessages, 10);
    return -1;
  }
  // The count is read from the finished copy, because the segment case does not fill in n.
  const ObjectRecord* c = sweepObject(window, copy);
  *pointCount = c->lastPoint + 1;
  *outline = 0;
  *closed = SweepOutlineClosed(c, 0) ? 1 : 0;
  return copy;
}

// Returns 1, 2 or 3 for a plane across z, x or y, 4 for an oblique one and 0 when no frame can be
// found. For the first three, the frame is a point on one axis, the corner and a point on the
// other axis, at the object's own level. A normal (0,0,1) with first point (3,4,7) gives
// (100,0,7), (0,0,7), (0,100,7).
std::int16_t ClassifyPlaneAxis(const ObjectRecord* object, const Plane* plane, ModelPoint frame[3]) {
  constexpr double kTolerance = 1e-5;
  const double a = std::fabs(plane->a), b = std::fabs(plane->b), c = std::fabs(plane->c);
  const ModelPoint first = object->lastPoint >= 0 ? object->points[0] : ModelPoint{0, 0, 0};
  if (a < kTolerance && b < kTolerance) {
    frame[0] = {100, 0, first.z}, frame[1] = {0, 0, first.z}, frame[2] = {0, 100, first.z};
    return 1;
  }
  if (b < kTolerance && c < kTolerance) {
    frame[0] = {first.x, 100, 0}, frame[1] = {first.x, 0, 0}, frame[2] = {first.x, 0, 100};
    return 2;
  }
  if (a < kTolerance && c < kTolerance) {
    frame[0] = {100, first.y, 0}, frame[1] = {0, first.y, 0}, frame[2] = {0, first.y, 100};
    return 3;
  }
  // Oblique: the first two points and the first one off their line.
  if (object->lastPoint < 2) return 0;
  frame[0] = object->points[0];
  frame[1] = object->points[1];
  for (std::int32_t p = 2; p <= object->lastPoint; ++p)
    if (!sweepOutlineCollinear(object->points[0], object->points[1], object->points[p])) {
      frame[2] = object->points[p];
      return 4;
    }
  return 0;
}

std::int32_t PrepareSweepSource(std::int16_t window, std::int32_t object, std::int32_t sub, std::int16_t kind,
                                std::int32_t* pointCount, std::int16_t* closed, std::int32_t* outlineCount,
                                std::int16_t* axisKind, ModelPoint* reference) {
  const ObjectRecord* o = sweepObject(window, object);
  std::int32_t copy = -1, n = 0, outlines = 1;
  std::int16_t ring = 0;
  bool known = true;
  // Unlike the path, a source face is copied with all its outlines, so holes go along with it.
  switch (OperandKind(kind)) {
    case kPickSegment:
      copy = CopySegmentAsLine(window, object, sub);
      n = 2;
      break;
    case kPickOutline:
      copy = CopyOutlineAsObject(window, object, sub, &n, &ring);
      break;
    case kPickFace:
      copy = CopyFaceAsObject(window, object, sub, &n, &ring, &outlines);
      break;
    case kPickObject:
      if (o->lastFace >= 0) copy = CopyFaceAsObject(window, object, 0, &n, &ring, &outlines);
      break;
    default:
      known = false;
      break;
  }
  if (copy < 0) {
    ShowError(kSweepMessages, 10);
    // An unknown operand kind gives -2 and a failed copy gives -1. The plane failures below also
    // give -2.
    return known ? -1 : -2;
  }
  ObjectRecord* c = sweepObject(window, copy);
  n = c->lastPoint + 1;
  Plane plane{};
  // Two points do not fix a plane by themselves, so this case goes through the checked call and
  // reports the dominant axis of the normal. The copy is not turned into the xy plane.
  if (n <= 2) {
    if (!OutlinePlaneChecked(c, 0, &plane)) {
      ShowError(kSweepMessages, 12);
      // The caller gets no index on this path, so the copy must be removed here.
      DeleteTemporaryObject(window, copy);
      return -2;
    }
    const double normal[3] = {plane.a, plane.b, plane.c};
    *axisKind = DominantAxis(normal);
  } else {
    OutlinePlane(c, 0, &plane);
    ModelPoint frame[3];
    const std::int16_t cls = ClassifyPlaneAxis(c, &plane, frame);
    if (cls == 0) {
      ShowError(kSweepMessages, 12);
      DeleteTemporaryObject(window, copy);
      return -2;
    }
    // Class 1 already lies at constant z. The other classes are rewritten in the coordinates of
    // their own plane, after which they count as class 1 too.
    if (cls != 1) {
      ReferencePlane local{};
      BuildPlaneAxes(local.axes, &frame[0], &frame[1], &frame[2]);
      ComputePlaneFrame(&local);
      for (std::int32_t p = 0; p <= c->lastPoint; ++p) WorldToPlane(&local, &c->points[p], false);
    }
    *axisKind = 1;
  }
  ModelPoint r{0, 0, 0};
  // Sweep type 1 always uses the centroid, whatever alignment is set. Alignment 3 uses the first
  // point of the first outline, and other values leave the copy where it is.
  const std::int16_t alignment = gSweepOptions.sweepType == 1 ? 2 : gSweepOptions.alignment;
  if (alignment == 2)
    OutlineCentroid(c, 0, &r);
  else if (alignment == 3)
    r = c->points[c->segments[c->outlines[0].firstSegment].startPoint];
  // Every outline moves by the same amount, so holes keep their place. With the reference at
  // (5,5,0), a point (4,4,0) becomes (-1,-1,0), and the reference handed back is therefore the
  // origin.
  for (std::int32_t p = 0; p <= c->lastPoint; ++p) {
    c->points[p].x -= r.x;
    c->points[p].y -= r.y;
    c->points[p].z -= r.z;
  }
  *reference = {0, 0, 0};
  *pointCount = n;
  *closed = SweepOutlineClosed(c, 0) ? 1 : 0;
  *outlineCount = c->lastOutline + 1;
  return copy;
}

// The sources flag picks the message of each pair and switches on the checks that concern sources
// alone. Messages are shown here, so the caller needs just the 0 or 1.
std::int16_t CheckSweepOperandPair(std::int16_t window, std::int32_t firstCopy, std::int16_t firstKind,
                                   std::int32_t second, std::int16_t secondKind, std::int16_t sources) {
  if (OperandKind(firstKind) != OperandKind(secondKind)) {
    ShowError(kSweepMessages, sources ? 54 : 53);
    return 0;
  }
  if (sources && firstKind == kPickSegment) {
    ShowError(kSweepMessages, 59);
    return 0;
  }
  const ObjectRecord* a = sweepObject(window, firstCopy);
  const ObjectRecord* b = sweepObject(window, second);
  if (a->lastFace > 0 || b->lastFace > 0 || a->lastOutline != b->lastOutline) {
    ShowError(kSweepMessages, sources ? 56 : 55);
    return 0;
  }
  // An object hidden by ShowSweepCopy has no last face, so its outline 0 is used directly.
  const std::int32_t outlineA = a->lastFace >= 0 ? a->faces[0].firstOutline : 0;
  const std::int32_t outlineB = b->lastFace >= 0 ? b->faces[0].firstOutline : 0;
  if (SweepOutlineClosed(a, outlineA) != SweepOutlineClosed(b, outlineB)) {
    ShowError(kSweepMessages, sources ? 58 : 57);
    return 0;
  }
  // Matching point counts are required once there are holes. Two single outlines may differ in
  // their number of points.
  if (sources && a->lastOutline > 0)
    for (std::int32_t k = 0; k <= a->lastOutline; ++k)
      if (SweepOutlinePoints(a, k).size() != SweepOutlinePoints(b, k).size()) {
        ShowError(kSweepMessages, 60);
        return 0;
      }
  return 1;
}

// Flattens three frame points onto one level of the active plane, changing them in place. The
// level comes from the middle point on a closed path and from the first on an open one. With plane
// 0, an open path and z values 5, 2, 9, all three become 5.
std::int16_t KeepFramePerpendicular(std::int16_t window, std::int16_t closed, ModelPoint* a, ModelPoint* b,
                                    ModelPoint* c) {
  ModelPoint* pts[3] = {a, b, c};
  const ModelPoint* keeper = closed ? b : a;
  switch (ActivePlaneIndex(window)) {
    case 0: {
      const double z = keeper->z;
      for (ModelPoint* p : pts) p->z = z;
      break;
    }
    case 1: {
      const double x = keeper->x;
      for (ModelPoint* p : pts) p->x = x;
      break;
    }
    case 2: {
      const double y = keeper->y;
      for (ModelPoint* p : pts) p->y = y;
      break;
    }
    default: {
      const ReferencePlane* plane = WindowReferencePlane(window, 3);
      for (ModelPoint* p : pts) WorldToPlane(plane, p, false);
      // Read after the conversion, so it is the keeper's height in plane coordinates. It must be
      // held in a local, because the loop turns the keeper itself back to world coordinates.
      const double z = keeper->z;
      for (ModelPoint* p : pts) {
        p->z = z;
        PlaneToWorld(plane, p);
      }
      break;
    }
  }
  // Flattening can collapse the frame: (0,0,0), (0,0,5), (1,0,0) at z = 0 leave two equal points.
  // The points stay changed even when 0 is returned.
  if (sweepOutlineCollinear(*a, *b, *c)) {
    ShowError(kSweepMessages, 12);
    return 0;
  }
  return 1;
}

std::int16_t ValidateSweepPath(const ObjectRecord* object, std::int32_t outline, std::int16_t sweepType) {
  const std::vector<std::int32_t> pts = SweepOutlinePoints(object, outline);
  const bool ring = SweepOutlineClosed(object, outline);
  const std::size_t n = pts.size();
  if (sweepType == 3 && n < 3) {
    ShowError(kSweepMessages, 34);
    return 0;
  }
  // Rejects a path with a segment of no length or one that runs straight back, such as A, B, A,
  // where the points before and after B coincide. Neighbours wrap round on a closed path.
  for (std::size_t i = 0; i < n; ++i) {
    const bool hasNext = ring || i + 1 < n;
    const bool hasBefore = ring || i > 0;
    const ModelPoint& p = object->points[pts[i]];
    if (hasNext && n > 1 && sweepPointsCoincide(p, object->points[pts[(i + 1) % n]])) {
      ShowError(kSweepMessages, 33);
      return 0;
    }
    // In a ring of two points the previous and next point are the same one, so the test needs more
    // than two.
    if (hasNext && hasBefore && n > 2 &&
        sweepPointsCoincide(object->points[pts[(i + n - 1) % n]], object->points[pts[(i + 1) % n]])) {
      ShowError(kSweepMessages, 33);
      return 0;
    }
  }
  return 1;
}

// Tests the line from the first to the last point against the inner segments, using x and y alone.
// Segments that touch either end are left out because they meet the line there anyway. Five points
// test 1-2 and 2-3; with fewer than four there is nothing to test.
std::int16_t CheckPathChord(const ObjectRecord* object, std::int32_t outline) {
  const std::vector<std::int32_t> pts = SweepOutlinePoints(object, outline);
  if (pts.size() < 4) return 1;
  const ModelPoint& a = object->points[pts.front()];
  const ModelPoint& b = object->points[pts.back()];
  for (std::size_t i = 1; i + 2 < pts.size(); ++i) {
    const ModelPoint& c = object->points[pts[i]];
    const ModelPoint& d = object->points[pts[i + 1]];
    double x = 0, y = 0;
    if (IntersectSegments2D(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y, 0.01, &x, &y, 1) == 1) return 0;
  }
  return 1;
}

void DeleteTemporaryObject(std::int16_t window, std::int32_t object) {
  ProjectModel& project = gWindowRecords[window].project;
  if (object < 0 || object > *project.lastObject) return;
  ObjectRecord* o = &project.objects[object];
  if (!o->faces && !o->points) return;  // already gone
  // The face count has to be restored before DeleteObject, which would otherwise see an object
  // without faces.
  if (o->lastFace < 0 && o->faces) o->lastFace = 0;  // a hidden copy
  // The node leaves the group tree first, and the index is cleared so that the object no longer
  // refers to it when it is deleted.
  if (o->groupNode >= 0) RemoveGroupNode(project.groupNodes, o->groupNode);
  o->groupNode = -1;
  DeleteObject(window, object, 0);
}

// The mean of the outline's points, not the centre of its area, so closely spaced points pull it
// towards them. A square from 0 to 2 with an extra point at (1,0) gives (1, 0.8) instead of (1,
// 1). An outline without segments gives the origin.
void OutlineCentroid(const ObjectRecord* object, std::int32_t outline, ModelPoint* out) {
  ModelPoint sum{0, 0, 0};
  std::int32_t count = 0;
  ForEachOutlineSegment(*object, outline, [&](std::int32_t s) {
    const ModelPoint& p = object->points[object->segments[s].startPoint];
    sum.x += p.x, sum.y += p.y, sum.z += p.z;
    ++count;
    return true;
  });
  if (count) sum = {sum.x / count, sum.y / count, sum.z / count};
  *out = sum;
}
