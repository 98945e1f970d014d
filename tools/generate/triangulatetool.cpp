/*
 * Runs a triangulation over the pick list, or over what lies under the click when the list is
 * empty. Entries are taken in list order: each is reduced to a whole object, one face or a mask of
 * faces, the engine builds a result from it, and the result replaces the object's topology only if
 * its counts differ. The reference planes are saved before the loop and restored after it, so a
 * failure inside leaves the loop by break, not by return.
 */
#include "tools/generate/triangulatetool.h"

#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "model/objects.h"
#include "model/toolsettings.h"
#include "model/undo.h"
#include "model/windows.h"
#include "solids/triangulate.h"
#include "views/objectdraw.h"
#include "views/planes.h"

namespace {

constexpr std::int16_t kTriangulateMessages = 130;
constexpr std::uint8_t kTriangulateToolOptions = 0x47;

// The entry kinds the tool handles, with the one-time messages.
struct TriangulateToolRun {
  bool segmentShown = false, objectShown = false, faceShown = false;
};

}  // namespace

std::int16_t TriangulateTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  if (w.pickList->last < 0) {
    Point local = WindowLocalPoint(window, h, v);
    // Both returns for an empty pick come before the planes are saved and the busy cursor starts,
    // so there is nothing to undo here.
    if (!PickEntityAtPoint(window, gCurrentPickLevel, &local, 0)) return 0;
    if (w.pickList->last < 0) return 0;
  }
  SaveReferencePlanes(window);
  SpinBusyCursor(0);
  TriangulateToolRun run;
  std::int32_t steps = 0, previous = -1, last = -1;
  bool replaceFailed = false;
  const std::uint8_t allFaces = gTriangulateAllFaces, method = gTriangulationMethod;
  for (std::int16_t i = 0; i <= w.pickList->last; ++i) {
    const PickEntry e = w.pickList->entries[i];
    if (e.object < 0 || e.object > *w.project.lastObject) continue;
    // An object is redrawn once the entries move on to another one; the last is left to the redraw
    // after the loop.
    if (previous >= 0 && e.object != previous) RedrawObjectInViews(window, previous, 2);
    std::int32_t face = -1;
    std::vector<std::uint8_t> mask;
    switch (e.kind) {
      case kPickPoint:
      case kPickSegment:
        if (!run.segmentShown) ShowError(kTriangulateMessages, 41);
        run.segmentShown = true;
        continue;
      case kPickOutline:
        // An entry no longer naming a part of its object is passed over.
        if (e.subEntity < 0 || e.subEntity > w.project.objects[e.object].lastOutline) continue;
        face = w.project.objects[e.object].outlines[e.subEntity].face;
        if (face < 0 || face > w.project.objects[e.object].lastFace) continue;
        break;
      case kPickFace: {
        const std::int32_t lastFace = w.project.objects[e.object].lastFace;
        if (e.subEntity < 0 || e.subEntity > lastFace) continue;
        face = e.subEntity;
        // Neighbouring face picks of one object go to the engine together, so their face numbers
        // are all read against the topology before it is replaced. With lastFace 5 and entries 2
        // to 4 naming faces 5, 0 and 5, the mask has six bytes with 0 and 5 set, and i moves to 4.
        std::int16_t j = i;
        while (j < w.pickList->last && w.pickList->entries[j + 1].kind == kPickFace &&
               w.pickList->entries[j + 1].object == e.object)
          ++j;
        if (j > i) {
          mask.assign(static_cast<std::size_t>(lastFace + 1), 0);
          for (std::int16_t k = i; k <= j; ++k) {
            const std::int32_t f = w.pickList->entries[k].subEntity;
            if (f >= 0 && f <= lastFace) mask[static_cast<std::size_t>(f)] = 1;
          }
          face = -1;
          i = j;
        }
        break;
      }
      case kPickObject:
      // The face stays -1 and the mask empty, so no single face is singled out.
      case kPickAreaObject:
        break;
      default:
        continue;
    }
    const ObjectRecord* source = &w.project.objects[e.object];
    ObjectRecord* result = nullptr;
    if (TriangulateFaces(window, source, 0, &result, face, allFaces, method, 1, kTriangulateToolOptions, nullptr,
                         mask.empty() ? nullptr : mask.data()) != 0) {
      ReportMemoryError(145, 2);
      break;
    }
    bool stop = false;
    if (FinishTriangulatedObject(source, result, 1) == 0) {
      // Equal segment, outline and face counts are taken as nothing having been divided, which
      // gets a message instead of a replacement.
      if (result->lastSegment != source->lastSegment || result->lastOutline != source->lastOutline ||
          result->lastFace != source->lastFace) {
        const bool undo = e.object != previous;
        if (ReplaceObjectTopology(window, result, e.object, undo ? 1 : 0) != 0) {
          stop = replaceFailed = true;
        } else if (undo) {
          ++steps;
        }
      } else if (IsObjectPick(e.kind)) {
        if (!run.objectShown) ShowError(kTriangulateMessages, 42);
        run.objectShown = true;
      } else {
        if (!run.faceShown) ShowError(kTriangulateMessages, 43);
        run.faceShown = true;
      }
    }
    previous = last = e.object;
    if (stop) break;
  }
  FreeScratchObject();
  RestoreSavedReferencePlanes(window);
  SpinBusyCursor(2);
  // A copy back that failed left its object as it was: nothing to show again.
  if (last >= 0 && !replaceFailed) RedrawObjectInViews(window, last, 2);
  // Three counted replacements are joined into one compound step; a single one already stands
  // alone.
  if (steps > 1) RecordUndoStep(window, kStepCompound, steps);
  ClearPickList(window, w.pickList, 1);
  return 1;
}
