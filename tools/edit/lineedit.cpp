/*
 * Edits line objects as lists of points: breaking, closing, trimming, joining, connecting,
 * rounding and bevelling. The dispatcher sorts and validates the picks for the operations that
 * work on pairs or chains, then calls one operation by mode. An operation reads the points,
 * computes a new list and either writes it back into the same object or builds a new line from a
 * template and applies the operand status to the sources. gUndoStepCount is shared: an operation
 * resets it, the helpers count it up, and closeLineOperation has to follow the last step to bind
 * them together.
 */
#include "tools/edit/lineedit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/busy.h"
#include "base/errors.h"
#include "input/operandpicks.h"
#include "input/operands.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "materials/attributes.h"
#include "model/colors.h"
#include "model/compaction.h"
#include "model/contours.h"
#include "model/groups.h"
#include "model/layers.h"
#include "model/objects.h"
#include "model/operandstatus.h"
#include "model/lines2d.h"
#include "model/optblocks.h"
#include "model/outlinepoints.h"
#include "model/referenceplanes.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "tools/edit/extend.h"
#include "tools/edit/objectcopy.h"
#include "tools/options/editoptions.h"
#include "ui/dialogkit.h"
#include "views/objectdraw.h"
#include "views/planes.h"
#include "views/viewstate.h"

namespace {

ObjectRecord* lineObject(std::int16_t window, std::int32_t index) {
  return &gWindowRecords[window].project.objects[index];
}

ModelPoint lineSub(const ModelPoint& a, const ModelPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
ModelPoint lineAdd(const ModelPoint& a, const ModelPoint& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
ModelPoint lineScale(const ModelPoint& a, double t) { return {a.x * t, a.y * t, a.z * t}; }
double lineDot(const ModelPoint& a, const ModelPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double lineLength(const ModelPoint& a) { return std::sqrt(lineDot(a, a)); }
double lineDistance(const ModelPoint& a, const ModelPoint& b) { return lineLength(lineSub(a, b)); }
bool lineCoincideEach(const ModelPoint& a, const ModelPoint& b, double tolerance) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// The control, text or rounding data of a line to be changed in place: asked once per
// operation; false when the user declined.
bool lineBlocksAccepted(const ObjectRecord* o, bool* asked) {
  // Once the question has been asked, later lines of the operation pass without another. That is
  // enough because the callers stop at the first refusal.
  if (*asked || !HasObjectBlocks(o, kBlockControl | kBlockText | kBlockRounding)) return true;
  *asked = true;
  return AskKeepDubiousResult(12) == ok;
}

void closeLineOperation(std::int16_t window) {
  // A single step can be undone by itself; two or more need a compound over exactly gUndoStepCount
  // steps, so a step recorded without counting it would break the grouping.
  if (gUndoStepCount > 1) RecordUndoStep(window, kStepCompound, gUndoStepCount);
}

// A new line holding the points, a copy of the template line (its attributes and layer).
std::int32_t newLineFrom(std::int16_t window, std::int32_t templ, const std::vector<ModelPoint>& points, bool closed) {
  // Gets the attributes by duplicating the template, then replaces the points. If the points
  // cannot be set, the duplicate is removed again and its slot is given back when it is the last
  // one. The creation is recorded after the points are in, so a failure leaves no creation step
  // behind.
  const std::int32_t copy = DuplicateObject(window, templ);
  if (copy < 0) return -1;
  if (!SetLinePoints(lineObject(window, copy), points, closed)) {
    ProjectModel& project = gWindowRecords[window].project;
    RemoveGroupNode(project.groupNodes, project.objects[copy].groupNode);
    DeleteObject(window, copy, 0);
    if (copy == *project.lastObject) --*project.lastObject;
    return -1;
  }
  FreeObjectBlocks(lineObject(window, copy), kBlockAll);
  RecordUndoStep(window, kStepCreated, copy);
  ++gUndoStepCount;
  DrawNewObjectInViews(window, copy);
  return copy;
}

// The pick entry's line check: 0 fine, else the message of list 130.
std::int16_t lineEntryError(std::int16_t window, const PickEntry& e, std::int16_t kind, bool needOpen) {
  if (e.object < 0 || (kind == kPickObject ? (e.kind != kPickObject && e.kind != kPickAreaObject) : e.kind != kind))
    return 48;
  const ObjectRecord* o = lineObject(window, e.object);
  if (!IsLineObject(o)) return 48;
  if (needOpen) {
    bool closed = false;
    LinePoints(o, &closed);
    if (closed) return 49;
  }
  return 0;
}

// The order index of a segment along the line's outline, -1 when not found.
std::int32_t lineOrderOfSegment(const ObjectRecord* o, std::int32_t segment) {
  // Counts round the segment ring from the first segment; callers use the result as a position in
  // the list LinePoints returns. The bound on k ends the walk when the links do not lead back.
  const std::int32_t first = o->outlines[0].firstSegment;
  std::int32_t k = 0;
  for (std::int32_t s = first; s >= 0 && k <= o->lastSegment; ++k) {
    if (s == segment) return k;
    s = o->segments[s].next;
    if (s == first) break;
  }
  return -1;
}

// The point of the segment nearest the click in the window.
ModelPoint lineNearestInView(std::int16_t window, const ModelPoint& a, const ModelPoint& b, const Point& click) {
  Point pa{}, pb{};
  WorldToWindowPoint(window, &a, &pa);
  WorldToWindowPoint(window, &b, &pb);
  // The fraction is measured in window coordinates and applied between the world points: with a at
  // h 100, b at h 300 on one level and the click at h 150, t is 0.25. Clamping keeps the result on
  // the segment, and a segment seen end-on has len 0 and gives a.
  const double dx = pb.h - pa.h, dy = pb.v - pa.v, len = dx * dx + dy * dy;
  double t = len > 0 ? ((click.h - pa.h) * dx + (click.v - pa.v) * dy) / len : 0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return lineAdd(a, lineScale(lineSub(b, a), t));
}

// The gap at the end of a piece (its last point moves back towards the one before,
// or the last segment goes): the piece's new size.
void lineGapAtEnd(std::vector<ModelPoint>* piece, double distance) {
  if (piece->size() < 2) return;
  const ModelPoint a = (*piece)[piece->size() - 2], x = piece->back();
  const double length = lineDistance(a, x);
  // On a last segment of length 10 a distance of 3 gives t = 0.3 and moves the end point back to
  // 7. A distance of 10 or more drops the end point, and the excess is not taken off the segment
  // before. A segment of zero length gets t = 2 and is dropped as well.
  const double t = length > 0 ? distance / length : 2;
  if (t < 1)
    piece->back() = lineAdd(x, lineScale(lineSub(a, x), t));
  else
    piece->pop_back();
}

// The crossing of the lines through p0 p1 and q0 q1 in the temporary plane in force,
// taken back to the world (z 0 in the plane); false when they are parallel there. The
// window's reference planes are restored with the code in either case.
bool lineIntersectInPlane(std::int16_t window, std::int16_t previousCode, const ModelPoint& p0, const ModelPoint& p1,
                          const ModelPoint& q0, const ModelPoint& q1, ModelPoint* out) {
  // The caller must have set the temporary plane just before and pass on the previous code it
  // received, because this function is what restores the planes. A caller that sets the plane and
  // skips this call would leave it in force.
  const ReferencePlane plane = *WindowReferencePlane(window, 3);
  ModelPoint a = p0, b = p1, c = q0, d = q1;
  for (ModelPoint* p : {&a, &b, &c, &d}) WorldToPlane(&plane, p, false);
  double x = 0, y = 0;
  const bool met = IntersectSegments2D(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y, 1e-7, &x, &y, 2) != 0;
  if (met) {
    *out = {x, y, 0};
    PlaneToWorld(&plane, out);
  }
  RestoreReferencePlanes(window, previousCode);
  return met;
}

}  // namespace

bool IsLineObject(const ObjectRecord* o) {
  return o && o->lastFace >= 0 && o->lastOutline == 0 && o->lastSegment >= 0 && SegmentMateState(o) == 0;
}

// Returns the index of the object made for the second piece. The result is -1 after an error, and
// also when a closed line was merely opened or a gap consumed one side, because then no new object
// is made.
std::int32_t BreakLine(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  if (w.pickList->last >= 0) {
    ShowError(kEditMessages, 46);
    return -1;
  }
  Point local = WindowLocalPoint(window, h, v);
  PickEntityAtPoint(window, kPickSegment, &local, 0);
  if (w.pickList->last < 0 || w.pickList->entries[0].kind != kPickSegment) {
    ShowError(kEditMessages, 46);
    ClearPickList(window, w.pickList, 1);
    return -1;
  }
  const std::int32_t index = w.pickList->entries[0].object, segment = w.pickList->entries[0].subEntity;
  const ObjectRecord* o = lineObject(window, index);
  if (!IsLineObject(o)) {
    ClearPickList(window, w.pickList, 1);
    ShowError(kEditMessages, 48);
    return -1;
  }
  bool asked = false;
  if (!lineBlocksAccepted(o, &asked)) {
    ClearPickList(window, w.pickList, 1);
    return -1;
  }
  bool closed = false;
  std::vector<ModelPoint> pts = LinePoints(o, &closed);
  const std::int32_t n = static_cast<std::int32_t>(pts.size());
  const std::int32_t k = lineOrderOfSegment(o, segment);
  ClearPickList(window, w.pickList, 0);
  // The final segment of an open line holds the end point and has no successor, so there is
  // nothing to cut there.
  if (k < 0 || (!closed && k >= n - 1)) return -1;
  const ModelPoint& a = pts[static_cast<std::size_t>(k)];
  const ModelPoint& b = pts[static_cast<std::size_t>((k + 1) % n)];
  const ModelPoint x = lineNearestInView(window, a, b, local);
  // at: the existing point the break is at, or -1 inside segment k.
  std::int32_t at = -1;
  // A click within the tolerance of an existing point breaks at that point, which avoids a tiny
  // segment beside it. With at = -1, x becomes a new point.
  if (lineCoincideEach(x, a, gLineEditTolerance))
    at = k;
  else if (lineCoincideEach(x, b, gLineEditTolerance))
    at = (k + 1) % n;
  if (!closed && (at == 0 || at == n - 1)) return -1;
  std::vector<ModelPoint> first, second;
  if (closed) {
    // One open line from the break point round to its copy.
    const std::int32_t start = at >= 0 ? at : k + 1;
    if (at < 0) second.push_back(x);
    for (std::int32_t i = 0; i < n; ++i) second.push_back(pts[static_cast<std::size_t>((start + i) % n)]);
    second.push_back(at >= 0 ? pts[static_cast<std::size_t>(at)] : x);
    // The left gap shortens the run that arrives at the break, the right gap the run that leaves
    // it. lineGapAtEnd works on the last point, hence the reversal before and after.
    if (gBreakLeftOn) lineGapAtEnd(&second, gBreakLeftOffset);
    if (gBreakRightOn) {
      std::vector<ModelPoint> reversed(second.rbegin(), second.rend());
      lineGapAtEnd(&reversed, gBreakRightOffset);
      second.assign(reversed.rbegin(), reversed.rend());
    }
  } else {
    // With points 0 to 4, a break inside segment 2 gives 0 1 2 x and x 3 4; a break at point 2
    // gives 0 1 2 and 2 3 4, with the point in both pieces.
    const std::int32_t endFirst = at >= 0 ? at : k;
    first.assign(pts.begin(), pts.begin() + endFirst + 1);
    if (at < 0) first.push_back(x);
    if (at < 0) second.push_back(x);
    second.insert(second.end(), pts.begin() + (at >= 0 ? at : k + 1), pts.end());
    if (gBreakLeftOn) lineGapAtEnd(&first, gBreakLeftOffset);
    if (gBreakRightOn) {
      std::vector<ModelPoint> reversed(second.rbegin(), second.rend());
      lineGapAtEnd(&reversed, gBreakRightOffset);
      second.assign(reversed.rbegin(), reversed.rend());
    }
    if (first.size() < 2) first.clear();
    if (second.size() < 2) second.clear();
  }
  gUndoStepCount = 0;
  // The journal step and the backup both have to precede the first change to the line: the backup
  // serves the failure path below, and the step serves undo. As the step is already recorded,
  // gUndoStepCount starts at 1.
  RecordUndoStep(window, kStepObjectChanged, index);
  gUndoStepCount = 1;
  SaveObjectBackup(lineObject(window, index));
  ProjectModel& project = w.project;
  // Running out of memory puts the line back as it was, without the piece made for it.
  auto failed = [&](std::int32_t piece) -> std::int32_t {
    if (piece >= 0) {
      RemoveGroupNode(project.groupNodes, project.objects[piece].groupNode);
      DeleteObject(window, piece, 1);
      if (piece == *project.lastObject) --*project.lastObject;
    }
    RestoreObjectBackup(lineObject(window, index));
    // Takes back the steps counted so far, the creation of the piece included, so the journal ends
    // where it began.
    for (; gUndoStepCount > 0; --gUndoStepCount) DiscardLastUndoStep(window);
    RedrawObjectInViews(window, index, 4);
    return -1;
  };
  const std::vector<ModelPoint>& kept = first.empty() ? second : first;
  std::int32_t made = -1;
  if (!first.empty() && !second.empty()) {
    // The second piece is made before the original changes, so if it fails there is no new object
    // left to remove.
    made = newLineFrom(window, index, second, false);
    if (made < 0) return failed(-1);
  }
  if (kept.empty()) {
    // Both gaps took everything: the line is gone.
    RecordUndoStep(window, kStepObjectRemoved, index);
    ++gUndoStepCount;
    RemoveGroupNode(project.groupNodes, project.objects[index].groupNode);
    DeleteObject(window, index, 1);
  } else {
    if (!SetLinePoints(lineObject(window, index), kept, false)) return failed(made);
    FreeObjectBlocks(lineObject(window, index), kBlockAll);
    RedrawObjectInViews(window, index, 4);
  }
  DiscardObjectBackup();
  closeLineOperation(window);
  return made;
}

void CloseLines(std::int16_t window, std::int32_t h, std::int32_t v, bool preselected) {
  WindowRecord& w = gWindowRecords[window];
  if (w.pickList->last < 0) {
    Point local = WindowLocalPoint(window, h, v);
    PickEntityAtPoint(window, kPickObject, &local, 0);
    if (w.pickList->last < 0) {
      ShowError(kEditMessages, 46);
      return;
    }
  }
  gUndoStepCount = 0;
  bool asked = false, untrimmed = false;
  for (std::int16_t e = 0; e <= w.pickList->last; ++e) {
    const PickEntry entry = w.pickList->entries[e];
    const std::int16_t error = lineEntryError(window, entry, kPickObject, true);
    if (error) {
      ShowError(kEditMessages, error);
      break;
    }
    bool closed = false;
    std::vector<ModelPoint> pts = LinePoints(lineObject(window, entry.object), &closed);
    // Options 0 and 1 give up one point, so they need 4 to leave a triangle; option 2 adds an edge
    // between the ends and keeps its points, so 3 are enough.
    const std::size_t minimum = gCloseLineOption == 2 ? 3 : 4;
    if (pts.size() < minimum) {
      ShowError(kEditMessages, 50);
      break;
    }
    if (!lineBlocksAccepted(lineObject(window, entry.object), &asked)) break;
    if (gCloseLineOption == 0) {
      // The end segments meet where they cross in the line's own plane.
      ModelPoint x{};
      const std::size_t n = pts.size();
      std::int16_t previousCode = 0;
      // For A B C D the line through A B and the line through C D meet at x. A becomes x and D
      // goes, which leaves x B C as a closed line. When the two are parallel this line is skipped
      // and the message waits until the loop has ended.
      SetTempPlaneOnFace(window, lineObject(window, entry.object), 0, &previousCode);
      if (!lineIntersectInPlane(window, previousCode, pts[0], pts[1], pts[n - 2], pts[n - 1], &x)) {
        untrimmed = true;
        continue;
      }
      pts[0] = x;
      pts.pop_back();
    } else if (gCloseLineOption == 1) {
      pts.pop_back();
    }
    RecordUndoStep(window, kStepObjectChanged, entry.object);
    ++gUndoStepCount;
    ObjectRecord* o = lineObject(window, entry.object);
    FreeObjectBlocks(o, kBlockAll);
    SetLinePoints(o, pts, true);
    RedrawObjectInViews(window, entry.object, 4);
  }
  if (untrimmed) ShowError(kEditMessages, 51);
  if (!preselected) ClearPickList(window, w.pickList, 1);
  closeLineOperation(window);
}

// The list must hold at least one pick, as entry 0 starts the chain. Growth happens at the chain's
// end, so a line that meets only the start of entry 0 is not taken in.
std::int32_t JoinPickedLines(std::int16_t window, bool) {
  WindowRecord& w = gWindowRecords[window];
  const std::int16_t last = w.pickList->last;
  std::vector<std::pair<std::int32_t, bool>> chain{{w.pickList->entries[0].object, false}};
  std::vector<bool> used(static_cast<std::size_t>(last + 1), false);
  used[0] = true;
  bool closed = false;
  std::vector<ModelPoint> joined = LinePoints(lineObject(window, chain[0].first), &closed);
  for (bool grew = true; grew;) {
    grew = false;
    for (std::int16_t e = 1; e <= last && !grew; ++e) {
      if (used[static_cast<std::size_t>(e)]) continue;
      const std::int32_t index = w.pickList->entries[e].object;
      std::vector<ModelPoint> pts = LinePoints(lineObject(window, index), &closed);
      if (pts.empty()) continue;
      bool reversed = false;
      if (lineDistance(pts.front(), joined.back()) < gLineEditTolerance) {
      } else if (lineDistance(pts.back(), joined.back()) < gLineEditTolerance) {
        reversed = true;
        std::reverse(pts.begin(), pts.end());
      } else {
        continue;
      }
      joined.insert(joined.end(), pts.begin() + 1, pts.end());
      chain.push_back({index, reversed});
      used[static_cast<std::size_t>(e)] = true;
      grew = true;
    }
  }
  gUndoStepCount = 0;
  const std::int32_t made = chain.size() > 1 ? BuildJoinedLine(window, chain) : -1;
  closeLineOperation(window);
  ClearPickList(window, w.pickList, 1);
  return made;
}

// Reads the points from the objects again, so the chain's lines must already hold their final
// points. It adds to gUndoStepCount without clearing it; the callers open and close the operation.
std::int32_t BuildJoinedLine(std::int16_t window, const std::vector<std::pair<std::int32_t, bool>>& chain) {
  std::vector<ModelPoint> joined;
  for (const auto& link : chain) {
    bool closed = false;
    std::vector<ModelPoint> pts = LinePoints(lineObject(window, link.first), &closed);
    if (link.second) std::reverse(pts.begin(), pts.end());
    // The chain keeps its own end: each further line's meeting point goes.
    joined.insert(joined.end(), pts.begin() + (joined.empty() || pts.empty() ? 0 : 1), pts.end());
  }
  bool closeIt = false;
  // A closed line does not repeat its first point, so the last one is removed when it meets the
  // first: A B C A becomes A B C, closed. The size test leaves a list of one or two points open.
  if (gCloseLineSequence && joined.size() > 2 && lineDistance(joined.back(), joined.front()) < gLineEditTolerance) {
    joined.pop_back();
    closeIt = true;
  }
  const std::int32_t made = newLineFrom(window, chain[0].first, joined, closeIt);
  if (made >= 0)
    for (const auto& link : chain) ApplyOperandStatus(window, link.first);
  return made;
}

std::int32_t ConnectLines(std::int16_t window, bool closeSequence, bool) {
  WindowRecord& w = gWindowRecords[window];
  std::vector<ModelPoint> joined;
  bool closed = false;
  for (std::int16_t e = 0; e <= w.pickList->last; ++e) {
    const std::vector<ModelPoint> pts = LinePoints(lineObject(window, w.pickList->entries[e].object), &closed);
    // Nothing is dropped at the joints: the gap between one line's end and the next line's start
    // becomes an edge, so lines of 3 and 2 points give 5. The order of the picks decides the
    // sequence.
    joined.insert(joined.end(), pts.begin(), pts.end());
  }
  gUndoStepCount = 0;
  const std::int32_t made = newLineFrom(window, w.pickList->entries[0].object, joined, closeSequence);
  if (made >= 0)
    for (std::int16_t e = 0; e <= w.pickList->last; ++e) ApplyOperandStatus(window, w.pickList->entries[e].object);
  closeLineOperation(window);
  ClearPickList(window, w.pickList, 1);
  return made;
}

std::int16_t ConnectSegmentEnds(std::int16_t window, bool preselected) {
  WindowRecord& w = gWindowRecords[window];
  gUndoStepCount = 0;
  bool asked = false, allDone = true;
  std::vector<std::int32_t> operands;
  for (std::int16_t e = 0; e + 1 <= w.pickList->last; e += 2) {
    const PickEntry pair[2] = {w.pickList->entries[e], w.pickList->entries[e + 1]};
    // An entry picked by area (no click point) cannot tell which end is meant.
    if ((pair[0].click1[0] < 0 && pair[0].click1[1] < 0) || (pair[1].click1[0] < 0 && pair[1].click1[1] < 0)) {
      ShowError(kEditMessages, 53);
      allDone = false;
      break;
    }
    std::vector<ModelPoint> pts[2];
    bool closed[2] = {false, false}, atStart[2] = {false, false}, ok = true;
    for (int i = 0; i < 2 && ok; ++i) {
      const ObjectRecord* o = lineObject(window, pair[i].object);
      pts[i] = LinePoints(o, &closed[i]);
      const std::int32_t k = lineOrderOfSegment(o, pair[i].subEntity);
      const std::int32_t n = static_cast<std::int32_t>(pts[i].size());
      if (k < 0 || closed[i] || k + 1 >= n) {
        ok = false;
        break;
      }
      // The end nearer the click in the window, by the steeper axis of the segment.
      Point s{}, t{};
      WorldToWindowPoint(window, &pts[i][static_cast<std::size_t>(k)], &s);
      WorldToWindowPoint(window, &pts[i][static_cast<std::size_t>(k + 1)], &t);
      // Comparing along the axis on which the segment is longer avoids the one where both ends
      // nearly coincide. For ends at h 100, v 50 and h 300, v 60, a click at h 140 is 40 from the
      // start and 160 from the end, so the start is meant.
      const bool steep = std::abs(t.v - s.v) >= std::abs(t.h - s.h);
      const double c = steep ? pair[i].click1[1] : pair[i].click1[0];
      const double ds = std::fabs(c - (steep ? s.v : s.h)), dt = std::fabs(c - (steep ? t.v : t.h));
      atStart[i] = ds <= dt;
      // Only open ends connect.
      if (atStart[i] ? k != 0 : k + 1 != n - 1) ok = false;
    }
    if (!ok) {
      ShowError(kEditMessages, 45);
      allDone = false;
      break;
    }
    if (pair[0].object == pair[1].object) {
      if (atStart[0] == atStart[1] || !lineBlocksAccepted(lineObject(window, pair[0].object), &asked)) {
        allDone = false;
        break;
      }
      RecordUndoStep(window, kStepObjectChanged, pair[0].object);
      ++gUndoStepCount;
      ObjectRecord* o = lineObject(window, pair[0].object);
      FreeObjectBlocks(o, kBlockAll);
      SetLinePoints(o, pts[0], true);
      RedrawObjectInViews(window, pair[0].object, 4);
      break;
    }
    // The first line runs into its chosen end, the second out of its own.
    std::vector<ModelPoint> joined;
    std::int32_t templ = pair[0].object;
    // When the first line is picked at its start, the second line leads, turned to finish at its
    // chosen end, and serves as template. Otherwise the first line leads and the second is turned
    // to begin at its chosen end. No point is dropped, so the gap becomes an edge.
    if (atStart[0]) {
      templ = pair[1].object;
      if (atStart[1]) std::reverse(pts[1].begin(), pts[1].end());
      joined = pts[1];
      joined.insert(joined.end(), pts[0].begin(), pts[0].end());
    } else {
      if (!atStart[1]) std::reverse(pts[1].begin(), pts[1].end());
      joined = pts[0];
      joined.insert(joined.end(), pts[1].begin(), pts[1].end());
    }
    if (newLineFrom(window, templ, joined, false) < 0) {
      allDone = false;
      break;
    }
    // Kept for after the loop, so that a line named in two pairs is still unaltered when the
    // second pair reads it.
    operands.push_back(pair[0].object);
    operands.push_back(pair[1].object);
  }
  for (std::int32_t object : operands) ApplyOperandStatus(window, object);
  closeLineOperation(window);
  if (allDone || !preselected) ClearPickList(window, w.pickList, 1);
  return allDone ? 1 : 0;
}

std::int16_t RoundLineCorner(std::vector<ModelPoint>* points, bool closed, std::size_t index, double radius,
                             std::int32_t edges) {
  // A result of 1 means no objection, which includes the end of an open line, where nothing
  // changes; 0 means the corner cannot be rounded. The list is altered in the last steps, so a 0
  // leaves it as it was.
  std::vector<ModelPoint>& p = *points;
  const std::size_t n = p.size();
  if (n < 3 || (!closed && (index == 0 || index + 1 >= n))) return 1;
  const ModelPoint a = p[(index + n - 1) % n], v = p[index], b = p[(index + 1) % n];
  if (lineCoincideEach(a, v, 1e-7) || lineCoincideEach(b, v, 1e-7)) return 0;
  const double la = lineDistance(a, v), lb = lineDistance(b, v);
  const ModelPoint u = lineScale(lineSub(a, v), 1 / la), t = lineScale(lineSub(b, v), 1 / lb);
  const double cosine = lineDot(u, t);
  // A straight run has no corner to round, and a fold back on itself has no room for an arc.
  // Either would also bring a division by nearly zero below.
  if (cosine <= -1 + 1e-9 || cosine >= 1 - 1e-9) return 0;
  const double theta = std::acos(cosine);
  // theta is the angle between the two sides. At a right angle with radius 2, tan(45 degrees) = 1,
  // so the arc touches both sides 2 from the corner; the centre lies 2 / sin(45 degrees) = 2.83
  // away on the bisector.
  const double tangent = radius / std::tan(theta / 2);
  if (tangent > la || tangent > lb) return 0;
  const ModelPoint t1 = lineAdd(v, lineScale(u, tangent)), t2 = lineAdd(v, lineScale(t, tangent));
  ModelPoint bisector = lineAdd(u, t);
  bisector = lineScale(bisector, 1 / lineLength(bisector));
  const ModelPoint centre = lineAdd(v, lineScale(bisector, radius / std::sin(theta / 2)));
  const ModelPoint e1 = lineSub(t1, centre), e2raw = lineSub(t2, centre);
  // The second axis of the arc's plane, square to e1 and on t2's side.
  ModelPoint e2 = lineSub(e2raw, lineScale(e1, lineDot(e2raw, e1) / lineDot(e1, e1)));
  e2 = lineScale(e2, radius / lineLength(e2));
  // The arc turns by what the corner lacks to a straight line: 60 degrees between the sides gives
  // a sweep of 120.
  const double sweep = std::numbers::pi - theta;
  std::vector<ModelPoint> arc;
  for (std::int32_t i = 0; i <= edges; ++i) {
    const double phi = sweep * i / edges;
    arc.push_back(i == 0 ? t1 : i == edges ? t2 : lineAdd(centre, lineAdd(lineScale(e1, std::cos(phi)), lineScale(e2, std::sin(phi)))));
  }
  p[index] = arc[0];
  p.insert(p.begin() + static_cast<std::ptrdiff_t>(index) + 1, arc.begin() + 1, arc.end());
  return 1;
}

std::int16_t BevelLineCorner(std::vector<ModelPoint>* points, bool closed, std::size_t index, double left,
                             double right) {
  std::vector<ModelPoint>& p = *points;
  const std::size_t n = p.size();
  // An end of an open line has no corner: left alone, as a fillet leaves it.
  if (n < 3 || (!closed && (index == 0 || index + 1 >= n))) return 1;
  const ModelPoint a = p[(index + n - 1) % n], v = p[index], b = p[(index + 1) % n];
  const double la = lineDistance(a, v), lb = lineDistance(b, v);
  if (la <= 0 || lb <= 0) return 0;
  // left is measured along the side towards the previous point, right along the side towards the
  // next. On a side of length 10 a left offset of 2 gives 0.2. An offset equal to the side is
  // accepted; a longer one is refused before the list is changed.
  const double ta = left / la, tb = right / lb;
  if (ta > 1 || tb > 1) return 0;
  p[index] = lineAdd(v, lineScale(lineSub(a, v), ta));
  p.insert(p.begin() + static_cast<std::ptrdiff_t>(index) + 1, lineAdd(v, lineScale(lineSub(b, v), tb)));
  return 1;
}

void FilletOrBevelPicks(std::int16_t window, std::int32_t h, std::int32_t v, bool bevel) {
  WindowRecord& w = gWindowRecords[window];
  const bool pickedHere = w.pickList->last < 0;
  if (pickedHere) {
    Point local = WindowLocalPoint(window, h, v);
    PickEntityAtPoint(window, gCurrentPickLevel, &local, 0);
  }
  if (w.pickList->last < 0) {
    ShowError(kEditMessages, 46);
    return;
  }
  const std::int32_t edges = gFilletEdges + (gFilletEdges & 1);
  gUndoStepCount = 0;
  bool asked = false, anyFailed = false;
  for (std::int16_t e = 0; e <= w.pickList->last; ++e) {
    const PickEntry entry = w.pickList->entries[e];
    if (entry.link >= 0) continue;
    if (entry.kind == kPickGroup || entry.object < 0) {
      ShowError(kEditMessages, 46);
      if (pickedHere) ClearPickList(window, w.pickList, 1);
      closeLineOperation(window);
      return;
    }
    if (!lineBlocksAccepted(lineObject(window, entry.object), &asked)) break;
    const ObjectRecord* o = lineObject(window, entry.object);
    if (!IsLineObject(o)) {
      ShowError(kEditMessages, 48);
      if (pickedHere) ClearPickList(window, w.pickList, 1);
      closeLineOperation(window);
      return;
    }
    bool closed = false;
    std::vector<ModelPoint> pts = LinePoints(o, &closed);
    // The corners to treat, as order indices of the original points.
    std::vector<std::size_t> corners;
    bool wholeLine = false;
    if (entry.kind == kPickPoint) {
      for (std::int32_t s = 0; s <= o->lastSegment; ++s)
        if (o->segments[s].startPoint == entry.subEntity) {
          const std::int32_t k = lineOrderOfSegment(o, s);
          if (k >= 0) corners.push_back(static_cast<std::size_t>(k));
          break;
        }
    } else if (entry.kind == kPickSegment) {
      const std::int32_t k = lineOrderOfSegment(o, entry.subEntity);
      if (k >= 0) {
        corners.push_back(static_cast<std::size_t>(k));
        corners.push_back((static_cast<std::size_t>(k) + 1) % pts.size());
      }
    } else if (entry.kind <= kPickHole || entry.kind == kPickAreaObject) {
      wholeLine = true;
      for (std::size_t k = 0; k < pts.size(); ++k) corners.push_back(k);
    } else {
      continue;
    }
    // Inserted arc points shift the later corners; a segment's end comes first.
    std::int32_t tried = 0, failed = 0;
    bool done = true;
    std::vector<ModelPoint> work = pts;
    // The far end is treated first, so the points it inserts do not move the near corner, except
    // where the far end has wrapped to index 0; position covers that case.
    if (!wholeLine && corners.size() == 2) std::swap(corners[0], corners[1]);
    // position maps an original point to its place in work. On a closed line with 2 edges,
    // rounding corner 0 adds 2 points, so corner 1 is found at 3. Later corners are measured
    // against what is left of a side: with a side of 10 and right angles, radius 6 uses 6 at one
    // end and the other fails on the remaining 4.
    std::vector<std::size_t> position(pts.size());
    for (std::size_t k = 0; k < pts.size(); ++k) position[k] = k;
    for (std::size_t c : corners) {
      ++tried;
      const std::size_t before = work.size();
      const std::int16_t ok = bevel ? BevelLineCorner(&work, closed, position[c], gBevelLeftOffset, gBevelRightOffset)
                                    : RoundLineCorner(&work, closed, position[c], gFilletRadius, edges);
      if (!ok) {
        ++failed;
        // One corner that does not fit spoils a point or segment pick entirely, and work is thrown
        // away. On a whole line the other corners still count, and the line is given up when the
        // tried corners all failed.
        if (!wholeLine) {
          done = false;
          break;
        }
        continue;
      }
      const std::size_t added = work.size() - before;
      for (std::size_t k = 0; k < position.size(); ++k)
        if (position[k] > position[c]) position[k] += added;
    }
    if (wholeLine && failed == tried && tried > 0) done = false;
    if (failed) anyFailed = true;
    // An unchanged size means no corner was altered, for example when the picked point is the end
    // of an open line, so no undo step is recorded.
    if (!done || work.size() == pts.size()) continue;
    RecordUndoStep(window, kStepObjectChanged, entry.object);
    ++gUndoStepCount;
    ObjectRecord* target = lineObject(window, entry.object);
    FreeObjectBlocks(target, kBlockAll);
    SetLinePoints(target, work, closed);
    RedrawObjectInViews(window, entry.object, 2);
  }
  closeLineOperation(window);
  ClearPickList(window, w.pickList, 1);
  if (anyFailed) ShowError(kEditMessages, 55);
}

namespace {

ModelPoint lineCross(const ModelPoint& a, const ModelPoint& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Whether p, q, r turn (are not collinear), against the size of the figure.
bool lineTurns(const ModelPoint& p, const ModelPoint& q, const ModelPoint& r) {
  // The test is relative: it sets the squared cross product against the product of the squared
  // lengths and so asks for a sine above 1e-10 whatever the size. If q or r coincides with p,
  // scale is 0 and the answer is false.
  const ModelPoint u = lineSub(q, p), v = lineSub(r, p);
  const double scale = lineDot(u, u) * lineDot(v, v);
  const ModelPoint c = lineCross(u, v);
  return scale > 0 && lineDot(c, c) > 1e-20 * scale;
}

double lineOffPlane(const ModelPoint& p, const ModelPoint plane[3]) {
  // The three plane points must not be collinear, or the normal has length 0 and the division
  // breaks down; callers settle this with lineTurns first.
  const ModelPoint n = lineCross(lineSub(plane[1], plane[0]), lineSub(plane[2], plane[0]));
  return std::fabs(lineDot(lineSub(p, plane[0]), n)) / lineLength(n);
}

// Writes a changed line back as one journalled step.
void lineWriteBack(std::int16_t window, std::int32_t index, const std::vector<ModelPoint>& points, bool closed) {
  RecordUndoStep(window, kStepObjectChanged, index);
  ++gUndoStepCount;
  ObjectRecord* o = lineObject(window, index);
  FreeObjectBlocks(o, kBlockAll);
  SetLinePoints(o, points, closed);
  RedrawObjectInViews(window, index, 4);
}

// The Join corner of two trimmed line ends, at X: the joined points, whether they
// close, and the index of X in them (the corner to round or bevel).
struct LineTrimJoin {
  std::vector<ModelPoint> points;
  bool closed = false;
  std::size_t corner = 0;
  std::int32_t templ = -1;
};

LineTrimJoin lineJoinAtTrim(std::int32_t objectA, const std::vector<ModelPoint>& a, std::size_t movedA,
                            std::int32_t objectB, const std::vector<ModelPoint>& b, std::size_t movedB,
                            const ModelPoint& x) {
  LineTrimJoin j;
  if (objectA == objectB) {
    // Both ends of one line: it closes through X.
    j.points = a;
    // The first point becomes X and the last is dropped, since a closed line holds the joint once;
    // corner stays 0, where X now is.
    j.points.front() = x;
    j.points.pop_back();
    j.closed = true;
    j.templ = objectA;
    return j;
  }
  if (movedA == 0) {
    // B runs into its moved end, then A on from its second point.
    j.points = b;
    // With A = a0 a1 moved at 0 and B = b0 b1 b2 moved at 2, the result is b0 b1 X a1 with corner
    // 2. When B moved at 0 it is reversed first. A nonzero moved index is taken to mean the last
    // point, so callers must pass ends of open lines.
    if (movedB == 0) std::reverse(j.points.begin(), j.points.end());
    j.points.back() = x;
    j.corner = j.points.size() - 1;
    j.points.insert(j.points.end(), a.begin() + 1, a.end());
    j.templ = objectB;
    return j;
  }
  j.points = a;
  j.points.back() = x;
  j.corner = j.points.size() - 1;
  // A leads and ends in X. B's moved end is the point left out, so B is read forwards when that is
  // its first point and backwards otherwise.
  if (movedB == 0)
    j.points.insert(j.points.end(), b.begin() + 1, b.end());
  else
    j.points.insert(j.points.end(), b.rbegin() + 1, b.rend());
  j.templ = objectA;
  return j;
}

// Whether the moved end of a segment is its end point: the click lies strictly
// between the segment's start and X along the projection's longer axis.
bool lineTrimMovesEnd(std::int16_t window, const ModelPoint& s, const ModelPoint& e, const ModelPoint& x,
                      const PickEntry& entry) {
  Point ps{}, pe{}, px{};
  WorldToWindowPoint(window, &s, &ps);
  WorldToWindowPoint(window, &e, &pe);
  WorldToWindowPoint(window, &x, &px);
  const bool horizontal = std::abs(pe.v - ps.v) < std::abs(pe.h - ps.h);
  const double c = horizontal ? entry.click1[0] : entry.click1[1];
  // Keeps the clicked part: with the segment's start at h 100 and X at h 300, a click at h 150
  // lies between, so the end moves to X. A click at h 350 means the start moves instead, as does a
  // click exactly on either limit.
  const double from = horizontal ? ps.h : ps.v, to = horizontal ? px.h : px.v;
  return c > std::min(from, to) && c < std::max(from, to);
}

// The lines that Join All may chain onto: open single-outline lines, not ghosted
// (nor locked when joining from a picked line), on the layer or the pickable layers.
std::vector<std::int32_t> lineJoinAllCandidates(std::int16_t window, std::int16_t layer, bool skipLocked) {
  WindowRecord& w = gWindowRecords[window];
  std::vector<std::int32_t> out;
  for (std::int32_t i = 0; i <= *w.project.lastObject; ++i) {
    const ObjectRecord* o = lineObject(window, i);
    if (!ObjectSlotInUse(o) || !IsLineObject(o) || o->lastFace != 0) continue;
    bool closed = false;
    if (LinePoints(o, &closed).size() < 2 || closed) continue;
    const std::int16_t flags = GetObjectAttributeShort(o, kTagObjectFlags);
    if ((flags & kObjectGhosted) || (skipLocked && (flags & kObjectLocked))) continue;
    // With gJoinVisibleLayers the layer argument is ignored and the layer list decides; in that
    // mode a window without a layer list turns no line away for its layer.
    if (gJoinVisibleLayers ? (w.layers && !IsLayerPickable(w.layers, o->layer)) : o->layer != layer) continue;
    out.push_back(i);
  }
  return out;
}

// Grows the chain at its end and then at its start by the unused candidates whose
// ends meet it; the lines joined, in order.
std::vector<std::int32_t> lineChainByEnds(std::int16_t window, std::vector<ModelPoint>* chain, bool* closed,
                                          const std::vector<std::int32_t>& candidates, std::vector<bool>* used) {
  std::vector<std::int32_t> joined;
  for (int side = 0; side < 2 && !*closed; ++side) {
    for (bool grew = true; grew && !*closed;) {
      grew = false;
      // Copied by value, since inserting into the chain would invalidate a reference. After a line
      // is joined the search starts over from the first candidate with the new end.
      const ModelPoint end = side == 0 ? chain->back() : chain->front();
      for (std::size_t c = 0; c < candidates.size(); ++c) {
        if ((*used)[c]) continue;
        bool lineClosed = false;
        std::vector<ModelPoint> pts = LinePoints(lineObject(window, candidates[c]), &lineClosed);
        bool atFirst = true;
        if (lineDistance(pts.front(), end) < gLineEditTolerance)
          atFirst = true;
        else if (lineDistance(pts.back(), end) < gLineEditTolerance)
          atFirst = false;
        else
          continue;
        // A candidate must have its meeting point first when appended and last when put in front,
        // and that duplicate point is left out. A chain 0-5 with a candidate 9-5 turns it into 5-9
        // and becomes 0-9.
        if (side == 0) {
          if (!atFirst) std::reverse(pts.begin(), pts.end());
          chain->insert(chain->end(), pts.begin() + 1, pts.end());
        } else {
          if (atFirst) std::reverse(pts.begin(), pts.end());
          chain->insert(chain->begin(), pts.begin(), pts.end() - 1);
        }
        (*used)[c] = true;
        joined.push_back(candidates[c]);
        grew = true;
        if (gCloseLineSequence && chain->size() > 2 &&
            lineDistance(chain->front(), chain->back()) < gLineEditTolerance) {
          chain->pop_back();
          *closed = true;
        }
        break;
      }
    }
  }
  return joined;
}

// One Join All chain from the line: the new line, or -1 when nothing met it.
std::int32_t lineJoinAllFrom(std::int16_t window, std::int32_t source, const std::vector<std::int32_t>& candidates,
                             std::vector<bool>* used) {
  bool closed = false;
  std::vector<ModelPoint> chain = LinePoints(lineObject(window, source), &closed);
  const std::vector<std::int32_t> joined = lineChainByEnds(window, &chain, &closed, candidates, used);
  // Nothing met the source, so it stays as it is rather than being replaced by a plain copy.
  if (joined.empty()) return -1;
  const std::int32_t made = newLineFrom(window, source, chain, closed);
  if (made < 0) return -1;
  ApplyOperandStatus(window, source);
  for (std::int32_t line : joined) ApplyOperandStatus(window, line);
  return made;
}

}  // namespace

std::int32_t JoinAllFromLine(std::int16_t window) {
  WindowRecord& w = gWindowRecords[window];
  const PickEntry e = w.pickList->entries[0];
  std::int16_t error = 0;
  if (e.object < 0 || (e.kind != kPickObject && e.kind != kPickAreaObject)) {
    error = 46;
  } else if (!IsLineObject(lineObject(window, e.object))) {
    error = 48;
  } else {
    bool closed = false;
    LinePoints(lineObject(window, e.object), &closed);
    if (closed || lineObject(window, e.object)->lastFace != 0) error = 46;
  }
  if (error) {
    ShowError(kEditMessages, error);
    ClearPickList(window, w.pickList, 1);
    return 0;
  }
  std::vector<std::int32_t> candidates = lineJoinAllCandidates(window, lineObject(window, e.object)->layer, true);
  // Otherwise the source would meet its own end and be joined to itself.
  std::erase(candidates, e.object);
  std::vector<bool> used(candidates.size(), false);
  gUndoStepCount = 0;
  const std::int32_t made = lineJoinAllFrom(window, e.object, candidates, &used);
  closeLineOperation(window);
  ClearPickList(window, w.pickList, 1);
  return made >= 0 ? 1 : 0;
}

std::int32_t JoinAllLines(std::int16_t window) {
  WindowRecord& w = gWindowRecords[window];
  const std::int16_t layer = w.layers ? w.layers->activeLayer : 0;
  const std::vector<std::int32_t> candidates = lineJoinAllCandidates(window, layer, false);
  // One used list serves the whole run, so a line taken into an earlier chain neither starts nor
  // joins another. The candidates were listed beforehand, so lines created during the run are not
  // considered.
  std::vector<bool> used(candidates.size(), false);
  gUndoStepCount = 0;
  std::int32_t count = 0;
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    if (used[c]) continue;
    used[c] = true;
    if (lineJoinAllFrom(window, candidates[c], candidates, &used) >= 0) ++count;
  }
  closeLineOperation(window);
  ClearPickList(window, w.pickList, 1);
  return count;
}

std::int16_t PlaneOfTwoLines(const std::vector<ModelPoint>& a, const std::vector<ModelPoint>& b, ModelPoint out[3]) {
  std::vector<ModelPoint> all(a);
  all.insert(all.end(), b.begin(), b.end());
  // A window of three points whose middle one moves on while they stay collinear.
  std::size_t found = 0;
  ModelPoint w[3];
  // For (0,0) (1,0) (2,0) (2,1) the middle point slides from (1,0) to (2,0), and (2,1) then turns
  // and completes the triple. Points equal to the first are passed over until a second one is
  // found.
  for (const ModelPoint& p : all) {
    if (found < 2) {
      if (found == 1 && lineCoincideEach(p, w[0], 0)) continue;
      w[found++] = p;
      continue;
    }
    if (lineTurns(w[0], w[1], p)) {
      w[2] = p;
      found = 3;
      break;
    }
    w[1] = p;
  }
  if (found < 3) return 0;
  for (const ModelPoint& p : all)
    if (lineOffPlane(p, w) > 1e-4) return 0;
  out[0] = w[0], out[1] = w[1], out[2] = w[2];
  return 1;
}

std::int16_t TrimSegments(std::int16_t window, bool preselected) {
  WindowRecord& w = gWindowRecords[window];
  gUndoStepCount = 0;
  bool asked = false, allDone = true;
  for (std::int16_t e = 0; e + 1 <= w.pickList->last; e += 2) {
    const PickEntry pair[2] = {w.pickList->entries[e], w.pickList->entries[e + 1]};
    std::vector<ModelPoint> pts[2];
    bool closed[2] = {false, false};
    std::size_t start[2] = {0, 0}, end[2] = {0, 0};
    // An entry picked by area (no click point) cannot tell which end moves.
    std::int16_t error = 0;
    for (const PickEntry& entry : pair)
      if (entry.click1[0] < 0 && entry.click1[1] < 0) error = 53;
    for (int i = 0; i < 2 && !error; ++i) {
      const ObjectRecord* o = lineObject(window, pair[i].object);
      pts[i] = LinePoints(o, &closed[i]);
      const std::int32_t k = lineOrderOfSegment(o, pair[i].subEntity);
      const std::size_t n = pts[i].size();
      // The final segment of an open line holds only its last point.
      if (k < 0 || n < 2 || (!closed[i] && static_cast<std::size_t>(k) + 1 >= n)) error = 46;
      start[i] = static_cast<std::size_t>(k < 0 ? 0 : k);
      end[i] = (start[i] + 1) % (n ? n : 1);
    }
    ModelPoint p1{}, p2{}, p3{}, p4{}, x{};
    if (!error) {
      p1 = pts[0][start[0]], p2 = pts[0][end[0]], p3 = pts[1][start[1]], p4 = pts[1][end[1]];
      // The plane of a's line and one point of b's that is off it; the other must lie in it.
      const bool third3 = lineTurns(p1, p2, p3);
      if (!third3 && !lineTurns(p1, p2, p4)) {
        error = 53;
      } else {
        const ModelPoint plane[3] = {p1, p2, third3 ? p3 : p4};
        std::int16_t previousCode = 0;
        if (lineOffPlane(third3 ? p4 : p3, plane) > 1e-4) {
          error = 54;
        } else {
          SetTempPlaneThroughPoints(window, &plane[0], &plane[1], &plane[2], &previousCode);
          if (!lineIntersectInPlane(window, previousCode, p1, p2, p3, p4, &x)) error = 51;
        }
      }
    }
    if (error) {
      ShowError(kEditMessages, error);
      allDone = false;
      break;
    }
    std::size_t moved[2];
    bool lineEnd[2];
    for (int i = 0; i < 2; ++i) {
      const bool atEnd = lineTrimMovesEnd(window, pts[i][start[i]], pts[i][end[i]], x, pair[i]);
      moved[i] = atEnd ? end[i] : start[i];
      lineEnd[i] = !closed[i] && (moved[i] == 0 || moved[i] + 1 == pts[i].size());
    }
    const bool sameLine = pair[0].object == pair[1].object;
    // Both moves on one end of one line cannot make a corner: a plain trim.
    if (gTrimOption != 0 && lineEnd[0] && lineEnd[1] && !(sameLine && moved[0] == moved[1])) {
      LineTrimJoin j = lineJoinAtTrim(pair[0].object, pts[0], moved[0], pair[1].object, pts[1], moved[1], x);
      std::int16_t cornered = 1;
      if (gTrimOption == 2)
        cornered = RoundLineCorner(&j.points, j.closed, j.corner, gFilletRadius, gFilletEdges + (gFilletEdges & 1));
      else if (gTrimOption == 3)
        cornered = BevelLineCorner(&j.points, j.closed, j.corner, gBevelLeftOffset, gBevelRightOffset);
      // A corner that cannot be made leaves j.points unchanged, so the message is shown and the
      // lines are still joined, with the sharp corner at X.
      if (!cornered) ShowError(kEditMessages, 55);
      if (newLineFrom(window, j.templ, j.points, j.closed) < 0) {
        allDone = false;
        break;
      }
      ApplyOperandStatus(window, pair[0].object);
      if (!sameLine) ApplyOperandStatus(window, pair[1].object);
      continue;
    }
    // This path changes the lines in place, so their extra data is asked about here; the join
    // above builds a new line and does not ask.
    if (!lineBlocksAccepted(lineObject(window, pair[0].object), &asked) ||
        (!sameLine && !lineBlocksAccepted(lineObject(window, pair[1].object), &asked))) {
      allDone = false;
      break;
    }
    if (sameLine) {
      // pts[0] and pts[1] are two readings of the same line, so both moves go into one list;
      // writing them separately would let the second undo the first.
      pts[0][moved[0]] = x;
      pts[0][moved[1]] = x;
      lineWriteBack(window, pair[0].object, pts[0], closed[0]);
    } else {
      for (int i = 0; i < 2; ++i) {
        pts[i][moved[i]] = x;
        lineWriteBack(window, pair[i].object, pts[i], closed[i]);
      }
    }
  }
  closeLineOperation(window);
  if (allDone || !preselected) ClearPickList(window, w.pickList, 1);
  return allDone ? 1 : 0;
}

void TrimLines(std::int16_t window, bool preselected) {
  WindowRecord& w = gWindowRecords[window];
  const bool join = gTrimOption != 0;
  const std::size_t count = static_cast<std::size_t>(w.pickList->last + 1);
  std::vector<std::int32_t> lines(count);
  std::vector<std::vector<ModelPoint>> pts(count);
  std::vector<bool> changed(count, false);
  bool asked = false, failed = false;
  for (std::size_t i = 0; i < count && !failed; ++i) {
    lines[i] = w.pickList->entries[i].object;
    const ObjectRecord* o = lineObject(window, lines[i]);
    bool closed = false;
    pts[i] = LinePoints(o, &closed);
    if (!IsLineObject(o) || o->lastFace != 0 || closed || pts[i].size() < 2) {
      ShowError(kEditMessages, 47);
      failed = true;
    } else if (!join && !lineBlocksAccepted(o, &asked)) {
      failed = true;
    }
  }
  // Three lines make two corners, or three when the sequence is closed and the last line also
  // meets the first.
  const std::size_t pairs = failed ? 0 : (gCloseLineSequence ? count : count - 1);
  for (std::size_t p = 0; p < pairs; ++p) {
    std::vector<ModelPoint>& a = pts[p];
    std::vector<ModelPoint>& b = pts[(p + 1) % count];
    ModelPoint plane[3], x{};
    std::int16_t error = 0;
    if (!PlaneOfTwoLines(a, b, plane)) {
      error = 54;
    } else {
      std::int16_t previousCode = 0;
      SetTempPlaneThroughPoints(window, &plane[0], &plane[1], &plane[2], &previousCode);
      if (!lineIntersectInPlane(window, previousCode, a[a.size() - 2], a.back(), b[0], b[1], &x)) error = 51;
    }
    if (error) {
      ShowError(kEditMessages, error);
      failed = true;
      break;
    }
    a.back() = x;
    b.front() = x;
    changed[p] = changed[(p + 1) % count] = true;
  }
  // The pairs done before a failure stay done.
  gUndoStepCount = 0;
  // Writing after the loop gives a line with both ends moved one undo step instead of two.
  for (std::size_t i = 0; i < count; ++i)
    if (changed[i]) lineWriteBack(window, lines[i], pts[i], false);
  if (join && !failed) {
    std::vector<std::pair<std::int32_t, bool>> chain;
    // BuildJoinedLine reads the points from the objects, so this has to follow the write back. No
    // line is reversed, since the trims already made the end of one the start of the next.
    for (std::int32_t line : lines) chain.push_back({line, false});
    BuildJoinedLine(window, chain);
  }
  closeLineOperation(window);
  if (!failed || !preselected) ClearPickList(window, w.pickList, 1);
}

void DoLineEditTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  const std::uint8_t mode = gLineEditOperation;
  const bool pairs = mode == 2 || mode == 3 || mode == 4 || mode == 6 || mode == 9;
  bool pickedHere = false;
  if (pairs && w.pickList->last < 1) {
    const std::int16_t kind = (mode == 2 || mode == 9) ? kPickSegment : kPickObject;
    if (PickTwoOperands(window, h, v, kind) != 1) {
      ShowError(kEditMessages, 46);
      ClearPickList(window, w.pickList, 1);
      return;
    }
    pickedHere = true;
  }
  if (mode == 5 && w.pickList->last < 0) PickEntitiesFromClick(window, h, v, 0, 1, gCurrentPickLevel);
  if (pairs) {
    gPartitionPickList = w.pickList;
    // The operations read the entries as a sequence, so the list is sorted before they run. The
    // partition routine is given the list through the global, which is cleared again afterwards.
    QuickSortRange(0, w.pickList->last, PartitionPickListByOrder);
    gPartitionPickList = nullptr;
    const std::int16_t kind = (mode == 2 || mode == 9) ? kPickSegment : kPickObject;
    const bool needOpen = mode == 3 || mode == 4 || mode == 6;
    // Checks the picks in advance, so the paired operations below can index two entries and fetch
    // their objects without testing.
    std::int16_t error = w.pickList->last < 1 ? 47 : 0;
    for (std::int16_t e = 0; !error && e <= w.pickList->last; ++e)
      error = lineEntryError(window, w.pickList->entries[e], kind, needOpen);
    if (error) {
      ShowError(kEditMessages, error);
      if (pickedHere) ClearPickList(window, w.pickList, 1);
      return;
    }
  }
  SpinBusyCursor(0);
  switch (mode) {
    case 0: BreakLine(window, h, v); break;
    case 1: CloseLines(window, h, v, w.pickList->last >= 0); break;
    case 2: TrimSegments(window, !pickedHere); break;
    case 3: TrimLines(window, !pickedHere); break;
    case 4: JoinPickedLines(window, !pickedHere); break;
    case 5:
      // One pick joins outwards from that line; with none or several, the run goes over the
      // project's candidate lines instead.
      if (w.pickList->last == 0)
        JoinAllFromLine(window);
      else
        JoinAllLines(window);
      break;
    case 6: ConnectLines(window, gCloseLineSequence != 0, !pickedHere); break;
    case 7: FilletOrBevelPicks(window, h, v, false); break;
    case 8: FilletOrBevelPicks(window, h, v, true); break;
    case 9: ConnectSegmentEnds(window, !pickedHere); break;
    default: break;
  }
  // Picks made by this click do not outlast the call; those made beforehand are left to the
  // operation, which keeps them after some failures.
  if (pickedHere) ClearPickList(window, w.pickList, 1);
  SpinBusyCursor(2);
}
