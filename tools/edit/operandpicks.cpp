/*
 * Collects operands by mouse: a first pick at the click that started a tool, then, if asked, a
 * loop that waits for further clicks. Both entry points share pickLoop, and the mode decides
 * whether an emptied list ends it. The picks land in the window's pick list, and the return value
 * tells the caller whether to go on.
 */
#include "tools/edit/operandpicks.h"

#include "input/picking.h"
#include "input/picklist.h"
#include "model/undo.h"
#include "model/windows.h"
#include "shell/prompts.h"
#include "shell/toolinput.h"
#include "toolbox/sound.h"
#include "ui/dialogkit.h"

namespace {

constexpr std::int16_t kPickingInput = 13;

enum class Mode { kFromClick, kMore };

// The loop of further picks; i counts them, and a miss restarts the set.
std::int16_t pickLoop(std::int16_t window, std::int16_t n, std::int16_t clickKind, std::int16_t kind, Mode mode) {
  gToolInputActive = 1;
  const std::int16_t savedKind = gToolInputKind;
  gToolInputKind = kPickingInput;
  std::int16_t i = 0;
  // The body runs at least once, even when n is 0. A double or triple click ends the loop with
  // this 1 unless clickKind is 1.
  std::int16_t result = 1;
  do {
    Point where{};
    ModelPoint view{}, world{};
    const std::int16_t input = TrackToolInput(window, clickKind, 1, 0, &where, &view, &world);
    gToolInputActive = 1;
    if (input == kInputPoint && gClickCount == 1) {
      RememberSelection(window);
      const bool picked = PickEntityAtPoint(window, kind, &where, 0) != 0;
      const WindowRecord& w = gWindowRecords[window];
      // A click on nothing empties the list (and still answers 1 when there was one).
      const bool emptied = w.kind == kModelWindowKind && w.pickList->last < 0;
      // Here the operands picked before the loop are gone too, so the caller cannot go on. In the
      // other mode the loop counts afresh instead.
      if (picked && mode == Mode::kMore && emptied) {
        result = 0;
        break;
      }
      if (picked && !emptied) {
        ++i;
        if (mode == Mode::kMore && i < n) ShowToolPrompt(-1, -2);
      } else {
        // Starting from -1 makes up for the operand picked before the loop: with n of 2, three
        // further hits take the count to 0, 1 and 2.
        i = -1;
      }
    } else if (input == kInputCancelled || input == kInputOtherShape) {
      SysBeep(2);
      result = 0;
      break;
    }
  } while (i < n && (clickKind == 1 || (gClickCount != 2 && gClickCount != 3)));
  gToolInputActive = 0;
  gToolInputKind = savedKind;
  return result;
}

}  // namespace

std::int16_t PickEntitiesFromClick(std::int16_t window, std::int32_t clickH, std::int32_t clickV, std::int16_t n,
                                   std::int16_t clickKind, std::int16_t pickKind) {
  Point where{};
  ModelPoint view{}, world{};
  TrackCursorPoint(window, clickH, clickV, 1, &where, &view, &world);
  RememberSelection(window);
  // A negative pickKind stands for the current pick level.
  const std::int16_t kind = pickKind < 0 ? gCurrentPickLevel : pickKind;
  Point local = WindowLocalPoint(window, clickH, clickV);
  if (!PickEntityAtPoint(window, kind, &local, 0)) return 0;
  if (n == 0) return 1;
  return pickLoop(window, n, clickKind, kind, Mode::kFromClick);
}

std::int16_t PickMoreEntities(std::int16_t window, std::int16_t n, std::int16_t clickKind, std::int16_t pickKind) {
  return pickLoop(window, n, clickKind, pickKind, Mode::kMore);
}
