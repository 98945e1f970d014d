/*
 * Fills a text object's control records with the vertices of picked paths and derives from them
 * the polyline the characters follow. Each record keeps two point lists: controlPoints hold the
 * vertices and curvePoints are computed from them, so a change to the vertices needs the placement
 * built again. The placement is either a plain copy or a curve generated in the shared quick-curve
 * arrays, which are filled, evaluated, copied out and then freed. The smoothing interval of that
 * machinery is global as well and is borrowed only while a curve is made or edited. A separate
 * routine widens character advances to cover their glyphs.
 */
#include "tools/text/pathcontrols.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/errors.h"
#include "model/arrays.h"
#include "model/cmesh.h"
#include "model/picklist.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/readout.h"
#include "model/windows.h"
#include "text/textbuilder.h"
#include "text/textlayout.h"
#include "tools/edit/curveeditor.h"
#include "tools/edit/quickcurves.h"
#include "ui/prompts.h"

namespace {

constexpr std::int16_t kTextMessages = 147;
constexpr std::int32_t kTextPlacementMemory = 2222;

// Room for count points in one of a control record's 16-bit arrays. A path or a smoothed
// curve of more points than the record can index is refused as the record's limit, never
// cut down to 16 bits.
bool GrowRecordPoints(ControlRecord* c, std::int32_t count, bool placement) {
  if (count >= kSixteenBitLimit) {
    gInternalLimitFlag = 1;
    return false;
  }
  const auto n = static_cast<std::int16_t>(count);
  // Both growth routines answer 0 when they succeed, so the comparison turns that into true.
  return (placement ? GrowControlAuxPoints(c, n) : GrowControlPoints(c, n)) == 0;
}

// The count drops to -1 before growing and is set only once the points are copied, so a failed
// allocation leaves an empty placement and not a stale one.
bool CopyToPlacement(ControlRecord* c) {
  c->lastCurvePoint = -1;
  if (!GrowRecordPoints(c, c->lastControlPoint + 1, true)) {
    ReportMemoryError(kTextPlacementMemory, 12);
    return false;
  }
  for (std::int16_t i = 0; i <= c->lastControlPoint; ++i) c->curvePoints[i] = c->controlPoints[i];
  c->lastCurvePoint = c->lastControlPoint;
  c->curveType = kTextPathPlain;
  return true;
}

// The quick-curve work area is shared; a text path leaves it empty.
struct CurveWorkArea {
  // Runs on each return of the function that declares it, so early failures free the arrays as
  // well. Results must be copied out before the scope ends.
  ~CurveWorkArea() { FreeCurveWorkArea(); }
};

}  // namespace

std::int16_t BuildTextPlacementPolyline(std::int16_t window, ControlRecord* c, std::uint8_t smoothing,
                                        double interval) {
  // lastControlPoint is an index, so 1 means two vertices: a single straight piece, which takes
  // the plain copy even with smoothing on.
  if (c->lastControlPoint <= 1 || !smoothing) return CopyToPlacement(c) ? 1 : 0;
  CurveWorkArea area;
  const std::int32_t n = c->lastControlPoint + 1;
  // The machinery's buffers in turn: its control points, its generated points and its
  // per-point values; each failure says which after the machinery's own alert.
  if (!GrowCurveArray(gCurveControlPoints, -1, n)) {
    ReportMemoryError(kTextPlacementMemory, 13);
    return 0;
  }
  if (!GrowCurveArray(gCurvePolyline, -1, n)) {
    ReportMemoryError(kTextPlacementMemory, 14);
    return 0;
  }
  if (!GrowCurveArray(gCurveKnots, -1, n + 5)) {
    ReportMemoryError(kTextPlacementMemory, 15);
    return 0;
  }
  for (std::int32_t i = 0; i < n; ++i) gCurveControlPoints[i] = c->controlPoints[i];
  gCurveControlPoints.last = n - 1;
  const bool closed = c->closedFlag == 1;
  // A smoothed path is a Quadratic curve at the text's interval.
  constexpr std::int16_t kContext = 2, kQuadratic = 7;
  // The interval sits in a global slot, so the text's value replaces it only during generation. It
  // is put back before the result is tested, which covers a failed generation too.
  const double savedInterval = gCurveSmoothInterval[kContext];
  gCurveSmoothInterval[kContext] = interval;
  const bool generated = SetUpQuickCurveControls(false, nullptr, -1, closed, kQuadratic, kContext) &&
                         EvaluateQuickCurve(window, closed, kContext, kQuadratic);
  gCurveSmoothInterval[kContext] = savedInterval;
  if (!generated) return 0;
  // The curve has its own number of points, independent of the vertex count, and that number must
  // also pass the record's 16-bit limit.
  c->lastCurvePoint = -1;
  if (!GrowRecordPoints(c, gCurvePolyline.last + 1, true)) {
    ReportMemoryError(kTextPlacementMemory, 16);
    return 0;
  }
  for (std::int32_t i = 0; i <= gCurvePolyline.last; ++i) c->curvePoints[i] = gCurvePolyline[i];
  c->lastCurvePoint = static_cast<std::int16_t>(gCurvePolyline.last);
  c->curveType = kTextPathSmoothed;
  return 1;
}

std::int16_t EditSmoothedTextPath(std::int16_t window, std::int32_t object, std::int32_t line,
                                  std::int16_t (*otherLineAt)(Point where), std::int16_t* next) {
  *next = -1;
  ControlRecord* c = &gWindowRecords[window].project.objects[object].controls[line];
  const TextObjectRecord* r = gWindowRecords[window].project.objects[object].text;
  // Lives until the return, because the edited vertices and curve are still read from the work
  // arrays after the editor has closed.
  CurveWorkArea area;
  const std::int32_t n = c->lastControlPoint + 1;
  if (!GrowCurveArray(gCurveControlPoints, -1, n, false)) {
    ReportMemoryError(kTextPlacementMemory, 19);
    return -1;
  }
  for (std::int32_t i = 0; i < n; ++i) gCurveControlPoints[i] = c->controlPoints[i];
  gCurveControlPoints.last = n - 1;
  const bool closed = c->closedFlag == 1;
  // The same curve the placement was made from: a Quadratic at the text's interval.
  constexpr std::int16_t kContext = 2, kTextLineContext = 3, kQuadratic = 7;
  const double savedInterval = gCurveSmoothInterval[kContext];
  gCurveSmoothInterval[kContext] = r->smoothingInterval;
  // Stays -1 when the curve cannot be set up or evaluated; once the editor has run, the result is
  // 1 or 0.
  std::int16_t result = -1;
  if (SetUpQuickCurveControls(false, nullptr, -1, closed, kQuadratic, kContext) &&
      EvaluateQuickCurve(window, closed, kContext, kQuadratic)) {
    // The flag is set before the title is shown and cleared before it is shown again, so each
    // title matches the state of that moment.
    gCurveEditActive = 1;
    gCurveEditType = kQuadratic;
    ShowActiveToolTitle();
    const QuickCurveEdit edit{window, object, closed, kQuadratic, false, kTextLineContext, otherLineAt};
    result = EditQuickCurveControls(edit) ? 1 : 0;
    if (result == 1) *next = gCurveEditPickedLine;
    gCurveEditActive = 0;
    ShowActiveToolTitle();
  }
  gCurveSmoothInterval[kContext] = savedInterval;
  if (result != 1) return result;
  // The edited control points are the path's vertices, the curve its placement.
  c = &gWindowRecords[window].project.objects[object].controls[line];
  // Both lists are emptied before growing and refilled from index 0. Both growths must succeed
  // before the first point is copied.
  c->lastControlPoint = -1;
  c->lastCurvePoint = -1;
  if (!GrowRecordPoints(c, gCurveControlPoints.last + 1, false) ||
      !GrowRecordPoints(c, gCurvePolyline.last + 1, true)) {
    ReportMemoryError(kTextPlacementMemory, 19);
    return -1;
  }
  for (std::int32_t i = 0; i <= gCurveControlPoints.last; ++i) c->controlPoints[i] = gCurveControlPoints[i];
  c->lastControlPoint = static_cast<std::int16_t>(gCurveControlPoints.last);
  for (std::int32_t i = 0; i <= gCurvePolyline.last; ++i) c->curvePoints[i] = gCurvePolyline[i];
  c->lastCurvePoint = static_cast<std::int16_t>(gCurvePolyline.last);
  c->curveType = kTextPathSmoothed;
  return 1;
}

std::int16_t CopyPathsToTextControls(std::int16_t window, std::int32_t object, std::int16_t kind) {
  PickList* picks = gWindowRecords[window].pickList;
  // Kind 6 needs two paths and other kinds one. Picks are taken in order, and those beyond the
  // wanted number are ignored.
  const std::int16_t wanted = kind == 6 ? 2 : 1;
  if (picks->last + 1 < wanted) {
    ShowError(kTextMessages, 1);
    return 0;
  }
  ProjectModel& p = gWindowRecords[window].project;
  ObjectRecord* o = &p.objects[object];
  // The old records go before the picks are examined, so a refusal further on does not bring the
  // former paths back.
  FreeControlRecords(o);
  o->lastControl = -1;
  if (GrowControlRecords(o, wanted)) {
    ReportMemoryError(kTextPlacementMemory, 10);
    return 0;
  }
  const TextObjectRecord* r = o->text;
  for (std::int16_t i = 0; i < wanted; ++i) {
    const std::int32_t index = picks->entries[i].object;
    if (index < 0 || index > *p.lastObject || p.objects[index].lastFace < 0) {
      ShowError(kTextMessages, 5);
      return 0;
    }
    const ObjectRecord& path = p.objects[index];
    o = &p.objects[object];
    ControlRecord* c = &o->controls[++o->lastControl];
    const std::int32_t firstSegment = path.outlines[path.faces[0].firstOutline].firstSegment;
    std::int32_t count = 0;
    // Counts the outline before room is made for it. The walk ends on coming round to the first
    // segment, at a negative link in an open path, or after lastSegment + 1 steps, so a ring that
    // misses its start cannot loop forever. A triangle linked 0, 1, 2, 0 counts 3.
    for (std::int32_t s = firstSegment; s >= 0 && count <= path.lastSegment;) {
      ++count;
      s = path.segments[s].next;
      if (s == firstSegment) break;
    }
    c->lastControlPoint = -1;
    if (!GrowRecordPoints(c, count, false)) {
      ReportMemoryError(kTextPlacementMemory, 11);
      return 0;
    }
    std::int32_t s = firstSegment;
    for (std::int32_t k = 0; k < count; ++k) {
      c->controlPoints[++c->lastControlPoint] = path.points[path.segments[s].startPoint];
      s = path.segments[s].next;
    }
    // A first segment with a predecessor belongs to a ring; an open path begins at a segment
    // without one.
    c->closedFlag = path.segments[firstSegment].previous >= 0 ? 1 : 0;
    c->smoothInterval = r->smoothingInterval;
    // A successful build below sets the type again, to plain when the path was only copied.
    c->curveType = kTextPathSmoothed;
    if (!BuildTextPlacementPolyline(window, c, r->smoothing, r->smoothingInterval)) return 0;
  }
  return 1;
}

std::int16_t RebuildTextPlacementPolylines(std::int16_t window, std::int32_t object) {
  ObjectRecord* o = &gWindowRecords[window].project.objects[object];
  const TextObjectRecord* r = o->text;
  // Stops at the first failure: records before it have their new polylines, those after it keep
  // their old ones.
  for (std::int32_t i = 0; i <= o->lastControl; ++i)
    if (!BuildTextPlacementPolyline(window, &o->controls[i], r->smoothing, r->smoothingInterval)) return 0;
  return 1;
}

void FitAdvancesToGlyphs(std::int16_t window, std::int32_t object, double* advances, const double*,
                         const std::uint8_t* blank) {
  ObjectRecord* o = &gWindowRecords[window].project.objects[object];
  const std::int32_t n = gCurrentTextRecord ? gCurrentTextRecord->characterCount : 0;
  std::vector<std::int32_t> first(static_cast<std::size_t>(n) + 1), last(static_cast<std::size_t>(n) + 1);
  CharacterFaceRanges(o, blank, n, first.data(), last.data());
  // Compares local x with the advance, so the glyphs must not have been moved onto a path yet. A
  // glyph from -2 to 10 with advance 12 moves right by 2.02, then ends at 12.02 and gets the
  // advance 12.1402.
  for (std::int32_t k = 0; k < n; ++k) {
    if (blank[k] || first[k] < 0) continue;
    double m = 1000000.0;
    ForEachFacePoint(o, first[k], last[k], [&](std::int32_t i) { m = std::min(m, o->points[i].x); });
    if (m < 0) ForEachFacePoint(o, first[k], last[k], [&](std::int32_t i) { o->points[i].x += -m * 1.01; });
    double big = -1000000.0;
    ForEachFacePoint(o, first[k], last[k], [&](std::int32_t i) { big = std::max(big, o->points[i].x); });
    // An advance that equals the right edge within 0.00001 is widened too, so the glyph never ends
    // exactly on its boundary.
    if (advances[k] < big || std::fabs(advances[k] - big) < 0.00001) advances[k] = big * 1.01;
  }
}
