/*
 * Builds new one-face objects from a drawn line or from a face, outline or segment of an existing
 * object, either plain or as a wall with thickness. Each builder claims the next object slot,
 * copies the points, and appends a face with its outlines; failWith drops an object that cannot be
 * finished. A wall comes from doubling the points with a reversed copy and moving the two runs in
 * OffsetPointRun. The crossing test and the offsets work in the two coordinates of a plane, with
 * the third left aside or carried along. Builders return the object index, or a negative number on
 * failure.
 */
#include "tools/generate/sourceshapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/errors.h"
#include "input/inputline.h"
#include "materials/attributes.h"
#include "model/arrays.h"
#include "model/colors.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "tools/options/modelingdialogs.h"
#include "tools/options/toolstate.h"
#include "views/objectdraw.h"
#include "views/planes.h"

namespace {

// Applied to each coordinate separately, not to the distance: points 0.9e-6 apart in x, in y and
// in z still coincide.
constexpr double kCoincident = 1e-6;
constexpr std::int16_t kJustifyLeft = 0;
constexpr std::int16_t kJustifyCenter = 1;
constexpr std::int16_t kJustifyRight = 2;

ObjectRecord* objectAt(std::int16_t window, std::int32_t index) {
  return &gWindowRecords[window].project.objects[index];
}

// The coordinates of a point in the active plane: (u, v) in the plane and w
// the remaining coordinate (the height above the arbitrary plane).
struct PlaneFrame {
  std::int16_t index;
  // Points into the window's record instead of holding a copy, so the frame follows any change of
  // plane 3 made while it is in use.
  const ReferencePlane* arbitrary;

  PlaneFrame(std::int16_t window, std::int16_t planeIndex)
      : index(planeIndex), arbitrary(&gWindowRecords[window].planes[3]) {
    if (index == 3 && !arbitrary) index = 0;
  }

  // The axes rotate cyclically, so u, v, w stay right-handed in the three fixed planes and turning
  // directions compare alike. Point (1, 2, 3) in plane 2 gives u = 3, v = 1, w = 2.
  void toPlane(const ModelPoint& p, double* u, double* v, double* w) const {
    switch (index) {
      case 1:
        *u = p.y, *v = p.z, *w = p.x;
        break;
      case 2:
        *u = p.z, *v = p.x, *w = p.y;
        break;
      case 3: {
        ModelPoint local = p;
        WorldToPlane(arbitrary, &local, false);
        *u = local.x, *v = local.y, *w = local.z;
        break;
      }
      default:
        *u = p.x, *v = p.y, *w = p.z;
        break;
    }
  }

  // Inverse of toPlane: for plane 2 the values u = 3, v = 1, w = 2 give {v, w, u} = (1, 2, 3)
  // again. The cases of both methods have to change together.
  ModelPoint toWorld(double u, double v, double w) const {
    switch (index) {
      case 1:
        return {w, u, v};
      case 2:
        return {v, w, u};
      case 3: {
        ModelPoint p{u, v, w};
        PlaneToWorld(arbitrary, &p);
        return p;
      }
      default:
        return {u, v, w};
    }
  }
};

bool coincident(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) < kCoincident && std::fabs(a.y - b.y) < kCoincident &&
         std::fabs(a.z - b.z) < kCoincident;
}

// Later points move down by one, so this has to run before an outline refers to them by index. For
// the last point the move is zero bytes long.
void removePoint(ObjectRecord* o, std::int32_t i) {
  std::memmove(&o->points[i], &o->points[i + 1], sizeof(ModelPoint) * static_cast<std::size_t>(o->lastPoint - i));
  --o->lastPoint;
}

// Whether p lies on the line through a and b in one coordinate projection.
bool onLine2D(double au, double av, double pu, double pv, double bu, double bv) {
  // Ends that coincide in this projection decide nothing, so the other projections have to. A line
  // along z is a single point in x-y, while y-z and z-x still test y and x.
  if (std::fabs(au - bu) < kCoincident && std::fabs(av - bv) < kCoincident) return true;
  double slope, intercept;
  std::int16_t kind;
  LineThroughPoints2D(au, av, bu, bv, &slope, &intercept, &kind);
  if (kind == kLineHorizontal) return std::fabs(pv - av) < kCoincident;
  if (kind == kLineVertical) return std::fabs(pu - au) < kCoincident;
  return std::fabs(pv - (slope * pu + intercept)) < kCoincident;
}

// Tests the endless line, not the stretch between a and b, so a point beyond b counts as well. If
// a and b coincide in space, any p passes, which lets CleanInputLine drop a spike that returns to
// its start.
bool collinear(const ModelPoint& a, const ModelPoint& p, const ModelPoint& b) {
  return onLine2D(a.x, a.y, p.x, p.y, b.x, b.y) && onLine2D(a.y, a.z, p.y, p.z, b.y, b.z) &&
         onLine2D(a.z, a.x, p.z, p.x, b.z, b.x);
}

// Drops a new object that failed: its data, and its slot when it is the project's last.
void dropNewObject(std::int16_t window, std::int32_t index) {
  std::int32_t* last = gWindowRecords[window].project.lastObject;
  DeleteObject(window, index, 0);
  if (index == *last) --*last;
}

// Message 0 drops the object silently.
std::int32_t failWith(std::int16_t window, std::int32_t index, std::int16_t message, std::int32_t result) {
  if (message > 0) ShowError(kGenerationMessages, message);
  dropNewObject(window, index);
  return result;
}

// The colour, origin code and group-tree node every new shape gets.
void finishShape(std::int16_t window, std::int32_t index, std::int16_t origin) {
  const WindowColorTable* colors = gWindowRecords[window].colorTable;
  ObjectRecord* o = objectAt(window, index);
  SetObjectAttributeShort(o, colors ? colors->currentColor : 1, kTagColor);
  o->flagsWord = origin;
  AddNewObjectToGroupTree(window);
}

// The wall distances of the first (drawn) and second (returning) run.
void wallDistances(double* first, double* second) {
  // The two distances add up to the wall width: for 200 they are 0 and 200 (left), 200 and 0
  // (right), or 100 and 100 (centre).
  const double width = gEnclosureWallWidth;
  switch (gEnclosureJustification) {
    case kJustifyLeft:
      *first = 0, *second = width;
      break;
    case kJustifyRight:
      *first = width, *second = 0;
      break;
    default:
      *first = *second = width / 2;
      break;
  }
}

// Appends a reversed copy of the count points that end the point array.
void appendReversedCopy(ObjectRecord* o, std::int32_t count) {
  // A B C becomes A B C C B A. lastPoint moves only after the loop because both indexes count from
  // the old end. The caller must have reserved room for count more points.
  for (std::int32_t k = 0; k < count; ++k) o->points[o->lastPoint + 1 + k] = o->points[o->lastPoint - k];
  o->lastPoint += count;
}

// The points of the outline, walked forward or backward, appended to into; -1 when they
// do not fit the room reserved from the forward count (links that disagree).
std::int64_t pointsOfOutlineWalk(const ObjectRecord* o, std::int32_t outline, bool forward, ObjectRecord* into) {
  // The end record of an open outline has no successor, but its startPoint is the last point, so
  // the walk picks that up too. Backward, a closed A B C D is read as A D C B. The step limit
  // stops links that never lead back to the first segment.
  const SegmentRecord* s = o->segments;
  const std::int32_t first = o->outlines[outline].firstSegment;
  std::int64_t count = 0;
  std::int32_t current = first;
  for (std::int32_t steps = 0; current >= 0 && steps <= o->lastSegment; ++steps) {
    if (into->lastPoint + 1 >= into->pointCapacity || s[current].startPoint < 0 || s[current].startPoint > o->lastPoint)
      return -1;
    into->points[++into->lastPoint] = o->points[s[current].startPoint];
    ++count;
    current = forward ? s[current].next : s[current].previous;
    if (current == first) break;
  }
  return count;
}

}  // namespace

std::int16_t PolygonOrientationInPlane(std::int16_t window, std::int16_t plane, const ModelPoint* points,
                                       std::int32_t count) {
  // The sum is minus twice the area: with u to the right and v up, clockwise points give 1 and
  // counter-clockwise points -1. The square (0,0), (1,0), (1,1), (0,1) sums to -2 and gives -1.
  // Zero area counts as 1, so the builders do not reverse such a line.
  PlaneFrame frame(window, plane);
  long double sum = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    double u0, v0, w0, u1, v1, w1;
    frame.toPlane(points[i], &u0, &v0, &w0);
    frame.toPlane(points[(i + 1) % count], &u1, &v1, &w1);
    sum += static_cast<long double>(v0) * u1 - static_cast<long double>(u0) * v1;
  }
  return sum < 0 ? -1 : 1;
}

void ReversePointRun(ModelPoint* points, std::int32_t count, std::int16_t keepFirst) {
  // With keepFirst, A B C D becomes A D C B, so a ring turns round but still starts at the same
  // point; without it the result is D C B A.
  if (count < 2) return;
  if (keepFirst)
    std::reverse(points + 1, points + count);
  else
    std::reverse(points, points + count);
}

// Cleans the run from first to the end of the point array in place. The run has to be the last one
// in the object, so that removals leave the points of earlier outlines where they are. Returns 0
// when fewer than two points remain.
std::int16_t CleanInputLine(std::int16_t window, std::int32_t object, std::int32_t first, std::int16_t closed,
                            std::int32_t* count) {
  ObjectRecord* o = objectAt(window, object);
  // Coincident neighbours: the successor of a removed point is not compared again.
  for (std::int32_t i = first; i < o->lastPoint; ++i)
    if (coincident(o->points[i], o->points[i + 1])) removePoint(o, i);
  // A ring drawn back to its start repeats the first point, and the closing side is implied. Of an
  // open A A A B the loop above leaves A A B; the collinear pass then drops the second A, which
  // lies on the line from A to B.
  if (closed && o->lastPoint > first && coincident(o->points[o->lastPoint], o->points[first])) --o->lastPoint;
  *count = o->lastPoint - first + 1;
  if (*count < 2) return 0;
  // Collinear points, the test staying at a position whose point was removed.
  for (std::int32_t i = first; i <= o->lastPoint;) {
    const std::int32_t last = o->lastPoint;
    // The ends of an open run lack a neighbour on one side and are kept.
    if (!closed && (i == first || i == last)) {
      ++i;
      continue;
    }
    std::int32_t previous = i == first ? last : i - 1;
    std::int32_t next = i == last ? first : i + 1;
    // A closed ring lying on one line dissolves: of (0,0), (5,0), (9,0) the first point goes, then
    // the next has the same neighbour on both sides and goes, then the last one. The count is 0
    // and the ring is refused.
    if (collinear(o->points[previous], o->points[i], o->points[next]))
      removePoint(o, i);
    else
      ++i;
  }
  *count = o->lastPoint - first + 1;
  return *count >= 2 ? 1 : 0;
}

// Returns 1 when the line can be used and 0 when it crosses itself, the reverse of what the name
// suggests. Heights above the plane are ignored, so sides that cross only in the plane view count
// as crossing.
std::int16_t InputLineSelfIntersects(std::int16_t window, std::int32_t object, std::int32_t first,
                                     std::int16_t closed, std::int16_t plane) {
  const ObjectRecord* o = objectAt(window, object);
  const std::int32_t last = o->lastPoint;
  // Among three points or fewer, any two sides share a point, so there is no pair to test.
  if (gAllowIntersectingLines || last - first + 1 <= 3) return 1;
  PlaneFrame frame(window, plane);
  std::vector<double> u(static_cast<std::size_t>(last - first + 1)), v(u.size());
  for (std::int32_t i = first; i <= last; ++i) {
    double w;
    frame.toPlane(o->points[i], &u[i - first], &v[i - first], &w);
  }
  const std::int32_t n = last - first + 1;
  const std::int32_t segments = closed ? n : n - 1;  // segment k runs from point k to k + 1 (the last one closes)
  for (std::int32_t i = 0; i < segments; ++i) {
    const std::int32_t i1 = (i + 1) % n;
    // Neighbouring sides share a point, so j starts at i + 2. A closed line of four points tests
    // the pairs 0-2 and 1-3 and skips 0-3; an open one has only sides 0 to 2 and tests 0-2.
    for (std::int32_t j = i + 2; j < segments; ++j) {
      if (closed && i == 0 && j == n - 1) continue;  // the closing segment meets the first
      const std::int32_t j1 = (j + 1) % n;
      double x, y;
      if (IntersectSegments2D(u[i], v[i], u[i1], v[i1], u[j], v[j], u[j1], v[j1], 0.001, &x, &y, 1)) return 0;
    }
  }
  return 1;
}

// Moves each point to the crossing of the shifted lines of its two sides. A closed run is one
// ring; an open run must be the drawn points followed by their reversed copy, and gets a
// perpendicular line at either end. On 0 the object's points are unchanged. Number and order of
// points stay the same, so outlines already appended over them remain valid.
std::int16_t OffsetPointRun(std::int16_t window, std::int32_t object, std::int32_t first, std::int32_t last,
                            double distance, std::int16_t closed, std::int16_t justification) {
  ObjectRecord* o = objectAt(window, object);
  const std::int32_t n = last - first + 1;
  if (n < 2) return 0;
  PlaneFrame frame(window, ActivePlaneIndex(window));
  // Every line is built from the coordinates before anything moves.
  std::vector<double> u(static_cast<std::size_t>(n)), v(u.size()), w(u.size());
  for (std::int32_t k = 0; k < n; ++k) frame.toPlane(o->points[first + k], &u[k], &v[k], &w[k]);

  struct Line {
    double slope, intercept;
  };
  // offsetLine reads d by reference, so a change at the middle applies to the sides that follow.
  // In an open run, left keeps the drawn half in place and moves the returning half, right does
  // the reverse, and centre moves both by the given distance.
  double d = (!closed && justification == kJustifyLeft) ? 0 : distance;
  auto offsetLine = [&](std::int32_t a, std::int32_t b) {
    Line line;
    ParallelLine2D(-1, d, u[a], v[a], u[b], v[b], &line.slope, &line.intercept);
    return line;
  };
  auto perpendicular = [&](std::int16_t end, std::int32_t a, std::int32_t b) {
    Line line;
    PerpendicularAtEnd2D(end, u[a], v[a], u[b], v[b], &line.slope, &line.intercept);
    return line;
  };
  // The last point uses this same line as its outgoing one. That closes a ring, and in an open run
  // it puts the first and last point on one common end line.
  const Line firstIncoming = closed ? offsetLine(n - 1, 0) : perpendicular(1, 0, 1);
  // The last drawn point of an open run: for A B C C B A with first = 0 and last = 5 this is 5 / 2
  // = 2, the first C.
  const std::int32_t middle = (first + last) / 2 - first;
  Line incoming = firstIncoming;
  std::vector<double> x(u.size()), y(u.size());
  for (std::int32_t k = 0; k < n; ++k) {
    Line outgoing;
    if (k == n - 1) {
      outgoing = firstIncoming;
    } else if (!closed && k == middle && k > 0) {
      // The side from the first C to its copy has no length and thus no direction. The
      // perpendicular at the end takes its place and serves both points, as outgoing line of the
      // first and incoming line of the second.
      outgoing = perpendicular(2, k - 1, k);
      if (justification == kJustifyRight)
        d = 0;
      else if (justification == kJustifyLeft)
        d = distance;
    } else {
      outgoing = offsetLine(k, k + 1);
    }
    // Two neighbouring sides on one line give parallel lines without a single crossing, so a run
    // should have its collinear points removed beforehand.
    if (IntersectSlopeLines2D(incoming.slope, incoming.intercept, outgoing.slope, outgoing.intercept, &x[k], &y[k]) != 1)
      return 0;
    incoming = outgoing;
  }
  // An offset wider than the shape turns its sides over: a side that runs backwards (or
  // shrinks to nothing) means the run cannot be offset by that distance. Sides of no
  // length, where the open runs turn back, have no direction to keep.
  for (std::int32_t k = 0; k < n; ++k) {
    const std::int32_t k1 = (k + 1) % n;
    const double du = u[k1] - u[k], dv = v[k1] - v[k];
    if (std::hypot(du, dv) < 1e-9) continue;
    // The dot product of the new and the old side has to stay positive. A square with sides of 100
    // moved inward by 60 leaves 100 - 120 = -20, product -2000, and fails; moved by 40 it leaves
    // 20, product 2000, and passes.
    if ((x[k1] - x[k]) * du + (y[k1] - y[k]) * dv <= 1e-12 * (du * du + dv * dv)) return 0;
  }
  // w goes back unchanged, so each point keeps its height above the plane.
  for (std::int32_t k = 0; k < n; ++k) o->points[first + k] = frame.toWorld(x[k], y[k], w[k]);
  return 1;
}

// With journal 0 no undo step is recorded, as for a shape that only serves as the base of another
// object. The shape is not drawn here; that is left to the caller.
std::int32_t BuildShapeFromInputLine(std::int16_t window, PointPairList* line, const std::int32_t* closed,
                                     std::int16_t journal) {
  const std::int32_t n = line->last + 1;
  const std::int16_t isClosed = *closed ? 1 : 0;
  if (GrowObjectArray(window, 1)) {
    ReportMemoryError(kPartObjects, *gWindowRecords[window].project.lastObject);
    return -2;
  }
  const std::int32_t index = ++*gWindowRecords[window].project.lastObject;
  const std::int16_t plane = ActivePlaneIndex(window);
  // Brings a closed line into clockwise order in the active plane. This happens in the caller's
  // own array, which keeps the new order afterwards.
  if (isClosed && n > 0 && PolygonOrientationInPlane(window, plane, line->points, n) == -1)
    ReversePointRun(line->points, n, 1);
  if (ReserveNewObjectArrays(window, index, 1, 1, n, n)) return -2;
  ObjectRecord* o = objectAt(window, index);
  for (std::int32_t k = 0; k < n; ++k) o->points[k] = line->points[k];
  o->lastPoint = n - 1;
  std::int32_t count;
  // The object owns arrays by now, so a failure goes through failWith, which deletes it and takes
  // the slot back.
  if (!CleanInputLine(window, index, 0, isClosed, &count)) return failWith(window, index, 2, -1);
  if (!InputLineSelfIntersects(window, index, 0, isClosed, plane)) return failWith(window, index, 3, -1);
  const std::int32_t face = AppendFace(o, o->lastOutline + 1, 0, 0);
  // The length is count, not n, because cleaning may have removed points. The -1 is the index
  // before the outline's first point.
  if (face < 0 || AppendOutlineOfPoints(o, face, 0, count, -1, isClosed) < 0) return failWith(window, index, 0, -2);
  if (journal) RecordUndoStep(window, kStepCreated, index);
  finishShape(window, index, kOriginGenerated);
  return index;
}

// A closed line becomes a face with two outlines, the drawn ring and its reversed copy; an open
// one becomes a single closed outline running round the wall. Fewer than two points return -1
// before a slot is claimed.
std::int32_t BuildEnclosureShapeFromInputLine(std::int16_t window, PointPairList* line, const std::int32_t* closed,
                                              std::int16_t journal) {
  const std::int32_t n = line->last + 1;
  const std::int16_t isClosed = *closed ? 1 : 0;
  if (n < 2) return -1;
  if (GrowObjectArray(window, 1)) {
    ReportMemoryError(kPartObjects, *gWindowRecords[window].project.lastObject);
    return -2;
  }
  std::int32_t* lastObject = gWindowRecords[window].project.lastObject;
  const std::int32_t index = ++*lastObject;
  const std::int16_t plane = ActivePlaneIndex(window);
  if (isClosed && PolygonOrientationInPlane(window, plane, line->points, n) == -1)
    ReversePointRun(line->points, n, 1);
  // Room for the points and their copy, in 64 bits: n = 1073741823 gives 2147483648, one more than
  // a signed 32-bit number holds.
  const std::int64_t room = 2 * static_cast<std::int64_t>(n) + 2;
  if (room > std::numeric_limits<std::int32_t>::max()) {
    gInternalLimitFlag = 1;
    ReportMemoryError(kPartSegments, *lastObject);
    // No arrays are reserved for the slot yet, so lowering the index is enough to give it back.
    --*lastObject;
    return -2;
  }
  const auto room32 = static_cast<std::int32_t>(room);
  if (ReserveNewObjectArrays(window, index, 1, 2, room32, room32)) return -2;
  ObjectRecord* o = objectAt(window, index);
  for (std::int32_t k = 0; k < n; ++k) o->points[k] = line->points[k];
  o->lastPoint = n - 1;
  std::int32_t m;
  // Both checks see the drawn line alone. They have to come before the reversed copy, which lies
  // exactly on top of it until the offset.
  if (!CleanInputLine(window, index, 0, isClosed, &m)) return failWith(window, index, 2, -1);
  if (!InputLineSelfIntersects(window, index, 0, isClosed, plane)) return failWith(window, index, 3, -1);
  const std::int32_t face = AppendFace(o, o->lastOutline + 1, 0, 1);
  if (face < 0) return failWith(window, index, 0, -2);
  double firstDistance, secondDistance;
  wallDistances(&firstDistance, &secondDistance);
  appendReversedCopy(o, m);
  if (isClosed) {
    // The drawn ring and its reversed copy: the copy's left is the inside.
    const std::int32_t outer = AppendOutlineOfPoints(o, face, 1, m, -1, 1);
    const std::int32_t inner = outer < 0 ? -1 : AppendOutlineOfPoints(o, face, 1, m, m - 1, 1);
    if (inner < 0) return failWith(window, index, 0, -2);
    // The outlines of a face form a ring, and a walk such as the one in BuildSourceShape ends on
    // returning to the first. These links close that ring.
    o->outlines[outer].previous = inner;
    o->outlines[inner].next = outer;
    if (!OffsetPointRun(window, index, 0, m - 1, firstDistance, 1, gEnclosureJustification) ||
        !OffsetPointRun(window, index, m, 2 * m - 1, secondDistance, 1, gEnclosureJustification))
      return failWith(window, index, 5, -1);
  } else {
    if (AppendOutlineOfPoints(o, face, 0, 2 * m, -1, 1) < 0) return failWith(window, index, 0, -2);
    // For a width of 200 this passes 200 for left and right and 100 for centre; OffsetPointRun
    // itself leaves the other half in place for left and right.
    if (!OffsetPointRun(window, index, 0, 2 * m - 1, std::max(firstDistance, secondDistance), 0,
                        gEnclosureJustification))
      return failWith(window, index, 5, -1);
  }
  if (journal) RecordUndoStep(window, kStepCreated, index);
  finishShape(window, index, kOriginEnclosureWall);
  return index;
}

// Copies part of an object into a new one-face object. Unlike the builders for drawn lines it
// records no undo step, and it draws the new object itself. A sign of 1 can also mean that the
// orientation was not measured.
std::int32_t BuildSourceShape(std::int16_t window, std::int32_t object, std::int16_t sourceKind,
                              std::int32_t entity, std::int16_t code, std::int16_t* sign, std::int16_t clean) {
  const ObjectRecord* src = objectAt(window, object);
  std::int32_t face = -1, outline = -1;
  switch (sourceKind) {
    case kSourceFace:
    case kSourceFirstFace:
      face = sourceKind == kSourceFace ? entity : 0;
      if (face < 0 || face > src->lastFace) return -1;
      outline = src->faces[face].firstOutline;
      break;
    case kSourceOutline:
      outline = entity;
      break;
    default:
      if (entity < 0 || entity > src->lastSegment) return -1;
      outline = src->segments[entity].outline;
      break;
  }
  if (outline < 0 || outline > src->lastOutline || src->outlines[outline].firstSegment < 0) return -1;
  // An outline is closed when its first segment has a predecessor. A single segment counts as open
  // even if it belongs to a closed outline.
  const bool closed = sourceKind != kSourceSegment && src->segments[src->outlines[outline].firstSegment].previous >= 0;
  const bool enclosure = code == 206 || code == 219;

  // Sizes in 64 bits, held against the 32-bit limit.
  std::int64_t segmentCount = 2, outlineCount = 1;
  if (face >= 0) {
    std::int32_t outlines = 0;
    segmentCount = CountFaceSegments(src, face, &outlines);
    outlineCount = outlines;
  } else if (sourceKind == kSourceOutline) {
    segmentCount = CountOutlineSegments(src, outline, nullptr);
  }
  if (enclosure) segmentCount *= 2, outlineCount *= 2;
  constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
  if (segmentCount > kLimit || outlineCount > kLimit) {
    gInternalLimitFlag = 1;
    ReportMemoryError(segmentCount > kLimit ? kPartPoints : kPartOutlines, *gWindowRecords[window].project.lastObject);
    return -1;
  }

  *sign = 1;
  // An orientation of 0 ends the copy, except for code 218, which goes on and hands the 0 to the
  // caller.
  if (closed && !gExtrusionDirection && code != 212) {
    *sign = OutlineOrientationInActivePlane(window, src, outline);
    if (*sign == 0 && code != 218) return -1;
  }

  if (GrowObjectArray(window, 1)) {
    ReportMemoryError(kPartObjects, *gWindowRecords[window].project.lastObject);
    return -2;
  }
  const std::int32_t index = ++*gWindowRecords[window].project.lastObject;
  const auto segments32 = static_cast<std::int32_t>(segmentCount);
  if (ReserveNewObjectArrays(window, index, 1, static_cast<std::int32_t>(outlineCount), segments32, segments32))
    return -2;
  // Growing the array may have moved the objects, so the source is looked up again.
  src = objectAt(window, object);
  ObjectRecord* o = objectAt(window, index);
  const std::int32_t newFace = AppendFace(o, o->lastOutline + 1, 0, 0);
  if (newFace < 0) return failWith(window, index, 0, -2);
  double firstDistance, secondDistance;
  wallDistances(&firstDistance, &secondDistance);

  if (closed) {
    // Every outline of the face (only the one for an outline), clockwise.
    const bool forward = !(*sign < 0 && code != 218 && code != 219);
    std::int32_t firstNew = -1, lastNew = -1, copied = 0;
    std::int32_t current = outline;
    // The step limit ends the loop after lastOutline + 1 outlines if the links never return to the
    // first one.
    for (std::int32_t steps = 0; current >= 0 && steps <= src->lastOutline; ++steps) {
      const std::int32_t before = o->lastPoint;
      std::int32_t m = static_cast<std::int32_t>(pointsOfOutlineWalk(src, current, forward, o));
      if (m < 0) return failWith(window, index, 0, -1);
      // This outline's points begin at before + 1 and end the array, as CleanInputLine requires. m
      // comes back reduced by the removed points. One outline that fails gives up the whole shape.
      if (clean && !CleanInputLine(window, index, before + 1, 1, &m)) return failWith(window, index, 2, -1);
      const std::int32_t added = AppendOutlineOfPoints(o, newFace, 1, m, before, 1);
      if (added < 0) return failWith(window, index, 0, -2);
      if (firstNew < 0) firstNew = added;
      lastNew = added;
      ++copied;
      if (face < 0) break;
      current = src->outlines[current].next;
      if (current == outline) break;
    }
    // With a single outline both are the same, and it links to itself.
    o->outlines[firstNew].previous = lastNew;
    o->outlines[lastNew].next = firstNew;
    // Only a single copied outline is made into a wall; several outlines stay as copied. The ring
    // starts at point 0, so m is the whole array.
    if (enclosure && copied == 1) {
      const std::int32_t m = o->lastPoint + 1;
      appendReversedCopy(o, m);
      const std::int32_t inner = AppendOutlineOfPoints(o, newFace, 1, m, m - 1, 1);
      if (inner < 0) return failWith(window, index, 0, -2);
      o->outlines[firstNew].previous = o->outlines[firstNew].next = inner;
      o->outlines[inner].previous = o->outlines[inner].next = firstNew;
      if (!OffsetPointRun(window, index, 0, m - 1, firstDistance, 1, gEnclosureJustification) ||
          !OffsetPointRun(window, index, m, 2 * m - 1, secondDistance, 1, gEnclosureJustification))
        return failWith(window, index, 5, -1);
    }
  } else {
    std::int32_t m = 0;
    if (sourceKind == kSourceSegment) {
      const std::int32_t next = src->segments[entity].next;
      // The end record of an open outline has no edge to copy.
      if (next < 0) return failWith(window, index, 0, -1);
      o->points[++o->lastPoint] = src->points[src->segments[entity].startPoint];
      o->points[++o->lastPoint] = src->points[src->segments[next].startPoint];
      m = 2;
    } else {
      m = static_cast<std::int32_t>(pointsOfOutlineWalk(src, outline, true, o));
      if (m < 0) return failWith(window, index, 0, -1);
    }
    // The clean argument is not read for open sources: a plain copy keeps all its points, while a
    // wall is cleaned in any case because its offset lines have to cross.
    if (enclosure) {
      if (!CleanInputLine(window, index, 0, 0, &m)) return failWith(window, index, 2, -1);
      appendReversedCopy(o, m);
      if (AppendOutlineOfPoints(o, newFace, 0, 2 * m, -1, 1) < 0) return failWith(window, index, 0, -2);
      const double width = gEnclosureJustification == kJustifyCenter ? gEnclosureWallWidth / 2 : gEnclosureWallWidth;
      if (!OffsetPointRun(window, index, 0, 2 * m - 1, width, 0, gEnclosureJustification))
        return failWith(window, index, 5, -1);
    } else if (AppendOutlineOfPoints(o, newFace, 0, m, -1, 0) < 0) {
      return failWith(window, index, 0, -2);
    }
  }
  finishShape(window, index, enclosure ? kOriginEnclosureWall : kOriginGenerated);
  DrawNewObjectInViews(window, index);
  return index;
}
