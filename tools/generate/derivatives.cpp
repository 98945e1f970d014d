/*
 * Turns face 0 of a source object into new faces by extruding it, drawing it to an apex, revolving
 * it or making an enclosure. BuildDerivativeObject drives it all: it checks the source, sizes and
 * reserves the arrays through DerivativeSizes, lets one builder append points, caps and side
 * faces, then pairs segments and copies attributes. The builders find points by index arithmetic,
 * so each level must be copied before the caps and sides that use it. A first call creates an
 * object and keeps its index in file state; later calls append to that object and are rolled back
 * to their starting counts on failure.
 */
#include "tools/generate/derivatives.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "materials/attributes.h"
#include "model/arrays.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "solids/triangulate.h"
#include "tools/generate/revolution.h"
#include "tools/generate/sourceshapes.h"
#include "tools/options/generationdialogs.h"
#include "tools/options/modelingdialogs.h"
#include "tools/options/toolstate.h"
#include "views/objectdraw.h"
#include "views/planes.h"

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// The operation's current object (faces of one operand stored as one object).
std::int32_t gCurrentDerivative = -1;
// The first face the running build appended: the caps it marks start here.
std::int32_t gFirstBuiltFace = 0;

// The pointer holds only until the object array grows, so callers fetch it again after any step
// that can move the records.
ObjectRecord* objectAt(std::int16_t window, std::int32_t index) {
  return &gWindowRecords[window].project.objects[index];
}

// Calls f(outline) for each outline of the face in ring order.
template <class F>
void eachOutline(const ObjectRecord* o, std::int32_t face, F f) {
  // The step count bounds the walk at one visit per outline record, so a damaged ring cannot loop
  // forever. The next link is read after f has run, so a callback that relinks the outline changes
  // where the walk goes.
  const std::int32_t first = o->faces[face].firstOutline;
  std::int32_t outline = first;
  for (std::int32_t steps = 0; outline >= 0 && outline <= o->lastOutline && steps <= o->lastOutline; ++steps) {
    f(outline);
    outline = o->outlines[outline].next;
    if (outline == first) break;
  }
}

// Calls f(segment) for each segment record of the outline from its first.
template <class F>
void eachSegment(const ObjectRecord* o, std::int32_t outline, F f) {
  // A closed outline ends when the walk is back at its first record, an open one when the next
  // link is negative.
  const std::int32_t first = o->outlines[outline].firstSegment;
  std::int32_t s = first;
  for (std::int32_t steps = 0; s >= 0 && s <= o->lastSegment && steps <= o->lastSegment; ++steps) {
    f(s);
    s = o->segments[s].next;
    if (s == first) break;
  }
}

std::int32_t segmentRecords(const ObjectRecord* o, std::int32_t outline) {
  std::int32_t n = 0;
  eachSegment(o, outline, [&](std::int32_t) { ++n; });
  return n;
}

// An open outline is known by its first segment having no previous one; an outline without
// segments counts as open.
bool outlineClosed(const ObjectRecord* o, std::int32_t outline) {
  const std::int32_t first = o->outlines[outline].firstSegment;
  return first >= 0 && o->segments[first].previous >= 0;
}

// Planes 0, 1 and 2 have z, x and y as their normals; any other plane takes its direction from the
// window.
void moveAlongNormal(std::int16_t window, std::int16_t plane, ModelPoint* p, double distance) {
  switch (plane) {
    case 0:
      p->z += distance;
      break;
    case 1:
      p->x += distance;
      break;
    case 2:
      p->y += distance;
      break;
    default:
      OffsetAlongArbitraryNormal(window, distance, p);
      break;
  }
}

// The counts of an object, to go back to when a build into it fails.
struct Counts {
  std::int32_t faces, outlines, segments, points;
};

Counts countsOf(const ObjectRecord* o) { return {o->lastFace, o->lastOutline, o->lastSegment, o->lastPoint}; }

// Lowering the last indices is enough to drop the appended records. Kept segments may have been
// paired with dropped ones, so those mates are cleared: with 24 segments kept (last index 23), a
// mate of 30 becomes -1.
void rollBack(ObjectRecord* o, const Counts& c) {
  o->lastFace = c.faces;
  o->lastOutline = c.outlines;
  o->lastSegment = c.segments;
  o->lastPoint = c.points;
  for (std::int32_t s = 0; s <= o->lastSegment; ++s)
    if (o->segments[s].mate > c.segments) o->segments[s].mate = -1;
}

// Unpairs the segments from first on and every segment paired with one of them.
void clearMatesFrom(ObjectRecord* o, std::int32_t first) {
  for (std::int32_t s = 0; s <= o->lastSegment; ++s)
    if (s >= first || o->segments[s].mate >= first) o->segments[s].mate = -1;
}

// The count is computed in 64 bits and clamped only for the message. The result is the -1 that
// DerivativeSizes passes on.
std::int16_t reportOverflow(std::int32_t part, std::int64_t count) {
  gInternalLimitFlag = 1;
  ReportMemoryError(part, count > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                                          : static_cast<std::int32_t>(count));
  return -1;
}

// Room for n more records of each kind in an object that already exists.
std::int16_t growExisting(ObjectRecord* o, std::int32_t faces, std::int32_t outlines, std::int32_t segments,
                          std::int32_t points) {
  if (GrowObjectFaces(o, faces)) {
    ReportMemoryError(kPartFaces, faces);
    return 1;
  }
  if (GrowObjectOutlines(o, outlines)) {
    ReportMemoryError(kPartOutlines, outlines);
    return 1;
  }
  if (GrowObjectSegments(o, segments)) {
    ReportMemoryError(kPartSegments, segments);
    return 1;
  }
  if (GrowObjectPoints(o, points)) {
    ReportMemoryError(kPartPoints, points);
    return 1;
  }
  return 0;
}

}  // namespace

std::int32_t DerivativeCurrentObject() { return gCurrentDerivative; }

// The sign of the height only gives the direction, so its size is compared. With both ends (4), a
// base of 10 and a top of 20, a height of 25 is refused and 30 passes. Returns 1 when the height
// will do, 0 after showing the message.
std::int16_t CheckEnclosureHeight(double height) {
  const double h = std::fabs(height);
  switch (gEnclosureEnds) {
    case 2:
      if (h < gEnclosureBaseThickness) {
        ShowError(kGenerationMessages, 30);
        return 0;
      }
      break;
    case 3:
      if (h < gEnclosureTopThickness) {
        ShowError(kGenerationMessages, 31);
        return 0;
      }
      break;
    case 4:
      if (h < gEnclosureTopThickness + gEnclosureBaseThickness) {
        ShowError(kGenerationMessages, 32);
        return 0;
      }
      break;
    default:
      break;
  }
  return 1;
}

// Appends one point for each segment record, in walk order. CapFace and SideFaces repeat the same
// walk and rely on the k-th record having the k-th new point, so the three must keep the same
// order.
void CopyFaceLevel(std::int16_t window, std::int16_t plane, const ObjectRecord* source, std::int32_t face,
                   ObjectRecord* target, double distance) {
  eachOutline(source, face, [&](std::int32_t outline) {
    eachSegment(source, outline, [&](std::int32_t s) {
      ModelPoint p = source->points[source->segments[s].startPoint];
      if (distance != 0) moveAlongNormal(window, plane, &p, distance);
      AddObjectPoint(target, &p);
    });
  });
}

// The apex is the average of the corners, moved along the normal. A square with corners (0,0),
// (4,0), (4,4), (0,4) and a distance of 3 in plane 0 gives (2,2,3). A face without corners gives
// the origin before the move.
void ApexPoint(std::int16_t window, std::int16_t plane, const ObjectRecord* source, std::int32_t face,
               ObjectRecord* target, double distance) {
  double sum[3] = {0, 0, 0};
  std::int32_t n = 0;
  eachOutline(source, face, [&](std::int32_t outline) {
    eachSegment(source, outline, [&](std::int32_t s) {
      const ModelPoint& p = source->points[source->segments[s].startPoint];
      sum[0] += p.x, sum[1] += p.y, sum[2] += p.z;
      ++n;
    });
  });
  ModelPoint apex{0, 0, 0};
  if (n > 0) {
    // A coordinate that sums to almost nothing is taken as exactly 0.
    apex.x = std::fabs(sum[0]) < 0.0001 ? 0 : sum[0] / n;
    apex.y = std::fabs(sum[1]) < 0.0001 ? 0 : sum[1] / n;
    apex.z = std::fabs(sum[2]) < 0.0001 ? 0 : sum[2] / n;
  }
  if (distance != 0) moveAlongNormal(window, plane, &apex, distance);
  AddObjectPoint(target, &apex);
}

// Builds a face over a level that CopyFaceLevel has already placed; pointBefore is the last point
// index before that level. The mark travels in the face's ring field until EnclosureTopAndBase
// reads and clears it.
void CapFace(const ObjectRecord* source, std::int32_t face, ObjectRecord* target, std::int32_t pointBefore,
             std::int16_t mark) {
  // The face is given the index its first outline is about to get, so that outline must be the
  // next one appended.
  const std::int32_t newFace = AppendFace(target, target->lastOutline + 1, mark, 0);
  if (newFace < 0) return;
  std::int32_t firstNew = -1, lastNew = -1;
  std::int32_t before = pointBefore;
  eachOutline(source, face, [&](std::int32_t outline) {
    const std::int32_t m = segmentRecords(source, outline);
    const std::int32_t added = AppendOutlineOfPoints(target, newFace, 1, m, before, outlineClosed(source, outline));
    // Moves on even when the outline could not be added, so that later outlines still meet their
    // own points.
    before += m;
    if (added < 0) return;
    if (firstNew < 0) firstNew = added;
    lastNew = added;
  });
  if (firstNew < 0) return;
  // Joins the ends of the outline ring; a single outline ends up linked to itself.
  target->outlines[firstNew].previous = lastNew;
  target->outlines[lastNew].next = firstNew;
}

// Makes one face per edge, with four corners between two levels or three corners up to the apex.
// In mode 4 the second level must directly follow the first in the point array. Returns 0 as soon
// as a face cannot be added.
std::int16_t SideFaces(const ObjectRecord* source, std::int32_t face, ObjectRecord* target, std::int32_t pointBefore,
                       std::int32_t apex, std::int16_t mode, std::int16_t twoSided) {
  std::int32_t total = 0;
  // The size of a whole level, over all outlines, is also the distance from a lower point to its
  // twin above.
  eachOutline(source, face, [&](std::int32_t outline) { total += segmentRecords(source, outline); });
  const std::int32_t base = pointBefore + 1;
  std::vector<std::int32_t> openFaces;  // the corners of the faces of open outlines, mode points each
  std::int32_t offset = 0;
  bool ok = true;
  eachOutline(source, face, [&](std::int32_t outline) {
    const std::int32_t m = segmentRecords(source, outline);
    const bool closed = outlineClosed(source, outline);
    for (std::int32_t j = 0; ok && j < m; ++j) {
      if (!closed && j == m - 1) break;  // the end record carries no edge
      const std::int32_t a = base + offset + j;
      // The last edge of a closed outline returns to that outline's first point. For a triangle
      // whose level starts at point 0, total is 3: the first face is 0, 1, 4, 3 and the last 2, 0,
      // 3, 5.
      const std::int32_t b = j + 1 < m ? a + 1 : base + offset;
      std::int32_t corners[4] = {a, b, b + total, a + total};
      if (mode == 3) corners[2] = apex;
      ok = AddFace(target, mode, corners) != 0;
      if (!closed) openFaces.insert(openFaces.end(), corners, corners + mode);
    }
    offset += m;
  });
  if (!ok) return 0;
  if (twoSided && !openFaces.empty()) {
    // Pairs the front faces among themselves while they are the only ones present; the backs added
    // next run over the same points.
    LinkMateSegments(target);
    for (std::size_t k = 0; k < openFaces.size(); k += static_cast<std::size_t>(mode)) {
      std::int32_t reversed[4];
      // The same corners in the opposite order make the back of the face, so no further points are
      // needed.
      for (std::int16_t i = 0; i < mode; ++i) reversed[i] = openFaces[k + static_cast<std::size_t>(mode - 1 - i)];
      if (!AddFace(target, mode, reversed)) return 0;
    }
  }
  return 1;
}

std::int16_t ExtrudeFace(std::int16_t window, ObjectRecord* source, std::int32_t face, ObjectRecord* target,
                         double height, std::int16_t plane, std::int16_t closed, std::int16_t enclosureMarks) {
  // The lower level is always the one further along the negative normal.
  const double lower = height <= 0 ? height : 0;
  const double upper = height > 0 ? height : 0;
  const std::int32_t lowerBefore = target->lastPoint;
  CopyFaceLevel(window, plane, source, face, target, lower);
  std::int32_t lowerCap = -1;
  if (closed) {
    CapFace(source, face, target, lowerBefore, enclosureMarks ? 1 : 0);
    // Kept because the upper cap becomes the last face before this one is reversed.
    lowerCap = target->lastFace;
  }
  const std::int32_t upperBefore = target->lastPoint;
  CopyFaceLevel(window, plane, source, face, target, upper);
  if (closed) {
    CapFace(source, face, target, upperBefore, enclosureMarks ? 2 : 0);
    // The upper cap keeps the source's direction; the lower one faces the other way.
    ReverseFace(target, lowerCap);
  }
  // Caps add no points, so the upper level still follows the lower one directly, as SideFaces
  // needs. An open profile gets back faces unless the option asks for an open surface.
  if (!SideFaces(source, face, target, lowerBefore, -1, 4, !closed && !gOpenSourceSurfaceOption)) return -2;
  return 0;
}

std::int16_t ConvergeFace(std::int16_t window, ObjectRecord* source, std::int32_t face, ObjectRecord* target,
                          double height, std::int16_t plane, std::int16_t closed) {
  const std::int32_t baseBefore = target->lastPoint;
  const std::int32_t firstSegment = target->lastSegment + 1;
  CopyFaceLevel(window, plane, source, face, target, 0);
  ApexPoint(window, plane, source, face, target, height);
  const std::int32_t apex = target->lastPoint;
  // Taken before the cap is appended: a closed source uses the next face for its cap and the one
  // after for its first side. In an empty object the cap is face 0 and the sides start at 1.
  const std::int32_t firstSide = target->lastFace + (closed ? 2 : 1);
  if (closed) {
    CapFace(source, face, target, baseBefore, 0);
    // The cap must face away from the apex. For a negative height the apex lies on the other side,
    // so the cap stays as it is and the sides are turned instead.
    if (height >= 0) ReverseFace(target, target->lastFace);
  }
  if (!SideFaces(source, face, target, baseBefore, apex, 3, !closed && !gOpenSourceSurfaceOption)) return -2;
  if (height < 0) {
    for (std::int32_t f = firstSide; f <= target->lastFace; ++f) ReverseFace(target, f);
    // Reversed faces no longer match the mates paired between the two sides of an open shape.
    clearMatesFrom(target, firstSegment);
  }
  return 0;
}

// Gives an enclosure its floor and ceiling thickness: each inner outline of a marked cap becomes a
// face of its own, moved inward. With a height of 100, a base of 10 and a top of 20, the inner
// walls run from 10 to 80. Returns 1 when no thickness applies, 0 when done, -1 when a face could
// not be appended.
std::int16_t EnclosureTopAndBase(std::int16_t window, ObjectRecord* object, std::int16_t sourceOrigin,
                                 std::int16_t ends, std::int16_t flag) {
  // Fixed before the loop, since the faces split off below are appended behind it and must not be
  // scanned.
  const std::int32_t lastFace = object->lastFace;
  if (!flag || ends == 1 || sourceOrigin != kOriginEnclosureWall) {
    for (std::int32_t f = gFirstBuiltFace; f <= lastFace; ++f) object->faces[f].ring = 0;
    return 1;
  }
  const std::int16_t plane = ActivePlaneIndex(window);
  for (std::int32_t f = gFirstBuiltFace; f <= lastFace; ++f) {
    // The ring field held only the builder's mark, so it is cleared whether or not the cap is
    // split.
    const AttributeRing mark = object->faces[f].ring;
    object->faces[f].ring = 0;
    const bool floor = mark == 1 && (ends == 2 || ends == 4);
    const bool ceiling = mark == 2 && (ends == 3 || ends == 4);
    if (!floor && !ceiling) continue;
    // The lower cap moves up along the normal and the upper cap down, whatever the sign of the
    // height.
    const double distance = floor ? gEnclosureBaseThickness : -gEnclosureTopThickness;
    const std::int32_t first = object->faces[f].firstOutline;
    std::int32_t outline = object->outlines[first].next;
    for (std::int32_t steps = 0; outline != first && outline >= 0 && steps <= object->lastOutline; ++steps) {
      OutlineRecord* outlines = object->outlines;
      // Saved before the outline is taken out of the ring, because its own links are then made to
      // point at itself.
      const std::int32_t next = outlines[outline].next;
      outlines[outlines[outline].previous].next = next;
      outlines[next].previous = outlines[outline].previous;
      const std::int32_t newFace = AppendFace(object, outline, 0, 1);
      if (newFace < 0) return -1;
      object->outlines[outline].previous = object->outlines[outline].next = outline;
      object->outlines[outline].face = newFace;
      eachSegment(object, outline, [&](std::int32_t s) {
        // The side faces use these same points, so the inner walls shorten along with the moved
        // face.
        moveAlongNormal(window, plane, &object->points[object->segments[s].startPoint], distance);
      });
      outline = next;
    }
  }
  return 0;
}

// Works out how many records to reserve and, for a revolution, the steps and the angle of each.
// Returns 0, or -1 when there are no helix steps or a count exceeds 32 bits.
std::int16_t DerivativeSizes(std::int16_t, const ObjectRecord* source, std::int16_t closed, std::int16_t code,
                             std::int16_t, double angle, std::int32_t* faces, std::int32_t* outlines,
                             std::int32_t* segments, std::int32_t* points, double* stepAngle, std::int16_t* sideFlag,
                             std::int16_t* fullTurn, std::int32_t stepsPerTurn, std::int32_t* steps) {
  // These are last indices, not counts, which explains the constants below. The sums are done in
  // 64 bits so that they can be tested against the limit before narrowing.
  const std::int64_t P = source->lastPoint, S = source->lastSegment, O = source->lastOutline;
  const std::int64_t c = closed ? 1 : 0;
  std::int64_t f = 0, o = 0, s = 0, p = 0;
  if (code == kCodeRevolution) {
    // Steps and angle of a lathe or a solid helix; the counts a generous bound over the levels.
    if (gRevolutionType == 1) {
      std::int32_t n = 0;
      double total = 0, rise = 0;
      if (!SolidHelixSteps(&n, &total, &rise)) return -1;
      *steps = n;
      *stepAngle = total / n;
      *fullTurn = 0;
      if (sideFlag) *sideFlag = static_cast<std::int16_t>(!closed && !gRevolutionOpenSourceSurface);
      f = 2 * static_cast<std::int64_t>(n) * (S + 1) + 2;
      o = f + 2 * (O + 1);
      s = 4 * f + 2 * (S + 1);
      p = (static_cast<std::int64_t>(n) + 1) * (P + 1) + 2;
      // With no angle, the lathe arithmetic below comes to a single step and cannot report an
      // overflow; its results are not used for this type.
      angle = 0;
    }
    double a = std::fabs(angle);
    if (a > kTwoPi + 0.0005) {
      // Whole turns come off at once, so that a huge angle cannot stall the loop.
      a = std::fmod(a, kTwoPi);
      // An exact multiple of a turn leaves a remainder near 0 but means a full turn: 4 pi becomes
      // 2 pi, not nothing.
      if (a <= 0.0005) a += kTwoPi;
    }
    const bool full = std::fabs(a - kTwoPi) < 0.0005;
    if (full) a = kTwoPi;
    // Rounds to the nearest whole step, and at least one. A quarter turn at 24 steps per turn
    // gives 6.
    std::int64_t n = ClampToInteger<std::int64_t>(std::floor(a / kTwoPi * stepsPerTurn + 0.5));
    if (n < 1) n = 1;
    if (n > std::numeric_limits<std::int32_t>::max()) return reportOverflow(kPartFaces, n);
    // The step angle is the reduced angle divided by the rounded count, so the steps fill the
    // angle exactly, and it takes the sign of the requested angle.
    if (gRevolutionType != 1) {
      *steps = static_cast<std::int32_t>(n);
      *stepAngle = a / static_cast<double>(n) * (angle <= 0 ? -1 : 1);
      *fullTurn = full ? 1 : 0;
      if (sideFlag) *sideFlag = static_cast<std::int16_t>(!closed && !gRevolutionOpenSourceSurface);
      f = 2 * n * (S + 1) + 2;
      o = f + 2 * (O + 1);
      s = 4 * f + 2 * (S + 1);
      p = (n + 1) * (P + 1) + 2;
    }
  } else if (code == kCodeConvergence) {
    // A closed square has P = 3, S = 3, O = 0 and makes a pyramid: 5 faces, 16 segments and 5
    // points, the last being the apex.
    f = 2 * c + P;
    o = f + c * O;
    s = 3 * P + c * (S + 4);
    p = P + 2;
  } else {
    // The same square extruded gives 3 + 3 = 6 faces, 2 * (6 + 6) = 24 segments and 8 points. Each
    // further outline adds one outline record to both caps.
    f = 3 * c + P;
    o = f + 2 * c * O;
    s = 2 * (2 * P + c * (S + 3));
    p = 2 * P + 2;
  }
  // Leaves room for the back faces of an open profile. Points are shared by both sides and stay as
  // they are; the revolution counts already include a factor of 2.
  if (!closed && code != kCodeRevolution) f *= 2, o *= 2, s *= 2;
  constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
  if (f > kLimit) return reportOverflow(kPartFaces, f);
  if (o > kLimit) return reportOverflow(kPartOutlines, o);
  if (s > kLimit) return reportOverflow(kPartSegments, s);
  if (p > kLimit) return reportOverflow(kPartPoints, p);
  *faces = static_cast<std::int32_t>(f);
  *outlines = static_cast<std::int32_t>(o);
  *segments = static_cast<std::int32_t>(s);
  *points = static_cast<std::int32_t>(p);
  return 0;
}

// Returns the index of the object built into, -1 when the source is unsuitable, or -2 for any
// other failure. For a revolution, height is the angle in radians. With first set a new object is
// made; otherwise the faces join the current one.
std::int32_t BuildDerivativeObject(std::int16_t window, std::int16_t code, std::int32_t source, double height,
                                   std::int16_t axis, std::int16_t journal, std::int16_t enclosureMarks,
                                   std::int16_t first, std::int16_t) {
  ProjectModel& project = gWindowRecords[window].project;
  std::int32_t stepsPerTurn = gRevolutionOptions.steps;
  // Here the steps are meant for the given angle, so they are converted to a full turn: 6 steps
  // over a quarter turn become about 24, from which DerivativeSizes gets 6 again. A full turn
  // needs no conversion, and a zero angle would divide by zero.
  if (code == kCodeRevolution && gRevolutionOptions.stepsPerAngle && std::fabs(std::fabs(height) - kTwoPi) >= 0.0001 &&
      gRevolutionOptions.steps > 0 && height != 0)
    stepsPerTurn = ClampToInteger<std::int32_t>(kTwoPi / (std::fabs(height) / gRevolutionOptions.steps));

  ObjectRecord* src = objectAt(window, source);
  const std::int16_t origin = src->flagsWord;
  bool acceptable = src->lastFace >= 0;
  // Generated objects and enclosure walls may have several faces; any other source must be a
  // single face with no paired segments.
  if (acceptable && origin != kOriginGenerated && origin != kOriginEnclosureWall) {
    acceptable = src->lastFace == 0;
    for (std::int32_t s = 0; acceptable && s <= src->lastSegment; ++s) acceptable = src->segments[s].mate < 0;
  }
  if (!acceptable) {
    ShowError(kGenerationMessages, 5);
    return -1;
  }
  std::int16_t reverse = 0;
  if (code == kCodeRevolution && CheckRevolutionProfile(src, 0, axis, &reverse)) {
    ShowError(kGenerationMessages, 6);
    return -2;
  }
  if (code == kCodeEnclosure3D && !CheckEnclosureHeight(height)) return -2;
  if (code == kCodeRevolution) {
    // Less than one helix step, or a lathe of no angle, makes nothing.
    std::int32_t n = 0;
    double total = 0, rise = 0;
    // The negated comparison also refuses an angle that is not a number.
    if (gRevolutionType == 1 ? !SolidHelixSteps(&n, &total, &rise) : !(std::fabs(height) >= 1e-4)) {
      ShowError(kGenerationMessages, 8);
      return -2;
    }
  }

  std::int32_t target;
  if (first) {
    if (GrowObjectArray(window, 1)) {
      ReportMemoryError(kPartObjects, *project.lastObject);
      return -2;
    }
    target = ++*project.lastObject;
    gCurrentDerivative = target;
  } else {
    target = gCurrentDerivative;
    // The object may have been deleted since the call that made it, so its index is checked before
    // anything is appended.
    if (target < 0 || target > *project.lastObject || !ObjectSlotInUse(objectAt(window, target))) {
      ShowError(kGenerationMessages, 8);
      return -2;
    }
  }
  // Growing the object array may have moved the records, so the source is fetched again.
  src = objectAt(window, source);
  // The first outline of face 0 decides for the whole source whether caps are made.
  const std::int16_t closed = outlineClosed(src, src->faces[0].firstOutline) ? 1 : 0;
  const std::int16_t variant = code == kCodeRevolution ? RevolutionVariant(source, src, 0, closed, axis) : code;

  std::int32_t faces, outlines, segments, points, steps = 0;
  double stepAngle = 0;
  std::int16_t sideFlag = 0, fullTurn = 0;
  if (DerivativeSizes(window, src, closed, code, variant, height, &faces, &outlines, &segments, &points, &stepAngle,
                      &sideFlag, &fullTurn, stepsPerTurn, &steps)) {
    if (first && target == *project.lastObject) --*project.lastObject;
    return -2;
  }
  Counts atEntry{};
  if (first) {
    if (ReserveNewObjectArrays(window, target, faces, outlines, segments, points)) return -2;
  } else {
    ObjectRecord* o = objectAt(window, target);
    // Taken before anything is appended, so that a failed build leaves the earlier operands' faces
    // in place.
    atEntry = countsOf(o);
    if (growExisting(o, faces, outlines, segments, points)) return -2;
  }

  // Reserving arrays comes before both pointers are taken, and the builders then work on these two
  // throughout.
  src = objectAt(window, source);
  ObjectRecord* o = objectAt(window, target);
  // Must be set before the builder runs: EnclosureTopAndBase starts here and so leaves faces from
  // earlier calls alone.
  gFirstBuiltFace = o->lastFace + 1;
  const std::int16_t plane = ActivePlaneIndex(window);
  bool mayBeOpen = false;
  std::int16_t built = 0;
  switch (code) {
    case kCodeExtrusion:
      built = ExtrudeFace(window, src, 0, o, height, plane, closed, enclosureMarks);
      mayBeOpen = !closed && gOpenSourceSurfaceOption;
      break;
    case kCodeConvergence:
      built = ConvergeFace(window, src, 0, o, height, plane, closed);
      mayBeOpen = !closed && gOpenSourceSurfaceOption;
      break;
    case kCodeEnclosure3D:
      built = ExtrudeFace(window, src, 0, o, height, plane, closed, enclosureMarks);
      // Only a negative result is a failure; 1 just means that no thickness was applied.
      if (built >= 0 && EnclosureTopAndBase(window, o, origin, gEnclosureEnds, enclosureMarks) < 0) built = -2;
      break;
    case kCodeRevolution:
      RedrawObjectInViews(window, source, 4);
      built = BuildRevolutionFaces(window, src, 0, o, axis, variant, reverse, stepAngle, steps, fullTurn);
      mayBeOpen = !closed && gRevolutionOpenSourceSurface;
      break;
    default:
      built = -2;
      break;
  }
  bool failed = built < 0;
  bool attributesRefused = false;
  if (!failed) {
    // Unpaired edges bring a message but do not fail the build, and an intentionally open surface
    // brings none.
    if (!LinkMateSegments(o) && !mayBeOpen) ShowError(kGenerationMessages, 9);
    // The source's attributes (its name, style, layer) go with what is made of it, or nothing is made.
    attributesRefused = CopyObjectAttributes(window, source, window, target, 0) != 0;
    failed = attributesRefused;
    o = objectAt(window, target);
    o->flagsWord = code;
    if (!failed && code == kCodeRevolution && gRevolutionTriangulate && !TriangulateObject(window, target, 0, 0, nullptr))
      failed = true;
  }
  if (failed) {
    // A new object is removed entirely, while an existing one only loses what this call appended.
    if (first) {
      DeleteObject(window, target, 0);
      // The index is lowered only while this slot is still the last one, so it cannot be lowered
      // twice.
      if (target == *project.lastObject) --*project.lastObject;
      gCurrentDerivative = -1;
    } else {
      rollBack(objectAt(window, target), atEntry);
    }
    if (attributesRefused)
      ReportMemoryError(kPartObjects, 0);
    else
      ShowError(kGenerationMessages, 8);
    return -2;
  }
  // Only the call that creates the object records an undo step and enters it in the group tree;
  // later calls add to an object already there.
  if (first) {
    if (journal) {
      RecordUndoStep(window, kStepCreated, target);
      ++gUndoStepCount;
    }
    AddNewObjectToGroupTree(window);
  }
  SpinBusyCursor(1);
  return target;
}
