// How a dialog being destroyed was ended, for a procedure that lets go of what it holds
// when it did not see its own end item.
#pragma once

#include "toolbox/dialogs.h"

// The dialog ended on its OK item without its procedure answering it (a default key the
// runner took): what it changed stands, as before such an end.
inline bool DialogEndingOnOk(WindowPtr dialog) {
  const std::int16_t level = GetDialogLevel(dialog);
  return level >= 0 && level < kDialogLevels && gDialogLevels[level].state == kDialogEnding &&
         gDialogLevels[level].result == 1;
}
