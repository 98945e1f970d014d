/*
 * Builds a spiral stair as one solid object from the stair options and a clicked base point.
 * SpiralStairSizesFromOptions first reduces the options to a step count, a riser and an angle, and
 * BuildSpiralStair does nothing without them. It then lays four rows of points about the axis
 * (outer and inner tread lines, inner and outer underside) and makes the faces purely by index
 * into those rows, so the point order and the face loops must change together. Mates are linked
 * once all faces are in. A face that cannot be added takes the object and its undo step away
 * again.
 */
#include "tools/generate/spiralstair.h"

#include <cmath>
#include <vector>

#include "base/errors.h"
#include "materials/attributes.h"
#include "model/colors.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "solids/sweepcopies.h"
#include "tools/generate/helices.h"
#include "tools/options/generationdialogs.h"
#include "views/objectdraw.h"
#include "views/planes.h"

std::int16_t SpiralStairSizesFromOptions(SpiralStairSizes* sizes) {
  const SpiralStairOptions& o = gSpiralStairOptions;
  double m = 0, riser = 0;
  if (o.heightControl == 0) {
    if (!(o.riserHeight > 0)) return 0;
    // Only whole risers count: a total height of 100 with risers of 30 gives 3 steps, and the
    // stair ends at 90.
    m = std::trunc(o.totalHeight / o.riserHeight);
    riser = o.riserHeight;
  } else {
    m = o.steps;
    if (m >= 1) riser = o.totalHeight / m;
  }
  // The negated comparisons also refuse a NaN, and a step count below 1, for which the riser was
  // left at 0.
  if (!(m >= 1) || m > 32767 || !(riser > 0) || o.segmentsPerStep < 1) return 0;
  double angle = o.totalAngle / m;
  // A step width is measured across the mean radius: width 20 with radii 5 and 15 gives 2 *
  // atan2(10, 10), a quarter turn in radians.
  if (o.lengthControl == 1)
    angle = o.stepAngle;
  else if (o.lengthControl == 2)
    angle = 2 * std::atan2(o.stepWidth / 2, (o.insideRadius + o.outsideRadius) / 2);
  sizes->steps = ClampToInteger<std::int32_t>(m);
  sizes->segments = o.segmentsPerStep;
  sizes->riser = riser;
  sizes->stepAngle = angle;
  return 1;
}

std::int32_t BuildSpiralStair(std::int16_t window, std::int16_t axis, std::int16_t plane, std::int32_t clickH,
                              std::int32_t clickV, double* baseOut) {
  SpiralStairSizes z{};
  if (!SpiralStairSizesFromOptions(&z)) return -1;
  std::int16_t savedPlane = 0;
  bool temp = false;
  // The pick replaces axis and plane, since axis serves as an index into base further down. Once
  // temp is set, an early exit must go through giveUp to put the planes back.
  if (axis == 6) {
    if (!SetHelixPlaneOnPickedSegment(window, &axis, &plane, &savedPlane)) return -1;
    temp = true;
  }
  double base[3] = {0, 0, 0};
  HelixBasePointFromClick(window, plane, clickH, clickV, axis, base, plane);
  if (baseOut) baseOut[0] = base[0], baseOut[1] = base[1], baseOut[2] = base[2];
  const std::int32_t m = z.steps, s = z.segments;
  // C counts the angular columns with both ends; E is the length of a tread row, which holds one
  // extra point at each inner riser. For 2 steps of 3 segments C is 7 and E is 8.
  const std::int32_t C = m * s + 1, E = m * (s + 1);
  const double segAngle = z.stepAngle / s;
  const SpiralStairOptions& opt = gSpiralStairOptions;

  ProjectModel& project = gWindowRecords[window].project;
  auto giveUp = [&]() -> std::int32_t {
    if (temp) RestoreReferencePlanes(window, savedPlane);
    return -1;
  };
  if (GrowObjectArray(window, 1)) {
    ReportMemoryError(kPartObjects, *project.lastObject);
    return giveUp();
  }
  const std::int64_t records = static_cast<std::int64_t>(s + 5) * C;
  if (records > 2000000000) {
    // More records than an object can count: the internal limit, before any slot is taken.
    gInternalLimitFlag = 1;
    ReportMemoryError(kPartSegments, 2000000000);
    return giveUp();
  }
  const std::int32_t index = ++*project.lastObject;
  if (ReserveNewObjectArrays(window, index, 4, 4, static_cast<std::int32_t>(records), static_cast<std::int32_t>(records)))
    return giveUp();
  AddNewObjectToGroupTree(window);
  ObjectRecord* o = &project.objects[index];
  o->flagsWord = 1;
  SetObjectAttributeShort(o, gWindowRecords[window].colorTable->currentColor, kTagColor);
  RecordUndoStep(window, kStepCreated, index);
  ++gUndoStepCount;

  const ReferencePlane* reference = plane >= 0 ? WindowReferencePlane(window, static_cast<std::int16_t>(plane & 3)) : nullptr;
  auto addPoint = [&](double angle, double radius, double height) {
    ModelPoint p = HelixAxisPoint(axis, angle, radius, base[axis] + height);
    if (reference) PlaneToWorld(reference, &p);
    return AddObjectPoint(&project.objects[index], &p);
  };
  // Rows 0 and 1: the tread lines, each riser's corner stored twice.
  std::int32_t rowStart[4] = {0, 0, 0, 0};
  for (int row = 0; row < 2; ++row) {
    rowStart[row] = project.objects[index].lastPoint + 1;
    const double r = row == 0 ? opt.outsideRadius : opt.insideRadius;
    std::int32_t step = 1;
    for (std::int32_t k = 0; k < C; ++k) {
      const double angle = k * segAngle;
      // At an inner step boundary the point is stored at the old height and then at the new one.
      // With 2 steps of 3 segments and riser 10, indices 0-3 lie at 10 and 4-7 at 20, 3 and 4
      // sharing one angle.
      if (k % s == 0 && k > 0 && k < C - 1) {
        addPoint(angle, r, step * z.riser);
        ++step;
      }
      addPoint(angle, r, step * z.riser);
    }
  }
  // Rows 2 and 3: the underside, flat under the first step, then one riser a step behind.
  for (int row = 2; row < 4; ++row) {
    rowStart[row] = project.objects[index].lastPoint + 1;
    const double r = row == 2 ? opt.insideRadius : opt.outsideRadius;
    for (std::int32_t k = 0; k < C; ++k) addPoint(k * segAngle, r, k <= s ? 0 : (k - s) * z.riser / s);
  }
  auto r0 = [&](std::int32_t i) { return rowStart[0] + i; };
  auto r1 = [&](std::int32_t i) { return rowStart[1] + i; };
  auto r2 = [&](std::int32_t i) { return rowStart[2] + i; };
  auto r3 = [&](std::int32_t i) { return rowStart[3] + i; };
  bool ok = true;
  auto face = [&](std::vector<std::int32_t> corners) {
    if (ok) ok = AddFace(&project.objects[index], static_cast<std::int32_t>(corners.size()), corners.data()) != 0;
  };
  // Step q owns indices first to last of both tread rows; its riser joins them to the last points
  // of step q - 1. Step 0 has no such neighbour, and its front is the closing face at the end.
  for (std::int32_t q = 0; q < m && ok; ++q) {
    const std::int32_t first = q * (s + 1), last = first + s;
    if (q > 0) face({r0(first), r0(first - 1), r1(first - 1), r1(first)});
    std::vector<std::int32_t> tread;
    for (std::int32_t i = last; i >= first; --i) tread.push_back(r0(i));
    for (std::int32_t i = first; i <= last; ++i) tread.push_back(r1(i));
    face(tread);
  }
  {
    std::vector<std::int32_t> under;
    for (std::int32_t i = s; i >= 0; --i) under.push_back(r2(i));
    for (std::int32_t i = 0; i <= s; ++i) under.push_back(r3(i));
    face(under);
  }
  // The sloping part starts at column s, so a single step has none. Its quads join radial edges at
  // different heights and are not flat, hence the choice of two triangles.
  for (std::int32_t p = s; p <= C - 2 && ok; ++p) {
    if (gRevolutionTriangulate) {
      face({r2(p + 1), r2(p), r3(p)});
      face({r3(p), r3(p + 1), r2(p + 1)});
    } else {
      face({r2(p + 1), r2(p), r3(p), r3(p + 1)});
    }
  }
  // j walks the underside columns and t the tread row. At a step boundary the wall takes a fifth
  // corner, so that the riser's vertical edge finds its mate, and t moves by 2 to stay level with
  // j.
  for (std::int32_t j = 0, t = 0; j <= C - 2 && ok; ++j) {
    if (j > 0 && j % s == 0) {
      face({r3(j + 1), r3(j), r0(t), r0(t + 1), r0(t + 2)});
      t += 2;
    } else {
      face({r3(j + 1), r3(j), r0(t), r0(t + 1)});
      ++t;
    }
  }
  // The inner wall follows the same walk with the corners in reverse order, as it faces the axis.
  for (std::int32_t j = 0, t = 0; j <= C - 2 && ok; ++j) {
    if (j > 0 && j % s == 0) {
      face({r2(j), r2(j + 1), r1(t + 2), r1(t + 1), r1(t)});
      t += 2;
    } else {
      face({r2(j), r2(j + 1), r1(t + 1), r1(t)});
      ++t;
    }
  }
  // The back of the last step, then the front of the first.
  face({r0(E - 1), r1(E - 1), r2(C - 1), r3(C - 1)});
  face({r3(0), r2(0), r1(0), r0(0)});
  if (!ok) {
    // Nothing is left of the stair, its step included.
    DeleteTemporaryObject(window, index);
    DiscardLastUndoStep(window);
    --gUndoStepCount;
    return giveUp();
  }
  LinkMateSegments(&project.objects[index]);
  DrawNewObjectInViews(window, index);
  if (temp) RestoreReferencePlanes(window, savedPlane);
  return index;
}
