#include "solids/roundstitch.h"

#include <algorithm>
#include <new>

#include "base/busy.h"
#include "base/errors.h"
#include "model/objects.h"
#include "model/picklist.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "solids/contours.h"
#include "solids/seamround.h"

std::vector<StitchRow> gStitchTable;
std::int32_t gStitchCurrentRow = 0;
std::int32_t gStitchLastRow = -1;
std::int32_t gStitchObject1 = -1;
std::int32_t gStitchObject2 = -1;

namespace {

constexpr double kStitchMinAngle = 1.7;
constexpr std::int16_t kStitchErrors = 138;
constexpr std::int16_t kStitchNothingPicked = 30;
constexpr std::int16_t kStitchNotFound = 31;

// The row appended at the end of the table; false after the memory alert.
bool appendStitchRow(const StitchRow& row) {
  if (!GrowStitchTable(gStitchLastRow, 1)) return false;
  gStitchTable[static_cast<std::size_t>(++gStitchLastRow)] = row;
  return true;
}

}  // namespace

std::int16_t GrowStitchTable(std::int32_t index, std::int32_t n) {
  if (n <= 0) n = 25;
  const std::size_t need = static_cast<std::size_t>(std::max<std::int32_t>(index + n + 1, 0));
  if (gStitchTable.size() >= need) return 1;
  try {
    gStitchTable.resize(std::max(need, gStitchTable.size() + 25));
  } catch (const std::bad_alloc&) {
    ReportMemoryError(1060, 12);
    return 0;
  }
  return 1;
}

void FreeStitchTable() {
  std::vector<StitchRow>().swap(gStitchTable);
  gStitchLastRow = -1;
  gStitchCurrentRow = 0;
}

std::vector<std::int32_t> StitchSegments() {
  std::vector<std::int32_t> out;
  for (std::int32_t r = 0; r <= gStitchLastRow; ++r)
    if (gStitchTable[r].state == 2) out.push_back(gStitchTable[r].segment);
  return out;
}

// The chosen row after the current one; else back up from the last row to the nearest
// parent with an untried child, which is taken (its last untried one), the rows after
// that parent's children dropped.
std::int32_t NextStitchCandidate() {
  for (std::int32_t r = gStitchCurrentRow + 1; r <= gStitchLastRow; ++r)
    if (gStitchTable[r].state == 1) return gStitchCurrentRow = r;
  std::int32_t row = gStitchLastRow;
  for (std::int32_t p = row >= 0 ? gStitchTable[row].parent : -1; p >= 0; row = p, p = gStitchTable[p].parent) {
    StitchRow& parent = gStitchTable[p];
    if (parent.firstChild < 0 || parent.lastChild <= parent.firstChild) continue;
    std::int32_t taken = -1;
    for (std::int32_t r = parent.firstChild; r <= parent.lastChild; ++r) {
      StitchRow& child = gStitchTable[r];
      if (child.state > 0) child.state = 0;
      if (child.state < 0) taken = r;
    }
    if (taken < 0) continue;
    for (std::int32_t r = parent.firstChild; r <= parent.lastChild; ++r)
      gStitchTable[r].firstChild = gStitchTable[r].lastChild = -1;
    gStitchTable[taken].state = 1;
    gStitchLastRow = parent.lastChild;
    return gStitchCurrentRow = taken;
  }
  return -1;
}

namespace {

// Marks the path from the first row to the closing row's parent as the stitch.
void MarkStitchPath(std::int32_t closing) {
  for (std::int32_t r = 0; r <= gStitchLastRow; ++r)
    if (gStitchTable[r].state == 2) gStitchTable[r].state = 1;
  gStitchTable[closing].state = 0;
  gStitchTable[closing].firstChild = gStitchTable[closing].lastChild = -1;
  for (std::int32_t r = gStitchTable[closing].parent; r >= 0; r = gStitchTable[r].parent) gStitchTable[r].state = 2;
}

}  // namespace

std::int16_t IdentifyStitch(std::int16_t window, std::int32_t object, std::int32_t segment, std::int16_t* notFound) {
  *notFound = 0;
  const ObjectRecord& o = gWindowRecords[window].project.objects[object];
  if (segment < 0 || segment > o.lastSegment) {
    *notFound = 1;
    return 0;
  }
  gStitchLastRow = -1;
  if (!GrowStitchTable(-1, 50)) return 0;
  gStitchTable[0] = {segment, -1, 1, 1, 1, 0.0};
  gStitchLastRow = 0;
  gStitchCurrentRow = 0;
  // A search that keeps backtracking over a large mesh is given up.
  const std::int32_t rowLimit = 8 * (o.lastSegment + 1) + 50;
  for (std::int32_t steps = 0;; ++steps) {
    if (steps > rowLimit * 4 || gStitchLastRow > rowLimit) {
      *notFound = 1;
      return 0;
    }
    const std::int32_t c = gStitchCurrentRow;
    const std::int32_t cs = gStitchTable[c].segment;
    const std::int32_t next = o.segments[cs].next;
    if (next < 0) {
      // The end of an open outline: the stitch closes only if the last parent's
      // candidates held the first segment.
      gStitchTable[c].firstChild = gStitchTable[c].lastChild = -1;
      const std::int32_t parent = gStitchLastRow > 0 ? gStitchTable[gStitchLastRow].parent : -1;
      if (parent >= 0)
        for (std::int32_t r = gStitchTable[parent].firstChild; r <= gStitchTable[parent].lastChild; ++r)
          if (r > 0 && gStitchTable[r].segment == gStitchTable[0].segment) {
            MarkStitchPath(r);
            return 1;
          }
      *notFound = 1;
      return 0;
    }
    gStitchTable[c].firstChild = gStitchLastRow + 1;
    const ModelPoint& v0 = o.points[o.segments[cs].startPoint];
    const ModelPoint& v1 = o.points[o.segments[next].startPoint];
    std::int32_t best = -1;
    std::int32_t current = cs;
    for (std::int32_t guard = 0; guard <= o.lastSegment; ++guard) {
      const std::int32_t n = o.segments[current].next;
      if (n < 0) break;
      const std::int32_t m = o.segments[n].mate;
      if (m < 0 || m == cs) break;
      const double angle = AngleAtPoint(window, &v0, &v1, &o.points[o.segments[m].startPoint]);
      if (angle > kStitchMinAngle) {
        if (!appendStitchRow({n, c, -1, -1, -1, angle})) return 0;
        if (best < 0 || angle > gStitchTable[best].angle) best = gStitchLastRow;
      }
      current = m;
    }
    if (best < 0) {
      gStitchTable[c].firstChild = gStitchTable[c].lastChild = -1;
    } else {
      gStitchTable[best].state = 1;
      gStitchTable[c].lastChild = gStitchLastRow;
      const std::int32_t firstChild = gStitchTable[c].firstChild;
      for (std::int32_t r = firstChild; r <= gStitchLastRow; ++r) {
        const std::int32_t s = gStitchTable[r].segment;
        if (s == gStitchTable[0].segment) {
          MarkStitchPath(r);
          return 1;
        }
        // A continuation onto a segment the search has been on already: the edges
        // cross themselves, and there is no proper stitch.
        for (std::int32_t k = 1; k < firstChild; ++k)
          if (gStitchTable[k].segment == s) {
            *notFound = 1;
            return 0;
          }
      }
    }
    if (NextStitchCandidate() < 0) {
      *notFound = 1;
      return 0;
    }
  }
}

std::int16_t RoundPickedStitches(std::int16_t window, std::int16_t mode) {
  WindowRecord& w = gWindowRecords[window];
  if (w.pickList->last < 0) {
    ShowError(kStitchErrors, kStitchNothingPicked);
    return 0;
  }
  bool report = false;
  for (std::int16_t i = 0; i <= gWindowRecords[window].pickList->last; ++i) {
    const PickEntry e = gWindowRecords[window].pickList->entries[i];
    if (e.link >= 0 || e.kind != kPickSegment || e.object < 0) continue;
    SpinBusyCursor(1);
    {
      const ObjectRecord& o = w.project.objects[e.object];
      if (e.subEntity < 0 || e.subEntity > o.lastSegment || o.segments[e.subEntity].next < 0) continue;
    }
    std::int16_t notFound = 0;
    if (!IdentifyStitch(window, e.object, e.subEntity, &notFound)) {
      report = notFound != 0;
      break;
    }
    const std::vector<std::int32_t> stitch = StitchSegments();
    // Without its step in the journal (told by the journal's own alert) the object is
    // not touched: Undo could not take the seam back. A step refused its memory gives
    // the whole tool step up, seams rounded before it too.
    if (!JournalStepWithinMemory(window, kStepObjectChanged, e.object)) break;
    ++gUndoStepCount;
    ObjectRecord& o = w.project.objects[e.object];
    for (std::int32_t s : stitch) {
      const std::int32_t m = o.segments[s].mate;
      if (m >= 0) o.segments[m].mate = -1;
      o.segments[s].mate = kStitchEdgeToRound;
    }
    const ModelPoint start = o.points[o.segments[stitch.front()].startPoint];
    gStitchObject1 = gStitchObject2 = e.object;
    if (RoundStitchSeam(window, e.object, 0, mode, &start) < 0) {
      // The object comes back from the step just recorded, whatever the engine managed.
      WindowRecord& journalled = gWindowRecords[window];
      UndoLastStep(window, journalled.journal, journalled.journalEnd, journalled.journalNewest, 1);
      --gUndoStepCount;
      RefreshUndoMenuText(window);
      ClearRedoJournal();
      break;
    }
    PickList* list = gWindowRecords[window].pickList;
    for (std::int16_t k = static_cast<std::int16_t>(i + 1); k <= list->last;) {
      const PickEntry& later = list->entries[k];
      if (later.object == e.object && std::find(stitch.begin(), stitch.end(), later.subEntity) != stitch.end())
        RemoveFromPickList(window, list, k);
      else
        ++k;
    }
  }
  ClearPickList(window, gWindowRecords[window].pickList, 1);
  FreeStitchTable();
  if (report) ShowError(kStitchErrors, kStitchNotFound);
  return 1;
}
