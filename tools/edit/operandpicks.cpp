#include "tools/edit/operandpicks.h"

#include "input/picking.h"
#include "input/picklist.h"
#include "model/undo.h"
#include "model/windows.h"
#include "shell/prompts.h"
#include "shell/toolinput.h"
#include "toolbox/sound.h"

namespace {

constexpr std::int16_t kPickingInput = 13;

enum class Mode { kFromClick, kMore };

// The loop of further picks; i counts them, and a miss restarts the set.
std::int16_t pickLoop(std::int16_t window, std::int16_t n, std::int16_t clickKind, std::int16_t kind, Mode mode) {
  gToolInputActive = 1;
  gToolInputMode = kPickingInput;
  std::int16_t i = 0;
  do {
    Point where{};
    const std::int16_t input = TrackToolInput(window, clickKind, &where);
    if (input == kInputPoint && gInputClickState == 1) {
      RememberSelection(window);
      if (PickEntityAtPoint(window, kind, where, 0)) {
        ++i;
        const WindowRecord& w = gWindowRecords[window];
        if (mode == Mode::kMore && w.kind == kModelWindowKind && w.pickList->last < 0) {
          gToolInputActive = 0;
          return 0;
        }
        if (mode == Mode::kMore && i < n) ShowToolPrompt(-1, -2);
      } else {
        i = -1;
      }
    } else if (input == kInputCancelled || input == 4) {
      SysBeep(2);
      gToolInputActive = 0;
      return 0;
    }
  } while (i < n && (clickKind == 1 || (gInputClickState != 2 && gInputClickState != 3)));
  gToolInputActive = 0;
  return 1;
}

}  // namespace

std::int16_t PickEntitiesFromClick(std::int16_t window, std::int32_t clickH, std::int32_t clickV, std::int16_t n,
                                   std::int16_t clickKind, std::int16_t pickKind) {
  TrackCursorPoint(window, Point{clickH, clickV}, 1);
  RememberSelection(window);
  const std::int16_t kind = pickKind < 0 ? gCurrentPickLevel : pickKind;
  if (!PickEntityAtPoint(window, kind, Point{clickH, clickV}, 0)) return 0;
  if (n == 0) return 1;
  return pickLoop(window, n, clickKind, kind, Mode::kFromClick);
}

std::int16_t PickMoreEntities(std::int16_t window, std::int16_t n, std::int16_t clickKind, std::int16_t pickKind) {
  return pickLoop(window, n, clickKind, pickKind, Mode::kMore);
}
