/*
 * Moves a picked source point, segment, loop, face or object so that it meets a picked
 * destination. DoAttachTool collects and orders two picks, records undo and dispatches on their
 * kind. Segments and loops are copied into a table of work points, turned into a common frame on
 * the destination, and each turn is logged in a rotation list. The apply functions then replay
 * that list on the real points, make the length or size adjustment, and undo the first three turns
 * to return to model space. Type 2 carries the whole object along; type 1 moves only the picked
 * points.
 */
#include "tools/edit/attach.h"

#include <cmath>
#include <new>

#include "base/errors.h"
#include "input/operandpicks.h"
#include "model/picklist.h"
#include "materials/attributes.h"
#include "model/activetool.h"
#include "model/colors.h"
#include "model/lines2d.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/projection.h"
#include "model/undo.h"
#include "model/windows.h"
#include "tools/edit/objectcopy.h"
#include "tools/options/inputdialogs.h"
#include "ui/toolprompts.h"
#include "views/objectdraw.h"
#include "views/projectpoints.h"

namespace {

constexpr std::int16_t kAttachMessages = 133;
constexpr std::int16_t kAttachControlledPart = 13;
constexpr std::int16_t kAttachNeedsTwo = 14;
constexpr std::int16_t kAttachLevelsDiffer = 15;
constexpr std::int16_t kAttachGroupLevel = 16;
constexpr std::int16_t kAttachBadOperand = 17;
constexpr std::int16_t kAttachNoReferenceSegments = 23;
// Not quite a half turn: the small difference shows in the result, as it always has.
constexpr double kAttachHalfTurn = 3.14159;
// Axis codes stored in the rotation list. Zero is left free because it marks a disabled entry,
// which the apply functions skip.
constexpr std::int32_t kAttachAboutZ = 1;
constexpr std::int32_t kAttachAboutY = 2;
constexpr std::int32_t kAttachAboutX = 3;

// Logs one turn for later replay. The list holds ten entries, indexes 0 to 9, and a turn offered
// when it is full is dropped silently. AttachLoops needs at most eight: three for each frame and
// two half turns.
void AttachAppend(AttachRotationList& list, std::int32_t axis, double angle) {
  if (list.last >= 9) return;
  ++list.last;
  list.angles[list.last] = angle;
  list.axes[list.last] = axis;
}

// With a = atan2(y, x), the turn about Z brings a point onto the positive X axis: (0, 2) gives a
// quarter turn, so x = 0*0 + 2*1 = 2 and y = 0. About Y the same effect needs the negated atan2(z,
// x), which is why AlignWorkFrame changes the sign there. An unknown axis leaves the point alone.
void AttachRotate(double* x, double* y, double* z, std::int32_t axis, double a) {
  const double c = std::cos(a), s = std::sin(a);
  const double px = *x, py = *y, pz = *z;
  switch (axis) {
    case kAttachAboutZ:
      *x = px * c + py * s;
      *y = py * c - px * s;
      break;
    case kAttachAboutY:
      *x = px * c - pz * s;
      *z = pz * c + px * s;
      break;
    case kAttachAboutX:
      *z = pz * c - py * s;
      *y = py * c + pz * s;
      break;
    default:
      break;
  }
}

// The matrix (row vectors) that turns a point as AttachRotate does.
void AttachRotationMatrix(std::int32_t axis, double angle, Matrix4* m) {
  SetIdentityMatrix(m);
  for (int row = 0; row < 3; ++row) {
    // Each row is the image of one unit vector, so the matrix cannot drift from AttachRotate's
    // sign convention. A quarter turn about Z gives first row (0, -1, 0) and second row (1, 0, 0).
    double v[3] = {row == 0 ? 1.0 : 0.0, row == 1 ? 1.0 : 0.0, row == 2 ? 1.0 : 0.0};
    AttachRotate(&v[0], &v[1], &v[2], axis, angle);
    for (int col = 0; col < 3; ++col) m->m[row][col] = v[col];
  }
}

// Points are row vectors, so the matrix multiplied on the right acts after what has been
// accumulated. The product is built in a temporary because the accumulated matrix is also an
// input.
void AttachMultiply(Matrix4* accumulated, const Matrix4* next) {
  Matrix4 temp;
  MultiplyMatrices(accumulated, next, &temp);
  *accumulated = temp;
}

void AttachTranslate(Matrix4* accumulated, double x, double y, double z) {
  Matrix4 t;
  const ModelPoint d{x, y, z};
  MakeTranslationMatrix(&t, &d);
  AttachMultiply(accumulated, &t);
}

// Disables turns by clearing the axis instead of removing the entry. The positions must hold,
// since the apply functions treat entries 0 to 2 as the frame's own turns and reverse just those.
void DisableSmallRotations(AttachRotationList& list, double below) {
  for (std::int16_t i = 0; i <= list.last; ++i)
    if (std::fabs(list.angles[i]) < below) list.axes[i] = 0;
}

// Everything the apply functions need besides the turns. Offsets and scales are measured in the
// turned frame, not in model axes, so they must be applied between the forward turns and the
// reversed ones. The code selects which of them are used; 0 means neither.
struct AttachAdjust {
  ModelPoint t;       // the source's shift onto the destination
  ModelPoint origin;  // the frame's origin
  double sx, sy, ox, oy;
  std::int16_t code;
};

// The whole object moved, turned and adjusted; the points of the records take the
// records' own adjustment.
void ApplyAttachMatrix(std::int16_t window, std::int32_t object, const AttachAdjust& a,
                       const AttachRotationList& list, const std::vector<AttachWorkRecord>& records,
                       std::int32_t first, std::int32_t last) {
  Matrix4 a0;
  SetIdentityMatrix(&a0);
  // A source point lying at origin + t lands on zero, the corner or end shared with the
  // destination. The turns that follow pivot there, so it stays fixed until the adjustment.
  AttachTranslate(&a0, -(a.t.x + a.origin.x), -(a.t.y + a.origin.y), -(a.t.z + a.origin.z));
  for (std::int16_t i = 0; i <= list.last; ++i) {
    if (list.axes[i] == 0) continue;
    Matrix4 r;
    AttachRotationMatrix(list.axes[i], list.angles[i], &r);
    AttachMultiply(&a0, &r);
  }
  Matrix4 others, own;
  SetIdentityMatrix(&others);
  SetIdentityMatrix(&own);
  // Codes 1 and 2 shift everything, along X or along X and Y. Code 4 scales everything. Code 3
  // splits the object: the points of the records are scaled while the rest is only shifted, which
  // is the case that needs two matrices.
  switch (a.code) {
    case 1:
      SetMatrixTranslation(&others, a.ox, 0, 0);
      own = others;
      break;
    case 2:
      SetMatrixTranslation(&others, a.ox, a.oy, 0);
      own = others;
      break;
    case 3:
      SetMatrixScale(&own, a.sx, a.sy, 1);
      SetMatrixTranslation(&others, a.ox, a.oy, 0);
      break;
    case 4:
      SetMatrixScale(&others, a.sx, a.sy, 1);
      own = others;
      break;
    default:
      break;
  }
  Matrix4 mr = a0, mc = a0;
  AttachMultiply(&mr, &others);
  AttachMultiply(&mc, &own);
  // Only the first three turns are reversed, last one first, because they merely brought the
  // destination into the working frame. Later entries turn the source relative to the destination
  // and must remain in the result.
  for (std::int16_t i = static_cast<std::int16_t>(list.last < 2 ? list.last : 2); i >= 0; --i) {
    if (list.axes[i] == 0) continue;
    Matrix4 r;
    AttachRotationMatrix(list.axes[i], -list.angles[i], &r);
    AttachMultiply(&mr, &r);
    AttachMultiply(&mc, &r);
  }
  AttachTranslate(&mr, a.origin.x, a.origin.y, a.origin.z);
  AttachTranslate(&mc, a.origin.x, a.origin.y, a.origin.z);

  ObjectRecord* o = &gWindowRecords[window].project.objects[object];
  // Rounded objects and objects with controls take a single matrix throughout, so their record
  // points follow the rest of the object even under code 3.
  const bool recordsApart = !o->rounding && !o->controls;
  std::vector<std::pair<std::int32_t, ModelPoint>> kept;
  if (recordsApart)
    for (std::int32_t r = first; r <= last; ++r) {
      // The coordinates are saved before TransformObject changes them, as the second matrix must
      // start from the untransformed point. A point listed twice is harmless: both entries hold
      // the same original and give the same result.
      const std::int32_t p = records[static_cast<std::size_t>(r)].point;
      if (p >= 0 && p <= o->lastPoint) kept.emplace_back(p, o->points[p]);
    }
  // Everything attached to the object goes along, as with any transformation: a text
  // placement left behind would rebuild, frame and fit the text where it stood before,
  // and an instance is drawn from its own placement, not from its points.
  TransformObject(window, object, &mr, 0, 0);
  // The object is looked up again after the transformation instead of relying on the earlier
  // pointer.
  o = &gWindowRecords[window].project.objects[object];
  for (auto& [p, original] : kept) {
    ModelPoint q = original;
    TransformPoint(&mc, &q);
    o->points[p] = q;
  }
}

// Only the points of the records move.
void ApplyAttachToPart(std::int16_t window, std::int32_t object, const AttachAdjust& a,
                       const AttachRotationList& list, const std::vector<AttachWorkRecord>& records,
                       std::int32_t first, std::int32_t last) {
  ObjectRecord* o = &gWindowRecords[window].project.objects[object];
  // Points are changed in place here, so one that appears in two records would be moved twice
  // without this flag.
  std::vector<bool> moved(static_cast<std::size_t>(o->lastPoint + 1), false);
  for (std::int32_t r = first; r <= last; ++r) {
    const std::int32_t index = records[static_cast<std::size_t>(r)].point;
    if (index < 0 || index > o->lastPoint || moved[static_cast<std::size_t>(index)]) continue;
    moved[static_cast<std::size_t>(index)] = true;
    ModelPoint& p = o->points[index];
    double x = p.x - (a.origin.x + a.t.x), y = p.y - (a.origin.y + a.t.y), z = p.z - (a.origin.z + a.t.z);
    // Same sequence as ApplyAttachMatrix, worked on one vector at a time. RotateVectorAboutAxis
    // ignores turns under 0.01 radian, in this loop and in the reversing one alike.
    for (std::int16_t i = 0; i <= list.last; ++i)
      if (list.axes[i] != 0) RotateVectorAboutAxis(&x, &y, &z, list.axes[i], list.angles[i]);
    switch (a.code) {
      case 1:
        x += a.ox;
        break;
      case 2:
        x += a.ox, y += a.oy;
        break;
      // Codes 3 and 4 coincide because they differ only in how the remaining points are treated,
      // and those do not move here.
      case 3:
      case 4:
        x *= a.sx, y *= a.sy;
        break;
      default:
        break;
    }
    for (std::int16_t i = static_cast<std::int16_t>(list.last < 2 ? list.last : 2); i >= 0; --i)
      if (list.axes[i] != 0) RotateVectorAboutAxis(&x, &y, &z, list.axes[i], -list.angles[i]);
    p = ModelPoint{a.origin.x + x, a.origin.y + y, a.origin.z + z};
  }
}

// Answers null unless the object has a projection with at least one point. Callers must still
// compare their point indexes with lastPoint before reading the coordinate pairs.
const ProjectionRecord* AttachProjection(std::int16_t window, std::int32_t object) {
  const WindowRecord& w = gWindowRecords[window];
  if (object < 0 || object > w.lastProjection || !w.projections) return nullptr;
  const ProjectionRecord* r = &w.projections[object];
  return r->lastPoint >= 0 && r->points ? r : nullptr;
}

// The segment's two ends, the one nearer to the click first, measured along the
// screen axis on which the segment is longer.
void SegmentEndsByClick(std::int16_t window, std::int32_t object, const std::int32_t click[2], std::int32_t segment,
                        std::int32_t* first, std::int32_t* second) {
  const ObjectRecord& o = gWindowRecords[window].project.objects[object];
  const SegmentRecord& s = o.segments[segment];
  // A segment stores only its start point, so its other end is the start of its neighbour. The
  // last segment of an open chain has no next and uses the previous one; a lone segment yields the
  // same point twice.
  const std::int32_t other = s.next >= 0 ? s.next : s.previous;
  *first = s.startPoint;
  *second = other >= 0 ? o.segments[other].startPoint : s.startPoint;
  const ProjectionRecord* r = AttachProjection(window, object);
  // Without a click or a usable projection the ends keep their stored order.
  if (!r || !click || *first > r->lastPoint || *second > r->lastPoint) return;
  const double ax = r->points[2 * *first], ay = r->points[2 * *first + 1];
  const double bx = r->points[2 * *second], by = r->points[2 * *second + 1];
  // For ends at (10, 10) and (110, 30) and a click at (100, 12), X is the longer axis; the
  // distances are 90 and 10, so the ends are swapped. Equal distances keep the stored order.
  const bool alongX = std::fabs(bx - ax) > std::fabs(by - ay);
  const double c = alongX ? click[0] : click[1];
  const double da = std::fabs((alongX ? ax : ay) - c), db = std::fabs((alongX ? bx : by) - c);
  if (db < da) std::swap(*first, *second);
}

// Answers the segment whose edge is nearest to the click, or -1 when the object has no projection
// or no edge qualifies. The first edge found wins a tie.
std::int32_t LoopSegmentNearClick(std::int16_t window, std::int32_t object, std::int32_t outline,
                                  const std::int32_t click[2]) {
  const ObjectRecord& o = gWindowRecords[window].project.objects[object];
  const ProjectionRecord* r = AttachProjection(window, object);
  if (!r) return -1;
  // The nearest edge of the loop whose foot lies within it, up to 1000 pixels away.
  double best = 1000;
  std::int32_t found = -1;
  const std::int32_t start = o.outlines[outline].firstSegment;
  std::int32_t s = start;
  // The guard ends the walk after as many steps as the object has segments, even if the links
  // never return to the start. An open outline ends at its last segment.
  for (std::int32_t guard = 0; s >= 0 && guard <= o.lastSegment; ++guard) {
    const std::int32_t next = o.segments[s].next;
    if (next < 0) break;
    const std::int32_t a = o.segments[s].startPoint, b = o.segments[next].startPoint;
    if (a <= r->lastPoint && b <= r->lastPoint) {
      double fx, fy, d;
      if (ProjectPointOnSegment2D(click[0], click[1], r->points[2 * a], r->points[2 * a + 1], r->points[2 * b],
                                  r->points[2 * b + 1], best, &fx, &fy, &d) &&
          d < best) {
        best = d;
        found = s;
      }
    }
    s = next;
    if (s == start) break;
  }
  return found;
}

// Entries 0 to m are the destination loop and the rest the source; both must be non-empty, which
// AttachLoops checks. The offsets join the two centroids. The scales compare the first point of
// each loop, which correspond: a destination point 4 from its centroid against a source point 2
// from its own gives 2. A source distance of 0.001 or less gives 1, avoiding a huge or undefined
// ratio.
void FitFaceCentroids(const std::vector<AttachWorkRecord>& w, std::int32_t m, double* dx, double* dy, double* sx,
                      double* sy) {
  double dmx = 0, dmy = 0, smx = 0, smy = 0;
  const std::int32_t last = static_cast<std::int32_t>(w.size()) - 1;
  for (std::int32_t i = 0; i <= m; ++i) dmx += w[i].x, dmy += w[i].y;
  for (std::int32_t i = m + 1; i <= last; ++i) smx += w[i].x, smy += w[i].y;
  dmx /= (m + 1), dmy /= (m + 1);
  smx /= (last - m), smy /= (last - m);
  *dx = dmx - smx;
  *dy = dmy - smy;
  const double nx = w[m + 1].x - smx, ny = w[m + 1].y - smy;
  *sx = std::fabs(nx) <= 0.001 ? 1 : (w[0].x - dmx) / nx;
  *sy = std::fabs(ny) <= 0.001 ? 1 : (w[0].y - dmy) / ny;
}

// Zero counts as positive, so a point on the axis matches a positive one but not a negative one.
bool SameSign(double a, double b) { return (a >= 0) == (b >= 0); }

// Refuses the operation and drops the picks, so the next use of the tool starts with an empty
// list.
std::int16_t AttachReport(std::int16_t window, std::int16_t message) {
  ShowError(kAttachMessages, message);
  ClearPickList(window, gWindowRecords[window].pickList, 1);
  return -1;
}

}  // namespace

// Both bounds are inclusive, and the upper one is cut to the table's size. The turn is not logged:
// callers must pass the same axis and angle to AttachAppend, or the real points will not follow
// the work points.
void RotateWorkPoints(std::vector<AttachWorkRecord>& records, std::int32_t first, std::int32_t last,
                      std::int32_t axis, double angle) {
  for (std::int32_t i = first; i <= last && i < static_cast<std::int32_t>(records.size()); ++i)
    AttachRotate(&records[i].x, &records[i].y, &records[i].z, axis, angle);
}

void RotateVectorAboutAxis(double* x, double* y, double* z, std::int32_t axis, double angle) {
  if (std::fabs(angle) < 0.01) return;
  AttachRotate(x, y, z, axis, angle);
}

// Expects point k at the origin. Two turns lay point k - 1 on the X axis, and a third about X
// brings point k + 1 into the XY plane without disturbing it. A coordinate within 1e-8 of zero
// gives no turn, so a point already on the negative X axis stays there. Three entries are always
// offered to the list, zero angles included, which keeps the frame's turns at fixed positions.
void AlignWorkFrame(std::vector<AttachWorkRecord>& w, AttachRotationList& list, std::int32_t k, std::int32_t first,
                    std::int32_t last) {
  double a = std::fabs(w[k - 1].y) <= 1e-8 ? 0 : std::atan2(w[k - 1].y, w[k - 1].x);
  RotateWorkPoints(w, first, last, kAttachAboutZ, a);
  AttachAppend(list, kAttachAboutZ, a);
  a = std::fabs(w[k - 1].z) <= 1e-8 ? 0 : -std::atan2(w[k - 1].z, w[k - 1].x);
  RotateWorkPoints(w, first, last, kAttachAboutY, a);
  AttachAppend(list, kAttachAboutY, a);
  a = std::fabs(w[k + 1].z) <= 1e-8 ? 0 : std::atan2(w[k + 1].z, w[k + 1].y);
  RotateWorkPoints(w, first, last, kAttachAboutX, a);
  AttachAppend(list, kAttachAboutX, a);
}

std::int16_t AttachSegment(std::int16_t window, std::int32_t source, std::int32_t sourceSegment,
                           std::int32_t destination, std::int32_t destinationSegment, const std::int32_t sourceClick[2],
                           const std::int32_t destinationClick[2], std::int16_t type) {
  std::int32_t s1, s2, d1, d2;
  SegmentEndsByClick(window, source, sourceClick, sourceSegment, &s1, &s2);
  SegmentEndsByClick(window, destination, destinationClick, destinationSegment, &d1, &d2);
  const ProjectModel& project = gWindowRecords[window].project;
  const ModelPoint S1 = project.objects[source].points[s1], S2 = project.objects[source].points[s2];
  const ModelPoint D1 = project.objects[destination].points[d1], D2 = project.objects[destination].points[d2];
  // The shift that brings the source's clicked end onto the destination's. The work table then
  // holds the destination's far end, the shared end at zero, and the source's far end relative to
  // its near one.
  const ModelPoint t{S1.x - D1.x, S1.y - D1.y, S1.z - D1.z};
  std::vector<AttachWorkRecord> w = {{D2.x - D1.x, D2.y - D1.y, D2.z - D1.z, -1},
                                     {0, 0, 0, -1},
                                     {S2.x - t.x - D1.x, S2.y - t.y - D1.y, S2.z - t.z - D1.z, -1}};
  AttachRotationList list;
  AlignWorkFrame(w, list, 1, 0, 2);
  // The frame only put the source's far end in the XY plane. This turn, applied to the source
  // alone, lays it on the X axis beside the destination.
  if (std::fabs(w[2].y) > 0.05) {
    const double a = std::atan2(w[2].y, w[2].x);
    RotateWorkPoints(w, 2, 2, kAttachAboutZ, a);
    AttachAppend(list, kAttachAboutZ, a);
  }
  // Both segments must run the same way from the shared end. If they point to opposite sides, or
  // one has no length along X, the source gets a half turn.
  if (!((w[2].x > 0 && w[0].x > 0) || (w[2].x < 0 && w[0].x < 0))) {
    RotateWorkPoints(w, 2, 2, kAttachAboutZ, kAttachHalfTurn);
    AttachAppend(list, kAttachAboutZ, kAttachHalfTurn);
  }
  // For a destination of length 10 and a source of length 4, half is 3 and ratio 2.5. Shifting by
  // 3 puts the source at 3 to 7, centred on the destination; scaling by 2.5 makes it span 0 to 10.
  const double half = (w[0].x - w[2].x) / 2;
  const double ratio = std::fabs(w[2].x) <= 0.001 ? 1 : w[0].x / w[2].x;
  DisableSmallRotations(list, 0.0001);
  // The geometry is finished, so the first two records are reused to name the source points to
  // move. The apply functions read only the point index from a record.
  w[0].point = s1;
  w[1].point = s2;
  // Setting 1 becomes code 0, no adjustment, and 2 becomes code 1, the centring shift. Settings 3
  // and 4 pass unchanged as the scaling codes.
  const std::int16_t code = static_cast<std::int16_t>(gAttachSegmentAdjust < 3 ? gAttachSegmentAdjust - 1
                                                                               : gAttachSegmentAdjust);
  const AttachAdjust adjust{t, D1, ratio, 1, half, 0, code};
  if (type == 2)
    ApplyAttachMatrix(window, source, adjust, list, w, 0, 1);
  else
    ApplyAttachToPart(window, source, adjust, list, w, 0, 1);
  return 0;
}

std::int16_t AttachLoops(std::int16_t window, std::int32_t source, std::int32_t sourceOutline,
                         std::int32_t destination, std::int32_t destinationOutline, const std::int32_t* sourceClick,
                         const std::int32_t* destinationClick, std::int16_t type) {
  const ProjectModel& project = gWindowRecords[window].project;
  const ObjectRecord& so = project.objects[source];
  const ObjectRecord& dobj = project.objects[destination];
  const std::int32_t sFirst = so.outlines[sourceOutline].firstSegment;
  const std::int32_t dFirst = dobj.outlines[destinationOutline].firstSegment;
  // A first segment with no previous one means an open outline, which has no face to fit.
  if (sFirst < 0 || dFirst < 0 || so.segments[sFirst].previous < 0 || dobj.segments[dFirst].previous < 0) {
    ShowError(kAttachMessages, kAttachBadOperand);
    return -1;
  }
  const std::int32_t sRef = sourceClick ? LoopSegmentNearClick(window, source, sourceOutline, sourceClick) : sFirst;
  const std::int32_t dRef =
      destinationClick ? LoopSegmentNearClick(window, destination, destinationOutline, destinationClick) : dFirst;
  if (sRef < 0 || dRef < 0) {
    ShowError(kAttachMessages, kAttachNoReferenceSegments);
    return -1;
  }
  // The destination loop backwards from its reference segment's end, then the
  // source loop forwards from its reference segment's start.
  // The work table is made once for the two loops: without room the operation ends.
  std::vector<AttachWorkRecord> w;
  try {
    // Each walk adds at most one record per segment of its object, so the pushes below stay within
    // this reservation and cannot run out of memory halfway.
    w.reserve(static_cast<std::size_t>(dobj.lastSegment) + static_cast<std::size_t>(so.lastSegment) + 7);
  } catch (const std::bad_alloc&) {
    ReportMemoryError(37, 1);
    return -1;
  }
  // The loops are read in opposite directions so that they meet facing each other. Record 0, the
  // destination edge's end, pairs with record m + 1, the source edge's start; record 1 pairs with
  // m + 2, and the loops' last records pair as well.
  const std::int32_t dStart = dobj.segments[dRef].next;
  std::int32_t s = dStart;
  for (std::int32_t guard = 0; s >= 0 && guard <= dobj.lastSegment; ++guard) {
    const ModelPoint& p = dobj.points[dobj.segments[s].startPoint];
    w.push_back({p.x, p.y, p.z, dobj.segments[s].startPoint});
    s = dobj.segments[s].previous;
    if (s == dStart) break;
  }
  const std::int32_t m = static_cast<std::int32_t>(w.size()) - 1;
  s = sRef;
  for (std::int32_t guard = 0; s >= 0 && guard <= so.lastSegment; ++guard) {
    const ModelPoint& p = so.points[so.segments[s].startPoint];
    w.push_back({p.x, p.y, p.z, so.segments[s].startPoint});
    s = so.segments[s].next;
    if (s == sRef) break;
  }
  const std::int32_t last = static_cast<std::int32_t>(w.size()) - 1;
  // At least three points are needed on each side: alignment reads the reference edge and the
  // point after it.
  if (m < 2 || last - m < 3) {
    ShowError(kAttachMessages, kAttachBadOperand);
    return -1;
  }
  // The start of the destination's edge meets the end of the source's edge, in keeping with the
  // opposed directions.
  const ModelPoint origin = dobj.points[dobj.segments[dRef].startPoint];
  const ModelPoint sEnd = so.points[so.segments[so.segments[sRef].next].startPoint];
  const ModelPoint t{sEnd.x - origin.x, sEnd.y - origin.y, sEnd.z - origin.z};
  for (std::int32_t i = 0; i <= last; ++i) {
    w[i].x -= origin.x, w[i].y -= origin.y, w[i].z -= origin.z;
    if (i > m) w[i].x -= t.x, w[i].y -= t.y, w[i].z -= t.z;
  }
  AttachRotationList list;
  // The first alignment turns both loops into the destination's frame and fills entries 0 to 2,
  // the ones reversed later. The second turns only the source. Their order must not change.
  AlignWorkFrame(w, list, 1, 0, last);
  AlignWorkFrame(w, list, m + 2, m + 1, last);
  // The reference edges now coincide, but the source may still be mirrored against the
  // destination. The last records are corresponding neighbours, so their signs tell: a half turn
  // about Y reverses X, and one about X reverses Y.
  if (!SameSign(w[m].x, w[last].x)) {
    RotateWorkPoints(w, m + 1, last, kAttachAboutY, kAttachHalfTurn);
    AttachAppend(list, kAttachAboutY, kAttachHalfTurn);
  }
  if (!SameSign(w[m].y, w[last].y)) {
    RotateWorkPoints(w, m + 1, last, kAttachAboutX, kAttachHalfTurn);
    AttachAppend(list, kAttachAboutX, kAttachHalfTurn);
  }
  double dx, dy, sx, sy;
  FitFaceCentroids(w, m, &dx, &dy, &sx, &sy);
  DisableSmallRotations(list, 0.0001);
  const AttachAdjust adjust{t, origin, sx, sy, dx, dy, gAttachFaceAdjust};
  if (type == 2)
    ApplyAttachMatrix(window, source, adjust, list, w, m + 1, last);
  else
    ApplyAttachToPart(window, source, adjust, list, w, m + 1, last);
  return 0;
}

// Leaves the source where it is and attaches one copy of it to each face of the destination, using
// the first outline of the copy's face 0. A failure stops the loop, and copies already attached
// remain.
std::int16_t AttachObjectToFaces(std::int16_t window, std::int32_t source, std::int32_t destination,
                                 std::int16_t type) {
  const std::int32_t faces = gWindowRecords[window].project.objects[destination].lastFace;
  for (std::int32_t f = 0; f <= faces; ++f) {
    const std::int32_t copy = DuplicateObject(window, source);
    if (copy < 0) return -1;
    if (UpdateObjectProjection(window, copy) == 0) {
      ReportMemoryError(10, 112);
      return -1;
    }
    ObjectRecord* o = &gWindowRecords[window].project.objects[copy];
    const WindowColorTable* colors = gWindowRecords[window].colorTable;
    SetObjectAttributeShort(o, colors ? colors->currentColor : 1, kTagColor);
    RecordUndoStep(window, kStepCreated, copy);
    ++gUndoStepCount;
    if (o->lastFace < 0) return -1;
    // Looked up after the duplication, because adding an object may move the object table.
    const ObjectRecord& d = gWindowRecords[window].project.objects[destination];
    // With no clicks, the first segment of each outline serves as its reference edge.
    if (AttachLoops(window, copy, o->faces[0].firstOutline, destination, d.faces[f].firstOutline, nullptr, nullptr,
                    type) < 0)
      return -1;
    DrawNewObjectInViews(window, copy);
  }
  return 0;
}

// Answers 0 when done or when picking ends early, and -1 on refusal or failure. The checks on the
// picks come before any undo step or copy, so a refused pair leaves the model unchanged.
std::int16_t DoAttachTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t type) {
  PickList* list = gWindowRecords[window].pickList;
  // With nothing picked, this click selects the source and a second pick is awaited; with one
  // entity already picked, the click supplies the other.
  if (list->last < 0) {
    if (!PickEntitiesFromClick(window, h, v, 0, 1, -1)) return 0;
    ShowToolPrompt(-1, -2);
    if (!PickMoreEntities(window, 1, 1, -1)) return 0;
  } else if (list->last == 0) {
    if (!PickEntitiesFromClick(window, h, v, 0, 1, -1)) return 0;
  }
  list = gWindowRecords[window].pickList;
  if (list->last < 0) return 0;
  for (std::int16_t i = 0; i <= list->last; ++i)
    if (list->entries[i].kind == kPickGroup) return AttachReport(window, kAttachGroupLevel);
  if (list->last != 1) return AttachReport(window, kAttachNeedsTwo);
  if (OperandKind(list->entries[0].kind) != OperandKind(list->entries[1].kind))
    return AttachReport(window, kAttachLevelsDiffer);

  gUndoStepCount = 0;
  // The partition routine works on the list named by this global, so it is pointed at the window's
  // picks for the sort and restored afterwards. Entry 0 is then the source and entry 1 the
  // destination.
  PickList* savedPartition = gPartitionPickList;
  gPartitionPickList = list;
  QuickSortRange(0, 1, PartitionPickListByOrder);
  gPartitionPickList = savedPartition;
  const PickEntry src = list->entries[0], dst = list->entries[1];
  const std::int16_t kind = OperandKind(src.kind);
  if (kind == kPickHole) return AttachReport(window, kAttachBadOperand);
  {
    const ObjectRecord& so = gWindowRecords[window].project.objects[src.object];
    // Type 1 would move single points of a shape governed by rounding or controls, so it is
    // refused; type 2 moves such an object whole.
    if (type == 1 && (so.rounding || (so.controls && so.lastControl >= 0)))
      return AttachReport(window, kAttachControlledPart);
  }

  std::int32_t source = src.object;
  // Whole objects are never duplicated here, since AttachObjectToFaces makes its own copies.
  const bool inPlace = kind == kPickObject || gTransformCopyMode == 0;
  if (!inPlace) {
    const std::int32_t copy = DuplicateObject(window, src.object);
    if (copy < 0) return -1;
    // The copy needs its own projection before attaching, because the click tests look up the
    // source's screen points by object number.
    if (UpdateObjectProjection(window, copy) == 0) {
      ReportMemoryError(10, 111);
      return -1;
    }
    const WindowColorTable* colors = gWindowRecords[window].colorTable;
    SetObjectAttributeShort(&gWindowRecords[window].project.objects[copy], colors ? colors->currentColor : 1,
                            kTagColor);
    source = copy;
    RecordUndoStep(window, kStepCreated, copy);
  } else {
    // Recorded before the geometry changes.
    RecordUndoStep(window, kStepPickedChanged, 0);
  }
  ++gUndoStepCount;

  std::int16_t result = 0;
  // Fetched after the possible duplication, which may move the object table.
  ObjectRecord* so = &gWindowRecords[window].project.objects[source];
  const ObjectRecord* dobj = &gWindowRecords[window].project.objects[dst.object];
  switch (kind) {
    case kPickPoint: {
      const ModelPoint s = so->points[src.subEntity], d = dobj->points[dst.subEntity];
      if (type == 1) {
        so->points[src.subEntity] = d;
      } else {
        const ModelPoint shift{d.x - s.x, d.y - s.y, d.z - s.z};
        Matrix4 m;
        MakeTranslationMatrix(&m, &shift);
        TransformObject(window, source, &m, 0, 0);
      }
      break;
    }
    case kPickSegment:
      result = AttachSegment(window, source, src.subEntity, dst.object, dst.subEntity, src.click1, dst.click1, type);
      break;
    case kPickObject:
      result = AttachObjectToFaces(window, source, dst.object, type);
      break;
    case kPickOutline:
    case kPickFace: {
      const std::int32_t so2 = kind == kPickOutline ? src.subEntity : so->faces[src.subEntity].firstOutline;
      const std::int32_t do2 = kind == kPickOutline ? dst.subEntity : dobj->faces[dst.subEntity].firstOutline;
      result = AttachLoops(window, source, so2, dst.object, do2, src.click1, dst.click1, type);
      break;
    }
    default:
      break;
  }
  // AttachObjectToFaces has already drawn its copies, so only the other kinds are drawn here.
  if (kind != kPickObject) {
    if (inPlace)
      RedrawObjectInViews(window, source, 2);
    else
      DrawNewObjectInViews(window, source);
  }
  // Joins the steps into one undo. Attaching an object to three faces counts the step above plus
  // three creations, so four are grouped.
  if (gUndoStepCount > 1) RecordUndoStep(window, kStepCompound, gUndoStepCount);
  ClearPickList(window, gWindowRecords[window].pickList, 1);
  return result < 0 ? -1 : 0;
}
