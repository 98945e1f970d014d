/*
 * Changes the direction, start point or sidedness of picked objects according to
 * gObjectDirectionsMode: 0 moves the first point, 1 reverses, 2 adds reversed faces, 3 splits the
 * sides again. Each object is backed up and journalled before it is edited, then either redrawn or
 * put back. The first failure ends the run, while objects already finished keep their change.
 */
#include "tools/solids/directionstool.h"

#include <cstdint>
#include <cstdlib>

#include "base/busy.h"
#include "base/errors.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "model/compaction.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/projection.h"
#include "model/undo.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "solids/directions.h"
#include "solids/meshlines.h"

namespace {

constexpr std::int16_t kDirectionErrors = 139;
constexpr std::int16_t kNoObjectToReverse = 25;
constexpr std::int16_t kNoObjectForFirstPoint = 26;
constexpr std::int16_t kNotAnObjectLevel = 27;
constexpr std::int16_t kMoreThanOneOutline = 28;
constexpr std::int16_t kOpenLine = 29;
constexpr std::int16_t kNoNewFirstPoint = 30;
constexpr std::int16_t kAlreadySolid = 36;
constexpr std::int16_t kOpenLinesForSolid = 38;
constexpr std::int32_t kFirstPointAperture = 10;
// The two-sided bit of a mesh's packed options (the packing always sets bit 7).
constexpr std::uint8_t kCMeshTwoSidedBit = 16;

// Returns the 0 that means failure, so a caller can report and leave in one statement.
std::int16_t SplitFailure(std::int16_t id) {
  ShowError(kDirectionErrors, id);
  return 0;
}

}  // namespace

// Needs a single closed outline. Only the outline's firstSegment changes; points and segments stay
// where they are.
std::int16_t MakeFirstPoint(std::int16_t window, std::int32_t index, ObjectRecord* object, std::int32_t h,
                            std::int32_t v) {
  if (object->lastFace > 0 || object->lastOutline > 0) return SplitFailure(kMoreThanOneOutline);
  // With no outline at all, first stays -1 and is reported as an open line.
  const std::int32_t first = object->lastOutline == 0 ? object->outlines[0].firstSegment : -1;
  // Without a previous segment the line is not a loop, and another segment could not serve as its
  // start.
  if (first < 0 || object->segments[first].previous < 0) return SplitFailure(kOpenLine);
  const Point local = WindowLocalPoint(window, h, v);
  const ProjectionRecord* projection = CachedProjection(window, index);
  std::int32_t point = -1;
  // Screen coordinates lie in pairs, point 3 at 6 and 7. Both counts bound the loop, and a null
  // projection skips it, ending in the no-new-point message.
  for (std::int32_t p = 0; projection && p <= projection->lastPoint && p <= object->lastPoint; ++p) {
    // The test is a square and strict: 9 off on both axes hits, 10 on either misses. The
    // lowest-numbered hit wins, not the nearest.
    if (std::abs(projection->points[2 * p] - local.h) < kFirstPointAperture &&
        std::abs(projection->points[2 * p + 1] - local.v) < kFirstPointAperture) {
      point = p;
      break;
    }
  }
  std::int32_t segment = -1;
  // Only a segment that starts at the point will do, since an outline's start is stored as a
  // segment.
  for (std::int32_t s = 0; point >= 0 && s <= object->lastSegment; ++s)
    if (object->segments[s].startPoint == point) {
      segment = s;
      break;
    }
  if (segment < 0) return SplitFailure(kNoNewFirstPoint);
  object->outlines[object->segments[segment].outline].firstSegment = segment;
  return 1;
}

std::int16_t DoObjectDirectionsTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  const std::int16_t mode = gObjectDirectionsMode;
  bool pickedHere = false;
  // An existing pick is used as it stands; only a pick made here is cleared by finish.
  if (w.pickList->last < 0) {
    Point local = WindowLocalPoint(window, h, v);
    PickEntityAtPoint(window, kPickObject, &local, 0);
    pickedHere = true;
  }
  auto finish = [&](std::int16_t result) {
    SpinBusyCursor(2);
    if (pickedHere) ClearPickList(window, w.pickList, 1);
    return result;
  };
  // Leaves without finish, as the busy cursor has not started and there is no pick to clear.
  if (w.pickList->last < 0) {
    ShowError(kDirectionErrors, mode == 0 ? kNoObjectForFirstPoint : kNoObjectToReverse);
    pickedHere = false;
    return 0;
  }
  SpinBusyCursor(0);
  // One click names one point, so mode 0 takes the first entry alone.
  const std::int16_t count = mode == 0 ? 1 : static_cast<std::int16_t>(w.pickList->last + 1);
  for (std::int16_t i = 0; i < count; ++i) {
    const PickEntry entry = w.pickList->entries[i];
    if (!IsObjectPick(entry.kind) || entry.object < 0) {
      ShowError(kDirectionErrors, kNotAnObjectLevel);
      return finish(0);
    }
    ObjectRecord* object = &w.project.objects[entry.object];
    const std::int16_t backup = SaveObjectBackup(object);
    // Zero stops before a step is written. A value other than 0 or 1 goes on, with the journal
    // step as the only way back.
    if (backup == 0) return finish(0);
    // Without its step the object is not touched: a failure could not take it back.
    if (!JournalStep(window, kStepObjectChanged, entry.object)) {
      DiscardObjectBackup();
      return finish(0);
    }
    std::int16_t ok = 1;
    switch (mode) {
      case 0:
        ok = MakeFirstPoint(window, entry.object, object, h, v);
        break;
      case 1:
        ReverseObjectDirection(entry.object, object);
        break;
      case 2: {
        bool free = false;
        // One live unmated segment is enough to go on; if all are mated the object is refused as
        // already solid.
        for (std::int32_t s = 0; s <= object->lastSegment && !free; ++s)
          free = object->segments[s].startPoint >= 0 && object->segments[s].mate < 0;
        if (!free) {
          ShowError(kDirectionErrors, kAlreadySolid);
          ok = 0;
        } else {
          const std::int16_t added = AddReversedFaces(object);
          // Only -1 brings this message; other negative answers fail without one.
          if (added == -1) ShowError(kDirectionErrors, kOpenLinesForSolid);
          ok = added < 0 ? 0 : 1;
        }
        break;
      }
      case 3:
        ok = SplitSurfaceSolidSides(entry.object, object);
        break;
      default:
        break;
    }
    if (ok && (mode == 2 || mode == 3) && object->controlParameters) {
      // The mesh's own options note its two sides; the user's mesh options stay as they are.
      std::uint8_t& packed = object->controlParameters->packedMeshOptions;
      // From 131, mode 2 gives 147 (bit 16 set); from 147, mode 3 gives 131 again.
      packed = static_cast<std::uint8_t>((packed & ~kCMeshTwoSidedBit) | (mode == 2 ? kCMeshTwoSidedBit : 0) | 128);
    }
    if (!ok) {
      // Put the object back: from the backup, or by undoing its step when there is none.
      if (backup == 1 && RestoreObjectBackup(object)) {
        DiscardLastUndoStep(window);
      } else {
        UndoLastStep(window, w.journal, w.journalEnd, w.journalNewest, 1);
      }
      return finish(0);
    }
    DiscardObjectBackup();
    // The redraw hook is optional, hence the null test.
    if (auto f = gModelViewNotices->redrawObject) f(window, entry.object, 2);
  }
  return finish(1);
}
